// The birth of the particles through a 3D effect unit on the game's main
// system: the emitter shapes and their rings, the path interpolation of an
// emitter that moves, the emit direction, the motion records of the
// free-flight, orbit and pinned modes, the same particles from one seed;
// and the strip attachment's choice on strips whose counts are broken.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/effect/generator/nParticleAttach.h"
#include "engine/effect/nEffectHelper.h"
#include "tests/engine/effect/generator/ParticleRoadFixture.h"

namespace {

using kxtest::billboard;
using kxtest::EflBlock;
using kxtest::EflEmitterBlock;
using kxtest::EflEntry;
using kxtest::EflMotionBlock;
using kxtest::KeyTrackWriter;
using kxtest::particleList;
using E = cEmitterBlock;
using M = cMotionBlock;
using F = cParticleFlight;

// `n` particles on the first step (or every step), unit shape scale, living for ever.
EflEmitterBlock births(u16 n, bool everyStep = false) {
  // Up to 40 births are asked for on one step, and the path test makes 4 a step for 4 steps, so a
  // capacity of 64 leaves room for every birth the tests count.
  EflEmitterBlock e;
  e.capacity(64).baseScale(1, 0).countRange(n, 0).burstLength(1, 0).bursts(everyStep ? 0 : 1, 0);
  // A scale of 1 on each axis lets the tests read expected positions straight from the shape
  // parameters.
  for (u32 a = 0; a < 3; ++a) e.shapeScale(a, 1, 0);
  return e;
}
// Writes the floats one after another, 4 bytes apart, from SHAPE_PARAMS on. They come in pairs,
// one pair an axis, so {2, 0, 0, 0, 0, 0} sizes X alone. The emitter comes back so that further
// setters can be chained.
EflEmitterBlock& params(EflEmitterBlock& e, std::initializer_list<f32> p) {
  u32 k = 0;
  for (f32 v : p) e.f32at(E::SHAPE_PARAMS + 4 * k++, v);
  return e;
}
// The update mode decides which motion record the generator keeps for a particle: the tests read
// mode 0 as cParticlePinned, mode 2 as cParticleFlight and mode 8 as cParticleOrbit. A new test
// has to keep mode and record type in step.
EflEntry entry(const EflEmitterBlock& e, u8 updateMode = 0, std::optional<EflBlock> motion = std::nullopt) {
  EflEntry x = billboard(e, 0, 0);
  x.updateMode = updateMode;
  x.motion = std::move(motion);
  return x;
}

// Compares component by component, not by distance. An eps of 0 asks for equal values, which the
// repeat tests rely on.
void expectNear(const KxVector3& got, const KxVector3& want, f32 eps = 1e-4f) {
  EXPECT_NEAR(got.x, want.x, eps);
  EXPECT_NEAR(got.y, want.y, eps);
  EXPECT_NEAR(got.z, want.z, eps);
}

// Holds the running unit in a member, so that TearDown still ends it when a failed ASSERT leaves
// the test body early.
class ParticleInitTest : public kxtest::ParticleRoadTest {
 protected:
  // Plays the list through its first step.
  cParticleGenerator* start(const kxtest::EflBuilder& b, const std::function<void(uEffect*)>& before = nullptr) {
    // Overwrites mpUnit without ending the unit it held, so a test that starts a second list has
    // to end the first one itself.
    mpUnit = play(b, before);
    frame();
    cParticleGenerator* g = generatorOf(mpUnit);
    // This check does not stop the test, so a null generator can still be returned; positions()
    // answers that with an empty list, and the size checks then fail cleanly.
    EXPECT_NE(g ? g->getLiveHead() : nullptr, nullptr);
    return g;
  }
  // Every live particle's current position, in birth order.
  static std::vector<KxVector3> positions(const cParticleGenerator* g) {
    std::vector<KxVector3> out;
    // A particle has more than one position slot, and current() tells which one holds for this
    // step; reading a fixed slot could give another step's position.
    for (const cParticle* p = g ? g->getLiveHead() : nullptr; p; p = p->mpNext) out.push_back(p->mPos[p->current()]);
    return out;
  }
  template <class T>
  static T* motionOf(cParticleGenerator* g, const cParticle* p) {
    // The cast is unchecked: T has to be the record type that belongs to the entry's update mode.
    return reinterpret_cast<T*>(g->getMotionRecord(p));
  }
  void TearDown() override {
    // The unit goes first, while the base fixture still stands. After the tests that loop over
    // rows the pointer is already null here.
    endUnit(mpUnit);
    mpUnit = nullptr;
    kxtest::ParticleRoadTest::TearDown();
  }
  uEffect* mpUnit = nullptr;
};

TEST_F(ParticleInitTest, BoxAndCylinderRingsSpreadTheSerialsEvenly) {
  // Box along X: the ring runs end to end, both ends included.
  EflEmitterBlock box = births(5);
  // A ring of 4 on an open line means 4 gaps and so 5 places: from -2 to 2 in steps of 4 / 4 = 1,
  // which is why 5 particles are born.
  params(box.shape(1, 0, 4), {2, 0, 0, 0, 0, 0});
  std::vector<KxVector3> at = positions(start(particleList({entry(box)})));
  ASSERT_EQ(at.size(), 5u);
  const f32 x[] = {-2, -1, 0, 1, 2};
  for (u32 i = 0; i < 5; ++i) expectNear(at[i], KxVector3(x[i], 0, 0));
  endUnit(mpUnit);
  // Cylinder about X: a closed ring has no point twice.
  EflEmitterBlock ring = births(4);
  // The first pair, the extent along the axis, is 0 and the two radial pairs are 1. On a closed
  // ring 4 means 4 places, 360 / 4 = 90 degrees apart; a fifth particle would fall on the first.
  params(ring.shape(4, 0, 4), {0, 0, 1, 0, 1, 0});
  at = positions(start(particleList({entry(ring)})));
  ASSERT_EQ(at.size(), 4u);
  const f32 degrees[] = {0, 90, 180, 270};
  for (u32 i = 0; i < 4; ++i) {
    EXPECT_NEAR(at[i].x, 0.0f, 1e-4f);
    f32 a = std::atan2(at[i].z, at[i].y) * 180.0f / KX_PI;
    // atan2 answers within -180 to 180, so the place at 270 degrees reads -90 and becomes 270
    // here. The limit is -1 and not 0 so that a first place rounded to just below 0 is not turned
    // into nearly 360.
    if (a < -1.0f) a += 360.0f;
    EXPECT_NEAR(a, degrees[i], 0.1f) << i;
  }
}

TEST_F(ParticleInitTest, SpheresKeepTheirRadiusAndHemispheresStayAbove) {
  const f32 R = 3.0f;
  for (u8 type : {7, 8}) {
    SCOPED_TRACE(int(type));
    EflEmitterBlock e = births(40);
    // Equal radii on all three axes with no spread make the distance from the centre R for every
    // direction drawn, whatever the random numbers are.
    params(e.shape(type, 0, 0), {R, 0, R, 0, R, 0});
    const std::vector<KxVector3> at = positions(start(particleList({entry(e)})));
    ASSERT_EQ(at.size(), 40u);
    for (const KxVector3& v : at) {
      EXPECT_NEAR(v.length(), R, 2e-3f);
      if (type == 8) {
        // The small negative bound only allows for rounding at the rim.
        EXPECT_GE(v.y, -1e-5f);
      }
    }
    endUnit(mpUnit);
    mpUnit = nullptr;
  }
}

TEST_F(ParticleInitTest, ShapeSizesFromTheTrack) {
  // The track's value stands for the sizes (box) or the whole radial terms (cylinder).
  struct Row {
    const char* name;
    u8 type;
    u16 ring;
    KxVector3 track;
    std::vector<KxVector3> want;
  } rows[] = {
      {"box along Y", 2, 2, KxVector3(0, 4, 0), {KxVector3(0, -4, 0), KxVector3(0, 0, 0), KxVector3(0, 4, 0)}},
      {"cylinder about Z", 6, 2, KxVector3(5, 5, 1), {KxVector3(5, 0, 1), KxVector3(-5, 0, 1)}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // The number of births follows the wanted list: 3 for the box, whose ring of 2 gaps has 3
    // places, and 2 for the cylinder, whose closed ring of 2 has places 180 degrees apart.
    EflEmitterBlock e = births(u16(r.want.size()));
    // No shape parameters are set, so the sizes can only come from the key at frame 0. For the
    // cylinder about Z, the track's X and Y give the radius 5 and its Z the height 1.
    e.shape(r.type, 0, r.ring).shapeTrack(KeyTrackWriter(KeyTrackWriter::VECTOR3).vectorKey(0, r.track));
    const std::vector<KxVector3> at = positions(start(particleList({entry(e)})));
    ASSERT_EQ(at.size(), r.want.size());
    for (size_t i = 0; i < at.size(); ++i) expectNear(at[i], r.want[i]);
    endUnit(mpUnit);
    mpUnit = nullptr;
  }
}

TEST_F(ParticleInitTest, TheEmitDirectionByMode) {
  // Pinned particles keep the birth direction, scaled by the direction scale.
  struct Row {
    const char* name;
    u8 shape, mode;
    // On shape 1 the first particle sits at the ring's start, (-2, 0, 0), so outward is -X and
    // inward is +X. On shape 0 it sits at the origin, where there is no outward direction to
    // normalise.
    KxVector3 want;
  } rows[] = {
      {"outward at the origin: zero", 0, 1, KxVector3()},
      {"outward", 1, 1, KxVector3(-1, 0, 0)},
      {"inward", 1, 2, KxVector3(1, 0, 0)},
      {"the unit's direction", 1, 3, KxVector3(0, 1, 0)},
      {"other modes: +Z", 1, 9, KxVector3(0, 0, 1)},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EflEmitterBlock e = births(1);
    params(e.shape(r.shape, r.mode, 4), {2, 0, 0, 0, 0, 0}).f32at(E::DIRECTION_SCALE, 1.0f);
    // Every row gets the unit direction +Y, so a mode that took it by mistake would show up in the
    // other rows.
    cParticleGenerator* g = start(particleList({entry(e)}), [](uEffect* u) { u->setDir(KxVector3(0, 1, 0)); });
    cParticle* p = g->getLiveHead();
    auto* m = motionOf<cParticlePinned>(g, p);
    // Dividing a zero offset by its length would give NaN; the row at the origin is there to catch
    // that.
    EXPECT_TRUE(std::isfinite(m->mDir.x) && std::isfinite(m->mDir.y) && std::isfinite(m->mDir.z));
    expectNear(m->mDir, r.want);
    // The flag is expected even where the direction came out as zero.
    EXPECT_TRUE(m->mAttachWord & cParticlePinned::ATTACH_HAS_DIRECTION);
    endUnit(mpUnit);
    mpUnit = nullptr;
  }
}

TEST_F(ParticleInitTest, ThePinnedRecordHoldsTheOffsetAndTheScaledDirection) {
  EflEmitterBlock e = births(1);
  // The first particle again sits at x = -2. The scale of 3 stretches the unit direction to (-3,
  // 0, 0) and has to leave the offset at (-2, 0, 0).
  params(e.shape(1, 1, 4), {2, 0, 0, 0, 0, 0}).f32at(E::DIRECTION_SCALE, 3.0f);
  cParticleGenerator* g = start(particleList({entry(e)}));
  cParticle* p = g->getLiveHead();
  auto* m = motionOf<cParticlePinned>(g, p);
  expectNear(m->mOffset, KxVector3(-2, 0, 0));
  expectNear(m->mDir, KxVector3(-3, 0, 0));
  // Masking both bits and comparing with one also proves that ATTACH_WORLD_DIRECTION is clear.
  EXPECT_EQ(m->mAttachWord & (cParticlePinned::ATTACH_HAS_DIRECTION | cParticlePinned::ATTACH_WORLD_DIRECTION),
            cParticlePinned::ATTACH_HAS_DIRECTION);
  EXPECT_EQ(m->getState(), cParticleMotion::STATE_MOVING);
  EXPECT_TRUE(p->getFlags() & 0x80);
}

TEST_F(ParticleInitTest, ParticlesOfAFrameSpreadBackAlongTheEmittersPath) {
  for (bool moving : {true, false}) {
    SCOPED_TRACE(moving ? "moving" : "still");
    EflEmitterBlock e = births(4, true);
    e.pathInterpolation(1);
    mpUnit = play(particleList({entry(e)}));
    frame();
    for (u32 f = 1; f <= 3; ++f) {
      // The unit moves before the step, so each step's births have a path of length 1 behind them.
      // In the still case the path has no length and all four births share one point.
      if (moving) mpUnit->mPos = KxVector3(f32(f), 0, 0);
      frame();
    }
    cParticleGenerator* g = generatorOf(mpUnit);
    const std::vector<KxVector3> at = positions(g);
    ASSERT_GE(at.size(), 4u);
    const KxVector3 now = mpUnit->getJoint(0)->getTranslation();
    const f32 step = moving ? 1.0f : 0.0f;
    // The newest four are the last in the list. Birth i lies i / 4 of the step behind the emitter:
    // with the emitter at x = 3 that is 3, 2.75, 2.5 and 2.25.
    for (u32 i = 0; i < 4; ++i) expectNear(at[at.size() - 4 + i], now - KxVector3(step * 0.25f * f32(i), 0, 0));
    endUnit(mpUnit);
    mpUnit = nullptr;
  }
}

TEST_F(ParticleInitTest, FreeFlightFromItsTracksAndFields) {
  const KxVector3 angles(KX_PI / 4, 0.0f, 0.0f);
  const KxVector3 want = nEffectHelper::getEulerAxisVector(angles, 0, 2);
  std::vector<u8> angleTrack = [] {
    // All rows share one wanted direction, so 512 here has to mean the same angle as KX_PI / 4:
    // 4096 units to a full turn.
    const s32 base[3] = {512, 0, 0};
    const u32 range[3] = {0, 0, 0};
    return KeyTrackWriter(KeyTrackWriter::ANGLE).angleKey(0, base, range).build();
  }();
  angleTrack[1] |= 1;  // an angle track
  const std::vector<u8> vectorTrack = KeyTrackWriter(KeyTrackWriter::VECTOR3).vectorKey(0, angles).build();
  const std::vector<u8> speedTrack = KeyTrackWriter(KeyTrackWriter::FLOAT).floatKey(0, 3.0f).build();
  struct Row {
    const char* name;
    const std::vector<u8>* direction;
    bool unscaledGravity;
    u32 flags;
    // The block's gravity is 0.5 in every row. The joint's Y scale of 2 doubles it to 1.0, unless
    // the block asks for unscaled gravity.
    f32 gravity;
  } rows[] = {
      {"angle track", &angleTrack, false, F::FLAG_DIRECTION_TRACK | F::FLAG_DIRECTION_ANGLES | F::FLAG_SPEED_TRACK, 1.0f},
      {"vector track", &vectorTrack, false, F::FLAG_DIRECTION_TRACK | F::FLAG_SPEED_TRACK, 1.0f},
      {"fields, gravity unscaled", nullptr, true, F::FLAG_SPEED_TRACK, 0.5f},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EflMotionBlock motion;
    motion.direction(2, 0).flags(r.unscaledGravity ? u32(M::FLAG_GRAVITY_UNSCALED) : 0u);
    // A drag factor of 1 keeps the speed through the birth step.
    motion.f32at(M::GRAVITY, 0.5f).f32at(M::ACCELERATION, 1.0f);
    if (r.direction) {
      // append() gives the place of the track data within the block, and the field that stores it
      // has 16 bits.
      motion.u16at(M::DIRECTION_TRACK, u16(motion.append(*r.direction)));
    } else {
      // With no track, the same three angles go into the block's own fields, one axis every 8
      // bytes.
      motion.f32at(M::DIRECTION, angles.x).f32at(M::DIRECTION + 8, angles.y).f32at(M::DIRECTION + 16, angles.z);
    }
    // Each row has a speed track, hence FLAG_SPEED_TRACK in all the wanted flags.
    motion.u16at(M::SPEED_TRACK, u16(motion.append(speedTrack)));
    kxtest::EflBuilder b = particleList({entry(births(1), 2, motion)});
    b.joints[0]->f32at(nEffectJointRecord::SCALE + 8, 2.0f);  // Y scale 2
    cParticleGenerator* g = start(b);
    auto* m = motionOf<F>(g, g->getLiveHead());
    // Only the low 16 bits are compared; what the record keeps above them is not part of this
    // test.
    EXPECT_EQ(m->mFlags & 0xffff, r.flags);
    EXPECT_FLOAT_EQ(m->mSpeed, 3.0f);
    EXPECT_FLOAT_EQ(m->mGravity, r.gravity);
    // World direction: the joint's scale applies.
    const KxVector3 dir(want.x, want.y * 2.0f, want.z);
    // Both sides are normalised because the speed of 3 and the stretch by the Y scale change the
    // length, and only the direction matters here.
    expectNear(m->mVelocity.normalized(), dir.normalized());
    endUnit(mpUnit);
    mpUnit = nullptr;
  }
}

TEST_F(ParticleInitTest, AnOrbitIsBornOnItsOrbitPoint) {
  EflMotionBlock motion;
  motion.direction(2, 0).f32at(M::ORBIT_RADIUS, 2.0f);
  cParticleGenerator* g = start(particleList({entry(births(1), 8, motion)}));
  cParticle* p = g->getLiveHead();
  auto* m = motionOf<cParticleOrbit>(g, p);
  EXPECT_FLOAT_EQ(m->mRadius, 2.0f);
  // The emitter has no shape of its own here, so the orbit's centre is the joint itself.
  const KxVector3 centre = mpUnit->getJoint(0)->getTranslation();
  expectNear(m->orbitCentre(), centre);
  expectNear(p->mPos[p->current()], cParticleGenerator::calcOrbitPoint(*m, KxVector3::ONE, 0));
  // The line above trusts calcOrbitPoint for the wanted place; this distance checks the radius
  // without it.
  EXPECT_NEAR((p->mPos[p->current()] - centre).length(), 2.0f, 1e-4f);
}

TEST_F(ParticleInitTest, OneSeedGivesTheSameParticlesAfterARestart) {
  EflEmitterBlock e = births(8);
  // Every pair of shape values has a second value of 1, so the sizes are drawn at random too, and
  // the fixed seed 4321 has to settle all the draws.
  params(e.shape(7, 1, 0), {1, 1, 1, 1, 1, 1}).seeds(1, {4321});
  const std::vector<KxVector3> first = positions(start(particleList({entry(e)})));
  endUnit(mpUnit);
  const std::vector<KxVector3> second = positions(start(particleList({entry(e)})));
  ASSERT_EQ(first.size(), 8u);
  ASSERT_EQ(second.size(), 8u);
  for (u32 i = 0; i < 8; ++i) expectNear(second[i], first[i], 0.0f);
  // Two runs would also agree if every draw gave the same number, so two particles of one run have
  // to differ.
  EXPECT_NE(first[0].x, first[1].x);
}

// ---- the strip attachment's choice

namespace A = nParticleAttach;

// Gives the choice nothing but counts. The number of parts follows the points list, so the
// triangles list needs an entry for each part whose triangles are asked for. at() throws on a part
// beyond the lists, so a choice that forgets its range check fails here instead of reading stray
// memory.
struct Strip : A::cStripCounts {
  Strip(std::vector<u32> p = {}, std::vector<u32> t = {}) : points(std::move(p)), triangles(std::move(t)) {}
  std::vector<u32> points, triangles;
  u32 partNum() const override { return u32(points.size()); }
  u32 pointNum(u32 part) const override { return points.at(part); }
  u32 triangleNum(u32 part) const override { return triangles.at(part); }
};

TEST(ParticleInitAttach, PartsWithNothingToAttachToGiveNoAttachment) {
  // Part 0 has triangles but no points, part 1 has points but no triangles. Each empty case thus
  // has a count of the other sort beside it, and looking at the wrong one would give an
  // attachment.
  const Strip strip({0, 5}, {3, 0});
  struct Row {
    const char* name;
    u32 kind, flags, part;
  } rows[] = {
      {"vertex of an empty part", A::KIND_VERTEX, A::FLAG_FORWARD, 0},
      {"triangle of a part without triangles", A::KIND_TRIANGLE, A::FLAG_FORWARD, 1},
      {"part beyond the strip", A::KIND_VERTEX, A::FLAG_FORWARD, 7},
      {"segment of a part beyond the strip", A::KIND_SEGMENT, 0, 2},
      {"segment of an empty part", A::KIND_CUBIC, 0, 0},
      {"unknown kind", 5, 0, 1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    u32 counter = 0;
    A::cAttachChoice c;
    // The ring is 0 and the serial is 3, so wrapping the serial by a count of 0 would be a
    // division by zero.
    EXPECT_FALSE(A::choose(strip, r.kind, r.flags, r.part, 0, 3, &counter, &c));
  }
  u32 counter = 0;
  A::cAttachChoice c;
  // With no parts at all, even part 0 lies beyond the strip.
  EXPECT_FALSE(A::choose(Strip{}, A::KIND_VERTEX, 0, 0, 0, 0, &counter, &c));
}

TEST(ParticleInitAttach, VerticesSegmentsAndCurvesByTheirFlags) {
  u32 counter = 0;
  A::cAttachChoice c;
  const Strip five({5}, {0});
  for (u32 serial = 0; serial < 3; ++serial) {
    ASSERT_TRUE(A::choose(five, A::KIND_VERTEX, A::FLAG_BACKWARD, 0, 0, serial, &counter, &c));
    // Backward counts from the last of the 5 vertices: serials 0, 1 and 2 give 4, 3 and 2.
    EXPECT_EQ(c.index, 4 - serial);
    EXPECT_EQ(c.count, 5u);
  }
  struct Row {
    const char* name;
    // An open ring puts its first and last positions on the strip's ends: position 1 of 3 on 5
    // points is 1 / 2 of 4 segments, so segment 2 with weight 0. One position alone has no gap to
    // divide by and takes the start. A closed ring counts the segment back to the first point: 3
    // of 8 on 4 points is 3 * 4 / 8 = 1.5, segment 1 with weight 0.5.
    u32 kind, points, ring, serial, flags;
    u32 segment;
    f32 weight;
    u32 blend;
    // A cubic blends four vertices, starting one before the segment but kept inside the strip. On
    // 6 points the start is at most 2, so segments 0, 2 and 4 start at 0, 1 and 2. With fewer than
    // four points the blend steps down to a curve, a line or a single vertex.
    u32 first;  // the first of the blended vertices
    // The segment's place among the four blended vertices, segment minus first: 0 - 0 = 0, 2 - 1 =
    // 1 and 4 - 2 = 2.
    u32 cubicSegment;
  } rows[] = {
      {"one ring position: the start", A::KIND_SEGMENT, 5, 1, 0, A::FLAG_FORWARD, 0, 0.0f, A::BLEND_LINE, 0, 0},
      {"ring position 1 of 3", A::KIND_SEGMENT, 5, 3, 1, A::FLAG_FORWARD, 2, 0.0f, A::BLEND_LINE, 2, 0},
      {"last ring position", A::KIND_SEGMENT, 5, 3, 2, A::FLAG_FORWARD, 4, 0.0f, A::BLEND_LINE, 4, 0},
      {"closed ring", A::KIND_SEGMENT, 4, 8, 3, A::FLAG_FORWARD | A::FLAG_CLOSED, 1, 0.5f, A::BLEND_LINE, 1, 0},
      {"cubic, first segment", A::KIND_CUBIC, 6, 0, 0, A::FLAG_FORWARD | A::FLAG_HALF, 0, 0.5f, A::BLEND_CUBIC, 0, 0},
      {"cubic, middle", A::KIND_CUBIC, 6, 0, 2, A::FLAG_FORWARD | A::FLAG_HALF, 2, 0.5f, A::BLEND_CUBIC, 1, 1},
      {"cubic, last", A::KIND_CUBIC, 6, 0, 4, A::FLAG_FORWARD | A::FLAG_HALF, 4, 0.5f, A::BLEND_CUBIC, 2, 2},
      {"cubic on three points: quadratic", A::KIND_CUBIC, 3, 0, 0, A::FLAG_FORWARD | A::FLAG_HALF, 0, 0.5f,
       A::BLEND_CURVE, 0, 0},
      {"cubic on two points: segment", A::KIND_CUBIC, 2, 0, 0, A::FLAG_FORWARD | A::FLAG_HALF, 0, 0.5f, A::BLEND_LINE,
       0, 0},
      {"cubic on one point: the point", A::KIND_CUBIC, 1, 0, 0, A::FLAG_FORWARD | A::FLAG_HALF, 0, 0.5f,
       A::BLEND_VERTEX, 0, 0},
      {"quadratic that would wrap: segment", A::KIND_QUADRATIC, 4, 0, 2, A::FLAG_FORWARD | A::FLAG_HALF, 2, 0.5f,
       A::BLEND_LINE, 2, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const Strip s({r.points}, {0});
    ASSERT_TRUE(A::choose(s, r.kind, r.flags, 0, r.ring, r.serial, &counter, &c));
    EXPECT_EQ(c.index, r.segment);
    EXPECT_FLOAT_EQ(c.weight[0], r.weight);
    EXPECT_EQ(c.blend, r.blend);
    EXPECT_EQ(c.point[0], r.first);
    // The other blends have no such place, so it is left unchecked for them.
    if (r.blend == A::BLEND_CUBIC) {
      EXPECT_EQ(c.cubicSegment, r.cubicSegment);
    }
    // The word passed in has bits 16 to 31 set, bit 27 among them. That bit has to follow
    // FLAG_CLOSED in the result, so an open row proves that it gets cleared.
    const u64 word = c.attachWord(0xffffull << 16, false);
    EXPECT_EQ(word & 0xffff, 0u);
    EXPECT_EQ((word >> 27) & 1, u64(bool(r.flags & A::FLAG_CLOSED)));
    // The top 16 bits carry the part's point count.
    EXPECT_EQ(word >> 48, r.points);
  }
}

TEST(ParticleInitAttach, TrianglesDrawTheirWeights) {
  u32 counter = 0;
  A::cAttachChoice c;
  const Strip s({0, 9}, {0, 4});
  // A random part without triangles falls back to the part index.
  ASSERT_TRUE(A::choose(s, A::KIND_TRIANGLE, A::FLAG_ANY_PART | A::FLAG_FORWARD | A::FLAG_HALF, 1, 0, 6, &counter, &c));
  EXPECT_EQ(c.part, 1u);
  // Serial 6 wraps over the part's 4 triangles: 6 % 4 = 2.
  EXPECT_EQ(c.index, 2u);
  // For a triangle FLAG_HALF means its middle, where all three vertices weigh 1 / 3.
  EXPECT_FLOAT_EQ(c.weight[0], 1.0f / 3.0f);
  // Without flags the triangle and the weights are drawn, so only their ranges can be checked. A
  // sum of at most 1 leaves the third vertex a weight that is not negative.
  for (u32 i = 0; i < 20; ++i) {
    ASSERT_TRUE(A::choose(s, A::KIND_TRIANGLE, 0, 1, 0, i, &counter, &c));
    EXPECT_LT(c.index, 4u);
    EXPECT_GE(c.weight[1], 0.0f);
    EXPECT_LE(c.weight[0] + c.weight[1], 1.0f);
  }
}

}  // namespace

namespace {

// Has no unit member, so the test below ends its unit itself.
class ParticleInitSourceTest : public kxtest::ParticleRoadTest {};

// A unit's carrier number is the counter of the births made for it: the
// generator's own counter is left alone, and one carrier number gives one particle.
TEST_F(ParticleInitSourceTest, ACarrierNumberDrawsInPlaceOfTheGeneratorsCounter) {
  // No count of births is set, so the unit makes no particles of its own and the capacity of 4 is
  // left for the two allocated by hand.
  EflEmitterBlock e;
  e.capacity(4).baseScale(1, 0);
  for (u32 a = 0; a < 3; ++a) e.shapeScale(a, 1, 0);
  e.shape(7, 1, 0).f32at(E::SHAPE_PARAMS, 1.0f).f32at(E::SHAPE_PARAMS + 8, 1.0f).f32at(E::SHAPE_PARAMS + 16, 1.0f);
  uEffect* u = play(particleList({billboard(e, 0, 0)}));
  frame();
  cParticleGenerator* g = generatorOf(u);
  ASSERT_NE(g, nullptr);
  KxVector3 at[2];
  for (KxVector3& v : at) {
    // Each birth moves the number on, so it is put back to 100 before the second one; otherwise
    // the two particles would draw different numbers.
    u->setCarrierNo(100);
    // Taken before the birth, as the proof that the draws went to the unit's number and not to
    // this counter.
    const u32 own = *g->getRandomCounter();
    cParticle* p = g->allocParticle(0);
    ASSERT_NE(p, nullptr);
    cParticleEmitInfo info;
    // Naming the unit as the random source is what sends the draws to its carrier number.
    info.mpRandomSource = u;
    ASSERT_TRUE(g->initParticle(p, &info));
    EXPECT_EQ(*g->getRandomCounter(), own);
    EXPECT_GT(u->getCarrierNo(), 100u);
    // The particle has just been initialised and no step has run since, so its birth position is
    // read from slot 0.
    v = p->mPos[0];
  }
  expectNear(at[1], at[0], 0.0f);
  // The shape is a sphere of radius 1, so this rules out two births that agree only because both
  // stayed at the centre.
  EXPECT_NEAR(at[0].length(), 1.0f, 2e-3f);
  endUnit(u);
}

}  // namespace
