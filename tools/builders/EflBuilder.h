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
  // A joint record at the unit: scale 1, identity rotation, no parent joint,
  // `wait` frames before its generators emit.
  static EflBlock plainJoint(u16 wait = 0);
};

// Writers of the generator parameter blocks by field name; each is an
// EflBlock that an entry takes as it is. Sub-records (culling, fade,
// collision) and tracks are appended after the block's fields.
class EflEmitterBlock : public EflBlock {
 public:
  EflEmitterBlock();  // every field 0, the group and material masks all ones
  EflEmitterBlock& masks(u32 group, u32 material);
  EflEmitterBlock& flags(u32 f);
  EflEmitterBlock& capacity(u16 n);
  // The seed-slot count byte and the slots written (at most the eight of the table).
  EflEmitterBlock& seeds(u8 count, const std::vector<s32>& slots);
  EflEmitterBlock& childWord(u32 axisType, u32 lodKind);
  EflEmitterBlock& baseScale(f32 base, f32 range);
  EflEmitterBlock& countRange(u16 base, u16 range);
  EflEmitterBlock& bursts(u16 base, u16 range);
  EflEmitterBlock& burstLength(u16 base, u16 range);
  EflEmitterBlock& interval(u16 base, u16 range);
  EflEmitterBlock& growth(f32 burst, f32 interval);
  EflEmitterBlock& shape(u8 type, u8 directionMode, u16 ringDivision);
  EflEmitterBlock& shapeScale(u32 axis, f32 base, f32 range);
  EflEmitterBlock& emitFloat(f32 v);
  EflEmitterBlock& serialByEmission(bool on);
  EflEmitterBlock& pathInterpolation(u8 mode);
  // Culling kind bits and, unless `record` is false, the sub-record.
  EflEmitterBlock& culling(u32 kind, const KxVector3& boxMin, const KxVector3& boxMax, f32 radius, f32 distSq,
                           bool record = true);
  EflEmitterBlock& countTrack(const KeyTrackWriter& t);
  EflEmitterBlock& shapeTrack(const KeyTrackWriter& t);
};

class EflDrawBlock : public EflBlock {
 public:
  EflDrawBlock();  // the size of every path field, all 0
  EflDrawBlock& passMask(u8 mask);
  EflDrawBlock& layerCode(u8 code);
  EflDrawBlock& blockFlags(u8 flags);  // byte +2
  EflDrawBlock& drawFlags(u32 flags);
  EflDrawBlock& lightValue(u32 v);
  EflDrawBlock& sortPush(f32 distance);
  EflDrawBlock& fixedPriority(u16 p);
  EflDrawBlock& drawGroup(u8 base, u8 randomCount);
  EflDrawBlock& drawNibble(u8 n);
  EflDrawBlock& ownership(u8 bits);  // byte +26: bit 0 own units, bit 1 push the sort position, bit 2 emission flag
  EflDrawBlock& switchByte(u8 v);
  EflDrawBlock& drawValue(f32 v, u32 word = 0);
  // The 48-byte fade record: direction axis code and rotation order in the
  // flags word, the three angles.
  EflDrawBlock& fadeRecord(u32 axis, u32 order, const KxVector3& angles, u32 flags = 0);
};

class EflLifeBlock : public EflBlock {
 public:
  EflLifeBlock();
  EflLifeBlock& phases(u32 fadeIn, u32 keep, u32 fadeOut);  // range words
  EflLifeBlock& holdInKeep(bool on);
  EflLifeBlock& keepLoops(u16 n);
};

class EflMotionBlock : public EflBlock {
 public:
  EflMotionBlock();
  EflMotionBlock& flags(u32 f);
  EflMotionBlock& trackless(bool on);
  EflMotionBlock& direction(u32 axis, u32 order, u8 forceChannel = 0);
  // The collision sub-record (40 bytes of zeros but the floor height).
  EflMotionBlock& collision(f32 floor);
  // Work value k (0-3) of the shape modes, a float pair.
  EflMotionBlock& workValue(u32 k, f32 base, f32 range);
  EflMotionBlock& start(u32 word);  // +112
  EflMotionBlock& path(u32 kind, bool closed, bool skinned, u16 part, u32 subdivisions);
  EflMotionBlock& chainPoints(u8 n);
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
