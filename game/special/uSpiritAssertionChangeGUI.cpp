#include "game/special/uSpiritAssertionChangeGUI.h"

#include <cstdio>

#include "game/framework/sAppUnit.h"

KX_DEFINE_DTI(uSpiritAssertionChangeGUI, uAppGUI, 0);

bool uSpiritAssertionChangeGUI::addRow(u32 kind, const char* name, const char* newName) {
  if (mRowNum >= ROW_MAX) return false;
  Row& r = mRow[mRowNum++];
  r.kind = kind;
  std::snprintf(r.name, sizeof r.name, "%s", name ? name : "");
  std::snprintf(r.newName, sizeof r.newName, "%s", kind == ROW_CHANGED && newName ? newName : "");
  return true;
}

void uSpiritAssertionChangeGUI::move() {
  uAppGUI::move();
  mShowTime += getDeltaTime();
  if (mShowTime < SHOW_FRAMES) return;
  sAppUnit* units = sAppUnit::get();
  if (!units || units->getSlot(sAppUnit::SLOT_SpiritAssertionChangeGUI) != this) {
    kill();
    return;
  }
  units->addSpiritAssertionBacklog();
  units->deleteSpiritAssertionChangeGUI();
}
