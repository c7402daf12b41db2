#pragma once
// The game's effect system: the engine's effect services plus the screen
// quakes and flashes of both displays, and the quake offsets of this frame
// that the cameras and GUIs add to what they show.
#include "engine/core/KxMath.h"
#include "engine/effect/sEffect.h"
#include "engine/framework/cUnitRef.h"
#include "game/character/uQuakeEffect.h"
#include "game/framework/uFlashEffect.h"

class sAppEffect : public sEffect {
  KX_DECLARE_DTI(sAppEffect)
 public:
  static constexpr u32 QUAKE_STATE_SIZE = 48;

  sAppEffect() = default;

  static sAppEffect* get() { return kxCast<sAppEffect>(sEffect::get()); }

  // The quake and flash units as read-only arrays of two, then the engine's.
  void registerProperties(KxPropertyList* list) override;
  KxObject* getQuakeObject(u32 i) const { return i < 2 ? mpQuakeEffect[i].get() : nullptr; }
  KxObject* getFlashObject(u32 i) const { return i < 2 ? mpFlashEffect[i].get() : nullptr; }
  u32 getUnitPairCount() const { return 2; }

  // Stops both quakes; running flashes go on.
  void reset() override;

  // The game's own lines for the effects it starts.
  u32 getEmitterMoveLine() override { return 24; }              // slot 11
  u32 getEventEmitterMoveLine() override { return 26; }         // slot 12
  u32 getTimelineEffectMoveLine() override { return 23; }       // slot 13
  u32 getEventTimelineEffectMoveLine() override { return 25; }  // slot 14

  // Once the unit system exists: two quakes, then two flashes.
  void createEffectUnits();
  void killEffectUnits();
  // Each frame before the unit passes, unless the game is paused.
  void clearCameraQuakeOffsets();
  // The main system's names for the three steps above.
  void setup() { createEffectUnits(); }
  void resetOffsets() { clearCameraQuakeOffsets(); }
  void preDelete() { killEffectUnits(); }

  // Two 48-byte blocks; loading refuses both unless both are good.
  void saveQuake(u8* out) const;
  bool loadQuake(const u8* in);
  static bool checkQuake(const u8* in);

  // Weak: a reset of the unit system deletes units without killing them.
  cUnitRef<uQuakeEffect> mpQuakeEffect[2];
  cUnitRef<uFlashEffect> mpFlashEffect[2];
  KxVector3 mCameraQuakeOffset[2];
  KxVector3 mRawQuakeOffset[2];
};
