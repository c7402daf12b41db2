// Any bytes given to the sense timing reader load or fail cleanly: a failed
// load leaves the resource as it was; a loaded one is read through every
// field as a user would walk it, and saves to a file that loads again the
// same.
#include <cstdlib>
#include <cstring>
#include <memory>

#include "engine/core/KxStream.h"
#include "game/special/rSpiritSenseTiming.h"

namespace {

bool same(const rSpiritSenseTiming& a, const rSpiritSenseTiming& b) {
  for (u32 i = 0; i < rSpiritSenseTiming::SENSE_INFO_NUM; ++i)
    for (u32 n = 0; n < cSpiritSenseInfo::NAME_NUM; ++n)
      if (!(a.mSenseInfo[i].mSenseName[n] == b.mSenseInfo[i].mSenseName[n])) return false;
  for (u32 i = 0; i < rSpiritSenseTiming::TIMING_NUM; ++i) {
    const cSpiritSenseTiming &x = a.mSenseTiming[i], &y = b.mSenseTiming[i];
    if (x.mTiming != y.mTiming || x.mSenseNo != y.mSenseNo || x.mAction != y.mAction || !(x.mComment == y.mComment))
      return false;
  }
  return true;
}

// Every text ends where its length says.
size_t walk(const rSpiritSenseTiming& r) {
  size_t total = 0;
  for (const cSpiritSenseInfo& i : r.mSenseInfo)
    for (const KxString& n : i.mSenseName) total += std::strlen(n.c_str());
  for (const cSpiritSenseTiming& t : r.mSenseTiming) {
    total += std::strlen(t.mComment.c_str());
    // A timing's sense names an info when it is in range.
    if (t.mSenseNo >= 0 && u32(t.mSenseNo) < rSpiritSenseTiming::SENSE_INFO_NUM)
      total += std::strlen(r.mSenseInfo[t.mSenseNo].mSenseName[t.mAction % cSpiritSenseInfo::NAME_NUM].c_str());
  }
  return total;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size) {
  if (size > (1u << 20)) return 0;
  KxMemoryStream in(const_cast<u8*>(data), u32(size), KxMemoryStream::READABLE);
  auto r = std::make_unique<rSpiritSenseTiming>();
  auto untouched = std::make_unique<rSpiritSenseTiming>();
  r->mSenseTiming[0].mTiming = untouched->mSenseTiming[0].mTiming = 77;
  r->mSenseInfo[0].mSenseName[0] = untouched->mSenseInfo[0].mSenseName[0] = "kept";
  if (!r->load(&in)) {
    if (!same(*r, *untouched)) std::abort();
    return 0;
  }
  volatile size_t sink = walk(*r);
  (void)sink;
  KxMemoryStream out(0, KxMemoryStream::OWNED, nullptr);
  if (!r->save(&out)) std::abort();
  KxMemoryStream again(out.getBuffer(), out.getPosition(), KxMemoryStream::READABLE);
  auto t = std::make_unique<rSpiritSenseTiming>();
  if (!t->load(&again) || !same(*r, *t)) std::abort();
  return 0;
}
