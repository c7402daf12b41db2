// The spring-chain simulation: fixed Verlet steps of every attached group
// (gravity, damping, root inertia, pose spring), link-length and angle-limit
// corrections, and the final pass that turns node positions into node
// matrices. Every sum keeps one order so that two runs give the same bits.
#include <algorithm>
#include <cmath>

#include "engine/constraint/uCnsTinyChain.h"
#include "engine/framework/sMain.h"

namespace {

// Lengths up to about this size count as having no direction, which keeps the divisions below from
// blowing up.
constexpr f32 kEps = 1.1920929e-7f;  // 2^-23
constexpr f32 kFrameMax = 0.05f;     // seconds fed into one frame at most

using Node = uCnsTinyChain::cChainNode;

// Matrices here act on row vectors: rows 0 to 2 are the axes and row 3 is the translation.
KxVector3 posOf(const KxMatrix& m) { return KxVector3{m.m[3][0], m.m[3][1], m.m[3][2]}; }
void setTranslation(KxMatrix* m, const KxVector3& p) { m->m[3][0] = p.x, m->m[3][1] = p.y, m->m[3][2] = p.z; }

uModel::Joint* jointOf(uModel* model, u32 jointNo) { return model ? model->getJointFromNo(s32(jointNo)) : nullptr; }

KxVector3 rowOf(const KxMatrix& m, u32 r) { return KxVector3{m.m[r][0], m.m[r][1], m.m[r][2]}; }
void setRow(KxMatrix* m, u32 r, const KxVector3& v) { m->m[r][0] = v.x, m->m[r][1] = v.y, m->m[r][2] = v.z; }

// Four components; a row shorter than 2^-23 is left alone.
void normaliseRows4(KxMatrix* m) {
  for (u32 r = 0; r < 3; ++r) {
    f32* row = m->m[r];
    const f32 l = std::sqrt(row[0] * row[0] + row[1] * row[1] + row[2] * row[2] + row[3] * row[3]);
    if (l < kEps) continue;
    const f32 inv = 1.0f / l;
    for (u32 c = 0; c < 4; ++c) row[c] *= inv;
  }
}

// The rotation matrix of a unit quaternion (x, y, z, w).
KxMatrix rotationOf(f32 x, f32 y, f32 z, f32 w) { return uCoord::quatToMatrix(KxQuaternion{x, y, z, w}); }

// The shortest rotation that turns unit w onto unit d.
KxMatrix shortestArc(const KxVector3& w, const KxVector3& d) {
  const f32 c = w.dot(d);
  // Near opposite directions the cross product and s both approach zero, so a half turn about a
  // perpendicular axis is used instead.
  if (c < -0.999f) {
    KxVector3 axis = KxVector3::UNIT_Z;
    // Picks an axis that w is not parallel to. For w = (0, 1, 0) that is X, and the cross product
    // gives the usable axis (0, 0, -1).
    if (std::fabs(w.x) < 0.01f)
      axis = KxVector3::UNIT_X;
    else if (std::fabs(w.y) < 0.01f)
      axis = KxVector3::UNIT_Y;
    const KxVector3 a = w.cross(axis).normalized();
    // A w component of practically zero makes the quaternion a half turn.
    return rotationOf(a.x, a.y, a.z, -4.371139e-8f);
  }
  // The half-angle form avoids trigonometric calls: s is twice the cosine of half the angle. For
  // directions 90 degrees apart c is 0, s is 1.414, and both the vector part's length and w come
  // out at 0.707.
  const f32 s = std::sqrt(2.0f * (1.0f + c));
  const KxVector3 v = w.cross(d) * (1.0f / s);
  return rotationOf(v.x, v.y, v.z, s * 0.5f);
}

// The three rotation rows of `f` turned by `r`; the fourth row stays.
KxMatrix turnRows(const KxMatrix& f, const KxMatrix& r) {
  KxMatrix out = f;
  for (u32 i = 0; i < 3; ++i) setRow(&out, i, r.transformNormal(rowOf(f, i)));
  return out;
}

// Mass shares of a correction: what the parent and the child take.
void massShares(f32 mq, f32 mc, f32 whole, f32* q, f32* c) {
  // Each side takes the other's mass as its weight: parent 1 and child 3 give the parent 0.75 of
  // the whole and the child 0.25. Without any mass it is split evenly.
  const f32 sum = mq + mc;
  if (sum == 0.0f) {
    *q = *c = whole * 0.5f;
    return;
  }
  *q = whole * mc / sum;
  *c = whole * mq / sum;
}

}  // namespace

// ------------------------------------------------------------------ frame

void uCnsTinyChain::simulate(uModel* model) {
  mFrameDone = 1;
  const sMain* main = sMain::get();
  f32 dt = 0.0f;
  // The delta counts frames, so dividing by the rate gives seconds: 1 frame at 60 is about 0.0167.
  if (main && main->getFps() > 0.0f) dt = main->getDeltaTime() / main->getFps();
  // The negated test also turns NaN into 0, which would otherwise stay in mTimeRest for good.
  if (!(dt > 0.0f)) dt = 0.0f;
  dt = std::min(dt, kFrameMax);
  mTimeRest += dt;
  // Normally more than one whole step must be owed before anything runs; with the attribute set,
  // any time above zero will do.
  f32 t = (mAttr & ATTR_STEP_ANY_TIME) ? 0.0f : mStepTime;
  const bool stabilising = mStabilizeNum != 0;
  if (stabilising) {
    // While stabilising, real time is set aside: mTimeRest stays at one step and mStabilizeNum
    // counts the loop down.
    mTimeRest = mStepTime;
    t = 0.0f;
  }
  if (!(mTimeRest > t)) {
    // No step runs in this frame, so just the root's frame and its offset from node 0 are brought
    // up to date.
    if (!(mAttr & ATTR_NO_CARRY))
      for (u32 g = 0; g < mGroupNum; ++g) chainGroup(g)->rootCarry();
    return;
  }
  if (mWarpReq) {
    // Takes a point from the old model matrix into model space and out through the new one, so the
    // chain jumps along with its model.
    const KxMatrix delta = rigidInverse(mPrevModelMat) * model->getWorldMatrix();
    for (u32 g = 0; g < mGroupNum; ++g) chainGroup(g)->warp(delta);
    mWarpReq = 0;
  }
  // Comes after the warp, so that attached nodes end up on their joints rather than on warped
  // positions.
  for (u32 g = 0; g < mGroupNum; ++g) chainGroup(g)->prepareStep();
  if (uCoord* parent = mpTransParent.get()) mTransParentMat = parent->getJointMatrix(-1);
  u32 steps = 0;
  while (mTimeRest > t) {
    if (stabilising ? steps >= STABILIZE_FRAME_MAX : steps >= FRAME_STEP_MAX) {
      // A stall or a tiny step time: the owed time beyond the cap is dropped;
      // stabilising goes on in the next frames.
      if (!stabilising) mTimeRest = 0.0f;
      break;
    }
    ++steps;
    // With a step of 0.02 and 0.05 owed, two full steps run and 0.01 is carried to the next frame.
    // If any time may start a step, 0.01 owed gives one short step.
    mCurStep = std::min(mTimeRest, mStepTime);
    if (mWindNum) computeWind();
    // Every group is integrated before any correction, so that chain-against-chain passes compare
    // positions of the same moment.
    for (u32 g = 0; g < mGroupNum; ++g) chainGroup(g)->integrate();
    if (mAttr & ATTR_INTERLEAVE)
      runInterleaved();
    else
      runPasses();
    // integrate() needs the length of the last step to rescale velocity when the next one differs.
    mPrevStep = mCurStep;
    if (!stabilising) {
      mTimeRest -= mCurStep;
      if (mTimeRest <= 0.0f) mTimeRest = 0.0f;
      // After the first step only a full step's worth of time keeps the loop going, so a short
      // step cannot follow.
      t = mStepTime;
    } else if (--mStabilizeNum == 0) {
      // The last stabilising step clears the owed time, which ends the loop and lets the next
      // frame start from zero.
      mTimeRest = 0.0f;
    }
  }
  for (u32 g = 0; g < mGroupNum; ++g) chainGroup(g)->finalPose();
  // The base from which the next warp measures the model's jump.
  mPrevModelMat = model->getWorldMatrix();
}

void uCnsTinyChain::computeWind() {
  mLocalWind = KxVector3{};
  const sMain* main = sMain::get();
  // The frame timer does not advance between steps, so every step of a frame gets the same wind.
  const u64 f = main ? main->getFrameTimer() : 0;
  const u32 n = std::min(mWindNum, WIND_MAX);
  for (u32 k = 0; k < n; ++k) {
    const u32 cycle = mWindCycle[k];
    // A cycle of 0 means a steady wind, and it must be caught before the modulo below divides by
    // it.
    if (cycle == 0) {
      mLocalWind = mLocalWind + mWindAmp[k];
      continue;
    }
    // Taking the remainder first keeps the product small for large frame numbers. Frame 75 with a
    // cycle of 60 leaves 15, a quarter of the way through the table.
    const u64 index = ((f % cycle) * KX_SIN_TABLE_SIZE / cycle) % KX_SIN_TABLE_SIZE;
    mLocalWind = mLocalWind + mWindAmp[k] * gKxSinTable[index];
  }
}

void uCnsTinyChain::runPasses() {
  // Each group finishes its corrections in turn. Collision comes after stretch and angles, so it
  // has the last word and may leave links slightly off their length.
  for (u32 g = 0; g < mGroupNum; ++g) {
    cChainGroup* group = chainGroup(g);
    if (!group->isAttached()) continue;
    if (!(mAttr & ATTR_NO_STRETCH))
      for (u32 i = 0; i < mSolveStrNum; ++i) group->stretchPass();
    if (group->hasForce(FORCE_ANGLE))
      for (u32 i = 0; i < mSolveAngNum; ++i) group->anglePass();
    if (mAttr & ATTR_NO_COLLISION) continue;
    const u32 col = group->AttrCollision;
    if (col & 0x1)
      for (u32 i = 0; i < mSolveSelColNum; ++i) group->selfCollision();
    // Runs once per step, as it has no repeat count of its own.
    if (col & 0x10) group->colliderContact();
    if ((col & 0x4) && mpModelColRes)
      for (u32 i = 0; i < mSolveMdlColNum; ++i) group->modelCollision();
    if (col & 0x8)
      for (u32 i = 0; i < mSolveScrColNum; ++i) group->scrollCollision();
  }
  if (mAttr & ATTR_NO_COLLISION) return;
  // Waits until all groups are done, because each pair moves nodes of two groups.
  for (u32 i = 0; i < mSolveChnColNum; ++i) chainPairs();
}

void uCnsTinyChain::chainPairs() {
  for (u32 j = 0; j < mGroupNum; ++j) {
    cChainGroup* a = chainGroup(j);
    if (!a->isAttached() || !(a->AttrCollision & 0x2)) continue;
    // Starting above j visits each pair once: three groups give 0-1, 0-2 and 1-2. Both groups need
    // the bit.
    for (u32 k = j + 1; k < mGroupNum; ++k) {
      cChainGroup* b = chainGroup(k);
      if (b->isAttached() && (b->AttrCollision & 0x2)) a->chainCollision(b);
    }
  }
}

void uCnsTinyChain::runInterleaved() {
  // The position in this array is the kind number that due() takes, so the order must match the
  // calls below.
  const u8 counts[6] = {mSolveStrNum,    mSolveAngNum,    mSolveMdlColNum,
                        mSolveSelColNum, mSolveScrColNum, mSolveChnColNum};
  u32 most = 0;
  for (u8 c : counts) most = std::max<u32>(most, c);
  mInterleaveNum = most;
  // Spreads each kind evenly over the largest count: counts of 4 and 2 give intervals 1 and 2. A
  // count of 0 gives interval 0, which due() treats as never.
  for (u32 k = 0; k < 6; ++k) mInterval[k] = counts[k] ? f32(most) / f32(counts[k]) : 0.0f;
  f32 counter[6] = {};
  // A kind runs when its counter, one higher, reaches its interval.
  auto due = [&](u32 kind) {
    const f32 v = mInterval[kind];
    if (v == 0.0f) return false;
    counter[kind] += 1.0f;
    if (counter[kind] < v) return false;
    // Subtracting instead of resetting keeps the fraction. With interval 1.5 the counter goes 1, 2
    // (runs, leaves 0.5), 1.5 (runs), so the kind runs twice in three rounds.
    counter[kind] -= v;
    return true;
  };
  for (u32 it = 0; it < most; ++it) {
    // All groups finish one kind before the next begins, whereas runPasses() completes a group's
    // own passes before moving on.
    if (due(0))
      for (u32 g = 0; g < mGroupNum; ++g)
        if (chainGroup(g)->isAttached()) chainGroup(g)->stretchPass();
    if (due(1))
      for (u32 g = 0; g < mGroupNum; ++g)
        if (chainGroup(g)->isAttached() && chainGroup(g)->hasForce(FORCE_ANGLE)) chainGroup(g)->anglePass();
    if (mAttr & ATTR_NO_COLLISION) continue;
    // Counter kinds: 2 model, 3 self, 4 scroll, 5 chain collision.
    auto each = [&](u32 bit, void (cChainGroup::*pass)()) {
      for (u32 g = 0; g < mGroupNum; ++g)
        if (chainGroup(g)->isAttached() && (chainGroup(g)->AttrCollision & bit)) (chainGroup(g)->*pass)();
    };
    if (due(3)) each(0x1, &cChainGroup::selfCollision);
    // Has no counter, so it runs in every round.
    each(0x10, &cChainGroup::colliderContact);
    // due() stands first so that its counter advances even without a collision resource.
    if (due(2) && mpModelColRes) each(0x4, &cChainGroup::modelCollision);
    if (due(4)) each(0x8, &cChainGroup::scrollCollision);
    if (due(5))
      for (u32 i = 0; i < mSolveChnColNum; ++i) chainPairs();
  }
}

// ------------------------------------------------------------------ group passes

KxMatrix uCnsTinyChain::cChainGroup::rootFrame(bool prep, KxMatrix* anim) const {
  uModel* model = mpChain->getModel();
  const KxMatrix& w = mpChain->modelMatrix();
  // The default for every path that finds no joint or needs none.
  if (anim) *anim = w;
  const Node* n0 = node(0);
  auto parentFrame = [&](const uModel::Joint* j) -> const KxMatrix& {
    const uModel::Joint* p = j->getParent();
    return p ? p->mWorldMatrix : w;
  };
  switch (n0->mAttach) {
    case 1: {
      const uModel::Joint* j = jointOf(model, n0->mJointNo);
      if (!j) return w;
      const KxMatrix& p = parentFrame(j);
      if (mpChain->mAttr & ATTR_WORLD_JOINTS) {
        if (anim) *anim = j->mWorldMatrix;
        // The parent's axes at the joint's own position: the joint's own rotation is left out of
        // the frame and goes into anim instead.
        KxMatrix r = p;
        setTranslation(&r, posOf(j->mWorldMatrix));
        return r;
      }
      if (anim) *anim = uCnsTinyChain::localMatrixOf(*j) * p;
      // The same idea built from local data: just the joint's translation, set in the parent's
      // frame.
      KxMatrix t = KxMatrix::IDENTITY;
      setTranslation(&t, j->mTrans);
      if (hasForce(FORCE_MIRROR_X)) t.m[0][0] = -1.0f;
      return t * p;
    }
    case 3: {
      const uModel::Joint* j = jointOf(model, n0->mRefJntNo);
      if (!j) return w;
      if (anim) *anim = j->mWorldMatrix;
      KxMatrix r = parentFrame(j);
      setTranslation(&r, posOf(j->mWorldMatrix));
      return r;
    }
    case 2: {
      // While a step is prepared the frame is the model's; between steps its origin sits on node
      // 0, which makes the offset in rootCarry() zero.
      if (prep) return w;
      KxMatrix r = w;
      setTranslation(&r, n0->getPos());
      return r;
    }
    default:
      return w;
  }
}

void uCnsTinyChain::cChainGroup::rootCarry() {
  if (!mAttached || !mNodeNum) return;
  mRootMat = rootFrame(false, nullptr);
  const Node* n0 = node(0);
  if (n0->mAttach >= 1 && n0->mAttach <= 3) {
    const KxVector3 d = posOf(mRootMat) - n0->getPos();
    // The w of 0 differs from the 1 that prepareStep() sets.
    mRootMove = KxVector4{d.x, d.y, d.z, 0.0f};
  } else {
    mRootMove = KxVector4{};
  }
}

void uCnsTinyChain::cChainGroup::prepareStep() {
  if (!mAttached || !mNodeNum) return;
  uModel* model = mpChain->getModel();
  mRootMove.w = 1.0f;
  KxMatrix a;
  mRootMat = rootFrame(true, &a);
  node(0)->mAnimPos = posOf(a);
  const bool followAll = hasForce(FORCE_POSE_SPRING) && hasForce(FORCE_TO_ANIMATION);
  const bool world = (mpChain->mAttr & ATTR_WORLD_JOINTS) != 0;
  for (u32 i = 0; i < mNodeNum; ++i) {
    Node* n = node(i);
    n->mHitFlag = 0;
    const uModel::Joint* j = jointOf(model, n->mJointNo);
    // The matrix accumulates down the chain, each local pose on top of the one before, so nodes
    // must be visited in order. A node that is passed over leaves it unchanged for the next.
    if (i > 0 && j && (followAll || n->mBeforeAttach)) {
      a = world ? j->mWorldMatrix : uCnsTinyChain::localMatrixOf(*j) * a;
      n->mAnimPos = posOf(a);
    }
    // Attached nodes are put on their joints here, while mOldPos still holds the earlier place;
    // integrate() reads the root's motion from that gap.
    if (n->mAttach == 3) {
      if (const uModel::Joint* r = jointOf(model, n->mRefJntNo)) n->setPos(posOf(r->mWorldMatrix));
    } else if (n->mAttach == 1) {
      n->setPos(posOf(a));
      if (n->mRotMode != 0)
        for (u32 r = 0; r < 3; ++r) setRow(&n->mMat, r, rowOf(a, r));
    }
  }
}

void uCnsTinyChain::cChainGroup::warp(const KxMatrix& delta) {
  for (u32 i = 0; i < mNodeNum; ++i) {
    Node* n = node(i);
    n->setPos(delta.transformCoord(n->getPos()));
    // Moving the old position too keeps the velocity, turned with the model; otherwise the jump
    // itself would become a huge velocity.
    n->mOldPos = delta.transformCoord(n->mOldPos);
  }
}

void uCnsTinyChain::cChainGroup::integrate() {
  if (!mAttached || hasForce(FORCE_NO_INTEGRATION)) return;
  const uCnsTinyChain& u = *mpChain;
  uModel* model = u.getModel();
  const bool alt = (u.mAttr & ATTR_ALT_DAMPING) != 0;
  // The part of the velocity that is kept: dampings of 0.1 and 0.2 leave 0.9 * 0.8 = 0.72.
  f32 k = (1.0f - mDamping) * (1.0f - u.mGlobalDamping);
  // The other scheme turns the loss into a drag term. From 0.72 and a full step k becomes 0.14,
  // and velocity is later multiplied by 0.86 / 1.14, about 0.75.
  if (alt) k = (1.0f - k) * (u.mStepTime > 0.0f ? u.mCurStep / u.mStepTime : 0.0f) * 0.5f;
  const f32 cur = u.mCurStep;
  // Verlet works with displacements, so acceleration is multiplied by the step time squared.
  const KxVector3 g = mGravity * (cur * cur * u.mGravityScaling);
  // Rescales the last displacement to the present step length; with no previous step the velocity
  // is dropped.
  const f32 r = u.mPrevStep > 0.0f ? cur / u.mPrevStep : 0.0f;
  const f32 s = mSpringCoef * u.mSpringScaling;
  const bool limited = hasForce(FORCE_SPEED_LIMIT);
  const f32 most = mLimitForce * cur;
  const bool spring = s != 0.0f && hasForce(FORCE_POSE_SPRING);
  const bool toAnim = hasForce(FORCE_TO_ANIMATION);
  KxVector3 m;
  KxMatrix f = mRootMat;
  for (u32 i = 0; i < mNodeNum; ++i) {
    Node* n = node(i);
    // Saved before the test for free nodes, so that fixed ones also have a start for the scroll
    // sweep.
    n->mStepStartPos = n->getPos();
    if (!n->isFree()) continue;
    if (i == 1) {
      Node* n0 = node(0);
      if (!n0->isFree()) {
        const KxVector3 v = n0->getPos() - n0->mOldPos;
        // Consumed at once, so a second step in the same frame does not see the root's motion
        // again.
        n0->mOldPos = n0->getPos();
        // The part of the root's motion that the chain follows rigidly. At a coefficient of 0.25,
        // a root move of 4 carries the nodes by 3 and leaves them 1 behind.
        m = v * (1.0f - mTransForceCoef * u.mGlobalTransForceCoef);
      }
    }
    KxVector3 p = n->getPos() + m;
    // Shifted together with the position, so being carried along adds no velocity.
    n->mOldPos = n->mOldPos + m;
    KxVector3 sp;
    if (i > 0 && spring) {
      if (toAnim) {
        // Bit 0x1 frees a node from the pose spring, here and in the joint-based form below.
        if (!(n->mAttr & 0x1)) sp = (n->mAnimPos - p) * s;
      } else if (const uModel::Joint* j = jointOf(model, n->mJointNo)) {
        const KxMatrix l = uCnsTinyChain::localMatrixOf(*j);
        // The target is the joint's local pose set on the frame left by the node before, so the
        // spring restores shape relative to the simulated chain.
        if (!(n->mAttr & 0x1)) sp = (posOf(l * f) - p) * s;
        f = l * node(i - 1)->mMat;
      }
    }
    const KxVector3 vel = p - n->mOldPos;
    KxVector3 v = alt ? (g + vel * ((1.0f - k) * r)) * (1.0f / (1.0f + k)) : g + vel * (k * r);
    n->mOldPos = p;
    v = v + sp;
    if (limited) {
      const f32 l2 = v.dot(v);
      // Caps the whole displacement of the step, gravity and spring included, and keeps its
      // direction.
      if (l2 > most * most) v = v * (most / std::sqrt(l2));
    }
    n->setPos(p + v);
  }
}

void uCnsTinyChain::cChainGroup::stretchPass() {
  if (!mAttached || mNodeNum < 2) return;
  const bool tipFirst = hasForce(FORCE_TIP_FIRST);
  const bool pullOnly = hasForce(FORCE_PULL_ONLY);
  const bool toChild = hasForce(FORCE_TO_CHILD);
  const bool variant = hasForce(FORCE_VARIANT);
  for (u32 k = 0; k + 1 < mNodeNum; ++k) {
    // From the tip, a chain of 5 nodes is worked in the link order 3, 2, 1, 0.
    const u32 link = tipFirst ? mNodeNum - 2 - k : k;
    Node* q = node(link);
    Node* c = node(link + 1);
    const KxVector3 d = q->getPos() - c->getPos();
    const f32 l2 = q->mRestLength * q->mRestLength;
    const f32 sum = l2 + d.dot(d);
    // Two coincident nodes on a link of length 0 have no error.
    const f32 e = sum > 0.0f ? l2 / sum - 0.5f : 0.0f;
    // Slack links are left alone, so the chain acts like a string that resists pulling but not
    // pushing.
    if (pullOnly && e >= 0.0f) continue;
    const KxVector3 h = d * (e * q->mElasticCoef);
    const KxVector3 h2 = h * 2.0f;
    if (q->isFree()) {
      if (!c->isFree()) {
        // With the child fixed, the parent takes both halves.
        q->setPos(q->getPos() + h2);
      } else if (toChild) {
        c->setPos(c->getPos() - h2);
      } else {
        const f32 mq = q->mMass, mc = c->mMass, ms = mq + mc;
        // The shares add up to h2 and are weighted by the other node's mass, so the heavier node
        // moves less.
        const KxVector3 qs = ms == 0.0f ? h : h * (2.0f * mc / ms);
        const KxVector3 cs = ms == 0.0f ? h : h * (2.0f * mq / ms);
        if (!variant) {
          q->setPos(q->getPos() + qs);
          c->setPos(c->getPos() - cs);
        } else if (!tipFirst) {
          // The parent stays in place and the child takes the whole shift, but the old positions
          // are set so that the velocities change by qs and -cs, just as in the shared correction.
          q->mOldPos = q->mOldPos - qs;
          c->setPos(c->getPos() - h2);
          c->mOldPos = c->mOldPos - qs;
        }
      }
    } else if (c->isFree()) {
      c->setPos(c->getPos() - h2);
    }
  }
}

void uCnsTinyChain::cChainGroup::anglePass() {
  if (!mAttached || mNodeNum < 2) return;
  const uCnsTinyChain& u = *mpChain;
  uModel* model = u.getModel();
  const bool renorm = (u.mAttr & ATTR_WORLD_LENGTHS) != 0;
  KxMatrix f = mRootMat;
  // Just directions are needed here, and the model's scale is divided out of the axes below so
  // that projections are true lengths.
  setTranslation(&f, KxVector3{});
  if (renorm) {
    normaliseRows4(&f);
  } else if (u.mNonUniformScale && model) {
    const f32 s[3] = {model->mScale.x, model->mScale.y, model->mScale.z};
    for (u32 r = 0; r < 3; ++r) setRow(&f, r, rowOf(f, r) * (1.0f / (s[r] + kEps)));
  } else if (u.mScaled && u.mModelScale != 0.0f) {
    for (u32 r = 0; r < 3; ++r) setRow(&f, r, rowOf(f, r) * (1.0f / u.mModelScale));
  }
  // How much of a correction mOldPos follows. At 1 the correction adds no velocity; a total
  // reflection of 0.3 gives 0.7, and the remaining 0.3 of the shift becomes velocity.
  const f32 wr = 1.0f - mReflectCoef * u.mReflectScaling;
  const bool toChild = hasForce(FORCE_TO_CHILD);
  const bool variant = hasForce(FORCE_VARIANT);
  for (u32 link = 0; link + 1 < mNodeNum; ++link) {
    Node* q = node(link);
    Node* c = node(link + 1);
    if (renorm) normaliseRows4(&f);
    if (q->mAngleMode != 0) {
      // Row 0 is the axis of the allowed cone in world space; rows 1 and 2 span the plane across
      // it.
      const KxMatrix kf = q->mAngleAxis * f;
      const KxVector3 d = c->getPos() - q->getPos();
      const f32 a = d.dot(rowOf(kf, 0)), b = d.dot(rowOf(kf, 1));
      // Mode 2 drops the third component, which confines the link to the plane of rows 0 and 1
      // like a hinge.
      const f32 z = q->mAngleMode == 2 ? 0.0f : d.dot(rowOf(kf, 2));
      const f32 j = std::sqrt(a * a + b * b + z * z);
      // Too short to have a direction: the link is not limited, and f passes on unturned.
      if (j <= kEps) continue;
      KxVector3 nl;
      bool changed = true;
      // a / j is the cosine of the link's angle to the axis, so a value below the limit's cosine
      // lies outside the cone.
      if (q->mLimitCos > a / j) {
        const f32 n = std::sqrt(b * b + z * z) / j + kEps;
        // Puts the link on the cone's edge, on the side where it already lies. A unit link at 90
        // degrees with a limit of 60 goes from (0, 1, 0) to (0.5, 0.866, 0).
        nl = KxVector3{j * q->mLimitCos, b * q->mLimitSin / n, z * q->mLimitSin / n};
        if (variant) nl = nl * (q->mRestLength / j);
      } else if (q->mAngleMode == 2) {
        // Within the limit a hinge link still has to be flattened into its plane.
        nl = KxVector3{a, b, 0.0f};
      } else {
        changed = false;
      }
      if (changed) {
        const KxVector3 world = rowOf(kf, 0) * nl.x + rowOf(kf, 1) * nl.y + rowOf(kf, 2) * nl.z;
        const KxVector3 dd = world - d;
        if (toChild || !q->isFree()) {
          if (c->isFree()) {
            c->setPos(c->getPos() + dd);
            c->mOldPos = c->mOldPos + dd * wr;
          }
        } else if (c->isFree()) {
          f32 sq, sc;
          massShares(q->mMass, c->mMass, 1.0f, &sq, &sc);
          // The parent moves against the correction and the child with it; the shares sum to 1, so
          // the link changes by exactly dd.
          const KxVector3 mq = dd * -sq, mc = dd * sc;
          q->setPos(q->getPos() + mq);
          q->mOldPos = q->mOldPos + mq * wr;
          c->setPos(c->getPos() + mc);
          c->mOldPos = c->mOldPos + mc * wr;
        } else {
          q->setPos(q->getPos() - dd);
          q->mOldPos = q->mOldPos - dd * wr;
        }
      }
    }
    // The frame is carried on only if another link follows, and it uses the corrected positions,
    // so each limit is measured from the parent link's present direction.
    if (link + 2 < mNodeNum) {
      const KxVector3 ld = c->getPos() - q->getPos();
      if (ld.dot(ld) > kEps * kEps) f = turnRows(f, shortestArc(f.transformNormal(q->mRestDir).normalized(), ld.normalized()));
    }
  }
}

void uCnsTinyChain::cChainGroup::finalPose() {
  if (!mAttached || !mNodeNum) return;
  const uCnsTinyChain& u = *mpChain;
  uModel* model = u.getModel();
  const bool renorm = (u.mAttr & ATTR_WORLD_LENGTHS) != 0;
  const bool perAxis = (u.mAttr & ATTR_PER_AXIS_SCALE) && u.mNonUniformScale && model;
  f32 s[3] = {1.0f, 1.0f, 1.0f};
  if (perAxis) s[0] = model->mScale.x, s[1] = model->mScale.y, s[2] = model->mScale.z;
  auto unscaled = [&](const KxVector3& p) {
    if (!perAxis) return p;
    // An axis scaled to 0 is left undivided.
    auto div = [](f32 v, f32 by) { return by != 0.0f ? v / by : v; };
    return KxVector3{div(p.x, s[0]), div(p.y, s[1]), div(p.z, s[2])};
  };
  KxMatrix f = mRootMat;
  if (perAxis) normaliseRows4(&f);
  for (u32 link = 0; link + 1 < mNodeNum; ++link) {
    Node* q = node(link);
    Node* c = node(link + 1);
    const KxVector3 ld = c->getPos() - q->getPos();
    c->mCurLength = ld.length();
    KxMatrix rot = KxMatrix::IDENTITY;
    // Coincident nodes give no direction, so the link keeps the rotation of its parent.
    if (c->mCurLength > kEps) {
      KxVector3 w = f.transformNormal(q->mRestDir);
      // A scaled frame stretches the rest direction, while shortestArc() needs unit vectors.
      if (u.mScaled) w = w.normalized();
      KxVector3 d = unscaled(ld).normalized();
      if (renorm) w = w.normalized(), d = d.normalized();
      rot = shortestArc(w, d);
    }
    // Turning the inherited frame, instead of building one anew, carries twist smoothly from link
    // to link.
    f = turnRows(f, rot);
    for (u32 r = 0; r < 3; ++r) setRow(&q->mMat, r, rowOf(f, r));
    // The axis scale is put into the node's matrix alone; f stays unscaled for the links after it.
    if (perAxis)
      for (u32 r = 0; r < 3; ++r) setRow(&q->mMat, r, rowOf(q->mMat, r) * s[r]);
  }
  Node* last = node(mNodeNum - 1);
  // The tip has no link to take a direction from, so it copies the rotation rows of the node
  // before it, unless mRotMode gives it another source.
  if (mNodeNum > 1 && last->mRotMode == 0)
    for (u32 r = 0; r < 3; ++r) setRow(&last->mMat, r, rowOf(node(mNodeNum - 2)->mMat, r));
}
