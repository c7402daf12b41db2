// The combined post-filter pass: which filters it takes, what it writes into
// "CBCombinedFilter" and which technique it selects.
#include <gtest/gtest.h>

#include <bit>

#include <vector>

#include "engine/core/KxPropertyList.h"
#include "engine/core/KxStream.h"
#include "engine/model/sCamera.h"
#include "engine/render/nDrawScene.h"
#include "engine/render/rTexture.h"
#include "engine/render/sRender.h"
#include "engine/render/uColorCorrectFilter.h"
#include "engine/render/uBloomFilter.h"
#include "engine/render/uBlurFilter.h"
#include "engine/render/uHazeFilter.h"
#include "engine/render/uBokehFilter.h"
#include "engine/render/uDOFFilter.h"
#include "engine/render/uProjectionFilter.h"
#include "engine/render/uFilter.h"
#include "engine/render/uImagePlaneFilter.h"
#include "engine/render/uRadialBlurFilter.h"
#include "tests/engine/render/SceneTestSupport.h"
#include "tools/builders/KxTexBuilder.h"

namespace {

using kxtest::MfxBuilder;

// Counts the combined pass's calls to write its part of the constants.
template <class Base>
class Counted : public Base {
 public:
  void setShaderParam(cDraw*) override { ++mCalls; }
  u32 mCalls = 0;
};

// A correction that changes colours: red at half.
class uCountedColorCorrect : public Counted<uColorCorrectFilter> {
  KX_DECLARE_DTI(uCountedColorCorrect)
 public:
  uCountedColorCorrect(bool neutral = false) {
    if (!neutral) mColorMatrix.m[0][0] = 0.5f;
  }
};
KX_DEFINE_DTI(uCountedColorCorrect, uColorCorrectFilter, 0);
class uCountedBloom : public Counted<uBloomFilter> {
  KX_DECLARE_DTI(uCountedBloom)
};
KX_DEFINE_DTI(uCountedBloom, uBloomFilter, 0);
class uCountedBokeh : public Counted<uBokehFilter> {
  KX_DECLARE_DTI(uCountedBokeh)
};
KX_DEFINE_DTI(uCountedBokeh, uBokehFilter, 0);

class CombinedFilterTest : public kxtest::SceneFixture {
 protected:
  void SetUp() override {
    SceneFixture::SetUp();
    if (IsSkipped()) return;
    MfxBuilder b;
    addSceneObjects(b);
    b.addInputLayout("IASystemCopy", {{"POSITION", 0, 1, 4, 0}, {"TEXCOORD", 0, 1, 2, 16}});
    b.addInputLayout("IAFilter", {{"Position", 0, 1, 2, 0}, {"TexCoord", 0, 1, 2, 8}, {"TexCoord", 1, 1, 2, 16}});
    build(b);
  }
  // Flags 0-9 of "CBCombinedFilter": bFxaa, bColorCorrect, bImagePlane,
  // bBlurFilter, bRadialBlur, bBloom, bBokeh, bDOF, bProjection, bHaze.
  // The flags are bool members: integers in the buffer.
  std::vector<s32> flags() {
    const f32* b = slot("CBCombinedFilter");
    std::vector<s32> out;
    for (u32 i = 0; i < 10; ++i) out.push_back(std::bit_cast<s32>(b[i * 4]));
    return out;
  }
  const nDraw::Program* run(bool fxaa) {
    scene->update();
    scene->combineFilters(&draw, fxaa);
    return selectedProgram();
  }
  // Registers the two units again in address order, so that the later
  // registered one is also the one met later in the sorted list.
  template <class T>
  std::pair<T*, T*> inListOrder(T* a, T* b) {
    if (b < a) std::swap(a, b);
    scene->unregisterUnit(a);
    scene->unregisterUnit(b);
    scene->registerUnit(a);
    scene->registerUnit(b);
    return {a, b};
  }
  static constexpr s32 kUntouched = std::bit_cast<s32>(9.0f);  // the package's default
};

TEST_F(CombinedFilterTest, WithoutFiltersAndFxaaTheCopyTechniqueIsUsed) {
  ASSERT_NE(program("TFilter", "Copy"), nullptr);
  ASSERT_NE(program("TFilter", "Copy"), program("TFilter", "Other"));
  EXPECT_EQ(run(false), program("TFilter", "Copy"));
  EXPECT_EQ(flags()[0], 0);
  EXPECT_EQ(flags()[1], kUntouched);
}

TEST_F(CombinedFilterTest, ASingleFilterChoosesItsOwnTechnique) {
  struct Case {
    const char* name;
    u32 quality;
    bool bloom, bokeh, colorCorrect;
    bool neutral;  // the correction changes no colour
    const char* set;
    const char* technique;
    u32 calls;  // of the filters present
  } cases[] = {
      {"colour correct alone", ~0u, false, false, true, false, "TColorCorrectFilter", "Default", 1},
      {"a correction that changes no colour is the copy", ~0u, false, false, true, true, "TFilter", "Copy", 0},
      {"bloom alone", ~0u, true, false, false, false, "TBloomFilter", "Final", 1},
      {"bloom without its quality bit", ~0u & ~sScene::QUALITY_BLOOM, true, false, false, false, "TFilter", "Copy", 0},
      {"bokeh counts but has no technique of its own", ~0u, false, true, false, false, "TFilter", "Copy", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    scene->setVisualQuality(c.quality);
    std::vector<cUnit*> made;
    u32 calls = 0;
    uCountedBloom* bloom = c.bloom ? add(new uCountedBloom) : nullptr;
    uCountedBokeh* bokeh = c.bokeh ? add(new uCountedBokeh) : nullptr;
    uCountedColorCorrect* cc = c.colorCorrect ? add(new uCountedColorCorrect(c.neutral)) : nullptr;
    EXPECT_EQ(run(false), program(c.set, c.technique));
    if (bloom) calls += bloom->mCalls, made.push_back(bloom);
    if (bokeh) calls += bokeh->mCalls, made.push_back(bokeh);
    if (cc) calls += cc->mCalls, made.push_back(cc);
    EXPECT_EQ(calls, c.calls);
    const std::vector<s32> f = flags();
    EXPECT_EQ(f[0], 0);
    EXPECT_EQ(f[6], kUntouched);  // nothing beyond bFxaa is filled for a single filter
    for (cUnit* u : made) {
      units->removeUnit(u);
      delete u;
    }
  }
}

TEST_F(CombinedFilterTest, TwoFiltersOrFxaaUseTheCombinedTechnique) {
  add(new uCountedColorCorrect);
  EXPECT_EQ(run(true), program("TCombinedFilter", "Default"));
  EXPECT_EQ(flags(), (std::vector<s32>{1, 1, 0, 0, 0, 0, 0, 0, 0, 0}));

  add(new uCountedBloom);
  EXPECT_EQ(run(false), program("TCombinedFilter", "Default"));
  EXPECT_EQ(flags(), (std::vector<s32>{0, 1, 0, 0, 0, 1, 0, 0, 0, 0}));
}

TEST_F(CombinedFilterTest, OfOneTypeTheLaterFilterWinsUnlessItsPriorityIsLower) {
  auto [first, second] = inListOrder(add(new uCountedColorCorrect), add(new uCountedColorCorrect));
  first->setPriority(26000);
  second->setPriority(26000);
  run(false);
  EXPECT_EQ(first->mCalls, 0u);
  EXPECT_EQ(second->mCalls, 1u);

  first->setPriority(32768);  // the later one now has the lower priority
  run(false);
  EXPECT_EQ(first->mCalls, 1u);
  EXPECT_EQ(second->mCalls, 1u);
}

// The rule is applied in registration order: the newest of the highest
// priority wins, whichever of them the address-ordered list meets first.
TEST_F(CombinedFilterTest, OfOneTypeTheChoiceDoesNotDependOnListOrder) {
  for (bool olderFirst : {true, false}) {
    SCOPED_TRACE(olderFirst ? "older first in the list" : "newer first in the list");
    auto* a = add(new uCountedColorCorrect);
    auto* b = add(new uCountedColorCorrect);
    auto [low, high] = inListOrder(a, b);  // low is met first and registered first
    uCountedColorCorrect* older = olderFirst ? low : high;
    uCountedColorCorrect* newer = olderFirst ? high : low;
    if (!olderFirst) {  // register again so that the one met later is the older
      scene->unregisterUnit(low);
      scene->unregisterUnit(high);
      scene->registerUnit(high);
      scene->registerUnit(low);
    }
    ASSERT_LT(older->getSequence(), newer->getSequence());
    older->setPriority(2);
    newer->setPriority(1);
    run(false);
    EXPECT_EQ(older->mCalls, 1u);
    EXPECT_EQ(newer->mCalls, 0u);
    newer->setPriority(2);
    run(false);
    EXPECT_EQ(newer->mCalls, 1u);
    for (uCountedColorCorrect* f : {a, b}) {
      units->removeUnit(f);
      delete f;
    }
  }
}

TEST_F(CombinedFilterTest, AFilterThatNeverRegisteredLeavesTheListAlone) {
  auto* registered = add(new uCountedColorCorrect);
  const u32 count = scene->getFilterNum();
  scene->unregisterUnit(registered);
  ASSERT_EQ(scene->getFilterNum(), count - 1);
  {
    uColorCorrectFilter outsider;  // registers itself
    scene->unregisterUnit(&outsider);
    const u32 before = scene->getFilterNum();
    scene->unregisterUnit(&outsider);  // no longer in the list
    EXPECT_EQ(scene->getFilterNum(), before);
  }  // its destructor unregisters once more: nothing changes
  scene->registerUnit(registered);
  EXPECT_EQ(scene->getFilterNum(), count);
  run(false);
  EXPECT_EQ(registered->mCalls, 1u);
}

TEST_F(CombinedFilterTest, FiltersThatCannotApplyAreNotTaken) {
  auto* plane = new uImagePlaneFilter;  // no texture
  auto* blur = new uRadialBlurFilter;
  auto* projection = new uProjectionFilter;
  projection->mPass = 0;
  auto* hidden = new uCountedColorCorrect;
  auto* dof = new uDOFFilter;  // never combined
  for (cUnit* u : std::initializer_list<cUnit*>{plane, blur, projection, hidden, dof}) add(u);
  blur->mBlendRate = 0.0f;
  hidden->setDrawView(2);  // a viewport that is not visible
  EXPECT_EQ(run(false), program("TFilter", "Copy"));
  EXPECT_EQ(hidden->mCalls, 0u);

  // Each made able in turn is taken.
  blur->mBlendRate = 0.5f;
  // Alone, it too goes through the combined technique: its own technique
  // is the blur chain.
  for (bool fxaa : {false, true}) {
    EXPECT_EQ(run(fxaa), program("TCombinedFilter", "Default"));
    EXPECT_EQ(flags()[4], 1);
  }
  projection->mPass = 9;
  rTexture texture;
  texture.addState(cResource::STATE_LOADED);
  plane->setTexture(&texture);
  run(true);
  EXPECT_EQ(flags()[2], 0) << "a loaded texture that is not two-dimensional";
  KxTexBuilder t;
  t.data = {255, 255, 255, 255};
  const std::string bytes = t.build();
  KxMemoryStream stream(const_cast<char*>(bytes.data()), u32(bytes.size()), KxMemoryStream::READABLE);
  ASSERT_TRUE(texture.load(&stream));
  run(true);
  EXPECT_EQ(flags(), (std::vector<s32>{1, 0, 1, 0, 1, 0, 0, 0, 1, 0}));
  plane->mColor.w = 0.0f;
  run(true);
  EXPECT_EQ(flags()[2], 0);
  plane->setTexture(nullptr);
}

// The last draw the camera recorded, searched through its branches.
const cDraw::DrawCommand* lastDraw(const cDraw::Tag* tags, u32 count) {
  const cDraw::DrawCommand* found = nullptr;
  for (u32 i = 0; i < count; ++i) {
    const void* record = tags[i].record;
    if (cDraw::kindOf(record) == cDraw::KIND_BRANCH) {
      const auto* branch = static_cast<const cDraw::BranchCommand*>(record);
      if (const cDraw::DrawCommand* inner = lastDraw(branch->tags, branch->count)) found = inner;
    } else if (cDraw::kindOf(record) == cDraw::KIND_DRAW) {
      found = static_cast<const cDraw::DrawCommand*>(record);
    }
  }
  return found;
}

TEST_F(CombinedFilterTest, TheCameraBringsEachViewportToTheScreenThroughTheCombinedPass) {
  ASSERT_TRUE(render->getPrimaryScene()->getCombineFilter());
  KxPropertyList list;
  render->registerProperties(&list);
  KxProperty* fxaa = list.findProperty("mEnableFXAA");
  ASSERT_NE(fxaa, nullptr);
  camera->setViewportEnable(0, true);
  camera->setMainViewport(KxRect(0, 0, 64, 64));
  struct Case {
    const char* name;
    bool fxaa, colorCorrect;
    const char* set;
    const char* technique;
  } cases[] = {
      {"nothing to combine", false, false, "TFilter", "Copy"},
      {"FXAA alone", true, false, "TCombinedFilter", "Default"},
      {"one filter", false, true, "TColorCorrectFilter", "Default"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fxaa->setInteger(c.fxaa ? 1 : 0);
    uCountedColorCorrect* filter = c.colorCorrect ? add(new uCountedColorCorrect) : nullptr;
    scene->update();
    std::vector<cDraw::Tag> own(4096);
    cDraw context;
    context.begin(own.data(), u32(own.size()));
    context.setViewMask(1);
    camera->render(&context, render->getPrimaryScene());
    const u32 count = context.end();
    const cDraw::DrawCommand* quad = lastDraw(context.getTags(), count);
    ASSERT_NE(quad, nullptr);
    ASSERT_NE(quad->program, nullptr);
    EXPECT_EQ(quad->program->program, program(c.set, c.technique));
    if (filter) {
      EXPECT_EQ(filter->mCalls, 1u);
      units->removeUnit(filter);
      delete filter;
    }
  }
}

}  // namespace
