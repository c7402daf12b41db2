#pragma once
// The evidence model's test screen, a developer's tool: one evidence model
// under a free camera, the pad switching the mask's colour source, clearing
// the mask and baking it into the albedo. Nothing in the game enters it.
#include "engine/framework/cArea.h"
#include "engine/framework/cUnitRef.h"

class uModelExt;

class aModelExtArea : public cArea {
  KX_DECLARE_DTI(aModelExtArea)
 public:
  static constexpr const char* MODEL_PATH = "evidence3d\\evidence0100\\model\\evidence0100_Box_close";
  static constexpr u32 CLEAR_COLOUR = 0xff404040u;
  static constexpr u32 TRG_MASK_TARGET = 0x2000;
  static constexpr u32 TRG_CLEAR = 0x4000;
  static constexpr u32 TRG_BAKE = 0x8;

  void start() override;
  void update() override;
  // Every unit of every move line is killed.
  void end() override;

  uModelExt* getModel() const;

 private:
  // Weak: the model may be killed under the screen.
  cUnitRef<uModelExt> mpModel;
};
