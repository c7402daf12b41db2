/*
 * Starts a grid area in viewport 0 on a grey background, and a GUI variant that builds on the same
 * start but ends up in viewport 2. end() resets the camera and sets the clear colour to black.
 */
#include "game/framework/aGrid.h"

#include "game/framework/sAppCamera.h"
#include "game/framework/sAppFade.h"

KX_DEFINE_DTI(aGrid, aAppArea, 0);
KX_DEFINE_DTI(aGridGUI, aGrid, 0);

void aGrid::start() {
  aAppArea::start();
  if (sAppCamera* camera = sAppCamera::get()) {
    camera->resetCamera();
    camera->setCamera(nullptr);
    camera->setViewportEnable(0, true);
    camera->setViewportEnable(1, false);
    camera->setViewportEnable(2, false);
  }
  if (sAppFade* fade = sAppFade::get()) fade->clearAll();
  // Each colour byte is 0x40, or 64 of 255.
  if (sAppCamera* camera = sAppCamera::get()) camera->setClearColor(0xff404040u);
}

void aGrid::end() {
  aAppArea::end();
  if (sAppCamera* camera = sAppCamera::get()) {
    camera->resetCamera();
    camera->setClearColor(0xff000000u);
  }
}

void aGridGUI::start() {
  aGrid::start();
  if (sAppCamera* camera = sAppCamera::get()) {
    // Has to follow the base start, which turns viewport 0 on and 2 off.
    camera->setViewportEnable(0, false);
    camera->setViewportEnable(1, false);
    camera->setViewportEnable(2, true);
  }
}
