#pragma once
// The court and testimony command tests' road: the command tests' case
// script with labels 1-8 as jump targets before the cases, the fade system,
// and the sub-panel controller with a button row. A case runs until its
// label changes (a jump), the end marker shows (the page ran on) or its
// frames run out.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "game/court/uSubPanelCtrlGUI.h"
#include "game/framework/sAppUnit.h"
#include "game/script/sScenario.h"
#include "game/script/uMsgInput.h"
#include "tests/game/script/ScriptCommandFixture.h"
#include "tests/support/KxTestFileRoot.h"
#include "tools/builders/PictureLayouts.h"
#include "tools/bundle/KxSampleLayouts.h"

namespace kxtest {

class CourtScriptFixture : public ScriptCommandFixture {
 public:
  static constexpr s32 GOES_ON = -1;  // the page ran on to the marker
  static constexpr u32 kTargetNum = 8;
  static constexpr u32 kFirstCase = kTargetNum + 1;

  struct Case {
    std::string what;
    s32 id;
    std::vector<s32> args;
    std::function<void()> before;
    s32 label;  // the label jumped to, or GOES_ON
    std::function<void()> after;
  };

 protected:
  Systems systems() const override { return {.fade = true}; }
  // The cases of the test, fixed before the files are written.
  virtual std::vector<Case> makeCases() = 0;
  // More labels after the cases'.
  virtual void moreLabels(ScriptFixture&) {}

  void writeFiles() override {
    mCases = makeCases();
    ASSERT_TRUE(ScriptFixture::writeLayout(native, PictureLayouts::kThumbnailPath, PictureLayouts::thumbnailLayout(4)));
    // The investigation's cursors and front GUI keep their places in their layouts.
    std::vector<KxSampleLayout> layouts;
    std::string error;
    ASSERT_TRUE(kxParseLayoutSource(KxTestFileRoot::readFile(KX_DATA_FOLDER "/gui/layouts.txt"), &layouts, &error))
        << error;
    for (const KxSampleLayout& l : layouts) {
      if (l.path == "UI\\0_system\\02_common\\invest_cursor" || l.path == "UI\\0_system\\02_common\\invest_sub") {
        ASSERT_TRUE(ScriptFixture::writeLayout(native, l.path, l.layout));
      }
    }
    writeCaseScript([&](ScriptFixture& s) {
      for (u32 n = 1; n <= kTargetNum; ++n) s.label("t" + std::to_string(n)).text("T");
      for (const Case& c : mCases) addCase(s, c.what, u32(c.id), c.args);
      moreLabels(s);
    });
  }
  u32 labelAfterCases(u32 n) const { return kFirstCase + u32(mCases.size()) + n; }

  void SetUp() override {
    ScriptCommandFixture::SetUp();
    if (!render || HasFatalFailure()) return;
    scenario->getMsgInput()->setMove(false);
    ctrl = units->getSubPanelCtrlGUI().get();
    ASSERT_NE(ctrl, nullptr);
    buttons = ctrl->getButtonGUI();
    if (!buttons) {
      buttons = new uSubPanelButtonGUI;
      ASSERT_TRUE(units->addUnit(sAppUnit::LINE_GUI, buttons, sAppUnit::MASK_GUI));
      ctrl->mpButtonGUI.setUnit(buttons);
    }
    step();
  }

  void resetStory() {
    player->stop();
    scenario->reset();
    scenario->mState = 1;
    flags->clearGameData();
    player->clearReactChara();
    fade->clearAll(true);
  }

  // Runs label `label` until it jumps, runs on or `limit` frames pass; after
  // each frame `each` may answer for a panel.
  s32 runLabel(u32 label, u32 limit = 120, const std::function<void()>& each = {}) {
    scenario->mReg[3] = 0;
    if (!player->setScript(0, 0, label, false)) return -100;
    return runOn(label, limit, each);
  }
  s32 runOn(u32 label, u32 limit, const std::function<void()>& each = {}) {
    for (u32 i = 0; i < limit; ++i) {
      step();
      if (player->mLabelNo != label) return s32(player->mLabelNo);
      if (scenario->mReg[3] == u32(kEndMarker)) return GOES_ON;
      if (each) each();
    }
    return 0;
  }
  // Whether player 1 stands paused in the wait routine of `id`.
  bool isWaiting(u32 id) const {
    return player->mExtendRoutine == id && player->getScriptObj()->getTypingState() == cGUIObjText::STATE_STAY;
  }
  // Every case of the table from a fresh story.
  void runTable() {
    for (u32 i = 0; i < mCases.size(); ++i) {
      const Case& c = mCases[i];
      SCOPED_TRACE(std::to_string(c.id) + " " + c.what);
      resetStory();
      if (c.before) c.before();
      EXPECT_EQ(runLabel(kFirstCase + i), c.label);
      if (c.after) c.after();
    }
  }
  u32 caseLabel(const std::string& what) const {
    for (u32 i = 0; i < mCases.size(); ++i)
      if (mCases[i].what == what) return kFirstCase + i;
    ADD_FAILURE() << "no case " << what;
    return 0;
  }

  std::vector<Case> mCases;
  uSubPanelCtrlGUI* ctrl = nullptr;
  uSubPanelButtonGUI* buttons = nullptr;
};

}  // namespace kxtest
