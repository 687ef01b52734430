// Enhanced metafiles: the recording context, the metafile object and its bits.
#include <cstring>

#include "platform/gdi/dc.h"
#include "platform/gdi/metafile.h"
#include "platform/gdi/recorder.h"
#include "platform/win/byte_reader.h"
#include "platform/win/codepage.h"

using namespace gdi;

namespace {

// "App\0Picture\0\0": everything up to the double NUL, NULs included.
std::u16string Description(const char* text) {
  // A null pointer gives an empty string, and an empty first string gives a single NUL.
  if (!text) return {};
  size_t n = 0;
  while (n < 4096 && !(text[n] == 0 && (n == 0 || text[n - 1] == 0))) ++n;
  if (n == 0) return std::u16string(1, u'\0');
  // Taking n + 1 bytes keeps the final NUL, so each piece, including the last empty one, is
  // converted and followed by a NUL. "A\0B\0\0" comes out as A, NUL, B, NUL, NUL.
  std::string bytes(text, n + 1);
  std::u16string out;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find('\0', start);
    out += AnsiToWide(std::string_view(bytes).substr(start, end - start));
    out.push_back(u'\0');
    start = end + 1;
  }
  return out;
}

std::shared_ptr<Metafile> MetafileOf(HENHMETAFILE handle) {
  return LookupAs<Metafile>(handle, Kind::Metafile);
}

}  // namespace

namespace gdi {

// Accepts the bytes only if they start with an EMR_HEADER record carrying the enhanced-metafile
// signature and their records chain to an EOF record within the header's byte count. Each record's
// size must be at least 8, a multiple of 4, and fit in what remains. length receives the end of
// the EOF record, so trailing bytes are not counted.
bool ValidMetafile(const BYTE* bits, size_t size, size_t* length) {
  if (!bits || size < 88) return false;
  ByteReader r(bits, size);
  DWORD type = r.U32(), headerSize = r.U32();
  // Skipping 32 and then 4 bytes puts the signature at offset 40 and the byte count at offset 48.
  r.Skip(32);
  DWORD signature = r.U32();
  r.Skip(4);
  DWORD total = r.U32();
  if (type != EMR_HEADER || signature != ENHMETA_SIGNATURE) return false;
  if (headerSize < 88 || headerSize % 4 || headerSize > size) return false;
  if (total < headerSize || total > size) return false;
  size_t pos = headerSize;
  while (pos + 8 <= total) {
    ByteReader rec(bits + pos, total - pos);
    DWORD recType = rec.U32(), recSize = rec.U32();
    if (recSize < 8 || recSize % 4 || recSize > total - pos) return false;
    pos += recSize;
    if (recType == emr::EOF_) {
      *length = pos;
      return true;
    }
  }
  return false;
}

}  // namespace gdi

HDC CreateEnhMetaFileA(HDC reference, const char* file, const RECT* bounds,
                       const char* description) {
  // Only in-memory recording is supported, so a file name fails.
  if (file) return nullptr;
  Dc* ref = GetDcObject(reference);
  // A non-null reference that is not a DC fails, while a null reference keeps the new Dc's
  // defaults.
  if (reference && !ref) return nullptr;
  auto dc = std::make_unique<Dc>();
  dc->type = DcType::Metafile;
  if (ref) {
    dc->width = ref->width, dc->height = ref->height;
    dc->dpiX = ref->dpiX, dc->dpiY = ref->dpiY;
    dc->bitsPixel = ref->bitsPixel;
  }
  SIZEL pixels{dc->width, dc->height};
  // The millimetre size is pixels * 25.4 / dpi, rounded. For example, 1920 pixels at 96 dpi give
  // 508.
  SIZEL mm{static_cast<LONG>(std::lround(dc->width * 25.4 / dc->dpiX)),
           static_cast<LONG>(std::lround(dc->height * 25.4 / dc->dpiY))};
  std::optional<RECTL> frame;
  if (bounds) frame = RECTL{bounds->left, bounds->top, bounds->right, bounds->bottom};
  dc->recorder = std::make_unique<Recorder>(pixels, mm, frame, Description(description));
  return RegisterDc(std::move(dc));
}

HENHMETAFILE CloseEnhMetaFile(HDC dc) {
  Dc* d = GetDcObject(dc);
  if (!d || d->type != DcType::Metafile) return nullptr;
  auto metafile = std::make_shared<Metafile>();
  // Finish runs before DestroyDc because the recorder is owned by the Dc.
  metafile->bytes = d->recorder->Finish();
  DestroyDc(dc);
  return reinterpret_cast<HENHMETAFILE>(Register(metafile));
}

UINT GetEnhMetaFileBits(HENHMETAFILE handle, UINT size, BYTE* buffer) {
  auto metafile = MetafileOf(handle);
  if (!metafile) return 0;
  UINT total = static_cast<UINT>(metafile->bytes.size());
  // A null buffer asks for the size. Otherwise at most size bytes are copied, and that count is
  // returned.
  if (!buffer) return total;
  UINT n = std::min(size, total);
  std::memcpy(buffer, metafile->bytes.data(), n);
  return n;
}

HENHMETAFILE SetEnhMetaFileBits(UINT size, const BYTE* bits) {
  size_t length = 0;
  if (!ValidMetafile(bits, size, &length)) return nullptr;
  auto metafile = std::make_shared<Metafile>();
  metafile->bytes.assign(bits, bits + length);
  // The header's byte count follows what is kept.
  DWORD total = static_cast<DWORD>(length);
  // Offset 48 is the field that ValidMetafile read as the total byte count.
  std::memcpy(metafile->bytes.data() + 48, &total, 4);
  return reinterpret_cast<HENHMETAFILE>(Register(metafile));
}

UINT GetEnhMetaFileHeader(HENHMETAFILE handle, UINT size, ENHMETAHEADER* out) {
  auto metafile = MetafileOf(handle);
  if (!metafile) return 0;
  if (!out) return sizeof(ENHMETAHEADER);
  ENHMETAHEADER header{};
  DWORD headerSize;
  std::memcpy(&headerSize, metafile->bytes.data() + 4, 4);
  // Copies no more than the stored header size, so a shorter header leaves the rest of the struct
  // zeroed.
  std::memcpy(&header, metafile->bytes.data(), std::min<size_t>(headerSize, sizeof header));
  UINT n = std::min<UINT>(size, sizeof header);
  std::memcpy(out, &header, n);
  return n;
}

BOOL DeleteEnhMetaFile(HENHMETAFILE handle) {
  // Checking the kind first keeps this from deleting other objects, and DeleteObject in turn
  // refuses metafiles.
  if (!MetafileOf(handle)) return FALSE;
  return Unregister(handle) ? TRUE : FALSE;
}

BOOL PlayEnhMetaFile(HDC dc, HENHMETAFILE handle, const RECT* rect) {
  Dc* d = GetDcObject(dc);
  auto metafile = MetafileOf(handle);
  if (!d || !metafile || !rect) return FALSE;
  return PlayMetafile(dc, *metafile, *rect) ? TRUE : FALSE;
}
