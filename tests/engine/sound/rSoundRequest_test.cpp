/*
 * Loads request tables together with the banks and sound sources they lead to, and checks that
 * chain from end to end. A table names its banks by path; reading it loads the banks, and reading
 * a bank loads the sources of its regions. The tests cover lookup by request number, sharing and
 * release of banks, writing a table back, damaged files, and loading from loose files or an
 * archive on the calling thread or the loader thread. The manager hands out references, so the
 * tests release what they get, and some checks depend on nothing being left loaded.
 */
#include "engine/sound/rSoundRequest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "engine/core/KxRandom.h"
#include "engine/core/KxStream.h"
#include "engine/core/rArchive.h"
#include "engine/sound/cSoundRegionMemory.h"
#include "engine/sound/rSoundBank.h"
#include "engine/sound/rSoundSource.h"
#include "tests/support/KxResourceFixture.h"
#include "tools/builders/CafBuilder.h"
#include "tools/builders/KxArchiveBuilder.h"
#include "tools/builders/ModBuilder.h"
#include "tools/builders/SbkrBuilder.h"
#include "tools/builders/SrqrBuilder.h"

namespace {

using kxtest::SbkrBuilder;
using kxtest::SbkrEntry;
using kxtest::SbkrRegion;
using kxtest::SrqrBuilder;
using kxtest::SrqrEntry;

std::string text(const std::vector<u8>& b) { return std::string(b.begin(), b.end()); }

// A bank index of -1 stands for no bank, so an entry made with just a number has none.
SrqrEntry entryFor(u16 number, s32 bank = -1, u16 bankEntry = 0) {
  SrqrEntry e;
  e.requestNumber = number;
  e.bankIndex = bank;
  e.bankEntryId = bankEntry;
  return e;
}

std::vector<u8> imaFile(u32 frames, u32 salt) {
  kxtest::CafBuilder b;
  b.samples.resize(frames);
  // The arithmetic is unsigned, so a remainder below 3000 wraps around on the subtraction, and the
  // cast to s16 brings it back as a negative sample: 131 - 3000 becomes -2869. Samples stay within
  // -3000 to 2999, and salt shifts the pattern so that the files differ.
  for (u32 i = 0; i < frames; ++i) b.samples[i] = s16(((i + salt) * 131) % 6000 - 3000);
  return b.build();
}

SbkrRegion sourced(const char* path, u8 weight) {
  SbkrRegion r;
  r.path = path;
  r.classId = rSoundSourceIMA::DTI.getId();
  r.weight = weight;
  return r;
}

class SoundRequestTest : public KxResourceFixture {
 protected:
  // The caller holds a reference to the table it gets and has to release it.
  rSoundRequest* loadTable(const char* path, u32 flags = sResource::REQUEST_NOW) {
    return static_cast<rSoundRequest*>(mpManager->requestResource(&rSoundRequest::DTI, path, flags));
  }
};

TEST_F(SoundRequestTest, TheIndexMapFindsTheLaterDuplicateAndNothingPastIt) {
  SrqrBuilder b;
  SrqrEntry first = entryFor(5), later = entryFor(5), other = entryFor(2);
  first.pitch = 100;
  later.pitch = 200;
  other.key = 60;
  other.velocity = 90;
  other.volume = -6.0f;
  other.next = 5;
  b.entries = {first, other, later};
  ASSERT_TRUE(writeResource("se/dup.srqr", text(b.build())));
  rSoundRequest* t = loadTable("se\\dup");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->getEntryNum(), 3u);
  // The highest request number is 5, so the map has 6 slots; 0, 1, 3 and 4 are gaps, and 6 is the
  // first number past it. 0x10000 and ~0u do not fit the 16 bits of a request number and have to
  // find nothing as well.
  EXPECT_EQ(t->getSlotNum(), 6u);
  ASSERT_NE(t->findEntry(5), nullptr);
  EXPECT_EQ(t->findEntry(5)->pitch, 200);
  const rSoundRequest::Entry* e = t->findEntry(2);
  ASSERT_EQ(e, t->getEntry(1));
  EXPECT_EQ(e->key, 60);
  EXPECT_EQ(e->velocity, 90);
  EXPECT_FLOAT_EQ(e->volume, -6.0f);
  EXPECT_EQ(e->next, 5);
  EXPECT_EQ(e->bankIndex, -1);
  EXPECT_EQ(e->pBank, nullptr);
  for (u32 n : {0u, 1u, 3u, 4u, 6u, 0xFFFFu, 0x10000u, ~0u}) EXPECT_EQ(t->findEntry(n), nullptr) << n;
  EXPECT_STREQ(t->getExtension(), "srqr");
  t->release();

  // No entries: one empty slot.
  ASSERT_TRUE(writeResource("se/empty.srqr", text(SrqrBuilder().build())));
  t = loadTable("se\\empty");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->getEntryNum(), 0u);
  EXPECT_EQ(t->getSlotNum(), 1u);
  EXPECT_EQ(t->findEntry(0), nullptr);
  EXPECT_EQ(t->findEntry(1), nullptr);
  t->release();
}

TEST_F(SoundRequestTest, BanksAreLoadedThroughThePathTableAndReleasedWithTheTable) {
  SbkrBuilder bank;
  SbkrEntry e;
  e.id = 3;
  bank.entries = {e};
  ASSERT_TRUE(writeResource("se/bank_a.sbkr", text(bank.build())));
  SrqrBuilder b;
  b.bankPaths = {"se\\bank_a", "se\\no_such_bank", "se/bank_a"};
  b.entries = {entryFor(0, 0, 3), entryFor(1, 1), entryFor(2, 2, 3), entryFor(3)};
  ASSERT_TRUE(writeResource("se/banks.srqr", text(b.build())));
  rSoundRequest* t = loadTable("se\\banks");
  ASSERT_NE(t, nullptr);
  rSoundBank* a = t->findEntry(0)->pBank;
  ASSERT_NE(a, nullptr);
  EXPECT_STREQ(a->getPath(), "se\\bank_a");
  EXPECT_EQ(t->findEntry(1)->pBank, nullptr);  // a bank that cannot load leaves none
  EXPECT_EQ(t->findEntry(2)->pBank, a);        // one bank, however its path is written
  EXPECT_EQ(t->findEntry(3)->pBank, nullptr);
  EXPECT_EQ(t->findEntry(0)->reserved104, 0u);
  t->release();
  // The bank's file is still on disk, so null from REQUEST_FIND, which does not load, shows that
  // the table gave back its references to the bank, for both spellings of the path.
  EXPECT_EQ(mpManager->requestResource(&rSoundBank::DTI, "se\\bank_a", sResource::REQUEST_FIND), nullptr);
}

TEST_F(SoundRequestTest, ABuilderFileWrittenBackReadsTheSameEntries) {
  SbkrBuilder bank;
  bank.entries = {SbkrEntry{}};
  ASSERT_TRUE(writeResource("se/rt.sbkr", text(bank.build())));
  SrqrBuilder b;
  b.bankPaths = {"", "se\\rt"};
  SrqrEntry full = entryFor(9, 1, 0);
  full.category = 2;
  full.action = 3;
  full.limitScope = 3;
  full.limitKey2 = 4;
  full.holdTime = 250;
  full.volumeCurve = 1;
  full.directional = 7;
  full.chain4 = 2;
  // These bytes are set by their offset in the record, without a named field, and have to come
  // through the round trip as well.
  full.entryBytes = {{36, 2}, {80, 0x55}};
  b.entries = {full, entryFor(1, 0), entryFor(4)};
  ASSERT_TRUE(writeResource("se/rt.srqr", text(b.build())));
  rSoundRequest* first = loadTable("se\\rt");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(first->findEntry(9)->pBank, nullptr);
  KxMemoryStream out(0, KxMemoryStream::OWNED, nullptr);
  ASSERT_TRUE(first->save(&out));
  const u8* saved = static_cast<const u8*>(out.getBuffer());
  std::vector<u8> bytes(saved, saved + out.getPosition());
  KxMemoryStream in(bytes.data(), u32(bytes.size()), KxMemoryStream::READABLE);
  auto* second = static_cast<rSoundRequest*>(mpManager->loadFromStream(&in, &rSoundRequest::DTI, "se\\rt2", 2));
  ASSERT_NE(second, nullptr);
  ASSERT_EQ(second->getEntryNum(), 3u);
  // The 96 bytes are the part of an entry that the file holds. pBank is outside them, so the
  // records match although one table has its bank and the other has none.
  for (u32 i = 0; i < 3; ++i) EXPECT_EQ(std::memcmp(second->getEntry(i), first->getEntry(i), 96), 0) << i;
  // A table read from a file keeps no bank paths: the copy names none.
  EXPECT_EQ(second->findEntry(9)->pBank, nullptr);
  second->release();
  first->release();
}

TEST_F(SoundRequestTest, BrokenFilesFailTheRead) {
  struct Case {
    const char* name;
    std::function<void(SrqrBuilder&)> change;
    std::function<void(std::vector<u8>&, const SrqrBuilder&)> cut;
  };
  // The header takes 24 bytes and an entry 96, so 24 + 96 is the start of the second entry.
  // 0x80000000 entries of 96 bytes make a multiple of 2^32, which is 0 in 32 bits and would pass a
  // size check done there. The raw bytes 88 to 91 give entry 1 the bank index 0x10000000, with
  // just two paths in the table.
  const std::vector<Case> cases = {
      {"wrong magic", [](SrqrBuilder& b) { b.magic = 0x52515254; }, nullptr},
      {"version 3", [](SrqrBuilder& b) { b.version = 3; }, nullptr},
      {"entries past the file", [](SrqrBuilder& b) { b.entryCountField = 4; }, nullptr},
      {"an entry count that wraps", [](SrqrBuilder& b) { b.entryCountField = 0x80000000u; }, nullptr},
      {"the path table past the file", [](SrqrBuilder& b) { b.tableOffsetField = 1u << 20; }, nullptr},
      {"the path table inside the entries", [](SrqrBuilder& b) { b.tableOffsetField = 24; }, nullptr},
      {"the path table runs off the end", [](SrqrBuilder& b) { b.tableOffsetField = b.tableOffset() + 20; }, nullptr},
      {"a path past the file", [](SrqrBuilder& b) { b.bankPathOffsetField[1] = 1u << 20; }, nullptr},
      {"a path inside an entry", [](SrqrBuilder& b) { b.bankPathOffsetField[0] = 24 + 96; }, nullptr},
      {"a bank index below -1", [](SrqrBuilder& b) { b.entries[0].bankIndex = -2; }, nullptr},
      {"a bank index past the table", [](SrqrBuilder& b) { b.entries[1].entryBytes = {{88, 0}, {89, 0}, {90, 0}, {91, 0x10}}; }, nullptr},
      {"header cut", nullptr, [](std::vector<u8>& f, const SrqrBuilder&) { f.resize(20); }},
      {"a path without its end", nullptr, [](std::vector<u8>& f, const SrqrBuilder&) { f.pop_back(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SrqrBuilder b;
    b.bankPaths = {"", ""};
    b.entries = {entryFor(0, 0), entryFor(1, 1), entryFor(2)};
    if (c.change) c.change(b);
    std::vector<u8> file = b.build();
    // The last byte of the file is the zero that ends the last path, so dropping one byte is
    // enough to leave that path open.
    if (c.cut) c.cut(file, b);
    ASSERT_TRUE(writeResource("bad/table.srqr", text(file)));
    EXPECT_EQ(loadTable("bad\\table"), nullptr);
    // Reads the same bytes without the manager, to see that a failed read leaves the table itself
    // empty.
    rSoundRequest direct;
    KxMemoryStream in(file.data(), u32(file.size()), KxMemoryStream::READABLE);
    EXPECT_FALSE(direct.load(&in));
    EXPECT_EQ(direct.getEntryNum(), 0u);
    EXPECT_EQ(direct.findEntry(0), nullptr);
  }
}

// The table of one sound-effect kind, its two banks and their IMA4 sources
// in one archive, members in load order.
class SoundRequestArchiveTest : public SoundRequestTest {
 protected:
  void SetUp() override {
    SoundRequestTest::SetUp();
    KxArchiveBuilder arc;
    const char* sources[] = {"se\\src_a0", "se\\src_a1", "se\\src_a2", "se\\src_b0"};
    // The sources have 320, 384, 448 and 512 samples, whole IMA4 packets of 64, so checkTable can
    // tell by the count which source a region was given.
    for (u32 i = 0; i < 4; ++i) arc.add(sources[i], rSoundSourceIMA::DTI.getId(), text(imaFile(320 + 64 * i, i)));
    SbkrBuilder a, b;
    SbkrEntry steps;
    steps.id = 10;
    // The weights 1, 2 and 3 are built into the arithmetic of checkTable, which takes i + 1 as the
    // weight of region i.
    steps.regions = {sourced("se\\src_a0", 1), sourced("se\\src_a1", 2), sourced("se\\src_a2", 3)};
    steps.noRepeat = true;
    a.entries = {steps};
    SbkrEntry door;
    door.id = 20;
    door.regions = {sourced("se\\src_b0", 0)};
    door.regions[0].keyLow = 40;
    door.regions[0].keyHigh = 80;
    b.entries = {door};
    arc.add("se\\bank_a", rSoundBank::DTI.getId(), text(a.build()));
    arc.add("se\\bank_b", rSoundBank::DTI.getId(), text(b.build()));
    SrqrBuilder t;
    t.bankPaths = {"se\\bank_a", "se\\bank_b"};
    SrqrEntry door60 = entryFor(1, 1, 20), door30 = entryFor(3, 1, 20);
    door60.key = 60;
    door30.key = 30;
    t.entries = {entryFor(0, 0, 10), door60, door30};
    arc.add("se\\kind_3", rSoundRequest::DTI.getId(), text(t.build()));
    ASSERT_TRUE(writeNative("se/kind_3.arc", arc.build()));
  }

  // Runs the same checks for both archive tests. A failed ASSERT returns from this function alone,
  // so the callers still test t for null before they release it.
  void checkTable(rSoundRequest* t) {
    ASSERT_NE(t, nullptr);
    ASSERT_TRUE(t->isLoaded());
    const rSoundRequest::Entry* steps = t->findEntry(0);
    ASSERT_NE(steps, nullptr);
    rSoundBank* a = steps->pBank;
    ASSERT_NE(a, nullptr);
    ASSERT_TRUE(a->isLoaded());
    ASSERT_EQ(a->getRegionNum(), 3u);
    for (u32 i = 0; i < 3; ++i) {
      const rSoundSource* s = a->getRegion(i)->pSource;
      ASSERT_NE(s, nullptr) << i;
      EXPECT_TRUE(s->isInMemory()) << i;
      EXPECT_EQ(s->getSampleCount(), 320u + 64 * i);
    }
    rSoundBank* b = t->findEntry(1)->pBank;
    ASSERT_NE(b, nullptr);
    EXPECT_NE(b, a);
    EXPECT_EQ(t->findEntry(3)->pBank, b);

    // The weighted choice with a seeded generator, then without the region played last.
    struct Pick {
      static bool take(const rSoundBank::Region* r, void* context, u32) {
        static_cast<std::vector<const rSoundBank::Region*>*>(context)->push_back(r);
        return true;
      }
    };
    std::vector<const rSoundBank::Region*> got;
    for (u32 seed : {3u, 77u, 1234u, 99991u}) {
      gKxRandom.setSeed(seed);
      // Drawing from a copy foretells the number selectRegions will get without using it up in
      // gKxRandom.
      KxRandom copy = gKxRandom;
      const u32 draw = copy.getU32() % 6;
      // The weights add up to 6: draw 0 picks region 0, draws 1 and 2 pick region 1, and draws 3
      // to 5 pick region 2. This holds as long as selectRegions takes the next number and reduces
      // it by the total weight.
      const u32 expected = draw < 1 ? 0 : draw < 3 ? 1 : 2;
      got.clear();
      EXPECT_EQ(a->selectRegions(&Pick::take, &got, steps->bankEntryId, steps->key, steps->velocity), 1u);
      ASSERT_EQ(got.size(), 1u);
      EXPECT_EQ(got[0], a->getRegion(expected)) << "draw " << draw;

      cSoundRegionMemory memory;
      memory.recordRegion(a, 10, expected, 1);
      // The first selection moved the generator on, so the seed is set again for the second one.
      gKxRandom.setSeed(seed);
      copy = gKxRandom;
      const u32 left = 6 - (expected + 1);  // the weight left once the last region is out
      u32 r = copy.getU32() % left;
      u32 want = 0;
      // Walks the weights in order and steps over the region played last by adding its weight to
      // both r and low. With region 1 out, left is 4; an r of 2 misses region 0, then becomes 4 as
      // low becomes 3, and falls in region 2's span of 3 to 5.
      for (u32 i = 0, low = 0; i < 3; ++i) {
        if (i == expected) {
          r += i + 1;
          low += i + 1;
          continue;
        }
        if (r >= low && r < low + i + 1) want = i;
        low += i + 1;
      }
      got.clear();
      EXPECT_EQ(a->selectRegions(&Pick::take, &got, 10, 255, 127, &memory), 1u);
      ASSERT_EQ(got.size(), 1u);
      EXPECT_EQ(got[0], a->getRegion(want));
      EXPECT_NE(got[0], a->getRegion(expected));
    }
    // The door's only region holds keys 40-80.
    const rSoundRequest::Entry* door60 = t->findEntry(1);
    const rSoundRequest::Entry* door30 = t->findEntry(3);
    got.clear();
    // Key 60 selects the region even though its weight is 0; key 30 lies below 40, so nothing is
    // selected.
    EXPECT_EQ(b->selectRegions(&Pick::take, &got, door60->bankEntryId, door60->key, door60->velocity), 1u);
    EXPECT_EQ(b->selectRegions(&Pick::take, &got, door30->bankEntryId, door30->key, door30->velocity), 0u);
  }
};

TEST_F(SoundRequestArchiveTest, LoadsOnTheCallersThread) {
  cResource* archive = mpManager->requestResource(&rArchive::DTI, "se\\kind_3", sResource::REQUEST_NOW);
  ASSERT_NE(archive, nullptr);
  // There is no loose se/kind_3.srqr, so the table can come only from the archive, which is held
  // until the checks are done.
  rSoundRequest* t = loadTable("se\\kind_3", sResource::REQUEST_NOW | sResource::REQUEST_FIND);
  checkTable(t);
  if (t) t->release();
  archive->release();
}

TEST_F(SoundRequestArchiveTest, LoadsOnTheLoaderThread) {
  cResource* queued = mpManager->requestResource(&rArchive::DTI, "se\\kind_3", sResource::REQUEST_BACKGROUND);
  ASSERT_NE(queued, nullptr);
  // A request to load now waits for the loader.
  cResource* archive = mpManager->requestResource(&rArchive::DTI, "se\\kind_3", sResource::REQUEST_NOW);
  ASSERT_EQ(archive, queued);
  // Both requests returned the same resource with a reference each, so giving up the first leaves
  // archive valid.
  queued->release();
  ASSERT_TRUE(archive->isLoaded());
  rSoundRequest* t = loadTable("se\\kind_3", sResource::REQUEST_NOW | sResource::REQUEST_FIND);
  checkTable(t);
  if (t) t->release();
  archive->release();
}

// Loose files: the table's read loads its banks, whose reads load their
// sources, nested on whichever thread reads the table.
TEST_F(SoundRequestTest, NestedLoadsOfLooseFilesOnEitherThread) {
  for (u32 i = 0; i < 2; ++i)
    ASSERT_TRUE(writeResource("se/loose_" + std::to_string(i) + ".ima", text(imaFile(256, i))));
  SbkrBuilder bank;
  SbkrEntry e;
  e.id = 1;
  e.regions = {sourced("se\\loose_0", 1), sourced("se\\loose_1", 1)};
  bank.entries = {e};
  ASSERT_TRUE(writeResource("se/loose_bank.sbkr", text(bank.build())));
  SrqrBuilder b;
  b.bankPaths = {"se\\loose_bank"};
  b.entries = {entryFor(0, 0, 1), entryFor(1, 0, 1)};
  ASSERT_TRUE(writeResource("se/loose.srqr", text(b.build())));
  // The second pass loads afresh only because the first one released everything; the REQUEST_FIND
  // at the end of the pass checks that for the bank.
  for (u32 flags : {u32(sResource::REQUEST_NOW), u32(sResource::REQUEST_BACKGROUND)}) {
    SCOPED_TRACE(flags);
    rSoundRequest* queued = loadTable("se\\loose", flags);
    ASSERT_NE(queued, nullptr);
    rSoundRequest* t = loadTable("se\\loose");
    ASSERT_EQ(t, queued);
    queued->release();
    ASSERT_TRUE(t->isLoaded());
    rSoundBank* bk = t->findEntry(1)->pBank;
    ASSERT_NE(bk, nullptr);
    EXPECT_EQ(bk, t->findEntry(0)->pBank);
    for (u32 i = 0; i < 2; ++i) {
      ASSERT_NE(bk->getRegion(i)->pSource, nullptr);
      EXPECT_TRUE(bk->getRegion(i)->pSource->isInMemory());
    }
    t->release();
    EXPECT_EQ(mpManager->requestResource(&rSoundBank::DTI, "se\\loose_bank", sResource::REQUEST_FIND), nullptr);
  }
}

}  // namespace
