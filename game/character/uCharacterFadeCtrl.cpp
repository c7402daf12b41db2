/*
 * Counts a fade in frames and turns the progress into a value between 0 and 1, which the derived
 * controllers write into the owner's transparency or base colour. start() sets direction and
 * length, and update() advances the count and calls apply(), which computes the value and hands it
 * to the virtual setValue(). When the count reaches its length the controller falls idle but keeps
 * applying the direction's end value on each update.
 */
#include "game/character/uCharacterFadeCtrl.h"

#include "game/character/uCharacter.h"
#include <algorithm>

#include "engine/core/KxPropertyList.h"

KX_DEFINE_DTI_NAMED(uCharacter::cFadeCtrl, "uCharacter::cFadeCtrl", KxObject, KX_DTI_ABSTRACT);
KX_DEFINE_DTI_NAMED(uCharacter::cAlphaFadeCtrl, "uCharacter::cAlphaFadeCtrl", uCharacter::cFadeCtrl, 0);
KX_DEFINE_DTI_NAMED(uCharacter::cColorFadeCtrl, "uCharacter::cColorFadeCtrl", uCharacter::cFadeCtrl, 0);

using cFadeCtrl = uCharacter::cFadeCtrl;
using cAlphaFadeCtrl = uCharacter::cAlphaFadeCtrl;
using cColorFadeCtrl = uCharacter::cColorFadeCtrl;

void cFadeCtrl::registerProperties(KxPropertyList* list) {
  list->addField<KX_PROP_F32>("mFrame", this, &mFrame);
  list->addField<KX_PROP_F32>("mFrameMax", this, &mFrameMax);
  list->addField<KX_PROP_F32>("mSpeed", this, &mSpeed);
  list->addField<KX_PROP_F32>("mDelay", this, &mDelay);
}

void cFadeCtrl::start(u32 direction, f32 time) {
  if (!mpParent) return;
  mDirection = direction;
  // A new fade counts from zero even when another one is still running.
  mFrame = 0.0f;
  if (time > 0.0f) {
    mFrameMax = time;
    mSpeed = 1.0f;
    return;
  }
  mFrameMax = 0.0f;
  mSpeed = 0.0f;
  setValue(direction == FADE_OUT ? 0.0f : 1.0f);
}

void cFadeCtrl::update() {
  if (!mpParent) return;
  const f32 delta = mpParent->getDeltaTime();
  if (mDelay > 0.0f) {
    mDelay -= delta;
  } else if (mSpeed != 0.0f) {
    // A slow frame does not skip a fade's frames.
    mFrame += mSpeed * std::min(delta, 1.0f);
    // A zero length sends apply() to its idle branch, which gives the exact end value, and the
    // zero speed makes isActive() false once no delay is left.
    if (mFrameMax <= mFrame) mFrameMax = mSpeed = mFrame = 0.0f;
  }
  apply();
}

void cFadeCtrl::apply() {
  if (!mpParent) return;
  if (mDelay > 0.0f) {
    setValue(0.0f);
    return;
  }
  if (mFrameMax != 0.0f) {
    f32 v = mFrame / mFrameMax;
    // Four frames into a ten-frame fade the value is 0.4 going in and 0.6 going out.
    if (mDirection == FADE_OUT) v = 1.0f - v;
    setValue(std::clamp(v, 0.0f, 1.0f));
    return;
  }
  setValue(mDirection == FADE_OUT ? 0.0f : 1.0f);
}

void cAlphaFadeCtrl::setValue(f32 value) {
  // A base alpha of 0.5 and a fade value of 0.4 give a transparency of 0.2.
  if (mpParent) mpParent->mTransparency = mBaseAlpha * value;
}

f32 cAlphaFadeCtrl::getValue() const { return mpParent ? mpParent->mTransparency : 1.0f; }

// Only stores the factor; the model changes at the next setValue(), normally from update().
void cAlphaFadeCtrl::setBaseAlpha(f32 alpha) { mBaseAlpha = std::clamp(alpha, 0.0f, 1.0f); }

void cColorFadeCtrl::registerProperties(KxPropertyList* list) {
  list->addField<KX_PROP_F32>("mColor.r", this, &mColor.x);
  list->addField<KX_PROP_F32>("mColor.g", this, &mColor.y);
  list->addField<KX_PROP_F32>("mColor.b", this, &mColor.z);
  list->addField<KX_PROP_F32>("mColor.a", this, &mColor.w);
  cFadeCtrl::registerProperties(list);
}

void cColorFadeCtrl::setValue(f32 value) {
  if (!mpParent) return;
  // A channel of 0.2 at value 0.5 becomes 0.2 + 0.8 * 0.5 = 0.6; value 0 keeps the colour and 1
  // gives white.
  const auto toWhite = [value](f32 c) { return c + (1.0f - c) * value; };
  mpParent->setBaseColor(KxVector4(toWhite(mColor.x), toWhite(mColor.y), toWhite(mColor.z), 1.0f));
}
