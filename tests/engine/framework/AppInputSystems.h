#pragma once
// The game's input systems on the headless view: gesture, mouse, touch and a
// pad fed through its raw bits word, updated after the frame start in the
// main system's order.
#include "engine/framework/sAppGesture.h"
#include "engine/framework/sAppPad.h"
#include "engine/framework/sAppTouch.h"
#include "engine/framework/sMouse.h"

struct AppInputSystems {
  void create() {
    gesture = new sAppGesture;
    mouse = new sMouse;
    touch = new sAppTouch;
    pad = new sAppPad;
    pad->setup();
    pad->getPad().Kind = 3;  // fed through the raw bits word
  }
  void destroy() {
    delete pad;
    delete touch;
    delete mouse;
    delete gesture;
    pad = nullptr;
    touch = nullptr;
    mouse = nullptr;
    gesture = nullptr;
  }
  void update(u32 padBits) {
    pad->getPad().mRawBits = padBits;
    pad->update();
    gesture->update();
    mouse->update();
    touch->update();
  }

  sAppGesture* gesture = nullptr;
  sMouse* mouse = nullptr;
  sAppTouch* touch = nullptr;
  sAppPad* pad = nullptr;
};
