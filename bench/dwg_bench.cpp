// A new library made from a DWG drawing (conversion by the node converter, then the import)
// against the same made from the DXF of the same drawing; the conversion alone beside them.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "import/library_generation.h"
#include "platform/drawing/drawing_interfaces.h"
#include "platform/drawing/dwg_converter.h"

namespace {

const std::string kDrawing = KV_FIXTURES "/dwg/2010_gh209_1";

class Quiet : public GenerationProgress {
  void ShowCounts(LONG, LONG) override {}
  void ShowPicture(HENHMETAFILE, HBRUSH) override {}
};

void Generate(benchmark::State& state, const std::string& drawing) {
  RegisterDrawingComponents();
  std::string pattern = (std::filesystem::temp_directory_path() / "kvbenchXXXXXX").string();
  const std::string folder = mkdtemp(pattern.data());
  Quiet progress;
  for (auto _ : state) {
    if (!GenerateSymbolLibrary({drawing, "Bench", folder + "/Bench"}, &progress))
      state.SkipWithError("the drawing did not open");
  }
  std::filesystem::remove_all(folder);
}

void BM_NewLibraryFromDwg(benchmark::State& state) { Generate(state, kDrawing + ".dwg"); }
void BM_NewLibraryFromDxf(benchmark::State& state) { Generate(state, kDrawing + ".dxf"); }

void BM_ConvertDwgOnly(benchmark::State& state) {
  for (auto _ : state) {
    std::string dxf;
    if (FAILED(drawing::ConvertDwg(kDrawing + ".dwg", &dxf))) state.SkipWithError("not converted");
    benchmark::DoNotOptimize(dxf);
  }
}

}  // namespace

BENCHMARK(BM_NewLibraryFromDwg)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_NewLibraryFromDxf)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_ConvertDwgOnly)->Unit(benchmark::kMillisecond)->Iterations(10);
