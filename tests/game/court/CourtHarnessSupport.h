#pragma once
// What the court suites on the scenario harness set up alike: the scripts
// they read, the bundle files of the bar, the court record and the gauge,
// the start of the story, and the waits on the sub-panel controller and the
// record.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "game/court/cCourtItemTable.h"
#include "game/court/uCourtFileGUI.h"
#include "game/court/uSubPanelButtonGUI.h"
#include "game/court/uSubPanelCtrlGUI.h"
#include "game/framework/sAppUnit.h"
#include "game/menu/sAppSaveData.h"
#include "tests/support/ScenarioHarness.h"
#include "tools/builders/ScriptFixture.h"

namespace kxtest {

// One page ending in the page-end wait: the story stands still there.
inline ScriptFixture courtOnePageScript() {
  ScriptFixture s("sce00");
  s.label("start").text("One").command(23).page();
  return s;
}
// Two pages, each ending in the page-end wait, so the story stands still at
// the first page end.
inline ScriptFixture courtTwoPageScript() {
  ScriptFixture s("sce00");
  s.label("start").text("One").command(23).page().text("Two").command(23).page();
  return s;
}
// Scenario 1 shows the gauge (280) and announces 30 (279) on its first
// page; the second applies it (283), takes it out and in again and shows it.
inline ScriptFixture courtGaugeDamageScript() {
  ScriptFixture s("sce01");
  s.label("start").text("A").command(280, {1}).command(279, {30}).text("Risk").command(23).page();
  s.text("B").command(283).command(282).command(281).command(282).command(280, {1}).text("After").command(23).page();
  return s;
}

// An item's picture as the English bundle holds it, '/' between folders and
// no extension: the path its texture reports.
inline std::string courtPicturePath(s32 kind, s32 id) {
  std::string path = nCourtItem::getPicturePath(kind, id);
  if (size_t at = path.find("_jpn"); at != std::string::npos) path.replace(at, 4, "_eng");
  for (char& c : path)
    if (c == '\\') c = '/';
  return path;
}

// The lists one after the other, each file once.
inline std::vector<std::string> courtFiles(std::initializer_list<std::vector<std::string>> lists) {
  std::vector<std::string> out;
  for (const std::vector<std::string>& list : lists)
    for (const std::string& f : list)
      if (std::find(out.begin(), out.end(), f) == out.end()) out.push_back(f);
  return out;
}
inline std::vector<std::string> courtFontFiles() {
  return {"gui/font/kw2font.gfd", "gui/font/kw2font_00_BM_NOMIP.tex", "gui/font/kw2font_01_BM_NOMIP.tex"};
}
// The bundle's bar layout and the font, without the bar's messages.
inline std::vector<std::string> courtBarLayoutFiles() {
  return courtFiles({{"UI/0_system/03_panel/sys_panel03.gui"}, courtFontFiles()});
}
// The bundle's bar layout with its messages and the font.
inline std::vector<std::string> courtBarFiles() { return courtFiles({courtBarLayoutFiles(), {"msg/UI_eng.gmd"}}); }
// The court record's layouts, its own messages and the font.
inline std::vector<std::string> courtRecordFiles() {
  return courtFiles({{"UI/1_ig/10_file/base.gui", "UI/1_ig/10_file/base_under.gui", "UI/1_ig/10_file/object.gui",
                      "msg/iOS_UI_eng.gmd", "system/texture/NullWhite.tex"},
                     courtFontFiles()});
}
// The gauge's layout and the white it is drawn with.
inline std::vector<std::string> courtGaugeFiles() { return {"UI/1_ig/11_crt/gauge.gui", "system/texture/NullWhite.tex"}; }

inline uSubPanelCtrlGUI* courtCtrl() { return sAppUnit::get()->getSubPanelCtrlGUI().get(); }
inline uCourtFileGUI* courtFile() { return sAppUnit::findSlot<uCourtFileGUI>(sAppUnit::SLOT_CourtFileGUI); }
// The controller's button bar; null before the controller is there.
inline uSubPanelButtonGUI* courtBar() {
  uSubPanelCtrlGUI* c = courtCtrl();
  return c ? c->getButtonGUI() : nullptr;
}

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
// The harness started, a new game begun as the title begins it and the
// story at its first page end.
inline ::testing::AssertionResult startCourtPageEnd(ScenarioHarness& h, const ScenarioHarness::Options& options = {}) {
  if (!h.start(options)) return ::testing::AssertionFailure() << "the harness did not start";
  if (!h.startStory(sAppSaveData::START_NEW_GAME)) return ::testing::AssertionFailure() << "no new game";
  if (!h.waitAtPageEnd(0)) return ::testing::AssertionFailure() << "not at the first page end";
  return ::testing::AssertionSuccess();
}
#ifdef KX_BUNDLE_FOLDER
// Why a test of the built bundle cannot run here; empty when it can.
inline std::string bundleSkipReason() {
  if (!ScenarioHarness::isAvailable()) return "no EGL context";
  if (access((std::string(KX_BUNDLE_FOLDER) + "/nativeIOS").c_str(), F_OK) != 0) return "no bundle";
  return {};
}
// The harness on the built bundle and the story of a new game begun.
inline ::testing::AssertionResult startBundleStory(ScenarioHarness& h, bool landscape = false) {
  ScenarioHarness::Options options;
  options.resourceRoot = KX_BUNDLE_FOLDER;
  options.landscape = landscape;
  if (!h.start(options)) return ::testing::AssertionFailure() << "the harness did not start";
  if (!h.startStory(sAppSaveData::START_NEW_GAME, 0, 0, 0, 600)) return ::testing::AssertionFailure() << "no new game";
  return ::testing::AssertionSuccess();
}
#endif
// The same, then the controller reading (state 1) within `readLimit` frames.
inline ::testing::AssertionResult startCourtStory(ScenarioHarness& h, const ScenarioHarness::Options& options = {},
                                                  u32 readLimit = 60) {
  if (::testing::AssertionResult started = startCourtPageEnd(h, options); !started) return started;
  if (!waitCtrlState(h, 1, readLimit)) return ::testing::AssertionFailure() << "the controller is not reading";
  return ::testing::AssertionSuccess();
}
// Presses and releases the bar's button of a kind where the layout puts its
// slot, as the view takes that point however the device is held; the
// one-frame events of the release are still ahead.
inline void tapBarButton(ScenarioHarness& h, s32 kind) {
  const auto layout = h.onGameValue([kind] {
    const auto* inst = courtCtrl()->getButtonGUI()->getButton(kind)->mpInst;
    return std::array<f32, 2>{inst->getPositionX(), inst->getPositionY()};
  });
  const auto at = h.viewPointOf(layout[0], layout[1]);
  h.touchBegan(at[0], at[1]);
  h.frames(2);
  h.touchEnded(at[0], at[1]);
}

}  // namespace kxtest
