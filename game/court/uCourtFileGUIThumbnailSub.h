#pragma once
// An incoming thumbnail: a plain picture of the neighbouring page while the
// page slides in or the strip is dragged. It takes no touches.
#include "engine/framework/cUnitRef.h"
#include "game/court/uCourtFileGUI.h"

class cGUIInstAnimation;

class uCourtFileGUI::uThumbnailSub : public uAppGUI {
  KX_DECLARE_DTI(uThumbnailSub)
 public:
  uThumbnailSub(uCourtFileGUI* owner = nullptr, f32 x = 0.0f, f32 y = 0.0f, u32 number = 0);

  void registerProperties(KxPropertyList* list) override;
  void setup() override;
  const char* getName() const override { return mName; }
  void kill() override;

  void playSequence(s32 sequence);
  void setPosition(f32 x, f32 y);
  f32 getX() const { return mPos[0]; }
  f32 getY() const { return mPos[1]; }
  void setPicture(const char* path);
  u32 getSlot() const;

  u32 mThumbnailSub = 0;
  cGUIInstAnimation* mpInstThumbnail = nullptr;
  cUnitRef<uCourtFileGUI> mpOwner;
  f32 mPos[2] = {};
  char mName[15] = {};
};
