/*
 * Tests a CImageList whose images are made on demand by a callback rather than added. The
 * fixture's maker logs every index it is asked for, so each test can check which images were made,
 * remade or never made. GetImage and ExtractIcon make an image when it is first asked for.
 * SetFocus together with MakeImagesUntil makes idle work that keeps the ten images nearest the
 * focus and drops the rest.
 */
#include "platform/toolkit/imagelist.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QImage>
#include <vector>

namespace {

// A list of 100 images made on demand, 10 held at a time; image 7 can't be made.
class MadeImages : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(images.Create(8, 8, ILC_COLOR24, 0, 0));
    auto make = [this](int index) {
      made.push_back(index);
      // Image 7 yields a null image, which stands for an image that could not be made.
      if (index == 7) return QImage();
      QImage image(8, 8, QImage::Format_RGB32);
      image.fill(QColor(index, 192, 192));
      // The corner gets the mask colour passed to SetImageMaker, so it should come back fully
      // transparent.
      image.setPixelColor(0, 0, QColor(192, 192, 192));
      return image;
    };
    // The list has 100 images, the mask colour (192, 192, 192), and at most 10 images held at a
    // time.
    ASSERT_TRUE(images.SetImageMaker(100, make, RGB(192, 192, 192), 10));
  }
  void MakeAllWorthHolding() {
    // Each call works until its deadline or until nothing is left to make, and it returns false
    // only in the latter case.
    while (images.MakeImagesUntil(QDeadlineTimer(10000))) {
    }
  }

  CImageList images;
  std::vector<int> made;
};

TEST_F(MadeImages, AnImageIsMadeOnceWhenFirstAskedForAndMaskedAsAddedOnes) {
  EXPECT_EQ(images.GetImageCount(), 100);
  EXPECT_TRUE(made.empty());
  QImage image = images.GetImage(42);
  EXPECT_EQ(image.pixelColor(3, 3), QColor(42, 192, 192));
  EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
  // The icon reuses the image already held, so 42 is made only once.
  EXPECT_FALSE(images.ExtractIcon(42).isNull());
  EXPECT_EQ(made, std::vector<int>{42});

  EXPECT_TRUE(images.ExtractIcon(7).isNull());
  EXPECT_TRUE(images.ExtractIcon(7).isNull());
  EXPECT_EQ(made, (std::vector<int>{42, 7})) << "an image that can't be made is not retried";
  EXPECT_TRUE(images.GetImage(100).isNull());
  EXPECT_EQ(images.Add(image), -1) << "a made list takes no added images";
}

// After idle making with focus 50, indices 45 to 54 are held. Asking again for the dropped 42
// remakes it, and the held count stays at 10.
TEST_F(MadeImages, IdleMakingHoldsTheImagesNearestTheFocusAndRemakesDroppedOnes) {
  images.GetImage(42);
  images.SetFocus(50);
  MakeAllWorthHolding();
  EXPECT_EQ(images.GetMadeImageCount(), 10);
  made.clear();
  for (int index = 45; index < 55; ++index) images.GetImage(index);
  EXPECT_TRUE(made.empty()) << "45 to 54 are the ten nearest 50";
  EXPECT_EQ(images.GetImage(42).pixelColor(3, 3), QColor(42, 192, 192));
  EXPECT_EQ(made, std::vector<int>{42});
  EXPECT_EQ(images.GetMadeImageCount(), 10);

  // Scrolled to the end: the last ten are made, the earlier ones dropped.
  images.SetFocus(99);
  MakeAllWorthHolding();
  made.clear();
  for (int index = 90; index < 100; ++index) images.GetImage(index);
  EXPECT_TRUE(made.empty());
  // With 90 to 99 already held, idle making has no work left.
  EXPECT_FALSE(images.MakeImagesUntil(QDeadlineTimer(10000)));
}

TEST_F(MadeImages, ADeletedListMakesNothingMore) {
  // Deleting also removes the maker, so nothing can be made afterwards.
  images.DeleteImageList();
  EXPECT_EQ(images.GetImageCount(), 0);
  EXPECT_FALSE(images.MakeImagesUntil(QDeadlineTimer(10000)));
  EXPECT_TRUE(images.GetImage(0).isNull());
  EXPECT_TRUE(made.empty());
}

}  // namespace
