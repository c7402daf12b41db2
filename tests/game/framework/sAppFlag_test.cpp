// The story flags: addressing by flag type and bit, bad types and bits from
// data, the sets' registry records and properties, the two save layouts and
// the clearing of the game data.
#include "game/framework/sAppFlag.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/KxDebugReport.h"
#include "engine/core/KxPropertyList.h"

namespace {

std::string gPrinted;

// Every word of the nine story sets, for "nothing changed".
std::vector<u32> storyWords(sAppFlag& f) {
  std::vector<u32> out;
  for (u32 t = 0; t < sAppFlag::FLAG_TYPE_NUM; ++t)
    out.insert(out.end(), f.getFlagWords(t), f.getFlagWords(t) + f.getFlagWordNum(t));
  return out;
}

std::vector<std::string> names(KxObject* object) {
  KxPropertyList list;
  object->registerProperties(&list);
  std::vector<std::string> out;
  for (KxProperty* p = list.getFirst(); p; p = p->getNewer()) out.push_back(p->getName());
  return out;
}

u32 wordAt(const u8* bytes, u32 offset) {
  return u32(bytes[offset]) | u32(bytes[offset + 1]) << 8 | u32(bytes[offset + 2]) << 16 | u32(bytes[offset + 3]) << 24;
}

class AppFlagTest : public ::testing::Test {
 protected:
  void SetUp() override {
    flags = std::make_unique<sAppFlag>();
    gPrinted.clear();
    nativeSetDebugOutput([](int level, const char* text) {
      if (level == KX_DEBUG_ERROR) gPrinted += text;
    });
  }
  void TearDown() override { nativeSetDebugOutput(nullptr); }
  std::unique_ptr<sAppFlag> flags;
};

}  // namespace

TEST_F(AppFlagTest, EveryBitIsClearAfterConstructionAndTheInstanceIsFound) {
  EXPECT_EQ(sAppFlag::get(), flags.get());
  for (u32 w : storyWords(*flags)) EXPECT_EQ(w, 0u);
  EXPECT_FALSE(flags->mReadFlag.is(134999));
}

TEST_F(AppFlagTest, ABitLiesInWordBitOver32AtBitMod32) {
  struct Case {
    u32 type, bit, word, mask;
  } cases[] = {
      {0, 131, 4, 1u << 3},    // the last bit of the system set
      {0, 32, 1, 1u << 0},     // never bit 32 of a 64-bit word
      {1, 12, 0, 1u << 12},
      {5, 530, 16, 1u << 18},  // the last of SCE04
      {8, 225, 7, 1u << 1},    // SCE10
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.type << ":" << c.bit);
    sAppFlag f;
    EXPECT_TRUE(f.onFlag(c.type, c.bit));
    std::vector<u32> expected(storyWords(f).size(), 0);
    u32 at = c.word;
    for (u32 t = 0; t < c.type; ++t) at += f.getFlagWordNum(t);
    expected[at] = c.mask;
    EXPECT_EQ(storyWords(f), expected);
    EXPECT_TRUE(f.isFlag(c.type, c.bit));
    EXPECT_FALSE(f.isFlag(c.type == 1 ? 2 : 1, 12));
    EXPECT_TRUE(f.offFlag(c.type, c.bit));
    EXPECT_FALSE(f.isFlag(c.type, c.bit));
  }
}

// Types and bits come from scripts, tables and saves.
TEST_F(AppFlagTest, ATypeOrBitFromDataOutsideTheSetsIsPrintedAndChangesNothing) {
  flags->onFlag(8, 0);
  flags->mSce10Flag.mRaw[7] = 0xffffffffu;  // the set's spare bits read 1 through mRaw
  const std::vector<u32> before = storyWords(*flags);
  struct Case {
    u32 type, bit;
    const char* printed;
  } cases[] = {
      {9, 0, "不正なタイプのフラグが指定されました。type:9\n"},
      {0xffffffffu, 0, "不正なタイプのフラグが指定されました。type:-1\n"},
      {0, 132, "type:0 bit:132"},
      {5, 531, "type:5 bit:531"},
      {8, 226, "type:8 bit:226"},  // its word exists, the bit does not
      {1, 0xffffffffu, "type:1 bit:4294967295"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.type << ":" << c.bit);
    gPrinted.clear();
    EXPECT_FALSE(flags->onFlag(c.type, c.bit));
    EXPECT_NE(gPrinted.find(c.printed), std::string::npos) << gPrinted;
    EXPECT_FALSE(flags->offFlag(c.type, c.bit));
    EXPECT_FALSE(flags->isFlag(c.type, c.bit));
    EXPECT_EQ(storyWords(*flags), before);
  }
}

TEST_F(AppFlagTest, OnAllSetsTheSpareBitsOfTheLastWordAndTheEventsReachBoth) {
  KxPropertyList list;
  flags->mSysFlag.registerProperties(&list);
  ASSERT_EQ(names(&flags->mSysFlag), (std::vector<std::string>{"On All", "Off All", "mRaw"}));
  KxProperty* raw = list.findProperty(KX_PROP_U32, "mRaw");
  ASSERT_NE(raw, nullptr);
  EXPECT_TRUE(raw->isArray());
  EXPECT_EQ(raw->getArrayCount(), 5u);

  list.findProperty(KX_PROP_EVENT, "On All")->callEvent();
  for (u32 w : flags->mSysFlag.mRaw) EXPECT_EQ(w, 0xffffffffu);
  EXPECT_EQ(flags->mSysFlag.mRaw[4] >> 4, 0x0fffffffu);  // bits 132 to 159
  EXPECT_EQ(flags->mSce00Flag.mRaw[0], 0u);
  list.findProperty(KX_PROP_EVENT, "Off All")->callEvent();
  for (u32 w : flags->mSysFlag.mRaw) EXPECT_EQ(w, 0u);
}

TEST_F(AppFlagTest, TheThirteenSetsAreRegisteredWithTheirSizes) {
  struct Case {
    const KxDTI* record;
    const char* name;
    u32 words;
  } cases[] = {
      {&cSysFlag::DTI, "cSysFlag", 5},        {&cSce00Flag::DTI, "cSce00Flag", 4},
      {&cSce01Flag::DTI, "cSce01Flag", 7},    {&cSce02Flag::DTI, "cSce02Flag", 14},
      {&cSce03Flag::DTI, "cSce03Flag", 9},    {&cSce04Flag::DTI, "cSce04Flag", 17},
      {&cSce05Flag::DTI, "cSce05Flag", 8},    {&cSce09Flag::DTI, "cSce09Flag", 8},
      {&cSce10Flag::DTI, "cSce10Flag", 8},    {&cReadFlag::DTI, "cReadFlag", 4219},
      {&cAnimeFlag::DTI, "cAnimeFlag", 2},    {&cKokoroReadFlag::DTI, "cKokoroReadFlag", 1},
      {&cExtraNewFlag::DTI, "cExtraNewFlag", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(KxDTI::findByName(c.name), c.record);
    EXPECT_EQ(c.record->getParent(), &KxObject::DTI);
    std::unique_ptr<KxObject> made(c.record->newInstance());
    ASSERT_NE(made, nullptr);
    KxPropertyList list;
    made->registerProperties(&list);
    EXPECT_EQ(list.findProperty(KX_PROP_U32, "mRaw")->getArrayCount(), c.words);
  }
  EXPECT_EQ(names(flags.get())[0], "mSysFlag");
  const std::vector<std::string> all = names(flags.get());
  const std::vector<std::string> members(all.begin(), all.begin() + 12);
  EXPECT_EQ(members, (std::vector<std::string>{"mSysFlag", "mSce00Flag", "mSce01Flag", "mSce02Flag", "mSce03Flag",
                                               "mSce04Flag", "mSce05Flag", "mSce09Flag", "mSce10Flag", "mReadFlag",
                                               "mAnimeFlag", "mExtraNewFlag"}));
}

TEST_F(AppFlagTest, AGameRecordPacksTheNineStorySetsAndMarksTheLiveSetSaved) {
  // The first and the last bit of every story set.
  const u32 offsets[] = {0, 20, 36, 64, 120, 156, 224, 256, 288};
  for (u32 t = 0; t < sAppFlag::FLAG_TYPE_NUM; ++t) {
    flags->onFlag(t, 0);
    flags->onFlag(t, flags->getFlagBitNum(t) - 1);
  }
  flags->mReadFlag.on(7);
  u8 record[sAppFlag::GAME_RECORD_SIZE + 4];
  std::memset(record, 0xee, sizeof record);
  EXPECT_FALSE(flags->saveGameRecord(record, sAppFlag::GAME_RECORD_SIZE - 1));
  EXPECT_FALSE(flags->isFlag(0, 43)) << "a refused write marks nothing";
  ASSERT_TRUE(flags->saveGameRecord(record, sizeof record));
  EXPECT_TRUE(flags->isFlag(0, 43));
  EXPECT_EQ(wordAt(record, 0), 1u);
  EXPECT_EQ(wordAt(record, 4), 1u << 11);  // flag 43
  for (u32 t = 0; t < sAppFlag::FLAG_TYPE_NUM; ++t) {
    SCOPED_TRACE(t);
    EXPECT_EQ(wordAt(record, offsets[t]) & 1, 1u);
    const u32 last = flags->getFlagBitNum(t) - 1;
    EXPECT_EQ(wordAt(record, offsets[t] + last / 32 * 4), 1u << last % 32 | (last / 32 == 0 ? 1u : 0u));
  }
  EXPECT_EQ(record[sAppFlag::GAME_RECORD_SIZE], 0xee);

  sAppFlag loaded;
  EXPECT_FALSE(loaded.loadGameRecord(record, sAppFlag::GAME_RECORD_SIZE - 1));
  ASSERT_TRUE(loaded.loadGameRecord(record, sAppFlag::GAME_RECORD_SIZE));
  EXPECT_EQ(storyWords(loaded), storyWords(*flags));
  EXPECT_FALSE(loaded.mReadFlag.is(7)) << "the game record holds the story sets only";
}

TEST_F(AppFlagTest, TheSystemPartHoldsReadKokoroExtraAndMovieFlagsAtTheirOffsets) {
  flags->mReadFlag.on(0);
  flags->mReadFlag.on(134999);
  flags->mKokoroReadFlag[32].on(31);
  flags->mExtraNewFlag.on(4);
  flags->mAnimeFlag.on(32);
  flags->onFlag(0, 1);
  std::vector<u8> block(sAppFlag::SYSTEM_PART_END, 0);
  EXPECT_FALSE(flags->saveSystemPart(block.data(), u32(block.size() - 1)));
  ASSERT_TRUE(flags->saveSystemPart(block.data(), u32(block.size())));
  EXPECT_EQ(wordAt(block.data(), 0), 0u) << "bytes 0 to 3 are not the flags'";
  EXPECT_EQ(wordAt(block.data(), 4), 1u);
  EXPECT_EQ(wordAt(block.data(), 4 + 4218 * 4), 1u << (134999 % 32));
  EXPECT_EQ(wordAt(block.data(), 16880 + 32 * 4), 0x80000000u);
  EXPECT_EQ(wordAt(block.data(), 17012), 1u << 4);
  EXPECT_EQ(wordAt(block.data(), 17016), 0u);
  EXPECT_EQ(wordAt(block.data(), 17020), 1u);

  sAppFlag loaded;
  ASSERT_TRUE(loaded.loadSystemPart(block.data(), u32(block.size())));
  EXPECT_TRUE(loaded.mReadFlag.is(0));
  EXPECT_TRUE(loaded.mReadFlag.is(134999));
  EXPECT_TRUE(loaded.mKokoroReadFlag[32].is(31));
  EXPECT_TRUE(loaded.mExtraNewFlag.is(4));
  EXPECT_TRUE(loaded.mAnimeFlag.is(32));
  EXPECT_FALSE(loaded.isFlag(0, 1)) << "the system part holds no story set";
}

TEST_F(AppFlagTest, ClearingTheGameDataClearsTheStorySetsOnly) {
  for (u32 t = 0; t < sAppFlag::FLAG_TYPE_NUM; ++t) flags->onFlag(t, 3);
  flags->mReadFlag.on(100);
  flags->mAnimeFlag.on(1);
  flags->mKokoroReadFlag[0].on(2);
  flags->mExtraNewFlag.on(4);
  flags->clearGameData();
  for (u32 w : storyWords(*flags)) EXPECT_EQ(w, 0u);
  EXPECT_TRUE(flags->mReadFlag.is(100));
  EXPECT_TRUE(flags->mAnimeFlag.is(1));
  EXPECT_TRUE(flags->mKokoroReadFlag[0].is(2));
  EXPECT_TRUE(flags->mExtraNewFlag.is(4));
}
