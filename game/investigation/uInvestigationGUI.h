#pragma once
// The investigation GUI that the sub-panel controller holds while the player
// examines a place: the scene tells it the layout's type and hands it the
// layout's collision for touch picking.
// Not yet: the examine, point-out, evidence and fingerprint modes themselves;
// only the mode, the current entry, the layout type, the collision, the
// continuation, the check flags and the routine number are kept.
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

  // The continuation: the next mode start keeps the examination, and leaving
  // it jumps to the label.
  void setContinue(s32 label) {
    mContinue = 1;
    mContinueLabel = label;
  }
  s32 getContinueLabel() const { return mContinueLabel; }
  // Check flags: all of none are set.
  static constexpr u32 CHECK_FLAG_NUM = 16;
  bool addCheckFlag(s32 type, s32 no);
  bool isCheckFlagAll() const;
  void clearCheckFlag() { mCheckFlagNum = 0; }
  // Not yet: the mode's own resume; counted.
  void resumeMode() { ++mResumeCount; }
  bool isCameraMoveRoutine() const { return mRoutine == ROUTINE_CAMERA_MOVE; }
  enum : s32 { ROUTINE_IDLE = 0, ROUTINE_CAMERA_MOVE = 3 };

  s32 mLayoutType = 0;
  u8 mContinue = 0;
  s32 mContinueLabel = 0;
  struct CheckFlag {
    s32 type = 0;
    s32 no = 0;
  };
  CheckFlag mCheckFlag[CHECK_FLAG_NUM] = {};
  u32 mCheckFlagNum = 0;
  s32 mRoutine = ROUTINE_IDLE;
  u32 mResumeCount = 0;
  s32 mMode = 0;
  s32 mCurrentEntry = -1;

 private:
  cResource* const* mpCollision = nullptr;
};
