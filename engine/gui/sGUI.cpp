#include "engine/gui/sGUI.h"

#include <cstring>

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
