#pragma once
// The engine's sound system, as far as the application procedure reaches it:
// it owns the output back end and its graph state, built at construction.
// Not yet: voices, banks, rings and the update and load threads.
#include <atomic>

#include "engine/framework/cSystem.h"

class sSound : public cSystem {
  KX_DECLARE_DTI(sSound)
 public:
  class NativeSystemApple;  // the output back end
  class cVoice;             // a voice of the sound system
  class VoiceRef;           // what a per-voice callback gets

  sSound();
  ~sSound() override;

  static sSound* get() { return spInstance.load(std::memory_order_acquire); }

  // Becoming active: refresh the silence hint, apply it and start the output.
  virtual void activate();
  // The output runs since the last activation.
  virtual bool isOutputRunning() const;
  // Entering the background and resigning active: does nothing.
  virtual void pauseHook() {}

  NativeSystemApple* getNativeSystem() const { return mpNative; }

 protected:
  std::atomic<bool> mOutputRunning{false};

 private:
  static std::atomic<sSound*> spInstance;
  void* mpNativeGraph = nullptr;  // the back end's graph state
  NativeSystemApple* mpNative = nullptr;
};
