/*
 * Each call of move() advances the effect by one step, and draw() turns the state it left into one
 * or two quads. The picture comes from the colour texture of the primary scene's layer 6 and is
 * drawn into layer 9 of the scene being drawn. The first quad carries the picture with its noise,
 * and the second, while the blank scan is on, lays a band over it. The band position is shared
 * both ways: move() shifts it and draw() wraps it at the edges of the viewport.
 */
#include "engine/render/uTVNoiseFilter.h"

#include <algorithm>
#include <cstring>

#include "engine/core/KxPropertyList.h"
#include "engine/core/KxRandom.h"
#include "engine/core/sResource.h"
#include "engine/framework/sMain.h"
#include "engine/render/cDraw.h"
#include "engine/render/nDrawBuffer.h"
#include "engine/render/nDrawScene.h"
#include "engine/render/nDrawTexture.h"
#include "engine/render/rTexture.h"
#include "engine/render/sRender.h"
#include "engine/render/sScene.h"
#include "engine/render/sShader.h"

KX_DEFINE_DTI(uTVNoiseFilter, uFilter, 0);

namespace {
struct TVNoiseSites {};
template <int Site>
u32 handle(const char* name) {
  return SHADER_HANDLE_HOLDER<TVNoiseSites, Site>::get(name);
}
template <int Site>
u32 member(const char* name) {
  return SHADER_HANDLE_HOLDER<TVNoiseSites, Site>::getMember(name);
}
// Uses two site numbers, Site for the set and Site + 1 for the technique: selectTechnique<15>
// takes 15 and 16, so the next handle is 17. When it returns false no technique was set, and the
// caller must skip its quad.
template <int Site>
bool selectTechnique(cDraw* draw, const char* name) {
  const u32 set = handle<Site>("TTVNoiseFilter");
  const s32 t = set ? SHADER_HANDLE_HOLDER<TVNoiseSites, Site + 1>::get(set, name) : -1;
  if (t < 0) return false;
  draw->setTechnique(set, u32(t));
  return true;
}
const KxColor kWhite(255, 255, 255, 255);

// The range is 0 to 1 with both ends possible: the largest u32 values round up to 2^32 as f32,
// which gives exactly 1.
f32 rand01() { return f32(gKxRandom.getU32()) * (1.0f / 4294967296.0f); }

u32 orientation() {
  const sMain* main = sMain::get();
  return main ? main->getDeviceOrientation() : 1;
}

// The reference from requestResource passes to the caller. A resource of another type is released
// here, since the caller gets null and could not do it.
rTexture* loadTexture(const char* path) {
  sResource* resources = sResource::get();
  cResource* r = resources ? resources->requestResource(&rTexture::DTI, path, 1) : nullptr;
  rTexture* t = r ? kxCast<rTexture>(r) : nullptr;
  if (r && !t) r->release();
  return t;
}

// Takes the new reference before dropping the old one. A null texture just empties the field.
void replace(rTexture*& field, rTexture* texture) {
  if (field == texture) return;
  if (texture) texture->addRef();
  if (field) field->release();
  field = texture;
}
}  // namespace

uTVNoiseFilter::uTVNoiseFilter() {
  setPriority(32);
  // Stored directly because loadTexture already hands over a reference; going through the setters
  // would add a second one that nothing releases.
  mpTVNoiseTexture = loadTexture(NOISE_TEXTURE_PATH);
  mpTVMaskTexture = loadTexture(MASK_TEXTURE_PATH);
}

uTVNoiseFilter::~uTVNoiseFilter() {
  setNoiseTexture(nullptr);
  setMaskTexture(nullptr);
}

void uTVNoiseFilter::setNoiseTexture(rTexture* texture) { replace(mpTVNoiseTexture, texture); }
void uTVNoiseFilter::setMaskTexture(rTexture* texture) { replace(mpTVMaskTexture, texture); }

void uTVNoiseFilter::registerProperties(KxPropertyList* list) {
  uFilter::registerProperties(list);
  list->addField<KX_PROP_VECTOR3>("mNoisyUVOffset", this, &mNoisyUVOffset);
  list->addField<KX_PROP_BOOL>("mRandomUVOffset", this, &mRandomUVOffset);
  list->addField<KX_PROP_F32>("mNoisePower", this, &mNoisePower);
  list->addField<KX_PROP_F32>("mNoisePowerCroma", this, &mNoisePowerCroma);
  list->addField<KX_PROP_F32>("mScaleY", this, &mScaleY);
  list->addField<KX_PROP_F32>("mScaleCrCb", this, &mScaleCrCb);
  // The textures go through getter and setter rather than addField, so that a change made through
  // the property list keeps the reference counts right.
  if (KxProperty* p = list->newProperty())
    p->initAccessor("mpTVNoiseTexture", this, "resource", &uTVNoiseFilter::getNoiseTexture, nullptr,
                    &uTVNoiseFilter::setNoiseTexture, nullptr, 0);
  list->addField<KX_PROP_U32>("mScanlineSize", this, &mScanlineSize);
  list->addField<KX_PROP_F32>("mScanlineAlpha", this, &mScanlineAlpha);
  if (KxProperty* p = list->newProperty())
    p->initAccessor("mpTVMaskTexture", this, "resource", &uTVNoiseFilter::getMaskTexture, nullptr,
                    &uTVNoiseFilter::setMaskTexture, nullptr, 0);
  list->addField<KX_PROP_BOOL>("mEnableBlankScan", this, &mEnableBlankScan);
  list->addField<KX_PROP_F32>("mBlankSpeed", this, &mBlankSpeed);
  list->addField<KX_PROP_U8>("mBlankAlpha", this, &mBlankAlpha);
  list->addField<KX_PROP_F32>("mBlankSize", this, &mBlankSize);
  list->addField<KX_PROP_F32>("mShockNoiseFreq", this, &mShockNoiseFreq);
  list->addField<KX_PROP_F32>("mHSyncNoiseAmplitude", this, &mHSyncNoiseAmplitude);
  list->addField<KX_PROP_F32>("mVSyncNoiseAmplitude", this, &mVSyncNoiseAmplitude);
  list->addField<KX_PROP_F32>("mShockDetailReduction", this, &mShockDetailReduction);
  list->addField<KX_PROP_F32>("mHSyncBlankWidth", this, &mHSyncBlankWidth);
  list->addField<KX_PROP_F32>("mVSyncBlankWidth", this, &mVSyncBlankWidth);
  list->addField<KX_PROP_VECTOR4>("mVSyncBlankColor", this, &mVSyncBlankColor);
}

void uTVNoiseFilter::move() {
  if (mRandomUVOffset) {
    // Two statements fix which random number becomes u and which v; as arguments of one call their
    // order would be open.
    const f32 u = rand01();
    const f32 v = rand01();
    mNoisyUVOffset = KxVector3(u, v, 0);
  }
  const u32 o = orientation();
  // The step is per call, not per second. Orientations 3 and 4 count upwards and the others
  // downwards, which decides the edge draw() tests when it wraps the band.
  mBlankPos += (o == 3 || o == 4) ? mBlankSpeed : -mBlankSpeed;
  // While a shock runs, its strength jitters around the amplitudes chosen at its start: the first
  // value between 0 and the full amplitude, the next two between 1 and 1.1 times theirs. The early
  // return keeps a new shock from starting before this one has ended.
  if (mShockCount != 0) {
    mShock[0] = mShockAmplitude[0] * rand01();
    mShock[1] = mShockAmplitude[1] * (rand01() / 10 + 1);
    mShock[2] = mShockDetailReduction * (rand01() / 10 + 1);
    --mShockCount;
    return;
  }
  // The chance is rolled on each move() outside a shock, so a frequency of 0 starts none. The
  // length is 0 to 15 calls and each amplitude lies between minus and plus its property. With a
  // length of 5, the next five calls shake the picture and the sixth rolls again.
  if (rand01() < mShockNoiseFreq) {
    mShockCount = gKxRandom.getU32() & 15;
    mShockAmplitude[0] = mHSyncNoiseAmplitude * (2 * rand01() - 1);
    mShockAmplitude[1] = mVSyncNoiseAmplitude * (2 * rand01() - 1);
    mShock[3] = rand01();
  }
  // Also reached on the call that starts a shock, so its effect begins one call later. The fourth
  // value is left alone and holds until the next start.
  mShock[0] = mShock[1] = mShock[2] = 0;
}

void uTVNoiseFilter::draw(cDraw* draw) {
  nDraw::Scene* scene = draw ? draw->getScene() : nullptr;
  if (!scene) return;
  const sRender* render = sRender::get();
  const nDraw::Scene* primary = render ? render->getPrimaryScene() : nullptr;
  const nDraw::FrameBuffer* layer6 = primary ? primary->getFrameBuffer(6) : nullptr;
  nDraw::Texture* source = layer6 ? layer6->getColorTexture() : nullptr;
  // Returns before pushState, so there is nothing to restore, and the divisions by sw and sh below
  // cannot be by zero.
  if (!source || !source->getWidth() || !source->getHeight()) return;
  const f32 sw = f32(source->getWidth()), sh = f32(source->getHeight());
  const sShader* shader = sShader::get();

  // Saved first: the alpha test and the sampler stay this filter's own
  // (the state stack keeps no sampler, so the one found is put back).
  draw->pushState(0);
  draw->setAlphaTest(false, 0);
  const u32 sampler = handle<0>("SSFilter");
  const sShader::Entry* e = shader && sampler ? shader->getObject(sampler) : nullptr;
  void* const previousSampler = e ? draw->getSlot(sampler).value : nullptr;
  if (e) draw->setSamplerState(sampler, e->value);
  draw->setLayer(9);
  draw->setPriority(getPriority());
  draw->setDepthStencilMode(0, 0);
  draw->setCullMode(0);
  draw->setBlendMode(0, kWhite);
  if (const u32 s = handle<1>("tBaseMap")) draw->setTexture(s, source);
  if (const u32 s = handle<2>("tTVNoiseMap")) draw->setTexture(s, mpTVNoiseTexture ? mpTVNoiseTexture->getTexture() : nullptr);
  if (const u32 s = handle<3>("tTVNoiseMaskMap")) draw->setTexture(s, mpTVMaskTexture ? mpTVMaskTexture->getTexture() : nullptr);

  // Read before the viewport is widened to the whole scene below; these edges go on marking the
  // area the filter covers.
  const KxRect vp = draw->getViewport();
  const f32 l = f32(vp.left), t = f32(vp.top), r = f32(vp.right), b = f32(vp.bottom);
  if (const u32 cb = handle<4>("CBFilter"); cb && shader) {
    if (auto* m = static_cast<f32*>(draw->mapConstantBuffer(cb, true))) {
      const u32 floats = shader->getConstantBufferSize(cb);
      // The viewport's edges as fractions of the source: a right edge at 640 in a source 1280 wide
      // gives 0.5.
      const f32 uvMin[4] = {l / sw, t / sh, 0, 0}, uvMax[4] = {r / sw, b / sh, 0, 0};
      cDraw::writeMember(m, floats, member<5>("fFilterUVMin"), uvMin, 1);
      cDraw::writeMember(m, floats, member<6>("fFilterUVMax"), uvMax, 1);
    }
    draw->unmapConstantBuffer(cb);
  }
  if (const u32 cb = handle<7>("CBTVNoiseFilter"); cb && shader) {
    if (auto* m = static_cast<f32*>(draw->mapConstantBuffer(cb, true))) {
      const u32 floats = shader->getConstantBufferSize(cb);
      const f32 offset[4] = {mNoisyUVOffset.x, mNoisyUVOffset.y, mNoisyUVOffset.z, 0};
      const f32 scanline[4] = {f32(mScanlineSize), mScanlineAlpha, 0, 0};
      // The chroma power is relative to the main one: the defaults give 0.15 * 0.25 = 0.0375, so
      // changing mNoisePower scales both.
      const f32 power[4] = {mNoisePower, mNoisePower * mNoisePowerCroma, mScaleY, mScaleCrCb};
      const f32 width[4] = {mHSyncBlankWidth + 1, mVSyncBlankWidth + 1, 0, 0};
      const f32 colour[4] = {mVSyncBlankColor.x, mVSyncBlankColor.y, mVSyncBlankColor.z, mVSyncBlankColor.w};
      const f32 blank[4] = {sScene::intConstant(mEnableBlankScan ? 1 : 0), 0, 0, 0};
      cDraw::writeMember(m, floats, member<8>("fTVNoiseUVOffset"), offset, 1);
      cDraw::writeMember(m, floats, member<9>("fTVNoiseScanline"), scanline, 1);
      cDraw::writeMember(m, floats, member<10>("fTVNoisePower"), power, 1);
      cDraw::writeMember(m, floats, member<11>("fTVNoiseHVSync"), mShock, 1);
      cDraw::writeMember(m, floats, member<12>("fTVNoiseBlankWidth"), width, 1);
      cDraw::writeMember(m, floats, member<13>("fTVNoiseBlankColor"), colour, 1);
      cDraw::writeMember(m, floats, member<14>("fVNoiseEnableBlankScan"), blank, 1);
    }
    draw->unmapConstantBuffer(cb);
  }
  // How often the mask repeats across the quad. With a usable mask one texel covers one pixel, so
  // a 64 texel mask repeats 20 times over 1280 pixels; without one the count stays 2.
  f32 mx = 2, my = 2;
  if (mpTVMaskTexture && mpTVMaskTexture->getWidth() && mpTVMaskTexture->getHeight()) {
    mx = (r - l) / f32(mpTVMaskTexture->getWidth());
    my = (b - t) / f32(mpTVMaskTexture->getHeight());
  }

  // The main quad over the viewport, drawn over the whole scene's viewport.
  if (selectTechnique<15>(draw, "Default")) {
    const f32 w = f32(scene->getWidth()), h = f32(scene->getHeight());
    draw->setViewport(KxRect(0, 0, scene->getWidth(), scene->getHeight()));
    draw->setPrimitiveType(4);
    draw->setInputLayout(handle<17>("IATVNoiseFilter"));
    if (w > 0 && h > 0 && draw->beginDraw()) {
      if (auto* p = static_cast<u8*>(draw->allocVertices(4))) {
        struct Vertex {
          f32 x, y, u, v, mu, mv;
          KxColor c;
        };
        static_assert(sizeof(Vertex) == VERTEX_SIZE);
        // Pixels count down from the top, while clip space and the v coordinate count up. In a
        // scene 720 high, a top edge at 180 becomes y = 0.5 and v = 0.75.
        const Vertex quad[4] = {{2 * l / w - 1, 1 - 2 * t / h, l / w, 1 - t / h, 0, 0, kWhite},
                                {2 * l / w - 1, 1 - 2 * b / h, l / w, 1 - b / h, 0, my, kWhite},
                                {2 * r / w - 1, 1 - 2 * t / h, r / w, 1 - t / h, mx, 0, kWhite},
                                {2 * r / w - 1, 1 - 2 * b / h, r / w, 1 - b / h, mx, my, kWhite}};
        std::memcpy(p, quad, sizeof quad);
      }
    }
    draw->endDraw();
  }

  if (mEnableBlankScan) {
    const u32 o = orientation();
    f32& p = mBlankPos;
    // The band restarts at the far side once it has left. With the defaults, orientation 1 and a
    // bottom edge of 720, moves from 0 give -144, -288 and -432; the last is below -360, so the
    // band jumps to 720.
    switch (o) {
      case 2:
        if (p < -mBlankSize) p = r;
        break;
      case 3:
        if (p > b) p = -mBlankSize;
        break;
      case 4:
        if (p > r) p = -mBlankSize;
        break;
      default:
        if (p < -mBlankSize) p = b;
        break;
    }
    draw->setDepthStencilMode(0, 0);
    draw->setCullMode(0);
    draw->setBlendMode(1, kWhite);
    // For orientations 1 and 3 the position counts up from the viewport's bottom edge, and the
    // band is half of mBlankSize thick. Cutting at the top edge lets it slide in: with a full 720
    // high viewport, position 720 gives no height, and 576 gives 576 to 720, or 0.6 to 1 in clip
    // space.
    const f32 q = (o == 1 || o == 3) ? sh - b : 0;
    const f32 start = std::min(q + p, sh - t), end = std::min(q + p + mBlankSize / 2, sh - t);
    if (selectTechnique<18>(draw, "Scan")) {
      draw->setPrimitiveType(4);
      draw->setInputLayout(handle<20>("IATVScanFilter"));
      if (draw->beginDraw()) {
        if (auto* v = static_cast<u8*>(draw->allocVertices(4))) {
          struct Vertex {
            f32 x, y;
            KxColor c;
          };
          static_assert(sizeof(Vertex) == SCAN_VERTEX_SIZE);
          const KxColor c(0, 0, 0, mBlankAlpha);
          const f32 xl = 2 * l / sw - 1, xr = 2 * r / sw - 1;
          Vertex band[4];
          // Orientations 2 and 4 scroll the band along x, so start and end are scaled by the width
          // instead of the height.
          if (o == 2 || o == 4) {
            const f32 e = 2 * end / sw - 1, s = 2 * start / sw - 1;
            band[0] = {e, xl, c}, band[1] = {s, xl, c}, band[2] = {e, xr, c}, band[3] = {s, xr, c};
          } else {
            const f32 e = 2 * end / sh - 1, s = 2 * start / sh - 1;
            band[0] = {xl, e, c}, band[1] = {xl, s, c}, band[2] = {xr, e, c}, band[3] = {xr, s, c};
          }
          std::memcpy(v, band, sizeof band);
        }
      }
      draw->endDraw();
    }
  }
  draw->popState(0);
  // With e null no sampler was set above, and the slot still holds what it had.
  if (e) draw->setSamplerState(sampler, previousSampler);
}
