#pragma once
// The four parameter blocks of an effect-list entry as the generators read
// them: the emitter block (timing, count, shape, culling), the draw block
// (the type's draw settings and the fade record), the life block and the
// motion block, with their sub-records. The generators keep a view of the
// block in the list's payload and read the fields each time; a field that
// does not lie inside the payload reads 0, so a block near the payload's end
// can never be read past it. Nothing writes the blocks.
#include "engine/core/KxMath.h"
#include "engine/effect/cEffectPayload.h"
#include "engine/effect/sEffect.h"

// The random draws of the blocks: the counter is advanced before each read
// of the effect system's tables.
namespace nGeneratorRandom {
inline u32 nextWord(u32* c) { return gEffectRandomTable[++*c & (EFFECT_RANDOM_TABLE_SIZE - 1)]; }
inline f32 nextFloat(u32* c) { return gEffectRandomFloatTable[++*c & (EFFECT_RANDOM_TABLE_SIZE - 1)]; }
// A range word (low 16 bits base, high 16 bits random range): base +
// (random mod (range + 1)); the counter advances also for range 0.
inline u32 drawRange(u32 range, u32* c) {
  const u32 base = range & 0xffff, spread = range >> 16;
  const u32 w = nextWord(c);
  return spread ? base + w % (spread + 1) : base;
}
inline f32 drawPair(f32 base, f32 range, u32* c) { return base + nextFloat(c) * range; }
}  // namespace nGeneratorRandom

// What every block reader shares: the view and its plain reads.
class cGeneratorBlock {
 public:
  cGeneratorBlock() = default;
  explicit cGeneratorBlock(const cEffectPayload& view) : mView(view) {}

  bool exists() const { return !mView.empty(); }
  const cEffectPayload& view() const { return mView; }
  u8 u8at(u32 at) const { return mView.read8(at); }
  u16 u16at(u32 at) const { return mView.read16(at); }
  u32 u32at(u32 at) const { return mView.read32(at); }
  u64 u64at(u32 at) const { return mView.read64(at); }
  s32 s32at(u32 at) const { return s32(mView.read32(at)); }
  f32 f32at(u32 at) const { return mView.readF32(at); }
  // The float pair at `at` drawn with the counter.
  f32 drawPair(u32 at, u32* c) const { return nGeneratorRandom::drawPair(f32at(at), f32at(at + 4), c); }
  // The range word at `at` drawn with the counter.
  u32 drawRange(u32 at, u32* c) const { return nGeneratorRandom::drawRange(u32at(at), c); }
  // A track named by an offset from the block; absent for 0.
  cEffectPayload::Track track(u32 offset) const { return offset ? mView.track(offset) : cEffectPayload::Track{}; }
  // A sub-record named by an offset from the block; empty for 0 or outside.
  cEffectPayload record(u32 offset) const { return mView.block(offset); }

 protected:
  cEffectPayload mView;
};

// The culling sub-record of an emitter block.
struct cCullingRecord {
  static constexpr u32 BOX_MIN = 0, BOX_MAX = 16, RADIUS = 32, DIST_SQ = 36, SIZE = 40;
  KxVector3 boxMin, boxMax;
  f32 radius = 0.0f, distSq = 0.0f;
  static cCullingRecord read(const cEffectPayload& r);
};

class cEmitterBlock : public cGeneratorBlock {
 public:
  enum : u32 {
    GROUP = 0, MATERIAL = 4, FLAGS = 8, CAPACITY = 12, SEED_NUM = 15, SEEDS = 16, CHILD_WORD = 48,
    BASE_SCALE = 64, COUNT = 72, BURSTS = 76, BURST_LENGTH = 80, INTERVAL = 84, BURST_GROWTH = 88,
    INTERVAL_GROWTH = 92, SHAPE_PARAMS = 96, SHAPE_TYPE = 120, DIRECTION_MODE = 121, SERIAL = 122,
    PATH_INTERPOLATION = 123, ATTACH_KIND = 124, ATTACH_FLAGS = 125, STRIP_PART = 126, DIRECTION_SCALE = 128,
    SHAPE_SCALE = 136, RING_DIVISION = 160, CULLING_KIND = 162, REPEAT_DELAY = 172, EMIT_FLOAT = 176,
    COUNT_TRACK = 180, SHAPE_TRACK = 182, STRIP_PATH = 184, CULLING_OFFSET = 190, SIZE = 192,
  };
  // Emitter flags.
  enum : u32 {
    FLAG_FADE_AT_FINISH = 1u << 0,
    FLAG_REPEAT = 1u << 1,
    FLAG_NO_VOLUME_REDUCTION = 1u << 2,
    FLAG_BURST_COUNT_SEED = 1u << 9,
    FLAG_LIFE_RATE_CURVE = 1u << 27,
  };
  // The seed table's slots before the field at +48.
  static constexpr u32 SEED_SLOTS = 8;

  using cGeneratorBlock::cGeneratorBlock;
  u32 groupMask() const { return u32at(GROUP); }
  u32 materialMask() const { return u32at(MATERIAL); }
  u32 flags() const { return u32at(FLAGS); }
  u32 capacity() const { return u16at(CAPACITY); }
  u32 seedNum() const { return u8at(SEED_NUM); }
  // Slot i of the seed table; 0 past the table's eight slots.
  s32 seed(u32 i) const { return i < SEED_SLOTS ? s32at(SEEDS + 4 * i) : 0; }
  u32 childAxisType() const { return u32at(CHILD_WORD) & 0xf; }
  u32 lodKind() const { return (u32at(CHILD_WORD) >> 4) & 0xf; }
  u32 countRange() const { return u32at(COUNT); }
  // Base and random range of the count range summed.
  u32 countSum() const { return (countRange() & 0xffff) + (countRange() >> 16); }
  f32 burstGrowth() const { return f32at(BURST_GROWTH); }
  f32 intervalGrowth() const { return f32at(INTERVAL_GROWTH); }
  f32 shapeParam(u32 k) const { return k < 6 ? f32at(SHAPE_PARAMS + 4 * k) : 0.0f; }
  u32 shapeType() const { return u8at(SHAPE_TYPE); }
  u32 directionMode() const { return u8at(DIRECTION_MODE); }
  bool serialByEmission() const { return u8at(SERIAL) & 1; }
  u32 pathInterpolation() const { return u8at(PATH_INTERPOLATION); }
  u32 attachKind() const { return u8at(ATTACH_KIND); }
  u32 attachFlags() const { return u8at(ATTACH_FLAGS); }
  u32 stripPart() const { return u16at(STRIP_PART); }
  u32 ringDivision() const { return u16at(RING_DIVISION); }
  u32 cullingKind() const { return u16at(CULLING_KIND) & 0xf; }
  f32 emitFloat() const { return f32at(EMIT_FLOAT); }
  u32 countTrackOffset() const { return u16at(COUNT_TRACK); }
  u32 shapeTrackOffset() const { return u16at(SHAPE_TRACK); }
  u32 cullingOffset() const { return u16at(CULLING_OFFSET); }
  cEffectPayload culling() const { return record(cullingOffset()); }
};

// The 48-byte fade record of a draw block.
struct cFadeRecord {
  static constexpr u32 SIZE = 48;
  u32 flags = 0;
  f32 angle[3] = {};
  u8 rest[SIZE - 16] = {};
  u32 axisCode() const { return (flags >> 8) & 0xf; }
  u32 rotationOrder() const { return (flags >> 12) & 0xf; }
  // The record at the start of the view; zeros where it does not reach.
  static cFadeRecord read(const cEffectPayload& r);
};
static_assert(sizeof(cFadeRecord) == cFadeRecord::SIZE);

class cDrawBlock : public cGeneratorBlock {
 public:
  enum : u32 {
    PASS_MASK = 0, LAYER_CODE = 1, BLOCK_FLAGS = 2, DRAW_WORD_BYTE = 3, DRAW_FLAGS = 4, LIGHT_VALUE = 8,
    SPRITE_PARAM = 12, SORT_PUSH = 16, FIXED_PRIORITY = 20, DRAW_GROUP_BASE = 22, DRAW_GROUP_RANDOM = 23,
    DRAW_NIBBLE = 24, OWNERSHIP = 26, SWITCH_BYTE = 27, DRAW_VALUE = 32, FADE_WORD = 56, TYPE_FIELDS = 64,
  };
  // Bits of the little-endian word at +0.
  enum : u32 {
    WORD_FADE_RECORD = 1u << 16,
    WORD_EXTRA_A = 1u << 18,
    WORD_DIR_REFRESH = 1u << 22,
    WORD_EXTRA_B = 1u << 23,
  };
  // Draw flags (+4).
  enum : u32 {
    DRAW_LAST = 1u << 0,
    DRAW_FIXED_PRIORITY = 1u << 1,
    DRAW_CLAMP_NEGATIVE = 1u << 6,
    DRAW_SORT_BY_UNIT = 1u << 8,
    DRAW_PIVOT = 1u << 16,
    DRAW_TRIM = 1u << 17,
    DRAW_ORIENT_A = 1u << 18,
    DRAW_ORIENT_B = 1u << 20,
    DRAW_ORIENT_C = 1u << 21,
  };

  using cGeneratorBlock::cGeneratorBlock;
  u32 word0() const { return u32at(0); }
  u32 passMask() const { return u8at(PASS_MASK); }
  // Layer codes 1, 2, 3 give layers 10, 7, 4; other values 5.
  u32 layer() const {
    switch (u8at(LAYER_CODE)) {
      case 1: return 10;
      case 2: return 7;
      case 3: return 4;
      default: return 5;
    }
  }
  bool usesFadeRecord() const { return word0() & WORD_FADE_RECORD; }
  bool hasExtraRecords() const { return (word0() & (WORD_EXTRA_A | WORD_EXTRA_B)) == (WORD_EXTRA_A | WORD_EXTRA_B); }
  bool keepsDirRecord() const { return u8at(BLOCK_FLAGS) & 0x40; }
  u32 drawFlags() const { return u32at(DRAW_FLAGS); }
  u32 lightValue() const { return u32at(LIGHT_VALUE); }
  s32 spriteParam() const { return s32at(SPRITE_PARAM); }
  f32 sortPush() const { return f32at(SORT_PUSH); }
  u32 fixedPriority() const { return u16at(FIXED_PRIORITY); }
  u32 drawGroupBase() const { return u8at(DRAW_GROUP_BASE); }
  u32 drawGroupRandom() const { return u8at(DRAW_GROUP_RANDOM); }
  u32 drawNibble() const { return u32(u64at(FIXED_PRIORITY) >> 32) & 0xf; }
  bool pushesSortPosition() const { return (u64at(FIXED_PRIORITY) >> 49) & 1; }
  bool particlesOwnUnits() const { return u16at(OWNERSHIP) & 1; }
  bool emitFlag28() const { return u8at(OWNERSHIP) & 4; }
  u32 switchByte() const { return u8at(SWITCH_BYTE); }
  f32 drawValue() const { return f32at(DRAW_VALUE); }
  u32 drawValueWord() const { return u32at(DRAW_VALUE + 4); }
  u32 fadeRecordOffset() const { return u32(u64at(FADE_WORD) >> 48); }
  // The fade record, or an empty view when the block has none.
  cEffectPayload fadeRecord() const { return record(fadeRecordOffset()); }
};

class cLifeBlock : public cGeneratorBlock {
 public:
  enum : u32 {
    FADE_IN = 0, KEEP = 4, FADE_OUT = 8, KEEP_WORD = 12, KEEP_LOOPS = 14, DELAY = 16,  // modes 1-2, 5-6
    TOTAL = 0, LIFE_TRACK = 4,                                                           // modes 3-4
    CURVE = 0, CURVE_CLOSED = 12, CYCLE = 32, CURVE_TOTAL = 36,                          // modes 7-8
  };
  using cGeneratorBlock::cGeneratorBlock;
  bool holdsInKeep() const { return u16at(KEEP_WORD) & 1; }
  u32 keepTrackOffset() const { return u16at(KEEP_WORD) >> 1; }
  u32 keepLoops() const { return u16at(KEEP_LOOPS); }
  u32 lifeTrackOffset() const { return u32at(LIFE_TRACK); }
};

// The collision sub-record of a motion block.
class cCollisionRecord : public cGeneratorBlock {
 public:
  enum : u32 { WORD = 0, GROWTH = 4, RADIUS = 8, GROWTH_RANGE = 12, RESTITUTION = 16, BOUNCES = 24, SPAWNS = 28, FLOOR = 32 };
  using cGeneratorBlock::cGeneratorBlock;
  u32 response() const { return u8at(WORD); }
  u32 flags() const { return (u32at(WORD) >> 8) & 0x3f; }
  u32 delayFrames() const { return u8at(WORD + 2); }
  f32 floorHeight() const { return f32at(FLOOR); }
};

class cMotionBlock : public cGeneratorBlock {
 public:
  enum : u32 {
    FLAGS = 0, VARIANT = 3, WORD = 4, FORCE = 8,
    // Free-flight modes (1, 2, 8-11).
    DIRECTION = 16, SPEED = 40, GRAVITY = 48, DIRECTION_TRACK = 56, SPEED_TRACK = 58, FALL_TRACK = 60,
    ACCELERATION = 64, FOLLOW_COUNTDOWN = 72, ORBIT_ANGLE = 80, ORBIT_VELOCITY = 104, ORBIT_DAMPING = 128,
    ORBIT_RADIUS = 144, RADIUS_RATE = 152, RADIUS_DAMPING = 160, ORBIT_SIGNS = 164, PHASE = 168, PHASE_RATE = 176,
    PHASE_DAMPING = 184,
    // Shape modes (3-6).
    SHAPE_ANGLE = 16, RELEASE_GRAVITY = 48, SHAPE_ANGLE_TRACK = 56, RELEASE_GRAVITY_TRACK = 60, RELEASE_WORD = 64,
    RELEASE_COUNTDOWN = 68, SPEED_CHANGE = 72, WORK_VALUES = 80, START = 112, PATH_WORD = 120, SUBDIVISIONS = 124,
    CHAIN = 128, EASE = 192, STEP_COUNT = 200,
  };
  enum : u32 {
    FLAG_GRAVITY_UNSCALED = 1u << 1,
    FLAG_FOLLOW = 1u << 3,
    FLAG_DEFAULT_0x200 = 1u << 4,
    FLAG_FOLLOW_COUNTDOWN = 1u << 5,
  };
  using cGeneratorBlock::cGeneratorBlock;
  u32 flags() const { return u32at(FLAGS); }
  bool trackless() const { return u8at(VARIANT) & 1; }
  u32 forceChannel() const { return u32at(WORD) & 0xff; }
  u32 axisCode() const { return (u32at(WORD) >> 8) & 0xf; }
  u32 rotationOrder() const { return (u32at(WORD) >> 12) & 0xf; }
  u32 collisionOffset() const { return u32at(WORD) >> 16; }
  // The collision sub-record; empty when the offset is 0.
  cCollisionRecord collision() const { return cCollisionRecord(record(collisionOffset())); }
  // Mode 3's path: bits 0-7 kind, 11 closed, 14 skinned, 16-31 strip part.
  u32 pathKind() const { return u32at(PATH_WORD) & 0xff; }
  bool pathClosed() const { return (u32at(PATH_WORD) >> 11) & 1; }
  bool pathSkinned() const { return (u32at(PATH_WORD) >> 14) & 1; }
  u32 pathPart() const { return u32at(PATH_WORD) >> 16; }
  u32 subdivisions() const { return u32at(SUBDIVISIONS); }
  // Mode 4's point count.
  u32 chainPoints() const { return u8at(PATH_WORD); }
};
