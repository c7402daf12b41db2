// The game's save data on real files through the storage thread: the system
// and game files of each slot, the snapshot slot, the refreshing save's
// header and progress bits, the checked restore, and the cloud package.
#include "game/menu/sAppSaveData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/KxBytes.h"
#include "engine/core/KxPropertyList.h"
#include "engine/core/KxStream.h"
#include "engine/core/NativeFileSystem.h"
#include "engine/core/NativeTime.h"
#include "engine/framework/sDevice.h"
#include "engine/sound/cAudioSink.h"
#include "game/framework/sAppFlag.h"
#include "game/framework/sAppResource.h"
#include "game/framework/sAppSound.h"
#include "game/script/sScenario.h"
#include "tests/game/menu/SaveDataTestSupport.h"
#include "tests/support/KxSoundWithoutThreads.h"
#include "tools/builders/AppParamTables.h"

namespace {

using namespace savetest;
using namespace nSaveData;
namespace tools = SaveFileTools;

// The device clock is pinned so that the dates in slot headers can be compared exactly.
const sDevice::DateTime kPinned = {2017, 3, 14, 15, 9, 26};
// System file first, then the slots, so slot n sits at index n + 1 here and in what allFiles
// returns: slot 1's file is entry 2. The package tests rely on the same order for the entries of
// the table.
const char* const kNames[] = {"kw2_sys.dat", "kw2_game0.dat", "kw2_game1.dat", "kw2_game2.dat"};

// Runs the real save data object over a temporary folder, with its own flag, sound, scenario and
// device systems. Helpers build files by hand for the blocks a real save would not write, and turn
// a package into bytes that a test can damage.
class AppSaveDataTest : public SaveFolderTest {
 protected:
  // The systems that a save reads and a load fills are built before the save data object, and
  // TearDown drops that object before any of them.
  void SetUp() override {
    SaveFolderTest::SetUp();
    // The resource root is the same temporary folder, so the chapter tables that writeChapters
    // puts under nativeIOS are the ones the progress code finds.
    nativeSetResourceRoot(root.path().c_str());
    nativeSetManualClock(true, 1000);
    cAudioSink::setStartupChoice(cAudioSink::KIND_MANUAL);
    resource = std::make_unique<sAppResource>();
    flags = std::make_unique<sAppFlag>();
    sound.reset(kxtest::newSoundWithoutThreads());
    scenario = std::make_unique<sScenario>();
    sDevice::create()->setDateTime(kPinned);
    save = std::make_unique<sAppSaveData>();
    save->init();
  }
  void TearDown() override {
    save.reset();
    sDevice::destroy();
    scenario.reset();
    sound.reset();
    flags.reset();
    resource.reset();
    nativeSetManualClock(false);
    nativeSetResourceRoot(nullptr);
    SaveFolderTest::TearDown();
  }

  // A chapter table with these chapter numbers in record order.
  bool writeChapters(u32 episode, const std::vector<u32>& nums) {
    AppParamTables::Rows rows;
    for (u32 n : nums) rows.push_back({{"chapnum", std::to_string(n)}});
    // The episode is appended to a name that ends in 0, so episode 5 gives APP_PARAM_CHAPTER05.
    // This holds for one digit.
    return AppParamTables::writeFile(root.path() + "/nativeIOS", "APP_PARAM_CHAPTER0" + std::to_string(episode), rows);
  }
  // A save file's block as the storage layer would write it.
  void putBlock(const char* fileName, u32 index, const Bytes& block) {
    char item[sSavedataEx::ITEM_NAME_MAX + 1];
    // The index is the record's position in a save call, not the slot number: 0 for the system
    // file and 1 for a game file of whichever slot. Slot 1's game file therefore also takes index
    // 1.
    sSavedataEx::itemNameOf(fileName, index, item);
    Bytes file = tools::build(sSavedataEx::DATA_VERSION, {tools::blockEntry(item, block)});
    // Enciphered with the key in use, so that the storage layer reads the file without complaint
    // and a refusal has to come from the check of the block inside.
    tools::encipher(file, sSavedataEx::getKeyText());
    ASSERT_TRUE(writeFile(fileName, file));
  }
  // A missing file comes back as empty bytes, so comparing two of these lists notices a deleted
  // file as well as a changed one.
  std::vector<Bytes> allFiles() const {
    std::vector<Bytes> out;
    for (const char* n : kNames) out.push_back(file(n));
    return out;
  }
  bool anyPrinted(const std::string& part) {
    for (const std::string& l : Prints::get().lines())
      if (l.find(part) != std::string::npos) return true;
    return false;
  }
  // The bare pointer carries no length; the caller must pass a whole system block.
  static cSaveBlockView sys(const u8* block) { return cSaveBlockView(block, SYSTEM_BLOCK_SIZE); }
  // Headers lie one after another: slot 2 starts two header sizes past SYS_SLOT_HEADERS. The slot
  // is not checked here.
  static cSaveBlockView header(const u8* systemBlock, u32 slot) {
    return sys(systemBlock).sub(SYS_SLOT_HEADERS + slot * SLOT_HEADER_SIZE, SLOT_HEADER_SIZE);
  }
  // The package exportFiles writes.
  Bytes exported() {
    // 4,096 bytes is just the starting size. The system file alone is longer than that, so the
    // stream has to grow while the package is written.
    KxMemoryStream out(4096, KxMemoryStream::OWNED, nullptr);
    EXPECT_TRUE(save->exportFiles(&out));
    const u8* b = static_cast<const u8*>(out.getBuffer());
    // The position after the export is the package's length; the buffer behind it may be larger.
    return Bytes(b, b + out.getPosition());
  }
  bool import(const Bytes& package) {
    // The stream is given a private copy, so one package can be imported repeatedly and compared
    // afterwards.
    Bytes copy = package;
    KxMemoryStream in(copy.empty() ? nullptr : copy.data(), u32(copy.size()), KxMemoryStream::READABLE);
    return save->importFiles(&in);
  }
  // Slots 0, 1 and 2 and the system file written through the real saves.
  void saveAllSlots() {
    // The second argument is the mark that ends up in the slot's header. The commit after the save
    // matters: until then the header of slot 0 is missing from the current block, and the later
    // saves could not carry it along.
    ASSERT_EQ(save->save(0, 1, 0), 0u);
    save->commitSystemBlock();
    ASSERT_EQ(save->save(1, 0, 0), 0u);
    save->commitSystemBlock();
    // The snapshot comes after both commits and fills slot 2, which no plain save here writes.
    save->takeSnapshot();
    ASSERT_EQ(save->saveSnapshot(), 0u);
  }

  std::unique_ptr<sAppResource> resource;
  std::unique_ptr<sAppFlag> flags;
  std::unique_ptr<sAppSound> sound;
  std::unique_ptr<sScenario> scenario;
  std::unique_ptr<sAppSaveData> save;
};

TEST_F(AppSaveDataTest, SavingSlotZeroWritesBothFilesAndTheHeaderOnlyIntoTheWrittenCopy) {
  scenario->mScenarioNo = 1;
  scenario->mChapterNo = 7;
  scenario->mSceMode = 1;
  scenario->mNowDay = 2;
  scenario->mNowPart = 3;
  scenario->mPlayer = 2;
  ASSERT_EQ(save->save(0, 1, 0), 0u);
  EXPECT_EQ(file("kw2_sys.dat").size(), SYSTEM_FILE_SIZE);
  EXPECT_EQ(file("kw2_game0.dat").size(), GAME_FILE_SIZE);
  // The listing shows that nothing is left beside the two finished files.
  EXPECT_EQ(listing(), (std::vector<std::string>{"kw2_game0.dat", "kw2_sys.dat"}));
  EXPECT_EQ(save->mCurrentSlot, 0);
  EXPECT_FALSE(save->isSlotValid(0)) << "the current block waits for the caller's commit";

  save->commitSystemBlock();
  ASSERT_TRUE(save->isSlotValid(0));
  const cSaveBlockView h = header(save->getSystemBlock(), 0);
  EXPECT_EQ(h.getU32(SLOT_MAGIC), SIGNATURE_SLOT);
  // Twelve consecutive 32-bit fields starting at SLOT_YEAR: six of date and time, then chapter 7,
  // the 1s of scenario and mode, day 2, part 3 and player 2. Field 6, the chapter, is thus at
  // SLOT_YEAR + 24.
  const s32 expected[] = {2017, 3, 14, 15, 9, 26, 7, 1, 1, 2, 3, 2};
  for (u32 i = 0; i < 12; ++i) EXPECT_EQ(h.getS32(SLOT_YEAR + 4 * i), expected[i]) << "field " << i;
  tm local{};
  // The C library counts years from 1900 and months from 0, so 2017 becomes 117 and March becomes
  // 2, while the header keeps 2017 and 3.
  local.tm_year = 117, local.tm_mon = 2, local.tm_mday = 14, local.tm_hour = 15, local.tm_min = 9, local.tm_sec = 26;
  // -1 lets mktime work out daylight saving itself, so the expected value follows the time zone of
  // the machine that runs the test.
  local.tm_isdst = -1;
  EXPECT_EQ(s64(h.getU64(SLOT_TIME)), s64(mktime(&local)));
  EXPECT_EQ(h.getU8(SLOT_MARK), 1);
  EXPECT_TRUE(isSigned(save->getSystemBlock(), SIGNATURE_SYSTEM));
  EXPECT_TRUE(isSigned(save->getGameFileBuffer(), SIGNATURE_GAME));
  EXPECT_TRUE(isSystemDataValid());
}

TEST_F(AppSaveDataTest, ASavedSlotLoadsBackIntoTheFlagSoundAndScenarioSystems) {
  flags->onFlag(2, 17);
  flags->mReadFlag.on(1234);
  sound->mOptionBgmVolume = 0.25f;
  sound->mOptionSeVolume = 0.5f;
  scenario->mSkipMode = 2;
  scenario->mScreenQuake = false;
  // The start position is written straight into the game block's record; load later hands these
  // numbers out as mStartScenarioNo, mStartChapterNo and mStartSceneNo.
  cSaveBlock record(save->getGameBlock() + GAME_RECORD, GAME_RECORD_SIZE);
  record.putS32(RECORD_SCENARIO_NO, 3);
  record.putS32(RECORD_CHAPTER_NO, 40);
  record.putS32(RECORD_SCENE_NO, 5);
  ASSERT_EQ(save->save(0, 0, 0), 0u);
  EXPECT_TRUE(flags->isFlag(0, sAppFlag::SYS_FLAG_GAME_SAVED)) << "set by a game save";

  // Everything changed after the save comes back from the files.
  flags->offFlag(2, 17);
  // Has to be switched off by hand, because clearGameData leaves the read flags alone.
  flags->mReadFlag.off(1234);
  sound->mOptionBgmVolume = 1.0f;
  scenario->mSkipMode = 0;
  scenario->mScreenQuake = true;
  // Empties the game block, so the numbers checked below can come from nowhere but the file.
  save->clearGameData();
  // Loading takes two steps: this one fills the file buffers, and load then checks them and hands
  // the values to the systems.
  ASSERT_EQ(save->readSlotFiles(0), 0u);
  ASSERT_TRUE(save->load(0));
  EXPECT_TRUE(flags->isFlag(2, 17));
  EXPECT_TRUE(flags->mReadFlag.is(1234));
  EXPECT_EQ(sound->mOptionBgmVolume, 0.25f);
  EXPECT_EQ(sound->mOptionSeVolume, 0.5f);
  EXPECT_EQ(scenario->mSkipMode, 2);
  EXPECT_FALSE(scenario->mScreenQuake);
  EXPECT_EQ(save->mStartScenarioNo, 3);
  EXPECT_EQ(save->mStartChapterNo, 40);
  EXPECT_EQ(save->mStartSceneNo, 5);
  EXPECT_EQ(save->mLoadedUnmarked, 1) << "saved with mark 0";
  // The save was not committed, so this header reached the current block through the load, which
  // makes the file's system block the current one.
  EXPECT_TRUE(save->isSlotValid(0));
}

TEST_F(AppSaveDataTest, ALoadThatIsRefusedChangesNothing) {
  ASSERT_EQ(save->save(1, 1, 0), 0u);
  // The version is right and the file is well formed; just the signature belongs to the other kind
  // of block. All bits of the first flag word are set, so a load that took the block by mistake
  // would show up in flag (0, 0).
  Bytes wrong(GAME_BLOCK_SIZE, 0);
  kxWrite32(wrong.data(), VERSION);
  kxWrite32(wrong.data() + 4, SIGNATURE_SYSTEM);  // not a game block's
  kxWrite32(wrong.data() + GAME_FLAGS, 0xffffffffu);
  putBlock("kw2_game1.dat", 1, wrong);
  const std::vector<u8> before(save->getSystemBlock(), save->getSystemBlock() + SYSTEM_BLOCK_SIZE);
  sound->mOptionBgmVolume = 0.125f;
  // The read succeeds since the file itself is intact. The refusal belongs to load.
  ASSERT_EQ(save->readSlotFiles(1), 0u);
  EXPECT_FALSE(save->load(1)) << "the system file buffer is right, the game's is not";
  EXPECT_EQ(std::vector<u8>(save->getSystemBlock(), save->getSystemBlock() + SYSTEM_BLOCK_SIZE), before);
  EXPECT_EQ(sound->mOptionBgmVolume, 0.125f);
  EXPECT_FALSE(flags->isFlag(0, 0));

  EXPECT_FALSE(save->load(3)) << "no slot 3";

  // A slot whose file is missing does not take the bytes an earlier read left.
  ASSERT_EQ(save->save(1, 1, 0), 0u);
  ASSERT_EQ(save->readSlotFiles(1), 0u);
  ASSERT_TRUE(save->load(1));
  // Answers 0 even though slot 0 has no file: the request was accepted. The buffers must not still
  // hold slot 1's good blocks, or the load below would give the player another slot's game.
  ASSERT_EQ(save->readSlotFiles(0), 0u);
  EXPECT_FALSE(save->load(0));
}

// A snapshot is saved later than it was taken. Volumes, vibration, skip mode and the other slots'
// headers must be those at the time of writing, while read flags and the stored options stay as
// they were when it was taken.
TEST_F(AppSaveDataTest, TheSnapshotSlotCarriesTheCurrentVolumesAndSlotHeadersOverItsOwnBlocks) {
  ASSERT_EQ(save->save(0, 1, 0), 0u);
  save->commitSystemBlock();
  flags->mReadFlag.on(10);
  save->takeSnapshot();
  ASSERT_TRUE(save->isSnapshotValid());
  EXPECT_FALSE(save->isSlotValid(2)) << "the current block gains no snapshot slot";
  EXPECT_EQ(header(save->getSnapshotSystemBlock(), 2).getU8(SLOT_MARK), 1);

  // The player changes the volumes, skip mode, vibration and an option; reads more text.
  sound->mOptionBgmVolume = 0.1f;
  sound->mOptionSeVolume = 0.2f;
  sound->mRememberedBgmVolume = 0.3f;
  sound->setVibration(false);
  scenario->mSkipMode = 1;
  scenario->mScreenQuake = false;
  save->storeOptions();
  flags->mReadFlag.on(11);
  // Slot 1 is first saved after the snapshot was taken, so its header can reach the snapshot's
  // file just by being copied from the current block.
  ASSERT_EQ(save->save(1, 1, 0), 0u);
  save->commitSystemBlock();

  ASSERT_EQ(save->saveSnapshot(), 0u);
  EXPECT_EQ(save->mCurrentSlot, 2);
  // Reads the files back, so the checks below look at what was stored and not at the blocks in
  // memory.
  ASSERT_EQ(save->readSlotFiles(2), 0u);
  const cSaveBlockView written = sys(save->getSystemFileBuffer());
  EXPECT_EQ(written.getF32(SYS_BGM_VOLUME), 0.1f);
  EXPECT_EQ(written.getF32(SYS_SE_VOLUME), 0.2f);
  EXPECT_EQ(written.getF32(SYS_REMEMBERED_BGM), 0.3f);
  EXPECT_EQ(written.getU8(SYS_VIBRATION), 0);
  EXPECT_EQ(written.getS32(SYS_SKIP_MODE), 1);
  EXPECT_EQ(written.getU8(SYS_SCREEN_QUAKE), 1) << "the snapshot's option byte";
  // Flags 10 and 11 share the first word. Flag 10 was set before the snapshot and flag 11 after
  // it, so the pair shows which moment the word comes from.
  EXPECT_TRUE(written.getU32(SYS_READ_FLAG) & (1u << 10));
  EXPECT_FALSE(written.getU32(SYS_READ_FLAG) & (1u << 11)) << "the snapshot's read flags";
  EXPECT_EQ(header(save->getSystemFileBuffer(), 0).getU32(SLOT_MAGIC), SIGNATURE_SLOT);
  EXPECT_EQ(header(save->getSystemFileBuffer(), 1).getU32(SLOT_MAGIC), SIGNATURE_SLOT);
  EXPECT_EQ(header(save->getSystemFileBuffer(), 2).getU8(SLOT_MARK), 1);

  save->clearSnapshot();
  EXPECT_FALSE(save->isSnapshotValid());
}

TEST_F(AppSaveDataTest, NoSnapshotIsTakenInTheEarlyPartOfScenarioSix) {
  scenario->mScenarioNo = 6;
  // 199 and 200 are the two sides of the limit: the first takes no snapshot, the second does.
  scenario->mChapterNo = 199;
  save->takeSnapshot();
  EXPECT_FALSE(save->isSnapshotValid());
  scenario->mChapterNo = 200;
  save->takeSnapshot();
  EXPECT_TRUE(save->isSnapshotValid());
}

// Within an episode, a match at record i sets bits 0 to i, cut to the episode's chapter count.
// Chapter 15 is record 5 of episode 2, giving six bits, 0x3f; chapter 113 is record 13 of episode
// 0, but that episode stops at eleven bits, 0x7ff. A table without a match gives the first bit, a
// missing table none.
TEST_F(AppSaveDataTest, TheRefreshingSaveRecordsProgressByTheChapterTables) {
  // Shorter and longer tables than the episodes' chapter counts.
  ASSERT_TRUE(writeChapters(0, {100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 113, 114}));
  ASSERT_TRUE(writeChapters(1, {5, 6, 7}));
  ASSERT_TRUE(writeChapters(2, {10, 11, 12, 13, 14, 15, 16, 17}));
  // Episode 4 goes by the chapters already reached and needs no exact match: 25 lies past 10 and
  // 20, so two bits are set, and 30 sets the third. A number below the first chapter still sets
  // one bit.
  ASSERT_TRUE(writeChapters(4, {10, 20, 30, 40}));
  std::vector<u32> many;
  // Forty records against the 24 chapters of episode 5, so the expected 0xffffff comes from the
  // cut and not from the table's length.
  for (u32 i = 0; i < 40; ++i) many.push_back(i);
  ASSERT_TRUE(writeChapters(5, many));
  // No table for episode 3.
  struct Case {
    const char* name;
    bool finished;
    u32 scenarioNo, chapterNo;
    u32 done;
    // 64 bits wide because episode 4 has 34 chapters: 0x3ffffffff does not fit in 32.
    u64 chapters[EPISODE_NUM];
  };
  const Case cases[] = {
      {"record 5 of episode 2", false, 2, 15, 0, {0, 0, 0x3f, 0, 0, 0}},
      {"no record matches", false, 2, 99, 0, {0, 0, 0x1, 0, 0, 0}},
      {"a match past episode 0's chapters", false, 0, 113, 0, {0x7ff, 0, 0, 0, 0, 0}},
      {"a table shorter than the episode", false, 1, 50, 0, {0, 0x1, 0, 0, 0, 0}},
      {"no table", false, 3, 0, 0, {0, 0, 0, 0, 0, 0}},
      {"episode 4 before its first chapter", false, 4, 5, 0, {0, 0, 0, 0, 0x1, 0}},
      {"episode 4 past its second chapter", false, 4, 25, 0, {0, 0, 0, 0, 0x3, 0}},
      {"episode 4 at its third chapter", false, 4, 30, 0, {0, 0, 0, 0, 0x7, 0}},
      {"episode 5 past its chapters", false, 5, 100, 0, {0, 0, 0, 0, 0, 0xffffff}},
      {"episode 7", false, 7, 0, 0, {0, 0, 0, 0, 0, 0}},
      {"finished before 0", true, 0, 3, 0, {0x3f, 0, 0, 0, 0, 0}},
      {"finished 0", true, 1, 3, 0x1, {0x7ff, 0, 0, 0, 0, 0}},
      {"finished 1", true, 2, 3, 0x2, {0, 0x7ffff, 0, 0, 0, 0}},
      {"finished 2", true, 3, 0, 0x4, {0, 0, 0xffffff, 0, 0, 0}},
      {"finished 3", true, 4, 0, 0x8, {0, 0, 0, 0x1ff, 0, 0}},
      {"finished 4 into 4", true, 4, 2, 0x10, {0, 0, 0, 0, 0x3ffffffffull, 0}},
      {"finished 4 into 5", true, 5, 0, 0x10, {0, 0, 0, 0, 0x3ffffffffull, 0}},
      {"finished 5", true, 5, 9, 0x20, {0, 0, 0, 0, 0, 0xffffff}},
      {"finished, episode 6", true, 6, 300, 0, {0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The snapshot starts from the current block and progress accumulates, so without this reset a
    // case would inherit the bits of the one before.
    std::memset(save->getSystemBlock(), 0, SYSTEM_BLOCK_SIZE);
    // With the top bit set, the scenario number is the one that follows: scenario 2 records
    // episode 1 as done, bit 0x2, with its chapters filled in. Scenarios 4 and 5 are told apart by
    // the chapter: scenario 4 with chapter 0 finishes episode 3, with chapter 2 episode 4 itself.
    scenario->mSceFlag = c.finished ? 0x80000000u : 0;
    scenario->mScenarioNo = c.scenarioNo;
    scenario->mChapterNo = c.chapterNo;
    save->takeSnapshot();
    const u8* block = save->getSnapshotSystemBlock();
    EXPECT_EQ(sys(block).getU32(SYS_EPISODES_DONE), c.done);
    for (u32 e = 0; e < EPISODE_NUM; ++e) EXPECT_EQ(getChapterBits(block, e), c.chapters[e]) << "episode " << e;
  }
  EXPECT_TRUE(anyPrinted("APP_PARAM_CHAPTER03"));

  // Bits are only ever set.
  std::memset(save->getSystemBlock(), 0, SYSTEM_BLOCK_SIZE);
  // Marks chapters 0 to 7, which is 0xff. Chapter 10 is record 0 and would give 0x1 alone, so the
  // result shows that going back to an early chapter loses nothing.
  setChapterBits(save->getSystemBlock(), 2, 7);
  scenario->mSceFlag = 0;
  scenario->mScenarioNo = 2;
  scenario->mChapterNo = 10;
  save->takeSnapshot();
  EXPECT_EQ(getChapterBits(save->getSnapshotSystemBlock(), 2), 0xffu);
}

TEST_F(AppSaveDataTest, ARestoreReplacesValuesTheSystemsCannotTake) {
  Bytes block(SYSTEM_BLOCK_SIZE, 0);
  cSaveBlock b(block.data(), SYSTEM_BLOCK_SIZE);
  // The signature does not depend on the other fields, so they can be filled in after signing.
  // Without it the block would be refused as a whole, as the end of this test shows.
  sign(block.data(), SIGNATURE_SYSTEM);
  b.putS32(SYS_SKIP_MODE, 7);
  // NaN compares false with everything, so a range check must be phrased to catch it; a test for
  // "below 0 or above 1" would let it through.
  b.putF32(SYS_BGM_VOLUME, std::nanf(""));
  // A good value between bad ones: replacement works field by field, and this one must come
  // through untouched.
  b.putF32(SYS_SE_VOLUME, 0.4f);
  // One value above the range and one below it; both fall back to 0.7.
  b.putF32(SYS_REMEMBERED_BGM, 1.5f);
  b.putF32(SYS_REMEMBERED_SE, -0.25f);
  b.putU8(SYS_ANIME_SUB, 0);
  b.putU8(SYS_SCREEN_QUAKE, 5);
  b.putU8(SYS_CONSULT, 1);
  b.putU8(SYS_COSTUME + 0, 2);
  b.putU8(SYS_COSTUME + 1, 9);
  b.putU8(SYS_VIBRATION, 0);
  putBlock("kw2_sys.dat", 0, block);
  // Set to something other than the fallback, so that the 0 below is known to come from the
  // restore.
  scenario->mSkipMode = 1;
  ASSERT_EQ(save->readSystemFile(), 0u);
  ASSERT_TRUE(save->loadSystem());
  EXPECT_EQ(scenario->mSkipMode, 0);
  EXPECT_EQ(sound->mOptionBgmVolume, 0.7f);
  EXPECT_EQ(sound->mOptionSeVolume, 0.4f);
  EXPECT_EQ(sound->mRememberedBgmVolume, 0.7f);
  EXPECT_EQ(sound->mRememberedSeVolume, 0.7f);
  EXPECT_FALSE(scenario->mAnimeSubTitle);
  EXPECT_TRUE(scenario->mScreenQuake);
  EXPECT_TRUE(scenario->mIsConsult);
  EXPECT_FALSE(sound->isVibration());
  EXPECT_EQ(save->getCostumeNo(0), 2);
  EXPECT_EQ(save->getCostumeNo(1), 0);
  // The block itself holds the good values for the next save.
  const cSaveBlockView current = sys(save->getSystemBlock());
  EXPECT_EQ(current.getS32(SYS_SKIP_MODE), 0);
  EXPECT_EQ(current.getF32(SYS_BGM_VOLUME), 0.7f);
  EXPECT_EQ(current.getU8(SYS_SCREEN_QUAKE), 1);
  EXPECT_EQ(current.getU8(SYS_COSTUME + 1), 0);
  // Each replaced value is reported in print. The consultation byte was good, so it must not
  // appear.
  for (const char* part : {"skip mode 7", "music volume", "remembered music", "remembered effect", "screen shake",
                           "costume 9"})
    EXPECT_TRUE(anyPrinted(part)) << part;
  EXPECT_FALSE(anyPrinted("consultation"));

  // An unsigned system file is not taken.
  Bytes unsigned_(SYSTEM_BLOCK_SIZE, 0);
  putBlock("kw2_sys.dat", 0, unsigned_);
  sound->mOptionSeVolume = 0.9f;
  ASSERT_EQ(save->readSystemFile(), 0u);
  EXPECT_FALSE(save->loadSystem());
  EXPECT_EQ(sound->mOptionSeVolume, 0.9f);
}

TEST_F(AppSaveDataTest, DefaultsDeletesAndTheSlotTest) {
  flags->mSce05Flag.on(3);
  save->setDefaultOptions();
  const cSaveBlockView b = sys(save->getSystemBlock());
  EXPECT_EQ(b.getF32(SYS_BGM_VOLUME), 0.7f);
  EXPECT_EQ(b.getU8(SYS_VIBRATION), 1);
  EXPECT_EQ(b.getU32(SYS_DEFAULT_WORD), 1u);
  // Bit 0 alone: a new player starts with the first chapter of episode 0 open.
  EXPECT_EQ(getChapterBits(save->getSystemBlock(), 0), 1u);
  EXPECT_FALSE(flags->mSce05Flag.is(3));

  ASSERT_EQ(save->save(0, 1, 0), 0u);
  save->commitSystemBlock();
  ASSERT_TRUE(save->isSystemFileExist());
  // The free function takes no object and treats numbers outside the slots as not valid, so
  // callers may pass -1 or SLOT_NONE.
  ASSERT_TRUE(isSlotValid(0));
  EXPECT_FALSE(isSlotValid(1));
  EXPECT_FALSE(isSlotValid(3));
  EXPECT_FALSE(isSlotValid(-1));
  EXPECT_FALSE(isSlotValid(SLOT_NONE));
  EXPECT_EQ(save->getSlotHeader(3), nullptr);

  // Deleting a slot clears its header and writes the system file again. The game file is a
  // separate step, deleteGameFile.
  ASSERT_EQ(save->deleteSlot(0), 0u);
  EXPECT_FALSE(isSlotValid(0));
  ASSERT_EQ(save->readSystemFile(), 0u);
  EXPECT_EQ(header(save->getSystemFileBuffer(), 0).getU32(SLOT_MAGIC), 0u) << "the system file was written";
  EXPECT_FALSE(file("kw2_game0.dat").empty()) << "the game file stays";
  EXPECT_EQ(save->deleteGameFile(0), 0u);
  EXPECT_EQ(save->deleteSystemFile(), 0u);
  EXPECT_TRUE(listing().empty());
  EXPECT_FALSE(save->isSystemFileExist());
  EXPECT_EQ(save->save(3, 0, 0), sSavedataEx::ANSWER_REFUSED);
  EXPECT_TRUE(listing().empty());
}

TEST_F(AppSaveDataTest, ClearingTheGameEmptiesTheBlockAndTheStorySetsButNotTheReadFlags) {
  flags->onFlag(1, 3);
  flags->mReadFlag.mRaw[0] = 5;
  // The last byte is marked so that a clear that stops short of the block's end is noticed.
  save->getGameBlock()[GAME_BLOCK_SIZE - 1] = 2;
  save->clearGameData();
  EXPECT_FALSE(flags->isFlag(1, 3));
  EXPECT_EQ(flags->mReadFlag.mRaw[0], 5u);
  EXPECT_EQ(save->getGameBlock()[GAME_BLOCK_SIZE - 1], 0);
}

TEST_F(AppSaveDataTest, ThePropertiesFollowTheItemLayersInOrder) {
  KxPropertyList list;
  save->registerProperties(&list);
  std::vector<std::string> names;
  for (KxProperty* p = list.getFirst(); p; p = p->getNewer()) names.push_back(p->getName());
  KxPropertyList base;
  // The qualified call skips the override and registers the base layer's properties alone. Their
  // number tells how many leading names to drop.
  save->sSavedataEx::registerProperties(&base);
  u32 skip = 0;
  for (KxProperty* p = base.getFirst(); p; p = p->getNewer()) ++skip;
  // Keeps the erase below from running past the end of the list.
  ASSERT_GE(names.size(), skip);
  names.erase(names.begin(), names.begin() + skip);
  EXPECT_EQ(names, (std::vector<std::string>{"isSnapshot", "signature", "version", "signature", "version",
                                             "bgmVolume", "seVolume", "optionAnimeSub", "optionScreenQuake",
                                             "optionConsult", "skipmode", "spNotice", "isPlaySce0", "Boss Enable"}));
}

// ---- the cloud package ----

TEST_F(AppSaveDataTest, ExportWithAMissingSlotNamesItButCarriesNoBytes) {
  KxMemoryStream none(4096, KxMemoryStream::OWNED, nullptr);
  EXPECT_FALSE(save->exportFiles(&none)) << "no system file";
  // The refusal comes before anything is written, so the caller's stream is still at its start.
  EXPECT_EQ(none.getPosition(), 0u);

  ASSERT_EQ(save->save(0, 1, 0), 0u);
  save->commitSystemBlock();
  save->takeSnapshot();
  ASSERT_EQ(save->saveSnapshot(), 0u);
  const Bytes p = exported();
  ASSERT_EQ(p.size(), PACKAGE_TABLE_SIZE + SYSTEM_FILE_SIZE + 2 * GAME_FILE_SIZE);
  EXPECT_EQ(tools::get32(p, PACKAGE_VERSION), VERSION);
  EXPECT_EQ(tools::get32(p, PACKAGE_COUNT), 4u);
  // Offsets count from the end of the table, not from the start of the package. Slot 1 has no
  // file: its entry keeps the name with offset and size 0, and slot 2 follows directly after slot
  // 0.
  const u32 offsets[] = {0, SYSTEM_FILE_SIZE, 0, SYSTEM_FILE_SIZE + GAME_FILE_SIZE};
  const u32 sizes[] = {SYSTEM_FILE_SIZE, GAME_FILE_SIZE, 0, GAME_FILE_SIZE};
  for (u32 i = 0; i < 4; ++i) {
    const u32 at = PACKAGE_ENTRIES + i * PACKAGE_ENTRY_SIZE;
    EXPECT_STREQ(reinterpret_cast<const char*>(p.data() + at), kNames[i]);
    EXPECT_EQ(tools::get32(p, at + PACKAGE_ENTRY_OFFSET), offsets[i]) << i;
    EXPECT_EQ(tools::get32(p, at + PACKAGE_ENTRY_BYTES), sizes[i]) << i;
  }
  EXPECT_EQ(Bytes(p.begin() + PACKAGE_TABLE_SIZE + SYSTEM_FILE_SIZE + GAME_FILE_SIZE, p.end()),
            file("kw2_game2.dat"));

  // A fixed buffer too small for the package: false, not a cut copy.
  std::vector<u8> small(PACKAGE_TABLE_SIZE + 100);
  KxMemoryStream fixed(small.data(), u32(small.size()), KxMemoryStream::WRITABLE);
  EXPECT_FALSE(save->exportFiles(&fixed));
  std::vector<u8> big(256 * 1024);
  KxMemoryStream enough(big.data(), u32(big.size()), KxMemoryStream::WRITABLE);
  EXPECT_TRUE(save->exportFiles(&enough));
}

TEST_F(AppSaveDataTest, AnImportedPackageGivesBackEveryFileAndRemovesTheAbsentOnes) {
  saveAllSlots();
  const std::vector<Bytes> saved = allFiles();
  const Bytes all = exported();
  ASSERT_EQ(save->deleteGameFile(1), 0u);
  const Bytes withoutSlot1 = exported();

  ASSERT_TRUE(import(all));
  EXPECT_EQ(allFiles(), saved);
  ASSERT_TRUE(import(withoutSlot1));
  EXPECT_TRUE(file("kw2_game1.dat").empty()) << "marked absent";
  // Index 1 is slot 0's file, which an import without slot 1 must leave as it was.
  EXPECT_EQ(file("kw2_game0.dat"), saved[1]);
  ASSERT_TRUE(import(all));
  EXPECT_EQ(allFiles(), saved);
  ASSERT_EQ(save->readSlotFiles(1), 0u);
  EXPECT_TRUE(save->load(1));
}

TEST_F(AppSaveDataTest, ADamagedPackageIsRefusedWithEveryFileUnchanged) {
  saveAllSlots();
  const Bytes good = exported();
  const std::vector<Bytes> before = allFiles();
  const auto entry = [](u32 i) { return PACKAGE_ENTRIES + i * PACKAGE_ENTRY_SIZE; };
  const auto rename = [&](Bytes& p, u32 i, const char* name) {
    // The whole name field is cleared first, so no tail of the longer old name remains. The new
    // name must fit into PACKAGE_NAME_SIZE.
    std::memset(p.data() + entry(i), 0, PACKAGE_NAME_SIZE);
    std::memcpy(p.data() + entry(i), name, std::strlen(name));
  };
  using Damage = std::function<void(Bytes&)>;
  const std::vector<std::pair<const char*, Damage>> cases = {
      {"another version", [&](Bytes& p) { tools::put32(p, PACKAGE_VERSION, VERSION + 1); }},
      {"a name that climbs out", [&](Bytes& p) { rename(p, 1, "../kw2_game0.dat"); }},
      {"a name in a folder", [&](Bytes& p) { rename(p, 2, "kw2_sys.dat/x"); }},
      {"a name the game does not write", [&](Bytes& p) { rename(p, 3, "kw2_game3.dat"); }},
      {"a name twice", [&](Bytes& p) { rename(p, 3, "kw2_game0.dat"); }},
      {"a name without an end", [&](Bytes& p) { std::memset(p.data() + entry(0), 'a', PACKAGE_NAME_SIZE); }},
      {"count 9", [&](Bytes& p) { tools::put32(p, PACKAGE_COUNT, 9); }},
      {"count 0", [&](Bytes& p) { tools::put32(p, PACKAGE_COUNT, 0); }},
      {"a size past the end", [&](Bytes& p) { p.resize(p.size() - 1); }},
      {"a cut table", [&](Bytes& p) { p.resize(PACKAGE_TABLE_SIZE - 1); }},
      {"another size", [&](Bytes& p) { tools::put32(p, entry(1) + PACKAGE_ENTRY_BYTES, GAME_FILE_SIZE - 16); }},
      {"a flipped byte in one file", [&](Bytes& p) { p[PACKAGE_TABLE_SIZE + SYSTEM_FILE_SIZE + 300] ^= 0x10; }},
      // As the players' saves would be deleted for a package that brings none back.
      {"one listed entry of size 0",
       [&](Bytes& p) {
         tools::put32(p, PACKAGE_COUNT, 1);
         tools::put32(p, entry(0) + PACKAGE_ENTRY_BYTES, 0);
       }},
      {"no system file",
       [&](Bytes& p) {
         tools::put32(p, entry(0) + PACKAGE_ENTRY_BYTES, 0);
         // The remaining entries move up by the size of the removed file, which takes slot 0's
         // offset to 0. The package stays consistent in itself, so the missing system file is the
         // one reason left to refuse it.
         for (u32 i = 1; i < 4; ++i)
           tools::put32(p, entry(i) + PACKAGE_ENTRY_OFFSET, tools::get32(p, entry(i) + PACKAGE_ENTRY_OFFSET) - SYSTEM_FILE_SIZE);
         p.erase(p.begin() + PACKAGE_TABLE_SIZE, p.begin() + PACKAGE_TABLE_SIZE + SYSTEM_FILE_SIZE);
       }},
      {"a sealed game file whose block a load refuses",
       [&](Bytes& p) {
         // The name ends in _1 because a game file is the second record of a save. Cipher and item
         // name are right, so just the missing signature can give it away.
         const Bytes unsigned0 = tools::saveFile("kw2_game0.dat_1", Bytes(GAME_BLOCK_SIZE, 0), sSavedataEx::getKeyText());
         // The size must match, since the copy below overwrites slot 0's bytes in place.
         ASSERT_EQ(unsigned0.size(), GAME_FILE_SIZE);
         std::copy(unsigned0.begin(), unsigned0.end(), p.begin() + PACKAGE_TABLE_SIZE + SYSTEM_FILE_SIZE);
       }},
      {"two game files under each other's names",
       [&](Bytes& p) {
         // Slot 0's bytes under slot 1's name: sealed, but not that file's block.
         rename(p, 1, "kw2_game1.dat");
         rename(p, 2, "kw2_game0.dat");
       }},
  };
  for (const auto& [name, damage] : cases) {
    SCOPED_TRACE(name);
    Bytes p = good;
    damage(p);
    EXPECT_FALSE(import(p));
    EXPECT_EQ(allFiles(), before);
  }
  // The undamaged package still goes in, so the refusals above came from the damage and left
  // nothing behind that blocks an import.
  EXPECT_TRUE(import(good));
}

// An import over other files than the package's, which leaves slot 1 out.
class AppSaveDataImportTest : public AppSaveDataTest {
 protected:
  void SetUp() override {
    AppSaveDataTest::SetUp();
    saveAllSlots();
    ASSERT_EQ(save->deleteGameFile(1), 0u);
    package = exported();
    // Slot 1 is saved again after the export, so the import has a file to remove as well as files
    // to replace.
    ASSERT_EQ(save->save(1, 1, 0), 0u);
    save->takeSnapshot();
    ASSERT_EQ(save->saveSnapshot(), 0u);  // other bytes than the package's
    before = allFiles();
    // A trial import records what the folder should look like after a success; putBack then
    // restores the starting point.
    ASSERT_TRUE(import(package));
    after = allFiles();
    ASSERT_TRUE(after[2].empty());
    putBack();
  }
  // The hook and the failure counters are global, so they are cleared here too, in case a test
  // stopped before doing it itself.
  void TearDown() override {
    sSavedataEx::setStepHookForTest(nullptr);
    native::filesystem::setWriteFailureForTest(0);
    native::filesystem::setMoveFailureForTest(0);
    AppSaveDataTest::TearDown();
  }
  void putBack() {
    for (u32 i = 0; i < 4; ++i) ASSERT_TRUE(writeFile(kNames[i], before[i]));
  }
  // The folder holds the old files or the package's, whole, and nothing else.
  void expectOldOrNew(bool isNew) {
    // Contents alone would miss files left beside the four names; the listing catches those.
    EXPECT_EQ(allFiles(), isNew ? after : before);
    EXPECT_EQ(listing(), isNew ? (std::vector<std::string>{"kw2_game0.dat", "kw2_game2.dat", "kw2_sys.dat"})
                               : (std::vector<std::string>{"kw2_game0.dat", "kw2_game1.dat", "kw2_game2.dat",
                                                           "kw2_sys.dat"}));
  }

  Bytes package;
  std::vector<Bytes> before, after;
};

// A file takes one write per 4,096 bytes: 5 for the system file, 4 for each
// of the two game files. The moves: the four old files aside, then the
// system file and the two game files in.
TEST_F(AppSaveDataImportTest, AnImportThatFailsAtAnyWriteOrMovePutsTheOldFilesBack) {
  struct Case {
    u32 write, move;
  };
  std::vector<Case> cases;
  // 5 + 4 + 4 writes make 13, and 4 + 3 moves make 7. Each case fails one of them, with 0 meaning
  // no failure of that kind. No putBack is needed between cases, as the import itself has to
  // restore the files.
  for (u32 n = 1; n <= 13; ++n) cases.push_back({n, 0});
  for (u32 n = 1; n <= 7; ++n) cases.push_back({0, n});
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "write " << c.write << ", move " << c.move);
    native::filesystem::setWriteFailureForTest(c.write);
    native::filesystem::setMoveFailureForTest(c.move);
    EXPECT_FALSE(import(package));
    native::filesystem::setWriteFailureForTest(0);
    native::filesystem::setMoveFailureForTest(0);
    expectOldOrNew(false);
  }
  EXPECT_TRUE(import(package));
  expectOldOrNew(true);
}

// The process ends before each request of the import (the hook _exits in
// the child); the next start's own tidy (init) leaves the old files before
// the new system file is moved in (request 7: three written beside, four
// aside) and the package's from then on. What the check would have said
// holds: the new files load, the old ones are those the player had.
TEST_F(AppSaveDataImportTest, AnImportCutShortIsUndoneOrFinishedAtTheNextStart) {
  // Static, because the hook is a lambda without captures and could not reach a local variable.
  static u32 sExitAt = 0;
  // The last argument 0 keeps a value that is already set: if the child runs the test again from
  // the start with a folder of its own, it still works on the parent's folder.
  setenv("KX_SAVE_KILL_ROOT", root.path().c_str(), 0);
  // Written beside 3, aside 4, in 3, the old ones removed 4.
  for (u32 step = 0; step < 14; ++step) {
    SCOPED_TRACE(step);
    sExitAt = step;
    // Exit code 3 proves that the hook was reached; an import that ran to its end would fail the
    // check.
    EXPECT_EXIT(
        {
          nativeSetUserRoot(std::getenv("KX_SAVE_KILL_ROOT"));
          sSavedataEx::setStepHookForTest([](u32 at) {
            if (at == sExitAt) _exit(3);
          });
          import(package);
        },
        ::testing::ExitedWithCode(3), "");
    // A new object with init stands for the next start of the game, which is where the interrupted
    // import is tidied up.
    save.reset();
    save = std::make_unique<sAppSaveData>();
    save->init();
    // The hook runs before its request. At step 7 the system file is about to be moved in, so the
    // old files return; at step 8 it is in place, and the tidy completes the import.
    const bool isNew = step >= 8;
    expectOldOrNew(isNew);
    // Not ASSERT: the child runs this for the steps before its own.
    EXPECT_EQ(save->readSlotFiles(0), 0u);
    EXPECT_TRUE(save->load(0));
    putBack();
  }
  unsetenv("KX_SAVE_KILL_ROOT");
}

}  // namespace
