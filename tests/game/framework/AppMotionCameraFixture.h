#pragma once
// The game's motion camera on the stepped main system: its four tables
// written below a resource root of the test's own, a camera list made with
// the camera-list builder, and a scene whose character stands on a model
// made with the model builder, its joint number 4 at a known place.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/KxStream.h"
#include "engine/core/NativeFileSystem.h"
#include "engine/model/rCameraList.h"
#include "engine/model/rModel.h"
#include "game/character/uCharacter.h"
#include "game/character/uScene.h"
#include "game/framework/uAppMotionCamera.h"
#include "tests/game/framework/AppEffectFixture.h"
#include "tests/game/framework/RecordingAppResource.h"
#include "tests/support/KxTestFileRoot.h"
#include "tools/builders/AppParamTables.h"
#include "tools/builders/LcmBuilder.h"
#include "tools/builders/ModBuilder.h"

class AppMotionCameraTest : public AppEffectSystemsTest {
 protected:
  static constexpr s32 kCharacterId = 7;
  // Where the character's joint number 4 stands (the unit at the origin).
  static constexpr f32 kJointX = 10.0f, kJointY = 150.0f, kJointZ = 20.0f;

  void SetUp() override {
    MainSystemTest::SetUp();
    nativeSetResourceRoot(mRoot.path().c_str());
    mpResources = new RecordingAppResource;
    startEffectSystems();
  }
  void TearDown() override {
    stopEffectSystems();
    for (cResource* r : mHeld) r->release();
    mHeld.clear();
    delete mpResources;
    nativeSetResourceRoot(nullptr);
    MainSystemTest::TearDown();
  }

  bool writeTable(const std::string& className, const AppParamTables::Rows& rows) {
    return AppParamTables::writeFile(mRoot.path() + "/nativeIOS", className, rows);
  }
  // One row in each table.
  void writeTables() {
    ASSERT_TRUE(writeTable("APP_PARAM_CAMERA_ZOOM",
                           {{{"fov", "20"}, {"target_x", "100"}, {"target_y", "50"}, {"target_z", "-30"}}}));
    ASSERT_TRUE(writeTable("APP_PARAM_CAMERA_TARGET", {{{"target_x", "-40"}, {"target_y", "80"}, {"target_z", "5"}}}));
    ASSERT_TRUE(writeTable("APP_PARAM_CAMERA_ZOOM_OFFS", {{{"fov", "25"},
                                                          {"offs_x", "1"},
                                                          {"offs_y", "2"},
                                                          {"offs_z", "3"},
                                                          {"frame", "20"},
                                                          {"type", "1"}}}));
    ASSERT_TRUE(writeTable("APP_PARAM_CAMERA_LOOK_UP",
                           {{{"offs_x", "0"}, {"offs_y", "30"}, {"offs_z", "0"}, {"frame", "10"}, {"type", "1"}}}));
  }

  template <class T>
  T* add(T* unit, u32 line = sAppUnit::LINE_CAMERA) {
    EXPECT_TRUE(mpUnits->addUnit(unit, line, 0));
    return unit;
  }

  template <class R>
  R* load(const std::vector<u8>& bytes, const char* path) {
    KxMemoryStream in(const_cast<u8*>(bytes.data()), u32(bytes.size()), KxMemoryStream::READABLE);
    auto* r = kxCast<R>(mpResources->loadFromStream(&in, &R::DTI, path, 2));
    if (r) mHeld.push_back(r);
    return r;
  }

  // Still cuts: the eye at (0, 100, -500) looking at (0, 100, 0) with a field
  // of view of 40, or as the cut says.
  static kxtest::LcmCut stillCut(u32 frames, KxVector3 eye = {0, 100, -500}, KxVector3 target = {0, 100, 0},
                                 f32 fov = 40.0f) {
    kxtest::LcmCut cut;
    cut.frameCount = frames;
    cut.eye.format = 3;
    cut.eye.keys = {{{eye.x, eye.y, eye.z, 0}, 0}};
    cut.target.format = 3;
    cut.target.keys = {{{target.x, target.y, target.z, 0}, 0}};
    cut.fov.format = 2;
    cut.fov.base = fov;
    return cut;
  }
  rCameraList* cameraList(const std::vector<kxtest::LcmCut>& cuts) {
    kxtest::LcmBuilder b;
    for (const kxtest::LcmCut& c : cuts) b.cuts.push_back(c);
    return load<rCameraList>(b.build(), "camera\\app");
  }

  // A model of two joints, number 0 at the unit and number 4 at the joint's
  // place; with `withJoint4` false the second joint is number 5.
  rModel* characterModel(bool withJoint4 = true) {
    kxtest::ModBuilder mod;
    kxtest::ModJoint root;
    root.number = 0;
    kxtest::ModJoint head;
    head.number = withJoint4 ? 4 : 5;
    head.parent = 0;
    head.offset = {kJointX, kJointY, kJointZ};
    head.local[12] = kJointX;
    head.local[13] = kJointY;
    head.local[14] = kJointZ;
    mod.joints = {root, head};
    return load<rModel>(mod.build(), withJoint4 ? "model\\chr" : "model\\chr5");
  }
  // The scene on the layout line with the character in slot 0.
  uCharacter* placeCharacter(rModel* model) {
    uScene* scene = mpUnits->createScene(0);
    EXPECT_NE(scene, nullptr);
    auto* character = new uCharacter(kCharacterId, kCharacterId);
    character->setModel(model);
    EXPECT_TRUE(mpUnits->addUnit(character, sAppUnit::LINE_CHARACTER, 0));
    if (scene) scene->setCharacterSlot(0, character);
    return character;
  }

  KxTestFileRoot mRoot;
  RecordingAppResource* mpResources = nullptr;
  std::vector<cResource*> mHeld;
};

inline void expectNear(const KxVector3& a, const KxVector3& b, f32 tolerance = 1e-3f) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}
