#pragma once
// The emotion scope's screen tint: a full-screen plane in the colour of each
// strong emotion of the current statement, cycling through them. One
// emotion fades in, holds and fades out; more hold each in turn and blend
// into the next. Nothing is tinted while a movie animation plays.
#include "engine/core/KxObject.h"
#include "engine/framework/cUnitRef.h"
#include "engine/render/uImagePlaneFilter.h"

class cKokoroFilter : public KxObject {
  KX_DECLARE_DTI(cKokoroFilter)
 public:
  static constexpr u32 SLOT_NUM = 4;
  static constexpr f32 STRENGTH = 0.15f;
  static constexpr f32 FADE_FRAMES = 5.0f;
  static constexpr f32 CYCLE_ONE = 75.0f, HOLD_ONE = 70.0f;
  static constexpr f32 CYCLE_MORE = 35.0f, HOLD_MORE = 30.0f;
  static constexpr const char* TEXTURE_PATH = "system\\texture\\NullWhite";

  enum State : s32 { STATE_OFF = 0, STATE_FADE_IN = 1, STATE_LAST = 2, STATE_CYCLE = 3 };

  // The plane, once; in the GUI line just above the scope's GUIs.
  void create();
  void release();
  void clear();
  void add(s32 emotion);
  void start();
  // At once, or after one more pass from its start.
  void stop(bool now);
  void update();

  uImagePlaneFilter* getPlane() const { return mpPlane.get(); }
  // The red, green and blue of an emotion; false for one outside 0-3.
  static bool getColor(s32 emotion, f32 out[3]);

  s32 mState = STATE_OFF;
  s32 mEmotion[SLOT_NUM] = {-1, -1, -1, -1};
  f32 mTime = 0.0f;
  u32 mCount = 0;
  u32 mRow = 0;

 private:
  void tint(uImagePlaneFilter* plane, f32 x) const;
  cUnitRef<uImagePlaneFilter> mpPlane;
};
