/*
 * Collects script text label by label and writes it, with the tables, layouts, font and names that
 * go with it, under a native folder. The chaining calls append to the newest label through
 * current(), build() turns the labels into message-file bytes and writeScript() stores them. The
 * layout makers return builders, which the write functions turn into bytes and pass to writeBytes,
 * failing when the bytes come out empty. writeSystemFiles runs these for one language and stops at
 * the first failure. The object holds only its name and script text; the other parts are static.
 */
#include "tools/builders/ScriptFixture.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "engine/gui/nGUITrack.h"
#include "engine/gui/rGUI.h"
#include "tools/builders/PictureLayouts.h"
#include "tools/builders/ScenarioUnitLayouts.h"
#include "tools/builders/AppParamTables.h"
#include "tools/builders/KxGmdBuilder.h"
#include "tools/builders/BigFaceBgLayout.h"
#include "tools/builders/SubPanelLayouts.h"
#include "tools/builders/CourtDemoFiles.h"

namespace {

// The index is the script type, so the order matters: writeScenarioTable takes only 0 to 10, and
// 11 to 14 are the CHR, BG, SYS and MACRO tables.
const char* const kScriptTables[] = {
    "APP_PARAM_ID_SCRIPT_00",      "APP_PARAM_ID_SCRIPT_01",        "APP_PARAM_ID_SCRIPT_02",
    "APP_PARAM_ID_SCRIPT_03",      "APP_PARAM_ID_SCRIPT_04",        "APP_PARAM_ID_SCRIPT_05_DLC0",
    "APP_PARAM_ID_SCRIPT_06_DLC1", "APP_PARAM_ID_SCRIPT_07_SAMPLE", "APP_PARAM_ID_SCRIPT_08_TRIAL",
    "APP_PARAM_ID_SCRIPT_09",      "APP_PARAM_ID_SCRIPT_10",        "APP_PARAM_ID_SCRIPT_CHR",
    "APP_PARAM_ID_SCRIPT_BG",      "APP_PARAM_ID_SCRIPT_SYS",       "APP_PARAM_ID_SCRIPT_MACRO"};

// Makes the missing parent directories first, as opening a file does not. A failure there does not
// throw; it shows when the stream cannot open and the result turns false. An existing file is
// replaced.
bool writeBytes(const std::string& path, const std::string& bytes) {
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), std::streamsize(bytes.size()));
  return bool(out);
}

std::string slashes(std::string path) {
  for (char& c : path)
    if (c == '\\') c = '/';
  return path;
}

// Puts the space before each value, so an empty list adds nothing and the tag closes right after
// its name; {2, -1} gives " 2 -1".
std::string args(const std::vector<s32>& values) {
  std::string s;
  for (s32 v : values) s += " " + std::to_string(v);
  return s;
}

}  // namespace

// The text of the newest label. It makes "start" only when there is no label yet, so a fixture
// that calls label() first gets no extra one. The reference holds only until the next label is
// added, as the vector may then move its strings.
std::string& ScriptFixture::current() {
  if (mLabels.empty()) mLabels.emplace_back("start", "");
  return mLabels.back().second;
}

ScriptFixture& ScriptFixture::label(const std::string& name) {
  mLabels.emplace_back(name, "");
  return *this;
}

ScriptFixture& ScriptFixture::text(const std::string& text) {
  current() += text;
  return *this;
}

ScriptFixture& ScriptFixture::command(u32 id, const std::vector<s32>& values) {
  char name[8];
  // The remainder keeps the number at three digits, so the name fits its buffer: 3 gives "C003",
  // and so does 1003. command(3, {2}) appends "<C003 2>".
  std::snprintf(name, sizeof name, "C%03u", id % 1000);
  current() += "<" + std::string(name) + args(values) + ">";
  return *this;
}

// With {1, 2, 7} and "abc" this appends "<C033 1 2 abc 7>". With {5} it appends "<C033 5 0 abc>":
// a missing leading integer becomes 0, or the string would slide forward into an integer's place.
ScriptFixture& ScriptFixture::stringCommand(const std::vector<s32>& values, const std::string& str) {
  // The string is the third token; the integers fill the places around it.
  std::string s = "<C033";
  for (size_t i = 0; i < values.size() && i < 2; ++i) s += " " + std::to_string(values[i]);
  for (size_t i = values.size(); i < 2; ++i) s += " 0";
  s += " " + str;
  for (size_t i = 2; i < values.size(); ++i) s += " " + std::to_string(values[i]);
  current() += s + ">";
  return *this;
}

ScriptFixture& ScriptFixture::readFlag(u32 no) {
  current() += "<RDFG " + std::to_string(no) + ">";
  return *this;
}

ScriptFixture& ScriptFixture::page() {
  current() += "<PAGE>";
  return *this;
}

// The set's name carries the same leading underscore as the file name from scriptFile(). Labels
// are added in the order they were opened, the order getText() counts in.
std::string ScriptFixture::build() const {
  KxGmdBuilder b;
  b.setName("_" + mName);
  for (const auto& [name, text] : mLabels) b.add(name, text);
  return b.build();
}

std::string ScriptFixture::scriptFile(const std::string& name, const std::string& lang) {
  return "script/output/_" + name + "_" + lang + ".gmd";
}

bool ScriptFixture::writeScript(const std::string& nativeFolder, const std::string& lang) const {
  const std::string bytes = build();
  return !bytes.empty() && writeBytes(nativeFolder + "/" + scriptFile(mName, lang), bytes);
}

const char* ScriptFixture::scriptTableName(u32 type) {
  return type < sizeof kScriptTables / sizeof kScriptTables[0] ? kScriptTables[type] : nullptr;
}

bool ScriptFixture::writeScriptTable(const std::string& nativeFolder, u32 type, const std::vector<std::string>& names) {
  if (type >= sizeof kScriptTables / sizeof kScriptTables[0]) return false;
  AppParamTables::Rows rows;
  for (const std::string& n : names) rows.push_back({{"script", n}});
  return AppParamTables::writeFile(nativeFolder, kScriptTables[type], rows);
}

bool ScriptFixture::writeScenarioTable(const std::string& nativeFolder, u32 scenarioNo,
                                       const std::vector<ScenarioRow>& rows) {
  // Types 11 to 14 exist in kScriptTables but are no scenarios, so the limit is tighter than the
  // array's end.
  if (scenarioNo > 10) return false;
  AppParamTables::Rows table;
  for (const ScenarioRow& r : rows)
    table.push_back({{"script", r.script}, {"chapter", std::to_string(r.chapter)}, {"scene", std::to_string(r.scene)}});
  return AppParamTables::writeFile(nativeFolder, kScriptTables[scenarioNo], table);
}

bool ScriptFixture::writeNameTagTable(const std::string& nativeFolder, const std::vector<u32>& seTypes) {
  AppParamTables::Rows rows;
  for (u32 t : seTypes) rows.push_back({{"seType", std::to_string(t)}});
  return AppParamTables::writeFile(nativeFolder, "APP_PARAM_ID_NAMETAG", rows);
}

// Animation 1 holds the typed text and three insight objects, and instance 12 shows it under the
// window instance 7. The language changes only the insight ids; the text keeps TEXT_OBJECT_ID.
// textBox places the text inside the animation, while textAt moves the whole instance.
KxGuiBuilder ScriptFixture::playerLayout(bool japanese, f32 typingSpeed, const std::string& textClass,
                                         const std::array<f32, 4>& textBox, const std::array<f32, 2>& textAt) {
  using V = KxGuiBuilder::Value;
  KxGuiBuilder b;
  b.font(0, kFontPath);
  auto& a = b.animation(1, "script");
  a.sequence(0, "show", 1);
  a.object(1, "root", "cGUIObjRoot");
  a.object(TEXT_OBJECT_ID, "text", textClass, 0)
      .init("PosX", V::f(textBox[0]))
      .init("PosY", V::f(textBox[1]))
      .init("Size", V::v4(textBox[2], textBox[3], 0, 0))
      .init("TypingSpeed", V::f(typingSpeed))
      .init("TypingEvent", V::b(true));
  const u32 insight[3] = {japanese ? 12u : 6u, japanese ? 13u : 7u, japanese ? 11u : 5u};
  for (u32 id : insight) a.object(id, "insight" + std::to_string(id), "cGUIObjInsight", 0).init("Size", V::v4(400, 100, 0, 0));
  b.instance(7, "window", "cGUIInstNull");
  auto& script = b.instance(12, "script", "cGUIInstAnimation", 0).init("AnimationId", V::i(1)).init("SequenceId", V::i(0));
  // At {0, 0} the position parameters are left out altogether. One non-zero value is enough to
  // write both, so {0, 30} gives PosX 0 and PosY 30.
  if (textAt[0] != 0 || textAt[1] != 0) script.init("PosX", V::f(textAt[0])).init("PosY", V::f(textAt[1]));
  // The start command jumps to a sequence that never ends, so the layout's
  // clock (and with it the typing) runs from the first frame.
  b.flow(0, "start", nGUI::FLOW_JUMP, 1);
  b.flow(1, "show", nGUI::FLOW_SEQUENCE, 0);
  // endKind 2 is what keeps the sequence going; backlogLayout leaves it unset on the flows that
  // must end.
  b.flowSequence().endKind = 2;
  for (u32 id : {7u, 12u})
    b.executeTrack(id, "Execute", nGUI::VALUE_BOOL).key(0, nGUI::KEY_STEP, V::b(true)).key(1, nGUI::KEY_STEP, V::b(true));
  b.setStartFlow(0);
  return b;
}

std::string ScriptFixture::layoutFile(const std::string& lang) {
  std::string path = slashes(kLayoutPath);
  // Swaps the path's "_jpn" for the language, so "eng" ends in "sys_script_eng.gui". The constant
  // must contain "_jpn": find() would otherwise return npos and replace() would throw.
  path.replace(path.find("_jpn"), 4, "_" + lang);
  return path + ".gui";
}

bool ScriptFixture::writePlayerLayout(const std::string& nativeFolder, const std::string& lang, const KxGuiBuilder& layout) {
  const std::string bytes = layout.build();
  return !bytes.empty() && writeBytes(nativeFolder + "/" + layoutFile(lang), bytes);
}

// Animation 1 is the window with its name and plate, animation 2 the marks that both i_testimony
// and i_arrow show. A plateAt other than {0, 0} changes the object tree as well as the position:
// the name moves from the root to the plate.
KxGuiBuilder ScriptFixture::windowLayout(bool japanese, const std::array<f32, 4>& plateColor,
                                         const std::array<f32, 2>& plateSize, const std::array<f32, 2>& plateAt) {
  using V = KxGuiBuilder::Value;
  KxGuiBuilder b;
  b.font(0, kFontPath);
  auto& plate = b.animation(1, "window");
  plate.sequence(1, "PLAIN", 10).sequence(2, "WITH_TAG", 10).sequence(3, "WITH_TAG_HINT", 10);
  plate.object(100, "root", "cGUIObjRoot");
  const char* nameTag = japanese ? "m_nametag_jpn" : "m_nametag_eng";
  const bool placed = plateAt[0] != 0 || plateAt[1] != 0;
  if (!placed) plate.object(101, nameTag, "cGUIObjMessage", 0).init("Size", V::v4(200, 30, 0, 0));
  plate.object(102, "ColorAdjust", "cGUIObjColorAdjust", 0);
  // The plate itself: white unless told, so that its opacity shows in the pixels.
  auto& polygon = plate.object(103, "plate", "cGUIObjPolygon", 0)
                      .init("Size", V::v4(plateSize[0], plateSize[1], 0, 0))
                      .init("VertexColor", V::v4(plateColor[0], plateColor[1], plateColor[2], plateColor[3]));
  if (placed) {
    // The parent 2 given below is the plate's place: with the early name left out, the root is 0,
    // ColorAdjust 1 and the plate 2. The name therefore moves with the plate, and an object added
    // before the plate would call for another number.
    polygon.init("PosX", V::f(plateAt[0])).init("PosY", V::f(plateAt[1]));
    // A placed plate carries the speaker's name in its top left corner,
    // drawn after it so that the plate does not cover it.
    plate.object(101, nameTag, "cGUIObjMessage", 2)
        .init("Size", V::v4(200, 30, 0, 0))
        .init("PosX", V::f(12))
        .init("PosY", V::f(6))
        .init("Color", V::v4(250, 215, 140, 255));
  }
  auto& mark = b.animation(2, "mark");
  for (u32 s : {1u, 10012u, 1000003u, 1000005u, 1000013u}) mark.sequence(s, "s" + std::to_string(s), 10);
  mark.sequence(1000001, "EXAM_DEFAULT", 10).sequence(1000011, "EXAM_FIRST", 10).sequence(1000012, "EXAM_END", 10);
  mark.object(200, "root", "cGUIObjRoot");
  b.instance(2, "Null_window", "cGUIInstNull");
  b.instance(3, "i_window", "cGUIInstAnimation").init("AnimationId", V::i(1)).init("SequenceId", V::i(1));
  b.instance(4, "i_testimony", "cGUIInstAnimation").init("AnimationId", V::i(2)).init("SequenceId", V::i(1));
  b.instance(5, "i_arrow", "cGUIInstAnimation").init("AnimationId", V::i(2)).init("SequenceId", V::i(1));
  b.flow(0, "main", nGUI::FLOW_SEQUENCE, 0);
  b.flowSequence().endKind = 2;
  // The main command enables every instance.
  for (u32 id : {2u, 3u, 4u, 5u})
    b.executeTrack(id, "Execute", nGUI::VALUE_BOOL).key(0, nGUI::KEY_STEP, V::b(true)).key(1, nGUI::KEY_STEP, V::b(true));
  b.setStartFlow(0);
  return b;
}

// The name and the plate are separate animations, so the plate can run show or hide while the name
// stays on its single sequence. No Execute tracks are added, unlike in playerLayout and
// windowLayout.
KxGuiBuilder ScriptFixture::nameTagLayout() {
  using V = KxGuiBuilder::Value;
  KxGuiBuilder b;
  b.font(0, kFontPath);
  auto& name = b.animation(1, "name");
  name.sequence(0, "show", 1);
  name.object(10, "root", "cGUIObjRoot");
  name.object(11, "name", "cGUIObjMessage", 0).init("Size", V::v4(200, 30, 0, 0));
  auto& plate = b.animation(2, "plate");
  plate.sequence(1, "still", 1).sequence(2, "show", 5).sequence(3, "hide", 5);
  plate.object(20, "root", "cGUIObjRoot");
  b.instance(1, "nametag", "cGUIInstNull");
  b.instance(2, "name", "cGUIInstAnimation", 0).init("AnimationId", V::i(1)).init("SequenceId", V::i(0));
  b.instance(3, "plate", "cGUIInstAnimation", 0).init("AnimationId", V::i(2)).init("SequenceId", V::i(1));
  b.flow(0, "main", nGUI::FLOW_SEQUENCE, 0);
  b.flowSequence().endKind = 2;
  b.setStartFlow(0);
  return b;
}

// One animation with two sequences. The instance starts on "next"; "auto" has to be chosen by its
// id, 1000004.
KxGuiBuilder ScriptFixture::nextIconLayout() {
  using V = KxGuiBuilder::Value;
  KxGuiBuilder b;
  auto& icon = b.animation(1, "icon");
  icon.sequence(1, "next", 10).sequence(1000004, "auto", 10);
  icon.object(10, "root", "cGUIObjRoot");
  b.instance(1, "nexticon", "cGUIInstNull");
  b.instance(2, "icon", "cGUIInstAnimation", 0).init("AnimationId", V::i(1)).init("SequenceId", V::i(1));
  b.flow(0, "main", nGUI::FLOW_SEQUENCE, 0);
  b.flowSequence().endKind = 2;
  b.setStartFlow(0);
  return b;
}

// Builds three animations: the record with its text and name, a mark with nothing but a root, and
// the scroll bar. The mark animation serves four instances: the root, the list, and the new and
// old marks.
KxGuiBuilder ScriptFixture::backlogLayout(bool japanese) {
  using V = KxGuiBuilder::Value;
  KxGuiBuilder b;
  b.font(0, kFontPath);
  auto& record = b.animation(1, "serif");
  record.sequence(1, "plain", 10).sequence(1000002, "named", 10);
  record.object(1, "root", "cGUIObjRoot");
  // The record's text shows its page whole at once.
  record.object(japanese ? 15u : 18u, "text", "cGUIObjBackLog", 0)
      .init("Size", V::v4(400, 60, 0, 0))
      .init("TypingSpeed", V::f(0.0f));
  record.object(japanese ? 3u : 17u, "name", "cGUIObjMessage", 0).init("Size", V::v4(200, 30, 0, 0));
  auto& mark = b.animation(2, "mark");
  mark.sequence(1, "plain", 10);
  mark.object(1, "root", "cGUIObjRoot");
  auto& scroll = b.animation(3, "scroll");
  scroll.sequence(1, "plain", 10);
  scroll.object(1, "root", "cGUIObjRoot");
  scroll.object(7, "new", "cGUIObjNull", 0);
  scroll.object(8, "old", "cGUIObjNull", 0);
  scroll.object(9, "bar", "cGUIObjPolygon", 0);
  scroll.object(10, "hidden", "cGUIObjNull", 0);
  b.instance(7, "root", "cGUIInstAnimation").init("AnimationId", V::i(2)).init("SequenceId", V::i(1));
  // The list's place among the instances, after the root at 0, and not its id 12. An instance
  // added before the list would shift it and leave the record under the wrong parent.
  const u32 list = 1;
  b.instance(12, "list", "cGUIInstAnimation", 0).init("AnimationId", V::i(2)).init("SequenceId", V::i(1));
  b.instance(9, "serif", "cGUIInstAnimation", list).init("AnimationId", V::i(1)).init("SequenceId", V::i(1));
  b.instance(11, "serif_new", "cGUIInstAnimation", 0).init("AnimationId", V::i(2)).init("SequenceId", V::i(1));
  b.instance(13, "serif_old", "cGUIInstAnimation", 0).init("AnimationId", V::i(2)).init("SequenceId", V::i(1));
  b.instance(3, "scroll", "cGUIInstAnimation", 0).init("AnimationId", V::i(3)).init("SequenceId", V::i(1));
  // The still state loops; the openings (3 fitting, 9 scrolling) tell the
  // unit they are done through root events 8 and 4; the closings (5, 7) end.
  b.flow(1, "still", nGUI::FLOW_SEQUENCE, 0);
  b.flowSequence().endKind = 2;
  // Sequence 0 belongs to the still flow, so these take 1 to 4: flow 3 gets 1, 5 gets 2, 7 gets 3
  // and 9 gets 4. The flowSequence() calls must come in the same order for the numbers to match.
  u32 sequence = 1;
  for (u32 id : {3u, 5u, 7u, 9u}) {
    b.flow(id, "flow" + std::to_string(id), nGUI::FLOW_SEQUENCE, sequence++);
    KxGuiBuilder::FlowSequence& s = b.flowSequence();
    s.endFrame = 5;
    // Events go to the id the unit gives the root of its tree, 1, not to this layout's instance 7,
    // which is named "root" too. Flows 5 and 7 send none.
    if (id == 3 || id == 9) s.event(1, kRootInstanceId, 0, id == 3 ? "Event08" : "Event04");
  }
  // Every command enables every instance.
  for (u32 id : {7u, 12u, 9u, 11u, 13u, 3u})
    b.executeTrack(id, "Execute", nGUI::VALUE_BOOL).key(0, nGUI::KEY_STEP, V::b(true)).key(9, nGUI::KEY_STEP, V::b(true));
  // No flow here has the id 0: the start is given by place, and place 0 is the still flow with id
  // 1.
  b.setStartFlow(0);
  return b;
}

// Turns a resource path such as kBacklogPath into "UI/0_system/04_log/backlog.gui" below the
// folder. A layout that builds to no bytes fails without touching a file already there.
bool ScriptFixture::writeLayout(const std::string& nativeFolder, const std::string& path, const KxGuiBuilder& layout) {
  const std::string bytes = layout.build();
  return !bytes.empty() && writeBytes(nativeFolder + "/" + slashes(path) + ".gui", bytes);
}

std::string ScriptFixture::nameFile(const std::string& lang) { return "msg/name_" + lang + ".gmd"; }

bool ScriptFixture::writeNames(const std::string& nativeFolder, const std::vector<std::string>& names,
                               const std::string& lang) {
  KxGmdBuilder b;
  b.setName("name_" + lang);
  // Names go in without labels, so their order is what tells them apart: in the default list of
  // writeSystemFiles, Nick is 0, Judge 1 and Maya 2.
  for (const std::string& n : names) b.add(n);
  const std::string bytes = b.build();
  return !bytes.empty() && writeBytes(nativeFolder + "/" + nameFile(lang), bytes);
}

// Fixed metrics make text widths easy to work out: each glyph is 8 wide but advances 10, so "Hi"
// advances 20. Ascent 12 and descent 4 add up to the font size of 16.
KxGfdBuilder ScriptFixture::font() {
  KxGfdBuilder b;
  b.name = kFontPath;
  b.fontSize = 16;
  b.maxAscent = 12.0f;
  b.maxDescent = 4.0f;
  for (u32 c = 0x20; c < 0x7F; ++c) {
    KxGfdGlyph g;
    g.code = c;
    g.width = 8;
    g.height = 12;
    g.advanceX = 10;
    g.advanceY = 16;
    g.blank = true;
    b.glyphs.push_back(g);
  }
  b.pages = {KxGfdPage::blank(16, 16)};
  return b;
}

// Writes the .gfd first and then one .tex for each page, stopping at the first failure; files
// written up to then stay on disk.
bool ScriptFixture::writeFont(const std::string& nativeFolder) {
  const KxGfdBuilder f = font();
  const std::string bytes = f.build();
  if (bytes.empty() || !writeBytes(nativeFolder + "/" + slashes(kFontPath) + ".gfd", bytes)) return false;
  for (const auto& [path, page] : f.buildPages())
    if (!writeBytes(nativeFolder + "/" + slashes(path) + ".tex", page)) return false;
  return true;
}

KxGuiBuilder ScriptFixture::wallpaperLayout() {
  KxGuiBuilder b;
  b.animation(1, "wall").sequence(1, "still", 1).object(1, "root", "cGUIObjRoot");
  b.instance(2, "wall", "cGUIInstNull");
  b.flow(0, "main", nGUI::FLOW_SEQUENCE, 0);
  b.flowSequence().endKind = 2;
  b.setStartFlow(0);
  return b;
}

// The first failure ends the && chain and leaves the earlier files in place, so false can mean a
// half-filled folder. Steps of the form exists() || writeLayout() count a file already there as
// done, whatever it holds; the others write afresh on each call. The window and backlog paths hold
// no language, so a call for "jpn" and then one for "eng" leaves the English layouts in both.
bool ScriptFixture::writeSystemFiles(const std::string& nativeFolder, const std::string& lang,
                                     const std::vector<std::string>& names) {
  const bool japanese = lang == "jpn";
  // The name tag's path takes the language in place of its "_jpn".
  std::string nameTagPath = kNameTagPath;
  nameTagPath.replace(nameTagPath.find("_jpn"), 4, "_" + lang);
  return writeFont(nativeFolder) && writePlayerLayout(nativeFolder, lang, playerLayout(japanese)) &&
         writeLayout(nativeFolder, kWindowPath, windowLayout(japanese)) &&
         writeLayout(nativeFolder, nameTagPath, nameTagLayout()) &&
         writeLayout(nativeFolder, kNextIconPath, nextIconLayout()) &&
         writeLayout(nativeFolder, kBacklogPath, backlogLayout(japanese)) && writeNames(nativeFolder, names, lang) &&
         writeLayout(nativeFolder, PictureLayouts::kEventcutPath, PictureLayouts::eventcutLayout()) &&
         // A test that copied the bundle's caption, gauge or text-cut page keeps it.
         (std::filesystem::exists(nativeFolder + "/" + slashes(PictureLayouts::kCaptionPath) + ".gui") ||
          writeLayout(nativeFolder, PictureLayouts::kCaptionPath, PictureLayouts::captionLayout())) &&
         (std::filesystem::exists(nativeFolder + "/" + slashes(ScenarioUnitLayouts::kGaugePath) + ".gui") ||
          writeLayout(nativeFolder, ScenarioUnitLayouts::kGaugePath, ScenarioUnitLayouts::gaugeLayout())) &&
         (std::filesystem::exists(nativeFolder + "/" + slashes(ScenarioUnitLayouts::kTextcutPath) + ".gui") ||
          writeLayout(nativeFolder, ScenarioUnitLayouts::kTextcutPath, ScenarioUnitLayouts::textcutLayout())) &&
         writeLayout(nativeFolder, BigFaceBgLayout::kPath, BigFaceBgLayout::layout()) &&
         // A test that copied the bundle's choice or page-number layout keeps it.
         (std::filesystem::exists(nativeFolder + "/" + slashes(SubPanelLayouts::kChoicePath) + ".gui") ||
          writeLayout(nativeFolder, SubPanelLayouts::kChoicePath, SubPanelLayouts::choiceLayout())) &&
         (std::filesystem::exists(nativeFolder + "/" + slashes(SubPanelLayouts::kPageNoPath) + ".gui") ||
          writeLayout(nativeFolder, SubPanelLayouts::kPageNoPath, SubPanelLayouts::pageNoLayout())) &&
         // Likewise the detective menu's panels.
         (std::filesystem::exists(nativeFolder + "/" + slashes(SubPanelLayouts::kDetecPath) + ".gui") ||
          writeLayout(nativeFolder, SubPanelLayouts::kDetecPath, SubPanelLayouts::detecLayout())) &&
         (std::filesystem::exists(nativeFolder + "/" + slashes(SubPanelLayouts::kDetecMovePath) + ".gui") ||
          writeLayout(nativeFolder, SubPanelLayouts::kDetecMovePath, SubPanelLayouts::detecMoveLayout())) &&
         // And the emotion scope's panels.
         (std::filesystem::exists(nativeFolder + "/" + slashes(SubPanelLayouts::kKokoroPanelPath) + ".gui") ||
          writeLayout(nativeFolder, SubPanelLayouts::kKokoroPanelPath, SubPanelLayouts::kokoroPanelLayout())) &&
         writeLayout(nativeFolder, CourtDemoFiles::bubblePath(lang), CourtDemoFiles::bubbleLayout()) &&
         writeLayout(nativeFolder, CourtDemoFiles::kBannerPath, CourtDemoFiles::bannerLayout()) &&
         // A test that copied the bundle's wallpaper keeps it.
         (std::filesystem::exists(nativeFolder + "/" + slashes(kWallpaperPath) + ".gui") ||
          writeLayout(nativeFolder, kWallpaperPath, wallpaperLayout()));
}
