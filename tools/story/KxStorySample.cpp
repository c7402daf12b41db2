// The bundle's story: data/story compiled into the scripts, script tables,
// name tags and the script systems' layouts and font that a new game reads.
#include <cstdio>
#include <map>

#include "engine/gui/rGUIFont.h"
#include "tools/builders/ScriptFixture.h"
#include "tools/bundle/KxBundle.h"
#include "tools/bundle/KxSampleFont.h"
#include "tools/story/KxStoryCompiler.h"

namespace {

constexpr const char* kLang = "eng";
// The message window's plate: dark, so that the light text shows on it,
// across the bottom of the 1066 x 640 picture; the speaker's name stands in
// its top line and the page's text in the box below it.
constexpr std::array<f32, 4> kPlateColor = {24, 32, 72, 255};
constexpr std::array<f32, 2> kPlateSize = {900, 150};
constexpr std::array<f32, 2> kPlateAt = {83, 470};
constexpr std::array<f32, 4> kTextBox = {0, 0, 860, 100};
constexpr std::array<f32, 2> kTextAt = {103, 510};

bool refuse(const std::string& error) {
  std::fprintf(stderr, "kx_bundle: %s\n", error.c_str());
  return false;
}

}  // namespace

bool writeSampleStory(KxBundle& bundle) {
  // The text is drawn with the bundle's font: a character it lacks is refused.
  KxGfdBuilder font;
  if (!bundle.parseSource("gui/font.txt", [&](const std::string& text, std::string* error) {
        return kxParseFontSource(text, &font, error);
      }))
    return false;
  std::set<u32> glyphs;
  for (const KxGfdGlyph& g : font.glyphs) glyphs.insert(g.code);
  const KxStoryCompiler compiler(glyphs);

  const std::string data = bundle.getDataFolder() + "/";
  std::string text, error;
  KxStoryList list;
  if (!bundle.readSource("story/story.txt", &text)) return false;
  if (!compiler.parseList(data + "story/story.txt", text, &list, &error)) return refuse(error);

  const std::string native = bundle.getFolder() + "/nativeIOS";
  std::map<u32, std::vector<ScriptFixture::ScenarioRow>> tables;
  for (const KxStoryScene& scene : list.scenes) {
    const std::string relative = "story/" + scene.script + ".txt";
    if (!bundle.readSource(relative, &text))
      return refuse(data + "story/story.txt:" + std::to_string(scene.line) + ": no script file " + relative);
    KxStoryScript script;
    if (!compiler.compile(data + relative, text, list, scene.script, &script, &error)) return refuse(error);
    const std::string bytes = script.build();
    if (bytes.empty() || !bundle.writeFile("nativeIOS/" + ScriptFixture::scriptFile(scene.script, kLang), bytes))
      return refuse("the script " + scene.script + " could not be written");
    std::vector<ScriptFixture::ScenarioRow>& rows = tables[scene.scenario];
    if (rows.size() <= scene.scene) rows.resize(scene.scene + 1);
    rows[scene.scene] = {scene.script, scene.chapter, scene.scene};
  }
  for (const auto& [scenarioNo, rows] : tables)
    if (!ScriptFixture::writeScenarioTable(native, scenarioNo, rows))
      return refuse("the script table of scenario " + std::to_string(scenarioNo) + " could not be written");

  // The script systems' files: the names of the name tags and the layouts of
  // the player, the message window, name tag and next icon (the backlog's is
  // in data/gui/layouts.txt).
  std::string nameTagPath = ScriptFixture::kNameTagPath;
  nameTagPath.replace(nameTagPath.find("_jpn"), 4, std::string("_") + kLang);
  if (!ScriptFixture::writeNames(native, list.names, kLang) ||
      !ScriptFixture::writePlayerLayout(native, kLang, ScriptFixture::playerLayout(false, 1.0f, "cGUIObjScript", kTextBox, kTextAt)) ||
      !ScriptFixture::writeLayout(native, ScriptFixture::kWindowPath, ScriptFixture::windowLayout(false, kPlateColor, kPlateSize, kPlateAt)) ||
      !ScriptFixture::writeLayout(native, nameTagPath, ScriptFixture::nameTagLayout()) ||
      !ScriptFixture::writeLayout(native, ScriptFixture::kNextIconPath, ScriptFixture::nextIconLayout()))
    return refuse("the script layouts could not be written");
  // The layouts name the script font: the bundle's own, over its own pages.
  const std::string fontBytes = font.build();
  if (fontBytes.empty() || !bundle.writeResource(&rGUIFont::DTI, ScriptFixture::kFontPath, fontBytes))
    return refuse("the script font could not be written");
  return true;
}
