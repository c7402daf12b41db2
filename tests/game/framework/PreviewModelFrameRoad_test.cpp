// A preview model on the game's main system: the bundle's figure plays its
// motion while the unit it watches lives, and dies in the frame after that
// unit is killed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "engine/collision/uPreviewModel.h"
#include "engine/core/sResource.h"
#include "engine/framework/cUnitRef.h"
#include "engine/framework/sUnit.h"
#include "engine/model/rModel.h"
#include "engine/model/rMotionList.h"
#include "game/framework/sAppUnit.h"
#include "tests/game/framework/BundleRoad.h"
#include "tests/support/ScenarioHarness.h"

namespace {

using kxtest::ScenarioHarness;
using nCollision::uPreviewModel;

// Steps real game frames around one preview model and looks at it only between them, inside
// h.onGame. The test puts both units on the unit system and keeps them through cUnitRef, which
// reads null once a unit is deleted. That lets the last checks tell a unit in state kill from one
// already gone.
constexpr const char* kFigure = "chara\\sample\\figure";

class PreviewModelFrameRoad : public kxtest::BundleRoad {
 protected:
  void TearDown() override {
    // A failed assertion can leave either unit alive, so both are killed if still there and three
    // frames let the deletion happen.
    h.onGame([&] {
      if (preview) preview->kill();
      if (watched) watched->kill();
    });
    h.frames(3);
  }

  cUnitRef<uPreviewModel> preview;
  cUnitRef<uCoord> watched;
};

TEST_F(PreviewModelFrameRoad, TheFigurePlaysWhileItsWatchLivesAndDiesTheFrameAfter) {
  h.onGame([&] {
    sResource* resources = sResource::get();
    auto* model = static_cast<rModel*>(resources->requestResource(&rModel::DTI, kFigure, sResource::REQUEST_NOW));
    auto* motions =
        static_cast<rMotionList*>(resources->requestResource(&rMotionList::DTI, kFigure, sResource::REQUEST_NOW));
    ASSERT_TRUE(model && motions);
    auto* w = new uCoord;
    ASSERT_TRUE(sUnit::get()->addUnit(17, w, sAppUnit::MASK_STATIC));
    auto* p = new uPreviewModel;
    p->setModel(model);
    p->setMotionList(motions, 0);
    model->release();
    motions->release();
    p->setWatch(w);
    ASSERT_TRUE(sUnit::get()->addUnit(18, p, sAppUnit::MASK_STATIC));
    ASSERT_TRUE(p->setMotion(0, 0, 0, 0.0f, 0.0f, 1.0f));
    // The references are set last: a failed ASSERT leaves only this lambda, and TearDown then
    // finds them empty.
    watched = w;
    preview = p;
  });
  // With -1 here the first pass mainly records; the other three compare with the frame before.
  f32 last = -1;
  for (int f = 0; f < 4; ++f) {
    h.frame();
    h.onGame([&] {
      ASSERT_TRUE(preview.get());
      EXPECT_TRUE(preview->isAlive());
      const f32 frame = preview->getMotion(0)->getFrame();
      EXPECT_NE(frame, last) << "the motion plays";
      last = frame;
    });
  }
  h.onGame([&] { watched->kill(); });
  h.frame();
  h.onGame([&] {
    // Deleted two passes after its kill, or still waiting in state kill.
    if (uPreviewModel* p = preview.get()) {
      EXPECT_EQ(p->getBeFlag(), cUnit::STATE_KILL);
      // last still holds the fourth step's motion frame, so equality means the fifth step did not
      // advance it.
      EXPECT_EQ(p->getMotion(0)->getFrame(), last) << "no move after the watch died";
    }
  });
  h.frames(3);
  h.onGame([&] { EXPECT_EQ(preview.get(), nullptr); });
}

}  // namespace
