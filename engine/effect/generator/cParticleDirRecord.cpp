#include "engine/effect/generator/cParticleDirRecord.h"

#include "engine/effect/nEffectHelper.h"

void setupFadeDirection(cParticleDirRecord* record, const cFadeRecord& fade, const KxMatrix& m) {
  if (!record) return;
  const KxVector3 v = nEffectHelper::getEulerAxisVector(KxVector3(fade.angle[0], fade.angle[1], fade.angle[2]),
                                                        fade.rotationOrder(), fade.axisCode());
  record->local = KxVector3(v.x, v.y, v.z);
  const KxVector3 w(v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0],
                    v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1],
                    v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2]);
  record->world[0] = record->world[1] = w;
}
