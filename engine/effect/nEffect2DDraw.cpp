/*
 * Turns an emitter's live particles into packets on the primitive recorder. The draw function
 * gathers what holds for the whole emitter (origin, scale, wrap area, texture, priority, blend
 * fractions) into a Pass and hands it to the sprite or the line routine. Both walk the live list
 * from its head, blend a particle's previous and current state, wrap its position and emit one
 * packet per wrap copy. The line routine stages points and vertices in the caller's work buffer,
 * whose layout has to agree with workSize. Particle state is read but not changed, while the
 * chosen texture index is written to the recorder.
 */
#include "engine/effect/nEffect2DDraw.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/effect/cEffect2DEmitter.h"
#include "engine/effect/cEffect2DParticle.h"
#include "engine/effect/rEffect2DRecord.h"
#include "engine/effect/rEffectAnim.h"
#include "engine/effect/uEffect2D.h"
#include "engine/render/cDraw.h"
#include "engine/render/cPrim.h"
#include "engine/render/rTexture.h"

using namespace nEffect2D;
namespace P2 = nEffect2DParticle;

namespace nEffect2DDraw {

namespace {

// A direction shorter than this is left undivided, so two coincident points cannot cause a
// division by zero.
constexpr f32 kShortest = 1.1920929e-7f;
constexpr f32 kTwoPi = 6.28318530717958f;
// Set in the packet state of sprites and ribbons, left as the particle word has it for line strips
// and lines.
constexpr u64 STATE_BIT54 = 1ull << 54;
// Particle word bits of the pattern's flips.
constexpr u64 WORD_FLIP_U = 1ull << 26, WORD_FLIP_V = 1ull << 27, WORD_SWAP = 1ull << 28;

u32 roundUp16(u32 v) { return (v + 15) & ~15u; }

f32 blend(f32 prev, f32 cur, f32 f) { return prev + (cur - prev) * f; }
KxVector2 blend(const KxVector2& prev, const KxVector2& cur, f32 f) {
  return KxVector2(blend(prev.x, cur.x, f), blend(prev.y, cur.y, f));
}
// The weight w is in 256ths. The signed product is shifted, which rounds down: 0 to 255 at w = 1
// stays 0, but 255 to 0 at w = 1 already gives 254.
u8 blendByte(u8 prev, u8 cur, s32 w) { return u8((s32(prev) + ((s32(cur) - s32(prev)) * w >> 8)) & 0xff); }
KxColor blendColor(KxColor prev, KxColor cur, s32 w) {
  return KxColor(blendByte(prev.r, cur.r, w), blendByte(prev.g, cur.g, w), blendByte(prev.b, cur.b, w),
                 blendByte(prev.a, cur.a, w));
}
s32 blendShade(u32 prev, u32 cur, s32 w) { return s32(prev) + ((s32(cur) - s32(prev)) * w >> 8); }
// The alpha times the unit's alpha (256 opaque), kept to 8 bits.
u8 withAlpha(u8 a, u32 alpha) { return u8(std::min<u64>(255, u64(a) * alpha / 256)); }

// What one emitter's draw takes once.
struct Pass {
  // The pointers are borrowed for the length of one draw call. The fraction f blends floats such
  // as positions and sizes, and w blends bytes and shades in integer 256ths.
  const cEffect2DEmitter* e;
  const uEffect2D* unit;
  cPrim* prim;
  u32 alpha;
  KxVector2 origin;
  KxVector4 scale;
  s32 wrapW, wrapH;
  u32 wrapFlags;
  f32 z;
  s32 priority;
  f32 f;
  s32 w;
  const rTexture* texture;
  u32 textureIndex;
  const rEffectAnim* anim;
};

// The texel and normalised rectangles of a particle's frame: the pattern's
// frame, or the whole texture without one.
rEffectAnim::Frame frameOf(const Pass& d, const P2::Anim& a, f32 f) {
  // The fallback below also covers a pattern that has no such frame, not just a missing animation.
  // Without a texture the size is 0, and the callers must cope with that.
  rEffectAnim::Frame out{};
  const u32 n = selectFrame(a.frame[0], a.frame[1], f, a.flags, a.lastFrame);
  if (d.anim && d.anim->getFrame(a.pattern, n, &out)) return out;
  out.x = out.y = 0;
  out.width = u16(d.texture ? d.texture->getWidth() : 0);
  out.height = u16(d.texture ? d.texture->getHeight() : 0);
  out.uv[0] = out.uv[1] = 0.0f;
  out.uv[2] = out.uv[3] = 1.0f;
  return out;
}

// The particle's two frames in state order: previous, current.
P2::Anim ordered(const P2::Anim& a, u32 prev, u32 cur) {
  // The frames are stored by state slot, and which slot is the current one varies, but selectFrame
  // takes the previous frame first. Without this swap an animation could blend in the wrong
  // direction.
  P2::Anim o = a;
  o.frame[0] = a.frame[prev];
  o.frame[1] = a.frame[cur];
  return o;
}

struct Texels {
  s32 uNear, uFar, vNear, vFar;
};
// Near and far are the texels at the two ends of an axis. A flip swaps them and moves both back by
// one: x = 32 with width 16 gives 32 to 48, flipped 47 to 31. They are signed because a flipped
// frame at x = 0 has its far end at -1.
Texels texels(const rEffectAnim::Frame& r, u64 word) {
  Texels t{r.x, r.x + r.width, r.y, r.y + r.height};
  if (word & WORD_FLIP_U) t.uNear = r.x + r.width - 1, t.uFar = r.x - 1;
  if (word & WORD_FLIP_V) t.vNear = r.y + r.height - 1, t.vFar = r.y - 1;
  return t;
}

// The offsets the particle is drawn at: the wrap copies first, itself (0, 0) last.
u32 wrapOffsets(const Pass& d, f32 left, f32 top, f32 right, f32 bottom, KxVector2 out[9]) {
  // At most two horizontal copies, two vertical, four diagonal and the particle itself are
  // written, which is exactly the nine places of out. With W = 640, a box whose left edge is at -5
  // gets a copy shifted by +640, so the part cut off on the left shows on the right.
  u32 n = 0;
  const f32 W = f32(d.wrapW), H = f32(d.wrapH);
  f32 hx[2], vy[2];
  u32 nh = 0, nv = 0;
  if (d.wrapFlags & 1) {
    if (left < 0.0f) hx[nh++] = W;
    if (right > W) hx[nh++] = -W;
  }
  if (d.wrapFlags & 2) {
    if (top < 0.0f) vy[nv++] = H;
    if (bottom > H) vy[nv++] = -H;
  }
  for (u32 i = 0; i < nh; ++i) out[n++] = KxVector2(hx[i], 0.0f);
  for (u32 i = 0; i < nv; ++i) out[n++] = KxVector2(0.0f, vy[i]);
  for (f32 x : {W, -W})
    for (f32 y : {H, -H}) {
      // A diagonal copy needs both of its sides crossed. Comparing floats for equality is exact
      // here, because hx and vy hold the same W and H values, unrounded.
      const bool hasX = std::find(hx, hx + nh, x) != hx + nh, hasY = std::find(vy, vy + nv, y) != vy + nv;
      if (hasX && hasY) out[n++] = KxVector2(x, y);
    }
  out[n++] = KxVector2();
  return n;
}

KxVector2 wrapPosition(const Pass& d, KxVector2 v) {
  if (d.wrapFlags & 1) v.x = wrapCoordinate(v.x, d.wrapW);
  if (d.wrapFlags & 2) v.y = wrapCoordinate(v.y, d.wrapH);
  return v;
}

// The packet's priority; false when it draws nothing.
bool packetKey(const Pass& d, s32* key) {
  // A negative priority hides the whole emitter. SORT_KEY_COMPUTE asks for an automatic key, and
  // other values are capped at MAX_SORT_KEY. The callers take the key once, so all packets of one
  // emitter's draw share it.
  if (d.priority < 0) return false;
  *key = d.priority == s32(cPrim::SORT_KEY_COMPUTE) ? s32(nPrim::getAutoPriority())
                                                     : std::min(d.priority, s32(cPrim::MAX_SORT_KEY));
  return true;
}

// Bits 16 to 25 of the particle word are replaced by the low 10 bits of the texture index; the
// rest of the word passes through as it is.
u64 packetState(u64 word, u32 textureIndex, bool bit54) {
  u64 s = (word & ~(0x3ffull << 16)) | (u64(textureIndex & 0x3ff) << 16);
  return bit54 ? s | STATE_BIT54 : s;
}

// Builds a rotated quad around the pivot for each live sprite, in draw coordinates. The bounding
// box is taken from the rotated corners, so the wrap copies also account for corners that the
// rotation pushes over an edge.
void drawSprites(const Pass& d) {
  const cEffect2DEmitter* e = d.e;
  const cParticleBlock particle(d.unit->getEffect2D()->getParticleBlock(e->mEntryIndex), KIND_SPRITE);
  const KxVector2 pivot = particle.pivot();
  s32 key;
  if (!packetKey(d, &key)) return;
  for (const cEffect2DParticle* p = e->mpLiveHead; p; p = p->mpNext) {
    const auto* s = reinterpret_cast<const P2::Sprite*>(p);
    const u32 prev = p->previous(), cur = p->current();
    KxColor colour = blendColor(s->color.state[prev], s->color.state[cur], d.w);
    // The same test as withAlpha giving 0, made before the geometry is worked out: alpha 1 at unit
    // alpha 255 is 255 and is skipped, at 256 it is drawn with alpha 1.
    if (u64(colour.a) * d.alpha < 256) continue;
    colour.a = withAlpha(colour.a, d.alpha);
    const KxVector2 pos = blend(s->common.pos[prev], s->common.pos[cur], d.f);
    KxVector2 v(d.origin.x + d.scale.x * pos.x, d.origin.y + d.scale.y * pos.y);
    const KxVector2 size(d.scale.z * blend(s->width[prev], s->width[cur], d.f),
                         d.scale.z * blend(s->height[prev], s->height[cur], d.f));
    // Converts radians to table steps of 4096 to a full turn, so a quarter turn becomes 1024.
    const f32 turn = blend(s->rotation[prev], s->rotation[cur], d.f) * 4096.0f / kTwoPi;
    // Converting a float outside the s32 range is undefined, so infinite, NaN or huge angles count
    // as 0. The mask folds whole turns away and also takes negative steps: -1 becomes 4095.
    const u32 angle = std::isfinite(turn) && std::fabs(turn) < 2147483520.0f ? u32(s32(turn)) & 0xfff : 0;
    // The cosine is read from the sine table a quarter turn (1024 steps) ahead, and the mask
    // brings an index past the end back to the start.
    const f32 sn = gKxSinTable[angle], cs = gKxSinTable[(angle + 1024) & 0xfff];
    const s32 shade = blendShade(s->common.shade.state[prev], s->common.shade.state[cur], d.w);
    const rEffectAnim::Frame frame = frameOf(d, ordered(s->anim, prev, cur), d.f);
    // The pattern's size is its frame's texel size: the rotation centre is the pivot.
    const f32 cw = frame.width, ch = frame.height;
    // The particle's size is a factor per texel, not a length: a frame 32 texels wide at size 1.5
    // covers 48.
    const f32 wq = cw * size.x, hq = ch * size.y;
    // The wrap has to come before the corners and the box are built, since the copies are chosen
    // from the box of the wrapped position.
    v = wrapPosition(d, v);
    const KxVector2 t(v.x - pivot.x * size.x, v.y - pivot.y * size.y);
    // For a frame with a size this works out to v, the wrapped position. An empty frame would
    // divide by 0, so its centre stays at t.
    const KxVector2 centre(t.x + (cw > 0 ? pivot.x * wq / cw : 0.0f), t.y + (ch > 0 ? pivot.y * hq / ch : 0.0f));
    const KxVector2 at[4] = {t, KxVector2(t.x + wq, t.y), KxVector2(t.x, t.y + hq), KxVector2(t.x + wq, t.y + hq)};
    KxVector2 corner[4];
    f32 left = 0, right = 0, top = 0, bottom = 0;
    for (u32 i = 0; i < 4; ++i) {
      const KxVector2 r = at[i] - centre;
      corner[i] = KxVector2(centre.x + r.x * cs - r.y * sn, centre.y + r.x * sn + r.y * cs);
      // The first corner sets the box and the others widen it; starting from the zeros above would
      // pull the box to the screen origin.
      left = i ? std::min(left, corner[i].x) : corner[i].x;
      right = i ? std::max(right, corner[i].x) : corner[i].x;
      top = i ? std::min(top, corner[i].y) : corner[i].y;
      bottom = i ? std::max(bottom, corner[i].y) : corner[i].y;
    }
    const u64 word = s->common.getTarget(0);
    const Texels tx = texels(frame, word);
    s32 uv[4][2];
    if (!(word & WORD_SWAP)) {
      const s32 k[4][2] = {{tx.uNear, tx.vNear}, {tx.uFar, tx.vNear}, {tx.uNear, tx.vFar}, {tx.uFar, tx.vFar}};
      std::memcpy(uv, k, sizeof uv);
    } else {
      // Swapped axes turn the picture by a quarter: v runs along the top edge and u down the side.
      // A 16 by 8 frame at texel 0, 0 without flips gives (15, 0), (16, 8), (0, 0) and (1, 8) for
      // the four corners.
      const s32 k[4][2] = {{tx.uFar - 1, tx.vNear}, {tx.uFar, tx.vFar}, {tx.uNear, tx.vNear}, {tx.uNear + 1, tx.vFar}};
      std::memcpy(uv, k, sizeof uv);
    }
    Vertex quad[4] = {};
    for (u32 i = 0; i < 4; ++i) {
      quad[i].z = d.z;
      quad[i].colour = colour;
      quad[i].u = u16(uv[i][0]);
      quad[i].v = u16(uv[i][1]);
      quad[i].flag = 0x8000;
      quad[i].shade = s16(shade);
      quad[i].word24 = 256;
      quad[i].byte30 = 16;
    }
    KxVector2 offsets[9];
    const u32 copies = wrapOffsets(d, left, top, right, bottom, offsets);
    const u64 state = packetState(word, d.textureIndex, true);
    for (u32 c = 0; c < copies; ++c) {
      // Positions are set from the unshifted corners for every copy, so the offsets do not add up;
      // the other vertex fields stay as filled in above.
      for (u32 i = 0; i < 4; ++i) quad[i].x = corner[i].x + offsets[c].x, quad[i].y = corner[i].y + offsets[c].y;
      // A full buffer drops this packet only.
      d.prim->addPacket(quad, sizeof quad, state, PRIM_QUAD, key, 4, 6);
    }
  }
}

// The offsets of a line particle's points in its state.
const KxVector2* pointOffsets(const cEffect2DEmitter* e, const cEffect2DParticle* p, u32 state) {
  // Common is read through the sprite type whatever the kind, so it must lie at the same place in
  // all of them. The area holds a header for figures and rays, none for trails, then the two
  // states' offsets one after the other. The stride is the particle's own point count, so with 5
  // points state 1 starts 5 vectors after state 0.
  const P2::Common& c = reinterpret_cast<const P2::Sprite*>(p)->common;
  const u8* area = reinterpret_cast<const u8*>(p) + e->mPointAreaOffset;
  const u32 head = c.pointShape == SHAPE_FIGURE ? sizeof(P2::PointsFigure)
                   : c.pointShape == SHAPE_RAY  ? sizeof(P2::PointsRay)
                                                : 0;
  return reinterpret_cast<const KxVector2*>(area + head) + u64(state) * c.pointCount;
}

// Trims to the run of segments longer than the coincidence limit; the count left.
u32 trim(KxVector2* p, u32 n) {
  // The limit is on the squared length, so a segment up to about 0.32 counts as coincident. The
  // points are already scaled when this runs.
  auto longSegment = [&](u32 i) {
    const KxVector2 d = p[i + 1] - p[i];
    return d.x * d.x + d.y * d.y > 0.1f;
  };
  // Short segments at the front are skipped, then the run ends at the next short one, even if
  // longer ones follow. Points at x = 0, 0, 5, 9, 9, 20 leave 0, 5, 9.
  u32 first = 0;
  while (first + 1 < n && !longSegment(first)) ++first;
  if (first + 1 >= n) return 0;
  u32 end = first;
  while (end + 1 < n && longSegment(end)) ++end;
  const u32 count = end - first + 1;
  // The source and the target overlap, which rules out memcpy.
  if (first) std::memmove(p, p + first, count * sizeof *p);
  return count;
}

// The cubic through q0..q3 at parameters 0..3, taken at t.
KxVector2 cubic(const KxVector2& q0, const KxVector2& q1, const KxVector2& q2, const KxVector2& q3, f32 t) {
  // These are the Lagrange weights for the parameters 0 to 3. At t = 1 they are 0, 1, 0, 0 and at
  // t = 2 they are 0, 0, 1, 0, so the curve goes through q1 and q2.
  const f32 a = -(t - 1) * (t - 2) * (t - 3) / 6, b = t * (t - 2) * (t - 3) / 2, c = -t * (t - 1) * (t - 3) / 2,
            e = t * (t - 1) * (t - 2) / 6;
  return KxVector2(a * q0.x + b * q1.x + c * q2.x + e * q3.x, a * q0.y + b * q1.y + c * q2.y + e * q3.y);
}

// c points with s points inserted between each pair; the count written.
u32 smooth(const KxVector2* in, u32 c, u32 s, KxVector2* out) {
  // Needs at least two points and an output apart from the input, because writing runs ahead of
  // reading. It writes c + (c - 1) * s points: 4 points with s = 2 give 10.
  u32 m = 0;
  for (u32 i = 0; i + 1 < c; ++i) {
    // An end segment has no outer neighbour, so one is made by mirroring the second point through
    // the end point.
    const KxVector2 before = i ? in[i - 1] : in[0] * 2.0f - in[1];
    const KxVector2 after = i + 2 < c ? in[i + 2] : in[c - 1] * 2.0f - in[c - 2];
    out[m++] = in[i];
    // The curve is used between its middle points alone, so t stays between 1 and 2: s = 2 takes
    // 4/3 and 5/3.
    for (u32 k = 1; k <= s; ++k) out[m++] = cubic(before, in[i], in[i + 1], after, 1.0f + f32(k) / f32(s + 1));
  }
  out[m++] = in[c - 1];
  return m;
}

KxColor lerpColor(KxColor head, KxColor tail, f32 k) {
  const s32 w = s32(k * 256.0f);
  auto ch = [w](u8 a, u8 b) { return u8((s32(a) + ((s32(b) - s32(a)) * w >> 8)) & 0xff); };
  return KxColor(ch(head.r, tail.r), ch(head.g, tail.g), ch(head.b, tail.b), ch(head.a, tail.a));
}

// The peak is given as an index among the header's points and must be moved to the points really
// drawn. Index 1 of 4 header points, with 10 points after smoothing (last = 9), becomes 9 * 1 / 3
// = 3. The division rounds down.
u32 peak(u32 last, u32 peakIndex, u32 headerCount) {
  // A one-point header has no span to scale the peak over.
  return headerCount > 1 ? last * peakIndex / (headerCount - 1) : 0;
}

s8 tangentByte(f32 v) { return s8(std::clamp(v * 127.5f, -128.0f, 127.0f)); }

// Takes each live particle through the same stages: blend the point offsets, trim, smooth, fill
// the vertices, then place them once per wrap copy. The points stay relative to the particle until
// that last stage, so the copies reuse the rest.
void drawLines(const Pass& d, void* work) {
  const cEffect2DEmitter* e = d.e;
  const u32 kind = e->mParticleKind;
  const cParticleBlock particle(d.unit->getEffect2D()->getParticleBlock(e->mEntryIndex), kind);
  const cPointHeader header = particle.pointHeader();
  const u32 headerCount = header.pointCount(), sub = header.subdivisions();
  if (headerCount < 2 || !work || !e->mPointAreaOffset) return;
  s32 key;
  if (!packetKey(d, &key)) return;
  // The most points a particle can reach after smoothing; workSize computes the same figure, and
  // the two must change together.
  const u32 mMax = sub ? headerCount + (headerCount - 1) * sub : headerCount;
  auto* vertices = static_cast<Vertex*>(work);
  // The buffer holds 64 bytes per point for vertices (two of 32, as a ribbon needs), then the
  // final points, then the unsmoothed ones if there are subdivisions. With 5 points and 3
  // subdivisions that is 17 * 64 = 1088, 144 and 48 bytes, 1280 in all.
  auto* points = reinterpret_cast<KxVector2*>(static_cast<u8*>(work) + u64(mMax) * 64);
  KxVector2* raw = sub ? reinterpret_cast<KxVector2*>(reinterpret_cast<u8*>(points) + roundUp16(mMax * 8)) : points;
  const bool trimmed = particle.dropCoincidentPoints();
  const bool ribbon = kind == KIND_RIBBON;

  for (const cEffect2DParticle* p = e->mpLiveHead; p; p = p->mpNext) {
    const auto* s = reinterpret_cast<const P2::Sprite*>(p);
    const P2::Common& c = s->common;
    const u32 prev = p->previous(), cur = p->current();
    // The header's count sized the work buffer, so a particle with more points is cut to it.
    const u32 n = std::min<u32>(c.pointCount, headerCount);
    if (n < 2) continue;
    // The cubic wants four points; shorter lines are written straight to the final array.
    const bool smoothing = sub != 0 && n > 3;
    KxVector2* in = smoothing ? raw : points;
    const KxVector2 *a = pointOffsets(e, p, prev), *b = pointOffsets(e, p, cur);
    for (u32 i = 0; i < n; ++i) {
      const KxVector2 q = blend(a[i], b[i], d.f);
      in[i] = KxVector2(q.x * d.scale.x, q.y * d.scale.y);
    }
    u32 count = trimmed ? trim(in, n) : n;
    if (count < 2) continue;  // a line needs a segment for its tangents
    u32 m = count;
    if (smoothing) {
      KxVector2 four[4];
      const KxVector2* from = in;
      // A trimmed line may have fewer than four points left. Two are spread to four along the same
      // segment, so the smoothed line stays straight. It still fits, as smoothing implies at least
      // four header points.
      if (trimmed && count == 2) {
        four[0] = in[0], four[1] = in[0] + (in[1] - in[0]) * (1.0f / 3.0f);
        four[2] = in[0] + (in[1] - in[0]) * (2.0f / 3.0f), four[3] = in[1];
        from = four, count = 4;
      } else if (trimmed && count == 3) {
        // The middle point gives way to two, each two thirds of the way from an end toward it: (0,
        // 0), (3, 3), (6, 0) become (0, 0), (2, 2), (4, 2), (6, 0).
        four[0] = in[0], four[1] = in[0] + (in[1] - in[0]) * (2.0f / 3.0f);
        four[2] = in[2] + (in[1] - in[2]) * (2.0f / 3.0f), four[3] = in[2];
        from = four, count = 4;
      }
      m = smooth(from, count, sub, points);
    }

    // Colours, with the unit's alpha on both ends.
    const P2::Colors* colors = kind == KIND_RIBBON  ? &reinterpret_cast<const P2::Ribbon*>(p)->colors
                               : kind == KIND_STRIP ? &reinterpret_cast<const P2::Strip*>(p)->colors
                                                    : &reinterpret_cast<const P2::Line*>(p)->colors;
    const u32 colorMode = kind == KIND_RIBBON  ? reinterpret_cast<const P2::Ribbon*>(p)->colorMode
                          : kind == KIND_STRIP ? reinterpret_cast<const P2::Strip*>(p)->colorMode
                                               : reinterpret_cast<const P2::Line*>(p)->colorMode;
    const u32 colorPeak = kind == KIND_RIBBON  ? reinterpret_cast<const P2::Ribbon*>(p)->colorPeak
                          : kind == KIND_STRIP ? reinterpret_cast<const P2::Strip*>(p)->colorPeak
                                               : reinterpret_cast<const P2::Line*>(p)->colorPeak;
    KxColor head = blendColor(colors->head.state[prev], colors->head.state[cur], d.w);
    KxColor tail = blendColor(colors->tail.state[prev], colors->tail.state[cur], d.w);
    // Taken before the next lines overwrite the tail's alpha with the reduced one.
    const u64 tailAlpha = u64(tail.a) * d.alpha;
    head.a = withAlpha(head.a, d.alpha);
    tail.a = withAlpha(tail.a, d.alpha);
    // In mode 0 the whole line has the head's colour, so the tail's alpha does not count. In the
    // other modes both ends must be invisible before the line is skipped.
    if (colorMode == 0 ? head.a == 0 : head.a == 0 && tailAlpha < 256) continue;
    const u32 last = m - 1;
    const u32 jc = peak(last, colorPeak, headerCount);
    const s32 shade = blendShade(c.shade.state[prev], c.shade.state[cur], d.w);

    // Widths of the ribbon's ends.
    f32 headWidth = 0, tailWidth = 0;
    u32 widthMode = 0, jw = 0;
    if (ribbon) {
      const auto* r = reinterpret_cast<const P2::Ribbon*>(p);
      headWidth = d.scale.z * blend(r->headWidth.state[prev], r->headWidth.state[cur], d.f);
      tailWidth = d.scale.z * blend(r->tailWidth.state[prev], r->tailWidth.state[cur], d.f);
      widthMode = r->widthMode;
      jw = peak(last, r->widthPeak, headerCount);
    }

    // The frame's texel and normalised rectangles.
    const u64 word = c.getTarget(0);
    rEffectAnim::Frame frame{};
    // The strip's animation is read through the ribbon type, so both types must keep it at the
    // same offset. Lines have no frame and keep the zeros.
    if (kind != KIND_LINE) frame = frameOf(d, ordered(reinterpret_cast<const P2::Ribbon*>(p)->anim, prev, cur), d.f);
    const Texels tx = texels(frame, word);
    const bool swap = word & WORD_SWAP;

    // Position and wrap from the points' box.
    const KxVector2 pos = blend(c.pos[prev], c.pos[cur], d.f);
    const KxVector2 v = wrapPosition(d, KxVector2(d.origin.x + d.scale.x * pos.x, d.origin.y + d.scale.y * pos.y));
    // The box starts at the particle's position, which therefore counts toward the wrap even when
    // trimming removed the points near it.
    f32 left = v.x, right = v.x, top = v.y, bottom = v.y;
    for (u32 i = 0; i < m; ++i) {
      left = std::min(left, v.x + points[i].x), right = std::max(right, v.x + points[i].x);
      top = std::min(top, v.y + points[i].y), bottom = std::max(bottom, v.y + points[i].y);
    }
    if (ribbon) {
      // The vertex positions lie on the centre line and the width travels in a separate field, so
      // the box has to be widened here or a wide ribbon would lose its wrap copy.
      const f32 widen = std::max(std::fabs(headWidth), std::fabs(tailWidth));
      left -= widen, right += widen, top -= widen, bottom += widen;
    }

    // The vertices, all but their positions.
    const u32 per = ribbon ? 2 : 1;
    // At least two points are left by now, so last is 1 or more and the division holds.
    const f32 along = 1.0f / f32(last);
    for (u32 i = 0; i < m; ++i) {
      const f32 t = f32(i) * along;
      const KxColor colour =
          colorMode == 0 ? head : lerpColor(head, tail, i == 0 ? 0.0f : gradient(colorMode, i, last, jc));
      Vertex* out = vertices + u64(i) * per;
      for (u32 k = 0; k < per; ++k) {
        out[k] = Vertex{};
        out[k].z = d.z;
        out[k].colour = colour;
        out[k].flag = 0x8000;
        out[k].shade = s16(shade);
      }
      if (ribbon) {
        const f32 width = widthMode == 0 ? headWidth
                                         : headWidth + (tailWidth - headWidth) *
                                                           (i == 0 ? 0.0f : gradient(widthMode, i, last, jw));
        // The ends take the direction of their one segment; inner points take the line between
        // both neighbours, which evens out the bend.
        const KxVector2 dir = i == 0      ? points[1] - points[0]
                              : i == last ? points[last] - points[last - 1]
                                          : points[i + 1] - points[i - 1];
        const f32 l = std::sqrt(dir.x * dir.x + dir.y * dir.y);
        const KxVector2 unit = l >= kShortest ? dir * (1.0f / l) : dir;
        // The width is stored in 16ths, negative for the first vertex and positive for the second:
        // 2.5 becomes -40 and 40.
        const f32 sw = std::clamp(width * 16.0f, -32768.0f, 32767.0f);
        out[0].word24 = s16(-sw);
        out[1].word24 = s16(sw);
        for (u32 k = 0; k < 2; ++k) {
          out[k].corner[0] = tangentByte(unit.x);
          out[k].corner[1] = tangentByte(unit.y);
          out[k].byte31 = 0x80;
        }
        if (!swap) {
          // Unswapped, u separates the two sides and v runs along the ribbon.
          const s32 vv = s32(f32(tx.vNear) + f32(tx.vFar - tx.vNear) * t);
          out[0].u = u16(tx.uNear), out[1].u = u16(tx.uFar);
          out[0].v = out[1].v = u16(vv);
        } else {
          out[0].v = u16(tx.vNear), out[1].v = u16(tx.vFar);
          // Swapped, v separates the sides and u runs backwards along the ribbon: for texels 0 to
          // 16 the first side goes from 15 to 0, the second from 16 to 1.
          out[0].u = u16(s32(f32(tx.uFar - 1) + f32(tx.uNear - (tx.uFar - 1)) * t));
          out[1].u = u16(s32(f32(tx.uFar) + f32(tx.uNear + 1 - tx.uFar) * t));
        }
      } else if (kind == KIND_STRIP) {
        f32 uu, vv;
        if (!swap) {
          // A strip has no width, so it samples a single line of the frame: u stays on one edge
          // while v runs, or the reverse when swapped.
          uu = frame.uv[0];
          vv = (word & WORD_FLIP_V) ? blend(frame.uv[3], frame.uv[1], t) : blend(frame.uv[1], frame.uv[3], t);
        } else {
          vv = frame.uv[3];
          uu = (word & WORD_FLIP_U) ? blend(frame.uv[2], frame.uv[0], t) : blend(frame.uv[0], frame.uv[2], t);
        }
        // Normalised coordinates are stored in 4096ths: 0.5 becomes 2048.
        out[0].u = u16(s32(uu * 4096.0f));
        out[0].v = u16(s32(vv * 4096.0f));
      }
    }

    KxVector2 offsets[9];
    const u32 copies = wrapOffsets(d, left, top, right, bottom, offsets);
    const u64 state = packetState(word, kind == KIND_LINE ? 0 : d.textureIndex, ribbon);
    const u32 type = ribbon ? PRIM_RIBBON : PRIM_LINE_STRIP;
    const u32 vertexNum = m * per, indexNum = vertexNum + 2;
    for (u32 cpy = 0; cpy < copies; ++cpy) {
      const KxVector2 at = v + offsets[cpy];
      for (u32 i = 0; i < m; ++i)
        for (u32 k = 0; k < per; ++k) {
          vertices[i * per + k].x = at.x + points[i].x;
          vertices[i * per + k].y = at.y + points[i].y;
        }
      d.prim->addPacket(vertices, vertexNum * u32(sizeof(Vertex)), state, type, key, vertexNum, indexNum);
    }
  }
}

}  // namespace

u32 workSize(u32 n, u32 s) {
  // Without this return, n - 1 would wrap around to a huge unsigned number.
  if (!n) return 0;
  const u32 m = s ? n + (n - 1) * s : n;
  return (s ? roundUp16(n * 8) : 0) + m * 64 + roundUp16(m * 8);
}

u32 selectFrame(f32 k, f32 m, f32 f, u32 flags, u32 last) {
  f32 value;
  // Without blending the previous frame is shown, cut to a whole number and held to the last one.
  // A NaN fails the comparison and shows frame 0.
  if (!(flags & ANIM_ON) || (flags & ANIM_NO_BLEND)) {
    value = k;
    const f32 t = std::trunc(value);
    return t > 0.0f ? std::min(u32(std::min(t, 65535.0f)), last) : 0;
  }
  // Blending is done only when the frame moved in the playing direction. When a loop goes from 7
  // back to 0, a blend would flash through the frames between, so the nearer of the two is taken.
  const f32 b = (1.0f - f) * k + f * m, nearest = f < 0.5f ? k : m;
  if (flags & ANIM_ALWAYS_BLEND)
    value = b;
  else if (flags & ANIM_BACKWARDS)
    value = k > m ? b : nearest;
  else
    value = k < m ? b : nearest;
  // Written as a negation so that NaN ends here too, before the conversion to an integer.
  if (!(value > 0.0f)) return 0;
  const u32 i = u32(std::min(std::trunc(value), 65535.0f));
  const u32 shown = std::min(i, last);
  // Rounds to the nearest frame: 2.4 shows 2 and 2.6 shows 3. Past the middle of the last frame a
  // loop already shows frame 0, and other patterns stay on the last.
  if (value - f32(shown) < 0.5f) return shown;
  if (i < last) return shown + 1;
  return (flags & ANIM_LOOP) ? 0 : last;
}

f32 gradient(u32 mode, u32 i, u32 last, u32 j) {
  if (i == 0) return 0.0f;
  const f32 fi = f32(i), fl = f32(last), fj = f32(j);
  // The order of the tests keeps the divisions from meeting 0 when the peak is at either end. Mode
  // 2 rises to the peak and falls again: with last = 4 and j = 1 the weights are 0, 1, 2/3, 1/3,
  // 0.
  switch (mode) {
    case 1: return i >= last ? 1.0f : fi / fl;
    case 2:
      if (i >= last) return 0.0f;
      if (i < j) return fi / fj;
      if (i == j) return 1.0f;
      return (fl - fi) / (fl - fj);
    case 3: return i <= j ? 0.0f : (fi - fj) / (fl - fj);
    case 4: return i < j ? fi / fj : 1.0f;
    default: return 1.0f;
  }
}

f32 wrapCoordinate(f32 c, s32 size) {
  if (size <= 0 || !std::isfinite(c)) return c;
  // The limit of 2^30 keeps the conversion to s32 in range; anything larger is returned unwrapped.
  const f32 limit = 1073741824.0f;
  if (std::fabs(c) >= limit) return c;
  const s32 i = s32(c);
  // The whole part is wrapped and the fraction kept: with size 640, -10.25 becomes 629.75, and
  // 650.5 becomes 10.5 on the next line. Values that truncate to 0 or to size stay put, so -0.5
  // and 640.5 come back unchanged.
  if (i < 0) return c - f32(i) + f32(i % size) + f32(size);
  if (i > size) return c - f32(i) + f32(i % size);
  return c;
}

void draw(const cEffect2DEmitter* e, cDraw* drawContext, cPrim* prim, u32 alpha, u32, void* work) {
  if (!e || !prim || !e->isVisible() || !e->mpLiveHead || e->mParticleKind > KIND_LINE) return;
  const uEffect2D* unit = e->mpOwner;
  const rEffect2D* resource = unit ? unit->getEffect2D() : nullptr;
  if (!resource) return;
  Pass d{};
  d.e = e;
  d.unit = unit;
  d.prim = prim;
  d.alpha = alpha;
  bool behind = false;
  d.origin = unit->getScreenOrigin(drawContext, *e, &behind);
  if (behind) return;
  const u32 kind = e->mParticleKind;
  // Relies on the textured kinds being numbered up to KIND_STRIP. Such a kind without a texture is
  // not drawn at all, while a missing animation just means the whole texture is shown.
  if (kind <= KIND_STRIP) {
    d.texture = e->mpEntryResource ? e->mpEntryResource->mpTexture[0] : nullptr;
    if (!d.texture) return;
    d.textureIndex = prim->getTexHandle().getIndex(
        cPrimTexRecord{{cPrimTexRecord::KIND_RESOURCE, u64(reinterpret_cast<uintptr_t>(d.texture)), 0, 0, 0}});
    prim->mTextureIndex = d.textureIndex;
    d.anim = kxCast<rEffectAnim>(rEffect2D::getEntryAnim(e->mpEntryResource));
  }
  const cHeader header(resource->getHeader());
  const KxRect port = drawContext ? drawContext->getViewport() : KxRect{0, 0, 0, 0};
  // The header's wrap size counts only if both sides are set; otherwise both come from the
  // viewport, or are 0 without a draw context.
  const bool fromHeader = header.wrapWidth() && header.wrapHeight();
  d.wrapW = fromHeader ? s32(header.wrapWidth()) : port.right - port.left;
  d.wrapH = fromHeader ? s32(header.wrapHeight()) : port.bottom - port.top;
  // An empty wrap area has nothing to wrap into.
  d.wrapFlags = d.wrapW > 0 && d.wrapH > 0 ? e->mWrapFlags & 3 : 0;
  d.scale = unit->getDrawScale(drawContext);
  d.z = cEmitterBlock(resource->getEmitterBlock(e->mEntryIndex)).depth();
  d.priority = s32(unit->getEmitterDrawPriority(e->mEmitterIndex));
  d.f = unit->getTimeInterpolationRate();
  d.w = unit->getInterpolationWeight();
  if (kind == KIND_SPRITE)
    drawSprites(d);
  else
    drawLines(d, work);
}

}  // namespace nEffect2DDraw
