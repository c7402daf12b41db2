// The geometry group unit on the game's main system with the bundle's
// figure: a "geog" of eleven copies of the figure's "geo2", written with the
// engine's writer and loaded through the resource manager, drives eleven
// geometry units that move as delay jobs every frame and carry the figure's
// shapes on its joints; the group ends with the figure.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/collision/rGeometry2Group.h"
#include "engine/collision/uGeometry2Group.h"
#include "engine/core/KxStream.h"
#include "engine/framework/sMain.h"
#include "engine/geometry/KxGeometry.h"
#include "game/framework/sMobileSkeletonMain.h"
#include "tests/game/framework/FigureFrameRoad.h"

namespace {

// kMembers is the number of copies written to the file and also the least number of delay jobs
// expected in each frame.
constexpr u32 kGroupLine = 19, kMembers = 11;

std::vector<u8> savedBytes(cResource& r) {
  KxMemoryStream out;
  EXPECT_TRUE(r.save(&out));
  const auto* p = static_cast<const u8*>(out.getBuffer());
  return std::vector<u8>(p, p + out.getPosition());
}

class GeometryGroupRoad : public kxtest::FigureFrameRoad {
 protected:
  // The group is killed before the resource it draws on is released. Its reference is already null
  // if it ended along with the figure, hence the check.
  void dropAttached() override {
    if (cUnit* unit = group.get()) unit->kill();
    for (cResource* r : held) r->release();
    held.clear();
  }
  // The figure's shapes eleven times, as a "geog" file read by the manager.
  rGeometry2Group* figureGroup() {
    auto* geo2 =
        static_cast<rGeometry2*>(sResource::get()->requestResource(&rGeometry2::DTI, kFigure, sResource::REQUEST_NOW));
    if (!geo2) return nullptr;
    held.push_back(geo2);
    // One saved image of the figure's "geo2" feeds every member, so the eleven are separate
    // objects with equal content instead of one shared resource.
    const std::vector<u8> member = savedBytes(*geo2);
    rGeometry2Group written;
    for (u32 i = 0; i < kMembers; ++i) {
      auto* copy = new rGeometry2;
      // Reading advances a stream, so each copy gets a fresh one over the same bytes. The cast
      // only satisfies the constructor's writable pointer; the stream is opened for reading.
      KxMemoryStream in(const_cast<u8*>(member.data()), u32(member.size()), KxMemoryStream::READABLE);
      EXPECT_TRUE(copy->load(&in));
      written.addGeometryResource(copy);
    }
    // `written` ends with this function. What the test drives is the resource read back from these
    // bytes, so the writer and the loader are both exercised.
    std::vector<u8> file = savedBytes(written);
    KxMemoryStream in(file.data(), u32(file.size()), KxMemoryStream::READABLE);
    auto* r = static_cast<rGeometry2Group*>(
        sResource::get()->loadFromStream(&in, &rGeometry2Group::DTI, "collision\\figuregroup", 2));
    if (r) held.push_back(r);
    return r;
  }

  // A unit reference rather than a plain pointer, because the test's last check needs it to turn
  // null when the unit ends.
  cUnitRef<uGeometry2Group> group;
  std::vector<cResource*> held;
};

}  // namespace

TEST_F(GeometryGroupRoad, ElevenUnitsMoveAsDelayJobsOnTheFigureAndEndWithIt) {
  rGeometry2Group* resource = nullptr;
  h.onGame([&] {
    resource = figureGroup();
    ASSERT_TRUE(resource);
    ASSERT_EQ(resource->getGeometryResourceNum(), kMembers);
    uModel* m = startFigure();
    ASSERT_TRUE(m);
    auto* g = new uGeometry2Group;
    g->setOwner(m);
    // The resource has to be set before the loop, which walks the group's units. Sequence control
    // is then switched off and each unit activated by hand, so no event bit decides whether its
    // shapes are carried.
    g->setResource(resource);
    for (u32 i = 0; i < g->getGeometryNum(); ++i) {
      g->getGeometry(i)->getGeometryArray().mFlgEnableSequence = false;
      g->getGeometry(i)->setActive(true);
    }
    ASSERT_TRUE(sUnit::get()->addUnit(kGroupLine, g, sAppUnit::MASK_STATIC));
    group = g;
  });
  ASSERT_TRUE(group.get());
  u64 written = 0;
  // The write point is read as a running count, so a starting value is needed before the first
  // frame. From 100 it must reach at least 111; more is accepted, as other work may queue jobs
  // too.
  h.onGame([&] { written = sMain::get()->getDelayJobWritePt(); });
  for (int f = 0; f < 8; ++f) {
    h.frame();
    h.onGame([&] {
      uModel* m = figure.get();
      uGeometry2Group* g = group.get();
      ASSERT_TRUE(m && g);
      const std::string at = "frame " + std::to_string(f);
      const u64 now = sMain::get()->getDelayJobWritePt();
      EXPECT_GE(now - written, kMembers) << at << ": one delay job per unit";
      // Moving the base forward makes every frame supply its own eleven jobs; a surplus in one
      // cannot cover a lack in the next.
      written = now;
      ASSERT_EQ(g->getGeometryNum(), kMembers);
      for (u32 u = 0; u < kMembers; ++u) {
        const rGeometry2* member = resource->getGeometryResource(u);
        const rGeometry2::cGeometry* e = member->getGeometryArray()->getGeometryElement(0);
        const KxCapsule& local = static_cast<const KxGeomCapsule*>(e->getGeometry())->mCapsule;
        // Nothing is updated by hand here: the position must come from the unit's own move during
        // the frame. Member u of the resource supplies the local shape for unit u.
        const auto* w =
            static_cast<const KxGeomCapsule*>(g->getGeometry(u)->getGeometryArray().getElementAttachGeometry(0));
        ASSERT_TRUE(w);
        expectNear(w->mCapsule.p0, jointOf(m, e->mJointNo0).transformCoord(local.p0), at + " capsule start");
      }
    });
  }
  // Only the figure is killed. The group gets three frames to notice and end itself, and the null
  // reference proves that it did.
  h.onGame([&] { figure->kill(); });
  h.frames(3);
  EXPECT_EQ(group.get(), nullptr) << "the group ended itself with its owner";
}
