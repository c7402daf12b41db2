// Picking the evidence model: the nearest shown triangle under a screen
// point, its primitive and texture coordinate. Everything the walk reads
// from the model file (index and vertex ranges, layouts, offsets) is checked
// against the locked buffers first; a primitive that does not fit is skipped.
#include <cstring>

#include "engine/model/rModel.h"
#include "engine/model/sCamera.h"
#include "engine/render/nDrawBuffer.h"
#include "engine/render/nDrawInputLayout.h"
#include "engine/render/sShader.h"
#include "game/investigation/uInvestigationGUI.h"
#include "game/investigation/uModelExt.h"

namespace {

// Smallest determinant accepted as a hit. It grows with the triangle's size: for a unit ray
// meeting a right triangle head-on it is the product of the legs, so 0.04 by 0.04 gives 0.0016 and
// passes, while 0.03 by 0.03 gives 0.0009 and is skipped.
constexpr f32 kEpsilon = 0.001f;

// An element the walk reads: its byte offset and whether it is float or s16.
struct Element {
  u32 offset = 0;
  bool isFloat = false;
  bool found = false;
};

// The types that the walk reads through readShort, two bytes per component.
bool isShort(u32 type) { return type == 2 || type == 3 || type == 5; }

// Takes the first element whose name, component count and type all fit. An element with the right
// name but another type is passed over, and found stays false if none fits.
Element findElement(const nDraw::InputLayout* layout, const char* name, u32 components, bool floatAllowed) {
  Element e;
  for (u32 i = 0; i < layout->getElementCount(); ++i) {
    const nDraw::InputElement& el = layout->getElements()[i];
    if (!el.name || std::strcmp(el.name, name) != 0 || el.getComponents() != components) continue;
    const bool f = el.getType() == 1;
    if (!(isShort(el.getType()) || (f && floatAllowed))) continue;
    e.offset = el.getOffset();
    e.isFloat = f;
    e.found = true;
    return e;
  }
  return e;
}

f32 readShort(const u8* p) {
  s16 v;
  // Copied bytewise because an offset in the vertex data need not be aligned for the type.
  std::memcpy(&v, p, 2);
  return f32(v);
}

f32 readFloat(const u8* p) {
  f32 v;
  std::memcpy(&v, p, 4);
  return v;
}

}  // namespace

// The outputs are written only on a hit. u is the weight of v1 and v the weight of v2, with the
// remainder belonging to v0; t is measured in lengths of ray.dir and may be negative, which the
// caller has to reject.
bool uModelExt::intersectRayTriangle(const KxRay& ray, const KxVector3& v0, const KxVector3& v1, const KxVector3& v2,
                                     f32* t, f32* u, f32* v) {
  const KxVector3 e1 = v1 - v0, e2 = v2 - v0;
  const KxVector3 p = ray.dir.cross(e2);
  const f32 det = e1.dot(p);
  // Near 0 the ray runs along the triangle's plane or the triangle has almost no area. Testing
  // both signs lets front and back faces through, and dividing by the signed value keeps the
  // weights right for either.
  if (det > -kEpsilon && det < kEpsilon) return false;
  const f32 inv = 1.0f / det;
  const KxVector3 s = ray.from - v0;
  const f32 bu = s.dot(p) * inv;
  if (bu < 0.0f || bu > 1.0f) return false;
  const KxVector3 q = s.cross(e1);
  const f32 bv = ray.dir.dot(q) * inv;
  if (bv < 0.0f || bu + bv > 1.0f) return false;
  *t = e2.dot(q) * inv;
  *u = bu;
  *v = bv;
  return true;
}

bool uModelExt::pickRay(const KxVector3& from, const KxVector3& dir, f32* texCoord, s32* primitive) {
  rModel* model = getModel();
  const sShader* shader = sShader::get();
  if (!model || !shader || !model->getPrimitives()) return false;
  nDraw::VertexBuffer* vb = model->getVertexBuffer();
  nDraw::IndexBuffer* ib = model->getIndexBuffer();
  if (!vb || !ib) return false;
  const u8* vertices = vb->lock(nDraw::LOCK_READ, 0);
  const u8* indexBytes = ib->lock(nDraw::LOCK_READ, 0);
  const u64 vertexBytes = vb->getDataSize();
  // Indices are 16 bits wide, so the buffer holds half as many as it has bytes.
  const u64 indexNum = ib->getDataSize() / 2;
  const KxRay ray{from, dir};
  // Stored positions are scaled by the extent and then moved by the origin. With an extent of 20
  // and an origin of -10, a stored 32767 reads as 1.0 and lands at 10.
  const f32 scale = model->getPositionExtent();
  const KxVector3 origin = model->getPositionOrigin();
  bool hit = false;
  f32 bestT = 0.0f, bestUV[2] = {};
  s32 bestPrim = -1;
  // The null tests sit in the loop condition, not in an early return, so both unlock calls below
  // still run.
  for (u32 i = 0; vertices && indexBytes && i < model->mPrimitiveNum; ++i) {
    const rModel::Primitive& p = model->getPrimitives()[i];
    if (!p.isDrawn() || !isPartsDisp(p.getPartsNo())) continue;
    const nDraw::InputLayout* layout = p.vertexFormat ? shader->getInputLayout(p.vertexFormat) : nullptr;
    if (!layout) continue;
    const Element pos = findElement(layout, "Position", 3, true);
    // This engine's layouts store float texture coordinates beside the 16-bit ones.
    const Element tex = findElement(layout, "TexCoord", 2, true);
    const u64 stride = layout->getStride();
    if (!pos.found || !tex.found || !stride) continue;
    // Both elements must lie inside one vertex.
    if (pos.offset + (pos.isFloat ? 12u : 6u) > stride || tex.offset + (tex.isFloat ? 8u : 4u) > stride) continue;
    // Added in 64 bits, so a large firstIndex cannot wrap round and pass the test.
    if (u64(p.firstIndex) + p.indexCount > indexNum) continue;
    const u64 base = u64(p.vertexOffset) + u64(p.baseVertex) * stride;
    const u32 type = p.getTopology();
    // Type 3 is walked as a triangle list and type 4 as a strip: 9 indices make 3 triangles in a
    // list and 7 in a strip. The test for at least 3 keeps the unsigned subtraction from wrapping,
    // and other types give no triangles.
    const u32 triangles = type == 3 ? p.indexCount / 3 : type == 4 && p.indexCount >= 3 ? p.indexCount - 2 : 0;
    for (u32 k = 0; k < triangles; ++k) {
      u32 at[3];
      if (type == 3) {
        at[0] = 3 * k, at[1] = 3 * k + 1, at[2] = 3 * k + 2;
      } else if (k & 1) {
        // Every second strip triangle swaps its last two corners to keep the same winding: k = 1
        // uses 1, 3, 2.
        at[0] = k, at[1] = k + 2, at[2] = k + 1;
      } else {
        at[0] = k, at[1] = k + 1, at[2] = k + 2;
      }
      u16 idx[3];
      for (u32 c = 0; c < 3; ++c) std::memcpy(&idx[c], indexBytes + (u64(p.firstIndex) + at[c]) * 2, 2);
      // A repeated index means a triangle without area, as strips use to join separate runs.
      if (idx[0] == idx[1] || idx[1] == idx[2] || idx[0] == idx[2]) continue;
      KxVector3 v[3];
      f32 uv[3][2];
      bool inside = true;
      for (u32 c = 0; c < 3 && inside; ++c) {
        const u64 at0 = base + u64(idx[c]) * stride;
        // Indices come from the file, so the whole vertex is checked against the buffer before it
        // is read. A bad one drops its triangle only, not the primitive.
        if (at0 + stride > vertexBytes) {
          inside = false;
          break;
        }
        const u8* vtx = vertices + at0;
        f32 q[3];
        for (u32 a = 0; a < 3; ++a)
          q[a] = pos.isFloat ? readFloat(vtx + pos.offset + a * 4) : readShort(vtx + pos.offset + a * 2) / 32767.0f;
        v[c] = KxVector3(q[0] * scale + origin.x, q[1] * scale + origin.y, q[2] * scale + origin.z);
        for (u32 a = 0; a < 2; ++a)
          uv[c][a] = tex.isFloat ? readFloat(vtx + tex.offset + a * 4) : readShort(vtx + tex.offset + a * 2) / 1024.0f;
      }
      if (!inside) continue;
      f32 t, bu, bv;
      // A negative t lies behind the ray's start.
      if (!intersectRayTriangle(ray, v[0], v[1], v[2], &t, &bu, &bv) || t < 0.0f) continue;
      // Only a strictly nearer hit replaces the current one, so at equal distance the earlier
      // triangle stays.
      if (hit && !(t < bestT)) continue;
      hit = true;
      bestT = t;
      // The three weights add up to 1: with bu = 0.25 and bv = 0.25 the first corner gets 0.5. The
      // same weights blend both texture coordinates.
      const f32 w = 1.0f - bu - bv;
      bestUV[0] = uv[0][0] * w + uv[1][0] * bu + uv[2][0] * bv;
      bestUV[1] = uv[0][1] * w + uv[1][1] * bu + uv[2][1] * bv;
      bestPrim = s32(i);
    }
  }
  ib->unlock(0);
  vb->unlock(0);
  // A miss returns before the outputs are touched. On a hit either output pointer may be null.
  if (!hit) return false;
  if (texCoord) texCoord[0] = bestUV[0], texCoord[1] = bestUV[1];
  if (primitive) *primitive = bestPrim;
  return true;
}

bool uModelExt::pickScreen(s32 x, s32 y, u32 viewport, s32* primitive, f32* texCoord) {
  *primitive = -1;
  sCamera* cameras = sCamera::get();
  const sCamera::Viewport* view = cameras ? cameras->getViewport(viewport) : nullptr;
  if (!view || !view->getCamera()) return false;
  const KxRect& screen = cameras->getScreenRect();
  const s32 W = screen.right - screen.left, H = screen.bottom - screen.top;
  const KxRect& r = view->mRegion;
  // The screen-ray builder takes the viewport flipped into the device's frame.
  const KxRect flipped(H - r.bottom, W - r.right, H - r.top, W - r.left);
  uInvestigationGUI::ScreenRay world;
  // The point is shifted by the same amounts that begin the flipped rectangle, so x and y count
  // from the viewport's own corner.
  if (!uInvestigationGUI::calcScreenRay(&world, x + H - r.bottom, y + W - r.right, view->mViewMatrix,
                                        view->mProjMatrix, flipped))
    return false;
  KxMatrix inv;
  // The ray is taken into model space once, which spares transforming every vertex into the world.
  inv.inverse(getWorldMatrix());
  const KxVector3 o(world.origin.x, world.origin.y, world.origin.z);
  // The w of the transformed origin, computed by hand for the divide below. An affine world matrix
  // gives 1; a w of 0 puts the origin at zero instead of dividing by it.
  const f32 ow = o.x * inv.m[0][3] + o.y * inv.m[1][3] + o.z * inv.m[2][3] + inv.m[3][3];
  const KxVector3 mo = inv.transformCoord(o) * (ow != 0.0f ? 1.0f / ow : 0.0f);
  // The direction is not normalised here, so t counts in lengths of md. All triangles share the
  // one ray, so the nearest is still the one with the smallest t.
  const KxVector3 md = inv.transformNormal(KxVector3(world.direction.x, world.direction.y, world.direction.z));
  f32 uv[2];
  s32 prim = -1;
  // Results go through locals, so on a miss the caller's texCoord keeps its old contents and the
  // primitive stays -1.
  if (!pickRay(mo, md, uv, &prim)) return false;
  texCoord[0] = uv[0];
  texCoord[1] = uv[1];
  *primitive = prim;
  return true;
}
