// Fonts of a drawing mapped to faces pictures can name: TrueType fonts by their family, shape
// (SHX) fonts to a narrow sans face, as no single-stroke face is at hand.
#pragma once

#include <string_view>

#include "platform/drawing/drawing_model.h"

namespace drawing {

// From a STYLE's font file ("arial.ttf", "romans.shx", "txt") or a family name ("Arial").
FontChoice FontForFile(std::string_view file);

// From an MTEXT font switch: "\f" gives a family, bold and italic; "\F" a file.
FontChoice FontForFamily(std::string_view family, bool bold, bool italic);

// Heights of the face the font is drawn in, as shares of its em.
struct FaceMetrics {
  double capital = 0.729;   // capital letters
  double ascender = 0.760;  // tall lower-case letters
  double descender = 0.236;
};
FaceMetrics MetricsOf(const FontChoice& font);

}  // namespace drawing
