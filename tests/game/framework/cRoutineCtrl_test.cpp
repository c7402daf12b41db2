// The routine controller of a game unit: the frames on which its routines
// run for each way a routine hands over or waits, the limit on a routine
// that keeps itself with no delay, and its registered record and properties.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/KxDebugReport.h"
#include "engine/core/KxPropertyList.h"
#include "game/framework/cRoutineCtrl.h"
#include "game/framework/uAppUnit.h"

// A unit running routines A and B, which log the frame they run on and then
// do what the test chose for them.
class uRoutineTestUnit : public uAppUnit {
  KX_DECLARE_DTI(uRoutineTestUnit)
 public:
  void move() override { mRoutine.run(this); }
  void routineA() {
    mLog.push_back("A" + std::to_string(mFrame));
    if (mA) mA(this);
  }
  void routineB() {
    mLog.push_back("B" + std::to_string(mFrame));
    if (mB) mB(this);
  }
  void runFrames(u32 n) {
    for (u32 i = 0; i < n; ++i, ++mFrame) move();
  }

  cRoutineCtrl<uRoutineTestUnit> mRoutine;
  std::function<void(uRoutineTestUnit*)> mA, mB;
  std::vector<std::string> mLog;
  u32 mFrame = 0;
};
KX_DEFINE_DTI(uRoutineTestUnit, uAppUnit, 0);
KX_DEFINE_ROUTINE_CTRL(uRoutineTestUnit);

namespace {

using Unit = uRoutineTestUnit;
using Log = std::vector<std::string>;

TEST(RoutineCtrl, RoutinesRunOnTheFramesTheirDelaysGive) {
  struct Case {
    const char* what;
    std::function<void(Unit*)> a, b;
    u32 startDelay;
    Log frames;
  } cases[] = {
      {"changes nothing: once a frame", nullptr, nullptr, 0, {"A0", "A1", "A2", "A3", "A4", "A5", "A6"}},
      {"sets delay 3", [](Unit* u) { u->mRoutine.mDelay = 3; }, nullptr, 0, {"A0", "A3", "A6"}},
      {"hands over with delay 0: the same frame",
       [](Unit* u) { u->mRoutine.set(u, &Unit::routineB, 0); }, nullptr, 0,
       {"A0", "B0", "B1", "B2", "B3", "B4", "B5", "B6"}},
      {"hands over with delay 1: the next frame",
       [](Unit* u) { u->mRoutine.set(u, &Unit::routineB, 1); }, nullptr, 0,
       {"A0", "B1", "B2", "B3", "B4", "B5", "B6"}},
      {"hands over with delay 2", [](Unit* u) { u->mRoutine.set(u, &Unit::routineB, 2); }, nullptr, 0,
       {"A0", "B2", "B3", "B4", "B5", "B6"}},
      {"clears itself", [](Unit* u) { u->mRoutine.clear(); }, nullptr, 0, {"A0"}},
      {"A and B hand over to each other with delay 0 and 1",
       [](Unit* u) { u->mRoutine.set(u, &Unit::routineB, 0); },
       [](Unit* u) { u->mRoutine.set(u, &Unit::routineA, 1); }, 0,
       {"A0", "B0", "A1", "B1", "A2", "B2", "A3", "B3", "A4", "B4", "A5", "B5", "A6", "B6"}},
      {"set from outside with delay 1", nullptr, nullptr, 1, {"A1", "A2", "A3", "A4", "A5", "A6"}},
      {"set from outside with delay 3", nullptr, nullptr, 3, {"A3", "A4", "A5", "A6"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Unit u;
    u.mA = c.a;
    u.mB = c.b;
    u.mRno = 5;
    u.mRoutine.set(&u, &Unit::routineA, c.startDelay);
    EXPECT_EQ(u.mRno, 0u);
    EXPECT_TRUE(u.mRoutine.isExecute());
    u.runFrames(7);
    EXPECT_EQ(u.mLog, c.frames);
  }
}

std::string* gPrinted = nullptr;

TEST(RoutineCtrl, ARoutineThatKeepsItselfWithoutDelayIsCutEachFrame) {
  std::string printed;
  gPrinted = &printed;
  nativeSetDebugOutput([](int level, const char* text) {
    if (gPrinted && level == KX_DEBUG_ERROR) *gPrinted += text;
  });
  Unit u;
  u32 calls = 0;
  u.mA = [&](Unit* unit) {
    unit->mRoutine.mDelay = 0;
    if (++calls == 200) unit->mRoutine.set(unit, &Unit::routineB, 0);
  };
  u.mRoutine.set(&u, &Unit::routineA, 0);
  u.runFrames(1);
  EXPECT_EQ(calls, ROUTINE_CALLS_PER_MOVE);
  EXPECT_NE(printed.find("uRoutineTestUnit"), std::string::npos) << printed;
  // It goes on where it stopped: next frame, the same cut again.
  printed.clear();
  u.runFrames(1);
  EXPECT_EQ(calls, 2 * ROUTINE_CALLS_PER_MOVE);
  EXPECT_NE(printed.find("uRoutineTestUnit"), std::string::npos);
  // Once it hands over, B runs once a frame and nothing more is printed.
  u.runFrames(2);
  EXPECT_EQ(calls, 200u);
  printed.clear();
  u.mLog.clear();
  u.runFrames(2);
  EXPECT_EQ(u.mLog, (Log{"B4", "B5"}));
  EXPECT_EQ(printed, "");
  nativeSetDebugOutput(nullptr);
  gPrinted = nullptr;
}

TEST(RoutineCtrl, EachOwnerHasARegisteredControllerWithAReadOnlyIsExecute) {
  const KxDTI& r = cRoutineCtrl<Unit>::DTI;
  EXPECT_STREQ(r.getName(), "cRoutineCtrl< uRoutineTestUnit >");
  EXPECT_EQ(r.getParent(), &KxObject::DTI);
  EXPECT_EQ(r.getCategory(), KxObject::DTI.getCategory());
  EXPECT_EQ(KxDTI::findByName("cRoutineCtrl< uRoutineTestUnit >"), &r);

  // Made by the registry: no routine, no delay.
  KxObject* made = r.newInstance();
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->getDTI(), &r);
  auto* ctrl = static_cast<cRoutineCtrl<Unit>*>(made);
  EXPECT_FALSE(ctrl->isExecute());
  EXPECT_EQ(ctrl->mDelay, 0u);
  delete ctrl;

  Unit u;
  u.mRoutine.set(&u, &Unit::routineA, 2);
  KxPropertyList list;
  u.mRoutine.registerProperties(&list);
  ASSERT_EQ(list.getCount(), 2u);
  EXPECT_STREQ(list.getProperty(0)->getName(), "mDelay");
  EXPECT_EQ(list.getProperty(0)->getType(), KX_PROP_U32);
  EXPECT_EQ(list.getProperty(0)->getInteger(), 2);
  EXPECT_STREQ(list.getProperty(1)->getName(), "isExecute");
  EXPECT_EQ(list.getProperty(1)->getType(), KX_PROP_BOOL);
  EXPECT_EQ(list.getProperty(1)->getInteger(), 1);
  // Writing "isExecute" leaves the controller as it was.
  u.mRoutine.setPropertyBool("isExecute", false);
  EXPECT_TRUE(u.mRoutine.isExecute());
  u.mRoutine.clear();
  EXPECT_EQ(list.getProperty(1)->getInteger(), 0);
  u.mRoutine.setPropertyBool("isExecute", true);
  EXPECT_FALSE(u.mRoutine.isExecute());
}

}  // namespace
