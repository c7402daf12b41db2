// Action characters drawn on Mesa. The gadget (character 87): created by the
// unit hub by its id, its file naming the skinned limb, it draws only while
// the in motion of its action 1 plays, and neither before nor in the loop
// that follows. Character 50: one part of its model cut out of another
// through the stencil.
#include <gtest/gtest.h>

#include "engine/core/rArchive.h"
#include "engine/model/uCamera.h"
#include "game/character/uActCharacter.h"
#include "game/framework/sAppUnit.h"
#include "tests/game/character/CharacterLimbFixture.h"
#include "tools/builders/AppParamTables.h"
#include "tools/builders/KxArchiveBuilder.h"
#include "tools/builders/LmtBuilder.h"

namespace {

using namespace kxtest;

// Each test drives whole game frames against the hub's units and then judges the result from
// pixels read back from the scene.
class ActCharacterDrawRoadTest : public CharacterLimbFixture {
 protected:
  void SetUp() override {
    CharacterLimbFixture::SetUp();
    // A skip or fatal failure in the base set-up only returns from that function, so it has to be
    // checked again here before the hub is built on top of it.
    if (IsSkipped() || HasFatalFailure()) return;
    useGameHub();
  }
  void TearDown() override {
    delete units;  // the characters before the resources
    units = nullptr;
    SkinLimbFixture::TearDown();
  }
  // Runs n frames, each moving the units through all three update passes before draw group 0, the
  // cameras and the renderer, so a picture shows the characters as that frame left them.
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
  // Judges by a single point, x 0.5 and y -1, one unit above where the gadget test places its
  // character. Anything there that differs from the background beyond a tolerance of 3 counts as
  // drawn.
  bool drawn() {
    s32 w = 0, h = 0;
    const std::vector<u8> px = readScene(&w, &h);
    // An ASSERT macro returns without a value, so it can't be used in a function returning bool;
    // EXPECT records the failure and goes on.
    EXPECT_GT(w, 0);
    return !pixelNear(pixelAt(px, w, h, 0.5f, -1), kBackground[0], kBackground[1], kBackground[2], 255, 3);
  }

};

TEST_F(ActCharacterDrawRoadTest, TheGadgetDrawsOnlyWhileItsInMotionPlays) {
  // Entry 0 the loop of every action, entry 1 the in motion of action 1.
  LmtBuilder lmt;
  LmtMotion still;
  still.frameCount = 10;
  still.loopFrame = 0;
  // The list holds one motion, so both timelines name motion 0 and the entries differ only in
  // their looping flag.
  lmt.motions = {still};
  auto str = [](const std::vector<u8>& v) { return std::string(v.begin(), v.end()); };
  const std::string timeline = actorTimeline(10, {{"mMotionCtrl", "MotionNo", rScheduler::TRACK_S32, 0, 0}});
  KxArchiveBuilder data;
  data.add("model\\limb", rMaterial::DTI.getId(), str(materialFile()));
  data.add("model\\limb", rModel::DTI.getId(), str(limb().build()));
  data.add("motion\\limb", rMotionList::DTI.getId(), str(lmt.build()));
  data.add("sdl\\loop", rScheduler::DTI.getId(), timeline);
  data.add("sdl\\in", rScheduler::DTI.getId(), timeline);
  ASSERT_TRUE(pack("limb", data));
  // The flags pair up with the timelines: entry 0 loops, entry 1 runs once and ends, which lets
  // the action move on to its loop.
  const std::string chr = characterFile(get<rModel>("model\\limb"), get<rMotionList>("motion\\limb"),
                                        {get<rScheduler>("sdl\\loop"), get<rScheduler>("sdl\\in")}, {true, false});
  ASSERT_FALSE(chr.empty());
  KxArchiveBuilder chara;
  chara.add("chr\\gadget", rCharacter::DTI.getId(), chr);
  ASSERT_TRUE(pack("chara", chara));
  // Rows are indexed by character id, so 88 of them are needed for row 87 to exist.
  AppParamTables::Rows rows(88, {{"folderPath", ""}, {"fileName", ""}});
  rows[87] = {{"folderPath", "chr"}, {"fileName", "gadget"}};
  ASSERT_TRUE(AppParamTables::writeFile(root.path() + "/nativeIOS", "APP_PARAM_ID_CHARACTER", rows));

  auto* gadget = kxCast<uActCharacter155>(hub()->addCharacter(87, 87, nullptr));
  ASSERT_NE(gadget, nullptr);
  gadget->setVFCullLevel(0);
  gadget->setFlatTransparency(false);
  gadget->mPos = {0.5f, -2, -10};
  gadget->requestAction(0);
  gameFrames(3);
  // A character whose file never loaded would also leave the background visible, so this has to
  // hold before the next check means anything.
  ASSERT_NE(gadget->getResource(), nullptr);
  EXPECT_FALSE(drawn()) << "hidden in action 0";

  gadget->setAction(1);
  gameFrames(3);
  // The number compared is the entry being played, not the action: entry 1 is the in motion. Three
  // frames are well inside its ten.
  EXPECT_EQ(gadget->mActionCtrl.getActionNo(), 1);
  EXPECT_TRUE(drawn()) << "shown while it comes out";
  // Together with the three before, fifteen frames have passed, more than the ten of the in
  // motion, so entry 0 plays without another setAction.
  gameFrames(12);
  EXPECT_EQ(gadget->mActionCtrl.getActionNo(), 0);
  EXPECT_FALSE(drawn()) << "hidden again in its loop";
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(ActCharacterDrawRoadTest, CharacterFiftyCutsItsMaskedPartOutWhereTheStencilPartDrew) {
  // GL lets every fragment pass the stencil test when there is no stencil buffer, so the cut-out
  // can't show without this.
  render->setStencilBuffer(true);
  // A red quad in front (material control id 30, the masked part) and a
  // smaller green one behind it (id 1, which writes the stencil).
  ModBuilder m = limb();
  m.materials = {"front", "back"};
  m.vertexData.clear();
  // Each row is left, right, bottom, top and depth. The back quad lies wholly inside the front
  // one's outline, half its size.
  const f32 quads[2][5] = {{-0.5f, 0.5f, -1.0f, 1.0f, 0.0f}, {-0.25f, 0.25f, -0.5f, 0.5f, -0.5f}};
  for (const auto& q : quads)
    for (u32 c = 0; c < 4; ++c) {
      // Bit 0 of c picks the x side and bit 1 the y side: corner 2 of the back quad is (-0.25,
      // 0.5, -0.5).
      const f32 v[9] = {c & 1 ? q[1] : q[0], c >> 1 ? q[3] : q[2], q[4], 1, 0, 0, 1, 0, 1};
      const u8* bytes = reinterpret_cast<const u8*>(v);
      // A vertex is nine floats, 36 bytes. The rest of the limb's geometry description is kept, so
      // size and order must go on matching it.
      m.vertexData.insert(m.vertexData.end(), bytes, bytes + sizeof v);
    }
  m.primitives[1].material = 1;
  for (ModPrimitive& p : m.primitives) p.boxes[0].joint = 0;
  m.sphere = {0, 0, 0, 2};
  m.boxMin = {-1, -1, -1};
  m.boxMax = {1, 1, 1};
  MrlBuilder f;
  f.setIdentity(shader->getIdentity());
  for (const char* name : {"front", "back"}) {
    MrlMaterial mat;
    mat.name = name;
    // The names tie these entries to the model's material list, and the first letter picks the id.
    mat.value = name[0] == 'f' ? 30 : 1;
    MrlEntry e;
    e.slot = "CBMaterial";
    e.data = {1, 0, 0, 1, 1, 0, 0, 0};
    mat.entries = {e};
    f.addMaterial(mat);
  }
  LmtBuilder lmt;
  LmtMotion still;
  still.frameCount = 10;
  still.loopFrame = 0;
  lmt.motions = {still};
  auto str = [](const std::vector<u8>& v) { return std::string(v.begin(), v.end()); };
  KxArchiveBuilder data;
  data.add("model\\cut", rMaterial::DTI.getId(), str(f.build()));
  data.add("model\\cut", rModel::DTI.getId(), str(m.build()));
  data.add("motion\\cut", rMotionList::DTI.getId(), str(lmt.build()));
  data.add("sdl\\loop", rScheduler::DTI.getId(),
           actorTimeline(10, {{"mMotionCtrl", "MotionNo", rScheduler::TRACK_S32, 0, 0}}));
  ASSERT_TRUE(pack("cut", data));
  const std::string chr =
      characterFile(get<rModel>("model\\cut"), get<rMotionList>("motion\\cut"), {get<rScheduler>("sdl\\loop")}, {true});
  ASSERT_FALSE(chr.empty());
  KxArchiveBuilder chara;
  chara.add("chr\\cut", rCharacter::DTI.getId(), chr);
  ASSERT_TRUE(pack("chara", chara));
  AppParamTables::Rows rows(88, {{"folderPath", ""}, {"fileName", ""}});
  // Both ids share one file, so a difference between them on screen comes from the character, not
  // from its data.
  rows[6] = rows[50] = {{"folderPath", "chr"}, {"fileName", "cut"}};
  ASSERT_TRUE(AppParamTables::writeFile(root.path() + "/nativeIOS", "APP_PARAM_ID_CHARACTER", rows));

  // Character 6 draws the same file without the cut-out, on the left.
  struct Placed {
    s32 id;
    f32 x;
  };
  for (const Placed& p : {Placed{50, 1.5f}, Placed{6, -1.5f}}) {
    auto* c = kxCast<uActCharacter>(hub()->addCharacter(p.id, p.id, nullptr));
    ASSERT_NE(c, nullptr) << p.id;
    c->setVFCullLevel(0);
    c->setFlatTransparency(false);
    c->mPos = {p.x, 0, -10};
    c->requestAction(0);
  }
  gameFrames(3);
  s32 w = 0, h = 0;
  const std::vector<u8> px = readScene(&w, &h);
  ASSERT_GT(w, 0);
  const u8 kRed[4] = {255, 0, 0, 255};
  // The red quad is nearer and would win on depth, so green here means red was rejected by the
  // stencil.
  EXPECT_TRUE(pixelNear(pixelAt(px, w, h, 1.5f, 0), kGreen[0], kGreen[1], kGreen[2], 255, 3)) << "the hole shows the part behind";
  // The front quad spans x 1 to 2 and the hole 1.25 to 1.75 by -0.5 to 0.5, so (1.9, 0.8) is on
  // red but outside the hole.
  EXPECT_TRUE(pixelNear(pixelAt(px, w, h, 1.9f, 0.8f), kRed[0], kRed[1], kRed[2], 255, 3)) << "around the hole the masked part";
  EXPECT_TRUE(pixelNear(pixelAt(px, w, h, -1.5f, 0), kRed[0], kRed[1], kRed[2], 255, 3)) << "no cut-out";
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

}  // namespace
