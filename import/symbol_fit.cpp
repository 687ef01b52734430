#include "import/symbol_fit.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double kPictureSizeAddend = 0.9;

// The integer part of a non-negative value, held within LONG: the extents of a huge drawing
// must not overflow.
LONG TruncateToLong(double value) {
  constexpr double kMax = std::numeric_limits<LONG>::max();
  return static_cast<LONG>(std::min(std::trunc(value), kMax));
}

}  // namespace

bool HasDrawableExtents(double width, double height) {
  return std::isfinite(width) && std::isfinite(height) && width > 0 && height > 0;
}

PictureFit FitPicture(double width, double height) {
  double frameWidth = PICTURE_MAX_EXTENT;
  double frameHeight = PICTURE_MAX_EXTENT;
  if (width < PICTURE_MAX_EXTENT || height < PICTURE_MAX_EXTENT) {
    frameWidth = std::trunc(width);
    frameHeight = std::trunc(height);
  }
  // A block less than one unit across (a door drawn in metres, say) would get a frame of 0 and
  // be drawn at scale 0, that is not at all: it is fitted into the large frame instead.
  if (frameWidth == 0 || frameHeight == 0) frameWidth = frameHeight = PICTURE_MAX_EXTENT;
  double scale = std::min(frameWidth / width, frameHeight / height);
  return {TruncateToLong(width * scale + kPictureSizeAddend),
          TruncateToLong(height * scale + kPictureSizeAddend), scale};
}

ThumbnailFit FitThumbnail(double width, double height) {
  constexpr double kFitted = THUMBNAIL_SIZE - 1;
  double scale = std::min(kFitted / width, kFitted / height);
  LONG fittedWidth = TruncateToLong(width * scale);
  LONG fittedHeight = TruncateToLong(height * scale);
  LONG x = fittedWidth < THUMBNAIL_SIZE ? (THUMBNAIL_SIZE - fittedWidth) / 2 : 0;
  LONG y = fittedHeight < THUMBNAIL_SIZE ? (THUMBNAIL_SIZE - fittedHeight) / 2 : 0;
  return {x, y, fittedWidth, fittedHeight, scale};
}
