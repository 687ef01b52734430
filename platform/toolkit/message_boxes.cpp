/*
 * Turns a message-box request into a modal QMessageBox. The flag bits choose the icon, the
 * buttons, the default button and the Esc button, and the pressed button maps back to an ID*
 * result. Before the box is shown, its text is made breakable so long words wrap, and a spacer
 * keeps the caption from being cut. While the box is open, a waiting cursor gives way to the
 * arrow.
 */
#include "platform/toolkit/message_boxes.h"

#include <QApplication>
#include <QGridLayout>
#include <QMessageBox>
#include <QScreen>
#include <QSpacerItem>
#include <algorithm>

#include "platform/toolkit/ansi_text.h"
#include "platform/toolkit/wait_cursor.h"

namespace {

constexpr UINT MB_ABORTRETRYIGNORE = 0x2;
constexpr UINT MB_RETRYCANCEL = 0x5;

QMessageBox::Icon IconOf(UINT flags) {
  switch (flags & MB_ICONMASK) {
    case MB_ICONHAND:
      return QMessageBox::Critical;
    case MB_ICONQUESTION:
      return QMessageBox::Question;
    case MB_ICONEXCLAMATION:
      return QMessageBox::Warning;
    case MB_ICONASTERISK:
      return QMessageBox::Information;
    default:
      return QMessageBox::NoIcon;
  }
}

struct ButtonSet {
  QMessageBox::StandardButtons buttons;
  QMessageBox::StandardButton escape;
};

ButtonSet ButtonsOf(UINT flags) {
  switch (flags & MB_TYPEMASK) {
    case MB_OKCANCEL:
      return {QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel};
    case MB_ABORTRETRYIGNORE:
      // No Esc button is set for this set, which has no Cancel.
      return {QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore, QMessageBox::NoButton};
    case MB_YESNOCANCEL:
      return {QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Cancel};
    case MB_YESNO:
      return {QMessageBox::Yes | QMessageBox::No, QMessageBox::No};
    case MB_RETRYCANCEL:
      return {QMessageBox::Retry | QMessageBox::Cancel, QMessageBox::Cancel};
    default:
      return {QMessageBox::Ok, QMessageBox::Ok};
  }
}

int ResultOf(int button) {
  switch (button) {
    case QMessageBox::Ok:
      return IDOK;
    case QMessageBox::Cancel:
      return IDCANCEL;
    case QMessageBox::Abort:
      return IDABORT;
    case QMessageBox::Retry:
      return IDRETRY;
    case QMessageBox::Ignore:
      return IDIGNORE;
    case QMessageBox::Yes:
      return IDYES;
    case QMessageBox::No:
      return IDNO;
    default:
      // Any other value from exec counts as Cancel.
      return IDCANCEL;
  }
}

// A word wider than a line (a long description without blanks) may break anywhere, so that it
// wraps instead of widening the box past the screen.
QString BreakableText(const QString& text, const QFontMetrics& metrics, int lineWidth) {
  QString out;
  qsizetype wordStart = 0;
  // The loop runs one step past the end so that the last word is flushed. Each whitespace
  // character ends a word and is copied as it is.
  for (qsizetype i = 0; i <= text.size(); ++i) {
    if (i < text.size() && !text[i].isSpace()) continue;
    QString word = text.mid(wordStart, i - wordStart);
    if (metrics.horizontalAdvance(word) > lineWidth) {
      for (qsizetype c = 0; c < word.size(); ++c) {
        out += word[c];
        // A zero-width space between characters gives the layout a place to break. None follows a
        // high surrogate, so a surrogate pair stays whole. Example: a too-wide "abc" becomes a,
        // ZWSP, b, ZWSP, c.
        if (c + 1 < word.size() && !word[c].isHighSurrogate()) out += QChar(0x200B);
      }
    } else {
      out += word;
    }
    if (i < text.size()) out += text[i];
    wordStart = i + 1;
  }
  return out;
}

// The title bar shows the caption whole: the box is at least as wide as the caption in the
// title bar's (bold) face with room for the window buttons beside it.
void KeepCaptionWhole(QMessageBox& box, const QString& caption) {
  constexpr int kTitleButtonsRoom = 120;
  auto* grid = qobject_cast<QGridLayout*>(box.layout());
  if (grid == nullptr) return;
  QFont title = box.font();
  title.setBold(true);
  int width = QFontMetrics(title).horizontalAdvance(caption) + kTitleButtonsRoom;
  if (QScreen* screen = box.screen()) width = std::min(width, screen->availableGeometry().width());
  // The spacer gets its own row across every column, so it sets a minimum width without moving the
  // existing cells. Example: a 300-pixel caption asks for 420 pixels, capped at the screen's
  // available width.
  grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Minimum),
                grid->rowCount(), 0, 1, grid->columnCount());
}

// The busy cursor of a long run gives way to the arrow while the box asks its question.
class ArrowWhileWaiting {
 public:
  ArrowWhileWaiting() : waiting_(CWaitCursor::IsWaiting()) {
    if (waiting_) QApplication::setOverrideCursor(Qt::ArrowCursor);
  }
  ~ArrowWhileWaiting() {
    if (waiting_) QApplication::restoreOverrideCursor();
  }

 private:
  bool waiting_;
};

}  // namespace

int ShowQtMessageBox(const MessageBoxRequest& request) {
  auto* owner = static_cast<QWidget*>(request.owner);
  // With no owner given, the active modal widget and then the active window parent the box.
  if (owner == nullptr) owner = QApplication::activeModalWidget();
  if (owner == nullptr) owner = QApplication::activeWindow();
  ButtonSet set = ButtonsOf(request.flags);
  QMessageBox box(IconOf(request.flags), QStringFromAnsi(request.caption), QString(), set.buttons,
                  owner);
  // Plain text keeps markup-like characters in the message from being read as rich text.
  box.setTextFormat(Qt::PlainText);
  constexpr int kLineWidth = 420;
  // The text is set after construction so that the breaking measures with the box's own font.
  box.setText(BreakableText(QStringFromAnsi(request.text), box.fontMetrics(), kLineWidth));
  KeepCaptionWhole(box, box.windowTitle());
  // Windows boxes start on their first button.
  for (QMessageBox::StandardButton first :
       {QMessageBox::Ok, QMessageBox::Yes, QMessageBox::Abort, QMessageBox::Retry}) {
    // The first of Ok, Yes, Abort and Retry, in that order, that the box has becomes the default.
    if (set.buttons.testFlag(first)) {
      box.setDefaultButton(first);
      break;
    }
  }
  if (set.escape != QMessageBox::NoButton) box.setEscapeButton(set.escape);
  // Constructed just before exec, so the arrow lasts exactly as long as the box is open.
  ArrowWhileWaiting arrow;
  return ResultOf(box.exec());
}

void InstallQtMessageBoxes() { SetMessageBoxHandler(ShowQtMessageBox); }
