#pragma once
// The game's resource system: the resource manager with the game's language
// paths and its six archive lists. Every request is localised first: each
// three-letter language token of the path ("jpn" in every path the program
// writes) becomes the current language's code; a path that does not fit in
// 1,024 characters is refused, not cut.
//
// The lists, by how long their archives stay: 0 the whole run, 1 the current
// play mode or screen, 2 the scenario's scripts, 3 characters, 4 spare, 5
// backgrounds. A failed request still takes an entry, an empty one, so that
// adds and clears stay paired. The lists change only on the game thread.
//
// Enciphered archives take their key from the "ArchiveKey" setting, whose
// default is DEFAULT_ARCHIVE_KEY, so archives made with it still open.
#include "engine/core/rArchive.h"
#include "engine/core/sResource.h"
#include "game/framework/cAppParamResource.h"

class sAppResource : public sResource {
  KX_DECLARE_DTI(sAppResource)
 public:
  static constexpr u32 ARCHIVE_LIST_MAX = 6;
  static constexpr u32 LOCAL_PATH_SIZE = 1024;
  static constexpr u32 AOC_RES_NUM = 295;
  static constexpr char DEFAULT_ARCHIVE_KEY[] = "KorvandaleArchiveKey-01";
  static_assert(sizeof DEFAULT_ARCHIVE_KEY == 24);

  enum : u32 {
    LIST_COMMON = 0,
    LIST_MODE = 1,
    LIST_SCENARIO = 2,
    LIST_CHARACTER = 3,
    LIST_SPARE = 4,
    LIST_BG = 5,
  };
  // Request flags of the lists: load now, or in the background.
  static constexpr u32 REQUEST_ARCHIVE_NOW = REQUEST_NOW;
  static constexpr u32 REQUEST_ARCHIVE_BACKGROUND = REQUEST_BACKGROUND | REQUEST_FORCE_BACKGROUND;

  // The flag word.
  enum : u32 {
    FLAG_ARCHIVE = 1u << 0,  // archives enabled; never cleared
    FLAG_CLEAN = 1u << 1,
    FLAG_COPY = 1u << 4,
    FLAG_LOCAL_SCRIPT_ARCHIVE = 1u << 5,
    FLAG_NATIVE_LOG = 1u << 8,
    FLAG_ARCHIVE_LIST = 1u << 9,
    FLAG_ARCHIVE_SIZE_LIST = 1u << 10,
  };

  sAppResource();
  ~sAppResource() override;

  static sAppResource* get() { return kxCast<sAppResource>(sResource::get()); }

  void registerProperties(KxPropertyList* list) override;

  // Every request of the program: the path localised, then the manager's request.
  cResource* requestResource(const KxDTI* type, const char* path, u32 flags) override;  // slot 12
  cResource* getResource(const KxDTI* type, const char* path, u32 flags) { return requestResource(type, path, flags); }

  // The path with the current language's code; false for a path of 1,024
  // characters or more (out is then empty).
  static bool localizePath(char (&out)[LOCAL_PATH_SIZE], const char* path);

  // ---- the archive lists ----
  // Appends an entry to a list (0-5) holding the requested archive, or an
  // empty one when the request fails; false for a list past 5 or a failed request.
  bool addArchive(u32 list, const char* path, bool async);
  // The first entry of that archive in each list is removed and released.
  void removeArchive(const char* path);
  void clearArchiveList(u32 list);
  // No archive of the lists is still loading; a failed one counts as finished.
  bool isLoadedAllArchive() const;
  // The manager holds that archive loaded, neither failed nor unloaded.
  bool isLoadedArchive(const char* path);
  u32 getArchiveCount(u32 list) const { return list < ARCHIVE_LIST_MAX ? mList[list].count : 0; }
  // An entry of a list in insertion order; null for an empty entry or past the end.
  rArchive* getArchive(u32 list, u32 index) const;

  void addCommonArchive();
  void addScenarioArchive(u32 scenarioNo);
  void addScriptArchive(u32 scenarioNo);
  // The archive of background `row` of the background table into list 5;
  // nothing for a row the table does not hold.
  void addBgArchive(u32 row, bool async);
  // At shutdown: the add-on table, then every list.
  void releaseArchiveLists();

  // ---- settings ----
  bool isEnableNativeIOSScriptArchive() const { return mFlag & FLAG_LOCAL_SCRIPT_ARCHIVE; }
  void setEnableNativeIOSScriptArchive(bool on) { setFlag(FLAG_LOCAL_SCRIPT_ARCHIVE, on); }
  bool isEnableClean() const { return mFlag & FLAG_CLEAN; }
  void setEnableClean(bool on) { setFlag(FLAG_CLEAN, on); }
  bool isEnableCopy() const { return mFlag & FLAG_COPY; }
  void setEnableCopy(bool on) { setFlag(FLAG_COPY, on); }
  bool isOutputNativeLog() const { return mFlag & FLAG_NATIVE_LOG; }
  void setOutputNativeLog(bool on) { setFlag(FLAG_NATIVE_LOG, on); }
  bool isOutputArchiveList() const { return mFlag & FLAG_ARCHIVE_LIST; }
  void setOutputArchiveList(bool on) { setFlag(FLAG_ARCHIVE_LIST, on); }
  bool isOutputArchiveSizeList() const { return mFlag & FLAG_ARCHIVE_SIZE_LIST; }
  void setOutputArchiveSizeList(bool on) { setFlag(FLAG_ARCHIVE_SIZE_LIST, on); }
  u32 getFlag() const { return mFlag; }

  // The key of enciphered archives. A copy per thread: the setting may change
  // while the loader reads it. A text of 64 characters or more is refused.
  const char* getArchiveKey() const;
  bool setArchiveKey(const char* key);
  void setArchiveKeyForProperty(const char* key) { setArchiveKey(key); }

  const u32* getAocResCRC() const { return mAocResCRC; }
  bool mIsCharacterLoading = false;

 private:
  struct Entry {
    Entry* prev;
    Entry* next;
    rArchive* archive;
  };
  struct List {
    Entry* head = nullptr;
    Entry* tail = nullptr;
    u32 count = 0;
  };

  void setFlag(u32 bit, bool on) { mFlag = on ? mFlag | bit : mFlag & ~bit; }
  void unlink(List& list, Entry* e);
  static s32 archiveKeyCallback(char* key, rArchive* archive);

  List mList[ARCHIVE_LIST_MAX];
  cAppParamHolder<APP_PARAM_AOC_RES> mAocRes;
  u32 mFlag = FLAG_ARCHIVE | FLAG_LOCAL_SCRIPT_ARCHIVE;
  u32 mAocResCRC[AOC_RES_NUM] = {};
  mutable NativeMutex mKeyMutex;
  char mArchiveKey[rArchive::KEY_SIZE] = {};
  rArchive::KeyCallback mPreviousKeyCallback = nullptr;
};
