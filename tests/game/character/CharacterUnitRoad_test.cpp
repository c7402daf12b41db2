// Characters of the unit hub drawn on Mesa: the hub creates them by id (one
// through the costume the player chose), a third comes by class name through
// the type registry; each set-up finds its file through the character table,
// out of an archive written by the engine's writer. They act, fade in and
// draw with a toon material whose colour the material controller commits;
// the gadget character takes its pattern rows through the hub, and a
// fade-out deletion removes one from the picture.
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/rArchive.h"
#include "engine/render/nDrawMaterial.h"
#include "game/character/CharacterId.h"
#include "game/character/uActCharacter.h"
#include "game/court/uGadgetGUI.h"
#include "game/framework/sAppUnit.h"
#include "game/menu/sAppSaveData.h"
#include "tests/game/character/CharacterLimbFixture.h"
#include "tools/builders/AppParamTables.h"
#include "tools/builders/KxArchiveBuilder.h"
#include "tools/builders/LmtBuilder.h"

namespace {

using namespace kxtest;

constexpr u32 kControlId = 7;
constexpr u32 kMotions = 52;  // motion 51 holds the gadget's pattern back
const int kWhite[3] = {255, 255, 255};
const int kBlue[3] = {0, 0, 255};

class CharacterUnitRoadTest : public CharacterLimbFixture {
 protected:
  // The limb package with a toon technique set whose pixels are the toon
  // colour, so the picture shows what reaches "fMaterialToonBase".
  void buildPackage() override {
    using namespace mfx;
    buildLimbPackage();
    MfxMember fresnel = vec("tMaterialToonFresnel", 4);
    fresnel.elements = 4;
    fresnel.sizeInFloats = 16;
    const u32 cbToon = b.addConstantBuffer("CBMaterialToon", 20, {at(fresnel, 0), at(vec("fMaterialToonBase", 4), 16)},
                                           std::vector<f32>(20, 0.0f));
    MfxFunction f;
    f.name = "FSToon";
    f.inputs = {vec("colour", 4, fxop::FLOAT, "COLOR")};
    f.locals = {vec("c", 4, 2)};
    f.result = vec("", 4, 2, "SV_Target");
    f.dependencies = {cbToon};
    f.body = block({declare(1, expr({obj(cbToon, 1)})), return_(expr({var(1)}))});
    const u32 fs = b.addFunction(f);
    MfxTechnique toonPass = mfx::technique("Default", mLimbVertex, fs);
    toonPass.programIndex = 1;  // the limb's own pass is program 0
    const u32 last = b.addTechniqueSet("TMaterialToon", {toonPass});
    b.setDefaultRange(1, last);
    load(1);
  }

  void SetUp() override {
    CharacterLimbFixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    useGameHub();
    save = std::make_unique<sAppSaveData>();
  }
  void TearDown() override {
    delete units;  // the characters before the save data and resources
    units = nullptr;
    save.reset();
    SkinLimbFixture::TearDown();
  }


  // Two toon materials of one control id: "skin" with four clips on the
  // lower segment, "cloth" with three on the upper one.
  std::vector<u8> toonMaterials() const {
    MrlBuilder f;
    f.setIdentity(shader->getIdentity());
    for (const char* name : {"skin", "cloth"}) {
      MrlMaterial m;
      m.className = "nDraw::MaterialToon";
      m.name = name;
      m.value = kControlId;
      MrlEntry e;
      e.slot = "CBMaterial";
      e.data = {1, 0, 0, 1, 1, 0, 0, 0};  // red: the picture shows the toon colour instead
      MrlEntry toon;
      toon.slot = "CBMaterialToon";
      toon.data.assign(20, 1.0f);
      m.entries = {e, toon};
      m.animated = true;
      const u32 clips = name[0] == 's' ? 4 : 3;
      for (u32 i = 0; i < clips; ++i) {
        MrlClip clip;
        clip.name = std::string(name) + std::to_string(i);
        clip.length = 10;
        clip.loop = true;
        m.clips.push_back(clip);
      }
      f.addMaterial(m);
    }
    return f.build();
  }

  // The archives and tables: the character file names the limb, its motion
  // list and two actions (motion 0 straight, motion 1 bent); rows 1, 4, 50
  // and 126 of the character table name it.
  void writeData() {
    LmtBuilder lmt;
    for (u32 i = 0; i < kMotions; ++i) {
      LmtMotion m;
      m.frameCount = 10;
      m.loopFrame = 0;
      lmt.motions.push_back(m);
    }
    auto str = [](const std::vector<u8>& v) { return std::string(v.begin(), v.end()); };
    ModBuilder model = limb();
    model.materials = {"skin", "cloth"};
    model.primitives[1].material = 1;
    KxArchiveBuilder data;
    data.add("model\\limb", rMaterial::DTI.getId(), str(toonMaterials()));
    data.add("model\\limb", rModel::DTI.getId(), str(model.build()));
    data.add("motion\\limb", rMotionList::DTI.getId(), str(lmt.build()));
    data.add("sdl\\a0", rScheduler::DTI.getId(),
             actorTimeline(10, {{"mMotionCtrl", "MotionNo", rScheduler::TRACK_S32, 0, 0}}));
    data.add("sdl\\a1", rScheduler::DTI.getId(),
             actorTimeline(10, {{"mMotionCtrl", "MotionNo", rScheduler::TRACK_S32, 0, 51}}));
    ASSERT_TRUE(pack("limbdata", data));
    const std::string bytes = characterFile(get<rModel>("model\\limb"), get<rMotionList>("motion\\limb"),
                                            {get<rScheduler>("sdl\\a0"), get<rScheduler>("sdl\\a1")}, {}, true);
    ASSERT_FALSE(bytes.empty());
    KxArchiveBuilder chr;
    chr.add("chr\\limb", rCharacter::DTI.getId(), bytes);
    ASSERT_TRUE(pack("limbchr", chr));

    AppParamTables::Rows rows(127, {{"folderPath", ""}, {"fileName", ""}});
    for (u32 row : {1u, 4u, 50u, 126u}) rows[row] = {{"folderPath", "chr"}, {"fileName", "limb"}};
    ASSERT_TRUE(AppParamTables::writeFile(root.path() + "/nativeIOS", "APP_PARAM_ID_CHARACTER", rows));
    // Pattern rows: 0-5 plain, 6 on for a shown gadget.
    AppParamTables::Rows patterns(9, {{"id", std::to_string(kControlId)}, {"no", "0"}});
    patterns[2] = {{"id", std::to_string(kControlId)}, {"no", "1"}};
    patterns[8] = {{"id", std::to_string(kControlId)}, {"no", "2"}};
    ASSERT_TRUE(AppParamTables::writeFile(root.path() + "/nativeIOS", "APP_PARAM_MATERIAL003", patterns));
    ASSERT_TRUE(AppParamTables::writeFile(root.path() + "/nativeIOS", "APP_PARAM_MATERIAL215", {}));
  }

  // Game frames with the hub's three passes and its display-group update.
  void gameFrames(int n) {
    kxtest::runGameFrames(render, n, [&] {
      render->beginFrame();
      units->update();
      units->updateSecond();
      units->updateThird();
      hub()->updateDrawGroup(0);
      cameras->update();
      render->update();
    });
  }
  // A character stands with its limb's foot at (x, -2) at depth 10.
  static void stand(uCharacter* c, f32 x) {
    c->mPos = {x, -2, -10};
    c->setFlatTransparency(false);
  }
  // Whether the pixel that world point (x, y) at depth 10 lands on has colour c.
  bool shows(const std::vector<u8>& px, s32 w, s32 h, f32 x, f32 y, const int c[3]) const {
    return pixelNear(pixelAt(px, w, h, x, y), u8(c[0]), u8(c[1]), u8(c[2]), 255, 3);
  }

  const int kBack[3] = {kBackground[0], kBackground[1], kBackground[2]};
  std::unique_ptr<sAppSaveData> save;
};

TEST_F(CharacterUnitRoadTest, CharactersByIdAndByNameLoadActFadeInDrawTheirColourAndFadeOutForGood) {
  writeData();
  if (HasFatalFailure()) return;

  // Costume 1 of character 1: the hub creates the costume's class, which
  // keeps the id and loads row 126.
  setCostumeNo(1, 1);
  const s32 model = getCostumeCharacterId(getAlternateCharacterId(1, 0));
  ASSERT_EQ(model, 126);
  auto* one = kxCast<uCharacter>(hub()->addCharacter(1, model, nullptr));
  auto* four = kxCast<uCharacter>(hub()->addCharacter(4, 4, nullptr));
  const KxDTI* byName = KxDTI::findByName("uChr000");
  ASSERT_NE(byName, nullptr);
  auto* named = kxCast<uCharacter>(byName->newInstance());
  ASSERT_TRUE(one && four && named);
  ASSERT_TRUE(hub()->addUnit(named, sAppUnit::LINE_CHARACTER, sAppUnit::MASK_PAUSE_CHARACTER));
  EXPECT_EQ(one->getDTI(), &uActCharacter720::DTI);
  EXPECT_EQ(one->mId, 1);
  EXPECT_EQ(one->mResId, 126);
  EXPECT_EQ(named->mId, 1);
  EXPECT_EQ(named->getDTI()->getParent(), &uCharacter::DTI);
  stand(one, -3);
  stand(four, 0);
  stand(named, 3);
  for (uCharacter* c : {one, four, named}) {
    c->setAlphaFadeIn(10);
    c->setAction(0);
    c->mActionCtrl.play(0);  // the plain classes leave the playing to their owner
  }
  gameFrames(2);
  for (uCharacter* c : {one, four, named}) {
    ASSERT_NE(c->getResource(), nullptr) << c->mId;
    EXPECT_GT(c->mTransparency, 0.0f);
    EXPECT_LT(c->mTransparency, 1.0f) << "still fading in";
  }
  gameFrames(10);
  s32 w = 0, h = 0;
  std::vector<u8> px = readScene(&w, &h);
  ASSERT_GT(w, 0);
  for (uCharacter* c : {one, four, named}) {
    EXPECT_FLOAT_EQ(c->mTransparency, 1.0f);
    EXPECT_TRUE(c->isVisible());
    EXPECT_TRUE(c->isInView());
    EXPECT_TRUE(shows(px, w, h, c->mPos.x, -1, kWhite));
  }

  // The material controller's colour for the control id reaches the toon
  // colour of the first character only, after its commit, at its draw.
  one->mMaterialCtrl.mMaterial[0].mControlId = kControlId;
  one->mMaterialCtrl.mMaterial[0].setBaseColor(KxVector4(0, 0, 1, 1));
  gameFrames(2);
  px = readScene(&w, &h);
  EXPECT_TRUE(shows(px, w, h, -3, -1, kBlue));
  EXPECT_TRUE(shows(px, w, h, -3, 1, kBlue));
  EXPECT_TRUE(shows(px, w, h, 0, -1, kWhite));
  EXPECT_EQ(one->mMaterialCtrl.mMaterial[0].mCommitFlags, 0u) << "the draw took the committed change";

  // Character 4's pattern through the hub: row 2, or row 8 while its
  // gadget is shown; while motion 51 plays no row is applied.
  nDraw::Material* skin = four->getMaterial(0);
  nDraw::Material* cloth = four->getMaterial(1);
  ASSERT_TRUE(skin && cloth);
  four->mPatternReq = 2;
  gameFrames(1);
  EXPECT_EQ(skin->getAnimationSlot(1), 1);
  // The gadget hangs on its carrier, character 87, whose controller is character 4.
  auto* carrier = kxCast<uCharacter>(hub()->addCharacter(87, 87, nullptr));
  ASSERT_NE(carrier, nullptr);
  carrier->mpController = four;
  cUnitRef<uGadgetGUI> gadget = hub()->getGadgetGUI();
  ASSERT_TRUE(gadget);
  gameFrames(2);
  ASSERT_TRUE(gadget->isShowing()) << "shown while character 4 is";
  EXPECT_EQ(gadget->mColorIndex, 2u);
  EXPECT_EQ(four->mGadgetColorIndex, 2u);
  EXPECT_EQ(skin->getAnimationSlot(1), 2);
  EXPECT_EQ(cloth->getAnimationSlot(1), 2);
  // A new action forgets the request the third pass took over.
  four->setAction(1);
  EXPECT_EQ(four->mPatternReq, -1);
  four->mActionCtrl.play(1);
  gameFrames(1);
  ASSERT_EQ(four->mMotionCtrl.getMotionNo(), 51u);
  // The action's start made the materials again.
  skin = four->getMaterial(0);
  ASSERT_NE(skin, nullptr);
  const s16 fresh = skin->getAnimationSlot(1);
  ASSERT_NE(fresh, 0);
  gadget->setSequence(uGadgetGUI::SEQ_OFF);
  four->mPatternReq = 0;  // row 0 would play clip 0
  gameFrames(1);
  EXPECT_EQ(four->getMaterial(0)->getAnimationSlot(1), fresh) << "no pattern while motion 51 plays";

  // Character 50 sets its pattern on control id 7 where the material has
  // that many clips; with neither a request nor a default (its actions 50
  // to 52 have none) it applies none and still commits its material changes.
  auto* fifty = kxCast<uCharacter>(hub()->addCharacter(50, 50, nullptr));
  ASSERT_NE(fifty, nullptr);
  stand(fifty, 6);
  fifty->requestAction(50);
  gameFrames(1);
  ASSERT_NE(fifty->getMaterial(1), nullptr);
  const s16 clothSlot = fifty->getMaterial(1)->getAnimationSlot(1);
  fifty->mMaterialCtrl.mMaterial[1].setBaseUVScale(KxFloat2{{2, 2}});
  gameFrames(1);
  EXPECT_EQ(fifty->getMaterial(0)->getAnimationSlot(1), -1);
  EXPECT_EQ(fifty->mMaterialCtrl.mMaterial[1].mFlags, 0u) << "committed without a pattern";
  fifty->mPatternReq = 3;
  gameFrames(1);
  EXPECT_EQ(fifty->getMaterial(0)->getAnimationSlot(1), 3);
  EXPECT_EQ(fifty->getMaterial(1)->getAnimationSlot(1), clothSlot) << "three clips keep their slot";
  EXPECT_EQ(fifty->mPatternCur, 3);

  // Deleted after a fade of 20 frames: alive and drawn while it fades.
  EXPECT_FALSE(four->fadeOutDelete(20));
  cUnitRef<uCharacter> ref(four);
  gameFrames(19);
  ASSERT_TRUE(ref);
  EXPECT_TRUE(ref->isAlive());
  EXPECT_LT(ref->mTransparency, 0.2f);
  gameFrames(5);
  EXPECT_FALSE(ref);
  px = readScene(&w, &h);
  EXPECT_TRUE(shows(px, w, h, 0, -1, kBack));
  EXPECT_TRUE(shows(px, w, h, 3, -1, kWhite));
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

}  // namespace
