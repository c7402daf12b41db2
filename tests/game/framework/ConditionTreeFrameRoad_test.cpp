// The bundle's condition trees on the game's main system: loaded through the
// resource manager, built, and evaluated every frame by a unit against the
// main system registered as a user object, following its fields.
#include <gtest/gtest.h>

#include "engine/ai/cAIConditionTree.h"
#include "engine/core/sResource.h"
#include "game/framework/sAppUnit.h"
#include "tests/game/framework/AIBundleRoad.h"

namespace {

// Evaluates every tree of its condition set once a move; the results are read
// on the game thread.
class uAITreeProbe : public cUnit {
  KX_DECLARE_DTI(uAITreeProbe)
 public:
  void move() override {
    ++mMoves;
    for (u32 id = 1; id <= 3; ++id) mHolds[id] = mTree.evaluate(id) && mTree.isTrue();
  }
  cAIConditionTree mTree;
  bool mHolds[4] = {};
  u32 mMoves = 0;
};
KX_DEFINE_DTI(uAITreeProbe, cUnit, 0);

class ConditionTreeFrameRoadTest : public kxtest::AIBundleRoadTest {
 protected:
  void releaseOnGameThread() override {
    if (mpTrees) mpTrees->release();
  }
  struct Seen {
    bool holds[4];
    u32 moves;
  };
  // Reads the probe only while it lives; a killed probe is a failure.
  Seen seen() {
    Seen s{};
    bool alive = false;
    mpGame->run([&] {
      if (!(alive = testUnitsAlive())) return;
      for (int i = 0; i < 4; ++i) s.holds[i] = mpProbe->mHolds[i];
      s.moves = mpProbe->mMoves;
    });
    if (!alive) ADD_FAILURE() << "the probe was killed";
    return s;
  }

  rAIConditionTree* mpTrees = nullptr;
  uAITreeProbe* mpProbe = nullptr;
};

}  // namespace

TEST_F(ConditionTreeFrameRoadTest, TheBundlesTreesFollowTheMainSystemsFields) {
  bool built = false;
  mpGame->run([&] {
    mpTrees = static_cast<rAIConditionTree*>(
        sResource::get()->requestResource(&rAIConditionTree::DTI, "ai\\sample\\conditions", sResource::REQUEST_NOW));
    if (!mpTrees) return;
    registerMain();
    mpProbe = new uAITreeProbe;
    built = mpProbe->mTree.build(mpTrees) && mpProbe->mTree.getTreeNum() == 3;
    addTestUnit(mpProbe);
  });
  ASSERT_NE(mpTrees, nullptr) << "no ai\\sample\\conditions in " KX_BUNDLE_FOLDER;
  ASSERT_TRUE(built);

  frame();
  Seen s = seen();
  EXPECT_EQ(s.moves, 1u);
  EXPECT_FALSE(s.holds[1]);  // not paused
  EXPECT_FALSE(s.holds[2]);  // 30 frames a second
  frame();
  frame();
  frame();
  s = seen();
  EXPECT_TRUE(s.holds[3]);  // the frame timer has passed 3

  mpGame->run([this] { mpMain->setFrameRateMode(true); });
  frame();
  s = seen();
  EXPECT_TRUE(s.holds[2]);
  mpGame->run([this] { mpMain->setFrameRateMode(false); });
  frame();
  s = seen();
  EXPECT_FALSE(s.holds[2]);

  // Paused, the unit passes stop: one step lets the probe see the flag.
  mpGame->run([this] {
    mpMain->setPause(true);
    mpMain->skip();
  });
  frame();
  s = seen();
  EXPECT_TRUE(s.holds[1]);
  mpGame->run([this] { mpMain->setPause(false); });
}
