// Automatic scaling: a page whose lines still overrun the box shrinks its
// characters and letter spacing along the line by one factor.
#include <algorithm>

#include "engine/gui/cGUIMessageAnalyzer.h"
#include "engine/gui/nGUIMessageLayout.h"

using nGUI::Extent;
using nGUI::MessageElement;
using nGUI::extentOf;
using nGUI::rubyStateAfter;

// Icons and user elements keep their size, so the factor comes from the rest of each line. With a
// box of 100 and a line of 140 that holds 40 of icons, it is (100 - 40) / (140 - 40) = 0.6, and
// 100 * 0.6 + 40 just fits. The tightest line decides for its whole page.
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
        // A line of icons alone without letter spacing has a length equal to `fixed` and would
        // divide by zero.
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
    // When the fixed part alone fills the box, the factor is zero or negative and the page keeps
    // its size.
    if (factor < 1.0f && factor > 0.0f) {
      // Starts from the saved spacing so that one page's factor does not carry into the next, and
      // is set before scaleElements, which adds it after each element.
      mLetterSpacing = spacing * factor;
      scaleElements(page, end, factor);
    }
    page = end;
  }
  for (MessageElement* e = mpHead; e; e = e->next)
    if (e->getKind() == nGUI::ELEMENT_LINE && box > 0.0f && lineLength(e) - 0.5f > box) mStatus |= overflow;
}

// Rebuilds each line's length from zero with the spacing already scaled. Two characters of 10 with
// spacing 2 measured 22; at 0.5 they give 5 + 1 + 5 = 11.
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
      // The new position must be stored by now, because in vertical text advance derives the
      // line's length from it.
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
