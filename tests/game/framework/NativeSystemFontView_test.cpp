// The system-font bridge: records copied, styling queued to the main thread,
// no bitmap listed; and the whole road from a registered label through the
// frame loop to the main thread.
#include "platform/ios/NativeSystemFontView.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <numbers>
#include <string>
#include <thread>

#include "engine/gui/cSystemFontLabel.h"
#include "engine/gui/cSystemFontView.h"
#include "engine/gui/sSystemFont.h"
#include "platform/ios/NativeMainQueue.h"
#include "platform/ios/iOSAppDelegate.h"
#include "platform/ios/iOSApplication.h"
#include "tests/support/KxCapturedGame.h"
#include "tests/support/KxChildProcess.h"
#include "tests/support/KxTestMainSystem.h"

namespace nsf = native::systemFont;

namespace {

// The view object made and its set-up run, as the display tick would.
std::shared_ptr<NativeSystemFontView> readyPlatformView(nsf::View& view) {
  native::runMainQueue();
  return view.getPlatformView();
}

TEST(NativeSystemFontText, IsCopiedWithAtMost1023BytesAndNeverEndsInsideACharacter) {
  struct Case {
    std::string text;
    size_t kept;
  } cases[] = {
      {"short", 5},
      {std::string(1023, 'a'), 1023},
      {std::string(1024, 'a'), 1023},
      {std::string(3000, 'a'), 1023},
      {std::string(1022, 'a') + "\xc3\xa9", 1022},        // a 2-byte character across the end
      {std::string(1021, 'a') + "\xe3\x81\x82", 1021},    // a 3-byte character across the end
      {std::string(1020, 'a') + "\xe3\x81\x82", 1023},    // ends exactly on it
      {std::string(1020, 'a') + "\xf0\x9f\x98\x80", 1020},  // a 4-byte one
  };
  for (const Case& c : cases) {
    nsf::Label label;
    std::memset(label.text, 'x', sizeof label.text);
    nsf::setText(&label, c.text.c_str());
    EXPECT_EQ(std::strlen(label.text), c.kept) << c.text.size();
    EXPECT_EQ(std::memcmp(label.text, c.text.data(), c.kept), 0);
  }
  nsf::Label label;
  nsf::setText(&label, nullptr);
  EXPECT_STREQ(label.text, "");
}

TEST(NativeSystemFontView, ListsNoBitmapAndAnswersZeroOutOfRange) {
  nsf::View view;
  EXPECT_EQ(nsf::getBitmapCount(&view), 0u);
  u8 out[16];
  std::memset(out, 0x5a, sizeof out);
  nsf::copyBitmap(&view, out, 0);
  EXPECT_EQ(out[0], 0x5a);
  const u8 pixels[2 * 1 * 4] = {1, 2, 3, 4, 5, 6, 7, 8};
  nsf::addBitmapForTest(&view, 9, 2, 1, pixels);
  nsf::addBitmapForTest(&view, 10, 0, 0, nullptr);
  ASSERT_EQ(nsf::getBitmapCount(&view), 2u);
  for (s32 index : {-1, 2}) {
    EXPECT_EQ(nsf::getBitmapWidth(&view, index), 0);
    EXPECT_EQ(nsf::getBitmapHeight(&view, index), 0);
    EXPECT_EQ(nsf::getBitmapTag(&view, index), 0);
    nsf::copyBitmap(&view, out, index);
    EXPECT_EQ(out[0], 0x5a);
  }
  EXPECT_EQ(nsf::getBitmapTag(&view, 1), 10);
  nsf::copyBitmap(&view, out, 1);  // no pixels
  EXPECT_EQ(out[0], 0x5a);
  nsf::copyBitmap(&view, out, 0);
  EXPECT_EQ(std::memcmp(out, pixels, sizeof pixels), 0);
  EXPECT_EQ(out[8], 0x5a);
  nsf::clearBitmaps(&view);
  EXPECT_EQ(nsf::getBitmapCount(&view), 0u);
  EXPECT_EQ(nsf::getBitmapWidth(&view, 0), 0);
  native::runMainQueue();
}

TEST(NativeSystemFontView, IsMadeOnTheMainThreadAndTurnedToTheOrientation) {
  nsf::View view;
  EXPECT_FALSE(view.isReady());
  EXPECT_NE(view.tag, 0);
  EXPECT_EQ(view.screenWidth, 320);  // the default view, no delegate
  EXPECT_EQ(view.screenHeight, 480);
  EXPECT_EQ(view.deviceKind, 0);
  std::shared_ptr<NativeSystemFontView> platform = readyPlatformView(view);
  ASSERT_TRUE(platform);
  EXPECT_TRUE(view.isReady());
  EXPECT_EQ(platform->mTag, view.tag);
  EXPECT_FALSE(platform->mHidden);
  EXPECT_TRUE(platform->mClearBackground);
  EXPECT_FALSE(platform->mUserInteraction);
  EXPECT_FLOAT_EQ(platform->mContentScale, 1.0f);
  EXPECT_TRUE(platform->mInSuperview);

  struct Case {
    s32 orientation;
    f64 width, height, rotation;
  } cases[] = {{1, 375, 667, 0}, {2, 375, 667, std::numbers::pi}, {3, 667, 375, std::numbers::pi / 2},
               {4, 667, 375, -std::numbers::pi / 2}, {0, 375, 667, 0}};
  NativeSystemFontView turned(375, 667);
  for (const Case& c : cases) {
    turned.updateOrientation(c.orientation);
    EXPECT_EQ(turned.mWidth, c.width) << c.orientation;
    EXPECT_EQ(turned.mHeight, c.height) << c.orientation;
    EXPECT_EQ(turned.mCenterX, 187.5);
    EXPECT_EQ(turned.mCenterY, 333.5);
    EXPECT_DOUBLE_EQ(turned.mRotation, c.rotation) << c.orientation;
  }
}

TEST(NativeSystemFontView, DeviceKindFollowsTheDeviceType) {
  const s32 kinds[] = {2, 0, 0, 1, 1, 0, 0, 1, 2};  // types 0-8
  for (s32 type = 0; type <= 8; ++type) EXPECT_EQ(nsf::deviceKindFor(type), kinds[type]) << type;
}

TEST(NativeSystemFontView, StylesACopyOfTheRecordByFitModeAndNothingForTag0) {
  nsf::View view;
  std::shared_ptr<NativeSystemFontView> platform = readyPlatformView(view);
  ASSERT_TRUE(platform);

  nsf::Label record;
  nsf::setRect(&record, 10, 20, 30, 40);
  nsf::setTextColor(&record, nsf::makeColor(255, 0, 51, 255));
  nsf::setBackColor(&record, nsf::makeColor(0, 0, 0, 0));
  nsf::setFontSize(&record, 24);
  nsf::setHidden(&record, true);
  nsf::setText(&record, "first");
  nsf::applyLabel(&view, &record);  // tag 0
  record.labelTag = 7;
  nsf::setFitMode(&record, 7);
  nsf::applyLabel(&view, &record);
  nsf::setText(&record, "rewritten before the main thread ran");  // the queued copy holds
  native::runMainQueue();
  EXPECT_EQ(platform->findLabel(0), nullptr);
  const nsf::LabelStyle* s = platform->findLabel(7);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(platform->getLabelCount(), 1u);
  EXPECT_STREQ(s->text, "first");
  EXPECT_FLOAT_EQ(s->fontSize, 24.0f);
  EXPECT_TRUE(s->hidden);
  const s32 frame[4] = {20, 10, 30, 40};  // x, y, width, height
  EXPECT_EQ(std::memcmp(s->frame, frame, sizeof frame), 0);
  EXPECT_FLOAT_EQ(s->textColor[0], 1.0f);
  EXPECT_FLOAT_EQ(s->textColor[2], 0.2f);
  // Fit mode 7 sets nothing of the fit.
  EXPECT_FALSE(s->shrinkToFit);
  EXPECT_EQ(s->lines, 0);
  EXPECT_FALSE(s->sizedToFit);

  struct Fit {
    s32 mode;
    bool shrink;
    f32 minimum;
    s32 lines;
  } fits[] = {{0, false, 0.0f, 1}, {1, true, 0.1f, 0}, {2, false, 0.0f, 1}, {3, true, 0.1f, 1}};
  for (const Fit& f : fits) {
    nsf::setFitMode(&record, f.mode);
    nsf::applyLabel(&view, &record);
    native::runMainQueue();
    s = platform->findLabel(7);
    EXPECT_EQ(s->shrinkToFit, f.shrink) << f.mode;
    EXPECT_FLOAT_EQ(s->minimumScale, f.minimum) << f.mode;
    EXPECT_EQ(s->lines, f.lines) << f.mode;
    // Nothing measures text: the frame stays as given in every mode.
    EXPECT_EQ(std::memcmp(s->frame, frame, sizeof frame), 0) << f.mode;
  }
}

TEST(NativeSystemFontView, ReleaseRunsBehindPendingStylingAndTheWorkOutlivesTheObject) {
  auto view = std::make_unique<nsf::View>();
  std::shared_ptr<NativeSystemFontView> platform = readyPlatformView(*view);
  ASSERT_TRUE(platform);
  auto record = std::make_unique<nsf::Label>();
  record->labelTag = 3;
  nsf::setText(record.get(), "late");
  nsf::applyLabel(view.get(), record.get());
  // The engine frees both before the main thread ran.
  record.reset();
  view.reset();
  EXPECT_TRUE(platform->mInSuperview);
  native::runMainQueue();
  ASSERT_NE(platform->findLabel(3), nullptr);
  EXPECT_STREQ(platform->findLabel(3)->text, "late");
  EXPECT_FALSE(platform->mInSuperview);
}

// The game thread's service pushes a label changed every frame while the
// main thread drains, and ends with styling still queued.
TEST(SystemFontRoad, ALabelChangedEveryFrameWhileTheMainThreadDrains) {
  std::shared_ptr<NativeSystemFontView> platform;  // main thread
  std::atomic<bool> done{false};
  s32 tag = 0;
  std::thread game([&] {
    sSystemFont* font = sSystemFont::getInstance();
    font->createView();
    cSystemFontLabel label;
    font->registerLabel(&label);
    tag = font->getView()->findRecord(&label)->labelTag;
    // Behind the set-up: the platform view exists when this runs.
    native::postMainQueue([&platform, shared = font->getView()->getNativeView()->mpShared] { platform = shared->view; });
    char text[32];
    for (int frame = 0; frame < 2000; ++frame) {
      std::snprintf(text, sizeof text, "frame %d", frame);
      label.setText(text);
      label.setFontSize(u32(frame % 50 + 1));
      label.setChanged(true);
      font->update();
    }
    font->unregisterLabel(&label);
    sSystemFont::destroyInstance();
    done.store(true);
  });
  while (!done.load()) native::runMainQueue();
  game.join();
  native::runMainQueue();
  ASSERT_TRUE(platform);
  const nsf::LabelStyle* s = platform->findLabel(tag);
  ASSERT_NE(s, nullptr);
  EXPECT_STREQ(s->text, "frame 1999");
  EXPECT_FLOAT_EQ(s->fontSize, 50.0f);
  EXPECT_EQ(s->styled, 2000u);
  EXPECT_FALSE(platform->mInSuperview);
}

// The interface turns: the font view follows while it is in its superview.
void fontViewFollowsTheInterface() {
  cGameAppProcedure procedure(&KxTestMainSystem::DTI, "KW2");
  native::setAppProcedure(&procedure);
  initMemory();
  iOSAppDelegate* d = iOSCreateDelegate("SkeletonAppDelegate");  // landscape only
  ASSERT_TRUE(d && d->didFinishLaunching());
  {
    nsf::View view;
    std::shared_ptr<NativeSystemFontView> platform = readyPlatformView(view);
    ASSERT_TRUE(platform);
    d->activateOrientationNotification(true);
    d->rotateNotification(4);
    EXPECT_EQ(d->getDeviceOrientation(), 4);
    EXPECT_EQ(platform->mWidth, 480.0);
    EXPECT_EQ(platform->mHeight, 320.0);
    EXPECT_DOUBLE_EQ(platform->mRotation, -std::numbers::pi / 2);
    d->rotateNotification(3);
    EXPECT_DOUBLE_EQ(platform->mRotation, std::numbers::pi / 2);
    platform->removeFromSuperview();
    d->rotateNotification(4);
    EXPECT_DOUBLE_EQ(platform->mRotation, std::numbers::pi / 2);
  }
  d->applicationWillTerminate();
  delete d;
}

TEST(NativeSystemFontView, FollowsTheInterfaceOrientation) { KX_EXPECT_IN_CHILD(fontViewFollowsTheInterface()); }

// ---- the whole road ----

std::shared_ptr<NativeSystemFontView> gPlatform;
cSystemFontLabel gLabel;
sSystemFont::SystemFontData gData;
s32 gLabelTag = 0;

// One captured frame of the game on a tablet, with or without a label,
// written to `path`.
void captureTabletFrame(bool withLabel, const char* path) {
  const std::string image = kxtest::captureGameImage(3, 10, [withLabel] {
    // The game thread waits for the first tick: the main thread may change
    // the device and make the view again.
    iOSAppDelegate::getFrameworkAppDelegate()->setDeviceType(3);
    sSystemFont* font = sSystemFont::get();
    ASSERT_NE(font, nullptr);
    font->createView();
    if (!withLabel) return;
    gLabel.setRect(KxRect(0, 0, 320, 480));
    gLabel.setCoordinateMode(0);
    gLabel.setText("Objection!");
    gLabel.setChanged(true);
    font->registerLabel(&gLabel);
    gLabelTag = font->getView()->findRecord(&gLabel)->labelTag;
    gData.mId = u32(gLabelTag);
    font->addData(&gData);
    gPlatform = readyPlatformView(*font->getView()->getNativeView());
  });
  ASSERT_FALSE(image.empty());
  if (FILE* f = std::fopen(path, "wb")) {
    std::fwrite(image.data(), 1, image.size(), f);
    std::fclose(f);
  }
  if (!withLabel) return;
  ASSERT_TRUE(gPlatform);
  EXPECT_NE(gLabelTag, 0);
  const nsf::LabelStyle* s = gPlatform->findLabel(gLabelTag);
  ASSERT_NE(s, nullptr);
  const s32 screen[4] = {0, 0, 320, 480};
  EXPECT_EQ(std::memcmp(s->frame, screen, sizeof screen), 0);
  EXPECT_FLOAT_EQ(s->fontSize, 24.0f);  // 10 x 2.4 on a tablet
  EXPECT_STREQ(s->text, "Objection!");
  EXPECT_EQ(s->styled, 1u);  // pushed once, when it changed
  EXPECT_FALSE(gPlatform->mInSuperview);  // released with the game
  EXPECT_EQ(gData.mpTexture, nullptr);
  EXPECT_EQ(gData.mWidth, 0u);
}

std::string readFile(const char* path) {
  std::string bytes;
  if (FILE* f = std::fopen(path, "rb")) {
    char chunk[65536];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;) bytes.append(chunk, n);
    std::fclose(f);
  }
  std::remove(path);
  return bytes;
}

// A capture file of the test's own process: the child, which may be a fresh
// run of the program, names it by its parent.
std::string capturePath(const char* which, bool inChild) {
  char path[96];
  std::snprintf(path, sizeof path, "/tmp/kw2sysfont-%d-%s.bmp", int(inChild ? getppid() : getpid()), which);
  return path;
}

TEST(SystemFontRoad, ALabelReachesTheMainThreadAndDrawsNothing) {
  KX_EXPECT_IN_CHILD(captureTabletFrame(true, capturePath("label", true).c_str()));
  KX_EXPECT_IN_CHILD(captureTabletFrame(false, capturePath("plain", true).c_str()));
  const std::string labelled = readFile(capturePath("label", false).c_str());
  const std::string plain = readFile(capturePath("plain", false).c_str());
  ASSERT_GT(labelled.size(), 54u);
  EXPECT_TRUE(labelled == plain);
}

}  // namespace
