#pragma once
// A primitive vertex described by properties, for the tools and data that
// describe primitives field by field; each field is listed only while its
// bit of the mask is set.
#include "engine/core/KxMath.h"
#include "engine/core/KxObject.h"

namespace nPrim {

class PrimVertex : public KxObject {
  KX_DECLARE_DTI(PrimVertex)
 public:
  enum : u32 {
    MASK_POS = 1u << 0,
    MASK_COLOR = 1u << 1,
    MASK_SCALE = 1u << 2,
    MASK_HDR_INTENSITY = 1u << 3,
    MASK_BINORMAL = 1u << 4,
    MASK_TEXCOORD = 1u << 5,
    MASK_NORMAL = 1u << 6,
    MASK_TANGENT = 1u << 7,
  };
  void registerProperties(KxPropertyList* list) override;

  KxVector3 mPos{0, 0, 0};
  KxColor mColor{0, 0, 0, 0};
  f32 mScale = 1.0f;
  u32 mHdrIntensity = 256;
  u32 mBinormal = 0;
  f32 mTexCoordU = 0, mTexCoordV = 0;
  KxVector3 mNormal{0, 0, 0};
  KxVector3 mTangent{0, 0, 0};
  u32 mMask = ~0u;
};

}  // namespace nPrim
