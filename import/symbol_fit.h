// Where a block lands in its picture and in its thumbnail.
#pragma once

#include "platform/win/types.h"

// Width and height of the thumbnail in pixels; the drawing is fitted into one pixel less.
constexpr int THUMBNAIL_SIZE = 48;
// The picture frame when both extents of a block are at least this large.
constexpr int PICTURE_MAX_EXTENT = 1000;

// True when both extents are finite and positive: anything else can't be fitted (the fits
// divide by them), so such a block gets no picture and a blank thumbnail.
bool HasDrawableExtents(double width, double height);

// The picture's drawing rectangle (0, 0, width, height) and the scale it is drawn at.
struct PictureFit {
  LONG width;
  LONG height;
  double scale;
};

// Extents of 1000 or more on both sides are fitted into 1000 x 1000; smaller ones are drawn at
// their own size, unless one is below 1 (then into 1000 x 1000 too). Call only with drawable
// extents.
PictureFit FitPicture(double width, double height);

// The thumbnail's drawing rectangle inside the 48 x 48 bitmap and the scale it is drawn at.
struct ThumbnailFit {
  LONG x;
  LONG y;
  LONG width;
  LONG height;
  double scale;
};

// Fitted into 47 x 47 and centred. Call only with drawable extents.
ThumbnailFit FitThumbnail(double width, double height);
