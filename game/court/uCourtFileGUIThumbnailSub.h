#pragma once
// An incoming thumbnail: a picture of the neighbouring page while the page
// slides in or the strip is dragged. Least form: position and picture path.
#include <string>

#include "game/court/uCourtFileGUI.h"

class uCourtFileGUI::uThumbnailSub : public uAppGUI {
  KX_DECLARE_DTI(uThumbnailSub)
 public:
  explicit uThumbnailSub(s32 number = 0) : mNumber(number) {}
  void setup() override;

  void setPosition(f32 x, f32 y) { mPos[0] = x, mPos[1] = y; }
  f32 getX() const { return mPos[0]; }
  // An empty path keeps the picture there is.
  void setPicture(const char* path) {
    if (path && *path) mPicture = path;
  }

  s32 mNumber = 0;
  f32 mPos[2] = {};
  std::string mPicture;
};
