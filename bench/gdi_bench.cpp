// A 200-primitive drawing rendered into a 48 x 48 8-bit section (a thumbnail), recorded into a
// metafile (a picture), and that metafile played into a 400 x 400 target (the preview).
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <cstring>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/gdi/qt_dc.h"

namespace {

// 200 primitives over a 1000 x 1000 drawing: lines, polylines, rectangles, ellipses, arcs, text.
void Draw200(HDC dc, int extent) {
  // Anisotropic mapping puts the 1000 x 1000 logical drawing onto extent x extent device units, so
  // the same calls fill a 48-pixel thumbnail or a 1000-unit metafile.
  SetMapMode(dc, MM_ANISOTROPIC);
  SetWindowExtEx(dc, 1000, 1000, nullptr);
  SetViewportExtEx(dc, extent, extent, nullptr);
  // Cycled by i % 3: a black hairline, a red dash and a blue pen 8 units wide.
  HPEN pens[3] = {CreatePen(PS_SOLID, 0, RGB(0, 0, 0)), CreatePen(PS_DASH, 0, RGB(200, 0, 0)),
                  CreatePen(PS_SOLID, 8, RGB(0, 0, 160))};
  // A negative height asks for a character height of 60 logical units.
  HFONT font = CreateFontA(-60, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
  HGDIOBJ oldPen = SelectObject(dc, pens[0]);
  // The null brush makes rectangles and ellipses draw outlines only.
  HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
  HGDIOBJ oldFont = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  for (int i = 0; i < 200; ++i) {
    // Steps of 37 and 53 modulo 900 scatter the shapes; adding up to 100 keeps them inside 1000.
    int x = (i * 37) % 900, y = (i * 53) % 900;
    SelectObject(dc, pens[i % 3]);
    switch (i % 6) {
      case 0:
        MoveToEx(dc, x, y, nullptr);
        LineTo(dc, x + 100, y + 60);
        break;
      case 1: {
        POINT p[4] = {{x, y}, {x + 40, y + 80}, {x + 80, y}, {x + 100, y + 90}};
        Polyline(dc, p, 4);
        break;
      }
      case 2:
        Rectangle(dc, x, y, x + 90, y + 60);
        break;
      case 3:
        Ellipse(dc, x, y, x + 80, y + 80);
        break;
      case 4:
        Arc(dc, x, y, x + 100, y + 100, x + 100, y + 50, x, y + 50);
        break;
      default:
        TextOutA(dc, x, y, "V-101", 5);
        break;
    }
  }
  // Puts back the DC's own objects before deleting the pens and font, so none is selected when
  // deleted.
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldFont);
  for (HPEN pen : pens) DeleteObject(pen);
  DeleteObject(font);
}

// A memory DC with a square DIB section selected into it.
struct Section {
  HDC dc;
  HBITMAP bitmap;
  Section(int size, int bpp) {
    // A 40-byte header followed by 256 colour entries of 4 bytes each.
    std::vector<BYTE> info(40 + 1024);
    BITMAPINFOHEADER h{
        40, size, size, 1, static_cast<WORD>(bpp), BI_RGB, 0, 2953, 2953, bpp == 8 ? 256u : 0u, 0};
    std::memcpy(info.data(), &h, 40);
    // A grey ramp: entry i has blue, green and red all equal to i.
    for (int i = 0; i < 256; ++i)
      info[40 + 4 * i] = info[41 + 4 * i] = info[42 + 4 * i] = static_cast<BYTE>(i);
    dc = CreateCompatibleDC(nullptr);
    void* bits;
    bitmap = CreateDIBSection(dc, reinterpret_cast<BITMAPINFO*>(info.data()), DIB_RGB_COLORS, &bits,
                              nullptr, 0);
    SelectObject(dc, bitmap);
  }
  // The DC is deleted first, so the bitmap is no longer selected when it is deleted.
  ~Section() {
    DeleteDC(dc);
    DeleteObject(bitmap);
  }
};

// Recorded at extent 1000, so the metafile holds the logical drawing one to one.
HENHMETAFILE RecordDrawing() {
  HDC reference = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
  HDC dc = CreateEnhMetaFileA(reference, nullptr, nullptr, "Kv\0Symbol\0");
  Draw200(dc, 1000);
  HENHMETAFILE mf = CloseEnhMetaFile(dc);
  DeleteDC(reference);
  return mf;
}

void BM_DrawInto48x48EightBitSection(benchmark::State& state) {
  Section s(48, 8);
  RECT all{0, 0, 48, 48};
  for (auto _ : state) {
    // RestoreDC undoes the mapping Draw200 sets, so the next FillRect again covers all 48 x 48
    // device pixels.
    SaveDC(s.dc);
    FillRect(s.dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    Draw200(s.dc, 47);
    RestoreDC(s.dc, -1);
  }
}
BENCHMARK(BM_DrawInto48x48EightBitSection)->Unit(benchmark::kMillisecond);

void BM_RecordIntoMetafile(benchmark::State& state) {
  for (auto _ : state) {
    HENHMETAFILE mf = RecordDrawing();
    // The first call gets the size and the second copies the bytes, so the timing includes
    // serialising.
    std::vector<BYTE> bits(GetEnhMetaFileBits(mf, 0, nullptr));
    GetEnhMetaFileBits(mf, static_cast<UINT>(bits.size()), bits.data());
    DeleteEnhMetaFile(mf);
    benchmark::DoNotOptimize(bits.data());
  }
}
BENCHMARK(BM_RecordIntoMetafile)->Unit(benchmark::kMillisecond);

void BM_PlayInto400x400Section(benchmark::State& state) {
  // Recorded once, outside the loop: only the playback is timed.
  HENHMETAFILE mf = RecordDrawing();
  Section s(400, 32);
  RECT all{0, 0, 400, 400};
  for (auto _ : state) {
    FillRect(s.dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    // The playback stretches the metafile to the 400 x 400 rectangle.
    PlayEnhMetaFile(s.dc, mf, &all);
  }
  DeleteEnhMetaFile(mf);
}
BENCHMARK(BM_PlayInto400x400Section)->Unit(benchmark::kMillisecond);

// The preview pane's way: a painter on a widget-sized image, anti-aliased.
void BM_PlayInto400x400Painter(benchmark::State& state) {
  HENHMETAFILE mf = RecordDrawing();
  QImage image(400, 400, QImage::Format_ARGB32_Premultiplied);
  RECT all{0, 0, 400, 400};
  for (auto _ : state) {
    image.fill(Qt::white);
    // A new painter each iteration, ended when it goes out of scope at the end of the iteration.
    QPainter painter(&image);
    HDC dc = CreatePainterDC(&painter);
    PlayEnhMetaFile(dc, mf, &all);
    // The adapter DC is deleted before the painter it wraps is destroyed.
    DeleteDC(dc);
  }
  DeleteEnhMetaFile(mf);
}
BENCHMARK(BM_PlayInto400x400Painter)->Unit(benchmark::kMillisecond);

}  // namespace
