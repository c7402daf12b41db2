/*
 * Holds condition trees as stored data under single ownership: the resource owns records, a record
 * owns its root node and a node owns its children, so a delete at the top frees everything below.
 * Loading fills these arrays through the registered properties, then walks all that was reached to
 * check that nothing is shared or nested too deep. A sound result can rely on the recursive
 * destructors; a refused one is taken apart from a flat list instead. Copying makes children
 * through their class records, so that a child keeps the class of its original.
 */
#include "engine/ai/rAIConditionTree.h"

#include <unordered_set>
#include <vector>

#include "engine/ai/cAIConditionTree.h"
#include "engine/core/KxPropertyList.h"
#include "engine/core/KxSerializer.h"
#include "engine/core/KxStream.h"

KX_DEFINE_DTI(rAIConditionTreeNode, cAIResource, 0);
KX_DEFINE_DTI(rAIConditionTree, cResource, 0);
KX_DEFINE_DTI_NAMED(rAIConditionTree::OperationNode, "rAIConditionTree::OperationNode", rAIConditionTreeNode, 0);
KX_DEFINE_DTI_NAMED(rAIConditionTree::StateNode, "rAIConditionTree::StateNode", rAIConditionTreeNode, 0);
KX_DEFINE_DTI_NAMED(rAIConditionTree::VariableNode, "rAIConditionTree::VariableNode", rAIConditionTreeNode, 0);
KX_DEFINE_DTI_NAMED(rAIConditionTree::VariableNode::VariableInfo, "rAIConditionTree::VariableNode::VariableInfo",
                    KxObject, 0);
KX_DEFINE_DTI_NAMED(rAIConditionTree::ConstS32Node, "rAIConditionTree::ConstS32Node", rAIConditionTreeNode, 0);
KX_DEFINE_DTI_NAMED(rAIConditionTree::ConstS64Node, "rAIConditionTree::ConstS64Node", rAIConditionTreeNode, 0);
KX_DEFINE_DTI_NAMED(rAIConditionTree::ConstF32Node, "rAIConditionTree::ConstF32Node", rAIConditionTreeNode, 0);
KX_DEFINE_DTI_NAMED(rAIConditionTree::ConstF64Node, "rAIConditionTree::ConstF64Node", rAIConditionTreeNode, 0);
KX_DEFINE_DTI_NAMED(rAIConditionTree::ConstStringNode, "rAIConditionTree::ConstStringNode", rAIConditionTreeNode, 0);
KX_DEFINE_DTI_NAMED(rAIConditionTree::ConstEnumNode, "rAIConditionTree::ConstEnumNode", rAIConditionTreeNode, 0);
KX_DEFINE_DTI_NAMED(rAIConditionTree::TreeInfo, "rAIConditionTree::TreeInfo", KxObject, 0);

namespace {

// 1 shifted by the value's low bits, taken unsigned: a negative value never
// makes a negative shift count.
s32 mask32(u32 bit) { return s32(u32(1) << (bit & 31)); }
// Keeps six bits of the number where mask32() keeps five, so 35 gives 1 << 35 here but 1 << 3 = 8
// there.
s64 mask64(u64 bit) { return s64(u64(1) << (bit & 63)); }

// Callers count on null slots, since copying may leave some unfilled and the delete loops run over
// all of them. The size is worked out in 64 bits because a 32-bit product could wrap: 0x20000000
// slots of 8 bytes would come out as 0. The block is later freed with the same class record.
template <class T>
T** allocSlots(const KxDTI& record, u32 count) {
  return static_cast<T**>(kxClassBlockAlloc(record, u64(count) * sizeof(T*), true));
}

}  // namespace

// ---- the node base ----

rAIConditionTreeNode::~rAIConditionTreeNode() { setChildNum(0); }

// The children appear as one array property driven by callbacks. The count has to be set before
// any child is stored, because setChildObject() ignores an index past the end.
void rAIConditionTreeNode::registerProperties(KxPropertyList* list) {
  cAIResource::registerProperties(list);
  KxProperty* p = list->addArrayAccessor<KX_PROP_CLASSREF>(
      "mpChildList", this, &rAIConditionTreeNode::getChildObject, &rAIConditionTreeNode::getChildNum,
      &rAIConditionTreeNode::setChildObject, &rAIConditionTreeNode::resizeChildren);
  if (p) p->setElementClass(&rAIConditionTreeNode::DTI);
}

void rAIConditionTreeNode::setChildObject(KxObject* child, u32 index) {
  if (index >= mChildCount) return;
  mpChildren[index] = kxCast<rAIConditionTreeNode>(child);
}

// Resizing never keeps children: even a call with the current count deletes them and starts over.
// The count is written only once the block exists, so a failed allocation leaves a valid leaf. A
// child's destructor calls this with 0, which takes the whole subtree along.
bool rAIConditionTreeNode::setChildNum(u32 count) {
  for (u32 i = 0; i < mChildCount; ++i) delete mpChildren[i];
  forgetChildren();
  if (count == 0) return true;
  mpChildren = allocSlots<rAIConditionTreeNode>(DTI, count);
  if (!mpChildren) return false;
  mChildCount = count;
  return true;
}

// Frees the slot array alone. The children must already be deleted or be listed elsewhere, as
// dismantle() does, or they are left without an owner.
void rAIConditionTreeNode::forgetChildren() {
  kxClassBlockFree(DTI, mpChildren);
  mpChildren = nullptr;
  mChildCount = 0;
}

const KxDTI* rAIConditionTreeNode::getWorkNodeDTI() const { return &cAIConditionTreeNode::DTI; }

bool rAIConditionTreeNode::copy(const rAIConditionTreeNode* source) { return copyAt(source, 0); }

// The classes must match exactly, because copyFields() casts the source without a check. depth is
// 0 at the root, so levels 0 to 63 are copied and a node at 64 fails; isWellFormed() accepts the
// same 64 levels, counted from 1. False can leave a partial copy, which this node owns and deletes
// as usual.
bool rAIConditionTreeNode::copyAt(const rAIConditionTreeNode* source, u32 depth) {
  if (!source || source == this || source->getDTI() != getDTI()) return false;
  if (depth >= nAI::CONDITION_DEPTH_MAX) return false;
  copyFields(source);
  if (!setChildNum(source->mChildCount)) return false;
  for (u32 i = 0; i < source->mChildCount; ++i) {
    const rAIConditionTreeNode* from = source->mpChildren[i];
    if (!from) continue;
    const KxDTI* record = from->getDTI();
    if (!record->isCreatableAs(rAIConditionTreeNode::DTI)) return false;
    auto* child = kxCast<rAIConditionTreeNode>(record->newInstance());
    if (!child) return false;
    // Stored before the recursion, so that the child has an owner even if the deeper copy fails.
    mpChildren[i] = child;
    if (!child->copyAt(from, depth + 1)) return false;
  }
  return true;
}

// ---- node classes ----

void rAIConditionTree::OperationNode::registerProperties(KxPropertyList* list) {
  rAIConditionTreeNode::registerProperties(list);
  list->addField<KX_PROP_U32>("mOperator", this, &mOperator);
}
// The cast holds because copyAt() has compared the class records first; the other copyFields()
// overrides lean on the same check.
void rAIConditionTree::OperationNode::copyFields(const rAIConditionTreeNode* source) {
  mOperator = static_cast<const OperationNode*>(source)->mOperator;
}

void rAIConditionTree::StateNode::registerProperties(KxPropertyList* list) {
  rAIConditionTreeNode::registerProperties(list);
  list->addField<KX_PROP_S32>("mState", this, &mState);
}
void rAIConditionTree::StateNode::copyFields(const rAIConditionTreeNode* source) {
  mState = static_cast<const StateNode*>(source)->mState;
}

void rAIConditionTree::VariableNode::VariableInfo::registerProperties(KxPropertyList* list) {
  KxObject::registerProperties(list);
  list->addField<KX_PROP_STRING>("mPropertyName", this, &mPropertyName);
  list->addField<KX_PROP_STRING>("mOwnerName", this, &mOwnerName);
  list->addField<KX_PROP_BOOL>("mIsSingletonOwner", this, &mIsSingletonOwner);
}

void rAIConditionTree::VariableNode::registerProperties(KxPropertyList* list) {
  rAIConditionTreeNode::registerProperties(list);
  list->addField<KX_PROP_CLASS>("mVariable", this, &mVariable);
  list->addField<KX_PROP_BOOL>("mIsBitNo", this, &mIsBitNo);
  list->addField<KX_PROP_BOOL>("mIsArray", this, &mIsArray);
  list->addField<KX_PROP_BOOL>("mIsDynamicIndex", this, &mIsDynamicIndex);
  list->addField<KX_PROP_U32>("mIndex", this, &mIndex);
  list->addField<KX_PROP_CLASS>("mIndexVariable", this, &mIndexVariable);
  list->addField<KX_PROP_BOOL>("mUseEnumIndex", this, &mUseEnumIndex);
  list->addField<KX_PROP_CLASS>("mIndexEnum", this, &mIndexEnum);
}
// The list depends on the flags at the time of the call. With mIsArray set and mIsDynamicIndex
// clear it holds Variable, mIndex and mIsBitNo; with both set, Index Variable replaces mIndex;
// without mIsArray there is no index entry.
void rAIConditionTree::VariableNode::registerExpressionProperties(KxPropertyList* list) {
  list->addField<KX_PROP_STRING>("Variable", this, &mVariable.mPropertyName, KX_PROP_NO_TABLE);
  if (mIsArray) {
    if (mIsDynamicIndex)
      list->addField<KX_PROP_STRING>("Index Variable", this, &mIndexVariable.mPropertyName, KX_PROP_NO_TABLE);
    else
      list->addField<KX_PROP_U32>("mIndex", this, &mIndex);
  }
  list->addField<KX_PROP_BOOL>("mIsBitNo", this, &mIsBitNo);
}
void rAIConditionTree::VariableNode::copyFields(const rAIConditionTreeNode* source) {
  const auto* s = static_cast<const VariableNode*>(source);
  mVariable.copyFrom(s->mVariable);
  mIsBitNo = s->mIsBitNo;
  mIsArray = s->mIsArray;
  mIsDynamicIndex = s->mIsDynamicIndex;
  mIndex = s->mIndex;
  mIndexVariable.copyFrom(s->mIndexVariable);
  mUseEnumIndex = s->mUseEnumIndex;
  // The resolved number is copied along with both names, so the copy holds the same value without
  // a call to resolve().
  mIndexEnum.mValue = s->mIndexEnum.mValue;
  mIndexEnum.mName = s->mIndexEnum.mName;
  mIndexEnum.mEnumName = s->mIndexEnum.mEnumName;
}

void rAIConditionTree::ConstS32Node::registerProperties(KxPropertyList* list) {
  rAIConditionTreeNode::registerProperties(list);
  list->addField<KX_PROP_S32>("mValue", this, &mValue);
  list->addField<KX_PROP_BOOL>("mIsBitNo", this, &mIsBitNo);
}
s32 rAIConditionTree::ConstS32Node::getS32() const { return mIsBitNo ? mask32(u32(mValue)) : mValue; }
// The value goes through u32 first, so a bit number is widened without its sign: -1 picks bit 63
// here and bit 31 in getS32(). A plain value keeps its sign.
s64 rAIConditionTree::ConstS32Node::getS64() const { return mIsBitNo ? mask64(u32(mValue)) : s64(mValue); }
void rAIConditionTree::ConstS32Node::registerExpressionProperties(KxPropertyList* list) {
  list->addField<KX_PROP_S32>("mValue", this, &mValue);
}
void rAIConditionTree::ConstS32Node::copyFields(const rAIConditionTreeNode* source) {
  mValue = static_cast<const ConstS32Node*>(source)->mValue;
  mIsBitNo = static_cast<const ConstS32Node*>(source)->mIsBitNo;
}

void rAIConditionTree::ConstS64Node::registerProperties(KxPropertyList* list) {
  rAIConditionTreeNode::registerProperties(list);
  list->addField<KX_PROP_S64>("mValue", this, &mValue);
  list->addField<KX_PROP_BOOL>("mIsBitNo", this, &mIsBitNo);
}
// A plain value is cut to its low 32 bits, so 0x100000005 reads as 5. As a bit number, 33 reads as
// 1 << 1 = 2 here and as 1 << 33 from getS64().
s32 rAIConditionTree::ConstS64Node::getS32() const { return mIsBitNo ? mask32(u32(u64(mValue))) : s32(mValue); }
s64 rAIConditionTree::ConstS64Node::getS64() const { return mIsBitNo ? mask64(u64(mValue)) : mValue; }
void rAIConditionTree::ConstS64Node::registerExpressionProperties(KxPropertyList* list) {
  list->addField<KX_PROP_S64>("mValue", this, &mValue);
}
void rAIConditionTree::ConstS64Node::copyFields(const rAIConditionTreeNode* source) {
  mValue = static_cast<const ConstS64Node*>(source)->mValue;
  mIsBitNo = static_cast<const ConstS64Node*>(source)->mIsBitNo;
}

void rAIConditionTree::ConstF32Node::registerProperties(KxPropertyList* list) {
  rAIConditionTreeNode::registerProperties(list);
  list->addField<KX_PROP_F32>("mValue", this, &mValue);
}
void rAIConditionTree::ConstF32Node::registerExpressionProperties(KxPropertyList* list) {
  list->addField<KX_PROP_F32>("mValue", this, &mValue);
}
void rAIConditionTree::ConstF32Node::copyFields(const rAIConditionTreeNode* source) {
  mValue = static_cast<const ConstF32Node*>(source)->mValue;
}

void rAIConditionTree::ConstF64Node::registerProperties(KxPropertyList* list) {
  rAIConditionTreeNode::registerProperties(list);
  list->addField<KX_PROP_F64>("mValue", this, &mValue);
}
void rAIConditionTree::ConstF64Node::registerExpressionProperties(KxPropertyList* list) {
  list->addField<KX_PROP_F64>("mValue", this, &mValue);
}
void rAIConditionTree::ConstF64Node::copyFields(const rAIConditionTreeNode* source) {
  mValue = static_cast<const ConstF64Node*>(source)->mValue;
}

void rAIConditionTree::ConstStringNode::registerProperties(KxPropertyList* list) {
  rAIConditionTreeNode::registerProperties(list);
  list->addField<KX_PROP_STRING>("mValue", this, &mValue);
}
void rAIConditionTree::ConstStringNode::registerExpressionProperties(KxPropertyList* list) {
  list->addField<KX_PROP_STRING>("mValue", this, &mValue);
}
void rAIConditionTree::ConstStringNode::copyFields(const rAIConditionTreeNode* source) {
  mValue = static_cast<const ConstStringNode*>(source)->mValue;
}

void rAIConditionTree::ConstEnumNode::registerProperties(KxPropertyList* list) {
  rAIConditionTreeNode::registerProperties(list);
  list->addField<KX_PROP_CLASS>("mValue", this, &mValue);
  list->addField<KX_PROP_BOOL>("mIsBitNo", this, &mIsBitNo);
}
// Reads the number already held by the EnumProp and does not look the names up, so before
// resolve() it may still be the default 0. With mIsBitNo set that 0 reads as 1 << 0 = 1.
s32 rAIConditionTree::ConstEnumNode::getS32() const {
  return mIsBitNo ? mask32(u32(mValue.mValue)) : mValue.mValue;
}
void rAIConditionTree::ConstEnumNode::registerExpressionProperties(KxPropertyList* list) {
  list->addField<KX_PROP_CLASS>("mValue", this, &mValue);
}
void rAIConditionTree::ConstEnumNode::copyFields(const rAIConditionTreeNode* source) {
  const auto* s = static_cast<const ConstEnumNode*>(source);
  mValue.mValue = s->mValue.mValue;
  mValue.mName = s->mValue.mName;
  mValue.mEnumName = s->mValue.mEnumName;
  mIsBitNo = s->mIsBitNo;
}

// Names the run-time class for a stored node. Operations, variables and enumeration constants have
// one each, while states and the other constants share ConstWorkNode.
const KxDTI* rAIConditionTree::OperationNode::getWorkNodeDTI() const {
  return &cAIConditionTree::OperationWorkNode::DTI;
}
const KxDTI* rAIConditionTree::StateNode::getWorkNodeDTI() const { return &cAIConditionTree::ConstWorkNode::DTI; }
const KxDTI* rAIConditionTree::VariableNode::getWorkNodeDTI() const {
  return &cAIConditionTree::VariableWorkNode::DTI;
}
const KxDTI* rAIConditionTree::ConstS32Node::getWorkNodeDTI() const { return &cAIConditionTree::ConstWorkNode::DTI; }
const KxDTI* rAIConditionTree::ConstS64Node::getWorkNodeDTI() const { return &cAIConditionTree::ConstWorkNode::DTI; }
const KxDTI* rAIConditionTree::ConstF32Node::getWorkNodeDTI() const { return &cAIConditionTree::ConstWorkNode::DTI; }
const KxDTI* rAIConditionTree::ConstF64Node::getWorkNodeDTI() const { return &cAIConditionTree::ConstWorkNode::DTI; }
const KxDTI* rAIConditionTree::ConstStringNode::getWorkNodeDTI() const {
  return &cAIConditionTree::ConstWorkNode::DTI;
}
const KxDTI* rAIConditionTree::ConstEnumNode::getWorkNodeDTI() const {
  return &cAIConditionTree::ConstEnumWorkNode::DTI;
}

// ---- records and the resource ----

void rAIConditionTree::TreeInfo::registerProperties(KxPropertyList* list) {
  KxObject::registerProperties(list);
  list->addField<KX_PROP_CLASS>("mName", this, &mName);
  list->addField<KX_PROP_CLASSREF>("mpRootNode", this, &mpRootNode);
}

rAIConditionTree::rAIConditionTree() { addAttr(ATTR_SAVABLE | ATTR_NATIVE); }  // 18

rAIConditionTree::~rAIConditionTree() { setTreeNum(0); }

void rAIConditionTree::registerProperties(KxPropertyList* list) {
  cResource::registerProperties(list);
  KxProperty* p =
      list->addArrayAccessor<KX_PROP_CLASSREF>("mpTreeList", this, &rAIConditionTree::getTreeObject,
                                               &rAIConditionTree::getTreeNum, &rAIConditionTree::setTreeObject,
                                               &rAIConditionTree::resizeTrees);
  if (p) p->setElementClass(&TreeInfo::DTI);
}

void rAIConditionTree::setTreeObject(KxObject* tree, u32 index) {
  if (index >= mTreeCount) return;
  mpTrees[index] = kxCast<TreeInfo>(tree);
}

// Deleting a record deletes its root and the subtree below. This holds only while every object has
// one owner: a root shared by two records would be deleted twice, which is why load() sends a
// refused file to dismantle().
bool rAIConditionTree::setTreeNum(u32 count) {
  for (u32 i = 0; i < mTreeCount; ++i) delete mpTrees[i];
  kxClassBlockFree(DTI, mpTrees);
  mpTrees = nullptr;
  mTreeCount = 0;
  if (count == 0) return true;
  mpTrees = allocSlots<TreeInfo>(DTI, count);
  if (!mpTrees) return false;
  mTreeCount = count;
  return true;
}

bool rAIConditionTree::unload() {
  setTreeNum(0);
  return true;
}

namespace {

// Every object a resource reaches, each once, with whether any is reached
// twice or nested too deep.
struct Walk {
  std::vector<rAIConditionTree::TreeInfo*> records;
  std::vector<rAIConditionTreeNode*> nodes;
  bool sound = true;

  explicit Walk(const rAIConditionTree& r) {
    // Records and nodes share one set, so a second path to an object is noticed wherever it
    // starts. A node that leads back to its ancestor is caught the same way, which makes the walk
    // end.
    std::unordered_set<const void*> seen;
    // Pairs a node with its level, 1 for a root. An explicit stack lets a very long chain use heap
    // instead of call stack.
    std::vector<std::pair<rAIConditionTreeNode*, u32>> stack;
    for (u32 i = 0; i < r.getTreeNum(); ++i) {
      rAIConditionTree::TreeInfo* t = r.getTree(i);
      if (!t) continue;
      if (!seen.insert(t).second) {
        sound = false;
        continue;
      }
      records.push_back(t);
      if (t->mpRootNode) stack.push_back({t->mpRootNode, 1});
    }
    while (!stack.empty()) {
      auto [node, depth] = stack.back();
      stack.pop_back();
      if (!seen.insert(node).second) {
        sound = false;
        continue;
      }
      nodes.push_back(node);
      // A node at level 65 spoils the result, yet its children are still followed, because
      // dismantle() can delete only what the walk has listed.
      if (depth > nAI::CONDITION_DEPTH_MAX) sound = false;
      for (u32 i = 0; i < node->getChildNum(); ++i)
        if (rAIConditionTreeNode* child = node->getChild(i)) stack.push_back({child, depth + 1});
    }
  }
};

}  // namespace

bool rAIConditionTree::isWellFormed() const { return Walk(*this).sound; }

// The destructors cannot run on the structure as it stands, since a shared node would be deleted
// twice. All links are therefore cut before the first delete, and no destructor then reaches
// another listed object.
void rAIConditionTree::dismantle() {
  Walk walk(*this);
  for (rAIConditionTreeNode* n : walk.nodes) n->forgetChildren();
  for (TreeInfo* t : walk.records) t->mpRootNode = nullptr;
  for (rAIConditionTreeNode* n : walk.nodes) delete n;
  for (TreeInfo* t : walk.records) delete t;
  // Frees the array directly, because setTreeNum(0) would go through the slots and delete the
  // records a second time.
  kxClassBlockFree(DTI, mpTrees);
  mpTrees = nullptr;
  mTreeCount = 0;
}

// Empties the resource before it looks at the stream, so a null stream leaves it empty too. A
// failed read also goes through dismantle(), as it may have filled part of the structure.
bool rAIConditionTree::load(KxStream* stream) {
  setTreeNum(0);
  if (!stream) return false;
  KxSerializer serializer(KxSerializer::OBJECT_MAX);
  const bool read = serializer.loadXfs(stream, FILE_KIND, this) != nullptr;
  if (read && isWellFormed()) return true;
  dismantle();
  return false;
}

bool rAIConditionTree::save(KxStream* stream) {
  if (!stream || !stream->isWritable()) return false;
  KxSerializer serializer(KxSerializer::OBJECT_MAX);
  return serializer.saveXfs(stream, FILE_KIND, this, KxSerializer::MODE_NORMAL, nullptr);
}

// Copying from itself is refused because the first step deletes the present records. When it fails
// part way, the records made so far stay and are owned as usual. An empty slot in the source
// becomes a record with default fields, not an empty slot.
bool rAIConditionTree::copy(const rAIConditionTree* source) {
  if (!source || source == this) return false;
  if (!setTreeNum(source->mTreeCount)) return false;
  for (u32 i = 0; i < source->mTreeCount; ++i) {
    const TreeInfo* from = source->mpTrees[i];
    auto* to = new TreeInfo;
    if (!to) return false;
    mpTrees[i] = to;
    if (!from) continue;
    to->mName.mElementName = from->mName.mElementName;
    to->mName.mId = from->mName.mId;
    if (!from->mpRootNode) continue;
    const KxDTI* record = from->mpRootNode->getDTI();
    if (!record->isCreatableAs(rAIConditionTreeNode::DTI)) return false;
    to->mpRootNode = kxCast<rAIConditionTreeNode>(record->newInstance());
    if (!to->mpRootNode || !to->mpRootNode->copy(from->mpRootNode)) return false;
  }
  return true;
}

// Only the array pointer and the count change hands, so pointers to records and nodes stay valid.
// Clearing the source keeps both destructors from deleting the same records, and the self test
// keeps setTreeNum(0) from deleting what is to be taken.
void rAIConditionTree::move(rAIConditionTree* source) {
  if (!source || source == this) return;
  setTreeNum(0);
  mpTrees = source->mpTrees;
  mTreeCount = source->mTreeCount;
  source->mpTrees = nullptr;
  source->mTreeCount = 0;
}
