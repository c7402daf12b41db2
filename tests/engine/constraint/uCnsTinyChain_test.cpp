/*
 * Builds small chain constraints, runs them for whole game frames and reads the outcome back from
 * node positions and joint matrices. Most tests fill a builder with armChain, let chainOn turn it
 * into a unit attached to a model, and then step time with gameFrame. Fields poked by hand are
 * written after chainOn, because applying the resource sets many of them. A few tests call a
 * single solver pass directly, so that no other force can blur the result. The last fixture
 * repeats the simulation with models updated in parallel and expects identical matrices.
 */
#include "engine/constraint/uCnsTinyChain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/constraint/rCnsTinyChain.h"
#include "engine/core/KxProperty.h"
#include "engine/core/KxPropertyList.h"
#include "tests/engine/constraint/TinyChainTestSupport.h"

namespace {

using kxtest::armChain;
using kxtest::CtcBuilder;
using kxtest::CtcGroup;
using kxtest::CtcNode;
using kxtest::finite;
using kxtest::kLink;
using kxtest::kLinks;
using kxtest::posOf;
using kxtest::TinyChain;
using kxtest::Chain;
using kxtest::Group;
using kxtest::Node;

// Walks the list from its first entry through getNewer, so the names come out in registration
// order. They are copied into strings because the list dies when this returns.
std::vector<std::string> namesOf(KxObject* o) {
  KxPropertyList list;
  o->registerProperties(&list);
  std::vector<std::string> out;
  for (const KxProperty* p = list.getFirst(); p; p = p->getNewer()) out.push_back(p->getName());
  return out;
}

// The names after `from` in a list, as many as `want` has.
void expectTail(const std::vector<std::string>& got, const std::string& from, const std::vector<std::string>& want) {
  size_t at = 0;
  while (at < got.size() && got[at] != from) ++at;
  // When the name is absent, the search stops at got.size() and this assertion leaves the helper
  // before the iterators below are formed. It ends the helper, not the test that called it.
  ASSERT_LT(at, got.size()) << from;
  // The end is capped at the list's size, so a list that is too short yields a shorter tail and a
  // failed comparison instead of a read past the end. Names beyond the expected count are ignored.
  const std::vector<std::string> tail(got.begin() + long(at), got.begin() + long(std::min(got.size(), at + want.size())));
  EXPECT_EQ(tail, want);
}


TEST_F(TinyChain, FreshObjectsHoldTheirDefaultsAndListTheirPropertiesInOrder) {
  Chain c;
  EXPECT_EQ(c.mStepTime, 0.016666f);
  EXPECT_EQ(c.mPrevStep, 1.0f);
  EXPECT_EQ(c.mModelScale, 1.0f);
  EXPECT_EQ(c.mSolveStrNum, 1u);
  EXPECT_EQ(c.getResource(), nullptr);
  Group g(&c);
  EXPECT_EQ(g.mColAttribute, 0xFFFFFFFFu);
  EXPECT_EQ(g.mGravity, KxVector3(0, -980, 0));
  EXPECT_EQ(g.mRootMove, KxVector4(0, 0, 0, 1));
  EXPECT_EQ(g.mShapeDirty, 1u);
  // Two nodes are the fewest that show both defaults of mAttach: 1 for node 0 and 0 for the node
  // after it.
  ASSERT_TRUE(g.resizeNodes(2));
  EXPECT_EQ(g.node(0)->mAttach, 1u);
  EXPECT_EQ(g.node(1)->mAttach, 0u);
  EXPECT_EQ(g.node(1)->mAngleMode, 1u);
  EXPECT_EQ(g.node(1)->mR, 5.0f);
  EXPECT_EQ(g.node(1)->mSphere.getType(), 5u);
  EXPECT_EQ(g.node(1)->mCapsule.getType(), 6u);

  // Starting at a known name keeps whatever a base class registers earlier out of the comparison,
  // so changes there do not break these three lists.
  expectTail(namesOf(g.node(1)), "mJointNo",
             {"mJointNo", "mAttach", "mRotMode", "mRefJntNo", "mMat", "mAttr", "mMass", "mElasticCoef", "mWindCoef",
              "ShapeObject", "ShapeScroll", "mR", "mAngleMode", "mAngleLimit", "mAngleAxis", "mJointScale"});
  expectTail(namesOf(&g), "Nodes",
             {"Nodes", "AttrCollision", "AttrForce", "mGravity", "mDamping", "mTransForceCoef", "mFrictionCoef",
              "mReflectCoef", "mSpringCoef", "mWindCoef", "mLimitForce", "mColAttribute", "mColGroup", "mColType"});
  expectTail(namesOf(&c), "mpResource",
             {"mpResource", "mAttr", "mGravityScaling", "mGlobalDamping", "mGlobalTransForceCoef", "mSpringScaling",
              "mWindScaling", "mReflectScaling", "mGroundLevel", "Restart", "Warp", "Reset Param", "mStabilizeNum",
              "mStepTime", "mSolveStrNum", "mSolveAngNum", "mSolveSelColNum", "mSolveChnColNum", "mSolveMdlColNum",
              "mSolveScrColNum", "Reset Depned", "mpModelCol", "mpModelColRes", "mpTransParent", "mTransParentMat",
              "mTransParentBlend", "mLocalWind", "mWindNum", "mWindCycle", "mWindAmp"});
  // Setting the shape marks the group's shapes for rebuilding.
  g.mShapeDirty = 0;
  g.node(1)->setShapeObject(2);
  EXPECT_EQ(g.mShapeDirty, 1u);
  // The field keeps the value shifted down by eight bits: 0x40100 is stored as 0x401 and the
  // getter shifts it back up. The value used here has its low eight bits clear, so the round trip
  // loses nothing.
  g.setAttrForce(0x40100);
  EXPECT_EQ(g.AttrForce, 0x401u);
  EXPECT_EQ(g.getAttrForce(), 0x40100u);
}

TEST_F(TinyChain, AngleLimitsAreDegreesOutsideAndClampedBeforeTheTableLookup) {
  struct Row {
    f32 radians;
    f32 degrees;  // what the getter gives
  } rows[] = {
      {0.7853982f, 45.0f}, {400.0f * 0.017453294f, 360.0f}, {-1.0f, 0.0f}, {std::nanf(""), 0.0f}, {0.0f, 0.0f},
  };
  // The rows cover a plain angle, one past a full turn, a negative one, NaN and zero. 400 degrees
  // is held at 360, while -1 and NaN both end at 0, so the table index is formed from a value in
  // range.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.radians);
    Node n;
    n.setAngleLimitRad(r.radians);
    EXPECT_NEAR(n.getAngleLimit(), r.degrees, 1e-4f);
    // Sine and cosine are cached for half the limit, since a cone opens to both sides of its axis.
    // The cosine is the sine entry a quarter turn further on, which is 1024 of the table's 4096
    // entries.
    const u32 i = kxSinIndex(n.mAngleLimit * 0.5f);
    EXPECT_EQ(n.mLimitSin, gKxSinTable[i]);
    EXPECT_EQ(n.mLimitCos, gKxSinTable[(i + 1024) % 4096]);
  }
  Node n;
  // This setter takes degrees, unlike setAngleLimitRad, but stores radians: 400 is clamped to 360
  // and kept as 6.2831855.
  n.setAngleLimit(400.0f);
  EXPECT_EQ(n.mAngleLimit, 6.2831855f);
  // Half of 90 degrees is 45, hence the cosine of 0.7853982. The tolerance of 2e-3 leaves room for
  // the table, whose entries are about 0.0015 radians apart.
  n.setAngleLimit(90.0f);
  EXPECT_NEAR(n.mLimitCos, std::cos(0.7853982f), 2e-3f);
}

TEST_F(TinyChain, TheResourceBuildsGroupsAndNodesWithScaledRadiiAndDefaultChildPriorities) {
  CtcBuilder b = armChain(0x100);
  b.pri = 500, b.id = 77;
  // Node 2 asks for angle mode 1 but also carries attribute bit 0x2, and the mode read back below
  // is 0: the bit overrides the mode.
  b.groups[0].nodes[2].attr = 0x2;
  b.groups[0].nodes[2].angleMode = 1;
  b.groups[0].nodes[3].angleLimit = -3.0f;
  struct Row {
    KxVector3 scale;
    f32 radius;
  } rows[] = {{KxVector3::ONE, 2.0f}, {KxVector3(2, 2, 2), 4.0f}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.radius);
    // Applied first at scale 1; then again once the model's scale is known.
    Chain* c = chainOn(b, nullptr, r.scale);
    ASSERT_EQ(c->getGroupNum(), 1u);
    EXPECT_EQ(c->getPri(), 500u);
    EXPECT_EQ(c->mID, 77u);
    EXPECT_EQ(group(c)->getAttrForce(), 0x100u);
    // The radius is 2 in both rows, even with a model scale of 2, because these nodes were built
    // while the unit still held scale 1. The larger radius appears after the second resource.
    EXPECT_EQ(nodeOf(c, 1)->mR, 2.0f);
    // The move's re-attach links the unit into node 0's list, which sets its Pri again.
    EXPECT_EQ(group(c)->getChild(0)->getPri(), 501u);
    EXPECT_EQ(nodeOf(c, 2)->mAngleMode, 0u);
    EXPECT_EQ(nodeOf(c, 3)->mAngleLimit, 0.0f);
    EXPECT_TRUE(group(c)->isAttached());
    EXPECT_EQ(c->mModelScale, r.scale.x);
    auto* again = load<rCnsTinyChain>(b, ("cns\\again" + std::to_string(held.size())).c_str());
    // With the groups emptied, the nodes read next must come from the second resource. It has the
    // same contents as the first, so the change from 2 to 4 in the second row is due to the model
    // scale alone.
    c->resizeGroups(0);
    c->setResource(again);
    EXPECT_EQ(nodeOf(c, 1)->mR, r.radius);
    // New children carry the default priority until Pri is set again.
    for (u32 i = 0; i < group(c)->getChildNum(); ++i) EXPECT_EQ(group(c)->getChild(i)->getPri(), 1000u);
    EXPECT_EQ(c->getResource(), again);
    // Another class only lets the applied resource go.
    c->setResource(arm);
    EXPECT_EQ(c->getResource(), nullptr);
    // Losing the resource does not tear down what was built from it: the group stays and still
    // takes part in the priority change below.
    EXPECT_EQ(c->getGroupNum(), 1u);
    // Setting the priority hands the children the value plus one, so 600 gives 601, just as 500
    // gave 501 above.
    c->setPri(600);
    EXPECT_EQ(group(c)->getChild(0)->getPri(), 601u);
  }
}

TEST_F(TinyChain, AStepTimeFromTheFileIsTakenOnlyAboveAMillisecond) {
  const f32 rows[] = {0.0f, 0.0005f, 0.001f, -1.0f, std::nanf(""), 0.02f};
  for (f32 step : rows) {
    SCOPED_TRACE(step);
    CtcBuilder b = armChain();
    b.stepTime = step;
    Chain* c = chainOn(b);
    // Of these values 0.02 alone passes. 0.001 is not above the limit, and NaN fails any ordered
    // comparison, so both leave the default in place.
    EXPECT_EQ(c->mStepTime, step == 0.02f ? 0.02f : 0.016666f);
  }
}

TEST_F(TinyChain, TheModelScaleDecidesTheAttach) {
  struct Row {
    KxVector3 scale;
    f32 modelScale;
    bool scaled, nonUniform, attached;
  } rows[] = {
      {KxVector3(1, 1, 1), 1.0f, false, false, true},
      {KxVector3(1, 2, 1), 2.0f, true, true, true},
      {KxVector3(3, 3, 3), 3.0f, true, false, true},
      {KxVector3(0, 0, 0), 0.0f, true, false, false},
  };
  // A scale of (1, 2, 1) counts as 2, the largest component. Zero counts as scaled but uniform,
  // and it is the one row that does not attach.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.modelScale);
    uModel* m = nullptr;
    Chain* c = chainOn(armChain(), &m, r.scale);
    EXPECT_EQ(c->mModelScale, r.modelScale);
    EXPECT_EQ(c->isScaled(), r.scaled);
    EXPECT_EQ(c->isNonUniformScale(), r.nonUniform);
    EXPECT_EQ(group(c)->isAttached(), r.attached);
    // The frames also run for the chain that stayed unattached: a zero scale must not leak an
    // infinity or NaN into the joints through a division.
    for (u32 i = 0; i < 20; ++i) gameFrame();
    for (const KxMatrix& j : joints(m)) EXPECT_TRUE(finite(j));
  }
}

TEST_F(TinyChain, AttachMeasuresRestLengthsAndDirections) {
  uModel* m = nullptr;
  Chain* c = chainOn(armChain(), &m);
  // The loop leaves out node kLinks, the tip: kLinks + 1 nodes have kLinks links between them. The
  // arm lies along +x, which gives UNIT_X for each rest direction.
  for (u32 i = 0; i < kLinks; ++i) {
    SCOPED_TRACE(i);
    EXPECT_FLOAT_EQ(nodeOf(c, i)->mRestLength, kLink);
    EXPECT_EQ(nodeOf(c, i)->mRestDir, KxVector3::UNIT_X);
    EXPECT_EQ(nodeOf(c, i)->mBeforeAttach, i == 0 ? 1u : 0u);
  }
  // The root's parent is the model: nothing more to evaluate first.
  EXPECT_EQ(c->getDependNum(), 0u);
}

// A step runs once more than its own time is owed. At 60 fps a frame is slightly longer than
// 0.016666, so the default steps at once. A step time of exactly 1/60 is merely matched by the
// first frame, which gives 0 steps, and from then on one step of time stays owed. Ten frames at
// once at 30 fps would make about 20 steps, yet 3 are expected, so a long frame is cut short.
TEST_F(TinyChain, FramesRunWholeStepsOfTheStepTime) {
  struct Row {
    const char* name;
    f32 fps;
    f32 stepTime;
    u32 attr;
    f32 speed;  // frames per frame
    std::vector<u32> steps;
  } rows[] = {
      {"default at 60", 60, 0.016666f, 0, 1, {1, 1, 1, 1}},
      {"exact at 60", 60, 1.0f / 60.0f, 0, 1, {0, 1, 1, 1}},
      {"default at 30", 30, 0.016666f, 0, 1, {2, 2, 2}},
      {"any time 0x10", 60, 1.0f / 60.0f, 0x10, 1, {1, 1, 1}},
      {"ten frames", 30, 0.016666f, 0, 10, {3, 3}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    mpMain->setFps(r.fps);
    CtcBuilder b = armChain();
    b.stepTime = r.stepTime;
    b.attr = r.attr;
    Chain* c = chainOn(b);
    // Clearing the owed time makes the expected counts start from nothing, whatever the set-up
    // frames left behind.
    c->mTimeRest = 0.0f;
    mpMain->setGlobalSpeed(r.speed);
    for (u32 expected : r.steps) {
      const f32 before = c->mTimeRest;
      frameAt(r.fps);
      // The main unit's delta is counted in frames, so dividing it by the rate gives the seconds
      // that stepsOf needs.
      const f32 dt = mpMain->getDeltaTime() / r.fps;
      EXPECT_EQ(stepsOf(c, before, dt), expected);
      // Equality is allowed, since a frame may end with exactly one step owed. The factor 1.0001
      // covers rounding in the repeated subtraction.
      EXPECT_LE(c->mTimeRest, c->mStepTime * 1.0001f);
    }
    // The speed goes back to 1 before the next row builds its chain, so that its set-up does not
    // run ten times too fast.
    mpMain->setGlobalSpeed(1.0f);
    c->kill();
  }
  mpMain->setFps(30);
}

TEST_F(TinyChain, StabilisingRunsFullStepsAndAtMostSixHundredAFrame) {
  struct Row {
    u32 count;
    std::vector<u32> left;  // mStabilizeNum after each frame
  } rows[] = {{10, {0}}, {1000, {400, 0}}};
  // A request of 1000 needs two frames: 600 steps in the first leave 400 for the second. A request
  // of 10 is finished in one.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.count);
    Chain* c = chainOn(armChain());
    c->mStabilizeNum = r.count;
    for (u32 left : r.left) {
      gameFrame();
      EXPECT_EQ(c->mStabilizeNum, left);
    }
    // Stabilising leaves no time owed, so the next normal frame does not add steps on top.
    // mPrevStep equal to the step time shows that the steps were full ones.
    EXPECT_EQ(c->mTimeRest, 0.0f);
    EXPECT_EQ(c->mPrevStep, c->mStepTime);
  }
}

TEST_F(TinyChain, ATinyOrZeroStepTimeSetLaterStillEndsTheFrame) {
  for (f32 step : {0.0f, 1e-6f}) {
    SCOPED_TRACE(step);
    uModel* m = nullptr;
    Chain* c = chainOn(armChain(), &m);
    // Writing the field goes round the lower limit applied to a file's step time. A step of 0
    // would never use up the owed time, and 1e-6 would need some 33,000 steps for a thirtieth of a
    // second, so a loop without a cap would hang or crawl.
    c->mStepTime = step;
    gameFrame();
    gameFrame();
    // At most 16 steps, the owed time beyond them dropped.
    EXPECT_EQ(c->mTimeRest, 0.0f);
    for (const KxMatrix& j : joints(m)) EXPECT_TRUE(finite(j));
  }
}

TEST_F(TinyChain, UnitsItNamesAreDroppedOnceTheyEnd) {
  uModel* m = nullptr;
  Chain* c = chainOn(armChain(), &m);
  uModel* other = lineModel(arm);
  // The scale has to be set before setModelCol, because the factor is read right after the call
  // with no frame between. Of (1, 3, 1) the largest component counts, giving 3.
  other->mScale = KxVector3(1, 3, 1);
  c->setModelCol(other);
  c->setTransParent(other);
  EXPECT_EQ(c->mModelColScale, 3.0f);
  gameFrame();
  EXPECT_EQ(c->getTransParent(), other);
  other->kill();
  // The kill takes effect over the following frames, and by then the chain must have let go of
  // both references. The collision scale returns to 1 along with them.
  for (u32 i = 0; i < 3; ++i) gameFrame();
  EXPECT_EQ(c->getModelCol(), nullptr);
  EXPECT_EQ(c->getTransParent(), nullptr);
  EXPECT_EQ(c->mModelColScale, 1.0f);
}

TEST_F(TinyChain, FreeNodesFollowTheRootByTheirTransferForce) {
  struct Row {
    f32 transForce;
    bool rigid;
  } rows[] = {{0.0f, true}, {1.0f, false}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.transForce);
    CtcBuilder b = armChain();
    // Without gravity and damping, the transfer force is left as the difference between the two
    // rows.
    b.groups[0].gravity = {0, 0, 0};
    b.groups[0].transForceCoef = r.transForce;
    b.groups[0].damping = 0;
    uModel* m = nullptr;
    Chain* c = chainOn(b, &m);
    gameFrame();
    // Positions are taken relative to node 0, so a chain carried along rigidly shows no change
    // although the model moves 15 units in the five frames.
    const KxVector3 tip0 = nodeOf(c, kLinks)->getPos() - nodeOf(c, 0)->getPos();
    for (u32 f = 0; f < 5; ++f) {
      m->mPos = m->mPos + KxVector3(0, 0, 3);
      gameFrame();
    }
    const KxVector3 tip = nodeOf(c, kLinks)->getPos() - nodeOf(c, 0)->getPos();
    const f32 moved = (tip - tip0).length();
    if (r.rigid)
      EXPECT_LT(moved, 1e-3f);
    else
      EXPECT_GT(moved, 1.0f);
  }
}

TEST_F(TinyChain, TheStretchPassPushesAShortLinkApartUnlessItOnlyPulls) {
  struct Row {
    u32 force;
    bool pushed;
  } rows[] = {{0, true}, {0x40000, false}, {0x1000, true}, {0x20000, true}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.force);
    Chain* c = chainOn(armChain(r.force));
    Node* q = nodeOf(c, 1);
    // Moving nodes 2 to the tip together by 8 along -x shortens one link and leaves the ones
    // behind it at their length, so one call of the pass shows its effect on that link.
    Node* n = nodeOf(c, 2);
    // Only link 1-2 is short; the others stay at their rest length.
    for (u32 i = 2; i <= kLinks; ++i) nodeOf(c, i)->setPos(nodeOf(c, i)->getPos() - KxVector3(8, 0, 0));
    const f32 before = (n->getPos() - q->getPos()).length();
    // The pass is called without a frame, so gravity and the other passes cannot change the
    // length. Bit 0x40000 makes the link resist stretching alone, hence the unchanged length in
    // that row.
    group(c)->stretchPass();
    const f32 after = (n->getPos() - q->getPos()).length();
    if (r.pushed)
      EXPECT_GT(after, before + 0.5f);
    else
      EXPECT_FLOAT_EQ(after, before);
  }
}

TEST_F(TinyChain, TheAngleLimitKeepsALinkInItsCone) {
  CtcBuilder b = armChain(0x100);
  b.groups[0].nodes[0].angleMode = 1;
  Chain* c = chainOn(b);
  // Node 1 bent straight down off the +x cone of 45 degrees.
  nodeOf(c, 1)->setPos(nodeOf(c, 0)->getPos() + KxVector3(0, -kLink, 0));
  group(c)->anglePass();
  const KxVector3 d = (nodeOf(c, 1)->getPos() - nodeOf(c, 0)->getPos()).normalized();
  // For a unit vector along the link, x is the cosine of its angle to the rest direction +x. It
  // must equal mLimitCos, which means the link was turned back to the edge of the cone and no
  // further.
  EXPECT_NEAR(d.x, nodeOf(c, 0)->mLimitCos, 1e-3f);
}

TEST_F(TinyChain, WindUsesAtMostFiveComponents) {
  Chain* c = chainOn(armChain());
  for (u32 k = 0; k < Chain::WIND_MAX; ++k) c->mWindAmp[k] = KxVector3(1, 0, f32(k));
  // The count asks for seven components but five are summed: x gives 5 times 1, and z gives 0 + 1
  // + 2 + 3 + 4 = 10. With its cycle untouched, a component adds its full amplitude.
  c->mWindNum = 7;
  gameFrame();
  EXPECT_EQ(c->mLocalWind, KxVector3(5, 0, 10));
  // Component 0 now swings between -1 and 1 in x while the other four stay constant, so the sum
  // lies within 4 plus or minus 1.
  c->mWindCycle[0] = 4;
  gameFrame();
  EXPECT_GE(c->mLocalWind.x, 4.0f - 1.0f);
  EXPECT_LE(c->mLocalWind.x, 4.0f + 1.0f);
}

TEST_F(TinyChain, TheBlendWeightChoosesBetweenSimulationAndAnimation) {
  for (f32 w : {0.0f, 1.0f, 0.5f}) {
    SCOPED_TRACE(w);
    CtcBuilder b = armChain();
    b.attr = 0;
    uModel* m = nullptr;
    Chain* c = chainOn(b, &m);
    c->mBlend = c->mBlendWeight = w;
    for (u32 i = 0; i < 10; ++i) gameFrame();
    const KxMatrix tip = m->getJoint(kLinks)->mWorldMatrix;
    if (w == 0.0f) {
      // The arm's animation is straight along +x.
      EXPECT_FLOAT_EQ(tip.m[3][0], kLinks * kLink);
      EXPECT_FLOAT_EQ(tip.m[3][1], 0.0f);
    } else if (w == 1.0f) {
      // At full weight the joint takes the node's matrix bit for bit. The next frame has nothing
      // owed and a step time of 10 seconds, so no step runs: mMat stays as it was and the joint
      // gets it plus the root's move of 7 in z.
      EXPECT_EQ(tip, nodeOf(c, kLinks)->mMat);
      // A frame without a step: the last pose carried by the root's motion.
      c->mStepTime = 10.0f;
      c->mTimeRest = 0.0f;
      m->mPos = m->mPos + KxVector3(0, 0, 7);
      gameFrame();
      EXPECT_EQ(group(c)->mRootMove, KxVector4(0, 0, 7, 0));
      EXPECT_FLOAT_EQ(m->getJoint(kLinks)->mWorldMatrix.m[3][2], nodeOf(c, kLinks)->mMat.m[3][2] + 7.0f);
    } else {
      // At half weight the tip must lie strictly between the animation, at y = 0, and the
      // simulated node hanging below it.
      EXPECT_LT(tip.m[3][1], 0.0f);
      EXPECT_GT(tip.m[3][1], nodeOf(c, kLinks)->getPos().y);
      EXPECT_TRUE(finite(tip));
    }
  }
}

TEST_F(TinyChain, ADisabledUnitFollowsTheAnimationOnlyWithItsBit) {
  for (u32 attr : {0x100u, 0u}) {
    SCOPED_TRACE(attr);
    CtcBuilder b = armChain();
    b.attr = attr;
    uModel* m = nullptr;
    Chain* c = chainOn(b, &m);
    for (u32 i = 0; i < 10; ++i) gameFrame();
    c->setEnable(false);
    // Read after the unit is disabled, so the value already includes what the reset wrote. Taken
    // earlier, it could differ from the position compared below.
    const KxVector3 sim = nodeOf(c, kLinks)->getPos();
    gameFrame();
    const KxVector3 anim = posOf(m->getJoint(kLinks)->mWorldMatrix);
    EXPECT_FLOAT_EQ(anim.y, 0.0f);
    if (attr) {
      EXPECT_EQ(nodeOf(c, kLinks)->getPos(), anim);
    } else {
      // The reset took the joints' last simulated pose; nothing follows after.
      EXPECT_EQ(nodeOf(c, kLinks)->getPos(), sim);
      EXPECT_NE(nodeOf(c, kLinks)->getPos(), anim);
    }
  }
}

TEST_F(TinyChain, RestartTakesTwoMovesAndWarpCarriesTheChainWithTheModel) {
  uModel* m = nullptr;
  Chain* c = chainOn(armChain(), &m);
  for (u32 i = 0; i < 10; ++i) gameFrame();
  c->restart();
  gameFrame();
  EXPECT_FALSE(c->mEnable);
  // The request reads 2 while the unit is still held disabled and drops to 0 in the second frame,
  // together with the return of mEnable.
  EXPECT_EQ(c->mRestartReq, 2u);
  gameFrame();
  EXPECT_TRUE(c->mEnable);
  EXPECT_EQ(c->mRestartReq, 0u);

  for (u32 i = 0; i < 10; ++i) gameFrame();
  const KxVector3 shape = nodeOf(c, kLinks)->getPos() - nodeOf(c, 0)->getPos();
  // The warp must be requested before the frame that sees the jump; otherwise the step would treat
  // the 500 units as motion of the root and stretch the chain.
  c->requestWarp();
  m->mPos = m->mPos + KxVector3(500, 0, 0);
  gameFrame();
  EXPECT_EQ(c->mWarpReq, 0u);
  const KxVector3 after = nodeOf(c, kLinks)->getPos() - nodeOf(c, 0)->getPos();
  // A frame on from the same shape, not a chain dragged 500 units.
  EXPECT_LT((after - shape).length(), 30.0f);
}

TEST_F(TinyChain, TranslateMovesNodesAndTheTransParentMatrix) {
  Chain* c = chainOn(armChain());
  const KxVector3 p = nodeOf(c, 2)->getPos(), o = nodeOf(c, 2)->mOldPos;
  c->translate(KxVector3(1, 2, 3));
  EXPECT_EQ(nodeOf(c, 2)->getPos(), p + KxVector3(1, 2, 3));
  // The old position moves by the same offset as the current one. Their difference is the node's
  // motion, so shifting one alone would turn the translation into speed.
  EXPECT_EQ(nodeOf(c, 2)->mOldPos, o + KxVector3(1, 2, 3));
  EXPECT_EQ(posOf(c->mTransParentMat), KxVector3(1, 2, 3));
}

TEST_F(TinyChain, TheThirdPassBitRunsTheSimulationOnlyThere) {
  CtcBuilder b = armChain();
  b.attr = 0x10000000;
  uModel* m = nullptr;
  Chain* c = chainOn(b, &m);
  for (u32 i = 0; i < 5; ++i) gameFrame();
  EXPECT_LT(nodeOf(c, kLinks)->getPos().y, 0.0f);
  // Outside the third pass the joint update leaves the joints alone.
  const KxVector3 before = nodeOf(c, kLinks)->getPos();
  // This direct update is not the third pass, so the nodes keep their place and the joint shows
  // the animation's y = 0, although the check above found the simulated tip below it.
  m->updateWorldMatrix();
  EXPECT_EQ(nodeOf(c, kLinks)->getPos(), before);
  EXPECT_FLOAT_EQ(m->getJoint(kLinks)->mWorldMatrix.m[3][1], 0.0f);
}

TEST_F(TinyChain, DegenerateMassesLengthsAndScalesKeepJointsFinite) {
  struct Row {
    const char* name;
    f32 mass;
    f32 rest;  // forced rest length
    KxVector3 scale;
    u32 force;
  } rows[] = {
      {"zero masses", 0.0f, -1, KxVector3::ONE, 0x100},
      {"opposite masses", -1.0f, -1, KxVector3::ONE, 0},
      {"zero links", 1.0f, 0.0f, KxVector3::ONE, 0x100 | 0x400},
      {"zero scale", 1.0f, -1, KxVector3(0, 0, 0), 0x100},
      {"flat scale", 1.0f, -1, KxVector3(1, 0, 1), 0x100},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    CtcBuilder b = armChain(r.force);
    for (u32 i = 0; i < b.groups[0].nodes.size(); ++i) {
      // A mass of -1 is given to even nodes and +1 to odd ones, so the masses at the two ends of a
      // link add up to zero, the worst case for a share computed by dividing by that sum.
      b.groups[0].nodes[i].mass = (r.mass < 0 && i % 2) ? -r.mass : r.mass;
      b.groups[0].nodes[i].angleMode = 1;
    }
    uModel* m = nullptr;
    Chain* c = chainOn(b, &m, r.scale);
    for (u32 f = 0; f < 60; ++f) {
      // The lengths and positions are forced again in each frame, since the step before has moved
      // the nodes apart and the degenerate case would otherwise last one frame.
      if (r.rest == 0.0f)
        for (u32 i = 0; i <= kLinks; ++i) {
          nodeOf(c, i)->mRestLength = 0.0f;
          nodeOf(c, i)->setPos(nodeOf(c, 0)->getPos());
        }
      gameFrame();
      m->mPos = m->mPos + KxVector3(1, 0, 0);
    }
    for (const KxMatrix& j : joints(m)) EXPECT_TRUE(finite(j));
  }
}

TEST_F(TinyChain, TheChainSwingsWhileTheRootMovesThenSettlesTheSameEachRun) {
  // Each run builds its own model and chain, then kills both and lets a frame pass, so the second
  // run starts without units left from the first. 360 of the 400 frames follow the walk and give
  // the chain time to settle.
  auto run = [&](std::vector<f32>* lagOut) {
    uModel* m = nullptr;
    CtcBuilder b = armChain();
    Chain* c = chainOn(b, &m);
    std::vector<KxMatrix> out;
    for (u32 f = 0; f < 400; ++f) {
      // A step motion: the root walks forward for the first 40 frames.
      if (f < 40) m->mPos = m->mPos + KxVector3(0, 0, 2);
      gameFrame();
      if (lagOut && f < 40) lagOut->push_back(nodeOf(c, kLinks)->getPos().z - nodeOf(c, 0)->getPos().z);
    }
    Node* tip = nodeOf(c, kLinks);
    // At rest the free nodes hang under gravity and no longer move.
    EXPECT_LT((tip->getPos() - tip->mOldPos).length(), 0.05f);
    EXPECT_LT(tip->getPos().y, -kLink);
    std::vector<KxMatrix> j = joints(m);
    m->kill();
    c->kill();
    gameFrame();
    return j;
  };
  std::vector<f32> lag;
  const std::vector<KxMatrix> a = run(&lag), b = run(nullptr);
  ASSERT_EQ(a.size(), b.size());
  // The bytes are compared, not the values: even 0 against -0 would count as a difference, so the
  // two runs must do the same arithmetic in the same order.
  for (size_t i = 0; i < a.size(); ++i) EXPECT_EQ(std::memcmp(&a[i], &b[i], sizeof(KxMatrix)), 0) << i;
  // The tip trails behind the walking root.
  EXPECT_LT(lag.back(), -0.5f);
}

}  // namespace

namespace {

TEST_F(TinyChain, TheInterleavedScheduleSpacesEachKindByItsCount) {
  // Interleaved, stretch runs whatever 0x200000 says: the same bits as the
  // normal schedule without it.
  auto run = [&](u32 attr) {
    CtcBuilder b = armChain();
    b.attr = attr;
    b.solveStrNum = 2, b.solveAngNum = 0;
    uModel* m = nullptr;
    Chain* c = chainOn(b, &m);
    for (u32 f = 0; f < 20; ++f) gameFrame();
    std::vector<KxMatrix> out = joints(m);
    if (attr & 1) {
      // Two stretch rounds are the largest count, so there are two interleaved rounds and stretch
      // has an interval of 2 / 2 = 1. A kind with a count of 0 gets interval 0 rather than a
      // division by zero.
      EXPECT_EQ(c->mInterleaveNum, 2u);
      EXPECT_EQ(c->mInterval[0], 1.0f);
      EXPECT_EQ(c->mInterval[1], 0.0f);
    }
    m->kill();
    c->kill();
    gameFrame();
    return out;
  };
  const std::vector<KxMatrix> normal = run(0), interleaved = run(0x1 | 0x200000), none = run(0x200000);
  for (size_t i = 0; i < normal.size(); ++i) EXPECT_EQ(normal[i], interleaved[i]) << i;
  // Without the interleave bit, 0x200000 does switch stretch off. This difference proves that the
  // equality above is not met by a bit that has no effect.
  EXPECT_NE(normal.back(), none.back());
}

TEST_F(TinyChain, DependenciesNameTheRootParentAndFollowedJoints) {
  CtcBuilder b = armChain();
  // The chain starts at joint 1 (parent 0); its node 2 follows joint 4's
  // world position and its node 1 its own animation.
  b.groups[0].nodes.erase(b.groups[0].nodes.begin());
  // After the erase, node i stands for joint i + 1. Node 2 therefore drives joint 3 while it
  // follows joint 4, and joint 0, the parent of the new root, becomes something the chain must
  // wait for.
  b.groups[0].nodes[0].attach = 0;
  b.groups[0].nodes[1].attach = 1;
  b.groups[0].nodes[2].attach = 3;
  b.groups[0].nodes[2].refJntNo = 4;
  uModel* m = nullptr;
  Chain* c = chainOn(b, &m);
  ASSERT_TRUE(group(c)->isAttached());
  ASSERT_EQ(c->getDependNum(), 2u);
  EXPECT_EQ(c->getDependJoints()[0], 0u);
  EXPECT_EQ(c->getDependJoints()[1], 4u);
  EXPECT_EQ(c->getDependJoint(1), m->getJoint(4));
  EXPECT_EQ(group(c)->getDependNum(0), 2u);
  EXPECT_EQ(group(c)->getDependNum(1), 0u);
  const u8 before[] = {1, 1, 0, 0};
  for (u32 i = 0; i < 4; ++i) EXPECT_EQ(nodeOf(c, i)->mBeforeAttach, before[i]) << i;
  gameFrame();
  // The followed node sits on joint 4 as animated, before the chain moves it.
  EXPECT_EQ(nodeOf(c, 2)->getPos(), KxVector3(4 * kLink, 0, 0));
}

// Models on a parallel line: each chain simulates on the job thread that
// updates its model's joints.
class TinyChainParallel : public TinyChain {
 protected:
  // The flag is changed in the constructor because the test framework calls SetUp after it, where
  // a later change would come too late.
  TinyChainParallel() { serialLines = false; }
};

TEST_F(TinyChainParallel, ChainsOnModelsMovedInParallelGiveTheSerialResult) {
  // Guards the premise: were the line serial, the comparison below would pass without having
  // tested parallel updates.
  ASSERT_TRUE(units->getMoveLine(18)->isParallel());
  std::vector<uModel*> models;
  std::vector<Chain*> chains;
  for (u32 i = 0; i < 4; ++i) {
    uModel* m = nullptr;
    chains.push_back(chainOn(armChain(), &m, KxVector3::ONE, false));
    models.push_back(m);
  }
  gameFrame();
  for (u32 f = 0; f < 60; ++f) {
    for (uModel* m : models) m->mPos = m->mPos + KxVector3(0, 0, f < 20 ? 1.0f : 0.0f);
    gameFrame();
  }
  // The four models get the same input, so a difference from model 0 would point to state shared
  // between the chains.
  for (u32 i = 1; i < models.size(); ++i)
    for (u32 j = 0; j < models[0]->getJointNum(); ++j)
      EXPECT_EQ(models[i]->getJoint(j)->mWorldMatrix, models[0]->getJoint(j)->mWorldMatrix) << i << " " << j;
  // Chains that did not simulate at all would match each other too, so the tip must also have
  // dropped.
  EXPECT_LT(nodeOf(chains[0], kLinks)->getPos().y, -1.0f);
}

}  // namespace
