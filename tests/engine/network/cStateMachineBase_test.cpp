/*
 * Drives a state machine with states that log their enter, exit and event calls, and compares the
 * log with the order the machine has to keep. States are added under an id and then made current
 * by that id; a stepped main system supplies the frame count and the delta time from which state
 * time is counted. The log and the deletion counter are globals, emptied before each test. The
 * machine owns the states it accepts and deletes them with itself, while a refused one stays with
 * the caller.
 */
#include "engine/network/cStateMachineBase.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/framework/sMain.h"

namespace {

using StateBase = cStateMachineBase::StateBase;

// The main system's frame counter and delta time, stepped by the test.
class SteppedMain : public sMain {
 public:
  // Both values move together because state time is added once for each new frame count; a changed
  // delta alone would not be counted.
  void step(f32 delta) {
    ++mFrameTimer;
    mDeltaTime = delta;
  }
};

std::vector<std::string> gLog;
// Kept outside the states because it is counted in their destructor and read after they are gone.
s32 gDeleted = 0;

class TestState : public StateBase {
 public:
  TestState(const char* name, bool accept) : mName(name), mAccept(accept) {}
  ~TestState() override { ++gDeleted; }
  bool enter() override {
    // The previous state is null on the first change, which logs plain A.enter; a later one logs
    // B.enter from A. The cast relies on all states in these tests being TestState.
    gLog.push_back(mName + ".enter" + (getPrev() ? " from " + static_cast<TestState*>(getPrev())->mName : ""));
    return mAccept;
  }
  void exit() override {
    gLog.push_back(mName + ".exit" + (getNext() ? " to " + static_cast<TestState*>(getNext())->mName : ""));
  }
  void update() override { ++mUpdates; }
  bool onEvent(s32 a, s32 b, s32 c) override {
    gLog.push_back(mName + ".event " + std::to_string(a) + "," + std::to_string(b) + "," + std::to_string(c));
    // The change takes place inside the machine's own walk over the active states, the case in
    // which that walk has to stop.
    if (mChangeTo >= 0) changeState(mChangeTo, 0.0f);
    return mHandles;
  }

  std::string mName;
  bool mAccept;
  bool mHandles = false;
  s32 mChangeTo = -1;
  s32 mUpdates = 0;
};

class StateMachineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gLog.clear();
    gDeleted = 0;
    machine = new cStateMachineBase;
    machine->setOwner(&owner);
    for (s32 i = 0; i < 3; ++i) {
      // The states are A, B and C under ids 10, 11 and 12. The temporary string lives until the
      // constructor has copied the name.
      states[i] = new TestState(std::string(1, char('A' + i)).c_str(), true);
      ASSERT_TRUE(machine->addState(10 + i, states[i]));
    }
  }
  // Deletes the added states too. A test that deletes the machine itself has to leave the pointer
  // null.
  void TearDown() override { delete machine; }

  int owner = 0;
  SteppedMain main;
  cStateMachineBase* machine = nullptr;
  TestState* states[3] = {};
};

TEST_F(StateMachineTest, ChangesByIdAndRefusedChanges) {
  machine->changeState(10, 0.0f);
  EXPECT_EQ(machine->getCurrent(), states[0]);
  EXPECT_EQ(states[0]->getOwner(), &owner);
  EXPECT_EQ(states[0]->getMachine(), machine);
  EXPECT_EQ(states[0]->getId(), 10);
  // The current state's id, and an id never added: nothing changes.
  EXPECT_EQ(machine->setState(machine->findState(10), 0.0f), nullptr);
  // An id that was never added is ignored, with no exit of the current state.
  machine->changeState(99, 0.0f);
  EXPECT_EQ(machine->findState(99), nullptr);
  EXPECT_EQ(machine->getCurrent(), states[0]);
  // B refuses: A has left, and is current again without entering twice.
  states[1]->mAccept = false;
  // The order is A's exit, then B's enter, which says no; the machine then goes back to A without
  // a second enter, so the log has three entries and still one active state.
  machine->changeState(11, 0.0f);
  EXPECT_EQ(machine->getCurrent(), states[0]);
  EXPECT_EQ(machine->getActiveCount(), 1);
  EXPECT_EQ(gLog, (std::vector<std::string>{"A.enter", "A.exit to B", "B.enter from A"}));
  // Becoming current again does not give A its weight back; it remains at 0.
  EXPECT_EQ(states[0]->getWeight(), 0.0f);
  // The refused state's link back to A is cleared as well.
  EXPECT_EQ(states[1]->getPrev(), nullptr);
  machine->changeState(12, 0.0f);
  EXPECT_EQ(machine->getCurrent(), states[2]);
  EXPECT_EQ(gLog.back(), "C.enter from A");
}

TEST_F(StateMachineTest, TheFirstChangeMakesTheStateCurrentWhateverItsEnterSays) {
  states[0]->mAccept = false;
  // There is no earlier state to fall back to, so a refusing enter is overruled and A gets the
  // full weight of 1.
  EXPECT_EQ(machine->setState(machine->findState(10), 0.0f), states[0]);
  EXPECT_EQ(machine->getCurrent(), states[0]);
  EXPECT_EQ(machine->getActiveCount(), 1);
  EXPECT_EQ(states[0]->getWeight(), 1.0f);
  EXPECT_EQ(machine->setState(nullptr, 0.0f), nullptr);
  EXPECT_TRUE(machine->isChanged());
}

TEST_F(StateMachineTest, ABlendLeavesTheOldStateUnexited) {
  machine->changeState(10, 0.0f);
  // A blend value other than 0 lets the new state start at weight 0 while the old one keeps 1, and
  // A's exit is not called, as the log shows.
  machine->changeState(11, 8.0f);
  EXPECT_EQ(machine->getCurrent(), states[1]);
  EXPECT_EQ(states[1]->getWeight(), 0.0f);
  EXPECT_EQ(states[0]->getWeight(), 1.0f);
  EXPECT_EQ(machine->getActiveCount(), 1);
  EXPECT_EQ(gLog, (std::vector<std::string>{"A.enter", "B.enter from A"}));
}

TEST_F(StateMachineTest, StateTimeCountsOncePerFrameAndUpdatesRunEachCall) {
  machine->changeState(10, 0.0f);
  main.step(2.0f);
  machine->update();
  machine->update();  // the same frame
  // Two updates in one frame of 2.0 add to the state time once, giving 2.0, but run the state
  // twice and bring the machine's own time to 4.0.
  EXPECT_EQ(states[0]->getStateTime(), 2.0f);
  EXPECT_EQ(states[0]->mUpdates, 2);
  EXPECT_EQ(machine->getTime(), 4.0f);
  main.step(0.5f);
  machine->update();
  EXPECT_EQ(states[0]->getStateTime(), 2.5f);
  states[0]->setStopped(true);
  main.step(1.0f);
  // A stopped state is passed over altogether: its time stays at 2.5 and its update count at 3.
  machine->update();
  EXPECT_EQ(states[0]->getStateTime(), 2.5f);
  EXPECT_EQ(states[0]->mUpdates, 3);
  // A change starts the time again, and clears the stop.
  machine->changeState(11, 0.0f);
  // Leaving A for B and coming back is needed, since a change to the current state does nothing.
  machine->changeState(10, 0.0f);
  EXPECT_FALSE(states[0]->isStopped());
  EXPECT_EQ(states[0]->getStateTime(), 0.0f);
}

TEST_F(StateMachineTest, EventsGoToTheActiveStatesUntilHandledOrChanged) {
  EXPECT_FALSE(machine->handleEvent(1, 2));  // nothing active
  machine->changeState(10, 0.0f);
  // A state was asked and the event logged, yet the result is false because the state did not
  // handle it. The omitted third value arrives as 0.
  EXPECT_FALSE(machine->handleEvent(1, 2));
  EXPECT_EQ(gLog.back(), "A.event 1,2,0");
  states[0]->mHandles = true;
  EXPECT_TRUE(machine->handleEvent(3, 4));
  // A changes to C from its event: the walk ends there, unhandled.
  states[0]->mHandles = false;
  states[0]->mChangeTo = 12;
  gLog.clear();
  // The event makes A leave and C enter before it returns. C is now active but is not offered 5,6,
  // so the log has no event line for it.
  EXPECT_FALSE(machine->handleEvent(5, 6));
  EXPECT_TRUE(machine->isChanged());
  EXPECT_EQ(machine->getCurrent(), states[2]);
  EXPECT_EQ(gLog, (std::vector<std::string>{"A.event 5,6,0", "A.exit to C", "C.enter from A"}));
}

TEST_F(StateMachineTest, TheMachineDeletesItsStates) {
  auto* spare = new TestState("D", true);
  EXPECT_FALSE(machine->addState(10, spare));  // the id is taken: the caller keeps it
  EXPECT_FALSE(machine->addState(13, nullptr));
  delete spare;
  EXPECT_EQ(gDeleted, 1);
  machine->changeState(10, 0.0f);
  // One deletion came from the refused spare and three come from the added states, which makes 4.
  delete machine;
  // Keeps TearDown from deleting the machine a second time; deleting null does nothing.
  machine = nullptr;
  EXPECT_EQ(gDeleted, 4);
}

}  // namespace
