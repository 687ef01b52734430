// Text: fonts mapped to installed faces, ExtTextOut, DrawText and text metrics.
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/gdi/dc.h"
#include "platform/gdi/recorder.h"
#include "platform/win/codepage.h"

using namespace gdi;

namespace {

// Fonts need a GUI application, which the program makes (off screen where it has no display);
// without one every text call fails.
bool FontsAvailable() {
  // qobject_cast gives null when the application object is absent or is only a QCoreApplication,
  // so drawing and measuring text then fail.
  return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

// Narrow faces are the sans face condensed.
bool IsNarrow(const LOGFONTW& log) {
  // Names are trimmed and lowercased first. FamilyFor sends these names to DejaVu Sans, and
  // MakeFont adds a semi-condensed stretch, which together make the condensed face.
  static const char* const narrow[] = {"arial narrow", "helvetica narrow", "dejavu sans condensed"};
  const QString key = QString::fromUtf16(log.lfFaceName).trimmed().toLower();
  for (const char* n : narrow)
    if (key == n) return true;
  return false;
}

// The order matters: narrow names come first, then the listed sans, serif and mono names, then any
// installed family with the same name, and last the pitch and family bits. Example: an uninstalled
// face with lfPitchAndFamily 0x12 has family 0x10, which is FF_ROMAN, and pitch 2, which is not
// FIXED_PITCH, so it gets DejaVu Serif.
QString FamilyFor(const LOGFONTW& log) {
  QString face = QString::fromUtf16(log.lfFaceName).trimmed();
  QString key = face.toLower();
  if (IsNarrow(log)) return "DejaVu Sans";
  static const char* const sans[] = {"",
                                     "ms sans serif",
                                     "microsoft sans serif",
                                     "ms shell dlg",
                                     "ms shell dlg 2",
                                     "arial",
                                     "tahoma",
                                     "verdana",
                                     "segoe ui",
                                     "helvetica",
                                     "system",
                                     "calibri"};
  static const char* const serif[] = {"times new roman", "times", "georgia", "ms serif", "cambria"};
  static const char* const mono[] = {"courier new",    "courier",  "consolas",
                                     "lucida console", "fixedsys", "terminal"};
  for (const char* n : sans)
    if (key == n) return "DejaVu Sans";
  for (const char* n : serif)
    if (key == n) return "DejaVu Serif";
  for (const char* n : mono)
    if (key == n) return "DejaVu Sans Mono";
  if (QFontDatabase::families().contains(face, Qt::CaseInsensitive)) return face;
  BYTE family = log.lfPitchAndFamily & 0xF0;
  if ((log.lfPitchAndFamily & 0x03) == FIXED_PITCH || family == FF_MODERN)
    return "DejaVu Sans Mono";
  return family == FF_ROMAN ? "DejaVu Serif" : "DejaVu Sans";
}

// A font at a given em size in pixels.
QFont MakeFont(const LOGFONTW& log, double emPixels, bool antialias) {
  QFont font(FamilyFor(log));
  // The size is at least one pixel, so an em of 0.4 pixels still makes a 1-pixel font.
  font.setPixelSize(std::max(1, ClampCoordinate(std::round(emPixels))));
  // Weight 0 means the default 400. Other weights are clamped to 100–900, the scale QFont::Weight
  // uses.
  int weight = log.lfWeight == 0 ? 400 : std::clamp<int>(log.lfWeight, 100, 900);
  font.setWeight(static_cast<QFont::Weight>(weight));
  font.setItalic(log.lfItalic != 0);
  font.setUnderline(log.lfUnderline != 0);
  font.setStrikeOut(log.lfStrikeOut != 0);
  font.setKerning(false);
  if (IsNarrow(log)) font.setStretch(QFont::SemiCondensed);
  // Antialiasing needs both the caller's request and a quality other than NONANTIALIASED_QUALITY.
  font.setStyleStrategy(antialias && log.lfQuality != NONANTIALIASED_QUALITY
                            ? QFont::PreferAntialias
                            : QFont::NoAntialias);
  return font;
}

// Pixels spanned by one logical unit of height, taken from the mapped unit vertical vector.
// Subtracting the mapped origin cancels translation, so a scale of 2 with any rotation gives 2.
double ScaleOf(const QTransform& t) {
  QPointF v = t.map(QPointF(0, 1)) - t.map(QPointF(0, 0));
  return std::hypot(v.x(), v.y());
}

// Em height in logical units: a negative height is the em, a positive one the cell.
double EmLogical(const LOGFONTW& log) {
  if (log.lfHeight < 0) return -static_cast<double>(log.lfHeight);
  // A positive height is a cell height. Example: lfHeight 20, with a measured ascent plus descent
  // of 116 on a 100-pixel font, gives an em of 20 × 100 / 116 ≈ 17.2 units. Height 0 uses a
  // 16-unit cell.
  double cell = log.lfHeight == 0 ? 16 : log.lfHeight;
  QFontMetricsF m(MakeFont(log, 100, false));
  double full = m.ascent() + m.descent();
  return full > 0 ? cell * 100 / full : cell;
}

struct TextSetup {
  QFont font;
  double scale = 1;  // pixels per logical unit in the space measured
  bool ok = false;
};

// Setup fails with no GUI application, no selected font, a scale that is not positive and finite,
// or an em outside 0.5–4000 pixels. The negated comparisons also reject NaN.
TextSetup Setup(const Dc& d, const QTransform& t, bool antialias) {
  TextSetup setup;
  if (!FontsAvailable() || !d.s.font) return setup;
  setup.scale = ScaleOf(t);
  if (!(setup.scale > 0) || !std::isfinite(setup.scale)) return setup;
  double em = EmLogical(d.s.font->log) * setup.scale;
  if (!(em >= 0.5) || em > 4000) return setup;
  setup.font = MakeFont(d.s.font->log, em, antialias);
  setup.ok = true;
  return setup;
}

// Advances of each character in logical units, as Windows gives them to ExtTextOut's dx.
std::vector<INT> Advances(const QString& text, const TextSetup& setup) {
  // Rounding the running position, rather than each advance, keeps the sum equal to the rounded
  // total. Example: three advances of 5.4 pixels at scale 2 give positions 2.7, 5.4 and 8.1,
  // rounded to 3, 5 and 8, so dx is 3, 2, 3.
  QFontMetricsF m(setup.font);
  std::vector<INT> dx;
  double pos = 0;
  int done = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    pos += m.horizontalAdvance(text.at(i));
    int next = ClampCoordinate(std::round(pos / setup.scale));
    dx.push_back(next - done);
    done = next;
  }
  return dx;
}

// Body of an EXTTEXTOUTW record: bounds, graphics mode, two zero float scales, the text header
// with its offsets, then the UTF-16 string padded to four bytes, then the dx array.
void RecordText(Dc* d, int x, int y, UINT options, const RECT* rect, const std::u16string& text,
                const std::vector<INT>& dx, const QRect& box) {
  RecordBody body;
  size_t n = text.size();
  // The fixed fields below take 68 bytes. With the record's 8-byte type and size fields, the
  // string starts at offset 76.
  uint32_t offString = 76;
  // The string's bytes are rounded up to a multiple of four, as Pad4 does. For n = 3 that is 8, so
  // dx starts at 84.
  uint32_t offDx = offString + static_cast<uint32_t>((n * 2 + 3) & ~size_t{3});
  body.Rect(box).U32(static_cast<uint32_t>(d->s.graphicsMode)).F32(0).F32(0);
  body.I32(x).I32(y).U32(static_cast<uint32_t>(n)).U32(offString).U32(options);
  RECT r = rect ? *rect : RECT{0, 0, -1, -1};
  body.I32(r.left).I32(r.top).I32(r.right).I32(r.bottom).U32(offDx);
  for (char16_t c : text) body.U16(c);
  body.Pad4();
  for (INT v : dx) body.I32(v);
  d->recorder->Record(emr::EXTTEXTOUTW, body);
}

}  // namespace

namespace gdi {

// ExtTextOut on UTF-16 text; shared by the A and W forms, DrawText and the metafile player.
BOOL TextOutWide(Dc* d, int x, int y, UINT options, const RECT* rect, const std::u16string& text,
                 const INT* dxIn) {
  if (!FontsAvailable()) return FALSE;
  bool updateCp = (d->s.align & TA_UPDATECP) != 0;
  // With TA_UPDATECP the current position replaces x and y, and it later moves by the text width.
  if (updateCp) x = d->s.position.x, y = d->s.position.y;
  QString qtext = QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
  // Measured in device units; drawn in real device units.
  TextSetup measure = Setup(*d, d->ToDevice(), false);
  std::vector<INT> dx;
  // A caller's dx must hold one entry per UTF-16 unit. Without one, the measured advances are
  // used, or zeros when no font can be set up, which gives width 0.
  if (dxIn)
    dx.assign(dxIn, dxIn + text.size());
  else if (measure.ok)
    dx = Advances(qtext, measure);
  else
    dx.assign(text.size(), 0);
  double width = 0;
  for (INT v : dx) width += v;

  // The text's box in logical units relative to the reference point, before rotation.
  QFontMetricsF metrics(measure.ok ? measure.font : QFont());
  double ascent = measure.ok ? metrics.ascent() / measure.scale : 0;
  double descent = measure.ok ? metrics.descent() / measure.scale : 0;
  UINT h = d->s.align & (TA_CENTER | TA_RIGHT), v = d->s.align & TA_BASELINE;
  // x0 and base place the cell so the reference point sits at its left, centre or right edge, and
  // at its top, baseline or bottom. Width 40 centred gives x0 = -20.
  double x0 = h == TA_CENTER ? -width / 2 : h == TA_RIGHT ? -width : 0;
  double base = v == TA_BASELINE ? 0 : v == TA_BOTTOM ? -descent : ascent;
  double escapement = d->s.font ? d->s.font->log.lfEscapement / 10.0 : 0;
  // Logical → device: rotate by the escapement around the reference point, visually
  // counter-clockwise whatever the mapping's y direction.
  QTransform page = d->ToDevice();
  // QTransform::rotate turns clockwise on a y-down space, so the sign follows the page mapping's
  // flip to keep escapement counter-clockwise on screen. Escapement 900 under MM_TEXT rotates by
  // -90, so the text runs upward.
  bool flipped = page.determinant() < 0;
  QTransform local;
  local.translate(x, y);
  local.rotate(flipped ? escapement : -escapement);
  QRectF cell(x0, base - ascent, width, ascent + descent);
  QPainterPath cellPath;
  cellPath.addRect(cell);
  QPainterPath deviceCell = (local * page).map(cellPath);
  QRect box = d->ShapeBounds(deviceCell, false);
  // Recording and the position update come before the open-path return. Text inside a path bracket
  // is therefore recorded but neither painted nor added to the path.
  if (d->recorder) RecordText(d, x, y, options, rect, text, dx, box);
  if (updateCp)
    d->s.position.x = ClampCoordinate(d->s.position.x + std::round(h == TA_RIGHT ? -width : width));

  if (d->pathOpen) return TRUE;
  if (rect && (options & ETO_OPAQUE)) {
    Brush bk;
    bk.color = d->s.bk;
    QPainterPath r;
    r.addRect(QRectF(QPointF(rect->left, rect->top), QPointF(rect->right, rect->bottom)));
    d->FillDevice(page.map(r), bk);
  }
  if (text.empty()) return TRUE;
  d->AddBounds(box);
  if (d->type == DcType::Metafile) return TRUE;
  // The font is made again for the real transform, which can differ in scale from the device one,
  // so glyphs fit real pixels. Antialiasing is requested only on Painter contexts.
  TextSetup draw = Setup(*d, d->ToReal(), d->type == DcType::Painter);
  if (!draw.ok) return TRUE;
  QRectF realBox = (local * d->ToReal()).map(cellPath).boundingRect();
  Canvas canvas(*d, ToIntRect(realBox, 4));
  QPainter* p = canvas.painter();
  if (!p) return TRUE;
  // The rectangle is in logical units, so the transform is set first: QPainter reads a clip path
  // in its current transform.
  if (rect && (options & ETO_CLIPPED)) {
    QPainterPath clip;
    clip.addRect(QRectF(QPointF(rect->left, rect->top), QPointF(rect->right, rect->bottom)));
    canvas.SetTransform(d->ToReal());
    p->setClipPath(clip, Qt::IntersectClip);
  }
  // Glyphs are made at their size in real device pixels (k a logical unit) and keep their
  // shape along the turned baseline (sx a logical unit along it), unless the advanced mode's
  // transform stretches or slants them: then its own shape lays them down. A mapping that
  // turns y over doesn't turn the letters over.
  QTransform toReal = local * d->ToReal();
  QPointF origin = toReal.map(QPointF(0, 0));
  double k = draw.scale;
  QTransform linear(toReal.m11(), toReal.m12(), toReal.m21(), toReal.m22(), 0, 0);
  // Prepending a y flip undoes the page mapping's flip, so letters stay upright under y-up
  // mappings.
  if (d->Page().determinant() < 0) linear = QTransform::fromScale(1, -1) * linear;
  QPointF along(linear.m11(), linear.m12()), down(linear.m21(), linear.m22());
  double sx = std::hypot(along.x(), along.y());
  // What is left turned over is the world transform's mirror: the letters take it.
  bool reshaped = d->s.graphicsMode == GM_ADVANCED &&
                  (std::fabs(sx - k) > 1e-3 * k || linear.determinant() < 0 ||
                   std::fabs(along.x() * down.x() + along.y() * down.y()) > 1e-3 * k * k);
  QTransform glyphs;
  if (reshaped) {
    // The font already has k pixels per unit, so 1/k undoes that and linear lays down the full
    // shape. Setting sx = k then turns the positions below back into logical units.
    glyphs = QTransform::fromScale(1 / k, 1 / k) * linear *
             QTransform::fromTranslate(origin.x(), origin.y());
    sx = k;
  } else {
    glyphs.translate(origin.x(), origin.y());
    glyphs.rotate(std::atan2(along.y(), along.x()) * 180 / M_PI);
  }
  canvas.SetTransform(glyphs);
  p->setFont(draw.font);
  if (d->s.bkMode == OPAQUE)
    p->fillRect(QRectF(x0 * sx, (base - ascent) * k, width * sx, (ascent + descent) * k),
                ResolveColor(*d, d->s.bk));
  p->setPen(ResolveColor(*d, d->s.text));
  if (!dxIn) {
    p->drawText(QPointF(x0 * sx, base * k), qtext);
    return TRUE;
  }
  double pos = x0;
  for (qsizetype i = 0; i < qtext.size(); ++i) {
    p->drawText(QPointF(pos * sx, base * k), QString(qtext.at(i)));
    pos += dx[static_cast<size_t>(i)];
  }
  return TRUE;
}

}  // namespace gdi

namespace {

std::u16string Widen(const char* text, int length) {
  if (!text || length <= 0) return {};
  return AnsiToWide(std::string_view(text, static_cast<size_t>(length)));
}

std::u16string Wide(const WCHAR* text, int length) {
  if (!text || length <= 0) return {};
  return std::u16string(text, static_cast<size_t>(length));
}

}  // namespace

BOOL ExtTextOutW(HDC dc, int x, int y, UINT options, const RECT* rect, const WCHAR* text,
                 UINT length, const INT* dx) {
  Dc* d = GetDcObject(dc);
  // Text is limited to 2^20 units. Zero length with null text still runs the opaque fill and the
  // position update.
  if (!d || (length && !text) || length > (1u << 20)) return FALSE;
  return TextOutWide(d, x, y, options, rect, Wide(text, static_cast<int>(length)), dx);
}

BOOL ExtTextOutA(HDC dc, int x, int y, UINT options, const RECT* rect, const char* text,
                 UINT length, const INT* dx) {
  Dc* d = GetDcObject(dc);
  if (!d || (length && !text) || length > (1u << 20)) return FALSE;
  std::u16string wide = Widen(text, static_cast<int>(length));
  // dx counts bytes in the A form; a double-byte character takes its lead byte's advance.
  std::vector<INT> wideDx;
  // Example: a lead byte, a trail byte and 'a' with dx 8, 8, 6 give 16 and 6 when the pair becomes
  // one unit. The resize trims or zero-pads to the wide length, so TextOutWide reads one entry per
  // unit.
  if (dx) {
    for (UINT i = 0; i < length; ++i) {
      wideDx.push_back(dx[i]);
      if (IsDBCSLeadByte(static_cast<BYTE>(text[i])) && i + 1 < length) wideDx.back() += dx[++i];
    }
    wideDx.resize(wide.size(), 0);
  }
  return TextOutWide(d, x, y, options, rect, wide, dx ? wideDx.data() : nullptr);
}

BOOL TextOutA(HDC dc, int x, int y, const char* text, int length) {
  return ExtTextOutA(dc, x, y, 0, nullptr, text, static_cast<UINT>(std::max(length, 0)), nullptr);
}

BOOL TextOutW(HDC dc, int x, int y, const WCHAR* text, int length) {
  return ExtTextOutW(dc, x, y, 0, nullptr, text, static_cast<UINT>(std::max(length, 0)), nullptr);
}

namespace {

// Extent fails only for an unknown handle, a null out or no GUI; a font that cannot be set up
// gives TRUE and 0×0. The width sums the rounded advances, as TextOutWide's default dx does, and
// the height rounds ascent and descent separately, so cy equals tmHeight.
BOOL Extent(HDC dc, const std::u16string& text, SIZE* out) {
  Dc* d = GetDcObject(dc);
  if (!d || !out || !FontsAvailable()) return FALSE;
  TextSetup setup = Setup(*d, d->ToDevice(), false);
  if (!setup.ok) {
    *out = {0, 0};
    return TRUE;
  }
  QFontMetricsF m(setup.font);
  QString q = QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
  std::vector<INT> dx = Advances(q, setup);
  LONG width = 0;
  for (INT v : dx) width += v;
  *out = {width, ClampCoordinate(std::round(m.ascent() / setup.scale)) +
                     ClampCoordinate(std::round(m.descent() / setup.scale))};
  return TRUE;
}

}  // namespace

BOOL GetTextExtentPoint32A(HDC dc, const char* text, int length, SIZE* out) {
  if (length < 0 || (length && !text)) return FALSE;
  return Extent(dc, Widen(text, length), out);
}

BOOL GetTextExtentPoint32W(HDC dc, const WCHAR* text, int length, SIZE* out) {
  if (length < 0 || (length && !text)) return FALSE;
  return Extent(dc, Wide(text, length), out);
}

BOOL GetTextMetricsA(HDC dc, TEXTMETRICA* out) {
  Dc* d = GetDcObject(dc);
  if (!d || !out) return FALSE;
  *out = TEXTMETRICA{};
  TextSetup setup = Setup(*d, d->ToDevice(), false);
  if (!setup.ok) return FALSE;
  QFontMetricsF m(setup.font);
  auto L = [&](double v) { return ClampCoordinate(std::round(v / setup.scale)); };
  const LOGFONTW& log = d->s.font->log;
  out->tmAscent = L(m.ascent());
  out->tmDescent = L(m.descent());
  out->tmHeight = out->tmAscent + out->tmDescent;
  out->tmInternalLeading = std::max<LONG>(0, out->tmHeight - L(setup.font.pixelSize()));
  out->tmExternalLeading = std::max<LONG>(0, L(m.leading()));
  out->tmAveCharWidth = L(m.averageCharWidth());
  out->tmMaxCharWidth = L(m.maxWidth());
  out->tmWeight = log.lfWeight == 0 ? FW_NORMAL : log.lfWeight;
  out->tmDigitizedAspectX = out->tmDigitizedAspectY = 96;
  out->tmFirstChar = 0x20;
  out->tmLastChar = 0xFF;
  out->tmDefaultChar = '?';
  out->tmBreakChar = ' ';
  out->tmItalic = log.lfItalic;
  out->tmUnderlined = log.lfUnderline;
  out->tmStruckOut = log.lfStrikeOut;
  bool fixed = QFontInfo(setup.font).fixedPitch();
  // The low bit set means a variable pitch; 0x06 is a TrueType vector font.
  out->tmPitchAndFamily = static_cast<BYTE>((fixed ? 0 : 1) | 0x06 | (log.lfPitchAndFamily & 0xF0));
  out->tmCharSet = log.lfCharSet;
  return TRUE;
}

// A null buffer gets the byte length plus one for the terminator. Otherwise at most size − 1 bytes
// are copied and terminated, and their count is returned: a five-byte name with size 4 copies
// three bytes and returns 3.
int GetTextFaceA(HDC dc, int size, char* out) {
  Dc* d = GetDcObject(dc);
  if (!d || !d->s.font) return 0;
  std::string face = WideToAnsi(std::u16string(d->s.font->log.lfFaceName));
  if (!out) return static_cast<int>(face.size()) + 1;
  if (size <= 0) return 0;
  size_t n = std::min(face.size(), static_cast<size_t>(size - 1));
  std::memcpy(out, face.data(), n);
  out[n] = 0;
  return static_cast<int>(n);
}

// ---- DrawText ----

namespace {

// Each ampersand is dropped and the next character kept, so "&&" gives "&" and "&File" gives
// "File".
std::u16string StripPrefixes(const std::u16string& text) {
  std::u16string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'&' && i + 1 < text.size()) ++i;
    out.push_back(text[i]);
  }
  return out;
}

LONG WidthOf(HDC dc, const std::u16string& text) {
  SIZE size{0, 0};
  Extent(dc, text, &size);
  return size.cx;
}

std::u16string Ellipsis(HDC dc, std::u16string text, LONG room) {
  // Characters come off the end until the text plus "..." fits. If none fit, the result is "..."
  // alone, even when it is wider than room.
  if (WidthOf(dc, text) <= room) return text;
  while (!text.empty() && WidthOf(dc, text + u"...") > room) text.pop_back();
  return text + u"...";
}

// Single-line mode drops CR and LF. Otherwise LF ends a line and CR is skipped. With DT_WORDBREAK,
// an overlong line breaks at its last space, which is dropped; a line with no space past its first
// character stays overlong. Example: "ab cd" first overflowing at 'd' flushes "ab" and continues
// with "cd". The final flush turns empty text into one empty line.
std::vector<std::u16string> Lines(HDC dc, const std::u16string& text, UINT format, LONG room) {
  std::vector<std::u16string> lines;
  if (format & DT_SINGLELINE) {
    std::u16string line;
    for (char16_t c : text)
      if (c != u'\r' && c != u'\n') line.push_back(c);
    lines.push_back(line);
    return lines;
  }
  std::u16string current;
  auto flush = [&] {
    lines.push_back(current);
    current.clear();
  };
  for (size_t i = 0; i < text.size(); ++i) {
    char16_t c = text[i];
    if (c == u'\r') continue;
    if (c == u'\n') {
      flush();
      continue;
    }
    current.push_back(c);
    if ((format & DT_WORDBREAK) && WidthOf(dc, current) > room) {
      size_t space = current.find_last_of(u' ');
      if (space != std::u16string::npos && space > 0) {
        std::u16string rest = current.substr(space + 1);
        current.resize(space);
        flush();
        current = rest;
      }
    }
  }
  flush();
  return lines;
}

}  // namespace

int DrawTextW(HDC dc, const WCHAR* textIn, int length, RECT* rect, UINT format) {
  Dc* d = GetDcObject(dc);
  if (!d || !rect || !textIn) return 0;
  std::u16string text =
      length < 0 ? std::u16string(textIn) : std::u16string(textIn, static_cast<size_t>(length));
  if (!(format & DT_NOPREFIX)) text = StripPrefixes(text);
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  LONG lineHeight = tm.tmHeight;
  LONG room = rect->right - rect->left;
  std::vector<std::u16string> lines = Lines(dc, text, format, room);
  LONG widest = 0;
  for (auto& line : lines) {
    if (format & (DT_END_ELLIPSIS | DT_PATH_ELLIPSIS | DT_WORD_ELLIPSIS))
      line = Ellipsis(dc, line, room);
    widest = std::max(widest, WidthOf(dc, line));
  }
  LONG total = lineHeight * static_cast<LONG>(lines.size());
  if (format & DT_CALCRECT) {
    rect->right = rect->left + widest;
    rect->bottom = rect->top + total;
    return total;
  }
  LONG y = rect->top;
  if (format & DT_SINGLELINE) {
    if (format & DT_VCENTER) y = rect->top + (rect->bottom - rect->top - lineHeight) / 2;
    if (format & DT_BOTTOM) y = rect->bottom - lineHeight;
  }
  UINT oldAlign = d->s.align;
  // TextOutWide follows the context's alignment, so it is forced to left and top without
  // TA_UPDATECP for these calls and restored afterwards.
  if ((oldAlign & ~TA_UPDATECP) != (TA_LEFT | TA_TOP) || (oldAlign & TA_UPDATECP))
    SetTextAlign(dc, TA_LEFT | TA_TOP);
  UINT options = (format & DT_NOCLIP) ? 0 : ETO_CLIPPED;
  LONG top = y;
  for (const auto& line : lines) {
    LONG w = WidthOf(dc, line);
    LONG x = rect->left;
    if (format & DT_CENTER) x = rect->left + (room - w) / 2;
    if (format & DT_RIGHT) x = rect->right - w;
    TextOutWide(d, x, y, options, rect, line, nullptr);
    y += lineHeight;
  }
  if (d->s.align != oldAlign) SetTextAlign(dc, oldAlign);
  return (format & (DT_VCENTER | DT_BOTTOM)) && (format & DT_SINGLELINE) ? top - rect->top + total
                                                                         : total;
}

int DrawTextA(HDC dc, const char* text, int length, RECT* rect, UINT format) {
  if (!text) return 0;
  std::u16string wide = length < 0 ? AnsiToWide(text) : Widen(text, length);
  return DrawTextW(dc, wide.c_str(), static_cast<int>(wide.size()), rect, format);
}
