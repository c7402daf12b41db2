#include "engine/effect/generator/cParticleGeneratorLine.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine/core/KxBytes.h"
#include "engine/effect/cEffectJoint.h"
#include "engine/effect/generator/cParticleDirRecord.h"
#include "engine/effect/generator/cParticleGeneratorPolygon.h"
#include "engine/effect/generator/nParticleHelper.h"
#include "engine/effect/generator/nParticleLife.h"
#include "engine/effect/nEffectHelper.h"
#include "engine/effect/nEffectTrack.h"
#include "engine/effect/rEffectList.h"
#include "engine/effect/uEffect.h"
#include "engine/render/cDraw.h"
#include "engine/render/cPrim.h"
#include "engine/render/sPrimitive.h"

KX_DEFINE_DTI(cParticleGeneratorLine, cParticleGenerator, 0);

namespace P = nDrawParam;
namespace LT = nLineTypeParam;
namespace R = nGeneratorRandom;


namespace {

using nParticleHelper::trackHeader;
using nParticleHelper::perFrame;
using nParticleHelper::toFixed;

// A coordinate in 4.12 fixed point; NaN from a corrupt cell gives 0.
inline s16 fixed412(f32 v) { return v == v ? s16(std::clamp(v * 4096.0f, -32768.0f, 32767.0f)) : s16(0); }

}  // namespace

cLineShapeParams cParticleGeneratorLine::lineParams() const {
  cLineShapeParams prm;
  prm.blockAt = LT::SHAPE_PARAMS;
  prm.dataAt = DATA_AT;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
  prm.shapeAt = u32(offsetof(cLineParticle, lineWord)) + 4;
#pragma GCC diagnostic pop
  prm.countAt = prm.shapeAt + 1;
  return prm;
}

bool cParticleGeneratorLine::setup(uEffect* unit, u32 entry, u32 serial) {
  if (!cParticleGenerator::setup(unit, entry, serial)) return false;
  const u64 w = mDraw.u64at(LT::LINE);
  // A line of no points has nothing to lay out or draw.
  if (LT::count(w) == 0) return false;
  return setParticleLayout(DATA_AT + getLineDataSize(LT::count(w), LT::shape(w)), 0);
}

void cParticleGeneratorLine::reset() {
  cParticleGenerator::reset();
  const u64 w = mDraw.u64at(LT::LINE);
  if (const u32 at = nRibbon::modeOffset(LT::shape(w))) {
    const u32 mode = mDraw.u32at(LT::SHAPE_PARAMS + at);
    mOrientWord = (mOrientWord & ~(0xfffull << 16)) | u64(nPolygonParam::rotationOrder(mode)) << 16 |
                  u64(nPolygonParam::planeCode(mode)) << 20 | u64(nPolygonParam::facingAxis(mode)) << 24;
    if (nPolygonParam::facingAxis(mode) != 6) setDefaultFlag(cParticleGeneratorPolyline::DEFAULT_FLAG_FACING, true);
  }
  setModeField(48, 0xff, checkDirRecord() ? VARIANT_FADED : VARIANT_PLAIN);
  setupColors();
  if (LT::colourMode(w)) {
    mColor[2] = mDraw.u32at(LT::TAIL_COLOR_A);
    mColor[3] = mDraw.u32at(LT::TAIL_COLOR_B);
  }
}

bool cParticleGeneratorLine::createWorkBuffer() {
  const u64 w = mDraw.u64at(LT::LINE);
  const u32 s = nRibbon::workSize(LT::count(w), LT::subdivisions(w));
  if (!mpUnit || !mpUnit->reserveTempBuffer(s)) return false;
  return cParticleGenerator::createWorkBuffer(0);
}

void cParticleGeneratorLine::translate(const KxVector3& v) {
  cParticleGenerator::translate(v);
  translateLines(lineParams(), v);
}

void cParticleGeneratorLine::update() {
  cParticleGenerator::update();
  if (mStatus & STATUS_RUNNING) rebuildLineShapes(lineParams());
}

bool cParticleGeneratorLine::initParticle(cParticle* base, cParticleEmitInfo* info) {
  if (!cParticleGenerator::initParticle(base, info)) return false;
  auto* p = static_cast<cLineParticle*>(base);
  const u64 w = mDraw.u64at(LT::LINE);
  p->lineWord = u64(LT::shape(w)) << 32 | u64(LT::count(w)) << 40 | u64(LT::colourMid(w)) << 48 |
                u64(LT::colourMode(w)) << 56;
  p->drawWord = u64(mDraw.u8at(cDrawBlock::DRAW_WORD_BYTE)) << 5 | u64(mDrawState) << 32;
  return initLinePair(p, info, LT::tailTrack(w), lineParams());
}

bool cParticleGeneratorLine::stepLine(cLineParticle* p) {
  return stepLinePair(p, LT::tailTrack(mDraw.u64at(LT::LINE)), lineParams());
}

bool cParticleGeneratorLine::updateParticles() {
  return updateLinePairs<cLineParticle>([this](cLineParticle* p) { return stepLine(p); });
}

void cParticleGeneratorLine::draw(cDraw* draw, u32 alpha, void* work) {
  const u32 v = getDrawVariant();
  if (v == VARIANT_PLAIN || v == VARIANT_FADED) drawLines(draw, alpha, work, v == VARIANT_FADED);
}

void cParticleGeneratorLine::drawLines(cDraw* draw, u32 alpha, void* work, bool faded) {
  if (!mpLiveHead || !draw || !work) return;
  const u64 lw = mDraw.u64at(LT::LINE);
  const u32 n = LT::count(lw), k = LT::subdivisions(lw);
  // Records laid out for another size than this block's line data are not ours to read.
  if (n == 0 || getTypeDataSize() < DATA_AT + getLineDataSize(n, LT::shape(lw))) return;
  DrawHead head;
  if (!beginParticleDraw(draw, alpha, faded, &head)) return;
  cPrim* prim = head.prim;
  const s32 key = head.key;
  const s32 w = s32(mInterpolationWeight);
  const bool trim = mDrawFlags & (1u << 17);
  const s32 sprite = mDraw.spriteParam();
  auto* pts = static_cast<cRibbonPoint*>(work);

  for (cParticle* base = mpLiveHead; base; base = base->mpNext) {
    u32 a = 0;
    if (!particleAlpha(head, base, &a)) continue;
    auto* p = static_cast<cLineParticle*>(base);
    const u32 cur = p->current(), prev = p->previous();
    const u32 m = gatherLinePoints(p, DATA_AT, work, n, k, trim);
    // A strip of fewer than two vertices draws nothing.
    if (m < 2) continue;
    const bool stored = k == 0 && !trim;
    u32 first = 0, second = 0;
    if (!nRibbon::headTailColours(p, prev, cur, w, a, &first, &second)) continue;
    const u32 mid = stored ? p->colourMid() : nRibbon::scaledMid(p->colourMid(), m, n);
    nRibbon::colourPoints(pts, m, first, second, p->colourMode(), mid, nRibbon::blendShader(p->draw.shader, prev, cur, w));
    const s32 sortKey = nRibbon::sortKeyAt(prim, key, KxVector3(pts[0].x, pts[0].y, pts[0].z));
    if (sortKey < 0) continue;
    // Untextured: every coordinate 0.
    for (u32 i = 0; i < m; ++i) pts[i].along = pts[i].across = 0.0f;
    writeLine(prim, pts, m, p->drawWord & ~(0x3ffull << 16), sprite, sortKey, nRibbon::drawGroup(p));
  }
}

u32 cParticleGeneratorLine::writeLine(cPrim* prim, cRibbonPoint* pts, u32 count, u64 state, s32 spriteBase,
                                      s32 sortKey, u8 group) {
  if (!prim || count < 2) return 4;
  const u16 spriteWord = u16(spriteBase + 0x8000);
  // Vertex i (32 bytes) lies over points already read, so the run packs in place.
  u8* out = reinterpret_cast<u8*>(pts);
  for (u32 i = 0; i < count; ++i) {
    const cRibbonPoint q = pts[i];
    const s16 st[2] = {fixed412(q.along), fixed412(q.across)};
    u8* o = out + 32 * i;
    std::memset(o, 0, 32);
    std::memcpy(o, &q.x, 12);
    std::memcpy(o + 12, &q.colour, 4);
    std::memcpy(o + 16, st, 4);
    std::memcpy(o + 20, &spriteWord, 2);
    std::memcpy(o + 22, &q.shader, 2);
    o[31] = group;
  }
  return prim->addPacket(pts, count * 32, state, 1, sortKey, count, count + 2);
}
