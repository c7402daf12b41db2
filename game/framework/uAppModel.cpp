/*
 * Carries out the colour, fade, joint and draw-order rules of the game's models. For
 * uAppCameraModel, move() steps a running fade, and setMaterialColor() is where the colour, Alpha
 * and mFadeAlpha meet and reach the materials, so whatever changes one of them calls it again. For
 * uAppModel, setBaseColor() writes to the materials directly, while the constraints overwrite a
 * joint's world matrix and setupDrawPriority() sorts by depth.
 */
#include "game/framework/uAppModel.h"

#include <algorithm>

#include "engine/core/KxPropertyList.h"
#include "engine/core/cResource.h"
#include "engine/model/rModel.h"
#include "engine/render/cDraw.h"
#include "engine/render/nDrawAnimation.h"
#include "engine/render/nDrawMaterial.h"
#include "engine/render/nDrawMaterialToon.h"
#include "engine/render/rMaterial.h"
#include "engine/render/sShader.h"
#include "game/framework/sAppFade.h"
#include "game/framework/sAppFlag.h"

KX_DEFINE_DTI(uAppModel, uActorModel, 0);
KX_DEFINE_DTI_NAMED(uAppModel::cRotConstraint, "uAppModel::cRotConstraint", uActorModel::Constraint, 0);
KX_DEFINE_DTI(uAppCameraModel, uModel, 0);
KX_DEFINE_DTI(uCameraModel, uModel, 0);

namespace {
// The tag and a number pick the template instance of each shader lookup. Every lookup below has a
// number of its own, so no two names share an instance.
struct AppModelSites {};

// The toon constants may carry the game's "nDraw::" prefix; it is tried first.
u32 toonBuffer() {
  return prefixedHandle<AppModelSites, 0>("nDraw::CBMaterialToon", "CBMaterialToon");
}
u32 toonBase() { return prefixedMember<AppModelSites, 2>("nDraw::fMaterialToonBase", "fMaterialToonBase"); }

constexpr u32 kTransparentLayer = 4;
constexpr u32 kBgLine = 9;
}  // namespace

// ---------------------------------------------------------------- uAppModel

void uAppModel::cRotConstraint::registerProperties(KxPropertyList* list) {
  uActorModel::Constraint::registerProperties(list);
  list->addField<KX_PROP_VECTOR3>("回転比率", this, &mRatio);
}

// Splits the base joint's rotation into Euler angles, scales each by mRatio and builds a rotation
// from the result: angles (40, 10, 0) with a ratio of (0.5, 0, 1) give (20, 0, 0). A missing
// joint, model or base joint leaves the matrix as it was.
void uAppModel::cRotConstraint::apply(Joint* joint, uModel* model) {
  if (!joint || !model) return;
  const Joint* base = model->getJointFromNo(s32(mParentJntNo));
  if (!base) return;
  const u32 order = model->getOrder();
  const KxVector3 e = uCoord::eulerOf(uCoord::quatToMatrix(base->mQuat), order);
  KxMatrix m = uCoord::eulerRotation(order, e.x * mRatio.x, e.y * mRatio.y, e.z * mRatio.z);
  if (order > uCoord::ORDER_ZYX) m = KxMatrix::IDENTITY;  // no angles: no turn
  // The joint keeps its own translation, but its own mQuat plays no part: the scaled rotation
  // replaces it.
  m.m[3][0] = joint->mTrans.x;
  m.m[3][1] = joint->mTrans.y;
  m.m[3][2] = joint->mTrans.z;
  m.m[3][3] = 1.0f;
  const Joint* parent = joint->getParent();
  // The local matrix comes first and the parent's second, so the parent's world matrix must be up
  // to date by now. A root joint hangs from the model itself.
  joint->mWorldMatrix = m * (parent ? parent->mWorldMatrix : model->getWorldMatrix());
}

uAppModel::uAppModel() {
  for (cRotConstraint& c : mRotConstraints) c.mpOwner = this;
  setDrawView(1);
  setDrawMode(1);
  // Bit 8 of the model's flag half-word: flat transparency.
  setFlatTransparency(true);
}

uAppModel::~uAppModel() {
  // The joints may still point at constraints that are members of this object. The pointers are
  // cleared here because the members go before the base class is destroyed; constraints owned
  // elsewhere are left attached.
  for (u32 i = 0; i < getJointNum(); ++i) {
    Joint* j = getJoint(i);
    for (const cRotConstraint& c : mRotConstraints)
      if (j->mpConstraint == &c) j->mpConstraint = nullptr;
  }
}

void uAppModel::registerProperties(KxPropertyList* list) {
  list->addAccessor<KX_PROP_VECTOR4>("BaseColor", this, &uAppModel::getBaseColor, &uAppModel::setBaseColor);
  list->addArrayAccessor<KX_PROP_CLASS>("mRotConstraints", this, &uAppModel::getRotConstraintForProp,
                                        &uAppModel::getRotConstraintNum, nullptr, nullptr);
  uActorModel::registerProperties(list);
}

// Reaches the materials that exist at the call. With none, the colour is just stored for
// getBaseColor().
void uAppModel::setBaseColor(const KxVector4& color) {
  const f32 v[4] = {color.x, color.y, color.z, color.w};
  for (u32 i = 0; i < getMaterialNum(); ++i) {
    nDraw::Material* m = getMaterial(i);
    if (!m) continue;
    if (m->getDTI()->isKindOf(&nDraw::MaterialToon::DTI))
      m->setConstantVector(toonBuffer(), toonBase(), v);
    else
      m->setDiffuseColor(color);
  }
  BaseColor = color;
}

// The engine model's joint-depth rule, without its flat-transparency test:
// characters draw with flat transparency on and still sort by depth.
void uAppModel::setupDrawPriority(cDraw* draw, const void* primitive, u32 opaqueKey, u32 transparentBase) {
  if (!getJointNum()) {
    uBaseModel::setupDrawPriority(draw, primitive, opaqueKey, transparentBase);
    return;
  }
  const auto& p = *static_cast<const rModel::Primitive*>(primitive);
  u32 priority = opaqueKey;
  if (draw->getLayer() == kTransparentLayer) {
    // The centre of the first box stands for the whole primitive. The box's joint carries it into
    // the world, or the model's matrix when there is no such joint.
    if (p.isDepthSorted() && p.pBoxes) {
      const rModel::Box& box = p.pBoxes[0];
      const Joint* joint = getJoint(box.joint);
      const KxMatrix& m = joint ? joint->mWorldMatrix : getWorldMatrix();
      const KxVector3 c = m.transformCoord(KxVector3(box.centre[0], box.centre[1], box.centre[2]));
      const f32 z = draw->getViewMatrix().transformCoord(c).z;
      // A point further ahead has a smaller view z, so d grows with distance, shifted by the depth
      // offset. The negated test also sends a NaN to depth 0.
      const f32 d = f32(getDepthOffset()) - z;
      const u32 depth = !(d > 0.0f) ? 0u : d >= 16383.0f ? 16383u : u32(d);
      // The constant is 4096 * 16383, so the sum cannot drop below the primitive's own priority.
      // Depth 0 adds 67104768, depth 100 adds 66695168 and depth 16383 adds 0: the further away,
      // the lower the number. The primitive's priority decides within one depth step as long as it
      // stays below 4096.
      priority = p.getPriority() - 4096u * depth + 0x3FFF000u;
    } else {
      priority = transparentBase + p.getPriority();
    }
  }
  draw->setPriority(priority);
}

// ---------------------------------------------------------------- uAppCameraModel

cResource* uAppCameraModel::getMaterialResourceProp() const {
  const rModel* model = getModel();
  return model ? model->getMaterialResource() : nullptr;
}

void uAppCameraModel::registerProperties(KxPropertyList* list) {
  // Listed only for a model that has a material file.
  if (getMaterialResourceProp())
    if (KxProperty* p = list->newProperty())
      p->initAccessor("mpMtrl", this, "resource", &uAppCameraModel::getMaterialResourceProp, nullptr, nullptr, nullptr,
                      0);
  list->addAccessor<KX_PROP_VECTOR4>("BaseColor", this, &uAppCameraModel::getBaseColorProp,
                                     &uAppCameraModel::setMaterialColor);
  list->addAccessor<KX_PROP_F32>("Alpha", this, &uAppCameraModel::getAlpha, &uAppCameraModel::setAlpha);
  list->addField<KX_PROP_BOOL>("mDisableBaseColor", this, &mDisableBaseColor);
  list->addField<KX_PROP_F32>("mFadeAlpha", this, &mFadeAlpha);
  list->addField<KX_PROP_F32>("mFadeRate", this, &mFadeRate);
  uModel::registerProperties(list);
}

// With separate material data the match is by name, and a miss or the shader's null material gives
// null; the model's own material is not tried then. It is used only when there is no such data.
nDraw::Material* uAppCameraModel::getSourceMaterial(u32 i) const {
  const rModel* model = getModel();
  if (!model) return nullptr;
  if (const rMaterial* data = getMaterialData()) {
    const char* name = model->getMaterialName(i);
    nDraw::Material* found = name ? data->getMaterial(name) : nullptr;
    const sShader* shader = sShader::get();
    return found && (!shader || found != shader->getNullMaterial()) ? found : nullptr;
  }
  return model->getMaterial(i);
}

void uAppCameraModel::setMaterialColor(const KxVector4& color) {
  if (getMaterialNum()) {
    // Materials that keep their colour get the source's diffuse back, alpha included, so neither
    // Alpha nor the fade shows in it. The system flag overrides the switch.
    const bool keepOwn = mDisableBaseColor && !sAppFlag::isSystemFlag(KEEP_COLOR_OVERRIDE_FLAG);
    for (u32 i = 0; i < getMaterialNum(); ++i) {
      nDraw::Material* m = getMaterial(i);
      if (!m) continue;
      nDraw::Material* source = getSourceMaterial(i);
      if (keepOwn) {
        if (source) m->setDiffuseColor(source->getDiffuseColor());
        continue;
      }
      // The alpha is worked out from the source material each time, so repeated calls do not pile
      // up: source 0.8, colour 1, Alpha 0.5 and mFadeAlpha 0.5 give 0.2.
      f32 a = source ? source->getDiffuseColor().w * color.w : color.w;
      a = a * Alpha * mFadeAlpha;
      m->setDiffuseColor(KxVector4(color.x, color.y, color.z, a));
    }
  }
  BaseColor = color;
  // The transparency follows Alpha alone, not the product above. startFade() and showFade() read
  // their starting value from it.
  mTransparency = Alpha;
}

void uAppCameraModel::setAlpha(f32 alpha) {
  Alpha = std::clamp(alpha, 0.0f, 1.0f);
  setMaterialColor(BaseColor);
}

// A fade of no frames (a script's time index 0 gives a count just below 0)
// would step the wrong way: the target is taken at once.
void uAppCameraModel::startFade(f32 target, f32 frames) {
  if (mTransparency == target) return;
  setDraw(true);
  if (!(frames > 0.0f)) {
    mFadeStep = 0.0f;
    mFadeRate = 0.0f;
    mFadeAlpha = target;
    setAlphaAndTransparency(target);
    setMaterialColor(BaseColor);
    if (!(target > 0.0f)) setDraw(false);
    return;
  }
  mFadeRate = target;
  mFadeAlpha = mTransparency;
  // The step is that of a full change between 0 and 1: going from 1 to 0.5 with 20 frames steps by
  // -0.05 and arrives after about 10.
  mFadeStep = (mTransparency > target ? -1.0f : 1.0f) / frames;
}

void uAppCameraModel::showFade(f32 frames) {
  // A rate of 0 means no target in between: stepFade() then runs on to 0 or 1.
  mFadeRate = 0.0f;
  mFadeAlpha = mTransparency;
  const bool shown = getBeFlag() == STATE_ACTIVE && getTrans() && isShown();
  if (frames > 0.0f) {
    // A hidden model starts from nothing and is switched on; a visible one goes on from its
    // present transparency, so there is no jump.
    if (!shown) {
      mFadeAlpha = 0.0f;
      setDraw(true);
    }
    mFadeStep = 1.0f / frames;
    setMaterialColor(BaseColor);
  } else if (frames < 0.0f) {
    // The negative count makes the step negative by itself. A model that is not shown has nothing
    // to fade out.
    if (shown) mFadeStep = 1.0f / frames;
  }
}

void uAppCameraModel::applyFadeAlpha() { setAlphaAndTransparency(mFadeAlpha); }

void uAppCameraModel::setAnimationSlot(u32 value) {
  for (u32 i = 0; i < getMaterialNum(); ++i) {
    nDraw::Material* m = getMaterial(i);
    if (!m) continue;
    const nDraw::Animation* animation = m->getAnimation();
    // Ends the whole loop, not just this material: the ones before it have changed already, the
    // ones after it stay. No animation counts as 0 clips.
    if ((animation ? animation->getClipCount() : 0u) < value) return;
    m->setAnimationSlot(0, s32(value));
  }
}

void uAppCameraModel::setNega(bool on) {
  if (!on) {
    resetAllMaterials();
    return;
  }
  const u32 buffer = SHADER_HANDLE_HOLDER<AppModelSites, 4>::get("CBMaterial");
  const u32 member = SHADER_HANDLE_HOLDER<AppModelSites, 5>::getMember("bNega");
  for (u32 i = 0; i < getMaterialNum(); ++i)
    if (nDraw::Material* m = getMaterial(i)) m->setConstantInt(buffer, member, 1);
}

void uAppCameraModel::stepFade() {
  if (mFadeStep == 0.0f) return;
  mFadeAlpha += mFadeStep * getDeltaTime();
  // Delta time can carry the alpha past the target, so the test is for crossing in the step's
  // direction and the exact target is then stored.
  if (mFadeRate != 0.0f && (mFadeStep > 0.0f ? mFadeAlpha >= mFadeRate : mFadeAlpha <= mFadeRate)) {
    mFadeAlpha = mFadeRate;
    mFadeStep = 0.0f;
    setAlphaAndTransparency(mFadeRate);
    mFadeRate = 0.0f;
    setMaterialColor(BaseColor);
    return;
  }
  // A fade to 0 ends here, since a target of 0 reads as none above. Drawing is switched off as
  // well.
  if (mFadeStep < 0.0f && mFadeAlpha <= 0.0f) {
    mFadeStep = mFadeAlpha = 0.0f;
    setDraw(false);
    setAlphaAndTransparency(0.0f);
  } else if (mFadeStep > 0.0f && mFadeAlpha >= 1.0f) {
    mFadeStep = 0.0f;
    mFadeAlpha = 1.0f;
    setAlphaAndTransparency(1.0f);
  }
  setMaterialColor(BaseColor);
}

void uAppCameraModel::move() {
  stepFade();
  uModel::move();
}

void uAppCameraModel::draw(cDraw* draw) {
  // The fader's value also becomes BaseColor, so while a fader exists a colour set earlier on this
  // line lasts until the next draw.
  if (getMoveLine() == kBgLine)
    if (const sAppFade* fade = sAppFade::get())
      if (const uBgFader* fader = fade->mpBgFader.get()) setMaterialColor(fader->mValue);
  uModel::draw(draw);
}

// ---------------------------------------------------------------- uCameraModel

void uCameraModel::registerProperties(KxPropertyList* list) {
  list->addAccessor<KX_PROP_CLASSREF>("mpCamera", this, &uCameraModel::getCameraProp, &uCameraModel::setCameraProp,
                                      KX_PROP_REFERENCE);
  list->addField<KX_PROP_F32>("mDepthLevel", this, &mDepthLevel);
  list->addField<KX_PROP_F32>("mDepthBias", this, &mDepthBias);
  list->addField<KX_PROP_F32>("mDepthRange", this, &mDepthRange);
  uModel::registerProperties(list);
}
