// Typed text: characters appear at the typing speed with the remainder kept,
// pauses, stays, pages and timed hiding follow the text, the requests move
// the typing on, and every change reaches the owning unit.
#include "engine/gui/cGUIObjText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/gui/sGUI.h"
#include "engine/gui/uGUI.h"
#include "tests/engine/gui/TypedTextTestSupport.h"

namespace {

// Records the typing callbacks in arrival order. Nothing clears the lists, so an expectation
// covers every text set since the test began.
class uGUITypingEvents : public uGUI {
 public:
  // The pair is stored as old then new, the reverse of the argument order, so {0, 1} reads as idle
  // to typing.
  void onTypingStateChanged(cGUIObjText*, u32 state, u32 old) override {
    states.push_back({old, state});
  }
  void onTypingCharacters(cGUIObjText*, s32 count) override { counts.push_back(count); }
  void onTypingGlyph(cGUIObjText*, u32 code) override { glyphs += char(code); }
  std::vector<std::pair<u32, u32>> states;
  std::vector<s32> counts;
  std::string glyphs;
};

// Runs the script commands the typing reaches.
class ScriptText : public cGUIObjText {
 public:
  // The cast relies on the record's data being a C string, which holds because
  // CommandGUI::analyzeTag passes names' characters. The text is copied here.
  void onUserElement(void* data) override { commands.push_back(static_cast<const char*>(data)); }
  std::vector<std::string> commands;
};

// CMD appends a script command record, as the game's tag hook does.
class CommandGUI : public sGUI {
 public:
  // The record keeps a bare pointer into names, so a stored string must not move or be destroyed
  // while a chain still refers to it.
  void analyzeTag(void* analyzer, u32 tag, const char* argument, bool, KxObject*) override {
    if (tag == cGUIMessageAnalyzer::tagCode("CMD"))
      static_cast<cGUIMessageAnalyzer*>(analyzer)->addUserElement(const_cast<char*>(names.emplace_back(argument).c_str()),
                                                                  0.0f, 0.0f);
  }
  // The strings belong to names, so a released record has nothing to free.
  void releaseUserData(void*) override {}
  // A short string may keep its characters inside the std::string object, so growing the vector
  // could move them and leave records dangling. Entries add up over a whole test, and 64 is the
  // limit for all its CMD tags together.
  CommandGUI() { names.reserve(64); }  // the records' texts stay where they are
  std::vector<std::string> names;
};

class TypedTextTest : public kxtest::TypedTextFixture<ScriptText, uGUITypingEvents, CommandGUI> {
 protected:
  void SetUp() override {
    TypedTextFixture::SetUp();
    text.setVisible(true);
  }
  // Reads the glyphs between the draw start and the draw end, which is exclusive. A null end runs
  // to the end of the chain.
  std::string shown() const {
    std::string s;
    for (nGUI::MessageElement* e = text.getDrawStart(); e && e != text.getDrawEnd(); e = e->next)
      if (e->getKind() == nGUI::ELEMENT_CHAR && e->payload.glyph.glyph) s += char(e->payload.glyph.glyph->mCode);
    return s;
  }
};

using P = std::pair<u32, u32>;

// Each character takes 10 frames: the 9th shows nothing, the 10th shows 'H', the 49th still has
// four and the 50th completes the word and returns the state to idle.
TEST_F(TypedTextTest, CharactersAppearAtTheTypingSpeed) {
  set("Hello");
  EXPECT_EQ(text.getTypingState(), cGUIObjText::STATE_TYPING);
  frames(9);
  EXPECT_EQ(shown(), "");
  frames(1);
  EXPECT_EQ(shown(), "H");
  frames(39);
  EXPECT_EQ(shown(), "Hell");
  frames(1);
  EXPECT_EQ(shown(), "Hello");
  EXPECT_EQ(text.getTypingState(), cGUIObjText::STATE_IDLE);
  EXPECT_EQ(unit.states, (std::vector<P>{{0, 1}, {1, 0}}));
}

TEST_F(TypedTextTest, ALargeDeltaTypesSeveralAndKeepsTheRemainder) {
  text.setTypingEvent(true);
  text.setTypingFlag(cGUIObjText::TYPING_GLYPH_EVENT, true);
  set("abcd");
  // 25 at 10 per character gives two characters and leaves 5, reported as one count of 2. The
  // later update of 5 then completes the third character.
  text.update(25.0f);
  EXPECT_EQ(shown(), "ab");
  EXPECT_FLOAT_EQ(text.getElapsed(), 5.0f);
  EXPECT_EQ(unit.counts, std::vector<s32>{2});
  EXPECT_EQ(unit.glyphs, "ab");
  text.update(5.0f);
  EXPECT_EQ(shown(), "abc");
}

TEST_F(TypedTextTest, PausesStaysPagesAndHiding) {
  set("ab<TIME 30>cd");
  // The frame that types 'b' also enters the pause, so the 30 frames that follow are all pause,
  // and 'c' needs its own full 10.
  frames(20);
  EXPECT_EQ(text.getTypingState(), cGUIObjText::STATE_TIME);
  frames(30);
  EXPECT_EQ(text.getTypingState(), cGUIObjText::STATE_TYPING);
  frames(10);
  EXPECT_EQ(shown(), "abc");

  set("a<STAY>b");
  text.request(cGUIObjText::REQUEST_STAY_CANCEL);  // set early, taken once the stay is reached
  frames(10);
  EXPECT_EQ(text.getTypingState(), cGUIObjText::STATE_STAY);
  frames(1);
  EXPECT_EQ(text.getTypingState(), cGUIObjText::STATE_TYPING);
  frames(10);
  EXPECT_EQ(shown(), "ab");

  set("ab<PAGE>\ncd");
  frames(20);
  EXPECT_EQ(text.getTypingState(), cGUIObjText::STATE_PAGE);
  EXPECT_EQ(shown(), "ab");
  text.request(cGUIObjText::REQUEST_NEXT_PAGE);
  frames(1);
  // Turning the page restarts the count at zero. The line break after the tag costs no time, since
  // 20 frames suffice for 'c' and 'd'.
  EXPECT_EQ(text.getTypedCount(), 0);
  frames(20);
  EXPECT_EQ(shown(), "cd") << "only the second page is drawn";

  set("abc<DISP 60>");
  frames(30);
  EXPECT_EQ(text.getTypingState(), cGUIObjText::STATE_DISP);
  // The countdown starts once the last character is typed: 59 frames leave the text visible, and
  // the 60th hides it and ends the typing.
  frames(59);
  EXPECT_TRUE(text.isVisible());
  frames(1);
  EXPECT_FALSE(text.isVisible());
  EXPECT_EQ(text.getTypingState(), cGUIObjText::STATE_IDLE);
}

TEST_F(TypedTextTest, ShowAtOncePassesCommandsAndTypeWithoutWaitingRunsThem) {
  set("a<CMD one>b<CMD two>c<PAGE>d");
  text.request(cGUIObjText::REQUEST_FINISH_PAGE);
  frames(1);
  EXPECT_EQ(shown(), "abc");
  EXPECT_EQ(text.getTypingState(), cGUIObjText::STATE_PAGE);
  EXPECT_TRUE(text.commands.empty()) << "shown at once, the commands are passed unrun";

  set("a<CMD one>b<CMD two>c<TIME 5>d");
  // One frame types all three characters and runs both commands in text order, yet the timed pause
  // still stops it before 'd'.
  text.request(cGUIObjText::REQUEST_NO_WAIT);
  frames(1);
  EXPECT_EQ(shown(), "abc");
  EXPECT_EQ(text.getTypingState(), cGUIObjText::STATE_TIME);
  EXPECT_EQ(text.commands, (std::vector<std::string>{"one", "two"}));
}

// Only the two base characters are paid for and counted, at 10 frames each; the ruby glyphs join
// the drawn range along with them.
TEST_F(TypedTextTest, RubyTextTakesNoTimeOfItsOwn) {
  set("<RUBY><RB>ab</RB><RT>xy</RT></RUBY>c");
  frames(20);
  EXPECT_EQ(shown(), "abxy");
  EXPECT_EQ(text.getTypedCount(), 2);
}

TEST_F(TypedTextTest, TypingPositionRoundTripsAndRefusesUnknownStates) {
  set("ab<STAY>cd");
  frames(20);
  // The state sits in the high 32 bits and the count in the low 32, the two halves handed back to
  // setTypingPosition below.
  const u64 position = text.getTypingPosition();
  EXPECT_EQ(position >> 32, u64(cGUIObjText::STATE_STAY));
  set("ab<STAY>cd");
  // A refused call, whether for the state or for a negative count, leaves the current typing state
  // as it was.
  EXPECT_FALSE(text.setTypingPosition(s32(position & 0xffffffff), 6));
  EXPECT_FALSE(text.setTypingPosition(-1, 3));
  EXPECT_EQ(text.getTypingState(), cGUIObjText::STATE_TYPING);
  EXPECT_TRUE(text.setTypingPosition(s32(position & 0xffffffff), u32(position >> 32)));
  EXPECT_EQ(text.getTypingPosition(), position);
  EXPECT_EQ(text.getTypedCount(), 2);
  EXPECT_EQ(shown(), "ab");
  // A count beyond the chain ends the typing at the next update.
  EXPECT_TRUE(text.setTypingPosition(1000, cGUIObjText::STATE_TYPING));
  frames(1);
  EXPECT_EQ(text.getTypingState(), cGUIObjText::STATE_IDLE);
  text.clearMessage();
  // With no message the low half is -1 as a count and the high half is the idle state, 0.
  EXPECT_EQ(text.getTypingPosition(), 0xFFFFFFFFu);
}

TEST_F(TypedTextTest, ANewFontSizeLaysTheTextOutAgainAtTheNextUpdate) {
  set("ab");
  EXPECT_FLOAT_EQ(text.getTextWidth(), 20.0f);
  text.setFontSize(KxSize{32, 32});
  // The width still comes from the old layout, 10 per character; doubling the size shows only
  // after an update.
  EXPECT_FLOAT_EQ(text.getTextWidth(), 20.0f);
  frames(1);
  EXPECT_FLOAT_EQ(text.getTextWidth(), 40.0f);
}

TEST_F(TypedTextTest, AMessageObjectRevealsAndHidesItsCharacters) {
  cGUIObjMessage message;
  const std::string s = "abcdef";
  message.setMessage(s.c_str(), u32(s.size()));
  ASSERT_TRUE(message.isDrawable());
  auto visible = [&]() {
    std::string r;
    // Walks the whole chain, since hidden glyphs stay linked and only lose their visible flag.
    for (nGUI::MessageElement* e = message.getChain(); e; e = e->next)
      if (e->isGlyph()) r += e->isFlag(nGUI::ELEMENT_FLAG_VISIBLE) ? 'v' : '-';
    return r;
  };
  EXPECT_EQ(message.countChars(), 6);
  message.setCharsVisible(false, 0, 3);
  EXPECT_EQ(visible(), "---vvv");
  // A count of 0 means the rest of the page, so this hides all six before the next call shows
  // those from index 2 on.
  message.setCharsVisible(false, 0, 0);
  message.setCharsVisible(true, 2, 0);
  EXPECT_EQ(visible(), "--vvvv");  // up to the end of the page
  message.clearMessage();
  EXPECT_FALSE(message.isDrawable());
  EXPECT_EQ(message.getChain(), nullptr);
}

}  // namespace
