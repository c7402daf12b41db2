/*
 * Makes two quake and two flash units on the effect line and reaches them later through weak
 * references. Quakes can be stopped, saved and loaded here, while flashes are only made and
 * killed. The unit system must exist before createEffectUnits runs; without it nothing is made,
 * and the other methods pass over the empty references.
 */
#include "game/framework/sAppEffect.h"

#include <cstring>

#include "engine/core/KxPropertyList.h"
#include "engine/framework/sMain.h"
#include "game/character/uQuakeEffect.h"
#include "game/framework/sAppUnit.h"
#include "game/framework/uFlashEffect.h"

KX_DEFINE_DTI(sAppEffect, sEffect, 0);

void sAppEffect::registerProperties(KxPropertyList* list) {
  list->addArrayAccessor<KX_PROP_CLASSREF>("mpQuakeEffect", this, &sAppEffect::getQuakeObject,
                                           &sAppEffect::getUnitPairCount, nullptr, nullptr, KX_PROP_REFERENCE);
  list->addArrayAccessor<KX_PROP_CLASSREF>("mpFlashEffect", this, &sAppEffect::getFlashObject,
                                           &sAppEffect::getUnitPairCount, nullptr, nullptr, KX_PROP_REFERENCE);
  sEffect::registerProperties(list);
}

void sAppEffect::reset() {
  for (auto& q : mpQuakeEffect)
    if (q) q->stop();
}

void sAppEffect::createEffectUnits() {
  sAppUnit* units = sAppUnit::get();
  if (!units) return;
  const u64 groups = sAppUnit::MASK_STATIC | sAppUnit::MASK_PAUSE;
  for (s32 i = 0; i < 2; ++i) {
    auto* q = new uQuakeEffect(i);
    // A refused unit has no other owner, so it is deleted here and its reference stays empty.
    if (units->addUnit(q, sAppUnit::LINE_EFFECT, groups))
      mpQuakeEffect[i] = q;
    else
      delete q;
  }
  for (s32 i = 0; i < 2; ++i) {
    auto* f = new uFlashEffect(i);
    if (units->addUnit(f, sAppUnit::LINE_EFFECT, groups))
      mpFlashEffect[i] = f;
    else
      delete f;
  }
  setDefaultSizeAdjustType(3);
}

void sAppEffect::killEffectUnits() {
  for (auto& q : mpQuakeEffect) {
    if (q) q->kill();
    q = nullptr;
  }
  for (auto& f : mpFlashEffect) {
    if (f) f->kill();
    f = nullptr;
  }
}

// While the main system reports no active unit pass, the last offsets stay in place. Without a
// main system they are cleared.
void sAppEffect::clearCameraQuakeOffsets() {
  const sMain* main = sMain::get();
  if (main && !main->isUnitPassActive()) return;
  mCameraQuakeOffset[0] = KxVector3();
  mCameraQuakeOffset[1] = KxVector3();
}

// Needs room for 96 bytes: quake 0 at 0, quake 1 at 48. A missing quake writes a zeroed block, so
// no stale bytes stay in the output.
void sAppEffect::saveQuake(u8* out) const {
  for (u32 i = 0; i < 2; ++i) {
    if (mpQuakeEffect[i])
      mpQuakeEffect[i]->save(out + i * QUAKE_STATE_SIZE);
    else
      std::memset(out + i * QUAKE_STATE_SIZE, 0, QUAKE_STATE_SIZE);
  }
}

bool sAppEffect::checkQuake(const u8* in) {
  if (!in) return false;
  // Both checked first, so a bad second block leaves the first alone.
  return uQuakeEffect::check(in) && uQuakeEffect::check(in + QUAKE_STATE_SIZE);
}

// A missing quake skips its block, yet that block must still pass the check.
bool sAppEffect::loadQuake(const u8* in) {
  if (!checkQuake(in)) return false;
  for (u32 i = 0; i < 2; ++i)
    if (mpQuakeEffect[i]) mpQuakeEffect[i]->load(in + i * QUAKE_STATE_SIZE);
  return true;
}
