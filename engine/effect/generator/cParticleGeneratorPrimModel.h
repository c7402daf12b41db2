#pragma once
// The primitive-model type: every particle is a small procedural mesh (a
// band between two coaxial circles, a sphere or a plane, plain or textured)
// that the draw rebuilds each frame from the particle's position, rotation,
// scale vector, uniform scale, two colours, vertex parameter and four shape
// dimensions, all kept for both states. The type keeps no fields of its
// own: the shape index and sphere mapping live in the base's type word.
#include <cstddef>

#include "engine/effect/generator/cParticleDrawRecord.h"
#include "engine/effect/generator/cParticleGenerator.h"

class cPrim;

// A primitive-model particle. The texture-scroll state, when the entry
// scrolls, follows the record at the end of the type data.
struct cPrimModelParticle : cDrawParticle {
  u64 drawWord;  // low half the render-state bits, high half the generator's draw state
  cParticleRotation rotation;
  KxVector3 direction[2];
  cPatternState pattern;
  KxVector3 scale[2];
  f32 dimension[2][4];  // per state: r0, r1, h0, h1
  u32 colour[2][2];     // per state: first, second
  f32 patternFrame[2];
  // Bits 0-15 the scroll state's offset in the record (0 none), 16-31 the
  // gradient midpoint, 32-35 the gradient mode.
  u64 layoutWord;
  u32 baseColour[2];  // the colours before the modulation
  u16 colourSeed[2];
  f32 patternRandom;
  KxVector3 scaleChange;  // or the scale track's random vector
  f32 dimensionChange[4];  // or the dimension tracks' randoms
  u32 scrollOffset() const { return u32(layoutWord & 0xffff); }
  u32 gradientMidpoint() const { return u32(layoutWord >> 16) & 0xffff; }
  u32 gradientMode() const { return u32(layoutWord >> 32) & 0xf; }
};

// A vertex as the mesh builders assemble it in the work buffer, 64 bytes
// apart; the submissions turn runs of them into primitive vertices.
struct cParticleWorkVertex {
  f32 x, y, z;
  u32 colour;
  f32 width;
  s16 param;
  u8 normalExtra;
  u8 pad;
  f32 u, v;
  KxVector4 normal;
  KxVector4 tangent;
};
static_assert(sizeof(cParticleWorkVertex) == 64 && offsetof(cParticleWorkVertex, u) == 24 &&
              offsetof(cParticleWorkVertex, normal) == 32);

// The draw-block fields of the type.
namespace nPrimModelParam {
constexpr u32 SHAPE_WORD = 368, COLOR_2 = 376, AROUND = 384, ACROSS = 392, SCALE = 400, SCALE_CHANGE = 424,
              ANGLE = 448, SPIN = 472, DIMENSION_01 = 496, DIMENSION_01_CHANGE = 512, DIMENSION_23 = 528,
              DIMENSION_23_CHANGE = 544, FADE_ANGLES = 560, FADE_EASE = 568, UV_SCROLL = 576, COLOR_2_TRACK = 580,
              ROTATION_TRACK = 584, SCALE_TRACK = 588, DIMENSION_TRACK = 592, SPIN_FACTOR = 600, STRETCH = 604,
              END = 608;
// The birth and change pairs of dimension k.
constexpr u32 dimensionAt(u32 k) { return (k < 2 ? DIMENSION_01 : DIMENSION_23) + 8 * (k & 1); }
constexpr u32 dimensionChangeAt(u32 k) { return (k < 2 ? DIMENSION_01_CHANGE : DIMENSION_23_CHANGE) + 8 * (k & 1); }
// The shape word's fields.
constexpr u32 shape(u64 w) { return u32(w & 0xf); }
constexpr u32 heightAxis(u64 w) { return u32(w >> 4) & 0xf; }
constexpr u32 rotationOrder(u64 w) { return u32(w >> 8) & 0xf; }
constexpr u32 alignAxis(u64 w) { return u32(w >> 12) & 0xf; }
constexpr u32 gradientMode(u64 w) { return u32(w >> 16) & 0xf; }
constexpr u32 billboardType(u64 w) { return u32(w >> 24) & 0xf; }
constexpr u32 viewFadeFlags(u64 w) { return u32(w >> 28) & 0xf; }
constexpr u32 gradientMidpoint(u64 w) { return u32(w >> 32) & 0xffff; }
constexpr u32 sphereMapping(u64 w) { return u32(w >> 56); }
// With a billboard type: bit 53 turns each particle toward the camera, else
// bit 52 applies the billboard before the particle's own matrix.
constexpr u64 BILLBOARD_PER_PARTICLE = 1ull << 53, BILLBOARD_FIRST = 1ull << 52;
// A division word: count, texture repeat, first and last segment (or row).
constexpr u32 divisions(u64 w) { return u32(w & 0xffff); }
constexpr u32 repeat(u64 w) { return u32(w >> 16) & 0xffff; }
constexpr u32 first(u64 w) { return u32(w >> 32) & 0xffff; }
constexpr u32 last(u64 w) { return u32(w >> 48); }
enum : u32 { SHAPE_BAND = 0, SHAPE_TEXTURED_BAND, SHAPE_SPHERE, SHAPE_TEXTURED_SPHERE, SHAPE_PLANE, SHAPE_TEXTURED_PLANE };
// The view-fade flags (shape word bits 28-31) as viewFadeFlags gives them.
enum : u32 { VIEW_FADE_ONE_SIDED = 1u << 1, VIEW_FADE_INVERTED = 1u << 2 };
// The draw flag (block offset 4) that fades the open edges of the meshes.
constexpr u32 DRAW_FADE_OPEN_EDGES = 1u << 19;
}  // namespace nPrimModelParam

// What the draw hands a mesh builder for one particle, mixed between the
// particle's two states.
struct cPrimModelDrawValues {
  f32 dimension[4] = {};  // r0, r1, h0, h1
  u32 colour[2] = {};     // first and second, alpha already scaled by the effect's
  s32 vertexParam = 0;    // its low 16 bits reach the vertices
  s32 sortKey = 0;        // 32767: the key of each packet's first vertex
  s32 vertexParamBase = 0;
};

class cParticleGeneratorPrimModel : public cParticleGenerator {
  KX_DECLARE_DTI(cParticleGeneratorPrimModel)
 public:
  static constexpr u32 RECORD_SIZE = nDrawParam::recordSize<cPrimModelParticle>();
  static constexpr u32 SCROLL_SIZE = sizeof(cUvScrollRecord);
  enum : u32 { VARIANT_PLAIN = 6, VARIANT_FADED = 31 };
  enum : u32 {
    PARAM_COLOR_TRACK = 0x20000,
    PARAM_COLOR_2_TRACK = 0x40000,
    PARAM_DIMENSION_TRACK = 0x1000000,  // dimension k: this << k
  };

  bool setup(uEffect* unit, u32 entry, u32 serial) override;
  void reset() override;
  bool createWorkBuffer() override;
  void translate(const KxVector3& v) override;
  void update() override;
  // Every live particle's mesh through the builder of the entry's shape.
  void draw(cDraw* draw, u32 alpha, void* work) override;
  bool initParticle(cParticle* p, cParticleEmitInfo* info) override;
  bool updateParticles() override;

  u64 getShapeWord() const { return mDraw.u64at(nPrimModelParam::SHAPE_WORD); }
  // The shape index and sphere mapping the reset stored for the draw.
  u32 getShapeIndex() const { return u32(mTypeWord[0] & 0xff); }
  u32 getSphereMapping() const { return u32(mTypeWord[0] >> 8) & 0xff; }
  // The work entries of a division word: two rows of last - first + 2. A
  // last segment before the first asks for the least (4) and has no segment.
  static u32 calcWorkEntries(u64 around);
  static bool hasSegments(u64 around) { return nPrimModelParam::last(around) >= nPrimModelParam::first(around); }
  // The per-frame work bytes the draw needs.
  u32 calcWorkBytes() const;

  // The four texture corners (u, v) of the particle for this frame, from its
  // pattern cell or its scroll offset, flipped and turned; 1 when turned a
  // quarter turn, else 0. A pattern the entry's animation does not have
  // gives the whole texture.
  u32 calcTextureRect(const cPrimModelParticle* p, f32 (&corners)[4][2]) const;
  // A run of work vertices as one coloured polygon packet: 0, 12 (list
  // full), 14 (negative key) or 4 (no room).
  static u32 addColorVertices(cPrim* prim, const cParticleWorkVertex* vertices, u32 count, u64 state, s32 paramBase,
                              s32 sortKey, u32 shaderByte);

  // The mesh builders: one particle's mesh into the recorder, one packet a
  // cell (three vertices a sphere cap). Rows of points go to `work`, which
  // holds calcWorkBytes(); nothing is allocated and nothing else written, so
  // slices may build at once. The result is that of the last submission.
  using Builder = u32 (cParticleGeneratorPrimModel::*)(cPrim*, const cPrimModelParticle*, void*, const KxMatrix&,
                                                       const cPrimModelDrawValues&) const;
  using FadeBuilder = u32 (cParticleGeneratorPrimModel::*)(cPrim*, const cPrimModelParticle*, void*, const KxMatrix&,
                                                           const cPrimModelDrawValues&, const KxVector3&) const;
  u32 buildBand(cPrim* prim, const cPrimModelParticle* p, void* work, const KxMatrix& m,
                const cPrimModelDrawValues& v) const;
  u32 buildBandViewFade(cPrim* prim, const cPrimModelParticle* p, void* work, const KxMatrix& m,
                        const cPrimModelDrawValues& v, const KxVector3& eye) const;
  u32 buildBandTextured(cPrim* prim, const cPrimModelParticle* p, void* work, const KxMatrix& m,
                        const cPrimModelDrawValues& v) const;
  u32 buildBandTexturedViewFade(cPrim* prim, const cPrimModelParticle* p, void* work, const KxMatrix& m,
                                const cPrimModelDrawValues& v, const KxVector3& eye) const;
  u32 buildSphere(cPrim* prim, const cPrimModelParticle* p, void* work, const KxMatrix& m,
                  const cPrimModelDrawValues& v) const;
  u32 buildSphereViewFade(cPrim* prim, const cPrimModelParticle* p, void* work, const KxMatrix& m,
                          const cPrimModelDrawValues& v, const KxVector3& eye) const;
  u32 buildSphereTextured(cPrim* prim, const cPrimModelParticle* p, void* work, const KxMatrix& m,
                          const cPrimModelDrawValues& v) const;
  u32 buildSphereTexturedViewFade(cPrim* prim, const cPrimModelParticle* p, void* work, const KxMatrix& m,
                                  const cPrimModelDrawValues& v, const KxVector3& eye) const;
  u32 buildSphereProjected(cPrim* prim, const cPrimModelParticle* p, void* work, const KxMatrix& m,
                           const cPrimModelDrawValues& v) const;
  u32 buildSphereProjectedViewFade(cPrim* prim, const cPrimModelParticle* p, void* work, const KxMatrix& m,
                                   const cPrimModelDrawValues& v, const KxVector3& eye) const;
  u32 buildPlane(cPrim* prim, const cPrimModelParticle* p, void* work, const KxMatrix& m,
                 const cPrimModelDrawValues& v) const;
  u32 buildPlaneTextured(cPrim* prim, const cPrimModelParticle* p, void* work, const KxMatrix& m,
                         const cPrimModelDrawValues& v) const;
  // The sine-table index of sphere ring k of M (M > 0).
  static u32 calcLatitudeIndex(u32 ring, u32 rings);

 private:
  enum : u32 { MESH_BAND, MESH_PLANE };
  enum : u32 { MAP_NONE, MAP_SPREAD, MAP_PROJECTED };
  u32 buildGrid(u32 mesh, bool textured, cPrim* prim, const cPrimModelParticle* p, void* work, const KxMatrix& m,
                const cPrimModelDrawValues& v, const KxVector3* eye) const;
  u32 buildRings(u32 mapping, cPrim* prim, const cPrimModelParticle* p, void* work, const KxMatrix& m,
                 const cPrimModelDrawValues& v, const KxVector3* eye) const;
  // How a particle's matrix meets the billboard: none, after, before, or
  // turned toward the camera from the particle.
  enum : u32 { TURN_NONE, TURN_AFTER, TURN_BEFORE, TURN_PER_PARTICLE };
  template <bool Faded, u32 Turn>
  void drawParticles(cDraw* draw, const DrawHead& head, void* work, Builder plain, FadeBuilder eyeForm);
  bool stepParticle(cPrimModelParticle* p);
  void valueHook(cPrimModelParticle* p);
};
