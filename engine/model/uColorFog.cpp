#include "engine/model/uColorFog.h"

#include "engine/core/KxPropertyList.h"
#include "engine/framework/sUnit.h"

KX_DEFINE_DTI(uColorFog, cUnit, 0);

uColorFog::~uColorFog() {
  if (uFog* fog = mpFog.get()) fog->kill();
  mpFog = nullptr;
}

void uColorFog::registerProperties(KxPropertyList* list) {
  cUnit::registerProperties(list);
  list->addField<KX_PROP_F32>("mDensity", this, &mDensity);
  list->addField<KX_PROP_F32>("mStart", this, &mStart);
  list->addField<KX_PROP_F32>("mEnd", this, &mEnd);
  list->addField<KX_PROP_COLOR>("mColor", this, &mColor);
  list->addAccessor<KX_PROP_CLASSREF>("mpFog", this, &uColorFog::getFogObject, &uColorFog::setFogObject,
                                      KX_PROP_REFERENCE | KX_PROP_NO_SAVE);
}

void uColorFog::setup() {
  cUnit::setup();
  auto* fog = static_cast<uFog*>(uFog::DTI.newInstance());
  if (!fog) return;
  fog->setMove(false);
  fog->setDraw(false);
  // The game hub's addUnit (line, groups) is the unit system's: the fog
  // stays through screen changes until this unit kills it.
  sUnit* units = sUnit::get();
  if (!units || !units->addUnit(FOG_LINE, fog, FOG_GROUPS)) {
    delete fog;
    return;
  }
  mpFog = fog;
}

void uColorFog::moveSecond() {
  uFog* fog = mpFog.get();
  if (!fog) return;
  const bool active = getBeFlag() == STATE_ACTIVE;
  const u32 flags = getFlags();
  fog->setMove(active && (flags & FLAG_MOVE));
  fog->setDraw(active && (flags & FLAG_DRAW) && (flags & FLAG_SHOWN));
  fog->mStart = mStart;
  fog->mEnd = mEnd;
  fog->mDensity = mDensity * DENSITY_SCALE;
  fog->mColor = mColor;
}
