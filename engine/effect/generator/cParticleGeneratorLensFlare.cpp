#include "engine/effect/generator/cParticleGeneratorLensFlare.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine/core/KxBytes.h"
#include "engine/effect/cEffectJoint.h"
#include "engine/effect/generator/nParticleHelper.h"
#include "engine/effect/nEffectHelper.h"
#include "engine/effect/nEffectTrack.h"
#include "engine/effect/rEffectAnim.h"
#include "engine/effect/rEffectList.h"
#include "engine/effect/sEffect.h"
#include "engine/effect/uEffect.h"
#include "engine/framework/sMain.h"
#include "engine/render/cDraw.h"
#include "engine/render/cPrim.h"
#include "engine/render/sPrimitive.h"

KX_DEFINE_DTI(cParticleGeneratorLensFlare, cParticleGenerator, 0);

static_assert(sizeof(cLensFlareParticle) - sizeof(cParticle) <= 224 - 96);

namespace P = nDrawParam;
namespace R = nGeneratorRandom;

namespace {

using nParticleHelper::trackHeader;
using nParticleHelper::toFixed;

using nParticleHelper::lerp;

void put16(u8* v, u32 at, u32 value) {
  const u16 w = u16(value);
  std::memcpy(v + at, &w, 2);
}

using nParticleHelper::blendBytes;

f32 lifeOf(const u8* record) {
  if (!record) return 1.0f;
  f32 v;
  std::memcpy(&v, record, 4);
  return v;
}

}  // namespace

bool cParticleGeneratorLensFlare::setup(uEffect* unit, u32 entry, u32 serial) {
  if (!cParticleGenerator::setup(unit, entry, serial)) return false;
  const u32 n = getElementNum();
  if (n == 0) return false;
  return setParticleLayout(RECORD_SIZE, (n * 8 + 15) & 0xff0);
}

void cParticleGeneratorLensFlare::reset() {
  cParticleGenerator::reset();
  const u32 word = mDraw.u32at(D_WORD);
  const u64 order = (word >> 12) & 0xf, axis = (word >> 8) & 0xf;
  mOrientWord = (mOrientWord & ~(0xffull << 16)) | order << 16 | axis << 20;
  if (((mOrientWord >> 24) & 0xf) != 6) setDefaultFlag(DEFAULT_FLAG_0x4000, true);
  setModeField(48, 0xff, VARIANT);
}

void cParticleGeneratorLensFlare::translate(const KxVector3& v) {
  cParticleGenerator::translate(v);
  translateParticles(v);
}

void cParticleGeneratorLensFlare::valueHook(cParticle* p, u32 state) {
  u32* colours = elementColours(p, state);
  const u32 n = getElementNum();
  for (u32 j = 0; j < n; ++j) colours[j] = mDraw.u32at(D_ELEMENTS + E_SIZE * j + E_COLOUR);
  if (!getDrawNibble() || !mpUnit) return;
  cParticleShaderParam& s = P::drawHead(p)->shader;
  mpUnit->particleValueHook(this, colours, n, &s.value);
}

KxVector3 cParticleGeneratorLensFlare::directionAngles(cLensFlareParticle* p, bool birth) {
  const cEffectPayload::Track t = mDraw.track(mDraw.u16at(D_DIRECTION_TRACK));
  if (birth && t.data) {
    for (f32& r : p->trackRandom) r = R::nextFloat(&mRandomIndex2);
    if (!(trackHeader(t) & nEffectTrack::GENERATOR_BIT)) p->mParam |= PARAM_DIRECTION_TRACK;
  }
  if (t.data)
    return nEffectTrack::evalKeyTrackVector(t.data, t.size, getTrackFrame(trackHeader(t), p), p->trackRandom[0],
                                            p->trackRandom[1], p->trackRandom[2]);
  KxVector3 a;
  f32* k[3] = {&a.x, &a.y, &a.z};
  for (u32 i = 0; i < 3; ++i) *k[i] = mDraw.drawPair(D_ANGLES + 8 * i, &mRandomIndex2);
  return a;
}

bool cParticleGeneratorLensFlare::initParticle(cParticle* base, cParticleEmitInfo* info) {
  if (!cParticleGenerator::initParticle(base, info)) return false;
  auto* p = static_cast<cLensFlareParticle*>(base);
  initShaderParam(p);
  p->life[0] = p->life[1] = lifeOf(getLifeRecord(p));
  const u32 order = u32(mOrientWord >> 16) & 0xf, axis = u32(mOrientWord >> 20) & 0xf;
  const KxVector3 dir = nEffectHelper::getEulerAxisVector(directionAngles(p, true), order, axis);
  p->local[0] = p->local[1] = dir;
  p->world[0] = p->world[1] = rotateByJoint(dir);
  initSize(p, 0.0f);
  valueHook(p, 0);
  std::memcpy(elementColours(p, 1), elementColours(p, 0), 4 * getElementNum());
  if (getDrawNibble() && mpUnit) {
    cParticleShaderParam& s = P::drawHead(p)->shader;
    s.state[0] = s.state[1] = toFixed(s.value);
  }
  return p->inUse();
}

bool cParticleGeneratorLensFlare::updateParticles() {
  if (!cParticleGenerator::updateParticles()) return false;
  const u32 order = u32(mOrientWord >> 16) & 0xf, axis = u32(mOrientWord >> 20) & 0xf;
  u32 visited = 0;
  for (cParticle* base = mpLiveHead; base;) {
    prefetchNext(base, 2);
    ++visited;
    auto* p = static_cast<cLensFlareParticle*>(base);
    const u32 cur = p->current(), prev = p->previous();
    stepShaderParam(p);
    p->life[cur] = lifeOf(getLifeRecord(p));
    if ((p->mParam & (P::PARAM_SIZE_RATE | P::PARAM_SIZE_TRACK)) && !stepSize(p, 0.0f)) {
      base = freeParticle(p);
      continue;
    }
    p->local[cur] = (p->mParam & PARAM_DIRECTION_TRACK)
                        ? nEffectHelper::getEulerAxisVector(directionAngles(p, false), order, axis)
                        : p->local[prev];
    p->world[cur] = rotateByJoint(p->local[cur]);
    base = p->mpNext;
  }
  countVisited(visited);
  if (getDrawNibble() && mpUnit) {
    for (cParticle* p = mpLiveHead; p; p = p->mpNext) {
      valueHook(p, p->current());
      P::drawHead(p)->shader.state[p->current()] = toFixed(P::drawHead(p)->shader.value);
    }
  }
  return true;
}

// ------------------------------------------------------------------ draw

KxVector2 cParticleGeneratorLensFlare::orientPoint(f32 x, f32 y, f32 w, f32 h, u32 kind) {
  switch (kind) {
    case 2: return KxVector2(y, h - x);
    case 3: return KxVector2(w - x, h - y);
    case 4: return KxVector2(w - y, x);
    default: return KxVector2(x, y);
  }
}

bool cParticleGeneratorLensFlare::edgeFade(f32 p, f32 q, f32 w, f32 h, u32 r, u32 alpha, u32* out) {
  const f32 o = p < 0.0f ? -p : p > w ? p - w : 0.0f;
  const f32 e = q < 0.0f ? -q : q > h ? q - h : 0.0f;
  const f32 range = f32(r);
  u32 a = alpha;
  if (o > 0.0f) a = range > o ? (alpha * u32(kxSaturate<s32>((1.0f - o / range) * 256.0f))) >> 8 : 0;
  if (e > 0.0f) {
    if (!(range > e)) return false;
    a = (a * u32(kxSaturate<s32>((1.0f - e / range) * 256.0f))) >> 8;
  }
  *out = a;
  return a != 0;
}

f32 cParticleGeneratorLensFlare::screenScale(f32 w, f32 h, f32 defaultW, f32 defaultH) {
  if (w == defaultW && h == defaultH) return 1.0f;
  if (defaultW <= 0.0f || defaultH <= 0.0f) return 1.0f;
  return std::min(w / defaultW, h / defaultH);
}

void cParticleGeneratorLensFlare::writeQuad(const Quad& q, u8 out[128]) {
  const s32 x = q.rect[0], y = q.rect[1], w = q.rect[2], h = q.rect[3];
  s32 uL = x, uR = x + w, vT = y, vB = y + h;
  if (q.state & (1ull << 26)) uL = x + w - 1, uR = x - 1;
  if (q.state & (1ull << 27)) vT = y + h - 1, vB = y - 1;
  const s32 plain[4][2] = {{uL, vT}, {uR, vT}, {uL, vB}, {uR, vB}};
  const s32 turned[4][2] = {{uR - 1, vT}, {uR, vB}, {uL, vT}, {uL + 1, vB}};
  const s32(*uv)[2] = (q.state & (1ull << 28)) ? turned : plain;
  const s32 px = q.pivot[0], py = q.pivot[1];
  // Screen Y runs downwards: the top corner lies above the pivot at a negative offset.
  const s32 left = -px >> 2, right = (w - px) >> 2, top = -py >> 2, bottom = (h - py) >> 2;
  const s32 corner[4][2] = {{left, top}, {right, top}, {left, bottom}, {right, bottom}};
  const f32 zero = 0.0f;
  for (u32 k = 0; k < 4; ++k) {
    u8* v = out + 32 * k;
    std::memcpy(v, &q.position.x, 4);
    std::memcpy(v + 4, &q.position.y, 4);
    std::memcpy(v + 8, &zero, 4);
    std::memcpy(v + 12, &q.colour, 4);
    put16(v, 16, u32(uv[k][0]));
    put16(v, 18, u32(uv[k][1]));
    put16(v, 20, SPRITE_FIELD);
    put16(v, 22, std::min(q.shader, 0xffffu));
    put16(v, 24, std::min(q.sizeFixed, 0xffffu));
    put16(v, 26, q.angle);
    v[28] = u8(s8(std::clamp(corner[k][0], -127, 127)));
    v[29] = u8(s8(std::clamp(corner[k][1], -127, 127)));
    v[30] = 16;
    v[31] = 0;
  }
}

void cParticleGeneratorLensFlare::draw(cDraw* draw, u32 alpha, void*) {
  const u32 n = getElementNum();
  if (!mpLiveHead || !draw || n == 0) return;
  const cFadeRecord fade = cFadeRecord::read(mDraw.view().from(D_FADE));
  sPrimitive* prims = sPrimitive::get();
  cPrim* prim = prims ? prims->getPrim(draw, getLayer(), u32(reinterpret_cast<uintptr_t>(mpUnit))) : nullptr;
  if (!prim) return;
  s32 key = calcDrawPriority(draw, prim);
  // Screen sprites have no depth to sort by.
  if (key == s32(cPrim::SORT_KEY_COMPUTE)) key = 0;
  if (key < 0) return;
  key = std::min(key, s32(cPrim::MAX_SORT_KEY));
  const u32 lodMask = getLodMask(draw);
  bindFirstTexture(prim);

  const KxRect view = draw->getViewport();
  f32 W = f32(view.right - view.left), H = f32(view.bottom - view.top);
  const sMain* main = sMain::get();
  const u32 kind = main ? main->getDeviceOrientation() : 1;
  if (kind == 2 || kind == 4) std::swap(W, H);
  const sEffect* effects = sEffect::get();
  f32 s = 1.0f, g = 1.0f;
  if (effects) {
    const KxSize& d = effects->getDefaultScreenSize();
    s = screenScale(W, H, f32(d.width), f32(d.height));
    const u32 v = draw->getViewportIndex();
    g = effects->getLensFlareScale(v == 3 ? 0 : v);
  }
  const u32 range = getEdgeFade();
  const f32 t = mTimeInterpolationRate;
  const s32 weight = s32(mInterpolationWeight);
  const KxVector3 camera = nEffectHelper::getDrawCameraPos(draw);
  const rEffectAnim* anim = mpEntryRecord ? mpEntryRecord->mpAnim : nullptr;
  const u64 particleWord = u64(mDraw.u8at(cDrawBlock::DRAW_WORD_BYTE)) << 5 | u64(mDrawState) << 32;
  const u64 textureBits = u64(prim->mTextureIndex & 0x3ff) << 16;

  for (cParticle* base = mpLiveHead; base; base = base->mpNext) {
    prefetchNext(base, 2);
    if (isHiddenByLod(base, lodMask)) continue;
    auto* p = static_cast<cLensFlareParticle*>(base);
    const u32 cur = p->current(), prev = p->previous();
    const KxVector3 at = lerp(p->mPos[prev], p->mPos[cur], t);
    KxVector3 d = camera - at;
    const f32 k = std::sqrt(d.dot(d));
    if (k >= 1.1920929e-7f) d = d * (1.0f / k);
    const KxVector4 screen = draw->projectToScreen(at);
    if (screen.w < 0.0f) continue;
    const KxVector2 pq = orientPoint(screen.x, screen.y, W, H, kind);
    u32 a;
    if (!edgeFade(pq.x, pq.y, W, H, range, alpha, &a)) continue;
    s32 V = nParticleHelper::calcViewFade(fade, d, lerp(p->world[prev], p->world[cur], t), s32(a), k);
    if (V == 0) continue;
    V = (V * kxSaturate<s32>(lerp(p->life[prev], p->life[cur], t) * 256.0f)) >> 8;
    if (V <= 0 || (fade.flags & FADE_HIDDEN)) continue;
    const f32 z = lerp(p->draw.size.size[prev], p->draw.size.size[cur], t);
    const cParticleShaderParam& sp = p->draw.shader;
    const u32 shader = u32(s32(sp.state[prev]) + ((s32(sp.state[cur]) - s32(sp.state[prev])) * weight >> 8));
    const u32* c0 = elementColours(p, prev);
    const u32* c1 = elementColours(p, cur);
    for (u32 j = 0; j < n; ++j) {
      const u32 e = D_ELEMENTS + E_SIZE * j;
      const u32 c = blendBytes(c0[j], c1[j], weight);
      const u32 alphaByte = ((c >> 24) * u32(V)) >> 8;
      if ((alphaByte & 0xff) == 0) continue;
      const u32 word = mDraw.u32at(e + E_WORD);
      rEffectAnim::Frame f;
      if (!anim || !anim->getFrame(word & 0xff, (word >> 8) & 0xff, &f)) continue;
      Quad q;
      q.colour = (c & 0xffffff) | std::min(alphaByte, 255u) << 24;
      q.rect[0] = f.x, q.rect[1] = f.y, q.rect[2] = f.width, q.rect[3] = f.height;
      q.pivot[0] = mDraw.u16at(e + E_PIVOT), q.pivot[1] = mDraw.u16at(e + E_PIVOT + 2);
      const f32 pos = mDraw.f32at(e + E_POSITION);
      q.position = KxVector2(pq.x + pos * (W - 2.0f * pq.x), pq.y + pos * (H - 2.0f * pq.y));
      const f32 turn = mDraw.f32at(e + E_ANGLE) + k * mDraw.f32at(e + E_ANGLE_PER_DISTANCE);
      q.angle = u32(kxSaturate<s32>(turn * 651.8986f)) & 0xfff;
      q.sizeFixed = kxSaturate<u32>(s * g * z * mDraw.f32at(e + E_SCALE) * 256.0f);
      q.shader = shader;
      q.state = nEffectHelper::applyPatternMirror(particleWord, word >> 16) | 1ull << 54;
      u8 vertices[128];
      writeQuad(q, vertices);
      const u64 state = (q.state & ~(0x3ffull << 16)) | textureBits;
      // A packet the buffer refuses loses this element only.
      prim->addPacket(vertices, 128, state, PRIM_KIND, key, 4, 6);
    }
  }
}
