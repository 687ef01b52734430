#include "platform/drawing/text_measure.h"

#include <array>
#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "platform/drawing/font_map.h"
#include "platform/gdi/gdi.h"
#include "platform/win/codepage.h"

namespace drawing {
namespace {

// Texts are measured at this em, where rounding each advance to a whole unit costs nothing.
constexpr int kMeasureEm = 1000;

// Advances add up character by character (the graphics layer doesn't kern), so each font keeps
// the advance of every single-byte character once measured.
class Measurer {
 public:
  Measurer() : dc_(CreateCompatibleDC(nullptr)) {}
  ~Measurer() {
    if (old_ != nullptr) SelectObject(dc_, old_);
    for (auto& [key, font] : fonts_) DeleteObject(font.handle);
    DeleteDC(dc_);
  }
  Measurer(const Measurer&) = delete;
  Measurer& operator=(const Measurer&) = delete;

  double Advance(const FontChoice& choice, std::string_view text) {
    std::lock_guard<std::mutex> lock(mutex_);
    Font& font = FontFor(choice);
    const double toCapitals = 1.0 / (kMeasureEm * MetricsOf(choice).capital);
    double units = 0;
    for (char c : text) {
      const auto byte = static_cast<unsigned char>(c);
      if (IsDBCSLeadByte(byte)) {  // pairs of bytes
        const int whole = Measure(font, text);
        return whole < 0 ? Guess(text) : whole * toCapitals;
      }
      if (font.advances[byte] < 0) {
        const int one = Measure(font, std::string_view(&c, 1));
        if (one < 0) return Guess(text);  // not kept: a later measure may work
        font.advances[byte] = one;
      }
      units += font.advances[byte];
    }
    return units * toCapitals;
  }

 private:
  struct Font {
    HFONT handle = nullptr;
    std::array<int, 256> advances;
  };

  Font& FontFor(const FontChoice& choice) {
    const std::string key = choice.face + (choice.bold ? "|b" : "|") + (choice.italic ? "i" : "");
    auto [it, added] = fonts_.try_emplace(key);
    if (added) {
      it->second.advances.fill(-1);
      it->second.handle =
          CreateFontA(-kMeasureEm, 0, 0, 0, choice.bold ? FW_BOLD : FW_NORMAL,
                      choice.italic ? 1 : 0, 0, 0, ANSI_CHARSET, OUT_TT_PRECIS, CLIP_DEFAULT_PRECIS,
                      DEFAULT_QUALITY, VARIABLE_PITCH | FF_SWISS, choice.face.c_str());
    }
    return it->second;
  }

  // The advance at kMeasureEm, or -1 when the graphics layer can't measure (no font, or a
  // program without the toolkit's application object).
  int Measure(const Font& font, std::string_view text) {
    if (font.handle == nullptr) return -1;
    HGDIOBJ old = SelectObject(dc_, font.handle);
    if (old_ == nullptr) old_ = old;
    SIZE size{0, 0};
    if (!GetTextExtentPoint32A(dc_, text.data(), static_cast<int>(text.size()), &size) ||
        size.cx < 0)
      return -1;
    return size.cx;
  }

  // Without a measure, the width of a narrow sans face: 0.6 capital heights a character.
  static double Guess(std::string_view text) { return 0.6 * static_cast<double>(text.size()); }

  std::mutex mutex_;
  HDC dc_;
  HGDIOBJ old_ = nullptr;
  std::map<std::string, Font> fonts_;
};

}  // namespace

double TextAdvance(const FontChoice& font, std::string_view text) {
  if (text.empty()) return 0;
  static Measurer measurer;
  return measurer.Advance(font, text);
}

}  // namespace drawing
