/*
 * Carries options, progress and flags between the running systems and the system block, which also
 * holds one header per save slot. On the way out, setSlotHeader() stamps the header, merges the
 * progress bits and then writes flags and options. On the way in, restoreSystemData() first
 * repairs the block and then hands its values to the systems, and restoreGameData() adds a slot's
 * flags and start position. Systems that do not exist are skipped, so their fields in the block
 * stay as they were.
 */
#include "game/menu/nSaveData.h"

#include <cmath>
#include <cstring>
#include <ctime>

#include "engine/core/KxBytes.h"
#include "engine/core/KxDebugReport.h"
#include "engine/core/NativeSystem.h"
#include "engine/framework/sDevice.h"
#include "game/framework/cAppParamScript.h"
#include "game/framework/sAppFlag.h"
#include "game/framework/sAppSound.h"
#include "game/menu/sAppSaveData.h"
#include "game/script/sScenario.h"
#include "game/script/sScenarioRecord.h"

namespace nSaveData {
namespace {

constexpr u32 STATE_EPISODE_FINISHED = 0x80000000u;  // the scenario's mSceFlag

cSaveBlock systemView(u8* block) { return cSaveBlock(block, SYSTEM_BLOCK_SIZE); }
cSaveBlockView systemView(const u8* block) { return cSaveBlockView(block, SYSTEM_BLOCK_SIZE); }

// The local time of the device (its pinned time in tests) and the matching
// seconds since 1970.
void localNow(sDevice::DateTime* at, s64* seconds) {
  if (const sDevice* device = sDevice::get()) {
    device->getDateTime(&at->year, &at->month, &at->day, &at->hour, &at->minute, &at->second);
  } else {
    const time_t now = std::time(nullptr);
    tm local{};
    localtime_r(&now, &local);
    *at = {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec};
  }
  // The seconds are worked out from the date fields rather than from the clock, so a pinned device
  // time gives seconds that agree with it. A tm counts years from 1900 and months from 0: March
  // 2024 becomes 124 and 2.
  tm local{};
  local.tm_year = at->year - 1900;
  local.tm_mon = at->month - 1;
  local.tm_mday = at->day;
  local.tm_hour = at->hour;
  local.tm_min = at->minute;
  local.tm_sec = at->second;
  // With -1, mktime() itself decides whether daylight time applies on that date; a fixed 0 would
  // put summer times an hour off.
  local.tm_isdst = -1;
  *seconds = s64(mktime(&local));
}

// The chapter numbers of an episode's table in record order; false (printed)
// when the table cannot be loaded or holds no record. Loaded for this use only.
template <class Table>
bool readChapters(u32* out, u32 room, u32* count) {
  cAppParamHolder<Table> table;
  table.load();
  *count = 0;
  // Rows without a record are passed over, so an index into the output counts records, not table
  // rows. Reading stops once the output has no room left.
  for (u32 i = 0; i < table.rowCount() && *count < room; ++i)
    if (const auto* row = table.row(i)) out[(*count)++] = row->chapnum;
  if (*count) return true;
  nativeDebugPrintf(KX_DEBUG_ERROR, "nSaveData: the chapter table %s is missing or empty\n", Table::DTI.getName());
  return false;
}

bool chaptersOf(u32 episode, u32* out, u32 room, u32* count) {
  switch (episode) {
    case 0: return readChapters<APP_PARAM_CHAPTER00>(out, room, count);
    case 1: return readChapters<APP_PARAM_CHAPTER01>(out, room, count);
    case 2: return readChapters<APP_PARAM_CHAPTER02>(out, room, count);
    case 3: return readChapters<APP_PARAM_CHAPTER03>(out, room, count);
    case 4: return readChapters<APP_PARAM_CHAPTER04>(out, room, count);
    case 5: return readChapters<APP_PARAM_CHAPTER05>(out, room, count);
    default: return false;
  }
}

// The index of the chapter reached in an episode being played; -1 for none.
s32 chapterReached(u32 episode, u32 chapter) {
  u32 nums[64];
  u32 count = 0;
  // An empty table also returns false, so nums[0] can be read below.
  if (!chaptersOf(episode, nums, 64, &count)) return -1;
  // Episodes 0 to 3 need an exact match, in whatever order the table lists its chapters. A chapter
  // that is not listed counts as the first one.
  if (episode <= 3) {
    for (u32 i = 0; i < count; ++i)
      if (nums[i] == chapter) return s32(i);
    return 0;
  }
  // Episodes 4 and 5 count the chapters passed, in order.
  if (nums[0] > chapter) return 0;
  // The count stops at the first larger number, so the table must be ascending. With chapters 0,
  // 10, 20, 30 and chapter 25 the result is index 2.
  s32 k = 0;
  for (u32 i = 1; i < count && nums[i] <= chapter; ++i) ++k;
  return k;
}

// Merges the scenario's position into the progress bits. Bits are only added, so replaying an
// early chapter takes nothing away. During an episode the chapters up to the current one are
// marked; once the finished flag is set, fixed last chapters are used instead.
void recordProgress(u8* block, const sScenario& scenario) {
  const u32 e = scenario.mScenarioNo;
  const u32 c = scenario.mChapterNo;
  cSaveBlock sys = systemView(block);
  const auto done = [&](u32 bit) { sys.putU32(SYS_EPISODES_DONE, sys.getU32(SYS_EPISODES_DONE) | (1u << bit)); };
  if (!(scenario.mSceFlag & STATE_EPISODE_FINISHED)) {
    if (e >= EPISODE_NUM) return;
    // Without a usable chapter table the index is -1 and the progress stays unchanged.
    if (const s32 k = chapterReached(e, c); k >= 0) setChapterBits(block, e, u32(k));
    return;
  }
  // The episode before has just been finished.
  const bool atStart = c == 0 && scenario.getScriptTableValue(e, scenario.mSceneNo) == 0;
  // The scenario number may already be that of the next episode: case 2 completes episode 1 and
  // marks its chapters 0 to 18. Case 0 marks chapters without setting a done bit.
  switch (e) {
    case 0: setChapterBits(block, 0, 5); break;
    case 1: done(0), setChapterBits(block, 0, 10); break;
    case 2: done(1), setChapterBits(block, 1, 18); break;
    case 3: done(2), setChapterBits(block, 2, 23); break;
    // Numbers 4 and 5 can mean two things. At the very start of the episode, the one before it has
    // ended; anywhere later, the episode itself has.
    case 4:
      if (atStart) done(3), setChapterBits(block, 3, 8);
      else done(4), setChapterBits(block, 4, 33);
      break;
    case 5:
      if (atStart) done(4), setChapterBits(block, 4, 33);
      else done(5), setChapterBits(block, 5, 23);
      break;
    default: break;
  }
}

// A value from a file that the systems cannot take becomes its default, printed.
void checkedVolume(cSaveBlock& sys, u32 offset, const char* name, f32 fallback) {
  const f32 v = sys.getF32(offset);
  // Both ends, 0 and 1, are accepted. NaN and infinity fail along with values such as -0.1 or 1.5.
  if (std::isfinite(v) && v >= 0.0f && v <= 1.0f) return;
  nativeDebugPrintf(KX_DEBUG_ERROR, "nSaveData: %s %g is not a volume; %g instead\n", name, double(v), double(fallback));
  sys.putF32(offset, fallback);
}

bool checkedOption(cSaveBlock& sys, u32 offset, const char* name) {
  const u8 v = sys.getU8(offset);
  if (v <= 1) return v != 0;
  nativeDebugPrintf(KX_DEBUG_ERROR, "nSaveData: option %s %u is not 0 or 1; on instead\n", name, v);
  sys.putU8(offset, 1);
  return true;
}

// The fields a file may carry out of range, made good in the block itself so
// that later readers and the next save see the same values.
void checkSystemFields(cSaveBlock& sys) {
  // The value is signed, so negatives have to be caught as well as values above 2.
  if (const s32 skip = sys.getS32(SYS_SKIP_MODE); skip < 0 || skip > 2) {
    nativeDebugPrintf(KX_DEBUG_ERROR, "nSaveData: skip mode %d is not 0-2; 0 instead\n", skip);
    sys.putS32(SYS_SKIP_MODE, 0);
  }
  checkedVolume(sys, SYS_BGM_VOLUME, "the music volume", getDefaultBgmVolume());
  checkedVolume(sys, SYS_SE_VOLUME, "the effect volume", getDefaultSeVolume());
  // The remembered volumes fall back to the same defaults as the volumes they belong to.
  checkedVolume(sys, SYS_REMEMBERED_BGM, "the remembered music volume", getDefaultBgmVolume());
  checkedVolume(sys, SYS_REMEMBERED_SE, "the remembered effect volume", getDefaultSeVolume());
  checkedOption(sys, SYS_ANIME_SUB, "subtitles");
  checkedOption(sys, SYS_SCREEN_QUAKE, "screen shake");
  checkedOption(sys, SYS_CONSULT, "consultation");
  for (u32 i = 0; i < COSTUME_NUM; ++i) {
    if (const u8 costume = sys.getU8(SYS_COSTUME + i); costume >= 3) {
      nativeDebugPrintf(KX_DEBUG_ERROR, "nSaveData: costume %u of character %u is not 0-2; 0 instead\n", costume, i);
      sys.putU8(SYS_COSTUME + i, 0);
    }
  }
}

}  // namespace

// The block must begin with the version, followed by the signature four bytes later. Both have to
// match, so a block of another version is refused; null is false.
bool isSigned(const u8* block, u32 signature) {
  return block && kxRead32(block) == VERSION && kxRead32(block + 4) == signature;
}

// Writes the two words isSigned() compares. Unlike there, the block must not be null.
void sign(u8* block, u32 signature) {
  kxWrite32(block, VERSION);
  kxWrite32(block + 4, signature);
}

u64 getChapterBits(const u8* systemBlock, u32 episode) {
  if (episode >= EPISODE_NUM) return 0;
  const cSaveBlockView sys = systemView(systemBlock);
  const ChapterField& f = CHAPTER_FIELDS[episode];
  // The field's width decides the read: taking eight bytes from a field of 32 bits or fewer would
  // mix in the bytes that follow it.
  return f.bits > 32 ? sys.getU64(f.offset) : sys.getU32(f.offset);
}

// Marks chapters 0 to last, where last is an index and not a count. The bits are ORed in, so
// chapters marked earlier stay marked.
void setChapterBits(u8* systemBlock, u32 episode, u32 last) {
  if (episode >= EPISODE_NUM) return;
  const ChapterField& f = CHAPTER_FIELDS[episode];
  // An index past the field marks the whole field instead of spilling over its end.
  if (last >= f.bits) last = f.bits - 1;
  // Starting the shift from 2 includes bit last itself: last = 5 gives 64 - 1 = 0x3f, six
  // chapters.
  const u64 bits = last >= 63 ? ~u64(0) : (u64(2) << last) - 1;
  cSaveBlock sys = systemView(systemBlock);
  if (f.bits > 32)
    sys.putU64(f.offset, sys.getU64(f.offset) | bits);
  else
    sys.putU32(f.offset, sys.getU32(f.offset) | u32(bits));
}

bool isSystemDataValid() {
  const sAppSaveData* save = sAppSaveData::get();
  return save && kxRead32(save->getSystemBlock() + SYS_SIGNATURE) == SIGNATURE_SYSTEM;
}

bool isSlotValid(s64 slot) {
  const sAppSaveData* save = sAppSaveData::get();
  return save && save->isSlotValid(slot);
}

// Brings the system block up to date from the running systems before a save. SLOT_NONE updates
// only the shared part: no header is stamped and no game flags are written, but progress and
// options still are.
void setSlotHeader(u8* systemBlock, s64 slot, u8* gameBlock, u8 mark) {
  if (!systemBlock) return;
  cSaveBlock sys = systemView(systemBlock);
  const sScenario* scenario = sScenario::get();
  const bool toSlot = slot != SLOT_NONE;
  // The range is checked on the signed 64-bit slot, before the cast to u32 that places the header.
  if (toSlot && slot >= 0 && slot < s64(SLOT_NUM)) {
    cSaveBlock header = sys.sub(SYS_SLOT_HEADERS + u32(slot) * SLOT_HEADER_SIZE, SLOT_HEADER_SIZE);
    sDevice::DateTime at;
    s64 seconds = 0;
    localNow(&at, &seconds);
    header.putU32(SLOT_MAGIC, SIGNATURE_SLOT);
    header.putU64(SLOT_TIME, u64(seconds));
    header.putS32(SLOT_YEAR, at.year);
    header.putS32(SLOT_MONTH, at.month);
    header.putS32(SLOT_DAY, at.day);
    header.putS32(SLOT_HOUR, at.hour);
    header.putS32(SLOT_MINUTE, at.minute);
    header.putS32(SLOT_SECOND, at.second);
    // The header is not cleared first, so without a scenario these fields keep what the slot held
    // before.
    if (scenario) {
      header.putU32(SLOT_CHAPTER, scenario->mChapterNo);
      header.putU32(SLOT_SCENARIO, scenario->mScenarioNo);
      header.putS32(SLOT_SCE_MODE, scenario->mSceMode);
      header.putS32(SLOT_NOW_DAY, scenario->mNowDay);
      header.putS32(SLOT_NOW_PART, scenario->mNowPart);
      header.putS32(SLOT_PLAYER, scenario->mPlayer);
    }
    header.putU8(SLOT_MARK, mark);
  }
  if (scenario) recordProgress(systemBlock, *scenario);
  sAppFlag* flags = sAppFlag::get();
  // The flag part is given everything from its offset to the end of the system block.
  if (flags) flags->saveSystemPart(systemBlock + SYS_FLAG_PART, SYSTEM_BLOCK_SIZE - SYS_FLAG_PART);
  if (toSlot && flags && gameBlock) flags->saveGameRecord(gameBlock + GAME_FLAGS, GAME_FLAGS_SIZE);
  if (const sAppSound* sound = sAppSound::get()) {
    sys.putF32(SYS_BGM_VOLUME, sound->mOptionBgmVolume);
    sys.putF32(SYS_SE_VOLUME, sound->mOptionSeVolume);
  }
  // The switches are stored as exactly 0 or 1, the values checkedOption() accepts on the way back
  // in.
  if (scenario) {
    sys.putS32(SYS_SKIP_MODE, scenario->mSkipMode);
    sys.putU8(SYS_SCREEN_QUAKE, scenario->mScreenQuake ? 1 : 0);
    sys.putU8(SYS_ANIME_SUB, scenario->mAnimeSubTitle ? 1 : 0);
    sys.putU8(SYS_CONSULT, scenario->mIsConsult ? 1 : 0);
  }
  // Done last, so this range ends up zero whatever the steps above put there.
  std::memset(systemBlock + SYS_REFRESH_ZERO, 0, SYS_REFRESH_ZERO_SIZE);
}

// Builds a header from a game block alone, taking the position from its record instead of the
// running scenario and the time from the caller. Nothing is written if a block is null or the slot
// is out of range.
void setSlotHeaderFromGame(u8* systemBlock, s64 slot, const u8* gameBlock, s64 seconds) {
  if (!systemBlock || !gameBlock || slot < 0 || slot >= s64(SLOT_NUM)) return;
  cSaveBlock header = systemView(systemBlock).sub(SYS_SLOT_HEADERS + u32(slot) * SLOT_HEADER_SIZE, SLOT_HEADER_SIZE);
  const cSaveBlockView record(gameBlock + GAME_RECORD, GAME_RECORD_SIZE);
  const time_t at = time_t(seconds);
  tm local{};
  localtime_r(&at, &local);
  // Cleared first, so no field of the slot's former header survives among the new ones.
  header.clear();
  header.putU32(SLOT_MAGIC, SIGNATURE_SLOT);
  header.putU64(SLOT_TIME, u64(seconds));
  header.putS32(SLOT_YEAR, local.tm_year + 1900);
  header.putS32(SLOT_MONTH, local.tm_mon + 1);
  header.putS32(SLOT_DAY, local.tm_mday);
  header.putS32(SLOT_HOUR, local.tm_hour);
  header.putS32(SLOT_MINUTE, local.tm_min);
  header.putS32(SLOT_SECOND, local.tm_sec);
  header.putU32(SLOT_CHAPTER, record.getU32(ScenarioRecord::CHAPTER_NO));
  header.putU32(SLOT_SCENARIO, record.getU32(ScenarioRecord::SCENARIO_NO));
  header.putS32(SLOT_SCE_MODE, record.getS32(ScenarioRecord::SCE_MODE));
  header.putS32(SLOT_NOW_DAY, record.getS32(ScenarioRecord::NOW_DAY));
  header.putS32(SLOT_NOW_PART, record.getS32(ScenarioRecord::NOW_PART));
  header.putS32(SLOT_PLAYER, record.getS32(ScenarioRecord::PLAYER));
  // Marked, so restoreGameData() will not report this slot as loaded unmarked.
  header.putU8(SLOT_MARK, 1);
}

void restoreSystemData(u8* systemBlock) {
  if (!systemBlock) return;
  cSaveBlock sys = systemView(systemBlock);
  // Must come before the reads below, which pass the volumes and the skip mode on without testing
  // them.
  checkSystemFields(sys);
  if (sAppFlag* flags = sAppFlag::get())
    flags->loadSystemPart(systemBlock + SYS_FLAG_PART, SYSTEM_BLOCK_SIZE - SYS_FLAG_PART);
  if (sAppSound* sound = sAppSound::get()) {
    sound->mOptionBgmVolume = sys.getF32(SYS_BGM_VOLUME);
    sound->mOptionSeVolume = sys.getF32(SYS_SE_VOLUME);
    sound->mRememberedBgmVolume = sys.getF32(SYS_REMEMBERED_BGM);
    sound->mRememberedSeVolume = sys.getF32(SYS_REMEMBERED_SE);
    // Any nonzero byte counts as on, so this field needs no range check.
    sound->setVibration(sys.getU8(SYS_VIBRATION) != 0);
  }
  if (sScenario* scenario = sScenario::get()) {
    scenario->mSkipMode = sys.getS32(SYS_SKIP_MODE);
    scenario->mScreenQuake = sys.getU8(SYS_SCREEN_QUAKE) != 0;
    scenario->mAnimeSubTitle = sys.getU8(SYS_ANIME_SUB) != 0;
    scenario->mIsConsult = sys.getU8(SYS_CONSULT) != 0;
  }
}

// Restores the system part first, and stops there if there is no game block. The start position
// goes to the save data object rather than into the scenario.
void restoreGameData(u8* systemBlock, s64 slot, const u8* gameBlock) {
  restoreSystemData(systemBlock);
  if (!gameBlock) return;
  if (sAppFlag* flags = sAppFlag::get()) flags->loadGameRecord(gameBlock + GAME_FLAGS, GAME_FLAGS_SIZE);
  sAppSaveData* save = sAppSaveData::get();
  if (!save) return;
  const cSaveBlockView record(gameBlock + GAME_RECORD, GAME_RECORD_SIZE);
  save->mStartScenarioNo = record.getS32(RECORD_SCENARIO_NO);
  save->mStartChapterNo = record.getS32(RECORD_CHAPTER_NO);
  save->mStartSceneNo = record.getS32(RECORD_SCENE_NO);
  const u8* header = systemBlock && slot >= 0 && slot < s64(SLOT_NUM)
                         ? systemBlock + SYS_SLOT_HEADERS + u32(slot) * SLOT_HEADER_SIZE
                         : nullptr;
  // Becomes 1 only when a header was found and its mark is 0. A null system block or a slot out of
  // range gives 0.
  save->mLoadedUnmarked = header && header[SLOT_MARK] == 0 ? 1 : 0;
}

}  // namespace nSaveData
