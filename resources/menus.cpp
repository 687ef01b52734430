// Menus 128, 130 and 131, toolbar 128 and accelerator table 128.
#include <array>

#include "resources/resources.h"

namespace {

// P opens a submenu whose items follow it; E marks the last item of its level, so that level
// closes after the item and, for a popup, after the popup's own items.
constexpr UINT P = MF_POPUP;
constexpr UINT E = MF_END;

// {0, 0, nullptr} is a separator. Libraries ends at Exit, whose E closes its items; Toolbars holds
// a single item; Application Look and Help carry P | E as the last of their levels, and their own
// items close with E on their last entry.
constexpr auto kMainMenu = std::to_array<MenuTemplateItem>({
    {P, 0, "&Libraries"},
    {0, ID_LIBRARY_PATH, "Select &Library Path..."},
    {0, ID_LIBRARY_NEW, "Create &New Library..."},
    {0, ID_LIBRARY_DESCRIPTION, "&Change Library Description..."},
    {0, ID_LIBRARY_SAVE, "&Save Changes to Active Library..."},
    {0, ID_LIBRARY_SAVE_ALL, "Save &All Changes..."},
    {0, 0, nullptr},
    {E, ID_APP_EXIT, "E&xit"},
    {P, 0, "Symbols"},
    {0, ID_SYMBOL_ADD_FROM_FILE, "&Add From File..."},
    {0, ID_SYMBOL_PROPERTIES, "&Properties..."},
    {0, ID_SYMBOL_MOVE, "&Move to Another Library..."},
    {0, ID_SYMBOL_COPY, "Copy to Another &Library..."},
    {0, 0, nullptr},
    {0, ID_SYMBOL_DELETE, "&Delete"},
    {E, ID_SYMBOL_COPY_TO_CLIPBOARD, "Copy To &Clipboard"},
    {P, 0, "&View"},
    {P, 0, "&Toolbars"},
    {E, ID_VIEW_TOOLBARS, ""},
    {0, ID_VIEW_STATUS_BAR, "&Status Bar"},
    {P | E, 0, "&Application Look"},
    {0, ID_VIEW_APPLOOK_2000, "Office &2000"},
    {0, ID_VIEW_APPLOOK_XP, "Office &XP"},
    {0, ID_VIEW_APPLOOK_2003, "Office 200&3"},
    {0, ID_VIEW_APPLOOK_VS2005, "VS.NET 200&5"},
    {E, ID_VIEW_APPLOOK_WINXP, "&Windows XP"},
    {P | E, 0, "&Help"},
    {E, ID_APP_ABOUT, "&About KvZozOriVaradid..."},
});

// A single popup, marked last, holds the whole menu.
constexpr auto kSymbolMenu = std::to_array<MenuTemplateItem>({
    {P | E, 0, "_POPUP_"},
    {0, ID_SYMBOL_ADD_FROM_FILE, "&Add Symbols from file..."},
    {0, 0, nullptr},
    {0, ID_SYMBOL_PROPERTIES, "Symbol &Properties..."},
    {0, ID_SYMBOL_DELETE, "&Delete Symbol"},
    {E, ID_SYMBOL_COPY_TO_CLIPBOARD, "&Copy to Clipboard"},
});

constexpr auto kToolbarMenu = std::to_array<MenuTemplateItem>({
    {P | E, 0, "DUMMY"},
    {0, ID_VIEW_TOOLBAR, "Standard Toolbar"},
    {0, ID_VIEW_LIBRARY_BAR, "&Shortcuts Bar"},
    {0, 0, nullptr},
    {E, ID_VIEW_CUSTOMIZE, "&Customize..."},
});

constexpr std::array<MenuResource, 3> kMenus = {{
    {IDR_MAINFRAME, kMainMenu},
    {IDR_SYMBOL_MENU, kSymbolMenu},
    {IDR_TOOLBAR_MENU, kToolbarMenu},
}};

// Save, new library, add from file, copy to clipboard, properties, delete: the six images of
// bitmap 128 in this order.
constexpr auto kToolbarButtons = std::to_array<UINT>({
    ID_LIBRARY_SAVE,
    ID_LIBRARY_NEW,
    ID_SEPARATOR,
    ID_SYMBOL_ADD_FROM_FILE,
    ID_SYMBOL_COPY_TO_CLIPBOARD,
    ID_SYMBOL_PROPERTIES,
    ID_SEPARATOR,
    ID_SYMBOL_DELETE,
});

// Images are 16 by 16; separators take none, so the eight entries use the six images of the
// 96-pixel strip.
constexpr ToolbarResource kToolbar = {IDR_MAINFRAME, 16, 16, kToolbarButtons};

constexpr BYTE V = FVIRTKEY;
constexpr BYTE VC = FVIRTKEY | FCONTROL;
constexpr BYTE VS = FVIRTKEY | FSHIFT;
constexpr BYTE VA = FVIRTKEY | FALT;
// Virtual key codes from F1 upward are consecutive, so F1 + 5 is F6.
constexpr WORD VK_F6 = VK_F1 + 5;

// Copy, paste and cut each have two key bindings, Ctrl+Z and Alt+Backspace both undo, and Shift
// turns F6's next pane into the previous one.
constexpr auto kAccelerators = std::to_array<ACCEL>({
    {VC, 'C', ID_EDIT_COPY},
    {VC, VK_INSERT, ID_EDIT_COPY},
    {VC, 'V', ID_EDIT_PASTE},
    {VS, VK_INSERT, ID_EDIT_PASTE},
    {VC, 'X', ID_EDIT_CUT},
    {VS, VK_DELETE, ID_EDIT_CUT},
    {VC, 'Z', ID_EDIT_UNDO},
    {VA, VK_BACK, ID_EDIT_UNDO},
    {V, VK_F6, ID_NEXT_PANE},
    {VS, VK_F6, ID_PREV_PANE},
});

constexpr AcceleratorResource kAcceleratorTable = {IDR_MAINFRAME, kAccelerators};

}  // namespace

// Returns the first menu with the id, or nullptr.
const MenuResource* FindMenuResource(UINT id) {
  for (const MenuResource& menu : kMenus) {
    if (menu.id == id) return &menu;
  }
  return nullptr;
}

// Only the one toolbar and the one accelerator table exist, both under IDR_MAINFRAME.
const ToolbarResource* FindToolbarResource(UINT id) {
  return id == kToolbar.id ? &kToolbar : nullptr;
}

const AcceleratorResource* FindAcceleratorResource(UINT id) {
  return id == kAcceleratorTable.id ? &kAcceleratorTable : nullptr;
}
