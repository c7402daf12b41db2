// The bundle's point-out regions, loaded through the resource manager as the
// point-out requests them.
#include <gtest/gtest.h>

#include "engine/core/NativeFileSystem.h"
#include "engine/core/sResource.h"
#include "game/investigation/rHit2D.h"

TEST(PointOutSampleBundle, TheSamplePictureLoadsWithItsTwoRegions) {
  // Set before the request, because the manager looks for investigation\pointout\po00 under this
  // root.
  nativeSetResourceRoot(KX_BUNDLE_FOLDER);
  auto* resources = new sResource();
  auto* r = kxCast<rHit2D>(
      resources->requestResource(&rHit2D::DTI, "investigation\\pointout\\po00", sResource::REQUEST_NOW));
  // Fatal, as everything after it goes through the pointer.
  ASSERT_NE(r, nullptr) << "not in the bundle";
  EXPECT_TRUE(r->isLoaded());
  EXPECT_EQ(r->getFlagType(), 1u);
  ASSERT_EQ(r->getRegionNum(), 2u);
  EXPECT_EQ(r->getRect(0)->left, 150);
  EXPECT_EQ(r->getRect(0)->bottom, 160);
  // Flags are read by the same index as the rectangles: region 0 answers 10 and region 1 answers
  // 11.
  EXPECT_EQ(r->getHitFlag(0), 10);
  EXPECT_EQ(r->getRect(1)->right, 399);
  EXPECT_EQ(r->getHitFlag(1), 11);
  // The request's reference is given back while the manager still exists.
  r->release();
  delete resources;
}
