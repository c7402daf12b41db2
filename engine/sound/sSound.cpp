#include "engine/sound/sSound.h"

#include "engine/sound/NativeSystemApple.h"

KX_DEFINE_DTI(sSound, cSystem, 0);

std::atomic<sSound*> sSound::spInstance{nullptr};

namespace {
// The game's sound-effect voices and option bytes: effect chains on,
// per-voice buses and solo off.
constexpr u32 kSeVoices = 12;
constexpr u32 kEffectSlots = 3;
}  // namespace

sSound::sSound() {
  auto* graph = new sSound::NativeSystemApple::Graph;
  mpNativeGraph = graph;
  mpNative = new NativeSystemApple(graph, nullptr, kSeVoices, NativeSystemApple::Options{0, 1, 0});
  for (u32 slot = 0; slot < kEffectSlots; ++slot) mpNative->createEffect(slot, 0);
  mpNative->startGraph();
  spInstance.store(this, std::memory_order_release);
}

sSound::~sSound() {
  sSound* self = this;
  spInstance.compare_exchange_strong(self, nullptr);
  delete mpNative;
  delete static_cast<sSound::NativeSystemApple::Graph*>(mpNativeGraph);
}

void sSound::activate() {
  mpNative->refreshSilenceHint();
  mpNative->applySilenceHint();
  mOutputRunning.store(mpNative->activate(), std::memory_order_release);
}

bool sSound::isOutputRunning() const {
  return mOutputRunning.load(std::memory_order_acquire) && mpNative->isGraphRunning();
}
