// The movie hit data: the lookup by frame and picture point over files the
// resource's own writer makes, loaded through the resource manager, the
// bundle's sample as shipped, and the files the reader refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/KxPropertyList.h"
#include "engine/core/KxSerializer.h"
#include "engine/core/KxStream.h"
#include "engine/core/NativeFileSystem.h"
#include "engine/core/sResource.h"
#include "game/special/rMovieHitData.h"
#include "tests/support/KxResourceFixture.h"

namespace {

// The values of one hit record in short form, so that the tables below can list whole files. The
// frame range is a start and a length, not a start and an end.
struct Region {
  u32 id;
  s32 shape;
  u16 start, length;
  KxRect rect;
};
using Regions = std::vector<Region>;

// Makes a file with the resource's own save. Records past the given regions keep their defaults
// and so are empty. No more than HIT_DATA_NUM regions may be passed, as the loop does not check.
std::string written(const Regions& regions) {
  auto h = std::make_unique<rMovieHitData>();
  h->mPictureSize = {400, 240};
  for (size_t i = 0; i < regions.size(); ++i) {
    cMovieHitData& d = h->mHitData[i];
    d.mID = regions[i].id;
    d.mShape = regions[i].shape;
    d.mFrameRange = {regions[i].start, regions[i].length};
    d.mRect = regions[i].rect;
  }
  KxMemoryStream out;
  EXPECT_TRUE(h->save(&out));
  // The bytes may contain zeros, so the length comes from the stream's position and not from a
  // terminator.
  return std::string(static_cast<const char*>(out.getBuffer()), out.getPosition());
}

// The bytes are a copy of the caller's and live until the load has returned, so the stream's
// memory stays valid while it is read.
bool loads(rMovieHitData& h, std::string bytes) {
  KxMemoryStream in(bytes.data(), u32(bytes.size()), KxMemoryStream::READABLE);
  return h.load(&in);
}

// A file with one record more than the resource holds, written as an rMovieHitData.
class WideHitData : public rMovieHitData {
  KX_DECLARE_DTI(WideHitData)
 public:
  // The property names are the resource's own, but mHitData points at the longer array. The file
  // thus differs from a proper one only in the number of records.
  void registerProperties(KxPropertyList* list) override {
    list->addField<KX_PROP_SIZE>("mPictureSize", this, &mPictureSize);
    list->addArray<KX_PROP_CLASS>("mHitData", this, mWide, HIT_DATA_NUM + 1);
  }
  cMovieHitData mWide[HIT_DATA_NUM + 1];
};

// Shape 0 is the rectangle and also what a new record holds.
constexpr s32 E = cMovieHitData::SHAPE_ELLIPSE, R = 0;

// The tests that need a manager and files on disk have a suite of their own, as gtest does not
// allow TEST and TEST_F under one suite name.
class rMovieHitDataRoad : public KxResourceFixture {
 protected:
  // The file as a user asks for it: "movie\hit\<name>".
  rMovieHitData* request(const std::string& name) {
    // The name goes without the extension: the test writes "case0.mhd" and asks for "case0". The
    // caller has to release what it gets.
    const std::string path = std::string(rMovieHitData::FOLDER) + name;
    return static_cast<rMovieHitData*>(
        mpManager->requestResource(&rMovieHitData::DTI, path.c_str(), sResource::REQUEST_NOW));
  }
};

}  // namespace

KX_DEFINE_DTI(WideHitData, rMovieHitData, 0);

TEST(rMovieHitData, ANewResourceHoldsDefaultRecordsAndIsNative) {
  auto h = std::make_unique<rMovieHitData>();
  EXPECT_STREQ(h->getExtension(), "mhd");
  EXPECT_TRUE(h->getAttr() & cResource::ATTR_NATIVE);
  for (const cMovieHitData& d : h->mHitData) {
    // The id of a new record has all bits set, which read as a signed number is -1, the value the
    // cases below expect for no hit.
    EXPECT_EQ(d.mID, 0xFFFFFFFFu);
    EXPECT_EQ(d.mShape, 0);
    EXPECT_TRUE(d.isEmpty());
    EXPECT_EQ(d.mRect, KxRect());
  }
  EXPECT_EQ(h->findHit(0, {0, 0}), rMovieHitData::NO_HIT);
}

TEST_F(rMovieHitDataRoad, FindHitByFrameAndPoint) {
  // A range includes its start plus its length. Length 0 at 100 is frame 100 alone, and length 20
  // is 100 to 120, which makes 21 frames. Both regions cover frame 100, where the first listed
  // wins.
  const Regions frames = {{7, R, 100, 0, {0, 0, 399, 239}}, {8, R, 100, 20, {0, 0, 399, 239}}};
  const Regions overlap = {{1, R, 1, 50, {10, 10, 100, 100}}, {2, R, 1, 50, {50, 50, 200, 200}}};
  const Regions rect = {{3, R, 1, 0, {10, 20, 110, 70}}};
  // The ellipse fills the rectangle: centre (60, 45), half axes 50 and 25. For (20, 25) the sum is
  // (40/50)² + (20/25)² = 1.28, above 1 and so outside. The midpoints of the edges give exactly 1
  // and count as inside.
  const Regions ellipse = {{4, E, 1, 0, {10, 20, 110, 70}}};
  const Regions tall = {{5, E, 1, 0, {100, 0, 140, 200}}};
  // With no width or no height a half axis is 0, and dividing by it must not decide the hit. Such
  // an ellipse is hit on its line only.
  const Regions flat = {{6, E, 1, 0, {50, 80, 50, 120}}, {9, E, 1, 0, {200, 30, 260, 30}}};
  // Fields filled after an empty record: never read.
  const Regions afterEmpty = {{1, R, 1, 10, {0, 0, 10, 10}}, {0xFFFFFFFF, R, 0, 0, {0, 0, 400, 240}},
                              {2, R, 1, 10, {20, 20, 400, 240}}};
  // The search stops at the first empty record, so region 2 is not found although it covers both
  // the frame and the point.
  const Regions firstEmpty = {{0xFFFFFFFF, R, 0, 0, {0, 0, 400, 240}}, {2, R, 1, 10, {0, 0, 400, 240}}};
  // Edges can be negative. The second range ends at 0xfff0 + 0xff = 0x100ef, which does not fit 16
  // bits: kept in a u16, the end would wrap to 0xef and the range would match nothing.
  const Regions edges = {{11, R, 1, 0, {-50, -50, -10, -10}}, {12, R, 0xfff0, 0xff, {0, 0, 10, 10}}};
  const struct {
    const char* what;
    const Regions* regions;
    u32 frame;
    KxPoint point;
    s32 want;
  } cases[] = {
      {"first record empty", &firstEmpty, 5, {5, 5}, -1},
      {"length 0 before", &frames, 99, {5, 5}, -1},
      {"length 0 at its frame", &frames, 100, {5, 5}, 7},
      {"length 20 after the first", &frames, 101, {5, 5}, 8},
      {"length 20 at its last", &frames, 120, {5, 5}, 8},
      {"length 20 past it", &frames, 121, {5, 5}, -1},
      {"overlap: the earlier wins", &overlap, 10, {75, 75}, 1},
      {"overlap: only the later", &overlap, 10, {150, 150}, 2},
      {"rectangle top left", &rect, 1, {10, 20}, 3},
      {"rectangle top right", &rect, 1, {110, 20}, 3},
      {"rectangle bottom left", &rect, 1, {10, 70}, 3},
      {"rectangle bottom right", &rect, 1, {110, 70}, 3},
      {"rectangle left of it", &rect, 1, {9, 40}, -1},
      {"rectangle below it", &rect, 1, {50, 71}, -1},
      {"ellipse top left corner", &ellipse, 1, {10, 20}, -1},
      {"ellipse top right corner", &ellipse, 1, {110, 20}, -1},
      {"ellipse bottom left corner", &ellipse, 1, {10, 70}, -1},
      {"ellipse bottom right corner", &ellipse, 1, {110, 70}, -1},
      {"ellipse left midpoint", &ellipse, 1, {10, 45}, 4},
      {"ellipse right midpoint", &ellipse, 1, {110, 45}, 4},
      {"ellipse top midpoint", &ellipse, 1, {60, 20}, 4},
      {"ellipse bottom midpoint", &ellipse, 1, {60, 70}, 4},
      {"ellipse centre", &ellipse, 1, {60, 45}, 4},
      {"ellipse near a corner", &ellipse, 1, {20, 25}, -1},
      {"tall ellipse midpoint", &tall, 1, {100, 100}, 5},
      {"tall ellipse corner", &tall, 1, {140, 0}, -1},
      {"tall ellipse top", &tall, 1, {120, 0}, 5},
      {"zero width: its line", &flat, 1, {50, 80}, 6},
      {"zero width: middle", &flat, 1, {50, 100}, 6},
      {"zero width: beside", &flat, 1, {51, 100}, -1},
      {"zero height: its line", &flat, 1, {260, 30}, 9},
      {"zero height: above", &flat, 1, {230, 29}, -1},
      {"after an empty record", &afterEmpty, 5, {30, 30}, -1},
      {"before the empty record", &afterEmpty, 5, {5, 5}, 1},
      {"negative edges", &edges, 1, {-30, -10}, 11},
      {"frames past 65535 held unsigned", &edges, 0x100ef, {5, 5}, 12},
      {"frames past the range", &edges, 0x100f0, {5, 5}, -1},
  };
  std::vector<const Regions*> files;
  for (const auto& c : cases) {
    // Region sets are compared by address, so each is written once, and its place in the list
    // gives the file its number.
    auto it = std::find(files.begin(), files.end(), c.regions);
    const size_t n = size_t(it - files.begin());
    if (it == files.end()) {
      files.push_back(c.regions);
      ASSERT_TRUE(writeNative("movie/hit/case" + std::to_string(n) + ".mhd", written(*c.regions)));
    }
  }
  // The list is complete now and keeps its order, so the same search finds the number each file
  // was written under.
  for (const auto& c : cases) {
    const size_t n = size_t(std::find(files.begin(), files.end(), c.regions) - files.begin());
    rMovieHitData* h = request("case" + std::to_string(n));
    ASSERT_NE(h, nullptr) << c.what;
    EXPECT_EQ(h->findHit(c.frame, c.point), c.want) << c.what;
    mpManager->releaseResource(h);
  }
}

TEST_F(rMovieHitDataRoad, TheBundleSampleHoldsTheRegionsOfItsSource) {
  // The manager takes its root when it is made.
  delete mpManager;
  nativeSetResourceRoot(KX_BUNDLE_FOLDER);
  mpManager = new sResource();
  rMovieHitData* h = request("sample");
  ASSERT_NE(h, nullptr) << "movie\\hit\\sample in the bundle";
  EXPECT_EQ(h->mPictureSize, (KxSize{400, 240}));
  // movies.txt: 1 rect 1+46 (20,20)-(140,120), 2 ellipse 1+46 (200,40)-(360,200),
  // 3 rect 24+23 (100,100)-(260,220).
  const struct {
    // Region 1 lasts to frame 1 + 46 = 47, so 48 misses. At frame 30 the point (120, 110) lies in
    // regions 1 and 3, and (240, 150) in 2 and 3; the earlier region wins both times. Only region
    // 3 holds (101, 219).
    u32 frame;
    KxPoint point;
    s32 want;
  } cases[] = {{0, {50, 50}, -1},  {1, {50, 50}, 1},    {47, {140, 120}, 1}, {48, {50, 50}, -1},
               {10, {280, 120}, 2}, {10, {200, 40}, -1}, {10, {150, 150}, -1}, {24, {150, 150}, 3},
               {30, {120, 110}, 1}, {30, {240, 150}, 2}, {30, {101, 219}, 3}};
  for (const auto& c : cases)
    EXPECT_EQ(h->findHit(c.frame, c.point), c.want) << c.frame << " " << c.point.x << "," << c.point.y;
  EXPECT_TRUE(h->mHitData[3].isEmpty()) << "three regions";
  mpManager->releaseResource(h);
}

TEST(rMovieHitData, TheWriterAndReaderKeepEveryField) {
  Regions all;
  // Each field gets its own pattern, so two swapped fields would show. The rectangles include
  // negative edges: record 0 has its left at -64, and record 127 its top at -127.
  for (u32 i = 0; i < rMovieHitData::HIT_DATA_NUM; ++i)
    all.push_back({i * 3, s32(i % 3), u16(i + 1), u16(i), {s32(i) - 64, -s32(i), s32(i) * 2, s32(i) * 5}});
  auto h = std::make_unique<rMovieHitData>();
  ASSERT_TRUE(loads(*h, written(all)));
  for (u32 i = 0; i < rMovieHitData::HIT_DATA_NUM; ++i) {
    const cMovieHitData& d = h->mHitData[i];
    EXPECT_EQ(d.mID, all[i].id);
    EXPECT_EQ(d.mShape, all[i].shape);
    EXPECT_EQ(d.mFrameRange, (KxRangeU16{all[i].start, all[i].length}));
    EXPECT_EQ(d.mRect, all[i].rect);
  }
  EXPECT_EQ(h->mPictureSize, (KxSize{400, 240}));
}

TEST(rMovieHitData, BadFilesAreRefusedAndLeaveTheRecordsAsTheyWere) {
  const std::string good = written({{1, R, 1, 10, {0, 0, 10, 10}}, {2, E, 5, 5, {20, 20, 40, 40}}});
  std::string otherKind;
  {
    auto h = std::make_unique<rMovieHitData>();
    KxMemoryStream out;
    KxSerializer s(KxSerializer::OBJECT_MAX);
    // The object and the type are the proper ones and only the kind number differs, so the refusal
    // must come from the kind.
    ASSERT_TRUE(s.saveXfs(&out, 1, h.get(), KxSerializer::MODE_NORMAL, &rMovieHitData::DTI));
    otherKind.assign(static_cast<const char*>(out.getBuffer()), out.getPosition());
  }
  std::string wide;
  {
    auto w = std::make_unique<WideHitData>();
    for (cMovieHitData& d : w->mWide) d.mFrameRange = {1, 1};
    KxMemoryStream out;
    KxSerializer s(KxSerializer::OBJECT_MAX);
    // Kind and type are those of a good file. What remains to refuse is the count: 129 records
    // where the resource holds 128.
    ASSERT_TRUE(s.saveXfs(&out, rMovieHitData::FILE_KIND, w.get(), KxSerializer::MODE_NORMAL, &rMovieHitData::DTI));
    wide.assign(static_cast<const char*>(out.getBuffer()), out.getPosition());
  }
  const struct {
    const char* what;
    std::string bytes;
  } rows[] = {
      {"empty", ""},
      {"kind 1", otherKind},
      {"129 records", wide},
      {"header only", good.substr(0, KxSerializer::HEADER_SIZE)},
      {"cut in the records", good.substr(0, good.size() - 8)},
      {"one byte short", good.substr(0, good.size() - 1)},
  };
  for (const auto& row : rows) {
    auto h = std::make_unique<rMovieHitData>();
    // These values differ from those in the files, and record 1 is left empty although the good
    // file fills it. A reader that stored records before it found the damage would change one of
    // them.
    h->mHitData[0].mID = 77;
    h->mHitData[0].mFrameRange = {3, 4};
    EXPECT_FALSE(loads(*h, row.bytes)) << row.what;
    EXPECT_EQ(h->mHitData[0].mID, 77u) << row.what;
    EXPECT_EQ(h->mHitData[0].mFrameRange, (KxRangeU16{3, 4})) << row.what;
    EXPECT_TRUE(h->mHitData[1].isEmpty()) << row.what;
  }
}

TEST_F(rMovieHitDataRoad, AFileTheReaderRefusesGivesNoLoadedResource) {
  ASSERT_TRUE(writeNative("movie/hit/cut.mhd", written({{1, R, 1, 10, {0, 0, 10, 10}}}).substr(0, 40)));
  rMovieHitData* h = request("cut");
  // The manager may return null or a resource that is not loaded; both are accepted. A resource
  // that did come back still has to be released.
  if (h) {
    EXPECT_FALSE(h->getState() & cResource::STATE_LOADED);
    mpManager->releaseResource(h);
  }
  EXPECT_EQ(request("missing"), nullptr);
}
