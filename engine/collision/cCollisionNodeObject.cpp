/*
 * Adds to the node what a collider needs to pair it with others: a group, attribute bits, a
 * motion, user data and a setup callback. testNodePair narrows in steps, from node-wide conditions
 * through node boxes to element boxes, and only then runs the costly geometry test and reports
 * hits to the owner. It relies on boxes and motion being current, so updates come before tests.
 * User data may be lent, shared by a copy or made by a read, and ownsUserData decides from those
 * states who deletes it. The binary form appends this class's fields and the user object to the
 * base node's.
 */
#include "engine/collision/cCollisionNodeObject.h"

#include <algorithm>

#include "engine/core/KxPropertyList.h"
#include "engine/core/KxSerializer.h"
#include "engine/core/KxStreamReader.h"
#include "engine/core/KxStreamWriter.h"
#include "engine/geometry/KxGeometry.h"

KX_DEFINE_DTI_NAMED(nCollision::cCollisionNodeObject, "nCollision::cCollisionNodeObject", nCollision::cCollisionNode,
                    0);

namespace nCollision {

namespace {

// The user data object file of the binary form.
constexpr u16 USER_DATA_KIND = 1;

// Covers the box at its start and at its end. On one axis 0 to 1 moved by 3 gives 0 to 4, and
// moved by -3 gives -3 to 1.
KxAABB movedAABB(const KxAABB& box, const KxVector3& move) {
  KxAABB out = box;
  const KxVector3 lo = box.minpos + move, hi = box.maxpos + move;
  out.minpos = KxVector3(std::min(box.minpos.x, lo.x), std::min(box.minpos.y, lo.y), std::min(box.minpos.z, lo.z));
  out.maxpos = KxVector3(std::max(box.maxpos.x, hi.x), std::max(box.maxpos.y, hi.y), std::max(box.maxpos.z, hi.z));
  return out;
}

// Apart when on some axis one minimum lies above the other maximum.
bool overlaps(const KxAABB& a, const KxAABB& b) {
  return !(a.minpos.x > b.maxpos.x || b.minpos.x > a.maxpos.x || a.minpos.y > b.maxpos.y ||
           b.minpos.y > a.maxpos.y || a.minpos.z > b.maxpos.z || b.minpos.z > a.maxpos.z);
}

// An element the test takes: present, holding a geometry, active.
const cGeometry* testable(const cCollisionNode* node, u32 index) {
  const cGeometry* e = node->getElement(index);
  return e && e->getGeometry() && e->isActive() ? e : nullptr;
}

}  // namespace

cCollisionNodeObject::~cCollisionNodeObject() { deleteUserData(); }

void cCollisionNodeObject::deleteUserData() {
  // Ownership has to be asked before the flags are cleared, because they are what answers it.
  // AutoDelete is left alone and so applies to the next object as well.
  if (ownsUserData()) delete mpUserDataPtr;
  mpUserDataPtr = nullptr;
  mUserDataShared = false;
  mUserDataMade = false;
}

void cCollisionNodeObject::registerProperties(KxPropertyList* list) {
  cCollisionNode::registerProperties(list);
  list->addField<KX_PROP_CLASSREF>("Owner", this, &Owner, KX_PROP_REFERENCE);
  list->addAccessor<KX_PROP_BOOL>("setup", this, &cCollisionNodeObject::isRegistCallbackSetup,
                                  &cObjectBase::setDummyBool, KX_PROP_NO_SAVE);
  // Entries of a derived class land here, between the setup state and the group.
  registerExtraProperties(list);
  list->addField<KX_PROP_U32>("Group", this, &Group);
  list->addField<KX_PROP_U32>("Group(Bit)", this, &Group, KX_PROP_NO_SAVE);
  list->addField<KX_PROP_U32>("Attribute", this, &Attribute);
  list->addField<KX_PROP_U32>("Attribute(Bit)", this, &Attribute, KX_PROP_NO_SAVE);
  // Shows the low 32 bits of the address as a number for display; the object itself is the entry
  // below.
  list->addAccessor<KX_PROP_U32>("KxObject* ", this, &cCollisionNodeObject::getUserDataPtr, &cObjectBase::setDummyU32,
                                 KX_PROP_REFERENCE | KX_PROP_NO_SAVE);
  list->addAccessor<KX_PROP_CLASSREF>("mpUserDataPtr", this, &cCollisionNodeObject::getUserDataProperty,
                                      &cCollisionNodeObject::setUserDataPtr);
  list->addField<KX_PROP_U32>("u32 ", this, &mUserValue);
  list->addField<KX_PROP_BOOL>("AutoDelete", this, &AutoDelete);
}

void cCollisionNodeObject::runSetup() {
  if (mSetupDone) return;
  // Marked before the call, so a callback that reaches runSetup again returns at once. A node
  // without owner or callback is marked as well, and setting them later has no effect until
  // resetSetup.
  mSetupDone = true;
  if (Owner && mSetupCallback) (Owner->*mSetupCallback)();
}

void cCollisionNodeObject::setUserDataPtr(KxObject* object) {
  // Without this test an owned object would be deleted and then stored again as a dead pointer.
  if (object == mpUserDataPtr) return;
  deleteUserData();
  mpUserDataPtr = object;
}

bool cCollisionNodeObject::setElementUserPtr(KxObject* user, u32 index) {
  cGeometryExpansion* e = getExpansion(index);
  if (!e) return false;
  e->setUserPtr(user);
  return true;
}

KxObject* cCollisionNodeObject::getElementUserPtr(u32 index) const {
  const cGeometryExpansion* e = getExpansion(index);
  return e ? e->getUserPtr() : nullptr;
}

void cCollisionNodeObject::setExtras(s32 index, u32 attribute, u32 userId, KxObject* user, bool autoDelete) {
  // A failed add passes -1, which must not be turned into a huge unsigned index.
  cGeometryExpansion* e = index >= 0 ? getExpansion(u32(index)) : nullptr;
  if (!e) return;
  e->Attribute = attribute;
  e->UserID = userId;
  e->setUserPtr(user);
  e->AutoDelete = autoDelete;
}

s32 cCollisionNodeObject::addGeometryEx(KxGeometry* geometry, u32 attribute, u32 userId, KxObject* user, u32 flags,
                                        bool autoDelete) {
  // The extras go to the slot actually used, which may be a refilled empty one rather than the
  // last.
  const s32 index = addGeometry(geometry, flags);
  setExtras(index, attribute, userId, user, autoDelete);
  return index;
}

s32 cCollisionNodeObject::setGeometryEx(KxGeometry* geometry, u32 index, u32 attribute, u32 userId, KxObject* user,
                                        u32 flags, bool autoDelete) {
  const s32 at = setGeometry(geometry, index, flags);
  setExtras(at, attribute, userId, user, autoDelete);
  return at;
}

void cCollisionNodeObject::copy(const cObjectBase* other) {
  if (!isCopyable(other)) return;
  const auto* o = static_cast<const cCollisionNodeObject*>(other);
  // The base copy settles the slots first, so the loop below can match the extras by index.
  cCollisionNode::copyFrom(o, false, true);
  for (u32 i = 0; i < o->GeometryArray.length(); ++i) {
    cGeometryExpansion* mine = getExpansion(i);
    const cGeometryExpansion* theirs = o->getExpansion(i);
    if (!mine || !theirs) continue;
    mine->Attribute = theirs->Attribute;
    mine->UserID = theirs->UserID;
    mine->shareUserPtr(theirs->getUserPtr());
    mine->AutoDelete = theirs->AutoDelete;
  }
  Owner = o->Owner;
  mSetupCallback = o->mSetupCallback;
  Group = o->Group;
  Attribute = o->Attribute;
  mMoveVector = o->mMoveVector;
  mUserValue = o->mUserValue;
  // When both already point to the same object, the ownership flags stay as they are; deleting
  // here would destroy the object the other node still uses.
  if (o->mpUserDataPtr != mpUserDataPtr) {
    deleteUserData();
    mpUserDataPtr = o->mpUserDataPtr;
    // The original keeps the ownership, so the object is deleted once.
    mUserDataShared = mpUserDataPtr != nullptr;
  }
  AutoDelete = o->AutoDelete;
}

// The result flags are set one after another, so the first zero tells which stage stopped the
// pair. An early return is not an error.
cCollisionNodeObject::HitResult cCollisionNodeObject::testNodePair(cCollisionNodeObject* other, u32 kind,
                                                                   KxObject* owner, HitCallback hit,
                                                                   NodeFilter nodeFilter, PairFilter pairFilter,
                                                                   void* user) {
  HitResult r;
  // Nodes of the same group are never tested, and two nodes left at the default group count as the
  // same group.
  if (!owner || !other || other == this || !isActive() || !hit || GeometryArray.length() == 0 ||
      other->GeometryArray.length() == 0 || Group == other->Group)
    return r;
  r.mConsidered = 1;
  // One common bit is enough: 6 and 3 share bit 2 and go on, 4 and 3 share none and stop.
  if (!(Attribute & other->Attribute)) return r;
  r.mAttributeMatch = 1;
  if (nodeFilter && !(owner->*nodeFilter)(this, other, user)) return r;
  // Contact tests move only this node, sweeps move both, the other kinds neither. The boxes must
  // cover the motion, or a pair that meets on the way would be dropped by the overlap test.
  const bool moveA = kind == TEST_CONTACT || kind == TEST_SWEEP;
  const bool moveB = kind == TEST_SWEEP;
  const KxVector3& motionA = mMoveVector;
  const KxVector3& motionB = other->mMoveVector;
  const KxAABB boxA = moveA ? movedAABB(BoundingAABB, motionA) : BoundingAABB;
  const KxAABB boxB = moveB ? movedAABB(other->BoundingAABB, motionB) : other->BoundingAABB;
  if (!overlaps(boxA, boxB)) return r;
  r.mBoundsOverlap = 1;
  // Counted wide and kept to 16 bits at the end.
  u32 tests = 0, hits = 0;
  const u32 na = GeometryArray.length(), nb = other->GeometryArray.length();
  for (u32 i = 0; i < na; ++i) {
    const cGeometry* ea = testable(this, i);
    if (!ea) continue;
    const KxAABB elementA = moveA ? movedAABB(ea->GeometryAABB, motionA) : ea->GeometryAABB;
    for (u32 j = 0; j < nb; ++j) {
      const cGeometry* eb = testable(other, j);
      if (!eb) continue;
      // A refusal ends the whole node test, not just this pair, and the counts so far are
      // returned. The filter runs before the element boxes are compared, so it also sees pairs
      // that lie apart.
      if (pairFilter && !(owner->*pairFilter)(this, other, i, j, user)) {
        r.mTestCount = u16(tests);
        r.mHitCount = u16(hits);
        return r;
      }
      const KxAABB elementB = moveB ? movedAABB(eb->GeometryAABB, motionB) : eb->GeometryAABB;
      if (!overlaps(elementA, elementB)) continue;
      ++tests;
      // Both are fresh for each pair and live on the stack, so a callback must copy whatever it
      // wants to keep.
      KxGeomContact contact;
      KxGeomContact partner;
      const KxGeometry* ga = ea->getGeometry();
      const KxGeometry* gb = eb->getGeometry();
      bool found = false;
      switch (kind) {
        case TEST_HIT:
          // isHit gives only a yes or no, so the flag in the contact is set by hand for the
          // callback.
          found = ga->isHit(gb);
          contact.mHit = found;
          break;
        case TEST_HIT_CONTACT: found = ga->isHitContact(gb, &contact); break;
        case TEST_PENETRATION: found = ga->getPenetration(gb, &contact); break;
        case TEST_CONTACT: found = ga->getContact(gb, motionA, &contact); break;
        case TEST_SWEEP: found = ga->sweep(gb, motionA, motionB, &contact, &partner); break;
        // An unknown kind adds to the test count but can never hit.
        default: break;
      }
      if (!found) continue;
      ++hits;
      (owner->*hit)(this, other, i, j, &contact, user);
    }
  }
  // The cast keeps the low 16 bits: 70000 tests are reported as 4464.
  r.mTestCount = u16(tests);
  r.mHitCount = u16(hits);
  return r;
}

bool cCollisionNodeObject::readBinary(KxStreamReader* reader, KxStream* stream) {
  if (!cCollisionNode::readBinary(reader, stream)) return false;
  // The old user data goes only once the base part has been read; if that fails, it stays
  // attached.
  deleteUserData();
  // A node whose own part fails keeps none of the elements it read.
  if (readOwnBinary(reader, stream)) return true;
  clearGeometry();
  return false;
}

bool cCollisionNodeObject::readOwnBinary(KxStreamReader* reader, KxStream* stream) {
  // Thirteen bytes are two u32 fields, the one-byte flag and the u32 class id.
  if (!reader->hasBytes(13)) return false;
  Attribute = reader->readU32();
  mUserValue = reader->readU32();
  u8 autoDelete = 0;
  reader->read(&autoDelete, 1);
  AutoDelete = autoDelete != 0;
  const u32 id = reader->readU32();
  // A zero id means the node was stored without user data, and the record ends here.
  if (!id) return true;
  const KxDTI* record = KxDTI::findById(id);
  // The id comes from the stream, so the class must be known and creatable before an object is
  // made from it.
  if (!record || !record->isCreatableAs(KxObject::DTI) || !record->canCreate() || !stream) return false;
  KxObject* made = record->newInstance();
  if (!made) return false;
  // The object file follows at the reader's logical position.
  reader->seek(0, 1);
  // The serializer reads from the stream itself, not through the reader, so the seek above has to
  // come first.
  KxSerializer serializer(KxSerializer::OBJECT_MAX);
  if (!serializer.loadXfs(stream, USER_DATA_KIND, made, nullptr)) {
    delete made;
    return false;
  }
  // Attached only after a full load. readBinary has already cleared the shared flag, so with the
  // mark below ownsUserData holds.
  mpUserDataPtr = made;
  mUserDataMade = true;
  return true;
}

bool cCollisionNodeObject::writeBinary(KxStreamWriter* writer, KxStream* stream) {
  if (!cCollisionNode::writeBinary(writer, stream)) return false;
  writer->writeU32(Attribute);
  writer->writeU32(mUserValue);
  const u8 autoDelete = AutoDelete ? 1 : 0;
  writer->write(&autoDelete, 1);
  writer->writeDTI(mpUserDataPtr ? mpUserDataPtr->getDTI() : nullptr);
  if (!mpUserDataPtr) return !writer->isFailed();
  // The serializer writes straight to the stream, so buffered bytes must go out first or the
  // object would land ahead of the fields that announce it.
  writer->flush();
  if (writer->isFailed() || !stream) return false;
  KxSerializer serializer(KxSerializer::OBJECT_MAX);
  return serializer.saveXfs(stream, USER_DATA_KIND, mpUserDataPtr, KxSerializer::MODE_NORMAL, nullptr);
}

}  // namespace nCollision
