// Adding the symbols of a 1,000-block drawing to a library, against dxflib's parse of the same
// file alone.
#include <benchmark/benchmark.h>
#include <dxflib/dl_creationadapter.h>
#include <dxflib/dl_dxf.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "import/add_symbols.h"
#include "platform/drawing/drawing_interfaces.h"
#include "store/library_store.h"
#include "store/ole_file_manager.h"
#include "store/symlib_format.h"
#include "tests/import/dxf_fixture.h"

namespace {

constexpr int kBlocks = 1000;

struct Workspace {
  std::string folder;
  std::string drawing;
  std::string library;

  Workspace() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kvbenchXXXXXX").string();
    folder = mkdtemp(pattern.data());
    drawing = folder + "/blocks.dxf";
    library = folder + "/Bench.kvsl";
    std::vector<DxfBlock> blocks;
    for (int i = 0; i < kBlocks; ++i) {
      DxfBlock block = CrossedBox("Block" + std::to_string(i), 100 + i, 50 + i % 70);
      for (int j = 0; j < 44; ++j) block.lines.push_back({j * 2.0, 0, j * 2.0 + 1, 50.0 + i % 70});
      blocks.push_back(std::move(block));
    }
    WriteDxf(drawing, blocks);
  }
  ~Workspace() { std::filesystem::remove_all(folder); }

  void CreateLibrary() const {
    COleFileManager writer;
    writer.CreateRootStorage(library.c_str(), FALSE);
    IStorage* symbols = writer.CreateSubStorage(kSymbolLibraryStorage);
    writer.CreateSecondSubStorage(kSymbolDataStorage);
    BYTE header[SYMLIB_HEADER_SIZE];
    EncodeSymlibHeader(MakeSymlibHeader("Bench", "", ""), header);
    writer.WriteStream(symbols, kSymlibHeaderStream, header, SYMLIB_HEADER_SIZE);
    symbols->Release();
  }
};

const Workspace& TheWorkspace() {
  static Workspace workspace;
  return workspace;
}

void BM_AddSymbolsFromDxf(benchmark::State& state) {
  RegisterDrawingComponents();
  const Workspace& workspace = TheWorkspace();
  for (auto _ : state) {
    state.PauseTiming();
    workspace.CreateLibrary();
    CLibraryStore store;
    store.ScanFolder(workspace.folder.c_str());
    state.ResumeTiming();
    benchmark::DoNotOptimize(AddSymbolsFromDrawing(&store, 0, workspace.drawing.c_str()));
  }
  state.SetItemsProcessed(state.iterations() * kBlocks);
}
BENCHMARK(BM_AddSymbolsFromDxf)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_DxflibParseAlone(benchmark::State& state) {
  const Workspace& workspace = TheWorkspace();
  for (auto _ : state) {
    DL_CreationAdapter adapter;
    DL_Dxf dxf;
    benchmark::DoNotOptimize(dxf.in(workspace.drawing, &adapter));
  }
  state.SetItemsProcessed(state.iterations() * kBlocks);
}
BENCHMARK(BM_DxflibParseAlone)->Unit(benchmark::kMillisecond);

}  // namespace
