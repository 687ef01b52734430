// The store's writers: saving a library in place and copying a symbol into another library.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/win/host_path.h"
#include "platform/win/messagebox.h"
#include "store/library_store.h"
#include "store/storage_access.h"
#include "store/symlib_format.h"

namespace {

// A thumbnail announced but not held (damaged in the file) must not be written: the stream
// would announce bytes that don't follow.
bool ThumbnailHeld(const BYTE* thumbnail, int storedSize) {
  return storedSize == 0 || thumbnail != nullptr;
}

SymbolStreamFields FieldsOf(const SymbolRecord& r) {
  SymbolStreamFields f;
  f.header = {r.flags, r.thumbnailStoredSize, r.thumbnailRawSize, r.pictureStoredSize,
              r.pictureRawSize};
  if (r.thumbnail != nullptr) {
    f.thumbnail = {r.thumbnail, static_cast<std::size_t>(r.thumbnailStoredSize)};
  }
  // Only the fields the flags name are written: the others aren't looked at.
  if (r.flags & SYMF_NAME) f.name = FieldText(r.name, sizeof r.name);
  if (r.flags & SYMF_HYPERLINK) f.hyperlink = FieldText(r.hyperlink, sizeof r.hyperlink);
  if (r.flags & SYMF_DESCRIPTION) f.description = FieldText(r.description, sizeof r.description);
  if (r.flags & SYMF_PARTID) f.partId = FieldText(r.partId, sizeof r.partId);
  f.scale = r.scale;
  return f;
}

// False when a write failed (a header that doesn't open is left as it was).
bool WriteHeader(IStorage* storage, const LibraryRecord& lib) {
  ComPtr<IStream> stream = OpenChildStream(storage, kSymlibHeaderStream, kReadWriteMode);
  if (!stream) return true;
  BYTE bytes[SYMLIB_HEADER_SIZE];
  EncodeSymlibHeader(MakeSymlibHeader(FieldText(lib.description, sizeof lib.description),
                                      FieldText(lib.company, sizeof lib.company), ""),
                     bytes);
  return WriteAll(stream.Get(), bytes, sizeof bytes);
}

enum class Saved { kWritten, kPassedOver, kFailed };

// A symbol that can't be written is passed over. A symbol whose thumbnail isn't held was never
// edited (an edit lets go of such a thumbnail): its stream stays as it is.
Saved SaveSymbol(IStorage* storage, const SymbolRecord& r) {
  if (r.deleted) {
    storage->DestroyElement(ElementNameToWide(r.streamName).c_str());
    return Saved::kPassedOver;
  }
  if (!ThumbnailHeld(r.thumbnail, r.thumbnailStoredSize)) return Saved::kPassedOver;
  ComPtr<IStream> stream = OpenChildStream(storage, r.streamName, kReadWriteMode);
  // A symbol whose stream an earlier save destroyed and that was restored since gets it back.
  if (!stream) stream = CreateChildStream(storage, r.streamName, kCreateReadWriteMode);
  if (!stream) return Saved::kPassedOver;
  // Written from the start without shortening: readers never look past the flagged fields.
  const std::vector<BYTE> bytes = EncodeSymbolStream(FieldsOf(r));
  return WriteAll(stream.Get(), bytes.data(), bytes.size()) ? Saved::kWritten : Saved::kFailed;
}

}  // namespace

bool StreamHoldsSymbol(const SymbolRecord& r, std::span<const BYTE> stored) {
  // A save writes the stream from the start without shortening: when the bytes it would write
  // are the ones the stream starts with, writing them changes nothing.
  return ThumbnailHeld(r.thumbnail, r.thumbnailStoredSize) &&
         SymbolStreamStartsWith(stored, FieldsOf(r));
}

int CLibraryStore::SaveLibrary(int library) {
  LibraryRecord& lib = libraries[library];
  if (lib.symbols == nullptr) return 0;
  ComPtr<IStorage> root = OpenRootFile(lib.path, kReadWriteMode);
  ComPtr<IStorage> storage = OpenChildStorage(root.Get(), kSymbolLibraryStorage, kReadWriteMode);
  if (!storage) return 1;  // nothing written; still modified
  // Held now: a file that isn't the one the symbols came from holds another program's work,
  // which the save would overwrite. The edits stay, offered for saving.
  const std::string path = HostPath(lib.path);
  FileStamp now;
  if (!StampFile(path, &now) || !(now == loadedFrom[library])) {
    const std::string text = std::string("Library \"") + lib.description +
                             "\" was changed by another program since it was opened: the changes "
                             "are not saved.";
    AfxMessageBox(text.c_str(), MB_OK);
    return 1;
  }
  bool written = WriteHeader(storage.Get(), lib);
  std::vector<bool>& asIs = storedAsIs[library];
  std::vector<LONG> rewritten;
  for (LONG i = 0; i < lib.symbolCount; ++i) {
    // A stream that already holds what would be written is left alone (opening and comparing
    // it is most of a save's work when few symbols changed).
    if (!lib.symbols[i].deleted && asIs[static_cast<std::size_t>(i)]) continue;
    const Saved saved = SaveSymbol(storage.Get(), lib.symbols[i]);
    if (saved == Saved::kWritten) rewritten.push_back(i);
    written &= saved != Saved::kFailed;
  }
  storage.Reset();
  // The file takes the save as a whole here: a kill or a full disk leaves the old library.
  const bool committed = SUCCEEDED(root->Commit(STGC_DEFAULT));
  written &= committed;
  root.Reset();  // letting go of the file may still give back space reserved for the commit
  if (committed)
    for (LONG i : rewritten) asIs[static_cast<std::size_t>(i)] = true;
  // What this save made of the file is what the next save expects to find.
  if (!StampFile(path, &loadedFrom[library])) written = false;
  // Edits that didn't reach the file stay offered for saving.
  if (written) lib.modified = FALSE;
  return 1;
}

int CopySymbolToLibrary(CLibraryStore* store, int destination, int source, int symbol) {
  int pictureStored = 0;
  int pictureRaw = 0;
  const BYTE* picture = store->GetPicture(source, symbol, &pictureStored, &pictureRaw);
  // Sizes without bytes: the picture is in the file but couldn't be read for now (no temporary
  // copy). Copying it as missing would let a move drop the only readable picture.
  if (picture == nullptr && pictureStored > 0) return 0;
  if (picture == nullptr) {
    // Sizes that the bytes written back: the copy has no picture.
    pictureStored = 0;
    pictureRaw = 0;
  }
  int thumbnailStored = 0;
  int thumbnailRaw = 0;
  const BYTE* thumbnail = store->GetThumbnail(source, symbol, &thumbnailStored, &thumbnailRaw);
  if (!ThumbnailHeld(thumbnail, thumbnailStored)) return 0;
  const std::string name = store->GetSymbolName(source, symbol);
  const SymbolStreamName streamName = DeriveStreamName(name);

  const char* path = store->GetLibraryPath(destination);
  ComPtr<IStorage> root = OpenRootFile(path, kReadWriteMode);
  ComPtr<IStorage> symbols = OpenChildStorage(root.Get(), kSymbolLibraryStorage, kReadWriteMode);
  if (!symbols) {
    AfxMessageBox("Can't open symbol library", MB_OK);
    return 0;
  }
  ComPtr<IStorage> data = OpenChildStorage(root.Get(), kSymbolDataStorage, kReadWriteMode);
  if (!data) {
    AfxMessageBox("Can't open symbol data", MB_OK);
    return 0;
  }

  ComPtr<IStream> stream =
      CreateChildStream(symbols.Get(), streamName.streamName.c_str(), kCreateReadWriteMode);
  if (!stream) return 0;
  SymbolStreamFields fields;
  fields.header = {streamName.needsNameField ? SYMF_NAME : 0, thumbnailStored, thumbnailRaw,
                   pictureStored, pictureRaw};
  if (thumbnail != nullptr)
    fields.thumbnail = {thumbnail, static_cast<std::size_t>(thumbnailStored)};
  fields.name = name;
  // A copy that didn't reach the file is a failure: the move command drops the source of
  // every symbol reported copied.
  const std::vector<BYTE> bytes = EncodeSymbolStream(fields);
  if (!WriteAll(stream.Get(), bytes.data(), bytes.size())) return 0;
  stream.Reset();

  stream = CreateChildStream(data.Get(), streamName.streamName.c_str(), kCreateReadWriteMode);
  if (!stream) return 0;
  if (!WriteAll(stream.Get(), picture, static_cast<std::size_t>(pictureStored))) return 0;
  stream.Reset();
  // Both streams reach the file together, or neither does.
  return SUCCEEDED(root->Commit(STGC_DEFAULT)) ? 1 : 0;
}
