#pragma once
// One person-file card of the fingerprint collation screen's carousel: card
// 2 is the large middle card, the others small. It shows a person's picture
// through its own texture slot of the shared layout "UI\8_evi\evidence",
// plays its looks when highlighted or touched and reports a tap.
#include "game/framework/uAppGUI.h"

class cGUIInstAnimation;
class cGUIObject;

class uFingerprintThumbnail : public uAppGUI {
  KX_DECLARE_DTI(uFingerprintThumbnail)
 public:
  static constexpr const char* LAYOUT = "UI\\8_evi\\evidence";
  static constexpr s32 INSTANCE = 2;
  static constexpr s32 PICTURE_OBJECT = 2, NULL_OBJECT = 8, HIT_OBJECT = 28;
  static constexpr u32 CARD_NUM = 5, LARGE_CARD = 2;
  static constexpr u32 SLOT[CARD_NUM] = {6, 14, 13, 12, 11};
  static constexpr u32 DRAW_PRIORITY = 2;

  enum : s32 {
    LOOK_LARGE = 1000000,
    LOOK_SMALL = 1000001,
    LOOK_WAITING = 1000002,
    LOOK_TOUCHED = 1000005,
    LOOK_MARKED = 1000043,
    LOOK_HIGHLIGHT_SMALL = 1000044,
    LOOK_HIGHLIGHT_LARGE = 1000045,
    LOOK_LARGE_SHOWN = 1000046,
  };
  // The card's steps, the low byte of mRno.
  enum : u32 {
    STEP_IDLE = 0,
    STEP_OPENED = 1,
    STEP_WAITING = 2,
    STEP_PRESSED = 3,
    STEP_TOUCHED = 6,
    STEP_OPENING = 8,
    STEP_LARGE = 9,
  };

  uFingerprintThumbnail(const KxVector2& position = KxVector2(0.0f, 0.0f), s32 card = 0, bool small = true,
                        const KxVector2& scale = KxVector2(1.0f, 1.0f));

  void registerProperties(KxPropertyList* list) override;
  void setup() override;
  void moveSecond() override;
  const char* getName() const override { return mCardName; }
  void kill() override;

  void setLook(s32 sequence);
  // The picture at the path (language rewritten) into the card's slot.
  void setPicture(const char* path);
  void setListIndex(s32 index) { mListIndex = index; }
  s32 getListIndex() const { return mListIndex; }
  s32 isSmall() const { return mSize; }
  void setHighlight(bool on);
  void setEnabled(bool enabled, bool marked = false);
  // The touch routine of the current step; true on a tap.
  bool checkTouch();

  u32 getStep() const { return mRno & 0xff; }
  u32 getSlot() const { return SLOT[u32(mThumbnail) < CARD_NUM ? u32(mThumbnail) : 0]; }

  cGUIInstAnimation* mpInstThumbnail = nullptr;
  cGUIObject* mpObjNull = nullptr;
  f32 mCardPos[2] = {};
  f32 mTouchPos[2] = {};
  s32 mSize = 1;
  f32 mCardScale[2] = {1.0f, 1.0f};
  s32 mThumbnail = 0;
  bool mIsEnabled = false;
  bool mIsTouched = false;
  char mCardName[15] = {};
  s32 mListIndex = 0;

 private:
  void setStep(u32 step) { mRno = (mRno & ~0xffu) | step; }
  bool isTouched() const;
  void keepTouch();
};
