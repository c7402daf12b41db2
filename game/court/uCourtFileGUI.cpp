/*
 * Drives the court file: the evidence, profile and memo lists, their pages, the detail views, and
 * the displays for added and replaced evidence. setup creates the child units, reached afterwards
 * through references that may be empty. moveSecond is the state machine of the frame: browsing
 * input picks a state, and the states wait for the units, the sound or the movie before they go
 * on. The current list lives in uBase, the items in sScenario, and mSelectItem and mPage index
 * them, so the base's list must be set before an item is selected.
 */
#include "game/court/uCourtFileGUI.h"

#include <algorithm>
#include <cmath>

#include "engine/core/KxDebugReport.h"
#include "engine/core/KxPropertyList.h"
#include "engine/framework/cTouchBuffer.h"
#include "engine/framework/sAppGesture.h"
#include "engine/framework/sAppPad.h"
#include "engine/framework/sAppTouch.h"
#include "engine/gui/rGUIMessage.h"
#include "engine/gui/sGUI.h"
#include "game/court/cCourtItemTable.h"
#include "game/court/uCourtFileGUIBase.h"
#include "game/court/uCourtFileGUIObject.h"
#include "game/court/uCourtFileGUIPlate.h"
#include "game/court/uCourtFileGUIThumbnail.h"
#include "game/court/uCourtFileGUIThumbnailSub.h"
#include "game/court/uPageNoGUI.h"
#include "game/court/uSubPanelButtonGUI.h"
#include "game/court/uSubPanelCtrlGUI.h"
#include "game/framework/cSaveBlock.h"
#include "game/framework/sAppFade.h"
#include "game/framework/sAppFlag.h"
#include "game/framework/sAppSound.h"
#include "game/framework/sAppUnit.h"
#include "game/framework/sMobileSkeletonMain.h"
#include "game/framework/uFader.h"
#include "game/framework/uTopViewGUI.h"
#include "game/investigation/uTextcutGUIImpl.h"
#include "game/script/sScenario.h"
#include "game/script/uEventcutGUI.h"
#include "game/script/uTextcutGUI.h"

KX_DEFINE_DTI(uCourtFileGUI, uAppGUI, 0);

// The order here is the order of mpMsg, which setup fills and kill releases index by index.
const char* const uCourtFileGUI::MESSAGE_PATH[MESSAGE_NUM] = {
    "msg\\UI_jpn",
    "msg\\evidence_name_00_jpn",
    "msg\\evidence_name_05_jpn",
    "msg\\evidence_name_09_jpn",
    "msg\\evidence_name_10_jpn",
    "msg\\evidence_caption_00_jpn",
    "msg\\evidence_caption_05_jpn",
    "msg\\evidence_caption_09_jpn",
    "msg\\evidence_caption_10_jpn",
    "msg\\cast_name_00_jpn",
    "msg\\cast_name_05_jpn",
    "msg\\cast_name_09_jpn",
    "msg\\cast_name_10_jpn",
    "msg\\cast_caption_00_jpn",
    "msg\\cast_caption_05_jpn",
    "msg\\cast_caption_09_jpn",
    "msg\\cast_caption_10_jpn",
    "msg\\cast_age_00_jpn",
    "msg\\cast_age_05_jpn",
    "msg\\cast_age_09_jpn",
    "msg\\cast_age_10_jpn",
    "msg\\iOS_UI_jpn",
};

namespace {

constexpr u32 PAD_TOUCH = 14, PAD_TAB_PREV = 6, PAD_TAB_NEXT = 7, PAD_SUMMARY = 2, PAD_UP = 10, PAD_DOWN = 12;
constexpr u32 SYSTEM_FLAG_NO_MOVIE_A = 39, SYSTEM_FLAG_NO_MOVIE_B = 40;
// Bits 0-59 of the controller's two event words.
constexpr u32 EVENT_WORD1_MASK = 0x0fffffffu;

void playSe(s32 number) {
  if (sAppSound* sound = sAppSound::get()) sound->playSe(0, number);
}

uSubPanelCtrlGUI* controller() {
  sAppUnit* units = sAppUnit::get();
  return units ? units->getSubPanelCtrlGUI().get() : nullptr;
}

const sAppPad::cPad* firstPad() { return sAppPad::getPlayerTable(); }

// The gesture system's live buffer, which the memo's scrolling reads.
cTouchBuffer* gestureTouch() {
  sAppGesture* gesture = sAppGesture::get();
  return gesture ? gesture->getTouchBuffer() : nullptr;
}

uPageNoGUI* pageNo() {
  uSubPanelCtrlGUI* c = controller();
  return c ? c->getPageNoGUI() : nullptr;
}

// The bar's back button (command button kind 4).
cSubPanelButton* backButton() {
  uSubPanelCtrlGUI* c = controller();
  uSubPanelButtonGUI* bar = c ? c->getButtonGUI() : nullptr;
  return bar ? bar->getButton(4) : nullptr;
}

// A sub number of 0 means there is a single summary, and then the page counter is not opened.
bool hasSecondSummary() {
  const sScenario* s = sScenario::get();
  return s && s->mMemoSubNo != 0;
}

bool padTrigger(u32 button) {
  const sAppPad::cPad* pad = firstPad();
  return pad && pad->isTrigger(button);
}

// The remainder keeps the sign of its left side, so pages is added before the second one: of 3
// pages, page -1 gives -1 + 3 = 2 and page 3 gives 0.
s32 wrapPage(s32 page, s32 pages) {
  if (pages <= 0) return 0;
  return ((page % pages) + pages) % pages;
}

// Covers 60 percent of the remaining way per unit of dt: from 0 towards 100 with dt 1 it goes to
// 60, then 84. The snap within 1 makes the position equal the target exactly, which
// updatePageSlide tests for.
void toward(f32& position, f32 target, f32 dt) {
  position += (position - target) * dt * -0.6f;
  if (std::fabs(position - target) < 1.0f) position = target;
}

}  // namespace

uCourtFileGUI::uCourtFileGUI() { setState(STATE_CREATED); }

uCourtFileGUI::uBase* uCourtFileGUI::getBase() const { return mpBase.get(); }
uCourtFileGUI::uUnder* uCourtFileGUI::getUnder() const { return mpUnder.get(); }
uCourtFileGUI::uPlate* uCourtFileGUI::getPlate() const { return mpPlate.get(); }
uCourtFileGUI::uObject* uCourtFileGUI::getObject() const { return mpObject.get(); }
uCourtFileGUI::uThumbnail* uCourtFileGUI::getThumbnail(s32 i) const {
  return i >= 0 && i < THUMBNAIL_NUM ? mpThumbnail[i].get() : nullptr;
}
uCourtFileGUI::uThumbnailSub* uCourtFileGUI::getThumbnailSub(s32 i) const {
  return i >= 0 && i < THUMBNAIL_SUB_NUM ? mpThumbnailSub[i].get() : nullptr;
}

void uCourtFileGUI::registerProperties(KxPropertyList* list) {
  // The index is exposed as unsigned, so the value for no selection, -1, reads as 4294967295 here.
  list->addField<KX_PROP_U32>("mSelectItem", this, reinterpret_cast<u32*>(&mSelectItem));
  list->addField<KX_PROP_BOOL>("mIsSelectIOS", this, &mIsSelectIOS);
  uAppGUI::registerProperties(list);
}

void uCourtFileGUI::setup() {
  uAppGUI::setup();
  for (s32 i = 0; i < MESSAGE_NUM; ++i) mpMsg[i] = requestMessage(MESSAGE_PATH[i]);
  sAppUnit* units = sAppUnit::get();
  if (units) {
    // Yields the unit only when the manager took it, so the reference of a refused unit stays
    // empty and the getters return null for it.
    auto add = [&](cUnit* unit, u32 line) { return units->addUnit(unit, line, 0) ? unit : nullptr; };
    auto* plate = new uPlate;
    plate->setOwner(this);
    if (add(plate, sAppUnit::LINE_GUI_00)) mpPlate.setUnit(plate);
    auto* base = new uBase;
    base->setOwner(this);
    if (add(base, sAppUnit::LINE_GUI_01)) mpBase.setUnit(base);
    auto* object = new uObject;
    object->setOwner(this);
    if (add(object, sAppUnit::LINE_GUI_01)) mpObject.setUnit(object);
    auto* under = new uUnder;
    under->setOwner(this);
    if (add(under, sAppUnit::LINE_GUI_01)) mpUnder.setUnit(under);
    for (s32 i = 0; i < THUMBNAIL_NUM; ++i) {
      // Thumbnail 0 is the large picture and the rest are the slots of a page, so slot k is
      // thumbnail k + 1 all through this class, while THUMB_X is indexed by the slot itself.
      auto* t = i == 0 ? new uThumbnail(this, plate, 0, 0, LARGE_X, LARGE_Y, 0)
                       : new uThumbnail(this, plate, 0, 1, THUMB_X[i - 1], THUMB_Y, u32(i));
      if (add(t, sAppUnit::LINE_GUI_01)) mpThumbnail[i].setUnit(t);
    }
    // This second row carries the incoming page while a page is dragged or slides. It stays hidden
    // otherwise.
    for (s32 k = 0; k < THUMBNAIL_SUB_NUM; ++k) {
      auto* t = new uThumbnailSub(this, THUMB_X[0] + 136.0f * f32(k), THUMB_Y, u32(k));
      t->setShown(false);
      if (add(t, sAppUnit::LINE_GUI_01)) mpThumbnailSub[k].setUnit(t);
    }
    if (!units->isExistEventcutGUI()) units->createEventcutGUI();
    if (!units->isExistTextcutGUI()) units->createTextcutGUI();
  }
  uEventcutGUI::loadParam(mEventcutParam);
  showAll(false);
  setState(STATE_CREATED);
}

void uCourtFileGUI::kill() {
  if (sAppUnit* units = sAppUnit::get()) units->deleteMovieAnime();
  // The reference is emptied along with the kill, so a getter called later gives null and not a
  // unit that is ending.
  auto end = [](auto& ref) {
    if (cUnit* u = ref.get()) u->kill();
    ref.setUnit(nullptr);
  };
  for (auto& t : mpThumbnail) end(t);
  for (auto& t : mpThumbnailSub) end(t);
  end(mpObject);
  end(mpPlate);
  end(mpBase);
  end(mpUnder);
  for (rGUIMessage*& m : mpMsg) releaseMessage(m);
  uAppGUI::kill();
}

void uCourtFileGUI::moveThird() {
  uAppGUI::moveThird();
  const uBase* base = getBase();
  // The object's mode is touched only when the base's list differs from the one last handled,
  // which also catches a list changed by some other path than open.
  if (!base || base->getList() == mObjectList) return;
  if (uObject* object = getObject()) object->setMode(base->getList() == LIST_MEMO ? 1 : 0);
  mObjectList = base->getList();
}

void uCourtFileGUI::showAll(bool on) {
  for (cUnit* u : {static_cast<cUnit*>(getBase()), static_cast<cUnit*>(getPlate()),
                   static_cast<cUnit*>(getObject()), static_cast<cUnit*>(getUnder())})
    if (u) u->setShown(on);
  for (auto& t : mpThumbnail)
    if (t) t->setShown(on);
  for (auto& t : mpThumbnailSub)
    if (t) t->setShown(on);
}

// ---- queries ----

s32 uCourtFileGUI::getMode() const {
  const uBase* base = getBase();
  return base ? base->getMode() : 0;
}

s32 uCourtFileGUI::getList() const {
  const uBase* base = getBase();
  return base ? base->getList() : 0;
}

s32 uCourtFileGUI::getItemNum() const {
  const sScenario* s = sScenario::get();
  if (!getBase() || !s) return 0;
  switch (getList()) {
    case LIST_EVIDENCE: return s32(s->getEvidenceNum());
    case LIST_PROFILE: return s32(s->getProfileNum());
    default: return 0;
  }
}

// Gives -1 for a negative index, an index past the held list, the memo list or a missing scenario.
// Callers test for that before they ask for a picture.
s32 uCourtFileGUI::getItemId(s32 list, s32 index) const {
  const sScenario* s = sScenario::get();
  if (!s || index < 0) return -1;
  if (list == LIST_EVIDENCE) return u32(index) < s->getEvidenceNum() ? s32(s->getEvidence(u32(index))) : -1;
  if (list == LIST_PROFILE) return u32(index) < s->getProfileNum() ? s32(s->getProfile(u32(index))) : -1;
  return -1;
}

u64 uCourtFileGUI::getSelectInfo() const {
  if (getBase() && getList() == LIST_MEMO) return 0;
  // The kind sits in the low half and the id in the high half: kind 1 with id 5 gives
  // 0x0000000500000001. The step through u32 keeps a negative kind from spreading its sign into
  // the id.
  return u64(u32(mSelectKind)) | (u64(u32(mSelectId)) << 32);
}

bool uCourtFileGUI::isBusy() const {
  if (const uBase* p = getBase(); p && p->isBusy()) return true;
  if (const uPlate* p = getPlate(); p && p->isBusy()) return true;
  if (const uObject* p = getObject(); p && p->isBusy()) return true;
  if (const uUnder* p = getUnder(); p && p->isBusy()) return true;
  return false;
}

bool uCourtFileGUI::isPageAnime() const {
  const u32 state = getState();
  if (state == STATE_PAGE_PREV || state == STATE_PAGE_NEXT) return true;
  const uObject* object = getObject();
  return object && object->isBusy();
}

bool uCourtFileGUI::updateLowLayout() {
  const uSubPanelCtrlGUI* ctrl = controller();
  const sScenario* s = sScenario::get();
  const s32 state = ctrl ? ctrl->getState() : 0;
  // Without a controller the state counts as 0, so then only the scenario's mode can ask for the
  // low layout.
  mIsLowLayout = state == 3 || state == 8 || (s && s->mSceMode == 1);
  return mIsLowLayout;
}

// Only the first detail word decides. A value of 0 means no detail, and a leading movie counts as
// none while either of the two system flags is on, even if other words follow it.
bool uCourtFileGUI::hasDetail(s32 evidenceId) const {
  const nCourtItem::EvidenceRow& row = nCourtItem::evidence(evidenceId);
  if (row.detail[0] == 0) return false;
  if (nCourtItem::detailKind(row.detail[0]) == nCourtItem::DETAIL_MOVIE &&
      (sAppFlag::isSystemFlag(SYSTEM_FLAG_NO_MOVIE_A) || sAppFlag::isSystemFlag(SYSTEM_FLAG_NO_MOVIE_B)))
    return false;
  return true;
}

// Going from off to on brings back what open hides in modes 2 and 4: the caption, the plate's
// detail part and the large picture. Switching off only clears the flag and leaves the display as
// it is.
void uCourtFileGUI::setSelectIOS(bool on) {
  if (on && !mIsSelectIOS) {
    if (uBase* base = getBase()) base->setCaption(0);
    if (uPlate* plate = getPlate()) plate->setDetailVisible(true);
    if (uThumbnail* large = getThumbnail(0)) large->setVisible(true);
  }
  mIsSelectIOS = on;
}

// ---- open, lists and items ----

void uCourtFileGUI::placeThumbnails(bool low) {
  for (s32 i = 1; i < THUMBNAIL_NUM; ++i)
    if (uThumbnail* t = getThumbnail(i)) t->setPosition(THUMB_X[i - 1], low ? THUMB_Y_LOW : THUMB_Y);
  if (uThumbnail* t = getThumbnail(0)) t->setPosition(LARGE_X, low ? LARGE_Y_LOW : LARGE_Y);
}

void uCourtFileGUI::open(s32 mode, s32 list, s32 item, bool keep) {
  uBase* base = getBase();
  if (!base) return;
  // Saves and scripts reach here: a mode or list off the tables opens the court view.
  if (mode < 0 || mode >= OPEN_MODE_NUM) mode = 1;
  if (list < 0 || list >= LIST_NUM) list = LIST_EVIDENCE;
  showAll(true);
  for (auto& t : mpThumbnailSub)
    if (t) t->setShown(false);
  // The mode and the list go into the base first, because getMode, getList and getItemNum all read
  // from it, and selectItem below relies on them.
  base->setMode(mode);
  selectList(list, false);
  // Modes 2 and 4 open with nothing picked unless keep preserves the flag as the caller set it.
  // The item is still recorded as selected, but it gets no cursor, no large picture and no text on
  // the plate.
  const bool present = mode == 2 || mode == 4;
  if (!present) mIsSelectIOS = true;
  else if (!keep) mIsSelectIOS = false;
  // selectList has already selected item 0 by now. This second call moves to the requested item
  // with the flag settled, and an empty list turns the flag off again.
  selectItem(item);
  mObjectList = list;
  const bool manyPages = getPageNum() > 1;
  if (uObject* object = getObject()) {
    object->setMode(list == LIST_MEMO ? 1 : 0);
    object->request(1);
    object->setArrowEnable(0, manyPages);
    object->setArrowEnable(1, manyPages);
  }
  if (uPlate* plate = getPlate()) {
    if (list == LIST_EVIDENCE) plate->setEvidence(getItemId(list, mSelectItem), hasDetail(getItemId(list, mSelectItem)), true);
    else if (list == LIST_PROFILE) plate->setProfileInfo(false, true);
    plate->open();
  }
  base->open(0);
  if (uUnder* under = getUnder()) under->open(mode == 4 ? 3 : 0);
  const bool low = updateLowLayout();
  for (s32 i = 0; i < THUMBNAIL_NUM; ++i) {
    uThumbnail* t = getThumbnail(i);
    if (!t) continue;
    // Compares the slot of the thumbnail with the slot of the item: item 2 * PAGE_ITEMS + 3 lies
    // on page 2 in slot 3, so thumbnail 4 gets the selected look.
    const bool selected = i > 0 && mSelectItem >= 0 && i - 1 == mSelectItem - mPage * PAGE_ITEMS &&
                          !(present && !mIsSelectIOS);
    // A memo list keeps its thumbnails off.
    if (list != LIST_MEMO) t->setSelectLook(selected, false);
  }
  placeThumbnails(low);
  if (uObject* object = getObject()) object->setPage(mPage);
  if (present && !mIsSelectIOS) {
    base->setCaption(list == LIST_PROFILE ? 3 : 2);
    if (uPlate* plate = getPlate()) plate->setDetailVisible(false);
    if (uThumbnail* large = getThumbnail(0)) large->setVisible(false);
  }
  setState(STATE_OPENING);
}

void uCourtFileGUI::selectList(s32 list, bool sound) {
  uBase* base = getBase();
  if (!base || list < 0 || list >= LIST_NUM) return;
  uPlate* plate = getPlate();
  uObject* object = getObject();
  if (list == LIST_MEMO) {
    if (plate) plate->setShown(false);
    if (object) {
      object->setArrowEnable(0, false);
      object->setArrowEnable(1, false);
    }
    for (auto& t : mpThumbnail)
      if (t) {
        t->setDraw(false);
        t->hide();
      }
    if (object) object->showMemo();
    if (cTouchBuffer* g = gestureTouch()) g->mDecaySpeed = 4.0f;
  } else {
    if (plate) plate->setListLabels(list, true);
    for (auto& t : mpThumbnail)
      if (t) {
        t->setDraw(true);
        t->setLayout(list);
      }
  }
  // Must come before selectItem below, which would otherwise count and load the items of the
  // previous list.
  base->setList(list);
  if (sound) playSe(0);
  // Clearing the page as well makes selectItem see a page change, so the pictures are loaded anew
  // even when both lists stand on page 0.
  mSelectItem = -1;
  mPage = -1;
  selectItem(0);
  mDragReady = false;
  mSlideDir = 0;
}

// With PAGE_ITEMS + 2 items, page 0 gives PAGE_ITEMS, page 1 gives 2 and page 2 gives 0. A
// negative page, as set while nothing is selected, also gives 0.
s32 uCourtFileGUI::pageItemCount(s32 page) const {
  if (page < 0) return 0;
  const s32 rest = getItemNum() - page * PAGE_ITEMS;
  return rest < 0 ? 0 : rest > PAGE_ITEMS ? PAGE_ITEMS : rest;
}

// For the incoming row this sets the draw flags too, as a short page leaves slots empty. For the
// main row it sets pictures only, and updateDrawFlags follows in selectItem.
void uCourtFileGUI::loadPagePictures(s32 page, bool incoming) {
  const s32 list = getList(), n = pageItemCount(page);
  for (s32 k = 0; k < PAGE_ITEMS; ++k) {
    const s32 id = k < n ? getItemId(list, page * PAGE_ITEMS + k) : -1;
    const char* path = id >= 0 ? nCourtItem::getPicturePath(list, id) : "";
    if (incoming) {
      if (uThumbnailSub* t = getThumbnailSub(k)) {
        t->setDraw(k < n);
        if (k < n) t->setPicture(path);
      }
    } else if (k < n) {
      if (uThumbnail* t = getThumbnail(k + 1)) t->setPicture(path);
    }
  }
}

void uCourtFileGUI::updateDrawFlags() {
  const s32 n = pageItemCount(mPage);
  for (s32 k = 0; k < PAGE_ITEMS; ++k)
    if (uThumbnail* t = getThumbnail(k + 1)) t->setDraw(k < n);
}

void uCourtFileGUI::showItemOnPlate(s32 index) {
  uPlate* plate = getPlate();
  if (!plate) return;
  const s32 list = getList(), id = getItemId(list, index);
  std::string text;
  nCourtItem::getText(list, id, nCourtItem::TEXT_NAME, text);
  plate->setName(text.c_str());
  nCourtItem::getText(list, id, nCourtItem::TEXT_CAPTION, text);
  plate->setCaption(text.c_str());
  // Cleared before the profile check, because the age is set again only for a profile in language
  // 1; without this the last person's age would stay on the plate.
  plate->setAge(nullptr);
  if (list == LIST_EVIDENCE) plate->setEvidence(id, hasDetail(id), true);
  else plate->setProfileInfo(false, true);
  const sGUI* gui = sGUI::get();
  if (list == LIST_PROFILE && gui && gui->getLanguageId(0) == 1 &&
      nCourtItem::getText(list, id, nCourtItem::TEXT_AGE, text))
    plate->setAge(text.c_str());
  plate->setColumn(index % PAGE_ITEMS);
}

// Does nothing for the memo list. An index past the end takes the last item, while a negative one
// or an empty list clears the selection and the page. With look false, the other slots return to
// their normal look and the chosen one is left alone; with look true, arrival is passed on with
// the selected look.
void uCourtFileGUI::selectItem(s32 index, bool look, bool arrival) {
  const s32 list = getList();
  if (!getBase() || (list != LIST_EVIDENCE && list != LIST_PROFILE)) return;
  const s32 count = getItemNum();
  uObject* object = getObject();
  if (count <= 0 || index < 0) {
    // An empty list selects nothing and asks the held list for nothing.
    if (count <= 0) mIsSelectIOS = false;
    mSelectItem = -1;
    mPage = -1;
    if (object) {
      object->setPageNum(0);
      object->setArrowEnable(0, false);
      object->setArrowEnable(1, false);
    }
    for (s32 k = 0; k < PAGE_ITEMS; ++k)
      if (uThumbnail* t = getThumbnail(k + 1)) t->setDraw(false);
    return;
  }
  if (index >= count) index = count - 1;
  // The cursor belongs to the slot, not the item. It is taken off the old slot before the new one
  // gets it, so choosing the same column on another page still ends with the cursor on.
  if (mSelectItem >= 0 && mIsSelectIOS)
    if (uThumbnail* t = getThumbnail(mSelectItem % PAGE_ITEMS + 1)) t->setCursor(false);
  if (mIsSelectIOS) {
    if (uThumbnail* t = getThumbnail(index % PAGE_ITEMS + 1)) t->setCursor(true);
    if (uThumbnail* large = getThumbnail(0)) large->setPicture(nCourtItem::getPicturePath(list, getItemId(list, index)));
    showItemOnPlate(index);
  }
  // Recorded whether or not mIsSelectIOS is set, so getSelectInfo can name an item that has no
  // cursor and no text on the plate.
  mSelectKind = list;
  mSelectId = getItemId(list, index);
  mSelectItem = index;
  const s32 before = mPage, page = index / PAGE_ITEMS;
  if (page != mPage) {
    mPage = page;
    loadPagePictures(page, false);
  }
  const s32 pages = getPageNum();
  if (object) {
    object->setPageNum(pages);
    // The object is given the page from before this call, or 0 for a first selection. open and
    // updatePageSlide pass it the new page themselves afterwards.
    object->setPage(before < 0 ? 0 : before);
    object->setArrowEnable(0, pages >= 2);
    object->setArrowEnable(1, pages >= 2);
  }
  updateDrawFlags();
  const s32 column = index % PAGE_ITEMS;
  for (s32 k = 0; k < PAGE_ITEMS; ++k) {
    uThumbnail* t = getThumbnail(k + 1);
    if (!t) continue;
    if (!look) {
      if (k != column) t->playLook(uThumbnail::LOOK_NORMAL);
    } else if (t->getTrans()) {
      t->setSelectLook(k == column && mIsSelectIOS, arrival);
    }
  }
}

// ---- pages ----

void uCourtFileGUI::pagePrev() {
  // With fewer than two pages the call has no effect, not even a sound. Otherwise it only starts
  // the turn: mPageSelect keeps the item for its column, and updatePageSlide does the work in the
  // following frames.
  if (getPageNum() < 2) return;
  playSe(10);
  if (uObject* object = getObject()) object->pressArrow(0);
  mPageSelect = mSelectItem;
  setState(STATE_PAGE_PREV);
}

void uCourtFileGUI::pageNext() {
  if (getPageNum() < 2) return;
  playSe(10);
  if (uObject* object = getObject()) object->pressArrow(1);
  mPageSelect = mSelectItem;
  setState(STATE_PAGE_NEXT);
}

// The direction is that of the thumbnails' movement, so a positive one uncovers the page before:
// on page 0 of 3, direction 1 loads wrapPage(-1, 3) = 2. mSlideDir remembers the side already
// loaded, so a drag does not request the same pictures in each frame.
void uCourtFileGUI::preparePage(f32 direction) {
  const s8 dir = direction > 0 ? 1 : direction < 0 ? -1 : 0;
  const s32 pages = getPageNum();
  if (dir == 0 || dir == mSlideDir || pages < 2) return;
  mSlideDir = dir;
  loadPagePictures(wrapPage(mPage - dir, pages), true);
}

// Step 0 loads the incoming row and starts the movement, step 1 slides until each thumbnail has
// arrived, step 2 waits for the pictures and puts the main row back, and the last step waits for
// the object. The slide starts from where the thumbnails stand, so it carries on from a drag
// without a jump.
void uCourtFileGUI::updatePageSlide(bool next) {
  const s32 pages = getPageNum();
  const s32 target = wrapPage(mPage + (next ? 1 : -1), pages);
  const f32 offset = next ? -SLIDE_OFFSET : SLIDE_OFFSET;
  auto slide = [&] {
    const f32 dt = getDeltaTime();
    bool arrived = true;
    for (s32 k = 0; k < PAGE_ITEMS; ++k) {
      uThumbnail* t = getThumbnail(k + 1);
      if (!t) continue;
      const f32 goal = THUMB_X[k] + offset;
      f32 x = t->getX();
      toward(x, goal, dt);
      t->setPosition(x, t->getY());
      if (x != goal) arrived = false;
      if (uThumbnailSub* in = getThumbnailSub(k)) {
        in->setShown(x != goal);
        // A thumbnail left of its goal is moving right, so its partner follows one SLIDE_OFFSET to
        // the left. As x nears THUMB_X[k] + SLIDE_OFFSET, the partner nears THUMB_X[k], the home
        // of the slot.
        in->setPosition(x < goal ? x - SLIDE_OFFSET : x + SLIDE_OFFSET, t->getY());
      }
    }
    return arrived;
  };
  switch (getStep()) {
    case 0:
      preparePage(next ? -1.0f : 1.0f);
      slide();
      setState(getState(), 1);
      break;
    case 1: {
      if (!slide()) break;
      const s32 n = pageItemCount(target);
      const s32 list = getList();
      for (s32 k = 0; k < PAGE_ITEMS; ++k) {
        uThumbnail* t = getThumbnail(k + 1);
        if (!t) continue;
        if (k < n) t->setPicture(nCourtItem::getPicturePath(list, getItemId(list, target * PAGE_ITEMS + k)));
        // The main row disappears while its new pictures load, so the outgoing page is not seen
        // again when the row returns home. updateDrawFlags turns the slots back on through
        // selectItem.
        t->hide();
        t->setDraw(false);
      }
      mDragReady = false;
      mSlideDir = 0;
      setState(getState(), 2);
      break;
    }
    case 2: {
      // Leaves the whole function, so one slot that is not ready keeps the turn in step 2 and the
      // same check is made again in the next frame.
      for (s32 k = 0; k < PAGE_ITEMS; ++k)
        if (const uThumbnail* t = getThumbnail(k + 1); t && !t->isReady()) return;
      for (s32 k = 0; k < PAGE_ITEMS; ++k) {
        if (uThumbnail* t = getThumbnail(k + 1)) t->setPosition(THUMB_X[k], t->getY());
        if (uThumbnailSub* in = getThumbnailSub(k)) in->setShown(false);
      }
      if (uPlate* plate = getPlate()) plate->setShown(true);
      if (uThumbnail* large = getThumbnail(0)) large->setShown(true);
      // The first item of the target page is selected first, which moves mPage and turns the slots
      // back on. The final item is chosen after that.
      selectItem(target * PAGE_ITEMS);
      if (uObject* object = getObject()) object->setPage(target);
      // Keeps the column across the turn: slot 2 before means slot 2 of the target page. With no
      // remembered item, going forward starts at the first slot and going back at the last. On a
      // short last page the result is then limited to the last held item.
      s32 select = mPageSelect >= 0 ? target * PAGE_ITEMS + mPageSelect % PAGE_ITEMS
                                    : target * PAGE_ITEMS + (next ? 0 : PAGE_ITEMS - 1);
      if (select > getItemNum() - 1) select = getItemNum() - 1;
      selectItem(select);
      mPageSelect = -1;
      setState(getState(), 3);
      break;
    }
    default:
      if (const uObject* object = getObject(); object && object->isBusy()) break;
      setState(STATE_BROWSE);
      break;
  }
}

// ---- browsing input ----

bool uCourtFileGUI::isInputAllowed() const {
  // Input waits until the controller is settled and no event is pending. The mask drops the upper
  // 4 bits of the second word, leaving 32 + 28 = 60 bits that block.
  const uSubPanelCtrlGUI* ctrl = controller();
  if (!ctrl || ctrl->isStateChanging() || ctrl->isBusy()) return false;
  return ctrl->mEventFlag[0] == 0 && (ctrl->mEventFlag[1] & EVENT_WORD1_MASK) == 0;
}

// A fresh press on an arrow turns the page at once and arms mArrowRepeat. While the press lasts,
// the timer of the touched side adds up frame time and turns another page once it exceeds
// ARROW_REPEAT. True means that a page turn was asked for, or refused for want of pages, and that
// the press is used up.
bool uCourtFileGUI::updateArrows() {
  uObject* object = getObject();
  const cTouchBuffer* touch = sAppTouch::getCurrentBuffer();
  const sAppPad::cPad* pad = firstPad();
  if (!object) return false;
  const bool down = (touch && touch->mOn != 0) || (pad && pad->isOn(PAD_TOUCH));
  if (down && mArrowRepeat) {
    bool turned = false;
    for (s32 side = 0; side < 2 && !turned; ++side) {
      if (!object->isArrowTouched(side)) {
        mArrowTimer[side] = 0;
        continue;
      }
      if (mArrowTimer[side] > ARROW_REPEAT) {
        side == 0 ? pagePrev() : pageNext();
        mArrowTimer[side] = 0;
        turned = true;
      } else {
        mArrowTimer[side] += getDeltaTime();
      }
    }
    if (turned) return true;
    // With both timers at 0 the finger is on neither arrow, so the repeat ends and needs a fresh
    // press to start again.
    if (mArrowTimer[0] == 0 && mArrowTimer[1] == 0) mArrowRepeat = false;
  }
  const bool fresh = (touch && touch->mTrigger == 1) || (pad && pad->isTrigger(PAD_TOUCH));
  if (!fresh) return false;
  for (s32 side = 0; side < 2; ++side) {
    if (!object->isArrowTouched(side)) continue;
    side == 0 ? pagePrev() : pageNext();
    mArrowTimer[side] = 0;
    mArrowRepeat = true;
    return true;
  }
  return false;
}

// Brings a released row back home, 60 percent of the way per unit of time: an offset of 50 with dt
// 1 goes to 20, 8, 3.2, 1.28 and 0.512, and the next frame snaps it into place and hides the
// partner.
void uCourtFileGUI::updateSpring() {
  const f32 dt = getDeltaTime();
  for (s32 k = 0; k < PAGE_ITEMS; ++k) {
    uThumbnail* t = getThumbnail(k + 1);
    if (!t) continue;
    uThumbnailSub* in = getThumbnailSub(k);
    const f32 c = t->getX() - THUMB_X[k];
    if (std::fabs(c) < 1.0f) {
      t->setPosition(THUMB_X[k], t->getY());
      if (in) in->setShown(false);
      continue;
    }
    const f32 x = t->getX() + c * dt * -0.6f;
    t->setPosition(x, t->getY());
    if (in) in->setPosition(c > 0 ? x - SLIDE_OFFSET : x + SLIDE_OFFSET, t->getY());
  }
}

void uCourtFileGUI::updateDrag() {
  const cTouchBuffer* touch = sAppTouch::getCurrentBuffer();
  if (!touch) return;
  // A drag needs a touch that began while browsing. A page turn and a change of list clear
  // mDragReady, so a finger that stays down cannot drag the new page until mOld has read 0 again.
  if (touch->mOld == 0) {
    mDragReady = true;
    mIsDrag = false;
  }
  if (getPageNum() < 2) return updateSpring();
  if (touch->mOn != 0 && mDragReady) {
    if (mIsDrag) {
      // Measured from the point where the drag began, not from the last frame, so the row stays
      // under the finger and returns to its place when the finger does.
      const f32 d = touch->mCurrent.x - mDragStart;
      preparePage(d);
      for (s32 k = 0; k < PAGE_ITEMS; ++k) {
        uThumbnail* t = getThumbnail(k + 1);
        if (!t) continue;
        t->setPosition(THUMB_X[k] + d, t->getY());
        if (uThumbnailSub* in = getThumbnailSub(k)) {
          in->setShown(d != 0);
          in->setPosition(THUMB_X[k] + d + (d > 0 ? -SLIDE_OFFSET : SLIDE_OFFSET), t->getY());
        }
      }
      // Pulling the row right by more than DRAG_TURN uncovers the page before, and pulling it left
      // the page after. The state changes here, and the slide goes on from the current offset.
      if (d > DRAG_TURN) pagePrev();
      else if (d < -DRAG_TURN) pageNext();
    } else if (const uBase* base = getBase(); base && base->isTouchOnStrip()) {
      mIsDrag = true;
      mDragStart = touch->mCurrent.x;
    }
    return;
  }
  // Reached with the finger up or a drag not allowed yet. The flick directions match the drag:
  // right goes back and left goes forward.
  if (touch->mRight) return pagePrev();
  if (touch->mLeft) return pageNext();
  mIsDrag = false;
  updateSpring();
}

// The order is a priority: tabs, the pad's tab buttons, then the memo or the arrows, the detail
// button, and last the thumbnails and dragging. Once one of them has acted the later ones are
// skipped, so a single press cannot do two things.
void uCourtFileGUI::updateBrowse() {
  if (!isInputAllowed()) return;
  uBase* base = getBase();
  if (!base) return;
  bool acted = base->updateTabs();
  // The tab handler may have moved this unit to another state, and going on would let a later
  // handler overwrite it.
  if (getState() != STATE_BROWSE) return;
  if (!acted && uSubPanelCtrlGUI::isInputEnable()) {
    const bool prev = padTrigger(PAD_TAB_PREV), next = padTrigger(PAD_TAB_NEXT);
    const s32 mode = base->getMode(), list = base->getList();
    s32 to = -1;
    if (prev || next) {
      // In mode 0 the next button goes 0, 1, 2 and back to 0, and the previous button goes the
      // other way round. Modes 1 and 3 only switch between 0 and 1 with either button, and other
      // modes leave the list alone.
      if (mode == 0) to = prev ? (list == 0 ? 2 : list == 2 ? 1 : 0) : (list == 0 ? 1 : list == 1 ? 2 : 0);
      else if (mode == 1 || mode == 3) to = list == 0 ? 1 : 0;
    }
    if (to >= 0) {
      selectList(to, true);
      acted = true;
    }
  }
  const s32 list = base->getList();
  const bool memo = list == LIST_MEMO;
  uObject* object = getObject();
  if (memo) {
    if (object && object->mIsMemoActive && !acted) {
      if (padTrigger(PAD_SUMMARY) && object->openSummary()) {
        playSe(7);
        setState(STATE_SUMMARY_OPEN);
        return;
      }
      if (padTrigger(PAD_UP)) object->scrollUp(), acted = true;
      else if (padTrigger(PAD_DOWN)) object->scrollDown(), acted = true;
      if (!acted && object->updateMemoInput()) {
        setState(STATE_SUMMARY_OPEN);
        return;
      }
    }
  } else if (!mIsDrag && !acted) {
    acted = updateArrows();
    if (getState() != STATE_BROWSE) return;
  }
  if (!acted && !memo) {
    if (uPlate* plate = getPlate(); plate && plate->updateDetailButton()) {
      playSe(1);
      setState(STATE_DETAIL);
      return;
    }
  }
  if (acted) return;
  if (!memo) {
    for (s32 k = 1; k < THUMBNAIL_NUM; ++k) {
      uThumbnail* t = getThumbnail(k);
      // Thumbnail k stands for slot k - 1, so on page 1 thumbnail 3 passes on item PAGE_ITEMS + 2.
      if (t && t->getTrans() && t->isShown()) t->updateInput(mPage * PAGE_ITEMS + k - 1);
    }
    updateDrag();
  }
}

// ---- state machine ----

namespace {

// The scenario's mode bit while a detail is shown.
constexpr u32 MODE_DETAIL = 1u << 6;
constexpr u32 SYSTEM_FLAG_MOVIE = 2;
// The smaller of the two screen-over-layout ratios, on both axes.
constexpr u32 FIT_SCALE_MODE = 5;

sMobileSkeletonMain* mainSystem() { return kxCast<sMobileSkeletonMain>(sMain::get()); }

}  // namespace

void uCourtFileGUI::moveSecond() {
  uAppGUI::moveSecond();
  // Runs ahead of the states and in each of them, because a request to leave the pages can outlast
  // the state that made it.
  updateLeavePages();
  switch (getState()) {
    case STATE_CREATED: setState(STATE_CLOSED); break;
    case STATE_BROWSE: updateBrowse(); break;
    case STATE_OPENING:
      if (!isBusy()) setState(STATE_BROWSE);
      break;
    case STATE_CLOSING:
      // Two frames pass before isBusy is first asked, so a unit that turns busy a little late is
      // still waited for. hide then does the actual reset.
      if (getStep() == 0) {
        setState(STATE_CLOSING, 1);
      } else if (getStep() == 1) {
        for (auto& t : mpThumbnail)
          if (t) t->close();
        setState(STATE_CLOSING, 2);
      } else if (!isBusy()) {
        hide();
      }
      break;
    case STATE_ADD:
    case STATE_REPLACE:
      // Step 1 has no exit of its own: the display stays until a call such as close changes the
      // state.
      if (getStep() != 0) break;
      if (const uBase* base = getBase(); base && base->isBusy()) break;
      playSe(11);
      if (getState() == STATE_ADD) {
        if (uPlate* plate = getPlate()) plate->showAddEvidence(mNewEvidence);
        if (uThumbnail* large = getThumbnail(0)) large->showAddEvidence(mNewEvidence);
      } else {
        // The old picture first: the plate's display puts the new one in at its event.
        if (uThumbnail* large = getThumbnail(0)) large->showReplaceEvidence(mOldEvidence);
        if (uPlate* plate = getPlate()) plate->showReplaceEvidence(mOldEvidence, mNewEvidence);
      }
      setState(getState(), 1);
      break;
    case STATE_PAGE_PREV: updatePageSlide(false); break;
    case STATE_PAGE_NEXT: updatePageSlide(true); break;
    case STATE_SUMMARY_OPEN:
      if (const uObject* object = getObject(); object && object->isBusy()) break;
      if (hasSecondSummary())
        if (uPageNoGUI* pages = pageNo()) {
          pages->setPage(0);
          // Pages count from 0, so a maximum of 1 makes two pages.
          pages->setPageMax(1);
          pages->open(0);
        }
      setState(STATE_SUMMARY);
      break;
    case STATE_SUMMARY: updateSummary(); break;
    case STATE_SUMMARY_CLOSE:
      if (const uObject* object = getObject(); object && object->isBusy()) break;
      // Puts the first summary back on the card, matching page 0, from which the counter starts at
      // the next opening.
      showSummary(false);
      setState(STATE_BROWSE);
      if (cSubPanelButton* back = backButton()) back->mProc = cSubPanelButton::PROC_SHOW;
      if (cTouchBuffer* g = gestureTouch()) g->clearMoveBuffer();
      break;
    case STATE_DETAIL:
      mDetailEndReq = false;
      // Reset before openDetail, which ends by applying the scroll to the cut it has just opened.
      mCutScroll = mCutScrollTarget = 0.0f;
      openDetail(0, true);
      // An invalid detail shows nothing: the pages never open for it.
      if (mDetailKind == DETAIL_INVALID) {
        setState(STATE_DETAIL_END);
        break;
      }
      if (sScenario* s = sScenario::get()) s->mSceFlag |= MODE_DETAIL;
      if (uObject* object = getObject()) object->request(3);
      mMovieWait = mStreamWait = 0;
      // Chosen from the flags openDetail has just set. Movies and streams pass through a start
      // state that saves the sound first, and any other detail shows at once.
      setState(mIsMovieDetail ? STATE_MOVIE_START : mIsStreamDetail ? STATE_STREAM_START : STATE_DETAIL_SHOW);
      break;
    case STATE_DETAIL_SHOW: updateDetailShow(); break;
    case STATE_DETAIL_END:
      if (uObject* object = getObject()) object->request(4);
      if (uPlate* plate = getPlate()) plate->setColumn(mSelectItem < 0 ? 0 : mSelectItem % PAGE_ITEMS);
      closeDetailCuts();
      if (sScenario* s = sScenario::get()) s->mSceFlag &= ~MODE_DETAIL;
      mDetailEndReq = false;
      mIsMovieDetail = mIsStreamDetail = false;
      setState(STATE_BROWSE);
      break;
    // Step 0 repeats until the sound could be saved, step 1 waits out a stream fade and creates
    // the movie, and step 2 waits until it is ready. A missing unit manager or movie slot fails at
    // once; otherwise the frames are counted and the wait ends at MOVIE_READY_LIMIT.
    case STATE_MOVIE_START: {
      sAppUnit* units = sAppUnit::get();
      if (getStep() == 0) {
        if (saveSound()) setState(STATE_MOVIE_START, 1);
      } else if (getStep() == 1) {
        if (const sAppSound* sound = sAppSound::get(); sound && sound->isStreamFading(0)) break;
        if (sAppSound* sound = sAppSound::get()) sound->resetBgmVolume();
        if (units) units->createMovieAnime(mMovieNo, false);
        if (sMobileSkeletonMain* main = mainSystem()) main->setFrameRateMode(true);
        mMovieWait = 0;
        setState(STATE_MOVIE_START, 2);
      } else if (units && units->isExistSlot(sAppUnit::SLOT_MovieAnime) && units->isReadyMovieAnime()) {
        setState(STATE_DETAIL_SHOW);
      } else if (!units || !units->isExistSlot(sAppUnit::SLOT_MovieAnime) || ++mMovieWait >= MOVIE_READY_LIMIT) {
        // A movie that cannot start never becomes ready: give the frame
        // rate and the sound back and leave the pages.
        if (units) units->endMovieAnime();
        leaveDetailPages();
        setState(STATE_MOVIE_END);
      }
      break;
    }
    // The frame rate and the sound are given back only after the movie has stopped being busy. The
    // restored sound may fade a stream in, so step 1 lets that settle before the detail ends.
    case STATE_MOVIE_END:
      if (getStep() == 0) {
        if (sAppUnit* units = sAppUnit::get(); units && units->isBusyMovieAnime()) break;
        if (sMobileSkeletonMain* main = mainSystem()) main->setFrameRateMode(false);
        if (sAppFade* fades = sAppFade::get())
          if (uMasterFader* fader = fades->mpMasterFader[APP_DISP_M].get())
            fader->request(fader->getColor(), 1.0f, 0.0f, 4.0f);
        restoreSound();
        setState(STATE_MOVIE_END, 1);
      } else if (streamSettled()) {
        mIsMovieDetail = false;
        setState(STATE_DETAIL_END);
      }
      break;
    // streamSettled is asked on both sides of the start: first for a fade still running from the
    // earlier sound, then for one belonging to the new stream.
    case STATE_STREAM_START:
      if (getStep() == 0) {
        if (saveSound()) setState(STATE_STREAM_START, 1);
      } else if (getStep() == 1) {
        if (!streamSettled()) break;
        if (sAppSound* sound = sAppSound::get()) {
          sound->resetBgmVolume();
          sound->playStreamByParam(0, STREAM_REQUEST, 0);
        }
        setState(STATE_STREAM_START, 2);
      } else if (streamSettled()) {
        setState(STATE_DETAIL_SHOW);
      }
      break;
    case STATE_STREAM_END:
      // Placed before the test of the step so that it covers both waits: the fade-out asked for in
      // updateDetailShow, and any fade that follows the restored sound.
      if (!streamSettled()) break;
      if (getStep() == 0) {
        restoreSound();
        setState(STATE_STREAM_END, 1);
      } else {
        mIsStreamDetail = false;
        setState(STATE_DETAIL_END);
      }
      break;
    default: break;
  }
}

// Counts its own calls while a fade runs, so it is to be asked once a frame. With a limit of 3 it
// would answer false twice and true the third time, fade or not. The counter returns to 0 with
// each true answer, which gives the next wait its full length.
bool uCourtFileGUI::streamSettled() {
  const sAppSound* sound = sAppSound::get();
  if (sound && sound->isStreamFading(0) && ++mStreamWait < STREAM_FADE_LIMIT) return false;
  mStreamWait = 0;
  return true;
}

void uCourtFileGUI::showSummary(bool second) {
  const sScenario* s = sScenario::get();
  if (uObject* object = getObject(); object && s) object->setSummary(second ? s->mMemoSubNo : s->mMemoSummaryNo);
}

void uCourtFileGUI::updateSummary() {
  uObject* object = getObject();
  if (!isInputAllowed() || !object || !object->mIsMemoActive) return;
  const bool second = hasSecondSummary();
  cSubPanelButton* back = backButton();
  const bool byButton = back && back->isDecide();
  if (byButton || padTrigger(PAD_SUMMARY)) {
    // The object may refuse to close; then the sound, the button and the state stay untouched and
    // the input is simply lost.
    if (!object->closeSummary()) return;
    playSe(2);
    if (back) back->mProc = cSubPanelButton::PROC_DECIDE;
    setState(STATE_SUMMARY_CLOSE);
    if (second)
      if (uPageNoGUI* pages = pageNo()) pages->close();
    // The button's release must not reach the second pad record's readers.
    if (byButton)
      if (sAppPad* pad = kxCast<sAppPad>(sPad::get())) pad->getTable(1).mEnable = false;
    return;
  }
  uPageNoGUI* pages = second ? pageNo() : nullptr;
  // Two pages: either arrow flips the card to the other summary.
  if (pages && pages->isArrowTouched(0)) {
    // The page is read before prev or next changes it: on page 0 the second summary is shown, on
    // page 1 the first. The order of these two calls matters.
    showSummary(pages->getPage() == 0);
    pages->prev();
    playSe(0);
  } else if (pages && pages->isArrowTouched(1)) {
    showSummary(pages->getPage() == 0);
    pages->next();
    playSe(0);
  } else if (object->updateCardInput()) {
    setState(STATE_SUMMARY_CLOSE);
    if (pages) pages->close();
    if (sAppPad* pad = kxCast<sAppPad>(sPad::get())) pad->getTable(1).mEnable = false;
  }
}

// ---- close ----

void uCourtFileGUI::close(bool immediate) {
  // The immediate way skips STATE_CLOSING and the units' closing animations. The other way asks
  // each unit to close and leaves the call of hide to the state machine.
  if (immediate) return hide();
  if (uBase* base = getBase()) base->close(false);
  if (uPlate* plate = getPlate()) plate->close();
  if (uObject* object = getObject()) object->request(2);
  if (uUnder* under = getUnder()) under->close();
  for (auto& t : mpThumbnail)
    if (t) t->close();
  setState(STATE_CLOSING);
}

void uCourtFileGUI::hide() {
  showAll(false);
  mPage = -1;
  mSelectItem = -1;
  // This matches none of the lists 0 to 2 that updateBrowse goes through, so moveThird sets the
  // object's mode again for the next of them it sees.
  mObjectList = 3;
  if (uBase* base = getBase()) base->reset();
  setState(STATE_CLOSED);
}

// ---- arrival and replacement ----

void uCourtFileGUI::showAddEvidence(s32 id) {
  uBase* base = getBase();
  sScenario* s = sScenario::get();
  if (!base || !s) return;
  base->setShown(true);
  base->setMode(2);
  base->open(1);
  if (uUnder* under = getUnder()) {
    under->setShown(true);
    under->open(1);
  }
  // Added before the list is selected, so getItemNum already counts it. The lines below take the
  // last held item to be the new one.
  if (id >= 0) s->addEvidence(u32(id));
  selectList(LIST_EVIDENCE, false);
  const s32 last = getItemNum() - 1;
  selectItem(last, true, true);
  // The slot of the new item is left undrawn for now, as STATE_ADD presents the item on the plate
  // and the large thumbnail once the base is no longer busy.
  if (last >= 0)
    if (uThumbnail* t = getThumbnail(last % PAGE_ITEMS + 1)) t->setDraw(false);
  placeThumbnails(false);
  for (s32 k = 1; k < THUMBNAIL_NUM; ++k)
    if (uThumbnail* t = getThumbnail(k)) t->setShown(true);
  if (uThumbnail* large = getThumbnail(0)) large->setShown(false);
  if (uPlate* plate = getPlate()) plate->setShown(false);
  mNewEvidence = id;
  setState(STATE_ADD);
}

void uCourtFileGUI::showReplaceEvidence(s32 oldId, s32 newId) {
  uBase* base = getBase();
  sScenario* s = sScenario::get();
  if (!base || !s) return;
  base->setShown(true);
  base->setMode(2);
  base->open(2);
  if (uUnder* under = getUnder()) {
    under->setShown(true);
    under->open(2);
  }
  // The list is loaded and the old item selected while the scenario still holds it, so its slot
  // shows the old picture when the display begins. The swap in the scenario follows at the end.
  selectList(LIST_EVIDENCE, false);
  const s32 index = oldId >= 0 ? s->getEvidenceIndex(u32(oldId)) : -1;
  selectItem(index < 0 ? 0 : index, true, false);
  placeThumbnails(false);
  for (s32 k = 1; k < THUMBNAIL_NUM; ++k)
    if (uThumbnail* t = getThumbnail(k)) t->setShown(true);
  if (uThumbnail* large = getThumbnail(0)) large->setShown(false);
  // An old id the player does not hold would end the process in the held
  // list: the display shows the list as it is.
  if (index >= 0 && newId >= 0) s->replaceEvidence(u32(oldId), u32(newId));
  mOldEvidence = oldId;
  mNewEvidence = newId;
  setState(STATE_REPLACE);
}

void uCourtFileGUI::endAddEvidence() {
  if (uPlate* plate = getPlate()) plate->hideNewEvidence();
  if (uThumbnail* large = getThumbnail(0)) large->endNewEvidence();
}

// ---- save ----

void uCourtFileGUI::saveState(cSaveBlock& out) const {
  // The mode, list and item lie at offsets 0, 4 and 8, the closed byte at 12 and the selection
  // flag at 13. checkState and restoreState read the same offsets, so the layout must change in
  // all of them together.
  out.putS32(0, getMode());
  out.putS32(4, getList());
  out.putS32(8, mSelectItem);
  out.putU8(12, isClosed() ? 1 : 0);
  out.putU8(13, mIsSelectIOS ? 1 : 0);
}

// Writes nothing but the closed byte, which is enough: both readers return on it before they look
// at the mode or the list.
void uCourtFileGUI::saveClosed(cSaveBlock& out) { out.putU8(12, 1); }

bool uCourtFileGUI::checkState(const cSaveBlockView& in) {
  // The size is checked before any offset is read. The item is not checked at all, since
  // selectItem copes with an index outside the list.
  if (in.room() < SAVE_SIZE) return false;
  // A closed record restores nothing: its frame had forgotten mode and list.
  if (in.getU8(12) != 0) return true;
  const s32 mode = in.getS32(0), list = in.getS32(4);
  return mode >= 0 && mode < OPEN_MODE_NUM && list >= 0 && list < LIST_NUM;
}

bool uCourtFileGUI::restoreState(const cSaveBlockView& in) {
  if (!checkState(in)) return false;
  if (in.getU8(12) != 0) return true;
  // Set before open, which is called with keep, so modes 2 and 4 come back with or without a
  // picked item as saved. The other modes turn the flag on regardless.
  mIsSelectIOS = in.getU8(13) != 0;
  // The held list may have changed since: selectItem takes the last item then.
  open(in.getS32(0), in.getS32(4), in.getS32(8), true);
  return true;
}

// ---- detail views ----

s32 uCourtFileGUI::getDetailNum(s32 index) const {
  if (!getBase() || getList() != LIST_EVIDENCE) return 0;
  const s32 id = getItemId(LIST_EVIDENCE, index);
  return id < 0 ? 0 : s32(nCourtItem::getDetailNum(id));
}

void uCourtFileGUI::closeDetailCuts() {
  sAppUnit* units = sAppUnit::get();
  if (!units) return;
  if (uTextcutGUI* text = units->isExistTextcutGUI() ? units->getTextcutGUI().get() : nullptr) text->close(1);
  if (uEventcutGUI* cut = units->isExistEventcutGUI() ? units->getEventcutGUI().get() : nullptr) cut->closeCut(1);
}

void uCourtFileGUI::openDetail(s32 n, bool zoom) {
  // The details of one item can differ in kind, so both cut views are closed and not just the one
  // that the next detail uses.
  closeDetailCuts();
  sAppUnit* units = sAppUnit::get();
  const s32 id = getList() == LIST_EVIDENCE ? getItemId(LIST_EVIDENCE, mSelectItem) : -1;
  const nCourtItem::EvidenceRow& row = nCourtItem::evidence(id);
  // No selected evidence, or a number outside the row, yields the word 0 and not a read past the
  // table.
  const u32 word = id >= 0 && n >= 0 && u32(n) < nCourtItem::DETAIL_WORDS ? row.detail[n] : 0;
  const u32 kind = nCourtItem::detailKind(word);
  const s32 cut = s32(nCourtItem::detailId(word));
  switch (kind) {
    case nCourtItem::DETAIL_TEXTCUT: {
      if (uTextcutGUI* text = units && units->isExistTextcutGUI() ? units->getTextcutGUI().get() : nullptr)
        text->open(cut, 1, zoom);
      mDetailKind = DETAIL_TEXTCUT;
      const sScenario* s = sScenario::get();
      // One piece of evidence, known by scenario number and caption index, has a stream that
      // belongs to its text cut. The flag sends STATE_DETAIL through the stream's start and end
      // states.
      if (s && s->mScenarioNo == u32(STREAM_SCENARIO) && row.captionIndex == STREAM_CAPTION) mIsStreamDetail = true;
      break;
    }
    case nCourtItem::DETAIL_MOVIE:
      mMovieNo = cut;
      mDetailKind = DETAIL_MOVIE;
      if (sAppFlag* flags = sAppFlag::get()) flags->onFlag(0, SYSTEM_FLAG_MOVIE);
      mIsMovieDetail = true;
      break;
    case nCourtItem::DETAIL_EVENTCUT: {
      if (uEventcutGUI* view = units && units->isExistEventcutGUI() ? units->getEventcutGUI().get() : nullptr)
        view->openCut(cut, 1, zoom, false);
      const APP_PARAM_EVENTCUT::PARAM* param = cut >= 0 ? mEventcutParam.row(u32(cut)) : nullptr;
      // An event cut whose parameters name a top view gets a kind of its own, because
      // applyCutScroll has to move a different unit for it.
      mDetailKind = param && param->topview != -1 ? DETAIL_TOPVIEW : DETAIL_EVENTCUT;
      break;
    }
    default:
      // The table's words are data: a kind it does not know shows nothing.
      nativeDebugPrintf(KX_DEBUG_ERROR, "不正な詳細タイプです！ detailType=%u\n", kind);
      mDetailKind = DETAIL_INVALID;
      break;
  }
  // The new cut stands where the view's scroll is, not where the last one left its layer.
  applyCutScroll();
}

void uCourtFileGUI::applyCutScroll() {
  sAppUnit* units = sAppUnit::get();
  if (!units) return;
  // The same mCutScroll serves whichever view is open. A movie or an invalid detail has nothing to
  // scroll and falls through to the default.
  switch (mDetailKind) {
    case DETAIL_TEXTCUT:
      if (uTextcutGUI* text = units->isExistTextcutGUI() ? units->getTextcutGUI().get() : nullptr)
        text->setCutRate(1, mCutScroll);
      break;
    case DETAIL_TOPVIEW:
      if (uTopViewGUI* top = units->isExistTopViewGUI() ? units->getTopViewGUI().get() : nullptr)
        top->setPositionX(1, mCutScroll);
      break;
    case DETAIL_EVENTCUT:
      if (uEventcutGUI* view = units->isExistEventcutGUI() ? units->getEventcutGUI().get() : nullptr) {
        // The rate is in screen units: the layer's fit scale turns it into
        // layout units (one of no size counts as 1).
        const uEventcutGUIImpl* layer = view->getLayerUnit(1);
        const f32 fit = layer ? layer->getResolutionAdjustScale(FIT_SCALE_MODE).x : 0.0f;
        view->mCutLength = fit > 0.0f ? fit : 1.0f;
        view->setCutRate(1, mCutScroll);
      }
      break;
    default: break;
  }
}

void uCourtFileGUI::setCutScroll(f32 x) {
  // A value of 0 does not reset the scroll: it keeps the stored one and only applies it again.
  if (x != 0.0f) mCutScroll = x;
  applyCutScroll();
}

bool uCourtFileGUI::updateCutScroll() {
  // A target of 0 means that no movement is under way, so this reports arrival at once and leaves
  // the scroll alone.
  if (mCutScrollTarget == 0.0f) return true;
  // The limit keeps a long frame from overshooting: one step covers at most 60 percent of the way,
  // for example from 0 to 60 with a target of 100.
  const f32 dt = std::min(getDeltaTime(), 1.0f);
  mCutScroll += (mCutScroll - mCutScrollTarget) * dt * -0.6f;
  const bool snapped = std::fabs(mCutScroll - mCutScrollTarget) < mCutScrollEps;
  if (snapped) {
    mCutScroll = mCutScrollTarget;
    mCutScrollTarget = 0.0f;
  }
  applyCutScroll();
  return snapped;
}

// Takes the drag distance of the page counter as the scroll, or 0 when there is no counter.
void uCourtFileGUI::syncCutScroll() {
  const uPageNoGUI* pages = pageNo();
  mCutScroll = pages ? pages->mDragDelta : 0.0f;
  applyCutScroll();
}

// False means to try again in the next frame. Without a sound system there is nothing to save, and
// true lets the states go on.
bool uCourtFileGUI::saveSound() {
  sAppSound* sound = sAppSound::get();
  if (!sound) return true;
  // The detail button's sound ends first: the save would keep it.
  if (sound->isSePlaying(0, 1)) return false;
  sound->saveSnapshot(mSoundSave);
  return true;
}

void uCourtFileGUI::restoreSound() {
  if (sAppSound* sound = sAppSound::get()) sound->restoreSnapshot(mSoundSave);
}

// Leaves a standing request and tries it at once. If the controller has not reached the pages yet,
// moveSecond repeats the attempt each frame until it has left them or is no longer heading there.
void uCourtFileGUI::leaveDetailPages() {
  mLeavePages = true;
  updateLeavePages();
}

void uCourtFileGUI::updateLeavePages() {
  if (!mLeavePages) return;
  uSubPanelCtrlGUI* ctrl = controller();
  using C = uSubPanelCtrlGUI;
  // The controller may still be on its way to the pages: wait until it
  // shows them; one that never goes there has nothing to leave.
  const bool toPages = ctrl && (ctrl->mState == C::STATE_CFILE_BACK ||
                                (ctrl->mStateProc == C::PROC_OUT && ctrl->mStateNext == C::STATE_CFILE_BACK));
  if (!toPages) {
    mLeavePages = false;
  } else if (ctrl->mState == C::STATE_CFILE_BACK && ctrl->mStateProc == C::PROC_WAIT) {
    ctrl->setState(ctrl->mStatePrev);
    mLeavePages = false;
  }
}

void uCourtFileGUI::updateDetailShow() {
  if (mIsMovieDetail && getStep() == 0) {
    sAppUnit* units = sAppUnit::get();
    if (!units || !units->isReadyMovieAnime()) {
      // The movie has ended: one detail ends the view, more turn to the next.
      uPageNoGUI* pages = pageNo();
      if (getDetailNum(mSelectItem) <= 1 || !pages) {
        leaveDetailPages();
      } else {
        pages->next();
        // The counter has already moved on, so its page is the number of the next detail, which
        // opens without the zoom.
        openDetail(pages->getPage(), false);
      }
      // Once: the next detail is no movie of this view.
      setState(STATE_DETAIL_SHOW, 1);
    }
  }
  // While a movement has a target, taking over the drag distance would overwrite it in each frame,
  // so the two take turns.
  if (mCutScrollTarget == 0.0f) syncCutScroll();
  if (!mDetailEndReq) return;
  mDetailEndReq = false;
  // mIsMovieDetail stays set after the movie has given way to the next detail, so the end still
  // passes through STATE_MOVIE_END, where the frame rate and the sound are given back.
  if (mIsMovieDetail) {
    if (sAppUnit* units = sAppUnit::get()) units->endMovieAnime();
    setState(STATE_MOVIE_END);
  } else if (mIsStreamDetail) {
    if (sAppSound* sound = sAppSound::get()) sound->stopStreamFade(0, -1, SOUND_FADE_MS);
    // Starts the count afresh, so the fade-out gets the whole STREAM_FADE_LIMIT.
    mStreamWait = 0;
    setState(STATE_STREAM_END);
  } else {
    setState(STATE_DETAIL_END);
  }
}
