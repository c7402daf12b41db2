/*
 * Turns a fade record's angles and axis into a particle direction; both world slots start equal,
 * so neither particle state reads an unset vector.
 */
#include "engine/effect/generator/cParticleDirRecord.h"

#include "engine/effect/nEffectHelper.h"

void setupFadeDirection(cParticleDirRecord* record, const cFadeRecord& fade, const KxMatrix& m) {
  if (!record) return;
  const KxVector3 v = nEffectHelper::getEulerAxisVector(KxVector3(fade.angle[0], fade.angle[1], fade.angle[2]),
                                                        fade.rotationOrder(), fade.axisCode());
  record->local = KxVector3(v.x, v.y, v.z);
  record->world[0] = record->world[1] = m.transformNormal(v);
}
