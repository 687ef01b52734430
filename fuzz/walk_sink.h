// What the drawing fuzz targets share: the GUI application that texts need, fontconfig's caches
// left out of leak reports, and a sink that takes every primitive and keeps nothing. Included
// by one source of each target.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/drawing/walker.h"
#include "tests/common/gui_app.h"

// Fontconfig keeps caches for the life of the process; not a leak of ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

// Texts are measured in fonts, which need the GUI application.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  OffscreenGuiApp();
  return 0;
}

class NullSink final : public drawing::PrimitiveSink {
 public:
  void Polyline(const std::vector<drawing::Point>&, COLORREF, double) override {}
  void Polygons(const std::vector<drawing::Point>&, const std::vector<std::uint32_t>&,
                COLORREF) override {}
  void Circle(drawing::Point, double, COLORREF, double) override {}
  void Dot(drawing::Point, COLORREF) override {}
  void Text(const drawing::TextRun&, COLORREF) override {}
};
