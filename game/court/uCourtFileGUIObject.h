#pragma once
// The court record's memo object. On the evidence and person-file lists it
// shows the two page arrows and the page count; on the memo list it is the
// detective memo: up to 20 task rows that scroll under a scroll bar, and the
// summary card that is pulled down over them (and pushed back up) showing
// the case summary of the scenario. Its state is byte 0 of mRno and the
// opening's sub-step byte 1.
#include <string>

#include "engine/core/KxTypes.h"
#include "engine/framework/cUnitRef.h"
#include "game/court/uCourtFileGUI.h"
#include "game/framework/cAppParamBase.h"
#include "game/framework/cAppParamScript.h"

class cGUIInstance;
class cGUIInstAnimation;
class cGUIObject;
class cGUIObjMessage;
class cGUIObjPolygon;
class rGUIMessage;

class uCourtFileGUI::uObject : public uAppGUI {
  KX_DECLARE_DTI(uObject)
 public:
  static constexpr const char* LAYOUT = "UI\\1_ig\\10_file\\object";
  enum : u32 {
    STATE_IDLE = 0,
    STATE_WAIT_READY = 1,
    STATE_OPENING = 2,
    STATE_CLOSING = 3,
    STATE_DETAIL_OPEN = 5,
    STATE_DETAIL_CLOSE = 6,
    STATE_ARROW = 7,
    STATE_CARD_OPEN = 8,
    STATE_CARD_OPENING = 9,
    STATE_CARD_CLOSE = 10,
    STATE_CARD_CLOSING = 11,
    STATE_CARD_OPEN_DRAG = 12,
    STATE_CARD_CLOSE_DRAG = 13,
  };
  enum : s32 { CURSOR_L = 0, CURSOR_R = 1, TASK_NUM = 20, SUMMARY_FILE_NUM = 5, TASK_FILE_NUM = 6 };
  static constexpr s32 PRIORITY = 250;
  static constexpr f32 ROW_HEIGHT = 80;
  // A drag this far pulls the card open or pushes it shut.
  static constexpr f32 CARD_DRAG = 80;
  static constexpr f32 CARD_SPRING = 32, LIST_SPRING = 8, OVERSCROLL = 80;
  static constexpr f32 BAR_WIDTH = 12;
  // The scroll bar by k = (entries - 5) / 3: length, top and bottom y.
  struct BarRow {
    f32 length, top, bottom;
  };
  static constexpr s32 BAR_ROWS = 5;
  static constexpr BarRow BAR[BAR_ROWS] = {
      {132, -257, -65}, {114, -266, -56}, {96, -275, -47}, {78, -284, -38}, {60, -293, -29}};
  static constexpr u32 SUMMARY_TEXTURE_DEF = 13, SUMMARY_TEXTURE_VIC = 14, SUMMARY_TEXTURE_TITLE = 8;
  // The card's texts, as set last (the objects keep no copy).
  enum : s32 { CARD_TITLE, CARD_DEF, CARD_VIC, CARD_CAP, CARD_DEF_AGE, CARD_VIC_AGE, CARD_TEXT_NUM };

  struct cTask {
    cGUIInstAnimation* mpInst = nullptr;
    cGUIObjMessage* mpText = nullptr;
    f32 mHomeY = 0;
    std::string mString;
  };

  uObject();

  void registerProperties(KxPropertyList* list) override;
  void setup() override;
  void moveSecond() override;
  void kill() override;
  void onFlowChanged(const nGUI::FlowInfo* now, const nGUI::FlowInfo* old) override;

  void setOwner(uCourtFileGUI* owner) { mpOwner = owner; }
  void setMode(s32 mode);
  s32 getMode() const { return mMode; }
  // 0 wait until ready, 1 open, 2 close, 3 and 4 the detail view's open and close.
  void request(s32 kind);
  bool isBusy() const { return getState() != STATE_IDLE; }
  void setPageNum(s32 pages);
  void setPage(s32 page);
  void setArrowEnable(s32 side, bool on);
  // The arrow is enabled, input is allowed, and the touch lies on it.
  bool isArrowTouched(s32 side) const;
  void pressArrow(s32 side);
  void showMemo();
  // The card's texts and pictures for a row of the summary table; a row the
  // table lacks changes nothing.
  void setSummary(s32 index);
  bool openSummary();
  bool closeSummary();
  bool openSummaryByDrag();
  bool closeSummaryByDrag();
  void setCardPos(f32 y);
  f32 getCardPos() const;
  // The card at y and its handle at -y, so the handle stays under the finger.
  void setCardPosAndHandle(f32 y);
  bool isTouchOnCard() const;
  void scrollUp();
  void scrollDown();
  void setTaskScroll(f32 y);
  // The memo's touch input in the record's browsing state; true when it
  // started opening the card.
  bool updateMemoInput();
  // The card's drag while the summary shows; true when it started closing.
  bool updateCardInput();
  // The layout A or B by the scenario's summary kind.
  void updateLayout();

  u32 getState() const { return mRno & 0xff; }
  u32 getStep() const { return (mRno >> 8) & 0xff; }
  s32 getEntryNum() const;
  // 80 n - 320: how far the list of n entries scrolls.
  static f32 scrollMax(s32 entries) { return ROW_HEIGHT * f32(entries) - 4 * ROW_HEIGHT; }
  static s32 barRow(s32 entries);

  cUnitRef<uCourtFileGUI> mpOwner;
  cGUIInstAnimation* mpInstCur[2] = {};
  cGUIInstAnimation* mpInstMemoScroll = nullptr;
  f32 mTaskPosY = 0;
  bool mArrowOn[2] = {};
  s32 mPressedArrow = -1;
  cGUIInstAnimation* mpInstPage = nullptr;
  s32 mPageNum = 0;
  s32 mPageNo = 0;
  s32 mMode = 0;
  bool mIsClosing = false;
  bool mIsMemoActive = false;
  cTask mTask[TASK_NUM];
  cGUIInstAnimation* mpInstCard = nullptr;
  cGUIInstance* mpInstBar2 = nullptr;
  cGUIInstance* mpInstBar3 = nullptr;
  cGUIObjPolygon* mpObjBar = nullptr;
  // The card's objects for the current language.
  cGUIObjMessage* mpObjMemoTitle = nullptr;
  cGUIObjMessage* mpObjHeader[4] = {};
  cGUIObjMessage* mpObjLabel = nullptr;
  cGUIObjMessage* mpObjTitle = nullptr;
  cGUIObjMessage* mpObjDefA = nullptr;
  cGUIObjMessage* mpObjDefB = nullptr;
  cGUIObjMessage* mpObjVic = nullptr;
  cGUIObjMessage* mpObjCap = nullptr;
  cGUIObjMessage* mpObjDefAgeA = nullptr;
  cGUIObjMessage* mpObjVicAge = nullptr;
  cGUIObjMessage* mpObjDefAgeB = nullptr;
  cGUIObject* mpObjPartA[4] = {};
  cGUIObject* mpObjPartB[2] = {};
  cGUIObject* mpObjChild = nullptr;
  cGUIObj2D* mpObjHandle = nullptr;
  f32 mBarFade = 0;
  // The bar's last y, to tell a resting bar.
  f32 mBarY = 0;
  bool mIsCardBusy = false;
  rGUIMessage* mpMsgUI = nullptr;
  rGUIMessage* mpMsgMemo = nullptr;
  rGUIMessage* mpMsgSummary[SUMMARY_FILE_NUM] = {};
  rGUIMessage* mpMsgTask[TASK_FILE_NUM] = {};
  cAppParamHolder<APP_PARAM_ID_MEMOSUMMARY> mSummaryParam;
  cAppParamHolder<APP_PARAM_ID_MEMOTASK> mTaskParam;
  // The summary row the card shows; -1 none.
  s32 mSummaryNo = -1;
  std::string mCardText[CARD_TEXT_NUM];

 private:
  void setState(u32 state, u32 step = 0) { mRno = state | step << 8; }
  s32 currentSequence() const;
  void playArrowLooks();
  void setVar1(s32 value);
  bool isLow() const;
  void placeRows();
  void raiseBarAlpha();
  void setBarAlpha(u32 alpha);
  void setText(cGUIObjMessage* object, rGUIMessage* file, u32 index, std::string* copy = nullptr);
  void setSummaryPicture(u32 slot, const char* path);
  bool startCard(u32 state);
};
