// One frame of the game's main system with a scenario running (player 1
// typing a page a character a frame in the open message window, the message
// input reading a pad that presses the advance every 12 frames) against one
// frame of the same main system on the same screen with no scenario. Both go
// the headless road: a display tick on the stepped clock, the frame on the
// game thread, its execution on this thread.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/KxBenchEngine.h"
#include "engine/gui/cGUIObjText.h"
#include "game/script/cGUIObjScript.h"
#include "game/script/nScriptScenario.h"
#include "game/script/uMsgInput.h"
#include "game/script/uScriptPlayer.h"
#include "tests/support/ScenarioHarness.h"
#include "tools/builders/ScriptFixture.h"

namespace {

using kxtest::ScenarioHarness;

constexpr u32 kPages = 100;
constexpr u32 kAdvanceEvery = 12;
// The page-end command the script ends its pages with: its routine waits for
// the advance, and the page goes on.
constexpr s32 kPageEnd = 23;

void pageEndHandler(uScriptPlayer* player, const cScriptCommand* record) {
  player->mPageClearType = u32(record->id);
  player->resetRoutineNo();
}

ScriptFixture benchScript() {
  ScriptFixture s("bench");
  s.label("start").readFlag(100);
  for (u32 i = 0; i < kPages; ++i) s.text("Page " + std::to_string(i) + " of the bench.").command(kPageEnd).page();
  return s;
}

void BM_ScenarioFrame(benchmark::State& state) {
  kxbench::startEngine();
  if (!ScenarioHarness::isAvailable()) {
    state.SkipWithError("no EGL context");
    return;
  }
  ScenarioHarness h;
  const u32 row = h.addScript(benchScript());
  if (!h.start()) {
    state.SkipWithError("the scenario did not start");
    return;
  }
  // Without the page-end routines of the game the routine is the bench's own
  // least one, unless the game has one.
  bool own = false;
  h.onGame([&] {
    if (!uScriptPlayer::getHandler(kPageEnd)) {
      own = true;
      uScriptPlayer::setHandler(kPageEnd, pageEndHandler);
      uScriptPlayer::setPageClearRoutine(kPageEnd, [](uScriptPlayer* player) {
        const uMsgInput* input = nScriptScenario::getMsgInput();
        if (!player->getScriptObj() || !input || !(input->getInputMask() & uMsgInput::INPUT_ADVANCE_TRG)) return;
        player->clearDrawChar();
        player->mDrawCharNum = 0;
        player->mPageClearType = 0;
        ++player->mPageNo;
        player->getScriptObj()->request(cGUIObjText::REQUEST_NEXT_PAGE);
      });
    }
  });
  if (!h.play(row)) {
    state.SkipWithError("the script did not start");
    return;
  }
  u32 frame = 0, base = 0;
  for (auto _ : state) {
    if (++frame % kAdvanceEvery == 0) h.pressPad(0);
    h.frame();
    // The label again before its last page.
    if (h.endedPages() - base >= kPages - 1) {
      state.PauseTiming();
      h.play(row);
      base = h.endedPages();
      state.ResumeTiming();
    }
  }
  state.counters["pages"] = benchmark::Counter(h.endedPages());
  if (own)
    h.onGame([] {
      uScriptPlayer::setHandler(kPageEnd, nullptr);
      uScriptPlayer::setPageClearRoutine(kPageEnd, nullptr);
      uScriptPlayer::installCommands();
    });
}
BENCHMARK(BM_ScenarioFrame)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_MainFrameNoScenario(benchmark::State& state) {
  kxbench::startEngine();
  if (!ScenarioHarness::isAvailable()) {
    state.SkipWithError("no EGL context");
    return;
  }
  ScenarioHarness h;
  ScenarioHarness::Options options;
  options.scenario = false;
  if (!h.start(options)) {
    state.SkipWithError("the main system did not start");
    return;
  }
  u32 frame = 0;
  for (auto _ : state) {
    if (++frame % kAdvanceEvery == 0) h.pressPad(0);
    h.frame();
  }
}
BENCHMARK(BM_MainFrameNoScenario)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
