#pragma once
// The bundle's courtroom in a scenario harness: the background, character and
// stage-position tables and the archives of the layout and its characters,
// copied from the built bundle, and a script that sets the stage as the
// story does: layout 5, the defence at the bench, the witness at the stand,
// then the camera on each in turn.
#include <string>
#include <vector>

#include "engine/core/KxTypes.h"
#include "tests/support/ScenarioHarness.h"
#include "tools/builders/ScriptFixture.h"

namespace kxtest::court {

constexpr s32 kLayout = 5;
constexpr s32 kDefence = 2, kWitness = 6;
constexpr s32 kDefenceCostumeRow = 127;
constexpr s32 kBench = 0, kStand = 2;
constexpr s32 kWide = 0, kDefenceShot = 1, kWitnessShot = 2;
constexpr s32 kIdle = 0, kTalk = 1;
// The talk entry of the defence, which plays on her first blend layer.
constexpr s32 kTalkEntry = 1;
// Coat colours of data/models.
constexpr u8 kBlueCoat[3] = {30, 60, 220}, kGreenCoat[3] = {40, 170, 60}, kOrangeCoat[3] = {230, 130, 20};
// The defence's name tag in the story.
constexpr s32 kDefenceNameTag = 1;

// The materials need the bundle's shader package too.
inline bool addCourtroomFiles(ScenarioHarness& h) {
  return h.addBundleShaders() && h.addBundleFiles({"table/APP_PARAM_ID_BG.prp", "table/APP_PARAM_ID_CHARACTER.prp",
                           "table/APP_PARAM_CHARACTER_POS.prp", "archive/bg_court.arc", "archive/chr_court_002.arc",
                           "archive/chr_court_127.arc", "archive/chr_court_006.arc"});
}

// Page 0: the wide shot, both standing idle. Page 1: the witness talks under
// his close shot. Page 2: the defence speaks under hers, the witness idle
// again.
inline ScriptFixture courtroomScript() {
  constexpr u32 kPageEnd = 23;
  ScriptFixture s("court");
  s.label("start").command(120, {kLayout}).command(526, {0, kWide});
  s.command(140, {kDefence, kIdle, kBench, 0, 0}).command(140, {kWitness, kIdle, kStand, 0, 0});
  s.command(144, {kDefence}).command(144, {kWitness});
  s.text("The court is in session.").command(kPageEnd).page();
  s.command(146, {kWitness, kTalk}).command(526, {0, kWitnessShot});
  s.text("I saw the clock stop at nine.").command(kPageEnd).page();
  s.command(146, {kWitness, kIdle}).command(526, {0, kDefenceShot}).command(41, {kDefence, kDefenceNameTag});
  s.text("Then the photo was taken after the clock had stopped, was it not? Think again.").command(kPageEnd).page();
  return s;
}

}  // namespace kxtest::court
