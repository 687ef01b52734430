// Numeric ids of the program's resources and commands.
#pragma once

#include "platform/toolkit/command_ids.h"
#include "platform/win/types.h"

// Menus, toolbar, accelerators and the frame's resource.
constexpr UINT IDR_MAINFRAME = 128;
constexpr UINT IDR_SYMBOL_MENU = 130;
constexpr UINT IDR_TOOLBAR_MENU = 131;

// Bitmaps and icons.
constexpr UINT IDB_CAPTION = 150;
constexpr UINT IDB_LIBRARY = 151;
constexpr UINT IDB_ABOUT = 161;
constexpr UINT IDI_APPLICATION_ICON = IDR_MAINFRAME;

// Strings.
constexpr UINT IDS_TOOLBAR_STANDARD = 101;
constexpr UINT IDS_SELECT_FILES_TO_ADD = 57650;
constexpr UINT IDS_ALL_FILES_FILTER = 57651;
constexpr UINT IDS_MULTIPLE_SELECTION = 57654;

// Commands.
constexpr UINT ID_VIEW_CUSTOMIZE = 32770;
constexpr UINT ID_VIEW_TOOLBARS = 32771;
constexpr UINT ID_VIEW_CAPTION_BAR = 32816;
constexpr UINT ID_VIEW_LIBRARY_BAR = 32817;
constexpr UINT ID_VIEW_APPLOOK_2000 = 32833;
constexpr UINT ID_VIEW_APPLOOK_XP = 32834;
constexpr UINT ID_VIEW_APPLOOK_2003 = 32835;
constexpr UINT ID_VIEW_APPLOOK_WINXP = 32836;
constexpr UINT ID_VIEW_APPLOOK_VS2005 = 32837;
constexpr UINT ID_SYMBOL_DELETE = 32838;
constexpr UINT ID_SYMBOL_MOVE = 32840;
constexpr UINT ID_SYMBOL_COPY = 32841;
constexpr UINT ID_LIBRARY_NEW = 32842;
constexpr UINT ID_SYMBOL_ADD_FROM_FILE = 32847;
constexpr UINT ID_SYMBOL_PROPERTIES = 32848;
constexpr UINT ID_LIBRARY_SAVE = 32849;
constexpr UINT ID_LIBRARY_SAVE_ALL = 32850;
constexpr UINT ID_SYMBOL_COPY_TO_CLIPBOARD = 32853;
constexpr UINT ID_LIBRARY_DESCRIPTION = 32854;
constexpr UINT ID_LIBRARY_PATH = 32856;
constexpr UINT ID_LIBRARY_PANE = 32857;

// Library buttons: ID_LIBRARY_FIRST + library index, handled up to ID_LIBRARY_LAST.
constexpr UINT ID_LIBRARY_FIRST = 47000;
constexpr UINT ID_LIBRARY_LAST = 47100;
