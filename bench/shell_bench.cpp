// The shell's speed: from start to the first painted frame on a folder of 50 libraries whose
// first holds many symbols, and filling the symbol view.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QApplication>
#include <filesystem>
#include <map>
#include <string>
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

// A folder of 50 libraries, the first with `firstSymbols` symbols and the others with 20.
const std::string& LibraryFolder(int firstSymbols) {
  static std::map<int, std::string> folders;
  auto found = folders.find(firstSymbols);
  if (found != folders.end()) return found->second;
  std::string folder = Root() + "/libraries-" + std::to_string(firstSymbols);
  fs::create_directory(folder);
  for (int i = 0; i < kLibraries; ++i) {
    char file[32];
    std::snprintf(file, sizeof file, "/lib%02d.kvsl", i);
    std::string description = "Library " + std::to_string(i);
    if (!WriteShellLibrary(folder + file, description, Symbols(i == 0 ? firstSymbols : 20)))
      std::abort();
  }
  return folders.emplace(firstSymbols, folder).first->second;
}

void BM_StartToFirstPaintedFrame(benchmark::State& state) {
  Qt();
  const std::string& folder = LibraryFolder(static_cast<int>(state.range(0)));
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

}  // namespace
