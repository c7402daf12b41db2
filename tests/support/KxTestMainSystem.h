#pragma once
// A main system for tests: counts the frames that pass the frame start and
// lets a test act inside each one. The procedure creates and deletes the
// object, so what it records is kept in static fields.
#include <atomic>

#include "engine/framework/sMain.h"

class KxTestMainSystem : public sMain {
  KX_DECLARE_DTI(KxTestMainSystem)
 public:
  // Called on the game thread after each counted frame start (frames count from 1).
  using FrameHook = void (*)(KxTestMainSystem* self, u32 frame);

  ~KxTestMainSystem() override;
  void update() override;

  // Clears the records and sets the hook; call before the procedure's init.
  static void reset(FrameHook hook = nullptr);
  static u32 frames() { return sFrames.load(std::memory_order_acquire); }
  static u32 destroyed() { return sDestroyed.load(std::memory_order_acquire); }

 private:
  static std::atomic<u32> sFrames;
  static std::atomic<u32> sDestroyed;
  static std::atomic<FrameHook> sHook;
};
