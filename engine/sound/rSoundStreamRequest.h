#pragma once
// A stream request table ("stqr"): what each request number of a stream
// plays, and the sources it streams. The file is kept whole and its entries
// are used in place; each source gets a slot that names its file and keeps a
// copy of its format, so a stream can be set up before the file is opened.
// The reader checks the source table, the entries, every path and every
// source index against the file first, so a bad file fails the read and
// holds nothing.
#include "engine/core/NativeThread.h"
#include "engine/core/cResource.h"

class KxStream;
class rSoundSource;

class rSoundStreamRequest : public cResource {
  KX_DECLARE_DTI(rSoundStreamRequest)
 public:
  static constexpr u32 MAGIC = 0x52515453;  // "STQR"
  static constexpr u32 VERSION = 2;
  static constexpr u32 HEADER_SIZE = 32;
  static constexpr u32 SOURCE_SIZE = 40;
  static constexpr u32 ENTRY_SIZE = 112;
  static constexpr u32 PATH_MAX_CHARS = 1022;
  static constexpr u32 NO_SOURCE = 0xFFFFFFFFu;
  static constexpr u16 NO_SLOT = 0xFFFF;
  enum : u32 { KIND_RESIDENT = 0, KIND_STREAMED = 1 };

  // One source of the table: where its file is, its format, and the source
  // once loaded (released with the slot).
  class SourceSlot {
   public:
    SourceSlot() { nativeMutexInit(&mLock); }
    ~SourceSlot();
    SourceSlot(const SourceSlot&) = delete;
    SourceSlot& operator=(const SourceSlot&) = delete;

    const char* path = "";  // inside the table's image
    u32 fileSize = 0, samples = 0, channels = 0, sampleRate = 0;
    u32 loopStart = 0, loopEnd = 0;
    u32 kind = KIND_RESIDENT, requestFlags = 1;
    u32 classId = 0, format = 0;

    bool isLoop() const { return loopStart != loopEnd; }
    // The loaded source, or null; not counted for the caller.
    rSoundSource* getLoaded() const;
    // Loads it on first use; a counted reference for the caller, or null.
    rSoundSource* acquire();
    void releaseSource();

   private:
    friend class rSoundStreamRequest;
    mutable NativeMutex mLock;  // the load thread loads while the game releases
    rSoundSource* mpSource = nullptr;
  };

  struct Entry {
    u16 requestNumber;
    u8 reserved2[2];
    s32 category;
    u32 action;  // 1, 5, 10 play (10 paused); 2 stop; 3 pause; 6-9 fades; 11 resume
    u32 sourceKind;
    u8 limitScope;
    u8 reserved17;
    s16 limitKey1, limitKey2, limitKey3;
    u8 priority;
    u8 equalPriority;
    s16 chain2;
    u8 userValue;  // bits 0-1
    u8 reserved29;
    s16 chain4;
    u8 voiceLimit;
    u8 reserved33[3];
    s16 next;  // -1 none
    s16 pan;
    f32 volume;  // dB
    f32 send;    // dB
    s32 pitch;   // cents
    s32 delay;   // ms
    u16 holdTime;
    u8 reserved58[2];
    s32 volumeCurve, sendCurve, directional;
    u32 fadeTime;      // ms
    u32 stopFadeTime;  // ms, when the voice gives way to a new one
    u8 reserved80[16];
    u32 sourceIndex;  // NO_SOURCE none
    u8 reserved100[4];
    SourceSlot* pSlot;  // 0 in the file
  };
  static_assert(sizeof(Entry) == ENTRY_SIZE);

  rSoundStreamRequest();
  ~rSoundStreamRequest() override;

  const char* getExtension() const override { return "stqr"; }  // slot 7
  bool postLoad() override { return setup(); }                   // slot 12
  bool load(KxStream* stream) override;                          // slot 13
  bool save(KxStream* stream) override;                          // slot 14
  void clear() override;                                         // slot 17

  // Brings every resident source that loaded into memory; one that did not
  // is let go.
  bool setup();
  const Entry* findEntry(u32 requestNumber) const;
  // The slot's loaded source, requested on first use; not counted.
  rSoundSource* getSource(SourceSlot* slot);
  // Lets go of every streamed source no voice plays.
  void releaseIdleSources();

  u32 getEntryNum() const { return mEntryNum; }
  const Entry* getEntry(u32 i) const { return i < mEntryNum ? &mpEntries[i] : nullptr; }
  u32 getSourceNum() const { return mSourceNum; }
  SourceSlot* getSourceSlot(u32 i) const { return i < mSourceNum ? &mpSlots[i] : nullptr; }

 private:
  u8* mpImage = nullptr;
  u32 mImageSize = 0;
  u32 mEntryNum = 0, mSourceNum = 0;
  Entry* mpEntries = nullptr;
  SourceSlot* mpSlots = nullptr;
  u16* mpIndexMap = nullptr;
  u32 mSlotNum = 0;
};
