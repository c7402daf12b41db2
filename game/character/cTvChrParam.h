#pragma once
// How a character is shown on a television picture: its scale and offset,
// the scissor rectangle and the picture's rectangle. Made by class name and
// filled through its properties.
#include "engine/core/KxMath.h"
#include "engine/core/KxObject.h"

class cTvChrParam : public KxObject {
  KX_DECLARE_DTI(cTvChrParam)
 public:
  cTvChrParam() = default;
  void registerProperties(KxPropertyList* list) override;

  KxVector3 mScale = KxVector3::ONE;
  KxVector3 mOffset = KxVector3::ZERO;
  KxRect mScissorRect;
  KxRect mTvRect;
};
