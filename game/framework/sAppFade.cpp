/*
 * Makes the faders for both displays once, hands them to the unit system and afterwards only sends
 * them requests or asks for their state. A fader the unit system refused is an empty reference,
 * and each later step tests for that. Clearing goes through one private method, which the timed
 * and the immediate calls share. The state block has a fixed place for each saved fader, and
 * loading starts only after the parts of all existing faders have passed their check.
 */
#include "game/framework/sAppFade.h"

#include <cstring>

#include "engine/core/KxPropertyList.h"
#include "engine/render/uImagePlaneFilter.h"
#include "game/framework/sAppFilter.h"
#include "game/framework/sAppUnit.h"
#include "engine/core/KxSingleton.h"

KX_DEFINE_DTI(sAppFade, cSystem, 0);

std::atomic<sAppFade*> sAppFade::spInstance{nullptr};

// The body runs after the references are constructed, so a thread that gets the pointer through
// get() sees them as empty, not as raw memory.
sAppFade::sAppFade() { spInstance.store(this, std::memory_order_release); }

sAppFade::~sAppFade() {
  kxReleaseInstance(spInstance, this);
}

namespace {
// Gives the unit to the unit system, or deletes it and returns null when there is no unit system
// or it refuses. The caller can store the result either way.
template <class T>
T* add(T* unit, u32 line) {
  sAppUnit* units = sAppUnit::get();
  if (!units || !units->addUnit(unit, line, sAppUnit::MASK_STATIC)) {
    delete unit;
    return nullptr;
  }
  return unit;
}
}  // namespace

KxObject* sAppFade::getMemberObject(u32 index) const {
  switch (index) {
    case 0: return mpMasterFader[APP_DISP_M].get();
    case 1: return mpMasterFader[APP_DISP_S].get();
    case 2: return mpScrnFader[APP_DISP_M].get();
    case 3: return mpScrnFader[APP_DISP_S].get();
    case 4: return mpBgFader.get();
    case 5: return mpEvFader.get();
    case 6: return mpBokehFader.get();
    default: return nullptr;
  }
}

// The getter type takes no index, so each entry uses its own instance of getMemberObjectOf. The
// numbers must match the cases in getMemberObject. The colour-effect faders are not listed.
void sAppFade::registerProperties(KxPropertyList* list) {
  auto add = [&](const char* name, KxObject* (sAppFade::*getter)() const) {
    list->addAccessor<KX_PROP_CLASSREF>(name, this, getter, nullptr, KX_PROP_REFERENCE);
  };
  add("mpMasterFader[ APP_DISP_M ]", &sAppFade::getMemberObjectOf<0>);
  add("mpMasterFader[ APP_DISP_S ]", &sAppFade::getMemberObjectOf<1>);
  add("mpScrnFader[ APP_DISP_M ]", &sAppFade::getMemberObjectOf<2>);
  add("mpScrnFader[ APP_DISP_S ]", &sAppFade::getMemberObjectOf<3>);
  add("mpBgFader", &sAppFade::getMemberObjectOf<4>);
  add("mpEvFader", &sAppFade::getMemberObjectOf<5>);
  add("mpBokehFader", &sAppFade::getMemberObjectOf<6>);
  cSystem::registerProperties(list);
}

void sAppFade::setup() {
  for (s32 d = 0; d < 2; ++d) mpMasterFader[d] = add(new uMasterFader(d), LINE_NOPAUSE_FADE);
  for (s32 d = 0; d < 2; ++d) mpScrnFader[d] = add(new uScrnFader(d), sAppUnit::LINE_FADE);
  for (s32 d = 0; d < 2; ++d) mpColorEffectFader[d] = add(new uColorEffectFader(d), sAppUnit::LINE_FADE);
  cUnit* s[] = {mpMasterFader[APP_DISP_S].get(), mpScrnFader[APP_DISP_S].get(),
                mpColorEffectFader[APP_DISP_S].get()};
  // Units on display S stay registered and can still take requests and be saved; only their move
  // and draw are switched off.
  for (cUnit* u : s) {
    if (!u) continue;
    u->setMove(false);
    u->setDraw(false);
  }
  mpBgFader = add(new uBgFader(0), sAppUnit::LINE_FADE);
  mpEvFader = add(new uBgFader(1), sAppUnit::LINE_FADE);
  mpBokehFader = add(new uBokehFader, sAppUnit::LINE_FADE);
}

void sAppFade::fadeOutMaster(f32 frames) {
  for (auto& m : mpMasterFader)
    if (m) m->request(KxColor(0, 0, 0, 255), 0.0f, 1.0f, frames);
}

// Zero frames is what clearAll passes for an immediate clear. Covers start at level 1 whatever
// their level is now, so a half-faded cover starts again from full.
void sAppFade::clear(f32 frames, bool withMaster) {
  for (s32 d = 0; d < 2; ++d) {
    if (withMaster && mpMasterFader[d]) mpMasterFader[d]->request(mpMasterFader[d]->getColor(), 1.0f, 0.0f, frames);
    // Needs the filter to know which preset to fade away from; without one this fader gets no
    // request.
    if (uColorEffectFader* c = mpColorEffectFader[d].get())
      if (uAppColorCorrectFilter* f = c->getFilter()) c->request(f->getPreset(), 1.0f, 0.0f, frames);
    if (uScrnFader* s = mpScrnFader[d].get()) {
      const uImagePlaneFilter* f = s->getFilter();
      // Keeps the colour already on the screen while the level falls; black stands in when there
      // is no filter to read it from.
      s->request(f ? uScrnFader::toColor(f->mColor) : KxColor(0, 0, 0, 255), 1.0f, 0.0f, frames);
    }
  }
  // These two start from the value they hold now, so they do not jump before moving to ONE.
  if (mpBgFader) mpBgFader->request(mpBgFader->mValue, KxVector4::ONE, frames);
  if (mpEvFader) mpEvFader->request(mpEvFader->mValue, KxVector4::ONE, frames);
  if (mpBokehFader) mpBokehFader->request(mpBokehFader->mEnd.x, 0.0f, frames);
}

void sAppFade::fadeInAll(f32 frames) { clear(frames, true); }

void sAppFade::clearAll(bool withMaster) { clear(0.0f, withMaster); }

// The order has no effect on the answer. mpBokehFader is not asked, so a blur change alone does
// not count as busy.
bool sAppFade::isBusy() const {
  const uFader* order[] = {mpMasterFader[0].get(),      mpMasterFader[1].get(), mpColorEffectFader[0].get(),
                           mpColorEffectFader[1].get(), mpScrnFader[0].get(),   mpScrnFader[1].get(),
                           mpBgFader.get(),             mpEvFader.get()};
  for (const uFader* f : order)
    if (f && f->isRunning()) return true;
  return false;
}

// Only a full cover counts: a level of 0.99 answers false, and so does a missing fader or a
// display other than 0 and 1.
bool sAppFade::isScreenCovered(s32 disp) const {
  if (disp < 0 || disp > 1) return false;
  const uScrnFader* s = mpScrnFader[disp].get();
  return s && s->mValue.w >= 1.0f;
}

// Offsets: screen faders at 0 and 80, colour-effect faders at 160 and 224, then 288, 368 and 448.
// The block is zeroed first, so gaps and missing faders read as zeros.
void sAppFade::saveState(u8* out) const {
  std::memset(out, 0, STATE_SIZE);
  for (s32 d = 0; d < 2; ++d) {
    if (mpScrnFader[d]) mpScrnFader[d]->saveRecord(out + 80 * d);
    if (mpColorEffectFader[d]) mpColorEffectFader[d]->saveState(out + 160 + 64 * d);
  }
  if (mpBgFader) mpBgFader->saveRecord(out + 288);
  if (mpEvFader) mpEvFader->saveRecord(out + 368);
  if (mpBokehFader) mpBokehFader->saveState(out + 448);
}

bool sAppFade::loadState(const u8* in) {
  if (!checkState(in)) return false;
  for (s32 d = 0; d < 2; ++d) {
    if (mpScrnFader[d]) mpScrnFader[d]->loadRecord(in + 80 * d);
    if (mpColorEffectFader[d]) mpColorEffectFader[d]->loadRecord(in + 160 + 64 * d);
  }
  if (mpBgFader) mpBgFader->loadRecord(in + 288);
  if (mpEvFader) mpEvFader->loadRecord(in + 368);
  if (mpBokehFader) mpBokehFader->loadState(in + 448);
  return true;
}

// The part of a missing fader is not checked, which matches loadState, where it is skipped. The
// offsets here must stay equal to those in saveState and loadState.
bool sAppFade::checkState(const u8* in) const {
  if (!in) return false;
  // Every part is checked before any fader changes.
  for (s32 d = 0; d < 2; ++d) {
    if (mpScrnFader[d] && !mpScrnFader[d]->checkState(in + 80 * d)) return false;
    if (mpColorEffectFader[d] && !mpColorEffectFader[d]->checkState(in + 160 + 64 * d)) return false;
  }
  if (mpBgFader && !mpBgFader->checkRecord(in + 288)) return false;
  if (mpEvFader && !mpEvFader->checkRecord(in + 368)) return false;
  if (mpBokehFader && !mpBokehFader->checkState(in + 448)) return false;
  return true;
}
