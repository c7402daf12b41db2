#pragma once
// Condition trees as stored data ("cdt"): operation nodes combine their
// children with an operator; the leaves are constants, states and variables
// that name a field of an object read at run time.
#include "engine/ai/cAIObject.h"
#include "engine/ai/nAIEnum.h"
#include "engine/core/cResource.h"

namespace nAI {
// The value kinds every node, stored or run-time, reports.
enum ValueKind : u32 {
  KIND_NONE = 0,
  KIND_BOOL = 1,
  KIND_S32 = 2,
  KIND_F32 = 3,
  KIND_BITNO = 4,
  KIND_STRING = 5,
  KIND_STATE = 6,
  KIND_S64 = 7,
  KIND_F64 = 8,
};
// Trees nest no deeper than this; a deeper file is refused.
constexpr u32 CONDITION_DEPTH_MAX = 64;
}  // namespace nAI

class rAIConditionTreeNode : public cAIResource {
  KX_DECLARE_DTI(rAIConditionTreeNode)
 public:
  rAIConditionTreeNode() = default;
  ~rAIConditionTreeNode() override;
  rAIConditionTreeNode(const rAIConditionTreeNode&) = delete;
  rAIConditionTreeNode& operator=(const rAIConditionTreeNode&) = delete;

  void registerProperties(KxPropertyList* list) override;

  virtual u32 getKind() const { return nAI::KIND_NONE; }        // slot 6
  virtual bool getBool() const { return false; }                // slot 7
  virtual s32 getS32() const { return 0; }                      // slot 8
  virtual s64 getS64() const { return 0; }                      // slot 9
  virtual f32 getF32() const { return 0.0f; }                   // slot 10
  virtual f64 getF64() const { return 0.0; }                    // slot 11
  virtual u32 getBitNo() const { return 0; }                    // slot 12
  virtual const char* getString() const { return nullptr; }     // slot 13
  virtual s32 getState() const { return 0; }                    // slot 14
  // A deep copy of a node of the same class: children made through their
  // class records, then this class's fields. False when a child cannot be
  // made or the tree nests deeper than the limit.
  virtual bool copy(const rAIConditionTreeNode* source);        // slot 15
  virtual bool isEditable() const { return true; }              // slot 16
  virtual bool isVisible() const { return true; }               // slot 17
  virtual const KxDTI* getWorkNodeDTI() const;                  // slot 18
  virtual const char* getExpressionFormName() const { return "cAIConditionTreeExpressionFormBase::Component"; }
  virtual void registerExpressionProperties(KxPropertyList*) {}  // slot 20

  u32 getChildNum() const { return mChildCount; }
  rAIConditionTreeNode* getChild(u32 index) const { return index < mChildCount ? mpChildren[index] : nullptr; }
  KxObject* getChildObject(u32 index) const { return getChild(index); }
  // Stores only below the count; the node then owns the child.
  void setChildObject(KxObject* child, u32 index);
  // Deletes every child and makes that many empty slots; false when the
  // storage cannot be had (and no slots).
  bool setChildNum(u32 count);
  // Lets the children go without deleting them.
  void forgetChildren();

 protected:
  // This class's own fields from a node of the same class.
  virtual void copyFields(const rAIConditionTreeNode*) {}

 private:
  void resizeChildren(u32 count) { setChildNum(count); }
  bool copyAt(const rAIConditionTreeNode* source, u32 depth);

  u32 mChildCount = 0;
  rAIConditionTreeNode** mpChildren = nullptr;
};

class rAIConditionTree : public cResource {
  KX_DECLARE_DTI(rAIConditionTree)
 public:
  class OperationNode : public rAIConditionTreeNode {
    KX_DECLARE_DTI(OperationNode)
   public:
    void registerProperties(KxPropertyList* list) override;
    u32 getKind() const override { return nAI::KIND_STATE; }
    const KxDTI* getWorkNodeDTI() const override;
    const char* getExpressionFormName() const override { return "cAIConditionTreeExpressionFormBase::Expression"; }
    u32 mOperator = 0;

   protected:
    void copyFields(const rAIConditionTreeNode* source) override;
  };

  class StateNode : public rAIConditionTreeNode {
    KX_DECLARE_DTI(StateNode)
   public:
    void registerProperties(KxPropertyList* list) override;
    u32 getKind() const override { return nAI::KIND_STATE; }
    s32 getState() const override { return mState; }
    const KxDTI* getWorkNodeDTI() const override;
    const char* getExpressionFormName() const override { return "cAIConditionTreeExpressionFormBase::Parameter"; }
    s32 mState = 1;

   protected:
    void copyFields(const rAIConditionTreeNode* source) override;
  };

  class VariableNode : public rAIConditionTreeNode {
    KX_DECLARE_DTI(VariableNode)
   public:
    class VariableInfo : public KxObject {
      KX_DECLARE_DTI(VariableInfo)
     public:
      void registerProperties(KxPropertyList* list) override;
      void copyFrom(const VariableInfo& other) {
        mPropertyName = other.mPropertyName;
        mOwnerName = other.mOwnerName;
        mIsSingletonOwner = other.mIsSingletonOwner;
      }
      KxString mPropertyName;
      KxString mOwnerName;
      bool mIsSingletonOwner = false;
    };

    void registerProperties(KxPropertyList* list) override;
    const KxDTI* getWorkNodeDTI() const override;
    const char* getExpressionFormName() const override { return "cAIConditionTreeExpressionFormBase::Parameter"; }
    void registerExpressionProperties(KxPropertyList* list) override;

    VariableInfo mVariable;
    bool mIsBitNo = false;
    bool mIsArray = false;
    bool mIsDynamicIndex = false;
    u32 mIndex = 0;
    VariableInfo mIndexVariable;
    bool mUseEnumIndex = false;
    nAI::EnumProp mIndexEnum;

   protected:
    void copyFields(const rAIConditionTreeNode* source) override;
  };

  // Integer constants; with mIsBitNo the value is a bit number read as its mask.
  class ConstS32Node : public rAIConditionTreeNode {
    KX_DECLARE_DTI(ConstS32Node)
   public:
    void registerProperties(KxPropertyList* list) override;
    u32 getKind() const override { return mIsBitNo ? nAI::KIND_BITNO : nAI::KIND_S32; }
    s32 getS32() const override;
    s64 getS64() const override;
    u32 getBitNo() const override { return u32(mValue); }
    const KxDTI* getWorkNodeDTI() const override;
    const char* getExpressionFormName() const override { return "cAIConditionTreeExpressionFormBase::Parameter"; }
    void registerExpressionProperties(KxPropertyList* list) override;
    s32 mValue = 0;
    bool mIsBitNo = false;

   protected:
    void copyFields(const rAIConditionTreeNode* source) override;
  };

  class ConstS64Node : public rAIConditionTreeNode {
    KX_DECLARE_DTI(ConstS64Node)
   public:
    void registerProperties(KxPropertyList* list) override;
    u32 getKind() const override { return mIsBitNo ? nAI::KIND_BITNO : nAI::KIND_S64; }
    s32 getS32() const override;
    s64 getS64() const override;
    u32 getBitNo() const override { return u32(u64(mValue)); }
    const KxDTI* getWorkNodeDTI() const override;
    const char* getExpressionFormName() const override { return "cAIConditionTreeExpressionFormBase::Parameter"; }
    void registerExpressionProperties(KxPropertyList* list) override;
    s64 mValue = 0;
    bool mIsBitNo = false;

   protected:
    void copyFields(const rAIConditionTreeNode* source) override;
  };

  class ConstF32Node : public rAIConditionTreeNode {
    KX_DECLARE_DTI(ConstF32Node)
   public:
    void registerProperties(KxPropertyList* list) override;
    u32 getKind() const override { return nAI::KIND_F32; }
    f32 getF32() const override { return mValue; }
    f64 getF64() const override { return mValue; }
    const KxDTI* getWorkNodeDTI() const override;
    const char* getExpressionFormName() const override { return "cAIConditionTreeExpressionFormBase::Parameter"; }
    void registerExpressionProperties(KxPropertyList* list) override;
    f32 mValue = 0.0f;

   protected:
    void copyFields(const rAIConditionTreeNode* source) override;
  };

  class ConstF64Node : public rAIConditionTreeNode {
    KX_DECLARE_DTI(ConstF64Node)
   public:
    void registerProperties(KxPropertyList* list) override;
    u32 getKind() const override { return nAI::KIND_F64; }
    f32 getF32() const override { return f32(mValue); }
    f64 getF64() const override { return mValue; }
    const KxDTI* getWorkNodeDTI() const override;
    const char* getExpressionFormName() const override { return "cAIConditionTreeExpressionFormBase::Parameter"; }
    void registerExpressionProperties(KxPropertyList* list) override;
    f64 mValue = 0.0;

   protected:
    void copyFields(const rAIConditionTreeNode* source) override;
  };

  class ConstStringNode : public rAIConditionTreeNode {
    KX_DECLARE_DTI(ConstStringNode)
   public:
    void registerProperties(KxPropertyList* list) override;
    u32 getKind() const override { return nAI::KIND_STRING; }
    const char* getString() const override { return mValue.c_str(); }
    const KxDTI* getWorkNodeDTI() const override;
    const char* getExpressionFormName() const override { return "cAIConditionTreeExpressionFormBase::Parameter"; }
    void registerExpressionProperties(KxPropertyList* list) override;
    KxString mValue;

   protected:
    void copyFields(const rAIConditionTreeNode* source) override;
  };

  class ConstEnumNode : public rAIConditionTreeNode {
    KX_DECLARE_DTI(ConstEnumNode)
   public:
    void registerProperties(KxPropertyList* list) override;
    u32 getKind() const override { return mIsBitNo ? nAI::KIND_BITNO : nAI::KIND_S32; }
    s32 getS32() const override;
    u32 getBitNo() const override { return u32(mValue.mValue); }
    const KxDTI* getWorkNodeDTI() const override;
    const char* getExpressionFormName() const override { return "cAIConditionTreeExpressionFormBase::Parameter"; }
    void registerExpressionProperties(KxPropertyList* list) override;
    nAI::EnumProp mValue;
    bool mIsBitNo = false;

   protected:
    void copyFields(const rAIConditionTreeNode* source) override;
  };

  class TreeInfo : public KxObject {
    KX_DECLARE_DTI(TreeInfo)
   public:
    TreeInfo() = default;
    ~TreeInfo() override { delete mpRootNode; }
    TreeInfo(const TreeInfo&) = delete;
    TreeInfo& operator=(const TreeInfo&) = delete;
    void registerProperties(KxPropertyList* list) override;
    cAIDEnum mName;
    rAIConditionTreeNode* mpRootNode = nullptr;  // owned
  };

  static constexpr u16 FILE_KIND = 1;

  rAIConditionTree();
  ~rAIConditionTree() override;

  void registerProperties(KxPropertyList* list) override;
  const char* getExtension() const override { return "cdt"; }
  // The object file with this resource as its root. Refused unless every
  // record, root and node has exactly one owner and no chain nests deeper
  // than the limit: such a file is emptied again, each object deleted once.
  bool load(KxStream* stream) override;
  bool save(KxStream* stream) override;
  bool unload() override;
  void clear() override { unload(); }

  // Records with the source's names and deep copies of its roots.
  bool copy(const rAIConditionTree* source);
  // Takes the source's records over, leaving it none.
  void move(rAIConditionTree* source);

  u32 getTreeNum() const { return mTreeCount; }
  TreeInfo* getTree(u32 index) const { return index < mTreeCount ? mpTrees[index] : nullptr; }
  KxObject* getTreeObject(u32 index) const { return getTree(index); }
  void setTreeObject(KxObject* tree, u32 index);
  bool setTreeNum(u32 count);

  // Whether every record, root and node is owned once and nested within the limit.
  bool isWellFormed() const;

 private:
  void resizeTrees(u32 count) { setTreeNum(count); }
  // Deletes whatever a refused file left, each object once.
  void dismantle();

  u32 mTreeCount = 0;
  TreeInfo** mpTrees = nullptr;
};
