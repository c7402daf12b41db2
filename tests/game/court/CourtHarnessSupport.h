#pragma once
// What the court suites on the scenario harness set up alike: the two-page
// script they read, the bundle files of the bar and of the court record, and
// the waits on the sub-panel controller and the record.
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "game/court/uCourtFileGUI.h"
#include "game/court/uSubPanelButtonGUI.h"
#include "game/court/uSubPanelCtrlGUI.h"
#include "game/framework/sAppUnit.h"
#include "tests/support/ScenarioHarness.h"
#include "tools/builders/ScriptFixture.h"

namespace kxtest {

// Two pages, each ending in the page-end wait, so the story stands still at
// the first page end.
inline ScriptFixture courtTwoPageScript() {
  ScriptFixture s("sce00");
  s.label("start").text("One").command(23).page().text("Two").command(23).page();
  return s;
}

inline std::vector<std::string> courtFontFiles() {
  return {"gui/font/kw2font.gfd", "gui/font/kw2font_00_BM_NOMIP.tex", "gui/font/kw2font_01_BM_NOMIP.tex"};
}
// The bundle's bar layout with its messages and the font.
inline std::vector<std::string> courtBarFiles() {
  std::vector<std::string> files = {"UI/0_system/03_panel/sys_panel03.gui", "msg/UI_eng.gmd"};
  for (std::string& f : courtFontFiles()) files.push_back(std::move(f));
  return files;
}
// The court record's layouts, its own messages and the font.
inline std::vector<std::string> courtRecordFiles() {
  std::vector<std::string> files = {"UI/1_ig/10_file/base.gui", "UI/1_ig/10_file/base_under.gui",
                                    "UI/1_ig/10_file/object.gui", "msg/iOS_UI_eng.gmd",
                                    "system/texture/NullWhite.tex"};
  for (std::string& f : courtFontFiles()) files.push_back(std::move(f));
  return files;
}

inline uSubPanelCtrlGUI* courtCtrl() { return sAppUnit::get()->getSubPanelCtrlGUI().get(); }
inline uCourtFileGUI* courtFile() { return sAppUnit::findSlot<uCourtFileGUI>(sAppUnit::SLOT_CourtFileGUI); }

// The controller in `state` with no decision pending.
inline bool waitCtrlState(ScenarioHarness& h, s32 state, u32 limit) {
  return h.runUntil(
             [state] {
               const uSubPanelCtrlGUI* c = courtCtrl();
               return c && c->mState == state && c->mStateProc == uSubPanelCtrlGUI::PROC_WAIT;
             },
             limit) < limit;
}
// The record at rest, its controller idle: the record takes input.
inline bool waitRecordAtRest(ScenarioHarness& h, u32 limit = 120) {
  return h.runUntil(
             [] {
               const uSubPanelCtrlGUI* c = courtCtrl();
               return courtFile()->isAtRest() && !c->isStateChanging() && !c->isBusy();
             },
             limit) < limit;
}
// Presses and releases the bar's button of a kind where the layout puts its
// slot; the one-frame events of the release are still ahead.
inline void tapBarButton(ScenarioHarness& h, s32 kind) {
  const auto at = h.onGameValue([kind] {
    const auto* inst = courtCtrl()->getButtonGUI()->getButton(kind)->mpInst;
    return std::array<f32, 2>{inst->getPositionX(), inst->getPositionY()};
  });
  h.touchBegan(at[0], at[1]);
  h.frames(2);
  h.touchEnded(at[0], at[1]);
}

}  // namespace kxtest
