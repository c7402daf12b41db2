#pragma once
// A shader package with the render scene's buffers and techniques, the
// systems a scene draw reads (render, shader, unit and camera systems) and a
// draw context in recording state.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/framework/sUnit.h"
#include "engine/model/sCamera.h"
#include "engine/render/cDraw.h"
#include "engine/render/rShader.h"
#include "engine/render/sRender.h"
#include "engine/render/sScene.h"
#include "engine/render/sShader.h"
#include "tests/engine/render/RenderTestEnvironment.h"
#include "tools/builders/MfxBuilder.h"

namespace kxtest {

// A member of `registers` 16-byte registers holding `floats` floats each
// (`elements` of them) at a float offset.
MfxMember sceneMember(const std::string& name, u32 offset, u32 registers = 1, u32 floats = 4, u32 elements = 0);

class SceneFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Builds the systems on a package; the scene is made after the shader system.
  void build(MfxBuilder& b, u32 sceneCapacity = 2048);
  static void addSceneObjects(MfxBuilder& b);
  // Builds the systems on a package of the scene's own objects alone.
  void buildWithSceneObjects() {
    MfxBuilder b;
    addSceneObjects(b);
    build(b);
  }
  // The unit system's passes of one frame, then the scene's sort.
  void frame() {
    units->update();
    units->updateSecond();
    units->updateThird();
    scene->update();
  }

  // Puts a unit into move line 0, active, drawn in draw mode 1.
  template <class T>
  T* add(T* unit) {
    units->addUnit(0, unit, 0);
    unit->setBeFlag(cUnit::STATE_ACTIVE);
    unit->setDrawMode(1);
    return unit;
  }
  // Float i of the buffer the context holds for `buffer`.
  const f32* slot(const char* buffer) const {
    return static_cast<const f32*>(draw.getSlot(shader->getHandle(buffer)).value);
  }
  // The program a draw would use now: the selected technique's.
  const nDraw::Program* selectedProgram();
  const nDraw::Program* program(const char* set, const char* technique) const {
    const u32 h = shader->getHandle(set);
    return shader->getProgram(h, u32(shader->getTechniqueIndex(h, technique)));
  }

  std::vector<u8> file;
  rShader package;
  sRender* render = nullptr;
  sShader* shader = nullptr;
  sUnit* units = nullptr;
  sCamera* camera = nullptr;
  sScene* scene = nullptr;
  std::vector<cDraw::Tag> tags;
  cDraw draw;
  bool built = false;
};

}  // namespace kxtest
