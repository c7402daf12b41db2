#pragma once
// The save process GUI: runs one save-data process at a time for the
// screens (the check of the system file at start-up, a load, a save or a
// delete of a slot, the initialisation dialog) with its progress messages
// and notices in the system message window. It never waits inside a frame:
// the storage calls are posted and the storage thread polled each frame.
// A caller starts a process while the GUI is idle, polls isIdle and then
// reads mFailed.
#include "game/framework/uAppGUI.h"

class sAppSaveData;
class uSysMsgGUI;

class uSaveDataGUI : public uAppGUI {
  KX_DECLARE_DTI(uSaveDataGUI)
 public:
  enum : u8 {
    PROC_IDLE = 0,
    PROC_NOTICE = 1,
    PROC_CHECK_SYSTEM = 2,
    PROC_LOAD = 3,
    PROC_SAVE = 4,
    PROC_DELETE = 5,
    PROC_INITIALIZE = 6,
    PROC_ERROR_NOTICE = 10,
    PROC_KEPT_NOTICE = 11,
  };
  // Messages of the system message file.
  enum : s32 {
    MSG_NONE = -1,
    MSG_SYSTEM_DAMAGED = 0,
    MSG_SYSTEM_REPAIRING = 1,
    MSG_SYSTEM_REPAIRED = 2,
    MSG_LOADING = 5,
    MSG_BAD_DATA = 7,
    MSG_SAVING = 9,
    MSG_DELETING = 12,
    MSG_INIT_QUESTION = 30,
    MSG_INIT_CONFIRM = 31,
    MSG_INITIALIZING = 32,
    MSG_INITIALIZED = 33,
    MSG_NOT_PLAYABLE = 140,
    MSG_NOT_SAVED_DEFAULT = 141,
  };
  static constexpr f32 DELAY_FRAMES = 60.0f;
  static constexpr s32 SE_1 = 1, SE_2 = 2;
  // Where a damaged system file is put aside, beside it.
  static constexpr const char* DAMAGED_SUFFIX = ".damaged";

  uSaveDataGUI() = default;
  void moveSecond() override;

  // ---- requests: each replaces the current process at once ----
  void requestCheckSystem();
  void requestLoad(s64 slot);
  // Quiet: no message and no delay.
  void requestSave(s64 slot, bool quiet, u8 mark);
  void requestDelete(s64 slot, bool withMessage);
  void requestInitialize();

  // -1 returns to idle; a notice is shown first. Each clears mFailed.
  void finish(s32 message);
  // Both set mFailed; the kept notice stays shown and the GUI never idle.
  void finishWithNotice(s32 message);
  void finishWithKeptNotice(s32 message);

  static bool isScenarioPlayable(s32 scenarioNo) { return scenarioNo >= 0 && scenarioNo <= 5; }

  // The notice of a save or delete the medium did not take.
  static void setNotSavedMessage(s32 message);
  static s32 getNotSavedMessage();

  u8 getProcess() const { return u8(mRno & 0xff); }
  u8 getStep() const { return u8((mRno >> 8) & 0xff); }
  bool isIdle() const { return getProcess() == PROC_IDLE; }
  s64 getSlot() const { return mSlot; }
  s32 getNotice() const { return mNotice; }

  u8 mFailed = 0;

 private:
  void enter(u8 process) { mRno = process; }
  void setStep(u8 step) { mRno = (mRno & 0xffu) | (u32(step) << 8); }
  void processNotice();
  void processCheckSystem();
  void processLoad();
  void processSave();
  void processDelete();
  void processInitialize();
  void processErrorNotice();
  void processKeptNotice();

  // The window, or null; without one every wait on it is over.
  uSysMsgGUI* window() const;
  void show(s32 message, s32 windowType);
  bool isWindowIdle() const;
  bool isWindowShown() const;
  bool isTimerDone() const { return mTimer <= 0.0f; }
  // The storage thread or the rest of a posted call still runs.
  bool isStorageBusy();
  // A storage call, posted: 0 accepted, 8 refused (asked again next frame).
  template <class F>
  u32 post(F call);
  // Every record of the last call reached the medium.
  bool isStoredWhole() const;
  // The read buffers hold a slot this game can continue from: 0, or the notice.
  s32 checkReadSlot() const;
  // The same for the game file buffer alone.
  s32 checkReadGame() const;
  void setDamagedSystemFileAside();

  s64 mSlot = 0;
  f32 mTimer = 0.0f;
  s32 mNotice = MSG_NONE;
  u8 mFlag = 0;
  u8 mMark = 0;
  s32 mWindowType = 0;
  s64 mRebuildSlot = 0;  // the check's next game file to give a header
};
