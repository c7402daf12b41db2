// The scenario's save record on the game's systems and the scenario's units:
// the fields at their offsets, the owners' blocks and the reserved bytes; a
// store that gives back what a save wrote; damaged records refused check by
// check; the mode units and their archives, the wallpaper rule, the unit
// restore and the retry data.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/KxBytes.h"
#include "engine/core/KxDebugReport.h"
#include "engine/core/NativeFileSystem.h"
#include "game/character/uScene.h"
#include "game/court/cSubPanelButton.h"
#include "game/court/uObjectionComboController.h"
#include "game/court/uSubPanelCtrlGUI.h"
#include "game/court/uTestimonyGUI.h"
#include "game/framework/cSaveBlock.h"
#include "game/framework/sAppEffect.h"
#include "game/framework/sAppFade.h"
#include "game/framework/sAppFilter.h"
#include "game/framework/sAppFlag.h"
#include "game/framework/sAppResource.h"
#include "game/framework/sAppSound.h"
#include "game/framework/sAppUnit.h"
#include "game/framework/uTopViewGUI.h"
#include "game/investigation/uPuzzleBox.h"
#include "game/menu/sAppSaveData.h"
#include "game/menu/uIOSWallpaperGUI.h"
#include "game/framework/SoundSaveRecord.h"
#include "game/script/sScenario.h"
#include "game/script/sScenarioRecord.h"
#include "game/script/uBackLogGUI.h"
#include "game/script/uScriptPlayer.h"
#include "game/script/uTextcutGUI.h"
#include "game/script/uThumbnailGUI.h"
#include "game/special/uKokoroDemoGUI.h"
#include "game/special/uKokoroScope.h"
#include "game/special/uPointOutMovie.h"
#include "game/special/uPsychoGUI.h"
#include "game/special/uSpiritVision.h"
#include "tests/engine/framework/UnitSystemFixture.h"
#include "tests/support/KxTestFileRoot.h"
#include "tests/support/KxTestResource.h"
#include "tools/builders/AppParamTables.h"
#include "tools/builders/KxArchiveBuilder.h"
#include "tools/builders/ScriptFixture.h"
#include "tests/support/KxSoundWithoutThreads.h"
#include "tests/game/framework/GameSoundFiles.h"

namespace {

using Record = std::vector<u8>;
using namespace ScenarioRecord;
constexpr u32 kSize = sScenario::RECORD_SIZE;
// The filler is neither 0 nor 84, the two empty markers that the list fields use, so a byte the
// save skipped can be told from one it wrote as empty.
constexpr u8 kUntouched = 0xEE;
constexpr f32 kNaN = std::numeric_limits<f32>::quiet_NaN();
// Inside the backlog's block: the index array, then the ring's three words.
constexpr u32 kLogIndex = 4 * uBackLogGUI::LOG_MAX, kLogNext = 5 * 4 * uBackLogGUI::LOG_MAX, kLogTop = kLogNext + 4,
              kLogNum = kLogNext + 8;

u32 get32(const Record& r, u32 offset) { return kxRead32(r.data() + offset); }
void put32(Record& r, u32 offset, u32 v) { kxWrite32(r.data() + offset, v); }
// The bits are copied as they are, so a NaN or an infinity reaches the record unchanged;
// converting the number to an integer would lose it.
void putF32(Record& r, u32 offset, f32 f) {
  u32 bits;
  std::memcpy(&bits, &f, 4);
  put32(r, offset, bits);
}

// Error text gathered by the callback that SetUp installs. The callback captures nothing, so it
// can reach this string only because it lives outside the fixture. Tests clear it before the step
// whose messages they want to read.
std::string gPrinted;

// SetUp writes one archive file for each name, holding a single blob of the same name. The mode
// test expects these names again as loaded paths, so a mode that asks for a further archive needs
// its name here too.
const char* const kModeArchives[] = {"kokoro_cmn_jpn", "snd_se_kokoro_jpn", "kokoro_0300_jpn", "spirit_jpn",
                                     "pointoutmovie_jpn", "puzzlebox_jpn", "kangaeroot"};

// Builds the game's systems by hand on a resource root filled by the test itself. The systems
// depend on one another, so TearDown deletes them in exactly the reverse of the order in which
// SetUp made them.
class SaveRecordTest : public UnitSystemTest<sAppUnit> {
 protected:
  void SetUp() override {
    UnitSystemTest::SetUp();
    nativeSetResourceRoot(mRoot.path().c_str());
    const std::string native = mRoot.path() + "/nativeIOS";
    // The row counts are limits that other tests lean on. Scenario 1 has scenes 0 and 1, so a
    // record with scene 2 is refused; scenario 0 has rows 0 to 2, so a logged page with index 3 is
    // refused. Adding a script here would make those damaged records valid.
    ASSERT_TRUE(ScriptFixture::writeScriptTable(native, 0, {"sce00_a", "sce00_b", "sce00_c"}));
    ASSERT_TRUE(ScriptFixture::writeScriptTable(native, 1, {"sce01_a", "sce01_b"}));
    // Memo tasks 0-5.
    ASSERT_TRUE(AppParamTables::writeFile(native, "APP_PARAM_ID_MEMOTASK", AppParamTables::Rows(6, {{"info", "0"}})));
    for (const char* name : kModeArchives)
      ASSERT_TRUE(mRoot.write(std::string("nativeIOS/archive/") + name + ".arc",
                              KxArchiveBuilder().add(name, rTestBlob::DTI.getId(), name).build()));
    gPrinted.clear();
    // Only error messages are kept, because the tests search this text for the name of a refused
    // check and other levels would just add noise.
    nativeSetDebugOutput([](int level, const char* text) {
      if (level == KX_DEBUG_ERROR) gPrinted += text;
    });
    kxtest::GameSoundFiles sounds;
    sounds.seKinds = kxtest::GameSoundFiles::allKinds();
    ASSERT_TRUE(sounds.write([&](const std::string& path, const std::string& bytes) { return mRoot.write(path, bytes); }));
    mpResource = new sAppResource;
    mpSound = kxtest::newSoundWithoutThreads();
    mpSound->init();
    mpFlags = new sAppFlag;
    mpSaveData = new sAppSaveData;
    mpFilters = new sAppFilter;
    mpFilters->createFilters();
    mpFade = new sAppFade;
    mpFade->setup();
    mpEffect = new sAppEffect;
    mpEffect->createEffectUnits();
    mpScenario = new sScenario;
    mpScenario->createUnits();
    // One frame lets the new units run their set-up. What they print meanwhile is dropped right
    // after, so a test starts with an empty error text.
    gameFrame();
    gPrinted.clear();  // the units' set-up without their layouts
  }
  // The units go first, with a frame to carry out their deletion while the systems they use still
  // exist. The two native hooks are reset last, so neither the callback nor this test's resource
  // root carries over to the next test.
  void TearDown() override {
    mpScenario->deleteUnits();
    gameFrame();
    delete mpScenario;
    delete mpEffect;
    delete mpFade;
    delete mpFilters;
    delete mpSaveData;
    delete mpFlags;
    delete mpSound;
    delete mpResource;
    nativeSetDebugOutput(nullptr);
    nativeSetResourceRoot(nullptr);
    UnitSystemTest::TearDown();
  }

  // Starts from the same filler on every call. Two results can therefore be compared over their
  // whole length: bytes that the save skips are equal in both, and a difference means that a
  // written value changed.
  Record save() {
    Record r(kSize, kUntouched);
    mpScenario->save(r.data());
    return r;
  }
  // A record of a scenario that stands somewhere: fields, lists and units.
  void fillScenario() {
    sScenario& s = *mpScenario;
    // Scene 1 is the last one that scenario 1's two-row script table allows, so the filled record
    // still passes the record check.
    s.mScenarioNo = 1;
    s.mChapterNo = 302;
    s.mSceneNo = 1;
    s.mSceMode = 2;
    // Neither value sets one of the mode bits 0x1000 to 0x8000 or 0x800000 in mSceFlag, so a save
    // of this state leaves the mode units' blocks unwritten.
    s.mSceFlag = 0x41;
    s.mSceFlag2 = 0x4;
    s.mReg[3] = 0xA5A5;
    s.mPlayer = 2;
    s.mNowDay = 7;
    // The arguments end up in the record as flag type 1, flag number 5, label 11, key 21 and
    // parameter 31. The second statement differs in its last three values, so a wrong stride shows
    // up as a wrong number.
    s.addStatement(1, 5, 11, 21, 31);
    s.addStatement(0, 0, 12, 22, 32);
    s.mStatementNo = 1;
    s.addAnswer(22, 1, 9);
    s.mConsultFlagType = 2;
    s.mConsultFlagNo = 3;
    s.mConsultCarried[1] = -9;
    s.mMissCount = 2;
    s.mIsHintTarget = 1;
    s.addChoice(4, 44);
    s.addEvidence(3);
    s.addEvidence(247);
    s.addProfile(173);
    // Id 0 is a real memo, which is why empty memo entries hold 84 and not 0. Opening 0 and then 5
    // saves the open list as 0, 5, while the display list built from it comes out as 5, 0.
    s.addMemoOpen(0);
    s.addMemoOpen(5);
    s.updateMemoDisp();
    s.mLife = 40;
    s.mDetectiveFlag.button[2] = 1;
    s.mDetectiveFlag.label[1] = 77;
    s.mDetectiveSub = 3;
    s.setTopic(34, 6, 66);
    s.mTopicReadBits[17] = 0x80000000u;
    s.mDetectiveValue[7] = {1, 8, 9};
    s.mMoveBit[1] = 2;
    s.mStoredScript[0] = 1;
    s.mStoredScript[1] = 1;
    s.mStoredScript[2] = 5;
    s.mCarriedBlock[23] = 0x5A;
    s.mCarriedWord = 123;
    s.addDetectiveEndFlag(3, 4);
    s.addBranchItem(0, 3);
    // Place 33 tests the step into the second bit word: 33 - 32 = 1, so bit 1 of word 1 is set and
    // that word is saved as 2, with the value 8 in entry 33. The psycho place 1 below stays in the
    // first word, which also becomes 2.
    s.setInsightPlace(true, 33, 8);
    s.addInsightHistory(6);
    s.mInsightInfo.mWord[2] = 15;
    s.mInsightInfo.mTarget[0] = 99;  // not saved
    s.setPsychoPlace(true, 1, 4);
    s.setPsychoPair(3, 30);
    s.setPsychoTarget(1, 2);
    // Copies the evidence and profile lists as they stand now, so it has to follow the add calls
    // above; the record test expects 3, 247 and 173 in the snapshots.
    s.takeListSnapshot();
    s.mTalkSeVariant = 1;
    s.mFrameKeep = 1;
    mpFlags->onFlag(2, 17);
    s.getScene()->mBgNo = 12;
    s.getScene()->mColorRate = 0.5f;
    mpUnits->getSubPanelCtrlGUI()->mState = 9;
    mpUnits->getTestimonyGUI()->mBanner = 2;
    mpUnits->getTextcutGUI()->open(93, 0, false);
  }

  // Being a member and not a pointer, the root outlives TearDown, so its files are still there
  // while the systems are being deleted.
  KxTestFileRoot mRoot;
  sAppResource* mpResource = nullptr;
  sAppSound* mpSound = nullptr;
  sAppFlag* mpFlags = nullptr;
  sAppSaveData* mpSaveData = nullptr;
  sAppFilter* mpFilters = nullptr;
  sAppFade* mpFade = nullptr;
  sAppEffect* mpEffect = nullptr;
  sScenario* mpScenario = nullptr;
};

}  // namespace

// The view covers bytes 2 to 9 of a 12-byte buffer, which leaves two filler bytes on either side
// to show a write outside its room.
TEST(SaveBlockView, NeverWritesOrReadsPastItsRoom) {
  u8 bytes[12];
  std::memset(bytes, kUntouched, sizeof bytes);
  cSaveBlock block(bytes + 2, 8);
  // Offset 4 plus 4 bytes ends exactly at the room of 8, so this is the last position that still
  // fits and must not count as an overrun.
  block.putU32(4, 0x11223344u);
  EXPECT_FALSE(block.isOverrun());
  EXPECT_EQ(kxRead32(bytes + 6), 0x11223344u) << "little-endian at its offset";
  block.putU32(5, 1);  // one byte past the room
  // In 32 bits 0xFFFFFFFC + 8 comes to 4, which looks as if it were inside the room of 8. A bounds
  // check that simply adds offset and size would let this write through.
  block.putU64(0xFFFFFFFCu, 1);  // an offset that wraps
  EXPECT_TRUE(block.isOverrun());
  EXPECT_EQ(bytes[10], kUntouched);
  EXPECT_EQ(bytes[1], kUntouched);
  // Bytes 5 to 7 of the room hold parts of the value written above, so a result of 0 shows that
  // the read was turned down as a whole and not cut off at the end.
  EXPECT_EQ(block.getU32(5), 0u);
  // 4 + 5 = 9 is one more than the room, so the result is an invalid view and not a shortened one.
  EXPECT_FALSE(block.sub(4, 5).isValid());
  // The argument is the number of bytes wanted, counted from the start of the block: 9 are too
  // many, while all 8 give the block's first byte.
  EXPECT_EQ(block.raw(9), nullptr);
  EXPECT_EQ(block.raw(8), bytes + 2);
  block.clear();
  EXPECT_EQ(bytes[1], kUntouched);
  EXPECT_EQ(bytes[10], kUntouched);
  EXPECT_EQ(kxRead32(bytes + 6), 0u);
}

TEST_F(SaveRecordTest, ASaveWritesEachFieldAtItsOffsetAndLeavesTheReservedBytes) {
  fillScenario();
  const Record r = save();
  struct Field {
    u32 offset;
    u32 value;
  };
  // Adds the entry's stride and the field's place inside the entry, so statement(1, ST_KEY) is one
  // whole stride after statement(0, ST_KEY).
  auto statement = [](u32 i, u32 field) { return STATEMENT + STATEMENT_STRIDE * i + field; };
  constexpr u32 topic34 = TOPIC + 34 * TOPIC_STRIDE, value7 = DETECTIVE_VALUE + 7 * DETECTIVE_VALUE_STRIDE;
  // Offsets step by 4 bytes per array entry, so register 3 is at REG + 12. Negative numbers are
  // expected in their unsigned form, as the record holds plain 32-bit words. A few expected
  // values, such as the detective phase 4 and the selection -1, are not assigned in fillScenario
  // and come from the scenario's own state.
  const Field fields[] = {
      {SCENARIO_NO, 1}, {CHAPTER_NO, 302}, {SCENE_NO, 1}, {SCE_MODE, 2}, {SCE_FLAG, 0x41}, {SCE_FLAG2, 0x4},
      {REG + 12, 0xA5A5}, {PLAYER, 2}, {NOW_DAY, 7},
      // statements 0 and 1, answer 0
      {statement(0, ST_COND_FLAG_TYPE), 1}, {statement(0, ST_COND_FLAG_NO), 5}, {statement(0, ST_LABEL_NO), 11},
      {statement(0, ST_KEY), 21}, {statement(0, ST_PARAM), 31}, {statement(0, ST_KIND), 1},
      {statement(1, ST_LABEL_NO), 12}, {STATEMENT_COUNT, 2}, {STATEMENT_NO, 1}, {ANSWER + AN_KEY, 22},
      {ANSWER + AN_ITEM_KIND, 1}, {ANSWER + AN_ITEM_ID, 9}, {CONSULT_FLAG_TYPE, 2}, {CONSULT_FLAG_NO, 3},
      {CONSULT_CARRIED + 4, u32(-9)}, {MISS_COUNT, 2}, {CHOICE + CH_ID, 4}, {CHOICE + CH_LABEL_NO, 44},
      // held ids, zero- and 84-filled past the lists
      {EVIDENCE, 3}, {EVIDENCE + 4, 247}, {EVIDENCE + 8, 0}, {EVIDENCE + 4 * 29, 0}, {PROFILE, 173},
      {PROFILE + 4, 0}, {MEMO_OPEN, 0}, {MEMO_OPEN + 4, 5}, {MEMO_OPEN + 8, 84}, {MEMO_OPEN + 4 * 19, 84},
      {MEMO_DONE, 84}, {MEMO_DISP, 5}, {MEMO_DISP + 4, 0}, {MEMO_DISP + 8, 84}, {LIFE, 40},
      {DETECTIVE_LABEL + 4, 77}, {DETECTIVE_PHASE, 4}, {DETECTIVE_SEL, u32(-1)}, {DETECTIVE_SUB, 3},
      {topic34 + TO_ID, 6}, {topic34 + TO_LABEL_NO, 66}, {TOPIC_READ_BITS + 4 * 17, 0x80000000u},
      {value7 + DV_ID, 8}, {value7 + DV_VALUE, 9}, {MOVE_BIT + 4, 2}, {STORED_SCRIPT, 1}, {STORED_SCRIPT + 4, 1},
      {STORED_SCRIPT + 8, 5}, {CARRIED_WORD, 123}, {DETECTIVE_END_FLAG, 3}, {DETECTIVE_END_FLAG + 4, 4},
      {BRANCH_ITEM, 0}, {BRANCH_ITEM + 4, 3}, {INSIGHT_PLACE_VALUE + 33 * 4, 8}, {INSIGHT_PLACE_BIT + 4, 2},
      {INSIGHT_HISTORY + IH_VALUE, 6}, {INSIGHT_WORD + 8, 15}, {PSYCHO_PLACE_VALUE + 4, 4}, {PSYCHO_PLACE_BIT, 2},
      {PSYCHO_PAIR, 3}, {PSYCHO_PAIR + 4, 30}, {PSYCHO_TARGET, 1}, {PSYCHO_TARGET + 4, 2}, {EVIDENCE_SNAPSHOT, 3},
      {EVIDENCE_SNAPSHOT + 4, 247}, {PROFILE_SNAPSHOT, 173}, {TALK_SE_VARIANT, 1},
      // the owners' blocks: scene, player ids, sub panel, testimony, text cut
      {SCENE.offset + 184, 12}, {PLAYER_BLOCK[0].offset, 0}, {PLAYER_BLOCK[1].offset, 1}, {SUB_PANEL.offset + 8, 9},
      {TESTIMONY.offset + 8, 2}, {TEXTCUT.offset, 93}};
  for (const Field& f : fields) EXPECT_EQ(get32(r, f.offset), f.value) << "offset " << f.offset;
  // These marks are single bytes. The bytes after the statement and answer marks are reserved and
  // still hold the filler, so a 32-bit read there would give a different number.
  EXPECT_EQ(r[statement(0, ST_ENABLE)], 1) << "statement 0 used";
  EXPECT_EQ(r[statement(1, ST_ENABLE)], 1) << "statement 1 used";
  EXPECT_EQ(r[ANSWER + AN_ENABLE], 1) << "answer 0 used";
  EXPECT_EQ(r[INSIGHT_HISTORY + IH_USED], 1) << "history entry 0 used";
  EXPECT_EQ(r[CARRIED_BLOCK + 23], 0x5A);
  EXPECT_EQ(r[DETECTIVE_BUTTON + 2], 1) << "detective switch 2";
  EXPECT_EQ(r[FRAME_KEEP], 1) << "frame keep";
  // The block's first byte is written as 0 even without a combo, and not left as filler; the zero
  // tells a later load that there is none to bring back.
  EXPECT_EQ(r[COMBO.offset], 0) << "an objection combo never created";
  // Joins all the flag words into one, so the check holds wherever the save puts flag 17 of group
  // 2, the one that fillScenario sets.
  u32 flagWords = 0;
  for (u32 o = FLAGS; o < FLAGS + FLAGS_SIZE; o += 4) flagWords |= get32(r, o);
  EXPECT_NE(flagWords, 0u) << "the story flags come first";

  struct Reserved {
    u32 offset, bytes;
  };
  // The gaps between fields, the blocks of modes that are not running, and the tail from
  // RECORD_USED to the end. They must keep the filler: a field that grows into its neighbouring
  // gap fails here, although its own value may still read back correctly.
  const Reserved reserved[] = {{NOW_PART + 4, 4},
                               {statement(0, ST_PARAM) + 4, 4},
                               {statement(0, ST_ENABLE) + 1, 11},
                               {ANSWER + AN_ENABLE + 1, 3},
                               {IS_CONSULTED + 1, 1},
                               {CHOICE + CH_ENABLE + 1, 3},
                               {MEMO_SUMMARY_KIND + 1, 3},
                               {DETECTIVE_BUTTON + 4, 4},
                               {TOPIC_CHANGED + 1, 3},
                               {INSIGHT_LOAD_RESOURCE + 1, 2},
                               {INSIGHT_RESERVED, INSIGHT_RESERVED_SIZE},
                               {PSYCHO_LOCK + 1, 2},
                               {PSYCHO_RESERVED, PSYCHO_RESERVED_SIZE},
                               {FRAME_KEEP_RESERVED, FRAME_KEEP_RESERVED_SIZE},
                               // the mode blocks without their bits
                               {KOKORO.offset, SPIRIT.offset - KOKORO.offset},
                               {PUZZLE.offset, PUZZLE.room},
                               {PSYCHO_GUI.offset, PSYCHO_GUI.room},
                               {sScenario::RECORD_USED, kSize - sScenario::RECORD_USED}};
  for (const Reserved& z : reserved)
    for (u32 i = 0; i < z.bytes; ++i) ASSERT_EQ(r[z.offset + i], kUntouched) << "offset " << z.offset + i;
}

// The live lists may hold more than the record has room for. Of memo ids 1 to 25 the last slot
// gets 20, and of evidence ids 1 to 35 it gets 30; the rest are dropped. The done list and the
// profile list must still be empty, so nothing spilled into them.
TEST_F(SaveRecordTest, AtMostTwentyMemoIdsAndThirtyHeldIdsAreWritten) {
  for (u32 id = 1; id <= 25; ++id) mpScenario->addMemoOpen(id);
  for (u32 id = 1; id <= 35; ++id) mpScenario->mEvidenceList.push(id);
  const Record r = save();
  EXPECT_EQ(get32(r, MEMO_OPEN + 19 * 4), 20u);
  EXPECT_EQ(get32(r, MEMO_DONE), MEMO_EMPTY);
  EXPECT_EQ(get32(r, EVIDENCE + 29 * 4), 30u);
  EXPECT_EQ(get32(r, PROFILE), 0u);
}

TEST_F(SaveRecordTest, AStoreGivesBackWhatTheSaveWrote) {
  fillScenario();
  const Record first = save();
  const std::vector<u32> memo = {5, 0};

  // The scenario, the flags, the scene and the text cut are all set to something else first.
  // Otherwise the checks below would pass on values left over from fillScenario even if the store
  // did nothing.
  mpScenario->reset();
  mpFlags->clearGameData();
  mpScenario->getScene()->mBgNo = 0;
  mpUnits->getTextcutGUI()->mShownRow = -1;
  ASSERT_TRUE(mpScenario->store(first.data()));
  // The store is only the first half of a load: it sets this marker, and restoreUnit finishes the
  // work and clears it.
  EXPECT_EQ(mpScenario->mIsRestore, 1);
  EXPECT_EQ(mpScenario->getEvidenceNum(), 2u);
  EXPECT_EQ(mpScenario->getEvidence(1), 247u);
  ASSERT_EQ(mpScenario->getMemoNum(), 2u);
  EXPECT_EQ(mpScenario->getMemo(0), memo[0]);
  EXPECT_EQ(mpScenario->getMemo(1), memo[1]) << "0 is a memo id; 84 marks the empty entries";
  EXPECT_TRUE(mpFlags->isFlag(2, 17));
  EXPECT_EQ(mpScenario->getScene()->mBgNo, 12);
  EXPECT_EQ(mpUnits->getTextcutGUI()->mShownRow, 93);
  EXPECT_EQ(mpScenario->mInsightInfo.mTarget[0], 0) << "the insight target is not saved";
  mpScenario->mInsightInfo.mTarget[0] = 99;
  // A single call is enough here, because no scene is loading and no mode unit has steps left to
  // restore.
  EXPECT_FALSE(mpScenario->restoreUnit());
  EXPECT_EQ(mpScenario->mIsRestore, 0);

  Record second = save();
  // The bar's load rule: with the consult hint and mode bit 0 its slot 1
  // comes back as the consult button, ready.
  const u32 slot1 = SUB_PANEL.offset + uSubPanelCtrlGUI::OFS_BUTTON + cSubPanelButton::SAVE_SIZE;
  EXPECT_EQ(get32(second, slot1), u32(cSubPanelButton::PROC_SHOW));
  EXPECT_EQ(get32(second, slot1 + 4), 18u);
  // Puts the first record's 8 bytes for that slot into the second, since the load rule makes them
  // differ on purpose. Every other byte then has to match in the loop below, reserved bytes
  // included.
  std::memcpy(second.data() + slot1, first.data() + slot1, 8);
  for (u32 i = 0; i < kSize; ++i) ASSERT_EQ(second[i], first[i]) << "offset " << i;
  EXPECT_EQ(gPrinted.find("refused"), std::string::npos) << gPrinted;
}

TEST_F(SaveRecordTest, ADamagedRecordIsRefusedCheckByCheckAndChangesNothing) {
  // The emotion scope's blocks as the mode writes them, for the demo's row.
  mpScenario->startKokoro(2);
  // Taken while the scope mode is running, so it holds valid scope and demo blocks to copy from.
  // The steps that follow remove the mode again: units deleted, frames run, the mode's archives
  // dropped and the units made anew, so the good record below is free of it.
  const Record scoped = save();
  mpScenario->deleteUnits();
  gameFrame();
  gameFrame();
  mpResource->clearArchiveList(sAppResource::LIST_MODE);
  mpScenario->createUnits();
  gameFrame();
  mpScenario->reset();
  fillScenario();
  const Record good = save();
  // The undamaged record has to pass, or a refusal further down would prove nothing about the one
  // change made to it.
  ASSERT_TRUE(mpScenario->checkRecord(good.data()));
  // The fault is the exact name that findRecordFault returns and that the printed error must
  // contain, so renaming a check means changing its rows as well.
  struct Row {
    const char* fault;
    std::function<void(Record&)> damage;
  };
  // Many values sit just past a limit: evidence 248 where 247 is accepted, person file 174 where
  // 173 is, memo 6 where tasks 0 to 5 exist. Memo 83 is refused although 84 passes as the empty
  // marker. The -1 rows make sure that a negative number does not slip through a check of the
  // upper limit alone.
  const Row rows[] = {
      {"scenario", [](Record& r) { put32(r, SCENARIO_NO, 11); }},
      {"scene", [](Record& r) { put32(r, SCENE_NO, 2); }},  // scenario 1 has two scripts
      {"statement count", [](Record& r) { put32(r, STATEMENT_COUNT, 11); }},
      {"statement count", [](Record& r) { put32(r, STATEMENT_COUNT, u32(-1)); }},
      {"statement", [](Record& r) { put32(r, STATEMENT_NO, 10); }},
      {"title statement", [](Record& r) { put32(r, STATEMENT_TITLE_NO, u32(-1)); }},
      {"choice", [](Record& r) { put32(r, CHOICE_NO, 3); }},
      {"detective button", [](Record& r) { put32(r, DETECTIVE_SUB, 4); }},
      {"evidence", [](Record& r) { put32(r, EVIDENCE + 4 * 29, 248); }},
      {"evidence", [](Record& r) { put32(r, EVIDENCE_SNAPSHOT + 8, 1000); }},
      {"person file", [](Record& r) { put32(r, PROFILE + 4, 174); }},
      {"person file", [](Record& r) { put32(r, PROFILE_SNAPSHOT + 4 * 29, 0xFFFFFFFFu); }},
      {"memo", [](Record& r) { put32(r, MEMO_DONE, 6); }},
      {"memo", [](Record& r) { put32(r, MEMO_DISP + 4 * 19, 83); }},
      {"statement flag", [](Record& r) { put32(r, STATEMENT + ST_COND_FLAG_TYPE, 9); }},
      {"statement flag", [](Record& r) { put32(r, STATEMENT + ST_COND_FLAG_NO, 1u << 20); }},
      {"consult flag", [](Record& r) { put32(r, CONSULT_FLAG_TYPE, u32(-1)); }},
      {"detective end flag", [](Record& r) { put32(r, DETECTIVE_END_FLAG + PAIR_STRIDE * 15, 9); }},
      {"branch flag", [](Record& r) { put32(r, BRANCH_FLAG + 4, 100000); }},
      {"stored script", [](Record& r) { put32(r, STORED_SCRIPT, 15); }},
      {"stored script", [](Record& r) { put32(r, STORED_SCRIPT + 4, 2); }},
      {"fade block", [](Record& r) { putF32(r, FADE.offset + 4, kNaN); }},
      {"scene block", [](Record& r) { put32(r, SCENE.offset + 184, 35); }},
      {"scene block", [](Record& r) { putF32(r, SCENE.offset + 1348, std::numeric_limits<f32>::infinity()); }},
      {"player block", [](Record& r) { put32(r, PLAYER_BLOCK[1].offset, 0); }},
      {"message window block", [](Record& r) { put32(r, MSG_WND.offset, 6); }},
      {"message window block", [](Record& r) { putF32(r, MSG_WND.offset + 20, kNaN); }},
      {"sub panel block", [](Record& r) { put32(r, SUB_PANEL.offset + 8, 68); }},
      {"backlog block", [](Record& r) { put32(r, BACKLOG.offset + kLogNext, 50); }},
      // One logged page of scenario 0 past the three rows its table holds.
      {"backlog block", [](Record& r) { put32(r, BACKLOG.offset + kLogNum, 1), put32(r, BACKLOG.offset + kLogIndex, 3); }},
      {"testimony block", [](Record& r) { put32(r, TESTIMONY.offset, 3); }},
      {"thumbnail block", [](Record& r) { put32(r, THUMBNAIL.offset, 3), put32(r, THUMBNAIL.offset + 12, 248); }},
      {"event cut block", [](Record& r) { putF32(r, EVENTCUT.offset + 48, kNaN); }},
      {"text cut block", [](Record& r) { put32(r, TEXTCUT.offset, 99); }},
      {"sound block", [](Record& r) { putF32(r, SOUND.offset + SoundSaveRecord::VOLUME_OFFSET + 4, kNaN); }},
      {"effect block", [](Record& r) { put32(r, EFFECT.offset + 48, 4); }},
      {"emotion scope block", [](Record& r) { put32(r, SCE_FLAG, 0x1000), put32(r, KOKORO.offset + 4, 5); }},
      // A good scope block beside a demo block in state 3, none of the demo's.
      {"emotion scope demo block",
       [&scoped](Record& r) {
         // The mode bit makes the check look at the scope blocks. In the good record they hold
         // only filler, which passes because the bit is clear; the spirit vision and point-out
         // rows set their own bits for the same reason.
         put32(r, SCE_FLAG, 0x1000);
         // The check reaches the demo block only if the scope block before it passes, so a valid
         // one is copied in. The demo block is copied whole as well, which leaves its state byte
         // as the single fault.
         std::memcpy(r.data() + KOKORO.offset, scoped.data() + KOKORO.offset, KOKORO.room);
         std::memcpy(r.data() + KOKORO_DEMO.offset, scoped.data() + KOKORO_DEMO.offset, KOKORO_DEMO.room);
         r[KOKORO_DEMO.offset + uKokoroDemoGUI::SAVE_STATE] = 3;
       }},
      {"spirit vision block", [](Record& r) { put32(r, SCE_FLAG, 0x2000), put32(r, SPIRIT.offset + 4, 7); }},
      {"point-out movie block", [](Record& r) { put32(r, SCE_FLAG, 0x4000), put32(r, POINT_OUT.offset + 4, 2); }},
      {"point-out movie block",
       [](Record& r) { put32(r, SCE_FLAG, 0x4000), put32(r, POINT_OUT.offset + 4, u32(-1)); }},
  };
  // The scenario as a continue leaves it before the store: reset.
  mpScenario->reset();
  // The state that a refused store must leave alone. It is compared as a full save, so a part
  // applied before the fault was found would show up.
  const Record before = save();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.fault);
    Record bad = good;
    row.damage(bad);
    gPrinted.clear();
    EXPECT_FALSE(mpScenario->store(bad.data()));
    // The store answers only true or false, so the name of the failed check is asked for
    // separately. A null answer stands for no fault and is turned into readable text for the
    // comparison.
    const char* fault = mpScenario->findRecordFault(bad.data());
    EXPECT_STREQ(fault ? fault : "none", row.fault);
    EXPECT_NE(gPrinted.find(row.fault), std::string::npos) << gPrinted;
    EXPECT_EQ(mpScenario->mIsRestore, 0);
    const Record after = save();
    // Stops at the first change, because later rows are compared with the same starting state and
    // would fail only as a consequence.
    ASSERT_EQ(after, before);
  }
  EXPECT_FALSE(mpScenario->store(nullptr));
}

TEST_F(SaveRecordTest, TheModeBitsBringBackTheirUnitsWithTheirKindsAndArchivesIntoListOne) {
  // Without a mode bit no mode block is written and none comes back.
  Record plain = save();
  // With all mode bits clear the whole stretch from the scope block up to the event cut block
  // stays filler, and the store right after must accept it like that.
  for (u32 i = KOKORO.offset; i < EVENTCUT.offset; ++i) ASSERT_EQ(plain[i], kUntouched) << i;
  mpScenario->reset();
  ASSERT_TRUE(mpScenario->store(plain.data()));
  EXPECT_EQ(mpResource->getArchiveCount(sAppResource::LIST_MODE), 0u);
  EXPECT_FALSE(mpUnits->isExistKokoroScope());

  // One row of the mode table: start enters the mode, bit is the exact mSceFlag expected both
  // before the save and after the store, archives is the full content of the mode list, and
  // restored is asked right after the store, before the unit restore runs.
  struct Mode {
    u32 bit;
    std::function<void()> start;
    std::vector<const char*> archives;
    std::function<bool()> restored;
  };
  uObjectionComboController* combo = nullptr;
  // The psycho row sets its bit by hand, since creating the display directly on the units does not
  // go through the scenario, and it expects no archive. The combo has no mode bit, and its row
  // answers true because the combo returns only in the unit restore; it is checked after the loop.
  // That row must stay last, so that nothing resets the combo before then.
  const Mode modes[] = {
      {0x1000, [this] { mpScenario->startKokoro(2); },
       {"archive\\kokoro_cmn_jpn", "archive\\snd_se_kokoro_jpn", "archive\\kokoro_0300_jpn"},
       [this] { return mpUnits->isExistKokoroScope() && mpUnits->getKokoroScope()->mScope == 2 &&
                       mpUnits->isExistKokoroDemoGUI() && mpSound->isSeLoaded(sScenario::SE_KIND_KOKORO); }},
      {0x2000, [] { uSpiritVision::startSpiritVision(6); }, {"archive\\spirit_jpn"},
       [this] { return mpUnits->isExistSpiritVision() && mpUnits->getSpiritVision()->mKind == 6; }},
      {0x4000, [] { uPointOutMovie::startPointOutMovie(1); }, {"archive\\pointoutmovie_jpn"},
       [this] { return mpUnits->isExistPointOutMovie() && mpUnits->getPointOutMovie()->mSpiritKind == 1; }},
      {0x8000, [this] { uPuzzleBox::create(), mpUnits->getPuzzleBox()->mMissCount = 2; },
       {"archive\\puzzlebox_jpn"},
       [this] { return mpUnits->isExistPuzzleBox() && mpUnits->getPuzzleBox()->mMissCount == 2; }},
      {0x800000, [this] { mpUnits->createPsychoGUI(), mpScenario->mSceFlag |= 0x800000; }, {},
       [this] { return mpUnits->isExistSlot(sAppUnit::SLOT_PsychoGUI); }},
      {0, [this, &combo] { combo = mpScenario->getObjectionComboController(), combo->start(false), combo->setLevel(2); },
       {"archive\\kangaeroot"}, [] { return true; }},
  };
  for (const Mode& m : modes) {
    SCOPED_TRACE(m.bit);
    // Clears the mode bits of the previous row; the exact comparison of mSceFlag below would
    // otherwise see both.
    mpScenario->reset();
    m.start();
    EXPECT_EQ(mpScenario->mSceFlag, m.bit);
    const Record r = save();
    // Imitates a fresh start: the units are deleted and given frames to go, and only then is the
    // archive list emptied. What the checks find afterwards must have been created and loaded by
    // the store.
    mpScenario->deleteUnits();
    gameFrame();
    gameFrame();
    mpResource->clearArchiveList(sAppResource::LIST_MODE);
    mpScenario->createUnits();
    gameFrame();
    mpScenario->reset();
    ASSERT_TRUE(mpScenario->store(r.data()));
    EXPECT_EQ(mpScenario->mSceFlag, m.bit);
    EXPECT_TRUE(m.restored());
    // The count is compared as well as the paths, so an archive loaded without being expected also
    // fails.
    ASSERT_EQ(mpResource->getArchiveCount(sAppResource::LIST_MODE), m.archives.size());
    for (const char* path : m.archives) EXPECT_TRUE(mpResource->isLoadedArchive(path)) << path;
    // The puzzle box comes back once its set-up has made its model, spirit
    // vision once its set-up has made the segment's list; the psycho
    // display and the emotion scope restore over a few calls, one step
    // each, once their units exist.
    u32 calls = 1;
    // Counts the restoreUnit calls including the one that answers false, with a frame between two
    // calls. The limit of 30 ends the loop if a mode does not finish; calls is then 30 and fails
    // the comparisons below.
    for (; mpScenario->restoreUnit() && calls < 30; ++calls) gameFrame();
    // Two calls mean exactly one wait for the set-up. In the other rows the bounds allow up to 29
    // calls for the psycho display, up to 10 for the emotion scope, and a single call for the
    // point-out movie and the combo.
    if (m.bit == 0x8000 || m.bit == 0x2000)
      EXPECT_EQ(calls, 2u);
    else
      EXPECT_LT(calls, m.bit == 0x800000 ? 30u : m.bit == 0x1000 ? 11u : 2u);
  }
  // The combo comes back in the unit restore, with the sound held meanwhile.
  ASSERT_NE(mpScenario->mObjectionComboCtrl.get(), nullptr);
  EXPECT_EQ(mpScenario->mObjectionComboCtrl->mLevel, 2);
  // The hold on the sound has to be over once the last unit restore has answered false.
  EXPECT_FALSE(mpSound->isSaveDataRestore());
}

TEST_F(SaveRecordTest, TheWallpaperFollowsThePlayerInASceneModeElseTheStoryFlag) {
  struct Row {
    s32 sceMode, player;
    bool flag28;
    s32 wallpaper;
  };
  // In modes 1 and 3 players 0, 1 and 2 give wallpapers 3, 4 and 5, whatever the flag says; a
  // player outside that range, such as 7 or -1, falls back to 3. In mode 0 the player is ignored
  // and flag 28 of group 0 chooses between 1 when clear and 2 when set.
  const Row rows[] = {{1, 0, false, 3}, {1, 1, true, 4}, {3, 2, false, 5}, {1, 7, false, 3},
                      {1, -1, true, 3}, {0, 2, false, 1}, {0, 1, true, 2}};
  uIOSWallpaperGUI* wallpaper = mpUnits->getIOSWallpaperGUI();
  ASSERT_NE(wallpaper, nullptr);
  for (const Row& row : rows) {
    mpScenario->reset();
    mpScenario->mSceMode = row.sceMode;
    mpScenario->mPlayer = row.player;
    // The flag is written in both cases, so a row does not inherit it from the one before.
    if (row.flag28)
      mpFlags->onFlag(0, 28);
    else
      mpFlags->offFlag(0, 28);
    // The wallpaper is applied by the store, so the state is saved and loaded straight back before
    // it is read.
    const Record r = save();
    ASSERT_TRUE(mpScenario->store(r.data()));
    EXPECT_EQ(wallpaper->getWallpaper(), row.wallpaper) << row.sceMode << " " << row.player << " " << row.flag28;
  }
}

TEST_F(SaveRecordTest, TheUnitRestoreAnswersTrueWhileTheSceneLoadsAndClearsTheMarkerAtTheEnd) {
  const Record r = save();
  ASSERT_TRUE(mpScenario->store(r.data()));
  uScene* scene = mpScenario->getScene();
  // Set by hand to stand in for a scene that is still loading. No frame runs between the calls, so
  // the answer depends on this value alone, and repeated calls must leave the marker set.
  scene->mLoading = 1;
  EXPECT_TRUE(mpScenario->restoreUnit());
  EXPECT_TRUE(mpScenario->restoreUnit());
  EXPECT_EQ(mpScenario->mIsRestore, 1);
  scene->mLoading = 0;
  EXPECT_FALSE(mpScenario->restoreUnit());
  EXPECT_EQ(mpScenario->mIsRestore, 0);
  EXPECT_EQ(mpScenario->mObjectionComboCtrl.get(), nullptr) << "no combo was saved";
}

TEST_F(SaveRecordTest, ARetryGivesBackTheCourtRecordOfTheSceneStartAndTheHint) {
  mpScenario->addEvidence(3);
  mpScenario->addEvidence(5);
  mpScenario->addProfile(2);
  mpScenario->takeListSnapshot();
  mpScenario->addEvidence(7);  // after the scene start
  mpScenario->mMissCount = 3;
  mpScenario->mSpiritHintFailureCount = 2;
  uBackLogGUI* log = mpUnits->getBackLogGUI();
  // Gives the backlog one page of scenario 0. The comparison of blocks then has content to check,
  // and the damaged index further down belongs to a page that counts.
  log->addLog(0, 1, 2, 3, 4);
  std::vector<u8> logBlock(uBackLogGUI::SAVE_SIZE), logAfter(uBackLogGUI::SAVE_SIZE);
  log->save(logBlock.data());
  mpScenario->keepRetryData();

  mpScenario->reset();
  // Empties the backlog by restoring a block of zeros, so that the page found later can only come
  // from the retry data.
  ASSERT_TRUE(log->restore(std::vector<u8>(uBackLogGUI::SAVE_SIZE, 0).data()));
  ASSERT_TRUE(mpScenario->restoreRetryData());
  // Must follow restoreRetryData: the evidence and profile lists are made again from the snapshots
  // it brings back. Evidence 7 was added after the snapshot, so two entries remain and not three.
  mpScenario->rebuildLists();
  ASSERT_EQ(mpScenario->getEvidenceNum(), 2u);
  EXPECT_EQ(mpScenario->getEvidence(0), 3u);
  EXPECT_EQ(mpScenario->getEvidence(1), 5u);
  EXPECT_TRUE(mpScenario->hasProfile(2));
  // The miss count does not come back as it was: 3 is restored as 2 with the miss hint switched
  // on, while the spirit hint's failure count returns unchanged.
  EXPECT_EQ(mpScenario->mMissCount, 2);
  EXPECT_EQ(mpScenario->mIsMissHint, 1);
  EXPECT_EQ(mpScenario->mSpiritHintFailureCount, 2u);
  log->save(logAfter.data());
  EXPECT_EQ(logAfter, logBlock);

  // Retry data that a save could not have made is refused and changes nothing.
  struct Row {
    const char* fault;
    std::function<void(sAppSaveData::RetryData&)> damage;
  };
  const Row rows[] = {
      {"evidence", [](sAppSaveData::RetryData& d) { d.mEvidenceSnapshot[29] = 248; }},
      {"person file", [](sAppSaveData::RetryData& d) { d.mProfileSnapshot[0] = 174; }},
      {"backlog block", [](sAppSaveData::RetryData& d) { kxWrite32(d.mBacklog + kLogTop, 51); }},
      {"backlog block", [](sAppSaveData::RetryData& d) { kxWrite32(d.mBacklog + kLogIndex, 3); }},  // past table 0
  };
  mpScenario->reset();
  const Record before = save();
  // Each row damages a new copy of this valid data, so the faults do not add up from row to row.
  const sAppSaveData::RetryData kept = mpSaveData->mRetry;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.fault);
    mpSaveData->mRetry = kept;
    row.damage(mpSaveData->mRetry);
    gPrinted.clear();
    EXPECT_FALSE(mpScenario->restoreRetryData());
    EXPECT_NE(gPrinted.find(row.fault), std::string::npos) << gPrinted;
    // Compares a full save, so retry data whose last part is bad must not have changed the lists
    // or the backlog before it was refused.
    ASSERT_EQ(save(), before);
  }
}
