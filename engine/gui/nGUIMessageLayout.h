#pragma once
// What the message analyzer's layout passes read of every element: the
// room an element takes on its line, and how ruby tags change the state;
// and the pen its placement pass moves through the owner's box.
#include <cfloat>

#include "engine/gui/nGUIMessageElement.h"

namespace nGUI {

// The measured box of an element that takes room on a line.
struct Extent {
  f32* w = nullptr;
  f32* h = nullptr;
  f32* x = nullptr;
  f32* y = nullptr;
  f32 xb = 0.0f, yb = 0.0f;
};

inline bool isRevert(const MessageElement* e) { return e->isFlag(ELEMENT_FLAG_REVERT); }

// The extent of a CHAR, ICON, TAB or USER element; no room (null pointers) for any other.
inline Extent extentOf(MessageElement* e) {
  Extent r;
  switch (e->getKind()) {
    case ELEMENT_CHAR:
    case ELEMENT_ICON: {
      auto& g = e->payload.glyph;
      r = {&g.advance, &g.height, &g.x, &g.y, g.bearingX, g.bearingY};
      break;
    }
    case ELEMENT_TAB: {
      auto& t = e->payload.tab;
      r = {&t.width, &t.height, &t.x, &t.y};
      break;
    }
    case ELEMENT_USER: {
      auto& u = e->payload.user;
      r = {&u.width, &u.height, &u.x, &u.y};
      break;
    }
    default:
      break;
  }
  return r;
}

// Ruby state after a RUBY, RB or RT element; unchanged for any other.
inline s32 rubyStateAfter(const MessageElement* e, s32 state) {
  switch (e->getKind()) {
    case ELEMENT_RUBY:
      return isRevert(e) ? 0 : 1;
    case ELEMENT_RUBY_BASE:
      return isRevert(e) ? 1 : 2;
    case ELEMENT_RUBY_TEXT:
      return isRevert(e) ? 1 : 3;
    default:
      return state;
  }
}

// The placement pass's pen and the box it moves in. The rules for each text
// direction (nGUIHorizontalPlacement.h, nGUIVerticalPlacement.h) move it:
// page() to a page block's edge, line() to a line's start (after `previous`
// on the page), align() along the line for a CNTR, LEFT or RGHT tag, and
// glyph(), tab() and user() place an element; a ruby state of 2 is inside a
// ruby base, 3 inside its ruby text.
struct PlacementPen {
  f32 ox = 0.0f, oy = 0.0f;  // the box's origin: the owner's control point
  f32 boxW = 0.0f, boxH = 0.0f;
  f32 lineSpace = 0.0f, rubyLineSpace = 0.0f;
  u32 hAlign = 0, vAlign = 0;  // the letters' alignment
  u32 layout = 0;              // the page's block layout: 0x0f across, 0xf0 down
  f32 pageW = 0.0f, pageH = 0.0f;
  f32 x = 0.0f, y = 0.0f;
  f32 rubyTop = -FLT_MAX;  // how far the current ruby base reaches towards its ruby
};

}  // namespace nGUI
