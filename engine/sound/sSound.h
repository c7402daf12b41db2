#pragma once
// The engine's sound system, as far as the application procedure reaches it.
// Not yet: voices, banks, rings, threads and the output graph; activation
// only marks the output as running.
#include <atomic>

#include "engine/framework/cSystem.h"

class sSound : public cSystem {
  KX_DECLARE_DTI(sSound)
 public:
  class NativeSystemApple;  // the output back end

  sSound();
  ~sSound() override;

  static sSound* get() { return spInstance.load(std::memory_order_acquire); }

  // Becoming active: refresh the silence hint, apply it and start the output.
  virtual void activate();
  virtual bool isOutputRunning() const { return mOutputRunning.load(std::memory_order_acquire); }
  // Entering the background and resigning active: does nothing.
  virtual void pauseHook() {}

 protected:
  std::atomic<bool> mOutputRunning{false};

 private:
  static std::atomic<sSound*> spInstance;
};
