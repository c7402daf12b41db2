#pragma once
// The speed-line effect: plays its own effect timeline with a held loop
// (frames 8-10 repeat) until its state is set to 2 from outside, then lets
// the timeline run out and dies. Created by class name, as timelines create
// the units of their unit tracks.
#include "engine/framework/uScheduler.h"
#include "game/framework/uAppUnit.h"

class uLineEffect : public uAppUnit {
  KX_DECLARE_DTI(uLineEffect)
 public:
  enum : u32 { STATE_IDLE = 0, STATE_LOOP = 1, STATE_END = 2 };
  static constexpr const char* TIMELINE_PATH = "effect\\efc005\\efc005";
  static constexpr u32 LOOP_FIRST = 8;
  static constexpr u32 LOOP_LAST = 10;

  uLineEffect() = default;
  void setup() override;
  void move() override;
  void kill() override;

  u32 getState() const { return mRno & 0xff; }
  const uScheduler& getPlayer() const { return mPlayer; }

 private:
  void setState(u32 state) { mRno = (mRno & ~0xffu) | state; }
  uScheduler mPlayer;  // held inside, not a unit of its own
};
