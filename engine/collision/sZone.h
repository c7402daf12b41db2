#pragma once
// The zone system: holds the live zone layouts, updates them once a frame
// after the camera system and hands them the world offset. Game thread only.
#include <atomic>

#include "engine/core/KxArray.h"
#include "engine/framework/cSystem.h"

class cZoneLayout;

class sZone : public cSystem {
  KX_DECLARE_DTI(sZone)
 public:
  sZone();
  ~sZone() override;

  static sZone* get() { return mpInstance.load(std::memory_order_acquire); }

  void registerProperties(KxPropertyList* list) override;  // slot 4
  // Deletes every layout.
  void reset() override;                                    // slot 6
  // Every layout's update, in array order.
  void update() override;                                   // slot 7
  void shiftOrigin(const KxVector3& offset, const KxVector3& origin) override { setWorldOffset(offset, origin); }  // slot 9
  virtual void beginFrame() {}                              // slot 10

  // Hands both to every layout: a zero position adds the displacement to its
  // offset, another replaces it.
  void setWorldOffset(const KxVector3& offset, const KxVector3& position);

  u32 getLayoutNum() const { return mZoneLayoutArray.length(); }
  cZoneLayout* getLayout(u32 index) const;

  KxArray mZoneLayoutArray;  // owns its layouts

  static std::atomic<sZone*> mpInstance;
};
