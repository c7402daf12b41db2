#include "game/court/uSubPanelCtrlGUI.h"

#include <array>
#include <cstring>
#include <span>
#include <type_traits>

#include "engine/core/KxDebugReport.h"
#include "engine/core/KxPropertyList.h"
#include "engine/framework/sAppTouch.h"
#include "game/court/uCourtFileGUI.h"
#include "game/framework/sAppCamera.h"
#include "game/framework/sAppFade.h"
#include "game/framework/sAppUnit.h"
#include "game/script/nScriptScenario.h"
#include "game/script/sScenario.h"
#include "game/special/uPointOutMovie.h"
#include "game/special/uSpiritVision.h"

KX_DEFINE_DTI(uSubPanelCtrlGUI, uAppGUI, 0);

namespace {

using C = uSubPanelCtrlGUI;

// Until the states get their own routines every state enters and leaves
// through the generic pair and waits in the empty routine; 0 and 4 pass both
// phases in one frame without passes.
constexpr C::StateInfo kEmptyState = {&C::routineEmpty, &C::routineEmpty, &C::routineEmpty,
                                      &C::routineEmpty, &C::routineEmpty, &C::routineEmpty, {}};
constexpr C::StateInfo kGenericState = {&C::routineEmpty, &C::routineInGeneric, &C::routineOutGeneric,
                                        &C::routineEmpty, &C::routineEmpty,     &C::routineEmpty,
                                        {}};

constexpr bool isOnePass(s32 state) { return state == 0 || state == 4; }

constexpr auto kStateTable = [] {
  std::array<C::StateInfo, C::STATE_NUM> table{};
  for (s32 n = 0; n < C::STATE_NUM; ++n) table[size_t(n)] = isOnePass(n) ? kEmptyState : kGenericState;
  return table;
}();

bool isValidState(s32 state) { return state >= 0 && state < C::STATE_NUM; }

// The extra buttons' own steps (ready, pressed, ended) and the command
// buttons' requests (steady 6, shown 7, decided 13, done 15).
constexpr s32 CMD_STEADY = 6;
constexpr s32 CMD_READY = cSubPanelRectButton::REQ_SHOWN;
constexpr s32 CMD_DECIDED = cSubPanelRectButton::REQ_USED;
constexpr s32 CMD_DONE = cSubPanelRectButton::REQ_DONE;
constexpr s32 EXTRA_READY = cSubPanelRectButton::STATE_READY;
constexpr s32 EXTRA_STEADY = 6;
constexpr s32 EXTRA_PRESSED = cSubPanelRectButton::STATE_PRESSED;
constexpr s32 EXTRA_DONE = cSubPanelRectButton::STATE_ANIME_END;

sAppUnit* hub() { return sAppUnit::get(); }

}  // namespace

const uSubPanelCtrlGUI::StateInfo* uSubPanelCtrlGUI::getStateInfo(s32 state) {
  return isValidState(state) ? &kStateTable[size_t(state)] : nullptr;
}

uSubPanelCtrlGUI::uSubPanelCtrlGUI() { mButtonDecType = DEC_NONE; }

void uSubPanelCtrlGUI::registerProperties(KxPropertyList* list) {
  list->addField<KX_PROP_U32>("mEventFlag[0]", this, &mEventFlag[0]);
  list->addField<KX_PROP_S32>("mState", this, &mState);
  list->addField<KX_PROP_S32>("mStateNext", this, &mStateNext);
  list->addField<KX_PROP_S32>("mStatePrev", this, &mStatePrev);
  list->addField<KX_PROP_S32>("mStateProc", this, &mStateProc);
  list->addField<KX_PROP_U32>("mLocalRno", this, &mLocalRno);
  list->addField<KX_PROP_S32>("mStateCFilePrev", this, &mStateCFilePrev);
  list->addField<KX_PROP_F32>("mStateProcTimer", this, &mStateProcTimer);
  list->addField<KX_PROP_BOOL>("mStateProcIn", this, &mStateProcIn);
  list->addField<KX_PROP_BOOL>("mStateProcInit", this, &mStateProcInit);
  list->addField<KX_PROP_BOOL>("mPointOutSuccess", this, &mPointOutSuccess);
  list->addField<KX_PROP_S32>("mButtonDecType", this, &mButtonDecType);
  list->addField<KX_PROP_S32>("mCourtOpenTab", this, &mCourtOpenTab);
  list->addField<KX_PROP_S32>("mCourtOpenList", this, &mCourtOpenList);
  list->addField<KX_PROP_S32>("mCuurtOpenIndex", this, &mCuurtOpenIndex);
  list->addField<KX_PROP_S32>("mEvidenceID", this, &mEvidenceID);
  list->addField<KX_PROP_S32>("mNewEvidenceID", this, &mNewEvidenceID);
  list->addArray<KX_PROP_S32>("mSavedChr", this, &mSavedChr[0], 2);
  list->addArray<KX_PROP_S32>("mSavedChrPos", this, &mSavedChrPos[0], 2);
  list->addField<KX_PROP_BOOL>("mIsTouchButton", this, &mIsTouchButton);
  list->addField<KX_PROP_BOOL>("mIsTukitukeIOS", this, &mIsTukitukeIOS);
  list->addField<KX_PROP_BOOL>("mIsKokoroMovingIOS", this, &mIsKokoroMovingIOS);
  uAppGUI::registerProperties(list);
}

// ---- lifecycle ----

template <class T>
T* uSubPanelCtrlGUI::createPanel(cUnitRef<T>& ref, u32 line, bool owned) {
  // A panel handed over before the first pass is kept.
  if (T* have = ref.get()) return have;
  sAppUnit* units = hub();
  if (!units) return nullptr;
  T* panel = nullptr;
  if constexpr (std::is_constructible_v<T, uSubPanelCtrlGUI*>)
    panel = owned ? new T(this) : new T;
  else
    panel = new T;
  if (!units->addUnit(panel, line, sAppUnit::MASK_PAUSE)) return nullptr;
  ref.setUnit(panel);
  return panel;
}

void uSubPanelCtrlGUI::setup() {
  uAppGUI::setup();
  setDrawView(4);
  createPanel(mpButtonGUI, sAppUnit::LINE_GUI_00, true);
  createPanel(mpPageClearGUI, sAppUnit::LINE_ETC, true);
  createPanel(mpChoiceGUI, sAppUnit::LINE_GUI_00, true);
  createPanel(mpTopicGUI, sAppUnit::LINE_GUI_00, true);
  createPanel(mpKokoroButtonGUI, sAppUnit::LINE_GUI_00, true);
  createPanel(mpKokoroTouchGUI, sAppUnit::LINE_GUI_00, true);
  createPanel(mpInvestigationGUI, sAppUnit::LINE_GUI_00, false);
  createPanel(mpDetecGUI, sAppUnit::LINE_GUI_00, true);
  createPanel(mpDetecMoveGUI, sAppUnit::LINE_GUI_00, true);
  createPanel(mpPageNoGUI, sAppUnit::LINE_GUI_01, false);
  if (!mIsRestored) clearSavedChr();
  if (mState != STATE_PLAIN && !mIsRestored) request(STATE_PLAIN);
}

void uSubPanelCtrlGUI::move() {
  uAppGUI::move();
  mIsTouchButton = false;
}

void uSubPanelCtrlGUI::kill() {
  auto end = [](auto& ref) {
    if (cUnit* u = ref.get()) {
      u->kill();
      ref.setUnit(nullptr);
    }
  };
  end(mpPageClearGUI);
  end(mpButtonGUI);
  end(mpChoiceGUI);
  end(mpInvestigationGUI);
  end(mpDetecGUI);
  end(mpTopicGUI);
  end(mpKokoroButtonGUI);
  end(mpKokoroTouchGUI);
  end(mpDetecMoveGUI);
  end(mpPageNoGUI);
  uAppGUI::kill();
}

// ---- the frame ----

void uSubPanelCtrlGUI::moveSecond() {
  uAppGUI::moveSecond();
  shiftAfterRestore();
  if (nScriptScenario::getState() != 1) return;
  const u64 cleared = 0;
  std::memcpy(mEventFlag, &cleared, sizeof cleared);
  mStateProcTimer += getDeltaTime();
  const StateInfo& info = kStateTable[size_t(isValidState(mState) ? mState : 0)];
  switch (mStateProc) {
    case PROC_OUT:
      if (!mStateProcInit) {
        // The old state's press and blink looks end with it.
        if (uSubPanelButtonGUI* bar = getButtonGUI())
          for (u32 i = 0; i < bar->mButtonNum && i < uSubPanelButtonGUI::BUTTON_NUM; ++i)
            if (bar->mButton[i].getAnimeState() != cSubPanelRectButton::ANIME_HIDDEN) bar->mButton[i].setRequest(CMD_STEADY);
        (this->*info.outInit)();
        mStateProcInit = true;
      }
      if (isOnePass(mState))
        apply();
      else
        (this->*info.out)();
      break;
    case PROC_IN:
      if (!mStateProcInit) {
        (this->*info.inInit)();
        mStateProcInit = true;
      }
      if (isOnePass(mState))
        apply();
      else
        (this->*info.in)();
      break;
    default:
      if (!mStateProcInit) {
        (this->*info.waitInit)();
        mStateProcInit = true;
      }
      (this->*info.wait)();
      break;
  }
  blink();
}

void uSubPanelCtrlGUI::blink() {
  mBlinkTimer += getDeltaTime();
  f32 c[4];
  const f32 t = mBlinkTimer;
  if (t > 30.0f) mBlinkTimer = 0.0f;
  for (u32 i = 0; i < 4; ++i) {
    if (t > 30.0f || t == 30.0f)
      c[i] = BLINK_A[i];
    else if (t < 15.0f)
      c[i] = BLINK_A[i] + (BLINK_B[i] - BLINK_A[i]) * t / 15.0f;
    else
      c[i] = BLINK_B[i] + (BLINK_A[i] - BLINK_B[i]) * (t - 15.0f) / 15.0f;
  }
  auto byte = [](f32 v) -> u8 { return v > 1.0f ? 255 : v <= 0.0f ? 0 : u8(v * 255.0f); };
  mBlinkColor = KxColor(byte(c[0]), byte(c[1]), byte(c[2]), byte(c[3]));
}

// ---- requests and phases ----

void uSubPanelCtrlGUI::resetPhase() {
  mLocalRno = 0;
  mStateProcInit = false;
  mButtonDecType = DEC_NONE;
  mStateProcTimer = 0.0f;
  mIsDecided = false;
}

void uSubPanelCtrlGUI::request(s32 state) {
  mStateNext = state;
  mStateProc = PROC_OUT;
  resetPhase();
  if (state == STATE_CFILE && mState != STATE_CFILE_BACK) mStateCFilePrev = mState;
}

void uSubPanelCtrlGUI::setState(s32 state) {
  // Script arguments reach here: a number outside the table is refused.
  if (!isValidState(state)) {
    nativeDebugPrintf(KX_DEBUG_ERROR, "uSubPanelCtrlGUI::setState() invalid state %d.\n", state);
    return;
  }
  if (state == mState && mState != STATE_NONE) return;
  request(state);
}

void uSubPanelCtrlGUI::apply() {
  switch (mStateProc) {
    case PROC_IN:
      mStateProc = PROC_WAIT;
      break;
    case PROC_OUT:
      mStatePrev = mState;
      mState = mStateNext;
      mStateProc = PROC_IN;
      // Until the plain state has its own routines it readies the buttons
      // whose decided look has ended, as the text expects of it.
      if (mState == STATE_PLAIN)
        if (uSubPanelButtonGUI* bar = getButtonGUI()) bar->readyButtons();
      break;
    default:
      debugReport(&gKxDebugChannel, "uSubPanelCtrlGUI:WAIT状態からはsetStateを使用して下さい。");
  }
  resetPhase();
}

void uSubPanelCtrlGUI::routineInGeneric() {
  if (mLocalRno == 0) {
    showPass();
    mLocalRno = 1;
  } else if (!isBusy()) {
    apply();
  }
}

void uSubPanelCtrlGUI::routineOutGeneric() {
  if (mLocalRno == 0) {
    hidePass();
    mLocalRno = 1;
  } else if (!isBusy()) {
    apply();
  }
}

bool uSubPanelCtrlGUI::isItemListed(s32 state, s32 item) const {
  const StateInfo* info = getStateInfo(state);
  if (!info) return false;
  for (s32 listed : info->items)
    if (listed == item) return true;
  return false;
}

void uSubPanelCtrlGUI::showPass() {
  const StateInfo* info = getStateInfo(mState);
  if (!info) return;
  for (s32 item : info->items)
    if (item > 0) showItem(item, isItemListed(mStatePrev, item));
}

void uSubPanelCtrlGUI::hidePass() {
  const StateInfo* info = getStateInfo(mState);
  if (!info) return;
  for (s32 item : info->items)
    if (item > 0 && !isItemListed(mStateNext, item)) hideItem(item);
}

// The items' own show and hide actions come with the states that list them;
// only the button bar's one-time shifts belong to the machinery.
void uSubPanelCtrlGUI::showItem(s32 item, bool kept) {
  (void)kept;
  if (item == 11) shiftInstance(21, mIsShiftDone21);
  if (item == 42) shiftInstance(42, mIsShiftDone42);
}

void uSubPanelCtrlGUI::hideItem(s32 item) { (void)item; }

void uSubPanelCtrlGUI::shiftInstance(u32 id, bool& done) {
  if (done) return;
  uSubPanelButtonGUI* bar = getButtonGUI();
  // Without the bar's layout there is nothing to move yet; the next show
  // tries again.
  cGUIInstNull* instance = bar ? kxCast<cGUIInstNull>(bar->getInstance(id)) : nullptr;
  if (!instance) return;
  if (mLayoutOffsetY == 0.0f)
    if (const sAppCamera* camera = sAppCamera::get()) mLayoutOffsetY = f32(camera->getSafeAreaInset());
  instance->setPositionY(instance->getPositionY() + mLayoutOffsetY);
  done = true;
}

void uSubPanelCtrlGUI::shiftAfterRestore() {
  // A restore may come before the bar has loaded its layout: the shifts
  // wait for it.
  const uSubPanelButtonGUI* bar = getButtonGUI();
  if (!mIsShiftPending || !bar || !bar->getResource()) return;
  mIsShiftPending = false;
  shiftInstance(21, mIsShiftDone21);
  shiftInstance(42, mIsShiftDone42);
}

// ---- queries ----

bool uSubPanelCtrlGUI::isBusy() const {
  // Units of the hub are asked only while their slot holds one.
  if (const uCourtFileGUI* file = sAppUnit::findSlot<uCourtFileGUI>(sAppUnit::SLOT_CourtFileGUI); file && file->isBusy())
    return true;
  if (const uSubPanelButtonGUI* p = getButtonGUI(); p && p->isBusy()) return true;
  if (const uSubPanelPageClearGUI* p = getPageClearGUI(); p && p->isBusy()) return true;
  if (const uSubPanelChoiceGUI* p = getChoiceGUI(); p && p->isBusy()) return true;
  if (const uSubPanelDetecGUI* p = getDetecGUI(); p && p->isBusy()) return true;
  if (const uSubPanelTopicGUI* p = getTopicGUI(); p && p->isBusy()) return true;
  if (const uInvestigationGUI* p = getInvestigationGUI(); p && p->isBusy()) return true;
  if (const uSpiritVision* vision = sAppUnit::findSlot<uSpiritVision>(sAppUnit::SLOT_SpiritVision);
      vision && vision->isBusy())
    return true;
  if (const uPointOutMovie* movie = sAppUnit::findSlot<uPointOutMovie>(sAppUnit::SLOT_PointOutMovie);
      movie && movie->isBusy())
    return true;
  if (const uSubPanelKokoroButtonGUI* p = getKokoroButtonGUI(); p && p->isBusy()) return true;
  if (const uSubPanelKokoroTouchGUI* p = getKokoroTouchGUI(); p && p->isBusy()) return true;
  const uIOSSubPanelDetecMoveGUI* move = getDetecMoveGUI();
  return move && move->isBusy();
}

bool uSubPanelCtrlGUI::isWaitingExamine() const {
  return !(mState == 65 && mStateProc == PROC_WAIT && mLocalRno == 2 && !mIsDecided);
}

bool uSubPanelCtrlGUI::isInputEnable() {
  const sAppFade* fade = sAppFade::get();
  if (fade && fade->isBusy()) return false;
  return nScriptScenario::getState() == 1;
}

void uSubPanelCtrlGUI::updatePanelTouch() {
  const sAppTouch* touch = sAppTouch::get();
  const cTouchBuffer* current = touch ? touch->getCurrent() : nullptr;
  const bool enable = isInputEnable();
  if (uSubPanelPageClearGUI* p = getPageClearGUI()) p->refreshTouch(current, enable);
  if (uSubPanelButtonGUI* p = getButtonGUI()) p->refreshTouch(current, enable);
  if (uSubPanelChoiceGUI* p = getChoiceGUI()) p->refreshTouch(current, enable);
  if (uSubPanelTopicGUI* p = getTopicGUI()) p->refreshTouch(current, enable);
  if (uSubPanelDetecGUI* p = getDetecGUI()) p->refreshTouch(current, enable);
}

// ---- buttons ----

bool uSubPanelCtrlGUI::scanDecide() {
  uSubPanelButtonGUI* bar = getButtonGUI();
  if (!bar) return false;
  for (u32 i = 0; i < bar->mButtonNum && i < uSubPanelButtonGUI::BUTTON_NUM; ++i) {
    const cSubPanelRectButton& b = bar->mButton[i];
    const s32 proc = b.getRequest();
    if ((proc == CMD_STEADY || proc == CMD_READY) && b.isDecide()) {
      mButtonDecType = b.getKind();
      return true;
    }
  }
  for (u32 i = 0; i < uSubPanelButtonGUI::EXTRA_BUTTON_NUM; ++i) {
    const cSubPanelRectButton& b = bar->mExtraButton[i];
    if ((b.getState() == EXTRA_READY || b.getState() == EXTRA_STEADY) && b.isDecide()) {
      mButtonDecType = s32(DEC_EXTRA_0 + i);
      return true;
    }
  }
  return false;
}

void uSubPanelCtrlGUI::pressDecided() {
  uSubPanelButtonGUI* bar = getButtonGUI();
  if (!bar) return;
  if (mButtonDecType > 32) {
    bar->mExtraButton[mButtonDecType == DEC_EXTRA_1 ? 1 : 0].setState(EXTRA_PRESSED);
  } else if (cSubPanelRectButton* b = bar->getButton(mButtonDecType)) {
    b->setRequest(CMD_DECIDED);
  }
}

bool uSubPanelCtrlGUI::isPressDone() {
  uSubPanelButtonGUI* bar = getButtonGUI();
  if (!bar) return true;
  if (mButtonDecType > 32) return bar->mExtraButton[mButtonDecType == DEC_EXTRA_1 ? 1 : 0].getState() == EXTRA_DONE;
  const cSubPanelRectButton* b = bar->getButton(mButtonDecType);
  return !b || b->getRequest() == CMD_DONE;
}

void uSubPanelCtrlGUI::releaseDecided() {
  uSubPanelButtonGUI* bar = getButtonGUI();
  if (!bar) return;
  if (mButtonDecType > 32) {
    bar->mExtraButton[mButtonDecType == DEC_EXTRA_1 ? 1 : 0].setState(EXTRA_READY);
  } else if (cSubPanelRectButton* b = bar->getButton(mButtonDecType)) {
    b->setRequest(CMD_STEADY);
  }
}

bool uSubPanelCtrlGUI::commonReaction(s32 kind) {
  s32 next = -1;
  if (kind == 3)
    next = STATE_CFILE;
  else if (kind == 5 || kind == 6)
    next = 16;
  else if (kind == 7)
    next = 24;
  if (next < 0) return false;
  if (next != mState) request(next);
  return true;
}

void uSubPanelCtrlGUI::setButtonEnableColor(bool enable) {
  const sScenario* s = sScenario::get();
  uSubPanelButtonGUI* bar = getButtonGUI();
  if (!s || !bar) return;
  const u32 modes = s->mSceFlag;
  const bool early = s->isScenario6Early();
  static constexpr s32 kMenu[] = {7}, kNoBack[] = {6, 3, 7}, kAll[] = {4, 6, 3, 7}, kBackLog[] = {4, 6};
  std::span<const s32> kinds;
  if (!(modes & sScenario::SCE_FLAG_POINT_OUT))
    kinds = early ? std::span<const s32>(kMenu) : mState == 13 ? std::span<const s32>(kNoBack) : kAll;
  else if (early)
    kinds = kBackLog;
  else
    kinds = modes & sScenario::SCE_FLAG_PSYCHO ? std::span<const s32>(kAll) : kNoBack;
  for (s32 kind : kinds)
    if (cSubPanelRectButton* b = bar->getButton(kind)) b->setEnableColor(!enable);
  // The modes that take the present button away give it back with the colours.
  const u32 presentModes =
      sScenario::SCE_FLAG_POINT_OUT | sScenario::SCE_FLAG_SPIRIT | sScenario::SCE_FLAG_POINT_OUT_MOVIE;
  if (!(modes & presentModes)) return;
  if (cSubPanelRectButton* present = bar->getButton(1))
    present->setRequest(enable ? cSubPanelRectButton::REQ_SHOW : cSubPanelRectButton::REQ_HIDE);
}

void uSubPanelCtrlGUI::updateBackLogButton() {
  ++mBackLogButtonUpdates;
  uSubPanelButtonGUI* bar = getButtonGUI();
  if (!bar) return;
  const bool portrait = isPortraitLayout();
  const s32 from = portrait ? 5 : 6;
  const s32 to = portrait ? 6 : 5;
  // Item 42 always shows the long form.
  if (!portrait && isItemListed(mState, 42)) return;
  cSubPanelRectButton* old = bar->getButton(from);
  if (!old || old->getRequest() == cSubPanelRectButton::REQ_NONE || old->isBusy()) return;
  old->setAnimeState(cSubPanelRectButton::ANIME_HIDDEN);
  old->setRequest(cSubPanelRectButton::REQ_NONE);
  bar->setButtonKind(to);
  if (cSubPanelRectButton* now = bar->getButton(to)) {
    now->setAnimeState(cSubPanelRectButton::ANIME_SHOWN);
    now->setRequest(cSubPanelRectButton::REQ_SHOWN);
  }
}

void uSubPanelCtrlGUI::cancelDecision() {
  mLocalRno = 0;
  if (uSubPanelButtonGUI* bar = getButtonGUI())
    if (cSubPanelRectButton* b = bar->getButton(4)) b->setRequest(CMD_STEADY);
}

// ---- save block ----

void uSubPanelCtrlGUI::saveState(cSaveBlock& out) const {
  out.putU32(0x00, mEventFlag[0]);
  out.putU32(0x04, mEventFlag[1]);
  out.putS32(0x08, mState);
  out.putS32(0x0c, mStateNext);
  out.putS32(0x10, mStatePrev);
  out.putS32(0x14, mStateProc);
  out.putU32(0x18, mLocalRno);
  out.putS32(0x1c, mStateCFilePrev);
  out.putF32(0x20, mStateProcTimer);
  out.putU8(0x24, mStateProcIn);
  out.putU8(0x25, mStateProcInit);
  out.putU8(0x26, mPointOutSuccess);
  out.putS32(0x28, mCourtOpenTab);
  out.putS32(0x2c, mCourtOpenList);
  out.putS32(0x30, mCuurtOpenIndex);
  out.putS32(0x34, mEvidenceID);
  out.putS32(0x38, mNewEvidenceID);
  // Not yet: the page-clear panel, the button bar, the court record and the
  // investigation GUI write no blocks of their own; theirs stay zero.
  if (const uSubPanelChoiceGUI* p = getChoiceGUI()) {
    cSaveBlock sub = out.sub(OFS_CHOICE, uSubPanelChoiceGUI::SAVE_SIZE);
    p->saveState(sub);
  }
  if (const uSubPanelDetecGUI* p = getDetecGUI()) {
    cSaveBlock sub = out.sub(OFS_DETEC, uSubPanelDetecGUI::SAVE_SIZE);
    p->saveState(sub);
  }
  if (const uSubPanelTopicGUI* p = getTopicGUI()) {
    cSaveBlock sub = out.sub(OFS_TOPIC, uSubPanelTopicGUI::SAVE_SIZE);
    p->saveState(sub);
  }
  if (const uSubPanelKokoroTouchGUI* p = getKokoroTouchGUI()) {
    cSaveBlock sub = out.sub(OFS_KOKORO_TOUCH, uSubPanelKokoroTouchGUI::SAVE_SIZE);
    p->saveState(sub);
  }
  if (const uSubPanelKokoroButtonGUI* p = getKokoroButtonGUI()) {
    cSaveBlock sub = out.sub(OFS_KOKORO_BUTTON, uSubPanelKokoroButtonGUI::SAVE_SIZE);
    p->saveState(sub);
  }
  out.putU8(OFS_LOCK, mLock);
  const sScenario* s = sScenario::get();
  if (s && s->isSaveWithoutSound()) mSavedChr[0] = mSavedChr[1] = -1;
  out.putS32(OFS_SAVED_CHR, mSavedChr[0]);
  out.putS32(OFS_SAVED_CHR + 4, mSavedChr[1]);
  out.putS32(0x9a8, mSavedChrPos[0]);
  out.putS32(0x9ac, mSavedChrPos[1]);
  out.putU8(0x9b0, mIsTouchButton);
  out.putU8(0x9b1, mIsTukitukeIOS);
  out.putU8(0x9b2, mIsKokoroMovingIOS);
}

bool uSubPanelCtrlGUI::checkState(const cSaveBlockView& in) {
  if (in.room() < SAVE_SIZE) return false;
  for (u32 offset : {0x08u, 0x0cu, 0x10u, 0x1cu})
    if (!isValidState(in.getS32(offset))) return false;
  const s32 proc = in.getS32(0x14);
  if (proc < PROC_WAIT || proc > PROC_OUT) return false;
  return uSubPanelKokoroTouchGUI::checkState(in.sub(OFS_KOKORO_TOUCH, uSubPanelKokoroTouchGUI::SAVE_SIZE));
}

bool uSubPanelCtrlGUI::loadState(const cSaveBlockView& in) {
  if (!checkState(in)) return false;
  mEventFlag[0] = in.getU32(0x00);
  mEventFlag[1] = in.getU32(0x04);
  mState = in.getS32(0x08);
  mStateNext = in.getS32(0x0c);
  mStatePrev = in.getS32(0x10);
  mStateProc = in.getS32(0x14);
  mLocalRno = in.getU32(0x18);
  mStateCFilePrev = in.getS32(0x1c);
  mStateProcTimer = in.getF32(0x20);
  mStateProcIn = in.getU8(0x24) != 0;
  mStateProcInit = in.getU8(0x25) != 0;
  mPointOutSuccess = in.getU8(0x26) != 0;
  mCourtOpenTab = in.getS32(0x28);
  mCourtOpenList = in.getS32(0x2c);
  mCuurtOpenIndex = in.getS32(0x30);
  mEvidenceID = in.getS32(0x34);
  mNewEvidenceID = in.getS32(0x38);
  if (uSubPanelChoiceGUI* p = getChoiceGUI()) p->loadState(in.sub(OFS_CHOICE, uSubPanelChoiceGUI::SAVE_SIZE));
  if (uSubPanelDetecGUI* p = getDetecGUI()) p->loadState(in.sub(OFS_DETEC, uSubPanelDetecGUI::SAVE_SIZE));
  if (uSubPanelTopicGUI* p = getTopicGUI()) p->loadState(in.sub(OFS_TOPIC, uSubPanelTopicGUI::SAVE_SIZE));
  if (uSubPanelKokoroTouchGUI* p = getKokoroTouchGUI())
    p->loadState(in.sub(OFS_KOKORO_TOUCH, uSubPanelKokoroTouchGUI::SAVE_SIZE));
  if (uSubPanelKokoroButtonGUI* p = getKokoroButtonGUI())
    p->loadState(in.sub(OFS_KOKORO_BUTTON, uSubPanelKokoroButtonGUI::SAVE_SIZE));
  mLock = in.getU8(OFS_LOCK);
  mSavedChr[0] = in.getS32(OFS_SAVED_CHR);
  mSavedChr[1] = in.getS32(OFS_SAVED_CHR + 4);
  mSavedChrPos[0] = in.getS32(0x9a8);
  mSavedChrPos[1] = in.getS32(0x9ac);
  mIsTouchButton = in.getU8(0x9b0) != 0;
  mIsTukitukeIOS = in.getU8(0x9b1) != 0;
  mIsKokoroMovingIOS = in.getU8(0x9b2) != 0;
  // The puzzle box's two states are picked again by the hint rule.
  if (mState == 53 || mState == 54) {
    const sScenario* s = sScenario::get();
    mState = s && s->isConsultHint() ? 54 : 53;
  }
  mIsShiftPending = true;
  shiftAfterRestore();
  mIsRestored = true;
  return true;
}
