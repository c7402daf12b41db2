#pragma once
// One element of a laid-out message chain. The GUI system keeps a fixed pool
// of them; the tag language makes and links them, the layout fills sizes and
// positions, and text drawing keeps its draw-list entries in the same record.
// The payload is one union over every kind, so a record can change its kind
// in place (a chosen WRAP becomes a CHAR) without moving in its chain.
#include "engine/core/KxMath.h"
#include "engine/core/KxTypes.h"
#include "engine/gui/rGUIFont.h"

class rGUIFont;
namespace nDraw {
class Texture;
}

namespace nGUI {

enum MessageElementKind : u8 {
  ELEMENT_FONT = 0,
  ELEMENT_SIZE = 1,
  ELEMENT_COLOR = 2,
  ELEMENT_SPEED = 3,
  ELEMENT_CHAR = 4,
  ELEMENT_ICON = 5,
  ELEMENT_TAB = 6,
  ELEMENT_WRAP = 7,
  ELEMENT_TIME = 9,
  ELEMENT_STAY = 10,
  ELEMENT_PAGE = 11,
  ELEMENT_DISP = 12,
  ELEMENT_RUBY = 13,
  ELEMENT_RUBY_BASE = 14,
  ELEMENT_RUBY_TEXT = 15,
  ELEMENT_CENTER = 16,
  ELEMENT_LEFT = 17,
  ELEMENT_RIGHT = 18,
  ELEMENT_RGB = 20,
  ELEMENT_STYLE = 21,
  ELEMENT_LINE = 22,
  ELEMENT_USER = 23,
  ELEMENT_DRAW_BATCH = 24,
  ELEMENT_DRAW_LINE = 25,
};

// Flags share the kind's 32-bit word, above its low byte.
enum : u32 {
  ELEMENT_FLAG_REVERT = 0x100,
  ELEMENT_FLAG_VISIBLE = 0x200,
  ELEMENT_FLAG_ROTATED = 0x400,
  ELEMENT_FLAG_VERTICAL_FORM = 0x800,
  // A typed glyph that another text's progress keeps out of the picture.
  ELEMENT_FLAG_HIDDEN = 0x1000,
};

struct MessageElement {
  // FONT.
  struct Font {
    const rGUIFont* font;
  };
  // SIZE.
  struct Size {
    u8 useOwnerSize;  // 1: the owner's FontSize when laid out
    f32 x, y;
  };
  // COLOR, RGB (alpha 0) and STYLE.
  // Plain bytes rather than KxColor, whose member defaults would make the
  // union unconstructible.
  struct Color {
    u8 r, g, b, a;
    KxColor get() const { return KxColor(r, g, b, a); }
    void set(const KxColor& c) {
      r = c.r;
      g = c.g;
      b = c.b;
      a = c.a;
    }
  };
  // SPEED: frames per character.
  struct Speed {
    f32 framesPerChar;
  };
  // CHAR and ICON. The font's glyph record, null when the font has none for
  // the code.
  struct Char {
    f32 advance, height;
    const rGUIFont::GLYPH* glyph;
    f32 x, y;
    f32 imageWidth, imageHeight;
    f32 bearingX, bearingY;
  };
  // TAB.
  struct Tab {
    f32 width, height, x, y;
  };
  // WRAP: the layout keeps the font and size in force at the point.
  struct Wrap {
    u8 hyphen;  // bit 0: WW (with a hyphen), clear for WWNH
    const rGUIFont* font;
    f32 sizeX, sizeY;
  };
  // TIME and DISP.
  struct Frames {
    s32 frames;
  };
  // PAGE.
  struct Page {
    f32 width, height;
    u8 layout;  // 0xff: the owner's Layout
  };
  // RUBY.
  struct Ruby {
    f32 size;  // from the argument, 0 when none
    f32 sizeX, sizeY;
    s32 alignment;
  };
  // LINE. The two half widths are for vertical text.
  struct Line {
    f32 width, height, x, y;
    f32 rubyExtent, ascent, descent;
    f32 halfWidth[2];
  };
  // USER. In a draw list, a copy points at the chain's USER element.
  struct User {
    f32 width, height, x, y;
    void* userData;  // owned by the tag hook that made the element
    MessageElement* source;
  };
  // DRAW_BATCH: one texture page and channel of a draw list.
  struct DrawBatch {
    nDraw::Texture* texture;
    u16 quadCapacity, quadsWritten;
    u16 vertexCapacity, verticesWritten;
    u32 startWord;  // vertex start 26 bits, technique base 3 bits, channel 3 bits
    u16 indexCapacity, indexCount;
    u32 indexStart;

    u32 getVertexStart() const { return startWord & 0x3ffffff; }
    u32 getTechnique() const { return (startWord >> 26) & 7; }
    u32 getChannel() const { return startWord >> 29; }
    void setVertexStart(u32 v) { startWord = (startWord & ~0x3ffffffu) | (v & 0x3ffffff); }
    void setTechnique(u32 v) { startWord = (startWord & ~(7u << 26)) | (v & 7) << 26; }
    void setChannel(u32 v) { startWord = (startWord & ~(7u << 29)) | (v & 7) << 29; }
  };
  // DRAW_LINE: the LINE element it stands for and the filter's four values.
  struct DrawLine {
    MessageElement* line;
    f32 value[4];
  };

  union Payload {
    Font font;
    Size size;
    Color color;
    Speed speed;
    Char glyph;
    Tab tab;
    Wrap wrap;
    Frames time;
    Page page;
    Ruby ruby;
    Line line;
    User user;
    DrawBatch batch;
    DrawLine drawLine;
  };

  MessageElement* next;
  u32 word;  // kind in bits 0-7, flags above
  Payload payload;

  // A record as the pool hands it out: no next element, the kind, no flags
  // and an all-zero payload, whatever it held before.
  void init(u32 kind);

  u32 getKind() const { return word & 0xff; }
  // Keeps the flags, the link and the payload.
  void setKind(u32 kind) { word = (word & ~0xffu) | (kind & 0xff); }
  u32 getFlags() const { return word & ~0xffu; }
  bool isFlag(u32 flag) const { return (word & flag & ~0xffu) != 0; }
  void setFlag(u32 flag) { word |= flag & ~0xffu; }
  void clearFlag(u32 flag) { word &= ~(flag & ~0xffu); }
  // CHAR and ICON: the characters a text counts.
  bool isGlyph() const { return getKind() == ELEMENT_CHAR || getKind() == ELEMENT_ICON; }
};

}  // namespace nGUI
