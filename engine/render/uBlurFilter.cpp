/*
 * Blurs the primary scene's picture into a small square work texture and mixes that over the
 * current scene. draw() first fills the work texture with a nine-tap blur of frame buffer 6. It
 * then stops if sRender has a scene combine filter; otherwise it draws into frame buffer 9 itself,
 * with the mixing ratio and texture that setShaderParam supplies. The source comes from the
 * primary scene but the target from the scene being drawn, and the two may differ.
 */
#include "engine/render/uBlurFilter.h"

#include <cstring>

#include "engine/core/KxPropertyList.h"
#include "engine/render/cDraw.h"
#include "engine/render/nDrawBuffer.h"
#include "engine/render/nDrawScene.h"
#include "engine/render/nDrawTexture.h"
#include "engine/render/sRender.h"
#include "engine/render/sShader.h"

KX_DEFINE_DTI(uBlurFilter, uFilter, 0);

namespace {
// A tag separate from the bloom filter's, so equal site numbers in the two files do not share a
// cached handle. Within this file a number must stay with one name, and selectTechnique takes two
// in a row.
struct BlurSites {};
template <int Site>
u32 handle(const char* name) {
  return SHADER_HANDLE_HOLDER<BlurSites, Site>::get(name);
}
template <int Site>
u32 member(const char* name) {
  return SHADER_HANDLE_HOLDER<BlurSites, Site>::getMember(name);
}
template <int Site>
bool selectTechnique(cDraw* draw, const char* name) {
  const u32 set = handle<Site>("TBlurFilter");
  const s32 t = set ? SHADER_HANDLE_HOLDER<BlurSites, Site + 1>::get(set, name) : -1;
  if (t < 0) return false;
  draw->setTechnique(set, u32(t));
  return true;
}
const KxColor kWhite(255, 255, 255, 255);
const f32 kOpaqueBlack[4] = {0, 0, 0, 1};
}  // namespace

// A 3 by 3 Gaussian of deviation 1, row by row, in the order getOffsets writes its taps. Four
// corners, four edges and the centre add up to 1 (0.3005 + 0.4954 + 0.2042), so the blur keeps the
// overall brightness.
const f32 uBlurFilter::WEIGHTS[TAP_COUNT] = {0.07511361f, 0.1238414f, 0.07511361f, 0.1238414f, 0.20418f,
                                             0.1238414f,  0.07511361f, 0.1238414f, 0.07511361f};

uBlurFilter::uBlurFilter() {
  setCombineType(COMBINE_BLUR);
  mpSceneTex = new nDraw::Texture(WORK_SIZE, WORK_SIZE, 1, 1, 2, nullptr);
  mpBlurFrameBuffer = new nDraw::FrameBuffer(mpSceneTex, nullptr, 0, 0);
}

uBlurFilter::~uBlurFilter() {
  if (mpSceneTex) mpSceneTex->release();
  if (mpBlurFrameBuffer) mpBlurFrameBuffer->release();
}

void uBlurFilter::registerProperties(KxPropertyList* list) {
  uFilter::registerProperties(list);
  list->addField<KX_PROP_F32>("mBlurDeltaRange", this, &mBlurDeltaRange);
  list->addField<KX_PROP_F32>("mBlurMixingRatio", this, &mBlurMixingRatio);
  list->addField<KX_PROP_CLASSREF>("mpSceneTex", this, &mpSceneTex, KX_PROP_NO_TABLE | KX_PROP_NO_SAVE);
}

// delta is a distance in source texels. With delta 2 and a 1280 by 720 source, tap 0 is (-2/1280,
// +2/720), tap 4 is the centre (0, 0) and tap 8 is (2/1280, -2/720). A zero size yields zero
// offsets instead of a division by zero.
void uBlurFilter::getOffsets(f32 delta, f32 w, f32 h, f32 out[TAP_COUNT][2]) {
  const f32 dx = w > 0 ? delta / w : 0, dy = h > 0 ? delta / h : 0;
  for (u32 j = 0; j < 3; ++j)
    for (u32 i = 0; i < 3; ++i) {
      out[j * 3 + i][0] = dx * (f32(i) - 1);
      out[j * 3 + i][1] = dy * (1 - f32(j));
    }
}

void uBlurFilter::setShaderParam(cDraw* draw) {
  if (!draw) return;
  const sShader* shader = sShader::get();
  if (const u32 cb = handle<0>("CBBlurFilter"); cb && shader) {
    if (auto* b = static_cast<f32*>(draw->mapConstantBuffer(cb, true))) {
      const f32 ratio[4] = {mBlurMixingRatio, 0, 0, 0};
      cDraw::writeMember(b, shader->getConstantBufferSize(cb), member<1>("fBlurMixingRatio"), ratio, 1);
    }
    draw->unmapConstantBuffer(cb);
  }
  if (const u32 slot = handle<2>("tBlurFilterMap")) draw->setTexture(slot, mpSceneTex);
}

void uBlurFilter::draw(cDraw* draw) {
  nDraw::Scene* scene = draw ? draw->getScene() : nullptr;
  if (!scene || !mpSceneTex || !mpBlurFrameBuffer) return;
  const sRender* render = sRender::get();
  nDraw::Scene* primary = render ? render->getPrimaryScene() : nullptr;
  // A missing renderer, primary scene or buffer leaves source null. The pass still runs, and the
  // work texture is cleared either way, so no picture from an earlier draw remains in it.
  nDraw::FrameBuffer* sourceBuffer = primary ? primary->getFrameBuffer(6) : nullptr;
  nDraw::Texture* source = sourceBuffer ? sourceBuffer->getColorTexture() : nullptr;

  draw->pushState(0);
  draw->setLayer(9);
  draw->setPriority(getPriority());
  draw->setFrameBuffer(mpBlurFrameBuffer);
  draw->setViewport(KxRect(0, 0, WORK_SIZE, WORK_SIZE));
  draw->clear(1, kOpaqueBlack, 0, 1.0f);
  if (const u32 slot = handle<3>("tBaseMap")) draw->setTexture(slot, source);
  const f32 w = source ? f32(source->getWidth()) : 0, h = source ? f32(source->getHeight()) : 0;
  const sShader* shader = sShader::get();
  if (const u32 cb = handle<4>("CBBlurFilter"); cb && shader) {
    if (auto* b = static_cast<f32*>(draw->mapConstantBuffer(cb, true))) {
      const u32 floats = shader->getConstantBufferSize(cb);
      // The limits are the centres of the outermost texels, so taps held between them do not reach
      // past the edge: for a width of 1280 they are 0.5/1280 and 1279.5/1280.
      const f32 uvMin[4] = {w > 0 ? 0.5f / w : 0, h > 0 ? 0.5f / h : 0, 0, 0};
      const f32 uvMax[4] = {w > 0 ? (w - 0.5f) / w : 0, h > 0 ? (h - 0.5f) / h : 0, 0, 0};
      f32 offsets[TAP_COUNT][2];
      getOffsets(mBlurDeltaRange, w, h, offsets);
      // Each tap takes a whole row of four floats in both arrays, with the unused places zero,
      // unlike the bloom filter's offsets, which go two pairs to a row.
      f32 rows[TAP_COUNT * 4] = {}, weights[TAP_COUNT * 4] = {};
      for (u32 i = 0; i < TAP_COUNT; ++i) {
        rows[i * 4] = offsets[i][0];
        rows[i * 4 + 1] = offsets[i][1];
        weights[i * 4] = WEIGHTS[i];
      }
      cDraw::writeMember(b, floats, member<5>("fBlurUVMin"), uvMin, 1);
      cDraw::writeMember(b, floats, member<6>("fBlurUVMax"), uvMax, 1);
      cDraw::writeMember(b, floats, member<7>("fBlurUVOffsets"), rows, TAP_COUNT);
      cDraw::writeMember(b, floats, member<8>("fBlurWeights"), weights, TAP_COUNT);
    }
    draw->unmapConstantBuffer(cb);
  }
  if (selectTechnique<9>(draw, "BlurClamp")) {
    draw->setPrimitiveType(4);
    draw->setInputLayout(handle<11>("IABlurFilter"));
    draw->setBlendMode(0, kWhite);
    draw->setDepthStencilMode(0, 0);
    draw->setCullMode(0);
    draw->setAlphaTest(false, 0);
    if (draw->beginDraw()) {
      if (auto* v = static_cast<f32*>(draw->allocVertices(4))) {
        // Position, then texture coordinate. v is 0 at the upper clip edge, the opposite of the
        // bloom filter's quads.
        const f32 quad[4][4] = {{-1, 1, 0, 0}, {1, 1, 1, 0}, {-1, -1, 0, 1}, {1, -1, 1, 1}};
        std::memcpy(v, quad, sizeof quad);
      }
    }
    draw->endDraw();
  }
  // Closes the work pass before the early returns below, so both paths leave the state stack
  // balanced.
  draw->popState(0);

  if (render && render->getSceneCombineFilter()) return;
  nDraw::FrameBuffer* target = scene->getFrameBuffer(9);
  if (!target) return;
  draw->pushState(0);
  draw->setLayer(9);
  draw->setPriority(getPriority());
  draw->setFrameBuffer(target);
  draw->setViewport(KxRect(0, 0, scene->getWidth(), scene->getHeight()));
  // Comes after the work pass because it binds the texture that pass has just drawn into.
  setShaderParam(draw);
  if (selectTechnique<12>(draw, "Direct")) {
    draw->setBlendMode(1, kWhite);
    draw->setDepthStencilMode(0, 0);
    draw->setCullMode(0);
    draw->setAlphaTest(false, 0);
    static const f32 kZero[4] = {0, 0, 0, 0};
    drawQuad(draw, kZero);
  }
  draw->popState(0);
}
