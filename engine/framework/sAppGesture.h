#pragma once
// The game's gesture system: listens only to raw touches and the pinch,
// keeps the pinch's scale and finger positions, and drives one live touch
// buffer from the first finger.
#include "engine/framework/cTouchBuffer.h"
#include "engine/framework/sGesture.h"

class sAppGesture : public sGesture {
  KX_DECLARE_DTI(sAppGesture)
 public:
  sAppGesture();
  ~sAppGesture() override;

  static sAppGesture* get() { return spInstance.load(std::memory_order_acquire); }

  void update() override;  // slot 7
  void registerHandles() override;  // slot 10
  void onPinchBegan(const NativeGesture::Info* info) override;      // slot 23
  void onPinchChanged(const NativeGesture::Info* info) override;    // slot 24
  void onPinchEnded(const NativeGesture::Info* info) override;      // slot 25
  void onPinchCancelled(const NativeGesture::Info* info) override;  // slot 26

  // The live buffer: game-thread code reads and changes it after the update.
  cTouchBuffer* getTouchBuffer() const { return mpTouchBuffer; }

  struct Pinch {
    bool pinching;
    f32 scale;
    f32 velocity;
    s32 position[2][2];  // the two fingers, x and y
  };
  Pinch getPinch();
  // One consistent copy of what the touch summary system keeps.
  void snapshot(cTouchBuffer* buffer, u32* touchNum, Pinch* pinch);

 private:
  void storePinch(const NativeGesture::Info* info, bool changed);
  void clearPinch();

  cTouchBuffer* mpTouchBuffer = nullptr;
  u8 mPinching = 0;
  f32 mPinchScale = 1.0f;
  f32 mPinchVelocity = 0.0f;
  s32 mPinchPosition0[2] = {0, 0};
  s32 mPinchPosition1[2] = {0, 0};

  static std::atomic<sAppGesture*> spInstance;
};
