/*
 * Checks CopyToTempFile, which copies a file into the folder TMPDIR names, under a name starting
 * with kvv and ending with the source's extension, and returns S_OK and the copy's path. It
 * returns E_FAIL and leaves nothing in that folder when the source is missing, another writer
 * holds the source under an exclusive flock, a write is cut short, or a read fails. The fixture
 * gives each test a fresh folder, which TempEntries lists without the source folder.
 */
#include "support/temp_copy.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "platform/win/host_path.h"
#include "tests/common/code_page_scope.h"

namespace {

// Each test gets its own temporary folder through TMPDIR.
class CopyToTemp : public ::testing::Test {
 protected:
  void SetUp() override {
    char dir[] = "/tmp/kvcopyXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    tmp_ = dir;
    // Copies are made in the folder TMPDIR names, so setting it here puts each copy where
    // TempEntries can see it.
    setenv("TMPDIR", dir, 1);
    src_ = tmp_ + "/src";
    ASSERT_EQ(mkdir(src_.c_str(), 0700), 0);
  }
  void TearDown() override {
    unsetenv("TMPDIR");
    std::system(("rm -rf " + tmp_).c_str());
  }
  std::string Write(const std::string& name, const std::string& bytes) {
    std::string path = src_ + "/" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  std::set<std::string> TempEntries() {
    std::set<std::string> names;
    DIR* d = opendir(tmp_.c_str());
    while (dirent* e = readdir(d))
      if (std::string(e->d_name) != "." && std::string(e->d_name) != ".." &&
          std::string(e->d_name) != "src")
        names.insert(e->d_name);
    closedir(d);
    return names;
  }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  std::string tmp_, src_;
};

TEST_F(CopyToTemp, CopiesExactBytesUnderAKvvNameWithTheSourceExtension) {
  // Sizes are empty, 16 KiB, one byte over and a larger one, with each byte derived from its index
  // so a misplaced or repeated piece would show.
  for (size_t size : {size_t{0}, size_t{16384}, size_t{16385}, size_t{100000}}) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 + 3);
    std::string source = Write("Doors.KVSL", bytes);
    std::string copy;
    ASSERT_EQ(CopyToTempFile(source.c_str(), &copy), S_OK);
    std::string name = copy.substr(tmp_.size() + 1);
    EXPECT_EQ(name.rfind("kvv", 0), 0u) << name;
    EXPECT_EQ(name.substr(name.size() - 5), ".KVSL");
    EXPECT_EQ(Read(copy), bytes) << size;
    std::remove(copy.c_str());
  }
}

TEST_F(CopyToTemp, PathsOutsideAsciiAreAnsiOnBothSides) {
  CodePageScope codePage(1252);
  // The file is created under its UTF-8 name, but the path passed in spells the same name in code
  // page 1252. The temp folder gets a UTF-8 name too, and the returned path must spell it in code
  // page 1252, which HostPath turns back to read the copy.
  std::string source = Write("T\xC3\xBCr.kvsl", "door");
  source = src_ + "/T\xFCr.kvsl";
  ASSERT_EQ(mkdir((tmp_ + "/\xC3\xA9").c_str(), 0700), 0);
  setenv("TMPDIR", (tmp_ + "/\xC3\xA9").c_str(), 1);
  std::string copy;
  ASSERT_EQ(CopyToTempFile(source.c_str(), &copy), S_OK);
  EXPECT_EQ(copy.rfind(tmp_ + "/\xE9/kvv", 0), 0u) << copy;
  EXPECT_EQ(Read(HostPath(copy)), "door");
}

TEST_F(CopyToTemp, SourceWithoutDotKeepsTmp) {
  std::string source = Write("nodot", "abc");
  std::string copy;
  ASSERT_EQ(CopyToTempFile(source.c_str(), &copy), S_OK);
  // With no dot in the source name, the copy ends in .tmp.
  EXPECT_EQ(copy.substr(copy.size() - 4), ".tmp");
  EXPECT_EQ(Read(copy), "abc");
}

TEST_F(CopyToTemp, MissingSourceFailsAndLeavesNothing) {
  std::string copy = "untouched";
  EXPECT_EQ(CopyToTempFile((src_ + "/missing.kvsl").c_str(), &copy), E_FAIL);
  EXPECT_TRUE(TempEntries().empty());
}

TEST_F(CopyToTemp, ALibraryHeldByAWriterIsNotCopied) {
  std::string source = Write("held.kvsl", std::string(5000, 'x'));
  // The lock a compound-file writer holds on its library for a whole operation.
  int writer = open(source.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  ASSERT_EQ(flock(writer, LOCK_EX | LOCK_NB), 0);
  std::string copy;
  // While the writer holds the lock, the copy fails and leaves nothing behind; once the writer
  // closes, the copy succeeds.
  EXPECT_EQ(CopyToTempFile(source.c_str(), &copy), E_FAIL);
  EXPECT_TRUE(TempEntries().empty());
  close(writer);
  ASSERT_EQ(CopyToTempFile(source.c_str(), &copy), S_OK);
  EXPECT_EQ(Read(copy), std::string(5000, 'x'));
  // A writer can't start while the copy is taken; once it is done, the library is free again.
  writer = open(source.c_str(), O_RDWR | O_CLOEXEC);
  // The exclusive lock is granted again, so the finished copy no longer holds the file.
  EXPECT_EQ(flock(writer, LOCK_EX | LOCK_NB), 0);
  close(writer);
}

TEST_F(CopyToTemp, CopyCutShortFailsAndIsRemoved) {
  std::string source = Write("big.kvsl", std::string(200000, 'x'));
  // A file-size limit stands in for a full disk.
  struct rlimit old;
  getrlimit(RLIMIT_FSIZE, &old);
  struct rlimit small = old;
  small.rlim_cur = 50000;
  // Ignoring SIGXFSZ makes a write over the limit fail instead of ending the process. The limit is
  // restored before the checks run.
  signal(SIGXFSZ, SIG_IGN);
  setrlimit(RLIMIT_FSIZE, &small);
  std::string copy;
  HRESULT hr = CopyToTempFile(source.c_str(), &copy);
  setrlimit(RLIMIT_FSIZE, &old);
  EXPECT_EQ(hr, E_FAIL);
  EXPECT_TRUE(TempEntries().empty());
}

TEST_F(CopyToTemp, ReadErrorFailsAndIsRemoved) {
  // A folder opens for reading but every read fails.
  std::string copy;
  EXPECT_EQ(CopyToTempFile(src_.c_str(), &copy), E_FAIL);
  EXPECT_TRUE(TempEntries().empty());
}

}  // namespace
