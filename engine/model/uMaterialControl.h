#pragma once
// Drives the material instances of a model from outside: up to 32
// controllers each address the materials of one control id (or all of
// them), play a named material animation in one of the four animation slots
// at a given frame, and expose the materials' base-map factor, UV offset and
// UV scale as properties. Timelines and tools drive it through those
// properties; the unit applies the controllers once a frame.
#include "engine/core/KxMath.h"
#include "engine/core/KxString.h"
#include "engine/framework/cUnit.h"
#include "engine/framework/cUnitRef.h"

class uBaseModel;
namespace nDraw {
class Material;
}

class uMaterialControl : public cUnit {
  KX_DECLARE_DTI(uMaterialControl)
 public:
  static constexpr u32 CONTROLLER_NUM = 32;

  class Controller : public KxObject {
    KX_DECLARE_DTI(Controller)
   public:
    void registerProperties(KxPropertyList* list) override;

    // A negative id addresses every material.
    bool matches(const nDraw::Material* material) const;

    KxVector4 getBaseMapFactor() const;
    void setBaseMapFactor(const KxVector4& factor);
    KxVector2 getBaseUVOffset() const;
    void setBaseUVOffset(const KxVector2& offset);
    KxVector2 getBaseUVScale() const;
    void setBaseUVScale(const KxVector2& scale);
    u32 getSlot() const { return mSlot; }
    void setSlot(u32 slot) { mSlot = slot; }
    f32 getFrame() const { return mFrame; }
    void setFrame(f32 frame) { mFrame = frame; }

    uMaterialControl* mpOwner = nullptr;
    s32 mControlID = -1;
    KxString mAnimation;
    f32 mFrame = 0.0f;
    // Only 0-3 name a slot of the material; a controller above them does nothing.
    u32 mSlot = 0;
  };

  uMaterialControl();
  ~uMaterialControl() override;

  void registerProperties(KxPropertyList* list) override;
  void move() override;  // slot 9

  uBaseModel* getTarget() const { return mpTarget.get(); }
  // Anything that is not a model unit clears the target.
  void setTarget(KxObject* target);
  KxObject* getTargetObject() const;
  bool isControlAllSlot() const { return mControlAllSlot; }
  void setControlAllSlot(bool on);
  Controller* getController(u32 index) { return index < CONTROLLER_NUM ? &mController[index] : nullptr; }

 private:
  // Weak: timelines set it, and a model unit deleted meanwhile leaves null.
  cUnitRef<uBaseModel> mpTarget;
  bool mControlAllSlot = true;
  Controller mController[CONTROLLER_NUM];
};
