/*
 * Keeps a tree of GUI objects and plays its animations. buildTree creates the objects from a
 * resource's records, hands each its share of one slot block and links them by first child and
 * next sibling; setSequence then binds tracks to the slots. After that updateObjects advances
 * frames and sorts siblings, updateMatrices carries changed transforms down the tree, and
 * drawObjects plays a flat list of begin and end entries. Flags on the objects and on the root tie
 * these passes together, so that matrices and the draw list are redone when something has marked
 * them.
 */
#include "engine/gui/cGUIObject.h"

#include <cmath>
#include <cstring>

#include "engine/core/KxPropertyList.h"
#include "engine/gui/cGUIObj2D.h"
#include "engine/gui/nGUIDraw.h"
#include "engine/gui/nGUITrack.h"
#include "engine/gui/nGUIUtility.h"
#include "engine/gui/rGUI.h"
#include "engine/gui/uGUI.h"

KX_DEFINE_DTI(cGUIObject, KxObject, KX_DTI_ABSTRACT);
KX_DEFINE_DTI(cGUIObjRoot, cGUIObject, 0);
KX_DEFINE_DTI(cGUIObjColorAdjust, cGUIObject, 0);

using nGUI::TrackSlot;

namespace {

// Event tracks are told apart because setFrame evaluates them just on an exact key frame, while
// other tracks are evaluated at whatever frame is set.
bool isEventTrack(const nGUI::Track* t) { return t->mType == nGUI::VALUE_EVENT_KEY || t->mType == nGUI::VALUE_EVENT; }

KxAABB unite(const KxAABB& a, const KxAABB& b) {
  KxAABB r;
  r.minpos = {std::fmin(a.minpos.x, b.minpos.x), std::fmin(a.minpos.y, b.minpos.y), std::fmin(a.minpos.z, b.minpos.z)};
  r.maxpos = {std::fmax(a.maxpos.x, b.maxpos.x), std::fmax(a.maxpos.y, b.maxpos.y), std::fmax(a.maxpos.z, b.maxpos.z)};
  return r;
}

// The animations being built on this thread, outermost first: a child
// animation that is already among them would build for ever.
struct BuildPath {
  const rGUI* resource[cGUIObjRoot::MAX_BUILD_DEPTH];
  const nGUI::AnimationInfo* animation[cGUIObjRoot::MAX_BUILD_DEPTH];
  u32 depth = 0;
};
// One path per thread, so that builds running on different threads do not see each other's
// entries.
thread_local BuildPath tBuildPath;

}  // namespace

// ------------------------------------------------------------------ cGUIObject

cGUIObject::cGUIObject() = default;

cGUIObject::~cGUIObject() {
  // The list is detached first, and each next pointer is read before its object is deleted.
  // Deleting a child deletes its own children in the same way, so a tree must not hold an object
  // twice.
  cGUIObject* c = mpChild;
  mpChild = nullptr;
  while (c) {
    cGUIObject* next = c->mpNext;
    delete c;
    c = next;
  }
}

void cGUIObject::registerObjectProperties(KxPropertyList* list, u16 flags) {
  list->addField<KX_PROP_U32>("mId", this, reinterpret_cast<u32*>(&mId), u16(flags | KX_PROP_NO_TABLE));
  list->addAccessor<KX_PROP_BOOL>("Visible", this, &cGUIObject::isVisible, &cGUIObject::setVisible, flags);
  list->addAccessor<KX_PROP_U32>("Priority", this, &cGUIObject::getPriority, &cGUIObject::setPriority, flags);
  list->addAccessor<KX_PROP_BOOL>("Loop", this, &cGUIObject::isLoop, &cGUIObject::setLoop, flags);
  list->addAccessor<KX_PROP_U32>("LoopStartFrame", this, &cGUIObject::getLoopStartFrame,
                                 &cGUIObject::setLoopStartFrame, flags);
  list->addAccessor<KX_PROP_BOOL>("FixFrame", this, &cGUIObject::isFixFrame, &cGUIObject::setFixFrame, flags);
}

void cGUIObject::registerProperties(KxPropertyList* list) {
  KxObject::registerProperties(list);
  registerObjectProperties(list, 0);
}

// The default box is a single point, the translation row of the world matrix.
KxAABB cGUIObject::getBounds() const {
  const KxVector3 t(mWorldMatrix.m[3][0], mWorldMatrix.m[3][1], mWorldMatrix.m[3][2]);
  return {t, t};
}

// The all-zero box stands for "nothing here" in getTreeBounds, which leaves such boxes out of the
// union.
bool cGUIObject::isZeroBox(const KxAABB& b) { return b.minpos == KxVector3::ZERO && b.maxpos == KxVector3::ZERO; }

void cGUIObject::resetFrame() {
  mFlags |= FLAG_MATRIX_DIRTY;
  // A negative frame means not started: the next updateObjects puts an animated object without a
  // fixed frame at 0 instead of adding the delta.
  mFrame = -1.0f;
}

void cGUIObject::applyInitialValues(bool markedOnly) {
  if (mpRecord && mpRecord->mpInitValues)
    for (u32 i = 0; i < mpRecord->mInitValueNum; ++i) {
      const nGUI::InitValue& v = mpRecord->mpInitValues[i];
      // Bit 0 of the flags marks the values that a markedOnly call applies; a full call applies
      // them all.
      if (!markedOnly || (v.mFlags & 1)) nGUI::applyInitValue(this, &v);
    }
  markParentSort();
}

void cGUIObject::invalidateFrame() {
  // A fixed frame was set on purpose and must survive, unlike in resetFrame.
  if (!isFixFrame()) mFrame = -1.0f;
}

void cGUIObject::updateMatrix(const KxMatrix& parent) { mWorldMatrix = parent; }

bool cGUIObject::hitTest(const KxVector2& point, const KxRay* ray, f32 scale) {
  (void)point, (void)ray, (void)scale;
  return false;
}

void cGUIObject::setResolutionAdjust(u32 mode) {
  storeResolutionAdjust(mode);
  for (cGUIObject* c = mpChild; c; c = c->mpNext) c->setResolutionAdjust(mode);
}

void* cGUIObject::allocate(u32 size) { return kxClassAlloc(cGUIObject::DTI, size); }
void cGUIObject::deallocate(void* p) { kxClassFree(cGUIObject::DTI, p); }

void cGUIObject::setVisible(bool on) {
  if (on == isVisible()) return;
  setFlag(FLAG_VISIBLE, on);
  // Hiding tells the whole subtree through onHide, while showing calls nothing on the children.
  // Either way the draw list changes, since it leaves out invisible subtrees.
  if (!on) hideSubtree();
  if (cGUIObjRoot* root = findRoot()) root->requestDrawList();
}

void cGUIObject::setPriority(u32 priority) {
  // The priority is stored in 16 bits, so larger values are clamped rather than wrapped: 70000
  // becomes 65535, not 4464.
  const u16 p = u16(priority > 65535 ? 65535 : priority);
  if (p == mPriority) return;
  mPriority = p;
  markParentSort();
}

void cGUIObject::evaluateTracks(bool force, f32 frame, f32 previous) {
  for (u32 k = 0; mpSlots && k < getTrackCount(); ++k) nGUI::evaluateTrack(&mpSlots[k], force, frame, previous);
}

void cGUIObject::setFrame(bool force, f32 frame) {
  // An object with a fixed frame moves only when forced, as setSequence does to restore its frame.
  if (isFixFrame() && !force) return;
  const f32 span = f32(mEndFrame) + 1.0f;
  // With end frame 9 the span is 10; frame 12 with loop start 3 becomes 2 + 3 = 5.
  if (isLoop() && frame > span) frame = std::fmod(frame, span) + f32(mLoopStartFrame);
  if (frame == mFrame) return;
  const f32 old = mFrame;
  mFrame = frame;
  const u32 g = nGUI::toU32(frame);
  for (u32 k = 0; mpSlots && k < getTrackCount(); ++k) {
    TrackSlot& s = mpSlots[k];
    if (!s.mpTrack) continue;
    if (!isEventTrack(s.mpTrack)) {
      nGUI::evaluateTrack(&s, true, frame, -1.0f);
      continue;
    }
    if (frame == old || !s.mpTrack->mpKeys) continue;
    // A jump fires an event only if a key lies on the very frame landed on; keys between the old
    // and the new frame are passed over.
    for (u32 i = 0; i < s.mpTrack->mKeyCount; ++i)
      if (s.mpTrack->mpKeys[i].getFrame() == g) nGUI::evaluateTrack(&s, true, frame, -1.0f);
  }
  // Tells the next updateObjects to skip one advance, so that the frame set here is not moved on
  // before it is shown.
  mFlags |= FLAG_FRAME_SET;
}

cGUIObject* cGUIObject::getObject(s32 id) {
  // Depth first, the object before its children, without recursion.
  for (cGUIObject* o = this; o;) {
    if (o->mId == id) return o;
    if (o->mpChild) {
      o = o->mpChild;
      continue;
    }
    while (o && o != this && !o->mpNext) o = o->mpParent;
    // Back at the starting object its subtree is done. Its own siblings are not searched, and with
    // duplicate ids the first one met wins.
    if (!o || o == this) return nullptr;
    o = o->mpNext;
  }
  return nullptr;
}

s32 cGUIObject::findHit(const KxVector2& point, const KxRay* ray, f32 scale) {
  // A scissor mask that the point misses hides its children from the search too, as they cannot
  // show there.
  if (getDTI() == &cGUIObjScissorMask::DTI && !hitTest(point, ray, scale)) return -1;
  // Last child first: the one drawn on top.
  cGUIObject* last = nullptr;
  for (cGUIObject* c = mpChild; c; c = c->mpNext) last = c;
  for (cGUIObject* c = last; c;) {
    if (c->isVisible()) {
      const s32 hit = c->findHit(point, ray, scale);
      if (hit != -1) return hit;
    }
    cGUIObject* prev = nullptr;
    // Siblings are linked forwards only, so the previous one is found by walking from the first
    // child again.
    for (cGUIObject* p = mpChild; p && p != c; p = p->mpNext) prev = p;
    c = prev;
  }
  // The object itself comes after its children. -1 means no hit, so an object whose id is -1
  // cannot be told from a miss.
  return hitTest(point, ray, scale) ? mId : -1;
}

KxAABB cGUIObject::getTreeBounds() const {
  if (!isVisible()) return {};
  // The union starts from the object's own box: a point at (10, 20) and a child box from (30, 30)
  // to (50, 40) give (10, 20) to (50, 40).
  KxAABB box = getBounds();
  for (const cGUIObject* c = mpChild; c; c = c->mpNext) {
    const KxAABB b = c->getTreeBounds();
    if (!isZeroBox(b)) box = unite(box, b);
  }
  return box;
}

KxRect cGUIObject::getScreenRect() const {
  const KxAABB b = getTreeBounds();
  const KxRect r(nGUI::toS32(b.minpos.x), nGUI::toS32(b.minpos.y), nGUI::toS32(b.maxpos.x), nGUI::toS32(b.maxpos.y));
  // Without an owner the rectangle is converted with scale 1 and no offset.
  const KxVector2 scale = mpOwner ? KxVector2(mpOwner->mScale.x, mpOwner->mScale.y) : KxVector2::ONE;
  const KxVector2 offset = mpOwner ? KxVector2(mpOwner->mPos.x, mpOwner->mPos.y) : KxVector2::ZERO;
  return nGUI::toScreenRect(r, scale, offset);
}

void cGUIObject::setDrawable(bool on) {
  if (on == isDrawable()) return;
  setFlag(FLAG_DRAWABLE, on);
  if (cGUIObjRoot* root = findRoot()) root->requestDrawList();
}

// Finds the nearest root, starting with the object itself, so objects inside a nested root get
// that one and not the outermost.
cGUIObjRoot* cGUIObject::findRoot() {
  for (cGUIObject* o = this; o; o = o->mpParent)
    if (cGUIObjRoot* r = kxCast<cGUIObjRoot>(o)) return r;
  return nullptr;
}

void cGUIObject::setChild(cGUIObject* child) {
  // Replaces the link to the first child without deleting what was there. Only this child gets its
  // parent here; its siblings get theirs through setNext.
  mpChild = child;
  if (child) child->mpParent = this;
}

void cGUIObject::setNext(cGUIObject* next) {
  mpNext = next;
  // The parent is copied from this object, so this object must have been linked before its next
  // sibling is.
  if (next) next->mpParent = mpParent;
}

void cGUIObject::setRecord(const nGUI::ObjectInfo* record, TrackSlot* slots) {
  mpRecord = record;
  mpSlots = slots;
  // The slots belong to the root's block. The caller must pass at least mTrackSlotNum of them, or
  // this writes into another object's share.
  for (u32 k = 0; slots && record && k < record->mTrackSlotNum; ++k) slots[k].mpTarget = this;
}

void cGUIObject::hideSubtree() {
  // Reaches every descendant, including those already hidden by their own flag.
  onHide();
  for (cGUIObject* c = mpChild; c; c = c->mpNext) c->hideSubtree();
}

void cGUIObject::releaseSubtreeDrawData() {
  releaseDrawData();
  for (cGUIObject* c = mpChild; c; c = c->mpNext) c->releaseSubtreeDrawData();
}

void cGUIObject::sortChildren() {
  // Bubble sort of the sibling list: only a strictly smaller later priority swaps.
  for (bool swapped = true; swapped;) {
    swapped = false;
    // Pointing at the link rather than the object lets the first child be swapped like any other.
    // Priorities 3, 1, 2 become 1, 2, 3 in one pass, and a second pass finds nothing to swap.
    // Equal priorities keep their order.
    cGUIObject** link = &mpChild;
    while (*link && (*link)->mpNext) {
      cGUIObject* a = *link;
      cGUIObject* b = a->mpNext;
      if (b->mPriority < a->mPriority) {
        a->mpNext = b->mpNext;
        b->mpNext = a;
        *link = b;
        swapped = true;
      }
      link = &(*link)->mpNext;
    }
  }
  mFlags &= ~FLAG_SORT_CHILDREN;
}

// ------------------------------------------------------------------ cGUIObjRoot

cGUIObjRoot::cGUIObjRoot() = default;

cGUIObjRoot::~cGUIObjRoot() {
  // The children go first: they own no slots, but their destructors may look
  // up the root's state.
  cGUIObject* c = mpChild;
  // Cleared so that the base destructor, which runs next, finds no children to delete a second
  // time. The slot block goes last because the children's slots point into it.
  mpChild = nullptr;
  while (c) {
    cGUIObject* next = c->mpNext;
    delete c;
    c = next;
  }
  if (mpBlock) deallocate(mpBlock);
}

void cGUIObjRoot::registerProperties(KxPropertyList* list) {
  // Skips cGUIObject::registerProperties on purpose: the object properties are registered below
  // with other flags and would otherwise appear twice.
  KxObject::registerProperties(list);
  registerObjectProperties(list, KX_PROP_NO_TABLE);
  static const char* const kNames[16] = {"Event00", "Event01", "Event02", "Event03", "Event04", "Event05",
                                         "Event06", "Event07", "Event08", "Event09", "Event10", "Event11",
                                         "Event12", "Event13", "Event14", "Event15"};
  for (u32 i = 0; i < 16; ++i)
    list->addEvent32(kNames[i], this, &cGUIObjRoot::fireEventForProperty, i, KX_PROP_NO_SAVE | KX_PROP_TOOL_0008);
}

void cGUIObjRoot::resetObjects() {
  for (u32 i = 0; i < mObjectCount; ++i)
    if (mppObjects[i]) mppObjects[i]->resetFrame();
}

bool cGUIObjRoot::setAnimation(const nGUI::AnimationInfo* animation, cGUIObject** table) {
  // Frees the slots along with the draw list, so slot pointers that objects hold from an earlier
  // call are dead until setRecord gives them new ones.
  if (mpBlock) deallocate(mpBlock);
  mpBlock = nullptr;
  mpDrawList = nullptr;
  mpAnimation = animation;
  // The table is kept by pointer, not copied, and the update passes read it; it must stay
  // allocated as long as they run.
  mppObjects = table;
  mObjectCount = animation ? animation->mObjectNum : 0;
  mSlotCount = animation ? animation->mTrackSlotNum : 0;
  // The draw list is sized from the object count, not the record's drawable
  // count: drawability changes at run time, and each object takes at most a
  // begin and an end entry.
  mDrawCapacity = 2 * mObjectCount + 1;
  const u64 bytes = u64(mSlotCount) * sizeof(TrackSlot) + u64(mDrawCapacity) * sizeof(DrawEntry);
  mpBlock = allocate(u32(bytes));
  if (!mpBlock) {
    // Zero counts keep the loops over objects and slots from running after a failed allocation.
    mObjectCount = mSlotCount = mDrawCapacity = 0;
    return false;
  }
  // Slots come first in the block and the draw entries follow directly after the last slot.
  auto* slots = static_cast<TrackSlot*>(mpBlock);
  for (u32 i = 0; i < mSlotCount; ++i) new (&slots[i]) TrackSlot();
  mpDrawList = reinterpret_cast<DrawEntry*>(slots + mSlotCount);
  mpDrawList[0] = {DRAW_LIST_END, nullptr};
  mState |= STATE_REBUILD_DRAW_LIST;
  return true;
}

void cGUIObjRoot::setSequenceTable(u32 count, const nGUI::SequenceInfo* table) {
  mSequenceNum = table ? count : 0;
  mpSequences = table;
  // The current sequence pointed into the old table, so it cannot be kept.
  mpSequence = nullptr;
}

void cGUIObjRoot::freeTable(cGUIObject** table) {
  if (table) kxClassFree(cGUIObject::DTI, table);
}

// Returns the root and passes the object table out through tableOut, to be released with
// freeTable. On failure it returns null and, where tableOut was given, leaves it null. Objects are
// created first, then bound to records and slots, then linked, and only then given their extra
// data.
cGUIObjRoot* cGUIObjRoot::buildTree(rGUI* resource, const nGUI::AnimationInfo* animation, uGUI* owner,
                                    cGUIObject*** tableOut) {
  if (tableOut) *tableOut = nullptr;
  if (!resource || !animation || !tableOut || animation->mObjectNum == 0) return nullptr;
  BuildPath& path = tBuildPath;
  if (path.depth >= MAX_BUILD_DEPTH) return nullptr;
  for (u32 i = 0; i < path.depth; ++i)
    if (path.resource[i] == resource && path.animation[i] == animation) return nullptr;

  const u32 n = animation->mObjectNum;
  const u32 first = animation->mFirstObject;
  const auto* records = resource->getTableAs<const nGUI::ObjectInfo>(nGUI::LayoutHeader::TABLE_OBJECT);
  // The sum is taken in 64 bits because a large first index plus n could wrap in 32 and pass the
  // check.
  if (!records || u64(first) + n > resource->getCount(nGUI::LayoutHeader::TABLE_OBJECT)) return nullptr;
  records += first;
  // Our own guard on the slot shares: each object's share follows the last.
  u64 slotSum = 0;
  // Shares are handed out one after another from a block of mTrackSlotNum slots, so their sum must
  // fit. Records with 3 and 2 slots take 0 to 2 and 3 to 4.
  for (u32 i = 0; i < n; ++i) slotSum += records[i].mTrackSlotNum;
  if (slotSum > animation->mTrackSlotNum) return nullptr;

  auto** table = static_cast<cGUIObject**>(kxClassAlloc(cGUIObject::DTI, sizeof(cGUIObject*) * n));
  if (!table) return nullptr;
  bool ok = true;
  for (u32 i = 0; i < n; ++i) {
    // A record without a class becomes a plain null object; a class that cannot be created as a
    // GUI object fails the build.
    const KxDTI* c = records[i].mpClass ? records[i].mpClass : &cGUIObjNull::DTI;
    table[i] = c->isCreatableAs(cGUIObject::DTI) ? static_cast<cGUIObject*>(c->newInstance()) : nullptr;
    // The loop goes on after a failure so that every table entry is set, since the cleanup below
    // deletes them all.
    ok = ok && table[i];
  }
  // The first record must be a root; it owns the block and the sequences for the others.
  cGUIObjRoot* root = ok ? kxCast<cGUIObjRoot>(table[0]) : nullptr;
  if (!root || !root->setAnimation(animation, table)) {
    // No links exist yet, so each object is deleted once here and none through a parent.
    for (u32 i = 0; i < n; ++i) delete table[i];
    freeTable(table);
    return nullptr;
  }
  root->setSequenceTable(animation->mSequenceNum, animation->mpSequences);
  root->mAnimationId = s32(animation->mId);
  auto* slots = static_cast<TrackSlot*>(root->mpBlock);
  u32 slot = 0;
  for (u32 i = 0; i < n; ++i) {
    cGUIObject* o = table[i];
    o->set3D(resource->is3D());
    o->mpResource = resource;
    o->mpOwner = owner;
    o->setRecord(&records[i], slots + slot);
    slot += records[i].mTrackSlotNum;
    o->mId = s32(records[i].mId);
  }
  // Links from the root down, so that every object has its parent before its
  // siblings take it. The root's own sibling link is not followed.
  auto local = [&](u32 index) -> cGUIObject* {
    // Record links are indices into the whole resource. One that points outside this animation's
    // range counts as no link.
    return index >= first && index - first < n ? table[index - first] : nullptr;
  };
  {
    // An explicit stack; the layout's checks make each record reached once.
    cGUIObject** stack = static_cast<cGUIObject**>(kxClassAlloc(cGUIObject::DTI, sizeof(cGUIObject*) * n));
    u32 top = 0;
    // If the stack could not be allocated, no links are made here and the objects end up directly
    // under the root further down.
    if (stack) stack[top++] = root;
    u32 visits = 0;
    while (top && visits++ < n) {
      cGUIObject* o = stack[--top];
      const nGUI::ObjectInfo* r = o->mpRecord;
      cGUIObject* child = local(r->mChild);
      // An object that already has a parent is not linked again. This stops cycles and keeps one
      // object from being deleted through two parents.
      if (child && child != root && !child->mpParent) {
        o->setChild(child);
        if (top < n) stack[top++] = child;
      }
      cGUIObject* next = o == root ? nullptr : local(r->mNext);
      if (next && next != root && !next->mpParent) {
        o->setNext(next);
        if (top < n) stack[top++] = next;
      }
    }
    freeTable(stack);
  }
  // Room is certain because the depth was checked on entry. The entry stays on the path while
  // extra data is set, so a nested buildTree for the same animation is refused.
  path.resource[path.depth] = resource;
  path.animation[path.depth] = animation;
  ++path.depth;
  for (u32 i = 0; i < n; ++i)
    if (records[i].mpExtra) table[i]->setExtraData(records[i].mpExtra, resource->getExtraBytes(records[i].mpExtra));
  --path.depth;
  // Objects the links did not reach (none after the layout's checks) would
  // leak: they are kept as the root's last children.
  for (u32 i = 1; i < n; ++i)
    if (!table[i]->mpParent) {
      cGUIObject* c = root->mpChild;
      if (!c) {
        root->setChild(table[i]);
      } else {
        while (c->mpNext) c = c->mpNext;
        c->setNext(table[i]);
      }
    }
  *tableOut = table;
  return root;
}

void cGUIObjRoot::setInstanceId(s32 id) {
  mInstanceId = id;
  // Passes the id on into nested animations, so their events reach the owner with the same
  // instance id.
  for (u32 i = 0; i < mObjectCount; ++i)
    if (auto* c = kxCast<cGUIObjChildAnimationRoot>(mppObjects[i]))
      if (cGUIObjRoot* child = c->getChildRoot()) child->setInstanceId(id);
}

s32 cGUIObjRoot::getSequenceId() const { return mpSequence ? s32(mpSequence->mId) : -1; }

s32 cGUIObjRoot::getSequenceIdByName(const char* name) const {
  for (u32 i = 0; name && i < mSequenceNum; ++i)
    if (mpSequences[i].mpName && std::strcmp(mpSequences[i].mpName, name) == 0) return s32(mpSequences[i].mId);
  return -1;
}

cGUIObject* cGUIObjRoot::getObject(const char* name) const {
  // Starts at 1, so the root is never found by its own name.
  for (u32 i = 1; name && i < mObjectCount; ++i) {
    const nGUI::ObjectInfo* r = mppObjects[i] ? mppObjects[i]->mpRecord : nullptr;
    if (r && r->mpName && std::strcmp(r->mpName, name) == 0) return mppObjects[i];
  }
  return nullptr;
}

void cGUIObjRoot::setSequence(u32 id) {
  // Asking for the sequence that is already current does nothing; it does not start again.
  if (mpSequence && mpSequence->mId == id) return;
  u32 index = mSequenceNum;
  for (u32 i = 0; i < mSequenceNum; ++i)
    if (mpSequences[i].mId == id) {
      index = i;
      break;
    }
  if (index == mSequenceNum) {
    // An unknown id clears the current sequence but leaves the objects, their frames and their
    // tracks as they are.
    mpSequence = nullptr;
    return;
  }
  for (u32 i = 0; i < mObjectCount; ++i) {
    cGUIObject* o = mppObjects[i];
    if (!o) continue;
    // The frame must be read before the reset below puts it at -1.
    const f32 kept = o->isFixFrame() ? o->mFrame : -1.0f;
    if (kxCast<cGUIObjChildAnimationRoot>(o)) {
      // These two writes do what cGUIObject::resetFrame does; a child animation root then gets
      // invalidateFrame in place of a resetFrame call.
      o->mFlags |= FLAG_MATRIX_DIRTY;
      o->mFrame = -1.0f;
      o->invalidateFrame();
    } else {
      o->resetFrame();
    }
    // Order matters: the record's values come first, the sequence's own values then override them,
    // and the tracks are evaluated last.
    o->applyInitialValues(false);
    const nGUI::ObjectInfo* r = o->mpRecord;
    // The same index is used for the root's sequences and for each object's, so both tables must
    // be in the same order.
    const nGUI::ObjectSequenceInfo* e = r && r->mpSequences ? &r->mpSequences[index] : nullptr;
    if (e) {
      // A sequence never plays more tracks than the object has slots.
      const u32 tracks = e->mpTracks ? (e->mTrackNum < r->mTrackSlotNum ? e->mTrackNum : r->mTrackSlotNum) : 0;
      o->setFlag(FLAG_ANIMATED, tracks != 0);
      o->setFlag(FLAG_LOOP, e->mFlags & 1);
      o->mEndFrame = e->mLoopEndFrame;
      o->mLoopStartFrame = e->mLoopStartFrame;
      for (u32 k = 0; e->mpInitValues && k < e->mInitValueNum; ++k) nGUI::applyInitValue(o, &e->mpInitValues[k]);
      o->setTrackCount(tracks);
      for (u32 k = 0; k < tracks; ++k) {
        TrackSlot& s = o->mpSlots[k];
        s.mpTrack = &e->mpTracks[k];
        // The key index belonged to the track bound before and means nothing in the new one.
        s.mKeyIndex = 0;
        s.mpTarget = o;
        nGUI::evaluateTrack(&s, false, 0.0f, 0.0f);
      }
    } else {
      o->setFlag(FLAG_ANIMATED, false);
      o->setTrackCount(0);
    }
    // Forced, because setFrame refuses fixed objects otherwise. The reset to -1 makes the kept
    // frame count as a change, so the tracks are evaluated; a frame that was never set becomes 0.
    if (o->isFixFrame()) o->setFrame(true, kept > 0.0f ? kept : 0.0f);
  }
  // A zero delta still moves unstarted animated objects from -1 to 0 and evaluates their tracks
  // there. While this pass runs, getSequenceId still gives the former sequence.
  updateObjects(0.0f);
  mpSequence = &mpSequences[index];
}

void cGUIObjRoot::updateObjects(f32 delta) {
  bool sort = false;
  for (u32 i = 0; i < mObjectCount; ++i) {
    cGUIObject* o = mppObjects[i];
    if (!o) continue;
    if (o->mFlags & FLAG_ANIMATED) {
      // setFrame has already evaluated this frame; the flag skips a single advance.
      if (o->mFlags & FLAG_FRAME_SET) {
        o->mFlags &= ~FLAG_FRAME_SET;
      } else if (!o->isFixFrame()) {
        f32 previous;
        if (o->mFrame < 0.0f) {
          o->mFrame = 0.0f;
          // Starting from -1 makes frame 0 differ from the previous frame, so the tracks are
          // evaluated on the first update.
          previous = -1.0f;
        } else if (o->mFrame < 65535.0f) {
          previous = o->mFrame;
          o->mFrame += delta;
        } else {
          previous = o->mFrame;
        }
        const f32 span = f32(o->mEndFrame) + 1.0f;
        if (o->isLoop() && o->mFrame >= span) {
          // With end frame 9 and loop start 3, frame 10.5 becomes 0.5 + 3 = 3.5.
          o->mFrame = std::fmod(o->mFrame, span) + f32(o->mLoopStartFrame);
          previous = std::fmod(previous, span) + f32(o->mLoopStartFrame);
        }
        if (previous != o->mFrame && o->getTrackCount()) o->evaluateTracks(false, o->mFrame, previous);
      }
    }
    // Runs after the tracks, so update sees this frame's values. The flags are read after it
    // because it may raise them.
    if (o->mFlags & FLAG_UPDATE) o->update(delta);
    if (o->mFlags & FLAG_MATRIX_DIRTY) mState |= STATE_MATRIX_DIRTY;
    if (o->mFlags & FLAG_SORT_CHILDREN) sort = true;
  }
  if (!sort) return;
  // Sorting waits until all objects are updated, so several priority changes under one parent cost
  // one sort.
  for (u32 i = 0; i < mObjectCount; ++i)
    if (mppObjects[i] && (mppObjects[i]->mFlags & FLAG_SORT_CHILDREN)) mppObjects[i]->sortChildren();
  mState |= STATE_REBUILD_DRAW_LIST;
}

// Walks the tree without recursion, parents before children, since a child's matrix is built from
// its parent's finished one. A changed child under an unchanged parent is recomputed alone with
// its subtree, using the matrix the parent still holds.
void cGUIObjRoot::updateMatrices(const KxMatrix& parent, bool force) {
  constexpr u32 DIRTY = FLAG_MATRIX_DIRTY | FLAG_SUBTREE_DIRTY;
  if (force) mFlags |= DIRTY;
  auto enter = [&](cGUIObject* o) {
    if (!(o->mFlags & FLAG_MATRIX_DIRTY)) return;
    o->updateMatrix(o == this ? parent : o->mpParent->mWorldMatrix);
    o->mFlags |= FLAG_MATRIX_DONE;
  };
  auto finish = [](cGUIObject* o) {
    if (!(o->mFlags & FLAG_MATRIX_DONE)) return;
    // Dirty flags are cleared only on leaving an object, because the step down to its children
    // still reads them. FLAG_MATRIX_CHANGED then stays until the object has been drawn.
    o->mFlags = (o->mFlags & ~(DIRTY | FLAG_MATRIX_DONE)) | FLAG_MATRIX_CHANGED;
  };
  cGUIObject* o = this;
  enter(o);
  for (;;) {
    if (o->mpChild) {
      // A moved parent marks all its children before the first is entered, which carries the
      // change down one level at a time.
      if (o->mFlags & DIRTY)
        for (cGUIObject* c = o->mpChild; c; c = c->mpNext) c->mFlags |= DIRTY;
      o = o->mpChild;
      enter(o);
      continue;
    }
    // Climb until a sibling is left.
    while (o != this) {
      finish(o);
      if (o->mpNext) break;
      o = o->mpParent;
    }
    if (o == this) break;
    o = o->mpNext;
    enter(o);
  }
  finish(this);
  // Clears the root even when its own matrix was not recomputed and finish did nothing.
  mFlags &= ~(DIRTY | FLAG_MATRIX_DONE);
  mState &= ~STATE_MATRIX_DIRTY;
}

// Flattens the visible tree so that an object's begin and end enclose its children's. For A with
// child B, followed by C, all drawable, the list is begin A, begin B, end B, end A, begin C, end
// C. The root itself gets no entry.
void cGUIObjRoot::buildDrawList() {
  mState &= ~STATE_REBUILD_DRAW_LIST;
  if (!mpDrawList) return;
  u32 n = 0;
  // Leaves room for the end of the list; an entry past the capacity is dropped.
  const u32 limit = mDrawCapacity - 1;
  auto add = [&](u32 kind, cGUIObject* o) {
    if (n < limit) mpDrawList[n++] = {kind, o};
  };
  cGUIObject* o = mpChild;
  while (o) {
    bool descend = false;
    // An invisible object hides its whole subtree, while one that is merely not drawable still has
    // its children visited.
    if (o->isVisible()) {
      if (o->isDrawable()) add(DRAW_BEGIN, o);
      descend = o->mpChild != nullptr;
    }
    if (descend) {
      o = o->mpChild;
      continue;
    }
    // Leave o (and every finished parent) and go to the next sibling.
    for (;;) {
      // Tests the same conditions as the begin entry, so that each begin gets its end. drawBegin
      // and drawEnd pairs such as the color push and pop rely on that.
      if (o->isVisible() && o->isDrawable()) add(DRAW_END, o);
      if (o->mpNext) {
        o = o->mpNext;
        break;
      }
      o = o->mpParent;
      if (!o || o == this) {
        o = nullptr;
        break;
      }
    }
  }
  mpDrawList[n] = {DRAW_LIST_END, nullptr};
}

void cGUIObjRoot::drawObjects(nGUI::Draw* draw) {
  if (!mpDrawList) return;
  // The list is rebuilt only when drawing needs it, however many changes were made since the last
  // draw.
  if (mState & STATE_REBUILD_DRAW_LIST) buildDrawList();
  for (const DrawEntry* e = mpDrawList; e->mKind != DRAW_LIST_END; ++e) {
    if (e->mKind == DRAW_BEGIN) {
      e->mpObject->drawBegin(draw);
      e->mpObject->draw(draw);
    } else {
      e->mpObject->drawEnd(draw);
      // Cleared after drawEnd, so all three draw calls can still see that the matrix changed.
      // Objects not in the list keep the flag.
      e->mpObject->mFlags &= ~FLAG_MATRIX_CHANGED;
    }
  }
}

void cGUIObjRoot::invalidateFrames() {
  for (u32 i = 0; i < mObjectCount; ++i)
    if (mppObjects[i]) mppObjects[i]->invalidateFrame();
}

void cGUIObjRoot::fireEvent(u32 n) {
  // Both ids go along so that the owner can tell which instance and which animation fired; without
  // an owner the event is dropped.
  if (mpOwner) mpOwner->onAnimationEvent(mInstanceId, mAnimationId, n);
}

void cGUIObjRoot::resetFrame() {
  cGUIObject::resetFrame();
  // Empties the list at once and leaves the refilling to the next drawObjects.
  if (mpDrawList) mpDrawList[0] = {DRAW_LIST_END, nullptr};
  mState |= STATE_REBUILD_DRAW_LIST;
}

void cGUIObjRoot::setResolutionAdjust(u32 mode) {
  // Only the low four bits are compared: with mode 3 set, 0x13 changes nothing. The early return
  // also spares the walk through the subtree.
  if ((mode & 0xf) == cGUIObject::getResolutionAdjust()) return;
  cGUIObject::setResolutionAdjust(mode);
  mFlags |= FLAG_MATRIX_DIRTY;
}

// ------------------------------------------------------------------ cGUIObjColorAdjust

void cGUIObjColorAdjust::registerProperties(KxPropertyList* list) {
  cGUIObject::registerProperties(list);
  list->addAccessor<KX_PROP_U32>("ColorControl", this, &cGUIObjColorAdjust::getColorControl,
                                 &cGUIObjColorAdjust::setColorControl);
  list->addAccessor<KX_PROP_VECTOR4>("ColorScale", this, &cGUIObjColorAdjust::getColorScaleForProperty,
                                     &cGUIObjColorAdjust::setColorScale);
  list->addAccessor<KX_PROP_COLOR>("AmbientColor", this, &cGUIObjColorAdjust::getAmbientColor,
                                   &cGUIObjColorAdjust::setAmbientColor);
}

void cGUIObjColorAdjust::drawBegin(nGUI::Draw* draw) {
  // Only control value 0 pushes a color; with other values the children draw with whatever is
  // already in force.
  if (mColorControl != 0 || !draw) return;
  const f32 scale[4] = {mColorScale.x, mColorScale.y, mColorScale.z, mColorScale.w};
  // Color components of 0 to 255 are scaled to 0 to 1, so 51 becomes 0.2.
  const f32 ambient[4] = {mAmbientColor.r / 255.0f, mAmbientColor.g / 255.0f, mAmbientColor.b / 255.0f,
                          mAmbientColor.a / 255.0f};
  draw->pushColor(scale, ambient);
}

void cGUIObjColorAdjust::drawEnd(nGUI::Draw* draw) {
  // Must mirror the test in drawBegin. If the control value changed between the two calls, the
  // pushes and pops would no longer match.
  if (mColorControl == 0 && draw) draw->popColor();
}
