/*
 * Switches a joint group by comparing the sequence bits of one motion layer with a target.
 * updateSequence gathers the bits current in the layer and those passed since the stored frame,
 * then hands the verdict to isRuleMet, which can also be asked again later without a model. The
 * frame remembered between calls makes the result depend on how often updateSequence runs.
 */
#include "engine/collision/cMotionSequenceSupport.h"

#include <cmath>

#include "engine/core/KxPropertyList.h"
#include "engine/model/uModel.h"

KX_DEFINE_DTI_NAMED(nCollision::cMotionSequenceSupport, "nCollision::cMotionSequenceSupport", KxObject, 0);

namespace nCollision {

namespace {

// A frame as a whole frame number; a value out of range is clamped, so a
// broken frame never overflows.
s32 wholeFrame(f32 frame) {
  // The negated test also catches NaN, which fails every comparison and becomes 0. The limits are
  // floats just inside the s32 range, since 2147483647 itself has no exact f32.
  if (!(frame > -2147483520.0f)) return frame != frame ? 0 : -2147483647 - 1;
  if (frame >= 2147483520.0f) return 2147483647;
  // Rounds toward zero: 12.9 gives 12 and -0.5 gives 0.
  return s32(std::trunc(frame));
}

}  // namespace

void cMotionSequenceSupport::registerProperties(KxPropertyList* list) {
  list->addField<KX_PROP_BOOL>("mFlgActive", this, &mFlgActive);
  list->addField<KX_PROP_U32>("Rule", this, &Rule);
  list->addField<KX_PROP_U32>("MotionListNo", this, &MotionListNo);
  list->addField<KX_PROP_U32>("SequencePageNo", this, &SequencePageNo);
  list->addField<KX_PROP_U32>("mTargetSequenceBit[Hex]", this, &mTargetSequenceBit);
  // A second view of the field above; KX_PROP_NO_SAVE marks it, like the run-time values below.
  list->addField<KX_PROP_U32>("mTargetSequenceBit[Bit]", this, &mTargetSequenceBit, KX_PROP_NO_SAVE);
  list->addField<KX_PROP_U32>("mNowSequenceBit", this, &mNowSequenceBit, KX_PROP_NO_SAVE);
  list->addField<KX_PROP_U32>("mTargetBeforeMotionNo", this, &mTargetBeforeMotionNo, KX_PROP_NO_SAVE);
  list->addField<KX_PROP_F32>("mTargetBeforeMotionFrame", this, &mTargetBeforeMotionFrame, KX_PROP_NO_SAVE);
}

bool cMotionSequenceSupport::updateSequence(uModel* model) {
  // Cleared first, so an inactive rule or a failed lookup leaves no bits of an earlier call.
  mNowSequenceBit = 0;
  if (!mFlgActive) return true;
  // The layer and page are checked before they are used as indexes. A failure returns false and
  // keeps the stored frame.
  if (!model || !model->getMotionListProp(0) || MotionListNo > LAYER_MAX || SequencePageNo > PAGE_MAX) return false;
  const uModel::Motion* layer = model->getMotion(MotionListNo);
  if (!layer) return false;
  const f32 now = layer->getFrame();
  // The current bits are joined with those between the stored frame and now, so a bit set only
  // between two updates is still seen. Going from 10.7 to 14.2 asks for frames 10 to 14.
  mNowSequenceBit = layer->mSequence[SequencePageNo] |
                    layer->getSequence(SequencePageNo, wholeFrame(mTargetBeforeMotionFrame), wholeFrame(now));
  mTargetBeforeMotionFrame = now;
  return isRuleMet();
}

bool cMotionSequenceSupport::isRuleMet() const {
  if (!mFlgActive) return true;
  // With target 0x6 and current bits 0x2, RULE_ANY_BIT and RULE_NOT_EQUAL are met, RULE_EQUAL and
  // RULE_NO_BIT are not. A zero target never meets RULE_ANY_BIT and always meets RULE_NO_BIT.
  switch (Rule) {
    case RULE_EQUAL: return mTargetSequenceBit == mNowSequenceBit;
    case RULE_ANY_BIT: return (mTargetSequenceBit & mNowSequenceBit) != 0;
    case RULE_NOT_EQUAL: return mTargetSequenceBit != mNowSequenceBit;
    case RULE_NO_BIT: return (mTargetSequenceBit & mNowSequenceBit) == 0;
    default: return true;
  }
}

}  // namespace nCollision
