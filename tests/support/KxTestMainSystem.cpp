#include "tests/support/KxTestMainSystem.h"

KX_DEFINE_DTI(KxTestMainSystem, sMain, 0);

std::atomic<u32> KxTestMainSystem::sFrames{0};
std::atomic<u32> KxTestMainSystem::sDestroyed{0};
std::atomic<KxTestMainSystem::FrameHook> KxTestMainSystem::sHook{nullptr};

KxTestMainSystem::~KxTestMainSystem() { sDestroyed.fetch_add(1, std::memory_order_acq_rel); }

void KxTestMainSystem::update() {
  sMain::update();
  // A quit request ends the frame wait without a frame.
  if (isQuit()) return;
  const u32 frame = sFrames.fetch_add(1, std::memory_order_acq_rel) + 1;
  if (FrameHook hook = sHook.load(std::memory_order_acquire)) hook(this, frame);
}

void KxTestMainSystem::reset(FrameHook hook) {
  sFrames.store(0, std::memory_order_release);
  sDestroyed.store(0, std::memory_order_release);
  sHook.store(hook, std::memory_order_release);
}
