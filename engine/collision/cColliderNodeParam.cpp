/*
 * Publishes a collider node's settings to the property system and settles, on destruction, who
 * deletes the attached user data. Several settings appear under a stored name and an editor name
 * bound to the same field, so a change through one shows in the other.
 */
#include "engine/collision/cColliderNodeParam.h"

#include "engine/core/KxPropertyList.h"

KX_DEFINE_DTI(cColliderNodeParam, nCollision::cAllocaterIntermediate, 0);

namespace {
constexpr u16 kEditor = KX_PROP_NO_SAVE;  // the editor-facing second names, stored once under the first
}

cColliderNodeParam::~cColliderNodeParam() {
  // The flag starts out false, so an attached object outlives this one unless ownership was
  // switched on.
  if (mFlgAutoDeleteUserDataPtr && mpUserDataPtr) delete mpUserDataPtr;
  mpUserDataPtr = nullptr;
}

void cColliderNodeParam::registerProperties(KxPropertyList* list) {
  list->addAccessor<KX_PROP_U16>("ver", this, &cColliderNodeParam::getVersion, &cColliderNodeParam::setDummyU16);
  list->addField<KX_PROP_U32>("ColliderType", this, &mColliderType, kEditor);
  list->addField<KX_PROP_U32>("mColliderType", this, &mColliderType);
  list->addField<KX_PROP_BOOL>("mFlgUseActive", this, &mFlgUseActive);
  list->addField<KX_PROP_BOOL>("mFlgUsePassive", this, &mFlgUsePassive);
  list->addField<KX_PROP_U32>("mActiveUseFunctionID", this, &mActiveUseFunctionID);
  list->addField<KX_PROP_BOOL>("mFlgUsePush", this, &mFlgUsePush);
  list->addField<KX_PROP_U32>("Attribute", this, &mAttribute, kEditor);
  list->addField<KX_PROP_U32>("mGroup", this, &mGroup);
  list->addField<KX_PROP_U32>("mAttribute", this, &mAttribute);
  // This entry and the auto-delete flag below carry kEditor, so neither the object nor its
  // ownership is stored.
  list->addField<KX_PROP_CLASSREF>("mpUserDataPtr", this, &mpUserDataPtr, kEditor);
  list->addField<KX_PROP_BOOL>("mFlgAutoDeleteUserDataPtr", this, &mFlgAutoDeleteUserDataPtr, kEditor);
  list->addField<KX_PROP_U32>("ColliderType", this, &mColliderType, kEditor);
  list->addField<KX_PROP_BOOL>("ColliderActive", this, &mFlgUseActive, kEditor);
  list->addField<KX_PROP_BOOL>("ColliderPassive", this, &mFlgUsePassive, kEditor);
  list->addField<KX_PROP_BOOL>("ColliderPush", this, &mFlgUsePush, kEditor);
  // The trailing spaces belong to the entry's name; trimming them would rename it.
  list->addField<KX_PROP_U32>("Group    ", this, &mGroup, kEditor);
  list->addField<KX_PROP_U32>("Attribute", this, &mAttribute, kEditor);
  list->addField<KX_PROP_U32>("ActiveFunc", this, &mActiveUseFunctionID, kEditor);
}
