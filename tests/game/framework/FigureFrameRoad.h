#pragma once
// The bundle's figure on the game's main system (BundleRoad): the figure
// plays its step, and what a test attaches to it goes on the game thread
// before the figure does. The roads read their objects back through
// kxtest::throughObjectFile.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/sResource.h"
#include "engine/framework/cUnitRef.h"
#include "engine/framework/sUnit.h"
#include "engine/model/rModel.h"
#include "engine/model/rMotionList.h"
#include "engine/model/uModel.h"
#include "game/framework/sAppUnit.h"
#include "tests/engine/collision/CollisionObjectFile.h"
#include "tests/game/framework/BundleRoad.h"

namespace kxtest {

class FigureFrameRoad : public BundleRoad {
 protected:
  static constexpr const char* kFigure = "chara\\sample\\figure";
  static constexpr u32 kStepMotion = 1;
  static constexpr u32 kHips = 0, kSpine = 1, kHead = 2;
  // The step's event group 0 holds bit 0x4 in frames 10 to 13 (data/models/figure.txt).
  static constexpr u32 kStepBit = 0x4;
  static constexpr s32 kBitFirst = 10, kBitEnd = 14;

  void TearDown() override {
    h.onGame([&] {
      dropAttached();
      if (figure) figure->kill();
    });
    h.frames(3);
  }
  // On the game thread, before the figure goes: what the test attached to it.
  virtual void dropAttached() {}

  // On the game thread: the figure playing its step, kept in `figure`; null
  // (a failure) when it does not load or play.
  uModel* startFigure() {
    sResource* resources = sResource::get();
    auto* model = static_cast<rModel*>(resources->requestResource(&rModel::DTI, kFigure, sResource::REQUEST_NOW));
    auto* motions =
        static_cast<rMotionList*>(resources->requestResource(&rMotionList::DTI, kFigure, sResource::REQUEST_NOW));
    if (!model || !motions) {
      ADD_FAILURE() << "the bundle's figure did not load";
      if (model) model->release();
      if (motions) motions->release();
      return nullptr;
    }
    auto* m = new uModel;
    m->setModel(model);
    m->setMotionList(motions, 0);
    model->release();
    motions->release();
    if (!sUnit::get()->addUnit(18, m, sAppUnit::MASK_STATIC)) {
      ADD_FAILURE() << "the figure was not added";
      return nullptr;
    }
    figure = m;
    if (!m->setMotion(0, kStepMotion, 0, 0.0f, 0.0f, 1.0f)) {
      ADD_FAILURE() << "the figure does not play its step";
      return nullptr;
    }
    return m;
  }

  static const KxMatrix& jointOf(uModel* m, u32 no) { return m->getJointFromNo(s32(no))->getWorldMatrix(); }

  static void expectNear(const KxVector3& a, const KxVector3& b, const std::string& what) {
    EXPECT_NEAR(a.x, b.x, 1e-4f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-4f) << what;
    EXPECT_NEAR(a.z, b.z, 1e-4f) << what;
  }

  cUnitRef<uModel> figure;
};

}  // namespace kxtest
