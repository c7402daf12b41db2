#pragma once
// The evidence model the paint and pick benchmarks work on: the drawing
// systems, and a model of the builder's bytes in one decal material, loaded
// through a resource manager.
#include <string>
#include <vector>

#include "bench/GUIBenchSupport.h"
#include "engine/core/KxStream.h"
#include "engine/core/sResource.h"
#include "engine/model/rModel.h"
#include "engine/render/nDrawInputLayout.h"
#include "engine/render/rMaterial.h"
#include "engine/render/sShader.h"
#include "game/investigation/uModelExt.h"
#include "tools/builders/ModBuilder.h"
#include "tools/builders/MrlBuilder.h"

namespace kxbench {

struct ModelExtBenchSetup : RenderBenchSetup {
  sResource* resources = nullptr;
  rModel* model = nullptr;

  bool start() {
    if (!startSystems()) return false;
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
