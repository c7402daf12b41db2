#include "engine/render/nPrimVertex.h"

#include "engine/core/KxPropertyList.h"

namespace nPrim {

KX_DEFINE_DTI_NAMED(PrimVertex, "nPrim::PrimVertex", KxObject, 0);

void PrimVertex::registerProperties(KxPropertyList* list) {
  if (mMask & MASK_POS) list->addField<KX_PROP_VECTOR3>("mPos", this, &mPos);
  if (mMask & MASK_COLOR) list->addField<KX_PROP_COLOR>("mColor", this, &mColor);
  if (mMask & MASK_SCALE) list->addField<KX_PROP_F32>("mScale", this, &mScale);
  if (mMask & MASK_HDR_INTENSITY) list->addField<KX_PROP_U32>("mHdrIntensity", this, &mHdrIntensity);
  if (mMask & MASK_BINORMAL) list->addField<KX_PROP_U32>("mBinormal", this, &mBinormal);
  if (mMask & MASK_TEXCOORD) {
    list->addField<KX_PROP_F32>("mTexCoordU", this, &mTexCoordU);
    list->addField<KX_PROP_F32>("mTexCoordV", this, &mTexCoordV);
  }
  if (mMask & MASK_NORMAL) list->addField<KX_PROP_VECTOR3>("mNormal", this, &mNormal);
  if (mMask & MASK_TANGENT) list->addField<KX_PROP_VECTOR3>("mTangent", this, &mTangent);
  list->addField<KX_PROP_U32>("mMask", this, &mMask);
}

}  // namespace nPrim
