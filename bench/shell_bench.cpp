// The shell's speed: from start to the first painted frame on a folder of 50 libraries whose
// first holds many symbols, and filling the symbol view. The executable's own start runs under
// Xvfb with a window manager, against the same start with an empty first library, and reports
// its peak memory.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/toolkit/profile.h"
#include "platform/toolkit/resource.h"
#include "resources/resources.h"
#include "shell/child_view.h"
#include "shell/kv_app.h"
#include "shell/main_frame.h"
#include "store/library_store.h"
#include "tests/shell/shell_fixtures.h"

namespace fs = std::filesystem;

namespace {

constexpr int kLibraries = 50;

// A private root for the profile, temporary copies and libraries; removed at exit.
const std::string& Root() {
  static const std::string* root = [] {
    char pattern[] = "/tmp/kvshellbench-XXXXXX";
    auto* made = new std::string(mkdtemp(pattern));
    fs::create_directory(*made + "/tmp");
    setenv("TMPDIR", (*made + "/tmp").c_str(), 1);
    setenv("XDG_CONFIG_HOME", made->c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    std::atexit([] {
      std::error_code error;
      fs::remove_all(Root(), error);
    });
    return made;
  }();
  return *root;
}

QApplication& Qt() {
  Root();
  static int argc = 1;
  static char name[] = "shell_bench";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  AfxSetResourceModule(&KvResources());
  return *app;
}

std::vector<ShellSymbol> Symbols(int count) {
  std::vector<ShellSymbol> symbols(count);
  char name[16];
  for (int i = 0; i < count; ++i) {
    std::snprintf(name, sizeof name, "S%05d", i);  // equal lengths: element order is name order
    symbols[i].name = name;
    symbols[i].colour = static_cast<BYTE>(i);
  }
  return symbols;
}

// A folder of 50 libraries, the first with `firstSymbols` symbols and the others with 20; empty
// when they could not be written. The big ones take minutes to write: with KV_BENCH_LIBRARIES
// naming a folder they are kept there and used again by later runs.
const std::string& LibraryFolder(int firstSymbols) {
  static std::map<int, std::string> folders;
  auto found = folders.find(firstSymbols);
  if (found != folders.end()) return found->second;
  const char* kept = std::getenv("KV_BENCH_LIBRARIES");
  std::string folder = (kept != nullptr && *kept != '\0' ? std::string(kept) : Root()) +
                       "/libraries-" + std::to_string(firstSymbols);
  std::string complete = folder + ".complete";
  if (fs::exists(complete)) return folders.emplace(firstSymbols, folder).first->second;
  fs::remove_all(folder);
  fs::create_directories(folder);
  for (int i = 0; i < kLibraries; ++i) {
    char file[32];
    std::snprintf(file, sizeof file, "/lib%02d.kvsl", i);
    std::string description = "Library " + std::to_string(i);
    if (!WriteShellLibrary(folder + file, description, Symbols(i == 0 ? firstSymbols : 20)))
      return folders.emplace(firstSymbols, std::string()).first->second;
  }
  std::ofstream{complete};
  return folders.emplace(firstSymbols, folder).first->second;
}

void BM_StartToFirstPaintedFrame(benchmark::State& state) {
  Qt();
  const std::string& folder = LibraryFolder(static_cast<int>(state.range(0)));
  if (folder.empty()) {
    state.SkipWithError("the libraries were not written");
    return;
  }
  for (auto _ : state) {
    CKvZozOriVaradidModule module;
    CKvZozOriVaradidApp app;
    AfxSetProfileApplication(app.GetAppName());
    AfxSetRegistryKey("Kestrova Software");
    AfxWriteProfileString("Library", "Folder", folder.c_str());
    if (!app.InitInstance()) {
      state.SkipWithError("the start failed");
      break;
    }
    CMainFrame* frame = app.GetMainFrame();
    benchmark::DoNotOptimize(frame->grab());  // paints the frame and every pane now
    state.PauseTiming();
    frame->close();
    delete frame;
    app.ExitInstance();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_StartToFirstPaintedFrame)->Arg(50)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_FillSymbols(benchmark::State& state) {
  Qt();
  int count = static_cast<int>(state.range(0));
  std::string folder = Root() + "/fill-" + std::to_string(count);
  fs::create_directory(folder);
  if (!WriteShellLibrary(folder + "/many.kvsl", "Many", Symbols(count))) {
    state.SkipWithError("the library was not written");
    return;
  }
  CLibraryStore store;
  if (!store.ScanFolder(folder.c_str()) || !store.LoadSymbols(0)) {
    state.SkipWithError("the library did not load");
    return;
  }
  CChildView view;
  view.resize(800, 600);
  for (auto _ : state) view.FillSymbols(&store, 0);
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_FillSymbols)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

extern "C" char** environ;

// Starts program with args and the extra environment entries; -1 when it can't start. fd stays
// open in the child under the same number; every other descriptor of ours is close-on-exec.
pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv,
            int keepFd) {
  std::vector<std::string> env = extraEnv;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string entry = *e;
    std::string key = entry.substr(0, entry.find('=') + 1);
    bool replaced = std::any_of(extraEnv.begin(), extraEnv.end(),
                                [&](const std::string& x) { return x.rfind(key, 0) == 0; });
    if (!replaced) env.push_back(entry);
  }
  std::vector<char*> argv, envp;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  argv.push_back(nullptr);
  envp.push_back(nullptr);
  if (keepFd >= 0) fcntl(keepFd, F_SETFD, 0);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0) pid = -1;
  if (keepFd >= 0) fcntl(keepFd, F_SETFD, FD_CLOEXEC);
  return pid;
}

// Reads one line from fd within the time allowed; empty when none came.
std::string ReadLine(int fd, int timeoutMs) {
  std::string line;
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (line.empty() || line.back() != '\n') {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        until - std::chrono::steady_clock::now());
    pollfd p{fd, POLLIN, 0};
    if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) return {};
    char buffer[64];
    ssize_t got = read(fd, buffer, sizeof buffer);
    if (got <= 0) return {};
    line.append(buffer, static_cast<size_t>(got));
  }
  return line;
}

// An X server of our own with a window manager on it, for the life of the program.
const std::string& XDisplay() {
  static const std::string* display = [] {
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) return new std::string;
    pid_t server = Spawn({"/usr/bin/Xvfb", "-displayfd", std::to_string(pipeFds[1]), "-screen", "0",
                          "1280x1024x24", "-nolisten", "tcp"},
                         {}, pipeFds[1]);
    close(pipeFds[1]);
    std::string number = server > 0 ? ReadLine(pipeFds[0], 10000) : "";
    close(pipeFds[0]);
    if (number.empty()) return new std::string;
    auto* made = new std::string(":" + number.substr(0, number.size() - 1));
    static pid_t manager = Spawn({"/usr/bin/openbox"}, {"DISPLAY=" + *made}, -1);
    static pid_t serverPid = server;
    std::atexit([] {
      if (manager > 0) kill(manager, SIGTERM), waitpid(manager, nullptr, 0);
      kill(serverPid, SIGTERM);
      waitpid(serverPid, nullptr, 0);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the manager takes over
    return made;
  }();
  return *display;
}

// CPU time the process has used so far, in clock ticks; -1 once it is gone.
long CpuTicks(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  size_t close = text.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14) utime = std::stol(field);
    if (i == 15) stime = std::stol(field);
  }
  return utime + stime;
}

// Waits until the process has used no CPU for a while: its idle-time work is done.
void WaitUntilIdle(pid_t pid) {
  long last = CpuTicks(pid);
  int quiet = 0;
  for (int round = 0; round < 300 && quiet < 4; ++round) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    long now = CpuTicks(pid);
    quiet = now == last ? quiet + 1 : 0;
    last = now;
  }
}

struct StartFigures {
  double firstFrameMs = -1;
  double peakMegabytes = -1;
};

// Starts the executable on the folder, times it to its first frame, lets it finish its idle
// work and ends it the way the session does; its peak resident memory comes from the kernel.
StartFigures StartExecutable(const std::string& folder) {
  StartFigures figures;
  std::string config = Root() + "/config-start";
  fs::remove_all(config);
  fs::create_directories(config + "/Kestrova Software");
  std::ofstream(config + "/Kestrova Software/KvZozOriVaradid.conf")
      << "[Library]\nFolder=" << folder << "\n";
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) return figures;
  auto started = std::chrono::steady_clock::now();
  // KV_BENCH_APP may name another build of the executable, to compare two builds alike.
  const char* other = std::getenv("KV_BENCH_APP");
  pid_t app = Spawn({other != nullptr && *other != '\0' ? other : KV_APP_PATH},
                    {"DISPLAY=" + XDisplay(), "QT_QPA_PLATFORM=xcb", "XDG_CONFIG_HOME=" + config,
                     "KV_FIRST_FRAME_FD=" + std::to_string(pipeFds[1])},
                    pipeFds[1]);
  close(pipeFds[1]);
  if (app > 0 && !ReadLine(pipeFds[0], 120000).empty()) {
    figures.firstFrameMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started)
            .count();
  }
  close(pipeFds[0]);
  if (app <= 0) return figures;
  WaitUntilIdle(app);
  kill(app, SIGTERM);
  int status = 0;
  rusage usage{};
  if (wait4(app, &status, 0, &usage) == app) figures.peakMegabytes = usage.ru_maxrss / 1024.0;
  return figures;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

// The executable started in interleaved rounds on folders whose first library has 0, 5,000 and
// 50,000 symbols; the figures are medians, the ratios against the empty first library.
void BM_ExecutableFirstFrame(benchmark::State& state) {
  Qt();  // the libraries' thumbnails are drawn with text
  if (XDisplay().empty()) {
    state.SkipWithError("Xvfb did not start");
    return;
  }
  const int sizes[] = {0, 5000, 50000};
  std::vector<const std::string*> folders;
  for (int size : sizes) {
    folders.push_back(&LibraryFolder(size));
    if (folders.back()->empty()) {
      state.SkipWithError("the libraries were not written");
      return;
    }
  }
  StartExecutable(*folders[0]);  // warms the caches
  std::vector<double> frameMs[3], peakMb[3];
  for (auto _ : state) {
    for (int round = 0; round < 5; ++round) {
      for (int i = 0; i < 3; ++i) {
        StartFigures figures = StartExecutable(*folders[i]);
        if (figures.firstFrameMs < 0 || figures.peakMegabytes < 0) {
          state.SkipWithError("the executable did not show its first frame");
          return;
        }
        frameMs[i].push_back(figures.firstFrameMs);
        peakMb[i].push_back(figures.peakMegabytes);
      }
    }
  }
  double empty = Median(frameMs[0]);
  state.counters["frame_0_ms"] = empty;
  state.counters["frame_5k_ms"] = Median(frameMs[1]);
  state.counters["frame_50k_ms"] = Median(frameMs[2]);
  state.counters["ratio_5k"] = Median(frameMs[1]) / empty;
  state.counters["ratio_50k"] = Median(frameMs[2]) / empty;
  state.counters["peak_0_MB"] = Median(peakMb[0]);
  state.counters["peak_50k_MB"] = Median(peakMb[2]);
}
BENCHMARK(BM_ExecutableFirstFrame)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
