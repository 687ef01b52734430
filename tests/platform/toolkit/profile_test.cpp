/*
 * Tests the profile store behind the Afx profile calls, which writes under the XDG config folder.
 * Before a registry key is set, entries go to an .ini file named after the application. After it
 * is set, they go to a .conf file in a folder named by the key, and values written before are not
 * seen. The test also covers how strings, integers and bytes read back, and deleting a section.
 */
#include "platform/toolkit/profile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace {

TEST(Profile, EntriesLiveUnderTheCompanyOnceTheRegistryKeyIsSet) {
  QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  // Requiring the test's XDG_CONFIG_HOME keeps the test from writing to the user's real
  // configuration.
  ASSERT_TRUE(config.startsWith(qEnvironmentVariable("XDG_CONFIG_HOME")));

  // Before the key is set: the framework's default profile file.
  AfxSetProfileApplication("KvZozOriVaradid");
  AfxSetRegistryKey(nullptr);
  ASSERT_TRUE(AfxWriteProfileString("Library", "Folder", ""));
  EXPECT_TRUE(QFile::exists(config + "/KvZozOriVaradid.ini"));

  AfxSetRegistryKey("Kestrova Software");
  // The value written before the key was set lives in the other file, so it is not found here.
  EXPECT_EQ(AfxGetProfileString("Library", "Folder", "none"), "none");
  ASSERT_TRUE(AfxWriteProfileString("Library", "Folder", "/data/symbols & parts"));
  ASSERT_TRUE(AfxWriteProfileInt("GUI10", "AppLook", 32836));
  EXPECT_TRUE(QFile::exists(config + "/Kestrova Software/KvZozOriVaradid.conf"));
  EXPECT_EQ(AfxGetProfileString("Library", "Folder"), "/data/symbols & parts");
  EXPECT_EQ(AfxGetProfileInt("GUI10", "AppLook", 32835), 32836);
  EXPECT_EQ(AfxGetProfileInt("GUI10", "Missing", 32835), 32835);
  // A text that is no number reads as the default; an empty text stays an empty value.
  ASSERT_TRUE(AfxWriteProfileString("GUI10", "AppLook", "blue"));
  // Reading "blue" as an integer gives back the default.
  EXPECT_EQ(AfxGetProfileInt("GUI10", "AppLook", 32835), 32835);
  ASSERT_TRUE(AfxWriteProfileString("Library", "Folder", ""));
  EXPECT_EQ(AfxGetProfileString("Library", "Folder", "none"), "");

  std::vector<BYTE> bytes = {0, 1, 2, 255};
  ASSERT_TRUE(AfxWriteProfileBinary("GUI10/Bars", "Layout", bytes));
  EXPECT_EQ(AfxGetProfileBinary("GUI10/Bars", "Layout"), bytes);
  // Deleting GUI10 also removes its subsection GUI10/Bars but leaves Library untouched.
  AfxDeleteProfileSection("GUI10");
  EXPECT_TRUE(AfxGetProfileBinary("GUI10/Bars", "Layout").empty());
  EXPECT_EQ(AfxGetProfileString("Library", "Folder", "none"), "");
}

}  // namespace
