/*
 * Builds small compound-file symbol libraries for the tests by writing straight through the
 * storage engine, and gives each test a private folder and, when needed, a second process.
 * TestFolder creates the folder and points TMPDIR at a tmp subfolder of it until it is destroyed.
 * SeedThumbnail and SeedPicture make reproducible contents that MakeSymbol packs and encodes into
 * a symbol stream. WriteLibrary lays streams, pictures and header into a new file, and ReadElement
 * and WriteElement reach single streams afterwards. InChild and FileHolder fork, so that another
 * process runs work or keeps a file open.
 */
#include "tests/store/library_builder.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "store/storage_access.h"

namespace fs = std::filesystem;

// path_ can be copied from folder_ in the initializer list because folder_ is declared before it.
// An empty path records a non-fatal failure, and construction goes on.
TestFolder::TestFolder() : path_(folder_.path()) {
  if (path_.empty()) ADD_FAILURE() << "mkdtemp";
  // An unset TMPDIR and an empty one are told apart, so the destructor can restore exactly the
  // earlier state.
  const char* base = std::getenv("TMPDIR");
  hadTmpdir_ = base != nullptr;
  if (hadTmpdir_) oldTmpdir_ = base;
  // Overwriting TMPDIR sends temporary copies made by the code under test into path_/tmp, where
  // TempFiles can list them.
  fs::create_directory(path_ + "/tmp");
  setenv("TMPDIR", (path_ + "/tmp").c_str(), 1);
}

// The body runs before folder_ is destroyed, so TMPDIR is back to its earlier value before the
// folder is removed.
TestFolder::~TestFolder() {
  if (hadTmpdir_) {
    setenv("TMPDIR", oldTmpdir_.c_str(), 1);
  } else {
    unsetenv("TMPDIR");
  }
}

// Only file names, in whatever order the directory iterator yields them; the tests only check
// whether the list is empty.
std::vector<std::string> TestFolder::TempFiles() const {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(path_ + "/tmp")) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

// Zero-filled buffer of THUMBNAIL_RAW_SIZE bytes with byte 0 set to 40. From offset 1064 on come
// runs of 48 equal bytes cycling through 0 to 6, shifted by seed. For seed 2 at offset 1064,
// 1064/48 is 22 and (22+2)%7 gives 3. Different seeds give different thumbnails, which is how the
// tests tell symbols apart.
std::vector<BYTE> SeedThumbnail(int seed) {
  std::vector<BYTE> dib(THUMBNAIL_RAW_SIZE, 0);
  dib[0] = 40;
  for (std::size_t i = 1064; i < dib.size(); ++i) dib[i] = static_cast<BYTE>((i / 48 + seed) % 7);
  return dib;
}

// The size grows by 8 bytes per seed (600+8*seed), and byte i is (i%13)*seed cut to a byte; seed 4
// gives 608 bytes, byte 12 being 48.
std::vector<BYTE> SeedPicture(int seed) {
  std::vector<BYTE> emf(600 + seed * 8);
  for (std::size_t i = 0; i < emf.size(); ++i) emf[i] = static_cast<BYTE>((i % 13) * seed);
  return emf;
}

// The header lists flags, the packed and raw thumbnail sizes and the packed and raw picture sizes,
// in that order. The packed picture goes into TestSymbol.picture rather than the stream, because
// WriteLibrary puts it in the data storage under the same name.
TestSymbol MakeSymbol(const std::string& streamName, int seed, LONG flags, const std::string& name,
                      const std::string& hyperlink, const std::string& description,
                      const std::string& partId, double scale) {
  const std::vector<BYTE> thumbnail = SeedThumbnail(seed);
  const std::vector<BYTE> picture = SeedPicture(seed);
  const std::vector<BYTE> storedThumbnail = PackSymbolBlob(thumbnail.data(), thumbnail.size());
  TestSymbol symbol;
  symbol.streamName = streamName;
  symbol.picture = PackSymbolBlob(picture.data(), picture.size());
  SymbolStreamFields f;
  f.header = {flags, static_cast<LONG>(storedThumbnail.size()), THUMBNAIL_RAW_SIZE,
              static_cast<LONG>(symbol.picture.size()), static_cast<LONG>(picture.size())};
  f.thumbnail = storedThumbnail;
  f.name = name;
  f.hyperlink = hyperlink;
  f.description = description;
  f.partId = partId;
  f.scale = scale;
  symbol.stream = EncodeSymbolStream(f);
  return symbol;
}

namespace {

// A failed ASSERT inside a helper returns from this function only; the calling test goes on
// running.
void WriteStreamBytes(IStorage* storage, const std::string& name, const std::vector<BYTE>& bytes) {
  ComPtr<IStream> stream = CreateChildStream(storage, name.c_str(), kCreateReadWriteMode);
  ASSERT_TRUE(stream) << name;
  ASSERT_TRUE(WriteAll(stream.Get(), bytes.data(), bytes.size())) << name;
}

// Uses EXPECT rather than ASSERT so that it can return a value; on failure the returned pointer is
// empty, and the caller decides whether to stop.
ComPtr<IStorage> CreateChildStorage(IStorage* parent, const char* name) {
  ComPtr<IStorage> child;
  EXPECT_EQ(parent->CreateStorage(ElementNameToWide(name).c_str(), kCreateReadWriteMode, 0, 0,
                                  child.Put()),
            S_OK)
      << name;
  return child;
}

}  // namespace

// Writes in a fixed order: the root file, the symbol storage, the optional data storage, then each
// symbol stream with its picture, any extra sub-storages, and the header last. A failed root
// creation returns at once.
void WriteLibrary(const std::string& path, const LibrarySpec& spec) {
  ComPtr<IStorage> root;
  ASSERT_EQ(StgCreateDocfile(PathToWide(path.c_str()).c_str(), kCreateReadWriteMode, 0, root.Put()),
            S_OK)
      << path;
  ComPtr<IStorage> symbols = CreateChildStorage(root.Get(), kSymbolLibraryStorage);
  ComPtr<IStorage> data;
  if (spec.withSymbolData) data = CreateChildStorage(root.Get(), kSymbolDataStorage);
  ASSERT_TRUE(symbols);
  for (const TestSymbol& s : spec.symbols) {
    WriteStreamBytes(symbols.Get(), s.streamName, s.stream);
    // A picture is written only when the data storage exists and the symbol asks for one. So
    // withSymbolData false, or withPicture false, gives symbols without a picture stream.
    if (data && s.withPicture) WriteStreamBytes(data.Get(), s.streamName, s.picture);
  }
  for (const std::string& name : spec.subStorages) CreateChildStorage(symbols.Get(), name.c_str());
  // With withHeader false the library has no header stream at all.
  if (spec.withHeader) {
    BYTE header[SYMLIB_HEADER_SIZE];
    EncodeSymlibHeader(MakeSymlibHeader(spec.description, spec.company, "1/2/2026 - 10:00"),
                       header);
    WriteStreamBytes(symbols.Get(), kSymlibHeaderStream,
                     std::vector<BYTE>(header, header + sizeof header));
  }
}

// Opens root, storage and stream read-only in turn. found is false when the stream can't be opened
// or can't be read within the cap of 1u<<30 bytes; ok, when given, receives it.
std::vector<BYTE> ReadElement(const std::string& path, const std::string& storage,
                              const std::string& stream, bool* ok) {
  ComPtr<IStorage> root = OpenRootFile(path.c_str(), kReadMode);
  ComPtr<IStorage> child = OpenChildStorage(root.Get(), storage.c_str(), kReadMode);
  ComPtr<IStream> s = OpenChildStream(child.Get(), stream.c_str(), kReadMode);
  std::vector<BYTE> bytes;
  const bool found = s && ReadWholeStream(s.Get(), 1u << 30, &bytes);
  if (ok != nullptr) *ok = found;
  return bytes;
}

// The tests use this to overwrite header or symbol streams of a library that is already written.
void WriteElement(const std::string& path, const std::string& storage, const std::string& stream,
                  const std::vector<BYTE>& bytes) {
  ComPtr<IStorage> root = OpenRootFile(path.c_str(), kReadWriteMode);
  ComPtr<IStorage> child = OpenChildStorage(root.Get(), storage.c_str(), kReadWriteMode);
  ASSERT_TRUE(child) << path;
  WriteStreamBytes(child.Get(), stream, bytes);
}

// A file that can't be opened gives an empty vector, since the stream iterator then starts at its
// end.
std::vector<BYTE> FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<BYTE>(std::istreambuf_iterator<char>(in), {});
}

// The child leaves through _exit with 0 for true and 1 for false, skipping static destructors and
// gtest teardown. The parent returns false when fork or waitpid fails, or when the child dies on a
// signal or exits non-zero. Failures that gtest records inside the child never reach the parent's
// results.
bool InChild(const std::function<bool()>& work) {
  const pid_t pid = fork();
  if (pid == 0) _exit(work() ? 0 : 1);
  int status = 0;
  return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0;
}

// Two pipes carry the handshake. ready brings the child's 'y' or 'n' after its open attempt.
// release stays open in the parent, so the child blocks in read until the destructor closes it. If
// a pipe can't be made, pid_ stays -1 and holding_ false. If fork fails, the parent path still
// closes ready[1], so its read sees end of file and holding_ stays false.
FileHolder::FileHolder(const std::string& path) {
  int ready[2];
  int release[2];
  if (pipe(ready) != 0 || pipe(release) != 0) return;
  pid_ = fork();
  if (pid_ == 0) {
    close(ready[0]);
    close(release[1]);
    IStorage* root = nullptr;
    const char answer = StgOpenStorage(PathToWide(path.c_str()).c_str(), nullptr, kReadMode,
                                       nullptr, 0, &root) == S_OK
                            ? 'y'
                            : 'n';
    (void)!write(ready[1], &answer, 1);
    char unused;
    (void)!read(release[0], &unused, 1);
    _exit(0);
  }
  close(ready[1]);
  close(release[0]);
  release_ = release[1];
  char answer = 'n';
  // Blocks until the child has tried the open, so holding() is settled when the constructor
  // returns.
  holding_ = read(ready[0], &answer, 1) == 1 && answer == 'y';
  close(ready[0]);
}

// Closing the write end makes the child's read return end of file, and the child then exits.
// waitpid reaps it, so its hold on the file is gone when the destructor returns.
FileHolder::~FileHolder() {
  if (pid_ <= 0) return;
  close(release_);
  int status = 0;
  waitpid(pid_, &status, 0);
}
