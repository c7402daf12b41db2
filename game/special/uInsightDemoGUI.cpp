/*
 * Plays one of three short timelines on request, using a single player that is created with the
 * object and reused for each demo. requestDemo only sets the step; moveSecond then loads the
 * timeline, puts the player on a unit line the first time, and walks the steps back to 0. Until it
 * is on a line the player belongs to this object, which is why kill and the destructor both check
 * the line before deleting it.
 */
#include "game/special/uInsightDemoGUI.h"

#include "engine/core/KxPropertyList.h"
#include "engine/core/sResource.h"
#include "engine/framework/rScheduler.h"
#include "game/character/uCharacter.h"
#include "game/character/uScene.h"
#include "game/framework/sAppSound.h"
#include "game/framework/sAppUnit.h"
#include "game/framework/uAppModel.h"
#include "game/script/sScenario.h"

KX_DEFINE_DTI(uInsightDemoGUI, uAppGUI, 0);

namespace {
uScene* scene() {
  const sScenario* s = sScenario::get();
  return s ? s->getScene() : nullptr;
}
bool isNearLayout(s32 layout) { return layout == 3 || layout == 7; }
void playSe(s32 kind, s32 no) {
  if (sAppSound* s = sAppSound::get()) s->playSe(kind, no);
}
}  // namespace

uInsightDemoGUI::uInsightDemoGUI() {
  auto* player = new uScheduler;
  player->mLoop = false;  // each timeline plays once, its end is waited for
  mpScheduler = player;
}

// A unit system reset deletes units without their kill: a player never
// added to a line has no one else to free it.
uInsightDemoGUI::~uInsightDemoGUI() {
  if (uScheduler* player = mpScheduler.get(); player && player->getMoveLine() == cUnit::NO_LINE) delete player;
}

void uInsightDemoGUI::registerProperties(KxPropertyList* list) {
  uAppGUI::registerProperties(list);
  list->addAccessor<KX_PROP_CLASSREF>("mpScheduler", this, &uInsightDemoGUI::getSchedulerProp,
                                      &uInsightDemoGUI::setSchedulerProp, KX_PROP_REFERENCE);
}

void uInsightDemoGUI::setup() {
  uAppGUI::setup();
  setDrawView(GUI_DRAW_VIEW);
}

void uInsightDemoGUI::move() { uAppGUI::move(); }

void uInsightDemoGUI::requestDemo(s32 kind) {
  if (kind < 0 || kind >= KIND_NUM) return;
  mDemoKind = kind;
  // Kind 1 gives 1 * 3 + 1 = 4, the first step of its sequence in moveSecond. A request made while
  // a demo is running replaces that demo's step.
  mStep = u32(kind) * 3 + 1;
  mWaitFrames = 0.0f;
  mNoModel = false;
}

bool uInsightDemoGUI::isModel() const {
  const uScheduler* player = mpScheduler.get();
  const uAppModel* model = player ? kxCast<uAppModel>(player->getUnit(0)) : nullptr;
  if (!model) return false;
  const uModel::Motion* layer = const_cast<uAppModel*>(model)->getMotion(0);
  // The number is read as a signed 16-bit value, so 0xFFFF becomes -1 and counts as no motion.
  return layer && s16(layer->getMotionNo()) >= 0;
}

void uInsightDemoGUI::attach(rScheduler* timeline, bool pause) {
  uScheduler* player = mpScheduler.get();
  if (!player) return;
  player->setScheduler(timeline);
  player->setPause(pause);
  player->setFrameF(0.0f);
}

void uInsightDemoGUI::attachPath(const char* path, bool pause) {
  sResource* resources = sResource::get();
  cResource* r = resources ? resources->requestResource(&rScheduler::DTI, path, sResource::REQUEST_NOW) : nullptr;
  rScheduler* timeline = kxCast<rScheduler>(r);
  if (!timeline) nativeDebugPrintf(KX_DEBUG_ERROR, "uInsightDemoGUI: no timeline %s.\n", path);
  // A failed load still gets here with null, so the player does not keep the previous demo's
  // timeline.
  attach(timeline, pause);
  if (r) r->release();  // the player holds its own reference
}

void uInsightDemoGUI::addScheduler() {
  uScheduler* player = mpScheduler.get();
  sAppUnit* units = sAppUnit::get();
  // Only the first demo adds the player. If that fails it stays on no line, so the next demo tries
  // again.
  if (!player || !units || player->getMoveLine() != cUnit::NO_LINE) return;
  if (!units->addUnit(player, sAppUnit::LINE_SCHEDULER, 0)) nativeDebugPrintf(KX_DEBUG_ERROR, "uInsightDemoGUI: no room.\n");
}

bool uInsightDemoGUI::isTimelineEnd() const {
  const uScheduler* player = mpScheduler.get();
  // The end is the last stretch of less than one frame: with 60 frames, 59.0 is not yet the end
  // and 59.5 is. Having no player counts as ended, so steps 2 and 8 cannot wait for ever.
  return !player || player->getFrameF() + 1.0f > f32(player->getFrameNum());
}

void uInsightDemoGUI::moveSecond() {
  uAppGUI::moveSecond();
  uScheduler* player = mpScheduler.get();
  uScene* sc = scene();
  const s32 layout = sc ? sc->mLayoutNo : 0;
  switch (mStep) {
    case 1:
      attachPath(SIGN_PATH, false);
      addScheduler();
      playSe(2, 10);
      mStep = 2;
      return;
    case 2:
    case 8:
      if (isTimelineEnd()) mStep = 0;
      return;
    case 4:
      // Loaded paused, so that step 5 can parent the model to the character before the timeline
      // runs.
      attachPath(isNearLayout(layout) ? MODEL_PATH_NEAR : MODEL_PATH, true);
      addScheduler();
      playSe(10, 1);
      mStep = 5;
      return;
    case 5: {
      uAppModel* model = player ? kxCast<uAppModel>(player->getUnit(0)) : nullptr;
      if (!model) {
        // A timeline without a model would hold the starting command for ever.
        mWaitFrames += getDeltaTime();
        // The player is paused while it waits, so the time is summed separately. A length of 0 is
        // taken as 1 frame.
        const u32 frames = player ? player->getFrameNum() : 0;
        if (mWaitFrames >= f32(frames ? frames : 1u)) {
          nativeDebugPrintf(KX_DEBUG_ERROR, "uInsightDemoGUI: the timeline shows no model.\n");
          mNoModel = true;
          mStep = 0;
        }
        return;
      }
      // Layout 0 looks up position 3, layout 7 position 9, and layout 5 position 40. If nobody
      // stands there, the timeline still runs, with its model unparented.
      const s32 position = (layout == 0 || layout == 4) ? 3 : isNearLayout(layout) ? 9 : 40;
      if (uCharacter* c = sc ? sc->getCharacterByPosition(position) : nullptr) model->setParent(c, -1);
      player->setPause(false);
      mStep = 6;
      return;
    }
    case 6:
      if (player && player->getFrameF() + 1.0f < f32(player->getFrameNum())) mStep = 0;
      return;
    case 7:
      // The scene gets its normal brightness back before the closing sign starts, not after it.
      if (sc) {
        sc->mBgDark = 0;
        sc->setColorRate(1.0f);
        sc->updateLayoutColor();
      }
      attachPath(OUT_PATH, false);
      addScheduler();
      mStep = 8;
      return;
    default: return;
  }
}

void uInsightDemoGUI::kill() {
  if (uScheduler* player = mpScheduler.get()) {
    player->setScheduler(nullptr);
    if (player->getMoveLine() == cUnit::NO_LINE)
      delete player;  // never added: no line will free it
    else if (player->isAlive())
      player->kill();
  }
  // The destructor runs after this and must find no player, or it would touch one already deleted.
  mpScheduler = nullptr;
  uAppGUI::kill();
}
