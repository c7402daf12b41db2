#pragma once
// The base of every constraint unit. A constraint belongs to one model and
// sits in the list of one of its joints; the joint points at the interface
// object of the list's head, and the model's joint update runs the whole
// list through it in ascending priority. The unit's own move only keeps the
// blend weight and notices the model's death.
#include "engine/framework/cUnit.h"
#include "engine/framework/cUnitRef.h"
#include "engine/model/uModel.h"

class cResource;

class uConstraint : public cUnit {
  KX_DECLARE_DTI(uConstraint)
 public:
  // A list takes at most this many members: the sort works in a fixed array.
  static constexpr u32 LIST_MAX = 32;
  static constexpr u32 DEFAULT_PRI = 1000;

  // What a joint points at: the owner's place in its list.
  class cConstraint : public uModel::Constraint {
    KX_DECLARE_DTI(cConstraint)
   public:
    cConstraint() = default;
    explicit cConstraint(uConstraint* owner) : mpParent(owner) {}

    void registerProperties(KxPropertyList* list) override;

    // Runs the owner and every constraint after it.
    void apply(uModel::Joint* joint, uModel* model) override;  // slot 6
    u32 getDependNum() const override;                          // slot 7
    uModel::Joint* getDependJoint(u32 i) const override;        // slot 8
    cUnit* getUnit() const override;                            // slot 9
    uModel::Constraint* getNext() const override;               // slot 10
    uModel::Constraint* getPrev() const override;               // slot 11

    uConstraint* getOwner() const { return mpParent; }

   private:
    uConstraint* mpParent = nullptr;
  };

  uConstraint();
  ~uConstraint() override;

  KxObject* getSubObject() override { return cUnit::getSubObject(); }
  void registerProperties(KxPropertyList* list) override;
  void setup() override;  // slot 6
  void move() override;   // slot 9
  void kill() override;   // slot 16

  virtual void emptyHookA() {}                                       // slot 17
  virtual void setEnable(bool on) { mEnable = on; }                  // slot 18
  virtual u32 getDependNum() const { return 0; }                     // slot 19
  virtual uModel::Joint* getDependJoint(u32) const { return nullptr; }  // slot 20
  virtual void setPri(u32 priority);                                 // slot 21
  virtual void applyJoint(uModel::Joint* joint, uModel* model) = 0;  // slot 22
  // (Re)links the unit into its joint's list; unlinks it.
  virtual void update() {}                                           // slot 23
  virtual void remove() {}                                           // slot 24
  // Takes the priority and identifier of an rConstraint; anything else is ignored.
  virtual void setResource(cResource* resource);                     // slot 25
  virtual cResource* getResource() const = 0;                        // slot 26
  virtual uModel* getModel() const { return mpModel.get(); }         // slot 27
  virtual void changeModel(uModel* model);                           // slot 28
  virtual void setModel(uModel* model);                              // slot 29
  virtual void setJoints(uModel::Joint**, u32) {}                   // slot 30
  virtual void emptyHookB() {}                                       // slot 31

  u32 getPri() const { return mPri; }
  // False for a null joint and for a list that is full; the unit is then unlinked.
  bool attachJoint(uModel::Joint* joint);
  bool attachJointNo(uModel* model, u32 jointNo);
  bool detachJoint();
  void sortList();
  // The joint's world matrix in the reference pose under its current parent.
  static KxMatrix getRefJointMatrix(uModel* model, u32 jointNo);
  // A rotation whose axis dirAxis points along dir and whose axis upAxis
  // leans towards up (codes 1-3 +X/+Y/+Z, 5-7 the reversed vector); the
  // fourth row is the translation.
  static void makeAxisMatrix(KxMatrix* out, u32 dirAxis, u32 upAxis, const KxVector3& dir, const KxVector3& up,
                             const KxVector4& translation);

  cConstraint* getCns() { return &mCns; }
  uConstraint* getPrevCns() const { return mpPrevCns; }
  uConstraint* getNextCns() const { return mpNextCns; }
  uModel::Joint* getParentJnt() const { return mpParentJnt; }

  u32 mID = 0;
  f32 mBlendWeight = 1.0f;
  f32 mBlendSpeed = 0.02f;
  f32 mBlend = 1.0f;
  bool mEnable = true;

 protected:
  // The "mpModel" property's accessors.
  KxObject* getModelForProp() const { return getModel(); }
  void setModelForProp(KxObject* model) { setModel(kxCast<uModel>(model)); }

  cConstraint mCns{this};
  uConstraint* mpPrevCns = nullptr;
  uConstraint* mpNextCns = nullptr;
  uModel::Joint* mpParentJnt = nullptr;
  u32 mPri = DEFAULT_PRI;
  // Weak: the model may be deleted while a constraint on a line that does
  // not move still holds it. mHasModel tells an emptied reference from none.
  cUnitRef<uModel> mpModel;
  bool mHasModel = false;
};
