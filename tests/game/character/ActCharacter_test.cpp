// Action characters over frames: the classes the unit hub picks by model id
// in a scene, and a class of the tests' own whose table has in, loop, out,
// talking and blend entries, driven the way scripts drive characters (the
// scene's initial action, setAction between frames, a restart, a script
// player's talking). Each case records the entries the three layers play.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/gui/sGUI.h"
#include "game/character/CharacterId.h"
#include "game/character/uActCharacter.h"
#include "game/character/uScene.h"
#include "game/framework/sAppUnit.h"
#include "game/menu/sAppSaveData.h"
#include "game/script/uMsgWndGUI.h"
#include "game/script/uScriptPlayer.h"
#include "tests/game/character/ControllerActor.h"
#include "tools/builders/AppParamTables.h"

namespace kxtest {

// Entries of the test character's file.
enum : s32 {
  E_IDLE = 0,      // loop 10
  E_IN = 1,        // once 5
  E_LOOP = 2,      // loop 10
  E_OUT = 3,       // once 4
  E_TALK = 4,      // loop 10
  E_TALK_END = 5,  // once 3
  E_OTHER = 6,     // loop 10
  E_OTHER_IN = 7,  // once 4
  E_BLEND = 8,     // loop 10
  E_MISSING = 9,   // no timeline
  E_NUM = 10,
};
// Frame counts indexed by the E_ values, so this list, kLoops and the enum must keep the same
// order and length. The 0 for E_MISSING is raised to 1 in SetUp, where a timeline is still built
// for it.
constexpr u32 kFrames[E_NUM] = {10, 5, 10, 4, 10, 3, 10, 4, 10, 0};
// True where the entry repeats. E_BLEND repeats, and that is what gives action 6 an in motion that
// loops.
constexpr bool kLoops[E_NUM] = {true, false, true, false, true, false, true, false, true, false};

// Action 1 has everything; 2 skips the previous out motion; 3 is plain with
// an in motion; 4 plays its talking entry as the main one; 5 names an entry
// the file lacks; 6 has a looping in motion.
class uTestActCharacter : public uActCharacter {
  KX_DECLARE_DTI(uTestActCharacter)
 public:
  // Passed for both constructor arguments, and also the id under which the cases look the actor up
  // or name it as the speaker.
  static constexpr s32 ID = 5;
  uTestActCharacter() : uActCharacter(ID, ID) {}
  void updateActionTable() override {
    // Each record holds the action number, then the in, loop and out entries as triples: main
    // layer, blend layer 1 (talking), blend layer 2, with -1 for an entry that is not there. The 1
    // in action 2's record is what makes the change from action 1 leave out E_OUT; action 3 has
    // the same entries with 0 and plays it.
    static const ActionData kTable[] = {
        {0, {}, {E_IDLE, -1, -1}, {}, 0, nullptr},
        {1, {E_IN, -1, -1}, {E_LOOP, E_TALK, E_BLEND}, {E_OUT, -1, -1}, 0, nullptr},
        {2, {E_OTHER_IN, -1, -1}, {E_OTHER, -1, -1}, {}, 1, nullptr},
        {3, {E_OTHER_IN, -1, -1}, {E_OTHER, -1, -1}, {}, 0, nullptr},
        {4, {}, {E_LOOP, E_TALK, -1}, {}, 0, nullptr},
        {5, {}, {E_MISSING, -1, -1}, {}, 0, nullptr},
        {6, {E_BLEND, -1, -1}, {E_IDLE, -1, -1}, {}, 0, nullptr},
    };
    stepActionTable(kTable, u32(std::size(kTable)));
    // Only action 1 names a talk-end entry, so its blend layer 1 goes E_TALK, E_TALK_END, -1 when
    // talking stops.
    if (mAction == 1) mTalkEndNo = E_TALK_END;
    // With this set the talking entry replaces E_LOOP on the main layer, and blend layer 1 stays
    // at -1 throughout.
    if (mAction == 4) mTalkAsMain = true;
  }
};

}  // namespace kxtest

KX_DEFINE_DTI_NAMED(kxtest::uTestActCharacter, "uTestActCharacter", uActCharacter, 0);

namespace {

using namespace kxtest;

// Loads one character file for all model ids, so that an entry number means the same timeline
// whichever class the hub makes, and offers helpers that step frames and record what the three
// layers play.
class ActCharacterTest : public ControllerFixture {
 protected:
  void SetUp() override {
    ControllerFixture::SetUp();
    // A fatal assertion in the base SetUp only returns from that function, so the failure has to
    // be checked here before anything is built on it.
    if (HasFatalFailure()) return;
    std::vector<std::string> timelines;
    // One timeline per entry, the missing one included, so that timeline number and entry number
    // stay equal.
    for (s32 e = 0; e < E_NUM; ++e) timelines.push_back(actorTimeline(kFrames[e] ? kFrames[e] : 1, {}));
    ASSERT_TRUE(loadData(timelines));
    std::vector<const char*> paths;
    std::vector<std::string> names;
    for (s32 e = 0; e < E_NUM; ++e) names.push_back("sdl\\t" + std::to_string(e));
    // The paths point into the strings of names, which is therefore filled completely first: a
    // push_back that reallocates would leave earlier pointers dangling. The null path is what
    // makes entry 9 an entry without a timeline.
    for (s32 e = 0; e < E_NUM; ++e) paths.push_back(e == E_MISSING ? nullptr : names[size_t(e)].c_str());
    const std::string bytes = writeCharacter(paths, std::vector<bool>(kLoops, kLoops + E_NUM));
    ASSERT_FALSE(bytes.empty());
    ASSERT_NE(loadCharacter(bytes, "actor"), nullptr);
    // Every row names the same file, so any character id the cases add finds its data under
    // chr\actor.
    AppParamTables::Rows rows(uScene::CHARACTER_ROW_NUM, {{"folderPath", "chr"}, {"fileName", "actor"}});
    ASSERT_TRUE(AppParamTables::writeFile(mRoot.path() + "/nativeIOS", "APP_PARAM_ID_CHARACTER", rows));
    mpGui = std::make_unique<sGUI>();
    mpSave = std::make_unique<sAppSaveData>();
    // The GUI and save data objects above exist before the scenario makes its units, and the scene
    // is only asked for after a first frame has run.
    mpScenario->createUnits();
    gameFrame();
    ASSERT_NE(scene(), nullptr);
  }
  void TearDown() override {
    ControllerFixture::TearDown();
    mpSave.reset();
    mpGui.reset();  // after the GUI units
  }
  sAppUnit* hub() const { return static_cast<sAppUnit*>(mpUnits); }
  uScene* scene() const { return mpScenario->getScene(); }

  // The test class on the character line, in a scene slot as the scene puts it.
  uTestActCharacter* addTestCharacter() {
    // Until addUnit accepts the actor this function owns it and must delete it on refusal.
    // Afterwards callers never delete it; a case that wants it gone calls kill.
    auto* c = new uTestActCharacter;
    c->setResource(get<rCharacter>("chr\\actor"));
    if (!hub()->addUnit(c, sAppUnit::LINE_CHARACTER, sAppUnit::MASK_PAUSE_CHARACTER)) {
      delete c;
      return nullptr;
    }
    c->mpScene = scene();
    // There is one fixed slot, 0, so a case that needs a second actor in turn has to empty the
    // slot first, as the loop over the phase cases does.
    EXPECT_TRUE(scene()->setCharacterSlot(0, c));
    return c;
  }

  // What the layers play, one sample a frame, repeats folded.
  struct Layers {
    std::vector<s32> main, blend1, blend2;
  };
  // Appends only a value that differs from the last one: samples 2, 2, 3, 3, 7 give 2, 3, 7. How
  // long an entry played is lost, and so is an entry that restarts straight after itself.
  static void fold(std::vector<s32>& v, s32 x) {
    if (v.empty() || v.back() != x) v.push_back(x);
  }
  Layers run(uActCharacter* c, u32 frames, const std::function<void(u32)>& each = {}) {
    Layers l;
    auto sample = [&] {
      fold(l.main, c->mActionCtrl.getActionNo());
      fold(l.blend1, c->mActionCtrl.getBlendEntry1());
      fold(l.blend2, c->mActionCtrl.getBlendEntry2());
    };
    // Sampled once before any frame, so the first value of each list is what the layer played
    // before the change took effect. A run of n frames takes n + 1 samples.
    sample();
    for (u32 i = 0; i < frames; ++i) {
      // The callback acts between frames, like a script: what it does at index i is first seen in
      // the sample after frame i.
      if (each) each(i);
      gameFrame();
      sample();
    }
    return l;
  }
  // Frames until the loop phase of the current action holds.
  void settle(uActCharacter* c) {
    // This frame is unconditional because an action set between frames has not been taken up yet,
    // and the phase may still read PHASE_LOOP from the action before. Without it the loop below
    // could end at once.
    gameFrame();
    for (u32 i = 0; i < 40 && c->mActionPhase != uActCharacter::PHASE_LOOP; ++i) gameFrame();
    // The limit of 40 frames turns an action that never reaches its loop into a failure instead of
    // a hang. The assertion only leaves this helper; the calling test goes on.
    ASSERT_EQ(c->mActionPhase, uActCharacter::PHASE_LOOP);
    gameFrame();
  }
  static void talk(uCharacter* c, bool on) {
    if (on)
      c->mFlags |= uCharacter::FLAG_ALWAYS_TALK | uCharacter::FLAG_TALK;
    else
      c->mFlags &= ~(uCharacter::FLAG_ALWAYS_TALK | uCharacter::FLAG_TALK);
  }

  std::unique_ptr<sGUI> mpGui;
  std::unique_ptr<sAppSaveData> mpSave;
};

using V = std::vector<s32>;

TEST_F(ActCharacterTest, TheHubPicksTheClassByModelIdAndTheSceneFindsItByCharacterId) {
  struct Case {
    s32 id;
    u8 costume;  // of character 1
    const KxDTI* dti;
    s32 mId, resId;
  };
  // Model id and character id part ways in the second case: costume 1 of character 1 loads model
  // 126 but is still found in the scene as 1.
  const Case cases[] = {
      {1, 0, &uActCharacter000::DTI, 1, 1},
      {1, 1, &uActCharacter720::DTI, 1, 126},  // the costume acts as character 1
      {4, 0, &uActCharacter003::DTI, 4, 4},
      {75, 0, &uActCharacter317::DTI, 75, 75},
      {76, 0, &uActCharacter318::DTI, 76, 76},
      {110, 0, &uCharacter::DTI, 110, 110},  // the class that passes 110 is never chosen
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.id << " costume " << int(c.costume));
    // Set before addCharacter, since the costume decides which class is created.
    setCostumeNo(1, c.costume);
    uCharacter* made = scene()->addCharacter(c.id, -1, 0, 0, 0.0f);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->getDTI(), c.dti);
    EXPECT_EQ(made->mId, c.mId);
    EXPECT_EQ(made->mResId, c.resId);
    EXPECT_EQ(scene()->getCharacter(c.mId, 0), made);
    EXPECT_EQ(uActCharacter::getSceneCharacter(c.mId), made);
    // Character 1 appears in two cases, so each character is removed, and a frame run, before the
    // next is added and looked up.
    ASSERT_TRUE(scene()->deleteCharacter(c.mId, 0, true, 0.0f));
    gameFrame();
  }
  // The costumes and 318 inherit their parent's class.
  EXPECT_EQ(uActCharacter720::DTI.getParent(), &uActCharacter000::DTI);
  EXPECT_EQ(uActCharacter736::DTI.getParent(), &uActCharacter118::DTI);
  EXPECT_EQ(uActCharacter321::DTI.getParent(), &uActCharacter317::DTI);
  EXPECT_EQ(uActCharacter229::DTI.getParent(), &uActCharacter::DTI);
  EXPECT_EQ(uActCharacter::DTI.newInstance(), nullptr) << "never created itself";
  EXPECT_TRUE(uActCharacter::DTI.isAbstract());
}

TEST_F(ActCharacterTest, AClassOfTheCommonFormPlaysTheEntryAtItsActionsPlaceInTheList) {
  // Character 1's other form (model 3) has actions 64-74 and 93: action 72
  // is the 9th record (entry 8), 93 the 12th (entry 11, past this file's ten
  // entries), 73 names the file's empty entry 9; 75 has no record.
  uCharacter* one = scene()->addCharacter(3, -1, 72, 0, 0.0f);
  ASSERT_NE(one, nullptr);
  EXPECT_EQ(one->getDTI(), &uActCharacter010::DTI);
  EXPECT_EQ(scene()->getCharacter(1, 0), one) << "it acts as character 1";
  auto* act = static_cast<uActCharacter*>(one);
  run(act, 3);
  EXPECT_EQ(one->mActionCtrl.getActionNo(), 8);
  EXPECT_EQ(act->mActionPhase, uActCharacter::PHASE_LOOP);
  // The phase and entry must survive three kinds of refusal: no record, an entry number past the
  // end of the file, and an entry without a timeline.
  for (s32 action : {75, 93, 73}) {
    one->setAction(action);
    run(act, 3);
    EXPECT_EQ(one->mActionCtrl.getActionNo(), 8) << action << ": the running entry stays";
  }
  // Action 66 is the third record, 66 - 64 = 2, so entry 2 plays. It also shows that the refused
  // actions before it did not leave the character stuck.
  one->setAction(66);
  run(act, 3);
  EXPECT_EQ(one->mActionCtrl.getActionNo(), 2);

  // 74 has the single record 64 (entry 0): every other action does nothing.
  uCharacter* single = scene()->addCharacter(74, -1, 64, 0, 0.0f);
  ASSERT_NE(single, nullptr);
  EXPECT_EQ(single->getDTI(), &uActCharacter313::DTI);
  auto* s = static_cast<uActCharacter*>(single);
  run(s, 3);
  EXPECT_EQ(single->mActionCtrl.getActionNo(), 0);
  single->setAction(65);
  run(s, 3);
  EXPECT_EQ(single->mActionCtrl.getActionNo(), 0);
  EXPECT_EQ(s->mActionPhase, uActCharacter::PHASE_LOOP);
}

// The phase machine's cases: how the character stands before, what a script
// does between frames, and the entries each layer plays afterwards.
TEST_F(ActCharacterTest, ActionChangesPlayTheirInLoopOutAndTalkingEntries) {
  struct Case {
    const char* what;
    s32 before;  // -1: a new character
    std::function<void(uActCharacter*)> change;
    std::function<void(uActCharacter*, u32)> each;  // per frame, before it
    // Folded lists as run returns them, each starting with the entry that stood before the change.
    V main, blend1, blend2;
  };
  // Captures n by value, because the returned function is called long after this call has ended.
  auto action = [](s32 n) { return [n](uActCharacter* c) { c->setAction(n); }; };
  // For the change from 1 to 3 the main layer goes 2, 3, 7, 6: loop, out, the new in motion, the
  // new loop. Layer 2 drops from 8 to -1, as neither the out triple nor action 3 names a blend
  // entry. In the last case the out motion still plays, and its entry then stays because entry 9
  // cannot replace it.
  const Case cases[] = {
      {"the first action begins at its in motion", -1, action(1), {}, V{-1, E_IN, E_LOOP}, V{-1}, V{-1, E_BLEND}},
      {"the previous out motion plays first", 1, action(3), {}, V{E_LOOP, E_OUT, E_OTHER_IN, E_OTHER}, V{-1},
       V{E_BLEND, -1}},
      {"a record without the previous out motion", 1, action(2), {}, V{E_LOOP, E_OTHER_IN, E_OTHER}, V{-1},
       V{E_BLEND, -1}},
      {"hold busy skips the out motion as well", 1,
       [](uActCharacter* c) {
         c->setActionWait(true);
         c->setAction(3);
       },
       {}, V{E_LOOP, E_OTHER_IN, E_OTHER}, V{-1}, V{E_BLEND, -1}},
      {"direct action skips both", 1, [](uActCharacter* c) { c->setActionDirect(3, true); }, {},
       V{E_LOOP, E_OTHER}, V{-1}, V{E_BLEND, -1}},
      {"a restart of the same action runs from its in motion", 1, [](uActCharacter* c) { c->restartAction(); }, {},
       V{E_LOOP, E_IN, E_LOOP}, V{-1}, V{E_BLEND, -1, E_BLEND}},
      {"talking, then the talk-end entry once", 1, [](uActCharacter* c) { talk(c, true); },
       [](uActCharacter* c, u32 i) {
         if (i == 4) talk(c, false);
       },
       V{E_LOOP}, V{-1, E_TALK, E_TALK_END, -1}, V{E_BLEND}},
      {"talking again during the talk-end entry", 1, [](uActCharacter* c) { talk(c, true); },
       [](uActCharacter* c, u32 i) {
         // Talking stops before frame 4 and starts again before frame 5, inside the three-frame
         // end entry. The list shows E_TALK taking over directly, with no -1 between them.
         if (i == 4) talk(c, false);
         if (i == 5) talk(c, true);
       },
       V{E_LOOP}, V{-1, E_TALK, E_TALK_END, E_TALK}, V{E_BLEND}},
      {"the talking entry as the main one", 4, [](uActCharacter* c) { talk(c, true); },
       [](uActCharacter* c, u32 i) {
         if (i == 5) talk(c, false);
       },
       V{E_LOOP, E_TALK, E_LOOP}, V{-1}, V{-1}},
      {"an entry the file lacks keeps the running one", 1, action(5), {}, V{E_LOOP, E_OUT}, V{-1}, V{E_BLEND, -1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    uTestActCharacter* actor = addTestCharacter();
    ASSERT_NE(actor, nullptr);
    // The actor lives through one frame without an action, so the first request meets a running
    // unit whose mAction is still -1.
    gameFrame();
    if (c.before >= 0) {
      actor->requestAction(c.before);
      settle(actor);
    } else {
      EXPECT_EQ(actor->mAction, -1);
    }
    c.change(actor);
    // 24 frames leave room for the longest way through, four frames out and four in, with the loop
    // standing well afterwards.
    const Layers l = run(actor, 24, [&](u32 i) {
      if (c.each) c.each(actor, i);
    });
    EXPECT_EQ(l.main, c.main);
    EXPECT_EQ(l.blend1, c.blend1);
    EXPECT_EQ(l.blend2, c.blend2);
    // Slot 0 is emptied along with the kill, so the scene does not keep pointing at a dying actor
    // and the next case can take the slot.
    actor->kill();
    scene()->setCharacterSlot(0, nullptr);
    gameFrame();
    gameFrame();
  }
}

TEST_F(ActCharacterTest, AnActionEndsOnlyInItsLoopPhaseAndBusyFollowsIt) {
  uTestActCharacter* actor = addTestCharacter();
  ASSERT_NE(actor, nullptr);
  gameFrame();
  actor->requestAction(1);
  settle(actor);
  actor->setAction(3);  // out (4 frames), in (4 frames), loop
  actor->mFlags |= uCharacter::FLAG_BUSY;
  std::vector<s32> phases;
  // Ends are gathered separately for the loop phase and the phases before it, since the rule under
  // test is that a timeline running out in the out or in motion does not count as the action's
  // end.
  bool endedBefore = false, endedInLoop = false, busyInOut = false;
  for (u32 i = 0; i < 16; ++i) {
    gameFrame();
    fold(phases, actor->mActionPhase);
    const bool ended = actor->isActionEnd();
    if (actor->mActionPhase != uActCharacter::PHASE_LOOP)
      endedBefore |= ended;
    else
      endedInLoop |= ended;
    if (actor->mActionPhase == uActCharacter::PHASE_OUT) busyInOut |= (actor->mFlags & uCharacter::FLAG_BUSY) != 0;
  }
  EXPECT_EQ(phases, (V{uActCharacter::PHASE_OUT, uActCharacter::PHASE_IN, uActCharacter::PHASE_LOOP}));
  EXPECT_FALSE(endedBefore) << "phases 0-4 never end the action, even at a timeline's end";
  EXPECT_TRUE(endedInLoop);
  EXPECT_TRUE(busyInOut);
  EXPECT_FALSE(actor->mFlags & uCharacter::FLAG_BUSY) << "released once the loop ends";

  // A looping in motion does not end the action either.
  actor->setAction(6);
  bool endedInIn = false, sawIn = false;
  for (u32 i = 0; i < 16; ++i) {
    gameFrame();
    // sawIn keeps the check honest: endedInIn would also be false if the in phase had never been
    // entered.
    if (actor->mActionPhase == uActCharacter::PHASE_IN) {
      sawIn = true;
      endedInIn |= actor->isActionEnd();
    }
  }
  EXPECT_TRUE(sawIn);
  EXPECT_FALSE(endedInIn);
  EXPECT_EQ(actor->mActionCtrl.getActionNo(), E_IDLE) << "it ends one step before it wraps";
  EXPECT_TRUE(actor->isActionEnd());
}

TEST_F(ActCharacterTest, TheScriptPlayersTalkingDrivesBlendLayerOne) {
  uScriptPlayer* player = mpScenario->getScriptPlayer(0);
  cUnitRef<uMsgWndGUI> window = hub()->getMsgWndGUI();
  ASSERT_TRUE(player && window);
  window->open(true);
  uTestActCharacter* actor = addTestCharacter();
  ASSERT_NE(actor, nullptr);
  gameFrame();
  actor->requestAction(1);
  settle(actor);
  // The run flag, one pending character of text and the speaker's id together make the player
  // count as talking for the actor. The assertion below confirms that the scenario sees this
  // player as the active one before any frame relies on it.
  player->storeFlag(uScriptPlayer::FLAG_RUN);
  player->clearDrawChar();
  player->addDrawCharNum(1);
  player->pushDrawChar('a');
  player->mTalkChrID = uTestActCharacter::ID;
  ASSERT_EQ(mpScenario->getActiveScriptPlayer(), player);
  const Layers l = run(actor, 16, [&](u32 i) {
    // Handing the speech to id 7 ends the actor's talking without touching its flags, so the end
    // entry plays once and the layer empties.
    if (i == 6) player->mTalkChrID = 7;  // another character speaks
  });
  EXPECT_EQ(l.blend1, (V{-1, E_TALK, E_TALK_END, -1}));
  EXPECT_EQ(l.main, V{E_LOOP});
}

TEST_F(ActCharacterTest, AControlledCharacterFollowsItsControllersTalkingBusyDrawBitAndAlpha) {
  uTestActCharacter* actor = addTestCharacter();
  ASSERT_NE(actor, nullptr);
  uCharacter* owner = scene()->addCharacter(1, -1, 0, 0, 0.0f);
  ASSERT_NE(owner, nullptr);
  // The link is made before the first frame, and the owner's state is changed only once the actor
  // stands in its loop, so what the actor shows later must have come from the owner.
  actor->mpController = owner;
  actor->mFollowTalk = 1;
  gameFrame();
  actor->requestAction(1);
  settle(actor);
  owner->mFlags |= uCharacter::FLAG_ALWAYS_TALK | uCharacter::FLAG_TALK | uCharacter::FLAG_BUSY;
  owner->mTransparency = 0.5f;
  owner->mAlphaFadeCtrl.mDelay = 3.0f;
  actor->setActionFollow(3, true);
  gameFrame();
  EXPECT_TRUE(actor->mFlags & uCharacter::FLAG_TALK);
  EXPECT_TRUE(actor->mFlags & uCharacter::FLAG_BUSY) << "the controller was busy at the change";
  EXPECT_FLOAT_EQ(actor->mTransparency, 0.5f);
  EXPECT_FLOAT_EQ(actor->mAlphaFadeCtrl.mDelay, 3.0f);
  owner->setShown(false);
  // Asks for the actor to be shown while its controller is hidden; the controller wins.
  actor->mDispRequest = 1;
  gameFrame();
  EXPECT_FALSE(actor->isShown()) << "a hidden controller hides it";
  owner->setShown(true);
  actor->mpController = nullptr;
  // With no controller and a request of -1 the actor keeps its hidden state, although the owner is
  // visible again. A request of 1 then shows it.
  actor->mDispRequest = -1;
  gameFrame();
  EXPECT_FALSE(actor->isShown());
  actor->mDispRequest = 1;
  gameFrame();
  EXPECT_TRUE(actor->isShown());
}

TEST_F(ActCharacterTest, TheActionOffsetMovesOnlyThisFramesMatrixAndASceneActionSkipsAChangedCharacter) {
  uTestActCharacter* actor = addTestCharacter();
  ASSERT_NE(actor, nullptr);
  gameFrame();
  actor->mOffsetPos = {1, 2, 3};
  actor->mActionOffset = {7.0f, 2.5f, 0.0f};
  gameFrame();
  // The stored offset is unchanged, so the action offset does not add up from frame to frame.
  EXPECT_EQ(actor->mOffsetPos, KxVector3(1, 2, 3));
  const KxMatrix& world = actor->getWorldMatrix();
  // Translation sits in row 3 of the matrix: 1 + 7 = 8 for x and 2 + 2.5 = 4.5 for y.
  EXPECT_FLOAT_EQ(world.m[3][0], 8.0f);
  EXPECT_FLOAT_EQ(world.m[3][1], 4.5f);

  actor->setAction(2);
  uActCharacter::setSceneCharacterAction(uTestActCharacter::ID, 3);
  EXPECT_EQ(actor->mAction, 2) << "changed this frame: left alone";
  // One frame ends the protection of the change to action 2, after which the same call is accepted
  // and marks the actor with FLAG_FOLLOW.
  gameFrame();
  uActCharacter::setSceneCharacterAction(uTestActCharacter::ID, 3);
  EXPECT_EQ(actor->mAction, 3);
  EXPECT_TRUE(actor->mFlags & uCharacter::FLAG_FOLLOW);
  uActCharacter::setSceneCharacterAction(99, 3);  // no such character: nothing
}

TEST_F(ActCharacterTest, AnActionChangeStopsTheCharactersSoundsOnce) {
  uTestActCharacter* actor = addTestCharacter();
  ASSERT_NE(actor, nullptr);
  gameFrame();
  // Counting by owner keeps the sound calls of other units in the scene out of the result.
  const u64 owner = sAppSound::ownerOf(actor);
  auto stops = [&] {
    u32 n = 0;
    for (const char* op : {"stopObjectStream", "stopObjectSe"})
      for (const SoundCall& c : callsOf(op)) n += c.owner == owner;
    return n;
  };
  struct Step {
    const char* what;
    std::function<void()> act;
    u32 stops;  // stream and SE stops over the next five frames
  };
  // The steps build on one another: "the same action again" relies on action 1 still being set by
  // the first step, so their order matters. The expected 2 is the sum over both stop calls.
  const Step steps[] = {
      {"the first action", [&] { actor->requestAction(1); }, 2},
      {"no change", [] {}, 0},
      {"the same action again", [&] { actor->setAction(1); }, 0},
      {"a restart", [&] { actor->restartAction(); }, 2},
      {"a new action", [&] { actor->setAction(3); }, 2},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    // Recorded calls pile up over the whole test, so each step compares with the count taken just
    // before it.
    const u32 before = stops();
    step.act();
    // Several frames run, so that a stop repeated in the frames after the change would show up as
    // a larger count.
    for (int i = 0; i < 5; ++i) gameFrame();
    EXPECT_EQ(stops() - before, step.stops);
  }
}

}  // namespace
