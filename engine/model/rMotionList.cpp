#include "engine/model/rMotionList.h"

#include <algorithm>
#include <new>

#include "engine/core/KxAllocator.h"
#include "engine/core/KxBytes.h"
#include "engine/core/KxMemoryRoot.h"
#include "engine/core/KxStream.h"

KX_DEFINE_DTI(rMotionList, cResource, 0);

namespace {

// Record fields.
constexpr u32 kVersionAt = 4, kCountAt = 6;
constexpr u32 kTracksAt = 0, kTrackNumAt = 8, kFramesAt = 12, kLoopAt = 16, kFlagsAt = 64, kEventsAt = 72;
constexpr u32 kUsageAt = 1, kJointAt = 3;
constexpr u32 kGroupCountAt = 64, kGroupEntriesAt = 72;
// Distinct track arrays and key runs together may not exceed this many
// times the image: records a file shares are resolved once, so only a file
// whose records overlap each other in bulk reaches it.
constexpr u64 kResolveBudget = 4;

static_assert(rMotionList::TRACK_SIZE == nMotion::TRACK_RECORD_SIZE);
static_assert(rMotionList::BOUNDS_SIZE == nMotion::BOUNDS_RECORD_SIZE);

// A record found by two keys; `group` is the index of the first record with
// the same keys once sorted.
struct Key {
  u64 a, b;
  u32 index;
  u32 group;
  bool operator<(const Key& o) const { return a != o.a ? a < o.a : b != o.b ? b < o.b : index < o.index; }
  bool same(const Key& o) const { return a == o.a && b == o.b; }
};

// Sorts and numbers the distinct keys; returns how many there are, and
// writes each entry's distinct number into `group`.
u32 group(Key* keys, u32 n) {
  std::sort(keys, keys + n);
  u32 distinct = 0;
  for (u32 i = 0; i < n; ++i) {
    if (i == 0 || !keys[i].same(keys[i - 1])) ++distinct;
    keys[i].group = distinct - 1;
  }
  return distinct;
}

// Scratch arrays of the load, freed on every return.
class Scratch {
 public:
  ~Scratch() {
    for (u32 i = 0; i < mCount; ++i) mpAllocator->free(mBlocks[i]);
  }
  Key* keys(u64 n) {
    if (!n) return nullptr;
    if (!mpAllocator || mCount == 8) return nullptr;
    void* p = mpAllocator->allocate(n * sizeof(Key), 16);
    if (p) mBlocks[mCount++] = p;
    return static_cast<Key*>(p);
  }

 private:
  KxAllocator* mpAllocator = kxGetTemporaryAllocator() ? kxGetTemporaryAllocator() : rMotionList::DTI.getAllocator();
  void* mBlocks[8] = {};
  u32 mCount = 0;
};

}  // namespace

u32 rMotionList::EventGroup::getBits(u32 i) const { return i < count ? kxRead32(entries + u64(i) * EVENT_SIZE) : 0; }

s32 rMotionList::EventGroup::getFrames(u32 i) const {
  return i < count ? s32(kxRead32(entries + u64(i) * EVENT_SIZE + 4)) : 0;
}

rMotionList::rMotionList() { addAttr(ATTR_NATIVE); }

rMotionList::~rMotionList() { clear(); }

void rMotionList::clear() {
  kxClassBlockFree(DTI, mpImage);
  kxClassBlockFree(DTI, mpTables);
  mpImage = nullptr;
  mpTables = nullptr;
  mpSlots = nullptr;
  mImageSize = 0;
  mMotionNum = 0;
}

const rMotionList::Motion* rMotionList::getMotion(u32 no) const {
  return mpSlots && no < mMotionNum ? mpSlots[no] : nullptr;
}

bool rMotionList::load(KxStream* stream) {
  if (!stream || !stream->isReadable()) return false;
  clear();
  mpImage = readImage(stream, DTI.getAllocator(), &mImageSize);
  // A wrong magic or version, a short read or a bad record: nothing stays.
  if (!mpImage || !resolve()) {
    clear();
    return false;
  }
  return true;
}

bool rMotionList::resolve() {
  const u8* b = mpImage;
  const u64 size = mImageSize;
  if (size < HEADER_SIZE || kxRead32(b) != MAGIC || kxRead16(b + kVersionAt) != VERSION) return false;
  const u32 slots = kxRead16(b + kCountAt);
  if (!kxInside(HEADER_SIZE, u64(slots) * 8, size)) return false;
  Scratch scratch;

  // Motion records, by offset.
  Key* motions = scratch.keys(slots);
  if (slots && !motions) return false;
  u32 used = 0;
  for (u32 i = 0; i < slots; ++i) {
    const u64 offset = kxRead64(b + HEADER_SIZE + u64(i) * 8);
    if (!offset) continue;
    if (!kxInside(offset, MOTION_SIZE, size)) return false;
    motions[used++] = {offset, 0, i, 0};
  }
  const u32 motionNum = used ? group(motions, used) : 0;

  // Track arrays, by offset, count and the motion's frame count (formats 8
  // and 9 have one key per frame of their motion).
  Key* arrays = scratch.keys(motionNum);
  Key* records = scratch.keys(motionNum);  // each distinct motion's record offset
  if (motionNum && (!arrays || !records)) return false;
  for (u32 i = 0, m = 0; i < used; ++i) {
    if (i && motions[i].group == motions[i - 1].group) continue;
    const u8* r = b + motions[i].a;
    const u64 tracksAt = kxRead64(r + kTracksAt);
    const u32 tracks = kxRead32(r + kTrackNumAt);
    const u32 frames = std::max<u32>(kxRead32(r + kFramesAt), 1);
    if (tracks && (!tracksAt || !kxInside(tracksAt, u64(tracks) * TRACK_SIZE, size))) return false;
    const u64 eventsAt = kxRead64(r + kEventsAt);
    if (eventsAt) {
      if (!kxInside(eventsAt, u64(EVENT_GROUPS) * EVENT_GROUP_SIZE, size)) return false;
      for (u32 g = 0; g < EVENT_GROUPS; ++g) {
        const u8* e = b + eventsAt + g * EVENT_GROUP_SIZE;
        const u32 count = kxRead32(e + kGroupCountAt);
        const u64 entriesAt = kxRead64(e + kGroupEntriesAt);
        if (count && (!entriesAt || !kxInside(entriesAt, u64(count) * EVENT_SIZE, size))) return false;
      }
    }
    arrays[m] = {tracks ? tracksAt : 0, u64(tracks) << 32 | frames, m, 0};
    records[m] = {motions[i].a, 0, m, 0};
    ++m;
  }
  const u32 arrayNum = motionNum ? group(arrays, motionNum) : 0;
  u64 trackNum = 0;
  for (u32 i = 0; i < motionNum; ++i)
    if (i == 0 || arrays[i].group != arrays[i - 1].group) trackNum += arrays[i].b >> 32;
  if (trackNum * TRACK_SIZE > kResolveBudget * size) return false;

  // One block: the slot table, the motions, the tracks.
  const u64 slotBytes = (u64(slots) * sizeof(Motion*) + 15) & ~u64(15);
  const u64 motionBytes = u64(motionNum) * sizeof(Motion);
  const u64 bytes = slotBytes + motionBytes + trackNum * sizeof(nMotion::Track);
  void* block = kxClassBlockAlloc(DTI, bytes);
  if (bytes && !block) return false;
  mpTables = block;
  u8* at = static_cast<u8*>(block);
  auto** slotTable = reinterpret_cast<const Motion**>(at);
  for (u32 i = 0; i < slots; ++i) slotTable[i] = nullptr;
  Motion* motionTable = reinterpret_cast<Motion*>(at + slotBytes);
  nMotion::Track* trackTable = reinterpret_cast<nMotion::Track*>(at + slotBytes + motionBytes);
  for (u32 i = 0; i < motionNum; ++i) new (&motionTable[i]) Motion;
  for (u64 i = 0; i < trackNum; ++i) new (&trackTable[i]) nMotion::Track;

  // Tracks of each distinct array; `firstTrack` of array i, in sorted order.
  Key* runs = scratch.keys(trackNum);
  Key* firstTrack = scratch.keys(arrayNum);
  if ((trackNum && !runs) || (arrayNum && !firstTrack)) return false;
  u64 next = 0;
  for (u32 i = 0; i < motionNum; ++i) {
    if (i && arrays[i].group == arrays[i - 1].group) continue;
    const u32 count = u32(arrays[i].b >> 32), frames = u32(arrays[i].b);
    firstTrack[arrays[i].group] = {next, 0, 0, 0};
    for (u32 t = 0; t < count; ++t, ++next) {
      const u8* r = b + arrays[i].a + u64(t) * TRACK_SIZE;
      nMotion::Track& track = trackTable[next];
      track.usage = r[kUsageAt];
      track.jointNo = r[kJointAt];
      u64 keysAt = 0;
      if (!nMotion::readTrackRecord(r, b, size, &track, &keysAt)) return false;
      // Formats with keys must have them; the run is measured below, once
      // per distinct start, format and frame count.
      if (keysAt) {
        const u32 per = nMotion::hasKeyPerFrame(track.format) ? frames : 0;
        runs[next] = {keysAt, u64(track.format) << 32 | per, u32(next), 0};
      } else {
        runs[next] = {0, ~0ull, u32(next), 0};
      }
    }
  }
  if (trackNum) group(runs, u32(trackNum));
  u64 walked = 0;
  u32 keyNum = 0;
  for (u64 i = 0; i < trackNum; ++i) {
    const Key& k = runs[i];
    if (k.b == ~0ull) continue;
    const u32 format = u32(k.b >> 32);
    if (i == 0 || k.group != runs[i - 1].group) {
      keyNum = nMotion::measureTrack(format, b + k.a, size - k.a, u32(k.b));
      if (!keyNum) return false;
      walked += u64(keyNum) * nMotion::getKeySize(format);
      if (walked > kResolveBudget * size) return false;
    }
    trackTable[k.index].keys = b + k.a;
    trackTable[k.index].keyNum = keyNum;
  }

  // The motions, each pointing at its array's resolved tracks.
  for (u32 i = 0; i < motionNum; ++i) {
    const Key& arr = arrays[i];
    Motion& m = motionTable[arr.index];
    // arrays[] was built in motion order before sorting: arr.index is the motion.
    const u8* r = b + records[arr.index].a;
    m.trackNum = u32(arr.b >> 32);
    m.tracks = m.trackNum ? trackTable + firstTrack[arr.group].a : nullptr;
    m.frameNum = u32(arr.b);
    m.loopFrame = s32(kxRead32(r + kLoopAt));
    m.flags = kxRead32(r + kFlagsAt);
    const u64 eventsAt = kxRead64(r + kEventsAt);
    m.hasEvents = eventsAt != 0;
    for (u32 g = 0; eventsAt && g < EVENT_GROUPS; ++g) {
      const u8* e = b + eventsAt + g * EVENT_GROUP_SIZE;
      m.events[g].header = e;
      m.events[g].count = kxRead32(e + kGroupCountAt);
      m.events[g].entries = m.events[g].count ? b + kxRead64(e + kGroupEntriesAt) : nullptr;
    }
  }
  for (u32 i = 0; i < used; ++i) slotTable[motions[i].index] = &motionTable[motions[i].group];
  mpSlots = slotTable;
  mMotionNum = slots;
  return true;
}
