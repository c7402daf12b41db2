// The sub-panel button family in the real main system, headless, under a
// story waiting at a page end: a touch tracker bound to a layout instance
// follows real touches frame by frame (press, release, slide off and back,
// the repeat pulses), and an animated button steps its sequences through
// the layout's real animation ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/gui/cGUIInstAnimation.h"
#include "game/court/cSubPanelButton.h"
#include "game/court/cSubPanelButtonAnime.h"
#include "game/court/cSubPanelButtonIOS.h"
#include "game/court/cSubPanelButtonTouch.h"
#include "game/court/cSubPanelChoiceButton.h"
#include "game/court/uSubPanelCtrlGUI.h"
#include "game/framework/sAppFlag.h"
#include "game/framework/sAppUnit.h"
#include "game/framework/sMobileSkeletonMain.h"
#include "game/framework/uAppGUI.h"
#include "game/investigation/uInvestigationGUI.h"
#include "game/menu/sAppSaveData.h"
#include "game/script/sScenario.h"
#include "tests/game/court/CourtHarnessSupport.h"
#include "tests/support/ScenarioHarness.h"
#include "tools/builders/ScriptFixture.h"

// A panel with one button: its move steps the tracker and the button and
// keeps what each frame showed.
class uSubPanelButtonTestGUI : public uAppGUI {
  KX_DECLARE_DTI(uSubPanelButtonTestGUI)
 public:
  using uAppGUI::uAppGUI;
  void move() override {
    uAppGUI::move();
    if (!mBound) {
      auto* instance = kxCast<cGUIInstAnimation>(getInstance(BUTTON_ID));
      if (!instance) return;
      mBound = true;
      if (mUseCommand) {
        mCommand.setupNoLabel(this, instance);
        mCommand.setType(3);
      } else if (mUseMic) {
        mMic.setup(this, instance);
      } else if (mUseExtra) {
        mExtra.setup(this, instance, nullptr, cSubPanelButtonIOS::NO_LABEL);
        mExtra.setType(0);
      } else {
        mTouch.setup(this, instance);
        mButton.setupNoLabel(this, instance);
      }
    }
    if (mUseCommand) {
      // The bar's order: touch, life cycle, animation, then the
      // controller's decide test.
      mCommand.mTouch.update(false);
      mCommand.updateProc();
      mCommand.update();
      mDecides.push_back(mCommand.isDecide());
      mSequences.push_back(mCommand.getSequence());
      mStates.push_back(mCommand.mState);
      mProcs.push_back(mCommand.mProc);
      return;
    }
    if (mUseMic) {
      mMic.mTouch.update(false);
      mMic.update();
      return;
    }
    if (mUseExtra) {
      mExtra.mTouch.update(false);
      mExtra.update();
      mDecides.push_back(mExtra.isDecide());
      mSequences.push_back(mExtra.mpInst->getSequenceId());
      return;
    }
    mTouch.update(false);
    mFlags.push_back(mTouch.getFlag());
    mButton.update();
    mSequences.push_back(mButton.mpInst->getSequenceId());
  }
  static constexpr u32 BUTTON_ID = 21;
  bool mBound = false;
  bool mUseExtra = false;  // steps the extra button instead
  bool mUseMic = false;    // or the microphone toggle
  bool mUseCommand = false;  // or a command button
  cSubPanelButton mCommand;
  std::vector<s32> mStates, mProcs;
  cSubPanelMicButton mMic;
  cSubPanelButtonIOS mExtra;
  std::vector<bool> mDecides;
  cSubPanelButtonTouch mTouch;
  cSubPanelChoiceButton mButton;
  std::vector<u32> mFlags;
  std::vector<s32> mSequences;
};
KX_DEFINE_DTI(uSubPanelButtonTestGUI, uAppGUI, 0);

namespace {

using kxtest::ScenarioHarness;
using T = cSubPanelButtonTouch;

// The bundle's button-bar layout: slot 3 is instance 21 at (160, 440), with
// the hidden (10012, one frame), appearing (2, six frames) and normal (1)
// looks.
constexpr const char* kLayout = "UI\\0_system\\03_panel\\sys_panel03";
constexpr f32 kX = 160, kY = 440, kOffX = 480, kOffY = 300;
constexpr u32 kAppear = 6;

class SubPanelButtonRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ScenarioHarness::isAvailable()) GTEST_SKIP() << "no EGL context";
    ASSERT_EQ(h.addScript(kxtest::courtOnePageScript()), 0u);
    ASSERT_TRUE(h.addBundleFiles(kxtest::courtBarLayoutFiles()));
    ASSERT_TRUE(kxtest::startCourtPageEnd(h));
    // The page stays: with the page-clear panel hidden the text takes no
    // touch meanwhile.
    h.setPanel(0, 0);
    gui = h.onGameValue([&] {
      auto* g = new uSubPanelButtonTestGUI(kLayout);
      g->mUseExtra = useExtra();
      g->mUseMic = useMic();
      g->mUseCommand = useCommand();
      return h.getMain()->getUnit()->addUnit(g, sAppUnit::LINE_GUI_01, sAppUnit::MASK_GUI) ? g : nullptr;
    });
    ASSERT_NE(gui, nullptr);
    h.frames(2);
    ASSERT_TRUE(h.onGameValue([&] { return gui->mBound; }));
    if (useExtra() || useMic() || useCommand()) return;
    // The normal look: the hidden one takes no touch.
    h.onGame([&] { gui->mButton.setState(2); });
    h.frames(4);
  }
  virtual bool useExtra() const { return false; }
  virtual bool useMic() const { return false; }
  virtual bool useCommand() const { return false; }
  uSubPanelCtrlGUI* ctrl() const { return kxtest::courtCtrl(); }
  // The tracker's flags of the frames that run now.
  std::vector<u32> flagsOver(u32 frames) {
    h.onGame([&] { gui->mFlags.clear(); });
    h.frames(frames);
    return h.onGameValue([&] { return gui->mFlags; });
  }

  ScenarioHarness h;
  uSubPanelButtonTestGUI* gui = nullptr;
};

// A touch given to the view reaches the game's touch system one frame
// later; the lists below start at the frame of the call.
using Flags = std::vector<u32>;
constexpr u32 PRESS = T::FLAG_ON | T::FLAG_TRIGGER | T::FLAG_TOUCH_TRIGGER;

// Press, hold, release: the first frame carries the trigger bits, the held
// ones only the on bit, and the release shows once. A hit also tells the
// controller a button is under the finger; a touch off the button is not
// seen.
TEST_F(SubPanelButtonRoad, APressHeldAndReleasedOnTheButton) {
  h.touchBegan(h.viewPointOf(kX, kY));
  EXPECT_EQ(flagsOver(3), (Flags{0, PRESS, T::FLAG_ON}));
  EXPECT_TRUE(h.onGameValue([&] { return ctrl()->mIsTouchButton; }));
  h.touchEnded(h.viewPointOf(kX, kY));
  EXPECT_EQ(flagsOver(3), (Flags{T::FLAG_ON, T::FLAG_RELEASE, 0}));
  h.touchBegan(h.viewPointOf(kOffX, kOffY));
  EXPECT_EQ(flagsOver(3), (Flags{0, 0, 0}));
  EXPECT_FALSE(h.onGameValue([&] { return ctrl()->mIsTouchButton; }));
  h.touchEnded(h.viewPointOf(kOffX, kOffY));
  EXPECT_EQ(flagsOver(2), (Flags{0, 0}));
}

// Sliding off shows for one frame and gives no release; back on is a new
// press without the fresh-touch bit.
TEST_F(SubPanelButtonRoad, SlidingOffAndBackOn) {
  h.touchBegan(h.viewPointOf(kX, kY));
  h.frames(3);
  h.touchMoved(h.viewPointOf(kOffX, kOffY));
  EXPECT_EQ(flagsOver(3), (Flags{T::FLAG_ON, T::FLAG_SLIDE_OFF, 0}));
  h.touchMoved(h.viewPointOf(kX, kY));
  EXPECT_EQ(flagsOver(3), (Flags{0, T::FLAG_ON | T::FLAG_TRIGGER, T::FLAG_ON}));
  h.touchMoved(h.viewPointOf(kOffX, kOffY));
  h.frames(2);
  h.touchEnded(h.viewPointOf(kOffX, kOffY));
  EXPECT_EQ(flagsOver(2), (Flags{0, 0}));
}

// Held at one frame a step, the first repeat comes on the 32nd held frame
// (the timer must pass 30), then every 11th.
TEST_F(SubPanelButtonRoad, RepeatsAfterThirtyFramesThenEveryTen) {
  h.touchBegan(h.viewPointOf(kX, kY));
  const Flags f = flagsOver(60);
  h.touchEnded(h.viewPointOf(kX, kY));
  h.frames(2);
  u32 first = 0;
  while (first < f.size() && !(f[first] & T::FLAG_TRIGGER)) ++first;
  ASSERT_LT(first, f.size());
  std::vector<u32> pulses;
  for (u32 i = first; i < f.size(); ++i)
    if (f[i] & T::FLAG_REPEAT) pulses.push_back(i - first + 1);  // held frame number
  EXPECT_EQ(pulses, (std::vector<u32>{32, 43, 54}));
  EXPECT_TRUE(f[first + 40] & T::FLAG_REPEATING);
}

// While panel input is off the tracker sees nothing and its tests answer
// false; a disabled tracker clears itself.
TEST_F(SubPanelButtonRoad, NothingIsSeenWhileInputIsOffOrTheTrackerDisabled) {
  s32 running = 0;
  h.onGame([&] {
    running = sScenario::get()->mState;
    sScenario::get()->mState = 2;
  });
  h.touchBegan(h.viewPointOf(kX, kY));
  EXPECT_EQ(flagsOver(2), (Flags{0, 0}));
  h.onGame([&] {
    sScenario::get()->mState = running;
    gui->mTouch.setEnable(false);
  });
  EXPECT_EQ(flagsOver(1), (Flags{0}));
  h.onGame([&] { gui->mTouch.setEnable(true); });
  EXPECT_EQ(flagsOver(1), (Flags{T::FLAG_ON | T::FLAG_TRIGGER}));
  h.onGame([&] {
    sScenario::get()->mState = 2;
    EXPECT_FALSE(gui->mTouch.isOn());
    sScenario::get()->mState = running;
    EXPECT_TRUE(gui->mTouch.isOn());
  });
  h.touchEnded(h.viewPointOf(kX, kY));
  h.frames(2);
}

// A change of display state plays the old state's leave sequence, then the
// new one's enter sequence, each to its real end, then the steady one.
TEST_F(SubPanelButtonRoad, AnimationStepsLeaveEnterAndSteady) {
  h.onGame([&] {
    gui->mButton.setState(0);  // hidden at once
    gui->mSequences.clear();
    gui->mButton.setState(6);  // appear
  });
  h.frames(kAppear + 8);
  const std::vector<s32> seq = h.onGameValue([&] { return gui->mSequences; });
  // The hidden look leaves, then the appearing look plays to its end; state
  // 6 has no steady look, so the button rests on it.
  ASSERT_GE(seq.size(), 3u);
  EXPECT_EQ(seq.front(), 10012);
  const auto appear = std::find(seq.begin(), seq.end(), 2);
  ASSERT_NE(appear, seq.end());
  EXPECT_GE(std::count(appear, seq.end(), 2), s32(kAppear));
  EXPECT_EQ(seq.back(), 2);
  EXPECT_FALSE(h.onGameValue([&] { return gui->mButton.isBusy(); }));

  // Between states without leave or enter sequences the change settles on
  // the third frame with the steady look.
  h.onGame([&] { gui->mButton.setState(4); });
  h.frames(3);
  h.onGame([&] { gui->mButton.setState(2); });
  std::vector<bool> busy;
  for (int i = 0; i < 3; ++i) {
    h.frame();
    busy.push_back(h.onGameValue([&] { return gui->mButton.isBusy(); }));
  }
  EXPECT_EQ(busy, (std::vector<bool>{true, true, false}));
  EXPECT_EQ(h.onGameValue([&] { return gui->mButton.mpInst->getSequenceId(); }), 1);
  // The current state asked again changes nothing, even while stepping.
  h.onGame([&] {
    gui->mButton.setState(4);
    gui->mButton.setState(4);
    EXPECT_EQ(gui->mButton.mRno, 1);
    EXPECT_EQ(gui->mButton.mStateOld, 2);
  });
}

class SubPanelExtraButtonRoad : public SubPanelButtonRoad {
 protected:
  bool useExtra() const override { return true; }
  std::vector<bool> decidesOver(u32 frames) {
    h.onGame([&] { gui->mDecides.clear(); });
    h.frames(frames);
    return h.onGameValue([&] { return gui->mDecides; });
  }
};

// The press button appears through its real animation, is ready, and is
// decided by the release on it or by its pad button; a flick on the release
// decides nothing; its decided look plays to the decided step.
TEST_F(SubPanelExtraButtonRoad, AppearsIsDecidedByReleaseOrPadAndPlaysItsDecidedLook) {
  h.onGame([&] { gui->mExtra.mProc = cSubPanelButtonIOS::PROC_APPEAR; });
  h.frames(kAppear + 3);
  ASSERT_EQ(h.onGameValue([&] { return gui->mExtra.mProc; }), cSubPanelButtonIOS::PROC_READY);
  EXPECT_FALSE(h.onGameValue([&] { return gui->mExtra.isBusy(); }));

  h.touchBegan(h.viewPointOf(kX, kY));
  h.frames(3);
  h.touchEnded(h.viewPointOf(kX, kY));
  EXPECT_EQ(decidesOver(3), (std::vector<bool>{false, true, false}));

  h.pressPad(6);
  const std::vector<bool> pad = decidesOver(4);
  EXPECT_EQ(std::count(pad.begin(), pad.end(), true), 1);

  // A flick that ends on the button.
  h.touchBegan(h.viewPointOf(kX - 200, kY));
  h.frame();
  h.touchMoved(h.viewPointOf(kX - 100, kY));
  h.touchMoved(h.viewPointOf(kX, kY));
  h.touchEnded(h.viewPointOf(kX, kY));
  const std::vector<bool> flick = decidesOver(4);
  EXPECT_EQ(std::count(flick.begin(), flick.end(), true), 0);

  h.onGame([&] { gui->mExtra.mProc = cSubPanelButtonIOS::PROC_DECIDE; });
  h.frame();
  EXPECT_EQ(h.onGameValue([&] { return gui->mExtra.mpInst->getSequenceId(); }), 10009);
  EXPECT_TRUE(h.onGameValue([&] { return gui->mExtra.isBusy(); }));
  h.frames(8);
  EXPECT_EQ(h.onGameValue([&] { return gui->mExtra.mProc; }), cSubPanelButtonIOS::PROC_DECIDED);
}

// The press button is refused in state 21, the present button while the
// consult hint state is 2; neither is decided while the controller changes
// state.
TEST_F(SubPanelExtraButtonRoad, TheTypesRulesAndTheControllerHoldOffADecision) {
  h.onGame([&] { gui->mExtra.mProc = cSubPanelButtonIOS::PROC_APPEAR; });
  h.frames(kAppear + 3);
  const struct {
    const char* name;
    s32 selector;
    bool changing;
    s32 state;
    bool decided;
  } cases[] = {
      {"press", 0, false, 1, true},
      {"press in state 21", 0, false, 21, false},
      {"present", 1, false, 1, true},
      {"changing", 1, true, 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    h.onGame([&] { gui->mExtra.setType(c.selector); });
    h.touchBegan(h.viewPointOf(kX, kY));
    h.frames(3);
    h.touchEnded(h.viewPointOf(kX, kY));
    h.frame();
    h.frame();  // the release frame
    h.onGame([&] {
      uSubPanelCtrlGUI* k = ctrl();
      const s32 state = k->mState;
      k->mState = c.state;
      k->mIsDecided = c.changing;
      EXPECT_EQ(gui->mExtra.isDecide(), c.decided);
      k->mState = state;
      k->mIsDecided = false;
    });
    h.frames(2);
  }
}

// A record whose step or type selector is outside the table is refused.
TEST(SubPanelExtraButtonBlock, AStepOrSelectorOutOfRangeIsRefused) {
  const struct {
    s32 proc, selector;
    bool ok;
  } cases[] = {{0, 0, true}, {12, 1, true}, {13, 0, false}, {-1, 0, false}, {5, 2, false}, {5, -1, false}};
  for (const auto& c : cases) {
    u8 bytes[cSubPanelButtonIOS::SAVE_SIZE] = {};
    cSaveBlock b(bytes, sizeof bytes);
    b.putS32(4, c.proc);
    b.putS32(8, c.selector);
    EXPECT_EQ(cSubPanelButtonIOS::checkState(cSaveBlockView(bytes, sizeof bytes)), c.ok) << c.proc << " " << c.selector;
  }
}

class SubPanelMicButtonRoad : public SubPanelButtonRoad {
 protected:
  bool useMic() const override { return true; }
};

// Once appeared, a tap toggles the microphone mode bit, except in state 23;
// ending clears the bit.
TEST_F(SubPanelMicButtonRoad, ATapTogglesTheMicrophoneBitOutsideState23) {
  constexpr u32 MIC = 1u << 11;
  h.onGame([&] { gui->mMic.mProc = 1; });
  h.frames(kAppear + 3);
  ASSERT_EQ(h.onGameValue([&] { return gui->mMic.mProc; }), 3);
  EXPECT_FALSE(h.onGameValue([&] { return gui->mMic.isBusy(); }));
  const struct {
    s32 state;
    bool on;
  } cases[] = {{1, true}, {23, true}, {1, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.state);
    s32 state = 0;
    h.onGame([&] {
      state = ctrl()->mState;
      ctrl()->mState = c.state;
    });
    h.tap(h.viewPointOf(kX, kY));
    h.onGame([&] {
      EXPECT_EQ((sScenario::get()->mSceFlag & MIC) != 0, c.on);
      ctrl()->mState = state;
    });
  }
  h.onGame([&] {
    sScenario::get()->mSceFlag |= MIC;
    gui->mMic.mProc = 4;
  });
  h.frame();
  EXPECT_EQ(h.onGameValue([&] { return sScenario::get()->mSceFlag & MIC; }), 0u);
}

class SubPanelCommandButtonRoad : public SubPanelButtonRoad {
 protected:
  using B = cSubPanelButton;
  bool useCommand() const override { return true; }
  B& button() const { return gui->mCommand; }
  // Appears through its real animations and waits until ready.
  void appear() {
    h.onGame([&] { button().mProc = B::PROC_APPEAR; });
    ASSERT_LT(h.runUntil([&] { return gui->mCommand.mProc == B::PROC_READY; }, 40), 40u);
    h.frames(3);
  }
  template <class V>
  V over(u32 frames, V uSubPanelButtonTestGUI::*list) {
    h.onGame([&] { (gui->*list).clear(); });
    h.frames(frames);
    return h.onGameValue([&] { return gui->*list; });
  }
  u32 decidesOver(u32 frames) {
    const std::vector<bool> d = over(frames, &uSubPanelButtonTestGUI::mDecides);
    return u32(std::count(d.begin(), d.end(), true));
  }
  // A press and release on the button; the decides the frames after saw.
  u32 tapDecides() {
    h.touchBegan(h.viewPointOf(kX, kY));
    h.frames(3);
    h.touchEnded(h.viewPointOf(kX, kY));
    return decidesOver(4);
  }
};

// Given kind 3 the button appears (steps 1, 2, 6, 7 through the real
// appearing animation), shows the held look while a touch is held on it, is
// decided by the release and by its pad button but not by a flick, and plays
// its decided look to step 15.
TEST_F(SubPanelCommandButtonRoad, AppearsHeldDecidedAndPlaysItsDecidedLook) {
  h.onGame([&] { gui->mProcs.clear(); });
  appear();
  std::vector<s32> procs = h.onGameValue([&] { return gui->mProcs; });
  procs.erase(std::unique(procs.begin(), procs.end()), procs.end());
  EXPECT_EQ(procs, (std::vector<s32>{2, 6, 7}));
  EXPECT_FALSE(h.onGameValue([&] { return button().isBusy(); }));
  EXPECT_EQ(h.onGameValue([&] { return button().getSequence(); }), 1);

  h.touchBegan(h.viewPointOf(kX, kY));
  h.frames(3);
  EXPECT_EQ(h.onGameValue([&] { return button().mState; }), B::STATE_HELD);
  h.touchEnded(h.viewPointOf(kX, kY));
  EXPECT_EQ(decidesOver(4), 1u);
  EXPECT_EQ(h.onGameValue([&] { return button().mState; }), B::STATE_NORMAL);

  h.pressPad(7);
  EXPECT_EQ(decidesOver(4), 1u);

  h.touchBegan(h.viewPointOf(kX - 200, kY));
  h.frame();
  h.touchMoved(h.viewPointOf(kX - 100, kY));
  h.touchMoved(h.viewPointOf(kX, kY));
  h.touchEnded(h.viewPointOf(kX, kY));
  EXPECT_EQ(decidesOver(4), 0u);

  h.onGame([&] {
    gui->mSequences.clear();
    button().mProc = B::PROC_DECIDE;
  });
  ASSERT_LT(h.runUntil([&] { return gui->mCommand.mProc == B::PROC_DECIDED; }, 30), 30u);
  const std::vector<s32> seq = h.onGameValue([&] { return gui->mSequences; });
  EXPECT_GE(std::count(seq.begin(), seq.end(), 10009), 6);
  EXPECT_EQ(decidesOver(2), 0u);
}

// The scenario's hide flag parks a shown button (it disappears to hidden
// and idle) and clearing it brings the button back, ready.
TEST_F(SubPanelCommandButtonRoad, TheHideFlagParksAndRestoresAShownButton) {
  appear();
  h.onGame([&] { sScenario::get()->mIsPanelButtonHide = true; });
  h.frames(8);
  h.onGame([&] {
    EXPECT_TRUE(button().mIsHiding);
    EXPECT_EQ(button().mHideResume, B::STATE_NORMAL);
    EXPECT_EQ(button().mProc, B::PROC_IDLE);
    EXPECT_EQ(button().mState, B::STATE_HIDDEN);
    EXPECT_FALSE(button().isDecide());
    // The controller asks the button to appear meanwhile: it waits.
    button().mProc = B::PROC_APPEAR;
  });
  h.frames(2);
  h.onGame([&] {
    EXPECT_EQ(button().mProc, B::PROC_IDLE);
    EXPECT_EQ(button().mState, B::STATE_HIDDEN);
    sScenario::get()->mIsPanelButtonHide = false;
  });
  ASSERT_LT(h.runUntil([&] { return gui->mCommand.mProc == B::PROC_READY; }, 40), 40u);
  h.frames(3);
  h.onGame([&] {
    EXPECT_FALSE(button().mIsHiding);
    EXPECT_EQ(button().mState, B::STATE_NORMAL);
  });
  EXPECT_EQ(tapDecides(), 1u);

  // The present button ignores the flag while the second mode word's bit 0
  // is set.
  h.onGame([&] {
    button().setType(1);
    sScenario::get()->mSceFlag2 |= 1u;
    sScenario::get()->mIsPanelButtonHide = true;
  });
  h.frames(4);
  h.onGame([&] {
    EXPECT_FALSE(button().mIsHiding);
    EXPECT_EQ(button().mProc, B::PROC_READY);
    sScenario::get()->mIsPanelButtonHide = false;
    sScenario::get()->mSceFlag2 &= ~1u;
  });
}

// The common test before a kind's rule, case by case on a release.
TEST_F(SubPanelCommandButtonRoad, TheCommonConditionsHoldOffADecision) {
  appear();
  const struct {
    const char* name;
    s32 kind;
    bool onlyBack, disabled, noDecide, changing;
    u32 decided;
  } cases[] = {
      {"kind 3", 3, false, false, false, false, 1},
      {"flag 32, kind 4", 4, true, false, false, false, 1},
      {"flag 32, kind 11", 11, true, false, false, false, 0},
      {"disabled", 3, false, true, false, false, 0},
      {"mode bit 17", 3, false, false, true, false, 0},
      {"controller changing", 3, false, false, false, true, 0},
      {"kind 33", 33, false, false, false, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    h.onGame([&] {
      button().setType(c.kind);
      button().setDisable(c.disabled);
      if (c.onlyBack) sAppFlag::get()->onFlag(0, 32);
      if (c.noDecide) sScenario::get()->mSceFlag |= 1u << 17;
      ctrl()->mIsDecided = c.changing;
    });
    EXPECT_EQ(tapDecides(), c.decided);
    h.onGame([&] {
      button().setDisable(false);
      sAppFlag::get()->offFlag(0, 32);
      sScenario::get()->mSceFlag &= ~(1u << 17);
      ctrl()->mIsDecided = false;
    });
    h.frames(2);
  }
}

// Kind 24 takes the investigation's pending request once, without a touch;
// kind 7's decide writes the scenario into the game record first.
TEST_F(SubPanelCommandButtonRoad, PendingRequestAndTheMenuButtonsSave) {
  appear();
  h.onGame([&] {
    button().setType(24);
    ASSERT_NE(ctrl()->getInvestigationGUI(), nullptr);
    ctrl()->getInvestigationGUI()->mPending = 1;
  });
  EXPECT_EQ(decidesOver(3), 1u);
  EXPECT_EQ(h.onGameValue([&] { return ctrl()->getInvestigationGUI()->mPending; }), 0);

  u8* record = nullptr;
  h.onGame([&] {
    button().setType(7);
    record = sAppSaveData::get()->getGameBlock() + sAppSaveData::GAME_HEAD_SIZE;
    std::memset(record, 0, sScenario::RECORD_SIZE);
    EXPECT_FALSE(sScenario::get()->checkRecord(record));
  });
  EXPECT_EQ(tapDecides(), 1u);
  h.onGame([&] { EXPECT_TRUE(sScenario::get()->checkRecord(record)); });
}

// The load rules: the hint kinds come back hidden and idle outside consult
// mode, kind 2 by the consult hint state, slot 1 as the consult hint button.
TEST_F(SubPanelCommandButtonRoad, RestoredKindsFollowTheConsultMode) {
  const struct {
    const char* name;
    s32 kind, slot;
    bool consult, hintTwo, modeBit0;
    s32 proc, state, type;
  } cases[] = {
      {"kind 31 outside consult", 31, 0, false, false, false, 0, B::STATE_HIDDEN, 31},
      {"kind 18 outside consult", 18, 0, false, false, false, 0, B::STATE_HIDDEN, 18},
      {"kind 31 in consult", 31, 0, true, false, false, 7, B::STATE_NORMAL, 31},
      {"kind 2", 2, 0, true, false, false, 6, B::STATE_NORMAL, 2},
      {"kind 2, hint state 2", 2, 0, true, true, false, 8, B::STATE_NORMAL, 2},
      {"slot 1 under a consult hint", 3, 1, true, true, true, 6, B::STATE_NORMAL, 18},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    h.onGame([&] {
      sScenario* s = sScenario::get();
      const struct {
        bool mIsConsult;
        u32 mSceFlag;
        u8 mIsHintTarget, mIsConsulted;
        s32 mMissCount, mHintTargetKey;
      } saved = {s->mIsConsult, s->mSceFlag, s->mIsHintTarget, s->mIsConsulted, s->mMissCount, s->mHintTargetKey};
      u8 bytes[B::SAVE_SIZE] = {};
      cSaveBlock b(bytes, sizeof bytes);
      b.putS32(0, 7);
      b.putS32(4, c.kind);
      b.putS32(20 + 4, B::STATE_NORMAL);
      s->mIsConsult = c.consult;
      if (c.hintTwo) {
        // A testimony whose hint target is not shown.
        s->mSceFlag |= sScenario::SCE_FLAG_TESTIMONY | (c.modeBit0 ? 1u : 0u);
        s->mIsHintTarget = 1;
        s->mMissCount = 2;
        s->mIsConsulted = 1;
        s->mHintTargetKey = -12345;
      }
      button().mSlotNo = c.slot;
      button().loadState(cSaveBlockView(bytes, sizeof bytes));
      EXPECT_EQ(button().mProc, c.proc);
      EXPECT_EQ(button().mState, c.state);
      EXPECT_EQ(button().mType, c.type);
      s->mIsConsult = saved.mIsConsult;
      s->mSceFlag = saved.mSceFlag;
      s->mIsHintTarget = saved.mIsHintTarget;
      s->mMissCount = saved.mMissCount;
      s->mIsConsulted = saved.mIsConsulted;
      s->mHintTargetKey = saved.mHintTargetKey;
      button().mProc = B::PROC_IDLE;
      button().mSlotNo = B::SLOT_NONE;
    });
  }
}

// A record whose step, kind or display state is outside its table is
// refused whole; a saved record reads back the same.
TEST(SubPanelButtonBlock, OutOfRangeFieldsAreRefused) {
  const struct {
    s32 proc, kind, state;
    bool ok;
  } cases[] = {{0, 0, 0, true},   {15, 32, 11, true}, {7, 34, 2, true},  {7, 35, 2, true}, {16, 3, 2, false},
               {-1, 3, 2, false}, {7, 33, 2, false},  {7, -1, 2, false}, {7, 3, 12, false}};
  for (const auto& c : cases) {
    u8 bytes[cSubPanelButton::SAVE_SIZE] = {};
    cSaveBlock b(bytes, sizeof bytes);
    b.putS32(0, c.proc);
    b.putS32(4, c.kind);
    b.putS32(24, c.state);
    EXPECT_EQ(cSubPanelButton::checkState(cSaveBlockView(bytes, sizeof bytes)), c.ok)
        << c.proc << " " << c.kind << " " << c.state;
  }
  u8 bytes[cSubPanelButton::SAVE_SIZE - 1] = {};
  EXPECT_FALSE(cSubPanelButton::checkState(cSaveBlockView(bytes, sizeof bytes)));
}

}  // namespace
