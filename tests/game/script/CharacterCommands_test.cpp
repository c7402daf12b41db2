// The character commands on the script player's road, as the fade commands
// are tested: a label per case typed by player 1, with the scenario's scene
// holding bare characters the case puts in its slots, the state before and
// after, and the frames the text stood paused. The character table names a
// character file (one joint, one motion) for the ids the scene itself adds.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/sResource.h"
#include "engine/model/rModel.h"
#include "engine/model/rMotionList.h"
#include "game/character/rCharacter.h"
#include "game/character/uCharacter.h"
#include "game/character/uScene.h"
#include "game/court/uGadgetGUI.h"
#include "game/framework/sAppCamera.h"
#include "game/framework/sAppFade.h"
#include "game/framework/sAppFilter.h"
#include "game/framework/sAppFlag.h"
#include "game/framework/sAppSound.h"
#include "game/framework/sAppUnit.h"
#include "game/framework/uAppMotionCamera.h"
#include "game/script/cGUIObjScript.h"
#include "game/script/sScenario.h"
#include "game/script/uMsgWndGUI.h"
#include "game/script/uScriptPlayer.h"
#include "tests/game/script/ScriptCommandFixture.h"
#include "tests/support/KxSoundCalls.h"
#include "tools/builders/AppParamTables.h"
#include "tools/builders/LmtBuilder.h"
#include "tools/builders/ModBuilder.h"
#include "tools/builders/ScriptFixture.h"

namespace {

// Declared ahead because the tables' function pointers take the fixture by reference, while the
// fixture reads the tables to write its script, so neither side can be defined without naming the
// other.
class CharacterCommandsTest;

// One command run on a cleared stage. `before` prepares the state and `after` checks the result;
// either may be null, as EachCommand tests both before calling. `args` goes to the script as the
// command's arguments, so its order must match what the command reads.
struct Case {
  const char* what;
  s32 id;
  std::vector<s32> args;
  void (*before)(CharacterCommandsTest&);
  // Compared for equality with what runCase returns, so a command that goes on one frame too early
  // fails just like one that hangs.
  s32 waitFrames;
  void (*after)(CharacterCommandsTest&);
};

// A case whose state `change` alters at the end of frame `at` of the run.
struct Stepped {
  const char* what;
  s32 id;
  std::vector<s32> args;
  // Unlike in Case, `before` and `change` must both be set here: the test calls them without a
  // null check.
  void (*before)(CharacterCommandsTest&);
  // Compared with the frame number runCase hands its callback. A value the run does not reach
  // would leave `change` uncalled and the wait unbroken.
  u32 at;
  void (*change)(CharacterCommandsTest&);
  s32 waitFrames;
};

// The tables are functions because their lambdas use the fixture's members and so must follow the
// class, while writeFiles inside the class already walks them.
const std::vector<Case>& cases();
const std::vector<Stepped>& steppedCases();
constexpr u32 kJumpLabel = 1;  // sets register 2 to 7, then the case's marker
// Labels count up in the order the script is written, with "jumped" at 1 and the cases after it.
// Entry n of cases() is therefore label 2 + n: "nothing" (n = 0) is label 2 and "absent: alpha
// wait" (n = 1) is label 3.
constexpr u32 kFirstCase = 2;
constexpr s32 kChr = 10;  // the character most cases put on stage
// The bench commands 208, 213 and 262 take no character id. The cases expect 84 on stage, or 90
// when the scene's layout number is 4, so both need files.
constexpr s32 kBench = 84, kBenchListed = 90;
// The ids with a character file, so the scene can add them itself.
const std::vector<s32> kFiled = {kChr, 11, 4, kBench, kBenchListed};

// All cases of one test run in the same world, one after the other. Whatever a case changes stays
// until clearStage or the next case's `before` undoes it.
class CharacterCommandsTest : public kxtest::ScriptCommandFixture {
 protected:
  Systems systems() const override { return {.cameras = true, .fade = true}; }
  void writeFiles() override {
    AppParamTables::Rows bg;
    for (u32 i = 0; i < 8; ++i)
      bg.push_back({{"path", "layout\\l" + std::to_string(i)}, {"archive", "archive\\bg" + std::to_string(i)}});
    ASSERT_TRUE(AppParamTables::writeFile(native, "APP_PARAM_ID_BG", bg));
    AppParamTables::Rows chr;
    // Each row gets a name of its own, c0, c1 and so on, but only the ids in kFiled have files
    // behind them. A case that lets a command add a character by itself, with no `before` putting
    // it there, has to use one of those ids.
    for (u32 n = 0; n < uScene::CHARACTER_ROW_NUM; ++n)
      chr.push_back({{"fileName", "c" + std::to_string(n)},
                     {"folderPath", "chr"},
                     {"archive", "archive\\chr" + std::to_string(n)}});
    ASSERT_TRUE(AppParamTables::writeFile(native, "APP_PARAM_ID_CHARACTER", chr));
    writeActorFiles(kFiled);
    // The order written here is a contract with the tests, which compute labels from the table
    // sizes: "jumped", then cases(), then steppedCases(), then the two speaker labels. A new label
    // put between these groups shifts the ones after it; a new table entry is followed
    // automatically.
    writeCaseScript([](ScriptFixture& s) {
      // A jump here leaves the case's own road, so this label writes kEndMarker to register 3
      // itself; the run would not see its end otherwise. Register 2 tells the two roads apart: 7
      // after the jump, 0 without it.
      s.label("jumped").command(20, {2, 7}).command(20, {3, kEndMarker}).text("J");
      for (const Case& c : cases()) addCase(s, c.what, u32(c.id), c.args);
      for (const Stepped& c : steppedCases()) addCase(s, c.what, u32(c.id), c.args);
      // Command 41 after command 139, and alone.
      endCase(s.label("speaker after a stop wait").text("A").command(139, {kChr}).command(41, {kChr, 0}));
      addCase(s, "speaker alone", 41, {kChr, 0});
    });
  }
  void SetUp() override {
    ScriptCommandFixture::SetUp();
    // A failed ASSERT returns only from the function it stands in, so a failure in the base SetUp
    // still comes back here and has to be asked for before the scene is touched.
    if (!render || HasFatalFailure()) return;
    // Kept because some cases overwrite the layout number (3 for the position case, 4 for the
    // listed bench); clearStage puts these first values back.
    layoutNo = scene()->mLayoutNo;
    bgNo = scene()->mBgNo;
  }
  // The camera outlives the single case: showCamera makes it once and clearStage leaves it alone,
  // so it is taken down here. The frame runs after the kill, with the fixture's reference already
  // dropped.
  void releaseOwn() override {
    if (camera) camera->kill();
    camera = nullptr;
    frame();
  }

 public:  // the case table reaches the fixture
  // Null when the id is not on stage, which is how the cases check that a character has left or
  // was not added.
  uCharacter* chr(s32 id = kChr) const { return scene()->getCharacter(id, 0); }
  // Runs before each case rather than after it, so `after` still sees the state the command left.
  // It resets characters, gadget, layout, background and fades only. Scenario flags, archive
  // requests and the camera's values are not touched, so a case that depends on those sets them in
  // its own `before`.
  void clearStage() {
    for (u32 slot = 0; slot < uScene::CHARACTER_SLOT_NUM; ++slot) {
      if (uCharacter* c = scene()->getCharacterBySlot(s32(slot))) c->kill();
      // Emptied by hand right after the kill, so a lookup finds nobody in the slot from here on,
      // whenever the killed unit itself goes.
      scene()->setCharacterSlot(slot, nullptr);
    }
    if (units->isExistGadgetGUI()) units->deleteGadgetGUI();
    if (carrier) carrier->kill();
    carrier = nullptr;
    scene()->mLayoutNo = layoutNo;
    scene()->mBgNo = bgNo;
    // The black cover case leaves the master fade at 1, and the case after it expects 0 from a
    // command that does nothing. Without this it would read its predecessor's cover.
    fade->clearAll(true);
    frame();
  }
  // The gadget hangs on its carrier, character 87; without one it goes at its next move.
  uGadgetGUI* addGadget() {
    // The gadget is not created directly: adding character 87 brings it, and it is then read back
    // from the unit system, null if none came. The carrier is stored so that clearStage can kill
    // it.
    carrier = kxCast<uCharacter>(units->addCharacter(87, 87, nullptr));
    return units->isExistGadgetGUI() ? units->getGadgetGUI().get() : nullptr;
  }
  cUnitRef<uCharacter> carrier;
  // A motion camera the camera system shows.
  uAppMotionCamera* showCamera() {
    // Made on the first call and reused later, so cut and speed may still hold an earlier case's
    // values. A case that checks them has to set its own start values.
    if (!camera) {
      camera = new uAppMotionCamera;
      EXPECT_TRUE(units->addUnit(camera.get(), sAppUnit::LINE_CAMERA, 0));
    }
    cameras->setCamera(camera.get());
    return camera.get();
  }
  // The bench wait cases read mValue.x as the cover: 0 is none, 1 is full. Command 209 with its
  // fade switch on reaches 1 for display 0 and stays at 0 for display 2.
  uMasterFader* master() const { return fade->mpMasterFader[APP_DISP_M].get(); }
  // Only the operation's name and its first argument are compared. The log is cleared before each
  // case, so a match comes from the case being run.
  bool called(const char* op, s32 a0) {
    for (const kxtest::SoundCall& c : kxtest::soundCalls(sound).calls())
      if (std::string(c.op) == op && c.args[0] == a0) return true;
    return false;
  }
  // Looks for a stream fade with first argument 0 and the given milliseconds as the third; the
  // second argument is not compared.
  bool stopped(s32 ms) {
    for (const kxtest::SoundCall& c : kxtest::soundCalls(sound).calls())
      if (std::string(c.op) == "stopStreamFade" && c.args[0] == 0 && c.args[2] == ms) return true;
    return false;
  }

  cUnitRef<uAppMotionCamera> camera;
  s32 layoutNo = uScene::LAYOUT_NONE;
  s32 bgNo = 0;
};

void onStage(CharacterCommandsTest& t) { t.add(kChr); }
// All three effects start switched on, so finding them off afterwards shows that the command
// turned them off and not that they were off to begin with.
void effectsOn(CharacterCommandsTest& t) {
  uCharacter* c = t.add(kChr);
  c->mBgmCtrl.mEnable = true;
  c->mQuakeCtrl.setEnable(true);
  c->mFlashCtrl.setEnable(true);
}
void requestsSet(CharacterCommandsTest& t) {
  uCharacter* c = t.add(kChr);
  // Bits 1, 2 and 9 are the requests a reset has to clear; bit 4 is a control that must survive
  // it. The flags gain 0x216 here, and after the reset 0x206 must be gone and 0x10 still set.
  c->mFlags |= 1u << 1 | 1u << 2 | 1u << 9 | 1u << 4;
  c->mMinSeVolRate = 0.5f;
  c->mIsSeForceFadeOut = true;
}
void expectRequestsReset(const uCharacter* c) {
  ASSERT_TRUE(c);
  EXPECT_EQ(c->mFlags & (1u << 1 | 1u << 2 | 1u << 9), 0u);
  EXPECT_TRUE(c->mFlags & (1u << 4));
  EXPECT_FLOAT_EQ(c->mMinSeVolRate, 0.0f);
  EXPECT_FALSE(c->mIsSeForceFadeOut);
}

const std::vector<Case>& cases() {
  static const std::vector<Case> table = {
      {"nothing", 124, {}, nullptr, 0, nullptr},
      // an absent character: nothing, no wait
      {"absent: alpha wait", 138, {kChr}, nullptr, 0, nullptr},
      {"absent: idle wait", 144, {kChr}, nullptr, 0, nullptr},
      {"absent: action when idle", 143, {kChr, 3}, nullptr, 0, nullptr},
      {"absent: exit with music", 162, {kChr, 1}, nullptr, 0,
       [](CharacterCommandsTest& t) { EXPECT_FALSE(t.stopped(2000)); }},
      {"absent: action with effects", 164, {kChr, 5, 1, 3, 7, 1, 1, 1}, nullptr, 0, nullptr},

      {"flag bit 11", 128, {kChr, 1}, onStage, 0,
       [](CharacterCommandsTest& t) { EXPECT_TRUE(t.chr()->mFlags & (1u << 11)); }},
      {"talking with SE", 151, {kChr, 1},
       [](CharacterCommandsTest& t) { t.add(kChr)->setSePlayFlag(false); }, 0,
       [](CharacterCommandsTest& t) {
         EXPECT_TRUE(t.chr()->mFlags & (1u << 4));
         EXPECT_TRUE(t.chr()->isPlayable());
       }},
      {"talking off", 150, {kChr, 0}, [](CharacterCommandsTest& t) { t.add(kChr)->mFlags |= 1u << 4; }, 0,
       [](CharacterCommandsTest& t) { EXPECT_FALSE(t.chr()->mFlags & (1u << 4)); }},

      // character, action, extra switch, extra kind, extra row, BGM, quake, flash
      {"action with effects", 164, {kChr, 5, 1, 3, 7, 1, 1, 0}, onStage, 0,
       [](CharacterCommandsTest& t) {
         // The arguments 5, 1, 3, 7, 1, 1, 0 after the character arrive as action 5, extra sound
         // on, kind 3, row 7, BGM on, quake on, flash off. Row 7 goes to both sound controllers,
         // the kind to mSeCtrl alone.
         const uCharacter* c = t.chr();
         EXPECT_EQ(c->mAction, 5);
         EXPECT_TRUE(c->mSeCtrl.mPlayFlag && c->mSeCtrl.mExtraFlag);
         EXPECT_EQ(c->mSeCtrl.mExtraKind, 3u);
         EXPECT_EQ(c->mSeCtrl.mExtraRow, 7);
         EXPECT_TRUE(c->mStrmSeCtrl.mPlayFlag && c->mStrmSeCtrl.mExtraFlag);
         EXPECT_EQ(c->mStrmSeCtrl.mExtraNo, 7);
         EXPECT_TRUE(c->mBgmCtrl.mEnable);
         EXPECT_TRUE(c->mQuakeCtrl.isEnable());
         EXPECT_FALSE(c->mFlashCtrl.isEnable());
       }},
      {"action with effects, sounds off", 165, {kChr, 5, 1, 3, 7, 0, 0, 1}, onStage, 0,
       [](CharacterCommandsTest& t) {
         // Command 165 takes the same arguments as 164 but leaves both play flags off, even with
         // the extra switch at 1. The flash argument still counts.
         EXPECT_FALSE(t.chr()->mSeCtrl.mPlayFlag);
         EXPECT_FALSE(t.chr()->mStrmSeCtrl.mPlayFlag);
         EXPECT_TRUE(t.chr()->mFlashCtrl.isEnable());
       }},
      {"silent action", 163, {kChr, 4}, effectsOn, 0,
       [](CharacterCommandsTest& t) {
         const uCharacter* c = t.chr();
         EXPECT_EQ(c->mAction, 4);
         EXPECT_FALSE(c->mSeCtrl.mPlayFlag || c->mStrmSeCtrl.mPlayFlag);
         EXPECT_FALSE(c->mBgmCtrl.mEnable || c->mQuakeCtrl.isEnable() || c->mFlashCtrl.isEnable());
       }},
      {"action when idle", 143, {kChr, 4}, effectsOn, 0,
       [](CharacterCommandsTest& t) {
         // Differs from command 163 in the sound: the effects go off in both, but here the SE flag
         // stays on.
         EXPECT_EQ(t.chr()->mAction, 4);
         EXPECT_TRUE(t.chr()->mSeCtrl.mPlayFlag);
         EXPECT_FALSE(t.chr()->mBgmCtrl.mEnable);
       }},
      {"action when idle waits for the fade", 143, {kChr, 4},
       [](CharacterCommandsTest& t) { t.add(kChr)->setAlphaFadeIn(10.0f); }, 9,
       [](CharacterCommandsTest& t) { EXPECT_EQ(t.chr()->mAction, 4); }},
      {"action if other", 145, {kChr, 2}, onStage, 0, [](CharacterCommandsTest& t) { EXPECT_EQ(t.chr()->mAction, 2); }},
      {"action direct with SE", 147, {kChr, 6}, onStage, 0,
       [](CharacterCommandsTest& t) {
         EXPECT_EQ(t.chr()->mAction, 6);
         EXPECT_TRUE(t.chr()->mSeCtrl.mPlayFlag);
       }},
      {"action direct without SE", 148, {kChr, 6}, onStage, 0,
       [](CharacterCommandsTest& t) { EXPECT_FALSE(t.chr()->mSeCtrl.mPlayFlag); }},

      {"alpha 150 percent", 170, {kChr, 150}, onStage, 0,
       [](CharacterCommandsTest& t) { EXPECT_FLOAT_EQ(t.chr()->mAlphaFadeCtrl.getBaseAlpha(), 1.0f); }},
      {"alpha -20 percent", 170, {kChr, -20}, onStage, 0,
       [](CharacterCommandsTest& t) { EXPECT_FLOAT_EQ(t.chr()->mAlphaFadeCtrl.getBaseAlpha(), 0.0f); }},
      {"alpha fade out", 157, {kChr, 0, 5}, onStage, 0,
       [](CharacterCommandsTest& t) { EXPECT_TRUE(t.chr()->mAlphaFadeCtrl.isActive()); }},
      {"alpha wait", 138, {kChr}, [](CharacterCommandsTest& t) { t.add(kChr)->setAlphaFadeOut(6.0f); }, 5, nullptr},

      {"reset action requests", 160, {kChr}, requestsSet, 0,
       [](CharacterCommandsTest& t) { expectRequestsReset(t.chr()); }},
      {"timed wait, then reset", 126, {10, kChr}, requestsSet, 5,
       [](CharacterCommandsTest& t) { expectRequestsReset(t.chr()); }},
      {"timed wait for character 59", 127, {10},
       [](CharacterCommandsTest& t) {
         requestsSet(t);
         // Command 127 carries no character id, so the character requestsSet put on stage is
         // renamed to the one it looks for. The rename comes last because a lookup by kChr no
         // longer finds it.
         t.chr()->mId = 59;
       },
       5, [](CharacterCommandsTest& t) { expectRequestsReset(t.chr(59)); }},

      {"remove at once", 141, {kChr, 0, 0}, onStage, 0, [](CharacterCommandsTest& t) { EXPECT_FALSE(t.chr()); }},
      {"exit with music", 162, {kChr, 1, 0}, onStage, 73,
       [](CharacterCommandsTest& t) {
         EXPECT_FALSE(t.chr());
         EXPECT_TRUE(t.stopped(2000));
       }},
      // character, appearance, position, fade switch, short-time index
      {"on stage already", 140, {kChr, 1, 5, 1, 2},
       [](CharacterCommandsTest& t) { t.add(kChr)->mStagePos = 2; }, 0,
       [](CharacterCommandsTest& t) { EXPECT_EQ(t.chr()->mStagePos, 2); }},
      {"clearing the place when on stage already", 142, {kChr, 1, 5, 0, 0},
       [](CharacterCommandsTest& t) {
         t.add(kChr)->mStagePos = 2;
         t.add(11)->mStagePos = 5;
       },
       0,
       [](CharacterCommandsTest& t) {
         // The other character is cleared from position 5 even though kChr is already on stage at
         // 2 and is not entering.
         EXPECT_TRUE(t.chr());
         EXPECT_FALSE(t.chr(11));
       }},
      {"an id without a table row does not stay waiting", 140, {300, 1, 5, 1, 2}, nullptr, 1,
       [](CharacterCommandsTest& t) { EXPECT_FALSE(t.chr(300)); }},
      {"archive load ends with its flag cleared", 152, {12, 5},
       [](CharacterCommandsTest&) { sAppFlag::get()->onFlag(0, 117); }, 0,
       [](CharacterCommandsTest&) { EXPECT_FALSE(sAppFlag::get()->isFlag(0, 117)); }},
      {"lip sync off", 169, {0}, nullptr, 0,
       [](CharacterCommandsTest& t) { EXPECT_TRUE(t.scenario->mSceFlag & (1u << 26)); }},
      {"lip sync on", 169, {1}, [](CharacterCommandsTest& t) { t.scenario->mSceFlag |= 1u << 26; }, 0,
       [](CharacterCommandsTest& t) { EXPECT_FALSE(t.scenario->mSceFlag & (1u << 26)); }},

      // character, SE kind and number the next action change stops
      {"sounds to stop", 125, {kChr, 3, 7}, onStage, 0,
       [](CharacterCommandsTest& t) {
         // The kind, 3, is kept by mSeCtrl only, while the number, 7, goes to both controllers.
         const uCharacter* c = t.chr();
         EXPECT_EQ(c->mSeCtrl.mStopKind, 3u);
         EXPECT_EQ(c->mSeCtrl.mStopNo, 7);
         EXPECT_TRUE(c->mSeCtrl.mStopFlag);
         EXPECT_EQ(c->mStrmSeCtrl.mStopNo, 7);
         EXPECT_TRUE(c->mStrmSeCtrl.mStopFlag);
       }},
      {"material variant", 156, {kChr, 3}, onStage, 0,
       [](CharacterCommandsTest& t) { EXPECT_EQ(t.chr()->mPatternReq, 3); }},
      {"material variant of character 4", 168, {2}, [](CharacterCommandsTest& t) { t.add(4); }, 0,
       [](CharacterCommandsTest& t) { EXPECT_EQ(t.chr(4)->mPatternReq, 2); }},
      {"absent: stop wait", 139, {kChr}, nullptr, 0, nullptr},
      {"absent: playing wait", 159, {kChr}, nullptr, 0, nullptr},
      {"absent: no jump", 158, {kChr, kJumpLabel}, nullptr, 0,
       [](CharacterCommandsTest& t) { EXPECT_EQ(t.scenario->mReg[2], 0u); }},
      {"stop wait on an idle character", 139, {kChr}, onStage, 0,
       [](CharacterCommandsTest& t) { EXPECT_TRUE(t.chr()->mMotionCtrl.isStopRequested()); }},
      {"playing wait on a still character", 159, {kChr}, onStage, 0, nullptr},
      {"jump when on stage", 158, {kChr, kJumpLabel}, onStage, 0,
       [](CharacterCommandsTest& t) { EXPECT_EQ(t.scenario->mReg[2], 7u); }},

      // The family of 1: its alternate 3 and the costumes 126, 133 with their alternates.
      {"unload a family", 153, {1},
       [](CharacterCommandsTest& t) {
         // Rows 2 and kChr lie outside the family and are requested as controls: an unload that
         // dropped everything would fail on them.
         for (s32 row : {1, 3, 126, 129, 133, 136, 2, kChr}) t.scene()->requestCharacterArchive(row);
       },
       0,
       [](CharacterCommandsTest& t) {
         for (s32 row : {1, 3, 126, 129, 133, 136}) EXPECT_FALSE(t.scene()->isCharacterArchiveRequested(row)) << row;
         EXPECT_TRUE(t.scene()->isCharacterArchiveRequested(2));
         EXPECT_TRUE(t.scene()->isCharacterArchiveRequested(kChr));
       }},
      {"unload releases the SE kind", 153, {kChr}, [](CharacterCommandsTest& t) { t.scene()->requestCharacterArchive(kChr); },
       0,
       [](CharacterCommandsTest& t) {
         EXPECT_FALSE(t.scene()->isCharacterArchiveRequested(kChr));
         // The SE kind is the character's id plus 31, so 41 for character 10.
         EXPECT_TRUE(t.called("releaseSe", kChr + 31));
       }},
      {"unload every character", 161, {},
       [](CharacterCommandsTest& t) {
         for (s32 row : {0, 1, kChr, 156}) t.scene()->requestCharacterArchive(row);
       },
       0,
       [](CharacterCommandsTest& t) {
         for (s32 row : {0, 1, kChr, 156}) EXPECT_FALSE(t.scene()->isCharacterArchiveRequested(row)) << row;
       }},

      {"gadget sequence", 167, {5}, [](CharacterCommandsTest& t) { t.addGadget(); }, 0,
       [](CharacterCommandsTest& t) { EXPECT_EQ(t.units->getGadgetGUI()->mSequenceIndex, 5); }},
      {"absent: gadget sequence", 167, {5}, nullptr, 0, nullptr},
      {"absent: gadget wait", 171, {}, nullptr, 0, nullptr},
      {"gadget wait on a settled gadget", 171, {}, [](CharacterCommandsTest& t) { t.addGadget(); }, 0, nullptr},

      // character, appearance, position, fade switch, short-time index
      {"on stage with a fade", 140, {kChr, 1, 5, 1, 2}, nullptr, 6,
       [](CharacterCommandsTest& t) {
         // With no `before`, the scene adds the character from its own file. The pause of 6 frames
         // covers the fade, which is over when the text goes on; with the fade switch at 0 the
         // same entrance takes 1 frame.
         ASSERT_TRUE(t.chr());
         EXPECT_EQ(t.chr()->mStagePos, 5);
         EXPECT_FALSE(t.chr()->mAlphaFadeCtrl.isActive());
         EXPECT_TRUE(t.chr()->isPlayable());
       }},
      {"on stage at once", 140, {kChr, 1, 5, 0, 0}, nullptr, 1,
       [](CharacterCommandsTest& t) { EXPECT_TRUE(t.chr()); }},
      {"position 40 stands at 6 in layout 3", 149, {kChr, 1, 40, 0, 0},
       [](CharacterCommandsTest& t) { t.scene()->mLayoutNo = 3; }, 1,
       [](CharacterCommandsTest& t) {
         ASSERT_TRUE(t.chr());
         EXPECT_EQ(t.chr()->mStagePos, 6);
         EXPECT_TRUE(t.chr()->mFlags & uCharacter::FLAG_DIRECT);
       }},
      {"on stage unseen", 194, {kChr, 1, 5, 1, 2}, nullptr, 1,
       [](CharacterCommandsTest& t) {
         // The same arguments as the entrance with a fade, but the text goes on after 1 frame with
         // the character present at alpha 0.
         ASSERT_TRUE(t.chr());
         EXPECT_FLOAT_EQ(t.chr()->mAlphaFadeCtrl.getValue(), 0.0f);
       }},
      {"clearing the place, then on stage", 142, {kChr, 1, 5, 0, 0},
       [](CharacterCommandsTest& t) { t.add(11)->mStagePos = 5; }, 1,
       [](CharacterCommandsTest& t) {
         EXPECT_FALSE(t.chr(11));
         ASSERT_TRUE(t.chr());
         EXPECT_EQ(t.chr()->mStagePos, 5);
       }},

      // the bench character: appearance (1 hidden)
      {"bench entrance", 208, {0},
       [](CharacterCommandsTest& t) {
         // Cut 3 and speed 0.5 are chosen to differ from the 24 and 1.0 expected afterwards.
         // showCamera has to come first, since it fills the `camera` the next line uses.
         t.showCamera()->mCut = 3;
         t.camera->mSpeed = 0.5f;
       },
       1,
       [](CharacterCommandsTest& t) {
         EXPECT_EQ(t.camera->mCut, 24u);
         EXPECT_FLOAT_EQ(t.camera->mSpeed, 1.0f);
         const uCharacter* c = t.chr(kBench);
         ASSERT_TRUE(c);
         EXPECT_EQ(c->mStagePos, 5);
         EXPECT_TRUE(c->isPlayable());
         EXPECT_TRUE(c->mFlags & (1u << 11));
         EXPECT_TRUE(c->getTrans() && c->isShown());
         EXPECT_FALSE(c->mBgmCtrl.mEnable);
       }},
      {"bench entrance in a listed background", 208, {1}, [](CharacterCommandsTest& t) { t.scene()->mLayoutNo = 4; },
       1,
       [](CharacterCommandsTest& t) {
         EXPECT_TRUE(t.chr(kBenchListed));
         EXPECT_FALSE(t.chr(kBench));
       }},
      {"bench added with music", 213, {0}, nullptr, 0,
       [](CharacterCommandsTest& t) {
         ASSERT_TRUE(t.chr(kBench));
         EXPECT_TRUE(t.chr(kBench)->mBgmCtrl.mEnable);
       }},
      // appearance, BGM enable, second enable
      {"bench added, second enable only", 262, {0, 0, 1}, nullptr, 0,
       [](CharacterCommandsTest& t) {
         // The second argument switches mEnable and the third mStopStrmSe. This case and the next
         // set one each, so swapped arguments would fail both.
         ASSERT_TRUE(t.chr(kBench));
         EXPECT_FALSE(t.chr(kBench)->mBgmCtrl.mEnable);
         EXPECT_TRUE(t.chr(kBench)->mBgmCtrl.mStopStrmSe);
       }},
      {"bench added, music only", 262, {0, 1, 0}, nullptr, 0,
       [](CharacterCommandsTest& t) {
         ASSERT_TRUE(t.chr(kBench));
         EXPECT_TRUE(t.chr(kBench)->mBgmCtrl.mEnable);
         EXPECT_FALSE(t.chr(kBench)->mBgmCtrl.mStopStrmSe);
       }},
      // fade switch, fade type, display, fade-time index
      {"bench wait for its fade, no master fade", 209, {0, 1, 0, 2},
       [](CharacterCommandsTest& t) { t.add(kBench)->setAlphaFadeIn(10.0f); }, 9,
       [](CharacterCommandsTest& t) { EXPECT_FLOAT_EQ(t.master()->mValue.x, 0.0f); }},
      {"bench wait, then a black cover", 209, {1, 1, 0, 2}, nullptr, 15,
       [](CharacterCommandsTest& t) { EXPECT_FLOAT_EQ(t.master()->mValue.x, 1.0f); }},
      {"bench wait, a display above 1 does nothing", 209, {1, 1, 2, 2}, nullptr, 1,
       [](CharacterCommandsTest& t) { EXPECT_FLOAT_EQ(t.master()->mValue.x, 0.0f); }},
  };
  return table;
}

// A fade of 100 frames outlasts the change at frame 3 by far, so a wait that ends at 3 or 4 was
// ended by the change and not by the fade.
void busy(CharacterCommandsTest& t) { t.add(kChr)->setAlphaFadeIn(100.0f); }
void stopPoint(CharacterCommandsTest& t) { t.chr()->mMotionCtrl.mStopPoint = 1; }
void busyGadget(CharacterCommandsTest& t) { t.addGadget()->mIsBusy = 1; }

const std::vector<Stepped>& steppedCases() {
  static const std::vector<Stepped> table = {
      {"stop point with the window open", 139, {kChr}, busy, 3, stopPoint, 4},
      {"stop point with the window shut", 139, {kChr},
       [](CharacterCommandsTest& t) {
         // With the same change at frame 3, the wait is 4 frames when the window is open and 3
         // when it is shut; closing it here is the only difference between the two entries.
         busy(t);
         t.units->getMsgWndGUI()->close(true);
       },
       3, stopPoint, 3},
      {"stop wait until idle", 139, {kChr},
       [](CharacterCommandsTest& t) {
         uCharacter* c = t.add(kChr);
         // An action that differs from the previous one keeps the character from counting as idle
         // without any fade running. The change makes the two equal again, and the wait ends in
         // that frame.
         c->mPrevAction = c->mAction + 1;
       },
       3, [](CharacterCommandsTest& t) { t.chr()->mPrevAction = t.chr()->mAction; }, 3},
      {"playing until it stops", 159, {kChr}, [](CharacterCommandsTest& t) { t.add(kChr)->mMotionCtrl.mIsPlaying = 1; },
       3, [](CharacterCommandsTest& t) { t.chr()->mMotionCtrl.mIsPlaying = 0; }, 3},
      {"playing until it leaves", 159, {kChr}, [](CharacterCommandsTest& t) { t.add(kChr)->mMotionCtrl.mIsPlaying = 1; },
       3, [](CharacterCommandsTest& t) { t.chr()->kill(); }, 3},
      {"gadget busy until it settles", 171, {}, busyGadget, 3,
       [](CharacterCommandsTest& t) { t.units->getGadgetGUI()->mIsBusy = 0; }, 3},
      {"gadget busy until it goes", 171, {}, busyGadget, 3,
       [](CharacterCommandsTest& t) { t.units->deleteGadgetGUI(); }, 3},
  };
  return table;
}

TEST_F(CharacterCommandsTest, EachCommand) {
  if (!render) GTEST_SKIP() << "no GL";
  for (u32 n = 0; n < cases().size(); ++n) {
    const Case& c = cases()[n];
    SCOPED_TRACE(c.what);
    clearStage();
    // Cleared after clearStage, so sounds caused by taking down the last case's characters are not
    // credited to this one.
    kxtest::soundCalls(sound).clear();
    if (c.before) c.before(*this);
    if (HasFatalFailure()) return;
    EXPECT_EQ(runCase(kFirstCase + n), c.waitFrames);
    if (c.after) c.after(*this);
  }
}

TEST_F(CharacterCommandsTest, WaitsEndWhenTheirStateChanges) {
  if (!render) GTEST_SKIP() << "no GL";
  // The stepped labels follow directly after the cases, so the first is 2 plus the number of
  // cases.
  const u32 first = kFirstCase + u32(cases().size());
  for (u32 n = 0; n < steppedCases().size(); ++n) {
    const Stepped& c = steppedCases()[n];
    SCOPED_TRACE(c.what);
    clearStage();
    c.before(*this);
    if (HasFatalFailure()) return;
    EXPECT_EQ(runCase(first + n, 600, [&](u32 frame) {
                if (frame == c.at) c.change(*this);
              }),
              c.waitFrames);
    // One entry shuts the window and clearStage does not reopen it. Open is the state the first
    // entry's 4 frames depend on, so it is restored after each run.
    units->getMsgWndGUI()->open(true);
  }
}

}  // namespace

namespace {

TEST_F(CharacterCommandsTest, AStopWaitLetsTheNextSpeakerOpenTheWindowAtOnce) {
  if (!render) GTEST_SKIP() << "no GL";
  // The two speaker labels come last in the script: n = 0 runs command 41 behind a stop wait, n =
  // 1 runs it alone.
  const u32 first = kFirstCase + u32(cases().size() + steppedCases().size());
  s32 waits[2] = {};
  for (u32 n = 0; n < 2; ++n) {
    clearStage();
    add(kChr);
    // Shut beforehand, so finding the window open at the end shows that the command opened it.
    units->getMsgWndGUI()->close(true);
    waits[n] = runCase(first + n);
    EXPECT_TRUE(units->getMsgWndGUI()->isOpen()) << n;
  }
  // After a stop wait the window opens without pausing the text; alone, the command makes the text
  // wait. The second check asks only for some wait, not for an exact number of frames.
  EXPECT_EQ(waits[0], 0);
  EXPECT_GT(waits[1], 0);
  units->getMsgWndGUI()->open(true);
}

}  // namespace
