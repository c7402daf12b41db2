// The child units of a 3D effect: the nesting limit and the move line a
// child goes to.
#include "engine/effect/sEffect.h"
#include "engine/effect/uEffect.h"
#include "engine/framework/sUnit.h"

bool uEffect::checkChildLevel(const uEffect* unit) {
  const sEffect* effects = sEffect::get();
  return unit && effects && unit->mUnitLevel < effects->getChildUnitLevel();
}

void uEffect::setChildLevel(uEffect* child, const uEffect* spawner) {
  if (child && spawner) child->mUnitLevel = u8(spawner->mUnitLevel + 1);
}

uEffect* uEffect::addChildUnit() {
  sUnit* units = sUnit::get();
  if (!units) return nullptr;
  uEffect* child = createChildEffect();
  if (!child) return nullptr;
  // The line after this one, but never past the last: a child there would be refused.
  const u32 lines = units->getLineCount() ? units->getLineCount() : sUnit::MOVE_LINE_MAX;
  const u32 line = getMoveLine() + 1 < lines ? getMoveLine() + 1 : lines - 1;
  if (!units->addUnitLike(line, child, this)) {
    delete child;
    return nullptr;
  }
  return child;
}
