// Ruby placement: a ruby text spread over the characters of its base by the
// group's alignment.
#include "engine/gui/cGUIMessageAnalyzer.h"
#include "engine/gui/nGUIMessageLayout.h"

using nGUI::Extent;
using nGUI::MessageElement;
using nGUI::extentOf;
using nGUI::isRevert;

// Moves the glyphs of one ruby text along the writing direction so that they line up with the base
// already placed. It measures the base from its first to its last element, adds up the text's
// glyph lengths, and derives a start position and a gap from the group's alignment. Only the
// coordinate along the line changes; the other one stays as placeAlong's pass left it.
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
    // Taking the bearing off gives the pen position, not the edge of the ink.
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
        // The spare room is split into n + 1 equal gaps, ends included: a base of 40 and three
        // glyphs totalling 24 give gaps of 4. A text longer than its base overhangs equally on
        // both sides instead.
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
