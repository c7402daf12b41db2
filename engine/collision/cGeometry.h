#pragma once
// The geometry holder of the collision object model, and the geometry with
// user data that collision nodes hold by default.
#include "engine/collision/cObjectBase.h"
#include "engine/core/KxShape.h"

class KxGeometry;

namespace nCollision {

// The 32-byte box of the binary forms: min x, y, z, w then max x, y, z, w.
// False when the stream ends first.
bool readBinaryAABB(KxStreamReader* reader, KxAABB* box);
void writeBinaryAABB(KxStreamWriter* writer, const KxAABB& box);

class cGeometry : public cObjectBase {
  KX_DECLARE_DTI(cGeometry)
 public:
  // setGeometry flags.
  enum : u32 { SET_COPY = 0x1 };

  cGeometry() = default;
  ~cGeometry() override;
  cGeometry(const cGeometry&) = delete;
  cGeometry& operator=(const cGeometry&) = delete;

  void registerProperties(KxPropertyList* list) override;
  bool readBinary(KxStreamReader* reader, KxStream* stream) override;
  bool writeBinary(KxStreamWriter* writer, KxStream* stream) override;
  void update() override;
  void copy(const cObjectBase* other) override;

  virtual void updateAABB();                  // slot 12
  virtual void onGeometryChanged() {}         // slot 13
  virtual void setGeometryType(u32 type);     // slot 14

  // Null releases the geometry. SET_COPY: this object ends owning a copy;
  // otherwise it refers to `geometry` without owning it.
  void setGeometry(KxGeometry* geometry, u32 flags);
  // Drops the geometry, deleting it when owned; LocalAllocate is cleared.
  void releaseGeometry();
  KxGeometry* getGeometry() const { return Geometry; }
  // The shape code of the geometry, 0 without one.
  u32 getGeometryTypeCode() const;

  KxGeometry* Geometry = nullptr;
  bool LocalAllocate = false;
  KxAABB GeometryAABB;

 protected:
  // The base entries with the flags of the "Geometry" entry given; subclasses
  // list them inside their own.
  void registerGeometryProperties(KxPropertyList* list, u16 typeFlags, u16 geometryFlags);
  // setGeometry took a geometry by reference; onGeometryChanged is not called then.
  virtual void onGeometryReferenced() {}
  // The box of a sphere, capsule or swept sphere worked out from its shape
  // (tighter than the shape's own box); false for any other type.
  static bool roundShapeAABB(const KxGeometry* shape, KxAABB* box);
  // Stores the box with its pad words cleared, as the broad phase compares them.
  void setGeometryAABB(KxAABB box);

 private:
  // The "Geometry" entry's setter: an object file's geometry is adopted only
  // by an owning object; any other is deleted, as nobody else holds it.
  void setGeometryFromFile(KxObject* object);
  KxObject* getGeometryObject() const;
  u32 getTypeProperty() const { return getGeometryTypeCode(); }
  void setTypeProperty(u32 type) { setGeometryType(type); }
};

class cGeometryExpansion : public cGeometry {
  KX_DECLARE_DTI(cGeometryExpansion)
 public:
  cGeometryExpansion() = default;
  ~cGeometryExpansion() override;

  void registerProperties(KxPropertyList* list) override;
  bool readBinary(KxStreamReader* reader, KxStream* stream) override;
  bool writeBinary(KxStreamWriter* writer, KxStream* stream) override;
  // Takes the other's user object without ownership: only its owner deletes it.
  void copy(const cObjectBase* other) override;

  // Replaces the user object, deleting the old one when AutoDelete is set.
  void setUserPtr(KxObject* object);
  KxObject* getUserPtr() const { return mpUserPtr; }
  // Refers to another holder's user object without owning it.
  void shareUserPtr(KxObject* object);
  // Whether this object deletes its user object.
  bool ownsUserPtr() const { return !mUserPtrShared && (AutoDelete || mUserPtrMade); }

  u32 Attribute = 0xFFFFFFFF;
  u32 UserID = 0;
  KxObject* mpUserPtr = nullptr;
  bool AutoDelete = false;

 private:
  void deleteUserPtr();
  u32 getUserPtrAddr() const { return u32(reinterpret_cast<uintptr_t>(mpUserPtr)); }
  KxObject* getUserPtrObject() const { return mpUserPtr; }

  // Set by copy: the pointer belongs to the object it was copied from.
  bool mUserPtrShared = false;
  // Set by a read: nobody else holds what the stream made, whatever AutoDelete says.
  bool mUserPtrMade = false;
};

}  // namespace nCollision
