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
#include "engine/framework/iOSAppProcedure.h"
#include "engine/framework/sCapture.h"
#include "engine/render/sRender.h"
#include "game/framework/cGameAppProcedure.h"
#include "game/framework/sMobileSkeletonMain.h"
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
    // The tick that ends the game is not counted, so the count matches the refreshes that were let
    // through.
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
    // Without a delegate, launched stays false and the callers' assertions stop before using the
    // pointer.
    if (delegate) launched = delegate->didFinishLaunching();
  }
  ~LaunchedDelegate() {
    // Termination is paired with a launch that succeeded. The delegate is deleted after it, while
    // the procedure it works with still exists.
    if (launched) delegate->applicationWillTerminate();
    delete delegate;
  }
  // Being a member, the procedure outlives the destructor's body, so it is still valid while the
  // delegate terminates and is deleted.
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
  // The launch takes the bundle's version, which the bridge reads.
  EXPECT_STREQ(app.delegate->getVersion(), KX_PROJECT_VERSION);
  // The bridge's version query takes no delegate, so this one has to be registered as the current
  // one first.
  iOSAppDelegate::setFrameworkAppDelegate(app.delegate);
  EXPECT_STREQ(native::getVersion(), KX_PROJECT_VERSION);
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

// Runs inside the game's frame. Frame 1 reports that it has begun, then waits for the test's
// signal before asking for interval 2, so the request falls after the refresh call that started
// the frame has returned. The last flag tells the test that the request was made.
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
  // EXPECT and not ASSERT, because returning here would leave sRequest unset and a frame that did
  // begin would wait for it forever.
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
  // The first frame must be finished before the game goes to the background, or it could be
  // mistaken later for one that ran there.
  EXPECT_TRUE(kxWaitUntil([] { return KxTestMainSystem::frames() == 1; }));

  d->applicationDidEnterBackground();
  EXPECT_TRUE(d->isInBackground());
  d->setFrameInterval(2);
  for (int i = 0; i < 3; ++i) d->updateFrame();
  EXPECT_EQ(app.procedure.mTicks.load(), 1u);
  // The refresh itself goes on: the requested interval still takes effect.
  EXPECT_EQ(d->getFrameInterval(), 2u);
  // Frames run apart from the refresh call, so a stray one gets a little time to show itself
  // before the count is checked.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(KxTestMainSystem::frames(), 1u) << "a frame ran in the background";

  d->applicationWillEnterForeground();
  EXPECT_FALSE(d->isInBackground());
  d->updateFrame();
  EXPECT_EQ(app.procedure.mTicks.load(), 2u);
  EXPECT_TRUE(kxWaitUntil([] { return KxTestMainSystem::frames() == 2; }));
}

TEST(iOSAppDelegate, BackgroundStopsTheTick) { KX_EXPECT_IN_CHILD(noTicksInBackground()); }

TEST(iOSAppDelegate, DecidesTheDeviceTypeFromModelIdiomAndScale) {
  struct Case {
    const char* model;
    s32 idiom;
    f32 scale;
    s32 type;
  };
  // The model name does not decide alone. An iPhone Simulator gives 5 at scale 0 and 6 at scale 2,
  // but at scale 1 it gives 1 like the phone itself, whereas the iPad Simulator gives 7 at both
  // scales listed.
  const Case cases[] = {
      {"iPhone", 0, 1.0f, 1},           {"iPod touch", 0, 2.0f, 2},        {"iPad", 1, 1.0f, 3},
      {"iPad", 1, 2.0f, 4},             {"iPhone Simulator", 0, 0.0f, 5},  {"iPhone Simulator", 0, 2.0f, 6},
      {"iPhone Simulator", 0, 1.0f, 1}, {"iPad Simulator", 1, 2.0f, 7},    {"iPad Simulator", 1, 0.0f, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.model << " " << c.idiom << " " << c.scale);
    EXPECT_EQ(iOSAppDelegate::decideDeviceType(c.model, c.idiom, c.scale), c.type);
  }
  // A phone renders at most at 2, a tablet at most at 1.
  EXPECT_EQ(SkeletonAppDelegate::contentScaleFor(3.0f, 0), 2.0f);
  EXPECT_EQ(SkeletonAppDelegate::contentScaleFor(2.0f, 1), 1.0f);
  // A scale that does not exceed the limit is passed on unchanged.
  EXPECT_EQ(SkeletonAppDelegate::contentScaleFor(1.0f, 0), 1.0f);
  EXPECT_EQ(SkeletonAppDelegate::contentScaleFor(1.0f, 1), 1.0f);
}

TEST(iOSAppDelegate, FollowsTheDeviceOnlyInOrientationsTheGameAccepts) {
  iOSAppDelegate d;
  d.setDeviceOrientation(3);
  d.setGameOrientation(1);
  d.rotateNotification(1);  // portrait: recorded, not taken
  EXPECT_EQ(d.getRawDeviceOrientation(), 1);
  EXPECT_EQ(d.getDeviceOrientation(), 3);
  // Widening what the game accepts does not take up the portrait turn recorded earlier. The device
  // orientation changes at the next turn to a different raw value.
  d.setGameOrientation(2);
  d.rotateNotification(1);  // the same raw value again is no turn
  EXPECT_EQ(d.getDeviceOrientation(), 3);
  d.rotateNotification(4);
  EXPECT_EQ(d.getDeviceOrientation(), 4);
  d.rotateNotification(2);
  EXPECT_EQ(d.getDeviceOrientation(), 2);
  // With the notifications off nothing follows the device.
  d.activateOrientationNotification(false);
  // Unlike the refused portrait turn above, this one does not even change the raw value, which
  // stays at 2.
  d.rotateNotification(3);
  EXPECT_EQ(d.getRawDeviceOrientation(), 2);
  EXPECT_EQ(d.getDeviceOrientation(), 2);
}

// The procedures' slots, as letters in call order.
std::string sCalls;

// The overrides write their digit and do not call the base class, so the string shows the calls
// and nothing else happens.
class SlotProcedure : public cGameAppProcedure {
 public:
  using cGameAppProcedure::cGameAppProcedure;
  void didEnterBackground() override { sCalls += "5"; }
  void willEnterForeground() override { sCalls += "6"; }
  void willResignActive() override { sCalls += "7"; }
  void didBecomeActive() override { sCalls += "8"; }
  void didReceiveMemoryWarning() override { sCalls += "9"; }
};

// Each entry is an s and the slot's number, which keeps it apart from the procedure's digits. The
// suffix records the argument, so a wrong flag changes the string too.
class SlotSound : public iOSSoundProcedure {
 public:
  void audioRouteChanged() override { sCalls += "s0"; }
  void didEnterBackground() override { sCalls += "s1"; }
  void headphonesChanged(bool connected) override { sCalls += connected ? "s2+" : "s2-"; }
  void screenshotTaken(bool taken) override { sCalls += taken ? "s3" : "s3?"; }
};

void lifeCycleSlots() {
  SlotProcedure procedure(&KxTestMainSystem::DTI, "KW2");
  native::setAppProcedure(&procedure);
  iOSAppDelegate d;
  // Without a sound procedure the audio notifications reach nothing.
  d.audioRouteChangeNotification(1, false, 1);
  d.userTookScreenshot();
  EXPECT_EQ(sCalls, "");
  // The sound system registers through the bridge into the delegate's slot.
  SlotSound sound;
  native::setSoundProcedure(&sound);
  EXPECT_EQ(iOSAppDelegate::getSoundProcedure(), &sound);

  struct Case {
    const char* name;
    void (*run)(iOSAppDelegate&);
    const char* calls;
  };
  // In s15 the sound procedure's slot 1 comes before the procedure's slot 5. For a route change
  // the arguments are the reason, whether the old output was headphones, and how many new outputs
  // are. Reason 1 gives one s2+ for each new one, reason 2 gives s2- if the old one was, and s0
  // closes every case. Reason 3 ignores both.
  const Case cases[] = {
      {"background", [](iOSAppDelegate& a) { a.applicationDidEnterBackground(); }, "s15"},
      {"foreground", [](iOSAppDelegate& a) { a.applicationWillEnterForeground(); }, "6"},
      {"resign active", [](iOSAppDelegate& a) { a.applicationWillResignActive(); }, "7"},
      {"become active", [](iOSAppDelegate& a) { a.applicationDidBecomeActive(); }, "8"},
      {"memory warning", [](iOSAppDelegate& a) { a.applicationDidReceiveMemoryWarning(); }, "9"},
      {"screenshot", [](iOSAppDelegate& a) { a.userTookScreenshot(); }, "s3"},
      {"route: the old device, not headphones, went",
       [](iOSAppDelegate& a) { a.audioRouteChangeNotification(2, false, 0); }, "s0"},
      {"route: headphones went", [](iOSAppDelegate& a) { a.audioRouteChangeNotification(2, true, 0); }, "s2-s0"},
      {"route: two headphone outputs came",
       [](iOSAppDelegate& a) { a.audioRouteChangeNotification(1, false, 2); }, "s2+s2+s0"},
      {"route: another reason", [](iOSAppDelegate& a) { a.audioRouteChangeNotification(3, true, 1); }, "s0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared for each case so that the comparison sees the calls of one event alone.
    sCalls.clear();
    c.run(d);
    EXPECT_EQ(sCalls, c.calls);
  }
  d.applicationDidEnterBackground();
  EXPECT_TRUE(d.isInBackground());
  d.applicationWillEnterForeground();
  EXPECT_FALSE(d.isInBackground());
  // The slot is static and holds a pointer to a local object, so it is emptied before that object
  // goes away.
  native::setSoundProcedure(nullptr);
}

TEST(iOSAppDelegate, LifeCycleEventsCallTheProceduresSlotsInOrder) { KX_EXPECT_IN_CHILD(lifeCycleSlots()); }

// The game itself, captured: the camera clears to the capture's colour, the
// ticks execute the frames, and the read-back turned to landscape reaches
// the images.
void capturedGameFrames() {
  // The third image: the capture is running steadily by then.
  const std::string image =
      kxtest::captureGameImage(2, 8, [] { sCapture::get()->mBGColor = KxColor(200, 40, 10, 0); });
  const std::vector<u8> bmp(image.begin(), image.end());
  // A 54-byte header and at least one pixel of three bytes. A row of 480 pixels takes 1440 bytes,
  // a multiple of four, so rows have no padding and the last three bytes of the file are a pixel
  // as well.
  ASSERT_GE(bmp.size(), 54u + 3u);
  s32 size[2];
  // Width and height follow each other at byte 18 of a BMP. They are copied out because that
  // offset is not aligned for a 32-bit read.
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
