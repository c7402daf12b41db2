/*
 * Keeps the game's flags as bits in 32-bit words and reaches the story sets through one table,
 * mStory, indexed by flag type. Setting, clearing and testing a flag all go through findSet, which
 * checks type and bit. The story sets form the game record, written back to back in table order,
 * while the read, kokoro, extra-new and anime flags go to fixed offsets in the system block. Both
 * loads check pointer and size before they change a flag.
 */
#include "game/framework/sAppFlag.h"

#include <bit>
#include <cstring>

#include "engine/core/KxBytes.h"
#include "engine/core/KxDebugReport.h"
#include "engine/core/KxSingleton.h"

KX_DEFINE_DTI(sAppFlag, cSystem, 0);

std::atomic<sAppFlag*> sAppFlag::spInstance{nullptr};

namespace {

// The blocks are little-endian; on a little-endian machine the words copy as they are.
void putWords(u8* out, const u32* words, u32 count) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(out, words, size_t(count) * 4);
  } else {
    for (u32 i = 0; i < count; ++i) kxWrite32(out + i * 4, words[i]);
  }
}

void getWords(u32* words, const u8* in, u32 count) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(words, in, size_t(count) * 4);
  } else {
    for (u32 i = 0; i < count; ++i) words[i] = kxRead32(in + i * 4);
  }
}

}  // namespace

// The place in this list is the type number, so mSce05Flag is type 6 but mSce09Flag is type 7. The
// order is also the layout of the game record: moving an entry changes both. Entries point at the
// members' own words, so a write through the table changes the member.
sAppFlag::sAppFlag()
    : mStory{{mSysFlag.mRaw, cSysFlag::WORD_NUM, cSysFlag::BIT_NUM},
             {mSce00Flag.mRaw, cSce00Flag::WORD_NUM, cSce00Flag::BIT_NUM},
             {mSce01Flag.mRaw, cSce01Flag::WORD_NUM, cSce01Flag::BIT_NUM},
             {mSce02Flag.mRaw, cSce02Flag::WORD_NUM, cSce02Flag::BIT_NUM},
             {mSce03Flag.mRaw, cSce03Flag::WORD_NUM, cSce03Flag::BIT_NUM},
             {mSce04Flag.mRaw, cSce04Flag::WORD_NUM, cSce04Flag::BIT_NUM},
             {mSce05Flag.mRaw, cSce05Flag::WORD_NUM, cSce05Flag::BIT_NUM},
             {mSce09Flag.mRaw, cSce09Flag::WORD_NUM, cSce09Flag::BIT_NUM},
             {mSce10Flag.mRaw, cSce10Flag::WORD_NUM, cSce10Flag::BIT_NUM}} {
  // The record has no headers or gaps, so its size is exactly the sum of the sets. A set that
  // grows stops the build here.
  static_assert(cSysFlag::WORD_NUM + cSce00Flag::WORD_NUM + cSce01Flag::WORD_NUM + cSce02Flag::WORD_NUM +
                    cSce03Flag::WORD_NUM + cSce04Flag::WORD_NUM + cSce05Flag::WORD_NUM + cSce09Flag::WORD_NUM +
                    cSce10Flag::WORD_NUM ==
                GAME_RECORD_WORDS);
  // Each of these parts must end exactly where the next offset, or the end, begins.
  static_assert(SYSTEM_PART_READ + cReadFlag::WORD_NUM * 4 == SYSTEM_PART_KOKORO);
  static_assert(SYSTEM_PART_KOKORO + KOKORO_READ_NUM * 4 == SYSTEM_PART_EXTRA_NEW);
  static_assert(SYSTEM_PART_ANIME + cAnimeFlag::WORD_NUM * 4 == SYSTEM_PART_END);
  // Stored last, so a thread that loads the pointer with acquire also sees the finished table.
  spInstance.store(this, std::memory_order_release);
}

sAppFlag::~sAppFlag() {
  kxReleaseInstance(spInstance, this);
}

// The kokoro flags have no entry in this list, although saveSystemPart stores them.
void sAppFlag::registerProperties(KxPropertyList* list) {
  list->addField<KX_PROP_CLASS>("mSysFlag", this, &mSysFlag);
  list->addField<KX_PROP_CLASS>("mSce00Flag", this, &mSce00Flag);
  list->addField<KX_PROP_CLASS>("mSce01Flag", this, &mSce01Flag);
  list->addField<KX_PROP_CLASS>("mSce02Flag", this, &mSce02Flag);
  list->addField<KX_PROP_CLASS>("mSce03Flag", this, &mSce03Flag);
  list->addField<KX_PROP_CLASS>("mSce04Flag", this, &mSce04Flag);
  list->addField<KX_PROP_CLASS>("mSce05Flag", this, &mSce05Flag);
  list->addField<KX_PROP_CLASS>("mSce09Flag", this, &mSce09Flag);
  list->addField<KX_PROP_CLASS>("mSce10Flag", this, &mSce10Flag);
  list->addField<KX_PROP_CLASS>("mReadFlag", this, &mReadFlag);
  list->addField<KX_PROP_CLASS>("mAnimeFlag", this, &mAnimeFlag);
  list->addField<KX_PROP_CLASS>("mExtraNewFlag", this, &mExtraNewFlag);
  cSystem::registerProperties(list);
}

// Returns null after a debug report when type or bit is out of range. The set comes back const,
// but its words pointer still allows writing, which onFlag and offFlag use.
const sAppFlag::StorySet* sAppFlag::findSet(u32 type, u32 bit) const {
  if (type >= FLAG_TYPE_NUM) {
    nativeDebugPrintf(KX_DEBUG_ERROR, "不正なタイプのフラグが指定されました。type:%d\n", s32(type));
    return nullptr;
  }
  const StorySet& set = mStory[type];
  if (bit >= set.bitNum) {
    nativeDebugPrintf(KX_DEBUG_ERROR, "flag bit past its set: type:%u bit:%u count:%u\n", type, bit, set.bitNum);
    return nullptr;
  }
  return &set;
}

bool sAppFlag::onFlag(u32 type, u32 bit) {
  const StorySet* set = findSet(type, bit);
  if (!set) return false;
  // Bit 37 is word 37 / 32 = 1, bit 37 % 32 = 5, so the mask is 0x20.
  set->words[bit / 32] |= 1u << (bit % 32);
  return true;
}

bool sAppFlag::offFlag(u32 type, u32 bit) {
  const StorySet* set = findSet(type, bit);
  if (!set) return false;
  set->words[bit / 32] &= ~(1u << (bit % 32));
  return true;
}

// A bad type or bit answers false, the same as a flag that is off; only the debug report tells
// them apart.
bool sAppFlag::isFlag(u32 type, u32 bit) const {
  const StorySet* set = findSet(type, bit);
  return set && ((set->words[bit / 32] >> (bit % 32)) & 1);
}

// These three answer null or 0 for a bad type without a debug report, so a caller can use them to
// probe a type.
u32* sAppFlag::getFlagWords(u32 type) { return type < FLAG_TYPE_NUM ? mStory[type].words : nullptr; }
u32 sAppFlag::getFlagWordNum(u32 type) const { return type < FLAG_TYPE_NUM ? mStory[type].wordNum : 0; }
u32 sAppFlag::getFlagBitNum(u32 type) const { return type < FLAG_TYPE_NUM ? mStory[type].bitNum : 0; }

// Clears what the game record holds. The flags of the system part are not in mStory and keep their
// values.
void sAppFlag::clearGameData() {
  for (const StorySet& set : mStory)
    for (u32 i = 0; i < set.wordNum; ++i) set.words[i] = 0;
}

// Writes only its four parts; other bytes of the block stay as the caller left them.
bool sAppFlag::saveSystemPart(u8* block, u32 size) const {
  if (!block || size < SYSTEM_PART_END) return false;
  putWords(block + SYSTEM_PART_READ, mReadFlag.mRaw, cReadFlag::WORD_NUM);
  // Each kokoro flag takes one word, so flag 3 lies 12 bytes into its part.
  for (u32 i = 0; i < KOKORO_READ_NUM; ++i) putWords(block + SYSTEM_PART_KOKORO + i * 4, mKokoroReadFlag[i].mRaw, 1);
  putWords(block + SYSTEM_PART_EXTRA_NEW, mExtraNewFlag.mRaw, cExtraNewFlag::WORD_NUM);
  putWords(block + SYSTEM_PART_ANIME, mAnimeFlag.mRaw, cAnimeFlag::WORD_NUM);
  return true;
}

bool sAppFlag::loadSystemPart(const u8* block, u32 size) {
  if (!block || size < SYSTEM_PART_END) return false;
  getWords(mReadFlag.mRaw, block + SYSTEM_PART_READ, cReadFlag::WORD_NUM);
  for (u32 i = 0; i < KOKORO_READ_NUM; ++i) getWords(mKokoroReadFlag[i].mRaw, block + SYSTEM_PART_KOKORO + i * 4, 1);
  getWords(mExtraNewFlag.mRaw, block + SYSTEM_PART_EXTRA_NEW, cExtraNewFlag::WORD_NUM);
  getWords(mAnimeFlag.mRaw, block + SYSTEM_PART_ANIME, cAnimeFlag::WORD_NUM);
  return true;
}

bool sAppFlag::saveGameRecord(u8* record, u32 size) {
  if (!record || size < GAME_RECORD_SIZE) return false;
  // Set before the copy so that the record itself carries the mark. It also stays set in the
  // running game, which is why this method is not const. A refused call leaves it alone.
  mSysFlag.on(SYS_FLAG_GAME_SAVED);
  u32 at = 0;
  for (const StorySet& set : mStory) {
    putWords(record + at, set.words, set.wordNum);
    at += set.wordNum * 4;
  }
  return true;
}

bool sAppFlag::loadGameRecord(const u8* record, u32 size) {
  if (!record || size < GAME_RECORD_SIZE) return false;
  u32 at = 0;
  // Must walk the table in the same order as saveGameRecord, as nothing in the record says where a
  // set begins. The offset counts bytes, so a set of 3 words moves it by 12.
  for (const StorySet& set : mStory) {
    getWords(set.words, record + at, set.wordNum);
    at += set.wordNum * 4;
  }
  return true;
}
