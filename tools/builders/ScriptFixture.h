#pragma once
// Makes what a script test needs: the script text of one script from calls
// (text, command tags, command 33 with its string, "RDFG", pages), written
// as "script\output\_<name>_<lang>.gmd" with its labels through the gmd
// builder; the script-table rows and the name-tag table through the
// parameter tables; the script player's layout through the layout builder;
// and a small font through the font builder.
//
//   ScriptFixture s("sce01");
//   s.label("start").text("Hi").command(3, {2}).page().text("Bye");
//   s.writeScript(native, "eng");
//   ScriptFixture::writeScriptTable(native, 0, {"sce01"});
#include <array>
#include <string>
#include <vector>

#include "engine/core/KxTypes.h"
#include "tools/builders/KxGfdBuilder.h"
#include "tools/builders/KxGuiBuilder.h"

class ScriptFixture {
 public:
  static constexpr const char* kLayoutPath = "UI\\0_system\\01_window\\sys_script_jpn";
  static constexpr const char* kFontPath = "font\\script";
  // The player's text object and the insight objects in the layout.
  static constexpr u32 TEXT_OBJECT_ID = 4;

  explicit ScriptFixture(std::string name) : mName(std::move(name)) {}

  // Starts the next label; text before the first label goes to a label "start".
  ScriptFixture& label(const std::string& name);
  ScriptFixture& text(const std::string& text);
  // "<C%03d a0 a1 ...>"
  ScriptFixture& command(u32 id, const std::vector<s32>& args = {});
  // Command 33: the integers of places 1, 2 and 4 on, the string in place 3.
  ScriptFixture& stringCommand(const std::vector<s32>& args, const std::string& str);
  ScriptFixture& readFlag(u32 no);
  ScriptFixture& page();

  const std::string& getName() const { return mName; }
  u32 getLabelNum() const { return u32(mLabels.size()); }
  const std::string& getText(u32 label) const { return mLabels[label].second; }
  // The message file's bytes.
  std::string build() const;
  // "script/output/_<name>_<lang>.gmd"
  static std::string scriptFile(const std::string& name, const std::string& lang);
  bool writeScript(const std::string& nativeFolder, const std::string& lang) const;

  // The script table of a script type (0-14), one row per name.
  static bool writeScriptTable(const std::string& nativeFolder, u32 type, const std::vector<std::string>& names);
  // A scenario's script table (types 0-10) with each row's chapter and scene.
  struct ScenarioRow {
    std::string script;
    u32 chapter = 0;
    u32 scene = 0;
  };
  static bool writeScenarioTable(const std::string& nativeFolder, u32 scenarioNo, const std::vector<ScenarioRow>& rows);
  // The parameter table file of a script type (0-14); null past 14.
  static const char* scriptTableName(u32 type);
  // The name-tag table, one row per talk sound type.
  static bool writeNameTagTable(const std::string& nativeFolder, const std::vector<u32>& seTypes);

  // The player's layout: instance 7, its child animation instance 12 and in
  // it the text object 4 (of textClass) with the insight objects of the
  // language; the text types at `typingSpeed` frames a character in the box
  // x, y, width, height. The player places the text object's height itself
  // each frame, so a layout that must place the text elsewhere moves the
  // instance 12 to `textAt`.
  static KxGuiBuilder playerLayout(bool japanese, f32 typingSpeed = 1.0f, const std::string& textClass = "cGUIObjScript",
                                   const std::array<f32, 4>& textBox = {20, 20, 400, 100},
                                   const std::array<f32, 2>& textAt = {0, 0});
  static std::string layoutFile(const std::string& lang);
  static bool writePlayerLayout(const std::string& nativeFolder, const std::string& lang, const KxGuiBuilder& layout);

  // The message window: "Null_window", "i_window" (sequences 1, "WITH_TAG",
  // "WITH_TAG_HINT", with the name object, "ColorAdjust" and a white plate
  // polygon from its origin), "i_testimony" and "i_arrow" (the mark and
  // arrow sequences). The plate's colour is r, g, b, a (0-255); the plate,
  // with the name object in its top line, lies at `plateAt` in the window.
  static constexpr f32 kWindowPlateSize[2] = {300.0f, 100.0f};
  static KxGuiBuilder windowLayout(bool japanese = true, const std::array<f32, 4>& plateColor = {255, 255, 255, 255},
                                   const std::array<f32, 2>& plateSize = {kWindowPlateSize[0], kWindowPlateSize[1]},
                                   const std::array<f32, 2>& plateAt = {0, 0});
  // The name tag: animation instance 2 with the name object 11, the plate
  // instance 3 with the still, show and hide sequences 1-3.
  static KxGuiBuilder nameTagLayout();
  // The next icon: animation instance 2 with the plain and auto sequences.
  static KxGuiBuilder nextIconLayout();
  // The backlog: root 7, the list 12 holding the record 9 (its backlog text
  // and name objects of the language), the new and old marks 11 and 13, the scroll
  // bar 3 with its objects 7-10, and the flows 1, 3, 5, 7 and 9; the
  // openings 3 and 9 fire the unit's root events 8 and 4 as they start.
  static KxGuiBuilder backlogLayout(bool japanese = true);
  static constexpr const char* kWindowPath = "UI\\0_system\\01_window\\sys_window";
  static constexpr const char* kNameTagPath = "UI\\0_system\\01_window\\sys_nametag_jpn";
  static constexpr const char* kNextIconPath = "UI\\0_system\\01_window\\sys_nexticon";
  // The id a unit gives the root of its instance tree.
  static constexpr u32 kRootInstanceId = 1;
  static constexpr const char* kBacklogPath = "UI\\0_system\\04_log\\backlog";
  // The title wallpaper the scenario's units make: one empty instance.
  static constexpr const char* kWallpaperPath = "UI\\4_menu\\40_title\\common_bg";
  static KxGuiBuilder wallpaperLayout();
  // Any layout under its resource path (backslashes, no extension).
  static bool writeLayout(const std::string& nativeFolder, const std::string& path, const KxGuiBuilder& layout);

  // The name messages "msg\\name_<lang>", one text per name tag.
  static std::string nameFile(const std::string& lang);
  static bool writeNames(const std::string& nativeFolder, const std::vector<std::string>& names,
                         const std::string& lang = "jpn");

  // What the script systems read besides the scripts, in one language: the
  // font, the player's layout, the message window, name tag, next icon and
  // backlog layouts, and the name messages.
  static bool writeSystemFiles(const std::string& nativeFolder, const std::string& lang,
                               const std::vector<std::string>& names = {"Nick", "Judge", "Maya"});

  // A font with blank glyphs for the printable ASCII characters.
  static KxGfdBuilder font();
  static bool writeFont(const std::string& nativeFolder);

 private:
  std::string& current();

  std::string mName;
  std::vector<std::pair<std::string, std::string>> mLabels;
};
