#pragma once
// The systems the model, motion list and camera list fuzz targets play their
// inputs on: a stepped clock, the main system, a unit system whose move lines
// run on the calling thread, the camera system, and a render system whose
// command memory a frame's draw records into. There is no device: nothing
// recorded executes, so no GL context is needed. Header only, made once per
// process.
#include <cstdlib>
#include <vector>

#include "engine/constraint/uConstraint.h"
#include "engine/core/KxPropertyList.h"
#include "engine/core/KxStream.h"
#include "engine/core/NativeThread.h"
#include "engine/core/NativeTime.h"
#include "engine/framework/sMain.h"
#include "engine/framework/sUnit.h"
#include "engine/model/rModel.h"
#include "engine/model/rMotionList.h"
#include "engine/model/sCamera.h"
#include "engine/model/uCamera.h"
#include "engine/model/uModel.h"
#include "engine/render/cDraw.h"
#include "engine/render/sRender.h"
#include "tools/builders/ModBuilder.h"

namespace kxfuzz {

struct ModelFuzzSystems {
  static constexpr u64 kTicks = 1000000000u;

  sMain* main = nullptr;
  sUnit* units = nullptr;
  sCamera* cameras = nullptr;
  sRender* render = nullptr;
  std::vector<cDraw::Tag> tags = std::vector<cDraw::Tag>(4096);

  static ModelFuzzSystems& get() {
    static ModelFuzzSystems* const s = [] {
      auto* s = new ModelFuzzSystems;
      s->start();
      return s;
    }();
    return *s;
  }

  void start() {
    nativeSetManualClock(true, kTicks);
    nativeStepClock(kTicks);
    if (!nativeIsMainThreadRegistered()) nativeRegisterMainThread();
    main = new sMain;
    main->setMainLoopThread(s32(nativeGetCurrentThreadId()));
    render = new sRender;
    units = new sUnit;
    for (u32 i = 0; i < sUnit::MOVE_LINE_MAX; ++i) units->getMoveLine(i)->setParallel(false);
    cameras = new sCamera;
    // The clock's first frame hands out no time.
    frame();
  }

  // One game frame: the clock moves a thirtieth of a second, the units move
  // in their three passes and the camera system takes its cameras' matrices.
  void frame() {
    nativeStepClock(kTicks / 30);
    main->signalFrame();
    main->update();
    units->update();
    units->updateSecond();
    units->updateThird();
    cameras->update();
  }

  // The unit system's draw of one frame, looking down -Z from 50 along +Z,
  // in the primary scene's branch.
  void draw() {
    render->beginFrame();
    cDraw d;
    d.begin(tags.data(), u32(tags.size()));
    d.setViewMask(1);
    uFreeCamera eye;
    eye.mCameraPos = {0, 0, 50};
    eye.mTargetPos = {0, 0, 0};
    eye.mNearPlane = 1.0f;
    eye.mFarPlane = 10000.0f;
    eye.mFov = 45.0f;
    eye.mAspect = 1.5f;
    d.setViewProjection(eye.getViewMatrix(), eye.getProjectionMatrix(), KxRect(0, 0, 480, 320), 1.0f);
    d.beginBranch(1, "Primary Scene");
    d.setLayer(2);
    units->draw(&d);
    d.endBranch();
  }

  // Kills the unit and runs the frames that take it out and delete it, then
  // deletes the device objects it let go: no frame ever executes here, so the
  // render system would keep them for good. The first sync moves the frames
  // past the one that drew them, the second deletes them, so that each input
  // frees what it made.
  void retire(cUnit* unit) {
    unit->kill();
    frame();
    frame();
    render->syncResources();
    render->syncResources();
  }
};

// Plays a model unit of `model` with `list` in slot 0 through the frame road:
// the motions 0 to 3 on the first four layers with the attributes that take
// the blending's other ways (additive, override, mirrored, root motion),
// then a cross-fade into motion 4 played backwards, the world matrices of
// each frame, a recorded draw (the skin palettes) and the joint lookups.
// Takes over the caller's reference on `model`; `list` stays the caller's.
inline void playModel(ModelFuzzSystems& s, rModel* model, rMotionList* list) {
  using M = uModel::Motion;
  auto* u = new uModel;
  u->setModel(model);
  model->release();
  u->setMotionList(list, 0);
  u->setDrawMode(1);
  u->mMotionCalcFlag |= uModel::CALC_CONSTRAINTS;
  if (!s.units->addUnit(0, u, 0)) {
    delete u;
    return;
  }
  static const u32 attrs[4] = {M::ATTR_ROOT_VELOCITY, M::ATTR_ADDITIVE | M::ATTR_MIRROR, M::ATTR_OVERRIDE,
                               M::ATTR_ABSOLUTE_ROOT | M::ATTR_WHOLE_FRAMES | M::ATTR_MIRROR_ROOT};
  static const f32 speeds[4] = {1.0f, 0.5f, 1.5f, -1.0f};
  for (u32 layer = 0; layer < 4; ++layer) u->setMotion(layer, layer, attrs[layer], 0.0f, 0.0f, speeds[layer]);
  for (int i = 0; i < 4; ++i) s.frame();
  s.draw();
  u->setMainMotion(4, M::ATTR_NO_LOOP | M::ATTR_SCALE_TRACKS, 3.0f, 1e6f, -2.0f);
  for (int i = 0; i < 4; ++i) s.frame();
  s.draw();
  for (u32 layer = 0; layer < 4; ++layer)
    if (const M* m = u->getMotion(layer))
      for (u32 g = 0; g < rMotionList::EVENT_GROUPS; ++g) (void)m->getSequence(g, -1, s32(m->mFrameMax) + 1);
  for (s32 no = -1; no <= 256; ++no) (void)u->getJointMatrix(no);
  u->updateLocalFromWorld();
  u->updateWorldMatrixEx(uModel::UPDATE_NEEDED_ONLY);
  s.retire(u);
}

// A model of joints numbered 0-7, each under the one before: the chain the
// constraint targets hang on. Holds one reference, the caller's.
inline rModel* chainJointModel() {
  kxtest::ModBuilder m;
  for (u8 j = 0; j < 8; ++j) {
    kxtest::ModJoint joint;
    joint.number = j;
    joint.parent = j ? u8(j - 1) : u8(255);
    joint.offset = {0, 1, 0};
    joint.local[13] = 1;
    m.joints.push_back(joint);
  }
  const std::vector<u8> bytes = m.build();
  KxMemoryStream in(const_cast<u8*>(bytes.data()), u32(bytes.size()), KxMemoryStream::READABLE);
  auto* model = new rModel;
  if (!model->load(&in)) std::abort();
  return model;
}

// A model unit of `model` in move line 0 and the constraint `cns` in line 1
// on it, given `res` through its resource property `resProperty` first, as
// data would. Null when that property is missing or does not take `res`.
// The caller's reference on `model` stays the caller's.
inline uModel* constrainedModel(ModelFuzzSystems& s, rModel* model, uConstraint* cns, const char* resProperty,
                                cResource* res) {
  model->addRef();
  auto* u = new uModel;
  u->setModel(model);
  model->release();
  if (!s.units->addUnit(0, u, 0) || !s.units->addUnit(1, cns, 0)) std::abort();
  KxPropertyList list;
  cns->registerProperties(&list);
  KxProperty* p = list.findProperty(resProperty);
  if (!p) return nullptr;
  p->callSetter<cResource*>(res);
  if (cns->getResource() != res) return nullptr;
  cns->setModel(u);
  return u;
}

}  // namespace kxfuzz
