#pragma once
// One picture of the court record: number 0 the selected item's large
// picture, 1 to 5 the current page's small ones. Here in its least form:
// position, picture path, look and state byte the record reads; the
// layout, looks and touch handling come with the thumbnails' own work.
#include <string>

#include "engine/framework/cUnitRef.h"
#include "game/court/uCourtFileGUI.h"

class uCourtFileGUI::uThumbnail : public uAppGUI {
  KX_DECLARE_DTI(uThumbnail)
 public:
  enum : u32 {
    STATE_NORMAL = 0,
    STATE_SELECTED_OPENED = 1,
    STATE_SELECTED = 2,
    STATE_OPENING_SMALL = 8,
    STATE_OPENING_LARGE = 9,
    STATE_CLOSING = 10,
  };
  enum : s32 { LOOK_IDLE = 0, LOOK_NORMAL = 1, LOOK_LEAVE = 2, LOOK_ARRIVAL = 3, LOOK_REPLACE = 4 };

  explicit uThumbnail(s32 number = 0) : mNumber(number) {}
  void setup() override;
  void moveSecond() override;

  void init(uCourtFileGUI* owner, uPlate* plate) { mpOwner = owner, mpPlate = plate; }
  s32 getNumber() const { return mNumber; }
  void setLayout(s32 list) { mLayout = list; }
  void setSelectLook(bool selected, bool arrival);
  void setCursor(bool on);
  void close() { setState(STATE_CLOSING); }
  void hide();
  void setPosition(f32 x, f32 y) { mPos[0] = x, mPos[1] = y; }
  f32 getX() const { return mPos[0]; }
  f32 getY() const { return mPos[1]; }
  // An empty path keeps the picture there is.
  void setPicture(const char* path);
  void playLook(s32 look) { mLook = look; }
  void setVisible(bool on) { mIsVisible = on; }
  void showAddEvidence(s32 id);
  void showReplaceEvidence(s32 id);
  void endNewEvidence() { mLook = LOOK_LEAVE; }
  bool isReady() const { return true; }
  // A tap on the thumbnail; true when it acted.
  bool updateInput(s32 index) {
    (void)index;
    return false;
  }
  u32 getState() const { return mRno & 0xff; }

  cUnitRef<uCourtFileGUI> mpOwner;
  cUnitRef<uPlate> mpPlate;
  s32 mNumber = 0;
  f32 mPos[2] = {};
  s32 mLayout = 0;
  bool mIsSelected = false;
  bool mIsVisible = true;
  bool mIsCursor = false;
  s32 mLook = LOOK_IDLE;
  std::string mPicture;
  u32 mPictureLoads = 0;

 private:
  void setState(u32 state) { mRno = state; }
};
