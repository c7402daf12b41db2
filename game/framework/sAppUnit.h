#pragma once
// The game's unit system: the engine's unit system with the game's names for
// move lines and unit groups, and the hub of fixed slots that holds every
// unit of which the game has at most one. A slot's unit is reached only
// through the hub's getters, which hand out weak references.
#include "engine/framework/cUnitRef.h"
#include "engine/framework/sUnit.h"

class uCharacter;
class uScene;
class uScriptPlayer;
class uMsgInput;

// One row per slot, in slot order: number, class name without its leading
// u, move line, unit groups, then whether the slot has the generic create,
// get, delete and exist operations. Everything about a slot follows from
// its row.
#define KX_APP_UNIT_SLOTS(X)                                                           \
  X(1, MsgWndGUI, LINE_GUI, MASK_PAUSE_GUI, 1, 1, 1, 1)                                \
  X(2, BackLogGUI, LINE_GUI, MASK_GUI, 1, 1, 1, 0)                                     \
  X(3, ObjectionGUI, LINE_GUI, MASK_GUI, 1, 1, 1, 0)                                   \
  X(4, SubPanelCtrlGUI, LINE_NOPAUSE_GUI, MASK_GUI, 1, 1, 1, 1)                        \
  X(5, TestimonyGUI, LINE_GUI, MASK_PAUSE_GUI_EXCEPT_MOVIE, 1, 1, 1, 0)                \
  X(6, CourtFileGUI, LINE_GUI, MASK_GUI, 1, 1, 1, 1)                                   \
  X(7, VsFaceGUI, LINE_GUI, MASK_GUI, 1, 1, 1, 0)                                      \
  X(8, EventcutGUI, LINE_GUI, MASK_PAUSE_GUI, 1, 1, 1, 1)                              \
  X(9, TextcutGUI, LINE_GUI, MASK_PAUSE_GUI, 1, 1, 1, 1)                               \
  X(10, MovieAnime, LINE_GUI, MASK_STATIC, 0, 0, 1, 0)                                 \
  X(11, ThumbnailGUI, LINE_GUI, MASK_PAUSE_GUI_EXCEPT_MOVIE, 1, 1, 1, 0)               \
  X(12, TestimonyDemoGUI, LINE_GUI, MASK_GUI, 1, 1, 1, 1)                              \
  X(13, ExamineDemoGUI, LINE_GUI, MASK_GUI, 1, 1, 1, 0)                                \
  X(14, OracleDemo, LINE_GUI, MASK_GUI, 1, 1, 1, 1)                                    \
  X(15, CourtInDemoGUI, LINE_GUI, MASK_GUI, 1, 1, 0, 1)                                \
  X(16, GuiltyDemoGUI, LINE_GUI, MASK_GUI, 1, 1, 1, 0)                                 \
  X(17, NotGuiltyDemoGUI, LINE_GUI, MASK_GUI, 1, 1, 1, 0)                              \
  X(18, RetryDemoGUI, LINE_GUI, MASK_GUI, 1, 1, 1, 0)                                  \
  X(19, KokoroDemoGUI, LINE_GUI_00, MASK_PAUSE_GUI, 1, 1, 1, 1)                        \
  X(20, KokoroScope, LINE_GUI, MASK_PAUSE_GUI, 1, 1, 1, 1)                             \
  X(21, SpiritVision, LINE_GUI, MASK_PAUSE_GUI, 1, 1, 1, 1)                            \
  X(22, SpiritAssertionChangeGUI, LINE_GUI_01, MASK_PAUSE_GUI, 1, 1, 1, 1)             \
  X(23, PointOutMovie, LINE_GUI, MASK_PAUSE_GUI, 1, 1, 1, 1)                           \
  X(24, PuzzleBox, LINE_GUI, MASK_PAUSE_GUI, 1, 1, 1, 1)                               \
  X(25, MentalGaugeGUI, LINE_GUI, MASK_PAUSE_GUI_MENTAL_GAUGE, 1, 1, 1, 0)             \
  X(26, TopViewGUI, LINE_GUI, MASK_PAUSE_GUI, 1, 1, 1, 1)                              \
  X(27, SaveDataGUI, LINE_NOPAUSE_GUI, MASK_GUI, 1, 1, 1, 0)                           \
  X(28, SaveLoadGUI, LINE_NOPAUSE_GUI, MASK_GUI, 1, 1, 1, 1)                           \
  X(29, LoadingIconGUI, LINE_GUI, MASK_STATIC_GUI, 0, 1, 0, 1)                         \
  X(30, SkipGUI, LINE_GUI_01, MASK_STATIC_GUI, 1, 0, 0, 1)                             \
  X(31, InsightGUI, LINE_GUI, MASK_GUI, 1, 1, 1, 0)                                    \
  X(32, InsightDemoGUI, LINE_GUI, MASK_GUI, 1, 1, 1, 0)                                \
  X(33, PsychoGUI, LINE_GUI, MASK_GUI, 1, 1, 1, 0)                                     \
  X(34, GadgetGUI, LINE_GUI, MASK_PAUSE_GUI, 0, 1, 1, 1)                               \
  X(35, DrologoGUI, LINE_GUI, MASK_GUI, 1, 1, 1, 0)                                    \
  X(36, BackBtnGUI, LINE_NOPAUSE_GUI, MASK_STATIC_GUI, 1, 1, 0, 1)                     \
  X(37, SysMsgGUI, LINE_NOPAUSE_GUI, MASK_STATIC_GUI, 1, 1, 1, 1)                      \
  X(38, IntervalGUI, LINE_GUI, MASK_GUI, 1, 1, 1, 1)                                   \
  X(39, IntervalWallpaperGUI, LINE_GUI, MASK_GUI, 1, 0, 1, 1)                          \
  X(40, CheckMainGUI, LINE_GUI, MASK_GUI, 1, 1, 1, 1)                                  \
  X(41, GameOverGUI, LINE_GUI, MASK_GUI, 1, 1, 1, 0)                                   \
  X(42, OpTitleGUI, LINE_GUI, MASK_GUI, 1, 1, 1, 1)                                    \
  X(43, CreditTextGUI, LINE_GUI, MASK_GUI, 1, 1, 1, 0)                                 \
  X(44, CreditScrTextGUI, LINE_GUI, MASK_GUI, 1, 1, 1, 0)                              \
  X(45, StaffRoll, LINE_GUI, MASK_GUI, 1, 1, 0, 0)                                     \
  X(46, BigFaceBgGUI, LINE_GUI, MASK_GUI, 1, 0, 1, 0)                                  \
  X(47, IOSTitleGUI, LINE_GUI, MASK_GUI, 1, 1, 1, 0)                                   \
  X(48, IOSTitleMainGUI, LINE_GUI, MASK_GUI, 1, 1, 1, 0)                               \
  X(49, IOSTitleTapScreenGUI, LINE_GUI, MASK_GUI, 1, 1, 1, 0)                          \
  X(50, IOSOptionGUI, LINE_NOPAUSE_GUI, MASK_GUI, 1, 1, 1, 0)                          \
  X(51, IOSWallpaperGUI, LINE_NOPAUSE_GUI, MASK_GUI, 1, 1, 1, 1)                       \
  X(52, IOSExtraIndexGUI, LINE_GUI, MASK_GUI, 1, 1, 1, 0)                              \
  X(53, IOSExtraGalleryGUI, LINE_GUI, MASK_GUI, 1, 1, 1, 0)                            \
  X(54, IOSExtraEvtcutGUI, LINE_GUI, MASK_GUI, 1, 1, 1, 0)                             \
  X(55, IOSExtraWallpaperGUI, LINE_GUI, MASK_GUI, 1, 1, 1, 0)                          \
  X(56, IOSManualGUI, LINE_GUI, MASK_GUI, 1, 1, 1, 0)                                  \
  X(57, ScreenFrameGUI, LINE_GUI, MASK_STATIC_GUI, 0, 1, 0, 1)

#define KX_APP_UNIT_FORWARD(n, Name, line, groups, c, g, d, e) class u##Name;
KX_APP_UNIT_SLOTS(KX_APP_UNIT_FORWARD)
#undef KX_APP_UNIT_FORWARD

#define KX_APP_UNIT_IF_0(...)
#define KX_APP_UNIT_IF_1(...) __VA_ARGS__

class sAppUnit : public sUnit {
  KX_DECLARE_DTI(sAppUnit)
 public:
  enum : u32 {
    LINE_SYSTEM = 0,
    LINE_SCHEDULER = 1,
    LINE_SCRIPT = 4,
    LINE_FADE = 5,
    LINE_LAYOUT = 7,
    LINE_CAMERA = 8,
    LINE_BG = 9,
    LINE_CHARACTER = 10,
    LINE_CHARACTER_00 = 11,
    LINE_EFFECT = 13,
    LINE_FILTER = 14,
    LINE_NOPAUSE_GUI = 16,
    LINE_GUI = 17,
    LINE_GUI_00 = 18,
    LINE_GUI_01 = 19,
    LINE_SOUND = 20,
    LINE_MOVIE = 21,
    LINE_ETC = 22,
    // The lines the game's own units use; they move on the game thread.
    LINE_GAME_LAST = LINE_ETC,
  };
  enum : u32 {
    GROUP_STATIC = 16,  // survives the end of a game screen
    GROUP_PAUSE = 17,
    GROUP_CHARACTER = 18,
    GROUP_BG = 19,
    GROUP_GUI = 20,
    GROUP_CAMERA = 21,
    GROUP_COLLISION = 22,
    GROUP_EXCEPT_MOVIE = 23,
    GROUP_MENTAL_GAUGE = 24,
  };
  static constexpr u64 MASK_STATIC = 1ull << GROUP_STATIC;
  static constexpr u64 MASK_PAUSE = 1ull << GROUP_PAUSE;
  static constexpr u64 MASK_BG = 1ull << GROUP_BG;
  static constexpr u64 MASK_GUI = 1ull << GROUP_GUI;
  static constexpr u64 MASK_PAUSE_GUI = MASK_PAUSE | MASK_GUI;
  static constexpr u64 MASK_STATIC_GUI = MASK_STATIC | MASK_GUI;
  static constexpr u64 MASK_PAUSE_GUI_EXCEPT_MOVIE = MASK_PAUSE_GUI | 1ull << GROUP_EXCEPT_MOVIE;
  static constexpr u64 MASK_PAUSE_GUI_MENTAL_GAUGE = MASK_PAUSE_GUI | 1ull << GROUP_MENTAL_GAUGE;
  static constexpr u64 MASK_PAUSE_CHARACTER = MASK_PAUSE | 1ull << GROUP_CHARACTER;

  enum : u32 { OP_CREATE = 1, OP_GET = 2, OP_DELETE = 4, OP_EXIST = 8 };
  enum Slot : u32 {
#define KX_APP_UNIT_ENUM(n, Name, line, groups, c, g, d, e) SLOT_##Name = n - 1,
    KX_APP_UNIT_SLOTS(KX_APP_UNIT_ENUM)
#undef KX_APP_UNIT_ENUM
        SLOT_NUM
  };
  struct SlotInfo {
    const KxDTI* dti;
    u32 line;
    u64 groups;
    u32 ops;
  };
  static const SlotInfo& getSlotInfo(u32 slot);

  sAppUnit();
  ~sAppUnit() override;

  static sAppUnit* get() { return kxCast<sAppUnit>(sUnit::get()); }

  void registerProperties(KxPropertyList* list) override;
  const char* getLineName(u32 line) const override;
  const char* getGroupName(u32 group) const override;

  using sUnit::addUnit;
  // Puts a created unit at the end of a move line with its group mask.
  bool addUnit(cUnit* unit, u32 line, const u64& groupMask) { return sUnit::addUnit(line, unit, groupMask); }
  // A unit of the class, at the end or the front of the line; null when the
  // class makes no unit or the line refuses it (that unit is killed).
  cUnit* createUnit(const KxDTI* dti, u32 line, u64 groupMask, bool atEnd = true);
  // The n-th unit of the line (from the front) of the class or a derived one.
  cUnit* findUnit(u32 line, const KxDTI* dti, u32 n);
  u32 countUnit(u32 line, const KxDTI* dti);
  bool isDrawLine(u32 line) { return getMoveLine(line) && getMoveLine(line)->isDraw(); }

  // Kills every unit outside STATIC that is not already dying.
  void killAllUnit();
  // Stops moving the PAUSE group; drawing is untouched.
  void setPause(bool on) { setMoveGroup(GROUP_PAUSE, !on); }
  // Re-evaluates which lines and groups draw; right after the third pass.
  void updateDrawGroup();
  // The same with the first word of the system flags given.
  void updateDrawGroup(u32 systemWord);

  cUnit* addCharacter(s32 characterId, s32 modelId, const char* resourcePath);
  void setId4Character(uCharacter* character);

  void createCommonGUI();
  void deleteCommonGUI();
  uScene* createScene(s32 bgNo);
  cUnitRef<uScriptPlayer> createScriptPlayer(s32 playerId);
  cUnitRef<uMsgInput> createMsgInput();

  // The generic slot operations; a slot's named operations call them.
  void createSlot(Slot slot);
  // Reports an empty slot and answers null.
  cUnit* getSlot(Slot slot) const;
  void deleteSlot(Slot slot);
  bool isExistSlot(Slot slot) const { return slot < SLOT_NUM && mSlot[slot].get() != nullptr; }
  // The hub's unit of a slot as its class, or null (no hub, an empty slot
  // or another class); nothing is reported.
  template <class T>
  static T* findSlot(Slot slot) {
    const sAppUnit* units = get();
    return units && units->isExistSlot(slot) ? kxCast<T>(units->getSlot(slot)) : nullptr;
  }

#define KX_APP_UNIT_DECLARE(n, Name, line, groups, c, g, d, e)                        \
  KX_APP_UNIT_IF_##c(void create##Name() { createSlot(SLOT_##Name); })                \
  KX_APP_UNIT_IF_##g(cUnitRef<u##Name> get##Name() const;)                            \
  KX_APP_UNIT_IF_##d(void delete##Name() { deleteSlot(SLOT_##Name); })                \
  KX_APP_UNIT_IF_##e(bool isExist##Name() const { return isExistSlot(SLOT_##Name); })
  KX_APP_UNIT_SLOTS(KX_APP_UNIT_DECLARE)
#undef KX_APP_UNIT_DECLARE

  // Sub-panel controller.
  void setStateSubPanelCtrlGUI(s32 state);
  s32 getStateSubPanelCtrlGUI();
  bool isBusySubPanelCtrlGUI();
  // Movie animation.
  void createMovieAnime(s32 movieNo, bool wait);
  void createMovieAnimeAtOnce(s32 movieNo);
  void endMovieAnime();
  void forceEndMovieAnime();
  bool isReadyMovieAnime();
  bool isBusyMovieAnime();
  void setMovieAnimeSkippable(bool on);
  // Emotion scope.
  bool isKokoroScopeMode();
  // Spirit vision.
  s32 getSpiritVisionTutorial();
  bool isSpiritVisionTutorial() { return getSpiritVisionTutorial() != -1; }
  bool isSpiritVisionStartWait();
  bool isSpiritVisionStartWaitBusy();
  // The panel buttons blink for a tutorial step during the start wait.
  bool isSpiritTutorialBlink();
  void addSpiritAssertionBacklog();
  // Point-out movie and puzzle box.
  bool isPointOutMovieBusy();
  bool isPuzzleBoxPastPhase1();
  // Skip GUI.
  bool isSkipDecided();
  void setSkipGUIDisp(bool on);
  // Staff roll.
  void endStaffRoll();

  u32 mEventID = 0;

 private:
  // The slot's unit as its class, or null; no report.
  template <class T>
  T* slotUnit(Slot slot) const {
    return static_cast<T*>(mSlot[slot].get());
  }

  cUnitRef<cUnit> mSlot[SLOT_NUM];
  cUnitRef<uCharacter> mId4Character;
};
