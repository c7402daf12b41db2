#pragma once
// A collision node: an owned array of geometry holders of one element class
// and the union of their boxes. The node takes no locks; the collider reads
// it from job threads only while nothing changes it.
#include "engine/collision/cGeometry.h"
#include "engine/geometry/KxCollisionUtil.h"

namespace nCollision {

class cCollisionNode : public cObjectBase {
  KX_DECLARE_DTI(cCollisionNode)
 public:
  cCollisionNode() : cCollisionNode(&cGeometry::DTI) {}
  // A class that is not a geometry holder leaves the node without one.
  explicit cCollisionNode(const KxDTI* elementClass);
  ~cCollisionNode() override;
  cCollisionNode(const cCollisionNode&) = delete;
  cCollisionNode& operator=(const cCollisionNode&) = delete;

  void registerProperties(KxPropertyList* list) override;
  // A failed element read fails the node and leaves it empty.
  bool readBinary(KxStreamReader* reader, KxStream* stream) override;
  bool writeBinary(KxStreamWriter* writer, KxStream* stream) override;
  void update() override;
  // copyFrom (false, true) from another node.
  void copy(const cObjectBase* other) override;

  virtual void copyFrom(const cCollisionNode* other, bool keepElementClass, bool deep);  // slot 12
  virtual void resetSetup() { mSetupDone = false; }                                     // slot 13
  virtual void runSetup() {}                                                            // slot 14
  // The geometry goes to a new element by its setGeometry (SET_COPY copies);
  // the first empty slot takes it, else it is appended. -1 when no element
  // can be made.
  virtual s32 addGeometry(KxGeometry* geometry, u32 flags);                // slot 15
  // An index without an element adds as addGeometry does.
  virtual s32 setGeometry(KxGeometry* geometry, u32 index, u32 flags);     // slot 16
  // Into an empty slot, else the elements from the index on move up.
  virtual s32 insertGeometry(KxGeometry* geometry, u32 index, u32 flags);  // slot 17
  virtual KxGeometry* getGeometry(u32 index) const;                        // slots 18, 19
  // Compacting drops the slot; otherwise the slot stays, empty.
  virtual bool removeGeometry(u32 index, bool compact);                    // slot 20
  virtual void clearGeometry();                                            // slot 21
  virtual void setupElement(u32) {}                                        // slot 23

  cGeometry* getElement(u32 index) const;
  u32 getGeometryNum() const { return GeometryArray.length(); }
  // The box from every element's updateAABB, active or not.
  void updateBoundingAABB();
  const KxAABB& getBoundingAABB() const { return BoundingAABB; }
  // False once the setup has run; otherwise true, and `mark` records the run.
  bool isSetupPending(bool mark);
  const KxDTI* getEditDTI() const { return mpEditDTI; }
  void setEditDTI(const KxDTI* elementClass);

  const KxDTI* mpEditDTI = nullptr;
  KxCollisionUtil::KxArrayEx GeometryArray;
  KxAABB BoundingAABB{KxVector3(0, 0, 0), KxVector3(1, 1, 1)};
  KxColor mDebugColor{255, 0, 255, 255};
  bool mSetupDone = false;

 protected:
  // A new element of the element class; null without one.
  cGeometry* createElement() const;
  // The box that holds nothing: every union grows it.
  static KxAABB emptyAABB();
  static void growAABB(KxAABB* box, const KxAABB& by);

 private:
  const char* getEditDtiName() const;
};

}  // namespace nCollision
