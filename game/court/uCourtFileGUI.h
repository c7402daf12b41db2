#pragma once
// The court record: the evidence and person files the scenario holds, the
// detective memo, the arrival and replacement of an evidence, and the item
// picked for a present. It has no layout of its own: it owns fifteen GUI
// units (frame, lower band, plate, memo object, six thumbnails and five
// incoming thumbnails) and drives them through one state machine whose state
// is byte 0 of mRno and its sub-step byte 1.
#include <string>

#include "engine/framework/cUnitRef.h"
#include "game/framework/SoundSaveRecord.h"
#include "game/framework/cAppParamBase.h"
#include "game/framework/cAppParamPicture.h"
#include "game/framework/uAppGUI.h"

class cSaveBlock;
class cSaveBlockView;
class rGUIMessage;

class uCourtFileGUI : public uAppGUI {
  KX_DECLARE_DTI(uCourtFileGUI)
 public:
  class uBase;
  class uUnder;
  class uPlate;
  class uObject;
  class uThumbnail;
  class uThumbnailSub;

  // Open modes: 0 investigation with memos, 1 court, 2 present without
  // tabs, 3 investigation without memos, 4 a preselected evidence.
  enum : s32 { OPEN_MODE_NUM = 5, LIST_NUM = 3, LIST_EVIDENCE = 0, LIST_PROFILE = 1, LIST_MEMO = 2 };
  enum : u32 {
    STATE_CREATED = 0,
    STATE_BROWSE = 1,
    STATE_CLOSED = 2,
    STATE_OPENING = 4,
    STATE_CLOSING = 5,
    STATE_DETAIL = 6,
    STATE_DETAIL_SHOW = 7,
    STATE_DETAIL_END = 8,
    STATE_MOVIE_START = 9,
    STATE_MOVIE_END = 10,
    STATE_STREAM_START = 11,
    STATE_STREAM_END = 12,
    STATE_ADD = 13,
    STATE_REPLACE = 14,
    STATE_PAGE_PREV = 15,
    STATE_PAGE_NEXT = 16,
    STATE_SUMMARY = 17,
    STATE_SUMMARY_OPEN = 18,
    STATE_SUMMARY_CLOSE = 19,
  };
  enum : s32 { MESSAGE_NUM = 22, THUMBNAIL_NUM = 6, THUMBNAIL_SUB_NUM = 5, PAGE_ITEMS = 5 };
  static constexpr f32 THUMB_X[PAGE_ITEMS] = {260, 396, 532, 668, 804};
  static constexpr f32 THUMB_Y = 382, THUMB_Y_LOW = 418;
  static constexpr f32 LARGE_X = 316, LARGE_Y = 203, LARGE_Y_LOW = 238;
  static constexpr f32 SLIDE_OFFSET = 680;
  static constexpr f32 DRAG_TURN = 136;
  static constexpr f32 ARROW_REPEAT = 6;
  static constexpr u32 SAVE_SIZE = 16;
  static const char* const MESSAGE_PATH[MESSAGE_NUM];

  uCourtFileGUI();

  void registerProperties(KxPropertyList* list) override;
  void setup() override;
  void moveThird() override;
  void moveSecond() override;
  void kill() override;

  // ---- for the sub-panel controller and the script ----
  void open(s32 mode, s32 list, s32 item, bool keep);
  void close(bool immediate);
  void hide();
  bool isClosed() const { return getState() == STATE_CLOSED; }
  bool isBusy() const;
  // Browsing and taking input.
  bool isAtRest() const { return getState() == STATE_BROWSE; }
  s32 getSelectItem() const { return mSelectItem; }
  // Kind in the low word (0 evidence, 1 person file), item id in the high;
  // 0 while the memo is shown. The pair outlives the close so a present's
  // wait can read it after the record was hidden at once.
  u64 getSelectInfo() const;
  bool isSelectIOS() const { return mIsSelectIOS; }
  void setSelectIOS(bool on);
  void showAddEvidence(s32 id);
  void showReplaceEvidence(s32 oldId, s32 newId);
  void endAddEvidence();
  void endReplaceEvidence() { endAddEvidence(); }
  void saveState(cSaveBlock& out) const;
  // The block of a record that is not open.
  static void saveClosed(cSaveBlock& out);
  // A mode above 4 or a list above 2 refuses the block.
  static bool checkState(const cSaveBlockView& in);
  // Nothing when the block was saved closed; false when refused.
  bool restoreState(const cSaveBlockView& in);
  s32 getItemNum() const;
  s32 getPageNum() const { return (getItemNum() + PAGE_ITEMS - 1) / PAGE_ITEMS; }
  // The frame's open mode and list; 0 without the frame.
  s32 getMode() const;
  s32 getList() const;
  // The item's id in its table; -1 off the list.
  s32 getItemId(s32 list, s32 index) const;

  // A tab, or the previous/next tab input, shows a list.
  void selectList(s32 list, bool sound);
  // Selects an item of the current list; the arrival displays ask for the
  // opening look.
  void selectItem(s32 index, bool look = false, bool arrival = false);
  void pagePrev();
  void pageNext();
  // Loads the neighbouring page into the incoming thumbnails (direction > 0
  // the previous page, < 0 the next).
  void preparePage(f32 direction);
  // The low layout: the present and the open testimony states, and investigation.
  bool updateLowLayout();

  // ---- the older names the script's page end uses ----
  // Opens the courtroom record on a list kind.
  void openPage(s32 kind) { open(1, kind, 0, false); }
  // A page slide, or the memo object's page animation, runs.
  bool isPageAnime() const;
  bool isPageBusy() const { return isBusy(); }

  // ---- the detail views (states 6 to 12) ----
  enum : s32 { DETAIL_EVENTCUT = 0, DETAIL_TOPVIEW = 1, DETAIL_TEXTCUT = 2, DETAIL_MOVIE = 3, DETAIL_INVALID = 4 };
  // The recorded-sound evidence: its caption in scenario 2 plays a stream.
  static constexpr s32 STREAM_SCENARIO = 2, STREAM_CAPTION = 66, STREAM_REQUEST = 65;
  static constexpr u32 SOUND_FADE_MS = 500;
  // Frames the movie start waits for the movie unit before it gives up.
  static constexpr s32 MOVIE_READY_LIMIT = 300;
  // Frames a detail's sound step waits for stream 0's fade: a stream that
  // never becomes ready to play never ends its fade.
  static constexpr s32 STREAM_FADE_LIMIT = 300;
  void requestDetailEnd() { mDetailEndReq = true; }
  // The leading detail words of the held evidence at an index; 0 off the
  // evidence list.
  s32 getDetailNum(s32 index) const;
  s32 getDetailPageMax() const { return getDetailNum(mSelectItem) - 1; }
  // Detail n of the selected evidence on layer 1; zoom grows it from small.
  void openDetail(s32 n, bool zoom);
  // A non-zero x is kept; the open cut is put there.
  void setCutScroll(f32 x);
  // 60 % of the way to the target a frame; true once it snapped (or no
  // slide runs).
  bool updateCutScroll();
  // The open cut follows the page number's drag.
  void syncCutScroll();

  uBase* getBase() const;
  uUnder* getUnder() const;
  uPlate* getPlate() const;
  uObject* getObject() const;
  uThumbnail* getThumbnail(s32 i) const;
  uThumbnailSub* getThumbnailSub(s32 i) const;
  u32 getState() const { return mRno & 0xff; }
  u32 getStep() const { return (mRno >> 8) & 0xff; }

  cUnitRef<uThumbnail> mpThumbnail[THUMBNAIL_NUM];
  s32 mSelectItem = -1;
  bool mIsSelectIOS = false;
  rGUIMessage* mpMsg[MESSAGE_NUM] = {};
  cUnitRef<uBase> mpBase;
  cUnitRef<uPlate> mpPlate;
  cUnitRef<uObject> mpObject;
  cUnitRef<uUnder> mpUnder;
  cUnitRef<uThumbnailSub> mpThumbnailSub[THUMBNAIL_SUB_NUM];
  s32 mObjectList = 3;
  s32 mPage = -1;
  s32 mOldEvidence = -1;
  s32 mNewEvidence = -1;
  s32 mPageSelect = -1;
  f32 mArrowTimer[2] = {};
  bool mArrowRepeat = false;
  bool mDragReady = false;
  bool mIsDrag = false;
  s8 mSlideDir = 0;
  bool mIsLowLayout = false;
  f32 mDragStart = 0;
  // The kind and id of the item last selected (see getSelectInfo).
  s32 mSelectKind = 0;
  s32 mSelectId = 0;
  // The open detail: 0 event cut, 1 event cut through the top view, 2 text
  // cut, 3 movie, 4 none or invalid.
  s32 mDetailKind = 4;

  // detail views
  bool mDetailEndReq = false;
  bool mIsMovieDetail = false;
  bool mIsStreamDetail = false;
  f32 mCutScroll = 0.0f;
  // Target 0: no slide runs.
  f32 mCutScrollTarget = 0.0f;
  f32 mCutScrollEps = 1.0f;
  s32 mMovieNo = -1;
  u8 mSoundSave[SoundSaveRecord::SIZE] = {};
  cAppParamHolder<APP_PARAM_EVENTCUT> mEventcutParam;
  s32 mMovieWait = 0;
  s32 mStreamWait = 0;
  // The controller is to leave its detail pages once it shows them.
  bool mLeavePages = false;

 private:
  void setState(u32 state, u32 step = 0) { mRno = state | step << 8; }
  bool isInputAllowed() const;
  void updateBrowse();
  // State 17: the back input closes the card; the page number's arrows
  // switch between the two summaries.
  void updateSummary();
  void showSummary(bool second);
  bool updateArrows();
  void updateDrag();
  void updateSpring();
  void updatePageSlide(bool next);
  // The plate's texts and detail button for the item at an index.
  void showItemOnPlate(s32 index);
  bool hasDetail(s32 evidenceId) const;
  void loadPagePictures(s32 page, bool incoming);
  s32 pageItemCount(s32 page) const;
  void placeThumbnails(bool low);
  void showAll(bool on);
  // Sets the small thumbnails' Draw flags for the current page.
  void updateDrawFlags();

  // detail views
  void applyCutScroll();
  // Stream 0 no longer fading, or the wait for it past its limit.
  bool streamSettled();
  void closeDetailCuts();
  void updateDetailShow();
  // States 9 and 11, sub-step 0: the sound put aside.
  bool saveSound();
  void restoreSound();
  // The view ends at once: the controller leaves its detail pages.
  void leaveDetailPages();
  void updateLeavePages();
};
