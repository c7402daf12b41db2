/*
 * Plays a character's action timelines on three schedulers, a main one and two blends, and exposes
 * them as properties. An action number becomes a motion entry of the parent's resource, and its
 * timeline is put on a player, bound to the character and moved once so that its first keys show
 * at once. After that, move() advances the players by the character's delta time while the state
 * is STATE_PLAY. Ending a blend resets the model and runs the remaining keys again. The parent has
 * to be set before an action can start.
 */
#include "engine/core/KxDebugReport.h"
#include "engine/core/KxPropertyList.h"
#include "engine/framework/rScheduler.h"
#include "game/character/rCharacter.h"
#include "game/character/uCharacter.h"
#include "game/framework/sAppUnit.h"

KX_DEFINE_DTI_NAMED(uCharacter::cActionCtrl, "uCharacter::cActionCtrl", KxObject, 0);

using cActionCtrl = uCharacter::cActionCtrl;

namespace {

// Whether the timeline's second unit entry creates a character.
bool holdsSecondCharacter(const rScheduler* timeline) {
  return timeline && timeline->isUnitEntryOf(1, &uCharacter::DTI);
}

// Prefers the application's unit hub and falls back to the base unit system; start() copes with a
// null result by moving the player outside any line.
sUnit* unitSystem() {
  if (sAppUnit* hub = sAppUnit::get()) return hub;
  return sUnit::get();
}

}  // namespace

cActionCtrl::cActionCtrl() {
  // The main timeline shows the keys of its frame until a key or the
  // character sets a speed; the players' units outlive a release until stop.
  mScheduler.mSpeed = 0.0f;
  // With the flag off, units created by one timeline survive its replacement, which lets play()
  // carry a second character into the next action. stop() turns it on again.
  for (uScheduler* p : {&mScheduler, &mBlend1, &mBlend2}) p->mKillUnitsOnRelease = false;
}

void cActionCtrl::registerProperties(KxPropertyList* list) {
  // Writing ActionNo calls play(), so a key or a restore that sets it starts the action.
  list->addAccessor<KX_PROP_S32>("ActionNo", this, &cActionCtrl::getActionNo, &cActionCtrl::play);
  list->addAccessor<KX_PROP_S32>("BlendNo1", this, &cActionCtrl::getBlendNo1, &cActionCtrl::setBlendNo1);
  list->addAccessor<KX_PROP_S32>("BlendNo2", this, &cActionCtrl::getBlendNo2, &cActionCtrl::setBlendNo2);
  list->addAccessor<KX_PROP_F32>("Frame", this, &cActionCtrl::getFrame, &cActionCtrl::setFrame);
  list->addAccessor<KX_PROP_F32>("Speed", this, &cActionCtrl::getSpeed, &cActionCtrl::setSpeed);
  list->addField<KX_PROP_CLASS>("mScheduler", this, &mScheduler);
}

// Reports the number held by the motion controller, not the entry kept in mBlendNo1. No blend
// reads -1, since the unsigned 0xFFFFFFFF converts back to -1.
s32 cActionCtrl::getBlendNo1() const {
  cMotionCtrl* motion = mpParent ? mpParent->getMotionCtrl() : nullptr;
  return motion ? s32(motion->getBlendNo1()) : -1;
}

s32 cActionCtrl::getBlendNo2() const {
  cMotionCtrl* motion = mpParent ? mpParent->getMotionCtrl() : nullptr;
  return motion ? s32(motion->getBlendNo2()) : -1;
}

// Clears what earlier keys did to parts and materials, so the caller must run the wanted
// timeline's keys afterwards.
void cActionCtrl::resetModel() {
  mpParent->copyPartsDisp();
  mpParent->resetActionMaterials();
}

void cActionCtrl::start(uScheduler& player, const rCharacter::Motion& entry, cUnit* second) {
  sUnit* units = unitSystem();
  if (units) units->addUnit(PLAYER_LINE, &player, 0);
  player.setScheduler(entry.getScheduler());
  player.setPause(false);
  player.mLoop = entry.loop;
  // The units are bound before the move below; otherwise the keys of that first step would have no
  // character to act on.
  player.setUnit(mpParent, 0);
  if (second) player.setUnit(second, 1);
  player.setDeltaTime(APPLY_DELTA);
  player.move();
  if (units) units->removeUnit(&player);
}

void cActionCtrl::play(s32 n) {
  const rCharacter* resource = mpParent ? mpParent->getResource() : nullptr;
  const rCharacter::Motion* entry = resource ? resource->getMotion(n) : nullptr;
  if (!entry || !entry->getScheduler()) return;
  resetModel();
  // An action that hands a second character over to the next keeps it.
  cUnit* kept = nullptr;
  // Both the outgoing and the incoming timeline must create a character as unit 1. It is fetched
  // and unbound while the old timeline is still on the player, then start() binds it to the new
  // one.
  if (holdsSecondCharacter(mScheduler.getData()) && holdsSecondCharacter(entry->getScheduler())) {
    kept = kxCast<cUnit>(mScheduler.getUnit(1));
    mScheduler.setUnit(nullptr, 1);
  }
  mScheduler.setUnit(nullptr, 0);
  start(mScheduler, *entry, kept);
  mActionNo = n;
  mState = STATE_PLAY;
  // Comes after start(), because a pending frame needs the new timeline on the player.
  applyResumeFrame();
}

void cActionCtrl::applyResumeFrame() {
  // Frame 0 is a valid pending frame; only negative values mean none.
  if (mResumeFrame < 0.0f || !mScheduler.getData()) return;
  // A restore's frame: a one-shot action's end lies past its frame count and
  // the next move clamps it there, having run every key on the way.
  mScheduler.setFrameF(mResumeFrame);
  // Cleared so that the frame is used once and later moves do not jump back to it.
  mResumeFrame = -1.0f;
  if (mpParent) mpParent->setActionWait(false);
}

void cActionCtrl::setBlendNo1(s32 n) { setBlend(mBlend1, &mBlendNo1, n, false); }
void cActionCtrl::setBlendNo2(s32 n) { setBlend(mBlend2, &mBlendNo2, n, true); }

void cActionCtrl::reapply(uScheduler& player) {
  // With 30 frames, a player standing at 30.0 is set to 29.99 first, so the small step still finds
  // keys to run.
  if (player.getFrame() >= player.getFrameNum()) player.setFrameF(player.getFrameF() - 0.01f);
  player.setDeltaTime(APPLY_DELTA);
  player.move();
}

void cActionCtrl::setBlend(uScheduler& player, s32* number, s32 n, bool second) {
  *number = n;
  if (!mpParent) return;
  if (n < 0) {
    if (!player.getData()) return;
    player.setUnit(nullptr, 0);
    player.setScheduler(nullptr);
    if (cMotionCtrl* motion = mpParent->getMotionCtrl()) {
      // The motion layer is told as well, because releasing the timeline does not by itself reset
      // the number that the getters report.
      if (second)
        motion->setBlendNo2(u32(n));
      else
        motion->setBlendNo1(u32(n));
    }
    resetModel();
    reapply(mScheduler);
    // The reset above also wiped what the first blend had applied, so it runs again after the main
    // timeline, in the same order as in move().
    if (second && mBlend1.getData()) reapply(mBlend1);
    return;
  }
  const rCharacter* resource = mpParent->getResource();
  const rCharacter::Motion* entry = resource ? resource->getMotion(n) : nullptr;
  // Asking for the timeline that is already playing leaves it running from its current frame.
  if (!entry || !entry->getScheduler() || entry->getScheduler() == player.getData()) return;
  player.setUnit(nullptr, 0);
  start(player, *entry, nullptr);
}

void cActionCtrl::move() {
  if (!mpParent) debugReport(&gKxDebugChannel, "uCharacter::cActionCtrl::move() mpParent is nullptr.\n");
  // Done before the pause test, so a pending frame is taken even while the players are paused.
  applyResumeFrame();
  if (mScheduler.isPause() || mState != STATE_PLAY) return;
  const f32 delta = mpParent->getDeltaTime();
  // The main timeline moves first and the blends after it, so their keys act on top of its result.
  // An empty blend player is skipped.
  for (uScheduler* p : {&mScheduler, &mBlend1, &mBlend2}) {
    if (p != &mScheduler && !p->getData()) continue;
    p->setDeltaTime(delta);
    p->move();
  }
}

void cActionCtrl::stop() {
  mState = STATE_STOP;
  for (uScheduler* p : {&mScheduler, &mBlend1, &mBlend2}) {
    // The flag has to be on before the timeline is released. The character is unbound first, so
    // that it is not among the units that end with the timeline.
    p->mKillUnitsOnRelease = true;
    p->setUnit(nullptr, 0);
    p->setScheduler(nullptr);
  }
}

void cActionCtrl::setSpeed(f32 speed) {
  // All three players get the speed, while getSpeed() reads the main one only.
  for (uScheduler* p : {&mScheduler, &mBlend1, &mBlend2}) p->mSpeed = speed;
}

void cActionCtrl::setPause(bool pause) {
  for (uScheduler* p : {&mScheduler, &mBlend1, &mBlend2}) p->setPause(pause);
}

bool cActionCtrl::isBlend1End() const {
  return mBlend1.getNextFrame() >= mBlend1.getFrameNum();
}
