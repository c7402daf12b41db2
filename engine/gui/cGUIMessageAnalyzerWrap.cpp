// Automatic wrapping: a line that overruns the box breaks at its last wrap
// point (or last character) that fits, and the chain is measured again.
#include "engine/gui/cGUIMessageAnalyzer.h"
#include "engine/gui/nGUIMessageLayout.h"
#include "engine/gui/nGUIWrapPoint.h"
#include "engine/gui/rGUIFont.h"
#include "engine/gui/sGUI.h"

using nGUI::Extent;
using nGUI::MessageElement;
using nGUI::extentOf;
using nGUI::rubyStateAfter;

// Splits overlong lines until they fit the box or no break can be found. wrapLines goes through
// the chain once, and since breakLine links the new line in behind the break, the walk reaches it
// later and can split it again. Each break is followed by a fresh measure, because the fitting
// test relies on the positions of the elements.
void cGUIMessageAnalyzer::wrapLines() {
  const bool vertical = mDirection == 1;
  const f32 box = vertical ? mBoxHeight : mBoxWidth;
  if (box <= 0.0f) return;
  const u32 overflow = vertical ? STATUS_OVER_HEIGHT : STATUS_OVER_WIDTH;
  for (MessageElement* e = mpHead; e; e = e->next) {
    if (e->getKind() != nGUI::ELEMENT_LINE || lineLength(e) - 0.5f <= box) continue;
    breakLine(e);
    if (mStatus & STATUS_OUT_OF_ELEMENTS) return;
    // The flag described the chain as it was before this break.
    mStatus &= ~overflow;
    measure();
  }
}

bool cGUIMessageAnalyzer::breakLine(MessageElement* line) {
  const bool vertical = mDirection == 1;
  const f32 box = vertical ? mBoxHeight : mBoxWidth;
  // Without wrap points every character outside ruby that fits can end the line.
  const bool wrapPoints = mpSettings->getAutoWrap() == 2 && mpGUI;
  MessageElement* candidate = nullptr;
  MessageElement* last = nullptr;
  bool run = false;
  s32 ruby = 0;
  f32 end = 0.0f;
  for (MessageElement* e = line->next; e && e->getKind() != nGUI::ELEMENT_LINE; e = e->next) {
    const u32 k = e->getKind();
    // Ruby text stands over its base and takes no room of its own along the line.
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
        // A continued point breaks after the last of a run: of three equal characters only the
        // third becomes the candidate. Any other point breaks only where it stands alone, and run
        // keeps the last of a repeated pair from counting as single.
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
  // A wrap point wins over a later plain character, even if that leaves the line shorter.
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
    // The link is kept across init and put back, so the wrap element becomes a visible hyphen
    // without leaving its place in the chain.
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
  // Later additions go behind the tail, so it has to follow when the break is at the end of the
  // chain.
  if (mpTail == candidate) mpTail = newLine;
  return true;
}
