// The bundle's sample character on the game's main system: its file, as the
// bundle program wrote it with the engine's writer, loads through the
// resource manager from the built bundle with its model, motion list and
// action timelines; a character that plays its wave through the unit system
// shows the keyed motion, parts and event frame by frame, drawn on Mesa
// through the bundle's shader package.
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/NativeFileSystem.h"
#include "engine/core/sResource.h"
#include "engine/model/rModel.h"
#include "engine/model/rMotionList.h"
#include "engine/model/uCamera.h"
#include "engine/render/nDrawInputLayout.h"
#include "engine/render/sShader.h"
#include "game/framework/sAppArea.h"
#include "game/framework/sAppCamera.h"
#include "game/framework/sAppUnit.h"
#include "platform/ios/NativeBridge.h"
#include "tests/engine/render/FramePixelsTestSupport.h"
#include "tests/game/character/CharacterTestSupport.h"
#include "tests/support/GameMainFixture.h"
#include "tests/support/KxTestFileRoot.h"
#include "tests/support/QuietGameScreen.h"
#include "tools/bundle/KxCharacterSample.h"
#include "tools/bundle/KxModelSample.h"

namespace {

using namespace kxtest;

constexpr u8 kBackground[3] = {20, 40, 160};

class CharacterBundleRoadTest : public GameMainTest {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(kxParseCharacterSample(KxTestFileRoot::readFile(KX_DATA_FOLDER "/characters/actor.txt"), &sample,
                                       &error))
        << error;
    ASSERT_TRUE(kxParseModelSample(KxTestFileRoot::readFile(KX_DATA_FOLDER "/models/actor.txt"), &body, &error))
        << error;
    nativeSetResourceRoot(KX_BUNDLE_FOLDER);
    if (iOSGLView* view = gameGLView()) native::setDefaultViewSize(view->getWidth(), view->getHeight());
    GameMainTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(sShader::get()->isReady());
    sMobileSkeletonMain* main = mpMain;
    mpGame->run([main] { main->getArea()->changeArea(&aQuietGameScreen::DTI); });
  }
  void TearDown() override {
    if (resource) resource->release();
    GameMainTest::TearDown();
    nativeSetResourceRoot(nullptr);
    native::setDefaultViewSize(320, 480);
  }

  // Pixels of the picture within 4 of a material's colour.
  int count(const std::vector<u8>& px, const std::array<u8, 3>& c) const {
    int n = 0;
    for (size_t i = 0; i + 3 < px.size(); i += 4)
      n += std::abs(px[i] - c[0]) <= 4 && std::abs(px[i + 1] - c[1]) <= 4 && std::abs(px[i + 2] - c[2]) <= 4;
    return n;
  }
  std::array<u8, 3> colour(const char* name) const {
    for (const auto& m : body.materials)
      if (m.name == name) return m.colour;
    ADD_FAILURE() << "no material " << name;
    return {};
  }
  std::vector<u8> picture() {
    s32 h = 0;
    std::vector<u8> px = readBackBuffer(mpMain->getRender(), &width, &h);
    EXPECT_GT(width, 0);
    return px;
  }
  // How many columns lie between the outermost pixels of a colour.
  s32 span(const std::vector<u8>& px, const std::array<u8, 3>& c) const {
    s32 lo = width, hi = -1;
    for (size_t i = 0; i + 3 < px.size(); i += 4)
      if (std::abs(px[i] - c[0]) <= 4 && std::abs(px[i + 1] - c[1]) <= 4 && std::abs(px[i + 2] - c[2]) <= 4) {
        const s32 x = s32((i / 4) % size_t(width));
        lo = std::min(lo, x);
        hi = std::max(hi, x);
      }
    return hi - lo;
  }
  // Frames until the action's timeline has passed `f`, and one more, so that
  // the picture read next is of a frame past it.
  void runPast(uTestActor* actor, f32 f) {
    for (int i = 0; i < 120 && actor->mActionCtrl.getFrame() <= f; ++i) frame();
    frame();
  }

  KxCharacterSample sample;
  KxModelSample body;
  rCharacter* resource = nullptr;
  s32 width = 0;
};

TEST_F(CharacterBundleRoadTest, TheSampleCharacterLoadsFromTheBundleAndPlaysItsWave) {
  // What the bundle program assumed of the shader package.
  const sShader* shader = sShader::get();
  EXPECT_EQ(shader->getConstantBufferSize(shader->getHandle("CBMaterial")), KxModelSample::MATERIAL_FLOATS);
  const nDraw::InputLayout* layout = shader->getInputLayout(shader->getHandle("IAMaterialSkin"));
  ASSERT_NE(layout, nullptr);
  EXPECT_EQ(layout->getStride(), KxModelSample::SKIN_VERTEX_BYTES);

  resource = kxCast<rCharacter>(
      sResource::get()->requestResource(&rCharacter::DTI, sample.path.c_str(), sResource::REQUEST_NOW));
  ASSERT_NE(resource, nullptr) << sample.path << " is not in the bundle";
  ASSERT_NE(resource->getModel(), nullptr);
  ASSERT_NE(resource->getMotionList(), nullptr);
  EXPECT_STREQ(resource->getModel()->getPath(), sample.modelPath.c_str());
  EXPECT_STREQ(resource->getMotionList()->getPath(), sample.listPath.c_str());
  EXPECT_EQ(resource->getModel()->mPrimitiveNum, body.boxes.size());
  ASSERT_EQ(resource->getMotionNum(), sample.actions.size());
  for (u32 i = 0; i < resource->getMotionNum(); ++i) {
    SCOPED_TRACE(i);
    const rCharacter::Motion* m = resource->getMotion(s32(i));
    ASSERT_NE(m, nullptr);
    ASSERT_NE(m->getScheduler(), nullptr);
    EXPECT_STREQ(m->getScheduler()->getPath(), sample.actions[i].timeline.c_str());
    EXPECT_EQ(m->getScheduler()->getFrameNum(), sample.actions[i].frames);
    EXPECT_EQ(m->loop, sample.actions[i].loop);
  }

  auto* camera = new uFreeCamera;
  camera->mCameraPos = KxVector3(0, 100, -400);
  camera->mTargetPos = KxVector3(0, 100, 0);
  sAppUnit* units = mpMain->getUnit();
  ASSERT_TRUE(units->addUnit(camera, sAppUnit::LINE_CAMERA, 1ull << sAppUnit::GROUP_STATIC));
  sAppCamera* cameras = mpMain->getCamera();
  cameras->setViewportCamera(0, camera);
  cameras->setViewportEnable(2, false);  // the 3D view only
  cameras->mBGColor = KxColor(kBackground[0], kBackground[1], kBackground[2], 255);

  auto* actor = new uTestActor;
  actor->setResource(resource);
  actor->setVFCullLevel(0);
  actor->setDrawMode(1);
  actor->setDrawView(1);
  ASSERT_TRUE(units->addUnit(actor, sAppUnit::LINE_CHARACTER, 1ull << sAppUnit::GROUP_STATIC));
  uTestActor* a = actor;
  mpGame->run([a] { a->mActionCtrl.play(1); });
  for (int i = 0; i < 3; ++i) frame();

  const std::array<u8, 3> coat = colour("coat"), skin = colour("skin"), legs = colour("legs");
  // The wave plays motion 1 from its start, the head shown.
  EXPECT_EQ(actor->mActionCtrl.getActionNo(), 1);
  EXPECT_EQ(actor->getMotion(0)->getMotionNo(), 1u);
  EXPECT_GT(actor->mMotionCtrl.getFrame(), 0.0f);
  std::vector<u8> px = picture();
  EXPECT_GT(count(px, coat), 200);
  EXPECT_GT(count(px, legs), 100);
  EXPECT_GT(count(px, skin), 50);
  EXPECT_EQ(actor->mMotionCtrl.getEvent(), 0);
  const s32 hanging = span(px, coat);

  // From frame 10 to 20 the head is hidden; from 15 the event is raised.
  runPast(actor, 15.0f);
  EXPECT_FALSE(actor->mMotionCtrl.isPartsDisp(1));
  EXPECT_FALSE(actor->isPartsDisp(1));
  EXPECT_EQ(actor->mMotionCtrl.getEvent(), 1);
  EXPECT_NEAR(actor->mMotionCtrl.getFrame(), actor->mActionCtrl.getFrame(), 2.0f);
  px = picture();
  EXPECT_GT(count(px, coat), 200);
  EXPECT_EQ(count(px, skin), 0);
  // Near the top of the wave the skinned arm reaches out well past the body.
  EXPECT_GT(span(px, coat), hanging * 13 / 10) << "hanging " << hanging;

  // Past frame 20 the head shows again.
  runPast(actor, 24.0f);
  EXPECT_TRUE(actor->isPartsDisp(1));
  px = picture();
  EXPECT_GT(count(px, skin), 50);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

}  // namespace
