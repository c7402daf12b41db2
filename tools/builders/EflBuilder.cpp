#include "tools/builders/EflBuilder.h"

#include <cstring>

#include "tools/builders/ModBuilder.h"

namespace kxtest {

using namespace nEffectList;

namespace {

void grow(std::vector<u8>& b, u64 end) {
  if (b.size() < end) b.resize(end, 0);
}

u32 placeAligned(std::vector<u8>& p, const std::vector<u8>& bytes, u32 alignment) {
  grow(p, (p.size() + alignment - 1) / alignment * alignment);
  const u32 at = u32(p.size());
  p.insert(p.end(), bytes.begin(), bytes.end());
  return at;
}

}  // namespace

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
  if (!strip.empty()) b.u16at(EMITTER_STRIP_OFFSET, u16(b.appendPath(strip)));
  return b;
}

EflBlock EflBlock::motion(const std::string& strip, const std::string& child0, const std::string& child1) {
  EflBlock b(MOTION_STRIP_PATH + cResource::PATH_SIZE);
  if (!strip.empty()) b.path(MOTION_STRIP_PATH, strip);
  if (!child0.empty() || !child1.empty()) {
    const u32 record = b.append(std::vector<u8>(32, 0));
    b.u32at(MOTION_CHILD_WORD, record << 16);
    const std::string* child[2] = {&child0, &child1};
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
  b.u32at(child + CHILD_ENTRY, ~0u);
  return b;
}

std::vector<u8> EflBuilder::build() {
  std::vector<u8> p(entries.size() * ENTRY_SIZE + joints.size() * JOINT_OFFSET_SIZE, 0);
  // Offset 0 names nothing: the first block comes after it even without tables.
  grow(p, 16);
  auto place = [&](const std::optional<EflBlock>& b) -> u32 {
    return b ? placeAligned(p, b->bytes.empty() ? std::vector<u8>(4, 0) : b->bytes, 16) : 0;
  };
  mBlocks.assign(entries.size(), {});
  for (size_t i = 0; i < entries.size(); ++i) {
    const EflEntry& e = entries[i];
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
    const u64 w0 = u64(e.joint) | u64(o[EMITTER] & BLOCK_OFFSET_MASK) << 8 | u64(e.type) << 32 |
                   u64(o[DRAW] & BLOCK_OFFSET_MASK) << 40;
    const u64 w1 = u64(e.emission & 0xf) | u64(e.life & 0xf) << 4 | u64(o[LIFE] & BLOCK_OFFSET_MASK) << 8 |
                   u64(e.updateMode & 0xf) << 32 | u64(e.lite & 0xf) << 36 | u64(o[MOTION] & BLOCK_OFFSET_MASK) << 40;
    put64(p, entryOffset(u32(i)), w0);
    put64(p, entryOffset(u32(i)) + 8, w1);
  }
  for (size_t j = 0; j < joints.size(); ++j) put32(p, jointTableOffset() + j * JOINT_OFFSET_SIZE, mJoints[j]);

  std::vector<u8> file(HEADER_SIZE, 0);
  put32(file, H_MAGIC, magic);
  put32(file, H_VERSION, version);
  put32(file, H_PAYLOAD_SIZE, payloadSizeField.value_or(u32(p.size())));
  putF32(file, H_BASE_FPS, baseFps);
  put16(file, H_LIST_NUM, listNumField.value_or(u16(entries.size())));
  put16(file, H_JOINT_NUM, jointNumField.value_or(u16(joints.size())));
  put32(file, H_FLAGS, (unitGeneratorType & 0xf) | (unitMoveType & 0xf) << 4 | (jointShare & 0xf) << 8);
  put32(file, H_UNIT_EMITTER, mUnit[0]);
  put32(file, H_UNIT_MOTION, mUnit[1]);
  put32(file, H_UNIT_JOINT, mUnit[2]);
  put32(file, H_LINKED, mUnit[3]);
  file.insert(file.end(), p.begin(), p.end());
  return file;
}

}  // namespace kxtest
