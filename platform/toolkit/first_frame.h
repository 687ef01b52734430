// Start-up timing from outside: when the environment names a descriptor in KV_FIRST_FRAME_FD,
// the line "first frame" is written to it once the main window's first frame has been painted
// and handed to the window system, and the descriptor is closed.
#pragma once

// Called with the event loop's application object in place; does nothing without the variable.
void AfxReportFirstFrame();
