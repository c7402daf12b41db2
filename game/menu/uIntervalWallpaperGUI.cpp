/*
 * Loads the interval layout and picks its picture by scenario number.
 */
#include "game/menu/uIntervalWallpaperGUI.h"

#include "game/script/sScenario.h"

KX_DEFINE_DTI(uIntervalWallpaperGUI, uAppGUI, 0);

namespace {

// The ids skip 1000001 and 1000002, hence a table: scenario 1 gives 1000003.
constexpr u32 kPictures[6] = {1000000, 1000003, 1000004, 1000005, 1000006, 1000007};

}  // namespace

u32 uIntervalWallpaperGUI::getPictureSequence(s64 scenarioNo) {
  return scenarioNo >= 0 && scenarioNo < 6 ? kPictures[scenarioNo] : kPictures[0];
}

void uIntervalWallpaperGUI::setup() {
  uAppGUI::setup();
  // Comes before the getInstance calls, which look up parts of this layout.
  loadGUI(LAYOUT_PATH, true);
  setShown(false);  // the caller shows it
  if (auto* pass = kxCast<cGUIInstNull>(getInstance(u32(PASS_INSTANCE)))) pass->setDrawPass(DRAW_PASS);
  setPriority(PRIORITY);
  const sScenario* scenario = sScenario::get();
  // Without a scenario object the picture is scenario 0's.
  const s64 scenarioNo = scenario ? s64(scenario->mScenarioNo) : 0;
  if (auto* picture = kxCast<cGUIInstAnimation>(getInstance(u32(PICTURE_INSTANCE))))
    picture->setSequenceId(s32(getPictureSequence(scenarioNo)));
}
