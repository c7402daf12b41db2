// Any bytes given to the chain reader ("chn") load or fail cleanly: no crash,
// no overread, no allocation the file cannot fill. A refused file keeps no
// payload, even in a resource that held one; a loaded one holds exactly the
// bytes after its header, which are read through. Each input is also loaded
// on the resource manager's road and released.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/constraint/nConstraintFile.h"
#include "engine/constraint/rChain.h"
#include "engine/core/KxStream.h"
#include "engine/core/sResource.h"
#include "tools/builders/ChainBuilder.h"

namespace {

void checkAt(bool ok, int line) {
  if (ok) return;
  std::fprintf(stderr, "rChainFuzz: the check at line %d failed\n", line);
  std::abort();
}
#define check(ok) checkAt((ok), __LINE__)

bool loadBytes(rChain& r, const void* data, size_t size) {
  KxMemoryStream in(const_cast<void*>(data), u32(size), KxMemoryStream::READABLE);
  return r.load(&in);
}

void use(const rChain& r, const u8* data, size_t size) {
  const u32 n = r.getPayloadSize();
  check(u64(n) + nConstraintFile::CHAIN_HEADER_SIZE <= size);
  check((n == 0) == (r.getPayload() == nullptr));
  if (n) check(std::memcmp(r.getPayload(), data + nConstraintFile::CHAIN_HEADER_SIZE, n) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size) {
  if (size > (16u << 20)) return 0;
  static sResource* resources = new sResource();
  static const std::vector<u8> good = kxtest::ChainBuilder::chn(std::vector<u8>(40, 7)).build();

  rChain r;
  check(loadBytes(r, good.data(), good.size()));
  if (loadBytes(r, data, size)) {
    use(r, data, size);
  } else {
    check(r.getPayload() == nullptr);
  }

  KxMemoryStream in(const_cast<u8*>(data), u32(size), KxMemoryStream::READABLE);
  if (cResource* held = resources->loadFromStream(&in, &rChain::DTI, "fuzz\\chain", 0)) {
    check(held->isLoaded());
    use(*static_cast<rChain*>(held), data, size);
    held->release();
  }
  check(resources->getResourceCount() == 0);
  return 0;
}
