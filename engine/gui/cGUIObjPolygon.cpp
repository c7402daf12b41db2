/*
 * Turns an object's size, colours and texture rectangle into vertices and draws them as one quad,
 * as a grid of tiles, or as a run of quads read from the layout's own vertex buffer. Setters touch
 * no vertex memory: where vertices depend on a value, they set write marks on the object's blocks,
 * and the next draw fills the current buffer's copy before binding it. A change that can alter the
 * tile count releases the blocks instead, because their byte sizes follow from that count. Bounds
 * and hit tests use rectangles and the world matrix, so they work before anything has been drawn.
 */
#include "engine/gui/cGUIObjPolygon.h"

#include <cmath>
#include <cstring>

#include "engine/core/KxPropertyList.h"
#include "engine/gui/nGUIDraw.h"
#include "engine/gui/rGUI.h"
#include "engine/gui/uGUI.h"
#include "engine/render/cDraw.h"
#include "engine/render/rTexture.h"
#include "engine/render/sScene.h"
#include "engine/render/sShader.h"

KX_DEFINE_DTI(cGUIObjPolygon, cGUIObj2D, 0);
KX_DEFINE_DTI(cGUIObjTexture, cGUIObjPolygon, 0);
KX_DEFINE_DTI(cGUIObjTextureSet, cGUIObjTexture, 0);

namespace {

// A tile remainder or a ray's slope below this counts as zero, and a scale is raised to it before
// it divides.
constexpr f32 kTiny = 1.0f / 8388608.0f;  // 2^-23

// A tag type: together with the number, it makes each shader handle holder below a separate
// template instance, so every use needs its own number.
struct Sites {};

struct Vertex {
  f32 x, y, z;
  KxColor c;
  f32 u, v;
};
// writeQuad copies these structs straight into the buffer, so three floats, a 4-byte colour and
// two floats must pack to 24 bytes.
static_assert(sizeof(Vertex) == cGUIObjPolygon::VERTEX_SIZE);

KxRectF ordered(KxRectF r) {
  if (r.left > r.right) std::swap(r.left, r.right);
  if (r.top > r.bottom) std::swap(r.top, r.bottom);
  return r;
}

// Scales about the centre: 0 to 100 with factor 1.2 gives dx = (120 - 100) / 2 = 10, so -10 to
// 110. The extents keep their sign, so a rectangle with swapped edges also grows outwards.
KxRectF grown(KxRectF r, f32 factor) {
  if (factor == 1.0f) return r;
  const f32 ex = r.right - r.left, ey = r.bottom - r.top;
  const f32 dx = (ex * factor - ex) / 2, dy = (ey * factor - ey) / 2;
  return {r.left - dx, r.top - dy, r.right + dx, r.bottom + dy};
}

// Left-top, left-bottom, right-bottom, right-top through the matrix.
void cornersOf(const KxMatrix& m, const KxRectF& r, KxVector3 c[4]) {
  c[0] = m.transformCoord({r.left, r.top, 0.0f});
  c[1] = m.transformCoord({r.left, r.bottom, 0.0f});
  c[2] = m.transformCoord({r.right, r.bottom, 0.0f});
  c[3] = m.transformCoord({r.right, r.top, 0.0f});
}

// All four corners are compared, because under a rotation any of them can hold a minimum or
// maximum.
KxAABB boxOf(const KxVector3 c[4]) {
  KxAABB b{c[0], c[0]};
  for (u32 i = 1; i < 4; ++i) {
    b.minpos = {std::fmin(b.minpos.x, c[i].x), std::fmin(b.minpos.y, c[i].y), std::fmin(b.minpos.z, c[i].z)};
    b.maxpos = {std::fmax(b.maxpos.x, c[i].x), std::fmax(b.maxpos.y, c[i].y), std::fmax(b.maxpos.z, c[i].z)};
  }
  return b;
}

f32 rowLength(const KxMatrix& m, u32 row) {
  const f32* r = m.m[row];
  return std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2] + r[3] * r[3]);
}

}  // namespace

// ------------------------------------------------------------------ cGUIObjPolygon

cGUIObjPolygon::~cGUIObjPolygon() {
  // Frees the block directly, since a virtual call in a destructor would not reach a derived
  // class. A textured object has already freed its index block in its own destructor by now.
  if (sGUI* gui = sGUI::get()) gui->freeVertices(&mVertexRange);
}

void cGUIObjPolygon::registerProperties(KxPropertyList* list) {
  cGUIObj2D::registerProperties(list);
  using P = cGUIObjPolygon;
  list->addAccessor<KX_PROP_U32>("BlendState", this, &P::getBlendState, &P::setBlendState);
  // getTableFlags is virtual, so a derived class can change the flags of a property that is
  // registered here.
  list->addAccessor<KX_PROP_FLOAT2>("Size", this, &P::getSize, &P::setSize, getTableFlags("Size"));
  list->addAccessor<KX_PROP_BOOL>("Reverse", this, &P::isReverseClockwise, &P::setReverseClockwise,
                                  getTableFlags("Reverse"));
  list->addAccessor<KX_PROP_U32>("Mask", this, &P::getMaskType, &P::setMaskType);
  list->addAccessor<KX_PROP_COLOR>("VertexColorLT", this, &P::getVertexColorLT, &P::setVertexColorLT);
  list->addAccessor<KX_PROP_COLOR>("VertexColorRT", this, &P::getVertexColorRT, &P::setVertexColorRT);
  list->addAccessor<KX_PROP_COLOR>("VertexColorLB", this, &P::getVertexColorLB, &P::setVertexColorLB);
  list->addAccessor<KX_PROP_COLOR>("VertexColorRB", this, &P::getVertexColorRB, &P::setVertexColorRB);
  list->addAccessor<KX_PROP_COLOR>("VertexColorUp", this, &P::getVertexColorUp, &P::setVertexColorUp);
  list->addAccessor<KX_PROP_COLOR>("VertexColorDown", this, &P::getVertexColorDown, &P::setVertexColorDown);
  list->addAccessor<KX_PROP_COLOR>("VertexColorLeft", this, &P::getVertexColorLeft, &P::setVertexColorLeft);
  list->addAccessor<KX_PROP_COLOR>("VertexColorRight", this, &P::getVertexColorRight, &P::setVertexColorRight);
  list->addAccessor<KX_PROP_COLOR>("VertexColor", this, &P::getVertexColor, &P::setVertexColor);
  list->addAccessor<KX_PROP_U8>("VertexAlpha", this, &P::getVertexAlpha, &P::setVertexAlpha);
  list->addAccessor<KX_PROP_COLOR>("VertexRGB", this, &P::getVertexRGB, &P::setVertexRGB);
}

void cGUIObjPolygon::updateDrawable() {
  setDrawable(mColor[0].a || mColor[1].a || mColor[2].a || mColor[3].a);
}

void cGUIObjPolygon::setCorners(const KxColor& c, u32 mask) {
  // The mask must have at least one of its low four bits set, or this search finds no corner. Mask
  // 12, for example, gives first = 2, the left-bottom corner.
  u32 first = 0;
  while (!(mask & (1u << first))) ++first;
  if (mColor[first] == c) return;
  for (u32 i = 0; i < 4; ++i)
    if (mask & (1u << i)) mColor[i] = c;
  updateDrawable();
  invalidateDrawData();
}

void cGUIObjPolygon::setVertexColor(const KxColor& c) { setCorners(c, 15); }

void cGUIObjPolygon::setVertexAlpha(u8 alpha) {
  if (mColor[0].a == alpha) return;
  for (KxColor& c : mColor) c.a = alpha;
  updateDrawable();
  invalidateDrawData();
}

void cGUIObjPolygon::setVertexRGB(const KxColor& c) {
  if (mColor[0].r == c.r && mColor[0].g == c.g && mColor[0].b == c.b) return;
  // Each corner keeps its own alpha, so a fade across the quad survives a change of colour.
  for (KxColor& k : mColor) k = KxColor(c.r, c.g, c.b, k.a);
  updateDrawable();
  invalidateDrawData();
}

void cGUIObjPolygon::setSize(const KxFloat2& size) {
  if (size == mSize) return;
  mSize = size;
  invalidateDrawData();
}

void cGUIObjPolygon::setReverseClockwise(bool on) {
  if (on == isReverseClockwise()) return;
  mWord2 = on ? mWord2 | (1u << 12) : mWord2 & ~(1u << 12);
  invalidateDrawData();
}

// Sets one write bit for each of up to three buffers. A single bit would not do: the copies are
// refreshed one at a time, each when its buffer becomes the current one.
void cGUIObjPolygon::markOutOfDate(sGUI::BufferBlock& block) {
  const sGUI* gui = sGUI::get();
  if (gui && block.isAllocated()) block.mWord |= (gui->getAllBuffersMask() & 7) << sGUI::BufferBlock::WRITE_SHIFT;
}

bool cGUIObjPolygon::needsWrite(const sGUI::BufferBlock& block) {
  const sGUI* gui = sGUI::get();
  return gui && block.needsWrite(gui->getCurrentBufferBit());
}

void cGUIObjPolygon::invalidateDrawData() { markOutOfDate(mVertexRange); }

void cGUIObjPolygon::releaseDrawData() {
  if (sGUI* gui = sGUI::get()) gui->freeVertices(&mVertexRange);
}

KxAABB cGUIObjPolygon::getBounds() const {
  KxVector3 c[4];
  getCorners(c, mSize.v[0], mSize.v[1], 1.0f);
  return boxOf(c);
}

void cGUIObjPolygon::applyMask(nGUI::Draw* draw) const {
  if (draw && isMask()) draw->applyMask();
}

// Must come before draw(): the quad drawn next forms the mask, draw() ends by applying it, and
// drawEnd() closes it. All three steps test isMask(), so the mask type must not change between
// them.
void cGUIObjPolygon::drawBegin(nGUI::Draw* draw) {
  if (draw && isMask()) draw->beginMask(getMaskType());
}

void cGUIObjPolygon::drawEnd(nGUI::Draw* draw) {
  if (draw && isMask()) draw->endMask();
}

void cGUIObjPolygon::setMatrixConstants(nGUI::Draw* draw) const {
  if (!is3D()) return draw->setMatrix(mWorldMatrix);
  // In 3D the unit's world matrix is combined here and written straight to the shader constants,
  // while a 2D object leaves its matrix to the draw context.
  const KxMatrix m = mWorldMatrix * draw->getWorldMatrix();
  const f32 info[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  sScene::writeConstants(draw->getDraw(), SHADER_HANDLE_HOLDER<Sites, 0>::get("CBGUIMatrix"),
                         {{SHADER_HANDLE_HOLDER<Sites, 1>::getMember("fGUIMatrix"), &m.m[0][0], 4},
                          {SHADER_HANDLE_HOLDER<Sites, 2>::getMember("fGUIScreenInfo"), info, 1}});
}

// Vertices go out in strip order: left-top, right-top, left-bottom, right-bottom. Reverse swaps
// each left-right pair as whole vertices, so positions keep their colours and texture coordinates
// and only the winding changes.
void cGUIObjPolygon::writeQuad(u8* at, const KxRectF& r, const f32 uv[4]) const {
  const f32 none[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  if (!uv) uv = none;
  const Vertex lt{r.left, r.top, 0.0f, mColor[0], uv[0], uv[1]};
  const Vertex rt{r.right, r.top, 0.0f, mColor[1], uv[2], uv[1]};
  const Vertex lb{r.left, r.bottom, 0.0f, mColor[2], uv[0], uv[3]};
  const Vertex rb{r.right, r.bottom, 0.0f, mColor[3], uv[2], uv[3]};
  const Vertex quad[4] = {lt, rt, lb, rb}, reversed[4] = {rt, lt, rb, lb};
  std::memcpy(at, isReverseClockwise() ? reversed : quad, sizeof quad);
}

void cGUIObjPolygon::draw(nGUI::Draw* draw) {
  sGUI* gui = sGUI::get();
  cDraw* d = draw ? draw->getDraw() : nullptr;
  if (gui && d && (mVertexRange.isAllocated() || gui->allocVertices(&mVertexRange, 4 * VERTEX_SIZE))) {
    setMatrixConstants(draw);
    draw->setBlendState(getBlendState());
    draw->setTechnique(0);
    if (needsWrite(mVertexRange))
      if (u8* base = gui->getVertexWritePointer()) {
        writeQuad(base + mVertexRange.mOffset, getAnchorRect(mSize.v[0], mSize.v[1]), nullptr);
        // Reached only after a real write. Without a write pointer the mark stays set, and a later
        // draw tries again.
        mVertexRange.markWritten(gui->getCurrentBufferBit());
      }
    d->setVertexBuffer(gui->getVertexBuffer(), mVertexRange.mOffset);
    if (d->beginDraw()) d->draw(4, 0);
    d->endDraw();
  }
  // Outside the condition above, so a mask begun in drawBegin() is applied even when no vertex
  // block could be had.
  applyMask(draw);
}

// In 2D the rectangle is taken to the point through the world matrix; in 3D the ray is taken into
// the object's space, where the rectangle lies flat at z = 0.
bool cGUIObjPolygon::hitRect(const KxRectF& rect, const KxVector2& point, const KxRay* ray, f32 scale) const {
  if (!is3D()) {
    KxVector3 c[4];
    cornersOf(mWorldMatrix, grown(rect, scale), c);
    return isInsideQuad(c, 4, point);
  }
  if (!ray) return false;
  KxMatrix inv;
  inv.inverse(mWorldMatrix);
  const KxVector3 from = inv.transformCoord(ray->from);
  const KxVector3& d = ray->dir;
  // A direction takes only the matrix's 3x3 part, as the translation must not move it.
  KxVector3 dir(d.x * inv.m[0][0] + d.y * inv.m[1][0] + d.z * inv.m[2][0],
                d.x * inv.m[0][1] + d.y * inv.m[1][1] + d.z * inv.m[2][1],
                d.x * inv.m[0][2] + d.y * inv.m[1][2] + d.z * inv.m[2][2]);
  const f32 len = std::sqrt(dir.x * dir.x + dir.y * dir.y + dir.z * dir.z);
  // A zero direction is left as it is, and the slope test below then rejects it.
  if (len > 0.0f) dir = dir * (1.0f / len);
  if (dir.z > -kTiny && dir.z < kTiny) return false;
  // Solves from.z + t * dir.z = 0: with from.z = 10 and dir.z = -0.5, t is 20, and x is from.x +
  // 20 * dir.x.
  const f32 t = -from.z / dir.z;
  const f32 x = from.x + t * dir.x, y = from.y + t * dir.y;
  const KxRectF r = grown(ordered(rect), scale);
  return x >= r.left && x <= r.right && y >= r.top && y <= r.bottom;
}

bool cGUIObjPolygon::hitTest(const KxVector2& point, const KxRay* ray, f32 scale) {
  return hitRect(getAnchorRect(mSize.v[0], mSize.v[1]), point, ray, scale);
}

// ------------------------------------------------------------------ cGUIObjTexture

cGUIObjTexture::~cGUIObjTexture() {
  if (sGUI* gui = sGUI::get()) gui->freeIndices(&mIndexRange);
}

void cGUIObjTexture::registerProperties(KxPropertyList* list) {
  cGUIObjPolygon::registerProperties(list);
  using T = cGUIObjTexture;
  list->addAccessor<KX_PROP_U32>("SamplerState", this, &T::getSamplerState, &T::setSamplerState);
  list->addAccessor<KX_PROP_U32>("Tiling", this, &T::getTiling, &T::setTiling, getTableFlags("Tiling"));
  list->addAccessor<KX_PROP_U32>("Texture", this, &T::getTextureId, &T::setTextureId);
  list->addAccessor<KX_PROP_FLOAT4>("mTextureRect", this, &T::getTextureRect, &T::setTextureRect,
                                    getTableFlags("mTextureRect"));
}

void cGUIObjTexture::releaseDrawData() {
  cGUIObjPolygon::releaseDrawData();
  if (sGUI* gui = sGUI::get()) gui->freeIndices(&mIndexRange);
}

void cGUIObjTexture::invalidateDrawData() {
  markOutOfDate(mVertexRange);
  markOutOfDate(mIndexRange);
}

void cGUIObjTexture::setSamplerState(u32 v) {
  if ((v & 0xf) == getSamplerState()) return;
  // The vertices depend on this state, since insetRect moves the edges for states 0 and 1 only;
  // hence the rewrite.
  mWord3 = (mWord3 & ~0xfu) | (v & 0xf);
  invalidateDrawData();
}

void cGUIObjTexture::setTiling(u32 v) {
  // The two-bit field could hold 3, but only 0 to 2 are accepted.
  if (v > 2 || v == getTiling()) return;
  mWord3 = (mWord3 & ~0x30u) | (v << 4);
  // A block sized for one quad does not fit a grid. Going back to 0 may keep the blocks, since a
  // grid's vertex block has room for at least the four vertices of a stretched quad.
  if (v != 0) releaseDrawData();
  invalidateDrawData();
}

void cGUIObjTexture::setTextureId(u32 id) {
  // Ids are looked up in the resource, so without one the object ends up with no texture, whatever
  // id was passed.
  if (!mpResource) {
    mTextureId = -1;
    mpTextureEntry = nullptr;
    return;
  }
  if (s32(id) == mTextureId) return;
  mTextureId = s32(id);
  const nGUI::TextureInfo* e = mpResource->getTexture(id);
  mpTextureEntry = e && (e->mpTexture || e->mpDrawTexture) ? e : nullptr;
}

void cGUIObjTexture::setTextureRect(const KxFloat4& rect) {
  if (rect == mTextureRect) return;
  mTextureRect = rect;
  // In tiles, the rectangle's extent is the tile size, so a new one can change the count and with
  // it the block sizes.
  if (getTiling()) releaseDrawData();
  invalidateDrawData();
}

void cGUIObjTexture::setSize(const KxFloat2& size) {
  if (size == mSize) return;
  mSize = size;
  if (getTiling()) releaseDrawData();
  invalidateDrawData();
}

// Asked at each draw, because setTextureId checks only that the entry has a texture object, not
// that getTexture() returns something.
bool cGUIObjTexture::isTextureUsable() const {
  const nGUI::TextureInfo* e = mpTextureEntry;
  return e && ((e->mpTexture && e->mpTexture->getTexture()) || e->mpDrawTexture);
}

void cGUIObjTexture::insetRect(f32 uv[4]) const {
  std::memcpy(uv, mTextureRect.v, 4 * sizeof(f32));
  if (getSamplerState() > 1) return;
  // The sign follows the rectangle's direction, so a mirrored one shrinks too: 0 to 32 becomes 0.5
  // to 31.5, and 32 to 0 becomes 31.5 to 0.5.
  const f32 hu = uv[0] > uv[2] ? -0.5f : 0.5f, hv = uv[1] > uv[3] ? -0.5f : 0.5f;
  uv[0] += hu, uv[2] -= hu, uv[1] += hv, uv[3] -= hv;
}

void cGUIObjTexture::draw(nGUI::Draw* draw) {
  cDraw* d = draw ? draw->getDraw() : nullptr;
  if (isTextureUsable() && d && sGUI::get()) {
    setMatrixConstants(draw);
    draw->setBlendState(getBlendState());
    draw->setSamplerState(getSamplerState());
    draw->setTechnique(1);
    draw->setTextureEntry(mpTextureEntry);
    if (getTiling() == 0) drawStretched(draw);
    else drawTiled(draw);
  }
  applyMask(draw);
}

void cGUIObjTexture::drawStretched(nGUI::Draw* draw) {
  sGUI* gui = sGUI::get();
  cDraw* d = draw->getDraw();
  if (!mVertexRange.isAllocated() && !gui->allocVertices(&mVertexRange, 4 * VERTEX_SIZE)) return;
  if (needsWrite(mVertexRange))
    if (u8* base = gui->getVertexWritePointer()) {
      f32 uv[4];
      insetRect(uv);
      writeQuad(base + mVertexRange.mOffset, getAnchorRect(mSize.v[0], mSize.v[1]), uv);
      mVertexRange.markWritten(gui->getCurrentBufferBit());
    }
  d->setVertexBuffer(gui->getVertexBuffer(), mVertexRange.mOffset);
  if (d->beginDraw()) d->draw(4, 0);
  d->endDraw();
}

u32 cGUIObjTexture::countTiles(f32 gx, f32 gy, u32* columns, u32* rows) const {
  // Counted in 64 bits from bounded floats: a huge or non-finite size gives no tiles.
  auto count = [](f32 extent, f32 g) -> u64 {
    const f32 f = std::fabs(extent) / g;
    // Written as a negated less-than so that NaN lands here too. The value returned is one over
    // the limit, so the product with any nonzero count is refused below.
    if (!(f < f32(MAX_TILES) + 1.0f)) return u64(MAX_TILES) + 1;
    u64 n = u64(f);
    // A cut-off last tile counts as a whole one: 100 over tiles of 32 is 3.125, so 4.
    if (f - f32(n) > kTiny) ++n;
    return n;
  };
  const u64 m = count(mSize.v[0], gx), n = count(mSize.v[1], gy);
  const u64 tiles = m * n;
  if (tiles > MAX_TILES) return 0;
  if (columns) *columns = u32(m);
  if (rows) *rows = u32(n);
  return u32(tiles);
}

void cGUIObjTexture::drawTiled(nGUI::Draw* draw) {
  sGUI* gui = sGUI::get();
  cDraw* d = draw->getDraw();
  if (mFlags & FLAG_MATRIX_CHANGED) releaseDrawData();  // the tile count may change
  const f32* rect = mTextureRect.v;
  // At least one unit per tile, so an empty texture rectangle cannot cause a division by zero.
  f32 gx = std::fmax(std::fabs(rect[2] - rect[0]), 1.0f), gy = std::fmax(std::fabs(rect[3] - rect[1]), 1.0f);
  if (getTiling() == 2) {
    const KxVector2 s = adjustScale(cGUIObject::getResolutionAdjust());
    // Mode 2 cancels the object's own scale but keeps the resolution scale. With a row length of 2
    // and s.x = 1, a 32-unit tile becomes 16 local units, which the matrix draws as 32 again.
    const f32 wx = rowLength(mWorldMatrix, 0) / s.x, wy = rowLength(mWorldMatrix, 1) / s.y;
    gx /= wx > kTiny ? wx : kTiny;
    gy /= wy > kTiny ? wy : kTiny;
  }
  u32 columns = 0, rows = 0;
  const u32 tiles = countTiles(gx, gy, &columns, &rows);
  if (tiles == 0) return;  // 6 x 0 - 2 indices would wrap
  // Each tile takes four indices of two bytes, plus two that join it to the tile before; the first
  // has none to join. Three tiles need 4 + 6 + 6 = 16 indices, or 3 * 12 - 4 = 32 bytes.
  const u32 vertexBytes = tiles * 4 * VERTEX_SIZE, indexBytes = tiles * 12 - 4;
  // Ranges of another tile count (set elsewhere) are never written past.
  if (mVertexRange.isAllocated() != mIndexRange.isAllocated() ||
      (mVertexRange.isAllocated() && (mVertexRange.getSize() != vertexBytes || mIndexRange.getSize() != indexBytes)))
    releaseDrawData();
  if (!mVertexRange.isAllocated()) {
    if (!gui->allocVertices(&mVertexRange, vertexBytes)) return;
    if (!gui->allocIndices(&mIndexRange, indexBytes)) {
      // The blocks are held as a pair or not at all, so the next draw starts again from nothing.
      gui->freeVertices(&mVertexRange);
      return;
    }
  }
  if (needsWrite(mVertexRange) || needsWrite(mIndexRange)) {
    u8* vbase = gui->getVertexWritePointer();
    u8* ibase = gui->getIndexWritePointer();
    if (vbase && ibase) {
      // Edges are put in ascending order because the loops step by positive tile sizes and cut at
      // the right and bottom.
      const KxRectF r = ordered(getAnchorRect(mSize.v[0], mSize.v[1]));
      f32 uv[4];
      insetRect(uv);
      u8* v = vbase + mVertexRange.mOffset;
      auto limit = [](f32 value, f32 end, f32 start) { return end >= start ? std::fmin(value, end) : std::fmax(value, end); };
      // Column by column, each top to bottom.
      for (u32 i = 0; i < columns; ++i) {
        const f32 x0 = r.left + f32(i) * gx, x1 = std::fmin(x0 + gx, r.right);
        for (u32 j = 0; j < rows; ++j) {
          const f32 y0 = r.top + f32(j) * gy, y1 = std::fmin(y0 + gy, r.bottom);
          // A cut tile shows the same share of the texture: the last of four 32-wide tiles over
          // 100 runs from 96 to 100, so it takes 4 / 32 of the width. The limit stops rounding
          // from passing the far edge, in either direction.
          const f32 tuv[4] = {uv[0], uv[1], limit(uv[0] + (uv[2] - uv[0]) * ((x1 - x0) / gx), uv[2], uv[0]),
                              limit(uv[1] + (uv[3] - uv[1]) * ((y1 - y0) / gy), uv[3], uv[1])};
          writeQuad(v + (u64(i) * rows + j) * 4 * VERTEX_SIZE, {x0, y0, x1, y1}, tuv);
        }
      }
      auto* idx = reinterpret_cast<u16*>(ibase + mIndexRange.mOffset);
      u32 n = 0;
      for (u32 t = 0; t < tiles; ++t) {
        const u16 b = u16(4 * t);
        if (t) {
          // Repeating the previous tile's last vertex and this tile's first makes triangles of no
          // area, so one strip covers separate tiles. Tile 1 adds 3, 4, 4, 5, 6, 7; its own
          // vertices start at the even position 6, which keeps the winding the same for every
          // tile.
          idx[n++] = u16(b - 1);
          idx[n++] = b;
        }
        for (u16 c = 0; c < 4; ++c) idx[n++] = u16(b + c);
      }
      mVertexRange.markWritten(gui->getCurrentBufferBit());
      mIndexRange.markWritten(gui->getCurrentBufferBit());
    }
  }
  d->setVertexBuffer(gui->getVertexBuffer(), mVertexRange.mOffset);
  d->setIndexBuffer(gui->getIndexBuffer());
  // Both index values are in 16-bit units, hence the halving. The indices of each object count
  // from 0, which works because the vertex buffer is bound at the object's own offset.
  if (d->beginDraw()) d->drawIndexed(mIndexRange.getSize() / 2, mIndexRange.mOffset / 2, 0);
  d->endDraw();
}

// ------------------------------------------------------------------ cGUIObjTextureSet

u16 cGUIObjTextureSet::getTableFlags(const char* name) const {
  // These names get the no-table flag through the base classes' registration, which calls this
  // override.
  for (const char* n : {"ControlPoint", "Size", "Reverse", "mTextureRect", "Tiling"})
    if (std::strcmp(n, name) == 0) return KX_PROP_NO_TABLE;
  return 0;
}

void cGUIObjTextureSet::registerProperties(KxPropertyList* list) { cGUIObjTexture::registerProperties(list); }

void cGUIObjTextureSet::setExtraData(const void* extra, u32 bytes) {
  if (!mpResource) return;
  // Everything is cleared first, so data refused below leaves a set that draws nothing and is
  // never hit.
  mRectCount = 0;
  mFirstVertex = 0;
  mpRects = nullptr;
  mpVertexBuffer = nullptr;
  if (!extra || bytes < 8) return;
  u32 words[2];
  std::memcpy(words, extra, sizeof words);
  const u64 count = words[0], first = words[1];
  mFirstVertex = words[1];
  if (count == 0) return;
  // The rectangles inside the extra pool, the vertices inside the layout's vertex data.
  const bool rectsFit = 8 + count * 16 <= bytes;
  // The vertices are one strip with two joining vertices between quads: 3 rectangles from first
  // vertex 10 end at 10 + 18 - 2 = 26, or 624 bytes. Both values are 64-bit, so a huge count
  // cannot wrap and pass.
  const bool verticesFit = (first + 6 * count - 2) * VERTEX_SIZE <= mpResource->getVertexDataSize();
  if (!rectsFit || !verticesFit) return;
  mRectCount = u32(count);
  // Only the pointer is kept, so the extra data must outlive its use by this object.
  mpRects = static_cast<const u8*>(extra) + 8;
  mpVertexBuffer = mpResource->getVertexBuffer();
}

KxRectF cGUIObjTextureSet::getRectangle(u32 i) const {
  KxRectF r;
  // Copied bytewise, because the pool's bytes need not be aligned for floats.
  if (i < mRectCount) std::memcpy(&r, mpRects + u64(i) * 16, sizeof r);
  return r;
}

KxAABB cGUIObjTextureSet::getBounds() const {
  KxAABB box{};
  for (u32 i = 0; i < mRectCount; ++i) {
    KxRectF r = ordered(getRectangle(i));
    // The stored y runs down, while in 3D it runs up. Top and bottom may change order here, which
    // does not matter to boxOf.
    if (is3D()) r.top = -r.top, r.bottom = -r.bottom;
    KxVector3 c[4];
    cornersOf(mWorldMatrix, r, c);
    const KxAABB b = boxOf(c);
    if (i == 0) {
      box = b;
    } else {
      box.minpos = {std::fmin(box.minpos.x, b.minpos.x), std::fmin(box.minpos.y, b.minpos.y),
                    std::fmin(box.minpos.z, b.minpos.z)};
      box.maxpos = {std::fmax(box.maxpos.x, b.maxpos.x), std::fmax(box.maxpos.y, b.maxpos.y),
                    std::fmax(box.maxpos.z, b.maxpos.z)};
    }
  }
  return box;
}

bool cGUIObjTextureSet::hitTest(const KxVector2& point, const KxRay* ray, f32 scale) {
  for (u32 i = 0; i < mRectCount; ++i) {
    KxRectF r = getRectangle(i);
    if (is3D()) {
      r = ordered(r);
      // Stored y from 10 to 30 becomes -10 to -30, which hitRect puts back in ascending order.
      r.top = -r.top, r.bottom = -r.bottom;
    }
    if (hitRect(r, point, ray, scale)) return true;
  }
  return false;
}

void cGUIObjTextureSet::draw(nGUI::Draw* draw) {
  cDraw* d = draw ? draw->getDraw() : nullptr;
  if (isTextureUsable() && mpVertexBuffer && mRectCount && d) {
    setMatrixConstants(draw);
    draw->setTechnique(1);
    draw->setTextureEntry(mpTextureEntry);
    draw->setBlendState(getBlendState());
    draw->setSamplerState(getSamplerState());
    // The layout's vertices are not rewritten per object, so the colour goes in as a static one,
    // taken from the first corner alone. It is switched off again after the draw so that it does
    // not carry over.
    draw->setStaticColor(mColor[0], true);
    d->setVertexBuffer(mpVertexBuffer, 0);
    // The same 6n - 2 count that setExtraData checked against the size of the vertex data.
    if (d->beginDraw()) d->draw(6 * mRectCount - 2, mFirstVertex);
    d->endDraw();
    d->setVertexBuffer(nullptr, 0);
    draw->setStaticColor(mColor[0], false);
  }
  applyMask(draw);
}
