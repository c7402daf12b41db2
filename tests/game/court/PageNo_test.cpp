// The page number's counting without its layout: a single page clears the
// show flag, next and prev wrap, and the arrows' requests read by index.
#include <gtest/gtest.h>

#include "game/court/uPageNoGUI.h"

namespace {

TEST(PageNo, ASinglePageHidesTheDisplayAndTurnsWrapBothWays) {
  uPageNoGUI pages;
  pages.setPageMax(0);
  EXPECT_FALSE(pages.isShown());
  pages.setPageMax(2);
  EXPECT_TRUE(pages.isShown());
  const struct {
    bool forward;
    s32 page;
  } steps[] = {{true, 1}, {true, 2}, {true, 0}, {false, 2}, {false, 1}, {false, 0}};
  for (const auto& s : steps) {
    s.forward ? pages.next() : pages.prev();
    EXPECT_EQ(pages.getPage(), s.page);
  }
}

TEST(PageNo, TurningAPageBlocksDragsUntilTheFingerIsLifted) {
  uPageNoGUI pages;
  pages.setPageMax(3);
  pages.mIsDragReady = true;
  pages.mIsDragging = true;
  pages.mDragDelta = 600.0f;
  pages.next();
  EXPECT_FALSE(pages.mIsDragReady);
  EXPECT_FALSE(pages.mIsDragging);
  EXPECT_EQ(pages.mDragDelta, 0.0f);
}

TEST(PageNo, ArrowRequestsReadByIndex) {
  uPageNoGUI pages;
  const struct {
    u32 flag;
    bool prev, next;
  } cases[] = {{0, false, false}, {1, true, false}, {2, false, true}, {3, true, true}};
  for (const auto& c : cases) {
    pages.mArrowFlag = c.flag;
    EXPECT_EQ(pages.isArrowTouched(0), c.prev);
    EXPECT_EQ(pages.isArrowTouched(1), c.next);
    EXPECT_FALSE(pages.isArrowTouched(2));
  }
}

}  // namespace
