// A host file held the way an open compound file holds it (share-exclusive against this process
// and every other), whatever the file holds; and what tells one version of a file from another.
// Paths are the host's.
#pragma once

#include <cstdint>
#include <string>

#include "platform/win/hresult.h"

struct FileStamp {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t size = 0;
  std::int64_t modifiedSeconds = 0;
  std::int64_t modifiedNanoseconds = 0;

  // The same file (device and inode), whatever its content.
  bool SameFile(const FileStamp& other) const {
    return device == other.device && inode == other.inode;
  }
  bool operator==(const FileStamp&) const = default;
};

// The stamp of what is at path now; false when nothing is.
bool StampFile(const std::string& path, FileStamp* stamp);

class FileHold {
 public:
  FileHold() = default;
  ~FileHold() { Release(); }
  FileHold(const FileHold&) = delete;
  FileHold& operator=(const FileHold&) = delete;

  // S_OK once the file is held; STG_E_FILENOTFOUND when there is none;
  // STG_E_SHAREVIOLATION when another holder has it open; STG_E_ACCESSDENIED for what is no
  // regular file or can't be opened.
  HRESULT Take(const std::string& path);
  bool holding() const { return fd_ >= 0; }
  // The held file's stamp (all zero when nothing is held).
  FileStamp stamp() const;
  void Release();

 private:
  int fd_ = -1;
};
