// The subtitle GUIs on the game's main system, headless, with the bundle's
// layouts: the engine's property-driven subtitle GUI over the message test
// layout (instance 3 its message, instance 2 a plain one), and the game's
// subtitle window, also over a layout that lacks its text.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/KxDebugReport.h"
#include "engine/core/KxPropertyList.h"
#include "engine/core/sResource.h"
#include "engine/framework/cUnitRef.h"
#include "engine/gui/cGUIInstMessage.h"
#include "engine/gui/cGUIObjMessage.h"
#include "engine/gui/nGUIMessageElement.h"
#include "engine/gui/rGUI.h"
#include "engine/gui/rGUIFont.h"
#include "engine/gui/rGUIMessage.h"
#include "engine/gui/sGUI.h"
#include "engine/movie/uGUISubtitles.h"
#include "game/framework/sAppUnit.h"
#include "game/framework/sMobileSkeletonMain.h"
#include "game/movie/uSubtitlesGUI.h"
#include "tests/support/KxTestFileRoot.h"
#include "tests/support/ScenarioHarness.h"

namespace {

using kxtest::ScenarioHarness;

// Walks the box's element chain and joins the codes of its glyph elements; other kinds of element,
// and those without a glyph, add nothing. A null box gives an empty string. It is a template
// because the tests read both a message instance of the engine's GUI and the text object of the
// game's window.
template <class T>
std::string textOf(const T* box) {
  std::string s;
  for (const nGUI::MessageElement* e = box ? box->getChain() : nullptr; e; e = e->next)
    if (e->getKind() == nGUI::ELEMENT_CHAR && e->payload.glyph.glyph) s += char(e->payload.glyph.glyph->mCode);
  return s;
}

// The debug output lambda captures nothing, so it finds the running test's string through this
// pointer. While it is null, prints are dropped.
std::string* gPrinted = nullptr;

// Starts the game without a scenario and gathers its error prints. Tests change the GUIs inside
// onGame, step frames so that the change is laid out, then look at the result through read().
class SubtitleGUIRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ScenarioHarness::isAvailable()) GTEST_SKIP() << "no EGL context";
    ASSERT_TRUE(h.addBundleFiles({"UI/test/ui_message.gui", "UI/test/ui_parallax.gui",
                                  "UI/0_system/00_message/sample_eng.gmd", "gui/font/kw2font.gfd",
                                  "gui/font/kw2font_00_BM_NOMIP.tex", "gui/font/kw2font_01_BM_NOMIP.tex"}));
    // The game lays its texts out in its own font slots: the bundle's font in
    // the English slot, so that the laid-out characters can be read.
    ASSERT_TRUE(h.writeUserFile("nativeIOS/UI/0_system/00_font/font00_eng.gfd",
                                KxTestFileRoot::readFile(std::string(KX_BUNDLE_FOLDER) + "/nativeIOS/gui/font/kw2font.gfd")));
    // Called from SetUp and not from a constructor, so a derived fixture's override is the one
    // that runs. It comes before the start, so the chosen layout is in place before the game runs.
    prepare();
    ScenarioHarness::Options options;
    options.scenario = false;
    ASSERT_TRUE(h.start(options));
    gPrinted = &printed;
    // Installed after the start, so errors printed while starting are not gathered. Texts are
    // appended as they come, with nothing put between them.
    nativeSetDebugOutput([](int level, const char* text) {
      if (gPrinted && level == KX_DEBUG_ERROR) *gPrinted += text;
    });
  }
  void TearDown() override {
    // The callback goes first, then its target; the string itself dies with the fixture, so
    // neither may outlast the test.
    nativeSetDebugOutput(nullptr);
    gPrinted = nullptr;
  }
  virtual void prepare() {
    ASSERT_TRUE(h.writeUserFile("nativeIOS/UI/0_system/06_subtitles/subtitles.gui",
                                KxTestFileRoot::readFile(std::string(KX_BUNDLE_FOLDER) +
                                                         "/nativeIOS/UI/0_system/06_subtitles/subtitles.gui")));
  }
  template <class F>
  auto read(F f) {
    return h.onGameValue(f);
  }
  // An engine subtitle GUI over the message test layout, its entries for the current language.
  void makeEngineGUI() {
    h.onGame([&] {
      auto* gui = new uGUISubtitles;
      ASSERT_TRUE(sAppUnit::get()->addUnit(gui, sAppUnit::LINE_GUI, 0));
      cResource* layout = sResource::get()->requestResource(&rGUI::DTI, "UI\\test\\ui_message", sResource::REQUEST_NOW);
      ASSERT_NE(layout, nullptr);
      gui->setResource(layout);
      // Gives back the reference taken by the request, now that the GUI has the layout. From here
      // on the layout is reached through the GUI.
      layout->release();
      engine = gui;
      // The language id depends on the layout's setting number, so it can only be asked for once
      // the layout is set.
      language = sGUI::get()->getLanguageId(gui->getResource()->getLanguageSettingNo());
    });
  }
  std::string instanceText(s32 id) {
    h.frames(2);  // laid out on the GUI's update
    return read([&] { return textOf(kxCast<cGUIInstMessage>(engine->getInstance(u32(id)))); });
  }

  ScenarioHarness h;
  // Set last in makeEngineGUI(), which a test has to call before it uses this or language. The
  // fixture never deletes the unit.
  cUnitRef<uGUISubtitles> engine;
  u32 language = 0;
  std::string printed;
};

TEST_F(SubtitleGUIRoad, EntriesWriteTheirMessageIntoTheInstanceForTheirLanguagesOnly) {
  makeEngineGUI();
  ASSERT_EQ(instanceText(3), "Sample Court") << "the layout's own text first";
  h.onGame([&] {
    // The path names the _jpn file, but only the _eng one was added to the bundle files; the path
    // read back shows that the suffix was exchanged for the GUI's language.
    engine->setMsgResourcePath("UI\\0_system\\00_message\\sample_jpn");
    engine->setMsgInstanceId(3);
  });
  EXPECT_EQ(read([&] { return std::string(engine->getMsgResourcePath()); }), "UI\\0_system\\00_message\\sample_eng")
      << "in the GUI's language";
  // Language is a bit mask with one bit per language id. With language 0, own is 1 and other is 2;
  // with language 1, own is 2 and other is 1.
  const u32 own = 1u << language, other = 1u << (language == 0 ? 1 : 0);
  const struct {
    const char* what;
    u32 mask;
    const char* label;
    const char* shows;
  } cases[] = {
      {"another language: stored, not shown", other, "OPENING", "Sample Court"},
      {"its language", own | other, "OPENING", "Court is now in session for the trial of the sample case."},
      {"an unknown label changes nothing", own, "NO_SUCH_LABEL", "Court is now in session for the trial of the sample case."},
      {"the label after a change of mask", own, "START", "Touch the screen to begin."},
  };
  // The rows share entry 0 and build on each other, so their order matters: the unknown label has
  // to leave the text of the row before it, and the last row shows that the entry still works
  // afterwards.
  for (const auto& c : cases) {
    h.onGame([&] {
      uGUISubtitles::Subtitles& e = engine->getSubtitles(0);
      // The mask goes in before the label, so that the label already meets the row's languages
      // when it is set.
      e.Language = s32(c.mask);
      e.setIndexName(c.label);
    });
    // The label is kept in every row, even when it is not shown or not known; only the instance's
    // text tells the rows apart.
    EXPECT_EQ(read([&] { return std::string(engine->getSubtitles(0).getIndexName()); }), c.label) << c.what;
    EXPECT_EQ(instanceText(3), c.shows) << c.what;
  }
  h.onGame([&] { engine->getSubtitles(1).Language = s32(own); engine->getSubtitles(1).setVisible(false); });
  EXPECT_FALSE(read([&] { return engine->getInstance(3)->isVisible(); }));
  // Entry 1 has just hidden the instance. Entry 2 asks to show it, but its mask lacks the GUI's
  // language, so the instance has to stay hidden.
  h.onGame([&] { engine->getSubtitles(2).Language = s32(other); engine->getSubtitles(2).setVisible(true); });
  EXPECT_FALSE(read([&] { return engine->getInstance(3)->isVisible(); })) << "not its language";
}

TEST_F(SubtitleGUIRoad, TheSameMessagePathIsNotLoadedAgainAndAPlainInstanceTakesNoText) {
  makeEngineGUI();
  h.onGame([&] { engine->setMsgResourcePath("UI\\0_system\\00_message\\sample_jpn"); });
  // Kept only to compare addresses: the same pointer after the second path means that the message
  // was not exchanged.
  const rGUIMessage* first = read([&] { return engine->getMessage(); });
  ASSERT_NE(first, nullptr);
  // Through the property list, as a timeline sets it.
  h.onGame([&] {
    KxPropertyList list;
    engine->registerProperties(&list);
    KxProperty* p = list.findProperty("MessageResourcePath");
    ASSERT_NE(p, nullptr);
    p->setString(KxString("UI\\0_system\\00_message\\sample_eng"));
  });
  EXPECT_EQ(read([&] { return engine->getMessage(); }), first) << "held, not reloaded";
  h.onGame([&] {
    engine->setMsgInstanceId(2);  // a plain instance
    // -1 sets every bit, so the language cannot be what holds the text back; only the choice of
    // instance 2 can.
    engine->getSubtitles(0).Language = -1;
    engine->getSubtitles(0).setIndexName("START");
  });
  EXPECT_EQ(instanceText(3), "Sample Court");
  // A path that cannot be loaded does not leave the old message in place: both the message and the
  // stored path end up empty.
  h.onGame([&] { engine->setMsgResourcePath("no\\such\\file_jpn"); });
  EXPECT_EQ(read([&] { return engine->getMessage(); }), nullptr);
  EXPECT_EQ(read([&] { return std::string(engine->getMsgResourcePath()); }), "");
}

TEST_F(SubtitleGUIRoad, TheGameWindowTakesItsTextObjectAndCutsLongTexts) {
  cUnitRef<uSubtitlesGUI> window;
  h.onGame([&] {
    auto* w = new uSubtitlesGUI;
    ASSERT_TRUE(sAppUnit::get()->addUnit(w, sAppUnit::LINE_GUI, 0));
    window = w;
  });
  h.frames(2);
  ASSERT_TRUE(read([&] { return window->getTextObject() != nullptr; }));
  EXPECT_EQ(read([&] { return window->getPriority(); }), uSubtitlesGUI::PRIORITY);
  EXPECT_EQ(read([&] { return window->getTextObject()->getId(); }), uSubtitlesGUI::TEXT_OBJECT_OTHER);
  EXPECT_EQ(read([&] { return kxCast<cGUIInstNull>(window->getInstance(2))->getDrawPass(); }), uSubtitlesGUI::PASS);
  h.frames(2);
  // The placeholder is Japanese, which the English font has no glyphs for.
  EXPECT_NE(read([&] { return window->getTextObject()->getChain(); }), nullptr) << "the placeholder";
  // 600 characters go in and 511 come out, so 89 are cut. The temporary string is gone after this
  // statement while the text is read two frames later, so the window must not hold on to the
  // pointer.
  h.onGame([&] { window->setText(std::string(600, 'a').c_str()); });
  h.frames(2);
  EXPECT_EQ(read([&] { return textOf(window->getTextObject()); }), std::string(511, 'a'));
  h.onGame([&] { window->hide(); });
  // No frame is stepped between hide() or show() and the check, so the state has to change at
  // once.
  EXPECT_FALSE(read([&] { return window->isShown(); }));
  h.onGame([&] { window->show(); });
  EXPECT_TRUE(read([&] { return window->isShown(); }));
}

// A layout without the text (its instance 3 a plain one) is printed, not fatal.
class SubtitleWindowWithoutTextRoad : public SubtitleGUIRoad {
 protected:
  // Writes another layout under the subtitle window's own file name, so the window loads it
  // without knowing the difference.
  void prepare() override {
    ASSERT_TRUE(h.writeUserFile("nativeIOS/UI/0_system/06_subtitles/subtitles.gui",
                                KxTestFileRoot::readFile(std::string(KX_BUNDLE_FOLDER) +
                                                         "/nativeIOS/UI/test/ui_parallax.gui")));
  }
};

TEST_F(SubtitleWindowWithoutTextRoad, TheWindowHasNoTextAndSetTextDoesNothing) {
  cUnitRef<uSubtitlesGUI> window;
  h.onGame([&] {
    auto* w = new uSubtitlesGUI;
    ASSERT_TRUE(sAppUnit::get()->addUnit(w, sAppUnit::LINE_GUI, 0));
    window = w;
  });
  h.frames(2);
  // Checks that the reference still has its unit before the next lines go through it.
  ASSERT_TRUE(read([&] { return bool(window); }));
  EXPECT_EQ(read([&] { return window->getTextObject(); }), nullptr);
  // Searched for and not compared whole, so other errors may be printed too, but these two lines
  // must follow each other directly.
  EXPECT_NE(printed.find("uAppGUI::getObject() Instance is null.\ncGUIObjMessage:id=4\n"), std::string::npos) << printed;
  h.onGame([&] { window->setText("nothing"); });
  h.frames(2);
  // After setText() without a text object and two more frames, the window must still exist.
  EXPECT_TRUE(read([&] { return bool(window); }));
}

}  // namespace
