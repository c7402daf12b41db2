// The bundle's effect files: every listed texture, animation, vertex list,
// null-point file and effect list loads from the built bundle, and the list's
// entry takes the bundle's texture and animation and is ready; bad lines are
// refused with their number.
#include "tools/bundle/KxEffectSample.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/core/NativeFileSystem.h"
#include "engine/core/sResource.h"
#include "engine/effect/rEffect2D.h"
#include "engine/effect/rEffectAnim.h"
#include "engine/effect/rEffectList.h"
#include "engine/effect/rVertices.h"
#include "engine/framework/sMain.h"
#include "engine/render/rTexture.h"
#include "engine/render/sRender.h"
#include "tests/engine/render/RenderTestEnvironment.h"
#include "tests/support/KxTestFileRoot.h"

namespace {

TEST(EffectSampleBundle, EveryListedEffectFileLoadsFromTheBundle) {
  KX_REQUIRE_GL();
  KxEffectSamples want;
  std::string error;
  ASSERT_TRUE(kxParseEffectSamples(KxTestFileRoot::readFile(std::string(KX_DATA_FOLDER) + "/effects.txt"), &want,
                                   &error))
      << error;
  ASSERT_FALSE(want.lists.empty());
  nativeSetResourceRoot(KX_BUNDLE_FOLDER);
  auto* main = new sMain;
  auto* render = new sRender;
  auto* resources = new sResource();
  auto get = [&](const KxDTI* type, const std::string& path) {
    return resources->requestResource(type, path.c_str(), sResource::REQUEST_NOW);
  };
  for (const auto& t : want.textures) {
    SCOPED_TRACE(t.path);
    auto* r = static_cast<rTexture*>(get(&rTexture::DTI, t.path));
    ASSERT_NE(r, nullptr) << "not in the bundle";
    EXPECT_EQ(r->getWidth(), t.file.width);
    r->release();
  }
  for (const auto& a : want.animations) {
    SCOPED_TRACE(a.path);
    auto* r = static_cast<rEffectAnim*>(get(&rEffectAnim::DTI, a.path));
    ASSERT_NE(r, nullptr) << "not in the bundle";
    EXPECT_EQ(r->getFrameNum(0), a.file.animations[0].frames.size());
    r->release();
  }
  for (const auto& v : want.vertices) {
    SCOPED_TRACE(v.path);
    auto* r = static_cast<rVertices*>(get(&rVertices::DTI, v.path));
    ASSERT_NE(r, nullptr) << "not in the bundle";
    ASSERT_EQ(r->getVertexNum(), v.file.vertices.size());
    EXPECT_EQ(r->getVertex(1).x, v.file.vertices[1].x);
    r->release();
  }
  for (const auto& n : want.nulls) {
    SCOPED_TRACE(n.path);
    auto* r = static_cast<rNulls*>(get(&rNulls::DTI, n.path));
    ASSERT_NE(r, nullptr) << "not in the bundle";
    EXPECT_EQ(r->getNullsCount(), n.file.records.size());
    r->release();
  }
  for (const auto& l : want.lists) {
    SCOPED_TRACE(l.path);
    auto* r = static_cast<rEffectList*>(get(&rEffectList::DTI, l.path));
    ASSERT_NE(r, nullptr) << "not in the bundle";
    ASSERT_EQ(r->getListNum(), l.file.entries.size());
    EXPECT_EQ(r->getJointNum(), l.file.joints.size());
    for (u32 i = 0; i < r->getListNum(); ++i) {
      const rEffectList::cEntryResource* e = r->getEntryResource(i);
      EXPECT_TRUE(rEffectList::isEntryReady(e)) << "entry " << i << " flags " << e->mLoadFlags;
      const u8 type = l.file.entries[i].type;
      if (type == 9) continue;  // a filter entry names no texture
      // A model entry shows its model instead of a texture.
      if (type == 5) {
        EXPECT_NE(e->mpModel, nullptr);
        continue;
      }
      // Lines show nothing but their colour; the others their texture.
      EXPECT_EQ(e->mpTexture[0] != nullptr, type != 4);
      // Entries that name an animation have it; the polygons and ribbons name none.
      const auto& draw = l.file.entries[i].draw;
      // The lens flare keeps its paths at its own offsets.
      const u32 animAt = l.file.entries[i].type == 7 ? nEffectList::DRAW_T7_ANIM_PATH : nEffectList::DRAW_ANIM_PATH;
      if (draw && draw->bytes.size() > animAt && draw->bytes[animAt])
        EXPECT_NE(e->mpAnim, nullptr);
      else
        EXPECT_EQ(e->mpAnim, nullptr);
    }
    r->release();
  }
  ASSERT_FALSE(want.effects2d.empty());
  for (const auto& e : want.effects2d) {
    SCOPED_TRACE(e.path);
    auto* r = static_cast<rEffect2D*>(get(&rEffect2D::DTI, e.path));
    ASSERT_NE(r, nullptr) << "not in the bundle";
    ASSERT_EQ(r->getListNum(), e.file.entries.size());
    for (u32 i = 0; i < r->getListNum(); ++i)
      EXPECT_TRUE(rEffect2D::isEntry2DReady(r->getEntryResource(i))) << "entry " << i;
    r->release();
  }
  EXPECT_EQ(resources->getResourceCount(), 0u);
  delete resources;
  render->getRing().drain();
  delete render;
  delete main;
  nativeSetResourceRoot(nullptr);
}

TEST(EffectSampleBundle, BadLinesAreRefusedWithTheirNumber) {
  struct Row {
    const char* text;
    const char* line;
  } rows[] = {
      {"texture a 16 16 2 2 1 2 3 4\n", "line 1"},                      // too few colours
      {"texture a 15 16 2 2 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n", "line 1"},  // not whole cells
      {"animation a 2 2 16\n", "line 1"},
      {"vertices a 1 2\n", "line 1"},
      {"vertices a\n", "line 1"},
      {"nulls a 1 300\n", "line 1"},
      {"joint\n", "line 1"},
      {"list a 60\nbillboard 0 t a\n", "line 2"},                    // no joint 0
      {"list a 0\n", "line 1"},
      {"list a 60\njoint\nbillboard 0 t\n", "line 3"},
      {"# fine\nsparkle a\n", "line 2"},
      {"sprite2d t a 4 1\n", "line 1"},                              // no 2D effect yet
      {"effect2d a 60\nsprite2d t a 0 1\n", "line 2"},               // an empty pool
      {"effect2d a 60\nlist b 60\nsprite2d t a 4 1\n", "line 3"},  // the list ended the 2D effect
      {"effect2d a 60\nsprite2d t a 4 1 -2\n", "line 2"},            // a negative size
      {"ribbon2d t a 9 64 4 0 40\n", "line 1"},                       // no 2D effect yet
      {"effect2d a 60\nribbon2d t a 1 64 4 0 40\n", "line 2"},       // one point is no line
      {"effect2d a 60\nribbon2d t a 9 64 4 0\n", "line 2"},          // no y
      {"list a 60\njoint\nbillboard 0 t a 12 60 4\n", "line 3"},    // sparks without their life
      {"list a 60\njoint\nbillboard 0 t a 0 60 4 8 40 8\n", "line 3"},  // sparks of no size
      {"list a 60\njoint\nfilter 0 1 1 1\n", "line 3"},               // no strength
      {"list a 60\nfilter 0 1 1 1 1\n", "line 2"},                   // no joint 0
      {"list a 60\njoint\npolygon 0 t 20 12 4 30 0\n", "line 3"},         // no lit flag
      {"list a 60\njoint\npolygon 0 t 20 12 6 30 0 0\n", "line 3"},       // no plane of code 6
      {"list a 60\njoint\npolygon 0 t 0 12 4 30 0 0\n", "line 3"},        // no width
      {"polygon 0 t 20 12 4 30 0 0\n", "line 1"},                          // no list yet
      {"ribbon 0 t 4 120 8 0\n", "line 1"},                          // no list yet
      {"list a 60\njoint\nribbon 0 t 1 120 8 0\n", "line 3"},      // one point is no ribbon
      {"list a 60\njoint\nribbon 0 t 4 120 0 0\n", "line 3"},      // a ribbon of no width
      {"list a 60\njoint\nline 0 4 120\n", "line 3"},              // no height
      {"list a 60\njoint\ntexline 0 t a 1 120 0\n", "line 3"},      // one point is no line
      {"list a 60\njoint\ntexline 0 t 4 120 0\n", "line 3"},        // no animation path
      {"list a 60\njoint\ntrail 0 t 1 2 4 60 8\n", "line 3"},       // one point is no trail
      {"list a 60\njoint\ntrail 0 t 8 0 4 60 8\n", "line 3"},       // no interval
      {"list a 60\njoint\ntrail 0 t 8 2 4 60 0\n", "line 3"},       // no width
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text);
    KxEffectSamples out;
    std::string error;
    EXPECT_FALSE(kxParseEffectSamples(r.text, &out, &error));
    EXPECT_EQ(error.rfind(r.line, 0), 0u) << error;
  }
}

}  // namespace
