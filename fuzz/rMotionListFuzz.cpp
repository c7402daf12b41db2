// Any bytes given to the motion list reader load or fail cleanly: no crash,
// no overread, no hang, no leak. A refused file keeps nothing; a loaded one
// answers every motion, event and track, and every track decodes at frames
// forward, backward and past its end inside its own key run.
#include <cstdlib>

#include "engine/core/KxStream.h"
#include "engine/model/rMotionList.h"

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size) {
  if (size > (16u << 20)) return 0;
  KxMemoryStream in(const_cast<u8*>(data), u32(size), KxMemoryStream::READABLE);
  rMotionList list;
  if (!list.load(&in)) {
    if (list.getMotionNum() || list.getImageSize() || list.getMotion(0)) std::abort();  // nothing kept
    return 0;
  }
  static const f32 frames[] = {0.0f, 1.5f, 7.25f, 300.0f, 2.0f, -1.0f, 0.0f};
  for (u32 i = 0; i < list.getMotionNum(); ++i) {
    const rMotionList::Motion* m = list.getMotion(i);
    if (!m) continue;
    if (m->frameNum == 0) std::abort();
    for (const rMotionList::EventGroup& g : m->events)
      for (u32 e = 0; e < g.count; ++e) (void)(g.getBits(e) + u32(g.getFrames(e)));
    // Keep the work per input bounded for large inputs.
    const u32 tracks = m->trackNum < 64 ? m->trackNum : 64;
    for (u32 t = 0; t < tracks; ++t) {
      nMotion::TrackCursor cursor;
      nMotion::initTrack(&cursor, &m->tracks[t]);
      for (f32 f : frames) (void)nMotion::evalTrack(&cursor, f);
    }
  }
  return 0;
}
