/*
 * Drives the loading of a layout as a small state machine and keeps the characters, their archive
 * bits and the demo units by reference. setLayoutNo empties the stage and requests a load;
 * updateLoadState, run from the second pass, steps through icon, archive and build states and ends
 * in createLayout. The third pass then fits character parts and stage positions to the system
 * flags and the camera's cut. A character id is mapped to a table row before its model or archive
 * path is read. References are tested before use, since a unit may be gone.
 */
#include "game/character/uScene.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/core/KxDebugReport.h"
#include "engine/core/KxPropertyList.h"
#include "engine/core/sResource.h"
#include "engine/framework/rScheduler.h"
#include "game/character/CharacterId.h"
#include "game/character/uOrnament.h"
#include "game/character/uSce00OpDemoCtrl.h"
#include "game/character/uSceneDemoCtrl.h"
#include "game/court/uSubPanelCtrlGUI.h"
#include "game/framework/sAppCamera.h"
#include "game/framework/sAppFlag.h"
#include "game/framework/sAppResource.h"
#include "game/framework/sAppSound.h"
#include "game/framework/sAppUnit.h"
#include "game/framework/uAppMotionCamera.h"
#include "game/investigation/uInvestigationGUI.h"
#include "game/menu/uLoadingIconGUI.h"
#include "game/script/sScenario.h"
#include "game/special/uInsightBgSdl.h"

KX_DEFINE_DTI(uScene, uAppUnit, 0);

namespace {

// Cuts of a type-0 layout whose characters stand at the alternate positions.
constexpr s32 kAltPositionCuts[] = {0, 4, 5, 8, 17, 18, 19, 20, 25, 26, 35, 43};
// The stage positions and their alternates.
constexpr s32 kPosition13 = 13, kPosition14 = 14, kAlt13 = 30, kAlt14 = 31;
constexpr u32 kPlaceCameraRelative = 0x1;
constexpr s32 kSeKindBase = 31;

// Both ends belong to the range: 40 and 46 are camera relative, 39 and 47 are not.
bool isCameraRelative(s32 position) { return position >= 40 && position <= 46; }

// Null without a camera system and also when the current camera is of another class, so callers
// have to test the result.
uAppMotionCamera* currentMotionCamera() {
  const sAppCamera* cameras = sAppCamera::get();
  return cameras ? kxCast<uAppMotionCamera>(cameras->getCurrentCamera()) : nullptr;
}

// The bit for a layout number in the scenario's visited-place set.
void markVisited(s32 layoutNo) {
  sScenario* scenario = sScenario::get();
  if (!scenario || scenario->mSceMode != 1) return;
  if (layoutNo < 0 || layoutNo >= 64) return;
  // Two words of 32 bits cover layouts 0 to 63: layout 37 sets bit 5 of word 1.
  scenario->mMoveBit[layoutNo / 32] |= 1u << (layoutNo % 32);
}

// True also proves that the resource system exists, which is why callers use sAppResource::get()
// after it without a test of their own.
bool archivesEnabled() {
  const sAppResource* resources = sAppResource::get();
  return resources && (resources->getFlag() & sAppResource::FLAG_ARCHIVE);
}

}  // namespace

uScene::~uScene() { mCharacterTable.release(); }

void uScene::registerProperties(KxPropertyList* list) {
  // The setters of both references are empty: the property list can read the layout and its
  // scheduler but cannot replace them.
  list->addAccessor<KX_PROP_CLASSREF>("mpLayoutScheduler", this, &uScene::getLayoutSchedulerProp,
                                      &uScene::setLayoutSchedulerProp);
  list->addAccessor<KX_PROP_CLASSREF>("mpLayout", this, &uScene::getLayoutProp, &uScene::setLayoutProp);
  list->addField<KX_PROP_S32>("mOverwriteLayout", this, &mOverwriteLayout);
  list->addField<KX_PROP_F32>("mRotationFrame", this, &mRotationFrame);
  list->addField<KX_PROP_BOOL>("mLODEnable", this, &mLODEnable);
  uAppUnit::registerProperties(list);
}

void uScene::setup() {
  if (sAppUnit* hub = sAppUnit::get())
    mpDemoCtrl = hub->createUnit(&uSceneDemoCtrl::DTI, sAppUnit::LINE_LAYOUT, sAppUnit::MASK_PAUSE);
  mColorRate = 1.0f;
  mColorUpdate = false;
  // Row lookups for models and archives go through this table; the destructor releases it.
  mCharacterTable.load();
}

// ---- per frame

void uScene::move() {
  const uAppMotionCamera* camera = currentMotionCamera();
  if (!camera || camera->mSpecialMode != uAppMotionCamera::SPECIAL_MODE_PLAYER || camera->mCut == 7) return;
  const sScenario* scenario = sScenario::get();
  const s32 player = scenario ? scenario->mPlayer : 0;
  // The player's character is put back on its own stage position in each frame of the player
  // camera mode, except at cut 7. Player 2 stands for character 4, player 1 for character 2 and
  // other values for character 1.
  if (uCharacter* character = getCharacter(player == 2 ? 4 : player == 1 ? 2 : 1, 0))
    character->setPosition(character->mStagePos);
}

void uScene::updateLoadState() {
  // One step per call: after a request, call 1 asks for the icon, calls 2 and 3 only count, call 4
  // queues the archive, call 5 is the first that can find the archives loaded, and call 6 is the
  // earliest that builds the layout.
  sAppUnit* hub = sAppUnit::get();
  switch (getLoadState()) {
    case LOAD_NEW:
      setLoadState(LOAD_IDLE, 0);
      break;
    case LOAD_REQUESTED:
      switch (getLoadStep()) {
        case 0:
          if (hub && hub->isExistLoadingIconGUI())
            if (uLoadingIconGUI* icon = hub->getLoadingIconGUI().get()) icon->requestShow(false);
          setLoadState(LOAD_REQUESTED, 1);
          break;
        case 1:
        case 2:
          setLoadState(LOAD_REQUESTED, u8(getLoadStep() + 1));
          break;
        default:
          if (sAppResource* resources = sAppResource::get(); resources && mLayoutNo >= 0)
            resources->addBgArchive(u32(mLayoutNo), true);
          setLoadState(LOAD_BUILDING, 0);
          break;
      }
      break;
    case LOAD_BUILDING:
      if (getLoadStep() == 0) {
        const sAppResource* resources = sAppResource::get();
        // The wait covers all archives, not just the background's, so character archives queued
        // meanwhile hold the layout back as well. Without a resource system there is nothing to
        // wait for.
        if (resources && !resources->isLoadedAllArchive()) break;
        if (hub && hub->isExistLoadingIconGUI())
          if (uLoadingIconGUI* icon = hub->getLoadingIconGUI().get()) icon->requestHide(uLoadingIconGUI::HIDE_LATER);
        setLoadState(LOAD_BUILDING, 1);
      } else {
        // The state goes idle even when no layout could be built; otherwise a caller waiting on
        // isLoadEnd would wait forever.
        createLayout();
        setLoadState(LOAD_IDLE, 0);
      }
      break;
    default:
      break;
  }
  // Outside the state switch, so the colour is refreshed in each call while mColorUpdate is set,
  // whether or not a load is running.
  if (mColorUpdate) updateLayoutColor();
}

bool uScene::isLoadEnd() const {
  // A scene that has had no request yet counts as ended too. An ended load does not promise a
  // layout, so getLayout still needs a null test.
  const u8 state = getLoadState();
  return state != LOAD_REQUESTED && state != LOAD_BUILDING;
}

// ---- layouts

void uScene::createLayout() {
  // The layout number picks a table row, the row's path a timeline, and the timeline, run by a new
  // scheduler unit, makes the layout unit that is looked up by name below.
  cAppParamHolder<APP_PARAM_ID_BG> table;
  table.load();
  const APP_PARAM_ID_BG::PARAM* row = mLayoutNo >= 0 ? table.row(u32(mLayoutNo)) : nullptr;
  const char* path = row ? row->path.c_str() : "";
  sResource* manager = sResource::get();
  rScheduler* timeline =
      row && manager ? kxCast<rScheduler>(manager->requestResource(&rScheduler::DTI, path, 1)) : nullptr;
  // A layout the data cannot build leaves the scene without one: the load
  // still ends.
  if (!timeline) {
    nativeDebugPrintf(KX_DEBUG_ERROR, "レイアウトスケジューラ[%s]のロードに失敗しました。\n", path);
    return;
  }
  sAppUnit* hub = sAppUnit::get();
  auto* scheduler = hub ? kxCast<uScheduler>(hub->createUnit(&uScheduler::DTI, sAppUnit::LINE_SCHEDULER,
                                                             sAppUnit::MASK_PAUSE | sAppUnit::MASK_BG))
                        : nullptr;
  if (!scheduler) {
    nativeDebugPrintf(KX_DEBUG_ERROR, "レイアウトスケジューラ[%s]のユニットの生成かライン接続に失敗しました。\n", path);
    // What requestResource gave has to be released on this early exit too; the normal path does it
    // after the layout lookup.
    timeline->release();
    return;
  }
  // Stored before the layout is looked up, so that killLayout can still find the scheduler when
  // the lookup fails.
  mpLayoutScheduler = scheduler;
  scheduler->setScheduler(timeline);
  // Twice now, so that the timeline's units exist before the next frame.
  scheduler->move();
  scheduler->move();
  const u32 entry = scheduler->findUnitIndex(&uAppLayout::DTI, "Layout");
  auto* layout = entry != uScheduler::NONE ? kxCast<uAppLayout>(scheduler->getUnit(entry)) : nullptr;
  timeline->release();
  if (!layout) {
    nativeDebugPrintf(KX_DEBUG_ERROR, "レイアウトスケジューラ[%s]にLayoutユニットが存在しませんでした。\n", path);
    killLayout();
    return;
  }
  mpLayout = layout;
  layout->resetCamera();
  layout->startCamera(0, 2);
  // hub needs no test here: without it there would be no scheduler and the method would have
  // returned above.
  if (!hub->isExistSubPanelCtrlGUI()) return;
  const uSubPanelCtrlGUI* panel = hub->getSubPanelCtrlGUI().get();
  uInvestigationGUI* investigation = panel ? panel->getInvestigationGUI() : nullptr;
  if (!investigation) return;
  // Other layout types leave the type the investigation screen already has.
  if (layout->mType == 1 || layout->mType == 2) investigation->mLayoutType = layout->mType;
  if (investigation->mMode != uInvestigationGUI::MODE_NO_COLLISION) investigation->setCollision(layout->getCollision());
}

void uScene::killLayout() {
  // The two are killed separately because a layout given through setLayout has no scheduler behind
  // it.
  if (uScheduler* scheduler = mpLayoutScheduler.get()) scheduler->kill();
  if (uAppLayout* layout = mpLayout.get()) layout->kill();
  mpLayoutScheduler = nullptr;
  mpLayout = nullptr;
}

void uScene::setLayoutNo(s32 layoutNo, bool unloadAllCharacter) {
  // Layout numbers come from scripts and save records.
  if (layoutNo != LAYOUT_NONE) {
    cAppParamHolder<APP_PARAM_ID_BG> table;
    table.load();
    // The number is tested before anything is torn down, so a refused one leaves the present stage
    // standing. LAYOUT_NONE skips the table test.
    if (layoutNo < 0 || u32(layoutNo) >= table.rowCount()) return;
  }
  unloadLayoutCharacterArchive();
  // The slots keep their references here; addCharacter treats a slot whose character is dead as
  // free.
  for (cUnitRef<uCharacter>& slot : mpCharacter)
    if (uCharacter* character = slot.get()) character->kill();
  killLayout();
  if (sAppResource* resources = sAppResource::get()) resources->clearArchiveList(sAppResource::LIST_BG);
  if (unloadAllCharacter) unloadAllCharacterArchive();
  mLayoutNo = layoutNo;
  // Restarts the state machine at step 0, even if an earlier load was still under way.
  setLoadState(LOAD_REQUESTED, 0);
  // Has to come after the background list is cleared and after the unload of all characters, which
  // would both drop this archive again, and after mLayoutNo is set, which picks the row.
  if (layoutNo == 0 || layoutNo == 4) loadLayoutCharacterArchive();
  markVisited(layoutNo);
}

void uScene::unloadLayoutCharacterArchive() {
  sAppResource* resources = sAppResource::get();
  // Both rows are tried, since the choice between them depended on the earlier layout number. A
  // row whose archive is not loaded is passed over.
  for (s32 row : {LAYOUT_CHARACTER_ROW, LAYOUT_CHARACTER_LISTED_ROW}) {
    const APP_PARAM_ID_CHARACTER::PARAM* p = characterRow(row);
    if (!resources || !p || !resources->isLoadedArchive(p->archive.c_str())) continue;
    resources->removeArchive(p->archive.c_str());
    setArchiveBit(row, false);
  }
}

void uScene::loadLayoutCharacterArchive() {
  const s32 row = sScenario::isListedBgNo(mLayoutNo) ? LAYOUT_CHARACTER_LISTED_ROW : LAYOUT_CHARACTER_ROW;
  const APP_PARAM_ID_CHARACTER::PARAM* p = characterRow(row);
  sAppResource* resources = sAppResource::get();
  if (!p || !resources) return;
  // It goes into the background list, not the character list, so clearing the background list for
  // the next layout takes it along.
  resources->addArchive(sAppResource::LIST_BG, p->archive.c_str(), false);
  setArchiveBit(row, true);
}

void uScene::setColorRate(f32 rate) {
  // NaN fails the comparison with 0 and needs its own test. Rates above 1 are kept: 1.5 is stored
  // as 1.5 and only the ornament's alpha is limited to 1.
  mColorRate = rate < 0.0f || std::isnan(rate) ? 0.0f : rate;
  updateLayoutColor();
}

void uScene::updateLayoutColor() {
  const uAppLayout* layout = getLayout();
  if (!layout) return;
  // Only three layouts have an ornament that follows the rate: number 14 in layout 0, and number 0
  // in layouts 3 and 7. For the others this does nothing.
  uOrnament* ornament = nullptr;
  if (mLayoutNo == 0)
    ornament = layout->getOrnament(14);
  else if (mLayoutNo == 3 || mLayoutNo == 7)
    ornament = layout->getOrnament(0);
  if (!ornament) return;
  ornament->Alpha = std::clamp(mColorRate, 0.0f, 1.0f);
  ornament->setMaterialColor(ornament->BaseColor);
}

bool uScene::isAltPositionCutNo(s64 cut) {
  return std::find(std::begin(kAltPositionCuts), std::end(kAltPositionCuts), cut) != std::end(kAltPositionCuts);
}

bool uScene::isAltPositionCut() const {
  const uAppLayout* layout = getLayout();
  // False without a layout, so the third pass then moves characters back to the normal positions.
  return layout && layout->mType == 0 && isAltPositionCutNo(layout->getCameraCut());
}

// ---- the third pass

void uScene::updateStagePosition() {
  auto parts = [this](s32 id, u32 bit, bool on) {
    // The qualified name calls the base model's version directly, past any override in uCharacter.
    // An absent character is passed over.
    if (uCharacter* c = getCharacter(id, 0)) c->uBaseModel::setPartsDisp(on, bit);
  };
  parts(1, 6, !sAppFlag::isSystemFlag(80));
  const uAppLayout* layout = getLayout();
  if (const uAppMotionCamera* camera = currentMotionCamera(); camera && layout && layout->mType == 0) {
    // Cuts 45 and 7 hide the part even in player mode. In other modes and cuts the part keeps the
    // state it last had.
    if (camera->mCut == 45 || camera->mCut == 7)
      parts(1, 14, false);
    else if (camera->mSpecialMode == uAppMotionCamera::SPECIAL_MODE_PLAYER)
      parts(1, 14, true);
  }
  parts(4, 12, !sAppFlag::isSystemFlag(79));
  // Flags 79 and 80 switch their parts both ways, but 83 and 84 act only while raised: lowering
  // them puts nothing back here.
  if (sAppFlag::isSystemFlag(83)) {
    for (u32 bit : {6u, 7u, 8u}) parts(7, bit, true);
    parts(7, 9, false);
  }
  if (sAppFlag::isSystemFlag(84)) {
    parts(10, 4, true);
    parts(10, 2, false);
    parts(10, 3, false);
  }
  // Moves the first living character in slot order that stands at the position, so at most one per
  // call.
  auto moveFirst = [this](s32 from, s32 to) {
    if (uCharacter* c = getCharacterByPosition(from)) c->setPositionNo(to, true);
  };
  // Tested in each third pass: on a listed cut 13 becomes 30 and 14 becomes 31, and the first pass
  // on another cut turns them back.
  if (isAltPositionCut()) {
    moveFirst(kPosition13, kAlt13);
    moveFirst(kPosition14, kAlt14);
  } else {
    moveFirst(kAlt13, kPosition13);
    moveFirst(kAlt14, kPosition14);
  }
}

// ---- characters

uCharacter* uScene::getCharacter(s32 id, u32 instance) const {
  for (const cUnitRef<uCharacter>& slot : mpCharacter) {
    uCharacter* character = slot.get();
    // Id and instance must both match, so several characters of one id can stand at once. Dead
    // ones still held by a slot are skipped.
    if (character && character->isAlive() && character->mId == id && character->mInstanceNo == s32(instance))
      return character;
  }
  return nullptr;
}

uCharacter* uScene::getCharacterBySlot(s32 slot) const {
  // There is no isAlive test here, unlike in the lookups by id and position; a caller that needs a
  // living character has to test it.
  return slot >= 0 && slot < s32(CHARACTER_SLOT_NUM) ? mpCharacter[slot].get() : nullptr;
}

uCharacter* uScene::getCharacterByPosition(s32 position) const {
  for (const cUnitRef<uCharacter>& slot : mpCharacter)
    if (uCharacter* character = slot.get(); character && character->isAlive() && character->mStagePos == position)
      return character;
  return nullptr;
}

s32 uScene::getCharacterPosition(s32 id, u32 instance) const {
  const uCharacter* character = getCharacter(id, instance);
  return character ? character->mStagePos : -1;
}

bool uScene::setCharacterSlot(u32 slot, uCharacter* character) {
  if (slot >= CHARACTER_SLOT_NUM) return false;
  // Only the reference changes: a character already in the slot is not killed, but lookups no
  // longer find it.
  mpCharacter[slot] = character;
  return true;
}

s32 uScene::mapCharacterRow(s32 id, s32 position) { return getCostumeCharacterId(getAlternateCharacterId(id, position)); }

const APP_PARAM_ID_CHARACTER::PARAM* uScene::characterRow(s32 row) const {
  // Null for a row outside the table, which lets callers pass ids straight from scripts as long as
  // they test the result.
  return row >= 0 && row < s32(CHARACTER_ROW_NUM) ? mCharacterTable.row(u32(row)) : nullptr;
}

uCharacter* uScene::addCharacter(s32 id, s32 position, s32 action, u32 instance, f32 fadeTime) {
  // A character already standing is returned as it is: the position, action and fade time of this
  // call are not applied.
  if (uCharacter* standing = getCharacter(id, instance)) return standing;
  const s32 row = mapCharacterRow(id, position);
  const APP_PARAM_ID_CHARACTER::PARAM* p = characterRow(row);
  sAppUnit* hub = sAppUnit::get();
  if (!p || !hub) return nullptr;
  // A slot is free when it is empty or its character is dead, so references left behind by earlier
  // kills are used again.
  u32 slot = 0;
  while (slot < CHARACTER_SLOT_NUM && mpCharacter[slot] && mpCharacter[slot]->isAlive()) ++slot;
  // Ids come from scripts and save records; a 17th character is refused.
  if (slot == CHARACTER_SLOT_NUM) {
    nativeDebugPrintf(KX_DEBUG_ERROR, "uScene::addCharacter() no free slot for id=%d\n", id);
    return nullptr;
  }
  char path[512];
  std::snprintf(path, sizeof path, "%s\\%s", p->folderPath.c_str(), p->fileName.c_str());
  auto* character = kxCast<uCharacter>(hub->addCharacter(id, row, path));
  if (!character) return nullptr;
  mpCharacter[slot] = character;
  character->mpScene = this;
  // Position 42 sets the flag and gives draw view 2; position 5 clears it and gives view 1.
  if (isCameraRelative(position))
    character->mPlaceFlags |= kPlaceCameraRelative;
  else
    character->mPlaceFlags &= ~kPlaceCameraRelative;
  character->setDrawView((character->mPlaceFlags & kPlaceCameraRelative) ? 2 : 1);
  character->mInstanceNo = s32(instance);
  character->setSePlayFlag(true);
  // A turned camera comes back while the new character fades in.
  if (uAppMotionCamera* camera = currentMotionCamera();
      camera && camera->getBeFlag() == cUnit::STATE_ACTIVE && camera->getTrans() && camera->isShown() &&
      (std::fabs(camera->mRotate.x) > camera->mLowerToResetX || std::fabs(camera->mRotate.y) > camera->mLowerToResetY)) {
    const sScenario* scenario = sScenario::get();
    // One frame count serves the fade's delay and the camera's turn, which keeps the two in step:
    // 1 frame during a restore, otherwise mRotationFrame, 10 by default.
    const f32 frames = scenario && scenario->mIsRestore ? 1.0f : mRotationFrame;
    character->mAlphaFadeCtrl.mDelay = frames;
    camera->setRotateTarget(0.0f, 0.0f, frames);
  }
  character->setAlphaFadeIn(fadeTime);
  if (position >= 0) setCharacterPositionNo(id, position, false, 0);
  character->requestAction(action);
  return character;
}

bool uScene::deleteCharacter(s32 id, u32 instance, bool freeSlot, f32 time) {
  for (cUnitRef<uCharacter>& slot : mpCharacter) {
    uCharacter* character = slot.get();
    if (!character || !character->isAlive() || character->mId != id || character->mInstanceNo != s32(instance))
      continue;
    // A refused fade answers false, the same as a missing character, and leaves the slot as it
    // was.
    if (!character->fadeOutDelete(time)) return false;
    // The reference goes at once, not when the fade ends: the slot can be filled again, but
    // lookups and the scene's own kill no longer reach this character.
    if (freeSlot) slot = nullptr;
    return true;
  }
  return false;
}

void uScene::deleteAllCharacter(f32 time) {
  // The slots stay taken until the characters are dead.
  for (cUnitRef<uCharacter>& slot : mpCharacter)
    if (uCharacter* character = slot.get(); character && character->isAlive()) character->fadeOutDelete(time);
}

void uScene::setCharacterPositionNo(s32 id, s32 position, bool quiet, u32 instance) {
  // The loop does not stop at the first match, so characters sharing id and instance are all
  // moved.
  for (cUnitRef<uCharacter>& slot : mpCharacter) {
    uCharacter* character = slot.get();
    if (!character || !character->isAlive() || character->mId != id || character->mInstanceNo != s32(instance))
      continue;
    if (quiet)
      character->setPositionNo(position, true);
    else
      character->setPosition(position);
  }
}

void uScene::setSePlayFlagAll(bool on) {
  for (cUnitRef<uCharacter>& slot : mpCharacter)
    if (uCharacter* character = slot.get()) character->setSePlayFlag(on);
}

// ---- character archives

void uScene::setArchiveBit(s32 row, bool on) {
  // Rows outside the table are ignored, so computed variant ids can be passed unchecked. Five
  // words give 160 bits for 157 rows: row 84 is bit 20 of word 2.
  if (row < 0 || row >= s32(CHARACTER_ROW_NUM)) return;
  if (on)
    mCharacterArchive[row / 32] |= 1u << (row % 32);
  else
    mCharacterArchive[row / 32] &= ~(1u << (row % 32));
}

bool uScene::isCharacterArchiveRequested(s32 row) const {
  // The shift binds tighter than the mask, so this takes the lowest bit of the shifted word. It
  // tells that the row was requested, not that its archive is loaded.
  return row >= 0 && row < s32(CHARACTER_ROW_NUM) && (mCharacterArchive[row / 32] >> (row % 32) & 1);
}

void uScene::requestCharacterArchive(s32 row) {
  // Set before the other tests, so the request is recorded even when archives are switched off.
  setArchiveBit(row, true);
  const APP_PARAM_ID_CHARACTER::PARAM* p = characterRow(row);
  if (p && archivesEnabled()) sAppResource::get()->addArchive(sAppResource::LIST_CHARACTER, p->archive.c_str(), true);
}

void uScene::unloadCharacterArchive(s32 row) {
  setArchiveBit(row, false);
  const APP_PARAM_ID_CHARACTER::PARAM* p = characterRow(row);
  if (!p || !archivesEnabled()) return;
  // Archive paths have to fit into 63 characters and the terminator.
  char path[ARCHIVE_PATH_SIZE];
  std::snprintf(path, sizeof path, "%s", p->archive.c_str());
  sAppResource::get()->removeArchive(path);
}

void uScene::unloadCharacterArchiveFamily(s32 id) {
  unloadCharacterArchive(id);
  // An id equal to its own pair has no alternate form. With three variants and their pairs, up to
  // eight rows are tried, so the caller need not know which form was requested.
  if (const s32 pair = getSwappedCharacterId(id); pair != id) unloadCharacterArchive(pair);
  for (s32 variant = 0; variant <= 2; ++variant) {
    const s32 v = getCostumeVariantId(id, variant);
    unloadCharacterArchive(v);
    if (const s32 pair = getSwappedCharacterId(v); pair != v) unloadCharacterArchive(pair);
  }
}

void uScene::unloadCharacter(s32 id) {
  releaseCharacterSe(id);
  unloadCharacterArchiveFamily(id);
}

void uScene::loadCharacterArchive(s32 id, s32 position) {
  releaseCharacterSe(id);
  unloadCharacterArchiveFamily(id);
  // The old family goes first, so that of all its forms only the one mapped for this position
  // stays requested. The SE kind was released above and is not loaded again here; that takes a
  // call of loadCharacterSe.
  requestCharacterArchive(mapCharacterRow(id, position));
}

bool uScene::isCharacterLoadEnd(s32 id, s32 position) const {
  // With archives switched off there is nothing to wait for. With them on, an id without a row
  // answers false each time, so a waiting caller must pass one that has a row.
  if (!archivesEnabled()) return true;
  const APP_PARAM_ID_CHARACTER::PARAM* p = characterRow(mapCharacterRow(id, position));
  return p && sAppResource::get()->isLoadedArchive(p->archive.c_str());
}

void uScene::getCharacterArchivePath(char* buffer, s32 id, s32 position) const {
  const APP_PARAM_ID_CHARACTER::PARAM* p = characterRow(mapCharacterRow(id, position));
  // The buffer must have room for ARCHIVE_PATH_SIZE bytes; an id without a row gives an empty
  // string.
  std::snprintf(buffer, ARCHIVE_PATH_SIZE, "%s", p ? p->archive.c_str() : "");
}

void uScene::loadCharacterSe(s32 id) {
  // Playable characters and ids outside 0 to 127 have no kind here. The others map to kinds from
  // 31 up: id 5 is kind 36.
  if (isPlayableCharacter(id) || id > 127 || id < 0) return;
  if (sAppSound* sound = sAppSound::get()) sound->loadSe(id + kSeKindBase);
}

void uScene::releaseCharacterSe(s32 id) {
  // The same test as in loadCharacterSe, so the two cover the same ids.
  if (isPlayableCharacter(id) || id > 127 || id < 0) return;
  if (sAppSound* sound = sAppSound::get()) sound->releaseSe(id + kSeKindBase);
}

void uScene::unloadAllCharacterArchive() {
  for (s32 row = 0; row < s32(CHARACTER_ROW_NUM); ++row) {
    // The row number doubles as a character id here; rows 128 to 156 fail the id test and lose
    // only their archive.
    releaseCharacterSe(row);
    unloadCharacterArchive(row);
  }
}

// ---- demos and the insight background

uSceneDemoCtrl* uScene::getDemoCtrl() const { return static_cast<uSceneDemoCtrl*>(mpDemoCtrl.get()); }
uSce00OpDemoCtrl* uScene::getOpeningDemo() const { return static_cast<uSce00OpDemoCtrl*>(mpOpeningDemo.get()); }
uInsightBgSdl* uScene::getInsightBg() const { return static_cast<uInsightBgSdl*>(mpInsightBg.get()); }

void uScene::playDemo(s32 demoNo, bool removeAtEnd) {
  if (uSceneDemoCtrl* demo = getDemoCtrl()) demo->play(demoNo, removeAtEnd);
}
bool uScene::isDemoPlaying() const {
  const uSceneDemoCtrl* demo = getDemoCtrl();
  return demo && demo->isPlaying();
}
void uScene::stopDemo() {
  if (uSceneDemoCtrl* demo = getDemoCtrl()) demo->stop();
}

// The demo does not kill itself when its timeline ends, so deleteOpeningDemo has to run before
// another can be made.
void uScene::createOpeningDemo() {
  // Scripts ask for it: a second one while the first lives is printed and
  // refused, and the first goes on.
  if (const cUnit* running = mpOpeningDemo.get(); running && running->isAlive()) {
    nativeDebugPrintf(KX_DEBUG_ERROR, "シーンデモ用のスケジューラがすでに生成されています。\n");
    return;
  }
  if (sAppResource* resources = sAppResource::get())
    resources->addArchive(sAppResource::LIST_MODE, OPENING_DEMO_ARCHIVE, false);
  if (sAppUnit* hub = sAppUnit::get())
    mpOpeningDemo = hub->createUnit(&uSce00OpDemoCtrl::DTI, sAppUnit::LINE_LAYOUT, sAppUnit::MASK_PAUSE);
}

void uScene::deleteOpeningDemo() {
  if (sAppResource* resources = sAppResource::get()) resources->removeArchive(OPENING_DEMO_ARCHIVE);
  // The demo's own kill stops a running timeline, lowers its system flag and gives the render
  // camera back.
  if (cUnit* demo = mpOpeningDemo.get()) demo->kill();
  mpOpeningDemo = nullptr;
}

bool uScene::isOpeningDemoPlaying() const {
  const uSce00OpDemoCtrl* demo = getOpeningDemo();
  // False as soon as the timeline has ended, though the unit still lives until it is deleted.
  return demo && demo->isPlaying();
}

void uScene::createInsightBg() {
  if (sAppUnit* hub = sAppUnit::get())
    mpInsightBg = hub->createUnit(&uInsightBgSdl::DTI, sAppUnit::LINE_SCHEDULER, sAppUnit::MASK_PAUSE);
}

void uScene::deleteInsightBg() {
  if (cUnit* insight = mpInsightBg.get()) insight->kill();
  mpInsightBg = nullptr;
}

void uScene::setInsightBgViewMode(s32 mode) {
  if (uInsightBgSdl* insight = getInsightBg()) insight->mViewMode = mode;
}

void uScene::kill() {
  // These units stand on the hub's lines and would outlive the scene, so they are killed before
  // it. Clearing the references lets a second call find nothing to do.
  if (cUnit* demo = mpDemoCtrl.get()) demo->kill();
  mpDemoCtrl = nullptr;
  killLayout();
  for (cUnitRef<uCharacter>& slot : mpCharacter) {
    // Killed at once, without the fade that deleteCharacter uses.
    if (uCharacter* character = slot.get()) character->kill();
    slot = nullptr;
  }
  deleteInsightBg();
  if (cUnit* demo = mpOpeningDemo.get()) demo->kill();
  mpOpeningDemo = nullptr;
  uAppUnit::kill();
}



