// The program's artwork: toolbar and library icons as pixel grids, the caption strip, the
// about-box picture and the application icon drawn in code.
#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

#include "resources/resources.h"

namespace {

using Grid = std::array<std::string_view, 16>;

// Alpha 0: Grid16 skips cells of this colour, and a canvas filled with it stays see-through.
constexpr std::uint32_t kClear = 0x00000000;
// Sets the top byte to full alpha over a 0xRRGGBB colour.
constexpr std::uint32_t Opaque(std::uint32_t rgb) { return 0xFF000000u | rgb; }

// Each letter of a grid maps to one opaque colour; any other character, '.' included, maps to
// kClear.
std::uint32_t PaletteColour(char c) {
  switch (c) {
    case 'k':
      return Opaque(0x000000);
    case 'w':
      return Opaque(0xFFFFFF);
    case 'g':
      return Opaque(0x808080);
    case 'l':
      return Opaque(0xC0C0C0);
    case 'b':
      return Opaque(0x0000A0);
    case 'd':
      return Opaque(0x000060);
    case 'B':
      return Opaque(0x60A0FF);
    case 'r':
      return Opaque(0xC80000);
    case 'y':
      return Opaque(0xFFDC00);
    case 'G':
      return Opaque(0x008C00);
    case 'n':
      return Opaque(0x8C5A1E);
    default:
      return kClear;
  }
}

// A 16 x 16 grid is checked at compile time: every row 16 cells wide.
consteval bool IsSquare(const Grid& grid) {
  for (std::string_view row : grid) {
    if (row.size() != 16) return false;
  }
  return true;
}

constexpr Grid kSave = {
    "................", ".kkkkkkkkkkkkkk.", ".kbbwwwwwwwwbbk.", ".kbbwwwwwwwwbbk.",
    ".kbbwggggggwbbk.", ".kbbwwwwwwwwbbk.", ".kbbwggggggwbbk.", ".kbbwwwwwwwwbbk.",
    ".kbbbbbbbbbbbbk.", ".kbbbllllllbbbk.", ".kbbbllllkllbbk.", ".kbbbllllkllbbk.",
    ".kbbbllllllbbbk.", ".kbbbllllllbbbk.", "..kkkkkkkkkkkkk.", "................"};
constexpr Grid kNewLibrary = {
    "..........y.....", ".........yyy....", "..kkkkk.yyyyy...", ".kBBBBBk.yyy....",
    ".kBBBBBBk.y.....", ".kBBBBBBBkkkkk..", ".kBBwwBBBBBBBBk.", ".kBBBBBBBBBBBBk.",
    ".kBBwwwwwBBBBBk.", ".kBBBBBBBBBBBBk.", ".kBBBBBBBBBBBBk.", ".kBBBBBBBBBBBBk.",
    ".kbbbbbbbbbbbbk.", ".kwwwwwwwwwwwwk.", ".kkkkkkkkkkkkkk.", "................"};
constexpr Grid kAddFromFile = {
    ".kkkkkkkk.......", ".kwwwwwwkk......", ".kwwwwwwkwk.....", ".kwggggwkkkk....",
    ".kwwwwwwwwwk....", ".kwggggggwwk....", ".kwwwwwwwwwk....", ".kwggggggwwk....",
    ".kwwwwwwwwGGG...", ".kwggggwwwGGG...", ".kwwwwwwGGGGGGG.", ".kwwwwwwGGGGGGG.",
    ".kwwwwwwGGGGGGG.", ".kkkkkkkkkGGG...", "..........GGG...", "................"};
constexpr Grid kCopyToClipboard = {
    "......kkkk......", "..nnnnkllknnnn..", ".nnkkkkkkkkkknn.", ".nnwwwwwwwwwwnn.",
    ".nnwggggggggwnn.", ".nnwwwwwwwwwwnn.", ".nnwggggggggwnn.", ".nnwwwwwwwwwwnn.",
    ".nnwggggggwwwnn.", ".nnwwwwwwwwwwnn.", ".nnwggggggggwnn.", ".nnwwwwwwwwwwnn.",
    ".nnwwwwwwwwwwnn.", ".nnnnnnnnnnnnnn.", "..nnnnnnnnnnnn..", "................"};
constexpr Grid kProperties = {
    "................", ".kkkkkkkkkkkkkk.", ".kbbbbbbbbbbbbk.", ".kkkkkkkkkkkkkk.",
    ".kwwwwwwwwwwwwk.", ".kwkkkwwggggwwk.", ".kwkGkwwwwwwwwk.", ".kwkkkwwggggwwk.",
    ".kwwwwwwwwwwwwk.", ".kwkkkwwggggwwk.", ".kwkGkwwwwwwwwk.", ".kwkkkwwggggwwk.",
    ".kwwwwwwwwwwwwk.", ".kkkkkkkkkkkkkk.", "................", "................"};
constexpr Grid kDelete = {
    "................", ".rr..........rr.", ".rrr........rrr.", "..rrr......rrr..",
    "...rrr....rrr...", "....rrr..rrr....", ".....rrrrrr.....", "......rrrr......",
    "......rrrr......", ".....rrrrrr.....", "....rrr..rrr....", "...rrr....rrr...",
    "..rrr......rrr..", ".rrr........rrr.", ".rr..........rr.", "................"};
constexpr Grid kLibrary = {
    "................", "...kkkkkkkkkk...", "..kbkBBBBBBBBk..", "..kbkBBBBBBBBk..",
    "..kbkBwwwwwBBk..", "..kbkBBBBBBBBk..", "..kbkBwwwwBBBk..", "..kbkBBBBBBBBk..",
    "..kbkBBBBBBBBk..", "..kbkBBBBBBBBk..", "..kbkBBBBBBBBk..", "..kbkBBBBBBBBk..",
    "..kbkkkkkkkkkk..", "..kbwwwwwwwwwk..", "...kkkkkkkkkkk..", "................"};

// Grid16 reads 16 cells of each row, so a short row would be read past its end; this assertion
// stops such a grid from compiling, and std::array fixes the row count at 16.
static_assert(IsSquare(kSave) && IsSquare(kNewLibrary) && IsSquare(kAddFromFile) &&
              IsSquare(kCopyToClipboard) && IsSquare(kProperties) && IsSquare(kDelete) &&
              IsSquare(kLibrary));

// A small raster to draw on.
class Canvas {
 public:
  // Replaces the image's size and every pixel, so each drawing starts from a fresh fill; the
  // canvas only refers to the image, which must outlive it.
  Canvas(ResourceImage& image, int width, int height, std::uint32_t fill) : image_(image) {
    image_.width = width;
    image_.height = height;
    image_.pixels.assign(static_cast<size_t>(width) * height, fill);
  }
  // Points outside the image are dropped, so shapes may run off the edges. Pixels are row-major:
  // on a 104-wide image, (3, 2) is index 211.
  void Set(int x, int y, std::uint32_t colour) {
    if (x < 0 || y < 0 || x >= image_.width || y >= image_.height) return;
    image_.pixels[static_cast<size_t>(y) * image_.width + x] = colour;
  }
  // A width or height of 0 or less draws nothing.
  void Rect(int x, int y, int w, int h, std::uint32_t colour) {
    for (int j = y; j < y + h; ++j) {
      for (int i = x; i < x + w; ++i) Set(i, j, colour);
    }
  }
  // Integer line stepping that plots both ends: (0,0) to (3,1) plots (0,0), (1,0), (2,1) and
  // (3,1).
  void Line(int x0, int y0, int x1, int y1, std::uint32_t colour) {
    int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1, err = dx + dy;
    for (;;) {
      Set(x0, y0, colour);
      if (x0 == x1 && y0 == y1) return;
      int e2 = 2 * err;
      if (e2 >= dy) err += dy, x0 += sx;
      if (e2 <= dx) err += dx, y0 += sy;
    }
  }
  // Plots 8r+8 rounded points of the outline, 56 for r 6; at r 0 all eight fall on the centre.
  void Circle(int cx, int cy, int r, std::uint32_t colour) {
    for (int i = 0; i < 8 * r + 8; ++i) {
      double a = i * 2.0 * M_PI / (8 * r + 8);
      Set(cx + static_cast<int>(std::lround(r * std::cos(a))),
          cy + static_cast<int>(std::lround(r * std::sin(a))), colour);
    }
  }
  // Cells whose letter equals from are drawn as to, so one grid serves in several colours; the
  // default 0 matches no grid letter. Clear cells leave what was beneath.
  void Grid16(int x, int y, const Grid& grid, char from = 0, char to = 0) {
    for (int j = 0; j < 16; ++j) {
      for (int i = 0; i < 16; ++i) {
        char c = grid[j][i];
        if (c == from) c = to;
        std::uint32_t colour = PaletteColour(c);
        if (colour != kClear) Set(x + i, y + j, colour);
      }
    }
  }

 private:
  ResourceImage& image_;
};

// Symbols of a drawing, the motif of the caption and the about box.
void DrawSymbolMotif(Canvas& c, int x, int y, int size, std::uint32_t colour) {
  // The shape follows from the position: in the caption, x is 4, 21, 38, 55, 72 and 89 with size
  // 13 and y 3, so (x/13 + 0) % 4 gives valve, pump, flange, valve, pump, flange.
  int r = size / 2;
  switch ((x / size + y / size) % 4) {
    case 0:  // a valve: two triangles point to point
      c.Line(x, y, x + size, y + size, colour);
      c.Line(x, y + size, x + size, y, colour);
      c.Line(x, y, x, y + size, colour);
      c.Line(x + size, y, x + size, y + size, colour);
      break;
    case 1:  // a pump: a circle with its outlet
      c.Circle(x + r, y + r, r, colour);
      c.Line(x + r, y, x + size, y, colour);
      break;
    case 2:  // a flange: a square with a cross
      c.Line(x, y, x + size, y, colour);
      c.Line(x, y + size, x + size, y + size, colour);
      c.Line(x, y, x, y + size, colour);
      c.Line(x + size, y, x + size, y + size, colour);
      c.Line(x + r, y, x + r, y + size, colour);
      break;
    default:  // an instrument: a circle with a bar
      c.Circle(x + r, y + r, r, colour);
      c.Line(x, y + r, x + size, y + r, colour);
      break;
  }
}

// 104 x 20; its navy background is the colour the caption bar leaves transparent.
void DrawCaption(ResourceImage& image) {
  // Six motifs, 13 wide at a pitch of 17, alternate between two colours.
  Canvas c(image, 104, 20, Opaque(0x000080));
  for (int i = 0; i < 6; ++i) {
    DrawSymbolMotif(c, 4 + i * 17, 3, 13, Opaque(i % 2 == 0 ? 0xFFD040 : 0xE0E8FF));
  }
}

// 71 x 315: a dark-blue to teal band with a column of symbols.
void DrawAbout(ResourceImage& image) {
  // Fill 0 is transparent, but the rows drawn below cover every pixel.
  Canvas c(image, 71, 315, 0);
  for (int y = 0; y < 315; ++y) {
    // t runs from 0 to 255 over the rows: row 0 is red 0, green 40, blue 120, and row 314 is 51,
    // 167, 205.
    int t = y * 255 / 314;
    std::uint32_t rgb = (static_cast<std::uint32_t>(t / 5) << 16) |
                        (static_cast<std::uint32_t>(40 + t / 2) << 8) |
                        static_cast<std::uint32_t>(120 + t / 3);
    c.Rect(0, y, 71, 1, Opaque(rgb));
  }
  for (int i = 0; i < 9; ++i) {
    // x alternates between 18 and 28; the last motif starts at y 278 and ends at 302, inside the
    // 315 rows.
    DrawSymbolMotif(c, 18 + (i % 2) * 10, 14 + i * 33, 24, Opaque(0xF0F4FF));
  }
}

// 32 x 32: a blue library book with a pump symbol on its cover.
void DrawAppIcon(ResourceImage& image) {
  // Later rectangles paint over earlier ones: the blue block, inset by one pixel, leaves a
  // one-pixel black outline around the cover and its 3-pixel spine.
  Canvas c(image, 32, 32, kClear);
  c.Rect(5, 2, 22, 28, Opaque(0x000000));
  c.Rect(6, 3, 20, 26, Opaque(0x3070E0));
  c.Rect(6, 3, 3, 26, Opaque(0x0000A0));
  c.Rect(9, 25, 17, 3, Opaque(0xFFFFFF));
  c.Circle(17, 13, 6, Opaque(0xFFFFFF));
  c.Line(17, 7, 24, 7, Opaque(0xFFFFFF));
  c.Line(13, 19, 21, 19, Opaque(0xFFD040));
}

}  // namespace

bool LoadBitmapResource(UINT id, ResourceImage& image) {
  switch (id) {
    case IDR_MAINFRAME: {
      Canvas c(image, 96, 16, kClear);
      const Grid* grids[] = {&kSave,       &kNewLibrary, &kAddFromFile, &kCopyToClipboard,
                             &kProperties, &kDelete};
      // Six 16-pixel images side by side fill the 96-pixel strip, in the order of the toolbar's
      // buttons.
      for (int i = 0; i < 6; ++i) c.Grid16(i * 16, 0, *grids[i]);
      return true;
    }
    case IDB_LIBRARY: {
      Canvas c(image, 64, 16, kClear);
      const char covers[] = {'B', 'G', 'r', 'y'};
      // The 'B' cover cells are swapped for each colour in turn, so the first copy is unchanged.
      for (int i = 0; i < 4; ++i) c.Grid16(i * 16, 0, kLibrary, 'B', covers[i]);
      return true;
    }
    case IDB_CAPTION:
      DrawCaption(image);
      return true;
    case IDB_ABOUT:
      DrawAbout(image);
      return true;
    // An unknown id returns false and leaves the image untouched.
    default:
      return false;
  }
}

bool LoadIconResource(UINT id, ResourceImage& image) {
  // Only the one icon id is known.
  if (id != IDI_APPLICATION_ICON) return false;
  DrawAppIcon(image);
  return true;
}

const ResourceModule& KvResources() {
  // Built once on first use; the loaders are given by position, so their order must follow the
  // fields of ResourceModule.
  static const ResourceModule module = {
      LoadResourceString, FindMenuResource, FindToolbarResource, FindAcceleratorResource,
      LoadBitmapResource, LoadIconResource, FindDialogResource};
  return module;
}
