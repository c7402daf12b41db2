// Archives through both readers: the sequential reader (a stream that is not
// asynchronous, or a background request) and the batch that the decode thread
// inflates (an asynchronous stream).
#include "engine/core/rArchive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <set>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/KxFile.h"
#include "engine/core/KxPropertyList.h"
#include "tests/support/KxResourceFixture.h"
#include "tools/builders/KxArchiveBuilder.h"

namespace {

// A stream over bytes in memory that counts what is read from it, and that
// reports itself asynchronous or not.
class CountingStream : public KxStream {
 public:
  // Keeps its own copy of the bytes, so a caller may pass a temporary string.
  CountingStream(const std::string& bytes, bool async) : mBytes(bytes), mAsync(async) {}

  bool isReadable() const override { return true; }
  bool isSeekable() const override { return true; }
  bool isAsync() const override { return mAsync; }
  u32 getPosition() const override { return mPosition; }
  u32 getSize() const override { return u32(mBytes.size()); }
  // Returns fewer bytes than asked for near the end and 0 at the end: with 10 bytes and the
  // position at 8, a read of 5 copies 2. The offset is logged before the position moves, and even
  // for a read that returns nothing.
  u32 read(void* buffer, u32 size) override {
    const u32 n = std::min<u32>(size, getSize() - std::min(mPosition, getSize()));
    std::memcpy(buffer, mBytes.data() + mPosition, n);
    readOffsets.push_back(mPosition);
    mPosition += n;
    bytesRead += n;
    return n;
  }
  // Completes before it returns and goes through read(), so the counters cover both kinds of
  // reading alike.
  u32 readAsync(void* buffer, u32 size) override { return read(buffer, size); }
  // An offset from ORIGIN_END counts backwards: on 10 bytes, seek(3, ORIGIN_END) lands on 7. The
  // sum is made in 64 bits and then clamped to 0..size, so a negative or oversized target cannot
  // wrap round, and read() can rely on a position inside the bytes.
  u32 seek(s32 offset, u32 origin) override {
    ++seeks;
    const s64 base = origin == ORIGIN_BEGIN ? 0 : origin == ORIGIN_CURRENT ? s64(mPosition) : s64(getSize());
    const s64 target = origin == ORIGIN_END ? base - offset : base + offset;
    mPosition = u32(std::clamp<s64>(target, 0, getSize()));
    return mPosition;
  }

  u64 bytesRead = 0;
  u32 seeks = 0;
  std::vector<u32> readOffsets;

 private:
  std::string mBytes;
  bool mAsync;
  u32 mPosition = 0;
};

// Class ids are read after start-up, when the records are made.
#define kBlob (rTestBlob::DTI.getId())
#define kNative (rTestNativeBlob::DTI.getId())

// Each index gives a different length and fill letter, so members that were swapped or cut cannot
// pass for one another. Index 0 gives 8 + 100 = 108 bytes, index 1 gives 8 + 137 = 145 and index 2
// gives 8 + 174 = 182.
std::string memberData(int i) { return "member " + std::to_string(i) + std::string(size_t(100 + i * 37), char('a' + i)); }

// Returns the builder rather than the bytes, so a test can still change the version or key before
// build(). The key is the one that testKey() hands out, which lets the enciphered kind load under
// the fixture's callback.
KxArchiveBuilder threeMembers(KxArchiveBuilder::Kind kind = KxArchiveBuilder::Kind::Plain) {
  KxArchiveBuilder b(kind);
  b.setKey("archive key");
  for (int i = 0; i < 3; ++i) b.add("dir\\m" + std::to_string(i), kBlob, memberData(i));
  return b;
}

// The threads that ran member loads.
std::mutex gThreadsMutex;
// A set, so its size is the number of different threads, not of loads. Guarded by gThreadsMutex
// because the hook may run on the decode thread.
std::set<std::thread::id> gLoadThreads;
void recordThread(rTestBlob*) {
  std::lock_guard<std::mutex> lock(gThreadsMutex);
  gLoadThreads.insert(std::this_thread::get_id());
}

s32 gKeyCalls = 0;
// Writes 12 bytes with the terminator and returns 1 for "key given". The count lets a test check
// how often a load asks for the key.
s32 testKey(char* key, rArchive*) {
  ++gKeyCalls;
  std::strcpy(key, "archive key");
  return 1;
}
// Refuses: returns 0 and leaves the key buffer as it was.
s32 noKey(char*, rArchive*) { return 0; }

// Installs testKey() for the length of a test. The callback is set through a static call and so
// outlives the archive objects; that is why TearDown() puts the previous one back, or a test that
// swapped it would affect those after it.
class rArchiveTest : public KxResourceFixture {
 protected:
  void SetUp() override {
    KxResourceFixture::SetUp();
    gKeyCalls = 0;
    mPreviousKey = rArchive::setKeyCallback(&testKey);
  }
  void TearDown() override {
    rArchive::setKeyCallback(mPreviousKey);
    KxResourceFixture::TearDown();
  }

  // Loads an archive from bytes in memory through the manager.
  rArchive* loadBytes(const std::string& bytes, bool async, const char* path = "arch", u32 quality = 2) {
    // The stream lives on this stack frame, so the load has to be over when loadFromStream()
    // returns, in the asynchronous case too. A non-null result carries a reference that the caller
    // must release.
    CountingStream stream(bytes, async);
    return static_cast<rArchive*>(mpManager->loadFromStream(&stream, &rArchive::DTI, path, quality));
  }
  // Finds a resource by path with REQUEST_FIND. A hit adds a reference, which the caller has to
  // release.
  rTestBlob* member(const char* path) { return request(path, sResource::REQUEST_FIND); }

  rArchive::KeyCallback mPreviousKey = nullptr;
};

// Runs the same archive through both readers and expects the same result. What tells the two apart
// is the thread on which the members' load hook ran.
TEST_F(rArchiveTest, BothReadersLoadEveryMember) {
  for (bool async : {false, true}) {
    SCOPED_TRACE(async ? "batch" : "sequential");
    gLoadThreads.clear();
    rTestBlob::sLoadHook = &recordThread;
    rArchive* a = loadBytes(threeMembers().build(), async);
    ASSERT_NE(a, nullptr);
    // The batch's members are inflated on the decode thread.
    EXPECT_EQ(gLoadThreads.size(), 1u);
    // Together with the size of 1 above, a count of 0 means that one other thread loaded all three
    // members, and a count of 1 that the calling thread did.
    EXPECT_EQ(gLoadThreads.count(std::this_thread::get_id()), async ? 0u : 1u);
    EXPECT_TRUE(a->isLoaded());
    ASSERT_EQ(a->getResourceNum(), 3u);
    for (u32 i = 0; i < 3; ++i) {
      auto* m = static_cast<rTestBlob*>(a->getResource(i));
      ASSERT_NE(m, nullptr);
      EXPECT_EQ(m->data(), memberData(int(i)));
      EXPECT_TRUE(m->isLoaded());
      EXPECT_GT(m->getTag(), 0u);
      EXPECT_EQ(m->getSize(), memberData(int(i)).size());
      EXPECT_TRUE(m->getAttr() & cResource::ATTR_NO_FILE);
      EXPECT_EQ(m->getRefCount(), 1);  // the archive's
    }
    // The lookup by path must give the very instance that the archive holds. It also adds a
    // reference, which the next line drops through the archive's pointer to the same object.
    EXPECT_EQ(member("dir\\m1"), a->getResource(1));
    a->getResource(1)->release();
    // The sizes are those of the inflated data: 108 + 145 + 182 = 435, not the compressed sizes in
    // the file.
    u32 total = 0;
    for (int i = 0; i < 3; ++i) total += u32(memberData(i).size());
    EXPECT_EQ(a->getTotalSize(), total);
    EXPECT_EQ(a->getResourceTotalSize(), total);
    // This was the last reference to the archive, and the archive's were the last to its members,
    // so the manager must be empty and three blobs destroyed.
    a->release();
    EXPECT_EQ(mpManager->getResourceCount(), 0u);
    EXPECT_EQ(rTestBlob::sDestroyed.load(), 3u);
    // The destroyed count adds up across passes; without this the second pass would see 6 instead
    // of 3.
    rTestBlob::resetCounters();
  }
}

TEST_F(rArchiveTest, RequestedArchiveIsANativeFileReadSequentially) {
  ASSERT_TRUE(writeNative("pack/common.arc", threeMembers().build()));
  // The archive is usable as soon as this call returns, unlike the request further down, whose
  // state has to be polled.
  auto* a = static_cast<rArchive*>(mpManager->requestResource(&rArchive::DTI, "pack\\common", 1));
  ASSERT_NE(a, nullptr);
  EXPECT_TRUE(a->getAttr() & cResource::ATTR_NATIVE);
  EXPECT_EQ(a->getResourceNum(), 3u);
  // Once loaded, the progress figure has reached the total.
  EXPECT_EQ(a->getPassedSize(), a->getTotalSize());
  // In the background too, on the loader thread.
  ASSERT_TRUE(writeNative("pack/other.arc", KxArchiveBuilder().add("o", kBlob, "other").build()));
  auto* b = static_cast<rArchive*>(mpManager->requestResource(&rArchive::DTI, "pack\\other", 2));
  ASSERT_NE(b, nullptr);
  // Gives up after 5000 polls, so a load that never settles fails at the assertion below instead
  // of hanging. STATE_FAILED ends the wait as well.
  for (int i = 0; i < 5000 && !(b->getState() & (cResource::STATE_LOADED | cResource::STATE_FAILED)); ++i)
    nativeSleep(1);
  ASSERT_TRUE(b->isLoaded());
  EXPECT_EQ(static_cast<rTestBlob*>(b->getResource(0))->data(), "other");
  a->release();
  b->release();
}

// Bad archives, through both readers: a clean failure, and nothing of the
// archive left in the manager.
TEST_F(rArchiveTest, BadArchivesFailCleanly) {
  const std::string good = threeMembers().build();
  const u32 size = u32(good.size());
  // The damage goes into the middle entry, so a sound member comes before it. The sequential
  // reader may already have made that one when it meets the fault, and the empty manager checked
  // below shows that it was given back.
  const u32 offset1 = KxArchiveBuilder::getU32(good, KxArchiveBuilder::entryField(1, KxArchiveBuilder::FIELD_OFFSET));
  const u32 packed1 = KxArchiveBuilder::getU32(good, KxArchiveBuilder::entryField(1, KxArchiveBuilder::FIELD_COMPRESSED));
  const u32 unpacked1 = KxArchiveBuilder::getU32(good, KxArchiveBuilder::entryField(1, KxArchiveBuilder::FIELD_UNPACKED));
  // Works on a fresh copy of the good archive, so each case has a single changed field and the
  // rest of the directory still agrees with the data.
  auto patched = [&](u32 index, u32 field, u32 value) {
    std::string b = good;
    KxArchiveBuilder::putU32(b, KxArchiveBuilder::entryField(index, field), value);
    return b;
  };
  std::string corrupt = good;
  // Flips bits halfway through the compressed data. An exclusive or with a non-zero value changes
  // the byte whatever it held, so the damage does not depend on what the builder wrote.
  corrupt[offset1 + packed1 / 2] = char(corrupt[offset1 + packed1 / 2] ^ 0x55);
  std::string badMagic = good;
  badMagic[3] = 'X';
  std::string escaping = good;
  // Copies exactly 8 bytes: seven characters of path and the terminator written out in the
  // literal. What is left of the old path after them is cut off by that terminator.
  std::memcpy(&escaping[KxArchiveBuilder::entryField(1, 0)], "..\\..\\x\0", 8);
  // Several cases sit right on a limit. A cut at 8 + 80 + 10 = 98 bytes keeps the header, the
  // first entry and 10 bytes of the second. A compressed size of size - offset1 + 1 makes the
  // member end at size + 1, one byte too far. The sizes of plus and minus 10 make the stated
  // length disagree with what the data inflates to, in both directions.
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"empty file", ""},
      {"cut in the header", good.substr(0, 5)},
      {"cut in the directory", good.substr(0, 8 + 80 + 10)},
      {"cut in the data", good.substr(0, size - 5)},
      {"offset at the end", patched(1, KxArchiveBuilder::FIELD_OFFSET, size)},
      {"offset far beyond", patched(1, KxArchiveBuilder::FIELD_OFFSET, 0xfffffff0u)},
      {"size beyond the end", patched(1, KxArchiveBuilder::FIELD_COMPRESSED, size)},
      {"data one byte past", patched(1, KxArchiveBuilder::FIELD_COMPRESSED, size - offset1 + 1)},
      {"inflates short", patched(1, KxArchiveBuilder::FIELD_UNPACKED, unpacked1 + 10)},
      {"inflates long", patched(1, KxArchiveBuilder::FIELD_UNPACKED, unpacked1 - 10)},
      {"stated size zero", patched(1, KxArchiveBuilder::FIELD_UNPACKED, 0)},
      {"compressed data cut", patched(1, KxArchiveBuilder::FIELD_COMPRESSED, packed1 - 4)},
      {"corrupt member", corrupt},
      {"bad magic", badMagic},
      {"version 6", KxArchiveBuilder(threeMembers()).setVersion(6).build()},
      {"version 8", KxArchiveBuilder(threeMembers()).setVersion(8).build()},
      {"path above the root", escaping},
      {"enciphered, wrong key",
       KxArchiveBuilder(threeMembers(KxArchiveBuilder::Kind::Enciphered)).setKey("other key").build()},
      {"set cut in its keys", KxArchiveBuilder(KxArchiveBuilder::Kind::Set).addKey(1).addKey(2).build().substr(0, 20)},
  };
  for (bool async : {false, true})
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (async ? " (batch)" : " (sequential)"));
      EXPECT_EQ(loadBytes(c.bytes, async), nullptr);
      EXPECT_EQ(mpManager->getResourceCount(), 0u);
    }
  // And the same bytes as a file requested by path.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " (file)");
    // Every case overwrites the same file under the same path, so this relies on the previous case
    // having left no entry for "bad" in the manager.
    ASSERT_TRUE(writeNative("bad.arc", c.bytes));
    EXPECT_EQ(mpManager->requestResource(&rArchive::DTI, "bad", 1), nullptr);
    EXPECT_EQ(mpManager->getResourceCount(), 0u);
  }
}

TEST_F(rArchiveTest, MemberClassMustBeAResourceClassThatCanBeMade) {
  // The ids are a bare number, a class outside the resources, and the resource base class itself.
  // The entry's data stays sound, so the class alone decides the outcome.
  for (u32 id : {0x12345u, KxFile::DTI.getId(), cResource::DTI.getId()}) {
    SCOPED_TRACE(id);
    std::string bytes = threeMembers().build();
    KxArchiveBuilder::putU32(bytes, KxArchiveBuilder::entryField(1, KxArchiveBuilder::FIELD_CLASS), id);
    // The sequential reader fails the archive ...
    EXPECT_EQ(loadBytes(bytes, false), nullptr);
    EXPECT_EQ(mpManager->getResourceCount(), 0u);
    // ... the batch leaves the member out.
    rArchive* a = loadBytes(bytes, true);
    ASSERT_NE(a, nullptr);
    EXPECT_NE(a->getResource(0), nullptr);
    // The left-out member keeps its slot as a null pointer and the later ones do not move up, so
    // an index still matches the directory. Whoever walks the members of such an archive has to
    // check for null.
    EXPECT_EQ(a->getResource(1), nullptr);
    EXPECT_NE(a->getResource(2), nullptr);
    a->release();
    EXPECT_EQ(mpManager->getResourceCount(), 0u);
  }
}

TEST_F(rArchiveTest, EntryPathIsCutAtSixtyThreeCharacters) {
  std::string bytes = threeMembers().build();
  // Fills the whole 64-byte path field, which leaves the reader no terminator to find. It has to
  // end the string itself, and 63 characters remain. The last byte of the field is given up, and
  // the class and sizes behind it must not leak into the path.
  std::memset(&bytes[KxArchiveBuilder::entryField(0, 0)], 'p', 64);  // no NUL at all
  for (bool async : {false, true}) {
    rArchive* a = loadBytes(bytes, async);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(std::string(a->getResource(0)->getPath()), std::string(63, 'p'));
    a->release();
  }
}

// The bias in an entry is stored with 2 meaning "no change", so a member's quality is archive +
// bias - 2, held within 0 to 4. For example 2 + 3 - 2 = 3, while 4 + 7 - 2 = 9 is held to 4 and 0
// + 1 - 2 = -1 is held to 0.
TEST_F(rArchiveTest, MemberQualityIsTheArchivesPlusBias) {
  const struct {
    u32 archiveQuality;
    u32 bias;
    u32 expected;
  } cases[] = {{2, 0, 0}, {2, 2, 2}, {2, 3, 3}, {4, 7, 4}, {0, 1, 0}, {3, 0, 1}};
  for (const auto& c : cases)
    for (bool async : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.archiveQuality << " + " << c.bias << (async ? " batch" : ""));
      rArchive* a = loadBytes(KxArchiveBuilder().add("q", kBlob, "q", c.bias).build(), async, "arch",
                              c.archiveQuality);
      ASSERT_NE(a, nullptr);
      EXPECT_EQ(a->getResource(0)->getQuality(), c.expected);
      a->release();
    }
}

// The loose file has the path and class of the archive's second member but other data, so the
// contents show which of the two was kept.
TEST_F(rArchiveTest, MemberLoadedElsewhereIsNotReadAgain) {
  ASSERT_TRUE(writeResource("dir/m1.tbl", "from its own file"));
  rTestBlob* own = request("dir\\m1");
  ASSERT_NE(own, nullptr);
  for (bool async : {false, true}) {
    // Reset in each pass, because loading the loose file counted as well. The 2 loads expected are
    // then m0 and m2.
    rTestBlob::sLoads = 0;
    rArchive* a = loadBytes(threeMembers().build(), async);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(rTestBlob::sLoads.load(), 2u);
    EXPECT_EQ(a->getResource(1), own);
    // One reference belongs to this test and one to the archive. The archive takes its own even on
    // a resource that it did not load.
    EXPECT_EQ(own->getRefCount(), 2);
    EXPECT_EQ(own->data(), "from its own file");
    // Releasing the archive releases each member once; this one stays.
    a->release();
    EXPECT_EQ(own->getRefCount(), 1);
    EXPECT_TRUE(own->isLoaded());
    EXPECT_EQ(mpManager->getResourceCount(), 1u);
  }
  own->release();
}

// A set holds keys instead of data: it looks up resources that are already loaded and takes a
// reference to each one found. A key that finds nothing leaves a null slot, which counts in
// getResourceNum() and does not fail the load.
TEST_F(rArchiveTest, SetNamesResourcesAlreadyLoaded) {
  ASSERT_TRUE(writeResource("a.tbl", "a"));
  ASSERT_TRUE(writeResource("b.tbl", "b"));
  rTestBlob* a = request("a");
  rTestBlob* b = request("b");
  const std::string set = KxArchiveBuilder(KxArchiveBuilder::Kind::Set)
                              .addKey(a->getID())
                              .addKey(b->getID())
                              .addKey(sResource::makeKey(&rTestBlob::DTI, "unknown"))
                              .build();
  rArchive* s = loadBytes(set, false);
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(s->getResourceNum(), 3u);
  EXPECT_EQ(s->getResource(0), a);
  EXPECT_EQ(s->getResource(1), b);
  EXPECT_EQ(s->getResource(2), nullptr);
  EXPECT_EQ(a->getRefCount(), 2);
  s->release();
  EXPECT_EQ(a->getRefCount(), 1);
  a->release();
  b->release();
}

// An archive that names itself would keep itself alive for ever.
TEST_F(rArchiveTest, ArchiveNamingItselfHoldsNoReferenceToItself) {
  // The second entry has the class and path under which the archive itself is being loaded. The
  // lookup for it would find the archive, and a reference taken then could not drop before the
  // archive was destroyed. Both readers refuse such an archive as a whole.
  const std::string self = KxArchiveBuilder().add("a", kBlob, "a").add("arch", rArchive::DTI.getId(), "x").build();
  for (bool async : {false, true}) {
    EXPECT_EQ(loadBytes(self, async, "arch"), nullptr);
    EXPECT_EQ(mpManager->getResourceCount(), 0u);
  }
  const std::string set = KxArchiveBuilder(KxArchiveBuilder::Kind::Set)
                              .addKey(sResource::makeKey(&rArchive::DTI, "arch"))
                              .build();
  rArchive* s = loadBytes(set, false, "arch");
  ASSERT_NE(s, nullptr);
  // A set that names itself does load, with the slot left null. The count of 1 below is the
  // caller's reference alone.
  EXPECT_EQ(s->getResource(0), nullptr);
  EXPECT_EQ(s->getRefCount(), 1);
  s->release();
  EXPECT_EQ(mpManager->getResourceCount(), 0u);
}

TEST_F(rArchiveTest, EncipheredArchiveNeedsTheKeyCallback) {
  const std::string bytes = threeMembers(KxArchiveBuilder::Kind::Enciphered).build();
  // Compares the 8 bytes after the 8-byte header, which are the start of the first entry's path.
  EXPECT_NE(bytes.compare(8, 8, threeMembers().build(), 8, 8), 0);  // the directory is enciphered
  for (bool async : {false, true}) {
    SCOPED_TRACE(async ? "batch" : "sequential");
    rArchive* a = loadBytes(bytes, async);
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(a->isEnciphered());
    EXPECT_EQ(static_cast<rTestBlob*>(a->getResource(2))->data(), memberData(2));
    a->release();
  }
  // Two loads, two calls: the key is asked for once per archive and not once per member.
  EXPECT_EQ(gKeyCalls, 2);

  EXPECT_EQ(rArchive::setKeyCallback(nullptr), &testKey);
  // No callback at all and a callback that refuses must end the same way.
  for (rArchive::KeyCallback callback : {rArchive::KeyCallback(nullptr), &noKey}) {
    rArchive::setKeyCallback(callback);
    // Made and loaded without the manager, so the state after the failure can be looked at.
    // Through loadBytes() a failure gives just a null pointer. No manager owns this object, hence
    // the plain delete.
    rArchive* a = new rArchive;
    CountingStream stream(bytes, false);
    EXPECT_FALSE(a->load(&stream));
    EXPECT_TRUE(a->getState() & cResource::STATE_DISCARDED);
    delete a;
  }
  EXPECT_EQ(mpManager->getResourceCount(), 0u);
}

// The cipher's blocks lie on multiples of 8 in the file, wherever the members start.
TEST_F(rArchiveTest, EncipheredMembersStartAnywhereInTheirBlocks) {
  // The header and three entries take 8 + 3 * 80 = 248 bytes, a multiple of 8, so without a gap
  // the first member would start on a block boundary. A gap of 3 puts it at 251, three bytes into
  // the block from 248 to 255, and the reader has to decipher from 248 and drop the first three
  // bytes.
  for (u32 gap : {1u, 3u, 7u}) {
    KxArchiveBuilder b(KxArchiveBuilder::Kind::Enciphered);
    b.setKey("archive key").gap(gap);  // the first member at 248 + gap
    for (int i = 0; i < 3; ++i) b.add("dir\\m" + std::to_string(i), kBlob, memberData(i));
    const std::string bytes = b.build();
    for (bool async : {false, true}) {
      SCOPED_TRACE(std::string(async ? "batch" : "sequential") + ", gap " + std::to_string(gap));
      rArchive* a = loadBytes(bytes, async);
      ASSERT_NE(a, nullptr);
      for (u32 i = 0; i < 3; ++i) {
        auto* m = static_cast<rTestBlob*>(a->getResource(i));
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->data(), memberData(int(i)));
      }
      a->release();
      EXPECT_EQ(mpManager->getResourceCount(), 0u);
    }
  }
}

TEST_F(rArchiveTest, MembersSharingABlockAreReadFromOneBuffer) {
  KxArchiveBuilder b;
  // Twenty small members, the largest 812 bytes before compression, so many of them lie in the
  // same block. Reading a block anew for each member would show up as a repeated offset.
  for (int i = 0; i < 20; ++i) b.add("s" + std::to_string(i), kBlob, memberData(i));
  b.add("big", kBlob, KxArchiveBuilder::noise(300000, 1));  // more than two blocks
  b.add("after", kBlob, "after");
  const std::string bytes = b.build();
  CountingStream stream(bytes, false);
  auto* a = static_cast<rArchive*>(mpManager->loadFromStream(&stream, &rArchive::DTI, "arch", 2));
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(static_cast<rTestBlob*>(a->getResource(20))->data(), KxArchiveBuilder::noise(300000, 1));
  // Each 128 KB block of the data was read once, in order.
  std::set<u32> blocks;
  for (u32 offset : stream.readOffsets)
    if (offset >= 8 + 22 * 80) {
      // insert() reports false for an offset seen before, so a block read twice fails here.
      // Offsets below 8 + 22 * 80 = 1768 are left out, because the header, the directory and the
      // first block are all read from there.
      EXPECT_TRUE(blocks.insert(offset).second) << offset;
    }
  // The blocks count from the start of the file, so the first one covers the header and directory
  // a second time. That is where the extra 1768 bytes come from.
  EXPECT_EQ(stream.bytesRead, bytes.size() + 8 + 22 * 80);  // the header and directory, then every block
  a->release();
}

TEST_F(rArchiveTest, ReadersSkipGapsInsteadOfReadingThem) {
  KxArchiveBuilder b;
  // The batch reads ahead at most the ring less its reserve, so gaps beyond that are sought over.
  b.add("a", kBlob, "first").gap(4 << 20).add("b", kBlob, "second").gap(4 << 20).add("c", kBlob, "third");
  const std::string bytes = b.build();
  for (bool async : {false, true}) {
    SCOPED_TRACE(async ? "batch" : "sequential");
    CountingStream stream(bytes, async);
    auto* a = static_cast<rArchive*>(mpManager->loadFromStream(&stream, &rArchive::DTI, "arch", 2));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(static_cast<rTestBlob*>(a->getResource(2))->data(), "third");
    // The two gaps make the file a little over 8 MB, so a quarter is about 2 MB, less than one gap
    // of 4 MB. Reading through either gap would break the limit.
    EXPECT_LT(stream.bytesRead, bytes.size() / 4);
    // At least one seek for each gap.
    EXPECT_GE(stream.seeks, 2u);
    a->release();
  }
}

TEST_F(rArchiveTest, LargeMembersAreInflatedInPieces) {
  KxArchiveBuilder b;
  // The last two arguments are the quality bias, 2 for no change, and the compression level. Level
  // 0 leaves the data uncompressed, so that member takes more than 400000 bytes in the file. The
  // small "tail" shows that the reader finds the next member after a long one.
  b.add("noise", kBlob, KxArchiveBuilder::noise(700000, 2), 2, 6);  // compressed beyond the ring's pieces
  b.add("stored", kBlob, std::string(400000, 's'), 2, 0);          // stored blocks
  b.add("tail", kBlob, "tail");
  const std::string bytes = b.build();
  for (bool async : {false, true}) {
    SCOPED_TRACE(async ? "batch" : "sequential");
    rArchive* a = loadBytes(bytes, async);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(static_cast<rTestBlob*>(a->getResource(0))->data(), KxArchiveBuilder::noise(700000, 2));
    EXPECT_EQ(static_cast<rTestBlob*>(a->getResource(1))->data(), std::string(400000, 's'));
    EXPECT_EQ(static_cast<rTestBlob*>(a->getResource(2))->data(), "tail");
    a->release();
  }
}

// A member's last bytes (its check value) may come in the next block or
// piece of input after its last byte of output: the end check reads on.
TEST_F(rArchiveTest, AMemberWhoseCheckValueCrossesAnInputBoundaryLoads) {
  // The sequential reader's blocks count from the file's start (the data
  // follows the header and one entry), the batch's pieces from the member's.
  const u32 ends[] = {rArchive::BLOCK - rArchive::HEADER_SIZE - rArchive::ENTRY_SIZE, sResource::PIECE};
  for (u32 end : ends) {
    // Stored blocks: find a length whose compressed size ends 1-3 bytes past the boundary.
    std::string data;
    // The overhead of stored blocks makes the compressed size a little larger than n, so the
    // search starts 64 bytes below the boundary. Not every size need be reachable, hence three
    // targets. Once data is set, the inner condition stops the remaining rounds.
    for (u32 past : {2u, 1u, 3u})
      for (u32 n = end - 64; n < end && data.empty(); ++n)
        if (KxArchiveBuilder::compress(std::string(n, 'z'), 0).size() == end + past) data.assign(n, 'z');
    // Without this the test would go on with an empty member that comes nowhere near the boundary.
    ASSERT_FALSE(data.empty()) << end;
    const std::string bytes = KxArchiveBuilder().add("m", kBlob, data, 2, 0).build();
    for (bool async : {false, true}) {
      SCOPED_TRACE(testing::Message() << end << (async ? " batch" : " sequential"));
      rArchive* a = loadBytes(bytes, async);
      ASSERT_NE(a, nullptr);
      EXPECT_EQ(static_cast<rTestBlob*>(a->getResource(0))->data(), data);
      a->release();
    }
  }
}

TEST_F(rArchiveTest, BatchWithAFailingMemberFinishesTheOthersThenFails) {
  KxArchiveBuilder b;
  // Failing members stand second and fourth, with a large sound one between them, so the batch has
  // to go on feeding input after the first failure.
  b.add("a", kBlob, "a").add("fails", kBlob, "FAIL").add("c", kBlob, KxArchiveBuilder::noise(600000, 3));
  b.add("d", kBlob, "POSTFAIL").add("e", kBlob, "e");
  EXPECT_EQ(loadBytes(b.build(), true), nullptr);
  EXPECT_EQ(rTestBlob::sLoads.load(), 5u);  // every member was decoded
  // One failed member fails the whole archive, and the members that did load are released with it.
  EXPECT_EQ(mpManager->getResourceCount(), 0u);
  EXPECT_EQ(rTestBlob::sDestroyed.load(), 5u);
}

// Holds the decode thread in the first member's load until the test lets go.
std::atomic<bool> gHoldReached{false}, gHoldOpen{false};
// Stops just the member named "first"; the others pass straight through. The wait has no bound of
// its own, so the test must set gHoldOpen.
void holdFirst(rTestBlob* r) {
  if (std::strcmp(r->getPath(), "first") != 0) return;
  gHoldReached = true;
  while (!gHoldOpen) nativeSleep(1);
}

// The steps depend on their order: the decode thread is caught inside the first member, shutdown
// starts, the test waits until isQuit() shows it, and only then is the member let go. The eight
// members behind it therefore come up for decoding after the quit has been seen.
TEST_F(rArchiveTest, ShutdownDuringABatchEndsItAsAFailure) {
  gHoldReached = gHoldOpen = false;
  rTestBlob::sLoadHook = &holdFirst;
  KxArchiveBuilder b;
  b.add("first", kBlob, "first");
  for (int i = 0; i < 8; ++i) b.add("n" + std::to_string(i), kBlob, KxArchiveBuilder::noise(200000, u32(i)));
  const std::string bytes = b.build();
  // Starts as a non-null value that is never followed, so that nullptr at the end proves that the
  // load returned a failure and not that nothing was assigned.
  rArchive* result = reinterpret_cast<rArchive*>(1);
  std::thread loader([&] { result = loadBytes(bytes, true); });
  while (!gHoldReached) nativeSleep(1);
  // Shutdown gets a thread of its own because it may wait for the batch, which is held until this
  // thread opens the gate.
  std::thread stopper([&] { mpManager->shutdown(); });
  while (!mpManager->isQuit()) nativeSleep(1);
  gHoldOpen = true;
  // Both threads use locals of this test by reference, so they must be joined before it ends and
  // before result is read.
  loader.join();
  stopper.join();
  EXPECT_EQ(result, nullptr);
  // The archive has 9 members, the held one and eight more.
  EXPECT_LT(rTestBlob::sLoads.load(), 9u);  // the rest were never inflated
  EXPECT_EQ(mpManager->getResourceCount(), 0u);
}

// A member that, from inside its own read, asks to load now a loose file that
// is already queued for the loader. Every wait is bounded, so a hang fails
// the test instead of holding it.
constexpr auto kNestedBound = std::chrono::seconds(10);
// Shared between the test thread, the loader and the decode thread. The mutex guards every field,
// and the one condition variable serves all the waits, so a change has to be followed by
// notify_all().
struct Nested {
  std::mutex mutex;
  std::condition_variable cv;
  bool gateReached = false;
  // Open by default, so that a pass that does not use the gate is not held by it.
  bool gateOpen = true;
  bool reading = false;   // the asking member's load has begun
  bool queued = false;    // the loose file is queued
  bool returned = false;  // the member's request came back
  cResource* result = nullptr;
  u32 stateAtReturn = 0;
  std::thread::id memberThread, looseThread;

  void reset() {
    std::lock_guard<std::mutex> lock(mutex);
    gateReached = reading = queued = returned = false;
    gateOpen = true;
    result = nullptr;
    stateAtReturn = 0;
    memberThread = looseThread = std::thread::id();
  }
  template <class Pred>
  bool waitFor(Pred pred) {
    std::unique_lock<std::mutex> lock(mutex);
    // The predicate runs with the mutex held and so may read the fields directly. Returns false if
    // it still does not hold after the bound.
    return cv.wait_for(lock, kNestedBound, pred);
  }
  void set(bool Nested::*flag) {
    std::lock_guard<std::mutex> lock(mutex);
    this->*flag = true;
    cv.notify_all();
  }
};
Nested gNested;

// Runs inside a blob's load, on whichever thread is loading it, and picks its part by path.
// "first" and "last" match no branch and just load.
void nestedHook(rTestBlob* r) {
  std::unique_lock<std::mutex> lock(gNested.mutex);
  const std::string path = r->getPath();
  if (path == "loose") {
    gNested.looseThread = std::this_thread::get_id();
  } else if (path == "gate") {
    gNested.gateReached = true;
    gNested.cv.notify_all();
    // The wait gives the mutex up while it sleeps; otherwise the test could not set the flag.
    gNested.cv.wait_for(lock, kNestedBound, [] { return gNested.gateOpen; });
  } else if (path == "asks") {
    gNested.reading = true;
    gNested.memberThread = std::this_thread::get_id();
    gNested.cv.notify_all();
    gNested.cv.wait_for(lock, kNestedBound, [] { return gNested.queued; });
    // The request may load "loose", whose own hook locks this same mutex. Held across the call, it
    // would block that load for good, on this thread or on another.
    lock.unlock();
    cResource* loose = sResource::get()->requestResource(&rTestBlob::DTI, "loose", sResource::REQUEST_NOW);
    // The state is taken before the release, while the reference still keeps the object alive. The
    // pointer stored below is meant for comparing addresses.
    const u32 state = loose ? loose->getState() : 0;
    if (loose) loose->release();
    lock.lock();
    gNested.result = loose;
    gNested.stateAtReturn = state;
    gNested.returned = true;
    gNested.cv.notify_all();
  }
}

// Polls a background entry's state, as its requester does, up to the bound.
bool settles(const cResource* r) {
  // Loaded and failed both count as settled, so callers still have to check which one it was.
  const auto until = std::chrono::steady_clock::now() + kNestedBound;
  while (!(r->getState() & (cResource::STATE_LOADED | cResource::STATE_FAILED))) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::yield();
  }
  return true;
}

// An archive requested for the background is read sequentially on the loader
// thread, which never waits for its own queue: the member gets the queued entry
// as it stands. Through the batch the member is read on the decode thread,
// which waits for a loader that the batch does not hold.
TEST_F(rArchiveTest, MemberAskingForALooseFileQueuedForTheLoaderDoesNotHang) {
  ASSERT_TRUE(writeResource("loose.tbl", "loose"));
  ASSERT_TRUE(writeResource("gate.tbl", "g"));
  const std::string bytes =
      KxArchiveBuilder().add("first", kBlob, "first").add("asks", kBlob, "asks").add("last", kBlob, "last").build();
  ASSERT_TRUE(writeNative("pack/nest.arc", bytes));
  struct Road {
    const char* name;
    bool background;
  };
  for (const Road road : {Road{"background archive", true}, Road{"batch", false}}) {
    SCOPED_TRACE(road.name);
    gNested.reset();
    rTestBlob::sLoadHook = &nestedHook;
    rArchive* archive = nullptr;
    rTestBlob* gate = nullptr;
    std::thread runner;
    if (road.background) {
      archive = static_cast<rArchive*>(
          mpManager->requestResource(&rArchive::DTI, "pack\\nest", sResource::REQUEST_BACKGROUND));
      ASSERT_NE(archive, nullptr);
    } else {
      // The loader is held on another file, so the loose one stays queued.
      {
        std::lock_guard<std::mutex> lock(gNested.mutex);
        // Closed before "gate" is requested, because its hook may run at once on the loader
        // thread.
        gNested.gateOpen = false;
      }
      gate = request("gate", sResource::REQUEST_BACKGROUND);
      EXPECT_TRUE(gNested.waitFor([] { return gNested.gateReached; }));
      // The batch needs a thread of its own: its member waits inside the load until this thread
      // has queued "loose".
      runner = std::thread([&] { archive = loadBytes(bytes, true, "nest"); });
    }
    // From here the loader is busy in both passes, with the archive's member or with the gate, so
    // the request below has to stay in the queue.
    EXPECT_TRUE(gNested.waitFor([] { return gNested.reading; }));
    rTestBlob* loose = request("loose", sResource::REQUEST_BACKGROUND);
    ASSERT_NE(loose, nullptr);
    // State 0 and a pending count of 1 confirm that "loose" is queued and not begun, which is the
    // situation under test.
    EXPECT_EQ(loose->getState(), 0u);
    EXPECT_EQ(mpManager->getPendingCount(), 1u);
    {
      std::lock_guard<std::mutex> lock(gNested.mutex);
      // Both flags change under one lock. The member goes on to its request, and in the batch pass
      // the loader leaves the gate and can reach "loose", which that request waits for.
      gNested.queued = gNested.gateOpen = true;
      gNested.cv.notify_all();
    }
    const bool returned = gNested.waitFor([] { return gNested.returned; });
    EXPECT_TRUE(returned) << "the member's request waits for the loader";
    // Without this the join below could hang on a request that never returns.
    if (!returned) loose->addState(cResource::STATE_FAILED);  // lets the waiting request go
    if (runner.joinable()) runner.join();
    // The batch archive is complete once its thread is joined, but the background one may still
    // have "last" to load.
    if (road.background) {
      ASSERT_TRUE(settles(archive));
    }
    ASSERT_NE(archive, nullptr);
    EXPECT_TRUE(archive->isLoaded());
    ASSERT_EQ(archive->getResourceNum(), 3u);
    EXPECT_EQ(static_cast<rTestBlob*>(archive->getResource(1))->data(), "asks");
    ASSERT_TRUE(settles(loose));
    EXPECT_EQ(loose->data(), "loose");
    {
      std::lock_guard<std::mutex> lock(gNested.mutex);
      EXPECT_EQ(gNested.result, loose);  // the queued entry, not a second instance
      if (road.background) {
        EXPECT_EQ(gNested.memberThread, gNested.looseThread);  // both on the loader thread
        // The loader cannot finish "loose" while it is still inside the archive, so the member
        // gets an entry that is not loaded yet.
        EXPECT_FALSE(gNested.stateAtReturn & cResource::STATE_LOADED);
      } else {
        EXPECT_NE(gNested.memberThread, gNested.looseThread);
        EXPECT_TRUE(gNested.stateAtReturn & cResource::STATE_LOADED) << "state " << gNested.stateAtReturn;
      }
    }
    // Until the loader has let go of the queue's reference.
    const auto until = std::chrono::steady_clock::now() + kNestedBound;
    while (loose->getRefCount() > 1 && std::chrono::steady_clock::now() < until) std::this_thread::yield();
    // The loads of this pass are over, so no thread is still calling the hook.
    rTestBlob::sLoadHook = nullptr;
    loose->release();
    if (gate) {
      ASSERT_TRUE(settles(gate));
      while (gate->getRefCount() > 1 && std::chrono::steady_clock::now() < until) std::this_thread::yield();
      gate->release();
    }
    archive->release();
    EXPECT_EQ(mpManager->getResourceCount(), 0u);
  }
}

// Both archives come in on an asynchronous stream, yet must load in full. In one the data lies in
// the opposite order to the directory.
TEST_F(rArchiveTest, DirectoriesTheBatchCannotTakeAreReadSequentially) {
  KxArchiveBuilder reversed;
  for (int i = 0; i < 5; ++i) reversed.add("r" + std::to_string(i), kBlob, memberData(i));
  reversed.reverseData();
  KxArchiveBuilder many;  // more members than the batch's job table
  // The <= makes BATCH_JOB_MAX + 1 members, one over the limit.
  for (u32 i = 0; i <= sResource::BATCH_JOB_MAX; ++i) many.add("n" + std::to_string(i), kBlob, std::to_string(i));
  for (const std::string& bytes : {reversed.build(), many.build()}) {
    rArchive* a = loadBytes(bytes, true);
    ASSERT_NE(a, nullptr);
    for (u32 i = 0; i < a->getResourceNum(); ++i) ASSERT_TRUE(a->getResource(i)->isLoaded()) << i;
    a->release();
  }
  EXPECT_EQ(mpManager->getResourceCount(), 0u);
}

TEST_F(rArchiveTest, UnloadAndRestoreNativeMembersFromTheArchiveFile) {
  for (auto kind : {KxArchiveBuilder::Kind::Plain, KxArchiveBuilder::Kind::Enciphered}) {
    KxArchiveBuilder b(kind);
    b.setKey("archive key").add("n0", kNative, "native zero").add("p", kBlob, "plain").add("n1", kNative, "native one");
    ASSERT_TRUE(writeNative("u.arc", b.build()));
    auto* a = static_cast<rArchive*>(mpManager->requestResource(&rArchive::DTI, "u", 1));
    ASSERT_NE(a, nullptr);
    auto* n0 = static_cast<rTestBlob*>(a->getResource(0));
    auto* p = static_cast<rTestBlob*>(a->getResource(1));
    // Unloading drops the data of the native members but keeps the objects, so the pointers taken
    // above stay valid.
    ASSERT_TRUE(a->unload());
    EXPECT_TRUE(a->getState() & cResource::STATE_UNLOADED);
    EXPECT_TRUE(n0->getState() & cResource::STATE_UNLOADED);
    EXPECT_EQ(n0->data(), "");
    EXPECT_EQ(p->data(), "plain");  // not native: kept

    mpManager->restoreUnloaded();
    EXPECT_FALSE(a->getState() & cResource::STATE_UNLOADED);
    // Filled again in the same object, not in a new one.
    EXPECT_EQ(n0->data(), "native zero");
    EXPECT_EQ(static_cast<rTestBlob*>(a->getResource(2))->data(), "native one");
    // One restore for each native member; the plain one kept its data and needs none.
    EXPECT_EQ(rTestBlob::sRestores.load(), 2u);
    a->release();
    rTestBlob::resetCounters();
  }
  // An archive made from a stream has no file to come back from.
  rArchive* fromStream = loadBytes(KxArchiveBuilder().add("n", kNative, "n").build(), false);
  ASSERT_NE(fromStream, nullptr);
  EXPECT_FALSE(fromStream->unload());
  fromStream->release();
}

TEST_F(rArchiveTest, RestoreOfAChangedFileFailsItsMembersSoundly) {
  ASSERT_TRUE(writeNative("u.arc", KxArchiveBuilder().add("n0", kNative, "zero").add("n1", kNative, "one").build()));
  auto* a = static_cast<rArchive*>(mpManager->requestResource(&rArchive::DTI, "u", 1));
  ASSERT_NE(a, nullptr);
  ASSERT_TRUE(a->unload());
  // Same directory shape, different member data: the first member no longer inflates.
  std::string changed = KxArchiveBuilder().add("n0", kNative, "zero").add("n1", kNative, "one").build();
  const u32 offset0 = KxArchiveBuilder::getU32(changed, KxArchiveBuilder::entryField(0, KxArchiveBuilder::FIELD_OFFSET));
  // Changes one bit in the fourth byte of the first member's data. The directory is untouched, so
  // offsets and sizes still fit and the fault appears on inflating.
  changed[offset0 + 3] = char(changed[offset0 + 3] ^ 0x40);
  ASSERT_TRUE(writeNative("u.arc", changed));
  mpManager->restoreUnloaded();
  // A restore treats a bad member differently from a first load: the archive stays, this member is
  // marked failed and the next one is still restored. Holders of the archive keep their pointers.
  EXPECT_TRUE(a->getResource(0)->isFailed());
  EXPECT_EQ(static_cast<rTestBlob*>(a->getResource(1))->data(), "one");
  a->release();
  EXPECT_EQ(mpManager->getResourceCount(), 0u);
}

TEST_F(rArchiveTest, RestoreWithoutAKeyFailsSoundly) {
  ASSERT_TRUE(writeNative("e.arc", KxArchiveBuilder(KxArchiveBuilder::Kind::Enciphered)
                                       .setKey("archive key")
                                       .add("n0", kNative, "zero")
                                       .build()));
  auto* a = static_cast<rArchive*>(mpManager->requestResource(&rArchive::DTI, "e", 1));
  ASSERT_NE(a, nullptr);
  ASSERT_TRUE(a->unload());
  // Swapped after a load that had the key, so the failure below shows that a restore asks for the
  // key again.
  rArchive::setKeyCallback(&noKey);
  mpManager->restoreUnloaded();  // no fatal report: the archive is discarded
  EXPECT_TRUE(a->getState() & cResource::STATE_DISCARDED);
  EXPECT_TRUE(a->getState() & cResource::STATE_UNLOADED);
  // A discarded archive is no longer found by its path, although the reference held here keeps the
  // object until the release below.
  EXPECT_EQ(mpManager->requestResource(&rArchive::DTI, "e", sResource::REQUEST_FIND), nullptr);
  a->release();
  EXPECT_EQ(mpManager->getResourceCount(), 0u);
}

TEST_F(rArchiveTest, RegistersItsProperties) {
  rArchive* a = loadBytes(threeMembers().build(), false);
  ASSERT_NE(a, nullptr);
  KxPropertyList list;
  a->registerProperties(&list);
  EXPECT_NE(list.findProperty("mPath"), nullptr);
  KxProperty* resources = list.findProperty("Resources");
  ASSERT_NE(resources, nullptr);
  EXPECT_EQ(resources->getArrayCount(), 3u);
  // An array property shows one element at a time: setIndex() picks it and getClass() then returns
  // that member.
  resources->setIndex(2);
  EXPECT_EQ(resources->getClass(), a->getResource(2));
  EXPECT_EQ(list.findProperty("ResourceNum")->getU32(), 3u);
  EXPECT_EQ(list.findProperty("TotalSize")->getU32(), a->getResourceTotalSize());
  a->release();
}

}  // namespace
