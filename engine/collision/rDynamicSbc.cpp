/*
 * Loads and saves a skinned collision mesh as a set of flat arrays, a fixed-size joint map and a
 * table of triangle groups. load() checks the header and the total of the fixed-size blocks, then
 * takes the blocks in file order, testing triangle vertices, map slots and group triangles as they
 * arrive. Memory comes from two category allocators and the class block allocator, and clear()
 * must return each array to the one it came from. save() writes the same order back.
 */
#include "engine/collision/rDynamicSbc.h"

#include <cstring>

#include "engine/core/KxMemoryRoot.h"
#include "engine/core/KxStream.h"
#include "engine/core/KxStreamReader.h"
#include "engine/core/KxStreamWriter.h"

KX_DEFINE_DTI(rDynamicSbc, cResource, 0);

using namespace nDynamicSbc;

namespace {

// Gives null both for a missing allocator and for a size of 0, so callers must handle empty blocks
// themselves.
void* categoryAlloc(u32 category, u64 size) {
  KxAllocator* a = kxGetCategoryAllocator(category);
  return a && size ? a->allocateWithId(size, 16, rDynamicSbc::DTI.getId()) : nullptr;
}

// The category must be the one used for the allocation, as the block is handed back to that
// category's allocator.
void categoryFree(u32 category, void* p) {
  if (!p) return;
  if (KxAllocator* a = kxGetCategoryAllocator(category)) a->free(p);
}

u64 bytesLeft(KxStreamReader& reader) {
  const KxStream* s = reader.getStream();
  const u64 size = s ? s->getSize() : 0, at = reader.getPosition();
  return at < size ? size - at : 0;
}

// Allocates `bytes` into *out and reads them; a count of 0 leaves null.
template <class T>
bool take(KxStreamReader& reader, T** out, u64 bytes, u32 category) {
  // A category of ~0u selects the class block allocator instead of a category one.
  if (bytes == 0) return true;
  *out = static_cast<T*>(category == ~0u ? kxClassBlockAlloc(rDynamicSbc::DTI, bytes) : categoryAlloc(category, bytes));
  // The pointer is already stored in the caller's member when the read fails, so clear() can free
  // it.
  return *out && reader.readAll(*out, bytes);
}

}  // namespace

rDynamicSbc::rDynamicSbc() {
  addAttr(ATTR_SAVABLE | ATTR_NATIVE);
  std::memset(mJointMap, UNUSED_JOINT, sizeof mJointMap);
}

rDynamicSbc::~rDynamicSbc() { clear(); }

void rDynamicSbc::clear() {
  categoryFree(KX_CATEGORY_RESOURCE, mpVertexJoint);
  kxClassBlockFree(DTI, mpVertexPos);
  kxClassBlockFree(DTI, mpVertexWeight);
  categoryFree(KX_CATEGORY_RESOURCE, mpTriangle);
  categoryFree(KX_CATEGORY_RESOURCE, mpJoint);
  categoryFree(KX_CATEGORY_COLLISION, mpRecord32);
  // The triangle lists hang off the group table, so they are freed before the table itself.
  for (u32 i = 0; i < mGroupNum; ++i) kxClassBlockFree(DTI, mpGroup[i].pTriangle);
  categoryFree(KX_CATEGORY_RESOURCE, mpGroup);
  mpVertexJoint = nullptr;
  mpVertexPos = mpVertexWeight = nullptr;
  mpTriangle = nullptr;
  mpJoint = nullptr;
  mpRecord32 = nullptr;
  mpGroup = nullptr;
  mVertexNum = mTriangleNum = mJointNum = mRecordNum32 = mGroupNum = 0;
  // Empty is as constructed: a half-read map from a failed load goes too.
  std::memset(mJointMap, UNUSED_JOINT, sizeof mJointMap);
}

bool rDynamicSbc::load(KxStream* stream) {
  clear();
  if (!stream || !stream->isReadable()) return false;
  KxStreamReader reader(stream, 4096);
  u32 head[HEADER_SIZE / 4];
  if (!reader.readAll(head, HEADER_SIZE)) return false;
  if (head[H_MAGIC / 4] != MAGIC || head[H_VERSION / 4] != VERSION) return false;
  const u32 v = head[H_VERTEX_NUM / 4], t = head[H_TRIANGLE_NUM / 4], j = head[H_JOINT_NUM / 4],
            r = head[H_RECORD_NUM / 4], g = head[H_GROUP_NUM / 4];
  const u64 fixed = u64(v) * VERTEX_SIZE + u64(t) * TRIANGLE_SIZE + u64(j) * JOINT_SIZE + u64(r) * RECORD_SIZE +
                    JOINT_MAP_SIZE + u64(g) * GROUP_HEAD_SIZE;
  // Group lists are not counted yet. For 3 vertices, 1 triangle, 1 joint, no records and 1 group,
  // the total is 108 + 8 + 80 + 0 + 256 + 8 = 460 bytes.
  if (fixed > bytesLeft(reader)) return false;
  auto fail = [this] {
    clear();
    return false;
  };
  // Each count is set with its array, so a failure part way frees what was taken.
  mVertexNum = v;
  if (!take(reader, &mpVertexJoint, u64(v) * VERTEX_JOINT_SIZE, KX_CATEGORY_RESOURCE) ||
      !take(reader, &mpVertexPos, u64(v) * VERTEX_POS_SIZE, ~0u) ||
      !take(reader, &mpVertexWeight, u64(v) * VERTEX_WEIGHT_SIZE, ~0u))
    return fail();
  mTriangleNum = t;
  if (!take(reader, &mpTriangle, u64(t) * TRIANGLE_SIZE, KX_CATEGORY_RESOURCE)) return fail();
  for (u32 i = 0; i < t; ++i)
    for (u16 n : mpTriangle[i].vertex)
      if (n >= v) return fail();
  mJointNum = j;
  if (!take(reader, &mpJoint, u64(j) * JOINT_SIZE, KX_CATEGORY_RESOURCE)) return fail();
  mRecordNum32 = r;
  if (!take(reader, &mpRecord32, u64(r) * RECORD_SIZE, KX_CATEGORY_COLLISION)) return fail();
  if (!reader.readAll(mJointMap, JOINT_MAP_SIZE)) return fail();
  // 255 marks an unused entry, so a map entry can name slots 0 to 254 at most, and only those
  // below the joint count.
  for (u8 slot : mJointMap)
    if (slot != UNUSED_JOINT && slot >= j) return fail();
  if (g) {
    mpGroup = static_cast<Group*>(categoryAlloc(KX_CATEGORY_RESOURCE, u64(g) * sizeof(Group)));
    if (!mpGroup) return fail();
    // clear() walks all mGroupNum groups, so lists not read yet must be null if a later group
    // fails.
    std::memset(mpGroup, 0, u64(g) * sizeof(Group));
    mGroupNum = g;
  }
  for (u32 i = 0; i < g; ++i) {
    Group& group = mpGroup[i];
    u32 gh[GROUP_HEAD_SIZE / 4];
    if (!reader.readAll(gh, GROUP_HEAD_SIZE)) return fail();
    // With 3 groups, a first group of 10 triangles needs 40 bytes for its list plus 16 for the two
    // heads after it, 56 in all.
    const u32 n = gh[1];
    // The heads of the groups still to come are part of what must remain.
    if (u64(n) * 4 + u64(g - 1 - i) * GROUP_HEAD_SIZE > bytesLeft(reader)) return fail();
    group.word = gh[0];
    if (!take(reader, &group.pTriangle, u64(n) * 4, ~0u)) return fail();
    group.triangleNum = n;
    for (u32 k = 0; k < n; ++k)
      if (group.pTriangle[k] >= t) return fail();
  }
  return true;
}

// The constants can be written directly because load() accepts no other magic or version. An empty
// mesh is still written, as the 28-byte header and the 256-byte joint map.
bool rDynamicSbc::save(KxStream* stream) {
  if (!stream || !stream->isWritable()) return false;
  KxStreamWriter w(stream, 4096, 4096);
  w.writeU32(MAGIC);
  w.writeU32(VERSION);
  w.writeU32(mVertexNum);
  w.writeU32(mTriangleNum);
  w.writeU32(mJointNum);
  w.writeU32(mRecordNum32);
  w.writeU32(mGroupNum);
  // Every block fits in a loaded file, whose size is a u32.
  auto block = [&w](const void* p, u64 bytes) {
    if (bytes) w.write(p, u32(bytes));
  };
  block(mpVertexJoint, u64(mVertexNum) * VERTEX_JOINT_SIZE);
  block(mpVertexPos, u64(mVertexNum) * VERTEX_POS_SIZE);
  block(mpVertexWeight, u64(mVertexNum) * VERTEX_WEIGHT_SIZE);
  block(mpTriangle, u64(mTriangleNum) * TRIANGLE_SIZE);
  block(mpJoint, u64(mJointNum) * JOINT_SIZE);
  block(mpRecord32, u64(mRecordNum32) * RECORD_SIZE);
  block(mJointMap, JOINT_MAP_SIZE);
  // Each list directly follows its own head, as load() expects, instead of all heads coming first.
  for (u32 i = 0; i < mGroupNum; ++i) {
    w.writeU32(mpGroup[i].word);
    w.writeU32(mpGroup[i].triangleNum);
    block(mpGroup[i].pTriangle, u64(mpGroup[i].triangleNum) * 4);
  }
  w.flush();
  return !w.isFailed();
}
