// The options screen end to end in the real main system, headless, on the
// harness's own screen: the bundle's options layout and message files,
// touches through the headless view, the system file on the harness's user
// root written by the storage thread.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/KxDebugReport.h"
#include "engine/framework/sAppTouch.h"
#include "engine/framework/sDevice.h"
#include "engine/gui/rGUI.h"
#include "game/framework/sAppSound.h"
#include "game/framework/sAppUnit.h"
#include "game/framework/sMobileSkeletonMain.h"
#include "game/framework/uBackBtnGUI.h"
#include "game/menu/sAppSaveData.h"
#include "game/menu/uCreditScrTextGUI.h"
#include "game/menu/uIOSOptionGUI.h"
#include "game/menu/uIOSWallpaperGUI.h"
#include "game/menu/uSysMsgGUI.h"
#include "game/script/sScenario.h"
#include "tests/game/framework/GameSoundFiles.h"
#include "tests/support/KxSoundCalls.h"
#include "tests/support/ScenarioHarness.h"
#include "tools/builders/KxGuiBuilder.h"

namespace {

using kxtest::ScenarioHarness;

// SetUp requires all of these to be added before the system starts, so a failure shows there and
// not later as an empty panel or text.
const std::vector<std::string> kBundleFiles = {
    "UI/4_menu/46_option/option.gui", "msg/Option_eng.gmd", "UI/4_menu/40_title/check.gui", "msg/ios_system_eng.gmd",          "msg/iOS_UI_eng.gmd",
    "gui/font/kw2font.gfd",           "gui/font/kw2font_00_BM_NOMIP.tex", "gui/font/kw2font_01_BM_NOMIP.tex",
};
// Tests read this through the harness, and an empty result counts as no file written.
const std::string kSystemFile = "Documents/kw2/Savedata/kw2_sys.dat";

// Where the bundle's layout puts things, in the screen's touch points.
struct Place {
  f32 x, y;
};
// The first page is the left column, the second the right one.
constexpr Place kBgmMute{430, 130}, kSeMute{430, 230};
// A volume maps linearly onto the track: (x - 90) / 300. So x = 300 is 0.7 and x = 240 is 0.5.
constexpr f32 kTrackLeft = 90, kTrackRight = 390, kBgmY = 130;
constexpr Place kNext{900, 580}, kPrev{900, 60};
constexpr Place kVibrationOn{240, 530};
constexpr Place kConsultOff{590, 130};
constexpr Place kCredits{720, 350}, kDefaults{720, 450};
// Where no panel lies.
constexpr Place kEmpty{480, 600};

// Every test gets its own harness and main system. Tests act on game objects inside h.onGame and
// mostly look at them through read(), and touches go in as layout points turned into view points.
// Frames only advance through the harness, so a test must run some between an action and the check
// on it.
class OptionScreenRoad : public ::testing::Test {
 protected:
  // The plain auto return type drops references, so a test gets a copy of a value. A pointer is
  // still a pointer into the game.
  template <class F>
  auto read(F f) {
    return h.onGameValue(f);
  }
  // Before start: another layout in place of the bundle's, further files.
  virtual void prepare() {}
  // Order matters: the bundle files come first, then prepare() may replace or add files, and only
  // then does the system start. The option unit is created last and needs two frames to reach its
  // input state, which the final assertion demands before a test body runs.
  void SetUp() override {
    if (!ScenarioHarness::isAvailable()) GTEST_SKIP() << "no EGL context";
    ASSERT_TRUE(h.addBundleFiles(kBundleFiles));
    prepare();
    // A failed ASSERT inside prepare() only returns from prepare(), so SetUp has to look for it
    // before it starts the system.
    if (HasFatalFailure()) return;
    ScenarioHarness::Options options;
    options.scenario = false;
    ASSERT_TRUE(h.start(options));
    main = h.getMain();
    h.onGame([&] { main->getUnit()->createIOSOptionGUI(); });
    h.frames(2);
    ASSERT_EQ(read([&] { return s32(screen()->getState()); }), s32(uIOSOptionGUI::STATE_INPUT));
  }
  // This also runs when SetUp skipped or failed, hence the test of main. The phone setting lives
  // in sDevice, which is reached statically, so it is cleared here for the tests that changed it.
  void TearDown() override {
    if (main) h.onGame([] {
        if (sDevice* d = sDevice::get()) d->clearIPhone();
      });
  }

  // Looks the unit up at every call and hands out a raw pointer. There is no null check here:
  // callers rely on SetUp having created the unit.
  uIOSOptionGUI* screen() const { return main->getUnit()->getIOSOptionGUI().get(); }
  sAppSound* sound() const { return main->getSound(); }
  sScenario* scenario() const { return main->getScenario(); }

  // Opens the screen and runs until the first page rests.
  void openScreen(bool inGame = false) {
    h.onGame([&] { screen()->open(inGame); });
    const u32 limit = 60;
    // runUntil gives the number of frames it took, so reaching the limit means the page never came
    // to rest.
    ASSERT_LT(h.runUntil([&] { return isSequence(uIOSOptionGUI::SEQ_FIRST_PAGE); }, limit), limit);
    // Cleared only once the page rests, so calls() counts what a test's own touches cause and not
    // the sounds of opening or of earlier steps.
    h.onGame([&] { kxtest::soundCalls(sound()).clear(); });
  }
  // The first test keeps a missing flow from counting as a match: if getSequence also gave null
  // for an unknown id, null would equal null.
  bool isSequence(u32 id) const {
    const uIOSOptionGUI* s = screen();
    return s->getFlow() && s->getFlow() == s->getSequence(id);
  }
  void tap(f32 x, f32 y) { h.tap(h.viewPointOf(x, y)); }
  // Needs the first page at rest, as openScreen() leaves it, and returns when the second page
  // rests, so a tap on its panels can follow at once.
  void toSecondPage() {
    tap(kNext.x, kNext.y);
    const u32 limit = 40;
    ASSERT_LT(h.runUntil([&] { return isSequence(uIOSOptionGUI::SEQ_SECOND_PAGE_ALT); }, limit), limit);
  }
  // Counts the logged calls named op since the last clear. The std::string makes this a comparison
  // of text and not of pointers.
  u32 calls(const char* op) {
    return read([&] {
      u32 n = 0;
      for (const kxtest::SoundCall& c : kxtest::soundCalls(sound()).calls()) n += std::string(c.op) == op;
      return n;
    });
  }

  ScenarioHarness h;
  // Null until the harness has started; TearDown relies on that.
  sMobileSkeletonMain* main = nullptr;
};

TEST_F(OptionScreenRoad, OpensOverWallpaperZeroOneBelowItself) {
  openScreen();
  EXPECT_TRUE(read([&] { return screen()->isShown(); }));
  EXPECT_EQ(read([&] { return screen()->getPriority(); }), uIOSOptionGUI::PRIORITY);
  EXPECT_TRUE(read([&] { return main->getUnit()->isExistIOSWallpaperGUI(); }));
  // The pointer is kept across the close below, so the test also counts on the wallpaper unit
  // being hidden by the close and not destroyed.
  const uIOSWallpaperGUI* paper = read([&] { return main->getUnit()->getIOSWallpaperGUI().get(); });
  ASSERT_NE(paper, nullptr);
  EXPECT_EQ(read([&] { return paper->getWallpaper(); }), 0);
  EXPECT_EQ(read([&] { return paper->getPriority(); }), uIOSOptionGUI::WALLPAPER_PRIORITY);
  EXPECT_TRUE(read([&] { return paper->isShown(); }));
  h.onGame([&] { screen()->close(); });
  h.frame();
  EXPECT_FALSE(read([&] { return screen()->isShown() || paper->isShown(); }));
}

TEST_F(OptionScreenRoad, ADragSetsWholeSliderFramesAndTheKnobShowsItIsHeld) {
  openScreen();
  // A quarter of the track is 2.5 frames of 10: the value rounds to 3 frames.
  const f32 x = kTrackLeft + (kTrackRight - kTrackLeft) * 0.25f;
  // The touch lands at x = 300. The test sets no volume first, so it depends on the music starting
  // at 0.7, where the knob then lies.
  h.touchBegan(h.viewPointOf(kTrackLeft + (kTrackRight - kTrackLeft) * 0.7f, kBgmY));  // on the knob at 0.7
  h.frames(2);
  h.touchMoved(h.viewPointOf(x, kBgmY));
  h.frames(3);
  const f32 dragged = read([&] { return sound()->mOptionBgmVolume; });
  EXPECT_FLOAT_EQ(dragged, 0.3f);
  EXPECT_FLOAT_EQ(read([&] { return sound()->mRememberedBgmVolume; }), 0.3f);
  // The knob's face shows the held colour while the finger is down.
  EXPECT_TRUE(read([&] { return screen()->mPanelBGM.getKnobColor(); }) == uIOSOptionGUI::KNOB_DRAGGED);
  EXPECT_TRUE(read([&] { return screen()->mPanelSE.getKnobColor(); }) == KxColor(255, 255, 255, 255));
  // Past either end of the track the value is 0 or 1.
  h.touchMoved(h.viewPointOf(kTrackLeft - 100, kBgmY));
  h.frames(2);
  EXPECT_FLOAT_EQ(read([&] { return sound()->mOptionBgmVolume; }), 0.0f);
  h.touchMoved(h.viewPointOf(kTrackRight + 100, kBgmY));
  h.frames(2);
  EXPECT_FLOAT_EQ(read([&] { return sound()->mOptionBgmVolume; }), 1.0f);
  // The finger lifts 100 points beyond the track's end; the knob must still return to its normal
  // colour.
  h.touchEnded(h.viewPointOf(kTrackRight + 100, kBgmY));
  h.frames(2);
  EXPECT_TRUE(read([&] { return screen()->mPanelBGM.getKnobColor(); }) == KxColor(255, 255, 255, 255));
}

TEST_F(OptionScreenRoad, TheMuteIconGivesZeroAndRestoresTheExactLevel) {
  // Two levels are kept: the one in effect and the one to go back to. Muting sets the first to 0
  // and leaves the second at 0.6.
  h.onGame([&] { sound()->mOptionBgmVolume = sound()->mRememberedBgmVolume = 0.6f; });
  openScreen();
  tap(kBgmMute.x, kBgmMute.y);
  EXPECT_EQ(read([&] { return sound()->mOptionBgmVolume; }), 0.0f);
  EXPECT_FLOAT_EQ(read([&] { return sound()->mRememberedBgmVolume; }), 0.6f);
  // Closed muted: the file keeps the level the icon would restore.
  h.onGame([&] { screen()->close(); });
  h.frames(2);
  const f32 restored = read([&] {
    sAppSaveData* save = main->getSavedata();
    // Wiped before loading, so that 0.6 can only come from the file. A failed read or load gives
    // -1, which no volume equals.
    sound()->mRememberedBgmVolume = 0.0f;
    return save->readSystemFile() == 0 && save->loadSystem() ? sound()->mRememberedBgmVolume : -1.0f;
  });
  EXPECT_FLOAT_EQ(restored, 0.6f);
  // Loading brings back the level to restore without unmuting: the level in effect is still 0, so
  // the next tap on the icon restores.
  EXPECT_EQ(read([&] { return sound()->mOptionBgmVolume; }), 0.0f);
  openScreen();
  tap(kBgmMute.x, kBgmMute.y);
  EXPECT_FLOAT_EQ(read([&] { return sound()->mOptionBgmVolume; }), 0.6f);
  // The effects' icon plays the cursor sound only when it restores.
  tap(kSeMute.x, kSeMute.y);
  EXPECT_EQ(read([&] { return sound()->mOptionSeVolume; }), 0.0f);
  tap(kSeMute.x, kSeMute.y);
  EXPECT_FLOAT_EQ(read([&] { return sound()->mOptionSeVolume; }), 0.7f);
}

TEST_F(OptionScreenRoad, OnlyAChangeWritesTheSystemFile) {
  // Opened and closed untouched: no file is written.
  openScreen();
  h.onGame([&] { screen()->close(); });
  h.frames(2);
  EXPECT_TRUE(h.readUserFile(kSystemFile).empty());

  // Consultation off, then closed: the file holds it.
  openScreen();
  toSecondPage();
  tap(kConsultOff.x, kConsultOff.y);
  EXPECT_FALSE(read([&] { return scenario()->mIsConsult; }));
  // Closing is what saves; the two frames after it give the write time to finish before the file
  // is read.
  h.onGame([&] { screen()->close(); });
  h.frames(2);
  const std::string written = h.readUserFile(kSystemFile);
  ASSERT_FALSE(written.empty());
  const bool consult = read([&] {
    sAppSaveData* save = main->getSavedata();
    // Set to the opposite of what was saved, so only the file can turn it off. If reading or
    // loading fails the result is true, and the check below fails.
    save->setConsult(true);
    return save->readSystemFile() == 0 && save->loadSystem() ? save->isConsult() : true;
  });
  EXPECT_FALSE(consult);

  // Opened and closed again untouched: the file's bytes stay.
  openScreen();
  h.onGame([&] { screen()->close(); });
  h.frames(2);
  EXPECT_TRUE(h.readUserFile(kSystemFile) == written);
}

TEST_F(OptionScreenRoad, TurningVibrationOnVibratesOnce) {
  // Off before the screen opens, so the tap is a real change. The one vibration counted is the
  // tap's, since openScreen() empties the log.
  h.onGame([&] { sound()->setVibration(false); });
  openScreen();
  tap(kVibrationOn.x, kVibrationOn.y);
  EXPECT_TRUE(read([&] { return sound()->isVibration(); }));
  EXPECT_EQ(calls("vibrate"), 1u);
}

TEST_F(OptionScreenRoad, TheDefaultsButtonLeftBeforeReleaseResetsNothing) {
  // The opposite of the default, as the last check shows, so a reset would be visible.
  h.onGame([&] { scenario()->mScreenQuake = false; });
  openScreen();
  toSecondPage();
  h.touchBegan(h.viewPointOf(kDefaults.x, kDefaults.y));
  h.frames(2);
  h.touchMoved(h.viewPointOf(kDefaults.x, kDefaults.y + 200));
  // Extra frames both before and after the release, so that a reset set off late would still be
  // seen.
  h.frames(8);
  h.touchEnded(h.viewPointOf(kDefaults.x, kDefaults.y + 200));
  h.frames(8);
  EXPECT_FALSE(read([&] { return scenario()->mScreenQuake; }));
  // Released on it, it does.
  tap(kDefaults.x, kDefaults.y);
  h.frames(2);
  EXPECT_TRUE(read([&] { return scenario()->mScreenQuake; }));
}

TEST_F(OptionScreenRoad, AnUpwardFlickTurnsThePageASidewaysOrShortOneDoesNot) {
  openScreen();
  struct Case {
    const char* name;
    f32 dx, dy;
    bool turns;
  };
  // The game viewport's sides average 400: a flick needs 60.
  const Case cases[] = {
      {"short", 0, -40, false},
      {"sideways", 200, -20, false},
      {"downward", 0, 200, false},
      {"upward", 0, -200, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    h.touchBegan(h.viewPointOf(kEmpty.x, kEmpty.y));
    h.frame();
    h.touchMoved(h.viewPointOf(kEmpty.x + c.dx / 2, kEmpty.y + c.dy / 2));
    h.frame();
    h.touchEnded(h.viewPointOf(kEmpty.x + c.dx, kEmpty.y + c.dy));
    // Two frames after the release the page is still turning, so SEQ_NEXT is the current sequence;
    // later it would have given way to the second page.
    h.frames(2);
    EXPECT_EQ(read([&] { return isSequence(uIOSOptionGUI::SEQ_NEXT); }), c.turns);
  }
  // On the second page an upward flick does nothing.
  h.frames(20);
  ASSERT_TRUE(read([&] { return isSequence(uIOSOptionGUI::SEQ_SECOND_PAGE_ALT); }));
  h.touchBegan(h.viewPointOf(kEmpty.x, kEmpty.y));
  h.frame();
  h.touchEnded(h.viewPointOf(kEmpty.x, kEmpty.y - 200));
  h.frames(2);
  EXPECT_TRUE(read([&] { return isSequence(uIOSOptionGUI::SEQ_SECOND_PAGE_ALT); }));
}

}  // namespace

namespace {

TEST_F(OptionScreenRoad, TheSlidersTakeWholeFramesOfWhatTheSoundSystemHolds) {
  struct Case {
    f32 held, shown;
  };
  // Ten frames: n x + 0.5 cut to a whole frame, over 10; what is not 0-1
  // (a restore never gives it) shows as its nearer end.
  const Case cases[] = {{0.25f, 0.3f}, {0.24f, 0.2f}, {0.05f, 0.1f}, {0.04f, 0.0f}, {1.0f, 1.0f},
                        {0.0f, 0.0f},  {-0.5f, 0.0f}, {1.5f, 1.0f},  {NAN, 0.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.held);
    // Set before opening, because the slider takes its value from the sound system as the screen
    // opens.
    h.onGame([&] { sound()->mOptionBgmVolume = c.held; });
    openScreen();
    EXPECT_FLOAT_EQ(read([&] { return screen()->mPanelBGM.getValue(); }), c.shown);
    h.onGame([&] { screen()->close(); });
    h.frame();
  }
}

TEST_F(OptionScreenRoad, ASliderWithoutFramesKeepsTheValueAsGiven) {
  openScreen();
  // A sequence the slider's animation lacks has no frames.
  h.onGame([&] {
    // The sequence must go first, so that setValue meets a slider of zero frames. With ten frames
    // 0.37 would become 0.4.
    screen()->mPanelBGM.getSlider()->setSequenceId(999);
    screen()->mPanelBGM.setValue(0.37f);
  });
  EXPECT_EQ(read([&] { return screen()->mPanelBGM.getSlider()->getSequenceFrameNum(); }), 0u);
  EXPECT_FLOAT_EQ(read([&] { return screen()->mPanelBGM.getValue(); }), 0.37f);
  EXPECT_EQ(read([&] { return screen()->mPanelBGM.getSlider()->getFrame(); }), 0.0f);
  // Dragged, the volume is where the finger is, never a division by zero.
  h.touchBegan(h.viewPointOf(kTrackLeft + (kTrackRight - kTrackLeft) * 0.7f, kBgmY));
  h.frames(2);
  h.touchMoved(h.viewPointOf(kTrackLeft + (kTrackRight - kTrackLeft) * 0.5f, kBgmY));
  h.frames(2);
  const f32 v = read([&] { return sound()->mOptionBgmVolume; });
  EXPECT_TRUE(std::isfinite(v));
  // The finger ends at x = 240, and (240 - 90) / 300 is 0.5. No rounding to frames applies here;
  // the tolerance covers the conversion between layout and view points.
  EXPECT_NEAR(v, 0.5f, 0.01f);
  h.touchEnded(h.viewPointOf(kTrackLeft, kBgmY));
  h.frames(2);
}

TEST_F(OptionScreenRoad, SkipChoicesAreTheScenarioSkipModes) {
  struct Case {
    s32 mode, choice;
    f32 x;  // the choice's place on the skip panel
  };
  // From left to right the choices stand for modes 1, 0 and 2, so the choice's index is not the
  // mode. The first loop checks mode to choice, the second a tap back to the mode.
  const Case cases[] = {{1, 0, 110}, {0, 1, 240}, {2, 2, 370}};
  constexpr f32 kSkipY = 330;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    h.onGame([&] { scenario()->mSkipMode = c.mode; });
    openScreen();
    EXPECT_EQ(read([&] { return screen()->mPanelSkip.getChoice(); }), c.choice);
    h.onGame([&] { screen()->close(); });
    h.frame();
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.choice);
    // 7 is none of the three modes, so the mode checked after the tap can only have been set by
    // the tap.
    h.onGame([&] { scenario()->mSkipMode = 7; });
    openScreen();
    tap(c.x, kSkipY);
    EXPECT_EQ(read([&] { return scenario()->mSkipMode; }), c.mode);
    h.onGame([&] { screen()->close(); });
    h.frame();
  }
}

TEST_F(OptionScreenRoad, OnAPhoneThePagesTurnWithTheirOwnSequences) {
  struct Case {
    bool phone;
    u32 next, prev;
  };
  for (const Case c : {Case{false, uIOSOptionGUI::SEQ_NEXT, uIOSOptionGUI::SEQ_PREV},
                       Case{true, uIOSOptionGUI::SEQ_NEXT_PHONE, uIOSOptionGUI::SEQ_PREV_PHONE}}) {
    SCOPED_TRACE(c.phone);
    // Set before the screen opens and left on after the last pass; TearDown clears it.
    h.onGame([&] { sDevice::get()->setIPhone(c.phone); });
    openScreen();
    tap(kNext.x, kNext.y);
    EXPECT_TRUE(read([&] { return isSequence(c.next); }));
    EXPECT_EQ(calls("playSe"), 1u);
    // Lets the page finish turning, so that the tap on the way back meets the second page at rest.
    h.frames(12);
    tap(kPrev.x, kPrev.y);
    EXPECT_TRUE(read([&] { return isSequence(c.prev); }));
    h.onGame([&] { screen()->close(); });
    h.frame();
  }
}

TEST_F(OptionScreenRoad, AnInGameCloseWritesTheSoundBlockOfTheGameRecordAndNothingElse) {
  // The sound save record fills the first 160 bytes of the block's 172.
  constexpr u32 kBlock = sAppSaveData::GAME_HEAD_SIZE + 13124, kRoom = sAppSound::SAVE_SIZE;
  h.onGame([&] {
    u8* block = main->getSavedata()->getGameBlock();
    // A fill pattern, so that a write outside the sound record shows up as a changed byte.
    for (u32 i = 0; i < sAppSaveData::GAME_BLOCK_SIZE; ++i) block[i] = 0xA5;
    sound()->mOptionBgmVolume = 0.2f;
    main->getUnit()->createIOSWallpaperGUI();
    // Out of game the screen puts up wallpaper 0, so a number other than 0 shows that opening in
    // game leaves it alone.
    main->getUnit()->getIOSWallpaperGUI()->setWallpaper(4);
  });
  openScreen(true);
  EXPECT_EQ(read([&] { return main->getUnit()->getIOSWallpaperGUI()->getWallpaper(); }), 4)
      << "in game the story's wallpaper is left as it is";
  tap(kBgmMute.x, kBgmMute.y);
  h.onGame([&] { screen()->close(); });
  h.frame();
  // Copied in one go on the game's side, so the comparisons below work on a snapshot.
  const std::vector<u8> block = read([&] {
    const u8* b = main->getSavedata()->getGameBlock();
    return std::vector<u8>(b, b + sAppSaveData::GAME_BLOCK_SIZE);
  });
  // An empty stream entry leaves its position word as it was.
  std::vector<u8> want(kRoom, 0xA5);
  ASSERT_TRUE(read([&] { return sound()->save(want.data(), kRoom); }));
  EXPECT_TRUE(std::equal(want.begin(), want.end(), block.begin() + kBlock));
  for (u32 i = 0; i < block.size(); ++i) {
    if (i < kBlock || i >= kBlock + kRoom) {
      ASSERT_EQ(block[i], 0xA5) << "byte " << i;
    }
  }
  EXPECT_TRUE(read([&] { return sAppSound::check(block.data() + kBlock, kRoom); }));
}

// With the sound layer's files, so that BGM 12 really plays.
class OptionScreenSoundRoad : public OptionScreenRoad {
 protected:
  // Only the file for BGM 12 is asked for. It is written before the system starts, and a failure
  // here stops SetUp.
  void prepare() override {
    kxtest::GameSoundFiles files;
    files.bgm = {12};
    ASSERT_TRUE(files.write([&](const std::string& path, const std::string& bytes) { return h.writeUserFile(path, bytes); }));
  }
};

TEST_F(OptionScreenSoundRoad, TheCreditsRunBehindTheFadesAndTheBackButtonLeavesThem) {
  h.onGame([&] {
    main->getUnit()->createBackBtnGUI();
    // Comes before openScreen(), which empties the log, so the playStream(0, 12) looked for at the
    // end cannot be this call.
    sound()->playStream(0, 12);
  });
  // The stream's own thread starts it: the bound allows for a loaded machine.
  ASSERT_TRUE(h.waitUntil([&] { return sound()->isStreamPlaying(0, 12); }, 600));
  h.onGame([&] { main->getUnit()->getBackBtnGUI()->open(false); });
  openScreen();
  h.frames(4);
  tap(kCredits.x, kCredits.y);
  // Busy from the tap until the return from the credits; the wait after the pad press uses the
  // same flag to know when the options are back.
  EXPECT_TRUE(read([&] { return screen()->isBusy(); }));
  const u32 limit = 120;
  ASSERT_LT(h.runUntil([&] { return main->getUnit()->getCreditScrTextGUI().get() != nullptr; }, limit), limit);
  // The credits run over a screen of their own: the options are hidden.
  ASSERT_LT(h.runUntil([&] { return !screen()->isShown(); }, limit), limit);
  EXPECT_EQ(calls("stopAllStreamFade"), 1u);
  EXPECT_FALSE(read([&] { return main->getUnit()->getIOSWallpaperGUI()->isShown(); }));
  // The harness renders no audio, so a fade-out never ends here: the stop
  // is the screen's part.
  h.frames(10);
  // The back button's pad button.
  h.pressPad(1);
  ASSERT_LT(h.runUntil([&] { return !screen()->isBusy(); }, limit), limit);
  EXPECT_TRUE(read([&] { return screen()->isShown() && main->getUnit()->getIOSWallpaperGUI()->isShown(); }));
  // The screen asks for the BGM it stopped back.
  EXPECT_TRUE(read([&] {
    for (const kxtest::SoundCall& c : kxtest::soundCalls(sound()).calls())
      if (std::string(c.op) == "playStream" && c.args[0] == 0 && c.args[1] == 12) return true;
    return false;
  }));
  // Leaving the credits also removes their unit, so its slot must be empty again.
  EXPECT_FALSE(read([&] { return main->getUnit()->isExistSlot(sAppUnit::SLOT_CreditScrTextGUI); }));
  // Decided, the button had gone idle: it is open and waiting again.
  EXPECT_EQ(read([&] { return main->getUnit()->getBackBtnGUI()->mRno; }), u32(uBackBtnGUI::STEP_WAIT));
  EXPECT_EQ(read([&] { return main->getUnit()->getBackBtnGUI()->mBtnFlags & uBackBtnGUI::BTN_DECIDED; }), 0u);
}

}  // namespace

// ---- a layout that lacks elements ----

namespace {

using V = KxGuiBuilder::Value;

// The music panel whose slider has no track, and the consultation panel
// whole; every other panel is missing.
std::string layoutWithoutTrack() {
  KxGuiBuilder b;
  b.setScreen(960, 640);
  auto polygon = [](KxGuiBuilder::Animation& a, u32 id, const char* name, u32 parent, f32 x, f32 w) {
    a.object(id, name, "cGUIObjPolygon", parent)
        .init("ControlPoint", V::i(5))
        .init("PosX", V::f(x))
        .init("Size", V::v4(w, w, 0, 0))
        .init("VertexColor", V::v4(255, 255, 255, 255));
  };
  auto& volume = b.animation(1, "volume");
  volume.sequence(1, "still", 2);
  volume.object(1, "root", "cGUIObjRoot");
  volume.object(4, "label_jpn", "cGUIObjMessage", 0);
  volume.object(5, "label_eng", "cGUIObjMessage", 0);
  polygon(volume, 7, "mute", 0, 190, 48);
  polygon(volume, 8, "muted", 0, 190, 20);
  // Has the knob (7) and its face (5) but no object 2, the track, whose failed lookup the test
  // expects to see printed.
  auto& slider = b.animation(2, "slider");
  slider.sequence(1, "value", 10);
  slider.object(1, "root", "cGUIObjRoot");
  polygon(slider, 7, "knob", 0, 0, 40);
  polygon(slider, 5, "face", 1, 0, 32);
  auto& choice = b.animation(4, "choice2");
  choice.sequence(1, "still", 2);
  choice.object(1, "root", "cGUIObjRoot");
  choice.object(4, "label_jpn", "cGUIObjMessage", 0);
  choice.object(5, "label_eng", "cGUIObjMessage", 0);
  // Placed 130 left of the panel's centre at 720, so it lies at 590, where kConsultOff taps.
  polygon(choice, 17, "choice17", 0, -130, 44);
  choice.object(18, "text18_jpn", "cGUIObjMessage", 3);
  choice.object(19, "text19_eng", "cGUIObjMessage", 3);
  polygon(choice, 13, "choice13", 0, 0, 44);
  choice.object(14, "text14_jpn", "cGUIObjMessage", 6);
  choice.object(16, "text16_eng", "cGUIObjMessage", 6);

  auto animation = [&](u32 id, const char* name, u32 parent, s32 anim, f32 x, f32 y) {
    b.instance(id, name, "cGUIInstAnimation", parent)
        .init("AnimationId", V::i(anim))
        .init("SequenceId", V::i(1))
        .init("PosX", V::f(x))
        .init("PosY", V::f(y));
  };
  b.instance(2, "root", "cGUIInstNull");
  animation(8, "bgm", 0, 1, 240, 130);
  // Parent 1 is the bgm panel, so the knob lies at 240, 130, where the test's drag begins.
  animation(40, "bgm_slider", 1, 2, 0, 0);
  animation(18, "consult", 0, 4, 720, 130);
  b.flow(1, "open", nGUI::FLOW_SEQUENCE, 0);
  b.flow(3, "rest", nGUI::FLOW_SEQUENCE, 1);
  auto& open = b.flowSequence();
  open.endFrame = 8;
  // Also a position: the second flow, "rest", whose id is 3.
  open.next = 1;
  b.flowSequence().endKind = 2;
  // These are the ids of the four instances above, this time not their positions.
  for (u32 id : {2u, 8u, 40u, 18u})
    b.executeTrack(id, "Execute", nGUI::VALUE_BOOL).key(1, nGUI::KEY_STEP, V::b(true)).key(3, nGUI::KEY_STEP, V::b(true));
  b.setStartFlow(1);
  return b.build();
}

std::mutex gPrintedLock;
// The debug callback captures nothing, so it finds the running test's text through this pointer.
// Null means there is no test to collect for; the lock guards both the pointer and the text.
std::string* gPrinted = nullptr;

class OptionScreenWithoutElements : public OptionScreenRoad {
 protected:
  void prepare() override {
    {
      std::lock_guard<std::mutex> hold(gPrintedLock);
      gPrinted = &printed;
    }
    // Installed before the system starts, because the messages about missing elements are printed
    // during set-up. Only errors are kept.
    nativeSetDebugOutput([](int level, const char* text) {
      std::lock_guard<std::mutex> hold(gPrintedLock);
      if (gPrinted && level == KX_DEBUG_ERROR) *gPrinted += text;
    });
    const std::filesystem::path file = h.nativeFolder() + "/UI/4_menu/46_option/option.gui";
    std::filesystem::create_directories(file.parent_path());
    // Replaces the layout of the same name. The stream closes when prepare() returns, so the whole
    // file is there before the system starts.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    const std::string bytes = layoutWithoutTrack();
    out.write(bytes.data(), std::streamsize(bytes.size()));
    ASSERT_TRUE(out.good());
  }
  void TearDown() override {
    nativeSetDebugOutput(nullptr);
    {
      std::lock_guard<std::mutex> hold(gPrintedLock);
      // printed is destroyed before the base class's harness, so the pointer must be dropped while
      // the fixture is whole; otherwise a late message could be added to a dead string.
      gPrinted = nullptr;
    }
    OptionScreenRoad::TearDown();
  }
  // Holds the lock for the whole search, so no message is added meanwhile. The search resumes one
  // character after each hit.
  u32 count(const std::string& text) {
    std::lock_guard<std::mutex> hold(gPrintedLock);
    u32 n = 0;
    for (size_t at = printed.find(text); at != std::string::npos; at = printed.find(text, at + 1)) ++n;
    return n;
  }
  std::string printed;
};

TEST_F(OptionScreenWithoutElements, APanelMissingAnElementIsInertAndTheScreenStillSaves) {
  // Checked before the screen opens, which shows that the lookups happen at set-up. The same
  // counts at the end show that opening, dragging and closing do not repeat them.
  EXPECT_EQ(count("uAppGUI::getObject() cGUIObject is null.\nid=2\n"), 1u) << "the missing track";
  EXPECT_EQ(count("Instance is null.\ncGUIInstAnimation:id=9\n"), 1u) << "a missing panel";
  openScreen();
  // The knob would take a drag along the missing track.
  h.touchBegan(h.viewPointOf(240, 130));
  h.frames(2);
  h.touchMoved(h.viewPointOf(300, 130));
  h.frames(2);
  h.touchEnded(h.viewPointOf(300, 130));
  h.frames(2);
  // Still the starting level: the drag of 60 points from the knob changed nothing, because a panel
  // without its track takes no input.
  EXPECT_FLOAT_EQ(read([&] { return sound()->mOptionBgmVolume; }), 0.7f);
  tap(kConsultOff.x, kConsultOff.y);
  // The consultation panel is complete and keeps working beside the inert one; its change is what
  // makes the close below write the file.
  EXPECT_FALSE(read([&] { return scenario()->mIsConsult; }));
  h.onGame([&] { screen()->close(); });
  h.frames(2);
  EXPECT_FALSE(h.readUserFile(kSystemFile).empty());
  EXPECT_EQ(count("uAppGUI::getObject() cGUIObject is null.\nid=2\n"), 1u) << "printed once, at set-up";
  EXPECT_EQ(count("Instance is null.\ncGUIInstAnimation:id=9\n"), 1u);
}

}  // namespace
