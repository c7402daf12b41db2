/*
 * Runs the costume chooser as a state machine: move() advances mRno, and setup() builds everything
 * the states use. A tap in stepInput() only records the wanted character and costume in mSwitchChr
 * and mSwitchCos. STATE_SWITCH takes them over, and stepSwitching() replaces the 3D character once
 * the frame's closing animation has ended. Choices collect in mCostumeTemp and go to the save data
 * only when the question asked on leaving is answered with result 0. The character's turning and
 * walking is a second state machine, mChrRoutine, stepped at the end of move(). The unlock flags
 * must be in place before setup(), which counts them.
 */
#include "game/menu/uIOSExtraCostumeGUI.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/core/KxPropertyList.h"
#include "engine/core/KxDebugReport.h"
#include "engine/core/sResource.h"
#include "engine/framework/sAppPad.h"
#include "engine/framework/sAppTouch.h"
#include "engine/gui/cGUIInstAnimation.h"
#include "engine/gui/cGUIObjMessage.h"
#include "engine/gui/rGUIMessage.h"
#include "engine/model/rCameraList.h"
#include "game/character/CharacterId.h"
#include "game/character/uCharacter.h"
#include "game/framework/sAppCamera.h"
#include "game/framework/sAppSound.h"
#include "game/framework/sAppUnit.h"
#include "game/framework/uAppMotionCamera.h"
#include "game/framework/uBackBtnGUI.h"
#include "game/menu/aScrnExEventcutIOS.h"
#include "game/menu/sAppSaveData.h"
#include "game/menu/uIOSExtraWallpaperGUI.h"
#include "game/menu/uSysMsgGUI.h"

KX_DEFINE_DTI(uIOSExtraCostumeGUI, uAppGUI, 0);
KX_DEFINE_DTI_NAMED(uIOSExtraCostumeGUI::uCheckGUI, "uIOSExtraCostumeGUI::uCheckGUI", uAppGUI, 0);

namespace {

using G = uIOSExtraCostumeGUI;
using E = aScrnExEventcutIOS;
constexpr f32 kPi = 3.14159265358979f;
constexpr u32 PAD_TOUCH = 14;
constexpr s32 SYS_WINDOW_TYPE = 2, SYS_SE[3] = {1, 2, 0};

const cTouchBuffer* touch() { return sAppTouch::getCurrentBuffer(); }

// Touch buffer and pad are both consulted, and either one is enough, so a null from one source
// does not block the other.
bool fingerDown() {
  const cTouchBuffer* t = touch();
  const sAppPad::cPad* pad = sAppPad::getPlayerTable();
  return (t && t->mOn != 0) || (pad && pad->isOn(PAD_TOUCH));
}

bool fingerLifted() {
  const cTouchBuffer* t = touch();
  const sAppPad::cPad* pad = sAppPad::getPlayerTable();
  return (t && t->mRelease != 0) || (pad && pad->isRelease(PAD_TOUCH));
}

// Without a touch buffer the point is (-1, -1), which callers pass on to the hit tests like a real
// position.
KxPoint touchPoint() {
  const cTouchBuffer* t = touch();
  return t ? KxPoint{s32(t->mCurrent.x), s32(t->mCurrent.y)} : KxPoint{-1, -1};
}

// Ignores a null instance, so callers can pass layout parts that were not found or, like some
// icons, do not exist.
void play(cGUIInstAnimation* instance, s32 look) {
  if (instance) instance->setSequenceId(look);
}

// A null instance counts as ended; otherwise a missing layout part would hold STATE_OPENING or
// STATE_SWITCHING forever.
bool animationEnd(const cGUIInstAnimation* instance) { return !instance || instance->isAnimationEnd(); }

// The back button has finished its own animation: shown and waiting, or
// closed after its decision.
bool backSettled(const uBackBtnGUI* back) {
  return !back || back->mRno == uBackBtnGUI::STEP_WAIT || back->mRno == uBackBtnGUI::STEP_IDLE;
}

// Message n of the file into the object, or an empty text when either is missing.
void setMessageText(cGUIObjMessage* object, const rGUIMessage* file, s32 message) {
  if (!object) return;
  const char* text = file && message >= 0 ? file->getMessage(message) : nullptr;
  if (text && *text)
    object->setMessage(text, u32(std::strlen(text)));
  else
    object->clearMessage();
}

// Creates the window on first use. The result can still be null, so STATE_LEAVE and STATE_ASK test
// it before use.
uSysMsgGUI* sysMsg() {
  sAppUnit* units = sAppUnit::get();
  if (!units) return nullptr;
  if (!units->isExistSysMsgGUI()) units->createSysMsgGUI();
  return units->getSysMsgGUI().get();
}

}  // namespace

// ---------------------------------------------------------------- check panel

G::uCheckGUI::uCheckGUI() : uAppGUI(LAYOUT_PATH) { setPriority(DRAW_PRIORITY); }

G::uCheckGUI::~uCheckGUI() {
  releaseMessage(mpNameMessage);
  releaseMessage(mpUIMessage);
}

// The panel starts hidden; STATE_LEAVE fills in the names and shows it.
void G::uCheckGUI::setup() {
  uAppGUI::setup();
  setShown(false);
  setPriority(DRAW_PRIORITY);
  // Drops the references of an earlier set-up before the members are overwritten below.
  releaseMessage(mpNameMessage);
  releaseMessage(mpUIMessage);
  mpNameMessage = requestMessage(NAME_MESSAGE_PATH);
  mpUIMessage = requestMessage(UI_MESSAGE_PATH);
  // Row of the object tables: 0 for Japanese, 1 for every other language. The layout has separate
  // text objects for the two cases.
  const u32 lang = isJapanese() ? 0 : 1;
  mpPanel = getInstance(INST_PANEL);
  for (u32 i = 0; i < CHR_NUM; ++i) mpName[i] = mpPanel ? getObject<cGUIObjMessage>(mpPanel, NAME_OBJECT[lang][i]) : nullptr;
  mpQuestion = mpPanel ? getObject<cGUIObjMessage>(mpPanel, QUESTION_OBJECT[lang]) : nullptr;
  setMessageText(mpQuestion, mpUIMessage, QUESTION_MESSAGE);
}

// An index of CHR_NUM or more gives a null object from getNameText(), and setMessageText() then
// does nothing.
void G::uCheckGUI::setCostumeText(u32 i, s32 message) { setMessageText(getNameText(i), mpNameMessage, message); }

// ---------------------------------------------------------------- chooser

G::uIOSExtraCostumeGUI() : uAppGUI(LAYOUT_PATH) {}

// Gives back what setup() acquired as resources: the name messages, the camera list and the
// character table. Units are ended in kill() instead.
G::~uIOSExtraCostumeGUI() {
  releaseMessage(mpNameMessage);
  if (mpCameraList) mpCameraList->release();
  mCharacterTable.release();
}

// Exposes the choice and motion values by name. The two-dimensional unlock table goes in as one
// array per character, since each call takes a single run of COSTUME_NUM flags.
void G::registerProperties(KxPropertyList* list) {
  list->addArray<KX_PROP_BOOL>("mIsCostumeUnlock[ EX_CHR_KOMORIBA ]", this, mIsCostumeUnlock[EX_CHR_KOMORIBA],
                               COSTUME_NUM);
  list->addArray<KX_PROP_BOOL>("mIsCostumeUnlock[ EX_CHR_YUSHIMA ]", this, mIsCostumeUnlock[EX_CHR_YUSHIMA],
                               COSTUME_NUM);
  list->addArray<KX_PROP_BOOL>("mIsCostumeUnlock[ EX_CHR_HIBANE ]", this, mIsCostumeUnlock[EX_CHR_HIBANE], COSTUME_NUM);
  list->addArray<KX_PROP_S32>("mCostume", this, mCostume, CHR_NUM);
  list->addArray<KX_PROP_S32>("mCostumeTemp", this, mCostumeTemp, CHR_NUM);
  list->addArray<KX_PROP_U32>("mCosNum", this, mCosNum, CHR_NUM);
  list->addField<KX_PROP_U32>("mChrCursor", this, &mChrCursor);
  list->addField<KX_PROP_S32>("mSwitchChr", this, &mSwitchChr);
  list->addField<KX_PROP_S32>("mSwitchCos", this, &mSwitchCos);
  list->addField<KX_PROP_U32>("mChrRoutine", this, &mChrRoutine);
  list->addField<KX_PROP_VECTOR3>("mChrPosOffs", this, &mChrPosOffs);
  list->addField<KX_PROP_F32>("mChrBasePosX", this, &mChrBasePosX);
  list->addField<KX_PROP_F32>("mChrAngleOffsY", this, &mChrAngleOffsY);
  list->addField<KX_PROP_F32>("mChrTimer", this, &mChrTimer);
  list->addField<KX_PROP_F32>("mChrFrontWaitTime", this, &mChrFrontWaitTime);
  list->addField<KX_PROP_F32>("mChrBackWaitTime", this, &mChrBackWaitTime);
  list->addField<KX_PROP_F32>("mChrRotateSpeed", this, &mChrRotateSpeed);
  list->addField<KX_PROP_VECTOR3>("mChrBackPos", this, &mChrBackPos);
  list->addField<KX_PROP_F32>("mChrMoveTime", this, &mChrMoveTime);
  uAppGUI::registerProperties(list);
}

// The order matters: the costumes are read before the unlock check corrects them, the unlocked
// costumes are counted before any tab look is set, and the name messages are loaded before
// updateCostumeNames().
void G::setup() {
  uAppGUI::setup();
  mCharacterTable.load();
  const sAppSaveData* save = sAppSaveData::get();
  for (u32 i = 0; i < CHR_NUM; ++i) {
    // The saved byte is outside input: anything past the three costumes is the default.
    const u8 saved = save ? save->getCostumeNo(i) : 0;
    // Both copies start equal, so leaving without a change asks nothing. A saved 2 is kept, while
    // a saved 7 becomes 0.
    mCostume[i] = mCostumeTemp[i] = saved < COSTUME_NUM ? saved : 0;
  }

  mpFrame = kxCast<cGUIInstAnimation>(getInstance(INST_FRAME));
  const u32 lang = isJapanese() ? 0 : 1;
  for (u32 i = 0; i < CHR_NUM; ++i) {
    mpTab[i] = kxCast<cGUIInstAnimation>(getInstance(TAB_INSTANCE[i]));
    for (u32 k = 0; k < COSTUME_NUM; ++k)
      mpIcon[i][k] = ICON_INSTANCE[i][k] >= 0 ? kxCast<cGUIInstAnimation>(getInstance(ICON_INSTANCE[i][k])) : nullptr;
    mpName[i] = mpTab[i] ? getObject<cGUIObjMessage>(mpTab[i], lang == 0 ? OBJ_NAME_JPN : OBJ_NAME) : nullptr;
  }
  if (cGUIInstance* hidden = getInstance(INST_HIDDEN)) hidden->setVisible(false);
  playFrame(FRAME_SETUP);

  sResource* manager = sResource::get();
  if (mpCameraList) mpCameraList->release();
  cResource* got = manager ? manager->requestResource(&rCameraList::DTI, CAMERA_LIST_PATH, sResource::REQUEST_NOW)
                           : nullptr;
  mpCameraList = kxCast<rCameraList>(got);
  // A resource of another type fails the cast. Its reference is given back here because no member
  // keeps the pointer.
  if (got && !mpCameraList) got->release();
  sAppUnit* units = sAppUnit::get();
  if (units) {
    auto* camera = new uAppMotionCamera;
    // The unit list takes the camera over only when addUnit() succeeds. On failure the object
    // still belongs to this function, which deletes it.
    if (units->addUnit(camera, sAppUnit::LINE_CAMERA, 0)) {
      mpCamera = camera;
      if (mpCameraList) camera->setCameraList(mpCameraList);
      // Viewport 0 under the camera system's lock.
      if (sAppCamera* cameras = sAppCamera::get()) cameras->setCamera(camera);
      camera->move();
    } else {
      delete camera;
    }
  }

  releaseMessage(mpNameMessage);
  mpNameMessage = requestMessage(NAME_MESSAGE_PATH);

  if (units) {
    mpBack = units->getBackBtnGUI();
    mpWallpaper = units->getIOSExtraWallpaperGUI();
  }
  if (uBackBtnGUI* back = mpBack.get()) {
    back->open(false);  // the opening clears the lock: locked after it
    E::lockBack(back, true);
  }
  if (uIOSExtraWallpaperGUI* wallpaper = mpWallpaper.get()) wallpaper->setDrawInScene(true);

  // Counts the unlocked costumes per character and puts a locked choice back to costume 0. Both
  // copies are reset, so the correction itself does not count as a change on leaving. Costume 0 is
  // used even when no flag is set.
  for (u32 i = 0; i < CHR_NUM; ++i) {
    mCosNum[i] = 0;
    for (u32 k = 0; k < COSTUME_NUM; ++k) mCosNum[i] += mIsCostumeUnlock[i][k] ? 1 : 0;
    if (!isUnlocked(i, mCostume[i])) mCostume[i] = mCostumeTemp[i] = 0;
  }
  // Tab 0 opens selected, matching mChrCursor's initial 0. The tab calls need the mCosNum values
  // from the loop above.
  setTabLook(0, TAB_SELECTED);
  setTabState(1, TAB_UNSELECTED);
  setTabState(2, TAB_UNSELECTED);
  for (u32 i = 0; i < CHR_NUM; ++i) setCostumeIconLook(i, u32(mCostume[i]), ICON_CHOSEN);
  updateCostumeNames();

  // Same ownership rule as for the camera: the panel is deleted here only if the unit list refuses
  // it.
  if (units) {
    auto* check = new uCheckGUI;
    if (units->addUnit(check, sAppUnit::LINE_GUI_01, 0))
      mpCheck = check;
    else
      delete check;
  }
  mRno = STATE_CHANGE;
  mSubRno = 0;
}

// The character and the camera are units of their own, so they must be ended here along with the
// chooser. The wallpaper is removed through sAppUnit.
void G::kill() {
  killCharacter();
  if (uAppMotionCamera* camera = mpCamera.get()) camera->kill();
  mpCamera = nullptr;
  if (sAppUnit* units = sAppUnit::get()) units->deleteIOSExtraWallpaperGUI();
  uAppGUI::kill();
}

void G::killCharacter() {
  if (uCharacter* c = mpCharacter.get()) c->kill();
  mpCharacter = nullptr;
}

// ---------------------------------------------------------------- looks

s32 G::currentLook(const cGUIInstAnimation* instance) { return instance ? instance->getSequenceId() : -1; }

void G::playFrame(s32 look) { play(mpFrame, look); }

bool G::isFrameEnd() const { return animationEnd(mpFrame); }

// Shown means that the icon exists in the layout and is visible now, so hidden icons of collapsed
// or locked tabs take no hits in isHitTab().
bool G::isIconShown(u32 character, u32 costume) const {
  const cGUIInstAnimation* icon = getIcon(character, costume);
  return icon && icon->isVisible();
}

// Plays a tab's look and arranges its icons to match. Selected looks spread out the unlocked
// icons; any other look, the transitions included, leaves only the icon of the current choice.
// Callers pass the plain TAB_ looks, and the variants for tab 0 are substituted here.
void G::setTabLook(u32 character, s32 look) {
  if (character >= CHR_NUM) return;
  // Tab 0 uses its own sequences unless exactly two costumes are unlocked. With three,
  // TAB_SELECTED (5) becomes TAB0_SELECTED (1000004); with two it stays 5. TAB_UNSELECTED has no
  // variant.
  if (character == 0 && mCosNum[0] != 2) {
    if (look == TAB_SELECTED) look = TAB0_SELECTED;
    else if (look == TAB_SELECTING) look = TAB0_SELECTING;
    else if (look == TAB_UNSELECTING) look = TAB0_UNSELECTING;
  }
  play(mpTab[character], look);
  const bool expand = look == TAB_SELECTED || look == TAB0_SELECTED;
  for (u32 i = 0; i < COSTUME_NUM; ++i) {
    cGUIInstAnimation* icon = mpIcon[character][i];
    if (!icon) continue;
    if (expand) {
      const bool unlocked = mIsCostumeUnlock[character][i];
      icon->setVisible(unlocked);
      const u32 n = mCosNum[character];
      // The count picks the column. For character 0, costume 2 goes to x 160 when two costumes are
      // unlocked (n - 1 = 1) and to 260 when all three are. A table value of 0 leaves the icon
      // where it is.
      if (unlocked && n >= 1 && n <= COSTUME_NUM && ICON_X[character][i][n - 1] > 0.0f)
        icon->setPositionX(ICON_X[character][i][n - 1]);
    } else if (s32(i) == mCostumeTemp[character]) {
      // Only the position changes here, not the visibility. The index is compared with
      // mCostumeTemp, so that must hold the new choice before a tab is collapsed.
      icon->setPositionX(COLLAPSED_ICON_X);
    } else {
      icon->setVisible(false);
    }
  }
}

// The entry point for tab changes that respects the locked look. Tab 0 is passed straight through
// and is never shown as locked.
void G::setTabState(u32 character, s32 look) {
  if (character >= CHR_NUM) return;
  if (character == 0) {
    setTabLook(0, look);
    return;
  }
  // With a single unlocked costume there is nothing to choose, so the tab stays on TAB_LOCKED
  // whatever look was asked for, even when its character is selected, and its icons are hidden.
  if (mCosNum[character] == 1) {
    setTabLook(character, TAB_LOCKED);
    for (cGUIInstAnimation* icon : mpIcon[character])
      if (icon) icon->setVisible(false);
    return;
  }
  setTabLook(character, look);
}

// The chosen and decided looks are exclusive within a character: setting one puts the other icons
// back to ICON_NORMAL. Other looks touch only the given icon.
void G::setCostumeIconLook(u32 character, u32 costume, s32 look) {
  if (character >= CHR_NUM || costume >= COSTUME_NUM) return;
  play(mpIcon[character][costume], look);
  if (look != ICON_CHOSEN && look != ICON_DECIDED && look != ICON_DECIDED_ALT) return;
  for (u32 i = 0; i < COSTUME_NUM; ++i)
    if (i != costume) play(mpIcon[character][i], ICON_NORMAL);
}

// Uses the current choice, not the saved one. Character 1 with costume 2 gives message 71; a
// costume out of range gives -1, which setMessageText() turns into an empty text.
s32 G::nameMessage(u32 character) const {
  const s32 costume = mCostumeTemp[character];
  return costume >= 0 && costume < s32(COSTUME_NUM) ? COSTUMES[character][costume].message : -1;
}

void G::updateCostumeNames() {
  for (u32 i = 0; i < CHR_NUM; ++i) setMessageText(mpName[i], mpNameMessage, nameMessage(i));
}

// The finger may be on the tab itself or on one of its visible icons, so tapping the icon on a
// collapsed tab selects that tab as well. A negative id never matches.
bool G::isHitTab(u32 character, s32 hitId) const {
  if (character >= CHR_NUM || hitId < 0) return false;
  if (mpTab[character] && mpTab[character]->getId() == hitId) return true;
  for (u32 i = 0; i < COSTUME_NUM; ++i)
    if (isIconShown(character, i) && mpIcon[character][i]->getId() == hitId) return true;
  return false;
}

// Must run before the panel is shown, because the panel keeps no link to the choices and only
// displays the texts it was last given.
void G::setCheckTexts() {
  uCheckGUI* check = mpCheck.get();
  if (!check) return;
  for (u32 i = 0; i < CHR_NUM; ++i) check->setCostumeText(i, nameMessage(i));
}

// ---------------------------------------------------------------- character

void G::changeCharacter(u32 character, u32 costume) {
  // The old character goes first and the motion is reset before the range check, so a call with
  // bad indices leaves no character and a motion ready to start over.
  killCharacter();
  mChrRoutine = 0;
  mChrAngleOffsY = -kPi;
  mChrTimer = 0.0f;
  mChrPosOffs = KxVector3(mChrBasePosX, 0.0f, 0.0f);
  if (character >= CHR_NUM || costume >= COSTUME_NUM) return;
  const Costume& c = COSTUMES[character][costume];
  // The position can select an alternate row for the character. A negative row skips the table
  // lookup, and addCharacter() then gets a null path.
  const s32 row = getAlternateCharacterId(c.characterId, CHARACTER_POSITION);
  const APP_PARAM_ID_CHARACTER::PARAM* p = row >= 0 ? mCharacterTable.row(u32(row)) : nullptr;
  char path[512] = {};
  if (p) std::snprintf(path, sizeof path, "%s\\%s", p->folderPath.c_str(), p->fileName.c_str());
  sAppUnit* units = sAppUnit::get();
  uCharacter* shown = units ? kxCast<uCharacter>(units->addCharacter(c.characterId, row, p ? path : nullptr)) : nullptr;
  // A failed creation leaves mpCharacter null. updateCharacterMotion() then does nothing, and the
  // menu keeps working without a figure.
  if (!shown) {
    nativeDebugPrintf(KX_DEBUG_ERROR, "uIOSExtraCostumeGUI: character %d could not be created\n", c.characterId);
    return;
  }
  mpCharacter = shown;
  shown->setAction(c.action);
  shown->setPosition(CHARACTER_POSITION);
}

// A step's length of 0 or less (they are registered, so tools and
// timelines can set them) ends its step at once instead of freezing it.
bool G::waitStep() {
  // mChrTimer holds elapsed time here, in the units of getDeltaTime(). With a wait of 60 and a
  // delta of 1 the sixtieth call ends the pause.
  mChrTimer += getDeltaTime();
  if (mChrFrontWaitTime > 0.0f && mChrTimer < mChrFrontWaitTime) return false;
  mChrTimer = 0.0f;
  return true;
}

// One full turn from -pi to pi. At speed 0.02 and a delta of 1 that is 2 * pi / 0.02, or about 314
// calls.
bool G::turnStep() {
  if (mChrRotateSpeed > 0.0f) mChrAngleOffsY += getDeltaTime() * mChrRotateSpeed;
  if (mChrRotateSpeed > 0.0f && mChrAngleOffsY < kPi) return false;
  // The angle -pi is the same heading as pi, so resetting it shows no jump and readies the next
  // turn.
  mChrAngleOffsY = -kPi;
  mChrTimer = 0.0f;
  return true;
}

bool G::moveStep(const KxVector3& from, const KxVector3& to) {
  // Here mChrTimer is a fraction from 0 to 1, not a time, so every step must leave it at 0 for the
  // next. With mChrMoveTime 80 and a delta of 1 it grows by 1/80 per call; at 0.5 the character is
  // halfway between the two points.
  const f32 t = mChrMoveTime > 0.0f ? std::fmin(mChrTimer + getDeltaTime() / mChrMoveTime, 1.0f) : 1.0f;
  mChrTimer = t;
  mChrPosOffs = KxVector3(from.x * (1.0f - t) + to.x * t, from.y * (1.0f - t) + to.y * t, from.z * (1.0f - t) + to.z * t);
  if (t < 1.0f) return false;
  // Sets the exact end point, so no rounding from the blend remains.
  mChrPosOffs = to;
  mChrTimer = 0.0f;
  return true;
}

// One cycle of the motion: pause, turn, pause, walk to mChrBackPos, pause, turn, pause, walk back.
// Even while a step waits, the position and angle are written to the character on every call.
void G::updateCharacterMotion() {
  uCharacter* c = mpCharacter.get();
  if (!c) return;
  const KxVector3 front(mChrBasePosX, 0.0f, 0.0f);
  switch (mChrRoutine) {
    case 0:
    case 2:
    case 5:
    case 7:
      if (waitStep()) ++mChrRoutine;
      break;
    case 1:
    case 6:
      if (turnStep()) ++mChrRoutine;
      break;
    case 3:
      if (moveStep(front, mChrBackPos)) mChrRoutine = 4;
      break;
    case 4:
      // Passes straight on to the pause at the back, one call later.
      mChrRoutine = 5;
      break;
    case 8:
      if (moveStep(mChrBackPos, front)) mChrRoutine = 9;
      break;
    // Step 9, reached after the walk back, lands here and starts the cycle again. So does any
    // value out of range.
    default:
      mChrRoutine = 0;
      break;
  }
  c->mPos = mChrPosOffs;
  c->setAngleY(mChrAngleOffsY);
}

// ---------------------------------------------------------------- states

void G::move() {
  // Each call handles one state, and a new mRno takes effect on the next call. The character's
  // motion runs in all states, even while the question is open.
  uAppGUI::move();
  uBackBtnGUI* back = mpBack.get();
  switch (mRno) {
    case STATE_CHANGE:
      changeCharacter(mChrCursor, u32(mCostumeTemp[mChrCursor]));
      // Makes the shown costume the current one for stepInput(), which gives the icon at
      // mSwitchCos its chosen look.
      mSwitchCos = mCostumeTemp[mChrCursor];
      mRno = STATE_OPEN;
      break;
    case STATE_OPEN:
      playFrame(FRAME_OPEN);
      mRno = STATE_OPENING;
      break;
    case STATE_OPENING:
      if (!isFrameEnd()) break;
      playFrame(FRAME_SHOWN);
      // The back button has been locked since setup(), so the player cannot leave before the
      // opening animation has ended.
      E::lockBack(back, false);
      mRno = STATE_INPUT;
      break;
    case STATE_INPUT:
      stepInput();
      break;
    case STATE_SWITCH:
      playFrame(FRAME_CLOSE);
      // The unsigned cast turns a negative request into a huge number, so one comparison rejects
      // both ends and falls back to character 0.
      mChrCursor = u32(mSwitchChr) < CHR_NUM ? u32(mSwitchChr) : 0;
      // Must come before the tab loop, since a collapsing tab keeps the icon that mCostumeTemp
      // names.
      mCostumeTemp[mChrCursor] = mSwitchCos;
      // Tabs already in the wanted look are skipped, so their animation does not restart when only
      // the costume changes. A locked tab passes the second test, but setTabState() keeps it
      // locked.
      for (u32 i = 0; i < CHR_NUM; ++i) {
        const s32 look = currentLook(mpTab[i]);
        if (i == mChrCursor && look != TAB_SELECTED && look != TAB0_SELECTED)
          setTabState(i, TAB_SELECTING);
        else if (i != mChrCursor && look != TAB_UNSELECTED)
          setTabState(i, TAB_UNSELECTING);
      }
      updateCostumeNames();
      mRno = STATE_SWITCHING;
      mSubRno = 0;
      break;
    case STATE_SWITCHING:
      stepSwitching();
      break;
    case STATE_REOPEN:
      // stepInput() locked the button when the choice was made; it is opened and unlocked here
      // before input resumes.
      if (back) {
        back->open(false);
        E::lockBack(back, false);
      }
      mRno = STATE_INPUT;
      break;
    case STATE_LEAVE: {
      // stepInput() comes here as soon as the button reports a press, so its animation may still
      // be running.
      if (!backSettled(back)) break;
      bool changed = false;
      // Compares the result, not the taps. Saved {0, 1, 0} against {1, 1, 0} is a change, while
      // trying a costume and going back to the first is none.
      for (u32 i = 0; i < CHR_NUM; ++i) changed |= mCostume[i] != mCostumeTemp[i];
      if (changed) {
        setCheckTexts();
        if (uSysMsgGUI* window = sysMsg()) window->open(SYS_MESSAGE, -1, SYS_WINDOW_TYPE, SYS_SE[0], SYS_SE[1], SYS_SE[2]);
        if (uCheckGUI* check = mpCheck.get()) check->setShown(true);
        if (back) back->open(false);
        mRno = STATE_ASK;
      } else {
        mFinished = true;
        if (back) back->close();
        mRno = STATE_DONE;
      }
      break;
    }
    case STATE_ASK: {
      uSysMsgGUI* window = sysMsg();
      if (!window) break;
      // The panel disappears as soon as the answer is given, while the result is read only after
      // the window has become idle.
      if (window->getFlags() & uSysMsgGUI::FLAG_DECIDED)
        if (uCheckGUI* check = mpCheck.get()) check->setShown(false);
      if (!window->isIdle()) break;
      const s32 result = window->getResult();
      // Result 1 returns to the chooser with mCostumeTemp untouched, so the player continues from
      // the changed selection. Result 0 stores it, and any other value keeps waiting.
      if (result == 1) {
        window->forceClose(true);
        E::lockBack(back, false);
        mRno = STATE_INPUT;
      } else if (result == 0) {
        window->forceClose(true);
        // Into the system block only: the file follows at the next save.
        if (sAppSaveData* save = sAppSaveData::get())
          for (u32 i = 0; i < CHR_NUM; ++i) save->setCostumeNo(i, u8(mCostumeTemp[i]));
        mRno = STATE_WRITE;
      }
      break;
    }
    case STATE_WRITE:
      if (back) back->close();
      mFinished = true;
      mRno = STATE_DONE;
      break;
    default:
      break;
  }
  updateCharacterMotion();
}

void G::stepInput() {
  uBackBtnGUI* back = mpBack.get();
  // Checked before the touch, so leaving wins over an icon or tab hit in the same call.
  if (back && (back->mBtnFlags & (uBackBtnGUI::BTN_ACTIVATED | uBackBtnGUI::BTN_DECIDED))) {
    mRno = STATE_LEAVE;
    return;
  }
  const u32 cursor = mChrCursor < CHR_NUM ? mChrCursor : 0;
  const KxPoint at = touchPoint();
  if (fingerDown()) {
    bool hit = false;
    for (u32 i = 0; i < COSTUME_NUM; ++i) {
      cGUIInstAnimation* icon = mpIcon[cursor][i];
      if (!icon || !icon->isVisible()) continue;
      if (!hit && isHitObject(icon, at)) {
        play(icon, ICON_PRESSED);
        hit = true;
        continue;
      }
      if (s32(i) == mSwitchCos)
        setCostumeIconLook(cursor, i, ICON_CHOSEN);
      else
        play(icon, ICON_NORMAL);
    }
    // Holding the finger down changes looks only. The decision falls on the lift, so the player
    // can still slide off an icon.
    return;
  }
  if (!fingerLifted()) return;
  // Icons of the selected tab are tested before the other tabs. The request is stored and the back
  // button locked, so the player cannot leave during the switch.
  for (u32 i = 0; i < COSTUME_NUM; ++i) {
    cGUIInstAnimation* icon = mpIcon[cursor][i];
    if (!icon || !icon->isVisible() || !isHitObject(icon, at)) continue;
    mSwitchChr = s32(cursor);
    mSwitchCos = s32(i);
    setCostumeIconLook(cursor, i, ICON_DECIDED);
    E::lockBack(back, true);
    if (sAppSound* sound = sAppSound::get()) sound->playSe(SE_KIND, SE_DECIDE);
    mRno = STATE_SWITCH;
    return;
  }
  const s32 hitId = getHitObjectId(at);
  for (u32 i = 0; i < CHR_NUM; ++i) {
    if (i == cursor || !mpTab[i] || !isHitTab(i, hitId)) continue;
    mSwitchChr = s32(i);
    // Changing tabs keeps the costume last chosen for that character rather than going back to
    // costume 0.
    mSwitchCos = mCostumeTemp[i];
    E::lockBack(back, true);
    if (sAppSound* sound = sAppSound::get()) sound->playSe(SE_KIND, SE_DECIDE);
    mRno = STATE_SWITCH;
    return;
  }
}

// Moves each tab from its finished transition to the matching resting look. The plain looks are
// passed on because setTabLook() picks the variant for tab 0 again.
void G::updateSwitchingTabs() {
  for (u32 i = 0; i < CHR_NUM; ++i) {
    const cGUIInstAnimation* tab = mpTab[i];
    if (!tab || !tab->isAnimationEnd()) continue;
    const s32 look = tab->getSequenceId();
    if (look == TAB_SELECTING || look == TAB0_SELECTING)
      setTabState(i, TAB_SELECTED);
    else if (look == TAB_UNSELECTING || look == TAB0_UNSELECTING)
      setTabState(i, TAB_UNSELECTED);
  }
}

// Sub-steps 0 and 2 to 4 only count up. Step 1 waits for the closing animation and replaces the
// character, which leaves three calls before step 5 opens the frame again. Step 6 waits for the
// opening to end.
void G::stepSwitching() {
  updateSwitchingTabs();
  switch (mSubRno) {
    case 1:
      if (!isFrameEnd()) return;
      changeCharacter(mChrCursor, u32(mCostumeTemp[mChrCursor]));
      ++mSubRno;
      return;
    case 5:
      playFrame(FRAME_OPEN);
      // Ends the ICON_DECIDED look left by the tap and marks the current choice of all three
      // characters.
      for (u32 i = 0; i < CHR_NUM; ++i) setCostumeIconLook(i, u32(mCostumeTemp[i]), ICON_CHOSEN);
      ++mSubRno;
      return;
    case 6:
      if (!isFrameEnd()) return;
      playFrame(FRAME_SHOWN);
      mRno = STATE_REOPEN;
      mSubRno = 0;
      return;
    default:
      ++mSubRno;
      return;
  }
}
