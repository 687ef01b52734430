// Window styles, bar styles and message-argument types, as the framework names them.
//
// Windows here are Qt widgets: where a framework call takes a CWnd*, this layer takes a
// QWidget*. Styles keep their numeric values; the bars read the bits that matter to them
// (visibility, the side they dock on) and keep the rest for GetBarStyle.
#pragma once

#include <cstdint>

#include "platform/toolkit/dialog_template.h"  // the window styles dialogs share
#include "platform/win/types.h"

using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;

constexpr LPARAM MAKELPARAM(int low, int high) {
  return static_cast<LPARAM>(static_cast<DWORD>((low & 0xFFFF) | ((high & 0xFFFF) << 16)));
}
// Signed coordinates of a point packed in an LPARAM.
constexpr int GET_X_LPARAM(LPARAM value) { return static_cast<SHORT>(value & 0xFFFF); }
constexpr int GET_Y_LPARAM(LPARAM value) { return static_cast<SHORT>((value >> 16) & 0xFFFF); }

constexpr DWORD WS_CHILD = 0x40000000;
constexpr DWORD WS_CLIPSIBLINGS = 0x04000000;
constexpr DWORD WS_OVERLAPPEDWINDOW = 0x00CF0000;
constexpr DWORD FWS_ADDTOTITLE = 0x00008000;

constexpr DWORD CBRS_ALIGN_LEFT = 0x1000;
constexpr DWORD CBRS_ALIGN_TOP = 0x2000;
constexpr DWORD CBRS_ALIGN_RIGHT = 0x4000;
constexpr DWORD CBRS_ALIGN_BOTTOM = 0x8000;
constexpr DWORD CBRS_ALIGN_ANY = 0xF000;
constexpr DWORD CBRS_BORDER_LEFT = 0x0100;
constexpr DWORD CBRS_BORDER_TOP = 0x0200;
constexpr DWORD CBRS_BORDER_RIGHT = 0x0400;
constexpr DWORD CBRS_BORDER_BOTTOM = 0x0800;
constexpr DWORD CBRS_LEFT = CBRS_ALIGN_LEFT | CBRS_BORDER_RIGHT;
constexpr DWORD CBRS_TOP = CBRS_ALIGN_TOP | CBRS_BORDER_BOTTOM;
constexpr DWORD CBRS_BOTTOM = CBRS_ALIGN_BOTTOM | CBRS_BORDER_TOP;
constexpr DWORD CBRS_SIZE_DYNAMIC = 0x0004;
constexpr DWORD CBRS_HIDE_INPLACE = 0x0008;
constexpr DWORD CBRS_TOOLTIPS = 0x0010;
constexpr DWORD CBRS_FLYBY = 0x0020;
constexpr DWORD CBRS_FLOAT_MULTI = 0x0040;
constexpr DWORD CBRS_GRIPPER = 0x00400000;
constexpr DWORD TBSTYLE_FLAT = 0x0800;

// The sides of a CBRS_ALIGN_* mask as Qt area bits (left 1, right 2, top 4, bottom 8, the
// same values for tool bar and dock widget areas).
constexpr int AfxAlignToAreas(DWORD align) {
  return ((align & CBRS_ALIGN_LEFT) ? 1 : 0) | ((align & CBRS_ALIGN_RIGHT) ? 2 : 0) |
         ((align & CBRS_ALIGN_TOP) ? 4 : 0) | ((align & CBRS_ALIGN_BOTTOM) ? 8 : 0);
}
