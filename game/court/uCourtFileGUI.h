#pragma once
// The court record: evidence and profiles.
// Not yet: its layout, lists and tables; here it is its display state, the
// item the player chose, and its page GUI that opens a page of a kind and
// stays busy while the page plays.
#include "game/framework/uAppGUI.h"

class uCourtFileGUI : public uAppGUI {
  KX_DECLARE_DTI(uCourtFileGUI)
 public:
  enum : s32 { DISP_OPEN = 1, DISP_CLOSED = 2 };
  // Frames a page takes to open.
  static constexpr f32 PAGE_FRAMES = 3.0f;

  uCourtFileGUI() = default;

  void move() override;
  bool isClosed() const { return mDispState == DISP_CLOSED; }
  // Opens the page of a court-record kind (0 evidence, 1 profiles).
  void openPage(s32 kind);
  void close() { mDispState = DISP_CLOSED; }
  // The page GUI plays its opening.
  bool isPageBusy() const { return mPageTime > 0.0f; }
  // The sub-GUI plays one of its page-turn animations.
  bool isPageAnime() const { return mPageAnime != 0; }
  // The sub-panel controller waits while a page opens or turns.
  bool isBusy() const { return isPageBusy() || isPageAnime(); }

  s32 mDispState = DISP_CLOSED;
  s32 mPageKind = 0;
  f32 mPageTime = 0.0f;
  u8 mPageAnime = 0;
  // The list kind and id of the item the player chose.
  s32 mSelectKind = 0;
  s32 mSelectId = 0;

  // ---- what the sub-panel states ask of the record ----
  // Open modes: 0 investigation with memos, 1 court, 2 present without
  // tabs, 3 investigation without memos, 4 a preselected evidence.
  enum : s32 { OPEN_MODE_NUM = 5, LIST_NUM = 3 };
  // The record's routine step: 1 at rest, taking input.
  enum : u32 { STEP_CLOSED = 0, STEP_REST = 1 };
  // Opens on a mode, a list (0 evidence, 1 person files, 2 memo) and an
  // item; keep holds the selection of the present modes.
  void open(s32 mode, s32 list, s32 item, bool keep);
  // Immediate hides at once and forgets the page, item and list.
  void close(bool immediate);
  bool isAtRest() const { return mDispState == DISP_OPEN && (mRno & 0xff) == STEP_REST; }
  bool isSelectIOS() const { return mIsSelectIOS; }
  void setSelectIOS(bool on) { mIsSelectIOS = on; }
  // Kind in the low word (0 evidence, 1 person file), item id in the high.
  u64 getSelectInfo() const { return u64(u32(mSelectKind)) | (u64(u32(mSelectId)) << 32); }
  s32 getMode() const { return mOpenMode; }
  s32 getList() const { return mOpenList; }
  void showAddEvidence(s32 id) { mNewEvidence = id, mOldEvidence = -1; }
  void showReplaceEvidence(s32 oldId, s32 newId) { mOldEvidence = oldId, mNewEvidence = newId; }
  // The detail pages' horizontal slide: 60 % of the way a frame, snapped
  // once nearer than the tolerance.
  void setCutScroll(f32 target, f32 tolerance) { mCutTarget = target, mCutTolerance = tolerance; }
  bool isCutScrollEnd() const { return mCutX == mCutTarget; }
  void updateCutScroll();
  // The detail page shown.
  void setDetailPage(s32 page) { mPage = page; }
  // The selected item's number of detail pages.
  s32 getDetailPageNum() const { return mDetailPageNum; }

  bool mIsSelectIOS = false;
  s32 mOpenMode = 0;
  s32 mOpenList = 0;
  s32 mSelectItem = -1;
  s32 mPage = -1;
  // The detail view kind; 3 is a movie, 4 none.
  s32 mDetailKind = 4;
  s32 mDetailPageNum = 1;
  s32 mOldEvidence = -1;
  s32 mNewEvidence = -1;
  f32 mCutX = 0.0f;
  f32 mCutTarget = 0.0f;
  f32 mCutTolerance = 1.0f;

  // ---- frame, tabs and lower band (uCourtFileGUIBase.h) ----
  class uBase;
  class uUnder;
  // A tab of the frame was released on: shows that list.
  void selectList(s32 list, bool sound);
};
