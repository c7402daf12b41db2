#include "tools/story/KxStoryCompiler.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "tools/builders/KxGmdBuilder.h"

namespace {

// Page ends are the plain one: the advance input turns the page.
constexpr u32 kPageEnd = 23;
constexpr u32 kScenarioMax = 10;
constexpr u32 kFlagTypeMax = 8;
constexpr u32 kSpeedMax = 10;
// The music table has rows 0 to 202.
constexpr s64 kMusicRowMax = 202;
// The fade times are the script wait table's indices (sixtieths of a second).
constexpr u32 kFadeTimeMax = 8;
constexpr s64 kWaitTable[kFadeTimeMax + 1] = {0, 15, 30, 45, 60, 80, 120, 180, 4};
// The court record's defined rows (row 0 is the empty placeholder).
constexpr s64 kEvidenceMax = 235;
constexpr s64 kProfileMax = 119;
// The scenario keeps ten testimony entries, the closing one among them, and
// four answers.
constexpr u32 kStatementMax = 9;
constexpr u32 kAnswerMax = 4;
constexpr s64 kLifeMax = 100;
constexpr u32 kBannerMax = 2;
constexpr u32 kChapterEndKindMax = 3;
constexpr s64 kPositionMax = 63;

struct Colour {
  const char* name;
  u32 command;
};
constexpr Colour kColours[] = {{"white", 5}, {"orange", 6}, {"blue", 7},  {"green", 8},
                               {"yellow", 9}, {"red", 10},  {"cyan", 11}, {"grey", 12}};

// A label number is not known until the file is read whole: its place in the
// text is held by this mark around the label's name.
constexpr char kRefOpen = '\x01';
constexpr char kRefClose = '\x02';

// Every blank-space character is blank, as the word splitter takes it.
constexpr const char* kBlank = " \t\r\n\f\v";

std::string trim(const std::string& s) {
  const size_t a = s.find_first_not_of(kBlank);
  if (a == std::string::npos) return {};
  const size_t b = s.find_last_not_of(kBlank);
  return s.substr(a, b - a + 1);
}

std::vector<std::string> words(const std::string& s) {
  std::istringstream in(s);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

bool readInt(const std::string& word, s64 min, s64 max, s64* out) {
  if (word.empty() || word.size() > 10) return false;
  char* end = nullptr;
  const long long v = std::strtoll(word.c_str(), &end, 10);
  if (*end != '\0' || v < min || v > max) return false;
  *out = v;
  return true;
}

bool isName(const std::string& s) {
  if (s.empty() || s.size() > 31) return false;
  for (char c : s)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
  return true;
}

// The next UTF-8 character of s at i; false for a broken sequence.
bool nextCode(const std::string& s, size_t* i, u32* code) {
  const u8 c = u8(s[*i]);
  u32 n = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : 4;
  if (n == 4 || *i + n >= s.size() + (n ? 0 : 1)) return false;
  u32 v = n == 0 ? c : c & (0x3F >> n);
  for (u32 k = 1; k <= n; ++k) {
    const u8 b = u8(s[*i + k]);
    if ((b & 0xC0) != 0x80) return false;
    v = (v << 6) | (b & 0x3F);
  }
  *i += n + 1;
  *code = v;
  return true;
}

std::string cmd(u32 id, const std::vector<s64>& args = {}) {
  char name[8];
  std::snprintf(name, sizeof name, "C%03u", id);
  std::string s = "<" + std::string(name);
  for (s64 a : args) s += " " + std::to_string(a);
  return s + ">";
}

std::string ref(const std::string& label) { return std::string(1, kRefOpen) + label + kRefClose; }

struct Reference {
  std::string label;
  u32 line;
};

class ScriptReader {
 public:
  ScriptReader(const std::string& file, const KxStoryList& list, const std::set<u32>& glyphs, std::string* error)
      : mFile(file), mList(list), mGlyphs(glyphs), mError(error) {}

  bool read(const std::string& text, KxStoryScript* out) {
    std::istringstream lines(text);
    std::string raw;
    for (mLine = 1; std::getline(lines, raw); ++mLine) {
      const std::string line = trim(raw);
      if (line.empty() || line[0] == '#') continue;
      if (line.rfind("label", 0) == 0 && (line.size() == 5 || std::strchr(kBlank, line[5]))) {
        if (!endLabel()) return false;
        const std::vector<std::string> w = words(line);
        if (w.size() != 2 || !isName(w[1])) return fail("a label line is \"label <name>\" (letters, digits, '_')");
        if (mNumbers.count(w[1])) return fail("the label \"" + w[1] + "\" twice");
        mNumbers[w[1]] = u32(mLabels.size());
        mLabels.emplace_back(w[1], "");
        mLabelLines.push_back(mLine);
        continue;
      }
      if (mLabels.empty()) return fail("text before the first label");
      if (!readText(line)) return false;
    }
    --mLine;
    if (!endLabel()) return false;
    if (mLabels.empty()) return fail("a script without a label");
    for (const Reference& r : mRefs)
      if (!mNumbers.count(r.label)) {
        mLine = r.line;
        return fail("the label \"" + r.label + "\" is used but not defined");
      }
    // The player runs on past a label's end into the next one's text.
    for (size_t i = 0; i < mLabels.size(); ++i)
      if (mEnds[i].empty()) {
        mLine = mLabelLines[i];
        return fail("the label \"" + mLabels[i].first +
                    "\" falls off its end: end it with <goto>, <choice>, <scene>, <end>, <examine> or <gameover>");
      }
    // Shown outside the cross-examination, a statement goes back to it.
    for (const Reference& st : mStatementLabels)
      if (mEnds[mNumbers.at(st.label)] != "examine") {
        mLine = st.line;
        return fail("the statement's label \"" + st.label + "\" does not end with <examine>");
      }
    // Every mark becomes its label's number.
    for (auto& [name, body] : mLabels) {
      std::string done;
      for (size_t i = 0; i < body.size(); ++i) {
        if (body[i] != kRefOpen) {
          done += body[i];
          continue;
        }
        const size_t end = body.find(kRefClose, i);
        done += std::to_string(mNumbers.at(body.substr(i + 1, end - i - 1)));
        i = end;
      }
      body = std::move(done);
    }
    out->labels = std::move(mLabels);
    return true;
  }

 private:
  bool fail(const std::string& why) {
    if (mError) *mError = mFile + ":" + std::to_string(mLine) + ": " + why;
    return false;
  }

  std::string& body() { return mLabels.back().second; }

  // Characters left on a page that neither ends nor jumps would stop the
  // story there.
  bool endLabel() {
    if (!mLabels.empty() && mPageText) return fail("the label \"" + mLabels.back().first + "\" ends inside a page");
    if (!mLabels.empty()) mEnds.push_back(mEnd);
    mEnd.clear();
    mPageText = false;
    mLineBreak = false;
    return true;
  }

  bool readText(const std::string& line) {
    // A new source line of a page that has text is a new line of the page.
    if (mPageText) mLineBreak = true;
    for (size_t i = 0; i < line.size();) {
      if (line[i] == '<') {
        const size_t end = line.find('>', i);
        if (end == std::string::npos) return fail("a tag without its '>'");
        if (!readTag(line.substr(i + 1, end - i - 1))) return false;
        i = end + 1;
        continue;
      }
      const size_t at = i;
      u32 code = 0;
      if (!nextCode(line, &i, &code)) return fail("a broken UTF-8 character");
      if (code == '>') return fail("a '>' outside a tag");
      // Control characters would read as the marks of label numbers.
      if (code < 0x20 || code == 0x7F) return fail("a control character in the text");
      if (!mGlyphs.empty() && !mGlyphs.count(code)) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "U+%04X", code);
        return fail("the font has no glyph for '" + line.substr(at, i - at) + "' (" + hex + ")");
      }
      if (mLineBreak) body() += '\n';
      mLineBreak = false;
      body() += line.substr(at, i - at);
      mPageText = true;
      mEnd.clear();
    }
    return true;
  }

  bool number(const std::string& word, s64 min, s64 max, const char* what, s64* out) {
    if (readInt(word, min, max, out)) return true;
    return fail(std::string(what) + " is a number from " + std::to_string(min) + " to " + std::to_string(max) +
                ", not \"" + word + "\"");
  }

  bool label(const std::string& word, std::string* out) {
    if (!isName(word)) return fail("\"" + word + "\" is not a label name");
    mRefs.push_back({word, mLine});
    *out = ref(word);
    return true;
  }

  bool readTag(const std::string& inside) {
    const std::vector<std::string> w = words(inside);
    if (w.empty()) return fail("an empty tag");
    const std::string& tag = w[0];
    struct Shape {
      const char* name;
      size_t args;
      const char* form;
    };
    static constexpr Shape kShapes[] = {
        {"speaker", 2, "<speaker <character> <name tag>>"},
        {"colour", 1, "<colour <name>>"},
        {"wait", 1, "<wait <sixtieths>>"},
        {"speed", 1, "<speed <0-10>>"},
        {"page", 0, "<page>"},
        {"set", 2, "<set <flag type> <flag>>"},
        {"unset", 2, "<unset <flag type> <flag>>"},
        {"if", 4, "<if <flag type> <flag> on|off <label>>"},
        {"goto", 1, "<goto <label>>"},
        {"choice", 2, "<choice <label> <label>>"},
        {"scene", 2, "<scene <scenario> <scene>>"},
        {"fade", 2, "<fade in|out <time 0-8>>"},
        {"close", 0, "<close>"},
        {"music", 1, "<music <row 0-202>|stop>"},
        {"end", 0, "<end>"},
        {"chapterend", 1, "<chapterend <kind 0-3>>"},
        {"testimony", 0, "<testimony>"},
        {"statement", 4, "<statement <label> <press label> <right label|-> <wrong label>>"},
        {"closing", 1, "<closing <label>>"},
        {"answer", 3, "<answer <statement label> evidence|profile <id>>"},
        {"examine", 0, "<examine>"},
        {"hold", 2, "<hold evidence|profile <id>>"},
        {"drop", 2, "<drop evidence|profile <id>>"},
        {"gauge", 1, "<gauge on|off>"},
        {"penalty", 2, "<penalty <life 1-100> <lost label>>"},
        {"life", 1, "<life full>"},
        {"banner", 2, "<banner <0-2> on|off>"},
        {"gameover", 0, "<gameover>"},
        {"layout", 2, "<layout <layout> <camera>>"},
        {"camera", 1, "<camera <camera>>"},
        {"enter", 2, "<enter <character> <position>>"},
        {"leave", 1, "<leave <character>>"},
        {"action", 2, "<action <character> <action>>"},
    };
    const Shape* shape = nullptr;
    for (const Shape& s : kShapes)
      if (tag == s.name) shape = &s;
    if (!shape) return fail("unknown tag <" + tag + ">");
    // What the label ends with, if nothing comes after this tag.
    static constexpr const char* kJumps[] = {"goto", "choice", "scene", "end", "examine", "gameover"};
    mEnd.clear();
    for (const char* j : kJumps)
      if (tag == j) mEnd = tag;
    if (w.size() - 1 != shape->args)
      return fail("<" + tag + "> takes " + std::to_string(shape->args) + " argument" + (shape->args == 1 ? "" : "s") +
                  ", not " + std::to_string(w.size() - 1) + ": " + shape->form);
    s64 a = 0, b = 0;
    std::string l0, l1;
    std::string& out = body();
    if (tag == "speaker") {
      if (!number(w[1], 0, 9999, "the character", &a)) return false;
      if (!number(w[2], 0, s64(mList.names.size()) - 1, "the name tag", &b)) return false;
      out += cmd(41, {a, b});
    } else if (tag == "colour") {
      u32 id = 0;
      for (const Colour& c : kColours)
        if (w[1] == c.name) id = c.command;
      if (!id) return fail("\"" + w[1] + "\" is not a colour (white orange blue green yellow red cyan grey)");
      out += cmd(id);
    } else if (tag == "wait") {
      if (!number(w[1], 0, 3600, "the wait", &a)) return false;
      out += cmd(3, {a});
    } else if (tag == "speed") {
      if (!number(w[1], 0, kSpeedMax, "the speed", &a)) return false;
      out += cmd(25, {a});
    } else if (tag == "page") {
      // A typed page swallows the first line break after it: this one, so
      // that the next page keeps every break of its source.
      out += cmd(kPageEnd) + "<PAGE>\n";
      mPageText = false;
      mLineBreak = false;
    } else if (tag == "set" || tag == "unset") {
      if (!number(w[1], 0, kFlagTypeMax, "the flag type", &a) || !number(w[2], 0, 9999, "the flag", &b)) return false;
      out += cmd(tag == "set" ? 28 : 29, {a, b});
    } else if (tag == "if") {
      if (!number(w[1], 0, kFlagTypeMax, "the flag type", &a) || !number(w[2], 0, 9999, "the flag", &b)) return false;
      if (w[3] != "on" && w[3] != "off") return fail("the wanted state is \"on\" or \"off\", not \"" + w[3] + "\"");
      if (!label(w[4], &l0)) return false;
      out += "<C030 " + std::to_string(a) + " " + std::to_string(b) + (w[3] == "on" ? " 1 " : " 0 ") + l0 + ">";
    } else if (tag == "goto") {
      if (!label(w[1], &l0)) return false;
      out += "<C004 " + l0 + ">";
    } else if (tag == "choice") {
      if (!label(w[1], &l0) || !label(w[2], &l1)) return false;
      // Empty the entries, add choice rows 0 and 1 with their labels, take the answer.
      out += cmd(221) + "<C222 0 " + l0 + "><C222 1 " + l1 + ">" + cmd(223);
    } else if (tag == "scene") {
      if (!number(w[1], 0, kScenarioMax, "the scenario", &a) || !number(w[2], 0, 9999, "the scene", &b)) return false;
      if (!mList.find(u32(a), u32(b)))
        return fail("no script for scenario " + std::to_string(a) + " scene " + std::to_string(b) +
                    " in the story list");
      out += cmd(31, {a, b});
    } else if (tag == "fade") {
      // The master fade of the screen: in uncovers the picture and waits for
      // the fader; out covers it in black and waits the fade's time, since
      // a covering fader stays busy.
      if (w[1] != "in" && w[1] != "out") return fail("a fade is \"in\" or \"out\", not \"" + w[1] + "\"");
      if (!number(w[2], 0, kFadeTimeMax, "the fade time", &a)) return false;
      if (w[1] == "in")
        out += cmd(70, {0, a, 0}) + cmd(71);
      else
        out += cmd(70, {1, a, 0}) + cmd(3, {kWaitTable[a]});
    } else if (tag == "close") {
      out += cmd(63);
    } else if (tag == "music") {
      // A row of the music table on the music channel, or the channel
      // stopped with its default fade.
      if (w[1] == "stop") {
        out += cmd(605);
      } else {
        if (!number(w[1], 0, kMusicRowMax, "the music row", &a)) return false;
        out += cmd(604, {a});
      }
    } else if (tag == "end") {
      out += cmd(1);
    } else if (tag == "chapterend") {
      // The chapter's end over the check screen's card: its question, the
      // save it offers; waited out.
      if (!number(w[1], 0, kChapterEndKindMax, "the chapter end's kind", &a)) return false;
      out += cmd(397, {a});
    } else if (tag == "layout") {
      // The scene's layout behind the short white dissolve, seen through
      // one of its cameras; waited out.
      if (!number(w[1], 0, 9999, "the layout", &a) || !number(w[2], 0, 255, "the camera", &b)) return false;
      out += cmd(77, {a, b, 0});
    } else if (tag == "camera") {
      if (!number(w[1], 0, 255, "the camera", &a)) return false;
      out += cmd(526, {0, a}) + cmd(525);
    } else if (tag == "enter") {
      if (!number(w[1], 0, 9999, "the character", &a) || !number(w[2], 0, kPositionMax, "the position", &b))
        return false;
      out += cmd(140, {a, 0, b, 0, 0});
    } else if (tag == "leave") {
      if (!number(w[1], 0, 9999, "the character", &a)) return false;
      out += cmd(141, {a, 0, 0});
    } else if (tag == "action") {
      if (!number(w[1], 0, 9999, "the character", &a) || !number(w[2], 0, 255, "the action", &b)) return false;
      out += cmd(146, {a, b});
    } else {
      return readCourtTag(w);
    }
    // A jump leaves the page: what it typed stays up no longer.
    if (tag == "goto" || tag == "choice" || tag == "scene" || tag == "end") {
      mPageText = false;
      mLineBreak = false;
    }
    return true;
  }

  // The court record's list kind (0 evidence, 1 person file) and a row of it.
  bool item(const std::string& kind, const std::string& id, s64* list, s64* row) {
    if (kind != "evidence" && kind != "profile")
      return fail("an item is \"evidence\" or \"profile\", not \"" + kind + "\"");
    *list = kind == "evidence" ? 0 : 1;
    return number(id, 1, *list == 0 ? kEvidenceMax : kProfileMax,
                  *list == 0 ? "the evidence" : "the person file", row);
  }

  // The courtroom's tags: the testimony and its answers, the court record's
  // holdings, the life gauge and the game over.
  bool readCourtTag(const std::vector<std::string>& w) {
    const std::string& tag = w[0];
    std::string& out = body();
    s64 a = 0, b = 0;
    std::string l0, l1, l2, l3;
    if (tag == "testimony") {
      mStatements.clear();
      mAnswers = 0;
      mClosed = false;
      out += cmd(240);
    } else if (tag == "statement") {
      if (mClosed) return fail("a statement after the testimony's <closing>");
      if (mStatements.size() == kStatementMax)
        return fail("a testimony holds at most " + std::to_string(kStatementMax) + " statements");
      // "-": no item is right here. The key must still be one no answer
      // names: the statement's own label is.
      const bool noRight = w[3] == "-";
      if (!label(w[1], &l0) || !label(w[2], &l1) || !label(noRight ? w[1] : w[3], &l2) || !label(w[4], &l3))
        return false;
      for (const Statement& o : mStatements) {
        if (o.shown == w[1]) return fail("the statement \"" + w[1] + "\" twice in the testimony");
        // The key is how an answer finds its statement.
        if (!noRight && (o.key == w[3] || o.shown == w[3]))
          return fail("the right label \"" + w[3] + "\" is another statement's");
        if (o.key == w[1]) return fail("the statement \"" + w[1] + "\" is another statement's right label");
      }
      mStatements.push_back({w[1], noRight ? w[1] : w[3], noRight});
      mStatementLabels.push_back({w[1], mLine});
      // Shown always: no story flag holds it back.
      out += "<C241 0 0 " + l0 + " " + l1 + " " + l2 + " " + l3 + ">";
    } else if (tag == "closing") {
      if (mStatements.empty()) return fail("<closing> before a statement");
      if (mClosed) return fail("a second <closing> in the testimony");
      if (!label(w[1], &l0)) return false;
      mClosed = true;
      out += "<C242 " + l0 + ">";
    } else if (tag == "answer") {
      const Statement* st = nullptr;
      for (const Statement& o : mStatements)
        if (o.shown == w[1]) st = &o;
      if (!st) return fail("no statement \"" + w[1] + "\" in the testimony before the answer");
      if (st->noRight) return fail("the statement \"" + w[1] + "\" has no right label (\"-\")");
      const std::string* right = &st->key;
      if (mAnswers == kAnswerMax) return fail("a testimony holds at most " + std::to_string(kAnswerMax) + " answers");
      if (!item(w[2], w[3], &a, &b)) return false;
      if (!label(*right, &l0)) return false;
      ++mAnswers;
      out += "<C244 " + l0 + " " + std::to_string(a) + " " + std::to_string(b) + ">";
    } else if (tag == "examine") {
      if (!mClosed) return fail("<examine> before the testimony's <closing>");
      // It always jumps to a statement.
      out += cmd(243);
      mPageText = false;
      mLineBreak = false;
    } else if (tag == "hold" || tag == "drop") {
      if (!item(w[1], w[2], &a, &b)) return false;
      out += cmd(tag == "hold" ? 100 : 101, {a, b});
    } else if (tag == "gauge") {
      if (w[1] != "on" && w[1] != "off") return fail("the gauge is \"on\" or \"off\", not \"" + w[1] + "\"");
      // Off waits until the gauge has gone out, so that what follows (a
      // game over's cover) comes over a picture without it.
      out += w[1] == "on" ? cmd(280, {1}) : cmd(281) + cmd(282);
    } else if (tag == "penalty") {
      if (!number(w[1], 1, kLifeMax, "the life lost", &a)) return false;
      // With no life left it would take the life again and again.
      if (w[2] == mLabels.back().first) return fail("<penalty> into its own label \"" + w[2] + "\"");
      if (!label(w[2], &l0)) return false;
      // The damage shown, taken with its sound, waited out; then the jump
      // when no life is left.
      out += cmd(279, {a}) + cmd(283) + cmd(282) + "<C284 " + l0 + ">";
    } else if (tag == "life") {
      if (w[1] != "full") return fail("the life tag is <life full>, not <life " + w[1] + ">");
      out += cmd(286) + cmd(281);
    } else if (tag == "banner") {
      if (!number(w[1], 0, kBannerMax, "the banner", &a)) return false;
      if (w[2] != "on" && w[2] != "off") return fail("a banner is \"on\" or \"off\", not \"" + w[2] + "\"");
      out += cmd(193, {a, w[2] == "on" ? 1 : 0});
    } else {
      // The game over's menu leaves for the retry or the title: nothing
      // after it runs.
      out += cmd(285);
      mPageText = false;
      mLineBreak = false;
    }
    return true;
  }

  const std::string& mFile;
  const KxStoryList& mList;
  const std::set<u32>& mGlyphs;
  std::string* mError;
  u32 mLine = 0;
  std::vector<std::pair<std::string, std::string>> mLabels;
  std::map<std::string, u32> mNumbers;
  std::vector<Reference> mRefs;
  bool mPageText = false;
  bool mLineBreak = false;
  // Each label's line, and the jump it ends with ("" when none).
  std::vector<u32> mLabelLines;
  std::vector<std::string> mEnds;
  std::string mEnd;
  std::vector<Reference> mStatementLabels;
  // The testimony being written: each statement's label and its key (the
  // right label, or its own label when no item is right).
  struct Statement {
    std::string shown, key;
    bool noRight = false;
  };
  std::vector<Statement> mStatements;
  u32 mAnswers = 0;
  bool mClosed = false;
};

}  // namespace

const KxStoryScene* KxStoryList::find(u32 scenario, u32 scene) const {
  for (const KxStoryScene& s : scenes)
    if (s.scenario == scenario && s.scene == scene) return &s;
  return nullptr;
}

std::string KxStoryScript::build() const {
  KxGmdBuilder b;
  b.setName("_" + name);
  for (const auto& [label, text] : labels) b.add(label, text);
  return b.build();
}

s32 KxStoryScript::findLabel(const std::string& label) const {
  for (size_t i = 0; i < labels.size(); ++i)
    if (labels[i].first == label) return s32(i);
  return -1;
}

std::vector<std::string> KxStoryScript::pageTexts(u32 label) const {
  if (label >= labels.size()) return {};
  const std::string& text = labels[label].second;
  std::vector<std::string> pages(1);
  for (size_t i = 0; i < text.size();) {
    if (text[i] == '<') {
      const size_t end = text.find('>', i);
      if (end == std::string::npos) break;
      if (text.compare(i, end - i + 1, "<PAGE>") == 0) pages.emplace_back();
      i = end + 1;
      continue;
    }
    if (text[i] != '\n') pages.back() += text[i];
    ++i;
  }
  // What follows the last page end is no page of its own unless it types.
  if (pages.size() > 1 && pages.back().empty()) pages.pop_back();
  return pages;
}

bool kxLoadStory(const std::string& dataFolder, KxStoryList* list, std::vector<KxStoryScript>* scripts,
                 std::string* error) {
  auto read = [&](const std::string& path, std::string* text) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    *text = bytes.str();
    if (!in && error) *error = path + ": cannot be read";
    return bool(in);
  };
  const KxStoryCompiler compiler;
  const std::string folder = dataFolder + "/story/";
  std::string text;
  KxStoryList story;
  if (!read(folder + "story.txt", &text) || !compiler.parseList(folder + "story.txt", text, &story, error))
    return false;
  std::vector<KxStoryScript> compiled;
  for (const KxStoryScene& scene : story.scenes) {
    KxStoryScript script;
    const std::string path = folder + scene.script + ".txt";
    if (!read(path, &text) || !compiler.compile(path, text, story, scene.script, &script, error)) return false;
    compiled.push_back(std::move(script));
  }
  *list = std::move(story);
  *scripts = std::move(compiled);
  return true;
}

bool KxStoryCompiler::parseList(const std::string& file, const std::string& text, KxStoryList* out,
                                std::string* error) const {
  std::istringstream lines(text);
  std::string raw;
  KxStoryList list;
  for (u32 number = 1; std::getline(lines, raw); ++number) {
    auto fail = [&](const std::string& why) {
      if (error) *error = file + ":" + std::to_string(number) + ": " + why;
      return false;
    };
    const std::string line = trim(raw);
    if (line.empty() || line[0] == '#') continue;
    const std::vector<std::string> w = words(line);
    if (w.empty()) continue;
    if (w[0] == "name") {
      const std::string name = trim(line.substr(4));
      if (name.empty()) return fail("a name line is \"name <text>\"");
      // The name tag draws the name with the story's font.
      for (size_t i = 0; i < name.size();) {
        u32 code = 0;
        if (!nextCode(name, &i, &code)) return fail("a broken UTF-8 character");
        if (!mGlyphs.empty() && !mGlyphs.count(code)) return fail("the font has no glyph for a character of the name");
      }
      list.names.push_back(name);
      continue;
    }
    if (w[0] != "scene") return fail("a line is \"scene ...\" or \"name ...\", not \"" + w[0] + "\"");
    if (w.size() != 5) return fail("a scene line is \"scene <scenario> <scene> <chapter> <script>\"");
    s64 v[3] = {};
    if (!readInt(w[1], 0, kScenarioMax, &v[0])) return fail("the scenario is a number from 0 to 10");
    if (!readInt(w[2], 0, 9999, &v[1]) || !readInt(w[3], 0, 9999, &v[2]))
      return fail("the scene and chapter are numbers from 0 to 9999");
    if (!isName(w[4])) return fail("\"" + w[4] + "\" is not a script name (letters, digits, '_')");
    KxStoryScene s{u32(v[0]), u32(v[1]), u32(v[2]), w[4], number};
    if (list.find(s.scenario, s.scene)) return fail("scene " + w[2] + " of scenario " + w[1] + " twice");
    // The script table is read by row: scene n is row n.
    if (s.scene > 0 && !list.find(s.scenario, s.scene - 1))
      return fail("scene " + w[2] + " of scenario " + w[1] + " comes before scene " + std::to_string(s.scene - 1));
    for (const KxStoryScene& o : list.scenes)
      if (o.script == s.script) return fail("the script \"" + s.script + "\" is in the list twice");
    list.scenes.push_back(s);
  }
  if (list.scenes.empty()) {
    if (error) *error = file + ": the story list names no scene";
    return false;
  }
  *out = std::move(list);
  return true;
}

bool KxStoryCompiler::compile(const std::string& file, const std::string& text, const KxStoryList& list,
                              const std::string& name, KxStoryScript* out, std::string* error) const {
  KxStoryScript script;
  script.name = name;
  ScriptReader reader(file, list, mGlyphs, error);
  if (!reader.read(text, &script)) return false;
  *out = std::move(script);
  return true;
}
