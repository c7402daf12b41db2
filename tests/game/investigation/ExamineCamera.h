#pragma once
// The layout camera of an examination for tests: the game's motion camera
// playing a list of still cuts from the camera-list builder, made the camera
// system's current camera. Every cut looks from (0, 100, -500) along +z at
// (0, 100, 0) with a field of view of 40 degrees.
#include <array>
#include <vector>

#include "engine/core/KxStream.h"
#include "engine/model/rCameraList.h"
#include "game/framework/sAppCamera.h"
#include "game/framework/sAppUnit.h"
#include "game/framework/uAppMotionCamera.h"
#include "tools/builders/LcmBuilder.h"

namespace kxtest {

struct ExamineCamera {
  // Look limits: left, right, up, down (degrees).
  using Limits = std::array<u16, 4>;

  // A loaded list holding one reference, or null.
  static rCameraList* makeList(u32 cuts, u32 frames, Limits limits = {}) {
    LcmBuilder lcm;
    for (u32 c = 0; c < cuts; ++c) {
      LcmCut cut;
      cut.frameCount = frames;
      cut.panLimit = limits;
      cut.eye.format = 3;
      cut.eye.keys = {{{0.0f, 100.0f, -500.0f, 0}, 0}};
      cut.target.format = 3;
      cut.target.keys = {{{0.0f, 100.0f, 0.0f, 0}, 0}};
      cut.fov.format = 2;
      cut.fov.base = 40.0f;
      lcm.cuts.push_back(cut);
    }
    std::vector<u8> bytes = lcm.build();
    auto* list = new rCameraList;
    KxMemoryStream stream(bytes.data(), u32(bytes.size()), KxMemoryStream::READABLE);
    if (!list->load(&stream)) {
      list->release();
      return nullptr;
    }
    return list;
  }

  // On the game thread: the camera on the camera line, stopped at cut 0,
  // and current. The list's reference passes to the camera.
  static uAppMotionCamera* start(rCameraList* list) {
    auto* camera = new uAppMotionCamera;
    if (!sAppUnit::get()->addUnit(camera, sAppUnit::LINE_CAMERA, 0)) return nullptr;
    camera->setCameraList(list);
    if (list) list->release();
    camera->mSpeed = 0.0f;
    sAppCamera::get()->setCamera(camera);
    return camera;
  }
};

}  // namespace kxtest
