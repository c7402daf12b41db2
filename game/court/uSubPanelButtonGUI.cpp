/*
 * Drives a bar of fifteen button slots, a microphone button and two extra buttons. The work is
 * spread over the frame's passes: move() updates the hint glow and the tutorial shade,
 * moveSecond() the buttons' procedures, moveThird() the slots again, and draw() their colours just
 * before drawing. Callers name a button by kind, which a table maps to a slot. Touch trackers sit
 * in the slots and extra buttons and are updated or cleared together through updateTouch(). The
 * whole state can be written to a save record and read back.
 */
#include "game/court/uSubPanelButtonGUI.h"

#include <algorithm>

#include "engine/core/KxPropertyList.h"
#include "engine/gui/cGUIInstAnimation.h"
#include "engine/gui/cGUIInstance.h"
#include "game/character/uScene.h"
#include "game/court/uSubPanelCtrlGUI.h"
#include "game/framework/sAppFlag.h"
#include "game/framework/sAppUnit.h"
#include "game/script/sScenario.h"
#include "game/script/uMsgWndGUI.h"
#include "game/special/uKokoroScope.h"

KX_DEFINE_DTI(uSubPanelButtonGUI, uSubPanelBaseGUI, 0);

namespace {

// Layout ids of one slot: its instance and the caption object for each language. Slot 0 is
// instance 9 with object 14 in Japanese and 25 otherwise.
struct Slot {
  s32 instance;
  s32 labelJapanese;  // -1: no label
  s32 labelOther;
};
constexpr Slot kSlots[uSubPanelButtonGUI::SLOT_NUM] = {
    {9, 14, 25},  {20, 14, 28}, {19, 14, 23}, {21, -1, -1}, {22, 14, 22}, {23, 14, 22}, {24, -1, -1}, {25, -1, -1},
    {28, -1, -1}, {29, -1, -1}, {35, 14, 24}, {43, 14, 24}, {42, -1, -1}, {47, -1, -1}, {48, 14, 22},
};
// Indexed by kind, giving a slot. Several kinds share one: 4, 11 and 29 all lead to slot 3, so
// they are the same button object and cannot be shown side by side.
constexpr s32 kKindSlot[uSubPanelButtonGUI::KIND_MAX + 1] = {0, 1, 2, 2, 3,  6,  12, 7, 8, 9, 0, 3, 5, 1, 1, 10, 11,
                                                            10, 1, 2, 2, 0, 1, 5,  5, 1, 0, 0, 1, 3, 5, 13, 14};
struct Extra {
  s32 instance;
  u32 labelJapanese;
  u32 labelOther;
};
constexpr Extra kExtras[uSubPanelButtonGUI::IOS_BUTTON_NUM] = {{38, 6, 8}, {40, 6, 7}};
constexpr s32 INST_NULL = 5, INST_TUTO_BLACK = 41, INST_MIC = 30, INST_PRIORITY = 35;
constexpr s32 SLOT_BACKLOG = 6, SLOT_ALWAYS = 12;

constexpr u32 MODE_MIC = 1u << 11;
constexpr u32 MODE_DIM_HOLD = 1u << 15;
constexpr u32 MODE_BACK_LIT = 1u << 19;
constexpr u32 MODE_INSIGHT_LIT = 1u << 20;
constexpr u32 MODE2_OPERABLE = 1u << 6;
constexpr u32 SYS_ONLY_BACK = 32, SYS_TUTO_SHADE = 25, SYS_MENU_DIM = 39;

const char* messagePath() { return uAppGUI::isJapanese() ? "msg\\UI_jpn" : "msg\\UI_eng"; }

// Fallback for a panel built without an owner; it may be null, and the callers test for that.
uSubPanelCtrlGUI* hubCtrl() { return sAppUnit::findSlot<uSubPanelCtrlGUI>(sAppUnit::SLOT_SubPanelCtrlGUI); }

void clearTracker(cSubPanelButtonTouch& t) {
  t.mFlag[0] = 0;
  t.mRepeatTimer = 0.0f;
}

// Whether the scenario lets the player operate the buttons this frame.
bool isScenarioOperable() {
  // Without a scenario the buttons count as not operable, so they are drawn dimmed.
  const sScenario* s = sScenario::get();
  if (!s) return false;
  // The investigation keeps no view-move routine yet to clear it.
  return s->isOperable() || (s->mSceFlag2 & MODE2_OPERABLE);
}

// None of the full-screen shows hides the bar.
bool isBarShown() {
  sAppUnit* units = sAppUnit::get();
  if (!units) return true;
  if (units->isReadyMovieAnime() || units->isExistOpTitleGUI()) return false;
  const sScenario* s = sScenario::get();
  const uScene* scene = s ? s->getScene() : nullptr;
  return !(scene && scene->getEventUnit());
}

}  // namespace

s32 uSubPanelButtonGUI::getSlotInstanceId(s32 slot) {
  return slot >= 0 && slot < s32(SLOT_NUM) ? kSlots[slot].instance : -1;
}

s32 uSubPanelButtonGUI::getSlotOfKind(s32 kind) { return kind >= 0 && kind <= KIND_MAX ? kKindSlot[kind] : -1; }

// Extra button 1 is the present button; getButtonIOSByType() and updateHint() rely on this index.
void uSubPanelButtonGUI::construct() { mButtonIOS[1].mType = cSubPanelButtonIOS::TYPE_PRESENT; }

void uSubPanelButtonGUI::registerProperties(KxPropertyList* list) {
  list->addField<KX_PROP_BOOL>("mIsVisibleTutoBlack", this, &mIsVisibleTutoBlack);
  uSubPanelBaseGUI::registerProperties(list);
}

// ---- set-up and passes ----

void uSubPanelButtonGUI::setup() {
  uSubPanelBaseGUI::setup();
  mpInstNull = getInstance(INST_NULL);
  mpInstTutoBlack = getInstance(INST_TUTO_BLACK);
  if (auto* null = kxCast<cGUIInstNull>(mpInstNull)) {
    null->setPositionX(0.0f);
    null->setPositionY(0.0f);
  }
  const bool japanese = isJapanese();
  for (u32 i = 0; i < SLOT_NUM; ++i) {
    const Slot& slot = kSlots[i];
    auto* instance = kxCast<cGUIInstAnimation>(getInstance(u32(slot.instance)));
    // A negative label means the slot has no caption in that language and is set up without
    // message text.
    const s32 label = japanese ? slot.labelJapanese : slot.labelOther;
    if (label >= 0)
      mButtonSlot[i].setup(this, instance, messagePath(), label, 0);
    else
      mButtonSlot[i].setupNoLabel(this, instance);
    mButtonSlot[i].mSlotNo = s32(i);
  }
  mMicButton.setup(this, kxCast<cGUIInstAnimation>(getInstance(INST_MIC)));
  for (u32 i = 0; i < IOS_BUTTON_NUM; ++i)
    mButtonIOS[i].setup(this, kxCast<cGUIInstAnimation>(getInstance(u32(kExtras[i].instance))), messagePath(),
                        japanese ? kExtras[i].labelJapanese : kExtras[i].labelOther);
  if (cGUIInstance* instance = getInstance(INST_PRIORITY)) instance->setPriority(6);
  setPriority(400);
  setPlay(true);
}

void uSubPanelButtonGUI::move() {
  uSubPanelBaseGUI::move();
  updateHint();
  updateTutorialShade();
}

void uSubPanelButtonGUI::moveSecond() {
  uSubPanelBaseGUI::moveSecond();
  for (cSubPanelButton& b : mButtonSlot) b.updateProc();
  mMicButton.update();
  for (cSubPanelButtonIOS& b : mButtonIOS) b.update();
}

void uSubPanelButtonGUI::moveThird() {
  // The slots are updated before the base class runs its own third pass.
  for (cSubPanelButton& b : mButtonSlot) b.update();
  uSubPanelBaseGUI::moveThird();
}

void uSubPanelButtonGUI::draw(cDraw* draw) {
  // Visibility and colour are settled before the base class draws, so they apply to this same
  // frame.
  updateColours();
  uSubPanelBaseGUI::draw(draw);
}

void uSubPanelButtonGUI::updateHint() {
  const sScenario* s = sScenario::get();
  cSubPanelButtonIOS& present = mButtonIOS[1];
  // Outside hint state 1 the level returns to zero and the glow goes out, whatever the button is
  // doing.
  if (!s || s->getConsultHintState() != 1) {
    mHintLevel = 0.0f;
    present.setGlowVisible(false);
    return;
  }
  const uMsgWndGUI* wnd = sAppUnit::findSlot<uMsgWndGUI>(sAppUnit::SLOT_MsgWndGUI);
  mHintLevel = wnd ? wnd->getColorAdjustValue() : 0.0f;
  if (present.mProc == cSubPanelButtonIOS::PROC_READY || present.mProc == cSubPanelButtonIOS::PROC_INACTIVE) {
    // The level scales the glow's alpha up to 140: 0.5 gives 70 and 1.0 gives 140.
    present.setGlow(KxColor(255, 255, 255, u8(s32(mHintLevel * 140.0f) & 0xff)));
    present.setGlowVisible(true);
  } else {
    present.setGlowVisible(false);
  }
}

void uSubPanelButtonGUI::updateTutorialShade() {
  const uSubPanelCtrlGUI* ctrl = mpOwner ? mpOwner : hubCtrl();
  // Without a controller the state is -1, which matches none of the tests, so only
  // mIsVisibleTutoBlack can turn the shade on.
  const s32 state = ctrl ? ctrl->mState : -1;
  const bool on = mIsVisibleTutoBlack || state == 38 || (state == 10 && sAppFlag::isSystemFlag(SYS_ONLY_BACK)) ||
                  (state == 39 && sAppFlag::isSystemFlag(SYS_TUTO_SHADE));
  if (auto* shade = kxCast<cGUIInstAnimation>(mpInstTutoBlack)) shade->setSequenceId(on ? 1 : 10012);
}

void uSubPanelButtonGUI::updateColours() {
  const sScenario* s = sScenario::get();
  const u32 modes = s ? s->mSceFlag : 0;
  const bool operable = isScenarioOperable();
  const bool shown = isBarShown();
  const uMsgWndGUI* wnd = sAppUnit::findSlot<uMsgWndGUI>(sAppUnit::SLOT_MsgWndGUI);
  const bool open = wnd && wnd->isOpen();
  const uSubPanelCtrlGUI* ctrl = mpOwner ? mpOwner : hubCtrl();
  const uKokoroScope* scope = sAppUnit::findSlot<uKokoroScope>(sAppUnit::SLOT_KokoroScope);
  // One timer serves the whole bar. It is counted down once per draw, outside the loop, and stops
  // at zero.
  mDimHoldTimer = std::max(0.0f, mDimHoldTimer - getDeltaTime());
  static const KxVector4 kDim(DIM_COLOUR[0], DIM_COLOUR[1], DIM_COLOUR[2], DIM_COLOUR[3]);

  for (u32 slot = 0; slot < SLOT_NUM; ++slot) {
    cSubPanelButton& b = mButtonSlot[slot];
    const s32 kind = b.mType;
    // The backlog slot also needs an open message window. Slots matched by neither test keep the
    // visibility they already have.
    if (slot == SLOT_BACKLOG)
      b.setVisible(shown && open);
    else if (slot == SLOT_ALWAYS || kind == 3 || kind == 7)
      b.setVisible(shown);

    bool dimmed = false, dimHeld = false;
    // While input is refused the button is dimmed and the timer is refilled. Once input returns,
    // dimHeld keeps it dimmed until the timer runs out, so a short change of state does not make
    // the bar flicker.
    auto byOperable = [&] {
      if (operable) {
        dimHeld = true;
      } else {
        mDimHoldTimer = DIM_HOLD_FRAMES;
        dimmed = true;
      }
    };
    // The order matters: the first matching case decides, and the special kinds come before the
    // general rule. Empty branches deliberately skip the dimming, though b.isDim() can still dim
    // those buttons.
    if (kind == 15) {
      // This kind dims only while its procedure is active, the scenario refuses input and the
      // scope is absent or at rest.
      if (b.mProc != cSubPanelButton::PROC_IDLE && !operable) dimmed = !(scope && scope->mRno != 0);
    } else if (kind == 1) {
      // Follows the controller's flag alone, without the hold timer; no controller means dimmed.
      dimmed = !ctrl || !ctrl->mIsTukitukeIOS;
    } else if (slot == 1 || slot == 11) {
    } else if ((kind == 4 || kind == 11) && (modes & MODE_BACK_LIT)) {
    } else if (kind == 7 && sAppFlag::isSystemFlag(SYS_MENU_DIM)) {
      dimmed = true;
    } else if (kind == 9 && (modes & MODE_INSIGHT_LIT)) {
    } else if (modes & MODE_DIM_HOLD) {
      // In this mode kind 4 stays lit while the other remaining kinds follow the general rule.
      if (kind != 4) byOperable();
    } else {
      byOperable();
    }
    const bool dim = dimmed || b.isDim() || (dimHeld && mDimHoldTimer > 0.0f);
    // Each draw blends the colour towards its target instead of setting it outright, so dimming
    // fades in and out.
    b.blendColorScale(dim ? kDim : KxVector4::ONE, DIM_BLEND);
  }
}

// ---- slots ----

cSubPanelButton* uSubPanelButtonGUI::getButton(s32 kind) {
  // An unknown kind gives slot -1 and a null button, which the setters below quietly ignore.
  const s32 slot = getSlotOfKind(kind);
  return slot >= 0 ? &mButtonSlot[slot] : nullptr;
}

cSubPanelButton* uSubPanelButtonGUI::getButtonAt(s32 slot) {
  return slot >= 0 && slot < s32(SLOT_NUM) ? &mButtonSlot[slot] : nullptr;
}

void uSubPanelButtonGUI::setButtonKind(s32 kind) {
  if (cSubPanelButton* b = getButton(kind)) b->setType(kind);
}

void uSubPanelButtonGUI::setButtonBlink(s32 kind, bool on) {
  if (cSubPanelButton* b = getButton(kind)) b->setBlink(on);
}

void uSubPanelButtonGUI::setButtonDisable(s32 kind, bool on) {
  if (cSubPanelButton* b = getButton(kind)) b->setDisable(on);
}

cSubPanelButtonIOS* uSubPanelButtonGUI::getButtonIOS(s32 index) {
  return index >= 0 && index < s32(IOS_BUTTON_NUM) ? &mButtonIOS[index] : nullptr;
}

// Never null: any type other than the present one falls back to extra button 0.
cSubPanelButtonIOS* uSubPanelButtonGUI::getButtonIOSByType(s32 type) {
  return &mButtonIOS[type == cSubPanelButtonIOS::TYPE_PRESENT ? 1 : 0];
}

void uSubPanelButtonGUI::setButtonIOSType(s32 index) {
  // The index doubles as the type, so button 1 receives type 1.
  if (cSubPanelButtonIOS* b = getButtonIOS(index)) b->setType(index);
}

// ---- touch ----

template <class F>
void uSubPanelButtonGUI::forEachTracker(F f) {
  // The microphone button is not visited, so its touches take no part in the updates and queries
  // built on this.
  for (cSubPanelButton& b : mButtonSlot) f(b.mTouch);
  for (cSubPanelButtonIOS& b : mButtonIOS) f(b.mTouch);
}

template <class F>
bool uSubPanelButtonGUI::anyTracker(F f) const {
  for (const cSubPanelButton& b : mButtonSlot)
    if (f(b.mTouch)) return true;
  for (const cSubPanelButtonIOS& b : mButtonIOS)
    if (f(b.mTouch)) return true;
  return false;
}

bool uSubPanelButtonGUI::isInputLocked() const {
  // The investigation keeps no input lock of its own yet.
  const uSubPanelCtrlGUI* ctrl = mpOwner ? mpOwner : hubCtrl();
  // Locked only while the controller reports the movement and is in state 41 or 42; the flag alone
  // is not enough.
  return ctrl && ctrl->mIsKokoroMovingIOS && (ctrl->mState == 41 || ctrl->mState == 42);
}

void uSubPanelButtonGUI::updateTouch() {
  if (isInputLocked()) {
    // Clearing on each locked frame drops touches already in progress, so none of them is left to
    // act when the lock ends.
    clearTouch();
    return;
  }
  forEachTracker([](cSubPanelButtonTouch& t) { t.update(false); });
}

void uSubPanelButtonGUI::clearTouch() { forEachTracker(clearTracker); }

bool uSubPanelButtonGUI::isAnyButtonTouched() const {
  return anyTracker([](const cSubPanelButtonTouch& t) { return t.isTouchTrigger() || t.isOn(); });
}

bool uSubPanelButtonGUI::isAnyButtonTapped() const {
  return anyTracker([](const cSubPanelButtonTouch& t) { return t.isTap(); });
}

// Replaces the base class's test of the routine number: the panel is busy as long as one of its
// buttons is.
bool uSubPanelButtonGUI::isBusy() const {
  for (const cSubPanelButton& b : mButtonSlot)
    if (b.isBusy()) return true;
  if (mMicButton.isBusy()) return true;
  for (const cSubPanelButtonIOS& b : mButtonIOS)
    if (b.isBusy()) return true;
  return false;
}

// ---- save record ----

void uSubPanelButtonGUI::saveState(cSaveBlock& out) const {
  // Slot records are packed from offset 0, slot i at i * SAVE_SIZE. loadState() reads with the
  // same offsets and sizes, so both must change together.
  for (u32 i = 0; i < SLOT_NUM; ++i) {
    cSaveBlock sub = out.sub(i * cSubPanelButton::SAVE_SIZE, cSubPanelButton::SAVE_SIZE);
    mButtonSlot[i].saveState(sub);
  }
  cSaveBlock mic = out.sub(OFS_MIC, cSubPanelMicButton::SAVE_SIZE);
  mMicButton.saveState(mic);
  for (u32 i = 0; i < IOS_BUTTON_NUM; ++i) {
    cSaveBlock sub = out.sub(OFS_IOS + i * cSubPanelButtonIOS::SAVE_SIZE, cSubPanelButtonIOS::SAVE_SIZE);
    mButtonIOS[i].saveState(sub);
  }
  getRoutineNo(out, OFS_ROUTINE);
  out.putF32(OFS_HINT, mHintLevel);
  out.putU32(OFS_RESERVED, mReserved);
  out.putU8(OFS_TUTO_BLACK, mIsVisibleTutoBlack);
}

// Tests the size first, since the sub-records are cut at fixed offsets, then the slots and extra
// buttons. It is static and changes nothing.
bool uSubPanelButtonGUI::checkState(const cSaveBlockView& in) {
  if (in.room() < SAVE_SIZE) return false;
  for (u32 i = 0; i < SLOT_NUM; ++i)
    if (!cSubPanelButton::checkState(in.sub(i * cSubPanelButton::SAVE_SIZE, cSubPanelButton::SAVE_SIZE))) return false;
  for (u32 i = 0; i < IOS_BUTTON_NUM; ++i)
    if (!cSubPanelButtonIOS::checkState(
            in.sub(OFS_IOS + i * cSubPanelButtonIOS::SAVE_SIZE, cSubPanelButtonIOS::SAVE_SIZE)))
      return false;
  return true;
}

bool uSubPanelButtonGUI::loadState(const cSaveBlockView& in) {
  // The whole record is checked before the first button is touched, so a refused record leaves the
  // panel as it was.
  if (!checkState(in)) return false;
  for (u32 i = 0; i < SLOT_NUM; ++i)
    mButtonSlot[i].loadState(in.sub(i * cSubPanelButton::SAVE_SIZE, cSubPanelButton::SAVE_SIZE));
  mMicButton.loadState(in.sub(OFS_MIC, cSubPanelMicButton::SAVE_SIZE));
  // The microphone mode is not taken from the record: a load always switches it off in the
  // scenario, if there is one.
  if (sScenario* s = sScenario::get()) s->mSceFlag &= ~MODE_MIC;
  for (u32 i = 0; i < IOS_BUTTON_NUM; ++i)
    mButtonIOS[i].loadState(in.sub(OFS_IOS + i * cSubPanelButtonIOS::SAVE_SIZE, cSubPanelButtonIOS::SAVE_SIZE));
  setRoutineNo(in, OFS_ROUTINE);
  mHintLevel = in.getF32(OFS_HINT);
  mReserved = in.getU32(OFS_RESERVED);
  mIsVisibleTutoBlack = in.getU8(OFS_TUTO_BLACK) != 0;
  return true;
}
