// The character unit on the unit hub's frame road without drawing: its
// action bookkeeping, the deletion after a fade, the sounds its kill stops,
// the missing-resource road, the talking bit from the running script
// player, the per-id classes and the id and costume functions.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/gui/sGUI.h"
#include "game/character/CharacterId.h"
#include "game/character/uActCharacter.h"
#include "game/character/uAppLayout.h"
#include "game/character/uScene.h"
#include "game/character/uChrClasses.h"
#include "game/framework/sAppFlag.h"
#include "game/framework/sAppUnit.h"
#include "game/menu/sAppSaveData.h"
#include "game/script/uMsgWndGUI.h"
#include "game/script/uScriptPlayer.h"
#include "tests/support/KxSoundCalls.h"
#include "tests/game/character/ControllerActor.h"
#include "tools/builders/AppParamTables.h"

namespace {

using namespace kxtest;

// Holds what these tests add to the controller fixture: typed access to the unit hub and a GUI
// system that only some tests need. Characters join the hub through add, and their state then
// changes as gameFrame runs the frames.
class CharacterUnitTest : public ControllerFixture {
 protected:
  void TearDown() override {
    ControllerFixture::TearDown();
    mpGui.reset();  // after the GUI units
  }
  // The cast is unchecked, so the fixture must have put an sAppUnit behind mpUnits before a test
  // calls this.
  sAppUnit* hub() const { return static_cast<sAppUnit*>(mpUnits); }
  // The one id serves as both the character's own id and its resource id, so no costume is
  // involved. A failed cast gives null, which the tests assert on before going further.
  uCharacter* add(s32 id) { return kxCast<uCharacter>(hub()->addCharacter(id, id, nullptr)); }

  // Empty unless a test creates it, and the tests that do so create it before the scenario's
  // units.
  std::unique_ptr<sGUI> mpGui;
};

// The request still reads 2 after the frame in both cases, so taking it over means copying it to
// mPatternCur, not consuming it. Id 0 keeps pattern -1 and its default detail, while id 5 gets
// pattern 2 and detail 1.
TEST_F(CharacterUnitTest, OnlyACharacterWithAnIdTakesOverThePatternRequestAndSetsItsDetail) {
  struct Case {
    s32 id;
    s8 cur;
    s32 lod;
  };
  // Read from a fresh character, so the expectation for id 0 follows the constructor's default
  // instead of a fixed number.
  const s32 unset = uCharacter().getLODType();
  const Case cases[] = {{0, -1, unset}, {5, 2, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    uCharacter* character = add(c.id);
    ASSERT_NE(character, nullptr);
    character->mPatternReq = 2;
    gameFrame();
    EXPECT_EQ(character->mPatternReq, 2);
    EXPECT_EQ(character->mPatternCur, c.cur);
    EXPECT_EQ(character->getLODType(), c.lod);
  }
}

// Steps one character through its action changes, each of which starts from the state the last one
// left, so their order matters. History moves on even for a repeated action: the second
// setAction(3) makes 3 the previous action too.
TEST_F(CharacterUnitTest, ActionChangesKeepTheirHistoryAndTheSameActionEndsAtOnce) {
  uCharacter* c = add(5);
  ASSERT_NE(c, nullptr);
  gameFrame();
  // The request has to pass through a frame before the action changes, because the check below is
  // about a request that was already taken over.
  c->mPatternReq = 1;
  gameFrame();  // the third pass takes the request over
  c->setActionWait(true);
  c->setAction(3);
  EXPECT_EQ(c->mPrevAction, -1);
  EXPECT_EQ(c->mAction, 3);
  EXPECT_FALSE(c->isActionEnd()) << "a change waits";
  EXPECT_EQ(c->mPatternReq, -1) << "a taken-over request ends with its action";
  c->setAction(3);
  EXPECT_EQ(c->mPrevAction, 3);
  EXPECT_TRUE(c->isActionEnd());
  EXPECT_TRUE(c->mFlags & uCharacter::FLAG_BUSY) << "held busy";
  // With the wait lifted, repeating action 3 again clears the busy bit that the same call left set
  // above.
  c->setActionWait(false);
  c->setAction(3);
  EXPECT_FALSE(c->mFlags & uCharacter::FLAG_BUSY);
  c->setActionDirect(4, false);
  EXPECT_TRUE(c->mFlags & uCharacter::FLAG_DIRECT);
  EXPECT_FALSE(c->isPlayable());
  // Action 4 again, now as a follow: the two modes exclude each other here, so the follow bit
  // replaces the direct one, and the character is playable again.
  c->setActionFollow(4, true);
  EXPECT_FALSE(c->mFlags & uCharacter::FLAG_DIRECT);
  EXPECT_TRUE(c->mFlags & uCharacter::FLAG_FOLLOW);
  EXPECT_TRUE(c->isPlayable());
}

// The flag picks within a pair whichever member was asked for: 64 and 65 both play 64 with the
// flag off and 65 with it on. Asking 74 with the flag off plays 73. Action 70 belongs to no such
// pair and stays 70, and character 57 plays the 65 it was asked for.
TEST_F(CharacterUnitTest, CharacterFiftySixPlaysTheMemberOfItsPairThatFlag113Chooses) {
  // The characters below are never handed this object, yet their choice depends on it, so it has
  // to exist while setAction runs.
  sAppFlag flags;
  struct Case {
    s32 id, asked;
    bool flag;
    s32 played;
  };
  const Case cases[] = {
      {56, 65, false, 64}, {56, 64, false, 64}, {56, 65, true, 65}, {56, 64, true, 65},
      {56, 74, false, 73}, {56, 70, false, 70}, {56, 70, true, 70}, {57, 65, false, 65},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.id << " " << c.asked << " " << c.flag);
    // The flags outlive each case, so the off branch is needed as well: the 74 case follows one
    // that left the flag on.
    if (c.flag)
      flags.onFlag(0, uCharacter::SYS_FLAG_SECOND_ACTION);
    else
      flags.offFlag(0, uCharacter::SYS_FLAG_SECOND_ACTION);
    // A character outside the hub is enough, since the action is chosen inside setAction and no
    // frame has to run.
    uCharacter character(c.id);
    character.setAction(c.asked);
    EXPECT_EQ(character.mAction, c.played);
  }
}

TEST_F(CharacterUnitTest, AFadeOutDeletionKillsAfterItsFadeAndAKillStopsTheCharactersSounds) {
  uCharacter* now = add(5);
  uCharacter* later = add(6);
  ASSERT_TRUE(now && later);
  gameFrame();
  // The reference empties when the unit is deleted, so the test can ask about the character after
  // a raw pointer would have gone stale.
  cUnitRef<uCharacter> laterRef(later);
  // Drops the calls recorded during set-up, so that those found below come from the deletion.
  kxtest::soundCalls(mpSound).clear();
  // A fade of zero frames kills within the call and returns true; the 20-frame one below returns
  // false and leaves the character alive.
  EXPECT_TRUE(now->fadeOutDelete(0));
  EXPECT_EQ(now->getBeFlag(), u32(cUnit::STATE_KILL));
  const u64 owner = sAppSound::ownerOf(now);
  bool stoppedSe = false, stoppedRequests = false;
  // Both kinds of stop must name this character as owner; a stop for another owner does not count.
  for (const kxtest::SoundCall& call : kxtest::soundCalls(mpSound).calls()) {
    stoppedSe |= std::strcmp(call.op, "stopObjectSe") == 0 && call.owner == owner;
    stoppedRequests |= std::strcmp(call.op, "stopRequest") == 0 && call.owner == owner;
  }
  EXPECT_TRUE(stoppedSe);
  EXPECT_TRUE(stoppedRequests);

  EXPECT_FALSE(later->fadeOutDelete(20));
  // One frame short of the 20, so the fade still has speed. The four frames after that bring the
  // total to 23, which leaves room for the kill and the deletion that follow the end of the fade.
  for (int i = 0; i < 19; ++i) gameFrame();
  ASSERT_TRUE(laterRef);
  EXPECT_TRUE(laterRef->isAlive());
  EXPECT_NE(laterRef->mAlphaFadeCtrl.mSpeed, 0.0f);
  for (int i = 0; i < 4; ++i) gameFrame();
  EXPECT_FALSE(laterRef) << "killed once the fade ended, then deleted";
}

TEST_F(CharacterUnitTest, OnlyAKnownIdWithARowLoadsItsResourceAndTheOthersStillRun) {
  ASSERT_TRUE(loadData({}));
  ASSERT_NE(loadCharacter(writeCharacter({})), nullptr);
  // Rows 0-157: 1 and 157 name the file that is there, 2 one that is not.
  AppParamTables::Rows rows(158, {{"folderPath", ""}, {"fileName", ""}});
  rows[1] = rows[157] = {{"folderPath", "chr"}, {"fileName", "actor"}};
  rows[2] = {{"folderPath", "chr"}, {"fileName", "missing"}};
  ASSERT_TRUE(writeNative("table/APP_PARAM_ID_CHARACTER.prp", AppParamTables::makeFile("APP_PARAM_ID_CHARACTER", rows)));
  struct Case {
    s32 id;
    bool loads;
  };
  // Ids 0 and 3 have rows with empty names, and 2 names an absent file. Id 157 has the same row as
  // 1 but is still refused, so a row alone is not enough. 999 lies past the 158 rows and -3 before
  // them.
  const Case cases[] = {{1, true}, {0, false}, {2, false}, {3, false}, {157, false}, {999, false}, {-3, false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.id);
    // Built directly instead of through add, which lets the test use ids that cannot index a class
    // table, such as -3.
    auto* c = new uCharacter(k.id, k.id);
    ASSERT_TRUE(hub()->addUnit(c, sAppUnit::LINE_CHARACTER, sAppUnit::MASK_PAUSE_CHARACTER));
    gameFrame();
    gameFrame();
    EXPECT_EQ(c->getResource() != nullptr, k.loads);
    EXPECT_EQ(c->getModel() != nullptr, k.loads);
    EXPECT_TRUE(c->isAlive());
    // An action and a pattern request are given to characters without a model too, so the next
    // frame runs that work with nothing loaded.
    c->setAction(2);
    c->mPatternReq = 1;
    gameFrame();
    if (!k.loads) {
      EXPECT_EQ(c->findMaterial(0), nullptr);
    }
    c->kill();
    // Read before another frame runs, so the release happens in the kill itself and the unit has
    // not yet been deleted. Only id 1 had a resource to release.
    EXPECT_EQ(c->getResource(), nullptr) << "a kill releases it";
  }
}

// Goes through three states in turn: no running player, which leaves the bit alone; a player on
// character 5's page, which sets it; and a player on another character's page, which clears it
// unless the character always talks.
TEST_F(CharacterUnitTest, TheRunningScriptPlayerSetsAndClearsTheTalkingBit) {
  mpGui = std::make_unique<sGUI>();
  mpScenario->createUnits();
  gameFrame();
  uScriptPlayer* player = mpScenario->getScriptPlayer(0);
  cUnitRef<uMsgWndGUI> window = hub()->getMsgWndGUI();
  ASSERT_TRUE(player && window);
  window->open(true);
  uCharacter* speaker = add(5);
  uCharacter* listener = add(6);
  ASSERT_TRUE(speaker && listener);
  listener->mFlags |= uCharacter::FLAG_ALWAYS_TALK;
  speaker->mFlags |= uCharacter::FLAG_TALK;
  gameFrame();
  EXPECT_TRUE(speaker->mFlags & uCharacter::FLAG_TALK) << "no player runs: the bit stays";

  // A player printing character 5's page.
  player->mTalkChrID = 5;
  player->storeFlag(uScriptPlayer::FLAG_RUN);
  player->clearDrawChar();
  player->addDrawCharNum(1);
  player->pushDrawChar('a');
  ASSERT_EQ(mpScenario->getActiveScriptPlayer(), player);
  ASSERT_TRUE(player->isTalking(5));
  // Cleared by hand, so that finding it set after the frame proves the player set it.
  speaker->mFlags &= ~uCharacter::FLAG_TALK;
  gameFrame();
  EXPECT_TRUE(speaker->mFlags & uCharacter::FLAG_TALK);
  EXPECT_TRUE(listener->mFlags & uCharacter::FLAG_TALK) << "always talking";
  player->mTalkChrID = 7;
  gameFrame();
  EXPECT_FALSE(speaker->mFlags & uCharacter::FLAG_TALK);
  EXPECT_TRUE(listener->mFlags & uCharacter::FLAG_TALK);
}

// First varies the layout and checks which form character 1 takes, then stands a character in the
// scene and checks which camera replaces the one asked for.
TEST_F(CharacterUnitTest, TheScenesLayoutAndItsStandingCharactersChooseFormsAndCameras) {
  mpGui = std::make_unique<sGUI>();
  mpScenario->createUnits();
  uScene* scene = mpScenario->getScene();
  ASSERT_NE(scene, nullptr);
  EXPECT_FALSE(needsAlternateForm(15)) << "a scene without a layout";
  auto* layout = new uAppLayout;
  ASSERT_TRUE(hub()->addUnit(layout, sAppUnit::LINE_LAYOUT, sAppUnit::MASK_BG));
  scene->setLayout(layout);
  sAppFlag flags;
  struct Form {
    u32 type;
    bool flag117;
    s32 layoutNo, position;
    s32 model;  // of character 1
  };
  // With type 0 the position decides: 15 gives form 3, while 0 and 22 keep 1. With type 1 position
  // 0 gives 3, unless flag 117 is on and the layout number is 0. Type 2 gives 3 even with the flag
  // on.
  const Form forms[] = {{0, false, 0, 0, 1}, {0, false, 0, 15, 3},  {0, false, 0, 22, 1}, {1, false, 0, 0, 3},
                        {1, true, 0, 0, 1},  {1, true, 7, 0, 3},    {2, true, 3, 0, 3}};
  for (const Form& f : forms) {
    SCOPED_TRACE(testing::Message() << f.type << " " << f.flag117 << " " << f.layoutNo << " " << f.position);
    layout->mType = f.type;
    if (f.flag117)
      flags.onFlag(0, 117);
    else
      flags.offFlag(0, 117);
    scene->mLayoutNo = f.layoutNo;
    EXPECT_EQ(getAlternateCharacterId(1, f.position), f.model);
  }

  uCharacter* standing = add(14);
  ASSERT_NE(standing, nullptr);
  ASSERT_TRUE(scene->setCharacterSlot(0, standing));
  // The new position stays pending until a frame has run, so the frame must come before the
  // cameras are asked for.
  standing->setPositionNo(1, true);
  EXPECT_TRUE(standing->mFlags & uCharacter::FLAG_POSITION_PENDING);
  gameFrame();
  EXPECT_FALSE(standing->mFlags & uCharacter::FLAG_POSITION_PENDING) << "placed by the update";
  struct Camera {
    s32 camera, position, want;
  };
  // The character stands at position 1, so cameras 15 and 40 are swapped there. Camera 9 stays 9
  // even when asked for at position 0, because nobody stands there yet.
  const Camera cameras[] = {{15, 1, 115}, {40, 1, 117}, {9, 1, 9}, {9, 0, 9}, {9, 3, 9}};
  for (const Camera& c : cameras) EXPECT_EQ(getSwappedCameraId(c.camera, c.position), c.want) << c.camera;
  standing->setPosition(0);
  EXPECT_EQ(getSwappedCameraId(9, 0), 69);
  standing->mId = 13;  // not one of position 0's
  EXPECT_EQ(getSwappedCameraId(9, 0), 9);
}

// Object files name the properties in this order.
TEST(CharacterProperties, TheCharactersOwnComeFirstTheModelsThenTheBoundaryScale) {
  uCharacter c;
  KxPropertyList list;
  c.registerProperties(&list);
  std::vector<std::string> names;
  // Walks from the first entry towards newer ones, which gives the names in the order they were
  // registered.
  for (KxProperty* p = list.getFirst(); p; p = p->getNewer()) names.push_back(p->getName());
  const std::vector<std::string> own = {
      "mId",          "Resource",      "mUseScissor",   "mScissorRect",  "mMotionCtrl",         "mActionCtrl",
      "mMaterialCtrl", "mAlphaFadeCtrl", "mColorFadeCtrl", "mSeCtrl",      "mStrmSeCtrl",         "mBgmCtrl",
      "mQuakeCtrl",   "mFlashCtrl",    "mpController",  "Playable",      "Enable",              "mMinSeVolRate",
      "mSeForceFadeOutRate", "mSeForceFadeOutSpd", "mIsSeForceFadeOut", "mActionAngle", "BaseColor"};
  // Must stop the test when there are too few names, since the next line builds a range of that
  // length from the list.
  ASSERT_GT(names.size(), own.size());
  EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + own.size()), own);
  EXPECT_EQ(names.back(), "mBoundaryScale");
  // The timeline-facing accessors reach the controllers.
  c.setSePlayFlag(false);
  c.setBgmCtrlEnable(true);
  EXPECT_FALSE(c.mSeCtrl.mPlayFlag);
  EXPECT_TRUE(c.mBgmCtrl.mEnable);
}

TEST(CharacterClasses, EveryIdHasAPlainClassThatConstructsWithIt) {
  for (u32 id = 0; id < CHR_CLASS_NUM; ++id) {
    const KxDTI* dti = gChrClass[id];
    // Compares the direct parent, so a class that reached uCharacter through another class would
    // fail.
    ASSERT_EQ(dti->getParent(), &uCharacter::DTI);
    std::unique_ptr<KxObject> object(dti->newInstance());
    auto* c = kxCast<uCharacter>(object.get());
    ASSERT_NE(c, nullptr) << dti->getName();
    // newInstance receives no id, so the class itself must supply both numbers.
    EXPECT_EQ(c->mId, s32(id));
    EXPECT_EQ(c->mResId, s32(id));
    EXPECT_EQ(c->getDTI(), dti);
    EXPECT_EQ(KxDTI::findByName(dti->getName()), dti);
  }
  // Names and ids are out of step: id 0 is the null class, so uChr000 belongs to id 1.
  EXPECT_STREQ(gChrClass[0]->getName(), "uChrNULL");
  EXPECT_STREQ(gChrClass[1]->getName(), "uChr000");
  // The costume ids: 720-726 and 730-736.
  for (u32 i = 0; i < 14; ++i) {
    // The second run starts at i = 7, where 723 + 7 gives 730 for id 133; the last, i = 13, gives
    // 736 for id 139.
    const std::string want = "uChr" + std::to_string(i < 7 ? 720 + i : 723 + i);
    EXPECT_EQ(gChrClass[126 + i]->getName(), want);
  }
}

TEST(CharacterIds, TheCostumeAndFormFunctionsFollowTheirTables) {
  sAppSaveData save;
  struct Costume {
    s32 family;
    u8 costume;
  };
  struct Case {
    const char* what;
    s32 (*f)(s32);
    s32 id;
    Costume chosen;
    s32 want;
  };
  // Alternate forms follow their base's costume: id 3 with costume 2 on family 1 becomes 136, and
  // 48 with costume 1 on family 4 becomes 131. An id that is already a costume resolves again, so
  // 126 stays 126.
  const Case cases[] = {
      {"costume id", getCostumeCharacterId, 1, {1, 1}, 126},
      {"costume id", getCostumeCharacterId, 126, {1, 1}, 126},
      {"costume id", getCostumeCharacterId, 13, {13, 2}, 139},
      {"costume id", getCostumeCharacterId, 3, {1, 2}, 136},
      {"costume id", getCostumeCharacterId, 48, {4, 1}, 131},
      {"costume id", getCostumeCharacterId, 12, {2, 0}, 12},
      {"costume id", getCostumeCharacterId, 2, {2, 3}, 2},  // refused: stays 0
      {"costume id", getCostumeCharacterId, 7, {1, 1}, 7},
      {"swapped", getSwappedCharacterId, 3, {1, 0}, 1},
      {"swapped", getSwappedCharacterId, 1, {1, 0}, 3},
      {"swapped", getSwappedCharacterId, 131, {1, 0}, 128},
      {"swapped", getSwappedCharacterId, 5, {1, 0}, 5},
      {"paired", getPairedCharacterId, 3, {1, 0}, 3},
      {"paired", getPairedCharacterId, 127, {1, 0}, 130},
      {"base", getBaseCharacterId, 133, {1, 0}, 1},
      {"base", getBaseCharacterId, 137, {1, 0}, 2},
      {"base", getBaseCharacterId, 48, {1, 0}, 4},
      {"base", getBaseCharacterId, 139, {1, 0}, 13},
      {"base", getBaseCharacterId, 13, {1, 0}, 13},
      {"slot", getPlayableIdBySlot, 2, {1, 0}, 4},
      {"slot", getPlayableIdBySlot, 1, {1, 0}, 2},
      {"slot", getPlayableIdBySlot, 7, {1, 0}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.what << " " << c.id);
    // The save data lasts across the cases, so earlier costumes are cleared before the case's own
    // is set. Family 13 needs no entry, because it shares the byte of family 1.
    for (s32 family : {1, 2, 4}) setCostumeNo(family, 0);
    setCostumeNo(c.chosen.family, c.chosen.costume);
    EXPECT_EQ(c.f(c.id), c.want);
  }
  setCostumeNo(13, 2);
  EXPECT_EQ(getCostumeNo(1), 2) << "1 and 13 share their byte";
  setCostumeNo(7, 1);
  EXPECT_EQ(getCostumeNo(7), 0);
  EXPECT_EQ(getCostumeVariantId(4, 2), 135);
  // A costume number or a character without a variant gives the id back unchanged.
  EXPECT_EQ(getCostumeVariantId(4, 5), 4);
  EXPECT_EQ(getCostumeVariantId(9, 1), 9);
  for (s32 position : {0, 3, 15, 21, 40})
    EXPECT_FALSE(needsAlternateForm(position)) << "no scene, position " << position;
  EXPECT_EQ(getAlternateCharacterId(1, 15), 1);
  EXPECT_EQ(getSwappedCameraId(9, 0), 9);
  struct Flags {
    s32 id;
    bool playable, one, two, four, subLine, costume, alternate;
  };
  // 125 and 140 lie just outside the costume ids 126 to 139 and belong to no group. 138 and 139
  // are both costumes, but only 138 is an alternate form.
  const Flags flags[] = {
      {1, true, true, false, false, false, false, false},   {13, true, true, false, false, false, false, false},
      {12, true, false, true, false, false, false, true},   {138, true, false, false, true, false, true, true},
      {139, true, true, false, false, false, true, false},  {87, false, false, false, false, true, false, false},
      {125, false, false, false, false, false, false, false}, {140, false, false, false, false, false, false, false},
  };
  for (const Flags& f : flags) {
    SCOPED_TRACE(f.id);
    EXPECT_EQ(isPlayableCharacter(f.id), f.playable);
    EXPECT_EQ(isPlayable1Family(f.id), f.one);
    EXPECT_EQ(isPlayable2Family(f.id), f.two);
    EXPECT_EQ(isPlayable4Family(f.id), f.four);
    EXPECT_EQ(isSubLineCharacter(f.id), f.subLine);
    EXPECT_EQ(isCostumeCharacter(f.id), f.costume);
    EXPECT_EQ(isAlternateCharacter(f.id), f.alternate);
  }
  EXPECT_TRUE(isClosePosition(9));
  EXPECT_TRUE(isClosePosition(46));
  EXPECT_FALSE(isClosePosition(10));
  EXPECT_FALSE(isCameraRelativePosition(39));
}

}  // namespace

TEST(ActCharacterClasses, CharacterThirtySelectsOnePartFlagOfASetAndClearsTheOthers) {
  sAppFlag flags;
  struct Case {
    s32 set, n;
    u32 first;
    int on;  // index within the set that stays on, -1 for none
  };
  // Set 0 covers flags 94 to 97, so choosing 2 leaves 96 on. Sets 1 and 7 both use 98 to 101. A
  // choice of 4 or -1 matches no part and clears all four.
  const Case cases[] = {{0, 2, 94, 2}, {1, 0, 98, 0}, {7, 3, 98, 3}, {0, 4, 94, -1}, {1, -1, 98, -1}};
  for (const Case& c : cases) {
    // All four start on, so a flag that is off afterwards was cleared by the call.
    for (u32 i = 0; i < 4; ++i) flags.onFlag(0, c.first + i);
    uActCharacter207::selectPartsFlag(c.set, c.n);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(flags.isFlag(0, c.first + i), i == c.on) << c.set << " " << c.n << " " << i;
  }
  // The table still finds the class by its model id.
  bool found = false;
  for (const ActCharacterClass& row : gActCharacterClass) found |= row.id == 30 && row.dti == &uActCharacter207::DTI;
  EXPECT_TRUE(found);
}
