// The user's temporary folder and unique temporary file names.
#pragma once

#include <string>

#include "platform/win/types.h"

// Folder and file names are ANSI paths (platform/win/host_path.h).
//
// The temporary folder with a trailing separator: $TMPDIR, else /tmp/ (also when the code page
// can't spell $TMPDIR). Returns the length written (without NUL), or the size needed when the
// buffer is too small.
DWORD GetTempPathA(DWORD bufferSize, char* buffer);
std::string GetTempFolder();

// Writes "<folder><prefix (3 bytes at most)><hex number>.tmp" into name (MAX_PATH bytes).
// With unique 0 a free number is chosen and the file is created empty, exclusively and never
// through a symbolic link. Returns the number used, 0 on failure.
UINT GetTempFileNameA(const char* folder, const char* prefix, UINT unique, char* name);

// Removes the file at an ANSI path when it goes, unless kept (say, once renamed into place).
class TempFile {
 public:
  explicit TempFile(std::string path) : path_(std::move(path)) {}
  ~TempFile();
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  const char* path() const { return path_.c_str(); }
  void Keep() { path_.clear(); }

 private:
  std::string path_;
};
