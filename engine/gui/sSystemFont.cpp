#include "engine/gui/sSystemFont.h"

KX_DEFINE_DTI(sSystemFont, cSystem, 0);

std::atomic<sSystemFont*> sSystemFont::spInstance{nullptr};

sSystemFont* sSystemFont::create() {
  if (sSystemFont* existing = get()) return existing;
  sSystemFont* font = new sSystemFont;
  spInstance.store(font, std::memory_order_release);
  return font;
}

void sSystemFont::destroy() { delete spInstance.exchange(nullptr, std::memory_order_acq_rel); }
