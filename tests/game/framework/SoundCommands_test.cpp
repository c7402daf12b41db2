// The script's sound commands (600-643) as the layer's operations, each
// called as its command does with the command's arguments: fade(i) is the
// fade-time table, vol(i) the volume steps, rows go through the parameter
// tables. Each row checks what the sound system then does.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "game/framework/sAppSound.h"
#include "tests/game/framework/AppSoundRoad.h"

namespace {

using Args = std::vector<s32>;

f32 vol(s32 i) { return getVolumeStep(i); }
u32 fade(s32 i) { return getFadeTime(i); }

// What each command calls.
void run(sAppSound& s, u32 id, const Args& a) {
  // The cases index the arguments without a check, so a row must give at least as many as its case
  // reads. In 600 the third one is read only when the second is not 0.
  switch (id) {
    case 600:
      if (a[0] == 0) {
        // The number has to be noted while the BGM is still playing; after the stop below there
        // would be nothing left to remember for the other half of the command.
        s.checkPlayingBgm();
        if (s.isStreamPlaying(0)) {
          const s32 no = s.findPlayingStreamNo(0);
          if (a[1] != 0)
            s.stopStreamFade(0, no, fade(a[2]));
          else
            s.stopStream(0, no);
        }
      } else {
        // Taking the kept number also clears it, so one remembered BGM comes back once; -1 means
        // nothing was kept and the command does nothing.
        const s32 no = s.popPlayingBgmNo();
        if (no != -1) {
          if (a[1] != 0)
            s.playStreamByParam(0, no, fade(a[2]));
          else
            s.playStream(0, no);
        }
      }
      break;
    // The fade index comes first here and the row second, the reverse of 621, where the fade index
    // is the last argument.
    case 603: s.stopStreamFade(0, s.getStreamNo(0, a[1]), fade(a[0])); break;
    case 604: s.playStream(0, s.getStreamNo(0, a[0])); break;
    // A number of -1 stands for whatever plays on the channel, so no row is looked up.
    case 605: s.stopStream(0, -1); break;
    case 606: s.playStreamByParam(0, s.getStreamNo(0, a[0]), fade(a[1])); break;
    case 607: s.stopStreamFade(0, -1, fade(a[0])); break;
    case 608: s.setBgmScriptVolume(vol(a[0]), fade(a[1])); break;
    case 609:
      s.playStream(0, s.getStreamNo(0, a[0]));
      s.setBgmScriptVolume(vol(a[1]), 0);
      break;
    // The first argument is the request number itself, not a row as in 619. The second counts down
    // in tenths and is turned into percent: 6 gives (10 - 6) * 10 = 40, which the voice holds as a
    // factor of 0.4.
    case 611: s.setStreamVolume(0, a[0], fade(a[2]), (10 - a[1]) * 10); break;
    case 612: s.playStream(a[0], s.getStreamNo(a[0], a[1])); break;
    case 613: s.stopStream(a[0], -1); break;
    case 614: s.playStreamByParam(a[0], s.getStreamNo(a[0], a[1]), fade(a[2])); break;
    case 615: s.stopStreamFade(a[0], -1, fade(a[1])); break;
    // The last argument, true, is what makes this a forced play; otherwise the call is that of
    // 604.
    case 618: s.playStream(0, s.getStreamNo(0, a[0]), sAppSound::NO_OWNER, sAppSound::MARKER_NONE, true); break;
    case 619: s.setStreamVolume(a[0], s.getStreamNo(a[0], a[1]), fade(a[3]), (10 - a[2]) * 10); break;
    case 620:
      s.playStream(a[0], s.getStreamNo(a[0], a[1]), sAppSound::NO_OWNER, sAppSound::MARKER_NONE, true);
      break;
    case 621: s.stopStreamFade(a[0], s.getStreamNo(a[0], a[1]), fade(a[2])); break;
    case 630: s.playSe(a[0], s.getSeNo(a[0], a[1])); break;
    case 631: s.stopAllSe(); break;
    case 632: s.setSeScriptVolume(vol(a[0]), 0); break;
    case 634: s.playSeFadeIn(a[0], s.getSeNo(a[0], a[1]), fade(a[2])); break;
    case 635: s.stopSeFade(a[0], s.getSeNo(a[0], a[1]), fade(a[2])); break;
    case 636: s.loadSe(a[0]); break;
    case 637: s.releaseSe(a[0]); break;
    // Kind and number are passed on as they are, with no getSeNo lookup, so {0, 9, 7} sets number
    // 9 of kind 0 to vol(7), 0.3.
    case 639: s.setSeOf(a[0], a[1], 0, vol(a[2])); break;
    case 640: s.clearSeOf(); break;
    // FAIL returns from this function only, so a caller carries on after an unknown id with the
    // failure recorded.
    default: FAIL() << "no such command " << id;
  }
}

class SoundCommandsTest : public AppSoundRoad {
 public:  // the row table reaches the fixture
  using AppSoundRoad::app;
  using AppSoundRoad::seVoicesInUse;
  using AppSoundRoad::voiceOf;
  // Both helpers take request numbers such as 300 or 102, not the table rows the commands are
  // given.
  bool bgm(s32 no) { return app->isStreamPlaying(0, no); }
  bool streamSe(s32 no) { return app->isStreamPlaying(1, no); }
  // Runs frames until the condition holds, at most `limit`.
  bool until(const std::function<bool()>& done, u32 limit = 200) {
    // The condition is tested before each frame, so one that already holds costs no frame, and it
    // is tested once more after the last frame.
    for (u32 i = 0; i < limit; ++i) {
      if (done()) return true;
      frame();
    }
    return done();
  }
  // All rows share one fixture and one sound system, so this runs before each row to keep the
  // sounds and volumes of one row out of the next.
  void quiet() {
    app->stopAllSe();
    app->stopAllStreamFade(0);
    app->resetVolumes();
    ASSERT_TRUE(untilQuiet(200));
    frames(20);
  }
};

}  // namespace

TEST(SoundCommandValues, VolumeStepsAndFadeTimesOutsideTheirTablesAreSilenceAndNoFade) {
  // Paired by index with the volumes below. Steps 0 to 10 fall evenly from 1.0 to 0.0, and INT_MIN
  // checks the far end of the negative range.
  const s32 steps[] = {-1, 0, 1, 5, 9, 10, 11, INT_MIN};
  const f32 volumes[] = {0.0f, 1.0f, 0.9f, 0.5f, 0.1f, 0.0f, 0.0f, 0.0f};
  for (u32 i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(getVolumeStep(steps[i]), volumes[i]) << steps[i];
  EXPECT_EQ(getFadeTime(8), 0u);
  EXPECT_EQ(getFadeTime(5), 1000u);
}

// BGM rows 0-2 are 300, 305 and 310; stream SE rows 0-1 are 7 and 102.
TEST_F(SoundCommandsTest, EachCommandCallsTheOperationsItsRowNames) {
  struct Row {
    const char* what;
    // Puts in place what the command acts on; null when the command can start from quiet.
    std::function<void(SoundCommandsTest&)> before;
    u32 id;
    Args args;
    std::function<bool(SoundCommandsTest&)> done;  // holds within the frames after
  };
  // The conditions are polled frame by frame, which lets them catch a passing state such as
  // isStreamFading, true only until the fade is over.
  const std::vector<Row> rows = {
      {"604 plays BGM row 0", nullptr, 604, {0}, [](SoundCommandsTest& t) { return t.bgm(300); }},
      {"618 forced replay of row 1", nullptr, 618, {1}, [](SoundCommandsTest& t) { return t.bgm(305); }},
      {"606 fades BGM row 1 in over fade(4)", nullptr, 606, {1, 4},
       [](SoundCommandsTest& t) { return t.bgm(305) && t.app->isStreamFading(0, 305); }},
      {"605 stops channel 0", [](SoundCommandsTest& t) { run(*t.app, 604, {0}); }, 605, {},
       [](SoundCommandsTest& t) { return !t.bgm(300); }},
      {"607 stops channel 0 with fade(1)", [](SoundCommandsTest& t) { run(*t.app, 604, {0}); }, 607, {1},
       [](SoundCommandsTest& t) { return !t.bgm(300); }},
      {"603 stops BGM row 0 with fade(0)", [](SoundCommandsTest& t) { run(*t.app, 604, {0}); }, 603, {0, 0},
       [](SoundCommandsTest& t) { return !t.bgm(300); }},
      {"608 fades the BGM script volume to vol(5) over fade(5)", nullptr, 608, {5, 5},
       [](SoundCommandsTest& t) {
         // The step is back at 0 once the fade has ended, so this waits for the settled volume,
         // vol(5) = 0.5.
         return t.app->getBgmScriptVolumeStep() == 0.0f && std::abs(t.app->getBgmScriptVolume() - 0.5f) < 1e-5f;
       }},
      {"609 plays row 2 at vol(3) at once", nullptr, 609, {2, 3},
       [](SoundCommandsTest& t) { return t.bgm(310) && std::abs(t.app->getBgmScriptVolume() - 0.7f) < 1e-6f; }},
      {"611 sets request 300's volume to 40 percent at once", [](SoundCommandsTest& t) { run(*t.app, 604, {0}); },
       611, {300, 6, 0},
       [](SoundCommandsTest& t) {
         const sSound::cVoice* v = t.voiceOf(0, 300);
         return v && std::abs(v->mVolumeFactor - 0.4f) < 1e-6f;
       }},
      {"612 plays stream SE row 1", nullptr, 612, {1, 1}, [](SoundCommandsTest& t) { return t.streamSe(102); }},
      {"613 stops channel 1", [](SoundCommandsTest& t) { run(*t.app, 612, {1, 1}); }, 613, {1},
       [](SoundCommandsTest& t) { return !t.streamSe(102); }},
      {"614 fades stream SE row 1 in", nullptr, 614, {1, 1, 3},
       [](SoundCommandsTest& t) { return t.streamSe(102) && t.app->isStreamFading(1, 102); }},
      {"615 stops channel 1 with fade(2)", [](SoundCommandsTest& t) { run(*t.app, 612, {1, 1}); }, 615, {1, 2},
       [](SoundCommandsTest& t) { return !t.streamSe(102); }},
      {"619 fades stream row 1 of channel 1 to 50 percent", [](SoundCommandsTest& t) { run(*t.app, 612, {1, 1}); },
       619, {1, 1, 5, 2}, [](SoundCommandsTest& t) { return t.app->isStreamFading(1, 102); }},
      {"620 forced play of stream row 0 of channel 0", nullptr, 620, {0, 0},
       [](SoundCommandsTest& t) { return t.bgm(300); }},
      {"621 stops stream row 1 of channel 1", [](SoundCommandsTest& t) { run(*t.app, 612, {1, 1}); }, 621,
       {1, 1, 0}, [](SoundCommandsTest& t) { return !t.streamSe(102); }},
      {"630 plays SE row 3 of kind 2", nullptr, 630, {2, 3},
       [](SoundCommandsTest& t) { return t.app->isSePlaying(2, 3); }},
      {"630 with a kind outside the kinds plays nothing", nullptr, 630, {400, 3},
       [](SoundCommandsTest& t) { return t.seVoicesInUse() == 0; }},
      {"631 stops every SE", [](SoundCommandsTest& t) { run(*t.app, 630, {2, 3}); }, 631, {},
       [](SoundCommandsTest& t) { return t.seVoicesInUse() == 0; }},
      {"632 sets the SE script volume to vol(2)", nullptr, 632, {2},
       [](SoundCommandsTest& t) { return std::abs(t.app->getSeScriptVolume() - 0.8f) < 1e-6f; }},
      {"634 fades SE row 5 of kind 1 in", nullptr, 634, {1, 5, 2},
       [](SoundCommandsTest& t) { return t.app->isSePlaying(1, 5); }},
      {"635 stops SE row 5 of kind 1 with fade(0)", [](SoundCommandsTest& t) { run(*t.app, 630, {1, 5}); }, 635,
       {1, 5, 0}, [](SoundCommandsTest& t) { return t.app->isSeStopped(1, 5); }},
      {"636 loads kind 3", nullptr, 636, {3}, [](SoundCommandsTest& t) { return t.app->isSeLoaded(3); }},
      {"637 releases kind 3", [](SoundCommandsTest& t) { t.app->loadSe(3); }, 637, {3},
       [](SoundCommandsTest& t) { return !t.app->isSeLoaded(3); }},
      {"639 sets SE 9 of kind 0 to vol(7)", nullptr, 639, {0, 9, 7},
       [](SoundCommandsTest& t) {
         return t.app->getSeOfKind() == 0 && t.app->getSeOfNo() == 9 && std::abs(t.app->getSeOfVolume().get() - 0.3f) < 1e-6f;
       }},
      {"639 with kind 159 sets nothing", nullptr, 639, {159, 9, 7},
       [](SoundCommandsTest& t) { return t.app->getSeOfKind() == sAppSound::SE_KIND_NUM; }},
      {"640 clears the override", [](SoundCommandsTest& t) { run(*t.app, 639, {0, 9, 7}); }, 640, {},
       [](SoundCommandsTest& t) { return t.app->getSeOfNo() == -1; }},
      {"600 a0=0 remembers and stops the BGM", [](SoundCommandsTest& t) { run(*t.app, 604, {1}); }, 600, {0, 0, 0},
       [](SoundCommandsTest& t) { return !t.bgm(305) && t.app->getKeptBgmNo() == 305; }},
      {"600 a0=1 brings it back faded in",
       [](SoundCommandsTest& t) {
         // Both waits matter: 305 must be playing before 600 can remember it, and must have
         // stopped before the row's own command, or the old stream would pass for the one brought
         // back.
         run(*t.app, 604, {1});
         t.until([&] { return t.bgm(305); });
         run(*t.app, 600, {0, 1, 1});
         t.until([&] { return !t.bgm(305); });
       },
       600, {1, 1, 4}, [](SoundCommandsTest& t) { return t.bgm(305) && t.app->getKeptBgmNo() == -1; }},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    quiet();
    // A condition such as !bgm(300) also holds when the stream never started, so the setup has to
    // take effect before the command runs.
    if (r.before) {
      r.before(*this);
      // What the command acts on is under way first.
      EXPECT_TRUE(until([&] {
        // One condition serves every row with a setup. A new row whose setup leaves none of these
        // states needs its own added here, or the wait runs out and fails.
        return bgm(300) || bgm(305) || streamSe(102) || seVoicesInUse() > 0 || app->isSeLoaded(3) ||
               app->getSeOfNo() != -1 || app->getKeptBgmNo() != -1;
      }));
      frames(2);
    }
    run(*app, r.id, r.args);
    // An EXPECT, so a failing row is reported under its trace and the remaining rows still run.
    EXPECT_TRUE(until([&] { return r.done(*this); }, 250));
  }
  quiet();
}

// Under the BGM lock the commands on channel 0 do nothing; channel 1 plays.
TEST_F(SoundCommandsTest, TheBgmLockHoldsChannelZerosCommandsOnly) {
  run(*app, 604, {0});
  // 300 must be playing before the lock is set, since the lock holds back starts on channel 0 as
  // well as stops.
  ASSERT_TRUE(until([&] { return bgm(300); }));
  flags->onFlag(0, sAppSound::SYS_FLAG_BGM_LOCK);
  run(*app, 605, {});
  run(*app, 606, {1, 0});
  // Sent after the two held commands, the channel 1 play shows that commands still get through
  // while the lock is on.
  run(*app, 612, {1, 1});
  ASSERT_TRUE(until([&] { return streamSe(102); }));
  // Gives a stop or start that slipped past the lock time to show before the checks.
  frames(30);
  EXPECT_TRUE(bgm(300));
  EXPECT_FALSE(bgm(305));
  run(*app, 600, {0, 0, 0});
  frames(30);
  EXPECT_TRUE(bgm(300)) << "the remembering half stops nothing under the lock";
  flags->offFlag(0, sAppSound::SYS_FLAG_BGM_LOCK);
}
