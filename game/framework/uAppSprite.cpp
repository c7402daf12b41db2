/*
 * Places a sprite at its parent model on each move and hands its own source rectangle to the base
 * class right before the base draws.
 */
#include "game/framework/uAppSprite.h"

#include "engine/core/KxPropertyList.h"
#include "engine/model/uActorModel.h"

KX_DEFINE_DTI(uAppSprite, uIdSprite, 0);

void uAppSprite::registerProperties(KxPropertyList* list) {
  list->addAccessor<KX_PROP_CLASSREF>("mpParent", this, &uAppSprite::getParentObject, &uAppSprite::setParentObject,
                                      KX_PROP_REFERENCE);
  list->addField<KX_PROP_VECTOR3>("mOffset", this, &mOffset);
  list->addField<KX_PROP_BOOL>("mDualDisp", this, &mDualDisp);
  uIdSprite::registerProperties(list);
}

void uAppSprite::move() {
  uIdSprite::move();
  const uCoord* parent = mpParent.get();
  if (!mSprite3D || !parent || !parent->isAlive()) return;
  KxVector3 pos = parent->mPos;
  // Only a uActorModel parent adds its own offset: with the parent at x 100, an actor offset of 5
  // and mOffset 2, the sprite stands at 107.
  if (const auto* actor = kxCast<uActorModel>(const_cast<uCoord*>(parent))) pos = pos + actor->mOffsetPos;
  mWorldPos = pos + mOffset;
}

void uAppSprite::draw(cDraw* draw) {
  mSrcX = mDrawSrcX;
  mSrcY = mDrawSrcY;
  mSrcW = mDrawSrcW;
  mSrcH = mDrawSrcH;
  uIdSprite::draw(draw);
}
