/*
 * Animates the powder pad, its tool, the dust burst and the powder gauge from fields read off the
 * owner, and starts the 2D puffs. A command such as open() or startDust() starts a flow or
 * sequence and sets the routine that waits for its end. move() runs that routine, settles what is
 * visible and lets stepTool() walk the tool from look to look. mSkipShow holds back the shown
 * flow, and mIsReady says that a burst or a close has finished. setup() has to come before the
 * commands, since they act on the instances it looks up.
 */
#include "game/investigation/uInvestigationFingerPointGUI.h"

#include "engine/core/sResource.h"
#include "engine/effect/rEffect2D.h"
#include "engine/effect/sEffect.h"
#include "engine/effect/uEffect2D.h"
#include "engine/framework/sMain.h"
#include "engine/gui/cGUIInstAnimation.h"
#include "engine/model/sCamera.h"
#include "engine/model/uCamera.h"
#include "engine/model/uRenderTexture.h"
#include "engine/render/nDrawTexture.h"
#include "game/framework/sAppCamera.h"
#include "game/framework/sAppFlag.h"
#include "game/framework/sAppSound.h"
#include "game/framework/sAppUnit.h"
#include "game/framework/sMobileSkeletonMain.h"
#include "game/investigation/uInvestigationGUI.h"
#include "game/investigation/uInvestigationPointGUI.h"

KX_DEFINE_DTI(uInvestigationFingerPointGUI, uAppGUI, 0);
KX_DEFINE_ROUTINE_CTRL(uInvestigationFingerPointGUI);

namespace {

using P = uInvestigationFingerPointGUI;
using Inv = uInvestigationGUI;
using Cursor = uInvestigationPointGUI;

constexpr u32 kAllMaterials = 0xFFFFFFFFu;
// The layout screen's reference point the non-world puffs start from.
constexpr f32 kRefX = 420.0f, kRefY = 320.0f;

// -1 stands for a missing instance or one without an animation root. It equals none of the SEQ_
// values, so comparisons with them fail.
s32 sequenceOf(const cGUIInstAnimation* i) { return i && i->getAnimationRoot() ? i->getSequenceId() : -1; }
// A missing instance counts as ended, so a routine waiting on it moves on instead of hanging.
bool ended(const cGUIInstAnimation* i) { return !i || i->isAnimationEnd(); }
// Rewinds to frame 0 even when the sequence is already the current one, so per-frame callers have
// to compare sequenceOf() first.
void play(cGUIInstAnimation* i, s32 sequence) {
  if (!i) return;
  i->setSequenceId(sequence);
  i->jumpToFrame(true, 0.0f);
}
void setVisible(cGUIInstAnimation* i, bool on) {
  if (i) i->setVisible(on);
}

// Scale and position factor for the screen's puff (s1, p1) and for the scope's copy (s2, p2). Each
// p is the reciprocal of its s, as 1 / 0.7 = 1.4285714, so the two must be changed together.
struct Scale {
  f32 s1, p1, s2, p2;
  bool given;
};
// A kind other than 1, 2, 4 and 8 has given = false, which leaves the effect's own scale
// untouched.
Scale scaleOf(u32 kind) {
  if (kind == 1) return {1.0f, 1.0f, 0.7f, 1.4285714f, true};
  if (kind == 2 || kind == 4 || kind == 8) return {1.2f, 0.8333333f, 0.5f, 2.0f, true};
  return {1.0f, 1.0f, 1.0f, 1.0f, false};
}

// The main viewport's sides in pixels, its height the long one; false
// before it has a size.
bool mainSides(f32* longSide, f32* shortSide) {
  // Both sides are written even on failure, so callers test the result before they divide by them.
  const auto* main = kxCast<sMobileSkeletonMain>(sMain::get());
  *longSide = main ? main->getViewportHeight() : 0.0f;
  *shortSide = main ? main->getViewportWidth() : 0.0f;
  return *longSide > 0.0f && *shortSide > 0.0f;
}

// An effect that could not be added is deleted here, so the caller gets a registered unit or null
// and has nothing to free.
uEffect2D* newEffect() {
  sAppUnit* units = sAppUnit::get();
  if (!units) return nullptr;
  auto* effect = new uEffect2D;
  if (units->addUnit(effect, P::EFFECT_LINE, 0)) return effect;
  delete effect;
  return nullptr;
}

}  // namespace

uInvestigationFingerPointGUI::uInvestigationFingerPointGUI(uInvestigationGUI* owner, uInvestigationPointGUI* cursor)
    : mpOwner(owner), mpPointGUI(cursor) {
  setGUIPath(LAYOUT);
  setPriority(PRIORITY);
}

uInvestigationFingerPointGUI::~uInvestigationFingerPointGUI() {
  mDecideEffect = nullptr;
  mKindEffect = nullptr;
}

void uInvestigationFingerPointGUI::setup() {
  setupPlay(true);
  // Missing parts are printed by the lookups and stay null; their uses are skipped.
  mpBaseInst = findLayoutInstance<cGUIInstAnimation>(INST_BASE);
  mpDustInst = findLayoutInstance<cGUIInstAnimation>(INST_DUST);
  mpPadInst = findLayoutInstance<cGUIInstAnimation>(INST_PAD);
  mpToolInst = findLayoutInstance<cGUIInstAnimation>(INST_TOOL);
  setShown(false);
  setDrawView(DRAW_VIEW_GUI);
  mRoutine.set(this, &P::stateAppear, 0);
  // Starts the gauge at the current powder, so it does not run up from 0 on the first draws.
  if (mpOwner) mGaugeValue = f32(mpOwner->mPowderLeft);
  // A pending open is served last: it needs the instances found above, and the setShown(false)
  // would undo it if it came earlier.
  if (mIsOpenRequest) {
    open();
    mIsOpenRequest = false;
  }
}

void uInvestigationFingerPointGUI::kill() {
  if (uEffect2D* e = mDecideEffect.get()) e->kill();
  if (uEffect2D* e = mKindEffect.get()) e->kill();
  mDecideEffect = nullptr;
  mKindEffect = nullptr;
  uAppGUI::kill();
}

// ---- commands ----

void uInvestigationFingerPointGUI::open() {
  playSequence(FLOW_APPEAR);
  mRoutine.set(this, &P::stateAppear, 0);
  setShown(true);
  setVisible(mpPadInst, false);
  setVisible(mpDustInst, false);
  // Keeps move() from playing FLOW_SHOWN over the appear flow; stateIdle() clears it after
  // stateAppear() has handed over.
  mSkipShow = true;
  mIsReady = false;
  if (!mpOwner || mpOwner->mIsPointerMode == 0) {
    play(mpToolInst, SEQ_TOOL_TO_DUST);
  } else {
    if (sequenceOf(mpToolInst) != SEQ_TOOL_POINT) play(mpToolInst, SEQ_TOOL_TO_POINT);
    setVisible(mpBaseInst, false);
  }
}

void uInvestigationFingerPointGUI::close() {
  setVisible(mpDustInst, false);
  playSequence(FLOW_CLOSE);
  mRoutine.set(this, &P::stateClose, 1);
  setVisible(mpPadInst, false);
}

void uInvestigationFingerPointGUI::decide() {
  mRoutine.set(this, &P::stateDecide, 0);
  play(mpPadInst, SEQ_PAD_DECIDE);
}

// Plays one burst where the cursor stands. mIsReady drops here and rises again in
// stateDustStart(), so isReady() tells a waiting caller that the burst is over.
void uInvestigationFingerPointGUI::startDust() {
  playSequence(FLOW_SHOWN);
  mIsReady = false;
  setVisible(mpPadInst, false);
  setVisible(mpDustInst, true);
  f32 w = 0.0f, h = 0.0f;
  if (mpPointGUI && mpDustInst && mainSides(&w, &h)) {
    // Converts screen pixels to layout units, the long side w going with LAYOUT_W. With w = 1920,
    // a cursor X of 960 lands on half of LAYOUT_W.
    mpDustInst->setPositionX(uInvestigationGUI::LAYOUT_W / w * mpPointGUI->getPositionX());
    mpDustInst->setPositionY(uInvestigationGUI::LAYOUT_H / h * mpPointGUI->getPositionY());
  }
  play(mpDustInst, SEQ_DUST_BURST);
  setShown(true);
  setDraw(true);
  mRoutine.set(this, &P::stateDustStart, 0);
}

void uInvestigationFingerPointGUI::setPositionX(f32 x) {
  if (mpPadInst) mpPadInst->setPositionX(x);
}

void uInvestigationFingerPointGUI::setPositionY(f32 y) {
  if (mpPadInst) mpPadInst->setPositionY(y);
}

// Runs from moveSecond(), so it replaces a position given through setPadPosition() as long as
// there are a cursor and a viewport size.
void uInvestigationFingerPointGUI::updatePosition() {
  f32 w = 0.0f, h = 0.0f;
  if (!mpPointGUI || !mpPadInst || !mainSides(&w, &h)) return;
  mpPadInst->setPositionX(uInvestigationGUI::LAYOUT_W / w * mpPointGUI->getPositionX());
  mpPadInst->setPositionY(uInvestigationGUI::LAYOUT_H / h * mpPointGUI->getPositionY());
}

// ---- the routines ----

void uInvestigationFingerPointGUI::stateAppear() {
  if (!isSequenceEnd()) return;
  setVisible(mpPadInst, true);
  if (mpOwner) mpOwner->placeScope();
  mRoutine.set(this, &P::stateIdle, 1);
  playSequence(FLOW_SHOWN);
}

void uInvestigationFingerPointGUI::stateDustStart() {
  if (!ended(mpDustInst)) return;
  if (sequenceOf(mpDustInst) == SEQ_DUST_BURST) play(mpDustInst, SEQ_DUST_REST);
  setVisible(mpDustInst, false);
  mRoutine.set(this, &P::stateIdle, 1);
  mIsReady = true;
}

void uInvestigationFingerPointGUI::stateClose() {
  if (!isSequenceEnd()) return;
  setShown(false);
  mIsReady = true;
}

void uInvestigationFingerPointGUI::stateDecide() {
  if (!ended(mpPadInst)) return;
  mSkipShow = true;
  play(mpPadInst, SEQ_NORMAL);
  mRoutine.set(this, &P::stateIdle, 1);
}

// ---- the frame ----

void uInvestigationFingerPointGUI::move() {
  uAppGUI::move();
  mRoutine.run(this);
  // The burst freezes the pad's looks until it has ended: a burst routine
  // still set after its run waits for the next frame.
  if (mRoutine.get() == &P::stateDustStart) return;
  // Visibility is settled in layers from here on, a later test overriding an earlier one: the
  // system flag, then the owner's phase, then the pointer and ready test near the end. Reordering
  // them changes what is shown.
  const bool hide = sAppFlag::isSystemFlag(SYS_FLAG_HIDE);
  const bool pointOnly = sAppFlag::isSystemFlag(SYS_FLAG_POINT_ONLY);
  setVisible(mpPadInst, !hide);
  const Routine routine = mRoutine.get();
  const bool dusting = routine == &P::stateDustStart;
  const bool pointer = mpOwner && mpOwner->mIsPointerMode != 0;
  if ((mpOwner && mpOwner->mIsCollating) || pointOnly) {
    setVisible(mpPadInst, false);
    setVisible(mpBaseInst, false);
  } else if (mpOwner && mpOwner->mIsDecided) {
    // Once the burst is over, the dust is shown again in the resting look that stateDustStart()
    // gave it, and a pointing tool is held.
    if (dusting || mIsReady) {
      setDraw(true);
      setVisible(mpPadInst, false);
      setVisible(mpDustInst, true);
      if (sequenceOf(mpToolInst) == SEQ_TOOL_POINT) play(mpToolInst, SEQ_TOOL_HELD_POINT);
    }
  } else if (!pointer && !mSkipShow && routine != &P::stateClose) {
    playSequence(FLOW_SHOWN);
    setShown(true);
  }
  // mIsReady stays up until open() or startDust() lowers it, so base and pad remain hidden after a
  // burst or a close.
  if (pointer || mIsReady || dusting) {
    setVisible(mpBaseInst, false);
    setVisible(mpPadInst, false);
  } else if (mpBaseInst) {
    mpBaseInst->setVisible(true);
    const s32 look = mpOwner && mpOwner->mFingerPointFlag ? SEQ_BASE_POINTED : SEQ_NORMAL;
    if (sequenceOf(mpBaseInst) != look) play(mpBaseInst, look);
  }
  stepTool();
}

// At most one change a frame, but for the turn out of the dusting look,
// whose next step may follow at once.
void uInvestigationFingerPointGUI::stepTool() {
  if (!mpToolInst) return;
  const bool pointer = mpOwner && mpOwner->mIsPointerMode != 0;
  const bool decided = mpOwner && mpOwner->mIsDecided;
  const bool hide = sAppFlag::isSystemFlag(SYS_FLAG_HIDE);
  const bool pointOnly = sAppFlag::isSystemFlag(SYS_FLAG_POINT_ONLY);
  // Speaks of the sequence before the switch, which is why the dusting case asks ended() anew
  // after its play().
  const bool end = ended(mpToolInst);
  // Turning the pointer on goes DUST, FROM_DUST, TO_POINT, POINT; turning it off goes POINT,
  // FROM_POINT, TO_DUST, DUST. The turning looks test just for their end, so a mode change during
  // a turn is taken up when the tool has reached DUST or POINT.
  switch (sequenceOf(mpToolInst)) {
    case SEQ_TOOL_DUST:
      if (pointer) {
        play(mpToolInst, SEQ_TOOL_FROM_DUST);
        if (ended(mpToolInst)) play(mpToolInst, SEQ_TOOL_TO_POINT);
      } else if (hide) {
        play(mpToolInst, SEQ_TOOL_HELD_DUST);
      }
      break;
    case SEQ_TOOL_POINT:
      if (!pointer)
        play(mpToolInst, SEQ_TOOL_FROM_POINT);
      else if (hide || (pointOnly && decided))
        play(mpToolInst, SEQ_TOOL_HELD_POINT);
      break;
    case SEQ_TOOL_TO_POINT:
      if (end) play(mpToolInst, SEQ_TOOL_POINT);
      break;
    case SEQ_TOOL_FROM_POINT:
      if (end) play(mpToolInst, SEQ_TOOL_TO_DUST);
      break;
    case SEQ_TOOL_TO_DUST:
      if (end) play(mpToolInst, hide ? SEQ_TOOL_HELD_DUST : SEQ_TOOL_DUST);
      break;
    case SEQ_TOOL_FROM_DUST:
      if (end) play(mpToolInst, SEQ_TOOL_TO_POINT);
      break;
    case SEQ_TOOL_HELD_DUST:
      if (end && !hide) play(mpToolInst, SEQ_TOOL_DUST);
      break;
    case SEQ_TOOL_HELD_POINT:
      if (end && !decided && !hide) play(mpToolInst, SEQ_TOOL_POINT);
      break;
    default:
      break;
  }
}

void uInvestigationFingerPointGUI::draw(cDraw* draw) {
  drawGauge();
  uAppGUI::draw(draw);
}

// A maximum of 0 leaves nothing to share: the gauge shows frame 0.
void uInvestigationFingerPointGUI::drawGauge() {
  if (!mpOwner) return;
  cGUIObject* gauge = getObject<cGUIObject>(mpBaseInst, OBJ_GAUGE);
  if (!gauge || !gauge->isFixFrame()) return;
  const f32 target = f32(mpOwner->mPowderLeft), max = f32(mpOwner->mPowderMax);
  // One step is a hundredth of the maximum. With a maximum of 200 it is 2, so a gauge falling from
  // 150 to 149 with a delta of 1 reaches 148, is clamped to 149 and shows frame 149 / 200 * 100 =
  // 74.5.
  const f32 step = max * 0.01f;
  if (mGaugeValue > target) {
    mGaugeValue -= getDeltaTime() * step;
    if (mGaugeValue < target) mGaugeValue = target;
  } else {
    mGaugeValue += step;
    if (mGaugeValue > target) mGaugeValue = target;
  }
  gauge->setFrame(true, mGaugeValue > 0.0f && max > 0.0f ? mGaugeValue / max * 100.0f : 0.0f);
}

// ---- effects ----

void uInvestigationFingerPointGUI::addDecideEffect() {
  // The old effect is asked to end while the new one takes over the reference; addEffect() keeps
  // the old one instead.
  if (uEffect2D* e = mDecideEffect.get()) e->requestEnd();
  mDecideEffect = createEffect(1);
}

void uInvestigationFingerPointGUI::addEffect(u32 kind, bool withSound) {
  // Returns before the sound as well, so repeated calls during one effect stay silent.
  if (mKindEffect.get()) return;
  mKindEffect = createEffect(kind);
  if (!withSound) return;
  if (sAppSound* sound = sAppSound::get()) sound->playSe(SE_KIND, SE_NO);
}

uEffect2D* uInvestigationFingerPointGUI::createEffect(u32 kind) {
  uEffect2D* first = newEffect();
  if (!first) return nullptr;
  sResource* resources = sResource::get();
  rEffect2D* resource =
      resources ? kxCast<rEffect2D>(resources->requestResource(&rEffect2D::DTI, EFFECT, sResource::REQUEST_NOW))
                : nullptr;
  // A resource that did not load leaves the effects unset.
  if (resource) first->setEffect2D(resource, kind, kAllMaterials);
  first->setDrawView(1);
  const Scale scale = scaleOf(kind);
  if (scale.given) first->mEffectScale = scale.s1;

  bool world = false;
  KxVector3 worldPos(0.0f, 0.0f, 0.0f);
  const sAppCamera* cameras = sAppCamera::get();
  const sCamera::Viewport* view = cameras ? cameras->getViewport(0) : nullptr;
  const uCamera* camera = view ? view->getCamera() : nullptr;
  f32 w = 0.0f, h = 0.0f;
  // Only kind 1 is placed in the world. Without a camera, the pad, a viewport size or a valid ray,
  // world stays false and the layout's reference point is used.
  if (kind == 1 && camera && mpPadInst && mainSides(&w, &h)) {
    // The region is turned to landscape: bottom pairs with the long side, right with the short
    // one. A region filling a 1080 by 1920 viewport gives offsets of 0 and the rectangle 0, 0,
    // 1920, 1080.
    const KxRect& r = view->mRegion;
    const s32 x = s32(mpPadInst->getPositionX() + (w - f32(r.bottom)));
    const s32 y = s32(mpPadInst->getPositionY() + (h - f32(r.right)));
    const KxRect rect(s32(w) - r.bottom, s32(h) - r.right, s32(w) - r.top, s32(h) - r.left);
    uInvestigationGUI::ScreenRay ray;
    if (uInvestigationGUI::calcScreenRay(&ray, x, y, view->mViewMatrix, view->mProjMatrix, rect)) {
      const f32 z = camera->mCameraPos.z;
      worldPos = KxVector3(ray.origin.x + ray.direction.x * z, ray.origin.y + ray.direction.y * z,
                           ray.origin.z + ray.direction.z * z);
      world = true;
      first->mPos = worldPos;
      first->setWorldPosMode(true);
      first->setScreenPos(0.0f, 0.0f);
    }
  }
  if (!world) {
    const sEffect* effects = sEffect::get();
    const KxSize size = effects ? effects->getDefaultScreenSize() : KxSize{};
    first->setScreenPos(scale.p1 * f32(size.width) * kRefX / uInvestigationGUI::LAYOUT_H,
                        scale.p1 * f32(size.height) * kRefY / uInvestigationGUI::LAYOUT_W);
  }

  // The scope's copy, drawn into its render texture; skipped when the scope is gone.
  const uInvestigationEvidenceGUI* evidence = mpOwner ? mpOwner->mpEvidenceGUI.get() : nullptr;
  uRenderTexture* scope = evidence ? evidence->mRenderTexRef.get() : nullptr;
  if (scope) {
    if (uEffect2D* second = newEffect()) {
      second->setSizeAdjustType(0);
      if (resource) second->setEffect2D(resource, kind, kAllMaterials);
      if (scale.given) second->mEffectScale = scale.s2;
      scope->addPrimitive(second);
      second->setDrawView(0);
      if (world) {
        second->mPos = worldPos;
        second->setWorldPosMode(true);
      } else {
        const nDraw::Texture* target = scope->getColorTexture();
        const f32 tw = target ? f32(target->getWidth()) : 0.0f, th = target ? f32(target->getHeight()) : 0.0f;
        // The texture's centre times p2, which offsets the copy's scale: for kind 1 and a width of
        // 400, 1.4285714 * 400 * 0.5 = 285.7, and 285.7 * 0.7 is 200 again.
        second->setScreenPos(scale.p2 * tw * 0.5f, scale.p2 * th * 0.5f);
      }
    }
  }
  // Gives back the reference taken by requestResource(), after the second effect has been set up
  // from it too.
  if (resource) resource->release();
  return first;
}
