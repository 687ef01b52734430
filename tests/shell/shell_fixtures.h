// Libraries with real thumbnails and pictures for the shell's tests, and a Qt application
// object that stands in for the program's.
#pragma once

#include <string>
#include <vector>

#include "platform/win/types.h"

// A 48 x 48 8-bit packed DIB: white with a filled square of the given colour index (0-255 of
// a grey ramp... index 1 is pure red) covering [from, to) in both directions.
std::vector<BYTE> MakeThumbnailDib(BYTE colourIndex, int from, int to);

// An enhanced metafile of one filled rectangle; its bounds are the rectangle's.
std::vector<BYTE> MakePictureEmf(int left, int top, int right, int bottom);

struct ShellSymbol {
  std::string name;
  double scale = 0.0;
  std::string partId;
  std::string hyperlink;
  std::string description;
  BYTE colour = 1;
  bool damagedThumbnail = false;  // its stored size runs past the stream: copies fail
  bool withThumbnail = true;
  int squareFrom = 8;  // the coloured square of the thumbnail: [from, to) both ways
  int squareTo = 40;
  std::vector<BYTE> rawThumbnail;  // when set, stored raw in place of the drawn square
};

// Raw thumbnails whose biClrUsed runs beyond 16 bits, each with the rows its header asks for:
// 8 x 4 at 4 bits (0x40000), 1 x 1 at 8 bits (0x10000), 1 bit (0x10001), 8 bits (0xFFFFFFFF).
std::vector<std::vector<BYTE>> ForgedColourCountThumbnails();

// A library whose symbols carry those fields, real thumbnails and 100 x 50 pictures; false
// when a write failed.
[[nodiscard]] bool WriteShellLibrary(const std::string& path, const std::string& description,
                                     const std::vector<ShellSymbol>& symbols);
