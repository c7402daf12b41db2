// A scene's sound through the game's main system, page by page: the sound
// builder's tables and files under the harness's root, a script whose pages
// play a BGM row, suspend and resume it, fade the script volume and wait,
// play and wait for an SE, and punctuate a skipped page's line. The harness
// renders no audio, so no fade-out or SE runs out here: the change of the
// BGM, which waits for the old piece's end, is tested over the pumped sound
// in the command table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/character/uQuakeEffect.h"
#include "game/framework/sAppEffect.h"
#include "game/framework/sAppFlag.h"
#include "game/framework/sAppSound.h"
#include "game/framework/uFlashEffect.h"
#include "tests/game/framework/GameSoundFiles.h"
#include "tests/support/ScenarioHarness.h"
#include "tools/builders/ScriptFixture.h"

namespace {

using kxtest::ScenarioHarness;

constexpr u32 kFirstFlag = 20;
constexpr s32 kBgmA = 10, kBgmB = 11;  // B only as a second table row
constexpr u32 kSkipButton = 1;

// The page's sound calls, as "op a0,a1,a2".
std::vector<std::string> soundsOf(const ScenarioHarness::Page& p) {
  std::vector<std::string> out;
  for (const ScenarioHarness::Sound& s : p.sounds)
    out.push_back(s.op + " " + std::to_string(s.args[0]) + "," + std::to_string(s.args[1]) + "," +
                  std::to_string(s.args[2]));
  return out;
}
// Only the calls of the commands on the page (the page end has its own).
std::vector<std::string> without(std::vector<std::string> calls, const std::string& op) {
  std::erase_if(calls, [&](const std::string& c) { return c.rfind(op, 0) == 0; });
  return calls;
}

TEST(ScriptSoundRoad, ASceneSoundPageByPage) {
  if (!ScenarioHarness::isAvailable()) GTEST_SKIP() << "no EGL context";
  ScenarioHarness h;
  kxtest::GameSoundFiles sounds;
  sounds.bgm = {u16(kBgmA), u16(kBgmB)};
  ASSERT_TRUE(sounds.write([&](const std::string& path, const std::string& bytes) { return h.writeUserFile(path, bytes); }));
  ScriptFixture s("sce01");
  s.label("start").readFlag(kFirstFlag).text("One").command(604, {kBgmA}).command(23).page();
  s.text("Two").command(600, {0, 0, 0}).command(600, {1, 0, 0}).command(23).page();
  s.text("Three").command(608, {5, 3}).command(601).command(630, {2, 5}).command(633, {2, 5}).command(23).page();
  s.text("Four").command(331).command(339).command(23).page();
  s.text("Five").command(24).page();
  const u32 row = h.addScript(s);
  ASSERT_TRUE(h.start());
  h.onGame([] { sAppFlag::get()->mReadFlag.on(kFirstFlag + 3); });  // the fourth page was read before
  ASSERT_TRUE(h.play(row));

  const auto playing = [](s32 no) { return [no] { return sAppSound::get()->isStreamPlaying(0, no); }; };
  // Page 1 plays row 10; each next page waits until the piece sounds.
  ASSERT_TRUE(h.waitAtPageEnd(0));
  ASSERT_TRUE(h.waitUntil(playing(kBgmA), 60));
  ASSERT_TRUE(h.advancePage());
  // Page 2: suspended at once and resumed.
  ASSERT_TRUE(h.waitAtPageEnd(1));
  ASSERT_TRUE(h.waitUntil(playing(kBgmA), 60));
  ASSERT_TRUE(h.advancePage());
  // Page 3: the script volume's fade and the SE (a looping one: the harness
  // renders no audio, so nothing plays out here), each waited for.
  ASSERT_TRUE(h.waitAtPageEnd(2));
  ASSERT_TRUE(h.advancePage());
  // Page 4 is skipped: its sound plays, neither quake nor flash.
  h.holdPad(kSkipButton, true);
  ASSERT_TRUE(h.runPages(4, 120));
  h.holdPad(kSkipButton, false);
  h.onGame([] {
    sAppEffect* e = sAppEffect::get();
    ASSERT_TRUE(e && e->mpQuakeEffect[0].get() && e->mpFlashEffect[0].get());
    EXPECT_FALSE(e->mpQuakeEffect[0]->isRunning());
    EXPECT_EQ(e->mpFlashEffect[0]->mRno, u32(uFlashEffect::RNO_IDLE));
  });
  ASSERT_TRUE(h.runPages(5, 60));

  const std::vector<ScenarioHarness::Page>& pages = h.pages();
  ASSERT_GE(pages.size(), 4u);
  const std::vector<std::vector<std::string>> want = {
      {"playStream 0,10,-1"},
      {"checkPlayingBgm 0,0,0", "stopStream 0,10,0", "popPlayingBgmNo 0,0,0", "playStream 0,10,-1"},
      {"setBgmScriptVolume 400,0,0", "playSe 2,5,0"},
      {"playSe 2,0,0"},
  };
  for (u32 i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(without(without(soundsOf(pages[i]), "playSe 0,"), "save "), want[i]);
  }
  EXPECT_FALSE(pages[0].skipped);
  EXPECT_TRUE(pages[3].skipped);
  EXPECT_FLOAT_EQ(h.onGameValue([] { return sAppSound::get()->getBgmScriptVolume(); }), 0.5f);
}

}  // namespace
