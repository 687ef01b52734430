/*
 * Encodes and decodes the symbol library's byte layouts: the fixed 340-byte library header, each
 * symbol stream's header, thumbnail and flagged fields, the element name a symbol name maps to,
 * and packed blobs. Writing and checking share one serializer, PutSymbolStream, templated on a
 * sink that either appends bytes or compares them with stored ones, so the two can't drift apart.
 * Decoding works on spans, leaves its texts as views into the caller's bytes and stops at the
 * first field that doesn't fit. Blobs stay raw unless zlib output is strictly shorter, which lets
 * equal stored and raw sizes mean raw.
 */
#include "store/symlib_format.h"

#include <zlib.h>

#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/win/byte_reader.h"
#include "platform/win/codepage.h"
#include "platform/win/le.h"

namespace {

// Header offsets.
constexpr std::size_t kLeadMarkAt = 0;
constexpr std::size_t kReservedAt = 4;
constexpr std::size_t kDescriptionAt = 8;
// Each offset is the previous one plus its field's width: 8 + 200 = 208, 208 + 64 = 272, 272 + 64
// = 336, and the end mark's 4 bytes make 340.
constexpr std::size_t kCompanyAt = 208;
constexpr std::size_t kCreatedAt = 272;
constexpr std::size_t kEndMarkAt = 336;

// Deflate never shrinks data by more than this factor (RFC 1951 limit is 1032:1), plus the
// zlib wrapper's few bytes.
constexpr std::int64_t kMaxInflateRatio = 1032;
// Both limits are 64-bit so that a stored size times the ratio can't overflow.
constexpr std::int64_t kZlibSlack = 64;

// The first output buffer of an inflate; it doubles as the bytes really come, up to the raw
// size, so a forged raw size costs no more than the stream's own output.
constexpr std::size_t kFirstInflateChunk = 64 << 10;

// Inflates one whole zlib stream into exactly rawSize bytes (bytes after its end are ignored,
// as uncompress does).
bool InflateExactly(const BYTE* in, std::size_t inSize, std::size_t rawSize,
                    std::vector<BYTE>* out) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return false;
  z.next_in = const_cast<Bytef*>(in);
  z.avail_in = static_cast<uInt>(inSize);
  // The buffer starts at 64 KiB or rawSize when that is smaller; with rawSize 200000 it then grows
  // 65536, 131072, 200000.
  out->resize(std::min(rawSize, kFirstInflateChunk));
  int status = Z_OK;
  while (status == Z_OK) {
    // The buffer only grows once it is full and still below rawSize, so it never goes past
    // rawSize.
    if (z.total_out == out->size() && out->size() < rawSize) {
      out->resize(std::min(rawSize, out->size() * 2));
    }
    z.next_out = out->data() + z.total_out;
    z.avail_out = static_cast<uInt>(out->size() - z.total_out);
    // Z_OK continues; the stream's end, a data error, or no progress (input used up, or output
    // full at rawSize) ends the loop.
    status = inflate(&z, Z_NO_FLUSH);
  }
  // Success needs both the stream's end and exactly rawSize bytes: a stream that stops short, or
  // would give more, fails.
  const bool whole = status == Z_STREAM_END && z.total_out == rawSize;
  // Reached on every path after a good init, so inflate's state is always freed.
  inflateEnd(&z);
  return whole;
}

// The round trip through uint32 keeps the bit pattern, so -1 is stored as four 0xFF bytes and read
// back as -1.
void PutLong(BYTE* out, LONG value) { PutU32(out, static_cast<std::uint32_t>(value)); }

LONG GetLong(const BYTE* in) { return static_cast<LONG>(GetU32(in)); }

// Where an encoded symbol stream goes, piece by piece: appended to bytes, or compared with the
// bytes a stream holds.
struct AppendingSink {
  std::vector<BYTE>* out;
  // Appending never refuses, so a serialization into this sink always runs to its end.
  bool Put(const BYTE* bytes, std::size_t count) {
    out->insert(out->end(), bytes, bytes + count);
    return true;
  }
};

struct MatchingSink {
  std::span<const BYTE> stored;
  std::size_t at = 0;
  // False at the first piece the stored bytes don't continue with.
  bool Put(const BYTE* bytes, std::size_t count) {
    // at never passes stored.size(), so this subtraction can't wrap.
    if (count > stored.size() - at) return false;
    // A zero-length piece (empty text or thumbnail) skips memcmp, whose pointers may then be null.
    if (count != 0 && std::memcmp(stored.data() + at, bytes, count) != 0) return false;
    at += count;
    return true;
  }
};

template <typename Sink>
bool PutLongTo(Sink* sink, LONG value) {
  BYTE bytes[4];
  PutLong(bytes, value);
  // The four bytes go to the sink in one piece.
  return sink->Put(bytes, 4);
}

template <typename Sink>
bool PutTextTo(Sink* sink, std::string_view text) {
  // The length counts the NUL: "ab" is written as 3, then 'a', 'b', 0.
  static const BYTE kNul = 0;
  return PutLongTo(sink, static_cast<LONG>(text.size() + 1)) &&
         sink->Put(reinterpret_cast<const BYTE*>(text.data()), text.size()) && sink->Put(&kNul, 1);
}

// The stream's bytes in order: header, thumbnail, then the fields the header's flags name. False
// when the sink stopped taking them.
template <typename Sink>
bool PutSymbolStream(const SymbolStreamFields& f, Sink* sink) {
  const SymbolStreamHeader& h = f.header;
  // Five LONGs in struct order make the 20-byte header.
  for (LONG value : {h.flags, h.thumbnailStoredSize, h.thumbnailRawSize, h.pictureStoredSize,
                     h.pictureRawSize}) {
    if (!PutLongTo(sink, value)) return false;
  }
  // The thumbnail goes out exactly as the span holds it; only the header carries its sizes.
  if (!sink->Put(f.thumbnail.data(), f.thumbnail.size())) return false;
  // Name comes first although its bit is 0x08; the read side follows the same order.
  if ((h.flags & SYMF_NAME) && !PutTextTo(sink, f.name)) return false;
  if ((h.flags & SYMF_HYPERLINK) && !PutTextTo(sink, f.hyperlink)) return false;
  if ((h.flags & SYMF_DESCRIPTION) && !PutTextTo(sink, f.description)) return false;
  if ((h.flags & SYMF_PARTID) && !PutTextTo(sink, f.partId)) return false;
  if (h.flags & SYMF_SCALE) {
    BYTE bits[SCALE_FIELD_SIZE];
    std::uint64_t raw;
    // The double's bits are copied rather than cast, then written little-endian; its length prefix
    // is 8, with no NUL.
    std::memcpy(&raw, &f.scale, sizeof raw);
    PutU64(bits, raw);
    if (!PutLongTo(sink, SCALE_FIELD_SIZE) || !sink->Put(bits, SCALE_FIELD_SIZE)) return false;
  }
  return true;
}

// A length-prefixed field; false (and the reader failed) when it does not fit the stream.
bool ReadField(ByteReader* reader, const std::uint8_t** bytes, std::size_t* length) {
  LONG stored = reader->I32();
  // A negative length is refused here rather than turning into a huge size_t.
  if (!reader->ok() || stored < 0) return false;
  *length = static_cast<std::size_t>(stored);
  // Take fails when fewer than length bytes remain, which also fails the reader.
  return reader->Take(*length, bytes);
}

bool ReadTextField(ByteReader* reader, std::string_view* text) {
  const std::uint8_t* bytes;
  std::size_t length;
  if (!ReadField(reader, &bytes, &length)) return false;
  const void* nul = std::memchr(bytes, 0, length);
  // A written text ends with its NUL, so length 3 holding "ab\0" becomes "ab"; a field with no NUL
  // is taken whole.
  if (nul != nullptr)
    length = static_cast<std::size_t>(static_cast<const std::uint8_t*>(nul) - bytes);
  *text = std::string_view(reinterpret_cast<const char*>(bytes), length);
  return true;
}

bool ReadScaleField(ByteReader* reader, double* scale) {
  const std::uint8_t* bytes;
  std::size_t length;
  if (!ReadField(reader, &bytes, &length)) return false;
  // Any other length is read past and leaves scale as it was, 0.0 from DecodeSymbolStream.
  if (length == SCALE_FIELD_SIZE) *scale = ByteReader(bytes, length).F64();
  return true;
}

bool ReadOptionalFields(ByteReader* reader, SymbolStreamFields* f) {
  // The fields are read in the order PutSymbolStream writes them; the first failure stops the
  // rest, and the fields read before it keep their values.
  const LONG flags = f->header.flags;
  if ((flags & SYMF_NAME) && !ReadTextField(reader, &f->name)) return false;
  if ((flags & SYMF_HYPERLINK) && !ReadTextField(reader, &f->hyperlink)) return false;
  if ((flags & SYMF_DESCRIPTION) && !ReadTextField(reader, &f->description)) return false;
  if ((flags & SYMF_PARTID) && !ReadTextField(reader, &f->partId)) return false;
  if ((flags & SYMF_SCALE) && !ReadScaleField(reader, &f->scale)) return false;
  return true;
}

}  // namespace

void CopyTextToField(char* field, std::size_t width, std::string_view text) {
  if (width == 0) return;
  // Text after an embedded NUL could never be read back, so it is dropped.
  const std::size_t nul = text.find('\0');
  if (nul != std::string_view::npos) text = text.substr(0, nul);
  // One byte is kept for the NUL: a 70-byte text in a 64-byte field keeps at most 63 bytes, fewer
  // when the 63rd would split a character.
  const std::size_t length = MbsFitLength(text, width - 1);
  std::memcpy(field, text.data(), length);
  // Clearing from length to the end writes the terminator and zeroes the unused rest.
  std::memset(field + length, 0, width - length);
}

std::string_view FieldText(const char* field, std::size_t width) {
  const void* nul = std::memchr(field, 0, width);
  // With no NUL the whole width is the text.
  return std::string_view(field, nul ? static_cast<const char*>(nul) - field : width);
}

SymlibHeader MakeSymlibHeader(std::string_view description, std::string_view company,
                              std::string_view created) {
  SymlibHeader header;
  // Zeroing the whole struct also sets reserved to 0.
  std::memset(&header, 0, sizeof header);
  header.leadMark = 1;
  header.endMark = 1;
  CopyTextToField(header.description, description);
  CopyTextToField(header.company, company);
  CopyTextToField(header.created, created);
  return header;
}

void EncodeSymlibHeader(const SymlibHeader& header, BYTE out[SYMLIB_HEADER_SIZE]) {
  PutLong(out + kLeadMarkAt, header.leadMark);
  PutLong(out + kReservedAt, header.reserved);
  // Each field is placed at its own offset, so the stream layout follows the constants rather than
  // the struct's memory layout.
  std::memcpy(out + kDescriptionAt, header.description, sizeof header.description);
  std::memcpy(out + kCompanyAt, header.company, sizeof header.company);
  std::memcpy(out + kCreatedAt, header.created, sizeof header.created);
  PutLong(out + kEndMarkAt, header.endMark);
}

SymlibHeader DecodeSymlibHeader(std::span<const BYTE> bytes) {
  BYTE padded[SYMLIB_HEADER_SIZE] = {};
  // Input shorter than 340 bytes leaves the rest zero, and longer input is cut.
  std::memcpy(padded, bytes.data(), std::min<std::size_t>(bytes.size(), sizeof padded));
  SymlibHeader header;
  header.leadMark = GetLong(padded + kLeadMarkAt);
  header.reserved = GetLong(padded + kReservedAt);
  auto text = [&](std::size_t at, std::size_t width) {
    return FieldText(reinterpret_cast<const char*>(padded + at), width);
  };
  // Copying back through CopyTextToField ends each text within its field: 200 non-NUL bytes come
  // back as at most 199 and a NUL.
  CopyTextToField(header.description, text(kDescriptionAt, sizeof header.description));
  CopyTextToField(header.company, text(kCompanyAt, sizeof header.company));
  CopyTextToField(header.created, text(kCreatedAt, sizeof header.created));
  header.endMark = GetLong(padded + kEndMarkAt);
  return header;
}

std::vector<BYTE> EncodeSymbolStream(const SymbolStreamFields& f) {
  std::vector<BYTE> out;
  // The extra 48 covers the text prefixes and NULs (20 bytes) and the scale field (12).
  out.reserve(SYMBOL_STREAM_HEADER_SIZE + f.thumbnail.size() + f.name.size() + f.hyperlink.size() +
              f.description.size() + f.partId.size() + 48);
  AppendingSink sink{&out};
  // The result is ignored because the appending sink never refuses.
  PutSymbolStream(f, &sink);
  return out;
}

bool SymbolStreamStartsWith(std::span<const BYTE> stored, const SymbolStreamFields& f) {
  MatchingSink sink{stored};
  // A longer stored stream still matches; only its start is compared.
  return PutSymbolStream(f, &sink);
}

bool DecodeSymbolStream(std::span<const BYTE> bytes, DecodedSymbolStream* out) {
  // Cleared field by field and the header copied in one piece: a value built aside and copied
  // over, or a header stored in pieces that the caller reads back whole, stalls every call.
  SymbolStreamFields& fields = out->fields;
  fields.thumbnail = {};
  fields.name = fields.hyperlink = fields.description = fields.partId = {};
  fields.scale = 0.0;
  out->thumbnailInStream = out->hasThumbnail = out->complete = false;
  ByteReader reader(bytes);
  // Fewer than 20 bytes: the header is zeroed and false comes back, with the other fields already
  // cleared above.
  if (!reader.Skip(SYMBOL_STREAM_HEADER_SIZE)) {
    std::memset(&fields.header, 0, sizeof fields.header);
    return false;
  }
  SymbolStreamHeader& h = fields.header;
  if constexpr (std::endian::native == std::endian::little) {
    // On a little-endian host the struct's five LONGs already match the stream's order and byte
    // order.
    std::memcpy(&h, bytes.data(), sizeof h);
  } else {
    ByteReader header(bytes);
    for (LONG* value : {&h.flags, &h.thumbnailStoredSize, &h.thumbnailRawSize, &h.pictureStoredSize,
                        &h.pictureRawSize})
      *value = header.I32();
  }
  // Without the thumbnail's bytes the fields after them can't be found.
  const std::uint8_t* thumbnail;
  // A negative or overlong thumbnail size returns true with only the header filled, and
  // thumbnailInStream and complete left false.
  if (h.thumbnailStoredSize < 0 ||
      !reader.Take(static_cast<std::size_t>(h.thumbnailStoredSize), &thumbnail)) {
    return true;
  }
  out->fields.thumbnail = {thumbnail, static_cast<std::size_t>(h.thumbnailStoredSize)};
  out->thumbnailInStream = true;
  // The bytes can be present while their sizes are not sane, so the two flags can differ.
  out->hasThumbnail = IsSaneBlob(h.thumbnailStoredSize, h.thumbnailRawSize);
  // The result covers only the optional fields; the function still returns true when one doesn't
  // fit.
  out->complete = ReadOptionalFields(&reader, &out->fields);
  return true;
}

SymbolStreamName DeriveStreamName(std::string_view name) {
  SymbolStreamName result;
  if (name.size() > static_cast<std::size_t>(MAX_STREAM_NAME)) {
    // A 40-byte name keeps 29 bytes, or 28 when the 29th byte would start a double-byte character.
    result.streamName = std::string(name.substr(0, MbsFitLength(name, SHORT_STREAM_NAME)));
    result.needsNameField = true;
  } else {
    result.streamName = std::string(name);
  }
  // Element names can't hold these; a lead byte's trail byte is left alone.
  for (std::size_t i = 0; i < result.streamName.size(); ++i) {
    char& c = result.streamName[i];
    if (IsDBCSLeadByte(static_cast<BYTE>(c))) {
      // The trail byte is skipped because in a double-byte code page it can equal '\\' without
      // being one.
      ++i;
    } else if (c == '/' || c == '\\' || c == ':' || c == '!') {
      c = '_';
      result.needsNameField = true;
    }
  }
  // Checked after cutting and replacing, so the final element name is the one compared: "symlib
  // HEADER" becomes "symlib HEADER~1".
  if (IsHeaderStreamName(result.streamName.c_str())) {
    result.streamName += "~1";
    result.needsNameField = true;
  }
  return result;
}

bool IsHeaderStreamName(const char* name) {
  // Case is folded byte for byte: only a name of the same length can match.
  return std::strlen(name) == sizeof kSymlibHeaderStream - 1 &&
         MbsCompareNoCase(name, kSymlibHeaderStream) == 0;
}

bool IsSaneBlob(LONG storedSize, LONG rawSize) {
  if (storedSize < 0 || rawSize < 0 || storedSize > rawSize) return false;
  // Zero sizes pass as a raw empty blob.
  if (rawSize > MAX_BLOB_RAW_SIZE) return false;
  if (storedSize == rawSize) return true;
  // Stored 10 bytes allow a raw size of at most 10 * 1032 + 64 = 10384, so raw 10400 is refused.
  return static_cast<std::int64_t>(rawSize) <= storedSize * kMaxInflateRatio + kZlibSlack;
}

std::vector<BYTE> PackSymbolBlob(const void* raw, std::size_t rawSize) {
  const auto* bytes = static_cast<const BYTE*>(raw);
  // When compress needs more room than 1.1 times the raw size it fails, and the raw bytes are
  // kept, as they would be for a result no shorter.
  uLongf capacity = static_cast<uLongf>(static_cast<double>(rawSize) * 1.1);
  // Keeps the buffer at least rawSize long when the conversion from double comes out smaller.
  if (capacity < rawSize) capacity = static_cast<uLongf>(rawSize);
  std::vector<BYTE> packed(capacity);
  uLongf packedSize = capacity;
  if (rawSize > 0 &&
      compress(packed.data(), &packedSize, bytes, static_cast<uLong>(rawSize)) == Z_OK &&
      packedSize < rawSize) {
    packed.resize(packedSize);
    return packed;
  }
  // Also the result for rawSize 0: an empty vector.
  return std::vector<BYTE>(bytes, bytes + rawSize);
}

bool UnpackSymbolBlob(const void* stored, LONG storedSize, LONG rawSize, std::vector<BYTE>* raw) {
  raw->clear();
  // A zero raw size is refused, so an empty blob never unpacks.
  if (stored == nullptr || !IsSaneBlob(storedSize, rawSize) || rawSize == 0) return false;
  const auto* bytes = static_cast<const BYTE*>(stored);
  if (storedSize == rawSize) {
    raw->assign(bytes, bytes + rawSize);
    return true;
  }
  if (!InflateExactly(bytes, static_cast<std::size_t>(storedSize),
                      static_cast<std::size_t>(rawSize), raw)) {
    raw->clear();
    // The buffer inflate may have grown is released, not just emptied.
    raw->shrink_to_fit();
    return false;
  }
  return true;
}

bool UnpackThumbnailBlob(const void* stored, LONG storedSize, LONG rawSize,
                         std::vector<BYTE>* raw) {
  // Checked before UnpackSymbolBlob allocates anything for the raw size.
  if (rawSize > MAX_THUMBNAIL_RAW_SIZE) {
    raw->clear();
    return false;
  }
  return UnpackSymbolBlob(stored, storedSize, rawSize, raw);
}
