/*
 * Builds equaliser presets from the records of a file and finds them by id. mTable reads the
 * stream and calls the lambda in load with the image and its records; the lambda makes one object
 * for each record, in record order. findPreset hands that same list back to mTable for the search.
 */
#include "engine/sound/rSoundEQ.h"

#include <cstring>

#include "engine/core/KxBytes.h"
#include "engine/core/KxPropertyList.h"
#include "engine/core/KxStream.h"

KX_DEFINE_DTI(rSoundEQ, cResource, 0);
KX_DEFINE_DTI_NAMED(rSoundEQ::cEQData, "rSoundEQ::cEQData", KxObject, 0);

void rSoundEQ::cEQData::registerProperties(KxPropertyList* list) {
  list->addField<KX_PROP_U32>("mId", this, &mId);
  list->addField<KX_PROP_U32>("mCategory", this, &mCategory);
  list->addField<KX_PROP_BOOL>("mEnable", this, &mEnable);
  list->addField<KX_PROP_U32>("mType", this, &mType);
  list->addField<KX_PROP_U32>("mFreq", this, &mFreq);
  list->addField<KX_PROP_F32>("mGain", this, &mGain);
  list->addField<KX_PROP_F32>("mQ", this, &mQ);
}

rSoundEQ::rSoundEQ() { mPresets.setAutoDelete(true); }

rSoundEQ::~rSoundEQ() { mPresets.deleteAll(); }

bool rSoundEQ::load(KxStream* stream) {
  static constexpr cSoundPresetTable::Format FORMAT = {MAGIC, VERSION, 0x00FF, RECORD_SIZE};
  return mTable.load(stream, FORMAT, [&](const u8* image, const u8* records, u32 count) {
    std::memcpy(mHeader, image, sizeof mHeader);
    mHeaderWord = kxRead32(image + 8);
    // The earlier presets go before the new ones are built, so a failure below leaves the list
    // empty.
    mPresets.deleteAll();
    if (count && !mPresets.reserve(count)) return false;
    for (u32 i = 0; i < count; ++i) {
      const u8* r = records + u64(i) * RECORD_SIZE;
      cEQData* preset = new cEQData;
      if (!preset || !mPresets.push(preset)) {
        // A preset that was not pushed has no owner yet and is deleted here; deleteAll takes those
        // already in the list.
        delete preset;
        mPresets.deleteAll();
        return false;
      }
      preset->mId = kxRead32(r);
      preset->mCategory = kxRead32(r + 4);
      // Just the low byte decides: 0x00000001 is on, 0x00000100 is off.
      preset->mEnable = (kxRead32(r + 8) & 0xFF) != 0;
      preset->mType = kxRead32(r + 12);
      preset->mFreq = kxRead32(r + 16);
      preset->mGain = kxReadF32(r + 20);
      preset->mQ = kxReadF32(r + 24);
    }
    return true;
  });
}

rSoundEQ::cEQData* rSoundEQ::findPreset(s32 id) const { return mTable.find<cEQData>(mPresets, u32(id)); }
