// Light units: their attribute words and defaults, the world data of the
// third pass, the records and ambient projections the render scene reads,
// and lights whose values would divide by zero or outlive their parent.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/core/KxPropertyList.h"
#include "engine/framework/uCoord.h"
#include "engine/model/uLight.h"
#include "tests/engine/render/SceneTestSupport.h"

namespace {

class LightTest : public kxtest::SceneFixture {
 protected:
  void SetUp() override {
    SceneFixture::SetUp();
    // After a skip in the base set-up the scene must not be built, so the check comes first.
    if (IsSkipped()) return;
    buildWithSceneObjects();
  }
  static KxVector3 vec(const f32* r) { return KxVector3(r[0], r[1], r[2]); }
  static void expectNear(const KxVector3& got, const KxVector3& want) {
    EXPECT_NEAR(got.x, want.x, 1e-4f);
    EXPECT_NEAR(got.y, want.y, 1e-4f);
    EXPECT_NEAR(got.z, want.z, 1e-4f);
  }
};

// Point and spot lights are the local ones: they start with 0x40 and have bounds, while the other
// kinds have neither.
TEST_F(LightTest, EachKindStartsWithItsAttributeWordAndDefaults) {
  struct Case {
    const char* name;
    uLight* light;
    u32 type, attr;
    bool local;
  } cases[] = {
      {"infinite", new uInfiniteLight, uLight::TYPE_INFINITE, 0, false},
      {"point", new uPointLight, uLight::TYPE_POINT, 0x40, true},
      {"spot", new uSpotLight, uLight::TYPE_SPOT, 0x40, true},
      {"ambient", new uAmbientLight, uLight::TYPE_AMBIENT, 0, false},
      {"hemisphere", new uHemiSphereLight, uLight::TYPE_HEMISPHERE, uLight::ATTR_AMBIENT_ONLY, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The table holds bare pointers, so each light is taken over here and deleted at the end of
    // its round.
    std::unique_ptr<uLight> light(c.light);
    EXPECT_EQ(light->getType(), c.type);
    EXPECT_EQ(light->getAttr(), c.attr);
    EXPECT_EQ(light->isLocal(), c.local);
    EXPECT_EQ(light->getPriority(), 0u);
    EXPECT_EQ(light->mGroup, 1u);
    EXPECT_EQ(light->mBalance, 0.0f);
    EXPECT_EQ(light->mColor, KxVector3(1, 1, 1));
    EXPECT_EQ(light->getDrawMode(), 0u);
    EXPECT_EQ(light->getFixedUnitGroup(), 4u);
    // Passing null asks only whether the light has bounds, without wanting the sphere.
    EXPECT_EQ(light->getBounds(nullptr), c.local);
  }
  uSpotLight spot;
  EXPECT_EQ(spot.mEnd, 3000.0f);
  EXPECT_EQ(spot.mCone, 30.0f);
  EXPECT_EQ(spot.mSpread, 10.0f);
  EXPECT_EQ(spot.mDir, KxVector3(0, 0, 1));
  EXPECT_EQ(spot.mParentNo, -1);
  EXPECT_EQ(uHemiSphereLight().mDir, KxVector3(0, 1, 0));
  EXPECT_EQ(uInfiniteLight().mDir, KxVector3(0, 0, 1));
}

TEST_F(LightTest, ThePriorityAndTheAttributePropertyKeepTheOtherBits) {
  uPointLight light;
  const u32 before = light.getAttribute();
  light.setPriority(0x1ffff);  // sixteen bits are stored
  EXPECT_EQ(light.getPriority(), 0xffffu);
  // The priority started at 0, so masking it out again must give back the word as it was first
  // read.
  EXPECT_EQ(light.getAttribute() & ~uLight::PRIORITY_MASK, before);

  KxPropertyList list;
  light.registerProperties(&list);
  KxProperty* attr = list.findProperty("mAttr");
  ASSERT_NE(attr, nullptr);
  // The upper part, 0x12, is cut off and must not spill into the type or the priority. Since 0x34
  // lacks bit 0x40, this also shows that a point light stays local without it.
  attr->setU32(0x1234);  // only eight bits reach the word
  EXPECT_EQ(light.getAttr(), 0x34u);
  EXPECT_EQ(light.getType(), u32(uLight::TYPE_POINT));
  EXPECT_TRUE(light.isLocal());
  EXPECT_EQ(light.getPriority(), 0xffffu);
  // The properties in their order after the unit's own.
  std::vector<std::string> names;
  bool mine = false;
  for (const KxProperty* p = list.getFirst(); p; p = p->getNewer()) {
    // The list opens with the properties of the base unit; collecting starts at mGroup, the first
    // one that belongs to the light.
    mine = mine || std::string(p->getName()) == "mGroup";
    if (mine) names.push_back(p->getName());
  }
  EXPECT_EQ(names, (std::vector<std::string>{"mGroup", "mAttr", "mPriority", "mColor", "mBalance", "mPos",
                                             "mpParent", "mParentNo", "mEnd"}));
}

// The constructor and destructor do the registering: the light is never added to the unit system,
// yet the scene's count goes up and down with it.
TEST_F(LightTest, ALightIsRegisteredWithTheSceneForItsWholeLife) {
  const u32 before = scene->getUnitNum();
  auto* light = new uSpotLight;
  EXPECT_EQ(scene->getUnitNum(), before + 1);
  delete light;
  EXPECT_EQ(scene->getUnitNum(), before);
}

TEST_F(LightTest, RecordsCarryTheKindsFieldsInOrder) {
  auto* point = add(new uPointLight);
  point->mPos = KxVector3(1, 2, 3);
  point->mEnd = 500;
  point->mColor = KxVector3(0.5f, 0.25f, 1);
  point->mBalance = 0.5f;
  auto* spot = add(new uSpotLight);
  spot->mDir = KxVector3(0, 0, -2);
  auto* infinite = add(new uInfiniteLight);
  infinite->mDir = KxVector3(0, 1, 0);
  // Records are built from world data that the frame computes, so the fields above must be set
  // before it runs.
  frame();

  f32 r[16];
  point->getLightData(r, &draw);
  // Four groups of four floats: position and 1, direction, cone terms followed by the reciprocal
  // of the range, then colour and balance + 1. Here the range gives 1 / 500 and the balance 0.5 +
  // 1 = 1.5.
  EXPECT_EQ((std::vector<f32>(r, r + 16)),
            (std::vector<f32>{1, 2, 3, 1, 0, 0, 0, 0, 0, 0, 0, 1.0f / 500, 0.5f, 0.25f, 1, 1.5f}));
  spot->getLightData(r, &draw);
  // Cone 30 and spread 10: cos 15 and 1 / (cos 10 - cos 15).
  const f32 deg = uLight::DEGREE;
  EXPECT_EQ(vec(r + 4), KxVector3(0, 0, -1));  // normalised
  EXPECT_FLOAT_EQ(r[8], std::cos(15 * deg));
  // The difference of the cosines is only about 0.0189, so the result is near 53 and gets a wider
  // tolerance.
  EXPECT_NEAR(r[9], 1.0f / (std::cos(10 * deg) - std::cos(15 * deg)), 1e-2f);
  EXPECT_EQ(r[10], 1.0f);
  EXPECT_EQ(r[11], 1.0f / 3000);
  infinite->getLightData(r, &draw);
  // An infinite light puts its direction where the others have a position, with 0 in place of the
  // 1, and leaves the range and cone floats at 0.
  EXPECT_EQ((std::vector<f32>(r, r + 16)), (std::vector<f32>{0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1}));

  // mAttr 4 negates the colour of any light.
  for (uLight* light : std::initializer_list<uLight*>{point, spot, infinite}) {
    light->setAttr(light->getAttr() | uLight::ATTR_NEGATIVE);
    // No frame runs in between, so the attribute is applied when the record is written. The last
    // float is not negated.
    light->getLightData(r, &draw);
    EXPECT_LT(r[12], 0.0f);
    EXPECT_EQ(r[15], light->mBalance + 1);
  }
}

TEST_F(LightTest, TheThirdPassFollowsTheParentJointAndSetsTheBounds) {
  auto* parent = add(new uCoord);
  parent->mPos = KxVector3(100, 0, 0);
  auto* point = add(new uPointLight);
  point->mPos = KxVector3(0, 10, 0);
  point->mEnd = 50;
  point->setParentObject(parent);
  auto* spot = add(new uSpotLight);
  spot->mPos = KxVector3(0, 0, 0);
  spot->mDir = KxVector3(0, 0, 1);
  spot->mEnd = 200;
  frame();
  // The light takes its place from the parent's world matrix, which has to be rebuilt from mPos
  // before the frame whose results are checked.
  parent->updateLocalMatrix();
  parent->updateWorldMatrix();
  frame();

  expectNear(point->getWorldPos(), KxVector3(100, 10, 0));
  KxSphere s;
  ASSERT_TRUE(point->getBounds(&s));
  EXPECT_EQ(s.r, 50.0f);
  expectNear(KxVector3(s.x, s.y, s.z), KxVector3(100, 10, 0));
  // The box is the centre plus or minus the range: 100 - 50 = 50 in x and 10 + 50 = 60 in y.
  EXPECT_NEAR(point->mBoundsMin.x, 50.0f, 1e-4f);
  EXPECT_NEAR(point->mBoundsMax.y, 60.0f, 1e-4f);
  // A spot's sphere surrounds its cone: centre half way, radius end x sqrt(tan^2(cone / 2) + 1/4).
  ASSERT_TRUE(spot->getBounds(&s));
  expectNear(KxVector3(s.x, s.y, s.z), KxVector3(0, 0, 100));
  const f32 t = std::tan(15 * uLight::DEGREE);
  // With a range of 200 and a half cone of 15 degrees the radius is 200 x sqrt(0.0718 + 0.25),
  // about 113.5, so the box ends near z = 213.5.
  EXPECT_NEAR(s.r, 200 * std::sqrt(t * t + 0.25f), 1e-3f);
  EXPECT_NEAR(spot->mBoundsMax.z, 100 + s.r, 1e-3f);
}

TEST_F(LightTest, ADeletedParentLeavesTheLightAtItsOwnPosition) {
  auto* parent = add(new uCoord);
  parent->mPos = KxVector3(100, 0, 0);
  auto* point = add(new uPointLight);
  point->mPos = KxVector3(0, 10, 0);
  point->setParentObject(parent);
  frame();
  units->removeUnit(parent);
  delete parent;  // no dangling matrix to read at the next pass
  // A deleted parent is forgotten immediately, without waiting for a frame, whereas a killed one
  // is kept until the next pass.
  EXPECT_EQ(point->getParent(), nullptr);
  frame();
  expectNear(point->getWorldPos(), KxVector3(0, 10, 0));
  // A killed parent is dropped at the next third pass.
  auto* other = add(new uCoord);
  point->setParentObject(other);
  other->kill();
  frame();
  EXPECT_EQ(point->getParent(), nullptr);
}

// The strength falls off in a straight line with distance. With a range of 3000 a receiver 1500
// away gets 1 - 1500 / 3000 = 0.5, and one 3500 away gets nothing. At the light itself there is no
// direction to take, so +x stands in.
TEST_F(LightTest, AmbientContributionsFollowDistanceAndKind) {
  auto* point = add(new uPointLight);
  point->mPos = KxVector3(0, 1500, 0);
  point->mColor = KxVector3(1, 0.5f, 0.25f);
  frame();
  struct Case {
    const char* name;
    KxVector3 receiver, dir;
    f32 fraction;
  } cases[] = {
      {"half the range away: half the colour", KxVector3(0, 0, 0), KxVector3(0, 1, 0), 0.5f},
      {"at the light: the full colour from +x", KxVector3(0, 1500, 0), KxVector3(1, 0, 0), 1.0f},
      {"out of range: nothing", KxVector3(0, -2000, 0), KxVector3(0, 1, 0), 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    uLight::SHCoef got = {}, want = {};
    point->addAmbient(got, c.receiver);
    projectDirectionalLightSH(c.dir, point->mColor * c.fraction, want);
    for (u32 ch = 0; ch < 3; ++ch)
      for (u32 k = 0; k < 9; ++k) EXPECT_NEAR(got[ch][k], want[ch][k], 1e-5f) << ch << "," << k;
  }

  // The hemisphere writes its arrays; the ambient light clears them.
  uHemiSphereLight sky;
  sky.mColor = KxVector3(1, 0, 0);
  sky.mRevColor = KxVector3(0, 0, 1);
  uLight::SHCoef sh;
  // Filling with 7 shows that the old values are overwritten and not added to.
  for (auto& ch : sh) std::fill(ch, ch + 9, 7.0f);
  sky.addAmbient(sh, KxVector3());
  // The constant term uses the mean of the two colours: red is (1 + 0) / 2 = 0.5. The term along
  // the axis uses half their difference, so blue, which comes only from the reverse colour, has
  // the opposite sign to red.
  EXPECT_FLOAT_EQ(sh[0][0], 0.5f * 5.3173623f);
  EXPECT_FLOAT_EQ(sh[0][1], 0.5f * 1.5000013f / -0.488603f);  // d = (1 - 0) / 2 along +y
  EXPECT_FLOAT_EQ(sh[2][1], -0.5f * 1.5000013f / -0.488603f);
  EXPECT_EQ(sh[1][4], 0.0f);
  uAmbientLight ambient;
  ambient.addAmbient(sh, KxVector3());
  for (auto& ch : sh)
    for (f32 v : ch) EXPECT_EQ(v, 0.0f);
}

// A range of 0 or less would divide (1 / mEnd, |d| / mEnd): the light adds
// nothing, has no bounds and the scene never chooses it.
TEST_F(LightTest, ALightWithoutRangeContributesNothing) {
  for (f32 end : {0.0f, -5.0f}) {
    SCOPED_TRACE(end);
    auto* point = add(new uPointLight);
    point->mEnd = end;
    point->setAttr(0);
    frame();
    f32 r[16];
    point->getLightData(r, &draw);
    // Being finite is not enough on its own: the colour and the reciprocal range must also be 0,
    // so the record adds no light.
    for (f32 v : r) EXPECT_TRUE(std::isfinite(v));
    EXPECT_EQ(vec(r + 12), KxVector3(0, 0, 0));
    EXPECT_EQ(r[11], 0.0f);
    EXPECT_FALSE(point->getBounds(nullptr));
    uLight::SHCoef sh = {};
    point->addAmbient(sh, KxVector3(0, 0, 0));
    for (auto& ch : sh)
      for (f32 v : ch) EXPECT_EQ(v, 0.0f);
    scene->setupLighting(&draw, 1, 4, KxSphere{0, 0, 0, 100}, true);
    const f32* b = slot("CBLighting");
    for (u32 i = 0; i < 68; ++i) ASSERT_EQ(b[i], 0.0f) << i;  // nothing chosen
    // Taken out before the next range is tried, so that each value is tested with just one such
    // light in the scene.
    units->removeUnit(point);
    delete point;
  }
}

// cos((cone - spread) / 2) - cos(cone / 2) is zero for a spread of 0 or
// twice the cone, and negative past those: the width has a positive floor.
TEST_F(LightTest, ASpreadWithoutASoftEdgeGivesAHardEdgeNotADivision) {
  auto* spot = add(new uSpotLight);
  // With a cone of 30 the edge term is cos 15. A spread of 0 or 60 gives cos 15 on the other side
  // as well, so the width is 0; 90 gives cos 30 and -10 gives cos 20, both smaller, so it would be
  // negative.
  for (f32 spread : {0.0f, 60.0f, 90.0f, -10.0f}) {
    SCOPED_TRACE(spread);
    spot->mSpread = spread;
    frame();
    f32 r[16];
    spot->getLightData(r, &draw);
    EXPECT_TRUE(std::isfinite(r[9]));
    // All four spreads must land on the same floor, which is why the comparison is exact.
    EXPECT_EQ(r[9], 1.0f / uSpotLight::MIN_CONE_WIDTH);
  }
}

}  // namespace
