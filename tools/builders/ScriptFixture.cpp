#include "tools/builders/ScriptFixture.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "engine/gui/nGUITrack.h"
#include "engine/gui/rGUI.h"
#include "tools/builders/AppParamTables.h"
#include "tools/builders/KxGmdBuilder.h"

namespace {

const char* const kScriptTables[] = {
    "APP_PARAM_ID_SCRIPT_00",      "APP_PARAM_ID_SCRIPT_01",        "APP_PARAM_ID_SCRIPT_02",
    "APP_PARAM_ID_SCRIPT_03",      "APP_PARAM_ID_SCRIPT_04",        "APP_PARAM_ID_SCRIPT_05_DLC0",
    "APP_PARAM_ID_SCRIPT_06_DLC1", "APP_PARAM_ID_SCRIPT_07_SAMPLE", "APP_PARAM_ID_SCRIPT_08_TRIAL",
    "APP_PARAM_ID_SCRIPT_09",      "APP_PARAM_ID_SCRIPT_10",        "APP_PARAM_ID_SCRIPT_CHR",
    "APP_PARAM_ID_SCRIPT_BG",      "APP_PARAM_ID_SCRIPT_SYS",       "APP_PARAM_ID_SCRIPT_MACRO"};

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

std::string args(const std::vector<s32>& values) {
  std::string s;
  for (s32 v : values) s += " " + std::to_string(v);
  return s;
}

}  // namespace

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
  std::snprintf(name, sizeof name, "C%03u", id % 1000);
  current() += "<" + std::string(name) + args(values) + ">";
  return *this;
}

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

bool ScriptFixture::writeScriptTable(const std::string& nativeFolder, u32 type, const std::vector<std::string>& names) {
  if (type >= sizeof kScriptTables / sizeof kScriptTables[0]) return false;
  AppParamTables::Rows rows;
  for (const std::string& n : names) rows.push_back({{"script", n}});
  return AppParamTables::writeFile(nativeFolder, kScriptTables[type], rows);
}

bool ScriptFixture::writeNameTagTable(const std::string& nativeFolder, const std::vector<u32>& seTypes) {
  AppParamTables::Rows rows;
  for (u32 t : seTypes) rows.push_back({{"seType", std::to_string(t)}});
  return AppParamTables::writeFile(nativeFolder, "APP_PARAM_ID_NAMETAG", rows);
}

KxGuiBuilder ScriptFixture::playerLayout(bool japanese, f32 typingSpeed, const std::string& textClass) {
  using V = KxGuiBuilder::Value;
  KxGuiBuilder b;
  b.font(0, kFontPath);
  auto& a = b.animation(1, "script");
  a.sequence(0, "show", 1);
  a.object(1, "root", "cGUIObjRoot");
  a.object(TEXT_OBJECT_ID, "text", textClass, 0)
      .init("PosX", V::f(20))
      .init("PosY", V::f(20))
      .init("Size", V::v4(400, 100, 0, 0))
      .init("TypingSpeed", V::f(typingSpeed))
      .init("TypingEvent", V::b(true));
  const u32 insight[3] = {japanese ? 12u : 6u, japanese ? 13u : 7u, japanese ? 11u : 5u};
  for (u32 id : insight) a.object(id, "insight" + std::to_string(id), "cGUIObjText", 0).init("Size", V::v4(400, 100, 0, 0));
  b.instance(7, "window", "cGUIInstNull");
  b.instance(12, "script", "cGUIInstAnimation", 0).init("AnimationId", V::i(1)).init("SequenceId", V::i(0));
  // The start command jumps to a sequence that never ends, so the layout's
  // clock (and with it the typing) runs from the first frame.
  b.flow(0, "start", nGUI::FLOW_JUMP, 1);
  b.flow(1, "show", nGUI::FLOW_SEQUENCE, 0);
  b.flowSequence().endKind = 2;
  for (u32 id : {7u, 12u})
    b.executeTrack(id, "Execute", nGUI::VALUE_BOOL).key(0, nGUI::KEY_STEP, V::b(true)).key(1, nGUI::KEY_STEP, V::b(true));
  b.setStartFlow(0);
  return b;
}

std::string ScriptFixture::layoutFile(const std::string& lang) {
  std::string path = slashes(kLayoutPath);
  path.replace(path.find("_jpn"), 4, "_" + lang);
  return path + ".gui";
}

bool ScriptFixture::writePlayerLayout(const std::string& nativeFolder, const std::string& lang, const KxGuiBuilder& layout) {
  const std::string bytes = layout.build();
  return !bytes.empty() && writeBytes(nativeFolder + "/" + layoutFile(lang), bytes);
}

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

bool ScriptFixture::writeFont(const std::string& nativeFolder) {
  const KxGfdBuilder f = font();
  const std::string bytes = f.build();
  if (bytes.empty() || !writeBytes(nativeFolder + "/" + slashes(kFontPath) + ".gfd", bytes)) return false;
  for (const auto& [path, page] : f.buildPages())
    if (!writeBytes(nativeFolder + "/" + slashes(path) + ".tex", page)) return false;
  return true;
}
