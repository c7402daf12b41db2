// The unit system: move lines, unit groups, the three passes with the unit
// state machine, parallel lines and the draw pass.
#include <gtest/gtest.h>

#include <atomic>
#include <iterator>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/KxMath.h"
#include "engine/core/KxPropertyList.h"
#include "engine/framework/sUnit.h"
#include "engine/render/cDraw.h"
#include "tests/engine/framework/UnitSystemFixture.h"

namespace {

// Shows that two callers were running at the same time. Each adds itself and polls for the other
// for up to 5000 sleeps of 1 ms, at least five seconds, so a failure ends the test instead of
// hanging it. If one thread runs both callers in turn, the first times out with a count of 1 and
// returns false. The count never goes down, so one counter serves one meeting.
bool meet(std::atomic<u32>* arrived) {
  arrived->fetch_add(1);
  for (int i = 0; i < 5000 && arrived->load() < 2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return arrived->load() >= 2;
}

// Records what the passes did to it. Each unit is run by one thread at a
// time, so its own trace needs no lock.
class uPassProbe : public cUnit {
  KX_DECLARE_DTI(uPassProbe)
 public:
  ~uPassProbe() override {
    // The flag lives in the test, not in the unit, so it can still be read once the unit is gone.
    if (mpDeleted) *mpDeleted = true;
  }
  void setup() override { mTrace += 'S'; }
  // The group hooks return fields so that a test can choose the groups of each unit before adding
  // it.
  u64 getDefaultUnitGroup() override { return mDefaultGroups; }
  u64 getFixedUnitGroup() override { return mFixedGroups; }
  void move() override {
    mTrace += 'M';
    // Kept so that a test can compare the threads that moved two units. Within a parallel line the
    // thread is not known beforehand.
    mMoveThread = sMain::get()->getJobThreadIndex();
    if (mpMeetInMove) mMet = meet(mpMeetInMove);
  }
  void moveSecond() override { mTrace += '2'; }
  void moveThird() override { mTrace += '3'; }
  void draw(cDraw* draw) override {
    ++mDraws;
    // In a split draw pass this is a slice and not the context the test passed in, so the pointer
    // tells the two forms apart.
    mpDrawnInto = draw;
    mDrawThread = sMain::get()->getJobThreadIndex();
    if (mpMeetInDraw) mMet = meet(mpMeetInDraw);
  }

  // One letter for each hook in the order they ran: S for setup, then M, 2 and 3 for the three
  // passes. A unit that lived through two whole frames reads "SM23M23".
  std::string mTrace;
  u64 mDefaultGroups = 0;
  u64 mFixedGroups = 0;
  bool* mpDeleted = nullptr;
  // Null means the unit does not wait. A test that sets it must clear it before the counter goes
  // out of scope if more passes follow.
  std::atomic<u32>* mpMeetInMove = nullptr;
  std::atomic<u32>* mpMeetInDraw = nullptr;
  bool mMet = false;
  s32 mMoveThread = -2;
  s32 mDrawThread = -2;
  u32 mDraws = 0;
  cDraw* mpDrawnInto = nullptr;
};
KX_DEFINE_DTI(uPassProbe, cUnit, 0);

// A light unit always belongs to the light group.
class uLightProbe : public uPassProbe {
  KX_DECLARE_DTI(uLightProbe)
 public:
  // 4 is 1 << 2, the bit of group 2. It is joined to whatever mask the unit is added with.
  u64 getFixedUnitGroup() override { return 4; }
};
KX_DEFINE_DTI(uLightProbe, uPassProbe, 0);

// Draw mode 1 matches a context whose view mask is 1, so these units are drawn unless a test
// changes something. Once added, a unit belongs to the unit system, which deletes it; the test
// deletes it only after removeUnit() has handed it back.
uPassProbe* newProbe(u32 drawMode = 1) {
  auto* u = new uPassProbe;
  u->setDrawMode(drawMode);
  return u;
}

}  // namespace

TEST(sUnitRecord, CreatesThirtyTwoLinesAndNamesLinesAndGroups) {
  sUnit* units = kxCast<sUnit>(sUnit::DTI.newInstance());
  ASSERT_NE(units, nullptr);
  EXPECT_EQ(units->getLineCount(), 32u);
  EXPECT_EQ(units->getGroupCount(), 64u);
  EXPECT_EQ(units->getMoveMask(), ~0ull);
  EXPECT_EQ(units->getDrawMask(), ~0ull);
  const std::pair<u32, const char*> lines[] = {{0, "Line0"}, {5, "Line5"}, {63, "Line63"}, {64, "Undefined"}};
  for (const auto& [i, name] : lines) EXPECT_STREQ(units->getLineName(i), name);
  // The rows sit at the edges of the naming: groups 0 to 4 have names of their own, 15 is still a
  // system group, and 16 is the first plain one.
  const std::pair<u32, const char*> groups[] = {{0, "SystemFilter"},   {1, "SystemShadow"}, {2, "SystemLight"},
                                                {3, "SystemFog"},      {4, "SystemEffect"}, {5, "SystemGroup5"},
                                                {15, "SystemGroup15"}, {16, "Group16"},     {63, "Group63"},
                                                {64, "undefined"}};
  for (const auto& [i, name] : groups) {
    EXPECT_STREQ(units->getGroupName(i), name);
    // Index 64 has a name to report but no group object behind it, so only the name is checked.
    if (i < 64) {
      EXPECT_STREQ(units->getUnitGroup(i)->mName, name);
    }
  }
  for (u32 i = 0; i < sUnit::MOVE_LINE_MAX; ++i) {
    const sUnit::MoveLine* line = units->getMoveLine(i);
    EXPECT_TRUE(line->isParallel() && line->isDraw() && !line->isPause());
    EXPECT_EQ(line->getIndex(), i);
    EXPECT_EQ(line->getDeltaTime(), 1.0f);
  }
  delete units;
}

class sUnitTest : public UnitSystemTest<sUnit> {
 protected:
  void SetUp() override {
    UnitSystemTest::SetUp();
    // Serial lines unless a test asks otherwise, so traces have one order.
    for (u32 i = 0; i < sUnit::MOVE_LINE_MAX; ++i) mpUnits->getMoveLine(i)->setParallel(false);
  }
};

// Setup belongs to the first frame alone: the second frame adds "M23" and no second S.
TEST_F(sUnitTest, SetupOnceThenTheThreePassesInOrder) {
  uPassProbe* u = newProbe();
  ASSERT_TRUE(mpUnits->addUnit(0, u, 0));
  EXPECT_EQ(u->getMoveLine(), 0u);
  gameFrame();
  EXPECT_EQ(u->mTrace, "SM23");
  gameFrame();
  EXPECT_EQ(u->mTrace, "SM23M23");
  EXPECT_EQ(u->getBeFlag(), cUnit::STATE_ACTIVE);
}

TEST_F(sUnitTest, UnitsAddedDuringTheFrameAreSetUpByTheNextPass) {
  uPassProbe* second = newProbe();
  uPassProbe* third = newProbe();
  // The passes are called one by one here, in place of gameFrame(), so that units can be added
  // between them.
  frame();
  mpUnits->update();
  mpUnits->addUnit(1, second, 0);
  mpUnits->updateSecond();
  mpUnits->addUnit(1, third, 0);
  mpUnits->updateThird();
  // A late unit catches up on what it missed. The second unit gets its setup and first move from
  // updateSecond(), and the third gets all four steps from updateThird() alone. From the next
  // frame on they run like the others.
  EXPECT_EQ(second->mTrace, "SM23");
  EXPECT_EQ(third->mTrace, "SM23");
  gameFrame();
  EXPECT_EQ(second->mTrace, "SM23M23");
}

TEST_F(sUnitTest, AKilledUnitIsDeadAtTheNextFirstPassAndDeletedAtTheOneAfter) {
  bool deleted = false;
  uPassProbe* u = newProbe();
  u->mpDeleted = &deleted;
  // 0x8 is the bit of group 3, whose member list is checked at the end.
  mpUnits->addUnit(0, u, 0x8);
  gameFrame();
  frame();
  mpUnits->update();
  u->kill();  // after its line's first pass
  mpUnits->updateSecond();
  mpUnits->updateThird();
  EXPECT_EQ(u->getBeFlag(), cUnit::STATE_KILL);  // the later passes do not advance it
  // Copied after the frame of the kill has ended, so the comparison below shows that the dead
  // unit's hooks are no longer called.
  const std::string trace = u->mTrace;
  gameFrame();
  EXPECT_EQ(u->getBeFlag(), cUnit::STATE_DEAD);
  EXPECT_EQ(u->mTrace, trace);
  EXPECT_FALSE(deleted);
  // The unit is freed in this frame, so from here on only the flag may be read, not the pointer.
  // Counted from the kill: same frame STATE_KILL, next frame STATE_DEAD, the one after deleted.
  gameFrame();
  EXPECT_TRUE(deleted);
  EXPECT_EQ(mpUnits->getMoveLine(0)->getHead(), nullptr);
  EXPECT_EQ(mpUnits->getUnitGroup(3)->getMemberNum(), 0u);  // no member list keeps it
}

TEST_F(sUnitTest, PausedMainRunsNoPassButTheDrawPass) {
  uPassProbe* u = newProbe();
  mpUnits->addUnit(0, u, 0);
  gameFrame();
  // The pause is set after one full frame, so the trace must stay at "SM23" while the unit is
  // already set up and can be drawn.
  mpMain->setPause(true);
  gameFrame();
  EXPECT_EQ(u->mTrace, "SM23");
  cDraw draw;
  draw.setViewMask(1);
  mpUnits->draw(&draw);
  EXPECT_EQ(u->mDraws, 1u);
  // skip() lets one frame through while the pause stays on: the trace grows by one "M23", and the
  // frame after it adds nothing.
  mpMain->skip();
  gameFrame();
  EXPECT_EQ(u->mTrace, "SM23M23");
  gameFrame();
  EXPECT_EQ(u->mTrace, "SM23M23");
}

TEST_F(sUnitTest, APausedLineKeepsItsKilledUnits) {
  bool deleted = false;
  uPassProbe* u = newProbe();
  u->mpDeleted = &deleted;
  mpUnits->addUnit(4, u, 0);
  gameFrame();
  // The kill comes before the pause, so the unit is waiting for its line's next first pass when
  // the line stops.
  u->kill();
  mpUnits->getMoveLine(4)->setPause(true);
  // Two frames would be enough to delete the unit on a running line. On a paused one the state
  // does not advance, and the two steps begin only when the pause ends.
  for (int i = 0; i < 3; ++i) gameFrame();
  EXPECT_EQ(u->getBeFlag(), cUnit::STATE_KILL);
  mpUnits->getMoveLine(4)->setPause(false);
  gameFrame();
  EXPECT_EQ(u->getBeFlag(), cUnit::STATE_DEAD);
  gameFrame();
  EXPECT_TRUE(deleted);
}

TEST_F(sUnitTest, TheStepIsTheMainDeltaTimesTheLineSpeed) {
  uPassProbe* u = newProbe();
  mpUnits->addUnit(2, u, 0);
  mpUnits->getMoveLine(2)->setDeltaTime(3.0f);
  mpMain->setGlobalSpeed(0.5f);
  gameFrame();
  gameFrame();
  // The two factors multiply: 0.5 from the global speed times 3.0 from the line gives 1.5. The
  // main's step is part of the product, hence the tolerance.
  EXPECT_NEAR(u->getDeltaTime(), 1.5f, 1e-4f);
}

TEST_F(sUnitTest, GroupMaskZeroTakesTheClassGroupsPlusTheFixedOnes) {
  uPassProbe* plain = newProbe();
  // 0x30 is groups 4 and 5, and 0x1 is group 0. With a mask of 0 the unit takes both sets: 0x30 |
  // 0x1 = 0x31.
  plain->mDefaultGroups = 0x30;
  plain->mFixedGroups = 0x1;
  auto* light = new uLightProbe;
  mpUnits->addUnit(0, plain, 0);
  mpUnits->addUnit(0, light, 0x100);
  EXPECT_EQ(plain->getUnitGroup(), 0x31u);
  // The fixed group is added to an explicit mask too: 0x100 | 0x4 = 0x104.
  EXPECT_EQ(light->getUnitGroup(), 0x104u);
  EXPECT_EQ(mpUnits->getUnitGroup(2)->getMemberNum(), 1u);
  EXPECT_EQ(mpUnits->getUnitGroup(2)->getMember(0), light);
  EXPECT_EQ(mpUnits->getUnitGroup(4)->getMember(0), plain);
  EXPECT_EQ(mpUnits->getUnitGroup(8)->getMember(0), light);

  // A new mask leaves the old groups first.
  mpUnits->setUnitGroup(plain, 0x40);
  // The fixed bit returns with any new mask: 0x40 | 0x1 = 0x41.
  EXPECT_EQ(plain->getUnitGroup(), 0x41u);
  EXPECT_EQ(mpUnits->getUnitGroup(4)->getMemberNum(), 0u);
  EXPECT_EQ(mpUnits->getUnitGroup(6)->getMember(0), plain);
  // Group 0 is in both the old and the new mask. The unit is listed there once, not twice.
  EXPECT_EQ(mpUnits->getUnitGroup(0)->getMemberNum(), 1u);

  // Removing takes the unit out of its line and all its groups but does not delete it, so the test
  // has to free it below.
  ASSERT_TRUE(mpUnits->removeUnit(light));
  EXPECT_EQ(light->getMoveLine(), cUnit::NO_LINE);
  EXPECT_EQ(light->getUnitGroup(), 0u);
  EXPECT_EQ(mpUnits->getUnitGroup(2)->getMemberNum(), 0u);
  EXPECT_FALSE(mpUnits->removeUnit(light));  // in no line: nothing changes
  EXPECT_FALSE(mpUnits->removeUnit(nullptr));
  delete light;
}

TEST_F(sUnitTest, GroupMasksStopMovingOrDrawing) {
  uPassProbe* grouped = newProbe();
  uPassProbe* other = newProbe();
  // addUnit() takes a mask while setDrawGroup() and setMoveGroup() take an index: mask 0x2 is
  // group 1, and mask 0x4 is group 2.
  mpUnits->addUnit(0, grouped, 0x2);
  mpUnits->addUnit(0, other, 0x4);
  gameFrame();
  cDraw draw;
  draw.setViewMask(1);

  mpUnits->setDrawGroup(1, false);  // hidden, still moving
  gameFrame();
  mpUnits->draw(&draw);
  EXPECT_EQ(grouped->mTrace, "SM23M23");
  EXPECT_EQ(grouped->mDraws, 0u);
  EXPECT_EQ(other->mDraws, 1u);
  EXPECT_FALSE(mpUnits->isDrawGroup(grouped));
  EXPECT_FALSE(mpUnits->isDrawUnit(grouped));
  EXPECT_TRUE(mpUnits->isDrawUnit(other));

  mpUnits->setDrawGroup(1, true);
  mpUnits->setMoveGroup(1, false);  // still drawn, no longer moving
  gameFrame();
  mpUnits->draw(&draw);
  // The trace is the same as after the frame before, while the draw count has gone from 0 to 1:
  // the two masks work independently.
  EXPECT_EQ(grouped->mTrace, "SM23M23");
  EXPECT_EQ(grouped->mDraws, 1u);

  // An index past 63 must leave both masks as they are. Shifting a 64-bit value by 64 or more is
  // undefined in C++, so the index has to be checked before it becomes a bit.
  const u64 move = mpUnits->getMoveMask(), drawMask = mpUnits->getDrawMask();
  mpUnits->setMoveGroup(70, false);
  mpUnits->setDrawGroup(64, false);
  EXPECT_EQ(mpUnits->getMoveMask(), move);
  EXPECT_EQ(mpUnits->getDrawMask(), drawMask);
}

TEST_F(sUnitTest, AddingRefusesWhatWouldCorruptALine) {
  uPassProbe* u = newProbe();
  // The same unit goes through every refusal, so a refused call that had linked it anyway would
  // show in its line number below.
  EXPECT_FALSE(mpUnits->addUnit(0, nullptr, 0));
  EXPECT_FALSE(mpUnits->addUnit(32, u, 0));  // lines in use: 0-31
  EXPECT_FALSE(mpUnits->addUnit(200, u, 0));
  EXPECT_EQ(u->getMoveLine(), cUnit::NO_LINE);
  ASSERT_TRUE(mpUnits->addUnit(31, u, 0x10));
  EXPECT_FALSE(mpUnits->addUnit(30, u, 0));  // already in a line
  // The refused second add leaves the unit in its first line. Being linked twice would break the
  // chain of the line it is already in.
  EXPECT_EQ(u->getMoveLine(), 31u);

  uPassProbe* top = newProbe();
  uPassProbe* like = newProbe();
  ASSERT_TRUE(mpUnits->addUnitTop(31, top, 0));
  // Takes its groups from the unit given last, here 0x10, and goes to the tail. The line now runs
  // top, u, like.
  ASSERT_TRUE(mpUnits->addUnitLike(31, like, u));
  const sUnit::MoveLine* line = mpUnits->getMoveLine(31);
  EXPECT_EQ(line->getHead(), top);
  EXPECT_EQ(top->getNext(), u);
  EXPECT_EQ(line->getTail(), like);
  EXPECT_EQ(like->getUnitGroup(), 0x10u);
  EXPECT_EQ(line->getUnitNum(), 3u);
}

TEST_F(sUnitTest, KillAllSparesFixUnitsAndResetDeletesEverything) {
  bool deleted[3] = {};
  uPassProbe* units[3];
  for (int i = 0; i < 3; ++i) {
    units[i] = newProbe();
    units[i]->mpDeleted = &deleted[i];
    mpUnits->addUnit(u32(i), units[i], 0x2);
  }
  // The fix mark protects a unit from killAll() but not from reset(), as the deleted flags show
  // further down.
  units[1]->setFix(true);
  mpUnits->killAll();
  EXPECT_EQ(units[0]->getBeFlag(), cUnit::STATE_KILL);
  // No frame has run yet, so a spared unit is still in STATE_NEW. The killed ones go to STATE_KILL
  // straight from there.
  EXPECT_EQ(units[1]->getBeFlag(), cUnit::STATE_NEW);
  EXPECT_EQ(units[2]->getBeFlag(), cUnit::STATE_KILL);

  // reset() deletes at once, without the dead frame a killed unit normally goes through, and
  // empties the group lists as well.
  mpUnits->reset();
  EXPECT_TRUE(deleted[0] && deleted[1] && deleted[2]);
  for (u32 i = 0; i < 3; ++i) EXPECT_EQ(mpUnits->getMoveLine(i)->getHead(), nullptr);
  EXPECT_EQ(mpUnits->getUnitGroup(1)->getMemberNum(), 0u);
}

TEST_F(sUnitTest, AParallelLineMovesEveryUnitOnceOnBothThreads) {
  // The meeting below needs two threads at the same time; with one, the first unit would wait in
  // vain.
  if (mpMain->getJobThreadNum() < 2) GTEST_SKIP() << "one logical processor";
  constexpr u32 kUnits = 2000;
  std::atomic<u32> arrived{0};
  std::vector<uPassProbe*> units;
  // The first and the last unit meet: jobs go out in runs of neighbours, so
  // the two ends of the line are where two threads are sure to be apart.
  for (u32 i = 0; i < kUnits; ++i) {
    uPassProbe* u = newProbe();
    // Only the two end units wait. The 1998 between them run straight through, so the line is not
    // held up by more than this one meeting.
    if (i == 0 || i == kUnits - 1) u->mpMeetInMove = &arrived;
    units.push_back(u);
    mpUnits->addUnit(3, u, 0);
  }
  // Must come before the frame, since the fixture has made every line serial.
  mpUnits->getMoveLine(3)->setParallel(true);
  gameFrame();
  uPassProbe* const first = units.front();
  uPassProbe* const last = units.back();
  EXPECT_TRUE(first->mMet && last->mMet);
  EXPECT_NE(first->mMoveThread, last->mMoveThread);
  // The counter already stands at 2 and cannot make anyone wait again, so the pointers are cleared
  // and the next frame runs plain moves.
  first->mpMeetInMove = last->mpMeetInMove = nullptr;
  gameFrame();
  // A unit handed to two jobs would show an extra M, and one left out would lack it.
  for (const uPassProbe* u : units) ASSERT_EQ(u->mTrace, "SM23M23");
  // The multi-thread state must be off again once the batch is done, or the code after the passes
  // would still act as if jobs were running.
  EXPECT_FALSE(cSystem::isMultiThread());
}

// Counts its moves and notes whether a job batch was running them.
class uCostProbe : public cUnit {
  KX_DECLARE_DTI(uCostProbe)
 public:
  void move() override {
    ++mMoves;
    // True when a job of the batch made this move, false when the walk over the line made it. Each
    // move overwrites it, so it tells of the latest frame only.
    mInBatch = sMain::get()->isJobRunning();
  }
  u32 mMoves = 0;
  bool mInBatch = false;
};
KX_DEFINE_DTI(uCostProbe, cUnit, 0);

// The verdict is a measurement; the test moves the cost it is measured
// against instead of the units' own cost, so a loaded machine cannot sway it.
TEST_F(sUnitTest, AParallelLineOfCheapUnitsMovesThemInTheWalkUntilTheyGrowDear) {
  if (mpMain->getJobThreadNum() < 2) GTEST_SKIP() << "one logical processor";
  std::vector<uCostProbe*> units;
  for (u32 i = 0; i < 200; ++i) {
    units.push_back(new uCostProbe);
    mpUnits->addUnit(3, units.back(), 0);
  }
  mpUnits->getMoveLine(3)->setParallel(true);
  const auto inBatch = [&] {
    u32 n = 0;
    // Each true flag counts as 1, so the sum is the number of units last moved by a batch.
    for (const uCostProbe* u : units) n += u->mInBatch;
    return n;
  };
  // Put back at the end. The checks in between are EXPECTs, which do not leave the test, so a
  // failed one cannot skip that.
  const u64 cost = mpMain->getCheapJobNs();
  // Every job is cheap: the first frame's batch finds so, and the walks that
  // follow move the units themselves, timing them each frame.
  mpMain->setCheapJobNs(1000000000);
  // Units moved by a batch in each frame. The first frame has no measurement yet and sends out all
  // 200. The limit of 1,000,000,000 ns is one second, so the next two frames move none that way.
  const u32 cheap[] = {200, 0, 0};
  // Nothing is cheap: the next walk finds the units dear and gives the line
  // back to the worker.
  const u32 dear[] = {0, 200};
  for (u32 n : cheap) {
    gameFrame();
    EXPECT_EQ(inBatch(), n);
  }
  mpMain->setCheapJobNs(0);
  // The first of these frames still moves the units in the walk, because that walk is what takes
  // the measurement. The result counts from the following frame.
  for (u32 n : dear) {
    gameFrame();
    EXPECT_EQ(inBatch(), n);
  }
  mpMain->setCheapJobNs(cost);
  // Three frames and then two make five moves for each unit, so none is lost or doubled when the
  // line changes its way of running.
  for (const uCostProbe* u : units) ASSERT_EQ(u->mMoves, 5u);
  EXPECT_FALSE(cSystem::isMultiThread());
}

TEST_F(sUnitTest, TheDrawPassDrawsTheSameUnitsSeriallyAndSplit) {
  // A unit's kind is its index modulo COUNT, so the eight kinds alternate along the list and each
  // slice of a split pass gets a mixture. Each kind but PLAIN differs from it in one point, so
  // each condition is tested by itself.
  enum Kind { PLAIN, OTHER_VIEW, OTHER_VIEWPORT, HIDDEN, NO_DRAW, GROUP_OFF, LINE_OFF, KILLED, COUNT };
  const bool expected[COUNT] = {true, false, false, false, false, false, false, false};
  constexpr u32 kEach = 200;
  std::vector<uPassProbe*> units;
  for (u32 i = 0; i < COUNT * kEach; ++i) {
    uPassProbe* u = newProbe();
    units.push_back(u);
    mpUnits->addUnit(i % COUNT == LINE_OFF ? 6 : 5, u, i % COUNT == GROUP_OFF ? 0x8 : 0);
  }
  // Run before the kinds are set up: the units get their setup here, and those killed below are
  // still linked in STATE_KILL when the draw pass meets them.
  gameFrame();
  for (u32 i = 0; i < units.size(); ++i) {
    uPassProbe* u = units[i];
    switch (i % COUNT) {
      // The context has view mask 1 and viewport 0. Mode 2 shares no bit with that view mask, and
      // draw view 2 leaves out that viewport.
      case OTHER_VIEW: u->setDrawMode(2); break;
      case OTHER_VIEWPORT: u->setDrawView(2); break;
      case HIDDEN: u->setShown(false); break;
      case NO_DRAW: u->setDraw(false); break;
      case KILLED: u->kill(); break;
      default: break;
    }
  }
  mpUnits->setDrawGroup(3, false);
  mpUnits->getMoveLine(6)->setDraw(false);

  cDraw draw;
  draw.setViewMask(1);
  draw.setViewportIndex(0);
  const bool parallel = mpMain->getJobThreadNum() >= 2;
  std::atomic<u32> arrived{0};
  // (200 - 1) * 8 = 1592, a multiple of COUNT and so a PLAIN unit. The seven after it are of kinds
  // that are not drawn and could never come to the meeting.
  const u32 lastPlain = (kEach - 1) * COUNT;  // the first and the last drawn unit
  units[0]->mpMeetInDraw = units[lastPlain]->mpMeetInDraw = &arrived;
  mpUnits->draw(&draw);
  for (u32 i = 0; i < units.size(); ++i) {
    const uPassProbe* u = units[i];
    ASSERT_EQ(u->mDraws, expected[i % COUNT] ? 1u : 0u) << "kind " << i % COUNT;
    // A unit that was not drawn has no context or thread to check.
    if (!u->mDraws) continue;
    if (parallel) {
      // Each unit drew into the slice of the thread that ran it.
      ASSERT_NE(u->mpDrawnInto, &draw);
      // A slice belongs to one thread: its index is the index of the job thread, so two threads do
      // not write to the same one.
      ASSERT_EQ(s32(u->mpDrawnInto->getSliceIndex()), u->mDrawThread);
      // The slice carries the sort word of the context it was split from, which keeps the order of
      // drawing the same in both forms.
      ASSERT_EQ(u->mpDrawnInto->getSortWord(), draw.getSortWord());
    } else {
      ASSERT_EQ(u->mpDrawnInto, &draw);
    }
  }
  if (parallel) {
    EXPECT_NE(units[0]->mDrawThread, units[lastPlain]->mDrawThread);
  }
  // The counter is used up, and the serial pass below should run without it.
  units[0]->mpMeetInDraw = units[lastPlain]->mpMeetInDraw = nullptr;

  // One job thread: the serial form, straight into the context.
  mpMain->setNextJobThreadNum(1);
  // The new thread number is for the next frame, so one has to begin before the pass. frame() runs
  // none of the three passes, so the killed units stay in STATE_KILL.
  frame();
  mpUnits->draw(&draw);
  for (u32 i = 0; i < units.size(); ++i) {
    const uPassProbe* u = units[i];
    // The count goes on from the split pass: one draw there and one here make 2, and the excluded
    // kinds stay at 0 in both.
    ASSERT_EQ(u->mDraws, expected[i % COUNT] ? 2u : 0u) << "kind " << i % COUNT;
    if (u->mDraws) {
      ASSERT_EQ(u->mpDrawnInto, &draw);
    }
  }
}

TEST_F(sUnitTest, OriginShiftReachesEveryUnitOfEveryLine) {
  // A local struct without a class record of its own; it needs only the override and a place to
  // keep what it was given.
  struct uShiftProbe : uPassProbe {
    void shiftOrigin(const KxVector3& offset, const KxVector3& origin) override {
      mOffset = offset;
      mOrigin = origin;
    }
    KxVector3 mOffset, mOrigin;
  };
  uShiftProbe* units[2] = {new uShiftProbe, new uShiftProbe};
  mpUnits->addUnit(0, units[0], 0);
  mpUnits->addUnit(31, units[1], 0);
  // All six numbers differ, so swapped arguments or mixed axes would show.
  mpUnits->shiftOrigin({1, 2, 3}, {4, 5, 6});
  for (const uShiftProbe* u : units) {
    EXPECT_EQ(u->mOffset, KxVector3(1, 2, 3));
    EXPECT_EQ(u->mOrigin, KxVector3(4, 5, 6));
  }
}

TEST_F(sUnitTest, ListsItsLinesAndTheirUnits) {
  KxPropertyList list;
  mpUnits->registerProperties(&list);
  ASSERT_EQ(list.getCount(), 1u);
  KxProperty* lines = list.findProperty("mMoveLine");
  ASSERT_NE(lines, nullptr);
  EXPECT_EQ(lines->getType(), KX_PROP_CLASS);
  EXPECT_EQ(lines->getFlags(), KX_PROP_IS_ARRAY);
  EXPECT_EQ(lines->getArrayCount(), 32u);
  // An array property works on one element at a time: the index is set first, and getClass() then
  // returns that element.
  lines->setIndex(7);
  auto* line = kxCast<sUnit::MoveLine>(lines->getClass());
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->getIndex(), 7u);

  uPassProbe* first = newProbe();
  first->mDefaultGroups = 0x20;
  mpUnits->addUnit(7, first, 0);
  KxPropertyList lineList;
  line->registerProperties(&lineList);
  const char* const names[] = {"mName", "mParallel", "mPause", "mDraw", "mDeltaTime", "UnitNum", "Unit"};
  ASSERT_EQ(lineList.getCount(), std::size(names));
  for (u32 i = 0; i < std::size(names); ++i) EXPECT_STREQ(lineList.getProperty(i)->getName(), names[i]);
  KxProperty* units = lineList.findProperty("Unit");
  EXPECT_EQ(units->getFlags(), KX_PROP_ACCESSOR | KX_PROP_IS_ARRAY);
  // The count is read from the line itself, so it already includes the unit added after the lines
  // were listed.
  EXPECT_EQ(units->getArrayCount(), 1u);
  units->setIndex(0);
  EXPECT_EQ(units->getClass(), first);
  // One past the last unit gives null and does not run off the end of the list.
  units->setIndex(1);
  EXPECT_EQ(units->getClass(), nullptr);

  // Setting an element appends that unit to the line; resizing is ignored.
  uPassProbe* second = newProbe();
  units->setIndex(0);
  units->setClass(second);
  // Index 0 was selected, yet the first unit is not replaced: the new one is at the tail and the
  // count is 2.
  EXPECT_EQ(line->getTail(), second);
  EXPECT_EQ(lineList.findProperty("UnitNum")->getU32(), 2u);
  // Writing the number of units has no effect either. It follows from the list, and changing it
  // alone would make the two disagree.
  lineList.findProperty("UnitNum")->setU32(9);
  units->setArrayCount(0);
  EXPECT_EQ(line->getUnitNum(), 2u);
  lineList.findProperty("mPause")->setBool(true);
  EXPECT_TRUE(line->isPause());
}
