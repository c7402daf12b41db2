// Primitive packets: vertex space, packet lists, texture handle tables,
// sprite packing, sort keys and the transform block.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/render/cPrim.h"
#include "engine/render/sPrimitive.h"
#include "tests/engine/render/SceneTestSupport.h"

namespace {

using kxtest::MfxBuilder;
using kxtest::sceneMember;

// Wires the recorder as the tests need it: an arena feeds the buffer manager, the texture manager
// owns the records, and the recorder draws on both. The packet and tag arrays are members so that
// tests can read back what was recorded. They hold four packets, so a fifth in one test is
// refused.
class PrimTest : public kxtest::SceneFixture {
 protected:
  void SetUp() override {
    SceneFixture::SetUp();
    // A skip in the base SetUp returns from that function alone, so without this check the
    // recorder would be built on a scene that was not set up.
    if (IsSkipped()) return;
    MfxBuilder b;
    b.addConstantBuffer("CBViewProjection", 20, {sceneMember("fView", 0, 4, 4), sceneMember("fCameraPos", 16)});
    b.addInputLayout("IAPos", {{"Position", 0, 1, 3, 0}});
    build(b);
    arena.resize(8 * cPrimBuffer::BLOCK_SIZE);
    buffers.init(arena.data(), u32(arena.size()), &mutex);
    textures.init(records, cPrimTexHandleManager::CAPACITY, &mutex);
    prim.init(&buffers, &textures);
    prim.getList().init(packets, tags, 4);
    prim.bindDraw(&draw);
  }
  // The mutex is shared by the whole suite and must exist before the first SetUp, because the
  // managers are given its address there.
  static void SetUpTestSuite() { nativeMutexInit(&mutex); }
  static void TearDownTestSuite() { nativeMutexTerm(&mutex); }
  // A quad whose last vertex has the given flag byte.
  static std::vector<cPrimSpriteVertex> quad(u8 flag) {
    // Vertices 0 to 2 carry their own index in the top byte of value and the last carries the
    // flag, so a test can tell whose word was written out. x and value16 differ per vertex for the
    // same reason.
    std::vector<cPrimSpriteVertex> v(4);
    for (u32 i = 0; i < 4; ++i) {
      v[i] = cPrimSpriteVertex{};
      v[i].x = f32(i), v[i].y = 2, v[i].z = -10;
      v[i].u = 0.5f * f32(i & 1), v[i].v = 0.25f;
      v[i].value16 = u16(0x100 + i);
      v[i].byte22 = 0x22;
      // Normal and tangent: negative, positive and out-of-range components.
      v[i].color0[0] = -1.0f, v[i].color0[1] = 0.5f, v[i].color0[2] = 2.0f;
      v[i].color1[0] = 0.0f, v[i].color1[1] = -0.5f, v[i].color1[2] = 1.0f;
      v[i].value = 0x00abcdefu | (u32(i) << 24);
    }
    v[3].value = 0x00abcdefu | (u32(flag) << 24);
    return v;
  }
  u32 addOne(u32 key = 1) {
    // The sort key is the argument that varies; the 32 bytes count as one vertex, and state 0 asks
    // for no transform.
    const u8 bytes[32] = {1};
    return prim.addPacket(bytes, 32, 0, 3, s32(key), 1, 0);
  }

  static inline NativeMutex mutex;
  std::vector<u8> arena;
  cPrimBufferManager buffers;
  cPrimTexRecord records[cPrimTexHandleManager::CAPACITY];
  cPrimTexHandleManager textures;
  cPrimPacket packets[4];
  cPrimTag tags[4];
  cPrim prim;
};

TEST_F(PrimTest, BufferSpaceComesInChunksAndFailsCleanly) {
  cPrimBuffer& buffer = prim.getBuffer();
  u8* a = buffer.reserve(100);
  ASSERT_NE(a, nullptr);
  buffer.commit();
  u8* b = buffer.reserve(cPrimBuffer::BLOCK_SIZE - 100);  // fits exactly
  EXPECT_EQ(b, a + 100);
  buffer.commit();
  // The first chunk is full, so even one byte moves the buffer to another. mUsed stays 0 until
  // commit, since reserve alone consumes nothing.
  u8* c = buffer.reserve(1);  // a new chunk
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(buffer.mUsed, 0u);
  // A request larger than a block can never be met and is refused, leaving nothing pending for a
  // later commit.
  EXPECT_EQ(buffer.reserve(cPrimBuffer::BLOCK_SIZE + 1), nullptr);
  EXPECT_EQ(buffer.mPending, 0u);
  // The arena grants what is left: a chunk too small for the request fails it.
  u32 granted = 0;
  // Takes whole blocks until at most one is left; the next allocation then leaves exactly 64 bytes
  // in the arena.
  while (buffers.getTotalSize() - buffers.getUsed() > cPrimBuffer::BLOCK_SIZE)
    ASSERT_NE(buffers.alloc(cPrimBuffer::BLOCK_SIZE, &granted), nullptr);
  ASSERT_NE(buffers.alloc(buffers.getTotalSize() - buffers.getUsed() - 64, &granted), nullptr);
  // Marking the current chunk as full forces the next reserve to go to the arena.
  buffer.mUsed = buffer.mCapacity;
  // The arena grants its last 64 bytes, too few for 100. The request fails but the buffer keeps
  // the chunk, which is why its capacity is now 64 and a smaller request succeeds.
  EXPECT_EQ(buffer.reserve(100), nullptr);
  EXPECT_EQ(buffer.mCapacity, 64u);
  EXPECT_NE(buffer.reserve(64), nullptr);  // what the last chunk holds still fits
  buffer.commit();
  EXPECT_EQ(buffer.reserve(1), nullptr);
  EXPECT_EQ(buffers.alloc(1, &granted), nullptr);
  // A failed allocation overwrites the size left by the earlier grant.
  EXPECT_EQ(granted, 0u);
  buffers.reset();
  EXPECT_NE(buffer.reserve(64), nullptr);
}

TEST_F(PrimTest, APacketListTakesWhatFitsAndRefusesTheRest) {
  cPrimTagList small;
  small.init(packets, tags, 1);
  cPrimPacket p{};
  p.state = 0xffffffffull;
  p.sort = 0x1234;
  EXPECT_EQ(small.addPacket(&p, 1), 0u);
  EXPECT_EQ(small.addPacket(&p, 1), 12u);
  EXPECT_EQ(small.getCount(), 1u);
  EXPECT_EQ(tags[0].sort, 0x1234u);
  // The tag points at the list's own copy, so the caller may reuse its packet after the call.
  EXPECT_EQ(tags[0].packet, &packets[0]);
  EXPECT_EQ(packets[0].state, 0x3fffffffull);  // the top two bits of the low word are cleared
}

TEST_F(PrimTest, PushAndPopShareOneDepthWithTheTagList) {
  cPrimTagList& list = prim.getList();
  ASSERT_EQ(addOne(), 0u);  // the base level
  // Pushes the values 1 to MAX_PUSH, so the value on top equals the depth reached.
  for (u32 i = 0; i < cPrim::MAX_PUSH; ++i) ASSERT_EQ(prim.push(u8(i + 1)), 0u) << i;
  EXPECT_EQ(prim.getValue(), cPrim::MAX_PUSH);
  // The seventh push fails and changes neither stack.
  EXPECT_EQ(prim.push(99), 9u);
  EXPECT_EQ(prim.getDepth(), cPrim::MAX_PUSH);
  // The list counts the base level as a level and the recorder does not, hence the difference of
  // one.
  EXPECT_EQ(list.getDepth(), cPrim::MAX_PUSH + 1);
  EXPECT_EQ(prim.getValue(), cPrim::MAX_PUSH);
  ASSERT_EQ(addOne(), 0u);
  ASSERT_EQ(addOne(), 0u);
  EXPECT_EQ(list.getTopCount(), 2u);
  // The pop drops exactly the packets recorded since its push.
  EXPECT_EQ(prim.pop(), 0u);
  EXPECT_EQ(list.getCount(), 1u);
  EXPECT_EQ(list.getTopCount(), 0u);
  EXPECT_EQ(prim.getValue(), cPrim::MAX_PUSH - 1);
  while (prim.getDepth()) ASSERT_EQ(prim.pop(), 0u);
  // The base level is never popped.
  EXPECT_EQ(prim.pop(), 10u);
  // Popping the list directly meets the same limit, so the base packet survives both attempts.
  EXPECT_EQ(list.pop(), 10u);
  EXPECT_EQ(list.getCount(), 1u);
  EXPECT_EQ(list.getDepth(), 1u);
  // The bound context came back with the base level.
  EXPECT_EQ(prim.getDraw(), &draw);
}

TEST_F(PrimTest, TextureBlocksComeFromTheSharedTableAndStopAt1023) {
  cPrimTexHandle a, b;
  a.init(&textures);
  b.init(&textures);
  // Puts n in the second word, which identifies the record when it is read back by index.
  auto record = [](u64 n) { return cPrimTexRecord{{1, n, 0, 0, 0}}; };
  EXPECT_EQ(a.getIndex(record(1)), 1u);  // record 0 stays reserved
  // Blocks hold 64 records starting at index 1, so the first spans 1 to 64 and the second starts
  // at 65, even though the first is barely used. Equal records are shared within one handle's
  // block, not between handles.
  EXPECT_EQ(b.getIndex(record(1)), 65u);  // the next block
  EXPECT_EQ(a.getIndex(record(1)), 1u);
  for (u64 i = 2; i <= 64; ++i) ASSERT_EQ(a.getIndex(record(i)), i);
  // A full block takes a fresh one and leaves the records handed out in place.
  EXPECT_EQ(a.getIndex(record(65)), 129u);
  EXPECT_EQ(textures.getRecord(64)->word[1], 64u);
  EXPECT_EQ(textures.getRecord(65)->word[1], 1u);
  // Until index 1,023: the packets' state word holds 10 bits.
  u32 last = 0;
  // The values are all new, so each call takes a slot. The sixteenth block starts at 1 + 15 * 64 =
  // 961 and ends at 1,023, one record short of a full block.
  for (u64 i = 1000; i < 3000; ++i) {
    const u32 index = a.getIndex(record(i));
    if (!index) break;
    last = index;
  }
  EXPECT_EQ(last, 1023u);
  // The count includes the reserved record 0.
  EXPECT_EQ(textures.getUsed(), 1024u);
  EXPECT_FALSE(b.refill());
  // b had used one slot of its block at 65, but after the failed refill it hands out nothing more
  // from it. Index 0 is the failure value, which is why record 0 stays reserved.
  EXPECT_EQ(b.getIndex(record(5000)), 0u);
  EXPECT_EQ(textures.getRecord(1024), nullptr);
  EXPECT_EQ(textures.getRecord(0), nullptr);
  textures.reset();
  EXPECT_TRUE(b.refill());
  EXPECT_EQ(b.getBase(), 1u);
}

TEST_F(PrimTest, TheTagSortIsStableAndDescending) {
  struct Case {
    std::vector<u32> keys;
    std::vector<u32> order;  // recording positions, sorted
  } cases[] = {
      {{5, 9, 5, 1}, {1, 0, 2, 3}},
      {{}, {}},
      {{7}, {0}},
      {{1, 2, 3, 4, 5}, {4, 3, 2, 1, 0}},
      {{0x80000000u, 1, 0xffffffffu, 1, 0x80000000u}, {2, 0, 4, 1, 3}},  // unsigned
      {{3, 3, 3, 3, 3, 3, 3}, {0, 1, 2, 3, 4, 5, 6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys.size());
    std::vector<cPrimPacket> p(c.keys.size());
    std::vector<cPrimTag> keys(c.keys.size()), scratch(c.keys.size());
    // The recording position sits above bit 40, outside the 32-bit key. If the sort compared those
    // bits too, {5, 9, 5, 1} would come out as 3, 2, 1, 0 and not as 1, 0, 2, 3.
    for (u32 i = 0; i < keys.size(); ++i) keys[i] = cPrimTag{&p[i], u64(c.keys[i]) | (u64(i) << 40)};
    // The result is read through the returned pointer, without assuming which of the two arrays
    // holds it.
    const cPrimTag* sorted = nPrim::sortKeys(keys.data(), scratch.data(), u32(keys.size()));
    for (u32 i = 0; i < c.order.size(); ++i) EXPECT_EQ(sorted[i].packet, &p[c.order[i]]) << i;
  }
  // The recorder sorts its top level in place.
  ASSERT_EQ(addOne(5), 0u);
  ASSERT_EQ(prim.push(0), 0u);
  ASSERT_EQ(addOne(1), 0u);
  ASSERT_EQ(addOne(9), 0u);
  // Scratch space needs one tag for each packet on the top level, here the two recorded after the
  // push.
  cPrimTag scratch[2];
  prim.sortTags(scratch);
  EXPECT_EQ((tags[0].sort >> 12) & 0x7fff, 5u);  // below the top level: untouched
  EXPECT_EQ((tags[1].sort >> 12) & 0x7fff, 9u);
  EXPECT_EQ((tags[2].sort >> 12) & 0x7fff, 1u);
}

TEST_F(PrimTest, ASpritePacksItsVerticesAndOnePacket) {
  prim.mLayer = 5;
  prim.mTextureIndex = 0x2aa;
  prim.mPriorityBase = 0x123;
  const auto v = quad(1);
  // 0x7ffe is the highest key that is still taken literally, because 0x7fff asks for a computed
  // one.
  ASSERT_EQ(prim.addSprite(v.data(), 4, 0xffffffffull, -2, 0x7ffe, 200, true), 0u);
  ASSERT_EQ(prim.getList().getCount(), 1u);
  const cPrimPacket& p = (*tags[0].packet);
  // The low five bits are replaced by 3, bits 16 to 25 by the texture index, and bits 30 and 31
  // are cleared.
  EXPECT_EQ(p.state, (0xffffffffull & ~(0x1full | (0x3ffull << 16)) & ~0xC0000000ull) | 3 | (0x2aaull << 16));
  // The priority base fills the low 12 bits, the key starts at bit 12 and the layer at bit 27, so
  // the layer outweighs the key and the key outweighs the base.
  EXPECT_EQ(p.sort, (0x7ffeull << 12) | (5ull << 27) | 0x123);
  EXPECT_EQ(p.value1, 4u);
  EXPECT_EQ(p.value2, 6u);
  EXPECT_EQ(p.buffer, &prim.getBuffer());
  EXPECT_EQ(p.transform, nullptr);  // no transform bits in the state
  EXPECT_EQ(prim.getBuffer().mUsed, 4 * cPrim::SPRITE_VERTEX_SIZE);

  const u8* out = static_cast<const u8*>(p.data);
  for (u32 i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const u8* o = out + i * 32;
    f32 pos[3];
    u32 value;
    u64 uv, colour;
    std::memcpy(pos, o, 12);
    std::memcpy(&value, o + 12, 4);
    std::memcpy(&uv, o + 16, 8);
    std::memcpy(&colour, o + 24, 8);
    EXPECT_EQ(pos[0], f32(i));
    EXPECT_EQ(value, v[3].value);  // the last vertex's word on every vertex
    // Texture coordinates are fixed point with 4096 as one: 0.5 becomes 2048 and 0.25 becomes
    // 1024.
    EXPECT_EQ(uv & 0xffff, (i & 1) ? 2048u : 0u);
    EXPECT_EQ((uv >> 16) & 0xffff, 1024u);
    EXPECT_EQ((uv >> 32) & 0xffff, 0x7ffeu);
    EXPECT_EQ(uv >> 48, 0x100u + i);
    // Signed bytes of component x 127.5 (-127, 63, 127 clamped; 0, -63, 127),
    // the lighting byte between them, the draw group byte - 128 last.
    EXPECT_EQ(colour, 0x487fc100227f3f81ull);
  }
}

TEST_F(PrimTest, SpriteEdgeCasesReturnTheirCodes) {
  struct Case {
    const char* name;
    u8 flag;
    s32 key;
    u32 capacity;
    u32 result;
    u32 packets;
  } cases[] = {
      {"flag byte 0 draws nothing", 0, 100, 4, 0, 0},
      {"a negative key", 1, -1, 4, 14, 0},
      {"a key above the limit is cut", 1, 40000, 4, 0, 1},
      {"a full list", 1, 100, 0, 12, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Initialising the list again empties it and sets the capacity for this case.
    prim.getList().init(packets, tags, c.capacity);
    const auto v = quad(c.flag);
    EXPECT_EQ(prim.addSprite(v.data(), 4, 0, 0, c.key, 128, false), c.result);
    EXPECT_EQ(prim.getList().getCount(), c.packets);
    if (c.packets) {
      // The key is clamped, not masked: keeping the low 15 bits of 40000 would give 7232.
      EXPECT_EQ((tags[0].sort >> 12) & 0x7fff, cPrim::MAX_SORT_KEY);
      u64 colour;
      std::memcpy(&colour, static_cast<const u8*>(tags[0].packet->data) + 24, 8);
      EXPECT_EQ(colour, 0u);  // no colours asked for, alpha 128
    }
  }
}

TEST_F(PrimTest, SortKeysFollowTheViewDepthAndClampInFloat) {
  KxMatrix projection;
  projection.perspective(1.0f, 100.0f, 1.0f, 1.0f);
  draw.setViewProjection(KxMatrix::IDENTITY, projection, KxRect(0, 0, 16, 16), 1.0f);
  prim.bindDraw(&draw);  // the view is taken when the recorder is bound
  const f32 nan = std::nanf("");
  struct Case {
    u32 layer;
    f32 z;
    s32 key;
  } cases[] = {{5, -20000, 0x7fff}, {5, 5, 0x4000}, {8, -100, 0x4000 + 100}, {5, nan, 0x4000},
               {2, -100, 100},     {2, 5, 0},         {2, -1e30f, 32765},      {2, nan, 0}};
  // Depth is -z under the identity view. Layers 5 and 8 add 0x4000 to it, so -100 gives 0x4000 +
  // 100, and -20000 gives 36384, which is cut to 0x7fff. Layer 2 uses the bare depth up to 32765.
  // Points behind the camera and NaN count as depth 0.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.layer << " " << c.z);
    prim.mLayer = c.layer;
    EXPECT_EQ(prim.getSortKey(KxVector3(0, 0, c.z)), c.key);
  }
  const KxVector4 row(0, 0, -1, 0);
  // The row gives a depth of 10, and the scale of 2.5 makes it 25.
  EXPECT_EQ(nPrim::getDepthPriority(KxVector3(0, 0, -10), row, 2.5f), 25u);
  EXPECT_EQ(nPrim::getDepthPriority(KxVector3(0, 0, -1e6f), row, 1.0f), 32765u);
  EXPECT_EQ(nPrim::getDepthPriority(KxVector3(0, 0, 10), row, 1.0f), 0u);
  // 0x7fff asks for the computed key.
  prim.mLayer = 5;
  auto v = quad(1);
  // At the quad's usual depth of 10 the computed key would be small; this depth drives it to the
  // limit.
  for (auto& x : v) x.z = -20000;
  ASSERT_EQ(prim.addSprite(v.data(), 4, 0, 0, 0x7fff, 128, false), 0u);
  EXPECT_EQ((tags[0].sort >> 12) & 0x7fff, cPrim::MAX_SORT_KEY);
}

TEST_F(PrimTest, ModelPartPrioritiesStayInTheContextsBits) {
  struct Case {
    s32 offset;
    f32 depth;
    u32 priority;
  } cases[] = {
      {0, 0, 0x3fff000},           {0, 1, 0x3ffe000},  {0, 0x3fff, 0},   {0, 1e9f, 0},
      {0, std::nanf(""), 0x3fff000}, {0, -5, 0x3fff000}, {0x7fffffff, 0, 0x3fff000},  // clamped offset, 64-bit sum
      {-0x7fffffff - 1, 0, 0},     {0x1000, 2, 0x3fff000 - 0x1000},
  };
  prim.mPriorityBase = 0xabc;
  // One unit of depth lowers the priority by 0x1000, starting from 0x3fff000, and the offset is
  // added before clamping. Offset 0x1000 at depth 2 gives 0x3fff000 - 0x2000 + 0x1000. The low 12
  // bits remain free for the priority base.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.offset << " " << c.depth);
    prim.setDepthOffset(c.offset);
    EXPECT_EQ(prim.getModelPartPriority(c.depth), c.priority | 0xabc);
  }
  EXPECT_EQ(prim.getDepthOffset(), 0x1000);
  prim.setDepthOffset(0x7fffffff);
  EXPECT_EQ(prim.getDepthOffset(), cPrim::DEPTH_OFFSET_LIMIT);
}

TEST_F(PrimTest, BindingAndResetForgetTheLastModel) {
  // The recorder is tested here for the address it remembers, so a plain integer can stand for the
  // model.
  const int model = 0;
  prim.beginModel(&draw, 1, KxSphere{}, &model, nullptr, 5);
  EXPECT_EQ(prim.getLastModel(), &model);
  EXPECT_EQ(prim.getDepthOffset(), 5);
  // Binding the same context again still clears the model.
  prim.bindDraw(&draw);
  EXPECT_EQ(prim.getLastModel(), nullptr);
  prim.beginModel(&draw, 1, KxSphere{}, &model, nullptr, 5);
  prim.reset();
  EXPECT_EQ(prim.getLastModel(), nullptr);
  EXPECT_EQ(prim.getDraw(), nullptr);  // unbound
}

TEST_F(PrimTest, PacketsWithTransformBitsShareTheTransformUntilItChanges) {
  // Bit 61 is one of the state bits that make a packet carry the transform.
  const u64 state = 1ull << 61;
  const u8 bytes[24] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24};
  KxMatrix m = KxMatrix::IDENTITY;
  m.m[3][0] = 7.0f;
  prim.setTransform(m);
  ASSERT_EQ(prim.addPacket(bytes, 24, state | 0x1f, 4, 0x123456, 9, 10), 0u);
  ASSERT_EQ(prim.addPacket(bytes, 24, state, 5, 1, 0, 0), 0u);
  m.m[3][0] = 8.0f;
  prim.setTransform(m);
  ASSERT_EQ(prim.addPacket(bytes, 24, state, 5, 1, 0, 0), 0u);
  ASSERT_EQ(prim.addPacket(bytes, 24, 0, 5, 1, 0, 0), 0u);
  const cPrimPacket& first = (*tags[0].packet);
  EXPECT_EQ(first.state & 0x1f, 4u);
  // 0x123456 shifted by 12 is 0x123456000, of which 0x3456000 remains. Without the cut the upper
  // bits would spill into the layer.
  EXPECT_EQ(first.sort, (0x123456ull << 12) & ((1ull << 27) - 1));  // the key is cut to 27 bits
  EXPECT_EQ(first.value1, 0u);  // never more vertices than the bytes written
  EXPECT_EQ(first.value2, 10u);
  EXPECT_EQ(std::memcmp(first.data, bytes, 24), 0);
  ASSERT_NE(first.transform, nullptr);
  // Still 7 after the second setTransform, so packets refer to a stored copy and not to the
  // recorder's current matrix.
  EXPECT_EQ(static_cast<const KxMatrix*>(first.transform)->m[3][0], 7.0f);
  EXPECT_EQ((*tags[1].packet).transform, first.transform);
  ASSERT_NE((*tags[2].packet).transform, first.transform);
  EXPECT_EQ(static_cast<const KxMatrix*>((*tags[2].packet).transform)->m[3][0], 8.0f);
  EXPECT_EQ((*tags[3].packet).transform, nullptr);
}

}  // namespace
