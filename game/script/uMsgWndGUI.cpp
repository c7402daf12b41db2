/*
 * Drives the message window's layout parts from one display state, mDispState, and two values it
 * animates, mAlphaScale and mBasePos. open(), close(), shiftOut() and shiftBack() pick the state
 * or jump to its end; move() then steps the value until the state becomes DISP_STEADY and writes
 * colour, sequence, arrow and position to the parts. The constructor also creates the caption
 * unit, which reads mBasePos to place itself. saveState() and restoreState() carry the state
 * through a byte record. Parts are looked up in setup() and can be null.
 */
#include "game/script/uMsgWndGUI.h"

#include "engine/core/KxPropertyList.h"

#include <cmath>
#include <cstring>

#include "engine/core/sResource.h"
#include "engine/gui/cGUIObjMessage.h"
#include "engine/gui/rGUIMessage.h"
#include "engine/gui/sGUI.h"
#include "game/court/uSubPanelCtrlGUI.h"
#include "game/framework/sAppEffect.h"
#include "game/framework/sAppFlag.h"
#include "game/framework/sAppUnit.h"
#include "game/script/nScriptScenario.h"
#include "game/script/sScenario.h"
#include "game/script/uMsgCaptionGUI.h"
#include "game/script/uMsgInput.h"
#include "game/script/uScriptPlayer.h"

KX_DEFINE_DTI(uMsgWndGUI, uAppGUI, 0);

namespace {

constexpr s32 kSeqPlain = 1;
constexpr s32 kSeqTestimonyOff = 10012;
constexpr s32 kSeqArrowAuto = 1000013;

bool sysFlag(u32 bit) {
  const sAppFlag* flags = sAppFlag::get();
  return flags && flags->isFlag(0, bit);
}

bool backlogOpen() { return nScriptScenario::isBacklogOpen(); }

// The record is a plain byte pointer that need not be aligned, so values are copied with memcpy,
// in the machine's own byte order.
void putU32(u8* p, u32 v) { std::memcpy(p, &v, 4); }
void putF32(u8* p, f32 v) { std::memcpy(p, &v, 4); }
u32 getU32(const u8* p) {
  u32 v;
  std::memcpy(&v, p, 4);
  return v;
}
f32 getF32(const u8* p) {
  f32 v;
  std::memcpy(&v, p, 4);
  return v;
}

}  // namespace

rGUIMessage* uMsgWndGUI::loadMessage(const char* path) {
  if (!path) return nullptr;
  char localised[sGUI::PATH_SIZE];
  if (const sGUI* gui = sGUI::get()) {
    gui->replaceLanguagePath(localised, path, 0);
  } else {
    std::strncpy(localised, path, sizeof localised - 1);
    localised[sizeof localised - 1] = '\0';
  }
  sResource* manager = sResource::get();
  cResource* r = manager ? manager->requestResource(&rGUIMessage::DTI, localised, sResource::REQUEST_NOW) : nullptr;
  rGUIMessage* m = kxCast<rGUIMessage>(r);
  // A resource of another type still holds a reference from the request, so it is given back
  // before null is returned.
  if (r && !m) manager->releaseResource(r);
  return m;
}

uMsgWndGUI::uMsgWndGUI() : uAppGUI(LAYOUT_PATH) {
  setPriority(100);
  if (sAppUnit* units = sAppUnit::get()) {
    auto* caption = new uMsgCaptionGUI(this);
    // When the unit list refuses the caption it is deleted here and both references stay null, so
    // getCaption() returns null and the callers skip the caption. An accepted caption is ended
    // through kill() instead.
    if (units->addUnit(sAppUnit::LINE_GUI_00, caption, sAppUnit::MASK_PAUSE_GUI)) {
      mCaption.setUnit(caption);
      mpCaption = caption;
    } else {
      delete caption;
    }
  }
}

uMsgWndGUI::~uMsgWndGUI() { setNameMessage(nullptr); }

void uMsgWndGUI::registerProperties(KxPropertyList* list) {
  uAppGUI::registerProperties(list);
  list->addField<KX_PROP_F32>("mAlphaScale", this, &mAlphaScale);
  list->addField<KX_PROP_U32>("mNameTagID", this, &mNameTagID);
  list->addField<KX_PROP_VECTOR3>("mBasePos", this, &mBasePos);
  list->addField<KX_PROP_CLASSREF>("mpCaption", this, &mpCaption, KX_PROP_NO_SAVE);
}

uMsgCaptionGUI* uMsgWndGUI::getCaption() const { return mCaption.get(); }

void uMsgWndGUI::setNameMessage(rGUIMessage* message) {
  // Adding the new reference before releasing the old keeps the message alive when the same one is
  // set again.
  if (message) message->addRef();
  if (mpNameMsg) mpNameMsg->release();
  mpNameMsg = message;
}

void uMsgWndGUI::findParts() {
  const bool japanese = !sGUI::get() || sGUI::get()->getLanguageId(0) == 0;
  mpInstNull = getInstance<cGUIInstNull>("Null_window");
  mpInstWindow = getInstance<cGUIInstAnimation>("i_window");
  mpInstTestimony = getInstance<cGUIInstAnimation>("i_testimony");
  mpInstArrow = getInstance<cGUIInstAnimation>("i_arrow");
  mpObjNameTag = mpInstWindow ? getObject<cGUIObjMessage>(mpInstWindow, japanese ? "m_nametag_jpn" : "m_nametag_eng")
                              : nullptr;
  mpObjColorAdjust = mpInstWindow ? getObject<cGUIObjColorAdjust>(mpInstWindow, "ColorAdjust") : nullptr;
  mSeqWithTagHint = getSequenceId(mpInstWindow, "WITH_TAG_HINT");
  mSeqWithTag = getSequenceId(mpInstWindow, "WITH_TAG");
  mSeqExamDefault = getSequenceId(mpInstArrow, "EXAM_DEFAULT");
  mSeqExamFirst = getSequenceId(mpInstArrow, "EXAM_FIRST");
  mSeqExamEnd = getSequenceId(mpInstArrow, "EXAM_END");
}

void uMsgWndGUI::playSequence(cGUIInstAnimation* instance, s32 id) {
  // move() asks for its sequences again and again; the comparison keeps one that is already
  // current from being set anew.
  if (instance && instance->getSequenceId() != id) instance->setSequenceId(id);
}

void uMsgWndGUI::setup() {
  uAppGUI::setup();
  findParts();
  playSequence(mpInstWindow, kSeqPlain);
  playSequence(mpInstTestimony, kSeqTestimonyOff);
  for (cGUIInstAnimation* i : {mpInstWindow, mpInstTestimony, mpInstArrow})
    if (i) i->setColorControl(0);
  applyAlpha();
  if (!mpNameMsg) {
    rGUIMessage* m = loadMessage(NAME_MESSAGES);
    setNameMessage(m);
    // loadMessage() returned one reference and setNameMessage() took a second, so the loader's is
    // given back and the window is left with one.
    if (m && sResource::get()) sResource::get()->releaseResource(m);
  }
  updateScreenLayout();
  playSequence(mpInstArrow, isAutoMark() ? kSeqArrowAuto : kSeqPlain);
}

void uMsgWndGUI::kill() {
  if (uMsgCaptionGUI* c = getCaption()) c->kill();
  mCaption.setUnit(nullptr);
  mpCaption = nullptr;
  uAppGUI::kill();
}

void uMsgWndGUI::applyAlpha() {
  const KxVector4 scale{1.0f, 1.0f, 1.0f, mAlphaScale};
  for (cGUIInstAnimation* i : {mpInstWindow, mpInstTestimony, mpInstArrow})
    if (i) i->setColorScale(scale);
}

// A fade starts from the present alpha, so opening halfway through a fade out turns it round
// without a jump. Fades and shifts share mDispState: starting one ends the other where it stands,
// which callers can avoid by waiting on isBusy().
void uMsgWndGUI::open(bool atOnce) {
  if (atOnce) {
    mDispState = DISP_STEADY;
    mAlphaScale = 1.0f;
  } else {
    mDispState = DISP_FADE_IN;
  }
}

void uMsgWndGUI::close(bool atOnce) {
  if (atOnce) {
    mDispState = DISP_STEADY;
    mAlphaScale = 0.0f;
  } else {
    mDispState = DISP_FADE_OUT;
  }
}

void uMsgWndGUI::shiftOut(s32 captionNo) {
  if (uMsgCaptionGUI* c = getCaption()) c->setCaption(captionNo);
  if (captionNo != CAPTION_IN_PLACE) mDispState = DISP_SHIFT_OUT;
}

s32 uMsgWndGUI::getPlateSequence() const {
  // The hint outranks the name tag. Tags 8, 10 and 11 get the plain plate, 10 being NAME_TAG_NONE.
  if (nScriptScenario::getConsultHintState() == 1) return mSeqWithTagHint;
  if (mNameTagID == 8 || mNameTagID == 10 || mNameTagID == 11) return kSeqPlain;
  return mSeqWithTag;
}

void uMsgWndGUI::updatePlateSequence() { playSequence(mpInstWindow, getPlateSequence()); }

void uMsgWndGUI::showNameText() {
  if (!mpObjNameTag) return;
  const char* text = mpNameMsg ? mpNameMsg->getMessage(s32(mNameTagID)) : "";
  if (mNameTagID < 0x80000000u && text && text[0])
    mpObjNameTag->setMessage(text, u32(std::strlen(text)));
  else
    mpObjNameTag->clearMessage();
}

void uMsgWndGUI::setNameTag(u32 id) {
  mNameTagID = id;
  showNameText();
}

void uMsgWndGUI::setTestimonyMark(bool on) {
  mTestimonyMark = on;
  if (!mpInstTestimony) return;
  if (!on) {
    playSequence(mpInstTestimony, kSeqTestimonyOff);
    return;
  }
  const s32 n = nScriptScenario::getStatementCount();
  // Counts up to 2 share 1000003, 5 gives 1000006, and from 10 on the id stays at 1000011.
  const s32 id = n <= 1 ? 1000003 : 1000001 + (n > 10 ? 10 : n);
  playSequence(mpInstTestimony, id);
  mpInstTestimony->setPlay(true);
  // The statement position serves directly as the frame, set after the sequence it belongs to. It
  // is read at this call alone, so the mark follows a new statement when the method is called
  // again.
  mpInstTestimony->setFrame(true, f32(nScriptScenario::getStatementPos()));
}

f32 uMsgWndGUI::getColorAdjustValue() const {
  return mpObjColorAdjust ? mpObjColorAdjust->getColorScaleForProperty().x : 0.0f;
}

void uMsgWndGUI::setDim(bool on) {
  if (on == mDimmed) return;  // a second dim would save the dimmed values
  mDimmed = on;
  if (on) {
    // The values are saved before they are scaled. Alpha is left out of the dimming, so white at
    // alpha 0.5 becomes 0.21, 0.21, 0.21, 0.5.
    if (mpInstWindow) mDimPlate = mpInstWindow->getColorScaleForProperty();
    if (mpInstArrow) mDimArrow = mpInstArrow->getColorScaleForProperty();
    mDimTestimonyVisible = mpInstTestimony && mpInstTestimony->isVisible();
    auto dim = [](KxVector4 c) { return KxVector4{c.x * DIM_SCALE, c.y * DIM_SCALE, c.z * DIM_SCALE, c.w}; };
    if (mpInstWindow) mpInstWindow->setColorScale(dim(mDimPlate));
    if (mpInstArrow) mpInstArrow->setColorScale(dim(mDimArrow));
    if (mpInstTestimony) mpInstTestimony->setVisible(false);
  } else {
    if (mpInstWindow) mpInstWindow->setColorScale(mDimPlate);
    if (mpInstArrow) mpInstArrow->setColorScale(mDimArrow);
    if (mpInstTestimony) mpInstTestimony->setVisible(mDimTestimonyVisible);
  }
}

s32 uMsgWndGUI::getLayoutOffset() { return nScriptScenario::getDisplayLayout() == 4 ? -16 : 0; }

bool uMsgWndGUI::isAutoMark() {
  sAppUnit* units = sAppUnit::get();
  if (units && units->isExistSubPanelCtrlGUI()) {
    const uSubPanelPageClearGUI* panel = units->getSubPanelCtrlGUI()->getPageClearGUI();
    if (panel && panel->mState == uSubPanelPageClearGUI::STATE_AUTO_MARK) return true;
  }
  const uMsgInput* input = nScriptScenario::getMsgInput();
  return sysFlag(uMsgInput::SYS_FLAG_AUTO) && input && (input->mInput & uMsgInput::INPUT_TOUCH_LONG);
}

void uMsgWndGUI::move() {
  if (backlogOpen()) return;
  uAppGUI::move();
  const f32 dt = getDeltaTime();
  switch (mDispState) {
    case DISP_START:
      mDispState = DISP_STEADY;
      break;
    case DISP_FADE_IN:
      // At a delta of 1 the fade from 0 reaches 1.0 on the fourth step; the fifth passes it,
      // clamps and ends the state.
      mAlphaScale += dt * 0.25f;
      if (mAlphaScale > 1.0f) {
        mAlphaScale = 1.0f;
        mDispState = DISP_STEADY;
      }
      break;
    case DISP_FADE_OUT:
      mAlphaScale -= dt * 0.25f;
      if (mAlphaScale < 0.0f) {
        mAlphaScale = 0.0f;
        mDispState = DISP_STEADY;
      }
      break;
    case DISP_SHIFT_OUT:
      // At a delta of 1 this runs -21, -42, -63 and then -84, which is clamped to -64.
      mBasePos.y -= 21.0f * dt;
      if (mBasePos.y <= SHIFT_Y) {
        mBasePos.y = SHIFT_Y;
        mDispState = DISP_STEADY;
      }
      break;
    case DISP_SHIFT_BACK:
      mBasePos.y += 21.0f * dt;
      if (mBasePos.y >= 0.0f) {
        // The caption keeps its message until the window is home; at y 0 its own draw() stops
        // showing it.
        if (uMsgCaptionGUI* c = getCaption()) c->releaseMessage();
        mBasePos.y = 0.0f;
        mDispState = DISP_STEADY;
      }
      break;
    default:
      break;
  }
  // applyAlpha() writes a full white scale and would wipe out the dimmed colours. An alpha changed
  // meanwhile shows up on the first move after the dim ends.
  if (!mDimmed) applyAlpha();
  updatePlateSequence();

  u32 player = 0;
  const bool active = nScriptScenario::getActivePlayerFlag(&player);
  const bool autoMark = isAutoMark();
  mArrowVisible = active && !(player & uScriptPlayer::FLAG_TWO_SPEAKERS) &&
                  ((player & uScriptPlayer::FLAG_OPERABLE) || autoMark) && !(nScriptScenario::getSceFlag2() & 0x1) &&
                  !(nScriptScenario::getSceFlag() & sScenario::SCE_FLAG_TESTIMONY);
  if (mpInstArrow) {
    mpInstArrow->setVisible(mArrowVisible);
    if (mArrowVisible) playSequence(mpInstArrow, autoMark ? kSeqArrowAuto : kSeqPlain);
  }

  const f32 offset = f32(getLayoutOffset());
  KxVector3 quake{0.0f, 0.0f, 0.0f};
  if (const sAppEffect* effect = sAppEffect::get()) quake = effect->mCameraQuakeOffset[0];
  if (mpInstNull) mpInstNull->setPositionY(offset);
  if (mpInstWindow) {
    // Base position and quake are scaled by 1066/400, that is 2.665: a base y of -64 gives
    // -170.56, and -160.56 with the fixed 10, before quake and layout offset.
    mpInstWindow->setPositionX((mBasePos.x + quake.x) * 1066.0f / 400.0f);
    mpInstWindow->setPositionY((mBasePos.y + quake.y) * 1066.0f / 400.0f + 10.0f + offset);
  }
  updateScreenLayout();
}

void uMsgWndGUI::draw(cDraw* draw) {
  if (backlogOpen()) return;
  if (sysFlag(2)) {
    sAppUnit* units = sAppUnit::get();
    if (units && units->isBusyMovieAnime()) return;
  }
  if (mpInstTestimony) {
    const s32 layout = nScriptScenario::getDisplayLayout();
    mpInstTestimony->setPositionY(layout == 2 ? -182.0f : layout == 4 ? -158.0f : -142.0f);
  }
  uAppGUI::draw(draw);
}

// The display state and its values go out together, so a fade or shift caught midway can be
// resumed. The record needs at least 38 writable bytes; offsets 32 to 36 are not touched.
void uMsgWndGUI::saveState(u8* record) const {
  if (!record) return;
  putU32(record + 0, mDispState);
  putF32(record + 4, mAlphaScale);
  const uMsgCaptionGUI* caption = getCaption();
  putU32(record + 8, caption ? u32(caption->getCaption()) : 0u);
  putU32(record + 12, mNameTagID);
  putF32(record + 16, mBasePos.x);
  putF32(record + 20, mBasePos.y);
  putF32(record + 24, mBasePos.z);
  putU32(record + 28, 0);
  record[37] = mTestimonyMark ? 1 : 0;
}

bool uMsgWndGUI::checkState(const u8* record) {
  if (!record) return false;
  if (getU32(record + 0) > DISP_STEADY) return false;
  // A NaN would fail the end comparisons in move() and leave a fade or shift that never finishes.
  for (u32 offset : {4u, 16u, 20u, 24u})
    if (!std::isfinite(getF32(record + offset))) return false;
  return true;
}

bool uMsgWndGUI::restoreState(const u8* record) {
  if (!checkState(record)) return false;
  const u32 disp = getU32(record + 0);
  const f32 alpha = getF32(record + 4);
  const KxVector3 pos{getF32(record + 16), getF32(record + 20), getF32(record + 24)};
  mAlphaScale = alpha;
  mDispState = u8(disp);
  if (uMsgCaptionGUI* c = getCaption()) c->setCaption(s32(getU32(record + 8)));
  mBasePos = pos;
  // The mark takes its sequence and frame from the scenario's statement count and position, so
  // those must already be restored for it to match.
  setTestimonyMark(record[37] != 0);
  mNameTagID = getU32(record + 12);
  updatePlateSequence();
  showNameText();
  return true;
}
