/*
 * These tests drive a frame that carries a library bar with one button pane, a caption bar and a
 * two-row splitter, all built in FullFrame::OnCreate on the toolkit's bar classes. Each test loads
 * the frame from IDR_MAINFRAME and then checks one area: button labels and the commands they send,
 * bar visibility kept through the workspace's registry base, the caption bitmap's transparent
 * colour under several visual managers, splitter panes and F6 switching, or the customization
 * sheet's toolbar list. BarsTest selects the 2003 visual manager before each test. The image-list
 * test stands on its own.
 */
#include <QListWidget>
#include <QTest>
#include <QToolButton>

#include "platform/toolkit/captionbar.h"
#include "platform/toolkit/customize.h"
#include "platform/toolkit/imagelist.h"
#include "platform/toolkit/outlookbar.h"
#include "platform/toolkit/splitter.h"
#include "platform/toolkit/visualmanager.h"
#include "test_frame.h"

namespace {

// The bar name is overridden so that the customization sheet lists the bar as "Outlook Bar", while
// its window title stays "Bar".
class LibraryBar : public CBCGPOutlookBar {
 public:
  std::string GetBarName() const override { return "Outlook Bar"; }
};

// The test frame with the program's library bar, caption bar and splitter.
class FullFrame : public TestFrame {
 public:
  LibraryBar libraryBar;
  CBCGPOutlookBarPane libraryPane;
  CBCGPCaptionBar captionBar;
  CBCGPSplitterWnd splitter;
  CImageList libraryImages;
  // These are the library command ids received, in the order the buttons were clicked.
  std::vector<UINT> libraryCommands;

  FullFrame() {
    // All library ids go to one handler. With refillOnClick set, the handler rebuilds the pane
    // from inside the click of one of that pane's own buttons.
    OnCommandRange(ID_LIBRARY_FIRST, ID_LIBRARY_LAST, [this](UINT id) {
      libraryCommands.push_back(id);
      if (refillOnClick) libraryPane.RestoreDefaultState();
    });
  }
  // The flag is read only when a command arrives, so a test sets it before the click that needs
  // it.
  bool refillOnClick = false;

  int OnCreate(LPCREATESTRUCT cs) override {
    // The splitter is created before TestFrame::OnCreate runs. The splitter test expects it to be
    // the frame's client.
    splitter.CreateStatic(this, 2, 1, WS_CHILD | WS_VISIBLE, AFX_IDW_PANE_FIRST);
    // Each row asks for a height of 100, and the splitter test later expects the two rows to
    // differ by at most 2 pixels.
    splitter.CreateView(0, 0, AfxRuntimeClass<CView>(), SIZE{0, 100});
    splitter.CreateView(1, 0, AfxRuntimeClass<CView>(), SIZE{0, 100});
    if (TestFrame::OnCreate(cs) == -1) return -1;
    libraryBar.Create("Bar", this, RECT{0, 0, 100, 100}, ID_VIEW_LIBRARY_BAR,
                      WS_CHILD | WS_VISIBLE | CBRS_LEFT, 4);
    libraryPane.Create(&libraryBar, WS_CHILD | WS_VISIBLE | CBRS_TOP, ID_LIBRARY_PANE, 7);
    libraryPane.SetOwner(this);
    libraryPane.EnableTextLabels();
    // The bitmap is cut into 16-pixel-wide images with magenta masked. The image-list test expects
    // 4 images from it.
    libraryImages.Create(IDB_LIBRARY, 16, 0, RGB(255, 0, 255));
    // "&&" is the escape for a literal ampersand in a label.
    const char* names[] = {"Valves", "Pipes && Valves", "Pumps"};
    for (UINT i = 0; i < 3; ++i) {
      // All three buttons share the first image and get ids ID_LIBRARY_FIRST, +1 and +2.
      libraryPane.AddButton(libraryImages.ExtractIcon(0), names[i], ID_LIBRARY_FIRST + i);
    }
    libraryBar.GetUnderlinedWindow()->AddTab(&libraryPane, "Libraries", -1, TRUE, 15);
    // Recording the three buttons as the default state lets RestoreDefaultState rebuild them after
    // they are removed or replaced.
    libraryPane.SetDefaultState();
    // A caption bar that fails to create makes OnCreate return -1, so LoadFrame fails.
    if (!captionBar.Create(WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, this, ID_VIEW_CAPTION_BAR)) {
      return -1;
    }
    captionBar.SetFlatBorder();
    captionBar.SetText("Kestrova Symbol Library Manager", ALIGN_RIGHT);
    // Navy is passed as the transparent colour. The caption test expects the bitmap's corner pixel
    // to have alpha 0.
    captionBar.SetBitmap(IDB_CAPTION, RGB(0, 0, 128), FALSE, ALIGN_RIGHT);
    return 0;
  }
};

class BarsTest : public ProfileTest {
 protected:
  void SetUp() override {
    ProfileTest::SetUp();
    // Each test starts under the 2003 look. The caption test switches looks itself.
    CBCGPVisualManager::SetDefaultManager<CBCGPVisualManager2003>();
  }
};

TEST_F(BarsTest, LibraryButtonsShowTheirLabelsAndSendTheirCommands) {
  FullFrame frame;
  ASSERT_TRUE(frame.LoadFrame(IDR_MAINFRAME));
  ASSERT_EQ(frame.libraryPane.GetCount(), 3);
  // "&&" shows as one ampersand and makes no mnemonic.
  EXPECT_EQ(frame.libraryPane.GetButton(1)->text(), "Pipes && Valves");
  EXPECT_EQ(frame.libraryPane.GetButton(1)->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
  EXPECT_FALSE(frame.libraryPane.GetButton(0)->icon().isNull());
  // Button 2 sends ID_LIBRARY_FIRST + 2 through the frame's range handler.
  frame.libraryPane.GetButton(2)->click();
  EXPECT_EQ(frame.libraryCommands, std::vector<UINT>{ID_LIBRARY_FIRST + 2});
  // A command that refills the pane from its own button.
  frame.refillOnClick = true;
  frame.libraryPane.GetButton(0)->click();
  // Buttons replaced during the click are destroyed by deferred delete. Flushing those deletes
  // before counting makes the count reflect only the rebuilt pane.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(frame.libraryPane.GetCount(), 3);
  frame.refillOnClick = false;

  CBCGPOutlookWnd* pages = frame.libraryBar.GetUnderlinedWindow();
  ASSERT_EQ(pages->GetTabsNum(), 1);
  EXPECT_EQ(pages->GetTabLabel(0), "Libraries");
  EXPECT_EQ(frame.libraryBar.GetBarName(), "Outlook Bar");
  EXPECT_EQ(frame.libraryBar.windowTitle(), "Bar");

  // Removing every button and restoring must rebuild all 3 with their commands in order.
  frame.libraryPane.RemoveAllButtons();
  EXPECT_EQ(frame.libraryPane.GetCount(), 0);
  frame.libraryPane.RestoreDefaultState();
  ASSERT_EQ(frame.libraryPane.GetCount(), 3);
  EXPECT_EQ(frame.libraryPane.GetButtonCommand(2), ID_LIBRARY_FIRST + 2);
}

TEST_F(BarsTest, LibraryAndCaptionBarVisibilitySurvivesARestart) {
  {
    CBCGPWorkspace workspace;
    workspace.SetRegistryBase("GUI10");
    FullFrame frame;
    ASSERT_TRUE(frame.LoadFrame(IDR_MAINFRAME));
    frame.show();
    // The library bar and the caption bar are hidden with different last arguments. Both must come
    // back hidden, while the untouched toolbar stays visible.
    frame.ShowControlBar(&frame.libraryBar, FALSE, FALSE, TRUE);
    frame.ShowControlBar(&frame.captionBar, FALSE, FALSE, FALSE);
    frame.close();
  }
  CBCGPWorkspace workspace;
  workspace.SetRegistryBase("GUI10");
  FullFrame frame;
  ASSERT_TRUE(frame.LoadFrame(IDR_MAINFRAME));
  frame.show();
  EXPECT_FALSE(frame.libraryBar.isVisible());
  EXPECT_FALSE(frame.captionBar.isVisible());
  EXPECT_TRUE(frame.toolBar.isVisible());
}

TEST_F(BarsTest, CaptionBarShowsItsBitmapThroughTheTransparentColourAndFollowsTheLook) {
  FullFrame frame;
  ASSERT_TRUE(frame.LoadFrame(IDR_MAINFRAME));
  frame.resize(500, 300);
  frame.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
  EXPECT_TRUE(frame.captionBar.IsFlatBorder());
  EXPECT_EQ(frame.captionBar.GetTextAlignment(), ALIGN_RIGHT);
  EXPECT_EQ(frame.captionBar.GetText(), "Kestrova Symbol Library Manager");
  // Right alignment and the 104 x 20 size are what the corner point below is computed from.
  ASSERT_EQ(frame.captionBar.GetBitmap().size(), QSize(104, 20));
  // The bitmap's navy background is gone; its drawing stays.
  EXPECT_EQ(qAlpha(frame.captionBar.GetBitmap().pixel(0, 0)), 0);

  auto colourAt = [&](QPoint p) { return frame.captionBar.grab().toImage().pixelColor(p); };
  // Right-aligned bitmap: a transparent corner of it shows the bar's colour.
  QPoint corner(frame.captionBar.width() - 4 - 104 + 1, frame.captionBar.height() / 2 - 9);
  // The unary + turns each captureless lambda into a function pointer, so both fit one initializer
  // list.
  for (auto set : {+[] { CBCGPVisualManager::SetDefaultManager<CBCGPVisualManager>(); },
                   +[] { CBCGPVisualManager::SetDefaultManager<CBCGPWinXPVisualManager>(); }}) {
    set();
    COLORREF c = CBCGPVisualManager::GetInstance()->GetCaptionBarColor();
    // After each look change, a transparent corner of the bitmap and a point on the bar both show
    // that manager's caption bar colour.
    EXPECT_EQ(colourAt(corner), QColor(GetRValue(c), GetGValue(c), GetBValue(c)));
    EXPECT_EQ(colourAt(QPoint(2, 2)), QColor(GetRValue(c), GetGValue(c), GetBValue(c)));
  }
}

TEST_F(BarsTest, SplitterHoldsTwoRowsAndPaneCommandsMoveBetweenThem) {
  CBCGPWorkspace workspace;
  workspace.InitKeyboardManager();
  FullFrame frame;
  ASSERT_TRUE(frame.LoadFrame(IDR_MAINFRAME));
  frame.resize(500, 400);
  frame.show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
  EXPECT_EQ(frame.GetClient(), &frame.splitter);
  // Each row was created as a CView, so the casts must succeed for both rows.
  auto* top = dynamic_cast<CView*>(frame.splitter.GetPane(0, 0));
  auto* bottom = dynamic_cast<CView*>(frame.splitter.GetPane(1, 0));
  ASSERT_TRUE(top && bottom);
  // A row past the two created gives no pane.
  EXPECT_EQ(frame.splitter.GetPane(2, 0), nullptr);
  EXPECT_EQ(frame.splitter.orientation(), Qt::Vertical);
  QList<int> sizes = frame.splitter.sizes();
  // The two rows asked for equal heights, and 2 pixels of rounding is allowed.
  EXPECT_LE(std::abs(sizes[0] - sizes[1]), 2);

  bottom->setFocus();
  EXPECT_TRUE(QTest::qWaitFor([&] { return frame.GetActiveView() == bottom; }));
  frame.OnIdleUpdateCmdUI();
  QTest::keyClick(&frame, Qt::Key_F6);  // accelerator table 128
  EXPECT_TRUE(QTest::qWaitFor([&] { return frame.GetActiveView() == top; }));
  // The splitter is already built, so a second static creation is refused.
  EXPECT_FALSE(frame.splitter.CreateStatic(&frame, 2, 2));
}

TEST_F(BarsTest, CustomizationSheetListsTheLibraryBarByItsBarName) {
  FullFrame frame;
  ASSERT_TRUE(frame.LoadFrame(IDR_MAINFRAME));
  auto* sheet = new CBCGPToolbarCustomize(&frame, TRUE, 15);
  sheet->Create();
  auto* list = sheet->findChild<QListWidget*>("Toolbars");
  ASSERT_NE(list, nullptr);
  // Only the standard toolbar and the library bar are listed. The library bar appears under its
  // GetBarName text, not its window title.
  ASSERT_EQ(list->count(), 2);
  EXPECT_EQ(list->item(0)->text(), "Standard");
  EXPECT_EQ(list->item(1)->text(), "Outlook Bar");
  // Unchecking a bar in the list hides that bar in the frame.
  list->item(1)->setCheckState(Qt::Unchecked);
  EXPECT_FALSE(frame.libraryBar.IsVisible());
  sheet->close();
}

TEST(ImageList, CutsABitmapAndMasksItsColour) {
  CImageList images;
  ASSERT_TRUE(images.Create(IDB_LIBRARY, 16, 0, RGB(255, 0, 255)));
  // IDB_LIBRARY cut into 16-wide pieces gives 4 images, each 16 x 16.
  EXPECT_EQ(images.GetImageCount(), 4);
  EXPECT_EQ(images.GetImage(0).size(), QSize(16, 16));
  QImage magenta(4, 4, QImage::Format_ARGB32);
  magenta.fill(QColor(255, 0, 255));
  magenta.setPixelColor(1, 1, Qt::black);
  // The 4 x 4 image is appended as index 4, scaled to the list's 16 x 16 size, with magenta
  // masked. Its pixel (0, 0) therefore ends up transparent.
  int at = images.Add(magenta, RGB(255, 0, 255));
  ASSERT_EQ(at, 4);
  EXPECT_EQ(qAlpha(images.GetImage(at).pixel(0, 0)), 0);  // scaled to 16 x 16, masked
  // An index past the 5 images gives a null icon.
  EXPECT_TRUE(images.ExtractIcon(9).isNull());
  CImageList none;
  // A resource id with no bitmap makes Create fail.
  EXPECT_FALSE(none.Create(999, 16, 0, 0));
}

}  // namespace
