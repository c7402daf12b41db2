// Posted calls of the item layer: the caller's frames post the records one
// by one and poll the storage thread, never waiting for it.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "engine/core/NativeFileSystem.h"
#include "tests/game/menu/SaveDataTestSupport.h"

namespace {

using namespace savetest;


class PostedCalls : public SaveFolderTest {
 protected:
  void SetUp() override {
    SaveFolderTest::SetUp();
    layer = std::make_unique<sSavedataEx>();
    layer->setCipherEnable(true);
    layer->setPostOnly(true);
  }
  void TearDown() override {
    layer.reset();
    native::filesystem::setWriteFailureForTest(0);
    SaveFolderTest::TearDown();
  }
  // Polls as frames would until the call is done; the polls it took.
  u32 pollDone() {
    u32 polls = 1;
    while (layer->poll() != 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      ++polls;
    }
    return polls;
  }

  std::unique_ptr<sSavedataEx> layer;
};

TEST_F(PostedCalls, ASaveIsPostedRecordByRecordAndAnotherCallWaitsItsTurn) {
  Bytes system(40, 0x51), game(24, 0x47);
  Record records[2] = {record("kw2_sys.dat", system), record("kw2_game0.dat", game)};
  ASSERT_EQ(layer->save(records, 2), 0u);
  EXPECT_EQ(layer->getLastOutcome(0), sSavedataEx::OUTCOME_NOT_RUN) << "in place only once both are written";
  Record other = record("other.dat", game);
  EXPECT_EQ(layer->saveOne(&other), sSavedataEx::ANSWER_REFUSED) << "the first call still runs";
  EXPECT_GE(pollDone(), 2u);
  EXPECT_EQ(layer->getLastOutcome(0), 0u);
  EXPECT_EQ(layer->getLastOutcome(1), 0u);
  EXPECT_EQ(listing(), (std::vector<std::string>{"kw2_game0.dat", "kw2_sys.dat"}));

  // A waiting call finishes a posted one first.
  std::fill(system.begin(), system.end(), 0x52);
  ASSERT_EQ(layer->save(records, 2), 0u);
  layer->setPostOnly(false);
  Bytes systemIn(40, 0), gameIn(24, 0);
  Record in[2] = {record("kw2_sys.dat", systemIn), record("kw2_game0.dat", gameIn)};
  EXPECT_EQ(layer->load(in, 2), 0u);
  EXPECT_EQ(systemIn, Bytes(40, 0x52)) << "written whole before the load";
  EXPECT_EQ(gameIn, Bytes(24, 0x47));
  EXPECT_EQ(layer->poll(), 0u);
}

TEST_F(PostedCalls, AGameFileTheMediumRefusesLeavesNoFile) {
  Bytes system(40, 0x51), game(24, 0x47);
  Record records[2] = {record("kw2_sys.dat", system), record("kw2_game0.dat", game)};
  native::filesystem::setWriteFailureForTest(2);  // the system file takes the first write
  ASSERT_EQ(layer->save(records, 2), 0u);
  pollDone();
  EXPECT_EQ(layer->getLastOutcome(1), u32(sSavedata::RESULT_WRITE_FAILED));
  EXPECT_EQ(layer->getLastOutcome(0), u32(sSavedata::RESULT_WRITE_FAILED)) << "written beside, withdrawn";
  EXPECT_TRUE(listing().empty());
}

TEST_F(PostedCalls, ABusyThreadRefusesAtOnceInsteadOfWaiting) {
  ASSERT_TRUE(writeFile("bad.dat", Bytes(16, 0)));
  Bytes data(16, 0);
  Record bad = record("bad.dat", data);
  Prints::get().hold();
  ASSERT_EQ(layer->loadOne(&bad), 0u);
  Prints::get().waitHeld();  // the thread sits in the print of the refused file
  Bytes game(24, 0x47);
  Record r = record("kw2_game0.dat", game);
  EXPECT_EQ(layer->saveOne(&r), sSavedataEx::ANSWER_REFUSED);
  EXPECT_EQ(layer->poll(), 1u);
  Prints::get().release();
  pollDone();
  EXPECT_EQ(layer->getLastOutcome(0), u32(sSavedata::RESULT_DAMAGED));
  ASSERT_EQ(layer->saveOne(&r), 0u);
  pollDone();
  EXPECT_EQ(layer->getLastOutcome(0), 0u);
}

}  // namespace
