#include "game/framework/sAppSound.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/framework/sMain.h"
#include "engine/sound/NativeSystemApple.h"
#include "game/framework/cSoundEqCtrl.h"
#include "game/framework/cSoundReverbCtrl.h"
#include "game/framework/sAppFlag.h"
#include "platform/ios/NativeAudioDevice.h"

KX_DEFINE_DTI(sAppSound, sSound, 0);

// ---- fades ----

s32 sAppSound::fadeFrames(u32 ms) { return s32(std::lround(f64(ms) / FADE_FRAME_MS)); }

void sAppSound::Fade::start(f32 to, u32 ms) {
  target = to;
  frames = fadeFrames(ms);
  if (frames <= 0 || to == value) {
    finish();
    return;
  }
  step = (to - value) / f32(frames);
}

void sAppSound::Fade::advance() {
  if (frames <= 0) return;
  value += step;
  if (--frames == 0) finish();
}

void sAppSound::Fade::finish() {
  value = target;
  step = 0.0f;
  frames = 0;
}

// ---- slots ----

void sAppSound::reset() {
  sSound::reset();
  mSeVoices.clear();
  for (auto& list : mStreams) list.clear();
  mSeCtrlKind = SE_KIND_NUM;
  mSeCtrlNo = -1;
  mSeCtrlVolume = Fade{};
  for (cSoundVolume* v : {&mSeSystem, &mSeScript, &mBgmSystem, &mBgmScript}) v->set(1.0f, 0);
  mKeptBgmNo = -1;
  mRestore = false;
}

bool sAppSound::isHeadphones() const {
  if (mHeadphones) return true;
  const NativeSystemApple* native = getNativeSystem();
  return native && native->isHeadphones();
}

namespace {
f32 gainOf(f32 db) { return db <= sSound::MIN_DECIBEL ? 0.0f : std::pow(10.0f, db / 20.0f); }
}  // namespace

void sAppSound::create() {
  mpEqCtrl = new cSoundEqCtrl;
  mpReverbCtrl = new cSoundReverbCtrl;
  initVolumes();
}

sAppSound::~sAppSound() {
  delete mpReverbCtrl;
  delete mpEqCtrl;
}

void sAppSound::init() {
  mpEqCtrl->load(getHeadphonesEqPath());
  sSound::update();
  sSound::update();
  const bool phones = isHeadphones();
  mFlags = phones ? mFlags | u32(FLAG_HEADPHONES) : mFlags & ~u32(FLAG_HEADPHONES);
  mpEqCtrl->setEnable(phones);
  mpReverbCtrl->load(getReverbPresetPath());
  mpReverbCtrl->setEnable(true);
}

void sAppSound::initVolumes() {
  mSeMaster.set(gainOf(getSpeakerSeGainDb()), 0);
  mBgmMaster.set(gainOf(getSpeakerBgmGainDb()), 0);
  for (cSoundVolume* v : {&mSeSystem, &mSeScript, &mBgmSystem, &mBgmScript}) v->set(1.0f, 0);
}

void sAppSound::update() {
  const bool phones = isHeadphones();
  mFlags = phones ? mFlags | u32(FLAG_HEADPHONES) : mFlags & ~u32(FLAG_HEADPHONES);
  // The headphones EQ preset is on exactly while headphones are connected.
  if (mpEqCtrl->isEnable() != phones) mpEqCtrl->setEnable(phones);
  // A fade on a master fader never lasts: the output route sets them.
  mSeMaster.set(gainOf(phones ? getHeadphonesSeGainDb() : getSpeakerSeGainDb()), 0);
  mBgmMaster.set(gainOf(phones ? getDefaultGainDb() : getSpeakerBgmGainDb()), 0);
  const sMain* main = sMain::get();
  const f32 d = main ? main->getDeltaTime() : 1.0f;
  for (cSoundVolume* v : {&mSeMaster, &mSeSystem, &mSeScript}) v->update(d);
  const f32 se = (mFlags & FLAG_SE_MUTE) ? 0.0f : mSeMaster.get() * mSeSystem.get() * mSeScript.get() * mOptionSeVolume;
  if (se != mCurrentSeVolume) {
    mCurrentSeVolume = se;
    setSeMasterVolume(false, se);
  }
  for (cSoundVolume* v : {&mBgmMaster, &mBgmSystem, &mBgmScript}) v->update(d);
  const f32 bgm =
      (mFlags & FLAG_BGM_MUTE) ? 0.0f : mBgmMaster.get() * mBgmSystem.get() * mBgmScript.get() * mOptionBgmVolume;
  if (bgm != mCurrentBgmVolume) {
    mCurrentBgmVolume = bgm;
    setBgmMasterVolume(false, bgm);
  }
  sSound::update();
  mSeCtrlVolume.advance();
  for (SeVoice& v : mSeVoices) v.volume.advance();
  eraseSe([](const SeVoice& v) { return v.stopping && v.volume.frames == 0; });
  advanceStreams();
}

void sAppSound::log(const char* op, std::array<s32, 4> args, u64 owner, f32 value) {
  if (mLog.size() >= LOG_MAX) mLog.pop_front();
  mLog.push_back(Call{op, args, owner, value});
}

bool sAppSound::isBgmLocked() const {
  if (mRestore) return false;
  const sAppFlag* flags = sAppFlag::get();
  return flags && flags->isFlag(0, SYS_FLAG_BGM_LOCK);
}

template <class F>
void sAppSound::eraseSe(F&& match) {
  mSeVoices.erase(std::remove_if(mSeVoices.begin(), mSeVoices.end(), match), mSeVoices.end());
}

// ---- SE ----

sAppSound::SeVoice* sAppSound::addSe(s32 kind, s32 no, u64 owner) {
  if (!isKind(kind) || no < 0 || mRestore || mSeUnloaded[kind]) return nullptr;
  // The voices are few: the oldest gives way, as a real voice would be stolen.
  if (mSeVoices.size() >= SE_VOICE_MAX) mSeVoices.erase(mSeVoices.begin());
  return &mSeVoices.emplace_back(SeVoice{kind, no, owner, isLoopSe(kind, no), false, Fade{}});
}

void sAppSound::playSe(s32 kind, s32 no, u64 owner, u32 flags) {
  log("playSe", {kind, no, s32(flags)}, owner);
  addSe(kind, no, owner);
}

void sAppSound::playSeFadeIn(s32 kind, s32 no, u32 ms) {
  log("playSeFadeIn", {kind, no, s32(ms)});
  if (SeVoice* v = addSe(kind, no, NO_OWNER)) {
    v->volume.value = 0.0f;
    v->volume.start(1.0f, ms);
  }
}

bool sAppSound::isSePlaying(s32 kind, s32 no, u64 owner) const {
  if (no < 0) return false;
  return std::any_of(mSeVoices.begin(), mSeVoices.end(), [&](const SeVoice& v) {
    return v.kind == kind && v.no == no && (owner == ANY_OWNER || v.owner == owner);
  });
}

bool sAppSound::isSeStopped(s32 kind, s32 no, u64 owner) const {
  if (no < 0) return false;
  // A kind past the table can never play, so a wait on it ends.
  return !isSePlaying(kind, no, owner);
}

bool sAppSound::isLoopSe(s32 kind, s32 no) const {
  if (!isKind(kind)) return false;
  auto it = mLoopSe.find({kind, no});
  return it != mLoopSe.end() && it->second;
}

void sAppSound::stopSe(s32 kind, s32 no, u64 owner) {
  log("stopSe", {kind, no}, owner);
  if (no < 0) return;
  const bool wasOverride = kind == mSeCtrlKind && no == mSeCtrlNo;
  eraseSe([&](const SeVoice& v) {
    return v.kind == kind && v.no == no && (owner == ANY_OWNER || v.owner == owner);
  });
  if (wasOverride) clearSeOf();
}

void sAppSound::stopSeFade(s32 kind, s32 no, u32 ms, u64 owner) {
  log("stopSeFade", {kind, no, s32(ms)}, owner);
  if (no < 0) return;
  for (SeVoice& v : mSeVoices) {
    if (v.kind != kind || v.no != no || (owner != ANY_OWNER && v.owner != owner)) continue;
    v.stopping = true;
    v.volume.start(0.0f, ms);
  }
  eraseSe([](const SeVoice& v) { return v.stopping && v.volume.frames == 0; });
}

void sAppSound::stopObjectSe(u64 owner) {
  log("stopObjectSe", {}, owner);
  if (owner == NO_OWNER) return;
  eraseSe([&](const SeVoice& v) { return v.owner == owner; });
}

void sAppSound::stopAllSe() {
  log("stopAllSe");
  mSeVoices.clear();
  mSeCtrlKind = SE_KIND_NUM;
  mSeCtrlNo = -1;
  mSeCtrlVolume = Fade{};
}

void sAppSound::stopAllLoopSe() {
  log("stopAllLoopSe");
  eraseSe([](const SeVoice& v) { return v.loop; });
}

void sAppSound::loadSe(s32 kind) {
  log("loadSe", {kind});
  if (isKind(kind)) mSeUnloaded[kind] = false;
}

void sAppSound::releaseSe(s32 kind) {
  log("releaseSe", {kind});
  if (!isKind(kind)) return;
  mSeUnloaded[kind] = true;
  // Nothing of a released kind keeps sounding.
  eraseSe([&](const SeVoice& v) { return v.kind == kind; });
}

bool sAppSound::isSeLoaded(s32 kind) const { return isKind(kind) && !mSeUnloaded[kind]; }

s32 sAppSound::getSeNo(s32 kind, s32 row) const {
  auto it = mSeNo.find({kind, row});
  return it == mSeNo.end() ? -1 : it->second;
}

void sAppSound::resetSeState() {
  log("resetSeState");
  mSeCtrlKind = SE_KIND_NUM;
  mSeCtrlNo = -1;
  mSeCtrlVolume = Fade{};
}

void sAppSound::setSeOf(s32 kind, s32 no, u32 ms, f32 volume) {
  log("setSeOf", {kind, no, s32(ms)}, 0, volume);
  if (!isKind(kind)) return;
  mSeCtrlKind = kind;
  mSeCtrlNo = no;
  mSeCtrlVolume.start(std::clamp(volume, 0.0f, 1.0f), ms);
}

void sAppSound::clearSeOf() {
  log("clearSeOf");
  mSeCtrlVolume = Fade{};
  mSeCtrlKind = SE_KIND_NUM;
  mSeCtrlNo = -1;
}

void sAppSound::setSeScriptVolume(f32 volume, u32 ms) {
  log("setSeScriptVolume", {s32(ms)}, 0, volume);
  mSeScript.set(volume, ms);
}

void sAppSound::setBgmScriptVolume(f32 volume, u32 ms) {
  log("setBgmScriptVolume", {s32(ms)}, 0, volume);
  if (isBgmLocked()) return;
  mBgmScript.set(volume, ms);
}

void sAppSound::resetBgmVolume() {
  log("resetBgmVolume");
  if (isBgmLocked()) return;
  mBgmMaster.set(gainOf(getSpeakerBgmGainDb()), 0);
  mBgmSystem.set(1.0f, 0);
  mBgmScript.set(1.0f, 0);
}

void sAppSound::resetSeVolume() {
  log("resetSeVolume");
  mSeMaster.set(gainOf(getSpeakerSeGainDb()), 0);
  mSeSystem.set(1.0f, 0);
  mSeScript.set(1.0f, 0);
  clearSeOf();
}

void sAppSound::resetVolumes() {
  log("resetVolumes");
  if (!isBgmLocked()) {
    mBgmMaster.set(gainOf(getSpeakerBgmGainDb()), 0);
    mBgmSystem.set(1.0f, 0);
    mBgmScript.set(1.0f, 0);
  }
  mSeMaster.set(gainOf(getSpeakerSeGainDb()), 0);
  mSeSystem.set(1.0f, 0);
  mSeScript.set(1.0f, 0);
  mSeCtrlKind = SE_KIND_NUM;
  mSeCtrlNo = -1;
  mSeCtrlVolume = Fade{};
  mKeptBgmNo = -1;
}

void sAppSound::stopRequest(cResource* table, s32 no, u64 owner, u32 flags) {
  log("stopRequest", {no, s32(flags)}, owner);
  (void)table;  // the model keeps no request tables
  eraseSe([&](const SeVoice& v) { return (no < 0 || v.no == no) && (owner == ANY_OWNER || v.owner == owner); });
}

// ---- streams ----

sAppSound::Stream* sAppSound::findStream(s32 channel, s32 no) {
  if (!isChannel(channel)) return nullptr;
  for (Stream& s : mStreams[channel])
    if (s.no == no) return &s;
  return nullptr;
}

const sAppSound::Stream* sAppSound::findStream(s32 channel, s32 no) const {
  return const_cast<sAppSound*>(this)->findStream(channel, no);
}

s32 sAppSound::getStreamNo(s32 channel, s32 row) const {
  auto it = mStreamNo.find({channel, row});
  return it == mStreamNo.end() ? -1 : it->second;
}

void sAppSound::fadeStreamTo(Stream& s, u8 kind, f32 to, u32 ms) {
  s.from = s.volume;
  s.to = to;
  s.fadeTotal = s.fadeFrames = fadeFrames(ms);
  s.fadeKind = kind;
  if (s.fadeFrames > 0) return;
  s.volume = to;
  s.fadeKind = FADE_NONE;
  if (kind == FADE_OUT) {
    s.playing = false;
    s.marker = MARKER_NONE;
  }
}

void sAppSound::startStream(s32 channel, s32 no, f32 volume, u32 fadeInMs) {
  Stream* s = findStream(channel, no);
  if (!s) s = &mStreams[channel].emplace_back(Stream{no});
  *s = Stream{no};
  s->playing = true;
  if (fadeInMs == 0) {
    s->volume = volume;
    return;
  }
  s->volume = 0.0f;
  fadeStreamTo(*s, FADE_IN, volume, fadeInMs);
}

void sAppSound::playStream(s32 channel, s32 no, f32 volume, s32 second, bool force) {
  log("playStream", {channel, no, second, force ? 1 : 0}, 0, volume);
  if (!isChannel(channel) || no < 0) return;
  if (channel == 0 && isBgmLocked()) return;
  const Stream* s = findStream(channel, no);
  if (s && s->playing && !force) return;
  startStream(channel, no, volume < 0.0f ? 1.0f : std::min(volume, 1.0f), 0);
}

void sAppSound::playStreamByParam(s32 channel, s32 no, u32 ms) {
  log("playStreamByParam", {channel, no, s32(ms)});
  if (!isChannel(channel) || no < 0) return;
  if (channel == 0 && isBgmLocked()) return;
  startStream(channel, no, 1.0f, ms);
}

bool sAppSound::isStreamPlaying(s32 channel, s32 no, u64 owner) const {
  (void)owner;  // streams here have no owners
  if (!isChannel(channel)) return false;
  return std::any_of(mStreams[channel].begin(), mStreams[channel].end(),
                     [&](const Stream& s) { return s.playing && (no < 0 || s.no == no); });
}

bool sAppSound::isStreamFading(s32 channel, s32 no, u64 owner) const {
  (void)owner;
  if (!isChannel(channel)) return false;
  return std::any_of(mStreams[channel].begin(), mStreams[channel].end(), [&](const Stream& s) {
    return s.playing && s.fadeKind != FADE_NONE && (no < 0 || s.no == no);
  });
}

s32 sAppSound::findPlayingStreamNo(s32 channel) const {
  if (!isChannel(channel)) return -1;
  // The lowest number: the request table is searched in order.
  s32 found = -1;
  for (const Stream& s : mStreams[channel])
    if (s.playing && (found < 0 || s.no < found)) found = s.no;
  return found;
}

s32 sAppSound::getStreamMarkerNo(s32 channel, s32 no, u64 owner) const {
  (void)owner;
  const Stream* s = findStream(channel, no);
  return s && s->playing ? s->marker : MARKER_NONE;
}

void sAppSound::setStreamVolume(s32 channel, s32 no, u32 ms, s32 percent) {
  log("setStreamVolume", {channel, no, s32(ms), percent});
  Stream* s = findStream(channel, no);
  // A stream on its way out stays on its way out.
  if (!s || !s->playing || s->fadeKind == FADE_OUT) return;
  fadeStreamTo(*s, FADE_LEVEL, f32(std::clamp(percent, 0, 100)) / 100.0f, ms);
}

f32 sAppSound::getStreamVolume(s32 channel, s32 no) const {
  const Stream* s = findStream(channel, no);
  return s ? s->volume : -1.0f;
}

void sAppSound::stopMatching(s32 channel, s32 no, u32 ms) {
  if (!isChannel(channel)) return;
  for (Stream& s : mStreams[channel]) {
    if (!s.playing || (no >= 0 && s.no != no)) continue;
    // A running fade-out is not started again; a shorter stop still cuts it.
    if (s.fadeKind == FADE_OUT && fadeFrames(ms) >= s.fadeFrames) continue;
    fadeStreamTo(s, FADE_OUT, 0.0f, ms);
  }
}

void sAppSound::stopStream(s32 channel, s32 no, u64 owner) {
  log("stopStream", {channel, no}, owner);
  if (channel == 0 && isBgmLocked()) return;
  stopMatching(channel, no, STREAM_STOP_FADE_MS);
}

void sAppSound::stopStreamFade(s32 channel, s32 no, u32 ms, u64 owner) {
  log("stopStreamFade", {channel, no, s32(ms)}, owner);
  if (channel == 0 && isBgmLocked()) return;
  stopMatching(channel, no, ms);
}

void sAppSound::stopAllStream() {
  log("stopAllStream");
  for (s32 ch = 0; ch < STREAM_CH_NUM; ++ch) stopMatching(ch, -1, STREAM_STOP_FADE_MS);
}

void sAppSound::stopAllStreamFade(u32 ms) {
  log("stopAllStreamFade", {s32(ms)});
  for (s32 ch = 0; ch < STREAM_CH_NUM; ++ch) stopMatching(ch, -1, ms);
}

void sAppSound::releaseIdleStream() {
  log("releaseIdleStream");
  for (auto& list : mStreams)
    list.erase(std::remove_if(list.begin(), list.end(), [](const Stream& s) { return !s.playing; }), list.end());
}

u32 sAppSound::getStreamEntryNum(s32 channel) const {
  return isChannel(channel) ? u32(mStreams[channel].size()) : 0;
}

void sAppSound::checkPlayingBgm() {
  log("checkPlayingBgm");
  if (isBgmLocked()) return;
  mKeptBgmNo = findPlayingStreamNo(0);
}

s32 sAppSound::popPlayingBgmNo() {
  log("popPlayingBgmNo");
  // Under the lock the number stays for the pop after it.
  if (isBgmLocked()) return -1;
  const s32 no = mKeptBgmNo;
  mKeptBgmNo = -1;
  return no;
}

void sAppSound::advanceStreams() {
  for (auto& list : mStreams)
    for (Stream& s : list) {
      if (!s.playing || s.fadeKind == FADE_NONE) continue;
      if (--s.fadeFrames > 0) {
        s.volume = s.from + (s.to - s.from) * f32(s.fadeTotal - s.fadeFrames) / f32(s.fadeTotal);
        continue;
      }
      fadeStreamTo(s, s.fadeKind, s.to, 0);
    }
}

// ---- device, save ----

void sAppSound::vibrate() {
  if (!isVibration()) return;
  log("vibrate");
  native::playSystemSound(native::SYSTEM_SOUND_VIBRATE);
}

// Block: s32 kept BGM number, f32 BGM and SE script volumes (their fade
// targets), then zeros.
bool sAppSound::save(u8* part, u32 size) const {
  if (!part || size < SAVE_SIZE) return false;
  std::memset(part, 0, SAVE_SIZE);
  std::memcpy(part, &mKeptBgmNo, 4);
  const f32 bgm = mBgmScript.getTarget(), se = mSeScript.getTarget();
  std::memcpy(part + 4, &bgm, 4);
  std::memcpy(part + 8, &se, 4);
  return true;
}

bool sAppSound::check(const u8* part, u32 size) {
  if (!part || size < SAVE_SIZE) return false;
  s32 kept;
  f32 bgm, se;
  std::memcpy(&kept, part, 4);
  std::memcpy(&bgm, part + 4, 4);
  std::memcpy(&se, part + 8, 4);
  // NaN fails both tests.
  return kept >= -1 && bgm >= 0.0f && bgm <= 1.0f && se >= 0.0f && se <= 1.0f;
}

bool sAppSound::load(const u8* part, u32 size) {
  if (!check(part, size)) return false;
  s32 kept;
  f32 bgm, se;
  std::memcpy(&kept, part, 4);
  std::memcpy(&bgm, part + 4, 4);
  std::memcpy(&se, part + 8, 4);
  mKeptBgmNo = kept;
  mBgmScript.set(bgm, 0);
  mSeScript.set(se, 0);
  return true;
}

// ---- test hooks ----

void sAppSound::setSeNo(s32 kind, s32 row, s32 no) { mSeNo[{kind, row}] = no; }
void sAppSound::setStreamNo(s32 channel, s32 row, s32 no) { mStreamNo[{channel, row}] = no; }
void sAppSound::setLoopSe(s32 kind, s32 no, bool loop) { mLoopSe[{kind, no}] = loop; }

void sAppSound::endSe(s32 kind, s32 no) {
  eraseSe([&](const SeVoice& v) { return v.kind == kind && v.no == no; });
}

void sAppSound::endStream(s32 channel, s32 no) {
  if (Stream* s = findStream(channel, no)) {
    s->playing = false;
    s->fadeKind = FADE_NONE;
    s->marker = MARKER_NONE;
  }
}

void sAppSound::setStreamMarker(s32 channel, s32 no, s32 marker) {
  if (Stream* s = findStream(channel, no)) s->marker = marker;
}

void sAppSound::finishFades() {
  mSeScript.set(mSeScript.getTarget(), 0);
  mBgmScript.set(mBgmScript.getTarget(), 0);
  mSeCtrlVolume.finish();
  for (SeVoice& v : mSeVoices) v.volume.finish();
  eraseSe([](const SeVoice& v) { return v.stopping; });
  for (auto& list : mStreams)
    for (Stream& s : list)
      if (s.playing && s.fadeKind != FADE_NONE) fadeStreamTo(s, s.fadeKind, s.to, 0);
}

u32 sAppSound::getSeVoiceCount(s32 kind, s32 no) const {
  return u32(std::count_if(mSeVoices.begin(), mSeVoices.end(),
                           [&](const SeVoice& v) { return v.kind == kind && v.no == no; }));
}
