/*
 * Builds an outlook-style dock. CBCGPOutlookBar is a dock widget holding one CBCGPOutlookWnd,
 * which stacks a header button per page above a stacked widget showing the active page. A page is
 * typically a CBCGPOutlookBarPane: a scrolled column of large tool buttons, each bound to a
 * command action aimed at the pane's owner, or at the pane when it has none. The pane can snapshot
 * its buttons with SetDefaultState and rebuild them from that snapshot with RestoreDefaultState.
 * Pages are only ever appended, so the index each header captures stays valid.
 */
#include "platform/toolkit/outlookbar.h"

#include <QAction>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyleOptionToolButton>
#include <QStylePainter>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/toolkit/command_ui.h"
#include "platform/toolkit/frame.h"
#include "platform/toolkit/text.h"
#include "platform/toolkit/visualmanager.h"

// ---- pane

namespace {

// A pane button: as wide as the pane gives it, never wider for a long label, which it elides
// in the middle; the whole label is its tooltip.
class PaneButton : public QToolButton {
 public:
  using QToolButton::QToolButton;

  QSize sizeHint() const override {
    QSize hint = QToolButton::sizeHint();
    // Caps the natural width at the minimum, so a long label never widens the pane; the expanding
    // size policy lets the layout stretch the button instead. With 32-pixel icons the cap is 32 +
    // 16 = 48 pixels.
    return {std::min(hint.width(), MinimumWidth()), hint.height()};
  }
  QSize minimumSizeHint() const override { return {MinimumWidth(), sizeHint().height()}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QStylePainter painter(this);
    QStyleOptionToolButton option;
    initStyleOption(&option);
    // The label is elided at paint time to the width minus padding on both sides, so it follows
    // resizing. TextShowMnemonic makes the measurement treat "&" markers the way they are drawn.
    int room = std::max(0, width() - 2 * kTextPadding);
    option.text =
        fontMetrics().elidedText(option.text, Qt::ElideMiddle, room, Qt::TextShowMnemonic);
    painter.drawComplexControl(QStyle::CC_ToolButton, option);
  }

 private:
  static constexpr int kTextPadding = 4;
  int MinimumWidth() const { return iconSize().width() + 4 * kTextPadding; }
};

// "&&" is one ampersand; a lone "&" marks the mnemonic and isn't shown.
QString WithoutMnemonics(const QString& label) {
  QString plain;
  for (qsizetype i = 0; i < label.size(); ++i) {
    // Skips an "&" and keeps the character after it, so "&&" gives one "&" and "&File" gives
    // "File". A trailing "&" has no character after it and is kept.
    if (label[i] == u'&' && i + 1 < label.size()) ++i;
    plain += label[i];
  }
  return plain;
}

}  // namespace

CBCGPOutlookBarPane::CBCGPOutlookBarPane() {
  setObjectName("OutlookPane");
  // Styled as a window of its own, so the look reaches it docked, floating or restored.
  CBCGPVisualManager::AddClient(this);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* inner = new QWidget(scroll);
  inner->setObjectName("OutlookPaneButtons");
  column_ = new QVBoxLayout(inner);
  column_->setContentsMargins(4, 6, 4, 6);
  column_->setSpacing(6);
  // The trailing stretch keeps the buttons packed at the top; AddButton inserts them before it.
  column_->addStretch(1);
  scroll->setWidget(inner);
  outer->addWidget(scroll);
}

CBCGPOutlookBarPane::~CBCGPOutlookBarPane() { CBCGPVisualManager::RemoveClient(this); }

BOOL CBCGPOutlookBarPane::Create(QWidget* parent, DWORD style, UINT id, DWORD) {
  setParent(parent);
  setProperty("kvId", id);
  setVisible(style & WS_VISIBLE);
  return TRUE;
}

void CBCGPOutlookBarPane::EnableTextLabels(BOOL enable) {
  textLabels_ = enable;
  for (QToolButton* button : buttons_) {
    button->setToolButtonStyle(enable ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonIconOnly);
  }
}

BOOL CBCGPOutlookBarPane::AddButton(const QIcon& icon, const char* label, UINT id, int, BOOL) {
  auto* button = new PaneButton(column_->parentWidget());
  QString text = QStringFromAnsi(label ? label : "");
  // The command goes to owner_ when one is set, otherwise to the pane itself.
  QAction* action = AfxCreateCommandAction(id, text, owner_ ? owner_.data() : this, button);
  action->setIcon(icon);
  action->setToolTip(WithoutMnemonics(text));
  button->setDefaultAction(action);
  button->setAutoRaise(true);
  button->setIconSize(QSize(32, 32));
  button->setToolButtonStyle(textLabels_ ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonIconOnly);
  button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // count() - 1 is the slot just before the stretch, so buttons keep the order they were added in.
  column_->insertWidget(column_->count() - 1, button);
  buttons_.push_back(button);
  return TRUE;
}

// A button's own command may refill the pane: the old buttons leave now and go later.
void CBCGPOutlookBarPane::RemoveAllButtons() {
  for (QToolButton* button : buttons_) {
    column_->removeWidget(button);
    // Hidden at once, so the button vanishes before the deferred deletion runs.
    button->hide();
    button->deleteLater();
  }
  buttons_.clear();
}

QToolButton* CBCGPOutlookBarPane::GetButton(int index) const {
  // An out-of-range index gives null, and GetButtonCommand then gives 0.
  return index >= 0 && index < GetCount() ? buttons_[index] : nullptr;
}

UINT CBCGPOutlookBarPane::GetButtonCommand(int index) const {
  QToolButton* button = GetButton(index);
  return button ? AfxGetActionCommand(button->defaultAction()) : 0;
}

void CBCGPOutlookBarPane::SetDefaultState() {
  defaults_.clear();
  for (QToolButton* button : buttons_) {
    QAction* action = button->defaultAction();
    // The label is read back from the action's text and converted to ANSI again.
    defaults_.push_back(
        {action->icon(), AnsiFromQString(action->text()), AfxGetActionCommand(action)});
  }
}

void CBCGPOutlookBarPane::RestoreDefaultState() {
  RemoveAllButtons();
  // The buttons are rebuilt through AddButton, so the current text-label setting applies to them.
  for (const Button& button : defaults_) AddButton(button.icon, button.label.c_str(), button.id);
}

// ---- pages

CBCGPOutlookWnd::CBCGPOutlookWnd(QWidget* parent) : QWidget(parent) {
  layout_ = new QVBoxLayout(this);
  layout_->setContentsMargins(0, 0, 0, 0);
  layout_->setSpacing(0);
  stack_ = new QStackedWidget(this);
  layout_->addWidget(stack_, 1);
}

BOOL CBCGPOutlookWnd::AddTab(QWidget* page, const char* label, int, BOOL, DWORD) {
  if (page == nullptr) return FALSE;
  auto* header = new QPushButton(QStringFromAnsi(label ? label : ""), this);
  header->setObjectName("OutlookTab");
  header->setFlat(true);
  int index = GetTabsNum();
  // The index is captured when the header is made; it stays correct because pages are only
  // appended.
  connect(header, &QPushButton::clicked, this, [this, index] { SetActiveTab(index); });
  // Headers of the pages stack above the panes area.
  layout_->insertWidget(layout_->indexOf(stack_), header);
  stack_->addWidget(page);
  page->show();
  pages_.push_back(page);
  headers_.push_back(header);
  return TRUE;
}

QString CBCGPOutlookWnd::GetTabLabel(int index) const {
  // Every header is a QPushButton made by AddTab, which this cast relies on.
  return index >= 0 && index < GetTabsNum() ? static_cast<QPushButton*>(headers_[index])->text()
                                            : QString();
}

QWidget* CBCGPOutlookWnd::GetTabWnd(int index) const {
  return index >= 0 && index < GetTabsNum() ? pages_[index] : nullptr;
}

// Gives -1 while no page has been added.
int CBCGPOutlookWnd::GetActiveTab() const { return stack_->currentIndex(); }

BOOL CBCGPOutlookWnd::SetActiveTab(int index) {
  if (index < 0 || index >= GetTabsNum()) return FALSE;
  stack_->setCurrentIndex(index);
  return TRUE;
}

// ---- bar

CBCGPOutlookBar::CBCGPOutlookBar() : pages_(new CBCGPOutlookWnd(this)) {
  setWidget(pages_);
  setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable |
              QDockWidget::DockWidgetClosable);
}

BOOL CBCGPOutlookBar::Create(const char* caption, CBCGPFrameWnd* parent, RECT rect, UINT id,
                             DWORD style, DWORD barStyle, void*) {
  if (parent == nullptr) return FALSE;
  id_ = id;
  setWindowTitle(QStringFromAnsi(caption ? caption : ""));
  setObjectName(QString("Bar-%1").arg(id));
  // Bar style 4 lets the bar dock on every side.
  int areas = (barStyle & 0x4) ? Qt::AllDockWidgetAreas : AfxAlignToAreas(style);
  // A style that names no area falls back to all areas.
  setAllowedAreas(Qt::DockWidgetAreas(areas ? areas : int(Qt::AllDockWidgetAreas)));
  // The first of right, top and bottom found in the style picks the side; otherwise the bar docks
  // left.
  Qt::DockWidgetArea side = (style & CBRS_ALIGN_RIGHT)    ? Qt::RightDockWidgetArea
                            : (style & CBRS_ALIGN_TOP)    ? Qt::TopDockWidgetArea
                            : (style & CBRS_ALIGN_BOTTOM) ? Qt::BottomDockWidgetArea
                                                          : Qt::LeftDockWidgetArea;
  resize(rect.right - rect.left, rect.bottom - rect.top);
  parent->addDockWidget(side, this);
  // Room for typical labels until the user's own width is restored.
  constexpr int kTypicalLabelChars = 28;
  // Example: an average character width of 7 pixels gives 7 * 28 + 16 = 212 pixels for a side
  // dock. Top and bottom docks keep the size set by resize.
  if (side == Qt::LeftDockWidgetArea || side == Qt::RightDockWidgetArea)
    parent->resizeDocks({this}, {fontMetrics().averageCharWidth() * kTypicalLabelChars + 16},
                        Qt::Horizontal);
  setVisible(style & WS_VISIBLE);
  return TRUE;
}

std::string CBCGPOutlookBar::GetBarName() const { return AnsiFromQString(windowTitle()); }
