// The workspace: the profile section of the toolkit's saved state and its managers.
//
// The program's application derives from CBCGPWorkspace beside CWinApp. SetRegistryBase names
// the section ("GUI10"); the frame's LoadFrame calls PreLoadState and LoadState, closing the
// frame calls SaveState. Saved are: the dock layout and visibility of the bars, each toolbar's
// buttons, the status bar's and top strips' visibility, and the user's shortcuts.
#pragma once

#include <memory>
#include <string>

#include "platform/win/types.h"

class CBCGPContextMenuManager;
class CBarHost;
class CBCGPKeyboardManager;

class CBCGPWorkspace {
 public:
  explicit CBCGPWorkspace(BOOL resourceSmartUpdate = FALSE);
  virtual ~CBCGPWorkspace();

  // The workspace constructed last, or null.
  static CBCGPWorkspace* GetInstance();

  void SetRegistryBase(const char* base = nullptr);
  const char* GetRegistryBase() const { return base_.c_str(); }

  BOOL InitContextMenuManager();
  BOOL InitKeyboardManager();
  CBCGPContextMenuManager* GetContextMenuManager() const { return contextMenus_.get(); }
  CBCGPKeyboardManager* GetKeyboardManager() const { return keyboard_.get(); }

  // Entries of the workspace's own section.
  int GetInt(const char* entry, int defaultValue = 0) const;
  BOOL WriteInt(const char* entry, int value);
  std::string GetString(const char* entry, const char* defaultValue = "") const;
  BOOL WriteString(const char* entry, const char* value);

  virtual void PreLoadState() {}
  BOOL LoadState(CBarHost* frame);
  BOOL SaveState(CBarHost* frame);
  // Forgets every saved state.
  BOOL CleanState();
  // Drops the managers (the toolkit's clean-up at the end of the run).
  void ReleaseManagers();

  BOOL IsResourceSmartUpdate() const { return resourceSmartUpdate_; }

 private:
  std::string base_ = "Workspace";
  BOOL resourceSmartUpdate_;
  std::unique_ptr<CBCGPContextMenuManager> contextMenus_;
  std::unique_ptr<CBCGPKeyboardManager> keyboard_;
};

// The toolkit's global clean-up at the end of the run: managers and shared images.
void BCGCBProCleanUp();
