/*
 * Declares a menu unit that a caller drives from outside: it reads the hit tests, moves the
 * cursors and focus, calls a decide method, then polls the AnimEnd tests before going on. The
 * parts of the layout are held as plain pointers that start out null, in single fields and in the
 * panel, episode and chapter arrays. The inline animation tests read a null part as finished, and
 * play skips it. The current episode, chapter and cursors are fields shared by these groups of
 * methods, so a change to one can alter what another returns.
 */
#pragma once
// The title menu: the top menu's mode buttons and side buttons, the episode
// carousel with its title bar, arrows and episode items, and the scrolling
// chapter list. It keeps no state machine of its own; the title screen
// drives it and reads its cursors. It also gives the texts of the message
// tags SCE, DAY and CHAP, so that questions can name the chosen episode and
// chapter.
#include "game/framework/cAppParamBase.h"
#include "game/framework/cAppParamScript.h"
#include "game/framework/uAppGUI.h"

class rGUIMessage;
class cGUIObjMessage;

class uIOSTitleGUI : public uAppGUI {
  KX_DECLARE_DTI(uIOSTitleGUI)
 public:
  static constexpr const char* LAYOUT_PATH = "UI\\4_menu\\40_title\\ios_title";
  // Language replaced; the chapter files take the episode's number.
  static constexpr const char* TITLE_MESSAGES = "msg\\title_jpn";
  static constexpr const char* UI_MESSAGES = "msg\\iOS_UI_jpn";
  static constexpr const char* CHAPTER_MESSAGES = "msg\\chapter%u_jpn";
  // Sizes CHAPTER_ROWS and mpMsgChapter, and has to agree with the six mChapter holders and the
  // six picture sequences from SEQ_PICTURE_FIRST. A further episode needs an entry in each of
  // them.
  static constexpr u32 EPISODE_NUM = 6;
  static constexpr u32 PANEL_NUM = 4;
  static constexpr u32 EPISODE_ITEM_NUM = 3;
  // Equals the largest entry of CHAPTER_ROWS, the 34 of episode 4. A larger entry there needs this
  // raised too, since mChapterItem has no room for more rows.
  static constexpr u32 CHAPTER_ITEM_NUM = 34;
  // The rows of each episode's chapter table that the menu offers.
  static constexpr u32 CHAPTER_ROWS[EPISODE_NUM] = {11, 19, 24, 9, 34, 24};
  // A text id with this bit comes from the interface messages.
  static constexpr u32 TEXT_UI = 0x80000000u;
  // Counts the terminator, so 63 bytes are left for text. With characters of three UTF-8 bytes, 20
  // of them and the two separating spaces take 62 bytes, and a 21st no longer fits.
  static constexpr u32 TITLE_TEXT_SIZE = 64;
  static constexpr f32 ITEM_SPACING = 120.0f, ITEM_TOP = 152.0f;
  static constexpr f32 DEFAULT_SCROLL_STEP = 924.0f;

  // KIND_NONE is negative, so a kind has to be ruled out as empty before it serves as an index or
  // is converted to unsigned.
  enum : s32 { KIND_NONE = -1, KIND_NEW_GAME = 0, KIND_CONTINUE = 1, KIND_EPISODES = 2, KIND_EXTRAS = 3 };
  enum : s32 { ITEM_START = 0, ITEM_CHAPTERS = 4 };
  enum : s32 { CURSOR_SIDE = 4, CURSOR_ARROWS = 3 };
  // Looks of single instances.
  enum : s32 {
    // Instance sequences and layout flows are numbered separately: 1 is SEQ_NORMAL when given to
    // play, but FLOW_TITLE when given to playFlow.
    SEQ_NORMAL = 1,
    SEQ_SELECTED = 5,
    SEQ_FOCUSED = 10006,
    SEQ_DECIDED = 10009,
    SEQ_HIDDEN = 10012,
    SEQ_ITEM_DECIDED = 1000008,
    // The episode number is added to this, so episode 3 has 1000013. The numbers after 1000015
    // belong to no episode.
    SEQ_PICTURE_FIRST = 1000010,  // the picture of episode 0; 1 to 5 follow
  };
  // Sequences of the whole layout.
  enum : u32 { FLOW_TITLE = 1, FLOW_CHAPTER_OPEN = 22, FLOW_CHAPTER_CLOSE = 23, FLOW_TO_SAVELOAD = 36 };
  enum : u32 { VAR_LEAVE = 4, VAR_SIDE_LEAVE = 5 };
  // Layout instances.
  enum : u32 {
    INST_OPTION = 74,
    INST_MANUAL = 75,
    INST_CLOUD = 96,
    INST_SLIDER = 95,
    INST_PICTURE_LEFT = 89,
    INST_PICTURE_CENTRE = 85,
    INST_PICTURE_RIGHT = 90,
    INST_TITLE_BAR = 82,
    INST_ARROW_LEFT = 36,
    INST_ARROW_RIGHT = 35,
    INST_CHAPTER_LIST = 42,
    INST_CHAPTER_ITEM = 17,
  };
  // The ids have a gap, 33 being left out, so an item's instance has to be looked up here and
  // can't be computed from the first id.
  static constexpr u32 EPISODE_ITEM_INST[EPISODE_ITEM_NUM] = {31, 32, 34};

  // Serves both the top menu's slots and the episode items. The defaults describe an empty slot:
  // no instance, no text and KIND_NONE.
  struct Panel {
    cGUIInstAnimation* inst = nullptr;
    cGUIObjMessage* text = nullptr;
    s32 kind = KIND_NONE;
  };
  // One row of the chapter list, with separate texts for kind and title. A row whose clone could
  // not be made keeps its null pointers, so users have to expect them below CHAPTER_ITEM_NUM as
  // well.
  struct ChapterItem {
    cGUIInstAnimation* inst = nullptr;
    cGUIObjMessage* kindText = nullptr;
    cGUIObjMessage* titleText = nullptr;
  };

  uIOSTitleGUI();
  ~uIOSTitleGUI() override;

  KxObject* getSubObject() override { return nullptr; }
  void registerProperties(KxPropertyList* list) override;
  void setup() override;
  void moveThird() override;
  void onFlowEvent(s32 flowId, u32 argument) override;

  // ---- tests ----
  bool isSetupDone() const { return mRno != RNO_SETUP; }
  bool isTransitionPlaying() const;
  bool isPanelAnimEnd() const;
  bool isEpisodeItemsAnimEnd() const;
  bool isChapterItemsAnimEnd() const;
  // True also when the layout has no such button, because isAnimEnd takes null as finished; a
  // caller that waits for the button is then not held up for ever.
  bool isOptionButtonAnimEnd() const { return isAnimEnd(mpOptionBtn); }
  bool isManualButtonAnimEnd() const { return isAnimEnd(mpManualBtn); }
  bool isCloudButtonAnimEnd() const { return isAnimEnd(mpCloudBtn); }
  // The range test comes first and keeps the array access in bounds. A negative cursor passed here
  // turns into a huge unsigned number, -1 into 4294967295, and gives false.
  bool isPanelHit(u32 slot) const { return slot < PANEL_NUM && isTouchOn(mPanel[slot].inst); }
  bool isOptionButtonHit() const { return isTouchOn(mpOptionBtn); }
  bool isManualButtonHit() const { return isTouchOn(mpManualBtn); }
  bool isCloudButtonHit() const { return isTouchOn(mpCloudBtn); }
  bool isEpisodeItemHit(u32 item) const { return item < EPISODE_ITEM_NUM && isTouchOn(mEpisodeItem[item].inst); }
  bool isChapterItemHit(u32 item) const { return item < CHAPTER_ITEM_NUM && isTouchOn(mChapterItem[item].inst); }
  // 0 is the left arrow and 1 the right. Any other side hands null to isTouchOn, which therefore
  // has to accept null, as it must for parts the layout lacks.
  bool isArrowHit(u32 side) const { return isTouchOn(side == 0 ? mpArrowLeft : side == 1 ? mpArrowRight : nullptr); }
  bool isTitleBarHit() const { return isTouchOn(mpTitleBar); }

  // ---- cursor and focus ----
  void setNowPanel(s32 slot) { mNowPanel = slot; }
  void setNowScenPanel(s32 item) { mNowScenPanel = item; }
  void setPanelFocus(u32 slot, bool on);
  void setEpisodeItemFocus(u32 item, bool on);
  void setChapterItemFocus(u32 item, bool on);
  void setOptionButtonFocus(bool on) { focusSide(mpOptionBtn, on); }
  void setManualButtonFocus(bool on) { focusSide(mpManualBtn, on); }
  void setCloudButtonFocus(bool on) { focusSide(mpCloudBtn, on); }
  void setMouseReaction(bool on);

  // ---- deciding ----
  void decidePanel();
  void decideOptionButton() { decideSide(mpOptionBtn); }
  void decideManualButton() { decideSide(mpManualBtn); }
  void decideCloudButton() { decideSide(mpCloudBtn); }
  void decideEpisodeItem();
  void decideChapterItem();

  // ---- modes and panels ----
  void enterMode(bool flag);
  void playModeLeave(bool flag);
  void showTitle();
  // Starts the layout's opening sequence and nothing more. The rows are filled by
  // buildChapterList, which is a call of its own.
  void openChapterList() { playFlow(FLOW_CHAPTER_OPEN); }
  void closeChapterList() { playFlow(FLOW_CHAPTER_CLOSE); }
  void playToSaveLoad() { playFlow(FLOW_TO_SAVELOAD); }
  void buildMode(s32 mode);
  void setPanel(u32 slot, u32 instanceId, u32 textId, s32 kind);
  void setPanelRange(u32 first, u32 last);

  // ---- episodes ----
  void setNowSceNum(u32 episode);
  u32 getNowSceNum() const { return mNowSceNum; }
  bool moveEpisodeLeft();
  bool moveEpisodeRight();
  void setEpisodeItems(u32 chapter);
  void openEpisodeItems(u32 chapter);
  void setArrowEnable(bool on);
  void playEpisodeItemSequence(u32 item, s32 sequence);
  void setScrollPos(f32 x);
  f32 getScrollPos() const;

  // ---- chapters ----
  void buildChapterList(u32 chapter);
  bool slideChapterList();
  void setListScroll(f32 y);
  f32 getListScroll() const;
  // Includes one row more than the list holds, as room past the last item. With 11 items and a
  // scale of 1 it is 12 * 120 = 1440; at a vertical scale of 0.5 it is 720.
  f32 getListHeight() const { return f32(mChapterItemNum + 1) * ITEM_SPACING * mScreenScale.y; }
  u32 getChapNum(u32 row) const;
  u32 getSceneNum(u32 row) const;
  u32 findChapterRow(u32 chapter, u32 episode) const;
  // The rows of an episode's table the menu uses: its count, or fewer when
  // the table is shorter; 0 without the table.
  u32 getUsedRows(u32 episode) const;

  // ---- tag texts; null for no text, "" when the message is missing ----
  const char* getEpisodeTitleText() const;
  const char* getChapterKindText() const;
  const char* getChapterTitleText() const;

  // ---- read back ----
  s32 getNowPanel() const { return mNowPanel; }
  s32 getNowScenPanel() const { return mNowScenPanel; }
  s32 getNowMode() const { return mNowMode; }
  u32 getNowChapNum() const { return mNowChapNum; }
  // Unchecked, and it touches no other field: the episode, the cursor and the list rows stay as
  // they were.
  void setNowChapNum(u32 n) { mNowChapNum = n; }
  u32 getNowTopNum() const { return mNowTopNum; }
  u32 getChapterItemNum() const { return mChapterItemNum; }
  // Chapter items the set-up made: the template and the clones it could add.
  u32 getChapterItemsMade() const { return mChapterItemsMade; }
  u32 getRangeFirst() const { return mRangeFirst; }
  u32 getRangeLast() const { return mRangeLast; }
  s32 getRememberedKind() const { return mRememberedKind; }
  bool isSceLeftMove() const { return mIsSceLeftMove; }
  bool isSceRightMove() const { return mIsSceRightMove; }
  bool isChapters() const { return mIsChapters; }
  bool isEventKey() const { return mIsEventKey; }
  bool isEpisodePanelEnabled() const { return mEpisodePanelEnabled; }
  // Points into this unit's own buffer, so the text lasts no longer than the unit and changes when
  // the title bar is written again. It is empty at first, not null.
  const char* getTitleBarText() const { return mTitleBarText; }
  // A reference can't be null, so a slot out of range gives slot 0. Check the slot first where
  // that would be mistaken for a real answer; the two item getters below behave alike.
  const Panel& getPanel(u32 slot) const { return mPanel[slot < PANEL_NUM ? slot : 0]; }
  const Panel& getEpisodeItem(u32 item) const { return mEpisodeItem[item < EPISODE_ITEM_NUM ? item : 0]; }
  const ChapterItem& getChapterItem(u32 item) const { return mChapterItem[item < CHAPTER_ITEM_NUM ? item : 0]; }
  // 0 is left and 1 is centre; every other number gives the right picture, with no null for a bad
  // index.
  cGUIInstAnimation* getPicture(u32 i) const { return i == 0 ? mpPicLeft : i == 1 ? mpPicCentre : mpPicRight; }
  cGUIInstNull* getSlider() const { return mpSlider; }
  cGUIInstNull* getChapterList() const { return mpChapterList; }
  const rGUIMessage* getTitleMessages() const { return mpMsgTitle; }
  const rGUIMessage* getChapterMessages(u32 episode) const {
    return episode < EPISODE_NUM ? mpMsgChapter[episode] : nullptr;
  }

  // Formats "%s  %s" into 63 bytes at most, never ending inside a UTF-8 character.
  static void formatTitleBar(char* out, u32 size, const char* first, const char* second);

 private:
  static constexpr u32 RNO_SETUP = 4;

  // Null counts as ended, so that waiting for a part the layout lacks doesn't block the menu.
  static bool isAnimEnd(const cGUIInstAnimation* i) { return !i || i->isAnimationEnd(); }
  static void play(cGUIInstAnimation* i, s32 sequence) {
    if (i) i->setSequenceId(sequence);
  }
  bool isTouchOn(const cGUIInstance* instance) const;
  void focusSide(cGUIInstAnimation* button, bool on);
  void decideSide(cGUIInstAnimation* button);
  void playFlow(u32 id);
  void setInt(u32 variable, s32 value);
  s32 currentFlow() const;
  const char* titleMessage(u32 n) const;
  const char* kindMessage(const cChapterParam* row) const;
  const cChapterParam* chapterRow(u32 episode, u32 row) const;
  void loadMessages();
  void releaseMessages();
  void findParts();

  rGUIMessage* mpMsgTitle = nullptr;
  rGUIMessage* mpMsgUI = nullptr;
  rGUIMessage* mpMsgChapter[EPISODE_NUM] = {};
  cGUIInstAnimation* mpOptionBtn = nullptr;
  cGUIInstAnimation* mpManualBtn = nullptr;
  cGUIInstAnimation* mpCloudBtn = nullptr;
  Panel mPanel[PANEL_NUM];
  Panel mEpisodeItem[EPISODE_ITEM_NUM];
  cGUIInstNull* mpSlider = nullptr;
  cGUIInstAnimation* mpPicLeft = nullptr;
  cGUIInstAnimation* mpPicCentre = nullptr;
  cGUIInstAnimation* mpPicRight = nullptr;
  cGUIInstAnimation* mpTitleBar = nullptr;
  cGUIObjMessage* mpTitleBarText = nullptr;
  cGUIInstAnimation* mpArrowLeft = nullptr;
  cGUIInstAnimation* mpArrowRight = nullptr;
  ChapterItem mChapterItem[CHAPTER_ITEM_NUM];
  cGUIInstNull* mpChapterList = nullptr;

  s32 mNowPanel = 0;
  // Both ends are slot numbers: 0 to 3 spans all PANEL_NUM slots, so mRangeLast is the last slot
  // itself and not one past it.
  u32 mRangeFirst = 0, mRangeLast = 3;
  s32 mNowScenPanel = 0;
  s32 mNowMode = 2;
  u32 mNowSceNum = 0;
  u32 mNowChapNum = 0;
  u32 mNowTopNum = 0;
  u32 mChapterItemNum = 0;
  u32 mChapterItemsMade = 0;
  bool mIsSceLeftMove = true;
  bool mIsSceRightMove = true;
  bool mIsChapters = false;
  bool mIsShortCutFade = false;
  bool mIsEventKey = false;
  s32 mRememberedKind = KIND_CONTINUE;
  bool mEpisodePanelEnabled = false;
  // Starts at one so that getListHeight gives unscaled sizes until a real scale is stored; a zero
  // here would make the height 0.
  KxVector2 mScreenScale = KxVector2::ONE;
  char mTitleBarText[TITLE_TEXT_SIZE] = {};

  // Each holder is a different type because its parameter id is a template argument. They can't
  // form an array, so picking one by episode number takes a branch for each.
  cAppParamHolder<APP_PARAM_CHAPTER00> mChapter0;
  cAppParamHolder<APP_PARAM_CHAPTER01> mChapter1;
  cAppParamHolder<APP_PARAM_CHAPTER02> mChapter2;
  cAppParamHolder<APP_PARAM_CHAPTER03> mChapter3;
  cAppParamHolder<APP_PARAM_CHAPTER04> mChapter4;
  cAppParamHolder<APP_PARAM_CHAPTER05> mChapter5;
};
