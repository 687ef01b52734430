/*
 * Builds and reads back compound-file libraries for the import tests. DestroyRootElement opens the
 * file exclusively for writing and removes one element below its root. CreateEmptyLibrary makes
 * the root storage, both sub-storages and an encoded header stream, and nothing else. ReadLibrary
 * goes through the store as the program would: it scans the folder holding the path, picks the
 * library whose path matches exactly, loads its symbols and inflates each thumbnail and picture.
 */
#include "tests/import/library_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/storage/storage.h"
#include "platform/win/codepage.h"
#include "platform/win/messagebox.h"
#include "store/library_store.h"
#include "store/ole_file_manager.h"
#include "store/symlib_format.h"
#include "support/path.h"

void DestroyRootElement(const std::string& path, const char16_t* name) {
  ComPtr<IStorage> root;
  // The exclusive sharing mode makes the open fail, and the test with it, while anything else
  // holds the file.
  ASSERT_EQ(StgOpenStorage(AnsiToWide(path).c_str(), nullptr, STGM_READWRITE | STGM_SHARE_EXCLUSIVE,
                           nullptr, 0, root.Put()),
            S_OK);
  EXPECT_EQ(root->DestroyElement(name), S_OK);
}

bool CreateEmptyLibrary(const std::string& path, const char* description) {
  COleFileManager writer;
  if (!writer.CreateRootStorage(path.c_str(), FALSE)) return false;
  IStorage* library = writer.CreateSubStorage(kSymbolLibraryStorage);
  // Both sub-storages are required, and the second is created even when the first failed.
  if (writer.CreateSecondSubStorage(kSymbolDataStorage) == nullptr || library == nullptr)
    return false;
  BYTE header[SYMLIB_HEADER_SIZE];
  EncodeSymlibHeader(MakeSymlibHeader(description, "Tests", ""), header);
  BOOL written = writer.WriteStream(library, kSymlibHeaderStream, header, SYMLIB_HEADER_SIZE);
  // Returns whether the header stream was written, after releasing the library storage.
  library->Release();
  return written;
}

std::map<std::string, StoredSymbol> ReadLibrary(const std::string& path) {
  std::map<std::string, StoredSymbol> symbols;
  CLibraryStore store;
  store.ScanFolder(GetFolderPart(path).c_str());
  int library = -1;
  // Paths are compared as exact strings, so the path must be spelled the way the store reports it.
  // The last match wins.
  for (int i = 0; i < store.GetLibraryCount(); ++i)
    if (path == store.GetLibraryPath(i)) library = i;
  EXPECT_GE(library, 0) << path << " not found";
  if (library < 0 || !store.LoadSymbols(library)) return symbols;
  for (int i = 0; i < store.GetSymbolCount(library); ++i) {
    const SymbolRecord& record = store.GetLibrary(library).symbols[i];
    // Symbols are keyed by display name, so a later symbol with the same name overwrites an
    // earlier one's fields.
    StoredSymbol& symbol = symbols[store.GetSymbolName(library, i)];
    symbol.streamName = record.streamName;
    symbol.flags = record.flags;
    symbol.scale = record.scale;
    symbol.pictureRawSize = record.pictureRawSize;
    int stored = 0, raw = 0;
    // A missing thumbnail or picture leaves its vector empty.
    if (const BYTE* bytes = store.GetThumbnail(library, i, &stored, &raw))
      UnpackSymbolBlob(bytes, stored, raw, &symbol.thumbnail);
    if (const BYTE* bytes = store.GetPicture(library, i, &stored, &raw))
      UnpackSymbolBlob(bytes, stored, raw, &symbol.picture);
  }
  return symbols;
}
