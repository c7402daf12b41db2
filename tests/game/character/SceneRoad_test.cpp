// The scene on the game's main system through the whole frame road (the game
// thread records, the test thread executes on Mesa): the background and
// character tables as parameter files, a background archive holding the
// layout timeline, its parameters, camera list info, camera list and the
// background model; character archives holding character files. The layout
// loads after the archive wait, its camera shows the background, two
// characters stand at their positions and a cut into an alternate-position
// cut moves them from 13 and 14 to 30 and 31.
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/KxStream.h"
#include "engine/core/sResource.h"
#include "engine/framework/rScheduler.h"
#include "engine/model/rCameraList.h"
#include "engine/model/rModel.h"
#include "engine/model/rMotionList.h"
#include "engine/render/nDrawInputLayout.h"
#include "engine/render/sShader.h"
#include "game/character/rCameraListInfo.h"
#include "game/character/rCharacter.h"
#include "game/character/rLayoutParameter.h"
#include "game/character/uBg.h"
#include "game/character/uOrnament.h"
#include "game/character/uScene.h"
#include "game/framework/sAppCamera.h"
#include "game/framework/sAppResource.h"
#include "game/framework/sAppUnit.h"
#include "game/framework/uAppMotionCamera.h"
#include "tests/engine/framework/PackagedGameMainFixture.h"
#include "tests/engine/render/FramePixelsTestSupport.h"
#include "tools/builders/AppParamTables.h"
#include "tools/builders/KxArchiveBuilder.h"
#include "tools/builders/LcmBuilder.h"
#include "tools/builders/LmtBuilder.h"
#include "tools/builders/ModBuilder.h"
#include "tools/builders/MrlBuilder.h"
#include "tools/builders/SdlBuilder.h"

namespace {

constexpr u8 kBackground[3] = {20, 40, 160};
constexpr s32 kLayoutNo = 2;
constexpr s32 kFirst = 5, kSecond = 6, kThird = 8;  // character ids

std::string text(const std::vector<u8>& bytes) { return std::string(bytes.begin(), bytes.end()); }

template <class R>
std::string saved(R& resource) {
  KxMemoryStream out(0, KxMemoryStream::OWNED, nullptr);
  EXPECT_TRUE(resource.save(&out));
  return std::string(static_cast<const char*>(out.getBuffer()), out.getPosition());
}

class SceneRoadTest : public kxtest::PackagedGameMainTest {
 protected:
  void SetUp() override {
    startWithEnginePackage();
    if (IsSkipped() || HasFatalFailure()) return;
    AppParamTables::Rows bg, chr;
    for (u32 i = 0; i < 36; ++i)
      bg.push_back({{"path", "layout\\l" + std::to_string(i)}, {"archive", "archive\\bg" + std::to_string(i)}});
    for (u32 n = 0; n < uScene::CHARACTER_ROW_NUM; ++n)
      chr.push_back({{"fileName", "c" + std::to_string(n)},
                     {"folderPath", "chr"},
                     {"archive", "archive\\chr" + std::to_string(n)}});
    ASSERT_TRUE(AppParamTables::writeFile(root.path() + "/nativeIOS", "APP_PARAM_ID_BG", bg));
    ASSERT_TRUE(AppParamTables::writeFile(root.path() + "/nativeIOS", "APP_PARAM_ID_CHARACTER", chr));
  }
  void TearDown() override {
    for (cResource* r : held) r->release();
    held.clear();
    PackagedGameMainTest::TearDown();
  }

  bool writeNative(const std::string& relative, const std::string& bytes) {
    return root.write("nativeIOS/" + relative, bytes);
  }

  // The background archive: a white square facing the camera at the origin,
  // five still cuts looking at it, camera index i playing cut i, layout
  // parameters and the type-0 layout timeline.
  // With `ornament` the square is ornament 0 instead of the background,
  // hidden by the layout parameters in cut 0.
  void writeBackgroundArchive(s32 layoutNo = kLayoutNo, s32 layoutType = 0, bool ornament = false) {
    const sShader* shader = sShader::get();
    const u8 none[3] = {0, 0, 0};
    kxtest::MrlMaterial m = kxtest::MrlBuilder::flatColour(
        "wall", shader->getConstantBufferSize(shader->getHandle("CBMaterial")), none, 1.0f);
    m.className = "nDraw::MaterialNonSkinDecal";
    kxtest::MrlBuilder f;
    f.setIdentity(shader->getIdentity());
    f.addMaterial(m);
    ASSERT_TRUE(writeNative("model/wall.mrl", text(f.build())));
    const nDraw::InputLayout* layout = shader->getInputLayout(shader->getHandle("IAMaterialNonSkin"));
    ASSERT_NE(layout, nullptr);
    kxtest::ModBuilder wall = kxtest::ModBuilder::square("wall", 80.0f, layout->getStride());

    kxtest::LcmBuilder lcm;
    for (u32 i = 0; i < 5; ++i) {
      kxtest::LcmCut cut;
      cut.frameCount = 60;
      cut.eye.format = 3;
      cut.eye.keys = {{{0, 0, -300, 0}, 0}};
      cut.fov.format = 2;
      cut.fov.base = 40;
      lcm.cuts.push_back(cut);
    }
    rCameraListInfo info;
    for (u32 i = 0; i < 5; ++i) info.addInfo(i, 0);
    rLayoutParameter parameter;
    parameter.addOrnament()->mFlag[0] = !ornament;

    using R = rScheduler;
    kxtest::SdlBuilder b;
    b.setFrameCount(10);
    const u32 unit = b.addTrack(R::TRACK_UNIT, "Layout", sAppUnit::LINE_LAYOUT, uAppLayout::DTI.getId());
    const u32 type = b.addTrack(R::TRACK_S32, "mType", unit);
    b.addValueKey<s32>(type, 0, R::KEY_CONSTANT, layoutType);
    auto resource = [&](const char* name, u32 parent, const KxDTI& cls, const char* path) {
      const u32 t = b.addTrack(R::TRACK_RESOURCE, name, parent);
      b.addResourceKey(t, 0, cls.getId(), path);
    };
    resource("mpLayoutParameter", unit, rLayoutParameter::DTI, "layout\\param");
    resource("mpCameraIndexInfo", unit, rCameraListInfo::DTI, "camera\\info");
    auto switchedOn = [&](const char* field) {
      const u32 sub = b.addTrack(R::TRACK_SUB_OBJECT, field, unit, 0);
      for (const char* flag : {"Move", "Draw"}) b.addValueKey<u8>(b.addTrack(R::TRACK_BOOL, flag, sub), 0, R::KEY_CONSTANT, 1);
      return sub;
    };
    resource("mpCameraList", switchedOn("mpCamera"), rCameraList::DTI, "camera\\cam");
    resource("mpModel", switchedOn(ornament ? "mpOrnament" : "mpBg"), rModel::DTI, "model\\wall");

    KxArchiveBuilder archive;
    archive.add("model\\wall", rModel::DTI.getId(), text(wall.build()));
    archive.add("camera\\cam", rCameraList::DTI.getId(), text(lcm.build()));
    archive.add("camera\\info", rCameraListInfo::DTI.getId(), saved(info));
    archive.add("layout\\param", rLayoutParameter::DTI.getId(), saved(parameter));
    archive.add("layout\\l" + std::to_string(layoutNo), rScheduler::DTI.getId(), b.build());
    ASSERT_TRUE(writeNative("archive/bg" + std::to_string(layoutNo) + ".arc", archive.build()));
  }

  // A character archive per id: a character file naming a model of one
  // joint and a motion list of one motion.
  void writeCharacterArchives() {
    kxtest::ModBuilder mod;
    mod.joints = {kxtest::ModJoint{}};
    kxtest::LmtBuilder lmt;
    kxtest::LmtMotion motion;
    motion.frameCount = 10;
    lmt.motions.push_back(motion);
    ASSERT_TRUE(writeNative("model/actor.mod", text(mod.build())));
    ASSERT_TRUE(writeNative("motion/actor.lmt", text(lmt.build())));
    sResource* manager = sResource::get();
    auto* model = kxCast<rModel>(manager->requestResource(&rModel::DTI, "model\\actor", sResource::REQUEST_NOW));
    auto* list =
        kxCast<rMotionList>(manager->requestResource(&rMotionList::DTI, "motion\\actor", sResource::REQUEST_NOW));
    ASSERT_NE(model, nullptr);
    ASSERT_NE(list, nullptr);
    held.push_back(model);
    held.push_back(list);
    rCharacter character;
    character.setModel(model);
    character.setMotionList(list);
    const std::string chr = saved(character);
    for (s32 id : {kFirst, kSecond, kThird}) {
      KxArchiveBuilder archive;
      archive.add("chr\\c" + std::to_string(id), rCharacter::DTI.getId(), chr);
      ASSERT_TRUE(writeNative("archive/chr" + std::to_string(id) + ".arc", archive.build()));
    }
  }

  // Frames until `done` holds on the game thread, bounded by 20 s: the
  // archives load on the loader thread.
  template <class Done>
  bool framesUntil(Done&& done) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (;;) {
      bool ok = false;
      mpGame->run([&] { ok = done(); });
      if (ok) return true;
      if (std::chrono::steady_clock::now() > limit) return false;
      frame();
      std::this_thread::yield();
    }
  }

  const u8* centre(std::vector<u8>& px) {
    sRender* render = mpMain->getRender();
    const s32 w = render->getBackBufferWidth(), h = render->getBackBufferHeight();
    const KxRect r = mpMain->getCamera()->getGameRect();
    px = kxtest::readFramebuffer(render, render->getBackBuffer().getFrameBuffer(), w, h);
    const s32 cx = (r.left + r.right) / 2, cy = h - (r.top + r.bottom) / 2;
    return &px[(size_t(cy) * size_t(w) + size_t(cx)) * 4];
  }

  std::vector<cResource*> held;
};

TEST_F(SceneRoadTest, ALayoutLoadsFromItsArchiveShowsItsBackgroundAndCharactersTakeTheAlternatePositions) {
  writeBackgroundArchive();
  writeCharacterArchives();
  if (HasFatalFailure()) return;
  sAppCamera* cameras = mpMain->getCamera();
  uScene* scene = nullptr;
  mpGame->run([&] {
    cameras->setViewportEnable(2, false);  // the 3D view only
    cameras->mBGColor = KxColor(kBackground[0], kBackground[1], kBackground[2], 255);
    scene = mpMain->getUnit()->createScene(0);
  });
  ASSERT_NE(scene, nullptr);
  frame();
  mpGame->run([&] { scene->setLayoutNo(kLayoutNo, false); });
  ASSERT_TRUE(framesUntil([&] { return scene->isLoadEnd(); }));
  uAppLayout* layout = nullptr;
  mpGame->run([&] {
    layout = scene->getLayout();
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(layout->mType, 0);
    EXPECT_NE(layout->getLayoutParameter(), nullptr);
    ASSERT_NE(layout->getCameraIndexInfo(), nullptr);
    EXPECT_EQ(layout->getCameraIndexInfo()->getInfoNum(), 5u);
    EXPECT_EQ(cameras->getCurrentCamera(), layout->mpCamera.get()) << "the layout's camera leads";
    EXPECT_NE(layout->getBg()->getModel(), nullptr);
  });
  ASSERT_NE(layout, nullptr);
  for (int i = 0; i < 4; ++i) frame();
  std::vector<u8> px;
  const u8* c = centre(px);
  EXPECT_GE(c[0], 250) << "the background's white";
  EXPECT_GE(c[1], 250);

  // Characters load their archives, then stand at 13 and 14.
  mpGame->run([&] {
    scene->loadCharacterArchive(kFirst, 13);
    scene->loadCharacterArchive(kSecond, 14);
    scene->loadCharacterArchive(kThird, 42);
    EXPECT_TRUE(scene->isCharacterArchiveRequested(kThird));
  });
  ASSERT_TRUE(framesUntil([&] {
    return scene->isCharacterLoadEnd(kFirst, 13) && scene->isCharacterLoadEnd(kSecond, 14) &&
           scene->isCharacterLoadEnd(kThird, 42);
  }));
  mpGame->run([&] {
    ASSERT_NE(scene->addCharacter(kFirst, 13, 0, 0, 0.0f), nullptr);
    // A camera turned past its thresholds turns back while the next one fades in.
    auto* camera = kxCast<uAppMotionCamera>(layout->mpCamera.get());
    ASSERT_NE(camera, nullptr);
    camera->mRotate = KxVector2(5.0f, 0.0f);
    uCharacter* second = scene->addCharacter(kSecond, 14, 0, 0, 0.0f);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->mAlphaFadeCtrl.mDelay, scene->mRotationFrame);
    EXPECT_TRUE(camera->isRotating());
    uCharacter* third = scene->addCharacter(kThird, 42, 0, 0, 0.0f);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->getDrawView(), 2u) << "camera-relative";
    EXPECT_TRUE(third->mPlaceFlags & 1u);
    layout->setCamera(1);  // cut 1: no alternate positions
  });
  frame();
  mpGame->run([&] {
    EXPECT_EQ(scene->getCharacterPosition(kFirst, 0), 13);
    EXPECT_EQ(scene->getCharacterPosition(kSecond, 0), 14);
    EXPECT_EQ(scene->getCharacterBySlot(0)->mId, kFirst);
    EXPECT_EQ(scene->getCharacterBySlot(1)->getDrawView(), 1u);
    layout->setCamera(4);  // into an alternate-position cut
  });
  frame();
  mpGame->run([&] {
    EXPECT_TRUE(scene->isAltPositionCut());
    EXPECT_EQ(scene->getCharacterPosition(kFirst, 0), 30);
    EXPECT_EQ(scene->getCharacterPosition(kSecond, 0), 31);
    layout->setCamera(1);
  });
  frame();
  mpGame->run([&] {
    EXPECT_EQ(scene->getCharacterPosition(kFirst, 0), 13);
    EXPECT_EQ(scene->getCharacterPosition(kSecond, 0), 14);
  });
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(SceneRoadTest, AnOrnamentHiddenByCutIsDrawnInATypeOneLayoutAndNotInATypeZeroOne) {
  writeBackgroundArchive(3, 0, true);
  writeBackgroundArchive(4, 1, true);
  if (HasFatalFailure()) return;
  sAppCamera* cameras = mpMain->getCamera();
  uScene* scene = nullptr;
  mpGame->run([&] {
    cameras->setViewportEnable(2, false);
    cameras->mBGColor = KxColor(kBackground[0], kBackground[1], kBackground[2], 255);
    scene = mpMain->getUnit()->createScene(0);
  });
  ASSERT_NE(scene, nullptr);
  frame();
  struct Case {
    s32 layoutNo;
    bool white;
  } cases[] = {{3, false}, {4, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layoutNo);
    mpGame->run([&] { scene->setLayoutNo(c.layoutNo, false); });
    ASSERT_TRUE(framesUntil([&] { return scene->isLoadEnd(); }));
    mpGame->run([&] {
      ASSERT_NE(scene->getLayout(), nullptr);
      EXPECT_TRUE(scene->getLayout()->getOrnament(0)->isHideCutNo() || c.white);
    });
    for (int i = 0; i < 4; ++i) frame();
    std::vector<u8> px;
    const u8* p = centre(px);
    if (c.white) {
      EXPECT_GE(p[0], 250);
      EXPECT_GE(p[1], 250);
    } else {
      EXPECT_NEAR(p[0], kBackground[0], 2);
      EXPECT_NEAR(p[2], kBackground[2], 2);
    }
  }
}

}  // namespace
