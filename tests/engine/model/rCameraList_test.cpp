/*
 * Checks that a camera list file turns into usable cuts and that a damaged one is refused. A
 * builder lays the file out in memory, loadBytes feeds it to an rCameraList, and the tests read
 * cuts back through getCut and evaluate their tracks and curves. goodList is the shared starting
 * point: one test reads its values back, another damages its bytes one row at a time. Two further
 * tests build small lists of their own.
 */
#include "engine/model/rCameraList.h"

#include <gtest/gtest.h>

#include "tests/engine/model/ModelTestSupport.h"
#include "tools/builders/LcmBuilder.h"
#include "tools/builders/ModBuilder.h"

namespace {

using kxtest::LcmBuilder;
using kxtest::LcmCut;
using kxtest::keyed;
using kxtest::loadBytes;

// Slot 0: every header field, a float eye, a 16-bit target, a 14-bit
// rotation and a 16-bit field of view; slot 1 empty; slot 2 per-frame eye
// keys and a constant field of view; slot 3 shares slot 0's record.
LcmBuilder goodList() {
  LcmCut a;
  a.nearPlane = 5;
  a.farPlane = 9000;
  a.panLimit = {10, 20, 30, 40};
  a.fade = {5, 0, 60, 95};
  a.frameCount = 9;
  a.fovType = 1;
  // A key is a value and the number of frames to the next one; length 0 marks the last key, so
  // this track moves for 4 frames and then holds.
  a.eye = keyed(3, {{{0, 0, -100, 0}, 4}, {{40, 8, -100, 0}, 0}});
  a.target = keyed(4, {{{0, 0, 0, 0}, 2}, {{10, 20, 0, 0}, 0}});
  a.rotation = keyed(6, {{{0, 0, 0, 1}, 8}, {{0, 0, 0.5f, 0.8660254f}, 0}});
  a.fov.format = 4;
  a.fov.base = 30;
  a.fov.scale = 20;
  a.fov.keys = {{30, 8}, {50, 0}};
  LcmCut c;
  c.frameCount = 3;
  // Per-frame keys need no length, so all three say 0 and the frame count of 3 settles how many
  // there are.
  c.eye = keyed(8, {{{1, 2, 3, 0}, 0}, {{4, 5, 6, 0}, 0}, {{7, 8, 9, 0}, 0}});
  c.target.format = 1;
  c.target.constant = {1, 1, 1, 0};
  c.rotation.format = 2;
  c.rotation.constant = {0, 0, 0, 1};
  c.fov.format = 2;
  c.fov.base = 55;
  LcmBuilder b;
  b.cuts = {a, std::nullopt, c, std::nullopt};
  // Slot 3 has no cut of its own and names slot 0 here; slot 1 names nothing and so stays empty.
  b.sameAs = {std::nullopt, std::nullopt, std::nullopt, 0u};
  return b;
}

TEST(CameraList, GoodFileResolvesCutsTracksAndCurves) {
  rCameraList list;
  EXPECT_STREQ(list.getExtension(), "lcm");
  EXPECT_EQ(list.getAttr() & 0xff, 18u);
  EXPECT_EQ(list.getCut(0), nullptr);  // not loaded
  LcmBuilder b = goodList();
  ASSERT_TRUE(loadBytes(list, b.build()));
  EXPECT_EQ(list.getCutNum(), 4u);
  const rCameraList::Cut* a = list.getCut(0);
  ASSERT_NE(a, nullptr);
  // An empty slot and an index past the last one give the same null, although empty slots count in
  // getCutNum.
  EXPECT_EQ(list.getCut(1), nullptr);
  EXPECT_EQ(list.getCut(4), nullptr);
  EXPECT_EQ(list.getCut(3), a);
  EXPECT_EQ(a->nearPlane, 5);
  EXPECT_EQ(a->farPlane, 9000);
  EXPECT_EQ(a->panLimit[rCameraList::PAN_LEFT], 10);
  EXPECT_EQ(a->panLimit[rCameraList::PAN_DOWN], 40);
  EXPECT_EQ(a->fade[rCameraList::FADE_IN_END], 0);
  EXPECT_EQ(a->fade[rCameraList::FADE_OUT_END], 95);
  EXPECT_EQ(a->frameNum, 9u);
  EXPECT_EQ(a->fovType, 1u);
  EXPECT_EQ(a->eye.keyNum, 2u);
  EXPECT_EQ(a->fov.keyNum, 2u);

  // Fresh cursors: halfway along the first key of each.
  const KxVector4 eye = rCameraList::evalCutPosition(*a, 2.0f);
  EXPECT_NEAR(eye.x, 20.0f, 1e-4f);
  EXPECT_NEAR(eye.y, 4.0f, 1e-4f);
  EXPECT_NEAR(eye.z, -100.0f, 1e-4f);
  const KxVector4 target = rCameraList::evalCutTarget(*a, 1.0f);
  EXPECT_NEAR(target.x, 5.0f, 1e-3f);
  EXPECT_NEAR(target.y, 10.0f, 1e-3f);
  nMotion::CurveCursor fov;
  nMotion::initCurve(&fov, &a->fov);
  EXPECT_NEAR(nMotion::evalCurve(&fov, 4.0f), 40.0f, 1e-3f);

  const rCameraList::Cut* c = list.getCut(2);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->eye.keyNum, 3u);  // one per frame
  const KxVector4 e = rCameraList::evalCutPosition(*c, 1.5f);
  // Frame 1.5 lies between the second and third keys, so x is (4 + 7) / 2 = 5.5.
  EXPECT_NEAR(e.x, 5.5f, 1e-5f);
  EXPECT_NEAR(rCameraList::evalCutTarget(*c, 2.0f).y, 1.0f, 1e-6f);
  // initCurve binds the same cursor to another curve, so nothing of the first one's position may
  // carry over.
  nMotion::initCurve(&fov, &c->fov);
  EXPECT_EQ(nMotion::evalCurve(&fov, 1.0f), 55.0f);

  list.clear();
  EXPECT_FALSE(list.hasImage());
  EXPECT_EQ(list.getCut(0), nullptr);
  EXPECT_EQ(list.getCutNum(), 0u);
}

TEST(CameraList, CurvesInEveryFormat) {
  struct Row {
    u8 format;
    f32 base, scale;
    // Keys of 40 and 50 four frames apart give 45 at frame 2. Format 0 wants 0 whatever its base,
    // format 2 the base itself; 0.05 for format 5 is just above 10 / 240.
    f32 at2, want, tolerance;
  } rows[] = {
      {0, 7, 0, 2, 0, 0},        {2, 33, 0, 2, 33, 0},        {3, 0, 0, 2, 45, 1e-5f},
      {4, 40, 10, 2, 45, 1e-3f}, {5, 40, 10, 2, 45, 0.05f},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(int(r.format));
    LcmCut cut;
    cut.frameCount = 5;
    cut.fov.format = r.format;
    cut.fov.base = r.base;
    cut.fov.scale = r.scale;
    if (r.format >= 3) cut.fov.keys = {{40, 4}, {50, 0}};
    LcmBuilder b;
    b.cuts = {cut};
    rCameraList list;
    ASSERT_TRUE(loadBytes(list, b.build()));
    nMotion::CurveCursor c;
    nMotion::initCurve(&c, &list.getCut(0)->fov);
    EXPECT_NEAR(nMotion::evalCurve(&c, r.at2), r.want, r.tolerance);
  }
}

// One broken offset or field per row; each fails the load and keeps nothing.
TEST(CameraList, BrokenFilesFailAndKeepNothing) {
  using kxtest::put16;
  using kxtest::put32;
  using kxtest::put64;
  using kxtest::put8;
  // Each row edits f, the built bytes of the good list, and asks the builder b where a field
  // landed. The huge offset, ~0 - 8, wraps to a small number once a record size is added, so a
  // check that adds first would let it through. The field at +32 of cut 2 sets the number of its
  // per-frame keys.
  const kxtest::BrokenFile<LcmBuilder> rows[] = {
      {"magic", [](auto& f, auto&) { put32(f, 0, 0x004D434D); }},
      {"version", [](auto& f, auto&) { put16(f, 4, 39); }},
      {"truncated header", [](auto& f, auto&) { f.resize(6); }},
      {"cut table past the end", [](auto& f, auto&) { put16(f, 6, 0xffff); }},
      {"cut record past the end", [](auto& f, auto& b) { put64(f, b.slotOffset(2), f.size() - 200); }},
      {"cut offset huge", [](auto& f, auto& b) { put64(f, b.slotOffset(0), ~0ull - 8); }},
      {"unknown track format", [](auto& f, auto& b) { put8(f, b.trackOffset(0, 1), 16); }},
      {"key data past the end", [](auto& f, auto& b) { put64(f, b.trackOffset(0, 0) + 16, f.size()); }},
      {"key data missing", [](auto& f, auto& b) { put64(f, b.trackOffset(0, 2) + 16, 0); }},
      {"key run without its last key",
       [](auto& f, auto& b) {
         // The last eye key (format 3, length at +12) and everything after it get lengths.
         for (u64 at = b.keyOffset(0, 0) + 16 + 12; at < f.size(); ++at) put8(f, at, 0x01);
       }},
      {"bounds past the end", [](auto& f, auto& b) { put64(f, b.trackOffset(0, 1) + 40, f.size() - 16); }},
      {"bounds missing", [](auto& f, auto& b) { put64(f, b.trackOffset(0, 1) + 40, 0); }},
      {"per-frame keys past the end", [](auto& f, auto& b) { put32(f, b.cutOffset(2) + 32, 100000); }},
      {"per-frame keys in a cut without an end", [](auto& f, auto& b) { put32(f, b.cutOffset(2) + 32, 0); }},
      {"curve format above 5", [](auto& f, auto& b) { put8(f, b.curveOffset(2), 6); }},
      {"curve keys missing", [](auto& f, auto& b) { put64(f, b.curveOffset(0) + 16, 0); }},
      {"curve keys past the end", [](auto& f, auto& b) { put64(f, b.curveOffset(0) + 16, f.size() - 1); }},
      {"curve offset outside for a constant", [](auto& f, auto& b) { put64(f, b.curveOffset(2) + 16, f.size()); }},
      {"curve run without its last key",
       [](auto& f, auto& b) {
         // The + 4 passes the first key, whose length of 8 is already not 0, and the + 2 passes
         // the second key's value. From there on every length reads as 0x0101, so the walk meets
         // no last key before the file ends.
         for (u64 at = b.curveKeyOffset(0) + 4 + 2; at < f.size(); ++at) put8(f, at, 0x01);
       }},
      {"truncated in the keys", [](auto& f, auto& b) { f.resize(b.keyOffset(2, 0) + 4); }},
  };
  kxtest::expectBrokenFilesFail<rCameraList>(rows, goodList, [](const rCameraList& list) {
    EXPECT_FALSE(list.hasImage());  // the buffer went too
    EXPECT_EQ(list.getCutNum(), 0u);
    EXPECT_EQ(list.getCut(0), nullptr);
  });
}

// Slots sharing one record with long key runs resolve it once.
TEST(CameraList, ManySlotsSharingOneCutResolveOnce) {
  LcmCut cut;
  cut.frameCount = 400;
  // Lengths of 1 with a 0 at the end: 400 keys. Walking them anew for each of 1000 slots would
  // take 400000 steps.
  for (u32 i = 0; i < 400; ++i) cut.eye.keys.push_back({{f32(i), 0, 0, 0}, i + 1 < 400 ? 1u : 0u});
  LcmBuilder b;
  b.cuts.assign(1000, std::nullopt);
  b.cuts[0] = cut;
  b.sameAs.assign(1000, 0u);
  b.sameAs[0] = std::nullopt;
  rCameraList list;
  ASSERT_TRUE(loadBytes(list, b.build()));
  EXPECT_EQ(list.getCut(999), list.getCut(0));
}

}  // namespace
