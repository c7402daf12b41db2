/*
 * Shows the version on the logo and fades two filters from a start look to an end look with a
 * single factor from 0 to 1. setup reads both looks and the length from layout variables and makes
 * the filters. After startFade, move advances the factor and apply writes the blend, while
 * showFinal applies the end look directly. The low byte of mRno is the step and the next byte the
 * sub-step.
 */
#include "game/menu/uIOSTitleMainGUI.h"

#include <cstdio>
#include <cstring>

#include "engine/core/sResource.h"
#include "engine/gui/cGUIObjMessage.h"
#include "engine/gui/rGUI.h"
#include "engine/gui/rGUIMessage.h"
#include "engine/gui/sGUI.h"
#include "game/framework/sAppUnit.h"
#include "platform/ios/NativeBridge.h"

KX_DEFINE_DTI(uIOSTitleMainGUI, uAppGUI, 0);

namespace {


// Linear blend: 0 gives a and 1 gives b. From 0.5 to 0.3 with k at 0.25 it is 0.375 + 0.075 =
// 0.45. It doesn't clamp, so callers keep k within 0 to 1.
KxVector4 mix(const KxVector4& a, const KxVector4& b, f32 k) {
  return KxVector4(a.x * (1.0f - k) + b.x * k, a.y * (1.0f - k) + b.y * k, a.z * (1.0f - k) + b.z * k,
                   a.w * (1.0f - k) + b.w * k);
}

}  // namespace

uIOSTitleMainGUI::~uIOSTitleMainGUI() { releaseMessage(mpMsgTitle); }

bool uIOSTitleMainGUI::getIntVariable(const char* name, s32* out) const {
  const cGUIVarInt* v = name ? kxCast<cGUIVarInt>(getVariableByName(name)) : nullptr;
  if (!v) return false;
  if (out) *out = v->get();
  return true;
}

bool uIOSTitleMainGUI::getFloatVariable(const char* name, f32* out) const {
  const cGUIVarFloat* v = name ? kxCast<cGUIVarFloat>(getVariableByName(name)) : nullptr;
  if (!v) return false;
  if (out) *out = v->get();
  return true;
}

void uIOSTitleMainGUI::setup() {
  uAppGUI::setup();
  // A repeated setup gives back the earlier message file before the pointer is overwritten.
  releaseMessage(mpMsgTitle);
  mpMsgTitle = requestMessage("msg\\title_jpn");

  mpVersionInst = getInstance(VERSION_INSTANCE);
  mpVersionText = mpVersionInst ? getObject<cGUIObjMessage>(mpVersionInst, s32(VERSION_TEXT)) : nullptr;
  if (!mpVersionInst)
    nativeDebugPrintf(KX_DEBUG_ERROR, "uAppGUI::getObject() Instance is null.\n%s:id=%d\n", "cGUIObjMessage",
                      s32(VERSION_INSTANCE));
  if (mpVersionText) {
    char text[64];
    std::snprintf(text, sizeof text, "Ver. %s", native::getVersion());
    // Measures the buffer because snprintf returns the uncut length, which could exceed the 63
    // characters kept.
    mpVersionText->setMessage(text, u32(std::strlen(text)));
    mpVersionInst->setVisible(true);
  }
  setDrawView(DRAW_VIEW_GUI);

  s32 frames = 0;
  // Preset because getFloatVariable leaves its output untouched when the layout lacks the
  // variable.
  f32 alphaStart = DEFAULT_ALPHA_START, alphaEnd = DEFAULT_ALPHA_END;
  f32 brightStart = DEFAULT_BRIGHTNESS_START, brightEnd = DEFAULT_BRIGHTNESS_END;
  mFadeLength = getIntVariable("Var_Fade_FrameMum", &frames) ? f32(frames) : DEFAULT_FADE_FRAMES;
  getFloatVariable("Var_Fade_BokehlphaStart", &alphaStart);
  getFloatVariable("Var_Fade_BokehlphaEnd", &alphaEnd);
  getFloatVariable("Var_Fade_ColorBrightnessStart", &brightStart);
  getFloatVariable("Var_Fade_ColorBrightnessEnd", &brightEnd);
  mBokehStart = KxVector4(1, 1, 1, alphaStart);
  mBokehEnd = KxVector4(1, 1, 1, alphaEnd);
  mBrightnessStart = KxVector4(brightStart, brightStart, brightStart, 0);
  mBrightnessEnd = KxVector4(brightEnd, brightEnd, brightEnd, 0);

  if (sAppUnit* hub = sAppUnit::get()) {
    // A filter left from an earlier setup is used again, so a second one isn't stacked on it.
    if (!mpBokeh.get())
      mpBokeh = kxCast<uBokehFilter>(hub->createUnit(&uBokehFilter::DTI, sAppUnit::LINE_FILTER, 0));
    if (!mpColor.get())
      mpColor = kxCast<uColorCorrectFilter>(hub->createUnit(&uColorCorrectFilter::DTI, sAppUnit::LINE_FILTER, 0));
  }
  if (uBokehFilter* b = mpBokeh.get()) b->mColor = mBokehStart;
  if (uColorCorrectFilter* c = mpColor.get())
    if (uColorCorrectFilter::Corrector* k = c->getCorrector(0)) {
      // The type is set here alone; apply changes only the factor and relies on it.
      k->mType = CORRECTOR_BRIGHTNESS;
      k->mFactor = KxVector3(mBrightnessStart.x, mBrightnessStart.y, mBrightnessStart.z);
    }
  setPriority(0);
  // Overwrites the whole word, so a startFade made before setup is lost.
  mRno = RNO_IDLE;
}

void uIOSTitleMainGUI::apply(f32 k) {
  if (uBokehFilter* b = mpBokeh.get()) b->mColor = mix(mBokehStart, mBokehEnd, k);
  if (uColorCorrectFilter* c = mpColor.get())
    if (uColorCorrectFilter::Corrector* corrector = c->getCorrector(0)) {
      const KxVector4 f = mix(mBrightnessStart, mBrightnessEnd, k);
      corrector->mFactor = KxVector3(f.x, f.y, f.z);
    }
}

void uIOSTitleMainGUI::move() {
  uAppGUI::move();
  if (getStep() != RNO_FADE) return;
  // With a length of 10 and a delta of 1, the first move applies 0, the second 0.1 and the
  // eleventh 1; the twelfth sets RNO_FADED.
  switch (getSubStep()) {
    case 0:
      mFadeTime = 0.0f;
      setSubStep(1);
      [[fallthrough]];
    case 1: {
      // A length of 0 or less (a layout's own value) ends the fade at once.
      f32 k = mFadeLength > 0.0f ? mFadeTime / mFadeLength : 1.0f;
      k = k < 0.0f ? 0.0f : k > 1.0f ? 1.0f : k;
      apply(k);
      if (k >= 1.0f) setSubStep(2);
      // Advances after applying, so the first frame shows the exact start look.
      mFadeTime += getDeltaTime();
      break;
    }
    default:
      mRno = RNO_FADED;
      break;
  }
}

// Leaves mRno alone, so this call doesn't produce RNO_FADED.
void uIOSTitleMainGUI::showFinal() {
  playSequence(FLOW_LOOP);
  apply(1.0f);
}

void uIOSTitleMainGUI::playClosing() {
  playSequence(FLOW_CLOSING);
  if (cGUIVarInt* v = getVarPointer<cGUIVarInt>(s32(VAR_CLOSE))) v->setValue(99);
}

// No flow counts as not busy, as does the loop.
bool uIOSTitleMainGUI::isBusy() const {
  const nGUI::FlowInfo* f = getFlow();
  return f && (f->mId == FLOW_OPENING || f->mId == FLOW_CLOSING);
}

// The filters are units of their own and would outlive the logo. They are killed before the
// references are cleared, and a later apply finds nothing to change.
void uIOSTitleMainGUI::kill() {
  uAppGUI::kill();
  if (uBokehFilter* b = mpBokeh.get()) b->kill();
  if (uColorCorrectFilter* c = mpColor.get()) c->kill();
  mpBokeh = nullptr;
  mpColor = nullptr;
}
