/*
 * Loads small preset tables and checks their fields, the lookup by id and the refusal of damaged
 * files. EqurBuilder produces the bytes, which reach the table either directly through readInto or
 * from a written file through the resource manager. The tests that need no files use plain TEST;
 * the others use the fixture for its manager and resource folder. Lookups are compared by address
 * with getPreset, so they show which record was found and not just that its values match.
 */
#include "engine/sound/rSoundEQ.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/KxPropertyList.h"
#include "engine/core/KxStream.h"
#include "tests/support/KxResourceFixture.h"
#include "tools/builders/EqurBuilder.h"

namespace {

using kxtest::EqurBuilder;
using kxtest::EqurPreset;

std::string text(const std::vector<u8>& b) { return std::string(b.begin(), b.end()); }

bool readInto(rSoundEQ* table, std::vector<u8> bytes) {
  KxMemoryStream in(bytes.data(), u32(bytes.size()), KxMemoryStream::READABLE);
  return table->load(&in);
}

EqurPreset preset(s32 id, u32 category = 0) {
  EqurPreset p;
  p.id = id;
  p.category = category;
  return p;
}

class SoundEQTest : public KxResourceFixture {};

}  // namespace

TEST_F(SoundEQTest, PresetsLoadThroughTheManager) {
  EqurBuilder b;
  b.keptWord = 0xA1B2C3D4;
  b.presets = {{2, 1, 0x101, 1, 500, -3.5f, 1.2f}, {0, 3, 0x100, 2, 8000, 6.0f, 0.5f}};
  ASSERT_TRUE(writeResource("sound/eq.equr", text(b.build())));
  auto* t = static_cast<rSoundEQ*>(mpManager->requestResource(&rSoundEQ::DTI, "sound\\eq", 1));
  ASSERT_NE(t, nullptr);
  EXPECT_STREQ(t->getExtension(), "equr");
  ASSERT_EQ(t->getPresetNum(), 2u);
  // Ids 2 and 0 sit at elements 0 and 1, so a lookup that took the id for a position would not
  // return the right preset.
  const rSoundEQ::cEQData* p = t->findPreset(2);
  ASSERT_EQ(p, t->getPreset(0));
  EXPECT_EQ(p->mId, 2u);
  EXPECT_EQ(p->mCategory, 1u);
  EXPECT_TRUE(p->mEnable);  // only the low byte counts
  EXPECT_EQ(p->mType, 1u);
  EXPECT_EQ(p->mFreq, 500u);
  EXPECT_EQ(p->mGain, -3.5f);
  EXPECT_EQ(p->mQ, 1.2f);
  p = t->findPreset(0);
  ASSERT_EQ(p, t->getPreset(1));
  EXPECT_FALSE(p->mEnable);
  EXPECT_EQ(p->mCategory, 3u);
  EXPECT_EQ(p->mFreq, 8000u);
  const u8 header[8] = {'E', 'Q', 'U', 'R', 1, 0, 2, 0};
  EXPECT_EQ(std::vector<u8>(t->getHeader(), t->getHeader() + 8), std::vector<u8>(header, header + 8));
  EXPECT_EQ(t->getHeaderWord(), 0xA1B2C3D4u);
  // There is no writer.
  u8 buffer[256];
  KxMemoryStream out(buffer, sizeof buffer, KxMemoryStream::WRITABLE);
  EXPECT_FALSE(t->save(&out));
  t->release();
}

TEST(rSoundEQ, APresetStartsWithItsDefaultsAndNamesItsProperties) {
  rSoundEQ::cEQData d;
  EXPECT_EQ(d.mId, ~0u);
  EXPECT_EQ(d.mCategory, 0u);
  EXPECT_FALSE(d.mEnable);
  EXPECT_EQ(d.mType, 1u);
  EXPECT_EQ(d.mFreq, 2000u);
  EXPECT_EQ(d.mGain, 0.0f);
  EXPECT_EQ(d.mQ, 0.7f);
  KxPropertyList list;
  d.registerProperties(&list);
  const std::vector<std::string> names = {"mId", "mCategory", "mEnable", "mType", "mFreq", "mGain", "mQ"};
  std::vector<std::string> got;
  for (KxProperty* p = list.getFirst(); p; p = p->getNewer()) got.push_back(p->getName());
  EXPECT_EQ(got, names);
}

TEST(rSoundEQ, TheIdIndexFindsTheLaterDuplicateAndSearchesHugeIds) {
  struct Lookup {
    s32 id;
    s32 element;  // -1: none
  };
  struct Case {
    const char* name;
    std::vector<s32> ids;
    u32 indexNum;
    std::vector<Lookup> lookups;
  };
  // The index has a slot for each id up to the highest, so ids 5, 1, 5 need 6 slots, and id 5
  // leads to element 2. With huge ids it stays at 4 slots; 70000 and 0x7FFFFFFF lie beyond them
  // and have to be searched for, and there too the later 70000, element 3, wins over element 1. Id
  // -1 is the ~0u that an unset preset starts with, so it is not found even when a record carries
  // it.
  const Case cases[] = {
      {"no presets", {}, 1, {{0, -1}, {-1, -1}}},
      {"two with id 5", {5, 1, 5}, 6, {{5, 2}, {1, 1}, {3, -1}, {6, -1}}},
      {"id -1 is none", {-1, 2}, 3, {{-1, -1}, {2, 1}}},
      // One slot per id up to 2^31 would be gigabytes.
      {"huge ids", {3, 70000, 0x7FFFFFFF, 70000}, 4, {{70000, 3}, {0x7FFFFFFF, 2}, {65536, -1}, {3, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EqurBuilder b;
    for (s32 id : c.ids) b.presets.push_back(preset(id));
    rSoundEQ t;
    ASSERT_TRUE(readInto(&t, b.build()));
    EXPECT_EQ(t.getPresetNum(), c.ids.size());
    ASSERT_EQ(t.getIndexNum(), c.indexNum);
    // Even an empty table has one slot, which must hold NO_ENTRY so that a lookup of id 0 finds
    // nothing.
    if (c.ids.empty()) {
      EXPECT_EQ(t.getIndex()[0], rSoundEQ::NO_ENTRY);
    }
    for (const Lookup& l : c.lookups)
      EXPECT_EQ(t.findPreset(l.id), l.element < 0 ? nullptr : t.getPreset(u32(l.element))) << "id " << l.id;
  }
}

TEST_F(SoundEQTest, ABrokenFileFailsAndAKeptTableStays) {
  // Called once on the builder (no file yet), then on the built file.
  using Break = std::function<void(EqurBuilder&, std::vector<u8>*)>;
  const struct {
    const char* name;
    Break breakIt;
  } cases[] = {
      {"fewer records than the count", [](EqurBuilder& b, std::vector<u8>*) { b.countField = 3; }},
      {"the last record cut", [](EqurBuilder&, std::vector<u8>* f) {
         if (f) f->pop_back();
       }},
      {"the header cut", [](EqurBuilder&, std::vector<u8>* f) {
         if (f) f->resize(11);
       }},
      {"magic", [](EqurBuilder& b, std::vector<u8>*) { b.magic = 0x52564552; }},
      {"version", [](EqurBuilder& b, std::vector<u8>*) { b.version = 2; }},
  };
  EqurBuilder good;
  good.presets = {preset(1, 2), preset(4, 0)};
  rSoundEQ kept;
  ASSERT_TRUE(readInto(&kept, good.build()));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EqurBuilder b = good;
    c.breakIt(b, nullptr);
    std::vector<u8> file = b.build();
    // This call is for the breaks that cut bytes. Those that change the builder only set the same
    // field again, which no longer reaches the built file.
    c.breakIt(b, &file);
    ASSERT_TRUE(writeResource("bad/eq.equr", text(file)));
    EXPECT_EQ(mpManager->requestResource(&rSoundEQ::DTI, "bad\\eq", 1), nullptr);
    EXPECT_FALSE(readInto(&kept, file));
    ASSERT_EQ(kept.getPresetNum(), 2u);
    // Category 2 belongs to preset 1 of the good table, so it shows that the failed load left the
    // old records in place.
    EXPECT_EQ(kept.findPreset(1)->mCategory, 2u);
  }
}
