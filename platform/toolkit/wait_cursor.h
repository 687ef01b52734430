// Long work on the user-interface thread. CWaitCursor shows the busy cursor for its lifetime
// (a message box shown meanwhile gets the arrow); Breathe() between the steps of the work lets
// windows repaint while no input reaches them, so no second command starts and no window
// closes until the work is over.
#pragma once

class CWaitCursor {
 public:
  CWaitCursor();
  ~CWaitCursor();
  CWaitCursor(const CWaitCursor&) = delete;
  CWaitCursor& operator=(const CWaitCursor&) = delete;

  // Processes what waits but input and close requests.
  static void Breathe();
  // True while some CWaitCursor lives.
  static bool IsWaiting();
};
