#include "engine/framework/rScheduler.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/core/KxAllocator.h"
#include "engine/core/KxBytes.h"
#include "engine/core/KxStream.h"
#include "engine/core/sResource.h"

KX_DEFINE_DTI(rScheduler, cResource, 0);

namespace {


// Alignment a value array needs so that the player reads it in place.
u32 valueAlign(u8 type) {
  switch (type) {
    case rScheduler::TRACK_S64:
    case rScheduler::TRACK_F64:
    case rScheduler::TRACK_RESOURCE:
    case rScheduler::TRACK_STRING: return 8;
    case rScheduler::TRACK_BOOL: return 1;
    default: return 4;
  }
}

// A byte range [begin, end) of the block.
struct Span {
  u64 begin, end;
};

// Checks the stored offsets of one block before anything is changed.
class BlockCheck {
 public:
  BlockCheck(const u8* block, u32 size, u64 pool) : mBlock(block), mSize(size), mPool(pool) {}

  bool poolOk() const { return mPool <= mSize; }
  // A text in the pool: offset 0 is none; otherwise it must end inside the
  // block and lie outside every range the loader rewrites.
  bool poolText(u64 offset, u64 skip = 0) const {
    if (offset == 0) return true;
    if (mPool == 0 || offset >= mSize - mPool) return false;
    const u64 start = mPool + offset;
    if (skip > mSize - start) return false;
    const void* zero = std::memchr(mBlock + start + skip, 0, mSize - start - skip);
    if (!zero) return false;
    return !rewritten(start, u64(static_cast<const u8*>(zero) - mBlock) + 1);
  }
  // An array in the file: offset 0 is none. A non-empty one is kept for the
  // overlap check; `rewrite` marks the arrays the loader turns into pointers.
  bool array(u64 offset, u64 bytes, u32 align, bool rewrite = false) {
    if (offset == 0) return true;
    if (offset % align != 0 || offset > mSize || bytes > mSize - offset) return false;
    if (bytes) {
      mArrays.push_back({offset, offset + bytes});
      if (rewrite) mRewritten.push_back({offset, offset + bytes});
    }
    return true;
  }
  // After every array: no two of them share a byte, and none lies in the
  // header or the track records (which the loader rewrites too).
  bool disjoint(u64 recordsEnd) {
    mArrays.push_back({0, recordsEnd});
    mRewritten.push_back({HEADER_BYTES, recordsEnd});
    auto byBegin = [](const Span& a, const Span& b) { return a.begin < b.begin; };
    std::sort(mArrays.begin(), mArrays.end(), byBegin);
    std::sort(mRewritten.begin(), mRewritten.end(), byBegin);
    for (size_t i = 1; i < mArrays.size(); ++i)
      if (mArrays[i].begin < mArrays[i - 1].end) return false;
    return true;
  }

 private:
  static constexpr u64 HEADER_BYTES = rScheduler::HEADER_SIZE;

  // Whether [begin, end) shares a byte with a rewritten range (sorted and disjoint).
  bool rewritten(u64 begin, u64 end) const {
    auto after = std::upper_bound(mRewritten.begin(), mRewritten.end(), begin,
                                  [](u64 at, const Span& s) { return at < s.end; });
    return after != mRewritten.end() && after->begin < end;
  }

  const u8* mBlock;
  u64 mSize;
  u64 mPool;
  std::vector<Span> mArrays;
  std::vector<Span> mRewritten;
};

}  // namespace

rScheduler::rScheduler() { addAttr(ATTR_NATIVE); }

rScheduler::~rScheduler() { freeBlock(); }

u32 rScheduler::valueSize(u8 type) {
  switch (type) {
    case TRACK_S32: case TRACK_F32: case TRACK_OBJECT: case TRACK_EVENT: return 4;
    case TRACK_S64: case TRACK_F64: case TRACK_RESOURCE: case TRACK_STRING: return 8;
    case TRACK_VECTOR: return 16;
    case TRACK_BOOL: return 1;
    case TRACK_MATRIX: return 64;
    default: return 0;
  }
}

void rScheduler::freeBlock() {
  if (!mpBlock) return;
  const u32 count = getTrackNum();
  for (u32 i = 0; i < count; ++i) {
    Track* t = reinterpret_cast<Track*>(mpBlock + HEADER_SIZE + TRACK_SIZE * i);
    if (t->type != TRACK_RESOURCE || t->keyCount == 0 || !t->values) continue;
    ResourceValue* values = const_cast<ResourceValue*>(static_cast<const ResourceValue*>(t->values));
    for (u32 k = 0; k < t->keyCount; ++k) {
      if (values[k]) values[k]->release();
      values[k] = nullptr;
    }
  }
  if (KxAllocator* a = DTI.getAllocator()) a->free(mpBlock);
  mpBlock = nullptr;
}

bool rScheduler::load(KxStream* stream) {
  freeBlock();
  u32 size = 0;
  u8* block = readImage(stream, DTI.getAllocator(), &size, HEADER_SIZE);
  if (!block) return false;
  if (!adopt(block, size)) {
    DTI.getAllocator()->free(block);
    return false;
  }
  return true;
}

bool rScheduler::loadImage(const void* bytes, u32 size) {
  freeBlock();
  KxAllocator* a = DTI.getAllocator();
  if (!bytes || size < HEADER_SIZE || !a) return false;
  u8* block = static_cast<u8*>(a->allocate(size, 16));
  if (!block) return false;
  std::memcpy(block, bytes, size);
  if (!adopt(block, size)) {
    a->free(block);
    return false;
  }
  return true;
}

bool rScheduler::adopt(u8* block, u32 size) {
  if (size < HEADER_SIZE || std::memcmp(block, "SDL", 4) != 0) return false;
  u16 version, trackCount;
  std::memcpy(&version, block + 4, 2);
  std::memcpy(&trackCount, block + 6, 2);
  if (version != VERSION) return false;
  if (u64(HEADER_SIZE) + u64(TRACK_SIZE) * trackCount > size) return false;
  const u32 marker = kxRead32(block + 16);
  const u64 pool = kxRead64(block + 24);
  if (marker != 0) {
    if (marker >= trackCount) return false;
    // Only value tracks have their keys resolved.
    const u8 type = block[HEADER_SIZE + TRACK_SIZE * marker];
    if (type < TRACK_S32 || type > TRACK_MATRIX) return false;
  }

  // First every offset is checked, so that a damaged file changes nothing
  // and requests no resource: the arrays, then that they share no bytes (the
  // fix-up below then converts each offset once), then the texts.
  BlockCheck check(block, size, pool);
  if (!check.poolOk()) return false;
  auto trackAt = [block](u32 i) { return reinterpret_cast<const Track*>(block + HEADER_SIZE + TRACK_SIZE * i); };
  for (u32 i = 0; i < trackCount; ++i) {
    const Track* t = trackAt(i);
    if (!t->isValueTrack()) continue;
    if (!check.array(t->keyOffset, u64(t->keyCount) * 4, 4) ||
        !check.array(t->valueOffset, u64(t->keyCount) * valueSize(t->type), valueAlign(t->type),
                     t->hasPointerValues()))
      return false;
  }
  if (!check.disjoint(HEADER_SIZE + u64(TRACK_SIZE) * trackCount)) return false;
  for (u32 i = 0; i < trackCount; ++i) {
    const Track* t = trackAt(i);
    switch (t->type) {
      case TRACK_GROUP: case TRACK_SUB_OBJECT: case TRACK_UNIT: case TRACK_SYSTEM:
        if (!check.poolText(t->nameOffset)) return false;
        break;
      default: {
        if (!t->isValueTrack()) break;
        if (!check.poolText(t->nameOffset)) return false;
        if (t->hasPointerValues() && t->valueOffset && t->keyCount) {
          // Resource descriptors: a class id, 4 bytes of padding, then the path.
          const u64 skip = t->type == TRACK_RESOURCE ? 8 : 0;
          for (u32 k = 0; k < t->keyCount; ++k)
            if (!check.poolText(kxRead64(block + t->valueOffset + 8 * k), skip)) return false;
        }
        break;
      }
    }
  }

  u8* poolPtr = pool ? block + pool : nullptr;
  auto poolPointer = [poolPtr](u64 offset) -> const char* {
    return offset ? reinterpret_cast<const char*>(poolPtr + offset) : nullptr;
  };
  for (u32 i = 0; i < trackCount; ++i) {
    Track* t = reinterpret_cast<Track*>(block + HEADER_SIZE + TRACK_SIZE * i);
    switch (t->type) {
      case TRACK_GROUP: case TRACK_SUB_OBJECT:
        t->name = poolPointer(t->nameOffset);
        break;
      case TRACK_UNIT: case TRACK_SYSTEM: {
        const u32 id = u32(t->classWord);
        t->name = poolPointer(t->nameOffset);
        t->dti = KxDTI::findById(id);
        break;
      }
      default: {
        if (!t->isValueTrack()) break;
        // The slots share their bytes with the pointers: read each offset first.
        const u64 keyOffset = t->keyOffset, valueOffset = t->valueOffset;
        t->name = poolPointer(t->nameOffset);
        t->keys = keyOffset ? reinterpret_cast<const u32*>(block + keyOffset) : nullptr;
        t->values = valueOffset ? block + valueOffset : nullptr;
        if (!valueOffset || t->keyCount == 0) break;
        u64* slots = reinterpret_cast<u64*>(block + valueOffset);
        if (t->type == TRACK_STRING) {
          for (u32 k = 0; k < t->keyCount; ++k) {
            const char* text = poolPointer(slots[k]);
            std::memcpy(&slots[k], &text, 8);
          }
        } else if (t->type == TRACK_RESOURCE) {
          for (u32 k = 0; k < t->keyCount; ++k) {
            cResource* resource = nullptr;
            if (const char* desc = poolPointer(slots[k])) {
              const KxDTI* type = KxDTI::findById(kxRead32(reinterpret_cast<const u8*>(desc)));
              sResource* manager = sResource::get();
              // Only resource classes can be requested; any other id is a damaged file.
              if (type && manager && type->isKindOf(&cResource::DTI))
                resource = manager->requestResource(type, desc + 8, sResource::REQUEST_NOW);
            }
            std::memcpy(&slots[k], &resource, 8);
          }
        }
        break;
      }
    }
  }
  mpBlock = block;
  return true;
}

u32 rScheduler::getTrackNum() const {
  if (!mpBlock) return 0;
  u16 count;
  std::memcpy(&count, mpBlock + 6, 2);
  return count;
}

u32 rScheduler::getFrameNum() const { return mpBlock ? kxRead32(mpBlock + 12) & 0xffffff : 0; }

bool rScheduler::isFloorFrame() const { return mpBlock && (kxRead32(mpBlock + 12) >> 24) & 1; }

u32 rScheduler::getMarkerTrackIndex() const { return mpBlock ? kxRead32(mpBlock + 16) : 0; }

const rScheduler::Track* rScheduler::getTrack(u32 i) const {
  if (!mpBlock || i >= getTrackNum()) return nullptr;
  return reinterpret_cast<const Track*>(mpBlock + HEADER_SIZE + TRACK_SIZE * i);
}

bool rScheduler::isUnitEntryOf(u32 n, const KxDTI* record) const {
  if (!record) return false;
  const u32 count = getTrackNum();
  for (u32 i = 0; i < count; ++i) {
    const Track* t = getTrack(i);
    if (t->type != TRACK_UNIT) continue;
    if (n-- == 0) return t->dti && t->dti->isKindOf(record);
  }
  return false;
}

const rScheduler::Track* rScheduler::getMarkerTrack() const {
  const u32 marker = getMarkerTrackIndex();
  return marker ? getTrack(marker) : nullptr;
}
