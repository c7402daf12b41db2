// The playable characters 1, 2 and 4 (and 4's other form), character 13 and
// the gadget that character 4 carries: their action tables, one row per
// record, and the work they add to the standard step.
#include <iterator>

#include "game/character/uActCharacter.h"
#include "game/character/uScene.h"
#include "game/court/uGadgetGUI.h"
#include "game/framework/sAppUnit.h"
#include "game/script/sScenario.h"

namespace {

using ActionData = uActCharacter::ActionData;
using ActionMotion = uActCharacter::ActionMotion;
using Handler = uActCharacter::Handler;

constexpr ActionMotion NO{};
// M(3, 5) stands for main entry 3 with talk entry 5, while M(2) has -1 for talk.
constexpr ActionMotion M(s32 main, s32 talk = -1) { return {main, talk, -1}; }

constexpr s32 kGadgetId = 87;
constexpr s32 kCarrierId = 4;

// Turns a method of a derived class into the base handler type the tables store. The cast does not
// check the object, so a row may name only methods of the class that steps this table; calling one
// on another class would be undefined.
template <class C>
constexpr Handler H(void (C::*handler)()) {
  return static_cast<Handler>(handler);
}

// The records of the current and the previous action.
struct Records {
  const ActionData* current;
  const ActionData* previous;
};
// Taking the table by reference lets the compiler supply its row count. Both lookups search by
// action number, so a handler must pass the same table that its updateActionTable steps.
template <size_t N>
Records records(const uActCharacter* c, const ActionData (&table)[N]) {
  return {uActCharacter::findAction(c->mAction, table, N), uActCharacter::findAction(c->mPrevAction, table, N)};
}

// In the loop phase: after the loop entry has ended, idle for three loops
// or more, the idle entry plays once; talking brings the loop back at once.
void idleVariation(uActCharacter* c, const ActionData* current, s32 idleNo) {
  // For action 9 of character 1 the loop entry is 29 and idleNo is 42. Once 29 has ended with
  // mIdleFrame at 3 or more, 42 plays, and its end brings 29 back. Talking during 42 returns to 29
  // without waiting for the end. idleNo must differ from the loop's main entry, or the two could
  // not be told apart.
  if (!c->isTalkMotion()) {
    if (c->mActMotion.mMainNo == current->mLoopMotion.mMainNo) {
      if (c->isActionMotionEnd() && c->mIdleFrame >= 3) c->mActMotion = M(idleNo);
    } else if (c->isActionMotionEnd()) {
      c->mActMotion = current->mLoopMotion;
    }
  } else if (c->mActMotion.mMainNo == idleNo) {
    c->mActMotion = current->mLoopMotion;
  }
}

// Action 9 of characters 1 and 13: coming from 10 or 11, entry 35 stands for
// both the out motion of those and the in motion of 9.
constexpr s32 kStandIdle = 42, kStandTransition = 35;
void stand(uActCharacter* c, const Records& r) {
  // The loop phase is handled wholly by idleVariation, without stepAction, so that the step does
  // not interfere with the idle entry.
  if (c->mActionPhase == uActCharacter::PHASE_LOOP) {
    idleVariation(c, r.current, kStandIdle);
    return;
  }
  // The usual way would be out motion 34 and then in motion 28. Moving the phase from
  // PHASE_OUT_BEGIN to PHASE_IN_BEGIN drops the first, and setting entry 35 here replaces the
  // second.
  if (c->isActionRequested() && (c->mPrevAction == 10 || c->mPrevAction == 11)) {
    if (c->mActionPhase == uActCharacter::PHASE_OUT_BEGIN) c->mActionPhase = uActCharacter::PHASE_IN_BEGIN;
    if (c->mActionPhase == uActCharacter::PHASE_IN_BEGIN) {
      // stepAction is skipped on this update, so the flag that marks the start of an in motion is
      // raised by hand. Later updates are no longer requests and go through stepAction, which
      // takes PHASE_IN onward.
      c->mInStarted = true;
      c->mActMotion = M(kStandTransition);
      c->mActionPhase = uActCharacter::PHASE_IN;
      return;
    }
  }
  c->stepAction(r.current, r.previous);
}

// ---- character 1 ----

const ActionData kTable000[] = {
    {0, NO, M(0, 1), NO, 0, nullptr},
    {1, M(2), M(3, 5), M(4), 0, nullptr},
    {2, M(6), M(7, 9), M(8), 0, nullptr},
    {3, M(10), M(11, 13), M(12), 0, nullptr},
    {4, M(14), M(0, 1), NO, 0, nullptr},
    {5, M(15), M(16, 18), M(17), 1, nullptr},
    {6, M(19), M(20, 22), M(21), 1, nullptr},
    {7, M(23, 22), M(20, 22), M(21), 1, nullptr},
    {8, M(24), M(25, 27), M(26), 0, nullptr},
    {9, M(28), M(29, 31), M(30), 0, H(&uActCharacter000::onAction9)},
    {10, NO, M(32), M(34), 1, nullptr},
    {11, NO, M(33), M(34), 1, nullptr},
    {12, M(36), M(0, 1), NO, 0, nullptr},
    {13, NO, M(37), NO, 1, nullptr},
    {15, M(220), M(221), NO, 1, nullptr},
    {16, NO, M(200), NO, 0, nullptr},
    {17, NO, M(203), NO, 0, nullptr},
    {18, NO, M(204), NO, 0, nullptr},
    {19, NO, M(205), NO, 0, nullptr},
    {20, NO, M(240), NO, 1, nullptr},
    {21, NO, M(241), NO, 1, nullptr},
    {22, NO, M(242), NO, 1, nullptr},
    {25, NO, M(50), NO, 1, nullptr},
    {26, NO, M(43, 45), NO, 0, nullptr},
    {27, NO, M(44), NO, 0, nullptr},
    {32, NO, M(60, 61), NO, 0, nullptr},
    {33, M(62), M(63, 64), NO, 0, nullptr},
    {34, NO, M(65, 66), NO, 0, nullptr},
    {35, M(67), M(68, 69), NO, 0, nullptr},
    {36, M(70), M(71, 72), NO, 0, nullptr},
};
// The action numbers have gaps, so a row's position is not its action: the row at index 14 holds
// action 15. Rows have to be found by searching, as findAction is given the number and not an
// index.
static_assert(std::size(kTable000) == 30);

// ---- character 13 ----

const ActionData kTable118[] = {
    {0, NO, M(0, 1), NO, 0, nullptr},
    {1, M(2), M(3, 5), M(4), 0, nullptr},
    {2, M(6), M(7, 9), M(8), 0, nullptr},
    {3, M(10), M(11, 13), M(12), 0, nullptr},
    {4, M(14), M(0, 1), NO, 0, nullptr},
    {5, M(15), M(16, 18), M(17), 0, nullptr},
    {6, M(19), M(20, 22), M(21), 1, nullptr},
    {7, M(23, 22), M(20, 22), M(21), 1, nullptr},
    {8, M(24), M(25, 27), M(26), 0, nullptr},
    {9, M(28), M(29, 31), M(30), 0, H(&uActCharacter118::onAction9)},
    {10, NO, M(32), M(34), 1, nullptr},
    {11, NO, M(33), M(34), 1, nullptr},
    {12, M(36), M(0, 1), NO, 0, nullptr},
    {13, NO, M(37), NO, 1, nullptr},
    {14, NO, M(203), NO, 1, nullptr},
    {15, NO, M(204), NO, 1, nullptr},
};
// Close to character 1's table but not equal to it. Action 5 has 0 in its fifth field, action 14
// exists here, and action 15 plays 204 with no in motion. A change to one table does not reach the
// other.
static_assert(std::size(kTable118) == 16);

// ---- character 2 ----

const ActionData kTable001[] = {
    {0, NO, M(0, 1), NO, 0, nullptr},
    {1, M(27), M(28, 30), M(29), 1, nullptr},
    {2, M(23), M(24, 26), M(25), 1, nullptr},
    {3, M(35), M(36, 38), M(37), 1, nullptr},
    {4, M(43), M(0, 1), NO, 0, nullptr},
    {5, M(22), M(0, 1), NO, 0, nullptr},
    {6, M(6), M(7, 10), M(9), 0, H(&uActCharacter001::onAction6Or7)},
    {7, M(6), M(8, 10), M(9), 0, H(&uActCharacter001::onAction6Or7)},
    {8, M(2), M(3, 5), M(4), 0, nullptr},
    {9, M(44), M(45, 47), M(46), 0, nullptr},
    {10, M(31), M(32, 34), M(33), 0, nullptr},
    {11, M(12), M(13, 19), M(18), 1, nullptr},
    {12, M(15), M(17, 19), M(18), 1, nullptr},
    {13, M(14), M(16, 19), M(18), 1, nullptr},
    {14, M(39), M(48), M(41), 1, nullptr},
    {15, M(39), M(49), M(41), 1, H(&uActCharacter001::onAction15)},
    {16, NO, M(200), NO, 1, nullptr},
    {17, NO, M(201), NO, 1, nullptr},
    {18, NO, M(202), NO, 1, nullptr},
    {19, NO, M(203), NO, 1, nullptr},
    {20, NO, M(206), NO, 1, nullptr},
    {21, M(220), M(221), NO, 1, nullptr},
    {22, NO, M(204, 205), NO, 1, nullptr},
    {23, NO, M(50), NO, 1, nullptr},
    {24, NO, M(51, 53), NO, 0, nullptr},
    {25, NO, M(52), NO, 0, nullptr},
    {26, NO, M(54, 55), NO, 0, nullptr},
    {27, M(56), M(58), NO, 0, nullptr},
    {28, NO, M(59), NO, 0, nullptr},
    {29, NO, M(57), NO, 0, nullptr},
    {30, NO, M(240), NO, 1, nullptr},
    {31, NO, M(241), NO, 1, nullptr},
};
static_assert(std::size(kTable001) == 32);

// Used by action 15 alone, which plays 39, 40 and then loops 49. Action 14 shares the in entry 39
// and the out entry 41 but goes to its loop 48 directly.
constexpr s32 kExtraEntry = 40;

// ---- character 4 ----

const ActionData kTable003[] = {
    {0, NO, M(0, 1), NO, 0, nullptr},
    {1, M(2), M(3, 5), M(4), 0, nullptr},
    {2, M(6), M(7, 9), M(8), 0, nullptr},
    {5, M(15), M(17, 19), M(18), 1, nullptr},
    {6, M(20), M(21, 23), M(22), 1, nullptr},
    {7, M(25), M(26, 28), M(27), 0, nullptr},
    {8, M(29), M(30, 33), M(31), 0, nullptr},
    {9, M(14), M(0, 1), NO, 0, nullptr},
    {10, M(16), M(17, 19), M(18), 1, nullptr},
    {11, M(34), M(35, 37), M(36), 0, nullptr},
    {12, NO, M(46), M(48), 1, nullptr},
    {13, NO, M(47), M(48), 1, nullptr},
    {14, M(51), M(54, 1), NO, 0, H(&uActCharacter003::onAction14Or15)},
    {15, M(51), M(53, 1), NO, 0, H(&uActCharacter003::onAction14Or15)},
    {16, M(52), M(53, 1), NO, 0, H(&uActCharacter003::onAction16)},
    {17, NO, M(205), NO, 1, nullptr},
    {18, NO, M(201), NO, 1, nullptr},
    {19, NO, M(202), NO, 1, nullptr},
    {20, NO, M(206), NO, 1, nullptr},
    {21, NO, M(200), NO, 1, nullptr},
    {22, NO, M(209), NO, 1, nullptr},
    {23, M(38), M(40, 78), M(41), 1, H(&uActCharacter003::onAction23)},
    {24, M(59), M(0, 1), NO, 0, nullptr},
    {25, M(42), M(43, 45), M(44), 0, nullptr},
    {26, NO, M(203, 204), NO, 0, nullptr},
    {27, M(220), M(221), NO, 0, nullptr},
    {28, NO, M(57, 58), NO, 0, nullptr},
    {33, NO, M(86, 88), NO, 1, nullptr},
    {34, NO, M(87), NO, 1, nullptr},
    {36, NO, M(60, 61), NO, 0, nullptr},
    {37, NO, M(62, 63), NO, 0, nullptr},
    {38, NO, M(64, 65), NO, 0, nullptr},
    {39, M(66), M(67, 5), NO, 0, nullptr},
    {40, NO, M(70, 71), NO, 0, nullptr},
    {41, NO, M(72, 90), NO, 0, nullptr},
    {42, NO, M(75, 76), NO, 0, nullptr},
    {43, NO, M(77, 78), NO, 0, nullptr},
    {44, M(79), M(80, 81), NO, 0, nullptr},
    {45, NO, M(82), NO, 0, nullptr},
    {48, NO, M(128, 129), NO, 0, nullptr},
    {49, M(25), M(26, 28), NO, 0, nullptr},
    {50, NO, M(98, 1), NO, 0, nullptr},
    {51, NO, M(91, 74), NO, 0, nullptr},
    {52, M(73), M(91, 74), NO, 0, nullptr},
};
static_assert(std::size(kTable003) == 44);

// What an action of character 4 gives when its in motion begins: its face
// pattern (-1 keeps it), the gadget's action (-1 none) and its facing in degrees.
struct GadgetRow {
  s32 action, pattern, gadget;
  f32 angle;
};
// Five actions of kTable003 have no row: 14, 15, 22, 33 and 34. For 14 and 15 the handler sets
// pattern and gadget itself. The other three keep the pattern and the gadget's action they find,
// and for all five the facing goes back to 0.
const GadgetRow kGadget003[] = {
    {0, 0, 2, 0},    {1, 1, 2, 0},    {2, 0, 2, 0},    {5, 0, 0, 0},    {6, 0, 0, 0},    {7, 1, 2, 0},
    {8, 0, 2, 0},    {9, 0, 2, 0},    {10, 2, 0, 0},   {11, 2, 0, 0},   {12, 3, 0, 0},   {13, 3, 0, 0},
    {16, 0, 2, 0},   {17, 0, -1, 0},  {18, 0, -1, 0},  {19, 0, -1, 0},  {20, 0, -1, 0},  {21, 0, -1, 0},
    {23, 0, 0, 0},   {24, -1, 2, 0},  {25, 2, 2, 0},   {26, 0, 0, 0},   {27, 0, -1, 0},  {28, 1, -1, 0},
    {36, 0, 3, -6},  {37, 0, 3, -6},  {38, 0, 3, -6},  {39, 1, 3, -6},  {40, 3, 3, -6},  {41, 2, 3, -6},
    {42, 0, 3, -6},  {43, 0, 3, -6},  {44, 2, 0, 0},   {45, 0, 3, -6},  {48, 0, 3, -86}, {49, 1, 3, -39},
    {50, 0, 3, -6},  {51, 2, 3, -6},  {52, 2, 3, -6},
};
static_assert(std::size(kGadget003) == 39);

constexpr s32 kOffsetAction = 48;
constexpr KxVector3 kActionOffset{7.0f, 2.5f, 0.0f};
constexpr s32 kCarrierIdle = 39, kCarrierTransition = 49;
constexpr s32 kGadgetSequence = 14;

// ---- character 4's other form ----

const ActionData kTable013[] = {
    {64, NO, M(100, 101), NO, 0, nullptr},
    {65, M(102), M(103, 104), NO, 0, nullptr},
    {66, M(113), M(115, 78), NO, 0, H(&uActCharacter013::onAction66)},
    {67, NO, M(110, 90), NO, 0, nullptr},
    {68, NO, M(117, 118), NO, 0, nullptr},
    {69, M(107), M(108, 109), NO, 0, nullptr},
    {70, NO, M(136, 137), NO, 0, nullptr},
    {71, NO, M(119, 120), NO, 0, nullptr},
    {72, M(121), M(122, 123), NO, 0, nullptr},
    {73, M(124), M(125, 126), NO, 0, nullptr},
    {74, M(127), M(128, 129), NO, 0, nullptr},
    {75, M(142), M(100, 101), NO, 0, nullptr},
    {76, M(143), M(144, 152), NO, 0, nullptr},
    {77, M(145), M(146, 153), NO, 0, nullptr},
    {78, M(147), M(148, 154), NO, 0, nullptr},
    {79, M(149), M(150, 155), NO, 0, nullptr},
    {80, NO, M(133, 1), NO, 0, nullptr},
    {81, NO, M(132, 1), NO, 0, nullptr},
    {82, NO, M(131), NO, 0, nullptr},
    {83, NO, M(151, 74), NO, 0, nullptr},
    {84, M(111), M(151, 74), NO, 0, nullptr},
    {86, NO, M(207), NO, 0, nullptr},
    {87, NO, M(208), NO, 0, nullptr},
    {92, NO, M(231), NO, 0, nullptr},
};
static_assert(std::size(kTable013) == 24);

struct PatternRow {
  s32 action, pattern;
};
const PatternRow kPattern013[] = {
    {64, 0}, {65, 1}, {66, 0}, {67, 2}, {68, 3}, {69, 4}, {70, 3}, {71, 1}, {72, 1}, {73, 0}, {74, 0}, {75, 0},
    {76, 0}, {77, 3}, {78, 1}, {79, 0}, {80, 0}, {81, 0}, {82, 0}, {83, 2}, {84, 2}, {86, 0}, {87, 0}, {92, 0},
};
// One row for each of the 24 actions of kTable013. An action added there without a row here would
// keep the pattern of the action before it.
static_assert(std::size(kPattern013) == 24);
constexpr s32 kFormGadgetAction = 4;
constexpr s32 kFormIdle = 114;
// Of the table's actions, 70, 75 to 79, 86, 87 and 92 give false and leave the gadget in the
// action it already has. The others send it action 4, whose handler asks for it to be hidden.
bool givesGadgetAction(s32 action) {
  return (action >= 64 && action <= 69) || (action >= 71 && action <= 74) || (action >= 80 && action <= 84);
}

// ---- the gadget ----

const ActionData kTable155[] = {
    {0, NO, M(0), NO, 0, H(&uActCharacter155::onHide)},
    {1, M(1), M(0), NO, 0, H(&uActCharacter155::onAction1)},
    {2, NO, M(0), NO, 0, H(&uActCharacter155::onHide)},
    {3, NO, M(62), NO, 0, nullptr},
    {4, NO, M(100), NO, 0, H(&uActCharacter155::onHide)},
};

}  // namespace

// ---- character 1 ----

void uActCharacter000::updateActionTable() { stepActionTable(kTable000, u32(std::size(kTable000))); }
void uActCharacter000::onAction9() { stand(this, records(this, kTable000)); }

// ---- character 13 ----

void uActCharacter118::updateActionTable() { stepActionTable(kTable118, u32(std::size(kTable118))); }
void uActCharacter118::onAction9() { stand(this, records(this, kTable118)); }

// ---- character 2 ----

void uActCharacter001::updateActionTable() { stepActionTable(kTable001, u32(std::size(kTable001))); }

void uActCharacter001::onAction6Or7() {
  const Records r = records(this, kTable001);
  // Actions 6 and 7 share in entry 6 and out entry 9 and differ only in their loops, 7 and 8.
  // Going straight to PHASE_LOOP_BEGIN before the step leaves out both transitions. A repeated
  // request for the same action takes this path too.
  if (isActionRequested() && (mPrevAction == 6 || mPrevAction == 7)) mActionPhase = PHASE_LOOP_BEGIN;
  stepAction(r.current, r.previous);
}

void uActCharacter001::onAction15() {
  const Records r = records(this, kTable001);
  // The extra entry plays between the in motion and the loop.
  if (mActionPhase == PHASE_IN && mExtraStep == 0 && isActionMotionEnd()) {
    mActMotion = M(kExtraEntry);
    mExtraStep = 1;
    return;
  }
  // Reached when the extra entry has not just been started. Once entry 40 has ended, mExtraStep is
  // 1, so the test above fails and the step can go on to loop 49. That test has to come first, or
  // the step would leave the in phase before 40 could play.
  stepAction(r.current, r.previous);
  // Straight from 14 the extra entry stands for the in motion.
  if (mInStarted && mActionPhase == PHASE_IN && mOldAction == 14 && mExtraStep == 0) {
    // The step has just set in entry 39, and this replaces it with 40 in the same update.
    // mExtraStep becomes 1 here too, so that 40 is not played a second time when it ends.
    mActMotion = M(kExtraEntry);
    mExtraStep = 1;
  }
}

// ---- character 4 ----

void uActCharacter003::updateActionTable() {
  stepActionTable(kTable003, u32(std::size(kTable003)));
  // mInStarted limits this to the update in which an in motion begins, so the gadget gets its
  // action once per entry. It is read after the step and its handlers, because they are what raise
  // it.
  if (mInStarted) {
    const GadgetRow* row = nullptr;
    for (const GadgetRow& g : kGadget003)
      if (g.action == mAction) {
        row = &g;
        break;
      }
    if (row) {
      if (row->pattern >= 0) mPatternNo = u8(row->pattern);
      if (row->gadget != -1) setSceneCharacterAction(kGadgetId, row->gadget);
      mActionAngle = row->angle;
    } else {
      mActionAngle = 0.0f;
    }
    // Every other action resets the offset to zero; otherwise the shift of action 48 would stay on
    // after it.
    mActionOffset = mAction == kOffsetAction ? kActionOffset : KxVector3(0, 0, 0);
  }
  // Unlike the block above this runs on each update, since the phase changes during an action.
  // Actions outside the list leave mTalkAsMain alone.
  if (mAction == 2 || mAction == 6 || mAction == 7 || mAction == 11 || mAction == 48)
    mTalkAsMain = mActionPhase == PHASE_LOOP;
}

void uActCharacter003::onAction14Or15() {
  const Records r = records(this, kTable003);
  stepAction(r.current, r.previous);
  if (mActionPhase == PHASE_IN) {
    // Coming from outside the three, the in motion 51 plays and the gadget is sent action 1, which
    // shows it for its own in motion. This branch is taken on each update spent in PHASE_IN, not
    // only on the first.
    if (mOldAction != 14 && mOldAction != 15 && mOldAction != 16) {
      mPatternNo = 0;
      setSceneCharacterAction(kGadgetId, 1);
    } else {
      // Between the three the gadget is out already: no in motion.
      mActionPhase = PHASE_LOOP_BEGIN;
      // Stepping a second time in the same update starts the loop at once, so no frame of entry 51
      // is seen on a change such as 14 to 15.
      stepAction(r.current, r.previous);
    }
  }
  // Tested after both steps, so it also catches a loop begun by the second one. Gadget action 2
  // asks for the gadget to be hidden.
  if (mLoopStarted) {
    mPatternNo = 0;
    setSceneCharacterAction(kGadgetId, 2);
  }
}

void uActCharacter003::onAction16() {
  const Records r = records(this, kTable003);
  stepAction(r.current, r.previous);
  sAppUnit* hub = sAppUnit::get();
  // The sequence is set only in the update that begins the in motion. If the gadget GUI does not
  // exist at that moment, this entry of the action goes on without setting it later.
  if (mInStarted && hub && hub->isExistGadgetGUI())
    if (uGadgetGUI* gadget = hub->getGadgetGUI().get()) gadget->setSequenceIndex(kGadgetSequence);
}

void uActCharacter003::onAction23() {
  const Records r = records(this, kTable003);
  // Entry 49 takes the place of both out entry 48 of actions 12 and 13 and in entry 38 of this
  // action. Returning here keeps stepAction from putting its own motion over it; the following
  // updates step on from PHASE_IN.
  if (isActionRequested() && (mPrevAction == 12 || mPrevAction == 13) && !mLoopStarted) {
    mActMotion = M(kCarrierTransition);
    mActionPhase = PHASE_IN;
    return;
  }
  if (mActionPhase == PHASE_LOOP) {
    // Here loop entry 40 alternates with idle entry 39, and talking cuts the idle short.
    idleVariation(this, r.current, kCarrierIdle);
    return;
  }
  stepAction(r.current, r.previous);
}

// ---- character 4's other form ----

void uActCharacter013::updateActionTable() {
  stepActionTable(kTable013, u32(std::size(kTable013)));
  if (mInStarted) {
    for (const PatternRow& p : kPattern013)
      if (p.action == mAction) {
        mPatternNo = u8(p.pattern);
        break;
      }
    // Done once per entry, after the step has raised mInStarted. Actions that give false send
    // nothing, so the gadget stays as the last action left it.
    if (givesGadgetAction(mAction)) setSceneCharacterAction(kGadgetId, kFormGadgetAction);
  }
  if (mAction == 73 || mAction == 74) mTalkAsMain = mActionPhase == PHASE_LOOP;
}

void uActCharacter013::onAction66() {
  const Records r = records(this, kTable013);
  if (mActionPhase == PHASE_LOOP) {
    // Action 66 loops entry 115 and now and then plays 114 in its place. The other phases go
    // through the ordinary step below.
    idleVariation(this, r.current, kFormIdle);
    return;
  }
  stepAction(r.current, r.previous);
}

// ---- the gadget ----

void uActCharacter155::updateActionTable() {
  // Character 4 is looked up again with every new action and before the step, so the step finds
  // the carrier that is in the scene now. Without a scenario or a scene the previous controller
  // stays.
  if (isActionRequested()) {
    const sScenario* scenario = sScenario::get();
    if (const uScene* scene = scenario ? scenario->getScene() : nullptr)
      mpController = scene->getCharacter(kCarrierId, 0);
  }
  stepActionTable(kTable155, u32(std::size(kTable155)));
}

void uActCharacter155::onHide() {
  const Records r = records(this, kTable155);
  // Shared by actions 0, 2 and 4. The request is made in the first update of the action, before
  // the step, so hiding does not wait for any motion to begin.
  if (isActionRequested()) mDispRequest = -1;
  stepAction(r.current, r.previous);
}

void uActCharacter155::onAction1() {
  const Records r = records(this, kTable155);
  stepAction(r.current, r.previous);
  // Shows the gadget for in entry 1 only: it appears when that entry starts and goes when the loop
  // starts. Both flags come from the step above. Should both be raised in one update, the second
  // line decides and the gadget is hidden.
  if (mInStarted) mDispRequest = 1;
  if (mLoopStarted) mDispRequest = -1;
}
