/*
 * Runs a character's action each frame and turns it into motion entries. move() calls
 * updateAction(), which has the subclass step its table; stepActionTable() finds the records,
 * beginAction() picks the first phase and stepAction() or a handler leaves the wanted entries in
 * mActMotion. updateAction() then starts on the main and blend layers only what differs from what
 * is running. moveSecond() must follow move(), because it makes the previous action equal to the
 * current one and so ends the change. The stencil helpers and the class table at the end serve the
 * subclasses and the code that creates them.
 */
#include "game/character/uActCharacter.h"

#include "engine/render/cDraw.h"
#include "game/character/uScene.h"
#include "game/framework/sAppFlag.h"
#include "game/framework/sAppSound.h"
#include "game/script/sScenario.h"

// Never created itself: only its subclasses are.
KX_DEFINE_DTI(uActCharacter, uCharacter, KX_DTI_ABSTRACT);

// The class list is expanded once here for the type definitions and again at the end for the
// lookup table, so one new row in the header serves both.
#define KX_ACT_CHARACTER_DEFINE(Number, ResId, Id) KX_DEFINE_DTI(uActCharacter##Number, uActCharacter, 0);
#define KX_ACT_CHARACTER_DEFINE_DERIVED(Number, ResId, Id, Parent) \
  KX_DEFINE_DTI(uActCharacter##Number, uActCharacter##Parent, 0);
KX_ACT_CHARACTER_CLASSES(KX_ACT_CHARACTER_DEFINE, KX_ACT_CHARACTER_DEFINE, KX_ACT_CHARACTER_DEFINE_DERIVED)
KX_ACT_CHARACTER_DEFINE(229, 110, 110)
#undef KX_ACT_CHARACTER_DEFINE_DERIVED
#undef KX_ACT_CHARACTER_DEFINE

namespace {

// Draw-state codes of the draw context.
constexpr u32 kFuncEqual = 2, kFuncLessEqual = 3, kFuncAlways = 7;
constexpr u32 kOpKeep = 0, kOpReplace = 1;
constexpr u32 kLayerOpaque = 2, kLayerTransparent = 5;

}  // namespace

uActCharacter::uActCharacter(s32 id, s32 resId) : uCharacter(id, resId) {
  mActionCtrl.play(0);
  mActionCtrl.setSpeed(1.0f);
  mMotionCtrl.setMotionNo(0);
}

// ---- passes ----

void uActCharacter::move() {
  if (isActionRequested()) {
    stopActionSound();
    mExtraStep = 0;
  }
  if (const uCharacter* controller = mpController.get()) {
    // The talk bit is replaced by the controller's, so it is cleared as well as set.
    if (mFollowTalk) mFlags = (mFlags & ~FLAG_TALK) | (controller->mFlags & FLAG_TALK);
    if (isActionRequested() && (mFlags & FLAG_FOLLOW)) setActionWait((controller->mFlags & FLAG_BUSY) != 0);
  }
  // Both marks last for one move: they are cleared here and set again by beginAction() or
  // stepAction().
  mInStarted = false;
  mLoopStarted = false;
  updateAction();
  // updateAction() reads this flag, so it can only be cleared afterwards.
  mFlags &= ~FLAG_RESTART;
  if (!mMotionCtrl.isLoopMotion()) mIdleFrame = 0;

  // The offset reaches this frame's world matrix but is not kept.
  mOffsetPos = mOffsetPos + mActionOffset;
  uCharacter::move();
  mOffsetPos = mOffsetPos - mActionOffset;

  const sScenario* scenario = sScenario::get();
  const bool restoring = scenario && scenario->mIsRestore;
  if (isVisible() && isInView() && !restoring) {
    // Despite its name, the counter goes up only in moves where a loop motion reports its end, so
    // it counts finished rounds and not frames. Being hidden, out of view or in a restore starts
    // it again from 0.
    if (mMotionCtrl.isLoopMotion() && mMotionCtrl.mIsMotionEnd) ++mIdleFrame;
  } else {
    mIdleFrame = 0;
  }

  // A negative request hides, a positive one shows only if the layout also shows the character,
  // and 0 changes nothing.
  if (mDispRequest < 0)
    setShown(false);
  else if (mDispRequest > 0 && (mFlags & FLAG_LAYOUT_SHOWN))
    setShown(true);

  // This comes after the request above, so a hidden controller wins over a request to show. The
  // fade is copied too, which keeps both characters equally transparent.
  if (const uCharacter* controller = mpController.get()) {
    if (!controller->isShown()) setShown(false);
    mAlphaFadeCtrl.setValue(controller->mAlphaFadeCtrl.getValue());
    mAlphaFadeCtrl.mDelay = controller->mAlphaFadeCtrl.mDelay;
  }
  onMoveEnd();
}

// stepAction() needs the old number during move() to find the out motion; afterwards mOutAction
// remembers it for getShownAction().
void uActCharacter::moveSecond() {
  // An action counts as changed for exactly one move.
  mPrevAction = mAction;
  uCharacter::moveSecond();
}

void uActCharacter::moveThird() {
  uCharacter::moveThird();
  if (isActionEnd() && isActionMotionEnd() && !(mFlags & FLAG_HOLD_BUSY)) mFlags &= ~FLAG_BUSY;
}

void uActCharacter::requestAction(s32 action) { setAction(action); }

void uActCharacter::restartAction() {
  // Without this flag updateAction() would see the same entry already running and leave it alone.
  mFlags |= FLAG_RESTART;
  uCharacter::restartAction();
}

void uActCharacter::stopActionSound() {
  if (sAppSound* sound = sAppSound::get()) {
    const u64 owner = sAppSound::ownerOf(this);
    sound->stopObjectStream(owner);
    sound->stopObjectSe2(owner);
  }
}

// ---- the action update ----

void uActCharacter::updateAction() {
  // Cleared on every update, so a class that wants its talking entry on the main layer must set it
  // again in each table step.
  mTalkAsMain = false;
  updateActionTable();
  const bool restart = (mFlags & FLAG_RESTART) != 0;
  const bool talking = isTalkMotion();

  s32 main = mActMotion.mMainNo;
  if (mTalkAsMain && talking && mActMotion.mTalkNo != -1) main = mActMotion.mTalkNo;
  if (main != mActionCtrl.getActionNo() || restart) {
    mActionCtrl.setSpeed(1.0f);
    mActionCtrl.play(main);
    // An entry the resource lacks leaves the running one; next frame tries again.
    if (mActionCtrl.getActionNo() != main) {
      // The resume frame was meant for the entry that did not start, so it is dropped. The early
      // return also leaves the talk and blend layers and onActionUpdated() for a later frame.
      mActionCtrl.mResumeFrame = -1.0f;
      return;
    }
    mIdleFrame = 0;
    if (mMotionCtrl.isLoopMotion() || mActionCtrl.isLoop()) setActionWait(false);
  }
  // A frame of 0 or more is used once, after play(), so that it applies to the new entry; -1 means
  // none.
  if (mActionCtrl.mResumeFrame >= 0.0f) {
    mActionCtrl.setFrame(mActionCtrl.mResumeFrame);
    mActionCtrl.mResumeFrame = -1.0f;
    setActionWait(false);
  }

  // Picks the entry for blend layer 1, where -1 is none. With talk entry 12 and end entry 13,
  // layer 1 gets 12 while talking, 13 from the first silent frame until that entry ends, then -1.
  // Without an end entry it goes straight to -1.
  s32 blend1 = -1;
  if (!mTalkAsMain) {
    switch (mTalkState) {
      case TALK_NONE:
        if (talking) {
          blend1 = mActMotion.mTalkNo;
          mTalkState = TALK_ON;
        }
        break;
      case TALK_ON:
        if (talking) {
          blend1 = mActMotion.mTalkNo;
        } else if (mTalkEndNo != -1) {
          blend1 = mTalkEndNo;
          mTalkState = TALK_END;
        } else {
          mTalkState = TALK_NONE;
        }
        break;
      // The end entry is playing here; new talk interrupts it.
      default:
        if (talking) {
          blend1 = mActMotion.mTalkNo;
          mTalkState = TALK_ON;
        } else if (mActionCtrl.isBlend1End()) {
          mTalkState = TALK_NONE;
        } else {
          blend1 = mTalkEndNo;
        }
        break;
    }
  }
  // The layer is set only on a change, since setting it every frame would keep restarting its
  // entry.
  if (blend1 != mActionCtrl.getBlendEntry1() || restart) {
    mActionCtrl.setBlendNo1(blend1);
    if (mTalkSync) mActionCtrl.setBlendFrame1(mActionCtrl.getFrame());
  }

  const s32 blend2 = isBlendMotionEnable() ? mActMotion.mBlendNo : -1;
  if (blend2 != mActionCtrl.getBlendEntry2() || restart) mActionCtrl.setBlendNo2(blend2);
  onActionUpdated();
}

// ---- the phase machine ----

void uActCharacter::stepActionTable(const ActionData* table, u32 count) {
  const ActionData* current = findAction(mAction, table, count);
  // An action without a record changes nothing, so the motion chosen earlier keeps playing. A
  // missing previous record is allowed and only means no out motion.
  if (!current) return;
  const ActionData* previous = findAction(mPrevAction, table, count);
  // This comes before the handler, so that a handler already finds the phase for the new action.
  beginAction(current, previous);
  if (current->mHandler)
    (this->*current->mHandler)();
  else
    stepAction(current, previous);
}

void uActCharacter::beginAction(const ActionData* current, const ActionData* previous) {
  if (!isActionRequested() || !current) return;
  // Assumes a direct start in the loop; without FLAG_DIRECT the block below moves the start back
  // to the in motion, or to the previous action's out motion.
  mActionPhase = PHASE_LOOP_BEGIN;
  mInStarted = true;
  mLoopStarted = true;
  mTalkState = TALK_NONE;
  mTalkEndNo = -1;
  if (!(mFlags & FLAG_DIRECT)) {
    mActionPhase = PHASE_IN_BEGIN;
    mLoopStarted = false;
    // The out motion plays only if the new record does not refuse it, the previous action has a
    // record with an out entry, and the hold flag is clear.
    if (current->mNoPrevOut == 0 && previous && !(mFlags & FLAG_HOLD_BUSY) && previous->mOutMotion.mMainNo != -1) {
      mActionPhase = PHASE_OUT_BEGIN;
      mInStarted = false;
    }
  }
  mFlags &= ~FLAG_DIRECT;
}

void uActCharacter::stepAction(const ActionData* current, const ActionData* previous) {
  if (!current) return;
  // A break goes round again in the same call and a return waits for the next frame, so a phase
  // without a motion costs no time. With neither out nor in motion, one call passes from
  // PHASE_IN_BEGIN through PHASE_LOOP_BEGIN to PHASE_LOOP.
  for (;;) {
    switch (mActionPhase) {
      case PHASE_OUT_BEGIN:
        // A restart alone plays no out motion; nor does an out motion without an entry.
        if (previous && mPrevAction != mAction && previous->mOutMotion.mMainNo != -1) {
          mActMotion = previous->mOutMotion;
          mOutAction = mPrevAction;
          mActionPhase = PHASE_OUT;
          return;
        }
        mActionPhase = PHASE_IN_BEGIN;
        break;
      case PHASE_OUT:
        if (!isActionMotionEnd()) return;
        mActionPhase = PHASE_IN_BEGIN;
        break;
      case PHASE_IN_BEGIN:
        mInStarted = true;
        // beginAction() has already cleared this flag for a new action, so it is set here only if
        // something raised it later; the in motion is then skipped.
        if (mFlags & FLAG_DIRECT) {
          mFlags &= ~FLAG_DIRECT;
          mActionPhase = PHASE_LOOP_BEGIN;
          break;
        }
        if (current->mInMotion.mMainNo != -1) {
          mActMotion = current->mInMotion;
          mActionPhase = PHASE_IN;
          return;
        }
        mActionPhase = PHASE_LOOP_BEGIN;
        break;
      case PHASE_IN:
        if (!(mFlags & FLAG_DIRECT) && !isActionMotionEnd()) return;
        mActionPhase = PHASE_LOOP_BEGIN;
        break;
      case PHASE_LOOP_BEGIN:
        mLoopStarted = true;
        // Without a loop entry mActMotion is left as it was, so the last motion stays.
        if (current->mLoopMotion.mMainNo != -1) mActMotion = current->mLoopMotion;
        mActionPhase = PHASE_LOOP;
        return;
      // PHASE_LOOP stays until beginAction() chooses a phase for the next action.
      default:
        return;
    }
  }
}

const uActCharacter::ActionData* uActCharacter::findAction(s32 action, const ActionData* table, u32 count) {
  if (!table) return nullptr;
  for (u32 i = 0; i < count; ++i)
    if (table[i].mActionNo == action) return &table[i];
  return nullptr;
}

bool uActCharacter::isActionMotionEnd() const {
  f32 frame = mActionCtrl.getFrame();
  // A looping timeline wraps before its frame can be seen at the end, so the coming step is added.
  // With 60 frames and a step of 1, frame 59 counts as the end and 58.5 does not.
  if (mActionCtrl.isLoop()) frame += getDeltaTime() * mActionCtrl.getSpeed();
  return frame >= mActionCtrl.getFrameNum();
}

// ---- the scene's other characters ----

uCharacter* uActCharacter::getSceneCharacter(s32 id) {
  const sScenario* scenario = sScenario::get();
  const uScene* scene = scenario ? scenario->getScene() : nullptr;
  return scene ? scene->getCharacter(id, 0) : nullptr;
}

void uActCharacter::setSceneCharacterAction(s32 id, s32 action) {
  uCharacter* character = getSceneCharacter(id);
  if (character && !character->isActionRequested()) character->setActionFollow(action, true);
}

bool uActCharacter::insertExtraMotion(s32 entry) {
  if (mActionPhase != PHASE_IN || mExtraStep != 0 || !isActionMotionEnd()) return false;
  // The phase stays PHASE_IN, so stepAction() goes on to the loop once this entry ends. A caller
  // that gets true should not step again in the same frame: the timeline still shows the finished
  // in motion and the extra entry would be skipped. move() resets mExtraStep on the next action
  // change.
  mActMotion = {entry, -1, -1};
  mExtraStep = 1;
  return true;
}

void uActCharacter::setParts(std::initializer_list<u32> parts, bool on) {
  for (u32 n : parts) setPartsDisp(on, n);
}

// ---- cut-out draw states ----

void uActCharacter::setStencilWrite(cDraw* draw, u32 reference) const {
  draw->enableDepthTest(true);
  draw->setDepthFunc(kFuncLessEqual);
  draw->setDepthWrite(true);
  draw->enableStencilTest(true);
  draw->setLayer(mTransparency < 1.0f ? kLayerTransparent : kLayerOpaque);
  // The test lets every pixel through, and the reference is stored where the pixel is drawn;
  // failed pixels keep their old value.
  draw->setStencilFunc(kFuncAlways, reference);
  draw->setStencilOp(kOpKeep, kOpKeep, kOpReplace);
}

void uActCharacter::setStencilMask(cDraw* draw) {
  draw->enableDepthTest(true);
  draw->setDepthFunc(kFuncLessEqual);
  draw->setDepthWrite(true);
  draw->enableStencilTest(true);
  draw->setLayer(kLayerTransparent);
  // Draws only where the stencil is still 0 and never changes it. The part to cut around must
  // therefore be drawn first, with a reference other than 0.
  draw->setStencilFunc(kFuncEqual, 0);
  draw->setStencilOp(kOpKeep, kOpKeep, kOpKeep);
}

// ---- character 30 ----

void uActCharacter207::selectPartsFlag(s32 set, s32 n) {
  sAppFlag* flags = sAppFlag::get();
  if (!flags) return;
  // Set 0 with n 2 turns flag 96 on and 94, 95 and 97 off. A negative n matches none and clears
  // all four.
  const u32 first = set == 0 ? 94 : 98;
  for (s32 i = 0; i < 4; ++i) {
    if (i == n) flags->onFlag(0, first + i);
    else flags->offFlag(0, first + i);
  }
}

// Rows keep the order of the class list. Class 229 is defined outside that list and so has no row.
// More rows than ACT_CHARACTER_CLASS_NUM would not compile, while fewer would leave null types at
// the end, so the constant must change with the list.
const ActCharacterClass gActCharacterClass[ACT_CHARACTER_CLASS_NUM] = {
#define KX_ACT_CHARACTER_ROW(Number, ResId, Id) {ResId, &uActCharacter##Number::DTI},
#define KX_ACT_CHARACTER_ROW_DERIVED(Number, ResId, Id, Parent) {ResId, &uActCharacter##Number::DTI},
    KX_ACT_CHARACTER_CLASSES(KX_ACT_CHARACTER_ROW, KX_ACT_CHARACTER_ROW, KX_ACT_CHARACTER_ROW_DERIVED)
#undef KX_ACT_CHARACTER_ROW_DERIVED
#undef KX_ACT_CHARACTER_ROW
};
