#pragma once
// The game's save data: the system block written to "kw2_sys.dat" and the
// game block written to one file per slot, "kw2_game%d.dat" (0 and 1 the
// player's slots, 2 the snapshot refreshed at each page end), with their file
// buffers and snapshot copies, the start position of a loaded game, and the
// cloud package of all four files.
#include "game/menu/nSaveData.h"
#include "game/menu/sSavedata.h"

class KxStream;

class sAppSaveData : public sSavedataEx {
  KX_DECLARE_DTI(sAppSaveData)
 public:
  static constexpr u32 VERSION = nSaveData::VERSION;
  static constexpr u32 SIGNATURE_SYSTEM = nSaveData::SIGNATURE_SYSTEM;
  static constexpr u32 SIGNATURE_GAME = nSaveData::SIGNATURE_GAME;
  static constexpr u32 SIGNATURE_SLOT = nSaveData::SIGNATURE_SLOT;
  static constexpr u32 SYSTEM_BLOCK_SIZE = nSaveData::SYSTEM_BLOCK_SIZE;
  static constexpr u32 GAME_BLOCK_SIZE = nSaveData::GAME_BLOCK_SIZE;
  static constexpr u32 GAME_HEAD_SIZE = nSaveData::GAME_RECORD;
  static constexpr u32 GAME_RECORD_SIZE = nSaveData::GAME_RECORD_SIZE;  // the scenario's save record at most
  static constexpr u32 SLOT_NUM = nSaveData::SLOT_NUM;
  static constexpr u32 SLOT_SNAPSHOT = nSaveData::SLOT_SNAPSHOT;
  static constexpr s64 SLOT_NONE = nSaveData::SLOT_NONE;
  static constexpr u32 SLOT_HEADER_SIZE = nSaveData::SLOT_HEADER_SIZE;
  static constexpr u32 FILE_NAME_CHARS = 1024;
  // Flags of save: bit 0 writes the source system block as it is.
  static constexpr u32 SAVE_KEEP_SYSTEM = 1;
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

  // The notice bytes of the system block.
  enum Notice : u32 {
    NOTICE_TITLE = nSaveData::SYS_NOTICE_TITLE,  // the title and extras screens
    NOTICE_MENU = nSaveData::SYS_NOTICE_MENU,
    NOTICE_SP = nSaveData::SYS_SP_NOTICE,  // tested at a chapter end
    NOTICE_SCRIPT = nSaveData::SYS_NOTICE_SCRIPT,
    NOTICE_KOKORO = nSaveData::SYS_NOTICE_KOKORO,
  };

  // What the scenario keeps for a retry of its current scene.
  struct RetryData {
    u32 mEvidenceSnapshot[RETRY_SNAPSHOT_NUM];
    u32 mProfileSnapshot[RETRY_SNAPSHOT_NUM];
    u8 mBacklog[BACKLOG_RETRY_SIZE];
    s32 mMissCount;
    u32 mSpiritHintFailureCount;
  };

  sAppSaveData();

  static sAppSaveData* get() { return kxCast<sAppSaveData>(sSavedata::get()); }

  // Once after creation: the cipher on, the file names, every block zero and
  // the current system block's default volumes and options; what a save cut
  // short left in the folder is finished or undone (sSavedataEx::tidyFolder).
  void init();
  // A new system block: the defaults, the first chapter of episode 0 reached.
  void setDefaultOptions();
  // The game block, its file buffer and the nine story sets back to zero.
  void clearGameData();
  // The scenario's and the sound system's options into the current system block.
  void storeOptions();

  // ---- files: each answers 0, or 8 when the storage layer refused a request ----

  // The system file and, unless the slot is SLOT_NONE, the slot's game file,
  // the pair replaced as one (sSavedataEx::save). Slot 2 writes the snapshot blocks with the current volumes, options and
  // slot headers 0 and 1. SAVE_KEEP_SYSTEM leaves the copy unrefreshed.
  u32 save(s64 slot, u8 mark, u32 flags);
  u32 saveSystem() { return save(SLOT_NONE, 0, SAVE_KEEP_SYSTEM); }
  u32 saveSnapshot() { return save(SLOT_SNAPSHOT, 0, SAVE_KEEP_SYSTEM); }
  // The system file and the slot's game file into the file buffers.
  u32 readSlotFiles(s64 slot);
  u32 readSystemFile();
  // The file buffers made current when both carry their version and
  // signature, and given to the game's systems; false changes nothing.
  bool load(s64 slot);
  bool loadSystem();
  // The system file buffer made current as it is (after a successful save).
  void commitSystemBlock();
  // After readSlotFiles, when the system file was lost: the slot's header in
  // the current system block made again from the game file just read (its
  // time that of the file), then both file buffers cleared. The caller has
  // checked that the game buffer holds a game that loads.
  void adoptGameFile(s64 slot);
  // Empties the slot's header and writes the system file; the game file stays.
  u32 deleteSlot(s64 slot);
  u32 deleteGameFile(s64 slot);
  u32 deleteSystemFile();
  bool isSystemFileExist();

  // The four files as one package; false when the stream takes less.
  bool exportFiles(KxStream* stream);
  // A package checked whole before any file changes: false (and printed)
  // for one that is not this game's, holds no system file, or holds a file
  // whose block a load would refuse. The four files are then replaced as
  // one (sSavedataEx::saveStored, the system file first); one it leaves
  // out is removed with them. False leaves the old files.
  bool importFiles(KxStream* stream);

  // ---- snapshot ----

  // Refreshes the snapshot blocks from the current ones (not in the early
  // part of scenario 6).
  void takeSnapshot();
  void clearSnapshot();
  bool isSnapshotValid() const;
  // The property's setter: the snapshot is the game's own.
  void setSnapshot(bool) {}

  // ---- blocks and their fields ----

  bool isSlotValid(s64 slot) const;
  // The slot's header in the current system block; null past slot 2.
  u8* getSlotHeader(s64 slot);
  const u8* getSlotHeader(s64 slot) const;

  u8* getSystemBlock() { return mSystemBlock; }
  const u8* getSystemBlock() const { return mSystemBlock; }
  u8* getGameBlock() { return mGameBlock; }
  const u8* getGameBlock() const { return mGameBlock; }
  const u8* getSystemFileBuffer() const { return mSystemFile; }
  const u8* getGameFileBuffer() const { return mGameFile; }
  const u8* getSnapshotSystemBlock() const { return mSnapshotSystem; }
  const u8* getSnapshotGameBlock() const { return mSnapshotGame; }
  const char* getSystemFileName() const { return mSystemFileName; }
  // Null past slot 2.
  const char* getGameFileName(s64 slot) const;

  u8 getNotice(Notice which) const { return mSystemBlock[which]; }
  void setNotice(Notice which, u8 value) { mSystemBlock[which] = value; }
  // The emotion scope's opening has been played through once.
  bool isKokoroOpeningSeen() const { return mSystemBlock[NOTICE_KOKORO] != 0; }
  void setKokoroOpeningSeen(bool on) { mSystemBlock[NOTICE_KOKORO] = on ? 1 : 0; }
  bool isPlaySce0() const { return mSystemBlock[nSaveData::SYS_PLAY_SCE0] != 0; }
  void setPlaySce0(bool on) { mSystemBlock[nSaveData::SYS_PLAY_SCE0] = on ? 1 : 0; }
  // The costume (0-2) of playable character 0-2; 0 for another index.
  u8 getCostumeNo(u32 character) const;
  void setCostumeNo(u32 character, u8 costume);
  // Bit n: spirit-vision movie n was played to its end.
  u32 getSpiritSeenBits() const;
  void setSpiritSeen(u32 kind);
  // Bit e: episode e is complete.
  u32 getEpisodesDone() const;
  u64 getChapterBits(u32 episode) const { return nSaveData::getChapterBits(mSystemBlock, episode); }
  s32 getSkipMode() const;
  bool isAnimeSub() const { return mSystemBlock[nSaveData::SYS_ANIME_SUB] != 0; }
  void setAnimeSub(bool on) { mSystemBlock[nSaveData::SYS_ANIME_SUB] = on ? 1 : 0; }
  bool isScreenQuake() const { return mSystemBlock[nSaveData::SYS_SCREEN_QUAKE] != 0; }
  void setScreenQuake(bool on) { mSystemBlock[nSaveData::SYS_SCREEN_QUAKE] = on ? 1 : 0; }
  bool isConsult() const { return mSystemBlock[nSaveData::SYS_CONSULT] != 0; }
  void setConsult(bool on) { mSystemBlock[nSaveData::SYS_CONSULT] = on ? 1 : 0; }

  void registerProperties(KxPropertyList* list) override;

  // ---- run-time fields, never written to a file ----
  u32 mStartRequest = 0;
  s32 mStartScenarioNo = 0;
  s32 mStartChapterNo = 0;
  s32 mStartSceneNo = 0;
  u8 mGoToTitle = 0;  // the start-up check goes on to the title
  u8 mCheckMode = 0;  // the start-up check writes the system file first
  const KxDTI* mpAreaAfterCheck = nullptr;
  u8 mAreaChange = 0;  // the scenario asked for mpNextArea
  const KxDTI* mpNextArea = nullptr;
  u8 mReturnToTitle = 0;
  u8 mGameEnd = 0;  // an episode's end was saved (the save state 32)
  u8 mStartupDone = 0;  // the start-up check has run since the application started
  u8 mResumeOffered = 0;  // the start-up check asked whether to resume the snapshot
  u8 mLoadedUnmarked = 0;  // the slot just loaded had mark 0: keep the screen frame
  bool mBossEnable = false;
  s64 mCurrentSlot = SLOT_NONE;  // the slot last saved
  RetryData mRetry = {};

 private:
  void nameFiles();
  // The volumes and switches of a new system block into the current one.
  void putDefaultOptions();
  // The system file (and a game file) as records of the storage layer.
  cFileRecord systemRecord(u8* data);
  cFileRecord gameRecord(s64 slot, u8* data);
  bool importChecked(KxStream* stream);
  // Entry 0 the system file, 1-3 the game files of slots 0-2.
  const char* packageFileName(u32 entry) const;
  // The debug view's signed words over two byte fields.
  s32 getSpNoticeWord() const { return mSystemBlock[nSaveData::SYS_SP_NOTICE]; }
  void setSpNoticeWord(s32 v) { mSystemBlock[nSaveData::SYS_SP_NOTICE] = u8(v); }
  s32 getPlaySce0Word() const { return mSystemBlock[nSaveData::SYS_PLAY_SCE0]; }
  void setPlaySce0Word(s32 v) { mSystemBlock[nSaveData::SYS_PLAY_SCE0] = u8(v); }

  char mSystemFileName[FILE_NAME_CHARS] = {};
  char mGameFileName[SLOT_NUM][FILE_NAME_CHARS] = {};
  // Aligned so that the debug view reads the words of the blocks in place.
  alignas(16) u8 mSystemBlock[SYSTEM_BLOCK_SIZE] = {};
  alignas(16) u8 mSystemFile[SYSTEM_BLOCK_SIZE] = {};
  alignas(16) u8 mSnapshotSystem[SYSTEM_BLOCK_SIZE] = {};
  alignas(16) u8 mGameBlock[GAME_BLOCK_SIZE] = {};
  alignas(16) u8 mGameFile[GAME_BLOCK_SIZE] = {};
  alignas(16) u8 mSnapshotGame[GAME_BLOCK_SIZE] = {};
};
