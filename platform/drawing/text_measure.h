// Widths of texts in the fonts that draw them, measured by the graphics layer.
#pragma once

#include <string_view>

#include "platform/drawing/drawing_model.h"

namespace drawing {

// How far `text` (ANSI) advances in `font` when its capitals are 1 high, at width factor 1.
double TextAdvance(const FontChoice& font, std::string_view text);

}  // namespace drawing
