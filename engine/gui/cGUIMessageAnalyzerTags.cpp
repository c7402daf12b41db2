// Reading a text: UTF-8 characters, line feeds and tabs, and the tags that
// change the font, size, colours and speed, break pages, align lines, insert
// icons, variants and ruby, or go to the owner's tag hook.
#include <cfloat>
#include <cstdlib>
#include <cstring>

#include "engine/gui/cGUIMessageAnalyzer.h"
#include "engine/gui/rGUIFont.h"
#include "engine/gui/rGUIStyle.h"
#include "engine/gui/sGUI.h"

using nGUI::MessageElement;

namespace {

// Turns a text into the chain of elements that the later layout passes measure and place. parse
// reads characters and splits off tags, and analyzeTag turns each tag into pushes and pops on the
// state stacks or into elements of its own. mRubyState is shared between them: 0 is outside a
// group, 1 inside one, 2 in its base and 3 in its text. When a single page is extracted,
// mPageCounter and mEmitting decide which stretch of the text yields elements. Running out of
// elements or setting mParseEnded stops the reading, also for an outer parse that called this one
// through a hook.
constexpr u32 TAG_FONT = cGUIMessageAnalyzer::tagCode("FONT");
constexpr u32 TAG_SIZE = cGUIMessageAnalyzer::tagCode("SIZE");
constexpr u32 TAG_COL = cGUIMessageAnalyzer::tagCode("COL");
constexpr u32 TAG_RGB = cGUIMessageAnalyzer::tagCode("RGB");
constexpr u32 TAG_STYL = cGUIMessageAnalyzer::tagCode("STYL");
constexpr u32 TAG_SPD = cGUIMessageAnalyzer::tagCode("SPD");
constexpr u32 TAG_TIME = cGUIMessageAnalyzer::tagCode("TIME");
constexpr u32 TAG_STAY = cGUIMessageAnalyzer::tagCode("STAY");
constexpr u32 TAG_DISP = cGUIMessageAnalyzer::tagCode("DISP");
constexpr u32 TAG_PAGE = cGUIMessageAnalyzer::tagCode("PAGE");
constexpr u32 TAG_PGLO = cGUIMessageAnalyzer::tagCode("PGLO");
constexpr u32 TAG_CNTR = cGUIMessageAnalyzer::tagCode("CNTR");
constexpr u32 TAG_LEFT = cGUIMessageAnalyzer::tagCode("LEFT");
constexpr u32 TAG_RGHT = cGUIMessageAnalyzer::tagCode("RGHT");
constexpr u32 TAG_WW = cGUIMessageAnalyzer::tagCode("WW");
constexpr u32 TAG_WWNH = cGUIMessageAnalyzer::tagCode("WWNH");
constexpr u32 TAG_ICON = cGUIMessageAnalyzer::tagCode("ICON");
constexpr u32 TAG_RUBY = cGUIMessageAnalyzer::tagCode("RUBY");
constexpr u32 TAG_RB = cGUIMessageAnalyzer::tagCode("RB");
constexpr u32 TAG_RT = cGUIMessageAnalyzer::tagCode("RT");
constexpr u32 TAG_SPKR = cGUIMessageAnalyzer::tagCode("SPKR");
constexpr u32 TAG_LSNR = cGUIMessageAnalyzer::tagCode("LSNR");
constexpr u32 TAG_ANIM = cGUIMessageAnalyzer::tagCode("ANIM");

// Bytes in the UTF-8 sequence a lead byte starts; 1 for a byte that starts none.
u32 sequenceLength(u8 b) {
  // The count of leading one bits gives the length: 0xe3 is 11100011, so three bytes. A stray
  // continuation byte such as 0x80 falls through to the end and counts as one.
  if (b < 0x80) return 1;
  if ((b & 0xe0) == 0xc0) return 2;
  if ((b & 0xf0) == 0xe0) return 3;
  if ((b & 0xf8) == 0xf0) return 4;
  if ((b & 0xfc) == 0xf8) return 5;
  if ((b & 0xfe) == 0xfc) return 6;
  return 1;
}

// One character at pos, or false at the end of the text: the NUL, the length,
// or a sequence that would run past either.
bool decode(const u8* text, u32 length, u32 pos, u32* code, u32* bytes) {
  if (pos >= length || text[pos] == 0) return false;
  const u8 lead = text[pos];
  const u32 n = sequenceLength(lead);
  // Compared with the bytes left, not as pos + n, so the test cannot wrap around; pos is below
  // length here.
  if (n > length - pos) return false;
  if (n == 1) {
    *code = lead;
    *bytes = 1;
    return true;
  }
  // Keeps only the payload bits of the lead byte. For e3 81 82, n is 3 and the mask 0x0f leaves 3;
  // two shifts by 6 then build 0x3042.
  u32 c = lead & (0x7f >> n);
  for (u32 i = 1; i < n; ++i) {
    const u8 b = text[pos + i];
    if (b == 0) return false;
    c = (c << 6) | (b & 0x3f);
  }
  *code = c;
  *bytes = n;
  return true;
}

// A decimal argument, saturated to the s32 range; 0 when it holds no digits.
s32 readDecimal(const char* s) {
  while (*s == ' ') ++s;
  bool negative = false;
  if (*s == '-' || *s == '+') negative = *s++ == '-';
  s64 v = 0;
  for (; *s >= '0' && *s <= '9'; ++s) {
    v = v * 10 + (*s - '0');
    // Clamped within the loop so that a long run of digits cannot overflow v. The limit is one
    // above the largest s32, which lets -2147483648 through; a positive value is cut to 2147483647
    // below.
    if (v > 0x80000000ll) v = 0x80000000ll;
  }
  if (negative) v = -v;
  if (v > 0x7fffffffll) v = 0x7fffffffll;
  return s32(v);
}

f32 readFloat(const char* s) {
  const f64 v = std::strtod(s, nullptr);
  // Only a NaN differs from itself; it becomes 0 so that it cannot spread into later arithmetic.
  if (!(v == v)) return 0.0f;
  if (v > FLT_MAX) return FLT_MAX;
  if (v < -FLT_MAX) return -FLT_MAX;
  return f32(v);
}

// Digits past the argument's end count as 0.
u32 hexDigit(const char* s, u32 i) {
  // Walks up to i instead of reading s[i] directly, because a short argument may have ended
  // earlier and the bytes behind its NUL are not part of it.
  for (u32 k = 0; k < i; ++k)
    if (!s[k]) return 0;
  char c = s[i];
  if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  if (c >= '0' && c <= '9') return u32(c - '0');
  if (c >= 'a' && c <= 'f') return u32(c - 'a' + 10);
  return 0;
}

// Two digits at i, high one first: "80" gives 8 << 4 | 0 = 128, and a lone "8" gives 128 as well.
u8 hexByte(const char* s, u32 i) { return u8(hexDigit(s, i) << 4 | hexDigit(s, i + 1)); }

}  // namespace

void cGUIMessageAnalyzer::parse(const char* textIn, u32 byteLength) {
  // The depth limit bounds a tag hook that keeps calling parse. This is the only return in the
  // method; later exits leave the loop, so the count is brought down again at the end.
  if (!textIn || !mpTail || mParseDepth >= MAX_PARSE_DEPTH || mParseEnded) return;
  ++mParseDepth;
  const u8* text = reinterpret_cast<const u8*>(textIn);
  const bool extraction = mMode & MODE_PAGE;
  const bool tags = mpSettings->isTags();
  // A nested parse from a tag hook runs inside an emitting stretch; the
  // counter carries on from the text around it.
  mEmitting = !extraction || mPageCounter == mRequestedPage;
  // Whether the byte at p exists and is the given one; never past the length or the NUL.
  auto at = [&](u32 p, u8 want) { return p < byteLength && text[p] != 0 && text[p] == want; };
  u32 pos = 0;
  u32 code, bytes;
  while (!mParseEnded && !(mStatus & STATUS_OUT_OF_ELEMENTS) && decode(text, byteLength, pos, &code, &bytes)) {
    pos += bytes;
    // On a page that is being skipped only tags matter, as they move the page counter and the text
    // state.
    if (!mEmitting && code != '<') continue;
    if (code == '<' && !tags) {
      if (mEmitting) addChar('<', nGUI::ELEMENT_CHAR);
      continue;
    }
    if (code != '<') {
      // Control characters are dropped except tab, LF and CR, which are handled below.
      if ((code >= 1 && code <= 8) || code == 11 || code == 12 || (code >= 14 && code <= 31)) continue;
      if (code == 9) {
        addElement(nGUI::ELEMENT_TAB, 0);
      } else if (code == 13 || code == 10) {
        // A CR takes the LF of a CR LF pair with it; a lone CR is a line break.
        if (code == 13 && at(pos, '\n')) ++pos;
        // newPage has already opened a line, so a line break in the text after it would leave an
        // empty one at the top.
        if (mMode & MODE_SWALLOW_LF) {
          mMode &= ~MODE_SWALLOW_LF;
        } else if (MessageElement* line = addElement(nGUI::ELEMENT_LINE, 0)) {
          mpLine = line;
        }
      } else if (code == '&' && tags && (at(pos, '<') || at(pos, '>')) && at(pos + 1, ';')) {
        addChar(text[pos], nGUI::ELEMENT_CHAR);
        pos += 2;
      } else {
        addChar(code, nGUI::ELEMENT_CHAR);
      }
      continue;
    }
    // A tag. One that the text ends inside is dropped, and the text with it.
    bool closing = false;
    if (at(pos, '/')) {
      closing = true;
      ++pos;
    }
    u32 tag = 0, nameLength = 0;
    bool hasArgument = false, ended = false;
    for (;;) {
      if (pos >= byteLength || text[pos] == 0) {
        ended = true;
        break;
      }
      const u8 c = text[pos++];
      if (c == '>') break;
      if (c == ' ') {
        hasArgument = true;
        break;
      }
      // Checked after '>' and the space, so a name of exactly four characters can still be closed
      // or take an argument.
      if (nameLength == 4) break;  // the fifth character is consumed; the rest is text
      // The first character goes in the lowest byte, so "RB" becomes 0x4252. The TAG_ constants
      // must be packed the same way to match.
      tag |= u32(c) << (8 * nameLength++);
    }
    if (ended) break;
    char argument[ARGUMENT_SIZE];
    u32 argLength = 0;
    if (hasArgument) {
      // Whole UTF-8 sequences only; what does not fit in the buffer is cut.
      bool cut = false;
      // '>' is looked for only where a sequence starts, as the loop steps over whole characters.
      for (;;) {
        if (pos >= byteLength || text[pos] == 0) {
          ended = true;
          break;
        }
        if (text[pos] == '>') {
          ++pos;
          break;
        }
        const u32 n = sequenceLength(text[pos]);
        if (n > byteLength - pos) {
          ended = true;
          break;
        }
        bool nul = false;
        for (u32 i = 1; i < n; ++i) nul |= text[pos + i] == 0;
        if (nul) {
          ended = true;
          break;
        }
        // The strict comparison keeps one byte for the NUL. Once a character has been cut, later
        // ones are left out too, so that a shorter one cannot close up behind the hole.
        if (!cut && argLength + n < ARGUMENT_SIZE) {
          std::memcpy(argument + argLength, text + pos, n);
          argLength += n;
        } else {
          cut = true;
        }
        pos += n;
      }
      if (ended) break;
    }
    // Also makes the argument an empty string for a tag that has none.
    argument[argLength] = 0;
    if (mEmitting) {
      analyzeTag(tag, argument, closing);
    } else if (tag == TAG_FONT || tag == TAG_SIZE || tag == TAG_COL || tag == TAG_SPD) {
      analyzeTag(tag, argument, closing);
    }
    if (tag == TAG_PAGE && extraction) {
      // The line break written after a page tag belongs to the tag and would otherwise start the
      // page with an empty line.
      if (at(pos, '\r') && at(pos + 1, '\n'))
        pos += 2;
      else if (at(pos, '\n'))
        pos += 1;
      const s32 before = mPageCounter;
      if (mPageCounter < 0x7fffffff) ++mPageCounter;
      // With page 1 requested and the counter at 0, the first page tag raises it to 1 and starts
      // emitting; the next one finds 1 >= 1 and ends the parse.
      if (before >= mRequestedPage) {
        mParseEnded = true;
        break;
      }
      mEmitting = mPageCounter == mRequestedPage;
    }
  }
  --mParseDepth;
}

void cGUIMessageAnalyzer::analyzeTag(u32 tag, const char* argument, bool closing) {
  const bool typed = mMode & MODE_TYPED;
  switch (tag) {
    case TAG_FONT:
      if (closing) {
        popFont();
      } else if (const rGUIFont* font = lookupFont(readDecimal(argument))) {
        pushFont(font);
      }
      return;
    case TAG_SIZE:
      if (closing) {
        popSize();
      } else if (mRubyState != 0 && mpSizeStack) {
        pushSize(0, mpSizeStack->payload.size.x, mpSizeStack->payload.size.y);
      } else {
        const f32 n = f32(readDecimal(argument));
        pushSize(0, n, n);
      }
      return;
    case TAG_COL:
      // Missing digits count as 0, so FF8040 gives 255, 128, 64 and a last value of 0.
      if (closing)
        popColor(nGUI::ELEMENT_COLOR, &mpColorStack);
      else
        pushColor(nGUI::ELEMENT_COLOR, &mpColorStack, hexByte(argument, 0), hexByte(argument, 2),
                  hexByte(argument, 4), hexByte(argument, 6));
      return;
    case TAG_RGB:
      if (closing)
        popColor(nGUI::ELEMENT_RGB, &mpRGBStack);
      else
        pushColor(nGUI::ELEMENT_RGB, &mpRGBStack, hexByte(argument, 0), hexByte(argument, 2), hexByte(argument, 4),
                  0);
      return;
    case TAG_STYL:
      if (closing) {
        popColor(nGUI::ELEMENT_STYLE, &mpStyleStack);
      } else if (const rGUIStyle* styles = mpGUI ? mpGUI->getStyle() : nullptr) {
        if (const rGUIStyle::STYLE* s = styles->getStyleByName(argument)) {
          const KxColor c = s->getColor();
          pushColor(nGUI::ELEMENT_STYLE, &mpStyleStack, c.r, c.g, c.b, c.a);
        }
      }
      return;
    case TAG_SPD:
      if (!typed) return;
      if (closing)
        popSpeed();
      else
        pushSpeed(readFloat(argument));
      return;
    case TAG_TIME:
    case TAG_DISP:
      if (!typed) return;
      if (MessageElement* e = addElement(tag == TAG_TIME ? nGUI::ELEMENT_TIME : nGUI::ELEMENT_DISP, 0)) {
        // A negative count would never be reached by the typing.
        const s32 frames = readDecimal(argument);
        e->payload.time.frames = frames < 0 ? 0 : frames;
      }
      return;
    case TAG_STAY:
      if (typed) addElement(nGUI::ELEMENT_STAY, 0);
      return;
    case TAG_PAGE:
      if (typed) newPage();
      return;
    case TAG_PGLO: {
      if (!mpPage) return;
      // The first letter sets the low part and the second adds to it: "RC" gives 2 + 0x10 = 0x12.
      // An unknown first letter leaves 255, which placeAlong reads as the layout from the
      // settings.
      u32 layout = 255;
      if (argument[0] == 'L') layout = 0;
      if (argument[0] == 'C') layout = 1;
      if (argument[0] == 'R') layout = 2;
      if (layout != 255 && argument[0]) {
        if (argument[1] == 'B') layout += 0x20;
        if (argument[1] == 'C') layout += 0x10;
      }
      mpPage->payload.page.layout = u8(layout);
      return;
    }
    case TAG_CNTR:
      addAlignment(nGUI::ELEMENT_CENTER);
      return;
    case TAG_LEFT:
      addAlignment(nGUI::ELEMENT_LEFT);
      return;
    case TAG_RGHT:
      addAlignment(nGUI::ELEMENT_RIGHT);
      return;
    case TAG_WW:
    case TAG_WWNH:
      // The hyphen flag takes effect only if breakLine breaks the line here.
      if (MessageElement* e = addElement(nGUI::ELEMENT_WRAP, 0)) e->payload.wrap.hyphen = tag == TAG_WW ? 1 : 0;
      return;
    case TAG_ICON:
      addIcon(argument);
      return;
    case TAG_RUBY:
      if (!closing) {
        if (MessageElement* e = addElement(nGUI::ELEMENT_RUBY, 0)) {
          e->payload.ruby.size = argument[0] ? f32(readDecimal(argument)) : 0.0f;
          e->payload.ruby.alignment = mpGUI ? s32(mpGUI->getRubyAlignment()) : 0;
        }
        mRubyState = 1;
      } else if (mRubyState == 1) {
        addElement(nGUI::ELEMENT_RUBY, nGUI::ELEMENT_FLAG_REVERT >> 8);
        mRubyState = 0;
      }
      return;
    case TAG_RB:
      if (!closing && mRubyState == 1) {
        addElement(nGUI::ELEMENT_RUBY_BASE, 0);
        mRubyState = 2;
      } else if (closing && mRubyState == 2) {
        addElement(nGUI::ELEMENT_RUBY_BASE, nGUI::ELEMENT_FLAG_REVERT >> 8);
        mRubyState = 1;
      }
      return;
    case TAG_RT: {
      rGUIFont* rubyFont = mpGUI ? mpGUI->getRubyFont() : nullptr;
      if (!closing && mRubyState == 1) {
        addElement(nGUI::ELEMENT_RUBY_TEXT, 0);
        mRubyState = 3;
        if (rubyFont) pushFont(rubyFont);
        pushSize(0, 0.0f, 0.0f);
      } else if (closing && mRubyState == 3) {
        // Undoes the pushes of the opening tag under the same condition; an unmatched pop would
        // take an entry that belongs to the surrounding text.
        if (rubyFont) popFont();
        popSize();
        addElement(nGUI::ELEMENT_RUBY_TEXT, nGUI::ELEMENT_FLAG_REVERT >> 8);
        mRubyState = 1;
      }
      return;
    }
    case TAG_SPKR:
      addVariant(argument, speakerVariant);
      return;
    case TAG_LSNR:
      addVariant(argument, listenerVariant);
      return;
    // Recognised and ignored here, so that it does not reach the hooks below.
    case TAG_ANIM:
      return;
    default:
      // The analyzer's own hook goes first; the GUI's is asked only when that one returns false.
      if (!analyzeUserTag(tag, argument, closing) && mpGUI) mpGUI->analyzeTag(this, tag, argument, closing, mOwner.unit);
      return;
  }
}

// Opens a page and its first line, then writes the current font, size, colour and speed as
// elements. An empty colour stack is written as a revert, and an empty speed stack falls back to
// the speed in the settings.
void cGUIMessageAnalyzer::newPage() {
  MessageElement* page = addElement(nGUI::ELEMENT_PAGE, 0);
  if (!page) return;
  page->payload.page.layout = 0xff;
  mpPage = page;
  mMode |= MODE_SWALLOW_LF;
  if (MessageElement* line = addElement(nGUI::ELEMENT_LINE, 0)) mpLine = line;
  // The state in force again, so that the page can be shown on its own.
  if (MessageElement* e = addElement(nGUI::ELEMENT_FONT, 0))
    e->payload.font.font = mpFontStack ? mpFontStack->payload.font.font : nullptr;
  if (MessageElement* e = addElement(nGUI::ELEMENT_SIZE, 0))
    if (mpSizeStack) e->payload.size = mpSizeStack->payload.size;
  if (MessageElement* e = addElement(nGUI::ELEMENT_COLOR, mpColorStack ? 0 : nGUI::ELEMENT_FLAG_REVERT >> 8))
    if (mpColorStack) e->payload.color = mpColorStack->payload.color;
  if (MessageElement* e = addElement(nGUI::ELEMENT_SPEED, 0))
    e->payload.speed.framesPerChar = mpSpeedStack ? mpSpeedStack->payload.speed.framesPerChar : mpSettings->typingSpeed;
}

void cGUIMessageAnalyzer::addAlignment(u32 kind) {
  if (mpTail && mpTail->getKind() == nGUI::ELEMENT_LINE) {
    addElement(kind, 0);
    return;
  }
  // Characters already stand on the line, so the alignment is linked in right behind the line
  // element to act before they are placed: "abc" and then a centre tag becomes line, centre, a, b,
  // c.
  if (!mpLine) return;
  MessageElement* e = take(kind);
  if (!e) return;
  e->next = mpLine->next;
  mpLine->next = e;
  if (mpTail == mpLine) mpTail = e;
}

// Variants 0 and 1 take the first braced part and 2 the second: with "{his}{her}", 0 and 1 add
// "his" and 2 adds "her". Nothing is added without a matching opening brace. The part goes
// straight to addChar, so tags in it are not interpreted.
void cGUIMessageAnalyzer::addVariant(const char* argument, s32 variant) {
  if (variant < 0 || variant > 2) return;
  const char* p = std::strchr(argument, '{');
  if (p && variant == 2) {
    p = std::strchr(p, '}');
    p = p ? std::strchr(p, '{') : nullptr;
  }
  if (!p) return;
  ++p;
  const u8* s = reinterpret_cast<const u8*>(p);
  const u32 length = u32(std::strlen(p));
  u32 pos = 0, code, bytes;
  while (!(mStatus & STATUS_OUT_OF_ELEMENTS) && decode(s, length, pos, &code, &bytes) && code != '}') {
    pos += bytes;
    addChar(code, nGUI::ELEMENT_CHAR);
  }
}

void cGUIMessageAnalyzer::addIcon(const char* name) {
  if (!mpGUI || !mpGUI->getIconFont()) return;
  const u32 code = sGUI::getIconCode(name, mpGUI->getIconTable());
  // The icon font is in force only while this one character is added; the pop brings back the
  // text's font.
  pushFont(mpGUI->getIconFont());
  addChar(code, nGUI::ELEMENT_ICON);
  popFont();
}
