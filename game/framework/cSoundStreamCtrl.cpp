/*
 * Plays streamed music and sound on two channels, each holding one stream request table. The
 * controller checks the channel number and passes the call to its cSoundStreamObj, which sends it
 * with its table to sSound; the state of playing streams stays in the sound system and is read
 * back by walking its voices. save writes the looping streams and the remembered BGM number to a
 * record, and restore starts them again with a fade. Tables must be loaded before a play or a
 * restore can have any effect.
 */
#include "game/framework/cSoundStreamCtrl.h"

#include <cmath>
#include <cstring>

#include "engine/core/KxBytes.h"
#include "engine/core/sResource.h"
#include "engine/sound/cStreamVoice.h"
#include "engine/sound/rSoundSource.h"
#include "engine/sound/rSoundStreamRequest.h"
#include "engine/sound/sSound.h"
#include "game/framework/cSoundParamMgr.h"
#include "game/script/sScenario.h"

KX_DEFINE_DTI(cSoundStreamObj, KxObject, 0);
KX_DEFINE_DTI(cSoundStreamCtrl, cAppObjSystem, 0);

namespace {

constexpr u64 ANY = sSound::ANY_OWNER;

// The two states that count as playing; isPlaying and getMarkerNo share this test so that they
// agree.
bool isRunning(s32 state) { return state == 1 || state == 4; }

// A stream voice's fade as callers see it: 0 none, 1 fading in, 2 fading to
// a level, 3 fading out before it stops.
s32 fadeState(sSound::VoiceRef& ref) {
  // The cast below is valid only for stream voices, so others leave here with no fade.
  if (!ref.isStream()) return 0;
  const auto* v = static_cast<const sSound::cStreamVoice*>(ref.getVoice());
  // Asked before the fade kind, because a voice on its way to a stop must report 3 whatever fade
  // it shows. saveVoice relies on that.
  if (v->isFadingOutToStop()) return 3;
  switch (v->getStreamFade()) {
    case 0: return 0;
    case sSound::cStreamVoice::FADE_IN: return 1;
    case sSound::cStreamVoice::FADE_OUT_STOP: return 3;
    default: return 2;
  }
}

f32 readF32(const u8* p) { return kxReadF32(p); }
void writeF32(u8* p, f32 v) {
  u32 bits;
  std::memcpy(&bits, &v, 4);
  kxWrite32(p, bits);
}

}  // namespace

// ---- one channel ----

cSoundStreamObj::~cSoundStreamObj() {
  if (mpStrmRes) mpStrmRes->release();
}

KxObject* cSoundStreamObj::getTableObject() const { return mpStrmRes; }

void cSoundStreamObj::registerProperties(KxPropertyList* list) {
  list->addAccessor<KX_PROP_CLASSREF>("mpStrmRes", this, &cSoundStreamObj::getTableObject, nullptr,
                                      KX_PROP_REFERENCE);
}

// Unlike an SE kind, a channel gives up its old table first. A null path, a failed request or a
// resource of the wrong type therefore leaves it empty, and later plays do nothing.
void cSoundStreamObj::load(const char* path) {
  if (mpStrmRes) mpStrmRes->release();
  mpStrmRes = nullptr;
  sResource* manager = sResource::get();
  if (!manager || !path) return;
  cResource* got = manager->requestResource(&rSoundStreamRequest::DTI, path, sResource::REQUEST_NOW);
  mpStrmRes = kxCast<rSoundStreamRequest>(got);
  if (got && !mpStrmRes) got->release();
}

void cSoundStreamObj::play(s32 no, u64 owner) {
  sSound* sound = sSound::get();
  if (mpStrmRes && sound) sound->requestStream(mpStrmRes, no, owner);
}

// The entry is looked up first because its own volume and send are the fade's targets; a number
// missing from the table plays nothing. The fade follows the request and rises from MIN_DECIBEL to
// those levels.
void cSoundStreamObj::playFadeIn(s32 no, u64 owner, u32 ms) {
  sSound* sound = sSound::get();
  if (!mpStrmRes || !sound || no < 0) return;
  const rSoundStreamRequest::Entry* entry = mpStrmRes->findEntry(u32(no));
  if (!entry) return;
  sound->requestStream(mpStrmRes, no, owner);
  sound->fadeStream(mpStrmRes, no, owner, false, ms, true, entry->volume, entry->send, sSound::MIN_DECIBEL);
}

// There is no abrupt stop on a channel: each one is a fade-out over the stream stop time. Number
// -1, as in stopOwner, takes in every stream of the table.
void cSoundStreamObj::stop(s32 no, u64 owner) { stopFade(no, getStreamStopFadeTime(), owner); }

void cSoundStreamObj::stopOwner(u64 owner) { stopFade(-1, getStreamStopFadeTime(), owner); }

void cSoundStreamObj::stopFade(s32 no, u32 ms, u64 owner) {
  sSound* sound = sSound::get();
  if (mpStrmRes && sound) sound->fadeOutStream(mpStrmRes, no, owner, false, ms);
}

bool cSoundStreamObj::isPlaying(s32 no, u64 owner) const {
  const sSound* sound = sSound::get();
  return mpStrmRes && sound && isRunning(sound->getStreamState(mpStrmRes, no, owner));
}

// Both paths take a percentage. With ms 0 it becomes a factor at once, so 50 gives 0.5; otherwise
// the same percentage is the target for all three levels of the fade.
void cSoundStreamObj::setVolume(s32 no, u32 ms, u64 owner, f32 percent) {
  sSound* sound = sSound::get();
  if (!mpStrmRes || !sound) return;
  // The voice takes a fade's percent of the entry's own levels.
  if (ms == 0)
    sound->setStreamVolume(mpStrmRes, no, owner, false, percent / 100.0f);
  else
    sound->fadeStreamPercent(mpStrmRes, no, owner, false, ms, percent, percent, percent);
}

// Gives the marker region that the play position lies in, or -1 if the stream is not running or
// its source is not loaded. A number is required, since -1 could not name a single entry.
s32 cSoundStreamObj::getMarkerNo(s32 no, u64 owner) const {
  const sSound* sound = sSound::get();
  if (!mpStrmRes || !sound || no < 0 || !isRunning(sound->getStreamState(mpStrmRes, no, owner))) return -1;
  const u32 position = sound->getStreamPosition(mpStrmRes, no, owner);
  const rSoundStreamRequest::Entry* entry = mpStrmRes->findEntry(u32(no));
  const rSoundSource* source = entry && entry->pSlot ? entry->pSlot->getLoaded() : nullptr;
  return source ? s32(source->findMarkerRegion(position)) : -1;
}

// Has to be called before the play it is meant for, as restore does.
void cSoundStreamObj::setStartPosition(s32 no, u32 position, u64 owner) {
  sSound* sound = sSound::get();
  if (mpStrmRes && sound) sound->setStreamStart(mpStrmRes, no, owner, false, position);
}

void cSoundStreamObj::setStartMarker(s32 no, u64 owner, s32 marker) {
  sSound* sound = sSound::get();
  if (mpStrmRes && sound) sound->setStreamMarker(mpStrmRes, no, owner, false, marker);
}

void cSoundStreamObj::releaseIdle() {
  if (mpStrmRes) mpStrmRes->releaseIdleSources();
}

// ---- the controller ----

cSoundStreamCtrl::cSoundStreamCtrl() : mOwner(u64(reinterpret_cast<uintptr_t>(sSound::get()))) {}

// Script commands pass their channel unchecked: only 0 and 1 reach the array.
cSoundStreamObj* cSoundStreamCtrl::getChannel(s32 channel) {
  return channel == 0 || channel == 1 ? &mChannel[channel] : nullptr;
}

const cSoundStreamObj* cSoundStreamCtrl::getChannel(s32 channel) const {
  return const_cast<cSoundStreamCtrl*>(this)->getChannel(channel);
}

// A channel without a path is passed over and keeps the table it has, as calling load would
// release that first.
void cSoundStreamCtrl::loadTables(const cSoundParamMgr& params) {
  for (s32 ch = 0; ch < CHANNEL_NUM; ++ch) {
    const char* path = params.getStreamPath(ch);
    if (path[0]) mChannel[ch].load(path);
  }
}

void cSoundStreamCtrl::play(s32 channel, s32 no, u64 owner) {
  if (cSoundStreamObj* obj = getChannel(channel)) obj->play(no, owner);
}

void cSoundStreamCtrl::playFadeIn(s32 channel, s32 no, u64 owner, u32 ms) {
  if (cSoundStreamObj* obj = getChannel(channel)) obj->playFadeIn(no, owner, ms);
}

void cSoundStreamCtrl::stop(s32 channel, s32 no, u64 owner) {
  if (cSoundStreamObj* obj = getChannel(channel)) obj->stop(no, owner);
}

void cSoundStreamCtrl::stopFade(s32 channel, s32 no, u32 ms, u64 owner) {
  if (cSoundStreamObj* obj = getChannel(channel)) obj->stopFade(no, ms, owner);
}

bool cSoundStreamCtrl::isPlay(s32 channel, s32 no, u64 owner) const {
  const cSoundStreamObj* obj = getChannel(channel);
  return obj && obj->isPlaying(no, owner);
}

void cSoundStreamCtrl::setVolume(s32 channel, s32 no, u32 ms, u64 owner, f32 percent) {
  if (cSoundStreamObj* obj = getChannel(channel)) obj->setVolume(no, ms, owner, percent);
}

s32 cSoundStreamCtrl::getMarkerNo(s32 channel, s32 no, u64 owner) const {
  const cSoundStreamObj* obj = getChannel(channel);
  return obj ? obj->getMarkerNo(no, owner) : -1;
}

void cSoundStreamCtrl::setStartPosition(s32 channel, s32 no, u32 position, u64 owner) {
  if (cSoundStreamObj* obj = getChannel(channel)) obj->setStartPosition(no, position, owner);
}

void cSoundStreamCtrl::stopOwner(u64 owner) {
  for (cSoundStreamObj& obj : mChannel) obj.stopOwner(owner);
}

// Reaches only the tables the two channels hold. stopAllFade passes a null table instead and so
// fades the streams of any table.
void cSoundStreamCtrl::stopAll() {
  for (cSoundStreamObj& obj : mChannel) obj.stop(-1, ANY);
}

void cSoundStreamCtrl::stopAllFade(u32 ms) {
  if (sSound* sound = sSound::get()) sound->fadeOutStream(nullptr, -1, ANY, false, ms);
}

// True for any kind of fade, in, to a level or out, on at least one matching voice.
bool cSoundStreamCtrl::isFading(s32 channel, s32 no, u64 owner) const {
  const cSoundStreamObj* obj = getChannel(channel);
  sSound* sound = sSound::get();
  // Without a table the walk would match every table's voices.
  if (!obj || !obj->getTable() || !sound) return false;
  bool fading = false;
  sound->forEachStreamVoice(
      obj->getTable(), no, owner,
      [](sSound::VoiceRef& v, u64 word) {
        if (fadeState(v) != 0) *reinterpret_cast<bool*>(word) = true;
      },
      u64(reinterpret_cast<uintptr_t>(&fading)));
  return fading;
}

void cSoundStreamCtrl::releaseIdle() {
  for (cSoundStreamObj& obj : mChannel) obj.releaseIdle();
}

// Notes the number of the first looping stream found on channel 0. With none playing it stores -1,
// so an earlier remembered number is lost.
void cSoundStreamCtrl::checkPlayingBgm() {
  s32 found = -1;
  sSound* sound = sSound::get();
  if (mChannel[0].getTable() && sound)
    sound->forEachStreamVoice(
        mChannel[0].getTable(), -1, ANY,
        [](sSound::VoiceRef& v, u64 word) {
          s32& out = *reinterpret_cast<s32*>(word);
          if (out < 0 && v.isLoop()) out = v.getRequestNo();
        },
        u64(reinterpret_cast<uintptr_t>(&found)));
  mRememberedBgm = found;
}

// Hands the number out once; a second call gets -1 until checkPlayingBgm or restore sets it again.
s32 cSoundStreamCtrl::popRemembered() {
  const s32 no = mRememberedBgm;
  mRememberedBgm = -1;
  return no;
}

s32 cSoundStreamCtrl::findChannel(const cResource* table) const {
  // A channel without a table holds null, so a null argument would otherwise match it.
  if (!table) return -1;
  for (s32 ch = 0; ch < CHANNEL_NUM; ++ch)
    if (mChannel[ch].getTable() == table) return ch;
  return -1;
}

// Tells which streams resume where they were. The ranges include both ends: on channel 0, 312 and
// 314 are kept, while 313 starts from the beginning.
bool cSoundStreamCtrl::isPositionKept(s32 channel, s32 no) {
  if (channel == 1) return no == 102;
  if (channel != 0) return false;
  static constexpr s16 kRanges[][2] = {{300, 304}, {306, 306}, {311, 312}, {314, 314}, {317, 324}, {326, 327},
                                       {350, 357}, {359, 359}, {361, 371}, {373, 375}};
  for (const auto& r : kRanges)
    if (no >= r[0] && no <= r[1]) return true;
  return false;
}

namespace {

struct SaveWalk {
  const cSoundStreamCtrl* ctrl;
  u8* record;
  const sSound* sound;
};

void saveVoice(sSound::VoiceRef& v, u64 word) {
  auto& w = *reinterpret_cast<SaveWalk*>(word);
  // A stream fading out to its stop is left out; saved, it would come back at load although it was
  // already ending.
  if (!v.isStream() || !v.isLoop() || fadeState(v) == 3) return;
  using R = SoundSaveStreams;
  for (u32 i = 0; i < R::ENTRY_NUM; ++i) {
    u8* e = w.record + R::ENTRY_OFFSET + i * R::ENTRY_SIZE;
    // Number -1 marks a free entry. Each voice takes the first one, and voices beyond the last
    // entry are not saved.
    if (s32(kxRead32(e + R::NUMBER)) != -1) continue;
    cResource* table = v.getStreamTable();
    const s32 channel = w.ctrl->findChannel(table);
    const s32 no = v.getRequestNo();
    kxWrite32(e + R::CHANNEL, u32(channel));
    kxWrite32(e + R::NUMBER, u32(no));
    writeF32(e + R::FACTOR, v.getVoice()->mVolumeFactor);
    const bool kept = cSoundStreamCtrl::isPositionKept(channel, no) || w.ctrl->isKeepPositions();
    // Writes 0 for streams that start over, so the field does not keep an old value.
    kxWrite32(e + R::POSITION, kept ? w.sound->getStreamPosition(table, no, ANY) : 0);
    return;
  }
}

}  // namespace

void cSoundStreamCtrl::save(u8* record) const {
  if (!record) return;
  // Written ahead of the early returns, so the remembered number is saved even when the scenario
  // saves without sound or there is no sound system.
  kxWrite32(record + SoundSaveStreams::BGM_NO, u32(mRememberedBgm));
  const sScenario* scenario = sScenario::get();
  if (scenario && scenario->isSaveWithoutSound()) return;
  sSound* sound = sSound::get();
  if (!sound) return;
  SaveWalk walk{this, record, sound};
  sound->forEachStreamVoice(nullptr, -1, mOwner, &saveVoice, u64(reinterpret_cast<uintptr_t>(&walk)));
}

void cSoundStreamCtrl::restore(const u8* record, u32 ms) {
  if (!record) return;
  using R = SoundSaveStreams;
  sSound* sound = sSound::get();
  for (u32 i = 0; i < R::ENTRY_NUM; ++i) {
    const u8* e = record + R::ENTRY_OFFSET + i * R::ENTRY_SIZE;
    const s32 no = s32(kxRead32(e + R::NUMBER));
    const s32 channel = s32(kxRead32(e + R::CHANNEL));
    cSoundStreamObj* obj = getChannel(channel);
    // The channel comes from the record, and getChannel turns anything but 0 and 1 into null,
    // including the -1 saved for an unknown table.
    if (no == -1 || !obj) continue;
    // The kept position must reach the sound thread with its play.
    sSound::RequestGroup group(sound);
    // The same test as in saveVoice: a position is used only where it was worth saving, and it is
    // sent ahead of the play.
    if (isPositionKept(channel, no) || mKeepPositions) obj->setStartPosition(no, kxRead32(e + R::POSITION), mOwner);
    // The play the layer makes: idle sources go first.
    releaseIdle();
    obj->play(no, mOwner);
    rSoundStreamRequest* table = obj->getTable();
    const rSoundStreamRequest::Entry* entry = table && no >= 0 ? table->findEntry(u32(no)) : nullptr;
    if (!entry || !sound) continue;
    // Fades in from MIN_DECIBEL to the entry's own levels over ms; the saved factor is applied
    // separately below.
    sound->fadeStream(table, no, mOwner, false, ms, true, entry->volume, entry->send, sSound::MIN_DECIBEL);
    // A damaged record's factor is not handed to the mix.
    const f32 factor = readF32(e + R::FACTOR);
    // setVolume expects a percentage and divides it by 100 again at ms 0, so a saved factor of 0.7
    // goes in as 70 and arrives as 0.7.
    if (std::isfinite(factor) && factor >= 0.0f) obj->setVolume(no, 0, mOwner, factor * 100.0f);
  }
  // Taken over even if no stream was restored, so popRemembered works right after loading.
  mRememberedBgm = s32(kxRead32(record + R::BGM_NO));
}
