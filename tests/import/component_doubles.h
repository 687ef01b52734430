// Stand-ins for the four drawing components, registered in place of the real ones for the life
// of a DoubleComponents. They play a Scenario and log every call in order, so tests see what the
// importers asked and in which order.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/com/com.h"
#include "platform/drawing/drawing_interfaces.h"

struct FakeBlock {
  std::u16string name;
  double width;
  double height;
};

struct DrawCall {
  LONG block;  // the current block, -1 outside block mode
  bool intoMetafile;
  LONG x, y, width, height;
  double scaleX, scaleY;
};

struct Scenario {
  // Creation failures.
  bool engineFails = false;
  bool displayFails = false;
  bool loadSettingsFail = false;
  bool documentFails = false;
  HRESULT openResult = S_OK;

  LONG documentType = 4;
  std::vector<FakeBlock> blocks;
  LONG reportedBlockCount = -1;  // -1: the number of blocks
  double drawingWidth = 100;
  double drawingHeight = 50;
  double unitFactor = 1.0;

  // What happened, in order ("SetFiltersKey(0,...)", "GetUnitFactor", "release document"...).
  std::vector<std::string> log;
  std::vector<DrawCall> draws;
  std::u16string openedPath;
  // Called with every entry as it is logged: a test's hook into the middle of a run.
  std::function<void(const std::string&)> onCall;

  int Count(const std::string& entry) const;
  bool Logged(const std::string& entry) const { return Count(entry) > 0; }
  // Position of the first entry, or -1.
  int IndexOf(const std::string& entry) const;
};

// Registers the doubles (and the ProgIDs) while it lives; `scenario` must outlive it.
class DoubleComponents {
 public:
  explicit DoubleComponents(Scenario* scenario);
  ~DoubleComponents();

 private:
  ScopedClassObject engine_;
  ScopedClassObject display_;
  ScopedClassObject loadSettings_;
  ScopedClassObject document_;
};
