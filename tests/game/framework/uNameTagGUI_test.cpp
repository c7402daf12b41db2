// The name-tag plate and the next icon, made from data through the type
// registry and moved by the unit system.
#include <gtest/gtest.h>

#include "game/script/uMsgWndGUI.h"
#include "game/script/uNameTagGUI.h"
#include "game/script/uNextIconGUI.h"
#include "tests/game/framework/MsgFixture.h"

namespace {

// Makes the name-tag plate and the next icon by type name and puts them on the GUI line of the
// unit hub. The tag is driven by writing its requested name and display state, after which each
// frame runs one step of its change routine. The icon is checked through a static query that reads
// the player, the scenario flags and the sub panel controller.
class MsgPartsTest : public MsgTest {
 protected:
  template <class T>
  T* create(const char* name) {
    const KxDTI* dti = KxDTI::findByName(name);
    if (!dti) return nullptr;
    T* u = kxCast<T>(dti->newInstance());
    // The hub takes the unit only when addUnit() succeeds; after a refusal it still belongs to
    // this function and must be deleted here.
    if (u && !mpUnits->addUnit(sAppUnit::LINE_GUI, u, sAppUnit::MASK_PAUSE_GUI)) {
      delete u;
      return nullptr;
    }
    return u;
  }
};

TEST_F(MsgPartsTest, NameTagChangeRoutineShowsTheRequestedNameAndFollowsTheWindow) {
  uMsgWndGUI* wnd = mpUnits->getMsgWndGUI().get();
  ASSERT_NE(wnd, nullptr);
  auto* tag = create<uNameTagGUI>("uNameTagGUI");
  ASSERT_NE(tag, nullptr);
  frame();
  EXPECT_EQ(tag->mDispState, uNameTagGUI::DISP_STEADY);

  // The request and the state go together: the first says which name, the second starts the
  // routine that reads it.
  tag->mReqNameTag = 6;
  tag->mDispState = uNameTagGUI::DISP_CHANGING;
  frame();  // step 0: hide
  EXPECT_EQ(tag->mChangeStep, 1);
  EXPECT_EQ(tag->mNameTagID, 0u);
  frame();  // step 1: the hide has ended, the new name shows
  EXPECT_EQ(tag->mNameTagID, 6u);
  EXPECT_EQ(tag->mChangeStep, 2);
  frame();
  EXPECT_EQ(tag->mDispState, uNameTagGUI::DISP_STEADY);
  EXPECT_EQ(tag->mChangeStep, 0);

  // Nothing moves while the backlog is open.
  tag->mReqNameTag = 9;
  tag->mDispState = uNameTagGUI::DISP_CHANGING;
  mpScenario->mSceFlag = sScenario::SCE_FLAG_BACKLOG;
  frame();
  // Step 0 has not run, so the old name was not even hidden.
  EXPECT_EQ(tag->mChangeStep, 0);
}

TEST_F(MsgPartsTest, NextIconDrawsInScriptModeOnlyAtAPageEnd) {
  auto* icon = create<uNextIconGUI>("uNextIconGUI");
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->getPriority(), 201u);
  struct Case {
    const char* what;
    bool active;
    u32 playerFlag, sceFlag;
    s32 panelState;
    bool drawn;
  } cases[] = {
      {"page end", true, 1u << 2, 0, 1, true},
      {"page not ended", true, 0, 0, 1, false},
      {"testimony: drawn, its move hides the instance", true, 1u << 2, sScenario::SCE_FLAG_TESTIMONY, 1, true},
      {"backlog open", true, 1u << 2, sScenario::SCE_FLAG_BACKLOG, 1, false},
      {"two speakers", true, (1u << 2) | (1u << 20), 0, 1, false},
      {"sub panel state 5", true, 1u << 2, 0, 5, false},
      {"no player", false, 1u << 2, 0, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    setPlayer(c.active, c.playerFlag);
    mpScenario->mSceFlag = c.sceFlag;
    mpCtrl->mState = c.panelState;
    // Asked directly with no frame between, so the answer depends only on the values this row has
    // just set.
    EXPECT_EQ(uNextIconGUI::isScriptDrawn(), c.drawn);
  }
}

}  // namespace
