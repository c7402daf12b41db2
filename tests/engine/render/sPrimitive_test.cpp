// The primitive system: packets recorded between beginDraw and endDraw are
// sorted back to front, merged across the two recorders, batched and drawn
// into the draw-context slices.
#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <vector>

#include "engine/core/NativeTime.h"
#include "engine/effect/sEffect.h"
#include "engine/framework/cUnit.h"
#include "engine/framework/sMain.h"
#include "engine/framework/sUnit.h"
#include "engine/model/uFog.h"
#include "engine/render/cPrim.h"
#include "engine/render/nDrawTexture.h"
#include "engine/render/sPrimitive.h"
#include "tests/engine/render/GLSLTestSupport.h"
#include "tests/engine/render/SceneTestSupport.h"

namespace {

using kxtest::MfxBuilder;
using kxtest::sceneMember;

// One drawn batch as the system handed it to the draw context.
struct Drawn {
  u32 slice;
  std::vector<u32> ids;  // first float of each packet's first vertex
  u32 vertices, indices;
  u32 sortKey;  // the key the batch's draw command gets
  u32 blend;
  // The base class's return value: the number of packets drawn, so 65 for a batch of 65, and 0
  // while mDrawPrimitive is off.
  u32 result;
};

// Stands in for the primitive system and logs each batch on its way to the base drawBatch, so the
// tests can check grouping, order and draw state without decoding the command stream.
class sPrimitiveProbe : public sPrimitive {
 public:
  using sPrimitive::sPrimitive;
  u32 drawBatch(cDraw* draw, const cPrimTag* keys, u32 count, u32 vertices, u32 indices) override {
    // Slice, sort key and blend word are read before the base call, while the context still holds
    // the state the system prepared for this batch.
    Drawn d{draw->getSliceIndex(), {}, vertices, indices, draw->makeSortKey(), draw->getBlendWord(), 0};
    for (u32 i = 0; i < count; ++i) {
      f32 id;
      // record() and uSpriteProbe store the id as the x of the packet's first vertex, so the first
      // four bytes of the packet data give it back.
      std::memcpy(&id, keys[i].packet->data, 4);
      d.ids.push_back(u32(id));
    }
    d.result = sPrimitive::drawBatch(draw, keys, count, vertices, indices);
    // Slices may be emitted in parallel. The lock covers just the append, so the base call above
    // still runs concurrently; batches of different slices therefore land in `drawn` in no fixed
    // order.
    std::lock_guard<std::mutex> lock(mutex);
    drawn.push_back(d);
    return d.result;
  }
  // In emission order: slice 0's batches, then slice 1's.
  std::vector<Drawn> bySlice() const {
    // One pass over the log per slice undoes the interleaving of parallel emission and keeps the
    // order within a slice. Batches of a slice above 1 would be left out.
    std::vector<Drawn> out;
    for (u32 s = 0; s < 2; ++s)
      for (const Drawn& d : drawn)
        if (d.slice == s) out.push_back(d);
    return out;
  }
  // Flattens the batches to packet ids, which makes the drawing order comparable no matter how the
  // packets were batched.
  std::vector<u32> order() const {
    std::vector<u32> ids;
    for (const Drawn& d : bySlice()) ids.insert(ids.end(), d.ids.begin(), d.ids.end());
    return ids;
  }
  std::mutex mutex;
  std::vector<Drawn> drawn;
};

// One packet to record: its id, recorder, layer, key, type, vertex count and state bits.
struct Packet {
  u32 id;
  u32 recorder = 0;
  u32 layer = 5;
  // A larger key lies farther back and is drawn earlier: 30000 comes before 100.
  u32 key = 100;
  u32 type = 3;
  u32 n = 4;
  u64 state = 1ull << 5;  // blend code 1
};

// Sets up a scene with its own shader objects and a probed primitive system. Tests record through
// drawSerial or drawSplit, then inspect the probe's log, the context's commands or the constant
// buffers.
class PrimitiveTest : public kxtest::SceneFixture {
 protected:
  void SetUp() override {
    nativeSetManualClock(true, 1000000000u);
    nativeStepClock(1000000000u);
    // The registration is remembered so that TearDown undoes it only if this fixture made it;
    // another owner's registration stays.
    if (!nativeIsMainThreadRegistered()) {
      nativeRegisterMainThread();
      registered = true;
    }
    main = new sMain;
    main->setMainLoopThread(s32(nativeGetCurrentThreadId()));
    SceneFixture::SetUp();
    // After a skip, effect and primitive are still null, which TearDown's deletes accept.
    if (IsSkipped()) return;
    // Frame pools that hold more than one full batch.
    delete render;
    // A batch of 65534 vertices at 32 bytes takes just under 2 MiB, and its 16-bit indices just
    // under 128 KiB.
    sRender::Setup setup;
    setup.vertexMemory = 24u << 20;
    setup.indexMemory = 4u << 20;
    render = new sRender(setup);
    MfxBuilder b;
    addSceneObjects(b);
    addPrimitiveObjects(b);
    build(b);
    draw.setViewport(KxRect(0, 0, 64, 32));
    effect = new sEffect;
    createSystem(1u << 20, 1u << 20);
  }
  void TearDown() override {
    // Tears down in the reverse order of SetUp: the primitive system first, sMain after the scene
    // that was built on it.
    delete primitive;
    delete effect;
    SceneFixture::TearDown();
    delete main;
    if (registered) nativeUnregisterMainThread();
    nativeSetManualClock(false);
  }
  // Replaces the system with one of the given buffer sizes. The old one is deleted first, so two
  // never exist together, and the closing beginFrame makes the new one ready to record.
  void createSystem(u32 bufferBytes, u32 tagBytes) {
    delete primitive;
    primitive = new sPrimitiveProbe(bufferBytes, tagBytes);
    // With 0, no low bits of the priority are dropped when packets are compared for joining.
    primitive->mDepthDiv = 0;
    primitive->setFrameSliceNum(2);
    primitive->beginFrame();
  }
  static void addPrimitiveObjects(MfxBuilder& b) {
    const u32 vs = b.addFunction(kxtest::passThroughVertex("VSPrim", "Position"));
    const u32 fs = b.addFunction(kxtest::whiteFragment("FSPrim"));
    // Adds a technique set whose techniques all share the same two shaders; the techniques differ
    // in name alone.
    auto set = [&](const char* name, std::vector<std::string> names) {
      std::vector<kxtest::MfxTechnique> list;
      for (const std::string& n : names) {
        kxtest::MfxTechnique t;
        t.name = n;
        t.vertexShader = vs;
        t.fragmentShader = fs;
        list.push_back(t);
      }
      b.addTechniqueSet(name, list);
    };
    set("TPrimitive", {"Simple", "Polyline", "PolylineNormalize", "Default", "Particle", "ParticleNT"});
    set("TPrimitive2D", {"Simple", "Polyline", "Default", "Sprite"});
    // The four layouts share one 32-byte vertex: position at 0, the visible word at 12, texture
    // coordinates at 16 and two colours at 24 and 28. record() must write its vertices to match.
    for (const char* name : {"IAPrimitivePolygon", "IAPrimitivePolyline", "IAPrimitiveSprite", "IAPrimitiveNT"})
      b.addInputLayout(name, {{"Position", 0, 1, 3, 0}, {"Visible", 0, 8, 4, 12}, {"TexCoord", 0, 4, 4, 16},
                              {"Color", 0, 10, 4, 24}, {"Color", 1, 10, 4, 28}});
    // Member offsets count floats, not bytes: the rotation at 4 is what the view test reads as
    // view[4].
    b.addConstantBuffer("CBPrimitiveView", 8, {sceneMember("fPrimInvViewportSize", 0), sceneMember("fPrimDeviceRotation", 4, 1, 1)});
    b.addConstantBuffer("CBPrimitiveCoord", 4, {sceneMember("fPrimInvTextureSize", 0)});
    b.addTexture("tBaseMap");
    b.addSampler("SSPrimitive");
    b.addSampler("SSWrapPoint");
    b.addSampler("SSWrapLinear");
  }
  // Records the packets into the recorders bound to `contexts` (one per recorder).
  void record(const std::vector<Packet>& packets, cDraw* contexts[2]) {
    for (const Packet& p : packets) {
      // The recorder is found through the context, so when both entries are the same context, as
      // in drawSerial, the packets' recorder number has no effect.
      cPrim* prim = primitive->getPrim(contexts[p.recorder], p.layer, 0);
      ASSERT_NE(prim, nullptr);
      std::vector<u8> v(p.n * 32, 0);
      for (u32 i = 0; i < p.n; ++i) {
        const f32 x = i == 0 ? f32(p.id) : f32(i);
        std::memcpy(&v[i * 32], &x, 4);
        // Byte 15 is the top byte of the little-endian word at offset 12, which makes that word 1
        // << 24, the value uSpriteProbe sets directly.
        v[i * 32 + 15] = 1;  // visible
      }
      // A failing ASSERT leaves this helper but not its caller, so endDraw still runs and balances
      // beginDraw.
      ASSERT_EQ(prim->addPacket(v.data(), u32(v.size()), p.state, p.type, s32(p.key), p.n, 0), 0u);
    }
  }
  // One serial pass into the fixture's context.
  void drawSerial(const std::vector<Packet>& packets) {
    ASSERT_EQ(primitive->beginDraw(&draw, nullptr, 0), 0u);
    cDraw* contexts[2] = {&draw, &draw};
    record(packets, contexts);
    EXPECT_EQ(primitive->endDraw(&draw, nullptr, 0), 0u);
  }
  // One pass split into two slices, recorded as `packets` say.
  void drawSplit(const std::vector<Packet>& packets) {
    // The context is split before beginDraw, because recorders are bound to the slices, and merged
    // after endDraw, because that is where the batches are emitted into them.
    draw.split(slices, 2);
    ASSERT_EQ(primitive->beginDraw(&draw, slices, 2), 0u);
    cDraw* contexts[2] = {&slices[0], &slices[1]};
    record(packets, contexts);
    EXPECT_EQ(primitive->endDraw(&draw, slices, 2), 0u);
    draw.merge(slices, 2);
  }
  u32 drawCommands() {
    u32 n = 0;
    for (u32 i = 0; i < draw.getTagNum(); ++i)
      if (cDraw::kindOf(draw.getTags()[i].record) == cDraw::KIND_DRAW_INDEXED) ++n;
    return n;
  }

  sMain* main = nullptr;
  bool registered = false;
  sEffect* effect = nullptr;
  sPrimitiveProbe* primitive = nullptr;
  cDraw slices[2];
};

TEST(PrimitiveStreams, PacketRunsGiveTheExactIndexStreams) {
  // In a strip, a packet after the first repeats its first index, and each packet repeats its last
  // index once, or twice for an odd vertex count. Own vertices thus start at an even position,
  // which keeps the winding: 3 then 4 vertices give 5 + 6 = 11 indices. In the other topology a
  // packet gains a hidden vertex at both ends, so 2 then 3 vertices give 4 + 5 = 9.
  struct Run {
    std::vector<std::pair<u32, u32>> packets;  // type, vertex count (0: an empty packet)
    std::vector<u16> indices;
    std::vector<int> hidden;  // output vertices whose fourth word is 0
  } runs[] = {
      {{{3, 3}, {3, 4}}, {0, 1, 2, 2, 2, 3, 3, 4, 5, 6, 6}, {}},
      {{{3, 4}}, {0, 1, 2, 3, 3}, {}},
      {{{12, 1}, {12, 1}}, {0, 0, 0, 1, 1, 1, 1}, {}},
      {{{7, 2}, {7, 3}}, {0, 1, 2, 3, 4, 5, 6, 7, 8}, {0, 3, 4, 8}},
      {{{0, 1}, {0, 0}, {16, 2}}, {0, 1, 2, 3, 4, 5, 6}, {0, 2, 3, 6}},
  };
  for (const Run& r : runs) {
    SCOPED_TRACE(r.indices.size());
    // Sized up front because the keys point into this vector; growing it later would leave them
    // dangling.
    std::vector<cPrimPacket> packets(r.packets.size());
    std::vector<cPrimTag> keys;
    std::vector<std::vector<u8>> data(r.packets.size());
    u32 vertices = 0, indices = 0;
    bool first = true;
    for (u32 i = 0; i < packets.size(); ++i) {
      const auto [type, n] = r.packets[i];
      // The 0xee fill makes the fourth word of each source vertex nonzero, so a zero in the output
      // must come from writeBatch. An empty packet still gets one vertex of storage.
      data[i].assign(std::max<u32>(n, 1) * 32, 0xee);
      packets[i] = cPrimPacket{type, 0, nullptr, nullptr, data[i].data(), 0, n, 0};
      keys.push_back(cPrimTag{&packets[i], 0});
      u32 v, ix;
      nPrim::countPacket(nPrim::getTopology(type), n, first, &v, &ix);
      // An empty packet adds nothing to the streams, so the next packet with vertices still counts
      // as the first.
      if (n) first = false;
      vertices += v;
      indices += ix;
    }
    keys.insert(keys.begin() + 1, cPrimTag{nullptr, 0});  // entries without a packet are skipped
    ASSERT_EQ(indices, r.indices.size());
    // One spare vertex and one spare index, filled with known patterns, reveal a write past the
    // counted size.
    std::vector<u8> vout(vertices * 32 + 32, 0x55);
    std::vector<u16> iout(indices + 1, 0xbeef);
    nPrim::writeBatch(keys.data(), u32(keys.size()), vout.data(), iout.data());
    EXPECT_EQ(std::vector<u16>(iout.begin(), iout.end() - 1), r.indices);
    EXPECT_EQ(iout.back(), 0xbeef);  // nothing past what was counted
    EXPECT_EQ(vout[vertices * 32], 0x55);
    for (u32 v = 0; v < vertices; ++v) {
      u32 word;
      std::memcpy(&word, &vout[v * 32 + 12], 4);
      const bool hidden = std::find(r.hidden.begin(), r.hidden.end(), int(v)) != r.hidden.end();
      EXPECT_EQ(word == 0, hidden) << v;
    }
  }
}

TEST(PrimitiveStreams, EveryTypeCountsByItsTopology) {
  for (u32 type = 0; type < 32; ++type) {
    SCOPED_TRACE(type);
    // The strip types do not repeat with a period of 8: 13 is a strip type while 5 is not.
    const bool strip = type == 2 || type == 3 || type == 4 || (type >= 10 && type <= 13);
    EXPECT_EQ(nPrim::getTopology(type), strip ? 4u : 2u);
    u32 v, i;
    nPrim::countPacket(nPrim::getTopology(type), 5, false, &v, &i);
    // Five vertices in a later packet: a strip adds one leading index and two trailing ones for
    // the odd count, 5 + 3 = 8; the other topology adds its two hidden vertices, 5 + 2 = 7.
    EXPECT_EQ(v, strip ? 5u : 7u);
    EXPECT_EQ(i, strip ? 8u : 7u);
  }
}

TEST_F(PrimitiveTest, TwoRecordersMergeDescendingWithTiesToTheSecond) {
  for (bool parallel : {true, false}) {
    SCOPED_TRACE(parallel);
    primitive->drawn.clear();
    primitive->setParallelEmit(parallel);
    // Different states: every packet is a batch of its own.
    drawSplit({{1, 0, 5, 5, 3, 4, 1u << 5}, {2, 0, 5, 9, 3, 4, 2u << 5}, {3, 0, 5, 5, 3, 4, 3u << 5},
               {4, 1, 5, 5, 3, 4, 4u << 5}, {5, 1, 5, 1, 3, 4, 5u << 5}});
    // Key 9 (id 2) leads. Among the three packets with key 5, id 4 from the second recorder
    // precedes ids 1 and 3, which keep their recorded order; key 1 (id 5) closes.
    EXPECT_EQ(primitive->order(), (std::vector<u32>{2, 4, 1, 3, 5}));
    // Five keys over two slices: two, then three.
    const auto batches = primitive->bySlice();
    ASSERT_EQ(batches.size(), 5u);
    EXPECT_EQ(batches[1].slice, 0u);
    EXPECT_EQ(batches[2].slice, 1u);
    for (const Drawn& d : batches) EXPECT_EQ(d.result, 1u);
    // The merged context draws them back to front.
    draw.end();
    std::vector<u32> counts;
    for (u32 i = 0; i < draw.getTagNum(); ++i) {
      const auto* c = static_cast<const cDraw::DrawCommand*>(draw.getTags()[i].record);
      if (cDraw::kindOf(c) == cDraw::KIND_DRAW_INDEXED) counts.push_back(c->count);
    }
    EXPECT_EQ(counts.size(), 5u);
    // Depth 0 shows that endDraw popped what beginDraw had pushed, on both recorders.
    EXPECT_EQ(primitive->getRecorder(0)->getDepth(), 0u);
    EXPECT_EQ(primitive->getRecorder(1)->getDepth(), 0u);
    // Opens the context again for the second round, since it was ended above to read its commands.
    draw.begin(tags.data(), u32(tags.size()));
  }
}

TEST_F(PrimitiveTest, BatchesJoinOnlyWhatSharesTheirState) {
  const u64 base = 1ull << 5;
  struct Case {
    const char* name;
    Packet second;
    u32 depthDiv;
    size_t batches;
  } cases[] = {
      {"the same state, layer and priority", {2, 0, 5, 100, 3, 4, base}, 0, 1},
      {"another layer", {2, 0, 6, 100, 3, 4, base}, 0, 2},
      {"state bits 26-31 are ignored", {2, 0, 5, 100, 3, 4, base | (0x3full << 26)}, 0, 1},
      {"another blend code", {2, 0, 5, 100, 3, 4, 0}, 0, 2},
      {"another type", {2, 0, 5, 100, 11, 4, base}, 0, 2},
      {"priorities apart in the low mDepthDiv bits", {2, 0, 5, 103, 3, 4, base}, 2, 1},
      {"priorities apart above them", {2, 0, 5, 104, 3, 4, base}, 2, 2},
      {"mDepthDiv above 15 counts as 15", {2, 0, 5, 0x7ffe, 3, 4, base}, 40, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    primitive->drawn.clear();
    primitive->mDepthDiv = c.depthDiv;
    // Priorities compare after a right shift by mDepthDiv: with 2, 100 and 103 both become 25 and
    // 104 becomes 26. For 40, clamped to 15, 0x4000 and 0x7ffe both become 0; a shift that wrapped
    // to 8 would tell them apart.
    drawSerial({{1, 0, 5, c.depthDiv == 40 ? 0x4000u : 100u, 3, 4, base}, c.second});
    EXPECT_EQ(primitive->drawn.size(), c.batches);
  }
}

TEST_F(PrimitiveTest, ABatchStopsAt65534VerticesAndIndices) {
  // The 66 packets of one round hold 2,112,000 bytes of vertices, more than the fixture's usual 1
  // MiB buffer.
  createSystem(4u << 20, 1u << 20);  // room for more than one batch
  for (u32 type : {3u, 0u}) {
    SCOPED_TRACE(type);
    primitive->drawn.clear();
    std::vector<Packet> packets;
    for (u32 i = 0; i < 66; ++i) packets.push_back({i, 0, 5, 100, type, 1000, 1u << 5});
    drawSerial(packets);
    ASSERT_EQ(primitive->drawn.size(), 2u);
    const Drawn& a = primitive->drawn[0];
    EXPECT_EQ(a.ids.size(), 65u);
    EXPECT_LE(a.vertices, sPrimitive::BATCH_LIMIT);
    EXPECT_LE(a.indices, sPrimitive::BATCH_LIMIT);
    // For type 3 the vertices set the limit: a 66th packet would make 66000. For type 0 each
    // packet grows to 1002, so 65 make 65130 and one more would make 66132.
    EXPECT_EQ(a.vertices, type == 3 ? 65000u : 65130u);
    EXPECT_EQ(a.indices, type == 3 ? 1001u + 64 * 1002 : 65130u);
    EXPECT_EQ(a.result, 65u);
    EXPECT_EQ(primitive->drawn[1].ids.size(), 1u);
    // Two rounds together need 4,224,000 bytes, more than the 4 MiB buffer, so the next type
    // records in a new frame.
    primitive->beginFrame();
  }
}

TEST_F(PrimitiveTest, NearAndFarPacketsKeepTheirOrderInTheContextsPriority) {
  // Layer 4: far (key 30000) is drawn before near (key 100); odd types close on layer 8.
  drawSerial({{1, 0, 4, 100, 3, 4, 1u << 5}, {2, 0, 4, 30000, 3, 4, 2u << 5}, {3, 0, 4, 20000, 1, 4, 1u << 5}});
  ASSERT_EQ(primitive->drawn.size(), 3u);
  const Drawn &far = primitive->drawn[0], &odd = primitive->drawn[1], &near = primitive->drawn[2];
  EXPECT_EQ(far.ids[0], 2u);
  EXPECT_EQ(near.ids[0], 1u);
  EXPECT_LT(far.sortKey, near.sortKey);
  u32 layer, priority;
  cPrimPacket p{};
  // The key sits from bit 12 upward in the packet's sort word.
  p.sort = u64(100) << 12;
  primitive->getBatchOrder(p, 4, 3, &layer, &priority);
  EXPECT_EQ(layer, 4u);
  // The key is inverted so that far packets get small priorities. The factor 2048 leaves 11 low
  // bits for the third argument: 32666 * 2048 | 3 = 66899971, and even key 0 stays below 1 << 26.
  EXPECT_EQ(priority, (32766u - 100) * 2048 | 3);
  EXPECT_LT(priority, 1u << 26);
  p.state = 1;
  primitive->getBatchOrder(p, 4, 3, &layer, &priority);
  EXPECT_EQ(layer, 8u);
  // Here the mask drops the low 12 bits of the scaled key, so priorities move in steps of 16 keys:
  // 32666 * 256 = 8362496 becomes 8359936, and 8359939 with the 3.
  EXPECT_EQ(priority, (((32766u - 100) * 256) & 0x7ff000) | 3);
  EXPECT_NE(odd.sortKey, far.sortKey);
  p.state = 0;
  primitive->mScreenPassLayer = 2;
  primitive->getBatchOrder(p, 10, 3, &layer, &priority);
  // The scaled key comes to 32666 * 32 = 1045312, below 1 << 20, so the screen pass layer placed
  // from bit 20 up does not overlap it; the total is 3142467.
  EXPECT_EQ(priority, (((32766u - 100) * 4096) >> 7) | 3 | (2u << 20));
}

TEST_F(PrimitiveTest, BlendCodeZeroIsAdditive) {
  struct Case {
    u32 code;
    u32 preset;  // of the draw context
  } cases[] = {{0, 2}, {1, 1}, {5, 3}, {7, 0}, {2, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    primitive->drawn.clear();
    drawSerial({{1, 0, 5, 100, 3, 4, u64(c.code) << 5}});
    ASSERT_EQ(primitive->drawn.size(), 1u);
    // The expected word comes from the context itself, set to the preset after the pass has been
    // logged. Bit 0 is left out of the comparison.
    draw.setBlendMode(c.preset, KxColor(0, 0, 0, 0));
    EXPECT_EQ(primitive->drawn[0].blend & ~1u, draw.getBlendWord() & ~1u);
  }
}

TEST_F(PrimitiveTest, WithDrawingOffNothingReachesTheContextButEmissionRuns) {
  primitive->mDrawPrimitive = false;
  drawSerial({{1}, {2}});
  // Both packets share the default state and key, so they join into one batch. drawBatch is still
  // called for it but reports 0 packets drawn.
  EXPECT_EQ(primitive->drawn.size(), 1u);
  EXPECT_EQ(primitive->drawn[0].result, 0u);
  EXPECT_EQ(drawCommands(), 0u);
  primitive->mDrawPrimitive = true;
  drawSerial({{1}, {2}});
  EXPECT_EQ(drawCommands(), 1u);
}

TEST_F(PrimitiveTest, AFullRecorderStackMakesBeginDrawFail) {
  cPrim* prim = primitive->getRecorder(0);
  // beginDraw needs a free entry on the recorder's stack, so filling it to MAX_PUSH forces the
  // failure.
  for (u32 i = 0; i < cPrim::MAX_PUSH; ++i) ASSERT_EQ(prim->push(0), 0u);
  EXPECT_NE(primitive->beginDraw(&draw, nullptr, 0), 0u);
  while (prim->getDepth()) prim->pop();
  EXPECT_NE(primitive->endDraw(&draw, nullptr, 0), 0u);  // nothing to pop
}

TEST_F(PrimitiveTest, TheViewConstantsFollowTheViewportAndTheDeviceOrientation) {
  const f32 pi = 3.14159265f;
  struct Case {
    // Orientations 2 and 4 are quarter turns: the 64 x 32 viewport counts as 32 wide and 64 high
    // there, and the inverse sizes swap accordingly.
    u32 orientation;
    f32 w, h, rotation;
  } cases[] = {{1, 64, 32, 0}, {2, 32, 64, 1.5f * pi}, {3, 64, 32, pi}, {4, 32, 64, 0.5f * pi}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.orientation);
    main->setDeviceOrientation(c.orientation);
    drawSerial({{1}});
    const f32* view = slot("CBPrimitiveView");
    ASSERT_NE(view, nullptr);
    EXPECT_FLOAT_EQ(view[0], 1 / c.w);
    EXPECT_FLOAT_EQ(view[1], -1 / c.h);
    EXPECT_FLOAT_EQ(view[2], -1 / c.w);
    EXPECT_FLOAT_EQ(view[3], 1 / c.h);
    EXPECT_NEAR(view[4], c.rotation, 1e-5f);
  }
}

TEST_F(PrimitiveTest, ATextureStateSetsItsSizeAndNoTextureTheDefault) {
  nDraw::Texture* white = scene->getWhiteTexture();
  ASSERT_NE(white, nullptr);
  cPrim* prim = primitive->getRecorder(0);
  const u32 device = prim->getTexHandle().getIndex(
      cPrimTexRecord{{cPrimTexRecord::KIND_DEVICE, u64(reinterpret_cast<uintptr_t>(white)), 0, 0, 0}});
  const u32 neither = prim->getTexHandle().getIndex(cPrimTexRecord{{0, 1, 0, 0, 0}});
  // Index 0 is what a state without a texture carries, so a real record needs another one for the
  // draws below to differ.
  ASSERT_NE(device, 0u);
  ASSERT_NE(neither, 0u);
  // The texture record's index goes into the state from bit 16 up, above the blend code at bit 5.
  drawSerial({{1, 0, 5, 100, 3, 4, (1u << 5) | (u64(device) << 16)}});
  const f32* coord = slot("CBPrimitiveCoord");
  ASSERT_NE(coord, nullptr);
  EXPECT_FLOAT_EQ(coord[0], 1.0f / f32(white->getWidth()));
  EXPECT_FLOAT_EQ(coord[1], 1.0f / f32(white->getHeight()));
  drawSerial({{1}});
  EXPECT_FLOAT_EQ(slot("CBPrimitiveCoord")[0], 1.0f / 4096);
  // A record of neither kind sets nothing.
  drawSerial({{1, 0, 5, 100, 3, 4, (1u << 5) | (u64(neither) << 16)}});
  EXPECT_FLOAT_EQ(slot("CBPrimitiveCoord")[0], 1.0f / 4096);
}

TEST_F(PrimitiveTest, FogFollowsTheTypeBitsAndTheEffectSystem) {
  auto* fog = add(new uFog);
  fog->mFogMask = 1;
  fog->mStart = 10, fog->mEnd = 30;
  // Runs after the fog's mask and range are set, so that the scene picks them up before the first
  // pass.
  scene->update();
  struct Case {
    const char* name;
    u32 type;
    u64 state;
    bool effectFog;
    bool fogged;
  } cases[] = {
      {"a 3D sprite", 3, 0, true, true},
      {"types 8-15 draw without fog", 11, 0, true, false},
      {"state bit 44", 3, 1ull << 44, true, false},
      {"the effect system's fog off", 3, 0, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    effect->setFogEnable(c.effectFog);
    drawSerial({{1, 0, 5, 100, c.type, 4, (1u << 5) | c.state}});
    EXPECT_EQ(slot("CBFog")[1], c.fogged ? 10.0f : 0.0f);  // the start
  }
  // The unit leaves the unit system before it is deleted, which would otherwise keep a dangling
  // pointer.
  units->removeUnit(fog);
  delete fog;
}

// A unit that draws sprites through the primitive system.
class uSpriteProbe : public cUnit {
  KX_DECLARE_DTI(uSpriteProbe)
 public:
  // Records ten sprites into the recorder of the context it is given. It changes nothing shared
  // but that recorder; the count goes to the unit's own member.
  void draw(cDraw* d) override {
    cPrim* prim = sPrimitive::get()->getPrim(d, 5, 0);
    cPrimSpriteVertex v[4] = {};
    for (u32 i = 0; i < 4; ++i) {
      v[i].x = i == 0 ? f32(mId) : f32(i);
      v[i].value = 1u << 24;
    }
    for (u32 k = 0; k < kSprites; ++k)
      if (prim->addSprite(v, 4, 1u << 5, 0, s32(mId % 300), 255, true) == 0) ++mRecorded;
  }
  static constexpr u32 kSprites = 10;
  u32 mId = 0;
  u32 mRecorded = 0;
};
KX_DEFINE_DTI(uSpriteProbe, cUnit, 0);

TEST_F(PrimitiveTest, TheUnitDrawPassRecordsSortsAndDrawsEverySprite) {
  primitive->setFrameSliceNum(0);  // as many slices as job threads
  std::vector<uSpriteProbe*> probes;
  for (u32 i = 0; i < 64; ++i) {
    auto* u = new uSpriteProbe;
    // Ids run from 0 to 441, so the keys wrap after 294 and units added later do not simply lie
    // farther back.
    u->mId = i * 7;
    probes.push_back(add(u));
  }
  nativeStepClock(1000000000u / 30);
  main->signalFrame();
  main->update();
  units->update();
  for (bool parallel : {true, false}) {
    SCOPED_TRACE(parallel);
    primitive->setParallelEmit(parallel);
    primitive->drawn.clear();
    primitive->beginFrame();
    for (uSpriteProbe* u : probes) u->mRecorded = 0;
    units->draw(&draw);
    u32 recorded = 0, drawn = 0;
    for (uSpriteProbe* u : probes) recorded += u->mRecorded;
    // With a single job thread the pass need not be split, so both slices are expected to draw
    // only when there are more.
    if (main->getJobThreadNum() > 1) {  // the split pass: both slices draw
      bool slice[2] = {};
      for (const Drawn& d : primitive->drawn) slice[d.slice & 1] = true;
      EXPECT_TRUE(slice[0] && slice[1]);
    }
    // Batches differ in size, so the packets they report are summed; the total must match what the
    // units recorded, 64 * 10 = 640.
    for (const Drawn& d : primitive->drawn) drawn += d.result;
    EXPECT_EQ(recorded, 64 * uSpriteProbe::kSprites);
    EXPECT_EQ(drawn, recorded);
    // Back to front across the batches of each slice, and slice 0 before slice 1.
    std::vector<u32> order = primitive->order();
    // Equal neighbours are allowed because a unit's ten sprites share one key. The check also
    // spans the border between the slices, where slice 0 must end no nearer than slice 1 begins.
    for (u32 i = 1; i < order.size(); ++i) ASSERT_GE(order[i - 1] % 300, order[i] % 300) << i;
    EXPECT_EQ(primitive->getRecorder(0)->getDepth(), 0u);
    EXPECT_EQ(primitive->getRecorder(1)->getDepth(), 0u);
  }
}

}  // namespace
