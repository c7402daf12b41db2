/*
 * Keeps the save data in three pairs of system and game block: the current pair, the file pair
 * that saving and reading work on, and a snapshot. A save copies the current pair or the snapshot
 * into the file pair, completes and signs it there and hands it to the base class. Loading takes
 * two calls: one reads files into the file pair, and load or loadSystem then checks the signatures
 * and makes the blocks current. The cloud package skips the blocks and carries the stored files as
 * they are.
 */
#include "game/menu/sAppSaveData.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

#include "engine/core/KxBytes.h"
#include "engine/core/KxDebugReport.h"
#include "engine/core/KxFile.h"
#include "engine/core/KxPropertyList.h"
#include "engine/core/KxStream.h"
#include "engine/core/NativeFileSystem.h"
#include "game/framework/sAppFlag.h"
#include "game/framework/sAppSound.h"
#include "game/script/sScenario.h"

KX_DEFINE_DTI(sAppSaveData, sSavedataEx, 0);

using namespace nSaveData;

namespace {

// Copies the bytes [offset, offset + size) of one system block into another.
void copyField(u8* to, const u8* from, u32 offset, u32 size) { std::memcpy(to + offset, from + offset, size); }

// SLOT_NONE fails this test too, so a method that accepts it has to check for it separately.
bool slotInRange(s64 slot) { return slot >= 0 && slot < s64(SLOT_NUM); }

// A whole save file's bytes; false when it cannot be opened or read whole.
bool readWhole(const char* path, std::vector<u8>* out) {
  KxFile file(path, KxFile::READ);
  if (!file.isOpen()) return false;
  const u64 size = file.getSize();
  if (size > sSavedata::getFileSizeCap()) return false;  // as a load would refuse it
  out->resize(size_t(size));
  return file.read(out->data(), u32(size)) == size;
}

}  // namespace

sAppSaveData::sAppSaveData() { nameFiles(); }

// The names also go into the cloud package, where importChecked compares them exactly. Changing
// one would make existing packages fail and existing saves go unfound.
void sAppSaveData::nameFiles() {
  std::snprintf(mSystemFileName, sizeof mSystemFileName, "%s", "kw2_sys.dat");
  for (u32 i = 0; i < SLOT_NUM; ++i) std::snprintf(mGameFileName[i], sizeof mGameFileName[i], "kw2_game%u.dat", i);
}

void sAppSaveData::putDefaultOptions() {
  cSaveBlock sys(mSystemBlock, SYSTEM_BLOCK_SIZE);
  sys.putF32(SYS_BGM_VOLUME, getDefaultBgmVolume());
  sys.putF32(SYS_SE_VOLUME, getDefaultSeVolume());
  sys.putU8(SYS_ANIME_SUB, 1);
  sys.putU8(SYS_SCREEN_QUAKE, 1);
  sys.putU8(SYS_CONSULT, 1);
  sys.putU8(SYS_VIBRATION, u8(getDefaultSaveOption()));
}

void sAppSaveData::init() {
  setCipherEnable(true);
  nameFiles();
  // The system file first: a game file goes in with it or not at all.
  const char* const names[PACKAGE_FILE_NUM] = {mSystemFileName, mGameFileName[0], mGameFileName[1],
                                               mGameFileName[2]};
  tidyFolder(names, PACKAGE_FILE_NUM);
  // With all six blocks zeroed no signature is left, so load, loadSystem and isSnapshotValid
  // answer false until something is read or taken. The default options have to follow, or this
  // would wipe them.
  for (u8* block : {mSystemBlock, mSystemFile, mSnapshotSystem}) std::memset(block, 0, SYSTEM_BLOCK_SIZE);
  for (u8* block : {mGameBlock, mGameFile, mSnapshotGame}) std::memset(block, 0, GAME_BLOCK_SIZE);
  putDefaultOptions();
  mCurrentSlot = SLOT_NONE;
}

void sAppSaveData::setDefaultOptions() {
  // This clears the three slot headers as well, so isSlotValid is false for every slot until a
  // system block with headers is current again.
  std::memset(mSystemBlock, 0, SYSTEM_BLOCK_SIZE);
  putDefaultOptions();
  kxWrite32(mSystemBlock + SYS_DEFAULT_WORD, 1u);
  // Sets bit 0 of episode 0, so its first chapter is marked from the start.
  setChapterBits(mSystemBlock, 0, 0);
  if (sAppFlag* flags = sAppFlag::get()) flags->mSce05Flag.offAll();
}

// Clears the current and the file copy of the game block along with the story flags; the system
// block and the snapshot stay.
void sAppSaveData::clearGameData() {
  std::memset(mGameBlock, 0, GAME_BLOCK_SIZE);
  std::memset(mGameFile, 0, GAME_BLOCK_SIZE);
  if (sAppFlag* flags = sAppFlag::get()) flags->clearGameData();
}

// Copies the live options into the current system block in memory; a save is still needed to write
// them out. If a system does not exist, its fields keep their old values.
void sAppSaveData::storeOptions() {
  cSaveBlock sys(mSystemBlock, SYSTEM_BLOCK_SIZE);
  if (const sScenario* scenario = sScenario::get()) {
    sys.putS32(SYS_SKIP_MODE, scenario->mSkipMode);
    sys.putU8(SYS_ANIME_SUB, scenario->mAnimeSubTitle ? 1 : 0);
    sys.putU8(SYS_SCREEN_QUAKE, scenario->mScreenQuake ? 1 : 0);
    sys.putU8(SYS_CONSULT, scenario->mIsConsult ? 1 : 0);
  }
  if (const sAppSound* sound = sAppSound::get()) {
    sys.putF32(SYS_BGM_VOLUME, sound->mOptionBgmVolume);
    sys.putF32(SYS_SE_VOLUME, sound->mOptionSeVolume);
    sys.putF32(SYS_REMEMBERED_BGM, sound->mRememberedBgmVolume);
    sys.putF32(SYS_REMEMBERED_SE, sound->mRememberedSeVolume);
    sys.putU8(SYS_VIBRATION, sound->isVibration() ? 1 : 0);
  }
}

// ---- files ----

sSavedataEx::cFileRecord sAppSaveData::systemRecord(u8* data) {
  // The size set here is that of the plain block. importChecked, which passes null data, replaces
  // both pointer and size with those of a whole stored file.
  cFileRecord record = {};
  std::snprintf(record.mFileName, sizeof record.mFileName, "%.511s", mSystemFileName);
  record.mpData = data;
  record.mSize = SYSTEM_BLOCK_SIZE;
  return record;
}

// The slot must be 0 to 2, because the name is null for any other; the callers check it or count
// within the range.
sSavedataEx::cFileRecord sAppSaveData::gameRecord(s64 slot, u8* data) {
  cFileRecord record = {};
  std::snprintf(record.mFileName, sizeof record.mFileName, "%.511s", getGameFileName(slot));
  record.mpData = data;
  record.mSize = GAME_BLOCK_SIZE;
  return record;
}

// Entry 0 is the system file and entry n the game file of slot n - 1, so entry 3 belongs to slot
// 2.
const char* sAppSaveData::packageFileName(u32 entry) const {
  return entry == 0 ? mSystemFileName : getGameFileName(s64(entry) - 1);
}

const char* sAppSaveData::getGameFileName(s64 slot) const {
  return slotInRange(slot) ? mGameFileName[slot] : nullptr;
}

u32 sAppSaveData::save(s64 slot, u8 mark, u32 flags) {
  if (slot != SLOT_NONE && !slotInRange(slot)) {
    nativeDebugPrintf(KX_DEBUG_ERROR, "sAppSaveData: no slot %lld to save\n", (long long)slot);
    return ANSWER_REFUSED;
  }
  u8* system = mSystemBlock;
  u8* game = mGameBlock;
  // Slot 2 is written from the snapshot, not from the current blocks. Of the slot headers only the
  // first two are brought up to date, 2 * 72 = 144 bytes from offset 17104, so the snapshot's own
  // header for slot 2 is not overwritten.
  if (slot == SLOT_SNAPSHOT) {
    // The snapshot carries what the player set since it was taken.
    copyField(mSnapshotSystem, mSystemBlock, SYS_SLOT_HEADERS, 2 * SLOT_HEADER_SIZE);
    copyField(mSnapshotSystem, mSystemBlock, SYS_SKIP_MODE, 4);
    copyField(mSnapshotSystem, mSystemBlock, SYS_BGM_VOLUME, 4);
    copyField(mSnapshotSystem, mSystemBlock, SYS_SE_VOLUME, 4);
    copyField(mSnapshotSystem, mSystemBlock, SYS_REMEMBERED_SE, 4);
    copyField(mSnapshotSystem, mSystemBlock, SYS_REMEMBERED_BGM, 4);
    copyField(mSnapshotSystem, mSystemBlock, SYS_VIBRATION, 1);
    system = mSnapshotSystem;
    game = mSnapshotGame;
  }
  // The header and progress are set in the file copy, so the current system block stays as it was
  // until commitSystemBlock takes them over.
  std::memcpy(mSystemFile, system, SYSTEM_BLOCK_SIZE);
  // This must run before the game block is copied below, since it also writes the story sets into
  // that block. Signing comes after it, when the contents are complete.
  if (!(flags & SAVE_KEEP_SYSTEM)) setSlotHeader(mSystemFile, slot, game, mark);
  sign(mSystemFile, SIGNATURE_SYSTEM);
  if (slot == SLOT_NONE) {
    cFileRecord record = systemRecord(mSystemFile);
    return saveOne(&record);
  }
  mCurrentSlot = slot;
  std::memcpy(mGameFile, game, GAME_BLOCK_SIZE);
  sign(mGameFile, SIGNATURE_GAME);
  // Both files go in one call because the slot's header is in the system file and its record in
  // the game file; one without the other would not match.
  cFileRecord records[2] = {systemRecord(mSystemFile), gameRecord(slot, mGameFile)};
  return sSavedataEx::save(records, 2);
}

u32 sAppSaveData::readSlotFiles(s64 slot) {
  if (!slotInRange(slot)) return ANSWER_REFUSED;
  // A missing file must not leave an earlier file's bytes to be taken for it.
  std::memset(mSystemFile, 0, SYSTEM_BLOCK_SIZE);
  std::memset(mGameFile, 0, GAME_BLOCK_SIZE);
  // Only the file pair is filled here. The current blocks do not change until load is called, with
  // the same slot.
  cFileRecord records[2] = {systemRecord(mSystemFile), gameRecord(slot, mGameFile)};
  return sSavedataEx::load(records, 2);
}

u32 sAppSaveData::readSystemFile() {
  std::memset(mSystemFile, 0, SYSTEM_BLOCK_SIZE);
  cFileRecord record = systemRecord(mSystemFile);
  return loadOne(&record);
}

bool sAppSaveData::load(s64 slot) {
  // Both signatures are checked before anything is copied, so a refused load leaves the current
  // blocks whole. Zeroed buffers from a missing file fail here.
  if (!slotInRange(slot) || !isSigned(mSystemFile, SIGNATURE_SYSTEM) || !isSigned(mGameFile, SIGNATURE_GAME))
    return false;
  std::memcpy(mSystemBlock, mSystemFile, SYSTEM_BLOCK_SIZE);
  std::memcpy(mGameBlock, mGameFile, GAME_BLOCK_SIZE);
  restoreGameData(mSystemBlock, slot, mGameBlock);
  return true;
}

bool sAppSaveData::loadSystem() {
  if (!isSigned(mSystemFile, SIGNATURE_SYSTEM)) return false;
  std::memcpy(mSystemBlock, mSystemFile, SYSTEM_BLOCK_SIZE);
  restoreSystemData(mSystemBlock);
  return true;
}

// Call it after a save and before the next save or read, which would overwrite the file copy. The
// signature is not checked.
void sAppSaveData::commitSystemBlock() { std::memcpy(mSystemBlock, mSystemFile, SYSTEM_BLOCK_SIZE); }

// Expects the slot's block in mGameFile, as readSlotFiles leaves it. The header is made in the
// current system block only, so a save has to follow for it to reach the file.
void sAppSaveData::adoptGameFile(s64 slot) {
  if (!slotInRange(slot)) return;
  char path[FILE_NAME_CHARS + 32];
  std::snprintf(path, sizeof path, "%s%s", FOLDER, mGameFileName[slot]);
  native::filesystem::File file;
  // The file's modification time stands in for the lost save time; if the file cannot be opened,
  // the present time is used.
  const s64 seconds = file.open(path, native::filesystem::MODE_READ) == native::filesystem::ERROR_NONE
                          ? file.getModificationTime()
                          : s64(std::time(nullptr));
  file.close();
  setSlotHeaderFromGame(mSystemBlock, slot, mGameFile, seconds);
  // The file pair is emptied so that a later load cannot take these bytes for a fresh read.
  std::memset(mSystemFile, 0, SYSTEM_BLOCK_SIZE);
  std::memset(mGameFile, 0, GAME_BLOCK_SIZE);
}

u32 sAppSaveData::deleteSlot(s64 slot) {
  u8* header = getSlotHeader(slot);
  if (!header) return ANSWER_REFUSED;
  // Only the header goes, which is enough to make isSlotValid false; the game file itself stays
  // until deleteGameFile. SAVE_KEEP_SYSTEM writes the block without refreshing its progress and
  // options.
  std::memset(header, 0, SLOT_HEADER_SIZE);
  return save(SLOT_NONE, 0, SAVE_KEEP_SYSTEM);
}

u32 sAppSaveData::deleteGameFile(s64 slot) {
  if (!slotInRange(slot)) return ANSWER_REFUSED;
  return deleteByName(mGameFileName[slot]);
}

u32 sAppSaveData::deleteSystemFile() { return deleteByName(mSystemFileName); }

bool sAppSaveData::isSystemFileExist() {
  bool found = false;
  exists(mSystemFileName, &found);
  return found;
}

// ---- the cloud package ----

bool sAppSaveData::exportFiles(KxStream* stream) {
  // The files are read straight from the folder below, so the base class must have finished its
  // own work on them first.
  waitUntilIdle();
  char path[FILE_NAME_CHARS + 32];
  std::snprintf(path, sizeof path, "%s%s", FOLDER, mSystemFileName);
  if (!stream || !KxFile::isExist(path)) return false;
  // All files are read before anything is written, because the table goes first in the stream and
  // needs their sizes.
  std::vector<u8> files[PACKAGE_FILE_NUM];
  std::vector<u8> table(PACKAGE_TABLE_SIZE, 0);
  u32 offset = 0;
  for (u32 i = 0; i < PACKAGE_FILE_NUM; ++i) {
    u8* entry = table.data() + PACKAGE_ENTRIES + i * PACKAGE_ENTRY_SIZE;
    std::snprintf(reinterpret_cast<char*>(entry), PACKAGE_NAME_SIZE, "%s", packageFileName(i));
    std::snprintf(path, sizeof path, "%s%s", FOLDER, packageFileName(i));
    // A game file that cannot be read travels as absent; the system file must.
    if (!KxFile::isExist(path) || !readWhole(path, &files[i])) {
      if (i == 0) return false;
      files[i].clear();
      continue;
    }
    const u32 size = u32(files[i].size());
    // With all files present the offsets are 0, 17616, 31408 and 45200. An absent file keeps its
    // name with size 0 and takes no room, so without slot 0 the file of slot 1 starts at 17616.
    kxWrite32(entry + PACKAGE_ENTRY_OFFSET, offset);
    kxWrite32(entry + PACKAGE_ENTRY_BYTES, size);
    offset += size;
  }
  kxWrite64(table.data() + PACKAGE_TIME, u64(std::time(nullptr)));
  kxWrite32(table.data() + PACKAGE_VERSION, VERSION);
  kxWrite32(table.data() + PACKAGE_COUNT, PACKAGE_FILE_NUM);
  // A stream that takes less than the package would hand on a cut copy.
  if (stream->write(table.data(), PACKAGE_TABLE_SIZE) != PACKAGE_TABLE_SIZE) return false;
  for (const std::vector<u8>& bytes : files)
    if (!bytes.empty() && stream->write(bytes.data(), u32(bytes.size())) != bytes.size()) return false;
  return true;
}

// Replaces files only: the blocks in memory still hold the old data afterwards and have to be read
// and loaded again.
bool sAppSaveData::importFiles(KxStream* stream) {
  waitUntilIdle();
  return importChecked(stream);
}

// Every entry and every file is checked in memory first: a package that does
// not pass changes no file.
bool sAppSaveData::importChecked(KxStream* stream) {
  const auto refuse = [](const char* why, u32 entry) {
    nativeDebugPrintf(KX_DEBUG_ERROR, "sAppSaveData: package refused: %s (entry %u)\n", why, entry);
    return false;
  };
  std::vector<u8> table(PACKAGE_TABLE_SIZE, 0);
  if (!stream || stream->read(table.data(), PACKAGE_TABLE_SIZE) != PACKAGE_TABLE_SIZE)
    return refuse("the table is cut", 0);
  if (kxRead32(table.data() + PACKAGE_VERSION) != VERSION) return refuse("another version", 0);
  const u32 count = kxRead32(table.data() + PACKAGE_COUNT);
  // The table has room for 8 entries, though exportFiles fills 4; a larger count would make the
  // loop read past its end.
  if (count < 1 || count > PACKAGE_ENTRY_NUM) return refuse("no room for that many entries", count);

  const u32 blockSizes[PACKAGE_FILE_NUM] = {SYSTEM_BLOCK_SIZE, GAME_BLOCK_SIZE, GAME_BLOCK_SIZE, GAME_BLOCK_SIZE};
  const u32 fileSizes[PACKAGE_FILE_NUM] = {SYSTEM_FILE_SIZE, GAME_FILE_SIZE, GAME_FILE_SIZE, GAME_FILE_SIZE};
  bool listed[PACKAGE_FILE_NUM] = {};
  std::vector<u8> files[PACKAGE_FILE_NUM];
  const char* key = isCipherEnabled() ? getKeyText() : nullptr;
  for (u32 i = 0; i < count; ++i) {
    const u8* entry = table.data() + PACKAGE_ENTRIES + i * PACKAGE_ENTRY_SIZE;
    const u32 size = kxRead32(entry + PACKAGE_ENTRY_BYTES);
    // The name must be known to end inside its field before strcmp may run over it.
    if (!std::memchr(entry, 0, PACKAGE_NAME_SIZE)) return refuse("a name without an end", i);
    const char* name = reinterpret_cast<const char*>(entry);
    if (name[0] == '\0' && size == 0) continue;  // an unused entry
    s32 which = -1;
    for (u32 f = 0; f < PACKAGE_FILE_NUM; ++f)
      if (std::strcmp(name, packageFileName(f)) == 0) which = s32(f);
    if (which < 0) return refuse("a file this game does not write", i);
    if (listed[which]) return refuse("a file named twice", i);
    listed[which] = true;
    // A listed file of size 0 counts as absent: its buffer stays empty, and its file here is
    // removed with the replacement.
    if (size == 0) continue;
    if (size != fileSizes[which]) return refuse("a file of another size", i);
    files[which].resize(size);
    // The bytes are taken in entry order and the stored offset is not used, so the files must
    // follow the table in the order of its entries.
    if (stream->read(files[which].data(), size) != size) return refuse("a file past the end", i);
    char item[ITEM_NAME_MAX + 1];
    // The number is 0 for the system file and 1 for a game file of any slot, the same places the
    // two have in save's pair of records.
    itemNameOf(packageFileName(u32(which)), which == 0 ? 0 : 1, item);
    // The decoded block serves the signature check alone; what gets written later is the stored
    // image in files.
    std::vector<u8> block(blockSizes[which]);
    if (!checkFileImage(files[which].data(), size, key, DATA_VERSION, item, blockSizes[which], block.data()))
      return refuse("a damaged file", i);
    // What load and loadSystem would refuse after the files were replaced.
    if (!isSigned(block.data(), which == 0 ? SIGNATURE_SYSTEM : SIGNATURE_GAME))
      return refuse("a block without its version and signature", i);
  }
  // Taking it would delete every save here and leave nothing that loads.
  if (files[0].empty()) return refuse("no system file", 0);

  // Replaced as one, as a slot's save is, with the package's bytes: the
  // files it leaves out go with it.
  cFileRecord records[PACKAGE_FILE_NUM];
  for (u32 f = 0; f < PACKAGE_FILE_NUM; ++f) {
    records[f] = f == 0 ? systemRecord(nullptr) : gameRecord(s64(f) - 1, nullptr);
    // These records carry whole stored files, 17616 or 13792 bytes, and not blocks. Null data
    // marks a file the package leaves out.
    records[f].mpData = files[f].empty() ? nullptr : files[f].data();
    records[f].mSize = u32(files[f].size());
  }
  // The files live on this stack: the call must end here.
  const bool postOnly = isPostOnly();
  setPostOnly(false);
  const u32 answer = saveStored(records, PACKAGE_FILE_NUM);
  // The caller's setting is put back before the outcomes are tested, so that the early return
  // cannot leave it changed.
  setPostOnly(postOnly);
  for (u32 f = 0; f < PACKAGE_FILE_NUM; ++f)
    if (answer != RESULT_DONE || getLastOutcome(f) != RESULT_DONE) {
      nativeDebugPrintf(KX_DEBUG_ERROR, "sAppSaveData: %s could not be replaced; the old files stay\n",
                        packageFileName(f));
      return false;
    }
  return true;
}

// ---- snapshot ----

void sAppSaveData::takeSnapshot() {
  // In this part of the scenario nothing is taken, and an earlier snapshot stays as it is.
  if (const sScenario* scenario = sScenario::get(); scenario && scenario->isScenario6Early()) return;
  std::memcpy(mSnapshotSystem, mSystemBlock, SYSTEM_BLOCK_SIZE);
  std::memcpy(mSnapshotGame, mGameBlock, GAME_BLOCK_SIZE);
  // Writes slot 2's header and also the story sets into the snapshot's game block, so both blocks
  // are signed only afterwards.
  setSlotHeader(mSnapshotSystem, SLOT_SNAPSHOT, mSnapshotGame, 1);
  sign(mSnapshotSystem, SIGNATURE_SYSTEM);
  sign(mSnapshotGame, SIGNATURE_GAME);
}

// Zeroing removes both signatures, which is what makes isSnapshotValid false.
void sAppSaveData::clearSnapshot() {
  std::memset(mSnapshotSystem, 0, SYSTEM_BLOCK_SIZE);
  std::memset(mSnapshotGame, 0, GAME_BLOCK_SIZE);
}

bool sAppSaveData::isSnapshotValid() const {
  return kxRead32(mSnapshotSystem + SYS_SIGNATURE) == SIGNATURE_SYSTEM &&
         kxRead32(mSnapshotGame + GAME_SIGNATURE) == SIGNATURE_GAME;
}

// ---- fields ----

bool sAppSaveData::isSlotValid(s64 slot) const {
  const u8* header = getSlotHeader(slot);
  return header && kxRead32(header + SLOT_MAGIC) == SIGNATURE_SLOT;
}

// Points into the current system block, so a change made through it goes out with the next save of
// that block. Slot 1 starts at 17104 + 72 = 17176; a slot outside 0 to 2, SLOT_NONE included,
// gives null.
u8* sAppSaveData::getSlotHeader(s64 slot) {
  return slotInRange(slot) ? mSystemBlock + SYS_SLOT_HEADERS + u32(slot) * SLOT_HEADER_SIZE : nullptr;
}

const u8* sAppSaveData::getSlotHeader(s64 slot) const {
  return slotInRange(slot) ? mSystemBlock + SYS_SLOT_HEADERS + u32(slot) * SLOT_HEADER_SIZE : nullptr;
}

u8 sAppSaveData::getCostumeNo(u32 character) const {
  if (character >= COSTUME_NUM) return 0;
  const u8 costume = mSystemBlock[SYS_COSTUME + character];
  // A stored byte of 3 or more reads as costume 0, so callers can rely on 0 to 2.
  return costume < 3 ? costume : 0;
}

void sAppSaveData::setCostumeNo(u32 character, u8 costume) {
  if (character < COSTUME_NUM && costume < 3) mSystemBlock[SYS_COSTUME + character] = costume;
}

u32 sAppSaveData::getSpiritSeenBits() const { return kxRead32(mSystemBlock + SYS_SPIRIT_SEEN); }

void sAppSaveData::setSpiritSeen(u32 kind) {
  // Shifting a 32-bit value by 32 or more is undefined, hence the limit. Kind 5 adds the value 32,
  // and bits already set stay.
  if (kind < 32) kxWrite32(mSystemBlock + SYS_SPIRIT_SEEN, getSpiritSeenBits() | (1u << kind));
}

u32 sAppSaveData::getEpisodesDone() const { return kxRead32(mSystemBlock + SYS_EPISODES_DONE); }

s32 sAppSaveData::getSkipMode() const { return s32(kxRead32(mSystemBlock + SYS_SKIP_MODE)); }

void sAppSaveData::registerProperties(KxPropertyList* list) {
  sSavedataEx::registerProperties(list);
  list->addAccessor<KX_PROP_BOOL>("isSnapshot", this, &sAppSaveData::isSnapshotValid, &sAppSaveData::setSnapshot);
  // The block fields are little-endian like this machine, at 4-byte offsets.
  list->addRaw("signature", KX_PROP_U32, this, mSystemBlock + SYS_SIGNATURE, 0, 0);
  list->addRaw("version", KX_PROP_U32, this, mSystemBlock + SYS_VERSION, 0, 0);
  list->addRaw("signature", KX_PROP_U32, this, mGameBlock + GAME_SIGNATURE, 0, 0);
  list->addRaw("version", KX_PROP_U32, this, mGameBlock + GAME_VERSION, 0, 0);
  list->addRaw("bgmVolume", KX_PROP_F32, this, mSystemBlock + SYS_BGM_VOLUME, 0, 0);
  list->addRaw("seVolume", KX_PROP_F32, this, mSystemBlock + SYS_SE_VOLUME, 0, 0);
  list->addAccessor<KX_PROP_BOOL>("optionAnimeSub", this, &sAppSaveData::isAnimeSub, &sAppSaveData::setAnimeSub);
  list->addAccessor<KX_PROP_BOOL>("optionScreenQuake", this, &sAppSaveData::isScreenQuake,
                                  &sAppSaveData::setScreenQuake);
  list->addAccessor<KX_PROP_BOOL>("optionConsult", this, &sAppSaveData::isConsult, &sAppSaveData::setConsult);
  list->addRaw("skipmode", KX_PROP_S32, this, mSystemBlock + SYS_SKIP_MODE, 0, 0);
  // The layout puts these two fields at 17038 and 17041, which are not multiples of 4 like the raw
  // fields above, so they go through accessors.
  list->addAccessor<KX_PROP_S32>("spNotice", this, &sAppSaveData::getSpNoticeWord, &sAppSaveData::setSpNoticeWord);
  list->addAccessor<KX_PROP_S32>("isPlaySce0", this, &sAppSaveData::getPlaySce0Word, &sAppSaveData::setPlaySce0Word);
  list->addField<KX_PROP_BOOL>("Boss Enable", this, &mBossEnable);
}
