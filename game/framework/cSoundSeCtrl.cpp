/*
 * Turns sound-effect requests, given as kind and number, into sSound requests and steers the
 * running voices through two callbacks. A call passes cSoundSeCtrl's range check, reaches the
 * cSoundSeObj that holds the kind's request table, and goes on to the sound system. A character's
 * voices carry a slot word: ownerWord fills the slot, positionalCallback resolves it and asks
 * evaluate for pan and level. Voices started by play report to plainCallback. The sound thread
 * reads the slots too, so they change under the sound lock. When a record is loaded, reloadKinds
 * has to run before restore, which skips kinds without a table.
 */
#include "game/framework/cSoundSeCtrl.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/KxBytes.h"
#include "engine/core/sResource.h"
#include "engine/framework/sMain.h"
#include "engine/model/sCamera.h"
#include "engine/model/uActorModel.h"
#include "engine/model/uMotionCamera.h"
#include "engine/sound/cVoice.h"
#include "engine/sound/rSoundBank.h"
#include "engine/sound/rSoundRequest.h"
#include "engine/sound/rSoundSource.h"
#include "game/framework/SoundSaveRecord.h"
#include "game/framework/cSoundParamMgr.h"
#include "game/framework/cSoundVolume.h"
#include "game/character/uCharacter.h"
#include "game/framework/sAppCamera.h"
#include "game/framework/sAppFlag.h"
#include "game/framework/sAppSound.h"
#include "game/framework/sAppUnit.h"
#include "game/script/sScenario.h"
#include "game/special/uKokoroDemoGUI.h"
#include "game/special/uKokoroScope.h"

KX_DEFINE_DTI(cSoundSeObj, cAppObjSystem, 0);
KX_DEFINE_DTI(cSoundSeCtrl, cAppObjSystem, 0);

// ---- one kind ----

cSoundSeObj::~cSoundSeObj() { release(); }

void cSoundSeObj::load(s32 kind, const char* path) {
  // The kind is noted before the early return, so it is set even when no table comes of the call.
  mKind = kind;
  if (mpTable || !path || !*path) return;
  sResource* manager = sResource::get();
  if (!manager) return;
  cResource* got = manager->requestResource(&rSoundRequest::DTI, path, sResource::REQUEST_NOW);
  mpTable = kxCast<rSoundRequest>(got);
  // A resource of another type still carries the reference from the request. Nothing keeps its
  // pointer, so it is given back here.
  if (got && !mpTable) got->release();
}

void cSoundSeObj::release() {
  // The destructor comes through here as well, so a table that was already released must not be
  // released twice.
  if (!mpTable) return;
  mpTable->release();
  mpTable = nullptr;
  mKind = NO_KIND;
}

// Each frame per second below 30 costs 33.3 ms, rounded down: at 24 fps, 6 * 33.3 = 199.8 gives
// 199 ms. At 30 fps or more the difference is not positive and the result is 0, which also keeps a
// negative value out of the unsigned cast.
u32 cSoundSeObj::frameRateDelayMs(f32 actualFps) {
  const f32 lost = FULL_FPS - actualFps;
  return lost > 0.0f ? u32(std::floor(lost * DELAY_MS_PER_FRAME)) : 0u;
}

void cSoundSeObj::setFrameRateDelay(s32 no, u64 owner) {
  const sMain* main = sMain::get();
  sSound* sound = sSound::get();
  if (!main || !sound) return;
  const u32 ms = frameRateDelayMs(main->getActualFps());
  if (ms > 0) sound->setSeDelay(mpTable, no, owner, false, ms);
}

// The delay goes out ahead of the request it belongs to; both name the same table, number and
// owner. Without a callback the word is dropped to 0, as nobody would read it.
void cSoundSeObj::play(s32 no, u64 owner, sSound::VoiceCallback callback, u64 word, bool autoDelay) {
  sSound* sound = sSound::get();
  if (!sound) return;
  if (autoDelay) setFrameRateDelay(no, owner);
  sound->requestSe(mpTable, no, owner, callback, callback ? word : 0);
}

// Plays with no callback, so neither the override volume nor the sub-panel rule reaches this
// voice. The attack time follows the request and finds it by table, number and owner.
void cSoundSeObj::playFadeIn(s32 no, u64 owner, u32 ms, bool autoDelay) {
  play(no, owner, nullptr, 0, autoDelay);
  if (sSound* sound = sSound::get()) sound->setSeAttack(mpTable, no, owner, false, ms);
}

// Level and send move together; with the level alone, the send would stay at its old strength
// while the direct sound fades.
void cSoundSeObj::setVolume(s32 no, u64 owner, f32 volume) {
  sSound* sound = sSound::get();
  if (!sound) return;
  sound->setSeVolume(mpTable, no, owner, false, volume);
  sound->setSeSend(mpTable, no, owner, false, volume);
}

// ---- the kinds ----

cSoundSeCtrl::cSoundSeCtrl(u64 owner) : mOwner(owner) {}

// Keeps the addresses, not the values: a change of the override SE or its fader shows at the next
// callback without a new bind. The three objects must therefore stay alive as long as this
// controller reads them.
void cSoundSeCtrl::bindSeOf(const s32* kind, const s32* no, const cSoundVolume* volume) {
  mpSeOfKind = kind;
  mpSeOfNo = no;
  mpSeOfVolume = volume;
}

bool cSoundSeCtrl::isSeOf(s32 kind, s32 no) const {
  return mpSeOfKind && mpSeOfNo && *mpSeOfKind == kind && *mpSeOfNo == no;
}

// An unbound fader counts as 1.0, which leaves a level unchanged.
f32 cSoundSeCtrl::getSeOfVolume() const { return mpSeOfVolume ? mpSeOfVolume->get() : 1.0f; }

void cSoundSeCtrl::load(s32 kind) {
  if (!isKind(kind)) return;
  mObj[kind].load(kind, mpParams ? mpParams->getSePath(kind) : "");
}

void cSoundSeCtrl::release(s32 kind) {
  if (isKind(kind)) mObj[kind].release();
}

bool cSoundSeCtrl::isLoaded(s32 kind) const { return isKind(kind) && mObj[kind].isLoaded(); }

// The controller's own address travels as the callback word, so it must outlive the voices it
// starts. The override volume is also sent right after the play, and since setVolume names no
// owner, it reaches every owner's voices of this number.
void cSoundSeCtrl::play(s32 kind, s32 no, u64 owner, bool autoDelay) {
  if (!isKind(kind)) return;
  mObj[kind].play(no, owner, &plainCallback, u64(reinterpret_cast<uintptr_t>(this)), autoDelay);
  if (isSeOf(kind, no)) setVolume(kind, no, getSeOfVolume());
}

void cSoundSeCtrl::playFadeIn(s32 kind, s32 no, u32 ms, u64 owner) {
  if (isKind(kind)) mObj[kind].playFadeIn(no, owner, ms, false);
}

// Uses a release, the gentler end that stopObject also picks when atOnce is false; stopFade does
// the same with a time of its own.
void cSoundSeCtrl::stop(s32 kind, s32 no, u64 owner) {
  sSound* sound = sSound::get();
  if (isKind(kind) && sound) sound->releaseSe(mObj[kind].getTable(), no, owner, false);
}

void cSoundSeCtrl::stopFade(s32 kind, s32 no, u32 ms, u64 owner) {
  sSound* sound = sSound::get();
  if (isKind(kind) && sound) sound->releaseSeTime(mObj[kind].getTable(), no, owner, false, ms);
}

// A null table and number -1 match everything, so the owner is the only filter left. stopAll opens
// that filter too with ANY_OWNER.
void cSoundSeCtrl::stopObject(u64 owner, bool atOnce) {
  sSound* sound = sSound::get();
  if (!sound) return;
  if (atOnce)
    sound->stopSe(nullptr, -1, owner, false);
  else
    sound->releaseSe(nullptr, -1, owner, false);
}

void cSoundSeCtrl::stopAll() {
  if (sSound* sound = sSound::get()) sound->releaseSe(nullptr, -1, sSound::ANY_OWNER, false);
}

namespace {

// Names the voice by its table, number and owner, so other voices with the same three are
// addressed by the same stop.
void stopVoice(sSound::VoiceRef& voice) {
  if (sSound* sound = sSound::get())
    sound->stopSe(voice.getRequestTable(), voice.getRequestNo(), voice.getOwner(), false);
}

struct ExceptWalk {
  const s32* numbers;
  u32 count;
};

}  // namespace

// Walks the owner's voices of all tables and picks the looping ones; one-shot SEs are left to run
// out by themselves.
void cSoundSeCtrl::stopAllLoop(u64 owner) {
  sSound* sound = sSound::get();
  if (!sound) return;
  sound->forEachSeVoice(
      nullptr, -1, owner,
      [](sSound::VoiceRef& voice, u64) {
        if (voice.isSe() && voice.isLoop()) stopVoice(voice);
      },
      0);
}

// Stops the owner's SEs of one kind unless their number is listed: with {3, 5}, a voice of number
// 4 ends and one of number 5 goes on. An empty or null list spares none. The table test matters
// because a null table would widen the walk to all kinds.
void cSoundSeCtrl::stopExcept(s32 kind, const s32* numbers, u32 count, u64 owner) {
  sSound* sound = sSound::get();
  if (!isKind(kind) || !sound || !mObj[kind].getTable()) return;
  // Lives on this stack frame and reaches the captureless lambda as a plain word, so the walk has
  // to be finished when forEachSeVoice returns. A null list gets count 0, which makes the search
  // end at once.
  ExceptWalk walk{numbers, numbers ? count : 0};
  sound->forEachSeVoice(
      mObj[kind].getTable(), -1, owner,
      [](sSound::VoiceRef& voice, u64 word) {
        const ExceptWalk& w = *reinterpret_cast<const ExceptWalk*>(uintptr_t(word));
        if (std::find(w.numbers, w.numbers + w.count, voice.getRequestNo()) == w.numbers + w.count) stopVoice(voice);
      },
      u64(reinterpret_cast<uintptr_t>(&walk)));
}

void cSoundSeCtrl::setVolume(s32 kind, s32 no, f32 volume) {
  if (isKind(kind)) mObj[kind].setVolume(no, sSound::ANY_OWNER, volume);
}

// Returns the sound system's state number as it is; 2 is the one that isPaused and both callbacks
// take for paused.
s32 cSoundSeCtrl::getState(s32 kind, s32 no, u64 owner) const {
  const sSound* sound = sSound::get();
  if (!isKind(kind) || !sound) return 0;
  return sound->getSeState(mObj[kind].getTable(), no, owner);
}

bool cSoundSeCtrl::isPaused(s32 kind, s32 no, u64 owner) const { return getState(kind, no, owner) == 2; }

// Answers from the data alone, without a playing voice: the request entry names a bank entry, and
// the region whose root key equals the request's key names the source. A gap anywhere in that
// chain means false.
bool cSoundSeCtrl::isLoop(s32 kind, s32 no) const {
  if (!isKind(kind) || no == -1 || no < 0) return false;
  const rSoundRequest* table = mObj[kind].getTable();
  const rSoundRequest::Entry* entry = table ? table->findEntry(u32(no)) : nullptr;
  const rSoundBank* bank = entry ? entry->pBank : nullptr;
  const rSoundBank::Entry* bankEntry = bank ? bank->findEntry(entry->bankEntryId) : nullptr;
  if (!bankEntry || !bankEntry->pRegions) return false;
  for (u32 i = 0; i < bankEntry->getRegionNum(); ++i) {
    const rSoundBank::Region& r = bankEntry->pRegions[i];
    // The first region with the key decides, even if it has no source; later regions with the same
    // key are not looked at.
    if (r.rootKey != entry->key) continue;
    return r.pSource && r.pSource->isLoop();
  }
  return false;
}

// Kinds that are not loaded hold a null table, so without the first test a null argument would
// match the first of them. If two kinds share one table, the lower kind is returned.
s32 cSoundSeCtrl::findKind(const cResource* table) const {
  if (!table) return -1;
  for (s32 k = 0; k < KIND_NUM; ++k)
    if (mObj[k].getTable() == table) return k;
  return -1;
}

// ---- the voice callback ----

void cSoundSeCtrl::plainCallback(sSound::VoiceRef& voice, u64 word) {
  if (!voice.isSe()) return;
  const cSoundSeCtrl* self = reinterpret_cast<const cSoundSeCtrl*>(uintptr_t(word));
  if (!self) return;
  const s32 kind = self->findKind(voice.getRequestTable());
  const s32 no = voice.getRequestNo();
  // The level starts at full, is replaced by the override fader where that applies, and can then
  // only be lowered by the sub-panel rule.
  f32 v = 1.0f;
  if (kind != -1 && self->isSeOf(kind, no)) v = self->getSeOfVolume();
  if (kind == KIND_THINKING && no >= 11 && no <= 13) {
    const sScenario* scenario = sScenario::get();
    sAppUnit* units = sAppUnit::get();
    // While a movie plays the panel has no say, so these voices are then neither paused nor
    // resumed here.
    if (!(scenario && scenario->isMovieAnimePlaying()) && units && units->isExistSubPanelCtrlGUI()) {
      const s32 state = units->getStateSubPanelCtrlGUI();
      sSound* sound = sSound::get();
      const bool paused = voice.getState() == 2;
      if (state == PANEL_HALF) {
        // Takes the lower of the two: an override of 0.8 becomes 0.5, while one of 0.3 stays 0.3.
        v = std::min(v, 0.5f);
      } else if (state == PANEL_SILENT) {
        v = 0.0f;
        // The callback runs again and again while the state lasts; testing paused first sends the
        // pause once instead of on each call.
        if (!paused && sound) sound->pauseSe(voice.getRequestTable(), no, voice.getOwner(), false);
      } else if (paused && sound) {
        sound->resumeSe(voice.getRequestTable(), no, voice.getOwner(), false);
      }
    }
  }
  // Written on every call, so a factor set from elsewhere lasts only until the next callback of
  // this voice.
  voice.setVolumeFactor(v);
  voice.setSendFactor(v);
}

// ---- SEs that belong to a character ----

namespace {

// Eight bits can name 256 slots, more than the 64 that exist, which is why each reader checks the
// index against OWNER_SLOT_NUM before using it. OWNER_SLOT_NUM must not grow past 256.
constexpr u32 SLOT_BITS = 8;
constexpr u64 SLOT_MASK = (1u << SLOT_BITS) - 1;

// Slot 5 with serial 3 gives 3 * 256 + 5 = 773. Serials start at 1, so slot 0 first yields 256 and
// not the 0 that ownerWord returns for no slot.
u64 packWord(u32 index, u32 serial) { return (u64(serial) << SLOT_BITS) | index; }

// A positional voice's word is taken up by its slot, so its callback has to find the controller
// through the sound layer instead.
cSoundSeCtrl* layerCtrl() {
  sAppSound* app = sAppSound::get();
  return app ? app->getSeCtrl() : nullptr;
}

bool isRestoring() {
  const sScenario* scenario = sScenario::get();
  return scenario && scenario->mIsRestore != 0;
}

// The sub-panel state, or -1 without the controller.
s32 panelState() {
  sAppUnit* units = sAppUnit::get();
  return units && units->isExistSubPanelCtrlGUI() ? units->getStateSubPanelCtrlGUI() : -1;
}

const uKokoroDemoGUI* kokoroDemo() { return sAppUnit::findSlot<uKokoroDemoGUI>(sAppUnit::SLOT_KokoroDemoGUI); }

bool isScopeRunning() {
  const uKokoroScope* scope = sAppUnit::findSlot<uKokoroScope>(sAppUnit::SLOT_KokoroScope);
  return scope && !scope->isIdle();
}

// An entry pan of -1 leaves the pan to the owner's position; any other value is the table's own
// choice and is kept.
bool hasOwnPan(const cResource* table, s32 no) {
  const rSoundRequest* request = kxCast<rSoundRequest>(const_cast<cResource*>(table));
  const rSoundRequest::Entry* entry = request && no >= 0 ? request->findEntry(u32(no)) : nullptr;
  return entry && entry->pan != -1;
}

}  // namespace

bool cSoundSeCtrl::isScopeExempt(s32 id) {
  return id == 4 || id == 48 || id == 128 || id == 131 || id == 135 || id == 138;
}

// Compares addresses and reads only units that stand in a move line, with the unit system locked
// during the search. A live unit that is no character gives null through the cast.
uCharacter* cSoundSeCtrl::findCharacter(u64 owner) {
  sAppUnit* units = sAppUnit::get();
  if (!units || owner == 0 || owner == sSound::ANY_OWNER) return nullptr;
  cSystem::Lock lock(units);
  for (u32 line = 0; line < sUnit::MOVE_LINE_MAX; ++line)
    for (cUnit* u = units->getMoveLine(line)->getHead(); u; u = u->getNext())
      if (u64(reinterpret_cast<uintptr_t>(u)) == owner && u->isAlive()) return kxCast<uCharacter>(u);
  return nullptr;
}

u64 cSoundSeCtrl::ownerWord(uCharacter* owner, bool silent) {
  sSound* sound = sSound::get();
  if (!sound || !owner) return 0;
  // Worked out before the sound lock is taken, so cameras and units are read outside it and the
  // lock covers just the slot work.
  Positional start = evaluate(owner, false);
  if (silent) start.volume = 0.0f;
  // A callback must not see a new unit paired with the old serial or the old start levels, so all
  // three change inside one hold of the lock.
  NativeScopedLock hold(sound->getSoundLock());
  s32 found = -1, free = -1;
  // One pass looks for the slot this character already has and notes the first slot whose unit is
  // gone or dead. A character thus keeps a single slot for all its voices.
  for (u32 i = 0; i < OWNER_SLOT_NUM && found < 0; ++i) {
    const uCharacter* u = mSlot[i].unit.get();
    if (u == owner) found = s32(i);
    else if (free < 0 && (!u || !u->isAlive())) free = s32(i);
  }
  if (found < 0 && free < 0) {
    // Every slot follows a live character: take one that no voice uses.
    for (u32 i = 0; i < OWNER_SLOT_NUM && free < 0; ++i) {
      bool used = false;
      for (u32 v = 0; v < sound->getSeVoiceNum() && !used; ++v) {
        const sSound::cVoice* voice = sound->getSeVoice(v);
        // A voice holds the slot only while it is active and still has the positional callback.
        // Once positionalCallback has cleared the callback of an orphaned voice, that voice no
        // longer counts.
        used = voice->mState.load() != 0 && voice->mpCallback == &positionalCallback &&
               (voice->mCallbackWord & SLOT_MASK) == i;
      }
      if (!used) free = s32(i);
    }
  }
  // The serial rises only when the slot changes hands. A character that is found again keeps it,
  // so the voices it already has go on resolving.
  if (found < 0) {
    if (free < 0) return 0;
    found = free;
    // Voices of the slot's last character now fail the serial test.
    ++mSlot[found].serial;
    mSlot[found].unit = owner;
  }
  // Renewed at every play, also for a slot found again, because the new voice takes its first
  // levels from here.
  mSlot[found].start = start;
  return packWord(u32(found), mSlot[found].serial);
}

// Takes the word apart again: 773 is slot 5, and it counts only while that slot still has serial
// 3. The unit must also be alive, since a dead one may still be referenced for a while.
uCharacter* cSoundSeCtrl::resolveOwner(u64 word) const {
  const u64 index = word & SLOT_MASK;
  if (index >= OWNER_SLOT_NUM || mSlot[index].serial != u32(word >> SLOT_BITS)) return nullptr;
  uCharacter* owner = mSlot[index].unit.get();
  return owner && owner->isAlive() ? owner : nullptr;
}

cSoundSeCtrl::Positional cSoundSeCtrl::evaluate(uCharacter* owner, bool paused) const {
  Positional r;
  const sAppCamera* cameras = sAppCamera::get();
  const uMotionCamera* camera = cameras ? kxCast<uMotionCamera>(cameras->getCurrentCamera()) : nullptr;
  // Without a motion camera the result keeps camera false, and the callback then leaves pan and
  // level as they are.
  if (!camera || !owner) return r;
  r.camera = true;

  // A character carried by another unit sounds from where its carrier stands.
  uCoord* parent = owner->getParent();
  const uCoord* k = parent ? parent : owner;
  KxVector3 at = k->mPos;
  if (const uActorModel* actor = kxCast<uActorModel>(const_cast<uCoord*>(k))) at = at + actor->mOffsetPos;
  const uCharacter* kc = kxCast<uCharacter>(const_cast<uCoord*>(k));
  // The lowest level comes from the carrier if that is a character, otherwise from the owner
  // itself.
  const f32 floorVolume = kc ? kc->mMinSeVolRate : owner->mMinSeVolRate;

  // Only x and z count: the bearing is measured on the ground plane, so height changes neither pan
  // nor level.
  const f32 dx = camera->mTargetPos.x - camera->mCameraPos.x, dz = camera->mTargetPos.z - camera->mCameraPos.z;
  const f32 cx = at.x - camera->mCameraPos.x, cz = at.z - camera->mCameraPos.z;
  const f32 lengths = std::sqrt(dx * dx + dz * dz) * std::sqrt(cx * cx + cz * cz);
  // A character on the camera's own spot, or a camera looking straight
  // down, has no bearing: it counts as straight ahead.
  const f32 cosine = lengths > 0.0f ? std::clamp((dx * cx + dz * cz) / lengths, -1.0f, 1.0f) : 1.0f;
  // The clamp above matters here: rounding can push the quotient just past 1, and acos would
  // return NaN.
  const f32 alpha = std::acos(cosine) * 57.295776f;
  // The sign tells the side. Straight ahead is theta 90 and pan 63 (63.75 rounded down); 45
  // degrees off gives theta 135 and pan 95 on the positive side, or theta 45 and pan 31 on the
  // other. Directly behind is theta 270 and pan 191.
  const f32 cross = dx * cz - dz * cx;
  const f32 theta = cross >= 0.0f ? alpha + 90.0f : (alpha <= 90.0f ? 90.0f - alpha : 450.0f - alpha);
  r.pan = ((s32(std::floor(theta / 360.0f * 255.0f)) % 256) + 256) % 256;

  // Leaves before the panel and visibility rules, so this flag also means that no pause or resume
  // is asked for.
  if (sAppFlag::isSystemFlag(SYS_FLAG_KEEP_SE_VOLUME)) {
    r.keepVolume = true;
    return r;
  }

  const bool exempt = (owner->mFlags & uCharacter::FLAG_SOUND) != 0;
  const f32 fade = getSePanFadeAngle();
  // Full level straight ahead, falling linearly to the floor. With a fade angle of 60 and a floor
  // of 0.2, theta 120 gives 1 - 30 / 60 = 0.5, and theta 140 gives 0.17, raised to 0.2. A fade
  // angle of 0 does not reach the division: anything but 90 takes the first branch.
  f32 v = 1.0f;
  if (!exempt) {
    if (theta < 90.0f - fade || theta > 90.0f + fade) v = floorVolume;
    else if (theta < 90.0f) v = std::max(floorVolume, 1.0f - (90.0f - theta) / fade);
    else if (theta > 90.0f) v = std::max(floorVolume, 1.0f - (theta - 90.0f) / fade);
  }

  const s32 state = panelState();
  // Records that the panel has set the level, so that the rule for ids of 0 and below does not
  // lift it back to full.
  bool applied = false;
  if (state == PANEL_MUTE_A || state == PANEL_MUTE_B) {
    if (owner->mId != MUTE_EXEMPT_ID) {
      v = floorVolume;
      applied = true;
    }
  } else if (state == PANEL_HALF) {
    v = std::min(v, 0.5f);
    applied = true;
  } else if (state == PANEL_SILENT) {
    v = 0.0f;
    r.pause = !paused;
    applied = true;
  } else if (state != -1) {
    r.resume = paused;
  }

  // Off screen the level falls to the floor, or, in a forced fade-out, one
  // step a frame from the level it had.
  const f32 offScreen = owner->mIsSeForceFadeOut
                            ? std::max(floorVolume, owner->mSeForceFadeOutRate - owner->mSeForceFadeOutSpd * owner->getDeltaTime())
                            : floorVolume;
  // The order of these tests decides. Restoring silences before anything else; bit 0 of
  // mPlaceFlags then lifts the level to full, or to half at most under PANEL_HALF. While the demo
  // GUI exists its branch is taken whether or not it mutes, so the view test is not reached. An
  // owner in view keeps the level from its bearing.
  if (owner->isVisible()) {
    if (isRestoring()) {
      v = 0.0f;
    } else if (owner->mPlaceFlags & 1u) {
      v = applied && state == PANEL_HALF ? std::min(v, 0.5f) : 1.0f;
    } else if (!applied && owner->mId <= 0) {
      v = 1.0f;
    } else if (const uKokoroDemoGUI* demo = kokoroDemo()) {
      if ((demo->getRno() & 0xff) != 0 && !isScopeExempt(owner->mId)) v = 0.0f;
    } else if (owner->isInView()) {
    } else if (!exempt) {
      v = offScreen;
    }
  } else if (!exempt) {
    // In a forced fade-out with rate 0.8, speed 0.05 and a delta time of 1, the level becomes
    // 0.75. The callback stores it as the new rate, so the next call starts from there.
    v = offScreen;
  }
  r.volume = v;
  return r;
}

// Whether a character's new SE starts silent; clears the owner's SE play
// flag where the emotion scope holds the other characters back.
bool cSoundSeCtrl::startsSilent(uCharacter* owner) {
  const s32 state = panelState();
  if (state == PANEL_MUTE_A || state == PANEL_MUTE_B || state == PANEL_SILENT) return true;
  // Ids below 1 start audible whatever their visibility; only the panel states tested above can
  // silence them.
  if (owner->mId < 1) return false;
  if (!owner->isVisible() || !owner->isInView() || isRestoring()) return true;
  // If the demo GUI exists, its state alone decides and the scope is not asked; the scope counts
  // only when there is no demo.
  if (const uKokoroDemoGUI* demo = kokoroDemo()) {
    if ((demo->getRno() & 0xff) == 0) return false;
  } else if (!isScopeRunning()) {
    return false;
  }
  if (isScopeExempt(owner->mId)) return false;
  // A side effect on the owner: asking this question can change it, so call it once per play and
  // not as a mere query.
  owner->setSePlayFlag(false);
  return true;
}

void cSoundSeCtrl::playWithOwner(s32 kind, s32 no, uCharacter* owner, bool autoDelay) {
  if (!isKind(kind) || !owner) return;
  const u64 id = u64(reinterpret_cast<uintptr_t>(owner));
  // Decided before the play: the voice's first call, which may come after
  // the volume record below is applied, must not undo the silence.
  const bool silent = startsSilent(owner);
  const u64 word = ownerWord(owner, silent);
  // The address serves as the owner word for finding voices, whereas the slot word is what the
  // callback gets. The two must not be mixed up.
  if (word)
    mObj[kind].play(no, id, &positionalCallback, word, autoDelay);
  else  // no slot left: an ordinary SE of that owner
    mObj[kind].play(no, id, &plainCallback, u64(reinterpret_cast<uintptr_t>(this)), autoDelay);
  if (silent) mObj[kind].setVolume(no, id, 0.0f);
}

void cSoundSeCtrl::positionalCallback(sSound::VoiceRef& voice, u64 word) {
  if (!voice.isSe()) return;
  sAppSound* app = sAppSound::get();
  cSoundSeCtrl* self = layerCtrl();
  const u64 owner = voice.getOwner();
  // The layer's own SEs and ownerless requests have no character to follow, so they are left
  // alone.
  if (!app || !self || owner == app->getSelfOwner() || owner == sSound::ANY_OWNER) return;
  cResource* table = voice.getRequestTable();
  const s32 no = voice.getRequestNo();
  const bool paused = voice.getState() == 2;

  // The first call comes on the sound thread as the voice starts: it takes
  // the levels the play worked out and reads no unit.
  const bool starting = voice.getVoice()->mStartNo.load(std::memory_order_acquire) == -1;
  // Stays null for a starting voice, so nothing further down can touch the unit from the sound
  // thread.
  uCharacter* unit = nullptr;
  Positional p;
  if (starting) {
    const u64 index = word & SLOT_MASK;
    // Only whether the unit is still there: the game thread may delete it
    // meanwhile, so its pointer is not even cast to the character here.
    if (index >= OWNER_SLOT_NUM || self->mSlot[index].serial != u32(word >> SLOT_BITS) ||
        !self->mSlot[index].unit.getUnit()) {
      // The owner is gone: the voice drops its callback and plays out with the levels it last had,
      // which also frees its slot for reuse.
      voice.getVoice()->mpCallback = nullptr;
      return;
    }
    p = self->mSlot[index].start;
  } else {
    unit = self->resolveOwner(word);
    if (!unit) {
      voice.getVoice()->mpCallback = nullptr;
      return;
    }
    p = self->evaluate(unit, paused);
  }
  if (!p.camera) return;
  // The pan is set even when the volume is to be left alone, hence the keepVolume test after it.
  if (!hasOwnPan(table, no)) app->setSePan(table, no, owner, false, p.pan);
  if (p.keepVolume) return;
  if (p.pause && !paused) app->pauseSe(table, no, owner, false);
  if (p.resume && paused) app->resumeSe(table, no, owner, false);
  f32 v = p.volume;
  const s32 kind = self->findKind(table);
  // Here the override scales the positional level, 0.5 * 0.8 = 0.4, while plainCallback starts
  // from the override alone.
  if (kind != -1 && self->isSeOf(kind, no)) v *= self->getSeOfVolume();
  // A forced fade-out goes on from the level set here.
  if (unit) unit->mSeForceFadeOutRate = v;
  voice.setVolumeFactor(v);
  voice.setSendFactor(v);
}

// ---- save ----

namespace {

struct SaveWalk {
  const cSoundSeCtrl* ctrl;
  u8* record;
  s32 skipped;  // the emotion-scope loop that the scope starts itself
};

// Copies the bit pattern instead of converting, so the float goes through the same 32-bit writer
// as the integers.
void putF32(u8* p, f32 v) {
  u32 bits;
  std::memcpy(&bits, &v, 4);
  kxWrite32(p, bits);
}

}  // namespace

void cSoundSeCtrl::save(u8* record) const {
  sSound* sound = sSound::get();
  if (!record || !sound) return;
  const sScenario* scenario = sScenario::get();
  if (scenario && scenario->isSaveWithoutSound()) return;
  // Without parameters the skipped number is -1, which leaves no real SE out.
  SaveWalk walk{this, record, mpParams ? mpParams->getSeNo(KIND_KOKORO, KOKORO_SKIPPED_ROW) : -1};
  sound->forEachSeVoice(
      nullptr, -1, mOwner,
      [](sSound::VoiceRef& voice, u64 word) {
        using R = SoundSaveRecord;
        SaveWalk& w = *reinterpret_cast<SaveWalk*>(uintptr_t(word));
        if (!voice.isSe() || !voice.isLoop()) return;
        const s32 kind = w.ctrl->findKind(voice.getRequestTable());
        const s32 no = voice.getRequestNo();
        if (kind == KIND_KOKORO && no == w.skipped) return;
        // The first entry with number -1 is free and takes the voice. Once all are filled, further
        // loops are dropped without notice.
        for (u32 i = 0; i < R::SE_NUM; ++i) {
          u8* e = w.record + R::SE_OFFSET + i * R::SE_SIZE;
          if (s32(kxRead32(e + R::SE_NUMBER)) != -1) continue;
          kxWrite32(e + R::SE_KIND, u32(kind));
          kxWrite32(e + R::SE_NUMBER, u32(no));
          putF32(e + R::SE_FACTOR, voice.getVoice()->mVolumeFactor);
          return;
        }
      },
      u64(reinterpret_cast<uintptr_t>(&walk)));
}

void cSoundSeCtrl::restore(const u8* record) {
  using R = SoundSaveRecord;
  sSound* sound = sSound::get();
  if (!record || !sound) return;
  for (u32 i = 0; i < R::SE_NUM; ++i) {
    const u8* e = record + R::SE_OFFSET + i * R::SE_SIZE;
    const s32 kind = s32(kxRead32(e + R::SE_KIND));
    const s32 no = s32(kxRead32(e + R::SE_NUMBER));
    // A save file is data: a kind outside the table addresses no object.
    if (no == -1 || !isLoaded(kind)) continue;
    play(kind, no, mOwner, false);
    const f32 factor = kxReadF32(e + R::SE_FACTOR);
    // NaN, infinite and negative factors are ignored, and the SE then keeps the level its play
    // gave it.
    if (std::isfinite(factor) && factor >= 0.0f) sound->setSeVolume(mObj[kind].getTable(), no, mOwner, false, factor);
  }
}

// Kind 37 becomes bit 5 of word 1. isLoaded is false for numbers past the last kind, so the spare
// bits are written as 0.
void cSoundSeCtrl::saveLoadedKinds(u8* record) const {
  using R = SoundSaveRecord;
  if (!record) return;
  for (u32 w = 0; w < R::KINDS_SIZE / 4; ++w) {
    u32 bits = 0;
    for (u32 b = 0; b < 32; ++b)
      if (isLoaded(s32(w * 32 + b))) bits |= 1u << b;
    kxWrite32(record + R::KINDS + w * 4, bits);
  }
}

// Only adds: kinds that are loaded but missing from the set stay loaded. The paths come from
// mpParams, so setParams must have run before.
void cSoundSeCtrl::reloadKinds(const u8* record) {
  using R = SoundSaveRecord;
  if (!record) return;
  for (s32 kind = 0; kind < KIND_NUM; ++kind)
    if (kxRead32(record + R::KINDS + u32(kind / 32) * 4) & (1u << (kind % 32))) load(kind);
}
