// The framework's own command, window and string ids. Program ids live with its resources.
#pragma once

#include "platform/win/types.h"

// Commands the framework and the toolkit handle or name.
constexpr UINT ID_SEPARATOR = 0;
constexpr UINT ID_EDIT_COPY = 57634;
constexpr UINT ID_EDIT_CUT = 57635;
constexpr UINT ID_EDIT_PASTE = 57637;
constexpr UINT ID_EDIT_UNDO = 57643;
constexpr UINT ID_APP_ABOUT = 57664;
constexpr UINT ID_APP_EXIT = 57665;
constexpr UINT ID_NEXT_PANE = 57680;
constexpr UINT ID_PREV_PANE = 57681;
constexpr UINT ID_VIEW_TOOLBAR = 59392;
constexpr UINT ID_VIEW_STATUS_BAR = 59393;

// Window ids of the frame's standard children.
constexpr UINT AFX_IDW_TOOLBAR = 0xE800;
constexpr UINT AFX_IDW_STATUS_BAR = 0xE801;
constexpr UINT AFX_IDW_MENUBAR = 0xE806;
constexpr UINT AFX_IDW_PANE_FIRST = 0xE900;

// Strings the framework loads itself.
constexpr UINT AFX_IDS_APP_TITLE = 57344;
constexpr UINT AFX_IDS_IDLEMESSAGE = 57345;
constexpr UINT AFX_IDS_PICKER_BROWSE_BUTTON = 57639;
constexpr UINT AFX_IDS_PICKER_FOLDER_PROMPT = 57649;
constexpr UINT AFX_IDP_FAILED_MAPI_LOAD = 61840;
constexpr UINT AFX_IDP_INVALID_MAPI_DLL = 61841;
constexpr UINT AFX_IDP_FAILED_MAPI_SEND = 61842;

// Notification codes of OnCmdMsg.
constexpr int CN_COMMAND = 0;
constexpr int CN_UPDATE_COMMAND_UI = -1;
