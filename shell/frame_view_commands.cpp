// The view commands of the main frame: the five looks, the bar toggles, the toolbar menus and
// customization.
#include "platform/toolkit/customize.h"
#include "platform/toolkit/visualmanager.h"
#include "platform/toolkit/workspace.h"
#include "resources/resources.h"
#include "shell/main_frame.h"

void CMainFrame::BindViewCommands() {
  OnCommand(ID_VIEW_CUSTOMIZE, [this] { OnViewCustomize(); });
  OnCommand(ID_VIEW_LIBRARY_BAR, [this] { OnViewLibraryBar(); });
  OnUpdateCommand(ID_VIEW_LIBRARY_BAR,
                  [this](CCmdUI* ui) { ui->SetCheck(!libraryBar.isHidden()); });
  OnCommand(ID_VIEW_CAPTION_BAR, [this] { OnViewCaptionBar(); });
  OnUpdateCommand(ID_VIEW_CAPTION_BAR,
                  [this](CCmdUI* ui) { ui->SetCheck(!captionBar.isHidden()); });
  OnCommandRange(ID_VIEW_APPLOOK_2000, ID_VIEW_APPLOOK_VS2005, [this](UINT id) { OnAppLook(id); });
  OnUpdateCommandRange(ID_VIEW_APPLOOK_2000, ID_VIEW_APPLOOK_VS2005,
                       [this](CCmdUI* ui) { ui->SetRadio(ui->m_nID == appLook); });
}

void CMainFrame::OnAppLook(UINT id) {
  appLook = id;
  switch (id) {
    case ID_VIEW_APPLOOK_2000:
      CBCGPVisualManager::SetDefaultManager<CBCGPVisualManager>();
      break;
    case ID_VIEW_APPLOOK_XP:
      CBCGPVisualManager::SetDefaultManager<CBCGPVisualManagerXP>();
      break;
    case ID_VIEW_APPLOOK_2003:
      CBCGPVisualManager::SetDefaultManager<CBCGPVisualManager2003>();
      break;
    case ID_VIEW_APPLOOK_VS2005:
      CBCGPVisualManager::SetDefaultManager<CBCGPVisualManagerVS2005>();
      break;
    case ID_VIEW_APPLOOK_WINXP:
      CBCGPVisualManager::m_b3DTabsXPTheme = TRUE;
      CBCGPVisualManager::SetDefaultManager<CBCGPWinXPVisualManager>();
      break;
    default:  // an unknown value keeps the look as it is
      break;
  }
  RecalcLayout();
  RedrawWindow();
  if (CBCGPWorkspace* workspace = CBCGPWorkspace::GetInstance())
    workspace->WriteInt("AppLook", static_cast<int>(appLook));
}

void CMainFrame::OnViewLibraryBar() {
  ShowControlBar(&libraryBar, libraryBar.isHidden(), FALSE, TRUE);
  RecalcLayout();
}

void CMainFrame::OnViewCaptionBar() {
  ShowControlBar(&captionBar, captionBar.isHidden(), FALSE, FALSE);
  RecalcLayout();
}

LRESULT CMainFrame::OnToolbarContextMenu(WPARAM, LPARAM lp) {
  auto* popup = new CBCGPPopupMenu(this, this);
  if (!popup->Create(this, GET_X_LPARAM(lp), GET_Y_LPARAM(lp), IDR_TOOLBAR_MENU, 0)) delete popup;
  return 0;
}

LRESULT CMainFrame::OnToolbarReset(WPARAM, LPARAM) { return 0; }

BOOL CMainFrame::OnShowPopupMenu(CBCGPPopupMenu* popup) {
  CBCGPFrameWnd::OnShowPopupMenu(popup);
  if (popup == nullptr || popup->GetMenuBar()->CommandToIndex(ID_VIEW_TOOLBARS) < 0) return TRUE;
  if (CBCGPToolBar::IsCustomizeMode()) return FALSE;
  popup->GetMenuBar()->RemoveAllButtons();
  popup->GetMenuBar()->ImportFromMenu(IDR_TOOLBAR_MENU);
  return TRUE;
}

void CMainFrame::OnViewCustomize() {
  auto* sheet = new CBCGPToolbarCustomize(this, TRUE, 15, nullptr);
  sheet->Create();
}
