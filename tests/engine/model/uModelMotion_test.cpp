// Motion playback on the skeletal model unit: layers started through the
// setters a caller uses, played by the unit system's passes.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "engine/core/KxStream.h"
#include "engine/core/NativeFileSystem.h"
#include "engine/core/sResource.h"
#include "engine/framework/sUnit.h"
#include "engine/model/rModel.h"
#include "engine/model/rMotionList.h"
#include "engine/model/uModel.h"
#include "tests/engine/model/ModelTestSupport.h"
#include "tests/support/KxTestFileRoot.h"
#include "tools/builders/LmtBuilder.h"
#include "tools/builders/ModBuilder.h"

namespace {

using kxtest::LmtKey;
using kxtest::LmtMotion;
using kxtest::LmtTrack;
using kxtest::ModBuilder;
using kxtest::ModJoint;
using Motion = uModel::Motion;

// Degrees to radians; the tests state every angle in degrees.
constexpr f64 kDeg = 3.14159265358979 / 180;

// The parent and the symmetry partner are indices into the joint array, while the number is what a
// motion track addresses. 255 stands for no parent or no partner.
ModJoint joint(u8 number, u8 parent, f32 y, u8 symmetry = 255) {
  ModJoint j = kxtest::chainJoint(number, parent, y);
  j.symmetry = symmetry;
  return j;
}

using kxtest::jointChain;

// Double-precision quaternion with w last, as in KxQuaternion. The default value is the identity,
// so Q64{} can be used as "no rotation".
struct Q64 {
  f64 x = 0, y = 0, z = 0, w = 1;
};
// The axis must have unit length, since it is not normalised here. The half angle goes into the
// components: axis(0, 1, 0, 90) gives (0, 0.7071, 0, 0.7071).
Q64 axis(f64 x, f64 y, f64 z, f64 degrees) {
  const f64 h = degrees * kDeg / 2, s = std::sin(h);
  return {x * s, y * s, z * s, std::cos(h)};
}
// Hamilton product. With turn() below, a * b rotates by b first and then by a, so swapping the
// factors changes the expected poses.
Q64 operator*(const Q64& a, const Q64& b) {
  return {a.w * b.x + b.w * a.x + a.y * b.z - a.z * b.y, a.w * b.y + b.w * a.y + a.z * b.x - a.x * b.z,
          a.w * b.z + b.w * a.z + a.x * b.y - a.y * b.x, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}
// Exact normalising; the engine's estimate is within 6e-6 of it.
Q64 nrm(const Q64& q) {
  const f64 r = 1 / std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
  return {q.x * r, q.y * r, q.z * r, q.w * r};
}
// Divides by the squared length, so this is the true inverse for quaternions that are not exactly
// of unit length too, not just the conjugate.
Q64 inv(const Q64& q) {
  const f64 n = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
  return {-q.x / n, -q.y / n, -q.z / n, q.w / n};
}
struct V64 {
  f64 x = 0, y = 0, z = 0;
};
V64 operator+(const V64& a, const V64& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V64 operator-(const V64& a, const V64& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V64 cross(const V64& a, const V64& b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
V64 scale(const V64& v, f64 s) { return {v.x * s, v.y * s, v.z * s}; }
// q v q^-1.
V64 turn(const Q64& q, const V64& v) {
  // The squared length cancels the scale of q in the products below, so a q that is slightly off
  // unit length still rotates without stretching v.
  const f64 n = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
  const V64 u{q.x, q.y, q.z}, t = scale(cross(u, v), 2);
  return v + scale(scale(t, q.w) + cross(u, t), 1 / n);
}
KxQuaternion f32q(const Q64& q) { return {f32(q.x), f32(q.y), f32(q.z), f32(q.w)}; }

using kxtest::M64;
// Builds a matrix for row vectors: scale first, then rotation, then the translation in row 3. A
// joint's world matrix is therefore its local pose times that of its parent, in this order.
M64 pose(const Q64& q, const V64& t, const V64& s = {1, 1, 1}) {
  const f64 sc[3] = {s.x, s.y, s.z};
  M64 r = kxtest::rotation64(q.x, q.y, q.z, q.w);
  // Row i is scaled by component i, which applies the scale along the joint's own axes before the
  // rotation. Scaling columns would stretch along the parent's axes instead.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r.m[i][j] *= sc[i];
  r.m[3][0] = t.x, r.m[3][1] = t.y, r.m[3][2] = t.z, r.m[3][3] = 1;
  return r;
}

// The same rotation (either sign; the normalising estimate leaves lengths
// within 6e-6 of 1).
void expectQuat(const KxQuaternion& k, const Q64& e, f64 tol = 2e-4) {
  // The length is checked by itself and then divided out, so a wrong length and a wrong direction
  // show up as separate failures.
  const f64 l = std::sqrt(f64(k.x) * k.x + f64(k.y) * k.y + f64(k.z) * k.z + f64(k.w) * k.w);
  EXPECT_NEAR(l, 1.0, 2e-5);
  const Q64 q{k.x / l, k.y / l, k.z / l, k.w / l};
  // q and -q are the same rotation. A negative dot product means the two have opposite signs, and
  // then the expected value is flipped before the components are compared.
  const f64 s = q.x * e.x + q.y * e.y + q.z * e.z + q.w * e.w < 0 ? -1 : 1;
  EXPECT_NEAR(q.x, s * e.x, tol);
  EXPECT_NEAR(q.y, s * e.y, tol);
  EXPECT_NEAR(q.z, s * e.z, tol);
  EXPECT_NEAR(q.w, s * e.w, tol);
}
void expectVec(const KxVector3& v, const V64& e, f64 tol = 1e-3) {
  EXPECT_NEAR(v.x, e.x, tol);
  EXPECT_NEAR(v.y, e.y, tol);
  EXPECT_NEAR(v.z, e.z, tol);
}

// A track of one value for the whole motion, without keys. In the tests usage 0, 1 and 2 drive a
// joint's rotation, translation and scale, and usage 3 and 4 the root's rotation and translation.
LmtTrack constant(u8 usage, u8 jointNo, std::array<f32, 4> v, f32 weight = 1.0f) {
  LmtTrack t;
  t.format = 1;
  t.usage = usage;
  t.jointNo = jointNo;
  t.weight = weight;
  t.constant = v;
  return t;
}
// Straight from a at frame 0 to b at the last frame (float keys).
LmtTrack line(u8 usage, u8 jointNo, std::array<f32, 4> a, std::array<f32, 4> b, u32 frames) {
  LmtTrack t;
  t.format = 3;
  t.usage = usage;
  t.jointNo = jointNo;
  // The number in a key is how many frames it lasts, so the first key spans the whole motion and
  // the last one nothing. With 30 frames, a = 0 and b = 29, the value at frame f is f itself,
  // which lets tests read the sampled frame from a translation.
  t.keys = {LmtKey{a, frames - 1}, LmtKey{b, 0}};
  return t;
}
// One float quaternion per frame, q(f) given.
LmtTrack perFrame(u8 usage, u8 jointNo, u32 frames, const std::function<Q64(u32)>& q) {
  LmtTrack t;
  t.format = 9;
  t.usage = usage;
  t.jointNo = jointNo;
  for (u32 f = 0; f < frames; ++f) {
    const Q64 v = q(f);
    // Each key lasts one frame, so key f sits exactly on frame f and whole-frame samples need no
    // interpolation.
    t.keys.push_back(LmtKey{{f32(v.x), f32(v.y), f32(v.z), f32(v.w)}, 1});
  }
  return t;
}
// A motion of n frames runs from frame 0 to n - 1. The loop frame is where it resumes after the
// end; a negative one means no loop when the motion is started through setMotion.
LmtMotion motion(u32 frames, s32 loop, std::vector<LmtTrack> tracks) {
  LmtMotion m;
  m.frameCount = frames;
  m.loopFrame = loop;
  m.tracks = std::move(tracks);
  return m;
}

// Fixture for all tests below: unit() builds a model and a motion list in memory and hangs a new
// unit on them, and each gameFrame() then samples the layers at their current frames before
// advancing them.
class MotionPlay : public kxtest::ModelUnitFixture {
 protected:
  // Set in the constructor because the base class's SetUp runs later; root is a member and already
  // built when this body runs.
  MotionPlay() { resourceRoot = root.path(); }
  void SetUp() override {
    ModelUnitFixture::SetUp();
    frame();  // the first frame has no delta time
  }
  // A unit in move line 0 with the model and the list in slot 0.
  uModel* unit(ModBuilder model, std::vector<LmtMotion> motions) {
    kxtest::LmtBuilder lmt;
    for (auto& m : motions) lmt.motions.push_back(m);
    // A fresh path per call: the resource manager answers a path it has loaded with the resource
    // it holds, so a reused name would give a later table row the model or motions of an earlier
    // one.
    const std::string n = std::to_string(++count);
    rModel* mod = load<rModel>(model, ("model\\m" + n).c_str());
    rMotionList* list = load<rMotionList>(lmt, ("motion\\m" + n).c_str());
    EXPECT_NE(mod, nullptr);
    EXPECT_NE(list, nullptr);
    auto* u = new uModel;
    units->addUnit(0, u, 0);
    u->setModel(mod);
    u->setMotionList(list, 0);
    return u;
  }

  KxTestFileRoot root;
  u32 count = 0;
};

// End to end: a looping motion with root tracks on layer 0 and a motion with
// scale tracks on layer 1, 60 frames through the unit system, against a
// double-precision computation of the frames, the root motion and the joint
// matrices.
TEST_F(MotionPlay, TwoLayersSixtyFramesMatchAnIndependentComputation) {
  // Root and joint turn by a fixed angle per frame, so the expected rotation at any frame can be
  // computed directly instead of by interpolating keys.
  auto rootRot = [](f64 f) { return axis(0, 1, 0, 3 * f); };
  auto jointRot = [](f64 f) { return axis(1, 0, 0, 2 * f); };
  LmtMotion walk = motion(30, 10,
                          {line(4, 0, {0, 0, 0, 0}, {0, 0, 29, 0}, 30),
                           perFrame(3, 0, 30, [&](u32 f) { return rootRot(f); }),
                           perFrame(0, 5, 30, [&](u32 f) { return jointRot(f); }),
                           line(1, 7, {0, 2, 0, 0}, {0, 2, 2.9f, 0}, 30)});
  // A joint scale that grows over 19 frames and then stays. Without a loop the layer stops at its
  // last frame, so the two layers go out of step and their states are tested separately.
  LmtMotion grow = motion(20, -1, {line(2, 9, {1, 1, 1, 0}, {2, 1, 0.5f, 0}, 20)});
  uModel* u = unit(jointChain(), {walk, grow});
  ASSERT_EQ(u->getJointNum(), 3u);
  ASSERT_TRUE(u->setMainMotion(0x0000, 0, 0, 0, 1));
  ASSERT_TRUE(u->setMotion(1, 0x0001, 0, 0, 0, 1));
  EXPECT_FALSE(u->setMotion(2, 0x0005, 0, 0, 0, 1));  // no such motion

  // The expected road, in doubles.
  f64 f0 = 0, f1 = 0;
  V64 pos, prevT{0, 0, 0};
  // A decoded rotation key: stored as floats, then normalised.
  auto dec = [](const Q64& k) { return nrm(Q64{f32(k.x), f32(k.y), f32(k.z), f32(k.w)}); };
  Q64 q, prevQ = dec(rootRot(0));
  // What the root covers in one cycle, from loop frame 10 to last frame 29: 19 units along z and
  // 19 * 3 = 57 degrees about y. The wrap below takes this off the previous sample.
  const V64 baseT{0, 0, 19};
  const Q64 baseQ = inv(dec(rootRot(10))) * dec(rootRot(29));
  // Sixty updates cover two wraps of layer 0, on updates 29 and 48, and the end of layer 1 on
  // update 19. Layer 0 finishes at frame 22.
  for (int n = 1; n <= 60; ++n) {
    SCOPED_TRACE(n);
    gameFrame();
    // Root: the change since last frame, turned into the unit's frame.
    const V64 t{0, 0, f0};
    const Q64 r = dec(rootRot(f0));
    const V64 dT = turn(inv(prevQ), t - prevT);
    // Layer 1 blends its missing root over it at weight 0, which normalises.
    const Q64 dQ = nrm(inv(prevQ) * r);
    // The step is turned by the facing from before this update; q takes in the new rotation only
    // afterwards. Doing it the other way round would bend the path by one frame's turn.
    const V64 delta = turn(q, dT);
    pos = pos + delta;
    q = nrm(q * dQ);
    prevT = t, prevQ = r;
    expectVec(u->mPos, pos);
    expectVec(u->mDeltaPos, delta);
    // Compared with their signs, unlike in expectQuat: both sides accumulate from the identity, so
    // a flipped quaternion is a failure here.
    for (int c = 0; c < 4; ++c) EXPECT_NEAR((&u->mQuat.x)[c], (&q.x)[c], 1e-4) << c;

    // Joints at this update's sample frames.
    const f64 s = std::min(f1, 19.0) / 19;
    // Uses pos and q after this update's root motion: the joints have to stand on the moved unit,
    // not one frame behind it.
    M64 unitM = pose(q, pos);
    M64 w0 = pose(dec(jointRot(f0)), {0, 0, 0}) * unitM;
    M64 w1 = pose({}, {0, 2, 0.1 * f0}) * w0;
    // Joint 2 has only a scale track, so its translation stays at the rest pose's 1.5 above joint
    // 1.
    M64 w2 = pose({}, {0, 1.5, 0}, {1 + s, 1, 1 - 0.5 * s}) * w1;
    const M64* e[3] = {&w0, &w1, &w2};
    for (u32 j = 0; j < 3; ++j)
      for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
          EXPECT_NEAR(u->getJoint(j)->getWorldMatrix().m[r][c], e[j]->m[r][c], 1e-4 * (1 + std::fabs(e[j]->m[r][c]))) << j << " " << r << c;

    // Frames and states after the advance.
    f0 += 1;
    bool wrapped = false;
    // Reaching the last frame wraps at once, so frame 29 is never sampled: 28 + 1 = 29 becomes 29
    // - 19 = 10.
    if (f0 >= 29) {
      f0 -= 19, wrapped = true;
      // Moves the previous root sample back by one cycle, so that the next difference spans one
      // frame and not the jump from 28 to 10. For the rotation, 28 * 3 = 84 degrees less 57 leaves
      // 27, the angle at frame 9, and the step to frame 10 is 3 degrees again.
      prevT = turn(inv(baseQ), prevT - baseT);
      prevQ = inv(baseQ) * prevQ;
    }
    f1 = std::min(f1 + 1, 19.0);
    // A wrap reports the end for that one update only, and the warning bit is set while the next
    // step would reach the end, here at frame 28. Layer 1 has no loop, so once it stands on frame
    // 19 both bits stay set.
    const u16 s0 = (wrapped ? Motion::STATE_ENDED : 0) | (f0 + 1 >= 29 ? Motion::STATE_END_NEXT : 0);
    const u16 s1 = (f1 >= 19 ? Motion::STATE_ENDED : 0) | (f1 + 1 >= 19 ? Motion::STATE_END_NEXT : 0);
    EXPECT_EQ(u->getMotion(0)->mState, s0);
    EXPECT_EQ(u->getMotion(1)->mState, s1);
    EXPECT_FLOAT_EQ(u->getMotion(0)->getFrame(), f32(f0));
    EXPECT_FLOAT_EQ(u->getMotion(1)->getFrame(), f32(f1));
  }
  // Layer 2 has nothing to play: ended from its first update.
  EXPECT_EQ(u->getMotion(2)->mState & 0x5, 0x5);
  EXPECT_NE(u->mMotionCalcFlag & uModel::CALC_HAS_MOTION, 0u);
  // The scale bit comes from a layer's tracks into the unit's flags; only layer 1 has a scale
  // track, so it must be gathered from there.
  EXPECT_NE(u->mMotionCalcFlag & Motion::ATTR_SCALE_TRACKS, 0u);
}

// A cross-fade of 10 frames: the old pose keeps (9/10)^3, (8/10)^3, ... of
// the weight, in the local-matrix slot, until the fade is over.
TEST_F(MotionPlay, CrossFadeGivesTheOldPoseCubicWeights) {
  // The dot product of the two rotations is positive (about 0.77), so the plain blend below goes
  // the short way without a sign flip.
  const Q64 a = axis(0, 0, 1, 40), b = axis(1, 0, 0, -70);
  uModel* u = unit(jointChain(), {motion(30, 0, {constant(0, 5, {f32(a.x), f32(a.y), f32(a.z), f32(a.w)}),
                                            constant(1, 5, {1, 0, 0, 0})}),
                             motion(30, 0, {constant(0, 5, {f32(b.x), f32(b.y), f32(b.z), f32(b.w)}),
                                            constant(1, 5, {0, 0, 3, 0})})});
  ASSERT_TRUE(u->setMainMotion(0x0000, 0, 10, 0, 1));
  gameFrame();
  expectQuat(u->getJoint(0)->mQuat, a);  // nothing to fade from at the first start
  ASSERT_TRUE(u->setMainMotion(0x0001, 0, 10, 0, 1));
  for (int n = 1; n <= 11; ++n) {
    SCOPED_TRACE(n);
    gameFrame();
    // Cubic falloff over the 10 frames: 0.9^3 = 0.729 after the first update, 0.5^3 = 0.125 after
    // the fifth, and 0 from the tenth on, when the state bit has to be gone too.
    const f64 w = n < 10 ? std::pow((10.0 - n) / 10, 3) : 0;
    EXPECT_NEAR(u->getMotion(0)->getCrossFadeWeight(), w, 1e-6);
    EXPECT_EQ((u->getMotion(0)->mState & Motion::STATE_CROSS_FADE) != 0, n < 10);
    // nlerp toward the saved pose by w.
    Q64 e{a.x * w + b.x * (1 - w), a.y * w + b.y * (1 - w), a.z * w + b.z * (1 - w), a.w * w + b.w * (1 - w)};
    const f64 l = std::sqrt(e.x * e.x + e.y * e.y + e.z * e.z + e.w * e.w);
    e = {e.x / l, e.y / l, e.z / l, e.w / l};
    expectQuat(u->getJoint(0)->mQuat, e);
    // The old pose stands at x = 1 and the new one at z = 3, so x shows the weight of the old pose
    // and z that of the new one.
    expectVec(u->getJoint(0)->mTrans, {w, 0, 3 * (1 - w)}, 1e-5);
  }
  // The finished fade has given its saved pose back; -1 marks the slot as having no owner.
  EXPECT_EQ(u->getSavedPoses()[0].owner, -1);
}

// Frame advance, end and loop, by rows: how the motion is started, with which
// speed, and where it stands after a number of updates.
TEST_F(MotionPlay, FrameAdvanceEndAndLoopByRows) {
  // The sampled range trails the frame, because an update samples first and advances afterwards:
  // 29 updates from frame 0 sample 0 to 28 and stand at 29. For the backward loop of 10 frames
  // with loop frame 2, the cycle is 9 - 2 = 7: frame 1 goes to 0, then to -1, and -1 + 7 = 6.
  struct Row {
    const char* name;
    u32 frames;
    s32 loop;
    bool byNumber;  // setMotionNo instead of setMotion
    u32 attr;
    f32 start, speed;
    u32 updates;
    f32 frame;
    u16 state;  // bits 0 and 2
    f32 minSampled, maxSampled;
  } rows[] = {
      {"non-looping ends on its last frame", 30, -1, false, 0, 0, 1, 29, 29, 0x5, 0, 28},
      {"bit 0 on the update that reached 28", 30, -1, false, 0, 0, 1, 28, 28, 0x1, 0, 27},
      {"loop 10 never samples 29", 30, 10, false, 0, 0, 1, 29, 10, 0x4, 0, 28},
      {"after the wrap the end is not reported", 30, 10, false, 0, 0, 1, 30, 11, 0x0, 0, 28},
      {"4.9996 snaps to 5 forward", 30, 0, false, 0, 3.9996f, 1, 1, 5, 0x0, 3.9996f, 3.9996f},
      {"5.0004 snaps to 5 backward", 30, 0, false, 0, 6.0004f, -1, 1, 5, 0x0, 6.0004f, 6.0004f},
      {"negative loop frame through setMotion stops", 10, -1, false, 0, 0, 1, 12, 9, 0x5, 0, 9},
      {"negative loop frame through setMotionNo loops to 0", 10, -1, true, 0, 0, 1, 9, 0, 0x4, 0, 8},
      {"backward non-looping ends at 0", 10, -1, false, 0, 3, -1, 4, 0, 0x5, 0, 3},
      {"backward looping wraps by one cycle", 10, 2, false, 0, 1, -1, 2, 6, 0x4, 0, 1},
      {"hold does not advance", 10, 0, false, Motion::ATTR_HOLD, 4, 1, 5, 4, 0x0, 4, 4},
      {"whole frames are sampled floored", 10, 0, false, Motion::ATTR_WHOLE_FRAMES, 0, 0.5f, 5, 2.5f, 0x0, 0, 2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Joint 5's translation x is the frame it was sampled at.
    uModel* u = unit(jointChain(), {motion(row.frames, row.loop,
                                      {line(1, 5, {0, 0, 0, 0}, {f32(row.frames - 1), 0, 0, 0}, row.frames)})});
    Motion* m = u->getMotion(0);
    if (row.byNumber) {
      // setMotionNo takes nothing but the number, so speed, attributes and start frame are put on
      // the layer beforehand.
      m->mSpeed = row.speed;
      m->mAttr = row.attr;
      m->setFrame(row.start);
      m->setMotionNo(0x0000);
    } else {
      ASSERT_TRUE(u->setMainMotion(0x0000, row.attr, 0, row.start, row.speed));
    }
    f32 lo = 1e9f, hi = -1e9f;
    for (u32 n = 0; n < row.updates; ++n) {
      gameFrame();
      lo = std::min(lo, u->getJoint(0)->mTrans.x);
      hi = std::max(hi, u->getJoint(0)->mTrans.x);
    }
    // The tolerance is far below the 0.0004 left over in the two snapping rows, so a frame of
    // 4.9996 would fail here.
    EXPECT_NEAR(m->getFrame(), row.frame, 1e-5);
    EXPECT_EQ(m->mState & 0x5, row.state);
    // Only bit 2 counts as ended; bit 0 alone, one frame before the end, does not.
    EXPECT_EQ(m->isEnd(), (row.state & 0x4) != 0);
    EXPECT_NEAR(lo, row.minSampled, 1e-4);
    EXPECT_NEAR(hi, row.maxSampled, 1e-4);
  }
}

// Steps and loops that would spin the game thread: every row returns within
// its frame and leaves a finite frame inside the motion.
TEST_F(MotionPlay, HangingStepsAndLoopsReturn) {
  // A loop frame on the last frame makes a cycle of length zero, and taking off zero never brings
  // a frame back into range. A step of 1e30 has the same effect on a one-frame cycle, since 1e30 -
  // 1 is still 1e30 in an f32.
  constexpr f32 kInf = std::numeric_limits<f32>::infinity();
  struct Row {
    const char* name;
    u32 frames;
    s32 loop;
    f32 speed;
  } rows[] = {
      {"backward, loop frame at the last frame", 30, 29, -1},
      {"forward, loop frame at the last frame", 30, 29, 1},
      {"backward, loop frame past the last frame", 30, 80, -1},
      {"forward, loop frame past the last frame", 30, 80, 1},
      {"not a number", 30, 10, std::numeric_limits<f32>::quiet_NaN()},
      {"infinite forward", 30, 10, kInf},
      {"infinite backward", 30, 10, -kInf},
      {"huge forward", 30, 10, 3e37f},
      {"huge backward", 30, 10, -3e37f},
      {"huge forward, one-frame cycle", 30, 28, 1e30f},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Root translation and rotation are both present so that the carrying of root samples across
    // the wrap runs with these steps as well.
    uModel* u = unit(jointChain(), {motion(row.frames, row.loop,
                                      {line(4, 0, {0, 0, 0, 0}, {0, 0, 29, 0}, row.frames),
                                       perFrame(3, 0, row.frames, [](u32 f) { return axis(0, 1, 0, f); })})});
    ASSERT_TRUE(u->setMainMotion(0x0000, 0, 0, 15, row.speed));
    for (int n = 0; n < 5; ++n) gameFrame();
    const Motion* m = u->getMotion(0);
    EXPECT_TRUE(std::isfinite(m->getFrame()));
    EXPECT_GE(m->getFrame(), 0.0f);
    EXPECT_LE(m->getFrame(), 29.0f);
    // A loop frame past the end, such as 80 in a motion that ends at 29, has to be limited when
    // the motion starts.
    EXPECT_LE(m->mLoopFrame, m->mFrameMax);
    // An unbounded step must not leak into the unit's position either, where it would stay for
    // good because each delta is added to the last.
    EXPECT_TRUE(std::isfinite(u->mPos.z));
  }
}

// Pose blending and root motion by rows: each row builds its motion list and
// its layers, then checks the pose after one update.
TEST_F(MotionPlay, PoseBlendingAndRootMotionByRows) {
  const Q64 r30 = axis(0, 0, 1, 30), r90 = axis(0, 1, 0, 90), rx = axis(1, 0, 0, 60);
  auto c = [](const Q64& q) { return std::array<f32, 4>{f32(q.x), f32(q.y), f32(q.z), f32(q.w)}; };
  // Blends without a sign check, so it is right only for rotations whose dot product is not
  // negative, as with the identity and r90 here.
  auto nlerp = [](Q64 a, Q64 b, f64 t) {
    Q64 e{a.x * (1 - t) + b.x * t, a.y * (1 - t) + b.y * t, a.z * (1 - t) + b.z * t, a.w * (1 - t) + b.w * t};
    const f64 l = std::sqrt(e.x * e.x + e.y * e.y + e.z * e.z + e.w * e.w);
    return Q64{e.x / l, e.y / l, e.z / l, e.w / l};
  };
  // Joints 1 and 2 are each other's mirror image.
  ModBuilder sym;
  // Tracks address joints by number but getJoint takes the index: number 7 is index 1 and number 9
  // is index 2. The partner is given as an index too.
  sym.joints = {joint(5, 255, 0), joint(7, 0, 1, 2), joint(9, 0, 1, 1)};
  // start sets up the layers on a new unit, frames updates are played, and check looks at the
  // result. Each row has its own unit, so no state carries over between rows.
  struct Row {
    const char* name;
    ModBuilder model;
    std::vector<LmtMotion> motions;
    std::function<void(uModel*)> start;
    std::function<void(uModel*)> check;
    u32 frames = 1;
  } rows[] = {
      {"second layer at blend 0.5 gives the halfway pose", jointChain(),
       {motion(10, 0, {constant(0, 5, c(Q64{})), constant(1, 5, {0, 0, 0, 0})}),
        motion(10, 0, {constant(0, 5, c(r90)), constant(1, 5, {2, 4, 0, 0})})},
       [](uModel* u) {
         u->setMotion(0, 0x0000, 0, 0, 0, 1);
         u->setMotion(1, 0x0001, 0, 0, 0, 1);
         u->getMotion(1)->mBlend = 0.5f;
       },
       [&](uModel* u) {
         expectQuat(u->getJoint(0)->mQuat, nlerp(Q64{}, r90, 0.5));
         expectVec(u->getJoint(0)->mTrans, {1, 2, 0}, 1e-6);
       }},
      {"override writes without blending", jointChain(),
       {motion(10, 0, {constant(0, 5, c(Q64{}))}), motion(10, 0, {constant(0, 5, c(r90))})},
       [](uModel* u) {
         u->setMotion(0, 0x0000, 0, 0, 0, 1);
         u->setMotion(1, 0x0001, Motion::ATTR_OVERRIDE, 0, 0, 1);
         // Set to half on purpose: if override still blended, the joint would come out at 45
         // degrees instead of 90.
         u->getMotion(1)->mBlend = 0.5f;
       },
       [&](uModel* u) { expectQuat(u->getJoint(0)->mQuat, r90); }},
      {"additive identity leaves the pose", jointChain(),
       {motion(10, 0, {constant(0, 5, c(r30)), constant(1, 5, {1, 2, 3, 0})}),
        motion(10, 0, {constant(0, 5, c(Q64{})), constant(1, 5, {0, 0, 0, 0})})},
       [](uModel* u) {
         u->setMotion(0, 0x0000, 0, 0, 0, 1);
         u->setMotion(1, 0x0001, Motion::ATTR_ADDITIVE, 0, 0, 1);
         u->getMotion(1)->mBlend = 0.37f;
       },
       [&](uModel* u) {
         expectQuat(u->getJoint(0)->mQuat, r30, 2e-5);
         expectVec(u->getJoint(0)->mTrans, {1, 2, 3}, 1e-6);
       }},
      {"additive rotation goes on top", jointChain(),
       {motion(10, 0, {constant(0, 5, c(r30))}), motion(10, 0, {constant(0, 5, c(rx))})},
       [](uModel* u) {
         // The expected rx * r30 applies the base layer's turn first and the additive one after
         // it. The axes differ, so the reverse order would give another pose.
         u->setMotion(0, 0x0000, 0, 0, 0, 1);
         u->setMotion(1, 0x0001, Motion::ATTR_ADDITIVE, 0, 0, 1);
       },
       [&](uModel* u) { expectQuat(u->getJoint(0)->mQuat, rx * r30); }},
      {"absolute root 0x2080 stands at the track times the scale", jointChain(),
       {motion(10, 0, {constant(4, 0, {0, 0, 10, 0}), constant(3, 0, c(r30))})},
       [](uModel* u) {
         // Three different factors, so the result shows which one was used: the track's z of 10
         // times 4 gives 40.
         u->mScale = KxVector3{2, 3, 4};
         u->setMotion(0, 0x0000, 0x2080, 0, 0, 1);
       },
       [&](uModel* u) {
         expectVec(u->mPos, {0, 0, 40}, 1e-6);
         // An absolute root places the unit instead of moving it, so the delta must be exactly
         // zero even though the unit has just jumped by 40.
         expectVec(u->mDeltaPos, {0, 0, 0}, 0);
         expectQuat(u->mQuat, r30);
         expectQuat(u->mDeltaQuat, Q64{}, 0);
       }},
      {"delta root moves along the facing by mNullTransScale", jointChain(),
       {motion(10, 0, {line(4, 0, {0, 0, 0, 0}, {0, 0, 9, 0}, 10)})},
       [](uModel* u) {
         u->mQuat = f32q(axis(0, 1, 0, 90));
         // The factor belongs to the motion's own axes and applies before the turn: z moves 1 *
         // 0.5 per frame and then points along x. Applied after the turn, x would keep its full
         // step and the unit would reach 3 instead of 1.5.
         u->mNullTransScale = KxVector3{1, 1, 0.5f};
         u->setMotion(0, 0x0000, 0, 0, 0, 1);
       },
       [&](uModel* u) {
         // Four updates in all, three of them moving: z of the motion is x of the unit.
         expectVec(u->mPos, {1.5, 0, 0}, 1e-5);
         expectVec(u->mDeltaPos, {0.5, 0, 0}, 1e-5);
       },
       4},
      {"root mirror negates x of the root", jointChain(),
       {motion(10, 0, {constant(4, 0, {3, 0, 5, 0}), constant(3, 0, c(r30))})},
       [](uModel* u) { u->setMotion(0, 0x0000, Motion::ATTR_ABSOLUTE_ROOT | 0x80 | Motion::ATTR_MIRROR_ROOT, 0, 0, 1); },
       [&](uModel* u) {
         expectVec(u->mPos, {-3, 0, 5}, 1e-6);
         expectQuat(u->mQuat, Q64{0, 0, -r30.z, r30.w});
       }},
      {"mirror takes the partner's channels reflected", sym,
       {motion(10, 0, {constant(0, 9, c(r30 * rx)), constant(1, 9, {1, 2, 3, 0})})},
       [](uModel* u) { u->setMotion(0, 0x0000, Motion::ATTR_MIRROR, 0, 0, 1); },
       [&](uModel* u) {
         // The product has x, y and z all different from zero, so every sign of the reflection is
         // tested: mirroring in x keeps x and w and negates y and z.
         const Q64 q = r30 * rx;
         expectQuat(u->getJoint(1)->mQuat, Q64{q.x, -q.y, -q.z, q.w});
         expectVec(u->getJoint(1)->mTrans, {-1, 2, 3}, 1e-5);
         // Joint 2 takes joint 1's rest pose, reflected: the same.
         expectVec(u->getJoint(2)->mTrans, {0, 1, 0}, 1e-6);
       }},
      {"no joint blending on layer 0 keeps the joints, moves the root", jointChain(),
       {motion(10, 0, {constant(0, 5, c(r30)), constant(4, 0, {0, 0, 7, 0})})},
       [&](uModel* u) {
         // A pose put there by hand; the motion's own track for this joint would replace it with
         // r30 if the joints were still written.
         u->getJoint(0)->mQuat = f32q(rx);
         u->setMotion(0, 0x0000, Motion::ATTR_NO_JOINTS | Motion::ATTR_ABSOLUTE_ROOT, 0, 0, 1);
       },
       [&](uModel* u) {
         expectQuat(u->getJoint(0)->mQuat, rx);
         expectVec(u->mPos, {0, 0, 7}, 1e-6);
       }},
      {"identity rest pose without a motion", jointChain(), {motion(10, 0, {})},
       [](uModel* u) {
         u->mMotionCalcFlag |= uModel::CALC_IDENTITY_REST;
         // A value that neither the rest pose nor the identity has, so zeros afterwards prove that
         // the update wrote this joint.
         u->getJoint(1)->mTrans = KxVector3{5, 5, 5};
         u->setMotion(0, 0x0003, 0, 0, 0, 1);  // no such motion
       },
       [&](uModel* u) {
         expectVec(u->getJoint(1)->mTrans, {0, 0, 0}, 0);
         EXPECT_EQ(u->mMotionCalcFlag & uModel::CALC_HAS_MOTION, 0u);
       }},
  };
  for (Row& row : rows) {
    SCOPED_TRACE(row.name);
    uModel* u = unit(row.model, row.motions);
    row.start(u);
    for (u32 n = 0; n < row.frames; ++n) gameFrame();
    row.check(u);
  }
}

// Event words: the bits of the frames each advance crosses, by rows of
// start frame, speed and updates; and getSequence over cumulative ends.
TEST_F(MotionPlay, EventWordsCollectTheCrossedFrames) {
  // No tracks are needed, as the event words depend on the frames alone. Each entry is a word and
  // the number of frames it lasts, so 0x1 covers frames 0 to 4, 0x2 frames 5 to 9 and 0x4 frames
  // 10 to 19.
  LmtMotion m = motion(20, 0, {});
  m.events = true;
  // Ends 5, 10, 20.
  m.eventGroups[0] = {{0x1, 5}, {0x2, 5}, {0x4, 10}};
  m.eventGroups[2] = {{0x10, 20}};
  struct Row {
    const char* name;
    f32 start, speed;
    u32 attr;
    u32 updates;
    u32 group0, prev0, group2;
  } rows[] = {
      {"start at 0 reads the first entry", 0, 1, 0, 0, 0x1, 0, 0x10},
      {"crossing into the second entry", 4, 1, 0, 1, 0x2, 0x1, 0x10},
      {"a step over two entries", 3, 3, 0, 1, 0x3, 0x1, 0x10},
      {"the end ahead is added", 17, 1, 0, 1, 0x4, 0x4, 0x10},
      {"the wrap reads both ends", 18, 1, 0, 1, 0x5, 0x4, 0x10},
      {"hold keeps the words", 7, 1, Motion::ATTR_HOLD, 3, 0x2, 0, 0x10},
      {"backward between the frames", 11, -2, 0, 1, 0x6, 0x4, 0x10},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    uModel* u = unit(jointChain(), {m});
    ASSERT_TRUE(u->setMainMotion(0x0000, row.attr, 0, row.start, row.speed));
    for (u32 n = 0; n < row.updates; ++n) gameFrame();
    const Motion* l = u->getMotion(0);
    // An advance collects the frames after the one it left, up to the one it reaches: from 4 to 5
    // gives only 0x2, while from 3 to 6 passes 4, 5 and 6 and gives 0x3. The word from before the
    // advance moves to mPrevSequence.
    EXPECT_EQ(l->mSequence[0], row.group0);
    EXPECT_EQ(l->mPrevSequence[0], row.prev0);
    EXPECT_EQ(l->mSequence[2], row.group2);
    EXPECT_EQ(l->mSequence[1], 0u);
  }
  uModel* u = unit(jointChain(), {m});
  ASSERT_TRUE(u->setMainMotion(0x0000, 0, 0, 0, 1));
  const Motion* l = u->getMotion(0);
  EXPECT_EQ(l->getSequence(0, 0, 4), 0x1u);
  // Both ends of the range count: frame 4 brings 0x1 and frame 5 brings 0x2. Ranges past the end,
  // groups without entries and group numbers out of range answer 0.
  EXPECT_EQ(l->getSequence(0, 4, 5), 0x3u);
  EXPECT_EQ(l->getSequence(0, 5, 19), 0x6u);
  EXPECT_EQ(l->getSequence(0, 20, 30), 0u);
  EXPECT_EQ(l->getSequence(1, 0, 30), 0u);
  EXPECT_EQ(l->getSequence(9, 0, 30), 0u);
}

// Root samples carried across the wrap: a root moving steadily keeps moving
// at the same rate through the loop, in translation and in rotation.
TEST_F(MotionPlay, RootKeepsItsPaceAcrossTheWrap) {
  uModel* u = unit(jointChain(), {motion(30, 10, {line(4, 0, {0, 0, 0, 0}, {0, 0, 29, 0}, 30)}),
                             motion(30, 10, {perFrame(3, 0, 30, [](u32 f) { return axis(0, 1, 0, 2.0 * f); })})});
  ASSERT_TRUE(u->setMotion(0, 0x0000, 0, 0, 0, 1));
  for (int n = 0; n < 45; ++n) {
    gameFrame();
    // The first update has no earlier sample and gives no movement, which is why 45 updates add up
    // to 44 units. Update 29 wraps from 28 to 10, and the step after it must still be 1.
    if (n) {
      EXPECT_NEAR(u->mDeltaPos.z, 1.0, 1e-4) << n;
    }
  }
  EXPECT_NEAR(u->mPos.z, 44.0, 1e-3);
  ASSERT_TRUE(u->setMotion(0, 0x0001, Motion::ATTR_ROOT_FROM_ZERO, 0, 0, 1));
  u->mQuat = KxQuaternion::IDENTITY;
  for (int n = 0; n < 40; ++n) {
    gameFrame();
    if (n) {
      expectQuat(u->mDeltaQuat, axis(0, 1, 0, 2.0), 1e-4);
    }
  }
}

// Changing the motion list restarts the layers that use it, and a layer never
// keeps pointing into a list that was let go.
TEST_F(MotionPlay, ListChangeRestartsItsLayers) {
  LmtMotion m = motion(10, 0, {constant(0, 5, {0, 0, 0, 1})});
  m.events = true;
  m.eventGroups[0] = {{0x8, 10}};
  uModel* u = unit(jointChain(), {m});
  ASSERT_TRUE(u->setMainMotion(0x0000, 0, 0, 0, 1));
  gameFrame();
  // Read from the motion list's data on demand, so it shows whether the layer still refers to the
  // list.
  EXPECT_EQ(u->getMotion(0)->getSequence(0, 0, 3), 0x8u);
  u->setMotionList(nullptr, 0);
  // Compared as a whole word: right after the change, before any update, the restart mark is the
  // only state left.
  EXPECT_EQ(u->getMotion(0)->mState, Motion::STATE_CHANGED);
  EXPECT_EQ(u->getMotion(0)->getSequence(0, 0, 3), 0u);
  gameFrame();
  // The restarted layer finds no motion in the empty slot, so it holds no data and counts as
  // ended.
  EXPECT_EQ(u->getMotion(0)->getData(), nullptr);
  EXPECT_TRUE(u->getMotion(0)->isEnd());
}

}  // namespace
