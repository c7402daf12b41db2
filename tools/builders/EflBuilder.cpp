/*
 * Assembles effect list files from blocks held as byte images. Setters write at fixed offsets and
 * return the block so that calls chain, while append puts variable data after the fields and gives
 * back an offset for a field of the same block to store. EflBuilder::build reserves the entry
 * heads and joint table, places the blocks, then packs their offsets into those tables. The typed
 * blocks add named setters but no data members, so nothing is lost when an entry stores one as a
 * plain EflBlock.
 */
#include "tools/builders/EflBuilder.h"

#include <cstring>

#include "engine/effect/cEffectJoint.h"
#include "tools/builders/ModBuilder.h"

namespace kxtest {

using namespace nEffectList;

namespace {

// Never shrinks, so a write inside the block leaves its size and the bytes around it alone.
void grow(std::vector<u8>& b, u64 end) {
  if (b.size() < end) b.resize(end, 0);
}

// Pads with zeros up to the alignment before appending: at size 18 with alignment 4 the bytes
// start at 20. The source must not be p itself, as p may reallocate.
u32 placeAligned(std::vector<u8>& p, const std::vector<u8>& bytes, u32 alignment) {
  grow(p, (p.size() + alignment - 1) / alignment * alignment);
  const u32 at = u32(p.size());
  p.insert(p.end(), bytes.begin(), bytes.end());
  return at;
}

}  // namespace

// The end is summed in u64, so an offset near the u32 limit cannot wrap to a small size and skip
// the growth.
EflBlock& EflBlock::u8at(u32 at, u8 v) {
  grow(bytes, u64(at) + 1);
  put8(bytes, at, v);
  return *this;
}

EflBlock& EflBlock::u16at(u32 at, u16 v) {
  grow(bytes, u64(at) + 2);
  put16(bytes, at, v);
  return *this;
}

EflBlock& EflBlock::u32at(u32 at, u32 v) {
  grow(bytes, u64(at) + 4);
  put32(bytes, at, v);
  return *this;
}

EflBlock& EflBlock::f32at(u32 at, f32 v) {
  grow(bytes, u64(at) + 4);
  putF32(bytes, at, v);
  return *this;
}

// Clears the whole field first, so a shorter path leaves nothing of an earlier, longer one behind.
// A path beyond PATH_SIZE bytes is cut.
EflBlock& EflBlock::path(u32 at, const std::string& p) {
  grow(bytes, u64(at) + cResource::PATH_SIZE);
  std::memset(bytes.data() + at, 0, cResource::PATH_SIZE);
  std::memcpy(bytes.data() + at, p.data(), p.size() < cResource::PATH_SIZE ? p.size() : cResource::PATH_SIZE);
  return *this;
}

EflBlock& EflBlock::raw(u32 at, const std::vector<u8>& b) {
  grow(bytes, u64(at) + b.size());
  std::memcpy(bytes.data() + at, b.data(), b.size());
  return *this;
}

// The offset counts from the start of this block, not of the payload. Since build places blocks on
// 16-byte boundaries, the 4-byte alignment holds in the payload too.
u32 EflBlock::append(const std::vector<u8>& b) { return placeAligned(bytes, b, 4); }

u32 EflBlock::appendPath(const std::string& p) {
  const u32 at = append(std::vector<u8>(cResource::PATH_SIZE, 0));
  path(at, p);
  return at;
}

EflBlock EflBlock::draw(const std::string& anim, const std::string& tex0, const std::string& tex1,
                        const std::string& tex2) {
  EflBlock b(DRAW_BLOCK_SIZE);
  const std::string* tex[3] = {&tex0, &tex1, &tex2};
  for (u32 s = 0; s < 3; ++s)
    if (!tex[s]->empty()) b.path(DRAW_TEXTURE_PATH[s], *tex[s]);
  if (!anim.empty()) b.path(DRAW_ANIM_PATH, anim);
  return b;
}

EflBlock EflBlock::emitter(u32 group, u32 material, const std::string& strip) {
  EflBlock b(EMITTER_STRIP_OFFSET + 4);
  b.u32at(EMITTER_GROUP, group).u32at(EMITTER_MATERIAL, material);
  // The argument is evaluated before u16at runs, so the path is already appended when its offset
  // is stored. The field has 16 bits, which limits the offset to 65535.
  if (!strip.empty()) b.u16at(EMITTER_STRIP_OFFSET, u16(b.appendPath(strip)));
  return b;
}

EflBlock EflBlock::motion(const std::string& strip, const std::string& child0, const std::string& child1) {
  EflBlock b(MOTION_STRIP_PATH + cResource::PATH_SIZE);
  if (!strip.empty()) b.path(MOTION_STRIP_PATH, strip);
  if (!child0.empty() || !child1.empty()) {
    const u32 record = b.append(std::vector<u8>(32, 0));
    // The record's offset goes in the upper half of the word and the lower half becomes 0.
    b.u32at(MOTION_CHILD_WORD, record << 16);
    const std::string* child[2] = {&child0, &child1};
    // Child path offsets count from the record, not the block. With the record at 192, the first
    // path lands at 224 and is stored as 32, the second at 288 and is stored as 96. An empty child
    // keeps offset 0.
    for (u32 k = 0; k < 2; ++k)
      if (!child[k]->empty()) b.u16at(record + CHILD_LIST_PATH_OFFSET[k], u16(b.appendPath(*child[k]) - record));
  }
  return b;
}

EflBlock EflBlock::linked(const std::string& path, u32 flags) {
  EflBlock b(16);
  b.u8at(LINKED_FLAGS, u8(flags));
  const u32 child = b.append(std::vector<u8>(CHILD_RECORD_SIZE, 0));
  b.u16at(LINKED_CHILD_OFFSET, u16(child));
  b.path(child + CHILD_PATH, path);
  // All ones rather than 0, because 0 would be a valid entry index.
  b.u32at(child + CHILD_ENTRY, ~0u);
  return b;
}

EflBlock EflBlock::plainJoint(u16 wait) {
  namespace R = nEffectJointRecord;
  EflBlock j(R::SIZE);
  for (u32 a = 0; a < 3; ++a) j.f32at(R::SCALE + a * 8, 1.0f);
  // The rotation's first three floats stay 0 and the fourth becomes 1, the identity quaternion.
  // Both parent fields need all ones, since a zeroed field would read as joint 0.
  j.u32at(R::PARENT, ~0u).f32at(R::ROTATION + 12, 1.0f).u32at(R::SECOND_PARENT, ~0u).u32at(R::WAIT, wait);
  return j;
}

// Works in two passes because the tables at the front hold offsets of blocks placed behind them.
// Each call resets the recorded offsets, so the accessors describe the latest build.
std::vector<u8> EflBuilder::build() {
  std::vector<u8> p(entries.size() * ENTRY_SIZE + joints.size() * JOINT_OFFSET_SIZE, 0);
  // Offset 0 names nothing: the first block comes after it even without tables.
  grow(p, 16);
  // Returns 0 for an absent block. An empty one still gets four zero bytes, so that it has an
  // offset of its own.
  auto place = [&](const std::optional<EflBlock>& b) -> u32 {
    return b ? placeAligned(p, b->bytes.empty() ? std::vector<u8>(4, 0) : b->bytes, 16) : 0;
  };
  mBlocks.assign(entries.size(), {});
  for (size_t i = 0; i < entries.size(); ++i) {
    const EflEntry& e = entries[i];
    // The braced list is evaluated left to right, which fixes the order of the blocks in the
    // payload and matches the Block enum used as index.
    mBlocks[i] = {place(e.emitter), place(e.draw), place(e.lifeBlock), place(e.motion)};
  }
  mJoints.clear();
  for (const auto& j : joints) mJoints.push_back(place(j));
  mUnit[0] = place(unitEmitter);
  mUnit[1] = place(unitMotion);
  mUnit[2] = place(unitJoint);
  mUnit[3] = place(linkedRecord);
  p.resize(p.size() + tailBytes, 0);
  for (size_t i = 0; i < entries.size(); ++i) {
    const EflEntry& e = entries[i];
    const auto& o = mBlocks[i];
    // The masks keep a large offset from spilling into the neighbouring field. Joint 1, emitter
    // block at 0x40, type 2 and draw block at 0x90 pack to 0x0000900200004001.
    const u64 w0 = u64(e.joint) | u64(o[EMITTER] & BLOCK_OFFSET_MASK) << 8 | u64(e.type) << 32 |
                   u64(o[DRAW] & BLOCK_OFFSET_MASK) << 40;
    // Four-bit fields share their bytes in pairs: emission 1 and life 1 give a low byte of 0x11.
    // Values above 15 lose their upper bits.
    const u64 w1 = u64(e.emission & 0xf) | u64(e.life & 0xf) << 4 | u64(o[LIFE] & BLOCK_OFFSET_MASK) << 8 |
                   u64(e.updateMode & 0xf) << 32 | u64(e.lite & 0xf) << 36 | u64(o[MOTION] & BLOCK_OFFSET_MASK) << 40;
    put64(p, entryOffset(u32(i)), w0);
    put64(p, entryOffset(u32(i)) + 8, w1);
  }
  // jointTableOffset uses the current entry count, so it fits the built file only while entries is
  // unchanged.
  for (size_t j = 0; j < joints.size(); ++j) put32(p, jointTableOffset() + j * JOINT_OFFSET_SIZE, mJoints[j]);

  std::vector<u8> file(HEADER_SIZE, 0);
  put32(file, H_MAGIC, magic);
  put32(file, H_VERSION, version);
  put32(file, H_PAYLOAD_SIZE, payloadSizeField.value_or(u32(p.size())));
  putF32(file, H_BASE_FPS, baseFps);
  put16(file, H_LIST_NUM, listNumField.value_or(u16(entries.size())));
  put16(file, H_JOINT_NUM, jointNumField.value_or(u16(joints.size())));
  // Three four-bit fields: generator type 2, move type 3 and joint share 1 give 0x132.
  put32(file, H_FLAGS, (unitGeneratorType & 0xf) | (unitMoveType & 0xf) << 4 | (jointShare & 0xf) << 8);
  put32(file, H_UNIT_EMITTER, mUnit[0]);
  put32(file, H_UNIT_MOTION, mUnit[1]);
  put32(file, H_UNIT_JOINT, mUnit[2]);
  put32(file, H_LINKED, mUnit[3]);
  file.insert(file.end(), p.begin(), p.end());
  return file;
}

}  // namespace kxtest

namespace kxtest {

namespace {
// The generator blocks' field offsets, as the generators read them.
namespace E {
// SEEDS to CHILD leaves room for eight 4-byte slots. CULLING is the last field, two bytes ending
// at SIZE, so appended records start at 192 or later.
constexpr u32 FLAGS = 8, CAPACITY = 12, SEED_NUM = 15, SEEDS = 16, CHILD = 48, BASE_SCALE = 64, COUNT = 72, BURSTS = 76,
              BURST_LENGTH = 80, INTERVAL = 84, BURST_GROWTH = 88, INTERVAL_GROWTH = 92, SHAPE_TYPE = 120,
              DIRECTION_MODE = 121, SERIAL = 122, PATH_INTERPOLATION = 123, SHAPE_SCALE = 136, RING = 160,
              CULLING_KIND = 162, EMIT_FLOAT = 176, COUNT_TRACK = 180, SHAPE_TRACK = 182, CULLING = 190, SIZE = 192;
}
namespace D {
constexpr u32 PASS = 0, LAYER = 1, BLOCK_FLAGS = 2, DRAW_FLAGS = 4, LIGHT = 8, PUSH = 16, PRIORITY = 20, GROUP = 22,
              NIBBLE = 24, OWNERSHIP = 26, SWITCH = 27, VALUE = 32, FADE = 62;
}
namespace M {
// VARIANT is the top byte of the little-endian word at FLAGS, so a write of the full word covers
// it too.
constexpr u32 FLAGS = 0, VARIANT = 3, WORD = 4, WORK = 80, START = 112, PATH = 120, SUBDIVISIONS = 124, SIZE = 208;
}
// Base in the low half, range in the high half: 10 and 5 give 0x0005000A.
u32 rangeWord(u16 base, u16 range) { return u32(base) | u32(range) << 16; }
}  // namespace

EflEmitterBlock::EflEmitterBlock() : EflBlock(E::SIZE) { masks(~0u, ~0u); }
EflEmitterBlock& EflEmitterBlock::masks(u32 group, u32 material) {
  u32at(EMITTER_GROUP, group).u32at(EMITTER_MATERIAL, material);
  return *this;
}
// The base setter returns this same object as an EflBlock, so the cast back is valid and lets the
// typed calls chain.
EflEmitterBlock& EflEmitterBlock::flags(u32 f) { return static_cast<EflEmitterBlock&>(u32at(E::FLAGS, f)); }
EflEmitterBlock& EflEmitterBlock::capacity(u16 n) { return static_cast<EflEmitterBlock&>(u16at(E::CAPACITY, n)); }
EflEmitterBlock& EflEmitterBlock::seeds(u8 count, const std::vector<s32>& slots) {
  u8at(E::SEED_NUM, count);
  // The count byte is written as given, whatever the number of slots. A ninth slot would land at
  // 48, on the CHILD word, so the loop stops at eight.
  for (size_t i = 0; i < slots.size() && i < 8; ++i) u32at(E::SEEDS + 4 * u32(i), u32(slots[i]));
  return *this;
}
EflEmitterBlock& EflEmitterBlock::childWord(u32 axisType, u32 lodKind) {
  return static_cast<EflEmitterBlock&>(u32at(E::CHILD, (axisType & 0xf) | (lodKind & 0xf) << 4));
}
EflEmitterBlock& EflEmitterBlock::baseScale(f32 base, f32 range) {
  return static_cast<EflEmitterBlock&>(f32at(E::BASE_SCALE, base).f32at(E::BASE_SCALE + 4, range));
}
EflEmitterBlock& EflEmitterBlock::countRange(u16 base, u16 range) {
  return static_cast<EflEmitterBlock&>(u32at(E::COUNT, rangeWord(base, range)));
}
EflEmitterBlock& EflEmitterBlock::bursts(u16 base, u16 range) {
  return static_cast<EflEmitterBlock&>(u32at(E::BURSTS, rangeWord(base, range)));
}
EflEmitterBlock& EflEmitterBlock::burstLength(u16 base, u16 range) {
  return static_cast<EflEmitterBlock&>(u32at(E::BURST_LENGTH, rangeWord(base, range)));
}
EflEmitterBlock& EflEmitterBlock::interval(u16 base, u16 range) {
  return static_cast<EflEmitterBlock&>(u32at(E::INTERVAL, rangeWord(base, range)));
}
EflEmitterBlock& EflEmitterBlock::growth(f32 burst, f32 interval) {
  return static_cast<EflEmitterBlock&>(f32at(E::BURST_GROWTH, burst).f32at(E::INTERVAL_GROWTH, interval));
}
EflEmitterBlock& EflEmitterBlock::shape(u8 type, u8 directionMode, u16 ringDivision) {
  return static_cast<EflEmitterBlock&>(u8at(E::SHAPE_TYPE, type).u8at(E::DIRECTION_MODE, directionMode).u16at(E::RING, ringDivision));
}
EflEmitterBlock& EflEmitterBlock::shapeScale(u32 axis, f32 base, f32 range) {
  // The axis wraps, so 3 writes axis 0 again. Axis 2 takes bytes 152 to 159 and ends just before
  // RING.
  const u32 at = E::SHAPE_SCALE + 8 * (axis % 3);
  return static_cast<EflEmitterBlock&>(f32at(at, base).f32at(at + 4, range));
}
EflEmitterBlock& EflEmitterBlock::emitFloat(f32 v) { return static_cast<EflEmitterBlock&>(f32at(E::EMIT_FLOAT, v)); }
EflEmitterBlock& EflEmitterBlock::serialByEmission(bool on) {
  return static_cast<EflEmitterBlock&>(u8at(E::SERIAL, on ? 1 : 0));
}
EflEmitterBlock& EflEmitterBlock::pathInterpolation(u8 mode) {
  return static_cast<EflEmitterBlock&>(u8at(E::PATH_INTERPOLATION, mode));
}
// The kind is written even without a record; the CULLING offset then keeps its earlier value, 0 in
// a new block.
EflEmitterBlock& EflEmitterBlock::culling(u32 kind, const KxVector3& lo, const KxVector3& hi, f32 radius, f32 distSq,
                                          bool record) {
  u16at(E::CULLING_KIND, u16(kind & 0xf));
  if (!record) return *this;
  std::vector<u8> r(40, 0);
  // Each corner is padded to four floats, which puts the radius at byte 32 and the squared
  // distance at 36.
  const f32 values[10] = {lo.x, lo.y, lo.z, 0, hi.x, hi.y, hi.z, 0, radius, distSq};
  for (u32 k = 0; k < 10; ++k) putF32(r, 4 * k, values[k]);
  const u32 at = append(r);
  u16at(E::CULLING, u16(at));
  return *this;
}
EflEmitterBlock& EflEmitterBlock::countTrack(const KeyTrackWriter& t) {
  // A second call appends another track and redirects the field to it; the first track's bytes
  // stay in the block, unreferenced.
  return static_cast<EflEmitterBlock&>(u16at(E::COUNT_TRACK, u16(append(t.build()))));
}
EflEmitterBlock& EflEmitterBlock::shapeTrack(const KeyTrackWriter& t) {
  return static_cast<EflEmitterBlock&>(u16at(E::SHAPE_TRACK, u16(append(t.build()))));
}

EflDrawBlock::EflDrawBlock() : EflBlock(DRAW_BLOCK_SIZE) {}
EflDrawBlock& EflDrawBlock::passMask(u8 mask) { return static_cast<EflDrawBlock&>(u8at(D::PASS, mask)); }
EflDrawBlock& EflDrawBlock::layerCode(u8 code) { return static_cast<EflDrawBlock&>(u8at(D::LAYER, code)); }
EflDrawBlock& EflDrawBlock::blockFlags(u8 flags) { return static_cast<EflDrawBlock&>(u8at(D::BLOCK_FLAGS, flags)); }
EflDrawBlock& EflDrawBlock::drawFlags(u32 flags) { return static_cast<EflDrawBlock&>(u32at(D::DRAW_FLAGS, flags)); }
EflDrawBlock& EflDrawBlock::lightValue(u32 v) { return static_cast<EflDrawBlock&>(u32at(D::LIGHT, v)); }
EflDrawBlock& EflDrawBlock::sortPush(f32 distance) { return static_cast<EflDrawBlock&>(f32at(D::PUSH, distance)); }
EflDrawBlock& EflDrawBlock::fixedPriority(u16 p) { return static_cast<EflDrawBlock&>(u16at(D::PRIORITY, p)); }
EflDrawBlock& EflDrawBlock::drawGroup(u8 base, u8 randomCount) {
  return static_cast<EflDrawBlock&>(u8at(D::GROUP, base).u8at(D::GROUP + 1, randomCount));
}
EflDrawBlock& EflDrawBlock::drawNibble(u8 n) { return static_cast<EflDrawBlock&>(u8at(D::NIBBLE, n & 0xf)); }
EflDrawBlock& EflDrawBlock::ownership(u8 bits) { return static_cast<EflDrawBlock&>(u8at(D::OWNERSHIP, bits)); }
EflDrawBlock& EflDrawBlock::switchByte(u8 v) { return static_cast<EflDrawBlock&>(u8at(D::SWITCH, v)); }
EflDrawBlock& EflDrawBlock::drawValue(f32 v, u32 word) {
  return static_cast<EflDrawBlock&>(f32at(D::VALUE, v).u32at(D::VALUE + 4, word));
}
EflDrawBlock& EflDrawBlock::fadeRecord(u32 axis, u32 order, const KxVector3& angles, u32 flags) {
  std::vector<u8> r(48, 0);
  // Bits 8 to 15 of flags are cleared to make room for the two codes: axis 2 and order 1 give
  // 0x1200. The bytes after the angles stay 0.
  put32(r, 0, (flags & ~0xff00u) | (axis & 0xf) << 8 | (order & 0xf) << 12);
  putF32(r, 4, angles.x);
  putF32(r, 8, angles.y);
  putF32(r, 12, angles.z);
  const u32 at = append(r);
  return static_cast<EflDrawBlock&>(u16at(D::FADE, u16(at)));
}

EflLifeBlock::EflLifeBlock() : EflBlock(48) {}
EflLifeBlock& EflLifeBlock::phases(u32 fadeIn, u32 keep, u32 fadeOut) {
  return static_cast<EflLifeBlock&>(u32at(0, fadeIn).u32at(4, keep).u32at(8, fadeOut));
}
EflLifeBlock& EflLifeBlock::holdInKeep(bool on) {
  // Reads the stored half word back so that just bit 0 changes and the other bits survive.
  const u16 v = u16(bytes[12] | bytes[13] << 8);
  return static_cast<EflLifeBlock&>(u16at(12, u16(on ? v | 1 : v & ~1)));
}
EflLifeBlock& EflLifeBlock::keepLoops(u16 n) { return static_cast<EflLifeBlock&>(u16at(14, n)); }

EflMotionBlock::EflMotionBlock() : EflBlock(M::SIZE) {}
// Saves the variant byte around the word write, so flags and trackless can be called in either
// order. The top byte of f is therefore dropped.
EflMotionBlock& EflMotionBlock::flags(u32 f) {
  const u8 variant = bytes[M::VARIANT];
  u32at(M::FLAGS, f);
  return static_cast<EflMotionBlock&>(u8at(M::VARIANT, variant));
}
EflMotionBlock& EflMotionBlock::trackless(bool on) {
  return static_cast<EflMotionBlock&>(u8at(M::VARIANT, u8(on ? bytes[M::VARIANT] | 1 : bytes[M::VARIANT] & ~1)));
}
EflMotionBlock& EflMotionBlock::direction(u32 axis, u32 order, u8 forceChannel) {
  // The upper half holds the collision record's offset and is kept, so direction and collision can
  // come in either order. With that record at 208, force channel 3, axis 1 and order 2 give
  // 0x00D02103.
  const u32 keep = (bytes[M::WORD + 2] | bytes[M::WORD + 3] << 8) << 16;
  return static_cast<EflMotionBlock&>(u32at(M::WORD, keep | forceChannel | (axis & 0xf) << 8 | (order & 0xf) << 12));
}
EflMotionBlock& EflMotionBlock::collision(f32 floor) {
  std::vector<u8> r(40, 0);
  putF32(r, 32, floor);
  const u32 at = append(r);
  return static_cast<EflMotionBlock&>(u16at(M::WORD + 2, u16(at)));
}
EflMotionBlock& EflMotionBlock::workValue(u32 k, f32 base, f32 range) {
  // Masking k to 0-3 keeps the last pair at bytes 104 to 111, just before START.
  const u32 at = M::WORK + 8 * (k & 3);
  return static_cast<EflMotionBlock&>(f32at(at, base).f32at(at + 4, range));
}
EflMotionBlock& EflMotionBlock::start(u32 word) { return static_cast<EflMotionBlock&>(u32at(M::START, word)); }
EflMotionBlock& EflMotionBlock::path(u32 kind, bool closed, bool skinned, u16 part, u32 subdivisions) {
  // Kind 1, closed, not skinned and part 2 give 0x00020801.
  const u32 w = (kind & 0xff) | (closed ? 1u << 11 : 0) | (skinned ? 1u << 14 : 0) | u32(part) << 16;
  return static_cast<EflMotionBlock&>(u32at(M::PATH, w).u32at(M::SUBDIVISIONS, subdivisions));
}
// Shares its byte with the kind that path writes, so whichever of the two is called last wins.
EflMotionBlock& EflMotionBlock::chainPoints(u8 n) { return static_cast<EflMotionBlock&>(u8at(M::PATH, n)); }

}  // namespace kxtest
