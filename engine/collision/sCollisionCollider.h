#pragma once
// The collider: collision nodes registered per frame and per collision group
// are set up, clustered into node groups and tested against each other once
// per update; active registrations hear of their contacts through their
// receiver's member functions.
//
// A frame's registrations hold plain node pointers until the next
// beginFrame: a node registered with registNode, registActiveNode or testNode
// must live at least that long. Persistent registrations (registPassiveNode,
// registPersistentActiveNode) take an sCollision::Node, whose destructor
// queues their removal.
//
// Threads: registrations write only the caller's thread-slot arrays; slots 2
// and up take the collision system's per-slot mutex against beginFrame and
// update, slots 0 and 1 lock nothing (the frame keeps them apart). In job
// mode receivers are called from job threads.
#include <atomic>
#include <vector>

#include "engine/collision/cCollisionNodeGroup.h"
#include "engine/collision/cCollisionNodeObject.h"
#include "engine/collision/cDynamicBVHCollision.h"
#include "engine/collision/sCollision.h"
#include "engine/core/KxArray.h"

struct KxGeomContact;

// One active registration.
class sCollision::ActiveNodeInfo : public KxObject {
  KX_DECLARE_DTI(ActiveNodeInfo)
 public:
  // (event, registered node, other node or null, contact or null, user word).
  using HitCallback = void (KxObject::*)(u32 event, nCollision::cCollisionNodeObject* node,
                                         nCollision::cCollisionNodeObject* other, KxGeomContact* contact, u32 user);
  using FilterCallback = bool (KxObject::*)(nCollision::cCollisionNodeObject* node,
                                            nCollision::cCollisionNodeObject* other, u32 user);
  using PairCallback = bool (KxObject::*)(nCollision::cCollisionNodeObject* node,
                                          nCollision::cCollisionNodeObject* other, u32 i, u32 j, u32 user);
  // A contact with the element indices on both sides (i in the registered node).
  using ContactCallback = void (KxObject::*)(nCollision::cCollisionNodeObject* node,
                                             nCollision::cCollisionNodeObject* other, u32 i, u32 j,
                                             KxGeomContact* contact, u32 user);

  void set(nCollision::cCollisionNodeObject* node, KxObject* receiver, HitCallback hit, FilterCallback filter,
           PairCallback pair, u32 user, u32 mode);
  void notify(u32 event, nCollision::cCollisionNodeObject* other, KxGeomContact* contact) {
    if (mpReceiver && mHitCallback) (mpReceiver->*mHitCallback)(event, mpNode, other, contact, mUserWord);
  }
  void notifyContact(nCollision::cCollisionNodeObject* other, u32 i, u32 j, KxGeomContact* contact) {
    if (mpReceiver && mContactCallback) (mpReceiver->*mContactCallback)(mpNode, other, i, j, contact, mUserWord);
  }

  nCollision::cCollisionNodeObject* mpNode = nullptr;
  KxObject* mpReceiver = nullptr;
  HitCallback mHitCallback = nullptr;
  FilterCallback mFilterCallback = nullptr;
  PairCallback mPairCallback = nullptr;
  u32 mUserWord = 0;
  u32 mMode = 1;
  // Called with each contact before event 0; set() clears it.
  ContactCallback mContactCallback = nullptr;
};

// A persistent active registration.
class sCollision::ColliderActiveNodeInfo : public sCollision::ActiveNodeInfo {
  KX_DECLARE_DTI(ColliderActiveNodeInfo)
 public:
  s32 mIndex = -1;
  u8 mIsUpdate = 1;
  // Set once the removal is queued; the update then skips the record.
  std::atomic<u8> mRemoved{0};
  NodeList* mpList = nullptr;
};

// A persistent passive registration: a target that stays between frames.
class sCollision::ColliderPassiveNodeInfo : public KxObject {
  KX_DECLARE_DTI(ColliderPassiveNodeInfo)
 public:
  s32 mIndex = -1;
  nCollision::cCollisionNodeObject* mpNode = nullptr;
  u8 mIsMove = 1;
  cDynamicBVHCollision::Node* mpLeaf = nullptr;
  std::atomic<u8> mRemoved{0};
  NodeList* mpList = nullptr;
};

// The registrations of one collision group for one update pass.
class sCollision::NodeList : public KxObject {
  KX_DECLARE_DTI(NodeList)
 public:
  using ObjectNode = nCollision::cCollisionNodeObject;
  using Group = nCollision::cCollisionNodeGroup;

  NodeList() = default;
  ~NodeList() override;
  NodeList(const NodeList&) = delete;
  NodeList& operator=(const NodeList&) = delete;

  void reserve(u32 nodes, u32 actives);
  // Empties the frame's registrations, keeping the active records as spares.
  void beginFrame();
  // The spare active records, the groups, the spare groups and the trees' spare nodes.
  void clear();

  // The steps of an update; the u64 argument is a thread slot where one is taken.
  void setupNodes(u64 slot);
  void setupActive(u64 slot);
  void sumTotals(u64);
  void buildGroups(u64);
  void applyPersistent(u64);
  // Slot 7 is the persistent active records.
  void testActive(u64 slot);
  void notifyEnd(u64);

  // The search of one record against this list; true when any pair passed.
  bool search(ActiveNodeInfo* record);
  bool hasActive() const;
  ActiveNodeInfo* takeActiveRecord(u32 slot);
  // Marks the record removed and pushes it on the caller's slot queue.
  void queueRemoval(ColliderPassiveNodeInfo* record);
  void queueRemoval(ColliderActiveNodeInfo* record);

  u8 mIsActive = 1;
  u32 mIndex = 0;
  u8 mUseTree = 0;
  u8 mTreeRequest = 0;
  std::vector<ObjectNode*> mNodeArray[kThreadSlotNum];
  std::vector<ActiveNodeInfo*> mActiveArray[kThreadSlotNum];
  std::vector<ActiveNodeInfo*> mFreeActiveArray[kThreadSlotNum];
  std::vector<Group*> mGroupList;
  std::vector<Group*> mFreeGroupList;
  cDynamicBVHCollision mGroupTree;
  std::vector<ColliderActiveNodeInfo*> mAddActiveQueue[kThreadSlotNum];
  std::vector<ColliderPassiveNodeInfo*> mAddPassiveQueue[kThreadSlotNum];
  std::vector<ColliderActiveNodeInfo*> mRemoveActiveQueue[kThreadSlotNum];
  std::vector<ColliderPassiveNodeInfo*> mRemovePassiveQueue[kThreadSlotNum];
  std::vector<ColliderActiveNodeInfo*> mPersistentActiveArray;
  std::vector<ColliderPassiveNodeInfo*> mPassiveArray;
  cDynamicBVHCollision mPassiveTree;
  u32 mNodeTotal = 0;
  u32 mActiveTotal = 0;
  // The collider's slot mutexes, for the removal queues.
  NativeMutex* mpSlotMutex = nullptr;

 private:
  struct SearchContext;
  bool pairTest(ActiveNodeInfo* record, ObjectNode* other);
  bool onGroupLeaf(const KxGeometry*, void* user, void* argument);
  bool onPassiveLeaf(const KxGeometry*, void* user, void* argument);
  // The handlers testNodePair calls, with the active record as user pointer.
  void onContact(ObjectNode* a, ObjectNode* b, u32 i, u32 j, KxGeomContact* contact, void* user);
  bool onFilter(ObjectNode* a, ObjectNode* b, void* user);
  bool onPair(ObjectNode* a, ObjectNode* b, u32 i, u32 j, void* user);
  void deletePersistent();
};

class sCollision::Collider : public KxObject {
  KX_DECLARE_DTI(Collider)
 public:
  class cNodeListArray : public KxArray {
    KX_DECLARE_DTI(cNodeListArray)
   public:
    cNodeListArray() { setAutoDelete(true); }
    NodeList* list(u32 index) const { return static_cast<NodeList*>(get(index)); }
  };

  // The slot mutexes are the collision system's; without them the collider
  // keeps its own.
  explicit Collider(NativeMutex* slotMutex = nullptr);
  ~Collider() override;
  Collider(const Collider&) = delete;
  Collider& operator=(const Collider&) = delete;

  void init(u32 groupNum);
  void resizeLists(u32 listNum);
  void reserve(u32 groupMask, u32 nodeNum, u32 activeNum);
  void registNode(nCollision::cCollisionNodeObject* node, u32 groupMask);
  void registActiveNode(nCollision::cCollisionNodeObject* node, u32 groupMask, KxObject* receiver,
                        ActiveNodeInfo::HitCallback hit, ActiveNodeInfo::FilterCallback filter = nullptr,
                        ActiveNodeInfo::PairCallback pair = nullptr, u32 user = 0, u32 mode = 1);
  // registActiveNode whose receiver also hears each contact with its element indices.
  void registContactNode(nCollision::cCollisionNodeObject* node, u32 groupMask, KxObject* receiver,
                         ActiveNodeInfo::ContactCallback contact, u32 user = 0, u32 mode = 1);
  void testNode(nCollision::cCollisionNodeObject* node, u32 groupMask, u32 listIndex, KxObject* receiver,
                ActiveNodeInfo::HitCallback hit, ActiveNodeInfo::FilterCallback filter = nullptr,
                ActiveNodeInfo::PairCallback pair = nullptr, u32 user = 0, u32 mode = 1,
                ActiveNodeInfo::ContactCallback contact = nullptr);
  // Whether a list testNode can search (list `listIndex`, already updated)
  // holds nodes in a group of the mask.
  bool hasTestableNodes(u32 groupMask, u32 listIndex) const;

  // Persistent registrations into list mListIndex of every masked group;
  // each is one push on the caller's slot queue, applied by the next update.
  void registPassiveNode(Node* node, u32 groupMask, bool moving);
  void registPersistentActiveNode(Node* node, u32 groupMask, KxObject* receiver, ActiveNodeInfo::HitCallback hit,
                                  ActiveNodeInfo::FilterCallback filter = nullptr,
                                  ActiveNodeInfo::PairCallback pair = nullptr, u32 user = 0, u32 mode = 1,
                                  bool update = true);
  // Queue the removal of every passive or persistent active record of the node.
  void removePassiveNode(Node* node);
  void removePersistentActiveNode(Node* node);
  // Per group: test through the trees, and build the group tree this frame.
  void setUseTree(u32 groupMask, bool on);
  void requestTree(u32 groupMask);

  void beginFrame();
  void update();
  void endFrame();
  void clear();
  void setResetFlag() { mResetFlag.store(1, std::memory_order_relaxed); }
  bool isReset() const { return mResetFlag.load(std::memory_order_relaxed) != 0; }

  u32 getGroupNum() const { return mGroupArray.length(); }
  cNodeListArray* getGroup(u32 group) const { return static_cast<cNodeListArray*>(mGroupArray.get(group)); }
  NodeList* getList(u32 group, u32 index) const {
    cNodeListArray* a = getGroup(group);
    return a ? a->list(index) : nullptr;
  }

  KxArray mGroupArray;
  u32 mListIndex = 0;
  u32 mListNum = 2;
  u32 mGroupBit = 0;
  u32 mReserveNodeNum = 0;
  u32 mReserveActiveNum = 0;
  u8 mUseJobSetup = 0;
  u8 mUseJobTest = 0;
  u8 mUseJobNotify = 0;
  std::atomic<u8> mResetFlag{0};

 private:
  void setupNodesJob(u64 slot);
  void setupActiveJob(u64 slot);
  void persistentJob(u64);
  bool isListActive(u32 group) const {
    NodeList* l = getList(group, mListIndex);
    return l && l->mIsActive;
  }
  NodeList* makeList(u32 index) const;
  // List mListIndex of the group, made (with the lists before it) when missing.
  NodeList* currentList(u32 group);
  // The registrations' one road: add(list, slot) for each current list of
  // the mask, under the slot's lock; the node's setup is reset after.
  template <class Add>
  void registInLists(nCollision::cCollisionNodeObject* node, u32 groupMask, Add add);
  void lockSlots();
  void unlockSlots();

  NativeMutex* mpSlotMutex;
  NativeMutex mOwnSlotMutex[kThreadSlotNum];
};

// The collision system's node: a collision node object with an owner that
// is told of event 1 when an active node hits it. The least of it: the
// contact callback and the persistent registrations it leaves behind.
class sCollision::Node : public nCollision::cCollisionNodeObject {
  KX_DECLARE_DTI(Node)
 public:
  // (event, active node, its user word, contact, this node).
  using ContactCallback = void (KxObject::*)(u32 event, nCollision::cCollisionNodeObject* active, u32 user,
                                             KxGeomContact* contact, Node* self);
  // The group word starts as the node's own address, so that two fresh
  // nodes do test each other until their users set groups.
  Node();
  // Queues the removal of the node's persistent records.
  ~Node() override;
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;

  // From another node (this class or derived): the base's part and the
  // callback; the owner stays this node's own. Anything else copies nothing.
  void copy(const nCollision::cObjectBase* other) override;

  void setContactCallback(KxObject* owner, ContactCallback callback) {
    Owner = owner;
    mContactCallback = callback;
  }
  void callContactCallback(u32 event, nCollision::cCollisionNodeObject* active, u32 user, KxGeomContact* contact) {
    if (Owner && mContactCallback) (Owner->*mContactCallback)(event, active, user, contact, this);
  }

  ContactCallback mContactCallback = nullptr;

 private:
  friend class Collider;
  friend class NodeList;
  // The node's persistent records not yet queued for removal; changed by the
  // registering thread and the collider's destructor.
  std::vector<ColliderPassiveNodeInfo*> mPassiveRecords;
  std::vector<ColliderActiveNodeInfo*> mActiveRecords;
};
