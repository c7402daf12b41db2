#include "engine/collision/sCollision.h"
#include "engine/core/KxSingleton.h"

KX_DEFINE_DTI(sCollision, cSystem, 0);

std::atomic<sCollision*> sCollision::spInstance{nullptr};

sCollision::sCollision(u32 mode, void* setup) : mMode(mode) {
  (void)setup;
  spInstance.store(this, std::memory_order_release);
}

sCollision::~sCollision() {
  kxReleaseInstance(spInstance, this);
}

s32 sCollision::addSbc(const void* source, u32 partNum) {
  auto sbc = std::make_unique<cSbc>();
  sbc->mpSource = source;
  sbc->mParts.resize(partNum);
  mSbc.push_back(std::move(sbc));
  return s32(mSbc.size() - 1);
}

void sCollision::removeSbc(s32 handle) {
  if (handle >= 0 && u32(handle) < mSbc.size()) mSbc[u32(handle)].reset();
}

sCollision::cSbc* sCollision::getSbc(s32 handle) const {
  return handle >= 0 && u32(handle) < mSbc.size() ? mSbc[u32(handle)].get() : nullptr;
}

s32 sCollision::findSbc(const void* source) const {
  if (!source) return -1;
  for (u32 i = 0; i < mSbc.size(); ++i)
    if (mSbc[i] && mSbc[i]->mpSource == source) return s32(i);
  return -1;
}
