// The script's dance movie (command 547) in the scenario harness: the text
// waits while the movie plays full screen at 60 frames a second and goes on
// once it has ended, with the screen's modes back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/render/sRender.h"
#include "game/framework/sAppFlag.h"
#include "game/framework/sAppUnit.h"
#include "game/framework/sMobileSkeletonMain.h"
#include "game/script/uScriptPlayer.h"
#include "platform/ios/NativeMovie.h"
#include "tests/support/ScenarioHarness.h"
#include "tools/builders/Mp4Builder.h"
#include "tools/builders/ScriptFixture.h"

namespace {

using kxtest::Mp4Builder;
using kxtest::ScenarioHarness;


// The script writes A, runs command 547, then writes B, so the last page tells whether the script
// is still held: "A" while the movie runs, "AB" after it. The waits follow the movie's life in
// order, and each has a limit, so a step that never comes fails the test instead of hanging it.
TEST(DanceMovieRoad, TheTextWaitsForTheMovieAndGoesOnAfterItsEnd) {
  if (!ScenarioHarness::isAvailable()) GTEST_SKIP() << "no EGL context";
  ScenarioHarness h;
  Mp4Builder b;
  b.width = 64;
  b.height = 48;
  b.frames = 24;  // 1 s
  b.sound = false;
  const std::vector<u8> bytes = b.build();
  ASSERT_FALSE(bytes.empty());
  ASSERT_TRUE(h.writeUserFile("nativeIOS/movie/dance00.mp4", std::string(bytes.begin(), bytes.end())));
  ScriptFixture s("sce00");
  s.text("A").command(547).text("B").page();
  ASSERT_EQ(h.addScript(s), 0u);
  ASSERT_TRUE(h.start());
  ASSERT_TRUE(h.play(0));
  sMobileSkeletonMain* main = h.getMain();

  ASSERT_TRUE(h.waitUntil([] { return sAppFlag::isSystemFlag(2); }, 60)) << "the movie is shown";
  // The rates are compared with a margin because they are floats: above 59 stands for 60, and
  // below 31, after the end, for 30.
  EXPECT_TRUE(h.onGameValue([&] { return main->getFps() > 59.0f; })) << "60 frames a second while it plays";
  EXPECT_TRUE(h.onGameValue([] { return sAppUnit::get()->isExistSkipGUI(); }));
  ASSERT_TRUE(h.waitUntil([] { return native::movie::getState() == 5; }, 60));
  EXPECT_EQ(h.pages().back().text, "A") << "the text waits";

  // One second of movie is about 60 frames at the raised rate, so 120 leaves room for opening and
  // closing.
  ASSERT_TRUE(h.waitUntil([] { return !sAppFlag::isSystemFlag(2); }, 120)) << "ended by itself";
  EXPECT_TRUE(h.onGameValue([] { return uScriptPlayer::isDanceSeen(); }));
  EXPECT_EQ(h.onGameValue([] { return native::movie::getState(); }), 0) << "closed";
  ASSERT_TRUE(h.waitUntil([&] { return main->getFps() < 31.0f; }, 10));
  // B is written only after the command lets go, so the script gets some frames before the page is
  // read.
  h.frames(30);
  EXPECT_EQ(h.pages().back().text, "AB") << "the text goes on";
}

}  // namespace
