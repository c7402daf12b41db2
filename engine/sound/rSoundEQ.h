#pragma once
// Equaliser presets ("equr"): records that each hold a setting of one of the
// four equaliser units, found by id. Read whole; there is no writer.
#include "engine/core/KxArray.h"
#include "engine/core/cResource.h"
#include "engine/sound/cSoundPresetTable.h"

class KxStream;

class rSoundEQ : public cResource {
  KX_DECLARE_DTI(rSoundEQ)
 public:
  static constexpr u32 MAGIC = 0x52555145;  // "EQUR"
  static constexpr u8 VERSION = 1;
  static constexpr u32 HEADER_SIZE = cSoundPresetTable::HEADER_SIZE;
  static constexpr u32 RECORD_SIZE = 28;
  static constexpr u16 NO_ENTRY = cSoundPresetTable::NO_ENTRY;
  static constexpr u32 INDEXED_IDS = cSoundPresetTable::INDEXED_IDS;

  class cEQData : public KxObject {
    KX_DECLARE_DTI(cEQData)
   public:
    void registerProperties(KxPropertyList* list) override;  // slot 4
    u32 mId = ~0u;  // -1: none
    u32 mCategory = 0;  // the equaliser unit 0-3
    bool mEnable = false;
    u32 mType = 1;
    u32 mFreq = 2000;
    f32 mGain = 0.0f;
    f32 mQ = 0.7f;
  };

  rSoundEQ();
  ~rSoundEQ() override;

  const char* getExtension() const override { return "equr"; }  // slot 7
  bool load(KxStream* stream) override;                          // slot 13
  bool save(KxStream*) override { return false; }                // slot 14

  // Null for -1 and for an id no preset has; of two presets with one id the
  // later is found.
  cEQData* findPreset(s32 id) const;

  u32 getPresetNum() const { return mPresets.length(); }
  cEQData* getPreset(u32 i) const { return static_cast<cEQData*>(mPresets.get(i)); }
  const u8* getHeader() const { return mHeader; }  // the file's first 8 bytes
  u32 getHeaderWord() const { return mHeaderWord; }  // the u32 at offset 8
  u32 getIndexNum() const { return mTable.getIndexNum(); }
  const u16* getIndex() const { return mTable.getIndex(); }

 private:
  KxArray mPresets;  // owns its cEQData
  u8 mHeader[8] = {};
  u32 mHeaderWord = 0;
  cSoundPresetTable mTable{DTI};
};
