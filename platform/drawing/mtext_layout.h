// Multiline texts: their inline formatting read, their words wrapped at the text's width and
// laid out in pieces of one format each.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/drawing/drawing_model.h"

namespace drawing {

struct MTextFormat {
  double height = 1;
  double width = 0;    // of the box: lines wrap at it; 0 or less: no wrapping
  int attachment = 1;  // 1 top left ... 9 bottom right
  double lineSpacing = 1;
  int font = 0;
  double widthFactor = 1;
  double oblique = 0;  // radians
};

// What the layout needs of the drawing: fonts by their index, an index for a font named in
// the text, the widths of texts, and texts converted to ANSI.
struct MTextContext {
  std::function<int(const FontChoice&)> fontIndex;
  std::function<const FontChoice&(int)> fontOf;
  std::function<double(const FontChoice&, std::string_view)> advance;
  std::function<std::string(const std::string&)> toAnsi;
};

// Lays `text` out from its insertion point; at most `maxPieces` pieces are made.
std::vector<TextPiece> LayOutMText(std::string_view text, const MTextFormat& format,
                                   const MTextContext& context, size_t maxPieces = SIZE_MAX);

}  // namespace drawing
