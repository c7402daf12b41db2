#include "tests/support/KxTestResource.h"

#include <algorithm>

#include "engine/core/KxStream.h"

KX_DEFINE_DTI(rTestBlob, cResource, 0);
KX_DEFINE_DTI(rTestNativeBlob, rTestBlob, 0);
KX_DEFINE_DTI(rTestMadeBlob, rTestBlob, 0);

std::atomic<u32> rTestBlob::sLoads{0};
std::atomic<u32> rTestBlob::sRestores{0};
std::atomic<u32> rTestBlob::sDestroyed{0};
std::atomic<void (*)(rTestBlob*)> rTestBlob::sLoadHook{nullptr};

rTestBlob::rTestBlob() {}

rTestBlob::~rTestBlob() { sDestroyed.fetch_add(1, std::memory_order_acq_rel); }

void rTestBlob::resetCounters() {
  sLoads = 0;
  sRestores = 0;
  sDestroyed = 0;
  sLoadHook = nullptr;
}

bool rTestBlob::readAll(KxStream* stream) {
  const u32 size = stream->getSize();
  if (size > (64u << 20)) return false;  // test blobs are small; a stated size beyond is bad data
  std::string data(size, '\0');
  // Uneven pieces, so that streams are read across their block edges.
  for (u32 at = 0; at < size;) {
    const u32 n = stream->read(data.data() + at, std::min<u32>(size - at, 3000));
    if (n == 0) return false;
    at += n;
  }
  mData.swap(data);
  return true;
}

bool rTestBlob::load(KxStream* stream) {
  sLoads.fetch_add(1, std::memory_order_acq_rel);
  if (auto hook = sLoadHook.load(std::memory_order_acquire)) hook(this);
  return readAll(stream) && mData.compare(0, 4, "FAIL") != 0;
}

bool rTestBlob::postLoad() { return mData.compare(0, 8, "POSTFAIL") != 0; }

bool rTestBlob::unload() {
  if (getState() & STATE_UNLOADED) return false;
  mData.clear();
  addState(STATE_UNLOADED);
  return true;
}

bool rTestBlob::restore(KxStream* stream) {
  if (!(getState() & STATE_UNLOADED) || !readAll(stream)) return false;
  sRestores.fetch_add(1, std::memory_order_acq_rel);
  removeState(STATE_UNLOADED);
  return true;
}

bool rTestBlob::create() {
  mData = "made";
  return true;
}

bool rTestBlob::save(KxStream* stream) {
  return stream->write(mData.data(), u32(mData.size())) == mData.size();
}

rTestNativeBlob::rTestNativeBlob() { addAttr(ATTR_NATIVE); }

rTestMadeBlob::rTestMadeBlob() { addAttr(ATTR_CREATABLE | ATTR_SAVABLE); }
