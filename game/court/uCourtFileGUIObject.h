#pragma once
// The court record's memo object: the page arrows and page count of the
// lists, and the detective memo with its summary card. Here in its least
// form: its state byte, page numbers, arrows and memo switches; the memo
// page, the task list and the card's drag come with the memo's own work.
#include "engine/core/KxTypes.h"
#include "engine/framework/cUnitRef.h"
#include "game/court/uCourtFileGUI.h"

class uCourtFileGUI::uObject : public uAppGUI {
  KX_DECLARE_DTI(uObject)
 public:
  enum : u32 {
    STATE_IDLE = 0,
    STATE_WAIT_READY = 1,
    STATE_OPENING = 2,
    STATE_CLOSING = 3,
    STATE_DETAIL_OPEN = 5,
    STATE_DETAIL_CLOSE = 6,
    STATE_ARROW = 7,
    STATE_CARD_OPEN = 8,
    STATE_CARD_CLOSE = 10,
  };
  static constexpr s32 PRIORITY = 250;
  // A touch area in screen points: x, y, width, height.
  struct Area {
    f32 x, y, w, h;
  };

  uObject() = default;
  void setup() override;
  void moveSecond() override;

  void setOwner(uCourtFileGUI* owner) { mpOwner = owner; }
  void setMode(s32 mode) { mMode = mode; }
  s32 getMode() const { return mMode; }
  // 0 wait until ready, 1 open, 2 close, 3 and 4 the detail view's open and close.
  void request(s32 kind);
  bool isBusy() const { return getState() != STATE_IDLE; }
  void setPageNum(s32 pages) { mPageNum = pages > 1 ? pages - 1 : 0; }
  void setPage(s32 page) { mPageNo = page; }
  void setArrowEnable(s32 side, bool on) {
    if (side == 0 || side == 1) mArrowOn[side] = on;
  }
  // The arrow is enabled, input is allowed, and the touch lies on it.
  bool isArrowTouched(s32 side) const;
  void pressArrow(s32 side);
  void showMemo();
  bool openSummary();
  bool closeSummary();
  void scrollUp() { ++mScroll; }
  void scrollDown() { --mScroll; }
  u32 getState() const { return mRno & 0xff; }
  // Where an arrow takes touches; the object's layout gives it later.
  void setArrowArea(s32 side, const Area& area) {
    if (side == 0 || side == 1) mArrowArea[side] = area;
  }

  cUnitRef<uCourtFileGUI> mpOwner;
  bool mArrowOn[2] = {};
  s32 mPressedArrow = -1;
  s32 mPageNum = 0;
  s32 mPageNo = 0;
  s32 mMode = 0;
  bool mIsClosing = false;
  bool mIsMemoActive = false;
  s32 mScroll = 0;
  s32 mRequest = -1;
  Area mArrowArea[2] = {};
};
