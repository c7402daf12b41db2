#pragma once
// The rule that switches a joint group on and off by the sequence bits of
// one motion layer of its model: the bits current in the layer, or passed
// since the last update, are compared with a target.
#include "engine/core/KxObject.h"

class uModel;

namespace nCollision {

class cMotionSequenceSupport : public KxObject {
  KX_DECLARE_DTI(cMotionSequenceSupport)
 public:
  // Rule values; any other value is always met.
  enum : u32 { RULE_EQUAL = 1, RULE_ANY_BIT = 2, RULE_NOT_EQUAL = 3, RULE_NO_BIT = 4 };
  static constexpr u32 LAYER_MAX = 7;
  static constexpr u32 PAGE_MAX = 3;

  void registerProperties(KxPropertyList* list) override;

  // Reads the layer's bits into mNowSequenceBit; whether the group should be active.
  bool updateSequence(uModel* model);
  bool isRuleMet() const;

  bool mFlgActive = true;
  u32 Rule = RULE_ANY_BIT;
  u32 MotionListNo = 0;
  u32 SequencePageNo = 0;
  u32 mTargetSequenceBit = 0;
  u32 mNowSequenceBit = 0;
  u32 mTargetBeforeMotionNo = 0;
  f32 mTargetBeforeMotionFrame = 0;
};

}  // namespace nCollision
