// The application delegate driven by hand, one display refresh at a time.
#include "platform/ios/iOSAppDelegate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/KxMemoryRoot.h"
#include "engine/framework/sCapture.h"
#include "engine/framework/sMobileSkeletonMain.h"
#include "engine/render/sRender.h"
#include "engine/framework/iOSAppProcedure.h"
#include "platform/ios/NativeBridge.h"
#include "platform/ios/iOSApplication.h"
#include "tests/support/KxCapturedGame.h"
#include "tests/support/KxChildProcess.h"
#include "tests/support/KxTestMainSystem.h"

namespace {

class CountingProcedure : public cGameAppProcedure {
 public:
  using cGameAppProcedure::cGameAppProcedure;
  void tick(bool terminating) override {
    if (!terminating) mTicks.fetch_add(1);
    cGameAppProcedure::tick(terminating);
  }
  std::atomic<u32> mTicks{0};
};

// The program entry's steps, then the named delegate's launch; ends the game
// as termination does.
struct LaunchedDelegate {
  explicit LaunchedDelegate(const char* delegateClass) : procedure(&KxTestMainSystem::DTI, "KW2") {
    native::setAppProcedure(&procedure);
    initMemory();
    delegate = iOSCreateDelegate(delegateClass);
    if (delegate) launched = delegate->didFinishLaunching();
  }
  ~LaunchedDelegate() {
    if (launched) delegate->applicationWillTerminate();
    delete delegate;
  }
  CountingProcedure procedure;
  iOSAppDelegate* delegate = nullptr;
  bool launched = false;
};

void orientationAfterLaunch(const char* delegateClass, s32 gameOrientation, s32 deviceOrientation) {
  KxTestMainSystem::reset();
  LaunchedDelegate app(delegateClass);
  ASSERT_TRUE(app.launched);
  EXPECT_EQ(app.delegate->getGameOrientation(), gameOrientation);
  EXPECT_EQ(app.delegate->getDeviceOrientation(), deviceOrientation);
}

TEST(SkeletonAppDelegate, FixesTheGameToLandscape) {
  KX_EXPECT_IN_CHILD(orientationAfterLaunch("SkeletonAppDelegate", 1, 3));
  // The base delegate follows the device in any orientation.
  KX_EXPECT_IN_CHILD(orientationAfterLaunch("iOSAppDelegate", 2, 1));
}

// A frame that asks for another frame interval once the refresh that started it is over.
std::atomic<bool> sInFrame{false};
std::atomic<bool> sRequest{false};
std::atomic<bool> sRequested{false};

void requestIntervalInFirstFrame(KxTestMainSystem*, u32 frame) {
  if (frame != 1) return;
  sInFrame.store(true);
  while (!sRequest.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  native::setFrameInterval(2);
  sRequested.store(true);
}

void frameIntervalAtNextRefresh() {
  KxTestMainSystem::reset(&requestIntervalInFirstFrame);
  LaunchedDelegate app("SkeletonAppDelegate");
  ASSERT_TRUE(app.launched);
  iOSAppDelegate* d = app.delegate;
  EXPECT_EQ(d->getFrameInterval(), 1u);
  d->updateFrame();
  EXPECT_TRUE(kxWaitUntil([] { return sInFrame.load(); }));
  sRequest.store(true);
  EXPECT_TRUE(kxWaitUntil([] { return sRequested.load(); }));
  EXPECT_EQ(d->getFrameInterval(), 1u) << "applied before the next refresh";
  d->updateFrame();
  EXPECT_EQ(d->getFrameInterval(), 2u);
}

TEST(iOSAppDelegate, FrameIntervalRequestedInAFrameIsAppliedAtTheNextRefresh) {
  KX_EXPECT_IN_CHILD(frameIntervalAtNextRefresh());
}

void noTicksInBackground() {
  KxTestMainSystem::reset();
  LaunchedDelegate app("SkeletonAppDelegate");
  ASSERT_TRUE(app.launched);
  iOSAppDelegate* d = app.delegate;
  d->updateFrame();
  EXPECT_EQ(app.procedure.mTicks.load(), 1u);
  EXPECT_TRUE(kxWaitUntil([] { return KxTestMainSystem::frames() == 1; }));

  d->applicationDidEnterBackground();
  EXPECT_TRUE(d->isInBackground());
  d->setFrameInterval(2);
  for (int i = 0; i < 3; ++i) d->updateFrame();
  EXPECT_EQ(app.procedure.mTicks.load(), 1u);
  // The refresh itself goes on: the requested interval still takes effect.
  EXPECT_EQ(d->getFrameInterval(), 2u);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(KxTestMainSystem::frames(), 1u) << "a frame ran in the background";

  d->applicationWillEnterForeground();
  EXPECT_FALSE(d->isInBackground());
  d->updateFrame();
  EXPECT_EQ(app.procedure.mTicks.load(), 2u);
  EXPECT_TRUE(kxWaitUntil([] { return KxTestMainSystem::frames() == 2; }));
}

TEST(iOSAppDelegate, BackgroundStopsTheTick) { KX_EXPECT_IN_CHILD(noTicksInBackground()); }

// The game itself, captured: the camera clears to the capture's colour, the
// ticks execute the frames, and the read-back turned to landscape reaches
// the images.
void capturedGameFrames() {
  // The third image: the capture is running steadily by then.
  const std::string image =
      kxtest::captureGameImage(2, 8, [] { sCapture::get()->mBGColor = KxColor(200, 40, 10, 0); });
  const std::vector<u8> bmp(image.begin(), image.end());
  ASSERT_GE(bmp.size(), 54u + 3u);
  s32 size[2];
  std::memcpy(size, &bmp[18], sizeof size);
  EXPECT_EQ(size[0], 480);
  EXPECT_EQ(size[1], 320);
  // Blue, green, red: the capture's background all over.
  for (size_t at : {size_t(54), bmp.size() - 3})
    EXPECT_TRUE(bmp[at] == 10 && bmp[at + 1] == 40 && bmp[at + 2] == 200)
        << at << ": " << int(bmp[at]) << " " << int(bmp[at + 1]) << " " << int(bmp[at + 2]);
}

TEST(SkeletonAppDelegate, CapturedFramesShowWhatTheGameDraws) { KX_EXPECT_IN_CHILD(capturedGameFrames()); }

}  // namespace
