#pragma once
// The game's save blocks as bytes: the system block (settings, read flags,
// progress, costumes and the three slot headers), the slot header, the game
// block (story flags and the scenario's record) and the cloud package. Every
// field is little-endian at the offset named here; the blocks are read and
// written through cSaveBlock views, never through a struct, so that the files
// stay the same whatever the compiler lays out.
#include "game/framework/cSaveBlock.h"

namespace nSaveData {

constexpr u32 VERSION = 0x600726D9u;
// Signatures read as text from the most significant byte.
constexpr u32 SIGNATURE_SYSTEM = 0x4B573220u;  // 'KW2 '
constexpr u32 SIGNATURE_GAME = 0x4B573247u;    // 'KW2G'
constexpr u32 SIGNATURE_SLOT = 0x4B573249u;    // 'KW2I'
// The slot of a save that writes the system file only.
constexpr s64 SLOT_NONE = 0x7FFFFFFFFFFFFFFF;
constexpr u32 SLOT_NUM = 3;
constexpr u32 SLOT_SNAPSHOT = 2;
constexpr u32 EPISODE_NUM = 6;
constexpr u32 COSTUME_NUM = 3;

// ---- system block ----
constexpr u32 SYSTEM_BLOCK_SIZE = 17528;
constexpr u32 SYS_VERSION = 0;
constexpr u32 SYS_SIGNATURE = 4;
// Where the flag system's own system part starts (its read flags 4 bytes on).
constexpr u32 SYS_FLAG_PART = 8;
constexpr u32 SYS_READ_FLAG = 12;
constexpr u32 SYS_READ_FLAG_SIZE = 16876;
constexpr u32 SYS_KOKORO_READ = 16888;  // 33 words
constexpr u32 SYS_EXTRA_NEW = 17020;
constexpr u32 SYS_ANIME = 17024;  // 2 words
constexpr u32 SYS_SPIRIT_SEEN = 17032;
constexpr u32 SYS_NOTICE_TITLE = 17036;  // the title and extras screens
constexpr u32 SYS_NOTICE_MENU = 17037;
constexpr u32 SYS_SP_NOTICE = 17038;
constexpr u32 SYS_NOTICE_SCRIPT = 17039;
constexpr u32 SYS_NOTICE_KOKORO = 17040;
constexpr u32 SYS_PLAY_SCE0 = 17041;
constexpr u32 SYS_SKIP_MODE = 17044;
constexpr u32 SYS_BGM_VOLUME = 17048;
constexpr u32 SYS_SE_VOLUME = 17052;
constexpr u32 SYS_ANIME_SUB = 17056;
constexpr u32 SYS_SCREEN_QUAKE = 17057;
constexpr u32 SYS_CONSULT = 17058;
constexpr u32 SYS_DEFAULT_WORD = 17060;
constexpr u32 SYS_EPISODES_DONE = 17064;
constexpr u32 SYS_CHAPTERS_0 = 17068;
constexpr u32 SYS_CHAPTERS_1 = 17072;
constexpr u32 SYS_CHAPTERS_2 = 17076;
constexpr u32 SYS_CHAPTERS_3 = 17080;
constexpr u32 SYS_CHAPTERS_4 = 17084;  // 2 words
constexpr u32 SYS_COSTUME = 17092;     // 3 bytes
constexpr u32 SYS_CHAPTERS_5 = 17096;
constexpr u32 SYS_SLOT_HEADERS = 17104;
constexpr u32 SYS_REMEMBERED_SE = 17320;
constexpr u32 SYS_REMEMBERED_BGM = 17324;
constexpr u32 SYS_VIBRATION = 17328;
constexpr u32 SYS_REFRESH_ZERO = 17331;  // zeroed by every refreshing save
constexpr u32 SYS_REFRESH_ZERO_SIZE = 128;

// ---- slot header ----
constexpr u32 SLOT_HEADER_SIZE = 72;
constexpr u32 SLOT_MAGIC = 0;
constexpr u32 SLOT_TIME = 8;  // s64 seconds since 1970 UTC
constexpr u32 SLOT_YEAR = 16;
constexpr u32 SLOT_MONTH = 20;
constexpr u32 SLOT_DAY = 24;
constexpr u32 SLOT_HOUR = 28;
constexpr u32 SLOT_MINUTE = 32;
constexpr u32 SLOT_SECOND = 36;
constexpr u32 SLOT_CHAPTER = 40;
constexpr u32 SLOT_SCENARIO = 44;
constexpr u32 SLOT_SCE_MODE = 48;
constexpr u32 SLOT_NOW_DAY = 52;
constexpr u32 SLOT_NOW_PART = 56;
constexpr u32 SLOT_PLAYER = 60;
constexpr u32 SLOT_MARK = 64;

// ---- game block ----
constexpr u32 GAME_BLOCK_SIZE = 13696;
constexpr u32 GAME_VERSION = 0;
constexpr u32 GAME_SIGNATURE = 4;
constexpr u32 GAME_FLAGS = 16;  // the nine story sets, 80 words
constexpr u32 GAME_FLAGS_SIZE = 320;
// The scenario's record starts here; its own fields from offset 320 on.
constexpr u32 GAME_RECORD = 16;
constexpr u32 GAME_RECORD_SIZE = GAME_BLOCK_SIZE - GAME_RECORD;
constexpr u32 RECORD_SCENARIO_NO = 320;
constexpr u32 RECORD_CHAPTER_NO = 324;
constexpr u32 RECORD_SCENE_NO = 328;

// ---- files (the storage layer's header, index and one entry around a block) ----
constexpr u32 SYSTEM_FILE_SIZE = 17616;
constexpr u32 GAME_FILE_SIZE = 13792;

// ---- cloud package ----
constexpr u32 PACKAGE_TIME = 0;  // u64
constexpr u32 PACKAGE_VERSION = 8;
constexpr u32 PACKAGE_COUNT = 12;
constexpr u32 PACKAGE_ENTRIES = 16;
constexpr u32 PACKAGE_ENTRY_NUM = 8;
constexpr u32 PACKAGE_ENTRY_SIZE = 1032;
constexpr u32 PACKAGE_NAME_SIZE = 1024;
constexpr u32 PACKAGE_ENTRY_OFFSET = 1024;  // counted from the end of the table
constexpr u32 PACKAGE_ENTRY_BYTES = 1028;
constexpr u32 PACKAGE_TABLE_SIZE = PACKAGE_ENTRIES + PACKAGE_ENTRY_NUM * PACKAGE_ENTRY_SIZE;
constexpr u32 PACKAGE_FILE_NUM = 4;  // the system file, then the game files of slots 0-2

static_assert(SYS_READ_FLAG + SYS_READ_FLAG_SIZE == SYS_KOKORO_READ);
static_assert(SYS_KOKORO_READ + 33 * 4 == SYS_EXTRA_NEW);
static_assert(SYS_ANIME + 8 == SYS_SPIRIT_SEEN);
static_assert(SYS_CHAPTERS_4 + 8 == SYS_COSTUME);
static_assert(SYS_SLOT_HEADERS + SLOT_NUM * SLOT_HEADER_SIZE == SYS_REMEMBERED_SE);
static_assert(SYS_REFRESH_ZERO + SYS_REFRESH_ZERO_SIZE + 69 == SYSTEM_BLOCK_SIZE);
static_assert(SLOT_MARK + 8 == SLOT_HEADER_SIZE);
static_assert(GAME_FLAGS + GAME_FLAGS_SIZE == GAME_RECORD + RECORD_SCENARIO_NO);
static_assert(SYSTEM_FILE_SIZE == 64 + 8 + 16 + SYSTEM_BLOCK_SIZE && SYSTEM_FILE_SIZE % 16 == 0);
static_assert(GAME_FILE_SIZE == (64 + 8 + 16 + GAME_BLOCK_SIZE + 15) / 16 * 16);
static_assert(PACKAGE_TABLE_SIZE == 8272);
static_assert(PACKAGE_ENTRY_BYTES + 4 == PACKAGE_ENTRY_SIZE);

// The chapter bits of an episode: its word, and the bits it may hold.
struct ChapterField {
  u32 offset;
  u32 bits;
};
constexpr ChapterField CHAPTER_FIELDS[EPISODE_NUM] = {
    {SYS_CHAPTERS_0, 11}, {SYS_CHAPTERS_1, 19}, {SYS_CHAPTERS_2, 24},
    {SYS_CHAPTERS_3, 9},  {SYS_CHAPTERS_4, 34}, {SYS_CHAPTERS_5, 24},
};

// A block's first 8 bytes carry the version and this signature.
bool isSigned(const u8* block, u32 signature);
void sign(u8* block, u32 signature);
// The chapter bits of an episode (0 past 5); episode 4's two words as one value.
u64 getChapterBits(const u8* systemBlock, u32 episode);
// Sets bits 0 to `last` of an episode's chapters; never clears one.
void setChapterBits(u8* systemBlock, u32 episode, u32 last);

// The current system block of the save data system carries 'KW2 '.
bool isSystemDataValid();
// Slots 0-2 whose header in the current system block carries 'KW2I'.
bool isSlotValid(s64 slot);
// A refreshing save's update of a system block copy: the slot's header
// (unless SLOT_NONE), the progress bits, the flag system's system part, the
// story sets into the game block (unless SLOT_NONE) and the options.
void setSlotHeader(u8* systemBlock, s64 slot, u8* gameBlock, u8 mark);
// A slot's header made again from its game block alone, for a game file
// kept when the system file was lost: the story position of the block's
// record, the time given (seconds since 1970) with its local date, and the
// mark byte 1 of the save screens. The progress and options stay as they are.
void setSlotHeaderFromGame(u8* systemBlock, s64 slot, const u8* gameBlock, s64 seconds);
// The system block back into the flag, sound and scenario systems; values
// outside their range are replaced by the defaults and printed.
void restoreSystemData(u8* systemBlock);
// The same, then the story sets, the start position and the unmarked flag.
void restoreGameData(u8* systemBlock, s64 slot, const u8* gameBlock);

}  // namespace nSaveData
