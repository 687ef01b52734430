// Opening a DXF of 1,000 blocks of about 50 entities and drawing every block into a 48 x 48
// 8-bit section and into a metafile, against dxflib's parse of the same text alone.
#include <benchmark/benchmark.h>
#include <dxflib/dl_creationadapter.h>
#include <dxflib/dl_dxf.h>

#include <sstream>
#include <string>

#include "platform/drawing/components.h"
#include "tests/platform/drawing/dib_surface.h"

namespace {

constexpr int kBlocks = 1000;

std::string Pair(int code, const std::string& value) {
  return std::to_string(code) + "\n" + value + "\n";
}

// Per block: 20 lines, 10 circles, 10 arcs, 5 closed polylines with a bulge, 5 texts.
std::string BigDrawing() {
  std::string s = Pair(0, "SECTION") + Pair(2, "BLOCKS");
  for (int b = 0; b < kBlocks; ++b) {
    s += Pair(0, "BLOCK") + Pair(8, "0") + Pair(2, "Symbol" + std::to_string(b)) + Pair(70, "0") +
         Pair(10, "0") + Pair(20, "0");
    for (int i = 0; i < 20; ++i)
      s += Pair(0, "LINE") + Pair(8, "0") + Pair(62, std::to_string(1 + i % 7)) +
           Pair(10, std::to_string(i)) + Pair(20, "0") + Pair(11, std::to_string(i + b % 10)) +
           Pair(21, "10");
    for (int i = 0; i < 10; ++i)
      s += Pair(0, "CIRCLE") + Pair(8, "0") + Pair(10, std::to_string(i * 2)) + Pair(20, "5") +
           Pair(40, std::to_string(1 + i % 3));
    for (int i = 0; i < 10; ++i)
      s += Pair(0, "ARC") + Pair(8, "0") + Pair(10, "10") + Pair(20, "10") +
           Pair(40, std::to_string(2 + i)) + Pair(50, "15") + Pair(51, "200");
    for (int i = 0; i < 5; ++i)
      s += Pair(0, "LWPOLYLINE") + Pair(8, "0") + Pair(90, "4") + Pair(70, "1") + Pair(10, "0") +
           Pair(20, "0") + Pair(42, "0.5") + Pair(10, "8") + Pair(20, "0") + Pair(10, "8") +
           Pair(20, "6") + Pair(10, "0") + Pair(20, "6");
    for (int i = 0; i < 5; ++i)
      s += Pair(0, "TEXT") + Pair(8, "0") + Pair(10, "1") + Pair(20, std::to_string(i * 2)) +
           Pair(40, "1.5") + Pair(1, "Label " + std::to_string(i));
    s += Pair(0, "ENDBLK") + Pair(8, "0");
  }
  return s + Pair(0, "ENDSEC") + Pair(0, "EOF");
}

const std::string& Text() {
  static const std::string text = BigDrawing();
  return text;
}

void DxflibParseOnly(benchmark::State& state) {
  for (auto _ : state) {
    DL_Dxf dxf;
    DL_CreationAdapter nothing;
    std::istringstream stream(Text());
    dxf.in(stream, &nothing);
  }
}
BENCHMARK(DxflibParseOnly)->Unit(benchmark::kMillisecond);

void OpenDrawing(benchmark::State& state) {
  for (auto _ : state) {
    ComPtr<drawing::Document> doc(new drawing::Document());
    benchmark::DoNotOptimize(doc->OpenBytes(Text()));
  }
}
BENCHMARK(OpenDrawing)->Unit(benchmark::kMillisecond);

// What an import does per block: thumbnail into the 8-bit section, picture into a metafile.
void OpenAndDrawEveryBlock(benchmark::State& state) {
  DibSurface thumbnail(48, 48, 8);
  HDC reference = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
  for (auto _ : state) {
    ComPtr<drawing::Document> doc(new drawing::Document());
    ComPtr<drawing::Display> display(new drawing::Display());
    doc->OpenBytes(Text());
    LONG count = 0;
    doc->GetBlockCount(&count);
    doc->SetBlockMode(1);
    for (LONG i = 1; i < count; ++i) {
      double w = 0, h = 0;
      doc->GetBlockInfo(i, nullptr, 0, 0, nullptr, &w, &h, nullptr);
      doc->SetCurrentBlock(i);
      const double t = std::min(47 / w, 47 / h);
      thumbnail.Clear(RGB(255, 255, 255));
      display->DrawDocument(thumbnail.dc(), doc.Get(), 0, 0, 0, static_cast<LONG>(w * t),
                            static_cast<LONG>(h * t), 0, 0, t, t);
      HDC metafile = CreateEnhMetaFileA(reference, nullptr, nullptr, "Kv\0Symbol\0");
      display->DrawDocument(metafile, doc.Get(), 0, 0, 0, static_cast<LONG>(w + 0.9),
                            static_cast<LONG>(h + 0.9), 0, 0, 1, 1);
      HENHMETAFILE picture = CloseEnhMetaFile(metafile);
      benchmark::DoNotOptimize(GetEnhMetaFileBits(picture, 0, nullptr));
      DeleteEnhMetaFile(picture);
    }
  }
  DeleteDC(reference);
}
BENCHMARK(OpenAndDrawEveryBlock)->Unit(benchmark::kMillisecond);

}  // namespace
