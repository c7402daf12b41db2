#pragma once
// The network library's singleton: owns the native layer and the achievement
// back end, starts the optional library layers its setup record names,
// initialises the peer-to-peer bridge when asked, and advances the library
// clock once a frame.
#include <atomic>

#include "engine/network/KxNetObject.h"

class KxNetAchievement;
class KxNetNativeLayer;

class KxNetCore : public KxNetObject {
 public:
  // Read only during construction.
  struct Setup {
    u8 enableA = 0;
    u8 enableB = 0;
    u8 enablePeerToPeer = 0;
    u8 optionA = 0;
    const char* name1 = nullptr;
    const char* name2 = nullptr;
  };

  explicit KxNetCore(const Setup* setup = nullptr);
  ~KxNetCore() override;
  void registerProperties(KxPropertyList* list) override;

  static KxNetCore* get() { return spInstance.load(std::memory_order_acquire); }

  // Once a frame: the clock, the achievement jobs, the native layer.
  void update();

  KxNetNativeLayer* getNativeLayer() const { return mpNativeLayer; }
  KxNetAchievement* getAchievement() const;
  bool isEnabledA() const { return mEnableA != 0; }
  bool isEnabledB() const { return mEnableB != 0; }
  bool isEnabledPeerToPeer() const { return mEnablePeerToPeer != 0; }

 private:
  friend class KxNetAchievement;
  // The back end's destruction lets go of it here.
  void releaseAchievement(KxNetAchievement* achievement);

  u8 mEnableA = 0;
  u8 mEnableB = 0;
  u8 mEnablePeerToPeer = 0;
  KxNetNativeLayer* mpNativeLayer = nullptr;
  std::atomic<KxNetAchievement*> mpAchievement{nullptr};

  static std::atomic<KxNetCore*> spInstance;
};
