/*
 * Checks sound requests, passes them to the SE and stream controllers, and once a frame turns the
 * volume faders into two master volumes. create must come first, since the other calls use the
 * controllers; init then loads their tables. Two states steer requests: the BGM lock, a system
 * flag under which several music calls do nothing, and mRestore, which lifts that lock and holds
 * back playSe while a save is put back. One SE can have its own volume, the override, which voice
 * callbacks read and which is therefore changed under the sound lock.
 */
#include "game/framework/sAppSound.h"

#include <cmath>

#include "engine/core/KxBytes.h"
#include "engine/core/KxPropertyList.h"
#include "engine/core/NativeThread.h"
#include "engine/framework/sMain.h"
#include "engine/sound/NativeAudioDevice.h"
#include "engine/sound/NativeSystemApple.h"
#include "game/framework/cSoundEqCtrl.h"
#include "game/framework/cSoundParamMgr.h"
#include "game/framework/cSoundReverbCtrl.h"
#include "game/framework/cSoundSeCtrl.h"
#include "game/framework/cSoundStreamCtrl.h"
#include "game/framework/sAppFlag.h"

KX_DEFINE_DTI(sAppSound, sSound, 0);

// Maps a fade index to milliseconds: 3 gives 400. An index outside 0-7 gives 0, the same as index
// 0.
u32 getFadeTime(s32 index) {
  static constexpr u32 kTimes[8] = {0, 100, 200, 400, 800, 1000, 2000, 3000};
  return index >= 0 && index < 8 ? kTimes[index] : 0u;
}

// Steps count downwards: 0 is full volume, 3 gives 0.7 and 10 is silent. A step outside 0-10 is
// silent too, not full.
f32 getVolumeStep(s32 step) {
  static constexpr f32 kVolumes[11] = {1.0f, 0.9f, 0.8f, 0.7f, 0.6f, 0.5f, 0.4f, 0.3f, 0.2f, 0.1f, 0.0f};
  return step >= 0 && step <= 10 ? kVolumes[step] : 0.0f;
}

namespace {

// Turns decibels into a linear factor: 0 dB gives 1, and -20 dB gives 10 to the power -1, which is
// 0.1. At MIN_DECIBEL or below the result is exactly 0, which the power alone would not reach.
f32 gainOf(f32 db) { return db <= sSound::MIN_DECIBEL ? 0.0f : std::pow(10.0f, db / 20.0f); }

// The kinds loaded at start-up, in their loading order; a scene's release
// keeps them.
constexpr s32 kResidentKinds[] = {0, 2, 1, 32, 33, 35};

bool isResident(s32 kind) {
  for (s32 k : kResidentKinds)
    if (k == kind) return true;
  return false;
}

}  // namespace

// ---- creation and frame ----

void sAppSound::create() {
  mpParamMgr = new cSoundParamMgr;
  mpStrmCtrl = new cSoundStreamCtrl;
  mpStrmCtrl->setOwner(getSelfOwner());
  mpSeCtrl = new cSoundSeCtrl(getSelfOwner());
  // The SE controller keeps using the parameter manager, so the destructor deletes the manager
  // last.
  mpSeCtrl->setParams(mpParamMgr);
  // Hands over pointers to the override's fields, not their values. Once voices play, their
  // callbacks can read these fields, so later changes take the sound lock.
  mpSeCtrl->bindSeOf(&mSeOfKind, &mSeOfNo, &mSeOfVolume);
  mpEqCtrl = new cSoundEqCtrl;
  mpReverbCtrl = new cSoundReverbCtrl;
  mSeOfVolume.set(1.0f, 0);
  // The SE reset ends in clearSeOf, which calls the SE controller, so the resets wait until the
  // controllers exist.
  resetBgmVolume();
  resetSeVolume();
  setIsUpdateEnvelope(true);
}

sAppSound::~sAppSound() {
  // Voices still hold the SE controller as their callback's word.
  sSound::stopAll();
  delete mpReverbCtrl;
  delete mpEqCtrl;
  delete mpSeCtrl;
  delete mpStrmCtrl;
  delete mpParamMgr;
}

// The parameters come first, because the stream controller loads its tables from them. The
// headphone state is applied here as well, so that update has just the changes to handle.
void sAppSound::init() {
  mpParamMgr->load();
  mpStrmCtrl->loadTables(*mpParamMgr);
  for (s32 kind : kResidentKinds) mpSeCtrl->load(kind);
  mpEqCtrl->load(getHeadphonesEqPath());
  sSound::update();
  sSound::update();
  const bool phones = isHeadphones();
  mFlags = phones ? mFlags | u32(FLAG_HEADPHONES) : mFlags & ~u32(FLAG_HEADPHONES);
  mpEqCtrl->setEnable(phones);
  mpReverbCtrl->load(getReverbPresetPath());
  mpReverbCtrl->setEnable(true);
}

void sAppSound::reset() {
  sSound::reset();
  writeSeOf(SE_KIND_NUM, -1);
  mSeOfVolume.set(1.0f, 0);
  // The master faders are left out, since update sets both again on every frame. This reset does
  // not ask for the BGM lock.
  for (cSoundVolume* v : {&mSeSystem, &mSeScript, &mBgmSystem, &mBgmScript}) v->set(1.0f, 0);
  mpStrmCtrl->forgetRemembered();
  mRestore = false;
}

bool sAppSound::isHeadphones() const {
  const NativeSystemApple* native = getNativeSystem();
  return native && native->isHeadphones();
}

void sAppSound::update() {
  const bool phones = isHeadphones();
  mFlags = phones ? mFlags | u32(FLAG_HEADPHONES) : mFlags & ~u32(FLAG_HEADPHONES);
  // The headphones EQ preset is on exactly while headphones are connected.
  if (mpEqCtrl->isEnable() != phones) mpEqCtrl->setEnable(phones);
  // A fade on a master fader never lasts: the output route sets them.
  mSeMaster.set(gainOf(phones ? getHeadphonesSeGainDb() : getSpeakerSeGainDb()), 0);
  mBgmMaster.set(gainOf(phones ? getDefaultGainDb() : getSpeakerBgmGainDb()), 0);
  mpSeCtrl->update();
  mpEqCtrl->update();
  const sMain* main = sMain::get();
  const f32 d = main ? main->getDeltaTime() : 1.0f;
  for (cSoundVolume* v : {&mSeMaster, &mSeSystem, &mSeScript}) v->update(d);
  // The faders multiply: master 1.0, system 0.5, script 0.8 and option 1.0 give 0.4. Muting
  // replaces the product but leaves the faders running, so the sound comes back at the volume they
  // have reached by then.
  const f32 se = (mFlags & FLAG_SE_MUTE) ? 0.0f : mSeMaster.get() * mSeSystem.get() * mSeScript.get() * mOptionSeVolume;
  // An exact comparison is enough, as unchanged inputs give the same product; the base system is
  // told just when it differs.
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
  {
    // The override's fader is read by the voice callbacks.
    NativeScopedLock lock(getSoundLock());
    mSeOfVolume.update(d);
  }
  sSound::update();
}

bool sAppSound::isBgmLocked() const {
  // Putting a save back must be able to change the music whatever the flag says. Without a flag
  // system the music counts as unlocked.
  if (mRestore) return false;
  const sAppFlag* flags = sAppFlag::get();
  return flags && flags->isFlag(0, SYS_FLAG_BGM_LOCK);
}

// ---- volumes ----

void sAppSound::setSeScriptVolume(f32 volume, u32 ms) {
  note("setSeScriptVolume", {s32(ms)}, 0, volume);
  mSeScript.set(volume, ms);
}

void sAppSound::setBgmScriptVolume(f32 volume, u32 ms) {
  note("setBgmScriptVolume", {s32(ms)}, 0, volume);
  // A call made under the lock is dropped, not kept for later.
  if (isBgmLocked()) return;
  mBgmScript.set(volume, ms);
}

void sAppSound::resetBgmVolume() {
  note("resetBgmVolume");
  if (isBgmLocked()) return;
  // Starts from the speaker gain; the next update replaces it if headphones are connected.
  mBgmMaster.set(gainOf(getSpeakerBgmGainDb()), 0);
  mBgmSystem.set(1.0f, 0);
  mBgmScript.set(1.0f, 0);
}

void sAppSound::resetSeVolume() {
  note("resetSeVolume");
  mSeMaster.set(gainOf(getSpeakerSeGainDb()), 0);
  mSeSystem.set(1.0f, 0);
  mSeScript.set(1.0f, 0);
  clearSeOf();
}

void sAppSound::resetVolumes() {
  note("resetVolumes");
  resetBgmVolume();
  resetSeVolume();
  mpStrmCtrl->forgetRemembered();
}

// ---- SE ----

void sAppSound::playSe(s32 kind, s32 no, u64 owner, bool autoDelay) {
  note("playSe", {kind, no, autoDelay ? 1 : 0}, owner);
  // Dropped for number -1, during a restore, or for a kind that is not loaded: a play request does
  // not load its kind.
  if (no == -1 || mRestore || !mpSeCtrl->isLoaded(kind)) return;
  // An owner that is a live character gets the positional SE; any other
  // owner an ordinary one.
  if (owner != NO_OWNER && owner != getSelfOwner())
    if (uCharacter* character = cSoundSeCtrl::findCharacter(owner)) {
      mpSeCtrl->playWithOwner(kind, no, character, autoDelay);
      return;
    }
  mpSeCtrl->play(kind, no, ownerArg(owner), autoDelay);
}

void sAppSound::playSeFadeIn(s32 kind, s32 no, u32 ms) {
  note("playSeFadeIn", {kind, no, s32(ms)});
  if (!mpSeCtrl->isLoaded(kind)) return;
  mpSeCtrl->playFadeIn(kind, no, ms, getSelfOwner());
}

// State 1 is playing and 0 is stopped. Another state, or number -1, makes both this and
// isSeStopped false, so neither can stand for the opposite of the other.
bool sAppSound::isSePlaying(s32 kind, s32 no, u64 owner) const {
  return no != -1 && mpSeCtrl->getState(kind, no, owner) == 1;
}

bool sAppSound::isSeStopped(s32 kind, s32 no, u64 owner) const {
  return no != -1 && mpSeCtrl->getState(kind, no, owner) == 0;
}

bool sAppSound::isSePaused(s32 kind, s32 no, u64 owner) const { return mpSeCtrl->isPaused(kind, no, owner); }

bool sAppSound::isLoopSe(s32 kind, s32 no) const { return mpSeCtrl->isLoop(kind, no); }

void sAppSound::stopSe(s32 kind, s32 no, u64 owner) {
  note("stopSe", {kind, no}, owner);
  if (!isKind(kind)) return;
  mpSeCtrl->stop(kind, no, owner);
  // Stopping the overridden SE ends its override, whichever owner it was stopped for. Otherwise
  // the override would still be in force when that SE is played again.
  if (kind == mSeOfKind && no == mSeOfNo) clearSeOf();
}

void sAppSound::stopSeFade(s32 kind, s32 no, u32 ms, u64 owner) {
  note("stopSeFade", {kind, no, s32(ms)}, owner);
  mpSeCtrl->stopFade(kind, no, ms, owner);
}

void sAppSound::stopObjectSe(u64 owner) {
  note("stopObjectSe", {}, owner);
  mpSeCtrl->stopObject(owner, false);
}

void sAppSound::stopSeExcept(s32 kind, const s32* numbers, u32 count, u64 owner) {
  note("stopSeExcept", {kind, s32(count)}, owner);
  mpSeCtrl->stopExcept(kind, numbers, count, ownerArg(owner));
}

void sAppSound::stopAllSe() {
  note("stopAllSe");
  mpSeCtrl->stopAll();
  clearSeOf();
}

void sAppSound::stopAllLoopSe() {
  note("stopAllLoopSe");
  mpSeCtrl->stopAllLoop(getSelfOwner());
}

void sAppSound::loadSe(s32 kind) {
  note("loadSe", {kind});
  mpSeCtrl->load(kind);
}

void sAppSound::releaseSe(s32 kind) {
  note("releaseSe", {kind});
  mpSeCtrl->release(kind);
}

bool sAppSound::isSeLoaded(s32 kind) const { return mpSeCtrl->isLoaded(kind); }

void sAppSound::releaseSceneSe() {
  note("releaseSceneSe");
  for (s32 kind = 0; kind < SE_KIND_NUM; ++kind)
    if (!isResident(kind)) mpSeCtrl->release(kind);
}

void sAppSound::reloadSe(const u8* record) {
  note("reloadSe");
  mpSeCtrl->reloadKinds(record);
}

s32 sAppSound::getSeNo(s32 kind, s32 row) const { return mpParamMgr->getSeNo(kind, row); }

const char* sAppSound::getSePath(s32 kind) const { return mpParamMgr->getSePath(kind); }

s32 sAppSound::findSeKind(const cResource* table) const { return mpSeCtrl->findKind(table); }

void sAppSound::playSeOfKind(cResource* table, s32 no) {
  const s32 kind = findSeKind(table);
  if (kind >= 0) playSe(kind, no, NO_OWNER, false);
}

// Kind and number change together under the lock, so a voice callback cannot see the kind of one
// SE with the number of another. SE_KIND_NUM with -1 means no override.
void sAppSound::writeSeOf(s32 kind, s32 no) {
  NativeScopedLock lock(getSoundLock());
  mSeOfKind = kind;
  mSeOfNo = no;
}

void sAppSound::setSeOf(s32 kind, s32 no, u32 ms, f32 volume) {
  note("setSeOf", {kind, no, s32(ms)}, 0, volume);
  // A script passes its kind unchecked: one outside the kinds names no SE.
  if (!isKind(kind)) return;
  // Written out here rather than through writeSeOf, so that the volume changes within the same
  // lock.
  NativeScopedLock lock(getSoundLock());
  mSeOfKind = kind;
  mSeOfNo = no;
  mSeOfVolume.set(volume, ms);
}

void sAppSound::clearSeOf() {
  note("clearSeOf");
  // Kept aside because the order matters: the number and the fader are made neutral first, then
  // the voices of this kind go back to 1.0, and the kind itself is erased last.
  const s32 kind = mSeOfKind;
  {
    NativeScopedLock lock(getSoundLock());
    mSeOfNo = -1;
    mSeOfVolume.set(1.0f, 0);
  }
  // Kind 159 (none set) addresses no voice.
  mpSeCtrl->setVolume(kind, -1, 1.0f);
  writeSeOf(SE_KIND_NUM, -1);
}

void sAppSound::stopRequest(cResource* table, s32 no, u64 owner, u32 flags) {
  // Goes straight to the base system by table, past the SE controller. The flags are noted and
  // have no other effect.
  note("stopRequest", {no, s32(flags)}, owner);
  sSound::stopSe(table, no, owner, false);
}

// ---- streams ----

s32 sAppSound::getStreamNo(s32 kind, s32 row) const { return mpParamMgr->getStreamNo(kind, row); }

const char* sAppSound::getStreamPath(s32 channel) const { return mpParamMgr->getStreamPath(channel); }

s32 sAppSound::findStreamChannel(const cResource* table) const { return mpStrmCtrl->findChannel(table); }

void sAppSound::playStream(s32 channel, s32 no, u64 owner, s32 marker, bool force) {
  note("playStream", {channel, no, marker, force ? 1 : 0}, owner);
  // Idle streams are released before the checks, so even a refused request does this clean-up.
  releaseIdleStream();
  if (!isChannel(channel) || isLockedChannel(channel)) return;
  // The same number playing for another owner also counts, so a repeated request does not restart
  // the music; force skips this check.
  if (!force && mpStrmCtrl->isPlay(channel, no, ANY_OWNER)) return;
  // The start marker must reach the sound thread with its play.
  sSound::RequestGroup group(sSound::get());
  if (marker != MARKER_NONE) mpStrmCtrl->getChannel(channel)->setStartMarker(no, owner, marker);
  mpStrmCtrl->play(channel, no, ownerArg(owner));
}

void sAppSound::playStreamByParam(s32 channel, s32 no, u32 ms) {
  note("playStreamByParam", {channel, no, s32(ms)});
  releaseIdleStream();
  if (isLockedChannel(channel)) return;
  mpStrmCtrl->playFadeIn(channel, no, getSelfOwner(), ms);
}

bool sAppSound::isStreamPlaying(s32 channel, s32 no, u64 owner) const {
  return mpStrmCtrl->isPlay(channel, no, owner);
}

bool sAppSound::isStreamFading(s32 channel, s32 no, u64 owner) const {
  return mpStrmCtrl->isFading(channel, no, owner);
}

// Answers the first playing number in row order, or -1 when there is none. The kind serves as the
// channel number too, and rows holding -1 are passed over.
s32 sAppSound::findPlayingStreamNo(s32 kind) const {
  const u32 rows = cSoundParamMgr::getStreamRowCount(kind);
  for (u32 r = 0; r < rows; ++r) {
    const s32 no = mpParamMgr->getStreamNo(kind, s32(r));
    if (no != -1 && mpStrmCtrl->isPlay(kind, no, ANY_OWNER)) return no;
  }
  return -1;
}

s32 sAppSound::getStreamMarkerNo(s32 channel, s32 no, u64 owner) const {
  return mpStrmCtrl->getMarkerNo(channel, no, owner);
}

void sAppSound::setStreamVolume(s32 channel, s32 no, u32 ms, s32 percent) {
  note("setStreamVolume", {channel, no, s32(ms), percent});
  // The percentage is converted to a float but not divided: 50 goes on as 50.0.
  mpStrmCtrl->setVolume(channel, no, ms, getSelfOwner(), f32(percent));
}

void sAppSound::stopStream(s32 channel, s32 no, u64 owner) {
  note("stopStream", {channel, no}, owner);
  if (isLockedChannel(channel)) return;
  // A negative number stands for whatever the channel plays: -5 with some owner goes on as -1 with
  // ANY_OWNER, so the given owner is ignored.
  mpStrmCtrl->stop(channel, no < 0 ? -1 : no, no < 0 ? ANY_OWNER : owner);
}

void sAppSound::stopStreamFade(s32 channel, s32 no, u32 ms, u64 owner) {
  note("stopStreamFade", {channel, no, s32(ms)}, owner);
  if (isLockedChannel(channel)) return;
  // Number and owner go on unchanged here; stopStreamFadeOrAll is the variant that widens a
  // negative number to every owner.
  mpStrmCtrl->stopFade(channel, no, ms, owner);
}

void sAppSound::stopStreamFadeOrAll(s32 channel, s32 no, u32 ms, u64 owner) {
  note("stopStreamFadeOrAll", {channel, no, s32(ms)}, owner);
  if (isLockedChannel(channel)) return;
  mpStrmCtrl->stopFade(channel, no < 0 ? -1 : no, ms, no < 0 ? ANY_OWNER : owner);
}

void sAppSound::stopObjectStream(u64 owner) {
  note("stopObjectStream", {}, owner);
  if (owner == ANY_OWNER) return;
  mpStrmCtrl->stopOwner(owner);
}

void sAppSound::stopAllStream() {
  note("stopAllStream");
  mpStrmCtrl->stopAll();
}

void sAppSound::stopAllStreamFade(u32 ms) {
  note("stopAllStreamFade", {s32(ms)});
  mpStrmCtrl->stopAllFade(ms);
}

void sAppSound::releaseIdleStream() { mpStrmCtrl->releaseIdle(); }

void sAppSound::checkPlayingBgm() {
  note("checkPlayingBgm");
  if (isBgmLocked()) return;
  mpStrmCtrl->checkPlayingBgm();
}

s32 sAppSound::popPlayingBgmNo() {
  note("popPlayingBgmNo");
  // Under the lock the number stays for the pop after it.
  if (isBgmLocked()) return -1;
  return mpStrmCtrl->popRemembered();
}

s32 sAppSound::getKeptBgmNo() const { return mpStrmCtrl->getRemembered(); }

// ---- device ----

void sAppSound::vibrate() {
  if (!isVibration()) return;
  note("vibrate");
  native::playSystemSound(native::SYSTEM_SOUND_VIBRATE);
}

void sAppSound::setKeepPositions(bool on) { mpStrmCtrl->setKeepPositions(on); }

bool sAppSound::isKeepPositions() const { return mpStrmCtrl->isKeepPositions(); }

// ---- save ----

void sAppSound::save(u8* record) {
  note("save");
  if (!record) return;
  using R = SoundSaveRecord;
  initSaveRecord(record);
  // The order of this list is the layout of the record and must match restoreVolume: index 3, the
  // BGM master, lies at VOLUME_OFFSET + 3 * VOLUME_SIZE.
  cSoundVolume* const list[R::VOLUME_NUM] = {&mSeMaster, &mSeSystem, &mSeScript, &mBgmMaster, &mBgmSystem, &mBgmScript};
  for (u32 i = 0; i < R::VOLUME_NUM; ++i) list[i]->save(record + R::VOLUME_OFFSET + i * R::VOLUME_SIZE);
  mpStrmCtrl->save(record);
  mpSeCtrl->save(record);
  mpSeCtrl->saveLoadedKinds(record);
}

void sAppSound::restoreVolume(const u8* record) {
  if (!record) return;
  using R = SoundSaveRecord;
  // The two master values last until the next update, which sets them again from the output route.
  cSoundVolume* const list[R::VOLUME_NUM] = {&mSeMaster, &mSeSystem, &mSeScript, &mBgmMaster, &mBgmSystem, &mBgmScript};
  // A record that is not a finite number leaves its fader as it is.
  for (u32 i = 0; i < R::VOLUME_NUM; ++i) list[i]->load(record + R::VOLUME_OFFSET + i * R::VOLUME_SIZE);
}

void sAppSound::restoreStream(const u8* record, u32 fadeInMs) {
  note("restoreStream", {s32(fadeInMs)});
  if (record) mpStrmCtrl->restore(record, fadeInMs);
}

void sAppSound::restoreSe(const u8* record) {
  note("restoreSe");
  if (record) mpSeCtrl->restore(record);
}

void sAppSound::restore(const u8* record) {
  note("restore");
  if (!record) return;
  // While this is set, isBgmLocked answers false and playSe does nothing, so the saved streams can
  // be put back despite the flag. It must be cleared afterwards, or playSe would stay silent. The
  // SE are not restored here.
  mRestore = true;
  restoreVolume(record);
  restoreStream(record, 0);
  mRestore = false;
}

void sAppSound::saveSnapshot(u8* record) {
  // Switched on before the save and left on until restoreSnapshot. The save must also precede the
  // stops, which would otherwise change what the record shows as playing.
  setKeepPositions(true);
  save(record);
  stopStreamFade(0, -1, 500);
  stopAllSe();
}

void sAppSound::restoreSnapshot(const u8* record) {
  mRestore = true;
  restoreVolume(record);
  // Fades the streams in over 500 ms, as long as the fade-out in saveSnapshot. Unlike restore,
  // this path goes on to the SE.
  restoreStream(record, 500);
  mRestore = false;
  restoreSe(record);
  setKeepPositions(false);
}

bool sAppSound::save(u8* part, u32 size) const {
  // The size is checked here because the other save takes no size and cannot tell where the part
  // ends.
  if (!part || size < SAVE_SIZE) return false;
  // The walks over the voices take the sound system's lock; the layer
  // itself is not changed.
  const_cast<sAppSound*>(this)->save(part);
  return true;
}

bool sAppSound::check(const u8* part, u32 size) {
  if (!part || size < SAVE_SIZE) return false;
  using R = SoundSaveRecord;
  // Reads the records of the six faders as consecutive floats, four bytes at a time; one infinity
  // or NaN refuses the whole part.
  for (u32 i = 0; i < R::VOLUME_NUM * R::VOLUME_SIZE; i += 4)
    if (!std::isfinite(kxReadF32(part + R::VOLUME_OFFSET + i))) return false;
  return true;
}

bool sAppSound::load(const u8* part, u32 size) {
  // Checked before anything changes, so a refused part leaves the current sound as it is.
  if (!check(part, size)) return false;
  restore(part);
  return true;
}

// ---- debug properties ----

void sAppSound::playBgmAction(u32 no) {
  // The event's default, u32(-1), is -1 again after the cast and plays nothing.
  if (s32(no) != -1) playStream(0, s32(no));
}

void sAppSound::playStrmSeAction(u32 no) {
  if (s32(no) != -1) playStream(1, s32(no));
}

bool sAppSound::isReverbEnabled() const { return mpReverbCtrl->isEnable(); }

void sAppSound::setReverbEnabled(bool) { mpReverbCtrl->setEnable(true); }

void sAppSound::registerProperties(KxPropertyList* list) {
  list->addEvent32("playBgm", this, &sAppSound::playBgmAction, u32(-1));
  list->addEvent32("playStrmSe", this, &sAppSound::playStrmSeAction, u32(-1));
  list->addAccessor<KX_PROP_S32>("Playing Bgm No", this, &sAppSound::getPlayingBgmNo, nullptr);
  list->addAccessor<KX_PROP_BOOL>("リバーブ", this, &sAppSound::isReverbEnabled, &sAppSound::setReverbEnabled);
  list->addAccessor<KX_PROP_BOOL>("Bgm Mute", this, &sAppSound::isBgmMute, nullptr);
  list->addAccessor<KX_PROP_BOOL>("Se Mute", this, &sAppSound::isSeMute, nullptr);
  list->addAccessor<KX_PROP_F32>("Total Master Volume", this, &sAppSound::getTotalMasterVolume, nullptr);
  list->addField<KX_PROP_F32>("Current Se Volume", this, &mCurrentSeVolume);
  list->addField<KX_PROP_F32>("Option Se Volume", this, &mOptionSeVolume);
  list->addField<KX_PROP_CLASS>("Se Master Volume", this, &mSeMaster);
  list->addField<KX_PROP_CLASS>("Se System Volume", this, &mSeSystem);
  list->addField<KX_PROP_CLASS>("Se Script Volume", this, &mSeScript);
  // "Se Of Type" shows the override's number, as "Se Of No" does.
  list->addField<KX_PROP_S32>("Se Of Type", this, &mSeOfNo);
  list->addField<KX_PROP_S32>("Se Of No", this, &mSeOfNo);
  list->addField<KX_PROP_CLASS>("Se Of Volume", this, &mSeOfVolume);
  list->addField<KX_PROP_F32>("Current Bgm Volume", this, &mCurrentBgmVolume);
  list->addField<KX_PROP_F32>("Option Bgm Volume", this, &mOptionBgmVolume);
  list->addField<KX_PROP_CLASS>("Bgm Master Volume", this, &mBgmMaster);
  list->addField<KX_PROP_CLASS>("Bgm System Volume", this, &mBgmSystem);
  list->addField<KX_PROP_CLASS>("Bgm Script Volume", this, &mBgmScript);
  list->addEvent("Se All Stop", this, &sAppSound::stopAllSe);
  list->addEvent("Loop Se All Stop", this, &sAppSound::stopAllLoopSe);
  list->addField<KX_PROP_CLASSREF>("mpStrmCtrl", this, &mpStrmCtrl);
  list->addField<KX_PROP_CLASSREF>("mpSeCtrl", this, &mpSeCtrl);
  list->addField<KX_PROP_CLASSREF>("mpEqCtrl", this, &mpEqCtrl);
  list->addField<KX_PROP_CLASSREF>("mpReverbCtrl", this, &mpReverbCtrl);
  sSound::registerProperties(list);
}
