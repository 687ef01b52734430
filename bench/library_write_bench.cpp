// The three writes into an existing 2,000-symbol library: saving it, copying symbols into it and
// adding the symbols of a small drawing to it. Each iteration leaves the library as large as it
// found it (a copy or an add replaces the streams of the same names).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bench_library.h"
#include "import/add_symbols.h"
#include "platform/drawing/drawing_interfaces.h"
#include "store/library_store.h"
#include "tests/import/dxf_fixture.h"

namespace fs = std::filesystem;

namespace {

constexpr int kSymbols = 2000;
constexpr int kCopies = 20;
constexpr int kDrawingBlocks = 20;

// Symbols with a compressed thumbnail and a picture of a few kilobytes, as drawings give.
void WriteLibrary(const std::string& path, const char* description) {
  BenchLibrarySpec spec;
  spec.symbols = kSymbols;
  spec.pictureSize = 3000;
  spec.pictureSpread = 6000;
  spec.seed = 11;
  spec.description = description;
  WriteBenchLibrary(path, spec);
}

struct Workspace {
  std::string folder;
  std::string drawing;

  Workspace() {
    std::string pattern = (fs::temp_directory_path() / "kvbenchXXXXXX").string();
    folder = mkdtemp(pattern.data());
    fs::create_directory(folder + "/tmp");
    setenv("TMPDIR", (folder + "/tmp").c_str(), 1);
    fs::create_directory(folder + "/libraries");
    WriteLibrary(folder + "/libraries/a.kvsl", "A");
    WriteLibrary(folder + "/libraries/b.kvsl", "B");
    drawing = folder + "/blocks.dxf";
    std::vector<DxfBlock> blocks;
    for (int i = 0; i < kDrawingBlocks; ++i)
      blocks.push_back(CrossedBox("Block" + std::to_string(i), 100 + i, 50 + i));
    WriteDxf(drawing, blocks);
  }
  ~Workspace() { fs::remove_all(folder); }

  std::string Libraries() const { return folder + "/libraries"; }
};

const Workspace& TheWorkspace() {
  static Workspace workspace;
  return workspace;
}

void BM_SaveLibrary2000(benchmark::State& state) {
  CLibraryStore store;
  store.ScanFolder(TheWorkspace().Libraries().c_str());
  store.LoadSymbols(0);
  for (auto _ : state) {
    store.SetLibraryDescription(0, "A");
    benchmark::DoNotOptimize(store.SaveLibrary(0));
  }
}

// kCopies symbols of library A copied one by one into library B (the pictures are fetched once,
// before the timing, so that only the writes are measured).
void BM_CopySymbols2000(benchmark::State& state) {
  CLibraryStore store;
  store.ScanFolder(TheWorkspace().Libraries().c_str());
  store.LoadSymbols(0);
  for (int i = 0; i < kCopies; ++i) {
    int stored = 0;
    int raw = 0;
    store.GetPicture(0, i, &stored, &raw);
  }
  for (auto _ : state)
    for (int i = 0; i < kCopies; ++i)
      benchmark::DoNotOptimize(CopySymbolToLibrary(&store, 1, 0, i));
}

void BM_AddSymbols2000(benchmark::State& state) {
  RegisterDrawingComponents();
  const Workspace& workspace = TheWorkspace();
  CLibraryStore store;
  store.ScanFolder(workspace.Libraries().c_str());
  for (auto _ : state)
    benchmark::DoNotOptimize(AddSymbolsFromDrawing(&store, 1, workspace.drawing.c_str()));
}

}  // namespace

BENCHMARK(BM_SaveLibrary2000)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_CopySymbols2000)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_AddSymbols2000)->Unit(benchmark::kMillisecond)->MinTime(1.0);
