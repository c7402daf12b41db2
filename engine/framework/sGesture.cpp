/*
 * Turns platform gesture callbacks into per-frame button-like bits and a list of the fingers on
 * the screen. Callbacks arrive on the platform's main thread through small handle objects and
 * change mPending and the finger list; once a frame, update on the game thread turns mPending into
 * the on, old, trigger, release and change masks. The touch bit may flip only once between two
 * updates, so a touch event that would flip it again waits in a ring queue, with all later touch
 * events behind it, until the next frame. Both sides work under a Guard on the system.
 */
#include "engine/framework/sGesture.h"

#include "engine/core/KxPropertyList.h"
#include "platform/ios/NativeBridge.h"
#include "engine/core/KxSingleton.h"

KX_DEFINE_DTI(sGesture, cSystem, 0);

std::atomic<sGesture*> sGesture::spInstance{nullptr};

namespace {
// Limits the platform's count to what one queue slot can hold, so every loop over touches stays
// inside its array.
u32 touchCount(const NativeGesture::Info* info) {
  return info->num < native::GESTURE_MAX_TOUCHES ? info->num : native::GESTURE_MAX_TOUCHES;
}
KxVector2 positionOf(const NativeGesture::Touch& t) { return KxVector2(f32(t.position.x), f32(t.position.y)); }
}  // namespace

// ---- handles ----

void sGesture::cTouchHandle::began(const NativeGesture::Info* i) {
  // The handles hold no pointer to the system but look it up on each call, so an event that finds
  // no instance is dropped.
  if (sGesture* s = get()) s->onTouchBegan(i);
}
void sGesture::cTouchHandle::moved(const NativeGesture::Info* i) {
  if (sGesture* s = get()) s->onTouchMoved(i);
}
void sGesture::cTouchHandle::ended(const NativeGesture::Info* i) {
  if (sGesture* s = get()) s->onTouchEnded(i);
}
void sGesture::cTouchHandle::cancelled(const NativeGesture::Info* i) {
  if (sGesture* s = get()) s->onTouchCancelled(i);
}
void sGesture::cTapHandle::ended(const NativeGesture::Info* i) {
  if (sGesture* s = get()) s->onTap(i);
}
void sGesture::cDoubleTapHandle::ended(const NativeGesture::Info* i) {
  if (sGesture* s = get()) s->onDoubleTap(i);
}
void sGesture::cTripleTapHandle::ended(const NativeGesture::Info* i) {
  if (sGesture* s = get()) s->onTripleTap(i);
}
void sGesture::cSwipeHandle::ended(const NativeGesture::Info* i) {
  if (sGesture* s = get()) s->onSwipe(i);
}
void sGesture::cRotationHandle::began(const NativeGesture::Info* i) {
  if (sGesture* s = get()) s->onRotationBegan(i);
}
void sGesture::cRotationHandle::moved(const NativeGesture::Info* i) {
  if (sGesture* s = get()) s->onRotationChanged(i);
}
void sGesture::cRotationHandle::ended(const NativeGesture::Info* i) {
  if (sGesture* s = get()) s->onRotationEnded(i);
}
void sGesture::cRotationHandle::cancelled(const NativeGesture::Info* i) {
  if (sGesture* s = get()) s->onRotationCancelled(i);
}
void sGesture::cPinchHandle::began(const NativeGesture::Info* i) {
  if (sGesture* s = get()) s->onPinchBegan(i);
}
void sGesture::cPinchHandle::moved(const NativeGesture::Info* i) {
  if (sGesture* s = get()) s->onPinchChanged(i);
}
void sGesture::cPinchHandle::ended(const NativeGesture::Info* i) {
  if (sGesture* s = get()) s->onPinchEnded(i);
}
void sGesture::cPinchHandle::cancelled(const NativeGesture::Info* i) {
  if (sGesture* s = get()) s->onPinchCancelled(i);
}

// ---- system ----

sGesture::sGesture() {
  // Marks the finger slots as empty. Searches look only at the first mTouchNum entries, so this
  // value matters just to readers of unused slots.
  for (u32 i = 0; i < MAX_FINGERS; ++i) mTouchId[i] = 0xFFFFFFFFu;
  spInstance.store(this, std::memory_order_release);
}

sGesture::~sGesture() {
  // The handles are terminated while the instance is still published, before the pointer is
  // released.
  destroyHandles();
  kxReleaseInstance(spInstance, this);
}

// Takes ownership of the handle in every case: one that the native layer refuses is deleted and
// null comes back; otherwise it joins the list and is freed by destroyHandles.
NativeGesture* sGesture::addHandle(NativeGesture* handle, NativeGesture* dependOn) {
  if (!handle) return nullptr;
  if (!native::gesture::createHandle(handle, dependOn)) {
    delete handle;
    return nullptr;
  }
  // Appended, so that the list keeps the order of registration.
  NativeGesture** link = &mpHandles;
  // Remembers the last node on the way to the end, for the back link of the new one.
  NativeGesture* prev = nullptr;
  while (*link) {
    prev = *link;
    link = &(*link)->mpNext;
  }
  handle->mpPrev = prev;
  handle->mpNext = nullptr;
  *link = handle;
  return handle;
}

void sGesture::destroyHandles() {
  while (NativeGesture* h = mpHandles) {
    // The handle leaves the list before it is terminated and deleted, so the list holds only live
    // handles at each step.
    mpHandles = h->mpNext;
    if (mpHandles) mpHandles->mpPrev = nullptr;
    h->terminate();
    delete h;
  }
}

u32 sGesture::getHandleCount() const {
  u32 n = 0;
  for (const NativeGesture* h = mpHandles; h; h = h->mpNext) ++n;
  return n;
}

// The order is needed: the double tap is created with the triple tap as the gesture it depends on,
// and the single tap with the double. If one of them could not be created, its null result is
// passed on and the next is created without a dependency.
void sGesture::registerHandles() {
  addHandle(new cTouchHandle);
  NativeGesture* triple = addHandle(new cTripleTapHandle);
  NativeGesture* twice = addHandle(new cDoubleTapHandle, triple);
  addHandle(new cTapHandle, twice);
  for (u32 direction : {native::SWIPE_UP, native::SWIPE_DOWN, native::SWIPE_RIGHT, native::SWIPE_LEFT})
    addHandle(new cSwipeHandle(direction));
  addHandle(new cRotationHandle);
  addHandle(new cPinchHandle);
  // Set even if some handles failed, so registration is not tried again on later frames.
  mHandlesRegistered = 1;
}

void sGesture::registerProperties(KxPropertyList* list) {
  constexpr u16 inner = KX_PROP_NO_TABLE | KX_PROP_NO_SAVE;
  // Uses the setter, so that a change in the property list also reaches the native layer.
  list->addAccessor<KX_PROP_U32>("mGestureSet", this, &sGesture::getGestureSet, &sGesture::setGestureSet);
  list->addField<KX_PROP_U32>("On", this, &mOn, inner);
  list->addField<KX_PROP_U32>("Old", this, &mOld, inner);
  list->addField<KX_PROP_U32>("Trg", this, &mTrg, inner);
  list->addField<KX_PROP_U32>("Rel", this, &mRel, inner);
  list->addField<KX_PROP_U32>("Touch Num", this, &mTouchNum, inner);
  list->addField<KX_PROP_VECTOR2>("Touch Pos", this, &mTouchPos[0], inner);
  list->addArray<KX_PROP_U32>("Touch ID", this, &mTouchId[0], MAX_FINGERS, inner);
  list->addField<KX_PROP_U32>("Release Num", this, &mReleaseNum, inner);
  list->addField<KX_PROP_U32>("MultiTouch Release Num", this, &mMultiTouchReleaseNum, inner);
  list->addField<KX_PROP_VECTOR2>("Release Pos", this, &mReleasePos[0], inner);
  cSystem::registerProperties(list);
}

void sGesture::setGestureSet(u32 set) {
  mGestureSet = set;
  native::setGestureSet(set);
}

// Returns the finger's slot, or mTouchNum if the id is not held; callers test the result against
// mTouchNum.
u32 sGesture::findFinger(u32 id) const {
  for (u32 i = 0; i < mTouchNum; ++i)
    if (mTouchId[i] == id) return i;
  return mTouchNum;
}

// ---- callbacks, platform main thread ----

void sGesture::onTouchBegan(const NativeGesture::Info* info) {
  Guard guard(this);
  takeTouch(TOUCH_BEGAN, info);
}

void sGesture::onTouchMoved(const NativeGesture::Info* info) {
  Guard guard(this);
  takeTouch(TOUCH_MOVED, info);
}

void sGesture::onTouchEnded(const NativeGesture::Info* info) {
  Guard guard(this);
  takeTouch(TOUCH_ENDED, info);
}

void sGesture::onTouchCancelled(const NativeGesture::Info* info) {
  Guard guard(this);
  takeTouch(TOUCH_CANCELLED, info);
}

// Predicts whether applyTouch would change the touch bit, without changing anything. The two must
// agree: if the rules there change, this has to change with them, or two flips could fall into one
// frame.
bool sGesture::flipsTouchBit(TouchKind kind, const NativeGesture::Info* info) const {
  const bool on = (mPending & GESTURE_TOUCH) != 0;
  switch (kind) {
    case TOUCH_BEGAN: return !on;
    case TOUCH_CANCELLED: return on;
    case TOUCH_MOVED: return false;
    case TOUCH_ENDED: break;
  }
  if (!on) return false;
  // An end clears the bit only when it takes away the last held finger. With fingers 7 and 9 down,
  // an end for 7 leaves one and returns false; an end listing both returns true. Ids that are not
  // held do not count.
  u32 remaining = mTouchNum;
  for (u32 i = 0, n = touchCount(info); i < n && remaining > 0; ++i) {
    const NativeGesture::Touch& t = info->touches[i];
    if (t.touch_phase != native::TOUCH_PHASE_ENDED && t.touch_phase != native::TOUCH_PHASE_CANCELLED) continue;
    if (findFinger(t.touch_id) < mTouchNum) --remaining;
  }
  return remaining == 0;
}

void sGesture::takeTouch(TouchKind kind, const NativeGesture::Info* info) {
  // Applied directly only if nothing is waiting, so that events keep their order, and if it would
  // not be the second flip of this frame. For a quick tap, the begin is applied and the end is
  // queued. The next update reports the touch as on and triggered, and the one after applies the
  // end and reports the release.
  if (mTouchQueueCount == 0 && !(mTouchBitChanged && flipsTouchBit(kind, info))) {
    applyTouch(kind, info);
    return;
  }
  const u32 n = touchCount(info);
  // A move does not flip the bit, so it gets this far only when the queue holds something, and the
  // count - 1 below cannot wrap around. Folding keeps a long drag from filling the queue.
  if (kind == TOUCH_MOVED) {
    // Moves after a held event fold into a move at the queue's end.
    QueuedTouch& last = mTouchQueue[(mTouchQueueHead + mTouchQueueCount - 1) % TOUCH_QUEUE_SIZE];
    if (last.kind == TOUCH_MOVED) {
      for (u32 i = 0; i < n; ++i) {
        u32 k = 0;
        while (k < last.num && last.touches[k].touch_id != info->touches[i].touch_id) ++k;
        if (k == last.num) {
          // The move's slot is full, so a further finger is left out, while fingers already in it
          // still get their new position.
          if (last.num == native::GESTURE_MAX_TOUCHES) continue;
          ++last.num;
        }
        // The later touch replaces the earlier one for the same finger; only the newest position
        // is kept.
        last.touches[k] = info->touches[i];
      }
      return;
    }
  }
  // A full queue gives up its oldest event rather than the newest.
  if (mTouchQueueCount == TOUCH_QUEUE_SIZE) {
    QueuedTouch& oldest = mTouchQueue[mTouchQueueHead];
    // Points into the oldest slot, so it has to be applied before that slot is reused: in a full
    // ring, the next free slot is this very one. This path does not wait for the frame, so here
    // the bit can flip a second time.
    const NativeGesture::Info held = infoOf(oldest);
    applyTouch(oldest.kind, &held);
    mTouchQueueHead = (mTouchQueueHead + 1) % TOUCH_QUEUE_SIZE;
    --mTouchQueueCount;
  }
  QueuedTouch& q = mTouchQueue[(mTouchQueueHead + mTouchQueueCount) % TOUCH_QUEUE_SIZE];
  q.kind = kind;
  q.num = n;
  // The touches are copied into the slot, because the event is applied after this callback has
  // returned.
  for (u32 i = 0; i < n; ++i) q.touches[i] = info->touches[i];
  ++mTouchQueueCount;
}

// Wraps a slot as an event without copying its touches, so the result is valid only until the slot
// is written again.
NativeGesture::Info sGesture::infoOf(QueuedTouch& q) {
  NativeGesture::Info info{};
  info.num = q.num;
  info.touches = q.touches;
  return info;
}

// Applies waiting events in order and stops before the one that would flip the touch bit a second
// time. That event and those behind it stay queued.
void sGesture::drainTouches() {
  while (mTouchQueueCount > 0) {
    QueuedTouch& q = mTouchQueue[mTouchQueueHead];
    const NativeGesture::Info info = infoOf(q);
    if (mTouchBitChanged && flipsTouchBit(q.kind, &info)) return;  // for the next frame
    applyTouch(q.kind, &info);
    mTouchQueueHead = (mTouchQueueHead + 1) % TOUCH_QUEUE_SIZE;
    --mTouchQueueCount;
  }
}

void sGesture::applyTouch(TouchKind kind, const NativeGesture::Info* info) {
  // Kept for comparison at the end, where a changed bit is noted for this frame.
  const u32 before = mPending & GESTURE_TOUCH;
  const u32 n = touchCount(info);
  switch (kind) {
    case TOUCH_BEGAN:
      // Set even if no touch in the event is in its began phase; flipsTouchBit counts on this.
      mPending |= GESTURE_TOUCH;
      for (u32 i = 0; i < n; ++i) {
        const NativeGesture::Touch& t = info->touches[i];
        if (t.touch_phase != native::TOUCH_PHASE_BEGAN) continue;
        const u32 f = findFinger(t.touch_id);
        if (f < mTouchNum) {
          // A finger that is already listed keeps its slot and only moves.
          mTouchPos[f] = positionOf(t);
          continue;
        }
        // A full list means ends were lost (the set changed while fingers
        // were down): the oldest finger gives way so the list never overflows.
        if (mTouchNum == MAX_FINGERS) {
          for (u32 k = 1; k < MAX_FINGERS; ++k) {
            mTouchPos[k - 1] = mTouchPos[k];
            mTouchId[k - 1] = mTouchId[k];
          }
          --mTouchNum;
        }
        mTouchPos[mTouchNum] = positionOf(t);
        mTouchId[mTouchNum] = t.touch_id;
        ++mTouchNum;
      }
      break;
    case TOUCH_MOVED:
      if (mTouchNum == 0) break;
      for (u32 i = 0; i < n; ++i) {
        const NativeGesture::Touch& t = info->touches[i];
        if (t.touch_phase != native::TOUCH_PHASE_MOVED) continue;
        const u32 f = findFinger(t.touch_id);
        if (f < mTouchNum) mTouchPos[f] = positionOf(t);
      }
      break;
    case TOUCH_ENDED:
      // Restarts with each end event, while mMultiTouchReleaseNum keeps counting until the next
      // update.
      mReleaseNum = 0;
      for (u32 i = 0; i < n; ++i) {
        const NativeGesture::Touch& t = info->touches[i];
        if (t.touch_phase != native::TOUCH_PHASE_ENDED && t.touch_phase != native::TOUCH_PHASE_CANCELLED) continue;
        // Release positions are stored in the order of the releases and wrap around after
        // MAX_FINGERS.
        mReleasePos[mMultiTouchReleaseNum % MAX_FINGERS] = positionOf(t);
        ++mReleaseNum;
        ++mMultiTouchReleaseNum;
        const u32 f = findFinger(t.touch_id);
        if (f < mTouchNum) {
          // Closing the gap keeps the remaining fingers in the order in which they went down, so
          // slot 0 holds the oldest.
          for (u32 k = f + 1; k < mTouchNum; ++k) {
            mTouchPos[k - 1] = mTouchPos[k];
            mTouchId[k - 1] = mTouchId[k];
          }
          --mTouchNum;
        }
      }
      // The plain release count stays at zero until the last finger is up. If two fingers lift one
      // after the other within a frame, it reads 0 and then 1, while the multi-touch count reads 1
      // and then 2.
      if (mTouchNum > 0)
        mReleaseNum = 0;
      else
        mPending &= ~u32(GESTURE_TOUCH);
      break;
    case TOUCH_CANCELLED:
      mPending &= ~u32(GESTURE_TOUCH);
      // A cancel drops all fingers at once and records no release position or count.
      mTouchNum = 0;
      break;
  }
  if ((mPending & GESTURE_TOUCH) != before) mTouchBitChanged = true;
}

void sGesture::onTap(const NativeGesture::Info*) {
  Guard guard(this);
  // Tap bits have no end event to clear them; update takes them out of mPending if they are not
  // part of GESTURE_KEPT.
  mPending |= GESTURE_TAP;
}

void sGesture::onDoubleTap(const NativeGesture::Info*) {
  Guard guard(this);
  mPending |= GESTURE_DOUBLE_TAP;
}

void sGesture::onTripleTap(const NativeGesture::Info*) {
  Guard guard(this);
  mPending |= GESTURE_TRIPLE_TAP;
}

void sGesture::onSwipe(const NativeGesture::Info* info) {
  Guard guard(this);
  // An event without touches gives direction 0, but the swipe bit is still set.
  mSwipeDirection = info->num >= 1 ? u32(info->swipe_dir) : 0;
  mPending |= GESTURE_SWIPE;
}

void sGesture::onRotationBegan(const NativeGesture::Info*) {
  Guard guard(this);
  // Rotation and pinch set their bit at the beginning and clear it when they end or are cancelled,
  // so between updates mPending shows whether one is in progress.
  mPending |= GESTURE_ROTATION;
}

void sGesture::onRotationChanged(const NativeGesture::Info*) {}

void sGesture::onRotationEnded(const NativeGesture::Info*) {
  Guard guard(this);
  mPending &= ~u32(GESTURE_ROTATION);
}

void sGesture::onRotationCancelled(const NativeGesture::Info*) {
  Guard guard(this);
  mPending &= ~u32(GESTURE_ROTATION);
}

void sGesture::onPinchBegan(const NativeGesture::Info*) {
  Guard guard(this);
  mPending |= GESTURE_PINCH;
}

void sGesture::onPinchChanged(const NativeGesture::Info*) {}

void sGesture::onPinchEnded(const NativeGesture::Info*) {
  Guard guard(this);
  mPending &= ~u32(GESTURE_PINCH);
}

void sGesture::onPinchCancelled(const NativeGesture::Info*) {
  Guard guard(this);
  mPending &= ~u32(GESTURE_PINCH);
}

// ---- frame, game thread ----

void sGesture::update() {
  Guard guard(this);
  if (!mHandlesRegistered) registerHandles();
  // Has to come before mPending is published, so that events held over from the last frame count
  // in this one. The changed flag is still set if a callback has flipped the bit since the last
  // update, and it then holds back a second flip.
  drainTouches();
  mReleaseNum = 0;
  mMultiTouchReleaseNum = 0;
  // The previous state must be saved before the new one replaces it, since the masks below compare
  // the two.
  mOld = mOn;
  mOn = mPending;
  // Bits outside GESTURE_KEPT last for a single frame; the kept ones stay until a callback clears
  // them.
  mPending &= GESTURE_KEPT;
  mChg = mOld ^ mOn;
  // Newly set bits are triggers and newly cleared bits are releases. Going from 0b011 to 0b110
  // gives trigger 0b100, release 0b001 and change 0b101.
  mTrg = mOn & ~mOld;
  mRel = mOld & ~mOn;
  // Cleared last, which lets the next event flip the bit again.
  mTouchBitChanged = false;  // this frame has seen it
}

u32 sGesture::getOn() {
  Guard guard(this);
  return mOn;
}
u32 sGesture::getOld() {
  Guard guard(this);
  return mOld;
}
u32 sGesture::getTrg() {
  Guard guard(this);
  return mTrg;
}
u32 sGesture::getRel() {
  Guard guard(this);
  return mRel;
}
u32 sGesture::getChg() {
  Guard guard(this);
  return mChg;
}
// The finger list is live: callbacks change it between updates, whereas the masks above change
// only in update.
u32 sGesture::getTouchNum() {
  Guard guard(this);
  return mTouchNum;
}
KxVector2 sGesture::getTouchPos(u32 index) {
  Guard guard(this);
  // The index wraps instead of running past the array. A slot at or beyond the touch count holds
  // an old position, so the count should be read first.
  return mTouchPos[index % MAX_FINGERS];
}
u32 sGesture::getTouchId(u32 index) {
  Guard guard(this);
  return mTouchId[index % MAX_FINGERS];
}
u32 sGesture::getReleaseNum() {
  Guard guard(this);
  return mReleaseNum;
}
u32 sGesture::getMultiTouchReleaseNum() {
  Guard guard(this);
  return mMultiTouchReleaseNum;
}
KxVector2 sGesture::getReleasePos(u32 index) {
  Guard guard(this);
  return mReleasePos[index % MAX_FINGERS];
}
u32 sGesture::getSwipeDirection() {
  Guard guard(this);
  return mSwipeDirection;
}
