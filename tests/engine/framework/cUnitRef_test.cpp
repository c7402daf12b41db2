// Weak unit references: the global list and emptying after a unit ends.
#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include "engine/framework/cUnitRef.h"
#include "engine/framework/sUnit.h"
#include "tests/engine/framework/UnitSystemFixture.h"

namespace {

class uRefTarget : public cUnit {
  KX_DECLARE_DTI(uRefTarget)
 public:
  ~uRefTarget() override {
    if (mpDeleted) *mpDeleted = true;
  }
  bool* mpDeleted = nullptr;
};
KX_DEFINE_DTI(uRefTarget, cUnit, 0);

u32 listCount() { return cUnitRefBase::getList()->count.load(); }

}  // namespace

TEST(cUnitRef, ListKeepsEveryReferenceInOrder) {
  ASSERT_EQ(listCount(), 0u) << "the test needs an empty list";
  cUnitRefBase::List* list = cUnitRefBase::getList();
  uRefTarget unit;
  auto a = std::make_unique<cUnitRef<uRefTarget>>(&unit);
  auto b = std::make_unique<cUnitRef<uRefTarget>>(*a);  // a copy is its own entry
  auto c = std::make_unique<cUnitRef<>>();
  EXPECT_EQ(listCount(), 3u);
  EXPECT_EQ(list->head, a.get());
  EXPECT_EQ(a->getNext(), b.get());
  EXPECT_EQ(b->getNext(), c.get());
  EXPECT_EQ(b->get(), &unit);
  EXPECT_EQ(c->get(), nullptr);

  *c = *a;  // assignment copies the unit, not the entry
  EXPECT_EQ(c->get(), &unit);
  EXPECT_EQ(listCount(), 3u);

  a.reset();  // the head goes: its successor becomes the head
  EXPECT_EQ(list->head, b.get());
  EXPECT_EQ(b->getPrev(), nullptr);
  c.reset();
  EXPECT_EQ(list->tail, b.get());
  b.reset();
  EXPECT_EQ(list->head, nullptr);
  EXPECT_EQ(list->tail, nullptr);
  EXPECT_EQ(listCount(), 0u);
}

// Each unit keeps the references that point at it, so that deleting a unit
// visits only its own: assigning moves a reference from one unit's list to
// the other's, copies join the list, and destroyed references leave it.
TEST(cUnitRef, EachUnitListsTheReferencesThatPointAtIt) {
  auto* u = new uRefTarget;
  uRefTarget v;
  cUnitRef<uRefTarget> a = u, c = &v;
  auto b = std::make_unique<cUnitRef<uRefTarget>>(u);
  cUnitRef<uRefTarget> d = a;
  EXPECT_EQ(cUnitRefBase::getRefCount(u), 3u);
  EXPECT_EQ(cUnitRefBase::getRefCount(&v), 1u);
  c = u;
  a = &v;
  b.reset();
  EXPECT_EQ(cUnitRefBase::getRefCount(u), 2u);  // c and d
  EXPECT_EQ(cUnitRefBase::getRefCount(&v), 1u);  // a
  d = a;  // assigned from a reference: d moves to v
  EXPECT_EQ(cUnitRefBase::getRefCount(u), 1u);
  EXPECT_EQ(cUnitRefBase::getRefCount(&v), 2u);

  delete u;  // deleted without being killed
  EXPECT_EQ(c.get(), nullptr);
  EXPECT_EQ(a.get(), &v);
  EXPECT_EQ(d.get(), &v);
  c = &v;  // an emptied reference can be used again
  EXPECT_EQ(cUnitRefBase::getRefCount(&v), 3u);
  a = nullptr;
  EXPECT_EQ(cUnitRefBase::getRefCount(&v), 2u);

  v.kill();  // the frame refresh empties the references and takes them off v's list
  cUnitRefBase::updateAll();
  EXPECT_EQ(c.get(), nullptr);
  EXPECT_EQ(d.get(), nullptr);
  EXPECT_EQ(cUnitRefBase::getRefCount(&v), 0u);
}

// References are made, assigned and destroyed on several threads while
// units are deleted and the frame refresh runs.
TEST(cUnitRef, ThreadsShareReferencesToUnitsThatAreDeleted) {
  constexpr int kUnits = 8, kThreads = 3, kRounds = 500;
  std::vector<uRefTarget*> units;
  for (int i = 0; i < kUnits; ++i) units.push_back(new uRefTarget);
  std::vector<cUnitRef<uRefTarget>> kept(kUnits);
  for (int i = 0; i < kUnits; ++i) kept[i] = units[i];
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int r = 0; r < kRounds; ++r) {
        // Only the units that stay are assigned here; the others are reached through copies.
        cUnitRef<uRefTarget> a = units[kUnits / 2 + (r + t) % (kUnits / 2)];
        cUnitRef<uRefTarget> b = a;
        b = units[kUnits / 2 + (r * 3 + t) % (kUnits / 2)];
        a = nullptr;
        // Copies of references to units being deleted take the unit or null, never a freed one.
        cUnitRef<uRefTarget> c = kept[(r + t) % (kUnits / 2)];
        c = kept[(r + t + 1) % (kUnits / 2)];
      }
    });
  for (int i = 0; i < kUnits / 2; ++i) {
    cUnitRefBase::updateAll();
    delete units[i];
    EXPECT_EQ(kept[i].get(), nullptr);
  }
  for (std::thread& t : threads) t.join();
  for (int i = kUnits / 2; i < kUnits; ++i) {
    EXPECT_EQ(cUnitRefBase::getRefCount(units[i]), 1u);
    delete units[i];
  }
}

using cUnitRefFrameTest = UnitSystemTest<sUnit>;

TEST_F(cUnitRefFrameTest, AKilledUnitReadsNullFromTheNextFrameStartWhileStillAllocated) {
  bool deleted = false;
  auto* unit = new uRefTarget;
  unit->mpDeleted = &deleted;
  ASSERT_TRUE(mpUnits->addUnit(0, unit, 0));
  cUnitRef<uRefTarget> ref = unit;
  gameFrame();
  EXPECT_EQ(ref.get(), unit);

  unit->kill();  // frame N, after the first pass
  EXPECT_EQ(ref.get(), unit);
  gameFrame();  // N+1: the frame start empties the reference, the pass makes it dead
  EXPECT_EQ(ref.get(), nullptr);
  EXPECT_FALSE(deleted);
  EXPECT_EQ(unit->getBeFlag(), cUnit::STATE_DEAD);
  gameFrame();  // N+2: deleted
  EXPECT_TRUE(deleted);
}

TEST_F(cUnitRefFrameTest, FixAndNewUnitsKeepTheirReferences) {
  uRefTarget fresh;  // never added: stays new
  auto* fixed = new uRefTarget;
  fixed->setFix(true);
  ASSERT_TRUE(mpUnits->addUnit(1, fixed, 0));
  cUnitRef<uRefTarget> a = &fresh, b = fixed;
  fixed->kill();  // ignored
  for (int i = 0; i < 3; ++i) gameFrame();
  EXPECT_EQ(a.get(), &fresh);
  EXPECT_EQ(b.get(), fixed);
  EXPECT_EQ(b->getBeFlag(), cUnit::STATE_ACTIVE);
}

TEST_F(cUnitRefFrameTest, AUnitDeletedWithoutKillEmptiesItsReferences) {
  auto* unit = new uRefTarget;
  ASSERT_TRUE(mpUnits->addUnit(2, unit, 0));
  cUnitRef<> ref = unit;
  gameFrame();
  mpUnits->reset();  // deletes every unit at once, whatever its state
  EXPECT_EQ(ref.get(), nullptr);
  gameFrame();  // the refresh must not touch the freed unit
  EXPECT_EQ(ref.get(), nullptr);
}
