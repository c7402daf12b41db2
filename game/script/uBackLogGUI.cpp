/*
 * Keeps the latest pages of script text in a ring and shows them as a list that can be scrolled.
 * The ring holds only numbers (script type, row, label, page, name tag); buildLog() loads the
 * texts from them and lays the records out with the newest at the bottom. It has to run before
 * open(), which relies on its page count and its test of whether the list fits. While the log is
 * open, move() changes one shared offset, mBasePosY, from which the records, the end marks and the
 * scroll bar are placed. Closing frees the texts but keeps the numbers, and these are also what
 * the save block stores.
 */
#include "game/script/uBackLogGUI.h"

#include <algorithm>
#include <cstring>

#include "engine/core/KxPropertyList.h"
#include "engine/core/sResource.h"
#include "engine/framework/cTouchBuffer.h"
#include "engine/framework/sAppGesture.h"
#include "engine/framework/sAppPad.h"
#include "engine/framework/sMain.h"
#include "engine/gui/cGUIObjMessage.h"
#include "engine/gui/cGUIObjPolygon.h"
#include "engine/gui/rGUIMessage.h"
#include "engine/gui/sGUI.h"
#include "game/court/uSubPanelCtrlGUI.h"
#include "game/framework/sAppUnit.h"
#include "game/script/nScriptScenario.h"
#include "game/script/sScenario.h"
#include "game/script/uMsgWndGUI.h"
#include "game/script/uScriptPlayer.h"

KX_DEFINE_DTI(uBackLogGUI, uAppGUI, 0);
KX_DEFINE_DTI_NAMED(uBackLogGUI::cBackLogInfo, "uBackLogGUI::cBackLogInfo", KxObject, 0);

namespace {

// Takes the pointer by reference and sets it to null, so dropping the same message twice does
// nothing the second time.
void dropMessage(rGUIMessage*& m) {
  if (m && sResource::get()) sResource::get()->releaseResource(m);
  m = nullptr;
}

// Null and empty text both clear the object, so nothing of a former page stays on it.
void setText(cGUIObjMessage* object, const char* text, u32 page) {
  if (!object) return;
  if (text && text[0])
    object->setMessagePage(text, u32(std::strlen(text)), page);
  else
    object->clearMessage();
}

// Writes 4 bytes and moves the caller's pointer on by 4. T therefore has to be a 4-byte type;
// memcpy lets the block have any alignment.
template <class T>
void putArray(u8*& p, const T& v) {
  std::memcpy(p, &v, 4);
  p += 4;
}
template <class T>
T getAt(const u8* block, u32 offset) {
  T v;
  std::memcpy(&v, block + offset, 4);
  return v;
}

}  // namespace

// ------------------------------------------------------------------ records

void uBackLogGUI::cBackLogInfo::registerProperties(KxPropertyList* list) {
  list->addField<KX_PROP_S32>("scriptType", this, &scriptType);
  list->addField<KX_PROP_U32>("index", this, &index);
  list->addField<KX_PROP_U32>("labelNo", this, &labelNo);
  list->addField<KX_PROP_U32>("pageNo", this, &pageNo);
  list->addField<KX_PROP_S32>("nameTag", this, &nameTag);
  list->addField<KX_PROP_F32>("posY", this, &posY);
  // The pointers refer to objects of the running layout, so they are kept out of saving.
  list->addField<KX_PROP_CLASSREF>("pMsgRes", this, &pMsgRes, KX_PROP_NO_SAVE);
  list->addField<KX_PROP_CLASSREF>("pInstSerif", this, &pInstSerif, KX_PROP_NO_SAVE);
  list->addField<KX_PROP_CLASSREF>("pObjBackLog", this, &pObjBackLog, KX_PROP_NO_SAVE);
  list->addField<KX_PROP_CLASSREF>("pObjNameTag", this, &pObjNameTag, KX_PROP_NO_SAVE);
  list->addField<KX_PROP_BOOL>("active", this, &active);
}

// Resets the page's numbers only; the layout pointers found by findParts() stay usable. Tag 10 is
// the same one the placeholder gets.
void uBackLogGUI::cBackLogInfo::clear() {
  scriptType = 0;
  index = labelNo = pageNo = 0;
  nameTag = 10;
}

// ------------------------------------------------------------------ unit

uBackLogGUI::uBackLogGUI() : uAppGUI(LAYOUT_PATH) {}

uBackLogGUI::~uBackLogGUI() {
  // kill() frees the page texts alone, so the name and UI messages are released here.
  releaseTexts();
  dropMessage(mpNameMsg);
  dropMessage(mpUIMsg);
}

void uBackLogGUI::registerProperties(KxPropertyList* list) {
  uAppGUI::registerProperties(list);
  list->addField<KX_PROP_S32>("mState", this, &mState);
  list->addField<KX_PROP_S32>("mScrollState", this, &mScrollState);
  list->addField<KX_PROP_F32>("mSpeedMax", this, &mSpeedMax);
  list->addField<KX_PROP_F32>("mSpeedHightMax", this, &mSpeedHightMax);
  list->addField<KX_PROP_S32>("mLogNext", this, &mLogNext);
  list->addField<KX_PROP_S32>("mLogTop", this, &mLogTop);
  list->addField<KX_PROP_U32>("mLogNum", this, &mLogNum);
  list->addField<KX_PROP_F32>("mBasePosY", this, &mBasePosY);
  list->addField<KX_PROP_F32>("mMaxScrollY", this, &mMaxScrollY);
  list->addField<KX_PROP_F32>("mSpeed", this, &mSpeed);
  list->addField<KX_PROP_F32>("mScrollBarSize", this, &mScrollBarSize);
  list->addField<KX_PROP_F32>("mScrollBarMaxY", this, &mScrollBarMaxY);
  list->addField<KX_PROP_CLASSREF>("mpInstScroll", this, &mpInstScroll, KX_PROP_NO_SAVE);
  list->addField<KX_PROP_CLASSREF>("mpObjScrollBar", this, &mpObjScrollBar, KX_PROP_NO_SAVE);
  list->addField<KX_PROP_CLASSREF>("mpObjScrollBarNew", this, &mpObjScrollBarNew, KX_PROP_NO_SAVE);
  list->addField<KX_PROP_CLASSREF>("mpObjScrollBarOld", this, &mpObjScrollBarOld, KX_PROP_NO_SAVE);
  list->addField<KX_PROP_CLASSREF>("mpInstSerifNew", this, &mpInstSerifNew, KX_PROP_NO_SAVE);
  list->addField<KX_PROP_CLASSREF>("mpInstSerifOld", this, &mpInstSerifOld, KX_PROP_NO_SAVE);
  list->addField<KX_PROP_F32>("mSerifNewY", this, &mSerifNewY);
  list->addField<KX_PROP_F32>("mSerifOldY", this, &mSerifOldY);
  list->addArray<KX_PROP_CLASS>("mBackLogInfo", this, &mBackLogInfo[0], LOG_MAX);
  list->addField<KX_PROP_F32>("mDelayTime", this, &mDelayTime);
}

void uBackLogGUI::playOn(cGUIInstAnimation* instance, s32 id) {
  if (!instance) return;
  instance->setSequenceId(id);
  instance->setPlay(true);
}

// Looks up the layout's parts and makes one record instance for each slot of the ring. Slot 0 uses
// the layout's own record and the others use clones of it. A missing part is reported and left
// null, so the code that uses these pointers tests them.
void uBackLogGUI::findParts() {
  cGUIInstAnimation* root = kxCast<cGUIInstAnimation>(getInstance(7));
  mpInstList = kxCast<cGUIInstAnimation>(getInstance(12));
  cGUIInstAnimation* record = kxCast<cGUIInstAnimation>(getInstance(9));
  if (!root || !mpInstList || !record)
    nativeDebugPrintf(KX_DEBUG_ERROR, "uAppGUI::getInstance() %s is null.\nid=%d\n", "cGUIInstAnimation",
                      !root ? 7 : !mpInstList ? 12 : 9);
  const bool japanese = isJapanese();
  for (u32 i = 0; i < LOG_MAX; ++i) {
    cBackLogInfo& info = mBackLogInfo[i];
    cGUIInstAnimation* inst = record;
    if (i > 0 && record && mpInstList) {
      inst = kxCast<cGUIInstAnimation>(cloneInstance(record));
      // A clone runs only when enabled: the layout's plays enable the template alone.
      if (inst) {
        inst->setEnable(true);
        mpInstList->addChild(inst);
      }
    }
    // Without the list instance, inst still points at the template for i > 0. Storing null then
    // keeps several slots from moving the same instance.
    info.pInstSerif = i == 0 || mpInstList ? inst : nullptr;
    // The layout has separate text objects for Japanese and for the other languages, hence the two
    // ids.
    info.pObjBackLog = inst ? getObject<cGUIObjMessage>(inst, japanese ? 15 : 18) : nullptr;
    info.pObjNameTag = inst ? getObject<cGUIObjMessage>(inst, japanese ? 3 : 17) : nullptr;
  }
  mpInstSerifNew = kxCast<cGUIInstAnimation>(getInstance(11));
  mpInstSerifOld = kxCast<cGUIInstAnimation>(getInstance(13));
  mpInstScroll = kxCast<cGUIInstAnimation>(getInstance(3));
  mpObjScrollBar = mpInstScroll ? getObject<cGUIObjPolygon>(mpInstScroll, 9) : nullptr;
  mpObjScrollBarNew = mpInstScroll ? getObject<cGUIObject>(mpInstScroll, 7) : nullptr;
  mpObjScrollBarOld = mpInstScroll ? getObject<cGUIObject>(mpInstScroll, 8) : nullptr;
  if (mpInstScroll) {
    if (cGUIObject* hidden = getObject<cGUIObject>(mpInstScroll, 10)) hidden->setVisible(false);
  }
  // The bar stays drawn, clear until the list moves; its ends stay hidden.
  if (mpObjScrollBar) {
    mpObjScrollBar->setVertexAlpha(0);
    mpObjScrollBar->setPositionX(-0.5f);
  }
  if (mpObjScrollBarNew) mpObjScrollBarNew->setVisible(false);
  if (mpObjScrollBarOld) mpObjScrollBarOld->setVisible(false);
  // Has to agree with the vertex alpha of 0 set above, since updateScrollBar() goes on from this
  // value.
  mBarAlpha = 0.0f;
}

void uBackLogGUI::setup() {
  uAppGUI::setup();
  setPriority(350);
  findParts();
  // Releases what an earlier setup() loaded before the pointers are overwritten.
  dropMessage(mpNameMsg);
  dropMessage(mpUIMsg);
  mpNameMsg = uMsgWndGUI::loadMessage(isJapanese() ? "msg\\name_jpn" : "msg\\name_eng");
  mpUIMsg = uMsgWndGUI::loadMessage(UI_MESSAGES);
  mState = STATE_CLOSED;
}

void uBackLogGUI::kill() {
  uAppGUI::kill();
  releaseTexts();
}

void uBackLogGUI::releaseTexts() {
  for (cBackLogInfo& info : mBackLogInfo) dropMessage(info.pMsgRes);
}

// ------------------------------------------------------------------ the ring

void uBackLogGUI::addLog(s32 scriptType, s32 index, s32 labelNo, s32 pageNo, s32 nameTag) {
  // An index outside the ring falls back to slot 0, so the write below stays inside the array.
  const s32 slot = mLogNext >= 0 && mLogNext < s32(LOG_MAX) ? mLogNext : 0;
  cBackLogInfo& info = mBackLogInfo[slot];
  info.scriptType = scriptType;
  info.index = u32(index);
  info.labelNo = u32(labelNo);
  info.pageNo = u32(pageNo);
  info.nameTag = nameTag;
  // The newest page; buildLog() and check() walk backwards from here.
  mLogTop = slot;
  // After slot LOG_MAX - 1 comes slot 0. Once the ring is full, the next page therefore replaces
  // the oldest, and the count stays at LOG_MAX.
  mLogNext = (slot + 1) % s32(LOG_MAX);
  if (mLogNum < LOG_MAX) ++mLogNum;
}

// Goes from the script type and row to a script name, from there to a path and a message resource,
// and shows the wanted page of the label's text. False means that the name, the path or the
// resource was not available; the text object is then cleared.
bool uBackLogGUI::loadText(cBackLogInfo& info) {
  dropMessage(info.pMsgRes);
  const char* name = nScriptScenario::getScriptInfo(u32(info.scriptType), info.index);
  char path[sGUI::PATH_SIZE];
  if (!name || !uScriptPlayer::getScriptPath(name, path, sizeof path)) {
    setText(info.pObjBackLog, nullptr, 0);
    return false;
  }
  info.pMsgRes = uScriptPlayer::loadMessage(path);
  if (!info.pMsgRes) {
    setText(info.pObjBackLog, nullptr, 0);
    return false;
  }
  setText(info.pObjBackLog, info.pMsgRes->getMessage(s32(info.labelNo)), info.pageNo);
  return true;
}

// Rebuilds the whole list from the ring, newest page first. Everything is hidden to begin with, so
// slots that hold no page stay out of sight.
void uBackLogGUI::buildLog() {
  for (cBackLogInfo& info : mBackLogInfo) {
    if (info.pInstSerif) info.pInstSerif->setVisible(false);
    info.active = false;
  }
  if (mpInstSerifNew) mpInstSerifNew->setVisible(false);
  if (mpInstSerifOld) mpInstSerifOld->setVisible(false);

  if (mLogNum == 0) {
    // An empty log still shows one record. addLog() raises the count to 1, and closeDown() takes
    // the entry out again so that it does not remain as a page of the story.
    addLog(PLACEHOLDER_TYPE, 0, PLACEHOLDER_LABEL, 0, 10);
    mPlaceholder = true;
  }
  // Up to five pages fit on the screen; such a list does not scroll and uses its own opening and
  // closing sequences.
  const bool fits = mLogNum >= 1 && mLogNum <= 5;
  mOpenFlags = fits ? mOpenFlags | FIT_FLAG : mOpenFlags & ~FIT_FLAG;
  // With 3 pages top is 20 + 3 steps, so the newest record sits at 20 + 2 steps and the oldest at
  // 20. The mark beyond the newest lies at 20 + 4 steps, the one beyond the oldest at 20 - 1 step.
  // A longer list is anchored at 620 at its lower end and runs out of view at the top.
  const f32 top = fits ? 20.0f + RECORD_STEP * f32(mLogNum) : 620.0f;
  mSerifNewY = top + RECORD_STEP;
  if (mpInstSerifNew) {
    mpInstSerifNew->setPositionY(mSerifNewY);
    mpInstSerifNew->setVisible(true);
  }
  f32 y = top - RECORD_STEP;
  bool loading = true;
  s32 slot = mLogTop;
  for (u32 n = 0; n < mLogNum && n < LOG_MAX; ++n) {
    cBackLogInfo& info = mBackLogInfo[slot];
    if (info.pInstSerif) info.pInstSerif->setVisible(true);
    info.active = true;
    // After the first page that cannot be loaded, older pages are not tried.
    if (loading) loading = loadText(info);
    // A negative tag or a missing name resource gives an empty name, which setText() clears.
    const char* name = mpNameMsg && info.nameTag >= 0 ? mpNameMsg->getMessage(info.nameTag) : "";
    setText(info.pObjNameTag, name, 0xFFFFFFFFu);
    playOn(info.pInstSerif, info.nameTag == 10 || info.nameTag == 11 ? 1 : 1000002);
    info.posY = y;
    if (info.pInstSerif) info.pInstSerif->setPositionY(y);
    y -= RECORD_STEP;
    // One page back in time; before slot 0 comes the last slot.
    slot = slot == 0 ? s32(LOG_MAX) - 1 : slot - 1;
  }
  mSerifOldY = y;
  if (mpInstSerifOld) {
    mpInstSerifOld->setPositionY(mSerifOldY);
    mpInstSerifOld->setVisible(true);
  }
  mBasePosY = 0.0f;
  if (!fits) {
    const u32 n = mLogNum;
    // The bar gets shorter for every ten more pages, down to 80. Its length and its travel add up
    // to 592: 12 pages give a bar of 380 and a travel of 212.
    mBarBaseSize = n <= 10 ? 480.0f : n <= 20 ? 380.0f : n <= 30 ? 280.0f : n <= 40 ? 180.0f : 80.0f;
    mScrollBarSize = mBarBaseSize;
    mScrollBarMaxY = 592.0f - mBarBaseSize;
    if (mpObjScrollBar) mpObjScrollBar->setSize(KxFloat2{{18.0f, mBarBaseSize}});
  }
}

// ------------------------------------------------------------------ open and close

void uBackLogGUI::open() {
  // A second call while the log is open must not restart the sequence or the scroll state.
  if (isOpen()) return;
  mOpenFlags |= OPEN_FLAG;
  setDraw(true);
  setMove(true);
  mState = STATE_OPENING;
  mStep = 0;
  nScriptScenario::setBacklogOpen(true);
  bool playing;
  if (isFit()) {
    mMaxScrollY = 0.0f;
    playing = playSequence(3u);
  } else {
    // The oldest of n records rests at 620 - n * RECORD_STEP. Scrolled by this maximum it lands on
    // 20, the same place as the oldest record of a list that fits.
    mMaxScrollY = f32(mLogNum) * RECORD_STEP - 600.0f;
    playing = playSequence(9u);
    // Sets the bar's size and place before the first frame is drawn.
    updateScrollBar(0.0f);
  }
  if (sAppGesture* gesture = sAppGesture::get())
    if (cTouchBuffer* touch = gesture->getTouchBuffer()) touch->mDecaySpeed = 2.0f;
  mDelayTime = 1.0f;
  // A layout without the opening sequence has no event to wait for.
  if (!playing) mState = STATE_OPEN;
}

// Starts the closing sequence; move() calls closeDown() when it has ended. If the sequence cannot
// be played there is no end to wait for, so the log shuts at once.
void uBackLogGUI::close() {
  mState = STATE_CLOSING;
  if (!playSequence(isFit() ? 5u : 7u)) closeDown();
}

void uBackLogGUI::onFlowEvent(s32 flowId, u32 argument) {
  uAppGUI::onFlowEvent(flowId, argument);
  // The state is tested as well, so an event that arrives during closing does not open the log
  // again.
  if ((argument == 4 || argument == 8) && mState == STATE_OPENING) mState = STATE_OPEN;
}

// Ends the display and frees the texts, while the ring keeps its numbers. The list therefore has
// to go through buildLog() before it is opened again.
void uBackLogGUI::closeDown() {
  mOpenFlags &= ~OPEN_FLAG;
  nScriptScenario::setBacklogOpen(false);
  setPlay(false);
  setDraw(false);
  setMove(false);
  releaseTexts();
  playSequence(1u);
  mState = STATE_CLOSED;
  // The placeholder is added only to an empty ring, so the ring goes back to empty.
  if (mPlaceholder) {
    for (cBackLogInfo& info : mBackLogInfo) info.clear();
    mLogNum = 0;
    mLogNext = mLogTop = 0;
    mPlaceholder = false;
  }
}

// ------------------------------------------------------------------ per frame

bool uBackLogGUI::isRecordVisible(u32 slot) const {
  const cBackLogInfo& info = getInfo(slot);
  // posY is the record's place at rest; the shared scroll offset is added to get its place on the
  // screen.
  const f32 y = info.posY + mBasePosY;
  return info.active && y >= VISIBLE_TOP && y <= VISIBLE_BOTTOM;
}

// Moves mBasePosY, where 0 shows the newest pages and mMaxScrollY the oldest. A scroll already
// under way goes first, then the arrows, then the page keys, and touch only when none of these
// acts. A list that fits does not move.
void uBackLogGUI::scroll(f32 dt) {
  sAppUnit* units = sAppUnit::get();
  uSubPanelCtrlGUI* ctrl = units && units->isExistSubPanelCtrlGUI() ? units->getSubPanelCtrlGUI().get() : nullptr;
  if (!ctrl || isFit()) return;
  const bool up = ctrl->mArrowFlag & uSubPanelCtrlGUI::ARROW_UP;
  const bool down = ctrl->mArrowFlag & uSubPanelCtrlGUI::ARROW_DOWN;
  if (mScrollState == SCROLL_LOWER) {
    mBasePosY -= mSpeed * dt;
    // While the arrow is held, the target moves on by one record each time it is reached, so the
    // list runs without a stop. Once the arrow is released, the list snaps to the target and ends
    // level with a record.
    if (mBasePosY <= mScrollTarget) {
      if (down)
        mScrollTarget -= RECORD_STEP;
      else {
        mBasePosY = mScrollTarget;
        mScrollState = SCROLL_IDLE;
      }
    }
    // The end of the list stops the scroll even with the arrow still held.
    if (mBasePosY < 0.0f) {
      mBasePosY = 0.0f;
      mScrollState = SCROLL_IDLE;
    }
    return;
  }
  if (mScrollState == SCROLL_RAISE) {
    mBasePosY += mSpeed * dt;
    if (mBasePosY >= mScrollTarget) {
      if (up)
        mScrollTarget += RECORD_STEP;
      else {
        mBasePosY = mScrollTarget;
        mScrollState = SCROLL_IDLE;
      }
    }
    if (mBasePosY > mMaxScrollY) {
      mBasePosY = mMaxScrollY;
      mScrollState = SCROLL_IDLE;
    }
    return;
  }
  // Only sets up a scroll relative to the present offset; the movement itself begins with the next
  // call, in one of the two branches above.
  auto start = [&](s32 state, f32 step, f32 speed) {
    mScrollState = state;
    mScrollTarget = mBasePosY + step;
    mSpeed = speed;
  };
  if (up) return start(SCROLL_RAISE, RECORD_STEP, mSpeedMax);
  if (down) return start(SCROLL_LOWER, -RECORD_STEP, mSpeedMax);
  if (ctrl->isInputEnable()) {
    sAppPad* pads = kxCast<sAppPad>(sPad::get());
    if (pads) {
      const sAppPad::cPad& pad = pads->getTable(0);
      // A page key moves three records at once, at the higher speed.
      for (u32 key : PAGE_KEY_LOWER)
        if (pad.isTrigger(key)) return start(SCROLL_LOWER, -3.0f * RECORD_STEP, mSpeedHightMax);
      for (u32 key : PAGE_KEY_RAISE)
        if (pad.isTrigger(key)) return start(SCROLL_RAISE, 3.0f * RECORD_STEP, mSpeedHightMax);
    }
  }
  sAppGesture* gesture = sAppGesture::get();
  cTouchBuffer* touch = gesture ? gesture->getTouchBuffer() : nullptr;
  if (!touch) return;
  const bool touched = touch->mOn != 0;
  // A finger moves the list directly; after release the buffer's average movement carries it on.
  mBasePosY += touched ? touch->mFrameMove.y : touch->mAverageMove.y;
  if (mBasePosY < -OVERSCROLL_MAX || mBasePosY > mMaxScrollY + OVERSCROLL_MAX) {
    // Clearing the buffer along with the clamp keeps the remaining movement from pushing against
    // the limit in later frames.
    mBasePosY = std::clamp(mBasePosY, -OVERSCROLL_MAX, mMaxScrollY + OVERSCROLL_MAX);
    touch->clearMoveBuffer();
  }
  // With no movement left and dt 1, an offset of -25 goes to -15, -5 and 0; min and max stop it
  // from crossing the edge.
  if (!touched) {
    // An overscroll springs back.
    if (mBasePosY < 0.0f)
      mBasePosY = std::min(0.0f, mBasePosY + 10.0f * dt);
    else if (mBasePosY > mMaxScrollY)
      mBasePosY = std::max(mMaxScrollY, mBasePosY - 10.0f * dt);
  }
}

// Derives the bar's length, place and opacity from the scroll offset. It works from the values of
// buildLog() and open(), so both come first.
void uBackLogGUI::updateScrollBar(f32 dt) {
  const f32 m = mMaxScrollY, b = mScrollBarMaxY;
  // Also keeps the divisions by m below from dividing by zero.
  if (m <= 0.0f) return;
  // Past either end the bar shrinks in proportion: with a travel of 212, a range of 1000 and an
  // offset of -50, a bar of 380 loses 10.6.
  f32 size = mBarBaseSize;
  if (mBasePosY < 0.0f)
    size += mBasePosY * b / m;
  else if (mBasePosY > m)
    size -= (mBasePosY - m) * b / m;
  mBarSize = size;
  // With a bar of 380 and a travel of 212 this runs from -192 at the newest page to -404 at the
  // oldest. Half the length is included, so the place follows when the bar shrinks.
  mBarY = -2.0f - (b / m * std::max(mBasePosY, 0.0f) + size / 2.0f);
  const bool overscrolled = mBasePosY < 0.0f || mBasePosY > m;
  if (mBarY != mLastBarY || overscrolled) {
    mBarTimer = 0.0f;
    // A hidden bar comes back in two calls, first at 128 and then at 255.
    mBarAlpha = mBarAlpha >= 127.0f ? 255.0f : std::max(mBarAlpha, 128.0f);
  } else {
    const sMain* main = sMain::get();
    // The fallback of 30 avoids a division by zero when there is no frame rate.
    const f32 fps = main && main->getFps() > 0.0f ? main->getFps() : 30.0f;
    // dt counts frames, so the division gives seconds. After half a second at rest, the bar loses
    // 16 per call and is gone from 255 after 16 calls.
    mBarTimer = std::min(1.0f, mBarTimer + dt / fps);
    if (mBarTimer >= 0.5f) mBarAlpha = std::max(0.0f, mBarAlpha - 16.0f);
  }
  mLastBarY = mBarY;
  if (mpObjScrollBar) {
    mpObjScrollBar->setSize(KxFloat2{{18.0f, size}});
    mpObjScrollBar->setPositionY(mBarY);
    mpObjScrollBar->setVertexAlpha(u8(std::clamp(mBarAlpha, 0.0f, 255.0f)));
  }
}

// Adds the offset to the resting places without changing them, so nothing builds up from frame to
// frame.
void uBackLogGUI::place() {
  if (mpInstSerifNew) mpInstSerifNew->setPositionY(mSerifNewY + mBasePosY);
  if (mpInstSerifOld) mpInstSerifOld->setPositionY(mSerifOldY + mBasePosY);
  for (u32 i = 0; i < LOG_MAX; ++i) {
    cBackLogInfo& info = mBackLogInfo[i];
    if (!info.pInstSerif) continue;
    info.pInstSerif->setPositionY(info.posY + mBasePosY);
    // Inactive records are skipped and stay hidden, as buildLog() left them.
    if (info.active) info.pInstSerif->setVisible(isRecordVisible(i));
  }
}

void uBackLogGUI::move() {
  uAppGUI::move();
  if (!isOpen()) return;
  const f32 dt = getDeltaTime();
  // Nothing may be placed after closeDown(), which has hidden the log and freed its texts, so the
  // frame ends here.
  if (mState == STATE_CLOSING && isSequenceEnd()) {
    closeDown();
    return;
  }
  if (mState == STATE_OPEN) {
    // The first open frame only resets the scroll; input is read from the next frame on.
    if (mStep == 0) {
      mScrollState = SCROLL_IDLE;
      mBasePosY = mScrollTarget = 0.0f;
      mSpeed = 24.0f;
      mStep = 1;
    } else if (mStep == 1) {
      scroll(dt);
    } else if (mStep == 2) {
      const bool ended = (!mpInstSerifNew || mpInstSerifNew->isAnimationEnd()) &&
                         (!mpInstSerifOld || mpInstSerifOld->isAnimationEnd());
      if (ended) {
        mSpeed = 0.0f;
        for (cBackLogInfo& info : mBackLogInfo) playOn(info.pInstSerif, 1);
        playOn(mpInstSerifNew, 1);
        playOn(mpInstSerifOld, 1);
        mStep = 1;
      }
    }
  }
  // Also runs during the opening and closing sequences, when scroll() is not called, so the
  // records stay in place.
  place();
  updateScrollBar(dt);
}

void uBackLogGUI::draw(cDraw* draw) {
  if (isOpen()) uAppGUI::draw(draw);
}

// ------------------------------------------------------------------ save block

void uBackLogGUI::save(u8* block) const {
  if (!block) return;
  u8* p = block;
  // Five arrays of LOG_MAX values come first, one for each number of a record, then the three ring
  // values: 5 * LOG_MAX * 4 + 12 bytes in all. check() and restore() read by these offsets, so the
  // order must stay the same in all three.
  for (const cBackLogInfo& i : mBackLogInfo) putArray(p, i.scriptType);
  for (const cBackLogInfo& i : mBackLogInfo) putArray(p, i.index);
  for (const cBackLogInfo& i : mBackLogInfo) putArray(p, i.labelNo);
  for (const cBackLogInfo& i : mBackLogInfo) putArray(p, i.pageNo);
  for (const cBackLogInfo& i : mBackLogInfo) putArray(p, i.nameTag);
  putArray(p, mLogNext);
  putArray(p, mLogTop);
  putArray(p, mLogNum);
}

// Tests a block without changing the log. Only the pages in use are looked at, from the newest
// backwards, the way buildLog() will walk them.
bool uBackLogGUI::check(const u8* block) {
  if (!block) return false;
  constexpr u32 kArray = LOG_MAX * 4;
  const s32 next = getAt<s32>(block, 5 * kArray);
  const s32 top = getAt<s32>(block, 5 * kArray + 4);
  const u32 num = getAt<u32>(block, 5 * kArray + 8);
  // Comes before the walk, because the top slot is used as an offset into the block and the count
  // limits the loop.
  if (next < 0 || next >= s32(LOG_MAX) || top < 0 || top >= s32(LOG_MAX) || num > LOG_MAX) return false;
  const sScenario* scenario = sScenario::get();
  s32 slot = top;
  for (u32 n = 0; n < num; ++n) {
    const s32 type = getAt<s32>(block, u32(slot) * 4);
    const u32 index = getAt<u32>(block, kArray + u32(slot) * 4);
    if (type < 0 || type >= s32(cScenarioParam::SCRIPT_TYPE_NUM)) return false;
    // A row the loaded table holds: a page past a shorter table has no text,
    // and the list would show none for it and every older page. Row 0 of the
    // system type is the log's own (the placeholder, a choice without an
    // index), written whatever the table holds.
    const bool own = type == PLACEHOLDER_TYPE && index == 0;
    // The type is known to be in range here, so the cast is sound. When there is no scenario, the
    // row test is left out.
    if (scenario && !own && index >= scenario->getParam().getReadableRowNum(u32(type))) return false;
    slot = slot == 0 ? s32(LOG_MAX) - 1 : slot - 1;
  }
  return true;
}

bool uBackLogGUI::restore(const u8* block) {
  // The whole block is checked before anything is written, so a refused one leaves the present log
  // as it was.
  if (!check(block)) return false;
  constexpr u32 kArray = LOG_MAX * 4;
  const s32 next = getAt<s32>(block, 5 * kArray);
  const s32 top = getAt<s32>(block, 5 * kArray + 4);
  const u32 num = getAt<u32>(block, 5 * kArray + 8);
  // Copies every slot, used or not. Only numbers are set; the texts follow when buildLog() next
  // runs.
  for (u32 i = 0; i < LOG_MAX; ++i) {
    cBackLogInfo& info = mBackLogInfo[i];
    info.scriptType = getAt<s32>(block, i * 4);
    info.index = getAt<u32>(block, kArray + i * 4);
    info.labelNo = getAt<u32>(block, 2 * kArray + i * 4);
    info.pageNo = getAt<u32>(block, 3 * kArray + i * 4);
    info.nameTag = getAt<s32>(block, 4 * kArray + i * 4);
  }
  mLogNext = next;
  mLogTop = top;
  mLogNum = num;
  return true;
}
