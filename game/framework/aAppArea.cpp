#include "game/framework/aAppArea.h"

#include "game/framework/sAppUnit.h"

KX_DEFINE_DTI(aAppArea, cArea, KX_DTI_ABSTRACT);

void aAppArea::end() {
  sUnit* units = sUnit::get();
  if (!units) return;
  constexpr u64 kStatic = 1ull << sAppUnit::GROUP_STATIC;
  for (u32 line = 0; line < units->getLineCount(); ++line)
    for (cUnit* u = units->getMoveLine(line)->getHead(); u; u = u->getNext())
      if (!(u->getUnitGroup() & kStatic)) u->kill();
}
