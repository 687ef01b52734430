/*
 * Keeps one resource module pointer, set by the program, and routes each lookup to that module's
 * functions, answering null or false while none is set.
 */
#include "platform/toolkit/resource.h"

namespace {

// The pointer is not owned, so the module must outlive every lookup.
const ResourceModule*& Module() {
  static const ResourceModule* module = nullptr;
  return module;
}

}  // namespace

void AfxSetResourceModule(const ResourceModule* module) { Module() = module; }

const ResourceModule* AfxGetResourceModule() { return Module(); }

const char* AfxLoadString(UINT id) { return Module() ? Module()->loadString(id) : nullptr; }

const MenuResource* AfxFindMenu(UINT id) { return Module() ? Module()->findMenu(id) : nullptr; }

const ToolbarResource* AfxFindToolbar(UINT id) {
  return Module() ? Module()->findToolbar(id) : nullptr;
}

const AcceleratorResource* AfxFindAccelerators(UINT id) {
  return Module() ? Module()->findAccelerators(id) : nullptr;
}

bool AfxLoadBitmap(UINT id, ResourceImage& image) {
  return Module() && Module()->loadBitmap(id, image);
}

bool AfxLoadIcon(UINT id, ResourceImage& image) {
  return Module() && Module()->loadIcon(id, image);
}

const DialogTemplate* AfxFindDialog(UINT id) {
  // findDialog is the only function checked for null here; the other lookups call theirs directly,
  // so a module must fill them.
  return Module() && Module()->findDialog ? Module()->findDialog(id) : nullptr;
}
