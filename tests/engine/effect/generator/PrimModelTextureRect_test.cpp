// The primitive-model particle's texture rectangle: a cell of its pattern
// (mixed between the states or not, the next cell past the half, looping or
// holding the last), or its scroll offset mixed and wrapped, then flipped
// and turned; a pattern or cells the animation does not hold give the whole
// texture. And the facing direction of a fade record: its axis code turned
// by its angles in its order, then by the emitter's rows.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/core/KxStream.h"
#include "engine/core/sResource.h"
#include "engine/effect/generator/cParticleDirRecord.h"
#include "engine/effect/generator/cParticleGeneratorPrimModel.h"
#include "engine/effect/nEffectHelper.h"
#include "engine/effect/rEffectAnim.h"
#include "tests/engine/effect/generator/ParticleRoadFixture.h"
#include "tools/builders/EanBuilder.h"

namespace {

namespace P = nDrawParam;
using G = cParticleGeneratorPrimModel;

// Cell k of animation 0: u from k / 10 to k / 10 + 0.05, v from 0.5 to 0.75.
constexpr u32 kCells = 8;

// A generator of the type at an interpolation rate, reading an animation.
class RectGenerator : public cParticleGeneratorPrimModel {
 public:
  // The animation is borrowed from the caller. The count word gives the layout of RectParticle's
  // buffer: the record size in bits 32-47 and the size with the scroll record behind it in bits
  // 48-63, so the two classes must change together.
  RectGenerator(f32 r, rEffectAnim* anim) {
    mTimeInterpolationRate = r;
    mEntry.mpAnim = anim;
    mpEntryRecord = &mEntry;
    mCountWord = u64(RECORD_SIZE + SCROLL_SIZE) << 48 | u64(RECORD_SIZE) << 32;
  }
  // Runs before mEntry is destroyed, so the entry goes away holding no animation. The fixture
  // keeps its reference and gives it up in TearDown.
  ~RectGenerator() override { mEntry.mpAnim = nullptr; }
  rEffectList::cEntryResource mEntry;
};

// A particle whose current state is 1: frames and scroll offsets (previous, current).
struct RectParticle {
  // One aligned buffer holds the particle record with its scroll record directly behind it. The
  // pointer below leads into this same object, so a copied RectParticle would still point at the
  // bytes of its source.
  alignas(16) u8 bytes[G::RECORD_SIZE + G::SCROLL_SIZE] = {};
  cPrimModelParticle* p = reinterpret_cast<cPrimModelParticle*>(bytes);
  // With state 1 current, index 0 of each pair is the previous value and index 1 the current one.
  RectParticle() { p->mState = cParticle::IN_USE | cParticle::CURRENT_1; }
  // Packs the flags in bits 0-15, the pattern index in 16-31, the number of cells in 32-47 and the
  // last cell in 48-63: a last cell of 2 is stored as 3 and 2. The whole word is replaced, so
  // flags set earlier are lost.
  void pattern(u32 flags, u32 set, u32 last, f32 previous, f32 current) {
    p->mState |= P::STATE_PATTERN_ACTIVE;
    p->pattern.word = u64(flags) | u64(set) << 16 | u64(last + 1) << 32 | u64(last) << 48;
    p->patternFrame[0] = previous;
    p->patternFrame[1] = current;
  }
  // Changes the low 16 bits only and does not mark the pattern active, so flips and turns can be
  // tested on the whole texture. The value must fit 16 bits, or it runs into the pattern index.
  void flags(u32 f) { p->pattern.word = (p->pattern.word & ~0xffffull) | f; }
  void scroll(f32 u0, f32 u1, f32 v0, f32 v1) {
    // The layout word holds the byte offset of the scroll record from the start of the particle,
    // which is where the copy below puts it.
    p->layoutWord = G::RECORD_SIZE;
    cUvScrollRecord s{};
    s.uv[0][0] = u0, s.uv[1][0] = u1, s.uv[0][1] = v0, s.uv[1][1] = v1;
    std::memcpy(bytes + G::RECORD_SIZE, &s, sizeof s);
  }
};

// Texture coordinates of the four corners in strip order: (u0, v0), (u1, v0), (u0, v1), (u1, v1)
// when neither flipped nor turned.
struct Rect {
  f32 c[4][2];
};

class PrimModelTextureRectTest : public kxtest::ParticleRoadTest {
 protected:
  void SetUp() override {
    kxtest::ParticleRoadTest::SetUp();
    // A skip in the base leaves mpAnim null, which TearDown has to allow for.
    if (IsSkipped()) return;
    kxtest::EanBuilder b;
    kxtest::EanAnimation a;
    for (u32 k = 0; k < kCells; ++k) {
      kxtest::EanFrame f;
      const f32 u = f32(k) / 10.0f;
      f.uv[0] = u, f.uv[1] = 0.5f, f.uv[2] = u + 0.05f, f.uv[3] = 0.75f;
      a.frames.push_back(f);
    }
    b.animations.push_back(a);
    // Animation 1's cells lie past the file.
    kxtest::EanAnimation outside = a;
    // The animation stays in the table, so index 1 is valid and only its cells are out of reach.
    // This is a different failure from an index past the table.
    outside.tableOffset = 0x10000;
    b.animations.push_back(outside);
    std::vector<u8> file = b.build();
    KxMemoryStream in(file.data(), u32(file.size()), KxMemoryStream::READABLE);
    mpAnim = static_cast<rEffectAnim*>(sResource::get()->loadFromStream(&in, &rEffectAnim::DTI, "test\\rect\\anim", 2));
    ASSERT_NE(mpAnim, nullptr);
  }
  void TearDown() override {
    if (mpAnim) mpAnim->release();
    kxtest::ParticleRoadTest::TearDown();
  }
  u32 rect(f32 r, const RectParticle& q, Rect* out) const {
    RectGenerator g(r, mpAnim);
    return g.calcTextureRect(q.p, out->c);
  }
  // The cell a rectangle shows (its u0 in tenths), -1 for none of them.
  static s32 cellOf(const Rect& x) {
    // The whole texture also starts at u = 0 and would pass for cell 0. The test of v0 against 0.5
    // tells them apart, since every cell starts at 0.5 and the whole texture at 0.
    const s32 k = s32(std::lround(x.c[0][0] * 10.0f));
    return std::fabs(x.c[0][0] - f32(k) / 10.0f) < 1e-5f && x.c[0][1] == 0.5f && k < s32(kCells) ? k : -1;
  }
  rEffectAnim* mpAnim = nullptr;
};

void expectRect(const Rect& got, const f32 (&want)[4][2]) {
  for (u32 i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(got.c[i][0], want[i][0]) << "corner " << i;
    EXPECT_FLOAT_EQ(got.c[i][1], want[i][1]) << "corner " << i;
  }
}

// The last row fixes the order, flips before the turn. Both flips give (1,1), (0,1), (1,0), (0,0);
// the turn then takes those corners in the order 1, 3, 0, 2, giving (0,1), (0,0), (1,1), (1,0).
// The return value is 1 only for the turned row.
TEST_F(PrimModelTextureRectTest, WithoutPatternOrScrollTheWholeTextureFlippedAndTurned) {
  struct Row {
    const char* name;
    u32 flags;
    u32 turned;
    f32 corners[4][2];
  } rows[] = {
      {"plain", 0, 0, {{0, 0}, {1, 0}, {0, 1}, {1, 1}}},
      {"flip u", P::PATTERN_MIRROR_U, 0, {{1, 0}, {0, 0}, {1, 1}, {0, 1}}},
      {"flip u and v", P::PATTERN_MIRROR_U | P::PATTERN_MIRROR_V, 0, {{1, 1}, {0, 1}, {1, 0}, {0, 0}}},
      {"flips and a quarter turn", P::PATTERN_MIRROR_U | P::PATTERN_MIRROR_V | P::PATTERN_ROTATE, 1,
       {{0, 1}, {0, 0}, {1, 1}, {1, 0}}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    RectParticle q;
    q.flags(r.flags);
    Rect x;
    EXPECT_EQ(rect(0.5f, q, &x), r.turned);
    expectRect(x, r.corners);
  }
}

// An offset outside the range moves by 2. At rate 0.5, 1 and 1.5 mix to 1.25, which becomes -0.75,
// and -1 and -2 mix to -1.5, which becomes 0.5. Exactly 1 is kept.
TEST_F(PrimModelTextureRectTest, TheScrollOffsetIsMixedAndWrappedIntoMinusOneToOne) {
  struct Row {
    f32 previous, current;  // u (v the same)
    f32 want;
  } rows[] = {{1.0f, 1.5f, -0.75f}, {-1.0f, -2.0f, 0.5f}, {1.0f, 1.0f, 1.0f}, {0.25f, 0.75f, 0.5f}};
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.previous << " to " << r.current);
    RectParticle q;
    q.scroll(r.previous, r.current, r.previous, r.current);
    Rect x;
    EXPECT_EQ(rect(0.5f, q, &x), 0u);
    const f32 w = r.want;
    // The offset moves the rectangle without resizing it, so it stays one whole texture wide and
    // high.
    expectRect(x, {{w, w}, {w + 1, w}, {w, w + 1}, {w + 1, w + 1}});
  }
}

TEST_F(PrimModelTextureRectTest, ThePatternCellByTheMixingLoopAndLastCellRules) {
  // A mixed frame goes to the next cell from the half on, while an unmixed one drops its fraction.
  // From 2 to 5 at rate 0.3 the mix is 2.9 and gives cell 3, but an unmixed 2.9 gives cell 2. From
  // 5 down to 2 the mix would be 4.1, and it is used only if the flags allow mixing backward;
  // otherwise the state nearer to the rate is taken, here 5.
  constexpr u32 MIX = P::PATTERN_ANIMATE, LOOP = P::PATTERN_LOOP;
  struct Row {
    const char* name;
    u32 flags, last;
    f32 r, previous, current;
    s32 cell;
  } rows[] = {
      {"2.5 past the last cell 2, looping", MIX | LOOP, 2, 0.5f, 2.0f, 3.0f, 0},
      {"2.5 past the last cell 2, held", MIX, 2, 0.5f, 2.0f, 3.0f, 2},
      {"not mixed: the previous 2.9", 0, 7, 0.5f, 2.9f, 6.0f, 2},
      {"mixing off by bit 13", MIX | P::PATTERN_NO_BLEND, 7, 0.5f, 2.9f, 6.0f, 2},
      {"moving backward takes the nearer state", MIX, 7, 0.3f, 5.0f, 2.0f, 5},
      {"moving forward mixes 2.9", MIX, 7, 0.3f, 2.0f, 5.0f, 3},
      {"always mixed", MIX | P::PATTERN_ALWAYS_BLEND, 7, 0.5f, 5.0f, 2.0f, 4},
      {"a backward pattern mixes moving down", MIX | P::PATTERN_BACKWARDS, 7, 0.3f, 5.0f, 2.0f, 4},
      {"below the half stays", MIX, 7, 0.5f, 3.0f, 3.8f, 3},
      {"a negative frame gives cell 0", 0, 7, 0.5f, -1.5f, 0.0f, 0},
      // Not mixed, a previous frame past the last cell is held at it.
      {"not mixed past the last cell", 0, 7, 0.5f, 9.5f, 9.5f, 7},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    RectParticle q;
    q.pattern(r.flags, 0, r.last, r.previous, r.current);
    Rect x;
    EXPECT_EQ(rect(r.r, q, &x), 0u);
    EXPECT_EQ(cellOf(x), r.cell) << x.c[0][0];
    // The opposite corner must belong to the same cell: 0.05 further in u, and at the bottom edge
    // in v.
    EXPECT_FLOAT_EQ(x.c[3][0], x.c[0][0] + 0.05f);
    EXPECT_FLOAT_EQ(x.c[3][1], 0.75f);
  }
}

TEST_F(PrimModelTextureRectTest, APatternOrCellsTheAnimationDoesNotHoldGiveTheWholeTexture) {
  struct Row {
    const char* name;
    u32 set, last;
    bool anim;
  } rows[] = {
      {"a pattern index past the table", 5, 3, true},
      {"cells past the file", 1, 3, true},
      {"a last cell beyond the pattern's", 0, 12, true},
      {"no animation", 0, 3, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    RectParticle q;
    // Both frames sit on the claimed last cell. For the row with 12 this lies past the eight cells
    // the animation has, and the result must be the whole texture, not cell 7.
    q.pattern(0, r.set, r.last, f32(r.last), f32(r.last));
    // Built here and not through rect(), which always passes the fixture's animation, because one
    // row needs none.
    RectGenerator g(0.5f, r.anim ? mpAnim : nullptr);
    Rect x;
    EXPECT_EQ(g.calcTextureRect(q.p, x.c), 0u);
    expectRect(x, {{0, 0}, {1, 0}, {0, 1}, {1, 1}});
  }
}

// ------------------------------------------------------------------ facing directions

TEST(FacingDirection, TheAxisCodeTurnedByTheAnglesInTheOrderThenByTheEmittersRows) {
  // An emitter turned a quarter about Z: X goes to Y, Y to -X.
  KxMatrix turned = KxMatrix::IDENTITY;
  turned.m[0][0] = 0, turned.m[0][1] = 1, turned.m[1][0] = -1, turned.m[1][1] = 0;
  const f32 q = 1.5707964f;
  struct Row {
    const char* name;
    u32 axis, order;
    KxVector3 angles;
    const KxMatrix* emitter;
    KxVector3 local, world;
  } rows[] = {
      {"+X", 0, 0, {}, &KxMatrix::IDENTITY, {1, 0, 0}, {1, 0, 0}},
      {"-X", 1, 0, {}, &KxMatrix::IDENTITY, {-1, 0, 0}, {-1, 0, 0}},
      {"+Y", 2, 0, {}, &KxMatrix::IDENTITY, {0, 1, 0}, {0, 1, 0}},
      {"-Y", 3, 0, {}, &KxMatrix::IDENTITY, {0, -1, 0}, {0, -1, 0}},
      {"4 is +Z", 4, 0, {}, &KxMatrix::IDENTITY, {0, 0, 1}, {0, 0, 1}},
      {"-Z", 5, 0, {}, &KxMatrix::IDENTITY, {0, 0, -1}, {0, 0, -1}},
      {"6 is +Z too", 6, 0, {}, &KxMatrix::IDENTITY, {0, 0, 1}, {0, 0, 1}},
      {"zero angles: +X takes the emitter's row 0", 0, 0, {}, &turned, {1, 0, 0}, {0, 1, 0}},
      {"zero angles: -Z takes minus row 2", 5, 3, {}, &turned, {0, 0, -1}, {0, 0, -1}},
      {"+Y under the emitter", 2, 0, {}, &turned, {0, 1, 0}, {-1, 0, 0}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    cFadeRecord fade;
    // The axis code sits at bit 8 and the rotation order at bit 12: code 5 with order 3 gives
    // 0x3500.
    fade.flags = r.axis << 8 | r.order << 12;
    fade.angle[0] = r.angles.x, fade.angle[1] = r.angles.y, fade.angle[2] = r.angles.z;
    cParticleDirRecord d;
    setupFadeDirection(&d, fade, *r.emitter);
    // The local direction is the one before the emitter's rows are applied. Both world entries
    // must hold the same turned direction, so a particle just set up has no difference between its
    // two states.
    for (const auto& [got, want] : {std::pair{d.local, r.local}, {d.world[0], r.world}, {d.world[1], r.world}}) {
      EXPECT_NEAR(got.x, want.x, 1e-6f);
      EXPECT_NEAR(got.y, want.y, 1e-6f);
      EXPECT_NEAR(got.z, want.z, 1e-6f);
    }
  }
  // Codes 7-15 give the zero vector, whatever the angles.
  for (u32 code = 7; code < 16; ++code) {
    cFadeRecord fade;
    fade.flags = code << 8;
    // The angle and the turned emitter are there so that a zero result comes from the code itself
    // and not from an identity rotation.
    fade.angle[1] = q;
    cParticleDirRecord d;
    setupFadeDirection(&d, fade, turned);
    // A vector's dot product with itself is zero only if all its components are, so one comparison
    // covers all three. The sum below does the same for both world entries.
    EXPECT_EQ(d.local.dot(d.local), 0.0f) << code;
    EXPECT_EQ(d.world[0].dot(d.world[0]) + d.world[1].dot(d.world[1]), 0.0f) << code;
  }
}

TEST(FacingDirection, TheSixOrdersTurnTheAxisAsTheirEulerRotation) {
  // Three different nonzero angles, so that applying them in another order gives another matrix
  // and a mixed-up order shows.
  const KxVector3 angles(0.3f, -0.7f, 1.1f);
  for (u32 order = 0; order < 6; ++order) {
    SCOPED_TRACE(order);
    KxMatrix m;
    nEffectHelper::makeEulerRotationMatrix(&m, angles.x, angles.y, angles.z, order);
    // Codes 0, 3 and 4 are +X, -Y and +Z: each row of the rotation is read once, and one of them
    // with its sign reversed.
    for (u32 axis : {0u, 3u, 4u}) {
      cFadeRecord fade;
      fade.flags = axis << 8 | order << 12;
      fade.angle[0] = angles.x, fade.angle[1] = angles.y, fade.angle[2] = angles.z;
      cParticleDirRecord d;
      setupFadeDirection(&d, fade, KxMatrix::IDENTITY);
      // The axis's row of the rotation, signed.
      const u32 row = axis / 2 < 2 ? axis / 2 : 2;
      const f32 sign = axis == 3 ? -1.0f : 1.0f;
      EXPECT_NEAR(d.local.x, sign * m.m[row][0], 1e-6f);
      EXPECT_NEAR(d.local.y, sign * m.m[row][1], 1e-6f);
      EXPECT_NEAR(d.local.z, sign * m.m[row][2], 1e-6f);
    }
  }
}

}  // namespace
