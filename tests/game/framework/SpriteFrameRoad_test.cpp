// Sprites from an object file on the frame road on Mesa: the engine's object
// writer stores a sprite, a sprite that follows a model and a screen texture
// whose texture the tex builder made; the file read back creates them, the
// unit system moves and draws them and the screen is read back.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/KxArray.h"
#include "engine/core/KxSerializer.h"
#include "engine/core/KxStream.h"
#include "engine/model/uActorModel.h"
#include "engine/render/rTexture.h"
#include "engine/render/sPrimitive.h"
#include "engine/render/sScene.h"
#include "game/framework/uAppSprite.h"
#include "game/framework/uIdSprite.h"
#include "game/framework/uScreenTexture.h"
#include "tests/engine/gui/GUIRoadTestSupport.h"
#include "tools/builders/KxTexBuilder.h"

namespace {

using namespace kxtest;

constexpr s32 kSize = 800;
const KxColor kBackground(kGUIRoadBackground[0], kGUIRoadBackground[1], kGUIRoadBackground[2], 255);
const KxColor kWhite(255, 255, 255, 255), kRed(255, 0, 0, 255);

class SpriteFrameRoadTest : public GUIRoadFixture {
 protected:
  SpriteFrameRoadTest() : GUIRoadFixture(kSize, kSize) {}
  void SetUp() override {
    GUIRoadFixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    renderScene = new sScene;  // its default texture stands in for no texture
    primitive = new sPrimitive;
    KxTexBuilder red;
    red.width = red.height = 4;
    const u8 rgba[4] = {255, 0, 0, 255};
    red.data = KxTexBuilder::solid(4, 4, 1, rgba);
    ASSERT_TRUE(root.write("nativeIOS/sprite/red.tex", red.build()));
  }
  void TearDown() override {
    delete units;  // the units go before the primitive system they draw through
    units = nullptr;
    delete primitive;
    delete renderScene;
    GUIRoadFixture::TearDown();
  }

  // The object file of the scene, written with the engine's object writer.
  std::string writeScene() {
    auto* model = new uActorModel;
    model->mPos = KxVector3(1, 2, 3);
    model->mOffsetPos = KxVector3(10, 20, 30);
    auto* sprite = new uIdSprite;  // a 64 x 64 white square at the origin
    auto* follower = new uAppSprite;
    follower->setParent(model);
    follower->mSprite3D = true;
    follower->mOffset = KxVector3(100, 200, 300);
    auto* screen = new uScreenTexture;  // 600 x 600 from (100, 100)
    KxArray scene;
    scene.setAutoDelete(true);
    // Saved as a running scene is: the units' Move property reads true only while they are active.
    for (cUnit* u : std::initializer_list<cUnit*>{model, sprite, follower, screen}) {
      u->setBeFlag(cUnit::STATE_ACTIVE);
      u->setDrawView(1);
      scene.push(u);
    }
    // The texture goes into the file by its path.
    auto* texture =
        static_cast<rTexture*>(manager->requestResource(&rTexture::DTI, "sprite\\red", sResource::REQUEST_NOW));
    EXPECT_NE(texture, nullptr);
    screen->setTexture(texture);
    if (texture) texture->release();
    KxMemoryStream out(0, KxMemoryStream::OWNED, nullptr);
    KxSerializer writer;
    EXPECT_TRUE(writer.saveXfs(&out, 0, &scene, KxSerializer::MODE_NORMAL, nullptr));
    return std::string(static_cast<const char*>(out.getBuffer()), out.getPosition());
  }

  void runFrames(int frames) {
    runGameFrames(render, frames, [&] {
      nativeStepClock(frameStep());
      main->signalFrame();
      main->update();
      primitive->beginFrame();
      gui->beginFrame();
      render->beginFrame();
      units->update();
      units->updateSecond();
      units->updateThird();
      render->update();
    });
  }

  sScene* renderScene = nullptr;
  sPrimitive* primitive = nullptr;
};

TEST_F(SpriteFrameRoadTest, AnObjectFilesSpritesReachTheScreen) {
  std::string file = writeScene();
  ASSERT_FALSE(file.empty());
  KxMemoryStream in(file.data(), u32(file.size()), KxMemoryStream::READABLE);
  KxSerializer reader;
  std::unique_ptr<KxObject> read(reader.loadXfs(&in, 0, nullptr, &KxArray::DTI));
  auto* scene = kxCast<KxArray>(read.get());
  ASSERT_NE(scene, nullptr);
  ASSERT_EQ(scene->length(), 4u);
  auto* model = kxCast<uActorModel>(scene->get(0));
  auto* sprite = kxCast<uIdSprite>(scene->get(1));
  auto* follower = kxCast<uAppSprite>(scene->get(2));
  auto* screen = kxCast<uScreenTexture>(scene->get(3));
  ASSERT_TRUE(model && sprite && follower && screen);
  EXPECT_EQ(follower->getParent(), model);
  ASSERT_NE(screen->getTexture(), nullptr);
  EXPECT_EQ(screen->getTexture()->getWidth(), 4u);
  // The unit system owns them now. The sprites move on a line after the
  // model's: the units of one line may move side by side, and a model holds
  // its actor offset in its position while it moves.
  scene->setAutoDelete(false);
  for (u32 i = 0; i < scene->length(); ++i)
    ASSERT_TRUE(units->addUnit(i == 0 ? 0 : 1, static_cast<cUnit*>(scene->get(i)), 0));
  read.reset();

  runFrames(4);
  EXPECT_EQ(follower->mWorldPos, KxVector3(111, 222, 333));
  readBack();
  ASSERT_EQ(w, kSize);
  ASSERT_EQ(h, kSize);
  const struct {
    s32 x, y;
    KxColor colour;
  } probes[] = {{1, 1, kWhite},        {62, 62, kWhite},      {66, 10, kBackground}, {10, 66, kBackground},
                {101, 101, kRed},      {400, 400, kRed},      {698, 698, kRed},      {698, 101, kRed},
                {97, 400, kBackground}, {400, 97, kBackground}, {702, 400, kBackground}, {400, 702, kBackground}};
  for (const auto& p : probes) EXPECT_TRUE(pixelIs(p.x, p.y, p.colour, 4));
}

}  // namespace
