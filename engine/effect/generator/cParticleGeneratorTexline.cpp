/*
 * Draws particles as textured line strips, where a particle carries its own line shape, two
 * colours and a pattern cell. Set-up sizes the record from the entry's line word, and birth copies
 * that word's shape, count and gradient fields into the particle. Steps write the current one of
 * two states and leave the other as the previous, so the draw can blend between them. The draw
 * fills one shared work buffer with a particle's vertices, then colours, then texture coordinates,
 * and writes the packet before the next particle reuses the buffer. lineParams() tells the shared
 * line code where these fields lie, so it has to match the record layout.
 */
#include "engine/effect/generator/cParticleGeneratorTexline.h"

#include <algorithm>
#include <cstring>

#include "engine/effect/generator/cParticleGeneratorPolygon.h"
#include "engine/effect/generator/nParticleHelper.h"
#include "engine/effect/generator/nParticleLife.h"
#include "engine/effect/rEffectAnim.h"
#include "engine/effect/rEffectList.h"
#include "engine/effect/uEffect.h"
#include "engine/render/cDraw.h"
#include "engine/render/cPrim.h"
#include "engine/render/sPrimitive.h"

KX_DEFINE_DTI(cParticleGeneratorTexline, cParticleGenerator, 0);

namespace P = nDrawParam;
namespace T = nTexlineParam;

namespace {

using nParticleHelper::toFixed;

// One edge of a cell: the coordinate that runs along it from `from` to `to`
// (u with the swap flag, else v) and the one that stays.
struct cCellEdge {
  f32 from, to, still;
  bool swap;
  // Swap makes u the running coordinate, and then just the mirror-u flag reverses it; without swap
  // v runs and mirror-v decides. The still coordinate is the bottom or the left side whichever way
  // the run goes.
  cCellEdge(const f32 (&rect)[4], u32 flags) {
    const f32 left = rect[0], top = rect[1], right = rect[2], bottom = rect[3];
    swap = flags & P::PATTERN_ROTATE;
    if (swap) {
      const bool flip = flags & P::PATTERN_MIRROR_U;
      from = flip ? right : left, to = flip ? left : right, still = bottom;
    } else {
      const bool flip = flags & P::PATTERN_MIRROR_V;
      from = flip ? bottom : top, to = flip ? top : bottom, still = left;
    }
  }
  // The last vertex takes the end; the others step by 1 / m, not 1 / (m - 1).
  f32 along(u32 i, u32 m) const { return i == 0 ? from : i + 1 >= m ? to : from + (to - from) * (f32(i) / f32(m)); }
  // For from 0, to 1 and m of 4 the run reads 0, 0.25, 0.5, 1, so the last segment covers as much
  // texture as the two before it together.
  void at(u32 i, u32 m, f32* u, f32* v) const {
    const f32 a = along(i, m);
    *u = swap ? a : still;
    *v = swap ? still : a;
  }
};

}  // namespace

cLineShapeParams cParticleGeneratorTexline::lineParams() const {
  cLineShapeParams prm;
  prm.blockAt = T::SHAPE_PARAMS;
  prm.dataAt = DATA_AT;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
  // The 4 skips the two seeds in bits 0-31 of lineWord and lands on the byte with the kind; the
  // count is the byte after it. This relies on little-endian order and on the packing in
  // initParticle().
  prm.shapeAt = u32(offsetof(cTexlineParticle, lineWord)) + 4;
#pragma GCC diagnostic pop
  prm.countAt = prm.shapeAt + 1;
  return prm;
}

// ------------------------------------------------------------------ set-up

bool cParticleGeneratorTexline::setup(uEffect* unit, u32 entry, u32 serial) {
  if (!cParticleGenerator::setup(unit, entry, serial)) return false;
  const u64 w = mDraw.u64at(T::LINE);
  // Fewer than two points would wrap the work size and divide the gradient by 0.
  if (T::count(w) < MIN_POINTS) return false;
  // The record grows with the count and shape of the line. draw() compares the same sum with the
  // record size before it reads any points.
  return setParticleLayout(DATA_AT + getLineDataSize(T::count(w), T::shape(w)), 0);
}

void cParticleGeneratorTexline::reset() {
  cParticleGenerator::reset();
  const u64 w = mDraw.u64at(T::LINE);
  // An offset of 0 leaves the orientation word as it is. Otherwise bits 16-27 are cleared first
  // and refilled with rotation order, plane code and facing axis, 4 bits apart, so no earlier mode
  // shows through.
  if (const u32 at = nRibbon::modeOffset(T::shape(w))) {
    const u32 mode = mDraw.u32at(T::SHAPE_PARAMS + at);
    mOrientWord = (mOrientWord & ~(0xfffull << 16)) | u64(nPolygonParam::rotationOrder(mode)) << 16 |
                  u64(nPolygonParam::planeCode(mode)) << 20 | u64(nPolygonParam::facingAxis(mode)) << 24;
    if (nPolygonParam::facingAxis(mode) != 6) setDefaultFlag(cParticleGeneratorPolyline::DEFAULT_FLAG_FACING, true);
  }
  setModeField(48, 0xff, checkDirRecord() ? VARIANT_FADED : VARIANT_PLAIN);
  setupColors();
  // A non-zero gradient mode loads the second colour pair, after setupColors() so that this call
  // cannot overwrite it.
  if (T::colourMode(w)) {
    mColor[2] = mDraw.u32at(T::SECOND_COLOR_A);
    mColor[3] = mDraw.u32at(T::SECOND_COLOR_B);
  }
}

bool cParticleGeneratorTexline::createWorkBuffer() {
  const u32 s = nRibbon::workSize(pointCount(), subdivisionCount());
  // The reservation covers the points and their subdivisions. Without a unit, or if the
  // reservation fails, the base buffer is not made.
  if (!mpUnit || !mpUnit->reserveTempBuffer(s)) return false;
  return cParticleGenerator::createWorkBuffer(0);
}

void cParticleGeneratorTexline::translate(const KxVector3& v) {
  cParticleGenerator::translate(v);
  translateLines(lineParams(), v);
}

void cParticleGeneratorTexline::update() {
  cParticleGenerator::update();
  if (mStatus & STATUS_RUNNING) rebuildLineShapes(lineParams());
}

// ------------------------------------------------------------------ birth and steps

bool cParticleGeneratorTexline::initParticle(cParticle* base, cParticleEmitInfo* info) {
  if (!cParticleGenerator::initParticle(base, info)) return false;
  auto* p = static_cast<cTexlineParticle*>(base);
  const u64 w = mDraw.u64at(T::LINE);
  const u32 n = T::count(w);
  // A midpoint past the last point is the last point.
  const u32 mid = std::min(T::colourMid(w), n ? n - 1 : 0);
  // The seeds in bits 0-31 start at 0. The word is filled before initLinePair(), which gets the
  // places of kind and count from lineParams(). A count of 4 with a midpoint of 9 stores 3.
  p->lineWord = u64(T::shape(w)) << 32 | u64(n) << 40 | u64(mid) << 48 | u64(T::colourMode(w)) << 56 |
                u64(T::carriedBits(w)) << 60;
  const cPatternStart s = initPattern(p);
  const nParticleHelper::cPatternSlots slots{&p->pattern, {&p->frame[0], &p->frame[1]}, &p->patternRandom};
  nParticleHelper::setupPatternTexline(p, slots, mpEntryRecord ? mpEntryRecord->mpAnim : nullptr, s);
  const u32 f = p->pattern.getFlags();
  // Bits 16-25 stay clear for the texture index that drawLines() inserts, the three pattern flags
  // sit right above them, and the generator's draw state takes the upper half.
  u64 dw = u64(mDraw.u8at(cDrawBlock::DRAW_WORD_BYTE)) << 5;
  if (f & P::PATTERN_MIRROR_U) dw |= STATE_FLIP_U;
  if (f & P::PATTERN_MIRROR_V) dw |= STATE_FLIP_V;
  if (f & P::PATTERN_ROTATE) dw |= STATE_SWAP;
  p->drawWord = dw | u64(mDrawState) << 32;
  return initLinePair(p, info, T::tailTrack(w), lineParams());
}

bool cParticleGeneratorTexline::stepTexline(cTexlineParticle* p) {
  const u32 cur = p->current();
  if (p->mState & P::STATE_PATTERN_ACTIVE) {
    // The new frame goes to the current state alone, so cellRect() still has the old one to choose
    // from.
    if (!stepPattern(p, &p->pattern, p->patternRandom)) return false;
    p->frame[cur] = p->pattern.frame;
  }
  return stepLinePair(p, T::tailTrack(mDraw.u64at(T::LINE)), lineParams());
}

bool cParticleGeneratorTexline::updateParticles() {
  return updateLinePairs<cTexlineParticle>([this](cTexlineParticle* p) { return stepTexline(p); });
}

// ------------------------------------------------------------------ draw

void cParticleGeneratorTexline::cellRect(const cTexlineParticle* p, f32 (&rect)[4]) const {
  rect[0] = 0.0f, rect[1] = 0.0f, rect[2] = 1.0f, rect[3] = 1.0f;
  if (!(p->mState & P::STATE_PATTERN_ACTIVE)) return;
  const rEffectAnim* anim = mpEntryRecord ? mpEntryRecord->mpAnim : nullptr;
  if (!anim) return;
  const u32 cell = nParticleHelper::selectPatternFrame(p->pattern, p->frame[p->previous()], p->frame[p->current()],
                                                       mTimeInterpolationRate);
  rEffectAnim::Frame frame;
  // A cell the animation does not hold leaves the whole texture.
  if (anim->getFrame(p->pattern.getSet(), cell, &frame)) std::memcpy(rect, frame.uv, sizeof rect);
}

void cParticleGeneratorTexline::edgeCoordinate(const f32 (&rect)[4], u32 flags, u32 i, u32 m, f32* u, f32* v) {
  cCellEdge(rect, flags).at(i, m, u, v);
}

void cParticleGeneratorTexline::draw(cDraw* draw, u32 alpha, void* work) {
  if (!mpLiveHead || !draw || !work) return;
  const u64 lw = mDraw.u64at(T::LINE);
  const u32 n = T::count(lw);
  // Records laid out for another size than this block's line data are not ours to read.
  if (n < MIN_POINTS || getTypeDataSize() < DATA_AT + getLineDataSize(n, T::shape(lw))) return;
  // A fade switched on without its block draws as the plain mode does.
  cFadeRecord probe;
  const bool faded = getDrawVariant() == VARIANT_FADED && getFadeRecord(&probe, nullptr);
  DrawHead head;
  if (!beginParticleDraw(draw, alpha, faded, &head)) return;
  // Per-particle fading needs the particles' own facing directions.
  if (head.fadePerParticle && getExtraRecordSize() >= sizeof(cParticleDirRecord))
    drawLines<true>(head, work);
  else
    drawLines<false>(head, work);
}

template <bool PerParticle>
void cParticleGeneratorTexline::drawLines(const DrawHead& head, void* work) {
  const u64 lw = mDraw.u64at(T::LINE);
  const u32 n = T::count(lw), k = T::subdivisions(lw);
  cPrim* prim = head.prim;
  const s32 w = s32(mInterpolationWeight);
  const bool trim = mDrawFlags & cDrawBlock::DRAW_TRIM;
  const s32 sprite = mDraw.spriteParam();
  const u64 texture = u64(prim->mTextureIndex & 0x3ff) << 16;
  auto* pts = static_cast<cRibbonPoint*>(work);

  for (cParticle* base = mpLiveHead; base; base = base->mpNext) {
    u32 a = head.alpha;
    if constexpr (PerParticle) {
      // particleAlpha() fills in this particle's own alpha or drops it; in the other branch the
      // shared alpha stands.
      if (!particleAlpha(head, base, &a)) continue;
    } else {
      if (isHiddenByLod(base, head.lodMask)) continue;
    }
    auto* p = static_cast<cTexlineParticle*>(base);
    const u32 cur = p->current(), prev = p->previous();
    u32 first = 0, second = 0;
    if (!nRibbon::headTailColours(p, prev, cur, w, a, &first, &second)) continue;
    const u32 m = gatherLinePoints(p, DATA_AT, work, n, k, trim);
    // A line fully dropped (or dropped to one point) draws nothing.
    if (m < 2) continue;
    // The midpoint was stored for n points, while trimming and subdivision leave m vertices, so it
    // is rescaled before the gradient uses it.
    const u32 mid = nRibbon::scaledMid(p->colourMid(), m, n);
    nRibbon::colourPoints(pts, m, first, second, p->colourMode(), mid, nRibbon::blendShader(p->draw.shader, prev, cur, w));
    // The strip is sorted as a whole by its first vertex, and a negative key drops it.
    const s32 sortKey = nRibbon::sortKeyAt(prim, head.key, KxVector3(pts[0].x, pts[0].y, pts[0].z));
    if (sortKey < 0) continue;
    f32 rect[4];
    cellRect(p, rect);
    const cCellEdge edge(rect, p->pattern.getFlags());
    // The cell's edge is spread over the m vertices that remain, so a trimmed line still shows it
    // from end to end.
    for (u32 i = 0; i < m; ++i) edge.at(i, m, &pts[i].along, &pts[i].across);
    // The stored word keeps its other bits; bits 16-25 take the current primitive's texture index,
    // cut to 10 bits.
    const u64 state = (p->drawWord & ~(0x3ffull << 16)) | texture;
    cParticleGeneratorLine::writeLine(prim, pts, m, state, sprite, sortKey, nRibbon::drawGroup(p));
  }
}
