/*
 * Casts the texture by redrawing the scene picture with a shader that is given the matrix from
 * screen position and depth to the projector's texture. moveThird has to run first: it builds the
 * projector's view and projection matrices and sets mValid, which starts out false. draw then
 * copies the scene, binds the depth of layer 2 and draws into the buffer of layer mPass, with
 * setShaderParam supplying the constants. On layer 9 with the filters combined, draw returns early
 * and setShaderParam applies the camera itself.
 */
#include "engine/render/uProjectionFilter.h"

#include <cmath>

#include "engine/core/KxPropertyList.h"
#include "engine/framework/uCoord.h"
#include "engine/model/sCamera.h"
#include "engine/render/cDraw.h"
#include "engine/render/nDrawBuffer.h"
#include "engine/render/nDrawScene.h"
#include "engine/render/nDrawTexture.h"
#include "engine/render/rTexture.h"
#include "engine/render/sRender.h"
#include "engine/render/sScene.h"
#include "engine/render/sShader.h"

KX_DEFINE_DTI(uProjectionFilter, uFilter, 0);

namespace {
struct ProjectionSites {};
// Sites 0 to 11 are each tied to one name in this filter; a new lookup needs a number not yet
// used.
template <int Site>
u32 handle(const char* name) {
  return SHADER_HANDLE_HOLDER<ProjectionSites, Site>::get(name);
}
template <int Site>
u32 member(const char* name) {
  return SHADER_HANDLE_HOLDER<ProjectionSites, Site>::getMember(name);
}
const KxColor kWhite(255, 255, 255, 255);

bool combinedOn() {
  const sRender* render = sRender::get();
  return render && render->getSceneCombineFilter();
}

KxMatrix diagonal(f32 x, f32 y, f32 z) {
  KxMatrix m = KxMatrix::IDENTITY;
  m.m[0][0] = x;
  m.m[1][1] = y;
  m.m[2][2] = z;
  return m;
}
KxMatrix translation(f32 x, f32 y, f32 z) {
  KxMatrix m = KxMatrix::IDENTITY;
  m.m[3][0] = x;
  m.m[3][1] = y;
  m.m[3][2] = z;
  return m;
}
// Column c of m as a row of four.
void column(const KxMatrix& m, u32 c, f32 out[4]) {
  for (u32 r = 0; r < 4; ++r) out[r] = m.m[r][c];
}
}  // namespace

uProjectionFilter::uProjectionFilter() {
  setPriority(1024);
  setCombineType(COMBINE_PROJECTION);
}

uProjectionFilter::~uProjectionFilter() { setTexture(nullptr); }

void uProjectionFilter::setTexture(rTexture* texture) {
  if (texture == mpTexture) return;
  if (texture) texture->addRef();
  if (mpTexture) mpTexture->release();
  mpTexture = texture;
}

KxObject* uProjectionFilter::getParentObject() const { return mpParent.get(); }
void uProjectionFilter::setParentObject(KxObject* parent) { mpParent = kxCast<uCoord>(parent); }

void uProjectionFilter::registerProperties(KxPropertyList* list) {
  uFilter::registerProperties(list);
  list->addField<KX_PROP_U32>("mPass", this, &mPass);
  list->addField<KX_PROP_VECTOR3>("mPos", this, &mPos);
  list->addField<KX_PROP_VECTOR3>("mDir", this, &mDir);
  list->addAccessor<KX_PROP_CLASSREF>("mpParent", this, &uProjectionFilter::getParentObject,
                                      &uProjectionFilter::setParentObject, KX_PROP_REFERENCE);
  list->addField<KX_PROP_S32>("mParentNo", this, &mParentNo);
  list->addField<KX_PROP_U32>("mMode", this, &mMode);
  list->addField<KX_PROP_F32>("mStart", this, &mStart);
  list->addField<KX_PROP_F32>("mEnd", this, &mEnd);
  list->addField<KX_PROP_F32>("mFov", this, &mFov);
  // Registered through the accessors, so a texture set as a property gets its reference in
  // setTexture.
  if (KxProperty* p = list->newProperty())
    p->initAccessor("mpTexture", this, "resource", &uProjectionFilter::getTexture, nullptr,
                    &uProjectionFilter::setTexture, nullptr, 0);
  list->addField<KX_PROP_VECTOR4>("mColor", this, &mColor);
}

// The joint number lasts only as long as the parent. Without one it is reset to -1 here, so a
// number set ahead of its parent is lost if this runs in between. With a negative number the
// parent does not move the projector, and mPos and mDir are used as they stand.
void uProjectionFilter::moveThird() {
  uCoord* parent = mpParent.get();
  if (parent && !parent->isAlive()) {
    mpParent = nullptr;
    parent = nullptr;
  }
  if (!parent) mParentNo = -1;
  KxVector3 eye = mPos, target = mPos + mDir;
  if (parent && mParentNo >= 0) {
    const KxMatrix& j = parent->getJointMatrix(mParentNo);
    // Both ends are transformed as points, so their difference takes on the joint's turn while its
    // translation cancels out.
    eye = j.transformCoord(mPos);
    target = j.transformCoord(mPos + mDir);
  }
  const KxVector3 d = target - eye;
  // A zero mDir gives length 0 and a NaN fails the comparison with 0; the isfinite test adds the
  // infinite case.
  const f32 length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  // Nothing to aim, no field of view or no depth between the planes: no projector.
  mValid = length > 0 && std::isfinite(length) && mFov > 0 && mFov < 180 && mEnd > NEAR_PLANE;
  // The matrices keep their previous values here, so their users have to ask mValid first.
  if (!mValid) return;
  // Aimed straight up or down the usual up axis is the direction itself.
  const bool vertical = std::fabs(d.y) / length > 0.9999f;
  // The limit 0.9999 is a cosine, about 0.8 degrees off the y axis. Within that cone z serves as
  // up, because two nearly parallel vectors give no usable side axis.
  mViewMatrix.lookAt(eye, target, vertical ? KxVector3(0, 0, 1) : KxVector3(0, 1, 0));
  mProjMatrix.perspective(NEAR_PLANE, mEnd, mFov * 0.017453294f, 1.0f);
}

void uProjectionFilter::setShaderParam(cDraw* draw) {
  if (!draw) return;
  nDraw::Texture* map = mpTexture ? mpTexture->getTexture() : nullptr;
  if (!map)
    if (const sScene* s = sScene::get()) map = s->getBlackTexture();
  if (const u32 slot = handle<0>("tProjectionMap")) draw->setTexture(slot, map);
  // Has to come before the constants, which read the inverse view projection from the draw
  // context.
  if (mPass == 9 && combinedOn())
    if (sCamera* cameras = sCamera::get())
      if (sCamera::Viewport* v = cameras->getViewport(0)) v->applyCamera(draw);
  const sShader* shader = sShader::get();
  const u32 cb = handle<1>("CBProjectionFilter");
  if (!cb || !shader) return;
  if (auto* b = static_cast<f32*>(draw->mapConstantBuffer(cb, true))) {
    const u32 floats = shader->getConstantBufferSize(cb);
    // Takes a screen coordinate to clip space as x = 2u - 1 and y = 1 - 2v: (0, 0) goes to (-1, 1)
    // and (1, 1) to (1, -1).
    const KxMatrix S(2, 0, 0, 0, 0, -2, 0, 0, 0, 0, 1, 0, -1, 1, 0, 1);
    // Continues from clip space to the world and on into the projector's view space; the result is
    // homogeneous and still needs its division by w.
    const KxMatrix A = S * draw->getViewProjInverseMatrix() * mViewMatrix;
    // After the projection, clip space is turned back into texture coordinates: once divided by w,
    // (-1, 1) ends at (0, 0) and (1, -1) at (1, 1).
    const KxMatrix P = A * mProjMatrix * diagonal(0.5f, -0.5f, 1) * translation(0.5f, 0.5f, 0);
    // Without a projector every point's fourth coordinate is 0: nothing is projected.
    f32 rows[16] = {};
    if (mValid)
      for (u32 c = 0; c < 4; ++c) column(P, c, &rows[c * 4]);
    f32 fade[8] = {0, 0, 0, 0, 0, 0, 0, 1}, attn[4] = {0, 0, 0, 0};
    if (mValid && mStart < mEnd) {
      // k is negative. With the distance taken as -z in projector view, the third coordinate
      // becomes (distance - mEnd) * k: for 200 and 2000 that is 1 at the start, 0.5 at 1100 and 0
      // at the end.
      const f32 k = 1 / (mStart - mEnd);
      const KxMatrix B = A * diagonal(1, 1, -1) * diagonal(1, 1, k) * translation(0, 0, -mEnd * k);
      // Only z and w are needed, and their quotient is the fade value. For an invalid projector,
      // or mStart at or past mEnd, the initial 0 over 1 stays.
      column(B, 2, &fade[0]);
      column(B, 3, &fade[4]);
      attn[2] = (mEnd + NEAR_PLANE) / (mEnd - mStart);
    }
    // A mode past the four flags raises none.
    f32 modes[4] = {};
    for (u32 i = 0; i < MODE_COUNT; ++i) modes[i] = sScene::intConstant(i == mMode ? 1 : 0);
    const f32 colour[4] = {mColor.x, mColor.y, mColor.z, mColor.w};
    cDraw::writeMember(b, floats, member<2>("fProjectionMatrix"), rows, 4);
    cDraw::writeMember(b, floats, member<3>("fProjectionViewMatrix"), fade, 2);
    cDraw::writeMember(b, floats, member<4>("fProjectionAttn"), attn, 1);
    cDraw::writeMember(b, floats, member<5>("bProjectionMode"), modes, 1);
    cDraw::writeMember(b, floats, member<6>("fProjectionColor"), colour, 1);
  }
  draw->unmapConstantBuffer(cb);
}

void uProjectionFilter::draw(cDraw* draw) {
  nDraw::Scene* scene = draw ? draw->getScene() : nullptr;
  if (!scene || (mPass == 9 && combinedOn()) || !mValid) return;
  if (mPass > 31) return;  // past the sort word's layers
  draw->pushState(0);
  draw->setLayer(mPass);
  draw->setPriority(getPriority());
  // The copy comes before the target is set, because the quad reads the work buffer while it
  // writes to the buffer of layer mPass.
  copySceneBuffer(draw, false);
  draw->setFrameBuffer(scene->getFrameBuffer(mPass));
  setShaderParam(draw);
  const nDraw::FrameBuffer* layer2 = scene->getFrameBuffer(2);
  if (const u32 slot = handle<7>("tDepthMap")) draw->setTexture(slot, layer2 ? layer2->getDepthTexture() : nullptr);
  // The state stack keeps no sampler: the one found is put back.
  const u32 sampler = handle<8>("SSFilter");
  void* const previousSampler = sampler ? draw->getSlot(sampler).value : nullptr;
  if (const sShader* shader = sShader::get()) {
    const u32 point = handle<9>("SSPoint");
    if (const sShader::Entry* e = sampler && point ? shader->getObject(point) : nullptr) draw->setSamplerState(sampler, e->value);
  }
  draw->setBlendMode(0, kWhite);
  draw->setDepthStencilMode(0, 0);
  draw->setCullMode(0);
  draw->setAlphaTest(false, 0);
  const u32 set = handle<10>("TProjectionFilter");
  const s32 pass = set ? SHADER_HANDLE_HOLDER<ProjectionSites, 11>::get(set, "Default") : -1;
  const sRender* render = sRender::get();
  const nDraw::FrameBuffer* work = render ? render->getWorkBuffer() : nullptr;
  // Without the pass or the work buffer nothing is drawn, but the state and the sampler are still
  // put back below.
  if (pass >= 0 && work) {
    draw->setTechnique(set, u32(pass));
    drawScreen(draw, work->getColorTexture());
  }
  draw->popState(0);
  if (sampler) draw->setSamplerState(sampler, previousSampler);
}
