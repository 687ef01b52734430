/*
 * Tests CenterWindowOn and BrowseForFolder with real Qt widgets, after EnsureApplication has made
 * sure one QApplication exists before any widget is built. The CenterWindow fixture records the
 * primary screen's geometry so that expected positions can be given relative to the screen's
 * edges. The FolderChooser fixture makes a fresh temporary directory for each test and deletes it,
 * with anything created inside, in TearDown. The chooser test gives a ModalDriver one step for
 * each dialog BrowseForFolder opens, in call order, and checks Done at the end.
 */
#include "support/ui/window.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <cstdlib>
#include <string>

#include "tests/common/modal_driver.h"
#include "tests/support/ui/qt_app.h"

namespace {

class CenterWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureApplication();
    screen_ = QGuiApplication::primaryScreen()->geometry();
  }
  QRect screen_;
};

TEST_F(CenterWindow, CentresOnTheReferenceAndStaysOnTheScreen) {
  int W = screen_.width(), H = screen_.height();
  struct Case {
    QRect reference;
    QSize size;
    // Added to the centred y: with -20 the second case lands at y 130 instead of 150.
    SHORT offset;
    QPoint want;
  } cases[] = {
      {{100, 100, 400, 200}, {200, 100}, 0, {200, 150}},
      {{100, 100, 400, 200}, {200, 100}, -20, {200, 130}},
      {{100, 100, 401, 201}, {201, 101}, 0, {200, 150}},  // halves truncate
      {{W - 100, 100, 100, 100}, {200, 100}, 0, {W - 200, 100}},
      {{100, H - 50, 100, 100}, {200, 100}, 0, {50, H - 100}},
      {{0, 0, 50, 50}, {200, 100}, 0, {0, 0}},
      {{0, 0, 50, 50}, {W + 100, 100}, 0, {-100, 0}},  // wider than the screen
  };
  for (const Case& c : cases) {
    QWidget reference;
    reference.setGeometry(c.reference);
    QWidget window;
    window.resize(c.size);
    EXPECT_EQ(CenterWindowOn(&window, &reference, c.offset), TRUE);
    EXPECT_EQ(window.pos(), c.want) << c.reference.x() << "," << c.reference.y();
    EXPECT_EQ(window.size(), c.size);
  }
}

// With a null reference, a dialog centres on its parent: (300, 200) - (100, 50) = (200, 150).
TEST_F(CenterWindow, WithoutReferenceTakesTheParentThenTheScreen) {
  QWidget parent;
  parent.setGeometry(100, 100, 400, 200);
  QWidget dialog(&parent, Qt::Dialog);
  dialog.resize(200, 100);
  CenterWindowOn(&dialog, nullptr, 0);
  EXPECT_EQ(dialog.pos(), QPoint(200, 150));

  // A child control is placed in its parent's coordinates.
  QWidget child(&parent);
  child.resize(100, 50);
  // The parent is 400 by 200, so its centre in its own coordinates is (200, 100), and minus (50,
  // 25) this gives (150, 75).
  CenterWindowOn(&child, nullptr, 0);
  EXPECT_EQ(child.pos(), QPoint(150, 75));

  QWidget alone;
  alone.resize(200, 100);
  CenterWindowOn(&alone, nullptr, 0);
  EXPECT_EQ(alone.pos(), QPoint(screen_.width() / 2 - 100, screen_.height() / 2 - 50));
  EXPECT_EQ(CenterWindowOn(nullptr, &parent, 0), FALSE);
}

class FolderChooser : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureApplication();
    // mkdtemp overwrites the X's in place, so the template must be a writable array, not a
    // literal.
    char dir[] = "/tmp/kvbrowseXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    tmp_ = dir;
  }
  void TearDown() override { QDir(QString::fromStdString(tmp_)).removeRecursively(); }
  std::string tmp_;
};

TEST_F(FolderChooser, GivesTheChosenFolderOrNothing) {
  // Adds 51-character pieces until the length reaches MAX_PATH, so this path can't fit in a
  // MAX_PATH buffer with its terminator.
  std::string deep = tmp_;
  while (deep.size() < MAX_PATH) deep += "/" + std::string(50, 'd');
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(deep)));
  ModalDriver driver;
  // The first dialog is dismissed with Escape, and the next two are accepted on tmp_ and then on
  // deep.
  driver.Then([](QWidget* chooser) { PressKey(chooser, Qt::Key_Escape); });
  for (const std::string& folder : {tmp_, deep})
    driver.Then([folder](QWidget* chooser) {
      auto* dialog = qobject_cast<QFileDialog*>(chooser);
      ASSERT_NE(dialog, nullptr);
      dialog->setDirectory(QString::fromStdString(folder));
      static_cast<QDialog*>(dialog)->accept();  // as the Choose button does
    });

  char buffer[MAX_PATH] = "untouched";
  EXPECT_EQ(BrowseForFolder(nullptr, buffer), 0);
  // The accepted dialog gives a nonzero result and writes tmp_ into the buffer.
  EXPECT_NE(BrowseForFolder(nullptr, buffer), 0);
  EXPECT_EQ(std::string(buffer), tmp_);
  // A path the buffer can't hold is refused, not cut or overrun.
  EXPECT_EQ(BrowseForFolder(nullptr, buffer), 0);
  EXPECT_TRUE(driver.Done());
}

}  // namespace
