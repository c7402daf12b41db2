/*
 * Loads small curve files and directional files, evaluates them, saves them and checks that
 * damaged ones are refused. The builders from curves() and directional() describe the good files,
 * and their bytes reach a set either straight through readInto or from a written file through the
 * resource manager. The expected factors are worked out from the builders' numbers, so a change to
 * a curve or shape there needs the matching change in the expected values. The broken-file tests
 * start from the same good files and damage one thing at a time.
 */
#include "engine/sound/rSoundCurveSet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "engine/core/KxStream.h"
#include "engine/sound/rSoundDirectionalSet.h"
#include "tests/support/KxResourceFixture.h"
#include "tools/builders/ModBuilder.h"
#include "tools/builders/ScsrBuilder.h"

namespace {

using kxtest::put32;
using kxtest::put64;
using kxtest::ScsrBuilder;
using kxtest::ScsrCurve;
using kxtest::ScsrEntry;
using kxtest::SdsrEntry;
using kxtest::SdsrShape;

// Builds the string from a pair of iterators, so zero bytes inside a binary file do not cut it
// short.
std::string text(const std::vector<u8>& b) { return std::string(b.begin(), b.end()); }

// Entry 0: the example curve for volume, none for send; entry 1: no volume
// curve, curve 1 (without points) for send.
ScsrBuilder curves() {
  ScsrBuilder b;
  ScsrCurve example;
  example.points = {{0.5f, 0.8f}};
  ScsrCurve straight;
  straight.range = 10.0f;
  straight.startValue = 0.5f;
  straight.endValue = 1.0f;
  b.curves = {example, straight};
  b.entries = {ScsrEntry{0, 0x8000}, ScsrEntry{0x8000, 1}};
  return b;
}

SdsrEntry entry(u32 id, s32 shape) {
  SdsrEntry e;
  e.id = id;
  e.shape = shape;
  return e;
}

// Id 3: the shape without points; id 5: a shape with two points; id 9 has no shape.
ScsrBuilder directional() {
  ScsrBuilder b;
  SdsrShape plain;
  SdsrShape bent;
  bent.value0 = 1.0f;
  bent.valueOpposite = 0.2f;
  bent.points = {{0.25f, 1.0f}, {0.75f, 0.4f}};
  b.shapes = {plain, bent};
  b.directionalEntries = {entry(3, 0), entry(5, 1), entry(9, -1)};
  return b;
}

// Hands back the set itself on success and null when load fails. The bytes and the stream are gone
// once this returns, so whatever a test evaluates afterwards has to come from what load stored in
// the set.
template <class T>
T* readInto(T* set, std::vector<u8> bytes) {
  KxMemoryStream in(bytes.data(), u32(bytes.size()), KxMemoryStream::READABLE);
  return set->load(&in) ? set : nullptr;
}

class SoundCurveSetTest : public KxResourceFixture {};

void expectCurveValues(const rSoundCurveSet& s) {
  ASSERT_EQ(s.getEntryNum(), 2u);
  ASSERT_EQ(s.getCurveNum(), 2u);
  EXPECT_NEAR(s.getVolumeFactor(0, 0.0f), 1.0f, 1e-6f);
  // Point positions are fractions of the range, so 0.5 of 100 puts the 0.8 point at distance 50.
  // Distance 25 lies halfway between 1 and 0.8 and gives 0.9; distance 75 lies halfway between 0.8
  // and 0 and gives 0.4.
  EXPECT_NEAR(s.getVolumeFactor(0, 25.0f), 0.9f, 1e-6f);
  EXPECT_NEAR(s.getVolumeFactor(0, 50.0f), 0.8f, 1e-6f);
  EXPECT_NEAR(s.getVolumeFactor(0, 75.0f), 0.4f, 1e-6f);
  EXPECT_EQ(s.getVolumeFactor(0, 100.0f), 0.0f);
  EXPECT_EQ(s.getVolumeFactor(0, 1000.0f), 0.0f);
  EXPECT_EQ(s.getSendFactor(0, 30.0f), 1.0f);   // no send curve
  EXPECT_EQ(s.getVolumeFactor(1, 30.0f), 1.0f);  // index 0x8000
  EXPECT_NEAR(s.getSendFactor(1, 5.0f), 0.75f, 1e-6f);
  EXPECT_EQ(s.getVolumeFactor(2, 30.0f), 1.0f);  // past the entries
}

TEST_F(SoundCurveSetTest, CurvesLoadThroughTheManagerAndEvaluate) {
  ScsrBuilder b = curves();
  ASSERT_TRUE(writeResource("sound/curve.scsr", text(b.buildCurves())));
  // The manager takes the path without its extension and with backslashes, and finds the file
  // written as sound/curve.scsr.
  auto* s = static_cast<rSoundCurveSet*>(mpManager->requestResource(&rSoundCurveSet::DTI, "sound\\curve", 1));
  ASSERT_NE(s, nullptr);
  expectCurveValues(*s);
  s->release();

  rSoundCurveSet empty;
  EXPECT_EQ(empty.getVolumeFactor(0, 10.0f), 1.0f);
}

// Such a range cannot turn a distance into a fraction: at distance 0 a range of 0 would give 0 /
// 0, which is not a number. The end value 0.25 has to come back instead, and the 0.8 point plays
// no part.
TEST_F(SoundCurveSetTest, ARangeOfZeroOrLessGivesTheEndValue) {
  for (f32 range : {0.0f, -5.0f}) {
    ScsrBuilder b;
    ScsrCurve c;
    c.range = range;
    c.endValue = 0.25f;
    c.points = {{0.5f, 0.8f}};
    b.curves = {c};
    b.entries = {ScsrEntry{0, 0}};
    rSoundCurveSet s;
    ASSERT_NE(readInto(&s, b.buildCurves()), nullptr);
    EXPECT_EQ(s.getVolumeFactor(0, 0.0f), 0.25f) << range;
    EXPECT_EQ(s.getSendFactor(0, 3.0f), 0.25f) << range;
  }
}

TEST_F(SoundCurveSetTest, ASetSavedAndReadAgainGivesTheSameValues) {
  ScsrBuilder b = curves();
  rSoundCurveSet first;
  ASSERT_NE(readInto(&first, b.buildCurves()), nullptr);
  KxMemoryStream out(0, KxMemoryStream::OWNED, nullptr);
  ASSERT_TRUE(first.save(&out));
  const u8* saved = static_cast<const u8*>(out.getBuffer());
  std::vector<u8> bytes(saved, saved + out.getPosition());
  EXPECT_EQ(bytes, b.buildCurves());  // the builder's layout is the writer's
  rSoundCurveSet second;
  ASSERT_NE(readInto(&second, bytes), nullptr);
  expectCurveValues(second);

  ScsrBuilder d = directional();
  rSoundDirectionalSet firstSet;
  ASSERT_NE(readInto(&firstSet, d.buildDirectional()), nullptr);
  KxMemoryStream dirOut(0, KxMemoryStream::OWNED, nullptr);
  ASSERT_TRUE(firstSet.save(&dirOut));
  const u8* dirSaved = static_cast<const u8*>(dirOut.getBuffer());
  std::vector<u8> dirBytes(dirSaved, dirSaved + dirOut.getPosition());
  EXPECT_EQ(dirBytes, d.buildDirectional());
  rSoundDirectionalSet secondSet;
  ASSERT_NE(readInto(&secondSet, dirBytes), nullptr);
  // Exact equality is right here, as both sets should hold the same floats. The inputs include
  // values outside 0 to 1, and id 9 covers the entry without a shape.
  for (f32 x : {-1.0f, 0.0f, 0.1f, 0.25f, 0.5f, 0.9f, 1.0f, 2.0f})
    for (u32 id : {3u, 5u, 9u}) EXPECT_EQ(secondSet.evaluate(id, x), firstSet.evaluate(id, x)) << id << " " << x;
}

TEST_F(SoundCurveSetTest, SavedThroughTheResourcesOwnFile) {
  ASSERT_TRUE(writeResource("sound/dir.sdsr", text(directional().buildDirectional())));
  auto* s = static_cast<rSoundDirectionalSet*>(
      mpManager->requestResource(&rSoundDirectionalSet::DTI, "sound\\dir", 1));
  ASSERT_NE(s, nullptr);
  ASSERT_TRUE(s->saveFile(nullptr));
  EXPECT_EQ(mRoot.read("resource/sound/dir.sdsr"), text(directional().buildDirectional()));
  s->release();
}

TEST_F(SoundCurveSetTest, DirectionalShapesByIdAndTheirMissingCases) {
  ASSERT_TRUE(writeResource("sound/dir.sdsr", text(directional().buildDirectional())));
  auto* s = static_cast<rSoundDirectionalSet*>(
      mpManager->requestResource(&rSoundDirectionalSet::DTI, "sound\\dir", 1));
  ASSERT_NE(s, nullptr);
  // The map has a slot for each id from 0 to the highest one, 9, so 10 in the cases below is the
  // first id past it.
  EXPECT_EQ(s->getIdMapNum(), 10u);
  // Inputs below 0 or above 1 give the value at the nearer end. For id 5, 0.5 lies halfway between
  // the points (0.25, 1.0) and (0.75, 0.4), giving 0.7, and 0.875 lies halfway between (0.75, 0.4)
  // and the value 0.2 at 1, giving 0.3.
  const struct {
    u32 id;
    f32 x, value;
  } cases[] = {
      // The shape without points runs straight from 1 to 0.
      {3, -0.5f, 1.0f}, {3, 0.0f, 1.0f}, {3, 0.25f, 0.75f}, {3, 0.5f, 0.5f}, {3, 1.0f, 0.0f}, {3, 7.0f, 0.0f},
      {5, 0.1f, 1.0f},  {5, 0.5f, 0.7f}, {5, 0.875f, 0.3f}, {5, 1.0f, 0.2f},
      // No shape, an id without an entry, an id past the map: factor 1.
      {9, 0.5f, 1.0f},  {4, 0.5f, 1.0f}, {10, 0.5f, 1.0f},  {0xFFFFFFFF, 0.5f, 1.0f},
  };
  for (const auto& c : cases) EXPECT_NEAR(s->evaluate(c.id, c.x), c.value, 1e-6f) << c.id << " at " << c.x;
  s->release();

  // A later duplicate id wins.
  ScsrBuilder twice = directional();
  // At 0.5 the shape without points would give 0.5 and the bent one gives 0.7, so the result tells
  // which entry for id 3 was taken.
  twice.directionalEntries.push_back(entry(3, 1));
  rSoundDirectionalSet d;
  ASSERT_NE(readInto(&d, twice.buildDirectional()), nullptr);
  EXPECT_NEAR(d.evaluate(3, 0.5f), 0.7f, 1e-6f);
}

// Each broken file fails, and a set that held a good file keeps it.
TEST_F(SoundCurveSetTest, BrokenCurveFilesFailTheRead) {
  using Break = std::function<void(ScsrBuilder&, std::vector<u8>&)>;
  // With two curves, 2 is the first index past them, and 0x7FFF is the last value before 0x8000,
  // which stands for no curve. At two floats a point, 0x80000000 points come to 2^34 bytes, whose
  // low 32 bits are 0, so a size check done in 32 bits would miss it.
  const struct {
    const char* name;
    Break breakIt;
  } cases[] = {
      {"magic", [](ScsrBuilder& b, auto&) { b.curveMagic = 0x52534344; }},
      {"version", [](ScsrBuilder& b, auto&) { b.curveVersion = 1; }},
      {"header cut", [](ScsrBuilder&, auto& f) { f.resize(12); }},
      {"points cut", [](ScsrBuilder&, auto& f) { f.resize(f.size() - 4); }},
      {"entry count past the file", [](ScsrBuilder& b, auto&) { b.entryCountField = 0x20000000; }},
      {"curve count past the file", [](ScsrBuilder& b, auto&) { b.curveCountField = 0xFFFFFFFF; }},
      {"volume curve index past the curves", [](ScsrBuilder& b, auto&) { b.entries[0].volumeCurve = 2; }},
      {"send curve index past the curves", [](ScsrBuilder& b, auto&) { b.entries[1].sendCurve = 0x7FFF; }},
      {"curve past the file", [](ScsrBuilder& b, auto&) { b.curveOffsetField[1] = 1u << 20; }},
      {"curve inside the tables", [](ScsrBuilder& b, auto&) { b.curveOffsetField[0] = 16; }},
      {"curve off a float boundary", [](ScsrBuilder& b, auto&) { b.curveOffsetField[1] = b.curveOffset(1) + 2; }},
      {"point count past the file", [](ScsrBuilder& b, auto&) { b.curves[1].pointCountField = 1; }},
      {"huge point count", [](ScsrBuilder& b, auto&) { b.curves[0].pointCountField = 0x80000000; }},
      {"a range that is not a number", [](ScsrBuilder& b, auto&) { b.curves[1].range = NAN; }},
      {"an infinite end value", [](ScsrBuilder& b, auto&) { b.curves[1].endValue = INFINITY; }},
      {"a point value that is not a number", [](ScsrBuilder& b, auto&) { b.curves[0].points[0].value = NAN; }},
  };
  // One good set stays in use through the whole loop, so load must not replace what it holds until
  // the new file has been found good.
  rSoundCurveSet kept;
  ASSERT_NE(readInto(&kept, curves().buildCurves()), nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScsrBuilder b = curves();
    std::vector<u8> file = b.buildCurves();
    // The break runs twice because it may touch either argument. What the first call does to the
    // file is lost when the file is built again from the changed builder; the second call then
    // cuts the fresh file, so a cut such as size() - 4 counts once.
    c.breakIt(b, file);
    file = b.buildCurves();
    c.breakIt(b, file);
    ASSERT_TRUE(writeResource("bad/curve.scsr", text(file)));
    EXPECT_EQ(mpManager->requestResource(&rSoundCurveSet::DTI, "bad\\curve", 1), nullptr);
    EXPECT_EQ(readInto(&kept, file), nullptr);
    expectCurveValues(kept);
  }
}

TEST_F(SoundCurveSetTest, BrokenDirectionalFilesFailTheRead) {
  using Break = std::function<void(ScsrBuilder&, std::vector<u8>&)>;
  // With two shapes, shapeOffset(2) is one record past the last. Shape 0 stores no points and
  // shape 1 stores two, so counts of 2 and 3 ask for points that are not there. shapeOffset(0) + 4
  // lies in the table but not at the start of a record.
  const struct {
    const char* name;
    Break breakIt;
  } cases[] = {
      {"magic", [](ScsrBuilder& b, auto&) { b.directionalMagic = 0x52534353; }},
      {"version", [](ScsrBuilder& b, auto&) { b.directionalVersion = 2; }},
      {"header cut", [](ScsrBuilder&, auto& f) { f.resize(15); }},
      {"points cut", [](ScsrBuilder&, auto& f) { f.resize(f.size() - 1); }},
      {"entry count past the file", [](ScsrBuilder& b, auto&) { b.directionalEntryCountField = 0x1000000; }},
      {"entry count past the map", [](ScsrBuilder& b, auto&) { b.directionalEntryCountField = 0xFFFF; }},
      {"shape count past the file", [](ScsrBuilder& b, auto&) { b.shapeCountField = 0xFFFFFFFF; }},
      {"shape past the table", [](ScsrBuilder& b, auto&) { b.directionalEntries[0].shapeOffsetField = b.shapeOffset(2); }},
      {"shape before the table", [](ScsrBuilder& b, auto&) { b.directionalEntries[0].shapeOffsetField = 0; }},
      {"shape inside a record", [](ScsrBuilder& b, auto&) { b.directionalEntries[1].shapeOffsetField = b.shapeOffset(0) + 4; }},
      {"points past the file", [](ScsrBuilder& b, auto&) { b.shapes[1].pointsOffsetField = 1u << 24; }},
      {"points inside the tables", [](ScsrBuilder& b, auto&) { b.shapes[1].pointsOffsetField = 16; }},
      {"points off a float boundary", [](ScsrBuilder& b, auto&) { b.shapes[1].pointsOffsetField = b.pointsOffset(1) + 1; }},
      {"point count past the file", [](ScsrBuilder& b, auto&) { b.shapes[1].pointCountField = 3; }},
      {"points missing", [](ScsrBuilder& b, auto&) { b.shapes[0].pointCountField = 2; }},
      {"a value that is not a number", [](ScsrBuilder& b, auto&) { b.shapes[0].value0 = NAN; }},
      {"an infinite point", [](ScsrBuilder& b, auto&) { b.shapes[1].points[1].x = -INFINITY; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScsrBuilder b = directional();
    std::vector<u8> file = b.buildDirectional();
    c.breakIt(b, file);
    file = b.buildDirectional();
    c.breakIt(b, file);
    ASSERT_TRUE(writeResource("bad/dir.sdsr", text(file)));
    EXPECT_EQ(mpManager->requestResource(&rSoundDirectionalSet::DTI, "bad\\dir", 1), nullptr);
    // Each case gets a new set. After the failed read it has to answer 1 as an empty one does,
    // where the good file would give 0.7.
    rSoundDirectionalSet set;
    EXPECT_EQ(readInto(&set, file), nullptr);
    EXPECT_EQ(set.evaluate(5, 0.5f), 1.0f);
  }
}

}  // namespace
