#include "tests/game/character/ControllerActor.h"

#include <cstring>

#include "engine/core/NativeTime.h"
#include "engine/sound/cAudioSink.h"
#include "game/framework/sAppUnit.h"
#include "tests/support/KxSoundWithoutThreads.h"

KX_DEFINE_DTI_NAMED(kxtest::uControllerActor, "uControllerActor", kxtest::uTestActor, 0);

namespace kxtest {

void ControllerFixture::SetUp() {
  CharacterFixture::SetUp();
  // The game's unit hub, which the effect system puts its units on.
  delete mpUnits;
  mpUnits = new sAppUnit;
  nativeSetManualClock(true, 1000);
  cAudioSink::setStartupChoice(cAudioSink::KIND_MANUAL);
  mpSound = newSoundWithoutThreads();
  mpScenario = std::make_unique<sScenario>();
  mpEffect = new sAppEffect;
  mpEffect->createEffectUnits();
}

void ControllerFixture::TearDown() {
  CharacterFixture::TearDown();  // the units go first: their controllers stop their sounds
  delete mpEffect;
  mpEffect = nullptr;
  mpScenario.reset();
  delete mpSound;
  mpSound = nullptr;
  nativeSetManualClock(false);
}

uControllerActor* ControllerFixture::addControllerActor(rCharacter* resource) {
  auto* actor = new uControllerActor;
  if (resource) actor->setResource(resource);
  if (!mpUnits->addUnit(uTestActor::LINE, actor, 0)) {
    delete actor;
    return nullptr;
  }
  return actor;
}

void ControllerFixture::gameFrame() {
  frame();
  mpSound->update();
  nativeStepClock(33);
}

u32 ControllerFixture::countCalls(const char* op) const {
  u32 n = 0;
  for (const sAppSound::Call& c : mpSound->getLog()) n += std::strcmp(c.op, op) == 0;
  return n;
}

}  // namespace kxtest
