// Joint geometries on the game's main system: the bundle's figure plays its
// step, and a capsule on two joints, a swept sphere in the model's own
// transform and an oriented box on a joint's position follow it frame by
// frame; written as object files and read back they keep only what is
// stored and give the same world shapes.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/collision/cGeometryJoint.h"
#include "engine/collision/nCollisionMath.h"
#include "engine/geometry/KxGeometry.h"
#include "tests/game/framework/FigureFrameRoad.h"

namespace {

using nCollision::cGeometry;
using nCollision::cGeometryJoint;
using nCollisionMath::rowOf;

// The expected transform for attach mode 0: rotation from the model's quaternion alone, position
// from row 3 of its world matrix. Any scale in the world matrix is left out on purpose of the
// comparison.
KxMatrix ownTransform(uModel* m) {
  KxMatrix t = uCoord::quatToMatrix(m->mQuat);
  t.m[3][0] = m->getWorldMatrix().m[3][0];
  t.m[3][1] = m->getWorldMatrix().m[3][1];
  t.m[3][2] = m->getWorldMatrix().m[3][2];
  t.m[3][3] = 1;
  return t;
}

class GeometryJointFrameRoad : public kxtest::FigureFrameRoad {
 protected:
  // The geometries are attached to the figure and so are dropped here. Their shapes are made in
  // the test itself, which leaves no resource to release.
  void dropAttached() override {
    capsule.reset();
    swept.reset();
    box.reset();
  }

  std::unique_ptr<cGeometryJoint> capsule, swept, box;
};

TEST_F(GeometryJointFrameRoad, ShapesFollowTheFiguresStepAndSurviveAnObjectFile) {
  // The two ends lie in different spaces, p0 in the spine's and p1 in the head's, so their
  // distance here says nothing about the capsule's length in the world.
  const KxCapsule localCapsule{KxVector3(0, 0.05f, 0), KxVector3(0, 0.1f, 0), 0.15f};
  // Both ends are equal, so any length the shape shows in the world comes from the sweep between
  // two updates.
  const KxCapsule localSwept{KxVector3(0, 1.2f, 0), KxVector3(0, 1.2f, 0), 0.2f};
  KxOBB localBox;
  localBox.coord = KxMatrix::IDENTITY;
  localBox.coord.m[3][2] = 0.1f;
  localBox.extent = KxVector3(0.2f, 0.1f, 0.15f);
  h.onGame([&] {
    uModel* m = startFigure();
    ASSERT_TRUE(m);

    KxGeomCapsule c;
    c.mCapsule = localCapsule;
    capsule = std::make_unique<cGeometryJoint>();
    // `c` ends with this lambda while the joint geometry is used in all later frames, so the shape
    // has to be copied. The same holds for `s` and `b`.
    capsule->setGeometry(&c, cGeometry::SET_COPY);
    // Mode 2 carries each end by its own joint: p0 by mJointNo[0], p1 by mJointNo[1].
    capsule->mAttachMode = 2;
    capsule->mJointNo[0] = kSpine;
    capsule->mJointNo[1] = kHead;

    KxGeomLineSweptSphere s;
    s.mCapsule = localSwept;
    swept = std::make_unique<cGeometryJoint>();
    swept->setGeometry(&s, cGeometry::SET_COPY);
    // Mode 0 follows the model and not a joint. The head is entered as joint all the same, yet the
    // ends expected below come from ownTransform().
    swept->mAttachMode = 0;
    swept->mJointNo[0] = swept->mJointNo[1] = kHead;

    KxGeomOBB b;
    b.mOBB = localBox;
    box = std::make_unique<cGeometryJoint>();
    box->setGeometry(&b, cGeometry::SET_COPY);
    // Mode 1 takes only the joint's position; the box keeps its own axes however the hips turn.
    box->mAttachMode = 1;
    box->mJointNo[0] = box->mJointNo[1] = kHips;
    for (cGeometryJoint* g : {capsule.get(), swept.get(), box.get()}) g->setAttachModel(m);
  });
  ASSERT_TRUE(figure.get());

  KxVector3 previousHead;
  bool first = true;
  KxVector3 firstHips, lastHips;
  for (int f = 0; f < 12; ++f) {
    h.frame();
    h.onGame([&] {
      uModel* m = figure.get();
      ASSERT_TRUE(m);
      // These are plain objects, not units, so each needs one update per frame, after the joints
      // have moved. A second call in the same frame would also shorten the sweep to nothing.
      for (cGeometryJoint* g : {capsule.get(), swept.get(), box.get()}) g->update();
      const std::string at = "frame " + std::to_string(f);

      const KxCapsule& wc = static_cast<KxGeomCapsule*>(capsule->getAttachGeometry())->mCapsule;
      expectNear(wc.p0, jointOf(m, kSpine).transformCoord(localCapsule.p0), at + " capsule p0");
      expectNear(wc.p1, jointOf(m, kHead).transformCoord(localCapsule.p1), at + " capsule p1");
      EXPECT_EQ(wc.r, localCapsule.r);

      const KxVector3 head = ownTransform(m).transformCoord(localSwept.p1);
      const KxCapsule& ws = static_cast<KxGeomLineSweptSphere*>(swept->getAttachGeometry())->mCapsule;
      expectNear(ws.p1, head, at + " swept end");
      if (!first) expectNear(ws.p0, previousHead, at + " swept from the previous end");
      previousHead = head;
      first = false;

      const KxOBB& wb = static_cast<KxGeomOBB*>(box->getAttachGeometry())->mOBB;
      const KxVector3 hips = rowOf(jointOf(m, kHips), 3);
      // The offset is added without being turned: hips at (0, 1, 0) put the centre at (0, 1, 0.1),
      // whatever the joint's rotation.
      expectNear(rowOf(wb.coord, 3), rowOf(localBox.coord, 3) + hips, at + " box centre");
      expectNear(rowOf(wb.coord, 0), KxVector3(1, 0, 0), at + " box axes as they are");
      if (f == 0) firstHips = hips;
      lastHips = hips;
    });
  }

  // A figure standing still would pass much of the loop above, so the hips must differ between
  // frame 0 and frame 11.
  EXPECT_NE(firstHips, lastHips) << "the step moves the figure";

  h.onGame([&] {
    uModel* m = figure.get();
    ASSERT_TRUE(m);
    // Display-only values do not travel.
    capsule->mBeforeAttachPos0 = KxVector3(9, 9, 9);
    // Unlike the position set above, these two values are stored. They are set on the capsule
    // only, hence the separate check at the end of the loop.
    capsule->Free1 = 41;
    capsule->mID = 12;
    for (cGeometryJoint* g : {capsule.get(), swept.get(), box.get()}) {
      std::unique_ptr<cGeometryJoint> back = kxtest::throughObjectFile(*g);
      ASSERT_TRUE(back);
      ASSERT_NE(back->getGeometry(), nullptr);
      EXPECT_TRUE(back->LocalAllocate);
      EXPECT_EQ(back->getGeometry()->getDTI(), g->getGeometry()->getDTI());
      EXPECT_EQ(back->mAttachMode, g->mAttachMode);
      EXPECT_EQ(back->mJointNo[0], g->mJointNo[0]);
      EXPECT_EQ(back->mJointNo[1], g->mJointNo[1]);
      EXPECT_EQ(back->getAttachModel(), nullptr) << "the model is not stored";
      EXPECT_EQ(back->mBeforeAttachPos0, KxVector3());
      ASSERT_NE(back->getAttachGeometry(), nullptr);
      // The model has to be attached again by hand, as the file does not carry it; without it the
      // copy would have no figure to follow.
      back->setAttachModel(m);
      // The original has twelve frames of movement behind it and the copy none. Resetting both
      // sweeps removes that difference, and updating both in the same game state allows exact
      // comparison of spheres and boxes, with no tolerance.
      g->resetSweep();
      back->resetSweep();
      g->update();
      back->update();
      KxSphere a, b;
      g->getAttachGeometry()->getBoundingSphere(&a);
      back->getAttachGeometry()->getBoundingSphere(&b);
      EXPECT_EQ(KxVector3(a.x, a.y, a.z), KxVector3(b.x, b.y, b.z));
      EXPECT_EQ(a.r, b.r);
      EXPECT_EQ(g->GeometryAABB.minpos, back->GeometryAABB.minpos);
      EXPECT_EQ(g->GeometryAABB.maxpos, back->GeometryAABB.maxpos);
      if (g == capsule.get()) {
        EXPECT_EQ(back->Free1, 41u);
        EXPECT_EQ(back->mID, 12u);
      }
    }
  });
}

}  // namespace
