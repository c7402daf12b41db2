#include "engine/model/sCamera.h"

#include "engine/framework/sMain.h"

KX_DEFINE_DTI(sCamera, cSystem, 0);

std::atomic<sCamera*> sCamera::spInstance{nullptr};

sCamera::sCamera() {
  s32 width = 0, height = 0;
  if (const sMain* main = sMain::get()) main->getScreenSize(&width, &height);
  for (u32 i = 0; i < VIEWPORT_MAX; ++i) {
    mViewport[i].mVisible = i == 0;
    mViewport[i].mRegion = KxRect(0, 0, width, height);
  }
  spInstance.store(this, std::memory_order_release);
}

sCamera::~sCamera() {
  sCamera* self = this;
  spInstance.compare_exchange_strong(self, nullptr);
}

u32 sCamera::getClearColor() const {
  return u32(mBGColor.a) << 24 | u32(mBGColor.r) << 16 | u32(mBGColor.g) << 8 | mBGColor.b;
}

void sCamera::setClearColor(u32 argb) {
  mBGColor = KxColor(u8(argb >> 16), u8(argb >> 8), u8(argb), u8(argb >> 24));
}
