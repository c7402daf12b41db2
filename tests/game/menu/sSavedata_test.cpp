// The save data system through its storage thread, on real files in a user
// root of the test's own, with the cipher off and on.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "engine/core/KxBytes.h"
#include "engine/core/KxCipher.h"
#include "engine/core/NativeFileSystem.h"
#include "tests/game/menu/SaveDataTestSupport.h"

namespace {

using namespace savetest;
using namespace nSaveFile;
namespace tools = SaveFileTools;

constexpr const char* kName = "kw2_test.dat";

// Each test runs twice, with the cipher off and on. Expected bytes are written for the plain file;
// plainFile and putFile take the cipher off or put it on, so one set of offsets serves both runs.
class SaveDataSystem : public SaveFolderTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    SaveFolderTest::SetUp();
    save = std::make_unique<sSavedata>();
    // A refused name would make each later request fail, so SetUp stops here.
    ASSERT_TRUE(save->setFileName(kName));
    // Must match the version the tests pass to tools::build, since a load compares it with the
    // header's and refuses another with result 6.
    save->setDataVersion(100);
    save->setCipherKey(kKey);
    save->setCipherEnable(cipher());
  }
  void TearDown() override {
    // The system goes before the base class cleans up, because its destructor waits for a request
    // still in hand on the storage thread.
    save.reset();
    SaveFolderTest::TearDown();
  }
  bool cipher() const { return GetParam(); }

  // A request through the storage thread; its result.
  u32 run(u32 (sSavedata::*request)()) {
    // The request's own return value only says whether it was taken. What came of it is known from
    // getResult once the thread is idle. These are EXPECTs because gtest's ASSERTs can't be used
    // in a function that returns a value.
    EXPECT_EQ((save.get()->*request)(), 0u);
    save->waitUntilIdle();
    EXPECT_FALSE(save->isBusy());
    return save->getResult();
  }
  // The file as written, deciphered when the cipher is on.
  Bytes plainFile(const std::string& name = kName) const {
    Bytes b = file(name);
    if (cipher()) tools::decipher(b, kKey);
    return b;
  }
  // A plain file as the storage thread would find it on disk.
  void putFile(Bytes plain, const std::string& name = kName) const {
    // The parameter is a copy, so enciphering it leaves the caller's bytes plain for later
    // comparisons.
    if (cipher()) tools::encipher(plain, kKey);
    ASSERT_TRUE(writeFile(name, plain));
  }

  // Held by pointer so that a test can destroy the system while a request is under way.
  std::unique_ptr<sSavedata> save;
};

// The generator ends the test names in Off and On rather than 0 and 1.
INSTANTIATE_TEST_SUITE_P(Cipher, SaveDataSystem, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "On" : "Off"; });

TEST_P(SaveDataSystem, EmptyAndOneItemFilesByteForByte) {
  EXPECT_EQ(run(&sSavedata::requestSave), 0u);
  Bytes empty = plainFile();
  // With no items the file is the 64-byte header alone, with index size and payload length both 0.
  ASSERT_EQ(empty.size(), 64u);
  EXPECT_EQ(kxRead32(&empty[HEADER_FORMAT]), 1u);
  EXPECT_EQ(kxRead32(&empty[HEADER_VERSION]), 100u);
  EXPECT_EQ(kxRead32(&empty[HEADER_INDEX_SIZE]), 0u);
  EXPECT_EQ(kxRead32(&empty[HEADER_PAYLOAD]), 0u);
  u8 digest[20];
  // With no payload the header carries the digest of zero bytes, not a blank field.
  KxCipher().getDigest(nullptr, 0, digest);
  EXPECT_EQ(0, std::memcmp(&empty[HEADER_DIGEST], digest, 20));
  EXPECT_EQ(empty, tools::build(100, {}));
  EXPECT_EQ(run(&sSavedata::requestLoad), 0u);

  u32 value = 0xA1B2C3D4u;
  // The arguments are address, width, type and name. The address is kept, not the value: a save
  // reads the variable at that time and a load writes back into it, so it must outlive the
  // requests.
  ASSERT_EQ(save->addItem(&value, 4, 4, "a"), 0u);
  EXPECT_EQ(run(&sSavedata::requestSave), 0u);
  const Bytes one = plainFile();
  // 64 of header, 8 for one index slot and 16 for the entry make 88, padded to the next multiple
  // of 16. The payload length counts all that follows the header, padding included: 96 - 64 = 32.
  ASSERT_EQ(one.size(), 96u);
  // Index slots hold offsets from the start of the file, not of the payload: the first entry
  // follows the header and one slot, at 64 + 8 = 72.
  EXPECT_EQ(kxRead64(&one[64]), 72u);
  EXPECT_EQ(kxRead32(&one[HEADER_INDEX_SIZE]), 8u);
  EXPECT_EQ(kxRead32(&one[HEADER_PAYLOAD]), 32u);
  EXPECT_EQ(kxRead32(&one[72 + ENTRY_KEY]), tools::keyOf("a"));
  EXPECT_EQ(kxRead32(&one[72 + ENTRY_TYPE]), 4u);
  EXPECT_EQ(kxRead64(&one[72 + ENTRY_VALUE]), 0xA1B2C3D4u);
  EXPECT_EQ(one, tools::build(100, {tools::valueEntry("a", 4, 0xA1B2C3D4u)}));
  if (cipher()) {
    EXPECT_NE(file(kName), one) << "the file on disk is enciphered";
  }

  // Cleared first, so the value can only come back from the file.
  value = 0;
  EXPECT_EQ(run(&sSavedata::requestLoad), 0u);
  EXPECT_EQ(value, 0xA1B2C3D4u);
}

TEST_P(SaveDataSystem, TheGameBlocksMakeFilesOfTheirSizes) {
  struct Case {
    u32 block, file;
  };
  // A single block adds 64 + 8 + 16 = 88 bytes to its own. 17528 + 88 = 17616 is already a
  // multiple of 16 and gets no padding; 13696 + 88 = 13784 is padded to 13792.
  for (const Case& c : {Case{17528, 17616}, Case{13696, 13792}}) {
    SCOPED_TRACE(c.block);
    Bytes data(c.block);
    // The pattern takes 256 steps to repeat, so bytes shifted by a small offset would not compare
    // equal.
    for (u32 i = 0; i < c.block; ++i) data[i] = u8(i * 7 + 1);
    // Drops the item of the round before. Its buffer is gone by now, and its name would make the
    // next registration a duplicate.
    save->clearItems();
    ASSERT_EQ(save->addBlockItem(data.data(), data.size(), "kw2_sys.dat_0"), 0u);
    EXPECT_EQ(run(&sSavedata::requestSave), 0u);
    // The raw size on disk is compared in both runs, so the cipher must keep the length.
    EXPECT_EQ(file(kName).size(), c.file);
    const Bytes written = data;
    std::fill(data.begin(), data.end(), 0);
    EXPECT_EQ(run(&sSavedata::requestLoad), 0u);
    EXPECT_EQ(data, written);
  }
}

TEST_P(SaveDataSystem, TheRegistryKeepsUnsignedKeyOrderAndRefusesThe201stAndDuplicates) {
  // One more than the 200 items the registry holds.
  u32 values[201];
  char names[201][16];
  // Registered in the reverse of any sorted order the names have.
  for (int i = 200; i >= 0; --i) {
    std::snprintf(names[i], sizeof names[i], "item%d", i);
    values[i] = u32(i);
  }
  for (int i = 199; i >= 0; --i) ASSERT_EQ(save->addItem(&values[i], 4, 4, names[i]), 0u) << names[i];
  // The name is new, so this refusal comes from the full registry alone.
  EXPECT_EQ(save->addItem(&values[200], 4, 4, names[200]), 7u);
  EXPECT_EQ(save->getItemNum(), 200);
  save->clearItems();
  // Only 199 this time: with a slot still free, the refusal that follows can only come from the
  // repeated name. Another address and another type don't make it a different item.
  for (int i = 0; i < 199; ++i) save->addItem(&values[i], 4, 4, names[i]);
  EXPECT_EQ(save->addItem(&values[200], 4, 8, names[3]), 7u) << "the same name";
  EXPECT_EQ(save->getItemNum(), 199);
  bool highKey = false;
  for (s32 i = 0; i + 1 < save->getItemNum(); ++i) {
    // Strictly less, so two equal keys would fail as well as two in the wrong order.
    EXPECT_LT(save->getItem(i).mKey, save->getItem(i + 1).mKey);
    highKey |= (save->getItem(i + 1).mKey & 0x80000000u) != 0;
  }
  // Signed and unsigned order agree until a key has its top bit set. Without such a key the loop
  // above would also pass for a signed comparison.
  ASSERT_TRUE(highKey) << "the names should give keys with the top bit set";

  EXPECT_EQ(run(&sSavedata::requestSave), 0u);
  const Bytes f = plainFile();
  // 64 + 1592 of index + 3184 of entries = 4840, and 8 bytes of padding make 4848.
  ASSERT_EQ(f.size(), 64u + 199 * 8 + 199 * 16 + 8);
  for (u32 i = 0; i < 199; ++i) {
    // Value entries are 16 bytes each, so the places can be computed: entry 0 is at 64 + 1592 =
    // 1656, entry 1 at 1672. The file keeps the registry's key order.
    const u32 at = 64 + 199 * 8 + i * 16;
    EXPECT_EQ(kxRead64(&f[64 + i * 8]), at);
    EXPECT_EQ(kxRead32(&f[at]), save->getItem(s32(i)).mKey);
  }
}

TEST_P(SaveDataSystem, ValueWidthsAndAnUnalignedFiveByteBlock) {
  // Every byte of these values has its top bit set. A sign-extended or wrongly sized copy into the
  // 64-bit value field would show, as 0x81 must be stored as 0x81 and not with ones above it.
  u8 b8 = 0x81;
  u16 b16 = 0x8283;
  u32 b32 = 0x84858687u;
  u64 b64 = 0x88898A8B8C8D8E8Full;
  u8 block[5] = {1, 2, 3, 4, 5};
  // Type 13 is accepted at registration but its value is not handled: the save writes an entry
  // with 0 and the load leaves the variable alone.
  u32 other = 0xDEADBEEFu;
  u32 after = 0x12345678u;
  ASSERT_EQ(save->addItem(&b8, 1, 6, "b8"), 0u);
  ASSERT_EQ(save->addItem(&b16, 2, 7, "b16"), 0u);
  ASSERT_EQ(save->addItem(&b32, 4, 10, "b32"), 0u);
  ASSERT_EQ(save->addItem(&b64, 8, 11, "b64"), 0u);
  ASSERT_EQ(save->addBlockItem(block, 5, "block"), 0u);
  ASSERT_EQ(save->addItem(&other, 4, 13, "other"), 0u);
  ASSERT_EQ(save->addItem(&after, 4, 4, "after"), 0u);
  EXPECT_EQ(run(&sSavedata::requestSave), 0u);

  const Bytes f = plainFile();
  // 64 + 56 = 120, the first byte after the seven index slots.
  const u32 first = 64 + 7 * 8;
  std::map<u32, u32> at;  // key -> entry offset
  // The index names each entry where the walk finds it: after the block, 21 bytes on.
  for (u32 i = 0, pos = first; i < 7; ++i) {
    ASSERT_LE(pos + 16, f.size());
    EXPECT_EQ(kxRead64(&f[64 + i * 8]), pos);
    at[kxRead32(&f[pos])] = pos;
    // Type 12 is a block, whose value field is the byte count of the data behind the entry.
    // Entries follow each other without padding, so what comes after the five-byte block starts at
    // an odd offset.
    pos += 16 + (kxRead32(&f[pos + 4]) == 12 ? kxRead32(&f[pos + 8]) : 0);
  }
  const u32 blockAt = at[tools::keyOf("block")];
  EXPECT_EQ(kxRead64(&f[blockAt + 8]), 5u) << "the count, then four zero bytes";
  EXPECT_EQ(0, std::memcmp(&f[blockAt + 16], block, 5));
  EXPECT_EQ(kxRead64(&f[at[tools::keyOf("b8")] + 8]), 0x81u);
  EXPECT_EQ(kxRead64(&f[at[tools::keyOf("b16")] + 8]), 0x8283u);
  EXPECT_EQ(kxRead64(&f[at[tools::keyOf("b32")] + 8]), 0x84858687u);
  EXPECT_EQ(kxRead64(&f[at[tools::keyOf("b64")] + 8]), 0x88898A8B8C8D8E8Full);
  EXPECT_EQ(kxRead64(&f[at[tools::keyOf("other")] + 8]), 0u) << "an unknown type keeps no value";

  // The unknown type gets 1, which is neither the 0 in the file nor the value it had at the save,
  // so any write by the load would be seen.
  b8 = 0, b16 = 0, b32 = 0, b64 = 0, other = 1, after = 0;
  std::memset(block, 0, 5);
  EXPECT_EQ(run(&sSavedata::requestLoad), 0u);
  EXPECT_EQ(b8, 0x81);
  EXPECT_EQ(b16, 0x8283);
  EXPECT_EQ(b32, 0x84858687u);
  EXPECT_EQ(b64, 0x88898A8B8C8D8E8Full);
  EXPECT_EQ(std::vector<u8>(block, block + 5), (std::vector<u8>{1, 2, 3, 4, 5}));
  EXPECT_EQ(other, 1u);
  EXPECT_EQ(after, 0x12345678u);
}

TEST_P(SaveDataSystem, EntriesWithoutAMatchingItemArePassedOver) {
  u32 wrongType = 11, good = 0;
  u8 shortBlock[5] = {9, 9, 9, 9, 9};
  save->addItem(&wrongType, 4, 4, "wrong type");
  save->addBlockItem(shortBlock, 5, "short block");
  save->addItem(&good, 4, 4, "good");
  // The mismatches are a name nobody registered, type 3 for an item of type 4, and a block of 4
  // bytes for one of 5. "good" comes last in the list given to the builder.
  putFile(tools::build(100, {tools::blockEntry("nobody", {1, 2, 3, 4, 5, 6, 7}),
                             tools::valueEntry("wrong type", 3, 0x2222), tools::blockEntry("short block", {1, 2, 3, 4}),
                             tools::valueEntry("nobody either", 4, 5), tools::valueEntry("good", 4, 0x600D)}));
  EXPECT_EQ(run(&sSavedata::requestLoad), 0u);
  EXPECT_EQ(wrongType, 11u);
  EXPECT_EQ(std::vector<u8>(shortBlock, shortBlock + 5), (std::vector<u8>{9, 9, 9, 9, 9}));
  EXPECT_EQ(good, 0x600Du);
  // Passing an entry over is no error: the load gives 0 and prints nothing.
  EXPECT_TRUE(Prints::get().lines().empty());
}

TEST_P(SaveDataSystem, RefusedRequestsChangeNothing) {
  // Busy: the thread is held inside the print of a failed load.
  putFile(Bytes(32, 0));
  // Set before the request: 32 bytes are less than a header, so the load fails, prints the reason
  // and stops there.
  Prints::get().hold();
  ASSERT_EQ(save->requestLoad(), 0u);
  // Waits until the thread really is inside the print. Without this the busy checks would race
  // with the load.
  Prints::get().waitHeld();
  EXPECT_TRUE(save->isBusy());
  u32 value = 0;
  EXPECT_EQ(save->requestSave(), 7u);
  EXPECT_EQ(save->requestLoad(), 7u);
  EXPECT_EQ(save->requestDelete(), 7u);
  EXPECT_EQ(save->addItem(&value, 4, 4, "late"), 7u);
  // Refused requests don't overwrite the record of the one in progress.
  EXPECT_EQ(save->getLastRequest(), u32(sSavedata::REQUEST_LOAD));
  // Must come before waitUntilIdle, which can't return while the thread is held in the print.
  Prints::get().release();
  save->waitUntilIdle();
  EXPECT_EQ(save->getResult(), 4u);

  // The cipher on without a key: save and load refused, delete still taken.
  save->setCipherEnable(true);
  save->setCipherKey("");
  EXPECT_EQ(save->requestSave(), 7u);
  EXPECT_EQ(save->requestLoad(), 7u);
  // Still the result of the failed load, since a refused request sets none.
  EXPECT_EQ(save->getResult(), 4u);
  // Also removes the 32-byte file put down at the start, which the empty listing at the end
  // depends on.
  EXPECT_EQ(run(&sSavedata::requestDelete), 0u);
  EXPECT_EQ(save->getLastRequest(), u32(sSavedata::REQUEST_DELETE));
  // The fixture's settings come back here, so the refusals below can only be due to the names.
  save->setCipherKey(kKey);
  save->setCipherEnable(cipher());

  // Names that would leave the save folder or be cut.
  const std::string longest(sSavedata::PATH_MAX_CHARS - std::strlen("doc://Savedata/"), 'n');
  struct Case {
    std::string name;
    bool taken;
  };
  for (const Case& c : {Case{"a/b", false}, Case{"a\\b", false}, Case{"..", false}, Case{".", false},
                        Case{"", false}, Case{"doc://x", false}, Case{longest + "n", false}, Case{longest, true},
                        Case{"a..b.dat", true}}) {
    SCOPED_TRACE(c.name.size() > 40 ? std::to_string(c.name.size()) + " characters" : c.name);
    EXPECT_EQ(save->setFileName(c.name.c_str()), c.taken);
    // A refused name also clears the path set before it. Otherwise a later save or delete would go
    // to the earlier file.
    if (!c.taken) {
      EXPECT_EQ(save->requestSave(), 7u);
      EXPECT_EQ(save->requestDelete(), 7u);
      EXPECT_STREQ(save->getFilePath(), "");
    } else {
      // Equal lengths show that the whole name was kept, the longest one included.
      EXPECT_EQ(std::strlen(save->getFilePath()), std::strlen("doc://Savedata/") + c.name.size());
    }
  }
  EXPECT_EQ(listing(), std::vector<std::string>{}) << "nothing was written";
}

TEST_P(SaveDataSystem, MissingFilesAndDeletion) {
  EXPECT_EQ(run(&sSavedata::requestLoad), 3u);
  EXPECT_EQ(run(&sSavedata::requestDelete), 3u);
  EXPECT_EQ(run(&sSavedata::requestSave), 0u);
  EXPECT_EQ(run(&sSavedata::requestDelete), 0u);
  EXPECT_TRUE(file(kName).empty());
  // A folder under the save's name is told apart from a missing file: deleting it gives 8, not 3.
  ASSERT_TRUE(root.makeFolder(folder() + "folder.dat"));
  ASSERT_TRUE(save->setFileName("folder.dat"));
  EXPECT_EQ(run(&sSavedata::requestDelete), 8u);
}

// Each damage of a good file, through the storage thread: its result, one
// printed line naming the file and the reason, and every item as it was.
TEST_P(SaveDataSystem, DamagedFilesAreRefusedWholeWithTheirReason) {
  // These differ from the file's 1 to 4, so even one item loaded from a refused file would show.
  u32 a = 0xA, b = 0xB, c = 0xC, d = 0xD;
  u8 e[5] = {0xE, 0xE, 0xE, 0xE, 0xE};
  save->addItem(&a, 4, 4, "a");
  save->addItem(&b, 4, 4, "b");
  save->addItem(&c, 4, 4, "c");
  save->addItem(&d, 4, 4, "d");
  save->addBlockItem(e, 5, "e");
  // Entries at 104, 120, 136, 152 and 168 (with its block to 189), 192 bytes.
  const Bytes good = tools::build(100, {tools::valueEntry("a", 4, 1), tools::valueEntry("b", 4, 2),
                                        tools::valueEntry("c", 4, 3), tools::valueEntry("d", 4, 4),
                                        tools::blockEntry("e", {1, 2, 3, 4, 5})});
  ASSERT_EQ(good.size(), 192u);
  // The rows below use fixed offsets such as 168 and a cut at 160. This stops the test if the
  // layout moves.
  ASSERT_EQ(tools::entryOffset(good, 3), 152u);

  // A row's damage works on the plain bytes. Rows that go past the digest reseal the file after
  // the change, so that the check they name is the one that refuses it, not the digest.
  struct Row {
    const char* what;
    void (*damage)(Bytes&);
    u32 result;
    const char* reason;
    u64 cap = sSavedata::FILE_SIZE_CAP_DEFAULT;
  };
  const Row rows[] = {
      {"short header", [](Bytes& f) { f.resize(40); }, 4, "header shorter than 64 bytes"},
      {"format 2", [](Bytes& f) { tools::put32(f, HEADER_FORMAT, 2); }, 5, "format 2"},
      {"version 99", [](Bytes& f) { tools::put32(f, HEADER_VERSION, 99); }, 6, "data version 99, expected 100"},
      {"payload length 16 over",
       [](Bytes& f) { tools::put32(f, HEADER_PAYLOAD, tools::get32(f, HEADER_PAYLOAD) + 16); }, 4,
       "payload length 144 for a file of 192 bytes"},
      {"payload length 16 short, resealed",
       [](Bytes& f) {
         // 128 - 16 = 112, while the file still has 128 bytes after its header.
         tools::put32(f, HEADER_PAYLOAD, tools::get32(f, HEADER_PAYLOAD) - 16);
         tools::reseal(f);
       },
       4, "payload length 112"},
      {"index past the end",
       [](Bytes& f) {
         tools::put32(f, HEADER_INDEX_SIZE, 0x1000);
         tools::reseal(f);
       },
       4, "index size 4096"},
      {"index not a multiple of 8",
       [](Bytes& f) {
         // 36 would fit in the payload, but it is four slots of 8 and half of another.
         tools::put32(f, HEADER_INDEX_SIZE, 36);
         tools::reseal(f);
       },
       4, "index size 36"},
      {"entry 3 past the end",
       [](Bytes& f) {
         // Entry 3 needs bytes 152 to 168, so a file of 160 holds only half of it. The payload
         // length becomes 160 - 64 = 96 to keep the header consistent.
         f.resize(160);
         tools::put32(f, HEADER_PAYLOAD, 96);
         tools::reseal(f);
       },
       4, "entry 3 past the end"},
      {"block count past the end",
       [](Bytes& f) {
         // A huge count that still fits a signed 32-bit number. Added to the data's offset, 184,
         // it no longer does, so a check on a signed 32-bit sum would go wrong.
         tools::put32(f, 168 + ENTRY_VALUE, 0x7FFFFFF0u);
         tools::reseal(f);
       },
       4, "block of entry 4 past the end"},
      {"one flipped byte", [](Bytes& f) { f[130] ^= 0x10; }, 4, "digest mismatch"},
      // Not damage: whole, only more than a load takes into memory.
      {"larger than the cap", [](Bytes&) {}, 7, "192 bytes, more than 128", 128},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Bytes damaged = good;
    // putFile would encipher after the damage. Here the order is turned round, so the flip hits
    // the bytes as they lie on disk.
    if (cipher() && std::strcmp(row.what, "one flipped byte") == 0) {
      // On disk the flip lands in the enciphered bytes.
      tools::encipher(damaged, kKey);
      row.damage(damaged);
      ASSERT_TRUE(writeFile(kName, damaged));
    } else {
      row.damage(damaged);
      putFile(damaged);
    }
    sSavedata::setFileSizeCap(row.cap);
    Prints::get().start();
    EXPECT_EQ(run(&sSavedata::requestLoad), row.result);
    // The cap is shared by the whole class, so it is put back before an ASSERT can leave the test
    // and pass it on to others.
    sSavedata::setFileSizeCap(sSavedata::FILE_SIZE_CAP_DEFAULT);
    const std::vector<std::string> lines = Prints::get().lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("doc://Savedata/kw2_test.dat"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find(row.reason), std::string::npos) << lines[0];
    EXPECT_EQ(lines[0].find('\n'), lines[0].size() - 1) << "one line";
    // Checked after every row: a file is examined whole before any item is written. With the bad
    // block count, entries a to d are sound and still must not be loaded.
    EXPECT_EQ((std::vector<u32>{a, b, c, d}), (std::vector<u32>{0xA, 0xB, 0xC, 0xD}));
    EXPECT_EQ(std::vector<u8>(e, e + 5), std::vector<u8>(5, 0xE));
  }
  // The same file undamaged loads, so the refusals above came from the damage.
  putFile(good);
  EXPECT_EQ(run(&sSavedata::requestLoad), 0u);
  EXPECT_EQ((std::vector<u32>{a, b, c, d}), (std::vector<u32>{1, 2, 3, 4}));
}

TEST_P(SaveDataSystem, ASaveWhoseWriteFailsKeepsTheOldFile) {
  Bytes data(17528, 0x11);
  save->addBlockItem(data.data(), data.size(), "kw2_sys.dat_0");
  ASSERT_EQ(run(&sSavedata::requestSave), 0u);
  const Bytes old = file(kName);
  // New contents, so a file replaced even in part would differ from the old one.
  std::fill(data.begin(), data.end(), 0x22);
  // 17,616 bytes take five writes.
  for (u32 n = 1; n <= 5; ++n) {
    SCOPED_TRACE(n);
    // Makes the nth write fail, so each of the five gets its turn, the first and the last
    // included.
    native::filesystem::setWriteFailureForTest(n);
    EXPECT_EQ(run(&sSavedata::requestSave), 2u);
    EXPECT_EQ(file(kName), old);
    EXPECT_EQ(listing(), std::vector<std::string>{kName}) << "no temporary file is left";
  }
  // One that a load would not take again is not written either.
  sSavedata::setFileSizeCap(17616 - 16);
  // The cap is 16 bytes below the file's size, and the save reports it with the same result as a
  // failed write.
  EXPECT_EQ(run(&sSavedata::requestSave), 2u);
  sSavedata::setFileSizeCap(sSavedata::FILE_SIZE_CAP_DEFAULT);
  EXPECT_EQ(file(kName), old);
  // One past the five writes, so the failure is set but not reached and the save goes through.
  native::filesystem::setWriteFailureForTest(6);
  EXPECT_EQ(run(&sSavedata::requestSave), 0u);
  native::filesystem::setWriteFailureForTest(0);
  EXPECT_NE(file(kName), old);
  std::fill(data.begin(), data.end(), 0);
  EXPECT_EQ(run(&sSavedata::requestLoad), 0u);
  EXPECT_EQ(data, Bytes(17528, 0x22));
}

TEST_P(SaveDataSystem, DestructionWaitsForTheRequestInHand) {
  Bytes data(13696, 0x5A);
  save->addBlockItem(data.data(), data.size(), "kw2_game0.dat_1");
  // Not through run(), which would wait for the thread. The destructor follows at once and has to
  // do the waiting.
  ASSERT_EQ(save->requestSave(), 0u);
  save.reset();
  // plainFile reads the disk and needs no live system, so it can be used after the reset.
  const Bytes f = plainFile();
  ASSERT_EQ(f.size(), 13792u);
  EXPECT_EQ(f, tools::build(100, {tools::blockEntry("kw2_game0.dat_1", data)}));
}

}  // namespace
