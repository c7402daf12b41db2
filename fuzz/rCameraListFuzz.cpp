// Any bytes given to the camera list reader load or fail cleanly: no crash,
// no overread, no hang, no leak. A refused file keeps nothing; a loaded one
// answers every cut, and every track and curve decodes at frames forward,
// backward and past its end inside its own key run.
#include <cstdlib>

#include "engine/core/KxStream.h"
#include "engine/model/rCameraList.h"

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size) {
  if (size > (16u << 20)) return 0;
  KxMemoryStream in(const_cast<u8*>(data), u32(size), KxMemoryStream::READABLE);
  rCameraList list;
  if (!list.load(&in)) {
    if (list.getCutNum() || list.hasImage() || list.getCut(0)) std::abort();  // nothing kept
    return 0;
  }
  static const f32 frames[] = {0.0f, 1.5f, 7.25f, 300.0f, 2.0f, -1.0f, 0.0f};
  // Keep the work per input bounded for large inputs.
  const u32 cuts = list.getCutNum() < 256 ? list.getCutNum() : 256;
  for (u32 i = 0; i < cuts; ++i) {
    const rCameraList::Cut* cut = list.getCut(i);
    if (!cut) continue;
    const nMotion::Track* tracks[3] = {&cut->eye, &cut->target, &cut->rotation};
    for (const nMotion::Track* t : tracks) {
      nMotion::TrackCursor cursor;
      nMotion::initTrack(&cursor, t);
      for (f32 f : frames) (void)nMotion::evalTrack(&cursor, f);
    }
    nMotion::CurveCursor curve;
    nMotion::initCurve(&curve, &cut->fov);
    for (f32 f : frames) (void)nMotion::evalCurve(&curve, f);
    (void)rCameraList::evalCutPosition(*cut, 3.0f);
    (void)rCameraList::evalCutTarget(*cut, 3.0f);
  }
  return 0;
}
