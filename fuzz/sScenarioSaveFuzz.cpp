// The scenario's store over any save record: the game's systems and the
// scenario's units stand as in a game, a good record is made once by a save,
// and each input overwrites that record from the offset its first two bytes
// give (an input of a whole record or more is taken as the record). Whatever
// the bytes, the store never ends the game; a refused record leaves the
// scenario exactly as it was, and a taken one finishes its unit restore.
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/NativeFileSystem.h"
#include "engine/core/NativeTime.h"
#include "game/court/uSubPanelCtrlGUI.h"
#include "game/framework/sAppFlag.h"
#include "game/framework/sAppSound.h"
#include "game/menu/sSavedata.h"
#include "game/script/sScenario.h"
#include "tests/support/ScenarioSaveSystems.h"
#include "tools/builders/AppParamTables.h"
#include "tools/builders/ScriptFixture.h"

namespace {

constexpr u32 kSize = sScenario::RECORD_SIZE;

struct World : kxtest::ScenarioSaveSystems {
  std::vector<u8> good = std::vector<u8>(kSize);
};

uInvestigationGUI* investigation() {
  sAppUnit* units = sAppUnit::get();
  uSubPanelCtrlGUI* ctrl = units->isExistSubPanelCtrlGUI() ? units->getSubPanelCtrlGUI().get() : nullptr;
  return ctrl ? ctrl->getInvestigationGUI() : nullptr;
}

char gRoot[] = "/tmp/kx_save_fuzz_XXXXXX";

World& world() {
  static World* const w = [] {
    if (!mkdtemp(gRoot)) abort();
    const std::string native = std::string(gRoot) + "/nativeIOS";
    if (!ScriptFixture::writeScriptTable(native, 0, {"sce00_a", "sce00_b", "sce00_c"}) ||
        !ScriptFixture::writeScriptTable(native, 1, {"sce01_a", "sce01_b"}) ||
        !AppParamTables::writeFile(native, "APP_PARAM_ID_MEMOTASK", AppParamTables::Rows(6, {{"info", "0"}})))
      abort();
    auto* w = new World;
    w->start(gRoot);
    // A good record with a little of everything in it.
    sScenario& s = *w->scenario;
    s.mScenarioNo = 1;
    s.mSceneNo = 1;
    s.addStatement(1, 5, 11, 21, 31);
    s.addEvidence(3);
    s.addProfile(7);
    s.addMemoOpen(2);
    s.updateMemoDisp();
    s.takeListSnapshot();
    // The investigation in an examination, so its views, history and flags
    // are in the record.
    if (uInvestigationGUI* inv = investigation()) {
      inv->startExamine(0, 4);
      inv->addCameraCut(2);
      inv->addCameraCut(3);
      inv->setExaminePoint(1, 10, 11, 2, 30);
      inv->mClearFlag[0] = {2, 31};
      inv->mClearFlagNum = 1;
    }
    s.save(w->good.data());
    return w;
  }();
  return *w;
}

void trapUnless(bool ok) {
  if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size) {
  World& w = world();
  std::vector<u8> record = w.good;
  if (size >= kSize) {
    std::memcpy(record.data(), data, kSize);
  } else if (size > 2) {
    const u32 offset = (u32(data[0]) | u32(data[1]) << 8) % kSize;
    const u32 n = u32(size - 2) < kSize - offset ? u32(size - 2) : kSize - offset;
    std::memcpy(record.data() + offset, data + 2, n);
  }

  w.scenario->reset();
  std::vector<u8> before(kSize), after(kSize);
  w.scenario->save(before.data());
  if (!w.scenario->store(record.data())) {
    w.scenario->save(after.data());
    trapUnless(after == before);
    trapUnless(w.scenario->mIsRestore == 0);
    return 0;
  }
  // No least unit restores for long; the restore must end.
  u32 frames = 0;
  while (w.scenario->restoreUnit()) trapUnless(++frames < 4);
  trapUnless(w.scenario->mIsRestore == 0);
  // A taken record saves again into one that is taken too.
  w.scenario->save(after.data());
  trapUnless(w.scenario->checkRecord(after.data()));
  // The restored examination indexes only what it holds.
  if (const uInvestigationGUI* inv = investigation()) {
    using G = uInvestigationGUI;
    for (s32 mode : {inv->mMode, inv->mModePrev})
      trapUnless(mode == G::MODE_NONE || mode == G::MODE_EXAMINE || mode == G::MODE_POINT_OUT ||
                 mode == G::MODE_POINT_OUT_PICTURE || mode == G::MODE_EVIDENCE);
    trapUnless(inv->mViewIndex <= inv->mViewNum && inv->mViewNum <= uInvestigationGUI::VIEW_NUM);
    trapUnless(inv->mViewHistoryDepth >= -1 && inv->mViewHistoryDepth < s32(uInvestigationGUI::VIEW_HISTORY_NUM));
    trapUnless(inv->mClearFlagNum <= uInvestigationGUI::CLEAR_FLAG_NUM);
  }

  // The modes the record started go, with their archives.
  for (sAppUnit::Slot slot : {sAppUnit::SLOT_KokoroScope, sAppUnit::SLOT_KokoroDemoGUI, sAppUnit::SLOT_SpiritVision,
                              sAppUnit::SLOT_PointOutMovie, sAppUnit::SLOT_PuzzleBox, sAppUnit::SLOT_PsychoGUI})
    if (w.units->isExistSlot(slot)) w.units->deleteSlot(slot);
  w.resource->clearArchiveList(sAppResource::LIST_MODE);
  w.frame();
  return 0;
}
