// Opens arbitrary bytes as a drawing and draws every block it reports, into a thumbnail-sized
// 8-bit DIB section and through the walker alone.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/drawing/components.h"
#include "tests/platform/drawing/dib_surface.h"
#include "walk_sink.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ComPtr<drawing::Document> doc(new drawing::Document());
  ComPtr<drawing::Display> display(new drawing::Display());
  if (FAILED(doc->OpenBytes({reinterpret_cast<const char*>(data), size}))) return 0;
  static DibSurface surface(48, 48, 8);
  LONG count = 0;
  doc->GetBlockCount(&count);
  doc->SetBlockMode(1);
  for (LONG i = 0; i < count && i < 64; ++i) {
    double width = 0, height = 0;
    Bstr name;
    doc->GetBlockInfo(i, name.Put(), 0, 0, nullptr, &width, &height, nullptr);
    doc->SetCurrentBlock(i);
    const double fit = width > 0 && height > 0 ? std::min(47 / width, 47 / height) : 1;
    display->DrawDocument(surface.dc(), doc.Get(), 0, 0, 0, 47, 47, 0, 0, fit, fit);
    NullSink sink;
    const drawing::Block* block = doc->BlockToDraw();
    drawing::WalkBlock(*doc->drawing(), *block, drawing::Matrix::Scale(fit, fit), {}, false, &sink);
  }
  return 0;
}
