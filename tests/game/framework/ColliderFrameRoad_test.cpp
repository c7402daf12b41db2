// The collider in the game's main system with two job threads: a unit
// registers spheres, capsules and joint groups on the bundle's figure in its
// first-pass move, some on the game thread and some from jobs; after the
// frame the receivers have heard of exactly the pairs that a brute-force
// all-pairs node test finds, with and without the trees.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/collision/cGeometryJointGroup.h"
#include "engine/collision/sCollisionCollider.h"
#include "engine/core/sResource.h"
#include "engine/framework/cUnitRef.h"
#include "engine/framework/sMain.h"
#include "engine/framework/sUnit.h"
#include "engine/geometry/KxGeomContact.h"
#include "engine/geometry/KxGeometry.h"
#include "engine/model/rModel.h"
#include "engine/model/rMotionList.h"
#include "engine/model/uModel.h"
#include "game/framework/sAppUnit.h"
#include "tests/game/framework/BundleRoad.h"
#include "tests/support/ScenarioHarness.h"

namespace {

using kxtest::ScenarioHarness;
using nCollision::cGeometry;
using nCollision::cGeometryJoint;
using nCollision::cGeometryJointGroup;
using ObjectNode = nCollision::cCollisionNodeObject;
using Pair = std::pair<const void*, const void*>;

constexpr const char* kFigure = "chara\\sample\\figure";
constexpr u32 kStepMotion = 1;
constexpr u32 kSpine = 1, kHead = 2;

// What the receivers and the hit nodes' owners heard, from any thread.
struct Heard : KxObject {
  std::mutex lock;
  std::map<Pair, u32> contacts;  // event 0 per (active, other)
  std::set<Pair> passed;         // event 4
  std::map<const void*, u32> touched, ended;  // events 2 and 3
  std::map<Pair, u32> hitBy;     // event 1 per (hit node, active)
  u32 negative = 0;              // event 0 without a positive depth
  void onHit(u32 event, ObjectNode* node, ObjectNode* other, KxGeomContact* contact, u32) {
    const std::lock_guard<std::mutex> g(lock);
    switch (event) {
      case 0:
        ++contacts[{node, other}];
        if (!contact || !(contact->mDistance > 0)) ++negative;
        break;
      case 2: ++touched[node]; break;
      case 3: ++ended[node]; break;
      case 4: passed.insert({node, other}); break;
      default: break;
    }
  }
  void onContact(u32 event, ObjectNode* active, u32, KxGeomContact*, sCollision::Node* self) {
    const std::lock_guard<std::mutex> g(lock);
    if (event == 1) ++hitBy[{self, active}];
  }
  void clear() {
    const std::lock_guard<std::mutex> g(lock);
    contacts.clear();
    passed.clear();
    touched.clear();
    ended.clear();
    hitBy.clear();
    negative = 0;
  }
};

const auto kHit = static_cast<sCollision::ActiveNodeInfo::HitCallback>(&Heard::onHit);
const auto kContact = static_cast<sCollision::Node::ContactCallback>(&Heard::onContact);

// A node that carries a joint group on a figure: its setup (run by the
// collider, on a job thread in job mode) moves the group with the joints and
// copies the world shapes into the node.
struct FigureNode : KxObject {
  Heard* heard = nullptr;
  cGeometryJointGroup group;
  sCollision::Node node;
  void attach(uModel* figure, Heard* h) {
    heard = h;
    KxGeomCapsule c;
    c.mCapsule = {KxVector3(0, 0, 0), KxVector3(0, 0, 0), 0.3f};
    KxGeomSphere s;
    s.mSphere = {0, 0.1f, 0, 0.35f};
    group.addGeometry(&c, cGeometry::SET_COPY);
    group.addGeometry(&s, cGeometry::SET_COPY);
    for (u32 i = 0; i < 2; ++i) {
      cGeometryJoint* e = group.getJointElement(i);
      e->mAttachMode = 2;
      e->mJointNo[0] = i == 0 ? kSpine : kHead;
      e->mJointNo[1] = kHead;
    }
    group.setAttachModel(figure);
    group.update();
    for (u32 i = 0; i < 2; ++i) node.addGeometry(group.getElementAttachGeometry(i), cGeometry::SET_COPY);
    node.setOwner(this, static_cast<ObjectNode::SetupCallback>(&FigureNode::setup));
    node.mContactCallback = static_cast<sCollision::Node::ContactCallback>(&FigureNode::onContact);
  }
  void setup() {
    group.update();
    for (u32 i = 0; i < 2; ++i) node.getGeometry(i)->copy(group.getElementAttachGeometry(i));
  }
  void onContact(u32 event, ObjectNode* active, u32 user, KxGeomContact* contact, sCollision::Node* self) {
    heard->onContact(event, active, user, contact, self);
  }
};

// Registers the scene in its first-pass move while armed: half from the
// game thread, half from jobs.
class uColliderRegistrar : public cUnit {
 public:
  std::vector<sCollision::Node*> plain;   // registered from the move
  std::vector<sCollision::Node*> queued;  // registered from jobs
  std::vector<sCollision::Node*> active;  // of both, these also as active
  Heard* heard = nullptr;
  bool armed = false;
  std::atomic<u32> fromJobs{0};

  void move() override {
    if (!armed) return;
    armed = false;
    sCollision::Collider& c = sCollision::get()->getCollider();
    for (sCollision::Node* n : plain) registerOne(c, n);
    sMain* main = sMain::get();
    for (u32 i = 0; i < queued.size(); ++i) main->addJob(this, &uColliderRegistrar::registerJob, i);
    main->runJob(sMain::JOB_MODE_ARG32);
  }
  void registerJob(u32 i) {
    registerOne(sCollision::get()->getCollider(), queued[i]);
    fromJobs.fetch_add(1);
  }
  void registerOne(sCollision::Collider& c, sCollision::Node* n) {
    c.registNode(n, 1);
    if (std::find(active.begin(), active.end(), n) != active.end()) c.registActiveNode(n, 1, heard, kHit);
  }
};

class ColliderFrameRoad : public kxtest::BundleRoad {
 protected:
  void SetUp() override {
    BundleRoad::SetUp();
    if (notStarted()) return;
    mForced = sMain::isJobShareForced();
    sMain::setJobShareForced(true);  // the worker takes jobs of every batch
  }
  void TearDown() override {
    h.onGame([&] {
      if (registrar) registrar->kill();
      for (auto& f : figures)
        if (f) f->kill();
    });
    h.frames(3);
    h.onGame([&] {
      figureNodes.clear();
      nodes.clear();
    });
    sMain::setJobShareForced(mForced);
  }

  bool mForced = false;
  cUnitRef<uColliderRegistrar> registrar;
  std::vector<cUnitRef<uModel>> figures;
  std::vector<std::unique_ptr<FigureNode>> figureNodes;
  std::vector<std::unique_ptr<sCollision::Node>> nodes;
  Heard heard;
};

TEST_F(ColliderFrameRoad, ReceiversHearExactlyThePairsABruteForceTestFinds) {
  h.onGame([&] { sMain::get()->setNextJobThreadNum(2); });
  h.frame();  // the thread count is taken at the frame start
  h.onGame([&] {
    ASSERT_EQ(sMain::get()->getJobThreadNum(), 2u);
    sCollision::Collider& c = sCollision::get()->getCollider();
    c.init(8);  // now with the job threads
    ASSERT_EQ(c.mUseJobSetup, 1);
    ASSERT_EQ(c.mUseJobTest, 1);

    sResource* resources = sResource::get();
    auto* model = static_cast<rModel*>(resources->requestResource(&rModel::DTI, kFigure, sResource::REQUEST_NOW));
    auto* motions =
        static_cast<rMotionList*>(resources->requestResource(&rMotionList::DTI, kFigure, sResource::REQUEST_NOW));
    ASSERT_TRUE(model && motions);
    for (f32 x : {0.0f, 0.5f}) {
      auto* m = new uModel;
      m->setModel(model);
      m->setMotionList(motions, 0);
      m->mPos = KxVector3(x, 0, 0);
      ASSERT_TRUE(sUnit::get()->addUnit(18, m, sAppUnit::MASK_STATIC));
      ASSERT_TRUE(m->setMotion(0, kStepMotion, 0, 0.0f, 0.0f, 1.0f));
      figures.emplace_back(m);
    }
    model->release();
    motions->release();
  });
  h.frames(2);  // the figures pose

  h.onGame([&] {
    auto* r = new uColliderRegistrar;
    r->heard = &heard;
    std::mt19937 rng(214);
    std::uniform_real_distribution<f32> pos(-1.2f, 1.6f), height(0, 1.8f), size(0.1f, 0.35f);
    for (u32 i = 0; i < 40; ++i) {
      auto n = std::make_unique<sCollision::Node>();
      const KxVector3 p(pos(rng), height(rng), pos(rng) * 0.5f);
      if (i % 2) {
        KxGeomSphere s;
        s.mSphere = {p.x, p.y, p.z, size(rng)};
        n->addGeometry(&s, cGeometry::SET_COPY);
      } else {
        KxGeomCapsule s;
        s.mCapsule = {p, p + KxVector3(size(rng), size(rng), 0), size(rng) * 0.5f};
        n->addGeometry(&s, cGeometry::SET_COPY);
      }
      n->setContactCallback(&heard, kContact);
      (i % 3 ? r->plain : r->queued).push_back(n.get());
      if (i % 4 == 0) r->active.push_back(n.get());
      nodes.push_back(std::move(n));
    }
    for (u32 k = 0; k < figures.size(); ++k) {
      auto f = std::make_unique<FigureNode>();
      f->attach(figures[k].get(), &heard);
      (k ? r->queued : r->plain).push_back(&f->node);
      r->active.push_back(&f->node);
      figureNodes.push_back(std::move(f));
    }
    ASSERT_TRUE(sUnit::get()->addUnit(18, r, sAppUnit::MASK_STATIC));
    registrar = r;
  });
  h.frame();  // the registrar is set up

  for (bool trees : {false, true}) {
    SCOPED_TRACE(trees ? "with trees" : "without trees");
    h.onGame([&] {
      heard.clear();
      sCollision::get()->getCollider().setUseTree(1, trees);
      registrar.get()->armed = true;
    });
    h.frame();
    h.onGame([&] {
      uColliderRegistrar* r = registrar.get();
      ASSERT_TRUE(r);
      EXPECT_EQ(r->fromJobs.exchange(0), r->queued.size());
      // Every node as the collider left it: the brute force over all pairs.
      std::vector<sCollision::Node*> all = r->plain;
      all.insert(all.end(), r->queued.begin(), r->queued.end());
      std::map<Pair, u32> expected;
      struct Count : KxObject {
        u32 hits = 0;
        void onHit(ObjectNode*, ObjectNode*, u32, u32, KxGeomContact*, void*) { ++hits; }
      } count;
      for (sCollision::Node* a : r->active)
        for (sCollision::Node* n : all) {
          if (n == a) continue;
          count.hits = 0;
          a->testNodePair(n, 1, &count, static_cast<ObjectNode::HitCallback>(&Count::onHit), nullptr, nullptr,
                          nullptr);
          if (count.hits) expected[{a, n}] = count.hits;
        }
      ASSERT_GT(expected.size(), 3u) << "the scene has contacts";
      const std::lock_guard<std::mutex> g(heard.lock);
      EXPECT_EQ(heard.contacts, expected);
      EXPECT_EQ(heard.negative, 0u);
      std::map<Pair, u32> hitBy;
      for (const auto& [pair, n] : expected) hitBy[{pair.second, pair.first}] = n;
      EXPECT_EQ(heard.hitBy, hitBy);
      std::set<Pair> pairs;
      std::map<const void*, u32> touched, ended;
      for (const auto& [pair, n] : expected) {
        pairs.insert(pair);
        touched[pair.first] = 1;
      }
      EXPECT_EQ(heard.passed, trees ? std::set<Pair>{} : pairs);
      EXPECT_EQ(heard.touched, touched);
      for (sCollision::Node* a : r->active) ended[a] = 1;
      EXPECT_EQ(heard.ended, ended);
      // Both figure nodes followed their joints in the setup.
      for (auto& f : figureNodes) {
        const KxAABB& box = f->node.getBoundingAABB();
        EXPECT_GT(box.maxpos.y, 0.5f);
      }
    });
  }
}

}  // namespace
