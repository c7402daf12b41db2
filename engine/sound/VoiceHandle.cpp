/*
 * Gives the sound system one interface for playing a cVoice on a native voice, whether the sound
 * is whole in memory or read in pieces. A handle leaves the pool through acquireVoiceHandle with a
 * fresh native voice, is linked to the cVoice by attach, gets its data from prepare or prefill,
 * and gives everything back in release. Gain, pan, rate and filter are first worked out into the
 * handle by updateParameters and then pushed by the send methods. A stream handle also runs four
 * buffers as a ring: refill reads into them and updateStream queues them in the same order. Where
 * locks nest, the order is stream lock, then the native voice's decode lock, then its voice lock.
 */
#include "engine/sound/VoiceHandle.h"
#include "engine/sound/NativeLockOrder.h"

#include <algorithm>
#include <new>

using NSA = sSound::NativeSystemApple;

NSA::VoiceHandle::VoiceHandle(NativeSystemApple* back, u32 index, bool stream)
    : mpBack(back), mIndex(index), mStream(stream) {}

NSA::VoiceHandle::~VoiceHandle() = default;

void NSA::VoiceHandle::reset() {
  mGain = 1.0f;
  mAzimuth = 0.5f;
  mRate = 1.0f;
  mChannels = 2;
  mFilter = Filter{};
}

// Needs the native voice that setNative stored, so it fails on a handle that did not come through
// acquireVoiceHandle. The links between voice and handle are made first because updateParameters
// and getChain read mpVoice; the sends then push what updateParameters computed.
bool NSA::VoiceHandle::attach(cVoice* voice) {
  if (!voice || !mpNative) return false;
  mpVoice = voice;
  voice->mpHandle = this;
  {
    NativeRankedLock hold(&mpNative->mLock, NativeLockRank::VOICE);
    mpNative->mpVoice = voice;
    mpNative->mCategory = voice->mCategory;
  }
  updateParameters();
  sendGain();
  sendRate();
  applyEq();
  return true;
}

void NSA::VoiceHandle::release() {
  if (mpNative) mpBack->releaseVoice(mpNative);
  mpNative = nullptr;
  // The voice may point to another handle by now, so its link is cleared only while it still names
  // this one.
  if (mpVoice && mpVoice->mpHandle == this) mpVoice->mpHandle = nullptr;
  mpVoice = nullptr;
}

bool NSA::VoiceHandle::connect() {
  if (!mpNative) return false;
  // The bus is still being taken off the graph: connecting now would be lost.
  const s32 pending = mpNative->mPendingBus.load(std::memory_order_acquire);
  if (pending >= 0 && pending == mpNative->mBus) return false;
  return mpBack->connectVoice(mpNative, getChain());
}

void NSA::VoiceHandle::clearState() {
  if (mpNative) mpNative->mState.store(Voice::STATE_IDLE, std::memory_order_release);
}

// This only asks for the stop by storing a state; isStopped of a stream handle stays false until
// the state is idle.
void NSA::VoiceHandle::stop() {
  if (mpNative) mpNative->mState.store(Voice::STATE_STOPPING, std::memory_order_release);
}

void NSA::VoiceHandle::play() {
  if (mpNative) mpNative->mState.store(Voice::STATE_PLAYING, std::memory_order_release);
}

s32 NSA::VoiceHandle::getChain() const {
  if (!mpVoice) return -1;
  // A voice carries a chain number for each of the two graphs, and the back end's option decides
  // which one counts. Callers treat a negative result as having no chain to send to.
  return mpBack->getOptions().effectChains ? mpVoice->mChain4 : mpVoice->mChain2;
}

void NSA::VoiceHandle::updateParameters() {
  if (!mpVoice) return;
  cVoice& v = *mpVoice;
  mRate = v.mPitchRatio;
  applyEq();
  // The voice's own filter, when it has one, replaces the chain's setting.
  if (v.isFilterOn()) {
    mFilter.on = true;
    mFilter.type = v.getFilterType();
    // Converting a negative float to an unsigned integer is undefined, so the frequency is held at
    // 0 or above.
    mFilter.freq = u32(v.mFilterFreqSent > 0.0f ? v.mFilterFreqSent : 0.0f);
    mFilter.gain = v.mFilterGain;
    mFilter.q = v.mFilterQ;
    mFilter.pending = mFilter.type == 1;
  }
  const f32 l = v.mChannelGain[0], r = v.mChannelGain[1];
  // A stereo voice gets one gain, the mean of both sides: 0.8 and 0.4 give 0.6. A mono voice
  // weights each side by its own factor instead, and its left-right balance goes into the azimuth.
  mGain = mChannels == 2 ? (l + r) * 0.5f : l * v.mChannelGain[2] + r * v.mChannelGain[3];
  if (l == r) {
    mAzimuth = 0.0f;
  } else {
    // The floor keeps the division defined when both gains are close to zero. The result runs from
    // -45 at full left to 45 at full right: l = 0.75 and r = 0.25 give -90 * (0.75 - 0.5) = -22.5.
    // sendGain passes it on for mono voices only.
    const f32 sum = std::max(l + r, 0.0001f);
    mAzimuth = l > r ? -45.0f * 2.0f * (l / sum - 0.5f) : 45.0f * 2.0f * (r / sum - 0.5f);
  }
  const s32 chain = getChain();
  if (mpBack->getOptions().effectChains && chain >= 0 && chain <= 2) mpBack->refreshReverb(chain);
}

void NSA::VoiceHandle::sendGain() {
  if (!mpNative) return;
  mpBack->setVoiceGain(mpNative, mGain);
  if (mChannels == 1) mpBack->setVoiceAzimuth(mpNative, mAzimuth);
}

void NSA::VoiceHandle::sendRate() {
  if (mpNative) mpBack->setVoiceRate(mpNative, mRate);
}

void NSA::VoiceHandle::sendFilter() {
  const s32 chain = getChain();
  if (chain >= 0) mpBack->sendFilter(chain, &mFilter);
}

void NSA::VoiceHandle::applyEq() {
  const s32 chain = getChain();
  if (chain >= 0) mpBack->applyEqSetting(chain, &mFilter);
}

bool NSA::VoiceHandle::isConnected() const {
  return mpNative && mpNative->mConnected.load(std::memory_order_acquire);
}

bool NSA::VoiceHandle::isFinished() const {
  if (!mpNative) return true;
  // The decode lock comes before the voice lock, as everywhere both are held here; taking them the
  // other way round could deadlock.
  NativeRankedLock decoding(&mpNative->mDecodeLock, NativeLockRank::DECODE);
  NativeRankedLock hold(&mpNative->mLock, NativeLockRank::VOICE);
  return mpNative->isFinished();
}

bool NSA::VoiceHandle::prepare(rSoundSource*) { return false; }

// ---------------------------------------------------------------------------
// Sound-effect handles

void NSA::SeVoiceHandle::updateParameters() {
  // The base call has to stay: it refreshes the gain, rate and filter values that the send methods
  // push.
  VoiceHandle::updateParameters();
  // Each update cycle keeps an AAC voice's decoded frames ahead of it.
  NSA::decodeAhead(mpNative);
}

// Sets the native voice up to play a source held whole in memory. Slot 0 plays from the first
// frame to the end, or to the loop end; for a looping source slot 1 then repeats the loop part.
// Returns false without a native voice, source or data, or when the format is refused.
bool NSA::SeVoiceHandle::prepare(rSoundSource* source) {
  if (!mpNative || !source) return false;
  u32 frames = 0;
  const u8* data = source->getData(&frames);
  if (!data) return false;
  const u32 format = source->getFormat();
  const u32 ch = source->getChannels();
  const u32 priming = source->getPrimingFrames();
  const bool aac = format == rSoundSource::FORMAT_AAC;
  // A loop that ends past the frames really present is ignored, and the source then plays once
  // with a single slot.
  const bool loop = source->isLoop() && source->getLoopEnd() <= frames;
  const u32* table = aac ? source->getPacketOffsets() : nullptr;
  const u32 packets = source->getPacketCount();
  const u32 bytes = source->getDataSize();
  if (!mpBack->setVoiceFormat(mpNative, mRing, loop ? 2 : 1, table, packets, ch, f64(source->getSampleRate()),
                              mpVoice ? mpVoice->mCategory : 0, source->getMagicCookie(),
                              source->getMagicCookieSize(), priming, format))
    return false;
  const u32 end = loop ? source->getLoopEnd() : frames;
  const u32 start = loop ? source->getLoopStart() : 0;
  // AAC keeps the first pass's frames after the loop start for the loop.
  u32 cached = 0;
  if (aac && loop) {
    // The cache limit counts samples over all channels, so it is divided by the channel count to
    // get frames. A loop shorter than that is cached whole.
    cached = std::min(end - start, Voice::LOOP_CACHE_SAMPLES / ch);
    mpBack->setLoopCache(mpNative, start, cached);
  }
  // Slot sizes are in samples, hence end * ch. For AAC the priming frames are dropped at the
  // front, since the decoder puts them out before the first real frame.
  mpBack->setRingSlot(mpNative, 0, data, bytes, end * ch, 0, aac ? priming : 0, false, true, false, 0, cached != 0);
  if (loop) {
    mpBack->setVoiceLoop(mpNative, start, end, source->getLoopStartPacket(), source->getLoopEndPacket());
    // The loop slot starts on a whole packet and drops the frames up to where
    // it is to go on. AAC goes on after the cached frames and starts one
    // packet earlier still: that packet's output only primes the decoder.
    u32 first = 0, offset = 0, skip = 0;
    if (aac) {
      // With start 5000, 2000 cached frames and 1024 priming frames, t is 8024, which lies in
      // packet 7. Decoding starts at packet 6, and 8024 - 6144 = 1880 frames are dropped. Entry n
      // of the table is where packet n + 1 begins, so packet 6 is found at table[5] and packet 0
      // needs no entry.
      const u32 t = start + cached + priming;
      first = t / 1024 ? t / 1024 - 1 : 0;
      offset = first && table ? table[first - 1] : 0;
      skip = t - first * 1024;
    } else {
      // IMA4 packets have a fixed size, so no table is needed. With 64 frames in 34 bytes per
      // channel, a stereo loop start of 1000 gives packet 15, offset 15 * 34 * 2 = 1020 and 40
      // frames to drop.
      first = start / cAudioDecoderIMA4::PACKET_FRAMES;
      offset = first * cAudioDecoderIMA4::PACKET_BYTES * ch;
      skip = start - first * cAudioDecoderIMA4::PACKET_FRAMES;
    }
    // The sizes are unsigned: with an offset past the data, bytes - offset would wrap to a huge
    // length.
    if (offset <= bytes)
      mpBack->setRingSlot(mpNative, 1, data + offset, bytes - offset, (end - start) * ch, first, skip, true, true,
                          false, cached, false);
  }
  {
    NativeRankedLock decoding(&mpNative->mDecodeLock, NativeLockRank::DECODE);
    NativeRankedLock hold(&mpNative->mLock, NativeLockRank::VOICE);
    mpNative->mCurrentSlot = 0;
  }
  NSA::decodeAhead(mpNative);
  return true;
}

bool NSA::SeVoiceHandle::prepareTone(const s16* cycle, u32 frames, f64 sampleRate) {
  if (!mpNative || !cycle || !frames) return false;
  if (!mpBack->setVoiceFormat(mpNative, mRing, 1, nullptr, 0, 1, sampleRate, mpVoice ? mpVoice->mCategory : 0,
                              nullptr, 0, 0, cAudioDecoder::FORMAT_PCM))
    return false;
  // One mono 16-bit cycle is frames * 2 bytes and frames samples, and it fills the only slot of
  // the ring.
  mpBack->setRingSlot(mpNative, 0, reinterpret_cast<const u8*>(cycle), frames * 2, frames, 0, 0, true, true, false);
  return true;
}

// ---------------------------------------------------------------------------
// Stream handles

NSA::StreamVoiceHandle::StreamVoiceHandle(NativeSystemApple* back, u32 index) : VoiceHandle(back, index, true) {
  nativeMutexInit(&mStreamLock);
}

NSA::StreamVoiceHandle::~StreamVoiceHandle() {
  // closeSource and freeBuffers both take the stream lock, so it can be destroyed only after them.
  closeSource();
  freeBuffers();
  nativeMutexTerm(&mStreamLock);
}

// Clears the reading position and the buffer states but keeps the source, its open flag and the
// buffer memory. A source set before the handle is acquired therefore survives.
void NSA::StreamVoiceHandle::reset() {
  VoiceHandle::reset();
  NativeScopedLock hold(&mStreamLock);
  mLastPrefill = 3;
  mRead = rSoundSource::StreamRead{};
  mNextRead = mNextQueue = 0;
  mEnded = false;
  mJump = false;
  mJumpFrame = 0;
  for (Buffer& b : mBuffer) b = Buffer{};
  mPrepared.store(false, std::memory_order_release);
}

// Must come before attach, which sizes the buffers from the source and fails the voice without
// one. The start frame and loop flag are put to use by prefill.
void NSA::StreamVoiceHandle::setSource(rSoundSource* source, u32 startFrame, bool loop) {
  NativeScopedLock hold(&mStreamLock);
  mpSource = source;
  mStartFrame = startFrame;
  mLoop = loop;
}

bool NSA::StreamVoiceHandle::attach(cVoice* voice) {
  if (!VoiceHandle::attach(voice)) return false;
  NativeScopedLock hold(&mStreamLock);
  const u32 size = mpSource ? mpSource->getStreamBufferSize() : 0;
  delete[] mpBuffers;
  mpBuffers = size ? new (std::nothrow) u8[u64(size) * BUFFERS] : nullptr;
  mBufferSize = mpBuffers ? size : 0;
  if (!mpBuffers) {
    voice->mError = true;
    return false;
  }
  // A short source without a loop needs fewer buffers.
  const u32 dataSize = mpSource->getDataSize();
  // mLastPrefill is the index of the last buffer to fill, not a count. With 32768-byte buffers and
  // 70000 bytes of data, 70000 / 32768 + 1 = 3 buffers are needed, so the index is 2.
  mLastPrefill = BUFFERS - 1;
  if (!mpSource->isLoop() && dataSize < 3 * size) mLastPrefill = std::min(dataSize / size + 1, BUFFERS) - 1;
  return true;
}

// The native voice goes back first, because it was set up with mRing and the slots should not be
// cleared while it still holds them. Buffer memory and the open source stay until freeBuffers and
// closeSource.
void NSA::StreamVoiceHandle::release() {
  VoiceHandle::release();
  NativeScopedLock hold(&mStreamLock);
  for (RingSlot& s : mRing) s.clear();
  for (Buffer& b : mBuffer) b = Buffer{};
  mPrepared.store(false, std::memory_order_release);
}

void NSA::StreamVoiceHandle::freeBuffers() {
  NativeScopedLock hold(&mStreamLock);
  delete[] mpBuffers;
  mpBuffers = nullptr;
  mBufferSize = 0;
}

bool NSA::StreamVoiceHandle::openSource() {
  NativeScopedLock hold(&mStreamLock);
  if (!mpSource) return false;
  // Calling this again on an open source does not open it twice, and closeSource closes only what
  // was opened here.
  if (!mOpened) mOpened = mpSource->open();
  return mOpened;
}

void NSA::StreamVoiceHandle::closeSource() {
  NativeScopedLock hold(&mStreamLock);
  if (mOpened && mpSource) mpSource->close();
  mOpened = false;
}

bool NSA::StreamVoiceHandle::prefill() {
  if (!mpNative || !mpSource || !mpBuffers) return false;
  NativeMutex* soundLock = mpBack->getOwner() ? mpBack->getOwner()->getSoundLock() : nullptr;
  // The sound lock is only tried, not waited for. A false result can thus mean that it was busy,
  // with nothing changed yet, as well as that the setup failed.
  if (soundLock && !nativeMutexTryLock(soundLock)) return false;
  bool ok = false;
  {
    NativeScopedLock hold(&mStreamLock);
    const u32 priming = mpSource->getPrimingFrames();
    const u32* table = mpSource->getPacketOffsets();
    const u32 packets = mpSource->getPacketCount();
    // A stream needs the packet table, as seek finds file positions through it; a source without
    // one is refused.
    ok = table && mpBack->setVoiceFormat(mpNative, mRing, BUFFERS, table, packets, mpSource->getChannels(),
                                         f64(mpSource->getSampleRate()), mpVoice ? mpVoice->mCategory : 0,
                                         mpSource->getMagicCookie(), mpSource->getMagicCookieSize(), priming,
                                         mpSource->getFormat());
    if (ok) {
      mRead = rSoundSource::StreamRead{};
      mRead.loop = mLoop;
      seek(mStartFrame);
      mNextRead = mNextQueue = 0;
      mEnded = false;
      for (Buffer& b : mBuffer) b = Buffer{};
      for (u32 i = 0; i <= mLastPrefill && !mEnded; ++i) readBuffer(i);
      queueBuffers();
      // Set last, with release order, so that a thread seeing it in refill or updateStream also
      // sees the buffers and positions written before it.
      mPrepared.store(true, std::memory_order_release);
    }
  }
  if (soundLock) nativeMutexUnlock(soundLock);
  NSA::decodeAhead(mpNative);
  return ok;
}

// A queued buffer can be reused once the native side has consumed or freed its ring slot. One that
// is read but not yet queued is not free, or refill would overwrite data that was never played.
bool NSA::StreamVoiceHandle::bufferFree(u32 i) const {
  if (mBuffer[i].state == 0) return true;
  if (mBuffer[i].state != 2) return false;
  const u32 s = mRing[i].state.load(std::memory_order_acquire);
  return s == RingSlot::CONSUMED || s == RingSlot::FREE;
}

void NSA::StreamVoiceHandle::seek(u32 frame) {
  // The stream lock is held. The decoder starts one packet before the one
  // holding `frame`: that packet's output only primes it, so the frames
  // kept are those of a continuous decode.
  const u32* table = mpSource->getPacketOffsets();
  const u32 packets = mpSource->getPacketCount();
  const u32 priming = mpSource->getPrimingFrames();
  const u32 t = frame + priming;
  // Frame 10000 with 2112 priming frames gives t = 12112, in packet 11, so reading starts at
  // packet 10. That packet begins at decoded frame 10240, which is source frame 10240 - 2112 =
  // 8128.
  u32 first = t / 1024 ? t / 1024 - 1 : 0;
  if (first >= packets) first = packets ? packets - 1 : 0;
  mRead.packetIndex = first;
  mRead.filePosition = mpSource->getDataStartOffset() + (first && table ? table[first - 1] : 0);
  mRead.framePosition = first * 1024 > priming ? first * 1024 - priming : 0;
  mRead.wrapped = false;
  mRead.ended = false;
  mJump = true;
  mJumpFrame = frame;
}

void NSA::StreamVoiceHandle::readBuffer(u32 i) {
  // The stream lock is held. A wrapped read goes on at the loop start
  // itself, not at the start of the packet holding it.
  if (mRead.wrapped && mpSource->isLoop()) seek(mpSource->getLoopStart());
  Buffer& b = mBuffer[i];
  const u32 ch = mpSource->getChannels();
  // The restart flag, packet and frame are noted before the read, because readStreamPackets works
  // on mRead itself.
  const bool restart = mJump;
  const u32 firstPacket = mRead.packetIndex;
  const u32 from = mRead.framePosition;
  mRead.pDest = mpBuffers + u64(i) * mBufferSize;
  // A failed read becomes an empty buffer marked as the end. It is queued like the others, so the
  // voice still receives an end, and mEnded stops further reads.
  if (!mpSource->readStreamPackets(&mRead)) {
    mEnded = true;
    b = Buffer{};
    b.state = 1;
    b.end = true;
    mNextRead = (i + 1) % BUFFERS;
    return;
  }
  b.bytes = mRead.bytes;
  b.firstPacket = firstPacket;
  b.restart = restart;
  b.skip = 0;
  u32 frames = mRead.frames;
  if (mJump) {
    // The buffer after a jump drops what lies before the frame jumped to.
    b.skip = mJumpFrame + mpSource->getPrimingFrames() - firstPacket * 1024;
    // b.skip counts decoded frames, priming included, while this counts source frames. For a jump
    // to frame 500 with 2112 priming frames, reading starts at packet 1: the skip is 2612 - 1024 =
    // 1588, but only 500 source frames come off the size.
    const u32 before = mJumpFrame > from ? mJumpFrame - from : 0;
    frames = frames > before ? frames - before : 0;
  }
  b.size = frames * ch;
  // A read that wrapped is not the end, as the next one seeks to the loop start.
  b.end = mRead.ended && !mRead.wrapped;
  if (b.end) mEnded = true;
  b.state = 1;
  mJump = false;
  mNextRead = (i + 1) % BUFFERS;
}

void NSA::StreamVoiceHandle::queueBuffers() {
  // The stream lock is held; queueing takes the native voice's lock.
  for (u32 k = 0; k < BUFFERS && mBuffer[mNextQueue].state == 1; ++k) {
    Buffer& b = mBuffer[mNextQueue];
    mpBack->setRingSlot(mpNative, mNextQueue, mpBuffers + u64(mNextQueue) * mBufferSize, b.bytes, b.size,
                        b.firstPacket, b.skip, false, b.restart, b.end);
    b.state = 2;
    mNextQueue = (mNextQueue + 1) % BUFFERS;
  }
}

// Only reads; what it reads waits in state 1 until updateStream queues it. Before prefill has
// finished it does nothing.
void NSA::StreamVoiceHandle::refill() {
  if (!mpNative || !mpSource || !mpBuffers || !mPrepared.load(std::memory_order_acquire)) return;
  {
    NativeScopedLock hold(&mStreamLock);
    for (u32 k = 0; k < BUFFERS && !mEnded && bufferFree(mNextRead); ++k) readBuffer(mNextRead);
  }
  NSA::decodeAhead(mpNative);
}

void NSA::StreamVoiceHandle::updateStream() {
  if (!mpNative || !mPrepared.load(std::memory_order_acquire)) return;
  {
    NativeScopedLock hold(&mStreamLock);
    queueBuffers();
  }
  NSA::decodeAhead(mpNative);
}

void NSA::StreamVoiceHandle::sendGain() {
  if (!mpNative) return;
  const Graph& g = *mpBack->getGraph();
  // mGain keeps its value while the voice is silenced, so the next call after the hint is cleared
  // restores the level.
  const bool silenced = g.silenceHint.load(std::memory_order_acquire) && mpNative->mCategory == 1;
  mpBack->setVoiceGain(mpNative, silenced ? SILENCED_GAIN : mGain);
  if (mChannels == 1) mpBack->setVoiceAzimuth(mpNative, mAzimuth);
}

bool NSA::StreamVoiceHandle::isFinished() const {
  if (!mpNative) return true;
  NativeScopedLock hold(&mStreamLock);
  // The ring can run dry while data is still to be read, so the native voice's answer counts only
  // after the last read.
  if (!mEnded) return false;
  NativeRankedLock decoding(&mpNative->mDecodeLock, NativeLockRank::DECODE);
  NativeRankedLock voice(&mpNative->mLock, NativeLockRank::VOICE);
  return mpNative->isFinished();
}

void NSA::StreamVoiceHandle::reportPosition() {
  if (!mpNative || !mpVoice) return;
  NativeScopedLock hold(&mStreamLock);
  u64 position = mStartFrame;
  {
    NativeRankedLock voice(&mpNative->mLock, NativeLockRank::VOICE);
    position += mpNative->mPlayPosition;
  }
  // The frames played count on past the loop end; the position wraps there
  // as the reads do.
  if (mLoop && mpSource && mpSource->isLoop()) {
    const u32 start = mpSource->getLoopStart(), end = mpSource->getLoopEnd();
    // With a loop from 1000 to 5000, position 9500 becomes 1000 + 4500 % 4000 = 1500. An empty or
    // reversed loop is left alone, which also avoids a modulo by zero.
    if (end > start && position >= end) position = start + (position - end) % (end - start);
  }
  mpVoice->mPlayPosition.store(u32(std::min<u64>(position, ~0u)), std::memory_order_release);
}

bool NSA::StreamVoiceHandle::isStopped() const {
  return !mpNative || mpNative->mState.load(std::memory_order_acquire) == Voice::STATE_IDLE;
}

// ---------------------------------------------------------------------------
// The back end's handle pool

NSA::VoiceHandle* NSA::getHandle(u32 kind, u32 index) const {
  if (kind == 0) return index < SE_HANDLES ? mpSeHandles[index] : nullptr;
  if (kind == 1) return index < STREAM_HANDLES ? mpStreamHandles[index] : nullptr;
  return nullptr;
}

NSA::VoiceHandle* NSA::acquireVoiceHandle(u32 kind, u32 index, sSound::cVoice* voice) {
  VoiceHandle* handle = getHandle(kind, index);
  if (!handle || !voice) return nullptr;
  const u32 channels = voice->mChannels;
  if (channels != 1 && channels != 2) return nullptr;
  // With a bus for each voice, sound-effect handles take mono voices only. All refusals come
  // before allocVoice, so a refused call takes no native voice.
  if (kind == 0 && channels == 2 && mOptions.perVoiceBuses) return nullptr;
  // A handle still holding its native voice would lose it.
  if (handle->getNative()) return nullptr;
  Voice* native = allocVoice(channels);
  if (!native) return nullptr;
  // reset sets the channel count back to 2, so it must run before setNative stores the real one.
  handle->reset();
  handle->setNative(native, channels);
  return handle;
}
