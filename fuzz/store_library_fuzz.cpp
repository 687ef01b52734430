// Loads a forged library the way the application does: scan the folder, load the symbols,
// fetch every thumbnail and picture and inflate them. Input that opens like a compound file is
// the library file itself; any other input becomes the one symbol stream (and its picture) of
// an otherwise sound library, so the symbol decoder is reached quickly.
//
// Kept corpus (corpus/store_library): library-two-symbols and symbol-* are hand-made seeds;
// damaged-library-* are small damaged files the fuzzer derived from them (none crashed), kept so
// the replay walks the damage paths of the engine and the loader.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "store/library_store.h"
#include "store/storage_access.h"
#include "store/symlib_format.h"

namespace {

constexpr std::uint8_t kCompoundSignature[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

// A private folder for the library and the store's temporary copies, removed when the process
// ends.
class FuzzFolder {
 public:
  FuzzFolder() {
    char pattern[] = "/tmp/kvfuzz-XXXXXX";
    if (mkdtemp(pattern) != nullptr) {
      path_ = pattern;
      owned_ = true;
    } else {
      path_ = "/tmp";
    }
    setenv("TMPDIR", path_.c_str(), 1);
  }
  ~FuzzFolder() {
    std::error_code ignored;
    if (owned_) std::filesystem::remove_all(path_, ignored);
  }
  FuzzFolder(const FuzzFolder&) = delete;
  FuzzFolder& operator=(const FuzzFolder&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  bool owned_ = false;
};

const std::string& Folder() {
  static const FuzzFolder folder;
  return folder.path();
}

void WriteFile(const std::string& path, const std::uint8_t* data, std::size_t size) {
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    if (size > 0) std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
}

void WriteStream(IStorage* storage, const char* name, const std::uint8_t* data, std::size_t size) {
  if (ComPtr<IStream> stream = CreateChildStream(storage, name, kCreateReadWriteMode)) {
    WriteAll(stream.Get(), data, size);
  }
}

// A library whose one symbol stream and picture are the input.
void WriteWrapped(const std::string& path, const std::uint8_t* data, std::size_t size) {
  ComPtr<IStorage> root;
  if (StgCreateDocfile(PathToWide(path.c_str()).c_str(), kCreateReadWriteMode, 0, root.Put()) !=
      S_OK) {
    return;
  }
  ComPtr<IStorage> symbols;
  ComPtr<IStorage> pictures;
  root->CreateStorage(ElementNameToWide(kSymbolLibraryStorage).c_str(), kCreateReadWriteMode, 0, 0,
                      symbols.Put());
  root->CreateStorage(ElementNameToWide(kSymbolDataStorage).c_str(), kCreateReadWriteMode, 0, 0,
                      pictures.Put());
  if (!symbols || !pictures) return;
  BYTE header[SYMLIB_HEADER_SIZE];
  EncodeSymlibHeader(MakeSymlibHeader("Fuzz", "", ""), header);
  WriteStream(symbols.Get(), kSymlibHeaderStream, header, sizeof header);
  WriteStream(symbols.Get(), "Symbol", data, size);
  const std::size_t pictureAt = size / 2;
  WriteStream(pictures.Get(), "Symbol", data + pictureAt, size - pictureAt);
}

void Exercise(const std::string& folder) {
  CLibraryStore store;
  store.ScanFolder(folder.c_str());
  std::vector<BYTE> raw;
  for (int library = 0; library < store.GetLibraryCount(); ++library) {
    store.LoadSymbols(library);  // a library not loaded counts no symbols
    for (int symbol = 0; symbol < store.GetSymbolCount(library); ++symbol) {
      int stored = 0;
      int rawSize = 0;
      const BYTE* thumbnail = store.GetThumbnail(library, symbol, &stored, &rawSize);
      UnpackThumbnailBlob(thumbnail, stored, rawSize, &raw);
      const BYTE* picture = store.GetPicture(library, symbol, &stored, &rawSize);
      if (picture != nullptr) UnpackSymbolBlob(picture, stored, rawSize, &raw);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = Folder() + "/lib.kvsl";
  std::remove(path.c_str());
  if (size >= sizeof kCompoundSignature &&
      std::memcmp(data, kCompoundSignature, sizeof kCompoundSignature) == 0) {
    WriteFile(path, data, size);
  } else {
    WriteWrapped(path, data, size);
  }
  Exercise(Folder());
  std::remove(path.c_str());
  return 0;
}
