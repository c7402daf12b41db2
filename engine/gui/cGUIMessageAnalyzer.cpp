/*
 * Keeps a text as one linked chain in which pages, lines, fonts, sizes, colours and characters
 * follow each other in reading order. The constructor seeds it with a page, a line and the owner's
 * font and size; analyze parses onto its tail and then lays it out. Each push or pop changes a
 * private stack and also appends the resulting state to the chain, so measure can replay that
 * state from the chain alone. The destructor frees the stacks and spare elements but not the
 * chain, which belongs to the caller.
 */
#include "engine/gui/cGUIMessageAnalyzer.h"

#include <cstdlib>

#include "engine/gui/rGUIFont.h"
#include "engine/gui/sGUI.h"

// The analyzer's jobs each have their own file: reading the text and its
// tags (cGUIMessageAnalyzerTags.cpp), measuring lines (...Measure.cpp),
// wrapping them (...Wrap.cpp), scaling them into the box (...AutoScale.cpp),
// placing them (...Placement.cpp, by the rules of nGUIHorizontalPlacement.h
// or nGUIVerticalPlacement.h) and setting ruby over its base (...Ruby.cpp).
// This file sets up the element chain and its state stacks, answers chain
// queries and runs the layout passes in order.

KX_DEFINE_DTI(cGUIMessageAnalyzer, KxObject, 0);

using nGUI::MessageElement;

// ------------------------------------------------------------------ set-up

cGUIMessageAnalyzer::cGUIMessageAnalyzer(const Owner& owner, u32 ownerKind, s32 page)
    : mpGUI(sGUI::get()), mpSettings(owner.settings), mOwner(owner), mOwnerKind(ownerKind) {
  static const nGUI::MessageSettings defaults;
  if (!mpSettings) mpSettings = &defaults;
  if (owner.typed) mMode |= MODE_TYPED;
  mDirection = mpSettings->isVertical() ? 1 : 0;
  mMonospace = mpSettings->isMonospace();
  // The page has to come first: addElement refuses to append while mpTail is null, so the line,
  // font and size elements below depend on it.
  MessageElement* first = take(nGUI::ELEMENT_PAGE);
  if (first) {
    first->payload.page.layout = 0xff;
    mpHead = mpTail = mpPage = first;
    mpLine = addElement(nGUI::ELEMENT_LINE, 0);
  }
  pushFont(lookupFont(s32(mpSettings->font)));
  // The 1 marks this as the owner's size, which makes measure read fontSize from the settings
  // again instead of using the stored numbers.
  pushSize(1, f32(mpSettings->fontSize[0]), f32(mpSettings->fontSize[1]));
  if (owner.typed) pushSpeed(mpSettings->typingSpeed);
  mLetterSpacing = f32(mpSettings->getLetterSpace());
  mBoxWidth = mpSettings->size[0];
  mBoxHeight = mpSettings->size[1];
  // Page -1 and page 0 both leave mRequestedPage at 0; MODE_PAGE tells an explicit request from
  // none.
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
  // aligned_alloc wants a size that is a multiple of the alignment, so 20 bytes become 32.
  return mpGUI ? mpGUI->allocate(size) : std::aligned_alloc(16, (size + 15) & ~15u);
}

bool cGUIMessageAnalyzer::analyzeUserTag(u32, const char*, bool) { return false; }

const rGUIFont* cGUIMessageAnalyzer::lookupFont(s32 number) const {
  if (number < 0) return nullptr;
  // An owner with its own lookup has the last word: if it returns null, the GUI slot is not tried.
  if (mOwner.fontLookup) return mOwner.fontLookup(mOwner.object, u32(number));
  return mpGUI ? mpGUI->getFontSlot(u32(number)) : nullptr;
}

// ------------------------------------------------------------------ elements

MessageElement* cGUIMessageAnalyzer::take(u32 kind) {
  // Once the flag is set, later calls fail at once, so a chain with a gap cannot pass for a
  // complete one.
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
  // Callers pass flags shifted down by eight, as in ELEMENT_FLAG_REVERT >> 8; an argument of 0x1
  // sets bit 0x100.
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
  // The swap to the vertical form comes before the texture test, because the substitute may sit on
  // a different page.
  if (g && mDirection == 1 && g->mVertical == rGUIFont::VERTICAL_FORM) g = font->getVerticalGlyph(g->mVerticalIndex);
  if (g && !font->getTexture(g->mPage)) g = nullptr;
  // When addMissingGlyph returns true, no element is added here. Otherwise the character stays in
  // the chain with a null glyph: not visible, but measured as a cell of the current size.
  if (!g && mpGUI && mpGUI->addMissingGlyph(this, font, code)) return;
  MessageElement* e = addElement(kind, 0);
  if (!e) return;
  e->payload.glyph.glyph = g;
  if (g && !g->mBlank) e->setFlag(nGUI::ELEMENT_FLAG_VISIBLE);
}

// ------------------------------------------------------------------ state stacks

void cGUIMessageAnalyzer::push(MessageElement** stack, MessageElement* entry) {
  // Stack entries use the same next link as the chain, so one element cannot be in both; this is
  // why each push takes two.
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
  // The last entry stays, so a surplus closing tag falls back to the base font. With A below B,
  // the first pop frees B and emits A; a second frees nothing and emits A again.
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
  // The revert flag keeps measure from replacing this size with the ruby size when the pop happens
  // inside ruby text.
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
  // Colours get no base entry from the constructor, so their stack can run empty; the marked
  // element then says that no pushed colour applies.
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
    // A failed parse and a failed layout both end here. The chain pointers are cleared together so
    // that none is left on a freed element.
    if (mpHead && mpGUI) mpGUI->freeElements(&mpHead);
    mpHead = mpTail = mpPage = mpLine = nullptr;
    return nullptr;
  }
  return mpHead;
}

nGUI::MessageElement* cGUIMessageAnalyzer::relayout(MessageElement* chain) {
  // The chain held so far, even the constructor's seed, is freed first, so the argument must be a
  // separate chain. If elements run out, that one is freed too and the caller's pointer is dead.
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
  // Counts up to but not including `to`, across page borders; if `to` is null or not ahead of
  // `from`, the count runs to the end of the chain.
  for (const MessageElement* e = from; e && e != to; e = e->next) {
    const u32 k = e->getKind();
    if (k == nGUI::ELEMENT_CHAR || (withIcons && k == nGUI::ELEMENT_ICON)) ++n;
  }
  return n;
}

// ------------------------------------------------------------------ layout passes

bool cGUIMessageAnalyzer::rubyEnabled() const {
  return mpSettings->isUseRuby() && mpGUI && mpGUI->getEnableRubySpace() != 0;
}

f32 cGUIMessageAnalyzer::lineLength(const MessageElement* line) const {
  return mDirection == 1 ? line->payload.line.height : line->payload.line.width;
}

void cGUIMessageAnalyzer::layout() {
  // Only overflow along the writing direction leads to wrapping or scaling; a line that is merely
  // too thick triggers neither. The bit is tested again before scaling, so wrapping gets the first
  // chance to make the lines fit.
  const u32 overflow = mDirection == 1 ? STATUS_OVER_HEIGHT : STATUS_OVER_WIDTH;
  measure();
  if (mpSettings->getAutoWrap() != 0 && (mStatus & overflow)) {
    wrapLines();
    if (mStatus & STATUS_OUT_OF_ELEMENTS) return;
  }
  if (mpSettings->isAutoScale() && (mStatus & overflow)) autoScale();
  placeElements();
}
