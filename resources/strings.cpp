// The string table. Command prompts read "status-bar prompt\ntooltip".
#include <algorithm>
#include <array>

#include "resources/resources.h"

namespace {

// Text points at a string literal, so the pointer that LoadResourceString returns stays valid for
// the whole run.
struct StringEntry {
  UINT id;
  const char* text;
};

// Sorted by id.
constexpr std::array kStrings = {
    StringEntry{IDS_TOOLBAR_STANDARD, "Standard"},
    StringEntry{IDR_MAINFRAME, "KvZozOriVaradid"},
    StringEntry{ID_VIEW_CUSTOMIZE, "Customize toolbars and menus.\nCustomize"},
    StringEntry{ID_VIEW_CAPTION_BAR, "Show or hide the caption bar\nToggle Caption Bar"},
    StringEntry{ID_VIEW_LIBRARY_BAR, "Show or hide the shortcuts bar\nToggle Shortcuts Bar"},
    StringEntry{ID_VIEW_APPLOOK_2000, "Activate Office 2000 application look\nOffice 2000 Look"},
    StringEntry{ID_VIEW_APPLOOK_XP, "Activate Office XP application look\nOffice XP Look"},
    StringEntry{ID_VIEW_APPLOOK_2003, "Activate Office 2003 application look\nOffice 2003 Look"},
    StringEntry{ID_VIEW_APPLOOK_WINXP, "Activate Windows XP application look\nWindows XP Look"},
    StringEntry{ID_VIEW_APPLOOK_VS2005,
                "Activate Office VS.NET 2005 application look\nVS.NET 2005 Look"},
    StringEntry{ID_SYMBOL_DELETE, "Delete selected symbol\nDelete Symbol"},
    StringEntry{ID_LIBRARY_NEW, "Create new symbol library from drawing file\nNew Library"},
    StringEntry{ID_SYMBOL_ADD_FROM_FILE,
                "Add symbols from draw file(s) to active library\nAdd Symbols From File"},
    StringEntry{ID_SYMBOL_PROPERTIES, "Symbol properties\nSymbol Properties"},
    StringEntry{ID_LIBRARY_SAVE, "Save changes to selected library\nSave Changes"},
    StringEntry{ID_SYMBOL_COPY_TO_CLIPBOARD,
                "Copy selected symbol to clipboard\nCopy Symbol to Clipboard"},
    StringEntry{ID_LIBRARY_DESCRIPTION,
                "Change description for active library\nChange Description"},
    StringEntry{ID_LIBRARY_PATH, "Create path where libraries are stored\nLibrary Path"},
    StringEntry{AFX_IDS_APP_TITLE, "KvZozOriVaradid"},
    StringEntry{AFX_IDS_IDLEMESSAGE, "Ready"},
    StringEntry{AFX_IDS_PICKER_BROWSE_BUTTON, "..."},
    StringEntry{AFX_IDS_PICKER_FOLDER_PROMPT, "Please Select a Valid Folder"},
    StringEntry{IDS_SELECT_FILES_TO_ADD, "Select files to add"},
    StringEntry{IDS_ALL_FILES_FILTER, "All Files (*.*)|*.*||"},
    StringEntry{IDS_MULTIPLE_SELECTION, "Multiple Selection.\nContinue?"},
    StringEntry{ID_APP_ABOUT, "Show the program's name, version and copyright\nAbout"},
    StringEntry{ID_APP_EXIT, "Quit the application; it asks to save changed libraries\nExit"},
    StringEntry{ID_NEXT_PANE, "Switch to the next window pane\nNext Pane"},
    StringEntry{ID_PREV_PANE, "Switch back to the previous window pane\nPrevious Pane"},
    StringEntry{ID_VIEW_TOOLBAR, "Show or hide the toolbar\nToggle Toolbar"},
    StringEntry{ID_VIEW_STATUS_BAR, "Show or hide the status bar\nToggle Status Bar"},
    StringEntry{AFX_IDP_FAILED_MAPI_LOAD, "Unable to load mail system support."},
    StringEntry{AFX_IDP_INVALID_MAPI_DLL, "Mail system DLL is invalid."},
    StringEntry{AFX_IDP_FAILED_MAPI_SEND, "Send Mail failed to send message."},
};

// Entries are ordered by numeric id, not by kind: 101 comes before 128, which comes before 32770.
// An entry put out of place fails the build, because the lookup's binary search needs this order.
// Equal ids pass the check, and the lookup then finds the first of them.
static_assert(std::is_sorted(kStrings.begin(), kStrings.end(),
                             [](const StringEntry& a, const StringEntry& b) {
                               return a.id < b.id;
                             }));

}  // namespace

// This is a binary search over the table; an id with no entry, such as ID_VIEW_TOOLBARS, gives
// null.
const char* LoadResourceString(UINT id) {
  // The comparator takes the entry and then the key, the order lower_bound passes them in. The key
  // is a bare UINT, so no entry has to be built for the search.
  auto it = std::lower_bound(kStrings.begin(), kStrings.end(), id,
                             [](const StringEntry& e, UINT key) { return e.id < key; });
  // A missing id lands on the next larger entry or on the end, so the id must be compared. For
  // example, 32771 lands on 32816, the caption-bar text, and yields null.
  return it != kStrings.end() && it->id == id ? it->text : nullptr;
}
