#pragma once
// The scene on the stepped main system: the background, character and
// stage-position tables written below the test's resource root, layout
// timelines made with the timeline builder whose "Layout" unit takes a type,
// layout parameters and camera list info written by the engine's own
// serializer, and camera lists from the camera-list builder.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <string>
#include <vector>

#include "engine/collision/sCollision.h"
#include "engine/core/KxStream.h"
#include "engine/framework/rScheduler.h"
#include "game/character/rCameraListInfo.h"
#include "game/character/rLayoutParameter.h"
#include "game/character/uAppLayout.h"
#include "game/character/uScene.h"
#include "game/framework/sAppFlag.h"
#include "tests/game/framework/AppMotionCameraFixture.h"
#include "tools/builders/SdlBuilder.h"

class SceneTest : public AppMotionCameraTest {
 protected:
  static constexpr u32 kLayoutRows = 36;

  void SetUp() override {
    AppMotionCameraTest::SetUp();
    mpFlags = std::make_unique<sAppFlag>();
    mpCollision = std::make_unique<sCollision>();
    writeSceneTables();
  }
  void TearDown() override {
    AppMotionCameraTest::TearDown();
    mpCollision.reset();
    mpFlags.reset();
  }

  // Background row i: timeline "layout\l<i>", archive "archive\bg<i>";
  // character row n: "chr\c<n>" in "archive\chr<n>"; stage position p stands at (100 p, p, -p), faces 10 p degrees, scale 2.
  void writeSceneTables() {
    AppParamTables::Rows bg, chr, pos;
    for (u32 i = 0; i < kLayoutRows; ++i)
      bg.push_back({{"path", "layout\\l" + std::to_string(i)}, {"archive", "archive\\bg" + std::to_string(i)}});
    for (u32 n = 0; n < uScene::CHARACTER_ROW_NUM; ++n)
      chr.push_back({{"fileName", "c" + std::to_string(n)},
                     {"folderPath", "chr"},
                     {"archive", "archive\\chr" + std::to_string(n)}});
    for (u32 p = 0; p < 48; ++p)
      pos.push_back({{"x", std::to_string(p * 100)},
                     {"y", std::to_string(p)},
                     {"z", std::to_string(-s32(p))},
                     {"ang", std::to_string(p * 10)},
                     {"scale", "2"}});
    ASSERT_TRUE(writeTable("APP_PARAM_ID_BG", bg));
    ASSERT_TRUE(writeTable("APP_PARAM_ID_CHARACTER", chr));
    ASSERT_TRUE(writeTable("APP_PARAM_CHARACTER_POS", pos));
  }

  bool writeNative(const std::string& relative, const std::string& bytes) {
    return mRoot.write("nativeIOS/" + relative, bytes);
  }
  template <class R>
  static std::string written(R& resource) {
    KxMemoryStream out(0, KxMemoryStream::OWNED, nullptr);
    EXPECT_TRUE(resource.save(&out));
    return std::string(static_cast<const char*>(out.getBuffer()), out.getPosition());
  }

  // A layout timeline: the "Layout" unit (track 0) with its type, and the
  // resources it is given when their paths are not empty. Its camera takes
  // the camera list, and `extra` may add tracks of its own.
  struct LayoutData {
    s32 type = 0;
    std::string parameter;  // "lpm" path
    std::string info;       // "cli" path
    std::string cameraList; // "lcm" path
    std::string bgModel;    // "mod" path
    std::vector<std::string> ornamentModels;
    bool withLayoutUnit = true;
    // More tracks, given the builder and the layout unit's track.
    std::function<void(kxtest::SdlBuilder&, u32)> extra;
  };
  static std::string layoutTimeline(const LayoutData& d) {
    using R = rScheduler;
    kxtest::SdlBuilder b;
    b.setFrameCount(10);
    const u32 layout = d.withLayoutUnit ? b.addTrack(R::TRACK_UNIT, "Layout", sAppUnit::LINE_LAYOUT,
                                                     uAppLayout::DTI.getId())
                                        : b.addTrack(R::TRACK_UNIT, "Other", sAppUnit::LINE_LAYOUT,
                                                     uAppLayout::DTI.getId());
    const u32 type = b.addTrack(R::TRACK_S32, "mType", layout);
    b.addValueKey<s32>(type, 0, R::KEY_CONSTANT, d.type);
    auto resource = [&](const char* name, u32 parent, const KxDTI& cls, const std::string& path) {
      if (path.empty()) return;
      const u32 t = b.addTrack(R::TRACK_RESOURCE, name, parent);
      b.addResourceKey(t, 0, cls.getId(), path.c_str());
    };
    resource("mpLayoutParameter", layout, rLayoutParameter::DTI, d.parameter);
    resource("mpCameraIndexInfo", layout, rCameraListInfo::DTI, d.info);
    auto drawn = [&](const char* field, u32 element) {
      const u32 unit = b.addTrack(R::TRACK_SUB_OBJECT, field, layout, element);
      const u32 draw = b.addTrack(R::TRACK_BOOL, "Draw", unit);
      b.addValueKey<u8>(draw, 0, R::KEY_CONSTANT, 1);
      const u32 move = b.addTrack(R::TRACK_BOOL, "Move", unit);
      b.addValueKey<u8>(move, 0, R::KEY_CONSTANT, 1);
      return unit;
    };
    if (!d.cameraList.empty()) {
      const u32 camera = drawn("mpCamera", 0);
      resource("mpCameraList", camera, rCameraList::DTI, d.cameraList);
    }
    if (!d.bgModel.empty()) resource("mpModel", drawn("mpBg", 0), rModel::DTI, d.bgModel);
    for (u32 i = 0; i < d.ornamentModels.size(); ++i)
      resource("mpModel", drawn("mpOrnament", i), rModel::DTI, d.ornamentModels[i]);
    if (d.extra) d.extra(b, layout);
    return b.build();
  }
  bool writeLayout(s32 layoutNo, const LayoutData& d) {
    return writeNative("layout/l" + std::to_string(layoutNo) + ".sdl", layoutTimeline(d));
  }

  // The scene on the layout line, past its set-up.
  uScene* makeScene() {
    uScene* scene = mpUnits->createScene(0);
    EXPECT_NE(scene, nullptr);
    gameFrame();
    return scene;
  }
  // Frames until the scene's load ends; the background archive loads on the
  // loader thread, so the wait is bounded by time (20 s). The frames taken.
  u32 loadLayout(uScene* scene, s32 layoutNo) {
    scene->setLayoutNo(layoutNo, false);
    return framesUntil([&] { return scene->isLoadEnd(); });
  }
  template <class Done>
  u32 framesUntil(Done&& done, std::function<void()> each = {}) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    u32 frames = 0;
    while (!done() && std::chrono::steady_clock::now() < limit) {
      gameFrame();
      if (each) each();
      ++frames;
      if (frames > 8) std::this_thread::yield();
    }
    return frames;
  }

  std::unique_ptr<sAppFlag> mpFlags;
  std::unique_ptr<sCollision> mpCollision;
};
