// The game's GUI system: its settings and fonts, and the tag hook that turns
// the tags of a text into command records by the class of the text's unit,
// through the message objects that really run the analyzer.
#include "game/framework/sAppGUI.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine/core/KxMemoryRoot.h"
#include "engine/core/KxStream.h"
#include "engine/core/sResource.h"
#include "engine/gui/cGUIObjMessage.h"
#include "engine/gui/rGUIMessage.h"
#include "game/framework/cGUIObjSysMsg.h"
#include "game/framework/cInfoTagElement.h"
#include "game/framework/sAppUnit.h"
#include "game/menu/uIOSTitleGUI.h"
#include "game/menu/uSysMsgGUI.h"
#include "game/script/cScriptCommand.h"
#include "game/script/uBackLogGUI.h"
#include "game/script/uPreSetScript.h"
#include "game/script/uScriptPlayer.h"
#include "tests/engine/framework/MainSystemFixture.h"
#include "tests/support/KxTestGUIFont.h"
#include "tools/builders/KxGmdBuilder.h"

// A player of the game's own kind, as scenario code derives them.
class uTestScriptPlayer : public uScriptPlayer {
  KX_DECLARE_DTI(uTestScriptPlayer)
};
KX_DEFINE_DTI(uTestScriptPlayer, uScriptPlayer, 0);

// A preset script that keeps the commands it is handed.
class uRecordingPreset : public uPreSetScript {
  KX_DECLARE_DTI(uRecordingPreset)
 public:
  void runCommand(const cScriptCommand& command) override { commands.push_back(command); }
  std::vector<cScriptCommand> commands;
};
KX_DEFINE_DTI(uRecordingPreset, uPreSetScript, 0);

// A system message window that keeps the sequences it is asked to play.
class uRecordingSysMsg : public uSysMsgGUI {
  KX_DECLARE_DTI(uRecordingSysMsg)
 public:
  void playProgressSequence(s32 id) override { sequences.push_back(id); }
  std::vector<s32> sequences;
};
KX_DEFINE_DTI(uRecordingSysMsg, uSysMsgGUI, 0);

namespace {

using Args = std::vector<u32>;

struct Record {
  s32 id;
  Args args;
  std::string str;
};

std::vector<Record> recordsOf(const nGUI::MessageElement* chain) {
  std::vector<Record> out;
  for (const nGUI::MessageElement* e = chain; e; e = e->next) {
    if (e->getKind() != nGUI::ELEMENT_USER) continue;
    const auto* r = static_cast<const cScriptCommand*>(e->payload.user.userData);
    out.push_back({r->id, Args(r->arg, r->arg + cScriptCommand::ARG_NUM), r->str});
  }
  return out;
}

std::vector<std::string> infoTagsOf(const nGUI::MessageElement* chain) {
  std::vector<std::string> out;
  for (const nGUI::MessageElement* e = chain; e; e = e->next) {
    if (e->getKind() != nGUI::ELEMENT_USER) continue;
    const auto* t = static_cast<const cInfoTagElement*>(e->payload.user.userData);
    char name[5] = {};
    std::memcpy(name, &t->tag, 4);
    out.push_back(std::string(name) + ":" + t->text);
  }
  return out;
}

std::string shownOf(const nGUI::MessageElement* chain) {
  std::string s;
  for (const nGUI::MessageElement* e = chain; e; e = e->next)
    if (e->getKind() == nGUI::ELEMENT_CHAR && e->payload.glyph.glyph) s += char(e->payload.glyph.glyph->mCode);
  return s;
}

u64 messageUsed() { return kxGetCategoryAllocator(KX_CATEGORY_MESSAGE)->getUsedSize(); }

class AppGUITagTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gui = new sAppGUI();
    gui->setFont(&font, 0);
    mUsedBefore = messageUsed();
  }
  void TearDown() override {
    text.clearMessage();
    EXPECT_EQ(gui->getUseTempMTagCount(), 0u) << "every element back in the pool";
    EXPECT_EQ(messageUsed(), mUsedBefore) << "every tag element freed";
    gui->setFont(nullptr, 0);
    delete gui;
  }
  // The text as a message object of `unit` sees it.
  const nGUI::MessageElement* set(uGUI* unit, const std::string& s) {
    text.setOwner(unit);
    text.setMessage(s.c_str(), u32(s.size()));
    return text.getChain();
  }

  kxtest::TestFont font;
  sAppGUI* gui = nullptr;
  cGUIObjMessage text;
  u64 mUsedBefore = 0;
};

}  // namespace

TEST(sAppGUISettings, GameBuffersAndTheSystemFontSwitch) {
  sAppGUI gui;
  EXPECT_EQ(gui.getSetup().bufferCount, 2u);
  EXPECT_EQ(gui.getTempMTagBufferCount(), 4096u);
  EXPECT_EQ(gui.getSetup().vertexBufferSize, 131072u);
  EXPECT_EQ(gui.getSetup().indexBufferSize, 16384u);
  EXPECT_TRUE(gui.isUseSystemFont());
  EXPECT_EQ(sAppGUI::get(), &gui);
}

TEST_F(AppGUITagTest, ScriptCommandRecords) {
  uTestScriptPlayer player;
  const std::string s40(40, 'n');
  const std::string zeros40 = std::string(31, '0') + "123456789";  // only its first 31 are read
  struct Case {
    const char* tag;
    std::string argument;
    s32 id;
    Args args;
    std::string str;
  } cases[] = {
      {"P023", "", 23, {0, 0, 0, 0, 0, 0, 0, 0}, ""},
      {"X5", "", 5, {0, 0, 0, 0, 0, 0, 0, 0}, ""},
      {"X00A", "9", 0, {9, 0, 0, 0, 0, 0, 0, 0}, ""},
      {"QABC", "", 0, {0, 0, 0, 0, 0, 0, 0, 0}, ""},
      {"RDFG", "12", 801, {12, 0, 0, 0, 0, 0, 0, 0}, ""},
      {"MCRS", "", 802, {0, 0, 0, 0, 0, 0, 0, 0}, ""},
      {"MCRE", "", 803, {0, 0, 0, 0, 0, 0, 0, 0}, ""},
      {"P041", "3  7", 41, {3, 0, 7, 0, 0, 0, 0, 0}, ""},
      {"P100", "-1 +2 -2147483648 12x 1 2 3 4 5 6", 100,
       {0xFFFFFFFFu, 2, 0x80000000u, 12, 1, 2, 3, 4}, ""},
      {"P033", "1 2 name 4", 33, {1, 2, 0, 4, 0, 0, 0, 0}, "name"},
      {"P033", "1 2 " + s40 + " 4", 33, {1, 2, 0, 4, 0, 0, 0, 0}, std::string(31, 'n')},
      {"P010", zeros40 + " 5", 10, {0, 5, 0, 0, 0, 0, 0, 0}, ""},
  };
  for (const Case& c : cases) {
    const std::string line = "a<" + std::string(c.tag) + (c.argument.empty() ? "" : " " + c.argument) + ">b";
    const std::vector<Record> got = recordsOf(set(&player, line));
    ASSERT_EQ(got.size(), 1u) << line;
    EXPECT_EQ(got[0].id, c.id) << line;
    EXPECT_EQ(got[0].args, c.args) << line;
    EXPECT_EQ(got[0].str, c.str) << line;
  }
}

TEST_F(AppGUITagTest, BacklogKeepsOnlyColoursAndTheSpeaker) {
  uBackLogGUI backlog;
  const std::vector<Record> got =
      recordsOf(set(&backlog, "<P004><P005 1><P007 2><P019><P020><P033 1 2 x><P041 3  7><RDFG 1><MCRS><MCRE>"));
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[0].id, 5);
  EXPECT_EQ(got[1].id, 7);
  EXPECT_EQ(got[1].args[0], 2u);
  EXPECT_EQ(got[2].id, 19);
  EXPECT_EQ(got[3].id, 41);
  EXPECT_EQ(got[3].args, (Args{3, 0, 7, 0, 0, 0, 0, 0}));
}

TEST_F(AppGUITagTest, PresetCommandsRunWhileTheTextIsAnalysed) {
  uRecordingPreset preset;
  const nGUI::MessageElement* chain = set(&preset, "<P750 1 2 3><P754 0 5><RDFG 9>");
  EXPECT_TRUE(recordsOf(chain).empty()) << "a preset text keeps no records";
  ASSERT_EQ(preset.commands.size(), 3u);
  EXPECT_EQ(preset.commands[0].id, 750);
  EXPECT_EQ(Args(preset.commands[0].arg, preset.commands[0].arg + 3), (Args{1, 2, 3}));
  EXPECT_EQ(preset.commands[1].id, 754);
  EXPECT_EQ(preset.commands[1].arg[1], 5u);
  EXPECT_EQ(preset.commands[2].id, 0) << "the special names carry no preset command";
  EXPECT_EQ(preset.commands[2].arg[0], 9u);
}

TEST_F(AppGUITagTest, OtherOwnersGetNoElement) {
  uAppGUI other;
  EXPECT_EQ(shownOf(set(&other, "a<P007 1>b")), "ab");
  EXPECT_TRUE(recordsOf(text.getChain()).empty());
  EXPECT_TRUE(recordsOf(set(nullptr, "a<P007 1>b")).empty());
}

TEST_F(AppGUITagTest, InfoTagsKeepThirtyCharacters) {
  uSysMsgGUI window;
  const std::string long40(40, 'z');
  EXPECT_EQ(infoTagsOf(set(&window, "<CLS><CHOI 1 2 3><XYZ " + long40 + ">")),
            (std::vector<std::string>{"CLS:", "CHOI:1 2 3", "XYZ:" + std::string(30, 'z')}));
}

TEST_F(AppGUITagTest, RecordsAreFreedWhenTheirTextIsReplaced) {
  uTestScriptPlayer player;
  for (int i = 0; i < 1000; ++i) set(&player, "x<P001 " + std::to_string(i) + "><P033 1 2 s><RDFG>");
  EXPECT_EQ(recordsOf(text.getChain()).size(), 3u);
  text.clearMessage();
  EXPECT_EQ(messageUsed(), mUsedBefore);
}

TEST_F(AppGUITagTest, ScriptLabelFromAMessageFile) {
  const std::string script =
      "<P041 2><P007>Hello<P100 1 -2>, <P033 4 5 face 6>there.<RDFG 3><PAGE>\n<P041 0  1>Bye<P008 1><MCRE>";
  const std::string file = KxGmdBuilder().setName("sce00").add("intro", "unused").add("talk", script).build();
  ASSERT_FALSE(file.empty());
  rGUIMessage messages;
  KxMemoryStream stream(const_cast<char*>(file.data()), u32(file.size()), KxMemoryStream::READABLE);
  ASSERT_TRUE(messages.load(&stream));
  const char* label = messages.getMessage(messages.getIndex("talk"));
  ASSERT_STREQ(label, script.c_str());

  uTestScriptPlayer player;
  const std::vector<Record> all = recordsOf(set(&player, label));
  std::vector<s32> ids;
  for (const Record& r : all) ids.push_back(r.id);
  EXPECT_EQ(ids, (std::vector<s32>{41, 7, 100, 33, 801, 41, 8, 803})) << "in text order";
  EXPECT_EQ(all[2].args, (Args{1, 0xFFFFFFFEu, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(all[3].str, "face");
  EXPECT_EQ(all[3].args[3], 6u);
  EXPECT_EQ(all[5].args, (Args{0, 0, 1, 0, 0, 0, 0, 0}));

  uBackLogGUI backlog;
  const std::vector<Record> kept = recordsOf(set(&backlog, label));
  ids.clear();
  for (const Record& r : kept) ids.push_back(r.id);
  EXPECT_EQ(ids, (std::vector<s32>{41, 7, 41, 8}));
}

TEST(cScriptCommandReaders, StayInsideTheirBufferAndRecord) {
  // A full argument buffer without a NUL, and a string token running to its end.
  std::vector<char> buffer(cScriptCommand::ARGUMENT_SIZE, '7');
  buffer[1] = ' ';
  buffer[3] = ' ';
  struct Guarded {
    u8 before[16];
    cScriptCommand record;
    u8 after[16];
  } g;
  std::memset(&g, 0xA5, sizeof g);
  parseScriptCommandArgStr(buffer.data(), &g.record);
  EXPECT_EQ(g.record.arg[0], 7u);
  EXPECT_EQ(g.record.arg[1], 7u);
  EXPECT_EQ(g.record.arg[2], 0xA5A5A5A5u) << "left as it was";
  EXPECT_EQ(std::string(g.record.str), std::string(31, '7'));
  parseScriptCommandArg(buffer.data(), &g.record);
  u32 first31 = 0;  // a long token is read from its first 31 characters, wrapping
  for (int i = 0; i < 31; ++i) first31 = first31 * 10u + 7u;
  EXPECT_EQ(g.record.arg[2], first31);
  for (u8 b : g.before) EXPECT_EQ(b, 0xA5);
  for (u8 b : g.after) EXPECT_EQ(b, 0xA5);
}

namespace {

// The title GUI lives in the unit hub, which needs the main system.
class AppGUIInfoTextTest : public MainSystemTest {
 protected:
  void SetUp() override {
    MainSystemTest::SetUp();
    units = new sAppUnit;
    gui = new sAppGUI();
    gui->setFont(&font, 0);
  }
  void TearDown() override {
    // The tests' windows are gone: the text reports its last change to no one.
    text.setOwner(static_cast<uGUI*>(nullptr));
    text.setOwner(static_cast<uSysMsgGUI*>(nullptr));
    text.clearMessage();
    EXPECT_EQ(gui->getUseTempMTagCount(), 0u);
    gui->setFont(nullptr, 0);
    delete gui;
    delete units;
    MainSystemTest::TearDown();
  }
  kxtest::TestFont font;
  sAppUnit* units = nullptr;
  sAppGUI* gui = nullptr;
  cGUIObjSysMsg text;
};

}  // namespace

TEST_F(AppGUIInfoTextTest, StoryPositionTagsInsertTheTitleText) {
  uSysMsgGUI window;
  text.setOwner(static_cast<uGUI*>(&window));
  const std::string line = "a<SCE><DAY 1>b<CHAP>";
  text.setMessage(line.c_str(), u32(line.size()));
  EXPECT_EQ(shownOf(text.getChain()), "ab") << "no title GUI: nothing inserted";
  EXPECT_EQ(infoTagsOf(text.getChain()), (std::vector<std::string>{"SCE:", "DAY:1", "CHAP:"}));

  units->createIOSTitleGUI();
  cUnitRef<uIOSTitleGUI> title = units->getIOSTitleGUI();
  ASSERT_NE(title.get(), nullptr);
  // Before its set-up the menu has no message files: every tag text is empty.
  text.setMessage(line.c_str(), u32(line.size()));
  EXPECT_EQ(shownOf(text.getChain()), "ab");
  EXPECT_EQ(infoTagsOf(text.getChain())[0], "SCE:");
}

TEST_F(AppGUIInfoTextTest, TypedInfoTagsReachTheWindow) {
  uRecordingSysMsg window;
  text.setOwner(static_cast<uGUI*>(&window));
  text.setOwner(&window);
  text.setVisible(true);
  const std::string line = "a<CLS>b<CHOI 4 -5 6><PRGD>c<PRGI><PRGS><PRGX>";
  text.setMessage(line.c_str(), u32(line.size()));
  EXPECT_FALSE(window.getFlags() & uSysMsgGUI::FLAG_CLOSE_AFTER) << "nothing before the typing reaches it";
  for (int i = 0; i < 100; ++i) text.update(1.0f);
  EXPECT_TRUE(window.getFlags() & uSysMsgGUI::FLAG_CLOSE_AFTER);
  EXPECT_EQ(window.getChoiceType(), 4);
  EXPECT_EQ(window.getFocusIndex(), -5);
  EXPECT_EQ(window.getCancelIndex(), uSysMsgGUI::CANCEL_NONE) << "6 is no button";
  EXPECT_EQ(window.sequences, (std::vector<s32>{1000010, 1, 1000009}));
}

namespace {

// A resource manager that hands out the test's fonts by path and remembers
// every request.
class FontShelf : public sResource {
 public:
  cResource* requestResource(const KxDTI* type, const char* path, u32 flags) override {
    asked.push_back(std::string(path) + (flags & REQUEST_NOW ? "" : " (later)"));
    auto it = fonts.find(path);
    if (type != &rGUIFont::DTI || it == fonts.end()) return nullptr;
    addRefResource(it->second);
    return it->second;
  }
  std::map<std::string, rGUIFont*> fonts;
  std::vector<std::string> asked;
};

const std::string kFontDir = "UI\\0_system\\00_font\\";

}  // namespace

TEST(sAppGUIFonts, SystemFontsByLanguage) {
  FontShelf shelf;
  kxtest::TestFont f[8];
  const char* names[] = {"font00_jpn", "font01_jpn", "font02_jpn", "font03_jpn",
                         "spirit_jpn", "font00_eng", "font03_eng", "spirit_eng"};
  for (int i = 0; i < 8; ++i) shelf.fonts[kFontDir + names[i]] = &f[i];
  kxtest::TestFont screenFont;
  {
    sAppGUI gui;
    gui.setFont(&screenFont, 5);  // a screen's own font goes with the others
    gui.loadSystemFont();
    rGUIFont* japanese[] = {&f[0], &f[1], &f[2], &f[3], nullptr, nullptr, &f[4], nullptr};
    for (u32 n = 0; n < 8; ++n) EXPECT_EQ(gui.getFontSlot(n), japanese[n]) << n;
    EXPECT_EQ(gui.getRubyFont(), &f[0]);
    EXPECT_EQ(gui.getRubyLineSpace(), -8);
    EXPECT_EQ(gui.getRubyRatio(), 0.5f);
    EXPECT_EQ(screenFont.getRefCount(), 1);
    EXPECT_EQ(f[1].getRefCount(), 2) << "the slot's reference only";

    gui.setRubyLineSpace(3);
    gui.setRubyRatio(0.75f);
    gui.setLanguageIdForProperty(1, 0);
    shelf.asked.clear();
    gui.loadSystemFont();
    rGUIFont* english[] = {&f[5], &f[5], &f[5], &f[6], nullptr, nullptr, &f[7], nullptr};
    for (u32 n = 0; n < 8; ++n) EXPECT_EQ(gui.getFontSlot(n), english[n]) << n;
    EXPECT_EQ(gui.getRubyLineSpace(), 3) << "ruby settings left alone";
    EXPECT_EQ(gui.getRubyRatio(), 0.75f);
    EXPECT_EQ(shelf.asked.size(), 5u);
    for (const std::string& a : shelf.asked) EXPECT_EQ(a.find("(later)"), std::string::npos) << a;

    gui.loadFont(7, "UI\\missing");
    EXPECT_EQ(gui.getFontSlot(7), nullptr) << "a font that cannot be loaded leaves the slot empty";
    gui.loadFont(5, (kFontDir + "font00_jpn").c_str());
    EXPECT_EQ(gui.getFontSlot(5), &f[0]);
    gui.clearFont(5);
    EXPECT_EQ(gui.getFontSlot(5), nullptr);
  }
  for (int i = 0; i < 8; ++i) EXPECT_EQ(f[i].getRefCount(), 1) << names[i];
}
