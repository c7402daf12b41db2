#pragma once
// The title's GUIs in the real main system, headless, on the harness's own
// screen: the bundle's layouts, message files and chapter tables, the units
// made through the hub as the title screen makes them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/gui/cGUIMessageBox.h"
#include "engine/gui/cGUIObjMessage.h"
#include "engine/gui/nGUIMessageElement.h"
#include "engine/gui/rGUIFont.h"
#include "game/framework/sAppUnit.h"
#include "game/framework/sMobileSkeletonMain.h"
#include "tests/support/ScenarioHarness.h"
#include "tools/bundle/KxSampleLayouts.h"

namespace titletest {

using kxtest::ScenarioHarness;

inline std::vector<std::string> bundleFiles(bool withChapterTables = true) {
  std::vector<std::string> files = {
      "UI/4_menu/40_title/ios_title.gui",  "UI/4_menu/40_title/title_logo_eng.gui",
      "UI/4_menu/40_title/title_tapscreen.gui", "UI/4_menu/40_title/title_drologo.gui",
      "UI/4_menu/40_title/check.gui",      "msg/title_eng.gmd",
      "msg/iOS_UI_eng.gmd",                "msg/ios_system_eng.gmd",
      "msg/ios_system_jpn.gmd",            "msg/ios_saveload_eng.gmd",
      "gui/font/kw2font.gfd",              "gui/font/kw2font_00_BM_NOMIP.tex",
      "gui/font/kw2font_01_BM_NOMIP.tex",  "table/APP_PARAM_ID_JUMPSCE.prp",
  };
  for (int e = 0; e < 6; ++e) {
    files.push_back("msg/chapter" + std::to_string(e) + "_eng.gmd");
    if (withChapterTables) files.push_back("table/APP_PARAM_CHAPTER0" + std::to_string(e) + ".prp");
  }
  return files;
}

// The bundle's common back button: its layout and its caption's messages.
inline std::vector<std::string> backButtonFiles() {
  return {"UI/0_system/03_panel/ios_sys_panel00.gui", "msg/UI_eng.gmd"};
}

// The characters a message object lays out (ASCII as the font gives them).
inline std::string textOf(const cGUIMessageBox<cGUIObj2D>* object) {
  if (!object) return "<no object>";
  std::string s;
  for (const nGUI::MessageElement* e = object->getChain(); e; e = e->next)
    if (e->getKind() == nGUI::ELEMENT_CHAR && e->payload.glyph.glyph) s += char(e->payload.glyph.glyph->mCode);
  return s;
}

// One layout of the bundle's readable source with lines changed: for each
// pair, the first line that starts with the first text becomes the second
// (which may hold more lines); built into the harness's files as `file`.
using LineChanges = std::vector<std::pair<std::string, std::string>>;
inline bool writeLayoutVariant(const ScenarioHarness& h, const std::string& layoutPath, const std::string& file,
                               const LineChanges& changes) {
  std::ifstream in(std::string(KX_DATA_FOLDER) + "/gui/layouts.txt");
  std::string text, block;
  bool inside = false;
  std::vector<bool> done(changes.size(), false);
  while (std::getline(in, text)) {
    if (text.rfind("layout ", 0) == 0) inside = text.substr(7).find_first_not_of(' ') != std::string::npos &&
                                                 text.substr(text.find_first_not_of(' ', 7)) == layoutPath;
    if (!inside) continue;
    for (size_t i = 0; i < changes.size(); ++i)
      if (!done[i] && text.rfind(changes[i].first, 0) == 0) {
        text = changes[i].second;
        done[i] = true;
        break;
      }
    block += text + "\n";
  }
  for (size_t i = 0; i < changes.size(); ++i)
    if (!done[i]) {
      ADD_FAILURE() << layoutPath << " has no line " << changes[i].first;
      return false;
    }
  std::vector<KxSampleLayout> layouts;
  std::string error;
  if (!kxParseLayoutSource(block, &layouts, &error) || layouts.size() != 1) {
    ADD_FAILURE() << "no variant of " << layoutPath << ": " << error;
    return false;
  }
  const std::filesystem::path target = std::filesystem::path(h.nativeFolder()) / file;
  std::filesystem::create_directories(target.parent_path());
  std::ofstream out(target, std::ios::binary);
  const std::string bytes = layouts[0].layout.build();
  out.write(bytes.data(), std::streamsize(bytes.size()));
  return bool(out);
}

// A file of the built bundle's native folder written under another name.
inline bool copyBundleFile(const ScenarioHarness& h, const std::string& from, const std::string& to) {
  std::ifstream in(std::string(KX_BUNDLE_FOLDER) + "/nativeIOS/" + from, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::filesystem::path target = std::filesystem::path(h.nativeFolder()) / to;
  std::filesystem::create_directories(target.parent_path());
  std::ofstream out(target, std::ios::binary);
  out.write(bytes.data(), std::streamsize(bytes.size()));
  return !bytes.empty() && bool(out);
}

// The fixture: the harness started on its own screen over the bundle files.
class TitleRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ScenarioHarness::isAvailable()) GTEST_SKIP() << "no EGL context";
    ASSERT_TRUE(h.addBundleFiles(bundleFiles(withChapterTables())));
    // The game lays its texts out in its own font slots: the bundle's font in
    // the English slot font, so that the laid-out characters can be read.
    ASSERT_TRUE(copyBundleFile(h, "gui/font/kw2font.gfd", "UI/0_system/00_font/font00_eng.gfd"));
    prepare();
    ScenarioHarness::Options options;
    options.scenario = false;
    ASSERT_TRUE(h.start(options));
    main = h.getMain();
  }
  virtual bool withChapterTables() const { return true; }
  // Before start: files of a test's own.
  virtual void prepare() {}

  sAppUnit* hub() const { return main->getUnit(); }
  template <class F>
  auto read(F f) {
    return h.onGameValue(f);
  }

  ScenarioHarness h;
  sMobileSkeletonMain* main = nullptr;
};

}  // namespace titletest
