/*
 * Turns a condition resource into trees of work nodes and evaluates one of them by id into a typed
 * result. build makes one work node per stored node and then prepares them all; work nodes keep
 * plain pointers to the stored nodes, so the resource must outlive what was built from it. An
 * evaluation updates the root, which updates its children first: variables read object fields,
 * operations run apply over neighbouring children, and the root's value is copied into the tree.
 * Live trees also sit in a list guarded by gLiveMutex, which onUserObjectRemoved walks to drop
 * bindings into a departing object; those variables bind again at their next update.
 */
#include "engine/ai/cAIConditionTree.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>

#include "engine/ai/cAISvUserProcess.h"
#include "engine/ai/sAI.h"

KX_DEFINE_DTI(cAIConditionTreeNode, cAIObject, 0);
KX_DEFINE_DTI(cAIConditionTree, cAIObject, 0);
KX_DEFINE_DTI_NAMED(cAIConditionTree::OperationWorkNode, "cAIConditionTree::OperationWorkNode",
                    cAIConditionTreeNode, 0);
KX_DEFINE_DTI_NAMED(cAIConditionTree::ConstWorkNode, "cAIConditionTree::ConstWorkNode", cAIConditionTreeNode, 0);
KX_DEFINE_DTI_NAMED(cAIConditionTree::ConstEnumWorkNode, "cAIConditionTree::ConstEnumWorkNode",
                    cAIConditionTreeNode, 0);
KX_DEFINE_DTI_NAMED(cAIConditionTree::VariableWorkNode, "cAIConditionTree::VariableWorkNode",
                    cAIConditionTreeNode, 0);
KX_DEFINE_DTI_NAMED(cAIConditionTree::TreeInfo, "cAIConditionTree::TreeInfo", cAIObject, 0);

namespace {

using Node = cAIConditionTreeNode;
using namespace nAI;

// Every live tree, so that a user object that goes can be unbound from all.
std::mutex gLiveMutex;
cAIConditionTree* gLiveHead = nullptr;

// Truncation toward zero that stays defined for any float: NaN gives 0, a
// value past the range its nearest end.
template <class I, class F>
I truncate(F f) {
  if (std::isnan(f)) return 0;
  if (f <= F(std::numeric_limits<I>::min())) return std::numeric_limits<I>::min();
  // The upper limit is written as the negated minimum because that is a power of two and exact in
  // floating point, while the maximum is not: for s32 and f32, 2147483647 would round up to
  // 2147483648. That value is the first one out of range, hence >= rather than >.
  if (f >= -F(std::numeric_limits<I>::min())) return std::numeric_limits<I>::max();
  return I(f);
}

// Gives the plain bit number, not a mask: bit 5 stays 5. Comparisons use this form, while bits and
// logic ask for getS32 through bitNoAsMask.
s32 bitNo32(const Node* n) { return s32(n->getBitNo()); }

// The second operand as a 32-bit integer for an integer first operand; false
// when its kind is not taken. `bitNoAsMask` reads a bit number through getS32.
bool int32Of(const Node* b, s32* out, bool boolsAsTrue, bool bitNoAsMask) {
  switch (b->getKind()) {
    // True becomes -1, all bits set, so a bitwise AND with any non-zero integer stays non-zero.
    // Callers that need an order pass boolsAsTrue as false, and booleans and states are then
    // refused.
    case KIND_BOOL: if (!boolsAsTrue) return false; *out = b->getBool() ? -1 : 0; return true;
    case KIND_STATE: if (!boolsAsTrue) return false; *out = b->getState() == 1 ? -1 : 0; return true;
    case KIND_S32: case KIND_S64: *out = b->getS32(); return true;
    case KIND_F32: case KIND_F64: *out = truncate<s32>(b->getF32()); return true;
    case KIND_BITNO: *out = bitNoAsMask ? b->getS32() : bitNo32(b); return true;
    default: return false;
  }
}

bool int64Of(const Node* b, s64* out, bool boolsAsTrue, bool bitNoAsMask) {
  switch (b->getKind()) {
    case KIND_BOOL: if (!boolsAsTrue) return false; *out = b->getBool() ? -1 : 0; return true;
    case KIND_STATE: if (!boolsAsTrue) return false; *out = b->getState() == 1 ? -1 : 0; return true;
    case KIND_S32: case KIND_S64: *out = b->getS64(); return true;
    case KIND_F32: case KIND_F64: *out = truncate<s64>(b->getF64()); return true;
    case KIND_BITNO: *out = bitNoAsMask ? b->getS64() : s64(bitNo32(b)); return true;
    default: return false;
  }
}

// A truth value of the second operand for a boolean or state first operand.
bool truthOf(const Node* b, bool* out) {
  // Floats and strings have no truth value here. The false return makes both equal and logic give
  // false for such a pair. A state counts as true only when it is exactly 1.
  switch (b->getKind()) {
    case KIND_BOOL: *out = b->getBool(); return true;
    case KIND_S32: case KIND_S64: *out = b->getS32() != 0; return true;
    case KIND_BITNO: *out = b->getBitNo() != 0; return true;
    case KIND_STATE: *out = b->getState() == 1; return true;
    default: return false;
  }
}

bool f32Of(const Node* b, f32* out) {
  // Booleans, states and strings are refused, so a float never equals one of them. Integers are
  // rounded to f32 precision: 16777217 becomes 16777216.0 and then compares equal to that float.
  switch (b->getKind()) {
    case KIND_S32: *out = f32(b->getS32()); return true;
    case KIND_F32: case KIND_F64: *out = b->getF32(); return true;
    case KIND_BITNO: *out = f32(bitNo32(b)); return true;
    case KIND_S64: *out = f32(b->getS64()); return true;
    default: return false;
  }
}

bool f64Of(const Node* b, f64* out) {
  switch (b->getKind()) {
    case KIND_S32: *out = f64(b->getS32()); return true;
    case KIND_F32: *out = f64(b->getF32()); return true;
    case KIND_BITNO: *out = f64(bitNo32(b)); return true;
    case KIND_S64: *out = f64(b->getS64()); return true;
    case KIND_F64: *out = b->getF64(); return true;
    default: return false;
  }
}

const char* textOf(const Node* n) {
  // A null string reads as empty, so strcmp and strlen get a valid pointer and a missing text
  // equals an empty one.
  const char* t = n->getString();
  return t ? t : "";
}

bool truth(const Node* a) {
  // Floats, strings and bit numbers are not true here whatever their value, so OP_NOT gives true
  // for them.
  switch (a->getKind()) {
    case KIND_BOOL: return a->getBool();
    case KIND_S32: return a->getS32() != 0;
    case KIND_STATE: return a->getState() == 1;
    case KIND_S64: return a->getS64() != 0;
    default: return false;
  }
}

bool equal(const Node* a, const Node* b) {
  // The kind of the first operand decides how the second is converted, so swapping operands can
  // change the answer. A boolean true equals the integer 1, because the integer is read as a truth
  // value, but the integer 1 does not equal a boolean true, because that is read as -1.
  switch (a->getKind()) {
    case KIND_BOOL: {
      bool y;
      if (b->getKind() == KIND_S64) y = b->getS64() != 0;
      else if (!truthOf(b, &y)) return false;
      return a->getBool() == y;
    }
    case KIND_S32:
    case KIND_BITNO: {
      const s32 x = a->getKind() == KIND_S32 ? a->getS32() : bitNo32(a);
      s32 y;
      return int32Of(b, &y, true, false) && u32(x) == u32(y);
    }
    case KIND_F32: {
      f32 y;
      if (b->getKind() == KIND_S64) y = f32(b->getS64());
      else if (!f32Of(b, &y)) return false;
      return a->getF32() == y;
    }
    case KIND_STRING: return b->getKind() == KIND_STRING && std::strcmp(textOf(a), textOf(b)) == 0;
    case KIND_STATE: {
      s32 y;
      // Two states compare by their raw numbers, so 2 equals 2. Against other kinds the second
      // operand is first reduced to 0 or 1, and a state of 2 then matches neither.
      if (b->getKind() == KIND_STATE) y = b->getState();
      else {
        bool t;
        if (!truthOf(b, &t)) return false;
        y = t ? 1 : 0;
      }
      return a->getState() == y;
    }
    case KIND_S64: {
      s64 y;
      return int64Of(b, &y, true, false) && a->getS64() == y;
    }
    case KIND_F64: {
      f64 y;
      return f64Of(b, &y) && a->getF64() == y;
    }
    default: return false;
  }
}

// Sets less and greater; false when the pair has no order.
bool order(const Node* a, const Node* b, bool* less, bool* greater) {
  // As in equal, the first operand's kind picks the conversion. A NaN is not refused: the function
  // returns true with less and greater both false, which makes OP_LESS false but OP_LESS_EQUAL
  // true.
  switch (a->getKind()) {
    case KIND_S32:
    case KIND_BITNO: {
      const s32 x = a->getKind() == KIND_S32 ? a->getS32() : bitNo32(a);
      s32 y;
      if (!int32Of(b, &y, false, false)) return false;
      *less = x < y;
      *greater = x > y;
      return true;
    }
    case KIND_F32: {
      f32 y;
      if (b->getKind() == KIND_S64) y = f32(b->getS32());
      else if (!f32Of(b, &y)) return false;
      *less = a->getF32() < y;
      *greater = a->getF32() > y;
      return true;
    }
    case KIND_S64: {
      s64 y;
      if (!int64Of(b, &y, false, false)) return false;
      *less = a->getS64() < y;
      *greater = a->getS64() > y;
      return true;
    }
    case KIND_F64: {
      f64 y;
      if (b->getKind() == KIND_S32) y = f64(b->getS64());
      else if (!f64Of(b, &y)) return false;
      *less = a->getF64() < y;
      *greater = a->getF64() > y;
      return true;
    }
    case KIND_STRING: {
      if (b->getKind() != KIND_STRING) return false;
      const char* x = textOf(a);
      const char* y = textOf(b);
      const size_t lx = std::strlen(x), ly = std::strlen(y);
      // Length is compared before content, so this is not dictionary order: "b" comes before "aa"
      // because 1 is less than 2. strcmp only settles strings of equal length.
      int c = lx < ly ? -1 : lx > ly ? 1 : std::strcmp(x, y);
      *less = c < 0;
      *greater = c > 0;
      return true;
    }
    default: return false;
  }
}

bool bits(const Node* a, const Node* b, bool all) {
  switch (a->getKind()) {
    case KIND_S32:
    case KIND_BITNO: {
      const u32 x = u32(a->getS32());
      s32 y;
      if (!int32Of(b, &y, true, true)) return false;
      // The second operand holds the wanted bits. With x = 6 and y = 3, all is false since bit 0
      // is missing from x, while any is true since 6 & 3 = 2. With y = 0, all is true and any is
      // false.
      return all ? (u32(y) & ~x) == 0 : (x & u32(y)) != 0;
    }
    case KIND_S64: {
      const u64 x = u64(a->getS64());
      s64 y;
      if (!int64Of(b, &y, true, true)) return false;
      return all ? (u64(y) & ~x) == 0 : (x & u64(y)) != 0;
    }
    default: return false;
  }
}

bool logic(const Node* a, const Node* b, bool isAnd) {
  switch (a->getKind()) {
    case KIND_BOOL:
    case KIND_STATE: {
      const bool x = a->getKind() == KIND_BOOL ? a->getBool() : a->getState() == 1;
      bool y;
      if (!truthOf(b, &y)) return false;
      return isAnd ? x && y : x || y;
    }
    case KIND_S32:
    case KIND_BITNO: {
      const s32 x = a->getS32();
      s32 y;
      if (!int32Of(b, &y, true, true)) return false;
      // For integers AND means that the operands share a set bit, not that both are non-zero: 1
      // and 2 give false, 3 and 2 give true. OR only needs one of them to be non-zero. The 64-bit
      // case follows the same rule.
      return isAnd ? (u32(x) & u32(y)) != 0 : x != 0 || y != 0;
    }
    case KIND_S64: {
      const s64 x = a->getS64();
      s64 y;
      if (!int64Of(b, &y, true, true)) return false;
      return isAnd ? (u64(x) & u64(y)) != 0 : x != 0 || y != 0;
    }
    default: return false;
  }
}

bool apply(u32 op, const Node* a, const Node* b) {
  using T = cAIConditionTree;
  bool less = false, greater = false;
  // OP_NOT_EQUAL, OP_LESS_EQUAL and OP_GREATER_EQUAL are negations of the opposite test. They are
  // therefore true for pairs that cannot be compared and for a missing operand, where their
  // positive counterparts are false. An operator number outside the list gives false.
  switch (op) {
    case T::OP_TRUE: return a && truth(a);
    case T::OP_NOT: return !(a && truth(a));
    case T::OP_EQUAL: return a && b && equal(a, b);
    case T::OP_NOT_EQUAL: return !(a && b && equal(a, b));
    case T::OP_LESS: return a && b && order(a, b, &less, &greater) && less;
    case T::OP_LESS_EQUAL: return !(a && b && order(a, b, &less, &greater) && greater);
    case T::OP_GREATER: return a && b && order(a, b, &less, &greater) && greater;
    case T::OP_GREATER_EQUAL: return !(a && b && order(a, b, &less, &greater) && less);
    case T::OP_ALL_BITS: return a && b && bits(a, b, true);
    case T::OP_ANY_BIT: return a && b && bits(a, b, false);
    case T::OP_AND: return a && b && logic(a, b, true);
    case T::OP_OR: return a && b && logic(a, b, false);
    default: return false;
  }
}

void unbindTree(cAIConditionTreeNode* node, const KxObject* object, u32 depth) {
  // The depth starts at 1 and uses the same limit as makeWork, so every node of a built tree is
  // reached.
  if (!node || depth > CONDITION_DEPTH_MAX) return;
  node->unbind(object);
  for (u32 i = 0; i < node->getChildNum(); ++i) unbindTree(node->getChild(i), object, depth + 1);
}

void prepareTree(cAIConditionTreeNode* node) {
  // Needs no depth limit of its own, because makeWork has already bounded the tree. A null root,
  // from a record without stored nodes, is skipped.
  if (!node) return;
  node->prepare();
  for (u32 i = 0; i < node->getChildNum(); ++i) prepareTree(node->getChild(i));
}

cAIConditionTreeNode* makeWork(const rAIConditionTreeNode* node, u32 depth) {
  // Null means failure at any level, including a tree that is too deep, and the whole branch is
  // then given up. The caller owns the returned node.
  if (!node || depth > CONDITION_DEPTH_MAX) return nullptr;
  const KxDTI* record = node->getWorkNodeDTI();
  if (!record || !record->isCreatableAs(cAIConditionTreeNode::DTI)) return nullptr;
  auto* work = kxCast<cAIConditionTreeNode>(record->newInstance());
  if (!work) return nullptr;
  work->setNode(node);
  u32 count = 0;
  // Null stored children are left out and the rest close up: A, null, B become slots 0 and 1, so
  // an operation pairs A with B. The count must be exact, since the base update treats an empty
  // slot as a failure.
  for (u32 i = 0; i < node->getChildNum(); ++i) count += node->getChild(i) ? 1 : 0;
  if (!work->setChildNum(count)) {
    delete work;
    return nullptr;
  }
  u32 slot = 0;
  for (u32 i = 0; i < node->getChildNum(); ++i) {
    const rAIConditionTreeNode* child = node->getChild(i);
    if (!child) continue;
    cAIConditionTreeNode* w = makeWork(child, depth + 1);
    if (!w) {
      // Deleting the node also deletes the children attached so far, through its destructor, so a
      // half-built branch leaves nothing behind.
      delete work;
      return nullptr;
    }
    work->setChild(slot++, w);
  }
  return work;
}

}  // namespace

// ---- the work node base ----

cAIConditionTreeNode::~cAIConditionTreeNode() { setChildNum(0); }

bool cAIConditionTreeNode::setChildNum(u32 count) {
  // The children go before the block that holds their pointers. Deleting a child runs its own
  // setChildNum(0), so the whole subtree is released.
  for (u32 i = 0; i < mChildCount; ++i) delete mpChildren[i];
  kxClassBlockFree(DTI, mpChildren);
  // The pointer and the count are reset before allocating, so a failed allocation leaves a node
  // with no children rather than a count over a freed block.
  mpChildren = nullptr;
  mChildCount = 0;
  if (count == 0) return true;
  mpChildren = static_cast<cAIConditionTreeNode**>(kxClassBlockAlloc(DTI, u64(count) * sizeof(void*), true));
  if (!mpChildren) return false;
  mChildCount = count;
  return true;
}

bool cAIConditionTreeNode::update(cAIConditionTree* tree) {
  for (u32 i = 0; i < mChildCount; ++i)
    if (!mpChildren[i] || !mpChildren[i]->update(tree)) return false;
  return true;
}

// ---- work node classes ----

bool cAIConditionTree::OperationWorkNode::update(cAIConditionTree* tree) {
  // The children are updated first because apply reads the values they hold. If one fails, mResult
  // keeps its earlier value and the false return stops the evaluation up to the root.
  if (!cAIConditionTreeNode::update(tree)) return false;
  const auto* stored = kxCast<rAIConditionTree::OperationNode>(const_cast<rAIConditionTreeNode*>(mpNode));
  // A stored node of another class gives operator 0, which apply answers with false.
  const u32 op = stored ? stored->mOperator : 0;
  bool result = true;
  // A lone child is passed without a second operand, which suits OP_TRUE and OP_NOT. With more
  // children the operator is chained: OP_LESS over 1, 2, 3 tests 1 < 2 and 2 < 3. With no children
  // the result stays true.
  if (mChildCount == 1) {
    result = apply(op, mpChildren[0], nullptr);
  } else {
    // Every adjacent pair is evaluated, also after a false one.
    for (u32 i = 0; i + 1 < mChildCount; ++i) result = apply(op, mpChildren[i], mpChildren[i + 1]) && result;
  }
  mResult = result ? 1 : 0;
  return true;
}

cAIConditionTreeNode* cAIConditionTree::ConstEnumWorkNode::prepare() {
  // The enum is resolved once, when the tree is built, and getS32 returns that stored number from
  // then on. Anything that changes the resolved value later needs a new build.
  const auto* stored = kxCast<rAIConditionTree::ConstEnumNode>(const_cast<rAIConditionTreeNode*>(mpNode));
  if (stored) {
    nAI::EnumProp p;
    p.mValue = stored->mValue.mValue;
    p.mName = stored->mValue.mName;
    p.mEnumName = stored->mValue.mEnumName;
    p.resolve();
    mValue = p.mValue;
  }
  return this;
}

// An all-zero property is the unbound state, and unbind restores the same one.
cAIConditionTree::VariableWorkNode::VariableWorkNode() { std::memset(static_cast<void*>(&mProperty), 0, sizeof mProperty); }

cAIConditionTreeNode* cAIConditionTree::VariableWorkNode::prepare() {
  const rAIConditionTree::VariableNode* v = variable();
  // variable() is an unchecked static_cast, so the class is tested before fields of VariableNode
  // are read. The index name is resolved here once, which spares update a lookup on every
  // evaluation.
  if (v && v->getDTI()->isKindOf(&rAIConditionTree::VariableNode::DTI) && v->mUseEnumIndex) {
    nAI::EnumProp p;
    p.mName = v->mIndexEnum.mName;
    p.mEnumName = v->mIndexEnum.mEnumName;
    p.resolve();
    mEnumIndex = u32(p.mValue);
  }
  return this;
}

s32 cAIConditionTree::VariableWorkNode::getS32() const {
  const rAIConditionTree::VariableNode* v = variable();
  // For a variable marked as a bit number the field's value becomes a mask: 5 gives 32. The
  // masking keeps the shift within the type, so 33 wraps to bit 1 and gives 2. getBitNo still
  // returns the unshifted number.
  return v && v->mIsBitNo ? s32(u32(1) << (u32(mS32) & 31)) : mS32;
}

s64 cAIConditionTree::VariableWorkNode::getS64() const {
  const rAIConditionTree::VariableNode* v = variable();
  // Same as getS32 with 64 bits: 40 gives 1 << 40, and 64 wraps to bit 0.
  return v && v->mIsBitNo ? s64(u64(1) << (u64(mS64) & 63)) : mS64;
}

void cAIConditionTree::VariableWorkNode::unbind(const KxObject* object) {
  // The object is only compared by address with the property's owner, and nodes bound elsewhere
  // are left alone. Clearing mBound makes the next update look the property up again by name.
  if (!mBound || !object || mProperty.getOwner() != object) return;
  std::memset(static_cast<void*>(&mProperty), 0, sizeof mProperty);
  mBound = false;
  mKind = KIND_NONE;
}

bool cAIConditionTree::VariableWorkNode::update(cAIConditionTree* tree) {
  if (!cAIConditionTreeNode::update(tree)) return false;
  const rAIConditionTree::VariableNode* v = variable();
  if (!v || !v->getDTI()->isKindOf(&rAIConditionTree::VariableNode::DTI)) return false;
  // Binding waits until the first update and is then kept, so later updates read the field without
  // a name lookup. This cached property is why unbind must run before the owning object goes away.
  // A failed bind is tried again at the next update.
  if (!mBound) {
    if (!bindProperty(&mProperty, v->mVariable, tree)) return false;
    mBound = true;
  }
  u32 index = 0;
  if (mProperty.isArray()) {
    if (!v->mIsDynamicIndex) {
      index = v->mUseEnumIndex ? mEnumIndex : v->mIndex;
    } else {
      // The index variable is bound afresh on every update and only into this local, so no binding
      // outlives the call and unbind has nothing to clear for it.
      KxProperty at;
      std::memset(static_cast<void*>(&at), 0, sizeof at);
      if (!bindProperty(&at, v->mIndexVariable, tree)) return false;
      const u16 type = at.getType();
      // Relies on the numeric property types lying in one run from KX_PROP_U8 to KX_PROP_F64; a
      // new type placed inside that run would be accepted as an index.
      if (type < KX_PROP_U8 || type > KX_PROP_F64) return false;
      switch (type) {
        case KX_PROP_U64: index = u32(at.getU64()); break;
        case KX_PROP_S64: index = u32(at.getS64()); break;
        // Floats drop their fraction toward zero, so 2.9 reads element 2 and -0.5 reads element 0.
        // A value of -1.0 becomes 4294967295 as u32 and normally fails the bounds check below.
        case KX_PROP_F32: index = u32(truncate<s64>(at.getF32())); break;
        case KX_PROP_F64: index = u32(truncate<s64>(at.getF64())); break;
        default: index = u32(at.getInteger()); break;
      }
    }
    // An index out of bounds fails the update, and with it the whole evaluation, instead of being
    // clamped.
    if (index >= mProperty.getArrayCount()) return false;
  }
  mProperty.setIndex(index);
  // Copies the field's current value into the member for its kind, so the getters return a
  // snapshot from the last update. The kind follows the property's type, and an unhandled type
  // yields KIND_NONE while the update still succeeds.
  switch (mProperty.getType()) {
    case KX_PROP_BOOL: mKind = KIND_BOOL; mBool = mProperty.getBool(); break;
    case KX_PROP_U8: case KX_PROP_U16: case KX_PROP_U32: case KX_PROP_S8: case KX_PROP_S16: case KX_PROP_S32:
      mKind = KIND_S32;
      mS32 = s32(mProperty.getInteger());
      break;
    case KX_PROP_U64: mKind = KIND_S64; mS64 = s64(mProperty.getU64()); break;
    case KX_PROP_S64: mKind = KIND_S64; mS64 = mProperty.getS64(); break;
    case KX_PROP_F32: mKind = KIND_F32; mF32 = mProperty.getF32(); break;
    case KX_PROP_F64: mKind = KIND_F64; mF64 = mProperty.getF64(); break;
    case KX_PROP_STRING: {
      mKind = KIND_STRING;
      const char* text = mProperty.getString();
      mString = text && *text ? text : nullptr;
      break;
    }
    default: mKind = KIND_NONE; break;
  }
  return true;
}

// ---- the tree ----

cAIConditionTree::cAIConditionTree() {
  // Each tree puts itself at the head of the live list, even before build, so its address must
  // stay fixed while it lives.
  std::lock_guard<std::mutex> lock(gLiveMutex);
  mpLiveNext = gLiveHead;
  if (gLiveHead) gLiveHead->mpLivePrev = this;
  gLiveHead = this;
}

cAIConditionTree::~cAIConditionTree() {
  {
    // Unlinking comes before clearTrees, so a walk in onUserObjectRemoved can no longer reach this
    // tree while its nodes are deleted. The lock is released before that deletion starts.
    std::lock_guard<std::mutex> lock(gLiveMutex);
    (mpLivePrev ? mpLivePrev->mpLiveNext : gLiveHead) = mpLiveNext;
    if (mpLiveNext) mpLiveNext->mpLivePrev = mpLivePrev;
  }
  clearTrees();
}

void cAIConditionTree::clearTrees() {
  // Each record's destructor deletes its root, and the nodes delete their children in turn.
  // Pointers obtained from getTree are invalid afterwards.
  delete[] mpTrees;
  mpTrees = nullptr;
  mTreeCount = 0;
}

bool cAIConditionTree::build(const rAIConditionTree* resource) {
  // The old trees go first, so a failed build, also one with a null resource, leaves the tree
  // empty rather than as it was. A resource with no trees counts as success.
  clearTrees();
  if (!resource) return false;
  const u32 n = resource->getTreeNum();
  if (n == 0) return true;
  mpTrees = new (std::nothrow) TreeInfo[n];
  if (!mpTrees) return false;
  mTreeCount = n;
  for (u32 i = 0; i < n; ++i) {
    const rAIConditionTree::TreeInfo* stored = resource->getTree(i);
    // A missing stored record keeps its blank slot, so indices here match those in the resource. A
    // record without a root keeps its name and id, but evaluating it gives false.
    if (!stored) continue;
    mpTrees[i].mName.mElementName = stored->mName.mElementName;
    mpTrees[i].mName.mId = stored->mName.mId;
    if (!stored->mpRootNode) continue;
    mpTrees[i].mpRoot = makeWork(stored->mpRootNode, 1);
    if (!mpTrees[i].mpRoot) {
      // One bad tree discards them all: if the third of five fails, the first two are deleted as
      // well.
      clearTrees();
      return false;
    }
  }
  // Runs only once every tree has been created, so prepare is never called on a build that fails.
  for (u32 i = 0; i < n; ++i) prepareTree(mpTrees[i].mpRoot);
  return true;
}

bool cAIConditionTree::evaluate(u32 id) {
  // The search is linear and stops at the first match. If two trees share an id, the later one can
  // only be run through getTree and evaluateTree.
  for (u32 i = 0; i < mTreeCount; ++i)
    if (mpTrees[i].mName.mId == id) return evaluateTree(&mpTrees[i]);
  return false;
}

bool cAIConditionTree::evaluateTree(TreeInfo* tree) {
  // When the update fails, the previous result and kind stay in place, so the return value must be
  // checked before isTrue or the result getters are used. The return value only says that a result
  // exists, not that the condition holds.
  if (!tree || !tree->mpRoot || !tree->mpRoot->update(this)) return false;
  const cAIConditionTreeNode* root = tree->mpRoot;
  mKind = root->getKind();
  switch (mKind) {
    case KIND_BOOL: mBool = root->getBool(); return true;
    case KIND_S32: mS32 = root->getS32(); return true;
    case KIND_F32: mF32 = root->getF32(); return true;
    // Bit numbers and states have no member of their own and share mS32 with integers; mKind tells
    // them apart.
    case KIND_BITNO: mS32 = s32(root->getBitNo()); return true;
    case KIND_STRING: {
      const char* text = root->getString();
      mString = text && *text ? text : nullptr;
      return true;
    }
    case KIND_STATE: mS32 = root->getState(); return true;
    case KIND_S64: mS64 = root->getS64(); return true;
    case KIND_F64: mF64 = root->getF64(); return true;
    default: mKind = KIND_NONE; return false;
  }
}

bool cAIConditionTree::isTrue() const {
  // Only a state of exactly 1 is true, while any non-zero integer or bit number is. Float and
  // string results are never true, so a root yielding 5.0 gives false here although evaluate
  // succeeded.
  switch (mKind) {
    case KIND_BOOL: return mBool;
    case KIND_S32: case KIND_BITNO: return mS32 != 0;
    case KIND_STATE: return mS32 == 1;
    case KIND_S64: return mS64 != 0;
    default: return false;
  }
}

bool cAIConditionTree::bindProperty(KxProperty* out, const rAIConditionTree::VariableNode::VariableInfo& info,
                                    cAIConditionTree* tree) {
  if (!out) return false;
  KxPropertyList* list = nullptr;
  // A named owner is found through the user process service, so binding fails while there is no
  // sAI, no service or no live object under that name. Otherwise the property comes from the
  // evaluating tree's own list, and only then is tree needed.
  if (info.mIsSingletonOwner) {
    sAI* ai = sAI::get();
    auto* service = ai ? static_cast<cAISvUserProcess*>(ai->findService(&cAISvUserProcess::DTI, nullptr)) : nullptr;
    if (!service) return false;
    cAISvUserProcess::UserObjectInfo* user = service->findUserObject(info.mOwnerName.c_str());
    if (!user || !user->getObject()) return false;
    list = user->getPropertyList();
  } else {
    if (!tree) return false;
    list = tree->getLocalPropertyList();
  }
  if (KxProperty* found = list->findProperty(info.mPropertyName.c_str())) *out = *found;
  return true;
}

void cAIConditionTree::unbindAll(const KxObject* object) {
  for (u32 i = 0; i < mTreeCount; ++i) unbindTree(mpTrees[i].mpRoot, object, 1);
}

void cAIConditionTree::onUserObjectRemoved(const KxObject* object) {
  // The lock is held for the whole walk and std::mutex is not recursive, so nothing called from
  // here may create or destroy a condition tree. Call this before the object's fields disappear,
  // because bound variables read them directly at their next update.
  std::lock_guard<std::mutex> lock(gLiveMutex);
  for (cAIConditionTree* t = gLiveHead; t; t = t->mpLiveNext) t->unbindAll(object);
}
