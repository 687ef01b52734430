/*
 * Captures message boxes through a handler that answers IDNO. AfxMessageBox must supply the
 * application caption and an icon chosen by its button set, while MessageBoxA keeps its own
 * caption and flags. The previous handler is restored before the assertions.
 */
#include "platform/win/messagebox.h"

#include <gtest/gtest.h>

TEST(MessageBox, AfxBoxCarriesTheAppNameAndDefaultIcons) {
  std::vector<MessageBoxRequest> shown;
  auto previous = SetMessageBoxHandler([&](const MessageBoxRequest& r) {
    shown.push_back(r);
    return IDNO;
  });
  EXPECT_EQ(AfxMessageBox("saved?", MB_YESNO), IDNO);
  AfxMessageBox("failed");
  MessageBoxA(nullptr, "x", "Own Caption", MB_OK | MB_ICONHAND);
  SetMessageBoxHandler(previous);
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0].caption, "KvZozOriVaradid");
  EXPECT_EQ(shown[0].flags, MB_YESNO | MB_ICONQUESTION);
  EXPECT_EQ(shown[1].flags, MB_OK | MB_ICONEXCLAMATION);
  EXPECT_EQ(shown[2].caption, "Own Caption");
  EXPECT_EQ(shown[2].flags, MB_OK | MB_ICONHAND);
}
