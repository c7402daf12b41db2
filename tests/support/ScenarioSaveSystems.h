#pragma once
// The game's systems that a scenario's save and store stand on, for the
// programs that run them without the main system (the save benchmark and the
// save fuzz target): a stepped clock, the unit, resource, sound (a manual
// sink without threads), flag, save data, filter, fade and effect systems,
// and the scenario with its units, over the files under the resource root.
// Header only: the fuzz target does not link the test support.
#include "engine/core/NativeFileSystem.h"
#include "engine/core/NativeThread.h"
#include "engine/core/NativeTime.h"
#include "engine/framework/sMain.h"
#include "engine/sound/cAudioSink.h"
#include "game/framework/sAppEffect.h"
#include "game/framework/sAppFade.h"
#include "game/framework/sAppFilter.h"
#include "game/framework/sAppFlag.h"
#include "game/framework/sAppResource.h"
#include "game/framework/sAppSound.h"
#include "game/framework/sAppUnit.h"
#include "game/menu/sAppSaveData.h"
#include "game/script/sScenario.h"
#include "tests/support/KxSoundWithoutThreads.h"

namespace kxtest {

struct ScenarioSaveSystems {
  static constexpr u64 kTicks = 1000000000u;

  sMain* main = nullptr;
  sAppUnit* units = nullptr;
  sAppResource* resource = nullptr;
  sScenario* scenario = nullptr;

  // The systems over the files under `root`, then one frame for the units' set-ups.
  void start(const char* root) {
    nativeSetResourceRoot(root);
    nativeSetManualClock(true, kTicks);
    nativeStepClock(kTicks);
    if (!nativeIsMainThreadRegistered()) nativeRegisterMainThread();
    main = new sMain;
    main->setMainLoopThread(s32(nativeGetCurrentThreadId()));
    units = new sAppUnit;
    resource = new sAppResource;
    cAudioSink::setStartupChoice(cAudioSink::KIND_MANUAL);
    kxtest::newSoundWithoutThreads();
    new sAppFlag;
    new sAppSaveData;
    (new sAppFilter)->createFilters();
    (new sAppFade)->setup();
    (new sAppEffect)->createEffectUnits();
    scenario = new sScenario;
    scenario->createUnits();
    frame();
  }

  void frame() {
    nativeStepClock(kTicks / 30);
    main->signalFrame();
    main->update();
    units->update();
    units->updateSecond();
    units->updateThird();
  }
};

}  // namespace kxtest
