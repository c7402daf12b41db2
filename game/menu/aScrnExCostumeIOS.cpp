/*
 * Queues the archives the costume chooser needs, builds the chooser over the wallpaper, and walks
 * a fade-in, the choosing and the change back to the extras index. isReady must have succeeded
 * before start, because it sets the unlocks that start passes to the chooser. A missing fade or
 * chooser never holds the states up.
 */
#include "game/menu/aScrnExCostumeIOS.h"

#include "game/character/CharacterId.h"
#include "game/framework/cAppParamBase.h"
#include "game/framework/cAppParamResource.h"
#include "game/framework/sAppArea.h"
#include "game/framework/sAppCamera.h"
#include "game/framework/sAppFade.h"
#include "game/framework/sAppFlag.h"
#include "game/framework/sAppResource.h"
#include "game/framework/sAppSound.h"
#include "game/framework/sAppUnit.h"
#include "game/menu/aScrnExtraIOS.h"
#include "game/menu/uIOSExtraCostumeGUI.h"
#include "game/menu/uIOSExtraWallpaperGUI.h"

KX_DEFINE_DTI(aScrnExCostumeIOS, aAppArea, 0);

namespace {
using G = uIOSExtraCostumeGUI;
}  // namespace

bool aScrnExCostumeIOS::isReady() {
  if (!aAppArea::isReady()) return false;
  // The fields start out false, so without this every costume would be passed on as locked.
  for (bool& unlock : mUnlock) unlock = true;
  sAppResource* resource = sAppResource::get();
  if (!resource || !(resource->getFlag() & sAppResource::FLAG_ARCHIVE)) return true;
  for (const char* archive : ARCHIVES) resource->addArchive(sAppResource::LIST_MODE, archive, false);
  // The costume models: each costume's row names the archive that holds it,
  // loaded before the chooser adds its first character.
  cAppParamHolder<APP_PARAM_ID_CHARACTER> table;
  table.load();
  for (const auto& character : G::COSTUMES)
    for (const G::Costume& costume : character) {
      const s32 row = getAlternateCharacterId(costume.characterId, G::CHARACTER_POSITION);
      // A negative row means there is none. It is tested before the cast, which would turn -1 into
      // 4294967295.
      const APP_PARAM_ID_CHARACTER::PARAM* p = row >= 0 ? table.row(u32(row)) : nullptr;
      if (p && p->archive.length() != 0) resource->addArchive(sAppResource::LIST_CHARACTER, p->archive.c_str(), false);
    }
  return true;
}

void aScrnExCostumeIOS::start() {
  aAppArea::start();
  sAppUnit* units = sAppUnit::get();
  if (units) {
    units->createIOSExtraWallpaperGUI();
    if (uIOSExtraWallpaperGUI* wallpaper = units->getIOSExtraWallpaperGUI().get()) wallpaper->setDrawInScene(true);
  }
  // A fade of zero length covers the screen at once, so the set-up below stays unseen until the
  // first update fades in.
  if (sAppFade* fade = sAppFade::get()) fade->fadeOutMaster(0.0f);
  if (sAppCamera* camera = sAppCamera::get()) camera->resetCamera();
  if (units) {
    auto* gui = new G;
    // Once added, the unit belongs to the unit list and is held here by reference only. If adding
    // fails it is still ours to delete, and mpGUI stays empty, which makes the choosing state
    // leave.
    if (units->addUnit(gui, sAppUnit::LINE_GUI_00, 0)) {
      mpGUI = gui;
      for (u32 i = 0; i < G::CHR_NUM; ++i) {
        // Costumes 0 and 1 follow the character's unlock, while costume 2 stays locked. mUnlock
        // has three entries, so CHR_NUM must not exceed three.
        gui->setUnlock(i, 0, mUnlock[i]);
        gui->setUnlock(i, 1, mUnlock[i]);
        gui->setUnlock(i, 2, false);
      }
    } else {
      delete gui;
    }
  }
  if (sAppFlag* flags = sAppFlag::get()) flags->mExtraNewFlag.on(aScrnExtraIOS::EXTRA_NEW_COSTUME);
  mRno = STATE_FADE_IN;
}

void aScrnExCostumeIOS::update() {
  aAppArea::update();
  switch (mRno) {
    case STATE_FADE_IN:
      if (sAppFade* fade = sAppFade::get()) fade->fadeInAll(FADE_FRAMES);
      if (sAppSound* sound = sAppSound::get()) sound->playStream(0, BGM_NO);
      mRno = STATE_FADING;
      return;
    case STATE_FADING:
      if (const sAppFade* fade = sAppFade::get(); fade && fade->isBusy()) return;
      mRno = STATE_CHOOSE;
      return;
    case STATE_CHOOSE: {
      // A chooser that could not be made leaves at once rather than strand the player.
      const G* gui = mpGUI.get();
      if (gui && !gui->isFinished()) return;
      if (sAppArea* area = sAppArea::get())
        area->requestChangeArea(&aScrnExtraIOS::DTI, CHANGE_PARAM, FADE_FRAMES, FADE_FRAMES);
      // Moving on at once keeps the area change from being requested again on each frame until
      // this area ends.
      mRno = STATE_LEAVE;
      return;
    }
    default:
      return;
  }
}

void aScrnExCostumeIOS::end() {
  // The chooser is ended through kill, not delete, as the unit list has held it since start.
  if (G* gui = mpGUI.get()) gui->kill();
  mpGUI = nullptr;
  if (sAppCamera* camera = sAppCamera::get()) camera->resetCamera();
  aAppArea::end();
}
