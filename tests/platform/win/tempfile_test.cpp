/*
 * Checks temporary files: each GetTempFileNameA name is created as an empty regular file with a
 * three-byte prefix and .tmp suffix. GetTempFolder and GetTempPathA follow TMPDIR and end in a
 * slash.
 */
#include "platform/win/tempfile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <set>

TEST(TempFile, UniqueNamesAreCreatedExclusively) {
  std::string folder = GetTempFolder();
  ASSERT_EQ(folder.back(), '/');
  std::set<std::string> names;
  for (int i = 0; i < 20; ++i) {
    char name[MAX_PATH];
    ASSERT_NE(GetTempFileNameA(folder.c_str(), "kvvx", 0, name), 0u);
    std::string n = name;
    EXPECT_EQ(n.rfind(folder + "kvv", 0), 0u) << n;  // prefix cut to three bytes
    EXPECT_EQ(n.substr(n.size() - 4), ".tmp");
    struct stat st;
    ASSERT_EQ(lstat(name, &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_size, 0);
    names.insert(n);
  }
  EXPECT_EQ(names.size(), 20u);
  for (const auto& n : names) std::remove(n.c_str());
}

TEST(TempFile, TmpdirChoosesTheFolder) {
  char dir[] = "/tmp/kvtmpXXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  setenv("TMPDIR", dir, 1);
  EXPECT_EQ(GetTempFolder(), std::string(dir) + "/");
  char buffer[MAX_PATH];
  // The length returned excludes the terminator: the folder plus its trailing slash; a 2-byte
  // buffer gets back the larger size it needs.
  EXPECT_EQ(GetTempPathA(MAX_PATH, buffer), std::strlen(dir) + 1);
  EXPECT_GT(GetTempPathA(2, buffer), 2u) << "too small: the size needed";
  unsetenv("TMPDIR");
  rmdir(dir);
}
