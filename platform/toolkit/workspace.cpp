/*
 * Holds the toolkit's workspace: one registered instance (the last constructed) that names a
 * profile section, owns the context-menu and keyboard managers, and reads or writes entries of
 * that section. LoadState and SaveState pass the section to the frame's bar state and, when a
 * keyboard manager exists, a Keyboard subsection under it. BCGCBProCleanUp releases these managers
 * and then the toolkit's shared state.
 */
#include "platform/toolkit/workspace.h"

#include <QMainWindow>

#include "platform/toolkit/bar_host.h"
#include "platform/toolkit/bars.h"
#include "platform/toolkit/contextmenu.h"
#include "platform/toolkit/keyboard.h"
#include "platform/toolkit/profile.h"
#include "platform/toolkit/visualmanager.h"

namespace {

CBCGPWorkspace*& Instance() {
  static CBCGPWorkspace* workspace = nullptr;
  return workspace;
}

}  // namespace

CBCGPWorkspace::CBCGPWorkspace(BOOL resourceSmartUpdate)
    : resourceSmartUpdate_(resourceSmartUpdate) {
  Instance() = this;
}

CBCGPWorkspace::~CBCGPWorkspace() {
  // Clears the registration only when no later workspace has replaced it.
  if (Instance() == this) Instance() = nullptr;
}

CBCGPWorkspace* CBCGPWorkspace::GetInstance() { return Instance(); }

void CBCGPWorkspace::SetRegistryBase(const char* base) {
  // A null or empty base falls back to the default section name, so base_ never becomes empty.
  base_ = base != nullptr && *base != '\0' ? base : "Workspace";
}

BOOL CBCGPWorkspace::InitContextMenuManager() {
  // Repeated calls keep the first manager; the same holds for InitKeyboardManager.
  if (!contextMenus_) contextMenus_ = std::make_unique<CBCGPContextMenuManager>();
  return TRUE;
}

BOOL CBCGPWorkspace::InitKeyboardManager() {
  if (!keyboard_) keyboard_ = std::make_unique<CBCGPKeyboardManager>();
  return TRUE;
}

int CBCGPWorkspace::GetInt(const char* entry, int defaultValue) const {
  return AfxGetProfileInt(base_.c_str(), entry, defaultValue);
}

BOOL CBCGPWorkspace::WriteInt(const char* entry, int value) {
  return AfxWriteProfileInt(base_.c_str(), entry, value);
}

std::string CBCGPWorkspace::GetString(const char* entry, const char* defaultValue) const {
  return AfxGetProfileString(base_.c_str(), entry, defaultValue);
}

BOOL CBCGPWorkspace::WriteString(const char* entry, const char* value) {
  return AfxWriteProfileString(base_.c_str(), entry, value);
}

BOOL CBCGPWorkspace::LoadState(CBarHost* frame) {
  if (frame == nullptr) return FALSE;
  frame->LoadBarState(base_.c_str());
  // The keyboard manager is optional: without InitKeyboardManager only the bar state is loaded,
  // and SaveState likewise writes only bars.
  if (keyboard_) keyboard_->LoadState((base_ + "/Keyboard").c_str(), frame->GetHostWindow());
  return TRUE;
}

BOOL CBCGPWorkspace::SaveState(CBarHost* frame) {
  if (frame == nullptr) return FALSE;
  frame->SaveBarState(base_.c_str());
  if (keyboard_) keyboard_->SaveState((base_ + "/Keyboard").c_str());
  return TRUE;
}

BOOL CBCGPWorkspace::CleanState() {
  // Deletes only the Bars and Keyboard subsections under the base; entries written straight into
  // the base section through WriteInt or WriteString stay.
  AfxDeleteProfileSection((base_ + "/Bars").c_str());
  AfxDeleteProfileSection((base_ + "/Keyboard").c_str());
  return TRUE;
}

void CBCGPWorkspace::ReleaseManagers() {
  contextMenus_.reset();
  keyboard_.reset();
}

void BCGCBProCleanUp() {
  // The workspace's managers are released first, then the visual manager, the toolbar images and
  // customize mode.
  if (CBCGPWorkspace* workspace = CBCGPWorkspace::GetInstance()) workspace->ReleaseManagers();
  CBCGPVisualManager::DestroyInstance();
  CBCGPToolBar::CleanUpImages();
  CBCGPToolBar::SetCustomizeMode(FALSE);
}

// The manager is the workspace's: it is found through the workspace, which owns it.
CBCGPContextMenuManager* CBCGPContextMenuManager::GetInstance() {
  CBCGPWorkspace* workspace = CBCGPWorkspace::GetInstance();
  return workspace ? workspace->GetContextMenuManager() : nullptr;
}
