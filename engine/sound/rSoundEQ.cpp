#include "engine/sound/rSoundEQ.h"

#include <cstring>

#include "engine/core/KxAllocator.h"
#include "engine/core/KxBytes.h"
#include "engine/core/KxPropertyList.h"
#include "engine/core/KxStream.h"

KX_DEFINE_DTI(rSoundEQ, cResource, 0);
KX_DEFINE_DTI_NAMED(rSoundEQ::cEQData, "rSoundEQ::cEQData", KxObject, 0);

namespace {

void* allocBlock(u64 bytes) {
  KxAllocator* a = rSoundEQ::DTI.getAllocator();
  return bytes && bytes <= 0xFFFFFFFFu && a ? a->allocate(bytes, 16) : nullptr;
}

void freeBlock(void* p) {
  if (p) rSoundEQ::DTI.getAllocator()->free(p);
}

f32 readF32(const u8* p) {
  const u32 bits = kxRead32(p);
  f32 v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

}  // namespace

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

rSoundEQ::~rSoundEQ() {
  freeIndex();
  mPresets.deleteAll();
}

void rSoundEQ::freeIndex() {
  freeBlock(mpIndex);
  mpIndex = nullptr;
  mIndexNum = 0;
}

bool rSoundEQ::load(KxStream* stream) {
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
  if (kxRead32(image) != MAGIC || image[4] != VERSION) return fail();
  const u32 count = kxRead16(image + 6);
  // The records must all be there.
  if (u64(HEADER_SIZE) + u64(count) * RECORD_SIZE > size) return fail();
  const u8* records = image + HEADER_SIZE;

  u32 slots = 1;
  for (u32 i = 0; i < count; ++i) {
    const u32 id = kxRead32(records + u64(i) * RECORD_SIZE);
    if (id < INDEXED_IDS && id + 1 > slots) slots = id + 1;
  }
  // Without an index the lookups search.
  u16* index = static_cast<u16*>(allocBlock(u64(slots) * sizeof(u16)));
  if (index) {
    for (u32 i = 0; i < slots; ++i) index[i] = NO_ENTRY;
    for (u32 i = 0; i < count; ++i) {
      const u32 id = kxRead32(records + u64(i) * RECORD_SIZE);
      if (id < INDEXED_IDS) index[id] = u16(i);  // a later duplicate wins
    }
  }

  std::memcpy(mHeader, image, sizeof mHeader);
  mHeaderWord = kxRead32(image + 8);
  freeIndex();
  mPresets.deleteAll();
  if (count && !mPresets.reserve(count)) {
    freeBlock(index);
    return fail();
  }
  for (u32 i = 0; i < count; ++i) {
    const u8* r = records + u64(i) * RECORD_SIZE;
    cEQData* preset = new cEQData;
    if (!preset || !mPresets.push(preset)) {
      delete preset;
      mPresets.deleteAll();
      freeBlock(index);
      return fail();
    }
    preset->mId = kxRead32(r);
    preset->mCategory = kxRead32(r + 4);
    preset->mEnable = (kxRead32(r + 8) & 0xFF) != 0;
    preset->mType = kxRead32(r + 12);
    preset->mFreq = kxRead32(r + 16);
    preset->mGain = readF32(r + 20);
    preset->mQ = readF32(r + 24);
  }
  freeBlock(image);
  mpIndex = index;
  mIndexNum = index ? slots : 0;
  return true;
}

rSoundEQ::cEQData* rSoundEQ::findPreset(s32 id) const {
  if (id == -1) return nullptr;
  const u32 key = u32(id);
  if (mpIndex && key < INDEXED_IDS) {
    if (key >= mIndexNum || mpIndex[key] == NO_ENTRY) return nullptr;
    return getPreset(mpIndex[key]);
  }
  // The later of two presets with one id is the one found.
  for (u32 i = mPresets.length(); i-- > 0;) {
    cEQData* p = getPreset(i);
    if (p && p->mId == key) return p;
  }
  return nullptr;
}
