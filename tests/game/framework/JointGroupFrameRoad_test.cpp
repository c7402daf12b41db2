// Joint groups on the game's main system: the bundle's figure plays its
// step, a group of capsules and spheres follows its joints frame by frame,
// and a copy with a motion-sequence rule on the step's event bit is active
// exactly in the frames in which that bit is current or was passed; written
// as an object file and read back it keeps its elements and its rule.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/collision/cGeometryJointGroup.h"
#include "engine/geometry/KxGeometry.h"
#include "tests/game/framework/FigureFrameRoad.h"

namespace {

using nCollision::cGeometry;
using nCollision::cGeometryJoint;
using nCollision::cGeometryJointGroup;

class JointGroupFrameRoad : public kxtest::FigureFrameRoad {
 protected:
  void dropAttached() override {
    follow.reset();
    gated.reset();
  }

  std::unique_ptr<cGeometryJointGroup> follow, gated;
};

TEST_F(JointGroupFrameRoad, AGroupFollowsTheStepAndItsRuleFollowsTheEventBit) {
  const KxCapsule spineToHead{KxVector3(0, 0.05f, 0), KxVector3(0, 0.1f, 0), 0.15f};
  const KxCapsule hipsToSpine{KxVector3(0, 0, 0), KxVector3(0, 0, 0), 0.2f};
  const KxSphere head{0, 0.1f, 0.05f, 0.2f};
  h.onGame([&] {
    uModel* m = startFigure();
    ASSERT_TRUE(m);

    follow = std::make_unique<cGeometryJointGroup>();
    KxGeomCapsule c;
    c.mCapsule = spineToHead;
    ASSERT_EQ(follow->addGeometry(&c, cGeometry::SET_COPY), 0);
    c.mCapsule = hipsToSpine;
    ASSERT_EQ(follow->addGeometry(&c, cGeometry::SET_COPY), 1);
    KxGeomSphere s;
    s.mSphere = head;
    ASSERT_EQ(follow->addGeometry(&s, cGeometry::SET_COPY), 2);
    const u32 joints[3][2] = {{kSpine, kHead}, {kHips, kSpine}, {kHead, kHead}};
    for (u32 i = 0; i < 3; ++i) {
      cGeometryJoint* e = follow->getJointElement(i);
      e->mAttachMode = 2;
      e->mJointNo[0] = joints[i][0];
      e->mJointNo[1] = joints[i][1];
    }
    follow->setAttachModel(m);

    gated = std::make_unique<cGeometryJointGroup>();
    gated->copyFrom(follow.get(), true, true, true);
    nCollision::cMotionSequenceSupport* rule = gated->createMotionSequenceSupport(true);
    rule->Rule = nCollision::cMotionSequenceSupport::RULE_ANY_BIT;
    rule->MotionListNo = 0;
    rule->SequencePageNo = 0;
    rule->mTargetSequenceBit = kStepBit;
  });
  ASSERT_TRUE(figure.get());
  ASSERT_EQ(gated->getAttachModel(), figure.get());

  std::vector<s32> activeFrames, expectedFrames;
  s32 previous = 0;
  for (int f = 0; f < 24; ++f) {
    h.frame();
    h.onGame([&] {
      uModel* m = figure.get();
      ASSERT_TRUE(m);
      follow->update();
      gated->update();
      const std::string at = "frame " + std::to_string(f);
      const auto* w0 = static_cast<KxGeomCapsule*>(follow->getElementAttachGeometry(0));
      const auto* w1 = static_cast<KxGeomCapsule*>(follow->getElementAttachGeometry(1));
      const auto* w2 = static_cast<KxGeomSphere*>(follow->getElementAttachGeometry(2));
      ASSERT_TRUE(w0 && w1 && w2);
      expectNear(w0->mCapsule.p0, jointOf(m, kSpine).transformCoord(spineToHead.p0), at + " spine end");
      expectNear(w0->mCapsule.p1, jointOf(m, kHead).transformCoord(spineToHead.p1), at + " head end");
      expectNear(w1->mCapsule.p0, jointOf(m, kHips).transformCoord(hipsToSpine.p0), at + " hips end");
      const KxVector3 centre = jointOf(m, kHead).transformCoord(KxVector3(head.x, head.y, head.z));
      expectNear(KxVector3(w2->mSphere.x, w2->mSphere.y, w2->mSphere.z), centre, at + " head sphere");
      // The node box holds every element's world box.
      EXPECT_LE(follow->BoundingAABB.minpos.y, centre.y - head.r + 1e-4f) << at;
      EXPECT_GE(follow->BoundingAABB.maxpos.y, centre.y + head.r - 1e-4f) << at;

      // The bit is current at the frame reached, or was passed on the way there.
      const s32 now = s32(m->getMotion(0)->getFrame());
      if (previous < kBitEnd && now >= kBitFirst) expectedFrames.push_back(now);
      if (gated->isActive()) activeFrames.push_back(now);
      previous = now;
    });
  }
  EXPECT_FALSE(expectedFrames.empty());
  EXPECT_EQ(activeFrames, expectedFrames);

  h.onGame([&] {
    gated->mID = 7;
    gated->resizeUniqueID(1);
    gated->setUniqueID(99, 0);
    std::unique_ptr<cGeometryJointGroup> back = kxtest::throughObjectFile(*gated);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->getGeometryNum(), 3u);
    for (u32 i = 0; i < 3; ++i) {
      const cGeometryJoint* e = back->getJointElement(i);
      ASSERT_NE(e, nullptr) << i;
      ASSERT_NE(e->getGeometry(), nullptr) << i;
      EXPECT_EQ(e->getGeometry()->getDTI(), gated->getGeometry(i)->getDTI());
      EXPECT_EQ(e->mAttachMode, 2);
      EXPECT_EQ(e->mJointNo[0], gated->getJointElement(i)->mJointNo[0]);
      EXPECT_EQ(e->mJointNo[1], gated->getJointElement(i)->mJointNo[1]);
    }
    EXPECT_EQ(static_cast<const KxGeomSphere*>(back->getGeometry(2))->mSphere.r, head.r);
    EXPECT_EQ(back->mID, 7u);
    EXPECT_EQ(back->getUniqueID(0), 99u);
    EXPECT_EQ(back->getAttachModel(), nullptr) << "the model is not stored";
    ASSERT_NE(back->getMotionSequenceSupport(), nullptr);
    EXPECT_EQ(back->getMotionSequenceSupport()->Rule, 2u);
    EXPECT_EQ(back->getMotionSequenceSupport()->mTargetSequenceBit, kStepBit);
    // Attached again (without its rule), the read group follows the figure as the original does.
    back->createMotionSequenceSupport(false);
    back->setAttachModel(figure.get());
    back->setActive(true);
    back->update();
    follow->update();
    for (u32 i = 0; i < 3; ++i) {
      KxSphere a, b;
      back->getElementAttachGeometry(i)->getBoundingSphere(&a);
      follow->getElementAttachGeometry(i)->getBoundingSphere(&b);
      expectNear(KxVector3(a.x, a.y, a.z), KxVector3(b.x, b.y, b.z), "read element " + std::to_string(i));
    }
  });
}

}  // namespace
