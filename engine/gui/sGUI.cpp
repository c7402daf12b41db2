#include "engine/gui/sGUI.h"

KX_DEFINE_DTI(sGUI, cSystem, 0);

std::atomic<sGUI*> sGUI::spInstance{nullptr};

sGUI::sGUI() : sGUI(Setup{}) {}

sGUI::sGUI(const Setup& setup) : mSetup(setup) { spInstance.store(this, std::memory_order_release); }

sGUI::~sGUI() {
  sGUI* self = this;
  spInstance.compare_exchange_strong(self, nullptr);
}
