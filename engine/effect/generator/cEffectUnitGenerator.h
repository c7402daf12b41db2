#pragma once
// The generator of a unit in unit-generator mode: it emits like a particle
// generator, but each "particle" is a child effect unit in the next move
// line that plays the same list with ordinary generators and rides a
// carrier particle of its own, which this generator initialises and moves
// by the list's unit move type. It holds no particles itself; no more
// children live at once than its emitter block's capacity.
#include <mutex>

#include "engine/effect/generator/cParticleGenerator.h"

class cEffectUnitGenerator : public cParticleGenerator {
  KX_DECLARE_DTI(cEffectUnitGenerator)
 public:
  // The carrier particle's head; its motion record follows.
  static constexpr u32 CARRIER_HEAD_SIZE = 128;
  static constexpr u32 TYPE = 27, LIFE_MODE = 9;
  // The spawn's pre-roll frames a child takes as its loop frame.
  static constexpr u32 PREROLL_MAX = 600;

  bool setup(uEffect* unit, u32 entry, u32 serial) override;  // 6
  bool setParticleBuffer(void*) override { return true; }     // 7
  void finish(bool immediate) override;                       // 11
  u32 getParticleCapacity() const override { return 0; }      // 13
  bool emit() override;                                       // 18
  void update() override {}                                   // 19
  void hook() override {}                                     // 20
  void draw(cDraw*, u32, void*) override {}                   // 21

  // The bytes of a child's carrier for a unit move type.
  static u32 getCarrierSize(u32 moveType) { return CARRIER_HEAD_SIZE + getMotionRecordSize(moveType); }
  // A child's carrier of `bytes` (its motion record right after the head)
  // born as a new particle; false when its birth failed or the generator's
  // motion record does not fit behind the head.
  bool startCarrier(cParticle* carrier, u32 bytes, cParticleEmitInfo* info);
  // One frame of a carrier by the unit move type's law; false when it ended.
  // A carrier without room for the record (or a mode without one) is not moved.
  bool stepCarrier(cParticle* carrier, u32 bytes);
  // The most children that live at once.
  u32 getChildCapacity() const { return u32(mCountWord & 0xffff); }

 private:
  bool carrierFits(u32 bytes) const;
  void placeChild(uEffect* child) const;

  // Children start their carriers from parallel job slices, and a birth
  // borrows this generator's buffer and random counter for its while.
  std::mutex mCarrierLock;
};
