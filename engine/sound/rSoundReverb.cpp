#include "engine/sound/rSoundReverb.h"

#include <cstring>

#include "engine/core/KxAllocator.h"
#include "engine/core/KxBytes.h"
#include "engine/core/KxPropertyList.h"
#include "engine/core/KxStream.h"

KX_DEFINE_DTI(rSoundReverb, cResource, 0);
KX_DEFINE_DTI_NAMED(rSoundReverb::cSoundReverbData, "rSoundReverb::cSoundReverbData", KxObject, 0);

namespace {

void* allocBlock(u64 bytes) {
  KxAllocator* a = rSoundReverb::DTI.getAllocator();
  return bytes && bytes <= 0xFFFFFFFFu && a ? a->allocate(bytes, 16) : nullptr;
}

void freeBlock(void* p) {
  if (p) rSoundReverb::DTI.getAllocator()->free(p);
}

f32 readF32(const u8* p) {
  const u32 bits = kxRead32(p);
  f32 v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

}  // namespace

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

rSoundReverb::~rSoundReverb() {
  freeMap();
  mReverb.deleteAll();
}

void rSoundReverb::registerProperties(KxPropertyList* list) {
  cResource::registerProperties(list);
  list->addField<KX_PROP_CLASS>("mReverb", this, &mReverb);
}

void rSoundReverb::freeMap() {
  freeBlock(mpMap);
  mpMap = nullptr;
  mMapNum = 0;
}

bool rSoundReverb::load(KxStream* stream) {
  if (!stream) return false;
  const u32 size = stream->getSize();
  if (size < HEADER_SIZE) return false;
  u8* image = static_cast<u8*>(allocBlock(size));
  if (!image) return false;
  auto fail = [&] {
    freeBlock(image);
    return false;
  };
  if (stream->read(image, size) != size) return fail();
  if (kxRead32(image) != MAGIC || kxRead16(image + 4) != VERSION) return fail();
  const u32 count = kxRead16(image + 6);
  // The records must all be there.
  if (u64(HEADER_SIZE) + u64(count) * RECORD_SIZE > size) return fail();
  const u8* records = image + HEADER_SIZE;

  u32 slots = 1;
  for (u32 i = 0; i < count; ++i) {
    const u32 id = kxRead32(records + u64(i) * RECORD_SIZE);
    if (id < INDEXED_IDS && id + 1 > slots) slots = id + 1;
  }
  // Without a map the lookups search.
  u16* map = static_cast<u16*>(allocBlock(u64(slots) * sizeof(u16)));
  if (map) {
    for (u32 i = 0; i < slots; ++i) map[i] = NO_ENTRY;
    for (u32 i = 0; i < count; ++i) {
      const u32 id = kxRead32(records + u64(i) * RECORD_SIZE);
      if (id < INDEXED_IDS) map[id] = u16(i);  // a later duplicate wins
    }
  }

  std::memcpy(mHeader, image, sizeof mHeader);
  freeMap();
  mReverb.deleteAll();
  if (count && !mReverb.reserve(count)) {
    freeBlock(map);
    return fail();
  }
  for (u32 i = 0; i < count; ++i) {
    const u8* r = records + u64(i) * RECORD_SIZE;
    cSoundReverbData* preset = new cSoundReverbData;
    if (!preset || !mReverb.push(preset)) {
      delete preset;
      mReverb.deleteAll();
      freeBlock(map);
      return fail();
    }
    f32 values[7];
    for (u32 k = 0; k < 7; ++k) values[k] = readF32(r + 8 + 4 * k);
    preset->set(values, kxRead32(r), "NONE", readF32(r + 4));
  }
  freeBlock(image);
  mpMap = map;
  mMapNum = map ? slots : 0;
  return true;
}

rSoundReverb::cSoundReverbData* rSoundReverb::findPreset(u32 id) const {
  if (id == ~0u) return nullptr;
  if (mpMap && id < INDEXED_IDS) {
    if (id >= mMapNum || mpMap[id] == NO_ENTRY) return nullptr;
    return getPreset(mpMap[id]);
  }
  for (u32 i = mReverb.length(); i-- > 0;) {
    cSoundReverbData* p = getPreset(i);
    if (p && p->mId == id) return p;
  }
  return nullptr;
}
