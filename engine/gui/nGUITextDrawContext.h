#pragma once
// Text drawing shared by message instances and message objects: a laid-out
// element chain becomes draw lists (one DRAW_BATCH per texture page and
// channel, DRAW_LINE markers for per-line filters, copies of visible USER
// elements), the lists get ranges of the GUI system's shared vertex and
// index buffers, glyph quads are written only into a buffer whose copy is
// stale, and each batch is one indexed triangle strip. Up to two font-filter
// passes draw before the main text.
//
// Batch capacities are 16-bit: counts are made in 32 bits, a pass that would
// need more vertices than 16-bit indices reach draws nothing, and no write
// goes past a batch's capacity or its pass's ranges.
#include "engine/core/KxMath.h"
#include "engine/gui/nGUIMessageElement.h"
#include "engine/gui/sGUI.h"

class cGUIFontFilter;
class KxObject;
class rGUI;

namespace nGUI {

class Draw;
struct MessageSettings;

// A pass may use at most this many vertices: its indices are 16-bit.
constexpr u32 TEXT_PASS_VERTEX_MAX = 65536;
constexpr u32 TEXT_VERTEX_SIZE = 24;

// The vertex of every text quad.
struct TextVertex {
  f32 x, y, z;
  KxColor color;
  f32 u, v;
};
static_assert(sizeof(TextVertex) == TEXT_VERTEX_SIZE);

// The draw data one message keeps for its main pass and its two filter passes.
struct TextDrawData {
  enum : u32 { PASS_MAIN = 0, PASS_FILTER0 = 1, PASS_FILTER1 = 2, PASS_NUM = 3 };
  MessageElement* list[PASS_NUM] = {};
  sGUI::BufferBlock vertices[PASS_NUM];
  sGUI::BufferBlock indices[PASS_NUM];

  ~TextDrawData() { releaseAll(); }
  // The pass's list back to the pool and its ranges back to the GUI system.
  void releaseList(u32 pass);
  void releaseRanges(u32 pass);
  void releaseAll();
  // Every vertex range stale in every buffer of the rotation.
  void markStale();
};

struct TextDrawContext {
  const rGUIFont* font = nullptr;
  cGUIFontFilter* filter = nullptr;  // null for the main text
  s32 filterIndex = 0;
  u32 layer = 0;  // depth of the first quad the pass writes
  KxColor textColor{255, 255, 255, 255};
  KxColor iconColor{255, 255, 255, 255};
  f32 size[2] = {0.0f, 0.0f};
  u8 onePage = 0;
  u8 is3D = 0;  // y is negated
  MessageElement* start = nullptr;
  MessageElement* end = nullptr;
  MessageElement** list = nullptr;
  MessageElement* cursor = nullptr;
  Draw* draw = nullptr;
  f32 inset = 0.5f;
  u8* vertexWrite = nullptr;
  sGUI::BufferBlock* vertexRange = nullptr;
  u8* indexWrite = nullptr;
  sGUI::BufferBlock* indexRange = nullptr;
  // The message's own colour and icon colour type, for reverting tags.
  KxColor baseColor{255, 255, 255, 255};
  u32 iconColorType = 2;

  // The batch a glyph of the current font goes to, searched from the cursor;
  // null without a glyph, a page texture or a batch.
  MessageElement* findBatch(const MessageElement* glyph) const;
  // Writes one quad for a glyph element at the batch's next free vertices;
  // false (nothing written) when the batch or the pass's range has no room.
  bool writeQuad(MessageElement* batch, u32 copy, const MessageElement* glyph, f32 x0, f32 y0, f32 x1, f32 y1,
                 f32 z, const KxColor& color) const;
  // The scale of offsets: the current size over the font's own size.
  f32 scaleX() const;
  f32 scaleY() const;
};

// What a message instance or object hands the shared drawing.
struct TextSource {
  KxObject* owner = nullptr;
  const MessageSettings* settings = nullptr;
  u32* messageFlags = nullptr;  // bits 17 (main list built) and 18 (main pass suppressed)
  KxColor color{255, 255, 255, 255};
  cGUIFontFilter* filter[2] = {nullptr, nullptr};
  MessageElement* start = nullptr;
  MessageElement* end = nullptr;
  bool onePage = false;
  bool is3D = false;
  TextDrawData* data = nullptr;
  // The owner's hooks for a visible USER element, while filling and while drawing.
  void (*fillUser)(KxObject* owner, TextDrawContext* context, MessageElement* user) = nullptr;
  void (*drawUser)(KxObject* owner, TextDrawContext* context, MessageElement* user) = nullptr;
};

enum : u32 { TEXT_FLAG_DRAW_LIST = 1u << 17, TEXT_FLAG_NO_MAIN_PASS = 1u << 18 };

// The passes of one message (the owner has set blend, sampler, technique and matrix).
void drawText(Draw* draw, const TextSource& source);

// The first DRAW_BATCH from `from` on with the texture and the channel (5 matches any channel).
MessageElement* findDrawBatch(MessageElement* from, const nDraw::Texture* texture, u32 channel);
MessageElement* findUserCopy(MessageElement* list, const MessageElement* user);
MessageElement* findLineMarker(MessageElement* list, const MessageElement* line);
// The colour of icons for a text colour under IconColorType.
KxColor iconColorFor(u32 type, const KxColor& text, const KxColor& previous);

// Look-ups a message instance and a message object share.
// A filter id with bit 24 names an entry of the GUI system's font-filter
// layout; any other an entry of the message's own layout.
cGUIFontFilter* findFontFilter(const rGUI* layout, u32 id);
// Bit 18 of the message flags after a filter id changed: set when a filter
// draws the text itself.
u32 filterFlags(u32 flags, const cGUIFontFilter* filter0, const cGUIFontFilter* filter1);
// The message of label `label` in the layout's message file `messageId`;
// null when there is no file or label, or the label is the one shown now.
// `name` gets the label's name as the file keeps it; `text` the message (or null).
bool chooseMessage(const rGUI* layout, u32 messageId, const char* label, const char* current, const char** name,
                   const char** text);

}  // namespace nGUI
