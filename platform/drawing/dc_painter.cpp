#include "platform/drawing/dc_painter.h"

#include <cmath>
#include <numbers>

#include "platform/drawing/font_map.h"

namespace drawing {
namespace {

// Device coordinates beyond this are off any surface we draw on; such shapes are left out
// rather than wrapped or clipped into something else.
constexpr double kMaxDevice = 1 << 22;
// A metafile is no surface: a picture drawn at its own size may be millions of units long (a
// road in millimetres) and is scaled down when played. Its frame, in hundredths of a
// millimetre, must still fit 32 bits.
constexpr double kMaxMetafileDevice = 1 << 26;
// Letters whose em is under this (device units) can't be drawn in a font: the text is shown
// as a line through where its lower-case letters would be, as CAD programs show tiny text.
constexpr double kSmallestEm = 1;
// Stretch and slant closer to none than this are none.
constexpr double kPlainTolerance = 1e-3;

// Logical units per device unit while painting: a small block recorded at a few device units
// across keeps its arrowheads and small circles, and the picture keeps its frame.
constexpr double kFineUnits = 16;

// Dots held back at most before they are drawn, to keep the memory small.
constexpr size_t kMaxHeldDots = 1 << 14;

// A shape reaching more pixels than this draws every held dot first instead of looking up the
// dots under it.
constexpr double kMaxPixelsLookedUp = 100;

std::uint64_t PixelKey(LONG x, LONG y) {
  return static_cast<std::uint64_t>(static_cast<std::uint32_t>(x)) << 32 |
         static_cast<std::uint32_t>(y);
}

LONG Round(double v) { return static_cast<LONG>(std::lround(v)); }

}  // namespace

DcPainter::DcPainter(HDC dc, int textMode)
    : dc_(dc),
      textMode_(textMode),
      maxDevice_(GetObjectType(dc) == OBJ_ENHMETADC ? kMaxMetafileDevice : kMaxDevice),
      oldBackgroundMode_(SetBkMode(dc, TRANSPARENT)) {
  // Only an aliased surface painted over (not a picture, a screen, or a raster operation that
  // mixes) leaves a pixel as the last dot on it alone left it; untransformed, dots on different
  // pixels never overlap, so those a shape can't reach may wait.
  XFORM world{};
  holdDots_ = GetObjectType(dc) == OBJ_MEMDC && GetROP2(dc) == R2_COPYPEN &&
              GetMapMode(dc) == MM_TEXT && GetWorldTransform(dc, &world) && world.eM11 == 1 &&
              world.eM12 == 0 && world.eM21 == 0 && world.eM22 == 1;
  // The finer unit composes with whatever transform the caller set; the context gets its own
  // mode and transform back at the end.
  saved_ = SaveDC(dc);
  const XFORM fine{static_cast<float>(1 / kFineUnits), 0, 0,
                   static_cast<float>(1 / kFineUnits), 0, 0};
  if (saved_ != 0 && SetGraphicsMode(dc, GM_ADVANCED) != 0 &&
      ModifyWorldTransform(dc, &fine, MWT_LEFTMULTIPLY))
    unit_ = kFineUnits;
}

DcPainter::~DcPainter() {
  FlushDots();
  // The context gets back what it had selected, so ours can go.
  if (oldPen_ != nullptr) SelectObject(dc_, oldPen_);
  if (oldBrush_ != nullptr) SelectObject(dc_, oldBrush_);
  if (oldFont_ != nullptr) SelectObject(dc_, oldFont_);
  if (oldTextColour_ != CLR_INVALID) SetTextColor(dc_, oldTextColour_);
  if (oldAlign_ != GDI_ERROR) SetTextAlign(dc_, oldAlign_);
  if (oldBackgroundMode_ != 0) SetBkMode(dc_, oldBackgroundMode_);
  for (auto& [key, pen] : pens_) DeleteObject(pen);
  for (auto& [key, brush] : brushes_) DeleteObject(brush);
  for (auto& [key, font] : fonts_) DeleteObject(font);
  if (saved_ != 0) RestoreDC(dc_, -1);  // relative: the only form a metafile record takes
}

bool DcPainter::ToDevice(const std::vector<Point>& points, std::vector<POINT>* out) const {
  out->clear();
  out->reserve(points.size());
  for (const Point& p : points) {
    if (!(std::fabs(p.x) < maxDevice_ && std::fabs(p.y) < maxDevice_)) return false;
    const POINT q{Round(p.x * unit_), Round(p.y * unit_)};
    if (!out->empty() && out->back().x == q.x && out->back().y == q.y) continue;
    out->push_back(q);
  }
  return !out->empty();
}

void DcPainter::UsePen(COLORREF colour, int width) {
  auto [it, added] = pens_.try_emplace({colour, width}, nullptr);
  if (added) it->second = CreatePen(PS_SOLID, width, colour);
  if (it->second != pen_) {
    pen_ = it->second;
    HGDIOBJ old = SelectObject(dc_, pen_);
    if (oldPen_ == nullptr) oldPen_ = old;
  }
}

void DcPainter::UseBrush(COLORREF colour) {
  HBRUSH brush = nullptr;
  if (colour == CLR_INVALID) {
    brush = static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
  } else {
    auto [it, added] = brushes_.try_emplace(colour, nullptr);
    if (added) it->second = CreateSolidBrush(colour);
    brush = it->second;
  }
  if (brush != brush_) {
    brush_ = brush;
    HGDIOBJ old = SelectObject(dc_, brush_);
    if (oldBrush_ == nullptr) oldBrush_ = old;
  }
}

void DcPainter::UseFont(const FontChoice& font, int height, int escapement) {
  auto [it, added] =
      fonts_.try_emplace({font.face, font.bold, font.italic, height, escapement}, nullptr);
  if (added)
    it->second =
        CreateFontA(-height, 0, escapement, escapement, font.bold ? FW_BOLD : FW_NORMAL,
                    font.italic ? 1 : 0, 0, 0, ANSI_CHARSET, OUT_TT_PRECIS, CLIP_DEFAULT_PRECIS,
                    DEFAULT_QUALITY, VARIABLE_PITCH | FF_SWISS, font.face.c_str());
  if (it->second != font_) {
    font_ = it->second;
    HGDIOBJ old = SelectObject(dc_, font_);
    if (oldFont_ == nullptr) oldFont_ = old;
  }
}

void DcPainter::Polyline(const std::vector<Point>& points, COLORREF colour, double width) {
  if (DrawnAsDot(points, width, colour)) return;
  if (!ToDevice(points, &scratch_)) return;
  if (scratch_.size() == 1) {
    Dot(points[0], colour);
    return;
  }
  FlushDotsUnder(points, width);
  UsePen(colour, PenWidth(width));
  ++shapesDrawn_;
  ::Polyline(dc_, scratch_.data(), static_cast<int>(scratch_.size()));
}

void DcPainter::Polylines(const std::vector<std::vector<Point>>& runs, COLORREF colour,
                          double width) {
  // One call for all of them: a dashed line is one record in a picture, not hundreds.
  std::vector<POINT> all;
  std::vector<DWORD> counts;
  for (const std::vector<Point>& run : runs) {
    if (DrawnAsDot(run, width, colour) || !ToDevice(run, &scratch_)) continue;
    if (scratch_.size() == 1) {
      Dot(run[0], colour);
      continue;
    }
    all.insert(all.end(), scratch_.begin(), scratch_.end());
    counts.push_back(static_cast<DWORD>(scratch_.size()));
  }
  if (counts.empty()) return;
  FlushDots();
  UsePen(colour, PenWidth(width));
  ++shapesDrawn_;
  ::PolyPolyline(dc_, all.data(), counts.data(), static_cast<DWORD>(counts.size()));
}

void DcPainter::Polygons(const std::vector<Point>& points, const std::vector<std::uint32_t>& sizes,
                         COLORREF colour) {
  if (DrawnAsDot(points, 0, colour)) return;
  std::vector<POINT> all;
  std::vector<INT> counts;
  size_t at = 0;
  for (std::uint32_t size : sizes) {
    if (at + size > points.size()) break;
    std::vector<Point> ring(points.begin() + at, points.begin() + at + size);
    at += size;
    std::vector<POINT> device;
    if (!ToDevice(ring, &device)) continue;
    all.insert(all.end(), device.begin(), device.end());
    counts.push_back(static_cast<INT>(device.size()));
  }
  if (counts.empty()) return;
  FlushDotsUnder(points, 0);
  UsePen(colour, 0);
  UseBrush(colour);
  ++shapesDrawn_;
  ::PolyPolygon(dc_, all.data(), counts.data(), static_cast<int>(counts.size()));
}

void DcPainter::Circle(Point centre, double radius, COLORREF colour, double width) {
  if (!(std::fabs(centre.x) + radius < maxDevice_ && std::fabs(centre.y) + radius < maxDevice_))
    return;
  if (DrawnAsDot({{centre.x - radius, centre.y - radius}, {centre.x + radius, centre.y + radius}},
                 width, colour))
    return;
  const double r = radius * unit_;
  if (r < 0.5) {
    Dot(centre, colour);
    return;
  }
  FlushDotsUnder({{centre.x - radius, centre.y - radius}, {centre.x + radius, centre.y + radius}},
                 width);
  UsePen(colour, PenWidth(width));
  UseBrush(CLR_INVALID);
  const double x = centre.x * unit_, y = centre.y * unit_;
  // The box's right and bottom edges are outside what Ellipse draws.
  ++shapesDrawn_;
  ::Ellipse(dc_, Round(x - r), Round(y - r), Round(x + r) + 1, Round(y + r) + 1);
}

void DcPainter::Dot(Point at, COLORREF colour) {
  if (!(std::fabs(at.x) < maxDevice_ && std::fabs(at.y) < maxDevice_)) return;
  const auto [x, y] = PixelOf(at);
  if (!holdDots_) {
    FillPixel(x, y, colour);
    return;
  }
  auto [it, added] = heldAt_.try_emplace(PixelKey(x, y), heldDots_.size());
  if (!added) {
    HeldDot& held = heldDots_[it->second];
    if (held.colour == colour) return;
    held.live = false;
    it->second = heldDots_.size();
  }
  heldDots_.push_back({x, y, colour, true});
  if (heldDots_.size() >= kMaxHeldDots) FlushDots();
}

POINT DcPainter::PixelOf(Point at) const {
  // Whole logical units, or a square around a whole pixel.
  if (unit_ == 1) return {Round(at.x), Round(at.y)};
  return {Round(std::floor(at.x + 0.5)), Round(std::floor(at.y + 0.5))};
}

bool DcPainter::DrawnAsDot(const std::vector<Point>& points, double width, COLORREF colour) {
  if (!holdDots_ || PenWidth(width) != 0 || points.empty()) return false;
  for (const Point& p : points)
    if (!(std::fabs(p.x) < maxDevice_ && std::fabs(p.y) < maxDevice_)) return false;
  const POINT pixel = PixelOf(points[0]);
  for (const Point& p : points) {
    const POINT q = PixelOf(p);
    if (q.x != pixel.x || q.y != pixel.y) return false;
  }
  Dot(points[0], colour);
  return true;
}

void DcPainter::FlushDots() {
  for (const HeldDot& held : heldDots_)
    if (held.live) FillPixel(held.x, held.y, held.colour);
  heldDots_.clear();
  heldAt_.clear();
}

void DcPainter::FlushDotsUnder(const std::vector<Point>& points, double width) {
  if (heldDots_.empty() || points.empty()) return;
  // The pixels the shape's box reaches, with two to spare: a dot fills the pixel before or at
  // its own, a pen may reach one further.
  POINT low = PixelOf(points[0]), high = low;
  for (const Point& p : points) {
    if (!(std::fabs(p.x) < maxDevice_ && std::fabs(p.y) < maxDevice_)) return FlushDots();
    const POINT q = PixelOf(p);
    low = {std::min(low.x, q.x), std::min(low.y, q.y)};
    high = {std::max(high.x, q.x), std::max(high.y, q.y)};
  }
  const LONG spare = 2 + static_cast<LONG>(std::ceil(width / 2));
  const double area = (static_cast<double>(high.x) - low.x + 2 * spare + 1) *
                      (static_cast<double>(high.y) - low.y + 2 * spare + 1);
  if (area > kMaxPixelsLookedUp) return FlushDots();
  for (LONG y = low.y - spare; y <= high.y + spare; ++y) {
    for (LONG x = low.x - spare; x <= high.x + spare; ++x) {
      auto it = heldAt_.find(PixelKey(x, y));
      if (it == heldAt_.end()) continue;
      HeldDot& held = heldDots_[it->second];
      FillPixel(held.x, held.y, held.colour);
      held.live = false;
      heldAt_.erase(it);
    }
  }
}

void DcPainter::FillPixel(LONG x, LONG y, COLORREF colour) {
  if (unit_ == 1) {
    ++shapesDrawn_;
    SetPixel(dc_, x, y, colour);
    return;
  }
  // A pixel's worth of square: SetPixel would be one logical unit, a fraction of a pixel.
  UseBrush(colour);
  const LONG half = Round(unit_ / 2);
  const RECT pixel{Round(x * unit_) - half, Round(y * unit_) - half, Round(x * unit_) + half,
                   Round(y * unit_) + half};
  ++shapesDrawn_;
  FillRect(dc_, &pixel, brush_);
}

int DcPainter::PenWidth(double width) const {
  return width >= 1.5 ? static_cast<int>(Round(width * unit_)) : 0;
}

void DcPainter::Text(const TextRun& run, COLORREF colour) {
  if (!(std::fabs(run.anchor.x) < maxDevice_ && std::fabs(run.anchor.y) < maxDevice_)) return;
  const FontChoice font = run.font ? *run.font : FontChoice();
  const double em = run.height / MetricsOf(font).capital;
  if (textMode_ == 1 || em > kMaxDevice) {
    Point corners[4];
    TextBox(run, corners);
    Polyline({corners[0], corners[1], corners[2], corners[3], corners[0]}, colour, 0);
    return;
  }
  if (em < kSmallestEm) {
    const double left = run.horizontal == 1 ? -run.width / 2 : run.horizontal == 2 ? -run.width : 0;
    const double middle = run.height / 3;
    const Point a{run.anchor.x + left * run.dir.x + middle * run.up.x,
                  run.anchor.y + left * run.dir.y + middle * run.up.y};
    Polyline({a, {a.x + run.width * run.dir.x, a.y + run.width * run.dir.y}}, colour, 0);
    return;
  }
  FlushDots();
  if (colour != textColour_) {
    const COLORREF old = SetTextColor(dc_, textColour_ = colour);
    if (oldTextColour_ == CLR_INVALID) oldTextColour_ = old;
  }
  UINT align = run.horizontal == 1 ? TA_CENTER : run.horizontal == 2 ? TA_RIGHT : TA_LEFT;
  align |= TA_BASELINE;
  if (align != align_) {
    const UINT old = SetTextAlign(dc_, align_ = align);
    if (oldAlign_ == GDI_ERROR) oldAlign_ = old;
  }
  // Upright unless `up` is `dir` turned a quarter clockwise on the device (y down).
  const bool mirrored = run.dir.x * run.up.y - run.dir.y * run.up.x > 0;
  if (mirrored || std::fabs(run.widthFactor - 1) > kPlainTolerance ||
      std::fabs(run.oblique) > kPlainTolerance) {
    TransformedText(run, Round(em * unit_));
    return;
  }
  int escapement = Round(run.angle * 1800 / std::numbers::pi) % 3600;
  if (escapement < 0) escapement += 3600;
  UseFont(font, Round(em * unit_), escapement);
  ++shapesDrawn_;
  TextOutA(dc_, Round(run.anchor.x * unit_), Round(run.anchor.y * unit_), run.text.data(),
           static_cast<int>(run.text.size()));
}

void DcPainter::TransformedText(const TextRun& run, int em) {
  // Text space, in logical units: x along the baseline (stretched), y down the letters
  // (slanted), composed with the context's own transform and given back by a relative restore.
  const double slant = std::tan(run.oblique);
  const XFORM text{static_cast<float>(run.widthFactor * run.dir.x),
                   static_cast<float>(run.widthFactor * run.dir.y),
                   static_cast<float>(-(slant * run.dir.x + run.up.x)),
                   static_cast<float>(-(slant * run.dir.y + run.up.y)),
                   static_cast<float>(run.anchor.x * unit_),
                   static_cast<float>(run.anchor.y * unit_)};
  if (SaveDC(dc_) == 0) return;
  if (GetGraphicsMode(dc_) == GM_ADVANCED || SetGraphicsMode(dc_, GM_ADVANCED) != 0) {
    if (ModifyWorldTransform(dc_, &text, MWT_LEFTMULTIPLY)) {
      UseFont(run.font ? *run.font : FontChoice(), em, 0);
      ++shapesDrawn_;
      TextOutA(dc_, 0, 0, run.text.data(), static_cast<int>(run.text.size()));
    }
  }
  RestoreDC(dc_, -1);
  font_ = nullptr;  // the restore gave the context back the font it had before
}

}  // namespace drawing
