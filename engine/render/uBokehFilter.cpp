/*
 * Blurs one layer's colour picture into reduced targets owned by the filter and blends the result
 * back through the viewport in effect on entry. Each resolution takes two passes, across into map
 * 0 and then down into map 1; with both mode bits set, the two results are mixed once more before
 * the composite. The constructor and move keep the targets at the primary scene's size, and draw
 * gives up if one is missing. Blur and composite share the constant buffer CBBokehFilter, so draw
 * rewrites it before each pass that needs other values.
 */
#include "engine/render/uBokehFilter.h"

#include "engine/core/KxPropertyList.h"
#include "engine/render/cDraw.h"
#include "engine/render/nDrawBuffer.h"
#include "engine/render/nDrawScene.h"
#include "engine/render/nDrawTexture.h"
#include "engine/render/rTexture.h"
#include "engine/render/sRender.h"
#include "engine/render/sScene.h"
#include "engine/render/sShader.h"

KX_DEFINE_DTI(uBokehFilter, uFilter, 0);

namespace {
// Tag that keeps this file's shader lookups apart from those of other filters. Each site number
// here goes with one name, so a lookup of a new name needs a number of its own.
struct BokehSites {};
template <int Site>
u32 handle(const char* name) {
  return SHADER_HANDLE_HOLDER<BokehSites, Site>::get(name);
}
template <int Site>
u32 member(const char* name) {
  return SHADER_HANDLE_HOLDER<BokehSites, Site>::getMember(name);
}
// Indexed by mPass, and not a plain shift: layers 3 and 7 are left out. The default mPass of 4
// gives layer 6.
constexpr u32 kLayer[uBokehFilter::PASS_MAX + 1] = {1, 2, 4, 5, 6, 8, 9, 10, 11};
constexpr f32 kBias[uBokehFilter::COLOR_BIAS_MAX + 1] = {1.0f, 2.0f, 0.5f};
const KxColor kWhite(255, 255, 255, 255);
const f32 kOpaqueBlack[4] = {0, 0, 0, 1};

// The row holds two (u, v) pairs, (a, b) and (c, d). The blur passes fill them with opposite
// offsets along one axis.
void writeOffset(cDraw* draw, f32 a, f32 b, f32 c, f32 d) {
  const sShader* shader = sShader::get();
  const u32 cb = handle<0>("CBBokehFilter");
  if (!shader || !cb) return;
  if (auto* buffer = static_cast<f32*>(draw->mapConstantBuffer(cb, true))) {
    const f32 row[4] = {a, b, c, d};
    cDraw::writeMember(buffer, shader->getConstantBufferSize(cb), member<1>("fBokehPixelOffset"), row, 1);
  }
  draw->unmapConstantBuffer(cb);
}

// What goes into the second slot depends on the pass: the blur repeats its source, the mix adds
// the quarter picture, and the composite puts the mask there. A slot whose handle is 0 is left as
// it was.
void bindMaps(cDraw* draw, nDraw::Texture* base, nDraw::Texture* temp) {
  if (const u32 s = handle<2>("tBaseMap")) draw->setTexture(s, base);
  if (const u32 s = handle<3>("tBokeTempMap")) draw->setTexture(s, temp);
}

bool selectPass(cDraw* draw, const char* pass, int which) {
  const u32 set = handle<4>("TBokehFilter");
  // The two arms differ only in their site number, because "Blur" and "Composite" are different
  // names. A set that is not found gives -1, the same as a missing pass, so callers have a single
  // failure to handle: they skip the quad.
  const s32 t = !set ? -1 : which == 0 ? SHADER_HANDLE_HOLDER<BokehSites, 5>::get(set, pass)
                                       : SHADER_HANDLE_HOLDER<BokehSites, 6>::get(set, pass);
  if (!set || t < 0) return false;
  draw->setTechnique(set, u32(t));
  return true;
}

// One blur pass into `target`, cleared to opaque black.
void blurPass(cDraw* draw, nDraw::FrameBuffer* target, nDraw::Texture* source, bool upright) {
  draw->setFrameBuffer(target);
  // Cleared before the technique is looked up, so the target holds opaque black even when no quad
  // follows.
  draw->clear(1, kOpaqueBlack, 0, 1.0f);
  if (!selectPass(draw, "Blur", 0)) return;
  bindMaps(draw, source, source);
  // Both rows cover the whole source and differ only in the direction of v: 0 to 1 in the first, 1
  // to 0 in the second.
  static const f32 kFlipped[4] = {0, 0, 1, 1}, kUpright[4] = {0, 1, 1, 0};
  if (upright)
    uFilter::drawQuad2(draw, kUpright, kUpright);
  else
    uFilter::drawQuad(draw, kFlipped);
}
}  // namespace

uBokehFilter::uBokehFilter() {
  setPriority(20000);
  setCombineType(COMBINE_BOKEH);
  const sRender* render = sRender::get();
  // Without a primary scene the size stays 0 x 0, and move builds the targets once a scene with
  // another size exists.
  if (const nDraw::Scene* primary = render ? render->getPrimaryScene() : nullptr)
    createTargets(primary->getWidth(), primary->getHeight());
}

uBokehFilter::~uBokehFilter() {
  releaseTargets();
  setAlphaMap(nullptr);
}

u32 uBokehFilter::getLayer(u32 pass) { return pass <= PASS_MAX ? kLayer[pass] : 0; }

void uBokehFilter::registerProperties(KxPropertyList* list) {
  // Calls cUnit directly and passes over uFilter's own list, which is why mPriority is added by
  // hand below.
  cUnit::registerProperties(list);
  list->addField<KX_PROP_U16>("mPass", this, &mPass);
  list->addAccessor<KX_PROP_U32>("mPriority", static_cast<uFilter*>(this), &uFilter::getPriority,
                                 &uFilter::setPriority);
  list->addField<KX_PROP_U32>("mBokehMode", this, &mBokehMode);
  list->addField<KX_PROP_U32>("mBlendMode", this, &mBlendMode);
  list->addField<KX_PROP_U32>("mColorBias", this, &mColorBias);
  list->addField<KX_PROP_VECTOR4>("mColor", this, &mColor);
  list->addField<KX_PROP_CLASSREF>("mpAlphaMap", this, &mpAlphaMap, KX_PROP_NO_SAVE);
  list->addField<KX_PROP_VECTOR2>("mAlphaMapOffset", this, &mAlphaMapOffset);
}

void uBokehFilter::setAlphaMap(rTexture* texture) {
  if (texture == mpAlphaMap) return;
  // The new reference is taken before the old one is dropped, so releasing the old texture cannot
  // destroy the new one on the way.
  if (texture) texture->addRef();
  if (mpAlphaMap) mpAlphaMap->release();
  mpAlphaMap = texture;
}

// Clears each pointer after its release, so a second call does nothing and draw can tell that the
// targets are gone.
void uBokehFilter::releaseTargets() {
  for (u32 i = 0; i < 2; ++i) {
    for (nDraw::FrameBuffer** fb : {&mpHalfFrameBuffer[i], &mpQuarterFrameBuffer[i]}) {
      if (*fb) (*fb)->release();
      *fb = nullptr;
    }
    for (nDraw::Texture** t : {&mpHalfMap[i], &mpQuarterMap[i]}) {
      if (*t) (*t)->release();
      *t = nullptr;
    }
  }
}

void uBokehFilter::createTargets(s32 width, s32 height) {
  // The size is stored before the test for too small a scene. At 3 x 600 no target is made, yet
  // move finds the size unchanged and does not try again every time.
  mTargetSize[0] = width;
  mTargetSize[1] = height;
  if (width / 4 <= 0 || height / 4 <= 0) return;  // too small for the quarter maps
  // Two maps per resolution, because the second blur pass reads what the first wrote and cannot
  // read the texture it draws into. Sizes round down: 1366 x 768 gives halves of 683 x 384 and
  // quarters of 341 x 192.
  for (u32 i = 0; i < 2; ++i) {
    mpHalfMap[i] = new nDraw::Texture(u32(width / 2), u32(height / 2), 1, 2, 0, nullptr);
    mpQuarterMap[i] = new nDraw::Texture(u32(width / 4), u32(height / 4), 1, 2, 0, nullptr);
    if (mpHalfMap[i]) mpHalfFrameBuffer[i] = new nDraw::FrameBuffer(mpHalfMap[i], nullptr, 0, 0);
    if (mpQuarterMap[i]) mpQuarterFrameBuffer[i] = new nDraw::FrameBuffer(mpQuarterMap[i], nullptr, 0, 0);
  }
}

void uBokehFilter::move() {
  const sRender* render = sRender::get();
  const nDraw::Scene* primary = render ? render->getPrimaryScene() : nullptr;
  if (!primary || (primary->getWidth() == mTargetSize[0] && primary->getHeight() == mTargetSize[1])) return;
  // The alpha map is kept: it belongs to the filter, not to the size.
  releaseTargets();
  // Overwrites the pointers without releasing them, so the old targets must be gone by now.
  createTargets(primary->getWidth(), primary->getHeight());
}

void uBokehFilter::draw(cDraw* draw) {
  nDraw::Scene* scene = draw ? draw->getScene() : nullptr;
  const u32 layer = getLayer(mPass);
  // The range checks also protect what follows: mColorBias indexes kBias, and mBlendMode is handed
  // on plus one.
  if (!scene || mBokehMode == 0 || layer == 0 || mBlendMode > BLEND_MODE_MAX || mColorBias > COLOR_BIAS_MAX) return;
  // Every blend mode weighs the composite by its alpha: at 0 the picture
  // stays exactly as it is, and the blur passes feed nothing else.
  if (mColor.w == 0.0f) return;
  for (u32 i = 0; i < 2; ++i)
    if (!mpHalfMap[i] || !mpQuarterMap[i] || !mpHalfFrameBuffer[i] || !mpQuarterFrameBuffer[i]) return;
  const nDraw::FrameBuffer* source = scene->getFrameBuffer(layer);
  nDraw::Texture* t = source ? source->getColorTexture() : nullptr;
  if (!t || !t->getWidth() || !t->getHeight()) return;
  // Read before the reduced passes set viewports of their own; the composite needs the original
  // one.
  const KxRect vp = draw->getViewport();
  const s32 w = mTargetSize[0], h = mTargetSize[1];
  // Each edge is divided before the subtraction, so the size matches the rounded edges: left 2 and
  // right 9 give 2 - 0 = 2, where (9 - 2) / 4 would give 1.
  const s32 quarterW = vp.right / 4 - vp.left / 4, quarterH = vp.bottom / 4 - vp.top / 4;
  const s32 halfW = vp.right / 2 - vp.left / 2, halfH = vp.bottom / 2 - vp.top / 2;
  const bool quarter = mBokehMode & 2, half = mBokehMode & 1;
  // A viewport too small for its reduced passes gives offsets without a size.
  if ((quarter && (quarterW <= 0 || quarterH <= 0)) || (half && (halfW <= 0 || halfH <= 0))) return;

  draw->pushState(0);
  draw->setLayer(layer);
  draw->setPriority(getPriority());
  // The inner scope holds the frame buffers and viewports of the blur; the outer one holds the
  // layer, the priority and the composite.
  draw->pushState(0);
  nDraw::Texture* result = nullptr;
  if (quarter) {
    // Half a reduced pixel to either side: a viewport 1280 wide has a quarterW of 320, so the
    // offsets are -0.0015625 and 0.0015625.
    writeOffset(draw, -0.5f / f32(quarterW), 0, 0.5f / f32(quarterW), 0);
    draw->setBlendMode(1, kWhite);
    draw->setDepthStencilMode(0, 0);
    draw->setCullMode(0);
    draw->setFrameBuffer(mpQuarterFrameBuffer[0]);
    draw->setViewport(KxRect(0, 0, w / 4, h / 4));
    blurPass(draw, mpQuarterFrameBuffer[0], t, false);
    writeOffset(draw, 0, -0.5f / f32(quarterH), 0, 0.5f / f32(quarterH));
    blurPass(draw, mpQuarterFrameBuffer[1], mpQuarterMap[0], true);
    result = mpQuarterMap[1];
  }
  if (half) {
    writeOffset(draw, -0.5f / f32(halfW), 0, 0.5f / f32(halfW), 0);
    draw->setBlendMode(0, kWhite);
    draw->setDepthStencilMode(0, 0);
    draw->setCullMode(0);
    draw->setFrameBuffer(mpHalfFrameBuffer[0]);
    draw->setViewport(KxRect(0, 0, w / 2, h / 2));
    // Starts again from the layer's picture, not from the quarter result, so the two blurs stay
    // independent until they are mixed.
    blurPass(draw, mpHalfFrameBuffer[0], t, false);
    writeOffset(draw, 0, -0.5f / f32(halfH), 0, 0.5f / f32(halfH));
    draw->setFrameBuffer(mpHalfFrameBuffer[1]);
    draw->setViewport(KxRect(0, 0, w / 2, h / 2));
    blurPass(draw, mpHalfFrameBuffer[1], mpHalfMap[0], true);
    result = mpHalfMap[1];
    if (quarter) {  // the two resolutions mixed
      // Zero offsets, so the mix does not shift its samples. Half map 0 can be the target because
      // the downward pass has already consumed it.
      writeOffset(draw, 0, 0, 0, 0);
      draw->setFrameBuffer(mpHalfFrameBuffer[0]);
      draw->setViewport(KxRect(0, 0, w / 2, h / 2));
      draw->clear(1, kOpaqueBlack, 0, 1.0f);
      if (selectPass(draw, "Blur", 0)) {
        bindMaps(draw, mpHalfMap[1], mpQuarterMap[1]);
        static const f32 kUpright[4] = {0, 1, 1, 0};
        drawQuad2(draw, kUpright, kUpright);
      }
      result = mpHalfMap[0];
    }
  }
  draw->popState(0);

  if (const u32 cb = handle<7>("CBBokehFilter"); cb && sShader::get()) {
    if (auto* b = static_cast<f32*>(draw->mapConstantBuffer(cb, true))) {
      const u32 floats = sShader::get()->getConstantBufferSize(cb);
      // The composite uses the same member in another way: the first pair is zero and the second
      // carries the alpha map's offset.
      const f32 offset[4] = {0, 0, mAlphaMapOffset.x, mAlphaMapOffset.y};
      const f32 colour[4] = {mColor.x, mColor.y, mColor.z, mColor.w};
      const f32 bias[4] = {kBias[mColorBias], 0, 0, 0};
      cDraw::writeMember(b, floats, member<8>("fBokehPixelOffset"), offset, 1);
      cDraw::writeMember(b, floats, member<9>("fBokehColor"), colour, 1);
      cDraw::writeMember(b, floats, member<10>("fBokehBias"), bias, 1);
    }
    draw->unmapConstantBuffer(cb);
  }
  // Property values 0, 1 and 2 become blend modes 1, 2 and 3.
  draw->setBlendMode(mBlendMode + 1, kWhite);
  draw->setDepthStencilMode(0, 0);
  draw->setCullMode(0);
  if (selectPass(draw, "Composite", 1)) {
    draw->setAlphaTest(false, 0);
    nDraw::Texture* mask = mpAlphaMap ? mpAlphaMap->getTexture() : nullptr;
    // Without an alpha map the scene's white texture takes its place, so the composite needs no
    // second technique.
    if (!mask)
      if (const sScene* s = sScene::get()) mask = s->getWhiteTexture();
    bindMaps(draw, result, mask);
    draw->setViewport(vp);
    const f32 tw = f32(t->getWidth()), th = f32(t->getHeight());
    // The viewport as fractions of the layer's texture: edges 0 and 640 on a width of 1280 become
    // 0 and 0.5.
    const f32 r[4] = {f32(vp.left) / tw, f32(vp.top) / th, f32(vp.right) / tw, f32(vp.bottom) / th};
    drawQuad(draw, r);
  }
  draw->popState(0);
}
