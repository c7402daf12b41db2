// The character commands on the script player's road, as the fade commands
// are tested: a label per case typed by player 1, with the scenario's scene
// holding bare characters the case puts in its slots, the state before and
// after, and the frames the text stood paused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/character/uCharacter.h"
#include "game/character/uScene.h"
#include "game/framework/sAppFlag.h"
#include "game/framework/sAppSound.h"
#include "game/framework/sAppUnit.h"
#include "game/script/cGUIObjScript.h"
#include "game/script/sScenario.h"
#include "game/script/uMsgWndGUI.h"
#include "game/script/uScriptPlayer.h"
#include "tests/game/framework/ScriptGameFixture.h"
#include "tests/support/KxSoundCalls.h"
#include "tools/builders/AppParamTables.h"
#include "tools/builders/ScriptFixture.h"

namespace {

class CharacterCommandsTest;

struct Case {
  const char* what;
  s32 id;
  std::vector<s32> args;
  void (*before)(CharacterCommandsTest&);
  s32 waitFrames;
  void (*after)(CharacterCommandsTest&);
};

const std::vector<Case>& cases();
constexpr u32 kFirstCase = 1;
constexpr s32 kChr = 10;  // the character most cases put on stage

class CharacterCommandsTest : public kxtest::ScriptGameFixture {
 protected:
  void writeFiles() override {
    AppParamTables::Rows bg;
    for (u32 i = 0; i < 8; ++i)
      bg.push_back({{"path", "layout\\l" + std::to_string(i)}, {"archive", "archive\\bg" + std::to_string(i)}});
    ASSERT_TRUE(AppParamTables::writeFile(native, "APP_PARAM_ID_BG", bg));
    ASSERT_TRUE(ScriptFixture::writeScenarioTable(native, 0, {{"sce01", 1, 3}}));
    ScriptFixture s("sce01");
    s.label("start").text("S");
    for (const Case& c : cases()) s.label(c.what).text("A").command(u32(c.id), c.args).command(20, {3, 99}).text("B");
    ASSERT_TRUE(s.writeScript(native, "eng"));
  }
  void SetUp() override {
    ScriptGameFixture::SetUp();
    if (!render || HasFatalFailure()) return;
    player = scenario->getScriptPlayer(1);
    ASSERT_TRUE(player);
    frame();  // setup
    units->getMsgWndGUI()->open(true);
  }

 public:  // the case table reaches the fixture
  using ScriptGameFixture::scenario;
  using ScriptGameFixture::sound;

  s32 runCase(u32 label, u32 limit = 600) {
    scenario->mReg[3] = 0;
    EXPECT_TRUE(player->setScript(0, 0, label, true));
    s32 wait = 0;
    for (u32 i = 0; i < limit; ++i) {
      frame();
      if (scenario->mReg[3] == 99) return wait;
      if (player->mExtendRoutine != 0 && player->getScriptObj()->getTypingState() == cGUIObjText::STATE_STAY) ++wait;
    }
    return -1;
  }
  uScene* scene() const { return scenario->getScene(); }
  uCharacter* add(s32 id) {
    auto* c = new uCharacter(id, id);
    EXPECT_TRUE(units->addUnit(c, sAppUnit::LINE_CHARACTER, 0));
    c->mPrevAction = c->mAction;  // a bare character has no action to settle
    for (u32 slot = 0; slot < uScene::CHARACTER_SLOT_NUM; ++slot)
      if (!scene()->getCharacterBySlot(s32(slot))) {
        EXPECT_TRUE(scene()->setCharacterSlot(slot, c));
        break;
      }
    return c;
  }
  uCharacter* chr(s32 id = kChr) const { return scene()->getCharacter(id, 0); }
  void clearStage() {
    for (u32 slot = 0; slot < uScene::CHARACTER_SLOT_NUM; ++slot) {
      if (uCharacter* c = scene()->getCharacterBySlot(s32(slot))) c->kill();
      scene()->setCharacterSlot(slot, nullptr);
    }
    frame();
  }
  bool stopped(s32 ms) {
    for (const kxtest::SoundCall& c : kxtest::soundCalls(sound).calls())
      if (std::string(c.op) == "stopStreamFade" && c.args[0] == 0 && c.args[2] == ms) return true;
    return false;
  }

  cUnitRef<uScriptPlayer> player;
};

void onStage(CharacterCommandsTest& t) { t.add(kChr); }
void effectsOn(CharacterCommandsTest& t) {
  uCharacter* c = t.add(kChr);
  c->mBgmCtrl.mEnable = true;
  c->mQuakeCtrl.setEnable(true);
  c->mFlashCtrl.setEnable(true);
}
void requestsSet(CharacterCommandsTest& t) {
  uCharacter* c = t.add(kChr);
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
  };
  return table;
}

TEST_F(CharacterCommandsTest, EachCommand) {
  if (!render) GTEST_SKIP() << "no GL";
  for (u32 n = 0; n < cases().size(); ++n) {
    const Case& c = cases()[n];
    SCOPED_TRACE(c.what);
    clearStage();
    kxtest::soundCalls(sound).clear();
    if (c.before) c.before(*this);
    if (HasFatalFailure()) return;
    EXPECT_EQ(runCase(kFirstCase + n), c.waitFrames);
    if (c.after) c.after(*this);
  }
}

}  // namespace
