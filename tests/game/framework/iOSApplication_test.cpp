// The headless application loop: options, delegate creation and whole runs.
#include "platform/ios/iOSApplication.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/KxMemoryRoot.h"
#include "engine/core/NativeSystem.h"
#include "engine/framework/iOSAppProcedure.h"
#include "engine/framework/sApp.h"
#include "game/framework/cGameAppProcedure.h"
#include "platform/ios/NativeBridge.h"
#include "platform/ios/iOSAppDelegate.h"
#include "platform/ios/iOSDisplayTicker.h"
#include "tests/support/KxChildProcess.h"
#include "tests/support/KxTestMainSystem.h"

namespace {

// Each row holds the words after the program name. A frame count of -1 is what options hold when
// --frames is not given, so it tells "no limit given" from an explicit 0. "5x" is refused although
// it starts with a digit, and the last row shows that --help keeps a count already read.
TEST(iOSParseOptions, AcceptsOnlyAWholeNumberOfFrames) {
  struct Case {
    std::vector<std::string> args;
    bool ok;
    s64 frames;
    bool help = false;
  };
  const Case cases[] = {
      {{}, true, -1},
      {{"--frames", "5"}, true, 5},
      {{"--frames", "0"}, true, 0},
      {{"--frames"}, false, -1},
      {{"--frames", "-1"}, false, -1},
      {{"--frames", "x"}, false, -1},
      {{"--frames", "5x"}, false, -1},
      {{"--frames", ""}, false, -1},
      {{"--unknown"}, false, -1},
      {{"--frames", "5", "--unknown"}, false, -1},
      {{"--help"}, true, -1, true},
      {{"--frames", "5", "--help"}, true, 5, true},
  };
  for (const Case& c : cases) {
    std::vector<std::string> words{"kw2"};
    words.insert(words.end(), c.args.begin(), c.args.end());
    std::vector<char*> argv;
    // The pointers refer to the strings inside words, so words must not grow or be changed once
    // this loop has run.
    for (std::string& w : words) argv.push_back(w.data());
    // The closing null is not counted: the call below passes words.size(), as a real argc would.
    argv.push_back(nullptr);
    std::string shown;
    for (const std::string& w : c.args) shown += " [" + w + "]";
    SCOPED_TRACE(shown);

    iOSApplicationOptions options;
    EXPECT_EQ(iOSParseOptions(int(words.size()), argv.data(), &options), c.ok);
    // After a refusal the contents of options are left unchecked, so the frames value in a refused
    // row plays no part.
    if (c.ok) {
      EXPECT_EQ(options.frames, c.frames);
      EXPECT_EQ(options.help, c.help);
    }
  }
}

// An unknown sound output is refused with the values the option takes.
TEST(iOSParseOptions, AudioNamesItsValuesWhenRefused) {
  struct Case {
    const char* arg;
    bool ok;
    native::AudioOutput kind;
    const char* path;
  };
  const Case cases[] = {
      {"--audio=sdl", true, native::AUDIO_OUTPUT_DEVICE, nullptr},
      {"--audio=none", true, native::AUDIO_OUTPUT_NONE, nullptr},
      {"--audio=wav:/tmp/x.wav", true, native::AUDIO_OUTPUT_WAV, "/tmp/x.wav"},
      {"--audio=foo", false, native::AUDIO_OUTPUT_DEVICE, nullptr},
      {"--audio=wav:", false, native::AUDIO_OUTPUT_DEVICE, nullptr},
      {"--audio=", false, native::AUDIO_OUTPUT_DEVICE, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arg);
    // argv needs writable characters, hence the copy of the literal. It lives to the end of the
    // iteration, past the comparison of audioPath.
    std::string word = c.arg;
    char program[] = "kw2";
    char* argv[] = {program, word.data(), nullptr};
    iOSApplicationOptions options;
    ::testing::internal::CaptureStderr();
    const bool ok = iOSParseOptions(2, argv, &options);
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(ok, c.ok);
    if (c.ok) {
      EXPECT_EQ(options.audio, c.kind);
      // EXPECT_STREQ treats null as equal only to null, so the sdl and none rows also prove that
      // no path was set.
      EXPECT_STREQ(options.audioPath, c.path);
      EXPECT_EQ(said, "");
    } else {
      // What was wrong, then the usage line as for any wrong option.
      const std::string why = std::string("kw2: --audio takes sdl, wav:FILE or none, not \"") + (c.arg + 8) + "\"\n";
      // Adding 8 to c.arg skips "--audio=", so "--audio=foo" must be reported as "foo" and
      // "--audio=" as an empty pair of quotes. Only the start of the output is compared, because
      // the usage line follows; the newline in the search below makes it begin a line of its own.
      EXPECT_EQ(said.substr(0, why.size()), why);
      EXPECT_NE(said.find("\nusage: "), std::string::npos) << said;
    }
  }
}

TEST(iOSParseOptions, CaptureTakesAFolder) {
  char kw2[] = "kw2", capture[] = "--capture", folder[] = "/tmp/frames", empty[] = "";
  char* ok[] = {kw2, capture, folder, nullptr};
  iOSApplicationOptions options;
  ASSERT_TRUE(iOSParseOptions(3, ok, &options));
  EXPECT_STREQ(options.captureFolder, "/tmp/frames");
  // With a count of 2 the folder's place holds the terminating null, so the option has to notice
  // that no word is left.
  char* missing[] = {kw2, capture, nullptr};
  EXPECT_FALSE(iOSParseOptions(2, missing, &options));
  char* blank[] = {kw2, capture, empty, nullptr};
  EXPECT_FALSE(iOSParseOptions(3, blank, &options));
}

TEST(iOSCreateDelegate, KnowsTheShellsDelegateClasses) {
  for (const char* name : {"SkeletonAppDelegate", "iOSAppDelegate"}) {
    iOSAppDelegate* d = iOSCreateDelegate(name);
    EXPECT_NE(d, nullptr) << name;
    // The caller owns the created delegate. Deleting is harmless too when the expectation above
    // has failed and d is null.
    delete d;
  }
  EXPECT_EQ(iOSCreateDelegate("NoSuchDelegate"), nullptr);
  EXPECT_EQ(iOSCreateDelegate(""), nullptr);
  EXPECT_EQ(iOSCreateDelegate(nullptr), nullptr);
}

// One procedure serves all four calls, so the checks at the end cover every one of them. The exit
// codes differ by cause: 2 for a wrong option, 1 for an unknown delegate or a capture folder that
// cannot be used, 0 for help.
void mainWithBadArguments() {
  cGameAppProcedure procedure(&KxTestMainSystem::DTI, "KW2");
  native::setAppProcedure(&procedure);
  initMemory();
  char program[] = "kw2";
  char unknown[] = "--no-such-option";
  char* badArgv[] = {program, unknown, nullptr};
  EXPECT_EQ(iOSApplicationMain(2, badArgv, "SkeletonAppDelegate"), 2);
  char* argv[] = {program, nullptr};
  EXPECT_EQ(iOSApplicationMain(1, argv, "NoSuchDelegate"), 1);
  char help[] = "--help";
  char* helpArgv[] = {program, help, nullptr};
  EXPECT_EQ(iOSApplicationMain(2, helpArgv, "SkeletonAppDelegate"), 0);
  // These options parse well; it is the folder that does not exist. The limit of one frame keeps
  // the run short should it start after all.
  char capture[] = "--capture", missing[] = "/nonexistent/kw2-frames", frames[] = "--frames", one[] = "1";
  char* captureArgv[] = {program, capture, missing, frames, one, nullptr};
  EXPECT_EQ(iOSApplicationMain(5, captureArgv, "SkeletonAppDelegate"), 1);
  // Nothing was launched.
  ASSERT_NE(procedure.getApp(), nullptr);
  // The main system is created by the procedure's init(), so null here shows that no call got that
  // far.
  EXPECT_EQ(procedure.getApp()->getMainSystem(), nullptr);
  EXPECT_TRUE(nativeIsInitialized());
}

TEST(iOSApplicationMain, AnswersHelpAndRefusesBadOptionsAndUnknownDelegatesWithoutLaunching) {
  KX_EXPECT_IN_CHILD(mainWithBadArguments());
}

// The game's procedure, counting what the shell calls.
class CountingProcedure : public cGameAppProcedure {
 public:
  using cGameAppProcedure::cGameAppProcedure;
  // The count goes up before the base call. A terminating tick that blocks while waiting for the
  // game thread is therefore already visible to the thread that sends the second signal.
  void tick(bool terminating) override {
    (terminating ? mTerminatingTicks : mTicks).fetch_add(1);
    cGameAppProcedure::tick(terminating);
  }
  bool willTerminate() override {
    mTerminateRequests.fetch_add(1);
    return cGameAppProcedure::willTerminate();
  }
  std::atomic<u32> mTicks{0};
  std::atomic<u32> mTerminatingTicks{0};
  std::atomic<u32> mTerminateRequests{0};
};

// The program entry's steps, then the named delegate's launch.
struct HeadlessGame {
  // The procedure has to be registered and the memory set up before the delegate launches. An
  // unknown class name gives a null delegate, and the && then leaves launched false without
  // calling it.
  explicit HeadlessGame(const char* delegateClass = "SkeletonAppDelegate")
      : procedure(&KxTestMainSystem::DTI, "KW2") {
    native::setAppProcedure(&procedure);
    initMemory();
    delegate = iOSCreateDelegate(delegateClass);
    launched = delegate && delegate->didFinishLaunching();
  }
  // The destructor's body runs before the members are destroyed, so the delegate goes while the
  // procedure still exists.
  ~HeadlessGame() { delete delegate; }
  CountingProcedure procedure;
  iOSAppDelegate* delegate = nullptr;
  bool launched = false;
};

// Needs a delegate that is not null. A count of exactly one destroyed main system rules out both a
// leaked one and a double deletion.
void expectTornDown(const HeadlessGame& game) {
  EXPECT_TRUE(game.delegate->isGameThreadTerminated());
  EXPECT_TRUE(game.delegate->isGameDeleted());
  EXPECT_EQ(game.procedure.getApp(), nullptr);
  EXPECT_EQ(sApp::get(), nullptr);
  EXPECT_EQ(KxTestMainSystem::destroyed(), 1u);
  EXPECT_FALSE(nativeIsInitialized());
}

// The monotonic clock, but the first sleep lasts until the game thread has
// counted a frame: on a loaded machine three refreshes can pass before that
// thread is first scheduled.
class FirstFrameTicker : public iOSDisplayTicker {
 protected:
  bool sleepUntil(u64 deadline) override {
    if (mFirst) {
      // Cleared before the wait, so that only one sleep is stretched. The wait's result is
      // ignored: if no frame came, the frame count check in runFrames fails instead.
      mFirst = false;
      kxWaitUntil([] { return KxTestMainSystem::frames() >= 1; }, 20000);
    }
    return iOSDisplayTicker::sleepUntil(deadline);
  }

 private:
  bool mFirst = true;
};

void runFrames() {
  KxTestMainSystem::reset();
  HeadlessGame game;
  ASSERT_TRUE(game.launched);
  EXPECT_EQ(iOSAppDelegate::getFrameworkAppDelegate(), game.delegate);
  iOSApplicationOptions options;
  options.frames = 3;
  FirstFrameTicker ticker;
  EXPECT_EQ(iOSRunLoop(game.delegate, options, &ticker), 0);
  EXPECT_EQ(game.procedure.mTicks.load(), 3u);
  EXPECT_EQ(game.procedure.mTerminateRequests.load(), 1u);
  // Ticks are exact but frames are not: ticks that arrive during a running frame let just one more
  // through, so three ticks may give one to three frames.
  EXPECT_GE(KxTestMainSystem::frames(), 1u);
  EXPECT_LE(KxTestMainSystem::frames(), 3u);
  expectTornDown(game);
}

TEST(iOSRunLoop, RunsTheGivenFramesThenTearsTheGameDown) { KX_EXPECT_IN_CHILD(runFrames()); }

constexpr u32 kSelfQuitFrame = 4;

void quitAfterFrames(KxTestMainSystem* self, u32 frame) {
  if (frame == kSelfQuitFrame) self->requestQuit();
}

void gameEndsItself() {
  KxTestMainSystem::reset(&quitAfterFrames);
  HeadlessGame game;
  ASSERT_TRUE(game.launched);
  iOSApplicationOptions options;
  options.frames = 600;  // a limit far beyond the frames the game runs
  EXPECT_EQ(iOSRunLoop(game.delegate, options), 0);
  // The quit is requested from within frame 4 on the game thread, which must leave its loop before
  // a fifth.
  EXPECT_EQ(KxTestMainSystem::frames(), kSelfQuitFrame);
  EXPECT_LT(game.procedure.mTicks.load(), 600u) << "the loop ran to its frame limit";
  // The game thread ended by itself, so the shell must not ask for termination, unlike the run
  // that reaches its frame limit.
  EXPECT_EQ(game.procedure.mTerminateRequests.load(), 0u);
  EXPECT_TRUE(game.delegate->isQuitRequested());
  expectTornDown(game);
}

TEST(iOSRunLoop, EndsWhenTheGameThreadLeavesItsLoop) { KX_EXPECT_IN_CHILD(gameEndsItself()); }

// A clock that moves only while the loop sleeps: each sleep ends at its
// deadline, and one chosen sleep overruns by a stall.
class SteppedTicker : public iOSDisplayTicker {
 public:
  // stallAt counts sleeps from 1.
  SteppedTicker(u32 stallAt, u64 stall) : mStallAt(stallAt), mStall(stall) {}
  // Sleeps that were already due when they began: ticks run back to back.
  u32 immediateSleeps() const { return mImmediate; }

 protected:
  u64 now() override { return mNow; }
  bool sleepUntil(u64 deadline) override {
    // A deadline equal to the current time counts as already due, and the clock never moves back
    // to an earlier deadline.
    if (deadline <= mNow)
      ++mImmediate;
    else
      mNow = deadline;
    // The stall is added after the deadline is reached, as an overrun; the next sleep is the first
    // to see it.
    if (++mSleeps == mStallAt) mNow += mStall;
    return true;
  }

 private:
  u32 mStallAt;
  u64 mStall;
  u64 mNow = 1000000000u;
  u32 mSleeps = 0;
  u32 mImmediate = 0;
};

void tickAfterAStall(u32 interval, u64 stall, u32 immediate) {
  iOSAppDelegate delegate;  // not launched: the ticks reach no game
  delegate.setFrameInterval(interval);
  // The fifth of the sleeps stalls, which leaves enough of the 20 frames to see how pacing goes
  // on.
  SteppedTicker ticker(5, stall);
  iOSApplicationOptions options;
  options.frames = 20;
  EXPECT_EQ(iOSRunLoop(&delegate, options, &ticker), 0);
  EXPECT_EQ(ticker.immediateSleeps(), immediate);
}

// Take a stalled sleep with deadline D. Half a period late, the next deadline D + P is still ahead
// and no sleep is immediate. Ten periods late, D + P has passed, so one sleep returns at once and
// the following deadlines lie ahead again. A loop that made up for every missed tick would count
// ten immediate sleeps at interval 1 and five at interval 2.
TEST(iOSRunLoop, AStalledTickIsTakenOnceThenPacingGoesOnFromNow) {
  constexpr u64 P = iOSDisplayTicker::REFRESH_NS;
  const struct {
    u32 interval;
    u64 stall;
    u32 immediate;
  } cases[] = {
      {1, 0, 0},
      {1, P / 2, 0},  // still before the next deadline
      {1, 10 * P, 1},
      {2, 10 * P, 1},  // five ticks of two refreshes missed
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "interval " << c.interval << " stall " << c.stall);
    KX_EXPECT_IN_CHILD(tickAfterAStall(c.interval, c.stall, c.immediate));
  }
}

std::atomic<bool> sWedged{false};

// Never returns and never looks at the quit flag, so a termination request cannot free the game
// thread.
void wedgeInFirstFrame(KxTestMainSystem*, u32) {
  sWedged.store(true);
  for (;;) std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

// The game thread never leaves its first frame; the first signal starts the
// termination, whose ticks wait for that thread, and the second ends it.
void twoSignalsToAWedgedGame(int first, int second) {
  alarm(20);  // a run that the second signal does not end dies of SIGALRM
  kxChildStart();
  KxTestMainSystem::reset(&wedgeInFirstFrame);
  CountingProcedure procedure(&KxTestMainSystem::DTI, "KW2");
  native::setAppProcedure(&procedure);
  initMemory();
  // The first signal waits until the game is stuck, the second until a terminating tick has begun;
  // sent earlier, it would not test a signal during termination. If either wait runs out, the
  // thread sends nothing more and the alarm ends the process. It is detached because the expected
  // end never returns to join it.
  std::thread([&procedure, first, second] {
    if (!kxWaitUntil([] { return sWedged.load(); }, 20000)) return;
    kill(getpid(), first);
    if (!kxWaitUntil([&procedure] { return procedure.mTerminatingTicks.load() > 0; }, 20000)) return;
    kill(getpid(), second);
  }).detach();
  char program[] = "kw2";
  char* argv[] = {program, nullptr};
  iOSApplicationMain(1, argv, "SkeletonAppDelegate");
  // Reached only if the application returns, and then the exit code 0 fails the test. Leaving this
  // way also skips destructors, so the procedure is not destroyed under threads that still use it.
  std::_Exit(0);
}

// The expected code is 128 plus the second signal's number: 130 for SIGINT, 143 for SIGTERM. The
// mixed pair, SIGTERM then SIGINT, must give 130, which shows that the second signal decides and
// not the first.
TEST(iOSApplicationMain, ASecondSignalWhileTerminatingEndsTheProcessAtOnce) {
  const struct {
    int first, second;
  } cases[] = {{SIGINT, SIGINT}, {SIGTERM, SIGTERM}, {SIGTERM, SIGINT}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "signals " << c.first << ", " << c.second);
    EXPECT_EXIT(twoSignalsToAWedgedGame(c.first, c.second), ::testing::ExitedWithCode(128 + c.second),
                "kw2: a second signal while terminating: ending at once");
  }
}

}  // namespace
