/*
 * Builds the extra glyph passes of a GUI message and sets up their shader state. For each pass,
 * countVertices first sizes a draw batch, drawGlyph then writes and counts the copies of each
 * glyph, and writeIndices last joins the counted quads into one strip. All three rely on
 * getCopyNum, so its result must stay the same throughout a pass. Per-line filters also store
 * values in a line element through setupLine, and setLineConstants later uploads them.
 */
#include "engine/gui/cGUIFontFilter.h"

#include <cstring>

#include "engine/core/KxPropertyList.h"
#include "engine/gui/nGUIDraw.h"
#include "engine/gui/nGUITextDrawContext.h"
#include "engine/render/cDraw.h"
#include "engine/render/rTexture.h"
#include "engine/render/sScene.h"
#include "engine/render/sShader.h"

// Flag 1 and no factory: only the concrete filters are ever made.
KxDTI cGUIFontFilter::DTI("cGUIFontFilter", &KxObject::DTI, sizeof(cGUIFontFilter), 0, KX_DTI_ABSTRACT, 0,
                          nullptr);
KX_DEFINE_DTI(cGUIFontFilterShadow, cGUIFontFilter, 0);
KX_DEFINE_DTI(cGUIFontFilterBorder, cGUIFontFilter, 0);
KX_DEFINE_DTI(cGUIFontFilterShading, cGUIFontFilter, 0);
KX_DEFINE_DTI(cGUIFontFilterGradationOverlay, cGUIFontFilter, 0);
KX_DEFINE_DTI(cGUIFontFilterTextureBlend, cGUIFontFilter, 0);

using nGUI::MessageElement;
using nGUI::TextDrawContext;

namespace {

// Tag type that, paired with a number, gives each shader name below its own holder instance. Two
// different names must not share a number.
struct Sites {};

// The slot owns one reference to its texture. The new texture is referenced before the old one is
// released, and passing null just drops the held reference.
void holdTexture(rTexture*& slot, rTexture* next) {
  if (next == slot) return;
  if (next) next->addRef();
  if (slot) slot->release();
  slot = next;
}

void bindBlendMap(nGUI::Draw* draw, rTexture* texture, u32 handle) {
  cDraw* d = draw ? draw->getDraw() : nullptr;
  if (d && texture && handle) d->setTexture(handle, texture->getTexture());
}

bool is3D(const nGUI::Draw* draw) { return draw && (draw->getFlags() & nGUI::Draw::FLAG_3D); }

// One copy at the glyph's place in the text colour (the icon colour for icons).
void drawPlainCopy(cGUIFontFilter* filter, MessageElement* batch, TextDrawContext* c, const MessageElement* e) {
  (void)filter;
  const MessageElement::Char& g = e->payload.glyph;
  const KxColor& colour = e->getKind() == nGUI::ELEMENT_ICON ? c->iconColor : c->textColor;
  c->writeQuad(batch, 0, e, g.x, g.y, g.x + g.imageWidth, g.y + g.imageHeight, f32(c->layer), colour);
}

}  // namespace

// ------------------------------------------------------------------ cGUIFontFilter

void cGUIFontFilter::registerProperties(KxPropertyList* list) { registerFilterProperties(list); }

void cGUIFontFilter::setCapacities(MessageElement* batch, u32 copies) {
  if (!batch || batch->getKind() != nGUI::ELEMENT_DRAW_BATCH) return;
  MessageElement::DrawBatch& b = batch->payload.batch;
  // Widened before multiplying, so that a large product cannot wrap and slip past the limit below.
  // 10922 quads need 65530 indices and fit, while 10923 need 65536 and do not.
  const u64 quads = u64(b.quadCapacity) * copies;
  // The 16-bit capacities cannot name more; a batch that large draws nothing.
  if (!quads || quads * 6 - 2 > 0xffff) {
    b.vertexCapacity = 0;
    b.indexCapacity = 0;
    return;
  }
  b.vertexCapacity = u16(quads * 4);
  b.indexCapacity = u16(quads * 6 - 2);
}

void cGUIFontFilter::countVertices(MessageElement* batch) { setCapacities(batch, getCopyNum()); }

// Two quads from vertex 0 give 0 1 2 3, 3 4, 4 5 6 7, which is 2 * 6 - 2 = 10 indices. The
// repeated indices form triangles of no area, and as each later quad starts six indices after the
// last, all quads keep the same winding.
void cGUIFontFilter::writeStrip(TextDrawContext* c, MessageElement* batch, u32 quads) {
  if (!c || !batch || !c->indexWrite || !c->indexRange) return;
  MessageElement::DrawBatch& b = batch->payload.batch;
  // Cleared before the checks that follow, so a strip they reject leaves the batch with no indices
  // instead of an old count.
  b.indexCount = 0;
  if (!quads) return;
  const u64 count = u64(quads) * 6 - 2;
  // The strip must fit both the batch's own share and the whole index range. The range is measured
  // in bytes, hence the factor of 2 for 16-bit indices.
  if (count > b.indexCapacity || (u64(b.indexStart) + count) * 2 > c->indexRange->getSize()) return;
  u16* out = reinterpret_cast<u16*>(c->indexWrite) + b.indexStart;
  const u32 v0 = b.getVertexStart();
  u32 n = 0;
  u16 strip[6];
  for (u32 q = 0; q < quads; ++q) {
    const u32 v = v0 + 4 * q;
    u32 k = 0;
    if (q) strip[k++] = u16(v - 1), strip[k++] = u16(v);
    for (u32 i = 0; i < 4; ++i) strip[k++] = u16(v + i);
    std::memcpy(out + n, strip, k * sizeof(u16));
    n += k;
  }
  b.indexCount = u16(n);
}

// quadsWritten counts glyphs here, not copies, so it is multiplied by the copy number: 3 glyphs
// with 4 copies give 12 quads and 70 indices.
void cGUIFontFilter::writeIndices(TextDrawContext* c, MessageElement* batch) {
  if (!batch || batch->getKind() != nGUI::ELEMENT_DRAW_BATCH) return;
  writeStrip(c, batch, u32(batch->payload.batch.quadsWritten) * getCopyNum());
}

// Room is checked for all copies at once, so a glyph is refused whole rather than started and cut
// short. A batch that setCapacities gave zero vertices refuses every glyph.
MessageElement* cGUIFontFilter::takeBatch(TextDrawContext* c, const MessageElement* glyph) const {
  MessageElement* batch = c ? c->findBatch(glyph) : nullptr;
  if (!batch) return nullptr;
  const u32 copies = getCopyNum();
  const MessageElement::DrawBatch& b = batch->payload.batch;
  if (!copies || u32(b.verticesWritten) + 4 * copies > b.vertexCapacity) return nullptr;
  return batch;
}

// Call once per glyph, after its last copy is written. The vertex count is recomputed from the
// glyph count, so the two cannot drift apart: with 8 copies, the third glyph brings it to 96.
void cGUIFontFilter::countGlyph(MessageElement* batch) const {
  MessageElement::DrawBatch& b = batch->payload.batch;
  ++b.quadsWritten;
  b.verticesWritten = u16(4 * getCopyNum() * b.quadsWritten);
}

KxColor cGUIFontFilter::fadedColor(const KxColor& colour, const TextDrawContext* c, const MessageElement* glyph) {
  const u8 a = glyph->getKind() == nGUI::ELEMENT_ICON ? c->iconColor.a : c->textColor.a;
  // Dividing by 255 keeps full alpha full: 255 with 255 stays 255, and 200 with 128 gives 100.
  return KxColor(colour.r, colour.g, colour.b, u8(u32(colour.a) * a / 255));
}

// ------------------------------------------------------------------ shadow

cGUIFontFilterShadow::cGUIFontFilterShadow() { updateOffsets(); }

void cGUIFontFilterShadow::registerFilterProperties(KxPropertyList* list) {
  using S = cGUIFontFilterShadow;
  // The order of these calls is the order in which values are read, so reordering them would hand
  // values to the wrong parameters.
  list->addAccessor<KX_PROP_U32>("Distance", this, &S::getDistance, &S::setDistance);
  list->addAccessor<KX_PROP_U32>("Rotation", this, &S::getRotation, &S::setRotation);
  list->addAccessor<KX_PROP_COLOR>("Color", this, &S::getColor, &S::setColor);
}

// Distance takes the low 12 bits of mWord and rotation the next 10. Larger values wrap, so 4097 is
// stored as 1. drawGlyph reads only the cached offsets, so both setters must refresh them.
void cGUIFontFilterShadow::setDistance(u32 v) {
  mWord = (mWord & ~0xfffu) | (v & 0xfff);
  updateOffsets();
}

void cGUIFontFilterShadow::setRotation(u32 v) {
  mWord = (mWord & ~(0x3ffu << 12)) | ((v & 0x3ff) << 12);
  updateOffsets();
}

void cGUIFontFilterShadow::updateOffsets() {
  // 4,096 table steps to 360 degrees.
  const u32 index = u32(s32(f32(getRotation()) * 11.377778f));
  const f32 d = f32(getDistance());
  // Adding 1024 steps, a quarter turn, makes the sine table give the cosine. The mask wraps large
  // angles, since rotation 1023 gives index 11639. The default distance 5 at 45 degrees gives
  // about 3.54 on both axes.
  mOffset[0] = gKxSinTable[(index + 1024) & (KX_SIN_TABLE_SIZE - 1)] * d;
  mOffset[1] = gKxSinTable[index & (KX_SIN_TABLE_SIZE - 1)] * d;
}

void cGUIFontFilterShadow::drawGlyph(TextDrawContext* c, MessageElement* e) {
  MessageElement* batch = takeBatch(c, e);
  if (!batch) return;
  const MessageElement::Char& g = e->payload.glyph;
  // The cached offsets are unscaled, so the context's scale is applied for each glyph.
  const f32 x = g.x + c->scaleX() * mOffset[0], y = g.y + c->scaleY() * mOffset[1];
  if (c->writeQuad(batch, 0, e, x, y, x + g.imageWidth, y + g.imageHeight, f32(c->layer), fadedColor(mColor, c, e)))
    countGlyph(batch);
}

// ------------------------------------------------------------------ border

void cGUIFontFilterBorder::registerFilterProperties(KxPropertyList* list) {
  using B = cGUIFontFilterBorder;
  list->addAccessor<KX_PROP_U32>("Type", this, &B::getType, &B::setType);
  list->addAccessor<KX_PROP_S32>("Distance", this, &B::getDistance, &B::setDistance);
  list->addAccessor<KX_PROP_COLOR>("Color", this, &B::getColor, &B::setColor);
}

// Must match the number of rectangles drawGlyph builds for the same type. Zero for an unlisted
// type makes setCapacities give the batch no room and takeBatch refuse the glyph.
u32 cGUIFontFilterBorder::getCopyNum() const {
  switch (getType()) {
    case TYPE_STRETCH:
    case TYPE_DIAGONAL: return 4;
    case TYPE_EIGHT:
    case TYPE_ROUND: return 8;
    default: return 0;
  }
}

void cGUIFontFilterBorder::drawGlyph(TextDrawContext* c, MessageElement* e) {
  MessageElement* batch = takeBatch(c, e);
  if (!batch) return;
  const MessageElement::Char& g = e->payload.glyph;
  const f32 x = g.x, y = g.y, w = g.imageWidth, h = g.imageHeight;
  const f32 dx = c->scaleX() * f32(getDistance()), dy = c->scaleY() * f32(getDistance());
  const KxColor colour = fadedColor(mColor, c, e);
  struct Rect {
    f32 x0, y0, x1, y1;
  };
  // Eight is the largest copy number; a type with more copies needs a larger array.
  Rect r[8];
  u32 n = 0;
  auto moved = [&](f32 ox, f32 oy) { r[n++] = {x + ox, y + oy, x + w + ox, y + h + oy}; };
  switch (getType()) {
    case TYPE_STRETCH:
      // Each copy keeps the glyph's edges on two sides and pushes the other two outwards. With x
      // 10, w 20 and dx 2, the first spans 8 to 30 and the second 10 to 32.
      r[n++] = {x - dx, y - dy, x + w, y + h};
      r[n++] = {x, y - dy, x + w + dx, y + h};
      r[n++] = {x - dx, y, x + w, y + h + dy};
      r[n++] = {x, y, x + w + dx, y + h + dy};
      break;
    case TYPE_DIAGONAL:
      moved(-dx, -dy), moved(dx, -dy), moved(-dx, dy), moved(dx, dy);
      break;
    case TYPE_EIGHT:
      moved(-dx, -dy), moved(dx, -dy), moved(-dx, dy), moved(dx, dy);
      moved(-dx, 0), moved(0, -dy), moved(0, dy), moved(dx, 0);
      break;
    case TYPE_ROUND: {
      // Entry 512 is the sine of 45 degrees, about 0.707, which puts the diagonal copies as far
      // out as the straight ones. At distance 10 they move 7.07 on each axis, where the eight-copy
      // type moves them the full 10.
      const f32 s = gKxSinTable[512];
      const f32 ex = dx * s, ey = dy * s;
      moved(-dx, 0), moved(-ex, -ey), moved(0, -dy), moved(ex, -ey);
      moved(dx, 0), moved(ex, ey), moved(0, dy), moved(-ex, ey);
      break;
    }
    default:
      return;
  }
  // Each copy gets a layer value one lower than the last. If a write fails, the return skips
  // countGlyph, so the glyph's earlier copies are not counted and get no indices.
  for (u32 i = 0; i < n; ++i)
    if (!c->writeQuad(batch, i, e, r[i].x0, r[i].y0, r[i].x1, r[i].y1, f32(c->layer) - f32(i), colour)) return;
  countGlyph(batch);
}

// ------------------------------------------------------------------ shading

void cGUIFontFilterShading::registerFilterProperties(KxPropertyList* list) {
  list->addAccessor<KX_PROP_COLOR>("Color", this, &cGUIFontFilterShading::getColor, &cGUIFontFilterShading::setColor);
}

// ------------------------------------------------------------------ textured filters

cGUIFontFilterTextured::~cGUIFontFilterTextured() { holdTexture(mpTexture, nullptr); }

void cGUIFontFilterTextured::setTexture(rTexture* texture) { holdTexture(mpTexture, texture); }
KxObject* cGUIFontFilterTextured::getTextureObject() const { return mpTexture; }
void cGUIFontFilterTextured::setTextureObject(KxObject* texture) { setTexture(kxCast<rTexture>(texture)); }

// Writes the glyph unmoved and in its own colour, because with a texture set this pass stands in
// for the main text.
void cGUIFontFilterTextured::drawGlyph(TextDrawContext* c, MessageElement* e) {
  MessageElement* batch = takeBatch(c, e);
  if (!batch) return;
  drawPlainCopy(this, batch, c, e);
  countGlyph(batch);
}

void cGUIFontFilterTextured::beginDraw(nGUI::Draw* draw) {
  bindBlendMap(draw, mpTexture, SHADER_HANDLE_HOLDER<Sites, 0>::get("tGUIBlendMap"));
}

// Puts back the plain texture technique, as this pass reports the blend one.
void cGUIFontFilterTextured::endDraw(nGUI::Draw* draw) {
  if (draw) draw->setTechnique(1);
}

// ------------------------------------------------------------------ gradation overlay

void cGUIFontFilterGradationOverlay::registerFilterProperties(KxPropertyList* list) {
  using G = cGUIFontFilterGradationOverlay;
  list->addAccessor<KX_PROP_CLASSREF>("Texture", this, &G::getTextureObject, &G::setTextureObject);
}

void cGUIFontFilterGradationOverlay::setupLine(TextDrawContext* c, MessageElement* d) {
  // Without a line, the element's values are left as they were.
  const MessageElement* line = d->payload.drawLine.line;
  if (!line) return;
  const f32 sg = c->is3D ? -1.0f : 1.0f;
  const f32 h = line->payload.line.height;
  f32* v = d->payload.drawLine.value;
  v[0] = 0.0f;
  v[1] = 0.0f;
  v[2] = sg * line->payload.line.y;
  // A zero, negative or tiny height yields 1, which avoids dividing by zero. A height of 20 yields
  // 0.05, negated in 3D as the line's y is.
  v[3] = sg * (h < 1.1920929e-7f ? 1.0f : 1.0f / h);
}

void cGUIFontFilterGradationOverlay::setLineConstants(nGUI::Draw* draw, MessageElement* d) {
  if (!draw || !draw->getDraw()) return;
  sScene::writeConstants(draw->getDraw(), SHADER_HANDLE_HOLDER<Sites, 1>::get("CBGUIFontFilter"),
                         {{SHADER_HANDLE_HOLDER<Sites, 2>::getMember("fGUIFF0"), d->payload.drawLine.value, 1}});
}

// ------------------------------------------------------------------ texture blend

void cGUIFontFilterTextureBlend::registerFilterProperties(KxPropertyList* list) {
  using T = cGUIFontFilterTextureBlend;
  list->addAccessor<KX_PROP_U32>("Type", this, &T::getType, &T::setType);
  list->addAccessor<KX_PROP_CLASSREF>("Texture", this, &T::getTextureObject, &T::setTextureObject);
}

void cGUIFontFilterTextureBlend::setupLine(TextDrawContext* c, MessageElement* d) {
  const MessageElement* line = d->payload.drawLine.line;
  f32* v = d->payload.drawLine.value;
  const f32 sg = c->is3D ? -1.0f : 1.0f;
  // A missing texture counts as size 0, which the tests below turn into a scale of 0 instead of a
  // division by zero.
  const u32 w = mpTexture ? mpTexture->getWidth() : 0, h = mpTexture ? mpTexture->getHeight() : 0;
  switch (getType()) {
    case 1:
      // Type 1 stores everything its upload needs: a 256 by 128 texture in 2D gives 1/256 and
      // 1/128.
      v[0] = 1.0f;
      v[1] = 1.0f;
      v[2] = w ? 1.0f / f32(w) : 0.0f;
      v[3] = h ? sg / f32(h) : 0.0f;
      break;
    case 0:
      // Type 0 stores only the signed line height and leaves the last two values alone; its
      // texture scale is worked out in setLineConstants.
      v[0] = 0.0f;
      v[1] = line ? sg * line->payload.line.height : 0.0f;
      break;
    default:
      break;
  }
}

// The type decides the layout, so it must not change between setupLine and this call. Type 0 sends
// the texture scale first and the stored line values second, type 1 sends the stored values first,
// and other types upload nothing.
void cGUIFontFilterTextureBlend::setLineConstants(nGUI::Draw* draw, MessageElement* d) {
  cDraw* dc = draw ? draw->getDraw() : nullptr;
  if (!dc) return;
  const u32 buffer = SHADER_HANDLE_HOLDER<Sites, 4>::get("CBGUIFontFilter");
  if (getType() == 0) {
    const u32 w = mpTexture ? mpTexture->getWidth() : 0, h = mpTexture ? mpTexture->getHeight() : 0;
    const f32 v0[4] = {2.0f, 2.0f, w ? 1.0f / f32(w) : 0.0f, h ? (is3D(draw) ? -1.0f : 1.0f) / f32(h) : 0.0f};
    sScene::writeConstants(dc, buffer,
                           {{SHADER_HANDLE_HOLDER<Sites, 5>::getMember("fGUIFF0"), v0, 1},
                            {SHADER_HANDLE_HOLDER<Sites, 6>::getMember("fGUIFF1"), d->payload.drawLine.value, 1}});
  } else if (getType() == 1) {
    sScene::writeConstants(dc, buffer,
                           {{SHADER_HANDLE_HOLDER<Sites, 7>::getMember("fGUIFF0"), d->payload.drawLine.value, 1}});
  }
}
