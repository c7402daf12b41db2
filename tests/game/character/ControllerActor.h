#pragma once
// The character, which owns every controller (the colour fade one owned but
// neither bound nor advanced), under a test class name, and a fixture
// with the game sound layer on the stepped clock and the manual pump, the
// effect system's quake and flash units and the scenario system.
#include <memory>

#include "game/character/uCharacterFadeCtrl.h"
#include "game/character/uCharacterMaterialCtrl.h"
#include "game/character/uCharacterQuakeCtrl.h"
#include "game/character/uCharacterSoundCtrl.h"
#include "game/framework/sAppEffect.h"
#include "game/framework/sAppSound.h"
#include "game/script/sScenario.h"
#include "tests/game/character/CharacterTestSupport.h"

namespace kxtest {

class uControllerActor : public uTestActor {
  KX_DECLARE_DTI(uControllerActor)
 public:
  uControllerActor() = default;
};

class ControllerFixture : public CharacterFixture {
 public:
  void SetUp() override;
  void TearDown() override;

  // A controller actor on its line, with the resource when one is given.
  uControllerActor* addControllerActor(rCharacter* resource = nullptr);
  // The unit passes, then one pump of the sound layer and 33 ms of its clock.
  void gameFrame();
  uQuakeEffect* quake() const { return mpEffect->mpQuakeEffect[0].get(); }
  uFlashEffect* flash() const { return mpEffect->mpFlashEffect[0].get(); }
  u32 countCalls(const char* op) const;

  sAppSound* mpSound = nullptr;
  sAppEffect* mpEffect = nullptr;
  std::unique_ptr<sScenario> mpScenario;
};

}  // namespace kxtest
