/*
 * Builds a small symbol library file for the shell tests in the store's compound-file format.
 * `Thumbnail` makes a 48 x 48 8-bit DIB whose pixels all use palette entry 1, set to the requested
 * colour. `WriteLibrary` creates the root storage and two sub-storages. For each symbol it writes
 * an encoded field stream to the library storage and an 8-byte picture under the same name to the
 * data storage, then writes the library header stream last.
 */
#include "tests/shell/library_writer.h"

#include <cstring>

#include "platform/gdi/bitmap_info.h"
#include "store/ole_file_manager.h"
#include "store/symlib_format.h"

namespace {

// The header (40 bytes) comes first, then 256 palette entries (1024 bytes), so pixels start at
// byte 1064 and fill 48 * 48 = 2304 bytes. Rows of 48 bytes are already a multiple of 4, so they
// need no padding.
std::vector<BYTE> Thumbnail(const BYTE color[3]) {
  std::vector<BYTE> dib(THUMBNAIL_RAW_SIZE, 0);
  BITMAPINFOHEADER header{};
  header.biSize = sizeof header;
  header.biWidth = 48;
  header.biHeight = 48;
  header.biPlanes = 1;
  header.biBitCount = 8;
  header.biCompression = BI_RGB;
  header.biClrUsed = 256;
  std::memcpy(dib.data(), &header, sizeof header);
  // RGBQUAD holds blue, green, red, so the red-green-blue colour is reversed here.
  RGBQUAD entry{color[2], color[1], color[0], 0};
  // The colour goes into palette slot 1; slot 0 stays zero from the vector's fill.
  std::memcpy(dib.data() + sizeof header + sizeof(RGBQUAD), &entry, sizeof entry);
  std::memset(dib.data() + sizeof header + 256 * sizeof(RGBQUAD), 1, 48 * 48);  // index 1
  return dib;
}

}  // namespace

bool WriteLibrary(const std::string& path, const char* description,
                  const std::vector<FixtureSymbol>& symbols) {
  COleFileManager writer;
  if (!writer.CreateRootStorage(path.c_str(), FALSE)) return false;
  IStorage* library = writer.CreateSubStorage(kSymbolLibraryStorage);
  IStorage* data = writer.CreateSecondSubStorage(kSymbolDataStorage);
  if (library == nullptr || data == nullptr) return false;
  // `data` is the writer's; `library` is ours.
  bool ok = true;
  // Once a write fails, `ok` short-circuits every later WriteStream call, although encoding still
  // runs for the remaining symbols.
  for (const FixtureSymbol& symbol : symbols) {
    std::vector<BYTE> raw = Thumbnail(symbol.color);
    std::vector<BYTE> stored = PackSymbolBlob(raw.data(), raw.size());
    BYTE picture[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    SymbolStreamFields fields;
    // Without a thumbnail, both thumbnail sizes keep their SymbolStreamFields defaults and no
    // thumbnail bytes are stored.
    if (symbol.withThumbnail) {
      fields.header.thumbnailStoredSize = static_cast<LONG>(stored.size());
      fields.header.thumbnailRawSize = static_cast<LONG>(raw.size());
      fields.thumbnail = stored;
    }
    fields.header.pictureStoredSize = sizeof picture;
    fields.header.pictureRawSize = sizeof picture;
    // A scale of zero or below stores neither the SYMF_SCALE flag nor a value.
    if (symbol.scale > 0) {
      fields.header.flags |= SYMF_SCALE;
      fields.scale = symbol.scale;
    }
    std::vector<BYTE> stream = EncodeSymbolStream(fields);
    ok = ok && writer.WriteStream(library, symbol.name.c_str(), stream.data(),
                                  static_cast<DWORD>(stream.size()));
    ok = ok && writer.WriteStream(data, symbol.name.c_str(), picture, sizeof picture);
  }
  BYTE header[SYMLIB_HEADER_SIZE];
  EncodeSymlibHeader(MakeSymlibHeader(description, "Tests", ""), header);
  ok = ok && writer.WriteStream(library, kSymlibHeaderStream, header, SYMLIB_HEADER_SIZE);
  library->Release();
  return ok;
}
