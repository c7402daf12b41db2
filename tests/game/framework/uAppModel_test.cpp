// The game's model units through the unit passes: the rotation constraints
// of the actor model, and the alpha and fades of the background model.
#include "game/framework/uAppModel.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/game/framework/AppMotionCameraFixture.h"

namespace {

class uAppModelTest : public AppMotionCameraTest {
 protected:
  // Joint 1 (the base) turned by `base`, joint 2 standing 5 above the root
  // turned by its own rest rotation about y.
  rModel* constrainedModel(const KxMatrix& base, const char* path) {
    kxtest::ModBuilder mod;
    kxtest::ModJoint root, b, j;
    root.number = 0;
    b.number = 1;
    b.parent = 0;
    // The local matrix is a flat array of four rows of four, with the rotation in the first three
    // columns of the first three rows. The translation is in the fourth row, so index 13 further
    // down is y.
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) b.local[r * 4 + c] = base.m[r][c];
    j.number = 2;
    j.parent = 0;
    j.offset = {0, 5, 0};
    // The rest turn is not the identity, so "keeps its own rotation" and "is not turned" give
    // different matrices.
    const KxMatrix rest = uCoord::eulerRotation(uCoord::ORDER_XYZ, 0.0f, 0.5f, 0.0f);
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) j.local[r * 4 + c] = rest.m[r][c];
    j.local[13] = 5;
    mod.joints = {root, b, j};
    return load<rModel>(mod.build(), path);
  }
  static void expectRotation(const KxMatrix& got, const KxMatrix& want) {
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) EXPECT_NEAR(got.m[r][c], want.m[r][c], 1e-4f) << r << "," << c;
    // The constraint may turn the joint but not move it: it must still stand 5 above the root.
    EXPECT_NEAR(got.m[3][1], 5.0f, 1e-4f);
  }
};

TEST_F(uAppModelTest, ARotationConstraintCopiesTheScaledEulerAnglesOfItsBaseJoint) {
  // Three different angles, so that mixed up axes or ratios give a wrong matrix.
  const KxVector3 angles(0.3f, 0.2f, 0.1f);
  const KxMatrix rest = uCoord::eulerRotation(uCoord::ORDER_XYZ, 0.0f, 0.5f, 0.0f);
  const struct {
    const char* name;
    u32 order;
    // Each angle is scaled by its own ratio: {0.5, 1, 0} turns (0.3, 0.2, 0.1) into (0.15, 0.2,
    // 0).
    KxVector3 ratio;
    u32 baseJoint;
    bool restOnly;  // the joint keeps its own rotation
  } cases[] = {
      {"first angle only, order ZXY", uCoord::ORDER_ZXY, {1, 0, 0}, 1, false},
      {"scaled, order XYZ", uCoord::ORDER_XYZ, {0.5f, 1, 0}, 1, false},
      {"all of it, order ZYX", uCoord::ORDER_ZYX, {1, 1, 1}, 1, false},
      {"unknown order: no turn", 7, {1, 1, 1}, 1, false},
      {"no base joint: nothing", uCoord::ORDER_ZXY, {1, 1, 1}, 9, true},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The unknown order 7 goes to the unit alone. The base joint is then built with ORDER_ZXY, so
    // it is really turned and the missing turn of joint 2 comes from the order.
    const u32 order = c.order <= uCoord::ORDER_ZYX ? c.order : u32(uCoord::ORDER_ZXY);
    const KxMatrix base = uCoord::eulerRotation(order, angles.x, angles.y, angles.z);
    // Each case loads its model under a path of its own, since the base rotation differs from case
    // to case.
    const std::string path = "model\\constrained" + std::to_string(n++);
    rModel* model = constrainedModel(base, path.c_str());
    ASSERT_NE(model, nullptr);
    auto* u = add(new uAppModel, sAppUnit::LINE_CHARACTER);
    u->setModel(model);
    u->setOrder(c.order);
    uAppModel::cRotConstraint* k = u->getRotConstraint(0);
    k->mParentJntNo = c.baseJoint;
    k->mRatio = c.ratio;
    k->setJointNo(2);
    gameFrame();
    const KxMatrix& got = u->getJointFromNo(2)->getWorldMatrix();
    if (c.restOnly) {
      expectRotation(got, rest);
    } else if (c.order > uCoord::ORDER_ZYX) {
      // An unknown order still replaces the rest rotation, here by no turn at all. That differs
      // from a missing base joint, where the rest rotation stays.
      expectRotation(got, KxMatrix::IDENTITY);
    } else {
      const KxVector3 e = uCoord::eulerOf(base, c.order);
      expectRotation(got, uCoord::eulerRotation(c.order, e.x * c.ratio.x, e.y * c.ratio.y, e.z * c.ratio.z));
    }
    u->kill();
  }
}

TEST_F(uAppModelTest, TheActorModelStartsInViewZeroWithFlatTransparency) {
  auto* u = add(new uAppModel, sAppUnit::LINE_CHARACTER);
  // The view is a bit mask, so 1 is the bit of view 0.
  EXPECT_EQ(u->getDrawView(), 1u);
  EXPECT_EQ(u->getDrawMode(), 1u);
  EXPECT_TRUE(u->isFlatTransparency());
  EXPECT_EQ(u->getBaseColor(), KxVector4(1, 1, 1, 1));
  // Without materials only the colour is kept.
  u->setBaseColor(KxVector4(0.5f, 0.25f, 1, 1));
  EXPECT_EQ(u->getBaseColor(), KxVector4(0.5f, 0.25f, 1, 1));
  for (u32 i = 0; i < uAppModel::ROT_CONSTRAINT_NUM; ++i) EXPECT_EQ(u->getRotConstraint(i)->mpOwner, u);
}

TEST_F(uAppModelTest, TheBackgroundModelsAlphaIsClamped) {
  auto* u = add(new uAppCameraModel, sAppUnit::LINE_BG);
  const struct {
    f32 given, kept;
  } cases[] = {{1.5f, 1.0f}, {-0.2f, 0.0f}, {0.4f, 0.4f}};
  for (const auto& c : cases) {
    u->setAlpha(c.given);
    EXPECT_EQ(u->getAlpha(), c.kept) << c.given;
    // The transparency follows the clamped alpha, not the value passed in.
    EXPECT_EQ(u->mTransparency, c.kept) << c.given;
  }
}

TEST_F(uAppModelTest, AFadeRunsToItsTargetAndAFadeOutToZeroSwitchesTheModelOff) {
  const struct {
    const char* name;
    // The frame count is the time for the whole range from 0 to 1, not for the distance to the
    // target. At 10 frames the alpha moves by 0.1 a frame, so going from 1 to 0.5 takes 5. At 8
    // frames it moves by 0.125, and the 0.8 from 0.2 to 1 is done within the 8 frames run.
    f32 start, target, frames;
    int run;
    f32 alpha;
    bool drawn;
  } cases[] = {
      {"to half", 1.0f, 0.5f, 10, 5, 0.5f, true},
      {"in from nothing", 0.2f, 1.0f, 8, 8, 1.0f, true},
      {"out to zero", 1.0f, 0.0f, 10, 10, 0.0f, false},
      // A script's time index 0 gives a count just below 0: at once, and the
      // right way.
      {"no frames, to zero", 0.5f, 0.0f, -0.0001f, 0, 0.0f, false},
      {"no frames, to half", 1.0f, 0.5f, -0.0001f, 0, 0.5f, true},
      {"zero frames", 0.0f, 0.7f, 0, 0, 0.7f, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto* u = add(new uAppCameraModel, sAppUnit::LINE_BG);
    u->setAlpha(c.start);
    // The model starts switched off here, so the fade with zero frames also has to switch it on.
    if (c.start == 0.0f) u->setDraw(false);
    u->startFade(c.target, c.frames);
    if (c.frames > 0) {
      EXPECT_TRUE(u->getTrans()) << "a fade switches the model on at its start";
    }
    // For the cases without frames this loop does not run, so the fade must have finished inside
    // startFade().
    for (int i = 0; i < c.run; ++i) gameFrame();
    EXPECT_NEAR(u->mTransparency, c.alpha, 1e-5f);
    EXPECT_NEAR(u->getAlpha(), c.alpha, 1e-5f);
    EXPECT_EQ(u->mFadeStep, 0.0f);
    EXPECT_EQ(u->getTrans(), c.drawn);
    gameFrame();
    EXPECT_NEAR(u->mTransparency, c.alpha, 1e-5f) << "the fade has ended";
    u->kill();
  }

  // A fade to the transparency it has does nothing.
  auto* u = add(new uAppCameraModel, sAppUnit::LINE_BG);
  u->startFade(1.0f, 10);
  EXPECT_EQ(u->mFadeStep, 0.0f);
  EXPECT_EQ(u->mFadeRate, 0.0f);
}

TEST_F(uAppModelTest, AShownFadeInStartsFromNothingAndAFadeOutNeedsTheModelShown) {
  auto* u = add(new uAppCameraModel, sAppUnit::LINE_BG);
  gameFrame();  // active
  u->setDraw(false);
  // The sign gives the direction: a positive count fades in, a negative one fades out, over that
  // many frames.
  u->showFade(10);
  EXPECT_TRUE(u->getTrans());
  EXPECT_EQ(u->mFadeAlpha, 0.0f);
  for (int i = 0; i < 5; ++i) gameFrame();
  EXPECT_NEAR(u->mFadeAlpha, 0.5f, 1e-5f);
  // The running fade is kept in mFadeAlpha; this call carries it over to the alpha and the
  // transparency.
  u->applyFadeAlpha();
  EXPECT_NEAR(u->getAlpha(), 0.5f, 1e-5f);
  EXPECT_NEAR(u->mTransparency, 0.5f, 1e-5f);
  for (int i = 0; i < 5; ++i) gameFrame();
  // The comparison is exact, so the fade has to end on its target and not on a rounded sum close
  // to it.
  EXPECT_EQ(u->mFadeAlpha, 1.0f);
  EXPECT_EQ(u->mFadeStep, 0.0f);

  u->showFade(-4);
  EXPECT_LT(u->mFadeStep, 0.0f);
  for (int i = 0; i < 4; ++i) gameFrame();
  EXPECT_FALSE(u->getTrans());
  // The test does not call applyFadeAlpha() after this fade, yet the alpha must be 0 once the
  // model is off.
  EXPECT_EQ(u->getAlpha(), 0.0f);
  // Switched off, a fade out does nothing.
  u->showFade(-4);
  EXPECT_EQ(u->mFadeStep, 0.0f);
}

}  // namespace
