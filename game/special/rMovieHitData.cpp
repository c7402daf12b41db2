#include "game/special/rMovieHitData.h"

#include <memory>

#include "engine/core/KxPropertyList.h"
#include "engine/core/KxSerializer.h"
#include "engine/core/KxStream.h"

KX_DEFINE_DTI(cMovieHitData, cAppObjResource, 0);
KX_DEFINE_DTI(rMovieHitData, cResource, 0);

namespace {

// The file read with one record more than the resource holds: a file that
// writes the extra record has more than 128 and is refused, which the
// serializer alone would let pass by dropping the surplus.
class rMovieHitDataCheck : public rMovieHitData {
  KX_DECLARE_DTI(rMovieHitDataCheck)
 public:
  static constexpr u32 MARK = 0x7ead0bad;
  rMovieHitDataCheck() {
    cMovieHitData& extra = mRead[HIT_DATA_NUM];
    extra.mID = MARK;
    extra.mShape = s32(MARK);
    extra.mFrameRange = {0xffff, 0xffff};
    extra.mRect = {s32(MARK), s32(MARK), s32(MARK), s32(MARK)};
  }
  void registerProperties(KxPropertyList* list) override {
    list->addField<KX_PROP_SIZE>("mPictureSize", this, &mPictureSize);
    list->addArray<KX_PROP_CLASS>("mHitData", this, mRead, HIT_DATA_NUM + 1);
  }
  bool isExtraUsed() const {
    const cMovieHitData& e = mRead[HIT_DATA_NUM];
    return e.mID != MARK || e.mShape != s32(MARK) || e.mFrameRange.start != 0xffff ||
           e.mFrameRange.length != 0xffff || !(e.mRect == KxRect(s32(MARK), s32(MARK), s32(MARK), s32(MARK)));
  }

  cMovieHitData mRead[HIT_DATA_NUM + 1];
};

}  // namespace

KX_DEFINE_DTI(rMovieHitDataCheck, rMovieHitData, 0);

void cMovieHitData::registerProperties(KxPropertyList* list) {
  list->addField<KX_PROP_U32>("mID", this, &mID);
  list->addField<KX_PROP_S32>("mShape", this, &mShape);
  list->addField<KX_PROP_RANGEU16>("mFrameRange", this, &mFrameRange);
  list->addField<KX_PROP_RECT>("mRect", this, &mRect);
}

bool cMovieHitData::isHit(const KxPoint& point) const {
  const KxRect& r = mRect;
  if (point.x < r.left || point.x > r.right || point.y < r.top || point.y > r.bottom) return false;
  if (mShape != SHAPE_ELLIPSE) return true;
  // Sums and spans in 64 bits: edges from a file may lie far apart.
  const s64 w = s64(r.right) - r.left, h = s64(r.bottom) - r.top;
  // A flat ellipse would scale by a division by zero; it is its rectangle.
  if (w == 0 || h == 0) return true;
  f32 dx = f32(point.x) - f32(s64(r.left) + r.right) / 2.0f;
  f32 dy = f32(point.y) - f32(s64(r.top) + r.bottom) / 2.0f;
  f32 radius;
  // Stretched to a circle along the shorter side.
  if (w <= h) {
    dx *= f32(h) / f32(w);
    radius = f32(h) / 2.0f;
  } else {
    dy *= f32(w) / f32(h);
    radius = f32(w) / 2.0f;
  }
  return !(dx * dx + dy * dy > radius * radius);
}

rMovieHitData::rMovieHitData() { addAttr(ATTR_NATIVE); }

void rMovieHitData::registerProperties(KxPropertyList* list) {
  list->addField<KX_PROP_SIZE>("mPictureSize", this, &mPictureSize);
  list->addArray<KX_PROP_CLASS>("mHitData", this, mHitData, HIT_DATA_NUM);
}

bool rMovieHitData::load(KxStream* stream) {
  if (!stream) return false;
  auto check = std::make_unique<rMovieHitDataCheck>();
  KxSerializer serializer(KxSerializer::OBJECT_MAX);
  if (!serializer.loadXfs(stream, FILE_KIND, check.get())) return false;
  if (check->isExtraUsed()) return false;
  mPictureSize = check->mPictureSize;
  for (u32 i = 0; i < HIT_DATA_NUM; ++i) {
    cMovieHitData& to = mHitData[i];
    const cMovieHitData& from = check->mRead[i];
    to.mID = from.mID;
    to.mShape = from.mShape;
    to.mFrameRange = from.mFrameRange;
    to.mRect = from.mRect;
  }
  return true;
}

bool rMovieHitData::save(KxStream* stream) {
  if (!stream || !stream->isWritable()) return false;
  KxSerializer serializer(KxSerializer::OBJECT_MAX);
  // Written as the class itself, so that a subclass's file reads as one.
  return serializer.saveXfs(stream, FILE_KIND, this, KxSerializer::MODE_NORMAL, &rMovieHitData::DTI);
}

s32 rMovieHitData::findHit(u32 frame, const KxPoint& point) const {
  for (const cMovieHitData& h : mHitData) {
    if (h.isEmpty()) break;
    if (h.isInFrame(frame) && h.isHit(point)) return s32(h.mID);
  }
  return NO_HIT;
}
