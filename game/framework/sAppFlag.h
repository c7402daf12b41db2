#pragma once
// The story flags: the system flags, the nine story sets that scripts, tables
// and saves address by flag type (0 system, 1-6 scenarios 0-5, 7 scenario 9,
// 8 scenario 10) and bit, and the read, watched-movie, emotion-scope and
// extras sets. The save data copies the sets in and out through the layouts
// below; the flag system only holds them.
#include <atomic>

#include "engine/framework/cSystem.h"
#include "game/framework/cFlag.h"

class sAppFlag : public cSystem {
  KX_DECLARE_DTI(sAppFlag)
 public:
  static constexpr u32 FLAG_TYPE_NUM = 9;
  static constexpr u32 KOKORO_READ_NUM = 33;
  // Set in the live system set each time a game save record is written.
  static constexpr u32 SYS_FLAG_GAME_SAVED = 43;

  // The system save part, from byte 4 of its block.
  static constexpr u32 SYSTEM_PART_READ = 4;
  static constexpr u32 SYSTEM_PART_KOKORO = 16880;
  static constexpr u32 SYSTEM_PART_EXTRA_NEW = 17012;
  static constexpr u32 SYSTEM_PART_ANIME = 17016;
  static constexpr u32 SYSTEM_PART_END = 17024;
  // A game save record: the nine story sets packed in flag-type order.
  static constexpr u32 GAME_RECORD_WORDS = 80;
  static constexpr u32 GAME_RECORD_SIZE = GAME_RECORD_WORDS * 4;

  sAppFlag();
  ~sAppFlag() override;

  static sAppFlag* get() { return spInstance.load(std::memory_order_acquire); }

  void registerProperties(KxPropertyList* list) override;

  // Types and bits come from scripts, tables and saves: a type past 8 or a
  // bit past its set's count is printed and changes nothing (false).
  bool onFlag(u32 type, u32 bit);
  bool offFlag(u32 type, u32 bit);
  bool isFlag(u32 type, u32 bit) const;
  // A system flag (type 0) of the flag system; off while there is none.
  static bool isSystemFlag(u32 bit) {
    const sAppFlag* flags = get();
    return flags && flags->isFlag(0, bit);
  }

  // The words of the story set of a flag type, null past 8.
  u32* getFlagWords(u32 type);
  u32 getFlagWordNum(u32 type) const;
  u32 getFlagBitNum(u32 type) const;

  // The save data's reset of the scenario part: the nine story sets only.
  void clearGameData();

  // The system part of a block: false (and nothing copied) for a block
  // shorter than SYSTEM_PART_END bytes.
  bool saveSystemPart(u8* block, u32 size) const;
  bool loadSystemPart(const u8* block, u32 size);
  // A game record: system flag 43 is set first, then the 80 words copied.
  bool saveGameRecord(u8* record, u32 size);
  bool loadGameRecord(const u8* record, u32 size);

  cSysFlag mSysFlag;
  cSce00Flag mSce00Flag;
  cSce01Flag mSce01Flag;
  cSce02Flag mSce02Flag;
  cSce03Flag mSce03Flag;
  cSce04Flag mSce04Flag;
  cSce05Flag mSce05Flag;
  cSce09Flag mSce09Flag;
  cSce10Flag mSce10Flag;
  cReadFlag mReadFlag;
  cAnimeFlag mAnimeFlag;
  cKokoroReadFlag mKokoroReadFlag[KOKORO_READ_NUM];
  cExtraNewFlag mExtraNewFlag;

 private:
  struct StorySet {
    u32* words;
    u32 wordNum;
    u32 bitNum;
  };
  // The set of a valid type and bit; printed and null otherwise.
  const StorySet* findSet(u32 type, u32 bit) const;

  StorySet mStory[FLAG_TYPE_NUM];
  static std::atomic<sAppFlag*> spInstance;
};
