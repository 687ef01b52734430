#include "platform/drawing/dxf_reader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/drawing/dxf_builder.h"
#include "platform/drawing/dxf_kinds.h"
#include "platform/drawing/dxf_pairs.h"
#include "platform/drawing/dxf_records.h"

namespace drawing {
namespace {

// Coordinates beyond this are forged or broken, and would overflow what is drawn from them.
constexpr double kMaxMagnitude = 1e13;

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

// Feeds one record to dxflib, with the fixes that keep dxflib safe and its results whole.
class RecordFeeder {
 public:
  explicit RecordFeeder(DxfBuilder* builder) : builder_(builder) {}

  void Feed(const Record& record) {
    const std::string_view type = record[0].value;
    if (!CheckValues(record, !IsStructure(type))) return;
    if (inPolyline_ && type == "VERTEX") {
      vertices_.push_back(record);
      return;
    }
    if (inPolyline_) {
      EndPolyline(type == "SEQEND" ? &record : nullptr);
      if (type == "SEQEND") return;
    }
    if (type == "POLYLINE") {
      inPolyline_ = true;
      head_ = record;
      vertices_.clear();
      return;
    }
    if (type == "CIRCLE" || type == "ARC" || type == "TEXT" || type == "INSERT" ||
        type == "SOLID" || type == "TRACE") {
      const Normal n = NormalOf(record);
      if (!n.IsDefault() && n.x == 0 && n.y == 0) return FeedSeenFromBelow(record);
      if (!n.IsDefault() && (type == "CIRCLE" || type == "ARC"))
        return FeedEntities(record, {TiltedArc(record)});
    }
    if (type == "LWPOLYLINE" && NeedsOwnReading(record))
      return FeedEntities(record, {LightPolyline(record)});
    if (type == "DIMENSION" || type == "ARC_DIMENSION" || type == "LARGE_RADIAL_DIMENSION")
      return FeedDimension(record);
    if (type == "ACAD_TABLE") return FeedTable(record);
    if (type == "IMAGE" || type == "WIPEOUT")
      return FeedEntities(record, ImageFrame(record, type == "WIPEOUT"));
    if (type == "MLINE") return FeedEntities(record, MultiLine(record));
    if (type == "MESH") return FeedEntities(record, MeshFaces(record));
    if (type == "MULTILEADER" || type == "MLEADER")
      return FeedEntities(record, MultiLeader(record));
    if (type == "ATTDEF" || type == "ATTRIB") return FeedAttribute(record, type == "ATTDEF");
    if ((type == "SOLID" || type == "TRACE") && !Find(record, 13)) return FeedSolid(record);
    if (type == "VERTEX") return;  // no head to hang it on
    if (type == "MTEXT") return FeedMText(record);
    if (type == "HATCH") {
      builder_->FeedHatchPattern(HatchPattern(record), NormalOf(record));
      return FeedHatch(record);
    }
    FeedPairs(record);
  }

  // Ends what the last record began.
  void Finish() {
    if (inPolyline_) EndPolyline(nullptr);
  }

 private:
  // A polyline goes to dxflib as it came, unless it is one we read ourselves.
  void EndPolyline(const Record* end) {
    inPolyline_ = false;
    std::vector<Entity> entities;
    if (PolylineSequence(head_, vertices_, &entities)) {
      FeedEntities(head_, std::move(entities));
    } else {
      FeedPairs(head_);
      for (const Record& v : vertices_) FeedPairs(v);
      if (end != nullptr) FeedPairs(*end);
    }
    vertices_.clear();
  }

  // Entities built here reach the drawing through dxflib, in file order, with the record's
  // layer, colour and linetype.
  void FeedEntities(const Record& record, std::vector<Entity> entities) {
    for (Entity& e : entities)
      if (builder_->FeedEntity(std::move(e))) FeedCommon(record);
  }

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
    else if (type == "LTYPE" && code == 73)
      limit = CountOf(record, 49);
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

  // dxflib builds a hatch's boundary edges from the groups it meets and leaves unset what an
  // edge lacks, and the kind of edge between loops: a field left unset is whatever the stack
  // held, and the same file draws differently from one run to the next. Here every edge
  // starts from zeros: of no kind until its group 72 says, then with the fields of its kind
  // (those that end an edge excepted). In a loop of vertices group 72 only flags bulges, but
  // dxflib takes it for the kind too: it gets 0, so the vertices stay one.
  void FeedHatch(const Record& record) {
    bool polylineLoop = false;
    for (size_t i = 0; i < record.size(); ++i) {
      const DxfPair& p = record[i];
      std::string value = ValueFor(record, p);
      int v = 0;
      ParseDxfInt(value, &v);
      if (p.code == 72 && polylineLoop) value = "0";
      builder_->Feed(p.code, value);
      if (i == 0) builder_->Feed(92, "0");
      if (p.code == 92) polylineLoop = (v & 2) != 0;
      if (i == 0 || p.code == 92 || p.code == 93 || p.code == 78 || p.code == 98)
        builder_->Feed(72, "0");
      if (p.code == 72 && !polylineLoop)
        for (int code : EdgeFields(v)) builder_->Feed(code, "0");
    }
  }

  static std::vector<int> EdgeFields(int kind) {
    switch (kind) {
      case 1:
        return {10, 20, 11};  // 21 ends a line
      case 2:
        return {10, 20, 40, 50, 51};  // 73 ends an arc
      case 3:
        return {10, 20, 11, 21, 40, 50, 51};
      case 4:
        return {94, 73, 74, 95, 96, 97, 12, 22, 13, 23};
      default:
        return {};
    }
  }

  void FeedCommon(const Record& record) {
    for (const DxfPair& p : record)
      if (p.code == 8 || p.code == 62 || p.code == 420 || p.code == 370 || p.code == 67 ||
          p.code == 6 || p.code == 48)
        builder_->Feed(p.code, ValueFor(record, p));
  }

  // A dimension is drawn through its block, which holds its lines, arrows and text where
  // they stand: an insert of that block at its insertion point (the origin as a rule). A
  // table too, at its own insertion point.
  void FeedDimension(const Record& record) { FeedBlockOf(record, 12); }
  void FeedTable(const Record& record) { FeedBlockOf(record, 10); }

  // An insert of the record's block (group 2) at the point of group `xCode`.
  void FeedBlockOf(const Record& record, int xCode) {
    const DxfPair* block = Find(record, 2);
    if (block == nullptr || block->value.empty()) return;
    builder_->Feed(0, "INSERT");
    FeedCommon(record);
    builder_->Feed(2, std::string(block->value));
    const DxfPair* x = Find(record, xCode);
    const DxfPair* y = Find(record, xCode + 10);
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

  // An entity whose own system looks up from below: x runs the other way, and angles turn
  // the other way round. Its pairs go on in world terms.
  void FeedSeenFromBelow(const Record& record) {
    const std::string_view type = record[0].value;
    if (type == "SOLID" || type == "TRACE") {
      if (!Find(record, 13)) {
        Record whole = record;
        const DxfPair* x = Find(record, 12);
        const DxfPair* y = Find(record, 22);
        whole.push_back({13, x ? x->value : "0"});
        whole.push_back({23, y ? y->value : "0"});
        return FeedSeenFromBelow(whole);
      }
    }
    auto number = [](double v) {
      char text[32];
      std::snprintf(text, sizeof text, "%.17g", v);
      return std::string(text);
    };
    const bool isArc = type == "ARC";
    for (const DxfPair& p : record) {
      double v = 0;
      const bool isNumber = ParseDxfDouble(p.value, &v);
      std::string value = ValueFor(record, p);
      if (p.code == 230) {
        value = "1";
      } else if (isNumber && p.code >= 10 && p.code <= 13) {
        value = number(-v);
      } else if (isNumber && isArc && (p.code == 50 || p.code == 51)) {
        const double other = DoubleOf(record, p.code == 50 ? 51 : 50, p.code == 50 ? 360 : 0);
        value = number(180 - other);  // the arc runs the other way round: its ends swap
      } else if (isNumber && p.code == 50) {
        value = number(type == "TEXT" ? 180 - v : -v);
      } else if (isNumber && p.code == 41 && type == "INSERT") {
        value = number(-v);
      }
      builder_->Feed(p.code, value);
    }
    if (type == "INSERT" && !Find(record, 41)) builder_->Feed(41, "-1");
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
  Record head_;
  std::vector<Record> vertices_;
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
  feeder.Finish();
  builder.Feed(0, "EOF");
  builder.Finish();
  return true;
}

}  // namespace drawing
