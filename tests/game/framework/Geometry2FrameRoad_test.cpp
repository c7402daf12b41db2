// The bundle's world geometry files on the game's main system: the three
// figure samples load through the resource manager; the "geo2" array, copied
// and attached to the figure playing its step, follows the joints, and the
// gated copy is on exactly in the frames in which the step's event bit is
// current or was passed; each file saved again is the bundle's bytes, and
// read back it saves the same.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/collision/rGeometry2.h"
#include "engine/collision/rGeometry2Group.h"
#include "engine/collision/rGeometry3.h"
#include "engine/geometry/KxGeometry.h"
#include "tests/game/framework/FigureFrameRoad.h"
#include "tests/support/KxTestFileRoot.h"
#include "tools/bundle/KxGeometrySample.h"

namespace {

using Array = rGeometry2::cGeometryArray;

// The length comes from the stream's write position, so unused room at the end of its buffer never
// reaches a comparison. The bytes are copied out because the stream ends with this function. A
// failed save is only recorded, and the caller still gets what was written up to then.
std::vector<u8> saved(cResource& r) {
  KxMemoryStream out(0, KxMemoryStream::OWNED, nullptr);
  EXPECT_TRUE(r.save(&out));
  const u8* p = static_cast<const u8*>(out.getBuffer());
  return std::vector<u8>(p, p + out.getPosition());
}

std::vector<u8> bytesOf(const std::string& s) { return std::vector<u8>(s.begin(), s.end()); }

class Geometry2FrameRoad : public kxtest::FigureFrameRoad {
 protected:
  // The base starts the game first, and nothing is parsed if that did not happen. A failed ASSERT
  // here keeps the test body from running, so the tests may index `sample.files` 0 to 2 unchecked.
  void SetUp() override {
    FigureFrameRoad::SetUp();
    if (notStarted()) return;
    std::string error;
    ASSERT_TRUE(kxParseGeometrySample(
        KxTestFileRoot::readFile(std::string(KX_DATA_FOLDER) + "/models/figure_geometry.txt"), &sample, &error))
        << error;
    ASSERT_EQ(sample.files.size(), 3u);
  }
  // The arrays go first, as they are attached to the figure; then each reference taken by
  // request() is given back once. Clearing the list keeps a second call from releasing anything
  // again.
  void dropAttached() override {
    follow.reset();
    gated.reset();
    for (cResource* r : held) r->release();
    held.clear();
  }
  // The three resources share the path kFigure, and the type's DTI alone tells them apart. A null
  // result is returned but not put in `held`, so dropAttached() can release without checking; the
  // caller has to assert the pointer.
  template <class R>
  R* request() {
    auto* r = static_cast<R*>(sResource::get()->requestResource(&R::DTI, kFigure, sResource::REQUEST_NOW));
    if (r) held.push_back(r);
    return r;
  }

  KxGeometrySample sample;
  std::unique_ptr<Array> follow, gated;
  std::vector<cResource*> held;
};

TEST_F(Geometry2FrameRoad, TheSamplesLoadAndSaveTheirOwnBytes) {
  h.onGame([&] {
    auto* geo2 = request<rGeometry2>();
    auto* geog = request<rGeometry2Group>();
    auto* geo3 = request<rGeometry3>();
    ASSERT_TRUE(geo2 && geog && geo3);
    ASSERT_EQ(geo2->getGeometryNum(), 4u);
    // The order matters beyond this check: the next test casts elements 0 and 1 to capsules, 2 to
    // the swept sphere and 3 to the box by index alone.
    const u32 types[] = {KX_GEOM_CAPSULE, KX_GEOM_CAPSULE, KX_GEOM_LINE_SWEPT_SPHERE, KX_GEOM_OBB};
    for (u32 i = 0; i < 4; ++i) EXPECT_EQ(geo2->getGeometryArray()->getElementGeometry(i)->getType(), types[i]);
    EXPECT_TRUE(geo2->getGeometryArray()->mFlgEnableSequence);
    EXPECT_FALSE(geo2->hasParentResource());
    ASSERT_EQ(geog->getGeometryResourceNum(), 2u);
    EXPECT_EQ(geog->getGeometryResource(0)->getGeometryNum(), 2u);
    EXPECT_EQ(geog->getGeometryResource(1)->getGeometryNum(), 1u);
    EXPECT_EQ(geog->getGeometryResource(1)->getParentResource(), geog);
    ASSERT_EQ(geo3->getGroupNum(), 2u);
    // A unique ID is not an index: ID 1 finds group 1 but ID 2 finds group 0, and an ID no group
    // carries gives null.
    EXPECT_EQ(geo3->getGroupByUniqueID(1), geo3->getGroup(1));
    EXPECT_EQ(geo3->getGroupByUniqueID(2), geo3->getGroup(0));
    EXPECT_EQ(geo3->getGroupByUniqueID(3), nullptr);
    // Index i pairs a loaded resource with the sample's file, so this order must be that of
    // `sample.files`; the DTI check in the loop stops on a mismatch.
    cResource* loaded[] = {geo2, geog, geo3};
    for (u32 i = 0; i < 3; ++i) {
      SCOPED_TRACE(sample.files[i].resource->getExtension());
      ASSERT_EQ(loaded[i]->getDTI(), sample.files[i].resource->getDTI());
      const std::vector<u8> again = saved(*loaded[i]);
      EXPECT_EQ(again, bytesOf(kxGeometrySampleBytes(sample.files[i].resource.get())));
      // Creating the object through its DTI lets one loop serve all three classes. It never passes
      // through the manager, so the unique_ptr deletes it and it does not belong in `held`.
      std::unique_ptr<KxObject> back(loaded[i]->getDTI()->newInstance());
      auto* r = static_cast<cResource*>(back.get());
      // The stream takes a writable pointer, so it reads from a copy and `again` stays untouched
      // for the last comparison.
      std::vector<u8> copy = again;
      KxMemoryStream in(copy.data(), u32(copy.size()), KxMemoryStream::READABLE);
      ASSERT_TRUE(r->load(&in));
      EXPECT_EQ(saved(*r), again) << "read back, the same file";
    }
  });
}

TEST_F(Geometry2FrameRoad, TheArrayFollowsTheStepAndItsGateFollowsTheEventBit) {
  rGeometry2* geo2 = nullptr;
  h.onGame([&] {
    geo2 = request<rGeometry2>();
    ASSERT_TRUE(geo2);
    uModel* m = startFigure();
    ASSERT_TRUE(m);
    // The resource's array is a template: the units work on copies.
    gated = std::make_unique<Array>();
    gated->copy(geo2->getGeometryArray());
    // Sequence control stays on in this copy, as in the resource. Starting inactive means that a
    // later active state comes from update(), not from the set-up.
    gated->setActive(false);
    gated->setAttachModel(m);
    follow = std::make_unique<Array>();
    follow->copy(geo2->getGeometryArray());
    // With sequence control off, this copy is not gated by the event bit, so its shapes can be
    // compared in all 24 frames.
    follow->mFlgEnableSequence = false;
    follow->setAttachModel(m);
    follow->resetSweepAll();
  });
  // A failed ASSERT inside onGame() leaves only the lambda, so the figure is checked again before
  // the loop relies on it.
  ASSERT_TRUE(figure.get());
  const Array* shapes = geo2->getGeometryArray();

  std::vector<s32> activeFrames, expectedFrames;
  s32 previous = 0;
  KxVector3 lastHead;
  for (int f = 0; f < 24; ++f) {
    // The frame runs first and the arrays are updated by hand after it, since they are not units.
    // Shapes and joints are then read in the same state; updating before the frame would compare
    // against joints that have moved on.
    h.frame();
    h.onGame([&] {
      uModel* m = figure.get();
      ASSERT_TRUE(m);
      follow->update();
      gated->update();
      const std::string at = "frame " + std::to_string(f);
      for (u32 i = 0; i < 2; ++i) {
        // The element holds a joint number, not an index, hence getJointFromNo(). Its own geometry
        // stays in joint space, and the attached one must be that shape carried by the joint's
        // world matrix.
        const rGeometry2::cGeometry* e = shapes->getGeometryElement(i);
        const KxMatrix& arm = m->getJointFromNo(e->mJointNo0)->getWorldMatrix();
        const KxCapsule& local = static_cast<const KxGeomCapsule*>(e->getGeometry())->mCapsule;
        const auto* w = static_cast<KxGeomCapsule*>(follow->getElementAttachGeometry(i));
        ASSERT_TRUE(w);
        expectNear(w->mCapsule.p0, arm.transformCoord(local.p0), at + " arm capsule start");
        expectNear(w->mCapsule.p1, arm.transformCoord(local.p1), at + " arm capsule end");
      }
      const KxMatrix& head = m->getJointFromNo(2)->getWorldMatrix();
      const auto* swept = static_cast<KxGeomLineSweptSphere*>(follow->getElementAttachGeometry(2));
      const KxCapsule& sweptLocal =
          static_cast<const KxGeomLineSweptSphere*>(shapes->getElementGeometry(2))->mCapsule;
      ASSERT_TRUE(swept);
      const KxVector3 headNow = head.transformCoord(sweptLocal.p1);
      expectNear(swept->mCapsule.p1, headNow, at + " head end");
      // A swept sphere runs from the last update's end to the present one: in frame 5 its p0 must
      // be the `headNow` of frame 4. Frame 0 has no earlier end to compare with.
      if (f > 0) expectNear(swept->mCapsule.p0, lastHead, at + " swept from the last head end");
      lastHead = headNow;
      const KxMatrix& hips = m->getJointFromNo(0)->getWorldMatrix();
      const auto* box = static_cast<KxGeomOBB*>(follow->getElementAttachGeometry(3));
      ASSERT_TRUE(box);
      // Row 3 of the matrix holds the position; the box's rotation is not compared.
      expectNear(KxVector3(box->mOBB.coord.m[3][0], box->mOBB.coord.m[3][1], box->mOBB.coord.m[3][2]),
                 KxVector3(hips.m[3][0], hips.m[3][1], hips.m[3][2]), at + " hips box");
      // The bounds must enclose the sphere around the head end, not just its centre: with the end
      // at y = 1.2 the minimum may be at most 1.0, plus 0.0001 for rounding.
      EXPECT_LE(follow->BoundingAABB.minpos.y, headNow.y - 0.2f + 1e-4f) << at;

      const s32 now = s32(m->getMotion(0)->getFrame());
      // Tests whether the stretch from `previous` to `now` touches the bit's range, whose end is
      // exclusive. If the range were 10 to 12, a jump from 9 to 13 would count although neither
      // frame lies inside, while 12 to 14 would not.
      if (previous < kBitEnd && now >= kBitFirst) expectedFrames.push_back(now);
      if (gated->isActive()) activeFrames.push_back(now);
      previous = now;
    });
  }
  // Without this, a step that never reached the bit would leave two empty lists, which compare
  // equal.
  EXPECT_FALSE(expectedFrames.empty());
  EXPECT_EQ(activeFrames, expectedFrames);
}

}  // namespace
