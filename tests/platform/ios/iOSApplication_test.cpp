// The headless application loop: options, delegate creation and whole runs.
#include "platform/ios/iOSApplication.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "engine/core/KxMemoryRoot.h"
#include "engine/core/NativeSystem.h"
#include "engine/framework/iOSAppProcedure.h"
#include "engine/framework/sApp.h"
#include "platform/ios/NativeBridge.h"
#include "platform/ios/iOSAppDelegate.h"
#include "tests/support/KxChildProcess.h"
#include "tests/support/KxTestMainSystem.h"

namespace {

// Each row becomes a real argument vector with the program's name in front, as main would get it.
// The accepted rows pin the bounds: no option leaves -1, and 0 is a valid count while -1 typed by
// hand is refused. "5x" fails although it starts with a number, and one bad word spoils a line
// whose other words are good.
TEST(iOSParseOptions, AcceptsOnlyAWholeNumberOfFrames) {
  struct Case {
    std::vector<std::string> args;
    bool ok;
    s64 frames;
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
  };
  for (const Case& c : cases) {
    // The strings own the characters that argv points into, so all words are in place before the
    // first data() is taken; a later insert could move them.
    std::vector<std::string> words{"kw2"};
    words.insert(words.end(), c.args.begin(), c.args.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    // The closing null follows the convention for main and is not counted: the parser is given
    // words.size(), which leaves it out.
    argv.push_back(nullptr);
    std::string shown;
    for (const std::string& w : c.args) shown += " [" + w + "]";
    SCOPED_TRACE(shown);

    iOSApplicationOptions options;
    EXPECT_EQ(iOSParseOptions(int(words.size()), argv.data(), &options), c.ok);
    // In refused rows the -1 is only a filler; the number is compared just where the parse
    // succeeded.
    if (c.ok) {
      EXPECT_EQ(options.frames, c.frames);
    }
  }
}

// The folder is a word of its own, and it must be there and not be empty. The words are char
// arrays because argv takes writable characters.
TEST(iOSParseOptions, CaptureTakesAFolder) {
  char kw2[] = "kw2", capture[] = "--capture", folder[] = "/tmp/frames", empty[] = "";
  char* ok[] = {kw2, capture, folder, nullptr};
  iOSApplicationOptions options;
  ASSERT_TRUE(iOSParseOptions(3, ok, &options));
  EXPECT_STREQ(options.captureFolder, "/tmp/frames");
  char* missing[] = {kw2, capture, nullptr};
  EXPECT_FALSE(iOSParseOptions(2, missing, &options));
  char* blank[] = {kw2, capture, empty, nullptr};
  EXPECT_FALSE(iOSParseOptions(3, blank, &options));
}

// A delegate that was never launched can be deleted straight away. An unknown, an empty and a null
// name all give null instead of some default delegate.
TEST(iOSCreateDelegate, KnowsTheShellsDelegateClasses) {
  for (const char* name : {"SkeletonAppDelegate", "iOSAppDelegate"}) {
    iOSAppDelegate* d = iOSCreateDelegate(name);
    EXPECT_NE(d, nullptr) << name;
    delete d;
  }
  EXPECT_EQ(iOSCreateDelegate("NoSuchDelegate"), nullptr);
  EXPECT_EQ(iOSCreateDelegate(""), nullptr);
  EXPECT_EQ(iOSCreateDelegate(nullptr), nullptr);
}

// The two refusals have exit codes of their own: 2 for the options, 1 for the delegate's name. The
// app object and the native system are still there afterwards, so neither path ran a teardown.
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
  // Nothing was launched.
  ASSERT_NE(procedure.getApp(), nullptr);
  EXPECT_EQ(procedure.getApp()->getMainSystem(), nullptr);
  EXPECT_TRUE(nativeIsInitialized());
}

TEST(iOSApplicationMain, RefusesBadOptionsAndUnknownDelegatesWithoutLaunching) {
  KX_EXPECT_IN_CHILD(mainWithBadArguments());
}

// The game's procedure, counting what the shell calls.
class CountingProcedure : public cGameAppProcedure {
 public:
  using cGameAppProcedure::cGameAppProcedure;
  // Terminating ticks are counted apart, so that the three ticks expected by runFrames stay exact
  // whatever the teardown adds.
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
  // The procedure is registered before the memory is set up and the delegate made. With an unknown
  // name the launch is skipped and launched stays false.
  explicit HeadlessGame(const char* delegateClass = "SkeletonAppDelegate")
      : procedure(&KxTestMainSystem::DTI, "KW2") {
    native::setAppProcedure(&procedure);
    initMemory();
    delegate = iOSCreateDelegate(delegateClass);
    launched = delegate && delegate->didFinishLaunching();
  }
  // Only the delegate is deleted here: ending the game is left to iOSRunLoop, whose teardown
  // expectTornDown checks.
  ~HeadlessGame() { delete delegate; }
  CountingProcedure procedure;
  iOSAppDelegate* delegate = nullptr;
  bool launched = false;
};

// Holds only after KxTestMainSystem::reset() at the start of the test and one whole run, since
// exactly one destroyed main system is expected.
void expectTornDown(const HeadlessGame& game) {
  EXPECT_TRUE(game.delegate->isGameThreadTerminated());
  EXPECT_TRUE(game.delegate->isGameDeleted());
  EXPECT_EQ(game.procedure.getApp(), nullptr);
  EXPECT_EQ(sApp::get(), nullptr);
  EXPECT_EQ(KxTestMainSystem::destroyed(), 1u);
  EXPECT_FALSE(nativeIsInitialized());
}

void runFrames() {
  KxTestMainSystem::reset();
  HeadlessGame game;
  ASSERT_TRUE(game.launched);
  EXPECT_EQ(iOSAppDelegate::getFrameworkAppDelegate(), game.delegate);
  iOSApplicationOptions options;
  options.frames = 3;
  EXPECT_EQ(iOSRunLoop(game.delegate, options), 0);
  EXPECT_EQ(game.procedure.mTicks.load(), 3u);
  EXPECT_EQ(game.procedure.mTerminateRequests.load(), 1u);
  // The game thread may fall behind the ticks, so three ticks give at least one frame and at most
  // three.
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
  EXPECT_EQ(KxTestMainSystem::frames(), kSelfQuitFrame);
  EXPECT_LT(game.procedure.mTicks.load(), 600u) << "the loop ran to its frame limit";
  // The game left by itself, so the loop asked for no termination, yet the same full teardown is
  // expected.
  EXPECT_EQ(game.procedure.mTerminateRequests.load(), 0u);
  EXPECT_TRUE(game.delegate->isQuitRequested());
  expectTornDown(game);
}

TEST(iOSRunLoop, EndsWhenTheGameThreadLeavesItsLoop) { KX_EXPECT_IN_CHILD(gameEndsItself()); }

}  // namespace
