#include "platform/drawing/dc_painter.h"

#include <cmath>
#include <numbers>

namespace drawing {
namespace {

// Device coordinates beyond this are off any surface we draw on; such shapes are left out
// rather than wrapped or clipped into something else.
constexpr double kMaxDevice = 1 << 22;
// A metafile is no surface: a picture drawn at its own size may be millions of units long (a
// road in millimetres) and is scaled down when played. Its frame, in hundredths of a
// millimetre, must still fit 32 bits.
constexpr double kMaxMetafileDevice = 1 << 26;
// Text shorter than this (pixels) is unreadable; it is shown as its box.
constexpr double kSmallestText = 4;
// Capitals take about this share of a font's em height.
constexpr double kCapitalShare = 0.72;

// Logical units per device unit while painting: a small block recorded at a few device units
// across keeps its arrowheads and small circles, and the picture keeps its frame.
constexpr double kFineUnits = 16;

LONG Round(double v) { return static_cast<LONG>(std::lround(v)); }

}  // namespace

DcPainter::DcPainter(HDC dc, int textMode)
    : dc_(dc),
      textMode_(textMode),
      maxDevice_(GetObjectType(dc) == OBJ_ENHMETADC ? kMaxMetafileDevice : kMaxDevice),
      oldBackgroundMode_(SetBkMode(dc, TRANSPARENT)) {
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

void DcPainter::UseFont(int height, int width, int escapement) {
  auto [it, added] = fonts_.try_emplace({height, width, escapement}, nullptr);
  if (added)
    it->second = CreateFontA(-height, width, escapement, escapement, FW_NORMAL, 0, 0, 0,
                             ANSI_CHARSET, OUT_TT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                             VARIABLE_PITCH | FF_SWISS, "Arial");
  if (it->second != font_) {
    font_ = it->second;
    HGDIOBJ old = SelectObject(dc_, font_);
    if (oldFont_ == nullptr) oldFont_ = old;
  }
}

void DcPainter::Polyline(const std::vector<Point>& points, COLORREF colour, double width) {
  if (!ToDevice(points, &scratch_)) return;
  if (scratch_.size() == 1) {
    Dot(points[0], colour);
    return;
  }
  UsePen(colour, PenWidth(width));
  ::Polyline(dc_, scratch_.data(), static_cast<int>(scratch_.size()));
}

void DcPainter::Polygons(const std::vector<Point>& points, const std::vector<std::uint32_t>& sizes,
                         COLORREF colour) {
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
  UsePen(colour, 0);
  UseBrush(colour);
  ::PolyPolygon(dc_, all.data(), counts.data(), static_cast<int>(counts.size()));
}

void DcPainter::Circle(Point centre, double radius, COLORREF colour, double width) {
  if (!(std::fabs(centre.x) + radius < maxDevice_ && std::fabs(centre.y) + radius < maxDevice_))
    return;
  const double r = radius * unit_;
  if (r < 0.5) {
    Dot(centre, colour);
    return;
  }
  UsePen(colour, PenWidth(width));
  UseBrush(CLR_INVALID);
  const double x = centre.x * unit_, y = centre.y * unit_;
  // The box's right and bottom edges are outside what Ellipse draws.
  ::Ellipse(dc_, Round(x - r), Round(y - r), Round(x + r) + 1, Round(y + r) + 1);
}

void DcPainter::Dot(Point at, COLORREF colour) {
  if (!(std::fabs(at.x) < maxDevice_ && std::fabs(at.y) < maxDevice_)) return;
  if (unit_ == 1) {
    SetPixel(dc_, Round(at.x), Round(at.y), colour);
    return;
  }
  // A pixel's worth of square: SetPixel would be one logical unit, a fraction of a pixel.
  UseBrush(colour);
  const LONG x = Round(std::floor(at.x + 0.5) * unit_), y = Round(std::floor(at.y + 0.5) * unit_);
  const LONG half = Round(unit_ / 2);
  const RECT pixel{x - half, y - half, x + half, y + half};
  FillRect(dc_, &pixel, brush_);
}

int DcPainter::PenWidth(double width) const {
  return width >= 1.5 ? static_cast<int>(Round(width * unit_)) : 0;
}

void DcPainter::Text(const TextRun& run, COLORREF colour) {
  if (!(std::fabs(run.anchor.x) < maxDevice_ && std::fabs(run.anchor.y) < maxDevice_)) return;
  if (textMode_ == 1 || run.height < kSmallestText || run.height > kMaxDevice) {
    Point corners[4];
    TextBox(run, corners);
    Polyline({corners[0], corners[1], corners[2], corners[3], corners[0]}, colour, 0);
    return;
  }
  const int em = Round(run.height * unit_ / kCapitalShare);
  const int width = run.widthFactor == 1 ? 0 : Round(em * 0.45 * run.widthFactor);
  int escapement = Round(run.angle * 1800 / std::numbers::pi) % 3600;
  if (escapement < 0) escapement += 3600;
  UseFont(em, width, escapement);
  if (colour != textColour_) {
    const COLORREF old = SetTextColor(dc_, textColour_ = colour);
    if (oldTextColour_ == CLR_INVALID) oldTextColour_ = old;
  }
  UINT align = run.horizontal == 1 ? TA_CENTER : run.horizontal == 2 ? TA_RIGHT : TA_LEFT;
  align |= run.vertical == 1 ? TA_BOTTOM : run.vertical == 3 ? TA_TOP : TA_BASELINE;
  if (align != align_) {
    const UINT old = SetTextAlign(dc_, align_ = align);
    if (oldAlign_ == GDI_ERROR) oldAlign_ = old;
  }
  TextOutA(dc_, Round(run.anchor.x * unit_), Round(run.anchor.y * unit_), run.text.data(),
           static_cast<int>(run.text.size()));
}

}  // namespace drawing
