/*
 * Plays a cut by sampling its curves into the camera's position, target, up vector and field of
 * view, and then advancing the frame, so after a move the frame is already the one for the next
 * sample. The view and projection matrices are built from those fields on request and change
 * nothing in the camera. The curve cursors point into the camera list's data, so they are bound
 * again whenever the list, the cut or the list's load count changes. The camera holds a counted
 * reference on the list but only a weak one on its parent.
 */
#include "engine/model/uMotionCamera.h"

#include <algorithm>
#include <cmath>

#include "engine/core/KxPropertyList.h"

KX_DEFINE_DTI(uMotionCamera, uCamera, 0);

namespace {
constexpr f32 kDegree = 0.017453294f;

// A direction through a matrix's first three rows.
KxVector3 rotate(const KxVector3& v, const KxMatrix& m) {
  return KxVector3(v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0],
                   v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1],
                   v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2]);
}

// In a row-vector view matrix the first three values of each column are one camera axis in world
// space.
KxVector3 column(const KxMatrix& m, int c) { return KxVector3(m.m[0][c], m.m[1][c], m.m[2][c]); }
}  // namespace

// Setting null gives back the reference held on the list.
uMotionCamera::~uMotionCamera() { setCameraList(nullptr); }

void uMotionCamera::registerProperties(KxPropertyList* list) {
  uCamera::registerProperties(list);
  // A playing cut overwrites this value in move(), so a value set here lasts only until then.
  list->addField<KX_PROP_U32>("mFovType", this, &mFovType);
  list->addAccessor<KX_PROP_CLASSREF>("mpParent", this, &uMotionCamera::getParentObject,
                                      &uMotionCamera::setParentObject, KX_PROP_REFERENCE);
  list->addField<KX_PROP_S32>("mParentNo", this, &mParentNo);
  list->addField<KX_PROP_VECTOR3>("mOffsetPos", this, &mOffsetPos);
  list->addField<KX_PROP_VECTOR3>("mTrackPos", this, &mTrackPos);
  list->addField<KX_PROP_VECTOR3>("mTrackTarget", this, &mTrackTarget);
  list->addField<KX_PROP_BOOL>("mTrackLink", this, &mTrackLink);
  list->addField<KX_PROP_F32>("mZoom", this, &mZoom);
  list->addField<KX_PROP_F32>("mRoll", this, &mRoll);
  if (KxProperty* p = list->newProperty())
    p->initAccessor("mpCameraList", this, "resource", &uMotionCamera::getCameraListProp, nullptr,
                    &uMotionCamera::setCameraListProp, nullptr, 0);
  list->addField<KX_PROP_U32>("mCut", this, &mCut);
  list->addField<KX_PROP_F32>("mFrame", this, &mFrame);
  list->addField<KX_PROP_F32>("mSpeed", this, &mSpeed);
  list->addField<KX_PROP_BOOL>("mRepeat", this, &mRepeat);
  list->addField<KX_PROP_BOOL>("mCutRepeat", this, &mCutRepeat);
  list->addField<KX_PROP_BOOL>("mShowPath", this, &mShowPath);
  list->addField<KX_PROP_BOOL>("mShowLineOfSight", this, &mShowLineOfSight);
}

KxObject* uMotionCamera::getParentObject() const { return mpParent.get(); }
void uMotionCamera::setParentObject(KxObject* unit) { mpParent = kxCast<uCoord>(unit); }

void uMotionCamera::setCameraList(rCameraList* list) {
  // The new list is referenced before the old one is released, so setting the same list again
  // cannot drop its last reference.
  if (list) list->addRef();
  if (mpCameraList) mpCameraList->release();
  mpCameraList = list;
  // No valid cut index equals -1 here, so the next move that plays a cut binds the cursors again.
  mBoundCut = -1;
}

// A property may name any resource class; only a camera list is taken.
void uMotionCamera::setCameraListProp(cResource* resource) {
  // A resource of another class counts as null and therefore clears the current list.
  setCameraList(resource && resource->getDTI()->isKindOf(&rCameraList::DTI) ? static_cast<rCameraList*>(resource)
                                                                              : nullptr);
}

f32 uMotionCamera::getCutFrameNum() const {
  const rCameraList::Cut* cut = getCut();
  return cut ? f32(cut->frameNum) : 0.0f;
}

// Needs a non-null cut from the current list. The cut and load count stored here are what move()
// compares to decide whether the cursors still fit.
void uMotionCamera::bind(const rCameraList::Cut* cut) {
  nMotion::initTrack(&mEyeCursor, &cut->eye);
  nMotion::initTrack(&mTargetCursor, &cut->target);
  nMotion::initTrack(&mRotationCursor, &cut->rotation);
  nMotion::initCurve(&mFovCursor, &cut->fov);
  mBoundCut = s32(mCut);
  mBoundLoad = mpCameraList->getLoadCount();
}

void uMotionCamera::move() {
  if (uCoord* parent = mpParent.get(); parent && !parent->isAlive()) mpParent = nullptr;
  if (mpCameraList && isShown()) {
    const rCameraList::Cut* cut = getCut();
    // Nothing to play: the camera keeps its last values.
    if (!cut || cut->frameNum == 1) return;
    // A frame count of 0 never ends.
    const u32 lastFrame = cut->frameNum - 1;
    // 30 frames give a last frame of 29. A count of 0 wraps to 4294967295, far beyond normal
    // playback.
    const f32 last = f32(lastFrame);
    // A timeline may write any float: a not-a-number frame would stop the
    // camera for good, so the cut starts again.
    if (std::isnan(mFrame)) mFrame = 0.0f;
    if (mFrame < 0.0f) mFrame = 0.0f;
    if (!mRepeat && mFrame > last) mFrame = last;
    // The cursors point into the list's tables: a reload makes them stale.
    if (mBoundCut != s32(mCut) || mBoundLoad != mpCameraList->getLoadCount()) bind(cut);

    // A repeating cut is not clamped above, so a frame set past the end is sampled at the last one
    // here and wraps below.
    const f32 t = std::min(mFrame, last);
    const KxVector4 eye = nMotion::evalTrack(&mEyeCursor, t);
    const KxVector4 target = nMotion::evalTrack(&mTargetCursor, t);
    const KxVector4 q = nMotion::evalTrack(&mRotationCursor, t);
    mCameraPos = KxVector3(eye.x, eye.y, eye.z);
    mTargetPos = KxVector3(target.x, target.y, target.z);
    // The cut's rotation applied to the Y axis: identity gives (0,1,0), and 90 degrees about Z
    // gives (-1,0,0).
    mCameraUp = KxVector3(2.0f * (q.x * q.y - q.w * q.z), 1.0f - 2.0f * (q.x * q.x + q.z * q.z),
                          2.0f * (q.y * q.z + q.w * q.x));
    mFov = nMotion::evalCurve(&mFovCursor, t);
    mFovType = cut->fovType;

    // A non-finite step (a bad speed or delta) holds the frame where it is.
    const f32 step = mSpeed * getDeltaTime();
    if (std::isfinite(step)) mFrame += step;
    // With a last frame of 29, a step from 28.5 to 29.5 restarts at 0 and the extra half frame is
    // dropped. A negative speed is caught by the clamp to 0 on the next move.
    if (mFrame >= last) {
      if (mRepeat) {
        mFrame = 0.0f;
        if (!mCutRepeat) {
          const u32 next = mCut + 1;
          // A next cut that is past the end or an empty slot sends playback back to cut 0. The
          // cursors follow on the next move, when mBoundCut no longer matches.
          mCut = mpCameraList->getCut(next) ? next : 0;
        }
      } else {
        mFrame = last;
      }
    }
  }
  // Equal offsets shift eye and target together, so tracking slides the camera without turning it.
  if (mTrackLink) mTrackTarget = mTrackPos;
  uCamera::move();
}

void uMotionCamera::translate(const KxVector3& offset) {
  // With a parent the positions are relative to its joint, so a world offset is not applied to
  // them.
  if (mpParent.get()) return;
  mCameraPos = mCameraPos + offset;
  mTargetPos = mTargetPos + offset;
}

KxMatrix uMotionCamera::getViewMatrix() const {
  // The offset is added before the joint transform and so lies in the joint's space when there is
  // a parent.
  KxVector3 eye = mCameraPos + mOffsetPos, target = mTargetPos + mOffsetPos, up = mCameraUp;
  if (uCoord* parent = mpParent.get()) {
    const KxMatrix& joint = parent->getJointMatrix(mParentNo);
    eye = joint.transformCoord(eye);
    target = joint.transformCoord(target);
    up = rotate(up, joint);
  }
  KxMatrix v1;
  v1.lookAt(eye, target, up);
  // The first view only supplies the axes along which the tracking offsets are measured; the
  // second aims from the shifted eye to the shifted target.
  const KxVector3 right1 = column(v1, 0), up1 = column(v1, 1), back1 = column(v1, 2);
  const KxVector3 eye2 = eye + right1 * mTrackPos.x + up1 * mTrackPos.y + back1 * mTrackPos.z;
  const KxVector3 target2 = target + right1 * mTrackTarget.x + up1 * mTrackTarget.y + back1 * mTrackTarget.z;
  KxMatrix v2;
  v2.lookAt(eye2, target2, up);

  const KxVector3 back = column(v2, 2);
  // A quaternion takes half the angle: a roll of 90 degrees uses the sine and cosine of 45.
  const f32 h = mRoll * kDegree * 0.5f, s = std::sin(h);
  const KxMatrix r = uCoord::quatToMatrix(KxQuaternion(back.x * s, back.y * s, back.z * s, std::cos(h)));
  const KxVector3 axes[3] = {rotate(column(v2, 0), r), rotate(column(v2, 1), r), rotate(back, r)};
  KxMatrix view = KxMatrix::IDENTITY;
  for (int c = 0; c < 3; ++c) {
    view.m[0][c] = axes[c].x;
    view.m[1][c] = axes[c].y;
    view.m[2][c] = axes[c].z;
    // Minus the eye's distance along each axis, which puts the eye at the view's origin.
    view.m[3][c] = -axes[c].dot(eye2);
  }
  return view;
}

KxMatrix uMotionCamera::getProjectionMatrix() const {
  // Keeps the angle usable for a perspective: 170 plus a zoom of 20 becomes 179.99.
  const f32 fov = std::clamp(mFov + mZoom, FOV_MIN, FOV_MAX);
  KxMatrix p;
  p.perspective(mNearPlane, mFarPlane, fov * kDegree, mAspect);
  if (mFovType != 0) {
    // Scaling both axes by the aspect makes the angle span the width instead of the height.
    p.m[0][0] *= mAspect;
    p.m[1][1] *= mAspect;
  }
  return p;
}
