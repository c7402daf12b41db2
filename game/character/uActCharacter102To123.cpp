// The supporting characters whose classes add work to the standard step:
// extra motions between an in motion and its loop, transition motions in
// place of in motions, parts shown by story flags, parts cut out of others
// through the stencil, and character 14 with the object it holds
// (character 82).
#include "engine/render/nDrawMaterial.h"
#include "game/character/uActCharacterTableRule.h"
#include "game/script/sScenario.h"

namespace {

using namespace kxact;

// ---- character 7 ----

constexpr s32 kExtra102 = 11, kFrom3Entry102 = 15, kDoneStep102 = 6, kLoopStep102 = 100;
// The template argument equals the number of actions the first list covers: 0 to 13, 25 to 29 and
// 64 to 70 give 14 + 5 + 7 = 26. The other rule tables keep the same match, so a changed range
// needs a changed count.
const auto kTable102 = changed(ruleTable<26>({{0, 13}, {25, 29}, {64, 70}}, {{7, 7}, {10, 10}, {11, 11}}),
                               {
                                   Change{1, NO, M(250)},
                                   Change{3, NO, M(251)},
                                   Change{4, M(240), NO, -1, -1, handler(&uActCharacter102::onAction4)},
                                   Change{5, NO, NO, -1, -1, handler(&uActCharacter102::onAction5)},
                               });

// ---- character 8 ----

const auto kTable103 = changed(ruleTable<12>({{0, 4}, {64, 70}}, {}),
                               {
                                   Change{67, M(240), NO, -1, -1, handler(&uActCharacter103::onAction67Or68)},
                                   Change{68, M(241), NO, -1, -1, handler(&uActCharacter103::onAction67Or68)},
                               });

// ---- character 10 ----

constexpr s32 kExtra105 = 119;
const auto kTable105 = changed(ruleTable<20>({{64, 83}}, {{81, 83}}),
                               {
                                   Change{74, M(240), NO, -1, -1, handler(&uActCharacter105::onAction74)},
                                   Change{75, M(241), NO, -1, -1, handler(&uActCharacter105::onAction75)},
                               });

// ---- character 11 ----

constexpr s32 kExtra106 = 111;
const auto kTable106 = changed(ruleTable<8>({{64, 71}}, {{65, 71}}),
                               {
                                   Change{68, M(240), NO, -1, -1, handler(&uActCharacter106::onExtraAction)},
                                   Change{70, M(241), NO, -1, -1, handler(&uActCharacter106::onExtraAction)},
                               });

// ---- character 50 ----

constexpr s32 kBlend107 = 180;
// Actions 0 to 3 are four poses sharing onPose, which picks a transition from kPose107 by previous
// and new pose. They also share blend motion 180, which onPose gives to the transitions too.
const auto kTable107 = changed(
    ruleTable<39>({{0, 19}, {48, 57}, {64, 72}}, {{6, 6}, {8, 8}, {14, 14}, {53, 57}, {70, 70}, {72, 72}}),
    {
        Change{0, NO, M(-1, -1, kBlend107), -1, kBlend107, handler(&uActCharacter107::onPose)},
        Change{1, NO, M(-1, -1, kBlend107), -1, kBlend107, handler(&uActCharacter107::onPose)},
        Change{2, NO, M(-1, -1, kBlend107), -1, kBlend107, handler(&uActCharacter107::onPose)},
        Change{3, NO, M(-1, -1, kBlend107), -1, kBlend107, handler(&uActCharacter107::onPose)},
    });
// Previous pose in rows, new pose in columns; -1 straight to the loop.
constexpr s32 kPose107[4][4] = {
    {-1, 63, 66, 69},
    {60, -1, 67, 70},
    {61, 64, -1, 71},
    {62, 65, 68, -1},
};

// ---- character 18 ----

constexpr s32 kBlend108 = 101;
const auto kTable108 = changed(
    ruleTable<41>({{40, 46}, {64, 97}}, {{40, 46}}),
    {
        Change{64, NO, NO, -1, -1, handler(&uActCharacter108::onPose)},
        Change{65, M(-1, -1, kBlend108), NO, -1, kBlend108, handler(&uActCharacter108::onPose)},
        Change{66, NO, NO, -1, -1, handler(&uActCharacter108::onPose)},
        Change{67, M(-1, -1, kBlend108), NO, -1, kBlend108, handler(&uActCharacter108::onPose)},
        Change{68, NO, NO, -1, -1, handler(&uActCharacter108::onPose)},
        Change{69, M(-1, -1, kBlend108), NO, -1, kBlend108, handler(&uActCharacter108::onPose)},
        Change{70, NO, NO, -1, -1, handler(&uActCharacter108::onPose)},
        Change{71, M(-1, -1, kBlend108), NO, -1, kBlend108, handler(&uActCharacter108::onPose)},
    });
// The four poses (64/65, 66/67, 68/69, 70/71) and 97 as rows; -1 none.
s32 pose108(s32 action) {
  // Two neighbouring actions share a pose through integer division: 66 and 67 both give 1, 70 and
  // 71 both give 3.
  if (action >= 64 && action <= 71) return (action - 64) / 2;
  return action == 97 ? 4 : -1;
}
// Row 4 repeats row 1, so leaving 97 uses the same transitions as leaving 66 or 67. There is no
// fifth column, so 97 can be a start but not a destination.
constexpr s32 kPose108[5][4] = {
    {-1, 162, 165, 169},
    {159, -1, 167, 170},
    {160, 163, -1, 171},
    {161, 164, 168, -1},
    {159, -1, 167, 170},
};
constexpr s32 kRaisedPosition108 = 12;

// ---- character 82 ----

using H111 = uActCharacter111;
// A row without a handler falls to the default in updateActionTable, which steps the action and
// attaches the object to character 14. Rows 2 to 6 name handlers because they choose their own
// parent, or none.
const ActionData kTable111[] = {
    {0, NO, M(0), NO, 0, nullptr},
    {1, NO, M(1), NO, 0, nullptr},
    {2, M(56), M(57), M(58), 0, handler(&H111::onAction2)},
    {3, M(60), M(0), NO, 0, handler(&H111::onAction3)},
    {4, M(62), M(0), NO, 0, handler(&H111::onAction4)},
    {5, M(70), M(72), NO, 0, handler(&H111::onAction5)},
    {6, NO, M(73), NO, 0, handler(&H111::onAction6)},
};
static_assert(std::size(kTable111) == 7);
constexpr s32 kHolderId = 14, kHolderJoint = 9, kOtherHolderId = 6, kOtherHolderJoint = 4;
constexpr u32 kHiddenFlag111 = 5;

// ---- character 53 ----

const auto kTable113 = changed(ruleTable<23>({{32, 36}, {40, 43}, {64, 77}}, {{40, 42}}),
                               {
                                   Change{73, NO, NO, 240, -1, handler(&uActCharacter113::onAction73)},
                               });

// ---- character 54 ----

const auto kTable114 = changed(ruleTable<20>({{64, 83}}, {}),
                               {
                                   Change{72, NO, NO, 240, -1, handler(&uActCharacter114::onAction72)},
                               });

// ---- character 55 ----

constexpr auto kTable115 = ruleTable<15>({{64, 75}, {92, 94}}, {{74, 74}, {75, 75}, {92, 94}});

// ---- character 56 ----

const auto kTable116 = changed(ruleTable<19>({{64, 82}}, {{80, 82}}), {Change{70, M(240, -1, 241), NO}});

// ---- character 14 ----

using H119 = uActCharacter119;
// Actions 0 to 15 and 32 to 41 make the 26 rows the assertion below checks. Action 13 uses motions
// 56, 57 and 58 for in, loop and out, the same numbers as action 2 of character 82, the action it
// puts the object into.
const ActionData kTable119[] = {
    {0, NO, M(0, 1), NO, 0, nullptr},
    {1, M(18), M(20, 22), M(21), 0, handler(&H119::onAction1)},
    {2, M(23), M(25), M(21), 0, handler(&H119::onAction2)},
    {3, M(23), M(20, 22), M(21), 0, handler(&H119::onAction3)},
    {4, M(18), M(26, 27), NO, 0, handler(&H119::onAction4)},
    {5, NO, M(30, 33), NO, 0, nullptr},
    {6, M(29), M(31, 34), M(32), 0, nullptr},
    {7, M(35), M(36, 38), M(37), 0, nullptr},
    {8, M(39), M(40, 47), M(46), 1, nullptr},
    {9, M(44), M(40, 47), M(46), 1, handler(&H119::onAction9)},
    {10, M(43), M(40, 47), M(46), 1, nullptr},
    {11, M(48), M(52, 54), M(53), 0, handler(&H119::onAction11)},
    {12, NO, M(55), NO, 0, handler(&H119::onAction12)},
    {13, M(56), M(57, 59), M(58), 0, handler(&H119::onAction13)},
    {14, NO, M(210), NO, 1, nullptr},
    {15, NO, M(211), NO, 1, nullptr},
    {32, NO, M(60, 61), NO, 0, nullptr},
    {33, NO, M(62, 63), NO, 0, nullptr},
    {34, M(64), M(65, 66), NO, 0, nullptr},
    {35, M(67), M(68, 69), NO, 0, nullptr},
    {36, M(70), M(71, 72), NO, 0, nullptr},
    {37, NO, M(73, 74), NO, 0, nullptr},
    {38, NO, M(75, 76), NO, 0, nullptr},
    {39, M(77), M(78, 79), NO, 0, handler(&H119::onAction39)},
    {40, M(80), M(81, 82), NO, 0, nullptr},
    {41, M(200, 202), M(201, 202), NO, 1, nullptr},
};
static_assert(std::size(kTable119) == 26);
constexpr s32 kObjectId = 82, kObjectHeld = 2;
// While this flag is set, onMoveEnd hides the part; the handlers of 9, 11, 12 and 13 set it at the
// moment their motions call for it.
constexpr u32 kHeldFlag = 21, kHeldPart = 24;

// ---- character 16 ----

const auto kTable123 = changed(ruleTable<8>({{64, 71}}, {}),
                               {
                                   Change{71, M(240), NO, -1, -1, handler(&uActCharacter123::onAction71)},
                               });

}  // namespace

// ---- character 7 ----

void uActCharacter102::updateActionTable() { stepActionTable(kTable102.data(), u32(kTable102.size())); }

// Motion 11 goes between the in motion 240 and the loop. Rewinding mExtraStep on the step that
// starts the in motion lets the extra play again the next time the action begins.
void uActCharacter102::onAction4() {
  const Records r = records(this, kTable102);
  extraOrStep(this, r, kExtra102);
  if (mInStarted) mExtraStep = 0;
}

// mExtraStep counts the sequence: 0 the previous out motion, 1 its wait,
// 2 the entry after action 3's loop, 3 its wait, 4 the extra entry, 5 its
// wait, then the loop.
void uActCharacter102::onAction5() {
  // The loop lets steps that need no waiting fall through within one update. A step that sets a
  // motion returns, so its end is first tested on the next update. Coming from action 3 while its
  // loop motion plays, the order is 15, 11, then the loop; with another loop motion playing, 15 is
  // left out.
  const Records r = records(this, kTable102);
  for (;;) {
    switch (mExtraStep) {
      case 0:
        // Actions 3, 4 and 5 lead on without an out motion. From elsewhere the previous record's
        // out motion plays first, if there is a record and it has one.
        if (!among(mOldAction, {3, 4, 5}) && r.previous && r.previous->mOutMotion.mMainNo != -1) {
          mActMotion = r.previous->mOutMotion;
          mExtraStep = 1;
          return;
        }
        mExtraStep = 2;
        break;
      // Both waits advance by one, so 1 leads to 2 and 3 leads to 4.
      case 1:
      case 3:
        if (!isActionMotionEnd()) return;
        ++mExtraStep;
        break;
      case 2: {
        // A direct start uses up its flag here and goes straight to the loop, passing over both 15
        // and 11. Step 0 does not look at the flag.
        if (mFlags & FLAG_DIRECT) {
          mFlags &= ~FLAG_DIRECT;
          mExtraStep = kLoopStep102;
          break;
        }
        const ActionData* three = findAction(3, kTable102.data(), u32(kTable102.size()));
        // The motion now playing is compared, not just the old action number, because 15 joins on
        // to action 3's loop and to nothing else.
        if (three && mActionCtrl.getActionNo() == three->mLoopMotion.mMainNo) {
          mActMotion = M(kFrom3Entry102);
          mExtraStep = 3;
          return;
        }
        mExtraStep = 4;
        break;
      }
      case 4:
        mActMotion = M(kExtra102);
        mExtraStep = 5;
        return;
      case 5:
        if (!isActionMotionEnd()) return;
        mExtraStep = kLoopStep102;
        break;
      // The phase is set by hand because this handler has done the work of the earlier phases
      // itself. Step 6 has no case of its own, so later updates reach the default and simply step
      // the loop.
      case kLoopStep102:
        mActionPhase = PHASE_LOOP_BEGIN;
        mExtraStep = kDoneStep102;
        stepAction(r.current, r.previous);
        return;
      default:
        stepAction(r.current, r.previous);
        return;
    }
  }
}

// ---- character 8 ----

void uActCharacter103::updateActionTable() { stepActionTable(kTable103.data(), u32(kTable103.size())); }

// Handles both actions: when the in motion ends, 107 plays before the loop, with blend motion 108
// added for action 68.
void uActCharacter103::onAction67Or68() {
  const Records r = records(this, kTable103);
  // This test comes before stepAction, which would otherwise be the first to handle the ended in
  // motion. With mExtraStep at 1 the test fails when 107 ends, and stepAction carries on from
  // there.
  if (mActionPhase == PHASE_IN && mExtraStep == 0 && isActionMotionEnd()) {
    mActMotion = mAction == 67 ? M(107) : M(107, -1, 108);
    mExtraStep = 1;
    return;
  }
  stepAction(r.current, r.previous);
  // Between the two a transition stands for the in motion.
  if (mInStarted && mActionPhase == PHASE_IN && (mOldAction == 67 || mOldAction == 68))
    mActMotion = mAction == 67 ? M(111, -1, 112) : M(111);
}

// ---- character 10 ----

void uActCharacter105::updateActionTable() { stepActionTable(kTable105.data(), u32(kTable105.size())); }

// For type 9 the height is overwritten, not added to. Other types and a null offset leave
// everything as it was.
void uActCharacter105::adjustPosition(s32 type, KxVector3* offset, KxVector3*, f32*) {
  if (type == 9 && offset) offset->y = 1.0f;
}

void uActCharacter105::onAction74() { extraOrStep(this, records(this, kTable105), kExtra105); }

// Motion 119 follows this action's own in motion, 241. The rewind waits for mInStarted, so it
// happens once per start and not while the extra is playing.
void uActCharacter105::onAction75() {
  extraOrStep(this, records(this, kTable105), kExtra105);
  if (mInStarted) mExtraStep = 0;
}

// ---- character 11 ----

void uActCharacter106::updateActionTable() { stepActionTable(kTable106.data(), u32(kTable106.size())); }

// Serves actions 68 and 70, which differ in their in motions, 240 and 241, but share 111 as the
// extra.
void uActCharacter106::onExtraAction() {
  extraOrStep(this, records(this, kTable106), kExtra106);
  if (mInStarted) mExtraStep = 0;
}

// ---- character 50 ----

void uActCharacter107::updateActionTable() { stepActionTable(kTable107.data(), u32(kTable107.size())); }

void uActCharacter107::onPose() {
  const Records r = records(this, kTable107);
  // Only a change that would begin with its in motion: not a direct start,
  // not one that plays an out motion first.
  if (isActionRequested() && mActionPhase == PHASE_IN_BEGIN) {
    // The range checks come first and guard the array index, since the previous action may be any
    // number. Going from pose 1 to pose 3 reads row 1, column 3 and gives 70; a change from
    // outside the four poses gives -1.
    const s32 entry = mPrevAction >= 0 && mPrevAction <= 3 && mAction >= 0 && mAction <= 3 && mPrevAction != mAction
                          ? kPose107[mPrevAction][mAction]
                          : -1;
    if (entry >= 0) {
      // stepAction is not run on this update, so the start mark and the phase it would have set
      // are set here. From the next update it treats the transition as an ordinary in motion and
      // waits for its end.
      mInStarted = true;
      mActMotion = M(entry, r.current->mInMotion.mTalkNo, kBlend107);
      mActionPhase = PHASE_IN;
      return;
    }
    // Without a transition the pose starts at its loop, as these four records have no in motion of
    // their own to play.
    mActionPhase = PHASE_LOOP_BEGIN;
  }
  stepAction(r.current, r.previous);
}

void uActCharacter107::onMoveEnd() {
  const s32 shown = getShownAction();
  // Parts 94 and 95 are alternatives: the first shows on a listed background, the second
  // otherwise. Having no scenario counts as not listed.
  if (among(shown, {5, 6, 69, 70})) {
    const sScenario* scenario = sScenario::get();
    const bool listed = scenario && scenario->isListedBg();
    setPartsDisp(listed, 94);
    setPartsDisp(!listed, 95);
  }
  // The speed is written on every pass, so it returns to 1 as soon as an action with its own speed
  // is left.
  if (nDraw::Material* m = findMaterial(6))
    m->setAnimationSpeed(among(shown, {15, 56, 68}) ? 0.5f : among(shown, {10, 55}) ? 4.0f : 1.0f);
  // Action 13 sets flag 106, and part 70 is left alone for this whole group of actions. Once the
  // shown action is outside the group the part follows the flag, so it is hidden after 13 has run.
  if ((shown >= 10 && shown <= 15) || shown == 18 || shown == 49) {
    if (mAction == 13) setSysFlag(106, true);
  } else {
    setPartsDisp(!sysFlag(106), 70);
  }
  // Actions 50 to 52 use no pattern and leave the three parts untouched. Elsewhere flag 105 swaps
  // parts 11 and 21 for part 22 and selects pattern 1 instead of 0.
  if (among(shown, {50, 51, 52})) {
    mPatternNo = NO_PATTERN;
  } else {
    const bool set = sysFlag(105);
    setParts({11, 21}, !set);
    setPartsDisp(set, 22);
    mPatternNo = set ? 1 : 0;
  }
}

void uActCharacter107::setupDrawPriority(cDraw* draw, const void* primitive, u32 opaqueKey, u32 transparentBase) {
  setCutOutPriority(this, draw, primitive, opaqueKey, transparentBase);
}

// Sets the stencil state by the material's file value: 1, 2 and 29 write one, 3 writes zero, and
// 30 is drawn through the mask. Other values change nothing here.
void uActCharacter107::onDrawPrimitive(cDraw* draw, nDraw::Material* material, const void*) {
  if (!material) return;
  switch (material->getFileValue()) {
    case 1:
    case 2:
    case 29: setStencilWrite(draw, 1); break;
    case 3: setStencilWrite(draw, 0); break;
    case 30: setStencilMask(draw); break;
    default: break;
  }
}

// The results are negative offsets held in an unsigned type; u32(-4) added to a 32-bit key wraps
// round and lowers it by 4. The stencil depends on drawing order, so the writers 2 and 29 get a
// different key from 3, which writes zero, and 30, which is masked. A primitive without a material
// gets 0.
u32 uActCharacter107::getPrimitivePriority(const void* primitive) {
  const nDraw::Material* m = getMaterial(primitiveOf(primitive).getMaterialNo());
  switch (m ? s32(m->getFileValue()) : -1) {
    case 1: return u32(-4);
    case 2:
    case 29: return u32(-7);
    case 3:
    case 30:
    case 40: return u32(-5);
    default: return 0;
  }
}

// ---- character 18 ----

void uActCharacter108::updateActionTable() {
  stepActionTable(kTable108.data(), u32(kTable108.size()));
  // The offset is rewritten after each step, so it falls back to -0.1 once the position or the
  // action no longer fits. Action 46 is in the table but is not raised.
  const bool raised = mStagePos == kRaisedPosition108 && mAction >= 40 && mAction <= 45;
  mActionOffset.y = raised ? 7.0f : -0.1f;
}

void uActCharacter108::onPose() {
  const Records r = records(this, kTable108);
  // Any change except a direct start at the loop is taken over, even one about to play an out
  // motion first; character 50's onPose leaves that case to stepAction.
  if (isActionRequested() && mActionPhase != PHASE_LOOP_BEGIN) {
    const s32 from = pose108(mPrevAction), to = pose108(mAction);
    // From 64 to 69 is pose 0 to pose 2 and gives 165. From 64 to 65 stays within one pose and
    // gives -1, so the loop begins at once.
    const s32 entry = from >= 0 && to >= 0 && to < 4 ? kPose108[from][to] : -1;
    if (entry >= 0) {
      mInStarted = true;
      mActMotion = M(entry, r.current->mInMotion.mTalkNo, r.current->mInMotion.mBlendNo);
      mActionPhase = PHASE_IN;
      return;
    }
    mActionPhase = PHASE_LOOP_BEGIN;
  }
  stepAction(r.current, r.previous);
}

// Flag 90 decides which of two sets of parts is hidden. This method does not show any part again,
// and the five listed actions leave the parts alone.
void uActCharacter108::onMoveEnd() {
  if (among(mAction, {80, 87, 95, 96, 40})) return;
  if (sysFlag(90))
    setParts({12, 13, 16, 17, 22, 25, 26}, false);
  else
    setParts({19, 20, 21}, false);
}

// ---- character 82 ----

void uActCharacter111::setup() {
  // If character 14 is not in the scene yet, the object starts without a parent; actions 0 and 1
  // try again on each update.
  attachTo(kHolderId, kHolderJoint);
  uActCharacter::setup();
}

void uActCharacter111::updateActionTable() {
  // A holder that died leaves neither a parent nor its joint behind.
  if (const uCoord* parent = getParent(); parent && !parent->isAlive()) mpParent = nullptr;
  // The joint number means nothing without its parent, so the two are cleared together. The read
  // goes through getParent again to catch a parent dropped on the line above as well as one that
  // is already gone.
  if (!getParent()) mParentNo = -1;
  const Records r = records(this, kTable111);
  if (r.current) {
    // The order matters: beginAction prepares a newly requested action before the handler reads
    // its phase and old action.
    beginAction(r.current, r.previous);
    if (r.current->mHandler) {
      (this->*r.current->mHandler)();
    } else {
      stepAction(r.current, r.previous);
      attachTo(kHolderId, kHolderJoint);
    }
  }
  // Read after the handler has run, so a change to flag 5 made in this update already counts. It
  // is renewed even when the action has no record.
  mDispRequest = sysFlag(kHiddenFlag111) ? -1 : 1;
}

// Can be called on every update: with the same holder it only restores the same state. The
// position becomes relative to the joint, which is why offsets, position and angle are all zeroed.
void uActCharacter111::attachTo(s32 c, s32 joint) {
  uCharacter* holder = getSceneCharacter(c);
  if (!holder || !holder->isAlive()) {
    // Without its holder it keeps its own place.
    mpParent = nullptr;
    mParentNo = -1;
    return;
  }
  auto zero = [this] {
    mOffsetPos = KxVector3(0, 0, 0);
    mPos = KxVector3(0, 0, 0);
    mOffsetAngle = KxVector3(0, 0, 0);
  };
  zero();
  // setPosition places the object by the holder's stage position and may fill in the values just
  // cleared, so they are zeroed again before the joint takes over.
  if (holder->mStagePos != mStagePos) {
    setPosition(holder->mStagePos);
    zero();
  }
  // A weak reference: a holder deleted meanwhile reads null, never freed memory.
  mpParent = holder;
  mParentNo = joint;
  setAngleY(0.0f);
}

// The parent is dropped before the holder is looked up, so the object is free even when this
// returns false. On success it stands at the holder's stage position instead of hanging from the
// joint.
bool uActCharacter111::detachTo(s32 c) {
  mpParent = nullptr;
  mParentNo = -1;
  uCharacter* holder = getSceneCharacter(c);
  if (!holder) return false;
  setPosition(holder->mStagePos);
  return true;
}

// Looks like the default but leaves out its attachTo call. Without this handler the object would
// be tied to character 14's joint on every update of action 2.
void uActCharacter111::onAction2() {
  const Records r = records(this, kTable111);
  stepAction(r.current, r.previous);
}

// Free during the in motion 60, then attached to character 14 once mExtraStep reaches 1 for motion
// 61. The getParent test makes the detachment happen once, so the position is not set anew on each
// update.
void uActCharacter111::onAction3() {
  const Records r = records(this, kTable111);
  extraOrStep(this, r, 61);
  if (mExtraStep == 1)
    attachTo(kHolderId, kHolderJoint);
  else if (getParent() && !detachTo(kHolderId))
    return;
  // Makes the object visible again after action 4 hid it. Once the loop runs, the flag is left to
  // whatever else sets it.
  if (mActionPhase != PHASE_LOOP) setSysFlag(kHiddenFlag111, false);
}

// The reverse of action 3: attached during the in motion 62, set free when the extra 63 takes
// over, and hidden once the loop is reached.
void uActCharacter111::onAction4() {
  const Records r = records(this, kTable111);
  extraOrStep(this, r, 63);
  if (mExtraStep == 0)
    attachTo(kHolderId, kHolderJoint);
  else if (getParent() && !detachTo(kHolderId))
    return;
  if (mActionPhase == PHASE_LOOP) setSysFlag(kHiddenFlag111, true);
}

void uActCharacter111::onAction5() {
  const Records r = records(this, kTable111);
  // Action 6 already has the object on character 6, so coming back from it skips both 70 and 71.
  // Setting mExtraStep to 1 marks the extra as played and also selects the attached branch below.
  if (isActionRequested() && mOldAction == 6) {
    mActionPhase = PHASE_LOOP_BEGIN;
    mExtraStep = 1;
  }
  extraOrStep(this, r, 71);
  if (mExtraStep == 1 || mActionPhase == PHASE_LOOP)
    attachTo(kOtherHolderId, kOtherHolderJoint);
  else if (getParent() && !detachTo(kOtherHolderId))
    return;
  if (mActionPhase != PHASE_LOOP) setSysFlag(kHiddenFlag111, false);
}

// Attaches after stepping on every update, which also overrides any tie to character 14 left by an
// earlier action.
void uActCharacter111::onAction6() {
  const Records r = records(this, kTable111);
  stepAction(r.current, r.previous);
  attachTo(kOtherHolderId, kOtherHolderJoint);
}

// ---- character 53 ----

void uActCharacter113::updateActionTable() { stepActionTable(kTable113.data(), u32(kTable113.size())); }

void uActCharacter113::onAction73() {
  mTalkEndNo = 131;
  const Records r = records(this, kTable113);
  stepAction(r.current, r.previous);
}

// Outside the listed actions no pattern is used. Within them flag 91 chooses pattern 2 and hides
// parts 4, 5 and 25; with the flag clear the pattern is 3 and the parts are not touched.
void uActCharacter113::onMoveEnd() {
  if (!among(mAction, {64, 67, 68, 69, 73, 74, 75, 76})) {
    mPatternNo = NO_PATTERN;
    return;
  }
  if (sysFlag(91)) {
    setParts({4, 5, 25}, false);
    mPatternNo = 2;
  } else {
    mPatternNo = 3;
  }
}

void uActCharacter113::setupDrawPriority(cDraw* draw, const void* primitive, u32 opaqueKey, u32 transparentBase) {
  // The base rule runs first and stands as it is for a model without joints; otherwise its
  // priority is replaced below.
  uBaseModel::setupDrawPriority(draw, primitive, opaqueKey, transparentBase);
  if (!getJointNum()) return;
  const rModel::Primitive& p = primitiveOf(primitive);
  if (isTranslucentLayer(draw)) {
    draw->setPriority(transparentBase + p.getPriority());
    return;
  }
  const s32 part = s32(p.getPartsNo());
  // Gives the opaque parts three stages for the stencil: 12 and 56, which write one, get the key
  // less 3; the group that writes zero gets the key less 2; the rest, including the masked part
  // 20, keep the key. These lists must agree with those in onDrawPrimitive.
  draw->setPriority(among(part, {50, 51, 54, 55, 58}) ? opaqueKey - 2 : among(part, {12, 56}) ? opaqueKey - 3 : opaqueKey);
}

// Parts 3 and 22 write one as well, but are not in the earlier stage that setupDrawPriority gives
// to 12 and 56.
void uActCharacter113::onDrawPrimitive(cDraw* draw, nDraw::Material*, const void* primitive) {
  const s32 part = s32(primitiveOf(primitive).getPartsNo());
  if (part == 20)
    setStencilMask(draw);
  else if (among(part, {50, 51, 54, 55, 58}))
    setStencilWrite(draw, 0);
  else if (among(part, {3, 12, 22, 56}))
    setStencilWrite(draw, 1);
}

// ---- character 54 ----

void uActCharacter114::updateActionTable() { stepActionTable(kTable114.data(), u32(kTable114.size())); }

void uActCharacter114::onAction72() {
  mTalkEndNo = 120;
  const Records r = records(this, kTable114);
  stepAction(r.current, r.previous);
}

// The priority hook has no draw context to test, so the translucent
// material's -1 goes onto the priority the base rule set.
void uActCharacter114::setupDrawPriority(cDraw* draw, const void* primitive, u32 opaqueKey, u32 transparentBase) {
  // Must come first, because the adjustment below reads back the priority that this call stores in
  // the sort word.
  uBaseModel::setupDrawPriority(draw, primitive, opaqueKey, transparentBase);
  const nDraw::Material* m = getMaterial(primitiveOf(primitive).getMaterialNo());
  // The priority occupies 27 bits of the sort word starting at bit 5, so it is shifted down and
  // masked before 1 is taken off. A stored 0x100 becomes 0xff, which sets this material just apart
  // from others with the same base priority.
  if (m && m->getFileValue() == 100 && isTranslucentPass(this, draw))
    draw->setPriority((u32(draw->getSortWord() >> 5) & 0x7ffffff) - 1);
}

// ---- character 55 ----

void uActCharacter115::updateActionTable() { stepActionTable(kTable115.data(), u32(kTable115.size())); }

void uActCharacter115::onMoveEnd() { setPartsDisp(!sysFlag(108), 3); }

// ---- character 56 ----

void uActCharacter116::updateActionTable() { stepActionTable(kTable116.data(), u32(kTable116.size())); }

// Holds back the blend motion while action 70 plays its in motion, unless it was entered from 64
// or from 70 itself. Table entry 70 pairs in motion 240 with blend 241, so from 80, for example,
// 240 plays alone.
bool uActCharacter116::isBlendMotionEnable() const {
  return !(mAction == 70 && mActionPhase == PHASE_IN && mOldAction != 70 && mOldAction != 64);
}

// Parts 15 and 21 show while flag 114 is clear; the four listed actions keep whatever state the
// parts had.
void uActCharacter116::onMoveEnd() {
  if (among(mAction, {73, 74, 77, 78})) return;
  setParts({15, 21}, !sysFlag(114));
}

// ---- character 14 ----

void uActCharacter119::updateActionTable() {
  stepActionTable(kTable119, u32(std::size(kTable119)));
  // Leaving 13 puts the object back, unless it has moved on meanwhile.
  if (isActionRequested() && mPrevAction == 13 && mAction != 13)
    if (uCharacter* object = getSceneCharacter(kObjectId); object && object->mAction == kObjectHeld) {
      // Action 0 of character 82 has no handler, so its own update attaches it to this character's
      // joint again. An object already in another action is left there.
      object->restartAction();
      object->setAction(0);
    }
}

namespace {

bool fromNear(const uActCharacter* c) { return c->mOldAction >= 1 && c->mOldAction <= 4; }

// Actions 1 and 3: no out motion after 1 to 4, an extra entry after the in
// motion, and the extra entry in place of the in motion from (or not from) 4.
void reachOut(uActCharacter* c, const Records& r, s32 entry, bool fromFour) {
  // Among 1 to 4 the out motion is dropped and the in motion begins at once. Otherwise the extra
  // entry gets its chance, and on the update it starts, stepAction must not run as well.
  if (c->isActionRequested() && c->mActionPhase == uActCharacter::PHASE_OUT_BEGIN && fromNear(c))
    c->mActionPhase = uActCharacter::PHASE_IN_BEGIN;
  else if (c->insertExtraMotion(entry))
    return;
  c->stepAction(r.current, r.previous);
  // Replaces the in motion that stepAction has just started, and sets mExtraStep so the same entry
  // is not played a second time after it. For action 1, 4 to 1 plays 23 and then the loop 20,
  // while 0 to 1 plays 18, 23, 20. For action 3 the test is reversed: 4 to 3 plays 23, 24, 20, and
  // 1 to 3 plays 24, 20.
  if (c->mInStarted && c->mActionPhase == uActCharacter::PHASE_IN && c->mExtraStep == 0 &&
      (c->mOldAction == 4) == fromFour) {
    c->mActMotion = M(entry);
    c->mExtraStep = 1;
  }
}

}  // namespace

void uActCharacter119::onAction1() { reachOut(this, records(this, kTable119), 23, true); }
void uActCharacter119::onAction3() { reachOut(this, records(this, kTable119), 24, false); }

void uActCharacter119::onAction2() {
  // Taken together, the two tests let the in motion 23 play just when coming from 4, with 4's out
  // phase skipped. A change from any other action starts at the loop, without its out motion.
  if (isActionRequested()) {
    if (mActionPhase == PHASE_OUT_BEGIN) mActionPhase = fromNear(this) ? PHASE_IN_BEGIN : PHASE_LOOP_BEGIN;
    if (mOldAction != 4) mActionPhase = PHASE_LOOP_BEGIN;
  }
  const Records r = records(this, kTable119);
  stepAction(r.current, r.previous);
}

void uActCharacter119::onAction4() {
  // From 1 to 4 the out motion is skipped in favour of the in motion 18. Other actions still play
  // theirs first.
  if (isActionRequested() && mActionPhase == PHASE_OUT_BEGIN && fromNear(this)) mActionPhase = PHASE_IN_BEGIN;
  const Records r = records(this, kTable119);
  stepAction(r.current, r.previous);
}

void uActCharacter119::onAction9() {
  // Shows part 24 again while the in motion 44 plays. The flag returns when the extra 43 starts;
  // the mLoopStarted test below covers a start that goes to the loop without it.
  if (isActionRequested()) setSysFlag(kHeldFlag, false);
  if (insertExtraMotion(43)) {
    setSysFlag(kHeldFlag, true);
    return;
  }
  const Records r = records(this, kTable119);
  stepAction(r.current, r.previous);
  if (mLoopStarted) setSysFlag(kHeldFlag, true);
}

void uActCharacter119::onAction11() {
  extraOrStep(this, records(this, kTable119), 49);
  if (mLoopStarted) setSysFlag(kHeldFlag, true);
}

// The action has no in motion, so the part is hidden right from the start, whereas 11 waits for
// its loop.
void uActCharacter119::onAction12() {
  const Records r = records(this, kTable119);
  stepAction(r.current, r.previous);
  if (mInStarted) setSysFlag(kHeldFlag, true);
}

void uActCharacter119::onAction13() {
  // Repeated on each update, so the object is also brought into action 2 if it enters the scene
  // late or was given another action. The test keeps a running action 2 from being requested
  // again.
  if (uCharacter* object = getSceneCharacter(kObjectId); object && object->mAction != kObjectHeld)
    object->setAction(kObjectHeld);
  const Records r = records(this, kTable119);
  stepAction(r.current, r.previous);
  if (mInStarted) setSysFlag(kHeldFlag, true);
}

void uActCharacter119::onAction39() {
  const Records r = records(this, kTable119);
  // Coming from 40, motion 83 stands in for the in motion 77. A direct start at the loop is left
  // to stepAction.
  if (isActionRequested() && mPrevAction == 40 && mActionPhase != PHASE_LOOP_BEGIN) {
    mInStarted = true;
    mActMotion = M(83);
    mActionPhase = PHASE_IN;
    return;
  }
  stepAction(r.current, r.previous);
}

void uActCharacter119::onMoveEnd() { setPartsDisp(!sysFlag(kHeldFlag), kHeldPart); }

// ---- character 16 ----

void uActCharacter123::updateActionTable() { stepActionTable(kTable123.data(), u32(kTable123.size())); }

void uActCharacter123::onAction71() {
  const Records r = records(this, kTable123);
  // mMarker does here what mExtraStep does elsewhere: when the in motion 240 ends, 212 plays with
  // talk motion 213, and the marker stops it from repeating when it ends in turn.
  if (mActionPhase == PHASE_IN && mMarker == 0 && isActionMotionEnd()) {
    mActMotion = M(212, 213);
    mMarker = 1;
    return;
  }
  stepAction(r.current, r.previous);
  // Cleared after stepping, when a new in motion has just started, so each new start of the action
  // can play 212 again.
  if (mInStarted) mMarker = 0;
}
