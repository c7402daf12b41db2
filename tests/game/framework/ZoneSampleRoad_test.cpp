// The bundle's sample room zones (data/zone/room.txt) through the resource
// manager of the game's own main system: a layout made from them in the zone
// system answers for points of the room as the source places its zones,
// moves with the world-offset broadcast and goes with the reset broadcast;
// the resource writes back the bundle's bytes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/collision/cContentsPool.h"
#include "engine/collision/cLayoutElement.h"
#include "engine/collision/cZoneContents.h"
#include "engine/collision/cZoneLayout.h"
#include "engine/collision/rZone.h"
#include "engine/collision/sZone.h"
#include "engine/core/KxStream.h"
#include "engine/core/sResource.h"
#include "game/framework/sMobileSkeletonMain.h"
#include "tests/game/framework/BundleRoad.h"
#include "tests/support/ScenarioHarness.h"

namespace {

using kxtest::ScenarioHarness;

constexpr const char* kRoom = "zone\\sample\\room";

class ZoneSampleRoad : public kxtest::BundleRoad {};

std::vector<u8> saved(rZone& res) {
  KxMemoryStream out(0, KxMemoryStream::OWNED, nullptr);
  EXPECT_TRUE(res.save(&out));
  const u8* b = static_cast<const u8*>(out.getBuffer());
  return std::vector<u8>(b, b + out.getPosition());
}

TEST_F(ZoneSampleRoad, RoomZonesAnswerForTheRoomFollowTheWorldAndGoWithTheReset) {
  rZone* res = nullptr;
  cZoneLayout* layout = nullptr;
  h.onGame([&] {
    res = static_cast<rZone*>(sResource::get()->requestResource(&rZone::DTI, kRoom, sResource::REQUEST_NOW));
    ASSERT_NE(res, nullptr);
    ASSERT_TRUE(res->isLoaded());
    EXPECT_EQ(res->mType, 2u);
    EXPECT_STREQ(res->mName.c_str(), "room");
    ASSERT_EQ(res->getElementNum(), 6u);
    ASSERT_NE(res->mpGrid, nullptr);
    EXPECT_EQ(res->mpGrid->getCellNumX(), 4u);
    // The desk's zone holds the furniture list and the extension object.
    const nZone::cLayoutElement* desk = res->getElement(2);
    EXPECT_EQ(desk->mUniqueID, 10u);
    ASSERT_NE(desk->mpExtendObj, nullptr);
    const auto* furniture = res->mContentsPool.getList(u32(desk->mContentsPoolID));
    ASSERT_NE(furniture, nullptr);
    EXPECT_EQ(furniture->mGroupID, 1);
    ASSERT_EQ(furniture->getZoneContentsNum(), 2u);
    EXPECT_STREQ(furniture->getContents(0)->mName.c_str(), "desk");
    EXPECT_STREQ(furniture->getContents(1)->mCategoryName.c_str(), "furniture");

    layout = new cZoneLayout(res);
    ASSERT_TRUE(sZone::get()->mZoneLayoutArray.push(layout));
  });
  ASSERT_NE(layout, nullptr);
  h.frames(3);

  h.onGame([&] {
    ASSERT_EQ(layout->getElementNum(), 6u);
    auto shape = [&](u32 i) { return layout->getElement(i)->mpShapeInfo; };
    for (u32 i = 0; i < 6; ++i) ASSERT_NE(shape(i), nullptr);
    const KxVector3 west(-150, 10, 0), east(150, 10, 0), overhead(-150, 260, 0);
    // The floor's two regions.
    EXPECT_TRUE(shape(0)->isHitPoint(west));
    EXPECT_FALSE(shape(0)->isHitPoint(east));
    EXPECT_FALSE(shape(0)->isHitPoint(overhead));
    EXPECT_TRUE(shape(1)->isHitPoint(east));
    EXPECT_FALSE(shape(1)->isHitPoint(west));
    EXPECT_EQ(shape(0)->getDecayRate(west), 1.0f);
    EXPECT_EQ(shape(1)->getDecayRate(west), 0.0f);
    // The desk's box weighs all of itself fully.
    EXPECT_TRUE(shape(2)->isHitPoint({-40, 30, -120}));
    EXPECT_EQ(shape(2)->getDecayRate({-40, 30, -120}), 1.0f);
    EXPECT_FALSE(shape(2)->isHitPoint({-40, 80, -120}));
    // The chest's sphere: full within half its radius, fading to its surface.
    const KxVector3 chest(200, 45, -215);
    EXPECT_TRUE(shape(3)->isHitPoint(chest));
    EXPECT_EQ(shape(3)->getDecayRate(chest), 1.0f);
    const f32 halfway = shape(3)->getDecayRate({245, 45, -215});
    EXPECT_GT(halfway, 0.0f);
    EXPECT_LT(halfway, 1.0f);
    EXPECT_FALSE(shape(3)->isHitPoint({270, 45, -215}));
    EXPECT_EQ(shape(3)->getDecayRate({270, 45, -215}), 0.0f);
    // The room as a whole holds everything.
    EXPECT_TRUE(shape(5)->isHitPoint(overhead));
    EXPECT_TRUE(shape(5)->isHitPoint(east));
  });

  // The resource written again is the bundle's file, and reads back equal.
  std::vector<u8> first;
  h.onGame([&] { first = saved(*res); });
  std::ifstream file(std::string(KX_BUNDLE_FOLDER) + "/nativeIOS/zone/sample/room.zon", std::ios::binary);
  const std::vector<u8> bundled((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_EQ(first, bundled);
  {
    rZone again;
    KxMemoryStream in(first.data(), u32(first.size()), KxMemoryStream::READABLE);
    ASSERT_TRUE(again.load(&in));
    EXPECT_EQ(saved(again), first);
  }

  h.onGame([&] { h.getMain()->shiftOrigin({1, 2, 3}, {}); });
  h.onGame([&] { h.getMain()->shiftOrigin({1, 0, 0}, {}); });
  h.onGame([&] {
    EXPECT_TRUE(layout->mFlgEnableApplyOffset);
    EXPECT_EQ(layout->mWorldOffset.x, 2);
    EXPECT_EQ(layout->mWorldOffset.y, 2);
  });

  h.onGame([&] {
    const s32 refs = res->getRefCount();
    h.getMain()->reset();
    EXPECT_EQ(sZone::get()->getLayoutNum(), 0u);
    // The layout's reference went with it.
    EXPECT_EQ(res->getRefCount(), refs - 1);
    res->release();
  });
  h.frames(2);
}

}  // namespace
