/*
 * Keeps a square shadow map and the camera that fills it. updateMatrices() follows the light and
 * target, then derives the view, the projection and the receivers' matrix from the same border
 * that the cast viewport uses. draw() renders the casters with those matrices and may blur the
 * result, and setupReceiver() hands the finished map and matrix to the materials that sample it.
 * The buffers exist only from setup() on, and draw() records nothing before that. Matrices must be
 * updated ahead of the draw that uses them.
 */
#include "engine/model/uShadow.h"

#include <algorithm>
#include <cmath>

#include "engine/core/KxPropertyList.h"
#include "engine/framework/sUnit.h"
#include "engine/framework/uCoord.h"
#include "engine/model/uBaseModel.h"
#include "engine/model/uLight.h"
#include "engine/render/cDraw.h"
#include "engine/render/cGLDevice.h"
#include "engine/render/nDrawBuffer.h"
#include "engine/render/nDrawTexture.h"
#include "engine/render/sScene.h"
#include "engine/render/sShader.h"
#include "engine/render/uFilter.h"

KX_DEFINE_DTI(uShadow, cUnit, 0);

namespace {
// The tag keeps this file's Site numbers apart from those of other files, which may reuse them.
// Within the file each shader name has its own number, so a new lookup needs an unused one.
struct ShadowSites {};
template <int Site>
u32 handle(const char* name) {
  return SHADER_HANDLE_HOLDER<ShadowSites, Site>::get(name);
}
template <int Site>
u32 member(const char* name) {
  return SHADER_HANDLE_HOLDER<ShadowSites, Site>::getMember(name);
}
constexpr u32 kFormatRGBA8 = 1, kFormatRGB565 = 5, kFormatDepth16 = 8;
const KxColor kWhite(255, 255, 255, 255);

// Accepts null and leaves null behind, so a release can be repeated and the null tests in setup()
// and draw() stay meaningful.
template <class T>
void releaseOne(T*& r) {
  if (r) r->release();
  r = nullptr;
}
}  // namespace

uShadow::uShadow() {
  setDrawMode(1);
  if (sScene* scene = sScene::get()) scene->registerUnit(this);
}

uShadow::~uShadow() {
  releaseBuffers();
  if (sScene* scene = sScene::get()) scene->unregisterUnit(this);
}

void uShadow::registerProperties(KxPropertyList* list) {
  cUnit::registerProperties(list);
  // Size and type go through their setters rather than as plain fields, because a change after
  // setup() has to rebuild the buffers.
  list->addAccessor<KX_PROP_U32>("MapSize", this, &uShadow::getMapSize, &uShadow::setMapSize);
  list->addAccessor<KX_PROP_U32>("BufferType", this, &uShadow::getBufferType, &uShadow::setBufferType);
  list->addAccessor<KX_PROP_CLASSREF>("mpColorBuffer", this, &uShadow::getColorBufferObject, nullptr,
                                      KX_PROP_REFERENCE | KX_PROP_NO_SAVE);
  list->addField<KX_PROP_U32>("mProjectionType", this, &mProjectionType);
  list->addField<KX_PROP_F32>("mNearClipDistance", this, &mNearClipDistance);
  list->addField<KX_PROP_F32>("mFarClipDistance", this, &mFarClipDistance);
  list->addAccessor<KX_PROP_CLASSREF>("mpLight", this, &uShadow::getLightObject, &uShadow::setLightObject,
                                      KX_PROP_REFERENCE);
  list->addAccessor<KX_PROP_CLASSREF>("mpTarget", this, &uShadow::getTargetObject, &uShadow::setTargetObject,
                                      KX_PROP_REFERENCE);
  list->addField<KX_PROP_VECTOR3>("mLightPos", this, &mLightPos);
  list->addField<KX_PROP_VECTOR3>("mTargetPos", this, &mTargetPos);
  list->addField<KX_PROP_F32>("mDistanceToTarget", this, &mDistanceToTarget);
  list->addField<KX_PROP_F32>("mViewSize", this, &mViewSize);
  list->addField<KX_PROP_BOOL>("mConvexHullTarget", this, &mConvexHullTarget);
  list->addField<KX_PROP_F32>("mDepthBias", this, &mDepthBias);
  list->addField<KX_PROP_BOOL>("mBlur", this, &mBlur);
  list->addField<KX_PROP_F32>("mBlurDispersion", this, &mBlurDispersion);
  list->addAccessor<KX_PROP_BOOL>("Fading", this, &uShadow::getFading, &uShadow::setFading);
}

KxObject* uShadow::getLightObject() const { return mpLight.get(); }
// An object of another class clears the reference, since the cast then yields null.
void uShadow::setLightObject(KxObject* light) { mpLight = kxCast<uLight>(light); }
KxObject* uShadow::getTargetObject() const { return mpTarget.get(); }
void uShadow::setTargetObject(KxObject* target) { mpTarget = kxCast<cUnit>(target); }
KxObject* uShadow::getColorBufferObject() const { return mpColorBuffer; }

// ------------------------------------------------------------------ buffers

u32 uShadow::getMaxMapSize() {
  const cGLDevice* device = cGLDevice::get();
  const s32 limit = device ? device->getMaxTextureSize() : 0;
  // The device limit is raised to at least MIN_MAP_SIZE because callers pass it as the upper bound
  // of std::clamp, which is undefined when the upper bound lies below the lower.
  return limit > 0 ? std::max<u32>(u32(limit), MIN_MAP_SIZE) : MAX_MAP_SIZE_WITHOUT_DEVICE;
}

void uShadow::setMapSize(u32 size) {
  // Clamping comes before the comparison, so asking again for an oversized map does not rebuild
  // it: with a limit of 4096, 10000 becomes 4096 and matches the stored size.
  size = std::clamp(size, MIN_MAP_SIZE, getMaxMapSize());
  if (size == mMapSize) return;
  mMapSize = size;
  // Before setup() only the number is stored; createBuffers() picks it up later.
  if (mSetup) {
    releaseBuffers();
    createBuffers();
  }
}

void uShadow::setBufferType(u32 type) {
  if (type == mBufferType) return;
  mBufferType = type;
  if (mSetup) {
    releaseBuffers();
    createBuffers();
  }
}

void uShadow::setup() {
  cUnit::setup();
  mSetup = true;
  // A repeated setup() keeps the existing buffers.
  if (!mpMapFrameBuffer) createBuffers();
}

// Overwrites the buffer pointers without releasing them, so they must be null on entry: call
// releaseBuffers() first when rebuilding.
void uShadow::createBuffers() {
  // A size set before a device reported its limit is clamped here too.
  const u32 s = std::clamp(mMapSize, MIN_MAP_SIZE, getMaxMapSize());
  // Written back so that getMapSize() and the blur offsets agree with the textures really made.
  mMapSize = s;
  // Only the RGB565 type gets a second colour texture for the blur; every other type value takes
  // the RGBA8 branch.
  if (mBufferType == BUFFER_RGB565) {
    mpColorBuffer = new nDraw::Texture(s, s, 1, kFormatRGB565, nDraw::TEXMISC_RENDER_TARGET, nullptr);
    mpBlurTexture = new nDraw::Texture(s, s, 1, kFormatRGB565, nDraw::TEXMISC_RENDER_TARGET, nullptr);
  } else {
    mpColorBuffer = new nDraw::Texture(s, s, 1, kFormatRGBA8, nDraw::TEXMISC_RENDER_TARGET, nullptr);
  }
  mpDepthTexture = new nDraw::Texture(s, s, 1, kFormatDepth16, nDraw::TEXMISC_RENDER_BUFFER, nullptr);
  mpMapFrameBuffer = new nDraw::FrameBuffer(mpColorBuffer, mpDepthTexture, 0, 0);
  if (mBufferType == BUFFER_RGB565) {
    mpBlurFrameBuffer = new nDraw::FrameBuffer(mpBlurTexture, nullptr, 0, 0);
    // Wraps the same colour texture as the map's frame buffer but without depth, so the second
    // blur pass ends in the texture that receivers sample.
    mpColorFrameBuffer = new nDraw::FrameBuffer(mpColorBuffer, nullptr, 0, 0);
  }
}

void uShadow::releaseBuffers() {
  releaseOne(mpMapFrameBuffer);
  releaseOne(mpBlurFrameBuffer);
  releaseOne(mpColorFrameBuffer);
  releaseOne(mpColorBuffer);
  releaseOne(mpDepthTexture);
  releaseOne(mpBlurTexture);
}

// ------------------------------------------------------------------ matrices

bool uShadow::isBlurred() const { return mBufferType == BUFFER_RGB565 && mBlur && mBlurDispersion > 0.0f; }

// Twice the inset used by getCastViewport(): 8 for 4 pixels a side, 2 for 1. Both test the same
// condition and must change together, or receivers would sample beside the rendered area.
u32 uShadow::getBorder() const { return mBufferType == BUFFER_RGB565 && mBlur ? 8 : 2; }

// With a blurred 256 map the result is (1 - 8/256) / 2 = 0.484375. Clip coordinates -1 to 1 then
// land, after the 0.5 bias, on 0.015625 to 0.984375, which is pixels 4 to 252 and so exactly the
// cast viewport.
f32 uShadow::getScale() const {
  u32 w = mMapSize, h = 0;
  if (mpMapFrameBuffer) mpMapFrameBuffer->getSize(&w, &h);
  if (w == 0) w = mMapSize;
  return (1.0f - f32(getBorder()) / f32(w)) * 0.5f;
}

KxRect uShadow::getCastViewport() const {
  u32 w = mMapSize, h = mMapSize;
  if (mpMapFrameBuffer) mpMapFrameBuffer->getSize(&w, &h);
  const s32 a = mBufferType == BUFFER_RGB565 && mBlur ? 4 : 1;
  return KxRect(a, a, s32(w) - a, s32(h) - a);
}

// The order matters: the target position is settled first because an infinite light is placed
// relative to it, then the distance, then the fitted near plane and view size that depend on the
// distance, and the matrices last.
void uShadow::updateMatrices() {
  uLight* light = mpLight.get();
  if (light && !light->isAlive()) {
    mpLight = nullptr;
    light = nullptr;
  }
  cUnit* target = mpTarget.get();
  if (target && !target->isAlive()) {
    mpTarget = nullptr;
    target = nullptr;
  }
  // The position only from a transform unit, the sphere only from a model.
  bool haveSphere = false;
  f32 radius = 0.0f;
  // A model without a usable sphere falls back to its transform position if it has one; a target
  // offering neither leaves mTargetPos as it was.
  if (target) {
    KxVector3 centre;
    if (auto* model = kxCast<uBaseModel>(target)) haveSphere = model->getBoundingSphere(&centre, &radius);
    if (haveSphere)
      mTargetPos = centre;
    else if (auto* coord = kxCast<uCoord>(target))
      mTargetPos = coord->mPos;
  }
  if (light) {
    if (auto* infinite = kxCast<uInfiniteLight>(light)) {
      // For an infinite light mDistanceToTarget is an input that sets how far back the camera
      // stands; for a point light, and with no light, it is recomputed from the two positions.
      mLightPos = mTargetPos + infinite->mDir.normalized() * mDistanceToTarget;
    } else if (auto* point = kxCast<uPointLight>(light)) {
      mLightPos = point->mPos;
      const f32 d = (mTargetPos - mLightPos).length();
      // Coinciding positions get MIN_DISTANCE because the perspective fit below divides by this
      // value.
      mDistanceToTarget = d > 0.0f ? d : MIN_DISTANCE;
    }
  } else {
    mDistanceToTarget = (mTargetPos - mLightPos).length();
  }
  if (target && mConvexHullTarget && haveSphere) {
    // Fits the camera to the target's sphere, with the near plane touching it but never closer
    // than MIN_DISTANCE. For radius 100 at distance 1000, near is 900 and the orthographic size
    // 220, the diameter plus ten percent. The perspective size is scaled to the near plane: 220 *
    // 900 / 1000 = 198.
    mNearClipDistance = std::max(mDistanceToTarget - radius, MIN_DISTANCE);
    mViewSize = mProjectionType ? radius * mNearClipDistance * 2.2f / mDistanceToTarget : radius * 2.2f;
  }

  const KxVector3 dir = (mTargetPos - mLightPos).normalized();
  // X serves as up unless the view runs within about 8 degrees of the X axis, where the two would
  // be almost parallel and lookAt would have no stable sideways axis.
  const KxVector3 up = std::fabs(dir.x) > 0.99f ? KxVector3(0, 1, 0) : KxVector3(1, 0, 0);
  mShadowView.lookAt(mLightPos, mTargetPos, up);
  if (mProjectionType)
    mShadowProjection.perspectiveWidth(mViewSize, mViewSize, mNearClipDistance, mFarClipDistance);
  else
    mShadowProjection.ortho(mViewSize, mViewSize, mNearClipDistance, mFarClipDistance);

  const f32 k = getScale();
  const KxMatrix scale(k, 0, 0, 0, 0, k, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
  // The 0.5 sits in the translation row, so it is multiplied by w and survives the perspective
  // divide as a plain half.
  const KxMatrix bias(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0.5f, 0.5f, 0, 1);
  const KxMatrix m = mShadowView * mShadowProjection * scale * bias;
  for (u32 r = 0; r < 4; ++r)
    for (u32 c = 0; c < 4; ++c) mShadowMatrix.m[r][c] = m.m[c][r];
}

// ------------------------------------------------------------------ receiving

void uShadow::setupReceiver(cDraw* draw) {
  if (!draw) return;
  if (const u32 t = handle<0>("tShadowColorMap")) draw->setTexture(t, mpColorBuffer);
  // Gives the shadow sampler the state of the shader's "SSLinear" object, and leaves it alone when
  // either name is not found.
  if (const u32 slot = handle<1>("SSShadow")) {
    const sShader* shader = sShader::get();
    const u32 linear = handle<2>("SSLinear");
    if (const sShader::Entry* e = shader && linear ? shader->getObject(linear) : nullptr)
      draw->setSamplerState(slot, e->value);
  }
  const f32 depth[4] = {sScene::intConstant(mBufferType == BUFFER_DEPTH ? 1 : 0), 0, 0, 0};
  const f32 fading[4] = {sScene::intConstant(mFading ? 1 : 0), 0, 0, 0};
  // The last number of each entry counts rows of four floats: four for the matrix, one for each
  // flag.
  sScene::writeConstants(draw, handle<3>("CBMaterialShadow"),
                         {{member<4>("fShadowProjection"), &mShadowMatrix.m[0][0], 4},
                          {member<5>("bShadowDepthComparison"), depth, 1},
                          {member<6>("bShadowFading"), fading, 1}});
}

// ------------------------------------------------------------------ casting

bool uShadow::getBlurKernel(f32 weights[4], f32 offsets[7]) const {
  // Written as a negated comparison so that NaN is rejected as well as zero and negatives;
  // infinity needs the second test.
  if (!(mBlurDispersion > 0.0f) || !std::isfinite(mBlurDispersion)) return false;
  const f32 s = 2.0f * mBlurDispersion * mBlurDispersion;
  f32 w[7], sum = 0.0f;
  for (s32 i = 0; i < 7; ++i) {
    const f32 x = f32(i - 3);
    w[i] = std::exp(-x * x / s) / std::sqrt(s * 3.1415927f);
    // Offsets are fractions of the map width, so the outermost tap on a 256 map lies 3/256 away.
    offsets[i] = x / f32(mMapSize);
    sum += w[i];
  }
  // Dividing by the sum makes all seven taps add up to one. Four weights are enough because the
  // kernel is symmetric: a dispersion of 2 gives about 0.070, 0.131, 0.191 and 0.216, the last
  // being the centre.
  for (u32 i = 0; i < 4; ++i) weights[i] = w[i] / sum;
  return true;
}

void uShadow::draw(cDraw* draw) {
  const sScene* scene = sScene::get();
  if (!draw || !mpMapFrameBuffer || !(draw->getBranchMode() & 1) || !scene ||
      !(scene->getVisualQuality() & sScene::QUALITY_SHADOW))
    return;
  u32 w = 0, h = 0;
  mpMapFrameBuffer->getSize(&w, &h);
  const KxRect whole(0, 0, s32(w), s32(h));

  draw->setLayer(0);
  draw->setPriority(0);
  draw->beginBranch(CAST_PASS, "Shadow Cast");
  draw->setLayer(1);
  draw->setPriority(0);
  draw->setFrameBuffer(mpMapFrameBuffer);
  // The clear covers the whole map, while the casters get the inset viewport set below, so the rim
  // keeps the clear values before any blur.
  draw->setViewport(whole);
  draw->setBlendMode(0, kWhite);
  draw->setDepthStencilMode(3, 0);
  draw->setCullMode(0);
  const f32 clearColour[4] = {0, 1, 1, 1};
  draw->clear(7, clearColour, 0, 1.0f);
  draw->setViewProjection(mShadowView, mShadowProjection, getCastViewport(), 100.0f);
  draw->disableBlend();
  draw->setColorWriteMask(true, true, true, false);
  const f32 fading[4] = {sScene::intConstant(mFading ? 1 : 0), 0, 0, 0};
  const f32 bias[4] = {mDepthBias, 0, 0, 0};
  sScene::writeConstants(draw, handle<10>("CBMaterialShadow"),
                         {{member<11>("bShadowFading"), fading, 1}, {member<12>("fShadowDepthBias"), bias, 1}});
  // Runs the units' draws inside this branch. CAST_PASS does not contain bit 1, so a nested call
  // to this method under that branch mode returns at its first test instead of recursing.
  if (sUnit* units = sUnit::get()) units->draw(draw);

  if (mBufferType == BUFFER_RGB565 && mBlur && mpBlurFrameBuffer && mpColorFrameBuffer && isBlurred()) {
    draw->setLayer(11);
    draw->setPriority(0);
    draw->setBlendMode(0, kWhite);
    draw->setDepthStencilMode(0, 0);
    draw->setCullMode(0);
    const u32 base = handle<13>("tBaseMap");
    // The two passes swap source and destination, colour to blur texture and back, so neither pass
    // reads the texture it writes.
    draw->setFrameBuffer(mpBlurFrameBuffer);
    draw->setViewport(whole);
    if (base) draw->setTexture(base, mpColorBuffer);
    blurPass(draw, 0);
    draw->setFrameBuffer(mpColorFrameBuffer);
    if (base) draw->setTexture(base, mpBlurTexture);
    blurPass(draw, 1);
  }
  draw->endBranch();
}

// One direction of a separable blur: pass 0 spreads along the first coordinate, any other along
// the second. The caller binds the target and the source texture beforehand.
void uShadow::blurPass(cDraw* draw, u32 pass) {
  f32 weights[4], offsets[7];
  if (!getBlurKernel(weights, offsets)) return;
  // Seven offset pairs fill 14 floats, two pairs to a row; the last two floats stay zero to
  // complete the fourth row.
  f32 rows[16] = {};
  for (u32 i = 0; i < 7; ++i) {
    rows[i * 2 + 0] = pass == 0 ? offsets[i] : 0.0f;
    rows[i * 2 + 1] = pass == 0 ? 0.0f : offsets[i];
  }
  sScene::writeConstants(draw, handle<20>("CBGaussianBlur"),
                         {{member<21>("fGaussianBlurWeight"), weights, 1}, {member<22>("fGaussianBlurOffset"), rows, 4}});
  const f32 black[4] = {0, 0, 0, 1};
  draw->clear(1, black, 0, 1.0f);
  const u32 set = handle<23>("TFilter");
  const s32 technique = set ? SHADER_HANDLE_HOLDER<ShadowSites, 24>::get(set, "GaussianBlur") : -1;
  if (technique < 0) return;
  draw->setTechnique(set, u32(technique));
  static const f32 kWholeTexture[4] = {0, 0, 1, 1};
  uFilter::drawQuad(draw, kWholeTexture);
}
