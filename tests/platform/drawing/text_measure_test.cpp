// Texts measured in a program without the toolkit's application object, where the graphics
// layer can't measure: widths fall back to a narrow face's, never zero, and a failed measure
// is not kept.
#include "platform/drawing/text_measure.h"

#include <gtest/gtest.h>

#include <cmath>

namespace drawing {
namespace {

TEST(TextMeasureWithoutToolkit, FallsBackToANarrowFacesWidths) {
  const FontChoice fonts[] = {FontChoice{}, FontChoice{"Arial Narrow", true, true}};
  for (const FontChoice& font : fonts) {
    for (int pass = 0; pass < 2; ++pass) {
      EXPECT_DOUBLE_EQ(TextAdvance(font, ""), 0);
      EXPECT_NEAR(TextAdvance(font, "abc"), 1.8, 1e-9) << font.face;
      EXPECT_NEAR(TextAdvance(font, "W"), 0.6, 1e-9) << font.face;
    }
  }
}

}  // namespace
}  // namespace drawing
