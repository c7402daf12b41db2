#pragma once
// The unit that opens a cross-examination beside its demo, made with two
// script values; it reaches state 9 when it has finished.
// Not yet: its pictures and sounds; it steps one state a frame.
#include "game/framework/uAppUnit.h"

class uExamStart : public uAppUnit {
  KX_DECLARE_DTI(uExamStart)
 public:
  static constexpr s32 STATE_END = 9;

  uExamStart() = default;
  uExamStart(s32 a, s32 b) : mValue{a, b} {}

  void move() override;
  bool isEnd() const { return mState >= STATE_END; }

  s32 mValue[2] = {};
  s32 mState = 0;
};
