#pragma once
// The backlog: the last 50 finished pages, logged as small records (script,
// label, page, name plate) in a ring, and shown again on request as a
// vertical list, newest at the bottom, reloaded from their scripts. The
// player scrolls it with the sub panel's arrows, the pad's page keys or a
// touch drag. The ring is part of the save record and of the retry data.
//
// Page keys (pad entries of the game's pad record): entries 12 (down) and 6
// lower the offset by 360, toward the newest page; entries 10 (up) and 7
// raise it, toward the oldest.
#include "engine/core/KxObject.h"
#include "game/framework/uAppGUI.h"

class rGUIMessage;
class cGUIObjPolygon;
class cGUIObjMessage;

class uBackLogGUI : public uAppGUI {
  KX_DECLARE_DTI(uBackLogGUI)
 public:
  static constexpr const char* LAYOUT_PATH = "UI\\0_system\\04_log\\backlog";
  static constexpr const char* UI_MESSAGES = "msg\\UI_jpn";  // language replaced
  static constexpr u32 LOG_MAX = 50;
  static constexpr u32 SAVE_SIZE = 1012;
  static constexpr f32 RECORD_STEP = 120.0f;
  static constexpr f32 OVERSCROLL_MAX = 100.0f;
  static constexpr f32 VISIBLE_TOP = -170.0f;
  static constexpr f32 VISIBLE_BOTTOM = 934.0f;
  static constexpr u32 PAGE_KEY_LOWER[2] = {12, 6};
  static constexpr u32 PAGE_KEY_RAISE[2] = {10, 7};
  // The record an empty log shows.
  static constexpr s32 PLACEHOLDER_TYPE = 13, PLACEHOLDER_LABEL = 9;

  enum : s32 { STATE_CLOSED = 0, STATE_OPENING = 1, STATE_CLOSING = 2, STATE_OPEN = 3 };
  enum : s32 { SCROLL_IDLE = 0, SCROLL_RAISE = 1, SCROLL_LOWER = 2 };

  // One log record.
  class cBackLogInfo : public KxObject {
    KX_DECLARE_DTI(cBackLogInfo)
   public:
    void registerProperties(KxPropertyList* list) override;
    void clear();

    s32 scriptType = 0;
    u32 index = 0;
    u32 labelNo = 0;
    u32 pageNo = 0;
    s32 nameTag = 10;
    f32 posY = 0.0f;
    rGUIMessage* pMsgRes = nullptr;
    cGUIInstAnimation* pInstSerif = nullptr;
    cGUIObjMessage* pObjBackLog = nullptr;
    cGUIObjMessage* pObjNameTag = nullptr;
    bool active = false;
  };

  uBackLogGUI();
  ~uBackLogGUI() override;

  void registerProperties(KxPropertyList* list) override;
  void setup() override;
  void move() override;
  void draw(cDraw* draw) override;
  void kill() override;
  void onFlowEvent(s32 flowId, u32 argument) override;

  void addLog(s32 scriptType, s32 index, s32 labelNo, s32 pageNo, s32 nameTag);
  void buildLog();
  // The sub panel's name for the same lay-out.
  void setupPages() { buildLog(); }
  void open();
  void close();
  // The routine step of the open list; step 2 is set from outside.
  void setStep(s32 step) { mStep = step; }

  void save(u8* block) const;
  // Checks the whole block first: a ring slot past 49, more than 50 records,
  // or a held record with a script type past 14 or an index past its table's
  // rows answers false and changes nothing.
  bool restore(const u8* block);
  static bool check(const u8* block);

  bool isOpen() const { return mOpenFlags & OPEN_FLAG; }
  bool isFit() const { return mOpenFlags & FIT_FLAG; }
  bool isPlaceholder() const { return mPlaceholder; }
  const cBackLogInfo& getInfo(u32 slot) const { return mBackLogInfo[slot % LOG_MAX]; }
  f32 getScrollBarSize() const { return mBarSize; }
  f32 getScrollBarY() const { return mBarY; }
  f32 getScrollBarAlpha() const { return mBarAlpha; }
  f32 getScrollTarget() const { return mScrollTarget; }
  // The record's place on the screen this frame: posY plus the offset.
  f32 getRecordY(u32 slot) const { return getInfo(slot).posY + mBasePosY; }
  // Whether the record shows this frame: active and inside the visible band.
  bool isRecordVisible(u32 slot) const;

  s32 mState = STATE_CLOSED;
  s32 mScrollState = SCROLL_IDLE;
  f32 mSpeedMax = 15.0f;
  f32 mSpeedHightMax = 72.0f;
  s32 mLogNext = 0;
  s32 mLogTop = 0;
  u32 mLogNum = 0;
  f32 mBasePosY = 0.0f;
  f32 mMaxScrollY = 0.0f;
  f32 mSpeed = 15.0f;
  f32 mScrollBarSize = 0.0f;
  f32 mScrollBarMaxY = 0.0f;
  cGUIInstAnimation* mpInstScroll = nullptr;
  cGUIObjPolygon* mpObjScrollBar = nullptr;
  cGUIObject* mpObjScrollBarNew = nullptr;
  cGUIObject* mpObjScrollBarOld = nullptr;
  cGUIInstAnimation* mpInstSerifNew = nullptr;
  cGUIInstAnimation* mpInstSerifOld = nullptr;
  f32 mSerifNewY = 0.0f;
  f32 mSerifOldY = 0.0f;
  cBackLogInfo mBackLogInfo[LOG_MAX];
  f32 mDelayTime = 1.0f;

 private:
  enum : u32 { OPEN_FLAG = 1u << 0, FIT_FLAG = 1u << 1 };

  void findParts();
  bool loadText(cBackLogInfo& info);
  void releaseTexts();
  void closeDown();
  void scroll(f32 dt);
  void updateScrollBar(f32 dt);
  void place();
  static void playOn(cGUIInstAnimation* instance, s32 id);

  u32 mOpenFlags = 0;
  s32 mStep = 0;
  f32 mScrollTarget = 0.0f;
  f32 mBarBaseSize = 0.0f;
  f32 mBarSize = 0.0f;
  f32 mBarY = 0.0f;
  f32 mBarAlpha = 0.0f;
  f32 mBarTimer = 0.0f;
  f32 mLastBarY = 0.0f;
  bool mPlaceholder = false;
  cGUIInstAnimation* mpInstList = nullptr;
  rGUIMessage* mpNameMsg = nullptr;
  rGUIMessage* mpUIMsg = nullptr;
};
