// Ours against the floors of the same work, side by side in one run: rounds interleave ours and
// each floor, and the row prints the medians and the ratios ours / floor.
#pragma once

#include <benchmark/benchmark.h>

#include <functional>
#include <string>
#include <vector>

struct BenchFloor {
  // Counters: the first floor gives floor_ms and ratio, each further one <name>_ms and
  // <name>_ratio.
  std::string name;
  std::function<void()> work;
};

// prepare runs untimed before ours in each round. Besides the floors, the row prints ours_ms and
// ours_cpu_ms (the process's CPU time in ours: what isn't waiting on the disk).
void CompareWithFloors(benchmark::State& state, int rounds, const std::function<void()>& prepare,
                       const std::function<void()>& ours, const std::vector<BenchFloor>& floors);
