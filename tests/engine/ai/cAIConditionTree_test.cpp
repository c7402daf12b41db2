// Condition trees at run time: operators over chains of children, the
// conversions between kinds, variables read from a registered user object or
// the tree's local list, and what removing the object does to them.
#include "engine/ai/cAIConditionTree.h"

#include <gtest/gtest.h>

#include "engine/ai/cAISvUserProcess.h"
#include "engine/ai/sAI.h"
#include "engine/core/KxPropertyList.h"

using R = rAIConditionTree;
using T = cAIConditionTree;

namespace {

// The user object the variables read: one field for each kind under test, with start values the
// case tables rely on.
class cAITestFields : public cAIObject {
  KX_DECLARE_DTI(cAITestFields)
 public:
  void registerProperties(KxPropertyList* list) override {
    cAIObject::registerProperties(list);
    list->addField<KX_PROP_S32>("mLife", this, &mLife);
    list->addField<KX_PROP_BOOL>("mFlag", this, &mFlag);
    list->addField<KX_PROP_F32>("mRate", this, &mRate);
    list->addField<KX_PROP_STRING>("mName", this, &mName);
    // Registered with its count of 4, which is what makes index 4 out of range.
    list->addArray<KX_PROP_S32>("mSlots", this, &mSlots[0], 4);
    list->addField<KX_PROP_U8>("mSlotIndex", this, &mSlotIndex);
    list->addField<KX_PROP_S64>("mWide", this, &mWide);
  }
  s32 mLife = 3;
  bool mFlag = true;
  f32 mRate = 0.5f;
  KxString mName = "Ace";
  s32 mSlots[4] = {10, 20, 30, 40};
  u8 mSlotIndex = 2;
  // Bit 40 lies outside 32 bits, so cutting the value to an s32 would leave 0 and show up in the
  // bit cases.
  s64 mWide = 1LL << 40;
};
KX_DEFINE_DTI(cAITestFields, cAIObject, 0);

class nAITestSlots : public nAI::EnumObject {
  KX_DECLARE_DTI(nAITestSlots)
 public:
  const Element* getElementTable(s32* count) const override {
    // "Last" is the second element but has the value 3, so a lookup that returned the position
    // instead of the value would be noticed.
    static const Element kTable[] = {{"First", 0}, {"Last", 3}};
    *count = 2;
    return kTable;
  }
};
KX_DEFINE_DTI(nAITestSlots, nAI::EnumObject, 0);

// With bitNo set, v is the number of a bit: 3 stands for the mask 8 where an operator works on
// masks.
rAIConditionTreeNode* s32c(s32 v, bool bitNo = false) {
  auto* n = new R::ConstS32Node;
  n->mValue = v;
  n->mIsBitNo = bitNo;
  return n;
}
rAIConditionTreeNode* f32c(f32 v) {
  auto* n = new R::ConstF32Node;
  n->mValue = v;
  return n;
}
rAIConditionTreeNode* strc(const char* v) {
  auto* n = new R::ConstStringNode;
  n->mValue = v;
  return n;
}
// Holds names only; the number behind them is looked up when the tree is built.
rAIConditionTreeNode* enumc(const char* name) {
  auto* n = new R::ConstEnumNode;
  n->mValue.mEnumName = "nAITestSlots";
  n->mValue.mName = name;
  return n;
}
rAIConditionTreeNode* state(s32 v) {
  auto* n = new R::StateNode;
  n->mState = v;
  return n;
}
// A singleton owner is found by class name among the service's user objects; otherwise the
// property comes from the tree's local list.
R::VariableNode* var(const char* name, bool singleton = true) {
  auto* n = new R::VariableNode;
  n->mVariable.mPropertyName = name;
  n->mVariable.mOwnerName = "cAITestFields";
  n->mVariable.mIsSingletonOwner = singleton;
  return n;
}
// The order of the list becomes the order of the children, which matters: a comparison runs along
// neighbours, and the child on the left decides the kind compared.
rAIConditionTreeNode* op(u32 code, std::initializer_list<rAIConditionTreeNode*> children) {
  auto* n = new R::OperationNode;
  n->mOperator = code;
  n->setChildNum(u32(children.size()));
  u32 i = 0;
  for (rAIConditionTreeNode* c : children) n->setChildObject(c, i++);
  return n;
}

// A resource of one tree (id 1) and its built run-time form.
struct OneTree {
  // The root may be null. Building comes last because it reads the tree just stored in the
  // resource.
  explicit OneTree(rAIConditionTreeNode* root) {
    resource.setTreeNum(1);
    auto* t = new R::TreeInfo;
    t->mName.mId = 1;
    t->mpRootNode = root;
    resource.setTreeObject(t, 0);
    built = tree.build(&resource);
  }
  // The condition: evaluated and true.
  bool holds() { return tree.evaluate(1) && tree.isTrue(); }
  // Declared before the tree, so the resource is destroyed after the tree built from it.
  R resource;
  T tree;
  bool built = false;
};

class cAIConditionTreeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mpService = static_cast<cAISvUserProcess*>(mAI.findService(&cAISvUserProcess::DTI, nullptr));
    // Registered before a test builds its tree, so singleton variables named "cAITestFields" have
    // an owner to find.
    mpService->addUserObject(nullptr, &mFields);
  }
  sAI mAI;
  cAISvUserProcess* mpService = nullptr;
  cAITestFields mFields;
};

}  // namespace

TEST_F(cAIConditionTreeTest, OperatorsOverConstantsAndVariables) {
  // The right side is converted to the kind of the left: 2.5 against 2 stays unequal, but 2
  // against 2.5 compares 2 with 2. A true boolean reads as -1, so it equals -1 and not 1. In
  // logic, 1 is true and 2 is false, which is why "and 1 2" fails. All-bits asks whether the left
  // holds every bit of the right: 7 & 5 is 5, but 5 & 7 is not 7. A constant bit number stays 40
  // in an equality and becomes 1 << 40 in a bit test. An enum name without an element counts as 0.
  struct Case {
    const char* what;
    rAIConditionTreeNode* root;
    bool holds;
  } cases[] = {
      {"no children", op(T::OP_EQUAL, {}), true},
      {"one child: equal", op(T::OP_EQUAL, {s32c(1)}), false},
      {"one child: not equal", op(T::OP_NOT_EQUAL, {s32c(1)}), true},
      {"one child: true", op(T::OP_TRUE, {s32c(1)}), true},
      {"one child: not", op(T::OP_NOT, {s32c(0)}), true},
      {"less chain 1 2 3", op(T::OP_LESS, {s32c(1), s32c(2), s32c(3)}), true},
      {"less chain 1 3 2", op(T::OP_LESS, {s32c(1), s32c(3), s32c(2)}), false},
      {"-1 equals true", op(T::OP_EQUAL, {s32c(-1), var("mFlag")}), true},
      {"1 is not true", op(T::OP_EQUAL, {s32c(1), var("mFlag")}), false},
      {"2.5 against 2", op(T::OP_EQUAL, {f32c(2.5f), s32c(2)}), false},
      {"2 against 2.5", op(T::OP_EQUAL, {s32c(2), f32c(2.5f)}), true},
      {"abc less ab", op(T::OP_LESS, {strc("abc"), strc("ab")}), false},
      {"abc greater ab", op(T::OP_GREATER, {strc("abc"), strc("ab")}), true},
      {"abd greater abc", op(T::OP_GREATER, {strc("abd"), strc("abc")}), true},
      {"empty less text", op(T::OP_LESS, {strc(""), strc("a")}), true},
      {"empty equals empty", op(T::OP_EQUAL, {strc(""), strc("")}), true},
      {"all bits 7 5", op(T::OP_ALL_BITS, {s32c(7), s32c(5)}), true},
      {"all bits 5 7", op(T::OP_ALL_BITS, {s32c(5), s32c(7)}), false},
      {"any bit 4 3", op(T::OP_ANY_BIT, {s32c(4), s32c(3)}), false},
      {"and 1 2", op(T::OP_AND, {s32c(1), s32c(2)}), false},
      {"or 1 2", op(T::OP_OR, {s32c(1), s32c(2)}), true},
      {"and of comparisons", op(T::OP_AND, {op(T::OP_LESS, {s32c(1), s32c(2)}), op(T::OP_EQUAL, {s32c(3), var("mLife")})}), true},
      {"state 1 is true", op(T::OP_TRUE, {state(1)}), true},
      {"state 2 is false", op(T::OP_TRUE, {state(2)}), false},
      {"less or equal", op(T::OP_LESS_EQUAL, {s32c(3), var("mLife")}), true},
      {"greater or equal", op(T::OP_GREATER_EQUAL, {var("mRate"), f32c(0.75f)}), false},
      {"text variable", op(T::OP_EQUAL, {var("mName"), strc("Ace")}), true},
      {"wide variable: bit number 40", op(T::OP_EQUAL, {var("mWide"), s32c(40, true)}), false},
      {"wide variable: mask of bit 40", op(T::OP_ALL_BITS, {var("mWide"), s32c(40, true)}), true},
      {"enum constant resolved when built", op(T::OP_EQUAL, {enumc("Last"), s32c(3)}), true},
      {"enum constant of no element", op(T::OP_EQUAL, {enumc("Middle"), s32c(0)}), true},
      {"unknown operator", op(99, {s32c(1), s32c(1)}), false},
      {"missing variable: equal", op(T::OP_EQUAL, {var("mNothing"), s32c(0)}), false},
      {"missing variable: not equal", op(T::OP_NOT_EQUAL, {var("mNothing"), s32c(0)}), true},
  };
  for (const Case& c : cases) {
    // A fresh tree for each case, so no result is left over from the case before.
    OneTree t(c.root);
    // Checked apart from the result, since a failed build would also make holds() false and let
    // the false cases pass for the wrong reason.
    ASSERT_TRUE(t.built) << c.what;
    EXPECT_EQ(t.holds(), c.holds) << c.what;
  }
}

TEST_F(cAIConditionTreeTest, BitNumbersAgainstMasks) {
  // As a bit number, 3 makes the variable read as the mask 1 << 3, which is 8.
  mFields.mLife = 3;
  auto* v = var("mLife");
  v->mIsBitNo = true;
  OneTree equal(op(T::OP_EQUAL, {s32c(3, true), v}));
  EXPECT_FALSE(equal.holds());  // bit number 3 against mask 8
  auto* w = var("mLife");
  w->mIsBitNo = true;
  // Here the constant becomes a mask as well, so 8 is tested against 8.
  OneTree all(op(T::OP_ALL_BITS, {s32c(3, true), w}));
  EXPECT_TRUE(all.holds());
}

TEST_F(cAIConditionTreeTest, EvaluationResultsAndFailures) {
  OneTree t(op(T::OP_LESS, {s32c(1), s32c(2)}));
  ASSERT_TRUE(t.tree.evaluate(1));
  // A comparison yields a state, with 1 for true, and not a boolean.
  EXPECT_EQ(t.tree.getResultKind(), nAI::KIND_STATE);
  EXPECT_EQ(t.tree.getResultS32(), 1);
  EXPECT_FALSE(t.tree.evaluate(2));  // no such id: the result stays
  EXPECT_TRUE(t.tree.isTrue());

  // A tree without a root has nothing to evaluate, so the call reports failure.
  OneTree noRoot(nullptr);
  EXPECT_FALSE(noRoot.tree.evaluate(1));
  // A tree whose root is a missing variable reads kind 0 and fails.
  OneTree missing(var("mNothing"));
  EXPECT_FALSE(missing.tree.evaluate(1));
  // Repeated to show that a failed evaluation does not make the next one succeed.
  EXPECT_FALSE(missing.tree.evaluate(1));
  // A failing first child: the operation keeps its result and the tree fails.
  auto* failing = var("mLife");
  // No object of this class is registered. Unlike a missing property of a known owner, where
  // not-equal still holds, a missing owner fails the whole evaluation.
  failing->mVariable.mOwnerName = "cAINoOwner";
  OneTree fails(op(T::OP_EQUAL, {failing, s32c(3)}));
  EXPECT_FALSE(fails.tree.evaluate(1));
  // getTree() takes a slot and not an id: the tree with id 1 is in slot 0.
  EXPECT_EQ(static_cast<T::OperationWorkNode*>(fails.tree.getTree(0)->mpRoot)->mResult, 0);
  // A text result.
  OneTree text(strc("done"));
  ASSERT_TRUE(text.tree.evaluate(1));
  EXPECT_STREQ(text.tree.getResultString(), "done");
  // Success and truth are separate: the text was evaluated, yet it is not the true state.
  EXPECT_FALSE(text.tree.isTrue());
}

TEST_F(cAIConditionTreeTest, ArrayIndicesFixedEnumAndDynamic) {
  // With the slots 10, 20, 30, 40, fixed index 1 reads 20 and index 4 is one past the end. "Last"
  // has the value 3 and reads 40, and mSlotIndex starts at 2 and reads 30.
  struct Case {
    const char* what;
    u32 index;
    bool dynamic;
    const char* enumName;
    bool evaluates;
    s32 value;
  } cases[] = {
      {"fixed 1", 1, false, nullptr, true, 20},
      {"fixed at the count", 4, false, nullptr, false, 0},
      {"enum Last", 0, false, "Last", true, 40},
      {"dynamic from mSlotIndex", 0, true, nullptr, true, 30},
  };
  for (const Case& c : cases) {
    auto* v = var("mSlots");
    v->mIsArray = true;
    v->mIndex = c.index;
    v->mIsDynamicIndex = c.dynamic;
    // Filled in for every case; the fixed and enum cases show that it is ignored unless the
    // dynamic flag is set.
    v->mIndexVariable.mPropertyName = "mSlotIndex";
    v->mIndexVariable.mOwnerName = "cAITestFields";
    v->mIndexVariable.mIsSingletonOwner = true;
    if (c.enumName) {
      // The index of this case is 0, so reading 40 and not 10 proves that the enum takes the place
      // of the fixed index.
      v->mUseEnumIndex = true;
      v->mIndexEnum.mEnumName = "nAITestSlots";
      v->mIndexEnum.mName = c.enumName;
    }
    OneTree t(v);
    EXPECT_EQ(t.tree.evaluate(1), c.evaluates) << c.what;
    if (c.evaluates) {
      EXPECT_EQ(t.tree.getResultS32(), c.value) << c.what;
    }
  }
  // The dynamic index follows its variable at every evaluation.
  auto* v = var("mSlots");
  v->mIsArray = true;
  v->mIsDynamicIndex = true;
  v->mIndexVariable.mPropertyName = "mSlotIndex";
  v->mIndexVariable.mOwnerName = "cAITestFields";
  v->mIndexVariable.mIsSingletonOwner = true;
  OneTree t(v);
  // Changed after the build, so a stored index of 2 would wrongly give 30.
  mFields.mSlotIndex = 0;
  ASSERT_TRUE(t.tree.evaluate(1));
  EXPECT_EQ(t.tree.getResultS32(), 10);
  // Outside the four slots: the evaluation fails and does not clamp the index.
  mFields.mSlotIndex = 9;
  EXPECT_FALSE(t.tree.evaluate(1));
}

TEST_F(cAIConditionTreeTest, TheLocalListAndTheFieldsFollowTheObject) {
  auto* local = var("mLife", false);
  OneTree t(op(T::OP_GREATER, {local, s32c(1)}));
  cAITestFields own;
  // The list is filled after the build, so the variable has to be found at evaluation. It refers
  // to the fields of this object, and later writes to them are seen.
  own.registerProperties(t.tree.getLocalPropertyList());
  own.mLife = 5;
  EXPECT_TRUE(t.holds());
  own.mLife = 0;
  EXPECT_FALSE(t.holds());
  // This object is destroyed before the tree, so the list must drop its fields first.
  t.tree.getLocalPropertyList()->clear();
}

TEST_F(cAIConditionTreeTest, RemovingTheUserObjectUnbindsItsVariables) {
  OneTree t(op(T::OP_EQUAL, {var("mLife"), s32c(3)}));
  mFields.mLife = 3;
  EXPECT_TRUE(t.holds());
  // The cast relies on the tree's shape: child 0 of the root is the variable.
  auto* node = static_cast<T::VariableWorkNode*>(t.tree.getTree(0)->mpRoot->getChild(0));
  EXPECT_TRUE(node->isBound());
  ASSERT_TRUE(mpService->removeUserObject(&mFields));
  // Checked before any further evaluation: the removal itself unbinds the node, so it keeps no
  // hold on an object that may be about to die.
  EXPECT_FALSE(node->isBound());
  EXPECT_EQ(node->getKind(), nAI::KIND_NONE);
  EXPECT_FALSE(t.tree.evaluate(1));  // the owner is gone
  cAITestFields other;
  other.mLife = 3;
  // Owners are found by class name, so another object of the class takes over without a new build.
  mpService->addUserObject(nullptr, &other);
  EXPECT_TRUE(t.holds());
  // The object is a local and the service outlives it, so it must be taken out before the scope
  // ends.
  mpService->removeUserObject(&other);
}

TEST_F(cAIConditionTreeTest, BuildRefusesWorkClassesOutsideTheWorkNodes) {
  // A stored node class whose work class is not a work node.
  class rAITestOddNode : public rAIConditionTreeNode {
   public:
    // A valid class, but not a work node, so building must refuse it and not create it.
    const KxDTI* getWorkNodeDTI() const override { return &cAIDEnum::DTI; }
  };
  R resource;
  resource.setTreeNum(1);
  auto* info = new R::TreeInfo;
  info->mName.mId = 1;
  info->mpRootNode = new rAITestOddNode;
  resource.setTreeObject(info, 0);
  T tree;
  EXPECT_FALSE(tree.build(&resource));
  // A refused build leaves no partly built tree behind.
  EXPECT_EQ(tree.getTreeNum(), 0u);
}
