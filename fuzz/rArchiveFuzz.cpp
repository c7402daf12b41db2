// Any bytes given to the archive reader load or fail cleanly: no crash, no
// overread, no hang, no leak, and nothing of a failed archive left in the
// resource manager. The first byte picks the reader: bit 0 set gives a stream
// that reports itself asynchronous, so the batch and its decode thread read it.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/core/rArchive.h"
#include "engine/core/sResource.h"
#include "tests/support/KxTestResource.h"

namespace {

class FuzzStream : public KxStream {
 public:
  FuzzStream(const u8* data, u32 size, bool async) : mpData(data), mSize(size), mAsync(async) {}
  bool isReadable() const override { return true; }
  bool isSeekable() const override { return true; }
  bool isAsync() const override { return mAsync; }
  u32 getPosition() const override { return mPosition; }
  u32 getSize() const override { return mSize; }
  u32 read(void* buffer, u32 size) override {
    const u32 n = std::min(size, mSize - mPosition);
    if (n) std::memcpy(buffer, mpData + mPosition, n);
    mPosition += n;
    return n;
  }
  u32 readAsync(void* buffer, u32 size) override { return read(buffer, size); }
  u32 seek(s32 offset, u32 origin) override {
    const s64 base = origin == ORIGIN_BEGIN ? 0 : origin == ORIGIN_CURRENT ? s64(mPosition) : s64(mSize);
    const s64 target = origin == ORIGIN_END ? base - offset : base + offset;
    mPosition = u32(std::clamp<s64>(target, 0, mSize));
    return mPosition;
  }

 private:
  const u8* mpData;
  u32 mSize;
  bool mAsync;
  u32 mPosition = 0;
};

s32 fuzzKey(char* key, rArchive*) {
  std::strcpy(key, "fuzz key");
  return 1;
}

// One manager for the whole run, made after the shared start-up.
sResource* manager() {
  static sResource* const m = [] {
    rArchive::setKeyCallback(&fuzzKey);
    return new sResource();
  }();
  return m;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size) {
  if (size < 1 || size > (64u << 20)) return 0;
  sResource* const gManager = manager();
  FuzzStream stream(data + 1, u32(size - 1), data[0] & 1);
  if (cResource* r = gManager->loadFromStream(&stream, &rArchive::DTI, "fuzz", data[0] >> 5)) {
    auto* a = static_cast<rArchive*>(r);
    for (u32 i = 0; i < a->getResourceNum(); ++i)
      if (cResource* m = a->getResource(i))
        if (!m->isLoaded()) std::abort();  // a member of a loaded archive is loaded
    r->release();
  }
  if (gManager->getResourceCount() != 0) std::abort();  // nothing may be left behind
  return 0;
}
