#pragma once
// The scene's demo controller: it plays the scene demo timelines by demo
// number.
// Not yet: the demos; a request plays nothing and no demo is ever playing.
#include "game/framework/uAppUnit.h"

class uSceneDemoCtrl : public uAppUnit {
  KX_DECLARE_DTI(uSceneDemoCtrl)
 public:
  uSceneDemoCtrl() = default;

  void playDemo(s32 demoNo, bool removeAtEnd) {
    (void)demoNo;
    (void)removeAtEnd;
  }
  bool isDemoPlaying() const { return false; }
  void stopDemo() {}
};
