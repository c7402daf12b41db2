/*
 * Builds a main system from engine parts alone and steps it one frame at a time for the effect
 * tests. Two threads share each frame: the game thread updates the systems and records, then
 * blocks until the test thread has executed what was recorded. The fixture owns both the main
 * system and the game thread, and time moves only when a frame steps the manual clock.
 */
#include "tests/support/EngineEffectRoad.h"

#include "engine/core/NativeTime.h"
#include "engine/core/sResource.h"
#include "engine/effect/sEffect.h"
#include "engine/framework/sUnit.h"
#include "engine/model/sCamera.h"
#include "engine/model/uCamera.h"
#include "engine/render/sPrimitive.h"
#include "engine/render/sRender.h"
#include "engine/render/sScene.h"
#include "engine/render/sShader.h"

namespace kxtest {

EngineEffectMain::EngineEffectMain() : sMain(2) {
  mpResource = new sResource;
  sRender::Setup render;
  render.commandMemory = 2u << 20;
  render.vertexMemory = 2u << 20;
  render.indexMemory = 512u << 10;
  render.deferredReleaseCapacity = 2048;
  render.msaaType = 0;
  render.combineFilter = 1;
  render.stencilBuffer = 0;
  mpRender = new sRender(render);
  mpRender->setPropertyBool("mEnableFXAA", false);
  mpRender->setPropertyBool("StencilBuffer", true);
  mpShader = new sShader(1);
  mpUnit = new sUnit(32, 64);
  // The effect units call into systems that are not thread-safe.
  for (u32 line = 0; line < sUnit::MOVE_LINE_MAX; ++line) mpUnit->getMoveLine(line)->setParallel(false);
  mpCamera = new sCamera;
  // The game's default camera, which the probes stand 700 in front of: on
  // the camera line, so it moves before the effects fired after it.
  auto* eye = new uFreeCamera;
  eye->setDrawView(1u << 0);
  // Bit 16, the static group, is the mask here. If the unit system refuses the camera, nothing
  // else holds it, so it is deleted here and viewport 0 gets no camera.
  if (mpUnit->addUnit(8, eye, EngineEffectTest::kStaticMask)) mpCamera->setViewportCamera(0, eye);
  else delete eye;
  mpCamera->mBGColor = KxColor(0, 0, 0, 255);
  mpScene = new sScene(2048);
  mpEffect = new sEffect;
  // The instance already registered, if there is one, goes before its replacement is constructed.
  delete sPrimitive::get();
  mpPrimitive = new sPrimitive(1u << 20, 1u << 20);

  // The game's frame timing, which the effect steps are counted in.
  setFps(30.0f);
  setMaxFps(60.0f);
  mpRender->setPresentInterval(2);
  setFrameWait(false);
  setDeltaTimeBorder(20.0f);
  setDeltaTimeLimite(3.0f);
}

EngineEffectMain::~EngineEffectMain() {
  mpResource->shutdown();
  delete mpPrimitive;
  delete mpCamera;
  delete mpUnit;  // the units first: they hold the resources
  delete mpEffect;
  delete mpScene;
  delete mpShader;
  delete mpRender;
  delete mpResource;
}

void EngineEffectMain::update() {
  sMain::update();
  mpResource->beginFrame();
  mpShader->beginFrame();
  mpPrimitive->beginFrame();
  mpRender->beginFrame();
  mpUnit->update();
  mpUnit->updateSecond();
  mpUnit->updateThird();
  mpEffect->update();
  mpCamera->update();
  mpScene->update();
  mpResource->update();
  mpPrimitive->update();
  mpRender->update();
  // Blocks the game thread until the test thread has executed this frame, so the primitive system
  // ends its frame only afterwards. Waiting for this update without executing frames meanwhile
  // would hang.
  mpRender->waitFrameExecuted();
  mpPrimitive->endFrame();
}

void EngineEffectTest::SetUp() {
  if (!gameGLView()) GTEST_SKIP() << "no EGL context";
  nativeSetManualClock(true, kTicksPerSecond);
  nativeStepClock(kTicksPerSecond);  // a counter of 0 means "no previous frame"
  mpGame = new GameThread;
  mpMain = new EngineEffectMain;
  EngineEffectMain* m = mpMain;
  mpGame->run([m] { m->setMainLoopThread(s32(nativeGetCurrentThreadId())); });
}

// Also runs after a skipped SetUp, when both pointers are still null and the deletes do nothing.
void EngineEffectTest::TearDown() {
  delete mpMain;
  mpMain = nullptr;
  delete mpGame;
  mpGame = nullptr;
  nativeSetManualClock(false);
}

void EngineEffectTest::frame(u64 ticks) {
  nativeStepClock(ticks);
  sRender* render = mpMain->getRender();
  // Taken before the job is posted, as the baseline for the loop below: from 5, it ticks until the
  // count reads 6.
  const s32 executed = render->getExecutedFrames();
  EngineEffectMain* m = mpMain;
  const u64 ticket = mpGame->post([m] { m->update(); });
  mpMain->signalFrame();
  while (render->getExecutedFrames() == executed) render->executeFrame();
  // The count changes before update() has returned, since the primitive system's endFrame is still
  // to come. Without this wait the next frame or the teardown could overlap it.
  mpGame->waitFor(ticket);
}

}  // namespace kxtest
