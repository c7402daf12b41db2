/*
 * Gives timelines and scripts a property view of a character's motion layers: which motion plays,
 * its frame and speed, two blends, parts display and an event. Each accessor fetches its layer
 * first, so without one the getters return a default and the setters leave the motion alone.
 * update works after the fact, comparing the main layer's frame with the one it saw last to tell
 * that a motion has ended.
 */
#include "engine/core/KxPropertyList.h"
#include "game/character/uCharacter.h"

KX_DEFINE_DTI_NAMED(uCharacter::cMotionCtrl, "uCharacter::cMotionCtrl", KxObject, 0);

using cMotionCtrl = uCharacter::cMotionCtrl;

void cMotionCtrl::registerProperties(KxPropertyList* list) {
  list->addAccessor<KX_PROP_U32>("MotionNo", this, &cMotionCtrl::getMotionNo, &cMotionCtrl::setMotionNo);
  list->addAccessor<KX_PROP_F32>("Frame", this, &cMotionCtrl::getFrame, &cMotionCtrl::setFrame);
  list->addField<KX_PROP_BOOL>("mIsMotionEnd", this, &mIsMotionEnd);
  list->addField<KX_PROP_U32>("mTagNo", this, &mTagNo);
  list->addAccessor<KX_PROP_F32>("Speed", this, &cMotionCtrl::getSpeed, &cMotionCtrl::setSpeed);
  list->addAccessor<KX_PROP_U32>("BlendNo1", this, &cMotionCtrl::getBlendNo1, &cMotionCtrl::setBlendNo1);
  list->addAccessor<KX_PROP_F32>("BlendFrame1", this, &cMotionCtrl::getBlendFrame1, &cMotionCtrl::setBlendFrame1);
  list->addAccessor<KX_PROP_F32>("BlendSpeed1", this, &cMotionCtrl::getBlendSpeed1, &cMotionCtrl::setBlendSpeed1);
  list->addAccessor<KX_PROP_U32>("BlendNo2", this, &cMotionCtrl::getBlendNo2, &cMotionCtrl::setBlendNo2);
  list->addAccessor<KX_PROP_F32>("BlendFrame2", this, &cMotionCtrl::getBlendFrame2, &cMotionCtrl::setBlendFrame2);
  list->addAccessor<KX_PROP_F32>("BlendSpeed2", this, &cMotionCtrl::getBlendSpeed2, &cMotionCtrl::setBlendSpeed2);
  list->addArrayAccessor<KX_PROP_BOOL>("PartsDisp", this, &cMotionCtrl::isPartsDisp, &cMotionCtrl::getPartsDispCnt,
                                       &cMotionCtrl::setPartsDisp, &cMotionCtrl::setPartsDispCnt);
  list->addAccessor<KX_PROP_U8>("Event", this, &cMotionCtrl::getEvent, &cMotionCtrl::setEvent);
  list->addField<KX_PROP_BOOL>("mEventEnable", this, &mEventEnable);
}

u32 cMotionCtrl::getMotionNo() const {
  const uModel::Motion* m = layer(MAIN_LAYER);
  return m ? m->mMotionNo : uModel::NO_MOTION;
}

void cMotionCtrl::setMotionNo(u32 n) {
  uModel::Motion* m = layer(MAIN_LAYER);
  if (!m) return;
  // Keying the motion that plays keeps its frame: a timeline may key it every frame.
  f32 restore = 0.0f;
  // Only the low 16 bits of n are compared. For a different motion mLastFrame goes back to 0 as
  // well: with 50 left over from the old motion, the new one at frame 0 would count as ended in
  // the next update.
  if (m->mMotionNo == u16(n))
    restore = m->getFrame();
  else
    mLastFrame = 0.0f;
  mpModel->setMainMotion(n, 0, 0.0f, 0.0f, m->mSpeed);
  mEvent = 0;
  mTagNo = 0xFFFFFFFF;
  // Must follow setMainMotion, which is asked to start at frame 0; this puts the kept frame back.
  m->setFrame(restore);
}

f32 cMotionCtrl::layerFrame(u32 n) const {
  const uModel::Motion* m = layer(n);
  return m ? m->getFrame() : 0.0f;
}

void cMotionCtrl::setLayerFrame(u32 n, f32 f) {
  if (uModel::Motion* m = layer(n)) m->setFrame(f);
}

f32 cMotionCtrl::layerSpeed(u32 n) const {
  const uModel::Motion* m = layer(n);
  return m ? m->mSpeed : 0.0f;
}

void cMotionCtrl::setLayerSpeed(u32 n, f32 s) {
  if (uModel::Motion* m = layer(n)) m->mSpeed = s;
}

// The number is stored even without a layer, so it can be read back. A motion that is negative as
// s32, such as 0xFFFFFFFF, leaves the layer's attributes as they were.
void cMotionCtrl::setBlend(u32 n, s32* number, u32 motion) {
  *number = s32(motion);
  uModel::Motion* m = layer(n);
  if (!m) return;
  m->setMotionNo(motion);
  m->setFrame(0.0f);
  if (s32(motion) >= 0) m->mAttr = 0;
}

bool cMotionCtrl::isPartsDisp(u32 n) const { return n < PARTS_NUM && mpModel && mpModel->isPartsDisp(n); }

void cMotionCtrl::setPartsDisp(bool on, u32 n) {
  if (n < PARTS_NUM && mpModel) mpModel->setPartsDisp(on, n);
}

void cMotionCtrl::setEvent(u8 value) {
  mEvent = value;
  if (value == 0) mEventFrame = -1.0f;
}

bool cMotionCtrl::isLoopMotion() const {
  const uModel::Motion* m = layer(MAIN_LAYER);
  return m && !(m->mAttr & uModel::Motion::ATTR_NO_LOOP);
}

void cMotionCtrl::update() {
  const uModel::Motion* m = layer(MAIN_LAYER);
  if (!m) return;
  const f32 frame = m->getFrame();
  // Latches the frame at which event 1 was first seen; setEvent(0) puts back -1 so that the next
  // event can latch again.
  if (mEvent == 1 && mEventFrame < 0.0f) mEventFrame = frame;
  // A looping motion may never be seen at its last frame, so a fall counts too: with a maximum of
  // 60, going from 58 to 2 sets the flag, and 4 after 2 clears it.
  mIsMotionEnd = frame >= m->mFrameMax || frame < mLastFrame;
  mLastFrame = frame;
}
