/*
 * Builds a synthetic symbol library as a compound file. The root gets two storages, "Symbol
 * Library" and "Symbol Data". For each symbol, the first storage gets an encoded stream with a
 * packed thumbnail and a header, and the second gets the raw picture bytes, both under the name
 * "Symbol i". The library header stream is written after all the symbols.
 */
#include "bench_library.h"

#include <random>
#include <vector>

#include "store/storage_access.h"
#include "store/symlib_format.h"

namespace {

// When the child stream can't be created, nothing is written and no error is reported.
void PutStream(IStorage* storage, const char* name, const void* data, std::size_t size) {
  if (ComPtr<IStream> stream = CreateChildStream(storage, name, kCreateReadWriteMode)) {
    WriteAll(stream.Get(), data, size);
  }
}

}  // namespace

void WriteBenchLibrary(const std::string& path, const BenchLibrarySpec& spec) {
  ComPtr<IStorage> root;
  StgCreateDocfile(PathToWide(path.c_str()).c_str(), kCreateReadWriteMode, 0, root.Put());
  ComPtr<IStorage> library;
  ComPtr<IStorage> data;
  root->CreateStorage(u"Symbol Library", kCreateReadWriteMode, 0, 0, library.Put());
  root->CreateStorage(u"Symbol Data", kCreateReadWriteMode, 0, 0, data.Put());
  // Seeded, so the same spec always gives the same picture sizes and bytes.
  std::mt19937 random(spec.seed);
  std::vector<BYTE> thumbnail(THUMBNAIL_RAW_SIZE);
  std::vector<BYTE> picture;
  for (int i = 0; i < spec.symbols; ++i) {
    // Runs of 97 equal bytes valued 0 to 4, shifted by the symbol index, so they pack well; symbol
    // 1, byte 200 gives (2 + 1) % 5 = 3.
    for (std::size_t p = 0; p < thumbnail.size(); ++p) thumbnail[p] = (p / 97 + i) % 5;
    // pictureSize 3000 with spread 6000 gives 3000 to 8999 bytes; a zero spread skips the modulo,
    // which would divide by zero.
    picture.resize(spec.pictureSize +
                   (spec.pictureSpread != 0 ? random() % spec.pictureSpread : 0));
    // Random bytes, so the pictures don't pack.
    for (BYTE& b : picture) b = static_cast<BYTE>(random());
    const std::vector<BYTE> storedThumbnail = PackSymbolBlob(thumbnail.data(), thumbnail.size());
    SymbolStreamFields f;
    // The thumbnail gets its packed and raw sizes; the picture, written unpacked, puts the same
    // size in both of the last two fields.
    f.header = {SYMF_SCALE, static_cast<LONG>(storedThumbnail.size()), THUMBNAIL_RAW_SIZE,
                static_cast<LONG>(picture.size()), static_cast<LONG>(picture.size())};
    f.thumbnail = storedThumbnail;
    f.scale = 1.0;
    const std::vector<BYTE> stream = EncodeSymbolStream(f);
    // The shared name ties each symbol stream to its picture stream in the other storage.
    const std::string name = "Symbol " + std::to_string(i);
    PutStream(library.Get(), name.c_str(), stream.data(), stream.size());
    PutStream(data.Get(), name.c_str(), picture.data(), picture.size());
  }
  BYTE header[SYMLIB_HEADER_SIZE];
  EncodeSymlibHeader(MakeSymlibHeader(spec.description, "Kestrova Software a.s", ""), header);
  PutStream(library.Get(), kSymlibHeaderStream, header, sizeof header);
}
