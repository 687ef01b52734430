/*
 * Checks mapping between ANSI paths in the active code page and the host's UTF-8 names in both
 * directions, including names the code page cannot spell. It also checks temporary file names and
 * the temporary folder under a folder named outside ASCII.
 */
#include "platform/win/host_path.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/win/tempfile.h"
#include "tests/common/code_page_scope.h"
#include "tests/common/temp_folder.h"

TEST(HostPath, AnsiPathsAndHostNamesConvertBothWaysOrNotAtAll) {
  struct Case {
    UINT codePage;
    std::string ansi;  // empty: the host name has no ANSI path
    std::string host;
  };
  const Case cases[] = {
      {1252, "/tmp/T\xFCren/caf\xE9.kvsl", "/tmp/T\xC3\xBCren/caf\xC3\xA9.kvsl"},
      {1250,
       "/tmp/\x8A"
       "koda",
       "/tmp/\xC5\xA0koda"},
      {932, "/tmp/\x93\xFA\x96\x7B", "/tmp/\xE6\x97\xA5\xE6\x9C\xAC"},  // "Japan", two DBCS pairs
      {1252, "", "/tmp/\xCE\xA9.kvsl"},                                 // Greek omega
      {1252, "", "/tmp/\xFC.kvsl"},                                     // a name that is no UTF-8
  };
  for (const Case& c : cases) {
    CodePageScope codePage(c.codePage);
    EXPECT_EQ(AnsiFromHostName(c.host), c.ansi) << c.host;
    // The reverse direction applies only where an ANSI spelling exists.
    if (!c.ansi.empty()) EXPECT_EQ(HostPath(c.ansi), c.host) << c.host;
  }
  EXPECT_EQ(HostPath(nullptr), "");
}

TEST(HostPath, TemporaryNamesInAFolderNamedOutsideAscii) {
  CodePageScope codePage(1252);
  TempFolder base;
  // The folder is created under its UTF-8 name, while the code under test gets the Windows-1252
  // spelling of the same name.
  ASSERT_EQ(mkdir(base.File("T\xC3\xBCren").c_str(), 0700), 0);
  const std::string folder = base.File("T\xFCren");
  char name[MAX_PATH];
  ASSERT_NE(GetTempFileNameA(folder.c_str(), "kvd", 0, name), 0u);
  EXPECT_EQ(std::string(name).rfind(folder + "/kvd", 0), 0u) << name;
  struct stat st;
  // stat is given the host name, so success shows the file was created through the translated
  // path.
  EXPECT_EQ(stat(HostPath(name).c_str(), &st), 0) << "created under the host's name";

  // The temporary folder is an ANSI path too; one the code page can't spell is out of reach.
  const char* given = getenv("TMPDIR");
  // Copies the caller's TMPDIR before changing it, since the getenv pointer may not survive
  // setenv; it is restored at the end.
  const std::string kept = given != nullptr ? given : "";
  ASSERT_EQ(setenv("TMPDIR", base.File("T\xC3\xBCren").c_str(), 1), 0);
  EXPECT_EQ(GetTempFolder(), folder + "/");
  ASSERT_EQ(setenv("TMPDIR", base.File("\xCE\xA9").c_str(), 1), 0);
  // A TMPDIR the code page cannot spell falls back to /tmp/.
  EXPECT_EQ(GetTempFolder(), "/tmp/");
  if (given != nullptr)
    setenv("TMPDIR", kept.c_str(), 1);
  else
    unsetenv("TMPDIR");
}
