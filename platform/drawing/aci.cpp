/*
 * Builds the 256-entry ACI colour table on the first call and looks indices up in it. Indices 0-9
 * come from a fixed list, 10-249 from HueEntry's conversion of hue, brightness and saturation to
 * RGB, and 250-255 from six grey levels.
 */
#include "platform/drawing/aci.h"

#include <array>
#include <cmath>

namespace drawing {
namespace {

// 10-249: 24 hues 15 degrees apart; in each run of ten, five brightness steps, each saturated
// then half-saturated. 250-255: greys. Values are cut toward zero as the table has them.
COLORREF HueEntry(int index) {
  static constexpr double kValues[] = {255, 165, 127, 76, 38};
  // For index 11: step 1, hue 0, brightness 255, saturation 0.5, so p and t are 127.5, cut to 127,
  // and the result is RGB(255, 127, 127).
  const int step = index - 10;
  const double hue = (step / 10) * 15.0;
  const double value = kValues[(step % 10) / 2];
  const double saturation = (step % 2) ? 0.5 : 1.0;
  // Hue stays below 360 (345 at index 249), so the sector is 0-5 and the default case is sector 5.
  const int sector = static_cast<int>(hue / 60.0);
  const double f = hue / 60.0 - sector;
  const double p = value * (1 - saturation);
  const double q = value * (1 - saturation * f);
  const double t = value * (1 - saturation * (1 - f));
  double r = 0, g = 0, b = 0;
  switch (sector) {
    case 0:
      r = value, g = t, b = p;
      break;
    case 1:
      r = q, g = value, b = p;
      break;
    case 2:
      r = p, g = value, b = t;
      break;
    case 3:
      r = p, g = q, b = value;
      break;
    case 4:
      r = t, g = p, b = value;
      break;
    default:
      r = value, g = p, b = q;
      break;
  }
  return RGB(static_cast<BYTE>(r), static_cast<BYTE>(g), static_cast<BYTE>(b));
}

std::array<COLORREF, 256> MakeTable() {
  std::array<COLORREF, 256> table{};
  constexpr COLORREF kFirst[] = {
      RGB(0, 0, 0),   RGB(255, 0, 0),   RGB(255, 255, 0),   RGB(0, 255, 0),     RGB(0, 255, 255),
      RGB(0, 0, 255), RGB(255, 0, 255), RGB(255, 255, 255), RGB(128, 128, 128), RGB(192, 192, 192)};
  for (int i = 0; i < 10; ++i) table[i] = kFirst[i];
  for (int i = 10; i < 250; ++i) table[i] = HueEntry(i);
  constexpr BYTE kGreys[] = {51, 91, 132, 173, 214, 255};
  for (int i = 0; i < 6; ++i) table[250 + i] = RGB(kGreys[i], kGreys[i], kGreys[i]);
  return table;
}

}  // namespace

COLORREF AciToRgb(int index) {
  // Built once, on the first call.
  static const std::array<COLORREF, 256> table = MakeTable();
  return index >= 1 && index <= 255 ? table[index] : RGB(0, 0, 0);
}

}  // namespace drawing
