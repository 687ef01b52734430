/*
 * Builds an enhanced metafile in memory. RecordBody assembles a record's fields, Record frames
 * them with type and padded size, and Finish appends EOF and prepends the header. The first time
 * an object is selected, it gets a handle-table index and a creation record; stock objects are
 * referenced by their stock index instead. Every live recorder sits in a global list, so
 * ForgetInAllRecorders can write a delete record in each one and free the index for reuse.
 */
#include "platform/gdi/recorder.h"

#include <algorithm>
#include <cstring>

#include "platform/win/le.h"

namespace gdi {
namespace {

std::vector<Recorder*>& LiveRecorders() {
  // The list is allocated once and never deleted, so recorders destroyed late can still remove
  // themselves.
  static auto* live = new std::vector<Recorder*>;
  return *live;
}

}  // namespace

RecordBody& RecordBody::U32(uint32_t v) {
  bytes_.resize(bytes_.size() + 4);
  PutU32(bytes_.data() + bytes_.size() - 4, v);
  return *this;
}

RecordBody& RecordBody::U16(uint16_t v) {
  bytes_.resize(bytes_.size() + 2);
  PutU16(bytes_.data() + bytes_.size() - 2, v);
  return *this;
}

RecordBody& RecordBody::F32(float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, 4);
  return U32(bits);
}

RecordBody& RecordBody::Rect(const QRect& r) {
  return I32(r.left()).I32(r.top()).I32(r.right()).I32(r.bottom());
}

RecordBody& RecordBody::Bytes(const void* data, size_t size) {
  const auto* p = static_cast<const BYTE*>(data);
  bytes_.insert(bytes_.end(), p, p + size);
  return *this;
}

RecordBody& RecordBody::Pad4() {
  while (bytes_.size() % 4) bytes_.push_back(0);
  return *this;
}

Recorder::Recorder(SIZEL devicePixels, SIZEL deviceMillimetres, std::optional<RECTL> frame,
                   std::u16string description)
    : devicePixels_(devicePixels),
      deviceMillimetres_(deviceMillimetres),
      frame_(frame),
      description_(std::move(description)) {
  LiveRecorders().push_back(this);
}

Recorder::~Recorder() { std::erase(LiveRecorders(), this); }

void ForgetInAllRecorders(const Object* object) {
  for (Recorder* r : LiveRecorders()) r->Forget(object);
}

void Recorder::Record(DWORD type, std::initializer_list<int32_t> values) {
  RecordBody body;
  // Each value becomes one 32-bit field.
  for (int32_t v : values) body.I32(v);
  Record(type, body);
}

void Recorder::Record(DWORD type, const RecordBody& body) {
  // The body is rounded up to 4 bytes: a 5-byte body takes 8, giving a record size of 16.
  size_t padded = (body.size() + 3) & ~size_t{3};
  size_t at = bytes_.size();
  // resize zero-fills the padding bytes.
  bytes_.resize(at + 8 + padded, 0);
  PutU32(bytes_.data() + at, type);
  PutU32(bytes_.data() + at + 4, static_cast<uint32_t>(8 + padded));
  if (body.size()) std::memcpy(&bytes_[at + 8], body.bytes().data(), body.size());
  ++records_;
}

void Recorder::AddBounds(const QRect& box) {
  bounds_ = hasBounds_ ? bounds_.united(box) : box;
  hasBounds_ = true;
}

void Recorder::Select(const Object& object) {
  // Bitmaps and regions are never recorded as selections.
  if (object.kind == Kind::Bitmap || object.kind == Kind::Region) return;
  // Stock objects are referenced by flag plus stock index and need no creation record.
  uint32_t index = object.stock ? (ENHMETA_STOCK_OBJECT | static_cast<uint32_t>(object.stockIndex))
                                : IndexFor(object);
  Record(object.kind == Kind::Palette ? emr::SELECTPALETTE : emr::SELECTOBJECT,
         {static_cast<int32_t>(index)});
}

void Recorder::Forget(const Object* object) {
  auto it = indices_.find(object);
  if (it == indices_.end()) return;
  Record(emr::DELETEOBJECT, {static_cast<int32_t>(it->second)});
  used_[it->second] = false;
  indices_.erase(it);
}

uint32_t Recorder::IndexFor(const Object& object) {
  auto it = indices_.find(&object);
  if (it != indices_.end()) return it->second;
  // Index 0 is never handed out, and the lowest free slot from 1 is reused first.
  uint32_t index = 1;
  while (index < used_.size() && used_[index]) ++index;
  // A slot is appended only when every existing one from 1 is taken.
  if (index == used_.size()) used_.push_back(false);
  used_[index] = true;
  indices_[&object] = index;
  WriteCreate(object, index);
  return index;
}

void Recorder::WriteCreate(const Object& object, uint32_t index) {
  RecordBody body;
  body.U32(index);
  switch (object.kind) {
    case Kind::Pen: {
      const auto& pen = static_cast<const Pen&>(object);
      if (!pen.extended) {
        // Records the style, the width as the pen's x extent, a y extent of 0, then the colour.
        body.U32(pen.style).I32(pen.width).I32(0).U32(pen.color);
        Record(emr::CREATEPEN, body);
        return;
      }
      body.U32(0).U32(0).U32(0).U32(0);  // no brush bitmap
      body.U32(pen.style).U32(static_cast<uint32_t>(pen.width)).U32(pen.brushStyle);
      body.U32(pen.color).U32(0).U32(static_cast<uint32_t>(pen.userStyle.size()));
      for (DWORD d : pen.userStyle) body.U32(d);
      Record(emr::EXTCREATEPEN, body);
      return;
    }
    case Kind::Brush: {
      const auto& brush = static_cast<const Brush&>(object);
      if (!brush.packed.empty()) {
        // The packed DIB: header and colours, then rows.
        BITMAPINFOHEADER h;
        std::memcpy(&h, brush.packed.data(), sizeof h);
        // The info size is recomputed as if the header were 40 bytes long, then capped by the
        // bytes actually held.
        size_t infoSize = 40 + DibColorCount(h) * 4 + (h.biCompression == BI_BITFIELDS ? 12 : 0);
        infoSize = std::min(infoSize, brush.packed.size());
        size_t bitsSize = brush.packed.size() - infoSize;
        // Offsets count from the record start: 8 bytes of type and size, then 24 of fields (index,
        // usage, and two offset/size pairs).
        uint32_t offBmi = 8 + 24;
        body.U32(DIB_RGB_COLORS).U32(offBmi).U32(static_cast<uint32_t>(infoSize));
        body.U32(static_cast<uint32_t>(offBmi + infoSize)).U32(static_cast<uint32_t>(bitsSize));
        body.Bytes(brush.packed.data(), brush.packed.size());
        Record(emr::CREATEDIBPATTERNBRUSHPT, body);
        return;
      }
      // A pattern brush without a packed DIB is recorded as a solid brush of its colour.
      UINT style = brush.style == BS_PATTERN ? BS_SOLID : brush.style;
      body.U32(style).U32(brush.color).U32(static_cast<uint32_t>(brush.hatch));
      Record(emr::CREATEBRUSHINDIRECT, body);
      return;
    }
    case Kind::Font: {
      const auto& font = static_cast<const Font&>(object);
      BYTE block[emr::kLogFontPanoseSize] = {};
      std::memcpy(block, &font.log, sizeof font.log);
      // The full name repeats the face name.
      std::memcpy(block + sizeof font.log, font.log.lfFaceName, sizeof font.log.lfFaceName);
      body.Bytes(block, sizeof block);
      Record(emr::EXTCREATEFONTINDIRECTW, body);
      return;
    }
    case Kind::Palette: {
      const auto& palette = static_cast<const Palette&>(object);
      // The entry count is written as a 16-bit field, followed by each entry's four bytes.
      body.U16(0x300).U16(static_cast<uint16_t>(palette.entries.size()));
      for (const auto& e : palette.entries) body.Bytes(&e, 4);
      Record(emr::CREATEPALETTE, body);
      return;
    }
    default:
      return;
  }
}

std::vector<BYTE> Recorder::Finish() {
  // The EOF record has no palette entries, and its last field repeats the record's own size.
  Record(emr::EOF_, {0, 16, static_cast<int32_t>(emr::kEofSize)});
  size_t descBytes = description_.size() * 2;
  size_t headerSize = emr::kHeaderSize + ((descBytes + 3) & ~size_t{3});
  std::vector<BYTE> out(headerSize, 0);
  QRect b = hasBounds_ ? bounds_ : QRect();
  // With no bounds recorded, the box is the empty {0, 0, -1, -1}.
  RECTL bounds = hasBounds_ ? RECTL{b.left(), b.top(), b.right(), b.bottom()} : RECTL{0, 0, -1, -1};
  RECTL frame;
  if (frame_) {
    frame = *frame_;
  } else if (hasBounds_) {
    // Device pixels to 0.01 mm through the reference device's size.
    auto fx = [&](LONG v) {
      // Converts 1000 pixels on a device 1920 pixels and 320 mm wide to 1000*320*100/1920 = 16666.
      return static_cast<LONG>(int64_t{v} * deviceMillimetres_.cx * 100 / devicePixels_.cx);
    };
    auto fy = [&](LONG v) {
      return static_cast<LONG>(int64_t{v} * deviceMillimetres_.cy * 100 / devicePixels_.cy);
    };
    frame = {fx(bounds.left), fy(bounds.top), fx(bounds.right), fy(bounds.bottom)};
  } else {
    frame = {0, 0, -1, -1};
  }
  ENHMETAHEADER h{};
  h.iType = EMR_HEADER;
  h.nSize = static_cast<DWORD>(headerSize);
  h.rclBounds = bounds;
  h.rclFrame = frame;
  h.dSignature = ENHMETA_SIGNATURE;
  h.nVersion = emr::kVersion;
  h.nBytes = static_cast<DWORD>(headerSize + bytes_.size());
  // The count includes the header record itself.
  h.nRecords = records_ + 1;
  h.nHandles = static_cast<WORD>(used_.size());
  h.nDescription = static_cast<DWORD>(description_.size());
  // When present, the description sits straight after the fixed header, padded to 4 bytes.
  h.offDescription = description_.empty() ? 0 : emr::kHeaderSize;
  h.szlDevice = devicePixels_;
  h.szlMillimeters = deviceMillimetres_;
  h.szlMicrometers = {deviceMillimetres_.cx * 1000, deviceMillimetres_.cy * 1000};
  std::memcpy(out.data(), &h, sizeof h);
  if (descBytes) std::memcpy(out.data() + emr::kHeaderSize, description_.data(), descBytes);
  out.insert(out.end(), bytes_.begin(), bytes_.end());
  return out;
}

}  // namespace gdi
