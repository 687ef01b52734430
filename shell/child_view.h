// The symbol view: a list in icon mode with one item per symbol of the active library that is
// not deleted (thumbnail and name; the item's data is the symbol index). It keeps no reference
// to the store: FillSymbols rebuilds the items from the store it is handed and shares the
// library's stored thumbnails with it, which are decoded when an item is shown and, nearest the
// visible items first, while the application is idle.
#pragma once

#include <QListWidget>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

#include "platform/toolkit/frame.h"
#include "platform/toolkit/imagelist.h"
#include "resources/resource_ids.h"

class CLibraryStore;
class ThumbnailArena;

constexpr int IDC_SYMBOL_LIST = 1001;

// The list control: reports clicks, double clicks and key presses the way the view needs them
// (a key press before the list acts on it, clicks after the selection changed).
class CSymbolListCtrl : public QListWidget {
 public:
  explicit CSymbolListCtrl(QWidget* parent);

  std::function<void()> onClick;
  std::function<void()> onDoubleClick;
  std::function<void()> onKeyDown;

  // The size of every item's cell.
  QSize CellSize() const;

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
};

class CChildView : public CView {
 public:
  explicit CChildView(QWidget* parent = nullptr);
  ~CChildView() override;

  void FillSymbols(CLibraryStore* store, int library);

  // Positions are the lowest selected item's index plus one; 0 means none.
  int GetFirstSelectedSymbolPos() const;
  int GetNextSelectedSymbolItem(int& position) const;
  int GetSelectedSymbolCount() const;
  // The item's symbol index, -1 when there is no such item.
  int GetItemSymbolIndex(int item) const;

  CSymbolListCtrl* GetListCtrl() const { return symbolList; }
  const CImageList& GetImageList() const { return symbolImages; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void OnSymbolClick();
  void OnSymbolDblClick();
  // The symbol of the lowest selected item, or -1 when nothing is selected.
  int FirstSelectedSymbol() const;
  // Index of the first selected item at or after `from`, or -1.
  int NextSelectedFrom(int from) const;
  // Takes a share of the library's stored thumbnails; false when there is no room to list them.
  bool ShareThumbnails(const CLibraryStore& store, int library);
  QImage MakeThumbnail(int symbol) const;
  // Points the image list at the first visible item and resumes decoding around it.
  void FollowScrolling();
  void DecodeWhileIdle();

  CSymbolListCtrl* symbolList;
  CImageList symbolImages;

  struct StoredThumbnail {
    const BYTE* bytes = nullptr;  // in thumbnailOwner
    int storedSize = 0;
    int rawSize = 0;
  };
  std::shared_ptr<const ThumbnailArena> thumbnailOwner;  // the stored thumbnails, shared
  std::vector<StoredThumbnail> thumbnailSpans;           // by symbol index
  QTimer idleDecoding;
};
