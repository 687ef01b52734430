// One QApplication for the tests of a program (offscreen), and a temporary folder per test.
#pragma once

#include <QApplication>
#include <string>

QApplication& TestApp();

// A fresh folder under TMPDIR, removed with the object.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};
