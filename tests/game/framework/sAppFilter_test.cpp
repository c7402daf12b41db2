// The game's filters: created on the filter line, presets, the sepia fade,
// reset, and the state kept in the save data.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/render/rTexture.h"
#include "game/framework/sAppFilter.h"
#include "game/framework/sAppUnit.h"
#include "tests/support/KxResourceFixture.h"
#include "tools/builders/KxTexBuilder.h"

namespace {

class AppFilterTest : public KxResourceFixture {
 protected:
  void SetUp() override {
    KxResourceFixture::SetUp();
    // A white texture of 2 x 2 pixels at 4 bytes each, 16 bytes of 255. It must be on disk before
    // createFilters(), as the image plane filters use it.
    KxTexBuilder white;
    white.width = white.height = 2;
    white.data.assign(16, 255);
    ASSERT_TRUE(writeNative("system/texture/NullWhite.tex", white.build()));
    // The unit system comes first, because createFilters() puts the filters on one of its lines;
    // TearDown deletes them the other way round.
    units = new sAppUnit;
    filters = new sAppFilter;
    filters->createFilters();
  }
  void TearDown() override {
    delete filters;
    delete units;
    KxResourceFixture::TearDown();
  }
  uAppColorCorrectFilter* cc(u32 i) { return filters->getColorCorrectFilter(i); }
  // Reads one of a corrector's three factors, any vector number above 1 giving the third. The
  // fourth component is filled in as 0 here and is not read from the filter.
  static KxVector4 param(uAppColorCorrectFilter* f, u32 corrector, u32 vector) {
    const uColorCorrectFilter::Corrector* c = f->getCorrector(corrector);
    const KxVector3& v = vector == 0 ? c->mFactor : vector == 1 ? c->mFactor2 : c->mFactor3;
    return KxVector4(v.x, v.y, v.z, 0);
  }
  // Bit i stands for corrector i, so corrector 1 acting alone gives 2. One that is enabled but has
  // type 0 does not count.
  static u32 enabled(uAppColorCorrectFilter* f) {
    u32 mask = 0;
    for (u32 i = 0; i < uColorCorrectFilter::CORRECTOR_MAX; ++i)
      if (f->getCorrector(i)->mEnable && f->getCorrector(i)->mType != 0) mask |= 1u << i;  // the ones that act
    return mask;
  }

  sAppUnit* units = nullptr;
  sAppFilter* filters = nullptr;
};

TEST_F(AppFilterTest, FourFiltersLiveOnTheFilterLineAndOnlyTheFirstOfEachRuns) {
  // Ordered so that the first filter of each kind has an even index, which is what the i % 2 test
  // below uses.
  cUnit* made[4] = {cc(0), cc(1), filters->getImagePlaneFilter(0), filters->getImagePlaneFilter(1)};
  for (u32 i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    ASSERT_NE(made[i], nullptr);
    EXPECT_EQ(made[i]->getMoveLine(), sAppUnit::LINE_FILTER);
    EXPECT_EQ(made[i]->getUnitGroup(), 1ull << sAppUnit::GROUP_STATIC | 1);  // and "SystemFilter"
    const bool first = i % 2 == 0;
    // The second filter of each kind exists but neither moves nor draws.
    EXPECT_EQ((made[i]->getFlags() & cUnit::FLAG_MOVE) != 0, first);
    EXPECT_EQ(made[i]->getTrans(), first);
  }
  EXPECT_EQ(cc(0)->getIndex(), 0u);
  EXPECT_EQ(cc(1)->getIndex(), 1u);
  EXPECT_EQ(cc(0)->getCombineType(), u32(uFilter::COMBINE_COLOR_CORRECT));
  for (u32 i = 0; i < 2; ++i) {
    rTexture* t = filters->getImagePlaneFilter(i)->getTexture();
    ASSERT_NE(t, nullptr);
    EXPECT_STREQ(t->getPath(), "system\\texture\\NullWhite");
  }
  cc(0)->setup();
  EXPECT_EQ(cc(0)->getPriority(), 26000u);
}

TEST_F(AppFilterTest, PresetsSetTheirCorrector) {
  struct Case {
    u32 type;
    u32 enabledMask;
    u32 corrector;
    u32 correctorType;
  } cases[] = {{1, 1u << 0, 0, 4}, {2, 1u << 1, 1, 14}, {3, 1u << 2, 2, 6}, {4, 1u << 3, 3, 16}, {0, 0, 0, 0}};
  auto* f = cc(0);
  // All cases run on one filter without a reset, so each also shows that the new preset switches
  // off the corrector of the one before. Preset n uses corrector n - 1, and preset 0 none.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    f->setType(c.type);
    EXPECT_EQ(f->getPreset(), c.type);
    EXPECT_EQ(enabled(f), c.enabledMask);
    EXPECT_EQ(f->getCorrector(c.corrector)->mType, c.correctorType);
  }
  // The loop ended on preset 0, so this is a real change and is not ignored as a repeat.
  f->setType(2);
  EXPECT_EQ(param(f, 1, 2), KxVector4(1.05f, 0.95f, 0.8f, 0));
  f->setType(7);  // not a preset: only the number changes
  EXPECT_EQ(f->getPreset(), 7u);
  // Corrector 1 still acts, left over from preset 2.
  EXPECT_EQ(enabled(f), 1u << 1);
}

TEST_F(AppFilterTest, ARepeatedPresetOrTheSecondFilterChangesNothing) {
  auto* f = cc(0);
  f->setType(2);
  // Altered by hand, so that a preset applied a second time would give itself away by overwriting
  // it.
  f->getCorrector(1)->mFactor = KxVector3(0.3f, 0.3f, 0.3f);
  f->setType(2);
  EXPECT_EQ(param(f, 1, 0), KxVector4(0.3f, 0.3f, 0.3f, 0));
  // The second filter ignores the call altogether: even its preset number stays 0.
  cc(1)->setType(3);
  EXPECT_EQ(cc(1)->getPreset(), 0u);
  EXPECT_EQ(enabled(cc(1)), 0u);
}

TEST_F(AppFilterTest, TheSepiaFadeMovesThePresetsFirstVector) {
  struct Case {
    u32 preset;
    f32 x;
    u32 corrector;
    // The same value is expected in all three components. For preset 2, progress 1 gives 0.1 and
    // progress 0 gives 0.5.
    f32 value;
  } cases[] = {{2, 1.0f, 1, 0.1f}, {2, 0.0f, 1, 0.5f}, {1, 0.5f, 0, 0.25f}, {3, 0.0f, 2, 0.5f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.preset);
    auto* f = cc(0);
    // For the second case this is a repeat and does nothing, so the step from 0.1 back to 0.5 is
    // the work of setSepiaProgress().
    f->setType(c.preset);
    f->setSepiaProgress(c.x);
    const KxVector4 v = param(f, c.corrector, 0);
    EXPECT_FLOAT_EQ(v.x, c.value);
    EXPECT_FLOAT_EQ(v.y, c.value);
    EXPECT_FLOAT_EQ(v.z, c.value);
    EXPECT_EQ(v.w, 0.0f);
  }
}

TEST_F(AppFilterTest, ResetAndTheSavedStateRestoreThePresets) {
  cc(0)->setType(2);
  u8 saved[sAppFilter::STATE_SIZE];
  filters->saveState(saved);
  // An index and a preset for each filter: filter 0 with preset 2, then filter 1 with preset 0.
  // The bytes are compared directly, so the saved words must have the machine's own byte order.
  const u32 expected[4] = {0, 2, 1, 0};
  EXPECT_EQ(std::memcmp(saved, expected, sizeof expected), 0);

  filters->resetColorCorrect();
  EXPECT_EQ(cc(0)->getPreset(), 0u);
  EXPECT_EQ(enabled(cc(0)), 0u);
  cc(0)->setType(0);  // already 0: no change
  EXPECT_EQ(enabled(cc(0)), 0u);

  // The filter is at preset 0 with no corrector acting, so both the number and the corrector seen
  // below come from the saved bytes.
  filters->restoreState(saved);
  EXPECT_EQ(cc(0)->getPreset(), 2u);
  EXPECT_EQ(enabled(cc(0)), 1u << 1);
  EXPECT_EQ(cc(1)->getPreset(), 0u);
}

}  // namespace
