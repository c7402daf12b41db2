/*
 * Moves a pen through a laid-out page and turns row-relative positions into box positions. The
 * page step sets the pen's top, the line step moves it to each row's start, and the element steps
 * then add the pen to what the layout stored. Since x is added in place, an element must be placed
 * only once per layout.
 */
#pragma once
// Horizontal text placed in its box: rows from the top of the page block,
// each row's elements from its start, letters aligned across the row, a ruby
// text above its base.
#include <algorithm>

#include "engine/gui/nGUIMessageLayout.h"

namespace nGUI {

struct HorizontalPlacement {
  static void page(PlacementPen& pen) {
    const u32 v = pen.layout & 0xf0;
    // With a box of 100 and a page of 40, bottom starts at 60 and centre at 30.
    pen.y = v == 0x20 ? pen.oy + pen.boxH - pen.pageH : v == 0x10 ? pen.oy + (pen.boxH - pen.pageH) / 2.0f : pen.oy;
  }

  static void line(PlacementPen& pen, const MessageElement::Line& l, const MessageElement* previous) {
    // The step down uses the height of the row above, so rows must come in order.
    if (previous) pen.y += previous->payload.line.height + pen.lineSpace;
    const u32 h = pen.layout & 0x0f;
    const f32 block = h == 1 ? (pen.boxW - pen.pageW) / 2.0f : h == 2 ? pen.boxW - pen.pageW : 0.0f;
    // Two shifts add up: the block in the box, then the row in the block. Box 200, block 100 and
    // row 60, both centred, give 50 + 20.
    const f32 offset = pen.hAlign == 1 ? (pen.pageW - l.width) / 2.0f : pen.hAlign == 2 ? pen.pageW - l.width : 0.0f;
    pen.x = pen.ox + block + offset;
  }

  static void align(PlacementPen& pen, u32 kind, const MessageElement::Line& L) {
    // Aligns the row against the whole box, ignoring the page block.
    pen.x = kind == ELEMENT_CENTER ? pen.ox + (pen.boxW - L.width) / 2.0f
            : kind == ELEMENT_LEFT ? pen.ox
                                   : pen.ox + pen.boxW - L.width;
  }

  static void glyph(PlacementPen& pen, MessageElement* e, const MessageElement::Line& L, s32 rubyState) {
    auto& c = e->payload.glyph;
    // Ruby text hangs from rubyTop, so its base glyphs (state 2) must be placed first.
    if (rubyState == 3) {
      c.y = c.bearingY + pen.rubyTop - (c.height + pen.rubyLineSpace);
      return;
    }
    switch (pen.vAlign) {
      case 3: c.y = pen.y + L.height - c.imageHeight - (L.descent - c.y); break;
      case 1: c.y = pen.y + L.rubyExtent + (L.height - (c.height + L.rubyExtent)) / 2.0f + c.bearingY; break;
      case 2: c.y = pen.y + L.height - c.height + c.bearingY; break;
      default: c.y = pen.y + L.rubyExtent + c.bearingY; break;
    }
    if (rubyState == 2) pen.rubyTop = std::max(pen.rubyTop, c.y - c.bearingY);
    c.x = pen.x + c.x;
  }

  static void tab(const PlacementPen& pen, MessageElement* e, const MessageElement::Line& L, s32 rubyState) {
    auto& t = e->payload.tab;
    if (rubyState == 3) {
      t.y = pen.rubyTop - (t.height + pen.rubyLineSpace);
    } else {
      t.y = pen.y + L.rubyExtent;
      t.x = pen.x + t.x;
    }
  }

  static void user(const PlacementPen& pen, MessageElement* e) {
    auto& u = e->payload.user;
    u.x += pen.x;
    u.y = pen.y;
  }
};

}  // namespace nGUI
