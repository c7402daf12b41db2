// The save file tools' game files and cloud packages against the game's own
// writer and reader: a file the tools make is the file a save writes, and a
// package they make imports and loads back as the blocks it carried.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/core/KxStream.h"
#include "engine/core/NativeFileSystem.h"
#include "game/menu/sAppSaveData.h"
#include "tests/support/KxTestFileRoot.h"
#include "tools/builders/SaveFileTools.h"

namespace {

namespace tools = SaveFileTools;
using tools::Bytes;
using namespace nSaveData;

// The system file is at index 0 and the file of slot n at 1 + n, which is how the tests index both
// arrays.
constexpr const char* kNames[PACKAGE_FILE_NUM] = {"kw2_sys.dat", "kw2_game0.dat", "kw2_game1.dat", "kw2_game2.dat"};
// In the order of kNames: the name of the item inside each file, with _0 after the system file's
// name and _1 after a game file's.
constexpr const char* kItems[PACKAGE_FILE_NUM] = {"kw2_sys.dat_0", "kw2_game0.dat_1", "kw2_game1.dat_1",
                                                  "kw2_game2.dat_1"};

class SaveFileToolsGame : public ::testing::Test {
 protected:
  void SetUp() override {
    mpSave = new sAppSaveData;
    mpSave->init();
  }
  void TearDown() override { delete mpSave; }

  // Empty when the path does not resolve; the tests also take an empty text to mean that the file
  // is absent.
  static std::string fileText(const char* name) {
    char path[NATIVE_PATH_MAX];
    const std::string doc = std::string("doc://Savedata/") + name;
    if (!nativeResolvePath(path, doc.c_str())) return {};
    return KxTestFileRoot::readFile(path);
  }
  static Bytes fileBytes(const char* name) {
    const std::string text = fileText(name);
    return Bytes(text.begin(), text.end());
  }
  // A block that the restore takes as it is: zero options and volumes, and
  // a pattern in the read flags and the story record.
  static Bytes systemBlock(u8 seed) {
    Bytes block = tools::signedBlock(SYSTEM_BLOCK_SIZE, SIGNATURE_SYSTEM);
    for (u32 i = SYS_READ_FLAG; i < SYS_READ_FLAG + 64; ++i) block[i] = u8(seed + i);
    return block;
  }
  static Bytes gameBlock(u8 seed) {
    Bytes block = tools::signedBlock(GAME_BLOCK_SIZE, SIGNATURE_GAME);
    // Marks every 97th byte up to the block's end. The chapter number is written afterwards so
    // that the pattern cannot alter it: seed 5 gives chapter 105. Different seeds make different
    // blocks, so one slot's block cannot pass for another's.
    for (u32 i = GAME_RECORD + RECORD_SCENARIO_NO; i < GAME_BLOCK_SIZE; i += 97) block[i] = u8(seed + i);
    tools::put32(block, GAME_RECORD + RECORD_CHAPTER_NO, 100u + seed);
    return block;
  }
  bool import(const Bytes& package) {
    // The stream is given a writable pointer, so it works on a copy and the caller's package stays
    // unchanged.
    Bytes copy = package;
    KxMemoryStream stream(copy.data(), u32(copy.size()), KxMemoryStream::READABLE);
    return mpSave->importFiles(&stream);
  }

  // As a member it exists before SetUp makes the save object and is destroyed after TearDown
  // deletes it.
  KxTestFileRoot mRoot;
  sAppSaveData* mpSave = nullptr;
};

TEST_F(SaveFileToolsGame, AFileMadeByTheToolsIsTheFileASaveWrites) {
  const Bytes sys = systemBlock(3);
  const Bytes game = gameBlock(5);
  // The blocks go straight into the save object's memory, so the saves below write known contents.
  std::memcpy(mpSave->getSystemBlock(), sys.data(), sys.size());
  std::memcpy(mpSave->getGameBlock(), game.data(), game.size());
  for (s64 slot : {0, 1, 2}) {
    SCOPED_TRACE(slot);
    ASSERT_EQ(mpSave->save(slot, 0, sAppSaveData::SAVE_KEEP_SYSTEM), 0u);
    // The snapshot slot writes the snapshot blocks: what a save wrote is in the buffers.
    const Bytes sysWritten(mpSave->getSystemFileBuffer(), mpSave->getSystemFileBuffer() + SYSTEM_BLOCK_SIZE);
    const Bytes gameWritten(mpSave->getGameFileBuffer(), mpSave->getGameFileBuffer() + GAME_BLOCK_SIZE);
    if (slot != SLOT_SNAPSHOT) {
      EXPECT_TRUE(sysWritten == sys);
      EXPECT_TRUE(gameWritten == game);
    }
    const char* key = sSavedataEx::getKeyText();
    const Bytes written = fileBytes(kNames[0]);
    EXPECT_EQ(written.size(), SYSTEM_FILE_SIZE);
    // The expected file is built from the block the save wrote, so this holds for the snapshot
    // slot too, whose blocks are not the ones copied in above.
    EXPECT_TRUE(written == tools::saveFile(kItems[0], sysWritten, key));
    EXPECT_EQ(fileBytes(kNames[1 + slot]).size(), GAME_FILE_SIZE);
    EXPECT_TRUE(fileBytes(kNames[1 + slot]) == tools::saveFile(kItems[1 + slot], gameWritten, key));
    // decipher() works in place, hence the copy. Given a null key, saveFile() leaves the file
    // unenciphered, which is what deciphering the written file must give back.
    Bytes plain = written;
    tools::decipher(plain, key);
    EXPECT_TRUE(plain == tools::saveFile(kItems[0], sysWritten, nullptr));
  }
}

TEST_F(SaveFileToolsGame, APackageMadeByTheToolsImportsAndLoadsItsBlocks) {
  const char* key = sSavedataEx::getKeyText();
  const Bytes sys = systemBlock(9);
  // Slot 1 gets empty bytes, which the package lists as an absent file; slots 0 and 2 get blocks
  // seeded with their own number.
  std::vector<tools::PackageFile> files = {{kNames[0], tools::saveFile(kItems[0], sys, key)}};
  for (u32 slot = 0; slot < SLOT_NUM; ++slot)
    files.push_back({kNames[1 + slot], slot == 1 ? Bytes() : tools::saveFile(kItems[1 + slot], gameBlock(u8(slot)), key)});
  // A file of slot 1 from before the import goes: the package lists it absent.
  ASSERT_EQ(mpSave->save(1, 0, sAppSaveData::SAVE_KEEP_SYSTEM), 0u);
  // Shows that there is a file to remove; without it the check after the import would prove
  // nothing.
  ASSERT_FALSE(fileText(kNames[2]).empty());

  ASSERT_TRUE(import(tools::package(files)));
  EXPECT_TRUE(fileText(kNames[2]).empty());
  for (s64 slot : {0, 2}) {
    SCOPED_TRACE(slot);
    // The files are read first and load() then restores from them. Outcome 0 belongs to the system
    // file and outcome 1 to the slot's game file.
    ASSERT_EQ(mpSave->readSlotFiles(slot), 0u);
    EXPECT_EQ(mpSave->getLastOutcome(0), 0u);
    EXPECT_EQ(mpSave->getLastOutcome(1), 0u);
    ASSERT_TRUE(mpSave->load(slot));
    EXPECT_EQ(std::memcmp(mpSave->getSystemBlock(), sys.data(), SYSTEM_BLOCK_SIZE), 0);
    EXPECT_EQ(std::memcmp(mpSave->getGameBlock(), gameBlock(u8(slot)).data(), GAME_BLOCK_SIZE), 0);
    // The slot was the seed of its block, so slot 2 starts at chapter 102.
    EXPECT_EQ(mpSave->mStartChapterNo, 100 + slot);
  }
  // Reading a slot without a game file still returns 0; the absence shows in outcome 1, and load()
  // then refuses the slot.
  ASSERT_EQ(mpSave->readSlotFiles(1), 0u);
  EXPECT_EQ(mpSave->getLastOutcome(1), u32(sSavedata::RESULT_NO_FILE));
  EXPECT_FALSE(mpSave->load(1));
}

// The table's fields where the package states them, whatever the files.
TEST(SaveFileToolsPackage, TheTableStatesTimeVersionCountAndRunningOffsets) {
  const Bytes a(16, 1), b(48, 2);
  // The count given, 7, differs from the three files on purpose: a stated count is written as it
  // is, and the last check shows that the default is the number of files.
  const Bytes p = tools::package({{"a", a}, {"gone", {}}, {"b", b}}, 0x1234u, 7u, 0x0102030405060708ull);
  // The absent file takes an entry in the table but adds no bytes after it.
  ASSERT_EQ(p.size(), PACKAGE_TABLE_SIZE + a.size() + b.size());
  // The 64-bit time is stored with its low half first.
  EXPECT_EQ(tools::get32(p, PACKAGE_TIME), 0x05060708u);
  EXPECT_EQ(tools::get32(p, PACKAGE_TIME + 4), 0x01020304u);
  EXPECT_EQ(tools::get32(p, PACKAGE_VERSION), 0x1234u);
  EXPECT_EQ(tools::get32(p, PACKAGE_COUNT), 7u);
  const auto entry = [&](u32 i, u32 field) { return tools::get32(p, PACKAGE_ENTRIES + i * PACKAGE_ENTRY_SIZE + field); };
  EXPECT_STREQ(reinterpret_cast<const char*>(p.data() + PACKAGE_ENTRIES + PACKAGE_ENTRY_SIZE), "gone");
  EXPECT_EQ(entry(0, PACKAGE_ENTRY_OFFSET), 0u);
  EXPECT_EQ(entry(0, PACKAGE_ENTRY_BYTES), 16u);
  EXPECT_EQ(entry(1, PACKAGE_ENTRY_BYTES), 0u);
  // Offsets run from the end of the table: b follows the 16 bytes of a, and the empty entry
  // between them moves nothing. So the first byte of b is at PACKAGE_TABLE_SIZE + 16.
  EXPECT_EQ(entry(2, PACKAGE_ENTRY_OFFSET), 16u);
  EXPECT_EQ(entry(2, PACKAGE_ENTRY_BYTES), 48u);
  EXPECT_EQ(p[PACKAGE_TABLE_SIZE + 16], 2u);
  EXPECT_EQ(tools::get32(tools::package({{"a", a}}), PACKAGE_COUNT), 1u);
}

}  // namespace
