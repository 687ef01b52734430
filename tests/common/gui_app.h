// The GUI application that text and fonts need, made once off screen for a fuzz target, which
// has no main of its own (the product makes its own at start-up).
#pragma once

#include <QGuiApplication>
#include <cstdlib>

inline QGuiApplication& OffscreenGuiApp() {
  static int argc = 1;
  static char name[] = "kvtest";
  static char* argv[] = {name, nullptr};
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  static auto* app = new QGuiApplication(argc, argv);
  return *app;
}
