/*
 * Checks the pure fitting arithmetic. FitPicture gives the frame and scale of a symbol's picture,
 * FitThumbnail places the symbol in the thumbnail, and HasDrawableExtents refuses extents that
 * can't be fitted. A thumbnail gives 47 pixels to the longer side, truncates the other side and
 * centres it at (48 − extent) / 2. So 4000 × 2000 gives a scale of 47/4000 = 0.01175, a height of
 * 23 (from 23.5) and y = 12.
 */
#include "import/symbol_fit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

struct FitCase {
  double width, height;
  PictureFit picture;
  ThumbnailFit thumbnail;
};

TEST(SymbolFit, PictureFrameAndThumbnailPlacement) {
  // The picture rounds (666.7 becomes 667 for 1500 × 1000), while the thumbnail truncates (11.75
  // becomes 11 for 2000 × 500).
  const FitCase cases[] = {
      // Both extents at least 1000: fitted into 1000 x 1000.
      {4000, 2000, {1000, 500, 0.25}, {0, 12, 47, 23, 0.01175}},
      {1500, 1000, {1000, 667, 1000.0 / 1500}, {0, 8, 47, 31, 47.0 / 1500}},
      // One extent below 1000: drawn at its own size.
      {2000, 500, {2000, 500, 1.0}, {0, 18, 47, 11, 47.0 / 2000}},
      {999.9, 5000, {999, 4996, 999 / 999.9}, {19, 0, 9, 47, 47.0 / 5000}},
      {100, 100, {100, 100, 1.0}, {0, 0, 47, 47, 0.47}},
      // An extent below 1 would make a frame of 0 and a scale of 0: fitted into 1000 x 1000.
      {0.5, 0.25, {1000, 500, 2000}, {0, 12, 47, 23, 94}},
      {100, 0.5, {1000, 5, 10}, {0, 24, 47, 0, 0.47}},
  };
  for (const FitCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    ASSERT_TRUE(HasDrawableExtents(c.width, c.height));
    PictureFit picture = FitPicture(c.width, c.height);
    EXPECT_EQ(picture.width, c.picture.width);
    EXPECT_EQ(picture.height, c.picture.height);
    EXPECT_DOUBLE_EQ(picture.scale, c.picture.scale);
    ThumbnailFit thumbnail = FitThumbnail(c.width, c.height);
    EXPECT_EQ(thumbnail.x, c.thumbnail.x);
    EXPECT_EQ(thumbnail.y, c.thumbnail.y);
    EXPECT_EQ(thumbnail.width, c.thumbnail.width);
    EXPECT_EQ(thumbnail.height, c.thumbnail.height);
    EXPECT_DOUBLE_EQ(thumbnail.scale, c.thumbnail.scale);
  }
}

// Zero, negative, NaN and infinite extents are each refused.
TEST(SymbolFit, ExtentsThatCannotBeFittedAreRefused) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const double bad[][2] = {{0, 10}, {10, 0}, {-5, 10}, {nan, 10}, {10, nan}, {inf, 10}};
  for (const auto& extents : bad) EXPECT_FALSE(HasDrawableExtents(extents[0], extents[1]));
}

// A width of 1e15 clamps the picture to the largest LONG. The thumbnail height truncates to 0 and
// is centred at y 24.
TEST(SymbolFit, HugeExtentsStayWithinRange) {
  PictureFit picture = FitPicture(1e15, 5);
  EXPECT_EQ(picture.width, std::numeric_limits<LONG>::max());
  EXPECT_EQ(picture.height, 5);
  ThumbnailFit thumbnail = FitThumbnail(1e15, 5);
  EXPECT_EQ(thumbnail.width, 47);
  EXPECT_EQ(thumbnail.height, 0);
  EXPECT_EQ(thumbnail.y, 24);
}
