/*
 * Builds collision shapes that follow a model's joints, and loads and saves them as a resource: a
 * two-word header, then an object file whose registered properties fill the resource. The resource
 * owns one array, the array holds elements, and an element keeps a local shape, a world copy of it
 * and an optional add-on object. On update the array first sets its active flag from a motion
 * sequence bit, then the elements carry their local shape through the joint matrices into the
 * world copy, from which the bounding box is made. Swept spheres also depend on the order of
 * updates, because each sweep starts where the last one ended. After a load, ownership is checked
 * before anything is deleted, since a file can name the same object twice.
 */
#include "engine/collision/rGeometry2.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_set>

#include "engine/collision/cGeometryJointGroup.h"
#include "engine/collision/nCollisionMath.h"
#include "engine/collision/nCollisionObject.h"
#include "engine/collision/rGeometry2Group.h"
#include "engine/core/KxArray.h"
#include "engine/core/KxPropertyList.h"
#include "engine/core/KxSerializer.h"
#include "engine/core/KxStream.h"
#include "engine/core/KxStreamReader.h"
#include "engine/core/KxStreamWriter.h"
#include "engine/geometry/KxGeometry.h"
#include "engine/model/uModel.h"

KX_DEFINE_DTI(rGeometry2, cResource, 0);
KX_DEFINE_DTI_NAMED(rGeometry2::cGeometry, "rGeometry2::cGeometry", nCollision::cGeometry, 0);
KX_DEFINE_DTI_NAMED(rGeometry2::cGeometryArray, "rGeometry2::cGeometryArray", nCollision::cCollisionNode, 0);

namespace {

constexpr u32 kResourceAttr = 22;

using nCollisionMath::inverseOf;
using nCollisionMath::maxOf;
using nCollisionMath::minOf;
using nCollisionMath::rowOf;
using nCollisionMath::setRow;
using nCollisionMath::unscale;

// A frame as a whole frame number, clamped so a broken frame never overflows.
s32 wholeFrame(f32 frame) {
  // The negated test is also true for NaN, which gives 0; anything else that lands here gives the
  // lowest s32. 2147483520 is the largest f32 below 2^31, so every frame that gets past both tests
  // fits an s32. Truncation goes toward zero: 12.9 gives 12 and -3.7 gives -3.
  if (!(frame > -2147483520.0f)) return frame != frame ? 0 : -2147483647 - 1;
  if (frame >= 2147483520.0f) return 2147483647;
  return s32(std::trunc(frame));
}

// The header kind of an add-on object's file: its first property's value
// when that is a u16 named "ver".
u16 addonKind(KxObject* object) {
  KxPropertyList list;
  object->registerProperties(&list);
  const KxProperty* first = list.getFirst();
  // Only the first entry counts: a "ver" further down the list, or of another type, gives kind 0.
  // The low byte of the type word is the type code, hence the mask.
  if (!first || (first->getType() & 0xff) != KX_PROP_U16 || !first->getName() ||
      std::strcmp(first->getName(), "ver") != 0)
    return 0;
  return first->getU16();
}

// The add-on object after a binary form: its class id and, when not 0, its
// own object file. Reading fails on an unknown class or a broken file.
bool readAddon(KxStreamReader* reader, KxStream* stream, KxObject** out) {
  if (!reader->hasBytes(4)) return false;
  const u32 id = reader->readU32();
  // Id 0 means no add-on and counts as success. The out pointer is left alone, so callers clear it
  // before they call.
  if (!id) return true;
  const KxDTI* record = KxDTI::findById(id);
  // The id comes from the file, so the class must derive from KxObject and be creatable before an
  // instance is made. The stream is needed because the object file is read from it directly, not
  // through the reader.
  if (!record || !record->isCreatableAs(KxObject::DTI) || !record->canCreate() || !stream) return false;
  KxObject* made = record->newInstance();
  if (!made) return false;
  // The object file follows at the reader's logical position.
  reader->seek(0, 1);
  KxSerializer serializer(KxSerializer::OBJECT_MAX);
  // The kind is taken from the new object before loading, so it is the value its constructor gave
  // "ver". On failure the object is deleted here and the caller's pointer stays as it was.
  if (!serializer.loadXfs(stream, addonKind(made), made, nullptr)) {
    delete made;
    return false;
  }
  *out = made;
  return true;
}

// Mirror of readAddon: the class id first, then the object file if there is an add-on. A change to
// one needs the same change to the other.
bool writeAddon(KxStreamWriter* writer, KxStream* stream, KxObject* addon) {
  writer->writeDTI(addon ? addon->getDTI() : nullptr);
  if (!addon) return !writer->isFailed();
  // The serializer writes to the stream itself, so whatever the writer still holds must go out
  // first, or the object file would land ahead of its own class id.
  writer->flush();
  if (writer->isFailed() || !stream) return false;
  KxSerializer serializer(KxSerializer::OBJECT_MAX);
  return serializer.saveXfs(stream, addonKind(addon), addon, KxSerializer::MODE_NO_REFERENCES, nullptr);
}

// Ours deleted, kept (values copied) or replaced to match the other's.
void copyAddon(KxObject** mine, KxObject* theirs) {
  if (!theirs) {
    delete *mine;
    *mine = nullptr;
  } else if (*mine && (*mine)->getDTI() == theirs->getDTI()) {
    // With equal classes the existing object is kept and only its values change, so pointers to it
    // stay good.
    nCollision::copyObject(theirs, *mine, false, 0);
  } else {
    // Reached when there is no add-on yet or its class differs; deleting null does nothing.
    delete *mine;
    *mine = nCollision::cloneObject(theirs);
  }
}

// An add-on object's entries, shown with its holder and stored only with the object.
void listAddon(KxPropertyList* list, KxObject* addon) {
  if (!addon) return;
  KxPropertyList own;
  addon->registerProperties(&own);
  // Copying starts after the newest entry, and each copy becomes the next anchor, which keeps the
  // add-on's entries in their own order behind the holder's.
  KxProperty* anchor = list->getNewest();
  for (const KxProperty* e = own.getFirst(); e; e = e->getNewer()) {
    KxProperty* copied = list->copyProperty(e, anchor);
    if (!copied) break;
    // Without these flags the add-on's values would be stored once with the holder and again with
    // the object. walkOwned skips flagged entries too, so the add-on's children are not counted as
    // held twice.
    copied->setFlags(u16(copied->getFlags() | KX_PROP_NO_FILE | KX_PROP_NO_SAVE));
    anchor = copied;
  }
}

}  // namespace

// ================================================================== header and object file

namespace nGeometry2 {

bool readHeader(KxStream* stream, u32* magic, u32* version) {
  u32 head[2] = {0, 0};
  // Both words are read in one go; on a null stream or a short read the outputs keep their old
  // values.
  if (!stream || !stream->readExact(head, sizeof head)) return false;
  *magic = head[0];
  *version = head[1];
  return true;
}

bool writeHeader(KxStream* stream, u32 magic, u32 version) {
  const u32 head[2] = {magic, version};
  // A partial write counts as failure: all 8 bytes must go out.
  return stream && stream->write(head, sizeof head) == sizeof head;
}

bool readObjectFile(KxStream* stream, KxObject* root) {
  KxSerializer serializer(KxSerializer::OBJECT_MAX);
  // The file is read into the given root rather than into a new object, with kind 0.
  // writeObjectFile passes the same kind, and the two have to agree.
  return serializer.loadXfs(stream, 0, root, nullptr) != nullptr;
}

bool writeObjectFile(KxStream* stream, KxObject* root, const KxDTI* rootClass) {
  KxSerializer serializer(KxSerializer::OBJECT_MAX);
  return serializer.saveXfs(stream, 0, root, KxSerializer::MODE_NORMAL, rootClass);
}

namespace {

// Limit on the recursion in walkOwned. The root is depth 0, so objects at depth 64 are still
// walked and one at 65 makes the walk fail.
constexpr u32 kOwnedDepthMax = 64;

// Lets go of a second owner's hold without deleting: false for an owner this
// file's classes do not know.
bool letGo(KxObject* owner, const char* name, u32 index) {
  // The members are cleared directly, not through their setters, because a setter such as
  // setAddonObject deletes the old object, which the first owner still holds. The index matters
  // only for arrays.
  const bool isArray = std::strcmp(name, "mpArray") == 0;
  if (auto* a = kxCast<KxArray>(owner); a && isArray) {
    a->setElement(nullptr, index);
    return true;
  }
  if (std::strcmp(name, "Geometry") == 0) {
    if (auto* g = kxCast<nCollision::cGeometry>(owner)) {
      g->Geometry = nullptr;
      // The flag marks a shape as this element's own, so it goes together with the pointer.
      g->LocalAllocate = false;
      return true;
    }
  }
  const bool addon = std::strcmp(name, "mpAddonObject") == 0;
  const bool freeObject = std::strcmp(name, "mpFreeObject") == 0;
  // The comma expression clears the pointer and then returns true; the lines below work the same
  // way.
  if (auto* g = kxCast<rGeometry2::cGeometry>(owner); g && addon) return g->mpAddonObject = nullptr, true;
  if (auto* a = kxCast<rGeometry2::cGeometryArray>(owner); a && addon) return a->mpAddonObject = nullptr, true;
  if (auto* r = kxCast<rGeometry2>(owner); r && std::strcmp(name, "mpGeometry") == 0) return r->mpGeometry = nullptr, true;
  if (auto* j = kxCast<nCollision::cGeometryJoint>(owner); j && freeObject) return j->mpFreeObject = nullptr, true;
  if (auto* g = kxCast<nCollision::cGeometryJointGroup>(owner)) {
    if (freeObject) return g->mpFreeObject = nullptr, true;
    if (std::strcmp(name, "mpMotionSequenceSupport") == 0) return g->mpMotionSequenceSupport = nullptr, true;
  }
  return false;
}

// False when a second hold cannot be let go.
bool walkOwned(KxObject* object, std::unordered_set<const KxObject*>* seen, u32 depth, bool* twice) {
  // Walks depth first through the registered properties and notes each child in the seen set. The
  // first holder met keeps the object; later holders are made to let go. False ends the whole
  // walk, also when the nesting is too deep.
  if (depth > kOwnedDepthMax) return false;
  KxPropertyList list;
  object->registerProperties(&list);
  for (KxProperty* e = list.getFirst(); e; e = e->getNewer()) {
    const u32 type = e->getType() & 0xff;
    const u16 flags = e->getFlags();
    // Only what a file fills, and only where the entry owns it.
    if ((type != KX_PROP_CLASSREF && type != KX_PROP_CLASS) || (flags & (KX_PROP_NO_SAVE | KX_PROP_NO_FILE)) ||
        (type == KX_PROP_CLASSREF && (flags & KX_PROP_REFERENCE)))
      continue;
    const u32 count = e->isArray() ? e->getArrayCount() : 1;
    for (u32 i = 0; i < count; ++i) {
      // The index selects which element getClass returns; a single entry is treated as an array of
      // one.
      e->setIndex(i);
      KxObject* child = e->getClass();
      if (!child) continue;
      // The second member of the insert result is true only for an object not met before. One met
      // again is not walked again, so a cycle ends here.
      if (seen->insert(child).second) {
        if (!walkOwned(child, seen, depth + 1, twice)) return false;
      } else {
        *twice = true;
        if (!letGo(object, e->getName() ? e->getName() : "", i)) return false;
      }
    }
  }
  return true;
}

}  // namespace

// There are three outcomes. True means no object was held twice. False with abandon unset means
// second holds were found and all released, so the tree can be deleted normally. False with
// abandon set means the walk broke off and double holds may remain, so the tree must not be
// deleted.
bool ownsEachOnce(KxObject* root, bool* abandon) {
  std::unordered_set<const KxObject*> seen;
  bool twice = false;
  *abandon = false;
  if (!root) return true;
  // The root goes in first, so a child that points back to it counts as a second hold.
  seen.insert(root);
  if (!walkOwned(root, &seen, 0, &twice)) *abandon = true;
  return !twice && !*abandon;
}

}  // namespace nGeometry2

// ================================================================== rGeometry2::cGeometry

rGeometry2::cGeometry::~cGeometry() {
  // The world copy and the add-on belong to this element. The attached model does not and is not
  // deleted.
  delete mpAttachGeometry;
  delete mpAddonObject;
}

void rGeometry2::cGeometry::registerProperties(KxPropertyList* list) {
  // World values are computed from the local shape and the joints, so they are shown but not
  // saved. Setting one writes back into the local shape. Which entry appears depends on the
  // current shape type, so a list made before a type change no longer fits.
  constexpr u16 kView = KX_PROP_ACCESSOR | KX_PROP_NO_SAVE;
  switch (getGeometryTypeCode()) {
    case KX_GEOM_SPHERE:
      list->addAccessor<KX_PROP_SPHERE>("WorldGeometry[Sphere]", this, &cGeometry::getWorldSphere,
                                        &cGeometry::setWorldSphere, kView);
      break;
    case KX_GEOM_CAPSULE:
      list->addAccessor<KX_PROP_CAPSULE>("WorldGeometry[Capsule]", this, &cGeometry::getWorldCapsule,
                                         &cGeometry::setWorldCapsule, kView);
      break;
    case KX_GEOM_OBB:
      list->addAccessor<KX_PROP_OBB>("WorldGeometry[OBB]", this, &cGeometry::getWorldOBB, &cGeometry::setWorldOBB,
                                     kView);
      break;
    case KX_GEOM_CYLINDER:
      list->addAccessor<KX_PROP_CYLINDER>("WorldGeometry[Cylinder]", this, &cGeometry::getWorldCylinder,
                                          &cGeometry::setWorldCylinder, kView);
      break;
    case KX_GEOM_LINE_SWEPT_SPHERE:
      list->addAccessor<KX_PROP_SPHERE>("WorldGeometry[SweptSphere]", this, &cGeometry::getWorldSweptSphereAsSphere,
                                        &cGeometry::setWorldSweptSphereAsSphere, kView);
      break;
    default: break;
  }
  list->addField<KX_PROP_BOOL>("Scale", this, &Scale);
  list->addField<KX_PROP_U8>("mAttachMode", this, &mAttachMode);
  list->addField<KX_PROP_U8>("mJointNo0", this, &mJointNo0);
  list->addField<KX_PROP_U8>("mJointNo1", this, &mJointNo1);
  // Not marked as unsaved, so the object file stores the add-on, and setAddonObject takes
  // ownership of it on load.
  list->addAccessor<KX_PROP_CLASSREF>("mpAddonObject", this, &cGeometry::getAddonObject, &cGeometry::setAddonObject,
                                      KX_PROP_TOOL_0004);
  registerGeometryProperties(list, KX_PROP_NO_SAVE, 0);
  // No setter, so the entry is read-only. The world copy can be rebuilt from Geometry, hence it is
  // not saved, and the flag also keeps it out of the ownership walk.
  list->addAccessor<KX_PROP_CLASSREF>("mpAttachGeometry", this, &cGeometry::getAttachGeometryObject, nullptr,
                                      KX_PROP_NO_SAVE);
  list->addAccessor<KX_PROP_CLASSREF>("mpAttachModel", this, &cGeometry::getAttachModelObject, nullptr,
                                      KX_PROP_REFERENCE | KX_PROP_NO_SAVE);
  list->addField<KX_PROP_VECTOR3>("mBeforeAttachPos0", this, &mBeforeAttachPos0, KX_PROP_NO_FILE);
  list->addAccessor<KX_PROP_U8>("Attach", this, &cGeometry::getAttachMode, &cGeometry::setAttachMode,
                                KX_PROP_NO_SAVE);
  list->addAccessor<KX_PROP_U8>("Jnt0", this, &cGeometry::getJoint0, &cGeometry::setJoint0, KX_PROP_NO_SAVE);
  list->addAccessor<KX_PROP_U8>("Jnt1", this, &cGeometry::getJoint1, &cGeometry::setJoint1, KX_PROP_NO_SAVE);
  listAddon(list, mpAddonObject);
}

KxObject* rGeometry2::cGeometry::getAttachGeometryObject() const { return mpAttachGeometry; }

KxObject* rGeometry2::cGeometry::getAttachModelObject() const { return mpAttachModel.get(); }

void rGeometry2::cGeometry::setAddonObject(KxObject* object) {
  // Setting the object already held must do nothing, or it would be deleted and then kept.
  // Otherwise the element takes over the new object and deletes the old one.
  if (object == mpAddonObject) return;
  delete mpAddonObject;
  mpAddonObject = object;
}

KxSphere rGeometry2::cGeometry::getWorldSweptSphereAsSphere() const {
  const KxCapsule swept = getWorldSweptSphere();
  // A sweep is shown as the sphere at its end point p1, the current position.
  return KxSphere{swept.p1.x, swept.p1.y, swept.p1.z, swept.r};
}

void rGeometry2::cGeometry::setWorldSweptSphereAsSphere(const KxSphere& sphere) {
  const KxVector3 c(sphere.x, sphere.y, sphere.z);
  // Both ends get the same centre, which makes a sweep of zero length.
  setWorldSweptSphere(KxCapsule{c, c, sphere.r});
}

// ------------------------------------------------------------------ joints and scale

KxMatrix rGeometry2::cGeometry::getJointMatrix(u8 jointNo) const {
  // Without a model, and for modes numbered above ATTACH_MATRIX, the result is identity, so
  // callers can use it unchecked.
  uModel* model = mpAttachModel.get();
  if (!model || mAttachMode > ATTACH_MATRIX) return KxMatrix::IDENTITY;
  if (mAttachMode == ATTACH_MODEL) {
    // Rotation comes from the quaternion and only the position row from the world matrix, so the
    // scale in that matrix is not taken along. The shape getters apply scale on their own through
    // getScaleFactor or getScaleVector.
    KxMatrix m = uCoord::quatToMatrix(model->mQuat);
    setRow(&m, 3, rowOf(model->getWorldMatrix(), 3));
    m.m[3][3] = 1.0f;
    return m;
  }
  // The joint number is not an index into the joints; it is looked up in the model's joint map
  // first.
  const u8* map = model->getJointMap();
  if (!map || model->getJointNum() == 0) return KxMatrix::IDENTITY;
  // Entry 255, or one past the joint count, is no joint.
  const cModelJoint* joint = model->getJoint(map[jointNo]);
  return joint ? joint->getWorldMatrix() : KxMatrix::IDENTITY;
}

f32 rGeometry2::cGeometry::getScaleFactor() const {
  const uModel* model = mpAttachModel.get();
  if (!model || !Scale) return 1.0f;
  // Spheres, capsules and cylinders have a single radius, so the largest axis is used: a scale of
  // (1, 2, 3) turns radius 0.5 into 1.5.
  return std::max({model->mScale.x, model->mScale.y, model->mScale.z});
}

KxVector3 rGeometry2::cGeometry::getScaleVector() const {
  const uModel* model = mpAttachModel.get();
  if (!model || !Scale) return KxVector3::ONE;
  // Boxes scale per axis: a scale of (1, 2, 3) turns the extent (1, 1, 1) into (1, 2, 3).
  return KxVector3(model->mScale.x, model->mScale.y, model->mScale.z);
}

KxVector3 rGeometry2::cGeometry::toWorld(const KxVector3& p, const KxMatrix& m) const {
  switch (mAttachMode) {
    case ATTACH_MODEL: case ATTACH_MATRIX: return m.transformCoord(p);
    // Position mode adds only the joint's translation and ignores its rotation. Modes not listed
    // leave the point as it is.
    case ATTACH_POSITION: return p + rowOf(m, 3);
    default: return p;
  }
}

KxVector3 rGeometry2::cGeometry::toLocal(const KxVector3& p, const KxMatrix& m, const KxVector3& current) const {
  // Inverse of toWorld for the same mode and matrix. Modes not listed return the current local
  // point, so a setter then leaves it unchanged.
  switch (mAttachMode) {
    case ATTACH_MODEL: case ATTACH_MATRIX: return inverseOf(m).transformCoord(p);
    case ATTACH_POSITION: return p - rowOf(m, 3);
    default: return current;
  }
}

// ------------------------------------------------------------------ world shapes

KxSphere rGeometry2::cGeometry::getWorldSphere() const {
  // Without a shape the getters return a small placeholder of size 0.1, and for a shape of another
  // type one of size 1.0, instead of failing.
  if (!Geometry) return KxSphere{0, 0, 0, 0.1f};
  if (Geometry->getType() != KX_GEOM_SPHERE) return KxSphere{0, 0, 0, 1.0f};
  const KxSphere local = static_cast<const KxGeomSphere*>(Geometry)->mSphere;
  if (!isCarried()) return local;
  // For example, in position mode with the joint at (0, 2, 0) and a scale factor of 2, a local
  // sphere at (1, 0, 0) with radius 0.5 becomes (1, 2, 0) with radius 1.0.
  const KxVector3 c = toWorld(KxVector3(local.x, local.y, local.z), getJointMatrix(mJointNo0));
  return KxSphere{c.x, c.y, c.z, local.r * getScaleFactor()};
}

void rGeometry2::cGeometry::setWorldSphere(const KxSphere& sphere) {
  // The world setters silently ignore a missing shape or one of another type; the type test also
  // has to come before the cast below.
  if (!Geometry || Geometry->getType() != KX_GEOM_SPHERE) return;
  KxSphere& local = static_cast<KxGeomSphere*>(Geometry)->mSphere;
  if (!isCarried()) {
    local = sphere;
    return;
  }
  // Takes the world value back by the same joint and scale that getWorldSphere uses, so the two
  // must change together.
  const KxVector3 c = toLocal(KxVector3(sphere.x, sphere.y, sphere.z), getJointMatrix(mJointNo0),
                              KxVector3(local.x, local.y, local.z));
  local = KxSphere{c.x, c.y, c.z, unscale(sphere.r, getScaleFactor(), local.r)};
}

KxCapsule rGeometry2::cGeometry::getWorldCapsule() const {
  if (!Geometry) return KxCapsule{KxVector3(), KxVector3(1, 1, 1), 0.1f};
  if (Geometry->getType() != KX_GEOM_CAPSULE) return KxCapsule{KxVector3(), KxVector3(1, 1, 1), 1.0f};
  KxCapsule c = static_cast<const KxGeomCapsule*>(Geometry)->mCapsule;
  if (!isCarried()) return c;
  // Each end follows its own joint, so the capsule changes length and direction when the two
  // joints move apart.
  c.p0 = toWorld(c.p0, getJointMatrix(mJointNo0));
  c.p1 = toWorld(c.p1, getJointMatrix(mJointNo1));
  c.r *= getScaleFactor();
  return c;
}

void rGeometry2::cGeometry::setWorldCapsule(const KxCapsule& capsule) {
  if (!Geometry || Geometry->getType() != KX_GEOM_CAPSULE) return;
  KxCapsule& local = static_cast<KxGeomCapsule*>(Geometry)->mCapsule;
  if (!isCarried()) {
    local = capsule;
    return;
  }
  local.p0 = toLocal(capsule.p0, getJointMatrix(mJointNo0), local.p0);
  local.p1 = toLocal(capsule.p1, getJointMatrix(mJointNo1), local.p1);
  local.r = unscale(capsule.r, getScaleFactor(), local.r);
}

KxOBB rGeometry2::cGeometry::getWorldOBB() const {
  KxOBB box;
  box.coord = KxMatrix::IDENTITY;
  if (!Geometry || Geometry->getType() != KX_GEOM_OBB) {
    const f32 e = Geometry ? 1.0f : 0.1f;
    box.extent = KxVector3(e, e, e);
    return box;
  }
  box = static_cast<const KxGeomOBB*>(Geometry)->mOBB;
  if (!isCarried()) return box;
  const KxVector3 sv = getScaleVector();
  // Only the extent takes the scale vector; the box's coordinate frame gets nothing but the joint
  // matrix or its position.
  box.extent = KxVector3(box.extent.x * sv.x, box.extent.y * sv.y, box.extent.z * sv.z);
  const KxMatrix m0 = getJointMatrix(mJointNo0);
  switch (mAttachMode) {
    case ATTACH_MODEL: case ATTACH_MATRIX: box.coord = box.coord * m0; break;
    case ATTACH_POSITION: setRow(&box.coord, 3, rowOf(box.coord, 3) + rowOf(m0, 3)); break;
    default: break;
  }
  return box;
}

void rGeometry2::cGeometry::setWorldOBB(const KxOBB& box) {
  if (!Geometry || Geometry->getType() != KX_GEOM_OBB) return;
  KxOBB& local = static_cast<KxGeomOBB*>(Geometry)->mOBB;
  if (!isCarried()) {
    local = box;
    return;
  }
  const KxMatrix m0 = getJointMatrix(mJointNo0);
  switch (mAttachMode) {
    // getWorldOBB computes local * joint, so multiplying by the inverse on the right gives local
    // back. Swapping the order would break the round trip.
    case ATTACH_MODEL: case ATTACH_MATRIX: local.coord = box.coord * inverseOf(m0); break;
    case ATTACH_POSITION:
      local.coord = box.coord;
      setRow(&local.coord, 3, rowOf(box.coord, 3) - rowOf(m0, 3));
      break;
    // Other modes keep the local frame, but the extent below is still written.
    default: break;
  }
  const KxVector3 sv = getScaleVector();
  local.extent = KxVector3(unscale(box.extent.x, sv.x, local.extent.x), unscale(box.extent.y, sv.y, local.extent.y),
                           unscale(box.extent.z, sv.z, local.extent.z));
}

KxCylinder rGeometry2::cGeometry::getWorldCylinder() const {
  if (!Geometry) return KxCylinder{KxVector3(), KxVector3(1, 1, 1), 0.1f};
  if (Geometry->getType() != KX_GEOM_CYLINDER) return KxCylinder{KxVector3(), KxVector3(1, 1, 1), 1.0f};
  KxCylinder c = static_cast<const KxGeomCylinder*>(Geometry)->mCylinder;
  if (!isCarried()) return c;
  // Both ends use joint 0, so unlike a capsule the cylinder moves as one piece and its second
  // joint number has no effect.
  const KxMatrix m0 = getJointMatrix(mJointNo0);
  c.p0 = toWorld(c.p0, m0);
  c.p1 = toWorld(c.p1, m0);
  c.r *= getScaleFactor();
  return c;
}

void rGeometry2::cGeometry::setWorldCylinder(const KxCylinder& cylinder) {
  if (!Geometry || Geometry->getType() != KX_GEOM_CYLINDER) return;
  KxCylinder& local = static_cast<KxGeomCylinder*>(Geometry)->mCylinder;
  if (!isCarried()) {
    local = cylinder;
    return;
  }
  const KxMatrix m0 = getJointMatrix(mJointNo0);
  local.p0 = toLocal(cylinder.p0, m0, local.p0);
  local.p1 = toLocal(cylinder.p1, m0, local.p1);
  local.r = unscale(cylinder.r, getScaleFactor(), local.r);
}

KxCapsule rGeometry2::cGeometry::getWorldSweptSphere() const {
  if (!Geometry) return KxCapsule{KxVector3(), KxVector3(1, 1, 1), 0.1f};
  if (Geometry->getType() != KX_GEOM_LINE_SWEPT_SPHERE) return KxCapsule{KxVector3(), KxVector3(1, 1, 1), 1.0f};
  KxCapsule c = static_cast<const KxGeomLineSweptSphere*>(Geometry)->mCapsule;
  if (!isCarried()) return c;
  // In these modes the sweep starts at the remembered world position, not at the stored p0.
  // updateAttachGeometry and resetSweep set that position, so the result depends on which of them
  // ran last.
  if (mAttachMode <= ATTACH_MATRIX) c.p0 = mBeforeAttachPos0;
  c.p1 = toWorld(c.p1, getJointMatrix(mJointNo0));
  c.r *= getScaleFactor();
  return c;
}

void rGeometry2::cGeometry::setWorldSweptSphere(const KxCapsule& swept) {
  if (!Geometry || Geometry->getType() != KX_GEOM_LINE_SWEPT_SPHERE) return;
  KxCapsule& local = static_cast<KxGeomLineSweptSphere*>(Geometry)->mCapsule;
  if (!isCarried()) {
    local = swept;
    return;
  }
  if (mAttachMode <= ATTACH_MATRIX) {
    const KxVector3 p = toLocal(swept.p1, getJointMatrix(mJointNo0), local.p1);
    local.p0 = local.p1 = p;
    mBeforeAttachPos0 = p;
  }
  local.r = unscale(swept.r, getScaleFactor(), local.r);
}

// ------------------------------------------------------------------ the world copy

void rGeometry2::cGeometry::remakeAttachGeometry() {
  // The old copy goes first, so an element without a shape ends with no world copy. A new copy has
  // the class of Geometry and holds local values until updateAttachGeometry fills in world values.
  // It can stay null if no instance is made, which callers check.
  delete mpAttachGeometry;
  mpAttachGeometry = nullptr;
  if (!Geometry) return;
  mpAttachGeometry = static_cast<KxGeometry*>(Geometry->getDTI()->newInstance());
  if (mpAttachGeometry) mpAttachGeometry->copy(Geometry);
}

void rGeometry2::cGeometry::onGeometryChanged() { remakeAttachGeometry(); }

void rGeometry2::cGeometry::setGeometryType(u32 type) {
  // An own shape of the same type is kept with its values. A shape that is not the element's own
  // is replaced even when the type matches, so that the element gets one of its own.
  if (LocalAllocate && Geometry && Geometry->getType() == type) return;
  releaseGeometry();
  Geometry = KxGeometry::createByType(type);
  // A type that yields no shape leaves Geometry null and the flag false.
  LocalAllocate = Geometry != nullptr;
  onGeometryChanged();
}

void rGeometry2::cGeometry::updateAttachGeometry() {
  if (!Geometry) return;
  // The casts below go by Geometry's type but write into the world copy, so the two must be of the
  // same class; otherwise the write would hit the wrong layout.
  if (!mpAttachGeometry || mpAttachGeometry->getDTI() != Geometry->getDTI()) remakeAttachGeometry();
  if (!mpAttachGeometry) return;
  switch (Geometry->getType()) {
    case KX_GEOM_SPHERE: static_cast<KxGeomSphere*>(mpAttachGeometry)->mSphere = getWorldSphere(); break;
    case KX_GEOM_CAPSULE: static_cast<KxGeomCapsule*>(mpAttachGeometry)->mCapsule = getWorldCapsule(); break;
    case KX_GEOM_OBB: static_cast<KxGeomOBB*>(mpAttachGeometry)->mOBB = getWorldOBB(); break;
    case KX_GEOM_CYLINDER: static_cast<KxGeomCylinder*>(mpAttachGeometry)->mCylinder = getWorldCylinder(); break;
    case KX_GEOM_LINE_SWEPT_SPHERE: {
      // Each refresh sweeps from the previous world end point to the new one.
      auto* world = static_cast<KxGeomLineSweptSphere*>(mpAttachGeometry);
      // This must come before getWorldSweptSphere, which reads the value as its start. If an
      // attached sphere's end was at x = 2 and the joint now puts it at 5, the sweep runs from 2
      // to 5, and a later move to 9 gives 5 to 9.
      mBeforeAttachPos0 = world->mCapsule.p1;
      world->mCapsule = getWorldSweptSphere();
      break;
    }
    // Other shape types are copied as they are and do not follow the model.
    default: mpAttachGeometry->copy(Geometry); break;
  }
}

void rGeometry2::cGeometry::resetSweep() {
  if (!Geometry || Geometry->getType() != KX_GEOM_LINE_SWEPT_SPHERE) return;
  if (!mpAttachGeometry || mpAttachGeometry->getDTI() != Geometry->getDTI()) remakeAttachGeometry();
  if (!mpAttachGeometry) return;
  KxCapsule now = getWorldSweptSphere();
  // A start equal to the end makes the sweep empty, so after a model jumps to a new place the next
  // update sweeps from there and not across the whole jump.
  now.p0 = now.p1;
  static_cast<KxGeomLineSweptSphere*>(mpAttachGeometry)->mCapsule = now;
  mBeforeAttachPos0 = now.p1;
}

void rGeometry2::cGeometry::updateAABB() {
  if (!Geometry) return;
  // The box is made from the world copy when there is one, and from the local shape otherwise.
  const KxGeometry* world = mpAttachGeometry ? mpAttachGeometry : Geometry;
  KxAABB box;
  // The shape's own getAABB is used only when roundShapeAABB does not handle the type.
  if (!roundShapeAABB(world, &box)) world->getAABB(&box);
  setGeometryAABB(box);
}

void rGeometry2::cGeometry::update() {
  // An inactive element keeps its last world copy and box. The order below matters, because
  // updateAABB reads the copy that updateAttachGeometry refreshes.
  if (!Geometry || !Active) return;
  updateAttachGeometry();
  updateAABB();
}

void rGeometry2::cGeometry::setActive(bool active) {
  // update skips sleeping elements, so their world copy goes stale. Refreshing it once on waking
  // also moves a swept sphere's end point to the present position, so the next update sweeps from
  // here and not from where the element fell asleep.
  const bool waking = active && !Active;
  Active = active;
  if (waking) updateAttachGeometry();
}

// ------------------------------------------------------------------ binary form and copies

bool rGeometry2::cGeometry::readBinary(KxStreamReader* reader, KxStream* stream) {
  // Cleared first because readAddon does not touch the pointer when the data holds no add-on. The
  // order of reading is base data, four bytes, add-on, as writeBinary puts them out.
  delete mpAddonObject;
  mpAddonObject = nullptr;
  if (!nCollision::cGeometry::readBinary(reader, stream)) return false;
  if (!reader->hasBytes(4)) return false;
  u8 b[4];
  reader->read(b, 4);
  mAttachMode = b[0];
  mJointNo0 = b[1];
  mJointNo1 = b[2];
  // Only the value 1 means true; any other byte reads as false.
  Scale = b[3] == 1;
  return readAddon(reader, stream, &mpAddonObject);
}

bool rGeometry2::cGeometry::writeBinary(KxStreamWriter* writer, KxStream* stream) {
  // Only the end point of a swept sphere is data; the sweep is made at run time.
  if (Geometry && Geometry->getType() == KX_GEOM_LINE_SWEPT_SPHERE) {
    KxCapsule& c = static_cast<KxGeomLineSweptSphere*>(Geometry)->mCapsule;
    // This changes the live local shape, not just the bytes written.
    c.p0 = c.p1;
  }
  if (!nCollision::cGeometry::writeBinary(writer, stream)) return false;
  const u8 b[4] = {mAttachMode, mJointNo0, mJointNo1, u8(Scale ? 1 : 0)};
  writer->write(b, 4);
  return writeAddon(writer, stream, mpAddonObject);
}

void rGeometry2::cGeometry::copy(const nCollision::cObjectBase* other) {
  // Has to pass before the cast to this class below.
  if (!isCopyable(other)) return;
  nCollision::cGeometry::copy(other);
  const auto* o = static_cast<const cGeometry*>(other);
  if (!o->Geometry) {
    delete mpAttachGeometry;
    mpAttachGeometry = nullptr;
  } else {
    const KxDTI* cls = o->Geometry->getDTI();
    // A world copy of the right class is reused; otherwise it is replaced by a new instance of the
    // other's shape class.
    if (!mpAttachGeometry || mpAttachGeometry->getDTI() != cls) {
      delete mpAttachGeometry;
      mpAttachGeometry = static_cast<KxGeometry*>(cls->newInstance());
    }
    // The other element's world values are preferred, so the copy stands where the original does;
    // its local shape is the fallback.
    if (mpAttachGeometry) mpAttachGeometry->copy(o->mpAttachGeometry ? o->mpAttachGeometry : o->Geometry);
  }
  mAttachMode = o->mAttachMode;
  mJointNo0 = o->mJointNo0;
  mJointNo1 = o->mJointNo1;
  Scale = o->Scale;
  copyAddon(&mpAddonObject, o->mpAddonObject);
  // The model is shared, not cloned: both elements follow the same one afterwards.
  mpAttachModel = o->mpAttachModel;
}

// ================================================================== rGeometry2::cGeometryArray

rGeometry2::cGeometryArray::cGeometryArray() : nCollision::cCollisionNode(&cGeometry::DTI) {
  // A file may put only this array's own element class in it.
  GeometryArray.setElementBase(&cGeometry::DTI);
  GeometryArray.getElementDTI().setTargetDTI(&cGeometry::DTI);
}

rGeometry2::cGeometryArray::~cGeometryArray() {
  delete mpAddonObject;
  mpAddonObject = nullptr;
}

void rGeometry2::cGeometryArray::registerProperties(KxPropertyList* list) {
  nCollision::cCollisionNode::registerProperties(list);
  list->addAccessor<KX_PROP_CLASSREF>("mpAddonObject", this, &cGeometryArray::getAddonObject,
                                      &cGeometryArray::setAddonObject, KX_PROP_TOOL_0004);
  list->addField<KX_PROP_BOOL>("mFlgEnableSequence", this, &mFlgEnableSequence);
  list->addField<KX_PROP_U8>("mMotionListIndex", this, &mMotionListIndex);
  list->addField<KX_PROP_U8>("mSequenceIndex", this, &mSequenceIndex);
  list->addField<KX_PROP_U8>("mTargetSequenceBitIndex", this, &mTargetSequenceBitIndex);
  // These four entries show the same fields as the four above under second names, and are not
  // saved so that each value is stored once.
  list->addField<KX_PROP_BOOL>("UseSequence", this, &mFlgEnableSequence, KX_PROP_NO_SAVE);
  list->addField<KX_PROP_U8>("Index(Motion)", this, &mMotionListIndex, KX_PROP_NO_SAVE);
  list->addField<KX_PROP_U8>("Index(Sequence)", this, &mSequenceIndex, KX_PROP_NO_SAVE);
  list->addField<KX_PROP_U8>("Bit(Sequence)", this, &mTargetSequenceBitIndex, KX_PROP_NO_SAVE);
}

void rGeometry2::cGeometryArray::setAddonObject(KxObject* object) {
  // Same ownership rule as for an element: the new object is taken over, the old one deleted, and
  // the same object is left alone.
  if (object == mpAddonObject) return;
  delete mpAddonObject;
  mpAddonObject = object;
}

void rGeometry2::cGeometryArray::setAttachModel(uModel* model) {
  // The array needs the model to read motion sequences, the elements need it for their joints.
  // Only elements present now receive it; one added later has to be given the model separately.
  mpAttachModel = model;
  for (u32 i = 0; i < GeometryArray.length(); ++i)
    if (cGeometry* e = getGeometryElement(i)) e->setAttachModel(model);
}

void rGeometry2::cGeometryArray::resetSweepAll() {
  // Gives each swept sphere an empty sweep at its present place; empty slots are skipped and other
  // shapes ignore the call.
  for (u32 i = 0; i < GeometryArray.length(); ++i)
    if (cGeometry* e = getGeometryElement(i)) e->resetSweep();
}

KxGeometry* rGeometry2::cGeometryArray::getElementGeometry(u32 index) const {
  const cGeometry* e = getGeometryElement(index);
  return e ? e->getGeometry() : nullptr;
}

KxGeometry* rGeometry2::cGeometryArray::getElementAttachGeometry(u32 index) const {
  const cGeometry* e = getGeometryElement(index);
  return e ? e->getAttachGeometry() : nullptr;
}

KxObject* rGeometry2::cGeometryArray::getElementAddonObject(u32 index) const {
  const cGeometry* e = getGeometryElement(index);
  return e ? e->getAddonObject() : nullptr;
}

void rGeometry2::cGeometryArray::updateSequence() {
  uModel* model = mpAttachModel.get();
  // A layer or page the model does not have leaves the array as it is.
  if (!mFlgEnableSequence || !model || mMotionListIndex >= uModel::MOTION_LAYER_NUM ||
      mSequenceIndex >= rMotionList::EVENT_GROUPS || !model->getMotionListProp(mMotionListIndex))
    return;
  // Sets the array's active flag from one bit of the sequence data on the chosen motion layer,
  // remembering the motion and frame to know which stretch has been covered.
  const uModel::Motion* layer = model->getMotion(mMotionListIndex);
  if (!layer) return;
  const u32 motion = layer->getMotionNo();
  const f32 frame = layer->getFrame();
  const s32 whole = wholeFrame(frame);
  u32 bits = 0;
  // A new motion is asked for everything from frame 0 to now, so bits set before the first look
  // are not lost. Going forward, only the stretch since the last look is asked for: with 10
  // remembered and the frame at 12.5, that is 10 to 12. When the frame stands still or runs back,
  // the bits stored in the layer are used.
  if (motion != mLastMotionNo) bits = layer->getSequence(mSequenceIndex, 0, whole);
  else if (frame > f32(mLastFrame)) bits = layer->getSequence(mSequenceIndex, mLastFrame, whole);
  else bits = layer->mSequence[mSequenceIndex];
  mLastMotionNo = motion;
  mLastFrame = whole;
  // The bit number is a full byte from the file, so the mask keeps the shift below 32: 33 selects
  // bit 1. With bits of 4 and index 2 the array becomes active.
  setActive(((bits >> (mTargetSequenceBitIndex & 31)) & 1) != 0);
}

void rGeometry2::cGeometryArray::update() {
  // Runs first, so that the base update already sees the active flag for the current frame.
  updateSequence();
  nCollision::cCollisionNode::update();
}

void rGeometry2::cGeometryArray::setActive(bool active) {
  // Only a change from inactive to active refreshes the world copies. It does so for every element
  // present, even one that is itself inactive, as updateAttachGeometry does not look at that flag.
  if (active && !Active) {
    for (u32 i = 0; i < GeometryArray.length(); ++i)
      if (cGeometry* e = getGeometryElement(i)) e->updateAttachGeometry();
  }
  Active = active;
}

bool rGeometry2::cGeometryArray::readBinary(KxStreamReader* reader, KxStream* stream) {
  // Cleared for the same reason as in the element's readBinary. The four bytes below must stay in
  // the order writeBinary uses.
  delete mpAddonObject;
  mpAddonObject = nullptr;
  if (!nCollision::cCollisionNode::readBinary(reader, stream)) return false;
  if (!reader->hasBytes(4)) return false;
  u8 b[4];
  reader->read(b, 4);
  mFlgEnableSequence = b[0] == 1;
  mMotionListIndex = b[1];
  mSequenceIndex = b[2];
  mTargetSequenceBitIndex = b[3];
  return readAddon(reader, stream, &mpAddonObject);
}

bool rGeometry2::cGeometryArray::writeBinary(KxStreamWriter* writer, KxStream* stream) {
  if (!nCollision::cCollisionNode::writeBinary(writer, stream)) return false;
  const u8 b[4] = {u8(mFlgEnableSequence ? 1 : 0), mMotionListIndex, mSequenceIndex, mTargetSequenceBitIndex};
  writer->write(b, 4);
  return writeAddon(writer, stream, mpAddonObject);
}

void rGeometry2::cGeometryArray::copy(const nCollision::cObjectBase* other) {
  // Any collision node is accepted as the source, not just this class; copyFrom sorts out what
  // such a source can give.
  if (other && other->getDTI()->isKindOf(&cCollisionNode::DTI))
    copyFrom(static_cast<const cCollisionNode*>(other), false, true);
}

void rGeometry2::cGeometryArray::copyFrom(const nCollision::cCollisionNode* other, bool keepElementClass, bool deep) {
  if (!other || other == this) return;
  nCollision::cCollisionNode::copyFrom(other, keepElementClass, deep);
  const auto* o = kxCast<cGeometryArray>(const_cast<nCollision::cCollisionNode*>(other));
  // A source of another node class has no sequence settings or add-on, so only the base part is
  // copied.
  if (!o) return;
  copyAddon(&mpAddonObject, o->mpAddonObject);
  mFlgEnableSequence = o->mFlgEnableSequence;
  mMotionListIndex = o->mMotionListIndex;
  mSequenceIndex = o->mSequenceIndex;
  mTargetSequenceBitIndex = o->mTargetSequenceBitIndex;
  // The run state goes along too, so the copy continues the sequence from the same motion and
  // frame.
  mLastMotionNo = o->mLastMotionNo;
  mLastFrame = o->mLastFrame;
}

// ================================================================== rGeometry2

rGeometry2::rGeometry2() { addAttr(kResourceAttr); }

// Deletes the owned array; the parent resource is only pointed to and is left alone.
rGeometry2::~rGeometry2() { unload(); }

void rGeometry2::registerProperties(KxPropertyList* list) {
  cResource::registerProperties(list);
  list->addField<KX_PROP_U32>("mMagic", this, &mMagic, KX_PROP_NO_TABLE);
  list->addField<KX_PROP_U32>("mVersion", this, &mVersion, KX_PROP_NO_TABLE);
  if (KxProperty* p = list->addAccessor<KX_PROP_CLASSREF>("mpGeometry", this, &rGeometry2::getGeometryObject,
                                                          &rGeometry2::setGeometryObject, KX_PROP_NO_TABLE))
    p->setElementClass(&cGeometryArray::DTI);
  if (KxProperty* p = list->newProperty())
    p->initAccessor("mpParentResource", this, "resource", &rGeometry2::getParentObject, nullptr,
                    &rGeometry2::setParentObject, nullptr, u16(KX_PROP_NO_TABLE | KX_PROP_NO_SAVE));
}

cResource* rGeometry2::getParentObject() const { return mpParentResource; }

// A resource of any other class turns into null here.
void rGeometry2::setParentObject(cResource* resource) { mpParentResource = kxCast<rGeometry2Group>(resource); }

void rGeometry2::setGeometryObject(KxObject* object) {
  // The resource takes ownership of whatever is passed, so setting the same array again must not
  // delete it. Passing null deletes the current array.
  if (object == mpGeometry) return;
  auto* array = kxCast<cGeometryArray>(object);
  if (object && !array) {
    // Not ours to keep: the read fails.
    delete object;
    // A setter cannot report failure, so the flag carries it to holdsOwnClasses, which load asks
    // at the end. The array held before stays in place.
    mForeign = true;
    return;
  }
  delete mpGeometry;
  mpGeometry = array;
}

void rGeometry2::setGeometryArray(cGeometryArray* array) { setGeometryObject(array); }

// Every filled slot must hold this resource's own element class. Empty slots pass, and so does a
// resource with no array.
bool rGeometry2::holdsOwnClasses() const {
  if (mForeign) return false;
  for (u32 i = 0; mpGeometry && i < mpGeometry->GeometryArray.length(); ++i) {
    KxObject* e = mpGeometry->GeometryArray.get(i);
    if (e && !kxCast<cGeometry>(e)) return false;
  }
  return true;
}

bool rGeometry2::unload() {
  delete mpGeometry;
  // Clearing the pointer makes a second call harmless, which load and the destructor rely on.
  mpGeometry = nullptr;
  return true;
}

bool rGeometry2::load(KxStream* stream) {
  // Old content goes first, and the foreign flag is cleared so an earlier failed load cannot spoil
  // this one. Both header words must match exactly before the object file is read.
  unload();
  mMagic = mVersion = 0;
  mForeign = false;
  if (!nGeometry2::readHeader(stream, &mMagic, &mVersion) || mMagic != MAGIC || mVersion != VERSION) return false;
  const bool read = nGeometry2::readObjectFile(stream, this);
  // The file's own header words are not the header's; they are put back.
  mMagic = MAGIC;
  mVersion = VERSION;
  bool abandon = false;
  // Must run before any unload, because deleting a tree in which an object is held twice would
  // delete that object twice.
  if (read && !nGeometry2::ownsEachOnce(this, &abandon)) {
    if (abandon) mpGeometry = nullptr;  // what it holds may be held twice: left, not deleted twice
    unload();
    return false;
  }
  // The class check comes last, once the setters have run and may have raised the foreign flag.
  if (read && holdsOwnClasses()) return true;
  unload();
  return false;
}

bool rGeometry2::save(KxStream* stream) {
  // A resource without an array is not written at all, so a failed save for that reason leaves the
  // stream untouched.
  if (!mpGeometry || !stream || !stream->isWritable()) return false;
  mMagic = MAGIC;
  mVersion = VERSION;
  // The header goes first and the object file directly behind it, the order load reads them in; if
  // the header fails, the object file is not started.
  return nGeometry2::writeHeader(stream, mMagic, mVersion) && nGeometry2::writeObjectFile(stream, this, nullptr);
}
