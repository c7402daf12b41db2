// The message window, name tag, next icon and backlog over layouts and name
// messages the script fixture writes, loaded through the resource manager:
// every part the units look up is found, the window fades in over its
// frames with the name from the name messages, and a full backlog opens on
// its layout's event and scrolls with a finger on the headless view. On the
// game's own main system the plate's opacity is read back from Mesa's
// pixels each frame of the opening.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/KxDebugReport.h"
#include "engine/core/NativeThread.h"
#include "engine/core/NativeTime.h"
#include "engine/framework/sAppGesture.h"
#include "engine/framework/sAppPad.h"
#include "engine/framework/sAppTouch.h"
#include "engine/framework/sMouse.h"
#include "engine/gui/cGUIObjMessage.h"
#include "engine/gui/cGUIObjPolygon.h"
#include "engine/render/sRender.h"
#include "engine/sound/cAudioSink.h"
#include "game/framework/sAppCamera.h"
#include "game/framework/sAppFlag.h"
#include "game/framework/sAppGUI.h"
#include "game/framework/sAppSound.h"
#include "game/framework/sAppUnit.h"
#include "game/framework/sMobileSkeletonMain.h"
#include "game/script/cGUIObjBackLog.h"
#include "game/script/nScriptScenario.h"
#include "game/script/sScenario.h"
#include "game/script/uBackLogGUI.h"
#include "game/script/uMsgWndGUI.h"
#include "game/script/uNameTagGUI.h"
#include "game/script/uNextIconGUI.h"
#include "tests/engine/framework/InputFixture.h"
#include "tests/engine/render/FramePixelsTestSupport.h"
#include "tests/game/framework/PackagedGameMainFixture.h"
#include "tests/game/framework/ScriptGameFixture.h"
#include "tools/builders/KxGfdBuilder.h"
#include "tools/builders/ScriptFixture.h"
#include "tools/shaders/ShaderPackage.h"

namespace {

std::vector<std::string>* gErrors = nullptr;

void capture(int level, const char* text) {
  if (gErrors && level == KX_DEBUG_ERROR) gErrors->push_back(text);
}

class MsgWindowRoadTest : public kxtest::ScriptGameFixture {
 protected:
  void writeFiles() override {
    ASSERT_TRUE(ScriptFixture::writeNames(native, {"Nick", "Judge", "Maya"}));
    // The sub panel's bar and page-clear panel load their layouts at set-up.
    for (const char* panel : {"sys_panel00", "sys_panel01", "sys_panel03"}) {
      const std::string relative = std::string("nativeIOS/UI/0_system/03_panel/") + panel + ".gui";
      const std::string bytes = KxTestFileRoot::readFile(std::string(KX_BUNDLE_FOLDER) + "/" + relative);
      ASSERT_FALSE(bytes.empty()) << panel;
      ASSERT_TRUE(mRoot.write(relative, bytes)) << panel;
    }
    // So do the court record's frame, band, plate and memo object.
    for (const char* part : {"base", "base_under", "plate", "object"}) {
      const std::string relative = std::string("nativeIOS/UI/1_ig/10_file/") + part + ".gui";
      const std::string bytes = KxTestFileRoot::readFile(std::string(KX_BUNDLE_FOLDER) + "/" + relative);
      ASSERT_FALSE(bytes.empty()) << part;
      ASSERT_TRUE(mRoot.write(relative, bytes)) << part;
    }
    // So do the investigation's cursors, front, caption, evidence, background and effect GUIs.
    for (const char* part : {"0_system/02_common/invest_cursor", "0_system/02_common/invest_sub",
                             "0_system/02_common/invest_main", "0_system/02_common/invest_evidence_bg",
                             "0_system/02_common/invest_evidence",
                             "3_mg/35_sce2event/effect"}) {
      const std::string relative = std::string("nativeIOS/UI/") + part + ".gui";
      const std::string bytes = KxTestFileRoot::readFile(std::string(KX_BUNDLE_FOLDER) + "/" + relative);
      ASSERT_FALSE(bytes.empty()) << part;
      ASSERT_TRUE(mRoot.write(relative, bytes)) << part;
    }
    // The incoming thumbnails load the thumbnails' layout at set-up.
    const std::string thumbnails = "nativeIOS/UI/8_evi/evidence.gui";
    ASSERT_TRUE(mRoot.write(thumbnails, KxTestFileRoot::readFile(std::string(KX_BUNDLE_FOLDER) + "/" + thumbnails)));
    ASSERT_TRUE(ScriptFixture::writeScriptTable(native, 0, {"sce01", "sce02", "sce03"}));
    const char* const pages[3][2] = {{"One", "Two"}, {"Three", "Four!"}, {"Five", "Sixteen"}};
    for (u32 i = 0; i < 3; ++i) {
      ScriptFixture s("sce0" + std::to_string(i + 1));
      s.label("start").text(pages[i][0]).page().text(pages[i][1]);
      ASSERT_TRUE(s.writeScript(native, "eng"));
    }
    // Reports of the set-up that follows.
    gErrors = &errors;
    nativeSetDebugOutput(capture);
  }
  void SetUp() override {
    ScriptGameFixture::SetUp();
    if (!render || HasFatalFailure()) return;
    // No game code makes these two: data does, by class name through the
    // type registry.
    nameTag = kxCast<uNameTagGUI>(KxDTI::findByName("uNameTagGUI")->newInstance());
    nextIcon = kxCast<uNextIconGUI>(KxDTI::findByName("uNextIconGUI")->newInstance());
    ASSERT_NE(nameTag, nullptr);
    ASSERT_NE(nextIcon, nullptr);
    ASSERT_TRUE(units->addUnit(nameTag, sAppUnit::LINE_GUI, sAppUnit::MASK_GUI));
    ASSERT_TRUE(units->addUnit(nextIcon, sAppUnit::LINE_GUI, sAppUnit::MASK_GUI));
    frame();  // setup
    window = units->getMsgWndGUI();
    ASSERT_TRUE(window);
  }
  void TearDown() override {
    nativeSetDebugOutput(nullptr);
    gErrors = nullptr;
    ScriptGameFixture::TearDown();
  }

  std::vector<std::string> errors;
  cUnitRef<uMsgWndGUI> window;
  uNameTagGUI* nameTag = nullptr;
  uNextIconGUI* nextIcon = nullptr;
};

TEST_F(MsgWindowRoadTest, EveryPartIsFoundAndTheWindowFadesInWithItsName) {
  if (!render) GTEST_SKIP();
  for (const std::string& e : errors) ADD_FAILURE() << e;
  ASSERT_NE(window->getPlate(), nullptr);
  ASSERT_NE(window->getNameText(), nullptr);
  EXPECT_NE(nameTag->mpObjName, nullptr);
  EXPECT_NE(nameTag->mpInstPlate, nullptr);
  EXPECT_EQ(nextIcon->mpInstAnim->getSequenceId(), 1);
  const uBackLogGUI::cBackLogInfo& record = units->getBackLogGUI()->getInfo(uBackLogGUI::LOG_MAX - 1);
  EXPECT_NE(record.pObjBackLog, nullptr);  // the last clone of the record
  EXPECT_NE(record.pObjNameTag, nullptr);
  EXPECT_EQ(nameTag->mpObjName->countChars(), 4);  // name tag 0: "Nick"
  window->setNameTag(2);
  window->open(false);
  f32 last = 0.0f;
  for (u32 i = 0; i < 5; ++i) {
    frame();
    const f32 alpha = window->getPlate()->getColorScaleForProperty().w;
    EXPECT_GE(alpha, last) << i;
    // The name plate follows the window's opacity in the same frame.
    EXPECT_EQ(nameTag->mpInstPlate->getColorScaleForProperty().w, window->mAlphaScale) << i;
    last = alpha;
  }
  EXPECT_NEAR(last, 1.0f, 1e-3f);
  EXPECT_EQ(window->getPlateSequence(), 2);
  EXPECT_EQ(window->getNameText()->countChars(), 4);  // "Maya"
}

TEST_F(MsgWindowRoadTest, ABacklogOfThreePagesReloadsTheirTextsAndStacksThemFromTheTop) {
  if (!render) GTEST_SKIP();
  uBackLogGUI& log = *units->getBackLogGUI();
  // Page 1 of script 1 by name 0, page 0 of script 2 by name 1, page 1 of script 3 by name 2.
  log.addLog(0, 0, 0, 1, 0);
  log.addLog(0, 1, 0, 0, 1);
  log.addLog(0, 2, 0, 1, 2);
  log.buildLog();
  log.open();
  frame();
  struct Case {
    u32 slot;
    s32 textChars, nameChars;
    f32 y;
  } cases[] = {
      {0, 3, 4, 20.0f},  // "Two", "Nick": the oldest lowest
      {1, 5, 5, 20.0f + uBackLogGUI::RECORD_STEP},  // "Three", "Judge"
      {2, 7, 4, 20.0f + 2 * uBackLogGUI::RECORD_STEP},  // "Sixteen", "Maya"
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.slot);
    const uBackLogGUI::cBackLogInfo& info = log.getInfo(c.slot);
    ASSERT_NE(info.pMsgRes, nullptr);
    ASSERT_NE(info.pObjBackLog, nullptr);
    EXPECT_EQ(info.pObjBackLog->countChars(), c.textChars);
    EXPECT_EQ(info.pObjNameTag->countChars(), c.nameChars);
    EXPECT_EQ(info.posY, c.y);
    EXPECT_EQ(info.pInstSerif->getPositionY(), c.y);
    EXPECT_TRUE(info.pInstSerif->isEnable()) << "a record runs and draws, the template's clones too";
  }
  for (const std::string& e : errors) ADD_FAILURE() << e;
}

// The same world with the input systems the game reads touches through: a
// headless view of 320 x 480 points fed on this thread, the gesture, mouse,
// touch and pad systems updated after each frame start.
class BacklogDragRoadTest : public MsgWindowRoadTest {
 protected:
  void SetUp() override {
    if (!nativeIsMainThreadRegistered()) {
      nativeRegisterMainThread();
      registered = true;
    }
    iOSAppDelegate::setFrameworkAppDelegate(&delegate);
    view = new iOSView(320.0, 480.0, 1.0f);
    MsgWindowRoadTest::SetUp();
    if (!render || HasFatalFailure()) return;
    native::setGestureSet(3);
    gesture = new sAppGesture;
    mouse = new sMouse;
    touch = new sAppTouch;
    pad = new sAppPad;
    pad->setup();
  }
  void TearDown() override {
    delete pad;
    delete touch;
    delete mouse;
    delete gesture;
    MsgWindowRoadTest::TearDown();
    delete view;
    native::setGestureSet(1);
    iOSAppDelegate::setFrameworkAppDelegate(nullptr);
    if (registered) nativeUnregisterMainThread();
  }
  void updateInput() override {
    if (!gesture) return;
    pad->update();
    gesture->update();
    mouse->update();
    touch->update();
  }
  void finger(s32 phase, f64 x, f64 y) {
    const iOSTouch t{1, x, y, phase};
    if (phase == 0) view->touchesBegan(&t, 1);
    if (phase == 1) view->touchesMoved(&t, 1);
    if (phase == 3) view->touchesEnded(&t, 1);
  }

  InputTestDelegate delegate;
  iOSView* view = nullptr;
  bool registered = false;
  sAppGesture* gesture = nullptr;
  sMouse* mouse = nullptr;
  sAppTouch* touch = nullptr;
  sAppPad* pad = nullptr;
};

TEST_F(BacklogDragRoadTest, FiftyPagesScrollWithAFingerAndSpringBackFromBothEnds) {
  if (!render) GTEST_SKIP();
  uBackLogGUI& log = *units->getBackLogGUI();
  for (s32 i = 0; i < 50; ++i) log.addLog(0, i % 3, 0, i % 2, i % 3);
  log.buildLog();
  log.open();
  // The opening sequence starts at once, and its root event 4 opens the list.
  ASSERT_EQ(log.mState, uBackLogGUI::STATE_OPEN);
  frame();  // the routine's first step
  EXPECT_EQ(log.mMaxScrollY, 5400.0f);
  const u32 newest = u32(log.mLogTop), oldest = (newest + 1) % uBackLogGUI::LOG_MAX;
  auto placedAt = [&](u32 slot, f32 y) {
    EXPECT_EQ(log.getInfo(slot).pInstSerif->getPositionY(), y) << slot;
  };
  placedAt(newest, 500.0f);
  placedAt(oldest, 500.0f - 49 * 120.0f);

  // Pulled up past the newest page: held 100 beyond, then back.
  finger(0, 160, 400);
  frame();
  for (f64 y : {350.0, 300.0, 250.0, 200.0}) {
    finger(1, 160, y);
    frame();
  }
  EXPECT_EQ(log.mBasePosY, -100.0f);
  placedAt(newest, 400.0f);
  // The bar shows while the list moves or stands past an end.
  const cGUIObjPolygon* bar = log.mpObjScrollBar;
  ASSERT_NE(bar, nullptr);
  EXPECT_TRUE(bar->isVisible());
  EXPECT_GE(bar->getVertexAlpha(), 128);
  EXPECT_EQ(f32(bar->getVertexAlpha()), log.getScrollBarAlpha());
  finger(3, 160, 200);
  frame();
  EXPECT_GT(log.mBasePosY, -100.0f);  // springing back
  EXPECT_LT(log.mBasePosY, 0.0f);
  frames(20);
  EXPECT_EQ(log.mBasePosY, 0.0f);

  // Dragged down it follows the finger, then stops 100 past the oldest page.
  finger(0, 160, 100);
  frame();
  finger(1, 160, 160);
  frame();
  EXPECT_EQ(log.mBasePosY, 60.0f);
  placedAt(newest, 560.0f);
  f64 y = 160;
  for (u32 f = 0; f < 40; ++f) {
    y += 200;
    finger(1, 160, y);
    frame();
    ASSERT_LE(log.mBasePosY, 5500.0f) << f;
  }
  EXPECT_EQ(log.mBasePosY, 5500.0f);
  finger(3, 160, y);
  frames(20);
  EXPECT_EQ(log.mBasePosY, 5400.0f);
  // The oldest page stands where a fitting list's lowest does; the newest
  // has left the visible band.
  placedAt(oldest, 20.0f);
  EXPECT_TRUE(log.getInfo(oldest).pInstSerif->isVisible());
  EXPECT_FALSE(log.getInfo(newest).pInstSerif->isVisible());
  // At rest it fades out.
  frames(40);
  EXPECT_EQ(bar->getVertexAlpha(), 0);
  for (const std::string& e : errors) ADD_FAILURE() << e;
}

// The window on the game's own main system: its frames run on a game thread
// and are executed on Mesa by this one, and the screen is read back.
class MsgWindowFrameRoadTest : public kxtest::PackagedGameMainTest {
 protected:
  void SetUp() override {
    const std::string native = root.path() + "/nativeIOS";
    // The script font with solid 8 x 12 glyphs, so that text shows its colour.
    KxGfdBuilder font = ScriptFixture::font();
    for (KxGfdGlyph& g : font.glyphs) g.blank = g.code == ' ';
    for (u32 y = 0; y < 12; ++y)
      for (u32 x = 0; x < 8; ++x) font.pages[0].plot(x, y, 255);
    ASSERT_TRUE(root.write("nativeIOS/font/script.gfd", font.build()));
    for (const auto& [path, bytes] : font.buildPages()) {
      std::string file = path;
      std::replace(file.begin(), file.end(), '\\', '/');
      ASSERT_TRUE(root.write("nativeIOS/" + file + ".tex", bytes));
    }
    ASSERT_TRUE(ScriptFixture::writePlayerLayout(native, "eng", ScriptFixture::playerLayout(false)));
    ASSERT_TRUE(ScriptFixture::writeLayout(native, ScriptFixture::kWindowPath, ScriptFixture::windowLayout(false)));
    ASSERT_TRUE(ScriptFixture::writeNames(native, {"Nick", "Judge", "Maya"}, "eng"));
    ASSERT_TRUE(ScriptFixture::writeLayout(native, ScriptFixture::kBacklogPath, ScriptFixture::backlogLayout(false)));
    ASSERT_TRUE(ScriptFixture::writeScriptTable(native, 0, {"sce01"}));
    ScriptFixture script("sce01");
    script.label("start").text("Hi ").command(7).text("there").command(cGUIObjBackLog::ID_SPEAKER, {3, 7}).text("!");
    script.page().text("Bye");
    ASSERT_TRUE(script.writeScript(native, "eng"));
    std::vector<u8> package;
    std::string error;
    ASSERT_TRUE(kxtools::shaderPackageBytes(&package, &error)) << error;
    iOSAppDelegate::setFrameworkAppDelegate(&delegate);
    delegate.setDeviceOrientation(3);  // landscape: the main system's kind 2
    if (iOSGLView* view = kxtest::gameGLView()) view->setDrawableSize(640, 1136);
    startWithPackage(package);
    if (IsSkipped() || HasFatalFailure()) return;
    mpGame->run([&] {
      mpMain->getCamera()->mBGColor = KxColor(u8(kBackground[0]), u8(kBackground[1]), u8(kBackground[2]), 255);
      sAppGUI* gui = mpMain->getGUI();
      gui->setLanguageIdForProperty(1, 0);  // English
      gui->loadFont(0, ScriptFixture::kFontPath);
      mpMain->getScenario()->createUnits();
      nScriptScenario::setSceFlag(0);
      nScriptScenario::setState(1);
    });
    frame();
    frame();
    mpGame->run([&] { window = mpMain->getUnit()->getMsgWndGUI(); });
    ASSERT_TRUE(window);
  }
  void TearDown() override {
    if (mpMain) mpGame->run([&] {
      window = nullptr;
      mpMain->getScenario()->deleteUnits();
    });
    PackagedGameMainTest::TearDown();
    iOSAppDelegate::setFrameworkAppDelegate(nullptr);
    if (iOSGLView* view = kxtest::gameGLView()) view->setDrawableSize(480, 320);
  }
  static constexpr int kBackground[3] = {20, 40, 160};
  iOSAppDelegate delegate;
  cUnitRef<uMsgWndGUI> window;
};

TEST_F(MsgWindowFrameRoadTest, ThePlatesOpacityRisesOnTheScreenOverTheFiveFrames) {
  // Held sideways, the plate's inside at window point (150, 60) is this pixel.
  constexpr s32 kX = 639 - 60, kY = 220;
  auto shown = [&] {
    s32 w = 0, h = 0;
    const std::vector<u8> px = kxtest::readBackBuffer(mpMain->getRender(), &w, &h);
    const u8* p = kxtest::pixelFromTop(px, w, h, kX, kY);
    // White over the background: red and green move from the background to 255 by the opacity.
    const f32 r = (f32(p[0]) - kBackground[0]) / (255.0f - kBackground[0]);
    const f32 g = (f32(p[1]) - kBackground[1]) / (255.0f - kBackground[1]);
    return (r + g) / 2.0f;
  };
  frame();
  EXPECT_NEAR(shown(), 0.0f, 0.02f);
  mpGame->run([&] {
    window->setNameTag(2);
    window->open(false);
  });
  // Each frame moves the opacity by a quarter; the screen shows the frame
  // recorded before it, so the fifth frame shows the plate whole.
  for (int i = 1; i <= 5; ++i) {
    SCOPED_TRACE(i);
    frame();
    f32 alpha = 0;
    bool open = false;
    mpGame->run([&] {
      alpha = window->mAlphaScale;
      open = window->isOpen();
    });
    EXPECT_EQ(alpha, std::min(1.0f, 0.25f * f32(i)));
    EXPECT_EQ(open, i == 5);
    EXPECT_NEAR(shown(), 0.25f * f32(i - 1), 0.02f);
  }
}

TEST_F(MsgWindowFrameRoadTest, ADrawnBacklogPageKeepsItsLastSpeakerAndTurnsColourAtItsCommand) {
  cGUIObjBackLog* spoken = nullptr;
  cGUIObjBackLog* plain = nullptr;
  mpGame->run([&] {
    uBackLogGUI* log = mpMain->getUnit()->getBackLogGUI().get();
    ASSERT_NE(log, nullptr);
    log->addLog(0, 0, 0, 0, 1);  // the page with the speaker command
    log->addLog(0, 0, 0, 1, 2);  // the page after it
    log->buildLog();
    log->open();
    spoken = kxCast<cGUIObjBackLog>(log->getInfo(0).pObjBackLog);
    plain = kxCast<cGUIObjBackLog>(log->getInfo(1).pObjBackLog);
  });
  ASSERT_NE(spoken, nullptr);
  ASSERT_NE(plain, nullptr);
  frame();
  frame();
  mpGame->run([&] {
    EXPECT_EQ(spoken->getSpeakerId(), 3);
    EXPECT_EQ(spoken->getSpeakerNameTag(), 7);
    EXPECT_EQ(spoken->countChars(), 9);  // "Hi there!"
    EXPECT_EQ(plain->getSpeakerId(), 0);
    EXPECT_EQ(plain->getSpeakerNameTag(), 10);
  });
  // On the screen the page's text starts white and turns to colour 7 at its
  // colour command: held sideways, the line runs down the screen, and in
  // the line's band every coloured glyph pixel stands below every white one.
  s32 w = 0, h = 0;
  const std::vector<u8> px = kxtest::readBackBuffer(mpMain->getRender(), &w, &h);
  const int seven[3] = {0x18, 0xD7, 0xFA}, white[3] = {255, 255, 255};
  auto is = [](const u8* p, const int c[3]) {
    return std::abs(p[0] - c[0]) < 8 && std::abs(p[1] - c[1]) < 8 && std::abs(p[2] - c[2]) < 8;
  };
  s32 left = w, right = -1, firstColoured = h;
  for (s32 y = 0; y < h; ++y)
    for (s32 x = 0; x < w; ++x)
      if (is(kxtest::pixelFromTop(px, w, h, x, y), seven)) {
        left = std::min(left, x), right = std::max(right, x);
        firstColoured = std::min(firstColoured, y);
      }
  ASSERT_GE(right, 0) << "no text in colour 7";
  s32 lastWhite = -1;
  for (s32 y = 0; y < h; ++y)
    for (s32 x = left; x <= right; ++x)
      if (is(kxtest::pixelFromTop(px, w, h, x, y), white)) lastWhite = std::max(lastWhite, y);
  EXPECT_GE(lastWhite, 0) << "no white text before the command";
  EXPECT_LT(lastWhite, firstColoured);
}

}  // namespace
