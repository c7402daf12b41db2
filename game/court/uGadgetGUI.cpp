#include "game/court/uGadgetGUI.h"

#include <algorithm>
#include <cmath>

#include "engine/gui/rGUI.h"
#include "engine/model/uMotionCamera.h"
#include "game/character/uAppLayout.h"
#include "game/character/uCharacter.h"
#include "game/framework/sAppCamera.h"
#include "game/framework/sAppFlag.h"
#include "game/framework/sAppSound.h"

KX_DEFINE_DTI(uGadgetGUI, uAppGUI, 0);

namespace {

constexpr uGadgetGUI::ColorRow kColor[uGadgetGUI::COLOR_NUM] = {
    {{0, 106, 154, 0}, {1.0f, 1.0f, 1.0f, 0.7f}},  {{0, 116, 0, 0}, {0.8f, 1.0f, 1.0f, 0.7f}},
    {{180, 22, 0, 0}, {1.0f, 1.0f, 1.0f, 0.7f}},   {{10, 0, 136, 0}, {0.5f, 0.4f, 1.0f, 0.58f}},
    {{146, 70, 0, 0}, {0.9f, 1.0f, 0.0f, 0.7f}},
};

// The passing states and the states they come to rest in.
constexpr s32 kRestingSequence[][2] = {{1000001, 1000003}, {1000004, 1000000}, {1000005, 1000002},
                                       {1000006, 1000000}, {1000007, 1000002}, {1000009, 1000008},
                                       {1000010, 1000000}, {1000011, 1000008}};

constexpr u32 kPlaceCameraRelative = 0x1;

bool holdFlag() { return sAppFlag::isSystemFlag(uGadgetGUI::SYS_FLAG_HOLD); }

// The owner's own alpha fade is running (or waits on its delay).
bool isOwnerFading(const uCharacter* owner) {
  const uCharacter::cAlphaFadeCtrl& f = owner->mAlphaFadeCtrl;
  return (f.mFrameMax > 0.0f && f.mSpeed != 0.0f) || f.mDelay > 0.0f;
}

}  // namespace

const uGadgetGUI::ColorRow* uGadgetGUI::getColorRow(u32 state) { return state < COLOR_NUM ? &kColor[state] : nullptr; }

s32 uGadgetGUI::restingSequence(s32 id) {
  for (const auto& pair : kRestingSequence)
    if (id == pair[0]) return pair[1];
  return id;
}

uGadgetGUI::uGadgetGUI() {
  uGUI::setup();
  setDrawMode(1);
  loadGUI(LAYOUT, true);
  setDrawView(1);
  setDraw(false);
  mpInstAnim = findLayoutInstance<cGUIInstAnimation>(s32(INST_ANIM));
  mpInstColor = findLayoutInstance<cGUIInstNull>(s32(INST_COLOR));
  if (mpInstColor) mpInstColor->setColorControl(0);
  applyColorRow(0);
}

// Everything was set up by the constructor.
void uGadgetGUI::setup() {}

uCharacter* uGadgetGUI::getOwner() const {
  const uCharacter* carrier = kxCast<uCharacter>(getParent());
  return carrier ? carrier->mpController.get() : nullptr;
}

void uGadgetGUI::move() {
  mIsUpdate = 1;
  const uCoord* parent = getParent();
  if (parent && (parent->getBeFlag() == STATE_NEW || parent->getBeFlag() == STATE_ACTIVE)) {
    uAppGUI::move();
    return;
  }
  if (!parent) setDraw(false);
  kill();
}

void uGadgetGUI::applyColorRow(u32 state) {
  const ColorRow* row = getColorRow(state);
  if (!row || !mpInstColor) return;
  mpInstColor->setAmbientColor(row->ambient);
  mpInstColor->setColorScale(row->scale);
}

void uGadgetGUI::setColor(s32 state) {
  if (state < 0 || u32(state) >= COLOR_NUM || mIsColorOverride) return;
  applyColorRow(u32(state));
  if (uCharacter* owner = getOwner()) {
    owner->mGadgetColorIndex = u32(state);
    mColorIndex = u32(state);
  }
}

void uGadgetGUI::setAlphaFade(f32 target, f32 frames) {
  if (frames == 0.0f) return;
  target = std::clamp(target, 0.0f, 1.0f);
  const f32 alpha = mpInstColor ? mpInstColor->getColorScaleForProperty().w : 1.0f;
  mAlphaSpeed = (target - alpha) / frames;
  mAlphaTarget = target;
  mIsColorOverride = 1;
}

void uGadgetGUI::setSequenceIndex(s32 n) {
  rGUI* layout = getResource();
  const nGUI::AnimationInfo* a = mpInstAnim && layout ? layout->getAnimation(u32(mpInstAnim->getAnimationId())) : nullptr;
  // Indices come from scripts: one below the list or an empty list does nothing.
  if (n < 0) return;
  mSequenceIndex = n;
  if (!a || a->mSequenceNum == 0 || !a->mpSequences) return;
  const u32 entry = std::min(u32(n), u32(a->mSequenceNum) - 1);
  const s32 id = s32(a->mpSequences[entry].mId);
  if (mpInstAnim->getSequenceId() == id) {
    mpInstAnim->setFrame(true, 0.0f);
  } else {
    mpInstAnim->setSequenceId(id);
  }
  mSequence = id;
}

s32 uGadgetGUI::getSignSequence() const { return mpInstAnim ? mpInstAnim->getSequenceId() : mSequence; }

bool uGadgetGUI::isAnimEnd() const { return !mpInstAnim || mpInstAnim->isAnimationEnd(); }

bool uGadgetGUI::isAnimationEnd() const { return isAnimEnd(); }

bool uGadgetGUI::isShowing() const {
  if (!getTrans()) return false;
  const s32 s = getSignSequence();
  return s != SEQ_OFF && !(s == SEQ_OUT && isAnimEnd());
}

s32 uGadgetGUI::getSaveSequence() const { return restingSequence(getSignSequence()); }

void uGadgetGUI::setSequence(s32 id) {
  mSequence = id;
  if (mpInstAnim) mpInstAnim->setSequenceId(id);
}

void uGadgetGUI::onAnimationEvent(s32 instanceId, s32 animationId, u32 argument) {
  uAppGUI::onAnimationEvent(instanceId, animationId, argument);
  if (instanceId != s32(INST_ANIM) || argument != 1) return;
  if (getSignSequence() != SEQ_PASS_5 || !getTrans() || holdFlag()) return;
  if (sAppSound* sound = sAppSound::get()) sound->playSe(SE_KIND, SE_NO);
}

void uGadgetGUI::update() {
  if (!mIsUpdate) return;
  mIsUpdate = 0;
  uCharacter* carrier = kxCast<uCharacter>(getParent());
  uCharacter* owner = getOwner();
  if (owner) {
    setDraw(owner->isVisible() && owner->getTrans());
    setDrawView(owner->getDrawView());
    if ((owner->mPlaceFlags & kPlaceCameraRelative) || owner->mAction > 63) {
      setFacing(false);
    } else {
      followAction(carrier, owner);
      faceCamera();
    }
  }
  updateColor(owner);
}

void uGadgetGUI::followAction(uCharacter* carrier, uCharacter* owner) {
  if (owner->mAction >= 17 && owner->mAction <= 21) {
    setDraw(false);
    return;
  }
  const s32 a = carrier->mAction;
  const s32 seq = getSignSequence();
  switch (a) {
    case 2:
    case 3:
      if (seq != SEQ_PASS_5 && seq != SEQ_PASS_6 && seq != SEQ_PASS_7 && mLastAction == 1) {
        setSequence(SEQ_IN);
        setDraw(true);
      }
      break;
    case 1: setDraw(false); break;
    case 0:
      if (carrier->mOldAction == 2 || carrier->mOldAction == 3) {
        if (owner->isActionEnd() || seq == SEQ_OFF) {
          setDraw(false);
          mIsOutLatch = 1;
        } else if (mIsOutLatch) {
          setDraw(false);
        } else if (seq != SEQ_OUT) {
          setSequence(SEQ_OUT);
        }
      } else if (seq != SEQ_OUT) {
        setDraw(false);
      }
      break;
    default: break;
  }
  mLastAction = u8(a);
  if (a != 0) mIsOutLatch = 0;
  switch (getSignSequence()) {
    case SEQ_OFF: setDraw(false); break;
    case SEQ_PASS_5:
    case SEQ_PASS_7:
      if (holdFlag()) setSequence(SEQ_REST_2);
      break;
    case SEQ_IN:
      if (isAnimEnd()) {
        setSequence(SEQ_SHOWN);
        setColor(0);
        setDraw(true);
      }
      break;
    case SEQ_OUT:
      if (isAnimEnd()) {
        setDraw(false);
        setSequence(SEQ_OFF);
      }
      break;
    default: break;
  }
}

void uGadgetGUI::faceCamera() {
  const sAppCamera* cameras = sAppCamera::get();
  const auto* camera = cameras ? kxCast<uMotionCamera>(cameras->getCurrentCamera()) : nullptr;
  const u32 cut = camera ? camera->mCut : 0;
  setFacing(std::find(std::begin(FORWARD_CUTS), std::end(FORWARD_CUTS), cut) != std::end(FORWARD_CUTS));
}

void uGadgetGUI::setFacing(bool forward) {
  if (!mpInstColor) return;
  const f32 z = std::fabs(mpInstColor->getScaleZ());
  const f32 wantZ = forward ? z : -z;
  const f32 wantY = forward ? 0.0f : 180.0f;
  // Only a change of facing touches the two properties.
  if (mpInstColor->getScaleZ() == wantZ && std::fabs(mpInstColor->getRotationY() - wantY) < 0.01f) return;
  mpInstColor->setScaleZ(wantZ);
  mpInstColor->setRotationY(wantY);
}

void uGadgetGUI::updateColor(const uCharacter* owner) {
  const ColorRow& row = kColor[std::min(mColorIndex, COLOR_NUM - 1)];
  KxVector4 scale = mpInstColor ? mpInstColor->getColorScaleForProperty() : row.scale;
  auto setScale = [&](const KxVector4& v) {
    if (mpInstColor) mpInstColor->setColorScale(v);
  };
  auto setPass = [&](u32 pass) {
    if (mpInstColor) mpInstColor->setDrawPass(pass);
  };
  if (holdFlag()) {
    if (mIsColorOverride) {
      mIsColorOverride = 0;
      setScale(row.scale);
    }
    return;
  }
  if (mAlphaSpeed == 0.0f) {
    if (owner && isOwnerFading(owner)) {
      setPass(3);
      mIsColorOverride = 1;
      scale.w = row.scale.w * owner->mTransparency;
      setScale(scale);
      if (scale.w <= 0.0f) setDraw(false);
    } else if (getSignSequence() != SEQ_PASS_5) {
      const uAppLayout* layout = uCharacter::findLayout();
      const bool blended = layout && (layout->mType == 1 || layout->mType == 2);
      setPass(blended ? 3 : 1);
      mIsColorOverride = 0;
    }
    return;
  }
  f32 alpha = scale.w + mAlphaSpeed * getDeltaTime();
  if ((mAlphaSpeed > 0.0f && alpha >= mAlphaTarget) || (mAlphaSpeed < 0.0f && alpha <= mAlphaTarget)) {
    alpha = mAlphaTarget;
    mAlphaSpeed = 0.0f;
  }
  scale.w = alpha;
  setScale(scale);
}
