/*
 * Walks one shared pen over a page of vertical text and turns the elements' relative positions
 * into final ones. The page step sets the starting x, each line step moves x left by a column and
 * sets y anew, and the element steps add the pen to what the elements hold. They add in place, so
 * each element is placed once per layout.
 */
#pragma once
// Vertical text placed in its box: columns from the right of the page
// block, each column's elements from its top, letters centred in the
// column, a ruby text to the right of its base.
#include <algorithm>

#include "engine/gui/nGUIMessageLayout.h"

namespace nGUI {

struct VerticalPlacement {
  static void page(PlacementPen& pen) {
    const u32 h = pen.layout & 0x0f;
    // The spare width shifts the start left: box 300 and page 200 give 50 for h 1 and 100 for h 2.
    pen.x = h == 2 ? pen.ox - (pen.boxW - pen.pageW) : h == 1 ? pen.ox - (pen.boxW - pen.pageW) / 2.0f : pen.ox;
  }

  static void line(PlacementPen& pen, const MessageElement::Line& l, const MessageElement* previous) {
    pen.x -= l.width;
    if (previous) pen.x -= pen.lineSpace;
    const u32 v = pen.layout & 0xf0;
    // Two shifts add up, the page in its box and the column in its page. Heights 400, 300 and 200
    // with v 0x10 and vAlign 2 give 50 + 100.
    const f32 block = v == 0x10 ? (pen.boxH - pen.pageH) / 2.0f : v == 0x20 ? pen.boxH - pen.pageH : 0.0f;
    const f32 offset = pen.vAlign == 1 ? (pen.pageH - l.height) / 2.0f : pen.vAlign == 2 ? pen.pageH - l.height : 0.0f;
    pen.y = pen.oy + block + offset;
  }

  static void align(PlacementPen& pen, u32 kind, const MessageElement::Line& L) {
    pen.y = kind == ELEMENT_CENTER ? pen.oy + (pen.boxH - L.height) / 2.0f
            : kind == ELEMENT_LEFT ? pen.oy
                                   : pen.oy + pen.boxH - L.height;
  }

  static void glyph(PlacementPen& pen, MessageElement* e, const MessageElement::Line& L, s32 rubyState) {
    auto& c = e->payload.glyph;
    if (rubyState == 3) {
      c.x = pen.x + pen.rubyTop + pen.rubyLineSpace + c.bearingX;
      return;
    }
    const f32 centre = pen.x + ((L.width - L.rubyExtent) - c.advance) / 2.0f;
    if (e->isFlag(ELEMENT_FLAG_ROTATED))
      c.x = centre + L.halfWidth[1] - c.x;
    else if (e->isFlag(ELEMENT_FLAG_VERTICAL_FORM))
      c.x = centre + c.advance - c.bearingX - c.imageWidth;
    else
      c.x = centre + c.bearingX;
    // Keeps the widest base so far; ruby elements placed later start from it, so the base glyphs
    // must come first.
    if (rubyState == 2) pen.rubyTop = std::max(pen.rubyTop, L.width - L.rubyExtent);
    c.y = pen.y + c.y;
  }

  static void tab(const PlacementPen& pen, MessageElement* e, const MessageElement::Line&, s32 rubyState) {
    auto& t = e->payload.tab;
    if (rubyState == 3) {
      t.x = pen.x + pen.rubyTop + pen.rubyLineSpace;
    } else {
      t.x = pen.x;
      t.y = pen.y + t.y;
    }
  }

  static void user(const PlacementPen& pen, MessageElement* e) {
    auto& u = e->payload.user;
    u.x = pen.x;
    u.y += pen.y;
  }
};

}  // namespace nGUI
