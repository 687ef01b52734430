// Tests run with a QApplication on the offscreen platform and a profile in a folder of their
// own, with the program's resources as the resource module.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>
#include <string>

#include "platform/toolkit/resource.h"
#include "resources/resources.h"

int main(int argc, char** argv) {
  std::string config = (std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp");
  config += "/kv-test-XXXXXX";
  if (mkdtemp(config.data()) == nullptr) return 2;
  setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  AfxSetResourceModule(&KvResources());
  ::testing::InitGoogleTest(&argc, argv);
  int result = RUN_ALL_TESTS();
  std::string remove = "rm -rf '" + config + "'";
  (void)std::system(remove.c_str());
  return result;
}
