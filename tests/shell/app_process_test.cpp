// The real executable, started offscreen on a folder of libraries and ended by the session's
// termination signal: it closes its window, writes its profile and exits normally.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QThread>

#include "tests/shell/shell_fixtures.h"
#include "tests/store/library_builder.h"

namespace {

QString ProfilePath(const std::string& config) {
  return QString::fromStdString(config) + "/Kestrova Software/KvZozOriVaradid.conf";
}

bool ProfileHolds(const QString& path, const QString& key) {
  return QSettings(path, QSettings::IniFormat).contains(key);
}

TEST(Executable, StartsOnAFolderOfLibrariesAndQuitsCleanly) {
  TestFolder libraries;
  std::vector<ShellSymbol> symbols(2);
  symbols[0].name = "Sym0";
  symbols[1].name = "Sym1";
  ASSERT_TRUE(WriteShellLibrary(libraries.File("a.kvsl"), "Doors", symbols));
  ASSERT_TRUE(WriteShellLibrary(libraries.File("b.kvsl"), "Pipes", symbols));
  TestFolder config;
  QString profile = ProfilePath(config.path());
  {
    QSettings settings(profile, QSettings::IniFormat);
    settings.setValue("Library/Folder", QString::fromStdString(libraries.path()));
  }

  QProcess app;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("XDG_CONFIG_HOME", QString::fromStdString(config.path()));
  environment.insert("QT_QPA_PLATFORM", "offscreen");
  app.setProcessEnvironment(environment);
  app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  app.start(KV_APP_PATH, {});
  ASSERT_TRUE(app.waitForStarted(10000));

  // The look is written while the frame is built: the window is up once it is there.
  QElapsedTimer waited;
  waited.start();
  while (!ProfileHolds(profile, "GUI10/AppLook") && waited.elapsed() < 60000) QThread::msleep(50);
  ASSERT_TRUE(ProfileHolds(profile, "GUI10/AppLook")) << "the window never came up";
  QThread::msleep(300);
  // What the program writes only as it ends is taken away now, so the checks below see that
  // the termination signal really closed the window and wrote the profile.
  {
    QSettings settings(profile, QSettings::IniFormat);
    settings.setValue("Library/Folder", "written before the end");
    settings.remove("GUI10/Bars");
  }
  ASSERT_FALSE(ProfileHolds(profile, "GUI10/Bars/Window"));

  app.terminate();  // SIGTERM, as when the session ends
  ASSERT_TRUE(app.waitForFinished(30000));
  EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(app.exitCode(), 0);
  QSettings settings(profile, QSettings::IniFormat);
  EXPECT_EQ(settings.value("Library/Folder").toString().toStdString(), libraries.path());
  EXPECT_EQ(settings.value("GUI10/AppLook").toInt(), 32835);
  EXPECT_TRUE(settings.contains("GUI10/Bars/Window")) << "the bar state was not saved at the end";
}

}  // namespace
