/*
 * Localises resource paths, keeps archives loaded by holding references in six linked lists, and
 * supplies the archive key to the loader. Requests pass through requestResource, which rewrites
 * the path before the base manager sees it; removeArchive and isLoadedArchive must localise in the
 * same way, or their keys would not match. The add functions fill the lists for the run, a
 * scenario or a background, and clearing a list drops its references. The key is read through a
 * callback that may run on loader threads, so it has its own mutex.
 */
#include "game/framework/sAppResource.h"

#include <cstring>
#include <new>

#include "engine/core/KxPropertyList.h"
#include "engine/gui/sGUI.h"

KX_DEFINE_DTI(sAppResource, sResource, 0);

// A ring of 1 MB for the archive batches.
sAppResource::sAppResource() : sResource(1u << 20) {
  nativeMutexInit(&mKeyMutex);
  std::memcpy(mArchiveKey, DEFAULT_ARCHIVE_KEY, sizeof DEFAULT_ARCHIVE_KEY);
  // Installed last, because the callback needs both the mutex and the key. The previous callback
  // is kept so that the destructor can put it back.
  mPreviousKeyCallback = rArchive::setKeyCallback(&sAppResource::archiveKeyCallback);
}

sAppResource::~sAppResource() {
  // The loader threads stop before this part goes: they call the manager's
  // virtual functions.
  shutdown();
  releaseArchiveLists();
  // The callback is taken out before the mutex it locks is destroyed.
  rArchive::setKeyCallback(mPreviousKeyCallback);
  nativeMutexTerm(&mKeyMutex);
}

void sAppResource::registerProperties(KxPropertyList* list) {
  list->addAccessor<KX_PROP_BOOL>("EnableLocal_ScriptArchive", this, &sAppResource::isEnableNativeIOSScriptArchive,
                                  &sAppResource::setEnableNativeIOSScriptArchive);
  list->addAccessor<KX_PROP_BOOL>("アーカイブに含まれるネイティブを削除", this, &sAppResource::isEnableClean,
                                  &sAppResource::setEnableClean);
  list->addAccessor<KX_PROP_BOOL>("EnableCopy", this, &sAppResource::isEnableCopy, &sAppResource::setEnableCopy);
  list->addAccessor<KX_PROP_BOOL>("変換後にネイティブリソースのリストを出力するか？", this,
                                  &sAppResource::isOutputNativeLog, &sAppResource::setOutputNativeLog);
  list->addAccessor<KX_PROP_BOOL>("アーカイブ生成時に中身のリストを出力するか？", this,
                                  &sAppResource::isOutputArchiveList, &sAppResource::setOutputArchiveList);
  list->addAccessor<KX_PROP_BOOL>("変換エリアごとのアーカイブファイルのサイズリストを出力するか？", this,
                                  &sAppResource::isOutputArchiveSizeList, &sAppResource::setOutputArchiveSizeList);
  list->addField<KX_PROP_BOOL>("mIsCharacterLoading", this, &mIsCharacterLoading);
  list->addArray<KX_PROP_U32>("mAocResCRC", this, mAocResCRC, AOC_RES_NUM);
  list->addAccessor<KX_PROP_CSTRING>("ArchiveKey", this, &sAppResource::getArchiveKey,
                                     &sAppResource::setArchiveKeyForProperty, KX_PROP_CONFIG);
  sResource::registerProperties(list);
}

// ---- paths ----

bool sAppResource::localizePath(char (&out)[LOCAL_PATH_SIZE], const char* path) {
  out[0] = '\0';
  // A path of 1,023 characters still fits with its terminator; one of 1,024 is refused.
  if (!path || strnlen(path, LOCAL_PATH_SIZE) >= LOCAL_PATH_SIZE) return false;
  static_assert(LOCAL_PATH_SIZE == sGUI::PATH_SIZE);
  if (const sGUI* gui = sGUI::get()) {
    if (gui->replaceLanguagePath(out, path, 0)) return true;
    // A failed replacement may have written part of the path, so out is emptied again.
    out[0] = '\0';
    return false;
  }
  std::memcpy(out, path, std::strlen(path) + 1);
  return true;
}

cResource* sAppResource::requestResource(const KxDTI* type, const char* path, u32 flags) {
  char local[LOCAL_PATH_SIZE];
  if (!localizePath(local, path)) return nullptr;
  return sResource::requestResource(type, local, flags);
}

// ---- the archive lists ----

bool sAppResource::addArchive(u32 list, const char* path, bool async) {
  if (list >= ARCHIVE_LIST_MAX) return false;
  cResource* got = requestResource(&rArchive::DTI, path, async ? REQUEST_ARCHIVE_BACKGROUND : REQUEST_ARCHIVE_NOW);
  rArchive* archive = kxCast<rArchive>(got);
  if (got && !archive) got->release();
  // The new entry already points back at the current tail and is linked in below, as the head when
  // the list is empty. If this allocation fails there is no entry to own the archive, so its
  // reference goes back.
  Entry* e = new (std::nothrow) Entry{mList[list].tail, nullptr, archive};
  if (!e) {
    if (archive) archive->release();
    return false;
  }
  List& l = mList[list];
  (l.tail ? l.tail->next : l.head) = e;
  l.tail = e;
  ++l.count;
  return archive != nullptr;
}

// Takes the entry out without freeing it or changing its own links; the caller must release its
// archive and delete it.
void sAppResource::unlink(List& list, Entry* e) {
  (e->prev ? e->prev->next : list.head) = e->next;
  (e->next ? e->next->prev : list.tail) = e->prev;
  --list.count;
}

void sAppResource::removeArchive(const char* path) {
  char local[LOCAL_PATH_SIZE];
  if (!localizePath(local, path)) return;
  const u64 key = makeKey(&rArchive::DTI, local);
  // One place per list is enough, since the search stops at a list's first match. An archive added
  // twice to one list keeps its second entry and that entry's reference.
  Entry* removed[ARCHIVE_LIST_MAX] = {};
  {
    Lock lock(this);
    for (u32 i = 0; i < ARCHIVE_LIST_MAX; ++i)
      for (Entry* e = mList[i].head; e; e = e->next)
        if (e->archive && e->archive->getID() == key) {
          unlink(mList[i], e);
          removed[i] = e;
          break;
        }
  }
  // Released outside the lock: the last release deletes the archive and its members.
  for (Entry* e : removed) {
    if (!e) continue;
    e->archive->release();
    delete e;
  }
}

void sAppResource::clearArchiveList(u32 list) {
  if (list >= ARCHIVE_LIST_MAX) return;
  List& l = mList[list];
  while (Entry* e = l.head) {
    // Unlinked before the release, so the list is already consistent while the archive is being
    // torn down.
    unlink(l, e);
    if (e->archive) e->archive->release();
    delete e;
  }
}

// True for empty lists too. Entries without an archive are skipped, so a failed request cannot
// hold up a wait on this answer.
bool sAppResource::isLoadedAllArchive() const {
  for (const List& l : mList)
    for (const Entry* e = l.head; e; e = e->next)
      if (e->archive && !(e->archive->getState() & (cResource::STATE_LOADED | cResource::STATE_FAILED))) return false;
  return true;
}

bool sAppResource::isLoadedArchive(const char* path) {
  char local[LOCAL_PATH_SIZE];
  if (!localizePath(local, path)) return false;
  Lock lock(this);
  cResource* found = findResource(makeKey(&rArchive::DTI, local));
  if (!found) return false;
  const u32 state = found->getState();
  const bool loaded = kxCast<rArchive>(found) && (state & cResource::STATE_LOADED) &&
                      !(state & (cResource::STATE_FAILED | cResource::STATE_UNLOADED | cResource::STATE_DISCARDED));
  // findResource counted a reference; some list holds the archive, so this is never the last.
  found->release();
  return loaded;
}

rArchive* sAppResource::getArchive(u32 list, u32 index) const {
  if (list >= ARCHIVE_LIST_MAX) return nullptr;
  const Entry* e = mList[list].head;
  for (u32 i = 0; e && i < index; ++i) e = e->next;
  return e ? e->archive : nullptr;
}

void sAppResource::addCommonArchive() {
  static const char* const kCommon[] = {"archive\\UI_cmn_jpn",     "archive\\msg_cmn_jpn",   "archive\\snd_sys_jpn",
                                        "archive\\snd_court_jpn",  "archive\\snd_script_jpn", "archive\\BG_cmn_jpn"};
  for (const char* path : kCommon) addArchive(LIST_COMMON, path, false);

  mAocRes.load();
  if (!mAocRes.isLoaded()) return;
  // Rows past the table's end keep 0.
  for (u32 i = 0; i < AOC_RES_NUM; ++i) {
    const APP_PARAM_AOC_RES::PARAM* row = mAocRes.row(i);
    mAocResCRC[i] = 0;
    if (!row || row->contents_index == 0) continue;
    char local[LOCAL_PATH_SIZE];
    // The checksum covers the localised path, so it holds for the language set at this call. A
    // value of 0 marks a row without content or a path that could not be localised.
    if (localizePath(local, row->resPath.c_str())) mAocResCRC[i] = calcCrc32(local, 0xffffffffu);
  }
}

// The companion archives are added even when script archives are switched off, and they are
// requested to load now, not in the background.
void sAppResource::addScenarioArchive(u32 scenarioNo) {
  addScriptArchive(scenarioNo);
  static const char* const kCompanions[] = {"archive\\etc001_jpn", "archive\\etc002_jpn", "archive\\etc003_jpn",
                                            "archive\\etc004_jpn", "archive\\efc001_jpn", "archive\\efc_common_jpn"};
  for (const char* path : kCompanions) addArchive(LIST_SCENARIO, path, false);
}

void sAppResource::addScriptArchive(u32 scenarioNo) {
  if (!isEnableNativeIOSScriptArchive()) return;
  addArchive(LIST_SCENARIO, "archive\\sce00_1st_jpn", false);
  addArchive(LIST_SCENARIO, "archive\\sce00_2nd_jpn", false);
  // Scenario 5 has four more archives, requested in the background, so they may still be loading
  // on return; isLoadedAllArchive tells when they are finished.
  if (scenarioNo == 5) {
    addArchive(LIST_SCENARIO, "archive\\UI_tnum_5_jpn", true);
    addArchive(LIST_SCENARIO, "archive\\msg_5_jpn", true);
    addArchive(LIST_SCENARIO, "archive\\demo_5_jpn", true);
    addArchive(LIST_SCENARIO, "archive\\hit_5_jpn", true);
  }
  addArchive(LIST_SCENARIO, scenarioNo == 5 ? "archive\\sce05_jpn" : "archive\\sceset_jpn", false);
}

void sAppResource::addBgArchive(u32 row, bool async) {
  cAppParamHolder<APP_PARAM_ID_BG> table;
  table.load();
  if (const APP_PARAM_ID_BG::PARAM* bg = table.row(row)) addArchive(LIST_BG, bg->archive.c_str(), async);
}

void sAppResource::releaseArchiveLists() {
  mAocRes.release();
  for (u32 i = 0; i < ARCHIVE_LIST_MAX; ++i) clearArchiveList(i);
}

// ---- the archive key ----

const char* sAppResource::getArchiveKey() const {
  // The returned text lasts until the same thread calls again, which overwrites it.
  static thread_local char copy[rArchive::KEY_SIZE];
  NativeScopedLock lock(&mKeyMutex);
  std::memcpy(copy, mArchiveKey, sizeof copy);
  return copy;
}

bool sAppResource::setArchiveKey(const char* key) {
  if (!key || strnlen(key, rArchive::KEY_SIZE) >= rArchive::KEY_SIZE) return false;
  NativeScopedLock lock(&mKeyMutex);
  // Cleared first, so that a shorter key leaves no tail of a longer one before it. A refused key
  // has already returned and leaves the current one in place.
  std::memset(mArchiveKey, 0, sizeof mArchiveKey);
  std::memcpy(mArchiveKey, key, std::strlen(key));
  return true;
}

// Answers 1 when it wrote a key and 0 when it did not. The caller's buffer must hold KEY_SIZE
// bytes, as the whole array is copied, not just the text.
s32 sAppResource::archiveKeyCallback(char* key, rArchive*) {
  sAppResource* self = get();
  if (!self || !key) return 0;
  NativeScopedLock lock(&self->mKeyMutex);
  std::memcpy(key, self->mArchiveKey, rArchive::KEY_SIZE);
  return 1;
}
