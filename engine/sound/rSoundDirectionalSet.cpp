/*
 * Loads a directional set into one memory block, turns the offsets inside it into pointers,
 * answers level queries from it and writes it back with links in place of the pointers. load works
 * on a local image and map until every check has passed and then swaps them for the members, so a
 * failed read leaves the old set usable. evaluate goes through findEntry to a shape and leaves the
 * walk over its points to rSoundCurveSet. Entries, shapes and points lie inside mpImage, so
 * pointers handed out end with the next successful load.
 */
#include "engine/sound/rSoundDirectionalSet.h"

#include <cstring>

#include "engine/core/KxAllocator.h"
#include "engine/core/KxBytes.h"
#include "engine/core/KxStream.h"
#include "engine/core/KxStreamWriter.h"
#include "engine/sound/SoundBlock.h"

KX_DEFINE_DTI(rSoundDirectionalSet, cResource, 0);

namespace {

// Four 4-byte fields precede pPoints in Shape and two precede pShape in Entry; a change to either
// struct must change these offsets too.
constexpr u32 kShapePointsAt = 16;  // the points' offset within a shape record
constexpr u32 kEntryShapeAt = 8;    // the shape's offset within an entry

template <class T>
void storePointer(void* field, T* pointer) {
  // Copies the pointer itself, not its target, over the eight bytes that held the offset.
  std::memcpy(field, &pointer, sizeof pointer);
}

}  // namespace

rSoundDirectionalSet::rSoundDirectionalSet() { addAttr(ATTR_SAVABLE); }

rSoundDirectionalSet::~rSoundDirectionalSet() { freeAll(); }

void rSoundDirectionalSet::freeAll() {
  kxSoundFree(rSoundDirectionalSet::DTI, mpImage);
  kxSoundFree(rSoundDirectionalSet::DTI, mpIdMap);
  mpImage = nullptr;
  mpIdMap = nullptr;
  mIdMapNum = 0;
  mEntryNum = mShapeNum = 0;
  mpEntries = nullptr;
  mpShapes = nullptr;
}

bool rSoundDirectionalSet::load(KxStream* stream) {
  if (!stream) return false;
  const u32 size = stream->getSize();
  // The magic, version and both counts are read from the first 16 bytes, so a shorter file is
  // refused before anything is allocated.
  if (size < HEADER_SIZE) return false;
  u8* image = static_cast<u8*>(kxSoundAlloc(rSoundDirectionalSet::DTI, size));
  if (!image) return false;
  u16* map = nullptr;
  auto fail = [&] {
    kxSoundFree(rSoundDirectionalSet::DTI, image);
    kxSoundFree(rSoundDirectionalSet::DTI, map);
    return false;
  };
  if (stream->read(image, size) != size) return fail();
  if (kxRead32(image) != MAGIC || kxRead32(image + 4) != VERSION) return fail();
  const u32 entries = kxRead32(image + 8), shapes = kxRead32(image + 12);
  // Entry indices live in 16-bit map slots, 0xFFFF meaning none.
  if (entries >= NO_ENTRY) return fail();
  // The sums are 64-bit because a shape count near the 32-bit limit times 24 would wrap and pass
  // the size check. With 2 entries and 3 shapes, the shapes start at 16 + 32 = 48 and the points
  // at 48 + 72 = 120.
  const u64 shapesAt = HEADER_SIZE + u64(entries) * sizeof(Entry);
  const u64 pointsAt = shapesAt + u64(shapes) * sizeof(Shape);
  if (pointsAt > size) return fail();
  // An entry names one record of the shape table; a shape's points lie after
  // the tables, on float boundaries, whole inside the file.
  for (u32 i = 0; i < entries; ++i) {
    const u64 at = kxRead64(image + HEADER_SIZE + u64(i) * sizeof(Entry) + kEntryShapeAt);
    // In a file with 2 entries and 3 shapes, an entry may hold 48, 72, 96 or NONE; 60 lies in the
    // table but not on a record's start.
    if (at != NONE && (at < shapesAt || at >= pointsAt || (at - shapesAt) % sizeof(Shape))) return fail();
  }
  for (u32 i = 0; i < shapes; ++i) {
    const u8* shape = image + shapesAt + u64(i) * sizeof(Shape);
    const u32 points = kxRead32(shape);
    const u64 at = kxRead64(shape + kShapePointsAt);
    // Gains and angles are numbers: NaN or an infinity is a broken file.
    if (!rSoundCurveSet::allFinite(shape + 4, 2)) return fail();
    if (at == NONE) {
      // A shape may do without points, but then its count has to be 0 as well.
      if (points) return fail();
      continue;
    }
    // The bounds must be settled before the next check reads two floats for each point.
    if (at < pointsAt || at % 4 || !kxInside(at, u64(points) * sizeof(Point), size)) return fail();
    if (!rSoundCurveSet::allFinite(image + at, u64(points) * 2)) return fail();
  }
  auto idOf = [&](u32 i) { return kxRead32(image + HEADER_SIZE + u64(i) * sizeof(Entry)); };
  const u32 slots = kxSoundIdSlots(entries, NO_ENTRY, idOf);
  // With no slots the map stays null, and findEntry scans the entries instead.
  if (slots) {
    map = static_cast<u16*>(kxSoundAlloc(rSoundDirectionalSet::DTI, u64(slots) * sizeof(u16)));
    if (!map) return fail();
    kxSoundFillIdMap(map, slots, entries, NO_ENTRY, idOf);
  }
  // Nothing below can fail, so the old set is given up here and not earlier.
  freeAll();
  mpImage = image;
  mpIdMap = map;
  mIdMapNum = slots;
  mEntryNum = entries;
  mShapeNum = shapes;
  mpEntries = reinterpret_cast<Entry*>(image + HEADER_SIZE);
  mpShapes = reinterpret_cast<Shape*>(image + shapesAt);
  for (u32 i = 0; i < entries; ++i) {
    u8* field = image + HEADER_SIZE + u64(i) * sizeof(Entry) + kEntryShapeAt;
    const u64 at = kxRead64(field);
    // Each field is converted exactly once, since after this it holds an address and no longer an
    // offset.
    storePointer(field, at == NONE ? nullptr : reinterpret_cast<const Shape*>(image + at));
  }
  for (u32 i = 0; i < shapes; ++i) {
    u8* field = image + shapesAt + u64(i) * sizeof(Shape) + kShapePointsAt;
    const u64 at = kxRead64(field);
    storePointer(field, at == NONE ? nullptr : reinterpret_cast<const Point*>(image + at));
  }
  return true;
}

bool rSoundDirectionalSet::save(KxStream* stream) {
  if (!stream || !stream->isWritable()) return false;
  KxStreamWriter w(stream, 4096, mEntryNum + mShapeNum + 16);
  w.writeU32(MAGIC);
  w.writeU32(VERSION);
  w.writeU32(mEntryNum);
  w.writeU32(mShapeNum);
  for (u32 i = 0; i < mEntryNum; ++i) {
    w.writeU32(mpEntries[i].id);
    w.writeU32(mpEntries[i].reserved);
    // The link is written before its target: the shapes are defined in the next loop, and the
    // points after all the shapes.
    if (mpEntries[i].pShape)
      w.writeLink(mpEntries[i].pShape);
    else
      w.writeU64(NONE);
  }
  for (u32 i = 0; i < mShapeNum; ++i) {
    const Shape& s = mpShapes[i];
    w.defineLink(&s);
    w.writeU32(s.pointNum);
    w.writeF32(s.value0);
    w.writeF32(s.valueOpposite);
    w.writeU32(s.reserved);
    if (s.pPoints)
      w.writeLink(s.pPoints);
    else
      w.writeU64(NONE);
  }
  for (u32 i = 0; i < mShapeNum; ++i) {
    const Point* p = mpShapes[i].pPoints;
    bool written = !p;
    // Shapes may point to one shared array; the first to come up writes it and the later ones skip
    // it.
    for (u32 j = 0; j < i && !written; ++j) written = mpShapes[j].pPoints == p;
    if (written) continue;
    w.defineLink(p);
    for (u32 k = 0; k < mpShapes[i].pointNum; ++k) {
      w.writeF32(p[k].x);
      w.writeF32(p[k].value);
    }
  }
  w.flush();
  return !w.isFailed();
}

const rSoundDirectionalSet::Entry* rSoundDirectionalSet::findEntry(u32 id) const {
  if (mpIdMap) {
    if (id >= mIdMapNum || mpIdMap[id] == NO_ENTRY) return nullptr;
    return &mpEntries[mpIdMap[id]];
  }
  for (u32 i = 0; i < mEntryNum; ++i)
    if (mpEntries[i].id == id) return &mpEntries[i];
  return nullptr;
}

f32 rSoundDirectionalSet::evaluate(u32 id, f32 x) const {
  const Entry* entry = findEntry(id);
  const Shape* shape = entry ? entry->pShape : nullptr;
  if (!shape) return 1.0f;
  // Values at or past either end take the end value, so x = -0.2 counts as 0 and x = 1.3 as 1.
  if (x <= 0.0f) return shape->value0;
  if (x >= 1.0f) return shape->valueOpposite;
  return rSoundCurveSet::interpolate(shape->pPoints, shape->pPoints ? shape->pointNum : 0, x, shape->value0,
                                     shape->valueOpposite);
}
