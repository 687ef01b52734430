#include "shell/child_view.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <vector>

#include "platform/toolkit/ansi_text.h"
#include "platform/toolkit/winapp.h"
#include "shell/thumbnail_image.h"
#include "shell/view_host.h"
#include "store/library_store.h"

namespace {

constexpr int kThumbnailSide = 48;
constexpr int kSymbolRole = Qt::UserRole;
constexpr COLORREF kThumbnailMask = RGB(192, 192, 192);

}  // namespace

CSymbolListCtrl::CSymbolListCtrl(QWidget* parent) : QListWidget(parent) {
  setViewMode(QListView::IconMode);
  setMovement(QListView::Static);
  setResizeMode(QListView::Adjust);
  setWrapping(true);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setIconSize(QSize(kThumbnailSide, kThumbnailSide));
  setUniformItemSizes(true);
  setWordWrap(true);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

void CSymbolListCtrl::mouseReleaseEvent(QMouseEvent* event) {
  QListWidget::mouseReleaseEvent(event);
  if (event->button() == Qt::LeftButton && onClick) onClick();
}

void CSymbolListCtrl::mouseDoubleClickEvent(QMouseEvent* event) {
  QListWidget::mouseDoubleClickEvent(event);
  if (event->button() == Qt::LeftButton && onDoubleClick) onDoubleClick();
}

void CSymbolListCtrl::keyPressEvent(QKeyEvent* event) {
  if (onKeyDown) onKeyDown();  // told before the key moves the selection
  QListWidget::keyPressEvent(event);
}

CChildView::CChildView(QWidget* parent)
    : CView(parent, /*paneCommands=*/false), symbolList(new CSymbolListCtrl(this)) {
  symbolList->setObjectName(QString::number(IDC_SYMBOL_LIST));
  symbolList->onClick = [this] { OnSymbolClick(); };
  symbolList->onKeyDown = [this] { OnSymbolClick(); };
  symbolList->onDoubleClick = [this] { OnSymbolDblClick(); };
  connect(symbolList, &QListWidget::itemActivated, this, [this] { OnSymbolClick(); });
  setFocusProxy(symbolList);
}

CChildView::~CChildView() { symbolImages.DeleteImageList(); }

void CChildView::resizeEvent(QResizeEvent* event) {
  CView::resizeEvent(event);
  symbolList->setGeometry(rect());
  symbolList->raise();
  symbolList->show();
}

void CChildView::FillSymbols(CLibraryStore* store, int library) {
  symbolList->clear();
  int count = store->GetSymbolCount(library);
  symbolImages.DeleteImageList();
  symbolImages.Create(kThumbnailSide, kThumbnailSide, ILC_COLOR24, 0, count);

  // Every symbol keeps its slot, deleted or damaged, so image i stays symbol i's.
  for (int i = 0; i < count; ++i) {
    int storedSize = 0, rawSize = 0;
    const BYTE* stored = store->GetThumbnail(library, i, &storedSize, &rawSize);
    QImage image = ThumbnailToImage(stored, storedSize, rawSize);
    if (image.isNull()) {
      image = QImage(kThumbnailSide, kThumbnailSide, QImage::Format_RGB32);
      image.fill(Qt::white);
    }
    symbolImages.Add(image, kThumbnailMask);
  }

  for (int j = 0; j < count; ++j) {
    if (store->IsSymbolDeleted(library, j)) continue;
    auto* item = new QListWidgetItem(symbolImages.ExtractIcon(j),
                                     QStringFromAnsi(store->GetSymbolName(library, j)));
    item->setData(kSymbolRole, j);
    symbolList->addItem(item);
    if (j == 0) item->setSelected(true);
  }
  symbolList->viewport()->update();
}

int CChildView::NextSelectedFrom(int from) const {
  for (int i = from; i < symbolList->count(); ++i)
    if (symbolList->item(i)->isSelected()) return i;
  return -1;
}

int CChildView::GetFirstSelectedSymbolPos() const { return NextSelectedFrom(0) + 1; }

int CChildView::GetNextSelectedSymbolItem(int& position) const {
  int item = position - 1;
  position = NextSelectedFrom(item + 1) + 1;
  return item;
}

int CChildView::GetSelectedSymbolCount() const {
  return static_cast<int>(symbolList->selectedItems().size());
}

int CChildView::GetItemSymbolIndex(int item) const {
  if (item < 0 || item >= symbolList->count()) return -1;
  return symbolList->item(item)->data(kSymbolRole).toInt();
}

int CChildView::FirstSelectedSymbol() const {
  int position = GetFirstSelectedSymbolPos();
  if (position == 0) return -1;
  return GetItemSymbolIndex(GetNextSelectedSymbolItem(position));
}

void CChildView::OnSymbolClick() {
  int symbol = FirstSelectedSymbol();
  if (symbol < 0) return;
  if (auto* host = dynamic_cast<CSymbolViewHost*>(AfxGetMainWnd())) host->SelectSymbol(symbol);
}

void CChildView::OnSymbolDblClick() {
  int symbol = FirstSelectedSymbol();
  if (symbol < 0) return;
  if (auto* host = dynamic_cast<CSymbolViewHost*>(AfxGetMainWnd()))
    host->ShowSymbolProperties(symbol);
}

void CChildView::contextMenuEvent(QContextMenuEvent* event) {
  auto* service = dynamic_cast<CPopupMenuService*>(AfxGetApp());
  if (service == nullptr) return;
  // From the keyboard the point is (-1, -1), as the menu manager expects it.
  bool fromKeyboard = event->reason() == QContextMenuEvent::Keyboard;
  int x = fromKeyboard ? -1 : event->globalPos().x();
  int y = fromKeyboard ? -1 : event->globalPos().y();
  service->ShowPopupMenu(IDR_SYMBOL_MENU, x, y, this);
}
