// Adding the symbols of a 1,000-block drawing to a library, against dxflib's parse of the same
// file alone.
#include <benchmark/benchmark.h>
#include <dxflib/dl_creationadapter.h>
#include <dxflib/dl_dxf.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "import/add_symbols.h"
#include "platform/drawing/drawing_interfaces.h"
#include "store/library_store.h"
#include "store/ole_file_manager.h"
#include "store/symlib_format.h"
#include "tests/import/dxf_fixture.h"

namespace {

// Also the per-iteration item count, so the reported rate is in blocks.
constexpr int kBlocks = 1000;

// Each block's texts: lines of a label, a rotated tag, a wide-factor note and a wrapped
// multiline text with inline formatting.
std::string BlockTexts(int i) {
  std::ostringstream out;
  // Values pass through the ostream, so doubles print in its default format: 5.0 prints as 5.
  auto pair = [&out](int code, const auto& value) { out << code << "\n" << value << "\n"; };
  const char* labels[] = {"VALVE-", "PUMP P", "DETAIL A"};
  // Three TEXT entities with heights 2.5 + k and rotations of 30k degrees; only the third has a
  // width factor of 0.8.
  for (int k = 0; k < 3; ++k) {
    pair(0, "TEXT");
    pair(8, "0");
    pair(10, 5.0 + k);
    pair(20, 10.0 * k);
    pair(30, 0.0);
    pair(40, 2.5 + k);
    pair(1, labels[k] + std::to_string(i));
    pair(50, 30.0 * k);
    pair(41, k == 2 ? 0.8 : 1.0);
  }
  pair(0, "MTEXT");
  pair(8, "0");
  pair(10, 0.0);
  pair(20, 40.0);
  pair(30, 0.0);
  pair(40, 2.0);
  // Width 30, so the long text below has to wrap.
  pair(41, 30.0);
  pair(71, 1);
  // Inline MTEXT codes: a font switch, a height factor, a paragraph break and a stacked fraction.
  pair(1, "{\\fArial|b1;Note} " + std::to_string(i) +
              ": the pipe is \\H1.2x;sized\\P to carry \\S1/2; inch and more words to wrap");
  return out.str();
}

struct Workspace {
  std::string folder;
  std::string drawing;
  std::string library;

  // Writes 1000 blocks, each a crossed box plus 44 vertical lines, with sizes varying by block
  // index.
  explicit Workspace(bool texts = false) {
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
    std::string dxf = DxfText(blocks);
    if (texts) {
      // The texts go in front of each block's end.
      std::string withTexts;
      size_t from = 0, at = 0;
      // Each "0\nENDBLK\n" marks a block's end; the texts go in front of it, numbered by block
      // order.
      for (int i = 0; (at = dxf.find("0\nENDBLK\n", from)) != std::string::npos; ++i) {
        withTexts += dxf.substr(from, at - from) + BlockTexts(i);
        withTexts += "0\nENDBLK\n";
        // 9 is the length of "0\nENDBLK\n".
        from = at + 9;
      }
      // Appends whatever follows the last block end.
      dxf = withTexts + dxf.substr(from);
    }
    // The temporary stream is written and closed within this statement.
    std::ofstream(drawing, std::ios::binary) << dxf;
  }
  ~Workspace() { std::filesystem::remove_all(folder); }

  // Writes a library file holding only the two storages and a header stream.
  void CreateLibrary() const {
    COleFileManager writer;
    writer.CreateRootStorage(library.c_str(), FALSE);
    IStorage* symbols = writer.CreateSubStorage(kSymbolLibraryStorage);
    writer.CreateSecondSubStorage(kSymbolDataStorage);
    BYTE header[SYMLIB_HEADER_SIZE];
    EncodeSymlibHeader(MakeSymlibHeader("Bench", "", ""), header);
    writer.WriteStream(symbols, kSymlibHeaderStream, header, SYMLIB_HEADER_SIZE);
    // Releases the storage pointer the writer returned.
    symbols->Release();
  }
};

// Each workspace is built on first use and removed when static objects are destroyed at exit.
const Workspace& TheWorkspace(bool texts = false) {
  static Workspace plain(false);
  static Workspace withTexts(true);
  return texts ? withTexts : plain;
}

// state.range(0): 1 when the blocks carry texts.
void BM_AddSymbolsFromDxf(benchmark::State& state) {
  RegisterDrawingComponents();
  const Workspace& workspace = TheWorkspace(state.range(0) != 0);
  for (auto _ : state) {
    // Making the library and scanning the folder are untimed; only the add is measured.
    state.PauseTiming();
    workspace.CreateLibrary();
    CLibraryStore store;
    store.ScanFolder(workspace.folder.c_str());
    state.ResumeTiming();
    benchmark::DoNotOptimize(AddSymbolsFromDrawing(&store, 0, workspace.drawing.c_str()));
  }
  state.SetItemsProcessed(state.iterations() * kBlocks);
}
BENCHMARK(BM_AddSymbolsFromDxf)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_DxflibParseAlone(benchmark::State& state) {
  const Workspace& workspace = TheWorkspace();
  for (auto _ : state) {
    DL_CreationAdapter adapter;
    DL_Dxf dxf;
    // Parses the plain drawing from disk, so it matches Arg 0 of the add benchmark.
    benchmark::DoNotOptimize(dxf.in(workspace.drawing, &adapter));
  }
  state.SetItemsProcessed(state.iterations() * kBlocks);
}
BENCHMARK(BM_DxflibParseAlone)->Unit(benchmark::kMillisecond);

}  // namespace
