// Numeric ids of the program's resources and commands.
#pragma once

#include "platform/toolkit/command_ids.h"
#include "platform/win/types.h"

// Menus, toolbar, accelerators and the frame's resource.
constexpr UINT IDR_MAINFRAME = 128;
// The symbol view's context menu, opened by a right click or from the keyboard with Shift+F10 or
// the Menu key.
constexpr UINT IDR_SYMBOL_MENU = 130;
constexpr UINT IDR_TOOLBAR_MENU = 131;

// Bitmaps and icons.
constexpr UINT IDB_CAPTION = 150;
constexpr UINT IDB_LIBRARY = 151;
constexpr UINT IDB_ABOUT = 161;
// The icon shares the frame's id, 128, so one value names both resources.
constexpr UINT IDI_APPLICATION_ICON = IDR_MAINFRAME;

// Strings.
constexpr UINT IDS_TOOLBAR_STANDARD = 101;
// Each id that has text is a key of the string table, which must stay sorted by value; moving a
// value past a neighbour's fails the table's build-time order check until its entry is moved too.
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
// Most ids from here to ID_LIBRARY_PATH are the frame's library and symbol commands bound in
// BindCommands; ID_LIBRARY_SAVE_ALL has no handler and stays disabled.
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
// The range includes both ends: 101 ids for library indices 0 to 100, so library 3 is 47003.
constexpr UINT ID_LIBRARY_LAST = 47100;

// Dialogs and their controls.
constexpr UINT IDD_ABOUTBOX = 100;
// These are the dialog templates that FindDialogResource serves.
constexpr UINT IDD_SELECT_FOLDER = 155;
constexpr UINT IDD_NEW_LIBRARY = 156;
constexpr UINT IDD_SYMBOL_PROPERTIES = 157;
constexpr UINT IDD_DESCRIPTION = 158;
constexpr UINT IDD_SELECT_LIBRARY = 162;

constexpr int IDC_LIBRARY_NAME = 1000;
constexpr int IDC_LIBRARY_DESCRIPTION = 1001;
constexpr int IDC_DRAWING_FILE = 1002;
constexpr int IDC_GENERATION_PREVIEW = 1004;
constexpr int IDC_TOTAL_SYMBOLS = 1006;
constexpr int IDC_PROCESSED_SYMBOLS = 1007;
// The about box binds this control to its link button.
constexpr int IDC_COMPANY_URL = 1041;
constexpr int IDC_FOLDER = 1042;
constexpr int IDC_SYMBOL_NAME = 1044;
constexpr int IDC_PART_ID = 1045;
constexpr int IDC_NEXT_SYMBOL = 1046;
constexpr int IDC_PREVIOUS_SYMBOL = 1047;
constexpr int IDC_HYPERLINK = 1048;
constexpr int IDC_DESCRIPTION = 1049;
constexpr int IDC_THUMBNAIL = 1050;
constexpr int IDC_DELETED = 1052;
constexpr int IDC_LIBRARY_LIST = 1054;
constexpr int IDC_LIBRARY_GROUP = 1055;
constexpr int IDC_SCALE = 1056;
