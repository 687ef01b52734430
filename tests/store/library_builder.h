// Small libraries built for the tests straight through the storage engine, a private temporary
// folder per test, captured message boxes and a second process that holds a file open.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/storage/storage.h"
#include "platform/win/messagebox.h"
#include "platform/win/types.h"
#include "platform/win/unknown.h"
#include "store/symlib_format.h"
#include "tests/common/message_capture.h"
#include "tests/common/temp_folder.h"

// A folder of its own under the test's TMPDIR, removed with everything in it; TMPDIR points
// into it meanwhile so temporary copies land there too.
class TestFolder {
 public:
  TestFolder();
  ~TestFolder();
  TestFolder(const TestFolder&) = delete;
  TestFolder& operator=(const TestFolder&) = delete;
  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  // Names of the files in the temporary folder (for temporary copies left behind).
  std::vector<std::string> TempFiles() const;

 private:
  TempFolder folder_;
  std::string path_;
  std::string oldTmpdir_;
  bool hadTmpdir_ = false;
};

struct TestSymbol {
  std::string streamName;
  std::vector<BYTE> stream;   // the whole symbol stream
  std::vector<BYTE> picture;  // the "Symbol Data" stream
  bool withPicture = true;
};

// A symbol stream with a compressed thumbnail made from `seed` and the given fields; the
// picture holds `pictureBytes` stored bytes.
TestSymbol MakeSymbol(const std::string& streamName, int seed, LONG flags = 0,
                      const std::string& name = "", const std::string& hyperlink = "",
                      const std::string& description = "", const std::string& partId = "",
                      double scale = 0.0);

// The raw thumbnail and picture a symbol made with this seed holds.
std::vector<BYTE> SeedThumbnail(int seed);
std::vector<BYTE> SeedPicture(int seed);

struct LibrarySpec {
  std::string description = "Library";
  std::string company = "Kestrova Software a.s";
  bool withHeader = true;
  bool withSymbolData = true;
  std::vector<TestSymbol> symbols;
  std::vector<std::string> subStorages;  // extra storages inside "Symbol Library"
};

// Writes the library; fails the test on an engine error.
void WriteLibrary(const std::string& path, const LibrarySpec& spec);

// The bytes of a stream: "Symbol Library/<name>" and the like. Empty, ok false when missing.
std::vector<BYTE> ReadElement(const std::string& path, const std::string& storage,
                              const std::string& stream, bool* ok = nullptr);
void WriteElement(const std::string& path, const std::string& storage, const std::string& stream,
                  const std::vector<BYTE>& bytes);
std::vector<BYTE> FileBytes(const std::string& path);

// Runs work in a child process, another program for the files it touches; true when the child
// ran it and it returned true.
bool InChild(const std::function<bool()>& work);

// A child process holding the compound file open (through the engine) while it lives.
class FileHolder {
 public:
  explicit FileHolder(const std::string& path);
  ~FileHolder();
  bool holding() const { return holding_; }

 private:
  int pid_ = -1;
  int release_ = -1;
  bool holding_ = false;
};
