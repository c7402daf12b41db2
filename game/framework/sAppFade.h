#pragma once
// The game's fade system: the screen-wide faders of both displays for the
// whole run. Display S exists in data only: its faders neither move nor draw.
#include <atomic>

#include "engine/framework/cSystem.h"
#include "engine/framework/cUnitRef.h"
#include "game/framework/uFader.h"

class sAppFade : public cSystem {
  KX_DECLARE_DTI(sAppFade)
 public:
  static constexpr u32 STATE_SIZE = 512;
  static constexpr u32 LINE_NOPAUSE_FADE = 6;

  sAppFade();
  ~sAppFade() override;

  static sAppFade* get() { return spInstance.load(std::memory_order_acquire); }

  // Class references to the faders, read only: the faders live for the run.
  void registerProperties(KxPropertyList* list) override;

  // Once, after the other systems exist.
  void setup();
  // Both master faders cover in opaque black over the frames.
  void fadeOutMaster(f32 frames);
  // Every fader back to clear over the frames, the covers starting at level 1.
  void fadeInAll(f32 frames);
  // The same at once; the master faders only when asked.
  void clearAll(bool withMaster = true);
  bool isBusy() const;
  bool isScreenCovered(s32 disp) const;

  // The 512-byte block; the master faders are not in it.
  void saveState(u8* out) const;
  // Checks the whole block first: a bad one changes nothing and answers false.
  bool loadState(const u8* in);
  bool checkState(const u8* in) const;

  cUnitRef<uMasterFader> mpMasterFader[2];
  cUnitRef<uScrnFader> mpScrnFader[2];
  cUnitRef<uColorEffectFader> mpColorEffectFader[2];
  cUnitRef<uBgFader> mpBgFader;
  cUnitRef<uBgFader> mpEvFader;
  cUnitRef<uBokehFader> mpBokehFader;

 private:
  void clear(f32 frames, bool withMaster);
  // The listed members in property order.
  KxObject* getMemberObject(u32 index) const;
  template <u32 I>
  KxObject* getMemberObjectOf() const {
    return getMemberObject(I);
  }

  static std::atomic<sAppFade*> spInstance;
};
