/*
 * Keeps one state current at the front of the active list and moves to another through setState,
 * which takes the old state out, puts the new one in and asks its enter() whether it accepts.
 * changeState looks the state up by id and ends there too, whether it is called on the machine or
 * on a state. update and handleEvent walk the same list, and states may ask for a change from
 * inside either walk.
 */
#include "engine/network/cStateMachineBase.h"

#include "engine/framework/sMain.h"

KX_DEFINE_DTI_NAMED(cStateMachineBase::StateBase, "cStateMachineBase::StateBase", KxObject, 0);

void cStateMachineBase::StateBase::changeState(s32 id, f32 blend) {
  if (mpMachine) mpMachine->changeState(id, blend);
}

cStateMachineBase::~cStateMachineBase() {
  // The list points at the states that mStates owns, so it is emptied before they are deleted.
  mActive.clear(true);
  for (u32 i = 0; i < mStates.getCount(); ++i)
    if (StateBase* s = kxCast<StateBase>(mStates.getAt(i))) delete s;
  mStates.clear();
}

bool cStateMachineBase::addState(s32 id, StateBase* state) {
  return state && mStates.add<s32>(id, state);
}

cStateMachineBase::StateBase* cStateMachineBase::findState(s32 id) {
  StateBase* state = kxCast<StateBase>(mStates.pop<s32>(id));
  // The id is stamped on at lookup; setState compares ids to see whether the state is current
  // already.
  if (state) state->mId = id;
  return state;
}

void cStateMachineBase::changeState(s32 id, f32 blend) {
  if (StateBase* state = findState(id)) setState(state, blend);
}

namespace {

// The array keeps its order with the new element first.
bool pushFront(KxArray& list, KxObject* object) {
  // The push adds the place at the end, then the rest moves up by one: a, b with x pushed becomes
  // a, b, x and then x, a, b.
  if (!list.push(object)) return false;
  KxObject** items = list.data();
  for (u32 i = list.length() - 1; i > 0; --i) items[i] = items[i - 1];
  items[0] = object;
  return true;
}

}  // namespace

cStateMachineBase::StateBase* cStateMachineBase::setState(StateBase* state, f32 blend) {
  // Set before any check, so a request that ends up refused also stops the walk in handleEvent.
  mChanged = true;
  if (!state) return nullptr;
  StateBase* old = nullptr;
  if (mActive.length() > 0) {
    old = kxCast<StateBase>(mActive.get(0));
    if (!old || old->getId() == state->getId()) return nullptr;
    mActive.erase(0);
    --mActiveCount;
    if (blend <= 0.0f) {
      old->mpNext = state;
      old->exit();
      old->mpNext = nullptr;
      old->mWeight = 0.0f;
    }
  }
  state->mpOwner = mpOwner;
  state->mpMachine = this;
  state->mStateTime = 0.0f;
  // Blending in from an old state starts at weight 0; an immediate change, or a first state with
  // nothing to blend from, starts at 1.
  state->mWeight = old && blend > 0.0f ? 0.0f : 1.0f;
  if (!pushFront(mActive, state)) {
    // No room for the list: the old state stays current.
    if (old) {
      pushFront(mActive, old);
      ++mActiveCount;
    }
    return nullptr;
  }
  ++mActiveCount;
  state->mStopped = false;
  state->mpPrev = old;
  const bool accepted = state->enter();
  state->mpPrev = nullptr;
  // The answer of enter() counts only when there is an old state to return to; a first state stays
  // even if it returns false.
  if (!old || accepted) return state;
  // Refused: the old state is current again, not entered a second time.
  mActive.erase(0);
  // One state replaces the other, so mActiveCount stays as it is.
  pushFront(mActive, old);
  return nullptr;
}

void cStateMachineBase::update() {
  const sMain* main = sMain::get();
  const f32 delta = main ? main->getDeltaTime() : 0.0f;
  const s32 frame = main ? s32(main->getFrameTimer()) : 0;
  mTime += delta;
  // A state that comes in during this walk is put at index 0, which is already passed, so its
  // first update comes with the next run.
  for (u32 i = 0; i < mActive.length(); ++i) {
    StateBase* s = kxCast<StateBase>(mActive.get(i));
    if (!s || s->mStopped) continue;
    // Time counts once a frame however often the machine runs in it.
    if (s->mLastFrame != frame) {
      s->mStateTime += delta;
      s->mLastFrame = frame;
    }
    s->update();
  }
}

bool cStateMachineBase::handleEvent(s32 a, s32 b) {
  // Cleared before the walk, so that a set flag afterwards means one of the handlers below asked
  // for a change and the list may have a new order.
  mChanged = false;
  for (u32 i = 0; i < mActive.length(); ++i) {
    StateBase* s = kxCast<StateBase>(mActive.get(i));
    if (!s) continue;
    if (s->onEvent(a, b, 0)) return true;
    // A change made by the state ends the walk.
    if (mChanged) return false;
  }
  return false;
}
