// The paintable evidence model on the game's main system: the brush and its
// counters on the mask and answer map, the setters, the sequence bits that
// switch parts, and picking the nearest shown triangle of a model.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/model/sCamera.h"
#include "engine/render/nDrawTexture.h"
#include "game/investigation/uModelExt.h"
#include "tests/game/framework/GameModelFrameRoad.h"
#include "tools/builders/KxTexBuilder.h"

namespace {

using kxtest::ModBuilder;
using kxtest::ModPrimitive;
using kxtest::MrlBuilder;

constexpr u32 kMask = 64;
constexpr u8 kGrey[3] = {128, 128, 128};
constexpr u32 kTexCoordAt = 24;  // float2 after position and normal

// Puts a paintable unit on a square and gives the tests direct access to its two maps. The mask
// holds one byte per pixel and is reached through a texture lock; the answer map holds two bytes
// per pixel in plain memory. Writing to either one this way bypasses the unit's counters, so a
// test that depends on them sets them itself.
class ModelExtTest : public kxtest::GameModelFrameRoad {
 protected:
  void SetUp() override { startWithEnginePackage(); }

  // Material "surface" as a decal (or plain) material of model `name`,
  // with an albedo map of that width when `albedoWidth` is not 0.
  void writeMaterial(const char* name, bool decal, u32 albedoWidth = 0) {
    const sShader* shader = sShader::get();
    MrlBuilder f;
    f.setIdentity(shader->getIdentity());
    kxtest::MrlMaterial m =
        MrlBuilder::flatColour("surface", shader->getConstantBufferSize(shader->getHandle("CBMaterial")), kGrey);
    if (decal) m.className = "nDraw::MaterialNonSkinDecalVCExt";
    if (albedoWidth) {
      KxTexBuilder t;
      t.width = albedoWidth;
      t.height = 8;
      // Four bytes a pixel over 8 rows: a width of 16 gives 512 bytes.
      t.data.assign(size_t(albedoWidth) * 8 * 4, 200);
      const std::string tex = std::string("albedo_") + name;
      ASSERT_TRUE(root.write("nativeIOS/model/" + tex + ".tex", t.build()));
      f.addTexture(kxtest::MrlTexture{"rTexture", "model\\" + tex});
      kxtest::MrlEntry e;
      e.kind = 2;
      e.slot = "tAlbedoMap";
      // Texture numbers in an entry count from 1, so this names the single texture added above.
      e.texture = 1;
      m.entries.push_back(e);
    }
    f.addMaterial(m);
    const std::vector<u8> mrl = f.build();
    ASSERT_TRUE(root.write(std::string("nativeIOS/model/") + name + ".mrl", std::string(mrl.begin(), mrl.end())));
  }

  // A unit over a square whose texture coordinates run 0-1 across it, with
  // a mask of kMask pixels and an empty answer map.
  uModelExt* maskedModel(bool decal = true) {
    writeMaterial("masked", decal);
    rModel* model = loadSquare("masked", 10.0f, [](ModBuilder& mod, u32 stride) {
      const f32 uv[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
      for (u32 i = 0; i < 4; ++i) std::memcpy(&mod.vertexData[i * stride + kTexCoordAt], uv[i], 8);
    });
    if (!model) return nullptr;
    auto* u = new uModelExt;
    u->mMaskOnly = true;
    // The size has to be set before the frame below, since the tests expect both maps to exist at
    // this size once that frame has run.
    u->setMaskMapSize(kMask);
    place(model, 50.0f, 1, u);
    frame();
    return u;
  }

  // Rows are pitch bytes apart, which may be more than the width, so the offset must not be worked
  // out from the mask size. The pointer is good only until the texture is unlocked.
  static u8* pixel(nDraw::Texture*, u32 x, u32 y, nDraw::Texture::LockRecord* lock) {
    return lock->pData + u64(y) * lock->pitch + x;
  }
  static u8 maskAt(uModelExt* u, u32 x, u32 y) {
    nDraw::Texture* t = u->getMaskMap();
    nDraw::Texture::LockRecord* lock = t->lock(nDraw::LOCK_READ, 0);
    const u8 v = *pixel(t, x, y, lock);
    t->unlock();
    return v;
  }
  static void setMask(uModelExt* u, u32 x, u32 y, u8 v) {
    nDraw::Texture* t = u->getMaskMap();
    nDraw::Texture::LockRecord* lock = t->lock(nDraw::LOCK_WRITE, 0);
    *pixel(t, x, y, lock) = v;
    t->unlock();
  }
  static u32 nonZero(uModelExt* u) {
    nDraw::Texture* t = u->getMaskMap();
    nDraw::Texture::LockRecord* lock = t->lock(nDraw::LOCK_READ, 0);
    u32 n = 0;
    for (u32 y = 0; y < kMask; ++y)
      for (u32 x = 0; x < kMask; ++x) n += *pixel(t, x, y, lock) != 0;
    t->unlock();
    return n;
  }
  static void setAnswer(uModelExt* u, u32 x, u32 y, u8 value, u8 print) {
    // A cell is the answer value followed by the print number, with rows packed to the mask size.
    // Pixel (20, 20) of a 64 mask starts at (20 * 64 + 20) * 2 = 2600.
    u8* cell = const_cast<u8*>(u->getAnsMap()) + (u64(y) * u->getMaskMapSize() + x) * 2;
    cell[0] = value;
    cell[1] = print;
  }
  // The texture coordinate of a mask pixel's corner.
  static f32 at(u32 p) { return (f32(p) + 0.25f) / f32(kMask); }
};

TEST_F(ModelExtTest, TheSettersKeepTheirRanges) {
  uModelExt u;
  struct Size {
    u32 value;
    u32 kept;
  } sizes[] = {{12, 12}, {4, 12}, {1536, 12}, {256, 256}, {24, 256}, {2048, 256}, {1024, 1024}};
  // One unit runs through the whole table, so a refused size must leave the previous one standing:
  // 24 comes after 256 and the getter still returns 256.
  for (const Size& c : sizes) {
    u.setMaskMapSize(c.value);
    EXPECT_EQ(u.getMaskMapSize(), c.kept) << c.value;
  }
  // Base alpha is clamped to 0-1 rather than refused, and mTransparency follows it.
  u.setBaseAlpha(1.5f);
  EXPECT_EQ(u.mBaseAlpha, 1.0f);
  EXPECT_EQ(u.mTransparency, 1.0f);
  u.setBaseAlpha(-0.5f);
  EXPECT_EQ(u.mBaseAlpha, 0.0f);
  EXPECT_EQ(u.mTransparency, 0.0f);
  u.setUpdateRange(0);
  u.setViweportNo(3);
  u.setMaskTarget(2);
  u.setBakeTarget(2);
  EXPECT_EQ(u.getUpdateRange(), 10u);
  EXPECT_EQ(u.getViweportNo(), 0u);
  EXPECT_EQ(u.getMaskTarget(), 0u);
  EXPECT_EQ(u.getBakeTarget(), 1u);
  EXPECT_EQ(u.Paint[1], -1) << "no answer map built yet";
  EXPECT_EQ(u.Powder[25], -1);
}

// Takes one print pixel through its full cycle. Dusting sets the mask to 255 and adds to Powder;
// removing lowers the mask to the answer value, moves the count from Powder to Paint and marks the
// cell revealed; dusting again undoes that.
TEST_F(ModelExtTest, DustingAndRemovingAtAPrintPixelMoveItsCounters) {
  uModelExt* u = maskedModel();
  ASSERT_NE(u, nullptr);
  ASSERT_NE(u->getAnsMap(), nullptr);
  ASSERT_NE(u->getMaskMap(), nullptr);
  setAnswer(u, 20, 20, 200, 1);
  // The answer was written straight into the map, so the print's two counters are set by hand to
  // start from a known zero.
  u->Paint[1] = u->Powder[1] = 0;
  EXPECT_EQ(u->paintAt(0, at(20), at(20), uModelExt::MODE_DUST), 0u);
  EXPECT_EQ(maskAt(u, 20, 20), 255);
  EXPECT_EQ(u->Powder[1], 1);
  EXPECT_TRUE(u->mRemain);
  const u32 remain = u->mRemainNum;
  // mRemainNum counts the mask pixels that are not 0, including the neighbours the brush covered,
  // not just the print pixel.
  EXPECT_EQ(remain, nonZero(u));
  u->paintAt(0, at(20), at(20), uModelExt::MODE_DUST);
  EXPECT_EQ(u->Powder[1], 1) << "a second stroke changes no counter";
  EXPECT_EQ(u->mRemainNum, remain);

  // Only a positive result is asked for, because the default removal brush may take more than the
  // centre pixel.
  EXPECT_GT(u->paintAt(0, at(20), at(20), uModelExt::MODE_REMOVE), 0u);
  EXPECT_FALSE(u->mRemain);
  EXPECT_EQ(maskAt(u, 20, 20), 200);
  EXPECT_EQ(u->Paint[1], 1);
  EXPECT_EQ(u->Powder[1], 0);
  // The revealed flag shares the byte with the print number, so a reader has to mask it off to get
  // the number 1 back.
  EXPECT_EQ(u->getAnsMap()[(20 * kMask + 20) * 2 + 1], 1 | uModelExt::ANS_REVEALED);
  u->paintAt(0, at(20), at(20), uModelExt::MODE_REMOVE);
  EXPECT_EQ(maskAt(u, 20, 20), 200) << "a print pixel never goes below its answer";
  EXPECT_EQ(u->Paint[1], 1);
  // Dusting a revealed pixel covers it again.
  u->paintAt(0, at(20), at(20), uModelExt::MODE_DUST);
  EXPECT_EQ(u->Paint[1], 0);
  EXPECT_EQ(u->Powder[1], 1);
  EXPECT_EQ(u->getAnsMap()[(20 * kMask + 20) * 2 + 1], 1);
}

TEST_F(ModelExtTest, RemovingOffThePrintsTakesThePowderOffEntirely) {
  uModelExt* u = maskedModel();
  ASSERT_NE(u, nullptr);
  u->setUpdateRangeSub(1);  // the centre alone
  setMask(u, 5, 6, 10);
  // setMask does not touch the counter, so it is brought in line with the one powdered pixel; the
  // removal then takes it to 0.
  u->mRemainNum = 1;
  // The answer here is 0, so there is no floor to stop at and the 10 goes to 0 in one stroke. The
  // result is 1 for the pixel cleared and 0 when the stroke is repeated.
  EXPECT_EQ(u->paintAt(0, at(5), at(6), uModelExt::MODE_REMOVE), 1u);
  EXPECT_EQ(maskAt(u, 5, 6), 0);
  EXPECT_EQ(u->mRemainNum, 0u);
  EXPECT_EQ(u->paintAt(0, at(5), at(6), uModelExt::MODE_REMOVE), 0u) << "nothing left to take";
}

TEST_F(ModelExtTest, TheBrushIsADiscOrWithoutFadeItsWholeSquareAndStopsAtTheMaskEdges) {
  uModelExt* u = maskedModel();
  ASSERT_NE(u, nullptr);
  u->setUpdateRange(3);
  // Pixels with dx² + dy² < 9: 25 of them; with no fade the 7 x 7 square.
  struct Case {
    // With range 3 the offsets -2 to 2 all pass the disc test, as 4 + 4 = 8 is below 9, while an
    // offset of 3 gives 9 and fails: 5 x 5 = 25. The square takes -3 to 3. At a corner only 4 x 4
    // = 16 of it lies on the mask, and at the left edge the disc keeps 3 columns of 5, which is
    // 15.
    const char* name;
    bool noFade;
    u32 x, y;
    u32 painted;
  } cases[] = {
      {"disc inside", false, 30, 30, 25},
      {"square inside", true, 30, 30, 49},
      {"square at the top-left corner", true, 0, 0, 16},
      {"square at the bottom-right corner", true, kMask - 1, kMask - 1, 16},
      {"disc at the left edge", false, 0, 30, 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one unit, so the clear must reset mRemainNum along with the pixels, or the
    // counts would add up from case to case.
    u->clearMaskMap();
    u->mUpdateNoFade = c.noFade;
    u->paintAt(0, at(c.x), at(c.y), uModelExt::MODE_DUST);
    EXPECT_EQ(nonZero(u), c.painted);
    EXPECT_EQ(u->mRemainNum, c.painted);
    EXPECT_EQ(maskAt(u, c.x, c.y), 255);
  }
}

TEST_F(ModelExtTest, RequestsWithoutADecalOrOutsideTheModelAreDropped) {
  uModelExt* u = maskedModel(false);
  ASSERT_NE(u, nullptr);
  // Primitive 0 exists but its material is not a decal; the other numbers name no primitive of the
  // square. In each case the request is used up although nothing is painted.
  for (s32 prim : {0, 1, -1, 1000}) {
    SCOPED_TRACE(prim);
    u->setPaintRequest(prim, 0.5f, 0.5f, uModelExt::MODE_DUST);
    EXPECT_EQ(u->paintMask(), 0u);
    EXPECT_FALSE(u->mIsReqSet);
  }
  EXPECT_EQ(nonZero(u), 0u);
  // Without an answer map the request waits.
  uModelExt bare;
  bare.setPaintRequest(0, 0.5f, 0.5f, uModelExt::MODE_DUST);
  EXPECT_EQ(bare.paintMask(), 0u);
  EXPECT_TRUE(bare.mIsReqSet);
}

TEST_F(ModelExtTest, PrintNumbersBeyondTheCountersAreNeverCounted) {
  uModelExt* u = maskedModel();
  ASSERT_NE(u, nullptr);
  // Print 30 has no counter, yet its answer value still works as the floor: dusting gives 255 and
  // removing stops at 100.
  setAnswer(u, 10, 10, 100, 30);
  u->setUpdateRange(1);
  u->setUpdateRangeSub(1);
  // Both arrays are copied whole, so a change to any entry is noticed, whichever index a stray
  // count might land on.
  const std::vector<s32> paint(std::begin(u->Paint), std::end(u->Paint));
  const std::vector<s32> powder(std::begin(u->Powder), std::end(u->Powder));
  u->paintAt(0, at(10), at(10), uModelExt::MODE_DUST);
  u->paintAt(0, at(10), at(10), uModelExt::MODE_REMOVE);
  EXPECT_EQ(maskAt(u, 10, 10), 100);
  EXPECT_EQ(std::vector<s32>(std::begin(u->Paint), std::end(u->Paint)), paint);
  EXPECT_EQ(std::vector<s32>(std::begin(u->Powder), std::end(u->Powder)), powder);
}

TEST_F(ModelExtTest, PaintAnswerAndTheThirdPassPaintTheMask) {
  uModelExt* u = maskedModel();
  ASSERT_NE(u, nullptr);
  setAnswer(u, 3, 4, 77, 2);
  // The answer and the stroke are both left as requests and nothing is painted directly, so the
  // frame itself has to carry out both and clear their flags.
  u->mUseExt = true;
  u->mAnsSetReq = true;
  u->setPaintRequest(0, at(40), at(40), uModelExt::MODE_DUST);
  frame();
  EXPECT_EQ(maskAt(u, 3, 4), 77);
  EXPECT_EQ(maskAt(u, 40, 40), 255);
  EXPECT_FALSE(u->mAnsSetReq);
  EXPECT_FALSE(u->mIsReqSet);
  u->mDecide = true;
  u->setPaintRequest(0, at(10), at(50), uModelExt::MODE_DUST);
  frame();
  EXPECT_EQ(maskAt(u, 10, 50), 0) << "while decided nothing is painted";
  EXPECT_TRUE(u->mIsReqSet);
  // The subtraction stops at 0 instead of wrapping: 255 - 100 leaves 155, while 77 - 100 gives 0
  // and not 233.
  u->mSubRate = 100;
  u->subMaskMap();
  EXPECT_EQ(maskAt(u, 40, 40), 155);
  EXPECT_EQ(maskAt(u, 3, 4), 0);
}

TEST_F(ModelExtTest, ASequenceBitFiresOnceUnlessTheFrameReadsZero) {
  uModelExt u;
  // The current and previous bits are written by hand to stand for two successive updates. A bit
  // fires when it is set now and was not set before, or whenever it is set at frame 0.
  cModelMotion* m = u.getMotion(0);
  u.setPartsDisp(true, 0);
  m->mSequence[0] = 1u << 29;  // hides part e3 (0 without a track)
  m->mPrevSequence[0] = 0;
  // Any frame other than 0 would do here; it leaves the decision to the comparison with the
  // previous bits.
  m->setFrame(5.0f);
  u.updatePartsDisp();
  EXPECT_FALSE(u.isPartsDisp(0)) << "a newly set bit fires";
  u.setPartsDisp(true, 0);
  m->mPrevSequence[0] = m->mSequence[0];
  u.updatePartsDisp();
  EXPECT_TRUE(u.isPartsDisp(0)) << "a bit that stays set does not fire again";
  m->setFrame(0.0f);
  u.updatePartsDisp();
  EXPECT_FALSE(u.isPartsDisp(0)) << "at frame 0 a set bit fires again";
}

TEST_F(ModelExtTest, TheDecalsAlbedoWidthSizesTheMaskOnlyWhenTheSetterWouldTakeIt) {
  struct Case {
    const char* name;
    // No size is set by hand in this test. The widths 16 and 1024 are taken over, while 24, which
    // the setter also refuses, and 4000 leave the mask at 512.
    u32 width, size;
  } cases[] = {{"size_w16", 16, 16}, {"size_w24", 24, 512}, {"size_w4000", 4000, 512}, {"size_w1024", 1024, 1024}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeMaterial(c.name, true, c.width);
    rModel* model = loadSquare(c.name, 10.0f);
    ASSERT_NE(model, nullptr);
    auto* u = new uModelExt;
    u->mMaskOnly = true;
    place(model, 50.0f, 1, u);
    frame();
    EXPECT_EQ(u->getMaskMapSize(), c.size);
    ASSERT_NE(u->getMaskMap(), nullptr);
    EXPECT_EQ(u->getMaskMap()->getWidth(), c.size);
    EXPECT_NE(u->getAnsMap(), nullptr);
    u->kill();
  }
}

// ------------------------------------------------------------------ picking

TEST(ModelExtPick, RayTriangleCases) {
  // The right angle is at a and both legs are 2 long. A ray through (-0.5, -0.5) therefore has u =
  // v = 0.5 / 2 = 0.25. At (0.1, 0.1) both are 0.55, and their sum of 1.1 lies outside. A triangle
  // behind the origin still counts as a hit with t = -5, so a caller that wants only what lies
  // ahead has to look at the sign.
  const KxVector3 a(-1, -1, 0), b(1, -1, 0), c(-1, 1, 0);
  struct Case {
    const char* name;
    KxRay ray;
    bool hit;
    f32 t;
  } cases[] = {
      {"straight on", {{-0.5f, -0.5f, -5}, {0, 0, 1}}, true, 5},
      {"from the back face", {{-0.5f, -0.5f, 5}, {0, 0, -1}}, true, 5},
      {"behind the origin", {{-0.5f, -0.5f, 5}, {0, 0, 1}}, true, -5},
      {"outside the edge u + v = 1", {{0.1f, 0.1f, -5}, {0, 0, 1}}, false, 0},
      {"edge-on", {{-2, -0.5f, 0.0001f}, {1, 0, 0.0001f}}, false, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    f32 t = 0, u = 0, v = 0;
    EXPECT_EQ(uModelExt::intersectRayTriangle(k.ray, a, b, c, &t, &u, &v), k.hit);
    if (k.hit) {
      EXPECT_NEAR(t, k.t, 1e-5f);
      EXPECT_NEAR(u, 0.25f, 1e-5f);
    }
  }
}

class ModelExtPickTest : public ModelExtTest {
 protected:
  // Two squares in two primitives and parts: `first` at z0, the other at z1,
  // each with its own constant texture coordinate.
  rModel* twoSquares(const char* name, f32 z0, f32 z1) {
    writeMaterial(name, true);
    return loadSquare(name, 10.0f, [&](ModBuilder& mod, u32 stride) {
      // The copy is needed because a vector must not be given a range of itself to insert; growing
      // could move the elements being read.
      const std::vector<u8> one = mod.vertexData;
      mod.vertexData.insert(mod.vertexData.end(), one.begin(), one.end());
      for (u32 i = 0; i < 8; ++i) {
        const f32 z = i < 4 ? z0 : z1;
        // Byte 8 is the z of the position, after x and y at 4 bytes each.
        std::memcpy(&mod.vertexData[i * stride + 8], &z, 4);
        // All four corners of a square share one coordinate, so interpolation gives the same value
        // wherever the ray lands, and u alone tells which square was hit.
        const f32 uv[2] = {i < 4 ? 0.25f : 0.75f, 0.5f};
        std::memcpy(&mod.vertexData[i * stride + kTexCoordAt], uv, 8);
      }
      ModPrimitive second = mod.primitives[0];
      // The second primitive reuses the first one's indices; the base of 4 shifts them to vertices
      // 4-7. Its own part number lets a test hide one square without the other.
      second.baseVertex = 4;
      second.partsNo = 1;
      mod.primitives.push_back(second);
      mod.partsNumbers = {0, 1};
    });
  }
};

TEST_F(ModelExtPickTest, TheNearerTriangleWinsAcrossPrimitivesAndAHiddenPartIsNeverHit) {
  struct Case {
    const char* name;
    f32 z0, z1;
    bool hideNear;
    s32 prim;
    f32 u;
  } cases[] = {
      {"first nearer", 0, 5, false, 0, 0.25f},
      {"second nearer", 5, 0, false, 1, 0.75f},
      {"nearer part hidden", 0, 5, true, 1, 0.75f},
      {"equal distance keeps the earlier", 2, 2, false, 0, 0.25f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The first letter of the case name chooses the model name. A new case needs a letter and a
    // branch of its own, or it will share a name with a case that has other depths.
    rModel* model = twoSquares(c.name[0] == 'f' ? "pick_a" : c.name[0] == 's' ? "pick_b" : c.name[0] == 'n' ? "pick_c" : "pick_d", c.z0, c.z1);
    ASSERT_NE(model, nullptr);
    uModelExt u;
    u.setModel(model);
    u.setPartsDispAll(1);
    if (c.hideNear) u.setPartsDisp(false, 0);
    // Neither start value can pass for a result: the expected coordinates are positive and the
    // primitives are 0 or 1.
    f32 uv[2] = {-1, -1};
    s32 prim = -2;
    // The ray starts at z = -10, so squares at 0 and 5 are 10 and 15 away. When both are at 2 the
    // distances tie, and a later triangle must be strictly nearer to replace the earlier one.
    ASSERT_TRUE(u.pickRay(KxVector3(1, 2, -10), KxVector3(0, 0, 1), uv, &prim));
    EXPECT_EQ(prim, c.prim);
    EXPECT_NEAR(uv[0], c.u, 1e-5f);
    EXPECT_NEAR(uv[1], 0.5f, 1e-5f);
    // A miss must leave the caller's coordinates as they were.
    f32 untouched[2] = {-1, -1};
    EXPECT_FALSE(u.pickRay(KxVector3(50, 0, -10), KxVector3(0, 0, 1), untouched, &prim)) << "beside the squares";
    EXPECT_EQ(untouched[0], -1.0f);
    u.setModel(nullptr);
  }
}

TEST_F(ModelExtPickTest, AViewportWithoutACameraPicksNothing) {
  uModelExt u;
  // Starting from 7 shows that a failed pick writes -1 to the primitive instead of leaving the old
  // number there.
  s32 prim = 7;
  f32 uv[2] = {};
  EXPECT_FALSE(u.pickScreen(10, 10, 1, &prim, uv));
  EXPECT_EQ(prim, -1);
  EXPECT_FALSE(u.pickScreen(10, 10, 9, &prim, uv));
}

TEST_F(ModelExtPickTest, PickScreenAtTheCentreFindsTheSquareUnderIt) {
  rModel* model = twoSquares("pick_screen", 0, 5);
  ASSERT_NE(model, nullptr);
  lookAlongZ(kGrey);
  auto* u = place(model, 50.0f, 1, new uModelExt);
  for (int i = 0; i < 3; ++i) frame();
  const KxRect r = sCamera::get()->getViewport(0)->mRegion;
  s32 prim = -1;
  f32 uv[2] = {};
  // The point is taken in the device's flipped frame: its axes swap.
  ASSERT_TRUE(u->pickScreen((r.bottom - r.top) / 2, (r.right - r.left) / 2, 0, &prim, uv));
  // Primitive 0 is the square at z0 = 0, which the view along z meets before the one at 5; its
  // constant u is 0.25.
  EXPECT_EQ(prim, 0);
  EXPECT_NEAR(uv[0], 0.25f, 1e-4f);
}

}  // namespace
