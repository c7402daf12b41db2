/*
 * Keeps a node's array of geometry holders and the box around them, and copies and streams both.
 * The element class decides what can be made: adding, inserting, copying and reading all get new
 * holders from createElement, which yields nothing while no valid class is set. Slots may be
 * empty, so loops over the array skip nulls and an index stays valid until something is inserted
 * or compacted. The node box is derived from the element boxes and is only as fresh as the last
 * update, updateBoundingAABB, copy or read.
 */
#include "engine/collision/cCollisionNode.h"

#include <algorithm>

#include "engine/collision/nCollisionObject.h"
#include "engine/core/KxPropertyList.h"
#include "engine/core/KxStreamReader.h"
#include "engine/core/KxStreamWriter.h"

KX_DEFINE_DTI_NAMED(nCollision::cCollisionNode, "nCollision::cCollisionNode", nCollision::cObjectBase, 0);

namespace nCollision {

cCollisionNode::cCollisionNode(const KxDTI* elementClass) {
  GeometryArray.setAutoDelete(true);
  GeometryArray.setElementBase(&cGeometry::DTI);
  setEditDTI(elementClass);
}

cCollisionNode::~cCollisionNode() { clearGeometry(); }

void cCollisionNode::setEditDTI(const KxDTI* elementClass) {
  // A class not derived from cGeometry is stored as null, which makes createElement return null
  // and reads and writes fail. Elements already in the array are not converted.
  mpEditDTI = elementClass && elementClass->isKindOf(&cGeometry::DTI) ? elementClass : nullptr;
  GeometryArray.getElementDTI().setTargetDTI(mpEditDTI);
}

const char* cCollisionNode::getEditDtiName() const {
  return mpEditDTI && mpEditDTI->getName() ? mpEditDTI->getName() : "NoRegist";
}

void cCollisionNode::registerProperties(KxPropertyList* list) {
  list->addField<KX_PROP_BOOL>("Active", this, &Active);
  list->addAccessor<KX_PROP_STRING>("EditDTI", this, &cCollisionNode::getEditDtiName, &cObjectBase::setDummyString,
                                    KX_PROP_NO_SAVE | KX_PROP_NO_TABLE);
  list->addField<KX_PROP_CLASS>("GeometryArray", this, &GeometryArray);
  list->addField<KX_PROP_AABB>("BoundingAABB", this, &BoundingAABB, KX_PROP_NO_FILE);
}

cGeometry* cCollisionNode::createElement() const {
  if (!mpEditDTI || !mpEditDTI->isCreatableAs(cGeometry::DTI)) return nullptr;
  return kxCast<cGeometry>(mpEditDTI->newInstance());
}

cGeometry* cCollisionNode::getElement(u32 index) const { return kxCast<cGeometry>(GeometryArray.get(index)); }

KxGeometry* cCollisionNode::getGeometry(u32 index) const {
  const cGeometry* e = getElement(index);
  return e ? e->getGeometry() : nullptr;
}

// The holder is made and filled before a slot is sought. With slots A, empty, B the new one lands
// at 1; with three full slots it is appended and 3 is returned.
s32 cCollisionNode::addGeometry(KxGeometry* geometry, u32 flags) {
  cGeometry* e = createElement();
  if (!e) return -1;
  e->setGeometry(geometry, flags);
  const u32 n = GeometryArray.length();
  for (u32 i = 0; i < n; ++i) {
    if (!GeometryArray.get(i)) {
      GeometryArray.setElement(e, i);
      return s32(i);
    }
  }
  if (!GeometryArray.push(e)) {
    // The array did not take the element, so it is still this method's to delete.
    delete e;
    return -1;
  }
  return s32(n);
}

s32 cCollisionNode::setGeometry(KxGeometry* geometry, u32 index, u32 flags) {
  if (!mpEditDTI) return -1;
  if (cGeometry* e = getElement(index)) {
    e->setGeometry(geometry, flags);
    return s32(index);
  }
  return addGeometry(geometry, flags);
}

s32 cCollisionNode::insertGeometry(KxGeometry* geometry, u32 index, u32 flags) {
  // Past the end there is nothing to move up, so this ends as an append and the result can differ
  // from the request: with two full slots, index 5 returns 2.
  if (index >= GeometryArray.length()) return setGeometry(geometry, index, flags);
  cGeometry* e = createElement();
  if (!e) return -1;
  e->setGeometry(geometry, flags);
  if (!insertArrayElement(&GeometryArray, e, index)) {
    delete e;
    return -1;
  }
  return s32(index);
}

bool cCollisionNode::removeGeometry(u32 index, bool compact) {
  if (index >= GeometryArray.length()) return false;
  KxObject* e = GeometryArray.get(index);
  // Compacting also accepts an empty slot and shifts later indices down by one. Without it an
  // empty slot counts as a failure and other indices stay as they are.
  if (compact) {
    GeometryArray.erase(index);
    return true;
  }
  if (!e) return false;
  // The slot is emptied before the delete so the array does not hold a dead pointer.
  GeometryArray.setElement(nullptr, index);
  delete e;
  return true;
}

void cCollisionNode::clearGeometry() { GeometryArray.deleteAll(true); }

// Minimum and maximum are swapped to the extremes, so the first union yields exactly the other
// box: min(KX_FLT_MAX, 2) is 2 and max(-KX_FLT_MAX, 5) is 5. A node without elements keeps this
// inverted box after an update.
KxAABB cCollisionNode::emptyAABB() {
  return KxAABB{KxVector3(KX_FLT_MAX, KX_FLT_MAX, KX_FLT_MAX), KxVector3(-KX_FLT_MAX, -KX_FLT_MAX, -KX_FLT_MAX)};
}

void cCollisionNode::growAABB(KxAABB* box, const KxAABB& by) {
  box->minpos = KxVector3(std::min(box->minpos.x, by.minpos.x), std::min(box->minpos.y, by.minpos.y),
                          std::min(box->minpos.z, by.minpos.z));
  box->maxpos = KxVector3(std::max(box->maxpos.x, by.maxpos.x), std::max(box->maxpos.y, by.maxpos.y),
                          std::max(box->maxpos.z, by.maxpos.z));
}

void cCollisionNode::update() {
  // An inactive node keeps its last box; updateBoundingAABB has no such test.
  if (!Active) return;
  BoundingAABB = emptyAABB();
  for (u32 i = 0; i < GeometryArray.length(); ++i) {
    cGeometry* e = getElement(i);
    if (!e) continue;
    e->update();
    growAABB(&BoundingAABB, e->GeometryAABB);
  }
}

void cCollisionNode::updateBoundingAABB() {
  BoundingAABB = emptyAABB();
  for (u32 i = 0; i < GeometryArray.length(); ++i) {
    cGeometry* e = getElement(i);
    if (!e) continue;
    e->updateAABB();
    growAABB(&BoundingAABB, e->GeometryAABB);
  }
}

// With mark set this tests and claims in one call: the first call returns true, the next false
// until resetSetup.
bool cCollisionNode::isSetupPending(bool mark) {
  if (mSetupDone) return false;
  if (mark) mSetupDone = true;
  return true;
}

void cCollisionNode::copy(const cObjectBase* other) {
  if (other && other->getDTI()->isKindOf(&cCollisionNode::DTI))
    cCollisionNode::copyFrom(static_cast<const cCollisionNode*>(other), false, true);
}

// First brings the array to the other's length, then, if deep, copies element by element. A
// shallow copy takes over the slot count and node fields but no element contents. With
// keepElementClass the new elements are of this node's own class.
void cCollisionNode::copyFrom(const cCollisionNode* other, bool keepElementClass, bool deep) {
  if (!other || other == this || !other->getDTI()->isKindOf(&cCollisionNode::DTI)) return;
  Active = other->Active;
  if (!keepElementClass) setEditDTI(other->mpEditDTI);
  const u32 theirs = other->GeometryArray.length();
  // Empty slots stay empty, so the indices of both arrays agree.
  for (u32 i = GeometryArray.length(); i < theirs; ++i) {
    cGeometry* e = other->GeometryArray.get(i) ? createElement() : nullptr;
    if (!GeometryArray.push(e)) {
      delete e;
      break;
    }
  }
  if (GeometryArray.length() > theirs) GeometryArray.resize(theirs);
  if (deep) {
    for (u32 i = 0; i < theirs; ++i) {
      const cGeometry* source = other->getElement(i);
      if (!source) continue;
      cGeometry* mine = getElement(i);
      // A slot that is empty, or whose source is not of the element class, gets a fresh element
      // before the contents are copied.
      if (!mine || !mpEditDTI || !source->getDTI()->isKindOf(mpEditDTI)) {
        cGeometry* made = createElement();
        if (!made) continue;
        // The index can lie past the end only when the growing loop above stopped at a failed
        // push.
        if (i < GeometryArray.length()) {
          KxObject* old = GeometryArray.get(i);
          GeometryArray.setElement(made, i);
          delete old;
        } else if (!GeometryArray.push(made)) {
          delete made;
          continue;
        }
        mine = made;
      }
      mine->copy(source);
    }
  }
  BoundingAABB = other->BoundingAABB;
  mDebugColor = other->mDebugColor;
  // A copy of a node that has been set up counts as set up too, so its runSetup will not run until
  // resetSetup.
  mSetupDone = other->mSetupDone;
}

// Reads the base part, a count, then a flag byte and optional body per element, and last the box,
// in the order writeBinary puts them. The element class must be set beforehand, since the stream
// does not name it here.
bool cCollisionNode::readBinary(KxStreamReader* reader, KxStream* stream) {
  if (!cObjectBase::readBinary(reader, stream)) return false;
  if (!mpEditDTI) return false;
  clearGeometry();
  if (!reader->hasBytes(4)) return false;
  const u32 count = reader->readU32();
  // Every element takes at least its flag byte: a count beyond the bytes
  // left is refused before anything is made.
  if (stream && stream->getSize() != 0) {
    const u32 position = reader->getPosition();
    const u32 size = stream->getSize();
    // The position is compared first because the unsigned subtraction would wrap otherwise. With
    // size 100 and position 90, a count of 11 is refused and 10 passes.
    if (position > size || count > size - position) return false;
  }
  for (u32 i = 0; i < count; ++i) {
    if (!reader->hasBytes(1)) {
      clearGeometry();
      return false;
    }
    cGeometry* e = createElement();
    if (!e || !GeometryArray.push(e)) {
      delete e;
      clearGeometry();
      return false;
    }
    u8 present = 0;
    reader->read(&present, 1);
    // A zero flag still leaves a new element in the slot, so a slot written as empty comes back as
    // a default element and the indices hold.
    if (present && !e->readBinary(reader, stream)) {
      clearGeometry();
      return false;
    }
  }
  if (!readBinaryAABB(reader, &BoundingAABB)) {
    clearGeometry();
    return false;
  }
  return true;
}

bool cCollisionNode::writeBinary(KxStreamWriter* writer, KxStream* stream) {
  cObjectBase::writeBinary(writer, stream);
  if (!mpEditDTI) return false;
  const u32 n = GeometryArray.length();
  writer->writeU32(n);
  for (u32 i = 0; i < n; ++i) {
    cGeometry* e = getElement(i);
    const u8 present = e ? 1 : 0;
    writer->write(&present, 1);
    if (e && !e->writeBinary(writer, stream)) return false;
  }
  // Recomputed here so the stored box matches the geometry even if the node is inactive or was not
  // updated since a change.
  updateBoundingAABB();
  writeBinaryAABB(writer, BoundingAABB);
  return !writer->isFailed();
}

}  // namespace nCollision
