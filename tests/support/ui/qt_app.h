// One QApplication for the widget tests of this binary (offscreen under CTest).
#pragma once

#include <QApplication>

inline void EnsureApplication() {
  if (QApplication::instance() != nullptr) return;
  static int argc = 1;
  static char name[] = "support_ui_test";
  static char* argv[] = {name, nullptr};
  new QApplication(argc, argv);
}
