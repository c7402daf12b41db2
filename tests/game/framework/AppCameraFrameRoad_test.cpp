// The game's motion camera and background model on the game's main system,
// through the whole frame road (the game thread records, the test thread
// executes on Mesa): the camera plays a cut of a camera list, zooms on a
// character's joint and resets, checked frame by frame; then a background
// model fades to half alpha and the picture is read back.
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/KxStream.h"
#include "engine/core/sResource.h"
#include "engine/model/rCameraList.h"
#include "engine/model/rModel.h"
#include "engine/render/nDrawInputLayout.h"
#include "engine/render/sShader.h"
#include "game/character/uCharacter.h"
#include "game/character/uScene.h"
#include "game/framework/sAppCamera.h"
#include "game/framework/sAppUnit.h"
#include "game/framework/uAppModel.h"
#include "game/framework/uAppMotionCamera.h"
#include "tests/engine/render/FramePixelsTestSupport.h"
#include "tests/game/framework/PackagedGameMainFixture.h"
#include "tools/builders/AppParamTables.h"
#include "tools/builders/LcmBuilder.h"
#include "tools/builders/ModBuilder.h"
#include "tools/builders/MrlBuilder.h"
#include "tools/shaders/ShaderPackage.h"

namespace {

constexpr u8 kBackground[3] = {20, 40, 160};
constexpr s32 kCharacterId = 3;
const KxVector3 kJoint(12, 30, 40);   // the character's joint number 4
const KxVector3 kOffset(0, 10, 0);    // the zoom row's offset
constexpr f32 kZoomFov = 20.0f;

class AppCameraFrameRoadTest : public kxtest::PackagedGameMainTest {
 protected:
  void SetUp() override {
    startWithEnginePackage();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(AppParamTables::writeFile(root.path() + "/nativeIOS", "APP_PARAM_CAMERA_ZOOM_OFFS",
                                          {{{"fov", "20"},
                                            {"offs_x", "0"},
                                            {"offs_y", "10"},
                                            {"offs_z", "0"},
                                            {"frame", "10"},
                                            {"type", "0"}}}));
  }
  void TearDown() override {
    for (cResource* r : held) r->release();
    held.clear();
    PackagedGameMainTest::TearDown();
  }

  template <class R>
  R* load(const std::vector<u8>& bytes, const char* path) {
    KxMemoryStream in(const_cast<u8*>(bytes.data()), u32(bytes.size()), KxMemoryStream::READABLE);
    auto* r = kxCast<R>(sResource::get()->loadFromStream(&in, &R::DTI, path, 2));
    if (r) held.push_back(r);
    return r;
  }

  // Eye and look-at point move along x over 100 frames.
  static kxtest::LcmCut movingCut() {
    kxtest::LcmCut cut;
    cut.frameCount = 101;
    cut.eye.format = 3;
    cut.eye.keys = {{{0, 0, -300, 0}, 100}, {{60, 0, -300, 0}, 0}};
    cut.target.format = 3;
    cut.target.keys = {{{0, 0, 0, 0}, 100}, {{60, 0, 0, 0}, 0}};
    cut.fov.format = 2;
    cut.fov.base = 40;
    return cut;
  }

  // A character whose model has only joints: number 0 at the unit, number 4
  // at kJoint.
  uCharacter* character() {
    kxtest::ModBuilder mod;
    kxtest::ModJoint root, head;
    head.number = 4;
    head.parent = 0;
    head.offset = {kJoint.x, kJoint.y, kJoint.z};
    head.local[12] = kJoint.x;
    head.local[13] = kJoint.y;
    head.local[14] = kJoint.z;
    mod.joints = {root, head};
    rModel* model = load<rModel>(mod.build(), "model\\chr003");
    EXPECT_NE(model, nullptr);
    sAppUnit* units = mpMain->getUnit();
    uScene* scene = units->createScene(0);
    auto* c = new uCharacter(kCharacterId, kCharacterId);
    c->setModel(model);
    EXPECT_TRUE(units->addUnit(c, sAppUnit::LINE_CHARACTER, 1ull << sAppUnit::GROUP_STATIC));
    scene->setCharacterSlot(0, c);
    return c;
  }

  // A white square facing the camera at depth z, drawn with alpha blending.
  uAppCameraModel* background(f32 z, f32 half) {
    const sShader* shader = sShader::get();
    // Diffuse white, no emissive colour, drawn as an unlit decal with alpha blending.
    const u8 none[3] = {0, 0, 0};
    kxtest::MrlMaterial m =
        kxtest::MrlBuilder::flatColour("wall", shader->getConstantBufferSize(shader->getHandle("CBMaterial")), none, 1.0f);
    m.className = "nDraw::MaterialNonSkinDecal";
    m.blend = 1;
    m.layer = 4;
    m.depthStencil = 2;
    kxtest::MrlBuilder f;
    f.setIdentity(shader->getIdentity());
    f.addMaterial(m);
    const std::vector<u8> mrl = f.build();
    EXPECT_TRUE(root.write("nativeIOS/model/wall.mrl", std::string(mrl.begin(), mrl.end())));

    const nDraw::InputLayout* layout = shader->getInputLayout(shader->getHandle("IAMaterialNonSkin"));
    EXPECT_NE(layout, nullptr);
    if (!layout) return nullptr;
    const u32 stride = layout->getStride();
    kxtest::ModBuilder mod = kxtest::ModBuilder::square("wall", half, stride);
    rModel* model = load<rModel>(mod.build(), "model\\wall");
    EXPECT_NE(model, nullptr);
    if (!model) return nullptr;
    auto* u = new uAppCameraModel;
    u->setModel(model);
    u->mPos = KxVector3(0, 0, z);
    u->setDrawMode(1);
    u->setDrawView(1);
    EXPECT_TRUE(mpMain->getUnit()->addUnit(u, sAppUnit::LINE_BG, 1ull << sAppUnit::GROUP_STATIC));
    return u;
  }

  // The back buffer, rows from the bottom, and the middle of the game picture.
  std::vector<u8> readBackBuffer(s32* w, s32* h, s32* cx, s32* cy) {
    sRender* render = mpMain->getRender();
    *w = render->getBackBufferWidth();
    *h = render->getBackBufferHeight();
    const KxRect r = mpMain->getCamera()->getGameRect();
    *cx = (r.left + r.right) / 2;
    *cy = *h - (r.top + r.bottom) / 2;
    return kxtest::readFramebuffer(render, render->getBackBuffer().getFrameBuffer(), *w, *h);
  }

  std::vector<cResource*> held;
};

void expectNear(const KxVector3& got, const KxVector3& want, const char* what, int frame) {
  EXPECT_NEAR(got.x, want.x, 1e-3f) << what << " at frame " << frame;
  EXPECT_NEAR(got.y, want.y, 1e-3f) << what << " at frame " << frame;
  EXPECT_NEAR(got.z, want.z, 1e-3f) << what << " at frame " << frame;
}

KxVector3 lerp(const KxVector3& a, const KxVector3& b, f32 u) { return a + (b - a) * u; }

TEST_F(AppCameraFrameRoadTest, TheCameraPlaysItsCutZoomsOnACharacterAndResets) {
  const kxtest::LcmCut cut = movingCut();
  kxtest::LcmBuilder lcm;
  lcm.cuts = {cut};
  rCameraList* list = load<rCameraList>(lcm.build(), "camera\\road");
  ASSERT_NE(list, nullptr);
  character();
  auto* camera = new uAppMotionCamera;
  camera->setCameraList(list);
  ASSERT_TRUE(mpMain->getUnit()->addUnit(camera, sAppUnit::LINE_CAMERA, 1ull << sAppUnit::GROUP_STATIC));
  mpMain->getCamera()->setCamera(camera);
  mpMain->getCamera()->mBGColor = KxColor(kBackground[0], kBackground[1], kBackground[2], 255);
  // The cut's own eye and look-at point at a frame.
  auto eyeAt = [&](f32 f) { return KxVector3(0.6f * f, 0, -300); };
  auto targetAt = [&](f32 f) { return KxVector3(0.6f * f, 0, 0); };

  int n = 0;
  // Playing: the cut's curves at the frame each move evaluates.
  for (int i = 0; i < 5; ++i, ++n) {
    const f32 f = camera->mFrame;
    frame();
    expectNear(camera->mCameraPos, eyeAt(f), "eye", n);
    expectNear(camera->mTargetPos, targetAt(f), "look-at point", n);
    EXPECT_FLOAT_EQ(camera->mFov, 40.0f) << n;
  }

  // A zoom on the character over the row's 10 frames: the look-at point to
  // the joint plus the offset, the eye moved as much, linearly.
  const KxVector3 e0 = camera->mCameraPos, t0 = camera->mTargetPos;
  const KxVector3 t1 = kJoint + kOffset, e1 = camera->mBaseEye + (t1 - camera->mBaseTarget);
  camera->setZoomOffset(kCharacterId, 0, false);
  for (int k = 1; k <= 10; ++k, ++n) {
    frame();
    const f32 u = f32(k) / 10.0f;
    expectNear(camera->mCameraPos, lerp(e0, e1, u), "zooming eye", n);
    expectNear(camera->mTargetPos, lerp(t0, t1, u), "zooming look-at point", n);
    EXPECT_NEAR(camera->mFov, 40.0f + (kZoomFov - 40.0f) * u, 1e-4f) << n;
  }
  EXPECT_FALSE(camera->isInterpolating());

  // Back to what the cut shows at the request, easing in over 8 frames; the
  // cut's eye at that frame stays applied once the move has ended.
  const f32 at = camera->mFrame - 1.0f;  // the frame the last move evaluated
  camera->resetZoomAll(1, 8.0f);
  for (int k = 1; k <= 10; ++k, ++n) {
    frame();
    const f32 u = std::min(f32(k) / 8.0f, 1.0f), s = u * u * u;
    expectNear(camera->mCameraPos, lerp(e1, eyeAt(at), s), "resetting eye", n);
    expectNear(camera->mTargetPos, lerp(t1, targetAt(at), s), "resetting look-at point", n);
    EXPECT_NEAR(camera->mFov, kZoomFov + (40.0f - kZoomFov) * s, 1e-4f) << n;
  }
  // Cancelled, the cut leads again.
  camera->resetView();
  const f32 f = camera->mFrame;
  frame();
  expectNear(camera->mCameraPos, eyeAt(f), "eye after the reset", n);
  expectNear(camera->mTargetPos, targetAt(f), "look-at point after the reset", n);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(AppCameraFrameRoadTest, ABackgroundModelFadesToHalfAlphaOverTheBackground) {
  kxtest::LcmCut still;
  still.frameCount = 101;
  still.eye.format = 3;
  still.eye.keys = {{{0, 0, -300, 0}, 0}};
  still.fov.format = 2;
  still.fov.base = 40;
  kxtest::LcmBuilder lcm;
  lcm.cuts = {still};
  rCameraList* list = load<rCameraList>(lcm.build(), "camera\\still");
  ASSERT_NE(list, nullptr);
  auto* camera = new uAppMotionCamera;
  camera->setCameraList(list);
  ASSERT_TRUE(mpMain->getUnit()->addUnit(camera, sAppUnit::LINE_CAMERA, 1ull << sAppUnit::GROUP_STATIC));
  sAppCamera* cameras = mpMain->getCamera();
  cameras->setCamera(camera);
  cameras->setViewportEnable(2, false);  // the 3D view only
  cameras->mBGColor = KxColor(kBackground[0], kBackground[1], kBackground[2], 255);
  uAppCameraModel* wall = background(100.0f, 80.0f);
  ASSERT_NE(wall, nullptr);

  // Opaque first: the wall's white covers the middle.
  for (int i = 0; i < 4; ++i) frame();
  s32 w, h, cx, cy;
  std::vector<u8> px = readBackBuffer(&w, &h, &cx, &cy);
  ASSERT_GT(w, 0);
  const u8* centre = &px[(size_t(cy) * size_t(w) + size_t(cx)) * 4];
  EXPECT_GE(centre[0], 250);
  EXPECT_GE(centre[2], 250);

  wall->startFade(0.5f, 10.0f);
  for (int i = 0; i < 14; ++i) frame();
  EXPECT_FLOAT_EQ(wall->getAlpha(), 0.5f);
  EXPECT_FLOAT_EQ(wall->mTransparency, 0.5f);
  EXPECT_TRUE(wall->getTrans());
  // The colour's alpha carries the model's alpha and its fade alpha, and the
  // draw's transparency the model's once more.
  const f32 a = 1.0f * wall->getAlpha() * wall->mFadeAlpha * wall->mTransparency;
  px = readBackBuffer(&w, &h, &cx, &cy);
  int bad = 0;
  for (s32 y = cy - 4; y <= cy + 4; ++y)
    for (s32 x = cx - 4; x <= cx + 4; ++x) {
      const u8* p = &px[(size_t(y) * size_t(w) + size_t(x)) * 4];
      for (int c = 0; c < 3; ++c) {
        const f32 want = 255.0f * a + kBackground[c] * (1.0f - a);
        if (std::fabs(p[c] - want) > 3.0f && bad++ < 3)
          ADD_FAILURE() << "(" << x << ", " << y << ") channel " << c << ": " << int(p[c]) << " instead of " << want;
      }
    }
  EXPECT_EQ(bad, 0);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

}  // namespace
