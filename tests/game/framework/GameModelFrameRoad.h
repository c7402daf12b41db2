#pragma once
// Model pictures on the game's main system: squares facing a free camera at
// the origin that looks along +Z, loaded through the resource manager from
// the test's own root, and released before the main system ends.
#include <string>
#include <vector>

#include "engine/core/KxStream.h"
#include "engine/core/sResource.h"
#include "engine/framework/sUnit.h"
#include "engine/model/rModel.h"
#include "engine/model/uBaseModel.h"
#include "engine/model/uCamera.h"
#include "engine/render/nDrawInputLayout.h"
#include "engine/render/sRender.h"
#include "engine/render/sShader.h"
#include "game/framework/sAppCamera.h"
#include "game/framework/sAppUnit.h"
#include "tests/game/framework/PackagedGameMainFixture.h"
#include "tools/builders/ModBuilder.h"
#include "tools/builders/MrlBuilder.h"

namespace kxtest {

class GameModelFrameRoad : public PackagedGameMainTest {
 protected:
  void TearDown() override {
    for (rModel* m : models) m->release();
    models.clear();
    PackagedGameMainTest::TearDown();
  }

  // The material "surface" of model `name`: an emissive colour and a diffuse grey.
  void writeFlatMaterial(const char* name, const u8 colour[3], f32 diffuse = 0.0f) {
    const sShader* shader = sShader::get();
    MrlBuilder f;
    f.setIdentity(shader->getIdentity());
    f.addMaterial(
        MrlBuilder::flatColour("surface", shader->getConstantBufferSize(shader->getHandle("CBMaterial")), colour, diffuse));
    const std::vector<u8> mrl = f.build();
    EXPECT_TRUE(root.write(std::string("nativeIOS/model/") + name + ".mrl", std::string(mrl.begin(), mrl.end())));
  }

  // A square of half size `half` facing the camera, loaded as "model\<name>";
  // `shape` may change its vertices first (the stride is the layout's).
  template <class Shape>
  rModel* loadSquare(const char* name, f32 half, Shape shape) {
    const sShader* shader = sShader::get();
    const nDraw::InputLayout* layout = shader->getInputLayout(shader->getHandle("IAMaterialNonSkin"));
    EXPECT_NE(layout, nullptr);
    if (!layout) return nullptr;
    const u32 stride = layout->getStride();
    ModBuilder mod = ModBuilder::square("surface", half, stride);
    shape(mod, stride);
    const std::vector<u8> bytes = mod.build();
    KxMemoryStream stream(const_cast<u8*>(bytes.data()), u32(bytes.size()), KxMemoryStream::READABLE);
    const std::string path = std::string("model\\") + name;
    auto* model = static_cast<rModel*>(sResource::get()->loadFromStream(&stream, &rModel::DTI, path.c_str(), 2));
    EXPECT_NE(model, nullptr);
    if (model) models.push_back(model);
    return model;
  }
  rModel* loadSquare(const char* name, f32 half) {
    return loadSquare(name, half, [](ModBuilder&, u32) {});
  }

  // A square in a flat material of its own.
  rModel* loadFlatSquare(const char* name, const u8 colour[3], f32 half, f32 diffuse = 0.0f) {
    writeFlatMaterial(name, colour, diffuse);
    return loadSquare(name, half);
  }

  // Puts a model unit at depth z on the drawn view.
  template <class T = uBaseModel>
  T* place(rModel* model, f32 z, u32 view = 1, T* u = new T) {
    u->setModel(model);
    u->mPos = KxVector3(0, 0, z);
    u->setDrawMode(1);
    u->setDrawView(view);
    EXPECT_TRUE(sUnit::get()->addUnit(20, u, 1ull << sAppUnit::GROUP_STATIC));
    return u;
  }

  // The free camera in viewport 0, the GUI view off, over the background.
  void lookAlongZ(const u8 background[3]) {
    camera = new uFreeCamera;
    camera->mCameraPos = KxVector3(0, 0, 0);
    camera->mTargetPos = KxVector3(0, 0, 100);
    ASSERT_TRUE(sUnit::get()->addUnit(8, camera, 1ull << sAppUnit::GROUP_STATIC));
    sAppCamera* cameras = mpMain->getCamera();
    cameras->setViewportCamera(0, camera);
    // The 3D view only: the GUI view's anti-aliasing pass would swap the colours back.
    cameras->setViewportEnable(2, false);
    cameras->mBGColor = KxColor(background[0], background[1], background[2], 255);
  }
  // As lookAlongZ, with the picture taken straight from the scene: no
  // combined filter, no anti-aliasing.
  void lookAlongZUnfiltered(const u8 background[3]) {
    lookAlongZ(background);
    sRender* render = mpMain->getRender();
    render->setSceneCombineFilter(false);
    render->setPropertyBool("mEnableFXAA", false);
  }

  std::vector<rModel*> models;
  uFreeCamera* camera = nullptr;
};

}  // namespace kxtest
