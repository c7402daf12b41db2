// The tag language: texts become element chains with the state stacks, the
// pages, ruby and the game's tag hook; broken texts end cleanly; a pool that
// cannot serve a refill gives no chain at all.
#include "engine/gui/cGUIMessageAnalyzer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/gui/nGUIWrapPoint.h"
#include "engine/gui/rGUIFont.h"
#include "engine/gui/sGUI.h"
#include "tests/support/KxTestGUIFont.h"

using nGUI::MessageElement;

using kxtest::TestFont;

namespace {

// The game's tag hook: SCE inserts a title by parsing it in place, LOOP
// parses its own tag again, CMD appends a script command.
class HookGUI : public sGUI {
 public:
  using sGUI::sGUI;
  // Records a tag as name, "/" if closing, and ":argument" if there is one: <ABCD x y> gives
  // "ABCD:x y" and </Z> gives "Z/". The tag's four bytes are its name; going through c_str() drops
  // the zero bytes of a shorter one.
  void analyzeTag(void* analyzer, u32 tag, const char* argument, bool closing, KxObject* owner) override {
    auto* a = static_cast<cGUIMessageAnalyzer*>(analyzer);
    seen.push_back(std::string(reinterpret_cast<const char*>(&tag), 4).c_str() + std::string(closing ? "/" : "") +
                   (argument[0] ? std::string(":") + argument : std::string()));
    lastOwner = owner;
    // The nested parse runs on the analyzer that is in the middle of the outer text, so its
    // elements land at the tag's place. The lengths are byte counts: 8 for the title, 7 for the
    // loop.
    if (tag == cGUIMessageAnalyzer::tagCode("SCE")) a->parse("T<PAGE>t", 8);
    if (tag == cGUIMessageAnalyzer::tagCode("LOOP")) a->parse("L<LOOP>", 7);
    // The address of `seen` serves as the user data, which releaseUserData below recognises. The
    // argument is the element's width, 0 when the tag has none; the height is 16.
    if (tag == cGUIMessageAnalyzer::tagCode("CMD")) a->addUserElement(&seen, f32(std::atoi(argument)), 16.0f);
  }
  void releaseUserData(void* data) override {
    if (data == &seen) ++released;
  }
  std::vector<std::string> seen;
  KxObject* lastOwner = nullptr;
  int released = 0;
};

// Font 0 is the base, font 2 has other measures, and any other number has no font, which is how
// the cases reach a FONT tag that changes nothing. The object pointer the owner carries is really
// this struct, cast there and cast back in lookup.
struct Fonts {
  TestFont base, second{24, 12};
  static rGUIFont* lookup(KxObject* object, u32 n) {
    Fonts* f = reinterpret_cast<Fonts*>(object);
    return n == 0 ? &f->base : n == 2 ? &f->second : nullptr;
  }
};

// Keeps one chain and one pool for a test. The analyzer is handed no pointer to the GUI system, so
// the system must exist before run() is called.
class AnalyzerTest : public ::testing::Test {
 protected:
  void SetUp() override { gui = new HookGUI(); }
  void TearDown() override {
    // The chain goes back first, or the pool check below would count its elements as lost; the
    // system is deleted last because it holds the pool.
    if (chain) gui->freeElements(&chain);
    EXPECT_EQ(gui->getUseTempMTagCount(), 0u) << "elements left out of the pool";
    delete gui;
  }
  // The object is what the font lookup receives and the unit is what the tag hook receives. They
  // are different addresses here so that a test can tell if the two were swapped.
  cGUIMessageAnalyzer::Owner owner(bool typed) {
    cGUIMessageAnalyzer::Owner o;
    o.settings = &settings;
    o.object = reinterpret_cast<KxObject*>(&fonts);
    o.unit = reinterpret_cast<KxObject*>(this);
    o.typed = typed;
    o.fontLookup = &Fonts::lookup;
    return o;
  }
  // Parses and lays out a text the way an owner's setter does.
  std::string run(const std::string& text, bool typed = false, s32 page = -1, u32 length = ~0u, s32 variant = 0) {
    // Frees the chain of the run before, so element pointers a test took from it are no longer
    // valid after this.
    if (chain) gui->freeElements(&chain);
    cGUIMessageAnalyzer a(owner(typed), cGUIMessageAnalyzer::OWNER_OBJECT, page);
    a.setVariants(variant, variant);
    // A length of ~0u means the whole text; a smaller one makes the analyzer stop inside it.
    chain = a.analyze(text.c_str(), length == ~0u ? u32(text.size()) : length);
    // The analyzer ends with this function, so its status is kept for the checks that follow.
    status = a.getStatus();
    return describe(chain, typed);
  }
  // The chain after the set-up's page, line, font, size (and speed) elements.
  std::string describe(MessageElement* e, bool typed) const {
    std::string s;
    // A typed owner's set-up has one more element, the speed. A null or short chain simply ends
    // the loop and gives an empty string.
    for (int skip = typed ? 5 : 4; e && skip; --skip) e = e->next;
    for (; e; e = e->next) {
      const bool revert = e->isFlag(nGUI::ELEMENT_FLAG_REVERT);
      std::string t;
      char buffer[48];
      switch (e->getKind()) {
        case nGUI::ELEMENT_CHAR:
          // The code is cut to one byte, so expected strings work for ASCII letters; a character
          // without a glyph shows as "?".
          t = e->payload.glyph.glyph ? std::string(1, char(e->payload.glyph.glyph->mCode)) : "?";
          break;
        case nGUI::ELEMENT_ICON: t = "I"; break;
        case nGUI::ELEMENT_FONT:
          t = e->payload.font.font == &fonts.base ? "F0" : e->payload.font.font == &fonts.second ? "F2" : "F?";
          break;
        case nGUI::ELEMENT_SIZE:
          // The trailing "r" marks the revert flag, which separates a closing tag that returns to
          // the default, S16r, from an explicit <SIZE 16>, which shows as S16.
          std::snprintf(buffer, sizeof buffer, "S%g%s", e->payload.size.x, revert ? "r" : "");
          t = buffer;
          break;
        case nGUI::ELEMENT_COLOR:
        case nGUI::ELEMENT_RGB: {
          const auto& c = e->payload.color;
          // RGB shares the colour payload. Its alpha prints as 00, so <RGB 0a0B0c> reads
          // "G0a0b0c00".
          std::snprintf(buffer, sizeof buffer, "%s%02x%02x%02x%02x%s", e->getKind() == nGUI::ELEMENT_RGB ? "G" : "C",
                        c.r, c.g, c.b, c.a, revert ? "r" : "");
          t = buffer;
          break;
        }
        case nGUI::ELEMENT_SPEED:
          std::snprintf(buffer, sizeof buffer, "v%g", e->payload.speed.framesPerChar);
          t = buffer;
          break;
        case nGUI::ELEMENT_TIME: t = "t" + std::to_string(e->payload.time.frames); break;
        case nGUI::ELEMENT_DISP: t = "d" + std::to_string(e->payload.time.frames); break;
        case nGUI::ELEMENT_STAY: t = "y"; break;
        case nGUI::ELEMENT_TAB: t = "T"; break;
        case nGUI::ELEMENT_WRAP: t = e->payload.wrap.hyphen ? "W" : "w"; break;
        case nGUI::ELEMENT_LINE: t = "|"; break;
        case nGUI::ELEMENT_PAGE: t = "P"; break;
        case nGUI::ELEMENT_CENTER: t = "^c"; break;
        case nGUI::ELEMENT_LEFT: t = "^l"; break;
        case nGUI::ELEMENT_RIGHT: t = "^r"; break;
        case nGUI::ELEMENT_RUBY: t = revert ? "R)" : "R("; break;
        case nGUI::ELEMENT_RUBY_BASE: t = revert ? "B)" : "B("; break;
        case nGUI::ELEMENT_RUBY_TEXT: t = revert ? "X)" : "X("; break;
        case nGUI::ELEMENT_USER: t = "U"; break;
        // A kind with no letter of its own still shows up, so an element nobody expected makes the
        // comparison fail instead of vanishing.
        default: t = "#" + std::to_string(e->getKind());
      }
      // Elements are joined by one space, so a space character in the text appears as three spaces
      // in a row.
      s += s.empty() ? t : " " + t;
    }
    return s;
  }

  HookGUI* gui = nullptr;
  Fonts fonts;
  nGUI::MessageSettings settings;
  MessageElement* chain = nullptr;
  u32 status = 0;
};

// The last three fields have defaults, so most rows give just the text, the typing mode, the page
// and the expected chain. The page is -1 for the whole text.
struct Case {
  const char* name;
  std::string text;
  bool typed;
  s32 page;
  std::string expected;
  bool tagsOff = false;
  u32 length = ~0u;
  s32 variant = 0;
};

TEST_F(AnalyzerTest, TextsBecomeChains) {
  // The stacks show in the closing tags: after two nested colours, one </COL> brings back
  // 11223344, while closing the outermost gives C00000000r. In "page 1 of three" the FONT tag
  // stands on page 0, yet the chain starts with F2: text of skipped pages is dropped but its state
  // is kept. After a page break the line, font, size, colour and speed are written again, so a
  // page can be shown by itself.
  const Case cases[] = {
      {"escapes", "A&<;B&>;C", false, -1, "A < B > C"},
      {"escapes with tags off", "A&<;B&>;C", false, -1, "A & < ; B & > ; C", true},
      {"a tag with tags off is text", "<COL ff0000ff>", false, -1, "< C O L   f f 0 0 0 0 f f >", true},
      {"a lone ampersand", "x&y", false, -1, "x & y"},
      {"an ampersand before a tag", "&<B>", false, -1, "&"},
      {"ruby parts outside their group", "<RB>a</RT>", false, -1, "a"},
      {"a surplus closing font", "<FONT 2>a</FONT></FONT>b", false, -1, "F2 a F0 F0 b"},
      {"a closing colour with none open", "</COL>", false, -1, "C00000000r"},
      {"colours in either case", "<COL FF8000aA>a</COL>", false, -1, "Cff8000aa a C00000000r"},
      {"nested colours", "<COL 11223344><COL 55667788></COL>", false, -1,
       "C11223344 C55667788 C11223344"},
      {"a short colour argument stops at its end", "<COL ff>", false, -1, "Cff000000"},
      {"rgb", "<RGB 0a0B0c>x</RGB>", false, -1, "G0a0b0c00 x G00000000r"},
      {"size and its closing", "<SIZE 24>a</SIZE>", false, -1, "S24 a S16r"},
      {"a font without a font", "<FONT 7>a<FONT -1>b", false, -1, "a b"},
      {"a name cut after four characters", "<TOOLONG>", false, -1, "N G >"},
      {"speaker variant 0", "<SPKR {he}{she}>", false, -1, "h e", false, ~0u, 0},
      {"speaker variant 1", "<SPKR {he}{she}>", false, -1, "h e", false, ~0u, 1},
      {"speaker variant 2", "<SPKR {he}{she}>", false, -1, "s h e", false, ~0u, 2},
      {"speaker variant 3", "<SPKR {he}{she}>", false, -1, "", false, ~0u, 3},
      {"listener without a closing brace", "<LSNR {ab>", false, -1, "a b"},
      {"CR LF is one break", "a\r\nb", false, -1, "a | b"},
      {"a lone CR is a break", "a\rb", false, -1, "a | b"},
      {"control codes dropped, a tab kept", "a\x01\x0b\tb", false, -1, "a T b"},
      {"a typed page swallows the next break", "a<PAGE>\nb", true, -1, "a P | F0 S16 C00000000r v1 b"},
      {"typing tags on an owner that does not type", "a<PAGE><SPD 2><TIME 3><STAY><DISP 4>b", false, -1, "a b"},
      {"typing tags", "<SPD 2.5>a<TIME 3><STAY><DISP 4></SPD>", true, -1, "v2.5 a t3 y d4 v1"},
      {"a negative wait is no wait", "<TIME -5><DISP -1>", true, -1, "t0 d0"},
      {"decimal arguments saturate", "<TIME 99999999999999>", true, -1, "t2147483647"},
      {"page 1 of three", "p0<FONT 2>x<PAGE>p1<PAGE>p2", true, 1, "F2 p 1 P | F2 S16 C00000000r v1"},
      {"page 0 of three", "p0<FONT 2>x<PAGE>p1<PAGE>p2", true, 0, "p 0 F2 x P | F2 S16 C00000000r v1"},
      {"page 1 of an owner that does not type", "p0<FONT 2>x<PAGE>p1<PAGE>p2", false, 1, "F2 p 1"},
      {"a page beyond the last", "p0<PAGE>p1", true, 5, ""},
      {"the length ends the text", "abcd", false, -1, "a b c", false, 3},
      {"a sequence past the length is not taken", "a\xc3\xa9", false, -1, "a", false, 2},
      {"a text ending in CR", "a\r", false, -1, "a |", false, 2},
      {"a text ending inside a tag", "ab<COL ff", false, -1, "a b"},
      {"a text ending inside a tag name", "ab</CO", false, -1, "a b"},
      {"a text ending after an ampersand", "a&<", false, -1, "a &"},
      {"alignment goes after the line", "x\na<CNTR>b<RGHT>c", false, -1, "x | ^r ^c a b c"},
      {"alignment at a line's start", "a\n<LEFT>b", false, -1, "a | ^l b"},
      {"wrap points", "a<WW>b<WWNH>", false, -1, "a W b w"},
      {"page layout", "<PGLO CB>", false, -1, ""},
      // The ruby text's size becomes the group's ruby size when laid out.
      {"ruby", "<RUBY><RB>a</RB><RT>b</RT></RUBY>", false, -1, "R( B( a B) X( S8 b S16r X) R)"},
      {"ruby size in a ruby group", "<RUBY><SIZE 40>", false, -1, "R( S16"},
      {"an ignored tag", "<ANIM 1 2>a", false, -1, "a"},
      {"a tag hook inserts text", "a<SCE>b", false, -1, "a T t b"},
      {"a tag hook adds a command", "a<CMD 1>b", false, -1, "a U b"},
  };
  for (const Case& c : cases) {
    // The flags are set anew for a row, so a row with tags off does not affect the one after it.
    settings.flags = c.tagsOff ? 0u : u32(nGUI::MessageSettings::FLAG_TAGS);
    EXPECT_EQ(run(c.text, c.typed, c.page, c.length, c.variant), c.expected) << c.name;
  }
}

TEST_F(AnalyzerTest, SetUpAndPageLayout) {
  settings.fontSize[0] = 20;
  settings.fontSize[1] = 22;
  run("<PGLO CB>x", true);
  ASSERT_NE(chain, nullptr);
  EXPECT_EQ(chain->getKind(), u32(nGUI::ELEMENT_PAGE));
  // The horizontal letter fills the low four bits and the vertical one the high four: C is 1 and B
  // is 2, giving 0x21.
  EXPECT_EQ(chain->payload.page.layout, 0x21);
  // The set-up order is page, line, font, size, so the size is the fourth element.
  MessageElement* size = chain->next->next->next;
  ASSERT_EQ(size->getKind(), u32(nGUI::ELEMENT_SIZE));
  EXPECT_EQ(size->payload.size.useOwnerSize, 1);
  EXPECT_EQ(size->payload.size.y, 22.0f);
  // "LC" is 0x10 and a lone "R" is 0x02, the missing vertical letter counting as 0. An unknown
  // letter or no argument gives 0xff. The bytes are held in strings, so the check below casts to
  // u8 first, as char may be signed.
  const char* layouts[][2] = {{"LC", "\x10"}, {"R", "\x02"}, {"XB", "\xff"}, {"", "\xff"}};
  for (auto& l : layouts) {
    run(std::string("<PGLO ") + l[0] + ">");
    EXPECT_EQ(chain->payload.page.layout, u8(l[1][0])) << l[0];
  }
}

// The hook is called for names the tag language does not know, closing forms included, and the
// owner it gets is the unit, not the object.
TEST_F(AnalyzerTest, TagHookSeesTagsAndItsUnit) {
  run("<ABCD x y></Z><LSN>");
  EXPECT_EQ(gui->seen, (std::vector<std::string>{"ABCD:x y", "Z/", "LSN"}));
  EXPECT_EQ(gui->lastOwner, reinterpret_cast<KxObject*>(this));
}

TEST_F(AnalyzerTest, ArgumentsLongerThanTheBufferAreCut) {
  // The two-byte sequence sits at bytes 254 and 255. Taking its first byte alone would leave
  // broken UTF-8, so the argument ends at 254 bytes.
  std::string arg(300, 'x');
  arg[254] = '\xc3';  // a two-byte sequence that would not fit whole
  arg[255] = '\xa9';
  run("<ZZZ " + arg + ">a");
  ASSERT_EQ(gui->seen.size(), 1u);
  EXPECT_EQ(gui->seen[0].size(), 4u + 254u);  // "ZZZ:" and the whole sequences that fit
  // What was cut off the argument is skipped up to the ">" and does not turn into text.
  EXPECT_EQ(describe(chain, false), "a");
}

TEST_F(AnalyzerTest, AReentrantParseKeepsThePageCountAndNestingEnds) {
  // Page 1 is being shown when the title is inserted; its own PAGE ends page 1.
  EXPECT_EQ(run("<PAGE>a<SCE>b<PAGE>c", true, 1), "a T P | F0 S16 C00000000r v1");
  // A hook that parses its own tag stops at the nesting cap of four parses.
  gui->seen.clear();
  // The first hook call comes from the outer text and makes no L. Parses two, three and four add
  // an L each and call the hook again; the fourth call's parse is refused, hence four calls and
  // three letters.
  EXPECT_EQ(run("<LOOP>"), "L L L");
  EXPECT_EQ(gui->seen.size(), 4u);
}

TEST_F(AnalyzerTest, ChainQueries) {
  run("ab<PAGE>c<ICON x>d", true);
  // Pages count from 0, so page 1 starts at the first PAGE tag. Asking for a page past the last
  // gives null.
  MessageElement* p1 = cGUIMessageAnalyzer::findPage(chain, 1);
  ASSERT_NE(p1, nullptr);
  EXPECT_EQ(cGUIMessageAnalyzer::findPage(chain, 2), nullptr);
  // Character indices count from 0 and start at the element passed in. With false as the last
  // argument the icon is passed over, so index 1 of page 1 is d, not the icon.
  EXPECT_EQ(cGUIMessageAnalyzer::findChar(chain, 1, false)->payload.glyph.glyph->mCode, u32('b'));
  EXPECT_EQ(cGUIMessageAnalyzer::findChar(chain, 2, false), nullptr);  // page 1 is not searched
  EXPECT_EQ(cGUIMessageAnalyzer::findChar(p1, 1, false)->payload.glyph.glyph->mCode, u32('d'));
  // The end element is not included: up to p1 there are a and b. A null end runs to the chain's
  // end, and a null start counts nothing.
  EXPECT_EQ(cGUIMessageAnalyzer::countChars(chain, p1, false), 2);
  EXPECT_EQ(cGUIMessageAnalyzer::countChars(chain, nullptr, false), 4);
  EXPECT_EQ(cGUIMessageAnalyzer::countChars(p1, p1, false), 0);
  EXPECT_EQ(cGUIMessageAnalyzer::countChars(nullptr, p1, false), 0);
}

TEST_F(AnalyzerTest, AnExhaustedPoolGivesNoText) {
  std::vector<MessageElement*> held;
  const u32 free = gui->getTempMTagBufferCount() - gui->getUseTempMTagCount();
  // Leaves 15 elements. The chain of "abc" is just seven long, four of set-up and three letters,
  // but the analyzer refills in larger blocks and gives up when the pool cannot serve a whole one.
  MessageElement* hold = gui->allocElements(free - 15);
  ASSERT_NE(hold, nullptr);
  EXPECT_EQ(run("abc"), "");
  EXPECT_EQ(chain, nullptr);
  // The null chain alone could also mean an empty page; this bit tells the caller that the pool
  // was the reason.
  EXPECT_TRUE(status & cGUIMessageAnalyzer::STATUS_OUT_OF_ELEMENTS);
  EXPECT_EQ(gui->getUseTempMTagCount(), free - 15) << "everything the analyzer took went back";
  gui->freeElements(&hold);
  // A long text runs out part way and still gives nothing.
  hold = gui->allocElements(free - 40);
  // With 40 left, 200 letters cannot fit, so the chain already built has to be given back and not
  // handed out half done.
  EXPECT_EQ(run(std::string(200, 'a')), "");
  EXPECT_EQ(chain, nullptr);
  gui->freeElements(&hold);
  // Once the pool is free again the same text works: a failed run leaves nothing behind.
  EXPECT_EQ(run("abc"), "a b c");
}

TEST_F(AnalyzerTest, UserElementsGoBackThroughTheHook) {
  // The hook's element carries a pointer the pool knows nothing about. Freeing the chain must pass
  // it to releaseUserData once, or the game could not release what it attached.
  run("<CMD>");
  gui->freeElements(&chain);
  EXPECT_EQ(gui->released, 1);
}

// ---- layout

class LayoutTest : public AnalyzerTest {
 protected:
  // Elements of one kind in chain order. The pointers belong to the chain and are stale after the
  // next run(), so tests call this again after it.
  std::vector<MessageElement*> all(u32 kind) const {
    std::vector<MessageElement*> r;
    for (MessageElement* e = chain; e; e = e->next)
      if (e->getKind() == kind) r.push_back(e);
    return r;
  }
  // The characters of each line, as text.
  std::string lines() const {
    // The LINE element that opens the text writes no "/", so the slashes count the breaks. A
    // hyphen put in by a wrap is a character of its line and shows as "-".
    std::string s;
    bool first = true;
    for (MessageElement* e = chain; e; e = e->next) {
      if (e->getKind() == nGUI::ELEMENT_LINE) {
        if (!first) s += "/";
        first = false;
      } else if (e->getKind() == nGUI::ELEMENT_CHAR && e->payload.glyph.glyph) {
        s += char(e->payload.glyph.glyph->mCode);
      }
    }
    return s;
  }
};

TEST_F(LayoutTest, LinesMeasureFromTheirGlyphs) {
  settings.setLetterSpace(2);
  run("ab");
  ASSERT_EQ(all(nGUI::ELEMENT_LINE).size(), 1u);
  // Glyphs here advance by 10, so two of them with 2 between make 10 + 2 + 10 = 22.
  EXPECT_FLOAT_EQ(all(nGUI::ELEMENT_LINE)[0]->payload.line.width, 22.0f);  // trailing spacing taken off
  auto c = all(nGUI::ELEMENT_CHAR);
  EXPECT_FLOAT_EQ(c[0]->payload.glyph.x, 1.0f);   // bearing
  EXPECT_FLOAT_EQ(c[1]->payload.glyph.x, 13.0f);  // advance and spacing
  settings.setLetterSpace(0);
  run("\t");
  EXPECT_FLOAT_EQ(all(nGUI::ELEMENT_TAB)[0]->payload.tab.width, 32.0f);
  // In the vertical direction a tab takes its length along the column, so the same 32 moves from
  // width to height.
  settings.direction = 1;
  run("\t");
  EXPECT_FLOAT_EQ(all(nGUI::ELEMENT_TAB)[0]->payload.tab.height, 32.0f);
  settings.direction = 0;
  // SIZE scales from the font's design size; the text extent follows.
  cGUIMessageAnalyzer a(owner(false), cGUIMessageAnalyzer::OWNER_OBJECT, -1);
  // The analyzer is used directly because the text extent is read from it, not from the chain. The
  // old chain is freed by hand as run() would have done, and the new one goes to `chain` for
  // TearDown.
  gui->freeElements(&chain);
  chain = a.analyze("<SIZE 32>ab", 11);
  // Size 32 on a font designed for 16 doubles the glyphs: 2 x 20 wide and 32 high.
  EXPECT_FLOAT_EQ(a.getTextWidth(), 40.0f);
  EXPECT_FLOAT_EQ(a.getTextHeight(), 32.0f);
}

TEST_F(LayoutTest, WrapsAtCandidates) {
  // "aa bb" measures 50 and does not fit 45. The break comes after the space, which stays at the
  // end of the first line.
  settings.size[0] = 45.0f;
  settings.setAutoWrap(2);
  // Space is one of the GUI system's default wrap points.
  EXPECT_EQ(run("aa bb"), "a a   | b b");
  EXPECT_EQ(lines(), "aa /bb");
  EXPECT_EQ(status & cGUIMessageAnalyzer::STATUS_OVER_WIDTH, 0u);

  settings.size[0] = 65.0f;
  gui->addWrapPoint(new nGUI::WrapPoint('-', true, true));
  // The comma makes run() finish before lines() reads the chain it built. Of the 70 units
  // "ab---cd" needs, 65 are there, so the break moves to the end of the run of hyphens.
  EXPECT_EQ((run("ab---cd"), lines()), "ab---/cd");
  struct WrapCase {
    const char* text;
    u32 autoWrap;
    f32 box;
    const char* lines;
  } cases[] = {
      {"abc<WW>defg", 1, 65.0f, "abc-/defg"},
      {"abc<WWNH>defg", 1, 65.0f, "abc/defg"},
      {"abcdefgh", 1, 65.0f, "abcdef/gh"},
      {"aa bb", 1, 45.0f, "aa b/b"},  // spaces are candidates only with wrap points
      {"aa bb", 0, 45.0f, "aa bb"},
  };
  for (const WrapCase& c : cases) {
    settings.setAutoWrap(c.autoWrap);
    settings.size[0] = c.box;
    run(c.text);
    EXPECT_EQ(lines(), c.lines) << c.text;
  }
}

TEST_F(LayoutTest, ARunOfWrapPointsBreaksAfterItsLastOrNotAtAll) {
  settings.size[0] = 65.0f;
  settings.setAutoWrap(2);
  // Differs from the point in the test above by the second argument alone. The run then offers no
  // break, and the line is filled to six characters, 60 of 65.
  gui->addWrapPoint(new nGUI::WrapPoint('-', false, true));
  run("ab---cd");
  EXPECT_EQ(lines(), "ab---c/d");
}

TEST_F(LayoutTest, ALineWithoutACandidateStaysTooLong) {
  // Narrower than one glyph of 10, so a break could not make a line fit. The text stays on one
  // line and the status reports it.
  settings.size[0] = 5.0f;
  settings.setAutoWrap(1);
  run("ab");
  EXPECT_EQ(lines(), "ab");
  EXPECT_TRUE(status & cGUIMessageAnalyzer::STATUS_OVER_WIDTH);
}

TEST_F(LayoutTest, AutoScaleCondensesAlongTheLineOnly) {
  settings.size[0] = 200.0f;
  settings.flags |= nGUI::MessageSettings::FLAG_AUTO_SCALE;
  run(std::string(14, 'a') + "<CMD 20>" + std::string(14, 'a'));
  // The user element's 20 cannot shrink, so it is taken off both the box and the natural width of
  // 28 x 10 + 20 = 300: 180 / 280, about 0.643.
  const f32 f = (200.0f - 20.0f) / (300.0f - 20.0f);
  auto c = all(nGUI::ELEMENT_CHAR);
  ASSERT_EQ(c.size(), 28u);
  EXPECT_FLOAT_EQ(c[0]->payload.glyph.advance, 10.0f * f);
  EXPECT_FLOAT_EQ(c[0]->payload.glyph.bearingX, 1.0f * f);
  EXPECT_FLOAT_EQ(c[0]->payload.glyph.imageWidth, 8.0f * f);
  // The scale works along the line only; the height keeps its 16.
  EXPECT_FLOAT_EQ(c[0]->payload.glyph.height, 16.0f);
  EXPECT_FLOAT_EQ(all(nGUI::ELEMENT_USER)[0]->payload.user.width, 20.0f);
  EXPECT_NEAR(all(nGUI::ELEMENT_LINE)[0]->payload.line.width, 200.0f, 1e-3f);
  // The fifteenth letter starts after 14 condensed advances, 90, and the untouched 20, then its
  // own condensed bearing: about 110.64.
  EXPECT_NEAR(c[14]->payload.glyph.x, 14 * 10.0f * f + 20.0f + f, 1e-3f);
  EXPECT_EQ(status & cGUIMessageAnalyzer::STATUS_OVER_WIDTH, 0u);
}

TEST_F(LayoutTest, PlacementByLayoutAndAlignment) {
  settings.setLetterVAlign(0);
  // No box: a centred layout centres the block on the origin.
  settings.setLayout(1);
  run("abcd");
  // Without a box the 40 wide block is placed around 0, so its line starts at -20.
  EXPECT_FLOAT_EQ(all(nGUI::ELEMENT_LINE)[0]->payload.line.x, -20.0f);
  // In a box: right and bottom, lines right-aligned in the block.
  settings.size[0] = 100.0f;
  settings.size[1] = 100.0f;
  // Right in the low four bits, bottom in the high four.
  settings.setLayout(0x22);
  settings.setLetterHAlign(2);
  settings.setLineSpace(4);
  run("abcd\nab");
  auto l = all(nGUI::ELEMENT_LINE);
  // The lines are 40 and 20 wide and end at the box's right edge, 100. Two lines of 16 with 4
  // between make 36, so the first starts at 64 and the second at 84.
  EXPECT_FLOAT_EQ(l[0]->payload.line.x, 60.0f);
  EXPECT_FLOAT_EQ(l[1]->payload.line.x, 80.0f);
  EXPECT_FLOAT_EQ(l[0]->payload.line.y, 100.0f - 36.0f);
  EXPECT_FLOAT_EQ(l[1]->payload.line.y, 100.0f - 16.0f);
  // An alignment tag places its own line in the box; the first in the text decides.
  settings.setLayout(0);
  settings.setLetterHAlign(0);
  run("a<CNTR>b<RGHT>");
  // The line "ab" is 20 wide in a box of 100, so centring starts it at 40. CNTR wins over RGHT
  // although it stands later in the chain, since alignment tags are put right behind the line
  // element.
  EXPECT_FLOAT_EQ(all(nGUI::ELEMENT_CHAR)[0]->payload.glyph.x, 40.0f + 1.0f);
  // Top alignment puts the glyph's bearing below the line's top.
  EXPECT_FLOAT_EQ(all(nGUI::ELEMENT_CHAR)[0]->payload.glyph.y, 2.0f);
}

TEST_F(LayoutTest, BaselineAlignmentAcrossFonts) {
  settings.setLetterVAlign(3);
  run("a<FONT 2><SIZE 24>a");
  auto c = all(nGUI::ELEMENT_CHAR);
  // Image bottoms sit on one baseline: the line's height less its descent part.
  const MessageElement::Line& l = all(nGUI::ELEMENT_LINE)[0]->payload.line;
  // Glyphs of two fonts and sizes share this one line, so both must lead back to the same height.
  const f32 base = l.height - l.descent;
  ASSERT_EQ(c.size(), 2u);
  for (MessageElement* e : c) {
    const auto& g = e->payload.glyph;
    const rGUIFont::GLYPH& glyph = *g.glyph;
    // The factor from the font's own units to the laid-out size; the two glyphs need not have the
    // same one.
    const f32 sy = g.height / f32(glyph.mAdvanceY);
    // The image bottom lies its glyph's own scaled distance from the baseline.
    EXPECT_FLOAT_EQ(g.y + g.imageHeight, base + sy * (f32(glyph.mOffsetY) + f32(glyph.mHeight) - f32(glyph.mAdvanceY)));
  }
  // Makes sure the two glyphs really differ in size; with equal ones the check above would prove
  // little.
  EXPECT_NE(c[0]->payload.glyph.height, c[1]->payload.glyph.height);
}

TEST_F(LayoutTest, RubyStandsOverItsBase) {
  TestFont rubyFont(16, 10);
  gui->setRubyFont(&rubyFont);
  gui->setRubyAlignment(3);
  settings.setLetterVAlign(0);
  run("<RUBY 16><RB>abcd</RB><RT>xy</RT></RUBY>");
  auto c = all(nGUI::ELEMENT_CHAR);
  // Four base letters come first in the chain, then the two ruby letters, at 4 and 5.
  ASSERT_EQ(c.size(), 6u);
  const f32 begin = c[0]->payload.glyph.x - c[0]->payload.glyph.bearingX;
  // The base is 40 wide and the ruby 20. Alignment 3 shares the free 20 in three equal parts
  // before, between and after the letters: x at 20/3, y at 20/3 + 10 + 20/3 = 70/3. The bearing is
  // taken off to compare where the cells begin.
  EXPECT_NEAR(c[4]->payload.glyph.x - c[4]->payload.glyph.bearingX, begin + 20.0f / 3.0f, 1e-4f);
  EXPECT_NEAR(c[5]->payload.glyph.x - c[5]->payload.glyph.bearingX, begin + 70.0f / 3.0f, 1e-4f);
  // The ruby stands above the base, and the line grew by it.
  EXPECT_LT(c[4]->payload.glyph.y, c[0]->payload.glyph.y);
  const f32 withRuby = all(nGUI::ELEMENT_LINE)[0]->payload.line.height;
  // With ruby space for every line, a line without ruby is as tall.
  settings.flags |= nGUI::MessageSettings::FLAG_USE_RUBY;
  run("<RUBY 16><RB>abcd</RB><RT>xy</RT></RUBY>\nab");
  auto l = all(nGUI::ELEMENT_LINE);
  EXPECT_FLOAT_EQ(l[0]->payload.line.height, l[1]->payload.line.height);
  settings.flags &= ~nGUI::MessageSettings::FLAG_USE_RUBY;
  run("<RUBY 16><RB>abcd</RB><RT>xy</RT></RUBY>\nab");
  // The run above freed the old lines, so they have to be collected again.
  l = all(nGUI::ELEMENT_LINE);
  EXPECT_FLOAT_EQ(l[0]->payload.line.height, withRuby);
  EXPECT_LT(l[1]->payload.line.height, withRuby);
  // The font is a local of this test and the system lives on until TearDown, so the system must
  // let go of it here.
  gui->setRubyFont(nullptr);
}

TEST_F(LayoutTest, VerticalColumnsRunRightToLeft) {
  settings.direction = 1;
  settings.setLineSpace(4);
  cGUIMessageAnalyzer::Owner o = owner(false);
  // Columns are laid out from this edge toward the left: the first one's right side is at 100, and
  // the next one's right side lies the line space of 4 left of the first one's left side.
  o.originX = 100.0f;
  cGUIMessageAnalyzer a(o, cGUIMessageAnalyzer::OWNER_OBJECT, -1);
  chain = a.analyze("ab\ncd", 5);
  auto l = all(nGUI::ELEMENT_LINE);
  ASSERT_EQ(l.size(), 2u);
  EXPECT_FLOAT_EQ(l[0]->payload.line.x + l[0]->payload.line.width, 100.0f);
  EXPECT_FLOAT_EQ(l[1]->payload.line.x + l[1]->payload.line.width + 4.0f, l[0]->payload.line.x);
  auto c = all(nGUI::ELEMENT_CHAR);
  EXPECT_GT(c[1]->payload.glyph.y, c[0]->payload.glyph.y);  // down the column
}

TEST_F(LayoutTest, ALongTextWrapsIntoLinesThatFit) {
  settings.size[0] = 200.0f;
  settings.setAutoWrap(2);
  std::string text;
  // Mixes colours, ruby, spaces and hyphenating wraps so that breaks fall near many kinds of
  // element, with a text long enough to need the pool again and again.
  for (int i = 0; i < 12; ++i) text += "<COL ff8000ff>word</COL> <RUBY><RB>ab</RB><RT>c</RT></RUBY><WW>xyz ";
  run(text + "<PAGE>\n" + text, true);
  ASSERT_NE(chain, nullptr) << std::hex << status;
  // The half unit of slack takes up float rounding in the summed widths.
  for (MessageElement* l : all(nGUI::ELEMENT_LINE)) EXPECT_LE(l->payload.line.width, 200.5f);
  // Shows that wrapping took place; the loop above would also pass if there were no lines.
  EXPECT_GT(all(nGUI::ELEMENT_LINE).size(), 6u);
  const std::string ascii = "The witness said she saw the defendant at the gate. ";
  const std::string kana = "\xe3\x81\x82\xe3\x81\x84\xe3\x81\x86\xe3\x81\x88\xe3\x81\x8a";
  std::string page;
  for (int i = 0; i < 2; ++i)
    page += "<COL ff8000ff>Objection!</COL> " + ascii + "<RUBY><RB>" + kana + "</RB><RT>" + kana +
            "</RT></RUBY><SIZE 20>" + kana + "</SIZE><WW>";
  // Ends the page within a word, so the last line does not finish on a space or a wrap tag.
  page += ascii.substr(0, 44);
  run(page, true);
  ASSERT_NE(chain, nullptr) << std::hex << status;
  for (MessageElement* l : all(nGUI::ELEMENT_LINE)) EXPECT_LE(l->payload.line.width, 200.5f);
  // The same page in a wider box with larger letters, twice over with a page break between, so
  // that other break positions are met.
  settings.size[0] = 480.0f;
  settings.size[1] = 320.0f;
  settings.fontSize[0] = settings.fontSize[1] = 24;
  run(page + "<PAGE>\n" + page, true);
  ASSERT_NE(chain, nullptr) << std::hex << status;
  for (MessageElement* l : all(nGUI::ELEMENT_LINE)) EXPECT_LE(l->payload.line.width, 480.5f);
}

}  // namespace
