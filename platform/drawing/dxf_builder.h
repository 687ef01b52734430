// Builds a Drawing from DXF group pairs through dxflib. dxflib's callbacks stay inside this
// builder; what feeds it has checked every pair first. Pairs are collected, then read by
// dxflib in one go when Finish is called.
#pragma once

#include <memory>
#include <string_view>

#include "platform/drawing/drawing_model.h"
#include "platform/drawing/dxf_records.h"
#include "platform/drawing/read_limits.h"

namespace drawing {

class DxfBuilder {
 public:
  DxfBuilder(Drawing* drawing, const ReadLimits& limits);
  ~DxfBuilder();
  DxfBuilder(const DxfBuilder&) = delete;
  DxfBuilder& operator=(const DxfBuilder&) = delete;

  void Feed(int code, std::string_view value);
  // An entity read without dxflib: it takes its place among dxflib's, and the common groups
  // fed next (layer, colour, linetype) are its own. False when it is beyond what is kept: then
  // feed nothing of it.
  bool FeedEntity(Entity entity);
  // The pattern and the normal of the HATCH fed next (dxflib reads neither).
  void FeedHatchPattern(std::vector<HatchLine> lines, const Normal& normal);
  // Ends the last entity, ties inserts to their blocks and lists the blocks to report.
  void Finish();

 private:
  class Adapter;
  std::unique_ptr<Adapter> adapter_;
};

}  // namespace drawing
