// The program's resource module: string table, menus, toolbar, accelerators and images.
//
// The shell hands KvResources() to the toolkit with AfxSetResourceModule at start-up; code
// that only needs a text calls LoadResourceString.
#pragma once

#include "platform/toolkit/resource.h"
#include "resources/resource_ids.h"

// The ANSI text of string id, or null when the table has none. "\n" parts a command's
// status-bar prompt from its tooltip.
const char* LoadResourceString(UINT id);

const MenuResource* FindMenuResource(UINT id);
const ToolbarResource* FindToolbarResource(UINT id);
const AcceleratorResource* FindAcceleratorResource(UINT id);
// Bitmaps 128 (toolbar), 150, 151 and 161; icon 128 is the application icon.
bool LoadBitmapResource(UINT id, ResourceImage& image);
bool LoadIconResource(UINT id, ResourceImage& image);
// Dialog templates 100, 155, 156, 157, 158 and 162.
const DialogTemplate* FindDialogResource(UINT id);

const ResourceModule& KvResources();
