/*
 * Routes every message box through one replaceable handler kept in a function-local static; with
 * none set, the text goes to stderr and the default button is returned. AfxMessageBox picks the
 * caption and an icon, then calls MessageBoxA.
 */
#include "platform/win/messagebox.h"

#include <cstdio>
#include <utility>

namespace {

// Built on first use, so a handler installed during static initialization is never lost.
MessageBoxHandler& Handler() {
  static MessageBoxHandler handler;
  return handler;
}

int DefaultAnswer(const MessageBoxRequest& request) {
  std::fprintf(stderr, "%s: %s\n", request.caption.c_str(), request.text.c_str());
  UINT type = request.flags & MB_TYPEMASK;
  if (type == MB_YESNO || type == MB_YESNOCANCEL) return IDYES;
  return IDOK;
}

}  // namespace

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler) {
  // Handing back the old handler lets a caller put it back afterwards.
  return std::exchange(Handler(), std::move(handler));
}

int MessageBoxA(void* owner, const char* text, const char* caption, UINT flags) {
  // Null text becomes empty and a null caption kAppName, so a handler never sees null.
  MessageBoxRequest request{owner, text != nullptr ? text : "",
                            caption != nullptr ? caption : kAppName, flags};
  return Handler() ? Handler()(request) : DefaultAnswer(request);
}

int AfxMessageBox(const char* text, UINT flags) {
  if ((flags & MB_ICONMASK) == 0) {
    UINT type = flags & MB_TYPEMASK;
    flags |= (type == MB_YESNO || type == MB_YESNOCANCEL) ? MB_ICONQUESTION : MB_ICONEXCLAMATION;
  }
  return MessageBoxA(nullptr, text, kAppName, flags);
}
