/*
 * Applies a set of controllers to the materials of one target model, by two separate paths.
 * Factor, UV offset and UV scale go straight to the matching materials when their setter is
 * called, and the controller keeps no copy. Animation name, slot and frame are only stored, and
 * take effect when move() runs. Both paths reach the model through the owner's weak target, so a
 * factor or UV value set before there is a target is dropped. move() applies the controllers in
 * array order, so the later of two that share a material and slot wins.
 */
#include "engine/model/uMaterialControl.h"

#include <cmath>

#include "engine/core/KxPropertyList.h"
#include "engine/model/uBaseModel.h"
#include "engine/render/nDrawAnimation.h"
#include "engine/render/nDrawMaterial.h"

KX_DEFINE_DTI(uMaterialControl, cUnit, 0);
KX_DEFINE_DTI_NAMED(uMaterialControl::Controller, "uMaterialControl::Controller", KxObject, 0);

namespace {
// The byte a material carries from its file is the control id by which
// units select groups of materials.
s32 controlIdOf(const nDraw::Material* m) { return s32(m->getFileValue()); }
}  // namespace

// ------------------------------------------------------------------ controller

void uMaterialControl::Controller::registerProperties(KxPropertyList* list) {
  KxObject::registerProperties(list);
  using C = uMaterialControl::Controller;
  // The factor and UV setters select materials by the id held at the time of the call. Changing
  // the id afterwards leaves those values on the materials already written.
  list->addField<KX_PROP_S32>("mControlID", this, &mControlID);
  list->addAccessor<KX_PROP_VECTOR4>("BaseMapFactor", this, &C::getBaseMapFactor, &C::setBaseMapFactor);
  list->addAccessor<KX_PROP_VECTOR2>("BaseUVOffset", this, &C::getBaseUVOffset, &C::setBaseUVOffset);
  list->addAccessor<KX_PROP_VECTOR2>("BaseUVScale", this, &C::getBaseUVScale, &C::setBaseUVScale);
  list->addField<KX_PROP_STRING>("mAnimation", this, &mAnimation);
  list->addAccessor<KX_PROP_U32>("mSlot", this, &C::getSlot, &C::setSlot);
  list->addAccessor<KX_PROP_F32>("mFrame", this, &C::getFrame, &C::setFrame);
}

bool uMaterialControl::Controller::matches(const nDraw::Material* material) const {
  // Null matches nothing, not even for a negative id, so the loops below can pass getMaterial()
  // results straight in. Id 3 takes only materials whose file value is 3.
  return material && (mControlID < 0 || mControlID == controlIdOf(material));
}

namespace {
using Controller = uMaterialControl::Controller;

uBaseModel* targetOf(const Controller* c) { return c->mpOwner ? c->mpOwner->getTarget() : nullptr; }

// The getters read the first match in material order. If the materials of a group differ, the
// others' values do not show.
nDraw::Material* firstMatch(const Controller* c, uBaseModel* model) {
  for (u32 i = 0; model && i < model->getMaterialNum(); ++i)
    if (nDraw::Material* m = model->getMaterial(i); c->matches(m)) return m;
  return nullptr;
}

template <class F>
void forEachMatch(const Controller* c, F&& f) {
  // Without an owner or a target the loop runs zero times, which makes the setters do nothing.
  uBaseModel* model = targetOf(c);
  for (u32 i = 0; model && i < model->getMaterialNum(); ++i)
    if (nDraw::Material* m = model->getMaterial(i); c->matches(m)) f(m);
}
}  // namespace

KxVector4 uMaterialControl::Controller::getBaseMapFactor() const {
  nDraw::Material* m = firstMatch(this, targetOf(this));
  return m ? m->getDiffuseColor() : KxVector4(1, 1, 1, 1);
}

void uMaterialControl::Controller::setBaseMapFactor(const KxVector4& factor) {
  forEachMatch(this, [&](nDraw::Material* m) { m->setDiffuseColor(factor); });
}

KxVector2 uMaterialControl::Controller::getBaseUVOffset() const {
  nDraw::Material* m = firstMatch(this, targetOf(this));
  return m ? m->getBaseUVOffset() : KxVector2(0, 0);
}

void uMaterialControl::Controller::setBaseUVOffset(const KxVector2& offset) {
  forEachMatch(this, [&](nDraw::Material* m) { m->setBaseUVOffset(offset); });
}

KxVector2 uMaterialControl::Controller::getBaseUVScale() const {
  uBaseModel* model = targetOf(this);
  // Two fallbacks: no target or no materials reads as (0, 0), while a model whose materials all
  // fail to match reads as (1, 1).
  if (!model || model->getMaterialNum() == 0) return KxVector2(0, 0);
  nDraw::Material* m = firstMatch(this, model);
  return m ? m->getBaseUVScale() : KxVector2(1, 1);
}

void uMaterialControl::Controller::setBaseUVScale(const KxVector2& scale) {
  forEachMatch(this, [&](nDraw::Material* m) { m->setBaseUVScale(scale); });
}

// ------------------------------------------------------------------ unit

uMaterialControl::uMaterialControl() {
  // Controllers find the model only through this back pointer. They are members of the unit, so it
  // stays valid as long as they live.
  for (Controller& c : mController) c.mpOwner = this;
}

uMaterialControl::~uMaterialControl() = default;

void uMaterialControl::registerProperties(KxPropertyList* list) {
  cUnit::registerProperties(list);
  list->addAccessor<KX_PROP_CLASSREF>("mpTarget", this, &uMaterialControl::getTargetObject,
                                      &uMaterialControl::setTarget, KX_PROP_REFERENCE);
  list->addAccessor<KX_PROP_BOOL>("mControlAllSlot", this, &uMaterialControl::isControlAllSlot,
                                  &uMaterialControl::setControlAllSlot);
  list->addArray<KX_PROP_CLASS>("mController", this, &mController[0], CONTROLLER_NUM);
}

KxObject* uMaterialControl::getTargetObject() const { return mpTarget.get(); }

void uMaterialControl::setTarget(KxObject* target) { mpTarget = kxCast<uBaseModel>(target); }

void uMaterialControl::setControlAllSlot(bool on) {
  // Only a real change gets past here, so the reset below runs once, on the step from on to off.
  if (on == mControlAllSlot) return;
  mControlAllSlot = on;
  if (on) return;
  uBaseModel* model = mpTarget.get();
  // Resets the slots of all the model's materials, including those no controller addresses,
  // because move() may have cleared them all.
  for (u32 i = 0; model && i < model->getMaterialNum(); ++i)
    if (nDraw::Material* m = model->getMaterial(i)) m->resetAnimationSlots();
}

void uMaterialControl::move() {
  uBaseModel* model = mpTarget.get();
  // The reference can still hold a unit that is no longer alive. Dropping it here keeps later
  // frames from touching it too.
  if (model && !model->isAlive()) {
    mpTarget = nullptr;
    model = nullptr;
  }
  if (!model) return;
  // Must come before the controllers: it empties all slots, and they then fill theirs, so a slot
  // nobody drives this frame plays nothing. With the flag off, such a slot keeps what it had.
  if (mControlAllSlot) {
    for (u32 i = 0; i < model->getMaterialNum(); ++i) {
      nDraw::Material* m = model->getMaterial(i);
      if (!m || !m->getAnimation()) continue;
      for (u32 s = 0; s < nDraw::Material::ANIMATION_SLOTS; ++s) m->setAnimationSlot(s, -1);
    }
  }
  for (const Controller& c : mController) {
    if (c.mAnimation.empty() || c.mSlot >= nDraw::Material::ANIMATION_SLOTS) continue;
    for (u32 i = 0; i < model->getMaterialNum(); ++i) {
      nDraw::Material* m = model->getMaterial(i);
      const nDraw::Animation* animation = m ? m->getAnimation() : nullptr;
      if (!animation || !c.matches(m)) continue;
      // Looked up per material, since each has its own animation and the same name may sit at a
      // different index.
      const s32 index = animation->find(c.mAnimation.c_str());
      // A name that is not found is written too: the negative index empties the slot, even if an
      // earlier controller filled it this frame.
      m->setAnimationSlot(c.mSlot, index);
      if (index < 0) continue;
      // A clip of no frames has only frame 0.
      const u32 length = animation->getClip(u32(index))->length;
      // Wraps the frame into the clip: with a length of 30, frame 70 plays as 10 and frame 30 as
      // 0.
      m->setAnimationFrame(c.mSlot, length ? std::fmod(c.mFrame, f32(length)) : 0.0f);
    }
  }
}
