// The metafile player: every record is bounded (size >= 8, a multiple of 4, within the bytes
// left) and its handler reads only that record, through a bounded reader; counts, offsets,
// handles and DIB headers are checked against the record before use.
#include <QPainterPath>
#include <cmath>
#include <cstring>

#include "platform/gdi/dc.h"
#include "platform/gdi/emf_format.h"
#include "platform/gdi/metafile.h"
#include "platform/win/byte_reader.h"
#include "platform/win/checked.h"
#include "platform/win/codepage.h"

namespace gdi {
namespace {

// Character counts above this make Text and SmallText drop the record, which bounds the string
// built for one record.
constexpr uint32_t kMaxText = 1u << 16;
constexpr uint32_t kNoRect = 0x100;      // small text: no rectangle in the record
constexpr uint32_t kSmallChars = 0x200;  // small text: one byte a character
// The blend operation, in the low byte of the blend word. AlphaBlend drops records whose operation
// is anything else.
constexpr uint32_t kBlendSourceOver = 0;
// Flag bit in the top byte of the blend word. When set, the bitmap carries its own per-pixel alpha
// and is decoded by PremultipliedImage.
constexpr uint32_t kSourceAlpha = 1;

// Replays records mostly by calling the public drawing functions on hdc_. Clip, world transform,
// object selection and meta region are changed on the Dc directly. objects_ is the handle table,
// indexed by the handle numbers the records use.
class Player {
 public:
  // `handles` comes from the header. PlayMetafile passes at least 1, and SetSlot never fills slot
  // 0.
  Player(HDC hdc, Dc* dc, size_t handles) : hdc_(hdc), d_(dc), objects_(handles) {}

  // One record: `r` covers exactly its bytes, type and size included.
  void Play(DWORD type, ByteReader r);
  // Saved levels below this belong to the caller of the play.
  int64_t baseDepth = 0;

 private:
  void Poly(DWORD type, ByteReader& r, bool small);
  void PolyPoly(DWORD type, ByteReader& r, bool small);
  void Text(ByteReader& r, bool wide);
  void SmallText(ByteReader& r);
  void Gradient(ByteReader& r);
  void AlphaBlend(ByteReader& r);
  void SetMetaRegion();
  void StretchDib(ByteReader& r);
  void DibitsToDevice(ByteReader& r);
  void Blt(ByteReader& r, bool stretch);
  void CreatePen(ByteReader& r);
  void ExtCreatePen(ByteReader& r);
  void CreateBrush(ByteReader& r);
  void CreatePatternBrush(ByteReader& r);
  void CreateFont(ByteReader& r);
  void CreatePalette(ByteReader& r);
  void Select(uint32_t index);
  void Delete(uint32_t index);
  void ClipRegion(ByteReader& r);
  void FillRegion(ByteReader& r, DWORD type);
  void SetSlot(uint32_t index, std::shared_ptr<Object> object);
  bool ReadRegion(ByteReader& r, uint32_t bytes, QRegion* out);
  QImage Dib(const ByteReader& r, uint32_t offBmi, uint32_t cbBmi, uint32_t offBits,
             uint32_t cbBits, bool* bottomUp);

  HDC hdc_;
  Dc* d_;
  // Owns the created objects. Delete only drops the table's reference, so an object still selected
  // stays alive through the State's shared_ptr.
  std::vector<std::shared_ptr<Object>> objects_;
};

// Reads `count` points of 2 (small) or 4 bytes per coordinate. Sixteen-bit values are
// sign-extended and already small; 32-bit values are pinned.
bool ReadPoints(ByteReader& r, uint32_t count, bool small, std::vector<POINT>* out) {
  size_t width = small ? 4 : 8;
  // The count is checked before resizing, so a huge count cannot allocate. Example: 100 bytes left
  // for small points allow 25 points; a count of 26 is refused.
  if (count > r.remaining() / width) return false;
  out->resize(count);
  for (uint32_t i = 0; i < count; ++i) {
    if (small) {
      LONG x = r.I16();
      (*out)[i] = {x, r.I16()};
    } else {
      LONG x = ClampCoordinate(r.I32());
      (*out)[i] = {x, ClampCoordinate(r.I32())};
    }
  }
  return r.ok();
}

// Rejects NaN, infinities and magnitudes of 1e9 or more, so a matrix or angle from a record cannot
// send coordinates out of range.
bool Finite(float v) { return std::isfinite(v) && std::fabs(v) < 1e9f; }

// A coordinate or size from a record, pinned so that sums and differences of two stay in range.
LONG Coord(ByteReader& r) { return ClampCoordinate(r.I32()); }

}  // namespace

// Layout after the type and size: a 16-byte bounds box, the point count, then the points. The
// count is at most a quarter of a record's bytes, so converting it to int cannot overflow.
void Player::Poly(DWORD type, ByteReader& r, bool small) {
  r.Skip(16);  // bounds
  uint32_t count = r.U32();
  std::vector<POINT> points;
  if (!r.ok() || !ReadPoints(r, count, small, &points)) return;
  int n = static_cast<int>(count);
  switch (type) {
    case emr::POLYBEZIER:
    case emr::POLYBEZIER16:
      PolyBezier(hdc_, points.data(), count);
      break;
    case emr::POLYGON:
    case emr::POLYGON16:
      Polygon(hdc_, points.data(), n);
      break;
    case emr::POLYLINE:
    case emr::POLYLINE16:
      Polyline(hdc_, points.data(), n);
      break;
    case emr::POLYBEZIERTO:
    case emr::POLYBEZIERTO16:
      PolyBezierTo(hdc_, points.data(), count);
      break;
    case emr::POLYLINETO:
    case emr::POLYLINETO16:
      PolylineTo(hdc_, points.data(), count);
      break;
  }
}

// Layout: bounds, number of figures, total points, one count per figure, then the points. The sum
// is taken in 64 bits so per-figure counts cannot wrap around to match the total. Example: counts
// 3 and 4 play with total 7 and are dropped with total 8.
void Player::PolyPoly(DWORD type, ByteReader& r, bool small) {
  r.Skip(16);
  uint32_t polys = r.U32(), total = r.U32();
  // Zero figures drop the record. Each count takes 4 bytes, which bounds `polys` by the bytes
  // left.
  if (!r.ok() || polys == 0 || polys > r.remaining() / 4) return;
  std::vector<DWORD> counts(polys);
  uint64_t sum = 0;
  for (auto& c : counts) sum += (c = r.U32());
  std::vector<POINT> points;
  if (sum != total || !ReadPoints(r, total, small, &points)) return;
  if (type == emr::POLYPOLYLINE || type == emr::POLYPOLYLINE16) {
    PolyPolyline(hdc_, points.data(), counts.data(), polys);
  } else {
    // PolyPolygon takes INT counts. A count too large for INT shows up as negative here, and the
    // whole record is dropped.
    std::vector<INT> ints(counts.begin(), counts.end());
    for (INT c : ints)
      if (c < 0) return;
    PolyPolygon(hdc_, points.data(), ints.data(), static_cast<int>(polys));
  }
}

// Layout after the type and size: bounds (16 bytes), graphics mode and two scales (12), reference
// point, character count, string offset, options, rectangle, then the offset of the advance array.
// Both offsets count from the start of the record.
void Player::Text(ByteReader& r, bool wide) {
  r.Skip(16 + 12);  // bounds, graphics mode, scales
  LONG x = Coord(r), y = Coord(r);
  uint32_t chars = r.U32(), offString = r.U32(), options = r.U32();
  LONG left = Coord(r), top = Coord(r), right = Coord(r), bottom = Coord(r);
  RECT rect{left, top, right, bottom};
  uint32_t offDx = r.U32();
  if (!r.ok() || chars > kMaxText) return;
  size_t unit = wide ? 2 : 1;
  // The whole string must lie inside this record's bytes.
  if (!RangeFits(offString, uint64_t{chars} * unit, r.size())) return;
  const BYTE* s = r.data() + offString;
  std::u16string text;
  if (wide) {
    for (uint32_t i = 0; i < chars; ++i)
      text.push_back(static_cast<char16_t>(s[2 * i] | (s[2 * i + 1] << 8)));
  } else {
    // Converted from the ANSI code page, so text.size() can differ from `chars`.
    text = AnsiToWide(std::string_view(reinterpret_cast<const char*>(s), chars));
  }
  std::vector<INT> dx;
  // With ETO_PDY the array holds x,y pairs, and only the x advances are kept. Example: 3
  // characters read 6 values and keep values 0, 2 and 4.
  size_t dxCount = (options & ETO_PDY) ? 2 * size_t{chars} : chars;
  // An absent array, or one that runs past the record, leaves dx empty, and the text is drawn
  // without advances.
  if (offDx && RangeFits(offDx, uint64_t{dxCount} * 4, r.size())) {
    ByteReader dr(r.data() + offDx, dxCount * 4);
    for (size_t i = 0; i < dxCount; ++i) {
      INT v = dr.I32();
      if (!(options & ETO_PDY) || i % 2 == 0) dx.push_back(v);
    }
    for (INT& v : dx) v = std::clamp(v, -100000, 100000);
    // Padded with zeros or cut to the converted length, because TextOutWide expects one advance
    // per character.
    dx.resize(text.size(), 0);
  }
  // The rectangle is passed only when it opaques or clips. Every other option bit is dropped.
  bool hasRect = (options & (ETO_OPAQUE | ETO_CLIPPED)) != 0;
  TextOutWide(d_, x, y, options & (ETO_OPAQUE | ETO_CLIPPED), hasRect ? &rect : nullptr, text,
              dx.empty() ? nullptr : dx.data());
}

// Unlike Text, there are no offsets. The optional rectangle and the characters follow one another
// inline.
void Player::SmallText(ByteReader& r) {
  LONG x = Coord(r), y = Coord(r);
  uint32_t chars = r.U32(), options = r.U32();
  r.Skip(12);  // graphics mode, scales
  RECT rect{};
  // The flag means the 16 rectangle bytes are absent from the record, so they are read only when
  // it is clear.
  if (!(options & kNoRect)) rect = {Coord(r), Coord(r), Coord(r), Coord(r)};
  if (!r.ok() || chars > kMaxText) return;
  const size_t unit = (options & kSmallChars) ? 1 : 2;
  // Example: 10 two-byte characters need 20 bytes left in the record.
  if (uint64_t{chars} * unit > r.remaining()) return;
  std::u16string text;
  for (uint32_t i = 0; i < chars; ++i)
    text.push_back(static_cast<char16_t>(unit == 1 ? r.U8() : r.U16()));
  // A rectangle goes to TextOutWide only when the record has one and opaquing or clipping asks for
  // it.
  const bool hasRect = !(options & kNoRect) && (options & (ETO_OPAQUE | ETO_CLIPPED));
  TextOutWide(d_, x, y, options & (ETO_OPAQUE | ETO_CLIPPED), hasRect ? &rect : nullptr, text,
              nullptr);
}

// Vertices take 16 bytes each: x, y and four 16-bit channels. Each mesh is two indices for the
// rectangle modes and three for triangles. Modes above GRADIENT_FILL_TRIANGLE drop the record.
void Player::Gradient(ByteReader& r) {
  r.Skip(16);
  uint32_t vertexCount = r.U32(), meshCount = r.U32(), mode = r.U32();
  if (!r.ok() || mode > GRADIENT_FILL_TRIANGLE) return;
  const uint32_t perMesh = mode == GRADIENT_FILL_TRIANGLE ? 3 : 2;
  if (vertexCount > r.remaining() / 16) return;
  std::vector<TRIVERTEX> vertices(vertexCount);
  for (TRIVERTEX& v : vertices) {
    v.x = Coord(r);
    v.y = Coord(r);
    v.Red = r.U16();
    v.Green = r.U16();
    v.Blue = r.U16();
    v.Alpha = r.U16();
  }
  // Example: 2 triangle meshes need 24 bytes left in the record.
  if (!r.ok() || meshCount > r.remaining() / (4 * perMesh)) return;
  std::vector<ULONG> indices(size_t{meshCount} * perMesh);
  for (ULONG& i : indices) i = r.U32();
  if (!r.ok()) return;
  GradientFill(hdc_, vertices.data(), vertexCount, indices.data(), meshCount, mode);
}

// A 32-bit DIB's rows with their own (premultiplied) alpha, top row first.
static QImage PremultipliedImage(const ByteReader& r, uint32_t offBmi, uint32_t cbBmi,
                                 uint32_t offBits, uint32_t cbBits) {
  // The header must hold at least the 40-byte info header, and both it and the bits must lie
  // inside the record.
  if (cbBmi < 40 || !RangeFits(offBmi, cbBmi, r.size()) || !RangeFits(offBits, cbBits, r.size()))
    return QImage();
  ByteReader h(r.data() + offBmi, cbBmi);
  // Skips the header size and reads width and height. It then skips the plane count to reach the
  // bit count and compression.
  h.Skip(4);
  const int32_t width = h.I32(), height = h.I32();
  h.Skip(2);
  const uint16_t bits = h.U16();
  const uint32_t compression = h.U32();
  if (!h.ok() || bits != 32 || (compression != BI_RGB && compression != BI_BITFIELDS)) return {};
  // A negative height marks top-down rows. The magnitude is taken in 64 bits so that INT_MIN
  // negates without overflow.
  const int64_t rows = height < 0 ? -int64_t{height} : height;
  if (width <= 0 || rows == 0 || width > (1 << 15) || rows > (1 << 15)) return {};
  // Four bytes a pixel with no row padding, since 32-bit rows are already 4-byte multiples.
  // Example: 10×5 needs 200 bytes.
  if (uint64_t{4} * width * rows > cbBits) return {};
  QImage image(width, static_cast<int>(rows), QImage::Format_ARGB32_Premultiplied);
  if (image.isNull()) return image;
  for (int64_t y = 0; y < rows; ++y) {
    // Bottom-up bits (positive height) are read from the last row. With 5 rows, image row 0 comes
    // from stored row 4.
    const BYTE* src = r.data() + offBits + (height > 0 ? rows - 1 - y : y) * 4 * width;
    auto* dst = reinterpret_cast<QRgb*>(image.scanLine(static_cast<int>(y)));
    for (int32_t x = 0; x < width; ++x) {
      const BYTE* p = src + 4 * x;
      const int a = p[3];
      // Stored order is B, G, R, A. Each colour is capped at alpha so the pixel stays valid
      // premultiplied.
      dst[x] = qRgba(std::min<int>(p[2], a), std::min<int>(p[1], a), std::min<int>(p[0], a), a);
    }
  }
  return image;
}

// Layout: bounds, destination x, y, w, h, blend word, source x and y, a 6-float transform,
// background colour, usage, bitmap header and bits offsets and sizes, then source width and
// height.
void Player::AlphaBlend(ByteReader& r) {
  r.Skip(16);
  LONG x = Coord(r), y = Coord(r), w = Coord(r), h = Coord(r);
  uint32_t blend = r.U32();
  LONG xs = Coord(r), ys = Coord(r);
  float m[6];
  for (float& v : m) v = r.F32();
  r.Skip(4);  // background colour
  uint32_t usage = r.U32();
  uint32_t offBmi = r.U32(), cbBmi = r.U32(), offBits = r.U32(), cbBits = r.U32();
  LONG ws = Coord(r), hs = Coord(r);
  if (!r.ok() || usage != DIB_RGB_COLORS || (blend & 0xFF) != kBlendSourceOver) return;
  // Constant alpha from the third byte. Example: byte 0x80 gives 128/255 ≈ 0.502.
  const double opacity = ((blend >> 16) & 0xFF) / 255.0;
  const bool ownAlpha = ((blend >> 24) & kSourceAlpha) != 0;
  bool bottomUp = false;
  QImage image = ownAlpha ? PremultipliedImage(r, offBmi, cbBmi, offBits, cbBits)
                          : Dib(r, offBmi, cbBmi, offBits, cbBits, &bottomUp);
  if (image.isNull()) return;
  // Any entry that is not finite falls back to the identity's entry, so a bad matrix still yields
  // a usable source box.
  QTransform xf(Finite(m[0]) ? m[0] : 1, Finite(m[1]) ? m[1] : 0, Finite(m[2]) ? m[2] : 0,
                Finite(m[3]) ? m[3] : 1, Finite(m[4]) ? m[4] : 0, Finite(m[5]) ? m[5] : 0);
  // The source rectangle is mapped through the record's transform and turned into whole pixels
  // before it is passed on.
  QRect source =
      ToIntRect(xf.mapRect(QRectF(xs, ys, ws, hs).normalized()), 0).adjusted(0, 0, -1, -1);
  BlendImage(d_, x, y, w, h, image, source, opacity);
}

// The clip so far becomes part of the outer clip, which nothing later in the file can undo.
void Player::SetMetaRegion() {
  // With no clip there is nothing to fold in, and the outer clip is left as it is.
  if (!d_->s.clip) return;
  // s.clip is in device units, while outerClip is in real device units, so the clip is mapped
  // through base.
  QRegion real = d_->base.map(*d_->s.clip);
  // Intersecting means each meta region can only narrow what later drawing may reach.
  d_->outerClip = d_->outerClip ? d_->outerClip->intersected(real) : real;
  // Later clip records then start from no clip, inside the meta region.
  d_->s.clip.reset();
}

QImage Player::Dib(const ByteReader& r, uint32_t offBmi, uint32_t cbBmi, uint32_t offBits,
                   uint32_t cbBits, bool* bottomUp) {
  // Both the header and the bits must lie inside the record before any byte is read.
  if (cbBmi < 40 || !RangeFits(offBmi, cbBmi, r.size()) || !RangeFits(offBits, cbBits, r.size()))
    return QImage();
  // Copied so that the header is aligned whatever the offset.
  std::vector<uint32_t> info((cbBmi + 3) / 4);
  // The vector rounds up to whole words. Example: cbBmi 41 gives 11 words, or 44 bytes, so the
  // copy fits.
  std::memcpy(info.data(), r.data() + offBmi, cbBmi);
  LONG height;
  // The header's height field sits at offset 8. Its sign gives the row order the callers need for
  // the source y.
  std::memcpy(&height, r.data() + offBmi + 8, 4);
  *bottomUp = height > 0;
  return DibToImage(reinterpret_cast<const BITMAPINFO*>(info.data()), cbBmi, r.data() + offBits,
                    cbBits);
}

// Layout: bounds, destination x and y, source x, y, w and h, header and bits offsets and sizes,
// usage, raster operation, then destination w and h.
void Player::StretchDib(ByteReader& r) {
  r.Skip(16);
  LONG x = Coord(r), y = Coord(r), xs = Coord(r), ys = Coord(r), ws = Coord(r), hs = Coord(r);
  uint32_t offBmi = r.U32(), cbBmi = r.U32(), offBits = r.U32(), cbBits = r.U32();
  uint32_t usage = r.U32(), rop = r.U32();
  LONG w = Coord(r), h = Coord(r);
  if (!r.ok() || usage != DIB_RGB_COLORS) return;
  bool bottomUp = false;
  QImage image = Dib(r, offBmi, cbBmi, offBits, cbBits, &bottomUp);
  if (image.isNull()) return;
  // For a bottom-up DIB the record's source y counts from the bottom row. Example: height 100, ys
  // 10, hs 20 gives top row 70.
  if (bottomUp) ys = image.height() - ys - hs;
  DrawImage(d_, x, y, w, h, image, QRect(xs, ys, ws, hs).normalized(), rop);
}

// Same layout as StretchDib without the raster operation or destination size. It draws at the
// source size with SRCCOPY.
void Player::DibitsToDevice(ByteReader& r) {
  r.Skip(16);
  LONG x = Coord(r), y = Coord(r), xs = Coord(r), ys = Coord(r), ws = Coord(r), hs = Coord(r);
  uint32_t offBmi = r.U32(), cbBmi = r.U32(), offBits = r.U32(), cbBits = r.U32();
  uint32_t usage = r.U32();
  if (!r.ok() || usage != DIB_RGB_COLORS) return;
  bool bottomUp = false;
  QImage image = Dib(r, offBmi, cbBmi, offBits, cbBits, &bottomUp);
  if (image.isNull()) return;
  if (bottomUp) ys = image.height() - ys - hs;
  DrawImage(d_, x, y, ws, hs, image, QRect(xs, ys, ws, hs).normalized(), SRCCOPY);
}

// For the plain variant the source size equals the destination size. The stretch variant reads its
// own size at the end of the record.
void Player::Blt(ByteReader& r, bool stretch) {
  r.Skip(16);
  LONG x = Coord(r), y = Coord(r), w = Coord(r), h = Coord(r);
  uint32_t rop = r.U32();
  LONG xs = Coord(r), ys = Coord(r);
  float m[6];
  for (float& v : m) v = r.F32();
  r.Skip(8);  // background colour, usage
  uint32_t offBmi = r.U32(), cbBmi = r.U32(), offBits = r.U32(), cbBits = r.U32();
  LONG ws = w, hs = h;
  if (stretch) ws = Coord(r), hs = Coord(r);
  if (!r.ok()) return;
  // With no bitmap header there is no source, so the record is a pattern operation on the
  // destination with the selected brush.
  if (cbBmi == 0) {
    PatBlt(hdc_, x, y, w, h, rop);
    return;
  }
  bool bottomUp = false;
  QImage image = Dib(r, offBmi, cbBmi, offBits, cbBits, &bottomUp);
  if (image.isNull()) return;
  QTransform xf(Finite(m[0]) ? m[0] : 1, Finite(m[1]) ? m[1] : 0, Finite(m[2]) ? m[2] : 0,
                Finite(m[3]) ? m[3] : 1, Finite(m[4]) ? m[4] : 0, Finite(m[5]) ? m[5] : 0);
  QRect source =
      ToIntRect(xf.mapRect(QRectF(xs, ys, ws, hs).normalized()), 0).adjusted(0, 0, -1, -1);
  DrawImage(d_, x, y, w, h, image, source, rop);
}

// Handle 0 and out-of-range handles are ignored. Reusing a handle replaces the slot's object.
void Player::SetSlot(uint32_t index, std::shared_ptr<Object> object) {
  if (index == 0 || index >= objects_.size()) return;
  objects_[index] = std::move(object);
}

// Layout: handle, style, width as a point whose y is skipped, then colour. Style keeps only the
// style, end-cap, join and type fields; width is pinned to 0..2^20.
void Player::CreatePen(ByteReader& r) {
  uint32_t index = r.U32();
  auto pen = std::make_shared<Pen>();
  pen->style = r.U32() & (PS_STYLE_MASK | PS_ENDCAP_MASK | PS_JOIN_MASK | PS_TYPE_MASK);
  pen->width = std::clamp(r.I32(), 0, 1 << 20);
  r.Skip(4);
  pen->color = r.U32();
  if (r.ok()) SetSlot(index, pen);
}

// The skipped 16 bytes are the offsets and sizes of a brush bitmap, which is not read.
void Player::ExtCreatePen(ByteReader& r) {
  uint32_t index = r.U32();
  r.Skip(16);  // brush bitmap
  auto pen = std::make_shared<Pen>();
  pen->extended = true;
  pen->style = r.U32();
  pen->width = static_cast<int>(std::min<uint32_t>(r.U32(), 1u << 20));
  pen->brushStyle = r.U32();
  pen->color = r.U32();
  r.Skip(4);
  uint32_t entries = r.U32();
  if (!r.ok()) return;
  // Only geometric pens keep a width; any other pen type gets width 0.
  if ((pen->style & PS_TYPE_MASK) != PS_GEOMETRIC) pen->width = 0;
  // A null brush turns the pen's style into PS_NULL.
  if (pen->brushStyle == BS_NULL) pen->style = (pen->style & ~PS_STYLE_MASK) | PS_NULL;
  if ((pen->style & PS_STYLE_MASK) == PS_USERSTYLE) {
    // A user style needs 1 to 16 entries, each pinned to 1..4096. An invalid count drops the whole
    // pen.
    if (entries == 0 || entries > 16 || entries > r.remaining() / 4) return;
    for (uint32_t i = 0; i < entries; ++i)
      pen->userStyle.push_back(std::clamp<DWORD>(r.U32(), 1, 4096));
  }
  SetSlot(index, pen);
}

// Only the hatch's low 3 bits are kept. Any style other than null or hatched becomes solid, drawn
// in the record's colour.
void Player::CreateBrush(ByteReader& r) {
  uint32_t index = r.U32();
  auto brush = std::make_shared<Brush>();
  brush->style = r.U32();
  brush->color = r.U32();
  brush->hatch = static_cast<int>(r.U32() & 7);
  if (!r.ok()) return;
  if (brush->style != BS_NULL && brush->style != BS_HATCHED) brush->style = BS_SOLID;
  SetSlot(index, brush);
}

// An undecodable bitmap still fills the slot, with an RGB(128,128,128) brush, so later selections
// of this handle find a brush.
void Player::CreatePatternBrush(ByteReader& r) {
  uint32_t index = r.U32();
  r.Skip(4);  // usage
  uint32_t offBmi = r.U32(), cbBmi = r.U32(), offBits = r.U32(), cbBits = r.U32();
  if (!r.ok()) return;
  bool bottomUp;
  QImage pattern = Dib(r, offBmi, cbBmi, offBits, cbBits, &bottomUp);
  auto brush = std::make_shared<Brush>();
  if (pattern.isNull()) {
    brush->color = RGB(128, 128, 128);
  } else {
    brush->style = BS_DIBPATTERNPT;
    brush->pattern = pattern;
  }
  SetSlot(index, brush);
}

void Player::CreateFont(ByteReader& r) {
  uint32_t index = r.U32();
  auto font = std::make_shared<Font>();
  // Only the LOGFONTW-sized prefix is read; the rest of the record is ignored.
  if (!r.ReadBytes(&font->log, sizeof font->log)) return;
  // Terminates the face name in case the record's copy has no terminator.
  font->log.lfFaceName[LF_FACESIZE - 1] = 0;
  SetSlot(index, font);
}

// The two skipped bytes precede the entry count. Entries take 4 bytes each and are bounded by the
// record.
void Player::CreatePalette(ByteReader& r) {
  uint32_t index = r.U32();
  r.Skip(2);
  uint32_t count = r.U16();
  if (!r.ok() || count == 0 || count > r.remaining() / 4) return;
  auto palette = std::make_shared<Palette>();
  palette->entries.resize(count);
  r.ReadBytes(palette->entries.data(), count * 4);
  SetSlot(index, palette);
}

void Player::Select(uint32_t index) {
  std::shared_ptr<Object> object;
  // The high bit marks a stock object, chosen by the low 31 bits.
  if (index & ENHMETA_STOCK_OBJECT)
    object = StockObject(static_cast<int>(index & 0x7FFFFFFF));
  else if (index < objects_.size())
    object = objects_[index];
  if (!object) return;
  // Kinds other than pen, brush, font and palette are not selected here.
  switch (object->kind) {
    case Kind::Pen:
      d_->s.pen = std::static_pointer_cast<Pen>(object);
      break;
    case Kind::Brush:
      d_->s.brush = std::static_pointer_cast<Brush>(object);
      break;
    case Kind::Font:
      d_->s.font = std::static_pointer_cast<Font>(object);
      break;
    case Kind::Palette:
      d_->s.palette = std::static_pointer_cast<Palette>(object);
      break;
    default:
      break;
  }
}

void Player::Delete(uint32_t index) {
  // Stock handles carry the high bit and always fall outside the table, so they are never removed.
  if (index < objects_.size()) objects_[index].reset();
}

bool Player::ReadRegion(ByteReader& r, uint32_t bytes, QRegion* out) {
  ByteReader rgn(nullptr, 0);
  // Sub carves `bytes` out of the record. The 32-byte minimum is the region header, of which only
  // the rectangle count is used.
  if (bytes < 32 || !r.Sub(bytes, &rgn)) return false;
  rgn.Skip(8);
  uint32_t count = rgn.U32();
  rgn.Skip(4 + 16);
  if (!rgn.ok() || count > rgn.remaining() / 16) return false;
  std::vector<QRect> rects;
  for (uint32_t i = 0; i < count; ++i) {
    int l = ClampCoordinate(rgn.I32()), t = ClampCoordinate(rgn.I32());
    int rr = ClampCoordinate(rgn.I32()), b = ClampCoordinate(rgn.I32());
    // Right and bottom are exclusive, so 1 comes off each for QRect's inclusive corner. Example:
    // (0,0,10,5) becomes a 10×5 QRect. Empty or inverted rectangles are dropped.
    if (rr > l && b > t) rects.push_back(QRect(QPoint(l, t), QPoint(rr - 1, b - 1)));
  }
  out->setRects(rects.data(), static_cast<int>(rects.size()));
  return true;
}

void Player::ClipRegion(ByteReader& r) {
  uint32_t bytes = r.U32(), mode = r.U32();
  if (!r.ok()) return;
  // RGN_COPY with no region data removes the clip.
  if (mode == RGN_COPY && bytes == 0) {
    d_->s.clip.reset();
    return;
  }
  QRegion region;
  if (!ReadRegion(r, bytes, &region)) return;
  // A missing clip stands for a 2^29-unit square around the origin, so every combine mode has a
  // region to work on.
  QRegion current = d_->s.clip ? *d_->s.clip : QRegion(-(1 << 28), -(1 << 28), 1 << 29, 1 << 29);
  // If CombineRegions returns nothing, the clip is left unchanged.
  if (auto combined = CombineRegions(current, region, static_cast<int>(mode)))
    d_->s.clip = *combined;
}

// FILLRGN and FRAMERGN name their own brush by handle; PAINTRGN uses the selected brush.
void Player::FillRegion(ByteReader& r, DWORD type) {
  r.Skip(16);
  uint32_t bytes = r.U32();
  std::shared_ptr<Brush> brush = d_->s.brush;
  if (type == emr::FILLRGN || type == emr::FRAMERGN) {
    uint32_t index = r.U32();
    std::shared_ptr<Object> object = (index & ENHMETA_STOCK_OBJECT)
                                         ? StockObject(static_cast<int>(index & 0x7FFFFFFF))
                                     : index < objects_.size() ? objects_[index]
                                                               : nullptr;
    if (!object || object->kind != Kind::Brush) return;
    brush = std::static_pointer_cast<Brush>(object);
  }
  // Skips the frame's width and height; the frame drawn below is always one pixel wide.
  if (type == emr::FRAMERGN) r.Skip(8);
  QRegion region;
  if (!r.ok() || !ReadRegion(r, bytes, &region) || !brush) return;
  QPainterPath path;
  if (type == emr::FRAMERGN) {
    // Each rectangle of the region gets its own one-pixel ring. Example: a 10×5 rectangle keeps
    // its border around an 8×3 hole.
    for (const QRect& rect : region) {
      QPainterPath outer, inner;
      outer.addRect(QRectF(rect.left(), rect.top(), rect.width(), rect.height()));
      inner.addRect(QRectF(rect.left() + 1, rect.top() + 1, rect.width() - 2, rect.height() - 2));
      path.addPath(outer.subtracted(inner));
    }
  } else {
    path.addRegion(region);
  }
  if (type == emr::INVERTRGN) return;
  // Regions are in device units, so they are filled with the brush alone, without the pen.
  d_->FillDevice(path, *brush);
}

// Each case reads all its fields before calling anything. A record too short for its fields leaves
// r not ok, and nothing happens.
void Player::Play(DWORD type, ByteReader r) {
  r.Skip(8);
  // Every 32-bit coordinate is pinned, so sums of two stay within int.
  auto i32 = [&] { return Coord(r); };
  switch (type) {
    case emr::POLYBEZIER:
    case emr::POLYGON:
    case emr::POLYLINE:
    case emr::POLYBEZIERTO:
    case emr::POLYLINETO:
      return Poly(type, r, false);
    case emr::POLYBEZIER16:
    case emr::POLYGON16:
    case emr::POLYLINE16:
    case emr::POLYBEZIERTO16:
    case emr::POLYLINETO16:
      return Poly(type, r, true);
    case emr::POLYPOLYLINE:
    case emr::POLYPOLYGON:
      return PolyPoly(type, r, false);
    case emr::POLYPOLYLINE16:
    case emr::POLYPOLYGON16:
      return PolyPoly(type, r, true);
    case emr::SETWINDOWEXTEX: {
      LONG x = i32(), y = i32();
      if (r.ok()) SetWindowExtEx(hdc_, x, y, nullptr);
      return;
    }
    case emr::SETWINDOWORGEX: {
      LONG x = i32(), y = i32();
      if (r.ok()) SetWindowOrgEx(hdc_, x, y, nullptr);
      return;
    }
    case emr::SETVIEWPORTEXTEX: {
      LONG x = i32(), y = i32();
      if (r.ok()) SetViewportExtEx(hdc_, x, y, nullptr);
      return;
    }
    case emr::SETVIEWPORTORGEX: {
      LONG x = i32(), y = i32();
      if (r.ok()) SetViewportOrgEx(hdc_, x, y, nullptr);
      return;
    }
    case emr::SETPIXELV: {
      LONG x = i32(), y = i32();
      COLORREF c = r.U32();
      if (r.ok()) SetPixelV(hdc_, x, y, c);
      return;
    }
    case emr::SETMAPMODE: {
      LONG v = i32();
      if (r.ok()) SetMapMode(hdc_, v);
      return;
    }
    case emr::SETBKMODE: {
      LONG v = i32();
      if (r.ok()) SetBkMode(hdc_, v);
      return;
    }
    case emr::SETPOLYFILLMODE: {
      LONG v = i32();
      if (r.ok()) SetPolyFillMode(hdc_, v);
      return;
    }
    case emr::SETROP2: {
      LONG v = i32();
      if (r.ok()) SetROP2(hdc_, v);
      return;
    }
    case emr::SETSTRETCHBLTMODE: {
      LONG v = i32();
      if (r.ok()) SetStretchBltMode(hdc_, v);
      return;
    }
    case emr::SETTEXTALIGN: {
      UINT v = r.U32();
      if (r.ok()) SetTextAlign(hdc_, v);
      return;
    }
    case emr::SETTEXTCOLOR: {
      COLORREF c = r.U32();
      if (r.ok()) SetTextColor(hdc_, c);
      return;
    }
    case emr::SETBKCOLOR: {
      COLORREF c = r.U32();
      if (r.ok()) SetBkColor(hdc_, c);
      return;
    }
    case emr::SETARCDIRECTION: {
      LONG v = i32();
      if (r.ok()) SetArcDirection(hdc_, v);
      return;
    }
    case emr::SETMITERLIMIT: {
      // Written as a float by some programs and as an integer by others.
      uint32_t bits = r.U32();
      float f;
      std::memcpy(&f, &bits, 4);
      // A value that is not a float in [1, 1e6) is taken as an integer capped at 1000. Example:
      // the integer 10 reads as a tiny float, fails the test and becomes 10.0.
      if (!(f >= 1.0f && f < 1e6f)) f = static_cast<float>(std::min<uint32_t>(bits, 1000));
      if (r.ok()) SetMiterLimit(hdc_, f, nullptr);
      return;
    }
    case emr::OFFSETCLIPRGN: {
      LONG x = i32(), y = i32();
      if (r.ok()) OffsetClipRgn(hdc_, x, y);
      return;
    }
    case emr::MOVETOEX: {
      LONG x = i32(), y = i32();
      if (r.ok()) MoveToEx(hdc_, x, y, nullptr);
      return;
    }
    case emr::LINETO: {
      LONG x = i32(), y = i32();
      if (r.ok()) LineTo(hdc_, x, y);
      return;
    }
    case emr::EXCLUDECLIPRECT:
    case emr::INTERSECTCLIPRECT:
    case emr::RECTANGLE:
    case emr::ELLIPSE: {
      LONG a = i32(), b = i32(), c = i32(), e = i32();
      if (!r.ok()) return;
      if (type == emr::EXCLUDECLIPRECT) ExcludeClipRect(hdc_, a, b, c, e);
      if (type == emr::INTERSECTCLIPRECT) IntersectClipRect(hdc_, a, b, c, e);
      if (type == emr::RECTANGLE) Rectangle(hdc_, a, b, c, e);
      if (type == emr::ELLIPSE) Ellipse(hdc_, a, b, c, e);
      return;
    }
    case emr::SCALEVIEWPORTEXTEX:
    case emr::SCALEWINDOWEXTEX: {
      LONG a = i32(), b = i32(), c = i32(), e = i32();
      if (!r.ok()) return;
      if (type == emr::SCALEVIEWPORTEXTEX) ScaleViewportExtEx(hdc_, a, b, c, e, nullptr);
      if (type == emr::SCALEWINDOWEXTEX) ScaleWindowExtEx(hdc_, a, b, c, e, nullptr);
      return;
    }
    case emr::ROUNDRECT: {
      LONG a = i32(), b = i32(), c = i32(), e = i32(), w = i32(), h = i32();
      if (r.ok()) RoundRect(hdc_, a, b, c, e, w, h);
      return;
    }
    case emr::ARC:
    case emr::ARCTO:
    case emr::CHORD:
    case emr::PIE: {
      LONG v[8];
      for (LONG& x : v) x = i32();
      if (!r.ok()) return;
      auto fn = type == emr::ARC     ? Arc
                : type == emr::ARCTO ? ArcTo
                : type == emr::CHORD ? Chord
                                     : Pie;
      fn(hdc_, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]);
      return;
    }
    case emr::ANGLEARC: {
      LONG x = i32(), y = i32();
      DWORD radius = r.U32();
      float a = r.F32(), s = r.F32();
      if (r.ok() && Finite(a) && Finite(s)) AngleArc(hdc_, x, y, radius, a, s);
      return;
    }
    case emr::SAVEDC:
      SaveDC(hdc_);
      return;
    case emr::RESTOREDC: {
      LONG level = i32();
      // Only the levels the metafile saved itself.
      if (r.ok() && level < 0 &&
          -static_cast<int64_t>(level) <= static_cast<int64_t>(d_->saved.size()) - baseDepth)
        RestoreDC(hdc_, level);
      return;
    }
    case emr::SETWORLDTRANSFORM:
    case emr::MODIFYWORLDTRANSFORM: {
      float m[6];
      for (float& v : m) v = r.F32();
      // Only MODIFYWORLDTRANSFORM carries a mode; SETWORLDTRANSFORM always replaces the transform.
      uint32_t mode = type == emr::SETWORLDTRANSFORM ? MWT_SET : r.U32();
      if (!r.ok()) return;
      for (float v : m)
        if (!Finite(v)) return;
      QTransform x(m[0], m[1], m[2], m[3], m[4], m[5]);
      QTransform& world = d_->s.world;
      // An unknown mode leaves the transform as it is.
      QTransform next = mode == MWT_IDENTITY        ? QTransform()
                        : mode == MWT_LEFTMULTIPLY  ? x * world
                        : mode == MWT_RIGHTMULTIPLY ? world * x
                        : mode == MWT_SET           ? x
                                                    : world;
      // A singular or non-finite result is refused, so the logical-to-device mapping stays
      // invertible.
      if (next.determinant() != 0 && std::isfinite(next.determinant())) world = next;
      return;
    }
    case emr::SELECTOBJECT: {
      uint32_t index = r.U32();
      if (r.ok()) Select(index);
      return;
    }
    case emr::SELECTPALETTE: {
      uint32_t index = r.U32();
      if (r.ok()) Select(index);
      return;
    }
    case emr::DELETEOBJECT: {
      uint32_t index = r.U32();
      if (r.ok()) Delete(index);
      return;
    }
    case emr::CREATEPEN:
      return CreatePen(r);
    case emr::EXTCREATEPEN:
      return ExtCreatePen(r);
    case emr::CREATEBRUSHINDIRECT:
      return CreateBrush(r);
    case emr::CREATEDIBPATTERNBRUSHPT:
    case emr::CREATEMONOBRUSH:
      return CreatePatternBrush(r);
    case emr::EXTCREATEFONTINDIRECTW:
      return CreateFont(r);
    case emr::CREATEPALETTE:
      return CreatePalette(r);
    case emr::REALIZEPALETTE:
      return;
    case emr::BEGINPATH:
      BeginPath(hdc_);
      return;
    case emr::ENDPATH:
      EndPath(hdc_);
      return;
    case emr::CLOSEFIGURE:
      CloseFigure(hdc_);
      return;
    case emr::FILLPATH:
      FillPath(hdc_);
      return;
    case emr::STROKEANDFILLPATH:
      StrokeAndFillPath(hdc_);
      return;
    case emr::STROKEPATH:
      StrokePath(hdc_);
      return;
    case emr::ABORTPATH:
      AbortPath(hdc_);
      return;
    case emr::SELECTCLIPPATH: {
      LONG mode = i32();
      if (r.ok()) SelectClipPath(hdc_, mode);
      return;
    }
    case emr::EXTSELECTCLIPRGN:
      return ClipRegion(r);
    case emr::FILLRGN:
    case emr::FRAMERGN:
    case emr::PAINTRGN:
    case emr::INVERTRGN:
      return FillRegion(r, type);
    case emr::BITBLT:
      return Blt(r, false);
    case emr::STRETCHBLT:
      return Blt(r, true);
    case emr::STRETCHDIBITS:
      return StretchDib(r);
    case emr::SETDIBITSTODEVICE:
      return DibitsToDevice(r);
    case emr::EXTTEXTOUTA:
      return Text(r, false);
    case emr::EXTTEXTOUTW:
      return Text(r, true);
    case emr::SMALLTEXTOUT:
      return SmallText(r);
    case emr::GRADIENTFILL:
      return Gradient(r);
    case emr::ALPHABLEND:
      return AlphaBlend(r);
    case emr::SETMETARGN:
      return SetMetaRegion();
    // The brush origin shifts hatches and patterns by less than their 8-pixel cell, and the
    // mirrored layout is for right-to-left windows, not pictures: both are left out.
    case emr::SETBRUSHORGEX:
    case emr::SETLAYOUT:
    default:
      return;  // not drawn here, skipped by its size
  }
}

// Header fields are read at fixed offsets: size at 4, frame at 24, total bytes at 48, handle count
// at 56, then the reference device size in pixels and in millimetres.
bool PlayMetafile(HDC hdc, const Metafile& metafile, const RECT& rect) {
  Dc* d = GetDcObject(hdc);
  const auto& bytes = metafile.bytes;
  // 88 bytes reach the end of the millimetre size, the last header field read.
  if (!d || bytes.size() < 88) return false;
  ByteReader h(bytes.data(), bytes.size());
  h.Skip(4);
  uint32_t headerSize = h.U32();
  h.Skip(16);
  RECTL frame{h.I32(), h.I32(), h.I32(), h.I32()};
  h.Skip(8);
  uint32_t total = h.U32();
  h.Skip(4);
  uint32_t handles = h.U16();
  h.Skip(2 + 12);
  SIZEL device{h.I32(), h.I32()};
  SIZEL mm{h.I32(), h.I32()};
  // Records are read only up to `total`, which must fit in the buffer.
  if (!h.ok() || headerSize > bytes.size() || total > bytes.size()) return false;

  // Reference pixels → 0.01 mm → the target rectangle.
  double kx = device.cx > 0 && mm.cx > 0 ? mm.cx * 100.0 / device.cx : 2540.0 / 96;
  // Example: 1920 pixels across 508 mm gives 50800/1920 ≈ 26.46 hundredths of a millimetre per
  // pixel. This is also the fallback for a 96-dpi reference.
  double ky = device.cy > 0 && mm.cy > 0 ? mm.cy * 100.0 / device.cy : 2540.0 / 96;
  double fw = double(frame.right) - frame.left, fh = double(frame.bottom) - frame.top;
  double rw = double(rect.right) - rect.left, rh = double(rect.bottom) - rect.top;
  // Maps the frame, in hundredths of a millimetre, onto the target rectangle. Example: a frame
  // 10000 wide and a rect 200 wide give 0.02. A zero-width frame borrows the vertical scale; if
  // both are zero the scale is 1.
  double sx = fw != 0 ? rw / fw : (fh != 0 ? rh / fh : 1);
  double sy = fh != 0 ? rh / fh : sx;
  // Record device pixels go to hundredths of a millimetre, then to target logical units, shifted
  // so the frame's top-left lands on the rect's top-left.
  QTransform play(kx * sx, 0, 0, ky * sy, rect.left - frame.left * sx, rect.top - frame.top * sy);

  // The target's state is kept aside; the metafile starts from a default state.
  State kept = d->s;
  std::vector<State> keptSaved = d->saved;
  QTransform keptBase = d->base;
  std::optional<QRegion> keptOuter = d->outerClip;
  bool keptPathOpen = d->pathOpen, keptPathReady = d->pathReady;
  QPainterPath keptPath = d->path;
  // The target's effective clip becomes the outer clip, which bounds everything the metafile
  // draws.
  d->outerClip = d->RealClip();
  // The metafile's device space is mapped through the target's whole logical-to-real chain.
  d->base = play * d->ToReal();
  d->s = State();
  d->s.pen = std::static_pointer_cast<Pen>(StockObject(BLACK_PEN));
  d->s.brush = std::static_pointer_cast<Brush>(StockObject(WHITE_BRUSH));
  d->s.font = std::static_pointer_cast<Font>(StockObject(SYSTEM_FONT));
  // The palette and bitmap stay the target's, so the metafile draws into the same pixels.
  d->s.palette = kept.palette;
  d->s.bitmap = kept.bitmap;
  // Advanced mode lets the metafile's world transform records take effect.
  d->s.graphicsMode = GM_ADVANCED;
  d->ResetPath();

  Player player(hdc, d, std::max<uint32_t>(handles, 1));
  // RESTOREDC is checked against this depth, so the metafile cannot pop levels the target saved.
  player.baseDepth = static_cast<int64_t>(d->saved.size());
  size_t pos = headerSize;
  while (pos + 8 <= total) {
    ByteReader rec(bytes.data() + pos, total - pos);
    uint32_t type = rec.U32(), size = rec.U32();
    // A bad size ends the play, because no later record boundary can be trusted after it.
    if (size < 8 || size % 4 || size > total - pos) break;
    if (type == emr::EOF_) break;
    player.Play(type, ByteReader(bytes.data() + pos, size));
    pos += size;
  }

  // Restoring every kept field discards any levels left by an unmatched SAVEDC, along with any
  // path still open.
  d->s = kept;
  d->saved = keptSaved;
  d->base = keptBase;
  d->outerClip = keptOuter;
  d->pathOpen = keptPathOpen;
  d->pathReady = keptPathReady;
  d->path = keptPath;
  // True even when records were dropped. False comes only from the checks before the first record.
  return true;
}

}  // namespace gdi
