// The scene's demo timelines on the stepped main system: a scene demo from
// the demo table and its timeline, read out of an archive, played to its
// last frame and left or removed; the opening demo with system flag 9 and
// the render camera it gives back; a playable character's costume timeline
// shown frame by frame from a timeline that makes its driver by class name.
// Scripts reach the faults: a second start, a demo the table lacks and a
// timeline file that is missing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/KxDebugReport.h"
#include "engine/model/sCamera.h"
#include "game/character/uDemoCharSdl.h"
#include "game/character/uSce00OpDemoCtrl.h"
#include "game/character/uSceneDemoCtrl.h"
#include "game/framework/sAppResource.h"
#include "tests/game/character/SceneFixture.h"
#include "tools/builders/KxArchiveBuilder.h"

namespace {

using R = rScheduler;

// The three lengths differ so that getFrameNum() tells which timeline a scheduler holds: 10 means
// the demo table's row, 6 the opening demo's fixed path. The 30 of the character timeline leaves
// room above 12, the highest frame the costume test asks to see.
constexpr u32 kDemoFrames = 10;
constexpr u32 kOpeningFrames = 6;
constexpr u32 kCharacterFrames = 30;

// Builds a timeline with a length and no tracks, so playing it only counts frames.
std::string timeline(u32 frames) {
  kxtest::SdlBuilder b;
  b.setFrameCount(frames);
  return b.build();
}

// What the game printed while the fixture listened.
std::string& printed() {
  // Static, so that the output hook, a lambda without captures, can append to it. It outlives a
  // single test, which is why SetUp and the cases clear it before they look for a line.
  static std::string text;
  return text;
}

class SceneDemoTest : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    // An ASSERT in the base's set-up returns only from the function it stands in, so the failure
    // has to be asked for here before going on.
    if (HasFatalFailure()) return;
    // Demo 0 plays a timeline of kDemoFrames frames; demo 1's file is
    // missing; both and the table lie in one archive.
    KxArchiveBuilder demos;
    // Two rows make 0 and 1 the valid demo numbers. Row 1 names demo\d1, which is never added to
    // the archive, and that is what makes its timeline missing.
    ASSERT_TRUE(AppParamTables::addTo(demos, "APP_PARAM_ID_DEMO", {{{"path", "demo\\d0"}}, {{"path", "demo\\d1"}}}));
    demos.add("demo\\d0", R::DTI.getId(), timeline(kDemoFrames));
    ASSERT_TRUE(writeArchive("archive\\demo", demos.build()));
    // This is the first archive in LIST_MODE. The opening demo's test counts on it when it expects
    // 2 after the scene has asked for its own.
    ASSERT_TRUE(mpResources->addArchive(sAppResource::LIST_MODE, "archive\\demo", false));
    KxArchiveBuilder opening;
    opening.add(uSce00OpDemoCtrl::TIMELINE_PATH, R::DTI.getId(), timeline(kOpeningFrames));
    // Only written, not added: createOpeningDemo() has to ask for this archive itself.
    ASSERT_TRUE(writeArchive(uScene::OPENING_DEMO_ARCHIVE, opening.build()));
    mpCameras = std::make_unique<sCamera>();
    printed().clear();
    // Installed last, after the clear, so that nothing printed during set-up can satisfy a later
    // search.
    nativeSetDebugOutput([](int, const char* text) { printed() += text; });
  }
  void TearDown() override {
    // The hook comes off before the base is torn down, so lines printed from there on are not
    // captured. The cameras stay until the base is done.
    nativeSetDebugOutput(nullptr);
    SceneTest::TearDown();
    mpCameras.reset();
  }
  bool writeArchive(const char* path, const std::string& bytes) {
    // Goes through the game's own localizePath, so the file lands where the resource system will
    // look for it. If that leaves archive\demo as it is, the file written is
    // nativeIOS/archive/demo.arc.
    char local[sAppResource::LOCAL_PATH_SIZE];
    if (!sAppResource::localizePath(local, path)) return false;
    std::string file = std::string(local) + ".arc";
    for (char& ch : file)
      if (ch == '\\') ch = '/';
    return writeNative(file, bytes);
  }
  // A killed unit leaves its line two frames later.
  void settle() {
    gameFrame();
    gameFrame();
  }
  u32 timelines() { return mpUnits->countUnit(sAppUnit::LINE_SCHEDULER, &uScheduler::DTI); }
  // Frames until the test holds, at most `limit`.
  template <class Done>
  u32 framesUntil(Done&& done, u32 limit = 60) {
    // Hides the base's framesUntil, which is bounded by time; this one is bounded by steps. The
    // test is made before a frame is run, so 0 means it held already. A result equal to the limit
    // may mean it never held, so callers check the state afterwards.
    u32 n = 0;
    while (!done() && n < limit) {
      gameFrame();
      ++n;
    }
    return n;
  }

  std::unique_ptr<sCamera> mpCameras;
};

// ---------------------------------------------------------------- scene demos

TEST_F(SceneDemoTest, ADemoThatStaysEndsOnItsLastFrameAndGoesOnlyWhenStopped) {
  uScene* scene = makeScene();
  scene->playDemo(0, false);
  EXPECT_TRUE(scene->isDemoPlaying());
  uSceneDemoCtrl* demo = scene->getDemoCtrl();
  ASSERT_NE(demo, nullptr);
  uScheduler* played = demo->getScheduler();
  ASSERT_NE(played, nullptr);
  EXPECT_EQ(played->getFrameNum(), kDemoFrames) << "the row's timeline out of the archive";
  EXPECT_EQ(played->getMoveLine(), u32(sAppUnit::LINE_SCHEDULER));
  // Compared with the whole mask, so a unit carrying just some of the pause bits would fail. Being
  // in the pause groups is not being paused, hence the separate check below.
  EXPECT_EQ(played->getUnitGroup() & sAppUnit::MASK_PAUSE, sAppUnit::MASK_PAUSE);
  EXPECT_FALSE(played->isPause());
  EXPECT_FALSE(played->mLoop);

  const u32 frames = framesUntil([&] { return !scene->isDemoPlaying(); });
  // The timeline cannot end in fewer steps than its 10 frames; up to 3 more are allowed before the
  // end shows, so 10 to 13 pass.
  EXPECT_GE(frames, kDemoFrames);
  EXPECT_LE(frames, kDemoFrames + 3);
  ASSERT_EQ(demo->getScheduler(), played) << "left on its last frame";
  EXPECT_EQ(played->getFrame(), kDemoFrames);
  // One more frame shows that the controller does not drop the finished timeline late.
  gameFrame();
  EXPECT_EQ(demo->getScheduler(), played);

  scene->stopDemo();
  // The controller lets go of the timeline at once, but the killed unit is still on its line, so
  // the count has to wait for settle().
  EXPECT_EQ(demo->getScheduler(), nullptr);
  settle();
  EXPECT_EQ(timelines(), 0u);
}

TEST_F(SceneDemoTest, ADemoRemovedAtItsEndTakesItsTimelineAlong) {
  uScene* scene = makeScene();
  scene->playDemo(0, true);
  framesUntil([&] { return !scene->isDemoPlaying(); });
  // framesUntil() also returns when its limit is reached, so the end is checked again here.
  EXPECT_FALSE(scene->isDemoPlaying());
  EXPECT_EQ(scene->getDemoCtrl()->getScheduler(), nullptr);
  settle();
  EXPECT_EQ(timelines(), 0u);
}

// What scripts can ask for that the controller must survive.
TEST_F(SceneDemoTest, FaultsAScriptCanReachLeaveTheRunningDemoOrNone) {
  struct Case {
    const char* what;
    bool first;  // demo 0 already plays
    s32 demoNo;
    bool removeAtEnd;
    const char* print;
    bool playingAfter;  // right after the start
    u32 timelinesAfter;
  };
  // With rows 0 and 1 in the table, -1 and 2 are the nearest numbers outside it. The second starts
  // ask for demo 0 and demo 1, as the refusal must not depend on which demo is wanted.
  const Case cases[] = {
      {"a second start while a timeline stands", true, 0, true, "シーンデモ用のスケジューラがすでに生成されています。", true, 1},
      {"a second start of another demo", true, 1, false, "シーンデモ用のスケジューラがすでに生成されています。", true, 1},
      {"a number below the table", false, -1, false, "scene demo -1 is not in the demo table", false, 0},
      {"the row past the table's last", false, 2, true, "scene demo 2 is not in the demo table", false, 0},
      {"a number far past it", false, 1000, false, "scene demo 1000 is not in the demo table", false, 0},
  };
  uScene* scene = makeScene();
  uSceneDemoCtrl* demo = scene->getDemoCtrl();
  ASSERT_NE(demo, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    uScheduler* running = nullptr;
    if (c.first) {
      scene->playDemo(0, false);
      // Two frames get the demo under way and still leave enough of its 10 for the check below
      // that it runs on.
      gameFrame();
      gameFrame();
      running = demo->getScheduler();
      ASSERT_NE(running, nullptr);
    }
    const u32 frameBefore = running ? running->getFrame() : 0;
    // Cleared after the first start, so only what the refused start prints is searched.
    printed().clear();
    scene->playDemo(c.demoNo, c.removeAtEnd);
    EXPECT_NE(printed().find(c.print), std::string::npos) << printed();
    EXPECT_EQ(scene->isDemoPlaying(), c.playingAfter);
    // Without a first demo `running` is null, and the same check then says that no scheduler was
    // made.
    EXPECT_EQ(demo->getScheduler(), running) << "the running one is kept";
    gameFrame();
    EXPECT_EQ(timelines(), c.timelinesAfter);
    if (running) {
      EXPECT_EQ(running->getFrameNum(), kDemoFrames);
      EXPECT_GT(running->getFrame(), frameBefore) << "and runs on";
    }
    // The cases share one scene. A timeline left over here would make the next case's first start
    // a refused second one.
    scene->stopDemo();
    framesUntil([&] { return !scene->isDemoPlaying(); });
    gameFrame();
    ASSERT_EQ(timelines(), 0u);
  }
}

TEST_F(SceneDemoTest, AMissingTimelineFileEndsTheDemoAtOnce) {
  uScene* scene = makeScene();
  for (bool removeAtEnd : {false, true}) {
    SCOPED_TRACE(removeAtEnd);
    scene->playDemo(1, removeAtEnd);
    // The start itself does not notice the missing file: a scheduler without data stands and
    // counts as playing until the following frames end it.
    EXPECT_TRUE(scene->isDemoPlaying());
    ASSERT_NE(scene->getDemoCtrl()->getScheduler(), nullptr);
    EXPECT_EQ(scene->getDemoCtrl()->getScheduler()->getData(), nullptr);
    gameFrame();
    gameFrame();
    EXPECT_FALSE(scene->isDemoPlaying());
    // True on both sides or false on both: the empty scheduler is gone with removeAtEnd and kept
    // without it. stopDemo() below clears the kept one, or the second pass would be refused.
    EXPECT_EQ(scene->getDemoCtrl()->getScheduler() == nullptr, removeAtEnd);
    scene->stopDemo();
    gameFrame();
  }
}

// ---------------------------------------------------------------- the opening demo

TEST_F(SceneDemoTest, TheOpeningDemoRaisesFlag9UntilItsKillAndGivesTheRenderCameraBack) {
  auto* kept = new uFreeCamera;
  auto* other = new uFreeCamera;
  ASSERT_TRUE(mpUnits->addUnit(kept, sAppUnit::LINE_CAMERA, 0));
  ASSERT_TRUE(mpUnits->addUnit(other, sAppUnit::LINE_CAMERA, 0));
  // `kept` has to be in the viewport before the demo is created, since that is the camera expected
  // back after the kill. `other` later takes its place while the demo runs.
  mpCameras->setViewportCamera(0, kept);
  uScene* scene = makeScene();
  EXPECT_FALSE(sAppFlag::isSystemFlag(9));

  scene->createOpeningDemo();
  uSce00OpDemoCtrl* opening = scene->getOpeningDemo();
  ASSERT_NE(opening, nullptr);
  gameFrame();  // its set-up
  EXPECT_TRUE(sAppFlag::isSystemFlag(9));
  EXPECT_TRUE(scene->isOpeningDemoPlaying());
  ASSERT_NE(opening->getScheduler(), nullptr);
  EXPECT_EQ(opening->getScheduler()->getFrameNum(), kOpeningFrames) << "the fixed timeline, no language in its path";
  EXPECT_EQ(opening->getScheduler()->getMoveLine(), u32(sAppUnit::LINE_SCHEDULER));
  EXPECT_FALSE(opening->getScheduler()->mLoop);

  // A second one while it lives is printed and refused.
  printed().clear();
  scene->createOpeningDemo();
  EXPECT_NE(printed().find("シーンデモ用のスケジューラがすでに生成されています。"), std::string::npos);
  EXPECT_EQ(scene->getOpeningDemo(), opening);
  EXPECT_EQ(mpUnits->countUnit(sAppUnit::LINE_LAYOUT, &uSce00OpDemoCtrl::DTI), 1u);
  // One is the demo archive from SetUp, the other the opening demo's; a second request would make
  // it 3.
  EXPECT_EQ(mpResources->getArchiveCount(sAppResource::LIST_MODE), 2u) << "its archive asked for once";

  // The demo's timeline would show its own camera meanwhile.
  mpCameras->setViewportCamera(0, other);
  const u32 frames = framesUntil([&] { return !scene->isOpeningDemoPlaying(); });
  // No lower bound here, because the timeline already had frames to run before the counting began.
  EXPECT_LE(frames, kOpeningFrames + 3);
  EXPECT_EQ(opening->getScheduler(), nullptr) << "removed at its end";
  EXPECT_TRUE(sAppFlag::isSystemFlag(9)) << "until the kill";
  EXPECT_EQ(mpCameras->getViewport(0)->getCamera(), other);

  scene->deleteOpeningDemo();
  // Checked before a frame is run: the flag and the camera go back within the delete call, while
  // the unit leaves its line later.
  EXPECT_FALSE(sAppFlag::isSystemFlag(9));
  EXPECT_EQ(mpCameras->getViewport(0)->getCamera(), kept);
  settle();
  EXPECT_EQ(mpUnits->countUnit(sAppUnit::LINE_LAYOUT, &uSce00OpDemoCtrl::DTI), 0u);
}

TEST_F(SceneDemoTest, TheScenesKillEndsARunningOpeningDemo) {
  uScene* scene = makeScene();
  scene->createOpeningDemo();
  gameFrame();
  ASSERT_TRUE(scene->isOpeningDemoPlaying());
  scene->kill();
  // The test never calls deleteOpeningDemo() here, so the scene's kill has to lower the flag, and
  // within the same call.
  EXPECT_FALSE(sAppFlag::isSystemFlag(9));
  settle();
  EXPECT_EQ(timelines(), 0u);
}

// ---------------------------------------------------------------- character demos

class DemoCharTest : public SceneDemoTest {
 protected:
  // A timeline that makes the driver by class name and keys its three
  // properties.
  std::string driverTimeline(const std::string& folder, s32 target, f32 frame) {
    kxtest::SdlBuilder b;
    b.setFrameCount(100);
    // The track carries the class id the unit is made from and the line it goes to. The property
    // tracks name it as their parent, so it is added first. With 100 frames the outer timeline is
    // far from its end in the few frames a case takes.
    const u32 unit = b.addTrack(R::TRACK_UNIT, "Demo", sAppUnit::LINE_SCRIPT, uDemoCharSdl::DTI.getId());
    b.addStringKey(b.addTrack(R::TRACK_STRING, "mSdlDirPath", unit), 0, folder.c_str());
    b.addValueKey<s32>(b.addTrack(R::TRACK_S32, "mTargetChar", unit), 0, R::KEY_CONSTANT, target);
    b.addValueKey<f32>(b.addTrack(R::TRACK_F32, "mFrame", unit), 0, R::KEY_CONSTANT, frame);
    return b.build();
  }
  uDemoCharSdl* driver() {
    return kxCast<uDemoCharSdl>(mpUnits->findUnit(sAppUnit::LINE_SCRIPT, &uDemoCharSdl::DTI, 0));
  }
};

TEST_F(DemoCharTest, TheCostumesTimelineShowsTheWholeFrameOfMFrame) {
  // 58 characters and the backslash make 59, so a cut at 63 leaves 4 of the name: "chr0". The
  // extension comes after the cut, hence the file chr0.sdl, while getFileName() still gives the
  // whole chr003_0.
  const std::string folder58(58, 'f');
  struct Case {
    const char* what;
    std::string folder;
    s32 target;
    f32 frame;
    const char* fileName;
    std::string file;  // where the character timeline lies; empty: nowhere
    s32 shown;         // -1: no timeline
  };
  // The target is an index, not the number in the name: 0, 1 and 2 give chr000, chr001 and chr003,
  // and 3 gives an empty name. Fractions are dropped, so 12.7 shows frame 12 and 5.2 shows 5, and
  // -4.5 is held at 0.
  const Case cases[] = {
      {"target 2, costume 0", "demo\\chr", 2, 12.7f, "chr003_0", "demo/chr/chr003_0.sdl", 12},
      {"target 0", "demo\\chr", 0, 3.0f, "chr000_0", "demo/chr/chr000_0.sdl", 3},
      {"a frame below 0 shows the first", "demo\\chr", 1, -4.5f, "chr001_0", "demo/chr/chr001_0.sdl", 0},
      // 58 + "\" + "chr003_0" is 67 characters: the path is cut at 63.
      {"the path cut at 63", folder58, 2, 5.2f, "chr003_0", folder58 + "/chr0.sdl", 5},
      {"a missing file", "demo\\none", 2, 5.0f, "chr003_0", "", -1},
      {"a target past the table", "demo\\chr", 3, 5.0f, "", "", -1},
  };
  u32 n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (!c.file.empty()) {
      ASSERT_TRUE(writeNative(c.file, timeline(kCharacterFrames)));
    }
    // A new name for each case, so that no case is given the driver timeline of an earlier one.
    const std::string name = "driver" + std::to_string(n++);
    ASSERT_TRUE(writeNative("demo/" + name + ".sdl", driverTimeline(c.folder, c.target, c.frame)));
    cUnitRef<uScheduler> outer = startDemoTimeline(("demo\\" + name).c_str(), sAppUnit::LINE_SCHEDULER);
    ASSERT_NE(outer.get(), nullptr);
    for (u32 i = 0; i < 4; ++i) gameFrame();
    uDemoCharSdl* demo = driver();
    ASSERT_NE(demo, nullptr) << "made by class name";
    EXPECT_STREQ(demo->getFileName(), c.fileName);
    uScheduler* shown = demo->getScheduler();
    if (c.shown < 0) {
      // Both outcomes count as showing nothing: no scheduler, or one whose file gave no data.
      EXPECT_TRUE(!shown || !shown->getData());
    } else {
      ASSERT_NE(shown, nullptr);
      ASSERT_NE(shown->getData(), nullptr);
      EXPECT_EQ(shown->getMoveLine(), 3u);
      // At speed 0 the frame moves only when the driver sets it from mFrame, which the extra frame
      // below confirms.
      EXPECT_EQ(shown->mSpeed, 0.0f);
      EXPECT_EQ(shown->getFrame(), u32(c.shown));
      gameFrame();
      EXPECT_EQ(shown->getFrame(), u32(c.shown)) << "it never runs by itself";
    }
    stopDemoTimeline(outer);
    // The driver is killed as well as the outer timeline, so that driver() finds the next case's
    // unit and not this one. Its own timeline has to go with it.
    demo->kill();
    gameFrame();
    gameFrame();
    EXPECT_EQ(driver(), nullptr);
    EXPECT_EQ(mpUnits->countUnit(3, &uScheduler::DTI), 0u);
  }
}

}  // namespace
