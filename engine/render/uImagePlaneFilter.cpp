/*
 * Draws two full-screen overlays, one quad each: a tinted texture that can be moved, scaled and
 * turned, and a gradient between four corner colours. The image plane draws itself only while the
 * filters are not combined; its setShaderParam, which draw also calls, sets the texture and
 * constants without drawing a quad. The gradient does not look at that setting and draws either
 * way. Both save the draw state before touching layer, priority or modes and restore it at the
 * end, and both follow the device orientation through filterDeviceRotation.
 */
#include "engine/render/uImagePlaneFilter.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "engine/core/KxPropertyList.h"
#include "engine/framework/sMain.h"
#include "engine/render/cDraw.h"
#include "engine/render/nDrawTexture.h"
#include "engine/render/rTexture.h"
#include "engine/render/sRender.h"
#include "engine/render/sShader.h"

KX_DEFINE_DTI(uImagePlaneFilter, uFilter, 0);
KX_DEFINE_DTI(uColorFilter, uFilter, 0);

namespace {
struct ImagePlaneSites {};
struct ColorFilterSites {};
// A holder keeps the first name it was asked for, so each name needs a site number of its own
// within its Sites type. A reused number would return the other name's handle.
template <class Sites, int Site>
u32 handle(const char* name) {
  return SHADER_HANDLE_HOLDER<Sites, Site>::get(name);
}
template <class Sites, int Site>
u32 member(const char* name) {
  return SHADER_HANDLE_HOLDER<Sites, Site>::getMember(name);
}
// The extra argument 1 keeps the holder of the pass apart from the holder of the set. A missing
// set or pass returns false with the draw context untouched, and the callers then skip the quad.
template <class Sites, int Site>
bool selectTechnique(cDraw* draw, const char* set, const char* pass) {
  const u32 h = handle<Sites, Site>(set);
  const s32 t = h ? SHADER_HANDLE_HOLDER<Sites, Site, 1>::get(h, pass) : -1;
  if (!h || t < 0) return false;
  draw->setTechnique(h, u32(t));
  return true;
}
// Uses up two site numbers, Site for the slot and Site + 1 for the state object: a caller that
// passes 5 must leave 6 free.
template <class Sites, int Site>
void pointSampler(cDraw* draw, const char* slot, const char* state) {
  const sShader* shader = sShader::get();
  const u32 s = handle<Sites, Site>(slot);
  if (!shader || !s) return;
  const sShader::Entry* entry = shader->getObject(handle<Sites, Site + 1>(state));
  draw->setSamplerStateFlags(s, entry ? entry->value : nullptr, 0);
}

constexpr KxMatrix kIdentity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

KxMatrix translation(f32 x, f32 y) {
  KxMatrix m = kIdentity;
  m.m[3][0] = x;
  m.m[3][1] = y;
  return m;
}
KxMatrix scale(f32 x, f32 y, f32 z = 1) {
  KxMatrix m = kIdentity;
  m.m[0][0] = x;
  m.m[1][1] = y;
  m.m[2][2] = z;
  return m;
}
// A scale or aspect of 0 collapses its axis onto the coordinate 0.5 instead of spreading
// infinities through the matrix.
f32 inverseOrZero(f32 v) { return v == 0.0f ? 0.0f : 1.0f / v; }

u32 deviceOrientation() {
  const sMain* main = sMain::get();
  return main ? main->getDeviceOrientation() : 1;
}
}  // namespace

// The entries near 1e-8 count as zero, so with row vectors 2 takes (x, y) to (y, -x), 3 to (-x,
// -y) and 4 to (-y, x). Other values keep the identity.
KxMatrix filterDeviceRotation(u32 orientation) {
  KxMatrix m = kIdentity;
  auto rows = [&](f32 a, f32 b, f32 c, f32 d) {
    m.m[0][0] = a;
    m.m[0][1] = b;
    m.m[1][0] = c;
    m.m[1][1] = d;
  };
  switch (orientation) {
    case 2: rows(1.1924881e-8f, -1, 1, 1.1924881e-8f); break;
    case 3: rows(-1, -8.742278e-8f, 8.742278e-8f, -1); break;
    case 4: rows(-4.371139e-8f, 1, -1, -4.371139e-8f); break;
    default: break;
  }
  return m;
}

// ------------------------------------------------------------------ image plane

uImagePlaneFilter::~uImagePlaneFilter() { setTexture(nullptr); }

void uImagePlaneFilter::registerProperties(KxPropertyList* list) {
  uFilter::registerProperties(list);
  list->addField<KX_PROP_VECTOR4>("mColor", this, &mColor);
  list->addField<KX_PROP_CLASSREF>("mpTexture", this, &mpTexture, KX_PROP_NO_SAVE);
  list->addField<KX_PROP_S32>("mBlendType", this, &mBlendType);
  list->addField<KX_PROP_FLOAT2>("mPos", this, &mPos);
  list->addField<KX_PROP_FLOAT2>("mScale", this, &mScale);
  list->addField<KX_PROP_F32>("mAngle", this, &mAngle);
}

void uImagePlaneFilter::setTexture(rTexture* texture) {
  if (texture == mpTexture) return;
  if (texture) texture->addRef();
  if (mpTexture) mpTexture->release();
  mpTexture = texture;
}

bool uImagePlaneFilter::isTextureReady() const {
  return mpTexture && mpTexture->getState() == cResource::STATE_LOADED && mpTexture->getKind() == 1 && mpTexture->getTexture();
}

// Maps screen to texture coordinates, so it is the inverse of the plane's placement: the position
// is subtracted and the scale divided. Centred and unturned with mScale 2, the coordinates 0 and 1
// become 0.25 and 0.75, so the middle half of the texture fills the screen at twice the size.
KxMatrix uImagePlaneFilter::getUVTransform() const {
  const nDraw::Texture* t = mpTexture ? mpTexture->getTexture() : nullptr;
  // Height over width keeps a turn from shearing the picture. It also puts both components of mPos
  // in units of the texture's width: for 512 x 256, r is 0.5 and an mPos y of 0.25 moves v by 0.25
  // / 0.5 = 0.5.
  const f32 r = t && t->getWidth() ? f32(t->getHeight()) / f32(t->getWidth()) : 1.0f;
  const f32 angle = mAngle * 0.017453294f;
  KxMatrix turn = kIdentity;
  turn.m[0][0] = std::cos(angle);
  turn.m[0][1] = std::sin(angle);
  turn.m[1][0] = -std::sin(angle);
  turn.m[1][1] = std::cos(angle);
  // About the screen centre, in square texel units.
  return translation(-0.5f, -0.5f) * scale(1, r) * turn * filterDeviceRotation(deviceOrientation()) *
         translation(-mPos.v[0], -mPos.v[1]) * scale(inverseOrZero(mScale.v[0]), inverseOrZero(mScale.v[1]), 0) *
         scale(1, inverseOrZero(r)) * translation(0.5f, 0.5f);
}

void uImagePlaneFilter::setShaderParam(cDraw* draw) {
  const sShader* shader = sShader::get();
  if (!draw || !shader || !isTextureReady()) return;
  if (const u32 slot = handle<ImagePlaneSites, 0>("tBlendMap")) draw->setTexture(slot, mpTexture->getTexture());
  const u32 cb = handle<ImagePlaneSites, 1>("CBImagePlane");
  if (!cb) return;
  if (auto* b = static_cast<f32*>(draw->mapConstantBuffer(cb, true))) {
    const u32 floats = shader->getConstantBufferSize(cb);
    const KxMatrix m = getUVTransform();
    const f32 colour[4] = {mColor.x, mColor.y, mColor.z, mColor.w};
    // The first two columns of the matrix, laid out as rows: the dot product of (u, v, z, 1) with
    // each gives one output coordinate.
    const f32 rows[2][4] = {{m.m[0][0], m.m[1][0], m.m[2][0], m.m[3][0]}, {m.m[0][1], m.m[1][1], m.m[2][1], m.m[3][1]}};
    // The integer's bits pass through the float buffer unchanged; converting 2 to 2.0f would store
    // a different pattern.
    const f32 type[4] = {std::bit_cast<f32>(mBlendType), 0, 0, 0};
    cDraw::writeMember(b, floats, member<ImagePlaneSites, 2>("fImagePlaneColor"), colour, 1);
    cDraw::writeMember(b, floats, member<ImagePlaneSites, 3>("fImagePlaneUVTransform"), rows[0], 2);
    cDraw::writeMember(b, floats, member<ImagePlaneSites, 4>("iImagePlaneBlendType"), type, 1);
  }
  draw->unmapConstantBuffer(cb);
}

void uImagePlaneFilter::draw(cDraw* draw) {
  const sRender* render = sRender::get();
  // An unloaded texture has no size to read: the combined pass's conditions.
  if (!draw || (render && render->getSceneCombineFilter()) || !isTextureReady()) return;
  draw->pushState(0);  // first: the layer and priority must not reach later units
  draw->setLayer(9);
  draw->setPriority(getPriority());
  setShaderParam(draw);
  pointSampler<ImagePlaneSites, 5>(draw, "SSFilter", "SSLinear");
  draw->setDepthStencilMode(0, 0);
  draw->setCullMode(0);
  draw->setAlphaTest(false, 0);
  static constexpr u32 kPreset[5] = {0, 1, 2, 3, 7};
  // The signed type is checked at both ends before it indexes the table: 4 picks preset 7, while
  // -1, 0 and 5 get preset 0.
  const u32 preset = mBlendType >= 1 && mBlendType <= 4 ? kPreset[mBlendType] : 0;
  draw->setBlendMode(preset, KxColor(255, 255, 255, 255));
  if (selectTechnique<ImagePlaneSites, 7>(draw, "TImagePlaneFilter", "Direct")) drawScreen(draw, mpTexture->getTexture());
  draw->popState(0);
}

// ------------------------------------------------------------------ four-corner colour

void uColorFilter::registerProperties(KxPropertyList* list) {
  uFilter::registerProperties(list);
  list->addField<KX_PROP_U32>("mBlendMode", this, &mBlendMode);
  list->addField<KX_PROP_COLOR>("ColorLt", this, &ColorLt);
  list->addField<KX_PROP_COLOR>("ColorRt", this, &ColorRt);
  list->addField<KX_PROP_COLOR>("ColorLb", this, &ColorLb);
  list->addField<KX_PROP_COLOR>("ColorRb", this, &ColorRb);
}

void uColorFilter::draw(cDraw* draw) {
  const sShader* shader = sShader::get();
  if (!draw || !shader) return;
  // The state is saved first so that later units do not inherit it, and the
  // quad sorts by this filter's priority.
  draw->pushState(0);
  draw->setLayer(9);
  draw->setPriority(getPriority());
  static constexpr u32 kPreset[BLEND_MODE_MAX] = {1, 2, 6, 3};
  draw->setBlendMode(mBlendMode < BLEND_MODE_MAX ? kPreset[mBlendMode] : 0, KxColor(255, 255, 255, 255));
  draw->setDepthStencilMode(0, 0);
  draw->setCullMode(0);
  if (selectTechnique<ColorFilterSites, 0>(draw, "TColorFilter", "Default")) {
    draw->setAlphaTest(false, 0);
    draw->setInputLayout(handle<ColorFilterSites, 1>("IAColorFilter"));
    if (const u32 cb = handle<ColorFilterSites, 2>("CBColorFilter")) {
      if (auto* b = static_cast<f32*>(draw->mapConstantBuffer(cb, true))) {
        const KxMatrix m = filterDeviceRotation(deviceOrientation());
        cDraw::writeMember(b, shader->getConstantBufferSize(cb),
                           member<ColorFilterSites, 3>("fColorFilterDeviceRotateMatrix"), m.m[0], 4);
      }
      draw->unmapConstantBuffer(cb);
    }
    draw->setPrimitiveType(4);
    if (draw->beginDraw()) {
      if (auto* v = static_cast<u8*>(draw->allocVertices(4))) {
        // Two floats and four colour bytes make the 12 bytes of a vertex. The corners go left to
        // right, then down, as a strip needs; in ring order the two triangles would overlap and
        // leave part of the screen uncovered.
        const struct {
          f32 x, y;
          KxColor colour;
        } quad[4] = {{-1, 1, ColorLt}, {1, 1, ColorRt}, {-1, -1, ColorLb}, {1, -1, ColorRb}};
        static_assert(sizeof quad == 4 * VERTEX_SIZE);
        std::memcpy(v, quad, sizeof quad);
      }
    }
    draw->endDraw();
  }
  draw->popState(0);
}
