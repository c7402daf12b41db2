// The title logo, the tap prompt and the maker's logo in the real main
// system, headless, over the bundle's layouts and variants of them.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/gui/rGUI.h"
#include "game/framework/sAppFade.h"
#include "game/menu/uDrovinLogoGUI.h"
#include "game/menu/uIOSTitleMainGUI.h"
#include "game/menu/uIOSTitleTapScreenGUI.h"
#include "platform/ios/NativeBridge.h"
#include "tests/game/menu/TitleGUIRoadSupport.h"

namespace {

using namespace titletest;
using M = uIOSTitleMainGUI;

// The layout's resource path, with backslashes and no extension. The constant after it is the same
// layout as a file of the bundle, and writing a variant takes both.
const char* const kLogoPath = "UI\\4_menu\\40_title\\title_logo_eng";
const char* const kLogoFile = "UI/4_menu/40_title/title_logo_eng.gui";

// The logo made as the title makes it, with the layout lines a test adds.
class TitleLogoRoad : public TitleRoad {
 protected:
  // Runs within the base's SetUp, so a derived fixture has to fill in its changes before calling
  // that. With none, the bundle's own layout is used.
  void prepare() override {
    if (!changes.empty()) {
      ASSERT_TRUE(writeLayoutVariant(h, kLogoPath, kLogoFile, changes));
    }
  }
  // Called by each test itself, unlike the menu's fixture, which creates its object in SetUp. The
  // logo can be used once it has reached its idle step.
  void makeLogo() {
    h.onGame([&] { hub()->createIOSTitleMainGUI(); });
    ASSERT_LT(h.runUntil([&] { return logo() && logo()->getStep() == M::RNO_IDLE; }, 10), 10u);
  }
  M* logo() const { return hub()->getIOSTitleMainGUI().get(); }
  f32 alpha() {
    // NAN stands for a missing filter: it equals nothing, so the comparison fails instead of the
    // test going through a null pointer.
    return read([&] { return logo()->getBokehFilter() ? logo()->getBokehFilter()->mColor.w : NAN; });
  }
  f32 brightness() {
    return read([&] {
      uColorCorrectFilter* c = logo()->getColorFilter();
      return c ? c->getCorrector(0)->mFactor.x : NAN;
    });
  }
  // startFade, then the bokeh alpha after each frame until the fade has ended.
  std::vector<f32> fade(u32 limit = 40) {
    h.onGame([&] { logo()->startFade(); });
    std::vector<f32> out;
    // The step is tested before each frame, so the size of the result is the number of frames the
    // fade took. A fade that never ends gives 40 values, which the size checks reject.
    for (u32 i = 0; i < limit && read([&] { return logo()->getStep(); }) != M::RNO_FADED; ++i) {
      h.frame();
      out.push_back(alpha());
    }
    return out;
  }

  // Pairs of the beginning of a layout line and the text to put in its place.
  LineChanges changes;
};

TEST_F(TitleLogoRoad, ShowsTheVersionAndMakesBothFiltersOnTheFilterLine) {
  makeLogo();
  EXPECT_EQ(read([&] { return textOf(logo()->getVersionText()); }), std::string("Ver. ") + native::getVersion());
  EXPECT_TRUE(read([&] { return logo()->getVersionInstance()->isVisible(); }));
  EXPECT_EQ(read([&] { return logo()->getPriority(); }), 0u);
  const uBokehFilter* bokeh = read([&] { return logo()->getBokehFilter(); });
  const uColorCorrectFilter* colour = read([&] { return logo()->getColorFilter(); });
  ASSERT_NE(bokeh, nullptr);
  ASSERT_NE(colour, nullptr);
  EXPECT_EQ(read([&] { return bokeh->getMoveLine(); }), u32(sAppUnit::LINE_FILTER));
  EXPECT_EQ(read([&] { return colour->getMoveLine(); }), u32(sAppUnit::LINE_FILTER));
  EXPECT_EQ(read([&] { return logo()->getColorFilter()->getCorrector(0)->mType; }), M::CORRECTOR_BRIGHTNESS);
  EXPECT_EQ(alpha(), 0.0f);
  // Both filters already hold the fade's start values, alpha 0 and brightness 0.5, before any fade
  // is started.
  EXPECT_EQ(brightness(), 0.5f);

  // Killed, it takes both filters with it.
  cUnitRef<uBokehFilter> bokehRef;
  // Unit references become null when their unit is gone, which a plain pointer could not show.
  // They are taken before the logo is deleted, since the filters are reached through it.
  cUnitRef<uColorCorrectFilter> colourRef;
  h.onGame([&] {
    bokehRef = logo()->getBokehFilter();
    colourRef = logo()->getColorFilter();
    hub()->deleteIOSTitleMainGUI();
  });
  h.frames(2);
  EXPECT_EQ(read([&] { return bokehRef.get(); }), nullptr);
  EXPECT_EQ(read([&] { return colourRef.get(); }), nullptr);
}

TEST_F(TitleLogoRoad, TheDefaultFadeRunsTenFramesFromTheStartToTheEndValues) {
  makeLogo();
  const std::vector<f32> alphas = fade();
  ASSERT_FALSE(alphas.empty());
  EXPECT_EQ(alphas.front(), 0.0f);
  EXPECT_EQ(alphas.back(), 1.0f);
  // k = time / 10, one frame at a time: 0, 0.1, ... 1, then the last sub-step.
  EXPECT_EQ(alphas.size(), 12u);
  // The last value is left out here, as it belongs to the frame that ends the fade. The eleven
  // before it go from 0 to 1, which makes the twelve frames.
  for (size_t i = 0; i + 1 < alphas.size() && i <= 10; ++i) EXPECT_NEAR(alphas[i], f32(i) / 10.0f, 1e-6f) << i;
  EXPECT_NEAR(brightness(), 0.3f, 1e-6f);

  // The final look and then the fade again: from the start values once more.
  h.onGame([&] { logo()->showFinal(); });
  EXPECT_EQ(alpha(), 1.0f);
  const std::vector<f32> again = fade();
  ASSERT_FALSE(again.empty());
  EXPECT_EQ(again.front(), 0.0f);
  EXPECT_EQ(again.size(), 12u);
}

TEST_F(TitleLogoRoad, OpeningAndClosingKeepItBusy) {
  makeLogo();
  EXPECT_FALSE(read([&] { return logo()->isBusy(); }));
  h.onGame([&] { logo()->playOpening(); });
  EXPECT_TRUE(read([&] { return logo()->isBusy(); }));
  ASSERT_LT(h.runUntil([&] { return !logo()->isBusy(); }, 40), 40u);
  h.onGame([&] { logo()->playClosing(); });
  EXPECT_TRUE(read([&] { return logo()->isBusy(); }));
  // Read before any frame runs, so the value is the one playClosing itself has set.
  EXPECT_EQ(read([&] { return kxCast<cGUIVarInt>(logo()->getVariable(M::VAR_CLOSE))->get(); }), 99);
  ASSERT_LT(h.runUntil([&] { return !logo()->isBusy(); }, 40), 40u);
}

// A layout's fade variables, each taken only when it is of its kind.
struct FadeCase {
  const char* name;
  // Extra layout lines, each with its own line end. Variables a case does not name keep the
  // default.
  std::string variables;
  // The length is what the logo reports, taken over even if it is no use as a length: -5 is read
  // back as -5.
  f32 length, alphaStart, alphaEnd, brightStart, brightEnd;
  // Two more than the length: 4 gives 6 and 10 gives 12. With a length of 0 or less just those two
  // remain.
  size_t frames;  // frames until the fade has ended
};
// GoogleTest finds this by its name and prints the case's name instead of the bytes of the struct.
void PrintTo(const FadeCase& c, std::ostream* os) { *os << c.name; }

class TitleLogoFadeRoad : public TitleLogoRoad, public ::testing::WithParamInterface<FadeCase> {
 protected:
  void SetUp() override {
    // Has to come before the base's SetUp, which writes the layout. Variable 4's own line is
    // repeated first, so the new variables are added to it and do not replace it.
    changes = {{"variable 4 ", "variable 4 closing cGUIVarInt 0 0 99\n" + GetParam().variables}};
    TitleLogoRoad::SetUp();
  }
};

TEST_P(TitleLogoFadeRoad, TakesTheLayoutsValues) {
  const FadeCase& c = GetParam();
  makeLogo();
  EXPECT_EQ(read([&] { return logo()->getFadeLength(); }), c.length);
  EXPECT_EQ(alpha(), c.alphaStart);
  EXPECT_FLOAT_EQ(brightness(), c.brightStart);
  const std::vector<f32> alphas = fade();
  EXPECT_EQ(alphas.size(), c.frames);
  ASSERT_FALSE(alphas.empty());
  EXPECT_FLOAT_EQ(alphas.back(), c.alphaEnd);
  // Matters for the lengths of 0 and below, where time divided by length would not be a usable
  // share.
  for (f32 a : alphas) EXPECT_TRUE(std::isfinite(a));
  EXPECT_FLOAT_EQ(brightness(), c.brightEnd);
  EXPECT_EQ(read([&] { return logo()->getStep(); }), M::RNO_FADED);
}

INSTANTIATE_TEST_SUITE_P(
    Variables, TitleLogoFadeRoad,
    ::testing::Values(
        FadeCase{"AllFive",
                 "variable 20 Var_Fade_FrameMum cGUIVarInt 4 0 100\n"
                 "variable 21 Var_Fade_BokehlphaStart cGUIVarFloat 0.2 0 1\n"
                 "variable 22 Var_Fade_BokehlphaEnd cGUIVarFloat 0.8 0 1\n"
                 "variable 23 Var_Fade_ColorBrightnessStart cGUIVarFloat 0.9 0 1\n"
                 "variable 24 Var_Fade_ColorBrightnessEnd cGUIVarFloat 0.1 0 1\n",
                 4, 0.2f, 0.8f, 0.9f, 0.1f, 6},
        // A float length is not the length: the default stays.
        FadeCase{"FloatLength", "variable 20 Var_Fade_FrameMum cGUIVarFloat 4 0 100\n", 10, 0, 1, 0.5f, 0.3f, 12},
        // Neither is an integer alpha.
        FadeCase{"IntegerAlpha", "variable 21 Var_Fade_BokehlphaEnd cGUIVarInt 0 0 1\n", 10, 0, 1, 0.5f, 0.3f, 12},
        // A length of 0 or less ends the fade at once instead of dividing by it.
        FadeCase{"ZeroLength", "variable 20 Var_Fade_FrameMum cGUIVarInt 0 0 100\n", 0, 0, 1, 0.5f, 0.3f, 2},
        FadeCase{"NegativeLength", "variable 20 Var_Fade_FrameMum cGUIVarInt -5 -10 100\n", -5, 0, 1, 0.5f, 0.3f,
                 2}),
    [](const ::testing::TestParamInfo<FadeCase>& info) { return std::string(info.param.name); });

// Without the version's text object the instance keeps its own visibility.
class TitleLogoWithoutVersionTextRoad : public TitleLogoRoad {
 protected:
  void SetUp() override {
    // The text object gets another id, so the lookup fails while its instance is still found. The
    // instance is also made invisible in the layout, as the logo otherwise shows it and a visible
    // one would prove nothing.
    changes = {{"object 3 ", "object 4   text  cGUIObjMessage  root"},
               {"instance 67 ", "instance 67 version  cGUIInstAnimation  top\n  init Visible bool false"}};
    TitleLogoRoad::SetUp();
  }
};

TEST_F(TitleLogoWithoutVersionTextRoad, SetsNoTextAndKeepsItsVisibility) {
  makeLogo();
  EXPECT_EQ(read([&] { return logo()->getVersionText(); }), nullptr);
  ASSERT_NE(read([&] { return logo()->getVersionInstance(); }), nullptr);
  EXPECT_FALSE(read([&] { return logo()->getVersionInstance()->isVisible(); })) << "hidden, as the layout has it";
}

using TitleTapScreenRoad = TitleRoad;

TEST_F(TitleTapScreenRoad, WaitsPausedUntilTheTitleStartsIt) {
  h.onGame([&] { hub()->createIOSTitleTapScreenGUI(); });
  h.frames(3);
  uIOSTitleTapScreenGUI* prompt = read([&] { return hub()->getIOSTitleTapScreenGUI().get(); });
  ASSERT_NE(prompt, nullptr);
  ASSERT_NE(read([&] { return prompt->getResource(); }), nullptr);
  EXPECT_FALSE(read([&] { return prompt->isPlay(); }));
  const f32 frame = read([&] { return prompt->getSequenceFrame(); });
  h.frames(3);
  // Exact equality is meant: while paused the sequence must not advance at all over the three
  // frames.
  EXPECT_EQ(read([&] { return prompt->getSequenceFrame(); }), frame);
  h.onGame([&] { prompt->setPlay(true); });
  h.frames(3);
  EXPECT_GT(read([&] { return prompt->getSequenceFrame(); }), frame);
}

using DrovinLogoRoad = TitleRoad;

TEST_F(DrovinLogoRoad, MadeByNameItCoversTheScreenAfterItsSequenceAndKillsItself) {
  const KxDTI* type = KxDTI::findByName("uDrovinLogoGUI");
  ASSERT_NE(type, nullptr);
  // A reference rather than a pointer, because the logo removes itself during the test and this is
  // how the loop notices.
  cUnitRef<uDrovinLogoGUI> logo;
  h.onGame([&] {
    logo = kxCast<uDrovinLogoGUI>(hub()->createUnit(type, sAppUnit::LINE_GUI, sAppUnit::MASK_GUI));
    // Clears any fade left from before, so that the cover found at the end can only come from the
    // logo.
    sAppFade::get()->clearAll();
  });
  ASSERT_NE(read([&] { return logo.get(); }), nullptr);
  // Each frame: whether the sequence had ended, and whether the screen was covered.
  u32 ended = 0, gone = 0;
  // Frames count from 1 so that 0 can mean "not yet" in both variables.
  for (u32 f = 1; f <= 60 && !gone; ++f) {
    h.frame();
    h.onGame([&] {
      // Only the first frame is kept. The reference is tested before use, as the logo may have
      // gone in the frame just run.
      if (!ended && logo.get() && logo->isSequenceEnd()) ended = f;
      if (!logo.get()) gone = f;
    });
    if (!gone && ended) {
      // Between the end of its sequence and its removal the logo must still be running its
      // routine.
      EXPECT_TRUE(read([&] { return logo->getRoutine().isExecute(); }));
    }
  }
  ASSERT_GT(ended, 20u) << "the layout shows for 30 frames";
  ASSERT_GT(gone, ended);
  EXPECT_LE(gone - ended, 5u);
  // The cover outlives the logo, and no fade is still under way once it is gone.
  EXPECT_TRUE(read([] { return sAppFade::get()->mpMasterFader[APP_DISP_M]->isCover(); }));
  EXPECT_FALSE(read([] { return sAppFade::get()->isBusy(); }));
}

}  // namespace
