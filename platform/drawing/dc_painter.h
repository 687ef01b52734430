// Draws what the walker hands over into a device context, with pens, brushes and fonts made
// as needed and kept for the painter's lifetime; the context's own selection and text
// settings are restored at the end. Text is drawn transparently.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "platform/drawing/walker.h"
#include "platform/gdi/gdi.h"

namespace drawing {

class DcPainter final : public PrimitiveSink {
 public:
  DcPainter(HDC dc, int textMode);
  ~DcPainter() override;
  DcPainter(const DcPainter&) = delete;
  DcPainter& operator=(const DcPainter&) = delete;

  void Polyline(const std::vector<Point>& points, COLORREF colour, double width) override;
  void Polylines(const std::vector<std::vector<Point>>& runs, COLORREF colour,
                 double width) override;
  void Polygons(const std::vector<Point>& points, const std::vector<std::uint32_t>& sizes,
                COLORREF colour) override;
  void Circle(Point centre, double radius, COLORREF colour, double width) override;
  void Dot(Point at, COLORREF colour) override;
  void Text(const TextRun& run, COLORREF colour) override;

  // Draws the dots held back (the destructor does too).
  void FlushDots();
  // Shapes, pixels and texts handed to the context so far.
  long long ShapesDrawn() const { return shapesDrawn_; }

 private:
  bool ToDevice(const std::vector<Point>& points, std::vector<POINT>* out) const;
  void UsePen(COLORREF colour, int width);
  void UseBrush(COLORREF colour);  // CLR_INVALID: hollow
  void UseFont(const FontChoice& font, int height, int escapement);
  // Letters stretched, slanted or mirrored: drawn through a world transform of their own.
  void TransformedText(const TextRun& run, int em);
  int PenWidth(double width) const;  // logical units; 0 a one-pixel pen
  // The pixel a dot at `at` fills.
  POINT PixelOf(Point at) const;
  // A thin shape within one pixel of a surface shows as that pixel: it is drawn as a dot, held
  // back with the others, instead of costing a fill of its own. False: draw it as it is.
  bool DrawnAsDot(const std::vector<Point>& points, double width, COLORREF colour);
  // Draws the held dots a shape through `points` (device) may paint over.
  void FlushDotsUnder(const std::vector<Point>& points, double width);
  void FillPixel(LONG x, LONG y, COLORREF colour);

  struct HeldDot {
    LONG x, y;
    COLORREF colour;
    bool live;
  };

  HDC dc_;
  int textMode_;
  double maxDevice_;  // coordinates beyond are left out
  double unit_ = 1;   // logical units per device unit
  int saved_ = 0;     // the context's state as the caller left it
  HGDIOBJ oldPen_ = nullptr, oldBrush_ = nullptr, oldFont_ = nullptr;
  COLORREF oldTextColour_ = CLR_INVALID;
  UINT oldAlign_ = GDI_ERROR;
  int oldBackgroundMode_;
  std::map<std::pair<COLORREF, int>, HPEN> pens_;
  std::map<COLORREF, HBRUSH> brushes_;
  std::map<std::tuple<std::string, bool, bool, int, int>, HFONT> fonts_;
  HPEN pen_ = nullptr;
  HBRUSH brush_ = nullptr;
  HFONT font_ = nullptr;
  COLORREF textColour_ = CLR_INVALID;
  UINT align_ = GDI_ERROR;
  std::vector<POINT> scratch_;
  // Dots on a surface are held back until something else is drawn: each only paints its pixel
  // over, so of many on one pixel the last alone shows. A block of thousands of copies too
  // small to see lands on a few pixels many times over, and every fill costs as much as a
  // large one.
  bool holdDots_ = false;
  std::vector<HeldDot> heldDots_;
  std::unordered_map<std::uint64_t, size_t> heldAt_;  // pixel -> its latest in heldDots_
  long long shapesDrawn_ = 0;
};

}  // namespace drawing
