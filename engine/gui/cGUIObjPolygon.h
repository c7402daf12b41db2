#pragma once
// The drawn GUI objects: a quad with four corner colours, a texture of the
// layout on such a quad (stretched or in tiles), and a set of textured quads
// whose vertices the layout holds. Each can be a stencil mask for its
// subtree. Vertex data lives in blocks of the GUI system's arenas and is
// written into a frame buffer only when that buffer's copy is out of date.
#include "engine/gui/cGUIObj2D.h"
#include "engine/gui/sGUI.h"

namespace nGUI {
struct TextureInfo;
}
namespace nDraw {
class VertexBuffer;
}

class cGUIObjPolygon : public cGUIObj2D {
  KX_DECLARE_DTI(cGUIObjPolygon)
 public:
  static constexpr u32 VERTEX_SIZE = 24;

  cGUIObjPolygon() { mFlags |= FLAG_DRAWABLE; }
  ~cGUIObjPolygon() override;
  void registerProperties(KxPropertyList* list) override;

  KxAABB getBounds() const override;
  void releaseDrawData() override;
  void drawBegin(nGUI::Draw* draw) override;
  void draw(nGUI::Draw* draw) override;
  void drawEnd(nGUI::Draw* draw) override;
  bool hitTest(const KxVector2& point, const KxRay* ray, f32 scale) override;
  void invalidateDrawData() override;

  virtual void setVertexColor(const KxColor& c);
  virtual void setVertexAlpha(u8 alpha);
  virtual void setVertexRGB(const KxColor& c);
  virtual void setSize(const KxFloat2& size);

  u32 getBlendState() const { return (mWord2 >> 4) & 0xff; }
  void setBlendState(u32 v) { mWord2 = (mWord2 & ~0xff0u) | ((v & 0xff) << 4); }
  u32 getMaskType() const { return mWord2 & 0xf; }
  void setMaskType(u32 v) { mWord2 = (mWord2 & ~0xfu) | (v & 0xf); }
  bool isReverseClockwise() const { return mWord2 & (1u << 12); }
  void setReverseClockwise(bool on);
  KxFloat2 getSize() const { return mSize; }

  KxColor getVertexColor() const { return mColor[0]; }
  u8 getVertexAlpha() const { return mColor[0].a; }
  KxColor getVertexRGB() const { return mColor[0]; }
  KxColor getVertexColorLT() const { return mColor[0]; }
  KxColor getVertexColorRT() const { return mColor[1]; }
  KxColor getVertexColorLB() const { return mColor[2]; }
  KxColor getVertexColorRB() const { return mColor[3]; }
  void setVertexColorLT(const KxColor& c) { setCorners(c, 1); }
  void setVertexColorRT(const KxColor& c) { setCorners(c, 2); }
  void setVertexColorLB(const KxColor& c) { setCorners(c, 4); }
  void setVertexColorRB(const KxColor& c) { setCorners(c, 8); }
  KxColor getVertexColorUp() const { return mColor[0]; }
  KxColor getVertexColorDown() const { return mColor[2]; }
  KxColor getVertexColorLeft() const { return mColor[0]; }
  KxColor getVertexColorRight() const { return mColor[1]; }
  void setVertexColorUp(const KxColor& c) { setCorners(c, 1 | 2); }
  void setVertexColorDown(const KxColor& c) { setCorners(c, 4 | 8); }
  void setVertexColorLeft(const KxColor& c) { setCorners(c, 1 | 4); }
  void setVertexColorRight(const KxColor& c) { setCorners(c, 2 | 8); }
  const sGUI::BufferBlock& getVertexRange() const { return mVertexRange; }

 protected:
  // Mask types 1, 2, 4 and 5 make the object's own quad a stencil mask.
  bool isMask() const {
    const u32 t = getMaskType();
    return t == 1 || t == 2 || t == 4 || t == 5;
  }
  void applyMask(nGUI::Draw* draw) const;
  // Corners by bit (1 LT, 2 RT, 4 LB, 8 RB); the first set corner is the one compared.
  void setCorners(const KxColor& c, u32 mask);
  void updateDrawable();
  void setMatrixConstants(nGUI::Draw* draw) const;
  // The four vertices of a rectangle in the corner order, mirrored with
  // Reverse, with texture coordinates (u0, v0, u1, v1) at left-top to right-bottom.
  void writeQuad(u8* at, const KxRectF& rect, const f32 uv[4]) const;
  static void markOutOfDate(sGUI::BufferBlock& block);
  // Whether the block's data must be written into the current buffer.
  static bool needsWrite(const sGUI::BufferBlock& block);
  bool hitRect(const KxRectF& rect, const KxVector2& point, const KxRay* ray, f32 scale) const;

  KxColor mColor[4] = {{255, 255, 255, 255}, {255, 255, 255, 255}, {255, 255, 255, 255}, {255, 255, 255, 255}};
  KxFloat2 mSize{{32.0f, 32.0f}};
  sGUI::BufferBlock mVertexRange;
  u32 mWord2 = 1u << 4;  // mask type 0, blend state 1
};

class cGUIObjTexture : public cGUIObjPolygon {
  KX_DECLARE_DTI(cGUIObjTexture)
 public:
  // Tile k uses the 16-bit indices 4k to 4k + 3.
  static constexpr u32 MAX_TILES = 16384;

  ~cGUIObjTexture() override;
  void registerProperties(KxPropertyList* list) override;
  void releaseDrawData() override;
  void draw(nGUI::Draw* draw) override;
  void invalidateDrawData() override;
  void setSize(const KxFloat2& size) override;

  u32 getSamplerState() const { return mWord3 & 0xf; }
  void setSamplerState(u32 v);
  u32 getTiling() const { return (mWord3 >> 4) & 3; }
  void setTiling(u32 v);
  u32 getTextureId() const { return u32(mTextureId); }
  void setTextureId(u32 id);
  KxFloat4 getTextureRect() const { return mTextureRect; }
  void setTextureRect(const KxFloat4& rect);
  const nGUI::TextureInfo* getTextureEntry() const { return mpTextureEntry; }
  const sGUI::BufferBlock& getIndexRange() const { return mIndexRange; }
  // The tiles of the size for tiles of gx x gy (0 when refused or none), and their columns and rows.
  u32 countTiles(f32 gx, f32 gy, u32* columns = nullptr, u32* rows = nullptr) const;

 protected:
  bool isTextureUsable() const;
  // The texture rectangle, its edges moved half a texel inwards for linear filtering.
  void insetRect(f32 uv[4]) const;
  void drawStretched(nGUI::Draw* draw);
  void drawTiled(nGUI::Draw* draw);

  s32 mTextureId = -1;
  const nGUI::TextureInfo* mpTextureEntry = nullptr;
  u32 mWord3 = 0;  // sampler state (bits 0-3), tiling (bits 4-5)
  KxFloat4 mTextureRect{{0.0f, 0.0f, 32.0f, 32.0f}};
  sGUI::BufferBlock mIndexRange;
};

class cGUIObjTextureSet : public cGUIObjTexture {
  KX_DECLARE_DTI(cGUIObjTextureSet)
 public:
  void registerProperties(KxPropertyList* list) override;
  KxAABB getBounds() const override;
  void draw(nGUI::Draw* draw) override;
  bool hitTest(const KxVector2& point, const KxRay* ray, f32 scale) override;
  // A u32 rectangle count, a u32 first vertex, then the rectangles (x0, y0, x1, y1).
  void setExtraData(const void* extra, u32 bytes) override;
  void setVertexColor(const KxColor& c) override { mColor[0] = c; }

  u32 getRectCount() const { return mRectCount; }
  u32 getFirstVertex() const { return mFirstVertex; }
  KxRectF getRectangle(u32 i) const;

 protected:
  u16 getTableFlags(const char* name) const override;

 private:
  u32 mRectCount = 0;
  const u8* mpRects = nullptr;  // in the layout's extra pool, read by copy
  u32 mFirstVertex = 0;
  nDraw::VertexBuffer* mpVertexBuffer = nullptr;
};
