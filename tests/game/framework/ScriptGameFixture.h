#pragma once
// The game's script systems over files the script fixture writes, loaded
// through the resource manager: a stepped 30 Hz clock, the game's GUI system
// with the fixture's font, the player's and the message units' layouts and
// the name messages (the files the scenario harness starts on), then the
// scenario, flag, sound and unit systems with the scenario's units. A test
// writes its own files in `writeFiles`, before the systems start.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/NativeThread.h"
#include "engine/core/NativeTime.h"
#include "engine/sound/cAudioSink.h"
#include "game/framework/sAppFlag.h"
#include "game/framework/sAppGUI.h"
#include "game/framework/sAppSound.h"
#include "game/framework/sAppUnit.h"
#include "game/script/nScriptScenario.h"
#include "game/script/sScenario.h"
#include "tests/engine/gui/GUIResourceFixture.h"
#include "tools/builders/ScriptFixture.h"
#include "tests/support/KxSoundWithoutThreads.h"
#include "tests/support/KxWaitForLoads.h"

namespace kxtest {

class ScriptGameFixture : public GUIResourceFixture {
 protected:
  static constexpr u64 kTicksPerSecond = 1000000000u;

  // The test's own files under `native`, written before the systems start.
  virtual void writeFiles() {}
  // A test's input systems, updated each frame after the frame start.
  virtual void updateInput() {}

  void SetUp() override {
    // A stepped clock gives every frame the delta time of one 30 Hz frame.
    nativeSetManualClock(true, kTicksPerSecond);
    nativeStepClock(kTicksPerSecond);
    GUIResourceFixture::SetUp();
    if (!render) return;
    main->setMainLoopThread(s32(nativeGetCurrentThreadId()));
    gui = new sAppGUI();
    gui->setLanguageIdForProperty(1, 0);  // English
    native = mRoot.path() + "/nativeIOS";
    ASSERT_TRUE(ScriptFixture::writeSystemFiles(native, "eng"));
    // The game's GUI system lays text out in its own fonts.
    gui->loadFont(0, ScriptFixture::kFontPath);
    writeFiles();
    if (HasFatalFailure()) return;
    scenario = new sScenario;
    flags = new sAppFlag;
    cAudioSink::setStartupChoice(cAudioSink::KIND_MANUAL);
    sound = kxtest::newSoundWithoutThreads();
    units = new sAppUnit;
    scenario->createUnits();
    nScriptScenario::setSceFlag(0);
    nScriptScenario::setState(1);
  }
  void TearDown() override {
    if (scenario) scenario->deleteUnits();
    delete units;
    delete sound;
    delete flags;
    delete scenario;
    delete gui;
    GUIResourceFixture::TearDown();
    nativeSetManualClock(false);
  }
  // A background load finishes within the frame that asked for it, as it
  // would in a device's 33 ms, however busy this machine is.
  void frame() {
    waitForLoads();
    nativeStepClock(kTicksPerSecond / 30);
    main->signalFrame();
    main->update();
    updateInput();
    units->update();
    units->updateSecond();
    units->updateThird();
  }
  void frames(u32 n) {
    for (u32 i = 0; i < n; ++i) frame();
  }

  sAppGUI* gui = nullptr;
  sScenario* scenario = nullptr;
  sAppFlag* flags = nullptr;
  sAppSound* sound = nullptr;
  sAppUnit* units = nullptr;
  std::string native;
};

}  // namespace kxtest
