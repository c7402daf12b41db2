#pragma once
// The save data system, as far as the application procedure and the screen
// system reach it.
// Not yet: the item registry, the storage thread, the save file format and
// the system block; of the system block only the three bytes the game reads
// and the slot headers' magic exist.
#include <atomic>

#include "engine/framework/cSystem.h"

class sSavedata : public cSystem {
  KX_DECLARE_DTI(sSavedata)
 public:
  sSavedata();
  ~sSavedata() override;

  static sSavedata* get() { return spInstance.load(std::memory_order_acquire); }

  // Polls every 100 ms until the storage thread has no request.
  static void waitIdle();
  bool isBusy() const { return mBusy.load(std::memory_order_acquire) != 0; }

 protected:
  std::atomic<u32> mBusy{0};

 private:
  static std::atomic<sSavedata*> spInstance;
};

class sAppSaveData : public sSavedata {
  KX_DECLARE_DTI(sAppSaveData)
 public:
  static constexpr u32 VERSION = 0x600726D9u;
  // Signatures read as text from the most significant byte.
  static constexpr u32 SIGNATURE_SYSTEM = 0x4B573220u;  // 'KW2 '
  static constexpr u32 SIGNATURE_GAME = 0x4B573247u;    // 'KW2G'
  static constexpr u32 SIGNATURE_SLOT = 0x4B573249u;    // 'KW2I'

  static constexpr u32 GAME_HEAD_SIZE = 16;
  static constexpr u32 GAME_RECORD_SIZE = 13680;  // the scenario's save record at most
  static constexpr u32 GAME_BLOCK_SIZE = GAME_HEAD_SIZE + GAME_RECORD_SIZE;
  static constexpr u32 SLOT_NUM = 3;
  static constexpr u32 SLOT_SNAPSHOT = 2;
  static constexpr u32 SLOT_HEADER_SIZE = 72;
  static constexpr u32 RETRY_SNAPSHOT_NUM = 30;
  static constexpr u32 BACKLOG_RETRY_SIZE = 1012;

  // How the scenario is to start.
  enum : u32 {
    START_NEW_GAME = 0xF0000000u,
    START_CONTINUE = 0xF0000001u,
    START_CHAPTER = 0xF0000002u,
    START_SCENE = 0xF0000003u,
    START_RETRY = 0xF0000004u,
  };

  // What the scenario keeps for a retry of its current scene.
  struct RetryData {
    u32 mEvidenceSnapshot[RETRY_SNAPSHOT_NUM];
    u32 mProfileSnapshot[RETRY_SNAPSHOT_NUM];
    u8 mBacklog[BACKLOG_RETRY_SIZE];
    s32 mMissCount;
    u32 mSpiritHintFailureCount;
  };
  // The part of the system block the game reads, and the slot headers.
  struct SystemBlock {
    u8 mSlotHeader[SLOT_NUM][SLOT_HEADER_SIZE];
    u8 mSpNotice;     // shown once at a chapter end
    u8 mIsPlaySce0;
    u8 mDanceSeen;    // the dance movie was watched to its end
  };

  static sAppSaveData* get() { return kxCast<sAppSaveData>(sSavedata::get()); }

  // Start-up: the file names (system file and three game files) and buffers.
  // Not yet: both.
  void setup() {}

  virtual bool isSystemFileExist() const { return false; }
  virtual bool isValidSignature() const { return false; }
  // Not yet: a request is only counted.
  virtual void requestSave(u32 kind);
  u32 getSaveRequestCount() const { return mSaveRequests; }

  // The game block and the story sets of the flag system back to zero.
  void clearGameData();
  // The current blocks into the snapshot blocks, with their version and
  // signatures and the snapshot slot's header.
  void takeSnapshot();
  void clearSnapshot();
  bool isSnapshotValid() const;

  // A slot holds a save when its header carries the slot magic; past slot 2 never.
  bool isSlotValid(u32 slot) const;
  // Gives a slot a header with only its magic, or empties it; a slot past 2 is ignored.
  void setSlotValid(u32 slot, bool valid);

  u8* getGameBlock() { return mGameBlock; }
  const u8* getSnapshotGameBlock() const { return mSnapshotGameBlock; }
  const SystemBlock& getSystemBlock() const { return mSystem; }
  const SystemBlock& getSnapshotSystemBlock() const { return mSnapshotSystem; }

  // ---- run-time fields, never written to a file ----
  u32 mStartRequest = 0;
  s32 mStartScenarioNo = 0;
  s32 mStartChapterNo = 0;
  s32 mStartSceneNo = 0;
  u8 mLoadedUnmarked = 0;  // keep the screen frame after a load
  u8 mGoToTitle = 0;       // the start-up check goes on to the title
  u8 mCheckMode = 0;
  const KxDTI* mpAreaAfterCheck = nullptr;
  u8 mAreaChange = 0;  // the scenario asked for mpNextArea
  const KxDTI* mpNextArea = nullptr;
  u8 mReturnToTitle = 0;
  u8 mStartupDone = 0;  // the start-up check has run its first pass
  RetryData mRetry = {};

  SystemBlock mSystem = {};

 protected:
  u32 mSaveRequests = 0;

 private:
  u8 mGameBlock[GAME_BLOCK_SIZE] = {};
  u8 mSnapshotGameBlock[GAME_BLOCK_SIZE] = {};
  SystemBlock mSnapshotSystem = {};
  bool mSnapshotSigned = false;  // stands for the snapshot system block's signature
};

namespace nSaveData {
// Whether the save data system holds a save in that game slot; false without one.
bool isSlotValid(u32 slot);
}  // namespace nSaveData
