// Enhanced metafiles: header fields, refusing non-metafiles, playing, and a peer reader.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "tests/platform/gdi/gdi_test_util.h"

namespace {

// Two null-terminated names, plus the literal's own terminator, make 11 characters, the
// nDescription that the header test expects.
const char kDescription[] = "Kv\0Symbol\0";

// The drawing used by the comparisons: lines, shapes, curves, a dashed pen, a path, text.
void DrawSample(HDC dc, bool withText) {
  // Drawing at both corners makes the bounds 0..199 by 0..149 whatever the shapes cover; the play
  // test asserts these values.
  SetPixelV(dc, 0, 0, RGB(1, 1, 1));  // corners pin the bounds to the whole picture
  SetPixelV(dc, 199, 149, RGB(1, 1, 1));
  HPEN red = CreatePen(PS_SOLID, 3, RGB(255, 0, 0));
  HPEN dash = CreatePen(PS_DASH, 1, RGB(0, 0, 255));
  HBRUSH green = CreateSolidBrush(RGB(0, 160, 0));
  HBRUSH hatch = CreateHatchBrush(HS_CROSS, RGB(0, 0, 0));
  // The old objects are kept so they can be selected back before the created ones are deleted at
  // the end, since GDI objects are not to be deleted while selected.
  HGDIOBJ oldPen = SelectObject(dc, red);
  HGDIOBJ oldBrush = SelectObject(dc, green);
  Rectangle(dc, 10, 10, 60, 40);
  Ellipse(dc, 70, 10, 130, 50);
  POINT tri[3] = {{140, 45}, {170, 10}, {195, 45}};
  Polygon(dc, tri, 3);
  SelectObject(dc, dash);
  MoveToEx(dc, 5, 60, nullptr);
  LineTo(dc, 195, 60);
  POINT bez[4] = {{10, 120}, {50, 70}, {90, 140}, {130, 80}};
  PolyBezier(dc, bez, 4);
  SelectObject(dc, GetStockObject(BLACK_PEN));
  Arc(dc, 140, 70, 190, 120, 190, 95, 140, 95);
  Pie(dc, 140, 100, 190, 145, 190, 120, 165, 100);
  // With a transparent background, the gaps between hatch lines keep what lies beneath.
  SelectObject(dc, hatch);
  SetBkMode(dc, TRANSPARENT);
  RoundRect(dc, 10, 125, 60, 145, 10, 10);
  // The triangle is recorded as a path and drawn only by StrokeAndFillPath, with the black stock
  // pen and the green brush selected just before.
  BeginPath(dc);
  MoveToEx(dc, 70, 100, nullptr);
  LineTo(dc, 120, 100);
  LineTo(dc, 95, 140);
  CloseFigure(dc);
  EndPath(dc);
  SelectObject(dc, green);
  StrokeAndFillPath(dc);
  if (withText) {
    // Height -14 asks for a 14-unit character height. The old font is selected back before this
    // one is deleted.
    HFONT font = CreateFontA(-14, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
    HGDIOBJ oldFont = SelectObject(dc, font);
    SetTextColor(dc, RGB(0, 0, 128));
    TextOutA(dc, 20, 80, "Valve", 5);
    SelectObject(dc, oldFont);
    DeleteObject(font);
  }
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
  DeleteObject(red);
  DeleteObject(dash);
  DeleteObject(green);
  DeleteObject(hatch);
}

HENHMETAFILE Record(void (*draw)(HDC)) {
  // The reference context fixes the device size and millimetres that the header records, which the
  // header test reads as 1920 x 1080 pixels and 508 x 286 mm.
  HDC reference = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
  HDC dc = CreateEnhMetaFileA(reference, nullptr, nullptr, kDescription);
  draw(dc);
  HENHMETAFILE mf = CloseEnhMetaFile(dc);
  DeleteDC(reference);
  return mf;
}

// The rectangle covers 10..109 by 20..69 and the line runs at y 5 out to x 320, so the union of
// the two gives bounds (10, 5, 320, 69).
TEST(Metafile, HeaderCarriesBoundsFrameSizesCountsAndDescription) {
  HENHMETAFILE mf = Record([](HDC dc) {
    Rectangle(dc, 10, 20, 110, 70);
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(1, 2, 3));
    SelectObject(dc, pen);
    MoveToEx(dc, 300, 5, nullptr);
    LineTo(dc, 320, 5);
    SelectObject(dc, GetStockObject(BLACK_PEN));
    DeleteObject(pen);
  });
  ASSERT_NE(mf, nullptr);
  std::vector<BYTE> bytes = MetafileBytes(mf);
  ENHMETAHEADER h = HeaderOf(mf);
  // With no buffer, GetEnhMetaFileHeader returns the header size, 108 bytes for the full
  // ENHMETAHEADER.
  EXPECT_EQ(GetEnhMetaFileHeader(mf, 0, nullptr), 108u);
  EXPECT_EQ(h.iType, 1u);
  EXPECT_EQ(h.dSignature, 0x464D4520u);
  EXPECT_EQ(h.nVersion, 0x10000u);
  EXPECT_EQ(h.nBytes, bytes.size());
  EXPECT_EQ(h.rclBounds.left, 10);
  EXPECT_EQ(h.rclBounds.top, 5);
  EXPECT_EQ(h.rclBounds.right, 320);
  EXPECT_EQ(h.rclBounds.bottom, 69);
  // Frame: the bounds in 0.01 mm of the 1920 x 1080-pixel, 508 x 286 mm reference device.
  EXPECT_EQ(h.szlDevice.cx, 1920);
  EXPECT_EQ(h.szlMillimeters.cx, 508);
  EXPECT_EQ(h.szlMillimeters.cy, 286);
  EXPECT_EQ(h.szlMicrometers.cx, 508000);
  // Integer division truncates: 10 * 50800 / 1920 = 264, 320 * 50800 / 1920 = 8466 and 69 * 28600
  // / 1080 = 1827.
  EXPECT_EQ(h.rclFrame.left, 10 * 50800 / 1920);
  EXPECT_EQ(h.rclFrame.right, 320 * 50800 / 1920);
  EXPECT_EQ(h.rclFrame.bottom, 69 * 28600 / 1080);
  // Header, rectangle, create pen, select, move, line, select stock, delete, EOF.
  EXPECT_EQ(h.nRecords, 9u);
  // One handle for the created pen plus the index 0 that EMF reserves.
  EXPECT_EQ(h.nHandles, 2);
  EXPECT_EQ(h.nDescription, 11u);
  ASSERT_EQ(h.offDescription, 108u);
  // The description sits right after the 108-byte header. The explicit length of 11 keeps the
  // embedded nulls, which would otherwise end both strings early.
  std::u16string description(reinterpret_cast<const char16_t*>(bytes.data() + 108), 11);
  EXPECT_EQ(description, std::u16string(u"Kv\0Symbol\0\0", 11));
  // The last record is EOF.
  DWORD last[5];
  std::memcpy(last, bytes.data() + bytes.size() - 20, 20);
  // EMR_EOF is type, size, palette count, palette offset and nSizeLast; the last field repeats the
  // record's 20-byte size.
  EXPECT_EQ(last[0], 14u);
  EXPECT_EQ(last[1], 20u);
  EXPECT_EQ(last[4], 20u);
  DeleteEnhMetaFile(mf);
}

TEST(Metafile, BoundsOfKnownDrawings) {
  // Bounds are inclusive pixels: the rectangle 0,0,100,50 ends at 99,49 and the ellipse -20..21
  // ends at 20. An empty picture reports right and bottom of -1.
  struct Case {
    const char* name;
    void (*draw)(HDC);
    RECTL bounds;
  } cases[] = {
      {"rectangle", [](HDC dc) { Rectangle(dc, 0, 0, 100, 50); }, {0, 0, 99, 49}},
      {"ellipse", [](HDC dc) { Ellipse(dc, -20, -10, 21, 11); }, {-20, -10, 20, 10}},
      {"fill",
       [](HDC dc) {
         RECT r{5, 6, 15, 16};
         FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
       },
       {5, 6, 14, 15}},
      {"thick line",
       [](HDC dc) {
         // A 5-wide pen reaches 2 pixels either side of the line from 10 to 50, giving 8..52 by
         // 8..12.
         HPEN pen = CreatePen(PS_SOLID, 5, 0);
         SelectObject(dc, pen);
         MoveToEx(dc, 10, 10, nullptr);
         LineTo(dc, 50, 10);
         SelectObject(dc, GetStockObject(BLACK_PEN));
         DeleteObject(pen);
       },
       {8, 8, 52, 12}},
      {"scaled",
       [](HDC dc) {
         // Ten logical units map to one device unit, so the 1000 x 500 rectangle covers 0..99 by
         // 0..49 device pixels.
         SetMapMode(dc, MM_ANISOTROPIC);
         SetWindowExtEx(dc, 1000, 1000, nullptr);
         SetViewportExtEx(dc, 100, 100, nullptr);
         Rectangle(dc, 0, 0, 1000, 500);
       },
       {0, 0, 99, 49}},
      {"nothing", [](HDC) {}, {0, 0, -1, -1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HENHMETAFILE mf = Record(c.draw);
    ENHMETAHEADER h = HeaderOf(mf);
    EXPECT_EQ(h.rclBounds.left, c.bounds.left);
    EXPECT_EQ(h.rclBounds.top, c.bounds.top);
    EXPECT_EQ(h.rclBounds.right, c.bounds.right);
    EXPECT_EQ(h.rclBounds.bottom, c.bounds.bottom);
    DeleteEnhMetaFile(mf);
  }
}

TEST(Metafile, SetBitsTakesOwnBytesAndRefusesWhatIsNotAMetafile) {
  HENHMETAFILE mf = Record([](HDC dc) { Ellipse(dc, 0, 0, 10, 10); });
  std::vector<BYTE> good = MetafileBytes(mf);
  DeleteEnhMetaFile(mf);
  // The bytes read back from the new handle must equal the ones passed in.
  HENHMETAFILE copy = SetEnhMetaFileBits(static_cast<UINT>(good.size()), good.data());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(MetafileBytes(copy), good);
  DeleteEnhMetaFile(copy);
  // A second delete of the same handle must fail.
  EXPECT_FALSE(DeleteEnhMetaFile(copy));

  // Each damaged case starts from a copy of the good bytes, so it carries exactly one change.
  auto damaged = [&](auto change) {
    std::vector<BYTE> bytes = good;
    change(bytes);
    return bytes;
  };
  auto put = [](std::vector<BYTE>& b, size_t at, DWORD v) { std::memcpy(b.data() + at, &v, 4); };
  // The 11-unit description takes 22 bytes, padded to 24, so the first record starts at 132 and
  // its size field at 136.
  const size_t firstRecord = 108 + 24;  // header and its description
  // Header offsets: dSignature is at 40 (after type, size, bounds and frame) and nBytes at 48.
  std::vector<std::vector<BYTE>> bad = {
      {},
      std::vector<BYTE>(good.begin(), good.begin() + 60),
      std::vector<BYTE>(good.begin(), good.end() - 4),               // EOF cut short
      damaged([&](auto& b) { b[40] ^= 0xFF; }),                      // signature
      damaged([&](auto& b) { put(b, 0, 2); }),                       // not a header record
      damaged([&](auto& b) { put(b, 48, 1u << 30); }),               // nBytes beyond the data
      damaged([&](auto& b) { put(b, firstRecord + 4, 6); }),         // record size not 4-aligned
      damaged([&](auto& b) { put(b, firstRecord + 4, 0); }),         // record size 0
      damaged([&](auto& b) { put(b, firstRecord + 4, 1u << 20); }),  // record beyond the end
      damaged([&](auto& b) { put(b, b.size() - 20, 1); }),           // no EOF
      std::vector<BYTE>(5000, 0x41),
  };
  for (size_t i = 0; i < bad.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(SetEnhMetaFileBits(static_cast<UINT>(bad[i].size()), bad[i].data()), nullptr);
  }
  // A null buffer with a nonzero size must also give no metafile.
  EXPECT_EQ(SetEnhMetaFileBits(100, nullptr), nullptr);
}

// Pixels that differ between two sections of the same size.
int Differences(const Section& a, const Section& b) {
  int n = 0;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) n += a.Pixel32(x, y) != b.Pixel32(x, y);
  return n;
}

TEST(Metafile, PlayingARecordingMatchesDrawingDirectly) {
  Section direct(200, 150, 32), played(200, 150, 32);
  RECT all{0, 0, 200, 150};
  FillRect(direct.dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  FillRect(played.dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  DrawSample(direct.dc, false);
  HENHMETAFILE mf = Record([](HDC dc) { DrawSample(dc, false); });
  ENHMETAHEADER h = HeaderOf(mf);
  ASSERT_EQ(h.rclBounds.right, 199);
  ASSERT_EQ(h.rclBounds.bottom, 149);
  // The target's corners repeat the recorded bounds asserted just above.
  RECT target{0, 0, 199, 149};
  ASSERT_TRUE(PlayEnhMetaFile(played.dc, mf, &target));
  // The frame is kept in whole 0.01 mm, so the play scales by 1.00005: a few edge pixels of the
  // wide outlines may fall the other way (at most 0.05 % of the picture).
  EXPECT_LE(Differences(direct, played), 15);

  // Text goes through its character advances: allow a few edge pixels.
  Section directText(200, 150, 32), playedText(200, 150, 32);
  FillRect(directText.dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  FillRect(playedText.dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  DrawSample(directText.dc, true);
  HENHMETAFILE withText = Record([](HDC dc) { DrawSample(dc, true); });
  PlayEnhMetaFile(playedText.dc, withText, &target);
  EXPECT_LE(Differences(directText, playedText), 40);
  DeleteEnhMetaFile(mf);
  DeleteEnhMetaFile(withText);
}

TEST(Metafile, PlayMapsTheFrameOntoTheTargetAndLeavesTheContextAsItWas) {
  HENHMETAFILE mf = Record([](HDC dc) {
    SetMapMode(dc, MM_ANISOTROPIC);
    SetWindowExtEx(dc, 10, 10, nullptr);
    SetViewportExtEx(dc, 100, 100, nullptr);
    SelectObject(dc, GetStockObject(BLACK_BRUSH));
    SelectObject(dc, GetStockObject(NULL_PEN));
    Rectangle(dc, 0, 0, 11, 6);  // fills 0..99 x 0..49 device pixels
    // The clip and the saved state are left open when the recording ends; playing must still leave
    // the target context unchanged.
    SaveDC(dc);
    IntersectClipRect(dc, 0, 0, 1, 1);
  });
  Section s(60, 60, 32);
  RECT all{0, 0, 60, 60};
  FillRect(s.dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 255));
  SelectObject(s.dc, pen);
  // With the viewport origin at 5, the target lands at device pixels 5..44 by 5..24, which the
  // black and white probes below bracket.
  SetViewportOrgEx(s.dc, 5, 5, nullptr);
  RECT target{0, 0, 40, 20};  // half size, offset by the viewport
  ASSERT_TRUE(PlayEnhMetaFile(s.dc, mf, &target));
  EXPECT_EQ(s.Pixel32(5, 5), 0u);
  EXPECT_EQ(s.Pixel32(44, 24), 0u);
  EXPECT_EQ(s.Pixel32(46, 10), 0xFFFFFFu);
  EXPECT_EQ(s.Pixel32(10, 27), 0xFFFFFFu);
  EXPECT_EQ(s.Pixel32(4, 4), 0xFFFFFFu);
  // The context keeps its pen, mapping and clip.
  EXPECT_EQ(GetCurrentObject(s.dc, OBJ_PEN), pen);
  EXPECT_EQ(GetMapMode(s.dc), MM_TEXT);
  RECT clip;
  GetClipBox(s.dc, &clip);
  // The 60-pixel-wide section seen through a viewport origin of 5 has a logical right edge of 60 -
  // 5 = 55.
  EXPECT_EQ(clip.right, 55);
  SelectObject(s.dc, GetStockObject(BLACK_PEN));
  DeleteObject(pen);
  DeleteEnhMetaFile(mf);
}

TEST(Metafile, EightBitSectionGetsTableColoursFromAPlay) {
  HENHMETAFILE mf = Record([](HDC dc) { DrawSample(dc, true); });
  // The section uses the thumbnail table, so every pixel is a table index.
  Section s(48, 48, 8, ThumbnailTable());
  RECT all{0, 0, 48, 48};
  FillRect(s.dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  ASSERT_TRUE(PlayEnhMetaFile(s.dc, mf, &all));
  std::vector<RGBQUAD> table = ThumbnailTable();
  std::set<BYTE> seen;
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 48; ++x) seen.insert(s.Index(x, y));
  // Only colours the drawing uses, each at its nearest entry.
  EXPECT_TRUE(seen.count(224));  // red
  EXPECT_TRUE(seen.count(63));   // white
  EXPECT_LE(seen.size(), 8u);
  DeleteEnhMetaFile(mf);
}

std::string ReadAll(const std::string& path) {
  // Reads the whole file in binary so the SVG text is searched byte for byte.
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(Metafile, Emf2SvgReadsTheRecordedShapes) {
  // The peer is installed with the project's packages: its absence is a failure, not a skip.
  ASSERT_EQ(std::system("command -v emf2svg-conv >/dev/null 2>&1"), 0) << "no emf2svg-conv";
  char folder[] = "/tmp/kv-emf-XXXXXX";
  // mkdtemp replaces the XXXXXX in place, so `folder` then names the directory it created.
  ASSERT_NE(mkdtemp(folder), nullptr);
  std::string emf = std::string(folder) + "/sample.emf", svg = std::string(folder) + "/sample.svg";
  HENHMETAFILE mf = Record([](HDC dc) { DrawSample(dc, true); });
  std::vector<BYTE> bytes = MetafileBytes(mf);
  DeleteEnhMetaFile(mf);
  // The temporary stream closes at the end of the statement, which flushes the file before the
  // converter reads it.
  std::ofstream(emf, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  std::string command = "emf2svg-conv -i " + emf + " -o " + svg + " 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::string out = ReadAll(svg);
  EXPECT_NE(out.find("<svg"), std::string::npos);
  EXPECT_NE(out.find("Valve"), std::string::npos);
  EXPECT_NE(out.find("<ellipse"), std::string::npos);
  EXPECT_NE(out.find("<rect"), std::string::npos);
  // The triangle's vertices from DrawSample appear as path coordinates written with four decimals.
  EXPECT_NE(out.find("140.0000,45.0000 L 170.0000,10.0000 L 195.0000,45.0000"), std::string::npos);
  EXPECT_NE(out.find("#FF0000"), std::string::npos) << out.substr(0, 2000);
  // Both files are removed first, since rmdir only removes an empty directory.
  std::remove(emf.c_str());
  std::remove(svg.c_str());
  rmdir(folder);
}

}  // namespace
