#include "game/framework/cSoundSeCtrl.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/KxBytes.h"
#include "engine/core/sResource.h"
#include "engine/framework/sMain.h"
#include "engine/sound/cVoice.h"
#include "engine/sound/rSoundBank.h"
#include "engine/sound/rSoundRequest.h"
#include "engine/sound/rSoundSource.h"
#include "game/framework/SoundSaveRecord.h"
#include "game/framework/cSoundParamMgr.h"
#include "game/framework/cSoundVolume.h"
#include "game/framework/sAppUnit.h"
#include "game/script/sScenario.h"

KX_DEFINE_DTI(cSoundSeObj, cAppObjSystem, 0);
KX_DEFINE_DTI(cSoundSeCtrl, cAppObjSystem, 0);

// ---- one kind ----

cSoundSeObj::~cSoundSeObj() { release(); }

void cSoundSeObj::load(s32 kind, const char* path) {
  mKind = kind;
  if (mpTable || !path || !*path) return;
  sResource* manager = sResource::get();
  if (!manager) return;
  cResource* got = manager->requestResource(&rSoundRequest::DTI, path, sResource::REQUEST_NOW);
  mpTable = kxCast<rSoundRequest>(got);
  if (got && !mpTable) got->release();
}

void cSoundSeObj::release() {
  if (!mpTable) return;
  mpTable->release();
  mpTable = nullptr;
  mKind = NO_KIND;
}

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

void cSoundSeObj::play(s32 no, u64 owner, sSound::VoiceCallback callback, u64 word, bool autoDelay) {
  sSound* sound = sSound::get();
  if (!sound) return;
  if (autoDelay) setFrameRateDelay(no, owner);
  sound->requestSe(mpTable, no, owner, callback, callback ? word : 0);
}

void cSoundSeObj::playFadeIn(s32 no, u64 owner, u32 ms, bool autoDelay) {
  play(no, owner, nullptr, 0, autoDelay);
  if (sSound* sound = sSound::get()) sound->setSeAttack(mpTable, no, owner, false, ms);
}

void cSoundSeObj::setVolume(s32 no, u64 owner, f32 volume) {
  sSound* sound = sSound::get();
  if (!sound) return;
  sound->setSeVolume(mpTable, no, owner, false, volume);
  sound->setSeSend(mpTable, no, owner, false, volume);
}

// ---- the kinds ----

cSoundSeCtrl::cSoundSeCtrl(u64 owner) : mOwner(owner) {}

void cSoundSeCtrl::bindSeOf(const s32* kind, const s32* no, const cSoundVolume* volume) {
  mpSeOfKind = kind;
  mpSeOfNo = no;
  mpSeOfVolume = volume;
}

bool cSoundSeCtrl::isSeOf(s32 kind, s32 no) const {
  return mpSeOfKind && mpSeOfNo && *mpSeOfKind == kind && *mpSeOfNo == no;
}

f32 cSoundSeCtrl::getSeOfVolume() const { return mpSeOfVolume ? mpSeOfVolume->get() : 1.0f; }

void cSoundSeCtrl::load(s32 kind) {
  if (!isKind(kind)) return;
  mObj[kind].load(kind, mpParams ? mpParams->getSePath(kind) : "");
}

void cSoundSeCtrl::release(s32 kind) {
  if (isKind(kind)) mObj[kind].release();
}

bool cSoundSeCtrl::isLoaded(s32 kind) const { return isKind(kind) && mObj[kind].isLoaded(); }

void cSoundSeCtrl::play(s32 kind, s32 no, u64 owner, bool autoDelay) {
  if (!isKind(kind)) return;
  mObj[kind].play(no, owner, &plainCallback, u64(reinterpret_cast<uintptr_t>(this)), autoDelay);
  if (isSeOf(kind, no)) setVolume(kind, no, getSeOfVolume());
}

void cSoundSeCtrl::playFadeIn(s32 kind, s32 no, u32 ms, u64 owner) {
  if (isKind(kind)) mObj[kind].playFadeIn(no, owner, ms, false);
}

void cSoundSeCtrl::stop(s32 kind, s32 no, u64 owner) {
  sSound* sound = sSound::get();
  if (isKind(kind) && sound) sound->releaseSe(mObj[kind].getTable(), no, owner, false);
}

void cSoundSeCtrl::stopFade(s32 kind, s32 no, u32 ms, u64 owner) {
  sSound* sound = sSound::get();
  if (isKind(kind) && sound) sound->releaseSeTime(mObj[kind].getTable(), no, owner, false, ms);
}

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

void stopVoice(sSound::VoiceRef& voice) {
  if (sSound* sound = sSound::get())
    sound->stopSe(voice.getRequestTable(), voice.getRequestNo(), voice.getOwner(), false);
}

struct ExceptWalk {
  const s32* numbers;
  u32 count;
};

}  // namespace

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

void cSoundSeCtrl::stopExcept(s32 kind, const s32* numbers, u32 count, u64 owner) {
  sSound* sound = sSound::get();
  if (!isKind(kind) || !sound || !mObj[kind].getTable()) return;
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

s32 cSoundSeCtrl::getState(s32 kind, s32 no, u64 owner) const {
  const sSound* sound = sSound::get();
  if (!isKind(kind) || !sound) return 0;
  return sound->getSeState(mObj[kind].getTable(), no, owner);
}

bool cSoundSeCtrl::isPaused(s32 kind, s32 no, u64 owner) const { return getState(kind, no, owner) == 2; }

bool cSoundSeCtrl::isLoop(s32 kind, s32 no) const {
  if (!isKind(kind) || no == -1 || no < 0) return false;
  const rSoundRequest* table = mObj[kind].getTable();
  const rSoundRequest::Entry* entry = table ? table->findEntry(u32(no)) : nullptr;
  const rSoundBank* bank = entry ? entry->pBank : nullptr;
  const rSoundBank::Entry* bankEntry = bank ? bank->findEntry(entry->bankEntryId) : nullptr;
  if (!bankEntry || !bankEntry->pRegions) return false;
  for (u32 i = 0; i < bankEntry->getRegionNum(); ++i) {
    const rSoundBank::Region& r = bankEntry->pRegions[i];
    if (r.rootKey != entry->key) continue;
    return r.pSource && r.pSource->isLoop();
  }
  return false;
}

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
  f32 v = 1.0f;
  if (kind != -1 && self->isSeOf(kind, no)) v = self->getSeOfVolume();
  if (kind == KIND_THINKING && no >= 11 && no <= 13) {
    const sScenario* scenario = sScenario::get();
    sAppUnit* units = sAppUnit::get();
    if (!(scenario && scenario->isMovieAnimePlaying()) && units && units->isExistSubPanelCtrlGUI()) {
      const s32 state = units->getStateSubPanelCtrlGUI();
      sSound* sound = sSound::get();
      const bool paused = voice.getState() == 2;
      if (state == PANEL_HALF) {
        v = std::min(v, 0.5f);
      } else if (state == PANEL_SILENT) {
        v = 0.0f;
        if (!paused && sound) sound->pauseSe(voice.getRequestTable(), no, voice.getOwner(), false);
      } else if (paused && sound) {
        sound->resumeSe(voice.getRequestTable(), no, voice.getOwner(), false);
      }
    }
  }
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
    if (std::isfinite(factor) && factor >= 0.0f) sound->setSeVolume(mObj[kind].getTable(), no, mOwner, false, factor);
  }
}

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

void cSoundSeCtrl::reloadKinds(const u8* record) {
  using R = SoundSaveRecord;
  if (!record) return;
  for (s32 kind = 0; kind < KIND_NUM; ++kind)
    if (kxRead32(record + R::KINDS + u32(kind / 32) * 4) & (1u << (kind % 32))) load(kind);
}
