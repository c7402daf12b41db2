/*
 * Loads a stream request table as one file image that stays in memory, and hands out the sources
 * it names. The load checks the image, fills one slot per source record, requests the resident
 * sources and builds a map from request number to entry index; the setup after it brings the
 * resident data into memory. A streamed source is requested when its slot is first acquired and
 * can be let go again once no voice plays it. Slot paths and entries point into the image, so the
 * image has to outlive both.
 */
#include "engine/sound/rSoundStreamRequest.h"

#include <cstring>
#include <new>

#include "engine/core/KxAllocator.h"
#include "engine/core/KxBytes.h"
#include "engine/core/KxStream.h"
#include "engine/core/KxStreamWriter.h"
#include "engine/core/sResource.h"
#include "engine/sound/rSoundSource.h"
#include "engine/sound/sSound.h"
#include "engine/sound/SoundBlock.h"

KX_DEFINE_DTI(rSoundStreamRequest, cResource, 0);

static_assert(sizeof(void*) == 8, "an entry's slot reference fills its 8 bytes");

namespace {

constexpr u32 kSlotOffset = 104;  // the entry's slot reference
// Offset of Entry::sourceIndex, used to read the index from the raw image while the entries are
// still being checked.
constexpr u32 kSourceIndexOffset = 96;

// A kind other than KIND_STREAMED, an unknown value included, gets the plain request without the
// mark.
u32 flagsForKind(u32 kind) {
  if (kind == rSoundStreamRequest::KIND_STREAMED) return sResource::REQUEST_NOW | sResource::REQUEST_MARK;
  return sResource::REQUEST_NOW;
}

}  // namespace

// ---------------------------------------------------------------------------
// Source slots

rSoundStreamRequest::SourceSlot::~SourceSlot() {
  // Must come before the mutex is terminated, because releaseSource locks it.
  releaseSource();
  nativeMutexTerm(&mLock);
}

rSoundSource* rSoundStreamRequest::SourceSlot::getLoaded() const {
  NativeScopedLock hold(&mLock);
  return mpSource;
}

// The lock is held through the request, so two threads that ask at once share one request. The
// reference the request returns becomes the slot's, and the addRef is the caller's. A failure
// leaves mpSource null, so the next call tries again.
rSoundSource* rSoundStreamRequest::SourceSlot::acquire() {
  NativeScopedLock hold(&mLock);
  if (!mpSource) {
    sResource* manager = sResource::get();
    // The class named by the file must be a sampled source.
    const KxDTI* type = KxDTI::findById(classId);
    if (!manager || !type || !type->isKindOf(&rSoundSource::DTI) || !path[0]) return nullptr;
    cResource* r = manager->requestResource(type, path, requestFlags);
    if (!r) return nullptr;
    mpSource = static_cast<rSoundSource*>(r);
  }
  mpSource->addRef();
  return mpSource;
}

// The pointer is taken out under the lock and released after it, so whatever the last release sets
// off does not run with the slot locked. A second call finds null and does nothing.
void rSoundStreamRequest::SourceSlot::releaseSource() {
  rSoundSource* s = nullptr;
  {
    NativeScopedLock hold(&mLock);
    s = mpSource;
    mpSource = nullptr;
  }
  if (s) s->release();
}

// ---------------------------------------------------------------------------
// The table

rSoundStreamRequest::rSoundStreamRequest() { addAttr(ATTR_SAVABLE); }

rSoundStreamRequest::~rSoundStreamRequest() { clear(); }

void rSoundStreamRequest::clear() {
  // The slots go first: their destructors drop the sources, and their paths point into the image
  // freed below.
  delete[] mpSlots;
  mpSlots = nullptr;
  kxSoundFree(rSoundStreamRequest::DTI, mpIndexMap);
  kxSoundFree(rSoundStreamRequest::DTI, mpImage);
  mpImage = nullptr;
  mImageSize = 0;
  mpEntries = nullptr;
  mpIndexMap = nullptr;
  mEntryNum = mSourceNum = mSlotNum = 0;
}

bool rSoundStreamRequest::load(KxStream* stream) {
  clear();
  u32 size = 0;
  u8* image = readImage(stream, DTI.getAllocator(), &size);
  if (!image) return false;
  auto fail = [image] {
    kxSoundFree(rSoundStreamRequest::DTI, image);
    return false;
  };
  // The size test stands first so that the header reads after it stay inside the image.
  if (size < HEADER_SIZE || kxRead32(image) != MAGIC || kxRead32(image + 4) != VERSION) return fail();
  const u32 sources = kxRead32(image + 8);
  const u32 entries = kxRead32(image + 12);
  const u64 sourcesAt = kxRead64(image + 16);
  const u64 entriesAt = kxRead64(image + 24);
  // Both tables lie whole in the file after the header, apart, and the
  // entries 8-aligned for their slot references. 0xFFFF marks an empty
  // slot of the index map, so it cannot be an index.
  if (entries >= NO_SLOT || sourcesAt < HEADER_SIZE || entriesAt < HEADER_SIZE || entriesAt % 8) return fail();
  // The products are taken in 64 bits: 200,000,000 sources of 40 bytes make 8,000,000,000, which
  // would wrap in 32 bits and pass as a small table.
  if (!kxInside(sourcesAt, u64(sources) * SOURCE_SIZE, size) || !kxInside(entriesAt, u64(entries) * ENTRY_SIZE, size))
    return fail();
  const u64 sourcesEnd = sourcesAt + u64(sources) * SOURCE_SIZE, entriesEnd = entriesAt + u64(entries) * ENTRY_SIZE;
  // The ranges are half-open, so tables may touch: one source at 32 ends at 72, and the entries
  // may start at 72. An empty table cannot overlap.
  if (sources && entries && sourcesAt < entriesEnd && entriesAt < sourcesEnd) return fail();

  Entry* list = reinterpret_cast<Entry*>(image + entriesAt);
  u32 highestNumber = 0;
  for (u32 i = 0; i < entries; ++i) {
    const u32 index = kxRead32(image + entriesAt + u64(i) * ENTRY_SIZE + kSourceIndexOffset);
    if (index != NO_SOURCE && index >= sources) return fail();
    if (list[i].requestNumber > highestNumber) highestNumber = list[i].requestNumber;
  }
  SourceSlot* slots = sources ? new (std::nothrow) SourceSlot[sources] : nullptr;
  if (sources && !slots) return fail();
  auto failAll = [&] {
    delete[] slots;
    return fail();
  };
  for (u32 s = 0; s < sources; ++s) {
    const u8* rec = image + sourcesAt + u64(s) * SOURCE_SIZE;
    const Entry* first = nullptr;
    // A source record holds no kind, so the slot takes it from the first entry that names the
    // source. A source that no entry names fails the load.
    for (u32 i = 0; i < entries && !first; ++i)
      if (list[i].sourceIndex == s) first = &list[i];
    if (!first) return failAll();
    // The path lies in the file, outside both tables, NUL-terminated within
    // 1,022 characters.
    const u64 at = kxRead64(rec);
    if (at >= size || (at >= sourcesAt && at < sourcesEnd) || (at >= entriesAt && at < entriesEnd)) return failAll();
    const u64 room = size - at;
    // The search stops at 1,023 bytes or at the end of the file: a path at 990 in a file of 1,000
    // bytes has 10 bytes to end in.
    const void* nul = std::memchr(image + at, '\0', room < PATH_MAX_CHARS + 1 ? room : PATH_MAX_CHARS + 1);
    if (!nul) return failAll();
    SourceSlot& slot = slots[s];
    slot.path = reinterpret_cast<const char*>(image + at);
    slot.fileSize = kxRead32(rec + 8);
    slot.samples = kxRead32(rec + 12);
    slot.channels = kxRead32(rec + 16);
    slot.sampleRate = kxRead32(rec + 20);
    slot.loopStart = kxRead32(rec + 24);
    slot.loopEnd = kxRead32(rec + 28);
    slot.classId = kxRead32(rec + 32);
    slot.format = kxRead32(rec + 36);
    slot.kind = first->sourceKind;
    slot.requestFlags = flagsForKind(slot.kind);
  }
  // Sized by the highest number, not by the entry count: request numbers 3 and 40 need 41 map
  // slots. An empty table still gets one.
  const u32 mapSlots = entries ? highestNumber + 1 : 1;
  u16* map = static_cast<u16*>(kxSoundAlloc(rSoundStreamRequest::DTI, u64(mapSlots) * sizeof(u16)));
  if (!map) return failAll();
  // From here the members own the image, the slots and the map, so a later failure must go through
  // clear and not through the fail helpers.
  mpImage = image;
  mImageSize = size;
  mSourceNum = sources;
  mpSlots = slots;
  mEntryNum = entries;
  mpEntries = list;
  mpIndexMap = map;
  mSlotNum = mapSlots;
  // Resident sources come with the table.
  for (u32 s = 0; s < sources; ++s) {
    if (slots[s].kind != KIND_RESIDENT) continue;
    rSoundSource* r = slots[s].acquire();
    if (!r) {
      clear();
      return false;
    }
    r->release();  // the slot keeps its own reference
  }
  // The file's bytes in the slot field are overwritten here with a live pointer or null, so
  // nothing read from the file is used as an address.
  for (u32 i = 0; i < entries; ++i)
    list[i].pSlot = list[i].sourceIndex == NO_SOURCE ? nullptr : &slots[list[i].sourceIndex];
  kxSoundFillIdMap(map, mapSlots, entries, mapSlots, [&](u32 i) { return u32(list[i].requestNumber); });
  return true;
}

bool rSoundStreamRequest::setup() {
  for (u32 s = 0; s < mSourceNum; ++s) {
    SourceSlot& slot = mpSlots[s];
    if (slot.kind != KIND_RESIDENT) continue;
    rSoundSource* r = slot.getLoaded();
    // A source whose data fails to load leaves its slot empty, and setup still reports success. A
    // later acquire requests it again.
    if (r && !r->loadData()) slot.releaseSource();
  }
  return true;
}

bool rSoundStreamRequest::save(KxStream* stream) {
  if (!stream || !stream->isWritable()) return false;
  const u64 sourcesAt = HEADER_SIZE;
  // The tables are packed: 2 sources and 3 entries put the entries at 32 + 80 = 112 and the first
  // path at 112 + 336 = 448. Both record sizes are multiples of 8, which keeps the entries aligned
  // as load demands.
  const u64 entriesAt = sourcesAt + u64(mSourceNum) * SOURCE_SIZE;
  u64 pathAt = entriesAt + u64(mEntryNum) * ENTRY_SIZE;
  KxStreamWriter w(stream, 4096, 16);
  w.writeU32(MAGIC);
  w.writeU32(VERSION);
  w.writeU32(mSourceNum);
  w.writeU32(mEntryNum);
  w.writeU64(sourcesAt);
  w.writeU64(entriesAt);
  for (u32 s = 0; s < mSourceNum; ++s) {
    const SourceSlot& slot = mpSlots[s];
    w.writeU64(pathAt);
    // Must match the strings written after the entries, in the same source order: a path of 5
    // characters at 448 puts the next one at 454.
    pathAt += std::strlen(slot.path) + 1;
    w.writeU32(slot.fileSize);
    w.writeU32(slot.samples);
    w.writeU32(slot.channels);
    w.writeU32(slot.sampleRate);
    w.writeU32(slot.loopStart);
    w.writeU32(slot.loopEnd);
    w.writeU32(slot.classId);
    w.writeU32(slot.format);
  }
  for (u32 i = 0; i < mEntryNum; ++i) {
    u8 raw[ENTRY_SIZE];
    std::memcpy(raw, &mpEntries[i], ENTRY_SIZE);
    // The live slot pointer is blanked in a copy, so no memory address reaches the file and the
    // table in use stays intact.
    std::memset(raw + kSlotOffset, 0, ENTRY_SIZE - kSlotOffset);
    w.write(raw, ENTRY_SIZE);
  }
  for (u32 s = 0; s < mSourceNum; ++s) w.writeString(mpSlots[s].path);
  w.flush();
  return !w.isFailed();
}

const rSoundStreamRequest::Entry* rSoundStreamRequest::findEntry(u32 requestNumber) const {
  // A number past the map and an unused number within it both give null.
  if (!mpIndexMap || requestNumber >= mSlotNum || mpIndexMap[requestNumber] == NO_SLOT) return nullptr;
  return &mpEntries[mpIndexMap[requestNumber]];
}

rSoundSource* rSoundStreamRequest::getSource(SourceSlot* slot) {
  if (!slot) return nullptr;
  rSoundSource* r = slot->acquire();
  if (r) r->release();  // the slot holds it
  return r;
}

void rSoundStreamRequest::releaseIdleSources() {
  const sSound* system = sSound::get();
  // A source shared by several entries stays if one of them is resident or has a voice that is not
  // idle. Without a sound system the streamed sources go.
  for (u32 s = 0; s < mSourceNum; ++s) {
    bool keep = false;
    for (u32 i = 0; i < mEntryNum && !keep; ++i) {
      const Entry& e = mpEntries[i];
      if (e.pSlot != &mpSlots[s]) continue;
      keep = e.sourceKind == KIND_RESIDENT ||
             (system && system->getStreamState(this, e.requestNumber, sSound::ANY_OWNER) != 0);
    }
    if (!keep) mpSlots[s].releaseSource();
  }
}
