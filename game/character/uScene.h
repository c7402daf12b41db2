#pragma once
// The scene: what stands on the stage. It loads the background layout of a
// layout number behind the loading icon (a layout timeline whose "Layout"
// unit is the layout), adds, places and removes up to 16 characters with the
// archives they need, moves characters between alternate stage positions as
// the camera cuts, and holds the scene's demo controllers and the insight
// background.
// Its save block holds the stage (camera, ornaments, characters, archives)
// and is restored over several frames.
#include "engine/framework/cUnitRef.h"
#include "engine/framework/uScheduler.h"
#include "game/character/uAppLayout.h"
#include "game/character/uCharacter.h"
#include "game/framework/cAppParamResource.h"
#include "game/framework/cSaveBlock.h"
#include "game/framework/uAppUnit.h"

class uInsightBgSdl;
class uSce00OpDemoCtrl;
class uSceneDemoCtrl;

class uScene : public uAppUnit {
  KX_DECLARE_DTI(uScene)
 public:
  static constexpr u32 CHARACTER_SLOT_NUM = 16;
  static constexpr s32 LAYOUT_NONE = 35;
  static constexpr u32 CHARACTER_ROW_NUM = 157;
  static constexpr s32 LAYOUT_CHARACTER_ROW = 84;
  static constexpr s32 LAYOUT_CHARACTER_LISTED_ROW = 90;
  static constexpr u32 ARCHIVE_PATH_SIZE = 64;
  static constexpr const char* OPENING_DEMO_ARCHIVE = "archive\\event0001_jpn";
  // Load states (byte 0 of mRno).
  enum : u8 { LOAD_NEW = 0, LOAD_IDLE = 1, LOAD_REQUESTED = 2, LOAD_BUILDING = 3 };

  uScene() = default;
  explicit uScene(s32 bgNo) : mBgNo(bgNo) {}
  ~uScene() override;

  void registerProperties(KxPropertyList* list) override;
  void setup() override;
  void move() override;
  void moveSecond() override { updateLoadState(); }
  void moveThird() override { updateStagePosition(); }
  void kill() override;

  // ---- layout
  uAppLayout* getLayout() const { return mpLayout.get(); }
  // The unit of the common event archive; the scene creates none yet.
  cUnit* getEventUnit() const { return nullptr; }
  // For a layout made outside a timeline.
  void setLayout(uAppLayout* layout) { mpLayout = layout; }
  uScheduler* getLayoutScheduler() const { return mpLayoutScheduler.get(); }
  // Starts loading a layout; a number the background table lacks (other
  // than LAYOUT_NONE) changes nothing.
  void setLayoutNo(s32 layoutNo, bool unloadAllCharacter);
  bool isLoadEnd() const;
  u8 getLoadState() const { return u8(mRno & 0xff); }
  u8 getLoadStep() const { return u8((mRno >> 8) & 0xff); }
  void setColorRate(f32 rate);
  void updateLayoutColor();
  bool isAltPositionCut() const;
  static bool isAltPositionCutNo(s64 cut);

  // ---- characters
  uCharacter* getCharacter(s32 id, u32 instance) const;
  bool isCharacter(s32 id, u32 instance) const { return getCharacter(id, instance) != nullptr; }
  uCharacter* getCharacterBySlot(s32 slot) const;
  uCharacter* getCharacterByPosition(s32 position) const;
  s32 getCharacterPosition(s32 id, u32 instance) const;
  // Null when no slot is free or the id has no table row.
  uCharacter* addCharacter(s32 id, s32 position, s32 action, u32 instance, f32 fadeTime);
  bool deleteCharacter(s32 id, u32 instance, bool freeSlot, f32 time);
  void deleteAllCharacter(f32 time);
  void setCharacterPositionNo(s32 id, s32 position, bool quiet, u32 instance);
  void setSePlayFlagAll(bool on);
  // Puts a character into a slot (null empties it); false past the slots.
  bool setCharacterSlot(u32 slot, uCharacter* character);

  // ---- character archives
  void loadCharacterArchive(s32 id, s32 position);
  bool isCharacterLoadEnd(s32 id, s32 position) const;
  void getCharacterArchivePath(char* buffer, s32 id, s32 position) const;
  void loadCharacterSe(s32 id);
  void releaseCharacterSe(s32 id);
  void unloadAllCharacterArchive();
  void requestCharacterArchive(s32 row);
  void unloadCharacterArchive(s32 row);
  bool isCharacterArchiveRequested(s32 row) const;
  // Releases the id's SE kind and removes the archives of its family: the
  // id, its alternate form and its costume variants.
  void unloadCharacter(s32 id);

  // ---- demos and the insight background
  void playDemo(s32 demoNo, bool removeAtEnd);
  bool isDemoPlaying() const;
  void stopDemo();
  uSceneDemoCtrl* getDemoCtrl() const;
  void createOpeningDemo();
  void deleteOpeningDemo();
  bool isOpeningDemoPlaying() const;
  uSce00OpDemoCtrl* getOpeningDemo() const;
  void createInsightBg();
  void deleteInsightBg();
  void setInsightBgViewMode(s32 mode);
  uInsightBgSdl* getInsightBg() const;

  s32 mBgNo = 0;  // the place number
  s32 mLayoutNo = LAYOUT_NONE;
  f32 mColorRate = 1.0f;
  bool mColorUpdate = false;
  bool mOrnamentFadeOff = false;
  s32 mOverwriteLayout = -1;
  s32 mLoadRno = 0;
  f32 mRotationFrame = 10.0f;
  bool mLODEnable = false;  // the characters draw their close level of detail

  // ---- save block ----
  // The block's room in the scenario record; the scene writes SAVE_USED of it.
  static constexpr u32 SAVE_SIZE = 1360;
  static constexpr u32 SAVE_USED = 1357;
  void saveState(cSaveBlock& out) const { save(out); }
  static bool checkState(const cSaveBlockView& in);
  // A block that fails the check changes nothing and answers false; else the
  // place values come back and the restore starts (load).
  bool loadState(const cSaveBlockView& in);
  // The restore test each frame after a load: one restore step per call;
  // true while the unit is still restoring.
  bool isRestoring(const cSaveBlockView& in);
  static constexpr s32 PLACE_NUM = 35;

  void save(cSaveBlock& out) const;
  // The first step of a restore: the layout, the ornament fade switch, the
  // insight background and the colour values.
  void load(const cSaveBlockView& in);
  // One step of the restore; false once it has finished.
  bool updateLoad(const cSaveBlockView& in);
  bool isLoadLayoutDone() const { return mLoadRno > 1; }
  // The scenario's sound record, which holds the SE kinds and the looping
  // SEs the restore brings back (copied: the record may go first).
  void setRestoreSoundRecord(const u8* record, u32 bytes);
  void restoreCharacterArchive(s32 row);
  // Restore steps.
  enum : s32 { RESTORE_END = 7 };
  // A character not up after this many frames is left as it is.
  static constexpr u32 RESTORE_CHARACTER_WAIT = 60;

  u8 mBgDark = 0;     // the background darkened with a lowered colour rate
  u8 mSavedByte = 0;  // kept for the save only (command 524)
  u8 mLoading = 0;    // the load state: not 0 while the layout loads

 private:
  void setLoadState(u8 state, u8 step) { mRno = u32(state) | u32(step) << 8; }
  void updateLoadState();
  void updateStagePosition();
  void createLayout();
  void unloadLayoutCharacterArchive();
  void loadLayoutCharacterArchive();
  void unloadCharacterArchiveFamily(s32 id);
  // The table row of an id at a position: its alternate form, then its costume.
  static s32 mapCharacterRow(s32 id, s32 position);
  const APP_PARAM_ID_CHARACTER::PARAM* characterRow(s32 row) const;
  void setArchiveBit(s32 row, bool on);
  void killLayout();
  KxObject* getLayoutSchedulerProp() const { return mpLayoutScheduler.get(); }
  void setLayoutSchedulerProp(KxObject*) {}
  KxObject* getLayoutProp() const { return mpLayout.get(); }
  void setLayoutProp(KxObject*) {}

  cUnitRef<uScheduler> mpLayoutScheduler;
  cUnitRef<uAppLayout> mpLayout;
  cUnitRef<uCharacter> mpCharacter[CHARACTER_SLOT_NUM];
  cUnitRef<cUnit> mpInsightBg;
  cUnitRef<cUnit> mpDemoCtrl;
  cUnitRef<cUnit> mpOpeningDemo;
  cAppParamHolder<APP_PARAM_ID_CHARACTER> mCharacterTable;
  u32 mCharacterArchive[5] = {};

  // ---- restore
  bool restoreCharacter(const cSaveBlockView& record, u32 slot);
  void restoreCharacterState(const cSaveBlockView& record, u32 slot);
  static bool isCharacterRecordValid(const cSaveBlockView& record);
  void restoreLayoutPart(const cSaveBlockView& in);
  bool mRestoring = false;
  bool mRestoreLayoutBad = false;
  u32 mRestoreWait = 0;
  u8 mRestoreSound[256] = {};
  u32 mRestoreSoundSize = 0;
};
