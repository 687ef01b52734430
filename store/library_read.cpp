// The store's readers: the folder scan, loading a library's symbols and fetching a picture.
#include <dirent.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <numeric>
#include <string>
#include <tuple>
#include <vector>

#include "platform/storage/child_streams.h"
#include "platform/win/codepage.h"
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

bool HasLibraryExtension(std::string_view name) {
  const std::size_t n = sizeof kLibraryExtension - 1;
  if (name.size() < n) return false;
  for (std::size_t i = 0; i < n; ++i) {
    if (AsciiLower(name[name.size() - n + i]) != kLibraryExtension[i]) return false;
  }
  return true;
}

// The ANSI names of the folder's entries ending ".kvsl" in any case, in the order a user sees
// them in a file list (by name, ignoring case), handed out one at a time: a scan that stops at
// MAX_LIBRARIES puts no more names in order than it takes. A name the code page can't spell is
// left out: its ANSI form would name another file, which a save would then create.
class LibraryFiles {
 public:
  explicit LibraryFiles(const char* folder) {
    std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(HostPath(folder).c_str()), closedir);
    if (!dir) return;
    while (const dirent* entry = readdir(dir.get())) {
      const std::string_view host = entry->d_name;
      // The extension reads the same in the host's name: only libraries are converted.
      if (!HasLibraryExtension(host)) continue;
      std::string name = AnsiFromHostName(host);
      if (name.empty()) continue;
      std::string key = Folded(name);
      const std::uint64_t lead = Lead(key);
      entries_.push_back({lead, std::move(key), std::move(name)});
    }
    heap_.resize(entries_.size());
    std::iota(heap_.begin(), heap_.end(), std::size_t{0});
    std::make_heap(heap_.begin(), heap_.end(), ByLater{this});
  }

  // The next name in order; false when none is left.
  bool Next(std::string* name) {
    if (heap_.empty()) return false;
    std::pop_heap(heap_.begin(), heap_.end(), ByLater{this});
    *name = std::move(entries_[heap_.back()].name);
    heap_.pop_back();
    return true;
  }

 private:
  struct Entry {
    std::uint64_t lead;  // the key's first 8 bytes as one number: most comparisons end there
    std::string key;     // the name folded once, not at every comparison
    std::string name;
  };
  // The first bytes of text, the first the most significant: numbers in the order of the texts
  // (names hold no NUL, so a shorter text's padding orders it first).
  static std::uint64_t Lead(std::string_view text) {
    std::uint64_t lead = 0;
    for (std::size_t i = 0; i < 8; ++i)
      lead = (lead << 8) | (i < text.size() ? static_cast<unsigned char>(text[i]) : 0u);
    return lead;
  }
  // The heap's order: the entry a user sees first is on top.
  bool Later(std::size_t a, std::size_t b) const {
    const Entry& x = entries_[a];
    const Entry& y = entries_[b];
    if (x.lead != y.lead) return y.lead < x.lead;
    return std::tie(y.key, y.name) < std::tie(x.key, x.name);
  }
  struct ByLater {
    const LibraryFiles* files;
    bool operator()(std::size_t a, std::size_t b) const { return files->Later(a, b); }
  };

  std::vector<Entry> entries_;
  std::vector<std::size_t> heap_;
};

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

// The ANSI name of an element; empty when the code page can't spell it, so that it could not
// address the element again. Names in ASCII, nearly all, take no conversion.
std::string SymbolStreamName(std::u16string_view wide) {
  if (std::all_of(wide.begin(), wide.end(), [](char16_t c) { return c < 0x80; }))
    return std::string(wide.begin(), wide.end());
  std::string name = WideToAnsi(wide, CP_THREAD_ACP);
  return ElementNameToWide(name.c_str()) == wide ? name : std::string();
}

// The symbols' streams: every stream but the header whose name can address it again.
struct SymbolStream {
  std::size_t entry;  // in the list
  std::string name;
};

std::vector<SymbolStream> SymbolStreams(const ChildStreamList& streams) {
  std::vector<SymbolStream> symbols;
  symbols.reserve(streams.size());
  for (std::size_t i = 0; i < streams.size(); ++i) {
    std::string name = SymbolStreamName(streams.name(i));
    if (name.empty() || name.size() > static_cast<std::size_t>(MAX_STREAM_NAME)) continue;
    if (IsHeaderStreamName(name.c_str())) continue;
    symbols.push_back({i, std::move(name)});
  }
  return symbols;
}

template <std::size_t N>
void TakeText(char (&field)[N], std::string_view text) {
  if (text.data() != nullptr) CopyTextToField(field, text);
}

// The record of one symbol stream. Thumbnail bytes the stream holds are kept as they are, sane
// or not, so that a save writes them back unchanged. False when there was no memory for them.
bool FillRecord(const std::string& streamName, std::span<const BYTE> bytes,
                ThumbnailArena* thumbnails, SymbolRecord* r) {
  CopyTextToField(r->streamName, streamName);
  CopyTextToField(r->name, streamName);
  DecodedSymbolStream d;
  if (!DecodeSymbolStream(bytes, &d)) return true;
  const SymbolStreamFields& f = d.fields;
  r->flags = f.header.flags;
  r->thumbnailStoredSize = f.header.thumbnailStoredSize;
  r->thumbnailRawSize = f.header.thumbnailRawSize;
  r->pictureStoredSize = f.header.pictureStoredSize;
  r->pictureRawSize = f.header.pictureRawSize;
  if (d.thumbnailInStream && !f.thumbnail.empty()) {
    r->thumbnail = thumbnails->Keep(f.thumbnail);
    if (r->thumbnail == nullptr) return false;
  }
  TakeText(r->name, f.name);
  TakeText(r->hyperlink, f.hyperlink);
  TakeText(r->description, f.description);
  TakeText(r->partId, f.partId);
  r->scale = f.scale;
  return true;
}

// The "Symbol Data" storage of the file at path, opened for reading, or null.
ComPtr<IStorage> OpenPictureData(const char* path) {
  ComPtr<IStorage> root = OpenRootFile(path, kReadMode);
  return OpenChildStorage(root.Get(), kSymbolDataStorage, kReadMode);
}

// The picture's stored bytes from a file's "Symbol Data" (malloc), or null.
BYTE* ReadPicture(IStorage* data, const SymbolRecord& r) {
  ComPtr<IStream> stream = OpenChildStream(data, r.streamName, kReadMode);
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
  for (int i = 0; i < count; ++i) FreeLibrary(i);
  std::memset(libraries, 0, sizeof libraries);
  count = 0;
  if (folder == nullptr || *folder == '\0') return FALSE;
  LibraryFiles files(folder);
  for (std::string name; files.Next(&name);) {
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
  FileStamp stamp;
  // Taken while the file is held: a save compares it to tell another program's writes.
  if (!storage || !StampFile(HostPath(lib.path), &stamp)) return TRUE;  // stays unloaded
  ChildStreamList streams;
  if (FAILED(streams.List(storage.Get()))) return FALSE;
  const std::vector<SymbolStream> symbols = SymbolStreams(streams);
  std::vector<bool>& asIs = storedAsIs[library];
  asIs.assign(symbols.size(), false);

  auto* records = static_cast<SymbolRecord*>(
      std::calloc(std::max<std::size_t>(symbols.size(), 1), sizeof(SymbolRecord)));
  if (records == nullptr) return FALSE;
  auto thumbnails = std::make_shared<ThumbnailArena>();

  // The streams are read in the order their bytes lie in the file, each record kept in its
  // list place: the reads run forward through the file instead of jumping about in it.
  std::vector<std::size_t> listPlace(streams.size(), SIZE_MAX);
  for (std::size_t k = 0; k < symbols.size(); ++k) listPlace[symbols[k].entry] = k;
  std::vector<bool> kept(symbols.size(), false);
  std::vector<BYTE> bytes;
  for (std::size_t entry : streams.FileOrder()) {
    const std::size_t k = listPlace[entry];
    if (k == SIZE_MAX) continue;
    // A stream that can't be read is left out, never shown as an empty symbol (a save would
    // overwrite it).
    if (FAILED(streams.Read(entry, kSymbolStreamLimit, &bytes))) continue;
    // Without memory for its thumbnail a symbol can't be held whole: nothing is loaded.
    if (!FillRecord(symbols[k].name, bytes, thumbnails.get(), &records[k])) {
      std::free(records);
      return FALSE;
    }
    kept[k] = true;
    asIs[k] = StreamHoldsSymbol(records[k], bytes);
  }
  LONG index = 0;
  for (std::size_t k = 0; k < symbols.size(); ++k) {
    if (!kept[k]) continue;
    if (static_cast<std::size_t>(index) != k) {
      records[index] = records[k];
      asIs[static_cast<std::size_t>(index)] = asIs[k];
    }
    ++index;
  }
  std::memset(records + index, 0,
              (symbols.size() - static_cast<std::size_t>(index)) * sizeof *records);
  std::fill(asIs.begin() + index, asIs.end(), false);
  lib.symbols = records;
  lib.symbolCount = index;
  thumbnailArenas[library] = std::move(thumbnails);
  loadedFrom[library] = stamp;
  return TRUE;
}

CLibraryStore::PictureCopyScope::PictureCopyScope(CLibraryStore* store) : store_(store) {
  if (!store_->sharedCopy) store_->sharedCopy = std::make_unique<SharedCopy>();
  ++store_->sharedCopy->scopes;
}

CLibraryStore::PictureCopyScope::~PictureCopyScope() {
  if (--store_->sharedCopy->scopes == 0) *store_->sharedCopy = SharedCopy{};
}

std::string CLibraryStore::CopyForPicture(int library, std::unique_ptr<TempFile>* owned) {
  const char* path = libraries[library].path;
  const std::string source = HostPath(path);
  SharedCopy* shared = sharedCopy && sharedCopy->scopes > 0 ? sharedCopy.get() : nullptr;
  FileStamp before;
  const bool stamped = StampFile(source, &before);
  if (shared != nullptr && shared->copy && shared->library == library && stamped &&
      before == shared->source)
    return shared->copy->path();
  std::string copyPath;
  if (FAILED(CopyToTempFile(path, &copyPath))) return std::string();
  auto copy = std::make_unique<TempFile>(std::move(copyPath));
  // Only a copy of a file that stayed the same while it was copied stands for later copies.
  FileStamp after;
  if (shared != nullptr && stamped && StampFile(source, &after) && after == before) {
    shared->library = library;
    shared->source = after;
    shared->data.Reset();
    shared->copy = std::move(copy);
    return shared->copy->path();
  }
  *owned = std::move(copy);
  return (*owned)->path();
}

ComPtr<IStorage> CLibraryStore::PictureData(const std::string& copyPath) {
  SharedCopy* shared = sharedCopy && sharedCopy->scopes > 0 ? sharedCopy.get() : nullptr;
  if (shared == nullptr || !shared->copy || shared->copy->path() != copyPath)
    return OpenPictureData(copyPath.c_str());
  // The shared copy never changes: opened once, it serves every picture read from it.
  if (!shared->data) shared->data = OpenPictureData(copyPath.c_str());
  return shared->data;
}

const BYTE* CLibraryStore::GetPicture(int library, int symbol, int* storedSize, int* rawSize) {
  *storedSize = 0;
  const LibraryRecord& lib = libraries[library];
  if (lib.symbols == nullptr) return nullptr;
  SymbolRecord& r = lib.symbols[symbol];  // the picture read is no edit
  if (r.picture == nullptr) {
    if (r.pictureStoredSize == 0 || !IsSaneBlob(r.pictureStoredSize, r.pictureRawSize)) {
      return nullptr;
    }
    std::unique_ptr<TempFile> owned;  // a copy of this read's own, gone after it
    const std::string copyPath = CopyForPicture(library, &owned);
    if (copyPath.empty()) {
      *storedSize = r.pictureStoredSize;
      *rawSize = r.pictureRawSize;
      return nullptr;
    }
    r.picture = ReadPicture(PictureData(copyPath).Get(), r);
    if (r.picture == nullptr) return nullptr;
  }
  *storedSize = r.pictureStoredSize;
  *rawSize = r.pictureRawSize;
  return r.picture;
}
