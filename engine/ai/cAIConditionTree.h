#pragma once
// The run-time form of condition trees: work nodes that mirror a resource's
// stored nodes, read variables from object properties and combine their
// children with operators; a tree evaluates by id into a typed result.
#include "engine/ai/cAIObject.h"
#include "engine/ai/rAIConditionTree.h"
#include "engine/core/KxPropertyList.h"

class cAIConditionTree;

class cAIConditionTreeNode : public cAIObject {
  KX_DECLARE_DTI(cAIConditionTreeNode)
 public:
  cAIConditionTreeNode() = default;
  ~cAIConditionTreeNode() override;
  cAIConditionTreeNode(const cAIConditionTreeNode&) = delete;
  cAIConditionTreeNode& operator=(const cAIConditionTreeNode&) = delete;

  virtual cAIConditionTreeNode* prepare() { return this; }         // slot 6
  // Updates every child in order; false at the first that fails.
  virtual bool update(cAIConditionTree* tree);                       // slot 7
  virtual u32 getKind() const { return nAI::KIND_NONE; }             // slot 8
  virtual bool getBool() const { return false; }
  virtual s32 getS32() const { return 0; }
  virtual s64 getS64() const { return 0; }
  virtual f32 getF32() const { return 0.0f; }
  virtual f64 getF64() const { return 0.0; }
  virtual u32 getBitNo() const { return 0; }
  virtual const char* getString() const { return nullptr; }
  virtual s32 getState() const { return 0; }

  const rAIConditionTreeNode* getNode() const { return mpNode; }
  void setNode(const rAIConditionTreeNode* node) { mpNode = node; }
  u32 getChildNum() const { return mChildCount; }
  cAIConditionTreeNode* getChild(u32 index) const { return index < mChildCount ? mpChildren[index] : nullptr; }
  // Deletes the children and makes that many empty slots.
  bool setChildNum(u32 count);
  void setChild(u32 index, cAIConditionTreeNode* child) {
    if (index < mChildCount) mpChildren[index] = child;
  }

  // Forgets a binding into the object's fields (variables only).
  virtual void unbind(const KxObject*) {}

 protected:
  const rAIConditionTreeNode* mpNode = nullptr;
  u32 mChildCount = 0;
  cAIConditionTreeNode** mpChildren = nullptr;
};

class cAIConditionTree : public cAIObject {
  KX_DECLARE_DTI(cAIConditionTree)
 public:
  enum Operator : u32 {
    OP_TRUE = 1,
    OP_NOT = 2,
    OP_EQUAL = 3,
    OP_NOT_EQUAL = 4,
    OP_LESS = 5,
    OP_LESS_EQUAL = 6,
    OP_GREATER = 7,
    OP_GREATER_EQUAL = 8,
    OP_ALL_BITS = 9,
    OP_ANY_BIT = 10,
    OP_AND = 16,
    OP_OR = 17,
  };

  class OperationWorkNode : public cAIConditionTreeNode {
    KX_DECLARE_DTI(OperationWorkNode)
   public:
    bool update(cAIConditionTree* tree) override;
    u32 getKind() const override { return nAI::KIND_STATE; }
    s32 getState() const override { return mResult; }
    s32 mResult = 0;
  };

  class ConstWorkNode : public cAIConditionTreeNode {
    KX_DECLARE_DTI(ConstWorkNode)
   public:
    bool update(cAIConditionTree*) override { return true; }
    u32 getKind() const override { return mpNode ? mpNode->getKind() : 0; }
    bool getBool() const override { return mpNode && mpNode->getBool(); }
    s32 getS32() const override { return mpNode ? mpNode->getS32() : 0; }
    s64 getS64() const override { return mpNode ? mpNode->getS64() : 0; }
    f32 getF32() const override { return mpNode ? mpNode->getF32() : 0.0f; }
    f64 getF64() const override { return mpNode ? mpNode->getF64() : 0.0; }
    u32 getBitNo() const override { return mpNode ? mpNode->getBitNo() : 0; }
    const char* getString() const override { return mpNode ? mpNode->getString() : nullptr; }
    s32 getState() const override { return mpNode ? mpNode->getState() : 0; }
  };

  class ConstEnumWorkNode : public cAIConditionTreeNode {
    KX_DECLARE_DTI(ConstEnumWorkNode)
   public:
    cAIConditionTreeNode* prepare() override;
    bool update(cAIConditionTree*) override { return true; }
    u32 getKind() const override { return mpNode ? mpNode->getKind() : 0; }
    s32 getS32() const override { return mValue; }
    s32 mValue = 0;
  };

  class VariableWorkNode : public cAIConditionTreeNode {
    KX_DECLARE_DTI(VariableWorkNode)
   public:
    VariableWorkNode();
    cAIConditionTreeNode* prepare() override;
    bool update(cAIConditionTree* tree) override;
    u32 getKind() const override { return mKind; }
    bool getBool() const override { return mBool; }
    s32 getS32() const override;
    s64 getS64() const override;
    f32 getF32() const override { return mF32; }
    f64 getF64() const override { return mF64; }
    u32 getBitNo() const override { return u32(mS32); }
    const char* getString() const override { return mString.c_str(); }
    s32 getState() const override { return mS32; }
    void unbind(const KxObject* object) override;
    bool isBound() const { return mBound; }

   private:
    const rAIConditionTree::VariableNode* variable() const {
      return static_cast<const rAIConditionTree::VariableNode*>(mpNode);
    }
    u32 mKind = 0;
    bool mBool = false;
    s32 mS32 = 0;
    f32 mF32 = 0.0f;
    s64 mS64 = 0;
    f64 mF64 = 0.0;
    KxString mString;
    KxProperty mProperty;
    bool mBound = false;
    u32 mEnumIndex = 0;
  };

  class TreeInfo : public cAIObject {
    KX_DECLARE_DTI(TreeInfo)
   public:
    TreeInfo() = default;
    ~TreeInfo() override { delete mpRoot; }
    TreeInfo(const TreeInfo&) = delete;
    TreeInfo& operator=(const TreeInfo&) = delete;
    cAIDEnum mName;
    cAIConditionTreeNode* mpRoot = nullptr;  // owned
  };

  cAIConditionTree();
  ~cAIConditionTree() override;
  cAIConditionTree(const cAIConditionTree&) = delete;
  cAIConditionTree& operator=(const cAIConditionTree&) = delete;

  // One record per stored tree, work nodes of the classes the stored nodes
  // name, then prepare on every node. False (and no records) when a class is
  // not a work node or a tree nests deeper than the limit.
  bool build(const rAIConditionTree* resource);
  void clearTrees();

  bool evaluate(u32 id);
  bool evaluateTree(TreeInfo* tree);
  bool isTrue() const;

  u32 getTreeNum() const { return mTreeCount; }
  TreeInfo* getTree(u32 index) { return index < mTreeCount ? &mpTrees[index] : nullptr; }
  // The fields variables without a registered owner read.
  KxPropertyList* getLocalPropertyList() { return &mLocalProperties; }

  u32 getResultKind() const { return mKind; }
  bool getResultBool() const { return mBool; }
  s32 getResultS32() const { return mS32; }
  s64 getResultS64() const { return mS64; }
  f32 getResultF32() const { return mF32; }
  f64 getResultF64() const { return mF64; }
  const char* getResultString() const { return mString.c_str(); }

  // Locates a variable's property: a registered user object's or the local
  // list's. False when the owner cannot be had; true (with `out` left as it
  // is when the name is absent) otherwise.
  static bool bindProperty(KxProperty* out, const rAIConditionTree::VariableNode::VariableInfo& info,
                           cAIConditionTree* tree);
  // A user object is going: every variable bound into it forgets its binding.
  static void onUserObjectRemoved(const KxObject* object);

 private:
  void unbindAll(const KxObject* object);

  u32 mKind = 0;
  bool mBool = false;
  s32 mS32 = 0;
  s64 mS64 = 0;
  f32 mF32 = 0.0f;
  f64 mF64 = 0.0;
  KxString mString;
  u32 mTreeCount = 0;
  TreeInfo* mpTrees = nullptr;
  KxPropertyList mLocalProperties;
  cAIConditionTree* mpLivePrev = nullptr;
  cAIConditionTree* mpLiveNext = nullptr;
};
