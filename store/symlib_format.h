// The ".kvsl" symbol library file, written down once for every reader and writer.
//
// A library is a compound file with this element tree (element names compare without case):
//
//   root
//     storage "Symbol Library"
//       stream "Symlib Header"    SymlibHeader, 340 bytes
//       stream <symbol>           SymbolStreamHeader (20 bytes), the thumbnail's stored bytes,
//                                 then the optional fields named by the flags, in stream order:
//                                 name, hyperlink, description, part id (int32 length including
//                                 the NUL, then the text and its NUL), scale (int32 8, double)
//     storage "Symbol Data"
//       stream <symbol>           the picture's stored bytes, nothing else
//
// Every integer is a little-endian int32, the scale a little-endian IEEE double, every text
// an 8-bit string in the ANSI code page. A blob (thumbnail: packed 48 x 48 8-bit DIB; picture:
// enhanced-metafile bits) is stored zlib-compressed when that is shorter, else raw with its
// stored size equal to its raw size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win/types.h"

inline constexpr char kSymbolLibraryStorage[] = "Symbol Library";
inline constexpr char kSymbolDataStorage[] = "Symbol Data";
inline constexpr char kSymlibHeaderStream[] = "Symlib Header";

// Longest symbol name (bytes of ANSI text) used whole as element name, and the bytes kept of
// a longer one.
constexpr int MAX_STREAM_NAME = 31;
constexpr int SHORT_STREAM_NAME = 29;

// Which optional fields follow the thumbnail. Stream order is name first, then the others in
// the order of their bits.
enum SymbolFieldFlags : LONG {
  SYMF_HYPERLINK = 0x01,
  SYMF_DESCRIPTION = 0x02,
  SYMF_PARTID = 0x04,
  SYMF_NAME = 0x08,
  SYMF_SCALE = 0x10,
};

constexpr int SYMLIB_HEADER_SIZE = 340;
constexpr int SYMBOL_STREAM_HEADER_SIZE = 20;
constexpr int SCALE_FIELD_SIZE = 8;
// A 48 x 48 thumbnail at 8 bits: header (40), 256 colours (1024), pixels (2304).
constexpr int THUMBNAIL_RAW_SIZE = 3368;

struct SymlibHeader {
  LONG leadMark;  // always 1
  LONG reserved;  // always 0
  char description[200];
  char company[64];
  char created[64];
  LONG endMark;  // always 1
};
static_assert(sizeof(SymlibHeader) == SYMLIB_HEADER_SIZE);

struct SymbolStreamHeader {
  LONG flags;
  LONG thumbnailStoredSize;
  LONG thumbnailRawSize;
  LONG pictureStoredSize;
  LONG pictureRawSize;
};
static_assert(sizeof(SymbolStreamHeader) == SYMBOL_STREAM_HEADER_SIZE);

// Copies text into a fixed field of `width` bytes, cut so that it ends with a NUL inside the
// field and no multibyte character is split; the rest of the field is cleared.
void CopyTextToField(char* field, std::size_t width, std::string_view text);
template <std::size_t N>
void CopyTextToField(char (&field)[N], std::string_view text) {
  CopyTextToField(field, N, text);
}
// The text of a field: up to its first NUL, never beyond its width.
std::string_view FieldText(const char* field, std::size_t width);

// A header cleared to zero with its marks set and the texts cut to their fields (a multibyte
// character is never split).
SymlibHeader MakeSymlibHeader(std::string_view description, std::string_view company,
                              std::string_view created);
void EncodeSymlibHeader(const SymlibHeader& header, BYTE out[SYMLIB_HEADER_SIZE]);
// Reads up to 340 bytes; missing bytes read as zero and every text ends within its field.
SymlibHeader DecodeSymlibHeader(std::span<const BYTE> bytes);

// The content of one symbol stream. Texts are without their NUL.
struct SymbolStreamFields {
  SymbolStreamHeader header{};
  std::span<const BYTE> thumbnail;  // the stored bytes; thumbnailStoredSize of them when written
  std::string_view name;
  std::string_view hyperlink;
  std::string_view description;
  std::string_view partId;
  double scale = 0.0;
};

// The stream's bytes: header, thumbnail, then the fields the header's flags name.
std::vector<BYTE> EncodeSymbolStream(const SymbolStreamFields& fields);
// True when stored begins with EncodeSymbolStream(fields), found without building those bytes.
bool SymbolStreamStartsWith(std::span<const BYTE> stored, const SymbolStreamFields& fields);

// What a stream held. Views point into the decoded bytes.
struct DecodedSymbolStream {
  SymbolStreamFields fields;
  // The stored thumbnail bytes the header announces follow it (fields.thumbnail holds them).
  bool thumbnailInStream = false;
  // ... and their sizes are sane.
  bool hasThumbnail = false;
  // Every field the flags announce was read whole.
  bool complete = false;
};

// Decodes against the stream's length: a field that does not fit is left empty and ends the
// decoding; a text is cut at its first NUL; a scale whose length is not 8 is passed over.
// False when not even the 20-byte header is there.
bool DecodeSymbolStream(std::span<const BYTE> bytes, DecodedSymbolStream* out);

// The element name a writer uses for a symbol name and whether the whole name must go into the
// SYMF_NAME field: a name over 31 bytes keeps its first 29 (never splitting a multibyte
// character); a name that is the header's element name in any case gets "~1" appended, so no
// writer ever replaces the header; the bytes an element name can't hold ('/', '\\', ':', '!',
// legal in drawing block names) become '_'. Each change puts the whole name in the field.
struct SymbolStreamName {
  std::string streamName;
  bool needsNameField = false;
};
SymbolStreamName DeriveStreamName(std::string_view name);

// True when an element name of "Symbol Library" is the header's (compared without case).
bool IsHeaderStreamName(const char* name);

// The largest raw blob any symbol has a use for; larger counts as damage.
constexpr LONG MAX_BLOB_RAW_SIZE = 256 << 20;

// Whether a blob's two sizes can describe a stored blob: never negative, the stored form never
// longer than the raw one, the raw size within MAX_BLOB_RAW_SIZE and within what zlib can
// inflate from the stored bytes.
bool IsSaneBlob(LONG storedSize, LONG rawSize);

// The stored form of a blob: compressed (default level) when that is shorter, else the raw
// bytes. The stored size is the result's size.
std::vector<BYTE> PackSymbolBlob(const void* raw, std::size_t rawSize);

// The raw form of a stored blob: inflated into rawSize bytes, or taken as it is when stored
// raw (stored size equal to raw size). False, with *raw empty, for sizes that are not sane or
// bytes that do not inflate to exactly rawSize bytes.
bool UnpackSymbolBlob(const void* stored, LONG storedSize, LONG rawSize, std::vector<BYTE>* raw);

// The largest raw thumbnail a reader inflates. Thumbnails are 48 x 48 (THUMBNAIL_RAW_SIZE at 8
// bits); this holds one at any depth with a full table, and keeps a forged raw size from
// making a reader allocate more.
constexpr LONG MAX_THUMBNAIL_RAW_SIZE = 64 << 10;

// UnpackSymbolBlob for a thumbnail: false as well for a raw size beyond MAX_THUMBNAIL_RAW_SIZE.
bool UnpackThumbnailBlob(const void* stored, LONG storedSize, LONG rawSize, std::vector<BYTE>* raw);
