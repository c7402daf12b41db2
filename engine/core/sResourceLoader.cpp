#include "engine/core/sResourceLoader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/core/KxFile.h"
#include "engine/core/NativeAutoreleasePool.h"

KX_DEFINE_DTI_NAMED(sResource::DecompressStream, "sResource::DecompressStream", KxStream, 0);

namespace {

constexpr u32 kLoaderStack = 512 * 1024;
constexpr u32 kDecodeStack = 128 * 1024;
constexpr u32 kLoaderPriority = 3;

// Set on the loader thread: a request made from a load there must not wait
// for the loader itself.
thread_local bool tLoaderThread = false;

}  // namespace

// ---- set-up ----

void sResource::initBackground(u32 ringSize) {
  nativeThreadInit(&mLoaderThread);
  nativeSemaphoreInit(&mQueueSemaphore, 0, s32(QUEUE_MAX));
  for (u32 i = 0; i < DECODE_THREADS; ++i) {
    nativeThreadInit(&mDecode[i].thread);
    nativeEventInit(&mDecode[i].start, false);
    nativeEventInit(&mDecode[i].done, false);
    mDecode[i].owner = this;
    mDecode[i].index = i;
  }
  nativeMutexInit(&mBatchGate);
  nativeMutexInit(&mBatchMutex);
  // The ring takes whole pieces and must hold more than the reserve it keeps free.
  u32 ring = (ringSize + PIECE - 1) & ~(PIECE - 1);
  if (ring < RING_RESERVE + 2 * PIECE) ring = RING_RESERVE + 2 * PIECE;
  if (KxAllocator* a = DTI.getAllocator()) mpRing = static_cast<u8*>(a->allocate(ring, 16));
  mRingSize = mpRing ? ring : 0;
}

void sResource::termBackground() {
  if (mpRing)
    if (KxAllocator* a = DTI.getAllocator()) a->free(mpRing);
  mpRing = nullptr;
  for (u32 i = 0; i < DECODE_THREADS; ++i) {
    nativeThreadTerm(&mDecode[i].thread);
    nativeEventTerm(&mDecode[i].start);
    nativeEventTerm(&mDecode[i].done);
  }
  nativeThreadTerm(&mLoaderThread);
  nativeSemaphoreTerm(&mQueueSemaphore);
  nativeMutexTerm(&mBatchMutex);
  nativeMutexTerm(&mBatchGate);
}

// ---- requests ----

cResource* sResource::loadBackground(const KxDTI* type, const char* path, u64 key, u32 flags) {
  char normalized[cResource::PATH_SIZE];
  if (!normalizePath(normalized, path) || isQuit()) return nullptr;
  cResource* r = createInstance(type);
  if (!r) return nullptr;
  r->mID = key;
  r->setQuality(qualityOf(flags));
  if (flags & REQUEST_HDD_CACHE) r->addAttr(cResource::ATTR_HDD_CACHE);
  r->addAttr(cResource::ATTR_BACKGROUND);
  std::snprintf(r->mPath, sizeof r->mPath, "%s", normalized);
  bool queued = false;
  {
    Lock lock(this);
    if (cResource* hit = lookupLocked(key)) {
      delete r;
      return hit;
    }
    if (mQueueCount < QUEUE_MAX) {
      insertLocked(r);
      mpQueue[mQueueCount++] = r;
      r->mRefCount.fetch_add(1, std::memory_order_acq_rel);  // the queue's reference
      queued = true;
    }
  }
  if (!queued) {
    // The queue is full: the request is met on this thread instead.
    delete r;
    return loadNow(type, normalized, key, flags);
  }
  nativeSemaphoreSignal(&mQueueSemaphore, 1);
  return r;
}

cResource* sResource::waitForBackground(cResource* resource, u32 flags) {
  // A request to load now that finds an entry still queued for the loader
  // waits for it, so that it returns a loaded resource or none.
  if (!(flags & REQUEST_NOW) || tLoaderThread || !(resource->getAttr() & cResource::ATTR_BACKGROUND))
    return resource;
  while (!(resource->getState() & (cResource::STATE_LOADED | cResource::STATE_FAILED))) nativeSleep(1);
  if (resource->getState() & cResource::STATE_FAILED) {
    resource->release();
    return nullptr;
  }
  return resource;
}

u32 sResource::getPendingCount() {
  Lock lock(this);
  return mQueueCount;
}

// ---- threads ----

void sResource::startThreads() {
  nativeThreadSetName(&mLoaderThread, "Loader thread");
  nativeThreadSetPriority(&mLoaderThread, kLoaderPriority);
  nativeThreadCreate(&mLoaderThread, kLoaderStack, &sResource::loaderEntry, this);
  for (u32 i = 0; i < DECODE_THREADS; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "Decode thread-%u", i);
    nativeThreadSetName(&mDecode[i].thread, name);
    nativeThreadCreate(&mDecode[i].thread, kDecodeStack, &sResource::decodeEntry, &mDecode[i]);
  }
  mThreadsStarted = true;
}

void sResource::stopThreads() {
  if (!mThreadsStarted) return;
  mThreadsStarted = false;
  // A batch running on another thread ends first: its archive is discarded now.
  nativeMutexLock(&mBatchGate);
  for (u32 i = 0; i < DECODE_THREADS; ++i) nativeEventSet(&mDecode[i].start);
  for (u32 i = 0; i < DECODE_THREADS; ++i) nativeThreadJoin(&mDecode[i].thread);
  nativeMutexUnlock(&mBatchGate);
  nativeSemaphoreSignal(&mQueueSemaphore, 1);
  nativeThreadJoin(&mLoaderThread);
}

void sResource::loaderEntry(void* self) { static_cast<sResource*>(self)->loaderMain(); }

void sResource::loaderMain() {
  tLoaderThread = true;
  for (;;) {
    {
      Lock lock(this);
      if (mQueueCount == 0) {
        mLoaderBusy.store(false, std::memory_order_release);
        if (isQuit()) break;
      }
    }
    nativeSemaphoreWait(&mQueueSemaphore);
    cResource* r = nullptr;
    {
      Lock lock(this);
      if (mQueueCount) {
        r = mpQueue[0];
        std::memmove(mpQueue, mpQueue + 1, sizeof(mpQueue[0]) * (mQueueCount - 1));
        mpQueue[--mQueueCount] = nullptr;
        mLoaderBusy.store(true, std::memory_order_release);
      }
    }
    if (r) {
      native::beginAutoreleasePool();
      loadQueued(r);
      native::endAutoreleasePool();
    }
  }
}

void sResource::loadQueued(cResource* r) {
  if (!(r->getState() & cResource::STATE_LOADED)) {
    std::memcpy(mCurrentPath, r->mPath, sizeof mCurrentPath);
    mCurrentAttr = r->getAttr();
    if (r->getState() & cResource::STATE_DISCARDED)
      r->addState(cResource::STATE_FAILED);  // shutting down: not read
    else if (!readFromFile(r, KxFile::READ | KxFile::ASYNC, false))
      r->addState(cResource::STATE_FAILED);
    mCurrentPath[0] = '\0';
    mCurrentAttr = 0;
  }
  r->release();  // the queue's reference; the last one when the requester let go
}

// ---- the batch ----

void sResource::beginBatch(KxStream* stream) {
  nativeMutexLock(&mBatchGate);  // held until runBatch ends the batch
  nativeMutexLock(&mBatchMutex);
  mpBatchStream = stream;
  mJobCount = mClaim = mFinished = 0;
  mReadPosition = mNeededPosition = 0;
  mAbort = false;
  mBatchValid = stream != nullptr && mpRing != nullptr;
  mBatchEnd = stream ? stream->getSize() - std::min(stream->getSize(), stream->getPosition()) : 0;
  mpBatchArchive = nullptr;
  nativeMutexUnlock(&mBatchMutex);
}

cResource* sResource::addBatchJob(const char* path, const KxDTI* type, u32 start, u32 compressedSize,
                                  u32 unpackedSize, u32 quality) {
  // The runner reads the stream once, front to back: a job must not start
  // before the one added last, nor end beyond the stream, or its bytes never come.
  const bool fits = mJobCount < BATCH_JOB_MAX && u64(start) + compressedSize <= mBatchEnd &&
                    (mJobCount == 0 || start >= mJobs[mJobCount - 1].start);
  bool created = false;
  cResource* r = fits && mBatchValid ? placeholder(type, path, unpackedSize, quality, &created) : nullptr;
  if (!r) {
    mBatchValid = false;
    return nullptr;
  }
  // Written before the decode threads are started for the batch.
  mJobs[mJobCount++] = BatchJob{r, start, unpackedSize, compressedSize, 0, 0, created, false};
  return r;
}

void sResource::endBatch() {
  nativeMutexLock(&mBatchMutex);
  mpBatchStream = nullptr;
  mpBatchArchive = nullptr;
  mJobCount = mClaim = mFinished = 0;
  nativeMutexUnlock(&mBatchMutex);
  nativeMutexUnlock(&mBatchGate);
}

bool sResource::runBatch(cResource* archive) {
  bool success = mBatchValid && !isQuit();
  if (success && mJobCount > 0) {
    nativeMutexLock(&mBatchMutex);
    mpBatchArchive = archive;
    nativeMutexUnlock(&mBatchMutex);
    for (u32 i = 0; i < DECODE_THREADS; ++i) nativeEventSet(&mDecode[i].start);

    // Reads the next piece into the ring at the read position; each piece
    // starts on a piece boundary of the ring, so none wraps round its end.
    auto readPiece = [this]() -> u32 {
      const u32 want = std::min(PIECE, mBatchEnd - mReadPosition);
      const u32 n = want ? mpBatchStream->readAsync(mpRing + mReadPosition % mRingSize, want) : 0;
      return n == want ? n : ~0u;  // a short read is a broken stream
    };
    u32 last = readPiece();
    for (;;) {
      mpBatchStream->wait();
      nativeMutexLock(&mBatchMutex);
      if (last == ~0u) {
        mAbort = true;
        last = 0;
      }
      if (archive && (archive->getState() & cResource::STATE_DISCARDED)) mAbort = true;
      mReadPosition += last;
      while (mFinished < mJobCount && (mJobs[mFinished].flags & JOB_DONE)) {
        if (mJobs[mFinished].failed || (mJobs[mFinished].resource->getState() & cResource::STATE_FAILED))
          success = false;
        ++mFinished;
      }
      mNeededPosition = mFinished < mJobCount ? mJobs[mFinished].start + mJobs[mFinished].consumed : mBatchEnd;
      if (mAbort) success = false;
      const bool leave = mFinished >= mJobCount || (mAbort && mFinished >= mClaim);
      const s64 unneeded = s64(mReadPosition) - s64(mNeededPosition);
      nativeMutexUnlock(&mBatchMutex);
      if (leave) break;
      last = 0;
      if (mReadPosition >= mBatchEnd || unneeded >= s64(mRingSize - RING_RESERVE)) {
        nativeSleep(1);
        continue;
      }
      if (unneeded < -s64(PIECE)) {
        // The next bytes anyone needs lie ahead: skip the gap in whole pieces.
        const u32 gap = u32(-unneeded) & ~(PIECE - 1);
        mpBatchStream->seek(s32(gap), KxStream::ORIGIN_CURRENT);
        nativeMutexLock(&mBatchMutex);
        mReadPosition += gap;
        nativeMutexUnlock(&mBatchMutex);
      }
      last = readPiece();
    }
    for (u32 i = 0; i < DECODE_THREADS; ++i) nativeEventWait(&mDecode[i].done, NATIVE_WAIT_INFINITE);
  }
  // Set-up on this thread; a member counts as loaded only once it is set up.
  for (u32 i = 0; i < mJobCount && success; ++i) {
    BatchJob& j = mJobs[i];
    if (!(j.flags & JOB_DECODED)) continue;
    if (j.resource->postLoad()) {
      markLoaded(j.resource);
    } else {
      j.resource->addState(cResource::STATE_FAILED);
      success = false;
    }
  }
  // Without success nothing the batch made stays half loaded.
  if (!success)
    for (u32 i = 0; i < mJobCount; ++i)
      if (mJobs[i].owned && !(mJobs[i].resource->getState() & cResource::STATE_LOADED))
        mJobs[i].resource->addState(cResource::STATE_FAILED);
  endBatch();
  return success;
}

void sResource::decodeEntry(void* record) {
  auto* d = static_cast<DecodeThread*>(record);
  d->owner->decodeMain(d);
}

void sResource::decodeMain(DecodeThread* d) {
  for (;;) {
    nativeEventWait(&d->start, NATIVE_WAIT_INFINITE);
    if (isQuit()) return;
    for (;;) {
      nativeMutexLock(&mBatchMutex);
      if (mAbort || mClaim >= mJobCount) {
        nativeMutexUnlock(&mBatchMutex);
        nativeEventSet(&d->done);
        break;
      }
      BatchJob& j = mJobs[mClaim];
      // Taken when there is nothing to inflate or its first bytes are in the ring.
      if (!j.owned || (j.resource->getState() & cResource::STATE_LOADED) || j.start < mReadPosition ||
          mReadPosition >= mBatchEnd) {
        const u32 index = mClaim++;
        j.flags |= d->index << 2;
        nativeMutexUnlock(&mBatchMutex);
        decodeJob(index);
        continue;
      }
      nativeMutexUnlock(&mBatchMutex);
      nativeSleep(0);
    }
  }
}

void sResource::decodeJob(u32 index) {
  BatchJob& j = mJobs[index];
  bool decoded = false, failed = false;
  // Only a placeholder that this batch made is filled: one found in the table
  // belongs to whoever made it.
  if (j.owned && !(j.resource->getState() & cResource::STATE_LOADED)) {
    DecompressStream stream(this, index);
    const bool ok = j.resource->load(&stream) && stream.finish();
    decoded = ok;
    failed = !ok;
    if (!ok) j.resource->addState(cResource::STATE_FAILED);
  }
  nativeMutexLock(&mBatchMutex);
  j.consumed = j.compressedSize;
  j.flags |= JOB_DONE | (decoded ? u32(JOB_DECODED) : 0u);
  j.failed = failed;
  nativeMutexUnlock(&mBatchMutex);
}

// ---- the decode thread's stream ----

sResource::DecompressStream::DecompressStream(sResource* owner, u32 job) : mpOwner(owner), mJob(job) {
  beginMember(owner->mJobs[job].unpackedSize);
}

sResource::DecompressStream::~DecompressStream() {
  if (mpOwner) {
    nativeMutexLock(&mpOwner->mBatchMutex);
    mpOwner->mJobs[mJob].consumed += mChunk;
    nativeMutexUnlock(&mpOwner->mBatchMutex);
  }
}

bool sResource::DecompressStream::nextInput() {
  sResource* o = mpOwner;
  nativeMutexLock(&o->mBatchMutex);
  BatchJob& j = o->mJobs[mJob];
  j.consumed += mChunk;
  mChunk = 0;
  if (j.consumed >= j.compressedSize) {
    nativeMutexUnlock(&o->mBatchMutex);
    return false;  // the member's data is used up
  }
  const u32 begin = j.start + j.consumed;
  const u32 ringOffset = begin % o->mRingSize;
  const u32 chunk = std::min({PIECE, j.compressedSize - j.consumed, o->mRingSize - ringOffset});
  while (o->mReadPosition < begin + chunk) {
    if (o->mAbort) {
      nativeMutexUnlock(&o->mBatchMutex);
      mBroken = true;
      return false;
    }
    nativeMutexUnlock(&o->mBatchMutex);
    nativeSleep(1);
    nativeMutexLock(&o->mBatchMutex);
  }
  nativeMutexUnlock(&o->mBatchMutex);
  // The runner never overwrites bytes at or beyond the needed position, which
  // stays at or below this chunk until the next one is taken.
  mZ.next_in = o->mpRing + ringOffset;
  mZ.avail_in = chunk;
  mChunk = chunk;
  return true;
}
