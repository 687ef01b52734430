#include "platform/drawing/dxf_reader.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/drawing/dxf_builder.h"
#include "platform/drawing/dxf_pairs.h"

namespace drawing {
namespace {

// Coordinates beyond this are forged or broken, and would overflow what is drawn from them.
constexpr double kMaxMagnitude = 1e13;

using Record = std::vector<DxfPair>;  // a 0-group and the pairs up to the next one

bool IsStructure(std::string_view type) {
  return type == "SECTION" || type == "ENDSEC" || type == "TABLE" || type == "ENDTAB" ||
         type == "BLOCK" || type == "ENDBLK" || type == "SEQEND";
}

size_t CountOf(const Record& r, int code) {
  return static_cast<size_t>(
      std::count_if(r.begin(), r.end(), [code](const DxfPair& p) { return p.code == code; }));
}

const DxfPair* Find(const Record& r, int code) {
  for (const DxfPair& p : r)
    if (p.code == code) return &p;
  return nullptr;
}

int IntOf(const Record& r, int code, int fallback) {
  const DxfPair* p = Find(r, code);
  int v = fallback;
  return p && ParseDxfInt(p->value, &v) ? v : fallback;
}

// Feeds one record to dxflib, with the fixes that keep dxflib safe and its results whole.
class RecordFeeder {
 public:
  explicit RecordFeeder(DxfBuilder* builder) : builder_(builder) {}

  void Feed(const Record& record) {
    const std::string_view type = record[0].value;
    if (!CheckValues(record, !IsStructure(type))) return;
    if (type == "DIMENSION") return FeedDimension(record);
    if (type == "ATTDEF" || type == "ATTRIB") return FeedAttribute(record, type == "ATTDEF");
    if ((type == "SOLID" || type == "TRACE") && !Find(record, 13)) return FeedSolid(record);
    if (type == "VERTEX" && !inPolyline_) return;  // no head to hang it on
    if (type == "POLYLINE")
      inPolyline_ = true;
    else if (type != "VERTEX")
      inPolyline_ = false;
    if (type == "MTEXT") return FeedMText(record);
    FeedPairs(record);
  }

 private:
  // Integers must be int32 and counts no larger than what the record holds (dxflib sizes its
  // arrays by them); entity coordinates must be finite and sane, else the entity goes.
  bool CheckValues(const Record& record, bool dropWhenBad) {
    for (const DxfPair& p : record) {
      double d = 0;
      if (DxfTypeOf(p.code) == DxfValueType::kDouble &&
          (!ParseDxfDouble(p.value, &d) || std::fabs(d) > kMaxMagnitude) && dropWhenBad)
        return false;
    }
    return true;
  }

  // The value dxflib gets for a pair of this record.
  std::string ValueFor(const Record& record, const DxfPair& p) {
    switch (DxfTypeOf(p.code)) {
      case DxfValueType::kInt: {
        int v = 0;
        if (!ParseDxfInt(p.value, &v)) v = 0;
        const int limit = CountLimit(record, p.code);
        if (limit >= 0) v = std::clamp(v, 0, limit);
        return std::to_string(v);
      }
      case DxfValueType::kDouble: {
        double d = 0;
        if (!ParseDxfDouble(p.value, &d) || std::fabs(d) > kMaxMagnitude) return "0";
        return std::string(p.value);
      }
      default:
        return std::string(p.value);
    }
  }

  // For the count groups dxflib allocates by: the number of items the record really holds
  // (-1 for other groups).
  static int CountLimit(const Record& record, int code) {
    const std::string_view type = record[0].value;
    size_t limit = SIZE_MAX;
    if (type == "LWPOLYLINE" && code == 90)
      limit = CountOf(record, 10);
    else if (type == "SPLINE" && code == 72)
      limit = CountOf(record, 40);
    else if (type == "SPLINE" && code == 73)
      limit = CountOf(record, 10);
    else if (type == "SPLINE" && code == 74)
      limit = CountOf(record, 11);
    else if (type == "LEADER" && code == 76)
      limit = CountOf(record, 10);
    else if (type == "HATCH" &&
             (code == 91 || code == 93 || code == 95 || code == 96 || code == 97 || code == 98))
      limit = record.size();
    return limit == SIZE_MAX ? -1 : static_cast<int>(std::min<size_t>(limit, INT32_MAX));
  }

  void FeedPairs(const Record& record) {
    for (const DxfPair& p : record) builder_->Feed(p.code, ValueFor(record, p));
  }

  void FeedCommon(const Record& record) {
    for (const DxfPair& p : record)
      if (p.code == 8 || p.code == 62 || p.code == 420 || p.code == 370 || p.code == 67)
        builder_->Feed(p.code, ValueFor(record, p));
  }

  // A dimension is drawn through its block, which holds its lines, arrows and text where
  // they stand: an insert of that block at its insertion point (the origin as a rule).
  void FeedDimension(const Record& record) {
    const DxfPair* block = Find(record, 2);
    if (block == nullptr || block->value.empty()) return;
    builder_->Feed(0, "INSERT");
    FeedCommon(record);
    builder_->Feed(2, std::string(block->value));
    const DxfPair* x = Find(record, 12);
    const DxfPair* y = Find(record, 22);
    builder_->Feed(10, x ? ValueFor(record, *x) : "0");
    builder_->Feed(20, y ? ValueFor(record, *y) : "0");
  }

  // Hidden attributes are not drawn. A definition goes to dxflib as an attribute after a
  // sequence end, which tells the builder it belongs to no insert. Both keep their vertical
  // alignment in group 74, which dxflib reads from 73.
  void FeedAttribute(const Record& record, bool definition) {
    if (IntOf(record, 70, 0) & 1) return;
    if (definition) builder_->Feed(0, "SEQEND");
    builder_->Feed(0, "ATTRIB");
    for (size_t i = 1; i < record.size(); ++i) {
      const DxfPair& p = record[i];
      if (p.code == 73) continue;
      builder_->Feed(p.code == 74 ? 73 : p.code, ValueFor(record, p));
    }
  }

  // An MTEXT's embedded object (group 101) repeats its position, direction and height in its
  // own terms; the text's are those before it.
  void FeedMText(const Record& record) {
    const auto end =
        std::find_if(record.begin(), record.end(), [](const DxfPair& p) { return p.code == 101; });
    if (end == record.end()) return FeedPairs(record);
    FeedPairs(Record(record.begin(), end));
  }

  // A solid of three corners: the fourth is the third.
  void FeedSolid(const Record& record) {
    FeedPairs(record);
    const DxfPair* x = Find(record, 12);
    const DxfPair* y = Find(record, 22);
    builder_->Feed(13, x ? ValueFor(record, *x) : "0");
    builder_->Feed(23, y ? ValueFor(record, *y) : "0");
  }

  DxfBuilder* builder_;
  bool inPolyline_ = false;
};

}  // namespace

bool ReadDxf(std::string_view text, Drawing* drawing, const ReadLimits& limits) {
  std::vector<DxfPair> pairs;
  bool ended = false;
  if (!SplitDxfPairs(text, &pairs, &ended)) return false;
  *drawing = Drawing();
  DxfBuilder builder(drawing, limits);
  RecordFeeder feeder(&builder);
  Record record;
  for (const DxfPair& p : pairs) {
    if (p.code == 0 && !record.empty()) {
      feeder.Feed(record);
      record.clear();
    }
    if (record.empty() && p.code != 0) continue;  // stray pairs before any 0-group
    record.push_back(p);
  }
  if (!record.empty() && ended) feeder.Feed(record);  // else it may be cut short
  builder.Feed(0, "EOF");
  builder.Finish();
  return true;
}

}  // namespace drawing
