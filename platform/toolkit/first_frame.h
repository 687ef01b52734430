// Start-up timing from outside: when the environment names a descriptor in KV_FIRST_FRAME_FD,
// the line "first frame" is written to it once the main window's first frame has been painted
// and handed to the window system, and the descriptor is closed.
#pragma once

class QWidget;

// Called with the event loop's application object in place, given how to find the main window
// (which doesn't exist yet); does nothing without the variable.
void AfxReportFirstFrame(QWidget* (*mainWindow)());
