#pragma once
// A constraint unit that drives joints of its model as groups of nodes. Each
// node names one joint; the group links one child constraint per node into
// that joint's list, so that the model's joint pass calls back into the group
// with the node's index. A subclass builds the groups and nodes from a
// constraint resource handed over at the move after it was set.
#include "engine/constraint/uConstraint.h"

class uCnsGroup : public uConstraint {
  KX_DECLARE_DTI(uCnsGroup)
 public:
  // The groups are counted in a byte by the resource that builds them.
  static constexpr u32 GROUP_MAX = 255;

  class cGroup;

  // One joint reference.
  class cNode : public KxObject {
    KX_DECLARE_DTI(cNode)
   public:
    void registerProperties(KxPropertyList* list) override;
    u32 mJointNo = 255;
  };

  // The per-node child constraint: it sits in its joint's list and forwards
  // the model's calls to its group with its node index.
  class cCnsChild : public uConstraint {
    KX_DECLARE_DTI(cCnsChild)
   public:
    cCnsChild() = default;
    cCnsChild(cGroup* group, u32 index) : mpGroup(group), mIndex(index) {}

    void registerProperties(KxPropertyList*) override {}
    void setup() override {}
    u32 getDependNum() const override;
    uModel::Joint* getDependJoint(u32 i) const override;
    void applyJoint(uModel::Joint* joint, uModel* model) override;
    void update() override {}
    void remove() override {}
    void setResource(cResource*) override {}
    cResource* getResource() const override { return nullptr; }

    cGroup* getGroup() const { return mpGroup; }
    u32 getIndex() const { return mIndex; }

   private:
    cGroup* mpGroup = nullptr;
    u32 mIndex = 0;
  };

  // One group of nodes, with one child per node in node order.
  class cGroup : public KxObject {
    KX_DECLARE_DTI(cGroup)
   public:
    explicit cGroup(uCnsGroup* owner = nullptr) : mpOwner(owner) {}
    ~cGroup() override;
    cGroup(const cGroup&) = delete;
    cGroup& operator=(const cGroup&) = delete;

    void registerProperties(KxPropertyList* list) override;

    // Sets the priority of every child.
    virtual void setChildPri(u32 pri);                                      // slot 6
    // Links every child to its node's joint of the owner's model; the first
    // failure leaves the whole group unlinked. Returns whether it is attached.
    virtual bool update(bool notify);                                       // slot 7
    // Unlinks every child; bit 0 of notify tells the owner.
    virtual void remove(u32 notify);                                        // slot 8
    virtual void applyJoint(u32, uModel::Joint*, uModel*) {}                // slot 9
    virtual u32 getDependNum(u32 nodeIndex) const;                          // slot 10
    virtual uModel::Joint* getDependJoint(u32 nodeIndex, u32 i) const;      // slot 11
    virtual void onAttached() {}                                            // slot 12
    virtual void dependReset() {}                                           // slot 13
    virtual cNode* createNode(u32 index);                                   // slot 14
    virtual void onNodesResized() {}                                        // slot 15
    virtual void emptyHook() {}                                             // slot 16
    virtual cNode* getNode(u32 i) const { return i < mNodeNum ? mpNodes[i] : nullptr; }  // slot 17

    u32 getNodeNum() const { return mNodeNum; }
    void updateForProperty(u32 value) { update(value != 0); }
    // To n nodes: keeps the first ones, deletes or creates the rest and
    // replaces every child; the group is left detached. False (nothing
    // changed) when the arrays cannot be had.
    bool resizeNodes(u32 n);
    cCnsChild* getChild(u32 i) const { return i < mChildNum ? &mpChildren[i] : nullptr; }
    u32 getChildNum() const { return mChildNum; }
    bool isAttached() const { return mAttached != 0; }
    uCnsGroup* getOwner() const { return mpOwner; }

   protected:
    KxObject* getNodeObject(u32 i) const { return getNode(i); }
    void resizeNodesForProperty(u32 n) { resizeNodes(n); }
    void destroyChildren();

    uCnsGroup* mpOwner;
    u32 mNodeNum = 0;
    cNode** mpNodes = nullptr;
    cCnsChild* mpChildren = nullptr;  // one block, its count in front
    u32 mChildNum = 0;
    u8 mAttached = 0;
  };

  uCnsGroup();
  ~uCnsGroup() override;

  void registerProperties(KxPropertyList* list) override;
  // Blend weight and model life, then a pending resource is handed over.
  void move() override;
  void draw(cDraw*) override {}
  // Also every child, at the priority after the unit's own.
  void setPri(u32 priority) override;
  // Relinks the groups to the model and the unit to the first joint of the
  // last attached group.
  void update() override;
  void remove() override;
  void setResource(cResource*) override {}
  void setModel(uModel* model) override;

  virtual void onDependReset() {}                // slot 32
  virtual bool canAttach() { return true; }       // slot 33
  virtual cGroup* createGroup(u32 index);         // slot 34
  virtual void onGroupsResized() {}               // slot 35
  // False for an index beyond the end or a unit with GROUP_MAX groups.
  virtual bool insertGroup(u32 index);            // slot 36
  // False for an index not below the count.
  virtual bool removeGroup(u32 index);            // slot 37

  // To n groups (at most GROUP_MAX): keeps the first ones, deletes or
  // creates the rest. False (nothing changed) when refused.
  bool resizeGroups(u32 n);
  u32 getGroupNum() const { return mGroupNum; }
  cGroup* getGroup(u32 i) const { return i < mGroupNum ? mpGroups[i] : nullptr; }
  // The resource waiting for the next move.
  cResource* getPendingResource() const { return mpResource; }
  // A resource waits for the next move; null is handed over at once.
  void setResourceForProperty(cResource* resource);
  // The priority of the children: the unit's own plus one, kept at the top.
  u32 getChildPri() const { return mPri == 0xFFFFFFFFu ? mPri : mPri + 1; }

 protected:
  // Drops the groups that could not be made, keeping the order.
  void compactGroups();

  u32 mGroupNum = 0;
  cGroup** mpGroups = nullptr;
  cResource* mpResource = nullptr;
  // Cleared at every move: a subclass's once-a-frame work runs on the first
  // joint callback after it.
  u8 mFrameDone = 0;
};
