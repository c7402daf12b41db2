// The first layout pass: each element's size from its font and size, and
// each line's length and thickness, flagging a line that overruns the box.
#include <algorithm>

#include "engine/gui/cGUIMessageAnalyzer.h"
#include "engine/gui/nGUIMessageLayout.h"
#include "engine/gui/rGUIFont.h"
#include "engine/gui/sGUI.h"

using nGUI::Extent;
using nGUI::MessageElement;
using nGUI::extentOf;
using nGUI::isRevert;

void cGUIMessageAnalyzer::setScales() {
  mScaleX = mScaleY = 1.0f;
  // A size of 0 by 0 stands for the font's own design size and leaves the scale at 1. Otherwise
  // size 24 over design size 16 gives 1.5.
  if (!mpFont || !mHaveSize || (mSizeX == 0.0f && mSizeY == 0.0f)) return;
  const f32 design = f32(mpFont->getFontSize());
  if (design <= 0.0f) return;
  mScaleX = mSizeX / design;
  mScaleY = mSizeY / design;
}

// Gives the line its thickness from the font alone, so a line without characters still takes up
// room.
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
  // Ruby text widens the ruby band beside the line and adds nothing to the line's length or
  // element count.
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
  // advance adds spacing after every element, the last one too. Widths 10 and 10 with spacing 2
  // sum to 24 and end as 22.
  if (mLineCount > 0) (mDirection == 1 ? l.height : l.width) -= mLetterSpacing;
  // A box side of 0 sets no limit. The half unit is tolerance: against a box of 100, a width of
  // 100.4 passes and 100.6 is flagged.
  if (mBoxWidth > 0.0f && l.width - 0.5f > mBoxWidth) mStatus |= STATUS_OVER_WIDTH;
  if (mBoxHeight > 0.0f && l.height - 0.5f > mBoxHeight) mStatus |= STATUS_OVER_HEIGHT;
}

void cGUIMessageAnalyzer::measure() {
  mRubyExtent = 0.0f;
  if (rubyEnabled()) {
    const s32 c = mDirection == 1 ? mpSettings->fontSize[1] : mpSettings->fontSize[0];
    // A starting value from the owner's size, which advance can only raise: size 16, ratio 0.5 and
    // line space 2 give 10.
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
        // A font change inside ruby text must not alter the thickness of the line that holds the
        // base.
        if (mRubyState != 3) lineMetrics(mpLine);
        break;
      case nGUI::ELEMENT_SIZE: {
        auto& sz = e->payload.size;
        // Within ruby text a newly opened size gives way to the one worked out at the group's
        // start, and the element is rewritten to match. A reverting size is let through, which
        // brings the earlier size back.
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
        // Without a glyph the character still fills a cell of the current size, so the text after
        // it keeps its distance.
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
        // Every monospace cell is as wide as the current size, or the design size when the size is
        // 0 by 0, as the cell would otherwise have no width.
        if (monospace) c.advance = zeroSize && mpFont ? f32(mpFont->getFontSize()) : mSizeX;
        c.height = sy * cellHeight;
        c.imageWidth = sx * f32(g->mWidth);
        c.imageHeight = sy * f32(g->mHeight);
        f32 xb = sx * f32(g->mOffsetX);
        // Centres the image in its cell: a cell of 16 and an image of 10 give a bearing of 3.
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
            // Turning the glyph swaps its axes: one with advance 8 and cell height 20 takes 20
            // across the column and 8 down it. Its side bearing now runs down the column, so
            // bearingY must be set before y is computed below.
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
          // Centres the first character of a column in a column-width cell: width 20 and height 14
          // move it down by 3.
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
          // A tab is two characters long: 32 at size 16.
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
        // A user element that is not visible stays in the chain without lengthening the line.
        if (e->isFlag(nGUI::ELEMENT_FLAG_VISIBLE)) advance(e);
        break;
      case nGUI::ELEMENT_RUBY:
        if (!isRevert(e)) {
          // mRubyState is 0 outside a group, 1 inside it, 2 in its base and 3 in its text. The
          // ruby size is fixed here, while mSizeX and mSizeY still hold the surrounding size: 20
          // by 24 at ratio 0.5 gives 10 by 12, while an explicit size is used for both axes.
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
        // The previous line must be closed before mLineCount and mpLine move on. Clearing the
        // payload then drops lengths left from an earlier layout of the same chain.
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
  // No line element follows the last line, so it is closed here.
  endLine();
}
