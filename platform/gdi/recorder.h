// The recording side of an enhanced-metafile context: record bytes, the object table, bounds.
#pragma once

#include <QRect>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/gdi/emf_format.h"
#include "platform/gdi/objects.h"

namespace gdi {

// Little-endian record body under construction.
class RecordBody {
 public:
  RecordBody& U32(uint32_t v);
  RecordBody& I32(int32_t v) { return U32(static_cast<uint32_t>(v)); }
  RecordBody& U16(uint16_t v);
  RecordBody& I16(int16_t v) { return U16(static_cast<uint16_t>(v)); }
  RecordBody& F32(float v);
  RecordBody& Rect(const QRect& inclusive);
  RecordBody& Bytes(const void* data, size_t size);
  RecordBody& Pad4();
  size_t size() const { return bytes_.size(); }
  const std::vector<BYTE>& bytes() const { return bytes_; }

 private:
  std::vector<BYTE> bytes_;
};

class Recorder {
 public:
  // `frame` (0.01 mm) as given to CreateEnhMetaFile; `description` in UTF-16 with its NULs.
  Recorder(SIZEL devicePixels, SIZEL deviceMillimetres, std::optional<RECTL> frame,
           std::u16string description);
  ~Recorder();
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;

  void Record(DWORD type, std::initializer_list<int32_t> values);
  void Record(DWORD type, const RecordBody& body);
  void AddBounds(const QRect& box);
  // EMR_SELECTOBJECT for a stock object or a created one (written on first use).
  void Select(const Object& object);
  // EMR_DELETEOBJECT when the object was written here.
  void Forget(const Object* object);
  std::vector<BYTE> Finish();

 private:
  uint32_t IndexFor(const Object& object);
  void WriteCreate(const Object& object, uint32_t index);

  std::vector<BYTE> bytes_;
  uint32_t records_ = 0;
  bool hasBounds_ = false;
  QRect bounds_;
  SIZEL devicePixels_;
  SIZEL deviceMillimetres_;
  std::optional<RECTL> frame_;
  std::u16string description_;
  std::unordered_map<const Object*, uint32_t> indices_;
  std::vector<bool> used_{true};  // slot 0 is the metafile itself
};

// Tells every live recorder that an object is going away.
void ForgetInAllRecorders(const Object* object);

}  // namespace gdi
