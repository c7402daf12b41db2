#pragma once
// Writes 2D effect files ("e2d") as the 2D effect resource reads them: the
// 32-byte header, the settings and resource paths, the entry table, then
// every block as a byte image on a 16-byte boundary. Blocks are EflBlock
// byte images (the effect list builder's); the shapes below put the fields
// the unit and the emitters read at their offsets. The offsets build() chose
// are reported, so a test can break any field of the built file.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "engine/effect/rEffect2D.h"
#include "tools/builders/EflBuilder.h"

namespace kxtest {

struct E2dEntry {
  u8 emission = 1;  // 0 a single particle, other values a stream
  u8 kind = nEffect2D::KIND_SPRITE;
  u8 lifeMode = 0, motionMode = 0;
  std::optional<EflBlock> emitter, particle, life, motion;
};

class E2dBuilder {
 public:
  enum Block : u32 { EMITTER, PARTICLE, LIFE, MOTION };

  u32 magic = nEffect2D::MAGIC;
  u32 version = nEffect2D::VERSION;
  f32 baseFps = 60.0f;
  EflBlock settings = EflBlock(nEffect2D::SETTINGS_SIZE);
  std::array<std::string, 3> renderTargets, textures;
  std::vector<E2dEntry> entries;
  std::optional<u32> listNumField, payloadSizeField;
  u32 tailBytes = 0;

  std::vector<u8> build();

  // A ranged integer word.
  static u32 ranged(u16 base, u16 range = 0) { return u32(base) | u32(range) << 16; }
  // An emitter block: pool size, group and material masks, a fixed seed and
  // a single particle's or a stream's timing left at 0 (no delay, endless).
  static EflBlock emitter(u32 count = 1, u32 group = ~0u, u32 material = ~0u, s32 seed = 0);
  // A particle block of kinds 0-2 naming its texture and animation (either
  // may be empty).
  static EflBlock particle(const std::string& texture, const std::string& anim);
  // A line-kind particle block (kinds 1-3) with its point header.
  static EflBlock points(u32 kind, u8 shape, u8 count, u8 subdivisions = 0, u8 colorGradient = 0);
  // A model particle block (kind 4).
  static EflBlock model(const std::string& path);

  // Payload offsets where build() put things (0 for none); add
  // nEffect2D::HEADER_SIZE for the file's.
  static u32 entryOffset(u32 i) { return nEffect2D::ENTRY_TABLE + i * nEffect2D::ENTRY_SIZE; }
  u32 blockOffset(u32 entry, Block b) const { return mBlocks.at(entry)[b]; }
  static u64 fileOffset(u32 payloadOffset) { return u64(payloadOffset) + nEffect2D::HEADER_SIZE; }

 private:
  std::vector<std::array<u32, 4>> mBlocks;
};

}  // namespace kxtest
