/*
 * Lays out a 2D effect payload and puts a header in front of it. The static helpers make blocks
 * whose fields sit at fixed offsets; build reserves the settings area and entry table, places the
 * entries' blocks after them, then goes back to write the table once the offsets are known.
 * mBlocks keeps those offsets for blockOffset, which is therefore to be asked after build.
 */
#include "tools/builders/E2dBuilder.h"

#include <cstring>

#include "tools/builders/ModBuilder.h"

namespace kxtest {

using namespace nEffect2D;

namespace {

void writePath(std::vector<u8>& p, u32 at, const std::string& path) {
  std::memset(p.data() + at, 0, cResource::PATH_SIZE);
  std::memcpy(p.data() + at, path.data(), path.size() < cResource::PATH_SIZE ? path.size() : cResource::PATH_SIZE);
}

}  // namespace

EflBlock E2dBuilder::emitter(u32 count, u32 group, u32 material, s32 seed) {
  EflBlock b(112);
  b.u32at(0, group).u32at(4, material).u32at(8, count).u32at(12, u32(seed));
  return b;
}

EflBlock E2dBuilder::particle(const std::string& texture, const std::string& anim) {
  EflBlock b(432);
  if (!texture.empty()) b.path(P_TEXTURE_PATH[0], texture);
  if (!anim.empty()) b.path(P_ANIM_PATH, anim);
  return b;
}

// The point header sits at 80 for the line kind and at 368 for the others. Shape takes the low
// four bits and subdivisions the high four: shape 2 with 3 subdivisions gives 0x32.
EflBlock E2dBuilder::points(u32 kind, u8 shape, u8 count, u8 subdivisions, u8 colorGradient) {
  const u32 at = kind == KIND_LINE ? 80 : 368;
  EflBlock b(kind == KIND_LINE ? 96 + 128 : 432 + 128);
  b.u8at(at, u8((shape & 0xf) | subdivisions << 4)).u8at(at + 1, count);
  b.u8at(at + (kind == KIND_RIBBON ? 4 : 2), colorGradient);
  return b;
}

EflBlock E2dBuilder::model(const std::string& path) {
  EflBlock b(432);
  if (!path.empty()) b.path(P_MODEL_PATH, path);
  return b;
}

std::vector<u8> E2dBuilder::build() {
  std::vector<u8> p(ENTRY_TABLE + entries.size() * ENTRY_SIZE, 0);
  std::memcpy(p.data(), settings.bytes.data(), settings.bytes.size() < SETTINGS_SIZE ? settings.bytes.size() : SETTINGS_SIZE);
  for (u32 k = 0; k < 3; ++k) {
    writePath(p, RENDER_TARGET_PATH[k], renderTargets[k]);
    writePath(p, TEXTURE_PATH[k], textures[k]);
  }
  auto place = [&](const std::optional<EflBlock>& b) -> u32 {
    if (!b) return 0;
    p.resize((p.size() + 15) / 16 * 16, 0);
    const u32 at = u32(p.size());
    // An empty block still takes four zero bytes; otherwise the next block would get the same
    // offset.
    const std::vector<u8> bytes = b->bytes.empty() ? std::vector<u8>(4, 0) : b->bytes;
    p.insert(p.end(), bytes.begin(), bytes.end());
    return at;
  };
  mBlocks.assign(entries.size(), {});
  for (size_t i = 0; i < entries.size(); ++i) {
    const E2dEntry& e = entries[i];
    // Braced lists are evaluated left to right, so the blocks land in this order.
    mBlocks[i] = {place(e.emitter), place(e.particle), place(e.life), place(e.motion)};
  }
  p.resize(p.size() + tailBytes, 0);
  for (size_t i = 0; i < entries.size(); ++i) {
    const E2dEntry& e = entries[i];
    const auto& o = mBlocks[i];
    put64(p, entryOffset(u32(i)), entryWord0(e.emission, o[EMITTER], e.kind, o[PARTICLE]));
    put64(p, entryOffset(u32(i)) + 8, entryWord1(e.lifeMode, o[LIFE], e.motionMode, o[MOTION]));
  }
  std::vector<u8> file(HEADER_SIZE, 0);
  put32(file, H_MAGIC, magic);
  put32(file, H_VERSION, version);
  // Counts the tail bytes but not the header.
  put32(file, H_PAYLOAD_SIZE, payloadSizeField.value_or(u32(p.size())));
  put32(file, H_LIST_NUM, listNumField.value_or(u32(entries.size())));
  putF32(file, H_BASE_FPS, baseFps);
  file.insert(file.end(), p.begin(), p.end());
  return file;
}

}  // namespace kxtest
