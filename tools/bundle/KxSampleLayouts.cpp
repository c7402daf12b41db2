/*
 * Reads the layout source into KxGuiBuilder records and writes each layout as a GUI resource.
 * kxParseLayoutSource hands every line to Parser::line, which offers it to the groups setting,
 * files, animation, instances and flow until one claims the keyword. The groups share one Layout,
 * which remembers the current animation, object, instance, track and owner, so the order of lines
 * decides what a line belongs to. Flow commands may name later ones, so they are held back until
 * finish(), which runs at the next layout line and once more at the end of the source.
 * writeSampleLayouts then adds the texture sizes and builds the bytes.
 */
#include "tools/bundle/KxSampleLayouts.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>

#include "engine/core/cResource.h"
#include "engine/gui/cGUIFontFilter.h"
#include "engine/gui/cGUIObject.h"
#include "engine/gui/cGUIVariable.h"
#include "engine/gui/rGUI.h"
#include "engine/gui/uGUI.h"
#include "tools/bundle/KxBundle.h"
#include "tools/bundle/KxDefaultTextures.h"
#include "tools/bundle/KxSourceLine.h"

namespace {

using V = KxGuiBuilder::Value;
constexpr u32 NONE = KxGuiBuilder::NONE;
constexpr u32 kMaxId = 0xFFFFFFFEu;  // -1 means none in the file

// The position of a name is passed on as the key's kind, so the order must match the nGUI key
// codes.
const char* const kKeyKinds[] = {"step", "offset", "trigger", "linear", "offset2", "spline", "ease-in", "ease-out", "curve"};
// The position is stored as the condition's operator. Equality and inequality must stay first,
// because language and typing conditions search only the first two entries.
const char* const kOperators[] = {"==", "!=", "<=", "<", ">=", ">"};

// A flow command until the names it gives are resolved at its layout's end.
struct Case {
  // Kept because the target is looked up only in finish(), where an unknown name still has to be
  // reported at the line of its case.
  u32 line;
  std::string target;
  KxGuiBuilder::FlowCase record;
};
struct Command {
  u32 line, id, kind;
  std::string name;
  std::vector<std::string> targets;  // jump: 1, list: any, call: 2; "-" none
  // An index into Layout::plays, not an id.
  u32 play = NONE;                   // a sequence command's flow sequence
  std::vector<Case> cases;           // a branch's
};
struct Play {
  u32 line;
  // Looked up in finish(). When it is empty the sequence keeps its own default for next, while "-"
  // sets NONE.
  std::string next;  // empty: none
  KxGuiBuilder::FlowSequence sequence;
};
struct Named {
  // The index is the position in order of declaration and the id is the number written in the
  // source. Parents and the source variable of a property event are stored by index; conditions,
  // flow tracks, execute lines and "until" use the id. Mixing them up would point at another
  // record.
  u32 index, id;
};

// Gives null both for an unknown class name and for a class that can't be created as the base, so
// callers need a single test.
const KxDTI* creatable(const std::string& name, const KxDTI& base) {
  const KxDTI* c = KxDTI::findByName(name.c_str());
  return c && c->isCreatableAs(base) ? c : nullptr;
}

bool readWord(std::istream& in, std::string* out) { return bool(in >> *out); }

// A property's name; one with a space ("Mouse Reaction") is written in double quotes.
bool readProperty(std::istream& in, std::string* out) {
  if (!readWord(in, out)) return false;
  if (out->empty() || (*out)[0] != '"') return true;
  std::string rest;
  // For "Mouse Reaction" the first word is "Mouse with its opening quote, and getline takes the
  // rest up to the closing one. Reaching the end of the line instead means the quote was never
  // closed. A word that is a lone quote counts as an opening quote, not as a closed name.
  if (out->size() == 1 || out->back() != '"') {
    if (!std::getline(in, rest, '"') || in.eof()) return false;
    *out += rest + '"';
  }
  // Refuses an empty quoted name, which is just the two quotes.
  if (out->size() < 3) return false;
  *out = out->substr(1, out->size() - 2);
  return true;
}

bool readType(std::istream& in, u8* type) {
  static const std::pair<const char*, u8> kTypes[] = {{"int", nGUI::VALUE_INT},     {"float", nGUI::VALUE_FLOAT},
                                                      {"bool", nGUI::VALUE_BOOL},   {"vector", nGUI::VALUE_VECTOR},
                                                      {"text", nGUI::VALUE_STRING}, {"event", nGUI::VALUE_EVENT_KEY}};
  std::string word;
  if (!readWord(in, &word)) return false;
  for (const auto& [name, code] : kTypes)
    if (word == name) {
      *type = code;
      return true;
    }
  return false;
}

// One value of the type; a text is the rest of the line.
bool readValue(std::istream& in, u8 type, V* out) {
  // Only the forms listed have a fixed number of fields. A text takes the whole rest of the line,
  // so nothing can follow it, and the callers' atEnd test then holds by itself.
  switch (type) {
    case nGUI::VALUE_INT: {
      s32 v;
      if (!kxReadSourceSigned(in, &v)) return false;
      *out = V::i(v);
      return true;
    }
    case nGUI::VALUE_FLOAT: {
      f32 v;
      if (!kxReadSourceFloat(in, &v)) return false;
      *out = V::f(v);
      return true;
    }
    case nGUI::VALUE_BOOL: {
      std::string word;
      if (!readWord(in, &word) || (word != "true" && word != "false")) return false;
      *out = V::b(word == "true");
      return true;
    }
    case nGUI::VALUE_VECTOR: {
      f32 v[4];
      for (f32& x : v)
        if (!kxReadSourceFloat(in, &x)) return false;
      *out = V::v4(v[0], v[1], v[2], v[3]);
      return true;
    }
    case nGUI::VALUE_EVENT_KEY: {
      // The number the key hands to the unit's event hook.
      s32 v;
      if (!kxReadSourceSigned(in, &v)) return false;
      *out = V::raw(nGUI::VALUE_EVENT_KEY, u32(v));
      return true;
    }
    default: {
      std::string text;
      // Blanks before and after the text are dropped and those inside it stay. A text that is
      // empty after this is an error.
      std::getline(in >> std::ws, text);
      while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.pop_back();
      if (text.empty()) return false;
      *out = V::s(text);
      return true;
    }
  }
}

// Gives the position of the word among the first count names, so a caller can allow just the start
// of a table.
bool readIndexed(std::istream& in, const char* const* names, u32 count, u32* out) {
  std::string word;
  if (!readWord(in, &word)) return false;
  for (u32 i = 0; i < count; ++i)
    if (word == names[i]) {
      *out = i;
      return true;
    }
  return false;
}

// Takes a word from the stream when there is one, so it has to be the last read of a line. It also
// answers true on a stream that has already failed, which is what lets an optional last field be
// missing.
bool atEnd(std::istream& in) {
  std::string extra;
  return !(in >> extra);
}

// The layout being read. The builder's records are reached through
// pointers while it is read, so it moves to the list only when it is done.
struct Layout {
  KxSampleLayout out;
  u64 id = 0;
  s32 width = 400, height = 240;
  // Bits 0 and 1 hold base-z, bit 2 the 30 frame rate, and bits 3 and 4 the language setting.
  u32 settings = 1, attr = 0;  // BaseZ 1 by default
  // Empty when there is no start line; finish() then uses command 0.
  std::string start;
  u32 startLine = 0;

  KxGuiBuilder::Animation* animation = nullptr;
  std::map<std::string, u32> objects, sequences;  // of the current animation
  KxGuiBuilder::Object* object = nullptr;
  KxGuiBuilder::Instance* instance = nullptr;
  std::map<std::string, Named> instances, variables;
  KxGuiBuilder::Track* track = nullptr;
  std::vector<Command> commands;
  std::map<std::string, u32> commandIndex;
  std::vector<Play> plays;
  // The instances named on execute lines, and for each the ids of the plays it executes in.
  std::map<u32, std::vector<u32>> executes;
  // The kind of record that init, track, case, event and execute lines attach to. It changes with
  // each new object, instance, flow command or animation.
  enum { NO_OWNER, OBJECT, INSTANCE, PLAY, BRANCH } owner = NO_OWNER;

  // Dropping the track here means a key line after a change of owner is refused until a new track
  // line comes, instead of landing on the old owner's track.
  void own(decltype(owner) o) {
    owner = o;
    track = nullptr;
  }
};

class Parser {
 public:
  Parser(std::vector<KxSampleLayout>* out, std::string* error) : mOut(out), mError(error) {}

  bool line(u32 n, const std::string& keyword, std::istringstream& in);
  // Writes the layout being read and hands it to the list.
  bool finish();
  bool isStarted() const { return mStarted; }

 private:
  // Reports at the line being read. finish() reports most errors at the lines kept with the
  // commands and plays instead, since it runs when a later line is current.
  bool fail(const std::string& why) const { return kxSourceLineError(mError, mLine, why); }
  // The five groups share one contract: a false result means an error was reported, while true
  // with known set to false means the keyword is not theirs and the next group may try it.
  bool setting(const std::string& keyword, std::istringstream& in, bool* known);
  bool files(const std::string& keyword, std::istringstream& in, bool* known);
  bool animation(const std::string& keyword, std::istringstream& in, bool* known);
  bool instances(const std::string& keyword, std::istringstream& in, bool* known);
  bool flow(const std::string& keyword, std::istringstream& in, bool* known);
  bool commandIndex(const std::string& name, u32 line, u32* index) const;

  std::vector<KxSampleLayout>* mOut;
  std::string* mError;
  u32 mLine = 0;
  bool mStarted = false;
  Layout mLayout;
};

bool Parser::line(u32 n, const std::string& keyword, std::istringstream& in) {
  mLine = n;
  if (keyword == "layout") {
    std::string path;
    if (!readWord(in, &path) || !atEnd(in)) return fail("a layout is its resource path");
    // The layout before this one is finished first, so that it is already in the list when the
    // path is checked for duplicates.
    if (mStarted && !finish()) return false;
    mLine = n;
    for (const KxSampleLayout& l : *mOut)
      if (l.path == path) return fail("the layout " + path + " is given twice");
    // A fresh Layout clears the names, the owner and the pointers into the previous builder, whose
    // records have moved to the list.
    mLayout = Layout{};
    mLayout.out.path = path;
    mLayout.out.line = n;
    mStarted = true;
    return true;
  }
  if (!mStarted) return fail("a layout starts with its \"layout\" line");
  bool known = false;
  // The chain ends at the first group that claims the keyword or fails. The order matters for
  // "track": animation() takes it only while an object is the owner and otherwise leaves it to
  // flow().
  if (!setting(keyword, in, &known) || (!known && !files(keyword, in, &known)) ||
      (!known && !animation(keyword, in, &known)) || (!known && !instances(keyword, in, &known)) ||
      (!known && !flow(keyword, in, &known)))
    return false;
  return known || fail("unknown keyword " + keyword);
}

bool Parser::setting(const std::string& keyword, std::istringstream& in, bool* known) {
  Layout& L = mLayout;
  *known = true;
  if (keyword == "id") {
    std::string word;
    char* end = nullptr;
    // strtoull would accept a minus sign and wrap the value, so it is refused here.
    if (!readWord(in, &word) || word[0] == '-') return fail("the id is a number");
    // Base 0 accepts decimal, 0x hex and, with a leading zero, octal: "010" is 8.
    L.id = std::strtoull(word.c_str(), &end, 0);
    if (*end != '\0' || !atEnd(in)) return fail("the id is a number");
    return true;
  }
  if (keyword == "screen") {
    u32 w, h;
    if (!kxReadSourceNumber(in, 1, 8192, &w) || !kxReadSourceNumber(in, 1, 8192, &h) || !atEnd(in))
      return fail("the screen is a width and a height from 1 to 8192");
    L.width = s32(w);
    L.height = s32(h);
    return true;
  }
  if (keyword == "frame-rate") {
    u32 rate;
    if (!kxReadSourceNumber(in, 30, 60, &rate) || (rate != 30 && rate != 60) || !atEnd(in))
      return fail("the frame rate is 60 or 30");
    // The bit is cleared before it is set, so a later frame-rate line replaces an earlier one.
    L.settings = (L.settings & ~4u) | (rate == 30 ? 4u : 0u);
    return true;
  }
  if (keyword == "base-z" || keyword == "language-setting") {
    u32 v;
    if (!kxReadSourceNumber(in, 0, 3, &v) || !atEnd(in)) return fail(keyword + " is a number from 0 to 3");
    // Each field is two bits wide, which the limit of 3 respects. With base-z 1, language-setting
    // 2 and frame-rate 30 the word is 1 + 16 + 4 = 21.
    if (keyword == "base-z") L.settings = (L.settings & ~3u) | v;
    else L.settings = (L.settings & ~(3u << 3)) | v << 3;
    return true;
  }
  if (keyword == "flags") {
    std::string word;
    // Flags add up over several lines; no word takes one away.
    while (in >> word) {
      if (word == "alpha-mask") L.attr |= rGUI::ATTR_USE_ALPHA_MASK;
      else if (word == "3d") L.attr |= rGUI::ATTR_3D;
      else if (word == "scale-by-orientation") L.attr |= rGUI::ATTR_CHANGE_SCALE_BY_ORIENTATION;
      else return fail("unknown flag " + word);
    }
    return true;
  }
  if (keyword == "start") {
    if (!readWord(in, &L.start) || !atEnd(in)) return fail("start names a flow command");
    // The name is looked up in finish(), so the command may come further down; this line number is
    // for the error if it doesn't exist.
    L.startLine = mLine;
    return true;
  }
  *known = false;
  return true;
}

bool Parser::files(const std::string& keyword, std::istringstream& in, bool* known) {
  KxGuiBuilder& b = mLayout.out.layout;
  *known = true;
  if (keyword == "texture") {
    u32 id;
    std::string name, path, kind;
    if (!kxReadSourceNumber(in, 0, kMaxId, &id) || !readWord(in, &name) || !readWord(in, &path))
      return fail("a texture is an id, a name and a path or -");
    // A missing kind is allowed and leaves the string empty, which is passed on as 0.
    if (in >> kind && kind != "render-target") return fail("a texture's kind is render-target or none");
    if (!atEnd(in)) return fail("more fields than a texture has");
    if (path == "-") b.textureWithoutFile(id, name);
    else b.texture(id, name, path, kind.empty() ? 0 : 1);
    return true;
  }
  if (keyword == "font" || keyword == "message" || keyword == "layout-ref") {
    u32 id;
    std::string path;
    if (!kxReadSourceNumber(in, 0, kMaxId, &id) || !readWord(in, &path) || !atEnd(in))
      return fail("a " + keyword + " is an id and a path");
    if (keyword == "font") b.font(id, path);
    else if (keyword == "message") b.message(id, path);
    else b.layoutRef(id, path);
    return true;
  }
  if (keyword == "filter") {
    u32 id;
    std::string name;
    if (!kxReadSourceNumber(in, 0, kMaxId, &id) || !readWord(in, &name))
      return fail("a filter is an id, a class and its parameter words");
    if (!creatable(name, cGUIFontFilter::DTI)) return fail(name + " is no font filter class");
    // Decimal or 0x hex, each one 32-bit word.
    std::vector<u32> words;
    for (std::string word; in >> word;) {
      char* end = nullptr;
      const unsigned long long v = std::strtoull(word.c_str(), &end, 0);
      // Read in 64 bits so that a value over 32 bits is seen and refused rather than cut. The
      // largest word, 0xFFFFFFFF, is accepted.
      if (end == word.c_str() || *end != '\0' || word[0] == '-' || v > 0xFFFFFFFFull)
        return fail("a filter's parameters are whole numbers");
      words.push_back(u32(v));
    }
    b.fontFilter(name, id, words);
    return true;
  }
  if (keyword == "resource") {
    std::string name, path;
    if (!readWord(in, &name) || !readWord(in, &path) || !atEnd(in)) return fail("a resource is a class and a path");
    if (!creatable(name, cResource::DTI)) return fail(name + " is no resource class");
    b.resourceRef(name, path);
    return true;
  }
  *known = false;
  return true;
}

bool Parser::animation(const std::string& keyword, std::istringstream& in, bool* known) {
  Layout& L = mLayout;
  KxGuiBuilder& b = L.out.layout;
  *known = true;
  if (keyword == "animation") {
    u32 id;
    std::string name;
    if (!kxReadSourceNumber(in, 0, kMaxId, &id) || !readWord(in, &name) || !atEnd(in))
      return fail("an animation is an id and a name");
    // Object and sequence names count within one animation, so another animation may use them
    // again. Dropping the object and the owner keeps a following init or track line from reaching
    // the previous animation's last object.
    L.animation = &b.animation(id, name);
    L.objects.clear();
    L.sequences.clear();
    L.object = nullptr;
    L.own(Layout::NO_OWNER);
    return true;
  }
  if (keyword == "sequence") {
    u32 id, frames;
    std::string name;
    if (!L.animation) return fail("a sequence belongs to an animation");
    if (!kxReadSourceNumber(in, 0, kMaxId, &id) || !readWord(in, &name) ||
        !kxReadSourceNumber(in, 0, 0xFFFF, &frames) || !atEnd(in))
      return fail("a sequence is an id, a name and a frame count up to 65535");
    if (L.sequences.count(name)) return fail("the sequence " + name + " is given twice");
    if (L.sequences.size() == 0xFFFF) return fail("more sequences than an animation holds");
    // The position in the animation, taken before the sequence is added. Objects address their
    // initial values, tracks and loop flags by it, not by the sequence's id.
    const u32 index = u32(L.animation->sequences.size());
    L.sequences[name] = index;
    L.animation->sequence(id, name, frames);
    return true;
  }
  if (keyword == "object") {
    u32 id;
    std::string name, className, parent;
    if (!L.animation) return fail("an object belongs to an animation");
    if (!kxReadSourceNumber(in, 0, kMaxId, &id) || !readWord(in, &name) || !readWord(in, &className))
      return fail("an object is an id, a name, a class and its parent");
    const bool hasParent = bool(in >> parent);
    if (!atEnd(in)) return fail("more fields than an object has");
    const KxDTI* c = creatable(className, cGUIObject::DTI);
    if (!c) return fail(className + " is no GUI object class");
    if (L.objects.count(name)) return fail("the object " + name + " is given twice");
    if (L.objects.size() == 0xFFFF) return fail("more objects than an animation holds");
    u32 parentIndex = NONE;
    // The first object has no parent and must be the root. Each later one names an object already
    // read, so parents come before their children and the tree can't contain a cycle.
    if (L.objects.empty()) {
      if (hasParent || !c->isKindOf(&cGUIObjRoot::DTI)) return fail("an animation's first object is its root, a cGUIObjRoot");
    } else {
      auto it = L.objects.find(parent);
      if (!hasParent || it == L.objects.end()) return fail("an object names its parent among the objects above");
      parentIndex = it->second;
    }
    const u32 index = u32(L.animation->objects.size());
    L.objects[name] = index;
    L.object = &L.animation->object(id, name, className, parentIndex);
    L.own(Layout::OBJECT);
    return true;
  }
  if (keyword == "init") {
    std::string property;
    u8 type;
    V value;
    // The owner decides which record takes the value. The limits differ: 255 values for an object,
    // 65535 for an instance.
    if (L.owner != Layout::OBJECT && L.owner != Layout::INSTANCE) return fail("an initial value belongs to an object or an instance");
    if (!readProperty(in, &property) || !readType(in, &type) || !readValue(in, type, &value) || !atEnd(in))
      return fail("an initial value is a property, a type (int, float, bool, vector, text) and its value");
    if (L.owner == Layout::OBJECT) {
      if (L.object->inits.size() == 0xFF) return fail("more initial values than an object holds");
      L.object->init(property, value);
    } else {
      if (L.instance->inits.size() == 0xFFFF) return fail("more initial values than an instance holds");
      L.instance->init(property, value);
    }
    return true;
  }
  if (keyword == "init-in") {
    std::string sequence, property;
    u8 type;
    V value;
    if (L.owner != Layout::OBJECT) return fail("a sequence's initial value belongs to an object");
    if (!readWord(in, &sequence) || !readProperty(in, &property) || !readType(in, &type) ||
        !readValue(in, type, &value) || !atEnd(in))
      return fail("a sequence's initial value is a sequence, a property, a type and its value");
    auto it = L.sequences.find(sequence);
    if (it == L.sequences.end()) return fail("no sequence " + sequence + " in the animation");
    const auto& inits = L.object->sequenceInits;
    // The object's list may not reach this sequence yet, so its size is tested before it is
    // indexed; a sequence beyond its end has no values so far.
    if (it->second < inits.size() && inits[it->second].size() == 0xFF)
      return fail("more initial values than a sequence holds");
    L.object->sequenceInit(it->second, property, value);
    return true;
  }
  if (keyword == "loop") {
    std::string sequence;
    if (L.owner != Layout::OBJECT) return fail("a loop belongs to an object");
    if (!readWord(in, &sequence) || !atEnd(in) || !L.sequences.count(sequence))
      return fail("a loop names a sequence of the animation");
    const u32 s = L.sequences[sequence];
    // The list grows only as far as needed, with zeros for the sequences in between: a loop on
    // sequence 2 of an empty list leaves 0, 0, 1.
    if (L.object->loop.size() <= s) L.object->loop.resize(s + 1, 0);
    L.object->loop[s] |= 1;
    return true;
  }
  if (keyword == "child") {
    std::string ref;
    u32 animation;
    if (L.owner != Layout::OBJECT) return fail("a child animation belongs to an object");
    if (!readWord(in, &ref) || !kxReadSourceNumber(in, 0, kMaxId, &animation) || !atEnd(in))
      return fail("a child animation is a layout-ref id (or - for its own layout) and an animation id");
    // The object's extra data is two 32-bit words, the layout-ref id and the animation id. "child
    // 5 12" stores 5 and 12, and "child - 12" stores -1 and 12, where -1 stands for the layout
    // itself.
    s32 words[2] = {-1, s32(animation)};
    if (ref != "-") {
      std::istringstream r(ref);
      u32 id;
      if (!kxReadSourceNumber(r, 0, kMaxId, &id) || !atEnd(r)) return fail("a child's layout-ref is an id or -");
      words[0] = s32(id);
    }
    std::vector<u8> extra(sizeof words);
    std::memcpy(extra.data(), words, sizeof words);
    L.object->extraData(extra);
    return true;
  }
  // The owner is part of the condition so that a track line under a play falls through to flow()
  // instead of failing here.
  if (keyword == "track" && L.owner == Layout::OBJECT) {
    std::string sequence, property;
    u8 type;
    if (!readWord(in, &sequence) || !readProperty(in, &property) || !readType(in, &type) || !atEnd(in))
      return fail("an object's track is a sequence, a property and a type (int, float, bool, vector, text)");
    auto it = L.sequences.find(sequence);
    if (it == L.sequences.end()) return fail("no sequence " + sequence + " in the animation");
    const auto& tracks = L.object->sequenceTracks;
    if (it->second < tracks.size() && tracks[it->second].size() == 0xFF) return fail("more tracks than a sequence holds");
    // Key lines go to this track until another track line or a change of owner.
    L.track = &L.object->track(it->second, property, type);
    return true;
  }
  if (keyword == "key") {
    u32 frame, kind;
    V value;
    if (!L.track) return fail("a key belongs to a track");
    // The value is read with the track's type, so a key can't hold a value of another type.
    if (!kxReadSourceNumber(in, 0, 0xFFFFFF, &frame) || !readIndexed(in, kKeyKinds, 9, &kind) ||
        !readValue(in, L.track->type, &value))
      return fail("a key is a frame up to 16777215, a kind (step ... ease-out, curve) and a value of the track's type");
    // Two keys on the same frame are allowed; only a step backwards is refused.
    if (!L.track->keys.empty() && L.track->keys.back().frame > frame) return fail("keys go in frame order");
    if (L.track->keys.size() == 0xFF) return fail("more keys than a track holds");
    // In the source the sixteen curve numbers come after the value, so they can be read only once
    // the value is complete.
    if (kind == nGUI::KEY_CURVE) {
      std::vector<f32> curve(16);
      for (f32& x : curve)
        if (!kxReadSourceFloat(in, &x)) return fail("a curve key's value is followed by eight positions and eight values");
      if (!atEnd(in)) return fail("more fields than a key has");
      L.track->curveKey(frame, curve, value);
    } else {
      if (!atEnd(in)) return fail("more fields than a key has");
      L.track->key(frame, u8(kind), value);
    }
    return true;
  }
  *known = false;
  return true;
}

bool Parser::instances(const std::string& keyword, std::istringstream& in, bool* known) {
  Layout& L = mLayout;
  KxGuiBuilder& b = L.out.layout;
  *known = true;
  if (keyword == "instance") {
    u32 id;
    std::string name, className, parent;
    if (!kxReadSourceNumber(in, 0, kMaxId, &id) || !readWord(in, &name) || !readWord(in, &className))
      return fail("an instance is an id, a name, a class and its parent");
    const bool hasParent = bool(in >> parent);
    if (!atEnd(in)) return fail("more fields than an instance has");
    if (!creatable(className, cGUIInstance::DTI)) return fail(className + " is no GUI instance class");
    if (L.instances.count(name)) return fail("the instance " + name + " is given twice");
    u32 parentIndex = NONE;
    // The parent is optional here, unlike for objects: an instance without one gets NONE. A named
    // parent has to come earlier, so no cycle can arise.
    if (hasParent) {
      auto it = L.instances.find(parent);
      if (it == L.instances.end()) return fail("an instance's parent is among the instances above");
      parentIndex = it->second.index;
    }
    // The map's size is the next free index, because duplicate names are refused above. It has to
    // be taken before the name is inserted.
    const Named named{u32(L.instances.size()), id};
    L.instances[name] = named;
    L.instance = &b.instance(id, name, className, parentIndex);
    L.own(Layout::INSTANCE);
    return true;
  }
  if (keyword == "variable") {
    u32 id;
    std::string name, className;
    if (!kxReadSourceNumber(in, 0, kMaxId, &id) || !readWord(in, &name) || !readWord(in, &className))
      return fail("a variable is an id, a name, a class and its initial, least and greatest values");
    const KxDTI* c = creatable(className, cGUIVariable::DTI);
    if (!c) return fail(className + " is no GUI variable class");
    if (L.variables.count(name)) return fail("the variable " + name + " is given twice");
    // Float variables keep their values as bit patterns, integer ones as words.
    u32 words[3];
    // The initial, least and greatest values, in that order. A float 1.5 becomes 0x3FC00000 and an
    // integer -1 becomes 0xFFFFFFFF.
    for (u32& w : words) {
      if (c->isKindOf(&cGUIVarFloat::DTI)) {
        f32 v;
        if (!kxReadSourceFloat(in, &v)) return fail("a float variable's values are numbers");
        std::memcpy(&w, &v, 4);
      } else {
        s32 v;
        if (!kxReadSourceSigned(in, &v)) return fail("a variable's values are whole numbers");
        w = u32(v);
      }
    }
    if (!atEnd(in)) return fail("more fields than a variable has");
    const Named named{u32(L.variables.size()), id};
    L.variables[name] = named;
    b.variable(id, name, className, words[0], words[1], words[2]);
    return true;
  }
  *known = false;
  return true;
}

bool Parser::flow(const std::string& keyword, std::istringstream& in, bool* known) {
  Layout& L = mLayout;
  *known = true;
  if (keyword == "flow") {
    u32 id;
    std::string name, kind;
    if (!kxReadSourceNumber(in, 0, kMaxId, &id) || !readWord(in, &name) || !readWord(in, &kind))
      return fail("a flow command is an id, a name and a kind (jump, return, play, list, branch, call)");
    if (L.commandIndex.count(name)) return fail("the flow command " + name + " is given twice");
    // The kind and the targets are filled in below. Target names are stored unchecked, since they
    // may be declared later, and the line is kept for reporting them.
    Command c{mLine, id, 0, name, {}, NONE, {}};
    std::string word;
    if (kind == "jump" || kind == "call") {
      c.kind = kind == "jump" ? nGUI::FLOW_JUMP : nGUI::FLOW_CALL;
      const u32 n = kind == "jump" ? 1 : 2;
      while (in >> word) c.targets.push_back(word);
      if (c.targets.size() != n) return fail(kind == "jump" ? "a jump names its target or -" : "a call names the command it calls and the one it returns to, or -");
    } else if (kind == "return") {
      c.kind = nGUI::FLOW_RETURN;
      if (!atEnd(in)) return fail("a return takes nothing");
    } else if (kind == "list") {
      c.kind = nGUI::FLOW_LIST;
      while (in >> word) c.targets.push_back(word);
      if (c.targets.empty()) return fail("a list names its commands");
    } else if (kind == "branch") {
      c.kind = nGUI::FLOW_BRANCH;
      if (!atEnd(in)) return fail("a branch's cases follow on case lines");
    } else if (kind == "play") {
      c.kind = nGUI::FLOW_SEQUENCE;
      Play p{mLine, {}, {}};
      if (!readWord(in, &word)) return fail("a play ends after a frame count, forever or until a variable changes");
      // A play ends in one of three ways. "play 30 then menu" sets endFrame to 30 and next to
      // "menu"; "forever" sets endKind 2; "until" sets endKind 3 with the variable's id as its
      // parameter.
      if (word == "forever") {
        p.sequence.endKind = 2;
      } else if (word == "until") {
        std::string variable;
        if (!readWord(in, &variable) || !L.variables.count(variable)) return fail("until names a variable above");
        p.sequence.endKind = 3;
        p.sequence.endParam = s32(L.variables[variable].id);
      } else {
        std::istringstream frames(word);
        u32 end;
        if (!kxReadSourceNumber(frames, 0, kMaxId, &end))
          return fail("a play ends after a frame count, forever or until a variable changes");
        p.sequence.endFrame = end;
      }
      // The "then" part is optional, but any other word in its place is an error.
      if (in >> word && (word != "then" || !readWord(in, &p.next))) return fail("a play's next command follows then");
      if (!atEnd(in)) return fail("more fields than a play has");
      // Taken before the push, so it is the index of the play added on the next line.
      c.play = u32(L.plays.size());
      L.plays.push_back(std::move(p));
    } else {
      return fail("unknown flow command kind " + kind);
    }
    const u32 index = u32(L.commands.size());
    L.commandIndex[name] = index;
    L.commands.push_back(std::move(c));
    // Only plays and branches take lines of their own. After any other kind, a case, event,
    // execute or track line is refused.
    L.own(L.commands.back().kind == nGUI::FLOW_SEQUENCE ? Layout::PLAY
          : L.commands.back().kind == nGUI::FLOW_BRANCH ? Layout::BRANCH
                                                          : Layout::NO_OWNER);
    return true;
  }
  if (keyword == "case") {
    if (L.owner != Layout::BRANCH) return fail("a case belongs to a branch");
    Case c{mLine, {}, {}};
    std::string kind;
    if (!readWord(in, &c.target) || !readWord(in, &kind))
      return fail("a case is its target or - and its test (always, variable, language, typing)");
    // Language is missing from this map because its conditions name nothing; the lookup below is
    // skipped for it.
    const std::map<std::string, const std::map<std::string, Named>*> named = {{"variable", &L.variables},
                                                                               {"typing", &L.instances}};
    if (kind == "always") {
      c.record.kind = 0;
      if (!atEnd(in)) return fail("an always case has no conditions");
    } else if (kind == "variable" || kind == "language" || kind == "typing") {
      c.record.kind = kind == "variable" ? 1 : kind == "language" ? 2 : 3;
      std::string word;
      // A line may hold several conditions. "variable score >= 10 lives == 0" gives score's id
      // with operator 4 and value 10, then lives' id with operator 0 and value 0. For a language
      // test the word just read is already the operator.
      while (in >> word) {
        KxGuiBuilder::FlowCondition k;
        if (kind != "language") {
          const auto* names = named.at(kind);
          auto it = names->find(word);
          if (it == names->end()) return fail("a condition names a " + std::string(kind == "typing" ? "text instance" : "variable") + " above");
          k.id = it->second.id;
          if (!readWord(in, &word)) return fail("a condition is an operator and a value");
        }
        std::istringstream op(word);
        if (!readIndexed(op, kOperators, kind == "variable" ? 6 : 2, &k.op) || !kxReadSourceSigned(in, &k.value))
          return fail(kind == "variable" ? "a condition is an operator (== != <= < >= >) and a value"
                                         : "a condition is an operator (== !=) and a value");
        c.record.conditions.push_back(k);
      }
      if (c.record.conditions.empty()) return fail("a " + kind + " case has conditions");
    } else {
      return fail("unknown case test " + kind);
    }
    // The branch is the last command as long as it is the owner, since each new flow command sets
    // the owner again. The same holds for the last play in the track, execute and event lines
    // below.
    L.commands.back().cases.push_back(std::move(c));
    return true;
  }
  if (keyword == "track" && L.owner == Layout::PLAY) {
    std::string instance, property;
    u8 type;
    if (!readWord(in, &instance) || !readProperty(in, &property) || !readType(in, &type) || !atEnd(in))
      return fail("a flow track is an instance, a property and a type (int, float, bool, vector, text)");
    auto it = L.instances.find(instance);
    if (it == L.instances.end()) return fail("no instance " + instance + " above");
    L.track = &L.plays.back().sequence.track(it->second.id, property, type);
    return true;
  }
  // Reached when neither an object nor a play is the owner, for example after an instance line.
  if (keyword == "track") return fail("a track belongs to an object or a play");
  if (keyword == "execute") {
    if (L.owner != Layout::PLAY) return fail("execute belongs to a play");
    std::string word;
    u32 n = 0;
    while (in >> word) {
      auto it = L.instances.find(word);
      if (it == L.instances.end()) return fail("no instance " + word + " above");
      // Collected by instance and turned into tracks in finish(), because an instance also needs a
      // key for the plays that don't name it, including later ones.
      L.executes[it->second.id].push_back(L.commands.back().id);
      ++n;
    }
    if (!n) return fail("execute names the instances that run in the play");
    return true;
  }
  if (keyword == "event") {
    if (L.owner != Layout::PLAY) return fail("an event belongs to a play");
    std::string kind, a, name;
    KxGuiBuilder::FlowEvent e;
    if (!readWord(in, &kind) || !readWord(in, &a)) return fail("an event is property, fire, variable or set and its names");
    // The name is looked up among both instances and variables, which may share names; the event's
    // kind decides which result counts.
    auto instance = L.instances.find(a);
    auto variable = L.variables.find(a);
    if (kind == "property" || kind == "fire") {
      if (instance == L.instances.end()) return fail("the event's instance is not above");
      e.kind = kind == "property" ? 0 : 1;
      e.id = instance->second.id;
      if (!readWord(in, &e.name)) return fail("the event names a property");
      if (kind == "property") {
        std::string from;
        auto it = readWord(in, &from) ? L.variables.find(from) : L.variables.end();
        if (it == L.variables.end()) return fail("a property event names the variable it is set from");
        // The source variable is stored by its index, while the event's own target is stored by
        // id.
        e.value = s32(it->second.index);
      }
    } else if (kind == "variable" || kind == "set") {
      if (variable == L.variables.end()) return fail("the event's variable is not above");
      e.kind = kind == "variable" ? 2 : 3;
      e.id = variable->second.id;
      if (kind == "variable" ? !readWord(in, &e.name) : !kxReadSourceSigned(in, &e.value))
        return fail(kind == "variable" ? "the event names the variable's event" : "a set event gives a whole number");
    } else {
      return fail("unknown event " + kind);
    }
    if (!atEnd(in)) return fail("more fields than an event has");
    Play& p = L.plays.back();
    p.sequence.event(e.kind, e.id, e.value, e.name);
    return true;
  }
  *known = false;
  return true;
}

// Gives NONE for "-" and leaves it to the caller whether that is allowed: a list and the start
// refuse it. The line is passed in because the name may have been read long before.
bool Parser::commandIndex(const std::string& name, u32 line, u32* index) const {
  if (name == "-") {
    *index = NONE;
    return true;
  }
  auto it = mLayout.commandIndex.find(name);
  if (it == mLayout.commandIndex.end()) return kxSourceLineError(mError, line, "no flow command " + name);
  *index = it->second;
  return true;
}

// Commands may name ones further down: their records are written once the
// whole layout is read.
bool Parser::finish() {
  Layout& L = mLayout;
  KxGuiBuilder& b = L.out.layout;
  // Commands are written in the order in which the flow lines numbered them, which the resolved
  // indexes depend on.
  for (const Command& c : L.commands) {
    std::vector<u32> targets;
    for (const std::string& t : c.targets) {
      u32 i;
      if (!commandIndex(t, c.line, &i)) return false;
      if (i == NONE && c.kind == nGUI::FLOW_LIST) return kxSourceLineError(mError, c.line, "a list names commands, not -");
      targets.push_back(i);
    }
    // Stays NONE for a return, which has no parameter.
    u32 parameter = NONE;
    switch (c.kind) {
      case nGUI::FLOW_JUMP: parameter = targets[0]; break;
      case nGUI::FLOW_SEQUENCE: parameter = c.play; break;
      case nGUI::FLOW_LIST: parameter = b.flowList(targets); break;
      case nGUI::FLOW_CALL: parameter = b.flowCall(targets[0], targets[1]); break;
      case nGUI::FLOW_BRANCH: {
        std::vector<KxGuiBuilder::FlowCase> cases;
        for (const Case& k : c.cases) {
          // The record is copied first and its target is then written into the copy, as the
          // command itself is const here.
          cases.push_back(k.record);
          if (!commandIndex(k.target, k.line, &cases.back().target)) return false;
        }
        if (cases.empty()) return kxSourceLineError(mError, c.line, "a branch has cases");
        parameter = b.flowBranch(cases);
        break;
      }
      default: break;
    }
    b.flow(c.id, c.name, c.kind, parameter);
  }
  for (Play& p : L.plays) {
    if (!p.next.empty() && !commandIndex(p.next, p.line, &p.sequence.next)) return false;
    // One record is written for each play, in the order of L.plays, so the index kept in
    // Command::play matches it.
    b.flowSequence() = p.sequence;
  }
  // An instance named on an execute line runs in the plays that name it and
  // stops in every other play; the key frames are the plays' command ids.
  std::vector<u32> playIds;
  for (const Command& c : L.commands)
    if (c.kind == nGUI::FLOW_SEQUENCE) playIds.push_back(c.id);
  // Sorted because keys go in rising order. Only command names are checked for duplicates, so two
  // plays may share an id, and the repeat is removed to avoid two keys on one frame.
  std::sort(playIds.begin(), playIds.end());
  playIds.erase(std::unique(playIds.begin(), playIds.end()), playIds.end());
  for (const auto& [instance, on] : L.executes) {
    auto& t = b.executeTrack(instance, "Execute", nGUI::VALUE_BOOL);
    // With plays 10, 20 and 30 and an instance named only in 20, the keys are false at 10, true at
    // 20 and false at 30.
    for (u32 id : playIds)
      t.key(id, nGUI::KEY_STEP, KxGuiBuilder::Value::b(std::find(on.begin(), on.end(), id) != on.end()));
  }
  u32 start = 0;
  if (!L.start.empty() && !commandIndex(L.start, L.startLine, &start)) return false;
  // Only a start line of "-" leads here, since a missing start line leaves command 0.
  if (start == NONE) return kxSourceLineError(mError, L.startLine, "start names a flow command");
  b.setLayoutId(L.id).setScreen(L.width, L.height).setSettings(L.settings).setAttr(L.attr).setStartFlow(start);
  // From here on the pointers in mLayout must not be used. Clearing mStarted keeps the layout from
  // being finished twice, and the next layout line sets up a new one.
  mOut->push_back(std::move(L.out));
  mStarted = false;
  return true;
}

}  // namespace

// Layouts gather in a local list that is moved out at the end, so on an error the caller's list is
// left as it was.
bool kxParseLayoutSource(const std::string& text, std::vector<KxSampleLayout>* out, std::string* error) {
  std::vector<KxSampleLayout> layouts;
  Parser parser(&layouts, error);
  KxSourceLine src(text, KxSourceLine::HASH_TO_END, error);
  while (src.next())
    if (!parser.line(src.number(), src.word(), src.in())) return false;
  // Told at the line past the last, where a layout would have to start.
  if (!parser.isStarted()) return kxSourceLineError(error, src.number() + 1, "the source has no layouts");
  // The last layout has no layout line after it to finish it, so that is done here.
  if (!parser.finish()) return false;
  *out = std::move(layouts);
  return true;
}

bool writeSampleLayouts(KxBundle& bundle) {
  std::vector<KxSampleLayout> layouts;
  if (!bundle.parseSource("gui/layouts.txt", [&](const std::string& text, std::string* error) {
        return kxParseLayoutSource(text, &layouts, error);
      }))
    return false;
  // A layout's texture from the bundle's own list carries its size: the GUI
  // samples by texel coordinates times the file's inverse size.
  std::vector<KxDefaultTexture> textures;
  // Both sources are parsed before anything is written, so an error in either leaves no layout
  // from this call in the bundle.
  if (!bundle.parseSource("textures.txt", [&](const std::string& text, std::string* error) {
        return kxParseTextureList(text, &textures, error);
      }))
    return false;
  // Cube textures are passed over. A 256x128 texture gives the inverse sizes 0.00390625 and
  // 0.0078125. This has to come before build(), which turns the records into the bytes to write.
  for (KxSampleLayout& l : layouts)
    for (const KxDefaultTexture& t : textures)
      if (!t.cube) l.layout.textureInverseSizeOf(t.path, 1.0f / f32(t.width), 1.0f / f32(t.height));
  for (const KxSampleLayout& l : layouts) {
    const std::string bytes = l.layout.build();
    // The first failed write ends the run; layouts written before it stay in the bundle.
    if (!bundle.writeResource(&rGUI::DTI, l.path.c_str(), bytes)) return false;
  }
  return true;
}
