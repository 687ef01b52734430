/*
 * Lays a single row or column of views into a QSplitter, keeping panes in grid order and sizing
 * them from the initial size each view was given. CreateStatic must run first: it fixes the grid,
 * the orientation and the parent. CreateView then fills one slot at a time.
 */
#include "platform/toolkit/splitter.h"

#include "platform/toolkit/frame.h"

// Panes cannot be dragged down to nothing.
CBCGPSplitterWnd::CBCGPSplitterWnd() { setChildrenCollapsible(false); }

BOOL CBCGPSplitterWnd::CreateStatic(QWidget* parent, int rows, int columns, DWORD style, UINT id) {
  if (rows < 1 || columns < 1 || (rows > 1 && columns > 1)) return FALSE;
  rows_ = rows;
  columns_ = columns;
  // Several rows stack vertically: 2 rows by 1 column gives a vertical splitter with two slots.
  setOrientation(rows > 1 ? Qt::Vertical : Qt::Horizontal);
  setObjectName(QString("Splitter-%1").arg(id));
  panes_.assign(static_cast<size_t>(rows * columns), nullptr);
  initial_.assign(panes_.size(), 0);
  if (auto* frame = dynamic_cast<CBCGPFrameWnd*>(parent)) {
    frame->SetClient(this);
  } else {
    setParent(parent);
  }
  setVisible(style & WS_VISIBLE);
  return TRUE;
}

int CBCGPSplitterWnd::Index(int row, int column) const {
  if (row < 0 || column < 0 || row >= rows_ || column >= columns_) return -1;
  return row * columns_ + column;
}

BOOL CBCGPSplitterWnd::CreateView(int row, int column, const CRuntimeClass& viewClass, SIZE initial,
                                  void*) {
  int at = Index(row, column);
  // An out-of-range cell, an already filled slot or an empty factory is refused.
  if (at < 0 || panes_[at] != nullptr || !viewClass) return FALSE;
  QWidget* view = viewClass();
  if (view == nullptr) return FALSE;
  panes_[at] = view;
  initial_[at] = rows_ > 1 ? initial.cy : initial.cx;
  // Panes keep their grid order whatever order they are made in.
  int before = 0;
  for (int i = 0; i < at; ++i) before += panes_[i] != nullptr;
  // Example: with three columns, making column 2 and then column 0 inserts the second view at
  // position 0, ahead of column 2.
  insertWidget(before, view);
  QList<int> sizes;
  for (size_t i = 0; i < panes_.size(); ++i) {
    // Floor of 1, since a zero size in setSizes hides the pane. {0, 200} becomes {1, 200}, and
    // QSplitter shares its space in those proportions.
    if (panes_[i] != nullptr) sizes << std::max(initial_[i], 1);
  }
  setSizes(sizes);
  return TRUE;
}

QWidget* CBCGPSplitterWnd::GetPane(int row, int column) const {
  int at = Index(row, column);
  return at < 0 ? nullptr : panes_[at];
}
