/*
 * Checks how a sound bank is read, searched, asked for regions to start, and written back. Most
 * tests describe a bank with SbkrBuilder and pass it to loadBank, which writes a loose file and
 * requests it from the resource manager; the caller must release the result. Choices go through
 * select, where Started::take is called with each region and notes its index. Random choices use
 * the shared gKxRandom, so a test sets the seed and copies the generator before the call, then
 * works out the expected draw from the copy. Damaged and rewritten files are also read straight
 * from memory streams.
 */
#include "engine/sound/rSoundBank.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <optional>
#include <vector>

#include "engine/core/KxRandom.h"
#include "engine/core/KxStream.h"
#include "engine/sound/cSoundRegionMemory.h"
#include "engine/sound/rSoundSource.h"
#include "tests/support/KxResourceFixture.h"
#include "tools/builders/CafBuilder.h"
#include "tools/builders/ModBuilder.h"
#include "tools/builders/SbkrBuilder.h"

namespace {

using kxtest::SbkrBuilder;
using kxtest::SbkrEntry;
using kxtest::SbkrRegion;

std::string text(const std::vector<u8>& b) { return std::string(b.begin(), b.end()); }

// A region of weight 0 starts whenever its ranges hold the key and velocity; a weight above 0
// gives it a window of that size in the random draw.
SbkrRegion tone(u8 weight, u8 keyLow = 0, u8 keyHigh = 127) {
  SbkrRegion r;
  r.tone = 1;
  r.weight = weight;
  r.keyLow = keyLow;
  r.keyHigh = keyHigh;
  return r;
}

// Although its weight is 0, the layer flag keeps it from starting by itself: it follows a started
// region with the same link group.
SbkrRegion layer(u8 group) {
  SbkrRegion r = tone(0);
  r.flags2 = rSoundBank::REGION2_LAYER;
  r.linkGroup = group;
  return r;
}

std::vector<u8> imaFile(u32 frames) {
  kxtest::CafBuilder b;
  b.samples.assign(frames, 0);
  for (u32 i = 0; i < frames; ++i) b.samples[i] = s16((i * 97) % 4000);
  return b.build();
}

// Collects the started regions as indices into the bank's region list.
struct Started {
  const rSoundBank* bank = nullptr;
  std::vector<s32> regions;
  std::vector<u32> counts;
  u32 stopAfter = ~0u;
  // Returning false ends the choice, but the region that came with the call has been noted by
  // then: with stopAfter 1 the first region is kept and the answer is already false.
  static bool take(const rSoundBank::Region* region, void* context, u32 count) {
    auto* self = static_cast<Started*>(context);
    self->regions.push_back(self->bank->getRegionIndex(region));
    self->counts.push_back(count);
    return self->regions.size() < self->stopAfter;
  }
};

class SoundBankTest : public KxResourceFixture {
 protected:
  // Returns null if the file cannot be written or the bank does not load. The manager's path has
  // backslashes and no extension; the file on disk has slashes and the extension.
  rSoundBank* loadBank(const char* path, SbkrBuilder& b) {
    std::string file = std::string(path) + ".sbkr";
    for (char& c : file)
      if (c == '\\') c = '/';
    if (!writeResource(file, text(b.build()))) return nullptr;
    return static_cast<rSoundBank*>(mpManager->requestResource(&rSoundBank::DTI, path, sResource::REQUEST_NOW));
  }
  std::vector<s32> select(const rSoundBank* bank, u32 id, u32 key, u32 velocity, cSoundRegionMemory* memory = nullptr) {
    Started s;
    s.bank = bank;
    const u32 n = bank->selectRegions(&Started::take, &s, id, key, velocity, memory);
    // The returned count must match the callbacks made, and the count handed to each callback is
    // the number started before it: 0, 1, 2.
    EXPECT_EQ(n, s.regions.size());
    for (u32 i = 0; i < s.counts.size(); ++i) EXPECT_EQ(s.counts[i], i);
    return s.regions;
  }
};

TEST_F(SoundBankTest, LookupsFindEntriesRegionsAndGroups) {
  SbkrBuilder b;
  SbkrEntry e1, e2;
  e1.id = 0x0105;
  e1.regions = {tone(1), tone(2)};
  e1.groupKey = 9;
  e2.id = 7;
  e2.oneVoice = true;
  e2.noRepeat = true;
  e2.regions = {tone(0)};
  // Regions lie in one list in entry order: e1 has 0 and 1, e2 has 2, and the second copy of e1
  // has 3 and 4. The copy makes the lookup by id meet a duplicate.
  b.entries = {e1, e2, e1};
  b.groups = {{0.5f, 9, -100}, {0.25f, 9, 0}, {2.0f, 3, 50}};
  rSoundBank* bank = loadBank("se\\lookups", b);
  ASSERT_NE(bank, nullptr);
  EXPECT_EQ(bank->getEntryNum(), 3u);
  EXPECT_EQ(bank->getRegionNum(), 5u);
  const rSoundBank::Entry* e = bank->findEntry(0x0105);
  ASSERT_EQ(e, bank->getEntry(0));  // the first of two with the id
  EXPECT_EQ(e->getRegionNum(), 2u);
  EXPECT_EQ(e->getTotalWeight(), 3u);
  EXPECT_EQ(e->getGroupKey(), 9);
  EXPECT_FALSE(e->isOneVoice());
  const rSoundBank::Entry* seven = bank->findEntry(7);
  ASSERT_NE(seven, nullptr);
  EXPECT_TRUE(seven->isOneVoice() && seven->isNoRepeat());
  EXPECT_EQ(bank->getRegionIndex(seven->pRegions), 2);
  EXPECT_EQ(bank->getRegionIndex(bank->getEntry(2)->pRegions), 3);
  EXPECT_EQ(bank->getRegion(4)->weight, 2);
  EXPECT_EQ(bank->getRegion(5), nullptr);
  EXPECT_EQ(bank->findEntry(8), nullptr);
  rSoundBank::Region outside{};
  EXPECT_EQ(bank->getRegionIndex(&outside), -1);
  ASSERT_NE(bank->findGroup(9), nullptr);
  EXPECT_FLOAT_EQ(bank->findGroup(9)->levelFactor, 0.5f);
  EXPECT_EQ(bank->findGroup(3)->pitch, 50);
  EXPECT_EQ(bank->findGroup(4), nullptr);
  EXPECT_STREQ(bank->getExtension(), "sbkr");
  bank->release();
}

// One entry, the regions and the call; the regions the choice starts.
struct SelectCase {
  const char* name;
  std::vector<SbkrRegion> regions;
  // Left unset, the file's total is the sum of the weights; a value here overrides it, so that
  // total and weights disagree.
  std::optional<u32> totalWeight;
  u32 key, velocity;
  std::vector<s32> expected;
};

TEST_F(SoundBankTest, TheChoiceFollowsKeysVelocitiesAndWeights) {
  SbkrRegion soft = tone(0), loud = tone(0), lowKeys = tone(0, 0, 40), highKeys = tone(0, 41, 127);
  soft.velocityHigh = 63;
  loud.velocityLow = 64;
  SbkrRegion group5 = tone(0), group6 = tone(0);
  group5.linkGroup = 5;
  group6.linkGroup = 6;
  // Weights above the total: without a floor the total would wrap to a huge
  // draw; here it turns the random choice off, and the draw is 0.
  SbkrRegion heavyOut = tone(200, 100, 127), window0 = tone(1), window1 = tone(1);
  // In the case of link group 5 the regions are 0 layer 5, 1 group 5, 2 layer 6, 3 layer 5, 4
  // group 6. Region 1 starts first and brings layers 0 and 3, in list order and even though 0 lies
  // before it; region 4 then brings layer 2. Key 255 passes every key range, but velocity 200 gets
  // no such pass.
  const std::vector<SelectCase> cases = {
      {"key 255 passes every key range", {lowKeys, highKeys}, {}, 255, 100, {0, 1}},
      {"the key range chooses", {lowKeys, highKeys}, {}, 60, 100, {1}},
      {"velocity ranges: soft", {soft, loud}, {}, 255, 10, {0}},
      {"velocity ranges: loud", {soft, loud}, {}, 255, 127, {1}},
      {"a velocity outside every range starts nothing", {soft, loud}, {}, 255, 200, {}},
      {"weight 0 starts every region that holds the key and velocity", {tone(0), tone(0), lowKeys}, {}, 60, 100, {0, 1}},
      {"a layer never starts by itself", {layer(5), tone(0)}, {}, 255, 100, {1}},
      {"link group 5 starts its layers after the region, and no other group's",
       {layer(5), group5, layer(6), layer(5), group6},
       {},
       255,
       100,
       {1, 0, 3, 4, 2}},
      {"weights past the total: the choice is off", {window0, window1, heavyOut}, 1, 60, 100, {0}},
  };
  for (const SelectCase& c : cases) {
    SCOPED_TRACE(c.name);
    SbkrBuilder b;
    SbkrEntry e;
    e.id = 3;
    e.regions = c.regions;
    e.totalWeight = c.totalWeight;
    b.entries = {e};
    rSoundBank* bank = loadBank("se\\select", b);
    ASSERT_NE(bank, nullptr);
    EXPECT_EQ(select(bank, 3, c.key, c.velocity), c.expected);
    EXPECT_TRUE(select(bank, 4, c.key, c.velocity).empty());
    bank->release();
  }
}

TEST_F(SoundBankTest, TheDrawPicksOneWindowAndTheCallbackCanStop) {
  SbkrBuilder b;
  SbkrEntry e;
  e.id = 1;
  // Weights 1, 2 and 3 give a total of 6 and the windows 0, 1 to 2, and 3 to 5. Region 1 is given
  // link group 2 below and brings the layer at index 4; the layer of group 0 at index 3 must never
  // show up.
  e.regions = {tone(1), tone(2), tone(3), layer(0)};
  e.regions[1].linkGroup = 2;
  e.regions.push_back(layer(2));
  b.entries = {e};
  rSoundBank* bank = loadBank("se\\draw", b);
  ASSERT_NE(bank, nullptr);
  std::vector<u32> seen(3, 0);
  for (u32 seed = 1; seed <= 60; ++seed) {
    gKxRandom.setSeed(seed);
    KxRandom copy = gKxRandom;
    const u32 draw = copy.getU32() % 6;
    const s32 expected = draw < 1 ? 0 : draw < 3 ? 1 : 2;
    ++seen[expected];
    std::vector<s32> want = {expected};
    if (expected == 1) want.push_back(4);
    EXPECT_EQ(select(bank, 1, 60, 100), want) << "draw " << draw;
  }
  for (u32 n : seen) EXPECT_GT(n, 0u);
  // A false answer ends the choice before the layer.
  for (u32 seed = 1;; ++seed) {
    // The loop has no limit of its own: it goes on until a seed draws 1 or 2, the window of the
    // one region that has a layer to cut off.
    gKxRandom.setSeed(seed);
    KxRandom copy = gKxRandom;
    const u32 draw = copy.getU32() % 6;
    if (draw != 1 && draw != 2) continue;
    Started s;
    s.bank = bank;
    s.stopAfter = 1;
    // A choice that is cut short answers 0, even though region 1 was handed out before the false
    // answer.
    EXPECT_EQ(bank->selectRegions(&Started::take, &s, 1, 60, 100), 0u);
    EXPECT_EQ(s.regions, std::vector<s32>{1});
    break;
  }
  bank->release();
}

// Three regions of weight 1, windows [0,0], [1,1], [2,2]; the middle one was
// played last and may not repeat: draws 0 and 1 start the first and the third.
TEST_F(SoundBankTest, TheRegionPlayedLastIsLeftOutAndForgotten) {
  for (bool entryBit : {true, false}) {
    SCOPED_TRACE(entryBit ? "the entry's bit" : "the region's flag");
    SbkrBuilder b;
    SbkrEntry e;
    e.id = 2;
    e.regions = {tone(1), tone(1), tone(1)};
    e.noRepeat = entryBit;
    if (!entryBit) e.regions[1].flags = rSoundBank::REGION_NO_REPEAT;
    b.entries = {e};
    rSoundBank* bank = loadBank("se\\norepeat", b);
    ASSERT_NE(bank, nullptr);
    bool drew[2] = {};
    for (u32 seed = 1; seed < 200 && !(drew[0] && drew[1]); ++seed) {
      cSoundRegionMemory memory;
      // Region 1 is recorded as the last one played for entry id 2. The memory is new for each
      // seed because the choice removes the record it finds.
      memory.recordRegion(bank, 2, 1, 1);
      gKxRandom.setSeed(seed);
      KxRandom copy = gKxRandom;
      // Leaving out the middle region lowers the total from 3 to 2 and closes the gap: draw 1 then
      // falls on region 2, not on region 1.
      const u32 draw = copy.getU32() % 2;
      drew[draw] = true;
      EXPECT_EQ(select(bank, 2, 60, 100, &memory), std::vector<s32>{draw == 0 ? 0 : 2});
      EXPECT_EQ(memory.getLastRegion(bank, 2), -1);  // taken out by the choice
    }
    EXPECT_TRUE(drew[0] && drew[1]);
    bank->release();
  }
  // Without either mark the record is dropped but the region stays in the draw.
  SbkrBuilder b;
  SbkrEntry e;
  e.id = 2;
  e.regions = {tone(1), tone(1), tone(1)};
  b.entries = {e};
  rSoundBank* bank = loadBank("se\\repeat", b);
  ASSERT_NE(bank, nullptr);
  bool middle = false;
  // The draw is over all three regions here, so the middle one must come up for some seed; 199
  // tries are the limit.
  for (u32 seed = 1; seed < 200 && !middle; ++seed) {
    cSoundRegionMemory memory;
    memory.recordRegion(bank, 2, 1, 1);
    gKxRandom.setSeed(seed);
    const std::vector<s32> got = select(bank, 2, 60, 100, &memory);
    ASSERT_EQ(got.size(), 1u);
    middle = got[0] == 1;
    EXPECT_EQ(memory.getLastRegion(bank, 2), -1);
  }
  EXPECT_TRUE(middle);
  bank->release();
}

TEST_F(SoundBankTest, RegionsLoadTheirSourcesByClassIdAndSetupBringsThemIn) {
  ASSERT_TRUE(writeResource("se/ding.ima", text(imaFile(640))));
  SbkrBuilder b;
  SbkrEntry e;
  e.id = 1;
  SbkrRegion good = tone(0), notASource = tone(0), unknown = tone(0), missing = tone(0), empty = tone(0);
  // Only the first can work: the second names a class that is not a source, the third an unknown
  // class id, the fourth a file that is not there, and the last has no path. Each of those four
  // leaves its region without a source, but the bank still loads.
  good.path = notASource.path = unknown.path = "se\\ding";
  good.classId = rSoundSourceIMA::DTI.getId();
  notASource.classId = rSoundBank::DTI.getId();
  unknown.classId = 0x7EADBEEF;
  missing.path = "se\\nothing";
  missing.classId = rSoundSourceIMA::DTI.getId();
  empty.classId = rSoundSourceIMA::DTI.getId();
  e.regions = {good, notASource, unknown, missing, empty};
  b.entries = {e};
  rSoundBank* bank = loadBank("se\\sources", b);
  ASSERT_NE(bank, nullptr);
  rSoundSource* s = bank->getRegion(0)->pSource;
  ASSERT_NE(s, nullptr);
  EXPECT_STREQ(s->getPath(), "se\\ding");
  EXPECT_TRUE(s->isInMemory());  // the loose file was read into memory by the set-up
  for (u32 i = 1; i < 5; ++i) EXPECT_EQ(bank->getRegion(i)->pSource, nullptr) << i;
  bank->release();
  // The bank's reference was the only one.
  EXPECT_EQ(mpManager->requestResource(&rSoundSourceIMA::DTI, "se\\ding", sResource::REQUEST_FIND), nullptr);
}

TEST_F(SoundBankTest, ASourceThatCannotComeIntoMemoryFailsTheBank) {
  const std::vector<u8> file = imaFile(640);
  ASSERT_TRUE(writeResource("se/cut.ima", text(file)));
  // Requested first and held until the end, so that the bank meets this streamed source, opened
  // while the file was whole, and not a new one opened from the cut file.
  auto* source = static_cast<rSoundSource*>(
      mpManager->requestResource(&rSoundSourceIMA::DTI, "se\\cut", sResource::REQUEST_NOW));
  ASSERT_NE(source, nullptr);
  ASSERT_TRUE(source->isStreamed());
  // The file shrinks under the streamed source.
  ASSERT_TRUE(writeResource("se/cut.ima", text(std::vector<u8>(file.begin(), file.begin() + 100))));
  SbkrBuilder b;
  SbkrEntry e;
  SbkrRegion r = tone(0);
  r.path = "se\\cut";
  r.classId = rSoundSourceIMA::DTI.getId();
  e.regions = {r};
  b.entries = {e};
  // Bringing the source into memory is part of the bank's set-up, and a failure there fails the
  // whole bank, unlike a source that cannot be found.
  EXPECT_EQ(loadBank("se\\cutbank", b), nullptr);
  source->release();
}

TEST_F(SoundBankTest, ARefusedHeaderKeepsThePreviousContents) {
  SbkrBuilder b;
  SbkrEntry e;
  e.id = 11;
  e.regions = {tone(1), tone(2)};
  b.entries = {e};
  rSoundBank* bank = loadBank("se\\kept", b);
  ASSERT_NE(bank, nullptr);
  for (u32 version : {3u, 5u}) {
    SbkrBuilder other;
    other.version = version;
    // The refused file has other contents, so entry 11 could not be found again had the read
    // cleared the bank before it checked the version.
    other.entries = {SbkrEntry{}};
    std::vector<u8> bytes = other.build();
    KxMemoryStream in(bytes.data(), u32(bytes.size()), KxMemoryStream::READABLE);
    EXPECT_FALSE(bank->load(&in)) << version;
    ASSERT_NE(bank->findEntry(11), nullptr);
    EXPECT_EQ(bank->getRegionNum(), 2u);
  }
  // A later fault, past the header, leaves nothing.
  SbkrBuilder broken = b;
  // First region 1 plus two regions reaches 3 in a list of 2. This is found only after the old
  // contents are gone, so the bank ends empty.
  broken.entries[0].firstRegionField = 1;
  std::vector<u8> bytes = broken.build();
  KxMemoryStream in(bytes.data(), u32(bytes.size()), KxMemoryStream::READABLE);
  EXPECT_FALSE(bank->load(&in));
  EXPECT_EQ(bank->getEntryNum(), 0u);
  EXPECT_EQ(bank->getRegionNum(), 0u);
  bank->release();
}

TEST_F(SoundBankTest, ABuilderFileWrittenBackReadsTheSame) {
  ASSERT_TRUE(writeResource("se/one.ima", text(imaFile(320))));
  SbkrBuilder b;
  SbkrEntry e1, e2;
  e1.id = 4;
  e1.noRepeat = true;
  e1.regions = {tone(3), tone(5, 10, 90), layer(1)};
  e1.regions[0].path = "se\\one";
  e1.regions[0].classId = rSoundSourceIMA::DTI.getId();
  // These set bytes of the block directly, by offset and value; the save has to carry them through
  // unchanged.
  e1.regions[1].blockBytes = {{40, 0x34}, {61, 12}, {70, 0x10}};
  e1.groupKey = 2;
  e2.id = 9;
  e2.regions = {};
  b.entries = {e1, e2};
  b.groups = {{0.75f, 2, -300}};
  rSoundBank* first = loadBank("se\\written", b);
  ASSERT_NE(first, nullptr);
  KxMemoryStream out(0, KxMemoryStream::OWNED, nullptr);
  ASSERT_TRUE(first->save(&out));
  const u8* saved = static_cast<const u8*>(out.getBuffer());
  std::vector<u8> bytes(saved, saved + out.getPosition());
  EXPECT_EQ(bytes, b.build());
  KxMemoryStream in(bytes.data(), u32(bytes.size()), KxMemoryStream::READABLE);
  // Read under a new name while the first bank is still held, so that two banks exist side by side
  // and can be compared.
  auto* second = static_cast<rSoundBank*>(mpManager->loadFromStream(&in, &rSoundBank::DTI, "se\\again", 2));
  ASSERT_NE(second, nullptr);
  ASSERT_EQ(second->getEntryNum(), 2u);
  ASSERT_EQ(second->getRegionNum(), 3u);
  for (u32 i = 0; i < 2; ++i) {
    EXPECT_EQ(second->getEntry(i)->bits, first->getEntry(i)->bits);
    EXPECT_EQ(second->getEntry(i)->weightKey, first->getEntry(i)->weightKey);
    // The two banks have region lists of their own, so the pointers are turned into indices before
    // they are compared.
    EXPECT_EQ(second->getRegionIndex(second->getEntry(i)->pRegions), first->getRegionIndex(first->getEntry(i)->pRegions));
  }
  for (u32 i = 0; i < 3; ++i)
    EXPECT_EQ(std::memcmp(second->getRegion(i)->getBlock(), first->getRegion(i)->getBlock(), rSoundBank::BLOCK_SIZE), 0);
  EXPECT_EQ(second->getRegion(0)->pSource, first->getRegion(0)->pSource);
  EXPECT_EQ(second->getGroup(0)->pitch, -300);
  second->release();
  first->release();
}

TEST_F(SoundBankTest, BrokenFilesFailTheReadAndHoldNothing) {
  struct Case {
    const char* name;
    // change alters the builder before the file is made, for fields that do not fit the contents;
    // cut alters the finished bytes. A null one is passed over.
    std::function<void(SbkrBuilder&)> change;
    std::function<void(std::vector<u8>&, const SbkrBuilder&)> cut;
  };
  // The sound bank behind each case has three regions, two in the first entry and one in the
  // second. First region 4 therefore lies past the list, and a count of 3 from region 2 would
  // reach 5. The group count claims 3 where one is stored.
  const std::vector<Case> cases = {
      {"wrong magic", [](SbkrBuilder& b) { b.magic = 0x524B4254; }, nullptr},
      {"version 3", [](SbkrBuilder& b) { b.version = 3; }, nullptr},
      {"entry count past the file", [](SbkrBuilder& b) { b.entryCountField = 0x10000000; }, nullptr},
      {"region count past the file", [](SbkrBuilder& b) { b.regionCountField = 0xFFFFFFFF; }, nullptr},
      {"group count past the file", [](SbkrBuilder& b) { b.groupCountField = 3; }, nullptr},
      {"first region past the list", [](SbkrBuilder& b) { b.entries[1].firstRegionField = 4; }, nullptr},
      {"first region far past the list", [](SbkrBuilder& b) { b.entries[1].firstRegionField = ~u64(0) - 1; }, nullptr},
      {"regions run past the list", [](SbkrBuilder& b) { b.entries[1].regionCountField = 3; }, nullptr},
      {"header cut", nullptr, [](std::vector<u8>& f, const SbkrBuilder&) { f.resize(12); }},
      {"an entry cut", nullptr, [](std::vector<u8>& f, const SbkrBuilder&) { f.resize(30); }},
      {"a block cut", nullptr, [](std::vector<u8>& f, const SbkrBuilder& b) { f.resize(b.blockOffset(2) + 40); }},
      {"the groups cut", nullptr, [](std::vector<u8>& f, const SbkrBuilder& b) { f.resize(b.groupsOffset() + 4); }},
      {"a path without its end", nullptr,
       [](std::vector<u8>& f, const SbkrBuilder& b) {
         // The fill starts one byte before block 2, on the end of the path stored ahead of it, and
         // runs to the end of the file, so that no zero byte is left to end a path.
         std::memset(f.data() + b.blockOffset(2) - 1, 'a', f.size() - b.blockOffset(2) + 1);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SbkrBuilder b;
    SbkrEntry e1, e2;
    e1.id = 1;
    e1.regions = {tone(1), tone(1)};
    e1.regions[0].path = std::string(60, 'x');  // no class: read, but no source
    e2.id = 2;
    e2.regions = {tone(0)};
    b.entries = {e1, e2};
    b.groups = {{1.0f, 0, 0}};
    if (c.change) c.change(b);
    std::vector<u8> file = b.build();
    if (c.cut) c.cut(file, b);
    ASSERT_TRUE(writeResource("bad/bank.sbkr", text(file)));
    EXPECT_EQ(mpManager->requestResource(&rSoundBank::DTI, "bad\\bank", sResource::REQUEST_NOW), nullptr);
    // The manager only answers null, so a separate bank reads the same bytes to show that a failed
    // read leaves no entries, regions or groups behind.
    rSoundBank direct;
    KxMemoryStream in(file.data(), u32(file.size()), KxMemoryStream::READABLE);
    EXPECT_FALSE(direct.load(&in));
    EXPECT_EQ(direct.getEntryNum(), 0u);
    EXPECT_EQ(direct.getRegionNum(), 0u);
    EXPECT_EQ(direct.getGroupNum(), 0u);
  }
}

}  // namespace
