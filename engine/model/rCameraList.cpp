/*
 * Loads a camera list image and turns its cut records into a table that getCut() indexes by slot
 * number. load() drops the previous contents and reads the whole image, then resolve() checks it
 * and builds the table while Walk measures the key runs. Resolved tracks and curves point into the
 * image instead of copying keys, so the image has to live as long as the cuts do. A failure while
 * reading or resolving goes through clear(), which leaves the list empty.
 */
#include "engine/model/rCameraList.h"

#include <algorithm>
#include <new>
#include <utility>
#include <vector>

#include "engine/core/KxAllocator.h"
#include "engine/core/KxBytes.h"
#include "engine/core/KxStream.h"

KX_DEFINE_DTI(rCameraList, cResource, 0);

namespace {

constexpr u32 kVersionAt = 4, kCountAt = 6;
// Byte offsets inside a cut record. The three 48-byte tracks and the 24-byte curve lie back to
// back: 48, 96, 144, 192, and 192 + 24 gives CUT_SIZE, 216.
constexpr u32 kNearAt = 0, kFarAt = 12, kPanAt = 16, kFadeAt = 24, kFramesAt = 32, kFovTypeAt = 36, kEyeAt = 48,
              kTargetAt = 96, kRotationAt = 144, kFovAt = 192;
constexpr u32 kCurveFormatAt = 0, kCurveBaseAt = 8, kCurveScaleAt = 12, kCurveKeysAt = 16;
// Key runs walked, all cuts together, may not exceed this many times the
// image: a cut record several slots share is resolved once, so only records
// that overlap in bulk reach it.
constexpr u64 kWalkBudget = 4;

static_assert(rCameraList::TRACK_SIZE == nMotion::TRACK_RECORD_SIZE);
static_assert(rCameraList::BOUNDS_SIZE == nMotion::BOUNDS_RECORD_SIZE);

struct Walk {
  const u8* image;
  u64 size;
  u64 walked = 0;

  // A 48-byte track header of a cut whose frame count is `frames`.
  bool track(const u8* r, u32 frames, nMotion::Track& t) {
    u64 keysAt = 0;
    if (!nMotion::readTrackRecord(r, image, size, &t, &keysAt)) return false;
    // A track without a key offset is valid and keeps its null key pointer.
    if (!keysAt) return true;
    // One key per frame: a cut without an end has no run length.
    t.keyNum = nMotion::measureTrack(t.format, image + keysAt, size - keysAt,
                                     nMotion::hasKeyPerFrame(t.format) ? frames : 0);
    if (!t.keyNum) return false;
    t.keys = image + keysAt;
    walked += u64(t.keyNum) * nMotion::getKeySize(t.format);
    return walked <= kWalkBudget * size;
  }

  // The format is checked before it selects a key size. For the formats below CURVE_FLOAT, keys
  // stays unset even when the record gives an offset.
  bool curve(const u8* r, nMotion::Curve& c) {
    c.format = r[kCurveFormatAt];
    c.base = kxReadF32(r + kCurveBaseAt);
    c.scale = kxReadF32(r + kCurveScaleAt);
    if (c.format >= nMotion::CURVE_FORMAT_COUNT) return false;
    const u64 keysAt = kxRead64(r + kCurveKeysAt);
    if (c.format < nMotion::CURVE_FLOAT) {
      // Formats 0-2 read no keys; an offset given must still be inside.
      return !keysAt || keysAt < size;
    }
    if (!keysAt || keysAt >= size) return false;
    c.keyNum = nMotion::measureCurve(c.format, image + keysAt, size - keysAt);
    if (!c.keyNum) return false;
    c.keys = image + keysAt;
    walked += u64(c.keyNum) * nMotion::getCurveKeySize(c.format);
    return walked <= kWalkBudget * size;
  }
};

}  // namespace

rCameraList::rCameraList() { addAttr(ATTR_SAVABLE | ATTR_NATIVE); }

rCameraList::~rCameraList() { clear(); }

void rCameraList::clear() {
  kxClassBlockFree(DTI, mpImage);
  kxClassBlockFree(DTI, mpTables);
  mpImage = nullptr;
  mpTables = nullptr;
  mpSlots = nullptr;
  mImageSize = 0;
  mCutNum = 0;
}

const rCameraList::Cut* rCameraList::getCut(u32 no) const { return mpSlots && no < mCutNum ? mpSlots[no] : nullptr; }

KxVector4 rCameraList::evalCutPosition(const Cut& cut, f32 frame) {
  // The cursor lives only for this call, so frames may be asked for in any order and the cut stays
  // unchanged.
  nMotion::TrackCursor c;
  nMotion::initTrack(&c, &cut.eye);
  return nMotion::evalTrack(&c, frame);
}

KxVector4 rCameraList::evalCutTarget(const Cut& cut, f32 frame) {
  nMotion::TrackCursor c;
  nMotion::initTrack(&c, &cut.target);
  return nMotion::evalTrack(&c, frame);
}

bool rCameraList::load(KxStream* stream) {
  if (!stream || !stream->isReadable()) return false;
  clear();
  mpImage = readImage(stream, DTI.getAllocator(), &mImageSize);
  // A wrong magic or version, a short read or a bad record: nothing stays.
  if (!mpImage || !resolve()) {
    clear();
    return false;
  }
  // Counted only after a full success. clear() does not reset it, so it keeps growing over
  // reloads.
  ++mLoadCount;
  return true;
}

bool rCameraList::resolve() {
  const u8* b = mpImage;
  const u64 size = mImageSize;
  if (size < HEADER_SIZE || kxRead32(b) != MAGIC || kxRead16(b + kVersionAt) != VERSION) return false;
  const u32 slots = kxRead16(b + kCountAt);
  if (!kxInside(HEADER_SIZE, u64(slots) * 8, size)) return false;

  // Distinct cut records by offset: (offset, slot), sorted.
  std::vector<std::pair<u64, u32>> used;
  used.reserve(slots);
  for (u32 i = 0; i < slots; ++i) {
    const u64 offset = kxRead64(b + HEADER_SIZE + u64(i) * 8);
    // Offset 0 marks an empty slot; its table entry stays null.
    if (!offset) continue;
    if (!kxInside(offset, CUT_SIZE, size)) return false;
    used.emplace_back(offset, i);
  }
  // Sorting brings slots that share a record together. Offsets 64, 280, 64 become (64,0), (64,2),
  // (280,1): two cuts, with slots 0 and 2 sharing the first.
  std::sort(used.begin(), used.end());
  u32 cutNum = 0;
  for (size_t i = 0; i < used.size(); ++i)
    if (i == 0 || used[i].first != used[i - 1].first) ++cutNum;

  // The slot pointers are padded to 16 bytes so the cuts behind them start aligned: three 8-byte
  // pointers take 24 bytes, rounded up to 32.
  const u64 slotBytes = (u64(slots) * sizeof(Cut*) + 15) & ~u64(15);
  const u64 bytes = slotBytes + u64(cutNum) * sizeof(Cut);
  void* block = kxClassBlockAlloc(DTI, bytes);
  if (bytes && !block) return false;
  // Stored before the records are parsed, so that clear() can free the block if one of them is
  // bad.
  mpTables = block;
  auto** slotTable = reinterpret_cast<const Cut**>(block);
  Cut* cuts = reinterpret_cast<Cut*>(static_cast<u8*>(block) + slotBytes);
  for (u32 i = 0; i < slots; ++i) slotTable[i] = nullptr;
  for (u32 i = 0; i < cutNum; ++i) new (&cuts[i]) Cut;

  Walk walk{b, size};
  Cut* cut = nullptr;
  for (size_t i = 0; i < used.size(); ++i) {
    if (i == 0 || used[i].first != used[i - 1].first) {
      // Moves on only at a new offset; slots with the same offset reuse the current cut.
      cut = cut ? cut + 1 : cuts;
      const u8* r = b + used[i].first;
      cut->nearPlane = s32(kxRead32(r + kNearAt));
      cut->farPlane = s32(kxRead32(r + kFarAt));
      for (u32 k = 0; k < 4; ++k) {
        cut->panLimit[k] = kxRead16(r + kPanAt + 2 * k);
        cut->fade[k] = kxRead16(r + kFadeAt + 2 * k);
      }
      cut->frameNum = kxRead32(r + kFramesAt);
      cut->fovType = kxRead32(r + kFovTypeAt);
      if (!walk.track(r + kEyeAt, cut->frameNum, cut->eye) || !walk.track(r + kTargetAt, cut->frameNum, cut->target) ||
          !walk.track(r + kRotationAt, cut->frameNum, cut->rotation) || !walk.curve(r + kFovAt, cut->fov))
        return false;
    }
    slotTable[used[i].second] = cut;
  }
  // Published last: until every record has passed, getCut() finds no table and returns null.
  mpSlots = slotTable;
  mCutNum = slots;
  return true;
}
