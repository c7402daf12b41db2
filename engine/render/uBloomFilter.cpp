/*
 * Builds a glow map from the colour texture of scene frame buffer 6. draw() runs a chain of
 * passes: extraction, scale-down, horizontal blur into one atlas, vertical blur into a second,
 * then a gather into one map. A later pass reads targets filled earlier in the same call, so the
 * order matters. If sRender has no scene combine filter, a last pass draws into frame buffer 9
 * with the values setShaderParam writes. Pixel rectangles count rows downwards while texture v is
 * taken to grow upwards, hence the many 1 - v terms.
 */
#include "engine/render/uBloomFilter.h"

#include <cmath>
#include <cstring>

#include "engine/core/KxPropertyList.h"
#include "engine/render/cDraw.h"
#include "engine/render/nDrawBuffer.h"
#include "engine/render/nDrawScene.h"
#include "engine/render/nDrawTexture.h"
#include "engine/render/sRender.h"
#include "engine/render/sScene.h"
#include "engine/render/sShader.h"

KX_DEFINE_DTI(uBloomFilter, uFilter, 0);

namespace {
// A tag for this file's holders. Being in the unnamed namespace, it gives them statics of their
// own, so site numbers here may repeat those of another file.
struct BloomSites {};
// A holder caches by site and does not compare names, so one Site must go with one name. Calls may
// share a number when they ask for the same name, as the uses of site 23 do for tBaseMap; a second
// name on it would get the first one's handle.
template <int Site>
u32 handle(const char* name) {
  return SHADER_HANDLE_HOLDER<BloomSites, Site>::get(name);
}
template <int Site>
u32 member(const char* name) {
  return SHADER_HANDLE_HOLDER<BloomSites, Site>::getMember(name);
}
// Selects a technique of a set; false (and nothing selected) without it.
template <int Site>
bool selectTechnique(cDraw* draw, const char* set, const char* name) {
  // Uses two sites, Site for the set and Site + 1 for the technique, so selectTechnique<13> also
  // takes 14. A missing set gives -1 without a technique lookup, because an index has no meaning
  // without its set.
  const u32 s = handle<Site>(set);
  const s32 t = s ? SHADER_HANDLE_HOLDER<BloomSites, Site + 1>::get(s, name) : -1;
  if (t < 0) return false;
  draw->setTechnique(s, u32(t));
  return true;
}
template <int Site>
void setSampler(cDraw* draw, const char* name) {
  const sShader* shader = sShader::get();
  const u32 object = handle<Site>(name);
  // The sampler comes from the package's own object table. If the object or the SSFilter slot is
  // missing, the slot keeps the sampler it had.
  const sShader::Entry* e = shader && object ? shader->getObject(object) : nullptr;
  if (const u32 slot = handle<Site + 1>("SSFilter"); slot && e) draw->setSamplerState(slot, e->value);
}
template <int Site>
void bindBase(cDraw* draw, nDraw::Texture* texture) {
  if (const u32 slot = handle<Site>("tBaseMap")) draw->setTexture(slot, texture);
}
const KxColor kWhite(255, 255, 255, 255);
const f32 kOpaqueBlack[4] = {0, 0, 0, 1};

bool isEmpty(const KxRect& r) { return r.right <= r.left || r.bottom <= r.top; }

// Draws a quad under a scissor rectangle; an empty or inverted one draws nothing.
void scissoredQuad(cDraw* draw, const KxRect& scissor, const f32 d[4]) {
  if (isEmpty(scissor)) return;
  draw->setScissor(scissor);
  uFilter::drawQuad(draw, d);
}

// The 40-byte strip: position, then four coordinates per vertex.
void drawStrip(cDraw* draw, const f32 (&v)[4][10]) {
  // The caller must have set the primitive type and input layout. v is a reference to the whole
  // array, so sizeof v is 4 * 40 = 160 bytes; as a plain pointer parameter it would give the size
  // of a pointer. endDraw runs even when beginDraw fails or no vertices were allocated.
  if (draw->beginDraw())
    if (auto* p = static_cast<f32*>(draw->allocVertices(4))) std::memcpy(p, v, sizeof v);
  draw->endDraw();
}
}  // namespace

uBloomFilter::uBloomFilter() {
  setCombineType(COMBINE_BLOOM);
  // Hands a texture and the frame buffer that draws into it back through the references. The
  // filter keeps both pointers until the destructor releases them.
  auto make = [](u32 w, u32 h, nDraw::Texture*& t, nDraw::FrameBuffer*& fb) {
    t = new nDraw::Texture(w, h, 1, 1, 2, nullptr);
    fb = new nDraw::FrameBuffer(t, nullptr, 0, 0);
  };
  make(EXTRACTION_SIZE, EXTRACTION_SIZE, mpExtractionMap, mpExtractionFrameBuffer);
  make(SCALE_DOWN_SIZE, SCALE_DOWN_SIZE, mpScaleDownMap, mpScaleDownFrameBuffer);
  make(ATLAS_WIDTH, ATLAS_HEIGHT, mpBlurMap[0], mpBlurFrameBuffer[0]);
  make(ATLAS_WIDTH, ATLAS_HEIGHT, mpBlurMap[1], mpBlurFrameBuffer[1]);
  make(GATHER_SIZE, GATHER_SIZE, mpGatherMap, mpGatherFrameBuffer);
}

uBloomFilter::~uBloomFilter() {
  // The casts give the list one element type; a braced list of mixed texture and frame buffer
  // pointers would not compile in a range-for.
  for (nDraw::Resource* r : {static_cast<nDraw::Resource*>(mpExtractionMap), static_cast<nDraw::Resource*>(mpExtractionFrameBuffer),
                             static_cast<nDraw::Resource*>(mpScaleDownMap), static_cast<nDraw::Resource*>(mpScaleDownFrameBuffer),
                             static_cast<nDraw::Resource*>(mpBlurMap[0]), static_cast<nDraw::Resource*>(mpBlurFrameBuffer[0]),
                             static_cast<nDraw::Resource*>(mpBlurMap[1]), static_cast<nDraw::Resource*>(mpBlurFrameBuffer[1]),
                             static_cast<nDraw::Resource*>(mpGatherMap), static_cast<nDraw::Resource*>(mpGatherFrameBuffer)})
    if (r) r->release();
}

void uBloomFilter::registerProperties(KxPropertyList* list) {
  uFilter::registerProperties(list);
  list->addField<KX_PROP_U32>("mGatherPriority", this, &mGatherPriority);
  list->addField<KX_PROP_F32>("mBloomDispersion", this, &mBloomDispersion);
  list->addField<KX_PROP_F32>("mBloomThreshold", this, &mBloomThreshold);
  list->addField<KX_PROP_VECTOR3>("mBloomColor", this, &mBloomColor);
  // The maps are made again by the constructor, so they are listed with a flag that keeps them out
  // of saved data.
  list->addField<KX_PROP_CLASSREF>("mpGatherMap", this, &mpGatherMap, KX_PROP_NO_SAVE);
  list->addArray<KX_PROP_CLASSREF>("mpBlurMap", this, mpBlurMap, 2, KX_PROP_NO_SAVE);
}

KxRect uBloomFilter::getAtlasRect(u32 i) {
  // The squares stand side by side along the top edge. For i = 0 to 3 the sides are 256, 128, 64
  // and 32 and x is 0, 256, 384 and 448, so the last one ends at column 480 of 512 and none
  // overlap.
  const s32 s = s32(EXTRACTION_SIZE >> i), x = s32(ATLAS_WIDTH - (ATLAS_WIDTH >> i));
  return KxRect(x, 0, x + s, s);
}

void uBloomFilter::getAtlasUV(u32 i, f32 out[4]) {
  const KxRect p = getAtlasRect(i);
  // Here v still counts down from the top edge, as the pixels do; size 1 gives 0.5, 0, 0.75, 0.5.
  // Callers turn v round themselves.
  out[0] = f32(p.left) / ATLAS_WIDTH;
  out[1] = 0;
  out[2] = f32(p.right) / ATLAS_WIDTH;
  out[3] = f32(p.bottom) / ATLAS_HEIGHT;
}

void uBloomFilter::getGaussianWeights(f32 deviation, f32 out[4]) {
  // Without a deviation the curve is 0/0: the centre tap alone.
  if (!(deviation != 0.0f) || !std::isfinite(deviation)) {
    out[0] = out[1] = out[2] = 0;
    out[3] = 1;
    return;
  }
  const f32 twoSigma2 = 2 * deviation * deviation, norm = std::sqrt(3.1415927f * twoSigma2);
  f32 w[7], sum = 0;
  // The curve is symmetric, so w[0] to w[3] describe all seven taps. Dividing by the sum makes the
  // seven add up to 1: a deviation of 2 gives about 0.070, 0.131, 0.191 and 0.216. A deviation so
  // small or large that its square underflows or overflows leaves the sum NaN or 0, and the centre
  // tap alone is used.
  for (s32 k = -3; k <= 3; ++k) sum += w[k + 3] = std::exp(-f32(k * k) / twoSigma2) / norm;
  for (u32 i = 0; i < 4; ++i) out[i] = sum > 0 ? w[i] / sum : (i == 3 ? 1.0f : 0.0f);
}

// k is the source rectangle as left, lower v, right, upper v, and n is its length in destination
// pixels along the blur. The taps are one such pixel apart: the whole texture with n = 256 gives a
// step of 1/256. e shifts the taps on both axes.
void uBloomFilter::writeGaussian(cDraw* draw, u32 n, bool horizontal, const f32 k[4], f32 e) {
  const sShader* shader = sShader::get();
  if (!shader) return;
  const f32 span = horizontal ? k[2] - k[0] : k[3] - k[1], step = n ? span / f32(n) : 0;
  if (const u32 cb = handle<0>("CBGaussianBlur")) {
    if (auto* b = static_cast<f32*>(draw->mapConstantBuffer(cb, true))) {
      const u32 floats = shader->getConstantBufferSize(cb);
      f32 weights[4];
      getGaussianWeights(mBloomDispersion, weights);
      // Seven offset pairs, two to a row of four floats, fill 14 of the 16 values; the zero fill
      // covers the last pair.
      f32 rows[16] = {};
      for (s32 t = -3; t <= 3; ++t) {
        const f32 o = step * f32(t) + e;
        f32* pair = &rows[(t + 3) * 2];
        pair[0] = horizontal ? o : e;
        pair[1] = horizontal ? e : o;
      }
      cDraw::writeMember(b, floats, member<1>("fGaussianBlurWeight"), weights, 1);
      cDraw::writeMember(b, floats, member<2>("fGaussianBlurOffset"), rows, 4);
    }
    draw->unmapConstantBuffer(cb);
  }
  if (const u32 cb = handle<3>("CBFilter")) {
    if (auto* b = static_cast<f32*>(draw->mapConstantBuffer(cb, true))) {
      const u32 floats = shader->getConstantBufferSize(cb);
      // The same rectangle goes out as the coordinate limits, which matter where the vertical pass
      // must not read a neighbouring square of the atlas.
      const f32 uvMin[4] = {k[0], k[1], 0, 0}, uvMax[4] = {k[2], k[3], 0, 0};
      cDraw::writeMember(b, floats, member<4>("fFilterUVMin"), uvMin, 1);
      cDraw::writeMember(b, floats, member<5>("fFilterUVMax"), uvMax, 1);
    }
    draw->unmapConstantBuffer(cb);
  }
}

void uBloomFilter::setShaderParam(cDraw* draw) {
  if (!draw) return;
  const sShader* shader = sShader::get();
  if (const u32 cb = handle<6>("CBBloom"); cb && shader) {
    if (auto* b = static_cast<f32*>(draw->mapConstantBuffer(cb, true))) {
      // Balances getBloomScale: at a threshold of 0.75 the extraction scale is 4 and k is 1, at
      // 0.5 they are 2 and 2, so their product stays 4 below a threshold of 1. At the default
      // threshold of 1 both are 0 and the tint is black.
      const f32 k = 4 * (1 - mBloomThreshold);
      const f32 colour[4] = {mBloomColor.x * k, mBloomColor.y * k, mBloomColor.z * k, 0};
      cDraw::writeMember(b, shader->getConstantBufferSize(cb), member<7>("fBloomColor"), colour, 1);
    }
    draw->unmapConstantBuffer(cb);
  }
  if (const u32 slot = handle<8>("tBloomGatherMap")) draw->setTexture(slot, mpGatherMap);
}

void uBloomFilter::draw(cDraw* draw) {
  nDraw::Scene* scene = draw ? draw->getScene() : nullptr;
  const sScene* renderScene = sScene::get();
  // Without an sScene instance there is no quality setting to ask, and the filter runs.
  if (!scene || (renderScene && !(renderScene->getVisualQuality() & sScene::QUALITY_BLOOM))) return;
  const nDraw::FrameBuffer* layer6 = scene->getFrameBuffer(6);
  nDraw::Texture* q = layer6 ? layer6->getColorTexture() : nullptr;
  // A texture of zero width or height must stop here, since the extraction coordinates are divided
  // by its size. These returns come before the first pushState, so there is nothing to pop.
  if (!q || !q->getWidth() || !q->getHeight() || !mpGatherFrameBuffer || !mpBlurFrameBuffer[1]) return;
  const sShader* shader = sShader::get();
  const KxRect vp = draw->getViewport();
  const f32 qw = f32(q->getWidth()), qh = f32(q->getHeight());
  const s32 sw = scene->getWidth(), sh = scene->getHeight();

  // Saved before the layer and state change: later units keep their own.
  draw->pushState(0);
  draw->setLayer(9);
  draw->setPriority(mGatherPriority);
  draw->setBlendMode(0, kWhite);
  draw->setDepthStencilMode(0, 0);
  draw->setCullMode(0);
  draw->setAlphaTest(false, 0);
  // A second save, holding the settings the passes below share. The pop after the vertical blur
  // comes back to it and it is saved again at once, so the two pops after the gather close both
  // levels.
  draw->pushState(0);
  // The state stack keeps no sampler: the blur passes' choice is undone at the end.
  const u32 samplerSlot = handle<36>("SSFilter");
  void* const previousSampler = samplerSlot ? draw->getSlot(samplerSlot).value : nullptr;

  // Extraction of the viewport's part of the scene.
  if (const u32 cb = handle<9>("CBBloom"); cb && shader) {
    if (auto* b = static_cast<f32*>(draw->mapConstantBuffer(cb, true))) {
      const u32 floats = shader->getConstantBufferSize(cb);
      const f32 threshold[4] = {mBloomThreshold, 0, 0, 0}, scale[4] = {getBloomScale(mBloomThreshold), 0, 0, 0};
      cDraw::writeMember(b, floats, member<10>("fBloomThreshold"), threshold, 1);
      cDraw::writeMember(b, floats, member<11>("fBloomScale"), scale, 1);
    }
    draw->unmapConstantBuffer(cb);
  }
  draw->setFrameBuffer(mpExtractionFrameBuffer);
  draw->setViewport(KxRect(0, 0, EXTRACTION_SIZE, EXTRACTION_SIZE));
  draw->clear(1, kOpaqueBlack, 0, 1.0f);
  bindBase<12>(draw, q);
  if (selectTechnique<13>(draw, "TBloomFilter", "Extraction")) {
    // Order is left, top, right, bottom, with v turned round. In a 1280 by 720 scene and texture,
    // a viewport on the right half (640, 0, 1280, 720) gives 0.5, 1, 1, 0.
    const f32 source[4] = {f32(vp.left) / qw, f32(sh - vp.top) / qh, f32(vp.right) / qw, f32(sh - vp.bottom) / qh};
    drawQuad(draw, source);
  }

  // Scale-down by 4, four taps a texel.
  draw->setFrameBuffer(mpScaleDownFrameBuffer);
  draw->setViewport(KxRect(0, 0, SCALE_DOWN_SIZE, SCALE_DOWN_SIZE));
  draw->clear(1, kOpaqueBlack, 0, 1.0f);
  bindBase<15>(draw, mpExtractionMap);
  if (selectTechnique<16>(draw, "TBloomFilter", "ScaleDown")) {
    draw->setPrimitiveType(4);
    draw->setInputLayout(handle<18>("IABloomFilter"));
    // One destination texel spans four source texels, so these offsets are one and three source
    // texels: 0.25 / 64 = 1/256 and 0.75 / 64 = 3/256. The four pairs of a vertex combine them on
    // both axes.
    const f32 a = 0.25f / SCALE_DOWN_SIZE, b = 0.75f / SCALE_DOWN_SIZE;
    const f32 corners[4][4] = {{-1, 1, 0, 1}, {1, 1, 1, 1}, {-1, -1, 0, 0}, {1, -1, 1, 0}};
    f32 v[4][10];
    for (u32 i = 0; i < 4; ++i) {
      const f32 u0 = corners[i][2], v0 = corners[i][3];
      const f32 row[10] = {corners[i][0], corners[i][1], u0 + a, v0 + a, u0 + b, v0 + a, u0 + a, v0 + b, u0 + b, v0 + b};
      std::memcpy(v[i], row, sizeof row);
    }
    drawStrip(draw, v);
  }

  // Horizontal blur of the four sizes into atlas 0.
  draw->setFrameBuffer(mpBlurFrameBuffer[0]);
  draw->setViewport(KxRect(0, 0, ATLAS_WIDTH, ATLAS_HEIGHT));
  draw->clear(1, kOpaqueBlack, 0, 1.0f);
  // The same full rectangle in two orders: kWhole runs from lower to upper v for writeGaussian,
  // kUpright puts v = 1 at the top for drawQuad.
  static const f32 kWhole[4] = {0, 0, 1, 1}, kUpright[4] = {0, 1, 1, 0};
  for (u32 i = 0; i < SIZE_COUNT; ++i) {
    const u32 n = EXTRACTION_SIZE >> i;
    // Sizes 0 and 2 have as many pixels as their source (256 and 64), so point sampling fits.
    // Sizes 1 and 3 halve it (256 to 128, 64 to 32) and use linear sampling, with taps moved by
    // half a destination pixel.
    const bool linear = i & 1;
    if (linear)
      setSampler<19>(draw, "SSLinear");
    else
      setSampler<21>(draw, "SSPoint");
    writeGaussian(draw, n, true, kWhole, linear ? 0.5f / f32(n) : 0.0f);
    draw->setViewport(getAtlasRect(i));
    bindBase<23>(draw, i < 2 ? mpExtractionMap : mpScaleDownMap);
    if (selectTechnique<24>(draw, "TFilter", "GaussianBlur")) drawQuad(draw, kUpright);
  }

  // Vertical blur into atlas 1: each square's three-pixel frame with clamping, its inside without.
  draw->setFrameBuffer(mpBlurFrameBuffer[1]);
  draw->setViewport(KxRect(0, 0, ATLAS_WIDTH, ATLAS_HEIGHT));
  draw->clear(1, kOpaqueBlack, 0, 1.0f);
  setSampler<21>(draw, "SSPoint");
  draw->enableScissor();
  for (u32 i = 0; i < SIZE_COUNT; ++i) {
    const KxRect p = getAtlasRect(i);
    f32 u[4];
    getAtlasUV(i, u);
    // k and d below hold the same square in different orders. For size 1, k is 0.5, 0.5, 0.75, 1
    // and d is 0.5, 1, 0.75, 0.5.
    const f32 k[4] = {u[0], 1 - u[3], u[2], 1 - u[1]};
    writeGaussian(draw, EXTRACTION_SIZE >> i, false, k, 0.0f);
    bindBase<23>(draw, mpBlurMap[0]);
    setSampler<21>(draw, "SSPoint");
    draw->setViewport(p);
    const f32 d[4] = {u[0], 1 - u[1], u[2], 1 - u[3]};
    const s32 l = p.left, t = p.top, r = p.right, b = p.bottom;
    // Taps reach three pixels either way, so from row t + 3 to row b - 4 they stay inside the
    // square and need no clamping. The four strips and the inside cover each pixel once: for the
    // 32-pixel square, 96 + 96 + 78 + 78 + 676 = 1024.
    if (selectTechnique<26>(draw, "TFilter", "GaussianBlurClamp")) {
      scissoredQuad(draw, KxRect(l, t, r, t + 3), d);
      scissoredQuad(draw, KxRect(l, b - 3, r, b), d);
      scissoredQuad(draw, KxRect(l, t + 3, l + 3, b - 3), d);
      scissoredQuad(draw, KxRect(r - 3, t + 3, r, b - 3), d);
    }
    if (selectTechnique<24>(draw, "TFilter", "GaussianBlur")) scissoredQuad(draw, KxRect(l + 3, t + 3, r - 3, b - 3), d);
  }
  draw->popState(0);
  draw->pushState(0);
  draw->disableScissor();

  // Gather the four sizes into the viewport's rectangle of the gather map.
  const s32 gw = s32(mpGatherMap->getWidth()), gh = s32(mpGatherMap->getHeight());
  // Maps the viewport into the gather map with top and bottom exchanged: the upper half of a 1280
  // by 720 scene, (0, 0, 1280, 360), becomes (0, 128, 256, 256). The products are formed in 64
  // bits so they cannot overflow. A scene size of 0 gives an empty rectangle.
  const KxRect a(sw ? s32(s64(vp.left) * gw / sw) : 0, sh ? gh - s32(s64(vp.bottom) * gh / sh) : 0,
                 sw ? s32(s64(vp.right) * gw / sw) : 0, sh ? gh - s32(s64(vp.top) * gh / sh) : 0);
  draw->setFrameBuffer(mpGatherFrameBuffer);
  draw->setViewport(KxRect(0, 0, GATHER_SIZE, GATHER_SIZE));
  // move() resets the flag, so the first draw after it clears the map. Later draws leave it alone,
  // which lets several viewports fill their own rectangles without wiping each other's.
  if (!mGatherCleared) {
    draw->clear(1, kOpaqueBlack, 0, 1.0f);
    mGatherCleared = true;
  }
  draw->setViewport(a);
  bindBase<23>(draw, mpBlurMap[1]);
  draw->setPrimitiveType(4);
  draw->setInputLayout(handle<18>("IABloomFilter"));
  f32 v[4][10];
  const f32 corners[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
  for (u32 c = 0; c < 4; ++c) {
    v[c][0] = corners[c][0];
    v[c][1] = corners[c][1];
    for (u32 j = 0; j < SIZE_COUNT; ++j) {
      f32 u[4];
      getAtlasUV(j, u);
      v[c][2 + j * 2] = corners[c][0] < 0 ? u[0] : u[2];
      // The lower clip edge takes the square's top v, so the picture is turned over to match the
      // exchanged rectangle. One vertex carries a corner of each of the four squares, filling
      // floats 2 to 9.
      v[c][3 + j * 2] = corners[c][1] < 0 ? 1 - u[1] : 1 - u[3];
    }
  }
  draw->enableScissor();
  // One texel of the 32-pixel blur covers 8 pixels of the full 256-pixel map, so a border of that
  // width is left to the clamped technique.
  const KxRect inside(a.left + 8, a.top + 8, a.right - 8, a.bottom - 8);
  if (!isEmpty(inside) && selectTechnique<28>(draw, "TBloomFilter", "Gather")) {
    draw->setScissor(inside);
    drawStrip(draw, v);
  }
  if (selectTechnique<30>(draw, "TBloomFilter", "GatherClamp")) {
    if (const u32 cb = handle<32>("CBBloomGather"); cb && shader) {
      if (auto* b = static_cast<f32*>(draw->mapConstantBuffer(cb, true))) {
        const f32 hx = 0.5f / GATHER_SIZE, hy = 0.5f / GATHER_SIZE;
        f32 rows[12];
        // Size 0 gets no range; sizes 1 to 3 fill rows 0 to 2. The array length and the row count
        // passed below are tied to SIZE_COUNT being 4.
        for (u32 j = 1; j < SIZE_COUNT; ++j) {
          f32 u[4];
          getAtlasUV(j, u);
          // The inset of 1/512 is a whole texel across the 512-wide atlas but half a texel down
          // its 256 rows.
          const f32 row[4] = {u[0] + hx, 1 - u[3] + hy, u[2] - hx, 1 - u[1] - hy};
          std::memcpy(&rows[(j - 1) * 4], row, sizeof row);
        }
        cDraw::writeMember(b, shader->getConstantBufferSize(cb), member<33>("fBloomGatherUVRange"), rows, 3);
      }
      draw->unmapConstantBuffer(cb);
    }
    const KxRect frame[4] = {KxRect(a.left, a.top, a.right, a.top + 8), KxRect(a.left, a.bottom - 8, a.right, a.bottom),
                             KxRect(a.left, a.top + 8, a.left + 8, a.bottom - 8),
                             KxRect(a.right - 8, a.top + 8, a.right, a.bottom - 8)};
    for (const KxRect& s : frame) {
      // With 16 rows or fewer the side strips are empty, and the top and bottom strips already
      // cover the full height.
      if (isEmpty(s)) continue;
      draw->setScissor(s);
      drawStrip(draw, v);
    }
  }
  draw->disableScissor();
  draw->popState(0);
  draw->popState(0);
  if (samplerSlot) draw->setSamplerState(samplerSlot, previousSampler);

  const sRender* render = sRender::get();
  // With a combine filter set, the gather map is left ready for it; drawing here as well would add
  // the bloom twice.
  if (render && render->getSceneCombineFilter()) return;
  nDraw::FrameBuffer* target = scene->getFrameBuffer(9);
  if (!target) return;
  draw->pushState(0);
  draw->setLayer(9);
  draw->setPriority(mGatherPriority);
  draw->setFrameBuffer(target);
  draw->setViewport(KxRect(0, 0, sw, sh));
  setShaderParam(draw);
  if (selectTechnique<34>(draw, "TBloomFilter", "Direct")) {
    draw->setBlendMode(2, kWhite);
    draw->setDepthStencilMode(0, 0);
    draw->setCullMode(0);
    draw->setAlphaTest(false, 0);
    static const f32 kZero[4] = {0, 0, 0, 0};
    drawQuad(draw, kZero);
  }
  draw->popState(0);
}
