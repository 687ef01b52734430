// Resources by numeric id, as the framework loads them from the program's resource module.
//
// The tables themselves live with the program (resources/); the toolkit only knows their shape.
// The program hands its module over once at start-up with AfxSetResourceModule, before any
// window is built. This header needs no Qt, so table-only code can include it.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/toolkit/dialog_template.h"
#include "platform/win/types.h"

// Menu templates are flat lists in the Windows resource order: a popup item is followed by its
// own items, and MF_END marks the last item of each level. A separator has id 0 and no text.
constexpr UINT MF_POPUP = 0x0010;
constexpr UINT MF_END = 0x0080;

struct MenuTemplateItem {
  UINT flags;        // MF_POPUP, MF_END
  UINT id;           // command id; 0 for popups and separators
  const char* text;  // ANSI; "&" marks the mnemonic; null for a separator
};

struct MenuResource {
  UINT id;
  std::span<const MenuTemplateItem> items;
};

// A toolbar: its buttons' commands in order (0 = separator) and the size of one image; the
// bitmap of the same id holds one image per button that is not a separator, left to right.
struct ToolbarResource {
  UINT id;
  int buttonWidth;
  int buttonHeight;
  std::span<const UINT> buttons;
};

// Accelerator entries as the Windows ACCEL structure.
constexpr BYTE FVIRTKEY = 0x01;
constexpr BYTE FSHIFT = 0x04;
constexpr BYTE FCONTROL = 0x08;
constexpr BYTE FALT = 0x10;

struct ACCEL {
  BYTE fVirt;
  WORD key;  // virtual-key code with FVIRTKEY, else a character
  WORD cmd;
};

struct AcceleratorResource {
  UINT id;
  std::span<const ACCEL> entries;
};

// Virtual-key codes the tables use.
constexpr WORD VK_BACK = 0x08;
constexpr WORD VK_TAB = 0x09;
constexpr WORD VK_RETURN = 0x0D;
constexpr WORD VK_ESCAPE = 0x1B;
constexpr WORD VK_SPACE = 0x20;
constexpr WORD VK_PRIOR = 0x21;
constexpr WORD VK_NEXT = 0x22;
constexpr WORD VK_END = 0x23;
constexpr WORD VK_HOME = 0x24;
constexpr WORD VK_LEFT = 0x25;
constexpr WORD VK_UP = 0x26;
constexpr WORD VK_RIGHT = 0x27;
constexpr WORD VK_DOWN = 0x28;
constexpr WORD VK_INSERT = 0x2D;
constexpr WORD VK_DELETE = 0x2E;
constexpr WORD VK_F1 = 0x70;  // VK_F1 + n - 1 is VK_Fn, up to F24

// A bitmap or icon: top-down rows of 0xAARRGGBB pixels (alpha 255 for every opaque pixel).
struct ResourceImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
};

// What the program's resource module offers. Every lookup answers null (or false) for an id
// it does not hold.
struct ResourceModule {
  const char* (*loadString)(UINT id);
  const MenuResource* (*findMenu)(UINT id);
  const ToolbarResource* (*findToolbar)(UINT id);
  const AcceleratorResource* (*findAccelerators)(UINT id);
  bool (*loadBitmap)(UINT id, ResourceImage& image);
  bool (*loadIcon)(UINT id, ResourceImage& image);
  const DialogTemplate* (*findDialog)(UINT id);
};

void AfxSetResourceModule(const ResourceModule* module);
const ResourceModule* AfxGetResourceModule();

// Lookups through the module that is set; null or false when none is set or the id is absent.
const char* AfxLoadString(UINT id);
const MenuResource* AfxFindMenu(UINT id);
const ToolbarResource* AfxFindToolbar(UINT id);
const AcceleratorResource* AfxFindAccelerators(UINT id);
bool AfxLoadBitmap(UINT id, ResourceImage& image);
bool AfxLoadIcon(UINT id, ResourceImage& image);
const DialogTemplate* AfxFindDialog(UINT id);
