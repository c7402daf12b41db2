#include "engine/model/rMotionList.h"

#include <gtest/gtest.h>

#include "tests/engine/model/ModelTestSupport.h"
#include "tools/builders/LmtBuilder.h"
#include "tools/builders/ModBuilder.h"

namespace {

using kxtest::LmtBuilder;
using kxtest::LmtKey;
using kxtest::LmtMotion;
using kxtest::LmtTrack;
using kxtest::loadBytes;

LmtTrack track(u8 format, u8 usage, u8 joint, u32 keys) {
  LmtTrack t;
  t.format = format;
  t.usage = usage;
  t.jointNo = joint;
  for (u32 i = 0; i < keys; ++i) {
    LmtKey k;
    k.value = {0.1f * f32(i), 0.2f, 0.3f, 0.9f};
    k.length = i + 1 < keys ? 2 : 0;
    t.keys.push_back(k);
  }
  return t;
}

// Slot 0: rotation (format 7), translation (format 4) and root (format 8)
// tracks with events; slot 1 empty; slot 2 a constant and a format 9 track
// over a frame count of 0; slot 3 shares slot 0's record.
LmtBuilder goodList() {
  LmtBuilder b;
  LmtMotion walk;
  walk.frameCount = 5;
  walk.loopFrame = 2;
  walk.flags = rMotionList::FLAG_ATTR_4000;
  walk.tracks = {track(7, 0, 1, 3), track(4, 1, 2, 3), track(8, 4, 0, 5)};
  walk.events = true;
  walk.eventGroups[0] = {{0x1, 3}, {0x4, 2}};
  walk.eventGroups[2] = {{0x80, 5}};
  LmtMotion still;
  still.frameCount = 0;
  LmtTrack c;
  c.format = 1;
  c.constant = {1, 2, 3, 4};
  still.tracks = {c, track(9, 0, 3, 1)};
  b.motions = {walk, std::nullopt, still, std::nullopt};
  b.sameAs = {std::nullopt, std::nullopt, std::nullopt, 0u};
  return b;
}

TEST(MotionList, GoodFileResolvesMotionsTracksAndEvents) {
  rMotionList list;
  EXPECT_STREQ(list.getExtension(), "lmt");
  EXPECT_EQ(list.getMotion(0), nullptr);  // not loaded
  LmtBuilder b = goodList();
  ASSERT_TRUE(loadBytes(list, b.build()));
  EXPECT_EQ(list.getMotionNum(), 4u);
  const rMotionList::Motion* walk = list.getMotion(0);
  ASSERT_NE(walk, nullptr);
  EXPECT_EQ(list.getMotion(1), nullptr);
  EXPECT_EQ(list.getMotion(4), nullptr);
  EXPECT_EQ(list.getMotion(3), walk);  // a shared record is one motion
  EXPECT_EQ(walk->trackNum, 3u);
  EXPECT_EQ(walk->frameNum, 5u);
  EXPECT_EQ(walk->loopFrame, 2);
  EXPECT_EQ(walk->flags, rMotionList::FLAG_ATTR_4000);
  EXPECT_EQ(walk->tracks[0].format, 7);
  EXPECT_EQ(walk->tracks[1].usage, 1);
  EXPECT_EQ(walk->tracks[1].jointNo, 2);
  EXPECT_EQ(walk->tracks[0].keyNum, 3u);
  EXPECT_EQ(walk->tracks[2].keyNum, 5u);  // one per frame
  EXPECT_FLOAT_EQ(walk->tracks[0].weight, 1.0f);
  ASSERT_TRUE(walk->hasEvents);
  EXPECT_EQ(walk->events[0].count, 2u);
  EXPECT_EQ(walk->events[0].getBits(1), 0x4u);
  EXPECT_EQ(walk->events[0].getFrames(0), 3);
  EXPECT_EQ(walk->events[1].count, 0u);
  EXPECT_EQ(walk->events[2].getBits(0), 0x80u);
  EXPECT_EQ(walk->events[2].getBits(1), 0u);  // past the count
  const rMotionList::Motion* still = list.getMotion(2);
  ASSERT_NE(still, nullptr);
  EXPECT_EQ(still->frameNum, 1u);  // a frame count of 0 is one frame
  EXPECT_FALSE(still->hasEvents);
  EXPECT_EQ(still->tracks[0].constant, KxVector4(1, 2, 3, 4));
  EXPECT_EQ(still->tracks[0].keys, nullptr);
  EXPECT_EQ(still->tracks[1].keyNum, 1u);
  // One key per frame and a single frame: that key alone, never the one after.
  nMotion::TrackCursor c;
  nMotion::initTrack(&c, &still->tracks[1]);
  const KxVector4 q = nMotion::evalTrack(&c, 0.5f);
  EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1.0f, 4e-5f);
  // A second load replaces the first.
  LmtBuilder one;
  one.motions = {LmtMotion{}};
  ASSERT_TRUE(loadBytes(list, one.build()));
  EXPECT_EQ(list.getMotionNum(), 1u);
  list.clear();
  EXPECT_EQ(list.getMotion(0), nullptr);
}

// Flag bits 24 and 25 would leave the file's offsets in place as addresses;
// the records resolve the same either way.
TEST(MotionList, KeepFlagsDoNotTurnFileValuesIntoAddresses) {
  LmtBuilder b = goodList();
  b.motions[0]->flags |= rMotionList::FLAG_KEEP_TRACKS | rMotionList::FLAG_KEEP_EVENTS;
  std::vector<u8> bytes = b.build();
  rMotionList list;
  ASSERT_TRUE(loadBytes(list, bytes));
  const rMotionList::Motion* m = list.getMotion(0);
  const u8* image = m->tracks[0].keys - b.keyOffset(0, 0);
  EXPECT_EQ(m->events[0].entries, image + b.eventEntriesOffset(0, 0));
  EXPECT_EQ(m->tracks[1].keys, image + b.keyOffset(0, 1));
}

// One broken offset or count per row; each fails the load and keeps nothing.
TEST(MotionList, BrokenFilesFailAndKeepNothing) {
  using kxtest::put16;
  using kxtest::put32;
  using kxtest::put64;
  using kxtest::put8;
  const kxtest::BrokenFile<LmtBuilder> rows[] = {
      {"magic", [](auto& f, auto&) { put32(f, 0, 0x00544D4D); }},
      {"version", [](auto& f, auto&) { put16(f, 4, 66); }},
      {"slot table past the end", [](auto& f, auto&) { put16(f, 6, 0xffff); }},
      {"motion record past the end", [](auto& f, auto& b) { put64(f, b.slotOffset(2), f.size() - 40); }},
      {"motion offset huge", [](auto& f, auto& b) { put64(f, b.slotOffset(0), ~0ull - 8); }},
      {"track array past the end", [](auto& f, auto& b) { put64(f, b.motionOffset(0), f.size() - 96); }},
      {"track count", [](auto& f, auto& b) { put32(f, b.motionOffset(0) + 8, 0x10000000); }},
      {"track array offset 0", [](auto& f, auto& b) { put64(f, b.motionOffset(0), 0); }},
      {"unknown format", [](auto& f, auto& b) { put8(f, b.trackOffset(0, 1), 16); }},
      {"key data past the end", [](auto& f, auto& b) { put64(f, b.trackOffset(0, 0) + 16, f.size()); }},
      {"key data missing", [](auto& f, auto& b) { put64(f, b.trackOffset(0, 1) + 16, 0); }},
      {"key run without its last key",
       [](auto& f, auto& b) {
         // The last rotation key (format 7, length in the top 4 bits) gets a length.
         const u64 last = b.keyOffset(0, 0) + 2 * 4;
         put8(f, last + 3, u8(f[last + 3] | 0xf0));
         // and so does everything after it, up to the end of the file
         for (u64 at = last + 4; at < f.size(); ++at) put8(f, at, 0xff);
       }},
      {"per-frame keys past the end", [](auto& f, auto& b) { put32(f, b.motionOffset(0) + 12, 100000); }},
      {"bounds past the end", [](auto& f, auto& b) { put64(f, b.trackOffset(0, 0) + 40, f.size() - 16); }},
      {"bounds missing", [](auto& f, auto& b) { put64(f, b.trackOffset(0, 1) + 40, 0); }},
      {"event block past the end", [](auto& f, auto& b) { put64(f, b.motionOffset(0) + 72, f.size() - 100); }},
      {"event entries past the end",
       [](auto& f, auto& b) { put64(f, b.eventBlockOffset(0) + 72, f.size() - 8); }},
      {"event count", [](auto& f, auto& b) { put32(f, b.eventBlockOffset(0) + 80 * 2 + 64, 0x40000000); }},
      {"event entries missing", [](auto& f, auto& b) { put64(f, b.eventBlockOffset(0) + 80 * 2 + 72, 0); }},
      {"truncated in the keys", [](auto& f, auto& b) { f.resize(b.keyOffset(2, 1) + 4); }},
      {"truncated header", [](auto& f, auto&) { f.resize(6); }},
  };
  kxtest::expectBrokenFilesFail<rMotionList>(rows, goodList, [](const rMotionList& list) {
    EXPECT_EQ(list.getMotionNum(), 0u);
    EXPECT_EQ(list.getImageSize(), 0u);  // the buffer went too
    EXPECT_EQ(list.getMotion(0), nullptr);
  });
}

// A file whose records all point into one big track array resolves it once
// per distinct record, not once per slot.
TEST(MotionList, ManySlotsSharingOneRecordResolveOnce) {
  LmtBuilder b;
  LmtMotion m;
  for (u32 i = 0; i < 200; ++i) m.tracks.push_back(track(5, 1, u8(i), 2));
  b.motions.assign(1000, std::nullopt);
  b.motions[0] = m;
  b.sameAs.assign(1000, 0u);
  b.sameAs[0] = std::nullopt;
  rMotionList list;
  ASSERT_TRUE(loadBytes(list, b.build()));
  EXPECT_EQ(list.getMotion(999), list.getMotion(0));
  EXPECT_EQ(list.getMotion(0)->trackNum, 200u);
}

}  // namespace
