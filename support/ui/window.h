// Window utilities that need widgets: centring a window on another, and the folder chooser.
// They live beside the display-free support library so that it keeps building without Qt
// Widgets.
#pragma once

#include "platform/win/types.h"

class QWidget;

// Centres window on reference (its parent when null; the primary screen when it has none),
// lowered by verticalOffset, then pushed back onto the primary screen: left and top edges first,
// then the right and bottom edges, so a window larger than the screen ends at a negative
// position. Returns 1, or 0 for a null window.
BOOL CenterWindowOn(QWidget* window, QWidget* reference, SHORT verticalOffset);

// The folder chooser, owned by owner, starting in the user's home folder and showing folders
// only. Non-zero when a folder was chosen and its path (ANSI code page, MAX_PATH bytes with the
// NUL) is in buffer; 0 when cancelled, or when the path doesn't fit the buffer or the code page.
int BrowseForFolder(QWidget* owner, char* buffer);
