#pragma once
// The polygon strip: every particle trails a ribbon of the cross-sections
// (two edge points across its path) of its last N updates. The ribbon can
// freeze after a delay and then keeps its last shape.
#include "engine/effect/generator/cParticleDrawRecord.h"
#include "engine/effect/generator/cParticleGenerator.h"

class cPrim;
struct cParticleWorkVertex;

// A strip particle; 2 x N history points (A then B, newest first) follow it.
struct cStripParticle : cDrawParticle {
  u64 stripWord;  // 0-15 head seed, 16-31 tail seed, 40-47 N, 48-55 and 56-59 copies of the block's bits
  cPatternState pattern;
  f32 patternFrame[2];
  f32 patternRandom;
  f32 pivot;
  u32 colour[2][2];  // per state: head, tail
  u32 source[2];     // head and tail before the life scaling
  KxVector3 edge[2][2];  // per state: A, B
  KxVector3 rotation[2];
  KxVector3 spin;
  f32 width[2];
  f32 widthSpeed;
  u32 history;  // 0-15 valid entries, 16-31 freeze delay left
  u32 count() const { return history & 0xffff; }
  u32 freezeDelay() const { return history >> 16; }
};

class cParticleGeneratorPolygonStrip : public cParticleGenerator {
  KX_DECLARE_DTI(cParticleGeneratorPolygonStrip)
 public:
  // 320 bytes over a head with a plain unit pointer; ours holds a weak reference.
  static constexpr u32 RECORD_SIZE = nDrawParam::recordSize<cStripParticle>();
  enum : u32 { VARIANT_PLAIN = 8, VARIANT_FADED = 32 };
  enum : u32 {
    PARAM_FROZEN = 0x1,
    PARAM_WIDTH_SPEED = 0x2,
    PARAM_HEAD_TRACK = 0x00020000,
    PARAM_TAIL_TRACK = 0x00040000,
    PARAM_WIDTH_TRACK = 0x02000000,
  };
  // Draw-block fields.
  enum : u32 {
    D_STRIP_WORD = 368, D_AXES = 372, D_TAIL_TRACK = 374, D_ROTATION_TRACK = 376, D_WIDTH_TRACK = 378,
    D_PIVOT = 380, D_COLOR_2 = 384, D_SPIN_DAMPING = 392, D_FREEZE = 396, D_ANGLES = 400, D_SPIN = 424,
    D_WIDTH = 448, D_WIDTH_SPEED = 456,
  };

  u32 getHistoryLength() const { return mDraw.u32at(D_STRIP_WORD) & 0xff; }
  u32 getExtraColumns() const { return (mDraw.u32at(D_STRIP_WORD) >> 12) & 0xf; }
  u32 getPieces() const { return mDraw.u32at(D_STRIP_WORD) >> 24; }
  // The history points of one edge (0 A, 1 B), newest first.
  KxVector3* history(cParticle* p, u32 edge) const {
    return reinterpret_cast<KxVector3*>(reinterpret_cast<u8*>(p) + RECORD_SIZE) + edge * getHistoryLength();
  }
  // The draw's work size for N, S and E.
  static u32 workSize(u32 n, u32 s, u32 e) { return ((n * 40 + s * 32 + 47) & ~15u) + (e ? e * 128 + 512 : 0); }

  bool setup(uEffect* unit, u32 entry, u32 serial) override;
  void reset() override;
  bool createWorkBuffer() override;
  void translate(const KxVector3& v) override;
  void update() override;
  void hook() override;
  void draw(cDraw* draw, u32 alpha, void* work) override;
  bool initParticle(cParticle* p, cParticleEmitInfo* info) override;
  bool updateParticles() override;

  // The edge pair of a state: A on the side of the width axis, B opposite.
  void computeEdges(cStripParticle* p, u32 state) const;

  // A run of work vertices as one textured polygon packet with the
  // recorder's texture; bit 0 of `normalFlag` writes the normal, tangent and
  // normal extra byte. 0, 12 (list full), 14 (negative key) or 4 (no room,
  // or a run of more than 64 vertices, which no mesh or strip sends).
  static u32 addTextureVertices(cPrim* prim, const cParticleWorkVertex* vertices, u32 count, u64 state,
                                s32 paramBase, s32 sortKey, u32 shaderByte, u32 normalFlag);

 private:
  void startHistory(cStripParticle* p);
  bool stepStrip(cStripParticle* p);
  void valueHook(cStripParticle* p);
};
