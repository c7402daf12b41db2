/*
 * Encoded data reaches a bus through a ring of slots: setVoiceFormat gives a claimed voice its
 * decoder and ring, setRingSlot fills the slots, and decodeFrames turns them into interleaved
 * float frames, one packet at a time. connectVoice ties the voice to a mixer bus and raises the
 * graph's update flags, and releaseVoice undoes that and returns the voice to the pool. Where
 * several locks are held, they are first taken in the order decode lock, voice lock, render lock.
 * setVoiceFormat clears the ring, the loop switch and the loop cache, so slots, loop and cache are
 * set after it.
 */
#include "engine/sound/NativeSystemApple.h"

// The native voices: their decode state (the ring the handle fills, the
// packet decoders, the decoded-ahead AAC frames), the render callback's
// copy, and the buses they connect to.
#include <cmath>
#include <cstring>
#include <limits>

#include "engine/core/KxPropertyList.h"
#include "engine/core/KxThread.h"
#include "engine/sound/NativeLockOrder.h"
#include "engine/sound/VoiceHandle.h"
#include "engine/sound/cAudioReverb.h"
#include "engine/sound/cVoice.h"
#include "platform/ios/NativeBridge.h"

using NSA = sSound::NativeSystemApple;

// ---------------------------------------------------------------------------
// Decode state

NSA::Voice::Voice() {
  nativeMutexInit(&mLock);
  nativeMutexInit(&mDecodeLock);
}

// Takes no lock, so no other thread may still be using the voice here.
NSA::Voice::~Voice() {
  delete mpDecoder;
  nativeMutexTerm(&mDecodeLock);
  nativeMutexTerm(&mLock);
}

// Units differ between fields: size and readPosition count samples over both channels, cached and
// skip count frames, and bytes is the length of the encoded data. A stereo slot of 1000 frames has
// size 2000.
void NSA::RingSlot::clear() {
  state.store(FREE, std::memory_order_release);
  repeat = 0;
  readPosition = 0;
  data = nullptr;
  size = 0;
  end = 0;
  bytes = 0;
  firstPacket = 0;
  skip = 0;
  restart = false;
  cached = 0;
  capture = false;
}

// Runs with the decode and voice locks held, as releaseVoice does, because it deletes the decoder
// and drops the ring. The bus number and mixer are not touched here; releaseVoice clears the mixer
// itself.
void NSA::Voice::reset() {
  // The state and pending bus stay: the render notification settles them
  // once the graph has taken the disconnection.
  delete mpDecoder;
  mpDecoder = nullptr;
  mConverterReady = false;
  mSampleRate = AUDIO_SAMPLE_RATE;
  mFormatId = 0;
  mFormatFlags = 0;
  // Eight bytes a frame match the defaults below: two channels of 32 bits.
  mBytesPerPacket = mBytesPerFrame = 8;
  mFramesPerPacket = 1;
  mChannels = 2;
  mBitsPerChannel = 32;
  mPacketKind = KIND_PCM;
  mCategory = 0;
  mGain = 1.0f;
  mAzimuth = 0.0f;
  mRate = 1.0f;
  mLoopStart = mLoopStartPacket = mLoopEnd = mLoopEndPacket = 0;
  mLoopOn = mLoopPrepared = false;
  mPlayPosition = 0;
  mPlayPacket = 0;
  mDecodedPackets = mDecodedFrames = 0;
  mFirstFill = true;
  mSkipFrames = 0;
  mpPacketTable = nullptr;
  mPacketCount = 0;
  mpRing = nullptr;
  mRingSize = 0;
  mCurrentSlot = -1;
  mPrimingFrames = mPrimingRemainder = mPrimingPackets = 0;
  mByteOffset = mPacketIndex = mSkipLeft = 0;
  mChunkCount = mChunkRead = 0;
  mAheadRead = mAheadCount = 0;
  mLoopCacheFrom = mLoopCacheWant = mLoopCacheFrames = 0;
  mpVoice = nullptr;
  // Stored last, so a voice is offered to allocVoice only once its fields are back to their
  // defaults.
  mFree.store(true, std::memory_order_release);
}

// Rewinds the decode side of a slot only. readPosition is left to the caller: setRingSlot zeroes
// it on filling and finishSlot before a repeat. The slot's skip is loaded again each time, so a
// repeating slot drops the same opening frames on every pass.
void NSA::Voice::startSlot(RingSlot& slot) {
  mByteOffset = 0;
  mPacketIndex = slot.firstPacket;
  mSkipLeft = slot.skip;
  mChunkCount = mChunkRead = 0;
  mSlotProduced = false;
  // Without restart the decoder keeps its state from the slot before, so a stream split over
  // several slots decodes as one.
  if (slot.restart && mpDecoder) mpDecoder->reset();
  slot.state.store(RingSlot::CONSUMING, std::memory_order_release);
}

// Decoded frames beyond the slot's size are dropped here, not carried into the next slot.
void NSA::Voice::finishSlot(RingSlot& slot) {
  mChunkCount = mChunkRead = 0;
  // A repeating slot that gave nothing since it last started would spin.
  if (slot.repeat && mSlotProduced && !slot.end) {
    slot.readPosition = 0;
    startSlot(slot);
    return;
  }
  slot.state.store(RingSlot::CONSUMED, std::memory_order_release);
  // On an end slot the index stays put, which lets isFinished see its CONSUMED state.
  if (slot.end || !mRingSize) return;
  // The ring wraps: with 3 slots, slot 2 is followed by (2 + 1) % 3 = 0.
  mCurrentSlot = s32((u32(mCurrentSlot) + 1) % mRingSize);
}

// Decodes the next packet into mChunk, overwriting it, so the caller must have used up the old
// chunk first. False means the slot has no whole packet left, and decodeFrames then finishes the
// slot even if its size was not reached. mpDecoder must be set, which mConverterReady stands for.
bool NSA::Voice::decodePacket(RingSlot& slot) {
  if (!slot.data || mByteOffset >= slot.bytes) return false;
  const u32 avail = slot.bytes - mByteOffset;
  u32 bytes = 0;
  switch (mPacketKind) {
    case KIND_PCM:
      // PCM has no packets of its own, so a run of whole frames is taken, up to what mChunk is
      // decoded for at once. With 4-byte frames and 10 bytes left this takes 8; the last 2 make no
      // frame and end the slot on the next call.
      bytes = avail / mBytesPerFrame;
      if (bytes > cAudioDecoder::MAX_PACKET_FRAMES) bytes = cAudioDecoder::MAX_PACKET_FRAMES;
      bytes *= mBytesPerFrame;
      break;
    case KIND_IMA4:
      bytes = cAudioDecoderIMA4::PACKET_BYTES * mChannels;
      break;
    default: {
      if (!mpPacketTable || mPacketIndex >= mPacketCount) return false;
      // The table holds the end offset of each packet. With entries 300 and 700, packet 1 starts
      // at 300 and has 400 bytes. A table that runs backwards gives 0 bytes, which ends the slot
      // below.
      const u32 start = mPacketIndex ? mpPacketTable[mPacketIndex - 1] : 0;
      bytes = mpPacketTable[mPacketIndex] >= start ? mpPacketTable[mPacketIndex] - start : 0;
      break;
    }
  }
  if (!bytes || bytes > avail) return false;
  s32 frames = mpDecoder->decode(slot.data + mByteOffset, bytes, mChunk);
  if (frames < 0) {
    // A broken packet sounds as silence of its length.
    frames = s32(mPacketKind == KIND_PCM ? bytes / mBytesPerFrame : mFramesPerPacket);
    std::memset(mChunk, 0, u32(frames) * mChannels * sizeof(f32));
  }
  // The position moves on for a broken packet too, so one bad packet cannot hold up the slot.
  mByteOffset += bytes;
  ++mPacketIndex;
  ++mDecodedPackets;
  mChunkCount = u32(frames);
  mChunkRead = 0;
  // A skip can span packets. With 1500 to skip and packets of 1024 frames, the first chunk is
  // dropped whole and leaves 476, so reading starts at frame 476 of the second.
  if (mSkipLeft) {
    const u32 drop = mSkipLeft < mChunkCount ? mSkipLeft : mChunkCount;
    mChunkRead = drop;
    mSkipLeft -= drop;
  }
  return true;
}

// Returns the frames written, which may be fewer than asked for when the ring runs dry; the rest
// of out is left untouched. Each pass of the loop copies cached frames, copies from the decoded
// chunk, decodes one packet or finishes a slot.
u32 NSA::Voice::decodeFrames(f32* out, u32 frames) {
  if (!mConverterReady || !mpRing || !mRingSize) return 0;
  const u32 ch = mChannels;
  u32 done = 0;
  while (done < frames && mCurrentSlot >= 0) {
    RingSlot& slot = mpRing[mCurrentSlot];
    // The acquire pairs with the release store in setRingSlot, so a slot seen as FILLED has its
    // other fields in place.
    const u32 state = slot.state.load(std::memory_order_acquire);
    if (state == RingSlot::FREE || state == RingSlot::CONSUMED) break;
    if (state == RingSlot::FILLED) startSlot(slot);
    if (slot.readPosition >= slot.size) {
      finishSlot(slot);
      continue;
    }
    const u32 at = slot.readPosition / ch;
    // No packet is decoded for these frames though readPosition advances, so the slot's data,
    // after its skip, has to begin with the frame that follows the cached ones.
    if (at < slot.cached) {
      // The slot opens with the cached frames; short of them it is silent.
      u32 n = frames - done;
      if (slot.cached - at < n) n = slot.cached - at;
      if ((slot.size - slot.readPosition) / ch < n) n = (slot.size - slot.readPosition) / ch;
      for (u32 i = 0; i < n * ch; ++i) {
        const u32 k = at * ch + i;
        out[done * ch + i] = k < mLoopCacheFrames * ch ? mLoopCache[k] : 0.0f;
      }
      slot.readPosition += n * ch;
      done += n;
      if (n) mSlotProduced = true;
      if (slot.readPosition >= slot.size) finishSlot(slot);
      continue;
    }
    if (mChunkRead < mChunkCount) {
      u32 n = frames - done;
      if (mChunkCount - mChunkRead < n) n = mChunkCount - mChunkRead;
      const u32 left = (slot.size - slot.readPosition) / ch;
      if (left < n) n = left;
      std::memcpy(out + done * ch, mChunk + mChunkRead * ch, n * ch * sizeof(f32));
      // Copies the wanted stretch into the loop cache as it plays, without gaps. With from 100 and
      // want 50, a copy of 32 frames at 90 skips 10 and keeps 22; the next one, at 122, carries on
      // from there until 50 are held.
      if (slot.capture && mLoopCacheFrames < mLoopCacheWant && at + n > mLoopCacheFrom + mLoopCacheFrames &&
          at <= mLoopCacheFrom + mLoopCacheFrames) {
        const u32 from = mLoopCacheFrom + mLoopCacheFrames - at;
        u32 keep = n - from;
        if (keep > mLoopCacheWant - mLoopCacheFrames) keep = mLoopCacheWant - mLoopCacheFrames;
        std::memcpy(mLoopCache + mLoopCacheFrames * ch, mChunk + (mChunkRead + from) * ch, keep * ch * sizeof(f32));
        mLoopCacheFrames += keep;
      }
      mChunkRead += n;
      slot.readPosition += n * ch;
      done += n;
      mDecodedFrames += n;
      if (n) mSlotProduced = true;
      // n is 0 when less than one whole frame is left, as with a stereo size of 5 read up to 4.
      // Finishing the slot then keeps the loop from turning forever.
      if (slot.readPosition >= slot.size || !n) finishSlot(slot);
      continue;
    }
    if (!decodePacket(slot)) finishSlot(slot);
  }
  // Stays true until a call has delivered at least one frame.
  mFirstFill = mFirstFill && !done;
  return done;
}

// Frames decoded ahead keep the voice unfinished whatever the ring says. With none left, a voice
// that never had a slot filled counts as finished, and otherwise the current slot must be
// CONSUMED.
bool NSA::Voice::isFinished() const {
  if (mAheadCount || mCurrentSlot < 0 || !mpRing) return mCurrentSlot < 0 && !mAheadCount;
  return mpRing[mCurrentSlot].state.load(std::memory_order_acquire) == RingSlot::CONSUMED;
}

// ---------------------------------------------------------------------------
// Voices and buses

NSA::Voice* NSA::allocVoice(u32 channels) {
  Graph& g = *mpGraph;
  if (channels != 1 && channels != 2) return nullptr;
  u32 first = 0, end = g.voiceCount;
  // With a bus for each voice the pool is split: the first mSeVoices entries serve mono and the
  // rest stereo. Null comes back when that share is used up, even if the other has room.
  if (mOptions.perVoiceBuses) {
    if (channels == 1)
      end = mSeVoices;
    else
      first = mSeVoices;
  }
  for (u32 i = first; i < end; ++i) {
    Voice& v = g.voices[i];
    NativeRankedLock decoding(&v.mDecodeLock, NativeLockRank::DECODE);
    NativeRankedLock hold(&v.mLock, NativeLockRank::VOICE);
    if (!v.mFree.load(std::memory_order_acquire)) continue;
    v.mFree.store(false, std::memory_order_release);
    v.mChannels = channels;
    // With shared mixers, stereo voices use a second bank of buses after the mono one. Given 32
    // voices, voice 3 takes bus 3 for mono and bus 35 for stereo.
    v.mBus = mOptions.perVoiceBuses || channels == 1 ? s32(i) : s32(i + g.voiceCount);
    return &v;
  }
  return nullptr;
}

void NSA::releaseVoice(Voice* voice) {
  if (!voice) return;
  Graph& g = *mpGraph;
  NativeRankedLock decoding(&voice->mDecodeLock, NativeLockRank::DECODE);
  NativeRankedLock hold(&voice->mLock, NativeLockRank::VOICE);
  if (voice->mConnected.load(std::memory_order_acquire)) {
    NativeRankedLock render(&g.renderLock, NativeLockRank::RENDER);
    // Needs the mixer and bus still in place, so it comes before mMixer is cleared.
    if (g.graph) g.graph->disconnect(getNode(voice->mMixer), u32(voice->mBus));
    voice->mPendingBus.store(voice->mBus, std::memory_order_release);
    // Balances the one added by connectVoice; mConnected makes sure it is taken off once for each
    // connection.
    g.interactionCount.fetch_sub(1, std::memory_order_acq_rel);
    g.ready.store(false, std::memory_order_release);
    g.updateState.store(1, std::memory_order_release);
    voice->mConnected.store(false, std::memory_order_release);
    voice->mState.store(Voice::STATE_DISCONNECTED, std::memory_order_release);
  } else {
    // Only with no change pending: marking the graph ready while another
    // voice's change waits would strand that change and keep the voice from
    // ever starting.
    NativeRankedLock render(&g.renderLock, NativeLockRank::RENDER);
    if (g.updateState.load(std::memory_order_acquire) == 0) g.ready.store(true, std::memory_order_release);
  }
  voice->mMixer = -1;
  voice->reset();
}

s32 NSA::mixerOfVoice(s32 chain) const {
  if (mOptions.effectChains) {
    if (chain >= 0 && chain <= 2) return chain + 1;
    // A voice of chain 3 would reach mixer 4, which nothing connects, and
    // be silent: it plays dry instead.
    return 0;
  }
  // Without effect chains only chains 0 and 1 have a mixer, 1 and 2. Anything else, negative
  // numbers included, goes to mixer 0.
  return chain >= 0 && chain <= 1 ? chain + 1 : 0;
}

bool NSA::connectVoice(Voice* voice, s32 chain) {
  if (!voice || voice->mBus < 0) return false;
  Graph& g = *mpGraph;
  const s32 mixerUnit = mixerOfVoice(chain);
  NativeRankedLock hold(&voice->mLock, NativeLockRank::VOICE);
  NativeRankedLock render(&g.renderLock, NativeLockRank::RENDER);
  cAudioMixer* mixer = static_cast<cAudioMixer*>(getUnit(mixerUnit));
  // The stereo bank can lie beyond a mixer's inputs, so the bus is checked before it is
  // configured.
  if (!mixer || u32(voice->mBus) >= mixer->getInputCount()) return false;
  const u32 bus = u32(voice->mBus);
  if (voice->mChannels == 1) mixer->setBusSpatialization(bus, cAudioMixer::SPATIAL_EQUAL_POWER);
  mixer->setBusFormat(bus, mixer->getBusChannels(bus), voice->mSampleRate);
  if (!g.graph->setInputCallback(getNode(mixerUnit), bus, &NSA::renderVoice, voice)) return false;
  // Set before the setters below, which look the mixer up through it. They take the voice's lock
  // again while it is held here, so that lock has to be re-entrant.
  voice->mMixer = mixerUnit;
  // What was set before the bus was known goes to it now.
  setVoiceGain(voice, voice->mGain);
  setVoiceAzimuth(voice, voice->mAzimuth);
  setVoiceRate(voice, voice->mRate);
  g.interactionCount.fetch_add(1, std::memory_order_acq_rel);
  g.ready.store(false, std::memory_order_release);
  voice->mConnected.store(true, std::memory_order_release);
  g.updateState.store(1, std::memory_order_release);
  voice->mState.store(Voice::STATE_DISCONNECTED, std::memory_order_release);
  return true;
}

// The gain is linear and is kept unclamped, while the bus gets decibels from -96 to 6. A gain of
// 0.5 gives about -6 dB, 2.0 gives 6.02 and is cut to 6, and zero, negative or NaN gives -96.
void NSA::setVoiceGain(Voice* voice, f32 gain) {
  NativeRankedLock hold(&voice->mLock, NativeLockRank::VOICE);
  voice->mGain = gain;
  f32 db = gain > 0.0f ? f32(20.0 * std::log10(f64(gain))) : -96.0f;
  if (!(db >= -96.0f)) db = -96.0f;
  if (db > 6.0f) db = 6.0f;
  if (auto* mixer = static_cast<cAudioMixer*>(getUnit(voice->mMixer)))
    mixer->setBusParameter(u32(voice->mBus), cAudioMixer::PARAM_GAIN, db);
}

void NSA::setVoiceAzimuth(Voice* voice, f32 degrees) {
  NativeRankedLock hold(&voice->mLock, NativeLockRank::VOICE);
  voice->mAzimuth = degrees;
  if (auto* mixer = static_cast<cAudioMixer*>(getUnit(voice->mMixer)))
    mixer->setBusParameter(u32(voice->mBus), cAudioMixer::PARAM_AZIMUTH, degrees);
}

void NSA::setVoiceRate(Voice* voice, f32 rate) {
  // Written as a negated comparison so that NaN also ends up at 0.25. Unlike the gain, the rate is
  // stored already clamped.
  if (!(rate >= 0.25f)) rate = 0.25f;
  if (rate > 4.0f) rate = 4.0f;
  NativeRankedLock hold(&voice->mLock, NativeLockRank::VOICE);
  voice->mRate = rate;
  if (auto* mixer = static_cast<cAudioMixer*>(getUnit(voice->mMixer)))
    mixer->setBusParameter(u32(voice->mBus), cAudioMixer::PARAM_PLAYBACK_RATE, rate);
}

// The ring, packet table and slot data are kept as pointers, so they must outlive their use by the
// voice. Returns false when no decoder could be made, as for an unknown format or AAC without a
// packet table; the voice then yields no frames.
bool NSA::setVoiceFormat(Voice* v, RingSlot* ring, u32 ringSize, const u32* packetTable, u32 packetCount,
                         u32 channels, f64 sampleRate, u32 category, const u8* cookie, u32 cookieSize, u32 priming,
                         u32 format) {
  if (!v) return false;
  NativeRankedLock decoding(&v->mDecodeLock, NativeLockRank::DECODE);
  const u32 ch = channels == 1 ? 1 : 2;
  // Zero, negative, NaN or very high rates fall back to the default.
  const f64 rate = sampleRate > 0.0 && sampleRate <= 384000.0 ? sampleRate : AUDIO_SAMPLE_RATE;
  // libavcodec's set-up and tear-down run outside the voice's lock, so the
  // render callback never waits for them.
  const bool known = format == cAudioDecoder::FORMAT_PCM || format == cAudioDecoder::FORMAT_IMA4 ||
                     format == cAudioDecoder::FORMAT_AAC;
  cAudioDecoder* made = known && (format != cAudioDecoder::FORMAT_AAC || packetTable)
                            ? cAudioDecoder::create(format, ch, rate, cookie, cookieSize)
                            : nullptr;
  cAudioDecoder* old = nullptr;
  {
    NativeRankedLock hold(&v->mLock, NativeLockRank::VOICE);
    // The old decoder is only detached here and is deleted after this lock is released. The decode
    // lock stays held throughout, so no decodeFrames call made under it can be using the old one.
    old = v->mpDecoder;
    v->mpDecoder = nullptr;
    v->mConverterReady = false;
    v->mChannels = ch;
    v->mSampleRate = rate;
    v->mCategory = category;
    v->mpRing = ring;
    v->mRingSize = ring ? ringSize : 0;
    for (u32 i = 0; i < v->mRingSize; ++i) ring[i].clear();
    v->mCurrentSlot = -1;
    v->mpPacketTable = packetTable;
    v->mPacketCount = packetTable ? packetCount : 0;
    v->mLoopOn = v->mLoopPrepared = false;
    v->mPlayPosition = 0;
    v->mPlayPacket = 0;
    v->mDecodedPackets = v->mDecodedFrames = 0;
    v->mChunkCount = v->mChunkRead = 0;
    v->mAheadRead = v->mAheadCount = 0;
    v->mLoopCacheFrom = v->mLoopCacheWant = v->mLoopCacheFrames = 0;
    v->mFirstFill = true;
    switch (format) {
      case cAudioDecoder::FORMAT_AAC:
        v->mPacketKind = Voice::KIND_AAC;
        v->mFramesPerPacket = 1024;
        v->mFormatId = 0x61616320;  // "aac "
        v->mBytesPerPacket = v->mBytesPerFrame = v->mBitsPerChannel = 0;
        break;
      case cAudioDecoder::FORMAT_IMA4:
        v->mPacketKind = Voice::KIND_IMA4;
        v->mFramesPerPacket = 64;
        v->mFormatId = 0x696D6134;  // "ima4"
        v->mBytesPerPacket = cAudioDecoderIMA4::PACKET_BYTES * v->mChannels;
        v->mBytesPerFrame = v->mBitsPerChannel = 0;
        break;
      case cAudioDecoder::FORMAT_PCM:
        v->mPacketKind = Voice::KIND_PCM;
        v->mFramesPerPacket = 1;
        v->mFormatId = 0x6C70636D;  // "lpcm"
        v->mFormatFlags = 0x4 | 0x8;  // signed integer, packed
        v->mBitsPerChannel = 16;
        v->mBytesPerFrame = v->mBytesPerPacket = 2 * v->mChannels;
        break;
      default:
        break;
    }
    if (known) {
      v->mPrimingFrames = priming;
      // The remainder is what is left of the packet in which priming ends. For 2112 frames and
      // packets of 1024 it is 3072 - 2112 = 960, with 2 whole packets. An exact multiple such as
      // 2048 gives a full 1024, not 0.
      v->mPrimingRemainder = v->mFramesPerPacket * (priming / v->mFramesPerPacket + 1) - priming;
      v->mPrimingPackets = priming / v->mFramesPerPacket;
      v->mSkipFrames = priming;
    }
    v->mpDecoder = made;
    v->mConverterReady = made != nullptr;
    // The bus converts the source's rate to the graph's.
    if (made && v->mMixer >= 0) {
      NativeRankedLock render(&mpGraph->renderLock, NativeLockRank::RENDER);
      if (auto* mixer = static_cast<cAudioMixer*>(getUnit(v->mMixer)))
        mixer->setBusFormat(u32(v->mBus), mixer->getBusChannels(u32(v->mBus)), v->mSampleRate);
    }
  }
  delete old;
  return made != nullptr;
}

void NSA::setVoiceLoop(Voice* v, u32 startFrame, u32 endFrame, u32 startPacket, u32 endPacket) {
  if (!v) return;
  NativeRankedLock decoding(&v->mDecodeLock, NativeLockRank::DECODE);
  NativeRankedLock hold(&v->mLock, NativeLockRank::VOICE);
  v->mLoopStart = startFrame;
  v->mLoopEnd = endFrame;
  v->mLoopStartPacket = startPacket;
  v->mLoopEndPacket = endPacket;
  // An empty or reversed range turns looping off.
  v->mLoopOn = endFrame > startFrame;
  v->mLoopPrepared = false;
}

void NSA::setLoopCache(Voice* v, u32 from, u32 frames) {
  if (!v) return;
  NativeRankedLock decoding(&v->mDecodeLock, NativeLockRank::DECODE);
  NativeRankedLock hold(&v->mLock, NativeLockRank::VOICE);
  // The cache is sized in samples, so a stereo voice can hold half as many frames as a mono one.
  const u32 most = Voice::LOOP_CACHE_SAMPLES / (v->mChannels ? v->mChannels : 1);
  v->mLoopCacheFrom = from;
  v->mLoopCacheWant = frames < most ? frames : most;
  // Frames captured earlier are forgotten; a slot that opens with cached frames plays silence for
  // them until a capture slot has filled the cache again.
  v->mLoopCacheFrames = 0;
}

// Refills a slot whatever its state, so the caller has to pick one that is done with. Without data
// the byte count becomes 0, and such a slot can only play its cached frames.
void NSA::setRingSlot(Voice* v, u32 index, const u8* data, u32 bytes, u32 size, u32 firstPacket, u32 skip,
                      bool repeat, bool restart, bool end, u32 cached, bool capture) {
  if (!v) return;
  NativeRankedLock decoding(&v->mDecodeLock, NativeLockRank::DECODE);
  NativeRankedLock hold(&v->mLock, NativeLockRank::VOICE);
  if (!v->mpRing || index >= v->mRingSize) return;
  RingSlot& slot = v->mpRing[index];
  slot.repeat = repeat;
  slot.readPosition = 0;
  slot.data = data;
  slot.bytes = data ? bytes : 0;
  slot.size = size;
  slot.end = end;
  slot.firstPacket = firstPacket;
  slot.skip = skip;
  slot.restart = restart;
  slot.cached = cached;
  slot.capture = capture;
  slot.state.store(RingSlot::FILLED, std::memory_order_release);
  // The first slot filled after a format change becomes the current one, whatever its index. Later
  // fills leave the position alone and wait for finishSlot to reach them, so slots are filled in
  // ring order.
  if (v->mCurrentSlot < 0) v->mCurrentSlot = s32(index);
}

