/*
 * Lays a depth-of-field effect over one layer: the layer's picture and depth are reduced into the
 * first of two half-size textures, blurred back and forth between the pair, and composited with
 * the technique mType picks. The constructor sizes the pair from the primary scene, and draw does
 * nothing without them. The setters hold near and far to their sides of the focus as distances;
 * draw turns those distances into depths with getDepth before the shader constants are written. A
 * nested state level separates the half-size passes from the composite.
 */
#include "engine/render/uDOFFilter2.h"

#include <algorithm>
#include <cmath>

#include "engine/core/KxPropertyList.h"
#include "engine/model/sCamera.h"
#include "engine/model/uCamera.h"
#include "engine/render/cDraw.h"
#include "engine/render/nDrawBuffer.h"
#include "engine/render/nDrawScene.h"
#include "engine/render/nDrawTexture.h"
#include "engine/render/sRender.h"
#include "engine/render/sShader.h"
#include "engine/render/uBokehFilter.h"

KX_DEFINE_DTI(uDOFFilter2, uFilter, 0);

namespace {
// An empty tag type: it makes the holder instances here distinct from those of another filter's
// tag, although both number their sites from 0.
struct DOF2Sites {};
// The site number selects the holder instance, so a number has to stay with one name: 19 is
// tBaseMap wherever it appears.
template <int Site>
u32 handle(const char* name) {
  return SHADER_HANDLE_HOLDER<DOF2Sites, Site>::get(name);
}
template <int Site>
u32 member(const char* name) {
  return SHADER_HANDLE_HOLDER<DOF2Sites, Site>::getMember(name);
}
// Uses two sites, Site for the technique set and Site + 1 for the technique, so a call with 17
// also takes 18. On false the context keeps its previous technique, and the caller has to skip its
// quad.
template <int Site>
bool selectTechnique(cDraw* draw, const char* name) {
  const u32 s = handle<Site>("TDOFFilter2");
  const s32 t = s ? SHADER_HANDLE_HOLDER<DOF2Sites, Site + 1>::get(s, name) : -1;
  if (t < 0) return false;
  draw->setTechnique(s, u32(t));
  return true;
}
const KxColor kWhite(255, 255, 255, 255);
// Tap offsets inside the unit circle, the first at its centre. draw divides them by the half-size
// width and height, so a length of 1 becomes one texel there.
const f32 kPoisson[8][2] = {{0, 0},           {0.527837f, -0.085868f}, {-0.040088f, 0.536087f}, {-0.670445f, -0.179949f},
                            {-0.419418f, -0.616039f}, {0.440453f, -0.639399f}, {-0.757088f, 0.349334f}, {0.574619f, 0.685879f}};

// The camera of viewport 0, or null. The setters run without a draw context and so clamp against
// this one, while draw works with the context's own viewport.
uCamera* firstCamera() {
  const sCamera* cameras = sCamera::get();
  const sCamera::Viewport* v = cameras ? cameras->getViewport(0) : nullptr;
  return v ? v->getCamera() : nullptr;
}
}  // namespace

uDOFFilter2::uDOFFilter2() {
  setPriority(27000);
  const sRender* render = sRender::get();
  const nDraw::Scene* primary = render ? render->getPrimaryScene() : nullptr;
  // A side below 2 halves to 0, which would ask for an empty texture. The pointers then stay null
  // and draw returns on them.
  if (!primary || primary->getWidth() / 2 <= 0 || primary->getHeight() / 2 <= 0) return;
  for (u32 i = 0; i < 2; ++i) {
    mpTempTexture[i] = new nDraw::Texture(u32(primary->getWidth() / 2), u32(primary->getHeight() / 2), 1, 1, 2, nullptr);
    mpTempFrameBuffer[i] = new nDraw::FrameBuffer(mpTempTexture[i], nullptr, 0, 0);
  }
}

uDOFFilter2::~uDOFFilter2() {
  for (u32 i = 0; i < 2; ++i) {
    // Null when the constructor returned before making the targets.
    if (mpTempTexture[i]) mpTempTexture[i]->release();
    if (mpTempFrameBuffer[i]) mpTempFrameBuffer[i]->release();
  }
}

void uDOFFilter2::registerProperties(KxPropertyList* list) {
  uFilter::registerProperties(list);
  list->addField<KX_PROP_U16>("mPass", this, &mPass);
  list->addField<KX_PROP_U32>("mType", this, &mType);
  list->addField<KX_PROP_U32>("mBlurType", this, &mBlurType);
  list->addField<KX_PROP_F32>("mBlurSize", this, &mBlurSize);
  list->addField<KX_PROP_VECTOR3>("mGradateColor", this, &mGradateColor);
  list->addAccessor<KX_PROP_U32>("mBlurCount", this, &uDOFFilter2::getBlurCount, &uDOFFilter2::setBlurCount);
  list->addField<KX_PROP_F32>("mNearBlurLimit", this, &mNearBlurLimit);
  list->addField<KX_PROP_F32>("mFarBlurLimit", this, &mFarBlurLimit);
  // Listed ahead of mNear and mFar, whose setters clamp against it: a near of 3000 set while the
  // focus is still 1000 would be cut to 1000.
  list->addAccessor<KX_PROP_F32>("mFocal", this, &uDOFFilter2::getFocal, &uDOFFilter2::setFocal);
  list->addAccessor<KX_PROP_F32>("mNear", this, &uDOFFilter2::getNear, &uDOFFilter2::setNear);
  list->addAccessor<KX_PROP_F32>("mFar", this, &uDOFFilter2::getFar, &uDOFFilter2::setFar);
  list->addField<KX_PROP_F32>("mAperture", this, &mAperture);
  list->addField<KX_PROP_F32>("mFocalLength", this, &mFocalLength);
  // The scale and the bias are results, not settings: draw computes both anew, so a value set here
  // lasts until then.
  list->addField<KX_PROP_F32>("mCoCScale", this, &mCoCScale, KX_PROP_NO_TABLE);
  list->addField<KX_PROP_F32>("mCoCBias", this, &mCoCBias, KX_PROP_NO_TABLE);
  list->addField<KX_PROP_F32>("mLowCoCScale", this, &mLowCoCScale);
  list->addField<KX_PROP_CLASSREF>("mpTempTexture[0]", this, &mpTempTexture[0], KX_PROP_NO_TABLE | KX_PROP_NO_SAVE);
  list->addField<KX_PROP_VECTOR2>("mPoissonUVMinBias", this, &mPoissonUVMinBias);
  list->addField<KX_PROP_VECTOR2>("mPoissonUVMaxBias", this, &mPoissonUVMaxBias);
}

void uDOFFilter2::setBlurCount(u32 count) {
  // Each repetition is two full passes: a bound keeps a stray value from stalling the frame.
  count = std::min(count, BLUR_COUNT_MAX);
  if (count != mBlurCount) mBlurCount = count;
}

// The limits apply in turn and a later one wins: with a focus of 50 and a camera near plane of
// 100, the result is 100 whatever was passed. They are tested at the call; setFocal does not apply
// them again.
void uDOFFilter2::setNear(f32 v) {
  mNear = v;
  if (mNear > mFocal) mNear = mFocal;
  if (const uCamera* c = firstCamera())
    if (mNear < c->mNearPlane) mNear = c->mNearPlane;
  if (mNear < 0) mNear = 0;
}

// With a focus of 1000 and a far plane of 5000, 500 becomes 1000 and 9000 becomes 5000. Without a
// camera the focus is the sole limit.
void uDOFFilter2::setFar(f32 v) {
  mFar = v;
  if (mFar < mFocal) mFar = mFocal;
  if (const uCamera* c = firstCamera())
    if (mFar > c->mFarPlane) mFar = c->mFarPlane;
}

f32 uDOFFilter2::getDepth(const cDraw* draw, f32 d) {
  const KxMatrix m = draw->getViewMatrix() * draw->getProjMatrix();
  const KxVector3& p = draw->getCameraPos();
  const KxVector4 dir = draw->getCameraDir();
  const f32 x[3] = {p.x + dir.x * d, p.y + dir.y * d, p.z + dir.z * d};
  // Row-vector transform of (x, 1) by view times projection, worked out for the z and w columns
  // alone; the last row is the share of the implied 1.
  f32 z = m.m[3][2], w = m.m[3][3];
  for (u32 i = 0; i < 3; ++i) {
    z += x[i] * m.m[i][2];
    w += x[i] * m.m[i][3];
  }
  const f32 depth = z * (w != 0.0f ? 1.0f / w : 0.0f);
  // NaN is tested first because std::clamp would hand it back unchanged.
  return std::isnan(depth) ? 0.0f : std::clamp(depth, 0.0f, 1.0f);
}

// Samples the Gaussian at -2 to 2 and divides by the sum, so the blur keeps the picture's
// brightness. The default deviation of 10 gives about 0.198, 0.201, 0.202, 0.201, 0.198, nearly a
// plain average; a deviation of 0 gives 0, 0, 1, 0, 0.
void uDOFFilter2::getBlurWeights(f32 sigma, f32 out[5]) {
  f32 sum = 0;
  const f32 twoSigma2 = 2 * sigma * sigma, norm = std::sqrt(6.2831855f * sigma * sigma);
  for (s32 k = -2; k <= 2; ++k) {
    const f32 w = twoSigma2 > 0 ? std::exp(-f32(k * k) / twoSigma2) / norm : (k == 0 ? 1.0f : 0.0f);
    sum += out[k + 2] = std::isfinite(w) ? w : 0.0f;
  }
  // Reached for instance with a deviation of 1e20, whose square overflows to infinity and turns
  // the five weights into 0. The lone centre weight then leaves the picture unblurred instead of
  // dividing by 0.
  if (!(sum > 0) || !std::isfinite(sum)) {
    for (u32 i = 0; i < 5; ++i) out[i] = i == 2 ? 1.0f : 0.0f;
    return;
  }
  for (u32 i = 0; i < 5; ++i) out[i] /= sum;
}

f32 uDOFFilter2::safeInverse(f32 d) {
  const f32 r = d != 0.0f ? 1.0f / d : 0.0f;
  // A d that is not 0 can still be too small: 1 / 1e-39 overflows a float, and the result is 0 as
  // well.
  return std::isfinite(r) ? r : 0.0f;
}

void uDOFFilter2::draw(cDraw* draw) {
  nDraw::Scene* scene = draw ? draw->getScene() : nullptr;
  if (!scene) return;
  const sCamera* cameras = sCamera::get();
  const sCamera::Viewport* view = cameras ? cameras->getViewport(draw->getViewportIndex()) : nullptr;
  if (!view || !view->getCamera()) return;
  const sRender* render = sRender::get();
  const nDraw::Scene* primary = render ? render->getPrimaryScene() : nullptr;
  // A layer of 0 is taken as no layer for this pass, and nothing is drawn.
  const u32 layer = uBokehFilter::getLayer(mPass);
  if (!primary || layer == 0) return;
  const nDraw::FrameBuffer* fb = scene->getFrameBuffer(layer);
  nDraw::Texture* t = fb ? fb->getColorTexture() : nullptr;
  nDraw::Texture* z = fb ? fb->getDepthTexture() : nullptr;
  if (!t || !z || !mpTempTexture[0] || !mpTempTexture[1] || !mpTempFrameBuffer[0] || !mpTempFrameBuffer[1]) return;
  if (!t->getWidth() || !t->getHeight()) return;
  // Read before the half-size passes replace the viewport; the composite sets it again.
  const KxRect vp = draw->getViewport();
  const f32 w2 = f32(mpTempTexture[0]->getWidth()), h2 = f32(mpTempTexture[0]->getHeight());
  const sShader* shader = sShader::get();

  // The returns above come before this push and so need no pop. From here on the function has to
  // run through to the final popState.
  draw->pushState(0);
  draw->setLayer(layer);
  draw->setPriority(getPriority());
  const f32 F = getDepth(draw, mFocal), N = getDepth(draw, mNear);
  f32 R = getDepth(draw, mFar);
  // getDepth clamps to 1, so near and far may both come out as 1; the nudge keeps far above near
  // and the range open.
  if (!(R > N)) R = N + 0.00001f;
  // The circle of confusion; terms that would divide by 0 are 0.
  KxMatrix inverse;
  inverse.inverse(draw->getProjMatrix());
  // Takes the clip point (0, 0, 1, 1) back through the inverse projection. S below is its view z
  // with the sign turned, the distance that belongs to depth 1.
  const f32 vz = inverse.m[2][2] + inverse.m[3][2], vw = inverse.m[2][3] + inverse.m[3][3];
  const f32 K = draw->getCameraNearClip(), S = -vz * safeInverse(vw), A = mAperture, f = mFocalLength;
  // With A = 1, K = 10, S = 1000, f = 0.8 and a focus depth F of 0.5, the scale is 9.5 / 5 = 1.9
  // and the bias 396 / -3000 = -0.132. A focus depth equal to f makes the bias 0.
  mCoCScale = A * (K - F) * safeInverse(K * F);
  mCoCBias = (S - K) * A * f * F * safeInverse(S * K * (F - f));
  draw->setDepthStencilMode(0, 0);
  draw->setCullMode(0);
  draw->setBlendMode(0, kWhite);
  draw->setAlphaTest(false, 0);
  // The composite sets no framebuffer of its own, so it relies on the matching popState to bring
  // back the one in force here.
  draw->pushState(0);

  if (const u32 cb = handle<0>("CBDOFFilter2"); cb && shader) {
    if (auto* b = static_cast<f32*>(draw->mapConstantBuffer(cb, true))) {
      const u32 floats = shader->getConstantBufferSize(cb);
      // A scalar still fills a row of four floats, with zeros after it.
      auto one = [&](u32 m, f32 v) {
        const f32 row[4] = {v, 0, 0, 0};
        cDraw::writeMember(b, floats, m, row, 1);
      };
      one(member<1>("fDOF2Focus"), F);
      one(member<2>("fDOF2Near"), N);
      one(member<3>("fDOF2Far"), R);
      one(member<4>("fDOF2NearLimit"), mNearBlurLimit);
      one(member<5>("fDOF2FarLimit"), mFarBlurLimit);
      const f32 gradate[4] = {mGradateColor.x, mGradateColor.y, mGradateColor.z, 0};
      cDraw::writeMember(b, floats, member<6>("fDOF2GradateColor"), gradate, 1);
      // Reciprocals of the depth spans on either side of the focus: a near of 0.8 and a focus of
      // 0.9 give 10. Where near meets the focus the value is 0.
      one(member<7>("fDOF2CorrectParamNear"), safeInverse(F - N));
      one(member<8>("fDOF2CorrectParamFar"), safeInverse(R - F));
      // Written for type 0 alone, the one that composites with "Poisson"; the light types leave
      // these members unfilled.
      if (mType == 0) {
        one(member<9>("fDOF2CoCScale"), mCoCScale);
        one(member<10>("fDOF2CoCBias"), mCoCBias);
        one(member<11>("fDOF2RadiusScale"), mLowCoCScale);
        const f32 pixel[4] = {1 / w2, 1 / h2, 0, 0};
        cDraw::writeMember(b, floats, member<12>("fDOF2PixelSizeLow"), pixel, 1);
        cDraw::writeMember(b, floats, member<13>("fDOF2PixelSizeHigh"), pixel, 1);
        f32 taps[32] = {};
        for (u32 i = 0; i < 8; ++i) {
          taps[i * 4] = kPoisson[i][0] / w2;
          taps[i * 4 + 1] = kPoisson[i][1] / h2;
        }
        cDraw::writeMember(b, floats, member<14>("fDOF2PoissonOffsets"), taps, 8);
        const f32 tw = f32(t->getWidth()), th = f32(t->getHeight());
        // The bias pulls the sampling bounds inwards: a viewport that spans the whole texture with
        // the default bias of 0.001 ends at 0.999. The outer min and max keep a large bias from
        // pushing a bound past the texture's edge.
        const f32 uvMin[4] = {std::min(f32(vp.left) / tw + mPoissonUVMinBias.x, 1.0f),
                              std::min(f32(vp.top) / th + mPoissonUVMinBias.y, 1.0f), 0, 0};
        const f32 uvMax[4] = {std::max(f32(vp.right) / tw - mPoissonUVMaxBias.x, 0.0f),
                              std::max(f32(vp.bottom) / th - mPoissonUVMaxBias.y, 0.0f), 0, 0};
        cDraw::writeMember(b, floats, member<15>("fDOF2PoissonUVMin"), uvMin, 1);
        cDraw::writeMember(b, floats, member<16>("fDOF2PoissonUVMax"), uvMax, 1);
      }
    }
    // Runs even if the map gave no memory, so an early exit added to the block above must not skip
    // it.
    draw->unmapConstantBuffer(cb);
  }

  static const f32 kWhole[4] = {0, 0, 1, 1};
  draw->setViewport(KxRect(0, 0, s32(w2), s32(h2)));
  draw->setFrameBuffer(mpTempFrameBuffer[0]);
  if (selectTechnique<17>(draw, "DownScale")) {
    if (const u32 s = handle<19>("tBaseMap")) draw->setTexture(s, t);
    if (const u32 s = handle<20>("tDepthMap")) draw->setTexture(s, z);
    drawQuad2(draw, kWhole, kWhole);
  }
  const u32 samplerSlot = handle<21>("SSFilter");
  // Kept so the slot can be given back once the blur passes are done.
  void* const previousSampler = samplerSlot ? draw->getSlot(samplerSlot).value : nullptr;
  // A blur type above 2 leaves the slot with the sampler it already has.
  if (samplerSlot && shader && mBlurType <= 2) {
    const u32 object = mBlurType == 1 ? handle<22>("SSLinear") : handle<23>("SSPoint");
    if (const sShader::Entry* e = object ? shader->getObject(object) : nullptr) draw->setSamplerState(samplerSlot, e->value);
  }
  f32 weights[5];
  getBlurWeights(mBlurDeviation, weights);
  const s32 sw2 = primary->getWidth() / 2, sh2 = primary->getHeight() / 2;
  // Across reads texture 0 into 1, down reads 1 into 0. No pass samples its own target, and the
  // result lies in texture 0 for any count, 0 included.
  for (u32 i = 0; i < mBlurCount; ++i)
    for (u32 across = 0; across < 2; ++across) {
      const bool horizontal = across == 0;
      draw->setFrameBuffer(mpTempFrameBuffer[horizontal ? 1 : 0]);
      if (const u32 s = handle<19>("tBaseMap")) draw->setTexture(s, mpTempTexture[horizontal ? 0 : 1]);
      const bool selected = horizontal ? selectTechnique<24>(draw, "GaussianFilterH") : selectTechnique<26>(draw, "GaussianFilterV");
      if (const u32 cb = handle<28>("CBDOF2Blur"); cb && shader) {
        if (auto* b = static_cast<f32*>(draw->mapConstantBuffer(cb, true))) {
          const u32 floats = shader->getConstantBufferSize(cb);
          const f32 n = horizontal ? w2 : h2;
          f32 offsets[20] = {}, rows[20] = {};
          for (s32 k = -2; k <= 2; ++k) {
            // Steps along the pass's own direction: with mBlurSize 1 and 960 texels the taps lie
            // at -2/960 to 2/960.
            offsets[(k + 2) * 4] = mBlurSize / n * f32(k);
            rows[(k + 2) * 4] = weights[k + 2];
          }
          // Half a texel in from the edges, so that a linear sampler does not reach over the
          // border: at 960 the bounds are about 0.0005 and 0.9995.
          const f32 uvMin[4] = {0.5f / w2, 0.5f / h2, 0, 0};
          const f32 uvMax[4] = {(f32(sw2) - 0.5f) / w2, (f32(sh2) - 0.5f) / h2, 0, 0};
          cDraw::writeMember(b, floats, member<29>("fDOF2BlurUVOffsets"), offsets, 5);
          cDraw::writeMember(b, floats, member<30>("fDOF2BlurWeights"), rows, 5);
          cDraw::writeMember(b, floats, member<31>("fDOF2BlurUVMin"), uvMin, 1);
          cDraw::writeMember(b, floats, member<32>("fDOF2BlurUVMax"), uvMax, 1);
        }
        draw->unmapConstantBuffer(cb);
      }
      if (selected) drawQuad2(draw, kWhole, kWhole);
    }
  if (samplerSlot) draw->setSamplerState(samplerSlot, previousSampler);
  draw->popState(0);

  // A type past the table has no technique: drawn, the composite would take the last pass's.
  const bool composite = mType == 0   ? selectTechnique<33>(draw, "Poisson")
                         : mType == 1 ? selectTechnique<35>(draw, "Light")
                         : mType == 2 ? selectTechnique<37>(draw, "Light2")
                                      : false;
  if (composite) {
    if (const u32 s = handle<19>("tBaseMap")) draw->setTexture(s, t);
    if (const u32 s = handle<20>("tDepthMap")) draw->setTexture(s, z);
    if (const u32 s = handle<39>("tDOFMap")) draw->setTexture(s, mpTempTexture[0]);
    draw->setBlendMode(1, kWhite);
    draw->setViewport(vp);
    const f32 tw = f32(t->getWidth()), th = f32(t->getHeight());
    // The same rectangle twice, the second with top and bottom exchanged: for a viewport from 0 to
    // 540 in a texture 1080 high, r runs from 0 to 0.5 down the screen and s from 0.5 to 0.
    const f32 r[4] = {f32(vp.left) / tw, f32(vp.top) / th, f32(vp.right) / tw, f32(vp.bottom) / th};
    const f32 s[4] = {f32(vp.left) / tw, f32(vp.bottom) / th, f32(vp.right) / tw, f32(vp.top) / th};
    drawQuad2(draw, r, s);
  }
  draw->popState(0);
}
