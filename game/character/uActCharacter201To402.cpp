// The supporting characters 23 to 112 whose classes add work to the
// standard step: parts by story flags and part sets, a character that rides
// on another, motion-driven and repeating sounds, and parts cut out of
// others through the stencil.
#include "engine/core/KxRandom.h"
#include "engine/render/nDrawMaterial.h"
#include "game/character/uActCharacterTableRule.h"
#include "game/framework/sAppSound.h"
#include "game/framework/sAppUnit.h"

namespace {

using namespace kxact;

// ---- tables ----

const auto kTable201 = changed(ruleTable<31>({{40, 42}, {64, 91}}, {{40, 42}}), {Change{72, NO, NO, 240, -1, nullptr}});
// The template argument counts the actions in the first list of ranges, both ends included. Here
// 40, 41 and 64 to 87 give 1 + 1 + 24 = 26, so a range that grows needs a larger size as well.
constexpr auto kTable202 = ruleTable<26>({{40, 40}, {41, 41}, {64, 87}}, {{40, 40}, {41, 41}, {65, 71}, {74, 87}});
const auto kTable203 = changed(ruleTable<31>({{40, 44}, {64, 89}}, {{40, 44}}),
                               {
                                   Change{68, NO, NO, -1, -1, handler(&uActCharacter203::onVariant)},
                                   Change{69, NO, NO, -1, -1, handler(&uActCharacter203::onVariant)},
                                   Change{70, NO, NO, -1, -1, handler(&uActCharacter203::onVariant)},
                                   Change{82, NO, NO, -1, -1, handler(&uActCharacter203::onAction82)},
                               });
const auto kTable206 = changed(ruleTable<17>({{64, 80}}, {{79, 79}, {80, 80}}), {Change{69, NO, NO, 240, -1, nullptr}});
constexpr auto kTable208 = ruleTable<22>({{64, 82}, {85, 87}}, {{85, 87}});
const auto kTable211 = changed(ruleTable<23>({{40, 42}, {64, 83}}, {{40, 42}, {83, 83}}),
                               {
                                   Change{70, NO, NO, -1, -1, handler(&uActCharacter211::onLoopFlag)},
                                   Change{71, NO, NO, -1, -1, handler(&uActCharacter211::onLoopFlag)},
                                   Change{72, NO, NO, -1, -1, handler(&uActCharacter211::onLoopFlag)},
                                   Change{73, NO, NO, -1, -1, handler(&uActCharacter211::onLoopFlag)},
                               });
constexpr auto kTable214 = ruleTable<26>({{64, 89}}, {{71, 75}, {87, 89}});
constexpr auto kTable221 = ruleTable<35>({{40, 40}, {64, 97}}, {{40, 40}});
constexpr auto kTable225 = ruleTable<20>({{40, 40}, {41, 41}, {64, 81}}, {{40, 40}, {41, 41}, {70, 70}});
const auto kTable231 = changed(ruleTable<5>({{64, 68}}, {}),
                               {Change{67, M(240), NO, -1, -1, handler(&uActCharacter231::onAction67)}});
constexpr auto kTable402 = ruleTable<1>({{66, 66}}, {});

// ---- character 26 ----

// One byte per part 102 to 105, 1 shown.
constexpr u8 kPartSet203[4][4] = {{1, 0, 1, 0}, {1, 1, 1, 1}, {1, 0, 0, 1}, {0, 1, 0, 0}};
// The sets 0 to 3 give 2, 4, 2 and 1. The index is not checked, so mRandomSet has to stay within 0
// to 3.
u32 shownCount203(s32 set) {
  u32 n = 0;
  for (u8 b : kPartSet203[set]) n += b;
  return n;
}

// ---- character 59 ----

using RideRow = uActCharacter221::RideRow;
constexpr u32 kRideRows = 35;
// The 31 actions 64 to 94 and the four rows after them make 35. One row too many would index past
// the array, which does not compile in a constant expression. One too few would leave a zeroed
// last row, which the assertion on action 97 catches.
constexpr std::array<RideRow, kRideRows> rideTable() {
  std::array<RideRow, kRideRows> rows{};
  u32 n = 0;
  for (s32 a = 64; a <= 94; ++a) rows[n++] = {a, 23, 4, 8, 0};
  rows[n++] = {40, 23, 4, 8, 0};
  rows[n++] = {95, 23, 4, -1, 0};
  rows[n++] = {96, 23, 4, -1, 0};
  rows[n++] = {97, 7, 106, -1, 1};
  return rows;
}
constexpr auto kRide221 = rideTable();
static_assert(kRide221[kRideRows - 1].action == 97);
constexpr s32 kSyncedWith221 = 23;
constexpr f32 kRadToDeg = 57.295776f;

}  // namespace

// ---- character 23 ----

void uActCharacter201::updateActionTable() {
  stepActionTable(kTable201.data(), u32(kTable201.size()));
  // Read after the step, so the phase is the one this update has reached. Actions other than 72
  // leave mTalkAsMain alone.
  if (mAction == 72) mTalkAsMain = mActionPhase == PHASE_LOOP;
}

// ---- character 25 ----

void uActCharacter202::updateActionTable() { stepActionTable(kTable202.data(), u32(kTable202.size())); }
void uActCharacter202::onMoveEnd() { setPartsDisp(!sysFlag(93), 3); }

// ---- character 26 ----

void uActCharacter203::setup() {
  mRandomSet = s32(gKxRandom.getU32() % 4);
  uActCharacter::setup();
}

void uActCharacter203::updateActionTable() {
  // Cleared before each step and set again only by onVariant. In every action without that handler
  // onMoveEnd therefore finds -1 and leaves parts 84 to 86 as they were.
  mPartVariant = -1;
  stepActionTable(kTable203.data(), u32(kTable203.size()));
  const bool quiet = [] {
    sAppUnit* hub = sAppUnit::get();
    return hub && hub->getStateSubPanelCtrlGUI() == 24;
  }();
  // Holding the timer at zero outside action 84 makes the first update of 84 take it below zero,
  // so the sound starts without a wait. Without a sAppUnit the state counts as not quiet.
  if (mAction != 84 || quiet) {
    mSeTimer = 0.0f;
    return;
  }
  mSeTimer -= getDeltaTime();
  sAppSound* sound = sAppSound::get();
  if (!sound) return;
  const u64 owner = sAppSound::ownerOf(this);
  // The sound starts again when it has ended or when the interval has run out, whichever comes
  // first. Without a sAppSound the function has already returned, so the timer keeps falling and
  // the sound plays as soon as one exists.
  if (!sound->isSePlaying(SE_KIND, SE_NO, owner) || mSeTimer <= 0.0f) {
    sound->playSe(SE_KIND, SE_NO, owner);
    mSeTimer = SE_INTERVAL;
  }
}

void uActCharacter203::onVariant() {
  const Records r = records(this, kTable203);
  stepAction(r.current, r.previous);
  // Actions 68, 69 and 70 give parts 84, 85 and 86. The handler must stay on these three rows,
  // because onMoveEnd shows only the part in that range that matches and hides the other two.
  mPartVariant = 84 + (mAction - 68);
}

void uActCharacter203::onAction82() {
  if (isActionRequested()) {
    // Uniformly among the sets that show another number of parts.
    s32 choices[4];
    // From set 0, which shows two parts, the choices are sets 1 and 3, so n is 2. Set 2 also shows
    // two and is left out. The test of n below keeps the remainder from dividing by zero if all
    // sets came to show the same number.
    u32 n = 0;
    for (s32 set = 0; set < 4; ++set)
      if (shownCount203(set) != shownCount203(mRandomSet)) choices[n++] = set;
    if (n) mRandomSet = choices[gKxRandom.getU32() % n];
  }
  const Records r = records(this, kTable203);
  stepAction(r.current, r.previous);
}

void uActCharacter203::onMoveEnd() {
  if (mPartVariant != -1)
    for (s32 part = 84; part <= 86; ++part) setPartsDisp(part == mPartVariant, u32(part));
  // Actions 40 and 41 keep whatever parts the previous action left. Otherwise flag 107 chooses
  // between two outfits of parts, and each branch names the same twelve parts, so nothing of the
  // other choice stays visible.
  if (mAction != 40 && mAction != 41) {
    if (sysFlag(107)) {
      setParts({15, 16, 18, 19}, true);
      setParts({8, 9, 10, 12, 13, 14, 74, 75}, false);
    } else {
      setParts({8, 9, 12, 13}, true);
      setParts({10, 14, 15, 16, 18, 19, 74, 75}, false);
    }
  }
  if (getShownAction() == 82)
    for (u32 i = 0; i < 4; ++i) setPartsDisp(kPartSet203[mRandomSet][i] != 0, 102 + i);
}

// ---- character 28 ----

void uActCharacter206::updateActionTable() {
  // Set before the step, so that the step already works with the value for the current action.
  mTalkSync = mAction == 69;
  stepActionTable(kTable206.data(), u32(kTable206.size()));
}

// ---- character 30 ----

namespace {
const auto kTable207 = changed(ruleTable<12>({{64, 75}}, {{68, 68}, {73, 73}, {75, 75}}), {Change{72, M(240), NO}});
}  // namespace

void uActCharacter207::updateActionTable() { stepActionTable(kTable207.data(), u32(kTable207.size())); }

void uActCharacter207::onMoveEnd() {
  sAppFlag* flags = sAppFlag::get();
  if (!flags) return;
  // The two sets change places each time the loop of 72 begins.
  if (mAction == 72 && mLoopStarted)
    for (u32 i = 0; i < 4; ++i) {
      // Both flags are read before either is written, since writing one first would lose its old
      // value. With 94 clear and 98 set, part 25 shows before the loop; the swap then sets 94, and
      // part 7 shows in the same update while 25 goes.
      const bool a = flags->isFlag(0, 94 + i), b = flags->isFlag(0, 98 + i);
      setSysFlag(94 + i, b);
      setSysFlag(98 + i, a);
    }
  const u32 worn[4] = {7, 22, 4, 5}, coming[4] = {25, 26, 23, 24};
  // The comparison relies on the order of the phase values: those below PHASE_LOOP_BEGIN are the
  // ones before the loop. Outside that time all four coming parts are hidden, whatever flags 98 to
  // 101 hold.
  const bool beforeLoop = mAction == 72 && mActionPhase < PHASE_LOOP_BEGIN;
  for (u32 i = 0; i < 4; ++i) {
    setPartsDisp(flags->isFlag(0, 94 + i), worn[i]);
    setPartsDisp(beforeLoop && flags->isFlag(0, 98 + i), coming[i]);
  }
}

void uActCharacter207::setupDrawPriority(cDraw* draw, const void* primitive, u32 opaqueKey, u32 transparentBase) {
  // The base call comes first, so that the priority set below for parts 1 and 9 is not overwritten
  // by it.
  uBaseModel::setupDrawPriority(draw, primitive, opaqueKey, transparentBase);
  const u32 part = primitiveOf(primitive).getPartsNo();
  if ((part == 1 || part == 9) && isTranslucentPass(this, draw)) draw->setPriority(getDrawPriority() + 1);
}

// ---- character 31 ----

void uActCharacter208::updateActionTable() { stepActionTable(kTable208.data(), u32(kTable208.size())); }

void uActCharacter208::onMoveEnd() {
  // These actions leave the parts untouched. In the branches below flag 92 shows the first list
  // and hides the second, or the reverse. Part 73 is handled in action 69 only, and the other
  // branches differ in which body parts they exchange.
  if (among(mAction, {64, 65, 77, 78, 79, 80, 85})) return;
  const bool set = sysFlag(92);
  if (mAction == 69) {
    setParts({49, 39, 66, 8, 3}, set);
    setParts({48, 38, 60, 7, 12, 4, 95, 73}, !set);
  } else if (mAction == 74 || mAction == 75) {
    setParts({49, 39, 68, 8, 3}, set);
    setParts({48, 38, 65, 7, 12, 4, 95}, !set);
  } else if (mAction == 76) {
    setParts({49, 39, 91, 8, 6, 78}, set);
    setParts({48, 38, 22, 63, 12, 5, 95, 70}, !set);
  } else {
    setParts({49, 39, 66, 8, 3}, set);
    setParts({48, 38, 60, 7, 12, 4, 95}, !set);
  }
}

// ---- character 34 ----

void uActCharacter211::updateActionTable() { stepActionTable(kTable211.data(), u32(kTable211.size())); }

void uActCharacter211::onLoopFlag() {
  // Once per entry: the first time the loop ends.
  if (mActionPhase == PHASE_LOOP && isActionMotionEnd() && mExtraStep == 0) {
    // Actions 70 to 73 set flags 109 to 112. The check stands before stepAction because the step
    // may leave the phase or motion whose end is tested here.
    mExtraStep = 1;
    setSysFlag(109 + u32(mAction - 70), true);
  }
  const Records r = records(this, kTable211);
  stepAction(r.current, r.previous);
}

void uActCharacter211::onMoveEnd() {
  if (mAction == 41) return;
  const u32 parts[4] = {88, 92, 87, 86};
  // Each flag governs one part: 109 part 88, 110 part 92, 111 part 87 and 112 part 86. The part
  // that belongs to the running action is skipped, so in 70 part 88 is not touched, even after
  // onLoopFlag has set flag 109.
  for (u32 i = 0; i < 4; ++i)
    if (mAction != 70 + s32(i)) setPartsDisp(sysFlag(109 + i), parts[i]);
}

void uActCharacter211::setupDrawPriority(cDraw* draw, const void* primitive, u32 opaqueKey, u32 transparentBase) {
  setCutOutPriority(this, draw, primitive, opaqueKey, transparentBase);
}

void uActCharacter211::onDrawPrimitive(cDraw* draw, nDraw::Material* material, const void*) {
  if (!material) return;
  switch (material->getFileValue()) {
    case 3: setStencilWrite(draw, 0); break;
    case 29: setStencilWrite(draw, 1); break;
    case 30: setStencilMask(draw); break;
    default: break;
  }
}

// The two materials that write the stencil get priorities of their own, apart from the 0 of the
// rest, which includes the masked material 30. As unsigned values they are 4294967294 for 3 and
// 4294967293 for 29. A missing material counts as -1 and also gets 0.
u32 uActCharacter211::getPrimitivePriority(const void* primitive) {
  const nDraw::Material* m = getMaterial(primitiveOf(primitive).getMaterialNo());
  switch (m ? s32(m->getFileValue()) : -1) {
    case 3: return u32(-2);
    case 29: return u32(-3);
    default: return 0;
  }
}

// ---- character 37 ----

void uActCharacter214::updateActionTable() { stepActionTable(kTable214.data(), u32(kTable214.size())); }

void uActCharacter214::onMoveEnd() {
  // Each action writes all three flags, so the level can fall as well as rise. Action 73 after 75
  // clears 103 and 104 and brings the level back from 3 to 1.
  if (mAction >= 73 && mAction <= 75) {
    setSysFlag(102, true);
    setSysFlag(103, mAction >= 74);
    setSysFlag(104, mAction == 75);
  }
  if (among(mAction, {70, 73, 74, 75})) return;
  // The highest flag set decides, and exactly one of the four looks is shown. While 70 and 73 to
  // 75 run the parts are left alone, so the new level appears with the next action.
  const s32 level = sysFlag(104) ? 3 : sysFlag(103) ? 2 : sysFlag(102) ? 1 : 0;
  setParts({86, 87}, level == 0);
  setPartsDisp(level == 1, 91);
  setPartsDisp(level == 2, 92);
  setPartsDisp(level == 3, 93);
}

// ---- character 59 ----

void uActCharacter221::setup() {
  uActCharacter::setup();
  ride();
  syncFrame();
}

// Chooses how this character is attached for the current action. Most rows make the ridden
// character the parent, so position and angle become zero relative to it. A byMatrix row has no
// parent; updateActionTable then copies the joint's position on each update.
void uActCharacter221::ride() {
  mOffsetPos = KxVector3(0, 0, 0);
  mOffsetAngle = KxVector3(0, 0, 0);
  mPos = KxVector3(0, 0, 0);
  mpRide = nullptr;
  for (const RideRow& row : kRide221)
    if (row.action == mAction) {
      mpRide = &row;
      break;
    }
  if (!mpRide) {
    mpParent = nullptr;
    mParentNo = -1;
    return;
  }
  uCharacter* ridden = getSceneCharacter(mpRide->id);
  if (!ridden || !ridden->isAlive()) return;
  if (mpRide->byMatrix) {
    mpFollow = ridden;
    mpParent = nullptr;
    // The angle is turned from radians to degrees and negated: a ridden yaw of 1.5708 gives about
    // -90.
    mActionAngle = -ridden->getAngle().y * kRadToDeg;
  } else {
    // Weak both ways: a ridden character that dies leaves null behind.
    mpFollow = nullptr;
    mpParent = ridden;
    setAngleY(0.0f);
  }
  mParentNo = mpRide->joint;
}

// Runs after the step, so the copied frame replaces the one the step arrived at. If character 23
// is not in the scene, the motion keeps its own frame.
void uActCharacter221::syncFrame() {
  if (!among(mAction, {71, 72, 78, 79}) || mActionPhase != PHASE_LOOP) return;
  if (uCharacter* leader = getSceneCharacter(kSyncedWith221)) mActionCtrl.setFrame(leader->getMotionCtrl()->getFrame());
}

void uActCharacter221::updateActionTable() {
  if (const uCoord* parent = getParent(); parent && !parent->isAlive()) mpParent = nullptr;
  const Records r = records(this, kTable221);
  if (r.current) {
    // The ride is chosen before the part is hidden, because mpRide must belong to the new action
    // by then. The hiding is repeated on every update, and rows with part -1 skip it.
    if (isActionRequested()) ride();
    if (mpRide && mpRide->part >= 0)
      if (auto* ridden = kxCast<uCharacter>(getParent())) ridden->setPartsDisp(false, u32(mpRide->part));
    stepActionTable(kTable221.data(), u32(kTable221.size()));
    syncFrame();
  }
  if (uCharacter* followed = mpFollow.get(); followed && followed->isAlive()) {
    // Row 3 of the joint matrix holds its translation. Only that is taken, so the joint's rotation
    // does not turn this character.
    const KxMatrix& joint = followed->getJointMatrix(mParentNo);
    mPos = KxVector3(joint.m[3][0], joint.m[3][1], joint.m[3][2]);
  }
}

// ---- character 62 ----

void uActCharacter225::updateActionTable() { stepActionTable(kTable225.data(), u32(kTable225.size())); }

namespace {
constexpr s32 kKept225[3] = {0, 1, 4};
}  // namespace

// Spares SEs 0, 1 and 4 because onActionUpdated starts and stops them by motion. Stopping them
// here would cut them off while its timer still runs.
void uActCharacter225::stopActionSound() {
  sAppSound* sound = sAppSound::get();
  if (!sound) return;
  const u64 owner = sAppSound::ownerOf(this);
  sound->stopObjectStream(owner);
  sound->stopSeExcept(SE_KIND, kKept225, 3, owner);
}

void uActCharacter225::onActionUpdated() {
  const u32 motion = mMotionCtrl.getMotionNo();
  const s32 state = among(s32(motion), {112, 113, 135, 137, 200}) ? 0 : motion == 114 ? 2 : motion == 133 ? 3 : 1;
  // Within one state the sound is repeated only when the timer runs out; a change of state skips
  // the wait. In state 0 the time is 0, so the stops below are repeated on each update.
  if (state == mSoundState) {
    mSoundTimer -= getDeltaTime();
    if (mSoundTimer > 0.0f) return;
  }
  mSoundState = state;
  sAppSound* sound = sAppSound::get();
  if (!sound) return;
  const u64 owner = sAppSound::ownerOf(this);
  // Which of SEs 0, 1 and 4 plays in each state, and for how long.
  constexpr s32 kPlays[4] = {-1, 0, 1, 4};
  constexpr f32 kTimes[4] = {0.0f, 37.0f, 52.0f, 85.0f};
  // Starting one sound stops the other two. State 0 has -1, which matches none of the three, so
  // all of them stop.
  for (s32 no : kKept225)
    if (no == kPlays[state])
      sound->playSe(SE_KIND, no, owner);
    else
      sound->stopSe(SE_KIND, no, owner);
  mSoundTimer = kTimes[state];
}

// ---- character 112 ----

void uActCharacter231::updateActionTable() { stepActionTable(kTable231.data(), u32(kTable231.size())); }

void uActCharacter231::onAction67() {
  const Records r = records(this, kTable231);
  // When insertExtraMotion reports true, the ordinary step is left out for this update, so that it
  // does not act on top of the extra motion.
  if (!insertExtraMotion(108)) stepAction(r.current, r.previous);
}

// ---- character 96 ----

void uActCharacter402::updateActionTable() { stepActionTable(kTable402.data(), u32(kTable402.size())); }
void uActCharacter402::onMoveEnd() { setPartsDisp(!sysFlag(108), 3); }
