// The application procedure as the platform shell drives it: launch, the game
// thread's loop paced by ticks, termination, deletion and the life-cycle slots.
#include "engine/framework/iOSAppProcedure.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "engine/core/KxDebugReport.h"
#include "engine/core/KxMemoryRoot.h"
#include "engine/core/KxRegistry.h"
#include "engine/core/NativeSystem.h"
#include "engine/core/NativeThread.h"
#include "engine/core/sResource.h"
#include "engine/framework/sApp.h"
#include "engine/framework/sMain.h"
#include "engine/sound/sSound.h"
#include "game/framework/cGameAppProcedure.h"
#include "game/menu/sAppSaveData.h"
#include "platform/ios/NativeBridge.h"
#include "tests/support/KxChildProcess.h"
#include "tests/support/KxTestFileRoot.h"
#include "tests/support/KxTestMainSystem.h"
#include "tests/support/KxTestResource.h"

namespace {

// Runs the procedure's slot 1 as the shell's game thread does.
class GameThread {
 public:
  explicit GameThread(iOSAppProcedure* p)
      : mThread([this, p] {
          p->run();
          mDone.store(true, std::memory_order_release);
        }) {}
  ~GameThread() { mThread.join(); }
  bool done() const { return mDone.load(std::memory_order_acquire); }

 private:
  std::atomic<bool> mDone{false};
  std::thread mThread;
};

// Builds the procedure as the program entry does, memory set-up included.
template <class Procedure = iOSAppProcedure>
struct Launched {
  explicit Launched(const KxDTI* mainClass = &KxTestMainSystem::DTI) : procedure(mainClass, "KW2") {
    initMemory();
  }
  Procedure procedure;
};

// ---- construction, init and deletion ----

void constructionAndDeletion() {
  KxTestMainSystem::reset();
  Launched<> app;
  iOSAppProcedure& p = app.procedure;
  EXPECT_TRUE(nativeIsInitialized());
  EXPECT_STREQ(nativeGetProductCode(), "KW2");
  ASSERT_NE(p.getApp(), nullptr);
  EXPECT_EQ(sApp::get(), p.getApp());
  EXPECT_NE(gKxMemoryRoot, nullptr);
  EXPECT_EQ(nativeGetCurrentThreadId(), NATIVE_THREAD_ID_APP);
  EXPECT_EQ(gKxDebugChannel.handler, &sApp::reportHandler);
  EXPECT_FALSE(p.isSoundRetry());

  p.init();
  EXPECT_STREQ(KxRegistry::get().getFileName(), "iosconfig.ini");
  sMain* main = p.getApp()->getMainSystem();
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(main->getDTI(), &KxTestMainSystem::DTI);
  EXPECT_EQ(sMain::get(), main);

  p.deleteGame();
  EXPECT_EQ(p.getApp(), nullptr);
  EXPECT_EQ(sApp::get(), nullptr);
  EXPECT_EQ(sMain::get(), nullptr);
  EXPECT_EQ(KxTestMainSystem::destroyed(), 1u);
  EXPECT_EQ(gKxMemoryRoot, nullptr);
  EXPECT_FALSE(nativeIsAppThreadRegistered());
  // Slots after deletion find nothing to act on.
  p.tick(false);
  p.tick(true);
  EXPECT_TRUE(p.willTerminate());
  p.deleteGame();
  EXPECT_EQ(KxTestMainSystem::destroyed(), 1u);
}

TEST(iOSAppProcedure, InitCreatesTheMainSystemAndDeleteGameEndsTheFrameworkObject) {
  KX_EXPECT_IN_CHILD(constructionAndDeletion());
}

void initWithClass(const KxDTI* mainClass) {
  Launched<> app(mainClass);
  app.procedure.init();
}

TEST(iOSAppProcedure, InitWithAClassThatIsNoMainSystemEndsTheProcess) {
  const KxDTI* const notMainSystems[] = {&sApp::DTI, &cSystem::DTI, nullptr};
  for (const KxDTI* record : notMainSystems) {
    SCOPED_TRACE(record ? record->getName() : "null");
    EXPECT_EXIT(
        {
          kxChildStart();
          initWithClass(record);
          std::_Exit(0);
        },
        ::testing::ExitedWithCode(1), "");
  }
}

// ---- the game thread's loop ----

// What the frame hook sees on the game thread.
std::atomic<u32> sThreadIdInFrame{0};
std::atomic<s32> sMainLoopThreadInFrame{-1};
std::atomic<bool> sInHeldFrame{false};
std::atomic<bool> sReleaseHeldFrame{false};
constexpr u32 kHeldFrame = 3;

void recordAndHold(KxTestMainSystem* self, u32 frame) {
  if (frame == 1) {
    sThreadIdInFrame.store(nativeGetCurrentThreadId());
    sMainLoopThreadInFrame.store(self->getMainLoopThread());
  }
  if (frame == kHeldFrame) {
    sInHeldFrame.store(true);
    while (!sReleaseHeldFrame.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

void framesFollowTicks() {
  KxTestMainSystem::reset(&recordAndHold);
  Launched<> app;
  iOSAppProcedure& p = app.procedure;
  // A tick before the main system exists does nothing and leaves no frame behind.
  p.tick(false);
  p.tick(true);
  EXPECT_EQ(p.getApp()->getMainSystem(), nullptr);
  p.init();
  sMain* main = p.getApp()->getMainSystem();
  ASSERT_NE(main, nullptr);
  {
    GameThread game(&p);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(KxTestMainSystem::frames(), 0u) << "a frame ran without a tick";

    for (u32 n = 1; n < kHeldFrame; ++n) {
      p.tick(false);
      EXPECT_TRUE(kxWaitUntil([n] { return KxTestMainSystem::frames() == n; })) << "tick " << n;
    }
    EXPECT_EQ(sThreadIdInFrame.load(), NATIVE_THREAD_ID_MAIN);
    EXPECT_EQ(sMainLoopThreadInFrame.load(), s32(NATIVE_THREAD_ID_MAIN));

    // Ticks that arrive while a frame runs let exactly one more frame through.
    p.tick(false);
    EXPECT_TRUE(kxWaitUntil([] { return sInHeldFrame.load(); }));
    for (int i = 0; i < 3; ++i) p.tick(false);
    sReleaseHeldFrame.store(true);
    EXPECT_TRUE(kxWaitUntil([] { return KxTestMainSystem::frames() == kHeldFrame + 1; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(KxTestMainSystem::frames(), kHeldFrame + 1);

    // Termination wakes the waiting game thread, which leaves its loop.
    EXPECT_TRUE(p.willTerminate());
    EXPECT_TRUE(main->isQuit());
    EXPECT_TRUE(kxWaitUntil([&game] { return game.done(); }));
    if (!game.done()) main->signalFrame();
  }
  EXPECT_EQ(KxTestMainSystem::frames(), kHeldFrame + 1);
  EXPECT_FALSE(nativeIsMainThreadRegistered());
  // Terminating ticks and a repeated request after that are harmless.
  p.tick(true);
  p.tick(true);
  EXPECT_TRUE(p.willTerminate());
  p.deleteGame();
  EXPECT_EQ(sApp::get(), nullptr);
}

TEST(iOSAppProcedure, GameThreadRunsOneFramePerTickUntilTermination) {
  KX_EXPECT_IN_CHILD(framesFollowTicks());
}

// ---- resize ----

// The game thread reads the screen size all through one frame while the
// main thread resizes the drawable over and over.
std::atomic<bool> sReadingSize{false};
std::atomic<bool> sStopReadingSize{false};
std::atomic<u32> sTornSizes{0};

void readSizeUntilStopped(KxTestMainSystem* self, u32 frame) {
  if (frame != 1) return;
  sReadingSize.store(true);
  do {
    s32 w = 0, h = 0;
    self->getScreenSize(&w, &h);
    if (!(w == 320 && h == 480) && !(w == 200 && h == 100)) sTornSizes.fetch_add(1);
  } while (!sStopReadingSize.load());
}

void resizeWhileTheGameReads() {
  KxTestMainSystem::reset(&readSizeUntilStopped);
  Launched<> app;
  iOSAppProcedure& p = app.procedure;
  native::setDefaultViewSize(320, 480);
  p.init();
  sMain* main = p.getApp()->getMainSystem();
  ASSERT_NE(main, nullptr);
  {
    GameThread game(&p);
    p.tick(false);
    EXPECT_TRUE(kxWaitUntil([] { return sReadingSize.load(); }));
    for (int i = 0; i < 2000; ++i) {
      const bool small = i % 2 == 0;
      native::setDefaultViewSize(small ? 200 : 320, small ? 100 : 480);
      p.willResizeDrawable();
      p.didResizeDrawable();
    }
    sStopReadingSize.store(true);
    EXPECT_TRUE(p.willTerminate());
    EXPECT_TRUE(kxWaitUntil([&game] { return game.done(); }));
  }
  EXPECT_EQ(sTornSizes.load(), 0u) << "a width and a height of different sizes";
  // The last resize is the size the main system answers.
  s32 w = 0, h = 0;
  main->getScreenSize(&w, &h);
  EXPECT_EQ(w, 320);
  EXPECT_EQ(h, 480);
  p.deleteGame();
}

TEST(iOSAppProcedure, AResizeHandsTheScreenSizeToAGameThreadThatReadsItMidFrame) {
  KX_EXPECT_IN_CHILD(resizeWhileTheGameReads());
}

// ---- sound restart ----

// Its output starts only at the attempt after the given number of failures.
class FlakySound : public sSound {
 public:
  explicit FlakySound(u32 failures) : mFailures(failures) {}
  void activate() override {
    if (++mAttempts > mFailures) sSound::activate();
  }
  u32 attempts() const { return mAttempts; }

 private:
  u32 mFailures;
  u32 mAttempts = 0;
};

void soundRetry() {
  Launched<> app;
  iOSAppProcedure& p = app.procedure;

  // Without a sound system, becoming active and ticking do nothing.
  p.didBecomeActive();
  EXPECT_FALSE(p.isSoundRetry());
  p.tick(false);

  for (u32 failures : {0u, 1u, 3u}) {
    SCOPED_TRACE(failures);
    FlakySound sound(failures);
    p.didBecomeActive();
    EXPECT_EQ(p.isSoundRetry(), failures > 0);
    // Every tick tries again, terminating or not, until the output runs.
    for (u32 i = 0; i < failures; ++i) {
      EXPECT_FALSE(sound.isOutputRunning());
      EXPECT_TRUE(p.isSoundRetry());
      p.tick(i % 2 == 1);
    }
    EXPECT_TRUE(sound.isOutputRunning());
    EXPECT_EQ(sound.attempts(), failures + 1);
    p.tick(false);
    EXPECT_FALSE(p.isSoundRetry());
    p.tick(false);
    EXPECT_EQ(sound.attempts(), failures + 1) << "retried after the output ran";
  }

  // The sound system going away while a retry is pending ends the retry.
  {
    FlakySound sound(5);
    p.didBecomeActive();
    EXPECT_TRUE(p.isSoundRetry());
  }
  p.tick(false);
  EXPECT_FALSE(p.isSoundRetry());
}

TEST(iOSAppProcedure, SoundThatDoesNotRestartIsRetriedAtEveryTick) { KX_EXPECT_IN_CHILD(soundRetry()); }

// ---- the game's life-cycle additions ----

class TestSaveData : public sAppSaveData {
 public:
  void setBusy(bool busy) { mBusy.store(busy ? 1 : 0, std::memory_order_release); }
};

// The snapshot slot's file is written only over an existing system file and
// from a snapshot that was taken.
void saveOnResignActive() {
  Launched<cGameAppProcedure> app;
  struct Case {
    bool exists, valid, saves;
  };
  for (const Case& c : {Case{false, false, false}, Case{true, false, false}, Case{false, true, false},
                        Case{true, true, true}}) {
    SCOPED_TRACE(testing::Message() << "exists " << c.exists << " valid " << c.valid);
    KxTestFileRoot root;
    sAppSaveData save;
    save.init();
    if (c.exists) {
      ASSERT_EQ(save.saveSystem(), 0u);
    }
    if (c.valid) save.takeSnapshot();
    app.procedure.willResignActive();
    save.waitUntilIdle();
    EXPECT_EQ(!root.read("Documents/kw2/Savedata/kw2_game2.dat").empty(), c.saves);
    EXPECT_EQ(save.mCurrentSlot, c.saves ? 2 : sAppSaveData::SLOT_NONE);
  }
  // Without a save data system there is nothing to ask.
  app.procedure.willResignActive();
}

TEST(cGameAppProcedure, ResigningActiveSavesOnlyAnExistingSignedSystemFile) {
  KX_EXPECT_IN_CHILD(saveOnResignActive());
}

void gestureSetOnBecomeActive() {
  Launched<cGameAppProcedure> app;
  EXPECT_EQ(native::getGestureSet(), 1u);
  app.procedure.didBecomeActive();
  EXPECT_EQ(native::getGestureSet(), 3u);
  // With a sound system the engine's restart still happens.
  native::setGestureSet(1);
  FlakySound sound(1);
  app.procedure.didBecomeActive();
  EXPECT_EQ(native::getGestureSet(), 3u);
  EXPECT_EQ(sound.attempts(), 1u);
  EXPECT_TRUE(app.procedure.isSoundRetry());
}

TEST(cGameAppProcedure, BecomingActiveSelectsTheUserGestureSet) { KX_EXPECT_IN_CHILD(gestureSetOnBecomeActive()); }

void backgroundWaitsForSaveData() {
  Launched<> app;
  // Nothing to wait for.
  app.procedure.didEnterBackground();

  TestSaveData save;
  save.setBusy(true);
  std::atomic<bool> finished{false};
  std::thread storage([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    finished.store(true);
    save.setBusy(false);
  });
  app.procedure.didEnterBackground();
  EXPECT_TRUE(finished.load()) << "returned while the save data was busy";
  EXPECT_FALSE(save.isBusy());
  storage.join();
}

TEST(iOSAppProcedure, EnteringTheBackgroundWaitsUntilTheSaveDataIsIdle) {
  KX_EXPECT_IN_CHILD(backgroundWaitsForSaveData());
}

void foregroundRestoresUnloadedResources() {
  Launched<> app;
  app.procedure.willEnterForeground();  // no resource manager yet: nothing to do
  KxTestFileRoot root;
  ASSERT_TRUE(root.write("nativeIOS/n.tnb", "native"));
  nativeSetResourceRoot(root.path().c_str());
  sResource* resources = new sResource();
  auto* n = static_cast<rTestBlob*>(resources->requestResource(&rTestNativeBlob::DTI, "n", sResource::REQUEST_NOW));
  ASSERT_NE(n, nullptr);
  ASSERT_TRUE(n->unload());
  app.procedure.willEnterForeground();
  EXPECT_EQ(n->data(), "native");
  EXPECT_FALSE(n->getState() & cResource::STATE_UNLOADED);
  n->release();
  delete resources;
  nativeSetResourceRoot(nullptr);
}

TEST(iOSAppProcedure, EnteringTheForegroundRestoresUnloadedResources) {
  KX_EXPECT_IN_CHILD(foregroundRestoresUnloadedResources());
}

}  // namespace
