/*
 * Times one callable against reference callables and reports medians as benchmark counters.
 * Milliseconds wraps a callable with a steady-clock wall time and, when asked, the process CPU
 * time. CompareWithFloors calls it for ours and then each floor in every round, keeping one sample
 * list per callable. After the loop, Median reduces each list to one counter.
 */
#include "bench_compare.h"

#include <time.h>

#include <algorithm>
#include <chrono>

namespace {

// Takes a copy, so sorting leaves the caller's samples alone; with an even count it returns the
// upper middle value (4 samples give index 2).
double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// CPU time used by all threads of the process, in ms: tv_sec 2 and tv_nsec 500000000 give 2000 +
// 500 = 2500.
double CpuMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Floors pass no pointer and get wall time only; the CPU reads bracket the wall-clock reads.
double Milliseconds(const std::function<void()>& work, double* cpu = nullptr) {
  const double cpuStart = CpuMilliseconds();
  const auto start = std::chrono::steady_clock::now();
  work();
  const auto end = std::chrono::steady_clock::now();
  if (cpu != nullptr) *cpu = CpuMilliseconds() - cpuStart;
  return std::chrono::duration<double, std::milli>(end - start).count();
}

}  // namespace

void CompareWithFloors(benchmark::State& state, int rounds, const std::function<void()>& prepare,
                       const std::function<void()>& ours, const std::vector<BenchFloor>& floors) {
  std::vector<double> oursMs;
  std::vector<double> oursCpuMs;
  std::vector<std::vector<double>> floorMs(floors.size());
  // Samples pile up over every benchmark iteration, so each median covers iterations times rounds.
  for (auto _ : state) {
    for (int round = 0; round < rounds; ++round) {
      // Only ours runs right after prepare; the floors follow in the same round without another
      // prepare.
      prepare();
      double cpu = 0;
      oursMs.push_back(Milliseconds(ours, &cpu));
      oursCpuMs.push_back(cpu);
      for (std::size_t f = 0; f < floors.size(); ++f)
        floorMs[f].push_back(Milliseconds(floors[f].work));
    }
  }
  const double o = Median(oursMs);
  state.counters["ours_ms"] = o;
  state.counters["ours_cpu_ms"] = Median(oursCpuMs);
  for (std::size_t f = 0; f < floors.size(); ++f) {
    const double m = Median(floorMs[f]);
    // The first floor's name goes unused; its counters are floor_ms and ratio.
    const std::string prefix = f == 0 ? std::string("floor") : floors[f].name;
    state.counters[prefix + "_ms"] = m;
    // Above 1 means ours is slower: 30 ms against 20 ms gives 1.5.
    state.counters[f == 0 ? std::string("ratio") : prefix + "_ratio"] = o / m;
  }
}
