#pragma once
// A sound request table ("srqr"): what each request number of a sound-effect
// kind plays. The file is kept whole and its 112-byte entries are used in
// place; each entry that names a bank holds a reference to it, loaded with
// the table. The reader checks the entries, the bank path table and every
// path against the file first, so a bad file fails the read and holds nothing.
#include "engine/core/cResource.h"

class KxStream;
class rSoundBank;

class rSoundRequest : public cResource {
  KX_DECLARE_DTI(rSoundRequest)
 public:
  static constexpr u32 MAGIC = 0x52515253;  // "SRQR"
  static constexpr u32 VERSION = 2;
  static constexpr u32 HEADER_SIZE = 24;
  static constexpr u32 ENTRY_SIZE = 112;
  static constexpr u16 NO_SLOT = 0xFFFF;

  struct Entry {
    u16 requestNumber;
    u8 key;       // 255 any key
    u8 velocity;  // above 127 taken as 127
    s32 category;
    u32 action;  // 1 play, 2 release, 3 stop
    u8 limitScope;
    u8 reserved13;
    s16 limitKey1, limitKey2, limitKey3;
    u8 priority;
    u8 equalPriority;
    u8 reserved22[2];
    u8 voiceLimit;
    u8 reserved25[3];
    s16 next;  // -1 none
    u16 bankEntryId;
    s16 pan;        // -1 none
    s16 chain2;     // the two-chain graph's output chain
    u8 userValue;   // bits 0-1
    u8 reserved37;
    s16 chain4;     // the four-chain graph's output chain
    f32 volume;     // dB
    f32 send;       // dB
    s32 pitch;      // cents
    s32 delay;      // ms
    u16 holdTime;   // ms
    u8 reserved58[2];
    s32 volumeCurve, sendCurve;  // curve-set entries, -1 none
    s32 directional;             // -1 none
    u8 reserved72[16];
    s32 bankIndex;  // -1 none
    u8 reserved92[4];
    rSoundBank* pBank;  // 0 in the file
    u64 reserved104;
  };
  static_assert(sizeof(Entry) == ENTRY_SIZE);

  rSoundRequest();
  ~rSoundRequest() override;

  const char* getExtension() const override { return "srqr"; }  // slot 7
  bool load(KxStream* stream) override;                          // slot 13
  // Writes the entries back; a table read from a file keeps no bank paths,
  // so each of its bank indices names an empty path.
  bool save(KxStream* stream) override;  // slot 14
  void clear() override;                 // slot 17

  const Entry* findEntry(u32 requestNumber) const;

  u32 getEntryNum() const { return mEntryNum; }
  const Entry* getEntry(u32 i) const { return i < mEntryNum ? &mpEntries[i] : nullptr; }
  u32 getSlotNum() const { return mSlotNum; }

 private:
  u8* mpImage = nullptr;
  u32 mEntryNum = 0;
  Entry* mpEntries = nullptr;
  u16* mpIndexMap = nullptr;
  u32 mSlotNum = 0;
};
