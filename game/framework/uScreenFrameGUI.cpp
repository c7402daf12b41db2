/*
 * Surrounds the game picture with a decorated frame, keeping one part unit per frame kind and
 * showing the one that fits the current screen. setFrameType creates the parts and restarts the
 * owner's mRno: 1 loads layouts, 2 picks the part, 3 runs. Each part has its own mRno: 0 stopped,
 * 1 resting and refreshing, 2 sliding to its target. Layout and story are read afresh through
 * readLayout and getStory, and the story's caption-done bit spares unforced refreshes repeated
 * work. Owner and parts share mSnap, which turns the next placement into a jump.
 */
#include "game/framework/uScreenFrameGUI.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/core/KxPropertyList.h"
#include "engine/core/sResource.h"
#include "engine/framework/sDevice.h"
#include "engine/framework/sUnit.h"
#include "engine/gui/cGUIObjMessage.h"
#include "engine/gui/rGUIMessage.h"
#include "engine/gui/sGUI.h"
#include "game/framework/sAppArea.h"
#include "game/framework/sAppCamera.h"
#include "game/framework/sAppUnit.h"
#include "game/menu/aScrnCheck.h"
#include "game/menu/aScrnTitleIOS.h"
#include "game/script/sScenario.h"

KX_DEFINE_DTI(uScreenFrameGUI, uAppGUI, 0);
KX_DEFINE_DTI_NAMED(uScreenFrameGUI::uType, "uScreenFrameGUI::uType", uAppGUI, 0);

namespace {

constexpr u32 PART_PRIORITY = 50;
constexpr u32 PART_LINE = sAppUnit::LINE_NOPAUSE_GUI;
// Slot 3 holds kind 4, so a kind must go through slotOfKind before it indexes mpType. Kind 3 has
// no slot and therefore no part.
constexpr s32 KINDS[uScreenFrameGUI::PARTS] = {0, 1, 2, 4};

constexpr u32 SEQ_FRAME_DAY = 1000001, SEQ_FRAME_PART = 1000002;
constexpr u32 SEQ_BATTERY = 1000050, SEQ_BATTERY_ALT = 1000056;
constexpr u32 SEQ_CHARGING = 1000062, SEQ_CHARGING_ALT = 1000063;
// Thresholds in percent. The number of entries at or above the level is added to the base
// sequence: 0 for level 76, 1 for 75, 5 for level 5. The plain range thus ends at 1000055, just
// below SEQ_BATTERY_ALT.
constexpr s32 BATTERY_STEPS[5] = {75, 50, 25, 15, 5};

constexpr s32 OBJ_CLOCK = 33;

// Rows are kinds 0, 1 and 2, columns are the variants; kind 4 borrows row 0.
const char* const DESIGN[3][3] = {
    {"UI\\6_i\\62_aspectratio\\ios_aspectratio_iphone5", "UI\\6_i\\62_aspectratio\\ios_aspectratio_iphone5_2nd",
     "UI\\6_i\\62_aspectratio\\ios_aspectratio_iphone5_3rd"},
    {"UI\\6_i\\62_aspectratio\\ios_aspectratio_iphone4", "UI\\6_i\\62_aspectratio\\ios_aspectratio_iphone4_2nd",
     "UI\\6_i\\62_aspectratio\\ios_aspectratio_iphone4_3rd"},
    {"UI\\6_i\\62_aspectratio\\ios_aspectratio_ipad", "UI\\6_i\\62_aspectratio\\ios_aspectratio_ipad_2nd",
     "UI\\6_i\\62_aspectratio\\ios_aspectratio_ipad_3rd"},
};

uScreenFrameGUI::cStory* defaultStory() {
  static uScreenFrameGUI::cStory story;
  // The one static story is refilled on each call, so a pointer kept from an earlier call shows
  // the new values.
  story = {};
  story.mTitleScreen = sAppArea::isCurrentArea(&aScrnTitleIOS::DTI);
  story.mCheckScreen = sAppArea::isCurrentArea(&aScrnCheck::DTI);
  if (sScenario* scenario = sScenario::get()) {
    story.mScenario = true;
    story.mScenarioNo = s32(scenario->mScenarioNo);
    story.mChapterNo = s32(scenario->mChapterNo);
    story.mSceneNo = s32(scenario->mSceneNo);
    story.mNowMode = scenario->mNowMode;
    story.mNowDay = scenario->mNowDay;
    // Points at the scenario's own word, so a caption-done bit set through the story outlives the
    // next refill.
    story.mpSceFlag2 = &scenario->mSceFlag2;
    story.mSceneTableValue = s32(scenario->getScriptTableValue(scenario->mScenarioNo, scenario->mSceneNo));
  }
  return &story;
}

// Atomic, so the reader can be swapped while another thread loads it. It never holds null:
// setStoryReader stores the default instead.
std::atomic<uScreenFrameGUI::StoryReader> gStoryReader{&defaultStory};

// The message file in Japanese, or in English for any other language.
rGUIMessage* loadMessage(const char* japanese, const char* english) {
  // Without a GUI system the Japanese file is taken. A part gives the loaded file back in
  // releaseMessages.
  const sGUI* gui = sGUI::get();
  const char* path = gui && gui->getLanguageId(0) != 0 ? english : japanese;
  sResource* manager = sResource::get();
  return manager ? static_cast<rGUIMessage*>(manager->requestResource(&rGUIMessage::DTI, path, sResource::REQUEST_NOW))
                 : nullptr;
}

// Never returns null, so the result can go straight to strlen or a %s format.
const char* messageText(const rGUIMessage* file, s32 index) {
  const char* text = file ? file->getMessage(index) : nullptr;
  return text ? text : "";
}

cGUIObject* objectOf(cGUIInstAnimation* instance, s32 id) {
  cGUIObjRoot* root = instance ? instance->getAnimationRoot() : nullptr;
  return root ? root->getObject(id) : nullptr;
}

void setText(cGUIObjMessage* object, const char* text) {
  object->setMessage(text, u32(std::strlen(text)));
}

// An unchanged id is skipped, so the refresh a resting part runs on each pass does not set the
// same sequence again.
void switchSequence(cGUIInstAnimation* instance, u32 id) {
  if (instance && instance->getSequenceId() != s32(id)) instance->setSequenceId(s32(id));
}

}  // namespace

void uScreenFrameGUI::setStoryReader(StoryReader reader) { gStoryReader.store(reader ? reader : &defaultStory); }

uScreenFrameGUI::cLayout uScreenFrameGUI::readLayout() {
  cLayout l;
  const sAppCamera* camera = sAppCamera::get();
  // The defaults carry class 3, for which getCurrentType finds no part.
  if (!camera) return l;
  l.mScreenWidth = camera->mScreenWidth, l.mScreenHeight = camera->mScreenHeight;
  l.mGameWidth = camera->mGameWidth, l.mGameHeight = camera->mGameHeight;
  l.mLayoutClass = camera->mLayoutClass;
  l.mPortrait = camera->mPortrait;
  l.mSafeAreaInset = camera->getSafeAreaInset();
  if (const sCamera::Viewport* v = camera->getViewport(2)) l.mGUIViewportTop = v->mRegion.top;
  return l;
}

uScreenFrameGUI::cStory* uScreenFrameGUI::getStory() { return gStoryReader.load()(); }

s32 uScreenFrameGUI::slotOfKind(s32 kind) {
  for (u32 i = 0; i < PARTS; ++i)
    if (KINDS[i] == kind) return s32(i);
  return -1;
}

const char* uScreenFrameGUI::getDesignPath(s32 variant, s32 kind) {
  if (variant < 0 || variant > 2) return nullptr;
  const s32 row = kind == 4 ? 0 : kind;
  return row >= 0 && row <= 2 ? DESIGN[row][variant] : nullptr;
}

// ------------------------------------------------------------------ the frame GUI

void uScreenFrameGUI::registerProperties(KxPropertyList* list) {
  list->addAccessor<KX_PROP_U32>("BatteryRatio", this, &uScreenFrameGUI::getBatteryRatio,
                                 &uScreenFrameGUI::setBatteryRatio);
  list->addAccessor<KX_PROP_U32>("Hour", this, &uScreenFrameGUI::getHour, &uScreenFrameGUI::setHour);
  list->addAccessor<KX_PROP_U32>("Minute", this, &uScreenFrameGUI::getMinute, &uScreenFrameGUI::setMinute);
  uAppGUI::registerProperties(list);
}

// Title screen gives design 2, scenarios 0 and 2 give 1, scenario 4 gives 0 before chapter 200 and
// 2 from there on, and the rest give 0. The result is stored at once, so a change is reported a
// single time and the caller that sees true has to reload the parts.
bool uScreenFrameGUI::updateVariant() {
  const cStory* s = getStory();
  s32 v = 0;
  if (s->mTitleScreen)
    v = 2;
  else if (s->mScenarioNo == 0 || s->mScenarioNo == 2)
    v = 1;
  else if (s->mScenarioNo == 4)
    v = s->mChapterNo < 200 ? 0 : 2;
  const bool changed = v != mVariant;
  mVariant = v;
  return changed;
}

uScreenFrameGUI::uType* uScreenFrameGUI::getCurrentType() const {
  const cLayout layout = readLayout();
  // Portrait overrides the layout class and uses kind 2.
  const s32 kind = layout.mPortrait ? 2 : layout.mLayoutClass;
  const s32 slot = slotOfKind(kind);
  return slot < 0 ? nullptr : mpType[slot].get();
}

void uScreenFrameGUI::setFrameType(bool snap) {
  const bool changed = updateVariant();
  if (mReady) {
    // Clearing the bit lets the next unforced refresh redo sequence and caption for the new story
    // position.
    getStory()->setCaptionDone(false);
    if (uType* p = getCurrentType()) p->updateCaption(true);
  }
  if (mRno == 0) {
    sUnit* units = sUnit::get();
    for (u32 i = 0; i < PARTS && units; ++i) {
      // Parts that still exist are kept, so only empty slots are filled.
      if (mpType[i].get()) continue;
      uType* part = new uType(this);
      if (!units->addUnit(PART_LINE, part, sAppUnit::MASK_STATIC_GUI)) continue;
      mpType[i] = part;
    }
  } else if (!changed) {
    // A started frame with an unchanged design keeps its layouts, and mSnap is left alone as well.
    return;
  }
  if (snap) mSnap = true;
  mRno = 1;
}

// Brings the current part back on screen. Layouts are reloaded only if that part is stopped or
// absent and the design has changed; a running part is just made visible.
void uScreenFrameGUI::refresh(bool snap) {
  if (!mReady) return;
  if (snap) mSnap = true;
  uType* p = getCurrentType();
  if (!p || p->mRno == 0) {
    if (updateVariant()) {
      for (u32 i = 0; i < PARTS; ++i)
        if (uType* part = mpType[i].get()) part->loadLayout(KINDS[i]);
      showOnly(p);
      if (p) p->refreshAll(true);
    } else {
      showOnly(p);
    }
  }
  if (p) {
    // The first showing after a load jumps to the target instead of sliding in from the layout's
    // own position.
    if (mPlacePending) p->placeAtTarget();
    p->setVisible(true);
    mPlacePending = false;
  }
}

void uScreenFrameGUI::hideAll() {
  if (!mReady) return;
  // Changes visibility only. The parts keep their mRno, unlike in showOnly, which also stops them.
  for (auto& ref : mpType)
    if (uType* part = ref.get()) part->setVisible(false);
}

void uScreenFrameGUI::showOnly(uType* part) {
  getStory()->setCaptionDone(false);
  if (part) part->setShown(true);
  // The others also stop their own steps: a part left shown would slide
  // back into view when its target moves.
  for (auto& ref : mpType)
    if (uType* other = ref.get(); other && other != part) {
      other->setShown(false);
      other->setVisible(false);
    }
}

void uScreenFrameGUI::startAppear() {
  uType* p = getCurrentType();
  if (!p) return;
  // Enters the slide whatever the distance; a part already at its target arrives on its next
  // moveSecond.
  p->mRno = 2;
  p->setVisible(true);
  p->refreshAll(false);
}

bool uScreenFrameGUI::isSettled() const {
  // Settled means the owner has finished loading and the current part is not sliding. With no part
  // for this layout there is nothing to wait for.
  if (mRno != 3) return false;
  const uType* p = getCurrentType();
  return !p || p->mRno != 2;
}

void uScreenFrameGUI::kill() {
  for (auto& ref : mpType) {
    if (uType* part = ref.get()) {
      // The back pointer is cut before the part is killed, so a part that lives a little longer
      // cannot reach the dead owner.
      part->mpOwner = nullptr;
      part->kill();
    }
    ref = nullptr;
  }
  mReady = false;
  uAppGUI::kill();
}

void uScreenFrameGUI::moveSecond() {
  uAppGUI::moveSecond();
  switch (mRno) {
    case 1:
      // All four parts load, not just the current one, so a change of orientation or layout class
      // finds its part ready.
      for (u32 i = 0; i < PARTS; ++i)
        if (uType* part = mpType[i].get()) part->loadLayout(KINDS[i]);
      mPlacePending = true;
      mRno = 2;
      break;
    case 2:
      // Runs one pass after loading. From here on mReady lets refresh and hideAll act.
      showOnly(getCurrentType());
      mRno = 3;
      mReady = true;
      break;
    case 3: {
      const cStory* s = getStory();
      uType* p = getCurrentType();
      if (!s->mScenario || !p) break;
      // Late chapters of scenarios 4 and 5 tell their day in the picture.
      const bool late = (s->mScenarioNo == 4 && s->mChapterNo > 310 && s->mSceneTableValue > 29) ||
                        (s->mScenarioNo == 5 && s->mChapterNo >= 306 && s->mSceneTableValue >= 20);
      const bool allowed = !late && !s->mTitleScreen;
      if (p->mpObjCaption) p->mpObjCaption->setVisible(allowed);
      break;
    }
    default:
      break;
  }
}

// ------------------------------------------------------------------ a frame part

uScreenFrameGUI::uType::~uType() { releaseMessages(); }

void uScreenFrameGUI::uType::releaseMessages() {
  // The pointers are cleared even without a resource manager, so a second call finds nothing to
  // release.
  sResource* manager = sResource::get();
  for (rGUIMessage** m : {&mpTitleMsg, &mpUIMsg}) {
    if (*m && manager) manager->releaseResource(*m);
    *m = nullptr;
  }
}

void uScreenFrameGUI::uType::setup() {
  uAppGUI::setup();
  setDrawView(DRAW_VIEW_OVERLAY);
  setPriority(PART_PRIORITY);
}

// Rebuilds the part for a kind and leaves it hidden. It may run repeatedly: messages are released
// first, and every instance pointer is dropped before the layout they point into is replaced.
void uScreenFrameGUI::uType::loadLayout(s32 kind) {
  mKind = kind;
  releaseMessages();
  mpTitleMsg = loadMessage(TITLE_MESSAGES_JPN, TITLE_MESSAGES_ENG);
  mpUIMsg = loadMessage(UI_MESSAGES_JPN, UI_MESSAGES_ENG);
  if (kind != 4 && mpInstNullR) mpInstNullR->setVisible(false);
  // NONE matches no real scenario or caption, so the next updateCaption writes both texts. As a
  // display mode it also keeps updateStatus idle until updateCaption has chosen one.
  mLastScenario = mLastCaption = mDispMode = NONE;
  mpInstFrame = mpInstNullR = nullptr;
  mpInstStatus = mpInstAspect = mpInstBattery = nullptr;
  mpObjCaption = nullptr;
  const s32 variant = mpOwner ? mpOwner->mVariant : 0;
  if (const char* path = getDesignPath(variant, kind)) loadGUI(path, true);
  const bool iphone4 = kind == 1, ipad = kind == 2;
  // Instance numbers differ between the layouts: the frame is 5 for kind 1 and 6 otherwise, while
  // status and battery have their own numbers per kind.
  mpInstFrame = kxCast<cGUIInstNull>(getInstance(u32(iphone4 ? 5 : 6)));
  mpInstNullR = kxCast<cGUIInstNull>(getInstanceByName("Null_R"));
  mpInstStatus = kxCast<cGUIInstAnimation>(getInstance(u32(ipad ? 5 : 4)));
  mpInstAspect = kxCast<cGUIInstAnimation>(getInstanceByName("a_aspect_r"));
  mpInstBattery = kxCast<cGUIInstAnimation>(getInstance(u32(iphone4 ? 6 : ipad ? 7 : 5)));
  mpObjCaption = objectOf(mpInstStatus, iphone4 || ipad ? 54 : 52);
  // Needs the instances found above, because the scale is applied to mpInstFrame right away.
  updatePlacement();
  updateFrameSequence(false);
  updateStatus();
  setVisible(false);
}

bool uScreenFrameGUI::uType::isAtTarget() const {
  // Exact comparison of floats works here because moveFrame assigns the target itself on arrival.
  return mpInstFrame && mpInstFrame->getPositionX() == mTargetPos.x && mpInstFrame->getPositionY() == mTargetPos.y;
}

void uScreenFrameGUI::uType::setShown(bool on) {
  if (!on) {
    mRno = 0;
    return;
  }
  // With a snap pending the part goes to rest even when away from its target; moveSecond then sees
  // mSnap and places it in one jump.
  if (!mpInstFrame || isAtTarget() || (mpOwner && mpOwner->mSnap)) {
    mRno = 1;
    return;
  }
  mRno = 2;
  refreshAll(false);
}

void uScreenFrameGUI::uType::setVisible(bool on) {
  if (mpInstFrame) mpInstFrame->setVisible(on);
  // The second anchor belongs to kind 4 alone, so it stays hidden for the other kinds.
  if (mpInstNullR) mpInstNullR->setVisible(on && mKind == 4);
}

// The order matters: an unforced updateCaption sets the caption-done bit, which would make
// updateFrameSequence return early, and it chooses the mDispMode that updateStatus reads.
void uScreenFrameGUI::uType::refreshAll(bool forced) {
  updatePlacement();
  updateFrameSequence(forced);
  updateCaption(forced);
  updateStatus();
}

// Scales the frame to the screen and computes where it should stand, without moving it. The target
// follows from the space between screen and game picture, so a changed layout shows up as a part
// no longer at its target.
void uScreenFrameGUI::uType::updatePlacement() {
  const cLayout l = readLayout();
  const f32 W = f32(l.mScreenWidth), H = f32(l.mScreenHeight);
  const f32 GW = f32(l.mGameWidth), GH = f32(l.mGameHeight);
  f32 scale = 1.0f;
  KxVector2 target = KxVector2::ZERO;
  if (l.mPortrait) {
    scale = W / 2048.0f;
    target = KxVector2(0.0f, GH - H);
  } else if (mKind == 0) {
    // A width of 640 gives scale 1. With H 1136 and GH 960 the target x is 176.
    scale = W / 640.0f;
    target = KxVector2(H - GH, 0.0f);
  } else if (mKind == 1) {
    scale = H / 960.0f;
    target = KxVector2(0.0f, GW - W);
  } else if (mKind == 2) {
    scale = H / 2048.0f;
    target = KxVector2(0.0f, GW - W);
  } else if (mKind == 4) {
    scale = W / 640.0f;
    target = KxVector2(f32(l.mGUIViewportTop), 0.0f);
  }
  if (mpInstFrame) {
    mpInstFrame->setScaleX(scale);
    mpInstFrame->setScaleY(scale);
  }
  mTargetPos = target;
}

void uScreenFrameGUI::uType::updateFrameSequence(bool forced) {
  const cStory* s = getStory();
  // Once the caption is done for this story position, unforced calls leave the sequences as they
  // are.
  if (!forced && (!mpInstStatus || s->isCaptionDone())) return;
  u32 id;
  switch (s->mFrameMode) {
    case 1:
    case 2:
      id = SEQ_FRAME_PART;
      break;
    case 3:
    case 4:
      id = SEQ_FRAME_DAY;
      break;
    default:
      // Without a frame mode the story decides: a nonzero mNowMode or an early chapter of scenario
      // 6 picks the part sequence, otherwise the day sequence.
      id = s->isScenario6Early() || s->mNowMode != 0 ? SEQ_FRAME_PART : SEQ_FRAME_DAY;
      break;
  }
  switchSequence(mpInstStatus, id);
  switchSequence(mpInstAspect, id);
}

// Picks title and caption from the story and writes only what changed. An unforced call does this
// once per cleared caption-done bit; a forced call skips the checks and leaves the bit alone, so
// the next unforced pass still runs.
void uScreenFrameGUI::uType::updateCaption(bool forced) {
  cStory* s = getStory();
  if (!forced) {
    if (!mpInstStatus || mRno == 0 || mKind == 3) return;
    if (s->isCaptionDone()) return;
    s->setCaptionDone(true);
  }
  // Here f is the scenario, e the caption index and d the display mode. The starting values
  // already are the answer for frame mode 2; values of e from 8 up hide both texts.
  s32 f = s->mScenarioNo, e = 7, d = 1;
  bool show = true;
  if (s->mTitleScreen || s->mCheckScreen) {
    f = 6, e = 999, show = false;
  } else if (f > 5) {
    e = 999, show = false;
  } else {
    switch (s->mFrameMode) {
      case 1:
        e = 6;
        break;
      case 2:
        d = 1;
        break;
      case 3:
        d = 0, e = 6;
        break;
      case 4:
        d = 0;
        break;
      default:
        d = s->mNowMode;
        // Mode 1 shifts the day by three: day 2 gives caption 5 and thus title message 30, while
        // in mode 0 it gives caption 2 and message 27.
        e = s->mNowDay + (d == 1 ? 3 : 0);
        break;
    }
  }
  mDispMode = d;

  const bool wide = mKind == 0 || mKind == 4;
  if (forced || f != mLastScenario) {
    mLastScenario = f;
    if (auto* title = kxCast<cGUIObjMessage>(objectOf(mpInstStatus, wide ? 46 : 53))) {
      if (show && e < 8 && f >= 0) {
        char text[512];
        // Scenario 3 joins messages 13 and 20. snprintf cuts a longer text to the buffer and still
        // terminates it.
        std::snprintf(text, sizeof text, "%s  %s", messageText(mpTitleMsg, 10 + f), messageText(mpTitleMsg, 17 + f));
        setText(title, text);
        title->setVisible(true);
      } else {
        title->setVisible(false);
      }
    }
  }
  if (!forced && e == mLastCaption) return;
  mLastCaption = e;
  auto* caption = kxCast<cGUIObjMessage>(mpObjCaption);
  if (!caption) return;
  if (show && e >= 0 && e < 8) {
    // Captions 0 to 5 are title messages 25 to 30; 6 and 7 come from the other file as messages 33
    // and 34.
    setText(caption, e < 6 ? messageText(mpTitleMsg, 25 + e) : messageText(mpUIMsg, 27 + e));
    caption->setVisible(true);
  } else {
    caption->setVisible(false);
  }
}

// Reads the device, copies battery and time into the owner's properties and updates gauge and
// clock. It does nothing while mDispMode is still NONE.
void uScreenFrameGUI::uType::updateStatus() {
  if (!mpInstBattery || mKind == 3 || mDispMode >= 2) return;
  sDevice* device = sDevice::get();
  s32 level = device ? device->getBatteryLevel() : 100;
  level = level < 0 ? 0 : level > 100 ? 100 : level;
  s32 year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  if (device) device->getDateTime(&year, &month, &day, &hour, &minute, &second);
  // An hour or minute out of range resets both, so the clock shows 0:00 and the text always fits
  // its buffer.
  if (hour < 0 || hour >= 24 || minute < 0 || minute >= 60) hour = minute = 0;
  if (mpOwner) {
    mpOwner->BatteryRatio = u32(level);
    mpOwner->Hour = u32(hour);
    mpOwner->Minute = u32(minute);
  }
  const bool alt = mDispMode == 1;
  u32 id;
  if (device && device->isBatteryCharging()) {
    id = alt ? SEQ_CHARGING_ALT : SEQ_CHARGING;
  } else {
    // Level 30 passes 75 and 50 and stops at 25, so e is 2 and the plain sequence is 1000052.
    u32 e = 0;
    while (e < 5 && BATTERY_STEPS[e] >= level) ++e;
    id = (alt ? SEQ_BATTERY_ALT : SEQ_BATTERY) + e;
  }
  switchSequence(mpInstBattery, id);
  if (auto* clock = kxCast<cGUIObjMessage>(objectOf(mpInstBattery, OBJ_CLOCK))) {
    char text[16];
    std::snprintf(text, sizeof text, "%2d:%02d", hour, minute);
    setText(clock, text);
  }
}

void uScreenFrameGUI::uType::placeNullR(const cLayout& layout) {
  if (!mpInstNullR || !mpInstFrame) return;
  // Mirrors the frame along x: with H 1136 and the frame at 100, the second anchor stands at 1036.
  // Its y is half the screen width, and the scale is copied, so this has to run after the frame
  // has moved.
  mpInstNullR->setPositionX(f32(layout.mScreenHeight) - mpInstFrame->getPositionX());
  mpInstNullR->setPositionY(f32(layout.mScreenWidth / 2));
  mpInstNullR->setScaleX(mpInstFrame->getScaleX());
  mpInstNullR->setScaleY(mpInstFrame->getScaleY());
}

bool uScreenFrameGUI::uType::moveFrame(const KxVector2& target, bool snap) {
  // Without a frame instance the move counts as finished, so a part cannot stay in the sliding
  // state.
  if (!mpInstFrame) return true;
  bool arrived = false;
  if (snap) {
    mpInstFrame->setPositionX(target.x);
    mpInstFrame->setPositionY(target.y);
    // The snap request is used up by this one placement.
    if (mpOwner) mpOwner->mSnap = false;
    arrived = true;
  } else {
    // The speed is 8 units per unit of delta time, doubled for kind 2. From a distance of 20 with
    // step 8, the frame has 12 left, then 4, then arrives.
    const f32 step = getDeltaTime() * (mKind == 2 ? 16.0f : 8.0f);
    const f32 dx = target.x - mpInstFrame->getPositionX(), dy = target.y - mpInstFrame->getPositionY();
    const f32 distance = std::sqrt(dx * dx + dy * dy);
    // Landing exactly on the target avoids overshoot, and a distance of 0 never reaches the
    // division below.
    if (distance <= step) {
      mpInstFrame->setPositionX(target.x);
      mpInstFrame->setPositionY(target.y);
      arrived = true;
    } else {
      mpInstFrame->setPositionX(mpInstFrame->getPositionX() + dx / distance * step);
      mpInstFrame->setPositionY(mpInstFrame->getPositionY() + dy / distance * step);
    }
  }
  if (mKind == 4) placeNullR(readLayout());
  return arrived;
}

void uScreenFrameGUI::uType::moveSecond() {
  uAppGUI::moveSecond();
  if (mRno == 2) {
    if (moveFrame(mTargetPos, false)) mRno = 1;
  } else if (mRno == 1) {
    // Refreshing first recomputes mTargetPos, so the test below notices a screen layout that
    // changed since the last pass.
    refreshAll(false);
    if (!isAtTarget() && mpInstFrame) {
      if (mpOwner && mpOwner->mSnap) {
        placeAtTarget();
      } else {
        mRno = 2;
        setVisible(true);
      }
    }
  }
}
