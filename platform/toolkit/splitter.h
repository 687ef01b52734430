// A static splitter: a fixed grid of panes (one column of rows, or one row of columns), each
// pane a view made when the splitter is built.
//
//   splitter.CreateStatic(frame, 2, 1, WS_CHILD | WS_VISIBLE, AFX_IDW_PANE_FIRST);
//   splitter.CreateView(0, 0, AfxRuntimeClass<CChildView>(), SIZE{0, h / 2}, nullptr);
//
// Created on a frame, the splitter becomes the frame's client area.
#pragma once

#include <QSplitter>
#include <functional>
#include <vector>

#include "platform/toolkit/window.h"

class CView;

// How a splitter makes the view of a pane (the framework's run-time class).
using CRuntimeClass = std::function<QWidget*()>;
template <class View>
CRuntimeClass AfxRuntimeClass() {
  return [] { return new View(); };
}

class CBCGPSplitterWnd : public QSplitter {
 public:
  CBCGPSplitterWnd();

  // FALSE unless rows or columns is 1 (and both at least 1).
  BOOL CreateStatic(QWidget* parent, int rows, int columns, DWORD style = WS_CHILD | WS_VISIBLE,
                    UINT id = 0xE900);
  // The pane's view, with its initial height (rows) or width (columns).
  BOOL CreateView(int row, int column, const CRuntimeClass& viewClass, SIZE initial,
                  void* context = nullptr);
  QWidget* GetPane(int row, int column) const;
  int GetRowCount() const { return rows_; }
  int GetColumnCount() const { return columns_; }

 private:
  int Index(int row, int column) const;

  int rows_ = 0, columns_ = 0;
  std::vector<QWidget*> panes_;
  std::vector<int> initial_;
};
