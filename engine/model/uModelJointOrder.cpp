// The order the joint pass visits the joints in: parents first, and the
// joints a constraint reads before the constrained joint.
#include "engine/model/uModel.h"

#include <algorithm>

namespace {
constexpr u32 kNoDepth = ~0u;
constexpr u32 kMaxListWalk = 256;
}  // namespace

void uModel::markNeeded(Joint* joint) {
  for (u32 steps = 0; joint && steps <= mJointNum; ++steps) {
    joint->mNeeded = true;
    joint = joint->getParent();
  }
}

void uModel::buildSimpleOrder() {
  for (u32 i = 0; i < mJointNum; ++i) {
    Joint& j = mpJoints[i];
    u32 depth = 0;
    for (const Joint* p = j.getParent(); p && depth <= mJointNum; p = p->getParent()) ++depth;
    j.mDepth = depth;
    j.mNeeded = false;
  }
  for (u32 i = 0; i < mJointNum; ++i)
    if (mpJoints[i].mpConstraint) markNeeded(&mpJoints[i]);
  sortCalcOrder();
}

u32 uModel::depthOf(Joint& j) {
  if (j.mDepth != kNoDepth) return j.mDepth;
  j.mVisiting = true;
  Joint* parent = j.getParent();
  if (!parent) {
    j.mDepth = 0;  // a root's constraint is not considered
  } else {
    u32 d = parent->mVisiting ? 0 : depthOf(*parent);
    if (Constraint* c = j.mpConstraint) {
      markNeeded(&j);
      // Every member of the joint's list may read further joints; the walk
      // is bounded in case a broken list loops.
      u32 members = 0;
      for (const Constraint* reader = c; reader && members < kMaxListWalk; reader = reader->getNext(), ++members) {
        for (u32 k = 0; k < reader->getDependNum(); ++k) {
          Joint* read = reader->getDependJoint(k);
          // Joints of other models are not followed.
          if (!read || read->mpOwner != this || read->mVisiting) continue;
          markNeeded(read);
          d = std::max(d, depthOf(*read));
        }
      }
    }
    j.mDepth = d + 1;
  }
  j.mVisiting = false;
  return j.mDepth;
}

void uModel::buildFullOrder() {
  for (u32 i = 0; i < mJointNum; ++i) {
    mpJoints[i].mDepth = kNoDepth;
    mpJoints[i].mNeeded = false;
    mpJoints[i].mVisiting = false;
  }
  for (u32 i = 0; i < mJointNum; ++i) depthOf(mpJoints[i]);
  sortCalcOrder();
}

// The exchange pass: not a stable sort, so joints of equal depth do not
// always keep their index order.
void uModel::sortCalcOrder() {
  if (!mpCalcOrder) return;
  const u32 n = mJointNum;
  for (u32 i = 0; i < n; ++i) mpCalcOrder[i] = u8(i);
  for (u32 i = 0; i + 1 < n; ++i)
    for (u32 j = i + 1; j < n; ++j)
      if (mpJoints[mpCalcOrder[j]].mDepth < mpJoints[mpCalcOrder[i]].mDepth) std::swap(mpCalcOrder[i], mpCalcOrder[j]);
}
