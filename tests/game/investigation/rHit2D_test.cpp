/*
 * Checks how rHit2D keeps its hit regions, by writing one object to a memory stream and reading
 * the bytes back into a second one. The helpers pass the saved file around as a plain byte string,
 * so a test can compare, shorten or swap it between save and load. The other checks cover a fresh
 * object's defaults, counts and indices beyond the region array, and input that load or save must
 * refuse.
 */
#include "game/investigation/rHit2D.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/core/KxSerializer.h"
#include "engine/core/KxStream.h"

namespace {

// The write position serves as the length, so this must be called while the stream still stands at
// the end of what was written.
std::string bytesOf(KxMemoryStream& out) {
  return std::string(static_cast<const char*>(out.getBuffer()), out.getPosition());
}

std::string saved(rHit2D& r) {
  KxMemoryStream out;
  EXPECT_TRUE(r.save(&out));
  return bytesOf(out);
}

// The bytes are taken by value because the stream is given a writable pointer; the copy lives
// until load has returned.
bool load(rHit2D& r, std::string bytes) {
  KxMemoryStream in(bytes.data(), u32(bytes.size()), KxMemoryStream::READABLE);
  return r.load(&in);
}

// Gives neighbouring fields different values so that a swapped or skipped one shows up. Region 2
// gets KxRect(2, 3, 40, 40) and the flags 102 and 202. All REGION_MAX slots are filled although
// mRegionNum is 5, so the round trip also covers the slots past the count.
void setApart(rHit2D& r) {
  r.mEventCut = 7, r.mFlagType = 3, r.mRegionNum = 5;
  for (u32 i = 0; i < rHit2D::REGION_MAX; ++i) {
    rHit2D::cHitRegionInfo& g = r.mRegion[i];
    g.mRect = KxRect(s32(i), s32(i) + 1, s32(i) * 10 + 20, s32(i) * 5 + 30);
    g.mHitFlag = s32(100 + i), g.mCondFlag = s32(200 + i);
  }
}

}  // namespace

TEST(rHit2D, DefaultsAndAttribute) {
  rHit2D r;
  EXPECT_EQ(r.getAttr(), 16u);
  EXPECT_STREQ(r.getExtension(), "h2d");
  EXPECT_EQ(r.getFlagType(), 0u);
  EXPECT_EQ(r.getRegionNum(), 0u);
  for (u32 i = 0; i < rHit2D::REGION_MAX; ++i) {
    EXPECT_EQ(r.getHitFlag(i), -1);
    EXPECT_EQ(r.mRegion[i].mCondFlag, -1);
    const KxRect* rect = r.getRect(i);
    ASSERT_NE(rect, nullptr);
    // The OR is 0 only when all four edges are 0.
    EXPECT_EQ(rect->left | rect->top | rect->right | rect->bottom, 0);
  }
}

TEST(rHit2D, SaveLoadKeepsEveryProperty) {
  rHit2D source;
  setApart(source);
  rHit2D copy;
  ASSERT_TRUE(load(copy, saved(source)));
  EXPECT_EQ(copy.mEventCut, 7u);
  EXPECT_EQ(copy.getFlagType(), 3u);
  EXPECT_EQ(copy.getRegionNum(), 5u);
  for (u32 i = 0; i < rHit2D::REGION_MAX; ++i) {
    const KxRect& a = *copy.getRect(i);
    const KxRect& b = source.mRegion[i].mRect;
    EXPECT_TRUE(a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom) << i;
    EXPECT_EQ(copy.getHitFlag(i), s32(100 + i));
    EXPECT_EQ(copy.mRegion[i].mCondFlag, s32(200 + i));
  }
}

// A claimed count past the array and an index past it stay inside.
TEST(rHit2D, AccessorsStayInsideTheRegions) {
  struct Case {
    u32 claimed, expected;
  } cases[] = {{0, 0}, {16, 16}, {17, 16}, {0xFFFFFFFFu, 16}};
  for (const Case& c : cases) {
    rHit2D source;
    source.mRegionNum = c.claimed;
    rHit2D copy;
    ASSERT_TRUE(load(copy, saved(source)));
    EXPECT_EQ(copy.getRegionNum(), c.expected) << c.claimed;
  }
  rHit2D r;
  EXPECT_EQ(r.getRect(16), nullptr);
  EXPECT_EQ(r.getHitFlag(16), -1);
}

TEST(rHit2D, RefusedFilesLoadNothing) {
  rHit2D source;
  setApart(source);
  const std::string good = saved(source);

  // The root of another class fails the class check.
  rHit2D::cHitRegionInfo other;
  other.mHitFlag = 9;
  KxMemoryStream out;
  KxSerializer s(rHit2D::OBJECT_TABLE_SIZE);
  ASSERT_TRUE(s.saveXfs(&out, rHit2D::FILE_VERSION, &other, KxSerializer::MODE_NORMAL, &rHit2D::cHitRegionInfo::DTI));

  // In order: no bytes at all, the first 8 bytes, a file cut off halfway, and a complete file with
  // the wrong root.
  const std::string cases[] = {"", good.substr(0, 8), good.substr(0, good.size() / 2), bytesOf(out)};
  for (const std::string& bytes : cases) {
    rHit2D r;
    EXPECT_FALSE(load(r, bytes)) << bytes.size();
  }
  rHit2D r;
  EXPECT_FALSE(r.load(nullptr));
  EXPECT_FALSE(r.save(nullptr));
}
