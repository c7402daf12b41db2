/*
 * Holds one shape with its ownership and bounding box, and reads, writes and copies them. Whether
 * the shape is deleted here rests on LocalAllocate, so the paths that replace the pointer settle
 * that flag too. When a new owned shape is in place, onGeometryChanged lets a subclass follow; a
 * borrowed one is reported through onGeometryReferenced instead. The derived holder adds a user
 * object with an ownership rule of its own, and its binary record follows the geometry's, so both
 * must be read in the order they are written.
 */
#include "engine/collision/cGeometry.h"

#include "engine/collision/nCollisionMath.h"

#include "engine/core/KxPropertyList.h"
#include "engine/core/KxSerializer.h"
#include "engine/core/KxStreamReader.h"
#include "engine/core/KxStreamWriter.h"
#include "engine/geometry/KxGeometry.h"

KX_DEFINE_DTI_NAMED(nCollision::cGeometry, "nCollision::cGeometry", nCollision::cObjectBase, 0);
KX_DEFINE_DTI_NAMED(nCollision::cGeometryExpansion, "nCollision::cGeometryExpansion", nCollision::cGeometry, 0);

namespace nCollision {

namespace {

// A class id read from data names a class that can be made as `base`: null
// for an unknown, abstract or foreign class. The id itself goes to `id`.
const KxDTI* readClassId(KxStreamReader* reader, const KxDTI& base, u32* id) {
  *id = reader->readU32();
  // A zero id means no object, and nothing is looked up. Callers get the id beside the record so
  // that they can tell this valid case from an id whose class is refused.
  const KxDTI* record = *id ? KxDTI::findById(*id) : nullptr;
  return record && record->isCreatableAs(base) && record->canCreate() ? record : nullptr;
}

}  // namespace

bool readBinaryAABB(KxStreamReader* reader, KxAABB* box) {
  if (!reader->hasBytes(32)) return false;
  // All eight floats are consumed, but v[3] and v[7], the fourth word of each corner, are dropped.
  // The size check comes first, so a short stream leaves the box as it was.
  f32 v[8];
  for (f32& f : v) f = reader->readF32();
  box->minpos = KxVector3(v[0], v[1], v[2]);
  box->maxpos = KxVector3(v[4], v[5], v[6]);
  return true;
}

void writeBinaryAABB(KxStreamWriter* writer, const KxAABB& box) {
  // The fourth words are written as zero rather than taken from pad, so leftover pad contents do
  // not reach the stream.
  const f32 v[8] = {box.minpos.x, box.minpos.y, box.minpos.z, 0, box.maxpos.x, box.maxpos.y, box.maxpos.z, 0};
  for (f32 f : v) writer->writeF32(f);
}

// ------------------------------------------------------------------ cGeometry

cGeometry::~cGeometry() { releaseGeometry(); }

void cGeometry::registerProperties(KxPropertyList* list) {
  registerGeometryProperties(list, KX_PROP_NO_SAVE, KX_PROP_TOOL_0004);
}

void cGeometry::registerGeometryProperties(KxPropertyList* list, u16 typeFlags, u16 geometryFlags) {
  list->addAccessor<KX_PROP_U32>("Type", this, &cGeometry::getTypeProperty, &cGeometry::setTypeProperty, typeFlags);
  list->addField<KX_PROP_BOOL>("Active", this, &Active);
  // Before "Geometry": a file restores the ownership first, so an owning
  // object then adopts the geometry the serializer makes.
  list->addField<KX_PROP_BOOL>("LocalAllocate", this, &LocalAllocate, KX_PROP_NO_TABLE);
  list->addField<KX_PROP_AABB>("GeometryAABB", this, &GeometryAABB, KX_PROP_NO_FILE);
  if (KxProperty* p = list->addAccessor<KX_PROP_CLASSREF>("Geometry", this, &cGeometry::getGeometryObject,
                                                          &cGeometry::setGeometryFromFile, geometryFlags))
    p->setElementClass(&KxGeometry::DTI);
}

KxObject* cGeometry::getGeometryObject() const { return Geometry; }

void cGeometry::setGeometryFromFile(KxObject* object) {
  if (!object || object == Geometry) return;
  auto* geometry = kxCast<KxGeometry>(object);
  // A reference is not replaced by a file; what is not adopted would leak.
  if (!LocalAllocate || !geometry) {
    delete object;
    return;
  }
  // Deleted directly, not through releaseGeometry, which would also clear LocalAllocate and leave
  // the adopted shape without an owner.
  delete Geometry;
  Geometry = geometry;
  onGeometryChanged();
}

u32 cGeometry::getGeometryTypeCode() const { return Geometry ? Geometry->getType() : 0; }

void cGeometry::releaseGeometry() {
  if (LocalAllocate) delete Geometry;
  Geometry = nullptr;
  LocalAllocate = false;
}

void cGeometry::setGeometry(KxGeometry* geometry, u32 flags) {
  if (!geometry) {
    releaseGeometry();
    return;
  }
  if (!(flags & SET_COPY)) {
    if (geometry == Geometry) {
      // Already held: an owned one stays owned rather than be deleted under the caller.
      return;
    }
    releaseGeometry();
    Geometry = geometry;
    onGeometryReferenced();
    return;
  }
  // An owned shape is already its own copy. A borrowed one passed with SET_COPY goes on and is
  // replaced by a private copy.
  if (geometry == Geometry && LocalAllocate) return;
  if (LocalAllocate && Geometry && Geometry->getType() == geometry->getType() &&
      Geometry->getDTI() == geometry->getDTI()) {
    // An owned shape of the same type and class is overwritten in place: pointers to it stay
    // valid, and onGeometryChanged is not called.
    Geometry->copy(geometry);
    return;
  }
  auto* made = static_cast<KxGeometry*>(geometry->getDTI()->newInstance());
  if (made) made->copy(geometry);
  releaseGeometry();
  Geometry = made;
  LocalAllocate = true;
  onGeometryChanged();
}

// Changes the kind of shape but keeps its rough place and size by building the new one around the
// old one's bounding sphere. A bounding sphere at (1, 2, 3) with radius 10 gives a capsule from
// (1, 12, 3) to (1, -8, 3) with radius 10. A type that the switch does not list leaves the holder
// owning but empty.
void cGeometry::setGeometryType(u32 type) {
  if (LocalAllocate && Geometry && Geometry->getType() == type) return;
  KxVector3 c;
  f32 r = 50.0f;
  // Measured before releaseGeometry, which may delete the shape. Without one the radius stays at
  // 50.
  if (Geometry) {
    KxSphere s;
    Geometry->getBoundingSphere(&s);
    c = KxVector3(s.x, s.y, s.z);
    r = s.r;
  }
  releaseGeometry();
  const KxVector3 up(0, r, 0);
  KxGeometry* made = nullptr;
  switch (type) {
    case KX_GEOM_LINE_SEGMENT:
      if (auto* g = new KxGeomLineSegment) {
        g->mLineSegment = {c + up, c - up};
        made = g;
      }
      break;
    case KX_GEOM_SPHERE:
      if (auto* g = new KxGeomSphere) {
        g->mSphere = {c.x, c.y, c.z, r};
        made = g;
      }
      break;
    case KX_GEOM_CAPSULE:
      if (auto* g = new KxGeomCapsule) {
        g->mCapsule = {c + up, c - up, r};
        made = g;
      }
      break;
    case KX_GEOM_CYLINDER:
      if (auto* g = new KxGeomCylinder) {
        g->mCylinder = {c + up, c - up, r};
        made = g;
      }
      break;
    case KX_GEOM_LINE_SWEPT_SPHERE:
      if (auto* g = new KxGeomLineSweptSphere) {
        g->mCapsule = {c + up, c - up, r};
        made = g;
      }
      break;
    case KX_GEOM_AABB:
      if (auto* g = new KxGeomAABB) {
        g->mAABB = {c - KxVector3(r, r, r), c + KxVector3(r, r, r)};
        made = g;
      }
      break;
    case KX_GEOM_OBB:
      if (auto* g = new KxGeomOBB) {
        g->mOBB.coord = KxMatrix::IDENTITY;
        g->mOBB.coord.m[3][0] = c.x;
        g->mOBB.coord.m[3][1] = c.y;
        g->mOBB.coord.m[3][2] = c.z;
        g->mOBB.extent = KxVector3(r, r, r);
        made = g;
      }
      break;
    case KX_GEOM_TRIANGLE:
      if (auto* g = new KxGeomTriangle) {
        g->mTriangle = {c + KxVector3(r, 0, 0), c + up, c + KxVector3(0, 0, r)};
        made = g;
      }
      break;
    default: break;
  }
  Geometry = made;
  LocalAllocate = true;
  onGeometryChanged();
}

void cGeometry::updateAABB() {
  if (!Geometry) return;
  KxAABB box;
  Geometry->getAABB(&box);
  box.minpos.pad = 0;
  box.maxpos.pad = 0;
  GeometryAABB = box;
}

void cGeometry::update() {
  if (Active) updateAABB();
}

void cGeometry::copy(const cObjectBase* other) {
  if (!isCopyable(other)) return;
  cObjectBase::copy(other);
  const auto* o = static_cast<const cGeometry*>(other);
  // The copy follows the source's kind of ownership: an owned shape is duplicated, a borrowed one
  // is shared and deleted by neither object. A source without geometry empties this one.
  setGeometry(o->Geometry, o->LocalAllocate ? u32(SET_COPY) : 0u);
  GeometryAABB = o->GeometryAABB;
}

// Expects the base data, a class id, the shape's data and the box, in that order. The old shape is
// released before the id is read, so a refused class or a failed shape read leaves the holder
// empty. When only the box is cut short, the new shape stays and the result is still false.
bool cGeometry::readBinary(KxStreamReader* reader, KxStream* stream) {
  if (!cObjectBase::readBinary(reader, stream)) return false;
  releaseGeometry();
  if (!reader->hasBytes(4)) return false;
  u32 id = 0;
  const KxDTI* record = readClassId(reader, KxGeometry::DTI, &id);
  if (id) {
    // Only a concrete geometry class may come from data.
    if (!record) return false;
    auto* made = static_cast<KxGeometry*>(record->newInstance());
    if (!made) return false;
    if (!made->readBinary(reader)) {
      delete made;
      return false;
    }
    Geometry = made;
  }
  // Set for a zero id too: an owning holder may be empty.
  LocalAllocate = true;
  const bool boxRead = readBinaryAABB(reader, &GeometryAABB);
  onGeometryChanged();
  return boxRead;
}

bool cGeometry::writeBinary(KxStreamWriter* writer, KxStream* stream) {
  cObjectBase::writeBinary(writer, stream);
  // The box is worked out again through the virtual call, so a subclass's own box is what gets
  // stored. Without geometry the last box is written.
  updateAABB();
  writer->writeDTI(Geometry ? Geometry->getDTI() : nullptr);
  if (Geometry) Geometry->writeBinary(writer);
  writeBinaryAABB(writer, GeometryAABB);
  return !writer->isFailed();
}

// ------------------------------------------------------------------ cGeometryExpansion

cGeometryExpansion::~cGeometryExpansion() { deleteUserPtr(); }

// ownsUserPtr reads the two flags, so it is asked before they are cleared. After the reset, the
// next pointer's ownership depends on AutoDelete alone until a share or a read marks it.
void cGeometryExpansion::deleteUserPtr() {
  if (ownsUserPtr()) delete mpUserPtr;
  mpUserPtr = nullptr;
  mUserPtrShared = false;
  mUserPtrMade = false;
}

void cGeometryExpansion::registerProperties(KxPropertyList* list) {
  cGeometry::registerProperties(list);
  list->addField<KX_PROP_U32>("Attribute", this, &Attribute);
  list->addField<KX_PROP_U32>("Attribute(Bit)", this, &Attribute, KX_PROP_NO_SAVE);
  list->addAccessor<KX_PROP_U32>("UserPtrAddr", this, &cGeometryExpansion::getUserPtrAddr, &cObjectBase::setDummyU32,
                                 KX_PROP_NO_SAVE | KX_PROP_NO_TABLE);
  list->addAccessor<KX_PROP_CLASSREF>("mpUserPtr", this, &cGeometryExpansion::getUserPtrObject,
                                      &cGeometryExpansion::setUserPtr);
  list->addField<KX_PROP_U32>("UserID", this, &UserID);
  list->addField<KX_PROP_BOOL>("AutoDelete", this, &AutoDelete);
}

void cGeometryExpansion::setUserPtr(KxObject* object) {
  // Without this check an owned object set a second time would be deleted and then stored.
  if (object == mpUserPtr) return;
  deleteUserPtr();
  mpUserPtr = object;
}

void cGeometryExpansion::copy(const cObjectBase* other) {
  if (!isCopyable(other)) return;
  cGeometry::copy(other);
  const auto* o = static_cast<const cGeometryExpansion*>(other);
  Attribute = o->Attribute;
  UserID = o->UserID;
  shareUserPtr(o->mpUserPtr);
}

void cGeometryExpansion::shareUserPtr(KxObject* object) {
  if (object == mpUserPtr) return;
  deleteUserPtr();
  mpUserPtr = object;
  // The original keeps the ownership, so the pointer is deleted once.
  mUserPtrShared = mpUserPtr != nullptr;
}

bool cGeometryExpansion::readBinary(KxStreamReader* reader, KxStream* stream) {
  // Has to come before AutoDelete is overwritten below, as its old value helps decide whether the
  // old user object is deleted.
  deleteUserPtr();
  if (!cGeometry::readBinary(reader, stream)) return false;
  // The two words, the one-byte flag and the class id: 4 + 4 + 1 + 4 = 13 bytes.
  if (!reader->hasBytes(13)) return false;
  Attribute = reader->readU32();
  UserID = reader->readU32();
  u8 autoDelete = 0;
  reader->read(&autoDelete, 1);
  AutoDelete = autoDelete != 0;
  u32 id = 0;
  const KxDTI* record = readClassId(reader, KxObject::DTI, &id);
  if (!id) return true;
  if (!record || !stream) return false;
  KxObject* made = record->newInstance();
  if (!made) return false;
  // The object file follows at the reader's logical position.
  reader->seek(0, 1);
  KxSerializer serializer(KxSerializer::OBJECT_MAX);
  if (!serializer.loadXfs(stream, 0, made, nullptr)) {
    delete made;
    return false;
  }
  mpUserPtr = made;
  mUserPtrMade = true;
  return true;
}

bool cGeometryExpansion::writeBinary(KxStreamWriter* writer, KxStream* stream) {
  if (!cGeometry::writeBinary(writer, stream)) return false;
  writer->writeU32(Attribute);
  writer->writeU32(UserID);
  const u8 autoDelete = AutoDelete ? 1 : 0;
  writer->write(&autoDelete, 1);
  writer->writeDTI(mpUserPtr ? mpUserPtr->getDTI() : nullptr);
  if (!mpUserPtr) return !writer->isFailed();
  // The serializer writes straight to the stream, so what the writer still buffers has to get
  // there first, or the class id could land behind the object it announces. A user object cannot
  // be written without a stream.
  writer->flush();
  if (writer->isFailed() || !stream) return false;
  KxSerializer serializer(KxSerializer::OBJECT_MAX);
  return serializer.saveXfs(stream, 0, mpUserPtr, KxSerializer::MODE_NORMAL, nullptr);
}

// Grows the centre or the segment by the radius on each axis. A capsule from (0, 5, 0) to (2, -1,
// 0) with radius 1 gives (-1, -2, -1) to (3, 6, 1). The end points may come in any order, as the
// lower and higher value are picked per axis. For other types the box is left untouched.
bool cGeometry::roundShapeAABB(const KxGeometry* shape, KxAABB* box) {
  using nCollisionMath::maxOf;
  using nCollisionMath::minOf;
  switch (shape->getType()) {
    case KX_GEOM_SPHERE: {
      const KxSphere& s = static_cast<const KxGeomSphere*>(shape)->mSphere;
      *box = {KxVector3(s.x - s.r, s.y - s.r, s.z - s.r), KxVector3(s.x + s.r, s.y + s.r, s.z + s.r)};
      return true;
    }
    case KX_GEOM_CAPSULE:
    case KX_GEOM_LINE_SWEPT_SPHERE: {
      const KxCapsule& c = static_cast<const KxGeomCapsule*>(shape)->mCapsule;
      const KxVector3 r(c.r, c.r, c.r);
      *box = {minOf(c.p0, c.p1) - r, maxOf(c.p0, c.p1) + r};
      return true;
    }
    default: return false;
  }
}

void cGeometry::setGeometryAABB(KxAABB box) {
  box.minpos.pad = 0;
  box.maxpos.pad = 0;
  GeometryAABB = box;
}

}  // namespace nCollision
