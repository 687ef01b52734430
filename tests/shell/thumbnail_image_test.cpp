/*
 * Checks that IndexedDibToImage, the direct decoder for packed DIBs of at most 8 bits, yields
 * exactly the pixels ScreenBitmapToImage does. The cases cover thumbnails, bottom-up and top-down
 * rows, padded rows and short colour tables. It also checks that PackedDibToImage sends deeper
 * DIBs down the screen-bitmap route and returns null for cut, null or over-wide input. MakeDib
 * builds the inputs, and SamePixels compares results after converting both to one format.
 */
#include "shell/thumbnail_image.h"

#include <gtest/gtest.h>

#include <QImage>
#include <cstring>
#include <vector>

#include "support/packed_dib.h"
#include "tests/shell/shell_fixtures.h"

namespace {

// A packed DIB of the given shape: `colours` table entries of a varied ramp (biClrUsed 0 for
// 256) and every pixel index used along the rows.
std::vector<BYTE> MakeDib(int width, int height, WORD bits, DWORD colours) {
  BITMAPINFOHEADER header{};
  header.biSize = 40;
  header.biWidth = width;
  header.biHeight = height;
  header.biPlanes = 1;
  header.biBitCount = bits;
  header.biClrUsed = colours;
  // Four bytes per table entry, and a table only at 8 bits or fewer; e.g. MakeDib(11, 6, 8, 3)
  // gives 12 table bytes, 12-byte rows and 40 + 12 + 72 = 124 bytes.
  size_t table = bits <= 8 ? (colours != 0 ? colours : 256u) * 4 : 0;
  size_t stride = ((size_t(width) * bits + 31) / 32) * 4;
  // A negative height marks top-down rows; the buffer still needs that many rows in absolute
  // value.
  size_t rows = height < 0 ? size_t(-height) : size_t(height);
  std::vector<BYTE> dib(40 + table + stride * rows);
  std::memcpy(dib.data(), &header, sizeof header);
  for (size_t i = 0; i < table / 4; ++i) {
    BYTE* quad = dib.data() + 40 + 4 * i;
    quad[0] = BYTE(i * 7), quad[1] = BYTE(255 - i), quad[2] = BYTE(i * 3 + 1);
  }
  // Pixel bytes vary with position and row, so with a short table many indices point past its end;
  // row padding bytes are filled too.
  for (size_t i = 40 + table; i < dib.size(); ++i) dib[i] = BYTE(i * 13 + i / stride);
  return dib;
}

bool SamePixels(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return false;
  // Converting both to ARGB32 lets images of different formats compare; only width x 4 bytes of
  // each row are checked.
  QImage x = a.convertToFormat(QImage::Format_ARGB32), y = b.convertToFormat(QImage::Format_ARGB32);
  for (int row = 0; row < x.height(); ++row)
    if (std::memcmp(x.constScanLine(row), y.constScanLine(row), size_t(x.width()) * 4) != 0)
      return false;
  return true;
}

TEST(ThumbnailImage, AnIndexedDibDecodedDirectlyMatchesTheScreenBitmapPixelForPixel) {
  struct Case {
    const char* what;
    std::vector<BYTE> dib;
  };
  const Case cases[] = {
      {"a thumbnail as the import writes it", MakeThumbnailDib(1, 8, 40)},
      {"a grey square of the mask colour", MakeThumbnailDib(192, 4, 30)},
      {"every index of a full table, bottom-up", MakeDib(48, 48, 8, 0)},
      {"top-down rows", MakeDib(48, -48, 8, 0)},
      {"padded rows of an odd width", MakeDib(13, 5, 8, 0)},
      {"a short table: indices past it", MakeDib(11, 6, 8, 3)},
  };
  for (const Case& c : cases) {
    QImage direct = IndexedDibToImage(c.dib.data(), c.dib.size());
    QImage screen = ScreenBitmapToImage(c.dib.data(), c.dib.size());
    ASSERT_FALSE(direct.isNull()) << c.what;
    ASSERT_FALSE(screen.isNull()) << c.what;
    EXPECT_TRUE(SamePixels(direct, screen)) << c.what;
  }
}

TEST(ThumbnailImage, OtherDibsTakeTheScreenBitmapRouteAndShortOnesNone) {
  std::vector<BYTE> deep = MakeDib(9, 4, 24, 0);
  EXPECT_TRUE(IndexedDibToImage(deep.data(), deep.size()).isNull());
  QImage shown = PackedDibToImage(deep.data(), deep.size());
  ASSERT_FALSE(shown.isNull());
  EXPECT_TRUE(SamePixels(shown, ScreenBitmapToImage(deep.data(), deep.size())));

  std::vector<BYTE> cut = MakeThumbnailDib(1, 8, 40);
  // One byte short of the pixels it declares, the DIB must give no image.
  cut.resize(cut.size() - 1);
  EXPECT_TRUE(PackedDibToImage(cut.data(), cut.size()).isNull());
  std::vector<BYTE> wide = MakeDib(4, 4, 8, 257);  // a table longer than 8 bits can index
  EXPECT_TRUE(IndexedDibToImage(wide.data(), wide.size()).isNull());
  EXPECT_TRUE(PackedDibToImage(nullptr, 0).isNull());
}

}  // namespace
