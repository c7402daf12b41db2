/*
 * Plays a multi-track MIDI sequence through sSound. setSequence scans the tracks into a marker
 * table, each marker with a snapshot of all track states; play starts the tracks and registers
 * updateHook, which turns the clock into a target tick, passes each earlier event to handleEvent
 * and then sends changed channel values. Loop and jump markers copy a snapshot back over the live
 * tracks. mPlayLock guards state, tracks, tempo and markers, and mChannelLock the channels. The
 * hook lock comes before mPlayLock, and mPlayLock before mChannelLock.
 */
#include "engine/sound/uSoundSequence.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/KxAllocator.h"
#include "engine/core/KxBytes.h"
#include "engine/core/KxPropertyList.h"
#include "engine/core/NativeTime.h"
#include "engine/sound/rSoundBank.h"
#include "engine/sound/rSoundSequence.h"
#include "engine/sound/sSound.h"

KX_DEFINE_DTI(uSoundSequence, cUnit, 0);

namespace {

constexpr u32 PHASE_MASK = 0x1FFFF;  // the modulation phase wraps at 17 bits
constexpr f32 PHASE_SCALE = 6.2831853f / f32(PHASE_MASK + 1);
// A rate of 64 moves the phase 256 steps a millisecond, so the 131072 steps of a cycle take 512
// ms, about 2 Hz.
constexpr u32 MOD_RATE_SCALE = 4;  // phase steps per millisecond per unit of rate
// dataEntry acts only on a high selector byte of 0, so data sent before any selection changes
// nothing.
constexpr u8 NONE = 127;           // no RPN or NRPN selected

// Bits of Midi::changed. Setters and controllers raise them; sendChannel sends the marked values
// and clears them.
enum : u8 { CHANGE_VOLUME = 1, CHANGE_PAN = 2, CHANGE_PITCH = 4, CHANGE_SEND = 8, CHANGE_BRIGHT = 16 };

// Steps by 1000, as the clock counts whole milliseconds. Microseconds are the unit of tempo and of
// mStartUs.
s64 nowMicroseconds() { return s64(nativeGetTimeMs()) * 1000; }

}  // namespace

// What the game sets per channel, and the MIDI state that a start resets.
struct uSoundSequence::Channel {
  bool mute = false, rest = false;
  f32 userVolume = 1.0f, userReverb = 1.0f;
  s32 userPan = 0;

  struct Midi {
    bool sustain = false;
    u8 program = 0;
    u8 pan = 64;
    f32 volume = 1.0f, expression = 1.0f;
    f32 modDepth = 0.0f, brightness = 0.0f, send = 0.0f;
    s32 coarse = 0;   // cents
    u16 fine = 8192;  // 14-bit, 8192 the centre
    f32 bendRange = 2.0f;  // semitones
    f32 bend = 0.0f;       // -100 .. 100
    u32 modRate = 0;
    f32 modPitch = 0.0f, modVolume = 0.0f;
    s32 priority = 0;
    u8 rpnMsb = NONE, rpnLsb = NONE, nrpnMsb = NONE, nrpnLsb = NONE;
    bool nrpnSelected = false;
    u8 dataMsb = 0, dataLsb = 0;
    u8 bank = 0;  // slot; above 15 none
    // One bit per key in two words: key 60 is bit 60 of the first, key 100 bit 36 of the second.
    u64 held[2] = {0, 0};       // keys sounding
    u64 sustained[2] = {0, 0};  // keys let go while sustain was on
    u32 phase = 0;
    u8 changed = 0;
  } midi;

  // The channel's address is its owner word, which keeps the voices of different channels apart.
  // The array must therefore not move while voices sound.
  u64 owner() const { return u64(reinterpret_cast<uintptr_t>(this)); }
  static bool bit(const u64* mask, u8 key) { return mask[key >> 6] & (1ull << (key & 63)); }
  static void setBit(u64* mask, u8 key, bool on) {
    if (on) mask[key >> 6] |= 1ull << (key & 63);
    else mask[key >> 6] &= ~(1ull << (key & 63));
  }
};


// ---------------------------------------------------------------------------
// Event parsing: every read stays inside the track's block.

namespace {

// A variable-length number at *pos; false when it runs past the block or
// over four bytes.
bool readVlq(const u8* data, u32 size, u32* pos, u32* out) {
  u32 v = 0;
  for (u32 i = 0; i < kxsmf::VLQ_BYTES_MAX; ++i) {
    if (*pos >= size) return false;
    const u8 b = data[(*pos)++];
    // The bytes 0x81 0x00 give 1 << 7 | 0 = 128. Four groups of seven bits stay below 2^28, so v
    // does not overflow.
    v = v << 7 | (b & 0x7F);
    if (!(b & 0x80)) {
      *out = v;
      return true;
    }
  }
  return false;
}

}  // namespace

// A track without data counts as ended from the start. The first delta is read here because
// earliestTrack compares nextTick before any event is read.
void uSoundSequence::startTrack(TrackState& s, const u8* data, u32 size) {
  s = TrackState{data, size, 0, 0, 0, 0, data == nullptr};
  readDelta(s);
}

void uSoundSequence::readDelta(TrackState& s) {
  if (s.ended) return;
  u32 delta = 0;
  // A delta that would carry the tick past 32 bits ends the track; a wrapped nextTick would look
  // earliest and break the time order.
  if (!readVlq(s.data, s.size, &s.pos, &delta) || delta > ~0u - s.prevTick) {
    s.ended = true;
    return;
  }
  s.nextTick = s.prevTick + delta;
}

// Reads the event at s.pos and leaves s.pos at the delta after it, so readDelta must follow before
// the next track is chosen. False means that the track has ended, by its end event or by bytes
// that do not parse. The payload points into the track's data and is not a copy.
bool uSoundSequence::readEvent(TrackState& s, Event& e) {
  e = Event{};
  if (s.ended) return false;
  if (s.pos >= s.size) return s.ended = true, false;
  u8 status = s.data[s.pos];
  // After 90 3C 40, a following 3E has no top bit: the position stays on it as data and the status
  // 90 serves again.
  if (status & 0x80) {
    ++s.pos;
  } else if (s.status) {
    status = s.status;  // running status
  } else {
    return s.ended = true, false;  // data before any status byte
  }
  e.status = status;
  if (status < 0xF0) {
    s.status = status;
    // Program change and channel pressure carry one data byte, the other channel messages two.
    const u32 n = (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0 ? 1 : 2;
    if (!kxInside(s.pos, n, s.size)) return s.ended = true, false;
    e.data1 = s.data[s.pos] & 0x7F;
    e.data2 = n == 2 ? s.data[s.pos + 1] & 0x7F : 0;
    s.pos += n;
  } else if (status == kxsmf::SYSEX || status == kxsmf::SYSEX_ESCAPE || status == kxsmf::META) {
    s.status = 0;  // sysex and meta events cancel running status
    if (status == kxsmf::META) {
      if (s.pos >= s.size) return s.ended = true, false;
      e.metaType = s.data[s.pos++];
    }
    u32 length = 0;
    if (!readVlq(s.data, s.size, &s.pos, &length) || !kxInside(s.pos, length, s.size))
      return s.ended = true, false;
    e.payload = s.data + s.pos;
    e.length = length;
    s.pos += length;
    if (status == kxsmf::META && e.metaType == kxsmf::META_END) return s.ended = true, false;
  } else {
    return s.ended = true, false;  // no other system message belongs in a file
  }
  // Only a whole event moves prevTick on. handleEvent reads it as the tick of the event just read,
  // and readDelta adds to it.
  s.prevTick = s.nextTick;
  return true;
}

// On equal ticks the lowest track index wins, because the comparison is strict. buildMarkers and
// updateHook both choose by this rule, so the scan meets events in the order of playback. Returns
// -1 once every track has ended.
s32 uSoundSequence::earliestTrack(const TrackState* states, u32 count) {
  s32 best = -1;
  for (u32 i = 0; i < count; ++i)
    if (!states[i].ended && (best < 0 || states[i].nextTick < states[best].nextTick)) best = s32(i);
  return best;
}

// ---------------------------------------------------------------------------

f32 uSoundSequence::toDecibel(f32 linear) { return linear <= 0.001f ? MIN_DECIBEL : 20.0f * std::log10(linear); }
// 0 dB gives 1 and -20 dB gives 0.1. MIN_DECIBEL stands for silence both ways: toDecibel returns
// it for 0.001 or less, and here it becomes a true 0.
f32 uSoundSequence::toLinear(f32 decibel) { return decibel <= MIN_DECIBEL ? 0.0f : std::pow(10.0f, decibel * 0.05f); }

uSoundSequence::uSoundSequence() {
  nativeMutexInit(&mPlayLock);
  nativeMutexInit(&mChannelLock);
  mpChannels = new Channel[CHANNEL_NUM];
}

uSoundSequence::~uSoundSequence() {
  // Comes first, as it takes the hook away and releases the voices while the channels whose
  // addresses own them still exist. The locks are ended last, after the block that holds one.
  stop();
  {
    NativeScopedLock play(&mPlayLock);
    freeMarkers();
    if (mpSequence) mpSequence->release();
    mpSequence = nullptr;
    for (rSoundBank*& b : mpBanks) {
      if (b) b->release();
      b = nullptr;
    }
  }
  delete[] mpChannels;
  nativeMutexTerm(&mChannelLock);
  nativeMutexTerm(&mPlayLock);
}

void uSoundSequence::registerProperties(KxPropertyList* list) {
  cUnit::registerProperties(list);
  list->addAccessor<KX_PROP_CLASSREF>("Sequence", this, &uSoundSequence::getSequenceObject,
                                      &uSoundSequence::setSequenceObject, KX_PROP_REFERENCE);
  list->addArrayAccessor<KX_PROP_CLASSREF>("Bank", this, &uSoundSequence::getBankObject, &uSoundSequence::getBankNum,
                                           &uSoundSequence::setBankObject, &uSoundSequence::setBankNum,
                                           KX_PROP_REFERENCE);
  list->addAccessor<KX_PROP_F32>("MasterVolume", this, &uSoundSequence::getMasterVolume,
                                 &uSoundSequence::setMasterVolume);
  list->addAccessor<KX_PROP_S32>("Tempo", this, &uSoundSequence::getTempo, &uSoundSequence::setTempo);
  list->addAccessor<KX_PROP_U8>("mBasePriority", this, &uSoundSequence::getBasePriority,
                                &uSoundSequence::setBasePriority);
  list->addAccessor<KX_PROP_U8>("mCategory", this, &uSoundSequence::getCategory, &uSoundSequence::setCategory);
  list->addArrayAccessor<KX_PROP_BOOL>("Mute", this, &uSoundSequence::getMute, &uSoundSequence::getChannelNum,
                                       &uSoundSequence::setMute, &uSoundSequence::setChannelNum);
  list->addArrayAccessor<KX_PROP_BOOL>("Rest", this, &uSoundSequence::getRest, &uSoundSequence::getChannelNum,
                                       &uSoundSequence::setRest, &uSoundSequence::setChannelNum);
  // Volume and Reverb are in decibels as properties and linear in the channels; the accessors
  // convert.
  list->addArrayAccessor<KX_PROP_F32>("Volume", this, &uSoundSequence::getVolume, &uSoundSequence::getChannelNum,
                                      &uSoundSequence::setVolume, &uSoundSequence::setChannelNum);
  list->addArrayAccessor<KX_PROP_S32>("Pan", this, &uSoundSequence::getPan, &uSoundSequence::getChannelNum,
                                      &uSoundSequence::setPan, &uSoundSequence::setChannelNum);
  list->addArrayAccessor<KX_PROP_F32>("Reverb", this, &uSoundSequence::getReverb, &uSoundSequence::getChannelNum,
                                      &uSoundSequence::setReverb, &uSoundSequence::setChannelNum);
  list->addEvent("Play", this, &uSoundSequence::play);
  list->addEvent("Stop", this, &uSoundSequence::stop);
  list->addEvent("Pause", this, &uSoundSequence::pause);
}

KxObject* uSoundSequence::getSequenceObject() const { return mpSequence; }
void uSoundSequence::setSequenceObject(KxObject* o) { setSequence(kxCast<rSoundSequence>(o)); }
KxObject* uSoundSequence::getBankObject(u32 index) const { return getBank(index); }
void uSoundSequence::setBankObject(KxObject* o, u32 index) { setBank(kxCast<rSoundBank>(o), index); }

// ---------------------------------------------------------------------------
// Properties

void uSoundSequence::setSequence(rSoundSequence* sequence) {
  stop();
  NativeScopedLock play(&mPlayLock);
  // The markers go before the sequence is released, because their text points into its data.
  freeMarkers();
  // Adding the new reference before dropping the old one lets the same sequence be set again
  // without being freed in between.
  if (sequence) sequence->addRef();
  if (mpSequence) mpSequence->release();
  mpSequence = sequence;
  if (mpSequence) buildMarkers();
}

void uSoundSequence::setBank(rSoundBank* bank, u32 index) {
  if (index >= BANK_NUM) return;
  // Changing a bank ends playback, a paused one too; the next play begins at the start.
  stop();
  NativeScopedLock play(&mPlayLock);
  if (bank) bank->addRef();
  if (mpBanks[index]) mpBanks[index]->release();
  mpBanks[index] = bank;
}

f32 uSoundSequence::getMasterVolume() const {
  NativeScopedLock hold(&mChannelLock);
  return toDecibel(mMaster);
}

void uSoundSequence::setMasterVolume(f32 decibel) {
  NativeScopedLock hold(&mChannelLock);
  mMaster = toLinear(decibel);
  sSound* sound = sSound::get();
  if (!sound) return;
  // Goes to the voices of all channels at once, while the per-channel setters only mark a change
  // for the next update.
  for (u32 i = 0; i < CHANNEL_NUM; ++i) sound->setOwnerVolume(mpChannels[i].owner(), channelGain(mpChannels[i]));
}

s32 uSoundSequence::getTempo() const {
  NativeScopedLock hold(&mPlayLock);
  // 500000 microseconds per quarter note read as 120 beats per minute.
  return mTempo ? s32(60000000u / mTempo) : 0;
}

void uSoundSequence::setTempo(s32 bpm) {
  NativeScopedLock hold(&mPlayLock);
  // Zero or a negative value becomes a tempo of 0, which holds the position.
  const u32 tempo = bpm > 0 ? u32(60000000 / bpm) : 0;
  if (mState == STATE_STOPPED) {
    mTempo = tempo;
    return;
  }
  // The position in ticks stays: at the pause time while paused, now otherwise.
  const s64 at = mState == STATE_PAUSED ? s64(mPauseMs) * 1000 : nowMicroseconds();
  // The tick is worked out with the old tempo, then mStartUs is moved so that the new tempo gives
  // the same tick at that time. With 480 ticks to the quarter at tick 960, going from 500000 to
  // 250000 puts the start 500000 microseconds back instead of 1000000.
  const u64 tick = targetTick(at);
  mTick = u32(std::min<u64>(tick, ~0u));
  mTempo = tempo;
  mStartUs = at - s64(mTick) * s64(mTempo) / s64(mpSequence->getDivision());
}

bool uSoundSequence::getMute(u32 i) const {
  NativeScopedLock hold(&mChannelLock);
  return i < CHANNEL_NUM && mpChannels[i].mute;
}
void uSoundSequence::setMute(bool on, u32 i) {
  if (i >= CHANNEL_NUM) return;
  NativeScopedLock hold(&mChannelLock);
  mpChannels[i].mute = on;
  // The voices already sounding follow at the next update.
  mpChannels[i].midi.changed |= CHANGE_VOLUME | CHANGE_SEND;
}
bool uSoundSequence::getRest(u32 i) const {
  NativeScopedLock hold(&mChannelLock);
  return i < CHANNEL_NUM && mpChannels[i].rest;
}
void uSoundSequence::setRest(bool on, u32 i) {
  if (i >= CHANNEL_NUM) return;
  NativeScopedLock hold(&mChannelLock);
  // Only noteOn looks at this: notes already sounding go on, and their note-offs still release
  // them.
  mpChannels[i].rest = on;
}
f32 uSoundSequence::getVolume(u32 i) const {
  NativeScopedLock hold(&mChannelLock);
  return i < CHANNEL_NUM ? toDecibel(mpChannels[i].userVolume) : MIN_DECIBEL;
}
void uSoundSequence::setVolume(f32 decibel, u32 i) {
  if (i >= CHANNEL_NUM) return;
  NativeScopedLock hold(&mChannelLock);
  mpChannels[i].userVolume = toLinear(decibel);
  mpChannels[i].midi.changed |= CHANGE_VOLUME;
}
s32 uSoundSequence::getPan(u32 i) const {
  NativeScopedLock hold(&mChannelLock);
  return i < CHANNEL_NUM ? mpChannels[i].userPan : 0;
}
void uSoundSequence::setPan(s32 pan, u32 i) {
  if (i >= CHANNEL_NUM) return;
  NativeScopedLock hold(&mChannelLock);
  mpChannels[i].userPan = pan;
  mpChannels[i].midi.changed |= CHANGE_PAN;
}
f32 uSoundSequence::getReverb(u32 i) const {
  NativeScopedLock hold(&mChannelLock);
  return i < CHANNEL_NUM ? toDecibel(mpChannels[i].userReverb) : MIN_DECIBEL;
}
void uSoundSequence::setReverb(f32 decibel, u32 i) {
  if (i >= CHANNEL_NUM) return;
  NativeScopedLock hold(&mChannelLock);
  mpChannels[i].userReverb = toLinear(decibel);
  mpChannels[i].midi.changed |= CHANGE_SEND;
}

u32 uSoundSequence::getState() const {
  NativeScopedLock hold(&mPlayLock);
  return mState;
}
u32 uSoundSequence::getTick() const {
  NativeScopedLock hold(&mPlayLock);
  return mTick;
}
u32 uSoundSequence::getTempoMicroseconds() const {
  NativeScopedLock hold(&mPlayLock);
  return mTempo;
}
u32 uSoundSequence::getMarkerNum() const {
  NativeScopedLock hold(&mPlayLock);
  return mMarkerNum;
}
bool uSoundSequence::getMarker(u32 i, Marker* out) const {
  NativeScopedLock hold(&mPlayLock);
  if (i >= mMarkerNum || !out) return false;
  *out = mpMarkers[i];
  // The snapshot belongs to the table and freeMarkers frees it, so the pointer is not handed out.
  // The text in the copy still points into the sequence's data.
  out->states = nullptr;
  return true;
}
u64 uSoundSequence::getChannelOwner(u32 channel) const {
  // Read without a lock, as the address stays the same from constructor to destructor.
  return channel < CHANNEL_NUM ? mpChannels[channel].owner() : 0;
}

// ---------------------------------------------------------------------------
// The marker table

void uSoundSequence::freeMarkers() {
  KxAllocator* a = DTI.getAllocator();
  for (u32 i = 0; i < mMarkerNum; ++i)
    if (mpMarkers[i].states) a->free(mpMarkers[i].states);
  if (mpMarkers) a->free(mpMarkers);
  mpMarkers = nullptr;
  mMarkerNum = 0;
}

void uSoundSequence::buildMarkers() {
  const rSoundSequence* seq = mpSequence;
  const u32 tracks = seq->getTrackNum();
  // A sequence turned away here just has no markers. The division is a divisor below and must not
  // be 0.
  if (tracks == 0 || tracks > TRACK_MAX || seq->getDivision() == 0) return;
  KxAllocator* a = DTI.getAllocator();
  auto* states = static_cast<TrackState*>(a->allocate(sizeof(TrackState) * tracks, 16));
  mpMarkers = static_cast<Marker*>(a->allocate(sizeof(Marker) * MARKER_MAX, 16));
  if (!states || !mpMarkers) {
    if (states) a->free(states);
    freeMarkers();
    return;
  }
  for (u32 i = 0; i < tracks; ++i) startTrack(states[i], seq->getTrack(i), seq->getTrackSize(i));
  const f64 division = seq->getDivision();
  u32 tempo = DEFAULT_TEMPO;
  u32 prevTick = 0;
  f64 timeMs = 0.0;
  for (s32 t; (t = earliestTrack(states, tracks)) >= 0;) {
    TrackState& s = states[t];
    // The stretch up to this event is timed with the tempo before it, so a tempo event counts only
    // from its own tick on. With a division of 480, 480 ticks at 500000 take 500 ms.
    timeMs += f64(tempo) * f64(s.nextTick - prevTick) / (division * 1000.0);
    prevTick = s.nextTick;
    // Kept so that the snapshot can stand just before the marker event. After a jump, playback
    // reads the target marker itself again, and handleEvent finds a marker by this same position.
    const TrackState before = s;
    Event e;
    if (!readEvent(s, e)) continue;
    if (e.status == kxsmf::META && e.metaType == kxsmf::META_TEMPO && e.length >= 3) {
      tempo = u32(e.payload[0]) << 16 | u32(e.payload[1]) << 8 | e.payload[2];
    } else if (e.status == kxsmf::META && e.metaType == kxsmf::META_MARKER) {
      if (mMarkerNum == MARKER_MAX) break;  // the rest of the file is not scanned
      auto* copy = static_cast<TrackState*>(a->allocate(sizeof(TrackState) * tracks, 16));
      // Without memory the scan ends, and the markers already made are kept.
      if (!copy) break;
      std::memcpy(copy, states, sizeof(TrackState) * tracks);
      copy[t] = before;
      Marker& m = mpMarkers[mMarkerNum++];
      m = Marker{e.payload, e.length, before.nextTick, u32(std::min(timeMs, 4294967295.0)), tempo,
                 u32(t), before.pos, MARKER_OTHER, 0, 0, -1, copy};
    }
    readDelta(s);
  }
  a->free(states);

  // Kinds, repeat counts and targets.
  for (u32 i = 0; i < mMarkerNum; ++i) {
    Marker& m = mpMarkers[i];
    // "Loop3Intro" is a loop with count 3 and the target text "Intro". The case of the letters
    // matters, and a name without digits has count 0.
    const bool loop = m.length >= 4 && std::memcmp(m.text, "Loop", 4) == 0;
    const bool jump = m.length >= 4 && std::memcmp(m.text, "Jump", 4) == 0;
    if (!loop && !jump) continue;
    m.kind = loop ? MARKER_LOOP : MARKER_JUMP;
    u32 at = 4, count = 0;
    while (at < m.length && m.text[at] >= '0' && m.text[at] <= '9') count = (count * 10 + (m.text[at++] - '0')) & 0xFFFF;
    // The mask keeps the count to 16 bits at each digit, so 65537 becomes 1.
    m.count = m.remaining = u16(count);
    const u8* rest = m.text + at;
    const u32 restLength = m.length - at;
    for (u32 j = 0; j < mMarkerNum; ++j) {
      if (j == i) continue;
      // Only the shorter length is compared: "Intro" also matches "Intro2", and an empty rest
      // matches the first other marker. The first match in the table wins. With none the target
      // stays -1 and handleEvent passes the marker by.
      const u32 n = std::min(restLength, mpMarkers[j].length);
      if (std::memcmp(rest, mpMarkers[j].text, n) == 0) {
        m.target = s32(j);
        break;
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Actions

void uSoundSequence::resetChannels() {
  // Replacing the whole struct also drops changes not yet sent. Mute, rest and the user values lie
  // outside it and live on.
  for (u32 i = 0; i < CHANNEL_NUM; ++i) mpChannels[i].midi = Channel::Midi{};
}

void uSoundSequence::freeTracks() {
  if (mpTracks) DTI.getAllocator()->free(mpTracks);
  mpTracks = nullptr;
  mTrackNum = 0;
}

void uSoundSequence::play() {
  sSound* sound = sSound::get();
  if (!sound) return;
  {
    NativeScopedLock play(&mPlayLock);
    if (mState == STATE_PLAYING || !mpSequence) return;
    const u32 nowMs = nativeGetTimeMs();
    if (mState == STATE_PAUSED) {
      // Both reference times move on by the length of the pause, so neither the position nor the
      // modulation phase sees it. Started at 1000 ms, paused at 1500 and resumed at 4000, the
      // start becomes 3500 and 500 ms have still elapsed.
      const u32 paused = nowMs - mPauseMs;
      mStartUs += s64(paused) * 1000;
      mPrevUpdateMs += paused;
    } else {
      const u32 tracks = mpSequence->getTrackNum();
      // updateHook and its helpers divide by the division without a test, so a sequence with 0
      // must not start.
      if (tracks > TRACK_MAX || mpSequence->getDivision() == 0) return;
      {
        NativeScopedLock channels(&mChannelLock);
        resetChannels();
      }
      freeTracks();
      if (tracks) {
        mpTracks = static_cast<TrackState*>(DTI.getAllocator()->allocate(sizeof(TrackState) * tracks, 16));
        if (!mpTracks) return;
      }
      mTrackNum = tracks;
      for (u32 i = 0; i < tracks; ++i) startTrack(mpTracks[i], mpSequence->getTrack(i), mpSequence->getTrackSize(i));
      mTempo = DEFAULT_TEMPO;
      // Loops cut short by an earlier stop begin their counts afresh.
      for (u32 i = 0; i < mMarkerNum; ++i) mpMarkers[i].remaining = mpMarkers[i].count;
      mStartUs = s64(nowMs) * 1000;
      mPrevUpdateMs = nowMs;
      mTick = 0;
    }
    mState = STATE_PLAYING;
  }
  // Outside this unit's locks: the hook lock comes first. With every hook
  // slot taken nothing would ever play: the unit stays stopped.
  if (sound->addUpdateHook(this, &uSoundSequence::updateHook)) return;
  NativeScopedLock play(&mPlayLock);
  freeTracks();
  mState = STATE_STOPPED;
}

// The hook is removed before mPlayLock is taken, to keep the lock order of updateHook, which runs
// under the hook lock and then takes mPlayLock. Sounding voices are not released here.
void uSoundSequence::pause() {
  if (sSound* sound = sSound::get()) sound->removeUpdateHook(this, &uSoundSequence::updateHook);
  NativeScopedLock play(&mPlayLock);
  if (mState != STATE_PLAYING) return;
  mPauseMs = nativeGetTimeMs();
  mState = STATE_PAUSED;
}

void uSoundSequence::releaseAll() {
  sSound* sound = sSound::get();
  if (!sound) return;
  NativeScopedLock channels(&mChannelLock);
  for (u32 i = 0; i < CHANNEL_NUM; ++i) {
    sound->releaseOwner(-1, mpChannels[i].owner());
    // The key masks are cleared along with the release, so they do not name keys already let go.
    std::memset(mpChannels[i].midi.held, 0, sizeof mpChannels[i].midi.held);
    std::memset(mpChannels[i].midi.sustained, 0, sizeof mpChannels[i].midi.sustained);
  }
}

void uSoundSequence::stop() {
  sSound* sound = sSound::get();
  if (sound) sound->removeUpdateHook(this, &uSoundSequence::updateHook);
  NativeScopedLock play(&mPlayLock);
  // Tested against stopped and not for playing, because a paused unit may still have voices to
  // release.
  if (mState != STATE_STOPPED) releaseAll();
  freeTracks();
  mState = STATE_STOPPED;
}

// ---------------------------------------------------------------------------
// The update hook

u64 uSoundSequence::targetTick(s64 nowUs) const {
  if (mTempo == 0) return mTick;  // a tempo of 0 holds the position
  const s64 elapsed = nowUs - mStartUs;
  if (elapsed <= 0) return 0;
  // One second at 500000 microseconds per quarter and a division of 480 gives tick 960. Dividing
  // last, in 64 bits, loses no ticks to early rounding.
  return u64(elapsed) * mpSequence->getDivision() / mTempo;
}

void uSoundSequence::rebaseAt(u32 tick, u32 tempo, s64 nowUs) {
  // The time at which `tick` played stays where it was.
  const s64 division = mpSequence->getDivision();
  // When the old tempo is 0 the tick has no time of its own, so it is taken to play now.
  const s64 tickUs = mTempo ? mStartUs + s64(tick) * s64(mTempo) / division : nowUs;
  mTempo = tempo;
  mStartUs = tickUs - s64(tick) * s64(tempo) / division;
  // targetTick returns mTick while the tempo is 0, so mTick must hold the tick where the song
  // stands.
  if (!tempo) mTick = tick;
}

void uSoundSequence::updateHook() {
  bool ended = false;
  {
    NativeScopedLock play(&mPlayLock);
    if (mState != STATE_PLAYING || !mpSequence) return;
    NativeScopedLock channels(&mChannelLock);
    const u32 nowMs = nativeGetTimeMs();
    const s64 nowUs = s64(nowMs) * 1000;
    u64 target = targetTick(nowUs);
    // Stays true only when all events before the target were played. Then mTick may move up to the
    // target; otherwise it stays at the last event or at the jump's target.
    bool reached = true;
    for (u32 events = 0;; ++events) {
      const s32 t = earliestTrack(mpTracks, mTrackNum);
      if (t < 0) {
        ended = true;
        break;
      }
      TrackState& s = mpTracks[t];
      // An event at the target tick itself waits for a later update; only ticks below the target
      // are due.
      if (s.nextTick >= target) break;
      // Limits the work of one update. The next one catches up, because the target comes from the
      // clock and not from the events played.
      if (events == EVENTS_PER_UPDATE_MAX) {
        reached = false;
        break;
      }
      mTick = s.nextTick;
      // Taken before the read moves it on, as markers are looked up by the offset of their event.
      const u32 at = s.pos;
      Event e;
      if (!readEvent(s, e)) continue;
      if (!handleEvent(u32(t), at, e, nowUs, &target)) {
        reached = false;
        break;
      }
    }
    if (reached && !ended && mTempo) mTick = u32(std::min<u64>(target, ~0u));
    // Comes after the events, so several controller changes within one update go out as a single
    // value. The elapsed time drives the modulation phase.
    for (u32 i = 0; i < CHANNEL_NUM; ++i) sendChannel(mpChannels[i], nowMs - mPrevUpdateMs);
    mPrevUpdateMs = nowMs;
  }
  // Under the hook lock, which this thread holds: stop takes it again.
  if (ended) stop();
}

// Applies one event just read from track t. Each path reads the next delta, and a jump then
// replaces the states of all tracks. A tempo change or a jump also moves *target, since both shift
// the relation of time to ticks. False ends the current update.
bool uSoundSequence::handleEvent(u32 t, u32 at, const Event& e, s64 nowUs, u64* target) {
  TrackState& s = mpTracks[t];
  if (e.status < 0xF0) {
    channelEvent(mpChannels[e.status & 15], e);
    readDelta(s);
    return true;
  }
  if (e.status != kxsmf::META) {
    readDelta(s);
    return true;
  }
  if (e.metaType == kxsmf::META_TEMPO && e.length >= 3) {
    const u32 tempo = u32(e.payload[0]) << 16 | u32(e.payload[1]) << 8 | e.payload[2];
    // prevTick is this event's own tick, so all time since then counts at the new tempo even when
    // the update comes late.
    rebaseAt(s.prevTick, tempo, nowUs);
    *target = targetTick(nowUs);
    readDelta(s);
    return true;
  }
  if (e.metaType != kxsmf::META_MARKER) {
    readDelta(s);
    return true;
  }
  // A marker of the table, found by where its event lies.
  Marker* m = nullptr;
  for (u32 i = 0; i < mMarkerNum && !m; ++i)
    if (mpMarkers[i].track == t && mpMarkers[i].offset == at) m = &mpMarkers[i];
  // Done before the jump is decided, so a marker that does not jump leaves its track ready for the
  // next event.
  readDelta(s);
  if (!m || m->kind == MARKER_OTHER || m->target < 0) return true;
  // A loop's count is the number of passes: with 3 it jumps at the first and second arrival, goes
  // on at the third and is set back. A jump's count is the arrival at which it jumps: with 3 it is
  // passed twice and taken the third time. With count 0 a loop never jumps and a jump always does.
  if (m->remaining > 0) --m->remaining;
  bool jump;
  if (m->kind == MARKER_LOOP) {
    jump = m->remaining > 0;
    if (!jump) m->remaining = m->count;
  } else {
    jump = m->remaining == 0;
    if (jump) m->remaining = m->count;
  }
  if (!jump) return true;

  const Marker& to = mpMarkers[m->target];
  // What was left of this update past the marker goes on after the target.
  const s64 division = mpSequence->getDivision();
  // Uses the tempo from before the jump, so it must come before mTempo changes. With a division of
  // 480 and tempo 480000 a tick lasts 1000 microseconds: a marker at 960 and a target of 980 leave
  // 20000, and a jump to tick 0 at the same tempo gives a new target of 20.
  const s64 excessUs = *target > m->tick ? s64(*target - m->tick) * s64(mTempo) / division : 0;
  std::memcpy(mpTracks, to.states, sizeof(TrackState) * mTrackNum);
  mTempo = to.tempo;
  mTick = to.tick;
  mStartUs = nowUs - excessUs - s64(to.tick) * s64(mTempo) / division;
  *target = targetTick(nowUs);
  // A jump that does not move the time on would run again at once for ever.
  return to.tick != m->tick;
}

// ---------------------------------------------------------------------------
// Channel events

f32 uSoundSequence::channelGain(const Channel& c) const {
  if (c.mute) return 0.0f;
  f32 gain = mMaster * c.userVolume * c.midi.volume * c.midi.expression;
  const f32 depth = c.midi.modDepth * c.midi.modVolume;
  // The sine only lowers the gain: at 1 it leaves it alone, at -1 it takes off the full depth. A
  // depth of 0.5 swings the factor between 1 and 0.5.
  if (depth > 0.0f && c.midi.modRate) gain *= 1.0f - depth * 0.5f * (1.0f - std::sin(f32(c.midi.phase) * PHASE_SCALE));
  return gain;
}

f32 uSoundSequence::channelPitch(const Channel& c) const {
  // Bend is a percentage and its range is in semitones, so the product is in cents: 100 * 2 = 200.
  // A fine value of 0 gives -100 cents, 8192 gives 0.
  f32 cents = f32(c.midi.coarse) + (f32(c.midi.fine) - 8192.0f) * (100.0f / 8192.0f) + c.midi.bend * c.midi.bendRange;
  const f32 depth = c.midi.modDepth * c.midi.modPitch;
  if (depth > 0.0f && c.midi.modRate) cents += depth * std::sin(f32(c.midi.phase) * PHASE_SCALE);
  return cents;
}

void uSoundSequence::channelEvent(Channel& c, const Event& e) {
  switch (e.status & 0xF0) {
    case 0x90:
      // In MIDI a note-on with velocity 0 means note-off, so it falls through to that case.
      if (e.data2 > 0) {
        noteOn(c, e.data1, e.data2);
        break;
      }
      [[fallthrough]];
    case 0x80: noteOff(c, e.data1); break;
    case 0xB0: controlChange(c, e.data1, e.data2); break;
    case 0xC0: c.midi.program = e.data1; break;
    case 0xE0:
      // The low seven bits come first: 0 gives -100, 8192 gives 0 and 16383 just under 100.
      c.midi.bend = (f32(e.data1 + 128 * e.data2) - 8192.0f) / 81.92f;
      c.midi.changed |= CHANGE_PITCH;
      break;
    default: break;  // key and channel pressure
  }
}

namespace {

// What a note's region choice queues each region with.
struct PickContext {
  sSound* sound;
  const rSoundBank* bank;
  u16 program;
  u8 key, velocity, pan, priority;
  u64 owner;
  f32 volumeDb, pitch;
  u32 category;
};

// Queues one request for each region it is called with, so one key can start several voices. The
// context lies on the stack of noteOn and is valid only during its selectRegions call.
bool startRegion(const rSoundBank::Region* region, void* context, u32) {
  auto* p = static_cast<PickContext*>(context);
  const s32 index = p->bank->getRegionIndex(region);
  // The index travels as 16 bits, so a region whose index does not fit is skipped.
  if (index < 0 || index > 0xFFFF) return true;
  p->sound->requestNote(const_cast<rSoundBank*>(p->bank), p->program, u16(index), p->pan, p->priority, p->owner,
                        p->velocity, p->volumeDb, p->pitch, p->key, p->category);
  return true;
}

}  // namespace

void uSoundSequence::noteOn(Channel& c, u8 key, u8 velocity) {
  // Controller 0 can set a bank up to 127; a slot past the bank array makes the channel's new
  // notes silent.
  if (c.rest || c.midi.bank >= BANK_NUM) return;
  const rSoundBank* bank = mpBanks[c.midi.bank];
  sSound* sound = sSound::get();
  if (!bank || !sound) return;
  const f32 gain = channelGain(c);
  PickContext p;
  p.sound = sound;
  p.bank = bank;
  p.program = c.midi.program;
  p.key = key;
  p.velocity = velocity;
  // A channel pan of 64 with a user offset of -80 gives -16, which is held at 0.
  p.pan = u8(std::clamp(c.userPan + s32(c.midi.pan), 0, 127));
  p.priority = u8(std::clamp(c.midi.priority + s32(getBasePriority()), 0, 255));
  p.owner = c.owner();
  // A muted note is still requested, at MUTED_DECIBEL, so that it can be heard if the mute is
  // lifted while it sounds. The test also keeps 0 out of the logarithm.
  p.volumeDb = c.mute || gain <= 0.0f ? MUTED_DECIBEL : 20.0f * std::log10(gain);
  p.pitch = channelPitch(c);
  p.category = getCategory();
  if (bank->selectRegions(&startRegion, &p, c.midi.program, key, velocity) > 0) {
    // Only a key that found a region counts as held. Striking it again under sustain takes it out
    // of sustained, so lifting the pedal does not cut the new note.
    Channel::setBit(c.midi.held, key, true);
    Channel::setBit(c.midi.sustained, key, false);
  }
}

void uSoundSequence::noteOff(Channel& c, u8 key) {
  const bool held = Channel::bit(c.midi.held, key);
  Channel::setBit(c.midi.held, key, false);
  // Under sustain the release is put off: a held key moves to sustained and controlChange releases
  // it later. Without sustain the release is sent even for a key not marked as held.
  if (c.midi.sustain) {
    if (held) Channel::setBit(c.midi.sustained, key, true);
    return;
  }
  if (sSound* sound = sSound::get()) sound->releaseOwner(key, c.owner());
}

void uSoundSequence::dataEntry(Channel& c) {
  Channel::Midi& m = c.midi;
  // Two 7-bit halves make one 14-bit value: 2 and 64 give 320, which as a bend range is 2.5
  // semitones.
  const u32 value = u32(m.dataMsb) << 7 | m.dataLsb;
  if (!m.nrpnSelected) {
    if (m.rpnMsb != 0) return;
    switch (m.rpnLsb) {
      case 0: m.bendRange = f32(value) / 128.0f; break;
      case 1: m.fine = u16(value); break;
      // 64 is the centre and each step a semitone, so 66 gives 200 cents.
      case 2: m.coarse = (s32(m.dataMsb) - 64) * 100; break;
      default: return;
    }
    m.changed |= CHANGE_PITCH;
    return;
  }
  if (m.nrpnMsb != 0) return;
  switch (m.nrpnLsb) {
    case 0: m.modRate = m.dataMsb; break;
    case 1: m.modPitch = f32(m.dataMsb); break;              // cents at full depth
    case 2: m.modVolume = f32(m.dataMsb) / 127.0f; break;     // share of the gain at full depth
    // Counts only for notes started later, when noteOn adds it to the base priority; 64 changes
    // nothing.
    case 3: m.priority = s32(m.dataMsb) - 64; break;
    default: break;
  }
}

void uSoundSequence::controlChange(Channel& c, u8 controller, u8 value) {
  Channel::Midi& m = c.midi;
  switch (controller) {
    case 0: m.bank = value; break;
    case 1: m.modDepth = f32(value) / 127.0f; break;
    case 6:
      m.dataMsb = value;
      // Each new high half starts with a low half of 0. A controller 38 after it refines the value
      // and applies it again.
      m.dataLsb = 0;
      dataEntry(c);
      break;
    case 38:
      m.dataLsb = value;
      dataEntry(c);
      break;
    case 7:
      m.volume = f32(value) / 127.0f;
      m.changed |= CHANGE_VOLUME;
      break;
    case 10:
      m.pan = value;
      m.changed |= CHANGE_PAN;
      break;
    case 11:
      m.expression = f32(value) / 127.0f;
      m.changed |= CHANGE_VOLUME;
      break;
    case 64:
      if (value >= 64) {
        m.sustain = true;
        break;
      }
      // Every key let go under sustain is released now, whatever its number.
      if (sSound* sound = sSound::get())
        for (u32 key = 0; key < 128; ++key)
          if (Channel::bit(m.sustained, u8(key)) && !Channel::bit(m.held, u8(key))) sound->releaseOwner(s32(key), c.owner());
      // Cleared only after the loop has read it. Keys still down remain in held and end with their
      // own note-off.
      m.sustained[0] = m.sustained[1] = 0;
      m.sustain = false;
      break;
    case 74:
      // 64 gives 0, 127 gives 2 and 0 gives about -2.03.
      m.brightness = (f32(value) - 64.0f) * 2.0f / 63.0f;
      m.changed |= CHANGE_BRIGHT;
      break;
    case 91:
      m.send = f32(value) / 127.0f;
      m.changed |= CHANGE_SEND;
      break;
    // Controllers 98 and 99 choose an NRPN, 100 and 101 an RPN; the latest of them decides where
    // dataEntry writes.
    case 98: m.nrpnLsb = value; m.nrpnSelected = true; break;
    case 99: m.nrpnMsb = value; m.nrpnSelected = true; break;
    case 100: m.rpnLsb = value; m.nrpnSelected = false; break;
    case 101: m.rpnMsb = value; m.nrpnSelected = false; break;
    default: break;
  }
}

void uSoundSequence::sendChannel(Channel& c, u32 elapsedMs) {
  Channel::Midi& m = c.midi;
  // Advances by elapsed time, so the modulation speed does not depend on how often updates come.
  // The product may wrap at 32 bits without harm to the phase, as 2^32 is a multiple of its 2^17
  // steps.
  m.phase = (m.phase + elapsedMs * m.modRate * MOD_RATE_SCALE) & PHASE_MASK;
  const bool modulated = m.modDepth > 0.0f && m.modRate;
  sSound* sound = sSound::get();
  if (!sound) return;
  const u64 owner = c.owner();
  // Modulated values change with the phase and go out at every update; otherwise a value is sent
  // only when marked.
  if ((modulated && m.modVolume > 0.0f) || (m.changed & CHANGE_VOLUME)) sound->setOwnerVolume(owner, channelGain(c));
  if (m.changed & CHANGE_PAN) sound->setOwnerPan(owner, std::clamp(c.userPan + s32(m.pan), 0, 127));
  if ((modulated && m.modPitch > 0.0f) || (m.changed & CHANGE_PITCH))
    sound->setOwnerPitch(owner, s32(std::lround(channelPitch(c))));
  if (m.changed & CHANGE_SEND) sound->setOwnerSend(owner, c.mute ? 0.0f : mMaster * c.userReverb * m.send);
  if (m.changed & CHANGE_BRIGHT) sound->setOwnerFilterScale(owner, m.brightness);
  // Reached only when there is a sound system, so marks raised without one are kept for a later
  // update.
  m.changed = 0;
}
