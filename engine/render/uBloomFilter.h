#pragma once
// Makes bright parts of the picture glow: the parts above a threshold are
// extracted into a small target, scaled down once more, blurred at four
// sizes into an atlas and gathered into one map, which is added onto the
// scene, tinted, by the combined pass or by the filter's own pass.
#include "engine/render/uFilter.h"

namespace nDraw {
class FrameBuffer;
}

class uBloomFilter : public uFilter {
  KX_DECLARE_DTI(uBloomFilter)
 public:
  static constexpr u32 EXTRACTION_SIZE = 256, SCALE_DOWN_SIZE = 64, ATLAS_WIDTH = 512, ATLAS_HEIGHT = 256,
                       GATHER_SIZE = 256, SIZE_COUNT = 4;
  // Bytes of a vertex of "IABloomFilter": position and four coordinates.
  static constexpr u32 VERTEX_SIZE = 40;

  uBloomFilter();
  ~uBloomFilter() override;
  KxObject* getSubObject() override { return uFilter::getSubObject(); }  // slot 2
  void registerProperties(KxPropertyList* list) override;               // slot 4
  void move() override { mGatherCleared = false; }                       // slot 9
  void draw(cDraw* draw) override;                                       // slot 12
  void setShaderParam(cDraw* draw) override;                             // slot 17

  // Size i's square in the atlas: pixels (left, top, right, bottom) and the
  // same as texture coordinates, as computed.
  static KxRect getAtlasRect(u32 i);
  static void getAtlasUV(u32 i, f32 out[4]);
  // The four weights (w-3 .. w0, normalised) of the seven-tap Gaussian.
  static void getGaussianWeights(f32 deviation, f32 out[4]);
  // "fBloomScale" for a threshold: none at 1 and above.
  static f32 getBloomScale(f32 threshold) { return threshold < 1.0f ? 1.0f / (1.0f - threshold) : 0.0f; }

  nDraw::Texture* getGatherMap() const { return mpGatherMap; }
  nDraw::FrameBuffer* getGatherFrameBuffer() const { return mpGatherFrameBuffer; }
  bool isGatherCleared() const { return mGatherCleared; }

  f32 mBloomDispersion = 2.0f;
  f32 mBloomThreshold = 1.0f;
  KxVector3 mBloomColor{1, 1, 1};
  u32 mGatherPriority = DEFAULT_PRIORITY;

 private:
  void writeGaussian(cDraw* draw, u32 n, bool horizontal, const f32 k[4], f32 extra);

  nDraw::Texture* mpExtractionMap = nullptr;
  nDraw::Texture* mpScaleDownMap = nullptr;
  nDraw::Texture* mpBlurMap[2] = {};
  nDraw::Texture* mpGatherMap = nullptr;
  nDraw::FrameBuffer* mpExtractionFrameBuffer = nullptr;
  nDraw::FrameBuffer* mpScaleDownFrameBuffer = nullptr;
  nDraw::FrameBuffer* mpBlurFrameBuffer[2] = {};
  nDraw::FrameBuffer* mpGatherFrameBuffer = nullptr;
  bool mGatherCleared = false;
};
