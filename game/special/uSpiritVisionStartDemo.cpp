/*
 * Runs one timeline through a player unit and steps through mRno: start, wait for the end, kill.
 * setup adds the player paused, moveThird connects its scene controls to onSceneEvent, and move
 * releases the pause and watches the frame. kill and the destructor share endTimeline, which
 * disconnects the controls before it kills the player.
 */
#include "game/special/uSpiritVisionStartDemo.h"

#include "engine/core/sResource.h"
#include "engine/framework/rScheduler.h"
#include "engine/framework/sMain.h"
#include "game/character/uSceneCtrl.h"
#include "game/framework/sAppFlag.h"
#include "game/framework/sAppUnit.h"
#include "game/framework/sMobileSkeletonMain.h"

KX_DEFINE_DTI(uSpiritVisionStartDemo, uAppUnit, 0);

namespace {
// Render mode and the flag always change together, in opposite senses. Only kill passes false
// here.
void setShowing(bool on) {
  if (auto* main = kxCast<sMobileSkeletonMain>(sMain::get())) main->setRenderMode(!on);
  if (sAppFlag* f = sAppFlag::get()) on ? f->onFlag(0, uSpiritVisionStartDemo::SHOW_SYS_FLAG) : f->offFlag(0, uSpiritVisionStartDemo::SHOW_SYS_FLAG);
}
}  // namespace

uSpiritVisionStartDemo::~uSpiritVisionStartDemo() { endTimeline(); }

void uSpiritVisionStartDemo::setup() {
  uAppUnit::setup();
  sAppUnit* units = sAppUnit::get();
  auto* player = new uScheduler;
  // On a refusal the player still belongs to this method, so it is deleted; mpTimeline is not set
  // yet.
  if (!units || !units->addUnit(player, sAppUnit::LINE_SCHEDULER, 0)) {
    delete player;
    kill();
    return;
  }
  if (sResource* resources = sResource::get()) {
    cResource* r = resources->requestResource(&rScheduler::DTI, TIMELINE_PATH, sResource::REQUEST_NOW);
    player->setScheduler(kxCast<rScheduler>(r));
    if (r) r->release();  // the player holds its own reference
  }
  player->setPause(true);
  player->mLoop = false;
  player->setFrame(0);
  mpTimeline = player;
  mRno = 0;
}

void uSpiritVisionStartDemo::moveThird() {
  uAppUnit::moveThird();
  // The search runs once, over the units the player holds at that moment.
  if (mHooked) return;
  const uScheduler* player = mpTimeline.get();
  if (!player) return;
  mHooked = true;
  for (u32 i = 0; i < player->getUnitNum(); ++i)
    if (auto* ctrl = kxCast<uSceneCtrl>(player->getUnit(i)))
      ctrl->setEventHandler(this, static_cast<uSceneCtrl::EventHandler>(&uSpiritVisionStartDemo::onSceneEvent));
}

void uSpiritVisionStartDemo::onSceneEvent(u32 no) {
  if (no == 0) setShowing(true);
}

void uSpiritVisionStartDemo::move() {
  uAppUnit::move();
  uScheduler* player = mpTimeline.get();
  // Without a timeline there is nothing to wait for.
  if (!player || !player->getData()) {
    kill();
    return;
  }
  switch (mRno) {
    case 0:
      player->setPause(false);
      mRno = 1;
      break;
    case 1:
      // With 120 frames, frame 119 still waits; frame 120 sets step 2, and the move after that
      // kills the demo.
      if (player->getFrame() < player->getFrameNum()) break;
      mRno = 2;
      break;
    default: kill(); break;
  }
}

void uSpiritVisionStartDemo::endTimeline() {
  if (uScheduler* player = mpTimeline.get()) {
    // The scene controls must not call a demo that is gone.
    for (u32 i = 0; i < player->getUnitNum(); ++i)
      if (auto* ctrl = kxCast<uSceneCtrl>(player->getUnit(i))) ctrl->setEventHandler(nullptr, nullptr);
    player->kill();
  }
  mpTimeline = nullptr;
}

// The controls are disconnected first, so no late event 0 can turn the showing on again after it
// is turned off.
void uSpiritVisionStartDemo::kill() {
  endTimeline();
  setShowing(false);
  uAppUnit::kill();
}
