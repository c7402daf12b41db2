/*
 * Places an effect unit in the world, lets it follow or outlive a parent, and turns frame time
 * into whole simulation steps. The bind and place methods set rotation, position and parent link,
 * from which updateWorldMatrix rebuilds two matrices, with and without the unit's own scale.
 * updateDeltaTimeRate sets the rate that takeWholeSteps accumulates, so it has to run first for a
 * step to use the current rate. When the parent is lost or onParentUpdated returns false, the end
 * type decides what happens; an immediate end is only marked in mMode, while end itself kills the
 * unit or puts it to sleep.
 */
#include "engine/effect/uBaseEffect.h"

#include <cmath>
#include <cstring>

#include "engine/effect/nEffectHelper.h"
#include "engine/effect/rEffectList.h"
#include "engine/effect/sEffect.h"
#include "engine/framework/sMain.h"
#include "engine/model/sCamera.h"
#include "engine/model/uModel.h"

KX_DEFINE_DTI(uBaseEffect, uCoord, 0);

namespace {

f32 mainFps() {
  const sMain* main = sMain::get();
  return main ? main->getFps() : 60.0f;
}

// Row 3 holds the translation, so in a product the unit's matrix stands to the left of its
// parent's.
KxMatrix rotationAt(const KxQuaternion& q, const KxVector3& p) {
  KxMatrix m = uCoord::quatToMatrix(q);
  m.m[3][0] = p.x;
  m.m[3][1] = p.y;
  m.m[3][2] = p.z;
  m.m[3][3] = 1.0f;
  return m;
}

// The axis of mAxisType; the zero vector for 6 and above.
KxVector3 dirAxis(u32 type) { return type < 6 ? nEffectHelper::getAxisVector(type) : KxVector3(); }

}  // namespace

uBaseEffect::uBaseEffect() {
  setDrawMode(0);
  mBaseFps = mainFps();
  setLoopFrame(1);
  setTiming(56, 0xf, 6);
  const sEffect* effects = sEffect::get();
  const u32 volume = effects && effects->getEffectVolume() < 2 ? effects->getEffectVolume() : 2;
  mType = 0;
  setCullingGroup(8);
  setType(8, volume);
  setFilterVolume(2);
  setLifeFrameVolume(2);
  setVisibility(VISIBLE);
  setTransparency(1.0f);
}

uBaseEffect::~uBaseEffect() {
  if (mpEffectList) static_cast<cResource*>(mpEffectList)->release();
  mpEffectList = nullptr;
}

const char* uBaseEffect::getName() const {
  if (!mpEffectList) return uCoord::getName();
  const char* path = static_cast<const cResource*>(mpEffectList)->getPath();
  const char* slash = std::strrchr(path, '\\');
  return slash ? slash + 1 : path;
}

void uBaseEffect::shiftOrigin(const KxVector3& offset, const KxVector3&) {
  // Matrices and mPos move together, so the matrices are right even before the next
  // updateWorldMatrix. mOfs is relative to the parent and stays.
  for (KxMatrix* m : {&mWorldMatrix, &mWorldMatrixNoScale}) {
    m->m[3][0] += offset.x;
    m->m[3][1] += offset.y;
    m->m[3][2] += offset.z;
  }
  mPos = mPos + offset;
}

void uBaseEffect::setParent(uCoord* parent, s32 jointNo) {
  setWorldParent(parent);
  mParentNo = jointNo;
}

void uBaseEffect::setWorldParent(uCoord* parent) {
  mpParent = parent;
  // A deleted parent reads as null, just like none at all; this flag lets updateWorldMatrix tell
  // the two apart.
  mHadParent = parent != nullptr;
  mType &= ~TYPE_PARENT_LOST;
  if (parent && parent->getDTI()->isKindOf(&uModel::DTI))
    mType |= TYPE_MODEL_PARENT;
  else
    mType &= ~TYPE_MODEL_PARENT;
}

void uBaseEffect::setEffectList(rEffectList* list) {
  if (mpEffectList) static_cast<cResource*>(mpEffectList)->release();
  mpEffectList = list;
  mType &= ~TYPE_CULLING_RECORD;
  if (list) {
    const cEffectPayload record = list->getLinkedRecord();
    const u8 flags = record.read8(nEffectList::LINKED_FLAGS);
    const u32 word = record.read32(nEffectList::LINKED_VIEW);
    // A word of 0x00120007 with both flag bits set gives draw view 7 and boundary type 2. Its bits
    // 20 to 23 are not zero, so the culling record flag is set as well, whatever the flags say.
    if (flags & 1) setDrawView(word & 0x3ff);
    if (flags & 2) setBoundaryType((word >> 16) & 0xf);
    if (word & 0x00f00000u) mType |= TYPE_CULLING_RECORD;
    static_cast<cResource*>(list)->addRef();
    mBaseFps = list->getBaseFps();
    setDrawMode(0);
  } else {
    mMode |= MODE_ERROR_LIST;
    mBaseFps = mainFps();
  }
}

void uBaseEffect::clear() {
  if (mpEffectList) static_cast<cResource*>(mpEffectList)->release();
  mpEffectList = nullptr;
  mTimer = 0;
  setStepCount(0);
  mType &= ~(TYPE_PARENT_LOST | TYPE_CULLING_RECORD);
}

void uBaseEffect::restartTime() {
  mMode &= ~(MODE_FIRST_STEP | MODE_SLEEP | MODE_RESTART | MODE_END_REQUESTED | MODE_ERROR_MASK);
  mMode |= MODE_FIRST_STEP;
  // Starting from 1, the first takeWholeSteps returns exactly the loop frame count: 1 + frames -
  // 1. The weight of 256 is the same 1.0 in 256ths.
  mTimeInterpolationRate = 1.0f;
  mInterpolationWeight = 256;
  mTimer = 0;
  setStepCount(0);
  mType &= ~TYPE_PARENT_LOST;
}

f32 uBaseEffect::takeWholeSteps() {
  f32 rate = mTimeInterpolationRate;
  f32 whole;
  if (mMode & MODE_FIRST_STEP) {
    mMode &= ~MODE_FIRST_STEP;
    whole = std::floor(rate);
    rate -= whole;
    whole += f32(getLoopFrame()) - 1.0f;
  } else {
    // The fraction carries over to the next call. From 0 at a rate of 0.4, three calls return 0, 0
    // and 1 and leave about 0.2, a weight of 51.
    rate += mDeltaTimeRate;
    whole = std::floor(rate);
    rate -= whole;
  }
  mTimeInterpolationRate = rate;
  mInterpolationWeight = u32(rate * 256.0f);
  return whole;
}

void uBaseEffect::updateDeltaTimeRate() {
  const sEffect* effects = sEffect::get();
  const f32 fps = effects ? effects->getEffectFps() : mainFps();
  // An effect with a base rate of 30 run at 60 advances half a step for a delta time and
  // coefficient of 1.
  const f32 rate = mDeltaTimeCoef * getDeltaTime() * (mBaseFps / fps);
  // A frame rate of 0 or a broken one from the file must not become a step count.
  mDeltaTimeRate = std::isfinite(rate) && rate > 0.0f ? rate : 0.0f;
}

bool uBaseEffect::end() {
  mMode &= ~MODE_END_REQUESTED;
  if (mMode & MODE_SCHEDULER) {
    setSleepMode(true);
    return false;
  }
  kill();
  return true;
}

bool uBaseEffect::applyEndType() {
  // True tells the caller to end the unit; the first two cases do their work here and return
  // false.
  switch (getEndType()) {
    case END_FINISH: finish(); return false;
    case END_KEEP_HOLD_OFF: keepHoldOff(); return false;
    case END_NOW: return true;
    default: return false;
  }
}

void uBaseEffect::setLoopFrame(u32 frames) {
  if (frames >= 1 && frames <= LOOP_FRAME_MAX) setTiming(16, 0xffff, frames);
}

void uBaseEffect::setAxisType(u32 type) {
  setTiming(56, 0xf, type);
  // The rotation depends on the axis, so the stored direction is applied again. Type 6 has no axis
  // and keeps the rotation.
  if (getAxisType() != 6) setDir(mDir);
}

void uBaseEffect::setParticleVolume(u32 v) {
  // A value of 3 is stored past the cap. Others are cut to the effect volume, so 2 becomes 1 under
  // a volume of 1.
  if (v != 3) {
    const sEffect* effects = sEffect::get();
    const u32 cap = effects ? effects->getEffectVolume() : 2;
    if (v > cap) v = cap;
  }
  setType(8, v);
}

const KxMatrix& uBaseEffect::parentMatrix(uCoord* parent) const {
  return mParentNo >= 0 ? parent->getJointMatrix(mParentNo) : parent->getWorldMatrix();
}

void uBaseEffect::setBothWorldMatrices(const KxMatrix& noScale) {
  mWorldMatrixNoScale = noScale;
  mWorldMatrix = noScale;
  const f32 s[3] = {mScale.x, mScale.y, mScale.z};
  // Row 3 is left out, so scale changes the size and not the position.
  for (u32 r = 0; r < 3; ++r)
    for (u32 c = 0; c < 4; ++c) mWorldMatrix.m[r][c] *= s[r];
}

void uBaseEffect::updateWorldMatrix() {
  uCoord* parent = mpParent.get();
  const bool alive = parent && parent->isAlive();
  if (!parent && !mHadParent) {
    setBothWorldMatrices(rotationAt(mQuat, mPos));
    return;
  }
  if (!alive) {
    // The parent died (or was deleted before this unit saw it): the unit
    // stays where it is, on its own.
    setWorldParent(nullptr);
    // Later calls find no parent and rebuild from mQuat and mPos, so both are taken from the last
    // unscaled matrix.
    mQuat = matrixToQuat(mWorldMatrixNoScale);
    mPos = KxVector3(mWorldMatrixNoScale.m[3][0], mWorldMatrixNoScale.m[3][1], mWorldMatrixNoScale.m[3][2]);
    if (applyEndType()) mMode |= MODE_END_REQUESTED;
    // Must follow setWorldParent, which clears this flag.
    mType |= TYPE_PARENT_LOST;
    setBothWorldMatrices(mWorldMatrixNoScale);
    return;
  }
  if (getRelationType() == 3) {
    setBothWorldMatrices(rotationAt(mQuat, mPos));
  } else {
    KxMatrix w = rotationAt(mQuat, mOfs) * parentMatrix(parent);
    mPos = KxVector3(w.m[3][0], w.m[3][1], w.m[3][2]);
    // Type 2 follows the parent's position only, so the rotation rows are replaced by the unit's
    // own.
    if (getRelationType() == 2) {
      const KxMatrix own = quatToMatrix(mQuat);
      for (u32 r = 0; r < 3; ++r)
        for (u32 c = 0; c < 4; ++c) w.m[r][c] = own.m[r][c];
    }
    setBothWorldMatrices(w);
  }
  if (!onParentUpdated() && applyEndType()) mMode |= MODE_END_REQUESTED;
}

void uBaseEffect::setDir(const KxVector3& dir) {
  mDir = dir;
  if (dir.x == 0.0f && dir.y == 0.0f && dir.z == 0.0f) return;
  KxVector3 d = dir;
  uCoord* parent = mpParent.get();
  // For types 0 and 1, updateWorldMatrix applies the parent's rotation on top, so the world
  // direction is first brought into the parent's space.
  if (parent && parent->isAlive() && getRelationType() <= 1) {
    KxMatrix inv;
    inv.inverse(parentMatrix(parent));
    d = inv.transformNormal(d);
    const f32 l = d.length();
    if (l >= KX_FLT_EPSILON) d = d * (1.0f / l);
  }
  const KxVector3 a = dirAxis(getAxisType());
  // No axis to turn (type 6 and above): the rotation stays.
  if (a.x == 0.0f && a.y == 0.0f && a.z == 0.0f) return;
  const f32 c = a.dot(d);
  // For nearly opposite vectors m below nears 0 and the cross product vanishes, so a half turn
  // about a perpendicular axis is used. Picking h along a near-zero component of a keeps a and h
  // from being parallel.
  if (c < -0.999f) {
    const KxVector3 h = std::fabs(a.x) < 0.01f ? KxVector3(1, 0, 0)
                        : std::fabs(a.y) < 0.01f ? KxVector3(0, 1, 0)
                                                 : KxVector3(0, 0, 1);
    const KxVector3 n = a.cross(h).normalized();
    mQuat = KxQuaternion(n.x, n.y, n.z, -4.371139e-8f);
    return;
  }
  // Half-angle form for unit vectors: m is twice the cosine of half the angle. At a right angle c
  // is 0, m is about 1.414, and w is about 0.707.
  const f32 m = std::sqrt(2.0f * (c + 1.0f));
  const KxVector3 x = a.cross(d) * (1.0f / m);
  mQuat = KxQuaternion(x.x, x.y, x.z, m * 0.5f);
}

void uBaseEffect::bindToJoint(const KxQuaternion& q, uCoord* parent, s32 jointNo, const KxVector3& offset,
                              u32 order) {
  mOrder = u16(order);
  mQuat = q;
  setParent(parent, jointNo);
  mOfs = offset;
  // Reads the parent, joint, rotation and offset, so it comes last.
  updateWorldMatrix();
}

void uBaseEffect::placeAt(const KxQuaternion& q, const KxVector3& position, u32 order) {
  mOrder = u16(order);
  setWorldParent(nullptr);
  mParentNo = -1;
  mOfs = KxVector3();
  mQuat = q;
  mPos = position;
  setBothWorldMatrices(rotationAt(q, position));
}

void uBaseEffect::placeByMatrix(const KxMatrix& m, const KxVector3& offset, u32 order) {
  mOrder = u16(order);
  setBothWorldMatrices(m);
  mOfs = offset;
  mQuat = matrixToQuat(m);
  mPos = KxVector3(m.m[3][0], m.m[3][1], m.m[3][2]) + m.transformNormal(offset);
}

void uBaseEffect::bindToJointFacing(uCoord* parent, s32 jointNo, const KxVector3& offset, u32 order,
                                    u32 axisType, const KxVector3& dir) {
  bindToJoint(KxQuaternion::IDENTITY, parent, jointNo, offset, order);
  // Set directly, because setAxisType would first turn the unit to the old mDir. setDir needs the
  // parent bound above and changes mQuat but not the matrices, which follow at the next
  // updateWorldMatrix.
  setTiming(56, 0xf, axisType);
  setDir(dir);
}

void uBaseEffect::placeAtFacing(const KxVector3& position, u32 order, u32 axisType, const KxVector3& dir) {
  placeAt(KxQuaternion::IDENTITY, position, order);
  setTiming(56, 0xf, axisType);
  setDir(dir);
}

u32 uBaseEffect::computeVisibility() {
  setVisibility(VISIBLE);
  const u32 boundary = getBoundaryType();
  if (!(mType & TYPE_CULLING_RECORD) || boundary == BOUNDARY_NONE || !mpEffectList ||
      !mpEffectList->getLinkedRecordOffset())
    return VISIBLE;
  const sCamera* cameras = sCamera::get();
  const u32 views = getDrawView();
  bool seen = false;
  // One view that sees the unit is enough. Views without a camera or outside the mask are skipped,
  // and if none is left the unit counts as unseen.
  for (u32 v = 0; v < 3 && !seen; ++v) {
    const sCamera::Viewport* port = cameras ? cameras->getViewport(v) : nullptr;
    if (!port || !port->mpCamera.get() || !(views & (1u << v))) continue;
    seen = !nEffectHelper::isCulledInView(this, v);
  }
  // An unseen unit takes its boundary type, 1 to 3, as its state; other types give 0.
  const u32 state = seen ? VISIBLE : (boundary >= 1 && boundary <= 3 ? boundary : 0);
  setVisibility(state);
  return state;
}
