#pragma once
// Layout data for the script tests, written below a native folder: a camera
// list of still cuts, camera list info whose index i plays cut i % cuts with
// play type 0, and layout timelines whose "Layout" unit takes them, its
// camera drawn and moving and its first ornaments moving (their Draw is
// left to the layout's own fades).
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/KxStream.h"
#include "engine/framework/rScheduler.h"
#include "engine/model/rCameraList.h"
#include "game/character/rCameraListInfo.h"
#include "game/character/uAppLayout.h"
#include "game/framework/sAppUnit.h"
#include "tools/builders/LcmBuilder.h"
#include "tools/builders/SdlBuilder.h"

namespace kxtest {

struct SceneLayoutFiles {
  static constexpr u32 kCuts = 8;
  static constexpr u32 kIndices = 64;

  static bool writeFile(const std::string& path, const std::string& bytes) {
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    return bool(out);
  }

  // Every cut `cutFrames` long, the eye at (0, 100, -500 - 10 c).
  static bool writeCameras(const std::string& native, u32 cutFrames) {
    LcmBuilder lcm;
    for (u32 c = 0; c < kCuts; ++c) {
      LcmCut cut;
      cut.frameCount = cutFrames;
      cut.eye.format = 3;
      cut.eye.keys = {{{0.0f, 100.0f, -500.0f - 10.0f * f32(c), 0}, 0}};
      cut.target.format = 3;
      cut.target.keys = {{{0.0f, 100.0f, 0.0f, 0}, 0}};
      cut.fov.format = 2;
      cut.fov.base = 40.0f;
      lcm.cuts.push_back(cut);
    }
    const std::vector<u8> bytes = lcm.build();
    if (!writeFile(native + "/camera/cam.lcm", std::string(bytes.begin(), bytes.end()))) return false;
    rCameraListInfo info;
    for (u32 i = 0; i < kIndices; ++i) info.addInfo(i % kCuts, 0);
    KxMemoryStream out(0, KxMemoryStream::OWNED, nullptr);
    if (!info.save(&out)) return false;
    return writeFile(native + "/camera/info.cli", std::string(static_cast<const char*>(out.getBuffer()), out.getPosition()));
  }

  // "layout\l<n>": the layout of type 0 with the camera list and its info,
  // ornaments 0 to movingOrnaments - 1 moving.
  static bool writeLayout(const std::string& native, s32 layoutNo, u32 movingOrnaments) {
    using R = rScheduler;
    SdlBuilder b;
    b.setFrameCount(10);
    const u32 layout = b.addTrack(R::TRACK_UNIT, "Layout", sAppUnit::LINE_LAYOUT, uAppLayout::DTI.getId());
    const u32 type = b.addTrack(R::TRACK_S32, "mType", layout);
    b.addValueKey<s32>(type, 0, R::KEY_CONSTANT, 0);
    const u32 info = b.addTrack(R::TRACK_RESOURCE, "mpCameraIndexInfo", layout);
    b.addResourceKey(info, 0, rCameraListInfo::DTI.getId(), "camera\\info");
    auto flag = [&](u32 unit, const char* name) {
      const u32 t = b.addTrack(R::TRACK_BOOL, name, unit);
      b.addValueKey<u8>(t, 0, R::KEY_CONSTANT, 1);
    };
    const u32 camera = b.addTrack(R::TRACK_SUB_OBJECT, "mpCamera", layout, 0);
    flag(camera, "Draw");
    flag(camera, "Move");
    const u32 list = b.addTrack(R::TRACK_RESOURCE, "mpCameraList", camera);
    b.addResourceKey(list, 0, rCameraList::DTI.getId(), "camera\\cam");
    for (u32 i = 0; i < movingOrnaments; ++i) flag(b.addTrack(R::TRACK_SUB_OBJECT, "mpOrnament", layout, i), "Move");
    return writeFile(native + "/layout/l" + std::to_string(layoutNo) + ".sdl", b.build());
  }
};

}  // namespace kxtest
