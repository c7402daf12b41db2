#pragma once
// Runs one scenario script: the text of one label typed out in the script
// text object, its command tags handed to their handlers when the typing
// reaches them, the wait routines of commands that take time, skip, talk
// sounds, the lip-sync test and the jumps that commands request. The
// scenario owns two: player 0 runs sub-scripts and suspends player 1, the
// main script, while it runs.
#include <atomic>

#include "engine/framework/cUnitRef.h"
#include "game/framework/cAppParamBase.h"
#include "game/framework/cAppParamScript.h"
#include "game/framework/uAppGUI.h"
#include "game/script/cScriptCommand.h"

class cGUIObjScript;
class cGUIObjText;
class rGUIMessage;
class uMsgWndGUI;

class uScriptPlayer : public uAppGUI {
  KX_DECLARE_DTI(uScriptPlayer)
 public:
  enum : u32 {
    FLAG_RUN = 1u << 0,
    FLAG_READ = 1u << 1,
    FLAG_OPERABLE = 1u << 2,
    FLAG_SKIP = 1u << 3,
    FLAG_WAIT = 1u << 4,
    FLAG_REQ_STOP = 1u << 5,
    FLAG_REQ_LABEL = 1u << 6,
    FLAG_REQ_SUB_LABEL = 1u << 7,
    FLAG_REQ_LABEL_NAME = 1u << 8,
    FLAG_REQ_SCENE = 1u << 9,
    FLAG_REQ_BRANCH = 1u << 10,
    FLAG_REQ_TITLE = 1u << 11,
    FLAG_REQ_RESTART_3 = 1u << 12,
    FLAG_REQ_RESTART_4 = 1u << 13,
    FLAG_REQ_BG_SCRIPT = 1u << 14,
    FLAG_REQ_STORED = 1u << 15,
    FLAG_ANALYZE_PAUSE = 1u << 16,
    FLAG_THOUGHT = 1u << 17,
    FLAG_TWO_SPEAKERS = 1u << 20,
    FLAG_TALK_SE = 1u << 21,
    FLAG_SKIP_WAIT = 1u << 23,
    FLAG_LONG_WAIT = 1u << 24,
    FLAG_OPEN_WINDOW = 1u << 26,
    // Cleared after a jump request has been carried out; 11-13 stay.
    REQUEST_CLEAR_MASK = 0xC7E0,
  };
  enum : u32 {
    GUI_PRIORITY = 200,
    STATE_SIZE = 728,
    SCRIPT_NAME_SIZE = 24,
    LABEL_NAME_SIZE = 36,
    DRAW_CHAR_NUM = 128,
    NO_READ_FLAG = 0xFFFFFFFFu,
    NO_LINE_EFFECT = 0xFFFFFFFFu,
    COLOR_WHITE = 0xFFFFFFFFu,
    COLOR_THOUGHT = 0xFFFAD718u,  // command 7's colour
    SCRIPT_TYPE_BG = 12,
  };
  static constexpr const char* kLayoutPath = "UI\\0_system\\01_window\\sys_script_jpn";

  uScriptPlayer();
  explicit uScriptPlayer(s32 playerId);
  ~uScriptPlayer() override;

  void registerProperties(KxPropertyList* list) override;
  void setup() override;
  void move() override;
  void moveThird() override;
  void moveSecond() override {}
  void draw(cDraw* draw) override;
  void kill() override;
  void onTypingCharacters(cGUIObjText* text, s32 count) override;
  void onTypingGlyph(cGUIObjText* text, u32 code) override;

  // ---- scripts
  bool setScript(s32 type, u32 index, u32 label, bool force);
  bool setScriptByLabelName(s32 type, u32 index, const char* labelName);
  void stop();
  static rGUIMessage* loadMessage(const char* path);
  // "script\output\_<name>_jpn" with the language code of the current language.
  static bool getScriptPath(const char* name, char* out, u32 size);

  // ---- commands
  void analyze(const cScriptCommand* record);
  void setExtendRoutine(s32 lateFrames);
  void updateExtendRoutine();
  void endExtendRoutine();
  void resetRoutineNo() {
    mRoutineNo = 0;
    mRoutineTimer = 0.0f;
  }
  static u32 getTextColor(s32 id);

  // One handler and one wait routine per command id; the command families
  // fill them, and a test may install its own.
  using Handler = void (*)(uScriptPlayer* player, const cScriptCommand* record);
  using Routine = void (*)(uScriptPlayer* player);
  static constexpr u32 COMMAND_ID_NUM = 804;
  static void setHandler(s32 id, Handler handler);
  static void setRoutine(s32 id, Routine routine);
  // The wait routine that ends at its first step.
  static void routineEndAtOnce(uScriptPlayer* player);
  static Handler getHandler(s32 id);
  static Routine getRoutine(s32 id);
  // The page-end routines by the page-end command that chose them.
  static void setPageClearRoutine(s32 id, Routine routine);
  static Routine getPageClearRoutine(s32 id);
  static bool isPageClearType(u32 id);
  // Every command family's handlers and wait routines into the tables (the
  // scenario does it when it creates its players); each family fills its own.
  static void installCommands();
  static void installPageEndCommands();
  static void installFlowCommands();
  static void installTextCommands();
  static void installFadeCommands();
  static void installSceneCommands();
  static void installCharacterCommands();
  static void installMovieCommands();
  // The dance movie (547) has been watched to its end in this run.
  static bool isDanceSeen();
  static void installSoundCommands();
  static void installFlashCommands();
  // The testimony and choice commands; the court record and courtroom commands.
  static void installTestimonyCommands();
  static void installCourtCommands();
  static void installCameraCommands();
  static void installControlCommands();
  static void installChapterEndCommands();
  // The detective-part menu commands.
  static void installDetectiveCommands();
  // The event-cut, text-cut and memo commands.
  static void installEventcutCommands();
  // The investigation, top-view and credit commands.
  static void installCreditCommands();
  // The spirit-vision commands with the oracle demo.
  static void installSpiritCommands();
  // The point-out movie and puzzle-box commands.
  static void installPointOutCommands();
  // The insight and psycho-display, emotion-scope and objection-combo families.
  static void installInsightCommands();
  static void installKokoroCommands();
  static void installComboCommands();
  // The investigation mode and fingerprint commands.
  static void installInvestigationCommands();
  static void installFingerprintCommands();
  // Whether the command takes time: only such an id may be a saved wait.
  static bool hasWaitRoutine(u32 id);
  void updatePageClear();
  // The page end: the routines of the seven page-end types and the ways a
  // page ends.
  void clearPage(u32 soundType);
  void clearPageSilent();
  void finishPage();
  void endPageWait();
  void updatePageWait();
  void updatePageAuto();
  void updatePageCourtRecord();
  void updatePageInsight();
  void updatePageTestimonyDemo();
  void updatePageExamineDemo();
  void updatePageComboEnd();

  // ---- services the commands share
  void requestFade(u32 colorType, u32 mode, f32 time);
  void requestFadeColor(u32 mode, u32 color, bool fadeIn, f32 time);
  void requestFaderColor(u32 fader, u32 color, bool fadeIn, f32 time);
  bool isFading() const;
  void setBgmVolume(u32 volume, u32 timeIndex);
  static f32 getWaitFrame(u32 index);
  static f32 getShortWaitFrame(u32 index);
  static u32 getFadeTime(u32 index);
  void requestStatementJump(u32 statement);
  // The jump to a label of this script, carried out at the next update.
  void requestLabelJump(s32 label);
  // The same from a wait routine, which then rests until the jump replaces it.
  static constexpr u32 ROUTINE_RESTED = 0xFFFF;
  void requestRoutineJump(s32 label) {
    requestLabelJump(label);
    mRoutineNo = ROUTINE_RESTED;
  }
  void setAnalyzePause(bool on, s32 routineNo);
  void showInsightText(u32 label);
  void hideInsightText();

  // The message window of the unit hub; null while there is none.
  static uMsgWndGUI* getMsgWnd();

  // ---- state
  bool isPageRead() const { return mFlag[0] & FLAG_READ; }
  bool isTalking(s32 characterId) const;
  static s32 getPlayerCharaType(s32 n) { return n >= 0 && n <= 2 ? n : 0; }
  void pushDrawChar(u32 character);
  void addDrawCharNum(s32 n) { mDrawCharNum += u32(n); }
  void clearDrawChar() {
    mDrawCharStart = 0;
    mDrawCharCount = 0;
  }
  u32 getDrawCharCount() const { return mDrawCharCount; }
  u32 getDrawChar(u32 n) const { return mDrawChar[(mDrawCharStart + n) % DRAW_CHAR_NUM]; }
  cGUIObjScript* getScriptObj() const { return mpScriptObj; }
  // Null for a layout whose text object is missing or of the wrong class.
  void setScriptObj(cGUIObjScript* object) { mpScriptObj = object; }
  const char* getLoadedScriptName() const { return mScriptName; }
  rGUIMessage* getMessageResource() const { return mpMsgRes; }

  // The flag word as the scenario reads it: whole, in one atomic load.
  u32 loadFlag() const { return std::atomic_ref<u32>(const_cast<u32&>(mFlag[0])).load(std::memory_order_acquire); }
  void storeFlag(u32 flag) { std::atomic_ref<u32>(mFlag[0]).store(flag, std::memory_order_release); }
  bool isRunning() const { return loadFlag() & FLAG_RUN; }

  void saveState(u8* out) const;
  // Checks the whole record first: a bad one changes nothing and answers false.
  bool restoreState(const u8* in);
  static bool checkState(const u8* in, s32 playerId);

  // The talk sound of a talk sound type: effect kind (-1 none), number and
  // whether it is tested for already playing.
  struct TalkSe {
    s32 kind = -1;
    s32 no = 0;
    bool checkPlaying = false;
  };
  static TalkSe getTalkSe(s32 type, bool headphones, s32 variant);
  // Whether the typed characters' last two let the mouth move.
  bool isTalkingPunctuation(bool japanese) const;

  s32 mID = 0;
  cGUIObjScript* mpScriptObj = nullptr;
  alignas(std::atomic_ref<u32>::required_alignment) u32 mFlag[1] = {};
  rGUIMessage* mpMsgRes = nullptr;
  s32 mScriptType = 0;
  u32 mScriptIndex = 0;
  u32 mLabelNo = 0;
  u32 mPageNo = 0;
  u32 mReadFlgPageNo = NO_READ_FLAG;
  u32 mDrawCharNum = 0;
  s32 mTalkChrID = 0;
  s32 mTalkTextSE = 7;
  s32 mTalkNameTagID = 0;
  u32 mExcelRow = 0;
  u32 mMacroFileNo = 0;
  u32 mMacroLabel = 0;
  u32 mTextColor = COLOR_WHITE;
  u32 mExtendRoutine = 0;
  u32 mPageClearType = 0;
  s32 mAnalyzePauseRno = 0;
  s32 mExtendRoutineLateFrame = 0;
  cScriptCommand mParam = {};
  u32 mWork[4] = {};
  u32 mRoutineNo = 0;
  f32 mRoutineTimer = 0.0f;
  u32 mApRoutineNo = 0;
  u32 mReqLabelNo = 0;
  u32 mSceneJumpNo = 0;
  u32 mBranchSceJumpNo = 0;
  u32 mBgScriptjumpIndex = 0;
  u32 mLineEfcPos = NO_LINE_EFFECT;
  f32 mMuzaiPageClearHoldTime = 0.0f;

  char mScriptName[SCRIPT_NAME_SIZE] = {};
  u32 mJumpScenarioNo = 0;
  u32 mJumpSceneNo = 0;
  u32 mJumpScriptType = 0;
  u32 mJumpScriptIndex = 0;
  char mJumpLabelName[LABEL_NAME_SIZE] = {};
  u32 mDrawChar[DRAW_CHAR_NUM] = {};
  u16 mDrawCharStart = 0;
  u16 mDrawCharCount = 0;
  s32 mTalkSubChrID = 1;
  s32 mTalkMuteFrame = 0;
  bool mOnce = false;
  u32 mCommandWord = 0;  // kept, saved and reset for the commands
  cGUIObjText* mpInsightObj[3] = {};
  cAppParamHolder<APP_PARAM_ID_NAMETAG> mNameTag;
  cUnitRef<cUnit> mLineEffect;
  // The marker numbers the marker waits stop at: BGM channel, stream SE channel.
  s32 mBgmMarkerTarget = 0;
  s32 mStreamMarkerTarget = 0;
  // The characters that react while the not-guilty demo plays: each takes
  // action B or A as the demo's camera cuts change.
  struct ReactChara {
    s32 characterId = 0;
    s32 actionA = 0;
    s32 actionB = 0;
  };
  static constexpr u32 REACT_CHARA_NUM = 8;
  ReactChara mReactChara[REACT_CHARA_NUM] = {};
  u32 mReactCharaNum = 0;
  // False when the list is full.
  bool addReactChara(s32 characterId, s32 actionA, s32 actionB) {
    if (mReactCharaNum >= REACT_CHARA_NUM) return false;
    mReactChara[mReactCharaNum++] = ReactChara{characterId, actionA, actionB};
    return true;
  }
  void clearReactChara() {
    for (ReactChara& r : mReactChara) r = ReactChara{};
    mReactCharaNum = 0;
  }

  // ---- stage and control commands
  // The line effect: effect n (0-2) of the common 2D effect list at its
  // place, replacing the one shown; any other n ends it. endLineEffect lets
  // it finish (fade) or kills it at once.
  static constexpr const char* LINE_EFFECT_PATH = "effect\\com\\ef_com000_000";
  void setLineEffect(u32 n);
  void endLineEffect(bool fade);
  // The not-guilty demo's entries, appended by the script (the rest ignored).
  static constexpr u32 NOT_GUILTY_NUM = 8;
  s32 mNotGuilty[NOT_GUILTY_NUM][3] = {};
  u32 mNotGuiltyNum = 0;
  // The relic demo's timeline unit while it plays.
  cUnitRef<cUnit> mRelicDemo;

 private:
  void resetState(u32 label);
  void updateSkip();
  void showScriptText();
  bool isWorking() const;
};
