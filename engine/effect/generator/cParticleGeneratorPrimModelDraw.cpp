// The primitive-model draw: each live particle's matrix and mixed values,
// handed to the builder of the entry's shape. Everything that does not
// change between particles (mode, shape, builder form, billboard path) is
// decided before the loop, which is instantiated once per combination.
#include <cmath>

#include "engine/effect/generator/cParticleGeneratorPrimModel.h"
#include "engine/effect/generator/nParticleHelper.h"
#include "engine/effect/nBillboard.h"
#include "engine/effect/nEffectHelper.h"

namespace Q = nPrimModelParam;

namespace {

using nParticleHelper::lerp;

// One row of the dispatch table that draw() indexes by shape. The two flags settle questions that
// would otherwise need a test of the shape itself, and the two member pointers are the builder
// without and with the view fade.
struct cShapeRow {
  bool textured;
  bool planar;  // no eye form and no per-particle turn
  cParticleGeneratorPrimModel::Builder plain;
  cParticleGeneratorPrimModel::FadeBuilder eye;
};

using G = cParticleGeneratorPrimModel;
// Shapes 0-5, then the projected sphere.
constexpr cShapeRow kRows[7] = {
    {false, false, &G::buildBand, &G::buildBandViewFade},
    {true, false, &G::buildBandTextured, &G::buildBandTexturedViewFade},
    {false, false, &G::buildSphere, &G::buildSphereViewFade},
    {true, false, &G::buildSphereTextured, &G::buildSphereTexturedViewFade},
    {false, true, &G::buildPlane, nullptr},
    {true, true, &G::buildPlaneTextured, nullptr},
    {true, false, &G::buildSphereProjected, &G::buildSphereProjectedViewFade},
};

}  // namespace

// Settles each choice shared by the whole batch and then enters one of eight loop instantiations.
// A missing work buffer, recorder or live list, or a beginParticleDraw() that returns false, ends
// the call with nothing built.
void cParticleGeneratorPrimModel::draw(cDraw* draw, u32 alpha, void* work) {
  if (!work || !draw || !mpLiveHead) return;
  const u32 shape = getShapeIndex();
  // The shape index is a whole byte, so this check keeps an unknown value from reading past the
  // table. Row 6 has no index of its own: only shape 3 with a nonzero sphere mapping reaches it.
  if (shape > Q::SHAPE_TEXTURED_PLANE) return;
  const cShapeRow& row = kRows[shape == Q::SHAPE_TEXTURED_SPHERE && getSphereMapping() ? 6 : shape];
  // A fade switched on without its block draws as the plain mode does.
  cFadeRecord probe;
  const bool faded = getDrawVariant() != VARIANT_PLAIN && getFadeRecord(&probe, nullptr);
  DrawHead head;
  if (!beginParticleDraw(draw, alpha, faded, &head, row.textured)) return;
  // Per-particle fading needs the particles' own facing directions.
  const bool perParticle = head.fadePerParticle && getExtraRecordSize() != 0;
  // Written back so that particleAlpha() sees the same decision that picks the loop below.
  head.fadePerParticle = perParticle;
  const u64 w = getShapeWord();
  const u32 billboard = Q::billboardType(w);
  u32 turn = TURN_NONE;
  if (billboard) {
    // The per-particle bit wins over the billboard-first bit. A planar shape ignores it and falls
    // through to the before or after choice.
    if ((w & Q::BILLBOARD_PER_PARTICLE) && !row.planar)
      turn = TURN_PER_PARTICLE;
    else
      turn = (w & Q::BILLBOARD_FIRST) ? TURN_BEFORE : TURN_AFTER;
  }
  // Null both for an entry without view-fade flags and for a planar shape, so a plane with the
  // flags set still draws through its plain builder.
  const FadeBuilder eye = Q::viewFadeFlags(w) ? row.eye : nullptr;
  const Builder plain = row.plain;
  // The turn takes values 0 to 3 and per-particle fading adds 4: a billboard applied before the
  // matrix (2) on a fading entry gives case 6.
  switch (turn + (perParticle ? 4 : 0)) {
    case 0: drawParticles<false, TURN_NONE>(draw, head, work, plain, eye); break;
    case 1: drawParticles<false, TURN_AFTER>(draw, head, work, plain, eye); break;
    case 2: drawParticles<false, TURN_BEFORE>(draw, head, work, plain, eye); break;
    case 3: drawParticles<false, TURN_PER_PARTICLE>(draw, head, work, plain, eye); break;
    case 4: drawParticles<true, TURN_NONE>(draw, head, work, plain, eye); break;
    case 5: drawParticles<true, TURN_AFTER>(draw, head, work, plain, eye); break;
    case 6: drawParticles<true, TURN_BEFORE>(draw, head, work, plain, eye); break;
    default: drawParticles<true, TURN_PER_PARTICLE>(draw, head, work, plain, eye); break;
  }
}

// Mixes the two states of each particle that is not skipped and passes its matrix and values to
// the builder. The template arguments remove the fade and billboard tests from the loop, while the
// builder form stays a run-time pointer.
template <bool Faded, u32 Turn>
void cParticleGeneratorPrimModel::drawParticles(cDraw* draw, const DrawHead& head, void* work, Builder plain,
                                                FadeBuilder eyeForm) {
  const f32 r = mTimeInterpolationRate;
  // The integer twin of the rate, counted in 256ths, for colours and the vertex parameter.
  const s32 ri = s32(mInterpolationWeight);
  KxMatrix board = KxMatrix::IDENTITY;
  KxVector3 up;
  if constexpr (Turn != TURN_NONE) {
    board = nEffectHelper::getDrawViewInverse(draw);
    // The up direction must be read here, because calcBillboardAxisMatrix() below rewrites the
    // board in place.
    const KxVector4 row(board.m[1][0], board.m[1][1], board.m[1][2], board.m[1][3]);
    const f32 len = std::sqrt(row.x * row.x + row.y * row.y + row.z * row.z + row.w * row.w);
    up = KxVector3(row.x, row.y, row.z);
    // A row too short to normalise is kept as it is, which avoids a division by zero.
    if (len >= 1.1920929e-7f) up = up * (1.0f / len);
    nBillboard::calcBillboardAxisMatrix(&board, Q::billboardType(getShapeWord()));
  }
  const KxVector3 eye = eyeForm ? nEffectHelper::getDrawCameraPos(draw) : KxVector3();
  cPrimModelDrawValues v;
  v.sortKey = head.key;
  v.vertexParamBase = mDraw.spriteParam();
  for (cParticle* base = mpLiveHead; base; base = base->mpNext) {
    u32 a = head.alpha;
    if constexpr (Faded) {
      // Besides deciding whether the particle is drawn, this call replaces the alpha taken from
      // the head.
      if (!particleAlpha(head, base, &a)) continue;
    } else {
      if (isHiddenByLod(base, head.lodMask)) continue;
    }
    const auto* p = static_cast<const cPrimModelParticle*>(base);
    const u32 cur = p->current(), prev = p->previous();
    for (u32 k = 0; k < 2; ++k) v.colour[k] = withAlpha(blendStateColour(p->colour[prev][k], p->colour[cur][k], ri), a);
    // Both alphas must be zero to skip the particle, since a gradient can show either colour.
    if ((v.colour[0] >> 24) == 0 && (v.colour[1] >> 24) == 0) continue;
    for (u32 k = 0; k < 4; ++k) v.dimension[k] = lerp(p->dimension[prev][k], p->dimension[cur][k], r);
    const s32 s0 = s32(p->draw.shader.state[prev]), s1 = s32(p->draw.shader.state[cur]);
    // With states 100 and 200 and a weight of 128 this gives 100 + ((100 * 128) >> 8) = 150.
    v.vertexParam = s0 + (((s1 - s0) * ri) >> 8);
    const KxVector3 at = lerp(p->mPos[prev], p->mPos[cur], r);
    // Scale and size are multiplied within each state before mixing. Scale 1 to 2 and size 1 to 3
    // at rate 0.5 give (1 + 6) / 2 = 3.5, where mixing them separately would give 1.5 * 2 = 3.
    const KxVector3 scale = lerp(p->scale[prev] * p->draw.size.size[prev], p->scale[cur] * p->draw.size.size[cur], r);
    KxMatrix m = calcParticleMatrix3(p->getFlags(), lerp(p->rotation.angle[prev], p->rotation.angle[cur], r),
                                     lerp(p->direction[prev], p->direction[cur], r), scale);
    if constexpr (Turn == TURN_PER_PARTICLE) {
      // A fresh copy for each particle, because the view matrix depends on its position and is
      // written in place.
      KxMatrix toward = board;
      nBillboard::calcBillboardViewMatrix(&toward, at, up, Q::billboardType(getShapeWord()));
      m = m * toward;
    } else if constexpr (Turn == TURN_BEFORE) {
      m = board * m;
    } else if constexpr (Turn == TURN_AFTER) {
      m = m * board;
    }
    // The position goes in after the billboard product. Set earlier, it would be turned by the
    // board, and the board's own translation would leak into the result.
    m.m[3][0] = at.x, m.m[3][1] = at.y, m.m[3][2] = at.z, m.m[3][3] = 1.0f;
    if (eyeForm)
      (this->*eyeForm)(head.prim, p, work, m, v, eye);
    else
      (this->*plain)(head.prim, p, work, m, v);
  }
}
