// Runs a test under a fixed ANSI code page and gives the process its own back afterwards.
#pragma once

#include "platform/win/codepage.h"

class CodePageScope {
 public:
  explicit CodePageScope(UINT codePage) { SetAnsiCodePageForTesting(codePage); }
  ~CodePageScope() { SetAnsiCodePageForTesting(0); }
  CodePageScope(const CodePageScope&) = delete;
  CodePageScope& operator=(const CodePageScope&) = delete;
};
