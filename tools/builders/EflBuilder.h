#pragma once
// Writes effect list files ("efl") as the list resource reads them: the
// 48-byte header, the entry heads, the joint table, then every block and
// record as a byte image, each on a 16-byte boundary. Blocks are written
// with the paths at the offsets the reader takes them from; key-frame tracks
// go in through KeyTrackWriter. The offsets build() chose are reported, so a
// test can break any field of the built file (put8 ... put64).
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "engine/effect/rEffectList.h"
#include "tools/builders/KeyTrackWriter.h"

namespace kxtest {

// One block or record of the payload as bytes.
class EflBlock {
 public:
  explicit EflBlock(u32 size = 0) : bytes(size, 0) {}
  std::vector<u8> bytes;

  EflBlock& u8at(u32 at, u8 v);
  EflBlock& u16at(u32 at, u16 v);
  EflBlock& u32at(u32 at, u32 v);
  EflBlock& f32at(u32 at, f32 v);
  // The path and its NUL; the block grows to hold the 64-byte field.
  EflBlock& path(u32 at, const std::string& p);
  EflBlock& raw(u32 at, const std::vector<u8>& b);
  EflBlock& track(u32 at, const KeyTrackWriter& t) { return raw(at, t.build()); }
  // Bytes or a 64-byte path field after the end, on a 4-byte boundary; their offset.
  u32 append(const std::vector<u8>& b);
  u32 appendPath(const std::string& p);

  // A draw block with its animation path (at 304) and texture paths 0-2.
  static EflBlock draw(const std::string& anim, const std::string& tex0, const std::string& tex1 = "",
                       const std::string& tex2 = "");
  // An emitter block with its group and material masks and, when given, its
  // strip path after the block's fields.
  static EflBlock emitter(u32 group = ~0u, u32 material = ~0u, const std::string& strip = "");
  // A motion block: the motion strip path at 128 and, when either child
  // path is given, a child-list record after the block naming them.
  static EflBlock motion(const std::string& strip = "", const std::string& child0 = "",
                         const std::string& child1 = "");
  // A linked-list record whose child record names `path`.
  static EflBlock linked(const std::string& path, u32 flags = 0);
};

struct EflEntry {
  u8 joint = 0;
  u8 type = 0;
  u8 emission = 1, life = 1, updateMode = 0, lite = 0;
  std::optional<EflBlock> emitter, draw, lifeBlock, motion;
};

class EflBuilder {
 public:
  enum Block : u32 { EMITTER, DRAW, LIFE, MOTION };

  u32 magic = nEffectList::MAGIC;
  u32 version = nEffectList::VERSION;
  f32 baseFps = 60.0f;
  u32 unitGeneratorType = 0, unitMoveType = 0, jointShare = 1;
  std::vector<EflEntry> entries;
  std::vector<std::optional<EflBlock>> joints;  // a joint without a record writes offset 0
  std::optional<EflBlock> unitEmitter, unitMotion, unitJoint, linkedRecord;
  std::optional<u16> listNumField, jointNumField;
  std::optional<u32> payloadSizeField;
  u32 tailBytes = 0;

  std::vector<u8> build();

  // Payload offsets where build() put things (0 for none); add
  // nEffectList::HEADER_SIZE for the file's.
  static u32 entryOffset(u32 i) { return i * nEffectList::ENTRY_SIZE; }
  u32 jointTableOffset() const { return u32(entries.size()) * nEffectList::ENTRY_SIZE; }
  u32 blockOffset(u32 entry, Block b) const { return mBlocks.at(entry)[b]; }
  u32 jointRecordOffset(u32 j) const { return mJoints.at(j); }
  u32 unitEmitterOffset() const { return mUnit[0]; }
  u32 unitMotionOffset() const { return mUnit[1]; }
  u32 unitJointOffset() const { return mUnit[2]; }
  u32 linkedOffset() const { return mUnit[3]; }
  static u64 fileOffset(u32 payloadOffset) { return u64(payloadOffset) + nEffectList::HEADER_SIZE; }

 private:
  std::vector<std::array<u32, 4>> mBlocks;
  std::vector<u32> mJoints;
  u32 mUnit[4] = {};
};

}  // namespace kxtest
