/*
 * Reads, writes and plays from a bank of entries, weighted regions and groups. Loading copies the
 * tables into arrays, turns each entry's first-region index into a pointer into the region array,
 * and requests the source each region names; the set-up pass that follows drops sources that did
 * not load and brings in the data of the rest. Every non-null region source is a held reference,
 * given back when it is dropped or the bank is cleared. To play, the selection finds an entry by
 * id, draws among its regions by weight and hands each chosen one to the caller's start function.
 */
#include "engine/sound/rSoundBank.h"

#include <cstring>

#include "engine/core/KxAllocator.h"
#include "engine/core/KxBytes.h"
#include "engine/core/KxRandom.h"
#include "engine/core/KxStream.h"
#include "engine/core/KxStreamReader.h"
#include "engine/core/KxStreamWriter.h"
#include "engine/core/sResource.h"
#include "engine/sound/cSoundRegionMemory.h"
#include "engine/sound/rSoundSource.h"
#include "engine/sound/SoundBlock.h"

KX_DEFINE_DTI(rSoundBank, cResource, 0);

static_assert(sizeof(void*) == 8, "a region index becomes a reference in its own 8 bytes");

rSoundBank::rSoundBank() { addAttr(ATTR_SAVABLE); }

rSoundBank::~rSoundBank() { clear(); }

// Also runs on an empty or partly loaded bank: it trusts only mRegionNum and null source
// references. Sources go first because their references live in the region array freed after them.
void rSoundBank::clear() {
  for (u32 i = 0; i < mRegionNum; ++i)
    if (mpRegions[i].pSource) mpRegions[i].pSource->release();
  kxSoundFree(rSoundBank::DTI, mpEntries);
  kxSoundFree(rSoundBank::DTI, mpRegions);
  kxSoundFree(rSoundBank::DTI, mpGroups);
  mpEntries = nullptr;
  mpRegions = nullptr;
  mpGroups = nullptr;
  mEntryNum = mRegionNum = mGroupNum = 0;
}

bool rSoundBank::load(KxStream* stream) {
  if (!stream) return false;
  KxStreamReader in(stream, 4096);
  u8 header[HEADER_SIZE];
  if (!in.readAll(header, HEADER_SIZE)) return false;
  if (kxRead32(header) != MAGIC || kxRead32(header + 4) != VERSION) return false;
  // Sums in u64 so that huge counts cannot wrap past the size test. One entry, two regions and one
  // group need at least 20 + 24 + 2 * 81 + 8 = 214 bytes.
  const u32 entries = kxRead32(header + 8), regions = kxRead32(header + 12), groups = kxRead32(header + 16);
  // Each region takes at least its path's NUL and its block: counts that
  // cannot fit in the stream are refused before anything is allocated.
  const u64 least = HEADER_SIZE + u64(entries) * ENTRY_SIZE + u64(regions) * (1 + BLOCK_SIZE) + u64(groups) * GROUP_SIZE;
  if (least > stream->getSize()) return false;
  // The old contents go only now; a failure from here on leaves the bank empty.
  clear();
  auto fail = [this] {
    clear();
    return false;
  };
  mpEntries = static_cast<Entry*>(kxSoundAlloc(rSoundBank::DTI, u64(entries) * sizeof(Entry)));
  mpRegions = static_cast<Region*>(kxSoundAlloc(rSoundBank::DTI, u64(regions) * sizeof(Region)));
  mpGroups = static_cast<Group*>(kxSoundAlloc(rSoundBank::DTI, u64(groups) * sizeof(Group)));
  if ((entries && !mpEntries) || (regions && !mpRegions) || (groups && !mpGroups)) return fail();
  // Every region reference starts empty, so that a failure part-way releases only what was taken.
  if (regions) std::memset(static_cast<void*>(mpRegions), 0, u64(regions) * sizeof(Region));
  // Set before any source is requested, so that clear() in fail() walks the whole zeroed array and
  // releases the references taken so far.
  mRegionNum = regions;

  for (u32 i = 0; i < entries; ++i) {
    u8 raw[ENTRY_SIZE];
    if (!in.readAll(raw, ENTRY_SIZE)) return fail();
    Entry& e = mpEntries[i];
    e.bits = kxRead32(raw);
    e.reserved0 = kxRead32(raw + 4);
    e.weightKey = kxRead32(raw + 16);
    e.reserved1 = kxRead32(raw + 20);
    const u64 first = kxRead64(raw + 8);
    // The entry's regions lie inside the region list.
    if (first > regions || e.getRegionNum() > regions - first) return fail();
    e.pRegions = mpRegions ? mpRegions + first : nullptr;
    mEntryNum = i + 1;
  }

  sResource* manager = sResource::get();
  for (u32 i = 0; i < regions; ++i) {
    char path[PATH_SIZE];
    in.readString(path, sizeof path);
    Region& r = mpRegions[i];
    // The block is read straight over the fields from classId on, which the header's size and
    // offset asserts hold to the file's 80 bytes.
    if (!in.readAll(r.getBlock(), BLOCK_SIZE)) return fail();
    r.pSource = nullptr;
    if (!path[0] || !manager) continue;
    // The class named by the block must be a sound source, or the region has none.
    const KxDTI* type = KxDTI::findById(r.classId);
    if (!type || !type->isKindOf(&rSoundSource::DTI)) continue;
    r.pSource = static_cast<rSoundSource*>(manager->requestResource(type, path, sResource::REQUEST_NOW));
  }

  if (groups && !in.readAll(mpGroups, u64(groups) * sizeof(Group))) return fail();
  mGroupNum = groups;
  return true;
}

// Runs after load(), through postLoad(). A region whose source is dropped here stays in the list
// with a null source, so indices and entry runs keep their meaning.
bool rSoundBank::setup() {
  for (u32 i = 0; i < mRegionNum; ++i) {
    Region& r = mpRegions[i];
    if (!r.pSource) continue;
    if (!(r.pSource->getState() & STATE_LOADED)) {
      r.pSource->release();
      r.pSource = nullptr;
      continue;
    }
    if (!r.pSource->loadData()) {
      clear();
      return false;
    }
  }
  return true;
}

// Writes the layout load() reads, in the same order: header, entries, each region's path and
// block, then groups.
bool rSoundBank::save(KxStream* stream) {
  if (!stream || !stream->isWritable()) return false;
  KxStreamWriter w(stream, 4096, 16);
  w.writeU32(MAGIC);
  w.writeU32(VERSION);
  w.writeU32(mEntryNum);
  w.writeU32(mRegionNum);
  w.writeU32(mGroupNum);
  for (u32 i = 0; i < mEntryNum; ++i) {
    const Entry& e = mpEntries[i];
    w.writeU32(e.bits);
    w.writeU32(e.reserved0);
    // Back from pointer to region index, the reverse of the step in load().
    w.writeU64(e.pRegions && mpRegions ? u64(e.pRegions - mpRegions) : 0);
    w.writeU32(e.weightKey);
    w.writeU32(e.reserved1);
  }
  for (u32 i = 0; i < mRegionNum; ++i) {
    const Region& r = mpRegions[i];
    u8 block[BLOCK_SIZE];
    std::memcpy(block, r.getBlock(), BLOCK_SIZE);
    // The class id is taken from the source actually held, in a copy of the block, so the bank
    // itself is unchanged. Without a source both id and path are written empty, and a later load
    // requests nothing for that region.
    kxWrite32(block, r.pSource ? r.pSource->getDTI()->getId() : 0);
    w.writeString(r.pSource ? r.pSource->getPath() : "");
    w.write(block, BLOCK_SIZE);
  }
  for (u32 i = 0; i < mGroupNum; ++i) {
    w.writeF32(mpGroups[i].levelFactor);
    w.write(&mpGroups[i].key, 1);
    w.write(&mpGroups[i].reserved, 1);
    w.writeS16(mpGroups[i].pitch);
  }
  w.flush();
  return !w.isFailed();
}

// Only the low 16 bits of the id count: 0x10005 finds entry 5. Among duplicates the first wins.
const rSoundBank::Entry* rSoundBank::findEntry(u32 id) const {
  for (u32 i = 0; i < mEntryNum; ++i)
    if (mpEntries[i].getId() == (id & ENTRY_ID_MASK)) return &mpEntries[i];
  return nullptr;
}

s32 rSoundBank::getRegionIndex(const Region* region) const {
  if (!region || !mpRegions || region < mpRegions || region >= mpRegions + mRegionNum) return -1;
  return s32(region - mpRegions);
}

const rSoundBank::Group* rSoundBank::findGroup(u32 key) const {
  for (u32 i = 0; i < mGroupNum; ++i)
    if (mpGroups[i].key == key) return &mpGroups[i];
  return nullptr;
}

// Weighted choice in two steps: take the weights of regions that cannot play off the total and
// draw below what remains, then walk the regions, shifting the draw past each one left out.
// Windows are fixed in the file for the full total, hence the shift. With weights 30, 30, 40 and
// windows 0-29, 30-59, 60-99, leaving out the second gives a draw of 0-69; 45 misses the first,
// becomes 75 and starts the third.
u32 rSoundBank::selectRegions(StartFunc start, void* context, u32 entryId, u32 key, u32 velocity,
                              cSoundRegionMemory* memory) const {
  const Entry* entry = findEntry(entryId);
  if (!entry || !start) return 0;
  const Region* regions = entry->pRegions;
  const u32 count = entry->getRegionNum();
  // Signed and wide: the regions' weights may add up to more than the total,
  // which then turns the random choice off instead of wrapping.
  s64 weight = entry->getTotalWeight();
  const Region* excluded = nullptr;
  if (weight != 0) {
    for (u32 i = 0; i < count; ++i)
      if (!regions[i].holdsKey(key)) weight -= regions[i].weight;
    if (memory) {
      const s32 last = memory->getLastRegion(this, entry->getId());
      if (last >= 0) {
        // Forgotten whether or not the region ends up left out, so one remembered region affects
        // one choice at most.
        memory->forgetLastRegion(this, entry->getId());
        // Only a region of this entry can be left out.
        const Region* l = getRegion(u32(last));
        if (l && l >= regions && l < regions + count &&
            ((l->flags & REGION_NO_REPEAT) || entry->isNoRepeat()) && l->holdsKey(key)) {
          // Its weight leaves the total just like that of a region outside the key; holdsKey()
          // above keeps it from being taken off twice.
          weight -= l->weight;
          excluded = l;
        }
      }
    }
  }
  const bool random = weight > 0;
  s64 draw = random ? s64(gKxRandom.getU32() % u64(weight)) : 0;
  // With nothing left to draw from, the exclusion is dropped too. A lone region of weight 50 in a
  // total of 50 would leave 0, and would otherwise be silenced by its own no-repeat flag.
  if (!random) excluded = nullptr;

  u32 started = 0;
  for (u32 i = 0; i < count; ++i) {
    const Region& r = regions[i];
    if (r.isLayer()) continue;
    if (&r == excluded || !r.holdsKey(key)) {
      // Keeps the draw in line with the windows of the regions after this one.
      draw += r.weight;
      continue;
    }
    if (!r.holdsVelocity(velocity)) continue;
    // Weight 0 puts a region outside the draw: it starts whenever key and velocity fit, beside the
    // one drawn.
    if (r.weight != 0 && (draw < r.windowLow || draw > r.windowHigh)) continue;
    if (!start(&r, context, started)) return started;
    ++started;
    if (r.linkGroup == 0) continue;
    // Layers start only here, after the region whose link group they share, and without key,
    // velocity or window tests of their own. Link group 0 means no layers.
    for (u32 j = 0; j < count; ++j) {
      const Region& layer = regions[j];
      if (!layer.isLayer() || layer.linkGroup != r.linkGroup) continue;
      if (!start(&layer, context, started)) return started;
      ++started;
    }
  }
  return started;
}
