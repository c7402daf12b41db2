#pragma once
// One picture of the court record: number 0 the selected item's large
// picture, 1 to 5 the current page's small ones, which the player taps to
// select. All eleven thumbnails share the layout "UI\8_evi\evidence"; each
// draws its picture through its own texture slot of it.
#include "engine/framework/cUnitRef.h"
#include "game/court/uCourtFileGUI.h"

class cGUIInstAnimation;
class cGUIObject;
class cGUIInstance;

namespace nCourtThumbnail {

constexpr const char* LAYOUT = "UI\\8_evi\\evidence";
constexpr s32 INSTANCE = 2;
constexpr s32 PICTURE_OBJECT = 2, NULL_OBJECT = 8, HIT_OBJECT = 28;
// The texture slot of each thumbnail and of each incoming thumbnail.
constexpr u32 SLOT[6] = {6, 14, 13, 12, 11, 10};
constexpr u32 SUB_SLOT[5] = {9, 8, 7, 15, 16};

// The looks of instance 2.
enum : s32 {
  SEQ_LARGE_IDLE = 1000000,
  SEQ_SMALL_NORMAL = 1000001,
  SEQ_SMALL_SELECTED = 1000002,
  SEQ_PRESSED = 1000005,
  SEQ_LARGE_OPEN = 1000015,
  SEQ_LARGE_CLOSE = 1000016,
  SEQ_SMALL_OPEN = 1000017,
  SEQ_SMALL_CLOSE = 1000018,
  SEQ_ARRIVAL = 1000019,
  SEQ_NEW_LEAVE = 1000021,
  SEQ_REPLACE = 1000022,
  SEQ_SMALL_OPEN_ARRIVAL = 1000043,
};

// The alpha of a thumbnail at layout x: faded out towards both ends of the strip.
u8 edgeAlpha(f32 x);
// Whether a look draws its picture without filtering.
bool isPlainSampled(s32 sequence);
// Applies the edge fade to the picture's objects; the shadow object 21 takes
// its own share.
void applyEdgeFade(cGUIInstance* instance, f32 x, bool dimShadow);
// Puts the picture at the path (language rewritten) into a slot of the
// shared layout, releasing the one there first. A failed load leaves the slot
// empty; an empty path changes nothing.
void setSlotPicture(uGUI* unit, u32 slot, const char* path);
// The picture object keeps the texture it was given: it looks the slot up again.
void refreshPicture(cGUIInstance* instance, u32 slot);

}  // namespace nCourtThumbnail

class uCourtFileGUI::uThumbnail : public uAppGUI {
  KX_DECLARE_DTI(uThumbnail)
 public:
  enum : u32 {
    STATE_NORMAL = 0,
    STATE_SELECTED_OPENED = 1,
    STATE_SELECTED = 2,
    STATE_PRESS_SELECTED = 3,
    STATE_PRESS_NORMAL = 6,
    STATE_OPENING_SMALL = 8,
    STATE_OPENING_LARGE = 9,
    STATE_CLOSING = 10,
  };
  // The numbered looks of playLook.
  enum : s32 {
    LOOK_ARRIVAL = 0,
    LOOK_LEAVE = 1,
    LOOK_REPLACE = 2,
    LOOK_NORMAL = 4,
    LOOK_DETAIL_DECIDED = 7,
    LOOK_DETAIL_PRESSED = 8,
    LOOK_IDLE = 9,
    LOOK_NUM = 12,
  };
  static constexpr s32 LOOK[LOOK_NUM] = {1000019, 1000021, 1000022, 1000023, 1000001, 1000040,
                                         1000039, 1000026, 1000027, 1000000, 1000041, 1000042};

  uThumbnail(uCourtFileGUI* owner = nullptr, uPlate* plate = nullptr, s32 layout = 0, u32 size = 0,
             f32 x = 0.0f, f32 y = 0.0f, u32 number = 0);

  void registerProperties(KxPropertyList* list) override;
  void setup() override;
  void moveSecond() override;
  const char* getName() const override { return mName; }
  void kill() override;

  void setLayout(s32 list);
  void playSequence(s32 sequence);
  void setSelectLook(bool selected, bool arrival);
  void setCursor(bool on);
  void close() { setState(STATE_CLOSING); }
  void hide();
  void setPosition(f32 x, f32 y);
  // The instance's position; 0, 0 without it.
  KxVector2 getPosition() const;
  f32 getX() const { return mPos[0]; }
  f32 getY() const { return mPos[1]; }
  void setPicture(const char* path);
  void playLook(s32 n);
  void setVisible(bool on);
  void showAddEvidence(s32 id);
  void showReplaceEvidence(s32 id);
  void endNewEvidence() { playSequence(nCourtThumbnail::SEQ_NEW_LEAVE); }
  bool isReady() const;
  // A small thumbnail's touch; true when a press began on a normal one or a
  // press on the selected one was released.
  bool updateInput(s32 item);
  u32 getNumber() const { return mThumbnail; }
  u32 getSlot() const { return nCourtThumbnail::SLOT[mThumbnail < 6 ? mThumbnail : 0]; }
  u32 getState() const { return mRno & 0xff; }
  u32 getStep() const { return (mRno >> 8) & 0xff; }

  u32 mThumbnail = 0;
  u32 mSize = 0;
  cGUIInstAnimation* mpInstThumbnail = nullptr;
  cGUIObject* mpObjNull = nullptr;
  cUnitRef<uCourtFileGUI> mpOwner;
  cUnitRef<uPlate> mpPlate;
  f32 mPos[2] = {};
  f32 mTouchPos[2] = {};
  s32 mLayout = 0;
  bool mIsSelected = false;
  bool mIsPressing = false;
  char mName[15] = {};

 private:
  void setState(u32 state, u32 step = 0) { mRno = state | step << 8; }
  bool isHit() const;
  void press(u32 state);
};
