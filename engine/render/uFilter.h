#pragma once
// Post-filter units. A filter registers with the render scene while it
// exists; filters with a combine type are applied together in the scene's
// combined pass, each writing its own part of the constants first.
#include <cstddef>

#include "engine/core/KxMath.h"
#include "engine/framework/cUnit.h"

class rTexture;

namespace nDraw {
class Texture;
}

// The base of every post filter: registered abstract, drawn only in draw
// branches whose mode has bit 0, and always in unit group 0 ("SystemFilter").
class uFilter : public cUnit {
  KX_DECLARE_DTI(uFilter)
 public:
  enum CombineType : u32 {
    COMBINE_NONE = 0,
    COMBINE_IMAGE_PLANE = 1,
    COMBINE_COLOR_CORRECT = 2,
    COMBINE_RADIAL_BLUR = 3,
    COMBINE_BLOOM = 4,
    COMBINE_PROJECTION = 5,
    COMBINE_BLUR = 6,
    COMBINE_BOKEH = 7,
    COMBINE_HAZE = 8,
    COMBINE_DOF = 9,
    COMBINE_TYPE_MAX = 10,
  };
  static constexpr u32 DEFAULT_PRIORITY = 32768;
  // Bytes of one vertex of "IAFilter": position and two coordinates.
  static constexpr u32 QUAD_VERTEX_SIZE = 24;

  uFilter();
  ~uFilter() override;
  void registerProperties(KxPropertyList* list) override;
  u64 getFixedUnitGroup() override { return 1; }  // slot 8

  // Writes this filter's part of the combined constants and binds its textures.
  virtual void setShaderParam(cDraw* draw) { (void)draw; }  // slot 17

  u32 getPriority() const { return mPriority; }
  void setPriority(u32 priority) { mPriority = priority; }
  u32 getCombineType() const { return mCombineType; }
  // The number the render scene gave at registration: later filters win ties.
  u32 getSequence() const { return mSequenceNo; }
  void setSequence(u32 sequence) { mSequenceNo = sequence; }

  // A full-screen strip; r is (left, top, right, bottom) in texture space
  // for the first coordinate, s the same for the second (the unit square
  // when absent). `layout` is an input layout of the same three float pairs
  // as "IAFilter" (0: "IAFilter"); another layout draws nothing.
  static void drawQuad(cDraw* draw, const f32 r[4], u32 layout = 0);
  static void drawQuad2(cDraw* draw, const f32 r[4], const f32 s[4], u32 layout = 0);
  // Draws the texture over the context's viewport, read at the same pixels.
  static void drawScreen(cDraw* draw, nDraw::Texture* texture);
  // Copies the current layer's picture into the render system's work buffer,
  // which stays bound.
  static void copySceneBuffer(cDraw* draw, bool flip);

 protected:
  void setCombineType(u32 type) { mCombineType = type; }

 private:
  u32 mCombineType = COMBINE_NONE;
  u32 mPriority = DEFAULT_PRIORITY;
  u32 mSequenceNo = 0;
};
