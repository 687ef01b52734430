#include "shell/child_view.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <new>
#include <vector>

#include "platform/toolkit/ansi_text.h"
#include "platform/toolkit/winapp.h"
#include "shell/thumbnail_image.h"
#include "shell/view_host.h"
#include "store/library_store.h"

namespace {

constexpr int kThumbnailSide = 48;
// Every cell is as wide, whatever its name: room for a thumbnail and about a dozen letters;
// longer names are elided in the middle and shown whole as tooltips.
constexpr int kCellWidth = 96;
constexpr int kSymbolRole = Qt::UserRole;
constexpr COLORREF kThumbnailMask = RGB(192, 192, 192);
// Decoded thumbnails held at a time (48 x 48 x 4 bytes each), those nearest the visible items.
constexpr int kHeldThumbnails = 1024;
// One turn of idle decoding, so that input waits no longer than this.
constexpr int kIdleSliceMs = 4;

// An item whose thumbnail comes from the view's image list when the list shows it. Its symbol,
// tooltip (the whole name) and cell size are answered, not stored: 50,000 items hold less.
class SymbolItem : public QListWidgetItem {
 public:
  SymbolItem(const QString& name, int symbol, const CImageList* images)
      : QListWidgetItem(name, nullptr, QListWidgetItem::UserType),
        symbol_(symbol),
        images_(images) {}

  QVariant data(int role) const override {
    switch (role) {
      case Qt::DecorationRole:
        return images_->ExtractIcon(symbol_);
      case kSymbolRole:
        return symbol_;
      case Qt::ToolTipRole:
        return QListWidgetItem::data(Qt::DisplayRole);
      case Qt::SizeHintRole:
        if (auto* list = static_cast<const CSymbolListCtrl*>(listWidget())) return list->CellSize();
        return {};
      default:
        return QListWidgetItem::data(role);
    }
  }

 private:
  int symbol_;
  const CImageList* images_;
};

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
  setLayoutMode(QListView::Batched);
  setWordWrap(false);
  setTextElideMode(Qt::ElideMiddle);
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

QSize CSymbolListCtrl::CellSize() const {
  return {kCellWidth, kThumbnailSide + fontMetrics().height() + 12};
}

void CSymbolListCtrl::keyPressEvent(QKeyEvent* event) {
  // Shift+F10 asks for the context menu as the Menu key does; it moves nothing.
  if (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier) {
    QContextMenuEvent menu(QContextMenuEvent::Keyboard, QPoint(), mapToGlobal(QPoint()));
    QCoreApplication::sendEvent(parentWidget() != nullptr ? parentWidget() : this, &menu);
    return;
  }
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
  connect(symbolList->verticalScrollBar(), &QScrollBar::valueChanged, this,
          [this] { FollowScrolling(); });
  connect(symbolList->horizontalScrollBar(), &QScrollBar::valueChanged, this,
          [this] { FollowScrolling(); });
  idleDecoding.setInterval(0);
  connect(&idleDecoding, &QTimer::timeout, this, [this] { DecodeWhileIdle(); });
  setFocusProxy(symbolList);
}

CChildView::~CChildView() {
  // The items read the image list: they go first.
  symbolList->clear();
  symbolImages.DeleteImageList();
}

void CChildView::resizeEvent(QResizeEvent* event) {
  CView::resizeEvent(event);
  symbolList->setGeometry(rect());
  symbolList->raise();
  symbolList->show();
  FollowScrolling();
}

void CChildView::FillSymbols(CLibraryStore* store, int library) {
  idleDecoding.stop();
  symbolList->clear();
  int count = store->GetSymbolCount(library);
  symbolImages.DeleteImageList();
  symbolImages.Create(kThumbnailSide, kThumbnailSide, ILC_COLOR24, 0, 0);
  // No room for the thumbnails: the list stays empty until the next fill.
  if (!ShareThumbnails(*store, library)) return;
  // Every symbol keeps its slot, deleted or damaged, so image i stays symbol i's.
  symbolImages.SetImageMaker(
      count, [this](int symbol) { return MakeThumbnail(symbol); }, kThumbnailMask, kHeldThumbnails);

  for (int j = 0; j < count; ++j) {
    if (store->IsSymbolDeleted(library, j)) continue;
    auto* item =
        new SymbolItem(QStringFromAnsi(store->GetSymbolName(library, j)), j, &symbolImages);
    symbolList->addItem(item);
    if (j == 0) item->setSelected(true);
  }
  symbolList->viewport()->update();
  idleDecoding.start();
}

bool CChildView::ShareThumbnails(const CLibraryStore& store, int library) {
  const int count = store.GetSymbolCount(library);
  thumbnailSpans.clear();
  // Holding the arena keeps the bytes valid whatever the store does with the library later.
  thumbnailOwner = store.ShareThumbnails(library);
  try {
    thumbnailSpans.resize(static_cast<size_t>(count));
  } catch (const std::bad_alloc&) {
    thumbnailOwner.reset();
    return false;
  }
  for (int i = 0; i < count; ++i) {
    int storedSize = 0, rawSize = 0;
    const BYTE* stored = store.GetThumbnail(library, i, &storedSize, &rawSize);
    if (thumbnailOwner != nullptr && stored != nullptr && storedSize > 0)
      thumbnailSpans[i] = {stored, storedSize, rawSize};
  }
  return true;
}

QImage CChildView::MakeThumbnail(int symbol) const {
  const StoredThumbnail& span = thumbnailSpans[symbol];
  QImage image = ThumbnailToImage(span.bytes, span.storedSize, span.rawSize);
  if (image.isNull()) {
    image = QImage(kThumbnailSide, kThumbnailSide, QImage::Format_RGB32);
    image.fill(Qt::white);
  }
  return image;
}

void CChildView::FollowScrolling() {
  if (symbolList->count() == 0) return;
  // The first item met along the viewport's top-left diagonal; the spacing may hide it at
  // the very corner.
  QListWidgetItem* first = nullptr;
  for (int step = 0; first == nullptr && step < 64; step += 4)
    first = symbolList->itemAt(QPoint(step, step));
  if (first == nullptr) return;
  symbolImages.SetFocus(first->data(kSymbolRole).toInt());
  if (!idleDecoding.isActive()) idleDecoding.start();
}

void CChildView::DecodeWhileIdle() {
  if (!symbolImages.MakeImagesUntil(QDeadlineTimer(kIdleSliceMs))) idleDecoding.stop();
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
