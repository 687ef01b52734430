/*
 * Checks the compiled-in resources: menu templates nest and close, strings carry prompt and
 * tooltip parts, and bitmaps have the expected sizes and drawn content. The accelerator table must
 * hold ten virtual-key entries. MenuShape flattens a menu into one string so a whole tree is
 * compared in one assertion.
 */
#include "resources/resources.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Walks one level of a menu template from index i; returns the index after it, or -1 when the
// level is not closed by MF_END inside the table.
int WalkLevel(const MenuResource& menu, size_t i, int depth, std::string& shape) {
  // Each popup item opens '[' and recurses into its items; the recursion returns the index after
  // the popup's last item, where this level resumes.
  while (i < menu.items.size()) {
    const MenuTemplateItem& item = menu.items[i++];
    if (item.flags & MF_POPUP) {
      shape += "[";
      int next = WalkLevel(menu, i, depth + 1, shape);
      if (next < 0) return -1;
      i = static_cast<size_t>(next);
      shape += "]";
    } else {
      // Items without text are separators and print '-'; others print their id and a comma.
      shape += item.text == nullptr ? "-" : std::to_string(item.id);
      shape += ",";
    }
    // MF_END ends this level on any item, including a popup whose children were just walked.
    if (item.flags & MF_END) return static_cast<int>(i);
  }
  return -1;
}

std::string MenuShape(UINT id) {
  const MenuResource* menu = FindMenuResource(id);
  if (menu == nullptr) return "missing";
  std::string shape;
  int end = WalkLevel(*menu, 0, 0, shape);
  // The walk must end exactly at the table's end, so stray items after the outermost MF_END also
  // count as unbalanced.
  return end == static_cast<int>(menu->items.size()) ? shape : "unbalanced";
}

TEST(Resources, MenusNestAsTheirCommandsAreListed) {
  // Each bracket pair is one popup, so '[[32771,]59393,[...]]' is a popup holding a nested popup,
  // a command and another nested popup.
  EXPECT_EQ(MenuShape(IDR_MAINFRAME),
            "[32856,32842,32854,32849,32850,-,57665,][32847,32848,32840,32841,-,32838,32853,]"
            "[[32771,]59393,[32833,32834,32835,32837,32836,]][57664,]");
  EXPECT_EQ(MenuShape(IDR_SYMBOL_MENU), "[32847,-,32848,32838,32853,]");
  EXPECT_EQ(MenuShape(IDR_TOOLBAR_MENU), "[59392,32817,-,32770,]");
  EXPECT_EQ(MenuShape(999), "missing");
}

TEST(Resources, StringsSplitIntoPromptAndTooltip) {
  EXPECT_STREQ(LoadResourceString(57345), "Ready");
  EXPECT_STREQ(LoadResourceString(101), "Standard");
  // A '|'-separated filter is returned as one whole string.
  EXPECT_STREQ(LoadResourceString(57651), "All Files (*.*)|*.*||");
  // Text before '\n' is the status prompt and text after it the tooltip.
  EXPECT_STREQ(LoadResourceString(ID_VIEW_APPLOOK_VS2005),
               "Activate Office VS.NET 2005 application look\nVS.NET 2005 Look");
  EXPECT_STREQ(LoadResourceString(61842), "Send Mail failed to send message.");
  EXPECT_EQ(LoadResourceString(ID_SYMBOL_MOVE), nullptr);  // no prompt of its own
  EXPECT_EQ(LoadResourceString(ID_LIBRARY_SAVE_ALL), nullptr);
}

TEST(Resources, ToolbarBitmapHoldsOneImagePerButton) {
  const ToolbarResource* toolbar = FindToolbarResource(IDR_MAINFRAME);
  ASSERT_NE(toolbar, nullptr);
  int images = 0;
  // Separators have no image, so only real buttons add a buttonWidth column to the bitmap.
  for (UINT id : toolbar->buttons) images += id != ID_SEPARATOR;
  ResourceImage bitmap;
  ASSERT_TRUE(LoadBitmapResource(IDR_MAINFRAME, bitmap));
  EXPECT_EQ(bitmap.width, images * toolbar->buttonWidth);
  EXPECT_EQ(bitmap.height, toolbar->buttonHeight);
  // Every image draws something.
  for (int i = 0; i < images; ++i) {
    int opaque = 0;
    // Reads a 16 x 16 block at column i * 16; a pixel counts as opaque when its alpha byte, the
    // top 8 bits, is nonzero.
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 16; ++x)
        opaque += (bitmap.pixels[y * bitmap.width + i * 16 + x] >> 24) != 0;
    }
    EXPECT_GT(opaque, 20) << "image " << i;
  }
}

TEST(Resources, BitmapsHaveTheirSizes) {
  struct Case {
    UINT id;
    int width, height;
  };
  for (Case c : {Case{IDB_CAPTION, 104, 20}, Case{IDB_LIBRARY, 64, 16}, Case{IDB_ABOUT, 71, 315}}) {
    ResourceImage image;
    ASSERT_TRUE(LoadBitmapResource(c.id, image)) << c.id;
    EXPECT_EQ(image.width, c.width) << c.id;
    EXPECT_EQ(image.height, c.height) << c.id;
    // Pixels are stored one value each, row after row, so the count is width times height.
    EXPECT_EQ(image.pixels.size(), static_cast<size_t>(c.width * c.height));
  }
  ResourceImage icon;
  EXPECT_TRUE(LoadIconResource(IDI_APPLICATION_ICON, icon));
  // An unknown id fails to load.
  EXPECT_FALSE(LoadBitmapResource(12345, icon));
}

TEST(Resources, AcceleratorTableMapsEditKeysAndPanes) {
  const AcceleratorResource* table = FindAcceleratorResource(IDR_MAINFRAME);
  ASSERT_NE(table, nullptr);
  // Ten entries, each a virtual key, with copy first and previous pane last.
  ASSERT_EQ(table->entries.size(), 10u);
  for (const ACCEL& accel : table->entries) EXPECT_TRUE(accel.fVirt & FVIRTKEY);
  EXPECT_EQ(table->entries[0].cmd, ID_EDIT_COPY);
  EXPECT_EQ(table->entries[9].cmd, ID_PREV_PANE);
}

}  // namespace
