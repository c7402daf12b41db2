/*
 * Loads strip meshes from a file image and answers point queries on them. load() checks the image
 * through partsFit(), then keeps a private copy of the payload, and everything later reads parts,
 * vertices and triangles straight from that copy by byte offset. The getStrip operations are thin
 * wrappers around placeBlend(), which finds the vertices, decides once how they are placed, sends
 * each through place() and blends the placed results. The queries are const and share only the
 * payload and its counts; before a successful load, or after clear(), partAt() finds no part and
 * they fail.
 */
#include "engine/effect/rEffectStrip.h"

#include <cstring>

#include "engine/core/KxAllocator.h"
#include "engine/core/KxBytes.h"
#include "engine/core/KxCurve.h"
#include "engine/core/KxMemoryRoot.h"
#include "engine/core/KxPropertyList.h"
#include "engine/core/KxStream.h"
#include "engine/core/KxStreamWriter.h"
#include "engine/model/rModel.h"
#include "engine/model/uModel.h"

KX_DEFINE_DTI(rEffectStrip, cResource, 0);

using namespace nEffectStrip;

namespace {

// The kind decides how placeBlend() reads its weights: LINE, CURVE and CUBIC use w[0] alone,
// TRIANGLE uses w[0] to w[2], and VERTEX uses none, which is why its callers may pass null.
enum : u32 { BLEND_VERTEX, BLEND_LINE, BLEND_CURVE, BLEND_CUBIC, BLEND_TRIANGLE };

KxVector3 readVector(const u8* p) { return KxVector3(kxReadF32(p), kxReadF32(p + 4), kxReadF32(p + 8)); }
KxVector3 scaled(const KxVector3& v, const KxVector3& s) { return KxVector3(v.x * s.x, v.y * s.y, v.z * s.z); }
// Every part, its vertices and triangles inside the payload, every triangle
// naming vertices of its own part.
bool partsFit(const u8* payload, u64 size, u32 parts) {
  // The product is taken in 64 bits, so a huge part count cannot wrap round and pass the test.
  if (u64(parts) * 4 > size) return false;
  for (u32 i = 0; i < parts; ++i) {
    const u64 at = kxRead32(payload + 4 * u64(i));
    // A part at 0 would lie over the part table.
    if (at == 0 || at + PART_HEAD_SIZE > size) return false;
    const u64 n = kxRead32(payload + at + P_VERTEX_NUM), t = kxRead32(payload + at + P_TRIANGLE_NUM);
    // A 32-bit vertex count times 32 still fits in 64 bits. A part at 16 with 4 vertices has its
    // triangles at 16 + 8 + 128 = 152.
    const u64 triangles = at + PART_HEAD_SIZE + n * VERTEX_SIZE;
    // The first test must come first: it keeps size - triangles from going below zero in the
    // second.
    if (triangles > size || t * TRIANGLE_SIZE > size - triangles) return false;
    for (u64 k = 0; k < t; ++k) {
      const u8* tri = payload + triangles + k * TRIANGLE_SIZE;
      // A triangle record is 8 bytes, but only its first three 16-bit values are vertex numbers;
      // the last two bytes are not looked at.
      for (u32 c = 0; c < 3; ++c)
        if (kxRead16(tri + 2 * c) >= n) return false;
    }
  }
  return true;
}

}  // namespace

// How one operation places its vertices: without a model, rigidly by one
// matrix, or skinned by the model's joints.
struct rEffectStrip::Placement {
  enum Kind { NONE, RIGID, SKINNED } kind = NONE;
  KxVector3 scale = KxVector3::ONE;
  KxVector3 offset;
  // Tells an operation without an offset from one that passes an offset; when false, place() adds
  // a zero vector.
  bool useOffset = false;
  // Filled for SKINNED as well as RIGID, because place() falls back to it when a vertex cannot be
  // skinned.
  KxMatrix rigid;
  const rModel* model = nullptr;
  uModel* unit = nullptr;
  // The palette turns a vertex's joint number into a joint number of the model. With a palette of
  // {4, 9}, vertex joint 1 means model joint 9, and vertex joint 2 is refused.
  u32 paletteNum = 0;
  const u8* palette = nullptr;

  // The matrix of one skin joint; false when the joint or its palette entry
  // is outside the model, which places the vertex rigidly instead.
  bool skinMatrix(u32 joint, KxMatrix* out) const {
    if (joint >= paletteNum) return false;
    const u32 m = palette[joint];
    const cModelJoint* j = unit->getJoint(m);
    // The unit's joint and the model's inverse bind table are separate, so the number has to be
    // valid in both before the table is indexed.
    if (!j || m >= model->mJointNum) return false;
    *out = model->getInverseBindMatrices()[m] * j->getWorldMatrix();
    return true;
  }
};

rEffectStrip::rEffectStrip() { addAttr(ATTR_SAVABLE | ATTR_CREATABLE | ATTR_NATIVE); }

// Frees the payload through clear(), the same path load() uses before it takes new data.
rEffectStrip::~rEffectStrip() { clear(); }

void rEffectStrip::startUp() {}

// Every property added here is paired with a setter that ignores its value, so the counts can be
// shown but not edited.
void rEffectStrip::registerProperties(KxPropertyList* list) {
  cResource::registerProperties(list);
  list->addAccessor<KX_PROP_U32>("mParamBuffSize", this, &rEffectStrip::getParamBuffSize, &rEffectStrip::setReadOnly);
  list->addAccessor<KX_PROP_U32>("mPartsNum", this, &rEffectStrip::getPartsNum, &rEffectStrip::setReadOnly);
  list->addAccessor<KX_PROP_U32>("mJointNum", this, &rEffectStrip::getJointNum, &rEffectStrip::setReadOnly);
  list->addAccessor<KX_PROP_U32>("mTotalVertexNum", this, &rEffectStrip::getTotalVertexNum, &rEffectStrip::setReadOnly);
  list->addAccessor<KX_PROP_U32>("mTotalIndexNum", this, &rEffectStrip::getTotalIndexNum, &rEffectStrip::setReadOnly);
}

// Pointer and counts are reset together: partAt() relies on both to report that no part exists.
void rEffectStrip::clear() {
  kxClassBlockFree(DTI, mpPayload);
  mpPayload = nullptr;
  mParamBuffSize = mPartsNum = mJointNum = mTotalVertexNum = mTotalIndexNum = 0;
}

bool rEffectStrip::load(KxStream* stream) {
  KxAllocator* temp = kxGetTemporaryAllocator();
  u32 size = 0;
  // The image is only borrowed from the temporary allocator; past this point both success and
  // failure must reach the free at the end.
  u8* file = readImage(stream, temp, &size, HEADER_SIZE);
  if (!file) return false;
  bool ok = false;
  const u32 payloadSize = kxRead32(file + H_PAYLOAD_SIZE), parts = kxRead32(file + H_PARTS);
  // The payload must lie in the file, and its parts in the payload.
  if (size >= HEADER_SIZE && kxRead32(file + H_MAGIC) == MAGIC && kxRead32(file + H_VERSION) == VERSION &&
      payloadSize != 0 && payloadSize <= size - HEADER_SIZE && partsFit(file + HEADER_SIZE, payloadSize, parts)) {
    // The old contents are dropped only once the new image has passed its checks, so a rejected
    // file leaves the strip as it was. If the allocation then fails, the strip stays empty and
    // load() returns false.
    clear();
    if (u8* payload = static_cast<u8*>(kxClassBlockAlloc(DTI, payloadSize, true))) {
      std::memcpy(payload, file + HEADER_SIZE, payloadSize);
      mpPayload = payload;
      mParamBuffSize = payloadSize;
      mPartsNum = parts;
      // The joint count and the two totals are taken from the header as they stand and are not
      // compared with the parts. The joint count later decides whether a model can skin this
      // strip.
      mJointNum = kxRead32(file + H_JOINTS);
      mTotalVertexNum = kxRead32(file + H_TOTAL_VERTICES);
      mTotalIndexNum = kxRead32(file + H_TOTAL_INDICES);
      ok = true;
    }
  }
  temp->free(file);
  return ok;
}

bool rEffectStrip::save(KxStream* stream) {
  if (!mpPayload || !stream || !stream->isWritable()) return false;
  // The eight words below must follow the order of the H_ offsets, since load() reads them back by
  // position; the payload then starts at byte 32.
  KxStreamWriter w(stream, 4096, 16);
  w.writeU32(MAGIC);
  w.writeU32(VERSION);
  w.writeU32(mParamBuffSize);
  // Fills the word at H_ZERO, which load() does not read.
  w.writeU32(0);
  w.writeU32(mPartsNum);
  w.writeU32(mJointNum);
  w.writeU32(mTotalVertexNum);
  w.writeU32(mTotalIndexNum);
  w.write(mpPayload, mParamBuffSize);
  // Flushed before the result is asked for, so that a failure while writing out buffered data is
  // counted too.
  w.flush();
  return !w.isFailed();
}

// ---------------------------------------------------------------- the parts

u64 rEffectStrip::partAt(u32 part) const {
  // The range test protects the read from the part table, which partsFit() checked for exactly
  // mPartsNum entries.
  if (!mpPayload || part >= mPartsNum) return 0;
  return kxRead32(mpPayload + 4 * u64(part));
}

u32 rEffectStrip::getPartVertexNum(u32 part) const {
  const u64 at = partAt(part);
  return at ? kxRead32(mpPayload + at + P_VERTEX_NUM) : 0;
}

u32 rEffectStrip::getPartTriangleNum(u32 part) const {
  const u64 at = partAt(part);
  return at ? kxRead32(mpPayload + at + P_TRIANGLE_NUM) : 0;
}

// For a part at 16, vertex 2 lies at 16 + 8 + 2 * 32 = 88. On failure the output offset is left
// unset, so callers must test the result first.
bool rEffectStrip::vertexAt(u32 part, u32 v, u64* at) const {
  const u64 p = partAt(part);
  if (!p || v >= kxRead32(mpPayload + p + P_VERTEX_NUM)) return false;
  *at = p + PART_HEAD_SIZE + u64(v) * VERTEX_SIZE;
  return true;
}

bool rEffectStrip::triangleOf(u32 part, u32 triangle, u32 out[3]) const {
  const u64 p = partAt(part);
  if (!p || triangle >= kxRead32(mpPayload + p + P_TRIANGLE_NUM)) return false;
  const u64 n = kxRead32(mpPayload + p + P_VERTEX_NUM);
  // Triangles follow the part's vertices, so the vertex count is needed to find them. For a part
  // at 16 with 4 vertices, triangle 1 lies at 16 + 8 + 128 + 8 = 160.
  const u8* t = mpPayload + p + PART_HEAD_SIZE + n * VERTEX_SIZE + u64(triangle) * TRIANGLE_SIZE;
  for (u32 c = 0; c < 3; ++c) out[c] = kxRead16(t + 2 * c);
  return true;
}

bool rEffectStrip::getLocalVertexData(u32 part, u32 v, KxVector3* pos, KxVector3* normal) const {
  u64 at;
  if (!vertexAt(part, v, &at)) return false;
  // Either output may be null when the caller wants just the other; both are the stored values,
  // without scale or model.
  if (pos) *pos = readVector(mpPayload + at + V_POSITION);
  if (normal) *normal = readVector(mpPayload + at + V_NORMAL);
  return true;
}

// ---------------------------------------------------------------- placement

void rEffectStrip::place(const Placement& how, u64 at, KxVector3* pos, KxVector3* normal) const {
  const u8* v = mpPayload + at;
  const KxVector3 p = readVector(v + V_POSITION), n = readVector(v + V_NORMAL);
  // Used by the unskinned placements only. The skinned one starts from the stored position p, so
  // the offset plays no part there and the scale enters through the matrix.
  const KxVector3 local = scaled(p, how.scale) + (how.useOffset ? how.offset : KxVector3());
  if (how.kind == Placement::SKINNED) {
    KxMatrix k;
    bool skinned = true;
    // Joint 0 gets whatever the other three leave over, so the weights add up to 1 and its own
    // stored weight byte is never read. With bytes 51 and 51 for joints 1 and 2, each takes 0.2
    // and joint 0 takes 0.6.
    f32 rest = 1.0f;
    for (u32 j = 1; j < 4 && skinned; ++j) {
      const u8 weight = v[V_WEIGHTS + j];
      // A zero weight skips its joint before the lookup, so an unused slot may hold a joint number
      // the model lacks.
      if (!weight) continue;
      KxMatrix b;
      if (!how.skinMatrix(v[V_JOINTS + j], &b)) {
        // One bad joint gives up skinning for the whole vertex; the partly summed matrix is
        // discarded.
        skinned = false;
        break;
      }
      const f32 w = f32(weight) / 255.0f;
      rest -= w;
      for (u32 r = 0; r < 4; ++r)
        for (u32 c = 0; c < 4; ++c) k.m[r][c] += b.m[r][c] * w;
    }
    KxMatrix b0;
    if (skinned && how.skinMatrix(v[V_JOINTS], &b0)) {
      for (u32 r = 0; r < 4; ++r)
        for (u32 c = 0; c < 4; ++c) k.m[r][c] += b0.m[r][c] * rest;
      const f32 s[4] = {how.scale.x, how.scale.y, how.scale.z, 1.0f};
      for (u32 r = 0; r < 4; ++r)
        for (u32 c = 0; c < 4; ++c) k.m[r][c] *= s[c];
      const KxVector3& origin = how.model->getPositionOrigin();
      const f32 extent = how.model->getPositionExtent();
      // Positions are moved into the model's own range before skinning: with origin 10 and extent
      // 20, a coordinate of 15 becomes 0.25. A zero extent gives a factor of 0 instead of a
      // division by zero.
      const f32 inv = extent != 0.0f ? 1.0f / extent : 0.0f;
      *pos = k.transformCoord((p - origin) * inv);
      if (normal) *normal = k.transformNormal(n).normalized();
      return;
    }
    // A joint outside the model: the rigid placement.
  }
  if (how.kind == Placement::NONE) {
    *pos = local;
    // Without a model the normal is passed on as stored, neither scaled nor normalized.
    if (normal) *normal = n;
    return;
  }
  *pos = how.rigid.transformCoord(local);
  if (normal) *normal = how.rigid.transformNormal(n).normalized();
}

// The one path behind the getStrip operations. Vertices are placed first and blended afterwards,
// so a point between two skinned vertices follows both. count may be at most 4, the size of the
// arrays here. For non-local calls, false can mean a missing vertex, with zero outputs, or simply
// that no model was given, with a valid point in pos.
bool rEffectStrip::placeBlend(u32 part, const u32* v, u32 count, u32 blend, u32 k, const f32* w, const KxVector3& S,
                              const KxVector3* O, uModel* M, s32 J, bool local, KxVector3* pos,
                              KxVector3* normal) const {
  *pos = KxVector3();
  if (normal) *normal = KxVector3();
  u64 at[4];
  // All vertices are resolved before any is placed, so one bad number leaves the outputs at the
  // zeros set above.
  for (u32 i = 0; i < count; ++i)
    if (!vertexAt(part, v[i], &at[i])) return false;
  Placement how;
  how.scale = KxVector3(S.x, S.y, S.z);
  if (O) how.offset = KxVector3(O->x, O->y, O->z), how.useOffset = true;
  if (M && !local) {
    how.unit = M;
    how.model = M->getModel();
    // Skinning needs a strip with joints, a unit with at least as many, and a model with bind
    // matrices and a skin group. If one of these is missing, the strip moves rigidly with joint J.
    const bool skinnable = mJointNum != 0 && M->getJointNum() >= mJointNum && how.model &&
                           how.model->getInverseBindMatrices() && how.model->getSkinGroupNum() > 0;
    if (skinnable) {
      const rModel::SkinGroup& g = how.model->getSkinGroups()[0];
      how.kind = Placement::SKINNED;
      how.palette = g.joints;
      // Capped so that a larger count in the group cannot lead skinMatrix() past the palette.
      how.paletteNum = g.count < rModel::MAX_SKIN_JOINTS ? g.count : rModel::MAX_SKIN_JOINTS;
    } else {
      how.kind = Placement::RIGID;
    }
    how.rigid = M->getJointMatrix(J);
  }
  KxVector3 p[4], n[4];
  for (u32 i = 0; i < count; ++i) place(how, at[i], &p[i], &n[i]);
  const bool used = how.kind != Placement::NONE;
  KxVector3 rp, rn;
  switch (blend) {
    case BLEND_VERTEX:
      *pos = p[0];
      if (normal) *normal = n[0];
      // Returned without normalizing, unlike the blends below, whose averaged normals lose their
      // length.
      return local || used;
    case BLEND_LINE:
      rp = p[0] + (p[1] - p[0]) * w[0];
      rn = n[0] + (n[1] - n[0]) * w[0];
      break;
    case BLEND_CURVE:
      rp = blendCurve(p[0], p[1], p[2], w[0]);
      rn = blendCurve(n[0], n[1], n[2], w[0]);
      break;
    case BLEND_CUBIC:
      // k is the whole part and w[0] the fraction of the curve parameter: k = 1 and t = 0.25
      // evaluate at 1.25.
      rp = blendCubic(p, f32(k) + w[0]);
      rn = blendCubic(n, f32(k) + w[0]);
      break;
    default:
      // The BLEND_TRIANGLE case. The weights are used as given, so the point stays in the
      // triangle's plane only if the caller's a, b and c add up to 1.
      rp = p[0] * w[0] + p[1] * w[1] + p[2] * w[2];
      rn = n[0] * w[0] + n[1] * w[1] + n[2] * w[2];
      break;
  }
  *pos = rp;
  if (normal) *normal = rn.normalized();
  return local || used;
}

// A cubic from p1 to p2 whose end slopes are p2 - p1 and p3 - p2; p3 only bends the curve and is
// not reached. For the values 0, 1 and 3, t = 0.5 gives 0.5 - 0.25 + 0.125 = 0.375, and t = 1
// gives 1.
KxVector3 rEffectStrip::blendCurve(const KxVector3& p1, const KxVector3& p2, const KxVector3& p3, f32 t) {
  const KxVector3 t0 = p2 - p1, t1 = p3 - p2;
  const KxVector3 c2 = p2 * 3.0f - p1 * 3.0f - t0 * 2.0f - t1, c3 = p1 * 2.0f - p2 * 2.0f + t0 + t1;
  return p1 + t0 * t + c2 * (t * t) + c3 * (t * t * t);
}

KxVector3 rEffectStrip::blendCubic(const KxVector3 p[4], f32 x) { return KxCubicCurve3(p[0], p[1], p[2], p[3]).get(x); }

// ---------------------------------------------------------------- operations

bool rEffectStrip::getStripVertex(u32 part, u32 v, const KxVector3& S, const KxVector3& O, uModel* M, s32 J,
                                  KxVector3* pos, KxVector3* normal) const {
  return placeBlend(part, &v, 1, BLEND_VERTEX, 0, nullptr, S, &O, M, J, false, pos, normal);
}

bool rEffectStrip::getStripVertexPos(u32 part, u32 v, const KxVector3& S, uModel* M, s32 J, KxVector3* pos) const {
  return placeBlend(part, &v, 1, BLEND_VERTEX, 0, nullptr, S, nullptr, M, J, false, pos, nullptr);
}

bool rEffectStrip::getStripLinePoint(u32 part, u32 v0, u32 v1, f32 t, const KxVector3& S, const KxVector3& O,
                                     uModel* M, s32 J, KxVector3* pos, KxVector3* normal) const {
  const u32 v[2] = {v0, v1};
  return placeBlend(part, v, 2, BLEND_LINE, 0, &t, S, &O, M, J, false, pos, normal);
}

bool rEffectStrip::getStripLinePointPos(u32 part, u32 v0, u32 v1, f32 t, const KxVector3& S, uModel* M, s32 J,
                                        KxVector3* pos) const {
  const u32 v[2] = {v0, v1};
  return placeBlend(part, v, 2, BLEND_LINE, 0, &t, S, nullptr, M, J, false, pos, nullptr);
}

bool rEffectStrip::getStripCurvePoint(u32 part, u32 v0, u32 v1, u32 v2, f32 t, const KxVector3& S,
                                      const KxVector3& O, uModel* M, s32 J, KxVector3* pos,
                                      KxVector3* normal) const {
  const u32 v[3] = {v0, v1, v2};
  return placeBlend(part, v, 3, BLEND_CURVE, 0, &t, S, &O, M, J, false, pos, normal);
}

bool rEffectStrip::getStripCurvePointPos(u32 part, u32 v0, u32 v1, u32 v2, f32 t, const KxVector3& S, uModel* M,
                                         s32 J, KxVector3* pos) const {
  const u32 v[3] = {v0, v1, v2};
  return placeBlend(part, v, 3, BLEND_CURVE, 0, &t, S, nullptr, M, J, false, pos, nullptr);
}

bool rEffectStrip::getStripCubicPoint(u32 part, const u32 v[4], u32 k, f32 t, const KxVector3& S, const KxVector3& O,
                                      uModel* M, s32 J, KxVector3* pos, KxVector3* normal) const {
  return placeBlend(part, v, 4, BLEND_CUBIC, k, &t, S, &O, M, J, false, pos, normal);
}

bool rEffectStrip::getStripCubicPointPos(u32 part, const u32 v[4], u32 k, f32 t, const KxVector3& S, uModel* M,
                                         s32 J, KxVector3* pos) const {
  return placeBlend(part, v, 4, BLEND_CUBIC, k, &t, S, nullptr, M, J, false, pos, nullptr);
}

bool rEffectStrip::getStripTrianglePoint(u32 part, u32 triangle, f32 a, f32 b, f32 c, const KxVector3& S,
                                         const KxVector3& O, uModel* M, s32 J, KxVector3* pos,
                                         KxVector3* normal) const {
  u32 v[3];
  const f32 w[3] = {a, b, c};
  // The outputs are zeroed here because placeBlend(), which otherwise does it, is not reached.
  if (!triangleOf(part, triangle, v)) {
    *pos = KxVector3();
    if (normal) *normal = KxVector3();
    return false;
  }
  return placeBlend(part, v, 3, BLEND_TRIANGLE, 0, w, S, &O, M, J, false, pos, normal);
}

bool rEffectStrip::getStripPartPositions(u32 part, const KxVector3& S, uModel* M, s32 J, KxVector3* out,
                                         u32 capacity) const {
  const u32 n = getPartVertexNum(part);
  bool used = false;
  // Each vertex overwrites the result, which loses nothing: it depends on M and not on the vertex.
  // An empty or absent part, or a capacity of 0, leaves it false.
  for (u32 i = 0; i < n && i < capacity; ++i)
    used = placeBlend(part, &i, 1, BLEND_VERTEX, 0, nullptr, S, nullptr, M, J, false, &out[i], nullptr);
  return used;
}

bool rEffectStrip::getStripLocalVertex(u32 part, u32 v, const KxVector3& S, KxVector3* pos, KxVector3* normal) const {
  // The local operations pass no model and set the local flag, so J = -1 is never used and true
  // means that the vertices were found.
  return placeBlend(part, &v, 1, BLEND_VERTEX, 0, nullptr, S, nullptr, nullptr, -1, true, pos, normal);
}

bool rEffectStrip::getStripLocalLinePoint(u32 part, u32 v0, u32 v1, f32 t, const KxVector3& S, KxVector3* pos,
                                          KxVector3* normal) const {
  const u32 v[2] = {v0, v1};
  return placeBlend(part, v, 2, BLEND_LINE, 0, &t, S, nullptr, nullptr, -1, true, pos, normal);
}

bool rEffectStrip::getStripLocalCurvePoint(u32 part, u32 v0, u32 v1, u32 v2, f32 t, const KxVector3& S,
                                           KxVector3* pos, KxVector3* normal) const {
  const u32 v[3] = {v0, v1, v2};
  return placeBlend(part, v, 3, BLEND_CURVE, 0, &t, S, nullptr, nullptr, -1, true, pos, normal);
}

bool rEffectStrip::getStripLocalCubicPoint(u32 part, const u32 v[4], u32 k, f32 t, const KxVector3& S,
                                           KxVector3* pos, KxVector3* normal) const {
  return placeBlend(part, v, 4, BLEND_CUBIC, k, &t, S, nullptr, nullptr, -1, true, pos, normal);
}

bool rEffectStrip::getStripLocalTrianglePoint(u32 part, u32 triangle, f32 a, f32 b, f32 c, const KxVector3& S,
                                              KxVector3* pos, KxVector3* normal) const {
  u32 v[3];
  const f32 w[3] = {a, b, c};
  if (!triangleOf(part, triangle, v)) {
    *pos = KxVector3();
    if (normal) *normal = KxVector3();
    return false;
  }
  return placeBlend(part, v, 3, BLEND_TRIANGLE, 0, w, S, nullptr, nullptr, -1, true, pos, normal);
}
