/*
 * Hands incoming application data to registered receivers, either at once or through queues that
 * update empties. push looks up the entry; if that entry allows buffering and a switch asks for it
 * or older data still waits, it stores a header entry followed by a data entry, otherwise it calls
 * the receiver directly. update drains the member queues fully or by the credit that updateRates
 * builds up, then the self queue, whose mutex is released before a receiver runs. A message is two
 * queue entries, so they must be pushed and popped in pairs.
 */
#include "engine/network/nNetworkCallback.h"

#include <cstring>

#include "engine/core/KxAllocator.h"
#include "engine/core/KxMemoryRoot.h"
#include "engine/core/KxPropertyList.h"
#include "engine/network/KxNetClock.h"
#include "engine/network/nNetworkSession.h"

KX_DEFINE_DTI_NAMED(nNetwork::Callback, "nNetwork::Callback", KxObject, 0);
KX_DEFINE_DTI_NAMED(nNetwork::Callback::Entry, "nNetwork::Callback::Entry", KxObject, 0);
KX_DEFINE_DTI_NAMED(nNetwork::Callback::Queue, "nNetwork::Callback::Queue", nNetwork::BlockQueue, 0);

namespace nNetwork {

namespace {

struct MemberHeader {
  u8 entry;
  u8 unused[3];
  s32 id;
};
static_assert(sizeof(MemberHeader) == Callback::MEMBER_HEADER_SIZE);

struct SelfHeader {
  MemberHeader head;
  u64 time;
};
static_assert(sizeof(SelfHeader) == Callback::SELF_HEADER_SIZE);

// Delivery buffers are scratch memory; none to be had stops the delivery.
void* takeBuffer(u32 size) {
  // A size of 0 still asks for one byte, so null can be read as failure. freeBuffer looks up the
  // temporary allocator again, so it has to be the same one from the take to the free, across the
  // receiver's call as well.
  KxAllocator* a = kxGetTemporaryAllocator();
  const u32 n = size ? size : 1;
  return a ? a->allocate(n, 16) : ::operator new(n, std::align_val_t(16), std::nothrow);
}

void freeBuffer(void* p) {
  if (KxAllocator* a = kxGetTemporaryAllocator())
    a->free(p);
  else
    ::operator delete(p, std::align_val_t(16));
}

}  // namespace

void Callback::Entry::registerProperties(KxPropertyList* list) {
  list->addAccessor<KX_PROP_CLASSREF>("Parent", this, &Entry::getParent, nullptr, KX_PROP_REFERENCE | KX_PROP_NO_SAVE);
  list->addField<KX_PROP_BOOL>("mBuffering", this, &mBuffering);
  list->addField<KX_PROP_BOOL>("mRoute", this, &mRoute);
}

void Callback::Queue::registerProperties(KxPropertyList* list) {
  BlockQueue::registerProperties(list);
  list->addField<KX_PROP_F32>("mRate", this, &mRate);
  list->addField<KX_PROP_F32>("mCall", this, &mCall);
}

Callback::Callback() { nativeMutexInit(&mSelfMutex); }

Callback::~Callback() {
  for (Queue& q : mQueue) q.clear();
  {
    NativeScopedLock lock(&mSelfMutex);
    mSelfQueue.clear();
  }
  nativeMutexTerm(&mSelfMutex);
}

void Callback::registerProperties(KxPropertyList* list) {
  list->addField<KX_PROP_BOOL>("mBuffering", this, &mBuffering);
  list->addField<KX_PROP_BOOL>("mSmoothing", this, &mSmoothing);
  list->addField<KX_PROP_BOOL>("mSelfBuffering", this, &mSelfBuffering);
  list->addField<KX_PROP_U32>("mSelfDelay", this, &mSelfDelay);
  list->addField<KX_PROP_U32>("mSelfBufferSize", this, &mSelfBufferSize);
  list->addArray<KX_PROP_CLASS>("mQueue", this, mQueue, QUEUE_MAX);
  list->addField<KX_PROP_CLASS>("mSelfQueue", this, static_cast<BlockQueue*>(&mSelfQueue));
  list->addArray<KX_PROP_CLASS>("mEntry", this, mEntry, ENTRY_MAX);
}

void Callback::setEntry(u32 index, const MemberCallback* receiver, bool buffering, bool route) {
  if (index >= ENTRY_MAX) return;
  mEntry[index].mpReceiver = receiver;
  mEntry[index].mBuffering = buffering;
  mEntry[index].mRoute = route;
}

void Callback::clearEntry(u32 index) { setEntry(index, nullptr, false, false); }

void Callback::setOwner(Session* session) {
  mpOwner = session;
  // Queues that are already set up keep the pool they have; one that finds no pool here gets
  // another try in push.
  if (BlockPool* pool = getPool())
    for (Queue& q : mQueue)
      if (!q.isSetup()) q.setupFrom(pool);
}

BlockPool* Callback::getPool() const { return mpOwner ? mpOwner->getBlockPool() : nullptr; }

bool Callback::setupSelfQueue() {
  if (mSelfQueue.getBlockMax() != 0) return true;
  BlockPool* pool = getPool();
  if (!pool) return false;
  mSelfQueue.setup(pool, QUEUE_SLOTS, mSelfQueue.mTable);
  return mSelfQueue.getBlockMax() != 0;
}

bool Callback::pushPair(BlockQueue& q, const void* header, u32 headerSize, const void* data, u32 size) {
  // Room for both entries is reserved first, so a shortage of blocks cannot leave a header without
  // its data. A header of 8 and 100 data bytes need 108 plus two 4-byte lengths, 116 bytes. The
  // size test before it keeps that sum from wrapping.
  if (size > 0xffffffffu - headerSize) return false;
  if (!q.reserveFor(headerSize + size, 2)) return false;
  return q.push(header, headerSize) && q.push(data, size);
}

bool Callback::push(u32 index, s32 route, s32 senderId, const void* data, u32 size) {
  if (index >= ENTRY_MAX) return true;
  const Entry& e = mEntry[index];
  // An entry without a receiver reports success: the data is dropped, and the caller has no reason
  // to send it again.
  if (!e.mpReceiver) return true;
  const s32 id = e.mRoute ? route : senderId;
  if (route < 0) {
    NativeScopedLock lock(&mSelfMutex);
    // A queue that is not empty forces queuing even with the switches off, or this message would
    // overtake the ones waiting.
    if (e.mBuffering && (mSelfBuffering || mSelfDelay != 0 || mSelfQueue.getCount() != 0)) {
      if (!setupSelfQueue()) return false;
      SelfHeader h{};
      h.head.entry = u8(index);
      h.head.id = id;
      h.time = KxNetClock::now();
      return pushPair(mSelfQueue, &h, sizeof h, data, size);
    }
  } else if (route < s32(QUEUE_MAX)) {
    Queue& q = mQueue[route];
    if (e.mBuffering && (mBuffering || mSmoothing || q.getCount() != 0)) {
      if (!q.isSetup()) {
        if (BlockPool* pool = getPool()) q.setupFrom(pool);
      }
      MemberHeader h{};
      h.entry = u8(index);
      h.id = id;
      if (!pushPair(q, &h, sizeof h, data, size)) return false;
      ++q.mPushed;
      return true;
    }
  }
  // The self mutex is released by now, so the receiver may push again. Routes of QUEUE_MAX or more
  // have no queue and end up here too.
  e.mpReceiver->invoke(id, data, size);
  return true;
}

void Callback::clearQueue(u32 member) {
  if (member < QUEUE_MAX) mQueue[member].clear();
}

bool Callback::deliverOne(Queue& q) {
  if (q.getCount() < 2) return false;
  MemberHeader h{};
  u32 headerLength = sizeof h;
  if (q.seek(0) < 0 || !q.peek(&h, &headerLength)) return false;
  const s32 size = q.seek(1);
  if (size < 0) return false;
  // The buffer is obtained before anything is popped, so a failed allocation leaves the message
  // whole at the front.
  void* buffer = takeBuffer(u32(size));
  if (!buffer) return false;
  u32 n = sizeof h;
  // Both entries leave the queue before the receiver runs, so a receiver that pushes or clears
  // never meets half a message. The receiver is looked up now, not at push time; if its entry was
  // cleared meanwhile, the message is dropped.
  q.pop(&h, &n);
  n = u32(size);
  q.pop(buffer, &n);
  if (h.entry < ENTRY_MAX && mEntry[h.entry].mpReceiver) mEntry[h.entry].mpReceiver->invoke(h.id, buffer, n);
  freeBuffer(buffer);
  return true;
}

void Callback::drainSmoothed(Queue& q) {
  // mCall is a credit of which each message costs 1: with 2.5 and three messages waiting, two are
  // delivered and 0.5 is kept. Finding the queue empty drops the credit, so idle time cannot save
  // up a burst.
  if (q.mCall < 1.0f) return;
  for (;;) {
    if (q.getCount() == 0) {
      q.mCall = 0.0f;
      return;
    }
    if (!deliverOne(q)) return;
    q.mCall -= 1.0f;
    if (q.mCall < 1.0f) return;
  }
}

void Callback::deliverSelf() {
  for (;;) {
    SelfHeader h{};
    s32 size = -1;
    void* buffer = nullptr;
    {
      NativeScopedLock lock(&mSelfMutex);
      if (mSelfQueue.getCount() < 2) return;
      u32 n = sizeof h;
      if (mSelfQueue.seek(0) < 0 || !mSelfQueue.peek(&h, &n)) return;
      // Messages lie in push order, so the first one not yet due ends the loop. With a delay of
      // 100, one stamped 5000 leaves at 5100.
      if (KxNetClock::now() < h.time + mSelfDelay) return;
      size = mSelfQueue.seek(1);
      if (size < 0) return;
      buffer = takeBuffer(u32(size));
      if (!buffer) return;
      n = sizeof h;
      mSelfQueue.pop(&h, &n);
      n = u32(size);
      mSelfQueue.pop(buffer, &n);
    }
    // The receiver may push to itself again: it runs without the lock.
    if (h.head.entry < ENTRY_MAX && mEntry[h.head.entry].mpReceiver)
      mEntry[h.head.entry].mpReceiver->invoke(h.head.id, buffer, u32(size));
    freeBuffer(buffer);
  }
}

void Callback::update() {
  // mBuffering holds the member queues back entirely; the self queue is delivered regardless.
  if (!mBuffering) {
    for (Queue& q : mQueue) {
      if (mSmoothing)
        drainSmoothed(q);
      else
        while (deliverOne(q)) {
        }
    }
  }
  deliverSelf();
  // deliverSelf locks this mutex itself, so the lock is taken after it returns.
  NativeScopedLock lock(&mSelfMutex);
  if (mSelfBuffering || mSelfDelay != 0) {
    if (setupSelfQueue()) {
      const u32 used = mSelfQueue.getLength();
      // Keeps room for mSelfBufferSize bytes in all: with 512 wanted and 200 unread, 312 more are
      // reserved. Once that much is in use, 0 is passed.
      mSelfQueue.reserve(mSelfBufferSize > used ? mSelfBufferSize - used : 0);
    }
  } else if (mSelfQueue.getBlockMax() != 0) {
    mSelfQueue.reserve(0);
  }
}

void Callback::updateRates() {
  for (Queue& q : mQueue) {
    // A running mean in which the new count weighs one sixteenth: a rate of 1 and 17 pushes give
    // (15 + 17) / 16 = 2. The credit grows by this rate plus a sixteenth per waiting entry, thus
    // an eighth per message, so a backlog raises the pace.
    q.mRate = (q.mRate * 15.0f + f32(q.mPushed)) * 0.0625f;
    q.mPushed = 0;
    q.mCall += q.mRate + f32(q.getCount()) * 0.0625f;
  }
}

}  // namespace nNetwork
