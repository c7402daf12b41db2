// The fade and transition commands on the script player's road: each command
// is a tag in a label the fixture writes, typed by player 1 over the game's
// script systems and the fade system, with the faders before and after it and
// the frames the text stood paused. After every command (and the wait command
// a case names) the label goes on to a marker (register 3 = 99).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/framework/sAppFade.h"
#include "game/framework/sAppFilter.h"
#include "game/framework/sAppFlag.h"
#include "game/framework/sAppSound.h"
#include "game/framework/sAppUnit.h"
#include "game/script/cGUIObjScript.h"
#include "game/script/nScriptScenario.h"
#include "game/script/sScenario.h"
#include "game/menu/uOpTitleGUI.h"
#include "game/script/uMsgWndGUI.h"
#include "game/script/uScriptPlayer.h"
#include "tests/game/script/ScriptCommandFixture.h"
#include "tests/support/KxSoundCalls.h"
#include "tools/builders/ScriptFixture.h"

namespace {

// Declared ahead so that Case can hold pointers to functions taking the fixture by reference,
// before the class itself is complete.
class FadeCommandsTest;

// One row of the table, used twice: writeFiles turns it into script, and the tests read its
// expected result. The hooks are plain function pointers, so the lambdas in the table cannot
// capture anything and reach the systems through the fixture they are given.
struct Case {
  const char* what;
  s32 id;
  std::vector<s32> args;
  // Stays 0 for commands that hold the text by themselves, such as the transitions, whose own
  // pause is then what gets counted.
  s32 waitId;  // the wait command after it; 0 none
  void (*before)(FadeCommandsTest&);
  // The exact count runCase must return, not an upper limit. A case that does nothing has 0 here,
  // which also shows that its wait command lets go at once.
  u32 waitFrames;  // at 30 frames a second
  void (*after)(FadeCommandsTest&);
};

// Declared here because writeFiles uses it, while the table has to come after the class whose
// members its lambdas touch.
const std::vector<Case>& cases();
// Case n is played as label kFirstCase + n. This holds as long as writeFiles adds one label for
// each row, in table order.
constexpr u32 kFirstCase = 1;

const KxColor kBlack(0, 0, 0, 255), kWhite(255, 255, 255, 255);

class FadeCommandsTest : public kxtest::ScriptCommandFixture {
 protected:
  Systems systems() const override { return {.fade = true}; }
  void writeFiles() override {
    writeCaseScript([](ScriptFixture& s) {
      for (const Case& c : cases()) {
        s.label(c.what).text("A").command(u32(c.id), c.args);
        if (c.waitId) s.command(u32(c.waitId));
        endCase(s);
      }
    });
  }

 public:  // the case table reaches the fixture
  // One frame: the clock moves first, then main, then the three unit passes in order. The clock
  // advances by a second divided by fps, so at 60 a step covers half the time it does at 30, and a
  // fade of fixed length takes about twice as many steps.
  void step() override {
    nativeStepClock(kTicksPerSecond / u64(fps));
    main->signalFrame();
    main->update();
    units->update();
    units->updateSecond();
    units->updateThird();
  }
  // The rate is kept in two places, here for the clock step and in main. Both have to change
  // together, or the time that passes in a step would no longer match the rate main works with.
  void setFps(u32 f) {
    fps = f;
    main->setFps(f32(f));
  }
  // Clears the faders and runs one frame, so that a case starts after the clearing has been
  // through an update.
  void resetFaders() {
    fade->clearAll(true);
    step();
  }

  uMasterFader* master() const { return fade->mpMasterFader[APP_DISP_M].get(); }
  // Asks for level 1 at both ends and a time of 0, which puts the colour on the screen at full
  // strength without a fade. Cases that fade back to the picture start from this.
  void cover(const KxColor& c) { master()->request(c, 1.0f, 1.0f, 0.0f); }

  u32 fps = 30;
};

uMasterFader* masterOf(FadeCommandsTest& t) { return t.master(); }
// Covered means level 1 and the right colour. Both are needed, since the fader keeps a colour even
// when its level is 0.
void expectCovered(FadeCommandsTest& t, const KxColor& c) {
  EXPECT_FLOAT_EQ(masterOf(t)->mValue.x, 1.0f);
  EXPECT_TRUE(masterOf(t)->getColor() == c);
}
// Looks at the level alone. The colour may be left over from an earlier cover, so a case that
// cares about it checks it separately.
void expectClear(FadeCommandsTest& t) { EXPECT_FLOAT_EQ(masterOf(t)->mValue.x, 0.0f); }
void coverBlack(FadeCommandsTest& t) { t.cover(kBlack); }
void coverWhite(FadeCommandsTest& t) { t.cover(kWhite); }
// The tolerance is far below one colour step, 1/255 or about 0.0039, so a channel that is off by
// one byte still fails while rounding passes.
void expectVector(const KxVector4& v, const KxVector4& want) {
  EXPECT_NEAR(v.x, want.x, 1e-4);
  EXPECT_NEAR(v.y, want.y, 1e-4);
  EXPECT_NEAR(v.z, want.z, 1e-4);
  EXPECT_NEAR(v.w, want.w, 1e-4);
}
// Turns byte channels into the 0 to 1 range the tint faders hold: 151 becomes about 0.592. The
// arguments are floats, so the division keeps its fraction.
KxVector4 bytes(f32 r, f32 g, f32 b, f32 a) { return {r / 255, g / 255, b / 255, a / 255}; }
// Searches the recorded sound calls for a stream stop with this fade time. The second argument is
// not compared. The recorder keeps calls until it is cleared, so the answer covers everything
// since then.
bool stopped(FadeCommandsTest& t, s32 ms) {
  for (const kxtest::SoundCall& c : kxtest::soundCalls(t.sound).calls())
    if (std::string(c.op) == "stopStreamFade" && c.args[0] == 0 && c.args[2] == ms) return true;
  return false;
}

// Looks for a sound effect by kind and number, anywhere among the recorded calls; order and
// repeats do not matter.
bool played(FadeCommandsTest& t, s32 kind, s32 no) {
  for (const kxtest::SoundCall& c : kxtest::soundCalls(t.sound).calls())
    if (std::string(c.op) == "playSe" && c.args[0] == kind && c.args[1] == no) return true;
  return false;
}

// Built on the first call and shared from then on, so the script writer and the tests see the same
// order. A new row shifts the labels after it on both sides at once. The names serve as keys too:
// the later tests look rows up by them, so renaming a row means changing it there as well.
const std::vector<Case>& cases() {
  static const std::vector<Case> table = {
      // master fade: type, fade-time index, display
      {"black over index 4", 70, {1, 4, 0}, 71, nullptr, 30, [](FadeCommandsTest& t) { expectCovered(t, kBlack); }},
      {"display 1 is display M", 70, {2, 2, 1}, 71, nullptr, 15, [](FadeCommandsTest& t) { expectCovered(t, kWhite); }},
      {"display 2 does nothing", 70, {1, 4, 2}, 71, nullptr, 0, expectClear},
      {"display -1 does nothing", 70, {1, 4, -1}, 71, nullptr, 0, expectClear},
      {"back to the picture at level 0", 70, {0, 4, 0}, 71, nullptr, 0, expectClear},
      {"back to the picture", 70, {0, 4, 0}, 71, coverWhite, 30,
       [](FadeCommandsTest& t) {
         expectClear(t);
         // Fading back lowers the level and leaves the colour alone, so white is still set on a
         // fader that no longer shows.
         EXPECT_TRUE(masterOf(t)->getColor() == kWhite);
       }},
      {"black on black does not restart", 70, {1, 4, 0}, 71, coverBlack, 0,
       [](FadeCommandsTest& t) { expectCovered(t, kBlack); }},
      {"white on black restarts", 70, {2, 4, 0}, 71, coverBlack, 30,
       [](FadeCommandsTest& t) { expectCovered(t, kWhite); }},
      {"pale green", 70, {6, 0, 0}, 71, nullptr, 0,
       [](FadeCommandsTest& t) { expectCovered(t, KxColor(236, 254, 213, 255)); }},
      {"type 7 does nothing", 70, {7, 4, 0}, 71, nullptr, 0, expectClear},
      {"fade-time index 9 reads entry 0", 70, {1, 9, 0}, 71, nullptr, 0,
       [](FadeCommandsTest& t) { expectCovered(t, kBlack); }},
      {"fade-time index -1 reads entry 0", 70, {1, -1, 0}, 71, nullptr, 0,
       [](FadeCommandsTest& t) { expectCovered(t, kBlack); }},

      // colour effect: kind, fade-time index
      {"colour effect kind 2", 65, {2, 2}, 66, nullptr, 15,
       [](FadeCommandsTest& t) {
         const uColorEffectFader* f = t.fade->mpColorEffectFader[APP_DISP_M].get();
         EXPECT_FLOAT_EQ(f->mValue.x, 1.0f);
         // The filter is checked before its preset is read. A failure here leaves this lambda
         // only, and the loop goes on to the next case.
         ASSERT_TRUE(f->getFilter());
         EXPECT_EQ(f->getFilter()->getPreset(), 2u);
       }},
      {"colour effect off", 65, {0, 1}, 66,
       [](FadeCommandsTest& t) { t.fade->mpColorEffectFader[APP_DISP_M]->request(1, 1.0f, 1.0f, 0.0f); }, 8,
       [](FadeCommandsTest& t) { EXPECT_FLOAT_EQ(t.fade->mpColorEffectFader[APP_DISP_M]->mValue.x, 0.0f); }},
      {"colour effect kind 3 does nothing", 65, {3, 2}, 66, nullptr, 0,
       [](FadeCommandsTest& t) { EXPECT_FLOAT_EQ(t.fade->mpColorEffectFader[APP_DISP_M]->mValue.x, 0.0f); }},

      // background and picture tints: tint, fade-time index
      {"background black", 72, {1, 1}, 73, nullptr, 8,
       [](FadeCommandsTest& t) { expectVector(t.fade->mpBgFader->mValue, {0, 0, 0, 1}); }},
      {"background back", 72, {0, 1}, 73, [](FadeCommandsTest& t) { t.fade->mpBgFader->request(bytes(160, 0, 0, 255), bytes(160, 0, 0, 255), 0); }, 8,
       [](FadeCommandsTest& t) { expectVector(t.fade->mpBgFader->mValue, KxVector4::ONE); }},
      {"background tint 5", 72, {5, 0}, 73, nullptr, 0,
       [](FadeCommandsTest& t) { expectVector(t.fade->mpBgFader->mValue, bytes(56, 99, 195, 151)); }},
      {"background tint 6", 72, {6, 0}, 73, nullptr, 0,
       [](FadeCommandsTest& t) { expectVector(t.fade->mpBgFader->mValue, {1.0f, 0.2f, 0.098f, 1.0f}); }},
      {"background tint 7 does nothing", 72, {7, 0}, 73, nullptr, 0,
       [](FadeCommandsTest& t) { EXPECT_FALSE(t.fade->mpBgFader->isRunning()); }},
      {"picture green", 76, {4, 2}, 79, nullptr, 15,
       [](FadeCommandsTest& t) { expectVector(t.fade->mpEvFader->mValue, {0, 1, 0, 1}); }},
      {"picture tint 5 does nothing", 76, {5, 0}, 79, nullptr, 0,
       [](FadeCommandsTest& t) { EXPECT_FALSE(t.fade->mpEvFader->isRunning()); }},

      // screen filter: colour, fade-time index
      {"screen filter sepia", 74, {6, 1}, 75, nullptr, 8,
       [](FadeCommandsTest& t) {
         const uScrnFader* f = t.fade->mpScrnFader[APP_DISP_M].get();
         EXPECT_FLOAT_EQ(f->mValue.x, 1.0f);
         // The colour is compared only when a filter exists; the level above is checked either
         // way.
         if (const uImagePlaneFilter* filter = f->getFilter()) {
           EXPECT_TRUE(uScrnFader::toColor(filter->mColor) == KxColor(189, 140, 90, 255));
         }
       }},
      {"screen filter back", 74, {0, 1}, 75,
       [](FadeCommandsTest& t) { t.fade->mpScrnFader[APP_DISP_M]->request(KxColor(0, 0, 255, 255), 1, 1, 0); }, 8,
       [](FadeCommandsTest& t) { EXPECT_FLOAT_EQ(t.fade->mpScrnFader[APP_DISP_M]->mValue.x, 0.0f); }},
      {"screen filter 7 does nothing", 74, {7, 1}, 75, nullptr, 0,
       [](FadeCommandsTest& t) { EXPECT_FALSE(t.fade->mpScrnFader[APP_DISP_M]->isRunning()); }},

      // blur: fade-time index, percent
      {"blur 250 percent", 82, {0, 250}, 84, nullptr, 0,
       [](FadeCommandsTest& t) {
         // The percentage is capped at full blur: 250 gives 1.0, not 2.5, while 50 in the next
         // case gives 0.5.
         EXPECT_FLOAT_EQ(t.fade->mpBokehFader->mValue.x, 1.0f);
         EXPECT_EQ(t.player->mParam.id, 20);  // the marker ran after the wait
       }},
      {"blur half", 82, {2, 50}, 84, nullptr, 15,
       [](FadeCommandsTest& t) { EXPECT_FLOAT_EQ(t.fade->mpBokehFader->mValue.x, 0.5f); }},
      {"blur off", 83, {1}, 84, [](FadeCommandsTest& t) { t.fade->mpBokehFader->request(0.7f, 0.7f, 0); }, 8,
       [](FadeCommandsTest& t) { EXPECT_FLOAT_EQ(t.fade->mpBokehFader->mValue.x, 0.0f); }},

      // transitions: number, direction
      {"transition 0 in", 88, {0, 0}, 0, coverBlack, 30, expectClear},
      {"transition 0 out", 88, {0, 1}, 0, nullptr, 51,
       [](FadeCommandsTest& t) {
         expectCovered(t, kBlack);
         // This way out also stops the stream, with a fade time of 800. Transition 3 does the same
         // with 2000.
         EXPECT_TRUE(stopped(t, 800));
       }},
      {"transition 1 in", 88, {1, 0}, 0, coverBlack, 23, expectClear},
      {"transition 1 out", 88, {1, 1}, 0, nullptr, 29, [](FadeCommandsTest& t) { expectCovered(t, kBlack); }},
      {"transition 2 in", 88, {2, 0}, 0, coverBlack, 21, expectClear},
      {"transition 2 out", 88, {2, 1}, 0, nullptr, 23, [](FadeCommandsTest& t) { expectCovered(t, kBlack); }},
      {"transition 3 out", 88, {3, 1}, 0, nullptr, 58,
       [](FadeCommandsTest& t) {
         expectCovered(t, kBlack);
         EXPECT_TRUE(stopped(t, 2000));
       }},
      {"transition 4 out", 88, {4, 1}, 0, nullptr, 58,
       [](FadeCommandsTest& t) {
         expectCovered(t, kBlack);
         // Transition 4 takes the same 58 frames as transition 3 and ends on the same black. The
         // missing stream stop is what sets them apart.
         EXPECT_FALSE(stopped(t, 2000));
       }},
      {"transition 5 in", 88, {5, 0}, 0, coverWhite, 22,
       [](FadeCommandsTest& t) {
         expectClear(t);
         EXPECT_TRUE(played(t, 2, 2));
       }},
      {"transition 5 out", 88, {5, 1}, 0, nullptr, 5, [](FadeCommandsTest& t) { expectCovered(t, kWhite); }},
      {"transition 6 in", 88, {6, 0}, 0, coverWhite, 42,
       [](FadeCommandsTest& t) {
         expectClear(t);
         EXPECT_TRUE(played(t, 2, 4));
       }},
      {"transition 7 out", 88, {7, 1}, 0, nullptr, 6, [](FadeCommandsTest& t) { expectCovered(t, kWhite); }},
      {"transition 8 in", 88, {8, 0}, 0, coverWhite, 59, expectClear},
      {"transition 9 out", 88, {9, 1}, 0, nullptr, 15, [](FadeCommandsTest& t) { expectCovered(t, kWhite); }},
      {"transition 10 ends at once", 88, {10, 0}, 0, nullptr, 0, expectClear},
      {"transition -1 ends at once", 88, {-1, 1}, 0, nullptr, 0, expectClear},

      // flashbacks: colour (0 white), layout, camera
      {"flashback in white", 89, {0, 1, 2}, 0, nullptr, 4,
       [](FadeCommandsTest& t) {
         expectCovered(t, kWhite);
         EXPECT_TRUE(played(t, 2, 3));
         // Under the white cover the flashback look is already in place: colour effect at full
         // level with preset 2, and full blur. It is ready before the cover lifts.
         EXPECT_FLOAT_EQ(t.fade->mpColorEffectFader[APP_DISP_M]->mValue.x, 1.0f);
         EXPECT_EQ(t.fade->mpColorEffectFader[APP_DISP_M]->getFilter()->getPreset(), 2u);
         EXPECT_FLOAT_EQ(t.fade->mpBokehFader->mValue.x, 1.0f);
       }},
      {"flashback in black", 91, {1, 1}, 0, nullptr, 21,
       [](FadeCommandsTest& t) {
         expectCovered(t, kBlack);
         // The black flashback blurs the picture like the white one but must not play its sound.
         EXPECT_FALSE(played(t, 2, 3));
         EXPECT_FLOAT_EQ(t.fade->mpBokehFader->mValue.x, 1.0f);
       }},
      {"flashback out white", 92, {0, 1, 2}, 0,
       [](FadeCommandsTest& t) {
         // Effect and blur are put at full level first. Otherwise the zeros expected afterwards
         // would hold even if the command never touched them.
         t.fade->mpColorEffectFader[APP_DISP_M]->request(2, 1.0f, 1.0f, 0.0f);
         t.fade->mpBokehFader->request(1, 1, 0);
       },
       7,
       [](FadeCommandsTest& t) {
         expectCovered(t, kWhite);
         EXPECT_FLOAT_EQ(t.fade->mpColorEffectFader[APP_DISP_M]->mValue.x, 0.0f);
         EXPECT_FLOAT_EQ(t.fade->mpBokehFader->mValue.x, 0.0f);
       }},
      {"flashback out black", 94, {1, 1}, 0, nullptr, 23, [](FadeCommandsTest& t) { expectCovered(t, kBlack); }},
      {"flashback blur end", 90, {}, 0,
       [](FadeCommandsTest& t) {
         // Starts with both a white cover and full blur, because this command has to take away the
         // two of them within its 41 frames.
         coverWhite(t);
         t.fade->mpBokehFader->request(1, 1, 0);
       },
       41,
       [](FadeCommandsTest& t) {
         expectClear(t);
         EXPECT_FLOAT_EQ(t.fade->mpBokehFader->mValue.x, 0.0f);
       }},
      {"fade back after a flashback", 93, {}, 0,
       [](FadeCommandsTest& t) {
         coverBlack(t);
         // The lock is set beforehand so that the check afterwards proves the command released it.
         sAppFlag::get()->onFlag(0, sAppSound::SYS_FLAG_BGM_LOCK);
       },
       34,
       [](FadeCommandsTest& t) {
         expectClear(t);
         EXPECT_FALSE(sAppFlag::get()->isFlag(0, sAppSound::SYS_FLAG_BGM_LOCK));
       }},
      {"flashback into a picture", 97, {1, 0}, 0, nullptr, 31,
       [](FadeCommandsTest& t) {
         expectCovered(t, kBlack);
         EXPECT_FLOAT_EQ(t.fade->mpBokehFader->mValue.x, 1.0f);
       }},
      {"flashback out of the picture", 98, {0}, 0, [](FadeCommandsTest& t) { t.fade->mpBokehFader->request(1, 1, 0); },
       18,
       [](FadeCommandsTest& t) {
         // The picture flashback ends under a white cover with the blur gone, so the cover still
         // has to be lifted by something later.
         expectCovered(t, kWhite);
         EXPECT_FLOAT_EQ(t.fade->mpBokehFader->mValue.x, 0.0f);
       }},

      {"opening title", 57, {3}, 0, coverBlack, 153,
       [](FadeCommandsTest& t) {
         expectCovered(t, kBlack);
         EXPECT_FALSE(t.units->isExistOpTitleGUI());
         // Bit 5 is set while the title is up, as the last test checks, and must be off again once
         // the script moves on.
         EXPECT_EQ(t.scenario->mSceFlag2 & (1u << 5), 0u);
       }},
  };
  return table;
}

TEST_F(FadeCommandsTest, EachCommandAt30FramesASecond) {
  if (!render) GTEST_SKIP() << "no GL";
  // The rows share one fixture, so whatever a case leaves behind would reach the next. The resets
  // below come before the row's own setup, which they would otherwise wipe out.
  for (u32 n = 0; n < cases().size(); ++n) {
    const Case& c = cases()[n];
    SCOPED_TRACE(c.what);
    resetFaders();
    // Puts the two tints back to all ones, the value "background back" ends on, so a tint left by
    // an earlier row cannot pass for this row's result.
    fade->mpBgFader->request(KxVector4::ONE, KxVector4::ONE, 0);
    fade->mpEvFader->request(KxVector4::ONE, KxVector4::ONE, 0);
    // Without this, a sound from an earlier row could satisfy played() or break a check that no
    // such call was made.
    kxtest::soundCalls(sound).clear();
    if (c.before) c.before(*this);
    EXPECT_EQ(runCase(kFirstCase + n), s32(c.waitFrames));
    if (c.after) c.after(*this);
  }
}

// Times in sixtieths follow the frame rate; the opening title counts frames.
TEST_F(FadeCommandsTest, TimesAt60FramesASecond) {
  if (!render) GTEST_SKIP() << "no GL";
  setFps(60);
  // At 30 frames a second these rows take 30, 51, 0 and 153 frames. The first two about double
  // here, while the title moves by just two because it counts frames and not time.
  const struct {
    const char* what;
    s32 waitFrames;
  } kAt60[] = {
      {"black over index 4", 61},
      {"transition 0 out", 102},
      {"transition 10 ends at once", 0},
      {"opening title", 155},  // as at 30: plain frames
  };
  for (const auto& row : kAt60) {
    SCOPED_TRACE(row.what);
    u32 n = 0;
    while (n < cases().size() && std::string(cases()[n].what) != row.what) ++n;
    // Stops the test if a name above is not in the table, before n is used as an index.
    ASSERT_LT(n, cases().size());
    resetFaders();
    if (cases()[n].before) cases()[n].before(*this);
    EXPECT_EQ(runCase(kFirstCase + n), row.waitFrames);
    if (cases()[n].after) cases()[n].after(*this);
  }
}

// The opening title shows its card while it waits and goes on a tap.
TEST_F(FadeCommandsTest, OpeningTitleShowsItsCardUntilDismissed) {
  if (!render) GTEST_SKIP() << "no GL";
  u32 n = 0;
  while (std::string(cases()[n].what) != "opening title") ++n;
  // This test starts the script itself instead of going through runCase, so it repeats the black
  // cover that the table sets up for this row.
  coverBlack(*this);
  // The marker writes 99 here at the end. Clearing it first keeps a leftover value from ending the
  // second loop early.
  scenario->mReg[3] = 0;
  ASSERT_TRUE(player->setScript(0, 0, kFirstCase + n, true));
  // Stops as soon as the title exists. The limit of 80 frames turns a title that never comes into
  // a failed assert instead of an endless loop.
  for (u32 i = 0; i < 80 && !units->isExistOpTitleGUI(); ++i) step();
  ASSERT_TRUE(units->isExistOpTitleGUI());
  // The card number is the command's argument, 3. The assert above has to come first, since this
  // reads through the title.
  EXPECT_EQ(units->getOpTitleGUI()->getCardNo(), 3u);
  EXPECT_TRUE(scenario->mSceFlag2 & (1u << 5));
  // The row needs 153 frames at this rate, so 400 leaves ample room and still ends the loop if the
  // marker is never reached.
  for (u32 i = 0; i < 400 && scenario->mReg[3] != 99; ++i) step();
  EXPECT_EQ(scenario->mReg[3], 99u);
  EXPECT_FALSE(units->isExistOpTitleGUI());
}

}  // namespace
