// The preview model lives while what it watches lives: a unit through a weak
// reference (a deleted unit reads as dead), another object by its alive test.
#include "engine/collision/uPreviewModel.h"

#include <gtest/gtest.h>

#include "engine/model/rModel.h"
#include "tests/engine/model/ModelTestSupport.h"

using nCollision::uPreviewModel;

namespace {

class Switch : public KxObject {
 public:
  bool isAlive() const override { return mAlive; }
  bool mAlive = true;
};

class PreviewModelTest : public kxtest::ModelUnitFixture {
 protected:
  void SetUp() override {
    ModelUnitFixture::SetUp();
    model = load<rModel>(kxtest::jointChain(), "model\\preview");
    ASSERT_NE(model, nullptr);
  }
  uPreviewModel* preview(KxObject* watch) {
    auto* p = new uPreviewModel;
    units->addUnit(0, p, 0);
    p->setModel(model);
    p->setWatch(watch);
    p->setFix(true);
    return p;
  }
  // The model's move ran when its world matrix follows a new position.
  rModel* model = nullptr;
};

}  // namespace

TEST_F(PreviewModelTest, ItMovesWhileItsUnitLivesAndDiesInTheFrameAfterTheKill) {
  auto* watched = new uCoord;
  units->addUnit(1, watched, 0);
  uPreviewModel* p = preview(watched);
  cUnitRef<uPreviewModel> ref = p;
  for (int f = 1; f <= 3; ++f) {
    p->mPos = {f32(f), 0, 0};
    gameFrame();
    ASSERT_TRUE(p->isAlive());
    EXPECT_EQ(p->getWorldMatrix().m[3][0], f32(f));
  }
  watched->kill();
  p->mPos = {9, 0, 0};
  gameFrame();
  ASSERT_TRUE(ref.get());
  EXPECT_EQ(p->getBeFlag(), cUnit::STATE_KILL);
  EXPECT_FALSE(p->isFix());
  EXPECT_NE(p->getWorldMatrix().m[3][0], 9.0f);
  for (int f = 0; f < 4 && ref.get(); ++f) gameFrame();
  EXPECT_EQ(ref.get(), nullptr);
}

TEST_F(PreviewModelTest, ADeletedUnitWatchReadsAsDead) {
  auto* watched = new uCoord;  // in no line: deleted by hand
  uPreviewModel* p = preview(watched);
  EXPECT_EQ(p->getWatch(), watched);
  delete watched;
  EXPECT_EQ(p->getWatch(), nullptr);
  gameFrame();
  EXPECT_EQ(p->getBeFlag(), cUnit::STATE_KILL);
}

TEST_F(PreviewModelTest, AnObjectWatchByItsAliveTest) {
  Switch watch;
  uPreviewModel* p = preview(&watch);
  p->mPos = {4, 0, 0};
  gameFrame();
  EXPECT_EQ(p->getWorldMatrix().m[3][0], 4.0f);
  watch.mAlive = false;
  gameFrame();
  EXPECT_EQ(p->getBeFlag(), cUnit::STATE_KILL);
  // Without any watch it dies as well.
  uPreviewModel* none = preview(nullptr);
  gameFrame();
  EXPECT_EQ(none->getBeFlag(), cUnit::STATE_KILL);
}
