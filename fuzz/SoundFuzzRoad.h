#pragma once
// The sound system on its stepped road for the sound table fuzz targets: no
// threads, the stepped clock and the manual pump, so one input's frames run
// the update cycle, the load cycle and the game frame in a fixed order. The
// system lives for the whole run; each input leaves it as it found it. A
// request table of tone entries placed in 3D (no files) lets distance curves
// and directional shapes reach the voices' gains.
#include <cmath>
#include <cstdlib>
#include <vector>

#include "engine/core/KxStream.h"
#include "engine/core/NativeTime.h"
#include "engine/sound/NativeSystemApple.h"
#include "engine/sound/cAudioSink.h"
#include "engine/sound/cVoice.h"
#include "engine/sound/rSoundBank.h"
#include "engine/sound/rSoundRequest.h"
#include "engine/sound/sSound.h"
#include "tools/builders/SbkrBuilder.h"
#include "tools/builders/SrqrBuilder.h"

namespace kxfuzz {

// Any sound resource read from the input; null where it refuses it.
template <class T>
T* loadSoundResource(const u8* data, size_t size) {
  auto* r = new T;
  KxMemoryStream in(const_cast<u8*>(data), u32(size), KxMemoryStream::READABLE);
  if (r->load(&in)) return r;
  r->release();
  return nullptr;
}

class SoundRoad {
 public:
  static constexpr u16 kEntries = 4;

  static SoundRoad& get() {
    static SoundRoad road;
    return road;
  }

  sSound* sound() const { return mpSound; }
  rSoundRequest* table() const { return mpTable; }

  // One update-thread pass 5 ms on after the pump pulled a block, the load
  // thread's pass, and a game frame.
  void frame() {
    nativeStepClock(5);
    if (auto* pump = static_cast<cManualAudioSink*>(mpSound->getNativeSystem()->getSink())) {
      f32 left[256], right[256];
      pump->render(256, left, right);
      for (u32 i = 0; i < 256 && mModerate; ++i)
        if (!std::isfinite(left[i]) || !std::isfinite(right[i])) std::abort();  // the output stays a number
    }
    mpSound->updateCycle();
    mpSound->loadCycle();
    mpSound->update();
  }
  void frames(u32 n) {
    for (u32 i = 0; i < n; ++i) frame();
  }

  // Plays every tone entry at a few places around a turned listener with
  // the given curve-set entries and directional id, for some frames; then
  // stops them. With `moderate` values in the tables every gain a voice
  // computed is a number (the values scale the gains as they are, of any
  // sign; only products of huge ones may overflow).
  void playPlaced(s32 volumeCurve, s32 sendCurve, s32 directional, bool moderate = true) {
    for (u16 n = 0; n < kEntries; ++n) {
      auto* e = const_cast<rSoundRequest::Entry*>(mpTable->findEntry(n));
      e->volumeCurve = volumeCurve + n;
      e->sendCurve = sendCurve + n;
      e->directional = directional + n;
    }
    KxMatrix listener = KxMatrix::IDENTITY;
    listener.m[0][0] = listener.m[2][2] = 0.0f;
    listener.m[0][2] = 1.0f;
    listener.m[2][0] = -1.0f;
    mpSound->setListeningMatrix(listener, 0);
    const f32 places[][3] = {{0, 0, 0}, {3, 0, 4}, {-40, 2, 9}, {0, 0, -1e6f}, {1e-3f, 0, 0}};
    u32 i = 0;
    for (const auto& p : places)
      mpSound->requestSePos(mpTable, s32(i++ % kEntries), 1, KxVector3(p[0], p[1], p[2]));
    mModerate = moderate;
    frames(6);
    for (u32 v = 0; moderate && v < mpSound->getSeVoiceNum(); ++v) {
      const sSound::cVoice* voice = mpSound->getSeVoice(v);
      for (f32 g : voice->mChannelGain)
        if (std::isnan(g)) std::abort();
      if (std::isnan(voice->mSendGain)) std::abort();
    }
    mpSound->stopAllSe();
    mpSound->setListeningMatrix(KxMatrix::IDENTITY, 0);
    frames(1);
    mModerate = true;
  }

  // Whether every float of `count` from p is within +-1e6.
  static bool moderateFloats(const f32* p, u64 count) {
    for (u64 i = 0; i < count; ++i)
      if (!(std::fabs(p[i]) <= 1e6f)) return false;
    return true;
  }

 private:
  SoundRoad() {
    nativeSetManualClock(true, 1000);
    cAudioSink::setStartupChoice(cAudioSink::KIND_MANUAL);
    sSound::setStartThreads(false);
    mpSound = new sSound(0, 0, nullptr);
    kxtest::SbkrRegion tone;
    tone.tone = 1;
    kxtest::SbkrEntry e;
    e.id = 1;
    e.regions = {tone};
    kxtest::SbkrBuilder b;
    b.entries = {e};
    std::vector<u8> bank = b.build();
    mpBank = loadSoundResource<rSoundBank>(bank.data(), bank.size());
    kxtest::SrqrBuilder t;
    for (u16 n = 0; n < kEntries; ++n) {
      kxtest::SrqrEntry r;
      r.requestNumber = n;
      r.bankEntryId = 1;
      r.limitKey1 = s16(n);
      r.voiceLimit = 2;
      r.priority = 10;
      r.equalPriority = 1;
      t.entries.push_back(r);
    }
    std::vector<u8> table = t.build();
    mpTable = loadSoundResource<rSoundRequest>(table.data(), table.size());
    if (!mpSound->isActive() || !mpBank || !mpTable) std::abort();
    // Without a resource manager the entries are given the bank by hand;
    // the table releases it with its entries.
    for (u16 n = 0; n < kEntries; ++n) {
      const_cast<rSoundRequest::Entry*>(mpTable->findEntry(n))->pBank = mpBank;
      mpBank->addRef();
    }
  }

  bool mModerate = true;
  sSound* mpSound = nullptr;
  rSoundBank* mpBank = nullptr;
  rSoundRequest* mpTable = nullptr;
};

}  // namespace kxfuzz
