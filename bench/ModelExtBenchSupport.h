#pragma once
// The evidence model the paint and pick benchmarks work on: a GL view, the
// main and render systems, the engine's shader package, and a model of the
// builder's bytes in one decal material, loaded through a resource manager.
#include <string>
#include <vector>

#include "bench/KxBenchEngine.h"
#include "engine/core/KxStream.h"
#include "engine/core/sResource.h"
#include "engine/framework/sMain.h"
#include "engine/model/rModel.h"
#include "engine/render/nDrawInputLayout.h"
#include "engine/render/rMaterial.h"
#include "engine/render/rShader.h"
#include "engine/render/sRender.h"
#include "engine/render/sShader.h"
#include "game/investigation/uModelExt.h"
#include "platform/ios/iOSGLView.h"
#include "tools/builders/ModBuilder.h"
#include "tools/builders/MrlBuilder.h"
#include "tools/shaders/ShaderPackage.h"

namespace kxbench {

struct ModelExtBenchSetup {
  iOSGLView view;
  sMain* main = nullptr;
  sRender* render = nullptr;
  rShader package;
  sShader* shader = nullptr;
  sResource* resources = nullptr;
  rModel* model = nullptr;
  std::string error;

  bool start() {
    startEngine();
    if (!view.create(480, 320)) {
      error = "no GL context";
      return false;
    }
    main = new sMain;
    render = new sRender;
    std::vector<u8> bytes;
    if (!kxtools::shaderPackageBytes(&bytes, &error) || !package.loadImage(bytes.data(), bytes.size())) return false;
    shader = new sShader;
    shader->setup(&package);
    resources = new sResource;
    return true;
  }

  u32 stride() const { return shader->getInputLayout(shader->getHandle("IAMaterialNonSkin"))->getStride(); }

  // The material file first, under the model's path, so that the model's
  // set-up finds it loaded.
  bool loadModel(kxtest::ModBuilder& mod, const char* path) {
    kxtest::MrlBuilder f;
    f.setIdentity(shader->getIdentity());
    const u8 grey[3] = {128, 128, 128};
    kxtest::MrlMaterial m =
        kxtest::MrlBuilder::flatColour(mod.materials[0], shader->getConstantBufferSize(shader->getHandle("CBMaterial")), grey);
    m.className = "nDraw::MaterialNonSkinDecalVCExt";
    f.addMaterial(m);
    std::vector<u8> mrl = f.build();
    KxMemoryStream ms(mrl.data(), u32(mrl.size()), KxMemoryStream::READABLE);
    if (!resources->loadFromStream(&ms, &rMaterial::DTI, path, 2)) {
      error = "material refused";
      return false;
    }
    std::vector<u8> bytes = mod.build();
    KxMemoryStream in(bytes.data(), u32(bytes.size()), KxMemoryStream::READABLE);
    model = static_cast<rModel*>(resources->loadFromStream(&in, &rModel::DTI, path, 2));
    render->getRing().drain();
    if (!model) error = "model refused";
    return model != nullptr;
  }
};

}  // namespace kxbench
