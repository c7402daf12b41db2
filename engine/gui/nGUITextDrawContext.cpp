/*
 * Draws a laid-out element chain in up to three passes: filter 1, filter 0, then the main text.
 * For each pass drawText() has buildList() count the glyphs into batches and allocateRanges()
 * reserve buffer room, both only when the pass needs a new list. runPass() then lets fill() write
 * vertices and indices if the current buffer is stale, and drawCalls() issues the batches. The
 * passes share the chain but keep their own list and ranges in TextDrawData. buildList() and
 * fill() must choose glyphs by the same tests, because the first one's counts limit what the
 * second may write.
 */
#include "engine/gui/nGUITextDrawContext.h"

#include <cstring>

#include "engine/gui/cGUIFontFilter.h"
#include "engine/gui/cGUIMessageAnalyzer.h"
#include "engine/gui/nGUIDraw.h"
#include "engine/gui/rGUI.h"
#include "engine/gui/rGUIMessage.h"
#include "engine/render/cDraw.h"

namespace nGUI {

namespace {

using DrawBatch = MessageElement::DrawBatch;

// Reads the glyph payload without looking at the kind, so callers test for CHAR or ICON first.
bool isDrawn(const MessageElement* e) {
  return e->isFlag(ELEMENT_FLAG_VISIBLE) && !e->isFlag(ELEMENT_FLAG_HIDDEN) && e->payload.glyph.glyph;
}

// A filter pass leaves icons to the main text unless the system asks otherwise.
bool skipsIcon(const TextDrawContext& c, const MessageElement* e, const sGUI* gui) {
  // A filter that does not keep the base text suppresses the main pass (see filterFlags), so it
  // has to draw the icons itself or they would be missing.
  return c.filter && e->getKind() == ELEMENT_ICON && !(gui && gui->isUseIconFontFilter()) &&
         c.filter->keepsBaseText();
}

// The start element may itself be a PAGE, so only a later one ends a one-page walk.
bool endsWalk(const TextDrawContext& c, const MessageElement* e) {
  return c.onePage && e->getKind() == ELEMENT_PAGE && e != c.start;
}

// `tail` is the address of the link to fill next: the list head at first, then the last element's
// `next`. An empty list therefore needs no special case.
void append(MessageElement**& tail, MessageElement* e) {
  *tail = e;
  tail = &e->next;
}

// Walks the chain to its end or the next page and does not stop at c.end. Batches for text past
// c.end are thus counted too; fill() leaves them empty and drawCalls() skips them.
void buildList(TextDrawContext& c, sGUI* gui) {
  MessageElement** tail = c.list;
  while (*tail) tail = &(*tail)->next;
  MessageElement* searchFrom = nullptr;  // the latest DRAW_LINE, else the list head
  const bool perLine = c.filter && c.filter->isPerLine();
  // Glyphs that come before the first FONT element have no texture page to look up and get no
  // batch.
  const rGUIFont* font = nullptr;
  for (MessageElement* e = c.start; e; e = e->next) {
    if (endsWalk(c, e)) break;
    switch (e->getKind()) {
      case ELEMENT_FONT:
        font = e->payload.font.font;
        break;
      case ELEMENT_CHAR:
      case ELEMENT_ICON: {
        if (!isDrawn(e) || !font || skipsIcon(c, e, gui)) break;
        const rGUIFont::GLYPH* g = e->payload.glyph.glyph;
        nDraw::Texture* texture = font->getTexture(g->mPage);
        if (!texture) break;
        // With a per-line filter the search begins at the line's marker, so a texture used on two
        // lines gets two batches, each drawn with its own line's constants.
        MessageElement* b = findDrawBatch(searchFrom ? searchFrom : *c.list, texture, g->mChannel);
        if (b) {
          // A batch counts at most what its 16 bits hold; the glyphs past it are not drawn.
          if (b->payload.batch.quadCapacity < 0xffff) ++b->payload.batch.quadCapacity;
          break;
        }
        // A glyph whose batch the pool cannot give is left out.
        b = gui->allocElement(ELEMENT_DRAW_BATCH);
        if (!b) break;
        b->payload.batch.texture = texture;
        b->payload.batch.quadCapacity = 1;
        b->payload.batch.setChannel(g->mChannel);
        // The main text uses technique 1; drawCalls() adds 4 for a batch of a single channel,
        // which makes 5.
        b->payload.batch.setTechnique(c.filter ? c.filter->getTechnique() : 1);
        append(tail, b);
        break;
      }
      case ELEMENT_LINE:
        // If the pool gives no marker, the line's glyphs go on in the batches of the line before,
        // and fill() likewise leaves its cursor where it was.
        if (perLine)
          if (MessageElement* d = gui->allocElement(ELEMENT_DRAW_LINE)) {
            d->payload.drawLine.line = e;
            append(tail, d);
            searchFrom = d;
          }
        break;
      case ELEMENT_USER:
        if (e->isFlag(ELEMENT_FLAG_VISIBLE))
          if (MessageElement* u = gui->allocElement(ELEMENT_USER)) {
            // The copy points at the chain's element; the user data stays the chain's own.
            u->payload.user = e->payload.user;
            u->payload.user.userData = nullptr;
            u->payload.user.source = e;
            // The copy's place in the list sets when it is drawn. A later glyph that joins a batch
            // opened before the copy is still drawn ahead of it.
            append(tail, u);
          }
        break;
      default:
        break;
    }
  }
}

// Capacities and consecutive starts for the list's batches, and the pass's
// ranges; false (no ranges) for a pass that draws nothing or cannot be had.
bool allocateRanges(TextDrawContext& c, sGUI* gui) {
  // Summed in 64 bits so that the limit below is tested on the true total.
  u64 vertices = 0, indices = 0;
  const u32 copies = c.filter ? c.filter->getCopyNum() : 1;
  for (MessageElement* e = *c.list; e; e = e->next) {
    if (e->getKind() != ELEMENT_DRAW_BATCH) continue;
    if (c.filter)
      c.filter->countVertices(e);
    else
      cGUIFontFilter::setCapacities(e, 1);
    DrawBatch& b = e->payload.batch;
    // Counted from the quads, not from the 16-bit fields they may not fit.
    vertices += u64(b.quadCapacity) * copies * 4;
    indices += b.indexCapacity;
  }
  // Every quad takes four vertices, so one copy of each glyph allows 16384 glyphs in a pass, and a
  // filter with four copies allows 4096.
  if (vertices == 0 || indices == 0 || vertices > TEXT_PASS_VERTEX_MAX) return false;
  if (!gui->allocVertices(c.vertexRange, u32(vertices) * TEXT_VERTEX_SIZE)) return false;
  if (!gui->allocIndices(c.indexRange, u32(indices) * 2)) {
    // A pass holds both ranges or neither; runPass() draws nothing unless both are there.
    gui->freeVertices(c.vertexRange);
    return false;
  }
  u32 vertexStart = 0, indexStart = 0;
  for (MessageElement* e = *c.list; e; e = e->next) {
    if (e->getKind() != ELEMENT_DRAW_BATCH) continue;
    DrawBatch& b = e->payload.batch;
    // Starts count from the beginning of the pass's own range, not of the shared buffer: batches
    // with vertex capacities 40 and 20 start at 0 and 40.
    b.setVertexStart(vertexStart);
    b.indexStart = indexStart;
    vertexStart += b.vertexCapacity;
    indexStart += b.indexCapacity;
  }
  return true;
}

// A glyph whose batch could not be had in buildList() finds none here and is passed over.
void writeMainGlyph(TextDrawContext& c, MessageElement* e) {
  MessageElement* batch = c.findBatch(e);
  if (!batch) return;
  const MessageElement::Char& g = e->payload.glyph;
  const KxColor& colour = e->getKind() == ELEMENT_ICON ? c.iconColor : c.textColor;
  if (!c.writeQuad(batch, 0, e, g.x, g.y, g.x + g.imageWidth, g.y + g.imageHeight, 0.0f, colour)) return;
  DrawBatch& b = batch->payload.batch;
  // The counters move only after a successful write: verticesWritten places the next quad, and
  // quadsWritten gives the strip its length.
  ++b.quadsWritten;
  b.verticesWritten = u16(b.verticesWritten + 4);
}

// Rewrites the whole pass in three steps: reset the list, walk the chain to write quads, then make
// the indices. The order matters because a strip's length is known only once its quads are
// counted.
void fill(TextDrawContext& c, const TextSource& s, const sGUI* gui) {
  for (MessageElement* e = *c.list; e; e = e->next) {
    if (e->getKind() == ELEMENT_DRAW_BATCH) {
      DrawBatch& b = e->payload.batch;
      b.quadsWritten = b.verticesWritten = b.indexCount = 0;
    } else if (e->getKind() == ELEMENT_USER) {
      // Copies are hidden until the walk reaches their element, so a USER element at or after
      // c.end is not drawn.
      e->clearFlag(ELEMENT_FLAG_VISIBLE);
    }
  }
  c.cursor = *c.list;
  c.font = nullptr;
  // Zero means that no SIZE element has been met yet, and scaleX() and scaleY() then give 1.
  c.size[0] = c.size[1] = 0.0f;
  const bool perLine = c.filter && c.filter->isPerLine();
  for (MessageElement* e = c.start; e && e != c.end; e = e->next) {
    if (endsWalk(c, e)) break;
    switch (e->getKind()) {
      case ELEMENT_FONT:
        c.font = e->payload.font.font;
        break;
      case ELEMENT_SIZE:
        c.size[0] = e->payload.size.x;
        c.size[1] = e->payload.size.y;
        break;
      case ELEMENT_COLOR:
        // There is no stack of colours: closing a nested tag goes back to the message's own
        // colour, not to that of the enclosing tag.
        c.textColor = e->isFlag(ELEMENT_FLAG_REVERT) ? c.baseColor : e->payload.color.get();
        c.iconColor = iconColorFor(c.iconColorType, c.textColor, c.iconColor);
        break;
      case ELEMENT_RGB:
      case ELEMENT_STYLE: {
        const KxColor v = e->payload.color.get();
        // These tags carry no alpha of their own into the text: the current alpha stays, while a
        // revert takes the base colour with its alpha.
        c.textColor = e->isFlag(ELEMENT_FLAG_REVERT) ? c.baseColor : KxColor(v.r, v.g, v.b, c.textColor.a);
        c.iconColor = iconColorFor(c.iconColorType, c.textColor, c.iconColor);
        break;
      }
      case ELEMENT_CHAR:
      case ELEMENT_ICON:
        if (!isDrawn(e) || skipsIcon(c, e, gui)) break;
        if (c.filter)
          c.filter->drawGlyph(&c, e);
        else
          writeMainGlyph(c, e);
        break;
      case ELEMENT_LINE:
        if (perLine)
          if (MessageElement* d = findLineMarker(*c.list, e)) c.cursor = d;
        break;
      case ELEMENT_USER:
        // Every user element reaches the hook with its own record, also one
        // that takes no room (a command) and so has no copy to draw.
        if (MessageElement* u = findUserCopy(*c.list, e)) u->setFlag(ELEMENT_FLAG_VISIBLE);
        if (s.fillUser) s.fillUser(s.owner, &c, e);
        break;
      default:
        break;
    }
  }
  for (MessageElement* e = *c.list; e; e = e->next) {
    if (e->getKind() == ELEMENT_DRAW_BATCH) {
      if (c.filter)
        c.filter->writeIndices(&c, e);
      else
        cGUIFontFilter::writeStrip(&c, e, e->payload.batch.quadsWritten);
    } else if (e->getKind() == ELEMENT_DRAW_LINE && c.filter) {
      c.filter->setupLine(&c, e);
    }
  }
}

void drawCalls(TextDrawContext& c, const TextSource& s, sGUI* gui) {
  cDraw* d = c.draw ? c.draw->getDraw() : nullptr;
  if (!d) return;
  // The vertex buffer is bound at the pass's offset but the index buffer from its beginning, so
  // the index range's offset is added in the draw call.
  d->setVertexBuffer(gui->getVertexBuffer(), c.vertexRange->mOffset);
  d->setIndexBuffer(gui->getIndexBuffer());
  for (MessageElement* e = *c.list; e; e = e->next) {
    switch (e->getKind()) {
      case ELEMENT_USER:
        if (e->isFlag(ELEMENT_FLAG_VISIBLE) && s.drawUser) s.drawUser(s.owner, &c, e);
        break;
      case ELEMENT_DRAW_LINE:
        if (c.filter) c.filter->setLineConstants(c.draw, e);
        break;
      case ELEMENT_DRAW_BATCH: {
        const DrawBatch& b = e->payload.batch;
        // Batches that got no quads in the last fill stay in the list and are skipped here.
        if (!b.verticesWritten || !b.indexCount) break;
        const u32 channel = b.getChannel();
        c.draw->setTechnique(channel == rGUIFont::CHANNEL_ALL ? b.getTechnique() : b.getTechnique() + 4);
        c.draw->setTexture(b.texture, channel);
        // The offset is in bytes and an index takes two: an offset of 600 with indexStart 12
        // begins at index 312.
        if (d->beginDraw()) d->drawIndexed(b.indexCount, c.indexRange->mOffset / 2 + b.indexStart, 0);
        d->endDraw();
        break;
      }
      default:
        break;
    }
  }
}

// Writes only when the buffer now in turn holds an old copy, then draws in any case. One stale
// range is enough to rewrite both, since fill() makes vertices and indices together.
void runPass(TextDrawContext& c, const TextSource& s, sGUI* gui) {
  if (!c.vertexRange->isAllocated() || !c.indexRange->isAllocated()) return;
  const u32 bit = gui->getCurrentBufferBit();
  if (c.vertexRange->needsWrite(bit) || c.indexRange->needsWrite(bit)) {
    u8* vb = gui->getVertexWritePointer();
    u8* ib = gui->getIndexWritePointer();
    // Without write pointers the ranges are not marked written, so the next draw tries again.
    if (vb && ib) {
      c.textColor = s.color;
      c.iconColor = iconColorFor(c.iconColorType, s.color, c.iconColor);
      c.vertexWrite = vb + c.vertexRange->mOffset;
      c.indexWrite = ib + c.indexRange->mOffset;
      fill(c, s, gui);
      c.vertexRange->markWritten(bit);
      c.indexRange->markWritten(bit);
    }
  }
  if (c.filter) c.filter->beginDraw(c.draw);
  drawCalls(c, s, gui);
  if (c.filter) c.filter->endDraw(c.draw);
}

}  // namespace

// ------------------------------------------------------------------ TextDrawData

void TextDrawData::releaseList(u32 pass) {
  if (pass >= PASS_NUM || !list[pass]) return;
  if (sGUI* gui = sGUI::get()) gui->freeElements(&list[pass]);
  list[pass] = nullptr;
}

void TextDrawData::releaseRanges(u32 pass) {
  if (pass >= PASS_NUM) return;
  if (sGUI* gui = sGUI::get()) {
    gui->freeVertices(&vertices[pass]);
    gui->freeIndices(&indices[pass]);
  }
}

void TextDrawData::releaseAll() {
  for (u32 i = 0; i < PASS_NUM; ++i) {
    releaseRanges(i);
    releaseList(i);
  }
}

// Sets the write bits of all buffers in the rotation, so that runPass() refills each one when its
// turn comes. Lists and capacities stay as they are: this suits moved or recoloured glyphs, while
// added ones would find no room counted for them.
void TextDrawData::markStale() {
  const sGUI* gui = sGUI::get();
  if (!gui) return;
  for (sGUI::BufferBlock& b : vertices)
    if (b.isAllocated()) b.mWord |= (gui->getAllBuffersMask() & 7) << sGUI::BufferBlock::WRITE_SHIFT;
}

// ------------------------------------------------------------------ TextDrawContext

MessageElement* TextDrawContext::findBatch(const MessageElement* glyph) const {
  if (!glyph || !font || !glyph->payload.glyph.glyph || !list) return nullptr;
  const rGUIFont::GLYPH* g = glyph->payload.glyph.glyph;
  const nDraw::Texture* texture = font->getTexture(g->mPage);
  if (!texture) return nullptr;
  return findDrawBatch(cursor ? cursor : *list, texture, g->mChannel);
}

bool TextDrawContext::writeQuad(MessageElement* batch, u32 copy, const MessageElement* glyph, f32 x0, f32 y0,
                                f32 x1, f32 y1, f32 z, const KxColor& color) const {
  if (!batch || !glyph || !vertexWrite || !vertexRange) return false;
  const DrawBatch& b = batch->payload.batch;
  // The copies of one glyph lie side by side: with 24 vertices written, copy 2 starts at vertex 32
  // and needs a capacity of at least 36.
  const u32 first = u32(b.verticesWritten) + 4 * copy;
  if (first + 4 > b.vertexCapacity) return false;
  const u64 at = (u64(b.getVertexStart()) + first) * TEXT_VERTEX_SIZE;
  // The batch's place is also checked against the range in bytes, so a quad cannot reach past what
  // the pass was given.
  if (at + 4 * TEXT_VERTEX_SIZE > vertexRange->getSize()) return false;
  const rGUIFont::GLYPH* g = glyph->payload.glyph.glyph;
  // Pulling the edges in keeps linear filtering from picking up neighbouring glyphs. With an inset
  // of 0.5, a glyph at 10 with width 8 is sampled from 10.5 to 17.5. Fonts with inserted space
  // need no such margin.
  const f32 e = font && font->isInsertSpace() ? 0.0f : inset;
  const f32 uL = f32(g->mX) + e, uR = f32(g->mX + g->mWidth) - e;
  const f32 vT = f32(g->mY) + e, vB = f32(g->mY + g->mHeight) - e;
  const f32 s = is3D ? -1.0f : 1.0f;
  // Corner order is top left, top right, bottom left, bottom right, as a triangle strip wants it.
  TextVertex q[4] = {{x0, s * y0, z, color, uL, vT},
                     {x1, s * y0, z, color, uR, vT},
                     {x0, s * y1, z, color, uL, vB},
                     {x1, s * y1, z, color, uR, vB}};
  // The corners keep their places and only the texture turns: the glyph's top left lands on the
  // quad's top right, a quarter turn clockwise.
  if (glyph->isFlag(ELEMENT_FLAG_ROTATED)) {
    q[0].u = uL, q[0].v = vB;
    q[1].u = uL, q[1].v = vT;
    q[2].u = uR, q[2].v = vB;
    q[3].u = uR, q[3].v = vT;
  }
  std::memcpy(vertexWrite + at, q, sizeof q);
  return true;
}

f32 TextDrawContext::scaleX() const {
  // A SIZE of 36 on a font of size 24 gives 1.5; without a font or a size, offsets stay unscaled.
  const u32 own = font ? font->getFontSize() : 0;
  return size[0] > 0.0f && own ? size[0] / f32(own) : 1.0f;
}

f32 TextDrawContext::scaleY() const {
  const u32 own = font ? font->getFontSize() : 0;
  return size[1] > 0.0f && own ? size[1] / f32(own) : 1.0f;
}

// ------------------------------------------------------------------ lookups

MessageElement* findDrawBatch(MessageElement* from, const nDraw::Texture* texture, u32 channel) {
  // A batch made for CHANNEL_ALL does not serve a glyph of a single channel, which needs a batch
  // of its own.
  for (MessageElement* e = from; e; e = e->next)
    if (e->getKind() == ELEMENT_DRAW_BATCH && e->payload.batch.texture == texture &&
        (channel == rGUIFont::CHANNEL_ALL || e->payload.batch.getChannel() == channel))
      return e;
  return nullptr;
}

MessageElement* findUserCopy(MessageElement* list, const MessageElement* user) {
  // The source pointer ties a copy to its element. Elements that were not visible when the list
  // was built have no copy and give null.
  for (MessageElement* e = list; e; e = e->next)
    if (e->getKind() == ELEMENT_USER && e->payload.user.source == user) return e;
  return nullptr;
}

MessageElement* findLineMarker(MessageElement* list, const MessageElement* line) {
  for (MessageElement* e = list; e; e = e->next)
    if (e->getKind() == ELEMENT_DRAW_LINE && e->payload.drawLine.line == line) return e;
  return nullptr;
}

KxColor iconColorFor(u32 type, const KxColor& text, const KxColor& previous) {
  // For a text colour of (200, 0, 0, 128), type 0 gives opaque white, 1 white with alpha 128, 2
  // the text colour itself, and 3 leaves the icon colour as it was.
  switch (type & 3) {
    case 0: return KxColor(255, 255, 255, 255);
    case 1: return KxColor(255, 255, 255, text.a);
    case 2: return text;
    default: return previous;
  }
}

cGUIFontFilter* findFontFilter(const rGUI* layout, u32 id) {
  // For example 0x01000005 means entry 5 of the system layout. Bit 24 is taken off before the
  // look-up.
  if (id & (1u << 24)) {
    const sGUI* gui = sGUI::get();
    const rGUI* system = gui ? kxCast<rGUI>(gui->getFontFilterResource()) : nullptr;
    return system ? system->getFontFilter(id & ~(1u << 24)) : nullptr;
  }
  return layout ? layout->getFontFilter(id) : nullptr;
}

u32 filterFlags(u32 flags, const cGUIFontFilter* filter0, const cGUIFontFilter* filter1) {
  // Cleared first, so that removing the last filter that replaces the text brings the main pass
  // back.
  flags &= ~TEXT_FLAG_NO_MAIN_PASS;
  for (const cGUIFontFilter* f : {filter0, filter1})
    if (f && !f->keepsBaseText()) flags |= TEXT_FLAG_NO_MAIN_PASS;
  return flags;
}

bool chooseMessage(const rGUI* layout, u32 messageId, const char* label, const char* current, const char** name,
                   const char** text) {
  if (!layout || !label) return false;
  const MessageInfo* info = layout->getMessageFile(messageId);
  const rGUIMessage* file = info ? kxCast<rGUIMessage>(info->mpResource) : nullptr;
  const rGUIMessage::LABEL* l = file ? file->findLabel(label) : nullptr;
  if (!l || !l->name) return false;
  // Returns before `name` and `text` are touched, so the caller's current message stays.
  if (current && std::strcmp(current, l->name) == 0) return false;
  *name = l->name;
  // An index that is negative or past the last message still selects the label, but with a null
  // text.
  const s32 index = s32(l->getIndex());
  *text = index >= 0 && u32(index) < file->getMessageNum() ? file->getMessage(index) : nullptr;
  return true;
}

// ------------------------------------------------------------------ the passes

void drawText(Draw* draw, const TextSource& s) {
  sGUI* gui = sGUI::get();
  if (!draw || !gui || !s.data || !s.settings || !s.messageFlags || !s.start) return;
  cGUIFontFilter* filter[2];
  u64 layers = 0;
  for (u32 i = 0; i < 2; ++i) {
    filter[i] = s.filter[i] && s.filter[i]->isValid() ? s.filter[i] : nullptr;
    if (filter[i]) layers += filter[i]->getCopyNum();
  }
  const bool noMain = *s.messageFlags & TEXT_FLAG_NO_MAIN_PASS;
  // Layers count down from the farthest quad. With 2 copies in filter 1 and 3 in filter 0, filter
  // 1 starts at 5, filter 0 at 3 and the main text at 0. Without a main pass one layer fewer is
  // needed, and filter 1 starts at 4.
  if (noMain && layers) --layers;
  u32 layer = layers > 0xffffffffu ? 0xffffffffu : u32(layers);

  // `layer` is captured by reference, so a pass's context must be made before its copies are taken
  // off.
  auto context = [&](u32 pass, cGUIFontFilter* f, s32 index) {
    TextDrawContext c;
    c.filter = f;
    c.filterIndex = index;
    c.layer = layer;
    c.onePage = s.onePage;
    c.is3D = s.is3D;
    c.start = s.start;
    c.end = s.end;
    c.list = &s.data->list[pass];
    c.cursor = s.data->list[pass];
    c.draw = draw;
    c.inset = 0.5f;
    c.vertexRange = &s.data->vertices[pass];
    c.indexRange = &s.data->indices[pass];
    c.baseColor = s.color;
    c.iconColorType = u32(s.settings->layoutWord >> 16) & 3;
    return c;
  };

  for (s32 i = 1; i >= 0; --i) {
    cGUIFontFilter* f = filter[i];
    if (!f) continue;
    const u32 pass = TextDrawData::PASS_FILTER0 + u32(i);
    TextDrawContext c = context(pass, f, i);
    // A filter's list is rebuilt only when it is gone, so a change of text or filter needs
    // releaseList() for that pass. The main pass goes by its flag instead.
    if (!s.data->list[pass]) {
      s.data->releaseRanges(pass);
      buildList(c, gui);
      allocateRanges(c, gui);
    }
    const u32 copies = f->getCopyNum();
    layer = layer > copies ? layer - copies : 0;
    runPass(c, s, gui);
  }

  if (!noMain) {
    const u32 pass = TextDrawData::PASS_MAIN;
    TextDrawContext c = context(pass, nullptr, 0);
    if (!(*s.messageFlags & TEXT_FLAG_DRAW_LIST)) {
      s.data->releaseRanges(pass);
      // buildList() appends to what it finds, so an old list must be released first or its batches
      // would be counted again.
      s.data->releaseList(pass);
      buildList(c, gui);
      allocateRanges(c, gui);
      *s.messageFlags |= TEXT_FLAG_DRAW_LIST;
    }
    c.cursor = s.data->list[pass];
    runPass(c, s, gui);
  }
  draw->forgetTexture();
}

}  // namespace nGUI
