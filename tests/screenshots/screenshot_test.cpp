// The window as a user sees it: the application on a real X display with a window manager
// (scripts/screenshots.sh starts both), a picture of the main window with a 50-symbol library
// and of every dialog and a message box, in each of the five looks, kept as PNG files under
// $KV_SCREENSHOT_DIR; every text of every dialog must show whole there too.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>
#include <cstdlib>

#include "platform/toolkit/dialog.h"
#include "platform/win/messagebox.h"
#include "resources/resources.h"
#include "shell/child_view.h"
#include "tests/platform/toolkit/text_fit.h"
#include "tests/shell/app_fixture.h"

// Fontconfig and D-Bus keep caches for the life of the process.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig\nleak:libdbus\n";
}

namespace {

constexpr UINT ID_APP_ABOUT = 57664;

struct Look {
  UINT id;
  const char* name;
};
constexpr Look kLooks[] = {{ID_VIEW_APPLOOK_2000, "office2000"},
                           {ID_VIEW_APPLOOK_XP, "officexp"},
                           {ID_VIEW_APPLOOK_2003, "office2003"},
                           {ID_VIEW_APPLOOK_VS2005, "vs2005"},
                           {ID_VIEW_APPLOOK_WINXP, "windowsxp"}};

QString OutputFolder() {
  const char* dir = std::getenv("KV_SCREENSHOT_DIR");
  QString path = QString::fromLocal8Bit(dir != nullptr ? dir : "screenshots");
  QDir().mkpath(path);
  return path;
}

// Lets the window manager frame the window and the window paint itself.
void Settle(int ms = 400) {
  WaitUntil([] { return false; }, ms);
}

// The window with the frame the window manager gave it, as on the screen.
bool Shoot(QWidget* window, const QString& name) {
  Settle();
  WaitUntil([window] { return window->frameGeometry() != window->geometry(); }, 1500);
  QRect frame = window->frameGeometry();
  QPixmap picture =
      window->screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
  return !picture.isNull() && picture.save(OutputFolder() + "/" + name + ".png");
}

class Screenshots : public AppTest {
 protected:
  // Opens what the command shows, photographs it and closes it again.
  void ShootCommand(UINT command, const QString& name, QStringList* cut) {
    driver.Then([this, name, cut](QWidget* modal) { ShootAndClose(modal, name, cut); });
    Run(command);
  }
  void ShootAndClose(QWidget* modal, const QString& name, QStringList* cut) {
    EXPECT_TRUE(Shoot(modal, name)) << name.toStdString();
    for (const QString& text : CutTexts(modal)) *cut << name + ": " + text;
    if (CDialog* dialog = CDialog::FromWindow(modal))
      dialog->EndDialog(IDCANCEL);
    else
      AnswerMessageBox(modal, IDOK);
  }
};

TEST_F(Screenshots, MainWindowAndEveryDialogInEveryLook) {
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "needs an X display";
  WriteLibraries({"Doors and Windows", "Electrical Installation Symbols", "Pipes & Valves",
                  std::string(120, 'L') + " a long description"},
                 3);
  std::vector<ShellSymbol> fifty(50);
  for (int i = 0; i < 50; ++i)
    fifty[i].name =
        i % 7 == 3 ? "Symbol with a long name " + std::to_string(i) : "Sym" + std::to_string(i);
  ASSERT_TRUE(WriteShellLibrary(folder.File("0.kvsl"), "Fifty Symbols", fifty));
  SetProfileFolder(folder.path());
  ASSERT_TRUE(Start());
  Settle(800);

  QStringList cut;
  for (const Look& look : kLooks) {
    const QString suffix = QStringLiteral("-") + look.name;
    Run(look.id);
    EXPECT_TRUE(Shoot(Frame(), "main" + suffix));
    // The end of the list, where the long names stand elided.
    Frame()->GetSymbolView()->GetListCtrl()->scrollToBottom();
    EXPECT_TRUE(Shoot(Frame(), "main-end" + suffix));
    Frame()->GetSymbolView()->GetListCtrl()->scrollToTop();
    ShootCommand(ID_APP_ABOUT, "about" + suffix, &cut);
    ShootCommand(ID_LIBRARY_PATH, "select-folder" + suffix, &cut);
    ShootCommand(ID_LIBRARY_NEW, "new-library" + suffix, &cut);
    ShootCommand(ID_SYMBOL_PROPERTIES, "symbol-properties" + suffix, &cut);
    ShootCommand(ID_LIBRARY_DESCRIPTION, "description" + suffix, &cut);
    ShootCommand(ID_SYMBOL_COPY, "select-library" + suffix, &cut);
    driver.Then([&](QWidget* box) { ShootAndClose(box, "message" + suffix, &cut); });
    const std::string text = "Library \"" + std::string(199, 'W') + "\" is changed, save ?";
    MessageBoxA(Frame(), text.c_str(), "Libraries Not Found Error", MB_OK | MB_ICONHAND);
  }
  EXPECT_EQ(cut.join("\n").toStdString(), "");
}

}  // namespace
