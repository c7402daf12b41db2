#pragma once
// The scenario: where the story stands, the player's court record and memo,
// the testimony under cross-examination, the conditions that scripts
// register, the special modes' state and the text options. It owns the
// scene unit, the two script players and the message input unit, and does
// no work of its own each frame: the scenario area, the players and the
// units that call it drive it.
#include <atomic>
#include <memory>

#include "engine/framework/cSystem.h"
#include "engine/framework/cUnitRef.h"
#include "game/script/cIdList.h"
#include "game/script/cScenarioParam.h"

class uScene;
class uScriptPlayer;
class uMsgInput;
class uObjectionComboController;
class sAppUnit;

class sScenario : public cSystem {
  KX_DECLARE_DTI(sScenario)
 public:
  static constexpr u32 STATEMENT_NUM = 10;
  static constexpr u32 ANSWER_NUM = 4;
  static constexpr u32 CHOICE_NUM = 3;
  static constexpr u32 SNAPSHOT_NUM = 30;
  static constexpr u32 PLACE_NUM = 35;
  static constexpr u32 TOPIC_ENTRY_NUM = 4;
  static constexpr u32 BRANCH_NUM = 8;
  static constexpr u32 DETECTIVE_END_NUM = 16;
  static constexpr u32 INSIGHT_HISTORY_NUM = 4;
  // The rows of the court record's evidence and person-file tables.
  static constexpr u32 EVIDENCE_ID_NUM = 248;
  static constexpr u32 PROFILE_ID_NUM = 174;

  // mSceFlag bits that more than one part tests.
  enum : u32 {
    SCE_FLAG_TESTIMONY = 0x1,
    SCE_FLAG_DECISION = 0x2,
    SCE_FLAG_PRESENT = 0x8,
    SCE_FLAG_BACKLOG = 0x20,
    SCE_FLAG_POINT_OUT = 0x80,
    SCE_FLAG_PANEL_0 = 0x100,
    SCE_FLAG_PANEL_1 = 0x200,
    SCE_FLAG_KOKORO = 0x1000,
    SCE_FLAG_SPIRIT = 0x2000,
    SCE_FLAG_POINT_OUT_MOVIE = 0x4000,
    SCE_FLAG_PUZZLE_BOX = 0x8000,
    SCE_FLAG_EXAMINE_CONTINUE = 0x10000,
    SCE_FLAG_INSIGHT_ANYWHERE = 0x100000,
    SCE_FLAG_NO_SKIP = 0x200000,
    SCE_FLAG_PSYCHO = 0x800000,
    SCE_FLAG_PSYCHO_SWITCH = 0x10000000,
    // Set by a script wait around a save that must not record what sounds.
    SCE_FLAG_SAVE_WITHOUT_SOUND = 0x40000000,
  };
  enum : u32 { SCE_FLAG2_LOCKED = 0x4 };

  // The sound-effect kinds of the special modes.
  enum : s32 { SE_KIND_INSIGHT = 10, SE_KIND_KOKORO = 11, SE_KIND_PSYCHO = 13 };

  struct cStatement {
    s32 condFlagType = 0;
    s32 condFlagNo = 0;
    s32 labelNo = 0;
    s32 pressLabelNo = 0;
    s32 key = 0;
    s32 param = 0;
    s32 reserved = 0;
    s32 kind = 0;  // 1 a statement; 2 a line that the statement counts skip
    u8 enable = 0;
  };
  struct cAnswer {
    s32 key = 0;
    s32 itemKind = 0;
    s32 itemId = 0;
    u8 enable = 0;
  };
  struct cChoice {
    s32 id = 0;
    s32 labelNo = 0;
    u8 enable = 0;
  };
  struct cTopic {
    struct Entry {
      s32 id = 0;  // 0 = free
      s32 labelNo = 0;
      s32 nextId = 0;
      s32 nextLabelNo = 0;
    };
    Entry mEntry[TOPIC_ENTRY_NUM];
    u8 mFlag = 0;
  };
  struct cFlagPair {
    s32 type = 0;
    s32 no = 0;
  };
  struct cItem {
    s32 itemKind = 0;  // 0 evidence, else a person file
    s32 itemId = 0;
  };
  struct cDetectiveFlag {
    u8 button[4] = {};
    u8 reserved[4] = {};
    s32 label[2] = {};
  };
  struct cDetectiveValue {
    u8 used = 0;
    s32 id = 0;
    s32 value = 0;
  };
  struct cInsightInfo {
    struct History {
      s32 value = 0;
      u8 used = 0;
    };
    s32 mPlaceValue[PLACE_NUM] = {};
    u64 mPlaceBit = 0;
    s32 mCommandValue[4] = {};  // command 177
    s32 mSelectValue = 0;       // command 182
    History mHistory[INSIGHT_HISTORY_NUM];
    s32 mHistoryIndex = 0;
    s32 mStartValue[4] = {};  // command 181
    s32 mCarried = 0;
    u8 mFlag = 0;
    u8 isLoadResource = 0;
    s32 mWord[3] = {};  // the last two set by command 215
    s32 mTarget[2] = {};
  };
  struct cPsychoInfo {
    s32 mPlaceValue[PLACE_NUM] = {};
    u64 mPlaceBit = 0;
    s32 mPair[2] = {};  // a value and the label the panels go back to
    bool isLoadResource = false;
    u8 mLock = 0;
    s32 mLockPair[2] = {};
    s32 mValue = 0;
    s32 mTarget[2] = {};
  };
  struct cAppearChara {
    s32 characterId = 0;  // 0 = empty
    s32 stagePos = 0;
    s32 form = 0;
    s32 fadeIn = 0;
    s32 timeIndex = 0;
  };

  sScenario();
  ~sScenario() override;

  static sScenario* get() { return spInstance.load(std::memory_order_acquire); }

  void registerProperties(KxPropertyList* list) override;
  // The scenario state back to its start values; keeps the options, the
  // skip mode, the unit references and the start routine's words.
  void reset() override;  // slot 6

  // ---- units and players ----
  // At the scenario area's start: the scenario's GUIs through the unit hub,
  // then the scene, script players 0 and 1 and the message input. The
  // sub-panel controller is given the button bar before its set-up
  // (givePanels); its page-clear panel it makes itself.
  void createUnits();
  static void givePanels(sAppUnit* units);
  // At its end: those GUIs and the testimony demo, the players, the message
  // input, the scene and the objection combo, then the special modes' units.
  void deleteUnits();
  uScene* getScene() const;
  uMsgInput* getMsgInput() const;
  // Player 0 or 1; null for any other number.
  uScriptPlayer* getScriptPlayer(u32 n) const;
  // The first running player, 0 before 1.
  uScriptPlayer* getActiveScriptPlayer() const;
  // 0 or 1; 2 when none runs.
  s32 getActiveScriptPlayerNo() const;
  bool isScriptOperable() const;
  uObjectionComboController* getObjectionComboController();
  // Whether menus and panel buttons may act now.
  bool isOperable() const;
  void startFlash(s32 count);
  bool isMovieAnimePlaying() const;

  // The preset script of the current scenario through a short-lived preset
  // unit; false when it cannot be loaded, which changes nothing.
  bool runPresetScript();

  // ---- the script tables ----
  const char* getScriptInfo(u32 type, u32 index) const { return mParam.getScriptName(type, index); }
  const char* getCurrentScriptName() const { return mParam.getScriptName(mScenarioNo, mSceneNo); }
  u32 getScriptChapter(u32 type, u32 index) const { return mParam.getChapter(type, index); }
  u32 getScriptTableValue(u32 scenarioNo, u32 index) const { return mParam.getScene(scenarioNo, index); }
  static bool isValidScenarioNo(u32 n) { return cScenarioParam::isScenarioNo(n); }
  s32 findScriptIndex(u32 scenarioNo, u32 chapter, u32 scene) const {
    return mParam.findScriptIndex(scenarioNo, chapter, scene);
  }
  const cScenarioParam& getParam() const { return mParam; }

  // ---- story position and options ----
  void setNow(s32 mode, s32 day, s32 part) {
    mNowMode = mode;
    mNowDay = day;
    mNowPart = part;
  }
  bool isScenario6Early() const { return mScenarioNo == 6 && mChapterNo < 200; }
  s32 getLife() const { return mLife; }
  // Stored as given: the gauge's damage step clamps, not the scenario.
  void setLife(s32 value) { mLife = value; }
  // Whether the live scene's layout is one of the listed backgrounds
  // (4-7, 14-20, 24-26) that pick a resource variant.
  bool isListedBg() const;
  static bool isListedBgNo(s32 bg) { return (bg >= 4 && bg <= 7) || (bg >= 14 && bg <= 20) || (bg >= 24 && bg <= 26); }

  // ---- the start routine and the jumps ----
  // One frame of the start by the save data's start kind; true while it
  // needs more frames. Ends with mPostInitResult 1.
  bool updateStart();
  void clearPostInit() {
    mPostInitResult = 0;
    mPostInitRno = 0;
    mStartLeft = false;
  }
  // Player 1 on the main script of (mScenarioNo, mSceneNo) from label 0;
  // false for a position that names no script or a script that does not load.
  bool startMainScript();
  // The event, screen, background and bokeh faders clear at once.
  void resetFaders();
  void setupScreenFrame(bool continued);
  // A position that opens an episode keeps the frame the screen shows.
  static bool isOpeningPosition(u32 scenarioNo, u32 chapterNo, u32 tableValue);
  // Whether a start may go to (scenarioNo, sceneNo): a scenario number and
  // a row its script table holds.
  bool isStartPosition(u32 scenarioNo, u32 sceneNo) const;
  // Out of the scenario through the start-up check, which then goes on to `next`.
  static void changeArea(bool fade, const KxDTI* next);

 private:
  // The save data's game block and run-time records cleared, then reset.
  void clearGame();
  bool updateContinue();
  // The start at the save data's target; a retry brings back the court
  // record of the scene's start.
  bool startAtTarget(bool retry);
  // A start that cannot be made leaves for the title, the scenario reset.
  bool leaveStart(const char* why);
  bool finishStart();

 public:
  // ---- court record ----
  void addEvidence(u32 id);
  void addProfile(u32 id);
  void removeEvidence(u32 id) { mEvidenceList.remove(id); }
  void removeProfile(u32 id) { mProfileList.remove(id); }
  // The first occurrence of a becomes b; a that is not held is a script error.
  void replaceEvidence(u32 a, u32 b);
  void replaceProfile(u32 a, u32 b);
  bool hasEvidence(u32 id) const { return mEvidenceList.contains(id); }
  bool hasProfile(u32 id) const { return mProfileList.contains(id); }
  s32 getEvidenceIndex(u32 id) const { return mEvidenceList.find(id); }
  u32 getEvidenceNum() const { return mEvidenceList.size(); }
  u32 getEvidence(u32 i) const { return mEvidenceList.get(i); }
  u32 getProfileNum() const { return mProfileList.size(); }
  u32 getProfile(u32 i) const { return mProfileList.get(i); }
  void clearEvidence() { mEvidenceList.clear(); }
  void clearProfile() { mProfileList.clear(); }
  // Appends the held person files to a caller's list.
  void copyProfiles(cIdList& list) const;
  // Appends a list to the held person files as it is, duplicates included.
  void appendProfiles(const cIdList& list);
  void takeListSnapshot();
  void rebuildLists();

  // ---- detective memo ----
  void addMemoOpen(u32 id) { mMemoOpenList.pushUnique(id); }
  void addMemoDone(u32 id) { mMemoDoneList.pushUnique(id); }
  void addMemoDisp(u32 id) { mMemoDispList.pushUnique(id); }
  void removeMemoOpen(u32 id) { mMemoOpenList.remove(id); }
  u32 getMemoOpenNum() const { return mMemoOpenList.size(); }
  u32 getMemoNum() const { return mMemoDispList.size(); }
  u32 getMemo(u32 i) const { return mMemoDispList.get(i); }
  s32 getMemoIndex(u32 id) const { return mMemoDispList.find(id); }
  bool hasMemo() const { return !mMemoDispList.empty(); }
  // Open tasks newest first, then completed tasks newest first.
  void updateMemoDisp();
  void clearMemoOpen() { mMemoOpenList.clear(); }
  void clearMemoDone() { mMemoDoneList.clear(); }
  void clearMemoDisp() { mMemoDispList.clear(); }

  // ---- testimony ----
  // Appends an ordinary statement; false (and a print) when all ten slots
  // are used.
  bool addStatement(s32 condFlagType, s32 condFlagNo, s32 labelNo, s32 key, s32 param);
  // The statement commands' road: appends the statement as given.
  bool addStatement(const cStatement& statement);
  // Statements and answers emptied.
  void clearStatement();
  bool isStatementEnable(s32 i) const;
  s32 getStatementCount() const;
  s32 getStatementPos() const;
  s32 getFirstStatementNo() const;
  s32 getLastEnableStatementNo() const;
  s32 getLastStatementNo() const;
  s32 getNextStatementNo() const;
  s32 getPrevStatementNo() const;
  void setStatementByLabel(s32 label);
  void addAnswer(s32 key, s32 itemKind, s32 itemId);
  bool isAnswer() const;
  bool isStatementWithoutAnswer() const;
  bool isItemWithoutAnswer() const;
  void setHintTarget(s32 key) {
    mIsHintTarget = 1;
    mHintTargetKey = key;
  }
  void clearHintTarget() {
    mIsHintTarget = 0;
    mIsConsulted = 0;
    mHintTargetKey = 0;
  }
  bool isConsultHint() const { return mIsConsult && mMissCount > 1; }
  // 0 no hint, 1 the current statement is the target, 2 no enabled
  // statement is.
  s32 getConsultHintState() const;
  void addSpiritHintFailure() {
    if (mSpiritHintFailureCount < 2) ++mSpiritHintFailureCount;
  }
  bool isSpiritHintFailed() const { return mSpiritHintFailureCount > 1; }

  // ---- choices ----
  void clearChoice();
  void addChoice(s32 id, s32 label);
  s32 countEnabledSlots() const;
  // The chosen slot: a number off the table (a panel or a save sets it)
  // reads slot 0.
  const cChoice& getChosenChoice() const { return mChoice[u32(mChoiceNo) < CHOICE_NUM ? u32(mChoiceNo) : 0u]; }

  // ---- conditions ----
  void addBranchFlag(s32 type, s32 no);
  void addBranchItem(s32 kind, s32 id);
  bool checkBranchFlag(bool wantOn) const;
  bool checkBranchItem() const;
  void addDetectiveEndFlag(s32 type, s32 no);
  void addDetectiveEndItem(s32 kind, s32 id);
  bool isDetectiveEnd() const;
  void clearBranchFlag();
  void clearBranchItem();
  void clearDetectiveEnd();

  // ---- topics (place = the scene's layout number) ----
  void setTopic(u32 place, s32 id, s32 label);
  void setTopicNext(u32 place, s32 id, s32 nextId, s32 nextLabel);
  // The topic's record becomes its follow-up; answers the record (the
  // set's first when the topic is not in it; null off the sets).
  const cTopic::Entry* shiftTopic(u32 place, s32 id);
  const cTopic::Entry* advanceTopic(u32 place, s32 id) { return shiftTopic(place, id); }
  bool isTopicNext(u32 place, s32 id) const;
  bool hasTopicFollowUp(u32 place, s32 id) const { return isTopicNext(place, id); }
  bool hasTopicNextHere() const;
  // The two marks a script puts on a set's topic, the extra mark 2 that
  // names its own set, and the clears that wait for the next evolution
  // (topic id 0: none waits).
  void setTopicMark1(bool on, u32 place, s32 id);
  void setTopicMark2(bool on, u32 place, s32 id);
  void setTopicMark2Extra(bool on, u32 place, s32 id);
  void setTopicMark1Pending(u32 place, s32 id) { mTopicMark1Pending = {place, id}; }
  void setTopicMark2Pending(u32 place, s32 id) { mTopicMark2Pending = {place, id}; }
  bool isTopicMark1(u32 place, s32 id) const;
  bool isTopicMark2(u32 place, s32 id) const;
  bool isTopicMark2Extra(u32 place, s32 id) const;
  // The talked-about bit of a topic id; false off the bits.
  bool isTopicRead(s32 id) const;

  // ---- special modes ----
  bool isKokoroMode() const { return mSceFlag & SCE_FLAG_KOKORO; }
  bool isSaveWithoutSound() const { return mSceFlag & SCE_FLAG_SAVE_WITHOUT_SOUND; }
  void startKokoro(s32 kind);
  void endKokoro();
  void loadInsight(bool sync);
  void releaseInsight();
  void loadPsycho(bool sync);
  void releasePsycho();
  void setInsightPlace(bool on, u32 place, s32 value) { setPlace(mInsightInfo.mPlaceBit, mInsightInfo.mPlaceValue, on, place, value); }
  void setPsychoPlace(bool on, u32 place, s32 value) { setPlace(mPsychoInfo.mPlaceBit, mPsychoInfo.mPlaceValue, on, place, value); }
  bool isInsightPlace(u32 place, s32 value) const { return isPlace(mInsightInfo.mPlaceBit, mInsightInfo.mPlaceValue, place, value); }
  bool isPsychoPlace(u32 place, s32 value) const { return isPlace(mPsychoInfo.mPlaceBit, mPsychoInfo.mPlaceValue, place, value); }
  bool isInsightAvailable() const;
  bool isPsychoAvailable() const;
  void setInsightTarget(s32 a, s32 b) {
    mInsightInfo.mTarget[0] = a;
    mInsightInfo.mTarget[1] = b;
  }
  void setPsychoTarget(s32 a, s32 b) {
    mPsychoInfo.mTarget[0] = a;
    mPsychoInfo.mTarget[1] = b;
  }
  void setPsychoPair(s32 a, s32 b) {
    mPsychoInfo.mPair[0] = a;
    mPsychoInfo.mPair[1] = b;
  }
  bool isPsychoMatch(s32 a, s32 b) const {
    return mPsychoInfo.mLock && mPsychoInfo.mLockPair[0] == a && mPsychoInfo.mLockPair[1] == b;
  }
  void setPsychoValue(s32 value) { mPsychoInfo.mValue = value; }
  s32 getPsychoValue() const { return mPsychoInfo.mValue; }
  void addInsightHistory(s32 value);
  void clearInsightHistory();
  // The entry at the read index, or -1 past index 3 or at a free entry.
  s32 getInsightHistory() const;
  void nextInsightHistory() { ++mInsightInfo.mHistoryIndex; }
  void rewindInsightHistory() { mInsightInfo.mHistoryIndex = 0; }
  void clearInsight();
  void resetInsight();
  void clearPsycho();
  void resetPsycho();

  // ---- the save record ----
  // The record's room after the game block's head, and the bytes it uses.
  static constexpr u32 RECORD_SIZE = 13680;
  static constexpr u32 RECORD_USED = 13424;
  // Writes the record (RECORD_SIZE bytes): the story-flag sets, the
  // scenario's fields, then every owner's block. Reserved bytes are left as
  // they are.
  void save(u8* record);
  // The record checked whole first, its owners' blocks by their owners; a
  // refused record is printed, changes nothing and answers false.
  bool store(const u8* record);
  // The name of the first check a record fails, or null for a good one.
  const char* findRecordFault(const u8* record) const;
  bool checkRecord(const u8* record) const { return findRecordFault(record) == nullptr; }
  // Asked each frame after the store; true while a unit is still restoring.
  bool restoreUnit();
  // The court record at the scene start, the backlog and the hint counters
  // into the save data's retry data, and back at a retry start; refused retry
  // data is printed, changes nothing and answers false.
  void keepRetryData();
  bool restoreRetryData();

  // ---- fields, in their order ----
  cUnitRef<uScene> mScene;
  cUnitRef<uScriptPlayer> mScriptPlayer[2];
  cUnitRef<uMsgInput> mMsgInput;
  s32 mState = 0;  // 1 while the scenario runs
  s32 mPostInit = 0;
  s32 mPostInitResult = 0;
  s32 mPostInitRno = 0;
  // The start was refused and has asked for the title (leaveStart).
  bool mStartLeft = false;
  u32 mScenarioNo = 0;
  u32 mChapterNo = 0;
  u32 mSceneNo = 0;
  s32 mSceMode = 0;
  u32 mSceFlag = 0;
  u32 mSceFlag2 = 0;
  u32 mReg[4] = {};
  s32 mPlayer = 0;
  s32 mNowMode = 0;
  s32 mNowDay = 0;
  s32 mNowPart = 0;
  cStatement mStatement[STATEMENT_NUM];
  s32 mStatementNum = 0;
  s32 mStatementNo = 0;
  s32 mStatementTitleNo = 0;
  cAnswer mAnswer[ANSWER_NUM];
  s32 mPresentKind = 0;
  s32 mPresentId = 0;
  s32 mConsultLabelNo = 0;
  s32 mConsultFlagType = 0;
  s32 mConsultFlagNo = 0;
  s32 mConsultCarried[2] = {};  // carried by the save record only
  s32 mMissCount = 0;
  u8 mIsMissHint = 0;
  u8 mIsHintTarget = 0;
  u8 mIsConsulted = 0;
  s32 mHintTargetKey = 0;
  u32 mSpiritHintFailureCount = 0;
  cChoice mChoice[CHOICE_NUM];
  s32 mChoiceNo = 0;
  cIdList mEvidenceList;
  cIdList mProfileList;
  u32 mEvidenceSnapshot[SNAPSHOT_NUM] = {};
  u32 mProfileSnapshot[SNAPSHOT_NUM] = {};
  cIdList mMemoOpenList;
  cIdList mMemoDoneList;
  cIdList mMemoDispList;
  s32 mMemoSummaryNo = 0;
  s32 mMemoSubNo = 0;
  u8 mMemoSummaryKind = 0;
  // Cleared when the consult-hint button comes up; the save record leaves
  // it out.
  u8 mIsHintShown = 0;
  s32 mShowKind = 0;
  s32 mShowId = 0;
  s32 mShowHold[2] = {};
  s32 mLife = 100;
  cDetectiveFlag mDetectiveFlag;
  s32 mDetectivePhase = 4;
  s32 mDetectiveSel[4] = {-1, -1, -1, -1};
  s32 mDetectiveSub = 5;
  cTopic mTopic[PLACE_NUM];
  s32 mTopicSel = 0;
  u32 mTopicReadBits[18] = {};
  u8 mTopicChanged = 0;
  struct cTopicMark {
    u8 enable = 0;
    u32 place = 0;  // the extra mark's own set
    s32 id = 0;
  };
  struct cTopicPending {
    u32 place = 0;
    s32 id = 0;
  };
  cTopicMark mTopicMark1[PLACE_NUM];
  cTopicMark mTopicMark2[PLACE_NUM];
  cTopicMark mTopicMark2Extra;
  cTopicPending mTopicMark1Pending;
  cTopicPending mTopicMark2Pending;
  s32 mDetectivePresent[3] = {};
  s32 mDetectivePresentLabel = 0;
  // The item the investigation present chose last; the next present opens on it.
  s32 mPresentSelect = 0;
  cDetectiveValue mDetectiveValue[8];
  u32 mMoveBit[2] = {};
  s32 mStoredScript[3] = {};
  u8 mCarriedBlock[24] = {};  // carried by the save record only
  s32 mCarriedWord = 0;
  cItem mDetectiveEndItem[DETECTIVE_END_NUM];
  cFlagPair mDetectiveEndFlag[DETECTIVE_END_NUM];
  cFlagPair mBranchFlag[BRANCH_NUM];
  cItem mBranchItem[BRANCH_NUM];
  cInsightInfo mInsightInfo;
  cPsychoInfo mPsychoInfo;
  cUnitRef<uObjectionComboController> mObjectionComboCtrl;
  s32 mKokoroSel = 0;
  s32 mSkipMode = 0;
  bool mScreenQuake = true;  // the player's screen-quake option
  bool mAnimeSubTitle = true;
  bool mIsConsult = true;
  // Parks the panel buttons while set; the script commands set and clear it.
  bool mIsPanelButtonHide = false;
  s32 mTalkSeVariant = 0;
  u8 mFrameKeep = 0;
  f32 mTextSpeed[11] = {};
  u8 mIsRestore = 0;
  s32 mJobThreadSave = 0;
  cScenarioParam mParam;
  cAppearChara mAppearChara[4];
  u8 mAppearDirect = 0;
  // 1 from the court-entrance demo's command until its wait has ended.
  u8 mCourtInFlag = 0;
  // Set with mChoiceNo when the choice panel takes the player's pick;
  // cleared with the choices.
  u8 mChoicePicked = 0;

 private:
  // Held ids are rows of the court record's tables, which later read them.
  static bool isEvidenceId(u32 id);
  static bool isProfileId(u32 id);
  void setPlace(u64& bits, s32* values, bool on, u32 place, s32 value);
  static bool isPlace(u64 bits, const s32* values, u32 place, s32 value);
  bool isPlaceAvailable(u64 bits, const s32* target) const;
  // The current statement, or null when the index is off the table.
  const cStatement* getCurrentStatement() const;
  cTopic::Entry* findTopic(u32 place, s32 id);
  const cTopic::Entry* findTopic(u32 place, s32 id) const;

  // The record the store took, for the unit restore that follows it.
  std::unique_ptr<u8[]> mpRestoreRecord;

  static std::atomic<sScenario*> spInstance;
};
