// The point-out movie's player and its GUIs. Its frame and step rules as a
// table; in the real main system headless on Mesa, on the bundle as shipped
// (its table and its two channel movies, blue and green) and the stepped
// clock: a start on channel 0, a switch while playing that ends paused on
// channel 1 at the old position under the TV noise, the owner's resume,
// pauses and skips, a seek held past its two-second time-out, a movie that
// cannot load, the shutdown; the screen GUI's controls by touches, the
// cursor's scale with the viewport and the control sub panel.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/effect/uEffect2D.h"
#include "engine/gui/cGUIInstAnimation.h"
#include "engine/model/sCamera.h"
#include "engine/movie/uMovie.h"
#include "game/framework/sAppCamera.h"
#include "game/framework/sAppFlag.h"
#include "game/framework/sAppUnit.h"
#include "game/framework/sMobileSkeletonMain.h"
#include "game/special/uMoviePointOut.h"
#include "game/special/uPointOutMovieCursorGUI.h"
#include "game/special/uPointOutMovieGUI.h"
#include "game/special/uSubPanelMovieCtrlGUI.h"
#include "platform/ios/NativeMovie.h"
#include "tests/support/ScenarioHarness.h"

namespace {

using kxtest::ScenarioHarness;
using P = uMoviePointOut;

// The time rows fit a 33 ms frame, not a truncated ms * 30 / 1000, which would turn 33 ms into 0
// and 999 ms into 29. The step rows fit whole seconds plus 33 ms for each frame left over: 62
// frames are 2 seconds and 2 frames, 2000 + 66 = 2066, while 29 frames stay at 29 * 33 = 957.
TEST(uMoviePointOutRules, FramesAndSteps) {
  const struct {
    s32 ms;
    u32 frame;
  } frames[] = {{0, 0}, {33, 1}, {32, 0}, {999, 30}, {1000, 30}, {1999, 60}, {2033, 61}};
  for (const auto& c : frames) EXPECT_EQ(P::frameOfTime(c.ms), c.frame) << c.ms;
  const struct {
    u32 n, ms;
  } steps[] = {{2, 66}, {29, 957}, {30, 1000}, {31, 1033}, {62, 2066}};
  for (const auto& c : steps) EXPECT_EQ(P::stepOfFrames(c.n), c.ms) << c.n;
}

class uMoviePointOutRoad : public ::testing::Test {
 protected:
  // The plain auto return type drops references, so a test gets a copy of a member's value as it
  // was at the read. A pointer read this way still points at the live object, and its members need
  // another read.
  template <class F>
  auto read(F f) {
    return h.onGameValue(f);
  }
  void SetUp() override {
    if (!ScenarioHarness::isAvailable()) GTEST_SKIP() << "no EGL context";
    ScenarioHarness::Options o;
    o.scenario = false;
    o.resourceRoot = KX_BUNDLE_FOLDER;  // the bundle as shipped
    ASSERT_TRUE(h.start(o));
    h.onGame([&] { sAppCamera::get()->setCamera(nullptr); });  // the scene's viewport, as a screen shows it
    // The player has to be in place before any other unit of these tests, because the screen GUI's
    // fixture hands it to setMovie.
    player = add(new P, sAppUnit::LINE_GUI_00);
    ASSERT_NE(player, nullptr);
    ASSERT_TRUE(read([&] { return player->isSetupDone(); }));
  }
  // The hold belongs to the platform movie and not to this fixture, so it would outlast a test
  // that an ASSERT ends early. gtest calls TearDown after a failure or a skip too, so the next
  // test starts with seeks running.
  void TearDown() override { native::movie::holdSeek(false); }
  template <class T>
  T* add(T* unit, u32 line = sAppUnit::LINE_GUI_01) {
    // A unit the main system refuses comes back as null, which callers assert on. The two frames
    // after it let the unit set itself up before a test reads it.
    T* u = h.onGameValue([&] { return h.getMain()->getUnit()->addUnit(unit, line, 0) ? unit : nullptr; });
    h.frames(2);
    return u;
  }
  s32 status() { return read([&] { return player->getMovie()->getStatus(); }); }
  s32 position() { return read([&] { return player->getMovie()->getTime(); }); }
  bool watching() {
    // Three layers have to agree: the player watches, its movie unit plays, and the platform movie
    // reports its state. Testing one alone could let a test go on while another is still changing.
    return h.waitUntil(
        [&] {
          return player->isWatch() && player->getMovie()->getStatus() == uMovie::STATUS_PLAYING &&
                 native::movie::getState() == 5;
        },
        600);
  }
  // Pixels of a channel's colour field: 0 blue, 1 green.
  u32 fieldPixels(u32 channel) {
    s32 w = 0, ht = 0;
    const std::vector<u8> px = h.readScreen(&w, &ht);
    // Each component may be off by up to 39, which leaves room for the video's colour loss without
    // mixing the channels up: blue accepts a green component of 21 to 99, green one of 161 to 239,
    // so no pixel counts for both.
    const s32 want[2][3] = {{40, 60, 200}, {40, 200, 60}};
    u32 n = 0;
    for (size_t i = 0; i + 3 < px.size(); i += 4)
      if (std::abs(px[i] - want[channel][0]) < 40 && std::abs(px[i + 1] - want[channel][1]) < 40 &&
          std::abs(px[i + 2] - want[channel][2]) < 40)
        ++n;
    return n;
  }
  u32 effects() {
    // This counts every uEffect2D on the line, whoever made it, so a test compares the number
    // before and after a step and doesn't expect a fixed one.
    return read([&] { return h.getMain()->getUnit()->countUnit(sAppUnit::LINE_EFFECT, &uEffect2D::DTI); });
  }
  static bool movieFlag() { return sAppFlag::isSystemFlag(P::SYS_FLAG_MOVIE); }

  ScenarioHarness h;
  P* player = nullptr;
};

TEST_F(uMoviePointOutRoad, ItsTableAndTheTVNoiseByName) {
  EXPECT_EQ(read([&] { return player->getParam().getMovieNum(0); }), 2u);
  EXPECT_EQ(read([&] { return player->getParam().getMovieNum(1); }), 1u);
  EXPECT_EQ(read([&] { return std::string(player->getParam().getMovieName(0, 1)); }), "pom_ch1");
  EXPECT_EQ(read([&] { return std::string(player->getParam().getMovieName(1, 1)); }), "");
  EXPECT_EQ(read([&] { return player->getMovie()->getMoveLine(); }), u32(sAppUnit::LINE_MOVIE));
  EXPECT_EQ(read([&] { return player->getMovie()->getDrawView(); }), P::MOVIE_VIEW_MASK);
  EXPECT_FALSE(read([&] { return player->canSkipForward(0); })) << "no length yet";
  h.onGame([&] { player->createTVNoise(); });
  const uTVNoiseFilter* n = read([&] { return player->getNoiseFilter(); });
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(read([&] { return n->getMoveLine(); }), u32(sAppUnit::LINE_FILTER));
  EXPECT_EQ(read([&] { return n->getDrawView(); }), 1u);
  // Flags and integers are turned into f32 so that one comparison covers the whole set-up. Exact
  // equality holds up here because each expected value has an exact binary form.
  EXPECT_EQ(read([&] {
              return std::vector<f32>{n->mScaleY, n->mNoisePower, n->mNoisePowerCroma, n->mScaleCrCb,
                                      f32(n->mScanlineSize), n->mScanlineAlpha, f32(n->mEnableBlankScan),
                                      f32(n->mBlankAlpha), n->mBlankSpeed, n->mBlankSize};
            }),
            (std::vector<f32>{0.75f, 4.5f, 0.0f, 1.0f, 1.0f, 0.5f, 1.0f, 48.0f, 6.0f, 128.0f}));
  h.onGame([&] { player->createTVNoise(); });
  EXPECT_EQ(read([&] { return player->getNoiseFilter(); }), n) << "one filter";
}

// A name from the table too long for the path field would be cut into the
// name of another file: no path, and the start fails as a missing movie does.
TEST_F(uMoviePointOutRoad, AMovieNameTooLongForThePathLoadsNothing) {
  KxString kept;
  h.onGame([&] {
    // This edits the table row the running game uses, so the old name has to go back before the
    // test ends or later reads of the row would get the long one.
    auto* row = const_cast<APP_PARAM_ID_POINT_OUT_MOVIE::PARAM*>(player->getParam().getRow(0));
    kept = row->movie00;
    // PATH_SIZE characters fill the field by themselves, before the folder prefix and the
    // terminator are added, so the path can't fit.
    row->movie00 = std::string(P::PATH_SIZE, 'a').c_str();
    player->requestStart(0, 0);
    // The name is restored in the same call, right after the request. The test therefore relies on
    // requestStart building the path at once; a player that read the row on a later frame would
    // find the normal name and load it.
    row->movie00 = kept;
  });
  EXPECT_EQ(read([&] { return std::string(player->getMoviePath()); }), "");
  EXPECT_TRUE(h.waitUntil([&] { return player->isLoadFailed(); }, 120));
}

TEST_F(uMoviePointOutRoad, ASwitchWhilePlayingEndsPausedOnTheNewChannelAtTheOldPosition) {
  h.onGame([&] { player->requestStart(0, 0); });
  ASSERT_TRUE(watching());
  EXPECT_TRUE(movieFlag()) << "from the start of a movie";
  EXPECT_EQ(read([&] { return std::string(player->getMoviePath()); }), "movie\\pom_ch0");
  EXPECT_TRUE(read([&] { return player->mStarted && !player->isTVNoise() && player->getFilterEffect(); }));
  // Waiting for 1500 ms gives the later position check its meaning: a switch that began the new
  // channel at 0 would miss the old position by far more than the 80 ms allowed.
  ASSERT_TRUE(h.waitUntil(
      [&] { return player->getMovie()->getShownIndex() >= 0 && player->getMovie()->getTime() >= 1500; }, 600));
  h.frames(3);
  EXPECT_GT(fieldPixels(0), 1000u) << "channel 0 is blue";
  // A channel at the row's count is ignored.
  h.onGame([&] { player->requestChannel(2); });
  EXPECT_FALSE(read([&] { return player->isChannelSwitching(); }));

  // Read just before the request, because the movie is still running and the position to keep is
  // the one at the switch.
  const s32 at = position();
  h.onGame([&] { player->requestChannel(1); });
  EXPECT_TRUE(read([&] { return player->isChannelSwitching(); }));
  bool noise = false;
  ASSERT_TRUE(h.waitUntil(
      [&] {
        // The noise is gone again by the time the switch ends, so it is latched on each poll; a
        // single check after the wait would miss it.
        noise = noise || player->isTVNoise();
        return !player->isChannelSwitching();
      },
      600));
  EXPECT_TRUE(noise) << "the TV noise covers the switch";
  EXPECT_FALSE(read([&] { return player->isTVNoise(); }));
  EXPECT_EQ(read([&] { return player->getChannel(); }), 1u);
  EXPECT_TRUE(read([&] { return player->isWatch() && player->isPaused() && player->getPauseEffect(); }));
  // isPaused is the player's own state and is already set here, while the movie unit reaches its
  // paused status some frames later. The position is compared after that, when it no longer moves.
  ASSERT_TRUE(h.waitUntil([&] { return player->getMovie()->getStatus() == uMovie::STATUS_PAUSED; }, 60));
  // The movie can run on for a frame or two between reading the position and the switch taking
  // hold; 80 ms covers two frames of 33 ms with a little to spare.
  EXPECT_NEAR(f64(position()), f64(at), 80.0) << "the old position";

  // The owner's resume: playing again, the pause effect gone.
  h.onGame([&] { player->requestResume(); });
  EXPECT_EQ(read([&] { return player->getPauseEffect(); }), nullptr);
  ASSERT_TRUE(watching());
  const s32 resumed = position();
  // A playing status alone doesn't prove that the movie runs, so the position has to grow over ten
  // frames as well.
  h.frames(10);
  EXPECT_GT(position(), resumed);
  EXPECT_GT(fieldPixels(1), 1000u) << "channel 1 is green";
  EXPECT_LT(fieldPixels(0), 100u);

  h.onGame([&] { player->requestShutdown(); });
  h.frames(3);
  EXPECT_FALSE(movieFlag());
  // The player and its movie unit outlive the shutdown, so both can still be asked here and, as
  // the other tests show, a start is a separate request.
  EXPECT_FALSE(read([&] { return player->isTVNoise() || player->getFilterEffect() || player->getPauseEffect(); }));
  EXPECT_FALSE(read([&] { return player->getMovie()->getTrans(); }));
}

TEST_F(uMoviePointOutRoad, PausesSkipsAndAHeldSeekThatTimesOut) {
  // Channel 1 doesn't exist for kind 1, and a start then falls back to channel 0. That differs
  // from requestChannel, which ignores a channel past the count.
  h.onGame([&] { player->requestStart(1, 1); });
  ASSERT_TRUE(watching());
  EXPECT_EQ(read([&] { return player->getChannel(); }), 0u) << "kind 1 has one channel";
  h.onGame([&] { player->requestResume(); });
  EXPECT_FALSE(read([&] { return player->isPaused(); })) << "a resume without a pause does nothing";
  const u32 before = effects();
  // Both pauses come in one call, with no frame between them, so the second must be turned away by
  // the state the first one set at once.
  h.onGame([&] {
    player->requestPause();
    player->requestPause();
  });
  EXPECT_EQ(effects(), before + 1) << "two pauses, one effect";
  // The seeks below compare positions exactly, which works only with the movie standing still.
  ASSERT_TRUE(h.waitUntil([&] { return player->getMovie()->getStatus() == uMovie::STATUS_PAUSED; }, 60));
  EXPECT_TRUE(read([&] { return player->canSkipForward(1000000); })) << "a step past the length passes";

  // To 1,500 ms, then back by 2,000: to 0.
  h.onGame([&] { player->getMovie()->seek(1500); });
  ASSERT_TRUE(h.waitUntil([&] { return !player->isSeeking(); }, 60));
  // The player takes its frame number from the movie's time as it moves, so it needs one more
  // frame after the seek has ended.
  h.frames(1);
  EXPECT_EQ(position(), 1500);
  // 1500 ms is one second, 30 frames, plus 500 / 33 = 15 frames: 45.
  EXPECT_EQ(read([&] { return player->mFrame; }), 45u);
  h.onGame([&] { player->skipBack(2000); });
  ASSERT_TRUE(h.waitUntil([&] { return !player->isSeeking(); }, 60));
  EXPECT_EQ(position(), 0);
  h.onGame([&] { player->stepFrames(31); });
  ASSERT_TRUE(h.waitUntil([&] { return !player->isSeeking(); }, 60));
  // From 0, 31 frames are one second and one frame, 1000 + 33 ms. Read back as a frame number,
  // 1033 ms gives 31 again, which the held seek below starts from.
  EXPECT_EQ(position(), 1033);

  // A seek that never finishes counts as in flight, the frame kept, until
  // two calendar seconds have passed since it was asked for; then the
  // time-out is reported once.
  native::movie::holdSeek(true);
  h.frames(1);
  const u32 frame = read([&] { return player->mFrame; });
  EXPECT_EQ(frame, 31u);
  h.onGame([&] { player->skipBack(200); });
  u32 frames = 0;
  // The limit of 200 keeps a time-out that never comes from hanging the test. The flag is tested
  // before the frame number, so the new number that arrives together with the time-out isn't
  // compared with the old one.
  while (!read([&] { return player->isSeekTimeout(); }) && frames < 200) {
    EXPECT_EQ(read([&] { return player->mFrame; }), frame);
    h.frame();
    ++frames;
  }
  // Counting calendar seconds makes the wait uneven: asked late in a second, two changes of the
  // second pass in little more than 30 frames; asked early, in about 60. Hence the wide range
  // between the two bounds.
  EXPECT_GT(frames, 30u);
  EXPECT_LE(frames, 61u) << "two calendar seconds at 30 frames a second";
  // The seek asked for 1033 - 200 = 833 ms, and 833 / 33 gives frame 25. The frame moves to the
  // target although the platform seek was still held.
  EXPECT_EQ(read([&] { return player->mFrame; }), P::frameOfTime(833)) << "the frame read once the time-out ended it";
  native::movie::holdSeek(false);
  h.onGame([&] {
    // The test plays the owner's part here: it takes the time-out flag back itself before it lets
    // the movie go on.
    player->setSeekTimeout(false);
    player->resumeMovie();
  });
  // requestResume removes the pause effect, as the switch test shows, while resumeMovie only sets
  // the movie going. A caller that wants the effect gone must not swap one for the other.
  EXPECT_NE(read([&] { return player->getPauseEffect(); }), nullptr) << "resumeMovie keeps the pause effect";
  ASSERT_TRUE(watching());
}

TEST_F(uMoviePointOutRoad, AMovieThatCannotLoadLeavesItOnTheTVNoise) {
  h.onGame([&] { player->requestStart(5, 0); });  // no row: no movie name
  ASSERT_TRUE(h.waitUntil([&] { return player->isLoadFailed(); }, 120));
  h.frames(2);
  EXPECT_TRUE(read([&] { return player->isIdle() && player->isTVNoise() && !player->mStarted; }));
  EXPECT_FALSE(read([&] { return player->isChannelSwitching(); }));
  // The failed start must leave nothing behind that blocks the next one: this start clears the
  // failure and opens directly on channel 1, with no switch.
  h.onGame([&] { player->requestStart(0, 1); });
  ASSERT_TRUE(watching()) << "a later start plays";
  EXPECT_FALSE(read([&] { return player->isLoadFailed(); }));
  EXPECT_EQ(read([&] { return player->getChannel(); }), 1u);
}

// ------------------------------------------------------------------ the GUIs

class uPointOutMovieGUIRoad : public uMoviePointOutRoad {
 protected:
  void SetUp() override {
    uMoviePointOutRoad::SetUp();
    // A skip or a failed ASSERT in the base SetUp returns from that function only, so this one
    // would carry on with a null player without this check.
    if (IsSkipped() || HasFatalFailure()) return;
    gui = add(new uPointOutMovieGUI);
    ASSERT_NE(gui, nullptr);
    h.onGame([&] {
      // The movie is set before the GUI starts in, so it has a player to follow from its first
      // step on.
      gui->setMovie(player);
      gui->startIn();
    });
    ASSERT_TRUE(h.waitUntil([&] { return gui->isControl() && !gui->isBusy(); }, 60));
    h.frames(2);
  }
  std::array<f32, 2> on(cGUIInstance* i) {
    // The point is searched with the GUI's own hit test, so the touches follow the layout and not
    // fixed coordinates. A negative x means no point was found, which the callers check for.
    return h.pointWhere([=, this](KxPoint p) { return gui->checkHitObject(i, p); });
  }
  cGUIInstance* entry(u32 i) { return read([&] { return (cGUIInstance*)gui->getEntry(i).mpInstance; }); }
  cGUIInstance* channel() { return read([&] { return (cGUIInstance*)gui->getChannelControl().mpInstance; }); }

  uPointOutMovieGUI* gui = nullptr;
};

TEST_F(uPointOutMovieGUIRoad, ItsPartsFromTheLayout) {
  EXPECT_EQ(read([&] { return gui->getPriority(); }), uPointOutMovieGUI::PRIORITY);
  EXPECT_EQ(read([&] { return std::vector<f32>(gui->mPictureRect, gui->mPictureRect + 4); }),
            (std::vector<f32>{133.0f, 40.0f, 932.0f, 519.0f}));
  EXPECT_EQ(read([&] { return gui->mStateFrame; }), 1);
  EXPECT_EQ(read([&] { return gui->getEntry(0).mFrame; }), 5.0f);
  EXPECT_EQ(read([&] { return gui->getEntry(2).mFrame; }), 4.0f);
  h.onGame([&] {
    // The pause flag is set by hand while the player itself isn't paused, so the icons are
    // refreshed in the same call, before a frame can pass.
    gui->mPause = true;
    gui->updateIcons();
  });
  EXPECT_EQ(read([&] {
              return std::vector<f32>{gui->getEntry(0).mFrame, gui->getEntry(1).mFrame, gui->getEntry(2).mFrame};
            }),
            (std::vector<f32>{3.0f, 0.0f, 2.0f}));
  h.onGame([&] { gui->mStateFrame = 2; });
  h.frames(1);
  EXPECT_EQ(read([&] { return gui->getStateIcon()->getFrame(); }), 2.0f);
  // Without the instances it takes, the screen goes.
  auto* bare = new uPointOutMovieGUI;
  // The path has to be changed before the unit is added, because it loads its layout while setting
  // up. The cursor's layout is a valid file that lacks the instances this screen takes.
  bare->setGUIPath(uPointOutMovieCursorGUI::LAYOUT);
  add(bare);
  EXPECT_NE(read([&] { return bare->getBeFlag(); }), u32(cUnit::STATE_ACTIVE));
}

TEST_F(uPointOutMovieGUIRoad, ControlsByTouchesWithTheirHoldRules) {
  const struct {
    const char* name;
    u32 which;  // entry, or 3 for the channel control
    s32 control;
    // Whether the hold lasts while the finger rests on the control. The channel control holds just
    // at first: it is true after two frames and false after five, while the other three stay held.
    bool holdsOnPress;
  } cases[] = {
      {"rewind", 0, uPointOutMovieGUI::CONTROL_REWIND, true},
      {"play/pause", 1, uPointOutMovieGUI::CONTROL_PLAY, true},
      {"fast forward", 2, uPointOutMovieGUI::CONTROL_FORWARD, true},
      {"channel", 3, uPointOutMovieGUI::CONTROL_CHANNEL, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    cGUIInstance* inst = c.which == 3 ? channel() : entry(c.which);
    const std::array<f32, 2> at = on(inst);
    ASSERT_GE(at[0], 0.0f);
    h.touchBegan(at);
    h.frames(2);
    EXPECT_EQ(read([&] { return gui->mControl; }), c.control) << "the press";
    EXPECT_TRUE(read([&] { return gui->mHold; }));
    h.frames(3);
    EXPECT_EQ(read([&] { return gui->mHold; }), c.holdsOnPress) << "held on the control";
    h.touchMoved(h.viewPointOf(533.0f, 300.0f));
    h.frames(2);
    EXPECT_FALSE(read([&] { return gui->mHold; })) << "the finger left it";
    h.touchEnded(h.viewPointOf(533.0f, 300.0f));
    // The control stays chosen after the finger has gone, until it is released. Without this step
    // the next case would start with the old control still set.
    h.onGame([&] { gui->releaseControl(); });
    ASSERT_TRUE(h.waitUntil([&] { return gui->isControl(); }, 30)) << "decided, back to the controls";
    EXPECT_EQ(read([&] { return gui->mControl; }), 0);
    h.frames(2);
  }
  // While the court record is open nothing reacts.
  h.onGame([&] { gui->mCourtRecord = true; });
  h.touchBegan(on(entry(0)));
  h.frames(2);
  EXPECT_EQ(read([&] { return gui->mControl; }), 0);
  // An open court record stops the control from reacting, yet the touch still counts as being on
  // it. The hidden channel control further down differs: there the touch counts as on nothing.
  EXPECT_TRUE(read([&] { return gui->isTouchOnControl(); }));
  h.touchEnded(on(entry(0)));
  h.frames(2);
  h.onGame([&] { gui->mCourtRecord = false; });
  // With one channel the channel control is hidden and takes no touch.
  const std::array<f32, 2> ch = on(channel());
  // The point was looked up while the control was still shown; once it is hidden, the search would
  // have nothing to hit.
  h.onGame([&] { gui->mMultiChannel = false; });
  h.frames(2);
  EXPECT_FALSE(read([&] { return uAppGUI::isVisibleInstance(gui->getChannelControl().mpInstance); }));
  h.touchBegan(ch);
  h.frames(2);
  EXPECT_EQ(read([&] { return gui->mControl; }), 0);
  EXPECT_FALSE(read([&] { return gui->isTouchOnControl(); }));
  h.touchEnded(ch);
  h.frames(2);
}

TEST_F(uPointOutMovieGUIRoad, TheChannelLabelShowsDuringTheTVNoise) {
  auto label = [&] { return read([&] { return gui->getLabel()->getSequenceId(); }); };
  EXPECT_EQ(label(), uPointOutMovieGUI::SEQ_HIDDEN);
  // The GUI isn't told about the noise: it sees it through the player it was given and changes the
  // label on its next frame.
  h.onGame([&] { player->createTVNoise(); });
  h.frames(1);
  EXPECT_EQ(label(), uPointOutMovieGUI::SEQ_LABEL);
  h.onGame([&] { gui->mChannelFrame = 1; });
  h.frames(1);
  // The label has one sequence for each channel, counted from SEQ_LABEL, so channel frame 1 picks
  // SEQ_LABEL + 1.
  EXPECT_EQ(label(), uPointOutMovieGUI::SEQ_LABEL + 1);
  // Both instances are fetched beforehand because entry() and channel() go through read()
  // themselves and would otherwise nest inside the read below.
  cGUIInstance* panel = entry(1);
  cGUIInstance* ch = channel();
  h.onGame([&] { gui->setPanelHide(true); });
  EXPECT_FALSE(read([&] { return panel->isVisible() || ch->isVisible(); }));
  h.onGame([&] { gui->startOut(); });
  ASSERT_TRUE(h.waitUntil([&] { return !gui->isRoutine(); }, 60));
  EXPECT_FALSE(read([&] { return gui->isShown(); }));
}

TEST_F(uPointOutMovieGUIRoad, TheCursorScalesWithTheViewportAndThePanelFollowsThePad) {
  auto* cursor = add(new uPointOutMovieCursorGUI);
  ASSERT_NE(cursor, nullptr);
  EXPECT_EQ(read([&] { return cursor->getPriority(); }), uPointOutMovieCursorGUI::PRIORITY);
  EXPECT_EQ(read([&] { return cursor->getCursor()->getSequenceId(); }), uPointOutMovieCursorGUI::SEQ_HIDDEN);
  h.onGame([&] { h.getMain()->getCamera()->setMainViewport(KxRect(0, 0, 2132, 1280)); });
  h.frames(1);
  // The scale is 1 at a viewport of 1066 x 640: 2132 / 1066 and 1280 / 640 both give 2.
  EXPECT_EQ(read([&] { return cursor->getCursor()->getScaleX(); }), 2.0f);
  EXPECT_EQ(read([&] { return cursor->getCursor()->getScaleY(); }), 2.0f);
  h.onGame([&] { cursor->startIn(); });
  ASSERT_TRUE(h.waitUntil([&] { return cursor->isIdle(); }, 30));
  EXPECT_EQ(read([&] { return cursor->getCursor()->getSequenceId(); }), uPointOutMovieCursorGUI::SEQ_IDLE);
  h.onGame([&] { cursor->setPosition(KxVector4(100, 200, 0, 0)); });
  EXPECT_EQ(read([&] { return cursor->getPosition().y; }), 200.0f);
  h.onGame([&] { cursor->startOut(); });
  ASSERT_TRUE(h.waitUntil([&] { return !cursor->isRoutine(); }, 30));

  auto* panel = add(new uSubPanelMovieCtrlGUI);
  ASSERT_NE(panel, nullptr);
  EXPECT_FALSE(read([&] { return panel->isBusy() || panel->mBusy || panel->isOperate(); }));
  EXPECT_EQ(read([&] { return panel->getResource(); }), nullptr) << "no layout";
  // Two directions are held at once to pin down their order. The panel reports a single operation,
  // so down has to win over left and not be combined with it.
  h.holdPad(uSubPanelMovieCtrlGUI::PAD_DOWN, true);
  h.holdPad(uSubPanelMovieCtrlGUI::PAD_LEFT, true);
  h.frames(2);
  EXPECT_EQ(read([&] { return panel->mOperate; }), 2) << "down before left";
  EXPECT_TRUE(read([&] { return panel->mDirection && !panel->mNoDirection; }));
  h.holdPad(uSubPanelMovieCtrlGUI::PAD_DOWN, false);
  h.holdPad(uSubPanelMovieCtrlGUI::PAD_LEFT, false);
  h.frames(2);
  EXPECT_EQ(read([&] { return panel->mOperate; }), 0);
}

}  // namespace
