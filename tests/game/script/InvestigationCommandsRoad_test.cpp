// The investigation and fingerprint commands in the real main system,
// headless: one script of the fixture sets up an examination, in which a
// point is chosen twice (its first label, then its later one) and the
// camera is moved and walked back on leaving; then an evidence check
// decided with the shout; then a fingerprint detection run through each
// print state to its outcome label and a collation of a held person file.
// The mode GUIs that would turn touches into the player's choice are not
// there yet: the test gives what they would hand over (the current point,
// the print state at the cursor, the chosen card, the panel's event bits
// and the evidence decide's shout) where the routines read it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/court/uObjectionGUI.h"
#include "game/court/uSubPanelCtrlGUI.h"
#include "game/framework/sAppFlag.h"
#include "game/framework/sAppResource.h"
#include "game/framework/sAppUnit.h"
#include "game/investigation/uInvestigationCheckGUI.h"
#include "game/investigation/uInvestigationGUI.h"
#include "game/investigation/uInvestigationPointGUI.h"
#include "game/script/sScenario.h"
#include "game/script/uScriptPlayer.h"
#include "tests/game/investigation/ExamineCamera.h"
#include "tests/game/investigation/FingerprintPrints.h"
#include "tests/support/ScenarioHarness.h"

namespace {

using kxtest::ScenarioHarness;

enum : s32 {
  L_START,
  L_EXAMINE,
  L_NOTHING,
  L_FIRST,
  L_LATER,
  L_EVIDENCE,
  L_FINGER,
  L_NO_PRINT,
  L_TOO_MUCH,
  L_NOT_ENOUGH,
  L_REVEALED,
};
// Register 3's markers, one a stretch of the script.
enum : u32 {
  kFirst = 1,
  kLater,
  kMoved,
  kBack,
  kClosed,
  kChecked,
  kNoPrint,
  kTooMuch,
  kNotEnough,
  kRevealed,
  kFound,
  kCollated,
};
constexpr s32 kPoint = 5, kFlagType = 2, kFlagNo = 40;
constexpr s32 kCutNear = 10, kCutFar = 11, kHistoryValue = 7;
constexpr s32 kFingerKind = 2;
constexpr u32 kProfiles[] = {3, 5, 8};
constexpr s32 kPrintProfile = 8;

ScriptFixture story() {
  ScriptFixture s("sce01");
  s.label("start").text("S");
  // The place: point 5 with both labels and a story flag, point 6 marked,
  // two cuts shown from the first.
  s.label("examine").text("E").command(311, {L_NOTHING}).command(313, {0, kPoint, L_FIRST, L_LATER, kFlagType, kFlagNo});
  s.command(326, {0, 6, kFlagType, kFlagNo + 1}).command(355).command(312, {0, kCutNear}).command(312, {0, kCutFar});
  s.command(321, {0, kCutNear}).command(324).command(20, {3, kClosed}).text("e");
  s.label("nothing").text("N").command(20, {3, kClosed}).text("n");
  // The first look sets the flag; the menu brings the place back.
  s.label("first").text("F").command(20, {3, kFirst}).command(4, {L_EXAMINE});
  // The later look moves the camera closer; leaving walks it back, and
  // leaving once more closes the examination.
  s.label("later").text("L").command(20, {3, kLater}).command(315, {0, kCutNear, kCutFar, kHistoryValue});
  s.command(316).command(20, {3, kMoved}).command(324).command(20, {3, kBack}).command(324);
  s.command(20, {3, kClosed}).text("l");
  s.label("evidence").text("V").command(578, {10, 20, 30, 2}).command(579).command(20, {3, kChecked}).text("v");
  s.label("finger").text("P").command(556, {kFingerKind}).command(558, {L_NO_PRINT, L_TOO_MUCH, L_NOT_ENOUGH, L_REVEALED});
  s.command(583, {1}).command(557, {0}).command(20, {3, kFound}).command(561).command(20, {3, kCollated}).text("p");
  s.label("no print").text("0").command(20, {3, kNoPrint}).text("o");
  s.label("too much").text("1").command(20, {3, kTooMuch}).text("o");
  s.label("not enough").text("2").command(20, {3, kNotEnough}).text("o");
  s.label("revealed").text("3").command(20, {3, kRevealed}).text("o");
  return s;
}

sScenario* sce() { return sScenario::get(); }
sAppUnit* hub() { return sAppUnit::get(); }
uSubPanelCtrlGUI* panel() { return hub()->getSubPanelCtrlGUI().get(); }
uInvestigationGUI* inv() { return panel()->getInvestigationGUI(); }
uScriptPlayer* player() { return sce()->getScriptPlayer(1); }

class InvestigationCommandsRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ScenarioHarness::isAvailable()) GTEST_SKIP() << "no EGL context";
    // The fingerprint mode's archive, as the bundle ships it.
    ASSERT_TRUE(h.addBundleFiles({"archive/finger_eng.arc"}));
    row = h.addScript(story());
    // The dusting starts only for a row of the evidence table.
    ASSERT_TRUE(h.addBundleFiles({"table/APP_PARAM_INV_EVI.prp"}));
    ASSERT_TRUE(h.start());
    // The place's layout camera, with the cuts the script names.
    ASSERT_NE(h.onGameValue([] { return kxtest::ExamineCamera::start(kxtest::ExamineCamera::makeList(12, 8)); }),
              nullptr);
  }
  static const uAppMotionCamera* layoutCamera() { return uInvestigationGUI::getLayoutCamera(); }
  u32 marker() { return h.onGameValue([] { return sce()->mReg[3]; }); }
  bool reaches(u32 mark, u32 limit = 300) {
    return h.waitUntil([mark] { return sce()->mReg[3] == mark; }, limit);
  }
  // Until player 1 waits in command `id` at routine step `step`, the panel
  // standing in `state`.
  bool waitsIn(u32 id, u32 step, s32 state, u32 limit = 300) {
    return h.waitUntil(
        [=] {
          const uScriptPlayer* p = player();
          const uSubPanelCtrlGUI* c = panel();
          return p->mExtendRoutine == id && p->mRoutineNo == step && c->mState == state && !c->isStateChanging();
        },
        limit);
  }
  // The panel's one-frame event bits, as its state routine would raise them.
  void event(u32 word0) {
    h.onGame([=] { panel()->mEventFlag[0] |= word0; });
  }

  ScenarioHarness h;
  u32 row = 0;
};

TEST_F(InvestigationCommandsRoad, AnExaminationAnEvidenceCheckAndAFingerprintFromOneScript) {
  ASSERT_NE(h.onGameValue([] { return inv(); }), nullptr) << "the panel controller makes the investigation GUI";

  // ---- the examination ----
  ASSERT_TRUE(h.play(row, L_EXAMINE));
  ASSERT_TRUE(waitsIn(324, 2, 12));
  struct Set {
    s32 mode = 0, cut = -1, label = 0, later = 0, marker = 0;
    u32 cuts = 0;
  };
  const Set set = h.onGameValue([] {
    const uInvestigationGUI* g = inv();
    return Set{g->mMode, s32(layoutCamera()->mCut), g->mHit[kPoint].mNo, g->mHit[kPoint].mNoChecked, g->mHit[6].mState,
               g->mViewNum};
  });
  EXPECT_EQ(set.mode, uInvestigationGUI::MODE_EXAMINE);
  EXPECT_EQ(set.cut, kCutNear);
  EXPECT_EQ(set.label, L_FIRST);
  EXPECT_EQ(set.later, L_LATER);
  EXPECT_EQ(set.marker, 1);
  EXPECT_EQ(set.cuts, 2u);

  // The cursor on point 5, decided: its first label, its flag set on the way.
  h.onGame([] { inv()->mHitIndex = kPoint; });
  event(0x80000);
  ASSERT_TRUE(reaches(kFirst)) << "the first label";
  EXPECT_TRUE(h.onGameValue([] { return sAppFlag::get()->isFlag(kFlagType, kFlagNo); }));
  EXPECT_EQ(h.onGameValue([] { return sce()->mDetectivePhase; }), 1);

  // Back in the place, the same point: now its later label.
  ASSERT_TRUE(waitsIn(324, 2, 12));
  h.onGame([] { inv()->mHitIndex = kPoint; });
  event(0x80000);
  ASSERT_TRUE(reaches(kLater)) << "the later label";

  // The camera moves to the far cut and the examination resumes there.
  ASSERT_TRUE(reaches(kMoved));
  ASSERT_TRUE(waitsIn(324, 2, 12));
  struct Camera {
    s32 cut = -1, history = -2, to = -1, value = -1;
    bool moving = true;
  };
  auto camera = [&] {
    return h.onGameValue([] {
      const uInvestigationGUI* g = inv();
      return Camera{s32(layoutCamera()->mCut), g->getCameraHistoryIndex(), g->mViewHistory[0].cut, g->mViewHistory[0].tag,
                    g->isCameraMoveRoutine()};
    });
  };
  const Camera moved = camera();
  EXPECT_EQ(moved.cut, kCutFar);
  EXPECT_EQ(moved.history, 0);
  EXPECT_EQ(moved.to, kCutFar) << "the approach's cut";
  EXPECT_EQ(moved.value, kHistoryValue);
  EXPECT_FALSE(moved.moving);

  // Leaving walks the camera back first; the menu is told to resume.
  event(0x200000);
  bool walkedBack = false;
  ASSERT_TRUE(h.waitUntil(
      [&] {
        const uInvestigationGUI* g = inv();
        const uAppMotionCamera* c = layoutCamera();
        walkedBack = walkedBack || (g->isCameraMoveRoutine() && (c->mPaused ? c->mSavedSpeed : c->mSpeed) < 0.0f);
        return sce()->mReg[3] == kBack;
      },
      300));
  EXPECT_TRUE(walkedBack);
  const Camera back = camera();
  EXPECT_EQ(back.cut, kCutNear);
  EXPECT_EQ(back.history, -1);
  EXPECT_TRUE(h.onGameValue([] { return (sce()->mSceFlag & (1u << 17)) != 0; }));
  EXPECT_EQ(h.onGameValue([] { return sce()->mDetectivePhase; }), 1);

  // Leaving with nothing to walk back closes the examination.
  ASSERT_TRUE(waitsIn(324, 2, 12));
  event(0x200000);
  ASSERT_TRUE(reaches(kClosed));
  EXPECT_EQ(h.onGameValue([] { return sce()->mDetectivePhase; }), 5);

  // ---- the evidence check, decided with the shout ----
  ASSERT_TRUE(h.play(row, L_EVIDENCE));
  ASSERT_TRUE(waitsIn(579, 1, 66));
  EXPECT_EQ(h.onGameValue([] { return inv()->mShout; }), 1);
  EXPECT_TRUE(h.onGameValue([] { return inv()->mHasCustomAngle && inv()->mCustomAngle.z == 30.0f; }));
  // The evidence decide raises the panel's event and shows the shout.
  h.onGame([] {
    panel()->mEventFlag[0] |= 0x2000000;
    hub()->getObjectionGUI()->request(4, 0, 1);
  });
  bool heldForTheShout = false;
  ASSERT_TRUE(h.waitUntil(
      [&] {
        heldForTheShout = heldForTheShout || (player()->mRoutineNo == 3 && hub()->getObjectionGUI()->isPlaying());
        return sce()->mReg[3] == kChecked;
      },
      300));
  EXPECT_TRUE(heldForTheShout);
  EXPECT_FALSE(h.onGameValue([] { return hub()->getObjectionGUI()->isPlaying(); })) << "the shout has ended";

  // ---- the fingerprint detection, each print state ----
  h.onGame([] {
    for (u32 id : kProfiles) sce()->addProfile(id);
    hub()->getSubPanelCtrlGUI()->getButtonGUI()->setButtonKind(1);
  });
  struct Outcome {
    s32 state;
    u32 mark;
  } outcomes[] = {{0, kNoPrint}, {1, kTooMuch}, {2, kNotEnough}, {3, kRevealed}, {4, kFound}};
  for (const Outcome& o : outcomes) {
    SCOPED_TRACE(o.state);
    ASSERT_TRUE(h.play(row, L_FINGER));
    ASSERT_TRUE(waitsIn(557, 2, 65));
    EXPECT_TRUE(h.onGameValue([] {
      const uInvestigationGUI* g = inv();
      return g->mMode == uInvestigationGUI::MODE_FINGERPRINT && g->getEvidenceNo() == kFingerKind && g->mFingerLook &&
             sAppFlag::isSystemFlag(uInvestigationGUI::SYS_FLAG_FINGERPRINT) &&
             sAppResource::get()->isLoadedArchive(uInvestigationGUI::FINGER_ARCHIVE);
    }));
    h.frames(3);
    EXPECT_EQ(h.onGameValue([] { return player()->mRoutineNo; }), 2u) << "waits for the decision";
    // The fingerprint panel gives way to the plain one, then the powdered
    // print at the cursor is decided. A cursor look on the way picks again,
    // and without the evidence scene's camera it picks nothing: the print is
    // put under the cursor after.
    h.onGame([] { hub()->setStateSubPanelCtrlGUI(1); });
    ASSERT_TRUE(h.waitUntil([] { return panel()->mState == 1 && !panel()->isStateChanging(); }, 100));
    h.onGame([&] {
      uInvestigationGUI* g = inv();
      g->mHitIndex = 0;
      const std::vector<u32> candidates(std::begin(kProfiles), std::end(kProfiles));
      kxtest::setPrintState(
          kxtest::givePrints(g, {kxtest::printAt(0, o.state == 4 ? kPrintProfile : 0)}, candidates), 0, o.state);
      // The decide's dust burst: the detection waits for the pad's ready.
      g->mpEvidenceCursor.get()->startFingerDust();
      g->mIsDecided = 1;
    });
    ASSERT_TRUE(reaches(o.mark));
    EXPECT_EQ(h.onGameValue([] { return inv()->mIsCollating; }), o.state == 4);
  }
  EXPECT_EQ(h.onGameValue([] { return inv()->mExpectedProfile; }), s32(kPrintProfile));
  // Each of the five starts asked for the finger archive; list 1 holds it once.
  EXPECT_EQ(h.onGameValue([] {
              const sAppResource* resources = sAppResource::get();
              u32 held = 0;
              for (u32 i = 0; i < resources->getArchiveCount(sAppResource::LIST_MODE); ++i)
                if (const rArchive* a = resources->getArchive(sAppResource::LIST_MODE, i))
                  held += std::string(a->getPath()).find("finger") != std::string::npos;
              return held;
            }),
            1u);

  // ---- the collation: the last held file chosen ----
  ASSERT_TRUE(waitsIn(561, 4, 67));
  struct Cards {
    bool made = false;
    u32 persons = 0;
    s32 select = -1;
  };
  const Cards cards = h.onGameValue([] {
    const uInvestigationCheckGUI* c = inv()->getCheckGUI();
    return c ? Cards{c->isListReady(), u32(c->mListNum), c->mSelectIndex} : Cards{};
  });
  ASSERT_TRUE(cards.made);
  EXPECT_EQ(cards.persons, 3u);
  EXPECT_EQ(cards.select, 0) << "the middle card shows the first";
  h.onGame([] { inv()->getCheckGUI()->mSelectIndex = 2; });
  event(0x40);
  ASSERT_TRUE(reaches(kCollated));
  struct After {
    s32 kind = 0, id = 0;
    bool released = false;
    u8 collation = 1;
    u32 powder = 1;
    s32 state = 0;
  };
  const After after = h.onGameValue([] {
    const uInvestigationGUI* g = inv();
    return After{sce()->mShowKind, sce()->mShowId, g->getCheckGUI() == nullptr, g->mIsCollating, g->mPowderCount,
                 panel()->mState};
  });
  EXPECT_EQ(after.kind, 1);
  EXPECT_EQ(after.id, kPrintProfile) << "the chosen person file";
  EXPECT_TRUE(after.released) << "a match ends the collation";
  EXPECT_EQ(after.collation, 0);
  EXPECT_EQ(after.powder, 0u);
  EXPECT_EQ(after.state, 1);
}

}  // namespace
