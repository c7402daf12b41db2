// The owner link: registered or not, unit owners by state and move line.
#include "engine/collision/cOwnerSystem.h"

#include <gtest/gtest.h>

#include "engine/framework/cUnit.h"

using nCollisionUtil::cOwnerSystem;

namespace {

// Gives a link owners of different kinds and checks whether it sees a unit, whether the owner
// counts as alive and whether the link is registered. A unit's state decides its liveness, with
// the same answer for an active or killed unit in or out of a move line; another object answers
// through its own isAlive. Clearing the owner and setting a null one are different operations and
// leave different answers.
class DeadObject : public KxObject {
 public:
  bool isAlive() const override { return false; }
};

}  // namespace

TEST(OwnerSystem, UnitOwnersByStateAndLine) {
  struct Row {
    const char* name;
    u32 state, line;
    bool alive;
  };
  for (const Row& r : {Row{"new in a line", cUnit::STATE_NEW, 3, true},
                       Row{"active in a line", cUnit::STATE_ACTIVE, 3, true},
                       Row{"killed in a line", cUnit::STATE_KILL, 3, false},
                       Row{"dead in a line", cUnit::STATE_DEAD, 3, false},
                       Row{"active in no line", cUnit::STATE_ACTIVE, cUnit::NO_LINE, true},
                       Row{"killed in no line", cUnit::STATE_KILL, cUnit::NO_LINE, false}}) {
    SCOPED_TRACE(r.name);
    cUnit unit;
    unit.setBeFlag(r.state);
    unit.setMoveLine(r.line);
    cOwnerSystem link;
    link.setOwner(&unit);
    EXPECT_TRUE(link.isUnitOwner());
    EXPECT_EQ(link.isOwnerAlive(), r.alive);
    link.clearOwner();
    EXPECT_FALSE(link.isOwnerAlive());
    EXPECT_TRUE(link.isRegistered());
  }
}

TEST(OwnerSystem, OtherOwnersAndNoOwner) {
  cOwnerSystem link;
  // A link that has never had an owner answers alive, unlike one whose owner was cleared.
  EXPECT_TRUE(link.isOwnerAlive());
  link.setOwner(nullptr);
  EXPECT_FALSE(link.isRegistered());
  KxObject plain;
  link.setOwner(&plain);
  EXPECT_FALSE(link.isUnitOwner());
  EXPECT_TRUE(link.isOwnerAlive());
  DeadObject dead;
  link.setOwner(&dead);
  EXPECT_FALSE(link.isOwnerAlive());
  // A null owner leaves the last one.
  link.setOwner(nullptr);
  EXPECT_EQ(link.getOwner(), &dead);
}
