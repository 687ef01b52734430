// The libraries of the library folder, in memory: one LibraryRecord per ".kvsl" file found,
// each with its SymbolRecords once loaded. Libraries and symbols are named by index; no
// operation tests an index (callers pass a library below GetLibraryCount and, for symbol
// operations, a loaded library and a symbol below its count).
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/storage/file_hold.h"
#include "platform/storage/storage.h"
#include "platform/win/tempfile.h"
#include "platform/win/types.h"
#include "platform/win/unknown.h"
#include "store/thumbnail_arena.h"

constexpr int MAX_LIBRARIES = 50;

struct SymbolRecord {
  BOOL deleted;              // marked for removal at the next save
  char streamName[32];       // element name in both storages
  char name[200];            // display name
  LONG flags;                // SymbolFieldFlags
  LONG thumbnailStoredSize;  // the five values of SymbolStreamHeader, in its order
  LONG thumbnailRawSize;
  LONG pictureStoredSize;
  LONG pictureRawSize;
  BYTE* thumbnail;  // stored bytes (in the library's ThumbnailArena); null when the stream
                    // holds none
  BYTE* picture;    // stored bytes (malloc); null until GetPicture has read them
  char hyperlink[260];
  char description[200];
  char partId[64];
  double scale;
};

struct LibraryRecord {
  char description[200];  // display name, from the header
  char path[260];         // the file (host path)
  char company[64];       // from the header; written back by SaveLibrary
  LONG symbolCount;       // 0 until loaded
  SymbolRecord* symbols;  // calloc'ed array; null until loaded
  BOOL modified;
};

class CLibraryStore {
 public:
  CLibraryStore();
  ~CLibraryStore();
  CLibraryStore(const CLibraryStore&) = delete;
  CLibraryStore& operator=(const CLibraryStore&) = delete;

  // Records the libraries of folder (files ending ".kvsl" in any case, in name order, at most
  // MAX_LIBRARIES). 1 when at least one was found.
  BOOL ScanFolder(const char* folder);
  // Reads the library's symbols once. 1 also when the file doesn't open (the library stays
  // unloaded and a later call tries again); 0 when the elements can't be listed or the records
  // can't be allocated (the library stays unloaded with no symbols).
  BOOL LoadSymbols(int library);

  int GetLibraryCount() const { return count; }
  const char* GetLibraryDescription(int library) const;
  const char* GetLibraryPath(int library) const;
  int GetSymbolCount(int library) const;
  BOOL IsLibraryModified(int library) const;
  const char* GetSymbolName(int library, int symbol) const;
  const char* GetSymbolDescription(int library, int symbol) const;
  double GetSymbolScale(int library, int symbol) const;
  const char* GetSymbolHyperlink(int library, int symbol) const;
  const char* GetSymbolPartId(int library, int symbol) const;
  // The stored thumbnail bytes (null when there are none); never touches the file.
  const BYTE* GetThumbnail(int library, int symbol, int* storedSize, int* rawSize) const;
  // The arena that holds every GetThumbnail byte of the loaded library: whoever holds it keeps
  // those bytes valid after the store frees the library. Null when the library isn't loaded.
  std::shared_ptr<const ThumbnailArena> ShareThumbnails(int library) const {
    return thumbnailArenas[library];
  }
  // The stored picture bytes, read on the first request from a temporary copy of the library
  // file and held from then on; null when the library isn't loaded or the picture can't be had.
  const BYTE* GetPicture(int library, int symbol, int* storedSize, int* rawSize);

  // Editing: a change sets the field's flag bit and the library's modified flag; a text is cut
  // to its field (never splitting a multibyte character) and an equal value changes nothing.
  void SetSymbolName(int library, int symbol, const char* text);
  void SetSymbolDescription(int library, int symbol, const char* text);
  void SetSymbolHyperlink(int library, int symbol, const char* text);
  void SetSymbolPartId(int library, int symbol, const char* text);
  void SetSymbolScale(int library, int symbol, double scale);
  void SetSymbolDeleted(int library, int symbol, int deleted);
  int IsSymbolDeleted(int library, int symbol) const;
  // Marks the symbol deleted and the library modified, always.
  void DeleteSymbol(int library, int symbol);
  // Replaces the description and marks the library modified, always.
  void SetLibraryDescription(int library, const char* text);
  // Writes the loaded library over its own file in place: the header, every kept symbol's
  // stream; deleted symbols' streams are destroyed. 0 when not loaded, else 1 (modified stays
  // set when the file or its "Symbol Library" storage didn't open, a write failed, or the file
  // changed since the symbols were loaded: another program wrote it, which is told in a message
  // and never overwritten).
  int SaveLibrary(int library);

  // The records, for tests that look at what no accessor tells (the company, the arrays).
  const LibraryRecord& GetLibrary(int library) const { return libraries[library]; }

  // While one lives, the pictures read from one library share one temporary copy of its file,
  // made again whenever the file changed since: each picture is what a copy of its own gives.
  class PictureCopyScope {
   public:
    explicit PictureCopyScope(CLibraryStore* store);
    ~PictureCopyScope();
    PictureCopyScope(const PictureCopyScope&) = delete;
    PictureCopyScope& operator=(const PictureCopyScope&) = delete;

   private:
    CLibraryStore* store_;
  };

 private:
  struct SharedCopy {
    int scopes = 0;
    int library = -1;
    FileStamp source;       // the library file the copy was made of
    ComPtr<IStorage> data;  // the copy's "Symbol Data", once a picture was read from it
    std::unique_ptr<TempFile> copy;
  };
  const SymbolRecord& Symbol(int library, int symbol) const {
    return libraries[library].symbols[symbol];
  }
  // Every change to a symbol goes through here: its stream no longer holds what a save writes.
  SymbolRecord& EditSymbol(int library, int symbol) {
    storedAsIs[library][static_cast<std::size_t>(symbol)] = false;
    return libraries[library].symbols[symbol];
  }

  void FreeLibrary(int library);
  template <std::size_t N>
  void SetSymbolText(int library, int symbol, char (SymbolRecord::*field)[N], LONG bit,
                     const char* text);

  // A temporary copy of the library file to read a picture from (ANSI path), or empty.
  std::string CopyForPicture(int library, std::unique_ptr<TempFile>* owned);
  // The "Symbol Data" storage of that copy, opened for reading, or null.
  ComPtr<IStorage> PictureData(const std::string& copyPath);

  LibraryRecord libraries[MAX_LIBRARIES];
  std::shared_ptr<ThumbnailArena> thumbnailArenas[MAX_LIBRARIES];  // by library, while loaded
  int count;
  FileStamp loadedFrom[MAX_LIBRARIES];  // by library, while loaded: the file it came from
  // By library and symbol, while loaded: the symbol's stream holds exactly what a save would
  // write for it (unchanged since it was read or saved), so a save leaves it alone.
  std::vector<bool> storedAsIs[MAX_LIBRARIES];
  std::unique_ptr<SharedCopy> sharedCopy;
};

// True when the stream bytes stored (as read) already hold what a save would write for r: the
// save can leave that stream alone.
bool StreamHoldsSymbol(const SymbolRecord& r, std::span<const BYTE> stored);

// Writes one symbol of a loaded library (its stored thumbnail and picture and its display name)
// into the destination library's file, replacing a symbol of the same stream name there.
// 1 when both streams were written, else 0.
int CopySymbolToLibrary(CLibraryStore* store, int destination, int source, int symbol);
