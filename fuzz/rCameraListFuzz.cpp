// Any bytes given to the camera list reader load or fail cleanly: no crash,
// no overread, no hang, no leak. A refused file keeps nothing; a loaded one
// answers every cut, and every track and curve decodes at frames forward,
// backward and past its end inside its own key run, and a motion camera
// plays the list through the unit and camera systems for some frames,
// repeating and moving on from cut to cut.
#include <cstdlib>

#include "engine/core/KxStream.h"
#include "engine/model/rCameraList.h"
#include "engine/model/uMotionCamera.h"
#include "fuzz/rModelFuzzSystems.h"

namespace {

// Every third frame of the play starts the next of these rows.
struct Step {
  u32 cut;
  f32 frame, speed, roll, zoom;
  bool cutRepeat;
};
constexpr Step kSteps[] = {
    {0, 0.0f, 1.0f, 0.0f, 0.0f, false},   {1, 0.0f, 7.5f, 15.0f, -20.0f, false},
    {2, 3.25f, -2.0f, 0.0f, 10.0f, true}, {0, 1e9f, 1.0f, 90.0f, 0.0f, false},
    {3, 0.5f, 0.25f, 0.0f, 200.0f, true}, {255, 0.0f, 1e30f, -45.0f, -500.0f, false},
};

void playCamera(kxfuzz::ModelFuzzSystems& s, rCameraList* list) {
  auto* camera = new uMotionCamera;
  camera->setCameraList(list);
  camera->mRepeat = true;
  camera->mTrackPos = KxVector3(1, 2, 3);
  camera->mTrackTarget = KxVector3(-1, 0, 2);
  if (!s.units->addUnit(1, camera, 0)) {
    delete camera;
    return;
  }
  s.cameras->setViewportCamera(0, camera);
  for (const Step& step : kSteps) {
    camera->mCut = step.cut;
    camera->mFrame = step.frame;
    camera->mSpeed = step.speed;
    camera->mRoll = step.roll;
    camera->mZoom = step.zoom;
    camera->mCutRepeat = step.cutRepeat;
    for (int i = 0; i < 3; ++i) {
      s.frame();
      (void)camera->getCutFrameNum();
    }
  }
  s.cameras->setViewportCamera(0, nullptr);
  s.retire(camera);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size) {
  if (size > (16u << 20)) return 0;
  kxfuzz::ModelFuzzSystems& systems = kxfuzz::ModelFuzzSystems::get();
  KxMemoryStream in(const_cast<u8*>(data), u32(size), KxMemoryStream::READABLE);
  auto* loaded = new rCameraList;
  rCameraList& list = *loaded;
  if (!list.load(&in)) {
    if (list.getCutNum() || list.hasImage() || list.getCut(0)) std::abort();  // nothing kept
    loaded->release();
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
  playCamera(systems, loaded);
  loaded->release();
  return 0;
}
