#pragma once
// A "geo2" file: one array of shapes bound to the joints of a model, which
// the geometry units copy or reference, attach to a model and register with
// the collision system. The array can be switched on and off by a sequence
// bit of the model's motion. The file is an 8-byte header and an object file
// whose root is the resource; a read that fails keeps nothing.
#include "engine/collision/cCollisionNode.h"
#include "engine/collision/cGeometry.h"
#include "engine/core/KxMath.h"
#include "engine/core/cResource.h"
#include "engine/framework/cUnitRef.h"
#include "engine/model/uModel.h"

class rGeometry2Group;

class rGeometry2 : public cResource {
  KX_DECLARE_DTI(rGeometry2)
 public:
  static constexpr u32 MAGIC = 0x326F6567;  // "geo2"
  static constexpr u32 VERSION = 201032100;

  // A joint-bound shape: Geometry in joint space, mpAttachGeometry the same
  // shape carried into world space by the attach mode.
  class cGeometry : public nCollision::cGeometry {
    KX_DECLARE_DTI(cGeometry)
   public:
    // mAttachMode: the model's transform, a joint's position, a joint's matrix;
    // any other value leaves the shape local.
    enum : u8 { ATTACH_MODEL = 0, ATTACH_POSITION = 1, ATTACH_MATRIX = 2 };

    cGeometry() = default;
    ~cGeometry() override;

    void registerProperties(KxPropertyList* list) override;
    bool readBinary(KxStreamReader* reader, KxStream* stream) override;
    bool writeBinary(KxStreamWriter* writer, KxStream* stream) override;
    void update() override;
    void copy(const nCollision::cObjectBase* other) override;
    void setActive(bool active) override;
    void updateAABB() override;
    void onGeometryChanged() override;
    void setGeometryType(u32 type) override;

    // The identity, the model's own transform or a joint's world matrix.
    KxMatrix getJointMatrix(u8 jointNo) const;
    // The largest axis of the model's scale; 1 without a model or Scale.
    f32 getScaleFactor() const;
    KxVector3 getScaleVector() const;

    // World shapes: a default for another type, and the setters do nothing then.
    KxSphere getWorldSphere() const;
    void setWorldSphere(const KxSphere& sphere);
    KxCapsule getWorldCapsule() const;
    void setWorldCapsule(const KxCapsule& capsule);
    KxOBB getWorldOBB() const;
    void setWorldOBB(const KxOBB& box);
    KxCylinder getWorldCylinder() const;
    void setWorldCylinder(const KxCylinder& cylinder);
    // p0, p1 and radius of the swept sphere.
    KxCapsule getWorldSweptSphere() const;
    void setWorldSweptSphere(const KxCapsule& swept);

    // The world copy made from the local shape; needs only a geometry.
    void updateAttachGeometry();
    void resetSweep();

    void setAttachModel(uModel* model) { mpAttachModel = model; }
    uModel* getAttachModel() const { return mpAttachModel.get(); }
    KxGeometry* getAttachGeometry() const { return mpAttachGeometry; }
    KxObject* getAddonObject() const { return mpAddonObject; }
    void setAddonObject(KxObject* object);

    KxGeometry* mpAttachGeometry = nullptr;
    u8 mAttachMode = 0;
    u8 mJointNo0 = 255;
    u8 mJointNo1 = 255;
    bool Scale = true;
    KxObject* mpAddonObject = nullptr;
    cUnitRef<uModel> mpAttachModel;
    KxVector3 mBeforeAttachPos0;

   private:
    void remakeAttachGeometry();
    // Whether the world shape is the local one carried by a model.
    bool isCarried() const { return mpAttachModel.get() != nullptr; }
    KxVector3 toWorld(const KxVector3& p, const KxMatrix& m) const;
    KxVector3 toLocal(const KxVector3& p, const KxMatrix& m, const KxVector3& current) const;
    KxObject* getAttachGeometryObject() const;
    KxObject* getAttachModelObject() const;
    KxSphere getWorldSweptSphereAsSphere() const;
    void setWorldSweptSphereAsSphere(const KxSphere& sphere);
    u8 getAttachMode() const { return mAttachMode; }
    void setAttachMode(u8 v) { mAttachMode = v; }
    u8 getJoint0() const { return mJointNo0; }
    void setJoint0(u8 v) { mJointNo0 = v; }
    u8 getJoint1() const { return mJointNo1; }
    void setJoint1(u8 v) { mJointNo1 = v; }
  };

  // The array of shapes, a collision node of rGeometry2::cGeometry elements.
  class cGeometryArray : public nCollision::cCollisionNode {
    KX_DECLARE_DTI(cGeometryArray)
   public:
    cGeometryArray();
    ~cGeometryArray() override;

    void registerProperties(KxPropertyList* list) override;
    bool readBinary(KxStreamReader* reader, KxStream* stream) override;
    bool writeBinary(KxStreamWriter* writer, KxStream* stream) override;
    // The sequence gate, then the node update.
    void update() override;
    // copyFrom (false, true).
    void copy(const nCollision::cObjectBase* other) override;
    void copyFrom(const nCollision::cCollisionNode* other, bool keepElementClass, bool deep) override;
    // Waking refreshes every element's world copy first.
    void setActive(bool active) override;

    // Stored and given to every element; nothing is refreshed.
    void setAttachModel(uModel* model);
    uModel* getAttachModel() const { return mpAttachModel.get(); }
    void resetSweepAll();
    KxObject* getAddonObject() const { return mpAddonObject; }
    void setAddonObject(KxObject* object);
    cGeometry* getGeometryElement(u32 index) const { return kxCast<cGeometry>(getElement(index)); }
    KxGeometry* getElementGeometry(u32 index) const;
    KxGeometry* getElementAttachGeometry(u32 index) const;
    KxObject* getElementAddonObject(u32 index) const;

    KxObject* mpAddonObject = nullptr;
    cUnitRef<uModel> mpAttachModel;
    bool mFlgEnableSequence = false;
    u8 mMotionListIndex = 0;
    u8 mSequenceIndex = 0;
    u8 mTargetSequenceBitIndex = 0;
    u32 mLastMotionNo = 0xFFFF;
    s32 mLastFrame = 0;

   private:
    void updateSequence();
  };

  rGeometry2();
  ~rGeometry2() override;

  void registerProperties(KxPropertyList* list) override;
  const char* getExtension() const override { return "geo2"; }
  bool load(KxStream* stream) override;
  bool save(KxStream* stream) override;
  bool unload() override;
  void clear() override { unload(); }

  cGeometryArray* getGeometryArray() const { return mpGeometry; }
  // Takes ownership; the old array is deleted.
  void setGeometryArray(cGeometryArray* array);
  u32 getGeometryNum() const { return mpGeometry ? mpGeometry->getGeometryNum() : 0; }
  bool hasParentResource() const { return mpParentResource != nullptr; }
  rGeometry2Group* getParentResource() const { return mpParentResource; }
  void setParentResource(rGeometry2Group* group) { mpParentResource = group; }
  // After a read: the array and its elements are of this file's classes.
  bool holdsOwnClasses() const;

  u32 mMagic = 0;
  u32 mVersion = 0;
  cGeometryArray* mpGeometry = nullptr;
  rGeometry2Group* mpParentResource = nullptr;

 private:
  KxObject* getGeometryObject() const { return mpGeometry; }
  void setGeometryObject(KxObject* object);
  cResource* getParentObject() const;
  void setParentObject(cResource* resource);
  // Set by a read that met an array of another class.
  bool mForeign = false;
};

namespace nGeometry2 {
// The 8-byte header; false when the stream ends first.
bool readHeader(KxStream* stream, u32* magic, u32* version);
bool writeHeader(KxStream* stream, u32 magic, u32 version);
// The object file after the header, with the resource as its root (kind 0).
bool readObjectFile(KxStream* stream, KxObject* root);
bool writeObjectFile(KxStream* stream, KxObject* root, const KxDTI* rootClass);
// Whether every object reached from the root through the entries that own
// what they hold is reached once. An object file may name one object in two
// such places (or the root inside itself): the later holds are let go, so the
// graph deletes each object once. Where a holder is of a class these files
// do not know, `abandon` is set: the graph must be left, not deleted.
bool ownsEachOnce(KxObject* root, bool* abandon);
}  // namespace nGeometry2
