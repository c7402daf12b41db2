// The bundle's constraint files on the game's main system: the sample
// figure's spring chain and chain-collision shapes load through the resource
// manager, and a group constraint of the tests' own builds its groups from
// the chain (plus one of its own for the arms) on the figure as it moves.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "engine/constraint/nConstraintFile.h"
#include "engine/constraint/rChainCol.h"
#include "engine/constraint/rCnsTinyChain.h"
#include "engine/core/sResource.h"
#include "engine/framework/cUnitRef.h"
#include "engine/framework/sUnit.h"
#include "engine/model/rModel.h"
#include "engine/model/rMotionList.h"
#include "engine/model/uModel.h"
#include "game/framework/sAppUnit.h"
#include "tests/engine/constraint/CnsGroupTestSupport.h"
#include "tests/game/framework/BundleRoad.h"
#include "tests/support/ScenarioHarness.h"

namespace {

using kxtest::ScenarioHarness;
using kxtest::uTestCnsGroup;

constexpr const char* kFigure = "chara\\sample\\figure";

// The fixture keeps one reference each to the chain and the shapes for the whole test, while
// figure and group are weak references that read null once the unit is gone.
class ConstraintGroupFrameRoad : public kxtest::BundleRoad {
 protected:
  void SetUp() override {
    BundleRoad::SetUp();
    // When the base did not start, the rest is skipped and every member keeps its null default,
    // which is why TearDown tests each one before using it.
    if (notStarted()) return;
    h.onGame([&] {
      sResource* resources = sResource::get();
      auto* model = static_cast<rModel*>(resources->requestResource(&rModel::DTI, kFigure, sResource::REQUEST_NOW));
      auto* motions =
          static_cast<rMotionList*>(resources->requestResource(&rMotionList::DTI, kFigure, sResource::REQUEST_NOW));
      chain = static_cast<rCnsTinyChain*>(
          resources->requestResource(&rCnsTinyChain::DTI, kFigure, sResource::REQUEST_NOW));
      shapes =
          static_cast<rChainCol*>(resources->requestResource(&rChainCol::DTI, kFigure, sResource::REQUEST_NOW));
      // A failed ASSERT leaves only this lambda, so figure stays null and the frames below still
      // run.
      ASSERT_TRUE(model && motions);
      auto* unit = new uModel;
      unit->setModel(model);
      unit->setMotionList(motions, 0);
      // The unit has been given both resources, so the references from requestResource are dropped
      // here; chain and shapes keep theirs until TearDown.
      model->release();
      motions->release();
      ASSERT_TRUE(sUnit::get()->addUnit(18, unit, sAppUnit::MASK_STATIC));
      ASSERT_TRUE(unit->setMotion(0, 0, 0, 0.0f, 0.0f, 1.0f));
      figure = unit;
    });
    h.frames(2);
  }
  void TearDown() override {
    h.onGame([&] {
      // The group goes first because its nodes hang on the figure's joints; the frames after this
      // give the killed units time to leave before the test ends.
      if (group) group->kill();
      if (figure) figure->kill();
      if (chain) chain->release();
      if (shapes) shapes->release();
    });
    h.frames(3);
  }

  cUnitRef<uModel> figure;
  cUnitRef<uTestCnsGroup> group;
  rCnsTinyChain* chain = nullptr;
  rChainCol* shapes = nullptr;
};

TEST_F(ConstraintGroupFrameRoad, TheFiguresChainAndShapesLoadFromTheBundle) {
  ASSERT_NE(chain, nullptr) << "no ctc at " << kFigure;
  ASSERT_NE(shapes, nullptr) << "no ccl at " << kFigure;
  h.onGame([&] {
    ASSERT_EQ(chain->getGroupNum(), 1u);
    ASSERT_EQ(chain->getNodeNum(), 3u);
    for (u32 n = 0; n < 3; ++n) EXPECT_EQ(chain->getNode(n)->mJointNo, n);
    ASSERT_EQ(shapes->getRecordNum(), 1u);
    EXPECT_EQ(shapes->getRecord(0)[nConstraintFile::CCL_TYPE_AT], nConstraintFile::CCL_SPHERE);
    EXPECT_EQ(shapes->getRecord(0)[nConstraintFile::CCL_JOINT_AT], 1);
  });
}

TEST_F(ConstraintGroupFrameRoad, GroupsBuiltFromTheChainFollowTheFiguresJointPass) {
  ASSERT_NE(chain, nullptr);
  h.onGame([&] {
    auto* g = new uTestCnsGroup;
    // Joints 3 and 4 complement the file's 0, 1 and 2, so the two groups together cover five
    // joints once each, which the comparison with the full calculation order below depends on.
    g->addGroup({3, 4});
    ASSERT_TRUE(sUnit::get()->addUnit(19, g, sAppUnit::MASK_STATIC));
    g->setResourceForProperty(chain);
    g->setModel(figure);
    // Not even the group passed to addGroup counts yet: groups are made in the unit's move, which
    // the next frame runs.
    EXPECT_EQ(g->getGroupNum(), 0u) << "the resource waits for the next move";
    group = g;
  });
  h.frame();
  h.onGame([&] {
    uTestCnsGroup* g = group;
    ASSERT_EQ(g->getGroupNum(), 2u);
    EXPECT_EQ(g->getPendingResource(), nullptr);
    EXPECT_EQ(g->getPri(), chain->mPri);
    for (u32 i = 0; i < 2; ++i) {
      const uCnsGroup::cGroup* grp = g->getGroup(i);
      EXPECT_TRUE(grp->isAttached()) << i;
      for (u32 n = 0; n < grp->getNodeNum(); ++n)
        EXPECT_EQ(grp->getChild(n)->getParentJnt(), figure->getJointFromNo(s32(grp->getNode(n)->mJointNo)))
            << i << "," << n;
    }
    EXPECT_EQ(g->getGroup(0)->getNodeNum(), 3u);
    EXPECT_EQ(g->getGroup(1)->getNodeNum(), 2u);
    // Only the calls of the next frame may be compared; any recorded during the building frame
    // would make seen longer than want.
    g->calls.clear();
  });
  h.frame();
  h.onGame([&] {
    uTestCnsGroup* g = group;
    uModel* u = figure;
    // Each node's callback on its joint, in the joint order of the model.
    std::vector<u32> want, seen;
    // The order holds joint indices, so each is turned into the joint's number, the form in which
    // the calls are recorded.
    const u8* order = u->getCalcOrder();
    for (u32 k = 0; k < u->getJointNum(); ++k) want.push_back(u->getJoint(order[k])->mNo);
    for (const uTestCnsGroup::Call& c : g->calls) {
      if (!c.group) continue;
      const u32 gi = c.group == g->getGroup(0) ? 0 : 1;
      EXPECT_EQ(c.jointNo, g->getGroup(gi)->getNode(c.node)->mJointNo);
      seen.push_back(c.jointNo);
    }
    // Comparing whole vectors checks order and count together: a joint skipped or called twice
    // fails as well as one out of turn.
    EXPECT_EQ(seen, want);

    // Changing the group's priority reaches the children already built, each one step past it: 500
    // gives 501.
    g->setPri(500);
    for (u32 i = 0; i < 2; ++i)
      for (u32 n = 0; n < g->getGroup(i)->getChildNum(); ++n) EXPECT_EQ(g->getGroup(i)->getChild(n)->getPri(), 501u);
  });
}

}  // namespace
