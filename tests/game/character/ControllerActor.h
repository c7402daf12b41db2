#pragma once
// The character, which owns every controller (the colour fade one owned but
// neither bound nor advanced), under a test class name, and a fixture with
// the game sound layer on the stepped clock and the manual pump, its files
// made by the builders, the effect system's quake and flash units and the
// scenario system.
#include <memory>
#include <vector>

#include "game/character/uCharacterFadeCtrl.h"
#include "game/character/uCharacterMaterialCtrl.h"
#include "game/character/uCharacterQuakeCtrl.h"
#include "game/character/uCharacterSoundCtrl.h"
#include "game/framework/sAppEffect.h"
#include "game/framework/sAppSound.h"
#include "game/script/sScenario.h"
#include "tests/engine/sound/SoundSystemFixture.h"
#include "tests/game/character/CharacterTestSupport.h"
#include "tests/game/framework/AppSoundVoices.h"
#include "tests/support/KxSoundCalls.h"

namespace kxtest {

class uControllerActor : public uTestActor {
  KX_DECLARE_DTI(uControllerActor)
 public:
  uControllerActor() = default;
};

// The sound files: SE kinds KIND and EXTRA_KIND besides the resident ones
// (odd numbers below 32 loop, even ones run out within eight cycles), an SE
// row r that is number r + ROW_OFFSET, and the streams' request numbers.
class ControllerFixture : public CharacterFixture {
 public:
  static constexpr s32 KIND = 5, LOOP_NO = 13, ONCE_NO = 12;
  static constexpr s32 EXTRA_KIND = 7, ROW_OFFSET = 5, EXTRA_ROW = 3, EXTRA_NO = EXTRA_ROW + ROW_OFFSET;
  static constexpr s32 STRM_NO = 12, STRM_EXTRA = 13, BGM_NO = 4;

  void SetUp() override;
  void TearDown() override;

  // A controller actor on its line, with the resource when one is given.
  uControllerActor* addControllerActor(rCharacter* resource = nullptr);
  // The unit passes, then one cycle of the sound threads 5 ms on the clock
  // and the layer's frame. Collects what the output rendered.
  void gameFrame(std::vector<f32>* out = nullptr);
  void soundFrame(std::vector<f32>* out = nullptr);
  void soundFrames(u32 n, std::vector<f32>* out = nullptr) {
    for (u32 i = 0; i < n; ++i) soundFrame(out);
  }
  // Sound frames until no stream fades or stops any more (false if one still does).
  bool untilFadesEnd(u32 limit = 200);
  // Sound frames until the request's stream voice has started its output.
  bool untilStream(s32 channel, s32 no, u32 limit = 200);
  // Stops every SE and runs the sound until their voices are free.
  void silenceSe();
  uQuakeEffect* quake() const { return mpEffect->mpQuakeEffect[0].get(); }
  uFlashEffect* flash() const { return mpEffect->mpFlashEffect[0].get(); }
  // The calls the game made of its sound layer.
  const std::deque<SoundCall>& calls() const { return soundCalls(mpSound).calls(); }
  std::vector<SoundCall> callsOf(const char* op) const;
  u32 countCalls(const char* op) const { return u32(callsOf(op).size()); }
  // The SE voices of the kind's number (any owner when ANY_OWNER).
  u32 seVoices(s32 kind, s32 no, u64 who = sSound::ANY_OWNER) const;
  // The stream voice that plays the channel's request for the owner.
  bool streamVoice(s32 channel, s32 no, u64 who = sSound::ANY_OWNER) const;
  u64 layerOwner() const { return mpSound->getSelfOwner(); }

  SoundGlobals mGlobals;  // the clock, the output choice and the threads switch, as before
  std::vector<s32> mMoreSeKinds;  // written too, left for the test to load
  sAppSound* mpSound = nullptr;
  u32 mCycles = 0;
  sAppEffect* mpEffect = nullptr;
  std::unique_ptr<sScenario> mpScenario;
};

}  // namespace kxtest
