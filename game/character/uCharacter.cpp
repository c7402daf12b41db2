#include "game/character/uCharacter.h"

#include "engine/model/rModel.h"
#include "engine/model/rMotionList.h"
#include "engine/render/nDrawAnimation.h"
#include "engine/render/nDrawMaterial.h"
#include "game/character/rCharacter.h"
#include "game/framework/sAppUnit.h"

KX_DEFINE_DTI(uCharacter, uAppModel, 0);

uCharacter::~uCharacter() { setResource(nullptr); }

void uCharacter::setup() {
  uAppModel::setup();
  if (mId == 4)
    if (sAppUnit* hub = sAppUnit::get()) hub->setId4Character(this);
}

void uCharacter::kill() {
  if (mId == 87)
    if (sAppUnit* hub = sAppUnit::get(); hub && hub->isExistGadgetGUI()) hub->deleteGadgetGUI();
  uAppModel::kill();
}

void uCharacter::setResource(rCharacter* resource) {
  if (resource) resource->addRef();
  if (mpResource) {
    setModel(nullptr);
    setMotionList(nullptr, 0);
    mpResource->release();
  }
  mpResource = resource;
  if (!resource) return;
  setModel(resource->getModel());
  setMotionList(resource->getMotionList(), 0);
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

void uCharacter::shiftEventTable() {
  for (u32 i = 0; i < EVENT_NUM; ++i) {
    mPrevEvent[i] = mEvent[i];
    mEvent[i] = 0;
  }
}
