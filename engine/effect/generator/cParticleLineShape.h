#pragma once
// The point data of line particles: every line particle keeps two lists of
// n point offsets from its position (one per state) followed by the record
// of its line shape, all inside its particle record. The shapes: a trail of
// past positions, a rigid line of local points, a tether hanging toward an
// attach point, a relaxed chain, a rod along an axis and a jittered rod
// (lightning). The chain's relaxation routines are free functions so that
// the mode-4 polyline can run them over its own arrays.
#include "engine/core/KxCurve.h"
#include "engine/core/KxMath.h"

// Line shapes (the shape byte of a line particle).
enum : u32 {
  LINE_TRAIL = 0,
  LINE_RIGID = 1,
  LINE_TETHER = 2,
  LINE_CHAIN = 3,
  LINE_ROD = 4,
  LINE_LIGHTNING = 6,
};

// Where a line type keeps its line values: the line-shape parameters in its
// draw block, the line data in its particle record and the shape byte and
// point-count byte of its particle's line word.
struct cLineShapeParams {
  u32 blockAt = 0;
  u32 dataAt = 0;
  u32 shapeAt = 0;
  u32 countAt = 0;
};

// The attach record a tether hangs from (the particle's birth attach record).
struct cLineAttach {
  KxVector3 offset;
  u64 word = 0;  // bits 16-23 hold the tether state
  f32 weight[2] = {};
};
static_assert(sizeof(cLineAttach) == 32);

struct cLineRigid {
  KxVector3 angle[2];
  KxVector3 spin;
  KxVector3 scale[2];
  KxVector3 rate;  // the scale track's random vector while a per-frame track drives it
};
static_assert(sizeof(cLineRigid) == 96);

// Follows the n history points.
struct cLineTether {
  enum : u32 { ATTACHED = 0, SNAPPABLE = 1, SNAPPED = 2 };
  cLineAttach attach;
  f32 snapDistance;
  f32 pad[3];
  u32 getState() const { return u32(attach.word >> 16) & 0xff; }
  void setState(u32 s) { attach.word = (attach.word & ~(0xffull << 16)) | u64(s & 0xff) << 16; }
};
static_assert(sizeof(cLineTether) == 48);

struct cLineRod {
  KxVector3 angle[2];
  KxVector3 spin;
  f32 length[2];
  f32 rate;  // the length track's random while a per-frame track drives it
  f32 pad;
};
static_assert(sizeof(cLineRod) == 64);

// Follows the n jitter points.
struct cLineLightning {
  cLineRod rod;
  KxVector3 scale[2];
  KxVector3 rate;
  KxVector3 amplitude;
  u32 seed;
  u32 framesLeft;
  u32 pad[2];
};
static_assert(sizeof(cLineLightning) == 144);

// The chain's record; its three arrays of n points (velocities, positions of
// state 0, positions of state 1) follow it.
struct cLineChain {
  enum : u64 {
    FLAG_BENT = 0x1,
    FLAG_RATE = 0x2,
    FLAG_LENGTH_TRACK = 0x4,
    FLAG_FLOW_TRACK = 0x8,
    FLAG_END_TRACK = 0x10,
    FLAG_BEND_TRACK = 0x20,
    FLAG_SPRING = 0x200,
  };
  u64 word;  // bits 0-11 flags, 12-15 kind, 16-23 n, 24-31 damping ramp, 32-47 length frame, 48-63 flow frame
  f32 length;
  f32 change;  // the length track's random while a per-frame track drives it
  f32 total;   // the measured length after each relaxation
  f32 flowLength;
  f32 damping;
  f32 stiffness;
  f32 bend;
  u16 endFrame, bendFrame;
  f32 forceScale;
  f32 forceFalloff;
  f32 flowRandom[3];
  f32 endRandom[3];
  f32 bendRandom;
  f32 baseLength;
  KxVector3 flow;       // world space
  KxVector3 flowLocal;  // before the transformation
  KxVector3 endLocal;
  KxVector3 anchor;

  u32 getKind() const { return u32(word >> 12) & 0xf; }
  u32 getCount() const { return u32(word >> 16) & 0xff; }
  u32 getRamp() const { return u32(word >> 24) & 0xff; }
  KxVector3* velocities() { return reinterpret_cast<KxVector3*>(this + 1); }
  KxVector3* positions(u32 state) { return velocities() + getCount() * (1 + (state & 1)); }
};
static_assert(sizeof(cLineChain) == 144);

// The line-shape parameters (offsets from the sub-block's start; track
// offsets inside count from the draw block's start, as u32 fields).
namespace nLineParam {
// Shape 1.
constexpr u32 RIGID_SCALE = 0, RIGID_SCALE_RATE = 24, RIGID_ANGLE = 48, RIGID_SPIN = 72, RIGID_MODE = 96,
              RIGID_SPIN_FACTOR = 100, RIGID_SCALE_TRACK = 104, RIGID_ANGLE_TRACK = 108, RIGID_POINTS = 112;
// Shape 2.
constexpr u32 TETHER_SNAP = 0;
// Shapes 4 and 6.
constexpr u32 ROD_ANGLE = 0, ROD_SPIN = 24, ROD_MODE = 48, ROD_ANGLE_TRACK = 52, ROD_LENGTH_WORD = 56,
              ROD_LENGTH = 60, ROD_LENGTH_RATE = 68, ROD_SPIN_FACTOR = 76, ROD_LENGTH_RATE_FACTOR = 80;
// Shape 6 in addition.
constexpr u32 BOLT_SCALE = 84, BOLT_SCALE_RATE = 108, BOLT_SCALE_TRACK = 132, BOLT_JITTER = 136,
              BOLT_PERIOD = 160, BOLT_EASE = 164, BOLT_FLAGS = 172;
enum : u32 { BOLT_TAPER = 1u << 8, BOLT_CLAMP = 1u << 9, BOLT_STILL = 1u << 10 };
// Shape 3: the flags word (u64) is also the pass record of the layout.
constexpr u32 CHAIN_FLAGS = 0, CHAIN_FACING = 8, CHAIN_LENGTH = 12, CHAIN_LENGTH_RATE = 20, CHAIN_BEND = 28,
              CHAIN_FLOW_LENGTH = 36, CHAIN_DAMPING = 44, CHAIN_STIFFNESS = 52, CHAIN_FLOW_ANGLE = 60,
              CHAIN_END_ANGLE = 84, CHAIN_FORCE_SCALE = 108, CHAIN_FORCE_FALLOFF = 116, CHAIN_SPRING = 124,
              CHAIN_LENGTH_RATE_FACTOR = 132, CHAIN_LENGTH_TRACK = 136, CHAIN_BEND_TRACK = 140,
              CHAIN_FLOW_TRACK = 144, CHAIN_END_TRACK = 148;
enum : u64 {
  CHAIN_FLOW_SCALE_ONLY = 1u << 0,
  CHAIN_END_SCALE_ONLY = 1u << 1,
  CHAIN_FLOW_OF_PARTICLE = 1u << 2,
  CHAIN_END_OF_PARTICLE = 1u << 3,
  CHAIN_FORCED = 1u << 4,
  CHAIN_END_FACING = 1u << 5,
  CHAIN_SPRING_LENGTH = 1u << 6,
};
// The pre-warm passes of one layout (bits 16-31 of the pass record) are
// capped: a pass costs one sweep over up to 255 points and runs inside the
// frame of the birth, so 64 passes over 255 points (some 16,000 point steps
// per particle) is the most one birth may spend.
constexpr u32 CHAIN_PREWARM_MAX = 64;
}  // namespace nLineParam

// ---- the chain's relaxation: one pass over n points (the root never moves).
void relaxChain(cLineChain* chain, KxVector3* positions, KxVector3* velocities, const KxVector3& flow, f32 rest);
void relaxChainForced(cLineChain* chain, KxVector3* positions, KxVector3* velocities, const KxVector3& flow,
                      const KxVector3& force, f32 rest);
void relaxChainBent(cLineChain* chain, KxVector3* positions, KxVector3* velocities, const KxVector3& startFlow,
                    const KxVector3& endFlow, f32 rest);
void relaxChainBentForced(cLineChain* chain, KxVector3* positions, KxVector3* velocities, const KxVector3& startFlow,
                          const KxVector3& endFlow, const KxVector3& force, f32 rest);
// The straight (or bent) initial layout of the chosen position array plus the
// pre-warm passes of the pass record.
void layoutChain(cLineChain* chain, u64 passRecord, KxVector3* positions, KxVector3* velocities,
                 const KxVector3& direction, const KxVector3& force, f32 rest);
void layoutChainBent(cLineChain* chain, u64 passRecord, KxVector3* positions, KxVector3* velocities,
                     const KxVector3& start, const KxVector3& end, const KxVector3& force, f32 rest);
