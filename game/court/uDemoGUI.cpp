/*
 * Gives a demo its timeline player and the route by which timeline events come back to it. The
 * constructor registers the player with the unit system, and loadScheduler fetches a timeline and
 * passes it to setScheduler, which restarts the player and binds its scene controls. An event then
 * goes from the control through onSceneEvent to the virtual onTimelineEvent. The player may be
 * missing, so the methods test the reference before using it.
 */
#include "game/court/uDemoGUI.h"

#include <cstdio>

#include "engine/core/KxDebugReport.h"
#include "engine/core/KxPropertyList.h"
#include "engine/core/sResource.h"
#include "engine/framework/rScheduler.h"
#include "engine/gui/sGUI.h"
#include "game/character/uSceneCtrl.h"
#include "game/character/uScene.h"
#include "game/framework/sAppUnit.h"
#include "game/script/sScenario.h"

// mTimelinePath is handed to the GUI system to be filled with a path, so both sizes must agree.
static_assert(uDemoGUI::PATH_SIZE == sGUI::PATH_SIZE);

KX_DEFINE_DTI(uDemoGUI, uAppGUI, 0);

uDemoGUI::uDemoGUI(const char* path) : uAppGUI(path) {
  sAppUnit* units = sAppUnit::get();
  if (!units) return;
  auto* player = new uScheduler;
  // If the unit system refuses the player, it is deleted here and the demo goes on without one:
  // not busy, timeline at its end.
  if (units->addUnit(player, sAppUnit::LINE_SCHEDULER, 0))
    mpScheduler = player;
  else
    delete player;
}

// The timeline is detached when the demo goes, however it goes.
uDemoGUI::~uDemoGUI() { releasePlayer(); }

void uDemoGUI::registerProperties(KxPropertyList* list) {
  uAppGUI::registerProperties(list);
  list->addAccessor<KX_PROP_CLASSREF>("mpScheduler", this, &uDemoGUI::getSchedulerProp, &uDemoGUI::setSchedulerProp);
}

void uDemoGUI::setup() {
  uAppGUI::setup();
  setDrawView(DRAW_VIEW_GUI);
}

void uDemoGUI::move() { uAppGUI::move(); }

void uDemoGUI::kill() {
  releasePlayer();
  uAppGUI::kill();
}

// Runs from kill and again from the destructor; the second call finds the reference empty and does
// nothing.
void uDemoGUI::releasePlayer() {
  if (uScheduler* player = mpScheduler.get()) {
    player->setScheduler(nullptr);
    if (player->isAlive()) player->kill();
  }
  mpScheduler = nullptr;
}

bool uDemoGUI::isBusy() const {
  const uScheduler* player = mpScheduler.get();
  // Frames count from 0: with 60 frames, frame 58 is still busy and frame 59 is the end.
  return player && player->getFrame() + 1 < player->getFrameNum();
}

bool uDemoGUI::hasTimeline() const {
  const uScheduler* player = mpScheduler.get();
  return player && player->getData();
}

// Not virtual, so it still reports on the timeline itself where a derived demo overrides isBusy.
bool uDemoGUI::isTimelineEnd() const {
  const uScheduler* player = mpScheduler.get();
  return !player || player->getFrame() + 1 >= player->getFrameNum();
}

void uDemoGUI::setScheduler(rScheduler* timeline) {
  uScheduler* player = mpScheduler.get();
  if (!player) return;
  player->setScheduler(timeline);
  player->setPause(false);
  player->mLoop = false;
  player->setFrame(0);
  player->move();
  // Binding reaches just the controls the player holds at this moment, so it follows the
  // attachment and the first move.
  bindSceneCtrls();
}

void uDemoGUI::bindSceneCtrls() {
  const uScheduler* player = mpScheduler.get();
  if (!player) return;
  // Units of other types fail the cast and are skipped.
  for (u32 i = 0; i < player->getUnitNum(); ++i)
    if (auto* ctrl = kxCast<uSceneCtrl>(player->getUnit(i)))
      ctrl->setEventHandler(this, static_cast<uSceneCtrl::EventHandler>(&uDemoGUI::onSceneEvent));
}

void uDemoGUI::play() {
  if (uScheduler* player = mpScheduler.get()) {
    player->setPause(false);
    player->setFrame(0);
  }
}

bool uDemoGUI::loadScheduler(const char* path, bool language) {
  std::snprintf(mTimelinePath, sizeof mTimelinePath, "%s", path ? path : "");
  // If the substitution fails, the plain path is written again, as the buffer may have been
  // changed; without a GUI system the first copy stands.
  if (language)
    if (const sGUI* gui = sGUI::get(); gui && path && !gui->replaceLanguagePath(mTimelinePath, path, 0))
      std::snprintf(mTimelinePath, sizeof mTimelinePath, "%s", path);
  sResource* manager = sResource::get();
  cResource* got = manager && path ? manager->requestResource(&rScheduler::DTI, mTimelinePath, sResource::REQUEST_NOW)
                                   : nullptr;
  auto* timeline = kxCast<rScheduler>(got);
  if (!timeline)
    nativeDebugPrintf(KX_DEBUG_ERROR, "%s: the timeline %s could not be loaded.\n", getDTI()->getName(),
                      mTimelinePath);
  // A failed load passes null here, so the previous timeline is detached too and does not keep
  // playing.
  setScheduler(timeline);  // the player keeps its own reference
  // Releases what was requested, not the cast result, so a resource of the wrong type is given
  // back as well.
  if (got) manager->releaseResource(got);
  return timeline != nullptr;
}

// Data may hand the demo a player of its own: the demo's is then replaced.
void uDemoGUI::setSchedulerProp(KxObject* object) {
  auto* player = kxCast<uScheduler>(object);
  // Without this test, handing back the current player would kill it and then keep it. A null or
  // foreign object leaves the demo without a player.
  if (player == mpScheduler.get()) return;
  releasePlayer();
  mpScheduler = player;
  bindSceneCtrls();
}

// Gives 0 when there is no scenario or scene, the same as background 0.
s32 uDemoGUI::getBackgroundNo() {
  const sScenario* s = sScenario::get();
  const uScene* scene = s ? s->getScene() : nullptr;
  return scene ? scene->mLayoutNo : 0;
}

bool uDemoGUI::isListedBg() {
  const sScenario* s = sScenario::get();
  return s && s->isListedBg();
}
