// Collects the texts of the message boxes shown while it lives; every box answers IDOK.
#pragma once

#include <string>
#include <vector>

#include "platform/win/messagebox.h"

class MessageCapture {
 public:
  MessageCapture() {
    previous_ = SetMessageBoxHandler([this](const MessageBoxRequest& request) {
      texts.push_back(request.text);
      return IDOK;
    });
  }
  ~MessageCapture() { SetMessageBoxHandler(previous_); }
  MessageCapture(const MessageCapture&) = delete;
  MessageCapture& operator=(const MessageCapture&) = delete;

  std::vector<std::string> texts;

 private:
  MessageBoxHandler previous_;
};
