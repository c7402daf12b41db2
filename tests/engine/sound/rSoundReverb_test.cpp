/*
 * Tests a table of reverb presets against files made by RevrBuilder. The built bytes either go to
 * disk for the manager to request, or are read straight into a table through a memory stream.
 * Tests that need the manager use the fixture; the others work on plain objects. Together they
 * cover values read back, a preset's defaults, lookup by id, and refused files that must leave a
 * loaded table as it was.
 */
#include "engine/sound/rSoundReverb.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/KxPropertyList.h"
#include "engine/core/KxStream.h"
#include "tests/support/KxResourceFixture.h"
#include "tools/builders/RevrBuilder.h"

namespace {

using kxtest::RevrBuilder;
using kxtest::RevrPreset;

std::string text(const std::vector<u8>& b) { return std::string(b.begin(), b.end()); }

// Takes the bytes by value since the stream is given a writable pointer. That copy is gone on
// return, so checks made on the table afterwards hold only if it kept none of the stream's memory.
bool readInto(rSoundReverb* table, std::vector<u8> bytes) {
  KxMemoryStream in(bytes.data(), u32(bytes.size()), KxMemoryStream::READABLE);
  return table->load(&in);
}

// Sets just the id and the first value; a distinct dry/wet figure later tells which record a
// lookup reached.
RevrPreset preset(u32 id, f32 dryWet = 100.0f) {
  RevrPreset p;
  p.id = id;
  p.values[0] = dryWet;
  return p;
}

// Walks the list from getFirst by getNewer, which gives registration order, so callers can compare
// the order as well as the names.
std::vector<std::string> names(KxObject& o) {
  KxPropertyList list;
  o.registerProperties(&list);
  std::vector<std::string> out;
  for (KxProperty* p = list.getFirst(); p; p = p->getNewer()) out.push_back(p->getName());
  return out;
}

class SoundReverbTest : public KxResourceFixture {};

}  // namespace

TEST_F(SoundReverbTest, PresetsLoadThroughTheManager) {
  RevrBuilder b;
  b.keptWord = 0x01020304;
  RevrPreset hall;
  hall.id = 7;
  hall.outputLevel = -96.0f;
  const f32 values[7] = {40.0f, -3.0f, 0.01f, 0.09f, 2.5f, 0.75f, 0.6f};
  std::copy(values, values + 7, hall.values);
  b.presets = {preset(2, 55.0f), hall};
  ASSERT_TRUE(writeResource("sound/hall.revr_appl", text(b.build())));
  auto* t = static_cast<rSoundReverb*>(mpManager->requestResource(&rSoundReverb::DTI, "sound\\hall", 1));
  ASSERT_NE(t, nullptr);
  EXPECT_STREQ(t->getExtension(), "revr_appl");
  ASSERT_EQ(t->getPresetNum(), 2u);
  const rSoundReverb::cSoundReverbData* p = t->findPreset(7);
  // Compares addresses: the lookup must return the table's own element, here the second, since
  // hall was added after id 2.
  ASSERT_EQ(p, t->getPreset(1));
  EXPECT_EQ(p->mOutputLevel, -96.0f);
  const f32 got[7] = {p->mDryWetMix,      p->mGain,           p->mMinDelayTime,        p->mMaxDelayTime,
                      p->mDecayTimeAt0Hz, p->mDecayTimeAtNyquist, p->mRandomizeReflections};
  for (u32 k = 0; k < 7; ++k) EXPECT_EQ(got[k], values[k]) << k;
  EXPECT_EQ(t->findPreset(2)->mDryWetMix, 55.0f);
  // Four magic bytes, then version 1 and preset count 2 as 16-bit little-endian numbers, then
  // keptWord with its low byte first: 0x01020304 gives 4, 3, 2, 1.
  const u8 header[12] = {'R', 'E', 'V', 'R', 1, 0, 2, 0, 4, 3, 2, 1};
  EXPECT_EQ(std::vector<u8>(t->getHeader(), t->getHeader() + 12), std::vector<u8>(header, header + 12));
  // The table's presets come after the resource's own properties.
  const std::vector<std::string> props = names(*t);
  ASSERT_FALSE(props.empty());
  EXPECT_EQ(props.back(), "mReverb");
  t->release();
}

TEST(rSoundReverb, APresetStartsWithItsDefaultsAndIsSetFromValues) {
  rSoundReverb::cSoundReverbData d;
  EXPECT_EQ(d.mId, ~0u);
  EXPECT_EQ(d.mDryWetMix, 100.0f);
  EXPECT_EQ(d.mGain, 0.0f);
  EXPECT_EQ(d.mMinDelayTime, 0.008f);
  EXPECT_EQ(d.mMaxDelayTime, 0.05f);
  EXPECT_EQ(d.mDecayTimeAt0Hz, 1.0f);
  EXPECT_EQ(d.mDecayTimeAtNyquist, 0.5f);
  EXPECT_EQ(d.mRandomizeReflections, 1.0f);
  EXPECT_EQ(d.mOutputLevel, 0.0f);
  const std::vector<std::string> want = {"mId",           "mOutputLevel",   "mDryWetMix",
                                         "mGain",         "mMinDelayTime",  "mMaxDelayTime",
                                         "mDecayTimeAt0Hz", "mDecayTimeAtNyquist", "mRandomizeReflections"};
  EXPECT_EQ(names(d), want);
  // Without values nothing changes.
  d.set(nullptr, 9, "NONE", -6.0f);
  // The id and level passed along with the null pointer are ignored too, so the call sets
  // everything or nothing.
  EXPECT_EQ(d.mId, ~0u);
  EXPECT_EQ(d.mOutputLevel, 0.0f);
  const f32 values[7] = {1, 2, 3, 4, 5, 6, 7};
  d.set(values, 9, "NONE", -6.0f);
  EXPECT_EQ(d.mId, 9u);
  EXPECT_EQ(d.mOutputLevel, -6.0f);
  EXPECT_EQ(d.mDryWetMix, 1.0f);
  EXPECT_EQ(d.mRandomizeReflections, 7.0f);
}

TEST(rSoundReverb, TheMapFindsTheLaterDuplicateAndSearchesHugeIds) {
  struct Lookup {
    u32 id;
    s32 element;  // -1: none
  };
  struct Case {
    const char* name;
    std::vector<u32> ids;
    // The map's size is the highest mapped id plus one: ids 5, 1, 5 give 6, and an empty table
    // still gives 1. Neither ~0u nor the huge ids enlarge it, so 3, 70000 and 0x7FFFFFFF give 4,
    // and the last two must be found outside the map.
    u32 mapNum;
    std::vector<Lookup> lookups;
  };
  const Case cases[] = {
      {"no presets", {}, 1, {{0, -1}}},
      {"two with id 5", {5, 1, 5}, 6, {{5, 2}, {1, 1}, {3, -1}, {6, -1}}},
      {"id -1 is none", {~0u, 2}, 3, {{~0u, -1}, {2, 1}}},
      {"huge ids", {3, 70000, 0x7FFFFFFF}, 4, {{70000, 1}, {0x7FFFFFFF, 2}, {65536, -1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RevrBuilder b;
    for (u32 id : c.ids) b.presets.push_back(preset(id));
    rSoundReverb t;
    ASSERT_TRUE(readInto(&t, b.build()));
    EXPECT_EQ(t.getPresetNum(), c.ids.size());
    ASSERT_EQ(t.getMapNum(), c.mapNum);
    for (const Lookup& l : c.lookups)
      EXPECT_EQ(t.findPreset(l.id), l.element < 0 ? nullptr : t.getPreset(u32(l.element))) << "id " << l.id;
  }
}

TEST_F(SoundReverbTest, ABrokenFileFailsAndAKeptTableStays) {
  // Called once on the builder (no file yet), then on the built file.
  using Break = std::function<void(RevrBuilder&, std::vector<u8>*)>;
  const struct {
    const char* name;
    Break breakIt;
  } cases[] = {
      {"fewer records than the count", [](RevrBuilder& b, std::vector<u8>*) { b.countField = 3; }},
      {"the last record cut", [](RevrBuilder&, std::vector<u8>* f) {
         // The pointer is null on the first call, so each case that edits bytes has to test it.
         if (f) f->pop_back();
       }},
      {"the header cut", [](RevrBuilder&, std::vector<u8>* f) {
         // One byte short of the 12-byte header.
         if (f) f->resize(11);
       }},
      {"magic", [](RevrBuilder& b, std::vector<u8>*) { b.magic = 0x52555145; }},
      {"version", [](RevrBuilder& b, std::vector<u8>*) { b.version = 2; }},
  };
  RevrBuilder good;
  good.presets = {preset(1, 30.0f), preset(4)};
  // Shared by all cases, so damage done by one refused file would also show in the cases after it.
  rSoundReverb kept;
  ASSERT_TRUE(readInto(&kept, good.build()));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RevrBuilder b = good;
    c.breakIt(b, nullptr);
    std::vector<u8> file = b.build();
    c.breakIt(b, &file);
    ASSERT_TRUE(writeResource("bad/hall.revr_appl", text(file)));
    EXPECT_EQ(mpManager->requestResource(&rSoundReverb::DTI, "bad\\hall", 1), nullptr);
    EXPECT_FALSE(readInto(&kept, file));
    ASSERT_EQ(kept.getPresetNum(), 2u);
    EXPECT_EQ(kept.findPreset(1)->mDryWetMix, 30.0f);
  }
}
