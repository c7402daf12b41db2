// Shape-bound particles (update modes 3-6): a particle advances along a
// shape of its emitter by its speed each step, along the vertices of the
// entry's path strip (3), a key-framed point (5) or a straight axis (6), and
// can be released into free flight at the end of its path or after a
// countdown. Mode 4's polyline is the chain of the line shapes; until that
// lays out the mode's work area its particles are not placed. Also the
// strip points of the emitter's attachment, which the pinned and shape
// laws place again each step.
#include <bit>
#include <cmath>
#include <cstring>

#include "engine/core/KxBytes.h"
#include "engine/core/KxCurve.h"
#include "engine/effect/cEffectJoint.h"
#include "engine/effect/generator/cParticleGenerator.h"
#include "engine/effect/generator/cParticleShape.h"
#include "engine/effect/generator/nParticleAttach.h"
#include "engine/effect/generator/nParticleHelper.h"
#include "engine/effect/generator/nParticleOrient.h"
#include "engine/effect/nEffectHelper.h"
#include "engine/effect/nEffectTrack.h"
#include "engine/effect/rEffectStrip.h"
#include "engine/effect/uEffect.h"
#include "engine/model/uModel.h"

namespace {

using nParticleHelper::trackHeader;

namespace R = nGeneratorRandom;
using M = cMotionBlock;
using S = cParticleShape;
// Bits OR-ed into the particle's own flags by the shape law, except FLAG_LOOK_AHEAD, which is only
// read here, at birth.
constexpr u32 FLAG_PATH_END = 0x0400, FLAG_JUMPED = 0x0800, FLAG_DIRECTION = 0x0080, FLAG_WORLD = 0x0100;
constexpr u32 FLAG_RELEASE_MARK = 0x0002, FLAG_LOOK_AHEAD = 0x4000;
// Release word bits.
constexpr u32 RELEASE_AT_END = 1u << 8, KILL_AT_END = 1u << 9, MARK_AT_END = 1u << 10;
// The mode work area: the drawn values, then mode 3's lengths.
constexpr u32 WORK_VALUES_SIZE = 32;
// Compared with squared lengths, so it stands for a step of about 0.00035 units, not 0.00000012.
constexpr f32 STEP_EPSILON = 1.1920929e-7f;

// A set top bit marks a constant track: it is evaluated once when drawn and gets no per-step track
// flag.
bool animated(u32 h) { return !(h & 0x80000000u); }
// Bit 8 selects the angle evaluator, whose random inputs are whole words instead of floats.
bool angleTrack(u32 h) { return (h >> 8) & 1; }
KxVector3 plain(const KxVector3& v) { return KxVector3(v.x, v.y, v.z); }
KxVector3 scaled(const KxVector3& v, const KxVector3& s) { return KxVector3(v.x * s.x, v.y * s.y, v.z * s.z); }
S* shape(u8* r) { return reinterpret_cast<S*>(r); }

// The vertices a path segment blends: kind 1 two, 2 three, 3 four (with
// its segment among them); too few points fall back to fewer. Open paths
// keep every index inside the part.
struct PathSpan {
  // Also tells how many entries of v are in use: blend + 1.
  u32 blend = 0;  // 1 line, 2 curve, 3 cubic
  u32 v[4] = {};
  // Where the segment's first point sits within v; read for cubics only.
  u32 k = 0;
};
// Picks the points for segment s. With n = 5 closed, cubic segment 4 takes 3, 4, 0, 1 and k = 1.
// With n = 6 open, segment 4 has no point after its end, so the window slides back to 2..5 and k
// becomes 2. n must not be zero, since the closed case divides by it.
PathSpan pathSpan(u32 kind, u32 n, bool closed, u32 s) {
  PathSpan o;
  // Wraps on closed paths and clamps on open ones. The second modulo is needed because % keeps the
  // sign: -1 % 5 is -1, and only adding 5 gives index 4.
  const auto at = [&](s64 i) { return closed ? u32(((i % s64(n)) + s64(n)) % s64(n)) : u32(i < 0 ? 0 : i >= n ? n - 1 : i); };
  // A closed cubic is accepted with fewer than four points because wrapping repeats them; an open
  // one needs four distinct indices and otherwise drops to the curve below.
  if (kind == 3 && (closed || n >= 4)) {
    o.blend = 3;
    if (closed) {
      for (u32 i = 0; i < 4; ++i) o.v[i] = at(s64(s) - 1 + i);
      o.k = 1;
    } else {
      // The four-point window normally starts one point before the segment and is held inside the
      // part at both ends.
      const u32 start = s == 0 ? 0 : s + 2 >= n ? n - 4 : s - 1;
      for (u32 i = 0; i < 4; ++i) o.v[i] = start + i;
      o.k = s - start;
    }
    return o;
  }
  if (kind >= 2 && n >= 3) {
    o.blend = 2;
    // On an open path the last segment repeats its end point: n = 4 and s = 2 gives 2, 3, 3.
    for (u32 i = 0; i < 3; ++i) o.v[i] = at(s64(s) + i);
    return o;
  }
  o.blend = 1;
  o.v[0] = at(s);
  o.v[1] = at(s64(s) + 1);
  return o;
}

KxVector3 blendSpan(const PathSpan& sp, const KxVector3* p, f32 f) {
  switch (sp.blend) {
    case 3: {
      const KxVector3 q[4] = {p[sp.v[0]], p[sp.v[1]], p[sp.v[2]], p[sp.v[3]]};
      // The cubic's parameter runs over all four points, so the segment's place is added: k = 1
      // and f = 0.25 evaluate at 1.25.
      return rEffectStrip::blendCubic(q, f32(sp.k) + f);
    }
    case 2: return rEffectStrip::blendCurve(p[sp.v[0]], p[sp.v[1]], p[sp.v[2]], f);
    default: return p[sp.v[0]] + (p[sp.v[1]] - p[sp.v[0]]) * f;
  }
}

// The points of a path read one at a time, at most four.
KxVector3 blendStrip(const rEffectStrip* strip, u32 part, const PathSpan& sp, f32 f) {
  KxVector3 p[4];
  const u32 n = sp.blend == 3 ? 4 : sp.blend == 2 ? 3 : 2;
  // The fetched points are packed from index 0, so the copy's indices are renumbered to match;
  // blend and k stay, as they don't depend on part indices.
  PathSpan local = sp;
  for (u32 i = 0; i < n; ++i) {
    strip->getLocalVertexData(part, sp.v[i], &p[i], nullptr);
    local.v[i] = i;
  }
  return blendSpan(local, p, f);
}

}  // namespace

// ---------------------------------------------------------------- strips

uModel* cParticleGenerator::getSkinModel() const {
  // Null sends the callers here down their unskinned branch.
  if (!mpUnit || !(mpUnit->getTypeWord() & uBaseEffect::TYPE_MODEL_PARENT)) return nullptr;
  return kxCast<uModel>(mpUnit->getParent());
}

// Evaluates a packed attachment on the emitter strip. The result tells the caller which space the
// point is in: an emitter-space point still needs the particle's base or offset and the joint
// transform, a world point needs neither. On ATTACH_NONE the outputs must not be used.
u32 cParticleGenerator::evalAttach(u64 word, const f32 weight[2], KxVector3* point, KxVector3* normal) const {
  const rEffectStrip* strip = mpEntryRecord ? mpEntryRecord->mpEmitterStrip : nullptr;
  if (!strip) return ATTACH_NONE;
  // Bits 0-15 hold the part, 26 skinned, 27 closed, 32-47 the index and 48-63 the point count. For
  // example 0x000500020C000001 is part 1, skinned, closed, index 2 of 5 points.
  const u32 part = u32(word & 0xffff), index = u32(word >> 32) & 0xffff, count = u32(word >> 48);
  const bool closed = (word >> 27) & 1;
  uModel* model = (word >> 26) & 1 ? getSkinModel() : nullptr;
  const s32 joint = s32(mEmitWord & 0xffff);
  const KxVector3 zero;
  const KxVector3& sc = mShapeScale;
  const u32 kind = mEmitter.attachKind();
  bool ok;
  bool world = false;
  KxVector3 n;
  if (kind == nParticleAttach::KIND_TRIANGLE) {
    // Only two weights are stored; the third is the remainder, so 0.2 and 0.3 leave 0.5.
    const f32 a = weight[0], b = weight[1];
    // The index comes from a stored word, so it is checked against the part before it is used; the
    // vertex case does the same.
    ok = index < strip->getPartTriangleNum(part);
    if (ok && model)
      world = strip->getStripTrianglePoint(part, index, a, b, 1.0f - a - b, sc, zero, model, joint, point, &n);
    else if (ok)
      strip->getStripLocalTrianglePoint(part, index, a, b, 1.0f - a - b, sc, point, &n);
  } else if (kind == nParticleAttach::KIND_VERTEX) {
    ok = index < strip->getPartVertexNum(part);
    if (ok && model)
      world = strip->getStripVertex(part, index, sc, zero, model, joint, point, &n);
    else if (ok)
      strip->getStripLocalVertex(part, index, sc, point, &n);
  } else {
    nParticleAttach::cAttachChoice c;
    const u32 points = strip->getPartVertexNum(part);
    // A stored count that is not the part's would blend other vertices.
    ok = points && count == points && kind <= nParticleAttach::KIND_CUBIC;
    // Turns the stored segment and its parameter into the points to blend, which may be fewer than
    // the kind asks for; the branches below follow c.blend, not kind.
    if (ok) nParticleAttach::segmentPoints(kind, points, index, closed, weight[0], &c);
    if (!ok) {
    } else if (c.blend == nParticleAttach::BLEND_VERTEX) {
      world = model ? strip->getStripVertex(part, c.point[0], sc, zero, model, joint, point, &n) : false;
      if (!model) strip->getStripLocalVertex(part, c.point[0], sc, point, &n);
    } else if (c.blend == nParticleAttach::BLEND_LINE) {
      if (model)
        world = strip->getStripLinePoint(part, c.point[0], c.point[1], c.t, sc, zero, model, joint, point, &n);
      else
        strip->getStripLocalLinePoint(part, c.point[0], c.point[1], c.t, sc, point, &n);
    } else if (c.blend == nParticleAttach::BLEND_CURVE) {
      if (model)
        world = strip->getStripCurvePoint(part, c.point[0], c.point[1], c.point[2], c.t, sc, zero, model, joint, point,
                                          &n);
      else
        strip->getStripLocalCurvePoint(part, c.point[0], c.point[1], c.point[2], c.t, sc, point, &n);
    } else {
      if (model)
        world = strip->getStripCubicPoint(part, c.point, c.cubicSegment, c.t, sc, zero, model, joint, point, &n);
      else
        strip->getStripLocalCubicPoint(part, c.point, c.cubicSegment, c.t, sc, point, &n);
    }
  }
  if (!ok) return ATTACH_NONE;
  if (normal) *normal = plain(n);
  *point = plain(*point);
  // Only the skinned calls can set world, so an unskinned attachment is reported in emitter space.
  return world ? ATTACH_WORLD : ATTACH_EMITTER_SPACE;
}

// On false, *world is left unwritten, so callers must test the result first.
bool cParticleGenerator::attachPoint(const cParticlePinned* m, KxVector3* point, KxVector3* normal, bool* world) {
  const u32 where = evalAttach(m->mAttachWord, m->mWeight, point, normal);
  if (where == ATTACH_NONE) return false;
  *world = where == ATTACH_WORLD;
  // The offset belongs to emitter space; adding it to a world point would shift that point along
  // the wrong axes.
  if (!*world) *point = *point + plain(m->mOffset);
  return true;
}

// ---------------------------------------------------------------- mode 3's path

const f32* cParticleGenerator::getPathLengths(u32* count) const {
  *count = 0;
  // Null, with a count of zero, means there is no usable path: wrong mode, no strip, no work area
  // or one too small. Callers rely on a non-null result implying a count of at least one.
  const rEffectStrip* strip = mpEntryRecord ? mpEntryRecord->mpMotionStrip : nullptr;
  if (!mpModeWork || getUpdateMode() != 3 || !strip) return nullptr;
  const u32 n = strip->getPartVertexNum(mMotion.pathPart());
  // An open path of 5 points has 4 segments, a closed one 5; with 4 subdivisions that is 16 or 20
  // lengths.
  const u32 segments = mMotion.pathClosed() ? n : n ? n - 1 : 0;
  // Multiplied in 64 bits so that a huge product cannot wrap and pass the size check below.
  const u64 c = u64(segments) * mMotion.subdivisions();
  // The work area was sized for these lengths after its drawn values.
  if (c == 0 || WORK_VALUES_SIZE + 4 * c > mWorkSize) return nullptr;
  *count = u32(c);
  // mpModeWork counts in floats, so the 32 bytes of drawn values are 8 entries.
  return mpModeWork + WORK_VALUES_SIZE / 4;
}

// Fills the table with running totals: entry i is the distance from the path's start to the end of
// piece i, so entries never decrease and the last is the whole length. shapePath searches this
// table, so it has to be filled first.
void cParticleGenerator::preparePathLengths() {
  // Set before the table is looked for, so the work area counts as prepared even when there is no
  // path to measure.
  mOrientWord |= ORIENT_WORK_PREPARED;
  u32 count;
  f32* lengths = const_cast<f32*>(getPathLengths(&count));
  if (!lengths) return;
  const rEffectStrip* strip = mpEntryRecord->mpMotionStrip;
  const u32 part = mMotion.pathPart(), n = strip->getPartVertexNum(part), e = mMotion.subdivisions();
  const bool closed = mMotion.pathClosed();
  const u32 kind = mMotion.pathKind();
  // Skinned paths are measured on this frame's skinned points, kept after the lengths.
  uModel* model = mMotion.pathSkinned() ? getSkinModel() : nullptr;
  KxVector3* points = nullptr;
  // The points start at the next multiple of 16 after the lengths: 17 lengths end at byte 100, so
  // the points begin at 112. If they don't fit, the path is measured unskinned.
  const u64 at = (WORK_VALUES_SIZE + 4 * u64(count) + 15) & ~u64(15);
  if (model && at + 16 * u64(n) <= mWorkSize) {
    points = reinterpret_cast<KxVector3*>(reinterpret_cast<u8*>(mpModeWork) + at);
    strip->getStripPartPositions(part, KxVector3::ONE, model, s32(mEmitWord & 0xffff), points, n);
  }
  f32 run = 0.0f;
  // Exact, as count is segments times e, and e is not zero because a zero count gave null above.
  const u32 segments = count / e;
  for (u32 s = 0; s < segments; ++s) {
    const PathSpan sp = pathSpan(kind, n, closed, s);
    KxVector3 last = points ? blendSpan(sp, points, 0.0f) : blendStrip(strip, part, sp, 0.0f);
    for (u32 j = 1; j <= e; ++j) {
      const f32 f = f32(j) / f32(e);
      const KxVector3 next = points ? blendSpan(sp, points, f) : blendStrip(strip, part, sp, f);
      // Each piece is measured as a straight chord, so more subdivisions bring the total closer to
      // the curve's length.
      run += (next - last).length();
      lengths[s * e + j - 1] = run;
      last = next;
    }
  }
}

u32 cParticleGenerator::shapePath(cParticle* p, u8* record, u32 state, KxVector3* out) {
  // Turns the distance travelled into a cursor (piece index plus fraction), then into a segment
  // and a blend factor. With e = 2, lengths 1, 3, 6, 10 and distance 4, the cursor is 2 + (4 - 3)
  // / (6 - 3) = 2.33, which is segment 1 at f = 0.17.
  S* m = shape(record);
  u32 count;
  const f32* L = getPathLengths(&count);
  if (!L) return 0;
  const rEffectStrip* strip = mpEntryRecord->mpMotionStrip;
  const u32 part = mMotion.pathPart(), n = strip->getPartVertexNum(part), e = mMotion.subdivisions();
  const bool closed = mMotion.pathClosed();
  uModel* model = mMotion.pathSkinned() && mpUnit && mpUnit->getParent() ? getSkinModel() : nullptr;
  // Skinned lengths depend on the pose, so a cursor kept from another frame need not fit them; the
  // search starts at the first piece.
  if (model) m->path.mCursor[state] = 0.0f;
  const f32 g = L[count - 1];
  f32 c = m->mPathDistance[state];
  u32 flags = 0;
  f32 pos;
  // fmin and fmax drop a NaN operand, so the conversion to u32 gets a value from 0 to count
  // whatever the cursor holds.
  u32 start = u32(std::fmax(0.0f, std::fmin(m->path.mCursor[state], f32(count))));
  // A path without length would divide by zero below; the particle sits at its start instead.
  if (g <= 0.0f) {
    pos = 0.0f;
  } else {
    bool search = true;
    if (closed) {
      // With g = 10, a distance of 23 wraps to 3 and -3 to 7. A closed path never reports its end.
      if (c < 0.0f || c >= g) {
        c = c < 0.0f ? g - ((-c) - g * std::floor(-c / g)) : c - g * std::floor(c / g);
        if (!(c >= 0.0f && c < g)) c = 0.0f;  // rounding at the seam
        start = 0;
      }
    } else if (c < 0.0f) {
      // Before the start of an open path the particle waits on the first point; the distance stays
      // negative and no end is reported.
      pos = 0.0f, search = false;
    } else if (c >= g) {
      pos = f32(count), search = false;
      flags = FLAG_PATH_END;
    }
    if (search) {
      // A cursor past the distance (the particle went back) searches from the start.
      if (start > 0 && (start >= count || L[start - 1] > c)) start = 0;
      pos = f32(count);
      for (u32 i = start; i < count; ++i) {
        // The strict comparison skips pieces of zero length, so the divisor below is always
        // positive.
        if (L[i] > c) {
          const f32 before = i ? L[i - 1] : 0.0f;
          pos = f32(i) + (c - before) / (L[i] - before);
          break;
        }
      }
    }
  }
  // The wrapped distance is stored back, so on a closed path the next step continues from within
  // one lap.
  m->mPathDistance[state] = c;
  m->path.mCursor[state] = pos;
  const u32 whole = u32(pos);
  PathSpan sp;
  f32 f;
  if (whole < count) {
    sp = pathSpan(mMotion.pathKind(), n, closed, whole / e);
    f = (f32(whole % e) + (pos - f32(whole))) / f32(e);
  } else {
    // Past the last piece there is no segment to blend, so both ends name the path's final vertex,
    // which on a closed path is vertex 0.
    sp.blend = 1;
    sp.v[0] = sp.v[1] = closed ? 0 : n - 1;
    f = 0.0f;
  }
  if (model) {
    // Skinned points go out as they come: shape angles, birth base and emitter attachment are not
    // applied to them.
    const s32 joint = s32(mEmitWord & 0xffff);
    KxVector3 w;
    if (sp.blend == 3)
      strip->getStripCubicPointPos(part, sp.v, sp.k, f, KxVector3::ONE, model, joint, &w);
    else if (sp.blend == 2)
      strip->getStripCurvePointPos(part, sp.v[0], sp.v[1], sp.v[2], f, KxVector3::ONE, model, joint, &w);
    else
      strip->getStripLinePointPos(part, sp.v[0], sp.v[1], f, KxVector3::ONE, model, joint, &w);
    *out = plain(w);
    return flags;
  }
  (void)p;
  *out = placeShapePoint(record, blendStrip(strip, part, sp, f), m->mFlags & S::FLAG_ROTATED, m->mAngle);
  return flags;
}

// ---------------------------------------------------------------- modes 5 and 6

u32 cParticleGenerator::shapeTrack(cParticle* p, u8* record, KxVector3* out, const f32 angles[3]) {
  S* m = shape(record);
  // Mode 5 reads START as a track index, while the other modes read a start distance there. The
  // random inputs were drawn at birth and stay fixed, so a particle keeps to one variant of the
  // track.
  const cEffectPayload::Track t = mMotion.track(mMotion.u32at(M::START));
  KxVector3 local;
  u32 flags = 0;
  if (t.data) {
    u32 status = 0;
    local = nEffectTrack::evalKeyTrackVector(t.data, t.size, getTrackFrame(trackHeader(t), p), m->mTrackInput[0],
                                             m->mTrackInput[1], m->mTrackInput[2], &status);
    if (status == nEffectTrack::STATUS_LAST) flags = FLAG_PATH_END;
  }
  // Reads the work area unchecked; calcShapePosition has already turned a null one away, as it
  // does for shapeAxis.
  local = scaled(local, KxVector3(mpModeWork[0], mpModeWork[1], mpModeWork[2]));
  *out = placeShapePoint(record, local, m->mFlags & S::FLAG_ROTATED, angles);
  return flags;
}

u32 cParticleGenerator::shapeAxis(u8* record, u32 state, KxVector3* out, const f32 angles[3]) {
  S* m = shape(record);
  const f32 limit = mMotion.f32at(M::PATH_WORD) * mpModeWork[0];
  const u32 release = mMotion.u32at(M::RELEASE_WORD);
  // A particle to be released at its end is not clamped, so its last step keeps its full length
  // and release can take speed and direction from it. With limit 10 and distance 12, it stays at
  // 12 instead of going back to 10.
  const bool keep = (release & RELEASE_AT_END) && (release & 0xff);
  f32& d = m->mPathDistance[state];
  u32 flags = 0;
  // Both ends count as the path's end here, but a distance of exactly 0 or limit does not yet.
  if (d < 0.0f || d > limit) {
    flags = FLAG_PATH_END;
    if (!keep) d = d < 0.0f ? 0.0f : limit;
  }
  // Axis code 6 is resolved here instead of being handed to getAxisVector.
  const u32 axis = u32(mOrientWord >> 36) & 0xf;
  const KxVector3 unit = axis == 6 ? KxVector3::UNIT_Z : nEffectHelper::getAxisVector(axis);
  *out = placeShapePoint(record, unit * d, m->mFlags & S::FLAG_ROTATED, angles);
  return flags;
}

KxVector3 cParticleGenerator::placeShapePoint(const u8* record, const KxVector3& local, bool rotated,
                                              const f32 angles[3]) const {
  // Places a shape-local offset in the world. The shape angles come first, in the shape's own
  // axes; then the offset is turned onto the attachment, or, when there is no valid one, simply
  // added to the birth base and sent through the joint.
  const S* m = reinterpret_cast<const S*>(record);
  KxVector3 L = plain(local);
  if (rotated) {
    KxMatrix r;
    nEffectHelper::makeEulerRotationMatrix(&r, angles[0], angles[1], angles[2], u32(mOrientWord >> 32) & 0xf);
    L = r.transformNormal(L);
  }
  if (mpEntryRecord && mpEntryRecord->mpEmitterStrip) {
    KxVector3 point, normal;
    const u32 where = evalAttach(m->mAttachWord, m->mWeight, &point, &normal);
    if (where != ATTACH_NONE) {
      if (where == ATTACH_EMITTER_SPACE) point = point + plain(m->mBase);
      KxVector3 turned = scaled(L, jointScale());
      if (mEmitter.attachFlags() & nParticleAttach::FLAG_KEEP_DIRECTION) {
        turned = rotateByJoint(turned);
      } else {
        // Turns the offset by the shortest arc that carries the shape's axis onto the surface
        // normal, so a particle moving along that axis leaves the surface along its normal.
        const u32 axis = u32(mOrientWord >> 36) & 0xf;
        const KxVector3 code = axis == 6 ? KxVector3::UNIT_Z : nEffectHelper::getAxisVector(axis);
        const KxMatrix arc = nParticleOrient::quatToMatrix(nParticleOrient::shortestArc(code, normal.normalized()));
        turned = arc.transformNormal(turned);
      }
      // For an emitter-space point only the point takes the full joint transform; the offset is a
      // direction and takes the rotation alone, or the joint's translation would be added twice.
      return plain(where == ATTACH_WORLD ? point + turned : transformByJoint(point) + rotateByJoint(turned));
    }
  }
  return plain(transformByJoint(L + plain(m->mBase)));
}

// Evaluates one of the two states. It is not a pure query: modes 3 and 6 may rewrite that state's
// distance, and mode 3 its cursor. When placed comes back false, *out was not written.
u32 cParticleGenerator::calcShapePosition(cParticle* p, u8* record, u32 state, KxVector3* out, bool* placed) {
  const u32 mode = getUpdateMode();
  S* m = shape(record);
  if (placed) *placed = false;
  if (!record || !out) return 0;
  u32 flags = 0;
  switch (mode) {
    case 3:
      // flags only serves as a scratch count here and is overwritten by the next line.
      if (!getPathLengths(&flags)) return 0;
      flags = shapePath(p, record, state, out);
      break;
    case 5:
      if (!mpModeWork) return 0;
      flags = shapeTrack(p, record, out, m->mAngle);
      break;
    case 6:
      if (!mpModeWork) return 0;
      flags = shapeAxis(record, state, out, m->mAngle);
      break;
    default:
      // Mode 4's polyline is laid out by the chain of the line shapes.
      return 0;
  }
  if (placed) *placed = true;
  return flags;
}

// ---------------------------------------------------------------- the law

bool cParticleGenerator::lawShape(cParticle* p, u8* record, bool placement) {
  // Returning false ends the particle.
  S* m = shape(record);
  if (!m) return true;
  const u32 mode = getUpdateMode();
  KxVector3& current = p->mPos[p->current()];
  if (placement) {
    KxVector3 at;
    bool placed;
    const u32 f = calcShapePosition(p, record, p->current(), &at, &placed);
    // Both states get the same point, so no false step appears between them.
    if (placed) p->mPos[0] = p->mPos[1] = at;
    p->setFlags(p->getFlags() | f | FLAG_JUMPED);
    return true;
  }
  // Waiting particles are kept untouched. A released one has lost FLAG_BOUND, and from then on the
  // same record is read as a flight record.
  const u32 state = m->getState();
  if (state == cParticleMotion::STATE_WAITING) return true;
  if (state == cParticleMotion::STATE_DEAD) return false;
  if (!(m->mFlags & S::FLAG_BOUND))
    return lawFlight(p, reinterpret_cast<cParticleFlight*>(record),
                     FLIGHT_ACCELERATION | FLIGHT_TRACKS | FLIGHT_COLLISION | FLIGHT_FOLLOW);
  const u32 cur = p->current(), prev = p->previous();
  const cEffectPayload::Track angleT = mMotion.track(mMotion.u16at(M::SHAPE_ANGLE_TRACK));
  const auto trackAngles = [&](u32 frame, f32 out[3]) {
    const u32* in = m->mAngleInput;
    // The same three words hold either raw random words or float bits; FLAG_ANGLES, set at birth,
    // tells which.
    const KxVector3 v = (m->mFlags & S::FLAG_ANGLES)
                            ? nEffectTrack::evalKeyTrackAngle(angleT.data, angleT.size, frame, in[0], in[1], in[2])
                            : nEffectTrack::evalKeyTrackVector(angleT.data, angleT.size, frame, std::bit_cast<f32>(in[0]),
                                                               std::bit_cast<f32>(in[1]), std::bit_cast<f32>(in[2]));
    out[0] = v.x, out[1] = v.y, out[2] = v.z;
  };
  // Particles that follow the emitter see both states in its present frame.
  KxVector3 recomputed;
  // Without this the emitter's own movement would show up in the step and so in the direction, the
  // collision sweep and the release speed.
  bool recompute = followsEveryFrame() && mode != 4;
  if (recompute) {
    // calcShapePosition reads mAngle, so the last frame's angles are put there for the previous
    // state and the present ones restored afterwards.
    f32 keep[3];
    std::memcpy(keep, m->mAngle, sizeof keep);
    if ((m->mFlags & S::FLAG_ANGLE_TRACK) && angleT.data)
      trackAngles(getTrackLastFrame(trackHeader(angleT), p), m->mAngle);
    bool placed;
    calcShapePosition(p, record, prev, &recomputed, &placed);
    std::memcpy(m->mAngle, keep, sizeof keep);
    recompute = placed;
  }
  // Has to come before the position is computed, which reads these angles.
  if ((m->mFlags & S::FLAG_ANGLE_TRACK) && angleT.data) trackAngles(getTrackFrame(trackHeader(angleT), p), m->mAngle);
  if (m->mFlags & S::FLAG_SPEED_TRACK) {
    const cEffectPayload::Track st = mMotion.track(mMotion.u16at(M::SPEED_TRACK));
    m->mSpeed = nEffectTrack::evalKeyTrackFloat(st.data, st.size, getTrackFrame(trackHeader(st), p), m->mSpeedRandom);
  }
  if (mode == 3 && (m->mFlags & (S::FLAG_STEP_FORWARD | S::FLAG_STEP_BACKWARD))) {
    // The low half holds the step count n, the high half the present index. With n = 4, a closed
    // path runs 0, 1, 2, 3, 0 forward and 4, 3, 2, 1, 4 backward; an open one stops at 4 or 0.
    const u32 n = m->path.mIndexPair & 0xffff;
    u32 index = m->path.mIndexPair >> 16;
    const bool closed = mMotion.pathClosed();
    if (m->mFlags & S::FLAG_STEP_FORWARD)
      index = closed ? (index + 1 < n ? index + 1 : 0) : (index < n ? index + 1 : n);
    else
      index = closed ? (index >= 2 ? index - 1 : n) : (index > 0 ? index - 1 : 0);
    m->path.mIndexPair = (index & 0xffff) << 16 | n;
    u32 count;
    const f32* L = getPathLengths(&count);
    const KxEaseCurve ease{mMotion.f32at(M::EASE), mMotion.f32at(M::EASE + 4)};
    // Stepped particles ignore speed: index 1 of 4 goes to ease(0.25) of the whole length.
    m->mPathDistance[cur] = L && n ? L[count - 1] * ease.get(f32(index) / f32(n)) : 0.0f;
  } else {
    m->mPathDistance[cur] = m->mPathDistance[prev] + m->mSpeed;
  }
  // The search only runs forward, so a backward move starts it from zero; a forward one resumes at
  // the last piece.
  if (mode == 3) m->path.mCursor[cur] = m->mSpeed < 0.0f ? 0.0f : m->path.mCursor[prev];
  // Added after the move, so the first step uses the drawn speed: 2 with a change of 0.5 moves 2,
  // then 2.5, then 3.
  m->mSpeed += m->mSpeedChange;
  KxVector3 next;
  bool placed;
  u32 result = calcShapePosition(p, record, cur, &next, &placed);
  if (!placed) next = current;
  const KxVector3 old = recompute ? recomputed : p->mPos[prev];
  if (state == cParticleMotion::STATE_COLLIDING && mCollision.exists() && !(mCollision.u32at(0) & (1u << 11))) {
    const u32 hit = testCollision(p, m, old, next - old, next, nullptr);
    result |= hit;
    if (hit & 1) return false;
    // Stops the speed track, which would otherwise overwrite the speed in the record on the next
    // step.
    if (hit & 0x10) m->mFlags &= ~(S::FLAG_SPEED_TRACK | (1u << 7));
  }
  const u32 release = mMotion.u32at(M::RELEASE_WORD);
  const bool ended = result & FLAG_PATH_END;
  // Tested first, so killing at the end wins over marking and releasing.
  if (ended && (release & KILL_AT_END)) return false;
  if (ended && (release & MARK_AT_END)) result |= FLAG_RELEASE_MARK;
  bool releaseNow = false;
  // A zero low byte turns release off. The countdown is tested before it is lowered, so 2 releases
  // on the third step and 0 on the first.
  if (release & 0xff) {
    if (ended && (release & RELEASE_AT_END)) {
      m->setCountdown(0);
      releaseNow = true;
    } else if (m->getCountdown()) {
      m->setCountdown(m->getCountdown() - 1);
    } else {
      releaseNow = true;
    }
  }
  // Written before the step is taken, so that step and the stored positions agree.
  if (recompute) p->mPos[prev] = recomputed;
  current = plain(next);
  const KxVector3 step = next - p->mPos[prev];
  // A particle that hardly moves keeps its last direction.
  if (step.dot(step) > STEP_EPSILON) m->mDir = plain(step);
  if (releaseNow) releaseShape(p, record, step);
  p->setFlags(p->getFlags() | result | FLAG_DIRECTION | FLAG_WORLD);
  return true;
}

// Rewrites the record in place for the flight law, which takes over on the next step.
void cParticleGenerator::releaseShape(cParticle* p, u8* record, const KxVector3& step) {
  S* m = shape(record);
  auto* f = reinterpret_cast<cParticleFlight*>(record);
  u32* c = &mRandomIndex;
  // A tiny step is left unnormalized, as dividing by its length would be meaningless; the velocity
  // then comes out close to zero.
  const KxVector3 dir = step.dot(step) < STEP_EPSILON ? plain(step) : plain(step).normalized();
  f32 speed;
  const cEffectPayload::Track st = mMotion.track(mMotion.u16at(M::SPEED_TRACK));
  if (st.data) {
    f->mSpeedRandom = R::nextFloat(c);
    speed = nEffectTrack::evalKeyTrackFloat(st.data, st.size, getTrackFrame(trackHeader(st), p), f->mSpeedRandom);
    if (animated(trackHeader(st))) f->mFlags |= cParticleFlight::FLAG_SPEED_TRACK;
  } else {
    // Without a track the release kind decides: 2 draws a new speed, 1 keeps the length of the
    // last step, others start at rest.
    switch (mMotion.u8at(M::RELEASE_WORD)) {
      case 2: speed = mMotion.drawPair(M::SPEED, c); break;
      case 1: speed = step.length(); break;
      default: speed = 0.0f; break;
    }
  }
  const f32 acceleration = mMotion.drawPair(M::SPEED_CHANGE, c);
  f32 gravity = mMotion.drawPair(M::RELEASE_GRAVITY, c);
  // The pair's gravity follows the joint's scale only when asked to, whereas the track's fall
  // speed below is always scaled.
  if (m->mState & cParticleMotion::GRAVITY_SCALED) gravity *= jointScale().y;
  const cEffectPayload::Track gt = mMotion.track(mMotion.u16at(M::RELEASE_GRAVITY_TRACK));
  f32 fall = 0.0f;
  if (gt.data) {
    f->mGravityRandom = R::nextFloat(c);
    fall = nEffectTrack::evalKeyTrackFloat(gt.data, gt.size, getTrackFrame(trackHeader(gt), p), f->mGravityRandom) *
           jointScale().y;
    if (animated(trackHeader(gt))) f->mFlags |= cParticleFlight::FLAG_FALL_TRACK;
  }
  f->mSpeed = speed;
  f->mDrag = acceleration;
  f->mGravity = gravity;
  f->mFallSpeed = fall;
  f->mVelocity = plain(dir * speed);
  f->mAcceleration = plain(dir * acceleration);
  // Clearing this bit is what sends lawShape to lawFlight.
  f->mFlags &= ~cParticleFlight::FLAG_BOUND;
}

// ---------------------------------------------------------------- birth

void cParticleGenerator::initShapeBound(cParticle* p, cParticleMotion* motion, const cParticleEmitInfo* info) {
  S* m = static_cast<S*>(motion);
  u8* record = reinterpret_cast<u8*>(motion);
  // The draws share one running index, so adding, dropping or reordering one changes every value
  // drawn after it.
  u32* c = &mRandomIndex;
  const u32 mode = getEffectiveUpdateMode();
  u32 flags = S::FLAG_BOUND;
  if (mode != 5) {
    const f32 rc = R::nextFloat(c), rb = R::nextFloat(c), ra = R::nextFloat(c);
    const cEffectPayload::Track st = mMotion.track(mMotion.u16at(M::SPEED_TRACK));
    if (st.data) {
      m->mSpeedRandom = rc;
      m->mSpeed = nEffectTrack::evalKeyTrackFloat(st.data, st.size, getTrackFrame(trackHeader(st), p), rc);
      if (animated(trackHeader(st))) flags |= S::FLAG_SPEED_TRACK;
    } else {
      m->mSpeed = mMotion.f32at(M::SPEED) + rc * mMotion.f32at(M::SPEED + 4);
    }
    m->mSpeedChange = mMotion.f32at(M::SPEED_CHANGE) + rb * mMotion.f32at(M::SPEED_CHANGE + 4);
    // Both states start alike, since the first step reads the previous one, whichever that is.
    m->mPathDistance[0] = m->mPathDistance[1] = mMotion.f32at(M::START) + ra * mMotion.f32at(M::START + 4);
  }
  if (mode == 3 && (mMotion.u8at(M::RELEASE_WORD + 1) & 0x18)) {
    const f32 r = R::nextFloat(c);
    const u32 word = mMotion.u32at(M::STEP_COUNT);
    // Low half is the base, high half the spread: 0x00020004 with r = 0.5 gives 5 steps. Zero
    // leaves the particle moving by speed.
    const u32 h = u32(f32(word & 0xffff) + r * f32(word >> 16)) & 0xffff;
    if (h > 0) {
      flags |= (mMotion.u32at(M::RELEASE_WORD) & (1u << 11)) ? S::FLAG_STEP_FORWARD : S::FLAG_STEP_BACKWARD;
      u32 count;
      const f32* L = getPathLengths(&count);
      const f32 last = L ? L[count - 1] : 0.0f, d = m->mPathDistance[0];
      // Starts at the step nearest below the start distance: 5 of 10 units with 4 steps is index
      // 2. A start at or past the end begins at index 0.
      m->path.mIndexPair = last > d ? (u32(d * f32(h) / last) & 0xffff) << 16 | h : h;
    }
  }
  if (mode == 4) {
    m->mBase = plain(info->position);
  } else {
    m->mBase = plain(info->position);
    // The vector carries raw bits here, not coordinates: the attach word in its first eight bytes,
    // the weights after it.
    std::memcpy(&m->mAttachWord, &info->vector, sizeof m->mAttachWord);
    std::memcpy(m->mWeight, reinterpret_cast<const u8*>(&info->vector) + 8, sizeof m->mWeight);
  }
  f32* angles = mode == 4 ? m->polylineAngles() : m->mAngle;
  const cEffectPayload::Track at = mMotion.track(mMotion.u16at(M::SHAPE_ANGLE_TRACK));
  KxVector3 a;
  if (at.data) {
    const u32 h = trackHeader(at), frame = getTrackFrame(h, p);
    if (angleTrack(h)) {
      for (u32& in : m->mAngleInput) in = R::nextWord(c);
      a = nEffectTrack::evalKeyTrackAngle(at.data, at.size, frame, m->mAngleInput[0], m->mAngleInput[1],
                                          m->mAngleInput[2]);
      if (animated(h)) flags |= S::FLAG_ANGLE_TRACK | S::FLAG_ANGLES | S::FLAG_ROTATED;
    } else {
      f32 in[3];
      for (u32 k = 0; k < 3; ++k) {
        in[k] = R::nextFloat(c);
        m->mAngleInput[k] = std::bit_cast<u32>(in[k]);
      }
      a = nEffectTrack::evalKeyTrackVector(at.data, at.size, frame, in[0], in[1], in[2]);
      if (animated(h)) flags |= S::FLAG_ANGLE_TRACK | S::FLAG_ROTATED;
    }
    // Constant angles of zero leave the flag off and spare the rotation; animated ones set it
    // regardless, as they may turn later.
    if (!animated(h) && (a.x != 0.0f || a.y != 0.0f || a.z != 0.0f)) flags |= S::FLAG_ROTATED;
  } else {
    a.x = mMotion.drawPair(M::SHAPE_ANGLE, c);
    a.y = mMotion.drawPair(M::SHAPE_ANGLE + 8, c);
    a.z = mMotion.drawPair(M::SHAPE_ANGLE + 16, c);
    if (a.x != 0.0f || a.y != 0.0f || a.z != 0.0f) flags |= S::FLAG_ROTATED;
  }
  angles[0] = a.x, angles[1] = a.y, angles[2] = a.z;
  if (mode == 5)
    for (f32& v : m->mTrackInput) v = R::nextFloat(c);
  u32 countdown;
  // A nonzero high half names a track for the countdown; otherwise it is drawn from a range.
  if (const u32 t = mMotion.u32at(M::RELEASE_WORD) >> 16) {
    const cEffectPayload::Track rt = mMotion.track(t);
    countdown = nEffectTrack::evalKeyTrackInt(rt.data, rt.size, getEmitterTrackFrame(trackHeader(rt)), R::nextWord(c));
  } else {
    countdown = mMotion.drawRange(M::RELEASE_COUNTDOWN, c);
  }
  // The countdown shares the word with the flags, in its upper 16 bits. This must be stored before
  // the placement below, which reads FLAG_ROTATED.
  m->mFlags = flags | (countdown & 0xffff) << 16;
  // The birth point by the shape law's placement.
  KxVector3 birth = p->mPos[p->current()];
  bool placed;
  u32 result = calcShapePosition(p, record, p->current(), &birth, &placed);
  if ((mode == 3 || mode == 6) && (p->getFlags() & FLAG_LOOK_AHEAD) && placed) {
    // The step it is about to take gives it a direction at once.
    const f32 d = m->mPathDistance[p->current()];
    const f32 cursor = mode == 3 ? m->path.mCursor[p->current()] : 0.0f;
    m->mPathDistance[p->current()] = d + m->mSpeed;
    KxVector3 ahead;
    calcShapePosition(p, record, p->current(), &ahead, nullptr);
    m->mPathDistance[p->current()] = d;
    if (mode == 3) m->path.mCursor[p->current()] = cursor;
    result |= FLAG_DIRECTION | FLAG_WORLD;
    const KxVector3 step = ahead - birth;
    if (step.dot(step) > STEP_EPSILON) m->mDir = plain(step);
  }
  p->setFlags(p->getFlags() | result);
  p->mPos[0] = p->mPos[1] = plain(birth);
}
