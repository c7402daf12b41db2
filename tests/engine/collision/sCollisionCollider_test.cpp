// The collider on its own: registrations, grouping, the search with and
// without trees, the events, persistent records and their removal.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <atomic>
#include <mutex>
#include <thread>
#include <tuple>
#include <vector>

#include "engine/collision/sCollisionCollider.h"
#include "engine/geometry/KxGeomContact.h"
#include "engine/geometry/KxGeometry.h"

namespace {

using Node = sCollision::Node;
using ObjectNode = nCollision::cCollisionNodeObject;
using Collider = sCollision::Collider;

// Depth takes no part in the order or in equality, so two events that differ only in depth compare
// equal. Tests check the depth separately, with a tolerance.
struct Event {
  u32 event;
  const void* node;
  const void* other;
  f32 depth;
  u32 user;
  bool operator<(const Event& o) const {
    return std::tie(event, node, other, user) < std::tie(o.event, o.node, o.other, o.user);
  }
  bool operator==(const Event& o) const {
    return std::tie(event, node, other, user) == std::tie(o.event, o.node, o.other, o.user);
  }
};

// The lock guards the two vectors while callbacks add to them. The helpers below read without it,
// so they are meant for the time after an update has returned.
struct Receiver : KxObject {
  std::mutex lock;
  std::vector<Event> events;
  std::vector<Event> hits;  // event 1, as the hit node's owner
  void onHit(u32 event, ObjectNode* node, ObjectNode* other, KxGeomContact* contact, u32 user) {
    const std::lock_guard<std::mutex> g(lock);
    // Events are kept in order of arrival, which the tests on event order rely on. An event that
    // comes without a contact is stored with depth 0.
    events.push_back({event, node, other, contact ? contact->mDistance : 0.0f, user});
  }
  void onContact(u32 event, ObjectNode* active, u32 user, KxGeomContact* contact, Node* self) {
    const std::lock_guard<std::mutex> g(lock);
    // The receiver's own node goes first and the active node second, so node means the owner's
    // side in this vector.
    hits.push_back({event, self, active, contact ? contact->mDistance : 0.0f, user});
  }
  u32 count(u32 event) const {
    return u32(std::count_if(events.begin(), events.end(), [&](const Event& e) { return e.event == event; }));
  }
  // Returns a sorted copy, so the order of arrival is lost here and remains only in the events
  // vector.
  std::vector<Event> of(u32 event) const {
    std::vector<Event> r;
    for (const Event& e : events)
      if (e.event == event) r.push_back(e);
    std::sort(r.begin(), r.end());
    return r;
  }
};

// The cast gives the member pointer the type the collider takes. A call through it is valid only
// if the object registered along with it really is a Receiver.
const auto kHit = static_cast<sCollision::ActiveNodeInfo::HitCallback>(&Receiver::onHit);
const auto kContact = static_cast<Node::ContactCallback>(&Receiver::onContact);

std::unique_ptr<Node> sphereNode(f32 x, f32 r = 1, Receiver* owner = nullptr) {
  auto n = std::make_unique<Node>();
  KxGeomSphere s;
  s.mSphere = {x, 0, 0, r};
  // The sphere is a local variable, so the node must take a copy; it would otherwise refer to a
  // sphere that ends with this function.
  n->addGeometry(&s, nCollision::cGeometry::SET_COPY);
  if (owner) n->setContactCallback(owner, kContact);
  return n;
}

// This changes the node's own copy of the sphere but not its bounding box, which follows only when
// the collider sets the node up again. The cast holds for nodes made by sphereNode, whose geometry
// 0 is a sphere.
void moveTo(Node& n, f32 x) {
  auto* s = static_cast<KxGeomSphere*>(n.getGeometry(0));
  s->mSphere.x = x;
}

class ColliderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The traverse stacks are shared by all colliders. Remembering whether they existed before
    // lets TearDown release them only if this test made them.
    mOwnsStacks = !cDynamicBVHCollision::hasTraverseStack();
    cDynamicBVHCollision::initTraverseStack();
    collider.init(8);
  }
  void TearDown() override {
    if (mOwnsStacks) cDynamicBVHCollision::termTraverseStack();
  }
  // Ends with a new frame open, so a test can register again right after it. Per-frame
  // registrations are gone by then, while passive and persistent ones stay.
  void frame() {
    collider.update();
    collider.endFrame();
    collider.beginFrame();
  }
  bool mOwnsStacks = false;
  // As a member of the fixture it outlives the nodes local to a test body, so their destructors
  // run while the collider still exists.
  Collider collider;
};

TEST_F(ColliderTest, InitMakesTheListsOfEveryGroupAndRunsWithoutJobsAlone) {
  EXPECT_EQ(collider.getGroupNum(), 8u);
  for (u32 g = 0; g < 8; ++g) {
    ASSERT_EQ(collider.getGroup(g)->length(), 2u);
    EXPECT_EQ(collider.getList(g, 1)->mIndex, 1u);
  }
  EXPECT_EQ(collider.mUseJobSetup, 0);
  EXPECT_EQ(collider.mUseJobTest, 0);
  // The list number can grow and shrink for all groups at once; group 3 stands for the rest here.
  collider.resizeLists(4);
  EXPECT_EQ(collider.getGroup(3)->length(), 4u);
  collider.resizeLists(1);
  EXPECT_EQ(collider.getGroup(3)->length(), 1u);
  EXPECT_EQ(collider.mListNum, 1u);
  collider.init(40);  // at most 32 groups
  EXPECT_EQ(collider.getGroupNum(), 32u);
}

// Events for one active node against its touching and distant partners,
// with and without the trees: the contacts are the same, event 4 comes only
// from the search without trees.
TEST_F(ColliderTest, EventsOfOneActiveNodeWithAndWithoutTrees) {
  for (bool trees : {false, true}) {
    SCOPED_TRACE(trees);
    // A new collider for each pass keeps the tree setting and the records of one pass out of the
    // other.
    Collider c;
    c.init(8);
    c.setUseTree(1, trees);
    // The receivers are declared before the nodes, so they are destroyed after the nodes that
    // refer to them.
    Receiver active, owner;
    auto a = sphereNode(0);
    // With radius 1 on both sides, a centre distance of 1.5 gives an overlap of 1 + 1 - 1.5 = 0.5.
    // That is the depth expected below for this node and for the passive one, while the node at 10
    // is out of reach.
    auto near = sphereNode(1.5f, 1, &owner);
    auto far = sphereNode(10, 1, &owner);
    auto passive = sphereNode(-1.5f, 1, &owner);
    c.registPassiveNode(passive.get(), 1, true);
    c.registNode(near.get(), 1);
    c.registNode(far.get(), 1);
    c.registActiveNode(a.get(), 1, &active, kHit, nullptr, nullptr, 77);
    c.update();
    const std::vector<Event> contacts = active.of(0);
    ASSERT_EQ(contacts.size(), 2u);
    for (const Event& e : contacts) {
      EXPECT_EQ(e.node, a.get());
      EXPECT_NEAR(e.depth, 0.5f, 1e-4f);  // a penetration arrives positive
      EXPECT_EQ(e.user, 77u);
    }
    EXPECT_EQ(active.count(4), trees ? 0u : 2u);
    // Event 2 comes once for the active node although it has two contacts, and event 3 closes the
    // pass.
    EXPECT_EQ(active.count(2), 1u);
    EXPECT_EQ(active.count(3), 1u);
    EXPECT_EQ(active.events.back().event, 3u);
    // Event 2 after every contact of the pass.
    const auto two = std::find_if(active.events.begin(), active.events.end(), [](const Event& e) { return e.event == 2; });
    EXPECT_EQ(std::count_if(two, active.events.end(), [](const Event& e) { return e.event == 0; }), 0);
    // All three partners share this owner, so two hits mean that the distant node reported
    // nothing.
    ASSERT_EQ(owner.hits.size(), 2u);
    for (const Event& e : owner.hits) {
      EXPECT_EQ(e.event, 1u);
      EXPECT_EQ(e.other, a.get());
      EXPECT_EQ(e.user, 77u);
      EXPECT_GT(e.depth, 0.0f);
    }
    // One update moves the index from 0 to 1, so the next update of the same frame would work on
    // list 1.
    EXPECT_EQ(c.mListIndex, 1u);
  }
}

TEST_F(ColliderTest, ANodeInGroupsZeroAndTwoIsSetUpAndHitInBoth) {
  Receiver active;
  auto a = sphereNode(0);
  auto inZero = sphereNode(1.5f);
  auto inTwo = sphereNode(-1.5f);
  // The group argument is a bit mask: 5 is binary 101, so groups 0 and 2. The partners use 1 for
  // group 0 and 4 for group 2.
  collider.registActiveNode(a.get(), 5, &active, kHit);
  collider.registNode(inZero.get(), 1);
  collider.registNode(inTwo.get(), 4);
  // The move comes after the registration, so a box taken at that time would be stale. The
  // refreshed box starts at 0.2 - 1 = -0.8, and both partners are still within reach at distances
  // 1.3 and 1.7.
  moveTo(*a, 0.2f);  // the setup of the update refreshes the box
  collider.update();
  EXPECT_EQ(collider.getList(0, 0)->mActiveTotal, 1u);
  EXPECT_EQ(collider.getList(2, 0)->mActiveTotal, 1u);
  EXPECT_EQ(collider.getList(1, 0)->mActiveTotal, 0u);
  EXPECT_NEAR(a->getBoundingAABB().minpos.x, -0.8f, 1e-5f);
  const std::vector<Event> contacts = active.of(0);
  ASSERT_EQ(contacts.size(), 2u);
  std::vector<const void*> others{contacts[0].other, contacts[1].other};
  // The partners are compared as sorted addresses, so the result does not depend on which group is
  // searched first.
  std::sort(others.begin(), others.end());
  std::vector<const void*> expected{inZero.get(), inTwo.get()};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(others, expected);
  EXPECT_EQ(active.count(3), 2u);  // one per list
}

TEST_F(ColliderTest, GroupingClustersTouchingNodesOnly) {
  struct Case {
    const char* name;
    std::vector<f32> xs;
    size_t groups;
  };
  const Case cases[] = {
      {"three distant nodes", {0, 10, 20}, 3},
      {"two touching nodes one after the other", {0, 1.5f}, 1},
      {"touching pair, then a distant node", {0, 1.5f, 30}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::unique_ptr<Node>> nodes;
    for (f32 x : c.xs) {
      // Mask 2 selects group 1, which is why the list is read with group index 1 below.
      nodes.push_back(sphereNode(x));
      collider.registNode(nodes.back().get(), 2);
    }
    collider.requestTree(2);
    collider.update();
    const sCollision::NodeList* list = collider.getList(1, 0);
    EXPECT_EQ(list->mNodeTotal, c.xs.size());
    ASSERT_EQ(list->mGroupList.size(), c.groups);
    // The requested tree holds one leaf per group.
    EXPECT_EQ(list->mGroupTree.getLeafNum(), c.groups);
    for (const auto* g : list->mGroupList) EXPECT_NE(g->getTreeNode(), nullptr);
    // The frame is closed before the nodes of this round are destroyed at the end of the loop
    // body, and the next round finds its nodes in list 0 again.
    collider.endFrame();
    collider.beginFrame();
  }
}

TEST_F(ColliderTest, RegistrationsAreRefusedFromClearUntilEndFrame) {
  Receiver active;
  auto a = sphereNode(0);
  auto b = sphereNode(1.5f);
  collider.clear();
  collider.setResetFlag();
  collider.registNode(b.get(), 1);
  collider.registActiveNode(a.get(), 1, &active, kHit);
  collider.registPassiveNode(b.get(), 1, true);
  collider.update();  // refused as well
  // An update that had run would have moved the index to 1.
  EXPECT_EQ(collider.mListIndex, 0u);
  const sCollision::NodeList* list = collider.getList(0, 0);
  // Registrations go into the slot of the calling thread, so all slots are searched. The passive
  // one would wait in a queue and not yet be in the array.
  for (u32 s = 0; s < sCollision::kThreadSlotNum; ++s) {
    EXPECT_TRUE(list->mNodeArray[s].empty());
    EXPECT_TRUE(list->mActiveArray[s].empty());
    EXPECT_TRUE(list->mAddPassiveQueue[s].empty());
  }
  collider.endFrame();
  collider.beginFrame();
  // The same registrations as before are now accepted and give one contact, so the refusal ended
  // with the frame.
  collider.registNode(b.get(), 1);
  collider.registActiveNode(a.get(), 1, &active, kHit);
  collider.update();
  EXPECT_EQ(active.count(0), 1u);
}

TEST_F(ColliderTest, TestNodeSearchesOnlyListsAlreadyUpdated) {
  Receiver probe;
  auto target = sphereNode(1.5f);
  auto a = sphereNode(0);
  collider.registNode(target.get(), 1);
  // Not yet updated: list 0 is not below mListIndex.
  collider.testNode(a.get(), 1, 0, &probe, kHit);
  EXPECT_TRUE(probe.events.empty());
  // The index is 1 from here on, so list 0 can be searched and list 1 still cannot.
  collider.update();
  collider.testNode(a.get(), 1, 1, &probe, kHit);  // the next list, not updated
  EXPECT_TRUE(probe.events.empty());
  collider.testNode(a.get(), 1, 0, &probe, kHit, nullptr, nullptr, 5);
  ASSERT_EQ(probe.count(0), 1u);
  EXPECT_EQ(probe.of(0)[0].other, target.get());
  EXPECT_EQ(probe.count(2), 1u);
  EXPECT_EQ(probe.count(3), 0u);  // no end of pass for an immediate test
}

TEST_F(ColliderTest, ActiveRecordsAreReusedAfterBeginFrame) {
  Receiver r;
  auto a = sphereNode(0);
  collider.registActiveNode(a.get(), 1, &r, kHit);
  // The record's address is kept to recognise it later. It must be read from this thread's slot,
  // where the registration put it.
  const sCollision::ActiveNodeInfo* first = collider.getList(0, 0)->mActiveArray[sCollision::getThreadSlot()][0];
  collider.update();
  collider.beginFrame();
  // The used record moves to the free array of the same slot, and the next registration takes it
  // from there, at the same address.
  EXPECT_EQ(collider.getList(0, 0)->mFreeActiveArray[sCollision::getThreadSlot()].size(), 1u);
  collider.registActiveNode(a.get(), 1, &r, kHit);
  EXPECT_EQ(collider.getList(0, 0)->mActiveArray[sCollision::getThreadSlot()][0], first);
}

TEST_F(ColliderTest, ARestingPassiveRecordKeepsItsLeafAndAMovingOneFollows) {
  collider.setUseTree(1, true);
  auto resting = sphereNode(0);
  auto moving = sphereNode(20);
  // The last argument tells whether the node moves: false keeps the box and leaf from the first
  // setup, true renews them on later updates.
  collider.registPassiveNode(resting.get(), 1, false);
  collider.registPassiveNode(moving.get(), 1, true);
  // Passive registrations wait in a queue; the update takes them into the array and gives them
  // leaves.
  frame();
  const sCollision::NodeList* list = collider.getList(0, 0);
  ASSERT_EQ(list->mPassiveArray.size(), 2u);
  // The array holds pointers to the records, in the order of registration, so both pointers can
  // still be used after the next frame.
  const auto* rest = list->mPassiveArray[0];
  const auto* move = list->mPassiveArray[1];
  ASSERT_NE(rest->mpLeaf, nullptr);
  ASSERT_NE(move->mpLeaf, nullptr);
  const cDynamicBVHCollision::Node* leaf = rest->mpLeaf;
  moveTo(*resting, 5);
  moveTo(*moving, 25);
  frame();
  EXPECT_EQ(rest->mpLeaf, leaf);
  // The sphere is now at 5, but the box still starts at 0 - 1 = -1. The moving node's box starts
  // at 25 - 1 = 24.
  EXPECT_NEAR(resting->getBoundingAABB().minpos.x, -1, 1e-5f);  // not set up again
  EXPECT_NEAR(moving->getBoundingAABB().minpos.x, 24, 1e-5f);
  // A probe at the moving node's new place finds it through the tree.
  Receiver probe;
  // At 26 the probe is 1 away from the moving node's new centre and well clear of the old one at
  // 20.
  auto a = sphereNode(26);
  collider.registActiveNode(a.get(), 1, &probe, kHit);
  collider.update();
  ASSERT_EQ(probe.count(0), 1u);
  EXPECT_EQ(probe.of(0)[0].other, moving.get());
}

// The fault: a deleted node stayed in the persistent arrays and the next
// update read it. Its destructor now queues the removal.
TEST_F(ColliderTest, ADeletedPersistentNodeIsDroppedBeforeTheNextUpdateReadsIt) {
  struct Case {
    const char* name;
    // Decides where the record is when the node dies: in the array if an update has run, otherwise
    // still in the queue of new registrations.
    bool updatedFirst;
    bool active;
  };
  for (const Case& c : {Case{"passive, in the array", true, false}, Case{"passive, still queued", false, false},
                        Case{"active, in the array", true, true}, Case{"active, still queued", false, true}}) {
    SCOPED_TRACE(c.name);
    Collider col;
    col.init(8);
    // With the tree on, a dropped passive record must also take its leaf with it, which the leaf
    // count below checks.
    col.setUseTree(1, true);
    Receiver r;
    auto target = sphereNode(0);
    auto gone = sphereNode(1.5f);
    if (c.active) col.registPersistentActiveNode(gone.get(), 1, &r, kHit);
    else col.registPassiveNode(gone.get(), 1, true);
    col.registNode(target.get(), 1);
    // The probe at 0.5 overlaps both the target at 0 and the node at 1.5, so losing one partner
    // leaves exactly one contact.
    auto probe = sphereNode(0.5f);
    if (!c.active) col.registActiveNode(probe.get(), 1, &r, kHit);
    if (c.updatedFirst) {
      col.update();
      // Shows that the node or the probe really produced contacts, so their absence later means
      // something.
      EXPECT_GT(r.count(0), 0u);
      col.endFrame();
      col.beginFrame();
    }
    // Kept only to compare addresses. The node is gone after the reset, so this pointer must not
    // be followed.
    const void* goneAt = gone.get();
    gone.reset();
    r.events.clear();
    // Ordinary registrations last one frame and have to be repeated after beginFrame. Without a
    // first update the original ones are still waiting.
    if (c.updatedFirst) {
      col.registNode(target.get(), 1);
      if (!c.active) col.registActiveNode(probe.get(), 1, &r, kHit);
    }
    col.update();
    const sCollision::NodeList* list = col.getList(0, 0);
    EXPECT_TRUE(list->mPassiveArray.empty());
    EXPECT_TRUE(list->mPersistentActiveArray.empty());
    EXPECT_EQ(list->mPassiveTree.getLeafNum(), 0u);
    for (const Event& e : r.events) {
      EXPECT_NE(e.node, goneAt);
      EXPECT_NE(e.other, goneAt);
    }
    if (!c.active) {
      EXPECT_EQ(r.count(0), 1u);  // the probe still meets the target
    }
  }
}

TEST_F(ColliderTest, ExplicitRemovalsAndACollidersEndLeaveNodesUnlisted) {
  Receiver r;
  // The node is declared outside the block so that the collider is destroyed first, the reverse of
  // the order in the other tests.
  auto n = sphereNode(0);
  {
    Collider col;
    col.init(8);
    // Mask 3 puts the one node into groups 0 and 1, so two lists receive a passive record.
    col.registPassiveNode(n.get(), 3, false);
    col.registPersistentActiveNode(n.get(), 1, &r, kHit);
    col.update();
    EXPECT_EQ(col.getList(0, 0)->mPassiveArray.size(), 1u);
    EXPECT_EQ(col.getList(1, 0)->mPassiveArray.size(), 1u);
    col.removePassiveNode(n.get());
    col.endFrame();
    col.beginFrame();
    col.update();
    EXPECT_TRUE(col.getList(0, 0)->mPassiveArray.empty());
    // Removing the passive record leaves the persistent active record of the same node in place.
    EXPECT_EQ(col.getList(0, 0)->mPersistentActiveArray.size(), 1u);
  }
  // The collider deleted the active record and unlisted it: nothing is
  // queued on a collider that is gone.
  n.reset();
}

TEST_F(ColliderTest, FiltersAreTheReceiversAndSeeTheUserWord) {
  struct Filtering : Receiver {
    u32 asked = 0;
    u32 seenUser = 0;
    // Returning false rejects the pair. No contact and no event 2 follow, but event 3 still closes
    // the pass.
    bool refuse(ObjectNode*, ObjectNode*, u32 user) {
      ++asked;
      seenUser = user;
      return false;
    }
  } r;
  auto a = sphereNode(0);
  auto b = sphereNode(1.5f);
  collider.registNode(b.get(), 1);
  // The filter is called on the receiver object itself, so the object passed here must be a
  // Filtering and not a plain Receiver.
  collider.registActiveNode(a.get(), 1, &r, kHit,
                            static_cast<sCollision::ActiveNodeInfo::FilterCallback>(&Filtering::refuse), nullptr, 9);
  collider.update();
  EXPECT_EQ(r.asked, 1u);
  EXPECT_EQ(r.seenUser, 9u);
  EXPECT_EQ(r.count(0), 0u);
  EXPECT_EQ(r.count(2), 0u);
  EXPECT_EQ(r.count(3), 1u);
}

}  // namespace

namespace {

// Threads without a job index share slot 4, whose mutex keeps their
// registrations apart from each other and from the frame steps.
TEST_F(ColliderTest, SharedSlotRegistrationsRunBesideTheFrameSteps) {
  constexpr u32 kPerThread = 400;
  std::vector<std::unique_ptr<Node>> nodes;
  // Centres 3 apart keep spheres of radius 1 from touching, so the work is in the registrations
  // and not in contacts.
  for (u32 i = 0; i < 2 * kPerThread; ++i) nodes.push_back(sphereNode(f32(i) * 3));
  Receiver r;
  std::atomic<bool> go{false};
  // Each thread takes its own half, nodes 0 to 399 and 400 to 799, so no node is registered twice.
  auto registerHalf = [&](u32 half) {
    while (!go.load()) std::this_thread::yield();
    for (u32 i = 0; i < kPerThread; ++i) {
      Node* n = nodes[half * kPerThread + i].get();
      // Every eighth node is registered as active, 50 in each half, so both kinds of registration
      // run beside the frame steps.
      if (i % 8 == 0) collider.registActiveNode(n, 1, &r, kHit);
      else collider.registNode(n, 1);
    }
  };
  std::thread a(registerHalf, 0), b(registerHalf, 1);
  go.store(true);
  u32 seen = 0;
  for (u32 f = 0; f < 200; ++f) {
    collider.update();
    // After the update the index is one past the list just processed, so that list is at index -
    // 1. It has to be read before the frame ends.
    seen += collider.getList(0, collider.mListIndex - 1)->mNodeTotal;
    collider.endFrame();
    collider.beginFrame();
  }
  // Both threads must finish before the last update and before the nodes and the receiver they use
  // are destroyed.
  a.join();
  b.join();
  // Picks up registrations that arrived after the last update of the loop.
  collider.update();
  seen += collider.getList(0, 0)->mNodeTotal;
  // Only an upper bound is checked, since how registrations fall between the frame steps depends
  // on timing. A sum above 800 would mean that some registration was counted twice.
  EXPECT_LE(seen, 2 * kPerThread);
}

}  // namespace
