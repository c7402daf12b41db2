// Characters at stage positions: the table row plus the built-in offsets by
// id and position, the placement mode of the scene's layout type, the facing
// from the layout and the hiding where the layout does not show a position;
// and the background and ornament models' draw rule, forced alpha and motions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/model/rMotionList.h"
#include "game/character/uBg.h"
#include "game/character/uOrnament.h"
#include "tests/game/character/SceneFixture.h"
#include "game/script/sScenario.h"
#include "tools/builders/LcmBuilder.h"
#include "tools/builders/LmtBuilder.h"

namespace {

// These tests load a layout into a scene, place characters or use the layout's own background and
// ornaments, and read back the resulting state. sceneWithLayout() writes layout 2 before loading
// it, and stand() adds a character to the unit list before linking it and the scene to each other.
// That link must exist before setPosition() runs, because placement depends on the scene's layout.
// Some results are read straight after the call, while deferred placement, hiding, alpha and
// billboarding need a gameFrame() first.
class StagePlacementTest : public SceneTest {
 protected:
  // A layout of the type on layout 2 of a new scene.
  uScene* sceneWithLayout(s32 type) {
    // Only the type is set here. The rows the tests expect, such as x = 100 * position, come from
    // what the fixture supplies for the rest.
    LayoutData d;
    d.type = type;
    // EXPECT is used because gtest's ASSERT macros return void and cannot compile in a helper that
    // returns a pointer.
    EXPECT_TRUE(writeLayout(2, d));
    uScene* scene = makeScene();
    loadLayout(scene, 2);
    EXPECT_NE(scene->getLayout(), nullptr);
    return scene;
  }
  // The id is passed for both constructor arguments. Characters sharing a scene need different
  // slots.
  uCharacter* stand(uScene* scene, s32 id, u32 slot) {
    auto* c = new uCharacter(id, id);
    EXPECT_TRUE(mpUnits->addUnit(c, sAppUnit::LINE_CHARACTER, 0));
    scene->setCharacterSlot(slot, c);
    c->mpScene = scene;
    return c;
  }
};

TEST_F(StagePlacementTest, TheRowAndTheCharactersOwnOffsetsPlaceItByTheLayoutType) {
  struct Case {
    s32 layoutType, id, position;
    KxVector3 offset;  // added to the row
    // -0.43633235 is -25 degrees. Yaw and tilt are the character's own turn, read through
    // getAngle(), while the row's angle is read from mOffsetAngle.
    f32 yaw;           // radians
    f32 tilt;          // degrees
  } cases[] = {
      {0, 2, 14, {-3, 0, 0}, -0.43633235f, 0},  {1, 2, 14, {-3, 0, 0}, 0, 0},
      {0, 41, 9, {0, 2, 0}, 0, 0},              {0, 5, 9, {0, 0, 0}, 0, 0},
      {0, 4, 7, {0, 4, -40}, 0, -2},            {1, 4, 7, {0, 4, -40}, 0, 0},
      {0, 87, 13, {-10, 0, 0}, -0.43633235f, 0}, {1, 8, 3, {0, 2, -12}, 0, 0},
      {0, 8, 3, {0, 0, 0}, 0, 0},               {0, 53, 6, {0, 4.1f, -60}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.layoutType << " id " << c.id << " at " << c.position);
    uScene* scene = sceneWithLayout(c.layoutType);
    uCharacter* character = stand(scene, c.id, 0);
    character->setPosition(c.position);
    const f32 p = f32(c.position);
    // Id 4 at position 7 should end at x = 700, y = 7 + 4 = 11 and z = -7 - 40 = -47. No frame has
    // run, so setPosition() must place at once.
    EXPECT_NEAR(character->mOffsetPos.x, 100 * p + c.offset.x, 1e-4f);
    EXPECT_NEAR(character->mOffsetPos.y, p + c.offset.y, 1e-4f);
    EXPECT_NEAR(character->mOffsetPos.z, -p + c.offset.z, 1e-4f);
    EXPECT_NEAR(character->mOffsetAngle.y, 10 * p * 0.017453294f, 1e-5f);
    const KxVector3 angle = character->getAngle();
    EXPECT_NEAR(angle.y, c.yaw, 1e-5f);
    EXPECT_NEAR(angle.x, c.tilt * 0.017453294f, 1e-5f);
    EXPECT_EQ(character->mScale, KxVector3(2, 2, 2));
    EXPECT_EQ(character->mStagePos, c.position);
    EXPECT_FALSE(character->mPlaceFlags & 1u);
    // The next case writes and loads layout 2 again, so the old scene is killed and given two
    // frames first.
    scene->kill();
    gameFrame();
    gameFrame();
  }
}

TEST_F(StagePlacementTest, OtherLayoutTypesAndPositionsPastTheTableOnlyRecordThePosition) {
  // Types 3 and 7 are paired with ordinary positions, and positions 48 and -2 with type 0, so each
  // pair has one reason not to be placed.
  for (auto [type, position] : {std::pair{3, 4}, std::pair{0, 48}, std::pair{0, -2}, std::pair{7, 1}}) {
    SCOPED_TRACE(testing::Message() << type << " " << position);
    uScene* scene = sceneWithLayout(type);
    uCharacter* character = stand(scene, 5, 0);
    // A row would give x = 100 * position, so these values survive only if placement writes
    // nothing.
    character->mOffsetPos = KxVector3(1, 2, 3);
    character->setPosition(position);
    EXPECT_EQ(character->mOffsetPos, KxVector3(1, 2, 3));
    EXPECT_EQ(character->mStagePos, position);
    scene->kill();
    gameFrame();
    gameFrame();
  }
}

TEST_F(StagePlacementTest, OncePlacedCameraRelativeACharacterStaysSo) {
  uScene* scene = sceneWithLayout(2);
  uCharacter* character = stand(scene, 5, 0);
  character->setPosition(3);
  EXPECT_TRUE(character->mPlaceFlags & 1u);
  // The type is changed in place so that the same character, with its flag already set, is placed
  // again. A new character under type 0 has the bit clear.
  scene->getLayout()->mType = 0;
  character->setPosition(4);
  EXPECT_TRUE(character->mPlaceFlags & 1u) << "a later type-0 layout keeps it camera-relative";
  // Without a scene a character is placed camera-relative too.
  auto* loose = new uCharacter(6, 6);
  ASSERT_TRUE(mpUnits->addUnit(loose, sAppUnit::LINE_CHARACTER, 0));
  loose->setPosition(2);
  EXPECT_TRUE(loose->mPlaceFlags & 1u);
}

TEST_F(StagePlacementTest, ADeferredPositionIsPlacedOnTheNextUpdateAndFacesTheLayoutsAngle) {
  uScene* scene = sceneWithLayout(0);
  uCharacter* character = stand(scene, 5, 0);
  character->mActionAngle = 5.0f;
  // Passing true defers the placement, so the offset is still zero until the frame runs.
  character->setPositionNo(6, true);
  EXPECT_EQ(character->mOffsetPos, KxVector3(0, 0, 0));
  gameFrame();
  EXPECT_FALSE(character->mFlags & uCharacter::FLAG_POSITION_PENDING);
  EXPECT_NEAR(character->mOffsetPos.x, 600.0f, 1e-4f);
  // Position 6 gives 60 degrees and the action adds 5. The sum, 65 degrees, is stored in radians.
  EXPECT_NEAR(character->mOffsetAngle.y, (60.0f + 5.0f) * 0.017453294f, 1e-5f) << "the layout's angle and the action's";
}

TEST_F(StagePlacementTest, HiddenPositionsHideTheirCharactersAndTheLayoutCharactersLeave) {
  uScene* scene = sceneWithLayout(0);
  uCharacter* hidden = stand(scene, 5, 0);
  uCharacter* shown = stand(scene, 6, 1);
  uCharacter* layoutCharacter = stand(scene, 84, 2);
  hidden->setPosition(5);  // position 5 of a type-0 layout shows only under camera index 69
  layoutCharacter->setPosition(5);
  shown->setPosition(4);
  // The reference is checked instead of the raw pointer, which must not be used once the unit is
  // gone.
  cUnitRef<uCharacter> leaving(layoutCharacter);
  gameFrame();
  EXPECT_FALSE(hidden->mFlags & uCharacter::FLAG_LAYOUT_SHOWN);
  EXPECT_FALSE(hidden->isShown());
  EXPECT_TRUE(hidden->isAlive()) << "only stops being drawn";
  EXPECT_TRUE(shown->mFlags & uCharacter::FLAG_LAYOUT_SHOWN);
  EXPECT_TRUE(shown->isShown());
  gameFrame();
  EXPECT_NE(leaving.get(), nullptr) << "its action has not ended";
  layoutCharacter->setAction(0);
  layoutCharacter->setAction(0);
  // The kill depends on the action having ended, so this must hold before the loop below means
  // anything.
  ASSERT_TRUE(layoutCharacter->isActionEnd());
  for (int i = 0; i < 3; ++i) gameFrame();
  EXPECT_EQ(leaving.get(), nullptr) << "character 84 killed itself once its action had ended";
  // Visibility is worked out again on the next frame, so position 5 comes back without another
  // setPosition() call.
  scene->getLayout()->mCameraIndex = 69;
  gameFrame();
  EXPECT_TRUE(hidden->isShown());
}

// ---------------------------------------------------------------- background and ornaments

TEST_F(StagePlacementTest, OrnamentsHiddenByCutDrawOnlyOutsideTypeZeroAndByScriptNever) {
  uScene* scene = sceneWithLayout(0);
  uAppLayout* layout = scene->getLayout();
  uOrnament* o = layout->getOrnament(3);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->getIndex(), 3u);
  EXPECT_EQ(o->getLayout(), layout);
  // The cut flag hides only under type 0, whereas the script flag hides under both types tried
  // with it.
  struct Case {
    s32 type;
    bool cut, script, drawn;
  } cases[] = {{0, false, false, true}, {0, true, false, false}, {1, true, false, true},
               {2, true, false, true},  {1, false, true, false}, {0, false, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.type << " " << c.cut << " " << c.script);
    layout->mType = c.type;
    // Both flags are set in every case, so nothing carries over from the previous one. isDrawn()
    // is read without a frame in between and must follow the current type.
    o->setHideCutNo(c.cut);
    o->setHideScript(c.script);
    EXPECT_EQ(o->isDrawn(), c.drawn);
  }
  const uBg* bg = layout->getBg();
  EXPECT_EQ(bg->mLightGroup, 0u);
  EXPECT_EQ(bg->getVFCullLevel(), 3);
  EXPECT_EQ(o->getVFCullLevel(), 0);
  EXPECT_EQ(o->getDrawView(), 1u);
}

TEST_F(StagePlacementTest, AForcedAlphaWinsOverAnAnimatedAlpha) {
  uScene* scene = sceneWithLayout(0);
  uOrnament* o = scene->getLayout()->getOrnament(0);
  o->setMove(true);
  // The fade alpha of 0 and the animated alpha of 1 are far apart, so getAlpha() shows which one
  // won.
  o->mFadeAlpha = 0.0f;
  for (bool forced : {false, true}) {
    SCOPED_TRACE(forced);
    o->mForceAlpha = forced;
    o->Alpha = 1.0f;  // as a timeline writes it each frame
    gameFrame();
    EXPECT_EQ(o->getAlpha(), forced ? 0.0f : 1.0f);
  }
}

TEST_F(StagePlacementTest, OrnamentMotionsStartByPlayType) {
  kxtest::LmtBuilder lmt;
  kxtest::LmtMotion motion;
  // With 30 frames the last one is 29, which is where play types 1 and 2 start.
  motion.frameCount = 30;
  lmt.motions.push_back(motion);
  rMotionList* list = load<rMotionList>(lmt.build(), "motion\\ornament");
  ASSERT_NE(list, nullptr);
  uScene* scene = sceneWithLayout(0);
  uOrnament* o = scene->getLayout()->getOrnament(0);
  o->setMotionList(list, 0);
  // Type 0 plays forward from the start, type 1 backward from the end, type 2 holds the last
  // frame, and type 3 has speed -1 from frame 0.
  struct Case {
    s32 type;
    f32 frame, speed;
  } cases[] = {{0, 0, 1}, {1, 29, -1}, {2, 29, 0}, {3, 0, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    o->setMotion(0, c.type);
    EXPECT_EQ(o->getMotion(0)->getMotionNo(), 0u);
    EXPECT_EQ(o->getMotion(0)->getFrame(), c.frame);
    EXPECT_EQ(o->getMotion(0)->mSpeed, c.speed);
  }
  // A motion the list lacks only sets the number.
  o->getMotion(0)->mSpeed = 7.0f;
  o->setMotion(5, 0);
  EXPECT_EQ(o->getMotion(0)->getMotionNo(), 5u);
  EXPECT_EQ(o->getMotion(0)->mSpeed, 7.0f);
}

}  // namespace

namespace {

TEST_F(StagePlacementTest, ABillboardOrnamentTurnsWithTheLayoutCameraAndAMissingJointSkipsIt) {
  kxtest::LcmBuilder lcm;
  lcm.cuts.push_back(stillCut(60));
  const std::vector<u8> bytes = lcm.build();
  // The camera file must exist before loadLayout(). The layout names it with a backslash and no
  // extension.
  ASSERT_TRUE(writeNative("camera/cam.lcm", std::string(bytes.begin(), bytes.end())));
  LayoutData d;
  d.cameraList = "camera\\cam";
  ASSERT_TRUE(writeLayout(2, d));
  uScene* scene = makeScene();
  auto scenario = std::make_unique<sScenario>();
  scenario->mScene = scene;  // the billboard asks the scenario's scene
  loadLayout(scene, 2);
  uAppLayout* layout = scene->getLayout();
  ASSERT_NE(layout, nullptr);
  uMotionCamera* camera = layout->mpCamera.get();
  uOrnament* o = layout->getOrnament(0);
  o->setMove(true);  // as the timeline switches it on
  o->mBillboard = true;
  for (const KxVector3& track : {KxVector3(0, 0, 0), KxVector3(300, 120, 0), KxVector3(-250, -40, 100)}) {
    SCOPED_TRACE(testing::Message() << track.x << " " << track.y);
    camera->mTrackPos = track;
    gameFrame();
    const KxMatrix view = camera->getViewMatrix();
    const KxMatrix rotation = uCoord::quatToMatrix(o->mQuat);
    // The ornament's rotation must be the transpose of the view's 3x3 part, which for a rotation
    // is its inverse. For example, rotation.m[0][2] is compared with view.m[2][0]; the view's
    // translation is left out.
    for (u32 i = 0; i < 3; ++i)
      for (u32 j = 0; j < 3; ++j) EXPECT_NEAR(rotation.m[i][j], view.m[j][i], 1e-4f) << i << j;
  }
  const KxQuaternion before = o->mQuat;
  o->mBillboardJoint = 7;  // the ornament's model has no such joint
  // The camera moves again so that a billboard still being updated would turn. Without this, an
  // unchanged quaternion would prove nothing.
  camera->mTrackPos = KxVector3(500, 0, 0);
  gameFrame();
  EXPECT_EQ(o->mQuat.x, before.x);
  EXPECT_EQ(o->mQuat.y, before.y);
  EXPECT_EQ(o->mQuat.w, before.w);
  // The scene pointer is cleared before the scenario is destroyed at the end of the test.
  scenario->mScene = nullptr;
}

}  // namespace
