/*
 * Smears the scene towards a centre by a chain of passes between two square work textures and
 * leaves the last picture for the combined pass. move makes the textures once a primary scene
 * exists and lets the next draw clear them. draw places the centre, runs the chain, applies the
 * optional mask and records strength, sample count and mask use in the mLast fields.
 * setShaderParam has to follow draw: it picks the texture by the parity of that count, or hands on
 * zero strength when mResultReady or mFaded says there is no picture.
 */
#include "engine/render/uRadialBlurFilter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/KxPropertyList.h"
#include "engine/framework/sMain.h"
#include "engine/render/cDraw.h"
#include "engine/render/nDrawBuffer.h"
#include "engine/render/nDrawScene.h"
#include "engine/render/nDrawTexture.h"
#include "engine/render/rTexture.h"
#include "engine/render/sRender.h"
#include "engine/render/sScene.h"
#include "engine/render/sShader.h"

KX_DEFINE_DTI(uRadialBlurFilter, uFilter, 0);

namespace {
struct RadialBlurSites {};
template <int Site>
u32 handle(const char* name) {
  return SHADER_HANDLE_HOLDER<RadialBlurSites, Site>::get(name);
}
template <int Site>
u32 member(const char* name) {
  return SHADER_HANDLE_HOLDER<RadialBlurSites, Site>::getMember(name);
}
// The set comes from site 0 and Site caches the pass, so two pass names must not share a number.
// On failure the technique bound before stays.
template <int Site>
bool selectPass(cDraw* draw, const char* pass) {
  const u32 set = handle<0>("TRadialBlurFilter");
  const s32 t = set ? SHADER_HANDLE_HOLDER<RadialBlurSites, Site>::get(set, pass) : -1;
  if (t < 0) return false;
  draw->setTechnique(set, u32(t));
  return true;
}

const KxColor kWhite(255, 255, 255, 255);
const f32 kTransparent[4] = {0, 0, 0, 0};
// Two floats of position, four coordinate pairs at 2 to 9 and the mask coordinate at 10 and 11,
// which the chain leaves at 0.
constexpr u32 kFloats = uRadialBlurFilter::VERTEX_SIZE / 4;  // 12 a vertex

// The three constants the chain and the combined pass share.
void writeConstants(cDraw* draw, f32 rate, const KxVector3& colour, f32 fixAlpha, f32 blendAlpha, bool zero) {
  const sShader* shader = sShader::get();
  const u32 cb = handle<1>("CBRadialBlur");
  if (!shader || !cb) return;
  if (auto* b = static_cast<f32*>(draw->mapConstantBuffer(cb, true))) {
    const u32 floats = shader->getConstantBufferSize(cb);
    const f32 blend[4] = {rate, rate, rate, zero ? 0.0f : 1.0f};
    const f32 fix[4] = {zero ? 0.0f : colour.x, zero ? 0.0f : colour.y, zero ? 0.0f : colour.z, fixAlpha};
    const f32 alpha[4] = {blendAlpha, 0, 0, 0};
    cDraw::writeMember(b, floats, member<2>("fRBBlendColor"), blend, 1);
    cDraw::writeMember(b, floats, member<3>("fRBFixColor"), fix, 1);
    cDraw::writeMember(b, floats, member<4>("fRBBlendAlpha"), alpha, 1);
  }
  draw->unmapConstantBuffer(cb);
}

// Four vertices of "IARBFilter" as a strip; false when the context had no memory.
bool drawStrip(cDraw* draw, const f32 (&vertices)[4][kFloats]) {
  draw->setPrimitiveType(4);
  draw->setInputLayout(handle<5>("IARBFilter"));
  bool written = false;
  if (draw->beginDraw())
    if (auto* v = static_cast<f32*>(draw->allocVertices(4))) {
      std::memcpy(v, vertices, sizeof vertices);
      written = true;
    }
  draw->endDraw();
  return written;
}

// The viewport spans the whole square, so a pass's clip coordinates address the work texture and
// not the screen.
void bindTarget(cDraw* draw, nDraw::FrameBuffer* target, s32 size) {
  draw->setFrameBuffer(target);
  draw->setViewport(KxRect(0, 0, size, size));
}
}  // namespace

uRadialBlurFilter::uRadialBlurFilter() {
  setPriority(20000);
  setCombineType(COMBINE_RADIAL_BLUR);
}

uRadialBlurFilter::~uRadialBlurFilter() {
  setAlphaMap(nullptr);
  releaseObjects();
}

void uRadialBlurFilter::registerProperties(KxPropertyList* list) {
  uFilter::registerProperties(list);
  list->addField<KX_PROP_VECTOR3>("mBlendColor", this, &mBlendColor);
  list->addField<KX_PROP_F32>("mBlendRate", this, &mBlendRate);
  list->addField<KX_PROP_U32>("mSampleCount", this, &mSampleCount);
  list->addField<KX_PROP_VECTOR2>("mBias", this, &mBias);
  list->addField<KX_PROP_VECTOR3>("mCenterPos", this, &mCenterPos);
  list->addField<KX_PROP_BOOL>("mMode3D", this, &mMode3D);
  if (KxProperty* p = list->newProperty())
    p->initAccessor("mpAlphaMap", this, "resource", &uRadialBlurFilter::getAlphaMap, nullptr,
                    &uRadialBlurFilter::setAlphaMap, nullptr, 0);
  list->addArray<KX_PROP_VECTOR2>("mMaskUv", this, &mMaskUv[0], 2);
  list->addField<KX_PROP_BOOL>("mUvClamp", this, &mUvClamp);
  list->addField<KX_PROP_F32>("mStartZ", this, &mStartZ);
  list->addField<KX_PROP_F32>("mEndZ", this, &mEndZ);
  list->addField<KX_PROP_VECTOR3>("mCullingDir", this, &mCullingDir);
  list->addField<KX_PROP_F32>("mCullingAngleStart", this, &mCullingAngleStart);
  list->addField<KX_PROP_F32>("mCullingAngleEnd", this, &mCullingAngleEnd);
  list->addField<KX_PROP_F32>("mCullingRate", this, &mCullingRate);
  list->addField<KX_PROP_BOOL>("mCullingEnable", this, &mCullingEnable);
  list->addField<KX_PROP_BOOL>("mCullingBothDir", this, &mCullingBothDir);
  list->addField<KX_PROP_BOOL>("mCullingOverlap", this, &mCullingOverlap);
  list->addField<KX_PROP_BOOL>("mScreenAttenuateFlag", this, &mScreenAttenuateFlag);
  list->addField<KX_PROP_F32>("mScreenAttenuateDist", this, &mScreenAttenuateDist);
  list->addField<KX_PROP_F32>("mScreenAttenuateRate", this, &mScreenAttenuateRate);
  list->addField<KX_PROP_BOOL>("mUseCustomDrawRect", this, &mUseCustomDrawRect);
  list->addField<KX_PROP_RECT>("mCustomDrawRect", this, &mCustomDrawRect);
  list->addField<KX_PROP_F32>("mBlendAlpha", this, &mBlendAlpha);
  list->addField<KX_PROP_BOOL>("mBlendFade", this, &mBlendFade);
}

// Param carries the mask pointer too, but a plain copy takes no reference. The filter's own
// pointer is put back, so the mask changes only through setAlphaMap.
void uRadialBlurFilter::setParam(const Param& param) {
  rTexture* own = mpAlphaMap;
  static_cast<Param&>(*this) = param;
  mpAlphaMap = own;
}

void uRadialBlurFilter::setAlphaMap(rTexture* texture) {
  // The old texture is released before the new one gains its reference, so without this return a
  // texture set again could lose its last reference in between.
  if (texture == mpAlphaMap) return;
  if (mpAlphaMap) mpAlphaMap->release();
  mpAlphaMap = texture;
  if (texture) texture->addRef();
}

// Half of the first power of two that reaches the smaller scene side or the device limit, but at
// least WORK_SIZE_MIN. For 1280 x 720, e stops at 1024 and gives 512; under a limit of 512 it
// gives 256, provided the minimum is not larger.
s32 uRadialBlurFilter::getWorkSize(s32 w, s32 h, s32 maxTexture) {
  if (w < 2) return WORK_SIZE_MIN;
  // A device that reported no limit sets none.
  const s64 limit = maxTexture > 0 ? maxTexture : s64(1) << 30;
  // Held in 64 bits because under a limit above 2^30 the doubling can reach 2^31, which s32 cannot
  // hold.
  s64 e = 1;
  while (e < h && e < limit) {
    e *= 2;
    if (e >= w) break;
  }
  return e / 2 > WORK_SIZE_MIN ? s32(e / 2) : WORK_SIZE_MIN;
}

// Releases first, so a second call replaces the objects instead of leaking them. mObjectsMade is
// set before anything is allocated, and move does not call this again afterwards.
void uRadialBlurFilter::createObjects(s32 sceneWidth, s32 sceneHeight, s32 maxTexture) {
  releaseObjects();
  mObjectsMade = true;
  mWorkSize = getWorkSize(sceneWidth, sceneHeight, maxTexture);
  const u32 size = u32(mWorkSize);
  for (u32 i = 0; i < 2; ++i) {
    mpWorkTexture[i] = new nDraw::Texture(size, size, 1, 1, nDraw::TEXMISC_RENDER_TARGET, nullptr);
    if (mpWorkTexture[i]) mpWorkFrameBuffer[i] = new nDraw::FrameBuffer(mpWorkTexture[i], nullptr, 0, 0);
  }
  static const u8 kZero[16] = {};
  // The all-zero picture that setShaderParam binds while there is no blurred one.
  mpFallbackTexture = new nDraw::Texture(2, 2, 1, 1, 0u, kZero);
}

// Each frame buffer goes before the texture it draws into. Clearing mResultReady keeps
// setShaderParam from handing on a result whose texture is gone.
void uRadialBlurFilter::releaseObjects() {
  for (u32 i = 0; i < 2; ++i) {
    if (mpWorkFrameBuffer[i]) mpWorkFrameBuffer[i]->release();
    if (mpWorkTexture[i]) mpWorkTexture[i]->release();
    mpWorkFrameBuffer[i] = nullptr;
    mpWorkTexture[i] = nullptr;
  }
  if (mpFallbackTexture) mpFallbackTexture->release();
  mpFallbackTexture = nullptr;
  mResultReady = false;
}

void uRadialBlurFilter::move() {
  // The first draw after a move clears both work buffers; further draws before the next move leave
  // them alone.
  mCleared = false;
  if (mObjectsMade) return;
  const sRender* render = sRender::get();
  const nDraw::Scene* primary = render ? render->getPrimaryScene() : nullptr;
  if (!primary) return;  // made once a primary scene exists
  const cGLDevice* device = cGLDevice::get();
  createObjects(primary->getWidth(), primary->getHeight(), device ? device->getMaxTextureSize() : 0);
}

// Gives the centre as -1 to 1 across the rectangle, with y downwards, and the strength to blur
// with. Only the 3D mode changes the strength. The clamp at the end keeps the corner offsets in
// draw from changing sign.
void uRadialBlurFilter::getCenter(cDraw* draw, const KxRect& rect, f32* cx, f32* cy, f32* rate) const {
  *cx = *cy = 0.0f;
  *rate = mBlendRate;
  if (!mMode3D) {
    f32 ex = f32(rect.right - rect.left), ey = f32(rect.bottom - rect.top);
    const sMain* main = sMain::get();
    const u32 orientation = main ? main->getDeviceOrientation() : 1;
    // In landscape the sides change places, so x is measured against the height and y against the
    // width.
    if (orientation == 2 || orientation == 4) std::swap(ex, ey);
    // The position is a pixel offset from the middle here: for a width of 1280, 320 gives 0.5 and
    // 640 gives the edge at 1. An empty side keeps 0.
    if (ex != 0.0f) *cx = 2.0f * mCenterPos.x / ex;
    if (ey != 0.0f) *cy = 2.0f * mCenterPos.y / ey;
  } else if (draw) {
    const KxMatrix m = draw->getViewProjMatrix();
    const KxVector3& c = mCenterPos;
    f32 p[4];
    for (u32 j = 0; j < 4; ++j) p[j] = c.x * m.m[0][j] + c.y * m.m[1][j] + c.z * m.m[2][j] + m.m[3][j];
    f32 w = p[3];
    // Holds w at least 0.001 away from 0 so that the divisions stay finite; an exact 0 becomes
    // -0.001.
    if (w > 0.0f && w <= 0.001f) w = 0.001f;
    if (w <= 0.0f && w >= -0.001f) w = -0.001f;
    *cx = p[0] / w;
    *cy = -p[1] / w;
    // A negative w mirrors a point behind the camera, and the second sign change undoes that: p[0]
    // = 2 with w = -4 gives 0.5 rather than -0.5.
    if (w < 0.0f) {
      *cx = -*cx;
      *cy = -*cy;
    }
    const KxVector3& eye = draw->getCameraPos();
    const f32 dx = c.x - eye.x, dy = c.y - eye.y, dz = c.z - eye.z;
    const f32 d = std::sqrt(dx * dx + dy * dy + dz * dz);
    // The strength falls linearly with the distance from the eye: between 100 and 300, a distance
    // of 250 leaves 50 / 200, a quarter of mBlendRate.
    if (d > mEndZ)
      *rate = 0.0f;
    else if (d > mStartZ)
      *rate = mEndZ <= mStartZ ? 0.0f : *rate * (mEndZ - d) / (mEndZ - mStartZ);
  }
  *cx = std::clamp(*cx, -1.0f, 1.0f);
  *cy = std::clamp(*cy, -1.0f, 1.0f);
}

void uRadialBlurFilter::draw(cDraw* draw) {
  const sRender* render = sRender::get();
  const sScene* scene = sScene::get();
  nDraw::Scene* bound = draw ? draw->getScene() : nullptr;
  // Runs only with the filters combined, since the result stays in a work texture and nothing is
  // put on the frame here.
  if (!render || !render->getSceneCombineFilter() || !bound || !scene ||
      !(scene->getVisualQuality() & sScene::QUALITY_RADIAL_BLUR))
    return;
  const nDraw::Scene* primary = render->getPrimaryScene();
  const nDraw::FrameBuffer* sourceBuffer = primary ? primary->getFrameBuffer(6) : nullptr;
  nDraw::Texture* source = sourceBuffer ? sourceBuffer->getColorTexture() : nullptr;
  if (!source || !source->getWidth() || !source->getHeight() || !mpWorkFrameBuffer[0] || !mpWorkFrameBuffer[1])
    return;
  const KxRect rect = mUseCustomDrawRect ? mCustomDrawRect : draw->getViewport();
  if (rect.right <= rect.left || rect.bottom <= rect.top || bound->getWidth() <= 0 || bound->getHeight() <= 0) {
    mFaded = true;  // blurs nothing: the combined pass gets no strength
    return;
  }
  const s32 S = mWorkSize;
  const f32 texW = f32(source->getWidth()), texH = f32(source->getHeight());
  const f32 W = f32(bound->getWidth()), H = f32(bound->getHeight());
  const f32 l = f32(rect.left), t = f32(rect.top), r = f32(rect.right), b = f32(rect.bottom);

  // Saved first, so that the layer and modes below do not reach later units.
  draw->pushState(0);
  draw->setDepthStencilMode(0, 0);
  draw->setCullMode(0);
  draw->setLayer(9);
  draw->setBlendMode(0, kWhite);
  if (mpAlphaMap) draw->setAlphaTest(false, 0);

  f32 cx = 0, cy = 0, rate = 0;
  getCenter(draw, rect, &cx, &cy, &rate);
  if (!mCleared) {
    for (nDraw::FrameBuffer* fb : mpWorkFrameBuffer) {
      bindTarget(draw, fb, S);
      draw->clear(1, kTransparent, 0, 1.0f);
    }
    mCleared = true;
  }
  // Written as a negation so that a NaN strength ends here too.
  if (!(rate > 0.0f)) {
    mFaded = true;
    draw->popState(0);
    return;
  }

  const u32 n = getPassSampleCount();
  if (!selectPass<6>(draw, "Default")) {
    mFaded = true;  // a package without the chain: nothing to hand on
    draw->popState(0);
    return;
  }
  // The square keeps the base of the power from going negative when the rate exceeds 1. With rate
  // 0.5 and n = 1, m is 0.25, a is 0.0625 and the fixed alpha is 0.9375.
  const f32 m = (1.0f - rate) * (1.0f - rate);
  const f32 a = std::pow(m, f32(n + 1));
  mLastRate = rate;
  mLastFixAlpha = 1.0f - a;
  writeConstants(draw, rate, mBlendColor, 1.0f - a, mBlendFade ? std::min(2.0f * rate, 1.0f) * mBlendAlpha : mBlendAlpha,
                 false);

  // Spreads the passes over one offset: for n = 3, s is 0.125 and the o of the later passes runs
  // from 0.25 to 0.875, short of a whole offset.
  const f32 s = 1.0f / f32(n + 5);
  // dv0 is negative because v runs upwards while the rectangle's y runs down.
  const f32 du0 = (r - l) / texW, dv0 = (t - b) / texH;
  // Offsets at the edges, chosen so that their interpolation is zero at the centre. With mBias.x
  // 0.1, du0 1 and cx 0.5 they are -0.075 on the left and 0.025 on the right, crossing zero three
  // quarters of the way across. Subtracting them moves a tap towards the centre.
  const f32 duL = -mBias.x * du0 * (1 + cx) / 2, duR = mBias.x * du0 * (1 - cx) / 2;
  const f32 dvT = -mBias.y * dv0 * (1 + cy) / 2, dvB = mBias.y * dv0 * (1 - cy) / 2;
  // The quad grows by a pixel on each side while its coordinates shrink by one, so the border is
  // covered in full and the unshifted tap stays inside the rectangle's part of the source.
  const f32 xL = 2 * (l - 1) / W - 1, xR = 2 * (r + 1) / W - 1, yT = 2 * (t - 1) / H - 1, yB = 2 * (b + 1) / H - 1;
  const f32 uL = (l + 1) / texW, uR = (r - 1) / texW, vT = (H - t + 1) / texH, vB = (H - b - 1) / texH;
  struct Corner {
    f32 x, y, u, v, du, dv, u1, v1;  // u1, v1: the coordinates without the one-pixel terms
  };
  const Corner lt{xL, yT, uL, vT, duL, dvT, l / texW, (H - t) / texH}, lb{xL, yB, uL, vB, duL, dvB, l / texW, (H - b) / texH},
      rt{xR, yT, uR, vT, duR, dvT, r / texW, (H - t) / texH}, rb{xR, yB, uR, vB, duR, dvB, r / texW, (H - b) / texH};
  const u32 baseMap = handle<7>("tBaseMap");

  // Pass 0: four taps of the scene on each pixel's line to the centre.
  {
    f32 v[4][kFloats] = {};
    const Corner* order[4] = {&lb, &lt, &rb, &rt};
    for (u32 i = 0; i < 4; ++i) {
      const Corner& c = *order[i];
      v[i][0] = c.x;
      v[i][1] = c.y;
      for (u32 k = 0; k < 4; ++k) {
        v[i][2 + 2 * k] = c.u - (s + f32(k)) * c.du;
        v[i][3 + 2 * k] = c.v - (s + f32(k)) * c.dv;
      }
    }
    bindTarget(draw, mpWorkFrameBuffer[0], S);
    if (baseMap) draw->setTexture(baseMap, source);
    drawStrip(draw, v);
  }
  // Passes 1 to n + 3, each over the previous one's result.
  for (u32 i = 1; i <= n + 3; ++i) {
    const f32 o = f32(i + 1) * s;
    f32 v[4][kFloats] = {};
    const Corner* order[4] = {&lt, &lb, &rt, &rb};
    for (u32 j = 0; j < 4; ++j) {
      const Corner& c = *order[j];
      // The first tap is the pixel itself and the second moves further out with each pass, while
      // the last two stay at one and two whole offsets.
      const f32 taps[4][2] = {
          {c.u, c.v}, {c.u1 - o * c.du, c.v1 - o * c.dv}, {c.u - c.du, c.v - c.dv}, {c.u - 2 * c.du, c.v - 2 * c.dv}};
      v[j][0] = c.x;
      v[j][1] = c.y;
      for (u32 k = 0; k < 4; ++k) {
        v[j][2 + 2 * k] = taps[k][0];
        // Pass 0 puts the top of the scene at y = -1, so the work textures are upside down against
        // the scene. Reading 1 - v makes up for it: a top corner with v near 1 samples near 0, its
        // own place.
        v[j][3 + 2 * k] = 1.0f - taps[k][1];
      }
    }
    // Pass i writes texture i % 2 and reads the one that pass i - 1 has just filled, so the chain
    // ends in (n + 3) % 2.
    bindTarget(draw, mpWorkFrameBuffer[i % 2], S);
    if (baseMap) draw->setTexture(baseMap, mpWorkTexture[(i - 1) % 2]);
    drawStrip(draw, v);
  }
  mResultReady = true;
  mFaded = false;
  // Recorded because setShaderParam chooses by parity and must use the count the chain was drawn
  // with, even if the setting has changed since.
  mLastSampleCount = n;
  mLastHadMask = false;

  nDraw::Texture* mask = mpAlphaMap ? mpAlphaMap->getTexture() : nullptr;
  // One holder per pass name: each caches the first name it is asked for.
  const bool intensity = mpAlphaMap && mpAlphaMap->getKind() == 5;
  if (mask && (intensity ? selectPass<11>(draw, "AlphaMapAM") : selectPass<8>(draw, "AlphaMap"))) {
    // n and n + 3 differ in parity, so the mask pass does not write the texture it reads: for n =
    // 4 the chain ends in 1 and the mask writes 0.
    nDraw::FrameBuffer* target = mpWorkFrameBuffer[n % 2];
    bindTarget(draw, target, S);
    // The target still holds the picture of pass n + 2, and the mask quad covers only the
    // rectangle.
    draw->clear(1, kTransparent, 0, 1.0f);
    draw->setBlendMode(0, kWhite);
    if (baseMap) draw->setTexture(baseMap, mpWorkTexture[(n + 3) % 2]);
    if (const u32 slot = handle<9>("tRadialBlurAlphaMask")) draw->setTexture(slot, mask);
    const f32 U0 = mMaskUv[0].x, V0 = mMaskUv[0].y, mu = mMaskUv[1].x - U0, mv = mMaskUv[1].y - V0;
    // Slides the mask so that its middle falls on the blur centre: for cx 0.5 the range is -0.25
    // to 0.75, and 0.5 lies three quarters across. mUvClamp cuts this to 0 to 0.75, so the
    // coordinates stay within the mMaskUv rectangle.
    f32 aLo = -cx / 2, aHi = 1 - cx / 2, bLo = -cy / 2, bHi = 1 - cy / 2;
    if (mUvClamp) {
      aLo = std::max(aLo, 0.0f);
      bLo = std::max(bLo, 0.0f);
      aHi = std::min(aHi, 1.0f);
      bHi = std::min(bHi, 1.0f);
    }
    const sMain* main = sMain::get();
    const u32 orientation = main ? main->getDeviceOrientation() : 1;
    const bool landscape = orientation == 2 || orientation == 4;
    // a belongs to screen x and b to screen y. In landscape they run along U and V; otherwise the
    // mask lies a quarter turned, with a along V and b along U.
    const f32 Alo = landscape ? U0 + mu * aLo : V0 + mv * aLo, Ahi = landscape ? U0 + mu * aHi : V0 + mv * aHi;
    const f32 Blo = landscape ? V0 + mv * bLo : U0 + mu * bLo, Bhi = landscape ? V0 + mv * bHi : U0 + mu * bHi;
    // Mask coordinates of the corners (l, t), (l, b), (r, t), (r, b).
    f32 uv[4][2];
    auto set = [&uv](u32 i, f32 x, f32 y) {
      uv[i][0] = x;
      uv[i][1] = y;
    };
    // Corners 0 and 1 share the left edge and so one A value, 0 and 2 the top edge and so one B
    // value; the orientation decides which end of each range they get.
    switch (orientation) {
      case 2: set(0, Alo, Bhi), set(1, Alo, Blo), set(2, Ahi, Bhi), set(3, Ahi, Blo); break;
      case 4: set(0, Ahi, Blo), set(1, Ahi, Bhi), set(2, Alo, Blo), set(3, Alo, Bhi); break;
      case 3: set(0, Blo, Alo), set(1, Bhi, Alo), set(2, Blo, Ahi), set(3, Bhi, Ahi); break;
      default: set(0, Bhi, Ahi), set(1, Blo, Ahi), set(2, Bhi, Alo), set(3, Blo, Alo); break;
    }
    const f32 corner[4][2] = {{l, t}, {l, b}, {r, t}, {r, b}};
    f32 v[4][kFloats] = {};
    for (u32 i = 0; i < 4; ++i) {
      v[i][0] = 2 * corner[i][0] / W - 1;
      v[i][1] = 2 * corner[i][1] / H - 1;
      // Position and coordinate come from the same corner, so the picture is read where it is
      // written: a corner at W / 2 gives x = 0 and u = 0.5.
      v[i][2] = corner[i][0] / W;
      v[i][3] = corner[i][1] / H;
      v[i][10] = uv[i][0];
      v[i][11] = uv[i][1];
    }
    drawStrip(draw, v);
    mLastHadMask = true;
  }
  draw->popState(0);
}

void uRadialBlurFilter::setShaderParam(cDraw* draw) {
  if (!draw) return;
  // A frame whose strength fell to 0 has cleared the buffers: it hands on
  // no strength rather than the last chain's over an empty picture.
  const bool live = mResultReady && !mFaded && mpWorkTexture[0] && mpWorkTexture[1];
  if (live)
    writeConstants(draw, mLastRate, mBlendColor, mLastFixAlpha, mBlendAlpha, false);
  else
    writeConstants(draw, 0.0f, mBlendColor, 0.0f, 0.0f, true);
  nDraw::Texture* map = mpFallbackTexture;
  // The same parities as in draw: for n = 4, texture 0 after a mask pass and texture 1 without
  // one.
  if (live) map = mpWorkTexture[mLastHadMask ? mLastSampleCount % 2 : (mLastSampleCount + 3) % 2];
  // Before the objects are made map is null, and the slot is then left as it is.
  if (const u32 slot = handle<10>("tRadialBlurMap"); slot && map) draw->setTexture(slot, map);
}
