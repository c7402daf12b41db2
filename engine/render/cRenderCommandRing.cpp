#include "engine/render/cRenderCommandRing.h"

#include <sched.h>

#include <cstring>

#include "engine/core/KxDebugReport.h"
#include "engine/render/cGLObject.h"
#include "engine/render/sRender.h"
#include "engine/core/KxSingleton.h"

std::atomic<cRenderCommandRing*> cRenderCommandRing::spRing{nullptr};

namespace {

enum class Caller { MAIN, JOB_POOL, OTHER };

// The game thread and the job threads may ask the main thread for a drain;
// any other thread can only wait for the next frame's.
bool isJobPoolThread() { return sRender::isJobPoolThread(); }

}  // namespace

cRenderCommandRing::cRenderCommandRing() {
  for (Slot& s : mSlot) {
    s.word.store(0, std::memory_order_relaxed);
    s.object = nullptr;
    s.payload = nullptr;
  }
  std::memset(mPayload, 0, sizeof mPayload);
  nativeMutexInit(&mListMutex);
  mConsumer = pthread_self();
  spRing.store(this, std::memory_order_release);
}

cRenderCommandRing::~cRenderCommandRing() {
  kxReleaseInstance(spRing, this);
  // Objects still listed outlive the ring; they must not unlink into it later.
  nativeMutexLock(&mListMutex);
  for (cGLObject* o = mpHead; o;) {
    cGLObject* next = o->mpNext;
    o->mpPrev = o->mpNext = nullptr;
    o->mpList = nullptr;
    o = next;
  }
  mpHead = mpTail = nullptr;
  nativeMutexUnlock(&mListMutex);
  nativeMutexTerm(&mListMutex);
}

void cRenderCommandRing::waitForRoom() {
  mFullWaits.fetch_add(1, std::memory_order_relaxed);
  if (isConsumerThread()) {
    drain();
  } else if (isJobPoolThread()) {
    if (sRender* render = sRender::get())
      render->requestDrain();
    else
      nativeSleep(10);
  } else {
    nativeSleep(10);
  }
}

void cRenderCommandRing::push(u32 kind, cGLObject* object, const void* payload, u32 payloadSize) {
  if (payloadSize > PAYLOAD_SIZE)
    debugReport(&gKxDebugChannel, "cRenderCommandRing::push() payload of %u bytes\n", payloadSize);
  u32 w;
  for (;;) {
    // The write counter first: a read counter read after it is at least as
    // new, so the distance between them never understates how full the ring
    // is. Read the other way round, a producer that stalled between the two
    // reads could see room that other producers had already taken, and two
    // such producers would overwrite a command not yet run.
    w = mWrite.load(std::memory_order_acquire);
    const u32 r = mRead.load(std::memory_order_acquire);
    const s32 pending = s32(w - r);
    if (pending < 0) continue;  // others pushed and the consumer ran them meanwhile
    if (pending < s32(SLOT_COUNT - 1)) {
      if (mWrite.compare_exchange_weak(w, w + 1, std::memory_order_acq_rel, std::memory_order_relaxed)) break;
      continue;
    }
    waitForRoom();
  }
  const u32 index = w & SLOT_MASK;
  Slot& slot = mSlot[index];
  slot.object = object;
  if (payload && payloadSize) {
    std::memcpy(mPayload[index], payload, payloadSize);
    slot.payload = mPayload[index];
  } else {
    slot.payload = nullptr;
  }
  slot.word.store((kind << 1) | 1u, std::memory_order_release);
}

void cRenderCommandRing::run(u32 kind, cGLObject* object, void* payload) {
  if (!object) return;
  switch (kind) {
    case RENDER_COMMAND_CREATE: object->create(payload); break;
    case RENDER_COMMAND_UPDATE: object->update(payload); break;
    case RENDER_COMMAND_RELEASE:
      object->deleteGL();
      delete object;
      break;
    default: break;
  }
}

void cRenderCommandRing::drain() {
  u32 r = mRead.load(std::memory_order_relaxed);
  u32 w = mWrite.load(std::memory_order_acquire);
  while (r != w) {
    Slot& slot = mSlot[r & SLOT_MASK];
    u32 word;
    // A producer may have reserved the slot without having filled it yet.
    while (!((word = slot.word.load(std::memory_order_acquire)) & 1u)) sched_yield();
    run(word >> 1, slot.object, slot.payload);
    slot.object = nullptr;
    slot.payload = nullptr;
    slot.word.store(0, std::memory_order_release);
    mRead.store(++r, std::memory_order_release);
    if (r == w) w = mWrite.load(std::memory_order_acquire);
  }
}

void cRenderCommandRing::discard() {
  u32 r = mRead.load(std::memory_order_relaxed);
  u32 w = mWrite.load(std::memory_order_acquire);
  while (r != w) {
    Slot& slot = mSlot[r & SLOT_MASK];
    const u32 word = slot.word.load(std::memory_order_acquire);
    const u32 kind = word >> 1;
    if (cGLObject* o = slot.object) {
      if (kind == RENDER_COMMAND_RELEASE) {
        o->deleteGL();
        delete o;
      } else if (word & 1u) {
        o->releasePayload(slot.payload);
      }
    }
    slot.object = nullptr;
    slot.payload = nullptr;
    slot.word.store(0, std::memory_order_release);
    mRead.store(++r, std::memory_order_release);
    if (r == w) w = mWrite.load(std::memory_order_acquire);
  }
}

void cRenderCommandRing::addObject(cGLObject* object) {
  if (!object) return;
  nativeMutexLock(&mListMutex);
  object->mpPrev = mpTail;
  object->mpNext = nullptr;
  if (mpTail)
    mpTail->mpNext = object;
  else
    mpHead = object;
  mpTail = object;
  object->mpList = this;
  ++mObjectCount;
  nativeMutexUnlock(&mListMutex);
}

void cRenderCommandRing::removeObject(cGLObject* object) {
  if (!object) return;
  nativeMutexLock(&mListMutex);
  if (object->mpList == this) {
    if (object->mpPrev)
      object->mpPrev->mpNext = object->mpNext;
    else
      mpHead = object->mpNext;
    if (object->mpNext)
      object->mpNext->mpPrev = object->mpPrev;
    else
      mpTail = object->mpPrev;
    object->mpPrev = object->mpNext = nullptr;
    object->mpList = nullptr;
    --mObjectCount;
  }
  nativeMutexUnlock(&mListMutex);
}

u32 cRenderCommandRing::getObjectCount() {
  nativeMutexLock(&mListMutex);
  const u32 n = mObjectCount;
  nativeMutexUnlock(&mListMutex);
  return n;
}
