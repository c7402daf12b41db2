#pragma once
// Reverb presets ("revr_appl"): by id, an output level in dB and the seven
// values of a reverb unit. Read whole; there is no writer.
#include "engine/core/KxArray.h"
#include "engine/core/cResource.h"
#include "engine/sound/cSoundPresetTable.h"

class KxStream;

class rSoundReverb : public cResource {
  KX_DECLARE_DTI(rSoundReverb)
 public:
  static constexpr u32 MAGIC = 0x52564552;  // "REVR"
  static constexpr u16 VERSION = 1;
  static constexpr u32 HEADER_SIZE = cSoundPresetTable::HEADER_SIZE;
  static constexpr u32 RECORD_SIZE = 36;
  static constexpr u16 NO_ENTRY = cSoundPresetTable::NO_ENTRY;
  static constexpr u32 INDEXED_IDS = cSoundPresetTable::INDEXED_IDS;

  class cSoundReverbData : public KxObject {
    KX_DECLARE_DTI(cSoundReverbData)
   public:
    void registerProperties(KxPropertyList* list) override;  // slot 4
    // Slot 6: with values (dry/wet, gain, minimum and maximum delay, decay
    // at 0 Hz and at Nyquist, randomised reflections) takes them, the id and
    // the level; the name is not kept.
    virtual void set(const f32* values, u32 id, const char* name, f32 outputLevel);

    u32 mId = ~0u;
    f32 mDryWetMix = 100.0f;
    f32 mGain = 0.0f;
    f32 mMinDelayTime = 0.008f;
    f32 mMaxDelayTime = 0.05f;
    f32 mDecayTimeAt0Hz = 1.0f;
    f32 mDecayTimeAtNyquist = 0.5f;
    f32 mRandomizeReflections = 1.0f;
    f32 mOutputLevel = 0.0f;  // dB
  };

  rSoundReverb();
  ~rSoundReverb() override;

  void registerProperties(KxPropertyList* list) override;         // slot 4
  const char* getExtension() const override { return "revr_appl"; }  // slot 7
  bool load(KxStream* stream) override;                              // slot 13

  // Null for -1 and for an id no preset has; of two presets with one id the
  // later is found.
  cSoundReverbData* findPreset(u32 id) const;

  u32 getPresetNum() const { return mReverb.length(); }
  cSoundReverbData* getPreset(u32 i) const { return static_cast<cSoundReverbData*>(mReverb.get(i)); }
  const u8* getHeader() const { return mHeader; }  // the file's first 12 bytes
  u32 getMapNum() const { return mTable.getIndexNum(); }
  const u16* getMap() const { return mTable.getIndex(); }

 private:
  KxArray mReverb;  // owns its presets
  u8 mHeader[HEADER_SIZE] = {'R', 'E', 'V', 'R', 1, 0, 0, 0, 0, 0, 0, 0};
  cSoundPresetTable mTable{DTI};
};
