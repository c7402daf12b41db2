// Any bytes given to the chain-collision reader ("ccl") load or fail
// cleanly. A refused file keeps no records, even in a resource that held
// some; a loaded one holds count x 64 bytes, and every record is read as the
// spring chain reads its model-collision shapes: the joints looked up in a
// model's joint map, the shape type, the points, the radius and the angles.
// Each input is also loaded on the resource manager's road and released.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/constraint/nConstraintFile.h"
#include "engine/constraint/rChainCol.h"
#include "engine/core/KxStream.h"
#include "engine/core/sResource.h"
#include "tools/builders/ChainBuilder.h"

namespace {

using namespace nConstraintFile;

void checkAt(bool ok, int line) {
  if (ok) return;
  std::fprintf(stderr, "rChainColFuzz: the check at line %d failed\n", line);
  std::abort();
}
#define check(ok) checkAt((ok), __LINE__)

bool loadBytes(rChainCol& r, const void* data, size_t size) {
  KxMemoryStream in(const_cast<void*>(data), u32(size), KxMemoryStream::READABLE);
  return r.load(&in);
}

f32 readF32(const u8* p) {
  f32 v;
  std::memcpy(&v, p, 4);
  return v;
}

// What the shapes come to on a model with joints 0-7; the sum keeps the reads.
f32 use(const rChainCol& r, size_t size) {
  const u32 n = r.getRecordNum();
  check(u64(n) * CCL_RECORD_SIZE + CHAIN_HEADER_SIZE <= size);
  check(r.getPayloadSize() == n * CCL_RECORD_SIZE);
  check(r.getRecord(n) == nullptr);
  f32 sum = 0.0f;
  for (u32 i = 0; i < n; ++i) {
    const u8* e = r.getRecord(i);
    check(e != nullptr);
    const u8 type = e[CCL_TYPE_AT];
    if (type != CCL_SPHERE && type != CCL_CAPSULE && type != CCL_BOX) continue;
    const bool mapped = e[CCL_JOINT_AT] < 8 && (type != CCL_CAPSULE || e[CCL_JOINT2_AT] < 8);
    for (u32 k = 0; k < 3; ++k) {
      sum += readF32(e + CCL_POINT_AT + 4 * k) + readF32(e + CCL_POINT2_AT + 4 * k);
      if (type == CCL_BOX) sum += std::sin(readF32(e + CCL_ANGLES_AT + 4 * k));
    }
    if (type != CCL_BOX) sum += readF32(e + CCL_RADIUS_AT) * (mapped ? 1.0f : 2.0f);
  }
  return sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size) {
  if (size > (16u << 20)) return 0;
  static sResource* resources = new sResource();
  static const std::vector<u8> good = kxtest::ChainBuilder::ccl(std::vector<kxtest::CclShape>(3)).build();
  static volatile f32 sink = 0.0f;

  rChainCol r;
  check(loadBytes(r, good.data(), good.size()));
  if (loadBytes(r, data, size)) {
    sink = sink + use(r, size);
  } else {
    check(r.getPayload() == nullptr && r.getRecordNum() == 0 && r.getRecord(0) == nullptr);
  }

  KxMemoryStream in(const_cast<u8*>(data), u32(size), KxMemoryStream::READABLE);
  if (cResource* held = resources->loadFromStream(&in, &rChainCol::DTI, "fuzz\\shapes", 0)) {
    check(held->isLoaded());
    sink = sink + use(*static_cast<rChainCol*>(held), size);
    held->release();
  }
  check(resources->getResourceCount() == 0);
  return 0;
}
