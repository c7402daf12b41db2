/*
 * Runs a character on the stage, from loading its resource to drawing its materials. move advances
 * the action, motion, material and fade controllers, then turns the character and asks the layout
 * whether its stage position is shown. The later passes settle the busy flag, the draw view, the
 * face pattern and the level of detail, and draw writes the committed material changes. The low
 * byte of mRno is the step and the next byte a counter; mFlags carries requests from the setters
 * to the passes, such as a deferred position.
 */
#include "game/character/uCharacter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/KxPropertyList.h"
#include "engine/core/sResource.h"
#include "engine/framework/sAppDeltaTime.h"
#include "engine/model/rModel.h"
#include "engine/model/rMotionList.h"
#include "engine/model/sCamera.h"
#include "engine/render/nDrawAnimation.h"
#include "engine/render/nDrawMaterial.h"
#include "engine/render/sShader.h"
#include "game/character/rCharacter.h"
#include "game/character/uActCharacter.h"
#include "game/character/uAppLayout.h"
#include "game/character/uScene.h"
#include "game/court/uGadgetGUI.h"
#include "game/framework/sAppCamera.h"
#include "game/framework/sAppFlag.h"
#include "game/framework/uAppSubSceneCamera.h"
#include "game/framework/sAppSound.h"
#include "game/framework/sAppUnit.h"
#include "game/script/sScenario.h"
#include "game/script/uScriptPlayer.h"

KX_DEFINE_DTI(uCharacter, uAppModel, 0);

namespace {

// An empty tag type: together with an index it names one cached shader handle lookup in
// drawMaterial.
struct CharacterSites {};

// Answers off while the flag system does not exist.
bool sysFlag(u32 n) {
  const sAppFlag* flags = sAppFlag::get();
  return flags && flags->isFlag(0, n);
}

// The five action pairs of character 56.
constexpr s32 kActionPairs[][2] = {{64, 65}, {66, 67}, {68, 69}, {71, 72}, {73, 74}};
constexpr s32 kPairedActionId = 56;
constexpr s32 kGadgetId = 4;
constexpr s32 kGadgetOwnerId = 87;
constexpr u32 kGadgetShownRowOffset = 6;
constexpr u32 kNoPatternMotion = 51;
constexpr s32 kPatternControlId = 7;

}  // namespace

// These controllers act on their character through the pointer handed over here.
uCharacter::uCharacter(s32 id, s32 resId) : mId(id), mResId(resId) {
  setVFCullLevel(3);
  setDrawView(1);
  mMotionCtrl.setModel(this);
  mActionCtrl.setParent(this);
  mMaterialCtrl.setParent(this);
  mAlphaFadeCtrl.setParent(this);
  mSeCtrl.setParent(this);
  mStrmSeCtrl.setParent(this);
  mBgmCtrl.setParent(this);
}

uCharacter::~uCharacter() {
  stopSounds();
  mMaterialParam003.release();
  mMaterialParam215.release();
  setResource(nullptr);
}

cResource* uCharacter::getResourceProp() const { return mpResource; }

// A resource of another class casts to null and so clears the present one.
void uCharacter::setResourceProp(cResource* resource) { setResource(kxCast<rCharacter>(resource)); }

void uCharacter::setControllerProp(KxObject* object) { mpController = kxCast<uCharacter>(object); }

void uCharacter::registerProperties(KxPropertyList* list) {
  list->addField<KX_PROP_S32>("mId", this, &mId);
  if (KxProperty* p = list->newProperty())
    p->initAccessor("Resource", this, "resource", &uCharacter::getResourceProp, nullptr, &uCharacter::setResourceProp,
                    nullptr, 0);
  list->addField<KX_PROP_BOOL>("mUseScissor", this, &mUseScissor);
  list->addField<KX_PROP_RECT>("mScissorRect", this, &mScissorRect);
  list->addField<KX_PROP_CLASS>("mMotionCtrl", this, &mMotionCtrl);
  list->addField<KX_PROP_CLASS>("mActionCtrl", this, &mActionCtrl);
  list->addField<KX_PROP_CLASS>("mMaterialCtrl", this, &mMaterialCtrl);
  list->addField<KX_PROP_CLASS>("mAlphaFadeCtrl", this, &mAlphaFadeCtrl);
  list->addField<KX_PROP_CLASS>("mColorFadeCtrl", this, &mColorFadeCtrl);
  list->addField<KX_PROP_CLASS>("mSeCtrl", this, &mSeCtrl);
  list->addField<KX_PROP_CLASS>("mStrmSeCtrl", this, &mStrmSeCtrl);
  list->addField<KX_PROP_CLASS>("mBgmCtrl", this, &mBgmCtrl);
  list->addField<KX_PROP_CLASS>("mQuakeCtrl", this, &mQuakeCtrl);
  list->addField<KX_PROP_CLASS>("mFlashCtrl", this, &mFlashCtrl);
  list->addAccessor<KX_PROP_CLASSREF>("mpController", this, &uCharacter::getControllerProp,
                                      &uCharacter::setControllerProp, KX_PROP_REFERENCE);
  list->addAccessor<KX_PROP_BOOL>("Playable", this, &uCharacter::isPlayable, &uCharacter::setSePlayFlag);
  list->addAccessor<KX_PROP_BOOL>("Enable", this, &uCharacter::isBgmCtrlEnable, &uCharacter::setBgmCtrlEnable);
  list->addField<KX_PROP_F32>("mMinSeVolRate", this, &mMinSeVolRate);
  list->addField<KX_PROP_F32>("mSeForceFadeOutRate", this, &mSeForceFadeOutRate);
  list->addField<KX_PROP_F32>("mSeForceFadeOutSpd", this, &mSeForceFadeOutSpd);
  list->addField<KX_PROP_BOOL>("mIsSeForceFadeOut", this, &mIsSeForceFadeOut);
  list->addField<KX_PROP_F32>("mActionAngle", this, &mActionAngle);
  uAppModel::registerProperties(list);
  list->addField<KX_PROP_F32>("mBoundaryScale", this, &mBoundaryScale);
}

// ---- passes ----

void uCharacter::setup() {
  setDrawMode(1);
  uAppModel::setup();
  // A resource that is already set, for example through the property, is kept and the table is not
  // read.
  if (mResId != 0 && !mpResource) {
    // An id past the table or a row that is not there leaves the character
    // without a model; every model step then does nothing.
    cAppParamHolder<APP_PARAM_ID_CHARACTER> table;
    table.load();
    const bool known = mResId > 0 && mResId < s32(ID_NUM);
    const APP_PARAM_ID_CHARACTER::PARAM* row = known ? table.row(u32(mResId)) : nullptr;
    sResource* manager = sResource::get();
    if (row && manager) {
      char path[512];
      std::snprintf(path, sizeof path, "%s\\%s", row->folderPath.c_str(), row->fileName.c_str());
      cResource* got = manager->requestResource(&rCharacter::DTI, path, sResource::REQUEST_NOW);
      setResource(kxCast<rCharacter>(got));
      // setResource takes a reference of its own, so the one from the request is given back here.
      // This also covers a resource of the wrong class, which the cast above turned into null.
      if (got) got->release();
    }
  }
  // Clears the step and its counter together and keeps the upper half of mRno.
  mRno &= ~0xffffu;
  mMaterialParam003.load();
  mMaterialParam215.load();
  if (mId == kGadgetId)
    if (sAppUnit* hub = sAppUnit::get()) hub->setId4Character(this);
}

void uCharacter::move() {
  // The game's delta time, whatever the line's speed.
  if (const sAppDeltaTime* time = sAppDeltaTime::get()) setDeltaTime(time->getCurrentDeltaTime());

  const u32 step = mRno & 0xff;
  if (step == STEP_FADE_DELETE) {
    // A delay still running holds off the deletion even at speed 0. After the kill the model and
    // resource are gone, so the rest of the pass is skipped.
    if (mAlphaFadeCtrl.mSpeed == 0.0f && !(mAlphaFadeCtrl.mDelay > 0.0f)) {
      kill();
      return;
    }
  } else if (step == STEP_LIVE) {
    const u32 counter = (mRno >> 8) & 0xff;
    // Counts the first passes in bits 8 to 15 and stops at 3, leaving the step byte alone: a
    // counter of 1 becomes 2, and 3 stays 3.
    if (counter < 3) mRno = (mRno & ~0xff00u) | ((counter + 1) << 8);
  }

  if (mFlags & FLAG_ALWAYS_TALK) {
    mFlags |= FLAG_TALK;
  } else if (const sScenario* scenario = sScenario::get()) {
    // Without an active script player the talk flag keeps its last value.
    if (const uScriptPlayer* player = scenario->getActiveScriptPlayer()) {
      if (player->isTalking(mId))
        mFlags |= FLAG_TALK;
      else
        mFlags &= ~FLAG_TALK;
    }
  }

  // Carries out a placement that setPositionNo put off, before the controllers and the direction
  // update work with the character.
  if (mFlags & FLAG_POSITION_PENDING) {
    setPosition(mStagePos);
    mFlags &= ~FLAG_POSITION_PENDING;
  }

  mActionCtrl.move();
  mMotionCtrl.update();
  mMaterialCtrl.update();
  mAlphaFadeCtrl.update();

  // The angle and the shown state are settled before the base pass, so that it runs with this
  // frame's values.
  updateDirection();
  updateLayoutVisible();
  uAppModel::move();
}

void uCharacter::moveSecond() {
  // An action that has reached its loop no longer counts as busy.
  if (mActionCtrl.isLoop()) mFlags &= ~FLAG_BUSY;
  if (const uCharacter* controller = mpController.get()) {
    // Takes camera-relative placement over from the controlling character. The bit is only added
    // here, so it stays when the controller loses it.
    mPlaceFlags |= controller->mPlaceFlags & 1u;
    if (mpScene && (mPlaceFlags & 1u)) setDrawView(2);
  }
}

void uCharacter::moveThird() {
  applyPattern();
  if (mId != 0) {
    // Marks the request as taken up. setAction drops the pattern on a change of action only when
    // the two are equal, so a request made after this pass survives the next change.
    mPatternCur = mPatternReq;
    const uAppLayout* layout = mpScene ? mpScene->getLayout() : nullptr;
    const bool close = (layout && layout->isCloseCamera()) || (mpScene && mpScene->mLODEnable);
    setLODType(close ? 15 : 1);
  }
  uAppModel::moveThird();
}

void uCharacter::draw(cDraw* draw) {
  // The material values must be in place before the base class draws with them.
  drawMaterial();
  uAppModel::draw(draw);
}

// Called from the destructor as well as from kill, so a character destroyed without a kill also
// ends its sounds. The owner key limits the stop to this character's own.
void uCharacter::stopSounds() {
  if (sAppSound* sound = sAppSound::get()) {
    const u64 owner = sAppSound::ownerOf(this);
    sound->stopRequest(nullptr, -1, owner, 0);
    sound->stopObjectSe(owner);
  }
}

void uCharacter::kill() {
  mActionCtrl.stop();
  stopSounds();
  if (mId == kGadgetOwnerId)
    if (sAppUnit* hub = sAppUnit::get(); hub && hub->isExistGadgetGUI()) hub->deleteGadgetGUI();
  uAppModel::kill();
  // Comes last: it also takes the model and motion list away, which the steps before may still
  // use.
  setResource(nullptr);
}

void uCharacter::restartAction() {
  mFlags &= ~(FLAG_HOLD_BUSY | FLAG_BUSY | FLAG_DIRECT);
  mMinSeVolRate = 0.0f;
  mIsSeForceFadeOut = false;
}

// ---- resource ----

void uCharacter::setResource(rCharacter* resource) {
  // The new reference is taken before the old one is released, so setting the same resource again
  // cannot free it in between.
  if (resource) resource->addRef();
  if (mpResource) {
    // The model and motion list are detached while the old resource is still held, because they
    // came from it.
    setModel(nullptr);
    setMotionList(nullptr, 0);
    mpResource->release();
  }
  mpResource = resource;
  if (!resource) return;
  setModel(resource->getModel());
  setMotionList(resource->getMotionList(), 0);
  // The parts' visibility is copied after the model is set, as it applies to that model.
  copyPartsDisp();
  for (u32 i = 0; i < ROT_CONSTRAINT_NUM; ++i) {
    const rCharacter::RotConstraint* from = resource->getRotConstraint(i);
    cRotConstraint& to = mRotConstraints[i];
    to.mParentJntNo = from->mBaseNo;
    to.setJointNo(from->mNo);
    to.mRatio = KxVector3(from->mRotRatio.x, from->mRotRatio.y, from->mRotRatio.z);
  }
}

void uCharacter::copyPartsDisp() {
  if (!mpResource) return;
  for (u32 n = 0; n < rCharacter::PARTS_NUM; ++n) setPartsDisp(mpResource->isPartsDisp(n), n);
}

// Rebuilds the materials that an action has changed. Only a material whose slot 0 holds a default
// clip is left as it is; one without an animation, or with a negative slot, is created again too.
void uCharacter::resetActionMaterials() {
  for (u32 i = 0; i < getMaterialNum(); ++i) {
    const nDraw::Material* m = getMaterial(i);
    const nDraw::Animation* animation = m ? m->getAnimation() : nullptr;
    const s16 slot = m ? m->getAnimationSlot(0) : -1;
    const nDraw::Animation::Clip* clip = animation && slot >= 0 ? animation->getClip(u32(slot)) : nullptr;
    if (clip && clip->isDefault()) continue;
    createMaterial(i);
  }
}

// ---- placement ----

uAppLayout* uCharacter::findLayout() {
  // The scenario's scene goes first; the layout line is searched only when the scenario yields no
  // layout.
  if (const sScenario* scenario = sScenario::get())
    if (const uScene* scene = scenario->getScene())
      if (uAppLayout* layout = scene->getLayout()) return layout;
  sAppUnit* hub = sAppUnit::get();
  return hub ? static_cast<uAppLayout*>(hub->findUnit(sAppUnit::LINE_LAYOUT, &uAppLayout::DTI, 0)) : nullptr;
}

namespace {

// Radians per degree. Table angles and tilts are in degrees, the model's angles in radians.
constexpr f32 kDegree = 0.017453294f;
// The bit of mPlaceFlags that makes place and updateDirection work from the common camera.
// moveSecond tests the same bit as 1u.
constexpr u32 kPlaceCameraRelative = 0x1;

struct BuiltInOffset {
  KxVector3 offset{0, 0, 0};
  f32 tilt = 0.0f;  // degrees
  f32 yaw = 0.0f;   // radians
};

// The per-character offsets of the stage positions.
BuiltInOffset builtInOffset(s32 id, s32 type, const uScene* scene) {
  BuiltInOffset b;
  // Position types 6 to 8 share one set of close offsets. Character 2 at type 7, for instance,
  // gets the offset (0, 5, -40) and a tilt of -2 degrees.
  const bool close = type >= 6 && type <= 8;
  if (id == 2 || id == 4 || id == 87) {
    if (id == 2) {
      if (close) b = {{0, 5, -40}, -2, 0};
      if (type == 13) b.yaw = -0.3316126f;
      if (type == 14) b = {{-3, 0, 0}, 0, -0.43633235f};
    } else if (id == 4) {
      if (close) b = {{0, 4, -40}, -2, 0};
      if (type == 13) b = {{-10, 0, 0}, 0, -0.3141593f};
      if (type == 14) b.yaw = -0.40142578f;
    } else {
      if (type == 13) b = {{-10, 0, 0}, 0, -0.43633235f};
      if (type == 14) b.yaw = -0.43633235f;
    }
    // These three characters leave here, so none of the rules below reach them.
    return b;
  }
  const uAppLayout* layout = scene ? scene->getLayout() : nullptr;
  // Set before the close table, which has no entry for character 8, so this offset also holds at
  // types 6 to 8.
  if (id == 8 && layout && layout->mType != 0) b.offset = {0, 2, -12};
  if (close) {
    switch (id) {
      case 1: case 3: case 45: b.offset = {0, 4, -50}; break;
      case 12: b = {{0, 5, -40}, -2, 0}; break;
      case 7: b.offset = {0, 3, -50}; break;
      case 10: b = {{0, 4, -40}, -2, 0}; break;
      case 18: b.offset = {0, 5, -60}; break;
      case 32: b = {{0, 10, -40}, -2, 0}; break;
      case 42: case 65: b.offset = {0, 5, -70}; break;
      case 50: b.offset = {0, 3, -60}; break;
      case 53: b.offset = {0, 4.1f, -60}; break;
      case 55: b.offset = {0, 3, -40}; break;
      default: break;
    }
  }
  if (type == 9 && id == 41) b.offset.y = 2.0f;
  return b;
}

// The camera-relative placements follow the camera system's common camera.
const uMotionCamera* commonCamera() {
  const sAppCamera* cameras = sAppCamera::get();
  return cameras ? cameras->getSubSceneCamera() : nullptr;
}

}  // namespace

// Adds the built-in offset, changed as needed by adjustPosition, to the table row of the position
// type, then hands the sum to place. The layout's type decides how: tilt and yaw count only for
// type 0, and type 2 is relative to the camera.
void uCharacter::setPosition(s32 type) {
  KxVector3 offset(0, 0, 0), scale(1, 1, 1);
  f32 tilt = 0.0f;
  const BuiltInOffset b = builtInOffset(mId, type, mpScene);
  offset = b.offset;
  tilt = b.tilt;
  adjustPosition(type, &offset, &scale, &tilt);
  const uAppLayout* layout = mpScene ? mpScene->getLayout() : nullptr;
  // Without a layout the character is placed as in type 2, relative to the common camera.
  const s32 mode = !layout ? 2 : layout->mType;
  if (mode == 2) mPlaceFlags |= kPlaceCameraRelative;
  cAppParamHolder<APP_PARAM_CHARACTER_POS> table;
  table.load();
  // Position types come from scripts and save records: one past the table
  // places nothing.
  const APP_PARAM_CHARACTER_POS::PARAM* row = type >= 0 ? table.row(u32(type)) : nullptr;
  if ((mode != 0 && mode != 1 && mode != 2) || !row) {
    // The number is recorded even when nothing is placed, so updateDirection and
    // updateLayoutVisible go on to use it; position and scale keep their old values.
    mStagePos = type;
    return;
  }
  place(KxVector3(row->x + offset.x, row->y + offset.y, row->z + offset.z), row->ang, mode == 0 ? tilt : 0.0f);
  // Must follow place, which in its fixed branch sets the y angle to 0 and would wipe out the yaw.
  if (mode == 0) setAngleY(b.yaw);
  mScale = KxVector3(scale.x * row->scale, scale.y * row->scale, row->scale * scale.z);
  mStagePos = type;
}

// Takes ang and tilt in degrees. The fixed branch stores the facing in mOffsetAngle.y, so an ang
// of 90 becomes about 1.571; the camera-relative branch turns the model's own angle instead.
void uCharacter::place(const KxVector3& position, f32 ang, f32 tilt) {
  if (!(mPlaceFlags & kPlaceCameraRelative)) {
    const KxVector3 angle = getAngle();
    setAngle(tilt * kDegree, 0.0f, angle.z);
    mOffsetPos = position;
    mOffsetAngle.y = ang * kDegree;
    return;
  }
  const uMotionCamera* camera = commonCamera();
  if (!camera) return;
  // x and y count from the camera's target, but z from the camera itself, which keeps the distance
  // to the lens the same when the target moves in depth.
  mOffsetPos = KxVector3(camera->mTargetPos.x + position.x, camera->mTargetPos.y + position.y,
                         camera->mCameraPos.z + position.z);
  faceCommonCamera(ang, tilt * kDegree);
}

// Turns the character towards the common camera, plus ang degrees. The tilt is already in radians,
// unlike the one place receives.
void uCharacter::faceCommonCamera(f32 ang, f32 tiltRadians) {
  const uMotionCamera* camera = commonCamera();
  if (!camera) return;
  // The vector runs from the camera to the character, so its heading points away from the camera
  // and the 180 degrees below turn it back. With d = (0, 0, 1) and ang 0 the heading is 0 and the
  // result 180.
  KxVector3 d = mPos - camera->mCameraPos;
  const f32 length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  // The length test avoids a division by zero.
  if (length >= 1.1920929e-7f) d = d * (1.0f / length);
  // On the camera's vertical axis there is no heading to take, so the old angle stays.
  if (d.x == 0.0f && d.z == 0.0f) return;
  const KxVector3 angle = getAngle();
  setAngle(tiltRadians, (std::atan2(d.x, d.z) / kDegree + ang + 180.0f) * kDegree, angle.z);
}

void uCharacter::setPositionNo(s32 type, bool deferred) {
  if (!deferred) {
    setPosition(type);
    return;
  }
  // The new number can be read at once, while the character itself moves only in the next move.
  mStagePos = type;
  mFlags |= FLAG_POSITION_PENDING;
}

void uCharacter::updateDirection() {
  // A character with a parent, or without a stage position, keeps the angle it has.
  if (getParent() || mStagePos < 0) return;
  const uAppLayout* layout = findLayout();
  if (!layout) return;
  const f32 angle = layout->getPositionAngle(mStagePos) + mActionAngle;
  if (!(mPlaceFlags & kPlaceCameraRelative)) {
    mOffsetAngle.y = angle * kDegree;
    return;
  }
  // The present x angle is passed back in so that turning towards the camera does not lose the
  // tilt.
  faceCommonCamera(angle, getAngle().x);
}

// Works out anew in each move whether the layout shows the character, and keeps the answer in
// FLAG_LAYOUT_SHOWN for isVisible.
void uCharacter::updateLayoutVisible() {
  setShown(true);
  s32 position = mStagePos;
  // A character without a position of its own goes by its controller's, or failing that its parent
  // character's.
  if (position < 0) {
    if (const uCharacter* controller = mpController.get())
      position = controller->mStagePos;
    else if (const uCharacter* parent = kxCast<uCharacter>(getParent()))
      position = parent->mStagePos;
  }
  const uAppLayout* layout = findLayout();
  // No layout counts as shown.
  if (!layout || layout->isPositionShown(position)) {
    mFlags |= FLAG_LAYOUT_SHOWN;
    return;
  }
  mFlags &= ~FLAG_LAYOUT_SHOWN;
  setShown(false);
  // The layout characters leave once their action is done.
  if ((mId == 84 || mId == 90) && isActionEnd() && getStep() == 0) kill();
}

// ---- actions ----

s32 uCharacter::remapAction(s32 action) const {
  if (mId != kPairedActionId) return action;
  for (const auto& pair : kActionPairs)
    if (action == pair[0] || action == pair[1]) return sysFlag(SYS_FLAG_SECOND_ACTION) ? pair[1] : pair[0];
  return action;
}

// Records a new action and resets what belonged to the old one. A change leaves mPrevAction
// different from mAction, and until they agree again isActionEnd and isMotionEvent answer false.
void uCharacter::setAction(s32 action) {
  action = remapAction(action);
  mPrevAction = mAction;
  mOldAction = mAction;
  mAction = action;
  mQuakeCtrl.mForce = false;
  mMinSeVolRate = 0.0f;
  mIsSeForceFadeOut = false;
  // Drops a pattern that moveThird has already taken up; one still waiting is kept for the new
  // action. The gadget character can keep its pattern by system flag.
  if (mPrevAction != mAction && mPatternReq == mPatternCur &&
      (mId != kGadgetId || !sysFlag(SYS_FLAG_KEEP_GADGET_PATTERN))) {
    mPatternReq = -1;
    mPatternCur = -1;
  }
  // isActionEnd is false once the action has changed above, so this lifts the busy flag only when
  // an ended action is set again, and not while FLAG_HOLD_BUSY is on.
  if (isActionEnd() && (mFlags & (FLAG_BUSY | FLAG_HOLD_BUSY)) == FLAG_BUSY) mFlags &= ~FLAG_BUSY;
  mSeCtrl.mPlayFlag = true;
  mSeCtrl.mStopFlag = false;
  mStrmSeCtrl.mPlayFlag = true;
  mStrmSeCtrl.mStopFlag = false;
  mMotionCtrl.mEventEnable = false;
  mQuakeCtrl.mEnable = false;
  mFlashCtrl.mEnable = false;
  mFlags &= ~FLAG_FOLLOW;
}

void uCharacter::setActionFollow(s32 action, bool follow) {
  mFlags &= ~FLAG_DIRECT;
  setAction(action);
  // Set after setAction, which clears the follow flag.
  if (follow)
    mFlags |= FLAG_FOLLOW;
  else
    mFlags &= ~FLAG_FOLLOW;
}

void uCharacter::setActionDirect(s32 action, bool sePlay) {
  // Compared before setAction overwrites mAction.
  if (action != mAction) mFlags |= FLAG_DIRECT;
  setAction(action);
  // Must come after setAction, which turns both play flags on.
  mSeCtrl.mPlayFlag = sePlay;
  mSeCtrl.mExtraFlag = false;
  mStrmSeCtrl.mPlayFlag = sePlay;
  mStrmSeCtrl.mExtraFlag = false;
  mBgmCtrl.mEnable = false;
  mQuakeCtrl.mEnable = false;
  mFlashCtrl.mEnable = false;
}

// A plain character's action counts as ended as soon as it has been taken up and no restart is
// pending. An action character must also be in its loop phase, and then either loop without a
// cross-fade or have reached its last frame.
bool uCharacter::isActionEnd() const {
  if (mPrevAction != mAction || (mFlags & FLAG_RESTART)) return false;
  // An action character's action ends in its loop phase only, even while a
  // looping in or out motion plays.
  const bool acting = getDTI()->isKindOf(&uActCharacter::DTI);
  if (acting && static_cast<const uActCharacter*>(this)->mActionPhase != uActCharacter::PHASE_LOOP) return false;
  const uModel::Motion* main = const_cast<uCharacter*>(this)->getMotion(0);
  const bool blendingIn = main && (main->mState & uModel::Motion::STATE_CROSS_FADE);
  if (mActionCtrl.isLoop() && !blendingIn) return true;
  if (!acting) return true;
  // For a looping motion that is still blending in, the coming step is counted in: at frame 59 of
  // 60, with speed 1 and a delta of 1, 59 + 1 reaches 60 and the action has ended.
  const f32 advance = mActionCtrl.isLoop() ? mActionCtrl.getSpeed() * getDeltaTime() : 0.0f;
  return mActionCtrl.getFrame() + advance >= mActionCtrl.getFrameNum();
}

bool uCharacter::isMotionEvent() const {
  if (!mMotionCtrl.mEventEnable) return false;
  // An event counts only once the current action has been taken up, so one left from the action
  // before is not reported.
  return mPrevAction == mAction && !(mFlags & FLAG_RESTART) && mMotionCtrl.getEvent() == 1;
}

// Turning the wait off clears only the hold; the busy flag stays until the action loops or
// setAction lifts it.
void uCharacter::setActionWait(bool on) {
  if (on)
    mFlags |= FLAG_HOLD_BUSY | FLAG_BUSY;
  else
    mFlags &= ~FLAG_HOLD_BUSY;
}

// ---- fades and deletion ----

bool uCharacter::fadeOutDelete(f32 time) {
  if (time > 0.0f) {
    setAlphaFadeOut(time);
    mRno = (mRno & ~0xffu) | STEP_FADE_DELETE;
    return false;
  }
  kill();
  return true;
}

// ---- sound and others ----

f32 uCharacter::getSeVolumeRate() const {
  if (!mIsSeForceFadeOut) return mMinSeVolRate;
  // Looks one step ahead without storing it, and mMinSeVolRate is the floor: a rate of 1.0 with
  // speed 0.1 and a delta of 2 gives 0.8, or 0.9 if that is the floor.
  return std::max(mMinSeVolRate, mSeForceFadeOutRate - mSeForceFadeOutSpd * getDeltaTime());
}

bool uCharacter::isVisible() const {
  const u32 step = mRno & 0xff;
  // A character fading out to its deletion still counts as visible; later steps do not.
  if (step > STEP_FADE_DELETE || !(mFlags & FLAG_LAYOUT_SHOWN)) return false;
  if (getBeFlag() != STATE_ACTIVE || !getTrans() || !isShown()) return false;
  sAppUnit* hub = sAppUnit::get();
  if (!hub || !hub->isDrawLine(sAppUnit::LINE_CHARACTER) || !hub->isDrawLine(sAppUnit::LINE_CHARACTER_00)) return false;
  if (!hub->isDrawGroup(this)) return false;
  // Base alpha, fade value and transparency must all be above 0, so any one of them can hide the
  // character.
  return mAlphaFadeCtrl.getBaseAlpha() > 0.0f && mAlphaFadeCtrl.getValue() > 0.0f && mTransparency > 0.0f;
}

bool uCharacter::isInView() {
  const sCamera* camera = sCamera::get();
  KxVector3 centre;
  f32 radius = 0.0f;
  if (!camera || !getBoundingSphere(&centre, &radius)) return false;
  // The scale widens or narrows the sphere for this test alone; a model without a bounding sphere
  // has already been answered as out of view.
  return camera->isVisibleSphere(0, centre, radius * mBoundaryScale);
}

// ---- material patterns ----

nDraw::Material* uCharacter::findMaterial(s32 controlId) const {
  for (u32 i = 0; i < getMaterialNum(); ++i)
    if (nDraw::Material* m = getMaterial(i); m && s32(m->getFileValue()) == controlId) return m;
  return nullptr;
}

s32 uCharacter::getPattern() const {
  // A requested pattern wins over mPatternNo; -1 means there is neither.
  if (mPatternReq >= 0) return mPatternReq;
  return mPatternNo != NO_PATTERN ? s32(mPatternNo) : -1;
}

void uCharacter::applyPattern() {
  const s32 pattern = getPattern();
  if (pattern >= 0 && (mId == 50 || mId == 53)) setMaterialPattern(kPatternControlId, pattern);
  // The gadget character is left out because refreshGadgetFace commits its materials, after
  // applying its pattern.
  if (mId != kGadgetId) mMaterialCtrl.commit();
}

void uCharacter::applyGadgetPattern() {
  const s32 pattern = getPattern();
  if (pattern >= 0) setPatternRow(pattern);
  advanceMaterials();
}

void uCharacter::setPatternRow(s32 pattern) {
  if (mId != kGadgetId) return;
  u32 row = u32(pattern);
  sAppUnit* hub = sAppUnit::get();
  if (hub && hub->isExistGadgetGUI()) {
    cUnitRef<uGadgetGUI> gadget = hub->getGadgetGUI();
    if (uGadgetGUI* g = gadget.get()) {
      g->setColor(pattern);
      // While the gadget GUI is showing, the rows six further on are used: pattern 2 reads row 8.
      // The GUI itself is given the plain pattern number.
      if (g->isShowing()) row += kGadgetShownRowOffset;
    }
  }
  // A row past the table applies no pattern.
  const APP_PARAM_MATERIAL003::PARAM* param = mMaterialParam003.row(row);
  if (!param) return;
  // Motion 51 leaves the materials as they are, though the GUI has its colour by now.
  if (mMotionCtrl.getMotionNo() == kNoPatternMotion) return;
  setMaterialPattern(s32(param->id), s32(param->no));
}

void uCharacter::setMaterialPattern(s32 controlId, s32 pattern) {
  if (controlId < 0 || pattern < 0) return;
  for (u32 i = 0; i < getMaterialNum(); ++i) {
    nDraw::Material* m = getMaterial(i);
    // Goes on through all materials, as several may share a control id, and skips those already on
    // the pattern.
    if (!m || s32(m->getFileValue()) != controlId || m->getAnimationSlot(1) == pattern) continue;
    const nDraw::Animation* animation = m->getAnimation();
    // The pattern is a clip index: with four clips 0 to 3 are taken and 4 changes nothing. Slot 1
    // carries it, apart from slot 0, which resetActionMaterials looks at.
    if (animation && animation->getClipCount() > u32(pattern)) m->setAnimationSlot(1, pattern);
  }
}

void uCharacter::advanceMaterials() { updateMaterial(); }

void uCharacter::drawMaterial() {
  // Looked up once per site; draws on several threads may fill them together.
  const u32 toon = SHADER_HANDLE_HOLDER<CharacterSites, 0>::get("CBMaterialToon");
  const u32 base = SHADER_HANDLE_HOLDER<CharacterSites, 1>::getMember("fMaterialToonBase");
  for (cMaterialCtrl::cMaterial& entry : mMaterialCtrl.mMaterial) {
    const u32 flags = entry.mCommitFlags;
    if (entry.mControlId >= 0 && flags) {
      const f32 colour[4] = {entry.mBaseColor.x, entry.mBaseColor.y, entry.mBaseColor.z, entry.mBaseColor.w};
      for (u32 i = 0; i < getMaterialNum(); ++i) {
        nDraw::Material* m = getMaterial(i);
        if (!m || s32(m->getFileValue()) != entry.mControlId) continue;
        if (flags & cMaterialCtrl::FLAG_UV_OFFSET) m->setBaseUVOffset(entry.mBaseUVOffset);
        if (flags & cMaterialCtrl::FLAG_UV_SCALE) m->setBaseUVScale(entry.mBaseUVScale);
        // The colour needs both shader handles and a material that has the toon constant buffer;
        // otherwise only the UV values are written.
        if ((flags & cMaterialCtrl::FLAG_COLOR) && toon && base && m->getConstantBuffer(toon))
          m->setConstantVector(toon, base, colour);
      }
    }
    // Cleared even when no material matched, so a commit is written by one draw and not repeated.
    entry.mCommitFlags = 0;
  }
}

void uCharacter::refreshGadgetFace() {
  ++mFaceRefreshCount;
  // The pattern goes in before the commit that passes the material values on to drawMaterial.
  applyGadgetPattern();
  mMaterialCtrl.commit();
}

void uCharacter::shiftEventTable() {
  for (u32 i = 0; i < EVENT_NUM; ++i) {
    // Moves the current events to the previous table and empties the current one. A second call
    // without new events in between leaves both tables at 0.
    mPrevEvent[i] = mEvent[i];
    mEvent[i] = 0;
  }
}
