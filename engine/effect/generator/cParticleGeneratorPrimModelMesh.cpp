// The primitive-model generator's mesh builders: the band, the sphere and
// the plane, each laid out as rows of points in the draw's work buffer and
// sent as one packet a cell. They keep nothing between calls and touch only
// the work buffer, their own recorder and the stack, so that job slices can
// build at once.
#include <algorithm>
#include <cmath>

#include "engine/core/KxCurve.h"
#include "engine/effect/generator/cParticleGeneratorPolygonStrip.h"
#include "engine/effect/generator/cParticleGeneratorPolyline.h"
#include "engine/effect/generator/cParticleGeneratorPrimModel.h"
#include "engine/render/cPrim.h"

namespace Q = nPrimModelParam;

namespace {

// The length below which a vector counts as having no direction; it is the single-precision
// epsilon.
constexpr f32 kTiny = 1.1920929e-7f;

// Angles are table indices with 4096 steps to a turn, so a quarter turn is 1024. Masking the
// unsigned value wraps negative angles too, which aroundIndex() produces for the first half of a
// circle.
f32 sinAt(s32 a) { return gKxSinTable[u32(a) & (KX_SIN_TABLE_SIZE - 1)]; }
f32 cosAt(s32 a) { return gKxSinTable[(u32(a) + 1024) & (KX_SIN_TABLE_SIZE - 1)]; }

// The around index of point k: the last point of a full circle is the first.
s32 aroundIndex(u32 first, u32 n, u32 k) {
  // With n = 8 and first = 0, point 0 gives -4 * 4096 / 8 = -2048 and point 5 gives 512. Point 8
  // is sent back to k = 0 and yields exactly -2048 again, so the seam closes without a rounding
  // gap. The product stays within 32 bits because the division fields are 16 bits wide.
  if (n == 0) return 0;
  const s32 at = s32(first) - s32(n / 2) + (k == n ? 0 : s32(k));
  return (at * 4096) / s32(n);
}

// Normalises a vector, but returns a vanishing one unchanged instead of dividing by its length.
KxVector3 unitOrAsIs(const KxVector3& v) {
  const f32 len = std::sqrt(v.dot(v));
  return len >= kTiny ? v * (1.0f / len) : v;
}

// The particle's frame: the height axis and the two axes across it.
struct cMeshFrame {
  // Borrowed from the caller, so the matrix must outlive the frame.
  const KxMatrix* m;
  u32 height, cosAxis, sinAxis;
  cMeshFrame(const KxMatrix& matrix, u32 axisCode) : m(&matrix) {
    // Codes 0 and 1 name an axis and each other code means axis 2. The cross axes follow in cyclic
    // order: height 1 gives cosine axis 2 and sine axis 0.
    height = axisCode < 2 ? axisCode : 2;
    cosAxis = (height + 1) % 3;
    sinAxis = (height + 2) % 3;
  }
  void local(f32 c, f32 s, f32 h, f32 (&out)[3]) const {
    out[cosAxis] = c, out[sinAxis] = s, out[height] = h;
  }
  // Multiplies a row vector by the matrix and adds row 3 as the translation. The fourth component
  // is left at 0, so points can be subtracted and mixed as plain vectors.
  KxVector4 toWorld(f32 c, f32 s, f32 h) const {
    f32 l[3];
    local(c, s, h, l);
    const auto& r = m->m;
    return KxVector4(l[0] * r[0][0] + l[1] * r[1][0] + l[2] * r[2][0] + r[3][0],
                     l[0] * r[0][1] + l[1] * r[1][1] + l[2] * r[2][1] + r[3][1],
                     l[0] * r[0][2] + l[1] * r[1][2] + l[2] * r[2][2] + r[3][2], 0.0f);
  }
  // A local direction turned by three rows.
  KxVector3 turn(f32 c, f32 s, f32 h, const KxVector4 (&rows)[3]) const {
    // No translation is added here, as directions must not move with the particle. The result
    // keeps the scale of the rows, so callers normalise it.
    f32 l[3];
    local(c, s, h, l);
    return KxVector3(l[0] * rows[0].x + l[1] * rows[1].x + l[2] * rows[2].x,
                     l[0] * rows[0].y + l[1] * rows[1].y + l[2] * rows[2].y,
                     l[0] * rows[0].z + l[1] * rows[1].z + l[2] * rows[2].z);
  }
};

KxVector4 rowOf(const KxMatrix& m, u32 r) { return KxVector4(m.m[r][0], m.m[r][1], m.m[r][2], m.m[r][3]); }

// The view-angle fade of the entry for one point: 0 to 256.
struct cViewFade {
  KxVector3 eye;
  // Compared with the result of acos, so both angles are in radians.
  f32 minimum, maximum;
  KxEaseCurve curve;
  u32 flags;
  s32 factor(const KxVector4& at, const KxVector3& normal) const {
    const KxVector3 d = unitOrAsIs(KxVector3(eye.x - at.x, eye.y - at.y, eye.z - at.z));
    // Rounding can push the dot product of two unit vectors slightly past 1, where acos gives NaN.
    f32 c = std::clamp(d.dot(normal), -1.0f, 1.0f);
    // Unless the fade is one-sided, the sign is dropped, so a surface seen from behind fades like
    // one seen from the front and the angle never exceeds a quarter turn.
    if (!(flags & Q::VIEW_FADE_ONE_SIDED)) c = std::fabs(c);
    const f32 a = std::acos(c);
    f32 g;
    // Full strength up to the minimum, nothing from the maximum on, the ease curve between. With
    // limits 0.5 and 1.5, an angle of 1.0 asks the curve for 0.5. Equal limits never reach the
    // division, because one of the first two tests then takes the angle.
    if (a <= minimum)
      g = 1.0f;
    else if (a >= maximum)
      g = 0.0f;
    else
      g = curve.get((maximum - a) / (maximum - minimum));
    if (flags & Q::VIEW_FADE_INVERTED) g = 1.0f - g;
    // Angles or a curve from the file may leave the range (or be NaN).
    return std::clamp(kxSaturate<s32>(g * 256.0f), 0, 256);
  }
};

// A factor between two row points at row fraction f.
s32 mixFactor(s32 a, s32 b, f32 f) {
  // The fraction becomes 256ths so that the mix stays in integers: factors 0 and 256 at f = 0.25
  // give t8 = 64 and a result of 64.
  const s32 t8 = kxSaturate<s32>(f * 256.0f);
  return std::clamp(a + (((b - a) * t8) >> 8), 0, 256);
}

u32 withAlpha(u32 colour, u32 alpha) { return (colour & 0xffffffu) | (alpha & 0xff) << 24; }
// Alpha 200 with factor 128 becomes 100, and a factor of 256 would leave it unchanged. The factor
// must not be negative, since it is cast to unsigned; factor() and mixFactor() both clamp it to 0
// to 256.
u32 fadedAlpha(u32 colour, s32 factor) { return withAlpha(colour, ((colour >> 24) * u32(factor)) >> 8); }

// V(j) of a gradient mode over M rows with the midpoint Q; a zero divisor gives 0.
s32 gradientWeight(u32 mode, s32 j, s32 m, s32 q) {
  // Mode 1 rises over all rows, mode 2 rises to the midpoint and falls again, mode 3 starts rising
  // at the midpoint, and mode 4 has finished rising there. Row 0 weighs 0 in each of them.
  auto div = [](s32 a, s32 b) { return b ? a / b : 0; };
  if (j == 0) return 0;
  switch (mode) {
    case 1:
      return j >= m ? 256 : div(j * 256, m);
    case 2:
      // Tested before the midpoint, so the last row ends at 0 even when the midpoint lies on it.
      // With m = 8 and q = 2, rows 1, 2 and 5 give 128, 256 and (3 * 256) / 6 = 128.
      if (j == m) return 0;
      if (j < q) return div(j * 256, q);
      if (j == q) return 256;
      return div((m - j) * 256, m - q);
    case 3:
      return j <= q ? 0 : div((j - q) * 256, m - q);
    case 4:
      return j >= q ? 256 : div(j * 256, q);
    default:
      return 256;
  }
}

// One corner before submission.
struct cCorner {
  // Kept apart from the work vertex so that the edge fade can clear the colour's alpha before the
  // view fade is multiplied in at submission.
  KxVector4 at;
  u32 colour;
  s32 fade;  // 256 without the view fade
  f32 u, v;
};

// What every cell of one builder call shares, and the submission.
struct cMeshCall {
  cPrim* prim;
  const cPrimModelDrawValues* values;
  u64 state;
  u32 shader, normalFlag;
  bool textured, fadeEdges;
  u32 mode, midpoint, rows;
  f32 corners[4][2] = {};
  u32 aroundRepeat = 1, acrossRepeat = 1;  // S + 1
  u32 result = PRIM_OK;
  bool full = false;  // the buffer or the list took no more: later cells would not fit either

  // Reads everything that is constant over the particle's mesh once, including the texture
  // rectangle, so the cell loops do not go back to the draw block for it. The recorder and the
  // values are borrowed for the length of the builder call.
  cMeshCall(const cParticleGeneratorPrimModel* gen, cPrim* recorder, const cPrimModelParticle* p,
            const cPrimModelDrawValues& v, bool withTexture)
      : prim(recorder), values(&v), state(p->drawWord), textured(withTexture) {
    shader = u32(p->mState >> 48) & 0xff;
    normalFlag = (gen->getDrawState() >> 7) & 1;
    fadeEdges = gen->getDrawFlags() & Q::DRAW_FADE_OPEN_EDGES;
    mode = p->gradientMode();
    midpoint = p->gradientMidpoint();
    const cDrawBlock& d = gen->getDrawBlock();
    // The full division count and not the drawn range, so an entry that shows only some rows shows
    // the matching part of the gradient.
    rows = Q::divisions(d.u64at(Q::ACROSS));
    // The added 1 also keeps the divisors in around() and across() from being zero when the entry
    // asks for no repeat.
    aroundRepeat = Q::repeat(d.u64at(Q::AROUND)) + 1;
    acrossRepeat = Q::repeat(d.u64at(Q::ACROSS)) + 1;
    if (textured) gen->calcTextureRect(p, corners);
  }
  u32 colourAt(u32 j) const {
    // Without a gradient mode the second colour is ignored.
    if (mode == 0) return values->colour[0];
    return nRibbon::mixColour(values->colour[0], values->colour[1],
                              gradientWeight(mode, s32(j), s32(rows), s32(midpoint)));
  }
  // The stretch of the rectangle that segment i and row j show.
  void around(u32 i, f32* a0, f32* a1) const {
    *a0 = f32(i % aroundRepeat) / f32(aroundRepeat);
    *a1 = *a0 + 1.0f / f32(aroundRepeat);
  }
  // With acrossRepeat = 2, row 3 shows the stretch from 0.5 to 1.0, and row 4 starts again at 0.
  void across(u32 j, f32* b0, f32* b1) const {
    *b0 = f32(j % acrossRepeat) / f32(acrossRepeat);
    *b1 = *b0 + 1.0f / f32(acrossRepeat);
  }
  // Corner 0 is the origin, the edge to corner 1 is the around direction and the edge to corner 2
  // the across direction. Corner 3 is not read, as the rectangle is taken to be a parallelogram.
  // Flips and quarter turns need no special case, because they are already in the corners.
  void texture(cCorner* c, f32 a, f32 b) const {
    c->u = corners[0][0] + a * (corners[1][0] - corners[0][0]) + b * (corners[2][0] - corners[0][0]);
    c->v = corners[0][1] + a * (corners[1][1] - corners[0][1]) + b * (corners[2][1] - corners[0][1]);
  }
  // Turns corners into work vertices and sends them as one packet, in the order of the pointer
  // list. The count may be at most 4, the size of the local array.
  void submit(const cCorner* const* order, u32 count) {
    if (full) return;
    cParticleWorkVertex w[4];
    for (u32 i = 0; i < count; ++i) {
      const cCorner& c = *order[i];
      // Clears the fields that are not set below, such as width, normal and tangent, so no stack
      // contents go out with the packet.
      w[i] = cParticleWorkVertex{};
      w[i].x = c.at.x, w[i].y = c.at.y, w[i].z = c.at.z;
      // The view fade is applied last, on top of an alpha that the edge fade may already have
      // cleared.
      w[i].colour = c.fade == 256 ? c.colour : fadedAlpha(c.colour, c.fade);
      w[i].param = s16(values->vertexParam);
      w[i].u = c.u, w[i].v = c.v;
    }
    result = textured ? cParticleGeneratorPolygonStrip::addTextureVertices(prim, w, count, state,
                                                                           values->vertexParamBase,
                                                                           values->sortKey, shader, normalFlag)
                      : cParticleGeneratorPrimModel::addColorVertices(prim, w, count, state, values->vertexParamBase,
                                                                      values->sortKey, shader);
    // Other results do not stop the mesh: later cells are still tried, and each overwrites the
    // result.
    full = result == PRIM_NO_BUFFER || result == PRIM_LIST_FULL;
  }
  // A cell: its edge fades (sides only when open), then P0 P1 P2 P3, or
  // P1 P3 P0 P2 when the corner rule names it.
  void cell(cCorner (&c)[4], bool firstSide, bool lastSide, bool firstRow, bool lastRow, bool open, bool alternate) {
    // Corners 0 and 1 lie on the cell's upper row and 2 and 3 on its lower row, while 0 and 2
    // share the near side and 1 and 3 the far side. Because of the else branches, a mesh one
    // segment wide or one row high fades only its first edge; clearing both would make it vanish
    // entirely.
    if (fadeEdges) {
      if (open && firstSide)
        c[0].colour = withAlpha(c[0].colour, 0), c[2].colour = withAlpha(c[2].colour, 0);
      else if (open && lastSide)
        c[1].colour = withAlpha(c[1].colour, 0), c[3].colour = withAlpha(c[3].colour, 0);
      if (firstRow)
        c[0].colour = withAlpha(c[0].colour, 0), c[1].colour = withAlpha(c[1].colour, 0);
      else if (lastRow)
        c[2].colour = withAlpha(c[2].colour, 0), c[3].colour = withAlpha(c[3].colour, 0);
    }
    const cCorner* plain[4] = {&c[0], &c[1], &c[2], &c[3]};
    // Read as a strip, the plain order splits the cell between P1 and P2, this one between P0 and
    // P3. Both wind the same way.
    const cCorner* turned[4] = {&c[1], &c[3], &c[0], &c[2]};
    submit(fadeEdges && alternate ? turned : plain, 4);
  }
};

// The division words of the entry.
struct cDivisions {
  // First and last are inclusive: segments 2 to 4 are three segments and need 4 - 2 + 2 = 4 points
  // a row.
  u32 n, first, last, m, firstRow, lastRow;
  explicit cDivisions(const cDrawBlock& d) {
    const u64 around = d.u64at(Q::AROUND), across = d.u64at(Q::ACROSS);
    n = Q::divisions(around), first = Q::first(around), last = Q::last(around);
    m = Q::divisions(across), firstRow = Q::first(across), lastRow = Q::last(across);
  }
  // Points a row.
  u32 points() const { return last - first + 2; }
  // Must be ruled out before points() is used, since the unsigned subtraction can wrap when last
  // is below first. It also rejects a row count of 0, which the builders divide by.
  bool empty() const { return last < first || lastRow < firstRow || m == 0; }
  // With n = 8, segments 0 to 7 close the circle. The signed 64-bit compare lets n = 0 give -1
  // instead of wrapping to a huge count.
  bool fullCircle() const { return first == 0 && s64(last) >= s64(n) - 1; }
};

// Gathers the fade settings of the entry once for each mesh; factor() then needs only the point
// and its normal.
cViewFade viewFadeOf(const cDrawBlock& d, const KxVector3& eye) {
  cViewFade f;
  f.eye = eye;
  f.minimum = d.f32at(Q::FADE_ANGLES);
  f.maximum = d.f32at(Q::FADE_ANGLES + 4);
  f.curve.p1 = d.f32at(Q::FADE_EASE);
  f.curve.p2 = d.f32at(Q::FADE_EASE + 4);
  f.flags = Q::viewFadeFlags(d.u64at(Q::SHAPE_WORD));
  return f;
}

}  // namespace

// ------------------------------------------------------------------ band and plane

u32 cParticleGeneratorPrimModel::buildGrid(u32 mesh, bool textured, cPrim* prim, const cPrimModelParticle* p,
                                           void* work, const KxMatrix& m, const cPrimModelDrawValues& v,
                                           const KxVector3* eye) const {
  // Lays out the two end edges of the mesh, then walks the cells and interpolates every row
  // between those edges. Band and plane differ in how the edges are placed and in whether their
  // sides count as open.
  const cDivisions d(mDraw);
  // A plane of no divisions would divide by 0 for its lateral coordinate.
  if (!prim || !p || !work || d.empty() || (mesh == MESH_PLANE && d.n == 0)) return PRIM_OK;
  // The work holds fade rows only when the entry asks for the fade.
  if (eye && !Q::viewFadeFlags(getShapeWord())) return PRIM_OK;
  const u32 n = d.points();
  // The work buffer holds four runs of n entries: edge A, edge B, then a fade factor for each
  // point of A and of B. The fade pointers are formed in any case but followed only when there is
  // an eye.
  auto* A = static_cast<KxVector4*>(work);
  KxVector4* B = A + n;
  s32* fadeA = reinterpret_cast<s32*>(B + n);
  s32* fadeB = fadeA + n;
  const cMeshFrame frame(m, Q::heightAxis(getShapeWord()));
  const f32 r0 = v.dimension[0], r1 = v.dimension[1], h0 = v.dimension[2], h1 = v.dimension[3];
  if (mesh == MESH_PLANE) {
    // The lateral coordinate is centred by n / 2: with n = 4 and first = 0, points 0 to 4 run from
    // -0.5 to 0.5. The first two dimensions are then the widths of the two edges, and the cosine
    // axis stays at 0.
    const f32 step = 1.0f / f32(d.n);
    for (u32 k = 0; k < n; ++k) {
      const f32 s = f32(s32(d.first) - s32(d.n / 2) + s32(k)) * step;
      A[k] = frame.toWorld(0.0f, r0 * s, h0);
      B[k] = frame.toWorld(0.0f, r1 * s, h1);
    }
  } else {
    // The normal's radial and axial weights: cylinder, flat ring or cone.
    f32 rho = 1.0f, eta = 0.0f;
    // Equal radii make a cylinder, whose normal is purely radial, so the starting weights stand.
    // This case is tested first and therefore also takes a band with neither width nor height.
    if (std::fabs(r0 - r1) < 0.01f) {
    } else if (std::fabs(h1 - h0) < 0.01f) {
      // A flat ring faces along the height axis, and the cone formula below would divide by almost
      // nothing.
      rho = 0.0f, eta = 1.0f;
    } else {
      // The normal has to be perpendicular to the slanted side. For r0 = 2, r1 = 1, h0 = 0, h1 = 1
      // the weights are 1 and 1, and against the side's direction (-1, 1) the product is 0. With
      // the radii swapped the sign flips to (1, -1), perpendicular to (1, 1). Length does not
      // matter, as the turned vector is normalised.
      rho = std::fabs(r1 - r0);
      eta = (r1 - r0) * (r1 - r0) / std::fabs(h1 - h0);
      if ((r0 > r1) != (h0 < h1)) eta = -eta;
    }
    const KxVector4 rows[3] = {rowOf(m, 0), rowOf(m, 1), rowOf(m, 2)};
    const cViewFade fade = eye ? viewFadeOf(mDraw, *eye) : cViewFade{};
    for (u32 k = 0; k < n; ++k) {
      const s32 a = aroundIndex(d.first, d.n, k);
      const f32 c = cosAt(a), s = sinAt(a);
      A[k] = frame.toWorld(r0 * c, r0 * s, h0);
      B[k] = frame.toWorld(r1 * c, r1 * s, h1);
      if (eye) {
        // One normal serves both edges, because the side between them is straight; the factors
        // still differ, since each point sees the eye from its own position.
        const KxVector3 normal = unitOrAsIs(frame.turn(rho * c, rho * s, eta, rows));
        fadeA[k] = fade.factor(A[k], normal);
        fadeB[k] = fade.factor(B[k], normal);
      }
    }
  }
  cMeshCall call(this, prim, p, v, textured);
  // A plane has open sides whatever its segment range; a band only when it stops short of the full
  // circle.
  const bool open = mesh == MESH_PLANE || !d.fullCircle();
  const f32 inverse = 1.0f / f32(d.m);
  // Interpolates position and fade at row fraction f, so only the two edges need storing however
  // many rows there are. With 4 rows, row 1 lies between the fractions 0.25 and 0.5.
  auto edgePoint = [&](u32 k, f32 f, cCorner* c) {
    c->at = A[k] + (B[k] - A[k]) * f;
    c->fade = eye ? mixFactor(fadeA[k], fadeB[k], f) : 256;
  };
  for (u32 i = d.first; i <= d.last && !call.full; ++i) {
    // The buffer index starts at 0, while i stays the absolute segment number, so the texture
    // repeat does not shift when the first segment changes.
    const u32 k = i - d.first;
    f32 a0 = 0, a1 = 0;
    if (textured) call.around(i, &a0, &a1);
    for (u32 j = d.firstRow; j <= d.lastRow && !call.full; ++j) {
      const f32 f0 = f32(j) * inverse, f1 = f32(j + 1) * inverse;
      cCorner c[4];
      edgePoint(k, f0, &c[0]);
      edgePoint(k + 1, f0, &c[1]);
      edgePoint(k, f1, &c[2]);
      edgePoint(k + 1, f1, &c[3]);
      // The lower edge takes the colour of row j + 1, which is the upper colour of the next cell,
      // so the gradient has no steps.
      c[0].colour = c[1].colour = call.colourAt(j);
      c[2].colour = c[3].colour = call.colourAt(j + 1);
      if (textured) {
        f32 b0, b1;
        call.across(j, &b0, &b1);
        call.texture(&c[0], a0, b0);
        call.texture(&c[1], a1, b0);
        call.texture(&c[2], a0, b1);
        call.texture(&c[3], a1, b1);
      } else {
        for (cCorner& x : c) x.u = x.v = 0.0f;
      }
      // In these two corner cells the edge fade can clear three corners. Split the plain way, P0
      // P1 P2 or P1 P2 P3 would then be a triangle with no alpha at all; the turned split leaves a
      // visible corner in both triangles.
      const bool alternate = (i == d.first && j == d.firstRow) || (i == d.last && j == d.lastRow);
      call.cell(c, i == d.first, i == d.last, j == d.firstRow, j == d.lastRow, open, alternate);
    }
  }
  return call.result;
}

u32 cParticleGeneratorPrimModel::buildBand(cPrim* prim, const cPrimModelParticle* p, void* work, const KxMatrix& m,
                                           const cPrimModelDrawValues& v) const {
  return buildGrid(MESH_BAND, false, prim, p, work, m, v, nullptr);
}
u32 cParticleGeneratorPrimModel::buildBandViewFade(cPrim* prim, const cPrimModelParticle* p, void* work,
                                                   const KxMatrix& m, const cPrimModelDrawValues& v,
                                                   const KxVector3& eye) const {
  // Passing an eye is what switches the fade on in buildGrid(). Its address is used only during
  // the call.
  return buildGrid(MESH_BAND, false, prim, p, work, m, v, &eye);
}
u32 cParticleGeneratorPrimModel::buildBandTextured(cPrim* prim, const cPrimModelParticle* p, void* work,
                                                   const KxMatrix& m, const cPrimModelDrawValues& v) const {
  return buildGrid(MESH_BAND, true, prim, p, work, m, v, nullptr);
}
u32 cParticleGeneratorPrimModel::buildBandTexturedViewFade(cPrim* prim, const cPrimModelParticle* p, void* work,
                                                           const KxMatrix& m, const cPrimModelDrawValues& v,
                                                           const KxVector3& eye) const {
  return buildGrid(MESH_BAND, true, prim, p, work, m, v, &eye);
}
// The plane goes through the same grid code but has no eye form, which is why its table row in the
// draw holds a null there.
u32 cParticleGeneratorPrimModel::buildPlane(cPrim* prim, const cPrimModelParticle* p, void* work, const KxMatrix& m,
                                            const cPrimModelDrawValues& v) const {
  return buildGrid(MESH_PLANE, false, prim, p, work, m, v, nullptr);
}
u32 cParticleGeneratorPrimModel::buildPlaneTextured(cPrim* prim, const cPrimModelParticle* p, void* work,
                                                    const KxMatrix& m, const cPrimModelDrawValues& v) const {
  return buildGrid(MESH_PLANE, true, prim, p, work, m, v, nullptr);
}

// ------------------------------------------------------------------ sphere

u32 cParticleGeneratorPrimModel::calcLatitudeIndex(u32 ring, u32 rings) {
  // Rings divide a half turn, and 651.8986 is 4096 / (2 * pi), the table steps in a radian. Ring 2
  // of 8 gives 512, or 45 degrees, and ring 8 gives 2048. Rounding to nearest keeps such exact
  // angles from dropping to the step below.
  const f32 x = f32(ring) * 3.1415927f * (1.0f / f32(rings)) * 651.8986f;
  return u32(s32(std::nearbyint(x))) & (KX_SIN_TABLE_SIZE - 1);
}

u32 cParticleGeneratorPrimModel::buildRings(u32 mapping, cPrim* prim, const cPrimModelParticle* p, void* work,
                                            const KxMatrix& m, const cPrimModelDrawValues& v,
                                            const KxVector3* eye) const {
  // Walks the sphere from the pole at ring 0 to the one at ring m, keeping only two rings of
  // points at a time. Rows that touch a pole become triangles, the others four-cornered cells.
  const cDivisions d(mDraw);
  // Below two rings the caps would read a ring that is never laid out.
  if (!prim || !p || !work || d.empty() || d.m < 2) return PRIM_OK;
  const u32 n = d.points();
  const bool projected = mapping == MAP_PROJECTED;
  // The work holds (s, t) pairs and fade rows only when the entry's shape word asks for them.
  const u64 w = getShapeWord();
  if ((eye && !Q::viewFadeFlags(w)) || (projected && !(Q::shape(w) == Q::SHAPE_TEXTURED_SPHERE && Q::sphereMapping(w))))
    return PRIM_OK;
  // Two rows of points that take turns from ring to ring, then their (s, t)
  // pairs (projection only), then their fade factors.
  KxVector4* rowAt[2];
  // In order: 2 * n points, then 4 * n floats of (s, t) if projected, then 2 * n fade factors. The
  // fade rows therefore start at a different place in the projected form.
  rowAt[0] = static_cast<KxVector4*>(work);
  rowAt[1] = rowAt[0] + n;
  u8* next = reinterpret_cast<u8*>(rowAt[1] + n);
  f32* stAt[2] = {};
  if (projected) {
    stAt[0] = reinterpret_cast<f32*>(next);
    stAt[1] = stAt[0] + 2 * n;
    next = reinterpret_cast<u8*>(stAt[1] + 2 * n);
  }
  s32* fadeAt[2] = {reinterpret_cast<s32*>(next), reinterpret_cast<s32*>(next) + n};
  // Which ring each row holds, with -1 for none. The wider signed type keeps that mark distinct
  // from every ring number.
  s64 ringIn[2] = {-1, -1};

  const cMeshFrame frame(m, Q::heightAxis(w));
  // The radius across the axis, the half-height along it and the offset of the centre. The second
  // dimension plays no part in a sphere.
  const f32 r0 = v.dimension[0], h0 = v.dimension[2], h1 = v.dimension[3];
  // Normal rows: each row over its squared length, a vanishing one replaced.
  KxVector4 normalRows[3];
  // Dividing a row by its squared length inverts its scale: an axis stretched by 2 contributes 0.5
  // to the normal. For perpendicular rows this keeps normals perpendicular to the surface under
  // uneven scale, which the plain rows would not.
  for (u32 r = 0; r < 3; ++r) {
    const KxVector4 row = rowOf(m, r);
    const f32 sq = row.x * row.x + row.y * row.y + row.z * row.z + row.w * row.w;
    if (std::sqrt(sq) < 0.01f) {
      // A collapsed axis would divide by nearly zero. Its replacement of 100 equals 1 / 0.01, the
      // largest length the other branch can give.
      normalRows[r] = KxVector4(r == 0 ? 100.0f : 0.0f, r == 1 ? 100.0f : 0.0f, r == 2 ? 100.0f : 0.0f, 0.0f);
    } else {
      normalRows[r] = KxVector4(row.x / sq, row.y / sq, row.z / sq, row.w / sq);
    }
  }
  const cViewFade fade = eye ? viewFadeOf(mDraw, *eye) : cViewFade{};
  // The local point itself serves as the direction to be turned and normalised, so poles and ring
  // points share one path.
  auto factorOf = [&](const KxVector4& at, f32 c, f32 s, f32 h) {
    return fade.factor(at, unitOrAsIs(frame.turn(c, s, h, normalRows)));
  };
  // Lays out ring r unless its slot already holds it. Neighbouring rings differ in their lowest
  // bit and so never overwrite each other; going from row i to i + 1 keeps ring i + 1 and computes
  // only i + 2.
  auto ring = [&](u32 r) -> u32 {
    const u32 slot = r & 1;
    if (ringIn[slot] == s64(r)) return slot;
    ringIn[slot] = r;
    const u32 lat = calcLatitudeIndex(r, d.m);
    // At the middle ring of an even count the index is 1024, so the radius is the full r0 and the
    // height is just the offset h1.
    const f32 sinLat = sinAt(s32(lat)), radius = r0 * sinLat, height = h1 + h0 * cosAt(s32(lat));
    for (u32 k = 0; k < n; ++k) {
      const s32 a = aroundIndex(d.first, d.n, k);
      const f32 c = radius * cosAt(a), s = radius * sinAt(a);
      rowAt[slot][k] = frame.toWorld(c, s, height);
      if (projected) {
        // The ring is flattened along the height axis into a disc that fills the unit square: the
        // poles fall on the centre and the equator touches the edges. Using the sine and not the
        // radius keeps the mapping independent of the sphere's size.
        stAt[slot][2 * k] = 0.5f + 0.5f * sinLat * sinAt(a);
        stAt[slot][2 * k + 1] = 0.5f + 0.5f * sinLat * cosAt(a);
      }
      if (eye) fadeAt[slot][k] = factorOf(rowAt[slot][k], c, s, height);
    }
    return slot;
  };
  // The poles do not depend on the segment, so their position and fade are computed once. The
  // colour here is a placeholder that each cap replaces in its own copy.
  cCorner pole[2];
  for (u32 t = 0; t < 2; ++t) {
    const f32 h = t == 0 ? h1 + h0 : h1 - h0;
    pole[t].at = frame.toWorld(0.0f, 0.0f, h);
    pole[t].fade = eye ? factorOf(pole[t].at, 0.0f, 0.0f, h) : 256;
    pole[t].colour = 0;
    pole[t].u = pole[t].v = 0.0f;
  }

  cMeshCall call(this, prim, p, v, mapping != MAP_NONE);
  // The projection maps onto the rectangle as if it were not turned.
  f32 uL = 0, uR = 0, vT = 0, vB = 0;
  if (projected) {
    const bool turned = p->pattern.getFlags() & nDrawParam::PATTERN_ROTATE;
    // The left value may exceed the right one, and the top the bottom, when the rectangle is
    // flipped; the mix in point() then runs backwards as it should.
    const f32(&c)[4][2] = call.corners;
    uL = turned ? c[2][0] : c[0][0], uR = turned ? c[0][0] : c[1][0];
    vT = c[0][1], vB = turned ? c[1][1] : c[2][1];
  }
  // Reads a point back from the buffer, so the slot must come from a ring() call made for the
  // current row.
  auto point = [&](u32 slot, u32 k, u32 colour, cCorner* out) {
    out->at = rowAt[slot][k];
    out->colour = colour;
    out->fade = eye ? fadeAt[slot][k] : 256;
    out->u = out->v = 0.0f;
    if (projected) {
      out->u = uL + stAt[slot][2 * k] * (uR - uL);
      out->v = vT + stAt[slot][2 * k + 1] * (vB - vT);
    }
  };
  const bool open = !d.fullCircle();
  for (u32 i = d.firstRow; i <= d.lastRow && !call.full; ++i) {
    const bool top = i == 0, bottom = !top && i == d.m - 1;
    f32 b0 = 0, b1 = 0;
    if (mapping == MAP_SPREAD) call.across(i, &b0, &b1);
    // The top cap needs ring 1 and the bottom cap ring m - 1. Neither asks for the ring at the
    // pole itself, where all points would coincide. Ring 1 stays in its slot for the next row.
    const u32 upper = top ? ring(1) : ring(i);
    const u32 lower = top || bottom ? upper : ring(i + 1);
    const u32 colourUp = call.colourAt(i), colourDown = call.colourAt(i + 1);
    for (u32 seg = d.first; seg <= d.last && !call.full; ++seg) {
      const u32 k = seg - d.first;
      f32 a0 = 0, a1 = 0;
      if (mapping == MAP_SPREAD) call.around(seg, &a0, &a1);
      // Excludes the first side because the cap code tests the sides on its own; cell() sorts this
      // out itself and gets the plain comparison.
      const bool firstSide = seg == d.first, lastSide = !firstSide && seg == d.last;
      if (top || bottom) {
        // A cap: the ring's two points and the pole.
        cCorner c[3];
        // The order is near, tip, far at the top and near, far, tip at the bottom, which gives
        // both caps the same winding as the cells between them.
        cCorner& near = c[0];
        cCorner& far = top ? c[2] : c[1];
        cCorner& tip = top ? c[1] : c[2];
        // At the top the ring is the lower edge of row 0 and takes the lower colour, and the pole
        // takes the upper one. At the bottom the roles are swapped.
        point(upper, k, top ? colourDown : colourUp, &near);
        point(upper, k + 1, top ? colourDown : colourUp, &far);
        tip = pole[top ? 0 : 1];
        tip.colour = top ? colourUp : colourDown;
        // The centre of the rectangle, which is where the projection puts s = t = 0.5.
        if (projected) tip.u = uL + 0.5f * (uR - uL), tip.v = vT + 0.5f * (vB - vT);
        if (mapping == MAP_SPREAD) {
          const f32 ringB = top ? b1 : b0, poleB = top ? b0 : b1;
          call.texture(&near, a0, ringB);
          call.texture(&far, a1, ringB);
          // Each cap triangle has its own copy of the pole, placed halfway along the segment's
          // stretch, so the texture narrows evenly instead of leaning to one side.
          call.texture(&tip, (a0 + a1) * 0.5f, poleB);
        }
        if (call.fadeEdges) {
          // Only the ring point on the open side is cleared; the pole keeps its alpha.
          if (open && firstSide) near.colour = withAlpha(near.colour, 0);
          else if (open && lastSide) far.colour = withAlpha(far.colour, 0);
          // When the drawn rows start at the bottom cap, its ring is an open edge and both ring
          // points are cleared. The pole closes the mesh and is left alone.
          if (bottom && i == d.firstRow) near.colour = withAlpha(near.colour, 0), far.colour = withAlpha(far.colour, 0);
        }
        const cCorner* order[3] = {&c[0], &c[1], &c[2]};
        call.submit(order, 3);
        continue;
      }
      cCorner c[4];
      point(upper, k, colourUp, &c[0]);
      point(upper, k + 1, colourUp, &c[1]);
      point(lower, k, colourDown, &c[2]);
      point(lower, k + 1, colourDown, &c[3]);
      if (mapping == MAP_SPREAD) {
        call.texture(&c[0], a0, b0);
        call.texture(&c[1], a1, b0);
        call.texture(&c[2], a0, b1);
        call.texture(&c[3], a1, b1);
      }
      // The mirror of the band's corner rule.
      const bool alternate = (seg == d.first && i == d.lastRow) || (seg == d.last && i == d.firstRow);
      // A whole sphere begins and ends with caps, which took the branch above, so the row fades in
      // cell() apply only where the row range cuts the sphere off.
      call.cell(c, firstSide, seg == d.last, i == d.firstRow, i == d.lastRow, open, alternate);
    }
  }
  return call.result;
}

u32 cParticleGeneratorPrimModel::buildSphere(cPrim* prim, const cPrimModelParticle* p, void* work, const KxMatrix& m,
                                             const cPrimModelDrawValues& v) const {
  return buildRings(MAP_NONE, prim, p, work, m, v, nullptr);
}
u32 cParticleGeneratorPrimModel::buildSphereViewFade(cPrim* prim, const cPrimModelParticle* p, void* work,
                                                     const KxMatrix& m, const cPrimModelDrawValues& v,
                                                     const KxVector3& eye) const {
  return buildRings(MAP_NONE, prim, p, work, m, v, &eye);
}
// Spreads the rectangle over segments and rows as the band does, with the same repeats.
u32 cParticleGeneratorPrimModel::buildSphereTextured(cPrim* prim, const cPrimModelParticle* p, void* work,
                                                     const KxMatrix& m, const cPrimModelDrawValues& v) const {
  return buildRings(MAP_SPREAD, prim, p, work, m, v, nullptr);
}
u32 cParticleGeneratorPrimModel::buildSphereTexturedViewFade(cPrim* prim, const cPrimModelParticle* p, void* work,
                                                             const KxMatrix& m, const cPrimModelDrawValues& v,
                                                             const KxVector3& eye) const {
  return buildRings(MAP_SPREAD, prim, p, work, m, v, &eye);
}
// The draw picks this form from the stored type word, while buildRings() checks the entry's shape
// word again. If that does not name a textured sphere with a mapping, nothing is built and the
// result is PRIM_OK.
u32 cParticleGeneratorPrimModel::buildSphereProjected(cPrim* prim, const cPrimModelParticle* p, void* work,
                                                      const KxMatrix& m, const cPrimModelDrawValues& v) const {
  return buildRings(MAP_PROJECTED, prim, p, work, m, v, nullptr);
}
u32 cParticleGeneratorPrimModel::buildSphereProjectedViewFade(cPrim* prim, const cPrimModelParticle* p, void* work,
                                                              const KxMatrix& m, const cPrimModelDrawValues& v,
                                                              const KxVector3& eye) const {
  return buildRings(MAP_PROJECTED, prim, p, work, m, v, &eye);
}
