/*
 * Starts a sound effect when a keyed flag rises and keeps sending its volume and pitch to the
 * sound system. move finds the rise, sends both values and then calls play, which picks one
 * placement call by mSeCallMode. Those calls are virtual; the versions here forward to sSound and
 * do nothing when there is none. The request table and the end request are counted references,
 * swapped by the setters and dropped by the destructor.
 */
#include "engine/sound/uSoundSe.h"

#include <cmath>

#include "engine/core/KxPropertyList.h"
#include "engine/model/uModel.h"
#include "engine/sound/rSoundRequest.h"
#include "engine/sound/sSound.h"

KX_DEFINE_DTI(uSoundSe, cUnit, 0);

// 0 dB gives 1 and -20 dB gives 0.1; at the floor the result is a true 0, not a tiny factor.
f32 soundUnitGain(f32 decibel) {
  return decibel <= sSound::MIN_DECIBEL ? 0.0f : std::pow(10.0f, decibel / 20.0f);
}

namespace {
// Holds `next` by a counted reference in place of what the slot held.
void hold(cResource** slot, cResource* next) {
  if (*slot == next) return;
  // The new reference is taken before the old one is dropped, so a resource kept alive only
  // through the old one is not lost in between.
  if (next) next->addRef();
  if (*slot) (*slot)->release();
  *slot = next;
}
}  // namespace

uSoundSe::~uSoundSe() {
  hold(&mpEndRequest, nullptr);
  hold(&mpSe, nullptr);
}

void uSoundSe::registerProperties(KxPropertyList* list) {
  cUnit::registerProperties(list);
  if (KxProperty* p = list->newProperty())
    p->initAccessor("mpSe", this, "resource", &uSoundSe::getSe, nullptr, &uSoundSe::setSe, nullptr, 0);
  list->addField<KX_PROP_U32>("mSeId", this, &mSeId);
  list->addField<KX_PROP_BOOL>("mSeCallFlag", this, &mSeCallFlag);
  list->addField<KX_PROP_U32>("mSeCallMode", this, &mSeCallMode);
  list->addAccessor<KX_PROP_CLASSREF>("mpTgtModel", this, &uSoundSe::getTargetObject, &uSoundSe::setTargetObject,
                                      KX_PROP_REFERENCE);
  list->addField<KX_PROP_S32>("mJointId", this, &mJointId);
  list->addField<KX_PROP_VECTOR3>("mSePos", this, &mSePos);
  list->addField<KX_PROP_F32>("mSeVolume", this, &mSeVolume);
  list->addField<KX_PROP_F32>("mSePitch", this, &mSePitch);
  list->addField<KX_PROP_BOOL>("mIsUseThisID", this, &mIsUseThisID);
  list->addField<KX_PROP_BOOL>("mConditionalFlag", this, &mConditionalFlag);
  list->addField<KX_PROP_S32>("mConditionalNo", this, &mConditionalNo);
  list->addField<KX_PROP_U8>("mEndReqMode", this, &mEndReqMode);
  if (KxProperty* p = list->newProperty())
    p->initAccessor("mpEndRequest", this, "resource", &uSoundSe::getEndRequest, nullptr, &uSoundSe::setEndRequest,
                    nullptr, 0);
  list->addField<KX_PROP_U32>("mEndRequestId", this, &mEndRequestId);
}

void uSoundSe::setSe(cResource* table) {
  hold(&mpSe, table && table->getDTI()->isKindOf(&rSoundRequest::DTI) ? table : nullptr);
}

void uSoundSe::setEndRequest(cResource* resource) { hold(&mpEndRequest, resource); }

uCoord* uSoundSe::getTarget() const {
  uCoord* unit = mpTgtModel.get();
  return unit && unit->isAlive() ? unit : nullptr;
}

u64 uSoundSe::getOwner() const { return mIsUseThisID ? u64(reinterpret_cast<uintptr_t>(this)) : sSound::ANY_OWNER; }

s32 uSoundSe::getState(cResource* table, s32 no, u64 owner) const {
  const sSound* sound = sSound::get();
  return sound ? sound->getSeState(table, no, owner) : 0;
}

void uSoundSe::setVolume(cResource* table, s32 no, u64 owner, f32 decibel) {
  if (sSound* sound = sSound::get()) sound->setSeVolumeAndSend(table, no, owner, false, soundUnitGain(decibel));
}

void uSoundSe::setPitch(cResource* table, s32 no, u64 owner, f32 cents) {
  // The fraction is cut off toward zero: 49.9 cents are sent as 49.
  if (sSound* sound = sSound::get()) sound->addSePitch(table, no, owner, false, s32(cents));
}

void uSoundSe::stopNow(cResource* table, s32 no, u64 owner) {
  if (sSound* sound = sSound::get()) sound->stopSe(table, no, owner, false);
}

void uSoundSe::playKind(cResource* table, s32 no) {
  // Through the game's sound layer: the kind whose table this is.
  if (sSound* sound = sSound::get()) sound->playSeOfKind(table, no);
}

void uSoundSe::playPosition(cResource* table, s32 no, u64 owner, const KxVector3& position) {
  if (sSound* sound = sSound::get()) sound->requestSePos(table, no, owner, position);
}

void uSoundSe::playAttached(cResource* table, s32 no, u64 owner, uCoord* unit, s32 joint) {
  if (sSound* sound = sSound::get()) sound->requestSeJoint(table, no, owner, unit, joint);
}

// Without a table, or without the unit or joint that the mode needs, nothing is played, and move
// still counts the call as done.
void uSoundSe::play(u64 owner) {
  if (!mpSe) return;
  const s32 no = s32(mSeId);
  uCoord* target = getTarget();
  uModel* model = kxCast<uModel>(target);
  switch (mSeCallMode) {
    case MODE_POSITION: playPosition(mpSe, no, owner, mSePos); break;
    case MODE_MODEL:
      if (target) playAttached(mpSe, no, owner, target, -1);
      break;
    case MODE_JOINT_POSITION:
      if (const uModel::Joint* joint = model ? model->getJointFromNo(mJointId) : nullptr) {
        // Row 3 of the world matrix is the joint's translation. It is read once, at the start,
        // while MODE_JOINT hands over the model and the joint number instead.
        const KxMatrix& m = joint->getWorldMatrix();
        playPosition(mpSe, no, owner, KxVector3(m.m[3][0], m.m[3][1], m.m[3][2]));
      }
      break;
    case MODE_JOINT:
      if (model) playAttached(mpSe, no, owner, model, mJointId);
      break;
    case MODE_KIND: playKind(mpSe, no); break;
    default: break;
  }
}

void uSoundSe::move() {
  // Returning before mPrevCallFlag is updated means that a flag raised while updates are off still
  // counts as a rise at the next move that runs.
  if (!isUpdate()) return;
  if (mSeCallFlag && !mPrevCallFlag) mPlayPending = true;
  mPrevCallFlag = mSeCallFlag;
  const u64 owner = getOwner();
  setVolume(mpSe, s32(mSeId), owner, mSeVolume);
  setPitch(mpSe, s32(mSeId), owner, mSePitch);
  if (mPlayPending) {
    play(owner);
    mPlayPending = false;
    // mPrevCallFlag stays true here, so a flag keyed true on every frame plays once. A move that
    // finds the flag false must come before the next play.
    mSeCallFlag = false;
  }
}
