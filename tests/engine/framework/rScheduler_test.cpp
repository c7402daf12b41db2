// Timeline files: the header, offsets resolved into pointers, class ids to
// records, resource and string keys, and damaged files refused at load.
#include "engine/framework/rScheduler.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/core/KxStream.h"
#include "tests/support/KxResourceFixture.h"
#include "tools/builders/SdlBuilder.h"

namespace {

using kxtest::SdlBuilder;
using T = rScheduler::Track;

// The bytes are taken by value, and both they and the stream are gone on return, so whatever a
// test reads afterwards must sit in memory the scheduler holds itself.
bool loadBytes(rScheduler& s, std::string bytes) {
  KxMemoryStream stream(bytes.data(), u32(bytes.size()), KxMemoryStream::READABLE);
  return s.load(&stream);
}

// The caller names V to fix how many bytes are overwritten. The copy needs no alignment at the
// target, but nothing checks the range: at plus sizeof(V) must stay within the string.
template <class V>
void poke(std::string& bytes, size_t at, V value) {
  std::memcpy(&bytes[at], &value, sizeof(V));
}

TEST(rScheduler, AnEmptyTimelineLoadsWithItsHeader) {
  SdlBuilder b;
  b.setFrameCount(240);
  b.setFloorFrame(true);
  std::string bytes = b.build();
  u32 word;
  std::memcpy(&word, &bytes[12], 4);
  // The word at byte 12 packs two settings: 240 frames is 0xF0 in the low bits, and the floor
  // frame flag adds bit 24.
  EXPECT_EQ(word, 0x010000F0u);
  rScheduler s;
  EXPECT_STREQ(s.getExtension(), "sdl");
  EXPECT_EQ(s.getAttr() & cResource::ATTR_NATIVE, cResource::ATTR_NATIVE);
  EXPECT_EQ(s.getTrackNum(), 0u);  // nothing loaded
  ASSERT_TRUE(loadBytes(s, bytes));
  EXPECT_EQ(s.getTrackNum(), 0u);
  EXPECT_EQ(s.getFrameNum(), 240u);
  EXPECT_TRUE(s.isFloorFrame());
  EXPECT_EQ(s.getMarkerTrack(), nullptr);
}

TEST(rScheduler, TracksResolveNamesKeysValuesAndClasses) {
  SdlBuilder b;
  b.setFrameCount(30);
  const u32 unit = b.addTrack(rScheduler::TRACK_UNIT, "actor", 5, rScheduler::DTI.getId());
  // An id that no class has does not fail the load; the record just ends up with a null class.
  const u32 lost = b.addTrack(rScheduler::TRACK_SYSTEM, "none", 0, 0x7ffffff1);
  // The last argument depends on the track type: a class id for the unit track above, an element
  // index for this value track.
  const u32 value = b.addTrack(rScheduler::TRACK_F32, "mValue", unit, 3);
  b.addValueKey(value, 0, rScheduler::KEY_LINEAR, 1.5f);
  b.addValueKey(value, 10, rScheduler::KEY_CONSTANT, 2.5f);
  // Without keys the track must come back with null key and value pointers, not pointers to arrays
  // of length 0.
  const u32 empty = b.addTrack(rScheduler::TRACK_S32, "mEmpty", unit);
  const u32 text = b.addTrack(rScheduler::TRACK_STRING, "mText", unit);
  b.addStringKey(text, 0, "hello");
  b.addStringKey(text, 4, nullptr);
  // Its key slot, at byte 32 of the record, is overwritten below with a number far past the end of
  // the file. The load must still pass and hand the number back unchanged, so neither a range
  // check nor pointer fixing may touch this type.
  const u32 odd = b.addTrack(4, "kept");
  b.setMarkerTrack(value);
  std::string bytes = b.build();
  // A track of no binding keeps whatever its slots hold.
  poke<u64>(bytes, SdlBuilder::trackOffset(odd) + 32, 0xdeadbeefull);

  rScheduler s;
  ASSERT_TRUE(loadBytes(s, bytes));
  ASSERT_EQ(s.getTrackNum(), 6u);
  const T* u = s.getTrack(unit);
  EXPECT_STREQ(u->name, "actor");
  EXPECT_EQ(u->param, 5u);
  EXPECT_EQ(u->dti, &rScheduler::DTI);
  EXPECT_EQ(s.getTrack(lost)->dti, nullptr);
  const T* v = s.getTrack(value);
  EXPECT_STREQ(v->name, "mValue");
  EXPECT_EQ(v->elementIndex, 3u);
  ASSERT_EQ(v->keyCount, 2);
  // One key holds both a frame and a kind, so it is read through keyFrame and keyKind, not
  // compared whole.
  EXPECT_EQ(T::keyFrame(v->keys[1]), 10u);
  EXPECT_EQ(T::keyKind(v->keys[0]), rScheduler::KEY_LINEAR);
  // The value array carries no element type of its own; the cast has to match the type the track
  // was added with.
  EXPECT_FLOAT_EQ(static_cast<const f32*>(v->values)[1], 2.5f);
  EXPECT_EQ(s.getTrack(empty)->keys, nullptr);
  EXPECT_EQ(s.getTrack(empty)->values, nullptr);
  // After the load a string track's array holds real pointers where the file held offsets, and a
  // null text stays null.
  const char* const* texts = static_cast<const char* const*>(s.getTrack(text)->values);
  EXPECT_STREQ(texts[0], "hello");
  EXPECT_EQ(texts[1], nullptr);
  EXPECT_EQ(s.getTrack(odd)->keyOffset, 0xdeadbeefull);
  EXPECT_EQ(s.getMarkerTrack(), v);
  // Six tracks have indices 0 to 5, so 6 is the first index out of range and gives null.
  EXPECT_EQ(s.getTrack(6), nullptr);
}

TEST(rScheduler, DamagedFilesAreRefused) {
  SdlBuilder b;
  b.setFrameCount(10);
  // Values of 8 bytes are chosen so that moving their array by 4, as a case below does, breaks its
  // alignment.
  const u32 value = b.addTrack(rScheduler::TRACK_S64, "mValue", 0);
  b.addValueKey<s64>(value, 0, 0, 7);
  b.addValueKey<s64>(value, 5, 0, 8);
  const u32 text = b.addTrack(rScheduler::TRACK_STRING, "mText", 0);
  b.addStringKey(text, 0, "t");
  const std::string good = b.build();
  const size_t v = SdlBuilder::trackOffset(value), t = SdlBuilder::trackOffset(text);
  u64 keyOffset, valueOffset, textValues;
  std::memcpy(&keyOffset, &good[v + 32], 8);
  std::memcpy(&valueOffset, &good[v + 40], 8);
  std::memcpy(&textValues, &good[t + 40], 8);

  struct Case {
    const char* what;
    size_t at;
    u64 value;
    u32 width;
  };
  // Inside a track record the key count is at byte 2, the name at 8, the key array at 32 and the
  // value array at 40. The string case patches the value array itself, at the file offset read
  // from the text track. The key array placed 4 bytes before the end leaves too little room for
  // the track's two keys.
  const Case cases[] = {
      {"magic", 0, 'X', 1},
      {"version", 4, 21, 2},
      {"more tracks than the block holds", 6, 400, 2},
      {"marker index past the tracks", 16, 9, 4},
      {"pool past the end", 24, 1u << 20, 8},
      {"name past the end", v + 8, 1u << 20, 8},
      {"key array past the end", v + 32, good.size() - 4, 8},
      {"key array misaligned", v + 32, keyOffset + 2, 8},
      {"too many keys for the value array", v + 2, 2000, 2},
      {"value array misaligned", v + 40, valueOffset + 4, 8},
      {"string value past the pool", u64(textValues), 1u << 20, 8},
  };
  for (const Case& c : cases) {
    std::string bytes = good;
    // Only the lowest bytes of the 64-bit value are wanted, so this relies on a little-endian
    // machine: with a width of 1, 'X' replaces a single byte.
    std::memcpy(&bytes[c.at], &c.value, c.width);
    rScheduler s;
    EXPECT_FALSE(loadBytes(s, bytes)) << c.what;
    // A refused load must also leave no half-built timeline behind.
    EXPECT_EQ(s.getTrackNum(), 0u) << c.what;
  }
  // Cut short anywhere: refused, never read past the end.
  for (size_t n = 0; n < good.size(); n += 7) {
    // The lengths start at 0, the empty file, and steps of 7 reach every remainder modulo 8 (0, 7,
    // 6, 5 and so on), so cuts fall inside fields as well as between them.
    rScheduler s;
    EXPECT_FALSE(loadBytes(s, good.substr(0, n))) << n;
  }
  rScheduler s;
  // The untouched file must load, or the refusals above could all come from a fault in the common
  // base.
  EXPECT_TRUE(loadBytes(s, good));
}

// The loader rewrites the track records and the string and resource arrays
// in place: an array that shares bytes with another, with the header or
// with the records, or a text inside the rewritten bytes, would be read
// again after it became a pointer.
TEST(rScheduler, OverlappingArraysAndTextsAreRefused) {
  SdlBuilder b;
  // Both string tracks get two keys, so pointing one at the other's array changes neither the size
  // nor the bounds; sharing is the only thing left to refuse.
  const u32 a = b.addTrack(rScheduler::TRACK_STRING, "mA", 0);
  b.addStringKey(a, 0, "x");
  b.addStringKey(a, 1, "y");
  const u32 sb = b.addTrack(rScheduler::TRACK_STRING, "mB", 0);
  b.addStringKey(sb, 0, "z");
  b.addStringKey(sb, 1, nullptr);
  const u32 c = b.addTrack(rScheduler::TRACK_S32, "mC", 0);
  b.addValueKey<s32>(c, 0, 0, 1);
  b.addValueKey<s32>(c, 1, 0, 2);
  const u32 group = b.addTrack(rScheduler::TRACK_GROUP, "g");
  const u32 r = b.addTrack(rScheduler::TRACK_RESOURCE, "mR", 0);
  b.addResourceKey(r, 0, 0x7ffffff1, "p");  // no such class: nothing is requested
  const u32 rs = b.addTrack(rScheduler::TRACK_RESOURCE, "mS", 0);
  b.addResourceKey(rs, 0, 0x7ffffff1, "q");
  const std::string good = b.build();
  // Offsets are read from the good file, so a case can aim one array at the place where another
  // really lies.
  auto read64 = [&](size_t at) {
    u64 v;
    std::memcpy(&v, &good[at], 8);
    return v;
  };
  auto keysOf = [](u32 track) { return SdlBuilder::trackOffset(track) + 32; };
  auto valuesOf = [](u32 track) { return SdlBuilder::trackOffset(track) + 40; };
  struct Case {
    const char* what;
    size_t at;
    u64 value;
    // 0 can mean "none" because byte 0 belongs to the header's magic, which no case here needs as
    // its second target.
    size_t at2 = 0;  // a second field, when not 0
    u64 value2 = 0;
  };
  // In the last case name offsets count from the pool: with the pool at the first record, a name
  // offset of 8 lands on byte 8 of that record, its name slot.
  const Case cases[] = {
      {"two string tracks share a value array", valuesOf(sb), read64(valuesOf(a))},
      {"two resource tracks share a value array", valuesOf(rs), read64(valuesOf(r))},
      {"a key array over its own value array", keysOf(c), read64(valuesOf(c))},
      {"a key array inside another track's key array", keysOf(sb), read64(keysOf(a)) + 4},
      {"a string array over a later track record", valuesOf(a), SdlBuilder::trackOffset(group) + 8},
      {"a value array over the track records", valuesOf(c), SdlBuilder::trackOffset(a) + 32},
      {"a key array over the header", keysOf(c), 8},
      // The pool moved onto the records: the first track's name is its own name slot.
      {"a name inside the track records", 24, SdlBuilder::trackOffset(0), SdlBuilder::trackOffset(a) + 8, 8},
  };
  for (const Case& k : cases) {
    std::string bytes = good;
    poke<u64>(bytes, k.at, k.value);
    if (k.at2) poke<u64>(bytes, k.at2, k.value2);
    rScheduler s;
    EXPECT_FALSE(loadBytes(s, bytes)) << k.what;
    EXPECT_EQ(s.getTrackNum(), 0u) << k.what;
  }
  rScheduler s;
  ASSERT_TRUE(loadBytes(s, good));
  EXPECT_STREQ(static_cast<const char* const*>(s.getTrack(a)->values)[1], "y");
  EXPECT_STREQ(s.getTrack(group)->name, "g");
}

TEST(rScheduler, TheMarkerTrackMustBeAValueTrack) {
  SdlBuilder b;
  b.addTrack(rScheduler::TRACK_GROUP, "root");
  const u32 unit = b.addTrack(rScheduler::TRACK_UNIT, "u", 0, 0);
  // The index is within range, unlike the marker case among the damaged files, so the refusal here
  // comes from the track's type.
  b.setMarkerTrack(unit);
  rScheduler s;
  EXPECT_FALSE(loadBytes(s, b.build()));
}

// A separate suite name is needed because GoogleTest does not let TEST and TEST_F share one suite.
class rSchedulerResources : public KxResourceFixture {};

TEST_F(rSchedulerResources, ResourceKeysAreRequestedAndReleasedWithTheBlock) {
  ASSERT_TRUE(writeResource("pic.tbl", "picture"));
  SdlBuilder b;
  const u32 res = b.addTrack(rScheduler::TRACK_RESOURCE, "mpRes", 0);
  // Of the five keys only this one names a resource class and a file that exist. The others must
  // give null values without failing the load.
  b.addResourceKey(res, 0, rTestBlob::DTI.getId(), "pic");
  b.addResourceKey(res, 1, 0x7ffffff1, "pic");                // no such class
  b.addResourceKey(res, 2, rScheduler::DTI.getId(), "pic");   // no file
  b.addResourceKey(res, 3, KxMemoryStream::DTI.getId(), "x"); // not a resource class
  b.addResourceKey(res, 4, 0, nullptr);
  rScheduler* s = new rScheduler;
  ASSERT_TRUE(loadBytes(*s, b.build()));
  cResource* const* values = static_cast<cResource* const*>(s->getTrack(res)->values);
  ASSERT_NE(values[0], nullptr);
  EXPECT_EQ(static_cast<rTestBlob*>(values[0])->data(), "picture");
  EXPECT_EQ(values[0]->getRefCount(), 1);
  for (int k = 1; k < 5; ++k) EXPECT_EQ(values[k], nullptr) << k;
  // The test's own reference keeps the object alive through the second load and the delete, so its
  // count can still be read.
  values[0]->addRef();
  cResource* held = values[0];
  // Loading again releases the previous block's resources first.
  ASSERT_TRUE(loadBytes(*s, b.build()));
  // One reference is the test's and one the new block's. Had the old block kept its own, the count
  // would be 3.
  EXPECT_EQ(held->getRefCount(), 2);
  delete s;
  EXPECT_EQ(held->getRefCount(), 1);
  held->release();
}

TEST_F(rSchedulerResources, LoadsThroughTheManagerFromTheNativeFolder) {
  ASSERT_TRUE(writeResource("pic.tbl", "picture"));
  SdlBuilder b;
  b.setFrameCount(12);
  const u32 res = b.addTrack(rScheduler::TRACK_RESOURCE, "mpRes", 0);
  b.addResourceKey(res, 0, rTestBlob::DTI.getId(), "pic");
  ASSERT_TRUE(writeNative("demo/cut.sdl", b.build()));
  // The path has no extension; the class supplies "sdl". The result is read straight after the
  // request, so the load must be finished by then, including the resource its key names.
  auto* s = static_cast<rScheduler*>(mpManager->requestResource(&rScheduler::DTI, "demo/cut", sResource::REQUEST_NOW));
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->getFrameNum(), 12u);
  EXPECT_NE(static_cast<cResource* const*>(s->getTrack(res)->values)[0], nullptr);
  s->release();
}

}  // namespace
