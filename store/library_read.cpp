// The store's readers: the folder scan, loading a library's symbols and fetching a picture.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/win/host_path.h"
#include "platform/win/tempfile.h"
#include "store/library_store.h"
#include "store/storage_access.h"
#include "store/symlib_format.h"
#include "support/path.h"
#include "support/temp_copy.h"

namespace {

constexpr char kLibraryExtension[] = ".kvsl";
// A symbol stream never needs more than its largest sane thumbnail and four texts.
constexpr std::size_t kSymbolStreamLimit = static_cast<std::size_t>(MAX_BLOB_RAW_SIZE) + (1 << 20);

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string Folded(std::string text) {
  for (char& c : text) c = AsciiLower(c);
  return text;
}

bool HasLibraryExtension(const std::string& name) {
  const std::size_t n = sizeof kLibraryExtension - 1;
  if (name.size() < n) return false;
  for (std::size_t i = 0; i < n; ++i) {
    if (AsciiLower(name[name.size() - n + i]) != kLibraryExtension[i]) return false;
  }
  return true;
}

// The ANSI names of the folder's entries ending ".kvsl" in any case, in the order a user sees
// them in a file list (by name, ignoring case). A name the code page can't spell is left out:
// its ANSI form would name another file, which a save would then create.
std::vector<std::string> ListLibraryFiles(const char* folder) {
  std::vector<std::string> names;
  std::error_code error;
  std::filesystem::directory_iterator it(HostPath(folder), error), end;
  for (; !error && it != end; it.increment(error)) {
    std::string name = AnsiFromHostName(it->path().filename().string());
    if (HasLibraryExtension(name)) names.push_back(std::move(name));
  }
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    return std::pair(Folded(a), a) < std::pair(Folded(b), b);
  });
  return names;
}

// Reads up to the header's size; a shorter stream leaves the rest zero.
bool ReadHeader(const char* path, SymlibHeader* header) {
  ComPtr<IStorage> root = OpenRootFile(path, kReadMode);
  ComPtr<IStorage> storage = OpenChildStorage(root.Get(), kSymbolLibraryStorage, kReadMode);
  ComPtr<IStream> stream = OpenChildStream(storage.Get(), kSymlibHeaderStream, kReadMode);
  if (!stream) return false;
  BYTE bytes[SYMLIB_HEADER_SIZE] = {};
  ULONG got = 0;
  if (FAILED(stream->Read(bytes, sizeof bytes, &got))) got = 0;
  *header = DecodeSymlibHeader({bytes, std::min<std::size_t>(got, sizeof bytes)});
  return true;
}

// The names of the symbols: every stream but the header whose name can address it again.
bool ListSymbolStreams(IStorage* storage, std::vector<std::string>* names) {
  ComPtr<IEnumSTATSTG> enumerator;
  if (storage->EnumElements(0, nullptr, 0, enumerator.Put()) != S_OK) return false;
  EnumeratedElement element;
  while (element.Next(enumerator.Get()) == S_OK) {
    if (element.type() != STGTY_STREAM) continue;
    std::string name = element.AnsiName();
    if (IsHeaderStreamName(name.c_str())) continue;
    if (name.empty() || name.size() > static_cast<std::size_t>(MAX_STREAM_NAME) ||
        !element.NameRoundTrips()) {
      continue;
    }
    names->push_back(std::move(name));
  }
  return true;
}

template <std::size_t N>
void TakeText(char (&field)[N], std::string_view text) {
  if (text.data() != nullptr) CopyTextToField(field, text);
}

void FillRecord(const std::string& streamName, std::span<const BYTE> bytes,
                ThumbnailArena* thumbnails, SymbolRecord* r) {
  CopyTextToField(r->streamName, streamName);
  CopyTextToField(r->name, streamName);
  DecodedSymbolStream d;
  if (!DecodeSymbolStream(bytes, &d)) return;
  const SymbolStreamFields& f = d.fields;
  r->flags = f.header.flags;
  r->thumbnailStoredSize = f.header.thumbnailStoredSize;
  r->thumbnailRawSize = f.header.thumbnailRawSize;
  r->pictureStoredSize = f.header.pictureStoredSize;
  r->pictureRawSize = f.header.pictureRawSize;
  if (d.hasThumbnail && !f.thumbnail.empty()) r->thumbnail = thumbnails->Keep(f.thumbnail);
  TakeText(r->name, f.name);
  TakeText(r->hyperlink, f.hyperlink);
  TakeText(r->description, f.description);
  TakeText(r->partId, f.partId);
  r->scale = f.scale;
}

// The picture's stored bytes from the file at path (malloc), or null.
BYTE* ReadPicture(const char* path, const SymbolRecord& r) {
  ComPtr<IStorage> root = OpenRootFile(path, kReadMode);
  ComPtr<IStorage> data = OpenChildStorage(root.Get(), kSymbolDataStorage, kReadMode);
  ComPtr<IStream> stream = OpenChildStream(data.Get(), r.streamName, kReadMode);
  ULONGLONG size = 0;
  if (!stream || !StreamSize(stream.Get(), &size)) return nullptr;
  const auto stored = static_cast<std::size_t>(r.pictureStoredSize);
  if (size < stored) return nullptr;  // the stream can't back the announced size
  auto* block = static_cast<BYTE*>(std::malloc(stored));
  if (block != nullptr && !ReadExactly(stream.Get(), block, stored)) {
    std::free(block);
    block = nullptr;
  }
  return block;
}

}  // namespace

BOOL CLibraryStore::ScanFolder(const char* folder) {
  for (int i = 0; i < count; ++i) FreeLibrary(&libraries[i]);
  std::memset(libraries, 0, sizeof libraries);
  count = 0;
  if (folder == nullptr || *folder == '\0') return FALSE;
  for (const std::string& name : ListLibraryFiles(folder)) {
    if (count == MAX_LIBRARIES) break;
    const std::string path = JoinPath(folder, name);
    LibraryRecord& record = libraries[count];
    if (path.size() >= sizeof record.path) continue;
    SymlibHeader header;
    if (!ReadHeader(path.c_str(), &header)) continue;
    std::memcpy(record.path, path.c_str(), path.size() + 1);
    std::memcpy(record.description, header.description, sizeof record.description);
    std::memcpy(record.company, header.company, sizeof record.company);
    ++count;
  }
  return count > 0 ? TRUE : FALSE;
}

BOOL CLibraryStore::LoadSymbols(int library) {
  LibraryRecord& lib = libraries[library];
  if (lib.symbols != nullptr) return TRUE;
  ComPtr<IStorage> root = OpenRootFile(lib.path, kReadMode);
  ComPtr<IStorage> storage = OpenChildStorage(root.Get(), kSymbolLibraryStorage, kReadMode);
  if (!storage) return TRUE;  // stays unloaded; the next activation tries again
  std::vector<std::string> names;
  if (!ListSymbolStreams(storage.Get(), &names)) return FALSE;

  auto* symbols = static_cast<SymbolRecord*>(
      std::calloc(std::max<std::size_t>(names.size(), 1), sizeof(SymbolRecord)));
  if (symbols == nullptr) return FALSE;
  lib.symbols = symbols;
  lib.symbolCount = static_cast<LONG>(names.size());
  auto thumbnails = std::make_shared<ThumbnailArena>();
  thumbnailArenas[library] = thumbnails;

  LONG index = 0;
  std::vector<BYTE> bytes;
  for (const std::string& name : names) {
    ComPtr<IStream> stream = OpenChildStream(storage.Get(), name.c_str(), kReadMode);
    // A stream that can't be opened or read is left out, never shown as an empty symbol (a
    // save would overwrite it).
    if (!stream || !ReadWholeStream(stream.Get(), kSymbolStreamLimit, &bytes)) continue;
    FillRecord(name, bytes, thumbnails.get(), &symbols[index++]);
  }
  lib.symbolCount = index;
  return TRUE;
}

const BYTE* CLibraryStore::GetPicture(int library, int symbol, int* storedSize, int* rawSize) {
  *storedSize = 0;
  const LibraryRecord& lib = libraries[library];
  if (lib.symbols == nullptr) return nullptr;
  SymbolRecord& r = Symbol(library, symbol);
  if (r.picture == nullptr) {
    if (r.pictureStoredSize == 0 || !IsSaneBlob(r.pictureStoredSize, r.pictureRawSize)) {
      return nullptr;
    }
    std::string copyPath;
    if (FAILED(CopyToTempFile(lib.path, &copyPath))) {
      *storedSize = r.pictureStoredSize;
      *rawSize = r.pictureRawSize;
      return nullptr;
    }
    TempFile copy(std::move(copyPath));
    r.picture = ReadPicture(copy.path(), r);
    if (r.picture == nullptr) return nullptr;
  }
  *storedSize = r.pictureStoredSize;
  *rawSize = r.pictureRawSize;
  return r.picture;
}
