// The sub-panel controller's pieces that need no running game: the saved
// block's check, the fatal apply from WAIT, and the panel base's busy and
// owner tests.
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "engine/core/KxDebugReport.h"
#include "game/court/uSubPanelBaseGUI.h"
#include "game/court/uSubPanelCtrlGUI.h"
#include "game/framework/cSaveBlock.h"

namespace {

using ::testing::ExitedWithCode;

// Bytes not written here stay zero, since the vector value-initialises them. Next (67) and touch
// mode (3) sit at the top of their accepted ranges.
std::vector<u8> goodBlock() {
  std::vector<u8> b(uSubPanelCtrlGUI::SAVE_SIZE);
  cSaveBlock out(b.data(), u32(b.size()));
  out.putS32(0x08, 2);
  out.putS32(0x0c, 67);
  out.putS32(0x10, 1);
  out.putS32(0x14, 1);
  out.putS32(0x1c, 0);
  out.putS32(uSubPanelCtrlGUI::OFS_KOKORO_TOUCH + 4, 3);
  return b;
}

TEST(SubPanelCtrlBlock, AnyFieldOutOfRangeRefusesTheBlockWhole) {
  struct Case {
    const char* name;
    u32 offset;
    s32 value;
  };
  // Each row spoils one field of a fresh good block, so a refusal can only come from that field.
  // Next 68 and touch mode 4 are one past the values goodBlock holds, which pins both upper
  // limits.
  const Case cases[] = {
      {"state", 0x08, 68},      {"state low", 0x08, -1},     {"next", 0x0c, 68},
      {"previous", 0x10, 100},  {"court return", 0x1c, -5},  {"phase", 0x14, 3},
      {"phase low", 0x14, -1},  {"touch mode", uSubPanelCtrlGUI::OFS_KOKORO_TOUCH + 4, 4},
  };
  {
    const std::vector<u8> b = goodBlock();
    EXPECT_TRUE(uSubPanelCtrlGUI::checkState(cSaveBlockView(b.data(), u32(b.size()))));
    // The vector keeps its full size; only the length given to the view is one byte short.
    EXPECT_FALSE(uSubPanelCtrlGUI::checkState(cSaveBlockView(b.data(), u32(b.size()) - 1))) << "short";
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<u8> b = goodBlock();
    cSaveBlock(b.data(), u32(b.size())).putS32(c.offset, c.value);
    EXPECT_FALSE(uSubPanelCtrlGUI::checkState(cSaveBlockView(b.data(), u32(b.size()))));
    uSubPanelCtrlGUI ctrl;
    // The good block holds state 2, so a load that copied the state before meeting a later bad
    // field would leave 2 here, not 1.
    ctrl.mState = 1;
    EXPECT_FALSE(ctrl.loadState(cSaveBlockView(b.data(), u32(b.size()))));
    EXPECT_EQ(ctrl.mState, 1) << "a refused block changes nothing";
  }
}

// Writes to stderr because that is where a death test looks for its expected text.
void printReport(const char* message, void*) { std::fprintf(stderr, "report=[%s]\n", message); }

TEST(SubPanelCtrlDeathTest, ApplyFromWaitIsAFatalReport) {
  // The handler is installed inside the statement, so it is set only in the child process that
  // exits.
  EXPECT_EXIT(
      {
        setDebugReportHandler(&gKxDebugChannel, &printReport, nullptr);
        uSubPanelCtrlGUI ctrl;
        ctrl.mStateProc = uSubPanelCtrlGUI::PROC_WAIT;
        ctrl.apply();
      },
      ExitedWithCode(1), "WAIT状態からはsetStateを使用して下さい");
}

TEST(SubPanelBase, RoutinesAboveOneAreBusyAndAPanelWithoutOwnerIsIdle) {
  uSubPanelBaseGUI panel;
  // The -1 row shows the routine number is compared as signed.
  const struct {
    s32 no;
    bool busy;
  } cases[] = {{0, false}, {1, false}, {2, true}, {100, true}, {-1, false}};
  for (const auto& c : cases) {
    panel.mRoutineNo = c.no;
    EXPECT_EQ(panel.isBusy(), c.busy) << c.no;
  }
  EXPECT_TRUE(panel.isOwnerIdle());
  uSubPanelCtrlGUI ctrl;
  uSubPanelBaseGUI owned(&ctrl, nullptr);
  EXPECT_TRUE(owned.isOwnerIdle());
  // Set after the panel was built, so the owner is read at the time of the call.
  ctrl.mIsDecided = true;
  EXPECT_FALSE(owned.isOwnerIdle());
  // The routine number comes back as saved, unchecked.
  std::vector<u8> b(4);
  cSaveBlock out(b.data(), 4);
  owned.mRoutineNo = 12345;
  // getRoutineNo writes into the block, and setRoutineNo reads it back into the other panel.
  owned.getRoutineNo(out, 0);
  panel.setRoutineNo(cSaveBlockView(b.data(), 4), 0);
  EXPECT_EQ(panel.mRoutineNo, 12345);
}

}  // namespace
