// The registrable node: the setup callback run once, the element extras,
// the node-against-node test with its checks, filters and kinds (also
// against every element pair tested directly, on random nodes), who deletes
// shared user objects, the binary form with a user object, and the node
// groups the collision system clusters nodes in.
#include "engine/collision/cCollisionNodeObject.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "engine/collision/cCollisionNodeGroup.h"
#include "engine/collision/cScrCommonFilter.h"
#include "engine/collision/cScrGeometryParam.h"
#include "engine/core/KxPropertyList.h"
#include "engine/core/KxStream.h"
#include "engine/core/KxStreamReader.h"
#include "engine/core/KxStreamWriter.h"
#include "engine/geometry/KxGeometry.h"

using nCollision::cCollisionNodeGroup;
using nCollision::cCollisionNodeObject;
using nCollision::cGeometry;
using nCollision::cGeometryExpansion;
using Node = cCollisionNodeObject;

namespace {

// Tests a collision node, alone and against another node, and the group that gathers nodes by
// their boxes. Owner receives the callbacks and records the element pairs hit, while the counters
// in HitResult show how far a pair test got before it ended. Both nodes are updated before they
// are tested against each other, either by the test helper or by the test itself. Counted adds to
// a counter when it is deleted, which shows who owns a shared user object. The written and
// readInto helpers take a node through its binary form in memory.
struct Counted : public KxObject {
  explicit Counted(int* deletes) : mpDeletes(deletes) {}
  ~Counted() override { ++*mpDeletes; }
  int* mpDeletes;
};

using Pair = std::pair<u32, u32>;

struct Owner : public KxObject {
  void onSetup() { ++setups; }
  // Hits go into a set, so a pair reported twice is stored once. Comparing the set with mHitCount
  // as well therefore exposes a double report. Tests that expect hits pass the owner as the user
  // pointer too, hence the check against this.
  void onHit(Node* a, Node* b, u32 i, u32 j, KxGeomContact* c, void* user) {
    hits.insert({i, j});
    EXPECT_NE(a, b);
    EXPECT_NE(c, nullptr);
    EXPECT_EQ(user, this);
  }
  bool refuseNodes(Node*, Node*, void*) { return false; }
  // Counts how often it is asked, so a test can tell one refusal that ends the whole test from a
  // refusal of each pair in turn.
  bool refusePairs(Node*, Node*, u32, u32, void*) {
    ++pairAsks;
    return false;
  }
  int setups = 0;
  int pairAsks = 0;
  std::set<Pair> hits;
};

// These pointers name members of Owner, so they may only be used with an owner object that really
// is an Owner.
const auto kHit = static_cast<Node::HitCallback>(&Owner::onHit);
const auto kRefuseNodes = static_cast<Node::NodeFilter>(&Owner::refuseNodes);
const auto kRefusePairs = static_cast<Node::PairFilter>(&Owner::refusePairs);

// The sphere is a local, so it has to be added with SET_COPY; the node keeps a copy of its own.
void addSphere(Node& n, f32 x, f32 y = 0, f32 r = 1) {
  KxGeomSphere s;
  s.mSphere = {x, y, 0, r};
  n.addGeometry(&s, cGeometry::SET_COPY);
}

// Updates both nodes first, so that geometry and motion set since the last update are taken into
// account by the pair test.
Node::HitResult test(Node& a, Node& b, u32 kind, Owner& o, Node::NodeFilter nf = nullptr,
                     Node::PairFilter pf = nullptr) {
  a.update();
  b.update();
  return a.testNodePair(&b, kind, &o, kHit, nf, pf, &o);
}

std::vector<u8> written(Node& n) {
  KxMemoryStream out;
  {
    // The writer ends with this block, so anything it flushes on destruction is in the stream
    // before the buffer is copied. The stream's position then gives the number of bytes written.
    KxStreamWriter w(&out);
    EXPECT_TRUE(n.writeBinary(&w, &out));
  }
  const auto* p = static_cast<const u8*>(out.getBuffer());
  return std::vector<u8>(p, p + out.getPosition());
}

bool readInto(Node& n, std::vector<u8> bytes) {
  KxMemoryStream in(bytes.data(), u32(bytes.size()), KxMemoryStream::READABLE);
  KxStreamReader r(&in);
  return n.readBinary(&r, &in);
}

}  // namespace

TEST(CollisionNodeObjectTest, TheSetupCallbackRunsOnceUntilReset) {
  Owner o;
  Node n;
  EXPECT_EQ(n.getEditDTI(), &cGeometryExpansion::DTI);
  n.runSetup();  // no owner: only marked
  EXPECT_TRUE(n.mSetupDone);
  // Needed because the run without an owner already marked the setup as done, and the owner's
  // callback would otherwise be skipped.
  n.resetSetup();
  n.setOwner(&o, static_cast<Node::SetupCallback>(&Owner::onSetup));
  EXPECT_TRUE(n.isRegistCallbackSetup());
  n.runSetup();
  n.runSetup();
  EXPECT_EQ(o.setups, 1);
  n.resetSetup();
  n.runSetup();
  EXPECT_EQ(o.setups, 2);
}

TEST(CollisionNodeObjectTest, ThePropertiesComeInTheirOrder) {
  Node n;
  KxPropertyList list;
  n.registerProperties(&list);
  std::vector<std::string> names;
  for (KxProperty* e = list.getFirst(); e; e = e->getNewer()) names.push_back(e->getName());
  // Trailing spaces are part of the names, as in "KxObject* " and "u32 ", and the comparison is
  // exact.
  const std::vector<std::string> want = {"Active", "EditDTI", "GeometryArray", "BoundingAABB", "Owner",
                                         "setup", "Group", "Group(Bit)", "Attribute", "Attribute(Bit)",
                                         "KxObject* ", "mpUserDataPtr", "u32 ", "AutoDelete"};
  EXPECT_EQ(names, want);
  nCollision::cScrGeometryParam p;
  KxPropertyList pl;
  p.registerProperties(&pl);
  ASSERT_NE(pl.findProperty("属性       "), nullptr);
  EXPECT_EQ(pl.findProperty("属性"), nullptr) << "the attribute's name keeps its seven spaces";
  // The default has the low 30 bits set and the top two clear.
  EXPECT_EQ(p.mAttribute, 0x3FFFFFFFu);
  EXPECT_NE(pl.findProperty("ユーザ属性3"), nullptr);
  nCollision::cScrGeometryGroupParam g;
  KxPropertyList gl;
  g.registerProperties(&gl);
  for (const char* name : {"属性", "グループ", "グループインデックス"}) EXPECT_NE(gl.findProperty(name), nullptr) << name;
}

TEST(CollisionNodeObjectTest, TheExtrasGoToTheElement) {
  int deletes = 0;
  Node n;
  KxGeomSphere s;
  s.mSphere = {0, 0, 0, 1};
  auto* first = new Counted(&deletes);
  // The return value is the new element's index. SET_COPY concerns the sphere only: the user
  // object is kept by pointer, and the last argument hands its ownership to the element.
  ASSERT_EQ(n.addGeometryEx(&s, 0x30, 7, first, cGeometry::SET_COPY, true), 0);
  auto* e = static_cast<cGeometryExpansion*>(n.getElement(0));
  EXPECT_EQ(e->Attribute, 0x30u);
  EXPECT_EQ(e->UserID, 7u);
  EXPECT_EQ(n.getElementUserPtr(0), first);
  // Set again at the index: the old owned user object is deleted.
  auto* second = new Counted(&deletes);
  ASSERT_EQ(n.setGeometryEx(&s, 0, 0x40, 8, second, cGeometry::SET_COPY, true), 0);
  EXPECT_EQ(deletes, 1);
  // Only index 0 exists, so index 3 is refused on writing and gives null on reading.
  EXPECT_FALSE(n.setElementUserPtr(nullptr, 3));
  EXPECT_EQ(n.getElementUserPtr(3), nullptr);
  // The node's own user data: replaced and deleted only when owned.
  auto* data = new Counted(&deletes);
  n.AutoDelete = true;
  n.setUserDataPtr(data);
  // Setting the same pointer again must not delete the object, or the node would be left holding a
  // dead pointer. The count stays at 1, from the element's first user object.
  n.setUserDataPtr(data);
  EXPECT_EQ(deletes, 1);
  n.setUserDataPtr(nullptr);
  EXPECT_EQ(deletes, 2);
  // Clearing the elements deletes the owned user object of element 0, which brings the count to 3.
  n.clearGeometry();
  EXPECT_EQ(deletes, 3);
}

TEST(CollisionNodeObjectTest, TheChecksEndTheTestAtTheirStep) {
  struct Row {
    const char* name;
    void (*setup)(Node& a, Node& b);
    Node::NodeFilter nodeFilter;
    Node::PairFilter pairFilter;
    // Expected counters, in the order of the steps. Each step is reached only if those before it
    // passed, so a node filter's refusal gives 1, 1, 0, 0, 0 and a pair filter's gives 1, 1, 1, 0,
    // 0.
    u8 considered, attributes, bounds;
    u16 tests, hits;
  } rows[] = {
      {"the same group is never tested, whatever the attributes",
       [](Node& a, Node& b) { a.Group = b.Group = 3; }, nullptr, nullptr, 0, 0, 0, 0, 0},
      {"attributes without a common bit are considered only",
       [](Node& a, Node& b) {
         // 0x1 & 0x2 is 0, so the nodes share no attribute bit.
         a.Attribute = 0x1;
         b.Attribute = 0x2;
       },
       nullptr, nullptr, 1, 0, 0, 0, 0},
      {"an inactive node", [](Node& a, Node&) { a.Active = false; }, nullptr, nullptr, 0, 0, 0, 0, 0},
      {"an empty node", [](Node&, Node& b) { b.clearGeometry(); }, nullptr, nullptr, 0, 0, 0, 0, 0},
      {"a refusing node filter", [](Node&, Node&) {}, kRefuseNodes, nullptr, 1, 1, 0, 0, 0},
      {"node boxes apart",
       [](Node&, Node& b) {
         // Replaces the sphere with one 50 away in y, so the attributes still match but the node
         // boxes do not meet.
         b.clearGeometry();
         addSphere(b, 0, 50);
       },
       nullptr, nullptr, 1, 1, 0, 0, 0},
      {"a pair filter refusing the first pair ends at once", [](Node&, Node&) {}, nullptr, kRefusePairs, 1, 1, 1, 0,
       0},
      {"one pair touching", [](Node&, Node&) {}, nullptr, nullptr, 1, 1, 1, 1, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Owner o;
    Node a, b;
    a.Group = 1;
    b.Group = 2;
    addSphere(a, 0);
    // Two spheres of radius 1 with centres 1.5 apart overlap, since 1.5 is less than 2. Without a
    // change from the row, this pair passes each step.
    addSphere(b, 1.5f);
    // Runs after the defaults are in place, so a row states only what it changes.
    row.setup(a, b);
    const Node::HitResult r = test(a, b, Node::TEST_HIT, o, row.nodeFilter, row.pairFilter);
    EXPECT_EQ(r.mConsidered, row.considered);
    EXPECT_EQ(r.mAttributeMatch, row.attributes);
    EXPECT_EQ(r.mBoundsOverlap, row.bounds);
    EXPECT_EQ(r.mTestCount, row.tests);
    EXPECT_EQ(r.mHitCount, row.hits);
    EXPECT_EQ(o.hits.size(), row.hits);
    if (row.pairFilter) {
      EXPECT_EQ(o.pairAsks, 1);
    }
  }
  // Without an owner or a hit callback nothing is reported.
  Owner o;
  Node a, b;
  a.Group = 1;
  addSphere(a, 0);
  addSphere(b, 0);
  a.update();
  b.update();
  EXPECT_EQ(a.testNodePair(&b, 0, nullptr, kHit, nullptr, nullptr, nullptr).mConsidered, 0);
  EXPECT_EQ(a.testNodePair(&b, 0, &o, nullptr, nullptr, nullptr, nullptr).mConsidered, 0);
  // A node tested against itself is not considered either.
  EXPECT_EQ(a.testNodePair(&a, 0, &o, kHit, nullptr, nullptr, nullptr).mConsidered, 0);
}

TEST(CollisionNodeObjectTest, EmptyInactiveAndShapelessElementsAreSkipped) {
  Owner o;
  Node a, b;
  a.Group = 1;
  addSphere(a, 0);
  addSphere(a, 0);
  addSphere(a, 0);
  // Leaves slot 0 empty without moving the others, which is why the hit is later reported at index
  // 2.
  a.removeGeometry(0, false);
  a.getElement(1)->Active = false;
  addSphere(b, 0);
  // The element still counts in getGeometryNum although it has no shape, so loops over the
  // elements must allow for a null geometry.
  b.setGeometry(nullptr, 1, 0);  // an element without a geometry at 1
  ASSERT_EQ(b.getGeometryNum(), 2u);
  const Node::HitResult r = test(a, b, Node::TEST_HIT_CONTACT, o);
  // Of the 3 x 2 index pairs only (2, 0) has a shape and an active element on both sides.
  EXPECT_EQ(r.mTestCount, 1);
  EXPECT_EQ(o.hits, (std::set<Pair>{{2, 0}}));
}

TEST(CollisionNodeObjectTest, AMovingKindFindsWhatTheStaticKindMisses) {
  for (u32 kind : {Node::TEST_HIT, Node::TEST_CONTACT, Node::TEST_SWEEP}) {
    SCOPED_TRACE(kind);
    Owner o;
    Node a, b;
    a.Group = 1;
    addSphere(a, 0);
    addSphere(b, 5);
    // Spheres of radius 1 at x = 0 and x = 5 leave a gap of 3. A motion of 10 carries the first
    // through the second, which the static kind does not see.
    a.mMoveVector = KxVector3(10, 0, 0);
    const Node::HitResult r = test(a, b, kind, o);
    EXPECT_EQ(r.mHitCount, kind == Node::TEST_HIT ? 0 : 1);
    EXPECT_EQ(r.mBoundsOverlap, kind == Node::TEST_HIT ? 0 : 1);
  }
  // Kind 4 grows B's boxes by B's motion too; kind 3 does not.
  for (u32 kind : {Node::TEST_CONTACT, Node::TEST_SWEEP}) {
    SCOPED_TRACE(kind);
    Owner o;
    Node a, b;
    a.Group = 1;
    addSphere(a, 0);
    addSphere(b, 5);
    // Only B moves here, towards A. Kind 3 takes A's motion alone into account, so for it the
    // boxes stay apart.
    b.mMoveVector = KxVector3(-10, 0, 0);
    EXPECT_EQ(test(a, b, kind, o).mBoundsOverlap, kind == Node::TEST_SWEEP ? 1 : 0);
  }
  // Another kind counts the pair without a test.
  Owner o;
  Node a, b;
  a.Group = 1;
  addSphere(a, 0);
  addSphere(b, 0.5f);
  // The spheres overlap, so a hit count of 0 comes from the kind and not from the shapes.
  const Node::HitResult r = test(a, b, 9, o);
  EXPECT_EQ(r.mTestCount, 1);
  EXPECT_EQ(r.mHitCount, 0);
}

// Random nodes of four shape kinds: each kind reports exactly the pairs that
// its pair test finds over all element pairs, so the box filters lose nothing.
TEST(CollisionNodeObjectTest, RandomNodesReportWhatEveryPairTestFinds) {
  // The seed is fixed, but the standard leaves the distributions' algorithm to the library, so the
  // shapes can differ between toolchains. The checks therefore compare with pairs computed in the
  // same run and not with stored numbers.
  std::mt19937 rng(213);
  std::uniform_real_distribution<f32> pos(-3, 3), size(0.2f, 1.5f), move(-4, 4), angle(0, 6.2831853f);
  // Returns a new shape that the caller has to delete.
  auto randomShape = [&]() -> KxGeometry* {
    const KxVector3 c(pos(rng), pos(rng), pos(rng));
    switch (rng() % 4) {
      case 0: {
        auto* g = new KxGeomSphere;
        g->mSphere = {c.x, c.y, c.z, size(rng)};
        return g;
      }
      case 1: {
        auto* g = new KxGeomCapsule;
        g->mCapsule = {c, c + KxVector3(move(rng), move(rng), move(rng)) * 0.5f, size(rng) * 0.5f};
        return g;
      }
      case 2: {
        auto* g = new KxGeomAABB;
        const KxVector3 h(size(rng), size(rng), size(rng));
        g->mAABB = {c - h, c + h};
        return g;
      }
      default: {
        auto* g = new KxGeomOBB;
        KxMatrix m;
        m.setRotationXYZ(angle(rng), angle(rng), angle(rng), c);
        g->mOBB.coord = m;
        g->mOBB.extent = KxVector3(size(rng), size(rng), size(rng));
        return g;
      }
    }
  };
  u32 totalHits[5] = {};
  for (int round = 0; round < 150; ++round) {
    Node a, b;
    a.Group = 1;
    for (Node* n : {&a, &b}) {
      const u32 count = 1 + rng() % 4;
      for (u32 k = 0; k < count; ++k) {
        KxGeometry* g = randomShape();
        n->addGeometry(g, cGeometry::SET_COPY);
        // The node took a copy, so the shape can go at once.
        delete g;
      }
      // Both nodes get a motion for all kinds; the direct tests below use A's for kinds 3 and 4
      // and B's for kind 4 only.
      n->mMoveVector = KxVector3(move(rng), move(rng), move(rng));
    }
    a.update();
    b.update();
    for (u32 kind = 0; kind <= 4; ++kind) {
      SCOPED_TRACE(testing::Message() << "round " << round << " kind " << kind);
      std::set<Pair> want;
      // Tests each pair directly, with no box check before it, so a pair that testNodePair drops
      // too early shows up as missing from its hits.
      for (u32 i = 0; i < a.getGeometryNum(); ++i) {
        for (u32 j = 0; j < b.getGeometryNum(); ++j) {
          const KxGeometry* ga = a.getGeometry(i);
          const KxGeometry* gb = b.getGeometry(j);
          KxGeomContact c, d;
          bool hit = false;
          switch (kind) {
            case 0: hit = ga->isHit(gb); break;
            case 1: hit = ga->isHitContact(gb, &c); break;
            case 2: hit = ga->getPenetration(gb, &c); break;
            case 3: hit = ga->getContact(gb, a.mMoveVector, &c); break;
            default: hit = ga->sweep(gb, a.mMoveVector, b.mMoveVector, &c, &d); break;
          }
          if (hit) want.insert({i, j});
        }
      }
      Owner o;
      const Node::HitResult r = a.testNodePair(&b, kind, &o, kHit, nullptr, nullptr, &o);
      EXPECT_EQ(o.hits, want);
      // The count must match too, since the set alone would hide a pair reported twice.
      EXPECT_EQ(r.mHitCount, want.size());
      totalHits[kind] += u32(want.size());
    }
  }
  // Every kind met hits, so the comparison was not of empty sets.
  for (u32 kind = 0; kind <= 4; ++kind) EXPECT_GT(totalHits[kind], 0u) << kind;
}

TEST(CollisionNodeObjectTest, ACopySharesUserObjectsThatAreDeletedOnce) {
  int deletes = 0;
  {
    Node original;
    KxGeomSphere s;
    s.mSphere = {0, 0, 0, 1};
    original.addGeometryEx(&s, 0x5, 3, new Counted(&deletes), cGeometry::SET_COPY, true);
    original.AutoDelete = true;
    original.setUserDataPtr(new Counted(&deletes));
    original.Group = 4;
    original.mMoveVector = KxVector3(1, 2, 3);
    original.mUserValue = 9;
    {
      Node copy;
      copy.copy(&original);
      EXPECT_EQ(copy.getElementUserPtr(0), original.getElementUserPtr(0));
      EXPECT_EQ(copy.getUserDataObject(), original.getUserDataObject());
      EXPECT_TRUE(copy.AutoDelete);
      // AutoDelete is copied but ownership is not, so the flag alone does not tell whether a node
      // will delete its user data.
      EXPECT_FALSE(copy.ownsUserData());
      EXPECT_EQ(static_cast<cGeometryExpansion*>(copy.getElement(0))->Attribute, 0x5u);
      EXPECT_EQ(copy.Group, 4u);
      EXPECT_EQ(copy.mMoveVector, KxVector3(1, 2, 3));
      EXPECT_EQ(copy.mUserValue, 9u);
    }
    EXPECT_EQ(deletes, 0) << "the copy deletes nothing of the original's";
  }
  // One deletion is the element's user object and the other the node's user data; each happens
  // once, when the original ends.
  EXPECT_EQ(deletes, 2);
}

TEST(CollisionNodeObjectTest, TheBinaryFormCarriesTheUserObject) {
  Node n;
  KxGeomSphere s;
  s.mSphere = {0, 0, 0, 1};
  auto* filter = new nCollision::cScrCommonFilter;
  filter->mScrType = 0x66;
  n.addGeometryEx(&s, 0x5, 3, nullptr, cGeometry::SET_COPY, false);
  n.Attribute = 0x30;
  n.mUserValue = 12;
  // Set before the filter is handed over, so the node n deletes it; the flag is also part of the
  // binary form.
  n.AutoDelete = true;
  n.setUserDataPtr(filter);
  const std::vector<u8> bytes = written(n);
  Node back;
  ASSERT_TRUE(readInto(back, bytes));
  EXPECT_EQ(back.Attribute, 0x30u);
  EXPECT_EQ(back.mUserValue, 12u);
  EXPECT_TRUE(back.AutoDelete);
  // The object that comes back is looked up by its class, so the cast shows that the right type
  // was created and not just some object.
  auto* read = kxCast<nCollision::cScrCommonFilter>(back.getUserDataObject());
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->mScrType, 0x66u);
  EXPECT_EQ(static_cast<cGeometryExpansion*>(back.getElement(0))->Attribute, 0x5u);

  // An unknown class id or a cut object file fails, and the node keeps none
  // of the elements it read before.
  Node plain;
  plain.addGeometryEx(&s, 0x5, 3, nullptr, cGeometry::SET_COPY, false);
  std::vector<u8> unknown = written(plain);
  const u32 bad = 0x7abcdef1;
  // With no user object the form ends in a four-byte class id, which is overwritten here. The copy
  // goes through memcpy because the position need not be aligned.
  std::memcpy(unknown.data() + unknown.size() - 4, &bad, 4);
  Node u;
  EXPECT_FALSE(readInto(u, unknown));
  EXPECT_EQ(u.getGeometryNum(), 0u);
  Node cut;
  // Drops the last 8 bytes, so the read fails inside the user object, after the elements have been
  // read.
  EXPECT_FALSE(readInto(cut, std::vector<u8>(bytes.begin(), bytes.end() - 8)));
  EXPECT_EQ(cut.getUserDataObject(), nullptr);
  EXPECT_EQ(cut.getGeometryNum(), 0u);
}

TEST(CollisionNodeGroupTest, AGroupTakesTouchingNodesAndRefusesDistantOnes) {
  // Sets the bounding box directly, so these nodes need neither geometry nor an update.
  auto boxed = [](Node& n, f32 lo, f32 hi) { n.BoundingAABB = {KxVector3(lo, 0, 0), KxVector3(hi, 1, 1)}; };
  Node first, touching, apart;
  boxed(first, 0, 1);
  boxed(touching, 1, 2);
  boxed(apart, 5, 6);
  cCollisionNodeGroup g;
  EXPECT_TRUE(g.addNode(&first));
  EXPECT_TRUE(g.addNode(&touching));
  // Boxes that share just the face at x = 1 count as touching, while the gap from 2 to 5 leads to
  // a refusal that does not change the group.
  EXPECT_FALSE(g.addNode(&apart));
  EXPECT_EQ(g.getNodeNum(), 2u);
  EXPECT_EQ(g.getNode(1), &touching);
  // An index past the members gives null.
  EXPECT_EQ(g.getNode(2), nullptr);
  EXPECT_EQ(g.getAreaAABB().minpos, KxVector3(0, 0, 0));
  EXPECT_EQ(g.getAreaAABB().maxpos, KxVector3(2, 1, 1));
  // The swept area adds each member's box moved by its motion.
  touching.mMoveVector = KxVector3(0, -3, 0);
  // The motion was set after the node joined, so the area has to be worked out from the members at
  // the time of the call. The moved box spans y from -3 to -2, and joined with the unmoved boxes
  // the result spans -3 to 1.
  const KxAABB swept = g.getSweptAreaAABB();
  EXPECT_EQ(swept.minpos, KxVector3(0, -3, 0));
  EXPECT_EQ(swept.maxpos, KxVector3(2, 1, 1));
  // Reset forgets the members without deleting them; an empty group takes anything.
  g.resetGroup();
  EXPECT_EQ(g.getNodeNum(), 0u);
  EXPECT_TRUE(g.addNode(&apart));
  // The minimum is 5 and not 0, so the reset also dropped the old area and the new one starts from
  // this node's box alone.
  EXPECT_EQ(g.getAreaAABB().minpos, KxVector3(5, 0, 0));
}
