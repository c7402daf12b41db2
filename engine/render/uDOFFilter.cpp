/*
 * Blurs what lies outside the focal range of one layer. draw makes a full-size density mask from
 * the layer's colour and depth, blurs the colour at quarter size across and then down, and lays
 * the blurred picture over the frame through the mask. The targets are made once, in the
 * constructor, and mTargetSize keeps the size they were made for. The blur borrows the technique
 * and constant buffer of the bokeh shader. mDrawnThisFrame links successive draws: the targets are
 * cleared only while it is false.
 */
#include "engine/render/uDOFFilter.h"

#include "engine/core/KxPropertyList.h"
#include "engine/render/cDraw.h"
#include "engine/render/nDrawBuffer.h"
#include "engine/render/nDrawScene.h"
#include "engine/render/nDrawTexture.h"
#include "engine/render/sRender.h"
#include "engine/render/sShader.h"
#include "engine/render/uBokehFilter.h"

KX_DEFINE_DTI(uDOFFilter, uFilter, 0);

namespace {
struct DOFSites {};
template <int Site>
u32 handle(const char* name) {
  return SHADER_HANDLE_HOLDER<DOFSites, Site>::get(name);
}
template <int Site>
u32 member(const char* name) {
  return SHADER_HANDLE_HOLDER<DOFSites, Site>::getMember(name);
}
// Uses two site numbers, Site for the set and Site + 1 for the technique, so calls are numbered 8,
// 10, 12, 16 and 18. A new call needs two free numbers.
template <int Site>
bool selectTechnique(cDraw* draw, const char* set, const char* name) {
  const u32 s = handle<Site>(set);
  const s32 t = s ? SHADER_HANDLE_HOLDER<DOFSites, Site + 1>::get(s, name) : -1;
  // Also covers a set that was not found. The technique in force is left alone, and the caller has
  // to skip its quad.
  if (t < 0) return false;
  draw->setTechnique(s, u32(t));
  return true;
}
const KxColor kWhite(255, 255, 255, 255);
const f32 kOpaqueBlack[4] = {0, 0, 0, 1};

void writeOffset(cDraw* draw, const f32 row[4]) {
  const sShader* shader = sShader::get();
  const u32 cb = handle<0>("CBBokehFilter");
  if (!shader || !cb) return;
  if (auto* b = static_cast<f32*>(draw->mapConstantBuffer(cb, true)))
    cDraw::writeMember(b, shader->getConstantBufferSize(cb), member<1>("fBokehPixelOffset"), row, 1);
  draw->unmapConstantBuffer(cb);
}

// The blur has a single source, so both slots of the borrowed shader get the same texture.
void bindBlurMaps(cDraw* draw, nDraw::Texture* t) {
  if (const u32 s = handle<2>("tBaseMap")) draw->setTexture(s, t);
  if (const u32 s = handle<3>("tBokeTempMap")) draw->setTexture(s, t);
}
}  // namespace

uDOFFilter::uDOFFilter() {
  setPriority(27000);
  const sRender* render = sRender::get();
  const nDraw::Scene* primary = render ? render->getPrimaryScene() : nullptr;
  if (!primary) return;
  const s32 w = primary->getWidth(), h = primary->getHeight();
  mTargetSize[0] = w;
  mTargetSize[1] = h;
  // Integer division makes this true below 4 pixels: a scene 3 wide has 3 / 4 = 0.
  if (w / 4 <= 0 || h / 4 <= 0) return;  // no quarter-size pixel: no targets
  mpDOFMaskMap = new nDraw::Texture(u32(w), u32(h), 1, 1, 2, nullptr);
  mpDOFMaskFrameBuffer = new nDraw::FrameBuffer(mpDOFMaskMap, nullptr, 0, 0);
  // Two blur maps, since the downward pass reads what the first pass wrote. A 1280 x 720 scene
  // gets a mask of that size and blur maps of 320 x 180.
  for (u32 i = 0; i < 2; ++i) {
    mpDOFBlurMap[i] = new nDraw::Texture(u32(w / 4), u32(h / 4), 1, 1, 2, nullptr);
    mpDOFBlurFrameBuffer[i] = new nDraw::FrameBuffer(mpDOFBlurMap[i], nullptr, 0, 0);
  }
}

uDOFFilter::~uDOFFilter() {
  // The cast to the common base lets one loop release textures and frame buffers alike; entries
  // that were never made are skipped.
  for (nDraw::Resource* r : {static_cast<nDraw::Resource*>(mpDOFMaskMap), static_cast<nDraw::Resource*>(mpDOFBlurMap[0]),
                             static_cast<nDraw::Resource*>(mpDOFBlurMap[1]), static_cast<nDraw::Resource*>(mpDOFMaskFrameBuffer),
                             static_cast<nDraw::Resource*>(mpDOFBlurFrameBuffer[0]),
                             static_cast<nDraw::Resource*>(mpDOFBlurFrameBuffer[1])})
    if (r) r->release();
}

void uDOFFilter::registerProperties(KxPropertyList* list) {
  uFilter::registerProperties(list);
  list->addField<KX_PROP_VECTOR4>("mDOFColor", this, &mDOFColor);
  list->addField<KX_PROP_U16>("mPass", this, &mPass);
  list->addAccessor<KX_PROP_F32>("mNear", this, &uDOFFilter::getNear, &uDOFFilter::setNear);
  list->addAccessor<KX_PROP_F32>("mNearLimit", this, &uDOFFilter::getNearLimit, &uDOFFilter::setNearLimit);
  list->addAccessor<KX_PROP_F32>("mFar", this, &uDOFFilter::getFar, &uDOFFilter::setFar);
  list->addAccessor<KX_PROP_F32>("mFarLimit", this, &uDOFFilter::getFarLimit, &uDOFFilter::setFarLimit);
  list->addAccessor<KX_PROP_F32>("mFocal", this, &uDOFFilter::getFocal, &uDOFFilter::setFocal);
}

// Gives the projected depth of the point d along the camera's direction, the form in which the
// shader receives the near, far and focal distances. d is a true distance only if the direction
// has unit length.
f32 uDOFFilter::getDepth(const cDraw* draw, f32 d) {
  const KxMatrix m = draw->getViewMatrix() * draw->getProjMatrix();
  const KxVector3& p = draw->getCameraPos();
  const KxVector4 dir = draw->getCameraDir();
  const f32 x[3] = {p.x + dir.x * d, p.y + dir.y * d, p.z + dir.z * d};
  // Row vectors: the sums start with the translation row, and only the z and w columns are needed.
  f32 z = m.m[3][2], w = m.m[3][3];
  for (u32 i = 0; i < 3; ++i) {
    z += x[i] * m.m[i][2];
    w += x[i] * m.m[i][3];
  }
  // Sums of z = 9 and w = 10 give 0.9. A w of 0 gives depth 0 instead of a division by zero.
  return z * (w != 0.0f ? 1.0f / w : 0.0f);
}

void uDOFFilter::draw(cDraw* draw) {
  nDraw::Scene* scene = draw ? draw->getScene() : nullptr;
  if (!scene) return;
  // Each side needs its plane strictly on its own side of the focal distance and a limit above 0.
  // One side is enough; as both off ends the draw, the last arm of the technique choice below
  // means far alone.
  const bool nearOn = mNear < mFocal && mNearLimit > 0, farOn = mFocal < mFar && mFarLimit > 0;
  // mPass is read through the bokeh filter's table, so changing that table moves this filter too.
  const u32 layer = uBokehFilter::getLayer(mPass);
  if ((!nearOn && !farOn) || layer == 0) return;
  // Made without a primary scene there is nothing to draw into.
  if (!mpDOFMaskFrameBuffer || !mpDOFBlurFrameBuffer[0] || !mpDOFBlurFrameBuffer[1]) return;
  const nDraw::FrameBuffer* fb = scene->getFrameBuffer(layer);
  nDraw::Texture* t = fb ? fb->getColorTexture() : nullptr;
  nDraw::Texture* z = fb ? fb->getDepthTexture() : nullptr;
  // Depth is required as well as colour, because the mask is drawn from both.
  if (!t || !z || !t->getWidth() || !t->getHeight()) return;
  const KxRect vp = draw->getViewport();
  const s32 qw = vp.right / 4 - vp.left / 4, qh = vp.bottom / 4 - vp.top / 4;
  if (qw <= 0 || qh <= 0) return;  // under 4 pixels the blur's offsets have no size
  const s32 W = mTargetSize[0], H = mTargetSize[1];
  const sShader* shader = sShader::get();

  draw->pushState(0);
  draw->setLayer(layer);
  draw->setPriority(getPriority());
  // The inner scope ends before the composite, so the blur's targets and viewports do not carry
  // over into it.
  draw->pushState(0);
  if (const u32 cb = handle<4>("CBDOFFilter"); cb && shader) {
    if (auto* b = static_cast<f32*>(draw->mapConstantBuffer(cb, true))) {
      const u32 floats = shader->getConstantBufferSize(cb);
      // A side that is off gets a fixed depth, 1 for near and 0 for far, instead of a converted
      // distance. The limits are sent as they are.
      const f32 distance[4] = {nearOn ? getDepth(draw, mNear) : 1.0f, farOn ? getDepth(draw, mFar) : 0.0f, mNearLimit,
                               mFarLimit};
      const f32 focal[4] = {getDepth(draw, mFocal), 0, 0, 0};
      const f32 colour[4] = {mDOFColor.x, mDOFColor.y, mDOFColor.z, mDOFColor.w};
      cDraw::writeMember(b, floats, member<5>("fDOFDistance"), distance, 1);
      cDraw::writeMember(b, floats, member<6>("fDOFFocal"), focal, 1);
      cDraw::writeMember(b, floats, member<7>("fDOFColor"), colour, 1);
    }
    draw->unmapConstantBuffer(cb);
  }
  static const f32 kWhole[4] = {0, 0, 1, 1}, kUpright[4] = {0, 1, 1, 0};
  // The density mask.
  const bool density = nearOn && farOn ? selectTechnique<8>(draw, "TDOFFilter", "Density")
                       : nearOn        ? selectTechnique<10>(draw, "TDOFFilter", "DensityNear")
                                       : selectTechnique<12>(draw, "TDOFFilter", "DensityFar");
  draw->setBlendMode(0, kWhite);
  draw->setDepthStencilMode(0, 0);
  draw->setCullMode(0);
  draw->setFrameBuffer(mpDOFMaskFrameBuffer);
  draw->setViewport(KxRect(0, 0, W, H));
  // A later draw with the flag still set adds to the mask already there. The two blur targets
  // follow the same rule.
  if (!mDrawnThisFrame) draw->clear(1, kOpaqueBlack, 0, 1.0f);
  if (density) {
    if (const u32 s = handle<14>("tBaseMap")) draw->setTexture(s, t);
    if (const u32 s = handle<15>("tDepthMap")) draw->setTexture(s, z);
    drawQuad(draw, kWhole);
  }
  // The quarter-size blur, across then down.
  const f32 ox = 0.5f / f32(qw), oy = 0.5f / f32(qh);
  const f32 across[4] = {-ox, 0, ox, 0}, down[4] = {0, -oy, 0, oy};
  // Both passes read the same constant, so it has to be rewritten between them; across must be in
  // place before the first quad.
  writeOffset(draw, across);
  draw->setBlendMode(1, kWhite);
  draw->setDepthStencilMode(0, 0);
  draw->setCullMode(0);
  draw->setFrameBuffer(mpDOFBlurFrameBuffer[0]);
  draw->setViewport(KxRect(0, 0, W / 4, H / 4));
  if (!mDrawnThisFrame) draw->clear(1, kOpaqueBlack, 0, 1.0f);
  // Looked up once for both passes, as no other technique is chosen between them.
  const bool blur = selectTechnique<16>(draw, "TBokehFilter", "Blur");
  if (blur) {
    bindBlurMaps(draw, t);
    drawQuad(draw, kWhole);
  }
  writeOffset(draw, down);
  // No new viewport is set here: both blur targets are W / 4 by H / 4.
  draw->setFrameBuffer(mpDOFBlurFrameBuffer[1]);
  if (!mDrawnThisFrame) draw->clear(1, kOpaqueBlack, 0, 1.0f);
  if (blur) {
    bindBlurMaps(draw, mpDOFBlurMap[0]);
    drawQuad2(draw, kUpright, kUpright);
  }
  // Set after the last clear; set any earlier, it would keep this draw from clearing its own
  // targets.
  mDrawnThisFrame = true;
  draw->popState(0);

  // Composite through the mask.
  draw->setBlendMode(1, kWhite);
  draw->setDepthStencilMode(0, 0);
  draw->setCullMode(0);
  if (selectTechnique<18>(draw, "TDOFFilter", "MaskedComposite")) {
    draw->setAlphaTest(false, 0);
    // The colour slot now takes the finished blur instead of the layer's picture, and the mask
    // goes in beside it.
    if (const u32 s = handle<14>("tBaseMap")) draw->setTexture(s, mpDOFBlurMap[1]);
    if (const u32 s = handle<20>("tDOFMaskMap")) draw->setTexture(s, mpDOFMaskMap);
    draw->setViewport(vp);
    const f32 tw = f32(t->getWidth()), th = f32(t->getHeight());
    // Fractions of the layer's texture: edges 320 and 960 on a width of 1280 become 0.25 and 0.75.
    const f32 r[4] = {f32(vp.left) / tw, f32(vp.top) / th, f32(vp.right) / tw, f32(vp.bottom) / th};
    // Being fractions, the same rectangle fits the full-size mask and the quarter-size blur, so it
    // is passed for both sets of coordinates.
    drawQuad2(draw, r, r);
  }
  draw->popState(0);
}
