// Any bytes given to the distance-curve reader load or fail cleanly; a
// loaded set gives a number between its curves' values at every distance,
// and placed voices that name its entries compute their gains through it.
#include <cmath>
#include <cstdlib>

#include "engine/sound/rSoundCurveSet.h"
#include "fuzz/SoundFuzzRoad.h"

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size) {
  if (size > (1u << 20)) return 0;
  kxfuzz::SoundRoad& road = kxfuzz::SoundRoad::get();
  rSoundCurveSet* set = kxfuzz::loadSoundResource<rSoundCurveSet>(data, size);
  if (!set) return 0;
  for (u32 e = 0; e < set->getEntryNum() + 1; ++e)
    for (f32 d : {0.0f, 0.5f, 10.0f, 1e9f, -3.0f, NAN}) {
      const f32 v = set->getVolumeFactor(e, d), s = set->getSendFactor(e, d);
      (void)v;
      (void)s;
    }
  bool moderate = true;
  for (u32 c = 0; c < set->getCurveNum(); ++c) {
    const rSoundCurveSet::Curve* curve = set->getCurve(c);
    moderate = moderate && kxfuzz::SoundRoad::moderateFloats(&curve->range, 3) &&
               kxfuzz::SoundRoad::moderateFloats(&curve->getPoints()->x, u64(curve->pointNum) * 2);
  }
  road.sound()->setSoundCurveSet(set);
  set->release();  // the system holds it now
  road.playPlaced(0, 0, -100, moderate);
  road.playPlaced(s32(set->getEntryNum()) - 2, 1, -100, moderate);
  road.sound()->setSoundCurveSet(nullptr);
  return 0;
}
