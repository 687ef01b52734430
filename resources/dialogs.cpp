// The dialog templates: every control with its id, text, place and size in dialog units and its
// styles, in creation and tab order.
#include "platform/win/messagebox.h"
#include "resources/resources.h"

namespace {

using enum ControlClass;

// Push buttons and edits take the focus with Tab; group boxes and labels do not.
constexpr DWORD kPush = BS_PUSHBUTTON | WS_TABSTOP;
constexpr DWORD kDefault = BS_DEFPUSHBUTTON | WS_TABSTOP;
constexpr DWORD kEdit = WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP;
constexpr DWORD kGroup = BS_GROUPBOX;
constexpr DWORD kLabel = SS_LEFT;
constexpr const char kFont[] = "MS Sans Serif";

// Each item is id, class, text, x, y, width and height in dialog units, then styles. Labels start
// at x 56, just right of the 54-unit picture at x 0, and the 1-unit-high black frame draws a rule
// across that column. OK comes first and carries WS_GROUP, so it opens the tab order.
constexpr DialogItemTemplate kAboutItems[] = {
    {IDOK, Button, "OK", 190, 174, 50, 14, kDefault | WS_GROUP},
    {IDC_COMPANY_URL, Button, "https://www.kestrova.example/", 56, 52, 176, 14, kPush},
    {IDC_STATIC, Static, "Kestrova Symbol Library Manager", 56, 10, 184, 8, kLabel},
    {IDC_STATIC, Static, "R 13.0", 56, 22, 156, 8, kLabel},
    {IDC_STATIC, Static, "Copyright (C) Kestrova Software a.s", 56, 34, 174, 8, kLabel},
    {IDC_STATIC, Static,
     "This program is protected by copyright law and international treaties. Unauthorized "
     "reproduction or distribution of this program, or any part of it, may result in severe "
     "civil and criminal penalties.",
     56, 109, 176, 48, kLabel},
    {IDC_STATIC, Static, "#161", 0, 0, 54, 196, SS_BITMAP},
    {IDC_STATIC, Static, "", 56, 90, 176, 1, SS_BLACKFRAME},
};

// OK is the default button, the one Enter presses.
constexpr DialogItemTemplate kSelectFolderItems[] = {
    {IDOK, Button, "OK", 113, 58, 50, 14, kDefault},
    {IDCANCEL, Button, "Cancel", 171, 58, 50, 14, kPush},
    {IDC_STATIC, Static, "Select symbol library folder:", 8, 12, 139, 8, kLabel},
    {IDC_FOLDER, Edit, "", 8, 26, 192, 12, kEdit},
};

// The three edits come first, so Tab starts at the drawing file; the group boxes are listed after
// what they enclose and, lacking WS_TABSTOP, are passed over. Both counts start as "....".
constexpr DialogItemTemplate kNewLibraryItems[] = {
    {IDC_DRAWING_FILE, Edit, "", 16, 30, 204, 12, kEdit},
    {IDC_LIBRARY_NAME, Edit, "", 16, 68, 214, 12, kEdit},
    {IDC_LIBRARY_DESCRIPTION, Edit, "", 16, 100, 214, 12, kEdit},
    {IDOK, Button, "&Generate", 68, 241, 51, 14, kDefault},
    {IDCANCEL, Button, "&Cancel", 124, 241, 50, 14, kPush},
    {IDC_STATIC, Button, "Build a new Symbol Library from a drawing file", 7, 3, 233, 120, kGroup},
    {IDC_STATIC, Static, "Select Name of the new Symbol Library:", 16, 56, 125, 8, kLabel},
    {IDC_STATIC, Static, "Enter a Description for this Symbol Library", 16, 88, 173, 8, kLabel},
    {IDC_STATIC, Static, "Select drawing file to use for generation:", 16, 18, 181, 8, kLabel},
    {IDC_STATIC, Button, "Generation Status", 7, 126, 233, 102, kGroup},
    {IDC_GENERATION_PREVIEW, Static, "", 101, 138, 132, 82, SS_ENHMETAFILE | SS_SUNKEN},
    {IDC_STATIC, Static, "Total Symbols:", 16, 144, 63, 8, kLabel},
    {IDC_TOTAL_SYMBOLS, Static, "....", 16, 156, 34, 8, kLabel},
    {IDC_STATIC, Static, "Processed:", 16, 176, 49, 8, kLabel},
    {IDC_PROCESSED_SYMBOLS, Static, "....", 16, 188, 34, 8, kLabel},
};

// Only the thumbnail carries an extended style: an owner-drawn button with a client edge, 40 by 36
// units, ending at x 312 inside the group box's right edge at 320.
constexpr DialogItemTemplate kSymbolPropertiesItems[] = {
    {IDC_SYMBOL_NAME, Edit, "", 74, 18, 174, 12, kEdit},
    {IDC_PART_ID, Edit, "", 74, 34, 174, 12, kEdit},
    {IDC_HYPERLINK, Edit, "", 74, 50, 174, 12, kEdit},
    {IDC_DESCRIPTION, Edit, "", 74, 66, 174, 12, kEdit},
    {IDC_SCALE, Edit, "", 74, 82, 61, 12, kEdit},
    {IDC_DELETED, Button, "&Deleted", 14, 100, 205, 8, BS_AUTOCHECKBOX | WS_TABSTOP},
    {IDOK, Button, "Close", 123, 135, 60, 14, kDefault},
    {IDC_PREVIOUS_SYMBOL, Button, "&Previous Symbol", 193, 135, 60, 14, kPush},
    {IDC_NEXT_SYMBOL, Button, "&Next Symbol", 260, 135, 60, 14, kPush},
    {IDC_STATIC, Button, "Symbol Properties", 7, 3, 313, 119, kGroup},
    {IDC_STATIC, Static, "Symbol Name:", 14, 20, 49, 8, kLabel},
    {IDC_STATIC, Static, "Part ID:", 14, 36, 48, 8, kLabel},
    {IDC_STATIC, Static, "Hyperlink:", 14, 52, 50, 8, kLabel},
    {IDC_STATIC, Static, "Description:", 14, 68, 46, 8, kLabel},
    {IDC_THUMBNAIL, Button, "", 272, 18, 40, 36, BS_OWNERDRAW | WS_TABSTOP, WS_EX_CLIENTEDGE},
    {IDC_STATIC, Static, "Part Scale:", 14, 84, 46, 8, kLabel},
};

// Same layout as folder selection: a label over one edit, with OK and Cancel below.
constexpr DialogItemTemplate kDescriptionItems[] = {
    {IDOK, Button, "OK", 80, 55, 50, 14, kDefault},
    {IDCANCEL, Button, "Cancel", 146, 55, 50, 14, kPush},
    {IDC_STATIC, Static, "Enter new library description:", 8, 8, 258, 8, kLabel},
    {IDC_DESCRIPTION, Edit, "", 8, 20, 261, 12, kEdit},
};

// The list sorts its entries and notifies its parent; LBS_NOINTEGRALHEIGHT keeps its height at 77
// units instead of a whole number of rows. This group box has its own id, unlike the others.
constexpr DialogItemTemplate kSelectLibraryItems[] = {
    {IDOK, Button, "OK", 61, 132, 50, 14, kDefault},
    {IDCANCEL, Button, "Cancel", 127, 132, 50, 14, kPush},
    {IDC_LIBRARY_GROUP, Button, "Copy selected symbol to another library", 6, 3, 225, 120, kGroup},
    {IDC_STATIC, Static, "Select Destintation Library:", 14, 20, 177, 8, kLabel},
    {IDC_LIBRARY_LIST, ListBox, "", 14, 34, 208, 77,
     LBS_SORT | LBS_NOTIFY | WS_VSCROLL | WS_BORDER | LBS_NOINTEGRALHEIGHT | WS_TABSTOP},
};

// Each entry gives id, caption, width, height, style, font and point size 8, then its items; the
// about box's OK, for one, spans x 190 to 240 and y 174 to 188 within 247 by 194.
constexpr DialogTemplate kDialogs[] = {
    {IDD_ABOUTBOX, "About KvZozOriVaradid", 247, 194, kModalDialogStyle, kFont, 8, kAboutItems},
    {IDD_SELECT_FOLDER, "Enter Symbol Library Folder", 228, 79, kModalDialogStyle, kFont, 8,
     kSelectFolderItems},
    {IDD_NEW_LIBRARY, "Create New Symbol Library", 247, 262, kModalDialogStyle, kFont, 8,
     kNewLibraryItems},
    {IDD_SYMBOL_PROPERTIES, "Symbol Properties", 327, 156, kModalDialogStyle, kFont, 8,
     kSymbolPropertiesItems},
    {IDD_DESCRIPTION, "Libary Description", 276, 76, kModalDialogStyle, kFont, 8,
     kDescriptionItems},
    {IDD_SELECT_LIBRARY, "Select Destination Library", 238, 153, kModalDialogStyle, kFont, 8,
     kSelectLibraryItems},
};

}  // namespace

// Linear search over the fixed table; the pointer is to static storage, and an unknown id gives
// nullptr.
const DialogTemplate* FindDialogResource(UINT id) {
  for (const DialogTemplate& dialog : kDialogs) {
    if (dialog.id == id) return &dialog;
  }
  return nullptr;
}
