/*
 * Keeps the handle registry, builds the stock objects, bounds region combinations, and turns
 * BITMAPINFO headers plus rows into bitmaps. A handle is the object's own address, and Register,
 * Lookup, Unregister and HandleOf all share one process-wide table. Bitmaps keep their rows in the
 * header's layout. Read turns any rectangle of them into a 32-bit QImage, and Write puts one back,
 * converting each pixel through the masks or the nearest colour-table entry. For a device bitmap,
 * MakeBitmap wraps the caller's rows in a temporary DIB and copies it across with Read and Write.
 */
#include "platform/gdi/objects.h"

#include <QPainter>
#include <algorithm>
#include <cstring>
#include <limits>

#include "platform/win/checked.h"

namespace gdi {
namespace {

std::unordered_map<const void*, std::shared_ptr<Object>>& Table() {
  // The table is allocated once and never deleted, so it stays usable until the process ends, even
  // from other static destructors.
  static auto* table = new std::unordered_map<const void*, std::shared_ptr<Object>>;
  return *table;
}

// Largest bitmap accepted: keeps a forged header from asking for gigabytes.
constexpr int64_t kMaxPixels = int64_t{1} << 26;

// Returns the position of the lowest set bit. An empty mask gives 0 because __builtin_ctz is
// undefined on zero.
int MaskShift(DWORD mask) { return mask ? __builtin_ctz(mask) : 0; }
// Returns the width of the field counted from its lowest bit: 0x7C00 shifts down to 0x1F, which is
// 5 bits.
int MaskBits(DWORD mask) { return mask ? __builtin_popcount(mask >> MaskShift(mask)) : 0; }

// Scales a channel to 0..255. Fields wider than 8 bits drop their low bits, and narrower ones are
// stretched. For a 5-bit field, 31 gives 31*255/31 = 255 and 16 gives 131.
int FromMask(DWORD pixel, DWORD mask) {
  if (!mask) return 0;
  int bits = MaskBits(mask);
  DWORD v = (pixel & mask) >> MaskShift(mask);
  if (bits >= 8) return static_cast<int>(v >> (bits - 8));
  DWORD max = (1u << bits) - 1;
  return static_cast<int>(v * 255 / max);
}

// Does the reverse of FromMask. A narrow field keeps the value's top bits (200 >> 3 = 25 for 5
// bits), and a wider one shifts the value up. The final & mask drops any bits that spill outside
// the field.
DWORD ToMask(int value, DWORD mask) {
  if (!mask) return 0;
  int bits = MaskBits(mask);
  DWORD v =
      bits >= 8 ? static_cast<DWORD>(value) << (bits - 8) : static_cast<DWORD>(value) >> (8 - bits);
  return (v << MaskShift(mask)) & mask;
}

}  // namespace

namespace {

// Regions of n and m rectangles may combine into about n x m of them (strips across strips),
// so a clip of a few kilobytes could ask for gigabytes. Beyond this a combination fails, as
// GDI's does when it runs out of memory.
constexpr int64_t kMaxCombinedRects = int64_t{1} << 20;

// The most rectangles a combination of a and b can give: the result's bands lie between the
// tops and bottoms of both regions' bands, and each holds at most the rectangles of one band of
// each region.
int64_t CombinedRectsBound(const QRegion& a, const QRegion& b) {
  // Bands from both regions are added into one count, while each region contributes its own widest
  // band to the sum.
  int64_t bands = 0, widest = 0;
  for (const QRegion* region : {&a, &b}) {
    int64_t inBand = 0, regionWidest = 0;
    std::optional<int> top;
    for (const QRect& rect : *region) {
      // QRegion lists its rectangles in bands that share a top. The empty optional makes the first
      // rectangle always start a band.
      if (rect.top() != top) ++bands, inBand = 0, top = rect.top();
      regionWidest = std::max(regionWidest, ++inBand);
    }
    widest += regionWidest;
  }
  // For example, 10 bands with widest bands of 3 and 4 give 2*10*7 = 140.
  return 2 * bands * widest;
}

}  // namespace

std::optional<QRegion> CombineRegions(const QRegion& a, const QRegion& b, int mode) {
  // RGN_COPY just returns b, so only real combinations are bounded. Going past the limit gives
  // nullopt, just as an unknown mode does.
  if (mode != RGN_COPY && CombinedRectsBound(a, b) > kMaxCombinedRects) return std::nullopt;
  switch (mode) {
    case RGN_AND:
      return a.intersected(b);
    case RGN_OR:
      return a.united(b);
    case RGN_XOR:
      return a.xored(b);
    case RGN_DIFF:
      return a.subtracted(b);
    case RGN_COPY:
      return b;
    default:
      return std::nullopt;
  }
}

// Registering an object that is already registered replaces its entry under the same handle.
void* Register(std::shared_ptr<Object> object) {
  if (!object) return nullptr;
  void* handle = object.get();
  Table()[handle] = std::move(object);
  return handle;
}

std::shared_ptr<Object> Lookup(const void* handle) {
  if (!handle) return nullptr;
  auto it = Table().find(handle);
  return it == Table().end() ? nullptr : it->second;
}

// Erasing drops only the registry's share; holders of the shared_ptr keep the object alive.
bool Unregister(const void* handle) { return Table().erase(handle) != 0; }

// Checks membership without taking a reference. The const_cast only turns the address back into a
// handle.
void* HandleOf(const Object* object) {
  if (!object) return nullptr;
  return Table().count(object) ? const_cast<Object*>(object) : nullptr;
}

namespace {

// Builds a fresh object for a GetStockObject index. An unknown index gives null, and its slot in
// the stock table stays empty.
std::shared_ptr<Object> MakeStockObject(int index) {
  switch (index) {
    case WHITE_BRUSH:
    case LTGRAY_BRUSH:
    case GRAY_BRUSH:
    case DKGRAY_BRUSH:
    case BLACK_BRUSH: {
      static const BYTE greys[5] = {255, 192, 128, 64, 0};
      auto b = std::make_shared<Brush>();
      // Indexes greys by the stock index, which relies on the five brush indices being 0 to 4 in
      // this order, as in the Windows headers.
      b->color = RGB(greys[index], greys[index], greys[index]);
      return b;
    }
    case NULL_BRUSH: {
      auto b = std::make_shared<Brush>();
      b->style = BS_NULL;
      return b;
    }
    case DC_BRUSH: {
      auto b = std::make_shared<Brush>();
      b->color = RGB(255, 255, 255);
      return b;
    }
    case WHITE_PEN:
    case BLACK_PEN:
    case NULL_PEN:
    case DC_PEN: {
      auto p = std::make_shared<Pen>();
      // A new Pen is solid black, so only the white and null pens need changes; DC_PEN starts
      // black.
      if (index == WHITE_PEN) p->color = RGB(255, 255, 255);
      if (index == NULL_PEN) p->style = PS_NULL;
      return p;
    }
    case OEM_FIXED_FONT:
    case ANSI_FIXED_FONT:
    case ANSI_VAR_FONT:
    case SYSTEM_FONT:
    case DEVICE_DEFAULT_FONT:
    case SYSTEM_FIXED_FONT:
    case DEFAULT_GUI_FONT: {
      auto f = std::make_shared<Font>();
      bool fixed =
          index == OEM_FIXED_FONT || index == ANSI_FIXED_FONT || index == SYSTEM_FIXED_FONT;
      std::u16string_view face = fixed                       ? u"Courier New"
                                 : index == DEFAULT_GUI_FONT ? u"MS Shell Dlg"
                                                             : u"System";
      // In LOGFONT terms, a negative height is a character height and a positive one is a cell
      // height.
      f->log.lfHeight = index == DEFAULT_GUI_FONT ? -11 : 16;
      f->log.lfWeight = index == SYSTEM_FONT ? FW_BOLD : FW_NORMAL;
      f->log.lfPitchAndFamily = fixed ? FIXED_PITCH | FF_MODERN : VARIABLE_PITCH | FF_SWISS;
      // Copies without a terminator, relying on the log{} initialisation having zeroed the rest of
      // lfFaceName.
      std::copy(face.begin(), face.end(), f->log.lfFaceName);
      return f;
    }
    case DEFAULT_PALETTE: {
      // The twenty static colours of the system palette.
      static const BYTE colors[20][3] = {
          {0, 0, 0},       {128, 0, 0},     {0, 128, 0},     {128, 128, 0},   {0, 0, 128},
          {128, 0, 128},   {0, 128, 128},   {192, 192, 192}, {192, 220, 192}, {166, 202, 240},
          {255, 251, 240}, {160, 160, 164}, {128, 128, 128}, {255, 0, 0},     {0, 255, 0},
          {255, 255, 0},   {0, 0, 255},     {255, 0, 255},   {0, 255, 255},   {255, 255, 255}};
      auto p = std::make_shared<Palette>();
      for (const auto& c : colors) p->entries.push_back({c[0], c[1], c[2], 0});
      return p;
    }
    default:
      return nullptr;
  }
}

}  // namespace

// The table is built on first call. Every index from 0 to DC_PEN that yields an object is marked
// stock, keeps its index for metafile references, and is registered, so stock handles are valid
// from that call on.
std::shared_ptr<Object> StockObject(int index) {
  static std::shared_ptr<Object>* stock = [] {
    auto* table = new std::shared_ptr<Object>[DC_PEN + 1];
    for (int i = 0; i <= DC_PEN; ++i) {
      table[i] = MakeStockObject(i);
      if (!table[i]) continue;
      table[i]->stock = true;
      table[i]->stockIndex = i;
      Register(table[i]);
    }
    return table;
  }();
  if (index < 0 || index > DC_PEN) return nullptr;
  return stock[index];
}

// ---- Bitmaps ----

size_t DibColorCount(const BITMAPINFOHEADER& h) {
  // A nonzero biClrUsed wins even above 256. Otherwise the 1-, 4- and 8-bit depths get a full
  // 2^bpp table and deeper ones get none.
  if (h.biClrUsed != 0) return h.biClrUsed;
  return h.biBitCount <= 8 ? size_t{1} << h.biBitCount : 0;
}

size_t DibImageSize(const BITMAPINFOHEADER& h) {
  // LONG's minimum cannot be negated. A non-positive width or a zero height gives 0, which callers
  // treat as unusable.
  if (h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == std::numeric_limits<LONG>::min()) return 0;
  int64_t height = h.biHeight < 0 ? -int64_t{h.biHeight} : h.biHeight;
  // The pixel count is capped before the stride is computed, so the later multiplication cannot
  // overflow.
  if (int64_t{h.biWidth} * height > kMaxPixels) return 0;
  // Rows are padded to 4 bytes: 10 pixels at 24 bits are 240 bits, (240+31)/32 = 8 words, so 32
  // bytes.
  int64_t stride = ((int64_t{h.biWidth} * h.biBitCount + 31) / 32) * 4;
  return static_cast<size_t>(stride * height);
}

namespace {

bool DepthSupported(const BITMAPINFOHEADER& h) {
  switch (h.biBitCount) {
    case 1:
    case 4:
    case 8:
    case 24:
      return h.biCompression == BI_RGB;
    case 16:
    case 32:
      return h.biCompression == BI_RGB || h.biCompression == BI_BITFIELDS;
    default:
      return false;
  }
}

// Masks are set even for BI_RGB, so PixelAt and SetPixelAt read and write 16- and 32-bit pixels
// through masks in every case.
void DefaultMasks(Bitmap* bmp) {
  if (bmp->bpp == 16) {
    bmp->masks[0] = 0x7C00, bmp->masks[1] = 0x03E0, bmp->masks[2] = 0x001F;
  } else {
    bmp->masks[0] = 0xFF0000, bmp->masks[1] = 0xFF00, bmp->masks[2] = 0xFF;
  }
}

}  // namespace

std::shared_ptr<Bitmap> MakeBitmap(const BITMAPINFO* info, size_t infoSize, const void* rows,
                                   size_t rowsSize, UINT usage, bool dibSection) {
  if (!info || infoSize < sizeof(BITMAPINFOHEADER)) return nullptr;
  BITMAPINFOHEADER h;
  std::memcpy(&h, info, sizeof h);
  // A biSize larger than infoSize would place the colour table past the buffer.
  if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biSize > infoSize) return nullptr;
  if (usage != DIB_RGB_COLORS || !DepthSupported(h)) return nullptr;
  // BI_BITFIELDS masks follow a 40-byte header and lie within a longer one.
  if (h.biCompression == BI_BITFIELDS && h.biSize > 40 && h.biSize < 52) return nullptr;
  size_t imageSize = DibImageSize(h);
  if (imageSize == 0) return nullptr;
  uint64_t colors = DibColorCount(h);
  // Separate masks follow the header only when it is 40 bytes. Headers of 52 bytes or more already
  // hold the masks at offset 40.
  size_t maskBytes = (h.biCompression == BI_BITFIELDS && h.biSize == 40) ? 12 : 0;
  // The sum is computed in 64 bits so a huge biClrUsed cannot wrap. An 8-bit, 40-byte header with
  // 256 colours needs 40 + 1024 = 1064 bytes.
  uint64_t tableEnd = uint64_t{h.biSize} + maskBytes + colors * 4;
  if (tableEnd > infoSize) return nullptr;
  // Rows are optional, but when given they must cover the whole image.
  if (rows && rowsSize < imageSize) return nullptr;

  const auto* base = reinterpret_cast<const BYTE*>(info);
  auto dib = std::make_shared<Bitmap>();
  dib->width = h.biWidth;
  dib->height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  dib->bpp = h.biBitCount;
  dib->topDown = h.biHeight < 0;
  // imageSize is the stride times the height, so dividing by the height gives the stride back.
  dib->stride = static_cast<int>(imageSize / dib->height);
  if (h.biBitCount <= 8) {
    // At most 2^bpp entries are copied even if biClrUsed asks for more; any entries not supplied
    // stay zero.
    size_t entries = std::min<size_t>(colors, size_t{1} << h.biBitCount);
    dib->table.resize(size_t{1} << h.biBitCount, RGBQUAD{0, 0, 0, 0});
    std::memcpy(dib->table.data(), base + h.biSize + maskBytes, entries * 4);
  }
  DefaultMasks(dib.get());
  // The mask bytes start at offset 40 whether they follow a 40-byte header or sit inside a longer
  // one.
  if (h.biCompression == BI_BITFIELDS) std::memcpy(dib->masks, base + 40, 12);
  dib->header = h;
  dib->header.biSize = 40;
  dib->header.biSizeImage = static_cast<DWORD>(imageSize);
  if (dibSection) {
    dib->dibSection = true;
    // nothrow new gives null instead of throwing. The trailing () zero-fills, so a section made
    // without rows starts all zero.
    dib->storage.reset(new (std::nothrow) BYTE[imageSize]());
    if (!dib->storage) return nullptr;
    dib->bits = dib->storage.get();
    if (rows) std::memcpy(dib->bits, rows, imageSize);
    return dib;
  }
  // A device bitmap: 32 bits, top-down, initialised from the rows through the DIB's colours.
  auto bmp = std::make_shared<Bitmap>();
  bmp->width = dib->width;
  bmp->height = dib->height;
  bmp->bpp = 32;
  bmp->topDown = true;
  bmp->stride = bmp->width * 4;
  DefaultMasks(bmp.get());
  size_t bytes = size_t(bmp->stride) * bmp->height;
  bmp->storage.reset(new (std::nothrow) BYTE[bytes]());
  if (!bmp->storage) return nullptr;
  bmp->bits = bmp->storage.get();
  if (rows) {
    // The temporary DIB borrows the caller's rows only for this copy, and its own storage stays
    // empty.
    dib->bits = static_cast<BYTE*>(const_cast<void*>(rows));
    // Passing no `before` image sends Write down its direct 32-bit path, since the device bitmap
    // uses the default masks.
    bmp->Write(QRect(0, 0, bmp->width, bmp->height), dib->ToImage(), nullptr);
  }
  return bmp;
}

QImage DibToImage(const BITMAPINFO* info, size_t infoSize, const void* rows, size_t rowsSize) {
  if (!rows) return QImage();
  // A DIB section reads the rows in the header's own layout, with no conversion to 32 bits first.
  auto dib = MakeBitmap(info, infoSize, rows, rowsSize, DIB_RGB_COLORS, true);
  return dib ? dib->ToImage() : QImage();
}

QRgb Bitmap::PixelAtIndex(int index) const {
  // An index outside the table reads as black.
  if (index < 0 || static_cast<size_t>(index) >= table.size()) return qRgb(0, 0, 0);
  const RGBQUAD& q = table[index];
  return qRgb(q.rgbRed, q.rgbGreen, q.rgbBlue);
}

QRgb Bitmap::PixelAt(int x, int y) const {
  const BYTE* row = Row(y);
  switch (bpp) {
    case 1:
      // The most significant bit is the leftmost pixel: x = 10 reads bit 5 of byte 1.
      return PixelAtIndex((row[x >> 3] >> (7 - (x & 7))) & 1);
    case 4:
      // An even x reads the high nibble and an odd x reads the low one.
      return PixelAtIndex((x & 1) ? row[x >> 1] & 0x0F : row[x >> 1] >> 4);
    case 8:
      return PixelAtIndex(row[x]);
    case 16: {
      DWORD v = row[2 * x] | (row[2 * x + 1] << 8);
      return qRgb(FromMask(v, masks[0]), FromMask(v, masks[1]), FromMask(v, masks[2]));
    }
    case 24:
      // Each 24-bit pixel is stored blue, green, red.
      return qRgb(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
    default: {
      DWORD v;
      std::memcpy(&v, row + 4 * x, 4);
      return qRgb(FromMask(v, masks[0]), FromMask(v, masks[1]), FromMask(v, masks[2]));
    }
  }
}

BYTE Bitmap::NearestIndex(QRgb rgb) {
  // Alpha is forced opaque so colours that differ only in alpha share one cache entry. The cache
  // stays correct only while the table is unchanged.
  rgb |= 0xFF000000u;
  auto it = nearestCache.find(rgb);
  if (it != nearestCache.end()) return it->second;
  // The first of equally near entries wins.
  int best = 0;
  int bestDistance = std::numeric_limits<int>::max();
  for (size_t i = 0; i < table.size(); ++i) {
    int dr = table[i].rgbRed - qRed(rgb), dg = table[i].rgbGreen - qGreen(rgb),
        db = table[i].rgbBlue - qBlue(rgb);
    int distance = dr * dr + dg * dg + db * db;
    // The strict < keeps the first of equally near entries.
    if (distance < bestDistance) bestDistance = distance, best = static_cast<int>(i);
  }
  nearestCache.emplace(rgb, static_cast<BYTE>(best));
  return static_cast<BYTE>(best);
}

void Bitmap::SetPixelAt(int x, int y, QRgb rgb) {
  BYTE* row = Row(y);
  switch (bpp) {
    case 1: {
      BYTE bit = static_cast<BYTE>(0x80 >> (x & 7));
      // In a 1-bit bitmap, index 1 sets the bit and index 0 clears it.
      if (NearestIndex(rgb))
        row[x >> 3] |= bit;
      else
        row[x >> 3] &= static_cast<BYTE>(~bit);
      return;
    }
    case 4: {
      BYTE index = NearestIndex(rgb);
      BYTE& b = row[x >> 1];
      // An odd x writes the low nibble and an even x writes the high one, leaving the other nibble
      // intact.
      b = (x & 1) ? static_cast<BYTE>((b & 0xF0) | index)
                  : static_cast<BYTE>((b & 0x0F) | (index << 4));
      return;
    }
    case 8:
      row[x] = NearestIndex(rgb);
      return;
    case 16: {
      DWORD v = ToMask(qRed(rgb), masks[0]) | ToMask(qGreen(rgb), masks[1]) |
                ToMask(qBlue(rgb), masks[2]);
      row[2 * x] = static_cast<BYTE>(v);
      row[2 * x + 1] = static_cast<BYTE>(v >> 8);
      return;
    }
    case 24:
      row[3 * x] = static_cast<BYTE>(qBlue(rgb));
      row[3 * x + 1] = static_cast<BYTE>(qGreen(rgb));
      row[3 * x + 2] = static_cast<BYTE>(qRed(rgb));
      return;
    default: {
      DWORD v = ToMask(qRed(rgb), masks[0]) | ToMask(qGreen(rgb), masks[1]) |
                ToMask(qBlue(rgb), masks[2]);
      std::memcpy(row + 4 * x, &v, 4);
      return;
    }
  }
}

QImage Bitmap::Read(const QRect& r) const {
  QImage image(r.size(), QImage::Format_RGB32);
  // An empty or unallocatable size gives a null image, which is returned as is.
  if (image.isNull()) return image;
  // A table lookup is worth building for more pixels than it has entries; a shape of a pixel or
  // two (thousands of them in a dense drawing) reads its few pixels straight.
  if (bpp == 8 && static_cast<qint64>(r.width()) * r.height() > 256) {
    QRgb lut[256];
    for (int i = 0; i < 256; ++i) lut[i] = PixelAtIndex(i);
    for (int y = 0; y < r.height(); ++y) {
      const BYTE* src = Row(r.top() + y) + r.left();
      auto* dst = reinterpret_cast<QRgb*>(image.scanLine(y));
      for (int x = 0; x < r.width(); ++x) dst[x] = lut[src[x]];
    }
    return image;
  }
  // Only 32-bit rows with the default masks match QRgb's byte layout and can be copied directly.
  bool plain32 = bpp == 32 && masks[0] == 0xFF0000 && masks[1] == 0xFF00 && masks[2] == 0xFF;
  for (int y = 0; y < r.height(); ++y) {
    auto* dst = reinterpret_cast<QRgb*>(image.scanLine(y));
    if (plain32) {
      // Blue, green, red, reserved: a QRgb once the reserved byte is made opaque.
      std::memcpy(dst, Row(r.top() + y) + 4 * r.left(), 4 * static_cast<size_t>(r.width()));
      for (int x = 0; x < r.width(); ++x) dst[x] |= 0xFF000000u;
      continue;
    }
    for (int x = 0; x < r.width(); ++x) dst[x] = PixelAt(r.left() + x, r.top() + y);
  }
  return image;
}

void Bitmap::Write(const QRect& r, const QImage& image, const QImage* before) {
  bool plain32 = bpp == 32 && masks[0] == 0xFF0000 && masks[1] == 0xFF00 && masks[2] == 0xFF;
  // The direct path writes every pixel, so it is taken only when there is no `before` image to
  // compare against.
  if (plain32 && !before) {
    for (int y = 0; y < r.height(); ++y) {
      const auto* src = reinterpret_cast<const QRgb*>(image.constScanLine(y));
      auto* dst = reinterpret_cast<DWORD*>(Row(r.top() + y) + 4 * r.left());
      for (int x = 0; x < r.width(); ++x) {
        // Alpha is dropped, leaving the reserved byte zero.
        DWORD v = src[x] & 0xFFFFFFu;
        std::memcpy(dst + x, &v, 4);
      }
    }
    return;
  }
  for (int y = 0; y < r.height(); ++y) {
    const auto* src = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    const auto* old = before ? reinterpret_cast<const QRgb*>(before->constScanLine(y)) : nullptr;
    for (int x = 0; x < r.width(); ++x) {
      // Untouched pixels keep their index: two table entries may share a colour.
      if (old && old[x] == src[x]) continue;
      SetPixelAt(r.left() + x, r.top() + y, src[x]);
    }
  }
}

}  // namespace gdi
