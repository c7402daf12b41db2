/*
 * Keeps a set of distance curves as one block of memory holding the file's image, and turns a
 * distance into a volume or send factor. Loading checks the whole image before it replaces the
 * current one, then rewrites the curve offsets in place as pointers. Queries go from an entry to
 * its volume or send curve index, then to the curve, and interpolate over distance divided by
 * range. They rely on the checks made at load and do not repeat them.
 */
#include "engine/sound/rSoundCurveSet.h"

#include <cmath>
#include <cstring>

#include "engine/core/KxAllocator.h"
#include "engine/core/KxBytes.h"
#include "engine/core/KxStream.h"
#include "engine/core/KxStreamWriter.h"
#include "engine/sound/SoundBlock.h"

KX_DEFINE_DTI(rSoundCurveSet, cResource, 0);

static_assert(sizeof(void*) == 8, "offsets become references in their own 8 bytes");

rSoundCurveSet::rSoundCurveSet() { addAttr(ATTR_SAVABLE); }

rSoundCurveSet::~rSoundCurveSet() { freeImage(); }

// The entry and curve tables point into the image, so they are cleared with it and not freed
// themselves.
void rSoundCurveSet::freeImage() {
  kxSoundFree(rSoundCurveSet::DTI, mpImage);
  mpImage = nullptr;
  mEntryNum = mCurveNum = 0;
  mpEntries = nullptr;
  mppCurves = nullptr;
}

bool rSoundCurveSet::load(KxStream* stream) {
  if (!stream) return false;
  const u32 size = stream->getSize();
  if (size < HEADER_SIZE) return false;
  u8* image = static_cast<u8*>(kxSoundAlloc(rSoundCurveSet::DTI, size));
  if (!image) return false;
  // Frees only the new image; the members are untouched until every check has passed, so a failed
  // load keeps the previous curves.
  auto fail = [image] {
    kxSoundFree(rSoundCurveSet::DTI, image);
    return false;
  };
  if (stream->read(image, size) != size) return fail();
  if (kxRead32(image) != MAGIC || kxRead32(image + 4) != VERSION) return fail();
  const u32 entries = kxRead32(image + 8), curves = kxRead32(image + 12);
  // In u64, so that large counts cannot wrap round and pass the size test below.
  const u64 tableAt = HEADER_SIZE + u64(entries) * sizeof(Entry);
  const u64 curvesAt = tableAt + u64(curves) * 8;
  if (curvesAt > size) return fail();
  const auto* entry = reinterpret_cast<const Entry*>(image + HEADER_SIZE);
  // factor() indexes the curve table without a bounds check, so each index must be in range here
  // unless its NO_CURVE bit is set.
  for (u32 i = 0; i < entries; ++i)
    for (u16 index : {entry[i].volumeCurve, entry[i].sendCurve})
      if (!(index & NO_CURVE) && index >= curves) return fail();
  // Curves lie after the tables, on float boundaries, whole inside the file.
  for (u32 i = 0; i < curves; ++i) {
    const u64 at = kxRead64(image + tableAt + u64(i) * 8);
    // Keeping curves behind the tables matters because the offset table is overwritten below. The
    // fixed part must lie inside the file before its point count can be read.
    if (at < curvesAt || at % 4 || !kxInside(at, sizeof(Curve), size)) return fail();
    const u32 points = kxRead32(image + at);
    if (!kxInside(at + sizeof(Curve), u64(points) * sizeof(Point), size)) return fail();
    // Levels and distances are numbers: NaN or an infinity is a broken file.
    if (!allFinite(image + at + 4, 3 + u64(points) * 2)) return fail();
  }
  freeImage();
  mpImage = image;
  mEntryNum = entries;
  mCurveNum = curves;
  mpEntries = reinterpret_cast<Entry*>(image + HEADER_SIZE);
  mppCurves = reinterpret_cast<Curve**>(image + tableAt);
  // Each slot is read as an offset, then overwritten with the pointer, so this can run only once
  // on an image. Two slots may hold the same offset and then share a curve.
  for (u32 i = 0; i < curves; ++i) {
    Curve* curve = reinterpret_cast<Curve*>(image + kxRead64(image + tableAt + u64(i) * 8));
    std::memcpy(&mppCurves[i], &curve, sizeof curve);
  }
  return true;
}

bool rSoundCurveSet::save(KxStream* stream) {
  if (!stream || !stream->isWritable()) return false;
  KxStreamWriter w(stream, 4096, mCurveNum + 16);
  w.writeU32(MAGIC);
  w.writeU32(VERSION);
  w.writeU32(mEntryNum);
  w.writeU32(mCurveNum);
  for (u32 i = 0; i < mEntryNum; ++i) {
    w.writeU16(mpEntries[i].reserved0);
    w.writeU16(mpEntries[i].volumeCurve);
    w.writeU16(mpEntries[i].sendCurve);
    w.writeU16(mpEntries[i].reserved1);
  }
  // The table is written as links first; each is tied to its curve's place by defineLink() below.
  for (u32 i = 0; i < mCurveNum; ++i) w.writeLink(mppCurves[i]);
  for (u32 i = 0; i < mCurveNum; ++i) {
    const Curve* c = mppCurves[i];
    bool written = false;
    // A curve shared by several slots is written once, at its first slot, and the other links lead
    // to it.
    for (u32 j = 0; j < i && !written; ++j) written = mppCurves[j] == c;
    if (written) continue;
    w.defineLink(c);
    w.writeU32(c->pointNum);
    w.writeF32(c->range);
    w.writeF32(c->startValue);
    w.writeF32(c->endValue);
    for (u32 p = 0; p < c->pointNum; ++p) {
      w.writeF32(c->getPoints()[p].x);
      w.writeF32(c->getPoints()[p].value);
    }
  }
  w.flush();
  return !w.isFailed();
}

// Finds the stretch around t, with the start value at 0 and the end value at 1 as outer ends. The
// scan stops at the first point beyond t, so points are expected in ascending x. With points
// (0.25, 0.8) and (0.5, 0.4), t = 0.375 lies halfway between them and gives 0.6; with end value 0,
// t = 0.75 gives 0.2.
f32 rSoundCurveSet::interpolate(const Point* points, u32 count, f32 t, f32 startValue, f32 endValue) {
  f32 x0 = 0.0f, v0 = startValue, x1 = 1.0f, v1 = endValue;
  for (u32 i = 0; i < count; ++i) {
    if (points[i].x > t) {
      x1 = points[i].x;
      v1 = points[i].value;
      break;
    }
    x0 = points[i].x;
    v0 = points[i].value;
  }
  // Points at one place make a step, not a division by zero.
  if (!(x1 > x0)) return v1;
  // Weighted so that two finite values never give NaN, however far apart.
  const f32 f = (t - x0) / (x1 - x0);
  return v0 * (1.0f - f) + v1 * f;
}

bool rSoundCurveSet::allFinite(const u8* p, u64 count) {
  for (u64 i = 0; i < count; ++i)
    if (!std::isfinite(kxReadF32(p + i * 4))) return false;
  return true;
}

// The end test comes before the division, so the range is above 0 there and t stays below 1. At
// distance 5 a range of 20 gives t = 0.25.
f32 rSoundCurveSet::evaluate(const Curve* curve, f32 distance) {
  if (!curve) return 1.0f;
  // A range of 0 or less has reached its end everywhere.
  if (distance >= curve->range || curve->range <= 0.0f) return curve->endValue;
  return interpolate(curve->getPoints(), curve->pointNum, distance / curve->range, curve->startValue,
                     curve->endValue);
}

// Without an image, for an unknown entry or an entry with no such curve the factor is 1, which
// leaves a level multiplied by it as it was.
f32 rSoundCurveSet::factor(u32 entry, bool send, f32 distance) const {
  if (!mpImage || entry >= mEntryNum) return 1.0f;
  const u16 index = send ? mpEntries[entry].sendCurve : mpEntries[entry].volumeCurve;
  if (index & NO_CURVE) return 1.0f;
  return evaluate(mppCurves[index], distance);
}

f32 rSoundCurveSet::getVolumeFactor(u32 entry, f32 distance) const { return factor(entry, false, distance); }

f32 rSoundCurveSet::getSendFactor(u32 entry, f32 distance) const { return factor(entry, true, distance); }
