#pragma once
// The investigation GUI that the sub-panel controller holds while the player
// examines a place: the scene tells it the layout's type and hands it the
// layout's collision for touch picking.
// Not yet: the examine, point-out, evidence and fingerprint modes themselves;
// only the mode, the current entry, the layout type and the collision are kept.
#include "game/framework/uAppGUI.h"

class cResource;

class uInvestigationGUI : public uAppGUI {
  KX_DECLARE_DTI(uInvestigationGUI)
 public:
  // In this mode the scene does not hand over the layout's collision.
  static constexpr s32 MODE_NO_COLLISION = 8;

  uInvestigationGUI() = default;

  void registerProperties(KxPropertyList* list) override;

  // A collision reference (the address of the field that holds the
  // collision), or null to clear it.
  void setCollision(cResource* const* collision) { mpCollision = collision; }
  cResource* const* getCollision() const { return mpCollision; }
  cResource* getCollisionResource() const { return mpCollision ? *mpCollision : nullptr; }

  s32 mLayoutType = 0;
  s32 mMode = 0;
  s32 mCurrentEntry = -1;

 private:
  cResource* const* mpCollision = nullptr;
};
