/*
 * Collects collision nodes per thread slot and, on each update, searches them with the active
 * records and reports hits through callbacks. Registrations go to the list at mListIndex of every
 * group in the mask. Collider::update sets those nodes up, packs them into groups, applies the
 * queued persistent additions and removals, runs the searches, sends the end notifications and
 * moves on to the next list. Persistent records outlive the frame: their list owns them, and the
 * node keeps pointers to them so they can be removed. beginFrame returns to list 0, and testNode
 * can only query lists already updated since then.
 */
#include "engine/collision/sCollisionCollider.h"

#include <algorithm>

#include "engine/framework/sMain.h"
#include "engine/geometry/KxGeomContact.h"
#include "engine/geometry/KxGeometry.h"

KX_DEFINE_DTI_NAMED(sCollision::ActiveNodeInfo, "sCollision::ActiveNodeInfo", KxObject, 0);
KX_DEFINE_DTI_NAMED(sCollision::ColliderActiveNodeInfo, "sCollision::ColliderActiveNodeInfo",
                    sCollision::ActiveNodeInfo, 0);
KX_DEFINE_DTI_NAMED(sCollision::ColliderPassiveNodeInfo, "sCollision::ColliderPassiveNodeInfo", KxObject, 0);
KX_DEFINE_DTI_NAMED(sCollision::NodeList, "sCollision::NodeList", KxObject, 0);
KX_DEFINE_DTI_NAMED(sCollision::Collider, "sCollision::Collider", KxObject, 0);
KX_DEFINE_DTI_NAMED(sCollision::Collider::cNodeListArray, "sCollision::Collider::cNodeListArray", KxArray, 0);
KX_DEFINE_DTI_NAMED(sCollision::Node, "sCollision::Node", nCollision::cCollisionNodeObject, 0);

namespace {

using ObjectNode = nCollision::cCollisionNodeObject;

// Active records one test job searches.
constexpr u32 kTestChunk = 16;
// The slot argument of a test job over the persistent active records.
constexpr u32 kPersistentSlot = sCollision::kThreadSlotNum;

// The comparisons are inclusive, so boxes that only touch count as overlapping: x ranges 0..1 and
// 1..2 pass on that axis.
bool overlaps(const KxAABB& a, const KxAABB& b) {
  return a.minpos.x <= b.maxpos.x && b.minpos.x <= a.maxpos.x && a.minpos.y <= b.maxpos.y &&
         b.minpos.y <= a.maxpos.y && a.minpos.z <= b.maxpos.z && b.minpos.z <= a.maxpos.z;
}

KxAABB unionOf(const KxAABB& a, const KxAABB& b) {
  return KxAABB{KxVector3(std::min(a.minpos.x, b.minpos.x), std::min(a.minpos.y, b.minpos.y),
                          std::min(a.minpos.z, b.minpos.z)),
                KxVector3(std::max(a.maxpos.x, b.maxpos.x), std::max(a.maxpos.y, b.maxpos.y),
                          std::max(a.maxpos.z, b.maxpos.z))};
}

template <class T>
bool eraseOne(std::vector<T*>& v, T* item) {
  // Erases the first match only and keeps the order of the rest. The result tells applyPersistent
  // whether it still has to look in the addition queues.
  auto it = std::find(v.begin(), v.end(), item);
  if (it == v.end()) return false;
  v.erase(it);
  return true;
}

// Slots 2 and up share their arrays with the frame steps; 0 and 1 are kept
// apart from them by the frame.
class SlotGuard {
 public:
  // Takes no lock for slots 0 and 1, or when there is no mutex array; mp then stays null and the
  // destructor does nothing.
  SlotGuard(NativeMutex* mutexes, u32 slot) : mp(slot >= 2 && mutexes ? &mutexes[slot] : nullptr) {
    if (mp) nativeMutexLock(mp);
  }
  ~SlotGuard() {
    if (mp) nativeMutexUnlock(mp);
  }
  // A copy would unlock the same mutex a second time.
  SlotGuard(const SlotGuard&) = delete;
  SlotGuard& operator=(const SlotGuard&) = delete;

 private:
  NativeMutex* mp;
};

// An unchecked downcast. It holds for passive and persistent active records, whose mpNode was
// stored from a Node*; frame records may hold a plain ObjectNode and must not go through here.
sCollision::Node* asNode(ObjectNode* node) { return static_cast<sCollision::Node*>(node); }

}  // namespace

// ---- records ----

void sCollision::ActiveNodeInfo::set(ObjectNode* node, KxObject* receiver, HitCallback hit, FilterCallback filter,
                                     PairCallback pair, u32 user, u32 mode) {
  mpNode = node;
  mpReceiver = receiver;
  mHitCallback = hit;
  mFilterCallback = filter;
  mPairCallback = pair;
  mUserWord = user;
  mMode = mode;
  // Spare records are reused, so every field has to be overwritten here. A contact callback must
  // therefore be assigned after set(), as registContactNode and testNode do.
  mContactCallback = nullptr;
}

// ---- node list ----

sCollision::NodeList::~NodeList() {
  for (u32 s = 0; s < kThreadSlotNum; ++s) {
    for (ActiveNodeInfo* r : mActiveArray[s]) delete r;
    for (ActiveNodeInfo* r : mFreeActiveArray[s]) delete r;
  }
  // The trees hold the groups and records only as user pointers.
  mGroupTree.removeAll();
  // deletePersistent does not take leaves out one by one, so the tree has to be emptied before the
  // records are deleted.
  mPassiveTree.removeAll();
  for (Group* g : mGroupList) delete g;
  for (Group* g : mFreeGroupList) delete g;
  deletePersistent();
}

void sCollision::NodeList::deletePersistent() {
  // One record can sit in two containers: after queueRemoval it is in a removal queue and still in
  // mPassiveArray or an addition queue. The list of pointers already handled keeps it from being
  // deleted twice.
  std::vector<KxObject*> seen;
  auto dropPassive = [&](ColliderPassiveNodeInfo* r) {
    if (std::find(seen.begin(), seen.end(), r) != seen.end()) return;
    seen.push_back(r);
    // A live node still lists the record; a removed one's node may be gone.
    if (!r->mRemoved.load(std::memory_order_acquire) && r->mpNode) eraseOne(asNode(r->mpNode)->mPassiveRecords, r);
    delete r;
  };
  auto dropActive = [&](ColliderActiveNodeInfo* r) {
    if (std::find(seen.begin(), seen.end(), r) != seen.end()) return;
    seen.push_back(r);
    // Unlinking the record from a node that outlives the list keeps that node's destructor from
    // calling queueRemoval through a deleted record.
    if (!r->mRemoved.load(std::memory_order_acquire) && r->mpNode) eraseOne(asNode(r->mpNode)->mActiveRecords, r);
    delete r;
  };
  for (ColliderPassiveNodeInfo* r : mPassiveArray) dropPassive(r);
  for (ColliderActiveNodeInfo* r : mPersistentActiveArray) dropActive(r);
  for (u32 s = 0; s < kThreadSlotNum; ++s) {
    for (ColliderPassiveNodeInfo* r : mAddPassiveQueue[s]) dropPassive(r);
    for (ColliderPassiveNodeInfo* r : mRemovePassiveQueue[s]) dropPassive(r);
    for (ColliderActiveNodeInfo* r : mAddActiveQueue[s]) dropActive(r);
    for (ColliderActiveNodeInfo* r : mRemoveActiveQueue[s]) dropActive(r);
    mAddPassiveQueue[s].clear();
    mRemovePassiveQueue[s].clear();
    mAddActiveQueue[s].clear();
    mRemoveActiveQueue[s].clear();
  }
  mPassiveArray.clear();
  mPersistentActiveArray.clear();
}

void sCollision::NodeList::reserve(u32 nodes, u32 actives) {
  for (u32 s = 0; s < kThreadSlotNum; ++s) {
    mNodeArray[s].reserve(nodes);
    mActiveArray[s].reserve(actives);
  }
}

// Empties the frame registrations but keeps their memory: vectors keep their capacity and active
// records move to the spare array of the same slot. Groups stay until the next buildGroups, and
// persistent records are untouched.
void sCollision::NodeList::beginFrame() {
  for (u32 s = 0; s < kThreadSlotNum; ++s) {
    mNodeArray[s].clear();
    mFreeActiveArray[s].insert(mFreeActiveArray[s].end(), mActiveArray[s].begin(), mActiveArray[s].end());
    mActiveArray[s].clear();
  }
}

// Releases pooled memory only: spare records, groups and unused tree nodes. Active records still
// registered and all persistent records stay.
void sCollision::NodeList::clear() {
  for (u32 s = 0; s < kThreadSlotNum; ++s) {
    for (ActiveNodeInfo* r : mFreeActiveArray[s]) delete r;
    mFreeActiveArray[s].clear();
  }
  // The tree holds Group pointers, so it is emptied before the groups are deleted.
  mGroupTree.removeAll();
  for (Group* g : mGroupList) delete g;
  for (Group* g : mFreeGroupList) delete g;
  mGroupList.clear();
  mFreeGroupList.clear();
  mGroupTree.deleteNoUseNodes();
  mPassiveTree.deleteNoUseNodes();
}

// Hands out a spare record of this slot, or a new one. The caller must call set() on it, since a
// spare still has its old values, and must put it in mActiveArray so that it stays owned.
sCollision::ActiveNodeInfo* sCollision::NodeList::takeActiveRecord(u32 slot) {
  std::vector<ActiveNodeInfo*>& spare = mFreeActiveArray[slot];
  if (spare.empty()) return new ActiveNodeInfo();
  ActiveNodeInfo* r = spare.back();
  spare.pop_back();
  return r;
}

bool sCollision::NodeList::hasActive() const {
  if (!mPersistentActiveArray.empty()) return true;
  for (u32 s = 0; s < kThreadSlotNum; ++s)
    if (!mActiveArray[s].empty()) return true;
  return false;
}

// Only flags and queues the record; applyPersistent deletes it later. Until then it may still be
// in the arrays, so their readers test mRemoved before touching mpNode, which may already be
// destroyed.
void sCollision::NodeList::queueRemoval(ColliderPassiveNodeInfo* record) {
  // The release store pairs with the acquire loads in the searches and setup steps. It comes
  // before the queue lock, so searches skip the record even while this thread waits for the slot.
  record->mRemoved.store(1, std::memory_order_release);
  const u32 slot = getThreadSlot();
  const SlotGuard guard(mpSlotMutex, slot);
  // A record may be queued once only, because applyPersistent deletes every entry. Callers make
  // sure of it by emptying the node's own record list or by being its destructor.
  mRemovePassiveQueue[slot].push_back(record);
}

void sCollision::NodeList::queueRemoval(ColliderActiveNodeInfo* record) {
  record->mRemoved.store(1, std::memory_order_release);
  const u32 slot = getThreadSlot();
  const SlotGuard guard(mpSlotMutex, slot);
  mRemoveActiveQueue[slot].push_back(record);
}

// ---- the steps of an update ----

void sCollision::NodeList::setupNodes(u64 slot) {
  // The modulo keeps any job argument within the slot arrays. The boxes made here are what
  // buildGroups packs, so this step has to finish first.
  for (ObjectNode* n : mNodeArray[slot % kThreadSlotNum]) {
    n->runSetup();
    n->updateBoundingAABB();
  }
}

// A node may also be registered as a plain node or own several active records. Reading the pending
// state before runSetup means the box is rebuilt only when this call had setup left to do.
void sCollision::NodeList::setupActive(u64 slot) {
  for (ActiveNodeInfo* r : mActiveArray[slot % kThreadSlotNum]) {
    const bool pending = r->mpNode->isSetupPending(false);
    r->mpNode->runSetup();
    if (pending) r->mpNode->updateBoundingAABB();
  }
}

void sCollision::NodeList::sumTotals(u64) {
  u32 nodes = 0, actives = 0;
  for (u32 s = 0; s < kThreadSlotNum; ++s) {
    nodes += u32(mNodeArray[s].size());
    actives += u32(mActiveArray[s].size());
  }
  mNodeTotal = nodes;
  mActiveTotal = actives;
}

// Packs nodes into groups in slot and registration order. Only the newest group is offered each
// node; once it refuses one, a new group is started and earlier groups are not tried again.
void sCollision::NodeList::buildGroups(u64) {
  mGroupTree.removeAll();
  for (Group* g : mGroupList) {
    // The tree was emptied just above, so the old tree node pointer must not survive in a pooled
    // group.
    g->setTreeNode(nullptr);
    mFreeGroupList.push_back(g);
  }
  mGroupList.clear();
  Group* current = nullptr;
  for (u32 s = 0; s < kThreadSlotNum; ++s) {
    for (ObjectNode* n : mNodeArray[s]) {
      if (current && current->addNode(n)) continue;
      if (mFreeGroupList.empty()) {
        current = new Group();
      } else {
        current = mFreeGroupList.back();
        mFreeGroupList.pop_back();
        // A pooled group still holds the nodes of its last use until it is reset.
        current->resetGroup();
      }
      mGroupList.push_back(current);
      current->addNode(n);
    }
  }
  // A tree request builds the group tree even while the searches of this list go through the
  // groups linearly.
  if (!mUseTree && !mTreeRequest) return;
  // Insertion waits until all groups are full, because a group's area is only final after its last
  // addNode.
  for (Group* g : mGroupList) g->setTreeNode(mGroupTree.insert(g->getSweptAreaAABB(), g));
}

// The order matters. Removals come first so that later steps do not touch nodes that are gone,
// resets come before the setup that acts on them, and additions come last so that new records are
// not set up twice in one pass.
void sCollision::NodeList::applyPersistent(u64) {
  // (a) removals, from the arrays or else from the addition queues.
  for (u32 s = 0; s < kThreadSlotNum; ++s) {
    for (ColliderPassiveNodeInfo* r : mRemovePassiveQueue[s]) {
      // The leaf goes whatever mUseTree says now, since it may date from a time when the tree was
      // on.
      if (r->mpLeaf) mPassiveTree.remove(r->mpLeaf);
      r->mpLeaf = nullptr;
      // A record added and removed before any update never reached mPassiveArray, so it is looked
      // for in the addition queues of all slots; the removal may come from another thread than the
      // addition.
      if (eraseOne(mPassiveArray, r)) continue;
      for (u32 q = 0; q < kThreadSlotNum; ++q)
        if (eraseOne(mAddPassiveQueue[q], r)) break;
    }
    for (ColliderActiveNodeInfo* r : mRemoveActiveQueue[s]) {
      if (eraseOne(mPersistentActiveArray, r)) continue;
      for (u32 q = 0; q < kThreadSlotNum; ++q)
        if (eraseOne(mAddActiveQueue[q], r)) break;
    }
  }
  // Deletion waits until every queued record has been unlinked from the arrays, queues and tree.
  for (u32 s = 0; s < kThreadSlotNum; ++s) {
    for (ColliderPassiveNodeInfo* r : mRemovePassiveQueue[s]) delete r;
    for (ColliderActiveNodeInfo* r : mRemoveActiveQueue[s]) delete r;
    mRemovePassiveQueue[s].clear();
    mRemoveActiveQueue[s].clear();
  }
  // (b) the moving records set up again.
  for (ColliderPassiveNodeInfo* r : mPassiveArray)
    if (r->mIsMove && !r->mRemoved.load(std::memory_order_acquire)) r->mpNode->resetSetup();
  // A node that is already pending is left alone; it will be set up below anyway.
  for (ColliderActiveNodeInfo* r : mPersistentActiveArray)
    if (r->mIsUpdate && !r->mRemoved.load(std::memory_order_acquire) && !r->mpNode->isSetupPending(false))
      r->mpNode->resetSetup();
  // (c) setup, boxes and leaves.
  for (ColliderPassiveNodeInfo* r : mPassiveArray) {
    if (r->mRemoved.load(std::memory_order_acquire)) continue;
    // runSetup is called for resting records too, but only moving ones get their box rebuilt on
    // every update.
    r->mpNode->runSetup();
    if (r->mIsMove) r->mpNode->updateBoundingAABB();
    if (!mUseTree) continue;
    // A resting record keeps its leaf; one that has none yet (the trees
    // were turned on after it came) gets one, or the tree search misses it.
    if (!r->mpLeaf) r->mpLeaf = mPassiveTree.insert(r->mpNode->getBoundingAABB(), r);
    else if (r->mIsMove) mPassiveTree.update(r->mpNode->getBoundingAABB(), r->mpLeaf, 2);
  }
  for (ColliderActiveNodeInfo* r : mPersistentActiveArray) {
    // The passive loop above may already have set this node up, in which case it is no longer
    // pending and is skipped. A record without mIsUpdate keeps the box it had when it was added.
    if (r->mRemoved.load(std::memory_order_acquire) || !r->mpNode->isSetupPending(false)) continue;
    r->mpNode->runSetup();
    if (r->mIsUpdate) r->mpNode->updateBoundingAABB();
  }
  // (d) additions.
  for (u32 s = 0; s < kThreadSlotNum; ++s) {
    for (ColliderPassiveNodeInfo* r : mAddPassiveQueue[s]) {
      // The leaf is inserted with the node's box, so setup and box come first.
      r->mpNode->runSetup();
      r->mpNode->updateBoundingAABB();
      if (mUseTree) r->mpLeaf = mPassiveTree.insert(r->mpNode->getBoundingAABB(), r);
      mPassiveArray.push_back(r);
    }
    mAddPassiveQueue[s].clear();
    for (ColliderActiveNodeInfo* r : mAddActiveQueue[s]) {
      const bool pending = r->mpNode->isSetupPending(false);
      r->mpNode->runSetup();
      if (pending) r->mpNode->updateBoundingAABB();
      mPersistentActiveArray.push_back(r);
    }
    mAddActiveQueue[s].clear();
  }
}

// Unpacks the argument built in update(): the low 8 bits are the slot, the rest is the first
// record index. 0x2003 means slot 3, records from 32 on.
void sCollision::NodeList::testActive(u64 argument) {
  const u32 slot = u32(argument & 0xff);
  const size_t begin = size_t(argument >> 8);
  if (slot == kPersistentSlot) {
    // The last chunk is cut to the array: with 40 records the chunks are 0..15, 16..31 and 32..39.
    const size_t end = std::min(mPersistentActiveArray.size(), begin + kTestChunk);
    for (size_t i = begin; i < end; ++i) {
      ColliderActiveNodeInfo* r = mPersistentActiveArray[i];
      if (!r->mRemoved.load(std::memory_order_acquire)) search(r);
    }
    return;
  }
  const std::vector<ActiveNodeInfo*>& records = mActiveArray[slot % kThreadSlotNum];
  const size_t end = std::min(records.size(), begin + kTestChunk);
  for (size_t i = begin; i < end; ++i) search(records[i]);
}

void sCollision::NodeList::notifyEnd(u64) {
  // Every active record gets kind 3, whether it hit anything or not, and only after all searches
  // of its list.
  for (u32 s = 0; s < kThreadSlotNum; ++s)
    for (ActiveNodeInfo* r : mActiveArray[s]) r->notify(3, nullptr, nullptr);
  for (ColliderActiveNodeInfo* r : mPersistentActiveArray)
    if (!r->mRemoved.load(std::memory_order_acquire)) r->notify(3, nullptr, nullptr);
}

// ---- the search ----

struct sCollision::NodeList::SearchContext {
  // Carries the searching record through the tree's untyped argument and brings the result back.
  ActiveNodeInfo* record;
  bool passed;
};

// Called by testNodePair for each contact. The record hears first, through its contact callback
// and then as kind 0; the other node's own callback follows, with the record's user word.
void sCollision::NodeList::onContact(ObjectNode* a, ObjectNode* b, u32 i, u32 j, KxGeomContact* contact, void* user) {
  auto* record = static_cast<ActiveNodeInfo*>(user);
  // Penetration arrives as a positive depth.
  KxGeomContact c = *contact;
  // Receivers see the opposite sign of what the pair test delivers: a depth of 0.2 reaches them as
  // -0.2. The flip is done on a copy, so the tester's contact stays as it was.
  c.mDistance = -c.mDistance;
  record->notifyContact(b, i, j, &c);
  record->notify(0, b, &c);
  // Plain ObjectNodes have no contact callback, so the type is checked before the downcast.
  if (b->getDTI()->isKindOf(&Node::DTI)) static_cast<Node*>(b)->callContactCallback(1, a, record->mUserWord, &c);
}

bool sCollision::NodeList::onFilter(ObjectNode* a, ObjectNode* b, void* user) {
  auto* record = static_cast<ActiveNodeInfo*>(user);
  // Calls through mpReceiver without a check; pairTest passes this function on only when both the
  // receiver and the callback are set.
  return (record->mpReceiver->*record->mFilterCallback)(a, b, record->mUserWord);
}

bool sCollision::NodeList::onPair(ObjectNode* a, ObjectNode* b, u32 i, u32 j, void* user) {
  auto* record = static_cast<ActiveNodeInfo*>(user);
  // The same precondition as in onFilter applies to the receiver and mPairCallback.
  return (record->mpReceiver->*record->mPairCallback)(a, b, i, j, record->mUserWord);
}

// Shared by the tree and the linear search. It returns true when at least one contact was counted,
// and skips the record's own node, so a node registered both as node and as active does not hit
// itself.
bool sCollision::NodeList::pairTest(ActiveNodeInfo* record, ObjectNode* other) {
  if (!other || other->getGeometryNum() == 0 || !other->isActive() || other == record->mpNode) return false;
  // The filters are member functions of the receiver, so without a receiver they are left out and
  // the pair is tested unfiltered.
  const bool filters = record->mpReceiver != nullptr;
  const ObjectNode::HitResult r = record->mpNode->testNodePair(
      other, record->mMode, this, static_cast<ObjectNode::HitCallback>(&NodeList::onContact),
      filters && record->mFilterCallback ? static_cast<ObjectNode::NodeFilter>(&NodeList::onFilter) : nullptr,
      filters && record->mPairCallback ? static_cast<ObjectNode::PairFilter>(&NodeList::onPair) : nullptr, record);
  return r.mHitCount > 0;
}

// The result travels in ctx->passed; the return value is false whether or not a node hit. All
// nodes of the group are tested, even after the first hit.
bool sCollision::NodeList::onGroupLeaf(const KxGeometry*, void* user, void* argument) {
  auto* ctx = static_cast<SearchContext*>(argument);
  const Group* g = static_cast<const Group*>(user);
  for (u32 i = 0; i < g->getNodeNum(); ++i)
    if (pairTest(ctx->record, static_cast<ObjectNode*>(g->getNode(i)))) ctx->passed = true;
  return false;
}

bool sCollision::NodeList::onPassiveLeaf(const KxGeometry*, void* user, void* argument) {
  auto* ctx = static_cast<SearchContext*>(argument);
  auto* p = static_cast<ColliderPassiveNodeInfo*>(user);
  // The removal flag is read before mpNode is used, because a removed record's node may no longer
  // exist.
  if (!p->mRemoved.load(std::memory_order_acquire) && pairTest(ctx->record, p->mpNode)) ctx->passed = true;
  return false;
}

// Returns whether anything was hit. It runs on job threads for several records at once, so it must
// only read the list; the state of one search stays in ctx and the record.
bool sCollision::NodeList::search(ActiveNodeInfo* record) {
  ObjectNode* node = record->mpNode;
  if (!node || node->getGeometryNum() == 0) return false;
  KxAABB box = node->getBoundingAABB();
  // Modes 3 and 4 widen the search box to the whole move: an x range of 0..1 with a move of 3
  // becomes 0..4. A negative move extends the lower side instead.
  if (record->mMode == 3 || record->mMode == 4) {
    const KxAABB moved{box.minpos + node->mMoveVector, box.maxpos + node->mMoveVector};
    box = unionOf(box, moved);
  }
  SearchContext ctx{record, false};
  if (mUseTree) {
    KxGeomAABB shape;
    shape.mAABB = box;
    shape.setMargin(0.04f);
    mGroupTree.traverse(&shape, this, &NodeList::onGroupLeaf, &ctx);
    mPassiveTree.traverse(&shape, this, &NodeList::onPassiveLeaf, &ctx);
  } else {
    for (Group* g : mGroupList) {
      // A cheap rejection of the whole group before its nodes are tested. The passive records
      // below have no such check and all go to pairTest.
      if (!overlaps(g->getAreaAABB(), box)) continue;
      for (u32 i = 0; i < g->getNodeNum(); ++i) {
        auto* n = static_cast<ObjectNode*>(g->getNode(i));
        if (!pairTest(record, n)) continue;
        ctx.passed = true;
        record->notify(4, n, nullptr);
      }
    }
    for (ColliderPassiveNodeInfo* p : mPassiveArray) {
      if (p->mRemoved.load(std::memory_order_acquire) || !pairTest(record, p->mpNode)) continue;
      ctx.passed = true;
      record->notify(4, p->mpNode, nullptr);
    }
  }
  // Kind 2 is sent at most once per search, after all its contacts.
  if (ctx.passed) record->notify(2, nullptr, nullptr);
  return ctx.passed;
}

// ---- collider ----

sCollision::Collider::Collider(NativeMutex* slotMutex) : mpSlotMutex(slotMutex ? slotMutex : mOwnSlotMutex) {
  // The own mutexes are set up even when the caller's array is used, so the destructor can end
  // them without asking which array is in use.
  for (NativeMutex& m : mOwnSlotMutex) nativeMutexInit(&m);
  mGroupArray.setAutoDelete(true);
}

sCollision::Collider::~Collider() {
  // The groups and their lists go before the mutexes, since each list points at the slot array.
  mGroupArray.deleteAll(true);
  for (NativeMutex& m : mOwnSlotMutex) nativeMutexTerm(&m);
}

sCollision::NodeList* sCollision::Collider::makeList(u32 index) const {
  auto* list = new NodeList();
  list->mIndex = index;
  // The list locks the same mutexes as the collider, so a removal made through a record's list is
  // kept apart from the frame steps.
  list->mpSlotMutex = mpSlotMutex;
  list->reserve(mReserveNodeNum, mReserveActiveNum);
  return list;
}

// Deletes all existing lists with their records before it builds new ones. A count above kGroupNum
// is cut down to it.
void sCollision::Collider::init(u32 groupNum) {
  if (isReset()) return;
  mGroupArray.deleteAll(true);
  groupNum = std::min(groupNum, kGroupNum);
  for (u32 g = 0; g < groupNum; ++g) {
    auto* lists = new cNodeListArray();
    // At least mListIndex + 1 lists are made, so that the list registrations go to exists from the
    // start.
    for (u32 i = 0; i < std::max(mListNum, mListIndex + 1); ++i) lists->push(makeList(i));
    mGroupArray.push(lists);
  }
  const sMain* main = sMain::get();
  // The larger of the present and the next thread count decides, so jobs are also chosen when the
  // count is about to rise above one.
  const bool jobs = main && std::max(main->getJobThreadNum(), main->getNextJobThreadNum()) > 1;
  mUseJobSetup = jobs ? 1 : 0;
  mUseJobTest = jobs ? 1 : 0;
  mUseJobNotify = 0;
}

void sCollision::Collider::resizeLists(u32 listNum) {
  if (isReset()) return;
  lockSlots();
  for (u32 g = 0; g < getGroupNum(); ++g) {
    cNodeListArray* lists = getGroup(g);
    while (lists->length() < listNum) lists->push(makeList(lists->length()));
    // The list registrations go to now stays.
    // The auto-delete array deletes what it erases.
    while (lists->length() > std::max(listNum, mListIndex + 1)) lists->erase(lists->length() - 1);
  }
  mListNum = listNum;
  unlockSlots();
}

void sCollision::Collider::reserve(u32 groupMask, u32 nodeNum, u32 activeNum) {
  if (isReset()) return;
  // The sizes are kept as well as applied, since makeList reserves the same amount in lists made
  // later.
  mReserveNodeNum = nodeNum;
  mReserveActiveNum = activeNum;
  lockSlots();
  for (u32 g = 0; g < getGroupNum(); ++g) {
    // Bit g of the mask selects group g: a mask of 5 selects groups 0 and 2.
    if (!(groupMask & (1u << g))) continue;
    cNodeListArray* lists = getGroup(g);
    for (u32 i = 0; i < lists->length(); ++i) lists->list(i)->reserve(nodeNum, activeNum);
  }
  unlockSlots();
}

sCollision::NodeList* sCollision::Collider::currentList(u32 group) {
  // The update keeps list mListIndex made for every group, so no
  // registration has to grow an array another thread may be reading.
  return getList(group, mListIndex);
}

// The common path of the frame registrations: it takes the caller's slot lock once and runs add on
// the current list of each group in the mask. One call can thus enter the node in several groups.
template <class Add>
void sCollision::Collider::registInLists(ObjectNode* node, u32 groupMask, Add add) {
  if (!node || isReset()) return;
  const u32 slot = getThreadSlot();
  const SlotGuard guard(mpSlotMutex, slot);
  for (u32 g = 0; g < getGroupNum(); ++g) {
    if (!(groupMask & (1u << g))) continue;
    if (NodeList* list = currentList(g)) add(*list, slot);
  }
  // Marks the node for setup in the coming update, once for all groups.
  node->resetSetup();
}

void sCollision::Collider::registNode(ObjectNode* node, u32 groupMask) {
  registInLists(node, groupMask, [&](NodeList& list, u32 slot) { list.mNodeArray[slot].push_back(node); });
}

void sCollision::Collider::registActiveNode(ObjectNode* node, u32 groupMask, KxObject* receiver,
                                            ActiveNodeInfo::HitCallback hit, ActiveNodeInfo::FilterCallback filter,
                                            ActiveNodeInfo::PairCallback pair, u32 user, u32 mode) {
  registInLists(node, groupMask, [&](NodeList& list, u32 slot) {
    // Each group gets its own record, because its list recycles it on its own.
    ActiveNodeInfo* r = list.takeActiveRecord(slot);
    r->set(node, receiver, hit, filter, pair, user, mode);
    list.mActiveArray[slot].push_back(r);
  });
}

void sCollision::Collider::registContactNode(ObjectNode* node, u32 groupMask, KxObject* receiver,
                                             ActiveNodeInfo::ContactCallback contact, u32 user, u32 mode) {
  registInLists(node, groupMask, [&](NodeList& list, u32 slot) {
    ActiveNodeInfo* r = list.takeActiveRecord(slot);
    r->set(node, receiver, nullptr, nullptr, nullptr, user, mode);
    // Has to follow set(), which clears the contact callback.
    r->mContactCallback = contact;
    list.mActiveArray[slot].push_back(r);
  });
}

// Tests a node at once on the calling thread instead of waiting for an update. The callbacks run
// before this returns, and for slots 2 and up they run with the slot lock held.
void sCollision::Collider::testNode(ObjectNode* node, u32 groupMask, u32 listIndex, KxObject* receiver,
                                    ActiveNodeInfo::HitCallback hit, ActiveNodeInfo::FilterCallback filter,
                                    ActiveNodeInfo::PairCallback pair, u32 user, u32 mode,
                                    ActiveNodeInfo::ContactCallback contact) {
  if (!node || isReset()) return;
  const u32 slot = getThreadSlot();
  const SlotGuard guard(mpSlotMutex, slot);
  // Lists below mListIndex have been through update() in this frame; the groups of later ones may
  // still be those of an older frame.
  if (listIndex >= mListIndex) return;
  for (u32 g = 0; g < getGroupNum(); ++g) {
    if (!(groupMask & (1u << g))) continue;
    NodeList* list = getList(g, listIndex);
    if (!list) continue;
    // The record lives on the stack, so it is never in mActiveArray and gets no kind 3
    // notification.
    ActiveNodeInfo r;
    r.set(node, receiver, hit, filter, pair, user, mode);
    r.mContactCallback = contact;
    // The node was not part of the update, so its setup and box are refreshed here before search()
    // reads them.
    node->resetSetup();
    node->runSetup();
    node->updateBoundingAABB();
    list->search(&r);
  }
}

// Tells whether testNode could find anything, under the same listIndex rule. Groups exist only
// once buildGroups has run.
bool sCollision::Collider::hasTestableNodes(u32 groupMask, u32 listIndex) const {
  if (isReset() || listIndex >= mListIndex) return false;
  for (u32 g = 0; g < getGroupNum(); ++g) {
    if (!(groupMask & (1u << g))) continue;
    const NodeList* list = getList(g, listIndex);
    if (list && (!list->mGroupList.empty() || !list->mPassiveArray.empty())) return true;
  }
  return false;
}

// Queues a record per group; it becomes searchable when applyPersistent runs for that list.
// Registering the same node twice makes two records, and removePassiveNode takes both out.
void sCollision::Collider::registPassiveNode(Node* node, u32 groupMask, bool moving) {
  if (!node || isReset()) return;
  const u32 slot = getThreadSlot();
  const SlotGuard guard(mpSlotMutex, slot);
  for (u32 g = 0; g < getGroupNum(); ++g) {
    if (!(groupMask & (1u << g))) continue;
    NodeList* list = currentList(g);
    if (!list) continue;
    auto* r = new ColliderPassiveNodeInfo();
    r->mpNode = node;
    r->mIsMove = moving ? 1 : 0;
    // Removal goes through this pointer, since mListIndex may have moved on by then.
    r->mpList = list;
    list->mAddPassiveQueue[slot].push_back(r);
    // The list owns the record; the node keeps the pointer only to find it again on removal.
    node->mPassiveRecords.push_back(r);
  }
}

void sCollision::Collider::registPersistentActiveNode(Node* node, u32 groupMask, KxObject* receiver,
                                                      ActiveNodeInfo::HitCallback hit,
                                                      ActiveNodeInfo::FilterCallback filter,
                                                      ActiveNodeInfo::PairCallback pair, u32 user, u32 mode,
                                                      bool update) {
  if (!node || isReset()) return;
  const u32 slot = getThreadSlot();
  const SlotGuard guard(mpSlotMutex, slot);
  for (u32 g = 0; g < getGroupNum(); ++g) {
    if (!(groupMask & (1u << g))) continue;
    NodeList* list = currentList(g);
    if (!list) continue;
    auto* r = new ColliderActiveNodeInfo();
    r->set(node, receiver, hit, filter, pair, user, mode);
    // With update set, the node is set up and its box rebuilt on every pass; otherwise it keeps
    // its first box.
    r->mIsUpdate = update ? 1 : 0;
    r->mpList = list;
    list->mAddActiveQueue[slot].push_back(r);
    node->mActiveRecords.push_back(r);
  }
}

// Removals are never refused: a node that goes must not stay listed.
void sCollision::Collider::removePassiveNode(Node* node) {
  if (!node) return;
  std::vector<ColliderPassiveNodeInfo*> records;
  // Emptying the node's list first means its destructor cannot queue the same records again, which
  // would delete them twice.
  records.swap(node->mPassiveRecords);
  for (ColliderPassiveNodeInfo* r : records) r->mpList->queueRemoval(r);
}

void sCollision::Collider::removePersistentActiveNode(Node* node) {
  if (!node) return;
  std::vector<ColliderActiveNodeInfo*> records;
  // Swapped out for the same reason as in removePassiveNode.
  records.swap(node->mActiveRecords);
  for (ColliderActiveNodeInfo* r : records) r->mpList->queueRemoval(r);
}

// Acts on the lists that exist now; makeList does not pass the flag on. Passive records without a
// leaf get one at the next applyPersistent.
void sCollision::Collider::setUseTree(u32 groupMask, bool on) {
  for (u32 g = 0; g < getGroupNum(); ++g) {
    if (!(groupMask & (1u << g))) continue;
    cNodeListArray* lists = getGroup(g);
    for (u32 i = 0; i < lists->length(); ++i) lists->list(i)->mUseTree = on ? 1 : 0;
  }
}

// Lasts until endFrame and affects buildGroups only; search() goes by mUseTree.
void sCollision::Collider::requestTree(u32 groupMask) {
  for (u32 g = 0; g < getGroupNum(); ++g) {
    if (!(groupMask & (1u << g))) continue;
    cNodeListArray* lists = getGroup(g);
    for (u32 i = 0; i < lists->length(); ++i) lists->list(i)->mTreeRequest = 1;
  }
}

// Locks in rising order and skips slots 0 and 1, as SlotGuard does. A registering thread holds a
// single slot, so it cannot form a lock cycle with this loop.
void sCollision::Collider::lockSlots() {
  for (u32 s = 2; s < kThreadSlotNum; ++s) nativeMutexLock(&mpSlotMutex[s]);
}

void sCollision::Collider::unlockSlots() {
  // The test comes before the decrement, so the index runs from kThreadSlotNum - 1 down to 2
  // without the unsigned value wrapping.
  for (u32 s = kThreadSlotNum; s-- > 2;) nativeMutexUnlock(&mpSlotMutex[s]);
}

void sCollision::Collider::beginFrame() {
  if (isReset()) return;
  lockSlots();
  // Remembers the highest number of passes seen in a frame, so that a later init() makes that many
  // lists.
  mListNum = std::max(mListNum, mListIndex);
  mListIndex = 0;
  for (u32 g = 0; g < getGroupNum(); ++g) {
    cNodeListArray* lists = getGroup(g);
    for (u32 i = 0; i < lists->length(); ++i) lists->list(i)->beginFrame();
  }
  unlockSlots();
}

// Takes one slot across all groups. Jobs over different slots run side by side, but the groups
// within a slot run one after another.
void sCollision::Collider::setupNodesJob(u64 slot) {
  for (u32 g = 0; g < getGroupNum(); ++g)
    if (isListActive(g)) getList(g, mListIndex)->setupNodes(slot);
}

void sCollision::Collider::setupActiveJob(u64 slot) {
  for (u32 g = 0; g < getGroupNum(); ++g)
    if (isListActive(g)) getList(g, mListIndex)->setupActive(slot);
}

// One job covers all groups in turn, because a persistent node may have a record in several of
// them.
void sCollision::Collider::persistentJob(u64) {
  for (u32 g = 0; g < getGroupNum(); ++g)
    if (isListActive(g)) getList(g, mListIndex)->applyPersistent(0);
}

// Runs one pass over the current list of every group. The slot locks are held throughout, so
// registrations and removals from slots 2 and up wait until it is done.
void sCollision::Collider::update() {
  if (isReset()) return;
  lockSlots();
  sMain* main = sMain::get();
  const u32 groups = getGroupNum();
  // 1. Setup. A node registered in several groups is set up by one job at a
  // time: each job takes one slot over every group's list.
  if (mUseJobSetup && main) {
    for (u32 s = 0; s < kThreadSlotNum; ++s) main->addJob(this, &Collider::setupNodesJob, u64(s));
    // Everything queued next needs the finished node boxes, so the setup jobs are run as a batch
    // of their own.
    main->runJob(sMain::JOB_MODE_ARG64);
    for (u32 g = 0; g < groups; ++g) {
      if (!isListActive(g)) continue;
      NodeList* list = getList(g, mListIndex);
      main->addJob(list, &NodeList::buildGroups, u64(0));
      main->addJob(list, &NodeList::sumTotals, u64(0));
    }
    main->addJob(this, &Collider::persistentJob, u64(0));
    for (u32 s = 0; s < kThreadSlotNum; ++s) main->addJob(this, &Collider::setupActiveJob, u64(s));
    // Groups, persistent records and active setup must all be complete before the first search.
    main->runJob(sMain::JOB_MODE_ARG64);
  } else {
    for (u32 g = 0; g < groups; ++g) {
      if (!isListActive(g)) continue;
      NodeList* list = getList(g, mListIndex);
      for (u32 s = 0; s < kThreadSlotNum; ++s) list->setupNodes(s);
      list->sumTotals(0);
      list->buildGroups(0);
      list->applyPersistent(0);
      for (u32 s = 0; s < kThreadSlotNum; ++s) list->setupActive(s);
    }
  }
  // 2. Tests.
  mGroupBit = 1;
  for (u32 g = 0; g < groups; ++g, mGroupBit <<= 1) {
    if (!isListActive(g)) continue;
    NodeList* list = getList(g, mListIndex);
    const bool jobs = mUseJobTest && main;
    // Runs one past the last slot on purpose; that extra value stands for the persistent records.
    for (u32 s = 0; s <= kPersistentSlot; ++s) {
      const size_t n = s == kPersistentSlot ? list->mPersistentActiveArray.size() : list->mActiveArray[s].size();
      for (size_t begin = 0; begin < n; begin += kTestChunk) {
        // The slot has to fit in 8 bits. Slot 3 with begin 32 gives 3 + 32 * 256 = 8195, which
        // testActive takes apart again.
        const u64 argument = u64(s) | u64(begin) << 8;
        if (jobs) main->addJob(list, &NodeList::testActive, argument);
        else list->testActive(argument);
      }
    }
    // The jobs are run per group, so that mGroupBit is right for all of them.
    if (jobs) main->runJob(sMain::JOB_MODE_ARG64);
  }
  // 3. End notifications.
  mGroupBit = 1;
  for (u32 g = 0; g < groups; ++g, mGroupBit <<= 1) {
    if (!isListActive(g)) continue;
    NodeList* list = getList(g, mListIndex);
    if (!list->hasActive()) continue;
    if (mUseJobNotify && main) {
      main->addJob(list, &NodeList::notifyEnd, u64(0));
      main->runJob(sMain::JOB_MODE_ARG64);
    } else {
      list->notifyEnd(0);
    }
  }
  // 4. The next pass takes the next list; it is made here, on the frame's
  // thread, so registrations always find it.
  ++mListIndex;
  // Skipped groups get their next list as well, since mListIndex is shared by all groups.
  for (u32 g = 0; g < groups; ++g) {
    cNodeListArray* lists = getGroup(g);
    while (lists->length() <= mListIndex) lists->push(makeList(lists->length()));
  }
  unlockSlots();
}

void sCollision::Collider::endFrame() {
  for (u32 g = 0; g < getGroupNum(); ++g) {
    cNodeListArray* lists = getGroup(g);
    for (u32 i = 0; i < lists->length(); ++i) lists->list(i)->mTreeRequest = 0;
  }
  // Nothing else in these functions lowers this flag.
  mResetFlag.store(0, std::memory_order_relaxed);
}

// Takes the slot locks because the spare arrays it frees are also used by registering threads.
void sCollision::Collider::clear() {
  lockSlots();
  for (u32 g = 0; g < getGroupNum(); ++g) {
    cNodeListArray* lists = getGroup(g);
    for (u32 i = 0; i < lists->length(); ++i) lists->list(i)->clear();
  }
  unlockSlots();
}

// ---- node ----

sCollision::Node::Node() { Group = u32(reinterpret_cast<uintptr_t>(this)); }

void sCollision::Node::copy(const nCollision::cObjectBase* other) {
  // Copying from itself, from null or from a node of another kind changes nothing.
  if (!other || other == this || !other->getDTI()->isKindOf(&Node::DTI)) return;
  const auto* o = static_cast<const Node*>(other);
  // The base copy may overwrite Owner, so it is saved and put back. The record lists are not
  // copied here; they belong to the registrations of the other node.
  KxObject* const owner = Owner;
  nCollision::cCollisionNodeObject::copy(other);
  Owner = owner;
  mContactCallback = o->mContactCallback;
}

sCollision::Node::~Node() {
  // The records outlive the node until the next applyPersistent. Flagging them here is what keeps
  // the searches from using the dead mpNode.
  for (ColliderPassiveNodeInfo* r : mPassiveRecords) r->mpList->queueRemoval(r);
  for (ColliderActiveNodeInfo* r : mActiveRecords) r->mpList->queueRemoval(r);
}
