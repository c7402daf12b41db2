// The last layout pass: the pages' extents, then every line and element
// placed in the owner's box by the rules of the text's direction; a ruby
// text is set over its base as its group closes.
#include <algorithm>
#include <cfloat>

#include "engine/gui/cGUIMessageAnalyzer.h"
#include "engine/gui/nGUIHorizontalPlacement.h"
#include "engine/gui/nGUIMessageLayout.h"
#include "engine/gui/nGUIVerticalPlacement.h"
#include "engine/gui/sGUI.h"

using nGUI::MessageElement;
using nGUI::isRevert;

// Sums up how large the text is, then walks the element chain once more to give the elements their
// positions. placeElements runs measureExtent first because the page sizes feed the pen, then
// picks one placeAlong instance by mDirection, where 1 means vertical. placeAlong keeps the pen
// and the ruby state, while the Direction class supplies the rules of one writing direction.
// measureExtent adds the ruby room to the line sizes in place, so a second run over the same
// measured lines would add it twice.
void cGUIMessageAnalyzer::measureExtent() {
  const bool vertical = mDirection == 1;
  const bool shared = rubyEnabled();
  const f32 lineSpace = f32(mpSettings->getLineSpace());
  for (MessageElement* e = mpHead; e; e = e->next) {
    if (e->getKind() != nGUI::ELEMENT_LINE) continue;
    auto& l = e->payload.line;
    // With ruby enabled every line gets the same room, so the spacing stays even whether or not a
    // line holds ruby.
    if (shared) l.rubyExtent = mRubyExtent;
    (vertical ? l.width : l.height) += l.rubyExtent;
  }
  mTextWidth = mTextHeight = 0.0f;
  MessageElement* page = nullptr;
  u32 lines = 0;
  auto closePage = [&]() {
    if (!page) return;
    auto& p = page->payload.page;
    // A space was added after each line, so the last one comes off: two lines of 20 with a space
    // of 4 give 24 + 24 - 4 = 44.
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
  // Half a unit of overrun is tolerated: in a box of 100, a width of 100.5 passes and 101 sets the
  // flag. A box side of 0 or less is not checked.
  if (mBoxWidth > 0.0f && mTextWidth - 0.5f > mBoxWidth) mStatus |= STATUS_OVER_WIDTH;
  if (mBoxHeight > 0.0f && mTextHeight - 0.5f > mBoxHeight) mStatus |= STATUS_OVER_HEIGHT;
}

void cGUIMessageAnalyzer::placeElements() {
  measureExtent();
  if (mDirection == 1)
    placeAlong<nGUI::VerticalPlacement>();
  else
    placeAlong<nGUI::HorizontalPlacement>();
}

template <class Direction>
void cGUIMessageAnalyzer::placeAlong() {
  nGUI::PlacementPen pen;
  pen.ox = mOwner.originX;
  pen.oy = mOwner.originY;
  pen.boxW = mBoxWidth;
  pen.boxH = mBoxHeight;
  pen.lineSpace = f32(mpSettings->getLineSpace());
  pen.rubyLineSpace = f32(mpGUI ? mpGUI->getRubyLineSpace() : 0);
  pen.hAlign = mpSettings->getLetterHAlign();
  pen.vAlign = mpSettings->getLetterVAlign();
  pen.layout = mpSettings->getLayout();
  pen.x = pen.ox;
  pen.y = pen.oy;
  MessageElement* previous = nullptr;  // the line before on this page
  mpLine = nullptr;
  mRubyState = 0;
  mpRubyGroup = mpRubyBase = mpRubyText = nullptr;
  // Elements met before a page's first line are placed against these zero values, as there is no
  // line to refer to.
  static const MessageElement::Line noLine{};
  for (MessageElement* e = mpHead; e; e = e->next) {
    const MessageElement::Line& L = mpLine ? mpLine->payload.line : noLine;
    switch (e->getKind()) {
      case nGUI::ELEMENT_PAGE: {
        const auto& p = e->payload.page;
        // 0xff marks a page with no layout of its own, which then takes the one from the settings.
        pen.layout = p.layout == 0xff ? mpSettings->getLayout() : p.layout;
        pen.pageW = p.width;
        pen.pageH = p.height;
        // The first line of a page must not be placed relative to the last line of the page
        // before.
        mpLine = previous = nullptr;
        Direction::page(pen);
        break;
      }
      case nGUI::ELEMENT_LINE: {
        auto& l = e->payload.line;
        Direction::line(pen, l, previous);
        l.x = pen.x;
        l.y = pen.y;
        mpLine = previous = e;
        break;
      }
      case nGUI::ELEMENT_CENTER:
      case nGUI::ELEMENT_LEFT:
      case nGUI::ELEMENT_RIGHT:
        Direction::align(pen, e->getKind(), L);
        break;
      case nGUI::ELEMENT_CHAR:
      case nGUI::ELEMENT_ICON:
        Direction::glyph(pen, e, L, mRubyState);
        break;
      case nGUI::ELEMENT_TAB:
        Direction::tab(pen, e, L, mRubyState);
        break;
      case nGUI::ELEMENT_USER:
        Direction::user(pen, e);
        break;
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
          pen.rubyTop = -FLT_MAX;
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
          // The base has to be placed by now, since its final positions decide where the text
          // goes.
          placeRuby();
        }
        break;
      default:
        break;
    }
  }
}
