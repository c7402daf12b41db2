// The sound, flash and quake commands on the script player's road: each case
// is a tag in a label the fixture writes, typed by player 1 over the game's
// sound layer loaded from the sound builder's files (BGM rows 10 and 11 and
// stream SE row 40 play a looping tone; odd SE numbers loop, even ones run
// out). After the command the label goes on to a marker (register 3 = 99).
// The cases check what the command asked of the sound layer, as its log
// holds it, and the frames the text stood paused.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "engine/sound/cAudioSink.h"
#include "game/character/uCharacter.h"
#include "game/character/uQuakeEffect.h"
#include "game/character/uScene.h"
#include "game/framework/sAppEffect.h"
#include "game/framework/sAppSound.h"
#include "game/framework/sAppUnit.h"
#include "game/framework/uFlashEffect.h"
#include "game/script/cGUIObjScript.h"
#include "game/script/nScriptScenario.h"
#include "game/script/sScenario.h"
#include "game/script/uMsgWndGUI.h"
#include "game/script/uScriptPlayer.h"
#include "tests/game/framework/GameSoundFiles.h"
#include "tests/game/script/ScriptCommandFixture.h"
#include "tests/support/KxSoundWithoutThreads.h"
#include "tests/support/KxSoundCalls.h"
#include "tools/builders/ScriptFixture.h"

namespace {

class ScriptSoundTest;

struct Cmd {
  s32 id;
  std::vector<s32> args;
};

struct Case {
  const char* what;
  std::vector<Cmd> cmds;                  // the label's commands, in order
  std::function<void(ScriptSoundTest&)> before;
  std::vector<std::string> calls;         // the layer's log from the label's start
  s32 waitFrames;                         // frames the text stood paused; -1 never ends
  std::function<void(ScriptSoundTest&)> after;
};

const std::vector<Case>& cases();
constexpr u32 kFirstCase = 1;
constexpr s32 kBgmA = 10, kBgmB = 11, kStreamSe = 40, kChr = 7;

std::string callText(const kxtest::SoundCall& c) {
  char text[128];
  std::snprintf(text, sizeof text, "%s %d,%d,%d,%d", c.op, c.args[0], c.args[1], c.args[2], c.args[3]);
  std::string s = text;
  if (c.value != 0.0f) {
    std::snprintf(text, sizeof text, " =%.2f", double(c.value));
    s += text;
  }
  return s;
}

class ScriptSoundTest : public kxtest::ScriptCommandFixture {
 protected:
  Systems systems() const override { return {.effect = true, .sound = true}; }
  void writeFiles() override {
    writeCaseScript([](ScriptFixture& s) {
      for (const Case& c : cases()) {
        s.label(c.what).text("A");
        for (const Cmd& cmd : c.cmds) s.command(u32(cmd.id), cmd.args);
        endCase(s);
      }
    });
    kxtest::GameSoundFiles sounds;
    sounds.bgm = {u16(kBgmA), u16(kBgmB)};
    sounds.streamSe = {u16(kStreamSe)};
    ASSERT_TRUE(sounds.write([&](const std::string& path, const std::string& bytes) { return mRoot.write(path, bytes); }));
  }
  // Skipping: the skip bit as the held skip input leaves it on a read page.
  void updateInput() override {
    if (skip && player) player->storeFlag(player->loadFlag() | uScriptPlayer::FLAG_SKIP);
  }

 public:  // the case table reaches the fixture
  // A game frame, then the sound's own frame and about a frame of its output.
  void step() override {
    frame();
    sound->update();
    kxtest::pumpSound(sound, 6);
  }
  std::vector<std::string> calls() const {
    std::vector<std::string> out;
    for (const kxtest::SoundCall& c : kxtest::soundCalls(sound).calls()) out.push_back(callText(c));
    return out;
  }
  // Until the request plays out of the pump.
  void startBgm(s32 no) {
    sound->playStream(0, no);
    for (u32 i = 0; i < 30 && !sound->isStreamPlaying(0, no); ++i) step();
    EXPECT_TRUE(sound->isStreamPlaying(0, no));
  }
  void silence() {
    sound->stopAllStreamFade(0);
    sound->stopAllSe();
    sound->setBgmScriptVolume(1.0f, 0);
    sound->setSeScriptVolume(1.0f, 0);
    for (u32 i = 0; i < 60 && (sound->isStreamPlaying(0) || sound->isStreamPlaying(1)); ++i) step();
    sound->popPlayingBgmNo();
    skip = false;
    quake()->stop();
    for (u32 i = 0; i < 60 && flash()->mRno != uFlashEffect::RNO_IDLE; ++i) step();
  }
  // A bare character of the id in the scene's first free slot.
  uCharacter* addCharacter(s32 id) {
    auto* c = new uCharacter(id, id);
    EXPECT_TRUE(units->addUnit(c, sAppUnit::LINE_CHARACTER, 0));
    c->mPrevAction = c->mAction;
    for (u32 slot = 0; slot < uScene::CHARACTER_SLOT_NUM; ++slot)
      if (!scene()->getCharacterBySlot(s32(slot))) {
        EXPECT_TRUE(scene()->setCharacterSlot(slot, c));
        break;
      }
    return c;
  }
  void clearCharacters() {
    for (u32 slot = 0; slot < uScene::CHARACTER_SLOT_NUM; ++slot) {
      if (uCharacter* c = scene()->getCharacterBySlot(s32(slot))) c->kill();
      scene()->setCharacterSlot(slot, nullptr);
    }
    steps(3);  // a killed unit goes, with its sounds, on a later frame
  }
  uCharacter* chr(s32 id) const { return scene()->getCharacter(id, 0); }
  uQuakeEffect* quake() const { return effect->mpQuakeEffect[0].get(); }
  uFlashEffect* flash() const { return effect->mpFlashEffect[0].get(); }

  bool skip = false;
};

const std::vector<Case>& cases() {
  using T = ScriptSoundTest;
  static const std::vector<Case> table = {
      // Rows go through the tables; fade indexes outside 0-7 are no fade,
      // levels outside 0-10 silence, channels other than 0 and 1 nothing.
      {"603 stops a row", {{603, {1, kBgmA}}}, nullptr, {"stopStreamFade 0,10,100,0"}, 0, nullptr},
      {"603 fade index 9", {{603, {9, kBgmA}}}, nullptr, {"stopStreamFade 0,10,0,0"}, 0, nullptr},
      {"603 fade index -1", {{603, {-1, kBgmA}}}, nullptr, {"stopStreamFade 0,10,0,0"}, 0, nullptr},
      {"603 row past the table", {{603, {1, 203}}}, nullptr, {}, 0, nullptr},
      {"604 plays", {{604, {kBgmA}}}, nullptr, {"playStream 0,10,-1,0"}, 0, nullptr},
      {"605 stops the channel", {{605, {}}}, nullptr, {"stopStream 0,-1,0,0"}, 0, nullptr},
      {"606 by the table", {{606, {kBgmA, 2}}}, nullptr, {"playStreamByParam 0,10,200,0"}, 0, nullptr},
      {"607 fades the channel", {{607, {3}}}, nullptr, {"stopStreamFade 0,-1,400,0"}, 0, nullptr},
      {"608 level 5 over index 4", {{608, {5, 4}}}, nullptr, {"setBgmScriptVolume 800,0,0,0 =0.50"}, 0, nullptr},
      {"608 level 12", {{608, {12, 1}}}, nullptr, {"setBgmScriptVolume 100,0,0,0"}, 0, nullptr},
      {"608 level -1", {{608, {-1, 8}}}, nullptr, {"setBgmScriptVolume 0,0,0,0"}, 0, nullptr},
      {"609 level 12", {{609, {kBgmA, 12}}}, nullptr, {"playStream 0,10,-1,0", "setBgmScriptVolume 0,0,0,0"}, 0,
       [](T& t) { EXPECT_FLOAT_EQ(t.sound->getBgmScriptVolume(), 0.0f); }},
      {"611 fade index 9", {{611, {kBgmA, 3, 9}}}, nullptr, {"setStreamVolume 0,10,0,70"}, 0, nullptr},
      {"611 level 11", {{611, {kBgmA, 11, 2}}}, nullptr, {"setStreamVolume 0,10,200,0"}, 0, nullptr},
      {"612 stream SE", {{612, {1, kStreamSe}}}, nullptr, {"playStream 1,40,-1,0"}, 0, nullptr},
      {"612 channel 2", {{612, {2, kStreamSe}}}, nullptr, {}, 0, nullptr},
      {"613 stream SE", {{613, {1}}}, nullptr, {"stopStream 1,-1,0,0"}, 0, nullptr},
      {"613 channel -1", {{613, {-1}}}, nullptr, {}, 0, nullptr},
      {"614 stream SE", {{614, {1, kStreamSe, 1}}}, nullptr, {"playStreamByParam 1,40,100,0"}, 0, nullptr},
      {"615 BGM", {{615, {0, 5}}}, nullptr, {"stopStreamFade 0,-1,1000,0"}, 0, nullptr},
      {"618 forced", {{618, {kBgmA}}}, nullptr, {"playStream 0,10,-1,1"}, 0, nullptr},
      {"619 stream SE", {{619, {1, kStreamSe, 2, 3}}}, nullptr, {"setStreamVolume 1,40,400,80"}, 0, nullptr},
      {"619 level -1", {{619, {1, kStreamSe, -1, 3}}}, nullptr, {"setStreamVolume 1,40,400,0"}, 0, nullptr},
      {"620 forced", {{620, {1, kStreamSe}}}, nullptr, {"playStream 1,40,-1,1"}, 0, nullptr},
      {"621 stops a row", {{621, {1, kStreamSe, 7}}}, nullptr, {"stopStreamFade 1,40,3000,0"}, 0, nullptr},
      {"630 plays an SE", {{630, {2, 4}}}, nullptr, {"playSe 2,4,0,0"}, 0, nullptr},
      {"630 kind 159", {{630, {159, 4}}}, nullptr, {}, 0, nullptr},
      {"630 row past the kind", {{630, {32, 27}}}, nullptr, {}, 0, nullptr},
      {"631", {{631, {}}}, nullptr, {"stopAllSe 0,0,0,0", "clearSeOf 0,0,0,0"}, 0, nullptr},
      {"632 level 3", {{632, {3}}}, nullptr, {"setSeScriptVolume 0,0,0,0 =0.70"}, 0, nullptr},
      {"634 fades in", {{634, {2, 4, 2}}}, nullptr, {"playSeFadeIn 2,4,200,0"}, 0, nullptr},
      {"635 fades out", {{635, {2, 4, 8}}}, nullptr, {"stopSeFade 2,4,0,0"}, 0, nullptr},
      {"636 loads", {{636, {32}}}, nullptr, {"loadSe 32,0,0,0"}, 0, nullptr},
      {"637 releases", {{637, {32}}}, nullptr, {"releaseSe 32,0,0,0"}, 0, nullptr},
      {"639 separate volume", {{639, {2, 5, 4}}}, nullptr, {"setSeOf 2,5,0,0 =0.60"}, 0, nullptr},
      {"640 ends it", {{640, {}}}, nullptr, {"clearSeOf 0,0,0,0"}, 0, nullptr},
      {"643", {{643, {}}}, nullptr, {}, 0, nullptr},
      {"638 talk variant", {{638, {2}}}, nullptr, {}, 0, [](T& t) { EXPECT_EQ(t.scenario->mTalkSeVariant, 2); }},

      // 600: one BGM number kept between suspend and resume.
      {"600 resume with nothing kept", {{600, {1, 0, 0}}}, nullptr, {"popPlayingBgmNo 0,0,0,0"}, 0, nullptr},
      {"600 suspend then resume",
       {{600, {0, 1, 2}}, {600, {1, 1, 3}}},
       [](T& t) { t.startBgm(kBgmB); },
       {"checkPlayingBgm 0,0,0,0", "stopStreamFade 0,11,200,0", "popPlayingBgmNo 0,0,0,0",
        "playStreamByParam 0,11,400,0"},
       0, nullptr},
      {"600 suspend without fade",
       {{600, {0, 0, 2}}},
       [](T& t) { t.startBgm(kBgmA); },
       {"checkPlayingBgm 0,0,0,0", "stopStream 0,10,0,0"},
       0, [](T& t) { EXPECT_EQ(t.sound->getKeptBgmNo(), kBgmA); }},

      // The waits.
      {"602 the row that plays", {{602, {kBgmA}}}, [](T& t) { t.startBgm(kBgmA); }, {}, 0, nullptr},
      // 200 ms out (6 frames and the voice's end), the pause of 2 frames.
      {"602 changes the piece",
       {{602, {kBgmB}}},
       [](T& t) { t.startBgm(kBgmA); },
       {"stopStreamFade 0,-1,200,0", "playStream 0,11,-1,0"},
       10, [](T& t) { EXPECT_TRUE(t.sound->isStreamPlaying(0, kBgmB)); }},
      {"601 nothing fades", {{601, {}}}, nullptr, {}, 1, nullptr},
      // The script volume falls over 800 ms (24 frames), then the channel settles.
      {"601 after 608", {{608, {10, 4}}, {601, {}}}, nullptr, {"setBgmScriptVolume 800,0,0,0"}, 24, nullptr},
      {"617 channel 5", {{617, {5}}}, nullptr, {}, 1, nullptr},
      {"610 neither fading nor playing", {{610, {kBgmA}}}, nullptr, {}, 1, nullptr},
      {"616 while it fades out",
       {{616, {0, kBgmA}}},
       [](T& t) {
         t.startBgm(kBgmA);
         t.sound->stopStreamFade(0, kBgmA, 400);
       },
       {}, 12, [](T& t) { EXPECT_FALSE(t.sound->isStreamPlaying(0, kBgmA)); }},
      {"633 a looping SE ends after a frame", {{630, {2, 5}}, {633, {2, 5}}}, nullptr, {"playSe 2,5,0,0"}, 1,
       [](T& t) { EXPECT_TRUE(t.sound->isSePlaying(2, 5)); }},
      {"633 a short SE plays out", {{630, {2, 4}}, {633, {2, 4}}}, nullptr, {"playSe 2,4,0,0"}, 2,
       [](T& t) { EXPECT_FALSE(t.sound->isSePlaying(2, 4)); }},
      {"646 SE number -1 never stops", {{646, {2, -1}}}, nullptr, {}, -1, nullptr},
      {"646 an idle SE", {{646, {2, 4}}}, nullptr, {}, 0, nullptr},

      // 641 and 642 on the scene's character of the id, nothing without one.
      {"641 half", {{641, {kChr, 50}}}, [](T& t) { t.addCharacter(kChr); }, {}, 0,
       [](T& t) {
         EXPECT_FLOAT_EQ(t.chr(kChr)->mMinSeVolRate, 0.5f);
         t.clearCharacters();
       }},
      {"641 above 100", {{641, {kChr, 250}}}, [](T& t) { t.addCharacter(kChr); }, {}, 0,
       [](T& t) {
         EXPECT_FLOAT_EQ(t.chr(kChr)->mMinSeVolRate, 1.0f);
         t.clearCharacters();
       }},
      {"642 forced fade", {{642, {kChr, 2500}}}, [](T& t) { t.addCharacter(kChr); }, {}, 0,
       [](T& t) {
         EXPECT_TRUE(t.chr(kChr)->mIsSeForceFadeOut);
         EXPECT_FLOAT_EQ(t.chr(kChr)->mSeForceFadeOutSpd, 0.25f);
         t.clearCharacters();
       }},
      {"641 and 642 for another id", {{641, {kChr + 1, 50}}, {642, {kChr + 1, 2500}}},
       [](T& t) { t.addCharacter(kChr); }, {}, 0,
       [](T& t) {
         EXPECT_FLOAT_EQ(t.chr(kChr)->mMinSeVolRate, 0.0f);
         EXPECT_FALSE(t.chr(kChr)->mIsSeForceFadeOut);
         t.clearCharacters();
       }},

      // A scene's sound in one line: suspend and resume, the change with its
      // pause, the script volume and its wait, an SE and its wait.
      {"a scene's sound",
       {{600, {0, 0, 0}}, {600, {1, 0, 0}}, {602, {kBgmB}}, {608, {5, 3}}, {601, {}}, {630, {2, 4}}, {633, {2, 4}}},
       [](T& t) { t.startBgm(kBgmA); },
       {"checkPlayingBgm 0,0,0,0", "stopStream 0,10,0,0", "popPlayingBgmNo 0,0,0,0", "playStream 0,10,-1,0",
        "stopStreamFade 0,-1,200,0", "playStream 0,11,-1,0", "setBgmScriptVolume 400,0,0,0 =0.50", "playSe 2,4,0,0"},
       24,  // the change's 10, the volume's 400 ms and the SE's 2
       [](T& t) {
         EXPECT_TRUE(t.sound->isStreamPlaying(0, kBgmB));
         EXPECT_FLOAT_EQ(t.sound->getBgmScriptVolume(), 0.5f);
       }},

      // Flash and quake: the impact SE of kind 2, then the quake, then the flash.
      {"331 sound, quake and flash", {{331, {}}}, nullptr, {"playSe 2,0,0,0"}, 0,
       [](T& t) {
         EXPECT_EQ(t.quake()->getPower(), 1);
         EXPECT_FLOAT_EQ(t.quake()->mFrameMax, 10.0f);
         EXPECT_TRUE(t.quake()->isRunning());
         EXPECT_NE(t.flash()->mRno, u32(uFlashEffect::RNO_IDLE));
       }},
      {"331 skipped: the sound only", {{331, {}}}, [](T& t) { t.skip = true; }, {"playSe 2,0,0,0"}, 0,
       [](T& t) {
         EXPECT_TRUE(t.player->loadFlag() & uScriptPlayer::FLAG_SKIP);
         EXPECT_FALSE(t.quake()->isRunning());
         EXPECT_EQ(t.flash()->mRno, u32(uFlashEffect::RNO_IDLE));
       }},
      {"347 the strongest quake alone", {{347, {}}}, nullptr, {}, 0,
       [](T& t) {
         EXPECT_EQ(t.quake()->getPower(), 3);
         EXPECT_EQ(t.flash()->mRno, u32(uFlashEffect::RNO_IDLE));
       }},
      // Each flash fades over 4 frames and ends with a frame of pause.
      {"339 then 340 waits for both flashes", {{339, {}}, {340, {}}}, nullptr, {}, 10, nullptr},
      {"340 while skipping ends at once", {{339, {}}, {340, {}}}, [](T& t) { t.skip = true; }, {}, 0, nullptr},
      {"341 then 344 waits the quake's frames", {{341, {}}, {344, {}}}, nullptr, {}, 10,
       [](T& t) { EXPECT_EQ(t.quake()->getPower(), 0); }},
      {"356 endless refuses 331's quake", {{356, {2}}, {331, {}}}, nullptr, {"playSe 2,0,0,0"}, 0,
       [](T& t) {
         EXPECT_TRUE(t.quake()->mEndless);
         EXPECT_EQ(t.quake()->getPower(), 2);
       }},
      {"356 with -1 stops it", {{356, {-1}}}, [](T& t) { t.quake()->requestLoop(1); }, {}, 0,
       [](T& t) {
         EXPECT_FALSE(t.quake()->mEndless);
         EXPECT_FALSE(t.quake()->isRunning());
       }},
  };
  return table;
}

TEST_F(ScriptSoundTest, EachCommandAsksTheLayerWhatItsRowSays) {
  if (!render) GTEST_SKIP() << "no GL";
  for (u32 n = 0; n < cases().size(); ++n) {
    const Case& c = cases()[n];
    SCOPED_TRACE(c.what);
    silence();
    kxtest::soundCalls(sound).clear();
    if (c.before) c.before(*this);
    kxtest::soundCalls(sound).clear();
    EXPECT_EQ(runCase(kFirstCase + n, c.waitFrames < 0 ? 60 : 300), c.waitFrames);
    EXPECT_EQ(calls(), c.calls);
    if (c.after) c.after(*this);
  }
}

}  // namespace
