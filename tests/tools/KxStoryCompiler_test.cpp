// The story compiler: a source with every tag read back through the engine's
// message reader and command-argument reader keeps each page's text and
// commands; wrong sources and story lists are refused with file and line.
#include "tools/story/KxStoryCompiler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/KxStream.h"
#include "engine/gui/cGUIMessageAnalyzer.h"
#include "engine/gui/rGUIMessage.h"
#include "game/script/cScriptCommand.h"
#include "tests/support/KxAppScope.h"

namespace {

// Compiles story sources to message bytes, loads them with rGUIMessage and takes each message
// apart again with pagesOf, which yields Page and Command values to compare with hand-written
// expectations. Command ids and arguments come from the engine's own functions, so the compiler
// and the engine have to agree on the format. twoScenes supplies the story list that scene jumps
// and name tags are checked against. The remaining tests feed wrong sources and lists and compare
// the whole error text, file and line included.
struct Command {
  s32 id;
  std::vector<s32> args;
  // EXPECT_EQ on vectors of pages needs this: the vector compares Pages, and the defaulted
  // comparison of Page compares Commands in turn.
  bool operator==(const Command&) const = default;
};
struct Page {
  std::string text;
  std::vector<Command> commands;
  bool operator==(const Page&) const = default;
};

// Lets the test framework print a page when a comparison fails, for example "Last." <604 2> <23>,
// instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const Page& p) {
  os << "\"" << p.text << "\"";
  for (const Command& c : p.commands) {
    os << " <" << c.id;
    for (s32 a : c.args) os << " " << a;
    os << ">";
  }
  return os;
}

// A message text as the script player meets it: characters, and tags whose
// four-character name gives the command id and whose arguments are read by
// the engine's own reader. "<PAGE>" ends a page, and the typed window
// swallows the first line break after it, wherever it stands.
std::vector<Page> pagesOf(const std::string& text) {
  // Starts with one open page, since text before the first PAGE belongs to a page too. Commands
  // after the last PAGE form a final page with empty text, and a message that ends in PAGE gives
  // an empty last page.
  std::vector<Page> pages(1);
  bool swallow = false;
  for (size_t i = 0; i < text.size();) {
    if (text[i] != '<') {
      // The flag outlasts tags and characters until a line break comes, so one break is dropped
      // for a PAGE even when commands stand between them. Later breaks are kept as text.
      if (text[i] == '\n' && swallow)
        swallow = false;
      else
        pages.back().text += text[i];
      ++i;
      continue;
    }
    const size_t end = text.find('>', i);
    // A malformed message gives no pages at all. That differs from any expectation here, which has
    // at least one page, so the comparison fails.
    if (end == std::string::npos) return {};
    const std::string inside = text.substr(i + 1, end - i - 1);
    i = end + 1;
    const std::string name = inside.substr(0, inside.find(' '));
    // Has to come before the command path: PAGE has four characters as well and would pass the
    // length check below.
    if (name == "PAGE") {
      pages.emplace_back();
      swallow = true;
      continue;
    }
    if (name.size() != 4) return {};
    cScriptCommand record = {};
    // string::copy writes no terminator. The buffer is zeroed and one byte is held back, so the
    // argument text ends in a zero even when it is cut to fit.
    char argument[cScriptCommand::ARGUMENT_SIZE] = {};
    const size_t space = inside.find(' ');
    if (space != std::string::npos) inside.copy(argument, sizeof argument - 1, space + 1);
    parseScriptCommandArg(argument, &record);
    Command c{cScriptCommand::getId(cGUIMessageAnalyzer::tagCode(name.c_str())), {}};
    // The tokens are used only for their number; the values come from the engine's reader. In
    // "ABCD 1 0" the first blank is at 4 and the next at 6, which gives "1", then "0", and the
    // missing third blank ends the loop. Without this count it would be unclear how many places of
    // record.arg the tag really filled.
    const std::vector<std::string> tokens = [&] {
      std::vector<std::string> t;
      for (size_t p = space; p != std::string::npos && p < inside.size();) {
        const size_t q = inside.find(' ', p + 1);
        t.push_back(inside.substr(p + 1, q == std::string::npos ? std::string::npos : q - p - 1));
        p = q;
      }
      return t;
    }();
    for (size_t a = 0; a < tokens.size(); ++a) c.args.push_back(s32(record.arg[a]));
    pages.back().commands.push_back(c);
  }
  return pages;
}

// Scenario 0 has scenes 0 and 1, so <scene 0 1> is accepted while <scene 0 2> and <scene 1 0> are
// refused. Two names make 0 and 1 the valid name tags. Changing either list changes error texts
// expected below.
KxStoryList twoScenes() {
  KxStoryList list;
  list.scenes = {{0, 0, 0, "sce00", 1}, {0, 1, 10, "sce01", 2}};
  list.names = {"Sam", "Kate"};
  return list;
}

}  // namespace

TEST(KxStoryCompiler, EveryPageKeepsItsTextAndCommandsThroughTheMessageReader) {
  kxtest::AppScope app;  // the message writer and reader need the engine's memory
  // Besides the tags, this covers layout that must not reach the text: a comment, a blank line
  // after a label and lines that hold tags alone. Labels are used before they are defined, as with
  // "other".
  const std::string source =
      "# a comment\n"
      "label start\n"
      "<fade in 2><speaker 1 0>First line,\n"
      "second line.<page>\n"
      "<speaker 2 1><colour blue>(Thinking.)<colour white> <wait 30>Then <speed 4>on.<page>\n"
      "<speaker 1 0>A page after a page,\n"
      "<colour red>on two lines.<page>\n"
      "<set 1 10><unset 0 3>\n"
      "<if 1 10 on other><if 2 7 off start>\n"
      "Which?\n"
      "1: one  2: other<choice start other>\n"
      "label other\n"
      "\n"
      "<music 2>Last.<page><fade out 3><music stop><close><scene 0 1>\n"
      "label last\n"
      "<chapterend 2><goto other><end>\n";
  KxStoryScript script;
  std::string error;
  ASSERT_TRUE(KxStoryCompiler().compile("sce00.txt", source, twoScenes(), "sce00", &script, &error)) << error;
  const std::string bytes = script.build();
  ASSERT_FALSE(bytes.empty());
  rGUIMessage m;
  // The stream takes a mutable pointer, so it is given a copy and bytes stays as built.
  std::string copy = bytes;
  KxMemoryStream stream(copy.data(), u32(copy.size()), KxMemoryStream::READABLE);
  ASSERT_TRUE(m.load(&stream));
  EXPECT_STREQ(m.getName(), "_sce00");
  ASSERT_EQ(m.getMessageNum(), 3u);
  EXPECT_EQ(m.getIndex("start"), 0);
  EXPECT_EQ(m.getIndex("other"), 1);
  EXPECT_EQ(m.getIndex("last"), 2);

  // Labels become indices in order of appearance: start 0, other 1, last 2. So <if 1 10 on other>
  // gives 30 with 1 10 1 1, the flag's two numbers, 1 for "on" and label 1. <choice start other>
  // opens with 221, gives 222 once per answer with the answer's index and its label, and closes
  // with 223. <fade in 2> is followed by 71, but <fade out 3> by 3 with 45, the command that
  // <wait> also gives.
  const std::vector<std::vector<Page>> expected = {
      {{"First line,\nsecond line.", {{70, {0, 2, 0}}, {71, {}}, {41, {1, 0}}, {23, {}}}},
       {"(Thinking.) Then on.", {{41, {2, 1}}, {7, {}}, {5, {}}, {3, {30}}, {25, {4}}, {23, {}}}},
       {"A page after a page,\non two lines.", {{41, {1, 0}}, {10, {}}, {23, {}}}},
       // The answers stand on a line of their own below the question.
       {"Which?\n1: one  2: other",
        {{28, {1, 10}},
         {29, {0, 3}},
         {30, {1, 10, 1, 1}},
         {30, {2, 7, 0, 0}},
         {221, {}},
         {222, {0, 0}},
         {222, {1, 1}},
         {223, {}}}}},
      {{"Last.", {{604, {2}}, {23, {}}}}, {"", {{70, {1, 3, 0}}, {3, {45}}, {605, {}}, {63, {}}, {31, {0, 1}}}}},
      {{"", {{397, {2}}, {4, {1}}, {1, {}}}}},
  };
  for (u32 label = 0; label < expected.size(); ++label) {
    SCOPED_TRACE(label);
    EXPECT_EQ(pagesOf(m.getMessage(s32(label))), expected[label]);
  }
}

TEST(KxStoryCompiler, WrongSourcesAreRefusedWithFileAndLine) {
  const struct {
    const char* source;
    const char* error;
  } cases[] = {
      {"label a\n<shout>Hi<page>\n", "s.txt:2: unknown tag <shout>"},
      {"label a\n<speaker 1>Hi<page>\n", "s.txt:2: <speaker> takes 2 arguments, not 1: <speaker <character> <name tag>>"},
      {"label a\nHi<page 1>\n", "s.txt:2: <page> takes 0 arguments, not 1: <page>"},
      {"label a\n<speaker 1 2>Hi<page>\n", "s.txt:2: the name tag is a number from 0 to 1, not \"2\""},
      {"label a\n<wait x>Hi<page>\n", "s.txt:2: the wait is a number from 0 to 3600, not \"x\""},
      {"label a\n<colour pink>Hi<page>\n",
       "s.txt:2: \"pink\" is not a colour (white orange blue green yellow red cyan grey)"},
      {"label a\n<if 1 2 maybe a>\n", "s.txt:2: the wanted state is \"on\" or \"off\", not \"maybe\""},
      {"label a\n<fade up 2>\n", "s.txt:2: a fade is \"in\" or \"out\", not \"up\""},
      {"label a\n<fade in 9>\n", "s.txt:2: the fade time is a number from 0 to 8, not \"9\""},
      {"label a\n<music 203>\n", "s.txt:2: the music row is a number from 0 to 202, not \"203\""},
      {"label a\n<music loud>\n", "s.txt:2: the music row is a number from 0 to 202, not \"loud\""},
      {"label a\n<chapterend 4>\n", "s.txt:2: the chapter end's kind is a number from 0 to 3, not \"4\""},
      {"label a\nHi<page>\n\n<goto nowhere>\nlabel b\n<end>\n", "s.txt:4: the label \"nowhere\" is used but not defined"},
      {"label a\n<choice a gone>\n", "s.txt:2: the label \"gone\" is used but not defined"},
      {"label a\n<scene 0 2>\n", "s.txt:2: no script for scenario 0 scene 2 in the story list"},
      {"label a\n<scene 1 0>\n", "s.txt:2: no script for scenario 1 scene 0 in the story list"},
      {"label a\n<scene 11 0>\n", "s.txt:2: the scenario is a number from 0 to 10, not \"11\""},
      {"Hi<page>\n", "s.txt:1: text before the first label"},
      {"label a\n<end>\nlabel a\n<end>\n", "s.txt:3: the label \"a\" twice"},
      {"label\n", "s.txt:1: a label line is \"label <name>\" (letters, digits, '_')"},
      {"label a\nHi<page\n", "s.txt:2: a tag without its '>'"},
      {"label a\nHi>\n", "s.txt:2: a '>' outside a tag"},
      {"label a\n<>\n", "s.txt:2: an empty tag"},
      {"label a\nHi there\nlabel b\n<end>\n", "s.txt:3: the label \"a\" ends inside a page"},
      {"label a\nHi there\n", "s.txt:2: the label \"a\" ends inside a page"},
      {"label a\nCaf\xc3\xa9<page>\n", "s.txt:2: the font has no glyph for '\xc3\xa9' (U+00E9)"},
      {"label a\nHi\xc3<page>\n", "s.txt:2: a broken UTF-8 character"},
      {"# nothing\n", "s.txt:1: a script without a label"},
      {"label a\nHi<page>\n",
       "s.txt:1: the label \"a\" falls off its end: end it with <goto>, <choice>, <scene>, <end>, <examine> or "
       "<gameover>"},
      {"label a\n<goto b>\nlabel b\nHi<page><if 0 1 on a>\n",
       "s.txt:3: the label \"b\" falls off its end: end it with <goto>, <choice>, <scene>, <end>, <examine> or "
       "<gameover>"},
  };
  // The font of these sources draws the ASCII letters and punctuation only.
  std::set<u32> glyphs;
  // Runs from the blank, 0x20, to the tilde, 0x7E; the control character 0x7F stays out.
  for (u32 c = 0x20; c < 0x7F; ++c) glyphs.insert(c);
  const KxStoryCompiler compiler(glyphs);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    KxStoryScript script;
    std::string error;
    EXPECT_FALSE(compiler.compile("s.txt", c.source, twoScenes(), "s", &script, &error));
    EXPECT_EQ(error, c.error);
  }
  // Without a font to check against, a control character is still no text:
  // it would read as the mark of a label number.
  KxStoryScript script;
  std::string error;
  // A hex escape takes in all the hex digits that follow it. "\x01there" works because t is not
  // one; a word starting with a to f would be swallowed into the character.
  EXPECT_FALSE(KxStoryCompiler().compile("s.txt", "label a\nHi\x01there\x02<page>\n", twoScenes(), "s", &script, &error));
  EXPECT_EQ(error, "s.txt:2: a control character in the text");
}

TEST(KxStoryCompiler, WrongStoryListsAreRefusedWithFileAndLine) {
  // Scenes of a scenario have to come in order without a gap, so scene 2 straight after scene 0 is
  // refused. The last row's error has no line number, because a list without scenes is a fault of
  // the whole file.
  const struct {
    const char* source;
    const char* error;
  } cases[] = {
      {"scene 0 0 0\n", "story.txt:1: a scene line is \"scene <scenario> <scene> <chapter> <script>\""},
      {"scene 11 0 0 a\n", "story.txt:1: the scenario is a number from 0 to 10"},
      {"scene 0 -1 0 a\n", "story.txt:1: the scene and chapter are numbers from 0 to 9999"},
      {"scene 0 0 0 a.b\n", "story.txt:1: \"a.b\" is not a script name (letters, digits, '_')"},
      {"scene 0 0 0 a\nscene 0 0 0 b\n", "story.txt:2: scene 0 of scenario 0 twice"},
      {"scene 0 0 0 a\nscene 0 2 0 b\n", "story.txt:2: scene 2 of scenario 0 comes before scene 1"},
      {"scene 0 0 0 a\nscene 1 0 0 a\n", "story.txt:2: the script \"a\" is in the list twice"},
      {"name\n", "story.txt:1: a name line is \"name <text>\""},
      {"scenes 0 0 0 a\n", "story.txt:1: a line is \"scene ...\" or \"name ...\", not \"scenes\""},
      {"# empty\nname Sam\n", "story.txt: the story list names no scene"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    KxStoryList list;
    std::string error;
    EXPECT_FALSE(KxStoryCompiler().parseList("story.txt", c.source, &list, &error));
    EXPECT_EQ(error, c.error);
  }
  KxStoryList list;
  std::string error;
  EXPECT_FALSE(KxStoryCompiler({'S', 'a', 'm'}).parseList("story.txt", "scene 0 0 0 a\nname Sam\nname Max\n", &list, &error));
  EXPECT_EQ(error, "story.txt:3: the font has no glyph for a character of the name");
  // A line of blank characters only (a form feed, a vertical tab) is blank.
  ASSERT_TRUE(KxStoryCompiler().parseList("story.txt", "scene 0 0 0 a\n\f\nname Sam Ortiz\n\v \nscene 0 1 5 b\n",
                                          &list, &error))
      << error;
  // The same list object went through the refused parse above, which had met a scene and a name.
  // Exactly two scenes and one name show that nothing of it is left over.
  ASSERT_EQ(list.scenes.size(), 2u);
  EXPECT_EQ(list.scenes[1].chapter, 5u);
  EXPECT_EQ(list.names, std::vector<std::string>{"Sam Ortiz"});
}

// The courtroom's tags through the same reader: the stage, the court
// record's holdings, a testimony with its answer (found by the statement's
// right label), the gauge, the penalty's jump and the game over.
TEST(KxStoryCompiler, TheCourtroomTagsBecomeTheStageTestimonyAndGaugeCommands) {
  kxtest::AppScope app;
  // The testimony names labels that are defined further down. A statement becomes 241 with its own
  // label third, then press label, key and wrong label: "two" gives 2 3 4 5, as its right label is
  // 4. <answer two evidence 20> names the statement in the source but becomes 244 with 4 0 20:
  // that key, 0 for evidence (1 would be a profile) and the item. <penalty 40 lost> spreads into
  // several commands, from 279 with 40 to 284 with label 7, the jump.
  const std::string source =
      "label start\n"
      "<layout 5 0><enter 2 0><enter 6 2><camera 2>\n"
      "<hold evidence 20><hold profile 5><drop evidence 21>\n"
      "<testimony>\n"
      "<statement one press - wrong>\n"
      "<statement two press right wrong>\n"
      "<closing again>\n"
      "<answer two evidence 20>\n"
      "<banner 1 on><gauge on><life full><examine>\n"
      "label one\nOne.<page><examine>\n"
      "label two\nTwo.<page><examine>\n"
      "label press\nPress.<page><action 6 1><examine>\n"
      "label right\nRight.<page><banner 1 off><leave 6><end>\n"
      "label wrong\nWrong.<page><penalty 40 lost><examine>\n"
      "label again\nAgain.<page><examine>\n"
      "label lost\n<gauge off><gameover>\n";
  KxStoryScript script;
  std::string error;
  // "sce02" is not in the list from twoScenes and still compiles; the list matters here for
  // <scene> jumps and name tags.
  ASSERT_TRUE(KxStoryCompiler().compile("sce02.txt", source, twoScenes(), "sce02", &script, &error)) << error;
  const std::string bytes = script.build();
  rGUIMessage m;
  std::string copy = bytes;
  KxMemoryStream stream(copy.data(), u32(copy.size()), KxMemoryStream::READABLE);
  ASSERT_TRUE(m.load(&stream));
  ASSERT_EQ(m.getMessageNum(), 8u);
  // Labels: start 0, one 1, two 2, press 3, right 4, wrong 5, again 6, lost 7.
  const std::vector<std::vector<Page>> expected = {
      {{"",
        {{77, {5, 0, 0}},
         {140, {2, 0, 0, 0, 0}},
         {140, {6, 0, 2, 0, 0}},
         {526, {0, 2}},
         {525, {}},
         {100, {0, 20}},
         {100, {1, 5}},
         {101, {0, 21}},
         {240, {}},
         // Without a right label a statement's key is its own label.
         {241, {0, 0, 1, 3, 1, 5}},
         {241, {0, 0, 2, 3, 4, 5}},
         {242, {6}},
         {244, {4, 0, 20}},
         {193, {1, 1}},
         {280, {1}},
         {286, {}},
         {281, {}},
         {243, {}}}}},
      {{"One.", {{23, {}}}}, {"", {{243, {}}}}},
      {{"Two.", {{23, {}}}}, {"", {{243, {}}}}},
      {{"Press.", {{23, {}}}}, {"", {{146, {6, 1}}, {243, {}}}}},
      {{"Right.", {{23, {}}}}, {"", {{193, {1, 0}}, {141, {6, 0, 0}}, {1, {}}}}},
      {{"Wrong.", {{23, {}}}}, {"", {{279, {40}}, {283, {}}, {282, {}}, {284, {7}}, {243, {}}}}},
      {{"Again.", {{23, {}}}}, {"", {{243, {}}}}},
      {{"", {{281, {}}, {282, {}}, {285, {}}}}},
  };
  for (u32 label = 0; label < expected.size(); ++label) {
    SCOPED_TRACE(label);
    EXPECT_EQ(pagesOf(m.getMessage(s32(label))), expected[label]);
  }
}

TEST(KxStoryCompiler, WrongCourtroomTagsAreRefusedWithFileAndLine) {
  // A testimony of one statement, "a", whose right label is "r".
  const std::string head = "label a\n<testimony>\n<statement a a r a>\n";
  std::string nine = "label a\n<testimony>\n";
  for (int n = 0; n < 9; ++n) nine += "<statement s" + std::to_string(n) + " a - a>\n";
  const struct {
    std::string source;
    const char* error;
  } cases[] = {
      {"label a\n<statement a a a>\n",
       "s.txt:2: <statement> takes 4 arguments, not 3: <statement <label> <press label> <right label|-> <wrong label>>"},
      {"label a\n<hold evidence 236>\n", "s.txt:2: the evidence is a number from 1 to 235, not \"236\""},
      {"label a\n<hold profile 0>\n", "s.txt:2: the person file is a number from 1 to 119, not \"0\""},
      {"label a\n<drop thing 3>\n", "s.txt:2: an item is \"evidence\" or \"profile\", not \"thing\""},
      {head + "<answer b evidence 1>\n", "s.txt:4: no statement \"b\" in the testimony before the answer"},
      {"label a\n<testimony>\n<statement a a - a>\n<answer a evidence 1>\n",
       "s.txt:4: the statement \"a\" has no right label (\"-\")"},
      {head + "<answer a evidence 1><answer a evidence 2><answer a evidence 3><answer a evidence 4>\n"
              "<answer a evidence 5>\n",
       "s.txt:5: a testimony holds at most 4 answers"},
      {head + "<examine>\n", "s.txt:4: <examine> before the testimony's <closing>"},
      {head + "<closing a>\n<statement b a - a>\n", "s.txt:5: a statement after the testimony's <closing>"},
      {head + "<closing a>\n<closing a>\n", "s.txt:5: a second <closing> in the testimony"},
      {"label a\n<closing a>\n", "s.txt:2: <closing> before a statement"},
      {head + "<statement a a - a>\n", "s.txt:4: the statement \"a\" twice in the testimony"},
      {head + "<statement b a r a>\n", "s.txt:4: the right label \"r\" is another statement's"},
      {head + "<statement r a - a>\n", "s.txt:4: the statement \"r\" is another statement's right label"},
      {nine + "<statement s9 a - a>\n", "s.txt:12: a testimony holds at most 9 statements"},
      {"label a\n<testimony>\n<statement a a - gone>\n", "s.txt:3: the label \"gone\" is used but not defined"},
      {"label a\n<penalty 0 a>\n", "s.txt:2: the life lost is a number from 1 to 100, not \"0\""},
      {"label a\n<life half>\n", "s.txt:2: the life tag is <life full>, not <life half>"},
      {"label a\n<banner 3 on>\n", "s.txt:2: the banner is a number from 0 to 2, not \"3\""},
      {"label a\n<banner 1 up>\n", "s.txt:2: a banner is \"on\" or \"off\", not \"up\""},
      {"label a\n<gauge>\n", "s.txt:2: <gauge> takes 1 argument, not 0: <gauge on|off>"},
      {"label a\n<gauge in>\n", "s.txt:2: the gauge is \"on\" or \"off\", not \"in\""},
      {"label a\n<enter 6 64>\n", "s.txt:2: the position is a number from 0 to 63, not \"64\""},
      {"label a\n<camera x>\n", "s.txt:2: the camera is a number from 0 to 255, not \"x\""},
      {"label a\nHi<penalty 40 b>\n", "s.txt:2: the label \"a\" ends inside a page"},
      {"label a\n<penalty 40 a>\n", "s.txt:2: <penalty> into its own label \"a\""},
      {"label a\n<testimony>\n<statement s p - p>\n<closing p>\n<examine>\nlabel s\nSaid<page>\n<goto p>\n"
       "label p\n<examine>\n",
       "s.txt:3: the statement's label \"s\" does not end with <examine>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    KxStoryScript script;
    std::string error;
    EXPECT_FALSE(KxStoryCompiler().compile("s.txt", c.source, twoScenes(), "s", &script, &error));
    EXPECT_EQ(error, c.error);
  }
}
