// Walks a block's entities (through inserts, arrays and nested blocks) and hands what is to be
// drawn, in device coordinates and resolved colours, to a sink: the DC painter or the extents.
#pragma once

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/drawing/drawing_model.h"
#include "platform/drawing/geometry.h"

namespace drawing {

// The display's view options, with the meanings we give them:
//   A text: 0 not drawn, 1 as its outline box, 2 in a font (small text is always a box);
//   B fills: 1 SOLID, TRACE and solid hatches filled, 0 their outlines only;
//   C layers: 1 frozen and off layers hidden, 0 every layer drawn;
//   D monochrome: 1 everything in the contrasting colour, 0 in colour;
//   E background colour (RGB); what would be drawn in it (ACI 7 on white, say) takes the
//     contrasting colour instead: black on light backgrounds, white on dark ones;
//   F line weights: 1 lines as wide as their weight, 0 every line one pixel wide;
//   G paper space: 1 entities of the paper space drawn with the model space, 0 left out;
//   H attributes: 1 the attribute values of inserts drawn, 0 left out.
struct ViewOptions {
  int text = 2;
  bool fills = true;
  bool honourLayers = true;
  bool monochrome = false;
  COLORREF background = RGB(255, 255, 255);
  bool lineWeights = false;
  bool paperSpace = false;
  bool attributes = true;
};

COLORREF ContrastingColour(COLORREF background);

struct TextRun {
  Point anchor;       // device, on the baseline
  std::string text;   // ANSI
  double height = 0;  // device units, of capitals
  double widthFactor = 1;
  double oblique = 0;  // radians, the tops slanting along `dir`
  double angle = 0;    // radians, counter-clockwise as seen
  Point dir{1, 0};     // device unit vectors along the baseline and up the letters
  Point up{0, -1};
  int horizontal = 0;                // 0 left, 1 centre, 2 right of the anchor
  const FontChoice* font = nullptr;  // null: the default font
  double width = 0;                  // device, the measured advance along `dir`
};

class PrimitiveSink {
 public:
  virtual ~PrimitiveSink() = default;
  virtual void Polyline(const std::vector<Point>& points, COLORREF colour, double width) = 0;
  // Several runs in one colour and width (a dashed line's dashes); a run of one point is a dot.
  virtual void Polylines(const std::vector<std::vector<Point>>& runs, COLORREF colour,
                         double width) {
    for (const std::vector<Point>& run : runs) Polyline(run, colour, width);
  }
  // Rings one after the other, `sizes` giving their lengths; filled alternately.
  virtual void Polygons(const std::vector<Point>& points, const std::vector<std::uint32_t>& sizes,
                        COLORREF colour) = 0;
  virtual void Circle(Point centre, double radius, COLORREF colour, double width) = 0;
  virtual void Dot(Point at, COLORREF colour) = 0;
  virtual void Text(const TextRun& run, COLORREF colour) = 0;
};

struct WalkLimits {
  int maxDepth = 16;                 // insert nesting
  long long maxPrimitives = 200000;  // per walk: arrays of arrays can't run away
  // Entities looked at and array cells entered, per walk: copies of blocks that draw nothing
  // (empty, hidden, or inserting only such blocks) cost no primitive but still take time.
  long long maxVisits = 1000000;
  // Points handed to the sink, per walk: a block of long paths copied many times draws a few
  // of them, and arcs of paths get coarser as the budget runs low.
  long long maxPoints = 1 << 23;
};

struct Extents {
  double minX = 0, minY = 0, maxX = 0, maxY = 0;
  bool empty = true;
  double Width() const { return empty ? 0 : maxX - minX; }
  double Height() const { return empty ? 0 : maxY - minY; }
  void Include(Point p) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return;
    if (empty) {
      *this = {p.x, p.y, p.x, p.y, false};
      return;
    }
    minX = std::min(minX, p.x);
    minY = std::min(minY, p.y);
    maxX = std::max(maxX, p.x);
    maxY = std::max(maxY, p.y);
  }
};

// What one walk spent of its limits.
struct WalkCost {
  long long primitives = 0;
  long long visits = 0;
  long long points = 0;
};

// Sends block (the model space, or one of drawing.blocks) through `toDevice`. `precise` cuts
// curves finely whatever their size (for extents).
// Rays and construction lines are drawn across `bounds` (drawing units of `block`), or not at
// all without them; they count for no extents.
WalkCost WalkBlock(const Drawing& drawing, const Block& block, const Matrix& toDevice,
                   const ViewOptions& options, bool precise, PrimitiveSink* sink,
                   const WalkLimits& limits = {}, const Extents* bounds = nullptr);

// Box of a text line: its measured advance, from the font's descenders to its tall letters,
// slanted with the text.
void TextBox(const TextRun& run, Point corners[4]);

// Extents of what the block draws with the default view options, in drawing units.
Extents BlockExtents(const Drawing& drawing, const Block& block, const WalkLimits& limits = {},
                     WalkCost* cost = nullptr);

// Drawing units to device: the extents' centre (moved by pan) lands on the rectangle's
// centre, scaled, turned by `degrees` counter-clockwise, with y pointing down.
Matrix ViewMatrix(const Extents& extents, double degrees, double x, double y, double width,
                  double height, double panX, double panY, double scaleX, double scaleY);

}  // namespace drawing
