#include "engine/gui/sGUI.h"

#include <cstring>

#include "engine/framework/sMain.h"
#include "engine/gui/rGUIIconInfo.h"

KX_DEFINE_DTI(sGUI, cSystem, 0);

std::atomic<sGUI*> sGUI::spInstance{nullptr};

sGUI::sGUI() : sGUI(Setup{}) {}

sGUI::sGUI(const Setup& setup) : mSetup(setup) { spInstance.store(this, std::memory_order_release); }

sGUI::~sGUI() {
  sGUI* self = this;
  spInstance.compare_exchange_strong(self, nullptr);
}

u32 sGUI::getIconCode(const char* name, const rGUIIconInfo* table) {
  const rGUIIconInfo::Entry* e = table && name ? table->getEntries() : nullptr;
  for (; e && e->mpName; ++e)
    if (std::strcmp(e->mpName, name) == 0) return e->mCode;
  return 0xFFFFFFFFu;
}

void sGUI::beginFrame() {
  mOrientationChanged = 0;
  const sMain* main = sMain::get();
  const u32 kind = main ? main->getDeviceOrientation() : 1;
  if (kind == mLastOrientation) return;
  mOrientationMatrix = KxMatrix::IDENTITY;
  mOrientationChanged = 1;
  mLastOrientation = kind;
  // Quarter turns from the engine's sine table, so a zero may be a tiny value.
  f32 angle;
  switch (kind) {
    case 2: angle = KX_HALF_PI; break;
    case 4: angle = KX_HALF_PI * 3.0f; break;
    case 3: angle = KX_PI; break;
    default: return;
  }
  const f32 c = kxCos(angle), s = kxSin(angle);
  mOrientationMatrix.m[0][0] = c;
  mOrientationMatrix.m[0][1] = s;
  mOrientationMatrix.m[1][0] = -s;
  mOrientationMatrix.m[1][1] = c;
}
