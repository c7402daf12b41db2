/*
 * Declares the chooser, its nested check panel and the tables that tie both to the layout. The
 * tables are indexed by character first and costume second, and the per-character arrays of the
 * two classes share CHR_NUM. The chooser holds the panel, camera, character, back button and
 * wallpaper through unit references, and its layout parts as plain pointers. The area calls
 * setUnlock() before setup() and afterwards polls isFinished(). The panel decides nothing itself:
 * it shows the names it is handed while the chooser reads the answer from the system window.
 */
#pragma once
// The costume chooser of the extras: three character tabs with the icons of
// their costumes and the chosen costume's name, the chosen character turning
// and walking in the 3D view behind, and, when the player leaves with a
// changed choice, a panel that lists the three costumes under the question.
#include "engine/core/KxMath.h"
#include "engine/framework/cUnitRef.h"
#include "game/framework/cAppParamBase.h"
#include "game/framework/cAppParamResource.h"
#include "game/character/uCharacter.h"
#include "game/framework/uAppGUI.h"
#include "game/framework/uAppMotionCamera.h"

class cGUIInstAnimation;
class cGUIInstance;
class cGUIObjMessage;
class rCameraList;
class rGUIMessage;
class uBackBtnGUI;
class uIOSExtraWallpaperGUI;

class uIOSExtraCostumeGUI : public uAppGUI {
  KX_DECLARE_DTI(uIOSExtraCostumeGUI)
 public:
  static constexpr const char* LAYOUT_PATH = "UI\\4_menu\\43_extra\\ios_ex_costume";
  static constexpr const char* CAMERA_LIST_PATH = "BG\\COMMON\\COMMON_cam_OBJ";
  static constexpr const char* NAME_MESSAGE_PATH = "msg\\UI_jpn";
  static constexpr u32 CHR_NUM = 3, COSTUME_NUM = 3;
  enum : u32 { EX_CHR_KOMORIBA = 0, EX_CHR_YUSHIMA = 1, EX_CHR_HIBANE = 2 };
  enum : s32 { INST_FRAME = 35, INST_HIDDEN = 48 };
  enum : s32 { OBJ_NAME_JPN = 7, OBJ_NAME = 14 };
  // The character ids the hub creates, their action and name message.
  struct Costume {
    s32 characterId;
    s32 action;
    s32 message;
  };
  // For example, COSTUMES[0][1] creates character 129 with action 93 and shows name message 67.
  // Each costume is a character id of its own, so changing costume means replacing the character.
  static constexpr Costume COSTUMES[CHR_NUM][COSTUME_NUM] = {
      {{3, 93, 63}, {129, 93, 67}, {136, 93, 70}},
      {{12, 93, 64}, {130, 93, 68}, {137, 93, 71}},
      {{48, 92, 65}, {131, 92, 69}, {138, 92, 72}},
  };
  static constexpr s32 TAB_INSTANCE[CHR_NUM] = {37, 38, 39};
  // A -1 means the layout has no icon for that costume; its mpIcon entry stays null, and every
  // loop over the icons has to allow for that.
  static constexpr s32 ICON_INSTANCE[CHR_NUM][COSTUME_NUM] = {{41, 42, 43}, {44, 45, -1}, {46, 47, -1}};
  // The icons' x by number of unlocked costumes (1-3); 0 keeps the layout's.
  static constexpr f32 ICON_X[CHR_NUM][COSTUME_NUM][COSTUME_NUM] = {
      {{60, 60, 60}, {160, 160, 160}, {160, 160, 260}},
      {{110, 60, 60}, {160, 160, 160}, {0, 0, 0}},
      {{110, 60, 60}, {160, 160, 160}, {0, 0, 0}},
  };
  static constexpr f32 COLLAPSED_ICON_X = 60.0f;
  // Looks: tabs, icons and the frame.
  enum : s32 {
    // The numbers have meaning only for their kind of instance: 5 is TAB_SELECTED on a tab and
    // ICON_DECIDED on an icon, and 1 is used by all three kinds.
    TAB_SELECTED = 5,
    TAB_UNSELECTED = 1,
    TAB_SELECTING = 10002,
    TAB_UNSELECTING = 10003,
    TAB_LOCKED = 10012,
    TAB0_SELECTED = 1000004,
    TAB0_SELECTING = 1000005,
    TAB0_UNSELECTING = 1000006,
    ICON_NORMAL = 6,
    ICON_CHOSEN = 1,
    ICON_DECIDED = 5,
    ICON_DECIDED_ALT = 10009,
    ICON_PRESSED = 10006,
    FRAME_SETUP = 7,
    FRAME_OPEN = 1000000,
    FRAME_SHOWN = 1,
    FRAME_CLOSE = 1000001,
  };
  enum : s32 { SYS_MESSAGE = 109, SE_KIND = 0, SE_DECIDE = 1, CHARACTER_POSITION = 40 };
  // Opening runs 0, 1, 2, 3. A switch runs 3, 4, 5, 6 and back to 3. Leaving runs 3, 7, 10 without
  // a change, or 3, 7, 8, 9, 10 when the change is confirmed; state 8 can also return to 3.
  enum : u32 {
    STATE_CHANGE = 0,
    STATE_OPEN = 1,
    STATE_OPENING = 2,
    STATE_INPUT = 3,
    STATE_SWITCH = 4,
    STATE_SWITCHING = 5,
    STATE_REOPEN = 6,
    STATE_LEAVE = 7,
    STATE_ASK = 8,
    STATE_WRITE = 9,
    STATE_DONE = 10,
  };

  // The panel over the system message window that lists the three costumes.
  class uCheckGUI : public uAppGUI {
    KX_DECLARE_DTI(uCheckGUI)
   public:
    static constexpr const char* LAYOUT_PATH = "UI\\4_menu\\43_extra\\ios_ex_costume_check";
    static constexpr const char* UI_MESSAGE_PATH = "msg\\iOS_UI_jpn";
    static constexpr u32 DRAW_PRIORITY = 910;
    static constexpr s32 INST_PANEL = 2, QUESTION_MESSAGE = 27;
    // First index is the language row, 0 for Japanese and 1 otherwise, then the character:
    // character 1 outside Japanese is object 18.
    static constexpr s32 NAME_OBJECT[2][CHR_NUM] = {{6, 13, 14}, {17, 18, 19}};
    static constexpr s32 QUESTION_OBJECT[2] = {15, 16};

    uCheckGUI();
    ~uCheckGUI() override;
    void setup() override;
    // Name line i gets that message of the name file, or nothing.
    void setCostumeText(u32 i, s32 message);

    cGUIObjMessage* getNameText(u32 i) const { return i < CHR_NUM ? mpName[i] : nullptr; }
    cGUIObjMessage* getQuestionText() const { return mpQuestion; }

   private:
    cGUIInstance* mpPanel = nullptr;
    cGUIObjMessage* mpName[CHR_NUM] = {};
    cGUIObjMessage* mpQuestion = nullptr;
    rGUIMessage* mpNameMessage = nullptr;
    rGUIMessage* mpUIMessage = nullptr;
  };

  uIOSExtraCostumeGUI();
  ~uIOSExtraCostumeGUI() override;

  void registerProperties(KxPropertyList* list) override;
  void setup() override;
  void move() override;
  void kill() override;

  void changeCharacter(u32 character, u32 costume);
  void updateCharacterMotion();
  void setTabLook(u32 character, s32 look);
  void setTabState(u32 character, s32 look);
  void setCostumeIconLook(u32 character, u32 costume, s32 look);
  void updateCostumeNames();
  bool isHitTab(u32 character, s32 hitId) const;
  void setCheckTexts();

  // Set by the area before the set-up.
  void setUnlock(u32 character, u32 costume, bool on) {
    // Indices out of range are ignored. The flags are counted only in setup(), so a later change
    // does not reach mCosNum until the next set-up.
    if (character < CHR_NUM && costume < COSTUME_NUM) mIsCostumeUnlock[character][costume] = on;
  }
  // Becomes true on leaving, either at once when nothing changed or after the new choice has been
  // stored.
  bool isFinished() const { return mFinished; }
  u32 getState() const { return mRno; }
  u32 getSubState() const { return mSubRno; }
  uCharacter* getCharacter() const { return mpCharacter.get(); }
  uAppMotionCamera* getCamera() const { return mpCamera.get(); }
  uCheckGUI* getCheckGUI() const { return mpCheck.get(); }
  cGUIInstAnimation* getFrame() const { return mpFrame; }
  cGUIInstAnimation* getTab(u32 i) const { return i < CHR_NUM ? mpTab[i] : nullptr; }
  cGUIInstAnimation* getIcon(u32 character, u32 costume) const {
    return character < CHR_NUM && costume < COSTUME_NUM ? mpIcon[character][costume] : nullptr;
  }
  cGUIObjMessage* getNameText(u32 i) const { return i < CHR_NUM ? mpName[i] : nullptr; }

  bool mIsCostumeUnlock[CHR_NUM][COSTUME_NUM] = {};
  // The choice as loaded by setup(), kept as the reference for deciding whether to ask on leaving.
  s32 mCostume[CHR_NUM] = {};
  // The choice being edited. The names, the icons and the shown character follow this one.
  s32 mCostumeTemp[CHR_NUM] = {};
  // Number of unlocked costumes, from 0 to 3. It selects the icon column, the locked look and the
  // looks of tab 0.
  u32 mCosNum[CHR_NUM] = {};
  u32 mChrCursor = 0;
  // The request filled in by stepInput() and carried out by STATE_SWITCH. Outside a switch,
  // mSwitchCos also marks the icon that looks chosen.
  s32 mSwitchChr = 0;
  s32 mSwitchCos = 0;
  // Step of the motion cycle, from 0 to 9.
  u32 mChrRoutine = 0;
  KxVector3 mChrPosOffs;
  f32 mChrBasePosX = 0.0f;
  f32 mChrAngleOffsY = 0.0f;
  // Elapsed time during a pause but a fraction from 0 to 1 during a walk, so each step has to
  // clear it when it ends.
  f32 mChrTimer = 0.0f;
  f32 mChrFrontWaitTime = 60.0f;
  f32 mChrBackWaitTime = 60.0f;
  // Radians per unit of getDeltaTime().
  f32 mChrRotateSpeed = 0.02f;
  KxVector3 mChrBackPos{0.0f, 44.0f, 621.0f};
  f32 mChrMoveTime = 80.0f;

 private:
  // Takes a signed costume so that a negative value is refused before the table is read.
  bool isUnlocked(u32 character, s32 costume) const {
    return character < CHR_NUM && costume >= 0 && costume < s32(COSTUME_NUM) && mIsCostumeUnlock[character][costume];
  }
  bool isIconShown(u32 character, u32 costume) const;
  s32 nameMessage(u32 character) const;
  bool isFrameEnd() const;
  void playFrame(s32 look);
  static s32 currentLook(const cGUIInstAnimation* instance);
  void stepInput();
  void stepSwitching();
  void updateSwitchingTabs();
  void killCharacter();
  // One pause, turn or move of the character motion; true when it is done.
  bool waitStep();
  bool turnStep();
  bool moveStep(const KxVector3& from, const KxVector3& to);

  // Instances looked up in the layout by setup(). They may be null, and this class does not delete
  // them.
  cGUIInstAnimation* mpFrame = nullptr;
  cGUIInstAnimation* mpTab[CHR_NUM] = {};
  cGUIInstAnimation* mpIcon[CHR_NUM][COSTUME_NUM] = {};
  cGUIObjMessage* mpName[CHR_NUM] = {};
  // Units that can end independently of the chooser, so each use fetches the pointer again and
  // tests it for null.
  cUnitRef<uCharacter> mpCharacter;
  cUnitRef<uAppMotionCamera> mpCamera;
  cUnitRef<uCheckGUI> mpCheck;
  cUnitRef<uIOSExtraWallpaperGUI> mpWallpaper;
  cUnitRef<uBackBtnGUI> mpBack;
  rCameraList* mpCameraList = nullptr;
  rGUIMessage* mpNameMessage = nullptr;
  cAppParamHolder<APP_PARAM_ID_CHARACTER> mCharacterTable;
  u32 mRno = STATE_CHANGE;
  // Used by STATE_SWITCHING only; it must be 0 on entering that state, or steps would be skipped.
  u32 mSubRno = 0;
  bool mFinished = false;
};
