/*
 * Builds the byte images the shell tests feed in and writes them into a compound-file library. The
 * images are 48 x 48 8-bit thumbnails with a coloured square, headers whose colour count outruns
 * their bytes, and a one-rectangle enhanced metafile. WriteShellLibrary draws or takes each
 * symbol's thumbnail, then packs it and the one shared picture with PackSymbolBlob. It encodes the
 * symbol's fields, writes the symbol stream into the library storage, and writes the picture under
 * the same name into the data storage. The library header stream goes in last, after the loop over
 * symbols.
 */
#include "tests/shell/shell_fixtures.h"

#include <cstring>

#include "platform/gdi/gdi.h"
#include "store/ole_file_manager.h"
#include "store/symlib_format.h"
#include "support/packed_dib.h"

std::vector<BYTE> MakeThumbnailDib(BYTE colourIndex, int from, int to) {
  std::vector<BYTE> dib(THUMBNAIL_RAW_SIZE, 0);
  BITMAPINFOHEADER header{};
  header.biSize = 40;
  header.biWidth = 48;
  header.biHeight = 48;
  header.biPlanes = 1;
  header.biBitCount = 8;
  std::memcpy(dib.data(), &header, sizeof header);
  // The colour table starts right after the 40-byte header; its 256 four-byte entries end at 40 +
  // 1024 = 1064, where the pixels begin. RGBQUAD orders blue, green, red, so ramp entry i is grey
  // (i, i, i) and entry 255 is white.
  auto* colours = reinterpret_cast<RGBQUAD*>(dib.data() + 40);
  for (int i = 0; i < 256; ++i) colours[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
  colours[1] = RGBQUAD{0, 0, 255, 0};  // red
  colours[2] = RGBQUAD{255, 0, 0, 0};  // blue
  BYTE* pixels = dib.data() + 1064;
  // Rows are 48 bytes, already a multiple of four, so there is no padding; pixels outside the
  // square take index 255, white. With from 8 and to 40 the square covers 32 x 32 pixels.
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 48; ++x)
      pixels[y * 48 + x] = (x >= from && x < to && y >= from && y < to) ? colourIndex : 255;
  return dib;
}

std::vector<std::vector<BYTE>> ForgedColourCountThumbnails() {
  struct Forged {
    LONG width, height;
    WORD bits;
    DWORD clrUsed;
  } forged[] = {{8, 4, 4, 0x40000}, {1, 1, 8, 0x10000}, {1, 1, 1, 0x10001}, {1, 1, 8, 0xFFFFFFFF}};
  std::vector<std::vector<BYTE>> thumbnails;
  for (const Forged& f : forged) {
    BITMAPINFOHEADER header{40, f.width, f.height, 1, f.bits, BI_RGB, 0, 0, 0, f.clrUsed, 0};
    // Rows round up to whole 32-bit words: 8 pixels at 4 bits is 32 bits, so one 4-byte row, and
    // the first buffer is 40 + 4 x 4 = 56 bytes; each 1 x 1 case takes one 4-byte row, 44 bytes.
    const size_t stride = (static_cast<size_t>(f.width) * f.bits + 31) / 32 * 4;
    std::vector<BYTE> dib(40 + stride * static_cast<size_t>(f.height), 0x5A);
    std::memcpy(dib.data(), &header, sizeof header);
    thumbnails.push_back(std::move(dib));
  }
  return thumbnails;
}

std::vector<BYTE> MakePictureEmf(int left, int top, int right, int bottom) {
  // A null reference DC and file name make an in-memory metafile whose bounds come from what is
  // drawn; the description is two strings closed by a double null.
  HDC dc = CreateEnhMetaFileA(nullptr, nullptr, nullptr, "Test\0Picture\0");
  HBRUSH brush = CreateSolidBrush(RGB(0, 0, 255));
  HGDIOBJ old = SelectObject(dc, brush);
  Rectangle(dc, left, top, right, bottom);
  // Restores the old brush so the blue one is no longer selected when it is deleted.
  SelectObject(dc, old);
  DeleteObject(brush);
  HENHMETAFILE emf = CloseEnhMetaFile(dc);
  // The first call, with no buffer, only returns the size; the second fills the buffer.
  std::vector<BYTE> bytes(GetEnhMetaFileBits(emf, 0, nullptr));
  GetEnhMetaFileBits(emf, static_cast<UINT>(bytes.size()), bytes.data());
  DeleteEnhMetaFile(emf);
  return bytes;
}

bool WriteShellLibrary(const std::string& path, const std::string& description,
                       const std::vector<ShellSymbol>& symbols) {
  COleFileManager writer;
  if (!writer.CreateRootStorage(path.c_str(), FALSE)) return false;
  IStorage* library = writer.CreateSubStorage(kSymbolLibraryStorage);
  IStorage* data = writer.CreateSecondSubStorage(kSymbolDataStorage);
  if (library == nullptr || data == nullptr) return false;
  // `data` stays the writer's; `library` is ours to release.
  std::vector<BYTE> picture = MakePictureEmf(0, 0, 100, 50);
  // Packed once, so every symbol gets the same picture bytes in the data storage.
  std::vector<BYTE> storedPicture = PackSymbolBlob(picture.data(), picture.size());
  bool ok = true;
  for (const ShellSymbol& symbol : symbols) {
    // A symbol with rawThumbnail keeps those bytes unpacked, so its stored and raw sizes match;
    // otherwise the square is drawn and packed.
    std::vector<BYTE> dib =
        symbol.rawThumbnail.empty()
            ? MakeThumbnailDib(symbol.colour, symbol.squareFrom, symbol.squareTo)
            : symbol.rawThumbnail;
    std::vector<BYTE> storedThumbnail =
        symbol.rawThumbnail.empty() ? PackSymbolBlob(dib.data(), dib.size()) : dib;
    SymbolStreamFields fields;
    fields.header.flags = SYMF_NAME | SYMF_SCALE | SYMF_PARTID | SYMF_HYPERLINK | SYMF_DESCRIPTION;
    // Without a thumbnail the thumbnail fields keep whatever SymbolStreamFields starts with.
    if (symbol.withThumbnail) {
      fields.header.thumbnailStoredSize = static_cast<LONG>(storedThumbnail.size());
      fields.header.thumbnailRawSize = static_cast<LONG>(dib.size());
      fields.thumbnail = storedThumbnail;
    }
    fields.header.pictureStoredSize = static_cast<LONG>(storedPicture.size());
    fields.header.pictureRawSize = static_cast<LONG>(picture.size());
    fields.name = symbol.name;
    fields.hyperlink = symbol.hyperlink;
    fields.description = symbol.description;
    fields.partId = symbol.partId;
    fields.scale = symbol.scale;
    std::vector<BYTE> stream = EncodeSymbolStream(fields);
    // Writes 0x100000 over the four bytes at offset 4 of the encoded stream, the field
    // damagedThumbnail corrupts.
    if (symbol.damagedThumbnail) {
      const LONG beyond = 0x100000;
      std::memcpy(stream.data() + 4, &beyond, sizeof beyond);
    }
    // Once a write fails, && skips every later write, and the function reports false.
    ok = ok && writer.WriteStream(library, symbol.name.c_str(), stream.data(),
                                  static_cast<DWORD>(stream.size()));
    ok = ok && writer.WriteStream(data, symbol.name.c_str(), storedPicture.data(),
                                  static_cast<DWORD>(storedPicture.size()));
  }
  BYTE header[SYMLIB_HEADER_SIZE];
  EncodeSymlibHeader(MakeSymlibHeader(description.c_str(), "Tests", ""), header);
  ok = ok && writer.WriteStream(library, kSymlibHeaderStream, header, SYMLIB_HEADER_SIZE);
  library->Release();
  return ok;
}
