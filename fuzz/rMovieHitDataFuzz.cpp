// Any bytes given to the movie hit data reader load or fail cleanly: a
// failed load leaves the records as they were; a loaded file is asked for
// hits over a grid of frames and picture points as the modes ask (and
// points far outside the picture), and saves to a file that loads again the
// same.
#include <cstdlib>
#include <memory>

#include "engine/core/KxStream.h"
#include "game/special/rMovieHitData.h"

namespace {

bool same(const rMovieHitData& a, const rMovieHitData& b) {
  if (!(a.mPictureSize == b.mPictureSize)) return false;
  for (u32 i = 0; i < rMovieHitData::HIT_DATA_NUM; ++i) {
    const cMovieHitData &x = a.mHitData[i], &y = b.mHitData[i];
    if (x.mID != y.mID || x.mShape != y.mShape || !(x.mFrameRange == y.mFrameRange) || !(x.mRect == y.mRect))
      return false;
  }
  return true;
}

// A hit is the id of a record before the first empty one that holds it.
void check(const rMovieHitData& h, u32 frame, const KxPoint& p) {
  const s32 id = h.findHit(frame, p);
  if (id == rMovieHitData::NO_HIT) return;
  for (const cMovieHitData& d : h.mHitData) {
    if (d.isEmpty()) break;
    if (d.isInFrame(frame) && d.isHit(p)) {
      if (s32(d.mID) != id) std::abort();
      return;
    }
  }
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size) {
  if (size > (1u << 20)) return 0;
  KxMemoryStream in(const_cast<u8*>(data), u32(size), KxMemoryStream::READABLE);
  auto h = std::make_unique<rMovieHitData>();
  auto untouched = std::make_unique<rMovieHitData>();
  h->mHitData[0].mID = untouched->mHitData[0].mID = 77;
  if (!h->load(&in)) {
    if (!same(*h, *untouched)) std::abort();
    return 0;
  }
  for (u32 frame = 0; frame < 120; frame += 7)
    for (s32 y = -8; y <= 248; y += 16)
      for (s32 x = -8; x <= 408; x += 16) check(*h, frame, {x, y});
  const s32 far[] = {-2147483647 - 1, -65536, 65535, 2147483647};
  for (const cMovieHitData& d : h->mHitData) {
    if (d.isEmpty()) break;
    const u32 frame = d.mFrameRange.start;
    const KxRect& r = d.mRect;
    for (const KxPoint& p : {KxPoint{r.left, r.top}, KxPoint{r.right, r.bottom}, KxPoint{r.left, r.bottom},
                             KxPoint{s32((s64(r.left) + r.right) / 2), s32((s64(r.top) + r.bottom) / 2)}})
      check(*h, frame, p);
  }
  for (s32 x : far)
    for (s32 y : far) check(*h, 0xffffffffu, {x, y});
  KxMemoryStream out(0, KxMemoryStream::OWNED, nullptr);
  if (!h->save(&out)) std::abort();
  KxMemoryStream again(out.getBuffer(), out.getPosition(), KxMemoryStream::READABLE);
  auto t = std::make_unique<rMovieHitData>();
  if (!t->load(&again) || !same(*h, *t)) std::abort();
  return 0;
}
