// The item layer over the save data system: one byte block per file, the
// records of a call one request after another, blocking until each is done.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

#include "engine/core/KxBytes.h"
#include "engine/core/KxPropertyList.h"
#include "engine/core/NativeFileSystem.h"
#include "tests/game/menu/SaveDataTestSupport.h"
#include "tests/support/KxChildProcess.h"

namespace {

using namespace savetest;
namespace tools = SaveFileTools;


// The key of the one entry of a file written by the layer.
u32 entryKey(Bytes f) {
  tools::decipher(f, sSavedataEx::getKeyText());
  return tools::get32(f, nSaveFile::HEADER_SIZE + nSaveFile::INDEX_ENTRY);
}

class SaveItemLayer : public SaveFolderTest {
 protected:
  void SetUp() override {
    SaveFolderTest::SetUp();
    layer = std::make_unique<sSavedataEx>();
    layer->setCipherEnable(true);  // as the game's save data does at start-up
  }
  void TearDown() override {
    layer.reset();
    sSavedataEx::setKeyText(nullptr);
    sSavedataEx::setStepHookForTest(nullptr);
    native::filesystem::setWriteFailureForTest(0);
    native::filesystem::setMoveFailureForTest(0);
    SaveFolderTest::TearDown();
  }
  // The storage thread kept busy inside the print of a failed load.
  void holdBusy() {
    ASSERT_TRUE(writeFile("bad.dat", Bytes(16, 0)));
    ASSERT_TRUE(layer->setFileName("bad.dat"));
    layer->setCipherKey("k");
    Prints::get().hold();
    ASSERT_EQ(layer->requestLoad(), 0u);
    Prints::get().waitHeld();
  }

  std::unique_ptr<sSavedataEx> layer;
};

TEST_F(SaveItemLayer, TwoRecordsMakeTwoFilesNamedByTheirPositions) {
  Bytes system(40, 0x51), game(24, 0x47);
  Record records[2] = {record("kw2_sys.dat", system), record("kw2_game0.dat", game)};
  EXPECT_EQ(layer->save(records, 2), 0u);
  EXPECT_EQ(entryKey(file("kw2_sys.dat")), tools::keyOf("kw2_sys.dat_0"));
  EXPECT_EQ(entryKey(file("kw2_game0.dat")), tools::keyOf("kw2_game0.dat_1")) << "13 characters: 15, complete";
  EXPECT_EQ(tools::get32(Bytes(layer->getHeader(), layer->getHeader() + 64), nSaveFile::HEADER_VERSION), 100u);
  EXPECT_EQ(layer->getLastOutcomeCount(), 2u);
  EXPECT_EQ(layer->getLastOutcome(0), 0u);
  EXPECT_EQ(layer->getLastOutcome(1), 0u);

  std::fill(system.begin(), system.end(), 0);
  std::fill(game.begin(), game.end(), 0);
  EXPECT_EQ(layer->load(records, 2), 0u);
  EXPECT_EQ(system, Bytes(40, 0x51));
  EXPECT_EQ(game, Bytes(24, 0x47));

  // The game file alone, as a first record, names another item.
  std::fill(game.begin(), game.end(), 0);
  Record alone = record("kw2_game0.dat", game);
  EXPECT_EQ(layer->loadOne(&alone), 0u);
  EXPECT_EQ(game, Bytes(24, 0));
  EXPECT_EQ(layer->getLastOutcome(0), 0u);
}

TEST_F(SaveItemLayer, ItemNamesAreCutToFifteenCharacters) {
  Bytes data(16, 1);
  struct Case {
    const char* file;
    const char* item;
  };
  for (const Case& c : {Case{"abcdefghijklm", "abcdefghijklm_1"}, Case{"abcdefghijklmn", "abcdefghijklmn_"},
                        Case{"abcdefghijklmnopqrstu", "abcdefghijklmno"}}) {
    SCOPED_TRACE(c.file);
    Record records[2] = {record("first.dat", data), record(c.file, data)};
    EXPECT_EQ(layer->save(records, 2), 0u);
    EXPECT_EQ(entryKey(file(c.file)), tools::keyOf(c.item));
  }
}

TEST_F(SaveItemLayer, ExistsAndDelete) {
  bool found = true;
  EXPECT_EQ(layer->exists("kw2_sys.dat", &found), 3u);
  EXPECT_FALSE(found);
  Bytes data(8, 3);
  Record r = record("kw2_sys.dat", data);
  EXPECT_EQ(layer->saveOne(&r), 0u);
  EXPECT_EQ(layer->exists("kw2_sys.dat", &found), 0u);
  EXPECT_TRUE(found);
  EXPECT_EQ(layer->deleteByName("kw2_sys.dat"), 0u);
  EXPECT_EQ(layer->getLastOutcome(0), 0u);
  EXPECT_EQ(layer->exists("kw2_sys.dat", &found), 3u);
  EXPECT_EQ(layer->deleteByName("kw2_sys.dat"), 0u) << "accepted; the thread found no file";
  EXPECT_EQ(layer->getLastOutcome(0), 3u);
  EXPECT_EQ(layer->deleteByName(nullptr), 8u) << "no name is refused";
  EXPECT_EQ(layer->getLastOutcome(0), 7u);
  EXPECT_EQ(layer->exists("../x", &found), 3u);
}

TEST_F(SaveItemLayer, TheKeyTextIsASettingSharedByWritingAndReading) {
  EXPECT_STREQ(sSavedataEx::getKeyText(), "pWnoxr2qtvbeMzuhG7yacRfdKi3sLoV");
  Bytes data(32, 0x33);
  Record r = record("kw2_sys.dat", data);
  sSavedataEx::setKeyText("another key");
  EXPECT_EQ(layer->saveOne(&r), 0u);
  sSavedataEx::setKeyText(nullptr);
  std::fill(data.begin(), data.end(), 0);
  EXPECT_EQ(layer->loadOne(&r), 0u);
  EXPECT_EQ(layer->getLastOutcome(0), 4u) << "the default key reads another file";
  EXPECT_EQ(data, Bytes(32, 0));
  sSavedataEx::setKeyText("another key");
  EXPECT_EQ(layer->loadOne(&r), 0u);
  EXPECT_EQ(layer->getLastOutcome(0), 0u);
  EXPECT_EQ(data, Bytes(32, 0x33));
}

TEST_F(SaveItemLayer, ACallWhileTheThreadIsBusyWaitsAndTheTaskStatusShowsIt) {
  holdBusy();
  layer->update();
  EXPECT_EQ(layer->mTaskStatus, 2u);
  std::thread release([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    Prints::get().release();
  });
  Bytes data(8, 9);
  Record r = record("kw2_sys.dat", data);
  EXPECT_EQ(layer->saveOne(&r), 0u);
  release.join();
  EXPECT_EQ(layer->getLastOutcome(0), 0u);
  layer->update();
  EXPECT_EQ(layer->mTaskStatus, 0u);

  KxPropertyList list;
  layer->registerProperties(&list);
  ASSERT_NE(list.getFirst(), nullptr);
  EXPECT_NE(list.findProperty("タスクステータス"), nullptr);
}

// A two-file save that fails at any write (the hook fails the n-th 4 KB
// write: the system file takes five, the game file four) or any move: the
// call answers 0 (every request was taken), the outcomes say the pair is
// not in place, and the old pair stays whole with nothing beside it.
TEST_F(SaveItemLayer, ATwoFileSaveThatFailsAtAnyStepLeavesTheOldPair) {
  Bytes system(17528, 1), game(13696, 2);
  Record records[2] = {record("kw2_sys.dat", system), record("kw2_game1.dat", game)};
  ASSERT_EQ(layer->save(records, 2), 0u);
  const Bytes oldSystem = file("kw2_sys.dat"), oldGame = file("kw2_game1.dat");
  std::fill(system.begin(), system.end(), 3);
  std::fill(game.begin(), game.end(), 4);
  struct Case {
    u32 write, move;  // the failing one, 0 none
    u32 failed;       // the record whose step failed
  };
  std::vector<Case> cases;
  for (u32 n = 1; n <= 9; ++n) cases.push_back({n, 0, n <= 5 ? 0u : 1u});
  // The old system file aside, the old game file aside, the new ones in.
  for (u32 n = 1; n <= 4; ++n) cases.push_back({0, n, n % 2 ? 0u : 1u});
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "write " << c.write << ", move " << c.move);
    native::filesystem::setWriteFailureForTest(c.write);
    native::filesystem::setMoveFailureForTest(c.move);
    EXPECT_EQ(layer->save(records, 2), 0u);
    native::filesystem::setWriteFailureForTest(0);
    native::filesystem::setMoveFailureForTest(0);
    EXPECT_EQ(layer->getLastOutcome(c.failed), u32(sSavedata::RESULT_WRITE_FAILED));
    EXPECT_NE(layer->getLastOutcome(1 - c.failed), 0u);
    EXPECT_EQ(file("kw2_sys.dat"), oldSystem);
    EXPECT_EQ(file("kw2_game1.dat"), oldGame);
    EXPECT_EQ(listing(), (std::vector<std::string>{"kw2_game1.dat", "kw2_sys.dat"}));
  }
  EXPECT_EQ(layer->save(records, 2), 0u);
  EXPECT_EQ(layer->getLastOutcome(0), 0u);
  EXPECT_EQ(layer->getLastOutcome(1), 0u);
  EXPECT_NE(file("kw2_sys.dat"), oldSystem);
  EXPECT_NE(file("kw2_game1.dat"), oldGame);
  EXPECT_EQ(listing(), (std::vector<std::string>{"kw2_game1.dat", "kw2_sys.dat"}));
}

// A process ended before any request of a two-file save (the hook _exits in
// the child): the next start's tidy gives the old pair before the new
// system file is moved in (request 4), the new pair from then on, each
// whole, with nothing left beside them.
TEST_F(SaveItemLayer, ATwoFileSaveCutShortIsUndoneOrFinishedAtTheNextStart) {
  static u32 sExitAt = 0;
  Bytes system(17528, 1), game(13696, 2);
  Record records[2] = {record("kw2_sys.dat", system), record("kw2_game1.dat", game)};
  ASSERT_EQ(layer->save(records, 2), 0u);
  const Bytes oldSystem = file("kw2_sys.dat"), oldGame = file("kw2_game1.dat");
  setenv("KX_SAVE_KILL_ROOT", root.path().c_str(), 0);
  const char* const names[] = {"kw2_sys.dat", "kw2_game1.dat"};
  // Written beside, written beside, both old aside, new in, game in, both old removed.
  for (u32 step = 1; step <= 7; ++step) {
    SCOPED_TRACE(step);
    sExitAt = step;
    EXPECT_EXIT(
        {
          layer.reset();
          nativeSetUserRoot(std::getenv("KX_SAVE_KILL_ROOT"));
          sSavedataEx child;
          child.setCipherEnable(true);
          std::fill(system.begin(), system.end(), 3);
          std::fill(game.begin(), game.end(), 4);
          sSavedataEx::setStepHookForTest([](u32 at) {
            if (at == sExitAt) _exit(3);
          });
          child.save(records, 2);
        },
        ::testing::ExitedWithCode(3), "");
    EXPECT_NE(listing(), (std::vector<std::string>{"kw2_game1.dat", "kw2_sys.dat"})) << "cut short";
    layer->tidyFolder(names, 2);
    EXPECT_EQ(listing(), (std::vector<std::string>{"kw2_game1.dat", "kw2_sys.dat"}));
    Bytes systemIn(17528, 0), gameIn(13696, 0);
    Record in[2] = {record("kw2_sys.dat", systemIn), record("kw2_game1.dat", gameIn)};
    ASSERT_EQ(layer->load(in, 2), 0u);
    const bool isNew = step >= 5;
    EXPECT_EQ(systemIn, Bytes(17528, isNew ? 3 : 1));
    EXPECT_EQ(gameIn, Bytes(13696, isNew ? 4 : 2));
    // The old pair again for the next cut.
    ASSERT_TRUE(writeFile("kw2_sys.dat", oldSystem));
    ASSERT_TRUE(writeFile("kw2_game1.dat", oldGame));
  }
  unsetenv("KX_SAVE_KILL_ROOT");
}

// Temporary files of writes cut short go at the next start; whatever else
// the folder holds stays.
TEST_F(SaveItemLayer, TheTidyRemovesTheTemporariesOfCutWritesOnly) {
  const std::vector<std::string> leftovers = {"kw2_game0.dat.Ab12Cd", "kw2_sys.dat.new.x1Y2z3"};
  const std::vector<std::string> kept = {"kw2_game0.dat", "kw2_sys.dat.damaged", "kw2_sys.dat.Ab12C", "notes.txt",
                                         "other.dat.Ab12Cd"};
  for (const auto& names : {leftovers, kept})
    for (const std::string& name : names) ASSERT_TRUE(writeFile(name, Bytes(3, 1)));
  const char* const names[] = {"kw2_sys.dat", "kw2_game0.dat"};
  layer->tidyFolder(names, 2);
  std::vector<std::string> sorted = kept;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(listing(), sorted);
}

// A process killed at any moment of a save leaves the old file or the new
// one, byte for byte. The child saves two contents in turn until it is killed.
TEST_F(SaveItemLayer, AProcessKilledMidSaveLeavesTheOldOrTheNewFile) {
  Bytes a(17528, 0xAA), b(17528, 0xBB);
  Record ra = record("kw2_sys.dat", a), rb = record("kw2_sys.dat", b);
  ASSERT_EQ(layer->saveOne(&rb), 0u);
  const Bytes fileB = file("kw2_sys.dat");
  ASSERT_EQ(layer->saveOne(&ra), 0u);
  const Bytes fileA = file("kw2_sys.dat");
  ASSERT_NE(fileA, fileB);
  // The child re-runs this test up to here in a root of its own: it is told
  // ours, which its own run must not overwrite.
  setenv("KX_SAVE_KILL_ROOT", root.path().c_str(), 0);
  for (const u32 delay : {1u, 3u, 7u, 13u, 29u}) {
    SCOPED_TRACE(delay);
    EXPECT_EXIT(
        {
          layer.reset();
          nativeSetUserRoot(std::getenv("KX_SAVE_KILL_ROOT"));
          sSavedataEx child;
          child.setCipherEnable(true);
          std::thread killer([delay] {
            std::this_thread::sleep_for(std::chrono::milliseconds(delay));
            kill(getpid(), SIGKILL);
          });
          for (u32 i = 0;; ++i) child.saveOne(i % 2 ? &ra : &rb);
        },
        ::testing::KilledBySignal(SIGKILL), "");
    const Bytes left = file("kw2_sys.dat");
    EXPECT_TRUE(left == fileA || left == fileB) << left.size() << " bytes";
  }
  unsetenv("KX_SAVE_KILL_ROOT");
}

}  // namespace
