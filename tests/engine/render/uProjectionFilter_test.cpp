// The projection filter: the projector's matrices and what makes it
// invalid, the parent's reference, the constants of the fade and the modes,
// and which road draws its pass.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>

#include "engine/core/KxPropertyList.h"
#include "engine/framework/uCoord.h"
#include "engine/model/uCamera.h"
#include "engine/render/nDrawBuffer.h"
#include "engine/render/nDrawTexture.h"
#include "engine/render/uProjectionFilter.h"
#include "tests/engine/render/FilterTestSupport.h"

namespace {

using kxtest::sceneMember;

// Drives a projection filter by hand and reads back its view matrix, the commands it records and
// the constants it leaves in the draw context. Position, direction, angle, far distance and parent
// take effect in moveThird, which settles validity and the view matrix, so the tests call it
// before looking at either. The fade's start, the mode and the colour are picked up by
// setShaderParam without a further move. The fixture's constants default to 9.0f, a value no check
// here expects, so one left unwritten cannot pass for a result.
class ProjectionTest : public kxtest::FilterFixture {
 protected:
  void SetUp() override {
    setUpFilter([](kxtest::MfxBuilder& b) {
      b.addTexture("tDepthMap");
      b.addTexture("tProjectionMap");
      b.addSampler("SSFilter");
      b.addSampler("SSPoint");
      b.addConstantBuffer("CBProjectionFilter", 44,
                          {sceneMember("fProjectionMatrix", 0, 1, 4, 4), sceneMember("fProjectionViewMatrix", 16, 1, 4, 2),
                           sceneMember("fProjectionAttn", 24), sceneMember("bProjectionMode", 28),
                           sceneMember("fProjectionColor", 32)},
                          std::vector<f32>(44, 9.0f));
      addFilterLayout(b);
    });
  }
};

// A point through a matrix as a row vector, divided by its w.
KxVector3 through(const KxMatrix& m, const KxVector3& p) {
  // The translation sits in row 3, so it is added without a factor. For example, an identity
  // matrix whose last row is (-1, -2, -3, 1) takes (1, 2, 3) to the origin. The caller must pass a
  // matrix that gives a w other than zero.
  f32 v[4];
  for (int k = 0; k < 4; ++k) v[k] = p.x * m.m[0][k] + p.y * m.m[1][k] + p.z * m.m[2][k] + m.m[3][k];
  return KxVector3(v[0] / v[3], v[1] / v[3], v[2] / v[3]);
}

TEST_F(ProjectionTest, DefaultsAndWhichProjectorsAreRefused) {
  uProjectionFilter filter;
  EXPECT_EQ(filter.getPriority(), 1024u);
  EXPECT_EQ(filter.getCombineType(), u32(uFilter::COMBINE_PROJECTION));
  EXPECT_EQ(filter.mPass, 9u);
  KxPropertyList list;
  filter.registerProperties(&list);
  for (const char* name : {"mPriority", "mPass", "mPos", "mDir", "mpParent", "mParentNo", "mMode", "mStart", "mEnd",
                           "mFov", "mpTexture", "mColor"})
    EXPECT_NE(list.findProperty(name), nullptr) << name;
  // Off the origin on purpose: a view matrix that turned the point but forgot to move it would
  // miss the eye check below.
  filter.mPos = KxVector3(5, 6, 7);
  struct Case {
    const char* name;
    KxVector3 dir;
    f32 fov, end;
    bool valid;
  } cases[] = {
      {"ahead", {0, 0, 1}, 45, 2000, true},         {"straight down", {0, -3, 0}, 45, 2000, true},
      {"straight up", {0, 1, 0}, 45, 2000, true},   {"no direction", {0, 0, 0}, 45, 2000, false},
      {"no field of view", {0, 0, 1}, 0, 2000, false}, {"half a turn", {0, 0, 1}, 180, 2000, false},
      {"far plane on the near one", {0, 0, 1}, 45, 20, false}, {"no far plane", {0, 0, 1}, 45, NAN, false},
  };
  // The vertical directions lie along y, where a cross product with a y up vector vanishes, yet
  // they must give a usable view. A NAN far distance compares false with everything, so a plain
  // "end <= near" test would let it through.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    filter.mDir = c.dir;
    filter.mFov = c.fov;
    filter.mEnd = c.end;
    filter.moveThird();
    EXPECT_EQ(filter.isValid(), c.valid);
    if (!c.valid) continue;
    // The projector sits at the origin of its view and looks down -z at its target.
    const KxVector3 eye = through(filter.getViewMatrix(), filter.mPos);
    // One step along the direction must land as far down -z as the direction is long: (0, -3, 0)
    // ends at z = -3. That shows the view turns and moves without scaling, whatever the length of
    // mDir.
    const KxVector3 target = through(filter.getViewMatrix(), filter.mPos + c.dir);
    EXPECT_NEAR(eye.length(), 0, 1e-4f);
    EXPECT_NEAR(target.x, 0, 1e-4f);
    EXPECT_NEAR(target.y, 0, 1e-4f);
    EXPECT_NEAR(target.z, -c.dir.length(), 1e-4f);
  }
  // The last case left the projector refused. Pass 6 is one a valid projector does draw in, as the
  // last test shows, so the missing tags come from the refusal and not from the pass.
  filter.mPass = 6;
  const u32 before = draw.getTagNum();
  filter.draw(&draw);
  EXPECT_EQ(draw.getTagNum(), before) << "no projector, no pass";
}

TEST_F(ProjectionTest, TheParentsJointCarriesTheProjectorUntilTheParentDies) {
  uProjectionFilter filter;
  auto* parent = new uCoord;
  parent->setBeFlag(cUnit::STATE_ACTIVE);
  parent->mPos = KxVector3(0, 100, 0);
  parent->updateLocalMatrix();
  parent->updateWorldMatrix();
  filter.setParent(parent);
  // mPos keeps its default at the origin, so the eye can reach (0, 100, 0) only through the
  // parent's transform.
  filter.mDir = KxVector3(0, 0, -1);
  filter.mParentNo = 2;
  filter.moveThird();
  EXPECT_EQ(filter.getParent(), parent);
  EXPECT_EQ(filter.mParentNo, 2);
  EXPECT_NEAR(through(filter.getViewMatrix(), KxVector3(0, 100, 0)).length(), 0, 1e-4f) << "the eye on the joint";
  filter.mParentNo = -1;  // the parent is not used
  filter.moveThird();
  EXPECT_NEAR(through(filter.getViewMatrix(), KxVector3(0, 0, 0)).length(), 0, 1e-4f);
  // Set back to 2 so that the -1 expected after the kill must have been written by moveThird and
  // is not left over from above.
  filter.mParentNo = 2;
  // A killed parent is still allocated here, so the filter has to notice the state itself during
  // its move; it cannot wait for the memory to go.
  parent->setBeFlag(cUnit::STATE_KILL);
  filter.moveThird();
  EXPECT_EQ(filter.getParent(), nullptr);
  EXPECT_EQ(filter.mParentNo, -1);
  EXPECT_NEAR(through(filter.getViewMatrix(), KxVector3(0, 0, 0)).length(), 0, 1e-4f) << "back in world space";
  parent->setBeFlag(cUnit::STATE_ACTIVE);
  filter.setParent(parent);
  delete parent;  // the reference empties itself
  // Checked before the next moveThird: the pointer must be gone as soon as the parent is deleted,
  // since a move that still held it would read freed memory.
  EXPECT_EQ(filter.getParent(), nullptr);
  filter.moveThird();
  EXPECT_EQ(filter.mParentNo, -1);
  // Only a transform unit can carry the projector.
  KxPropertyList list;
  filter.registerProperties(&list);
  uCoord carrier;
  list.findProperty("mpParent")->setClass(&carrier);
  EXPECT_EQ(filter.getParent(), &carrier);
  uFreeCamera camera;  // a unit, but no transform unit
  // The refused unit has to empty the reference. Keeping the carrier from the assignment before
  // would also fail the check.
  list.findProperty("mpParent")->setClass(&camera);
  EXPECT_EQ(filter.getParent(), nullptr);
}

TEST_F(ProjectionTest, TheFadeTheModeAndTheTexture) {
  uProjectionFilter filter;
  filter.moveThird();
  filter.mColor = KxVector4(0.25f, 0.5f, 0.75f, 1);
  struct Case {
    f32 start;
    u32 mode;
  } cases[] = {{200, 0}, {200, 3}, {2000, 1}, {5000, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    filter.mStart = c.start;
    filter.mMode = c.mode;
    filter.setShaderParam(&draw);
    const f32* b = slot("CBProjectionFilter");
    const bool fades = c.start < filter.mEnd;
    // With start 200 and end 2000 this is 2020 / 1800, about 1.122. A start of 2000 would divide
    // by zero and 5000 would turn the sign, so from the end onwards the factor is 0.
    EXPECT_EQ(b[24 + 2], fades ? (2000 + 20) / (2000 - c.start) : 0.0f);
    if (!fades) {
      // Without a fade the eight view floats become (0, 0, 0, 0) and (0, 0, 0, 1), which give the
      // same result for any point.
      for (u32 i = 0; i < 8; ++i) EXPECT_EQ(b[16 + i], i == 7 ? 1.0f : 0.0f) << i;
    }
    // The mode is spread over four integer flags: 3 gives 0, 0, 0, 1 and 4 sets none. The bits are
    // compared because a float 1.0f would not read as integer 1.
    for (u32 i = 0; i < 4; ++i) EXPECT_EQ(std::bit_cast<s32>(b[28 + i]), i == c.mode ? 1 : 0) << i;
    EXPECT_EQ(b[32 + 1], 0.5f);
    EXPECT_EQ(bound("tProjectionMap"), scene->getBlackTexture()) << "no texture: opaque black";
  }
}

// On layer 9 with filters combined only the combined pass draws, and the
// constants are worked out with the first viewport's camera.
TEST_F(ProjectionTest, TheOwnPassUnlessCombinedOnLayerNine) {
  uFreeCamera lens;
  camera->setViewportCamera(0, &lens);
  // A camera at (1, 2, 3), a position easy to recognise in the constants below.
  camera->getViewport(0)->mViewMatrix = KxMatrix(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -1, -2, -3, 1);
  uProjectionFilter filter;
  filter.moveThird();
  struct Case {
    bool combined;
    u32 pass;
    bool draws, sceneCamera;
  } cases[] = {{true, 9, false, true}, {false, 9, true, false}, {true, 6, true, false}, {false, 40, false, false}};
  // Pass 40 shows that not drawing is not enough to switch cameras: it records nothing, yet the
  // first viewport's camera is used just for pass 9 with combining on.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pass);
    SCOPED_TRACE(c.combined);
    restartFrame(c.combined);
    filter.mPass = c.pass;
    const u32 from = draw.getTagNum();
    filter.draw(&draw);
    EXPECT_EQ(count(from).draws, c.draws ? 1u : 0u);
    if (c.draws) {
      EXPECT_EQ(programOf(drawAt(from, 0)), program("TProjectionFilter", "Default"));
      EXPECT_EQ(bound("tDepthMap"), primary->getFrameBuffer(2)->getDepthTexture());
    }
    filter.setShaderParam(&draw);
    const f32* position = slot("CBViewProjection");
    // An unset slot gives a null pointer, which counts as "not the scene camera" and is the
    // expected answer in three of the cases.
    EXPECT_EQ(position && position[0] == 1 && position[1] == 2 && position[2] == 3, c.sceneCamera);
  }
  // The lens is a local of this test while the camera comes from the fixture, so the viewport must
  // let go of it before it leaves scope.
  camera->setViewportCamera(0, nullptr);
}

}  // namespace
