/*
 * Builds reverb presets from the records of a file, finds them by id and exposes them as
 * properties. mTable reads the stream and passes the records to the lambda in load, which creates
 * a preset for each and fills it through set. findPreset searches the same list through mTable.
 */
#include "engine/sound/rSoundReverb.h"

#include <cstring>

#include "engine/core/KxBytes.h"
#include "engine/core/KxPropertyList.h"
#include "engine/core/KxStream.h"

KX_DEFINE_DTI(rSoundReverb, cResource, 0);
KX_DEFINE_DTI_NAMED(rSoundReverb::cSoundReverbData, "rSoundReverb::cSoundReverbData", KxObject, 0);

void rSoundReverb::cSoundReverbData::registerProperties(KxPropertyList* list) {
  list->addField<KX_PROP_U32>("mId", this, &mId);
  list->addField<KX_PROP_F32>("mOutputLevel", this, &mOutputLevel);
  list->addField<KX_PROP_F32>("mDryWetMix", this, &mDryWetMix);
  list->addField<KX_PROP_F32>("mGain", this, &mGain);
  list->addField<KX_PROP_F32>("mMinDelayTime", this, &mMinDelayTime);
  list->addField<KX_PROP_F32>("mMaxDelayTime", this, &mMaxDelayTime);
  list->addField<KX_PROP_F32>("mDecayTimeAt0Hz", this, &mDecayTimeAt0Hz);
  list->addField<KX_PROP_F32>("mDecayTimeAtNyquist", this, &mDecayTimeAtNyquist);
  list->addField<KX_PROP_F32>("mRandomizeReflections", this, &mRandomizeReflections);
}

void rSoundReverb::cSoundReverbData::set(const f32* values, u32 id, const char* name, f32 outputLevel) {
  (void)name;
  // Null values leave the whole preset as it was, the id and output level included.
  if (!values) return;
  mId = id;
  mOutputLevel = outputLevel;
  mDryWetMix = values[0];
  mGain = values[1];
  mMinDelayTime = values[2];
  mMaxDelayTime = values[3];
  mDecayTimeAt0Hz = values[4];
  mDecayTimeAtNyquist = values[5];
  mRandomizeReflections = values[6];
}

rSoundReverb::rSoundReverb() { mReverb.setAutoDelete(true); }

rSoundReverb::~rSoundReverb() { mReverb.deleteAll(); }

void rSoundReverb::registerProperties(KxPropertyList* list) {
  cResource::registerProperties(list);
  list->addField<KX_PROP_CLASS>("mReverb", this, &mReverb);
}

bool rSoundReverb::load(KxStream* stream) {
  static constexpr cSoundPresetTable::Format FORMAT = {MAGIC, VERSION, 0xFFFF, RECORD_SIZE};
  return mTable.load(stream, FORMAT, [&](const u8* image, const u8* records, u32 count) {
    std::memcpy(mHeader, image, sizeof mHeader);
    // The earlier presets are deleted before the new ones exist, so a failure from here on leaves
    // an empty list.
    mReverb.deleteAll();
    if (count && !mReverb.reserve(count)) return false;
    for (u32 i = 0; i < count; ++i) {
      const u8* r = records + u64(i) * RECORD_SIZE;
      cSoundReverbData* preset = new cSoundReverbData;
      if (!preset || !mReverb.push(preset)) {
        // The list does not own a preset whose push failed, so it is deleted separately.
        delete preset;
        mReverb.deleteAll();
        return false;
      }
      f32 values[7];
      // A record holds the id at 0, the level at 4 and seven floats from 8 on, ending at 8 + 7 * 4
      // = 36, the record size. Their order is the one set expects.
      for (u32 k = 0; k < 7; ++k) values[k] = kxReadF32(r + 8 + 4 * k);
      preset->set(values, kxRead32(r), "NONE", kxReadF32(r + 4));
    }
    return true;
  });
}

rSoundReverb::cSoundReverbData* rSoundReverb::findPreset(u32 id) const {
  return mTable.find<cSoundReverbData>(mReverb, id);
}
