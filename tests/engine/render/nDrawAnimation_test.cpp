/*
 * Plays material animations built in memory and compares the shader constants they write with
 * values worked out by hand. Most tests describe clips and tracks, have playAt build a block,
 * attach it to the fixture's material and step it to a frame, and then read the CBMaterial floats.
 * Frame stepping, clip lookup and block validation are tested by calling the animation or the
 * material directly. The material is shared by the cases of a test, so each playAt replaces the
 * animation of the one before.
 */
#include "engine/render/nDrawAnimation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "engine/render/nDrawMaterialNonSkin.h"
#include "engine/render/nDrawTexture.h"
#include "tests/engine/render/MaterialTestSupport.h"
#include "tools/builders/MrlBuilder.h"

namespace {

using kxtest::MrlClip;
using kxtest::MrlTrack;
namespace mrl = kxtest::mrl;

class AnimationFixture : public kxtest::MaterialFixture {
 protected:
  void SetUp() override {
    MaterialFixture::SetUp();
    // A fatal failure in the base SetUp does not stop this function, so it has to be checked
    // before the material data is used.
    if (IsSkipped() || HasFatalFailure()) return;
    block = entryBlock(materialData(), {{"tAlbedoMap", nullptr}});
    load(material, block, 2);
  }
  void TearDown() override {
    // The material is a member and outlives TearDown, so it drops its animation and constants
    // before the base fixture cleans up.
    material.setAnimation(nullptr);
    material.loadConstants(nullptr, 0, 0);
    MaterialFixture::TearDown();
  }
  // The target names the constant buffer and the member handle the constant inside it; both come
  // from the loaded shader, so the member must exist there.
  MrlTrack floatTrack(const char* member, u32 interpolation, std::vector<std::vector<u32>> keys) {
    MrlTrack t;
    t.target = handle("CBMaterial");
    t.kind = nDraw::Animation::TRACK_FLOAT;
    t.interpolation = interpolation;
    t.member = shader->getMemberHandle(member);
    t.keys = std::move(keys);
    return t;
  }
  // Plays clip 0 of `clips` and returns the CBMaterial data after the
  // evaluation at `frame`.
  const f32* playAt(const std::vector<MrlClip>& clips, f32 frame) {
    bytes = kxtest::buildAnimationBlock(clips);
    auto* a = new nDraw::Animation(bytes.data(), bytes.size());
    material.setAnimation(a);
    // Gives up the creator's reference, leaving the material's to keep the animation alive.
    a->release();
    // Clips from clip() are not marked as default, so the slot has to be started by hand.
    EXPECT_TRUE(material.setAnimationSlot(0, 0));
    material.update(frame);  // evaluates frame 0, then moves to `frame`
    // An update evaluates first and moves afterwards. This second one, with a step of 0, evaluates
    // at the requested frame without leaving it.
    material.update(0);
    return material.getConstantBuffer(handle("CBMaterial"));
  }
  static MrlClip clip(u32 length, bool loop, std::vector<MrlTrack> tracks) {
    MrlClip c;
    c.name = "clip";
    c.length = length;
    c.loop = loop;
    c.tracks = std::move(tracks);
    return c;
  }

  nDraw::MaterialNonSkin material;
  std::vector<u8> block, bytes;
};

TEST_F(AnimationFixture, InterpolationModesBetweenAndAroundTheKeys) {
  struct Case {
    u32 mode;
    bool loop;
    f32 frame;
    f32 expect;
  } cases[] = {
      {0, false, 15, 1.0f},   // step
      {1, false, 15, 2.0f},   // linear
      {1, false, 5, 0.0f},    // below the first key: towards key 1
      {1, false, 25, 3.0f},   // past the last key: held
      {3, true, 25, 2.5f},    // looping: from the last key to key 0 over 30 - 20 + 10 frames
      {2, false, 15, 2.0f},   // cubic between two keys
  };
  for (const Case& c : cases) {
    // Keys 10 and 20 hold 1 and 3. Linear at 15 gives 1 + 2 * 0.5 = 2, and at 5 it extends the
    // same line back to 1 - 2 * 0.5 = 0. Looping at 25 is 5 frames into a span of 20, so 3 - 2 *
    // 0.25 = 2.5.
    const f32* data = playAt({clip(30, c.loop, {floatTrack("fBaseUVRotate", c.mode,
                                                             {mrl::floatKey(10, 1.0f), mrl::floatKey(20, 3.0f)})})},
                             c.frame);
    ASSERT_NE(data, nullptr);
    EXPECT_NEAR(data[UV_ROTATE], c.expect, 1e-5f) << "mode " << c.mode << " frame " << c.frame;
  }
}

TEST_F(AnimationFixture, CubicTangentsUseTheNeighbouringKeys) {
  // Keys 0, 10, 20 with values 0, 1, 4: at frame 15, B = 1 with both neighbours.
  const f32* data = playAt({clip(30, false, {floatTrack("fBaseUVRotate", 2,
                                                          {mrl::floatKey(0, 0), mrl::floatKey(10, 1), mrl::floatKey(20, 4)})})},
                           15);
  // G = 0.5 (4 - (0 + 1 (1 - 10/10))) = 2, F = v_next - v_B = 3, s = 0.5.
  const f32 g = 2, f = 3, s = 0.5f;
  // Comes to 1 + 1 + 0.5 - 0.125 = 2.375. Linear interpolation would give 2.5, so the test tells
  // the two modes apart.
  const f32 expect = 1 + g * s + (3 * 3 - 2 * g - f) * s * s + (2 * -3 + g + f) * s * s * s;
  EXPECT_NEAR(data[UV_ROTATE], expect, 1e-5f);
}

TEST_F(AnimationFixture, FramesAdvanceStopAndWrap) {
  struct Case {
    u32 length;
    bool loop;
    f32 frame, delta, expect;
  } cases[] = {
      {30, false, 29, 2, 30}, {30, true, 29, 2, 1},    {30, true, 0, 30, 0},  {30, false, 1, -2, 0},
      {30, true, 1, -2, 29},  {0, true, 0, 1, 0},      {0, true, 0, -1, 0},   {0, false, 0, 5, 0},
      {30, true, 0, 1e9f, std::fmod(1e9f, 30.0f)},     {30, true, 0, -95, 25},
  };
  for (const Case& c : cases) {
    nDraw::Animation::Clip clip{};
    clip.length = c.length;
    // Bit 0 is the loop flag.
    clip.bits = c.loop ? 1 : 0;
    // A single-play clip stops at 0 and at its length: 29 + 2 gives 30. A looping one wraps both
    // ways: 31 becomes 1, -1 becomes 29 and -95 becomes 25. Its own length wraps to 0. A clip of
    // length 0 stays at frame 0 and must not divide by its length.
    EXPECT_FLOAT_EQ(nDraw::Animation::advance(&clip, c.frame, c.delta), c.expect)
        << c.length << (c.loop ? " loop " : " once ") << c.frame << " + " << c.delta;
  }
}

TEST_F(AnimationFixture, TextureTransformsBuildTheirRows) {
  struct Case {
    u32 kind;
    f32 angle;
    f32 row0[4], row1[4];
  } cases[] = {
      {6, 0.0f, {2, 0, 0, 0.25f}, {0, 3, 0, 0.5f}},
      {7, 0.0f, {2, 0, 0, 0.25f}, {0, 3, 0, 0.5f}},
      // A quarter turn: cos 0, sin 1.
      {6, 1.5707963f, {0, -3, 0, 0.5f + 0.5f + 0.25f}, {2, 0, 0, -0.5f + 0.5f + 0.5f}},
      {7, 1.5707963f, {0, -2, 0, 0.25f - 2 * (-0.5f)}, {3, 0, 0, 0.5f - 3 * 0.25f}},
  };
  // The two kinds agree without rotation and differ in order with it. Kind 6 scales before
  // rotating, so the quarter turn puts the y scale into row 0 as -3; kind 7 rotates first, so row
  // 0 gets the x scale as -2.
  for (const Case& c : cases) {
    MrlTrack t;
    t.target = handle("CBMaterial");
    t.kind = c.kind;
    t.member = shader->getMemberHandle("fUVMatrix");
    t.keys = {mrl::uvKey(0, 0.25f, 0.5f, 2, 3, c.angle)};
    const f32* data = playAt({clip(10, false, {t})}, 0);
    for (u32 i = 0; i < 4; ++i) {
      // The rows lie four floats apart, with the translation in the fourth.
      EXPECT_NEAR(data[UV_MATRIX + i], c.row0[i], 1e-5f) << c.kind << " " << c.angle << " row 0 " << i;
      EXPECT_NEAR(data[UV_MATRIX + 4 + i], c.row1[i], 1e-5f) << c.kind << " " << c.angle << " row 1 " << i;
    }
  }
}

TEST_F(AnimationFixture, SteppedKindsSetIntegersAndTextures) {
  auto* t1 = new nDraw::Texture(2, 2, 1, 1, 0u, nullptr);
  MrlTrack ints;
  ints.target = handle("CBMaterial");
  ints.kind = nDraw::Animation::TRACK_INT;
  ints.member = shader->getMemberHandle("iCount");
  // Stepped tracks hold a key until the next one, so frame 6 shows the key at 5, and the texture
  // key at 4 has replaced the null one at 0.
  ints.keys = {mrl::intKey(0, 3), mrl::intKey(5, 7)};
  MrlTrack textures;
  textures.target = handle("tAlbedoMap");
  textures.kind = nDraw::Animation::TRACK_TEXTURE;
  textures.keys = {mrl::textureKey(0, 0), mrl::textureKey(4, reinterpret_cast<uintptr_t>(t1))};
  {
    const f32* data = playAt({clip(10, false, {ints, textures})}, 6);
    s32 count;
    // The constant holds integer bits inside a float array, so they are copied out and not
    // converted.
    std::memcpy(&count, &data[COUNT], 4);
    EXPECT_EQ(count, 7);
    EXPECT_EQ(material.getAlbedoMap(), t1);
    // The third reference is the test's own, given up below.
    EXPECT_EQ(t1->getRefCount(), 3);  // the key and the entry
  }
  t1->release();
}

TEST_F(AnimationFixture, DisabledTracksAndTracksWithoutKeysAreSkipped) {
  MrlTrack disabled = floatTrack("fBaseUVRotate", 1, {mrl::floatKey(0, 9)});
  // Bit 3 of the kind switches the track off. If it were ignored, the constant would read 9.
  disabled.kind |= 8;
  MrlTrack empty = floatTrack("fBaseUVOffset", 1, {});
  const f32* data = playAt({clip(10, false, {disabled, empty})}, 0);
  EXPECT_EQ(data[UV_ROTATE], 0.0f);
  EXPECT_EQ(data[UV_OFFSET], 0.0f);
}

TEST_F(AnimationFixture, ProceduralTracksFollowTheirWave) {
  struct Case {
    u32 shape, wave;
    f32 frame, expect;
  } cases[] = {
      {1, 0, 5, 0.5f},    // rising saw, linear
      {1, 2, 5, 0.5f},    // falling saw
      {1, 2, 2, 0.8f},
      {1, 1, 2.5f, 0.4f}, // triangle: h = 5, q = 2
      {1, 1, 7, 0.6f},
      {2, 0, 5, 0.25f},   // power 2
      {0, 0, 5, 0.0f},    // no shape: from
  };
  for (const Case& c : cases) {
    MrlTrack t;
    t.target = handle("CBMaterial");
    t.kind = nDraw::Animation::TRACK_PROCEDURAL;
    t.member = shader->getMemberHandle("fBaseUVRotate");
    t.keys = {mrl::proceduralEntry(c.shape, c.wave, 10, 0.0f, 1.0f, 2.0f)};
    // The wave runs from 0 to 1 with a period of 10 and a power of 2. Falling at frame 2 gives 1 -
    // 2/10 = 0.8. The triangle uses half periods of 5 and whole frames, so 2.5 counts as 2 and
    // gives 2/5 = 0.4, and frame 7 gives 3/5 = 0.6. The power shape at 5 gives 0.5 squared.
    const f32* data = playAt({clip(100, true, {t})}, c.frame);
    EXPECT_NEAR(data[UV_ROTATE], c.expect, 1e-5f) << c.shape << " " << c.wave << " at " << c.frame;
  }
}

TEST_F(AnimationFixture, ClipsAreFoundByNameAndDefaultsStartPlaying) {
  MrlClip a = clip(10, false, {}), b = clip(10, false, {}), d = clip(10, false, {});
  a.name = "idle";
  b.name = "blink";
  b.isDefault = true;
  d.name = "glow";
  d.isDefault = true;
  bytes = kxtest::buildAnimationBlock({a, b, d});
  auto* anim = new nDraw::Animation(bytes.data(), bytes.size());
  ASSERT_EQ(anim->getClipCount(), 3u);
  EXPECT_EQ(anim->find("blink"), 1);
  EXPECT_EQ(anim->find("unknown"), -1);
  // Attaching starts the default clips in block order from slot 0, so clips 1 and 2 land in slots
  // 0 and 1. Clip 0 is not a default and is left out.
  material.setAnimation(anim);
  anim->release();
  EXPECT_EQ(material.getAnimationSlot(0), 1);
  EXPECT_EQ(material.getAnimationSlot(1), 2);
  EXPECT_EQ(material.getAnimationSlot(2), -1);
  // A clip number at or above the count is refused; a slot above 3 too.
  EXPECT_FALSE(material.setAnimationSlot(2, 3));
  EXPECT_EQ(material.getAnimationSlot(2), -1);
  EXPECT_FALSE(material.setAnimationSlot(4, 0));
  // -1 is accepted as a clip number and empties the slot.
  EXPECT_TRUE(material.setAnimationSlot(0, -1));
  EXPECT_EQ(material.getAnimationSlot(0), -1);
  material.setAnimation(nullptr);
  // Without an animation there is no clip to refer to, so even number 0 is refused.
  EXPECT_FALSE(material.setAnimationSlot(0, 0));
}

TEST_F(AnimationFixture, AMalformedBlockGivesAnEmptyAnimation) {
  MrlClip c = clip(10, false, {floatTrack("fBaseUVRotate", 1, {mrl::floatKey(0, 1), mrl::floatKey(5, 2)})});
  c.handles = {mrl::crcWord("CBMaterial")};
  const std::vector<u8> good = kxtest::buildAnimationBlock({c});
  // The intact block has to pass first, so that each failure below comes from the one change made
  // to it.
  ASSERT_TRUE(nDraw::Animation::measure(good.data(), good.size(), nullptr));
  u64 clipAt, trackAt;
  // Offsets count from the start of the block: the one at byte 8 leads to the clip, and the one 24
  // bytes into the clip leads to its track.
  std::memcpy(&clipAt, good.data() + 8, 8);
  std::memcpy(&trackAt, good.data() + clipAt + 24, 8);
  struct Case {
    const char* what;
    u64 at;    // where to write
    u32 size;  // 4 or 8 bytes
    u64 value;
    size_t keep;  // bytes kept (0: all)
  } cases[] = {
      {"truncated", 0, 0, 0, good.size() - 1},
      {"clip count", 0, 4, 1000, 0},
      {"clip offset", 8, 8, good.size() - 8, 0},
      {"track count", clipAt + 4, 4, (4u << 2) | (1u << 18), 0},
      {"handle offset", clipAt + 8, 8, good.size() - 2, 0},
      {"track offset", clipAt + 24, 8, ~0ull, 0},
      {"key count", trackAt + 4, 4, (1000u << 8) | 0x10, 0},
      {"empty", 0, 0, 0, 4},
  };
  for (const Case& k : cases) {
    std::vector<u8> bad = good;
    // Damages one field of a fresh copy. For 4-byte fields the low half of the value is written,
    // as the platform is little-endian.
    if (k.size) std::memcpy(bad.data() + k.at, &k.value, k.size);
    if (k.keep) bad.resize(k.keep);
    EXPECT_FALSE(nDraw::Animation::measure(bad.data(), bad.size(), nullptr)) << k.what;
    // The constructor meets the same bad data and has to end up with no clips, so that nothing in
    // the block is played.
    nDraw::Animation a(bad.data(), bad.size());
    EXPECT_EQ(a.getClipCount(), 0u) << k.what;
  }
}

}  // namespace
