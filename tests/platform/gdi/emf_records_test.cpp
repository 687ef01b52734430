// Records as other programs write them, played: mapping, gradients, blended images, short texts
// and the meta clip; forged counts and offsets draw nothing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/gdi/gdi.h"
#include "tests/platform/gdi/gdi_test_util.h"

namespace {

constexpr int kSide = 100;

// A metafile of 100 x 100 device pixels, each 1 mm, whose frame plays one pixel per pixel.
class EmfWriter {
 public:
  EmfWriter& Add(DWORD type, const std::vector<int32_t>& values) {
    Put(type);
    Put(static_cast<uint32_t>(8 + 4 * values.size()));
    for (int32_t v : values) Put(static_cast<uint32_t>(v));
    ++records_;
    return *this;
  }
  // A record from raw bytes after its type and size (padded to 4).
  EmfWriter& AddBytes(DWORD type, std::vector<BYTE> body) {
    while (body.size() % 4) body.push_back(0);
    Put(type);
    Put(static_cast<uint32_t>(8 + body.size()));
    records_bytes_.insert(records_bytes_.end(), body.begin(), body.end());
    ++records_;
    return *this;
  }
  std::vector<BYTE> Bytes() const {
    std::vector<BYTE> out;
    auto put = [&out](uint32_t v) {
      for (int i = 0; i < 4; ++i) out.push_back(static_cast<BYTE>(v >> (8 * i)));
    };
    const uint32_t total = 108 + static_cast<uint32_t>(records_bytes_.size()) + 20;
    put(1), put(108);
    put(0), put(0), put(kSide - 1), put(kSide - 1);      // bounds
    put(0), put(0), put(kSide * 100), put(kSide * 100);  // frame, 0.01 mm
    put(0x464D4520), put(0x10000), put(total), put(records_ + 2);
    put(8);                                          // handles, reserved
    put(0), put(0), put(0);                          // description, palette
    put(kSide), put(kSide), put(kSide), put(kSide);  // device pixels and millimetres
    put(0), put(0), put(0), put(kSide * 1000), put(kSide * 1000);
    out.insert(out.end(), records_bytes_.begin(), records_bytes_.end());
    put(14), put(20), put(0), put(16), put(20);  // EOF
    return out;
  }

 private:
  void Put(uint32_t v) {
    for (int i = 0; i < 4; ++i) records_bytes_.push_back(static_cast<BYTE>(v >> (8 * i)));
  }
  std::vector<BYTE> records_bytes_;
  uint32_t records_ = 0;
};

struct BodyBytes {
  std::vector<BYTE> b;
  BodyBytes& U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<BYTE>(v >> (8 * i)));
    return *this;
  }
  BodyBytes& U16(uint16_t v) {
    b.push_back(static_cast<BYTE>(v));
    b.push_back(static_cast<BYTE>(v >> 8));
    return *this;
  }
  BodyBytes& Bounds() { return U32(0).U32(0).U32(kSide - 1).U32(kSide - 1); }
  BodyBytes& Vertex(int x, int y, COLORREF c) {
    return U32(static_cast<uint32_t>(x))
        .U32(static_cast<uint32_t>(y))
        .U16(static_cast<uint16_t>(GetRValue(c) << 8))
        .U16(static_cast<uint16_t>(GetGValue(c) << 8))
        .U16(static_cast<uint16_t>(GetBValue(c) << 8))
        .U16(0);
  }
};

// Plays the bytes onto a white 100 x 100 section.
struct Played {
  Section s{kSide, kSide, 32};
  explicit Played(const std::vector<BYTE>& bytes) {
    std::memset(s.bits, 0xFF, static_cast<size_t>(s.stride) * kSide);
    HENHMETAFILE mf = SetEnhMetaFileBits(static_cast<UINT>(bytes.size()), bytes.data());
    EXPECT_NE(mf, nullptr);
    RECT r{0, 0, kSide, kSide};
    EXPECT_TRUE(PlayEnhMetaFile(s.dc, mf, &r));
    DeleteEnhMetaFile(mf);
  }
  DWORD At(int x, int y) const { return s.Pixel32(x, y); }
  int Inked() const {
    int n = 0;
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x) n += At(x, y) != 0xFFFFFF;
    return n;
  }
};

bool Near(DWORD pixel, int r, int g, int b, int tolerance = 4) {
  return std::abs(static_cast<int>((pixel >> 16) & 0xFF) - r) <= tolerance &&
         std::abs(static_cast<int>((pixel >> 8) & 0xFF) - g) <= tolerance &&
         std::abs(static_cast<int>(pixel & 0xFF) - b) <= tolerance;
}

constexpr DWORD kSetMapMode = 17, kSetWindowExt = 9, kSetViewportExt = 11, kSelectObject = 37,
                kRectangle = 43, kGradientFill = 118, kAlphaBlend = 114, kSmallTextOut = 108,
                kIntersectClipRect = 30, kSetMetaRgn = 28, kExtSelectClipRgn = 75;
constexpr int32_t kStockBlackBrush = static_cast<int32_t>(0x80000004u);
constexpr int32_t kStockNullPen = static_cast<int32_t>(0x80000008u);

TEST(EmfRecords, IsotropicPictureWithBothYExtentsNegativeLandsOnTheCanvas) {
  // y up, as CAD exporters write it: the viewport is cut down in y and keeps its sign.
  EmfWriter w;
  w.Add(kSetMapMode, {MM_ISOTROPIC})
      .Add(kSetWindowExt, {200, -200})
      .Add(kSetViewportExt, {50, -100})
      .Add(kSelectObject, {kStockBlackBrush})
      .Add(kSelectObject, {kStockNullPen})
      .Add(kRectangle, {0, 0, 201, 201});
  Played p(w.Bytes());
  EXPECT_EQ(p.At(25, 25), 0u);
  EXPECT_EQ(p.At(48, 48), 0u);
  EXPECT_EQ(p.At(75, 75), 0xFFFFFFu);
  EXPECT_EQ(p.At(25, 75), 0xFFFFFFu);
}

// A metafile of `count` times one gradient triangle: red at the origin, green `side` along x,
// blue `side` down y.
std::vector<BYTE> RgbTriangles(int side, uint32_t count) {
  BodyBytes t;
  t.Bounds().U32(3).U32(count).U32(GRADIENT_FILL_TRIANGLE);
  t.Vertex(0, 0, RGB(255, 0, 0)).Vertex(side, 0, RGB(0, 255, 0)).Vertex(0, side, RGB(0, 0, 255));
  for (uint32_t i = 0; i < count; ++i) t.U32(0).U32(1).U32(2);
  EmfWriter w;
  w.AddBytes(kGradientFill, t.b);
  return w.Bytes();
}

TEST(EmfRecords, GradientRectanglesAndTrianglesAreShaded) {
  {
    BodyBytes h;
    h.Bounds().U32(2).U32(1).U32(GRADIENT_FILL_RECT_H);
    h.Vertex(0, 0, RGB(255, 0, 0)).Vertex(100, 50, RGB(0, 0, 255)).U32(0).U32(1);
    BodyBytes v;
    v.Bounds().U32(2).U32(1).U32(GRADIENT_FILL_RECT_V);
    v.Vertex(0, 50, RGB(0, 0, 0)).Vertex(100, 100, RGB(0, 200, 0)).U32(0).U32(1);
    EmfWriter w;
    w.AddBytes(kGradientFill, h.b).AddBytes(kGradientFill, v.b);
    Played p(w.Bytes());
    EXPECT_TRUE(Near(p.At(0, 10), 255, 0, 0, 6));
    EXPECT_TRUE(Near(p.At(50, 10), 128, 0, 127, 6));
    EXPECT_TRUE(Near(p.At(99, 10), 0, 0, 255, 6));
    EXPECT_EQ(p.At(50, 10), p.At(50, 40));  // one colour down a column
    EXPECT_TRUE(Near(p.At(30, 50), 0, 0, 0, 6));
    EXPECT_TRUE(Near(p.At(30, 75), 0, 100, 0, 6));
    EXPECT_EQ(p.At(30, 75), p.At(80, 75));  // one colour along a row
  }
  {
    Played p(RgbTriangles(100, 1));
    EXPECT_TRUE(Near(p.At(0, 0), 254, 0, 0, 6));
    EXPECT_TRUE(Near(p.At(49, 0), 127, 127, 0, 6));
    EXPECT_TRUE(Near(p.At(0, 49), 127, 0, 127, 6));
    EXPECT_TRUE(Near(p.At(30, 30), 102, 77, 77, 8));
    EXPECT_EQ(p.At(75, 75), 0xFFFFFFu);  // outside the triangle
  }
}

// Triangles far larger than the canvas are shaded only where they can be seen: many of them
// play at once, each as exact as a small one.
TEST(EmfRecords, GradientTrianglesBeyondTheCanvasAreShadedWhereSeen) {
  Played p(RgbTriangles(4000, 64));
  EXPECT_TRUE(Near(p.At(0, 0), 255, 0, 0, 6));
  EXPECT_TRUE(Near(p.At(50, 50), 249, 3, 3, 6));
  EXPECT_TRUE(Near(p.At(99, 99), 242, 6, 6, 6));
}

TEST(EmfRecords, GradientDrawnOnARecordingPlaysTheSame) {
  HDC dc = CreateEnhMetaFileA(nullptr, nullptr, nullptr, nullptr);
  TRIVERTEX v[2] = {{10, 10, 0xFF00, 0, 0, 0}, {90, 90, 0, 0, 0xFF00, 0}};
  GRADIENT_RECT r{0, 1};
  ASSERT_TRUE(GradientFill(dc, v, 2, &r, 1, GRADIENT_FILL_RECT_V));
  EXPECT_FALSE(GradientFill(dc, v, 1, &r, 1, GRADIENT_FILL_RECT_V));  // index beyond
  HENHMETAFILE mf = CloseEnhMetaFile(dc);
  Section s(kSide, kSide, 32);
  std::memset(s.bits, 0xFF, static_cast<size_t>(s.stride) * kSide);
  RECT target{10, 10, 90, 90};  // the frame is what was drawn
  ASSERT_TRUE(PlayEnhMetaFile(s.dc, mf, &target));
  DeleteEnhMetaFile(mf);
  EXPECT_TRUE(Near(s.Pixel32(50, 11), 250, 0, 3, 8));
  EXPECT_TRUE(Near(s.Pixel32(50, 88), 3, 0, 250, 8));
  EXPECT_EQ(s.Pixel32(5, 50), 0xFFFFFFu);
}

// EMR_ALPHABLEND of a 2 x 1 32-bit DIB stretched over the canvas, its left pixel `left` and
// right pixel `right` (blue, green, red, alpha bytes).
std::vector<BYTE> AlphaBlendRecord(const BYTE left[4], const BYTE right[4], BYTE constant,
                                   bool ownAlpha) {
  BodyBytes a;
  a.Bounds().U32(0).U32(0).U32(kSide).U32(kSide);
  a.U32((uint32_t{constant} << 16) | (uint32_t{ownAlpha} << 24));
  a.U32(0).U32(0);  // source origin
  const float identity[6] = {1, 0, 0, 1, 0, 0};
  for (float f : identity) {
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    a.U32(bits);
  }
  a.U32(0).U32(DIB_RGB_COLORS);
  const uint32_t offBmi = 8 + static_cast<uint32_t>(a.b.size()) + 24;
  a.U32(offBmi).U32(40).U32(offBmi + 40).U32(8).U32(2).U32(1);
  a.U32(40).U32(2).U32(1).U16(1).U16(32).U32(BI_RGB).U32(8).U32(0).U32(0).U32(0).U32(0);
  a.b.insert(a.b.end(), left, left + 4);
  a.b.insert(a.b.end(), right, right + 4);
  return a.b;
}

TEST(EmfRecords, AlphaBlendHonoursPixelAlphaAndConstantOpacity) {
  {
    const BYTE red[4] = {0, 0, 255, 255}, clear[4] = {0, 0, 0, 0};
    EmfWriter w;
    w.AddBytes(kAlphaBlend, AlphaBlendRecord(red, clear, 255, true));
    Played p(w.Bytes());
    EXPECT_EQ(p.At(20, 50), 0xFF0000u);
    EXPECT_EQ(p.At(80, 50), 0xFFFFFFu);
  }
  {
    const BYTE blue[4] = {255, 0, 0, 0};
    EmfWriter w;
    w.AddBytes(kAlphaBlend, AlphaBlendRecord(blue, blue, 128, false));
    Played p(w.Bytes());
    EXPECT_TRUE(Near(p.At(50, 50), 127, 127, 255, 2));
  }
}

TEST(EmfRecords, SmallTextDrawsAsTheSameTextInFull) {
  // "Hi" at (10, 40) without a rectangle, in bytes; the same as a full text record.
  BodyBytes small;
  small.U32(10).U32(40).U32(2).U32(0x100 | 0x200).U32(GM_COMPATIBLE).U32(0).U32(0);
  small.b.push_back('H');
  small.b.push_back('i');
  EmfWriter a;
  a.Add(kSetMapMode, {MM_TEXT}).AddBytes(kSmallTextOut, small.b);
  BodyBytes wide;
  wide.U32(10).U32(40).U32(2).U32(0).U32(GM_COMPATIBLE).U32(0).U32(0);
  wide.Bounds();
  wide.U16('H').U16('i');
  EmfWriter b;
  b.Add(kSetMapMode, {MM_TEXT}).AddBytes(kSmallTextOut, wide.b);
  Played pa(a.Bytes()), pb(b.Bytes());
  EXPECT_GT(pa.Inked(), 10);
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) ASSERT_EQ(pa.At(x, y), pb.At(x, y)) << x << "," << y;
}

TEST(EmfRecords, MetaRegionKeepsItsClipWhenTheClipIsReset) {
  EmfWriter w;
  w.Add(kIntersectClipRect, {0, 0, 50, kSide})
      .Add(kSetMetaRgn, {})
      .Add(kExtSelectClipRgn, {0, RGN_COPY})
      .Add(kSelectObject, {kStockBlackBrush})
      .Add(kSelectObject, {kStockNullPen})
      .Add(kRectangle, {0, 0, kSide + 1, kSide + 1});
  Played p(w.Bytes());
  EXPECT_EQ(p.At(25, 50), 0u);
  EXPECT_EQ(p.At(75, 50), 0xFFFFFFu);
}

TEST(EmfRecords, ForgedCountsAndOffsetsDrawNothing) {
  const BYTE red[4] = {0, 0, 255, 255};
  std::vector<std::vector<BYTE>> forged;
  BodyBytes g1;  // more vertices than bytes
  g1.Bounds().U32(0x10000000).U32(1).U32(GRADIENT_FILL_RECT_H).Vertex(0, 0, 0).Vertex(9, 9, 0);
  forged.push_back(g1.b);
  BodyBytes g2;  // more rectangles than bytes
  g2.Bounds().U32(2).U32(0xFFFFFFFF).U32(GRADIENT_FILL_RECT_H).Vertex(0, 0, 0).Vertex(99, 99, 0);
  g2.U32(0).U32(1);
  forged.push_back(g2.b);
  BodyBytes g3;  // an index beyond the vertices
  g3.Bounds().U32(2).U32(1).U32(GRADIENT_FILL_RECT_H).Vertex(0, 0, 0).Vertex(99, 99, 0);
  g3.U32(0).U32(7);
  forged.push_back(g3.b);
  std::vector<BYTE> blend = AlphaBlendRecord(red, red, 255, true);
  blend[84 - 8 + 1] = 0xF0;  // the header's offset beyond the record
  forged.push_back(blend);
  std::vector<BYTE> bits = AlphaBlendRecord(red, red, 255, true);
  bits[96 - 8] = 200;  // more bits than there are
  forged.push_back(bits);
  BodyBytes t;  // more characters than bytes
  t.U32(10).U32(40).U32(5000).U32(0x100).U32(GM_COMPATIBLE).U32(0).U32(0).U16('H');
  forged.push_back(t.b);
  const DWORD types[] = {kGradientFill, kGradientFill, kGradientFill,
                         kAlphaBlend,   kAlphaBlend,   kSmallTextOut};
  for (size_t i = 0; i < forged.size(); ++i) {
    EmfWriter w;
    w.AddBytes(types[i], forged[i]);
    Played p(w.Bytes());
    EXPECT_EQ(p.Inked(), 0) << i;
  }
}

}  // namespace
