// Reads arbitrary bytes as the DWG converter's output, the way a converted drawing is read (no
// converter is started), and walks the model space and every block it reports, with extents.
//
// Kept corpus (corpus/dwg_output): r14-converted is what the converter wrote for a real R14
// drawing; cut-short stops in its entities; absurd-tables claims billions of table entries,
// layers and handles beyond any range, and a block that inserts itself.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/drawing/dwg_converter.h"
#include "platform/drawing/walker.h"
#include "walk_sink.h"

namespace {

void Walk(const drawing::Drawing& parsed, const drawing::Block& block) {
  const drawing::Extents extents = drawing::BlockExtents(parsed, block);
  const double side = std::max(extents.Width(), extents.Height());
  const double fit = side > 0 ? 47 / side : 1;
  NullSink sink;
  drawing::WalkBlock(parsed, block, drawing::Matrix::Scale(fit, fit), {}, false, &sink, {},
                     &extents);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  drawing::Drawing parsed;
  const std::string_view dxf(reinterpret_cast<const char*>(data), size);
  if (FAILED(drawing::ReadConvertedDxf(dxf, &parsed))) return 0;
  Walk(parsed, parsed.modelSpace);
  for (std::size_t i = 0; i < parsed.reported.size() && i < 64; ++i) {
    const int index = parsed.reported[i];
    if (index >= 0 && static_cast<std::size_t>(index) < parsed.blocks.size())
      Walk(parsed, parsed.blocks[static_cast<std::size_t>(index)]);
  }
  return 0;
}
