/*
 * Turns a DialogTemplate into a Qt window and sends that window's events back to its CDialog.
 * Build runs on the first GetWindow, which most accessors call: it converts dialog units to pixels
 * through the font's base units, makes one widget per item, keeps those with an id in items_,
 * wires push-button clicks to OnCommand and edit focus changes to Notify, then lets
 * FitControlsToText settle the sizes before placing them. DoModal runs OnInitDialog, focuses the
 * first enabled tab stop and enters exec; the window closes through EndDialog.
 */
#include "platform/toolkit/dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFontDatabase>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <cstdlib>
#include <vector>

#include "platform/toolkit/ansi_text.h"
#include "platform/toolkit/dialog_layout.h"
#include "platform/toolkit/resource.h"

namespace {

// Property under which the window keeps a pointer to its CDialog; FromWindow reads it back.
const char kDialogProperty[] = "kvDialog";
// What the templates keep between a control and the dialog's right-hand edge.
constexpr int kRightMarginUnits = 7;

// The button type is a value inside BS_TYPEMASK, not a flag, so it is masked and then compared.
bool IsButtonKind(const DialogItemTemplate& item, DWORD kind) {
  return item.controlClass == ControlClass::Button && (item.style & BS_TYPEMASK) == kind;
}

}  // namespace

// Multiplies in 64 bits so number times numerator cannot overflow; a zero denominator gives -1.
int MulDiv(int number, int numerator, int denominator) {
  if (denominator == 0) return -1;
  long long product = static_cast<long long>(number) * numerator;
  long long half = std::llabs(static_cast<long long>(denominator)) / 2;
  // Rounds half away from zero, as Windows does.
  long long rounded = ((product < 0) != (denominator < 0)) ? (product - half) / denominator
                                                           : (product + half) / denominator;
  // MulDiv(7, 6, 4): 42 plus half 2 is 44, over 4 gives 11 for 10.5; MulDiv(-7, 6, 4) takes (-42 -
  // 2) / 4 for -11.
  return static_cast<int>(rounded);
}

// cx is the width of the 52 letters over 52, rounded half up in two steps: an advance of 312
// pixels gives 312 / 26 = 12, then (12 + 1) / 2 = 6; cy is the font's full height.
DialogBaseUnits GetDialogBaseUnits(const QFont& font) {
  QFontMetrics metrics(font);
  int alphabet = metrics.horizontalAdvance(
      QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  return {(alphabet / 26 + 1) / 2, metrics.height()};
}

// With base units {6, 13}, 7 horizontal units are MulDiv(7, 6, 4) = 11 pixels and 14 vertical
// units are MulDiv(14, 13, 8) = 23.
int DialogUnitsToPixelsX(int units, DialogBaseUnits base) { return MulDiv(units, base.cx, 4); }
int DialogUnitsToPixelsY(int units, DialogBaseUnits base) { return MulDiv(units, base.cy, 8); }

QFont DialogFont(const char* faceName, WORD pointSize) {
  static const char* const kWindowsSansFaces[] = {"MS Sans Serif", "MS Shell Dlg", "MS Shell Dlg 2",
                                                  "Microsoft Sans Serif", "Tahoma"};
  // A null face becomes an empty name; a face matching the list regardless of case is replaced,
  // any other is kept.
  QString family = QString::fromLatin1(faceName != nullptr ? faceName : "");
  for (const char* face : kWindowsSansFaces) {
    if (family.compare(QLatin1String(face), Qt::CaseInsensitive) == 0) {
      family = QFontDatabase::hasFamily(QStringLiteral("DejaVu Sans"))
                   ? QStringLiteral("DejaVu Sans")
                   : QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
      break;
    }
  }
  QFont font(family);
  font.setStyleHint(QFont::SansSerif);
  QScreen* screen = QGuiApplication::primaryScreen();
  // 96 when there is no primary screen. 8 points at 96 dpi is MulDiv(8, 96, 72), 10.67 rounded to
  // 11 pixels; std::max keeps a zero point size from giving a size below one.
  int dpi = screen != nullptr ? qRound(screen->logicalDotsPerInchY()) : 96;
  font.setPixelSize(std::max(1, MulDiv(pointSize, dpi, 72)));
  return font;
}

// The window of a CDialog: Esc, the close box and Enter come back to the dialog's handlers.
class DialogWindow : public QDialog {
 public:
  // Esc and the close box arrive as reject and go to OnCancel, accept goes to OnOK; those handlers
  // decide whether the window closes.
  DialogWindow(CDialog* owner, QWidget* parent) : QDialog(parent), owner_(owner) {}
  void accept() override { owner_->OnOK(); }
  void reject() override { owner_->OnCancel(); }

 private:
  CDialog* owner_;
};

// An owner-drawn button: a sunken client edge, the rest drawn by the dialog's OnDrawItem.
class OwnerDrawButton : public QPushButton {
 public:
  // edge_ is the border width in pixels: 2 with WS_EX_CLIENTEDGE, else 0.
  OwnerDrawButton(CDialog* owner, int id, bool clientEdge, QWidget* parent)
      : QPushButton(parent), owner_(owner), id_(id), edge_(clientEdge ? 2 : 0) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    // Two one-pixel rings make the sunken look: Mid then Shadow on the top and left, Light then
    // Midlight on the bottom and right.
    if (edge_ > 0) {
      const QPalette& pal = palette();
      QRect r = rect();
      painter.setPen(pal.color(QPalette::Mid));
      painter.drawLine(r.topLeft(), r.topRight());
      painter.drawLine(r.topLeft(), r.bottomLeft());
      painter.setPen(pal.color(QPalette::Light));
      painter.drawLine(r.bottomLeft(), r.bottomRight());
      painter.drawLine(r.topRight(), r.bottomRight());
      painter.setPen(pal.color(QPalette::Shadow));
      painter.drawLine(r.left() + 1, r.top() + 1, r.right() - 1, r.top() + 1);
      painter.drawLine(r.left() + 1, r.top() + 1, r.left() + 1, r.bottom() - 1);
      painter.setPen(pal.color(QPalette::Midlight));
      painter.drawLine(r.left() + 1, r.bottom() - 1, r.right() - 1, r.bottom() - 1);
      painter.drawLine(r.right() - 1, r.top() + 1, r.right() - 1, r.bottom() - 1);
    }
    // The painter is moved and clipped to the inside of the border, so OnDrawItem draws from (0,
    // 0): a 100 by 30 button with an edge gives it a 96 by 26 area.
    painter.translate(edge_, edge_);
    painter.setClipRect(0, 0, width() - 2 * edge_, height() - 2 * edge_);
    DRAWITEMSTRUCT item{ODT_BUTTON,
                        static_cast<UINT>(id_),
                        ODA_DRAWENTIRE,
                        0,
                        this,
                        &painter,
                        {0, 0, width() - 2 * edge_, height() - 2 * edge_}};
    owner_->OnDrawItem(id_, &item);
  }

 private:
  CDialog* owner_;
  int id_;
  int edge_;
};

// Turns focus changes of a control into the dialog's notifications.
class NotifyFilter : public QObject {
 public:
  NotifyFilter(CDialog* owner, int id, QObject* parent) : QObject(parent), owner_(owner), id_(id) {}
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::FocusIn) owner_->Notify(id_, EN_SETFOCUS);
    if (event->type() == QEvent::FocusOut) owner_->Notify(id_, EN_KILLFOCUS);
    // Returning false lets the edit still handle its own focus event.
    return false;
  }

 private:
  CDialog* owner_;
  int id_;
};

namespace {

QWidget* MakeButton(CDialog* owner, const DialogItemTemplate& item, QWidget* parent) {
  QString text = QStringFromAnsi(item.text != nullptr ? item.text : "");
  switch (item.style & BS_TYPEMASK) {
    case BS_AUTOCHECKBOX:
      return new QCheckBox(text, parent);
    case BS_GROUPBOX: {
      auto* group = new QGroupBox(text, parent);
      // Clicks on a group box's area pass through to the widgets under it.
      group->setAttribute(Qt::WA_TransparentForMouseEvents);
      return group;
    }
    case BS_OWNERDRAW:
      return new OwnerDrawButton(owner, item.id, (item.exStyle & WS_EX_CLIENTEDGE) != 0, parent);
    // Any type not listed, plain push buttons included, becomes a QPushButton, the default button
    // only for BS_DEFPUSHBUTTON.
    default: {
      auto* button = new QPushButton(text, parent);
      button->setDefault((item.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON);
      return button;
    }
  }
}

QWidget* MakeStatic(const DialogItemTemplate& item, QWidget* parent) {
  switch (item.style & SS_TYPEMASK) {
    case SS_BLACKFRAME: {
      auto* frame = new QFrame(parent);
      frame->setAutoFillBackground(true);
      QPalette pal = frame->palette();
      pal.setColor(QPalette::Window, Qt::black);
      frame->setPalette(pal);
      return frame;
    }
    case SS_BITMAP: {
      auto* label = new QLabel(parent);
      const char* text = item.text != nullptr ? item.text : "";
      ResourceImage image;
      // A bitmap static names its resource as "#" and a number; any other text, or a failed load,
      // leaves the label empty.
      if (text[0] == '#' && AfxLoadBitmap(std::atoi(text + 1), image)) {
        // The QImage only wraps image's pixels, which go away with image at the end of this case,
        // so copy() gives the pixmap its own data; each row is width * 4 bytes of ARGB32.
        label->setPixmap(QPixmap::fromImage(
            QImage(reinterpret_cast<const uchar*>(image.pixels.data()), image.width, image.height,
                   image.width * 4, QImage::Format_ARGB32)
                .copy()));
      }
      label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
      return label;
    }
    case SS_ENHMETAFILE: {
      // An enhanced metafile static shows only its frame, sunken when SS_SUNKEN is set.
      auto* frame = new QFrame(parent);
      if ((item.style & SS_SUNKEN) != 0) frame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
      return frame;
    }
    default: {
      auto* label = new QLabel(QStringFromAnsi(item.text != nullptr ? item.text : ""), parent);
      // Plain text, so the template's text is shown as written, wrapped to the control's width.
      label->setTextFormat(Qt::PlainText);
      label->setWordWrap(true);
      label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
      label->setFocusPolicy(Qt::NoFocus);
      return label;
    }
  }
}

QWidget* MakeControl(CDialog* owner, const DialogItemTemplate& item, QWidget* parent) {
  switch (item.controlClass) {
    case ControlClass::Button:
      return MakeButton(owner, item, parent);
    case ControlClass::Edit: {
      auto* edit = new QLineEdit(QStringFromAnsi(item.text != nullptr ? item.text : ""), parent);
      edit->setFrame((item.style & WS_BORDER) != 0);
      return edit;
    }
    case ControlClass::ListBox: {
      auto* list = new QListWidget(parent);
      list->setVerticalScrollBarPolicy((item.style & WS_VSCROLL) != 0 ? Qt::ScrollBarAsNeeded
                                                                      : Qt::ScrollBarAlwaysOff);
      list->setSelectionMode(QAbstractItemView::SingleSelection);
      return list;
    }
    case ControlClass::Static:
      return MakeStatic(item, parent);
  }
  return nullptr;
}

}  // namespace

// A missing template gives an empty dialog rather than a crash.
const DialogTemplate kEmptyTemplate{0, "", 0, 0, kModalDialogStyle, "MS Sans Serif", 8, {}};

// A null template falls back to the empty one.
CDialog::CDialog(const DialogTemplate* dialogTemplate, QWidget* parent)
    : template_(dialogTemplate != nullptr ? dialogTemplate : &kEmptyTemplate), parent_(parent) {}

// The template is looked up when the window is built, as the framework loads it in DoModal.
CDialog::CDialog(UINT templateId, QWidget* parent)
    : template_(&kEmptyTemplate), templateId_(templateId), parent_(parent) {}

// window_ is a QPointer, so a window Qt already deleted gives null here and nothing is deleted
// twice.
CDialog::~CDialog() { delete window_.data(); }

void CDialog::Build() {
  // An id with no template keeps the empty one, so the dialog still opens.
  if (templateId_ != 0) {
    const DialogTemplate* found = AfxFindDialog(templateId_);
    if (found != nullptr) template_ = found;
  }
  auto* window = new DialogWindow(this, parent_);
  window_ = window;
  window->setProperty(kDialogProperty, QVariant::fromValue(static_cast<void*>(this)));
  // CustomizeWindowHint limits the frame to the hints named: title, system menu and close button,
  // with no minimize or maximize.
  window->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  window->setWindowTitle(QStringFromAnsi(template_->caption != nullptr ? template_->caption : ""));
  QFont font = DialogFont(template_->fontName, template_->pointSize);
  window->setFont(font);
  // All geometry below follows the units of the font actually chosen, not the template's face.
  baseUnits_ = GetDialogBaseUnits(font);
  QSize client(DialogUnitsToPixelsX(template_->cx, baseUnits_),
               DialogUnitsToPixelsY(template_->cy, baseUnits_));

  std::vector<PlacedControl> placed;
  QWidget* previousStop = nullptr;
  for (const DialogItemTemplate& item : template_->items) {
    QWidget* control = MakeControl(this, item, window);
    // Set on each control: a look's style sheet on the owner would give them the default font.
    control->setFont(font);
    placed.push_back(
        {&item, control,
         QRect(DialogUnitsToPixelsX(item.x, baseUnits_), DialogUnitsToPixelsY(item.y, baseUnits_),
               DialogUnitsToPixelsX(item.cx, baseUnits_),
               DialogUnitsToPixelsY(item.cy, baseUnits_))});
    control->setProperty(kStyleProperty, QVariant::fromValue(item.style));
    // Items with IDC_STATIC are neither reachable by id nor wired; a repeated id leaves the later
    // control in items_.
    if (item.id != IDC_STATIC) {
      items_[item.id] = control;
      control->setObjectName(QStringLiteral("ctl%1").arg(item.id));
    }
    if (IsButtonKind(item, BS_GROUPBOX)) control->lower();  // a frame behind its controls
    // Tab stops are chained in template order; controls without WS_TABSTOP lose focus, except
    // edits, which keep QLineEdit's own policy and can still be clicked into.
    if ((item.style & WS_TABSTOP) != 0) {
      control->setFocusPolicy(Qt::StrongFocus);
      if (previousStop != nullptr) QWidget::setTabOrder(previousStop, control);
      previousStop = control;
    } else if (item.controlClass != ControlClass::Edit) {
      control->setFocusPolicy(Qt::NoFocus);
    }
    // Only QPushButtons, owner-drawn ones included, report clicks; check boxes and group boxes are
    // not QPushButtons and send no commands.
    if (auto* button = qobject_cast<QPushButton*>(control)) {
      if (item.controlClass == ControlClass::Button && item.id != IDC_STATIC) {
        UINT id = static_cast<UINT>(item.id);
        QObject::connect(button, &QPushButton::clicked, window, [this, id] { OnCommand(id); });
      }
    }
    // Only edits with an id get focus notifications; the filter is a child of the edit and goes
    // away with it.
    if (item.controlClass == ControlClass::Edit && item.id != IDC_STATIC)
      control->installEventFilter(new NotifyFilter(this, item.id, control));
  }
  // The texts measured as they will be drawn: font and style sheet applied.
  for (PlacedControl& control : placed) control.widget->ensurePolished();
  // FitControlsToText gets the pixel rects, the template's client size and a right margin of
  // kRightMarginUnits, and returns the client size used; geometry is applied only after it.
  client = FitControlsToText(placed, client, DialogUnitsToPixelsX(kRightMarginUnits, baseUnits_));
  for (const PlacedControl& control : placed) control.widget->setGeometry(control.rect);
  window->setFixedSize(client);
}

QDialog* CDialog::GetWindow() {
  // Build runs only while there is no window: on first use, or after the window was deleted.
  if (window_.isNull()) Build();
  return window_.data();
}

CDialog* CDialog::FromWindow(const QWidget* window) {
  if (window == nullptr) return nullptr;
  return static_cast<CDialog*>(window->property(kDialogProperty).value<void*>());
}

int CDialog::DoModal() {
  QDialog* window = GetWindow();
  window->setResult(IDCANCEL);
  // When OnInitDialog returns FALSE the focus stays where it put it; otherwise it goes to the
  // first enabled item, in template order, that has WS_TABSTOP and an id.
  if (OnInitDialog()) {
    for (const DialogItemTemplate& item : template_->items) {
      if ((item.style & WS_TABSTOP) == 0 || item.id == IDC_STATIC) continue;
      QWidget* first = items_[item.id];
      if (first->isEnabled()) {
        GotoDlgCtrl(first);
        break;
      }
    }
  }
  return window->exec();
}

void CDialog::EndDialog(int result) {
  if (!window_.isNull()) window_->QDialog::done(result);
}

// Builds the window first; an unknown id, or IDC_STATIC, gives null.
QWidget* CDialog::GetDlgItem(int id) {
  GetWindow();
  auto found = items_.find(id);
  return found != items_.end() ? found->second : nullptr;
}

std::string CDialog::GetDlgItemText(int id) { return AnsiFromQString(ControlText(GetDlgItem(id))); }

void CDialog::SetDlgItemText(int id, const char* text) {
  if (QWidget* control = GetDlgItem(id)) SetControlText(control, QStringFromAnsi(text));
}

void CDialog::GotoDlgCtrl(QWidget* control) {
  if (control == nullptr) return;
  control->setFocus(Qt::TabFocusReason);
  // An edit's whole text is selected, so typing replaces it.
  if (auto* edit = qobject_cast<QLineEdit*>(control)) edit->selectAll();
}

void CDialog::InvalidateDlgItem(int id) {
  if (QWidget* control = GetDlgItem(id)) control->update();
}

int CDialog::MessageBox(const char* text, const char* caption, UINT flags) {
  return MessageBoxA(GetWindow(), text, caption, flags);
}

DialogBaseUnits CDialog::GetBaseUnits() {
  GetWindow();
  return baseUnits_;
}

void CDialog::OnCommand(UINT id) {
  // A mapped handler comes first, even for IDOK or IDCANCEL; any other unmapped id is ignored.
  // accept and reject call OnOK and OnCancel directly and do not pass here.
  auto found = commands_.find(id);
  if (found != commands_.end()) {
    found->second();
  } else if (id == IDOK) {
    OnOK();
  } else if (id == IDCANCEL) {
    OnCancel();
  }
}

void CDialog::Notify(UINT id, UINT code) {
  auto found = notifications_.find({id, code});
  if (found != notifications_.end()) found->second();
}

BOOL CDialog::OnInitDialog() {
  UpdateData(FALSE);
  return TRUE;
}

void CDialog::OnOK() {
  // A failed exchange keeps the dialog open, with the focus on the failed control.
  if (!UpdateData(TRUE)) return;
  EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

void CDialog::DoDataExchange(CDataExchange*) {}

void CDialog::OnDrawItem(int, DRAWITEMSTRUCT*) {}

void CDialog::MapCommand(UINT id, std::function<void()> handler) {
  commands_[id] = std::move(handler);
}

void CDialog::MapNotify(UINT id, UINT code, std::function<void()> handler) {
  // BN_CLICKED is kept with the commands, so it and MapCommand replace each other for the same id.
  if (code == BN_CLICKED) {
    MapCommand(id, std::move(handler));
  } else {
    notifications_[{id, code}] = std::move(handler);
  }
}
