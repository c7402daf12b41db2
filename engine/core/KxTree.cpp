/*
 * Deletes a tree recursively from its root, each node following its ownership flags, and registers
 * the links by name in a property list.
 */
#include "engine/core/KxTree.h"

#include "engine/core/KxPropertyList.h"

KX_DEFINE_DTI(KxTree, KxObject, 0);
KX_DEFINE_DTI_NAMED(KxTree::Node, "KxTree::Node", KxObject, 0);

KxTree::~KxTree() {
  if (mOwnsRoot) delete mpRoot;
  mpRoot = nullptr;
}

void KxTree::registerProperties(KxPropertyList* list) {
  list->addField<KX_PROP_CLASSREF>("mpRoot", this, &mpRoot);
}

KxTree::Node::~Node() {
  // The object first, then the siblings behind, then the children below.
  if (mOwnsObject) delete mpObject;
  mpObject = nullptr;
  if (mOwnsNext) delete mpNext;
  mpNext = nullptr;
  if (mOwnsChild) delete mpChild;
  mpChild = nullptr;
}

void KxTree::Node::registerProperties(KxPropertyList* list) {
  list->addField<KX_PROP_CLASSREF>("mpObject", this, &mpObject, KX_PROP_TOOL_0004);
  // The parent and back links are registered as references, and the destructor leaves them alone:
  // they point back to nodes that others delete.
  list->addField<KX_PROP_CLASSREF>("mpParent", this, &mpParent, KX_PROP_REFERENCE);
  list->addField<KX_PROP_CLASSREF>("mpChild", this, &mpChild);
  list->addField<KX_PROP_CLASSREF>("mpBack", this, &mpBack, KX_PROP_REFERENCE);
  list->addField<KX_PROP_CLASSREF>("mpNext", this, &mpNext);
}
