// Writes one compound file: its root, storages directly under the root (sub-storages), and
// streams in them, by name. Knows nothing of what it stores. Names and paths are 8-bit texts
// (element names in the thread's code page, paths the host's).
#pragma once

#include <memory>
#include <string>

#include "platform/storage/file_hold.h"
#include "platform/storage/storage.h"
#include "platform/storage/stream_file.h"
#include "platform/win/types.h"

// What CreateRootStorage shows when the file can't be created.
inline constexpr char kCreateRootFailed[] = "Error Creating Root Storage File";

class COleFileManager {
 public:
  COleFileManager();
  virtual ~COleFileManager();
  COleFileManager(const COleFileManager&) = delete;
  COleFileManager& operator=(const COleFileManager&) = delete;

  // Creates (replacing) the file at path as the new root; the earlier root is closed first.
  BOOL CreateRootStorage(const char* path, BOOL scramble);
  // Opens an existing file as the root; on failure the earlier root stays.
  BOOL OpenRootStorage(const char* path);
  void Close();
  void CloseStorage() { Close(); }
  BOOL IsOpen() const { return root_ != nullptr; }

  // A new storage under the root, replacing one of the same name; it becomes current and stays
  // the manager's. The current one is closed first.
  IStorage* CreateSubStorage(const char* name);
  // As CreateSubStorage, but the storage that was current stays open and becomes the caller's
  // to release: this is how a caller keeps two sub-storages open at once.
  IStorage* CreateSecondSubStorage(const char* name);
  IStorage* OpenSubStorage(const char* name);
  // Whether a storage of this name (any case) is directly under the root.
  BOOL SubStorageExists(const char* name);
  // Destroys the storage and compacts the file.
  BOOL RemoveSubStorage(const char* name);

  // Creates (replacing) a stream through a new stream object handed back in every case; the
  // caller writes, closes and drops it.
  BOOL CreateStreamFile(IStorage* storage, const char* name, std::unique_ptr<COleStreamFile>* out);
  // Creates (replacing) a stream holding data and commits the root. With scramble set the
  // caller's buffer is scrambled in place first.
  BOOL WriteStream(IStorage* storage, const char* name, BYTE* data, DWORD length);
  // The whole file at filePath becomes one stream.
  BOOL ImportFile(IStorage* storage, const char* streamName, const char* filePath);
  // Replaces an existing stream with the whole file at filePath and compacts the file; the
  // stream is left as it was when the file can't be read.
  BOOL ReplaceStreamFromFile(IStorage* storage, const char* streamName, const char* filePath);
  BOOL RemoveElement(IStorage* storage, const char* name);
  // Opens the storage's first element for reading when it is a stream.
  COleStreamFile* OpenFirstStream(IStorage* storage);
  // Compacts the file at the root's path: a compacted copy is written beside it and renamed
  // over it, so the library is never missing; the copy is then the root. Refused while a
  // storage the caller holds keeps the file open, or when the file at the path is no longer
  // the root's (another program put its own there): the manager is then left without a root.
  BOOL Defragment();

  static void ScrambleBuffer(BYTE* data, int length);
  // Releases *pointer and clears it; the count Release gave, 0 when there was nothing.
  template <typename T>
  static ULONG ReleaseInterface(T** pointer) {
    if (pointer == nullptr || *pointer == nullptr) return 0;
    ULONG left = (*pointer)->Release();
    *pointer = nullptr;
    return left;
  }

  int GetSubStorageCount() const { return subStorageCount_; }
  const std::string& GetPath() const { return path_; }
  IStorage* GetRoot() const { return root_; }

 private:
  IStorage* CreateSubStorageUnder(const char* name);
  std::string RootPath() const;
  // Notes which file the root is: the one at its path when it was just opened or created.
  void NoteRootFile(const char* path);
  void CloseSubStorage();
  BOOL CommitAndDefragment();
  // FALSE when the commit failed: the bytes since the last commit didn't reach the file.
  BOOL CommitRoot();

  int subStorageCount_ = 0;
  BOOL scramble_ = FALSE;
  std::string path_;
  IStorage* root_ = nullptr;
  FileStamp rootFile_;  // Defragment replaces only this very file
  IStorage* subStorage_ = nullptr;
  COleStreamFile stream_;
};
