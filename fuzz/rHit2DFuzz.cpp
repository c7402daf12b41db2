// Any bytes given to the point-out region reader ("h2d") load or fail
// cleanly. A refused file leaves the resource's values as they were; a loaded
// one keeps its count and every accessor inside the 16 regions, saves and
// loads again to the same values and loads on the resource manager's road.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/core/KxStream.h"
#include "engine/core/sResource.h"
#include "game/investigation/rHit2D.h"

namespace {

void checkAt(bool ok, int line) {
  if (ok) return;
  std::fprintf(stderr, "rHit2DFuzz: the check at line %d failed\n", line);
  std::abort();
}
#define check(ok) checkAt((ok), __LINE__)

bool loadBytes(rHit2D& r, const void* data, size_t size) {
  KxMemoryStream in(const_cast<void*>(data), u32(size), KxMemoryStream::READABLE);
  return r.load(&in);
}

std::string saved(rHit2D& r) {
  KxMemoryStream out;
  check(r.save(&out));
  return std::string(static_cast<const char*>(out.getBuffer()), out.getPosition());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size) {
  if (size > (16u << 20)) return 0;
  static sResource* resources = new sResource();

  rHit2D r;
  r.mFlagType = 2, r.mRegionNum = 1, r.mRegion[0].mHitFlag = 5;
  const std::string before = saved(r);
  if (!loadBytes(r, data, size)) {
    check(saved(r) == before);
    return 0;
  }
  check(r.getRegionNum() <= rHit2D::REGION_MAX);
  for (u32 i = 0; i <= rHit2D::REGION_MAX; ++i) check((r.getRect(i) != nullptr) == (i < rHit2D::REGION_MAX));
  check(r.getHitFlag(rHit2D::REGION_MAX) == -1);

  const std::string once = saved(r);
  rHit2D again;
  check(loadBytes(again, once.data(), once.size()));
  check(saved(again) == once);

  KxMemoryStream in(const_cast<u8*>(data), u32(size), KxMemoryStream::READABLE);
  cResource* held = resources->loadFromStream(&in, &rHit2D::DTI, "fuzz\\h2d", 0);
  check(held && held->isLoaded());
  held->release();
  check(resources->getResourceCount() == 0);
  return 0;
}
