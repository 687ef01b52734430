// The end of a session: SIGTERM, SIGINT or SIGHUP close the application's main window the way
// its close box does (its questions are asked, its state saved), so the run ends normally.
#pragma once

// Called with the event loop's application object in place; later calls do nothing.
void AfxCloseMainWindowOnTermination();
