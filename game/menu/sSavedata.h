#pragma once
// The save data system: a registry of up to 200 named items (regions of
// memory with a value type) and the "Storage access thread" that writes them
// all into one save file, reads a save file back into them, or deletes one.
// The game thread fills in the registry, the file name, the data version and
// the cipher settings while the thread is idle, posts a request and waits.
#include <atomic>
#include <condition_variable>
#include <mutex>

#include "engine/core/KxThread.h"
#include "engine/framework/cSystem.h"

// The save file: a 64-byte header, an index of 64-bit entry offsets, 16-byte
// entries in ascending key order (a byte block's bytes right after its
// entry), zero fill to a multiple of 16. Little-endian. The reader's checks,
// the writer and the test tools all take their offsets from here.
namespace nSaveFile {
constexpr u32 FORMAT = 1;
constexpr u32 HEADER_FORMAT = 0;      // u32, always FORMAT
constexpr u32 HEADER_VERSION = 4;     // u32, the caller's data version
constexpr u32 HEADER_INDEX_SIZE = 8;  // u32, entries x 8
constexpr u32 HEADER_DIGEST = 12;     // 20 bytes over the payload
constexpr u32 HEADER_PAYLOAD = 32;    // u32, file length - HEADER_SIZE
constexpr u32 HEADER_RESERVED = 36;   // 28 zero bytes
constexpr u32 HEADER_SIZE = 64;
constexpr u32 INDEX_ENTRY = 8;
constexpr u32 ENTRY_KEY = 0;    // u32
constexpr u32 ENTRY_TYPE = 4;   // u32
constexpr u32 ENTRY_VALUE = 8;  // 8 bytes; a block's byte count in the first 4
constexpr u32 ENTRY_SIZE = 16;
constexpr u32 DIGEST_SIZE = 20;
constexpr u32 ALIGN = 16;
static_assert(HEADER_DIGEST + DIGEST_SIZE == HEADER_PAYLOAD);
static_assert(HEADER_RESERVED + 28 == HEADER_SIZE);
static_assert(ENTRY_VALUE + 8 == ENTRY_SIZE);

enum : u32 {
  TYPE_BLOCK = 12,  // a byte block of the item's size
};
// Bytes of an item's memory that a value of that type keeps: 1, 2, 4 or 8,
// or 0 for a block and for unknown types.
constexpr u32 valueSize(u32 type) {
  switch (type) {
    case 1: case 2: case 6: return 1;
    case 3: case 7: return 2;
    case 4: case 8: case 10: return 4;
    case 5: case 9: case 11: return 8;
    default: return 0;
  }
}
}  // namespace nSaveFile

class sSavedata : public cSystem {
  KX_DECLARE_DTI(sSavedata)
 public:
  static constexpr s32 ITEM_MAX = 200;
  static constexpr u32 PATH_MAX_CHARS = 1022;
  static constexpr u32 KEY_TEXT_MAX = 63;
  // The largest file a load takes into memory and a save writes: the cloud
  // package's buffer, which holds all four of the game's files (17,616 bytes
  // at most each) with room to spare; a larger file could not travel.
  static constexpr u64 FILE_SIZE_CAP_DEFAULT = 0x40000;
  // The folder of every save file.
  static constexpr const char* FOLDER = "doc://Savedata/";

  enum Result : u32 {
    RESULT_DONE = 0,
    RESULT_WRITE_FAILED = 2,
    RESULT_NO_FILE = 3,
    RESULT_DAMAGED = 4,     // digest, lengths, counts
    RESULT_FORMAT = 5,      // format number is not 1
    RESULT_VERSION = 6,     // another data version
    RESULT_REFUSED = 7,     // a refused request or item; no memory on a load
    RESULT_NOT_DELETED = 8,
  };
  // mLastRequest.
  enum Request : u32 { REQUEST_NONE = 0, REQUEST_DELETE = 1, REQUEST_SAVE = 2, REQUEST_LOAD = 3, REQUEST_MOVE = 4 };
  // The storage thread's command.
  enum Command : s32 {
    COMMAND_NONE = 0,
    COMMAND_LOAD = 1,
    COMMAND_SAVE = 2,
    COMMAND_DELETE = 3,
    COMMAND_MOVE = 4,
    COMMAND_QUIT = 5,
  };

  struct cItem {
    void* mpData;
    u64 mSize;  // byte blocks only
    u32 mType;
    u32 mKey;  // calcCrc32 of the name from 0xFFFFFFFF
  };

  sSavedata();
  ~sSavedata() override;

  static sSavedata* get() { return spInstance.load(std::memory_order_acquire); }

  // The key of an item name.
  static u32 keyOf(const char* name);

  // ---- set-up, game thread, only while idle (ignored or refused while busy) ----

  // 0, or 7 when the registry is full, the key is taken, the name is missing,
  // a block is larger than a file can hold, or the thread is busy.
  u32 addItem(void* data, u64 size, u32 type, const char* name);
  u32 addBlockItem(void* data, u64 size, const char* name) { return addItem(data, size, nSaveFile::TYPE_BLOCK, name); }
  void clearItems();
  s32 getItemNum() const { return mItemNum; }
  const cItem& getItem(s32 index) const { return mItem[index]; }

  // The path becomes "doc://Savedata/<name>". A name with a separator, "." or
  // "..", an empty name, or one that makes the path longer than 1,022
  // characters is refused: every request answers 7 until a good name is set.
  bool setFileName(const char* name);
  const char* getFilePath() const { return mFilePath; }
  // At most 63 characters are kept; null or empty clears the key.
  void setCipherKey(const char* key);
  void setCipherEnable(bool on);
  bool isCipherEnabled() const { return mUseCipher; }
  void setDataVersion(u32 version);
  u32 getDataVersion() const;
  // While on, a save writes the one registered block as it is: a whole
  // file as stored, made elsewhere and checked by the caller.
  void setWriteAsStored(bool on);
  const u8* getHeader() const { return mHeader; }

  // ---- requests: 0 accepted, 7 refused (busy, no good name, cipher on without a key) ----

  u32 requestSave();
  u32 requestLoad();
  u32 requestDelete();
  // Moves the file "doc://Savedata/<from>" over the path's file: 0 moved, 3
  // no file at <from>, 2 the file system refused (nothing moved). The name
  // follows setFileName's rules; a bad one answers 7.
  u32 requestMove(const char* from);

  u32 getBusy() const { return mBusy.load(std::memory_order_acquire); }
  bool isBusy() const { return getBusy() != 0; }
  u32 getResult() const { return mResult.load(std::memory_order_acquire); }
  u32 getLastRequest() const { return mLastRequest.load(std::memory_order_acquire); }

  // Returns once the storage thread has finished its request: woken when it
  // does, and looking again every 100 ms.
  void waitUntilIdle();
  // The same for the one save data instance; nothing without one.
  static void waitIdle() {
    if (sSavedata* s = get()) s->waitUntilIdle();
  }

  // Whether a whole file as stored (enciphered with `key`, or plain for null)
  // is one a load of this data version takes, holding a block of `blockSize`
  // bytes under `itemName`; the reason is printed when not. The block is
  // copied to `block` (blockSize bytes) when one is given. Any thread.
  static bool checkFileImage(const u8* bytes, u32 size, const char* key, u32 version, const char* itemName,
                             u32 blockSize, u8* block = nullptr);

  // ---- settings ----

  // Loads refuse a file larger than this before allocating, as one that does
  // not fit in memory (result 7); saves refuse to write one (result 2).
  static void setFileSizeCap(u64 bytes);
  static u64 getFileSizeCap();

 protected:
  // 1 from an accepted request until the storage thread has finished it.
  std::atomic<u32> mBusy{0};

 private:
  class cStorageThread;
  friend class cStorageThread;

  u32 request(Command command, Request kind);
  // The storage thread's body.
  void threadMain();
  u32 saveFile();
  u32 loadFile();
  u32 deleteFile();
  u32 moveFile();
  // One printed line for a load that failed, with the file and the reason.
  u32 refuseLoad(u32 result, const char* format, ...) KX_PRINTF(3, 4);
  s32 lowerBound(u32 key) const;
  const cItem* findItem(u32 key) const;

  std::atomic<u32> mLastRequest{REQUEST_NONE};
  std::atomic<u32> mResult{RESULT_DONE};
  u8 mHeader[nSaveFile::HEADER_SIZE] = {};
  cItem mItem[ITEM_MAX] = {};
  s32 mItemNum = 0;
  bool mUseCipher = false;
  bool mAsStored = false;
  char mCipherKey[KEY_TEXT_MAX + 1] = {};
  cStorageThread* mpStorageThread = nullptr;
  char mFilePath[PATH_MAX_CHARS + 2] = {};
  bool mFileNameValid = false;
  char mSourcePath[PATH_MAX_CHARS + 2] = {};  // of a move
  // Wakes waitUntilIdle when the thread has finished.
  std::mutex mIdleMutex;
  std::condition_variable mIdle;

  static std::atomic<sSavedata*> spInstance;
};

// The game's layer over the save data system: each save file holds one byte
// block, the caller's buffer. Every call works through an array of file
// records one request after another and blocks until the storage thread has
// finished each (unless post-only, below); it fixes the data version (100)
// and the cipher key.
class sSavedataEx : public sSavedata {
  KX_DECLARE_DTI(sSavedataEx)
 public:
  static constexpr u32 DATA_VERSION = 100;
  static constexpr u32 FILE_NAME_SIZE = 512;
  static constexpr u32 ITEM_NAME_MAX = 15;
  static constexpr u32 TASK_BUSY = 2;
  static constexpr u32 ANSWER_REFUSED = 8;  // a request of the call was refused
  // A record of the last call that was never requested.
  static constexpr u32 OUTCOME_NOT_RUN = 0xFFFFFFFFu;
  // The most records one call takes.
  static constexpr u32 RECORD_MAX = 8;
  // Beside a file of a save of several records: its new copy until it is
  // moved in, and its old file until the save is whole.
  static constexpr const char* STAGED_SUFFIX = ".new";
  static constexpr const char* KEPT_SUFFIX = ".old";

  struct cFileRecord {
    char mFileName[FILE_NAME_SIZE];  // below "doc://Savedata/"
    void* mpData;
    u32 mSize;
  };

  sSavedataEx() = default;
  ~sSavedataEx() override;

  // 0 when every request was accepted, 8 after the first refused one (or
  // for more than RECORD_MAX records). Records go in order, each under the
  // item name of its position. One record is written over its file. Several
  // are replaced as one: each is written beside its file ("<name>.new"),
  // then every old file is kept aside ("<name>.old"), the first record's new
  // copy moved in (from then on the save stands) and the others' after it.
  // A record after the first without data (null) has its file removed with
  // the rest. A failed step puts the old files back, so a save either is
  // whole or leaves the old files; tidyFolder finishes or undoes one cut short.
  u32 save(cFileRecord* records, u32 count);
  // The same with each record's data a whole file as stored
  // (checkFileImage), written as it is.
  u32 saveStored(cFileRecord* records, u32 count);
  u32 saveOne(cFileRecord* record) { return save(record, 1); }
  // First to last; each file's block goes straight into the record's data.
  u32 load(cFileRecord* records, u32 count);
  u32 loadOne(cFileRecord* record) { return load(record, 1); }
  u32 deleteFiles(cFileRecord* records, u32 count);
  u32 deleteByName(const char* name);
  // 0 with the flag set when the file exists, 3 with it clear.
  u32 exists(const char* name, bool* found);

  // At start, while nothing else uses the folder: what a save of several
  // files that was cut short left is finished (the first record's new copy
  // already moved in: the others' are moved in, the old files kept aside
  // removed) or undone (it was not: the old files put back), with names[0]
  // that first record's file and the others the files saved with it;
  // temporary files of writes cut short ("<name>.XXXXXX", also of
  // "<name>.new") are removed.
  void tidyFolder(const char* const* names, u32 count);

  // The layer passes no storage result on: always 0. getLastOutcome has them.
  u32 getResult() const { return 0; }
  u32 waitIdle() {
    waitUntilIdle();
    return 0;
  }
  // The storage result of each record of the last save, load or delete: 0
  // to 8 as the thread left it (0 for a save once the file is in place), 7
  // for a refused request, 2 for a record of a save of several that was
  // written but withdrawn when another step failed, OUTCOME_NOT_RUN for a
  // record never requested or past the call's count.
  u32 getLastOutcome(u32 record) const;
  u32 getLastOutcomeCount() const { return mOutcomeCount; }

  // Post-only calls, for a caller that may not wait inside its frame: while
  // set, save, load and deleteFiles answer 8 at once when the thread is busy
  // or an earlier call still runs, else post their first request and
  // return; poll posts the others. A call made with it clear finishes any
  // posted call first, waiting as before.
  void setPostOnly(bool on) { mPostOnly = on; }
  bool isPostOnly() const { return mPostOnly; }
  // Game thread, once a frame: when the thread has finished a posted
  // request, its outcome is kept and the next one posted. 1 while the thread
  // is busy or requests of a posted call remain, 0 once all is done.
  u32 poll();

  // Test hook: called on the calling thread before each request of a call
  // is made, with its number in the call (0 first); null switches it off.
  using StepHook = void (*)(u32 step);
  static void setStepHookForTest(StepHook hook);

  // The item name of a file's block: "<file>_<index>", cut to 15 characters.
  static void itemNameOf(const char* fileName, u32 index, char (&name)[ITEM_NAME_MAX + 1]);

  // The cipher key text of every file; null restores the built-in default.
  static void setKeyText(const char* text);
  static const char* getKeyText();

  void update() override;
  void registerProperties(KxPropertyList* list) override;

  u32 mTaskStatus = 0;  // 2 while the storage thread is busy

 private:
  // Which file of a record a request names.
  enum Name : u8 { NAME_FILE, NAME_STAGED, NAME_KEPT };
  // What a request's result means for the call.
  enum Role : u8 {
    ROLE_RECORD,  // the record's outcome (one-record saves, loads, deletes)
    ROLE_PAIR,    // a step of a save of several: a failure puts the old files back
    ROLE_KEEP,    // a record's old file aside: none is no failure
    ROLE_UNDO,    // putting back: a failure leaves the rest to tidyFolder
    ROLE_TIDY,    // removing what is no longer needed: the result does not count
  };
  struct cStep {
    Command command;
    u8 record;
    u8 name;
    u8 from;  // moves: the name moved over `name`
    u8 role;
  };
  // A whole plan, or one cut at the last move with its putting back.
  static constexpr u32 STEP_MAX = 6 * RECORD_MAX;

  u32 run(cFileRecord* records, u32 count, Command command, bool asStored = false);
  // Outcomes reset, records copied, the steps planned: 0, or 8 when refused.
  u32 begin(cFileRecord* records, u32 count, Command command, bool asStored);
  void addStep(Command command, u32 record, Name name, Name from, Role role);
  // Posts the next step: true when one runs, false when none is left.
  bool postNext();
  // The running step's result taken.
  void complete();
  void settle(const cStep& step, u32 result);
  // A step of a save of several failed: the rest of the plan puts back.
  void withdraw(const cStep& failed, u32 result);
  void finishPosted();
  bool isCallRunning() const { return mRunning >= 0 || mPlanStep < mPlanCount; }
  // The name of a record's file as a step names it.
  bool nameOf(u32 record, u8 name, char (&out)[FILE_NAME_SIZE + 8]) const;
  // Set-up and request of one step: 0 accepted, 7 refused.
  u32 requestStep(const cStep& step);
  void recordOutcome(u32 index, u32 outcome);

  u32 mOutcome[RECORD_MAX] = {};
  u32 mOutcomeCount = 0;
  bool mPostOnly = false;
  // The call in hand: its records (copied: the caller's may live on its
  // stack), its steps, the next one and the one the thread runs (-1 none).
  cFileRecord mQueue[RECORD_MAX] = {};
  u32 mQueueCount = 0;
  cStep mPlan[STEP_MAX] = {};
  u32 mPlanCount = 0;
  u32 mPlanStep = 0;
  s32 mRunning = -1;
  bool mRefused = false;  // a request of the call was refused
  bool mCallAsStored = false;  // the call's records are whole files
  // Bit i for record i: its new copy written beside it, its old file aside,
  // its new copy moved in.
  u32 mStaged = 0, mAside = 0, mMovedIn = 0;
};
