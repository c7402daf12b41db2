#include "engine/gui/cGUIMessageAnalyzer.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/gui/nGUIWrapPoint.h"
#include "engine/gui/rGUIFont.h"
#include "engine/gui/rGUIStyle.h"
#include "engine/gui/sGUI.h"

KX_DEFINE_DTI(cGUIMessageAnalyzer, KxObject, 0);

using nGUI::MessageElement;

namespace {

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
  if (n > length - pos) return false;
  if (n == 1) {
    *code = lead;
    *bytes = 1;
    return true;
  }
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
    if (v > 0x80000000ll) v = 0x80000000ll;
  }
  if (negative) v = -v;
  if (v > 0x7fffffffll) v = 0x7fffffffll;
  return s32(v);
}

f32 readFloat(const char* s) {
  const f64 v = std::strtod(s, nullptr);
  if (!(v == v)) return 0.0f;
  if (v > FLT_MAX) return FLT_MAX;
  if (v < -FLT_MAX) return -FLT_MAX;
  return f32(v);
}

// Digits past the argument's end count as 0.
u32 hexDigit(const char* s, u32 i) {
  for (u32 k = 0; k < i; ++k)
    if (!s[k]) return 0;
  char c = s[i];
  if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  if (c >= '0' && c <= '9') return u32(c - '0');
  if (c >= 'a' && c <= 'f') return u32(c - 'a' + 10);
  return 0;
}

u8 hexByte(const char* s, u32 i) { return u8(hexDigit(s, i) << 4 | hexDigit(s, i + 1)); }

}  // namespace

// ------------------------------------------------------------------ set-up

cGUIMessageAnalyzer::cGUIMessageAnalyzer(const Owner& owner, u32 ownerKind, s32 page)
    : mpGUI(sGUI::get()), mpSettings(owner.settings), mOwner(owner), mOwnerKind(ownerKind) {
  static const nGUI::MessageSettings defaults;
  if (!mpSettings) mpSettings = &defaults;
  if (owner.typed) mMode |= MODE_TYPED;
  mDirection = mpSettings->isVertical() ? 1 : 0;
  mMonospace = mpSettings->isMonospace();
  MessageElement* first = take(nGUI::ELEMENT_PAGE);
  if (first) {
    first->payload.page.layout = 0xff;
    mpHead = mpTail = mpPage = first;
    mpLine = addElement(nGUI::ELEMENT_LINE, 0);
  }
  pushFont(lookupFont(s32(mpSettings->font)));
  pushSize(1, f32(mpSettings->fontSize[0]), f32(mpSettings->fontSize[1]));
  if (owner.typed) pushSpeed(mpSettings->typingSpeed);
  mLetterSpacing = f32(mpSettings->getLetterSpace());
  mBoxWidth = mpSettings->size[0];
  mBoxHeight = mpSettings->size[1];
  if (page == -1) {
    mRequestedPage = 0;
  } else {
    mRequestedPage = page;
    mMode |= MODE_PAGE;
  }
}

cGUIMessageAnalyzer::~cGUIMessageAnalyzer() {
  releaseStack(&mpFontStack);
  releaseStack(&mpSizeStack);
  releaseStack(&mpColorStack);
  releaseStack(&mpRGBStack);
  releaseStack(&mpStyleStack);
  releaseStack(&mpSpeedStack);
  releaseStack(&mpSpare);
}

void cGUIMessageAnalyzer::releaseStack(MessageElement** stack) {
  if (*stack && mpGUI) mpGUI->freeElements(stack);
  *stack = nullptr;
}

void* cGUIMessageAnalyzer::allocate(u32 size) {
  return mpGUI ? mpGUI->allocate(size) : std::aligned_alloc(16, (size + 15) & ~15u);
}

bool cGUIMessageAnalyzer::analyzeUserTag(u32, const char*, bool) { return false; }

const rGUIFont* cGUIMessageAnalyzer::lookupFont(s32 number) const {
  if (number < 0) return nullptr;
  if (mOwner.fontLookup) return mOwner.fontLookup(mOwner.object, u32(number));
  return mpGUI ? mpGUI->getFontSlot(u32(number)) : nullptr;
}

// ------------------------------------------------------------------ elements

MessageElement* cGUIMessageAnalyzer::take(u32 kind) {
  if (mStatus & STATUS_OUT_OF_ELEMENTS) return nullptr;
  if (!mpSpare) mpSpare = mpGUI ? mpGUI->allocElements(REFILL) : nullptr;
  if (!mpSpare) {
    mStatus |= STATUS_OUT_OF_ELEMENTS;
    return nullptr;
  }
  MessageElement* e = mpSpare;
  mpSpare = e->next;
  e->init(kind);
  return e;
}

void cGUIMessageAnalyzer::append(MessageElement* e) {
  mpTail->next = e;
  mpTail = e;
}

MessageElement* cGUIMessageAnalyzer::addElement(u32 kind, u32 flags) {
  if (!mpTail) return nullptr;
  MessageElement* e = take(kind);
  if (!e) return nullptr;
  e->setFlag((flags & 0xff) << 8);
  append(e);
  return e;
}

MessageElement* cGUIMessageAnalyzer::addUserElement(void* userData, f32 width, f32 height) {
  MessageElement* e = addElement(nGUI::ELEMENT_USER, 0);
  if (!e) return nullptr;
  e->payload.user.userData = userData;
  e->payload.user.width = width;
  e->payload.user.height = height;
  if (width > 0.0f) e->setFlag(nGUI::ELEMENT_FLAG_VISIBLE);
  return e;
}

const rGUIFont::GLYPH* cGUIMessageAnalyzer::findGlyph(const rGUIFont* font, u32 code) {
  const rGUIFont::GLYPH* g = font ? font->findGlyph(code) : nullptr;
  if (g && font->isDynamic() && !g->mResident) return nullptr;
  return g;
}

void cGUIMessageAnalyzer::addChar(u32 code, u32 kind) {
  const rGUIFont* font = mpFontStack ? mpFontStack->payload.font.font : nullptr;
  if (!font) return;
  const rGUIFont::GLYPH* g = findGlyph(font, code);
  if (g && mDirection == 1 && g->mVertical == rGUIFont::VERTICAL_FORM) g = font->getVerticalGlyph(g->mVerticalIndex);
  if (g && !font->getTexture(g->mPage)) g = nullptr;
  if (!g && mpGUI && mpGUI->addMissingGlyph(this, font, code)) return;
  MessageElement* e = addElement(kind, 0);
  if (!e) return;
  e->payload.glyph.glyph = g;
  if (g && !g->mBlank) e->setFlag(nGUI::ELEMENT_FLAG_VISIBLE);
}

// ------------------------------------------------------------------ state stacks

void cGUIMessageAnalyzer::push(MessageElement** stack, MessageElement* entry) {
  entry->next = *stack;
  *stack = entry;
}

void cGUIMessageAnalyzer::pushFont(const rGUIFont* font) {
  MessageElement* entry = take(nGUI::ELEMENT_FONT);
  if (!entry) return;
  entry->payload.font.font = font;
  push(&mpFontStack, entry);
  if (MessageElement* e = addElement(nGUI::ELEMENT_FONT, 0)) e->payload.font.font = font;
}

void cGUIMessageAnalyzer::popFont() {
  if (!mpFontStack) return;
  if (mpFontStack->next) {
    MessageElement* top = mpFontStack;
    mpFontStack = top->next;
    mpGUI->freeElement(top);
  }
  if (MessageElement* e = addElement(nGUI::ELEMENT_FONT, 0)) e->payload.font.font = mpFontStack->payload.font.font;
}

void cGUIMessageAnalyzer::pushSize(u8 useOwnerSize, f32 x, f32 y) {
  MessageElement* entry = take(nGUI::ELEMENT_SIZE);
  if (!entry) return;
  entry->payload.size.useOwnerSize = useOwnerSize;
  entry->payload.size.x = x;
  entry->payload.size.y = y;
  push(&mpSizeStack, entry);
  if (MessageElement* e = addElement(nGUI::ELEMENT_SIZE, 0)) e->payload.size = entry->payload.size;
}

void cGUIMessageAnalyzer::popSize() {
  if (!mpSizeStack) return;
  if (mpSizeStack->next) {
    MessageElement* top = mpSizeStack;
    mpSizeStack = top->next;
    mpGUI->freeElement(top);
  }
  if (MessageElement* e = addElement(nGUI::ELEMENT_SIZE, nGUI::ELEMENT_FLAG_REVERT >> 8))
    e->payload.size = mpSizeStack->payload.size;
}

void cGUIMessageAnalyzer::pushSpeed(f32 speed) {
  MessageElement* entry = take(nGUI::ELEMENT_SPEED);
  if (!entry) return;
  entry->payload.speed.framesPerChar = speed;
  push(&mpSpeedStack, entry);
  if (MessageElement* e = addElement(nGUI::ELEMENT_SPEED, 0)) e->payload.speed.framesPerChar = speed;
}

void cGUIMessageAnalyzer::popSpeed() {
  if (!mpSpeedStack) return;
  if (mpSpeedStack->next) {
    MessageElement* top = mpSpeedStack;
    mpSpeedStack = top->next;
    mpGUI->freeElement(top);
  }
  if (MessageElement* e = addElement(nGUI::ELEMENT_SPEED, 0))
    e->payload.speed.framesPerChar = mpSpeedStack->payload.speed.framesPerChar;
}

void cGUIMessageAnalyzer::pushColor(u32 kind, MessageElement** stack, u8 r, u8 g, u8 b, u8 a) {
  MessageElement* entry = take(kind);
  if (!entry) return;
  entry->payload.color = {r, g, b, a};
  push(stack, entry);
  if (MessageElement* e = addElement(kind, 0)) e->payload.color = entry->payload.color;
}

void cGUIMessageAnalyzer::popColor(u32 kind, MessageElement** stack) {
  if (MessageElement* top = *stack) {
    *stack = top->next;
    mpGUI->freeElement(top);
  }
  if (*stack) {
    if (MessageElement* e = addElement(kind, 0)) e->payload.color = (*stack)->payload.color;
  } else {
    addElement(kind, nGUI::ELEMENT_FLAG_REVERT >> 8);
  }
}

// ------------------------------------------------------------------ parsing

nGUI::MessageElement* cGUIMessageAnalyzer::analyze(const char* text, u32 byteLength) {
  mPageCounter = 0;
  mParseEnded = false;
  if (mpHead) parse(text, byteLength);
  if (!(mStatus & STATUS_OUT_OF_ELEMENTS) && mpHead) layout();
  if ((mStatus & STATUS_OUT_OF_ELEMENTS) || !mpHead) {
    if (mpHead && mpGUI) mpGUI->freeElements(&mpHead);
    mpHead = mpTail = mpPage = mpLine = nullptr;
    return nullptr;
  }
  return mpHead;
}

nGUI::MessageElement* cGUIMessageAnalyzer::relayout(MessageElement* chain) {
  if (mpHead && mpGUI) mpGUI->freeElements(&mpHead);
  mpHead = chain;
  mpTail = nullptr;
  for (MessageElement* e = chain; e; e = e->next) mpTail = e;
  if (mpHead) layout();
  if (mStatus & STATUS_OUT_OF_ELEMENTS) {
    if (mpHead && mpGUI) mpGUI->freeElements(&mpHead);
    mpHead = mpTail = nullptr;
  }
  return mpHead;
}

void cGUIMessageAnalyzer::parse(const char* textIn, u32 byteLength) {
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
    if (!mEmitting && code != '<') continue;
    if (code == '<' && !tags) {
      if (mEmitting) addChar('<', nGUI::ELEMENT_CHAR);
      continue;
    }
    if (code != '<') {
      if ((code >= 1 && code <= 8) || code == 11 || code == 12 || (code >= 14 && code <= 31)) continue;
      if (code == 9) {
        addElement(nGUI::ELEMENT_TAB, 0);
      } else if (code == 13 || code == 10) {
        // A CR takes the LF of a CR LF pair with it; a lone CR is a line break.
        if (code == 13 && at(pos, '\n')) ++pos;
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
      if (nameLength == 4) break;  // the fifth character is consumed; the rest is text
      tag |= u32(c) << (8 * nameLength++);
    }
    if (ended) break;
    char argument[ARGUMENT_SIZE];
    u32 argLength = 0;
    if (hasArgument) {
      // Whole UTF-8 sequences only; what does not fit in the buffer is cut.
      bool cut = false;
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
    argument[argLength] = 0;
    if (mEmitting) {
      analyzeTag(tag, argument, closing);
    } else if (tag == TAG_FONT || tag == TAG_SIZE || tag == TAG_COL || tag == TAG_SPD) {
      analyzeTag(tag, argument, closing);
    }
    if (tag == TAG_PAGE && extraction) {
      if (at(pos, '\r') && at(pos + 1, '\n'))
        pos += 2;
      else if (at(pos, '\n'))
        pos += 1;
      const s32 before = mPageCounter;
      if (mPageCounter < 0x7fffffff) ++mPageCounter;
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
    case TAG_ANIM:
      return;
    default:
      if (!analyzeUserTag(tag, argument, closing) && mpGUI) mpGUI->analyzeTag(this, tag, argument, closing, mOwner.unit);
      return;
  }
}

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
  if (!mpLine) return;
  MessageElement* e = take(kind);
  if (!e) return;
  e->next = mpLine->next;
  mpLine->next = e;
  if (mpTail == mpLine) mpTail = e;
}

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
  pushFont(mpGUI->getIconFont());
  addChar(code, nGUI::ELEMENT_ICON);
  popFont();
}

// ------------------------------------------------------------------ chain queries

MessageElement* cGUIMessageAnalyzer::findPage(MessageElement* chain, s32 n) {
  if (n < 0) return nullptr;
  for (MessageElement* e = chain; e; e = e->next)
    if (e->getKind() == nGUI::ELEMENT_PAGE && n-- == 0) return e;
  return nullptr;
}

MessageElement* cGUIMessageAnalyzer::findChar(MessageElement* page, s32 n, bool withIcons) {
  if (!page || n < 0) return nullptr;
  for (MessageElement* e = page->next; e && e->getKind() != nGUI::ELEMENT_PAGE; e = e->next) {
    const u32 k = e->getKind();
    if ((k == nGUI::ELEMENT_CHAR || (withIcons && k == nGUI::ELEMENT_ICON)) && n-- == 0) return e;
  }
  return nullptr;
}

s32 cGUIMessageAnalyzer::countChars(const MessageElement* from, const MessageElement* to, bool withIcons) {
  s32 n = 0;
  for (const MessageElement* e = from; e && e != to; e = e->next) {
    const u32 k = e->getKind();
    if (k == nGUI::ELEMENT_CHAR || (withIcons && k == nGUI::ELEMENT_ICON)) ++n;
  }
  return n;
}

// ------------------------------------------------------------------ layout

namespace {

// The measured box of an element that takes room on a line.
struct Extent {
  f32* w = nullptr;
  f32* h = nullptr;
  f32* x = nullptr;
  f32* y = nullptr;
  f32 xb = 0.0f, yb = 0.0f;
};

Extent extentOf(MessageElement* e) {
  Extent r;
  switch (e->getKind()) {
    case nGUI::ELEMENT_CHAR:
    case nGUI::ELEMENT_ICON: {
      auto& g = e->payload.glyph;
      r = {&g.advance, &g.height, &g.x, &g.y, g.bearingX, g.bearingY};
      break;
    }
    case nGUI::ELEMENT_TAB: {
      auto& t = e->payload.tab;
      r = {&t.width, &t.height, &t.x, &t.y};
      break;
    }
    case nGUI::ELEMENT_USER: {
      auto& u = e->payload.user;
      r = {&u.width, &u.height, &u.x, &u.y};
      break;
    }
    default:
      break;
  }
  return r;
}

bool isRevert(const MessageElement* e) { return e->isFlag(nGUI::ELEMENT_FLAG_REVERT); }

// Ruby state after a RUBY, RB or RT element; unchanged for any other.
s32 rubyStateAfter(const MessageElement* e, s32 state) {
  switch (e->getKind()) {
    case nGUI::ELEMENT_RUBY:
      return isRevert(e) ? 0 : 1;
    case nGUI::ELEMENT_RUBY_BASE:
      return isRevert(e) ? 1 : 2;
    case nGUI::ELEMENT_RUBY_TEXT:
      return isRevert(e) ? 1 : 3;
    default:
      return state;
  }
}

}  // namespace

bool cGUIMessageAnalyzer::rubyEnabled() const {
  return mpSettings->isUseRuby() && mpGUI && mpGUI->getEnableRubySpace() != 0;
}

f32 cGUIMessageAnalyzer::lineLength(const MessageElement* line) const {
  return mDirection == 1 ? line->payload.line.height : line->payload.line.width;
}

void cGUIMessageAnalyzer::layout() {
  const u32 overflow = mDirection == 1 ? STATUS_OVER_HEIGHT : STATUS_OVER_WIDTH;
  measure();
  if (mpSettings->getAutoWrap() != 0 && (mStatus & overflow)) {
    wrapLines();
    if (mStatus & STATUS_OUT_OF_ELEMENTS) return;
  }
  if (mpSettings->isAutoScale() && (mStatus & overflow)) autoScale();
  placeElements();
}

void cGUIMessageAnalyzer::setScales() {
  mScaleX = mScaleY = 1.0f;
  if (!mpFont || !mHaveSize || (mSizeX == 0.0f && mSizeY == 0.0f)) return;
  const f32 design = f32(mpFont->getFontSize());
  if (design <= 0.0f) return;
  mScaleX = mSizeX / design;
  mScaleY = mSizeY / design;
}

void cGUIMessageAnalyzer::lineMetrics(MessageElement* line) {
  if (!line || !mpFont || !mHaveSize) return;
  auto& l = line->payload.line;
  if (mDirection == 1) {
    l.halfWidth[0] = mScaleX * mpFont->getMaxAscent();
    l.halfWidth[1] = mScaleX * mpFont->getMaxDescent();
  } else if (mpSettings->getLetterVAlign() == 3) {
    l.ascent = mScaleY * mpFont->getMaxAscent();
    l.descent = mScaleY * mpFont->getMaxDescent();
    l.height = l.ascent + l.descent;
  } else {
    l.height = mScaleY * (mpFont->getMaxAscent() + mpFont->getMaxDescent());
  }
}

void cGUIMessageAnalyzer::advance(MessageElement* e) {
  if (!mpLine) return;
  auto& l = mpLine->payload.line;
  const Extent x = extentOf(e);
  if (!x.w) return;
  if (mRubyState == 3) {
    const f32 r = (mDirection == 1 ? *x.w : *x.h) + f32(mpGUI ? mpGUI->getRubyLineSpace() : 0);
    l.rubyExtent = std::max(l.rubyExtent, r);
    mRubyExtent = std::max(mRubyExtent, r);
    return;
  }
  if (mDirection == 0) {
    l.width += *x.w + mLetterSpacing;
    l.height = std::max(l.height, *x.h);
  } else {
    l.width = std::max(l.width, *x.w);
    const u32 k = e->getKind();
    if (k == nGUI::ELEMENT_CHAR || k == nGUI::ELEMENT_TAB)
      l.height = (*x.y - x.yb) + *x.h + mLetterSpacing;
    else
      l.height += *x.h + mLetterSpacing;
  }
  ++mLineCount;
}

void cGUIMessageAnalyzer::endLine() {
  if (!mpLine) return;
  auto& l = mpLine->payload.line;
  if (mLineCount > 0) (mDirection == 1 ? l.height : l.width) -= mLetterSpacing;
  if (mBoxWidth > 0.0f && l.width - 0.5f > mBoxWidth) mStatus |= STATUS_OVER_WIDTH;
  if (mBoxHeight > 0.0f && l.height - 0.5f > mBoxHeight) mStatus |= STATUS_OVER_HEIGHT;
}

void cGUIMessageAnalyzer::measure() {
  mRubyExtent = 0.0f;
  if (rubyEnabled()) {
    const s32 c = mDirection == 1 ? mpSettings->fontSize[1] : mpSettings->fontSize[0];
    mRubyExtent = f32(c) * mpGUI->getRubyRatio() + f32(mpGUI->getRubyLineSpace());
  }
  mpLine = nullptr;
  mLineCount = 0;
  mRubyState = 0;
  mpRubyGroup = mpRubyBase = mpRubyText = nullptr;
  mpFont = nullptr;
  mHaveSize = false;
  mSizeX = mSizeY = 0.0f;
  mScaleX = mScaleY = 1.0f;
  const bool vertical = mDirection == 1;
  const bool monospace = mMonospace && !vertical;
  MessageElement noLine;  // stands in before any line; never read back
  for (MessageElement* e = mpHead; e; e = e->next) {
    MessageElement::Line& L = mpLine ? mpLine->payload.line : (noLine.init(nGUI::ELEMENT_LINE), noLine.payload.line);
    switch (e->getKind()) {
      case nGUI::ELEMENT_FONT:
        mpFont = e->payload.font.font;
        setScales();
        if (mRubyState != 3) lineMetrics(mpLine);
        break;
      case nGUI::ELEMENT_SIZE: {
        auto& sz = e->payload.size;
        if (mRubyState == 3 && !isRevert(e) && mpRubyGroup) {
          sz.x = mpRubyGroup->payload.ruby.sizeX;
          sz.y = mpRubyGroup->payload.ruby.sizeY;
          mSizeX = sz.x;
          mSizeY = sz.y;
          mHaveSize = true;
          setScales();
          break;
        }
        if (sz.useOwnerSize) {
          sz.x = f32(mpSettings->fontSize[0]);
          sz.y = f32(mpSettings->fontSize[1]);
        }
        mSizeX = sz.x;
        mSizeY = sz.y;
        mHaveSize = true;
        setScales();
        lineMetrics(mpLine);
        break;
      }
      case nGUI::ELEMENT_CHAR:
      case nGUI::ELEMENT_ICON: {
        auto& c = e->payload.glyph;
        const rGUIFont::GLYPH* g = c.glyph;
        const f32 sx = mScaleX, sy = mScaleY;
        if (!g) {
          c.advance = c.imageWidth = mSizeX;
          c.height = c.imageHeight = mSizeY;
          c.bearingX = c.bearingY = 0.0f;
          if (!vertical) {
            c.x = L.width;
            c.y = L.descent;
          } else {
            c.x = 0.0f;
            c.y = L.height;
          }
          advance(e);
          break;
        }
        const bool zeroSize = mSizeX == 0.0f && mSizeY == 0.0f;
        const f32 descent = mpFont ? mpFont->getBaseline(g->mBaseline) : 0.0f;
        const f32 cellHeight = f32(g->mAdvanceY);
        c.advance = sx * f32(g->mAdvanceX);
        if (monospace) c.advance = zeroSize && mpFont ? f32(mpFont->getFontSize()) : mSizeX;
        c.height = sy * cellHeight;
        c.imageWidth = sx * f32(g->mWidth);
        c.imageHeight = sy * f32(g->mHeight);
        f32 xb = sx * f32(g->mOffsetX);
        if (monospace) xb = (c.advance - (zeroSize ? f32(g->mWidth) : c.imageWidth)) / 2.0f;
        c.bearingX = xb;
        c.bearingY = sy * f32(g->mOffsetY);
        if (!vertical) {
          c.x = L.width + xb;
          c.y = sy * (descent + f32(g->mOffsetY) + f32(g->mHeight) - cellHeight);
        } else {
          if (g->mVertical == rGUIFont::VERTICAL_FORM) {
            c.x = sx * descent;
            e->setFlag(nGUI::ELEMENT_FLAG_VERTICAL_FORM);
          } else if (g->mVertical == rGUIFont::VERTICAL_ROTATED) {
            e->setFlag(nGUI::ELEMENT_FLAG_ROTATED);
            c.advance = sx * cellHeight;
            c.height = sy * f32(g->mAdvanceX);
            c.imageWidth = sx * f32(g->mHeight);
            c.imageHeight = sy * f32(g->mWidth);
            const f32 t = sx * (descent + f32(g->mOffsetY) + f32(g->mHeight) - cellHeight);
            c.x = t;
            c.bearingY = xb;
            c.bearingX = sx * descent - t;
          }
          c.y = L.height + c.bearingY;
          if (mLineCount == 0 && mpFont) c.y += (sy * mpFont->getColumnWidth() - c.height) / 2.0f;
        }
        advance(e);
        break;
      }
      case nGUI::ELEMENT_TAB: {
        auto& t = e->payload.tab;
        const bool zeroSize = mSizeX == 0.0f && mSizeY == 0.0f;
        const f32 design = mpFont ? f32(mpFont->getFontSize()) : 0.0f;
        if (!vertical) {
          t.x = L.width;
          t.width = 2.0f * (zeroSize ? design : mSizeX);
        } else {
          t.y = L.height;
          t.height = 2.0f * (zeroSize ? design : mSizeY);
        }
        advance(e);
        break;
      }
      case nGUI::ELEMENT_WRAP:
        e->payload.wrap.font = mpFont;
        e->payload.wrap.sizeX = mSizeX;
        e->payload.wrap.sizeY = mSizeY;
        break;
      case nGUI::ELEMENT_USER:
        if (!vertical)
          e->payload.user.x = L.width;
        else
          e->payload.user.y = L.height;
        if (e->isFlag(nGUI::ELEMENT_FLAG_VISIBLE)) advance(e);
        break;
      case nGUI::ELEMENT_RUBY:
        if (!isRevert(e)) {
          mRubyState = 1;
          mpRubyGroup = e;
          auto& r = e->payload.ruby;
          const f32 ratio = mpGUI ? mpGUI->getRubyRatio() : 0.5f;
          r.sizeX = r.size == 0.0f ? ratio * mSizeX : r.size;
          r.sizeY = r.size == 0.0f ? ratio * mSizeY : r.size;
        } else {
          mRubyState = 0;
          mpRubyGroup = mpRubyBase = mpRubyText = nullptr;
        }
        break;
      case nGUI::ELEMENT_RUBY_BASE:
        mRubyState = isRevert(e) ? 1 : 2;
        if (!isRevert(e)) mpRubyBase = e;
        break;
      case nGUI::ELEMENT_RUBY_TEXT:
        mRubyState = isRevert(e) ? 1 : 3;
        if (!isRevert(e)) mpRubyText = e;
        break;
      case nGUI::ELEMENT_LINE: {
        endLine();
        auto& l = e->payload.line;
        l = {};
        mLineCount = 0;
        mpLine = e;
        lineMetrics(e);
        break;
      }
      default:
        break;
    }
  }
  lineMetrics(mpLine);
  endLine();
}

void cGUIMessageAnalyzer::wrapLines() {
  const bool vertical = mDirection == 1;
  const f32 box = vertical ? mBoxHeight : mBoxWidth;
  if (box <= 0.0f) return;
  const u32 overflow = vertical ? STATUS_OVER_HEIGHT : STATUS_OVER_WIDTH;
  for (MessageElement* e = mpHead; e; e = e->next) {
    if (e->getKind() != nGUI::ELEMENT_LINE || lineLength(e) - 0.5f <= box) continue;
    breakLine(e);
    if (mStatus & STATUS_OUT_OF_ELEMENTS) return;
    mStatus &= ~overflow;
    measure();
  }
}

bool cGUIMessageAnalyzer::breakLine(MessageElement* line) {
  const bool vertical = mDirection == 1;
  const f32 box = vertical ? mBoxHeight : mBoxWidth;
  const bool wrapPoints = mpSettings->getAutoWrap() == 2 && mpGUI;
  MessageElement* candidate = nullptr;
  MessageElement* last = nullptr;
  bool run = false;
  s32 ruby = 0;
  f32 end = 0.0f;
  for (MessageElement* e = line->next; e && e->getKind() != nGUI::ELEMENT_LINE; e = e->next) {
    const u32 k = e->getKind();
    if ((k == nGUI::ELEMENT_CHAR || k == nGUI::ELEMENT_TAB) && ruby != 3) {
      // An element that would end past the box does not fit, and nothing after it does.
      const Extent x = extentOf(e);
      const f32 e1 = vertical ? *x.y + *x.h : *x.x + *x.w;
      if (e1 - 0.5f > box) break;
      end = e1;
    }
    if (k == nGUI::ELEMENT_CHAR && e->payload.glyph.glyph && ruby == 0) {
      const u32 code = e->payload.glyph.glyph->mCode;
      const nGUI::WrapPoint* point = wrapPoints ? mpGUI->findWrapPoint(code) : nullptr;
      if (point && point->isValid()) {
        const MessageElement* n = e->next;
        const bool same = n && n->getKind() == nGUI::ELEMENT_CHAR && n->payload.glyph.glyph &&
                          n->payload.glyph.glyph->mCode == code;
        if (point->isContinued()) {
          if (!same) candidate = e;
        } else if (run || same) {
          run = same;
        } else {
          candidate = e;
        }
      }
      last = e;
    } else if (k == nGUI::ELEMENT_WRAP) {
      candidate = e;
    }
    ruby = rubyStateAfter(e, ruby);
  }
  (void)end;
  if (!candidate) candidate = last;
  if (!candidate) {
    mStatus |= vertical ? STATUS_OVER_HEIGHT : STATUS_OVER_WIDTH;
    return false;
  }
  if (candidate->getKind() == nGUI::ELEMENT_WRAP && candidate->payload.wrap.hyphen) {
    const rGUIFont* font = candidate->payload.wrap.font;
    const rGUIFont::GLYPH* g = findGlyph(font, '-');
    if (g && vertical && g->mVertical == rGUIFont::VERTICAL_FORM) g = font->getVerticalGlyph(g->mVerticalIndex);
    if (g && !font->getTexture(g->mPage)) g = nullptr;
    MessageElement* next = candidate->next;
    candidate->init(nGUI::ELEMENT_CHAR);
    candidate->next = next;
    candidate->payload.glyph.glyph = g;
    if (g && !g->mBlank) candidate->setFlag(nGUI::ELEMENT_FLAG_VISIBLE);
  }
  MessageElement* newLine = take(nGUI::ELEMENT_LINE);
  if (!newLine) return false;
  newLine->next = candidate->next;
  candidate->next = newLine;
  if (mpTail == candidate) mpTail = newLine;
  return true;
}

void cGUIMessageAnalyzer::autoScale() {
  const bool vertical = mDirection == 1;
  const f32 box = vertical ? mBoxHeight : mBoxWidth;
  const u32 overflow = vertical ? STATUS_OVER_HEIGHT : STATUS_OVER_WIDTH;
  mStatus &= ~overflow;
  const f32 spacing = mLetterSpacing;
  MessageElement* page = mpHead;
  while (page) {
    MessageElement* end = page->next;
    while (end && end->getKind() != nGUI::ELEMENT_PAGE) end = end->next;
    f32 factor = 1.0f;
    if (box > 0.0f) {
      MessageElement* line = nullptr;
      f32 fixed = 0.0f;
      auto close = [&]() {
        if (!line) return;
        const f32 length = lineLength(line);
        if (length > 0.0f && length != fixed) factor = std::min(factor, (box - fixed) / (length - fixed));
      };
      for (MessageElement* e = page; e != end; e = e->next) {
        const u32 k = e->getKind();
        if (k == nGUI::ELEMENT_LINE) {
          close();
          line = e;
          fixed = 0.0f;
        } else if (k == nGUI::ELEMENT_ICON || k == nGUI::ELEMENT_USER) {
          const Extent x = extentOf(e);
          fixed += vertical ? *x.h : *x.w;
        }
      }
      close();
    }
    if (factor < 1.0f && factor > 0.0f) {
      mLetterSpacing = spacing * factor;
      scaleElements(page, end, factor);
    }
    page = end;
  }
  for (MessageElement* e = mpHead; e; e = e->next)
    if (e->getKind() == nGUI::ELEMENT_LINE && box > 0.0f && lineLength(e) - 0.5f > box) mStatus |= overflow;
}

void cGUIMessageAnalyzer::scaleElements(MessageElement* first, MessageElement* end, f32 f) {
  const bool vertical = mDirection == 1;
  mpLine = nullptr;
  mLineCount = 0;
  mRubyState = 0;
  auto trim = [&]() {
    if (mpLine && mLineCount > 0) (vertical ? mpLine->payload.line.height : mpLine->payload.line.width) -= mLetterSpacing;
  };
  for (MessageElement* e = first; e && e != end; e = e->next) {
    const u32 k = e->getKind();
    const f32 lineW = mpLine ? mpLine->payload.line.width : 0.0f;
    const f32 lineH = mpLine ? mpLine->payload.line.height : 0.0f;
    if (k == nGUI::ELEMENT_CHAR || k == nGUI::ELEMENT_TAB) {
      const Extent x = extentOf(e);
      if (!vertical) {
        *x.w *= f;
        if (k == nGUI::ELEMENT_CHAR) {
          e->payload.glyph.bearingX *= f;
          e->payload.glyph.imageWidth *= f;
        }
        *x.x = lineW + x.xb * f;
      } else {
        *x.h *= f;
        if (k == nGUI::ELEMENT_CHAR) {
          e->payload.glyph.bearingY *= f;
          e->payload.glyph.imageHeight *= f;
        }
        *x.y = lineH + x.yb * f;
      }
      advance(e);
    } else if (k == nGUI::ELEMENT_ICON || k == nGUI::ELEMENT_USER) {
      const Extent x = extentOf(e);
      if (!vertical)
        *x.x = lineW;
      else
        *x.y = lineH;
      advance(e);
    } else if (k == nGUI::ELEMENT_LINE) {
      trim();
      mpLine = e;
      (vertical ? e->payload.line.height : e->payload.line.width) = 0.0f;
      mLineCount = 0;
    } else {
      mRubyState = rubyStateAfter(e, mRubyState);
    }
  }
  trim();
}

void cGUIMessageAnalyzer::measureExtent() {
  const bool vertical = mDirection == 1;
  const bool shared = rubyEnabled();
  const f32 lineSpace = f32(mpSettings->getLineSpace());
  for (MessageElement* e = mpHead; e; e = e->next) {
    if (e->getKind() != nGUI::ELEMENT_LINE) continue;
    auto& l = e->payload.line;
    if (shared) l.rubyExtent = mRubyExtent;
    (vertical ? l.width : l.height) += l.rubyExtent;
  }
  mTextWidth = mTextHeight = 0.0f;
  MessageElement* page = nullptr;
  u32 lines = 0;
  auto closePage = [&]() {
    if (!page) return;
    auto& p = page->payload.page;
    if (lines) (vertical ? p.width : p.height) -= lineSpace;
    mTextWidth = std::max(mTextWidth, p.width);
    mTextHeight = std::max(mTextHeight, p.height);
  };
  for (MessageElement* e = mpHead; e; e = e->next) {
    if (e->getKind() == nGUI::ELEMENT_PAGE) {
      closePage();
      page = e;
      page->payload.page.width = page->payload.page.height = 0.0f;
      lines = 0;
    } else if (e->getKind() == nGUI::ELEMENT_LINE && page) {
      auto& p = page->payload.page;
      const auto& l = e->payload.line;
      if (!vertical) {
        p.width = std::max(p.width, l.width);
        p.height += l.height + lineSpace;
      } else {
        p.width += l.width + lineSpace;
        p.height = std::max(p.height, l.height);
      }
      ++lines;
    }
  }
  closePage();
  if (mBoxWidth > 0.0f && mTextWidth - 0.5f > mBoxWidth) mStatus |= STATUS_OVER_WIDTH;
  if (mBoxHeight > 0.0f && mTextHeight - 0.5f > mBoxHeight) mStatus |= STATUS_OVER_HEIGHT;
}

void cGUIMessageAnalyzer::placeElements() {
  measureExtent();
  const bool vertical = mDirection == 1;
  const f32 ox = mOwner.originX, oy = mOwner.originY;
  const f32 boxW = mBoxWidth, boxH = mBoxHeight;
  const f32 lineSpace = f32(mpSettings->getLineSpace());
  const f32 rubyLineSpace = f32(mpGUI ? mpGUI->getRubyLineSpace() : 0);
  const u32 hAlign = mpSettings->getLetterHAlign();
  const u32 vAlign = mpSettings->getLetterVAlign();
  f32 penX = ox, penY = oy;
  f32 rubyTop = -FLT_MAX;
  f32 pageW = 0.0f, pageH = 0.0f;
  u32 layout = mpSettings->getLayout();
  MessageElement* previous = nullptr;  // the line before on this page
  mpLine = nullptr;
  mRubyState = 0;
  mpRubyGroup = mpRubyBase = mpRubyText = nullptr;
  static const MessageElement::Line noLine{};
  for (MessageElement* e = mpHead; e; e = e->next) {
    const MessageElement::Line& L = mpLine ? mpLine->payload.line : noLine;
    switch (e->getKind()) {
      case nGUI::ELEMENT_PAGE: {
        const auto& p = e->payload.page;
        layout = p.layout == 0xff ? mpSettings->getLayout() : p.layout;
        pageW = p.width;
        pageH = p.height;
        mpLine = previous = nullptr;
        if (!vertical) {
          const u32 v = layout & 0xf0;
          penY = v == 0x20 ? oy + boxH - pageH : v == 0x10 ? oy + (boxH - pageH) / 2.0f : oy;
        } else {
          const u32 h = layout & 0x0f;
          penX = h == 2 ? ox - (boxW - pageW) : h == 1 ? ox - (boxW - pageW) / 2.0f : ox;
        }
        break;
      }
      case nGUI::ELEMENT_LINE: {
        auto& l = e->payload.line;
        if (!vertical) {
          if (previous) penY += previous->payload.line.height + lineSpace;
          const u32 h = layout & 0x0f;
          const f32 block = h == 1 ? (boxW - pageW) / 2.0f : h == 2 ? boxW - pageW : 0.0f;
          const f32 offset = hAlign == 1 ? (pageW - l.width) / 2.0f : hAlign == 2 ? pageW - l.width : 0.0f;
          penX = ox + block + offset;
        } else {
          penX -= l.width;
          if (previous) penX -= lineSpace;
          const u32 v = layout & 0xf0;
          const f32 block = v == 0x10 ? (boxH - pageH) / 2.0f : v == 0x20 ? boxH - pageH : 0.0f;
          const f32 offset = vAlign == 1 ? (pageH - l.height) / 2.0f : vAlign == 2 ? pageH - l.height : 0.0f;
          penY = oy + block + offset;
        }
        l.x = penX;
        l.y = penY;
        mpLine = previous = e;
        break;
      }
      case nGUI::ELEMENT_CENTER:
      case nGUI::ELEMENT_LEFT:
      case nGUI::ELEMENT_RIGHT: {
        const u32 k = e->getKind();
        if (!vertical)
          penX = k == nGUI::ELEMENT_CENTER ? ox + (boxW - L.width) / 2.0f
                 : k == nGUI::ELEMENT_LEFT ? ox
                                           : ox + boxW - L.width;
        else
          penY = k == nGUI::ELEMENT_CENTER ? oy + (boxH - L.height) / 2.0f
                 : k == nGUI::ELEMENT_LEFT ? oy
                                           : oy + boxH - L.height;
        break;
      }
      case nGUI::ELEMENT_CHAR:
      case nGUI::ELEMENT_ICON: {
        auto& c = e->payload.glyph;
        if (!vertical) {
          if (mRubyState == 3) {
            c.y = c.bearingY + rubyTop - (c.height + rubyLineSpace);
            break;
          }
          switch (vAlign) {
            case 3: c.y = penY + L.height - c.imageHeight - (L.descent - c.y); break;
            case 1: c.y = penY + L.rubyExtent + (L.height - (c.height + L.rubyExtent)) / 2.0f + c.bearingY; break;
            case 2: c.y = penY + L.height - c.height + c.bearingY; break;
            default: c.y = penY + L.rubyExtent + c.bearingY; break;
          }
          if (mRubyState == 2) rubyTop = std::max(rubyTop, c.y - c.bearingY);
          c.x = penX + c.x;
        } else {
          if (mRubyState == 3) {
            c.x = penX + rubyTop + rubyLineSpace + c.bearingX;
            break;
          }
          const f32 centre = penX + ((L.width - L.rubyExtent) - c.advance) / 2.0f;
          if (e->isFlag(nGUI::ELEMENT_FLAG_ROTATED))
            c.x = centre + L.halfWidth[1] - c.x;
          else if (e->isFlag(nGUI::ELEMENT_FLAG_VERTICAL_FORM))
            c.x = centre + c.advance - c.bearingX - c.imageWidth;
          else
            c.x = centre + c.bearingX;
          if (mRubyState == 2) rubyTop = std::max(rubyTop, L.width - L.rubyExtent);
          c.y = penY + c.y;
        }
        break;
      }
      case nGUI::ELEMENT_TAB: {
        auto& t = e->payload.tab;
        if (!vertical) {
          if (mRubyState == 3) {
            t.y = rubyTop - (t.height + rubyLineSpace);
          } else {
            t.y = penY + L.rubyExtent;
            t.x = penX + t.x;
          }
        } else if (mRubyState == 3) {
          t.x = penX + rubyTop + rubyLineSpace;
        } else {
          t.x = penX;
          t.y = penY + t.y;
        }
        break;
      }
      case nGUI::ELEMENT_USER: {
        auto& u = e->payload.user;
        if (!vertical) {
          u.x += penX;
          u.y = penY;
        } else {
          u.x = penX;
          u.y += penY;
        }
        break;
      }
      case nGUI::ELEMENT_RUBY:
        if (!isRevert(e)) {
          mRubyState = 1;
          mpRubyGroup = e;
        } else {
          mRubyState = 0;
          mpRubyGroup = mpRubyBase = mpRubyText = nullptr;
        }
        break;
      case nGUI::ELEMENT_RUBY_BASE:
        if (!isRevert(e)) {
          mRubyState = 2;
          mpRubyBase = e;
          rubyTop = -FLT_MAX;
        } else {
          mRubyState = 1;
        }
        break;
      case nGUI::ELEMENT_RUBY_TEXT:
        if (!isRevert(e)) {
          mRubyState = 3;
          mpRubyText = e;
        } else {
          mRubyState = 1;
          placeRuby();
        }
        break;
      default:
        break;
    }
  }
}

void cGUIMessageAnalyzer::placeRuby() {
  // A ruby text without a base part in its group has nothing to stand over; it stays where it was measured.
  if (!mpRubyText || !mpRubyBase || !mpRubyGroup) return;
  const bool vertical = mDirection == 1;
  auto length = [&](MessageElement* e) {
    const Extent x = extentOf(e);
    return vertical ? *x.h : *x.w;
  };
  auto start = [&](MessageElement* e) {
    const Extent x = extentOf(e);
    return vertical ? *x.y - x.yb : *x.x - x.xb;
  };
  bool any = false;
  f32 begin = 0.0f, end = 0.0f;
  for (MessageElement* e = mpRubyBase->next; e; e = e->next) {
    const u32 k = e->getKind();
    if (k == nGUI::ELEMENT_RUBY_BASE && isRevert(e)) break;
    if (k == nGUI::ELEMENT_CHAR || k == nGUI::ELEMENT_ICON || k == nGUI::ELEMENT_TAB) {
      if (!any) begin = start(e);
      end = start(e) + length(e);
      any = true;
    }
  }
  if (!any) return;
  f32 R = 0.0f;
  s32 n = 0;
  for (MessageElement* e = mpRubyText->next; e; e = e->next) {
    if (e->getKind() == nGUI::ELEMENT_RUBY_TEXT && isRevert(e)) break;
    if (e->isGlyph()) {
      R += length(e);
      ++n;
    }
  }
  const f32 B = end - begin;
  f32 gap = 0.0f, pos = begin;
  switch (mpRubyGroup->payload.ruby.alignment) {
    case 3:
      if (R <= B) {
        gap = (B - R) / f32(n + 1);
        pos = begin + gap;
      } else {
        pos = begin - (R - B) / 2.0f;
      }
      break;
    case 2: pos = end - R; break;
    case 1: pos = begin + (B - R) / 2.0f; break;
    default: break;
  }
  for (MessageElement* e = mpRubyText->next; e; e = e->next) {
    if (e->getKind() == nGUI::ELEMENT_RUBY_TEXT && isRevert(e)) break;
    if (!e->isGlyph()) continue;
    auto& c = e->payload.glyph;
    if (vertical)
      c.y = pos + c.bearingY;
    else
      c.x = pos + c.bearingX;
    pos += gap + length(e);
  }
}
