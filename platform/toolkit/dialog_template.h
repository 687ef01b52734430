// Dialog templates: the controls of a dialog with their ids, texts, places in dialog units and
// window styles, as the resource tables give them. A dialog is built from one (dialog.h).
#pragma once

#include <span>

#include "platform/win/types.h"

// Window styles.
constexpr DWORD WS_TABSTOP = 0x00010000;
constexpr DWORD WS_GROUP = 0x00020000;
constexpr DWORD WS_VSCROLL = 0x00200000;
constexpr DWORD WS_BORDER = 0x00800000;
constexpr DWORD WS_SYSMENU = 0x00080000;
constexpr DWORD WS_CAPTION = 0x00C00000;
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD WS_POPUP = 0x80000000;
constexpr DWORD WS_EX_CLIENTEDGE = 0x00000200;

// Dialog styles.
constexpr DWORD DS_SETFONT = 0x40;
constexpr DWORD DS_MODALFRAME = 0x80;
constexpr DWORD kModalDialogStyle = DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU;

// Button styles (the low four bits are the kind).
constexpr DWORD BS_PUSHBUTTON = 0x0;
constexpr DWORD BS_DEFPUSHBUTTON = 0x1;
constexpr DWORD BS_AUTOCHECKBOX = 0x3;
constexpr DWORD BS_GROUPBOX = 0x7;
constexpr DWORD BS_OWNERDRAW = 0xB;
constexpr DWORD BS_TYPEMASK = 0xF;

// Edit, list box and static styles.
constexpr DWORD ES_AUTOHSCROLL = 0x80;
constexpr DWORD LBS_NOTIFY = 0x1;
constexpr DWORD LBS_SORT = 0x2;
constexpr DWORD LBS_NOINTEGRALHEIGHT = 0x100;
constexpr DWORD SS_LEFT = 0x0;
constexpr DWORD SS_BLACKFRAME = 0x7;
constexpr DWORD SS_BITMAP = 0xE;
constexpr DWORD SS_ENHMETAFILE = 0xF;
constexpr DWORD SS_TYPEMASK = 0x1F;
constexpr DWORD SS_SUNKEN = 0x1000;

constexpr int IDC_STATIC = -1;

enum class ControlClass { Button, Edit, Static, ListBox };

struct DialogItemTemplate {
  int id;  // IDC_STATIC for controls no code reaches
  ControlClass controlClass;
  const char* text;    // ANSI; "#n" names bitmap resource n for an SS_BITMAP static
  short x, y, cx, cy;  // dialog units
  DWORD style;
  DWORD exStyle = 0;
};

struct DialogTemplate {
  UINT id;
  const char* caption;
  short cx, cy;  // client size in dialog units
  DWORD style;
  const char* fontName;
  WORD pointSize;
  std::span<const DialogItemTemplate> items;  // in tab and creation order
};
