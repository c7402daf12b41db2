// Any bytes given to the null-point reader load or fail cleanly: a loaded
// file holds every record it counts and saves to a file that loads again the
// same.
#include <cstdlib>
#include <cstring>

#include "engine/core/KxStream.h"
#include "engine/effect/rVertices.h"

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size) {
  if (size > (16u << 20)) return 0;
  KxMemoryStream in(const_cast<u8*>(data), u32(size), KxMemoryStream::READABLE);
  rNulls n;
  if (!n.load(&in)) {
    if (n.getNullsCount()) std::abort();
    return 0;
  }
  u32 sum = 0;
  for (u32 i = 0; i < n.getNullsCount(); ++i) sum += n.getRecord(i)[nNulls::RECORD_SIZE - 1];
  if (n.getRecord(n.getNullsCount())) std::abort();
  (void)sum;
  KxMemoryStream out(0, KxMemoryStream::OWNED, nullptr);
  if (!n.save(&out)) std::abort();
  KxMemoryStream again(out.getBuffer(), out.getPosition(), KxMemoryStream::READABLE);
  rNulls m;
  if (!m.load(&again) || m.getNullsCount() != n.getNullsCount() || m.getType() != n.getType()) std::abort();
  for (u32 i = 0; i < n.getNullsCount(); ++i)
    if (std::memcmp(m.getRecord(i), n.getRecord(i), nNulls::RECORD_SIZE) != 0) std::abort();
  return 0;
}
