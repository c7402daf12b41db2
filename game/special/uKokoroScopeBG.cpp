/*
 * Builds the emotion scope's two effect timelines and decides each frame which one is visible.
 * setOwner makes them hidden; from then on mShown and mIndex hold the wanted state and moveSecond
 * applies it again every frame. A movie animation can therefore hide the timeline without the
 * wanted state being lost.
 */
#include "game/special/uKokoroScopeBG.h"

#include "engine/core/sResource.h"
#include "game/framework/sAppUnit.h"
#include "game/script/sScenario.h"
#include "game/special/uKokoroScope.h"

KX_DEFINE_DTI(uKokoroScopeBG, uAppUnit, 0);

void uKokoroScopeBG::setOwner(uKokoroScope* scope) {
  mpScope = scope;
  sAppUnit* units = sAppUnit::get();
  for (u32 i = 0; i < TIMELINE_NUM; ++i) {
    // A slot with a live timeline is skipped, so a second call makes just the missing ones.
    if (mpTimeline[i].get() || !units) continue;
    auto* sch = new uScheduler;
    if (sResource* resources = sResource::get()) {
      cResource* r = resources->requestResource(&rScheduler::DTI, TIMELINE_PATH[i], sResource::REQUEST_NOW);
      sch->setScheduler(kxCast<rScheduler>(r));
      if (r) r->release();  // the player holds its own reference
    }
    sch->cUnit::setShown(false);
    sch->setPause(false);
    if (!units->addUnit(sch, sAppUnit::LINE_SCHEDULER, TIMELINE_GROUPS)) {
      // A refused scheduler still belongs to this code, so it is deleted and its slot stays empty.
      delete sch;
      continue;
    }
    // The timeline's units exist once it has moved twice.
    sch->move();
    sch->move();
    for (u32 u = 0; u < sch->getUnitNum(); ++u)
      if (cUnit* unit = kxCast<cUnit>(sch->getUnit(u))) unit->setDrawView(UNIT_DRAW_VIEW);
    mpTimeline[i] = sch;
  }
  mShown = false;
}

// The argument is a visibility flag; the timeline choice comes from mIndex. mShown is left alone
// here.
void uKokoroScopeBG::show(bool index) {
  for (u32 i = 0; i < TIMELINE_NUM; ++i)
    if (uScheduler* sch = mpTimeline[i].get()) sch->cUnit::setShown(index && s32(i) == mIndex);
}

void uKokoroScopeBG::setShown(bool shown) {
  show(shown);
  mShown = shown;
}

void uKokoroScopeBG::moveSecond() {
  const sScenario* s = sScenario::get();
  show(mShown && !(s && s->isMovieAnimePlaying()));
}

void uKokoroScopeBG::kill() {
  for (auto& ref : mpTimeline) {
    if (uScheduler* sch = ref.get()) sch->kill();
    ref = nullptr;
  }
  uAppUnit::kill();
}

void uKokoroScopeBG::save(cSaveBlock& out) const {
  out.putS32(0, mIndex);
  out.putS32(4, 0);
  out.putS32(8, 0);
  out.putU8(12, mShown ? 1 : 0);
  out.putU8(13, 1);
  out.putU8(14, 0);
  out.putU8(15, 0);
}

bool uKokoroScopeBG::load(const cSaveBlockView& in) {
  if (in.room() < SAVE_SIZE) return false;
  const s32 index = in.getS32(0);
  if (index < 0 || u32(index) >= TIMELINE_NUM) return false;
  mIndex = index;
  mShown = in.getU8(12) != 0;
  return true;
}
