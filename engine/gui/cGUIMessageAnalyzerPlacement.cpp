// The last layout pass: the pages' extents, then every line and element
// placed in the owner's box, horizontal text row by row from the top,
// vertical text column by column from the right.
#include <algorithm>
#include <cfloat>

#include "engine/gui/cGUIMessageAnalyzer.h"
#include "engine/gui/nGUIMessageLayout.h"
#include "engine/gui/sGUI.h"

using nGUI::MessageElement;
using nGUI::isRevert;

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
