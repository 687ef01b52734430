// Opening a DXF of 1,000 blocks of about 50 entities and drawing every block into a 48 x 48
// 8-bit section and into a metafile, against dxflib's parse of the same text alone; the same
// drawing with linetypes, a pattern hatch and a wide polyline in every block beside it.
#include <benchmark/benchmark.h>
#include <dxflib/dl_creationadapter.h>
#include <dxflib/dl_dxf.h>

#include <sstream>
#include <string>

#include "platform/drawing/components.h"
#include "tests/platform/drawing/dib_surface.h"

namespace {

// Blocks in each generated drawing.
constexpr int kBlocks = 1000;

// One DXF group: the code and the value each on its own line, so Pair(0, "LINE") gives
// "0\nLINE\n".
std::string Pair(int code, const std::string& value) {
  return std::to_string(code) + "\n" + value + "\n";
}

// Per block: 20 lines, 10 circles, 10 arcs, 5 closed polylines with a bulge, 5 texts. Styled:
// half the lines and the circles dashed, and a pattern hatch and a wide polyline more.
std::string BigDrawing(bool styled) {
  // Styled text first gets a TABLES section defining the DASHED linetype, so the entities' group 6
  // references have a definition to find.
  std::string s;
  if (styled)
    s += Pair(0, "SECTION") + Pair(2, "TABLES") + Pair(0, "TABLE") + Pair(2, "LTYPE") +
         Pair(0, "LTYPE") + Pair(2, "DASHED") + Pair(70, "0") + Pair(3, "__ __") + Pair(72, "65") +
         Pair(73, "2") + Pair(40, "0.75") + Pair(49, "0.5") + Pair(74, "0") + Pair(49, "-0.25") +
         Pair(74, "0") + Pair(0, "ENDTAB") + Pair(0, "ENDSEC");
  s += Pair(0, "SECTION") + Pair(2, "BLOCKS");
  for (int b = 0; b < kBlocks; ++b) {
    s += Pair(0, "BLOCK") + Pair(8, "0") + Pair(2, "Symbol" + std::to_string(b)) + Pair(70, "0") +
         Pair(10, "0") + Pair(20, "0");
    // Empty when unstyled, so both drawings have the same geometry and differ only in styling.
    const std::string dashed = styled ? Pair(6, "DASHED") : "";
    // Odd lines are dashed, colour 62 cycles through 1 to 7, and the end x shifts by b % 10 so
    // blocks differ.
    for (int i = 0; i < 20; ++i)
      s += Pair(0, "LINE") + Pair(8, "0") + (i % 2 ? dashed : "") +
           Pair(62, std::to_string(1 + i % 7)) + Pair(10, std::to_string(i)) + Pair(20, "0") +
           Pair(11, std::to_string(i + b % 10)) + Pair(21, "10");
    for (int i = 0; i < 10; ++i)
      s += Pair(0, "CIRCLE") + Pair(8, "0") + dashed + Pair(10, std::to_string(i * 2)) +
           Pair(20, "5") + Pair(40, std::to_string(1 + i % 3));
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
    // A hatch bounded by one closed 4-vertex polyline, the same 8 x 6 rectangle as the
    // LWPOLYLINEs, with the 45-degree ANSI31 pattern; then an open polyline of constant width 0.4
    // with one bulged segment.
    if (styled)
      s += Pair(0, "HATCH") + Pair(8, "0") + Pair(2, "ANSI31") + Pair(70, "0") + Pair(71, "0") +
           Pair(91, "1") + Pair(92, "3") + Pair(72, "0") + Pair(73, "1") + Pair(93, "4") +
           Pair(10, "0") + Pair(20, "0") + Pair(10, "8") + Pair(20, "0") + Pair(10, "8") +
           Pair(20, "6") + Pair(10, "0") + Pair(20, "6") + Pair(97, "0") + Pair(75, "1") +
           Pair(76, "1") + Pair(52, "0") + Pair(41, "1") + Pair(77, "0") + Pair(78, "1") +
           Pair(53, "45") + Pair(43, "0") + Pair(44, "0") + Pair(45, "-0.2") + Pair(46, "0.2") +
           Pair(79, "0") + Pair(98, "0") + Pair(0, "LWPOLYLINE") + Pair(8, "0") + Pair(90, "3") +
           Pair(70, "0") + Pair(43, "0.4") + Pair(10, "0") + Pair(20, "8") + Pair(10, "6") +
           Pair(20, "8") + Pair(42, "0.5") + Pair(10, "9") + Pair(20, "4");
    s += Pair(0, "ENDBLK") + Pair(8, "0");
  }
  // The text ends after the BLOCKS section: there is no ENTITIES section.
  return s + Pair(0, "ENDSEC") + Pair(0, "EOF");
}

// Both texts are built on the first call and shared by every benchmark after that.
const std::string& Text(bool styled = false) {
  static const std::string plain = BigDrawing(false), withStyles = BigDrawing(true);
  return styled ? withStyles : plain;
}

// The baseline: DL_CreationAdapter ignores every callback, so only dxflib's parse of the plain
// text is measured.
void DxflibParseOnly(benchmark::State& state) {
  for (auto _ : state) {
    DL_Dxf dxf;
    DL_CreationAdapter nothing;
    // The istringstream copies the whole text each iteration, and that copy is timed too.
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
// state.range(0): 1 for the styled drawing.
void OpenAndDrawEveryBlock(benchmark::State& state) {
  // Arg 0 uses the plain drawing and Arg 1 the styled one.
  const std::string& text = Text(state.range(0) != 0);
  // The 8-bit surface and the display reference DC are made once and reused by every iteration.
  DibSurface thumbnail(48, 48, 8);
  HDC reference = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
  for (auto _ : state) {
    ComPtr<drawing::Document> doc(new drawing::Document());
    ComPtr<drawing::Display> display(new drawing::Display());
    doc->OpenBytes(text);
    LONG count = 0;
    doc->GetBlockCount(&count);
    doc->SetBlockMode(1);
    // Index 0 is skipped; blocks 1 to count - 1 are drawn.
    for (LONG i = 1; i < count; ++i) {
      double w = 0, h = 0;
      doc->GetBlockInfo(i, nullptr, 0, 0, nullptr, &w, &h, nullptr);
      doc->SetCurrentBlock(i);
      // Fits the larger side into 47 of the 48 pixels: w 20 and h 10 give t = 2.35, drawn 47 x 23.
      const double t = std::min(47 / w, 47 / h);
      thumbnail.Clear(RGB(255, 255, 255));
      display->DrawDocument(thumbnail.dc(), doc.Get(), 0, 0, 0, static_cast<LONG>(w * t),
                            static_cast<LONG>(h * t), 0, 0, t, t);
      // The description holds an embedded NUL, and the literal's own terminator ends it with the
      // double NUL that CreateEnhMetaFile expects.
      HDC metafile = CreateEnhMetaFileA(reference, nullptr, nullptr, "Kv\0Symbol\0");
      // Adding 0.9 before truncating rounds most fractions up: 10.2 becomes 11.
      display->DrawDocument(metafile, doc.Get(), 0, 0, 0, static_cast<LONG>(w + 0.9),
                            static_cast<LONG>(h + 0.9), 0, 0, 1, 1);
      HENHMETAFILE picture = CloseEnhMetaFile(metafile);
      // With a null buffer the call only returns the metafile's size; nothing is copied.
      benchmark::DoNotOptimize(GetEnhMetaFileBits(picture, 0, nullptr));
      DeleteEnhMetaFile(picture);
    }
  }
  // Freed once, after the last iteration.
  DeleteDC(reference);
}
BENCHMARK(OpenAndDrawEveryBlock)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
