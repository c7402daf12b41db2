/*
 * Holds material changes for a character in a fixed array of slots, each exposed as properties. A
 * setter stores its value in the slot and raises a flag, and commit() moves the raised flags into
 * the committed set that marks what is to go onto the model. A slot with a negative control id
 * reads its properties from the model's first material instead of its own stored values.
 */
#include "game/character/uCharacterMaterialCtrl.h"

#include "game/character/uCharacter.h"
#include "engine/core/KxPropertyList.h"
#include "engine/render/nDrawMaterial.h"

KX_DEFINE_DTI_NAMED(uCharacter::cMaterialCtrl, "uCharacter::cMaterialCtrl", KxObject, 0);
KX_DEFINE_DTI_NAMED(uCharacter::cMaterialCtrl::cMaterial, "uCharacter::cMaterialCtrl::cMaterial", KxObject, 0);

using cMaterialCtrl = uCharacter::cMaterialCtrl;
using cMaterial = uCharacter::cMaterialCtrl::cMaterial;

namespace {

nDraw::Material* firstMaterial(const uCharacter* parent) {
  return parent && parent->getMaterialNum() > 0 ? parent->getMaterial(0) : nullptr;
}

KxFloat2 float2(f32 x, f32 y) { return KxFloat2{{x, y}}; }

}  // namespace

void cMaterialCtrl::registerProperties(KxPropertyList* list) {
  // The element class lets the property system treat each slot as a cMaterial with properties of
  // its own.
  list->addArray<KX_PROP_CLASS>("mMaterial", this, &mMaterial[0], MATERIAL_NUM)->setElementClass(&cMaterial::DTI);
}

void cMaterialCtrl::setParent(uCharacter* parent) {
  // Each slot keeps its own pointer to the owner, since its getters reach the model's first
  // material through it.
  for (cMaterial& m : mMaterial) m.mpParent = parent;
}

void cMaterialCtrl::commit() {
  for (cMaterial& m : mMaterial) {
    // The committed set is overwritten, not merged. A colour write gives FLAG_COLOR at the next
    // commit, and a further commit without writes gives 0.
    m.mCommitFlags = m.mFlags;
    m.mFlags = 0;
  }
}

void cMaterial::registerProperties(KxPropertyList* list) {
  list->addField<KX_PROP_S32>("mControlId", this, &mControlId);
  list->addAccessor<KX_PROP_FLOAT2>("BaseUVOffset", this, &cMaterial::getBaseUVOffset, &cMaterial::setBaseUVOffset);
  list->addAccessor<KX_PROP_FLOAT2>("BaseUVScale", this, &cMaterial::getBaseUVScale, &cMaterial::setBaseUVScale);
  list->addAccessor<KX_PROP_VECTOR4>("BaseColor", this, &cMaterial::getBaseColor, &cMaterial::setBaseColor);
}

KxFloat2 cMaterial::getBaseUVOffset() const {
  if (mControlId >= 0) return float2(mBaseUVOffset.x, mBaseUVOffset.y);
  nDraw::Material* m = firstMaterial(mpParent);
  if (!m) return float2(0.0f, 0.0f);
  const KxVector2 v = m->getBaseUVOffset();
  // The material's v runs opposite to the property's, so -0.25 in the material reads as 0.25,
  // matching the sign change in the setter.
  return float2(v.x, -v.y);
}

void cMaterial::setBaseUVOffset(const KxFloat2& offset) {
  mBaseUVOffset = KxVector2(offset.v[0], -offset.v[1]);
  mFlags |= FLAG_UV_OFFSET;
}

KxFloat2 cMaterial::getBaseUVScale() const {
  if (mControlId >= 0) return float2(mBaseUVScale.x, mBaseUVScale.y);
  nDraw::Material* m = firstMaterial(mpParent);
  // Without a model material the scale reads 0, not 1.
  if (!m) return float2(0.0f, 0.0f);
  const KxVector2 v = m->getBaseUVScale();
  return float2(v.x, v.y);
}

void cMaterial::setBaseUVScale(const KxFloat2& scale) {
  mBaseUVScale = KxVector2(scale.v[0], scale.v[1]);
  mFlags |= FLAG_UV_SCALE;
}

KxVector4 cMaterial::getBaseColor() const {
  if (mControlId >= 0) return mBaseColor;
  nDraw::Material* m = firstMaterial(mpParent);
  return m ? m->getDiffuseColor() : KxVector4(0, 0, 0, 0);
}

void cMaterial::setBaseColor(const KxVector4& color) {
  mBaseColor = color;
  // The flag is raised even when the colour equals the stored one, so each write counts as a
  // change.
  mFlags |= FLAG_COLOR;
}
