/*
 * Turns touches, ready-made gestures and keys into state that can be polled: a packed position, a
 * tap state, a pinch step, key words and a ring of tap events. Touches go to the recognisers first
 * and then to the handler of the gesture set in force, while ready-made gestures go to the
 * recognisers alone. Requests such as gesture registration, a change of set, a new scale or an
 * alert are just noted when made. They are carried out by runMainThreadWork, which each tick,
 * touch or gesture runs first. Recognisers and handles are used under one dispatch lock, and the
 * request queue has its own mutex.
 */
#include "platform/ios/MovieView.h"
#include "platform/ios/iOSView.h"

#include <GLES2/gl2.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "engine/core/KxDebugReport.h"
#include "platform/ios/iOSAppDelegate.h"
#include "platform/ios/iOSGestureHandle.h"
#include "platform/ios/iOSWindow.h"

std::atomic<iOSView*> iOSView::spMainView{nullptr};

namespace {

// Handles waiting for the main thread, and the main view they go to. A
// handle is queued at most once; the queue holds a reference to it.
std::mutex sQueueMutex;
// The list is threaded through the handles' own mpNextPending, so posting allocates nothing, but a
// handle can stand in it just once.
iOSGestureHandle* sQueueHead = nullptr;
iOSView* sQueueView = nullptr;

using native::truncateToS32;

// x takes the low half and y the high half. Going through u32 stops a negative x from spilling its
// sign into y: (-1, 2) packs to 0x00000002FFFFFFFF.
u64 packPosition(f64 x, f64 y) {
  return u64(u32(truncateToS32(x))) | (u64(u32(truncateToS32(y))) << 32);
}

}  // namespace

// ---- touch event ring ----

iOSTouchEventBuffer* iOSTouchEventBuffer::create() {
  // Returns null when either allocation fails, with nothing left allocated. The view can live
  // without a ring, since pushTouchEvent then drops its entries.
  auto* ring = static_cast<iOSTouchEventBuffer*>(std::malloc(sizeof(iOSTouchEventBuffer)));
  if (!ring) return nullptr;
  auto* entries = static_cast<iOSTouchEvent*>(std::calloc(CAPACITY, sizeof(iOSTouchEvent)));
  if (!entries) {
    std::free(ring);
    return nullptr;
  }
  // malloc gives raw memory, so the atomics have to be constructed in place before use; destroy
  // runs the destructor by hand to match.
  new (ring) iOSTouchEventBuffer{CAPACITY, {0}, entries, {0}, {0}};
  return ring;
}

void iOSTouchEventBuffer::destroy(iOSTouchEventBuffer* ring) {
  if (!ring) return;
  std::free(ring->entries);
  ring->~iOSTouchEventBuffer();
  std::free(ring);
}

u32 iOSTouchEventBuffer::push(const iOSTouchEvent& entry) {
  // Fullness is decided once, here. A full ring moves its read index on and keeps its count, while
  // any other push adds one to the count.
  const bool full = count.load(std::memory_order_acquire) == capacity;
  if (full) {
    // The oldest entry gives way.
    u32 r = readIndex.load(std::memory_order_acquire);
    while (!readIndex.compare_exchange_weak(r, (r + 1) % capacity, std::memory_order_acq_rel)) {
    }
  }
  u32 w = writeIndex.load(std::memory_order_acquire);
  while (!writeIndex.compare_exchange_weak(w, (w + 1) % capacity, std::memory_order_acq_rel)) {
  }
  // writeIndex names the slot last written, not the next free one, so the first entry of a new
  // ring goes into slot 1 and slot 0 is reached after a wrap.
  entries[(w + 1) % capacity] = entry;
  if (!full) {
    u32 n = count.load(std::memory_order_acquire);
    while (!count.compare_exchange_weak(n, n + 1, std::memory_order_acq_rel)) {
    }
  }
  return count.load(std::memory_order_acquire);
}

// One lock shared by all views. It must be recursive: dispatchTouches, advanceTime and
// recognizeGesture hold it while calling runMainThreadWork, which takes it again.
std::recursive_mutex& iOSView::dispatchLock() {
  static std::recursive_mutex lock;
  return lock;
}

iOSView::iOSView(f64 screenWidth, f64 screenHeight, f32 contentScale)
    : mLongSingleTap(iOSGestureRecognizer::LONG_PRESS, &iOSView::handleLongSingleTapFrom, this),
      mLongDoubleTap(iOSGestureRecognizer::LONG_PRESS, &iOSView::handleLongDoubleTapFrom, this),
      mDoubleTap(iOSGestureRecognizer::TAP, &iOSView::handleDoubleTapFrom, this),
      mTripleTap(iOSGestureRecognizer::TAP, &iOSView::handleTripleTapFrom, this),
      mPinch(iOSGestureRecognizer::PINCH, &iOSView::handlePinchFrom, this),
      mPadTripleTap(iOSGestureRecognizer::TAP, &iOSView::handlePadTripleTapFrom, this) {
  mContentScale.store(contentScale, std::memory_order_release);
  setScreenBounds(screenWidth, screenHeight);  // no drawable yet: the bounds and the view rectangle only
  mpTouchEventBuffer = iOSTouchEventBuffer::create();
  createGestureRecognizer();
  // The virtual pad starts with every control disabled and no owners.
  mGestureSet.store(0, std::memory_order_release);
  // 0 differs from the 1 applied just below. Were it 1 already, applyGestureSet would return early
  // and leave the recognisers' enabled flags unset.
  mAppliedGestureSet = 0;
  setGestureSet(1);
  applyGestureSet(1);

  std::lock_guard<std::mutex> guard(sQueueMutex);
  iOSView* none = nullptr;
  // The first view made becomes the main view and is the one that serves the queue. A later view
  // leaves both as they are while the first lives.
  if (spMainView.compare_exchange_strong(none, this, std::memory_order_acq_rel)) sQueueView = this;
}

// The caller owns the view it gets. Null means there was no window or the drawable could not be
// created, and in the second case the view is already deleted again.
iOSView* iOSView::initMainViewWithWindow(iOSWindow* window, f32 scale) {
  if (!window) return nullptr;
  auto* view = new iOSView(window->getScreenWidth(), window->getScreenHeight(), scale);
  s32 width = 0, height = 0;
  view->getViewSize(&width, &height);
  if (!view->mGL.create(window, width, height)) {
    delete view;
    return nullptr;
  }
  return view;
}

// Can be called more than once: the pointer is cleared and destroy accepts null.
void iOSView::cleanUp() {
  iOSTouchEventBuffer::destroy(mpTouchEventBuffer);
  mpTouchEventBuffer = nullptr;
}

iOSView::~iOSView() {
  cleanUp();
  mGL.destroy();
  std::lock_guard<std::recursive_mutex> dispatch(dispatchLock());
  iOSGestureHandle* pending = nullptr;
  {
    std::lock_guard<std::mutex> guard(sQueueMutex);
    if (sQueueView == this) {
      // With no queue view, later posts return without queueing, so nothing can join the list
      // after it is detached here.
      sQueueView = nullptr;
      pending = sQueueHead;
      sQueueHead = nullptr;
      spMainView.store(nullptr, std::memory_order_release);
    }
  }
  // Requests nobody will serve: drop them with their references.
  while (pending) {
    // The link is read first, because the release below may drop the handle's last reference.
    iOSGestureHandle* next = pending->mpNextPending;
    {
      std::lock_guard<std::mutex> guard(sQueueMutex);
      pending->mQueued = false;
      pending->mpNextPending = nullptr;
    }
    pending->release();
    pending = next;
  }
  while (mUserTouchCount || mUserGestureCount) {
    // Taken from the end of its list, so that nothing has to be shifted. Each unregisterGesture
    // shortens one of the lists, which is what ends the loop.
    iOSGestureHandle* h = mUserGestureCount ? mUserGesture[mUserGestureCount - 1] : mUserTouch[mUserTouchCount - 1];
    unregisterGesture(h);
  }
}

void iOSView::getViewSize(s32* width, s32* height) const {
  if (width) *width = mWidth.load(std::memory_order_acquire);
  if (height) *height = mHeight.load(std::memory_order_acquire);
}

// The size in pixels follows from the bounds in points and the scale: 375 x 667 points at scale 2
// give 750 x 1334. It has to run after a change to either.
void iOSView::updateViewRect() {
  const f64 scale = f64(mContentScale.load(std::memory_order_acquire));
  mWidth.store(truncateToS32(mScreenWidth.load(std::memory_order_acquire) * scale), std::memory_order_release);
  mHeight.store(truncateToS32(mScreenHeight.load(std::memory_order_acquire) * scale), std::memory_order_release);
}

// The new pixel size shows at once, but the drawable follows later: the flag leaves the resize to
// the next main-thread work, so no GL call is made here.
void iOSView::setContentScale(f32 scale) {
  mContentScale.store(scale, std::memory_order_release);
  updateViewRect();
  if (mGL.isCreated()) mResizePending.store(true, std::memory_order_release);
}

void iOSView::setScreenBounds(f64 width, f64 height) {
  // Bounds are kept in portrait whichever way they come: 667 x 375 is stored as 375 x 667.
  // convertViewPosition builds on this and turns positions by the device orientation.
  if (width > height) {
    const f64 t = width;
    width = height;
    height = t;
  }
  mScreenWidth.store(width, std::memory_order_release);
  mScreenHeight.store(height, std::memory_order_release);
  updateViewRect();
  if (mGL.isCreated()) setContentScaleMainThread();
}

// The renderer lets go of its display buffer, the drawable takes the new
// size, and the renderer builds its buffer again from it.
void iOSView::setContentScaleMainThread() {
  // Cleared before the size is read. A scale set during the resize raises the flag again and gets
  // a resize of its own; clearing it at the end would lose that one.
  mResizePending.store(false, std::memory_order_release);
  if (!mGL.setGLContext()) return;
  iOSAppProcedureSlots* procedure = iOSAppDelegate::getAppProcedure();
  if (procedure) procedure->willResizeDrawable();
  s32 width = 0, height = 0;
  getViewSize(&width, &height);
  mGL.setDrawableSize(width, height);
  // A render buffer still bound gets its storage again at the new size.
  GLint bound = 0;
  glGetIntegerv(GL_RENDERBUFFER_BINDING, &bound);
  if (bound != 0 && !mGL.initBackbufferStorage()) mResetRenderbufferStorage = false;
  if (procedure) procedure->didResizeDrawable();
}

// ---- recognisers and gesture sets ----

void iOSView::createGestureRecognizer() {
  // Builds a chain of waiting: the pinch waits for the double tap to fail, that for the triple
  // tap, that for the long press after one tap, and that for the plain long press. A gesture that
  // could still grow into another therefore doesn't fire early. The pad's triple tap stays outside
  // the chain, as it belongs to another gesture set.
  mLongSingleTap.minimumPressDuration = 1.0;
  mLongDoubleTap.numberOfTapsRequired = 1;
  mLongDoubleTap.minimumPressDuration = 1.0;
  mLongDoubleTap.requireGestureRecognizerToFail(&mLongSingleTap);
  mTripleTap.numberOfTapsRequired = 3;
  mTripleTap.requireGestureRecognizerToFail(&mLongDoubleTap);
  mDoubleTap.numberOfTapsRequired = 2;
  mDoubleTap.requireGestureRecognizerToFail(&mTripleTap);
  mPinch.requireGestureRecognizerToFail(&mDoubleTap);
  for (iOSGestureRecognizer* r : {&mLongSingleTap, &mLongDoubleTap, &mDoubleTap, &mTripleTap, &mPinch}) {
    // Recognition must not hold back or cancel the view's own touches, because the gesture sets'
    // handlers work from the same events.
    r->delaysTouchesEnded = false;
    r->cancelsTouchesInView = false;
    addGestureRecognizer(r);
  }
  mPadTripleTap.numberOfTapsRequired = 3;
  mPadTripleTap.delaysTouchesEnded = false;
  mPadTripleTap.cancelsTouchesInView = false;
  addGestureRecognizer(&mPadTripleTap);
}

// Adding a recogniser twice succeeds and changes nothing. The limit matters beyond this list: the
// dispatch functions copy it into local arrays of MAX_RECOGNIZERS.
bool iOSView::addGestureRecognizer(iOSGestureRecognizer* r) {
  if (!r) return false;
  for (u32 i = 0; i < mRecognizerCount; ++i)
    if (mRecognizer[i] == r) return true;
  if (mRecognizerCount == MAX_RECOGNIZERS) {
    nativeReportError("iOSView: too many gesture recognisers.");
    return false;
  }
  mRecognizer[mRecognizerCount++] = r;
  return true;
}

void iOSView::removeGestureRecognizer(iOSGestureRecognizer* r) {
  for (u32 i = 0; i < mRecognizerCount; ++i) {
    if (mRecognizer[i] != r) continue;
    // Shifting keeps the order of the others, which is the order in which they see touches.
    for (u32 j = i + 1; j < mRecognizerCount; ++j) mRecognizer[j - 1] = mRecognizer[j];
    mRecognizer[--mRecognizerCount] = nullptr;
    return;
  }
}

// Just records the wish. Until the next main-thread work getGestureSet can differ from
// mAppliedGestureSet, and touches go by the applied one.
void iOSView::setGestureSet(s32 set) { mGestureSet.store(set, std::memory_order_release); }

void iOSView::applyGestureSet(s32 set) {
  // Nothing is switched when the set stays the same, so a recogniser registered in the meantime
  // gets its enabled flag from registerGesture instead.
  if (set == mAppliedGestureSet) return;
  mAppliedGestureSet = set;
  switch (set) {
    case 1:
      enablePadGesture(false);
      enableUserGesture(false);
      enableDefaultGesture(true);
      break;
    case 2:
      enableDefaultGesture(false);
      enableUserGesture(false);
      enablePadGesture(true);
      break;
    case 3:
      enableDefaultGesture(false);
      enablePadGesture(false);
      enableUserGesture(true);
      break;
    default:
      // An unknown set turns all three groups off, and dispatchTouches then hands the touches to
      // no handler.
      enableDefaultGesture(false);
      enablePadGesture(false);
      enableUserGesture(false);
      break;
  }
}

void iOSView::enableDefaultGesture(bool on) {
  for (iOSGestureRecognizer* r : {&mLongSingleTap, &mLongDoubleTap, &mDoubleTap, &mTripleTap, &mPinch})
    r->setEnabled(on);
}

void iOSView::enablePadGesture(bool on) { mPadTripleTap.setEnabled(on); }

void iOSView::enableUserGesture(bool on) {
  // A handle may have no recogniser and is then skipped; dispatchTouches still reaches it in set
  // 3.
  for (u32 i = 0; i < mUserGestureCount; ++i)
    if (iOSGestureRecognizer* r = mUserGesture[i]->getRecognizer()) r->setEnabled(on);
}

// ---- main-thread work ----

void iOSView::postRegister(iOSGestureHandle* handle) {
  std::lock_guard<std::mutex> guard(sQueueMutex);
  // Without a main view nobody would serve the request, so it is dropped and no reference is
  // taken.
  if (!sQueueView) return;
  // The latest wish wins. A handle posted to register and then to unregister before it is served
  // stays queued once with the wish false, and if it was never registered, serving it does
  // nothing.
  handle->mWantRegistered = true;
  if (handle->mQueued) return;
  handle->mQueued = true;
  handle->retain();
  handle->mpNextPending = sQueueHead;
  sQueueHead = handle;
}

void iOSView::postUnregister(iOSGestureHandle* handle) {
  std::lock_guard<std::mutex> guard(sQueueMutex);
  // Written before the test for a queue view, so the wish is withdrawn even when nothing can be
  // queued.
  handle->mWantRegistered = false;
  if (!sQueueView || handle->mQueued) return;
  handle->mQueued = true;
  handle->retain();
  handle->mpNextPending = sQueueHead;
  sQueueHead = handle;
}

// The order counts: handles first, then the gesture set, so that a change of set also reaches
// recognisers registered in this same run. The resize and the alert come last.
void iOSView::runMainThreadWork() {
  std::lock_guard<std::recursive_mutex> dispatch(dispatchLock());
  iOSGestureHandle* list = nullptr;
  {
    // The queue's mutex is held just to detach the list. Registering below runs without it, so
    // other threads can go on posting.
    std::lock_guard<std::mutex> guard(sQueueMutex);
    if (sQueueView == this) {
      // Posted newest first; served oldest first.
      while (sQueueHead) {
        iOSGestureHandle* h = sQueueHead;
        sQueueHead = h->mpNextPending;
        h->mpNextPending = list;
        list = h;
      }
    }
  }
  while (list) {
    iOSGestureHandle* h = list;
    bool want;
    {
      std::lock_guard<std::mutex> guard(sQueueMutex);
      // The link must be taken before mQueued is cleared, and both under the mutex: once the flag
      // is down another thread may queue the handle again and overwrite mpNextPending.
      list = h->mpNextPending;
      h->mpNextPending = nullptr;
      h->mQueued = false;
      want = h->mWantRegistered;
    }
    if (want && !h->mpView)
      registerGesture(h);
    else if (!want && h->mpView == this)
      unregisterGesture(h);
    // Gives back the queue's reference. A registered handle lives on through the one that
    // registerGesture took.
    h->release();
  }
  applyGestureSet(getGestureSet());
  if (mResizePending.load(std::memory_order_acquire)) setContentScaleMainThread();
  if (mAlertPending.load(std::memory_order_acquire)) openAlertMainThread();
}

void iOSView::registerGesture(iOSGestureHandle* handle) {
  // A handle belongs to one view at a time, and mpView marks it as taken.
  if (!handle || handle->mpView) return;
  iOSGestureRecognizer* r = handle->getRecognizer();
  // Handles with a recogniser, or of a type other than plain touch, go into the gesture list; the
  // rest go into the touch list, which dispatchTouches serves first.
  if (r || handle->getType() != native::GESTURE_TOUCH) {
    if (mUserGestureCount == MAX_HANDLES) {
      nativeReportError("iOSView: too many gesture handles.");
      return;
    }
    handle->adjustSwipeGestureDeviceOrientation(native::getDeviceOrientation());
    // Tried before the handle is stored, so that a full recogniser list leaves the handle
    // unregistered with no reference taken.
    if (r && !addGestureRecognizer(r)) return;
    mUserGesture[mUserGestureCount++] = handle;
  } else {
    if (mUserTouchCount == MAX_HANDLES) {
      nativeReportError("iOSView: too many touch handles.");
      return;
    }
    mUserTouch[mUserTouchCount++] = handle;
  }
  handle->retain();
  handle->mpView = this;
  // User recognisers run in set 3 alone. One registered under another set waits disabled until
  // applyGestureSet turns its group on.
  if (r) r->setEnabled(mAppliedGestureSet == 3);
}

void iOSView::unregisterGesture(iOSGestureHandle* handle) {
  if (!handle || handle->mpView != this) return;
  auto removeFrom = [handle](iOSGestureHandle** list, u32* count) {
    for (u32 i = 0; i < *count; ++i) {
      if (list[i] != handle) continue;
      for (u32 j = i + 1; j < *count; ++j) list[j - 1] = list[j];
      list[--*count] = nullptr;
      return true;
    }
    return false;
  };
  // A handle stands in one of the two lists, so the touch list is searched just when the gesture
  // list didn't have it.
  if (!removeFrom(mUserGesture, &mUserGestureCount)) removeFrom(mUserTouch, &mUserTouchCount);
  if (iOSGestureRecognizer* r = handle->getRecognizer()) {
    r->setEnabled(false);
    removeGestureRecognizer(r);
  }
  handle->mpView = nullptr;
  // Must come last: this returns the registration's reference, and the handle may not outlive it.
  handle->release();
}

void iOSView::changeSwipeGestureDirection(s32 orientation) {
  std::lock_guard<std::recursive_mutex> dispatch(dispatchLock());
  // registerGesture sets the orientation once, so handles already registered need this call after
  // the device turns.
  for (u32 i = 0; i < mUserGestureCount; ++i) mUserGesture[i]->adjustSwipeGestureDeviceOrientation(orientation);
}

// ---- positions ----

void iOSView::convertViewPosition(f64 x, f64 y, f64* outX, f64* outY) const {
  const f64 w = f64(mWidth.load(std::memory_order_acquire));
  const f64 h = f64(mHeight.load(std::memory_order_acquire));
  f64 gx = x, gy = y;
  // Turns a portrait pixel into game orientation. In a 750 x 1334 view the point (100, 200) stays
  // as it is for 1, becomes (650, 1134) for 2, (200, 650) for 3 and (1134, 100) for 4. An unknown
  // orientation is reported and leaves the point unturned.
  switch (native::getDeviceOrientation()) {
    case 1: break;
    case 2:
      gx = w - x;
      gy = h - y;
      break;
    case 3:
      gx = y;
      gy = w - x;
      break;
    case 4:
      gx = h - y;
      gy = x;
      break;
    default: nativeReportError("Logical error."); break;
  }
  if (outX) *outX = gx;
  if (outY) *outY = gy;
}

void iOSView::convertTouch(const iOSTouch& touch, f64* outX, f64* outY) const {
  // Touches come in points, while convertViewPosition subtracts from a size in pixels, so the
  // scale has to go in first.
  const f64 scale = f64(getContentScale());
  convertViewPosition(touch.x * scale, touch.y * scale, outX, outY);
}

void iOSView::storeTouchPosition(f64 x, f64 y) {
  // One 64-bit store, so that a reader on another thread can't get the x of one touch with the y
  // of another.
  mTouchPosition.store(packPosition(x, y), std::memory_order_release);
}

void iOSView::storeRecognizerPosition(const iOSGestureRecognizer* r) {
  f64 x, y;
  const f64 scale = f64(getContentScale());
  convertViewPosition(r->getLocationX() * scale, r->getLocationY() * scale, &x, &y);
  storeTouchPosition(x, y);
}

void iOSView::getTouchPosition(s32* x, s32* y) const {
  const u64 p = mTouchPosition.load(std::memory_order_acquire);
  if (x) *x = s32(u32(p));
  if (y) *y = s32(u32(p >> 32));
}

void iOSView::getDebugTouchPosition(s32* x, s32* y) const {
  const u64 p = mDebugTouchPosition.load(std::memory_order_acquire);
  if (x) *x = s32(u32(p));
  if (y) *y = s32(u32(p >> 32));
}

// ---- keys ----

void iOSView::setKey(u32 code, bool down) {
  if (code >= 256) return;
  // Code 70 is bit 6 of word 2. Codes from 256 up have no bit in the eight words and were turned
  // away above.
  const u32 bit = 1u << (code % 32);
  if (down) {
    mKeysDown[code / 32].fetch_or(bit, std::memory_order_acq_rel);
    // The second set of bits remembers the press until readKeys takes it. A release clears just
    // the first, so a key tapped between two reads is still seen once.
    mKeysPressed[code / 32].fetch_or(bit, std::memory_order_acq_rel);
  } else {
    mKeysDown[code / 32].fetch_and(~bit, std::memory_order_acq_rel);
  }
}

void iOSView::releaseKeys() {
  // Presses not read yet are kept and appear in the next readKeys.
  for (std::atomic<u32>& w : mKeysDown) w.store(0, std::memory_order_release);
}

void iOSView::readKeys(u32 words[8]) {
  // A key counts if it is held now or went down since the last read. The exchange uses the presses
  // up, so a second reader would miss short taps.
  for (u32 i = 0; i < 8; ++i)
    words[i] = mKeysDown[i].load(std::memory_order_acquire) | mKeysPressed[i].exchange(0, std::memory_order_acq_rel);
}

// ---- touches ----

void iOSView::touchesBegan(const iOSTouch* t, u32 n, f64 ts) { dispatchTouches(PHASE_BEGAN, t, n, ts); }
void iOSView::touchesMoved(const iOSTouch* t, u32 n, f64 ts) { dispatchTouches(PHASE_MOVED, t, n, ts); }
void iOSView::touchesEnded(const iOSTouch* t, u32 n, f64 ts) { dispatchTouches(PHASE_ENDED, t, n, ts); }
void iOSView::touchesCancelled(const iOSTouch* t, u32 n, f64 ts) { dispatchTouches(PHASE_CANCELLED, t, n, ts); }

// A time from before the latest event counts as the latest, so that the
// recognisers' clock only runs forward.
f64 iOSView::takeTime(f64 timestamp) {
  // The first test is false for NaN, which would otherwise have no place in the clock's order.
  if (timestamp == timestamp && timestamp > mNow) mNow = timestamp;
  return mNow;
}

void iOSView::advanceTime(f64 timestamp) {
  std::lock_guard<std::recursive_mutex> dispatch(dispatchLock());
  // Runs on each tick, so requests are served even when no finger touches the screen.
  runMainThreadWork();
  const f64 now = takeTime(timestamp);
  iOSGestureRecognizer* list[MAX_RECOGNIZERS];
  const u32 n = mRecognizerCount;
  for (u32 i = 0; i < n; ++i) list[i] = mRecognizer[i];
  for (u32 i = 0; i < n; ++i) list[i]->advanceTime(now);
}

void iOSView::dispatchTouches(Phase phase, const iOSTouch* touches, u32 count, f64 timestamp) {
  std::lock_guard<std::recursive_mutex> dispatch(dispatchLock());
  // Comes before the check for touches, so that an event with none still serves the requests, and
  // a new gesture set already applies to this event.
  runMainThreadWork();
  if (!touches || count == 0) return;
  // A shown movie view lies over this one and takes its touches.
  if (MovieView::takeTouches(phase == PHASE_BEGAN, phase == PHASE_ENDED, count)) return;
  const f64 now = takeTime(timestamp);
  // The recognisers see the touches before the view does, as on the phone;
  // disabled ones ignore them. Their actions never change the list
  // (registrations wait for the main-thread work), but a copy keeps the walk
  // independent of them.
  {
    iOSGestureRecognizer* list[MAX_RECOGNIZERS];
    const u32 n = mRecognizerCount;
    for (u32 i = 0; i < n; ++i) list[i] = mRecognizer[i];
    for (u32 i = 0; i < n; ++i) {
      switch (phase) {
        case PHASE_BEGAN: list[i]->touchesBegan(touches, count, now); break;
        case PHASE_MOVED: list[i]->touchesMoved(touches, count, now); break;
        case PHASE_ENDED: list[i]->touchesEnded(touches, count, now); break;
        case PHASE_CANCELLED: list[i]->touchesCancelled(touches, count, now); break;
      }
    }
  }
  // The debug position and state follow the first touch of the event in any gesture set, whereas
  // storeTouchPosition is not reached from here in set 2 or 3.
  if (phase != PHASE_MOVED) {
    f64 x, y;
    convertTouch(touches[0], &x, &y);
    mDebugTouchPosition.store(packPosition(x, y), std::memory_order_release);
    mDebugTapState.store(phase == PHASE_BEGAN ? 0 : 4, std::memory_order_release);
  }
  switch (mAppliedGestureSet) {
    case 3: {
      // Plain touch handles first, then the handles with a recogniser, so
      // that their touch lists are those of the latest event.
      for (u32 pass = 0; pass < 2; ++pass) {
        iOSGestureHandle* const* list = pass == 0 ? mUserTouch : mUserGesture;
        const u32 n = pass == 0 ? mUserTouchCount : mUserGestureCount;
        for (u32 i = 0; i < n; ++i) {
          switch (phase) {
            case PHASE_BEGAN: list[i]->touchesBegan(touches, count, *this); break;
            case PHASE_MOVED: list[i]->touchesMoved(touches, count, *this); break;
            case PHASE_ENDED: list[i]->touchesEnded(touches, count, *this); break;
            case PHASE_CANCELLED: list[i]->touchesCancelled(touches, count, *this); break;
          }
        }
      }
      break;
    }
    case 2:
      switch (phase) {
        case PHASE_BEGAN: mPadMode.padModeTouchesBegan(touches, count, *this); break;
        case PHASE_MOVED: mPadMode.padModeTouchesMoved(touches, count, *this); break;
        default: mPadMode.padModeTouchesEnded(touches, count, *this); break;  // a cancel ends the touch
      }
      break;
    case 1: defaultTouches(phase, touches, count); break;
    default: break;
  }
}

void iOSView::defaultTouches(Phase phase, const iOSTouch* touches, u32) {
  f64 x, y;
  // Just the event's first touch counts, and dispatchTouches has made sure there is one.
  convertTouch(touches[0], &x, &y);
  storeTouchPosition(x, y);
  if (phase == PHASE_BEGAN) {
    // The recognisers have seen this event already, so a press starts at 0 here and a long press
    // raises it to 1 or 2 later.
    mTapState.store(0, std::memory_order_release);
    // Counts events, not fingers: two fingers landing in one event add one.
    mTapDowns.fetch_add(1, std::memory_order_acq_rel);
  }
  if (phase == PHASE_ENDED || phase == PHASE_CANCELLED) mTapState.store(4, std::memory_order_release);
}

// ---- recognised gestures ----

void iOSView::recognizeGesture(const iOSGestureRecognizer::Gesture& gesture) {
  // The way in for gestures that arrive already recognised, such as the wheel's pinch. They carry
  // no time, so the recognisers' clock stays where it is.
  std::lock_guard<std::recursive_mutex> dispatch(dispatchLock());
  runMainThreadWork();
  if (MovieView::takeGesture(gesture.kind == iOSGestureRecognizer::TAP && gesture.taps == 1 && gesture.touches == 1))
    return;
  // Actions never change the list (registrations wait for the main-thread
  // work), but a copy keeps the walk independent of them.
  iOSGestureRecognizer* list[MAX_RECOGNIZERS];
  const u32 n = mRecognizerCount;
  for (u32 i = 0; i < n; ++i) list[i] = mRecognizer[i];
  for (u32 i = 0; i < n; ++i) list[i]->deliver(gesture);
}

void iOSView::tap(u32 taps, u32 touches, f64 x, f64 y) {
  iOSGestureRecognizer::Gesture g;
  g.kind = iOSGestureRecognizer::TAP;
  g.taps = taps;
  g.touches = touches;
  g.x = x;
  g.y = y;
  recognizeGesture(g);
}

void iOSView::longPress(u32 tapsBefore, s32 state, f64 x, f64 y) {
  iOSGestureRecognizer::Gesture g;
  g.kind = iOSGestureRecognizer::LONG_PRESS;
  g.state = iOSGestureRecognizer::State(state);
  g.taps = tapsBefore;
  g.x = x;
  g.y = y;
  recognizeGesture(g);
}

void iOSView::swipe(u32 direction, u32 touches, f64 x, f64 y) {
  iOSGestureRecognizer::Gesture g;
  g.kind = iOSGestureRecognizer::SWIPE;
  g.direction = direction;
  g.touches = touches;
  g.x = x;
  g.y = y;
  recognizeGesture(g);
}

namespace {
void fillTwoFingers(iOSGestureRecognizer::Gesture* g, const iOSTouch* touches, u32 count) {
  // The full number of touches is kept, but at most two positions. The centre is the midpoint of
  // the first and last kept: x 80 and 120 give 100, and a lone finger is its own centre. Without
  // touches x and y are left alone.
  g->touches = touches ? count : 0;
  g->touchCount = touches ? (count < 2 ? count : 2) : 0;
  for (u32 i = 0; i < g->touchCount; ++i) {
    g->touchX[i] = touches[i].x;
    g->touchY[i] = touches[i].y;
  }
  if (g->touchCount) {
    g->x = (g->touchX[0] + g->touchX[g->touchCount - 1]) * 0.5;
    g->y = (g->touchY[0] + g->touchY[g->touchCount - 1]) * 0.5;
  }
}
}  // namespace

void iOSView::pinch(s32 state, f32 scale, f32 velocity, const iOSTouch* touches, u32 count) {
  iOSGestureRecognizer::Gesture g;
  g.kind = iOSGestureRecognizer::PINCH;
  g.state = iOSGestureRecognizer::State(state);
  // The scale is the total since the pinch began, not the step; handlePinchFrom works out the
  // difference.
  g.scale = scale;
  g.velocity = velocity;
  fillTwoFingers(&g, touches, count);
  recognizeGesture(g);
}

void iOSView::rotation(s32 state, f32 angle, f32 velocity, const iOSTouch* touches, u32 count) {
  iOSGestureRecognizer::Gesture g;
  g.kind = iOSGestureRecognizer::ROTATION;
  g.state = iOSGestureRecognizer::State(state);
  g.rotation = angle;
  g.velocity = velocity;
  fillTwoFingers(&g, touches, count);
  recognizeGesture(g);
}

// heldState is the tap state shown while the press lasts: 1 for a plain long press, 2 for one
// after a tap. A cancelled press drops to 4 but keeps the last position, unlike an ended one,
// which stores where it ended.
void iOSView::handleLongPress(iOSGestureRecognizer* r, s32 heldState) {
  switch (r->getState()) {
    case iOSGestureRecognizer::BEGAN:
      storeRecognizerPosition(r);
      mTapState.store(heldState, std::memory_order_release);
      break;
    case iOSGestureRecognizer::CHANGED: storeRecognizerPosition(r); break;
    case iOSGestureRecognizer::ENDED:
      storeRecognizerPosition(r);
      mTapState.store(4, std::memory_order_release);
      break;
    case iOSGestureRecognizer::CANCELLED: mTapState.store(4, std::memory_order_release); break;
    default: break;
  }
}

void iOSView::handleLongSingleTapFrom(void* view, iOSGestureRecognizer* r) {
  static_cast<iOSView*>(view)->handleLongPress(r, 1);
}

void iOSView::handleLongDoubleTapFrom(void* view, iOSGestureRecognizer* r) {
  static_cast<iOSView*>(view)->handleLongPress(r, 2);
}

// Double and triple taps keep their position and go into the touch event
// ring, unconverted; the tap state is left alone.
void iOSView::pushTap(const iOSGestureRecognizer* r, s32 taps) {
  // The stored position is turned to game orientation, while the ring entry below stays in
  // portrait pixels, so the two differ once the device is turned.
  storeRecognizerPosition(r);
  const f64 scale = f64(getContentScale());
  pushTouchEvent(r->getLocationX() * scale, r->getLocationY() * scale, 1, taps);
}

void iOSView::pushTouchEvent(f64 x, f64 y, s32 event, s32 taps) {
  // The ring is missing when its allocation failed or cleanUp has run, and the event is then
  // dropped.
  if (!mpTouchEventBuffer) return;
  iOSTouchEvent entry{};
  entry.x = f32(x);
  entry.y = f32(y);
  entry.event = event;
  entry.taps = taps;
  mpTouchEventBuffer->push(entry);
}

void iOSView::handleDoubleTapFrom(void* view, iOSGestureRecognizer* r) {
  // The ring's tap number is one less than the taps made: a double tap is 1, and a triple tap is
  // 2.
  if (r->getState() == iOSGestureRecognizer::RECOGNIZED) static_cast<iOSView*>(view)->pushTap(r, 1);
}

void iOSView::handleTripleTapFrom(void* view, iOSGestureRecognizer* r) {
  if (r->getState() == iOSGestureRecognizer::RECOGNIZED) static_cast<iOSView*>(view)->pushTap(r, 2);
}

void iOSView::handlePinchFrom(void* view, iOSGestureRecognizer* r) {
  auto* self = static_cast<iOSView*>(view);
  switch (r->getState()) {
    case iOSGestureRecognizer::BEGAN: {
      // The distance between the fingers at the start weighs the whole pinch. It is at least 20
      // points, which is also used when fewer than two touches are known, so that a close grip
      // still has an effect.
      f32 distance = 20.0f;
      if (r->getNumberOfTouches() >= 2) {
        f64 x0, y0, x1, y1;
        r->getLocationOfTouch(0, &x0, &y0);
        r->getLocationOfTouch(1, &x1, &y1);
        const f64 d = std::sqrt((x1 - x0) * (x1 - x0) + (y1 - y0) * (y1 - y0));
        distance = d > 20.0 ? f32(d) : 20.0f;
      }
      self->mPinchTouchDistance = distance;
      self->mTapState.store(3, std::memory_order_release);
      self->mPinchScale = r->getScale();
      break;
    }
    case iOSGestureRecognizer::CHANGED: {
      const f32 scale = r->getScale();
      // Fingers that began 100 apart and go from scale 1.0 to 1.2 give 0.2 * 100 * 0.25 = 5. The
      // value replaces the last one, so a change at the same scale sets it to 0; the touch tracker
      // sends such a change after a wheel notch.
      self->mPinchScaleDiff.store((scale - self->mPinchScale) * self->mPinchTouchDistance * 0.25f,
                                  std::memory_order_release);
      self->mPinchScale = scale;
      break;
    }
    case iOSGestureRecognizer::ENDED:
      self->mTapState.store(4, std::memory_order_release);
      self->mPinchScale = 1.0f;
      self->mPinchScaleDiff.store(0.0f, std::memory_order_release);
      self->mPinchTouchDistance = 0.0f;
      break;
    default: break;
  }
}

// ---- virtual pad ----

bool iOSView::getVirtualPad(iOSVirtualPad* out) const {
  // Goes by the set asked for, not the one applied. On false the caller's block is left untouched.
  if (getGestureSet() != 2) return false;
  mPadMode.getVirtualPad(out);
  return true;
}

void iOSView::setVirtualPadAttribute(const iOSVPadAttrib& layout) { mPadMode.setVirtualPadAttribute(layout); }

iOSVPadAttrib iOSView::getVirtualPadAttribute() const { return mPadMode.getVirtualPadAttribute(); }

void iOSView::handlePadTripleTapFrom(void* view, iOSGestureRecognizer* r) {
  auto* self = static_cast<iOSView*>(view);
  if (!iOSPadMode::handlePadTripleTapFrom(*r, *self)) return;
  // The position goes into the ring in portrait pixels, and unlike pushTap this leaves the stored
  // touch position as it was.
  const f64 scale = f64(self->getContentScale());
  self->pushTouchEvent(r->getLocationX() * scale, r->getLocationY() * scale, 1, 2);
}

// ---- alert ----

void iOSView::openAlert(const char* caption, const char* message, s32 buttonType) {
  {
    std::lock_guard<std::mutex> guard(mAlertMutex);
    // Text too long for the buffer is cut and still terminated, and null becomes an empty text.
    std::snprintf(mAlertCaption, sizeof mAlertCaption, "%s", caption ? caption : "");
    std::snprintf(mAlertMessage, sizeof mAlertMessage, "%s", message ? message : "");
    mButtonType = buttonType;
  }
  // Raised after the text is in place. There is room for one alert, so a second call before the
  // main thread gets to it replaces the first.
  mAlertPending.store(true, std::memory_order_release);
}

void iOSView::openAlertMainThread() {
  // The second value is the button's answer. Yes is 0 when it stands alone but 1 beside No, so an
  // answer has to be read together with the button type.
  static const iOSAlertButton kYes[] = {{"Yes", 0}};
  static const iOSAlertButton kNoYes[] = {{"No", 2}, {"Yes", 1}};
  static const iOSAlertButton kCancelYesNo[] = {{"Cancel", 3}, {"Yes", 1}, {"No", 2}};
  // Local copies let the mutex go before the alert is presented, so a new openAlert is not held up
  // by it.
  char caption[sizeof mAlertCaption], message[sizeof mAlertMessage];
  iOSAlert alert{caption, message, nullptr, 0};
  {
    std::lock_guard<std::mutex> guard(mAlertMutex);
    // Taking the flag under the mutex ties it to the text copied below. An alert posted after this
    // raises it again and is shown in a later run.
    if (!mAlertPending.exchange(false, std::memory_order_acq_rel)) return;
    std::memcpy(caption, mAlertCaption, sizeof caption);
    std::memcpy(message, mAlertMessage, sizeof message);
    switch (mButtonType) {
      case 0: alert.buttons = kYes; alert.buttonCount = 1; break;
      case 1: alert.buttons = kNoYes; alert.buttonCount = 2; break;
      case 2: alert.buttons = kCancelYesNo; alert.buttonCount = 3; break;
      // An unknown button type leaves the alert with no buttons.
      default: break;
    }
  }
  // With no window to show it, the alert goes straight to answerAlert instead of being presented.
  if (iOSWindow* window = mGL.getWindow())
    window->presentAlert(alert);
  else
    iOSWindow::answerAlert(alert);
}
