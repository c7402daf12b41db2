#pragma once
// The emotion scope's screen: four emotion gauges, the testimony's lines
// with the page display, the caption, the pointing cursor and the tint of
// strong emotions. The scope unit drives it; it reads the unit's pages.
// Missing instances, objects or variables are printed by the lookups and
// the operations that need them do nothing.
#include "engine/framework/cUnitRef.h"
#include "game/framework/cRoutineCtrl.h"
#include "game/framework/cSaveBlock.h"
#include "game/framework/uAppGUI.h"
#include "game/special/cKokoroFilter.h"
#include "game/special/cKokoroScopeCursor.h"
#include "game/special/cKokoroScopeEmotion.h"
#include "game/special/cKokoroScopeMainCaption.h"
#include "game/special/uKokoroScope.h"

class cGUIObjText;

class uKokoroScopeMainGUI : public uAppGUI {
  KX_DECLARE_DTI(uKokoroScopeMainGUI)
 public:
  static constexpr const char* LAYOUT_PATH = "UI\\3_mg\\32_kokoro\\kokoro_main_ui";
  static constexpr const char* ENGLISH_FONT_PATH = "UI\\0_system\\00_font\\kokoro\\font_kokoro_eng";
  static constexpr u32 FONT_SLOT = 7;
  static constexpr u32 DRAW_VIEW = 4;
  static constexpr u32 LINE_NUM = 12;
  static constexpr u32 EMOTION_NUM = cKokoroScopeEmotion::EMOTION_NUM;
  static constexpr s32 SE_KIND = cKokoroScopeEmotion::SE_KIND;
  static constexpr s32 SE_OPEN_BUSY = 216, SE_OPEN = 217, SE_INSERT = 219, SE_TOUCH = 220, SE_POINTING = 223;
  enum : s32 { INST_ROOT = 2, INST_TEXT = 3, INST_MARK = 6, INST_CURSOR = 18, INST_CAPTION = 19, INST_INSERT = 20,
               INST_FRAME = 23 };
  enum : s32 { VAR_PAGE = 1, VAR_LOOK = 2 };
  enum : s32 { LOOK_EMOTIONS = 1, LOOK_POINTING = 2, LOOK_MODE1 = 3, LOOK_POINTING_QUICK = 4, LOOK_SETUP = 99 };
  enum : s32 { SEQ_REVIEW = 3, SEQ_OPEN = 5, SEQ_OPEN_QUICK = 6, SEQ_POINTING_READY = 8, SEQ_MODE1 = 15 };
  // The routine table, saved by index.
  enum Slot : s32 { SLOT_NONE = 0, SLOT_OPEN, SLOT_OPEN_EMOTIONS, SLOT_SETTLE, SLOT_OPEN_POINTING, SLOT_INSERT,
                    SLOT_MODE1, SLOT_NUM };
  // The block inside the scope's save block.
  static constexpr u32 SAVE_SIZE = 144;
  static constexpr u32 SAVE_STEP = 0, SAVE_SLOT = 4, SAVE_CAPTION_SHOWN = 104, SAVE_CURSOR = 136;
  // The page display's values beside the statement index + 1.
  static constexpr s32 PAGE_BACKWARD = 100, PAGE_LAST = 200, PAGE_AT_ONCE = 300;
  // Input kinds the touch sound ignores.
  static constexpr u32 INPUT_IGNORED[3] = {13, 32, 0x3000};

  // The line object of a page for a language: 20, 24-34 in Japanese, else 41-52.
  static s32 getLineObjectId(u32 page, bool japanese);
  // The page display of a statement; -1 for no statement.
  static s32 getPageValue(u32 statementIndex, bool backward, bool last);

  uKokoroScopeMainGUI();
  ~uKokoroScopeMainGUI() override;

  void setup() override;
  void moveSecond() override;  // slot 11
  void kill() override;
  void onFlowEvent(s32 type, u32 value) override;                              // the GUI event hook
  void onAnimationEvent(s32 instanceId, s32 animationId, u32 argument) override;  // slot 27
  // The touch hook: a touch of `object` by input kind `kind`.
  void onTouch(u32 kind, const cGUIObject* object);

  void setOwner(uKokoroScope* scope) { mpOwner = scope; }
  uKokoroScope* getOwner() const { return mpOwner.get(); }
  void open(bool quick);
  void hide();
  void showPlain();
  void showReview();
  void playInsert() { setRoutine(SLOT_INSERT); }
  void playMode1() { setRoutine(SLOT_MODE1); }
  // The insert mark (instance 6) of an insert page.
  void setInsertMark(bool shown);
  bool isBusy() const { return mRoutine.isExecute() || !mCaption.isIdle(); }
  void refreshCaption();
  void setCaptionText(bool pointing, const char* text) { mCaption.setText(pointing, text); }
  void resetLevels();
  void updateLevels(bool force);
  void setLine(u32 index, const char* text);
  void showPage(bool backward);
  void clearLineVar() { setVar(VAR_PAGE, 0); }
  bool isLinePrinting() const;
  void finishLine(bool setVar);
  void setGaugesOff(bool off);
  void setMute(bool mute);
  void setGaugeLevel(u32 index, s32 level);
  void updateFilter();
  void hoverEmotion(u32 index);
  void decideEmotion(u32 index);
  void refreshEmotions();

  void save(cSaveBlock& out) const;
  // True while still restoring.
  bool restore(const cSaveBlockView& in);
  void clearRestore() { mRestoreStep = 0; }

  s32 getSlot() const;
  s32 getVar(s32 id) const;
  cKokoroScopeEmotion& getEmotion(u32 i) { return mEmotion[i < EMOTION_NUM ? i : 0]; }
  cKokoroScopeMainCaption& getCaption() { return mCaption; }
  cKokoroScopeCursor& getCursor() { return mCursor; }
  cKokoroFilter& getFilter() { return mFilter; }
  cGUIObjText* getLine(u32 index) const { return index < LINE_NUM ? mpLine[index] : nullptr; }
  cGUIInstance* getCaptionCopy() const { return mpCaptionCopy; }
  f32 getLineSpace() const { return mLineSpace; }

  u32 mRno = 0;

 private:
  friend class cRoutineCtrl<uKokoroScopeMainGUI>;
  using Routine = cRoutineCtrl<uKokoroScopeMainGUI>::Routine;
  static const Routine kRoutines[SLOT_NUM];
  void setRoutine(s32 slot);
  void moveOpen();
  void moveOpenEmotions();
  void moveSettle();
  void moveOpenPointing();
  void moveInsert();
  void moveMode1();
  void playOpen();
  void finishOpen();
  bool isPointing() const;
  bool anyGaugeSwitching() const;
  void setVar(s32 id, s32 value);
  void setFade(f32 value);
  // The current page and its record; null while the owner has no pages.
  const struct PageView* currentPage(PageView* out) const;

  cRoutineCtrl<uKokoroScopeMainGUI> mRoutine;
  cKokoroScopeEmotion mEmotion[EMOTION_NUM];
  cKokoroScopeMainCaption mCaption;
  cKokoroScopeCursor mCursor;
  cKokoroFilter mFilter;
  cUnitRef<uKokoroScope> mpOwner;
  cGUIInstAnimation* mpInstRoot = nullptr;
  cGUIInstAnimation* mpInstFrame = nullptr;
  cGUIInstAnimation* mpInstText = nullptr;
  cGUIInstAnimation* mpInstInsert = nullptr;
  cGUIInstAnimation* mpInstMark = nullptr;
  cGUIInstance* mpCaptionCopy = nullptr;
  cGUIObjText* mpLine[LINE_NUM] = {};
  f32 mLineSpace = 1.5f;
  u32 mTouchFrame = ~0u;
  u32 mRestoreStep = 0;
  bool mQuickOpen = false;
};
