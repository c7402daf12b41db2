// Any bytes given to the directional-set reader load or fail cleanly; a
// loaded set gives a number for any id and angle, and placed voices that
// name its ids, around a turned listener, compute their gains through it.
#include <cmath>
#include <cstdlib>

#include "engine/sound/rSoundDirectionalSet.h"
#include "fuzz/SoundFuzzRoad.h"

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size) {
  if (size > (1u << 20)) return 0;
  kxfuzz::SoundRoad& road = kxfuzz::SoundRoad::get();
  rSoundDirectionalSet* set = kxfuzz::loadSoundResource<rSoundDirectionalSet>(data, size);
  if (!set) return 0;
  s32 firstId = 0;
  for (u32 i = 0; i < set->getEntryNum(); ++i) {
    const u32 id = set->getEntry(i)->id;
    if (i == 0) firstId = s32(id);
    for (f32 x : {0.0f, 0.25f, 1.0f, 2.0f, -1.0f, NAN}) {
      const f32 v = set->evaluate(id, x);
      (void)v;
    }
  }
  bool moderate = true;
  for (u32 i = 0; i < set->getShapeNum(); ++i) {
    const rSoundDirectionalSet::Shape* shape = set->getShape(i);
    moderate = moderate && kxfuzz::SoundRoad::moderateFloats(&shape->value0, 2) &&
               (!shape->pPoints || kxfuzz::SoundRoad::moderateFloats(&shape->pPoints->x, u64(shape->pointNum) * 2));
  }
  road.sound()->setSoundDirectionalSet(set);
  set->release();
  road.playPlaced(-100, -100, 0, moderate);
  road.playPlaced(-100, -100, firstId, moderate);
  road.sound()->setSoundDirectionalSet(nullptr);
  return 0;
}
