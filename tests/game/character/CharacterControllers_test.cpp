// The material, fade, sound, quake and flash controllers bound to a test
// character, driven the way timelines and scripts drive them: through their
// properties and events, with the game sound layer playing builder files on
// the stepped clock, the effect system and the scenario system in place.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/KxPropertyList.h"
#include "engine/render/nDrawMaterial.h"
#include "tests/game/character/ControllerActor.h"

namespace {

using namespace kxtest;
using cMaterialCtrl = uCharacter::cMaterialCtrl;
using cFadeCtrl = uCharacter::cFadeCtrl;
using cAlphaFadeCtrl = uCharacter::cAlphaFadeCtrl;
using cColorFadeCtrl = uCharacter::cColorFadeCtrl;
using cSeCtrl = uCharacter::cSeCtrl;
using cStrmSeCtrl = uCharacter::cStrmSeCtrl;
using cBgmCtrl = uCharacter::cBgmCtrl;
using cQuakeCtrl = uCharacter::cQuakeCtrl;
using cFlashCtrl = uCharacter::cFlashCtrl;

// The caller supplies the list because the returned property is found through it and is still used
// after this helper returns. Callers compare the result with null to catch a name the object does
// not register.
KxProperty* property(KxObject& object, KxPropertyList& list, const char* name) {
  object.registerProperties(&list);
  return list.findProperty(name);
}

// Calls the event as a timeline key does: the key's value is the argument.
void fire(KxObject& object, const char* name, u32 argument) {
  KxPropertyList list;
  KxProperty* p = property(object, list, name);
  // A fatal assertion leaves just this helper, not the test that called it, so a misspelt event
  // name is reported here and the test body still goes on.
  ASSERT_NE(p, nullptr) << name;
  // The event takes its argument from the array count, so the count has to be set before
  // callEvent.
  p->setArrayCount(argument);
  p->callEvent();
}

// Base of the controller tests: one test character is ready in actor, and the record of sound
// calls starts empty, so the counts and owners a test checks come from its own events.
class ControllersTest : public ControllerFixture {
 protected:
  void SetUp() override {
    ControllerFixture::SetUp();
    // A failed assertion in the base SetUp returns from that function alone; without this check
    // the code below would go on with a half-built fixture.
    if (HasFatalFailure()) return;
    actor = addControllerActor();
    ASSERT_NE(actor, nullptr);
    // Done last, so that calls made while the sound layer and the character were set up do not
    // count in tests that expect an empty record or an exact number of plays.
    soundCalls(mpSound).clear();
  }
  uControllerActor* actor = nullptr;
};

// ---- material ----

TEST_F(ControllersTest, MaterialWritesAreMarkedOnceAndTheThirdPassCommitsTheLastValue) {
  cMaterialCtrl& ctrl = actor->mMaterialCtrl;
  cMaterialCtrl::cMaterial& m = ctrl.mMaterial[3];
  // With a control id the getter returns what this entry stores, which the read-back below relies
  // on. The next test covers an entry without one.
  m.mControlId = 2;
  KxPropertyList list;
  KxProperty* offset = property(m, list, "BaseUVOffset");
  ASSERT_NE(offset, nullptr);
  offset->setFloat2(KxFloat2{{0.1f, 0.2f}});
  // The second write lands before any frame has run, so it replaces the first value and the flag
  // for the offset is still a single mark.
  offset->setFloat2(KxFloat2{{0.3f, 0.4f}});
  // The y goes in negated and reads back as stored.
  EXPECT_EQ(m.mBaseUVOffset.x, 0.3f);
  EXPECT_EQ(m.mBaseUVOffset.y, -0.4f);
  EXPECT_EQ(offset->getFloat2(), (KxFloat2{{0.3f, -0.4f}}));
  list.findProperty("BaseColor")->setVector4(KxVector4(0.5f, 0.5f, 0.5f, 1.0f));
  EXPECT_EQ(m.mFlags, u32(cMaterialCtrl::FLAG_UV_OFFSET | cMaterialCtrl::FLAG_COLOR));
  // Writing marks mFlags alone; the commit flags stay 0 until a frame has run.
  EXPECT_EQ(m.mCommitFlags, 0u);

  // The frame moves the marks from mFlags to mCommitFlags. The frame after it finds no new marks
  // and so leaves mCommitFlags at 0, which means a commit flag lasts one frame.
  gameFrame();
  EXPECT_EQ(m.mFlags, 0u);
  EXPECT_EQ(m.mCommitFlags, u32(cMaterialCtrl::FLAG_UV_OFFSET | cMaterialCtrl::FLAG_COLOR));
  // All entries have the character as parent after a frame, including those that were never
  // written.
  for (const cMaterialCtrl::cMaterial& e : ctrl.mMaterial) EXPECT_EQ(e.mpParent, actor);
  gameFrame();
  EXPECT_EQ(m.mCommitFlags, 0u);  // nothing changed since
}

TEST_F(ControllersTest, AnEntryWithoutControlIdReadsTheFirstMaterialOrNothing) {
  cMaterialCtrl::cMaterial& m = actor->mMaterialCtrl.mMaterial[0];
  KxPropertyList list;
  m.registerProperties(&list);
  // A model without materials.
  EXPECT_EQ(list.findProperty("BaseUVScale")->getFloat2(), (KxFloat2{{0.0f, 0.0f}}));
  EXPECT_EQ(list.findProperty("BaseUVOffset")->getFloat2(), (KxFloat2{{0.0f, 0.0f}}));
  const KxVector4 none = list.findProperty("BaseColor")->getVector4();
  EXPECT_EQ(none.x + none.y + none.z + none.w, 0.0f);
  // Writes are stored and marked whatever the control id.
  list.findProperty("BaseUVScale")->setFloat2(KxFloat2{{2.0f, 3.0f}});
  EXPECT_EQ(m.mBaseUVScale.y, 3.0f);
  // The scale has its own bit; reading the three properties above marked nothing.
  EXPECT_EQ(m.mFlags, u32(cMaterialCtrl::FLAG_UV_SCALE));
}

// ---- fades ----

TEST(FadeCtrlClassTest, TheAbstractBaseCreatesNothingAndTheFadesCreateThemselves) {
  EXPECT_TRUE(uCharacter::cFadeCtrl::DTI.isAbstract());
  EXPECT_EQ(uCharacter::cFadeCtrl::DTI.newInstance(), nullptr);
  // The new object belongs to the caller. Its class record is compared with the one that created
  // it, so a fade that inherited another class's creation would be noticed.
  for (const KxDTI* d : {&uCharacter::cAlphaFadeCtrl::DTI, &uCharacter::cColorFadeCtrl::DTI}) {
    KxObject* o = d->newInstance();
    ASSERT_NE(o, nullptr) << d->getName();
    EXPECT_EQ(o->getDTI(), d);
    delete o;
  }
}

// A fade first uses up its delay by the full delta, then advances its frame by at most 1 per
// update. The value is frame / time in direction 0 and 1 - frame / time in direction 1.
TEST_F(ControllersTest, FadeStepsAreClampedToOneFrameWhileTheDelayCountsTheWholeDelta) {
  struct Case {
    const char* name;
    u32 direction;
    f32 time, delay, delta;
    u32 updates;
    f32 frame, delayLeft, transparency;
    bool active;
  };
  // In the third row two updates of 2.5 use up the delay of 5 and the third moves the frame to 1,
  // giving 1 - 1/10 = 0.9. The fourth row runs no update at all, so its result has to come from
  // start() itself.
  const Case cases[] = {
      {"delta 2.5 moves a fade by one frame", 0, 10, 0, 2.5f, 1, 1.0f, 0.0f, 0.1f, true},
      {"a delay counts the full 2.5 and shows 0", 0, 10, 5, 2.5f, 1, 0.0f, 2.5f, 0.0f, true},
      {"the delay done, the fade counts", 1, 10, 5, 2.5f, 3, 1.0f, 0.0f, 0.9f, true},
      {"time 0 in direction 1 hides at once", 1, 0, 0, 1.0f, 0, 0.0f, 0.0f, 0.0f, false},
      {"and stays hidden, idle", 1, 0, 0, 1.0f, 2, 0.0f, 0.0f, 0.0f, false},
      {"time 0 in direction 0 shows at once", 0, 0, 0, 1.0f, 1, 0.0f, 0.0f, 1.0f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cAlphaFadeCtrl& fade = actor->mAlphaFadeCtrl;
    // No row expects 0.5, so a fade that fails to write the transparency cannot pass by accident.
    actor->mTransparency = 0.5f;
    // The delay is set before start(), which has to keep it: the second row still finds 5 - 2.5 =
    // 2.5 left after one update.
    fade.mDelay = c.delay;
    fade.start(c.direction, c.time);
    actor->setDeltaTime(c.delta);
    for (u32 i = 0; i < c.updates; ++i) fade.update();
    EXPECT_FLOAT_EQ(fade.mFrame, c.frame);
    EXPECT_FLOAT_EQ(fade.mDelay, c.delayLeft);
    EXPECT_FLOAT_EQ(actor->mTransparency, c.transparency);
    EXPECT_FLOAT_EQ(fade.getValue(), c.transparency);
    EXPECT_EQ(fade.isActive(), c.active);
    fade.mDelay = 0.0f;
  }
}

TEST_F(ControllersTest, AFreshFadeEndsOnItsFirstUpdateAndAnUnboundOneDoesNothing) {
  cAlphaFadeCtrl fresh;
  EXPECT_TRUE(fresh.isActive());  // speed 1 until its first update
  EXPECT_EQ(fresh.getValue(), 1.0f);
  fresh.update();  // no owner
  EXPECT_EQ(fresh.mFrame, 0.0f);
  fresh.setParent(actor);
  // A value other than 1, so that the update is seen to write the full transparency once the fade
  // has an owner.
  actor->mTransparency = 0.25f;
  actor->setDeltaTime(1.0f);
  fresh.update();
  EXPECT_EQ(actor->mTransparency, 1.0f);
  EXPECT_FALSE(fresh.isActive());
  // A speed of 0 is the idle state; the first update with an owner brings it there because no time
  // was ever set.
  EXPECT_EQ(fresh.mSpeed, 0.0f);
}

TEST_F(ControllersTest, TheBaseAlphaIsClampedAndScalesTheAppliedValue) {
  struct Case {
    f32 set, stored;
  };
  // The stored base is held within 0 to 1: 1.7 becomes 1 and -0.2 becomes 0.
  for (const Case c : {Case{1.7f, 1.0f}, Case{-0.2f, 0.0f}, Case{0.4f, 0.4f}}) {
    cAlphaFadeCtrl& fade = actor->mAlphaFadeCtrl;
    fade.setBaseAlpha(c.set);
    EXPECT_FLOAT_EQ(fade.getBaseAlpha(), c.stored) << c.set;
    // A fade of time 0 applies its end value inside start(). That value is 1 for a fade in, so the
    // transparency equals the stored base, for example 1 * 0.4 = 0.4.
    fade.start(cFadeCtrl::FADE_IN, 0);
    EXPECT_FLOAT_EQ(actor->mTransparency, c.stored) << c.set;
  }
}

TEST_F(ControllersTest, TheColourFadeMovesTheColourTowardsWhiteIntoTheBaseColour) {
  cColorFadeCtrl& fade = actor->mColorFadeCtrl;
  EXPECT_EQ(fade.mpParent, nullptr);  // the character leaves it unbound
  KxPropertyList list;
  fade.registerProperties(&list);
  list.findProperty("mColor.r")->setFloat(0.2f);
  list.findProperty("mColor.g")->setFloat(0.4f);
  list.findProperty("mColor.b")->setFloat(0.6f);
  list.findProperty("mColor.a")->setFloat(0.0f);
  ASSERT_NE(list.findProperty("mDelay"), nullptr);
  fade.start(cFadeCtrl::FADE_OUT, 0);
  EXPECT_EQ(actor->getBaseColor().x, 1.0f);  // unbound: no effect
  fade.setParent(actor);
  // Each channel moves from its colour towards 1 by the value: red 0.2 + (1 - 0.2) * 0.5 = 0.6,
  // green 0.4 + 0.6 * 0.5 = 0.7, blue 0.6 + 0.4 * 0.5 = 0.8.
  fade.setValue(0.5f);
  const KxVector4 c = actor->getBaseColor();
  EXPECT_FLOAT_EQ(c.x, 0.6f);
  EXPECT_FLOAT_EQ(c.y, 0.7f);
  EXPECT_FLOAT_EQ(c.z, 0.8f);
  EXPECT_FLOAT_EQ(c.w, 1.0f);  // the colour's alpha is not used
}

// ---- SE ----

class CharacterSeCtrlTest : public ControllersTest {
 protected:
  void SetUp() override {
    ControllersTest::SetUp();
    if (HasFatalFailure()) return;
    // The main SE defaults to a looping number, so its voice is still there to be counted some
    // frames after the key.
    se().mSeType = KIND;
    se().mSeNo = LOOP_NO;
  }
  cSeCtrl& se() { return actor->mSeCtrl; }
  // Arms the extra sound. A play that uses it sets the row back to -1, and a row of -1 means
  // nothing is armed.
  void armExtra() {
    se().setExtraKind(EXTRA_KIND);
    se().setExtraRow(EXTRA_ROW);
    se().mExtraFlag = true;
  }
  // The main SE with the character as its owner, the extra one with none.
  u32 mainVoices() const { return seVoices(KIND, LOOP_NO, sAppSound::ownerOf(actor)); }
  // The extra is armed by its row but sounds under the number EXTRA_NO, so the count uses the
  // number and not EXTRA_ROW.
  u32 extraVoices() const { return seVoices(EXTRA_KIND, EXTRA_NO, layerOwner()); }
};

TEST_F(CharacterSeCtrlTest, ThePlayArgumentThePermissionAndTheExtraSound) {
  // controller: -1 none, else the controlling character's SE play flag.
  struct Case {
    const char* name;
    u32 argument;
    bool playFlag;
    int controller;
    bool extra;
    u32 main, extraPlayed;
    bool extraStaysArmed;
  };
  // Argument 2 leaves out the extra and 3 leaves out the main sound; 0 plays neither, while 1 and
  // 7 play both. The permission flags gate the main sound alone, which is why the extra plays in
  // both rows that forbid it.
  const Case cases[] = {
      {"0 plays nothing", 0, true, -1, true, 0, 0, true},
      {"1 plays both", 1, true, -1, true, 1, 1, false},
      {"2 the main only, the extra stays armed", 2, true, -1, true, 1, 0, true},
      {"3 the extra only", 3, true, -1, true, 0, 1, false},
      {"7 plays both", 7, true, -1, true, 1, 1, false},
      {"no permission: the extra still plays", 1, false, -1, true, 0, 1, false},
      {"a silenced controller silences the main", 1, true, 0, true, 0, 1, false},
      {"a controller that may play", 1, true, 1, false, 1, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    uControllerActor* boss = nullptr;
    if (c.controller >= 0) {
      boss = addControllerActor();
      // The character's own flag is true in these rows, so a silent main sound can come only from
      // the controlling character's flag.
      boss->mSeCtrl.mPlayFlag = c.controller == 1;
      actor->mpController = boss;
    }
    se().setPlayFlag(c.playFlag);
    if (c.extra) armExtra();
    fire(se(), "play", c.argument);
    soundFrames(3);  // a voice just let go is free again a cycle later
    EXPECT_EQ(mainVoices(), c.main);
    EXPECT_EQ(extraVoices(), c.extraPlayed);
    // Nothing else: not the extra's row played as a number, no other owner.
    EXPECT_EQ(seVoicesInUse(mpSound), c.main + c.extraPlayed);
    if (c.extra) {
      EXPECT_EQ(se().mExtraRow != -1, c.extraStaysArmed);
    }
    silenceSe();
    // The link is dropped before the controlling character is killed, so the character under test
    // does not keep pointing at it in the next row.
    actor->mpController = nullptr;
    if (boss) boss->kill();
    // Arguments 0 and 2 leave the extra armed; clearing the row keeps that from reaching the next
    // case.
    se().setExtraRow(-1);
  }
}

// One key a frame, as a timeline keys "play" on every frame of an action.
TEST_F(CharacterSeCtrlTest, ALoopThatPlaysIsNotStartedAgainAndAOneShotIs) {
  for (const s32 no : {LOOP_NO, ONCE_NO}) {
    const bool loop = no == LOOP_NO;
    SCOPED_TRACE(loop ? "loop" : "one-shot");
    // Checks the test data first: the expectations below mean something only if the table really
    // marks this number as loop or one-shot.
    ASSERT_EQ(mpSound->isLoopSe(KIND, no), loop);
    se().mSeNo = u32(no);
    for (int i = 0; i < 3; ++i) {
      fire(se(), "play", 1);
      soundFrame();
    }
    soundFrames(2);
    EXPECT_EQ(seVoices(KIND, no, sAppSound::ownerOf(actor)), loop ? 1u : 3u);
    // The repeated keys of a loop do not even reach the sound layer, so the controller itself
    // holds them back; each key of a one-shot does.
    EXPECT_EQ(countCalls("playSe"), loop ? 1u : 3u);
    silenceSe();
    // The second number is counted from zero as well.
    soundCalls(mpSound).clear();
  }
}

TEST_F(CharacterSeCtrlTest, TheExtraSoundPlaysOncePerArming) {
  armExtra();
  // Argument 2 plays the main sound and leaves the extra armed for the next key, whose argument 3
  // plays the extra alone. These are the two playSe calls counted further down.
  fire(se(), "play", 2);
  fire(se(), "play", 3);
  soundFrame();
  ASSERT_EQ(extraVoices(), 1u);
  // Armed again while it still plays, it waits.
  se().setExtraRow(EXTRA_ROW);
  fire(se(), "play", 3);
  soundFrame();
  EXPECT_EQ(extraVoices(), 1u);
  EXPECT_EQ(se().mExtraRow, EXTRA_ROW);
  // Withdraws the waiting arming; otherwise the next key after the sound has run out would play
  // it.
  se().setExtraRow(-1);
  // It runs out; the spent arming plays nothing more.
  for (u32 i = 0; i < 40 && extraVoices(); ++i) soundFrame();
  ASSERT_EQ(extraVoices(), 0u);
  fire(se(), "play", 3);
  soundFrame();
  EXPECT_EQ(extraVoices(), 0u);
  EXPECT_EQ(countCalls("playSe"), 2u);  // the main once, the extra once
  // Setting the row is enough to arm the extra again; the kind and the flag from armExtra() still
  // hold.
  se().setExtraRow(EXTRA_ROW);
  fire(se(), "play", 3);
  soundFrame();
  EXPECT_EQ(extraVoices(), 1u);
}

TEST_F(CharacterSeCtrlTest, NothingPlaysWhileTheScenarioRestores) {
  armExtra();
  actor->mStrmSeCtrl.mStrmSeNo = STRM_NO;
  mpScenario->mIsRestore = 1;
  fire(se(), "play", 1);
  fire(actor->mStrmSeCtrl, "play", 1);
  soundFrames(3);
  EXPECT_TRUE(calls().empty());
  EXPECT_EQ(seVoicesInUse(mpSound), 0u);
  EXPECT_FALSE(mpSound->isStreamPlaying(1));
  // A key ignored during the restore does not spend the arming, so the same key plays both sounds
  // once the flag is lifted.
  EXPECT_EQ(se().mExtraRow, EXTRA_ROW);
  mpScenario->mIsRestore = 0;
  fire(se(), "play", 1);
  soundFrame();
  EXPECT_EQ(mainVoices() + extraVoices(), 2u);
}

TEST_F(CharacterSeCtrlTest, StopEndsTheArmedSeOfAnyOwnerOnce) {
  // A looping SE owned by the fixture, not by the character, so that it lasts through all the
  // cases and shows that the stop goes by kind and number whatever the owner.
  mpSound->playSe(KIND, LOOP_NO, sAppSound::ownerOf(this));
  soundFrame();
  ASSERT_EQ(seVoices(KIND, LOOP_NO), 1u);
  struct Case {
    const char* name;
    u32 argument;
    bool flag;
    s32 no;
    bool stopped, armedAfter;
  };
  // The order matters: the last row ends the one voice that the three rows before it must leave
  // playing. The flag is spent just by a stop that is carried out, so an argument of 0 or a number
  // of -1 leaves it set.
  const Case cases[] = {
      {"argument 0", 0, true, LOOP_NO, false, true},
      {"not armed", 1, false, LOOP_NO, false, false},
      {"armed without a number", 1, true, -1, false, true},
      {"armed", 1, true, LOOP_NO, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    se().mStopKind = KIND;
    se().mStopNo = c.no;
    se().mStopFlag = c.flag;
    fire(se(), "stop", c.argument);
    soundFrames(3);
    EXPECT_EQ(seVoices(KIND, LOOP_NO) == 0, c.stopped);
    EXPECT_EQ(se().mStopFlag, c.armedAfter);
  }
  EXPECT_EQ(se().mStopNo, -1);
}

// ---- streams and music ----

TEST_F(ControllersTest, TheStreamSeRestartsOnlyWhenNotChecked) {
  cStrmSeCtrl& s = actor->mStrmSeCtrl;
  s.mStrmSeNo = STRM_NO;
  fire(s, "play", 2);
  ASSERT_TRUE(untilStream(1, STRM_NO));
  EXPECT_TRUE(streamVoice(1, STRM_NO, sAppSound::ownerOf(actor)));
  // "play" leaves the stream that plays alone: it goes on from where it was;
  // "playNoCheck" asks the layer for a forced play.
  const cResource* table = mpSound->getStreamCtrl()->getChannel(1)->getTable();
  // The voice and its position are remembered, because a restarted stream would also count as
  // playing; the same voice further on shows that it was never interrupted.
  const sSound::cVoice* voice = streamVoiceOf(mpSound, 1, STRM_NO);
  const u32 before = mpSound->getStreamPosition(table, STRM_NO, sSound::ANY_OWNER);
  fire(s, "play", 1);
  soundFrames(30);
  EXPECT_EQ(streamVoiceOf(mpSound, 1, STRM_NO), voice);
  EXPECT_GT(mpSound->getStreamPosition(table, STRM_NO, sSound::ANY_OWNER), before);
  fire(s, "playNoCheck", 1);
  const std::vector<SoundCall> plays = callsOf("playStream");
  // All three events reach the layer, even the second \"play\" that changes nothing audible. What
  // differs is the forced argument, which is 1 for \"playNoCheck\" alone.
  ASSERT_EQ(plays.size(), 3u);
  for (u32 i = 0; i < 3; ++i) {
    EXPECT_EQ(plays[i].args[1], STRM_NO);
    EXPECT_EQ(plays[i].args[3], i == 2 ? 1 : 0) << "forced, play " << i;
    EXPECT_EQ(plays[i].owner, sAppSound::ownerOf(actor));
  }
  // The extra stream, once per arming, not with 2, and with no owner.
  s.mExtraFlag = true;
  s.setExtraNo(STRM_EXTRA);
  fire(s, "play", 2);
  // A stream takes some frames to be heard, so its absence is judged after a wait.
  soundFrames(30);
  EXPECT_FALSE(mpSound->isStreamPlaying(1, STRM_EXTRA));
  // The play flag does not hold back the extra stream, as with the extra SE.
  s.setPlayFlag(false);
  fire(s, "play", 3);
  EXPECT_TRUE(untilStream(1, STRM_EXTRA));
  EXPECT_TRUE(streamVoice(1, STRM_EXTRA, layerOwner()));
  EXPECT_EQ(s.mExtraNo, -1);
}

TEST_F(ControllersTest, AControllingCharacterGatesTheStreamSe) {
  uControllerActor* boss = addControllerActor();
  actor->mpController = boss;
  // The character's own play flag is left as it was; the second half plays after changing nothing
  // but this flag, so the controlling character's permission decides.
  boss->mStrmSeCtrl.mPlayFlag = false;
  actor->mStrmSeCtrl.mStrmSeNo = STRM_NO;
  fire(actor->mStrmSeCtrl, "play", 1);
  soundFrames(30);
  EXPECT_FALSE(mpSound->isStreamPlaying(1, STRM_NO));
  boss->mStrmSeCtrl.mPlayFlag = true;
  fire(actor->mStrmSeCtrl, "play", 1);
  EXPECT_TRUE(untilStream(1, STRM_NO));
}

TEST_F(ControllersTest, TheStreamSeStopAndStopAllAreArmedByTheScript) {
  cStrmSeCtrl& s = actor->mStrmSeCtrl;
  // Two owners: one owner's requests of a table share one voice.
  mpSound->playStream(1, STRM_NO);
  mpSound->playStream(1, STRM_EXTRA, sAppSound::ownerOf(this));
  ASSERT_TRUE(untilStream(1, STRM_NO));
  ASSERT_TRUE(untilStream(1, STRM_EXTRA));
  fire(s, "stop", 1);  // not armed
  s.mStopNo = STRM_NO;
  s.mStopFlag = true;
  fire(s, "stop", 0);
  // A stop fades the stream out, so the check waits until a fade that was started by mistake would
  // have ended too.
  ASSERT_TRUE(untilFadesEnd());
  EXPECT_TRUE(mpSound->isStreamPlaying(1, STRM_NO));
  fire(s, "stop", 1);  // of any owner
  ASSERT_TRUE(untilFadesEnd());
  EXPECT_FALSE(mpSound->isStreamPlaying(1, STRM_NO));
  EXPECT_TRUE(mpSound->isStreamPlaying(1, STRM_EXTRA));
  EXPECT_FALSE(s.mStopFlag);
  s.mStopFlag = true;
  // stopAll() needs the same armed flag as \"stop\" but no number: it also ends STRM_EXTRA, which
  // mStopNo never named.
  s.stopAll();
  ASSERT_TRUE(untilFadesEnd());
  EXPECT_FALSE(mpSound->isStreamPlaying(1));
  EXPECT_FALSE(s.mStopFlag);
}

// Largest absolute sample, used to tell music from silence. An empty buffer gives 0.
f32 peak(const std::vector<f32>& out) {
  f32 p = 0.0f;
  for (f32 v : out) p = std::max(p, std::fabs(v));
  return p;
}

TEST_F(ControllersTest, TheBgmStopNamesTheOwnerItsPlayUsed) {
  cBgmCtrl& bgm = actor->mBgmCtrl;
  bgm.mNo = BGM_NO;
  // Disabled, both events are ignored.
  fire(bgm, "play", 1);
  fire(bgm, "stop", 1);
  EXPECT_TRUE(calls().empty());
  // An ignored stop leaves the number in place, while the stop carried out below sets it to -1.
  EXPECT_EQ(bgm.mNo, BGM_NO);

  bgm.mEnable = true;
  fire(bgm, "play", 0);
  soundFrames(30);
  EXPECT_FALSE(mpSound->isStreamPlaying(0, BGM_NO));
  KxPropertyList list;
  bgm.registerProperties(&list);
  list.findProperty("play")->callEvent();  // the default argument 1
  ASSERT_TRUE(untilStream(0, BGM_NO));
  EXPECT_TRUE(streamVoice(0, BGM_NO, layerOwner())) << "the music belongs to the sound layer";
  std::vector<f32> out;
  soundFrames(4, &out);
  EXPECT_GT(peak(out), 0.01f);
  list.findProperty("stop")->callEvent();
  const std::vector<SoundCall> plays = callsOf("playStream"), stops = callsOf("stopStream");
  ASSERT_EQ(plays.size(), 1u);
  ASSERT_EQ(stops.size(), 1u);
  EXPECT_EQ(stops[0].args[0], 0);
  EXPECT_EQ(stops[0].args[1], BGM_NO);
  // A stop made for another owner would miss the music, so both calls must carry the same one.
  EXPECT_EQ(stops[0].owner, plays[0].owner);
  soundFrame();
  EXPECT_TRUE(mpSound->isStreamFading(0, BGM_NO, stops[0].owner)) << "the stop reached the music";
  ASSERT_TRUE(untilFadesEnd());
  EXPECT_FALSE(mpSound->isStreamPlaying(0, BGM_NO));
  // Emptied so that the peak covers just the samples made after the fade, not the music captured
  // earlier.
  out.clear();
  soundFrames(4, &out);
  EXPECT_EQ(peak(out), 0.0f);
  // One stop disables the controller until the script enables it again.
  EXPECT_FALSE(bgm.mEnable);
  EXPECT_EQ(bgm.mNo, -1);
  // The number alone is not enough: mEnable is still false after the stop, so this play is
  // ignored.
  bgm.mNo = BGM_NO;
  fire(bgm, "play", 1);
  soundFrames(30);
  EXPECT_FALSE(mpSound->isStreamPlaying(0, BGM_NO));
}

TEST_F(ControllersTest, TheBgmStopCanEndEveryStreamSe) {
  mpSound->playStream(1, STRM_NO);
  ASSERT_TRUE(untilStream(1, STRM_NO));
  // The stream controller's flag has to be armed too, since the music stop goes through its
  // stopAll(), which spends it.
  actor->mStrmSeCtrl.mStopFlag = true;
  cBgmCtrl& bgm = actor->mBgmCtrl;
  bgm.mStopStrmSe = true;  // with the controller disabled
  fire(bgm, "stop", 1);
  ASSERT_TRUE(untilFadesEnd());
  EXPECT_FALSE(mpSound->isStreamPlaying(1));
  EXPECT_FALSE(bgm.mStopStrmSe);
  EXPECT_FALSE(actor->mStrmSeCtrl.mStopFlag);
}

TEST_F(ControllersTest, DestructionStopsWhatEachControllerStarted) {
  actor->mSeCtrl.mSeType = KIND;
  actor->mSeCtrl.mSeNo = LOOP_NO;
  actor->mStrmSeCtrl.mStrmSeNo = STRM_NO;
  actor->mBgmCtrl.mNo = BGM_NO;
  actor->mBgmCtrl.mEnable = true;
  // Argument 2 starts the main sound of each SE controller without the extras, so the voices to
  // follow are just those checked here.
  fire(actor->mSeCtrl, "play", 2);
  fire(actor->mStrmSeCtrl, "play", 2);
  fire(actor->mBgmCtrl, "play", 1);
  // It uses the same table as the controller's stream under another owner, so a destructor that
  // stopped the whole channel would be caught.
  mpSound->playStream(1, STRM_EXTRA);  // not the controllers'
  ASSERT_TRUE(untilStream(1, STRM_NO));
  ASSERT_TRUE(untilStream(0, BGM_NO));
  ASSERT_TRUE(untilStream(1, STRM_EXTRA));
  ASSERT_EQ(seVoices(KIND, LOOP_NO), 1u);
  actor->kill();
  // The kill takes effect during the unit passes, so some frames run before the voices are
  // checked.
  for (int i = 0; i < 3; ++i) gameFrame();
  ASSERT_TRUE(untilFadesEnd());
  EXPECT_EQ(seVoices(KIND, LOOP_NO), 0u);
  EXPECT_FALSE(mpSound->isStreamPlaying(1, STRM_NO));
  EXPECT_FALSE(mpSound->isStreamPlaying(0, BGM_NO));
  EXPECT_TRUE(mpSound->isStreamPlaying(1, STRM_EXTRA));
}

// ---- quake and flash ----

TEST_F(ControllersTest, TheQuakeStartsOncePerArming) {
  ASSERT_NE(quake(), nullptr);
  struct Case {
    const char* name;
    bool enable, force;
    s32 power;
    u32 argument;
    bool requested, armedAfter;
  };
  const Case cases[] = {
      {"armed", true, false, 2, 1, true, false},
      {"forced without Enable", false, true, 1, 1, true, false},
      {"not armed", false, false, 2, 1, false, false},
      {"power -1 stays armed", true, false, -1, 1, false, true},
      {"argument 0 stays armed", true, false, 2, 0, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    quake()->setPower(0);
    // A request is recognised by mFrameMax taking the 12 set through \"Frame\", so it has to be 0
    // again before each case.
    quake()->mFrame = quake()->mFrameMax = 0.0f;
    cQuakeCtrl& q = actor->mQuakeCtrl;
    KxPropertyList list;
    q.registerProperties(&list);
    list.findProperty("Enable")->setBool(c.enable);
    list.findProperty("mForce")->setBool(c.force);
    list.findProperty("Power")->setS32(c.power);
    list.findProperty("Frame")->setFloat(12.0f);
    fire(q, "start", c.argument);
    EXPECT_EQ(quake()->mFrameMax, c.requested ? 12.0f : 0.0f);
    if (c.requested) {
      EXPECT_EQ(quake()->getPower(), c.power);
    }
    // Either flag arms the quake, and a start that is carried out clears both. A power of -1 or an
    // argument of 0 starts nothing and spends nothing.
    EXPECT_EQ(q.isEnable() || q.mForce, c.armedAfter);
  }
}

TEST_F(ControllersTest, TheFlashStartsTheScenarioFlashOncePerArming) {
  ASSERT_NE(flash(), nullptr);
  cFlashCtrl& f = actor->mFlashCtrl;
  fire(f, "flash", 1);
  EXPECT_EQ(flash()->mCount, 0);
  f.setEnable(true);
  // Argument 0 leaves the flash armed: the next key starts it without Enable being set again.
  fire(f, "flash", 0);
  EXPECT_EQ(flash()->mCount, 0);
  fire(f, "flash", 1);
  EXPECT_EQ(flash()->mCount, 1);
  EXPECT_EQ(flash()->mRno, u32(uFlashEffect::RNO_SHOW));
  EXPECT_FALSE(f.isEnable());
}

}  // namespace
