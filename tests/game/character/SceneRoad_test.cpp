// The scene on the game's main system through the whole frame road (the game
// thread records, the test thread executes on Mesa): the background and
// character tables as parameter files, a background archive holding the
// layout timeline, its parameters, camera list info, camera list and the
// background model; character archives holding character files. The layout
// loads after the archive wait, its camera shows the background, two
// characters stand at their positions and a cut into an alternate-position
// cut moves them from 13 and 14 to 30 and 31. Layouts of each placement type
// stand characters at the stage-position rows plus their own offsets, and a
// billboard ornament keeps showing its one-sided face to a camera circling it.
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <chrono>
#include <cmath>
#include <cstring>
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
#include "game/character/CharacterId.h"
#include "game/character/rLayoutParameter.h"
#include "game/character/uCharacter.h"
#include "game/character/uBg.h"
#include "game/character/uOrnament.h"
#include "game/character/uScene.h"
#include "game/framework/sAppCamera.h"
#include "game/framework/sAppResource.h"
#include "game/framework/sAppUnit.h"
#include "game/framework/uAppMotionCamera.h"
#include "game/framework/uAppSubSceneCamera.h"
#include "game/script/sScenario.h"
#include "tests/engine/render/FramePixelsTestSupport.h"
#include "tests/game/framework/PackagedGameMainFixture.h"
#include "tools/builders/AppParamTables.h"
#include "tools/builders/KxArchiveBuilder.h"
#include "tools/builders/LcmBuilder.h"
#include "tools/builders/LmtBuilder.h"
#include "tools/builders/ModBuilder.h"
#include "tools/builders/MrlBuilder.h"
#include "tools/builders/SdlBuilder.h"

namespace {

// Red and green lie far below the 250 the tests ask of a lit pixel, so the clear colour cannot
// pass for the white square.
constexpr u8 kBackground[3] = {20, 40, 160};
constexpr s32 kLayoutNo = 2;
// These also serve as character-table rows: writeCharacterArchives() by default writes the
// archives of rows 5, 6 and 8.
constexpr s32 kFirst = 5, kSecond = 6, kThird = 8;  // character ids

// The builders give byte vectors while the archive and file writers take strings. Copying by range
// keeps zero bytes.
std::string text(const std::vector<u8>& bytes) { return std::string(bytes.begin(), bytes.end()); }

template <class R>
std::string saved(R& resource) {
  // The length comes from the stream position, because the serialized bytes may hold zeros that
  // would end a C string early.
  KxMemoryStream out(0, KxMemoryStream::OWNED, nullptr);
  EXPECT_TRUE(resource.save(&out));
  return std::string(static_cast<const char*>(out.getBuffer()), out.getPosition());
}

// The scene belongs to the game thread, so calls on it go through mpGame->run() and results come
// back in captured locals. frame() steps the game between them. A usual test writes its archives,
// creates the scene, sets a layout, waits for the load and only then checks state or pixels.
class SceneRoadTest : public kxtest::PackagedGameMainTest {
 protected:
  void SetUp() override {
    startWithEnginePackage();
    // A skip or a fatal failure inside the start returns only from that function, so both are
    // asked for before any table is written.
    if (IsSkipped() || HasFatalFailure()) return;
    AppParamTables::Rows bg, chr, pos;
    // Row i names the timeline layout\l<i> and the archive archive\bg<i>. Layout numbers the tests
    // use must lie below 36, and just the archives they need are really written.
    for (u32 i = 0; i < 36; ++i)
      bg.push_back({{"path", "layout\\l" + std::to_string(i)}, {"archive", "archive\\bg" + std::to_string(i)}});
    for (u32 n = 0; n < uScene::CHARACTER_ROW_NUM; ++n)
      chr.push_back({{"fileName", "c" + std::to_string(n)},
                     {"folderPath", "chr"},
                     {"archive", "archive\\chr" + std::to_string(n)}});
    // Stage position p stands at (100 p, p, -p), faces 10 p degrees, scale 2.
    for (u32 p = 0; p < 48; ++p)
      pos.push_back({{"x", std::to_string(p * 100)},
                     {"y", std::to_string(p)},
                     {"z", std::to_string(-s32(p))},
                     {"ang", std::to_string(p * 10)},
                     {"scale", "2"}});
    ASSERT_TRUE(AppParamTables::writeFile(root.path() + "/nativeIOS", "APP_PARAM_CHARACTER_POS", pos));
    ASSERT_TRUE(AppParamTables::writeFile(root.path() + "/nativeIOS", "APP_PARAM_ID_BG", bg));
    ASSERT_TRUE(AppParamTables::writeFile(root.path() + "/nativeIOS", "APP_PARAM_ID_CHARACTER", chr));
  }
  void TearDown() override {
    // Gives back the references taken by writeCharacterArchives() before the base is torn down.
    // The list is then emptied, so none is released twice.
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
  // hidden by the layout parameters in cut 0. With `orbit` the square is
  // one-sided, its face on its +z side, the side a billboard turns to the camera, and the cuts'
  // eye circles it in the y = 0 plane; with `billboard` the ornament faces the
  // camera.
  void writeBackgroundArchive(s32 layoutNo = kLayoutNo, s32 layoutType = 0, bool ornament = false,
                              bool orbit = false, bool billboard = false) {
    // The constant buffer size, the vertex stride and the identity are read from the running
    // shader system, so the files built here fit the layouts it will draw them with.
    const sShader* shader = sShader::get();
    const u8 none[3] = {0, 0, 0};
    kxtest::MrlMaterial m = kxtest::MrlBuilder::flatColour(
        "wall", shader->getConstantBufferSize(shader->getHandle("CBMaterial")), none, 1.0f);
    m.className = "nDraw::MaterialNonSkinDecal";
    if (orbit) m.cull = 1;  // back faces culled: one-sided
    kxtest::MrlBuilder f;
    f.setIdentity(shader->getIdentity());
    f.addMaterial(m);
    // The material lies as a loose file under the model's path, model\wall. The model itself goes
    // into the archive below.
    ASSERT_TRUE(writeNative("model/wall.mrl", text(f.build())));
    const nDraw::InputLayout* layout = shader->getInputLayout(shader->getHandle("IAMaterialNonSkin"));
    ASSERT_NE(layout, nullptr);
    kxtest::ModBuilder wall = kxtest::ModBuilder::square("wall", 80.0f, layout->getStride());
    if (orbit) {
      // Mirrored in x, the strip winds the other way; the normal turns with it.
      const u32 stride = layout->getStride();
      // The position is taken as the first three floats of a vertex and the normal as the next
      // three, hence at least six. v[0] is then x and v[5] the normal's z: a vertex at x = 40 with
      // normal z -1 becomes x = -40 with normal z 1.
      ASSERT_GE(stride, 6 * sizeof(f32));
      for (u32 i = 0; i < 4; ++i) {
        f32 v[6];
        std::memcpy(v, &wall.vertexData[size_t(i) * stride], sizeof v);
        v[0] = -v[0];
        v[5] = -v[5];
        std::memcpy(&wall.vertexData[size_t(i) * stride], v, sizeof v);
      }
    }

    kxtest::LcmBuilder lcm;
    // Five cuts give the camera indices 0 to 4; the tests switch to 1 and to 4.
    for (u32 i = 0; i < 5; ++i) {
      kxtest::LcmCut cut;
      cut.frameCount = 60;
      cut.eye.format = 3;
      cut.eye.keys = {{{0, 0, -300, 0}, 0}};
      // Four quarters of 15 frames fill the cut's 60. The eye is at z = -300 on frame 0, x = 300
      // on 15, z = 300 on 30, x = -300 on 45, and back at the start on 60, so it passes both faces
      // of the square.
      if (orbit)
        cut.eye.keys = {{{0, 0, -300, 0}, 15}, {{300, 0, 0, 0}, 15}, {{0, 0, 300, 0}, 15},
                        {{-300, 0, 0, 0}, 15}, {{0, 0, -300, 0}, 0}};
      cut.fov.format = 2;
      cut.fov.base = 40;
      lcm.cuts.push_back(cut);
    }
    rCameraListInfo info;
    for (u32 i = 0; i < 5; ++i) info.addInfo(i, 0);
    rLayoutParameter parameter;
    // Flag 0 answers for cut 0. With `ornament` it is false, which hides the ornament there;
    // otherwise it is true.
    parameter.addOrnament()->mFlag[0] = !ornament;

    using R = rScheduler;
    kxtest::SdlBuilder b;
    b.setFrameCount(10);
    const u32 unit = b.addTrack(R::TRACK_UNIT, "Layout", sAppUnit::LINE_LAYOUT, uAppLayout::DTI.getId());
    const u32 type = b.addTrack(R::TRACK_S32, "mType", unit);
    b.addValueKey<s32>(type, 0, R::KEY_CONSTANT, layoutType);
    // addTrack() returns the number that child tracks give as their parent, so a parent has to be
    // added before the resources under it.
    auto resource = [&](const char* name, u32 parent, const KxDTI& cls, const char* path) {
      const u32 t = b.addTrack(R::TRACK_RESOURCE, name, parent);
      b.addResourceKey(t, 0, cls.getId(), path);
    };
    resource("mpLayoutParameter", unit, rLayoutParameter::DTI, "layout\\param");
    resource("mpCameraIndexInfo", unit, rCameraListInfo::DTI, "camera\\info");
    auto switchedOn = [&](const char* field) {
      // Element 0 is the same ornament whose flag was set in the layout parameters above.
      const u32 sub = b.addTrack(R::TRACK_SUB_OBJECT, field, unit, 0);
      for (const char* flag : {"Move", "Draw"}) b.addValueKey<u8>(b.addTrack(R::TRACK_BOOL, flag, sub), 0, R::KEY_CONSTANT, 1);
      return sub;
    };
    resource("mpCameraList", switchedOn("mpCamera"), rCameraList::DTI, "camera\\cam");
    const u32 wallUnit = switchedOn(ornament ? "mpOrnament" : "mpBg");
    resource("mpModel", wallUnit, rModel::DTI, "model\\wall");
    if (billboard) b.addValueKey<u8>(b.addTrack(R::TRACK_BOOL, "mBillboard", wallUnit), 0, R::KEY_CONSTANT, 1);

    KxArchiveBuilder archive;
    archive.add("model\\wall", rModel::DTI.getId(), text(wall.build()));
    archive.add("camera\\cam", rCameraList::DTI.getId(), text(lcm.build()));
    archive.add("camera\\info", rCameraListInfo::DTI.getId(), saved(info));
    archive.add("layout\\param", rLayoutParameter::DTI.getId(), saved(parameter));
    // The entry's path and the archive's name have to match row layoutNo of the background table.
    // Layout 2, for example, is layout\l2 inside archive/bg2.arc.
    archive.add("layout\\l" + std::to_string(layoutNo), rScheduler::DTI.getId(), b.build());
    ASSERT_TRUE(writeNative("archive/bg" + std::to_string(layoutNo) + ".arc", archive.build()));
  }

  // A character archive per character-table row: a character file naming a
  // model of one joint and a motion list of one motion.
  void writeCharacterArchives(const std::vector<s32>& rows = {kFirst, kSecond, kThird}) {
    kxtest::ModBuilder mod;
    // The smallest character that loads and can be placed: one joint, and one motion of 10 frames.
    mod.joints = {kxtest::ModJoint{}};
    kxtest::LmtBuilder lmt;
    kxtest::LmtMotion motion;
    motion.frameCount = 10;
    lmt.motions.push_back(motion);
    ASSERT_TRUE(writeNative("model/actor.mod", text(mod.build())));
    ASSERT_TRUE(writeNative("motion/actor.lmt", text(lmt.build())));
    sResource* manager = sResource::get();
    // A character file is saved from live resources, so the model and the motion list are written
    // as loose files and loaded at once. Both references go into `held` until TearDown.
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
    // The same bytes serve for every row; the characters differ only in the row they are filed
    // under.
    const std::string chr = saved(character);
    for (s32 id : rows) {
      KxArchiveBuilder archive;
      // The path is the table's folderPath and fileName put together: row 5 is chr\c5 in
      // archive/chr5.arc.
      archive.add("chr\\c" + std::to_string(id), rCharacter::DTI.getId(), chr);
      ASSERT_TRUE(writeNative("archive/chr" + std::to_string(id) + ".arc", archive.build()));
    }
  }

  // Frames until `done` holds on the game thread, bounded by 20 s: the
  // archives load on the loader thread.
  template <class Done>
  bool framesUntil(Done&& done) {
    // The condition is tested on the game thread before a frame is run, so one that already holds
    // costs no frame. False means the 20 seconds ran out. The yield gives the loader thread a
    // chance to work.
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
    // The rectangle counts y from the top, the pixels read back from the bottom, so the middle is
    // taken from the height. With a height of 720 and a rectangle from 0 to 600, the row is 720 -
    // 300 = 420.
    const s32 cx = (r.left + r.right) / 2, cy = h - (r.top + r.bottom) / 2;
    // Points into `px`, four bytes a pixel, so it holds only as long as the caller keeps that
    // vector unchanged.
    return &px[(size_t(cy) * size_t(w) + size_t(cx)) * 4];
  }

  std::vector<cResource*> held;
};

TEST_F(SceneRoadTest, ALayoutLoadsFromItsArchiveShowsItsBackgroundAndCharactersTakeTheAlternatePositions) {
  writeBackgroundArchive();
  writeCharacterArchives();
  // An ASSERT in the two helpers leaves only the helper, so the test has to ask whether it failed.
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
    // Five entries are what writeBackgroundArchive() saved, so this shows that the info came out
    // of the archive intact.
    EXPECT_EQ(layout->getCameraIndexInfo()->getInfoNum(), 5u);
    EXPECT_EQ(cameras->getCurrentCamera(), layout->mpCamera.get()) << "the layout's camera leads";
    EXPECT_NE(layout->getBg()->getModel(), nullptr);
  });
  // An ASSERT inside the lambda ends the lambda, not the test, so the pointer is checked again
  // before it is used further.
  ASSERT_NE(layout, nullptr);
  // A few frames let the loaded layout reach the back buffer before its pixels are read.
  for (int i = 0; i < 4; ++i) frame();
  std::vector<u8> px;
  const u8* c = centre(px);
  EXPECT_GE(c[0], 250) << "the background's white";
  EXPECT_GE(c[1], 250);

  // Characters load their archives, then stand at 13 and 14.
  mpGame->run([&] {
    // Positions 13 and 14 have alternates, 30 and 31. Position 42 is camera-relative and covers
    // the other way of placing.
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
    // The order matters: the first character is added with the camera straight, the second with it
    // turned by 5. That second add starts the turn back and delays its fade-in by the scene's
    // rotation frames.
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
  // The characters move while the frame runs, not within setCamera(), so a frame has to pass
  // before the positions are read.
  frame();
  mpGame->run([&] {
    EXPECT_TRUE(scene->isAltPositionCut());
    EXPECT_EQ(scene->getCharacterPosition(kFirst, 0), 30);
    EXPECT_EQ(scene->getCharacterPosition(kSecond, 0), 31);
    layout->setCamera(1);
  });
  frame();
  mpGame->run([&] {
    // Leaving the alternate cut brings back the positions the characters were added with, so 13
    // and 14 must not be lost while 30 and 31 are in use.
    EXPECT_EQ(scene->getCharacterPosition(kFirst, 0), 13);
    EXPECT_EQ(scene->getCharacterPosition(kSecond, 0), 14);
  });
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(SceneRoadTest, AnOrnamentHiddenByCutIsDrawnInATypeOneLayoutAndNotInATypeZeroOne) {
  // The two layouts differ only in their type, 0 and 1, so the type alone decides whether the
  // hidden ornament is drawn.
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
      // In the type-0 layout the ornament has to report the cut as hiding it; the type-1 layout is
      // judged by its pixels alone.
      EXPECT_TRUE(scene->getLayout()->getOrnament(0)->isHideCutNo() || c.white);
    });
    for (int i = 0; i < 4; ++i) frame();
    std::vector<u8> px;
    const u8* p = centre(px);
    if (c.white) {
      EXPECT_GE(p[0], 250);
      EXPECT_GE(p[1], 250);
    } else {
      // With the ornament hidden nothing covers the centre, so the clear colour has to show,
      // within 2 steps a channel.
      EXPECT_NEAR(p[0], kBackground[0], 2);
      EXPECT_NEAR(p[2], kBackground[2], 2);
    }
  }
}

TEST_F(SceneRoadTest, LayoutsOfEachTypeStandCharactersAtTheirRowsPlusTheirOwnOffsets) {
  constexpr f32 kDegree = 0.017453294f;
  // The row gives (100 p, p, -p) and the character adds its own offset: character 2 at 14 stands
  // at (1400 - 3, 14, -14), character 41 at 9 at (900, 9 + 2, -9). The yaw -0.43633235 is -25
  // degrees.
  struct Standing {
    s32 id, position;
    KxVector3 offset;  // the character's own, added to the row
    f32 yaw;           // radians, in type-0 layouts
  } const standing[] = {{2, 14, {-3, 0, 0}, -0.43633235f}, {41, 9, {0, 2, 0}, 0.0f}, {kFirst, 42, {0, 0, 0}, 0.0f}};
  // The archive a character loads need not be the row of its own id: the position may choose an
  // alternate id, and the costume another after that. The rows are worked out with the game's
  // functions before the archives are written.
  std::vector<s32> rows;
  mpGame->run([&] {
    for (const Standing& s : standing)
      rows.push_back(getCostumeCharacterId(getAlternateCharacterId(s.id, s.position)));
  });
  struct Layout {
    s32 layoutNo, type;
  } const layouts[] = {{10, 0}, {11, 1}, {12, 2}};
  for (const Layout& l : layouts) writeBackgroundArchive(l.layoutNo, l.type);
  writeCharacterArchives(rows);
  if (HasFatalFailure()) return;
  sAppCamera* cameras = mpMain->getCamera();
  uScene* scene = nullptr;
  mpGame->run([&] {
    cameras->setViewportEnable(2, false);
    scene = mpMain->getUnit()->createScene(0);
  });
  ASSERT_NE(scene, nullptr);
  frame();
  for (const Layout& l : layouts) {
    SCOPED_TRACE(testing::Message() << "layout type " << l.type);
    mpGame->run([&] { scene->setLayoutNo(l.layoutNo, false); });
    ASSERT_TRUE(framesUntil([&] { return scene->isLoadEnd(); }));
    mpGame->run([&] {
      for (const Standing& s : standing) scene->loadCharacterArchive(s.id, s.position);
    });
    ASSERT_TRUE(framesUntil([&] {
      for (const Standing& s : standing)
        if (!scene->isCharacterLoadEnd(s.id, s.position)) return false;
      return true;
    }));
    // In an alternate-position cut a character added at 14 would be moved to 31, as the first test
    // shows, and the sums below would use the wrong row.
    mpGame->run([&] { scene->getLayout()->setCamera(1); });  // a cut without alternate positions
    frame();
    mpGame->run([&] {
      ASSERT_EQ(scene->getLayout()->mType, l.type);
      for (const Standing& s : standing) ASSERT_NE(scene->addCharacter(s.id, s.position, 0, 0, 0.0f), nullptr);
    });
    frame();
    frame();
    mpGame->run([&] {
      // The camera is read in the same run as the characters, so both belong to the same frame.
      const uMotionCamera* common = cameras->getSubSceneCamera();
      ASSERT_NE(common, nullptr);
      for (const Standing& s : standing) {
        SCOPED_TRACE(testing::Message() << "character " << s.id << " at " << s.position);
        // Looked up by the id it was added with, even where its archive belongs to another id.
        const uCharacter* c = scene->getCharacter(s.id, 0);
        ASSERT_NE(c, nullptr);
        const f32 p = f32(s.position);
        const KxVector3 row(100 * p + s.offset.x, p + s.offset.y, -p + s.offset.z);
        EXPECT_EQ(c->mStagePos, s.position);
        EXPECT_EQ(c->mScale, KxVector3(2, 2, 2));
        const KxVector3 angle = c->getAngle();
        EXPECT_NEAR(angle.x, 0.0f, 1e-5f) << "no tilt at these positions";
        // Type 2 places everyone relative to the camera; in the other types only position 42 does
        // so.
        const bool relative = l.type == 2 || s.position == 42;
        EXPECT_EQ(bool(c->mPlaceFlags & 1u), relative);
        if (!relative) {
          EXPECT_NEAR(c->mOffsetPos.x, row.x, 1e-3f);
          EXPECT_NEAR(c->mOffsetPos.y, row.y, 1e-3f);
          EXPECT_NEAR(c->mOffsetPos.z, row.z, 1e-3f);
          // Two angles are kept apart: the row's, 140 degrees at position 14, goes to the offset
          // angle, while the character's own yaw is in its angle and counts in type 0 only.
          EXPECT_NEAR(c->mOffsetAngle.y, 10 * p * kDegree, 1e-5f) << "the layout's angle for the position";
          EXPECT_NEAR(angle.y, l.type == 0 ? s.yaw : 0.0f, 1e-5f);
          continue;
        }
        // Camera-relative: beside the common camera, turned towards it by the row's angle.
        EXPECT_NEAR(c->mOffsetPos.x, common->mTargetPos.x + row.x, 1e-3f);
        EXPECT_NEAR(c->mOffsetPos.y, common->mTargetPos.y + row.y, 1e-3f);
        // The sides differ on purpose of the check: x and y are measured from the camera's target,
        // z from the camera itself.
        EXPECT_NEAR(c->mOffsetPos.z, common->mCameraPos.z + row.z, 1e-3f);
        const KxVector3 d = c->mPos - common->mCameraPos;
        // With no horizontal distance there is no direction to the character, so its yaw is not
        // checked.
        if (d.x != 0.0f || d.z != 0.0f) {
          // The direction from the camera to the character, turned by half a circle to face back,
          // plus the row's angle. A character straight along +z at position 14 gets 0 + 140 + 180
          // = 320 degrees.
          const f32 yaw = (std::atan2(d.x, d.z) / kDegree + 10 * p + 180.0f) * kDegree;
          // Angles a whole turn apart are the same facing; the remainder brings such differences
          // to 0.
          EXPECT_NEAR(std::remainder(angle.y - yaw, 2.0f * 3.14159265f), 0.0f, 1e-4f);
        }
      }
    });
  }
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(SceneRoadTest, ABillboardOrnamentKeepsItsOneSidedFaceToTheCameraCirclingIt) {
  // Both layouts are of type 1, because cut 0 hides the ornament in a type-0 layout. They differ
  // only in the billboard flag.
  writeBackgroundArchive(13, 1, true, true, true);
  writeBackgroundArchive(14, 1, true, true, false);
  if (HasFatalFailure()) return;
  sAppCamera* cameras = mpMain->getCamera();
  sScenario* scenario = sScenario::get();
  ASSERT_NE(scenario, nullptr);
  uScene* scene = nullptr;
  mpGame->run([&] {
    cameras->setViewportEnable(2, false);
    cameras->mBGColor = KxColor(kBackground[0], kBackground[1], kBackground[2], 255);
    scene = mpMain->getUnit()->createScene(0);
    scenario->mScene = scene;  // the scenario's scene, whose layout camera the billboard follows
  });
  ASSERT_NE(scene, nullptr);
  frame();
  struct Case {
    s32 layoutNo;
    bool billboard;
  } const cases[] = {{13, true}, {14, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "billboard " << c.billboard);
    mpGame->run([&] { scene->setLayoutNo(c.layoutNo, false); });
    ASSERT_TRUE(framesUntil([&] { return scene->isLoadEnd(); }));
    mpGame->run([&] { scene->getLayout()->setCameraSpeed(1.0f); });  // the cut plays
    frame();
    frame();
    u32 front = 0, behind = 0;
    // 70 steps are more than the cut's 60 frames, so at one cut frame a step the eye goes once
    // round and sees the square from both sides.
    for (int i = 0; i < 70; ++i) {
      frame();
      f32 z = 0.0f;
      mpGame->run([&] {
        const uAppLayout* layout = scene->getLayout();
        ASSERT_NE(layout, nullptr);
        ASSERT_NE(layout->mpCamera.get(), nullptr);
        z = layout->mpCamera->mCameraPos.z;
      });
      std::vector<u8> px;
      const u8* p = centre(px);
      const bool lit = p[0] >= 250 && p[1] >= 250;
      // The square's face is on its +z side. Near its plane the frame drawn
      // may lag the camera read.
      if (z > 150.0f) {
        // 150 is half the circle's radius of 300, which keeps the frames near the square's plane
        // out of both counts.
        ++front;
        EXPECT_TRUE(lit) << "in front, frame " << i;
      } else if (z < -150.0f) {
        ++behind;
        // From behind, the fixed square is culled and the clear colour shows, while the billboard
        // has turned its face to the camera and stays white.
        EXPECT_EQ(lit, c.billboard) << "behind, frame " << i;
      } else if (c.billboard) {
        // Only the billboard is checked from the side. The fixed square is nearly edge-on there,
        // and a lagging frame could show either result.
        EXPECT_TRUE(lit) << "beside, frame " << i;
      }
    }
    // Without these counts the loop would also pass if the camera stood still and never reached
    // one of the sides.
    EXPECT_GT(front, 0u) << "the camera went round the front";
    EXPECT_GT(behind, 0u) << "the camera went round the back";
  }
  // The scenario is reached through its own get(), not owned by this test, so the scene pointer
  // lent to it is taken back before teardown.
  mpGame->run([&] { scenario->mScene = nullptr; });
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

}  // namespace
