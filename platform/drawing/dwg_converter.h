// DWG drawings: recognised by their first bytes and turned into DXF by the converter, a separate
// node program over LibreDWG's WebAssembly build, started once for every drawing (a trap leaves
// the module unusable). What it writes goes to a temporary file, read back and removed.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "platform/drawing/drawing_model.h"
#include "platform/win/hresult.h"

namespace drawing {

// True when the bytes begin as a DWG drawing of any version: "AC10xx" (R2.5 to 2018 and later),
// "AC1500", and the early ones "AC1.2", "AC1.40", "AC1.50", "AC2.10", "AC2.21", "AC2.22", "MC0.0".
bool LooksLikeDwg(std::string_view bytes);
// As many first bytes as LooksLikeDwg needs.
constexpr size_t kDwgSignatureBytes = 6;

struct ConverterLimits {
  std::chrono::milliseconds timeout{60'000};
  long long maxResidentBytes = 2LL << 30;  // about ten times what a large drawing takes
};
// The limits of the conversions that follow (tests shorten them).
void SetConverterLimits(const ConverterLimits& limits);
ConverterLimits GetConverterLimits();

// The folder of the converter (convert.mjs beside its installed package, and a link to the node
// found when it was installed): $KV_DWG_CONVERTER, else the folder fixed when this was built.
std::string ConverterFolder();

// Converts the DWG drawing at a host path into DXF text. kDrawingConverterMissing when node or
// the converter is not there; kNotADrawing when the converter refused the drawing, trapped,
// crashed, ran out of time or memory, or wrote no complete DXF.
HRESULT ConvertDwg(const std::string& path, std::string* dxf);

// Reads what the converter wrote into *drawing: kNotADrawing unless it is ASCII DXF that ends
// with its "EOF" (a converter stopped halfway leaves a file cut short). Needs no converter.
HRESULT ReadConvertedDxf(std::string_view dxf, Drawing* drawing);

}  // namespace drawing
