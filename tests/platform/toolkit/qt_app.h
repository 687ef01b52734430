// One QApplication for the tests of a program (offscreen), and a temporary folder per test.
#pragma once

#include <QApplication>

#include "tests/common/temp_folder.h"

QApplication& TestApp();
