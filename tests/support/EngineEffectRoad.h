#pragma once
// The engine's own systems as the effect tests run them, without the game:
// the main system with the resource, render, shader, unit, camera, scene,
// effect and primitive systems, in the frame order the game's main system
// keeps. Frames run on a game thread on the stepped clock while the test
// thread executes them on Mesa's headless context, as GameMainTest does.
#include <gtest/gtest.h>

#include "engine/framework/sMain.h"
#include "tests/support/GameThread.h"

class sCamera;
class sEffect;
class sPrimitive;
class sRender;
class sResource;
class sScene;
class sShader;
class sUnit;

namespace kxtest {

class EngineEffectMain : public sMain {
 public:
  EngineEffectMain();
  ~EngineEffectMain() override;
  EngineEffectMain(const EngineEffectMain&) = delete;
  EngineEffectMain& operator=(const EngineEffectMain&) = delete;

  // One frame of the systems above; the recording pass last.
  void update() override;
  sRender* getRender() const { return mpRender; }
  sEffect* getEffect() const { return mpEffect; }

 private:
  sResource* mpResource = nullptr;
  sRender* mpRender = nullptr;
  sShader* mpShader = nullptr;
  sUnit* mpUnit = nullptr;
  sCamera* mpCamera = nullptr;
  sScene* mpScene = nullptr;
  sEffect* mpEffect = nullptr;
  sPrimitive* mpPrimitive = nullptr;
};

class EngineEffectTest : public ::testing::Test {
 public:
  static constexpr u64 kTicksPerSecond = 1000000000u;
  static constexpr u64 kFrame30 = kTicksPerSecond / 30;
  // The group of units that outlive a screen; the same bit as the game's.
  static constexpr u64 kStaticMask = 1ull << 16;

 protected:
  void SetUp() override;
  void TearDown() override;

  // One frame: the game thread runs the main system's frame while this
  // thread ticks until the render system executed it.
  void frame(u64 ticks = kFrame30);

  EngineEffectMain* mpMain = nullptr;
  GameThread* mpGame = nullptr;
};

}  // namespace kxtest
