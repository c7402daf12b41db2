#pragma once
// Makes the frame shimmer like air over heat: the scene is redrawn through
// a grid whose shader shifts the texture coordinates by a scrolling 8 x 8
// noise table, tinted and optionally masked. Combined, the haze renders into
// its own texture, which the combined pass mixes in; otherwise it blends
// straight onto the frame.
#include "engine/render/uFilter.h"

namespace nDraw {
class FrameBuffer;
class IndexBuffer;
class VertexBuffer;
}  // namespace nDraw

class uHazeFilter : public uFilter {
  KX_DECLARE_DTI(uHazeFilter)
 public:
  static constexpr u32 NOISE_SIDE = 8, NOISE_BYTES = NOISE_SIDE * NOISE_SIDE * 16, NOISE_SEED = 1000;
  static constexpr u32 CELL_SIZE = 32, MAX_GRID_VERTICES = 65536;

  uHazeFilter();
  ~uHazeFilter() override;
  void registerProperties(KxPropertyList* list) override;  // slot 4
  void move() override;                                     // slot 9
  void draw(cDraw* draw) override;                          // slot 12
  void setShaderParam(cDraw* draw) override;                // slot 17

  rTexture* getAlphaMap() const { return mpAlphaMap; }
  // Keeps its own reference; the same texture again changes nothing.
  void setAlphaMap(rTexture* texture);

  // The render texture's side for a scene side under a device limit (0: none).
  static u32 getTextureSide(u32 sceneSide, u32 maxTexture);
  // The grid's cells for a scene of w x h; false (and none) when there is no grid.
  static bool getGrid(u32 w, u32 h, u32* columns, u32* rows);
  // The 8 x 8 entries (dx, dy, value, 0) from the generator seeded 1000.
  static void buildNoise(f32 out[NOISE_SIDE * NOISE_SIDE * 4]);

  const f32* getNoise() const { return mpNoise; }
  u32 getColumns() const { return mColumns; }
  u32 getRows() const { return mRows; }
  nDraw::Texture* getSceneTexture() const { return mpSceneTex; }
  nDraw::VertexBuffer* getVertexBuffer() const { return mpVertexBuffer; }

  KxFloat2 mHazeMapScale{{1, 1}};
  KxFloat2 mHazeMapOffset{{0, 0}};
  KxFloat2 mHazeScale{{0.01f, 0.01f}};
  f32 mHazeBias = 0.02f;
  KxColor mHazeColor{255, 255, 255, 255};
  KxFloat2 mHazeSpeed{{0.01f, 0.01f}};

 protected:
  // The grid and the render texture for a scene of w x h under a device limit.
  void createObjects(u32 w, u32 h, u32 maxTexture);

 private:
  u32 mColumns = 0, mRows = 0;
  nDraw::VertexBuffer* mpVertexBuffer = nullptr;
  nDraw::IndexBuffer* mpIndexBuffer = nullptr;
  u32 mSceneSize[2] = {0, 0};
  nDraw::Texture* mpSceneTex = nullptr;
  nDraw::FrameBuffer* mpSceneFrameBuffer = nullptr;
  f32* mpNoise = nullptr;
  bool mNoiseAllocated = false;
  rTexture* mpAlphaMap = nullptr;

 public:
  KxVector2 mAlphaMapOffset;
  KxVector2 mAlphaMapScale{1, 1};
};
