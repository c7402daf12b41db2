#pragma once
// What the game sound layer really plays, for fixtures that run the sound
// system on its stepped road: one cycle of the update thread after the
// manual pump rendered a block, the SE voices of a kind's table and number,
// and the stream voice of a channel's request.
#include <vector>

#include "engine/core/NativeTime.h"
#include "engine/sound/NativeSystemApple.h"
#include "engine/sound/cAudioSink.h"
#include "engine/sound/cStreamVoice.h"
#include "engine/sound/cVoice.h"
#include "game/framework/cSoundSeCtrl.h"
#include "game/framework/cSoundStreamCtrl.h"
#include "game/framework/sAppSound.h"

namespace kxtest {

// One update cycle `ms` on after the pump rendered 256 frames; every tenth
// cycle (counted in `cycles`) the load cycle. Collects what the pump rendered.
inline void stepSound(sSound* sound, u32& cycles, u32 ms = 5, std::vector<f32>* out = nullptr) {
  nativeStepClock(ms);
  f32 left[256] = {}, right[256] = {};
  cAudioSink* sink = sound->getNativeSystem() ? sound->getNativeSystem()->getSink() : nullptr;
  if (sink && sink->getKind() == cAudioSink::KIND_MANUAL) static_cast<cManualAudioSink*>(sink)->render(256, left, right);
  if (out)
    for (u32 i = 0; i < 256; ++i) {
      out->push_back(left[i]);
      out->push_back(right[i]);
    }
  sound->updateCycle();
  if (++cycles % 10 == 0) sound->loadCycle();
}

// The SE voices in use for the kind's table and number (any owner when ANY_OWNER).
inline u32 seVoices(const sAppSound* app, s32 kind, s32 no, u64 who = sSound::ANY_OWNER) {
  const cSoundSeObj* obj = app->getSeCtrl()->getObject(kind);
  const cResource* table = obj ? obj->getTable() : nullptr;
  u32 n = 0;
  for (u32 i = 0; i < app->getSeVoiceNum(); ++i) {
    const sSound::cVoice* v = app->getSeVoice(i);
    n += table && v->mState.load() != 0 && v->mpRequest.load() == table && v->mRequestNo.load() == no &&
         (who == sSound::ANY_OWNER || v->mOwner.load() == who);
  }
  return n;
}

inline u32 seVoicesInUse(const sAppSound* app) {
  u32 n = 0;
  for (u32 i = 0; i < app->getSeVoiceNum(); ++i) n += app->getSeVoice(i)->mState.load() != 0;
  return n;
}

// The newest stream voice of the channel's request, or null.
inline sSound::cStreamVoice* streamVoiceOf(const sAppSound* app, s32 channel, s32 no, u64 who = sSound::ANY_OWNER) {
  const cSoundStreamObj* obj = app->getStreamCtrl()->getChannel(channel);
  if (!obj || !obj->getTable()) return nullptr;
  return static_cast<sSound::cStreamVoice*>(app->findStreamVoice(obj->getTable(), no, who));
}

inline bool anyStreamVoice(const sSound* sound) {
  for (u32 i = 0; i < sSound::STREAM_VOICE_MAX; ++i)
    if (sound->getStreamVoice(i)->mState.load() != 0) return true;
  return false;
}

}  // namespace kxtest
