// One frame of the game's main system with a scenario running (player 1
// typing a page a character a frame in the open message window, the message
// input reading a pad that presses the advance every 12 frames) against one
// frame of the same main system on the same screen with no scenario. Both go
// the headless road: a display tick on the stepped clock, the frame on the
// game thread, its execution on this thread.
#include <benchmark/benchmark.h>

#include <pthread.h>
#include <time.h>

#include <string>

#include "bench/KxBenchEngine.h"
#include "tests/game/character/CourtroomStage.h"
#include "tests/support/ScenarioHarness.h"
#include "tools/builders/ScriptFixture.h"

namespace {

using kxtest::ScenarioHarness;

constexpr u32 kPages = 100;
constexpr u32 kAdvanceEvery = 12;
// The page-end command the script ends its pages with: its routine waits for
// the advance (and auto-saves once a page).
constexpr u32 kPageEnd = 23;

// The game thread's own CPU clock, read from this thread, so that the frame's
// game-thread share shows apart from the execution of its draws here.
clockid_t gameThreadClock(ScenarioHarness& h) {
  clockid_t id = CLOCK_THREAD_CPUTIME_ID;
  h.onGame([&] { pthread_getcpuclockid(pthread_self(), &id); });
  return id;
}
f64 cpuMicroseconds(clockid_t id) {
  timespec t{};
  clock_gettime(id, &t);
  return f64(t.tv_sec) * 1e6 + f64(t.tv_nsec) * 1e-3;
}
// "game_us": the game thread's CPU time per frame.
void countGameThread(benchmark::State& state, f64 used) {
  state.counters["game_us"] = benchmark::Counter(used, benchmark::Counter::kAvgIterations);
}

// The engine with a context to draw in; else the benchmark is skipped.
bool startWithContext(benchmark::State& state) {
  kxbench::startEngine();
  if (ScenarioHarness::isAvailable()) return true;
  state.SkipWithError("no EGL context");
  return false;
}

// The measured frames: the pad presses the advance every kAdvanceEvery
// frames; `afterFrame` runs inside the loop after each frame.
template <class AfterFrame>
void measureFrames(benchmark::State& state, ScenarioHarness& h, AfterFrame afterFrame) {
  u32 frame = 0;
  const clockid_t game = gameThreadClock(h);
  const f64 started = cpuMicroseconds(game);
  for (auto _ : state) {
    if (++frame % kAdvanceEvery == 0) h.pressPad(0);
    h.frame();
    afterFrame();
  }
  countGameThread(state, cpuMicroseconds(game) - started);
}
void measureFrames(benchmark::State& state, ScenarioHarness& h) {
  measureFrames(state, h, [] {});
}

ScriptFixture benchScript() {
  ScriptFixture s("bench");
  s.label("start").readFlag(100);
  for (u32 i = 0; i < kPages; ++i) s.text("Page " + std::to_string(i) + " of the bench.").command(kPageEnd).page();
  return s;
}

void BM_ScenarioFrame(benchmark::State& state) {
  if (!startWithContext(state)) return;
  ScenarioHarness h;
  const u32 row = h.addScript(benchScript());
  if (!h.start()) {
    state.SkipWithError("the scenario did not start");
    return;
  }
  if (!h.play(row)) {
    state.SkipWithError("the script did not start");
    return;
  }
  u32 base = 0;
  measureFrames(state, h, [&] {
    // The label again before its last page.
    if (h.endedPages() - base >= kPages - 1) {
      state.PauseTiming();
      h.play(row);
      base = h.endedPages();
      state.ResumeTiming();
    }
  });
  state.counters["pages"] = benchmark::Counter(h.endedPages());
}
BENCHMARK(BM_ScenarioFrame)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_MainFrameNoScenario(benchmark::State& state) {
  if (!startWithContext(state)) return;
  ScenarioHarness h;
  ScenarioHarness::Options options;
  options.scenario = false;
  if (!h.start(options)) {
    state.SkipWithError("the main system did not start");
    return;
  }
  measureFrames(state, h);
}
BENCHMARK(BM_MainFrameNoScenario)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The same frame in the bundle's courtroom: layout 5 with its background and
// camera, the defence and the witness standing and acting, the message
// window typing their lines. The stage is set once; then the pages of the
// two speakers repeat, the witness's talk action and the defence's talk
// layer coming and going with them, the camera cutting to each.
ScriptFixture courtroomBenchScript() {
  namespace court = kxtest::court;
  constexpr u32 kGoto = 4;
  ScriptFixture s("courtbench");
  s.label("start").command(120, {court::kLayout}).command(526, {0, court::kWide});
  s.command(140, {court::kDefence, court::kIdle, court::kBench, 0, 0});
  s.command(140, {court::kWitness, court::kIdle, court::kStand, 0, 0});
  s.command(144, {court::kDefence}).command(144, {court::kWitness}).text("The court is in session.");
  s.command(kPageEnd).page().command(kGoto, {1});
  s.label("lines").command(146, {court::kWitness, court::kTalk}).command(526, {0, court::kWitnessShot});
  s.text("I saw the clock stop at nine, and I wrote it down.").command(kPageEnd).page();
  s.command(146, {court::kWitness, court::kIdle}).command(526, {0, court::kWide});
  s.command(41, {court::kDefence, court::kDefenceNameTag});
  s.text("Then the photo was taken after it stopped. Think again.").command(kPageEnd).page();
  s.command(kGoto, {1}).page();
  return s;
}

void BM_CourtroomFrame(benchmark::State& state) {
  if (!startWithContext(state)) return;
  ScenarioHarness h;
  if (!kxtest::court::addCourtroomFiles(h)) {
    state.SkipWithError("the bundle lacks the courtroom");
    return;
  }
  const u32 row = h.addScript(courtroomBenchScript());
  if (!h.start() || !h.play(row)) {
    state.SkipWithError("the courtroom did not start");
    return;
  }
  // The stage stands before the first measured frame.
  if (!h.waitAtPageEnd(0)) {
    state.SkipWithError("the courtroom's stage was not set");
    return;
  }
  measureFrames(state, h);
  state.counters["pages"] = benchmark::Counter(h.endedPages());
}
BENCHMARK(BM_CourtroomFrame)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
