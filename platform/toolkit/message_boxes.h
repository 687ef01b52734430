// Message boxes on screen: the handler of platform/win/messagebox.h that shows them as Qt
// boxes. The owner given to MessageBoxA is a QWidget* (or null: the active window owns it).
#pragma once

#include "platform/win/messagebox.h"

// Shows the box: its caption, the icon the flags name (none when they name none), the buttons of
// the flags (OK, OK/Cancel, Yes/No, Yes/No/Cancel, Retry/Cancel, Abort/Retry/Ignore); answers the
// ID* of the button pressed. Esc answers IDCANCEL where the box has a Cancel button, IDOK on a
// box with OK alone and IDNO on a Yes/No box.
int ShowQtMessageBox(const MessageBoxRequest& request);

// Called once by the application at start-up: every box of the system goes to the screen.
void InstallQtMessageBoxes();
