/*
 * Sets up the illustration layout: one instance gets its own draw pass, the picture instance its
 * sequence, and the fixed texture goes into entry 19. After that, each frame runs only the base
 * class and an idle routine.
 */
#include "game/investigation/uPuzzleBoxCutGUI.h"

#include "engine/core/sResource.h"
#include "engine/gui/cGUIInstAnimation.h"
#include "engine/render/rTexture.h"

KX_DEFINE_DTI(uPuzzleBoxCutGUI, uAppGUI, 0);
KX_DEFINE_ROUTINE_CTRL(uPuzzleBoxCutGUI);

void uPuzzleBoxCutGUI::setup() {
  uAppGUI::setup();
  if (auto* pass = findLayoutInstance<cGUIInstNull>(INST_PASS)) pass->setDrawPass(2);
  if (auto* picture = findLayoutInstance<cGUIInstAnimation>(INST_PICTURE)) picture->setSequenceId(SEQ_PICTURE);
  sResource* manager = sResource::get();
  rGUI* layout = getResource();
  if (manager && layout) {
    rTexture* texture = kxCast<rTexture>(manager->requestResource(&rTexture::DTI, TEXTURE_PATH, sResource::REQUEST_NOW));
    if (texture) {
      changeTexture(layout, TEXTURE_ENTRY, texture);
      manager->releaseResource(texture);  // the layout holds its own reference
    } else {
      // A missing picture is only logged: setup still goes on to set the scale, the position and
      // the idle routine.
      nativeDebugPrintf(KX_DEBUG_ERROR, "uPuzzleBoxCutGUI: no picture %s\n", TEXTURE_PATH);
    }
  }
  mScale = KxVector3(1.0f, 1.0f, 1.0f);
  mPos = KxVector3(0.0f, 0.0f, 0.0f);
  mRoutine.set(this, &uPuzzleBoxCutGUI::routineIdle, 0);
}

void uPuzzleBoxCutGUI::move() {
  uAppGUI::move();
  mRoutine.run(this);
}
