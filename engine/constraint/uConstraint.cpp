#include "engine/constraint/uConstraint.h"

KX_DEFINE_DTI_NAMED(uConstraint::cConstraint, "uConstraint::cConstraint", uModel::Constraint, 0);

namespace uConstraint {

u32 cConstraint::getJointNum() const {
  u32 n = 0;
  for (u32 i = 0; i < getLinkedNodeNum(); ++i) n += getLinkedNode(i)->getJointNum();
  return n;
}

uModel::Joint* cConstraint::getJoint(u32 i) const {
  for (u32 k = 0; k < getLinkedNodeNum(); ++k) {
    const uModel::Constraint* node = getLinkedNode(k);
    const u32 n = node->getJointNum();
    if (i < n) return node->getJoint(i);
    i -= n;
  }
  return nullptr;
}

}  // namespace uConstraint
