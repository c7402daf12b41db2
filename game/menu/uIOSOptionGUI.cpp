/*
 * Runs the options screen: volume sliders, choice rows and two push buttons that edit settings
 * held by the sound system and the scenario. open loads those settings into the panels and shows
 * the screen; move then runs one state per frame: input, opening or credits. Each input frame
 * starts by reading the volumes back from the sound system and writes them out only while a finger
 * is down, so a change by touch must reach writeBack within its own frame. close hides the screen
 * and saves if something differs from the values noted at opening. setup has to bind the panels
 * before open is called.
 */
#include "game/menu/uIOSOptionGUI.h"

#include <cmath>
#include <cstring>

#include "engine/core/KxPropertyList.h"
#include "engine/core/sResource.h"
#include "engine/framework/sAppPad.h"
#include "engine/framework/sAppTouch.h"
#include "engine/framework/sDevice.h"
#include "engine/gui/cGUIObjMessage.h"
#include "engine/gui/cGUIObjPolygon.h"
#include "engine/gui/nGUIUtility.h"
#include "engine/gui/rGUIMessage.h"
#include "engine/gui/sGUI.h"
#include "game/framework/cSaveBlock.h"
#include "game/framework/sAppCamera.h"
#include "game/framework/sAppFade.h"
#include "game/framework/sAppResource.h"
#include "game/framework/sAppSound.h"
#include "game/framework/sAppUnit.h"
#include "game/framework/uBackBtnGUI.h"
#include "game/menu/sAppSaveData.h"
#include "game/menu/uCreditScrTextGUI.h"
#include "game/menu/uIOSWallpaperGUI.h"
#include "game/script/sScenario.h"
#include "game/script/sScenarioRecord.h"

KX_DEFINE_DTI(uIOSOptionGUI, uAppGUI, 0);
KX_DEFINE_DTI_NAMED(uIOSOptionGUI::cPanel, "uIOSOptionGUI::cPanel", KxObject, 0);
KX_DEFINE_DTI_NAMED(uIOSOptionGUI::cVolumePanel, "uIOSOptionGUI::cVolumePanel", uIOSOptionGUI::cPanel, 0);
KX_DEFINE_DTI_NAMED(uIOSOptionGUI::cSelectablePanel, "uIOSOptionGUI::cSelectablePanel", uIOSOptionGUI::cPanel, 0);
KX_DEFINE_DTI_NAMED(uIOSOptionGUI::cDecidablePanel, "uIOSOptionGUI::cDecidablePanel", uIOSOptionGUI::cPanel, 0);

const KxColor uIOSOptionGUI::KNOB_DRAGGED(255, 233, 86, 255);
const char* const uIOSOptionGUI::CREDIT_ARCHIVE = "archive\\credit_jpn";

namespace {

constexpr s32 SE_KIND = 0, SE_CURSOR = 0, SE_DECIDE = 1;
constexpr u32 PAD_TOUCH = 14;
constexpr u32 GUI_VIEWPORT = 2;
constexpr u32 STOP_STREAMS_MS = 400;
constexpr f32 FADE_FRAMES = 8.0f;
// Least length of a flick, as a share of the mean of the game's width and height: at 1136 by 640
// the mean is 888, so 133.2.
constexpr f32 FLICK_SHARE = 0.15f;
// Cosine of 45 degrees: a flick turns the page only when it runs closer to the vertical than to
// the horizontal.
constexpr f32 FLICK_AXIS = 0.7071f;
const KxColor kOpaqueBlack(0, 0, 0, 255);
const KxColor kOpaqueWhite(255, 255, 255, 255);

// Panel instances; label and choice texts as message numbers of the option
// file (the vibration label is the interface file's).
constexpr s32 INST_BGM = 8, INST_SE = 9, INST_SKIP = 15, INST_SUBTITLES = 16, INST_SCREEN_SHAKE = 17,
              INST_CONSULT = 18, INST_CREDITS = 19, INST_DEFAULTS = 22, INST_VIBRATION = 26;
constexpr s32 OBJ_LABEL[2] = {4, 5};
constexpr s32 OBJ_TITLE[2] = {3, 4};
constexpr s32 OBJ_CHOICE[3] = {17, 13, 11};
// The row comes from languageColumn(), the column from the choice: the second choice's text is
// object 14 in Japanese and 16 otherwise.
constexpr s32 OBJ_CHOICE_TEXT[2][3] = {{18, 14, 12}, {19, 16, 15}};
constexpr s32 OBJ_KNOB_COLOR = 5, OBJ_KNOB = 7, OBJ_TRACK = 2, OBJ_MUTE = 7, OBJ_MUTE_LOOK[2] = {7, 8};
// These number the interface file and the next group the option file, so 13 is the credits label
// in one and the consult label in the other. Pass each to the matching message resource.
constexpr s32 MSG_TITLE = 0, MSG_VIBRATION = 10, MSG_CREDITS = 13;
constexpr s32 MSG_BGM = 0, MSG_SE = 1, MSG_SKIP = 2, MSG_SKIP_CHOICE[3] = {3, 4, 5}, MSG_SUBTITLES = 6,
              MSG_SCREEN_SHAKE = 7, MSG_ON = 8, MSG_OFF = 9, MSG_DEFAULTS = 12, MSG_CONSULT = 13;

u32 languageColumn() { return uAppGUI::isJapanese() ? 0 : 1; }

// Gives an empty text for a missing file or message, never null, because setText measures the
// result with strlen.
const char* messageText(const rGUIMessage* messages, s32 n) {
  const char* text = messages ? messages->getMessage(n) : nullptr;
  return text ? text : "";
}

void setText(cGUIObjMessage* object, const char* text) {
  if (object) object->setMessage(text, u32(std::strlen(text)));
}

void playSe(s32 no) {
  if (sAppSound* sound = sAppSound::get()) sound->playSe(SE_KIND, no);
}

// A value the sound system holds, as the screen may show it: 0-1, NaN as 0.
f32 unitValue(f32 v) { return v >= 0.0f ? (v > 1.0f ? 1.0f : v) : 0.0f; }

uMasterFader* masterFader() {
  sAppFade* fade = sAppFade::get();
  return fade ? fade->mpMasterFader[APP_DISP_M].get() : nullptr;
}

// Starts the fade on the frame's first call; true once it has run its course.
// The master fader counts as busy while it covers the screen, so a fade to
// black is waited for by its run alone.
bool fadeStep(u8& started, const KxColor& color, f32 from, f32 to) {
  uMasterFader* fader = masterFader();
  // The caller owns the flag and clears it before the next fade; updateCredits also reads it to
  // tell a step's first frame. The first call returns false even without a fader, so a step that
  // waits on this takes at least two calls.
  if (!started) {
    if (fader) fader->request(color, from, to, FADE_FRAMES);
    started = 1;
    return false;
  }
  return !fader || !fader->isRunning();
}

uIOSWallpaperGUI* wallpaper() {
  sAppUnit* units = sAppUnit::get();
  return units && units->isExistIOSWallpaperGUI() ? units->getIOSWallpaperGUI().get() : nullptr;
}

uBackBtnGUI* backButton() {
  sAppUnit* units = sAppUnit::get();
  return units && units->isExistBackBtnGUI() ? units->getBackBtnGUI().get() : nullptr;
}

}  // namespace

// ------------------------------------------------------------------ panels

void uIOSOptionGUI::cPanel::bind(uIOSOptionGUI* owner, s32 instance, const char* label) {
  // A null mpInst marks the panel as inert, and the hit tests, dragTo and the button's update rely
  // on that. Hence a missing label clears the instance as well, and the derived binds test mpInst
  // before they look for their own elements.
  mpOwner = owner;
  mpObjLabel = nullptr;
  mpInst = owner ? kxCast<cGUIInstAnimation>(owner->getInstance(u32(instance))) : nullptr;
  if (!mpInst) {
    nativeDebugPrintf(KX_DEBUG_ERROR, "uAppGUI::getObject() Instance is null.\n%s:id=%d\n",
                      cGUIInstAnimation::DTI.getName(), instance);
    return;
  }
  mpObjLabel = getObject<cGUIObjMessage>(mpInst, OBJ_LABEL[languageColumn()]);
  if (!mpObjLabel) {
    mpInst = nullptr;
    return;
  }
  setText(mpObjLabel, label);
}

void uIOSOptionGUI::cVolumePanel::bind(uIOSOptionGUI* owner, s32 instance, const char* label) {
  cPanel::bind(owner, instance, label);
  // Cleared before the early return, so that a repeated bind that fails leaves no pointers from
  // the previous one.
  mpInstSlider = nullptr;
  mpObjKnobColor = nullptr;
  mpObjKnob = mpObjTrack = mpObjMute = nullptr;
  mpObjMuteLook[0] = mpObjMuteLook[1] = nullptr;
  if (!mpInst) return;
  mpInstSlider = kxCast<cGUIInstAnimation>(mpInst->getChild());
  if (!mpInstSlider) {
    nativeDebugPrintf(KX_DEBUG_ERROR, "uAppGUI::getObject() Instance is null.\n%s:id=%d\n",
                      cGUIInstAnimation::DTI.getName(), mpInst->getId());
    mpInst = nullptr;
    return;
  }
  // The first missing element is printed and ends the binding: the panel
  // stays inert rather than half bound.
  const bool whole = (mpObjKnobColor = getObject<cGUIObjPolygon>(mpInstSlider, OBJ_KNOB_COLOR)) &&
                     (mpObjKnob = getObject<cGUIObject>(mpInstSlider, OBJ_KNOB)) &&
                     (mpObjTrack = getObject<cGUIObject>(mpInstSlider, OBJ_TRACK)) &&
                     (mpObjMuteLook[0] = getObject<cGUIObject>(mpInst, OBJ_MUTE_LOOK[0])) &&
                     (mpObjMuteLook[1] = getObject<cGUIObject>(mpInst, OBJ_MUTE_LOOK[1]));
  if (!whole) {
    mpInst = mpInstSlider = nullptr;
    mpObjKnobColor = nullptr;
    mpObjKnob = mpObjTrack = nullptr;
    mpObjMuteLook[0] = mpObjMuteLook[1] = nullptr;
    return;
  }
  // The first look object doubles as the touch area of the mute button.
  mpObjMute = mpObjMuteLook[0];
  mpInstSlider->setEnable(true);
}

void uIOSOptionGUI::cVolumePanel::setValue(f32 x) {
  x = unitValue(x);
  // A slider without frames (or without its instance) keeps the value.
  const u32 n = mpInstSlider ? mpInstSlider->getSequenceFrameNum() : 0;
  if (n == 0) {
    if (mpInstSlider) mpInstSlider->setFrame(true, 0.0f);
    mValue = x;
  } else {
    const f32 f = std::floor(f32(n) * x + 0.5f);
    mpInstSlider->setFrame(true, f);
    mValue = f / f32(n);
  }
  // The mute look follows the snapped value, so a small volume can show as muted: with 20 frames,
  // 0.02 rounds to frame 0.
  const f32 look = mValue <= 0.0f ? 1.0f : 0.0f;
  for (cGUIObject* o : mpObjMuteLook)
    if (o) o->setFrame(true, look);
}

void uIOSOptionGUI::cVolumePanel::dragTo(const KxPoint& position) {
  if (!mpInst || !mpOwner) return;
  // Both on the screen: held sideways the track's own x runs along the
  // screen's y, so the touch is measured against its screen rectangle.
  const KxPoint local = nGUI::toViewportPosition(position, GUI_VIEWPORT, 0);
  const KxRect track = mpObjTrack->getScreenRect();
  const f32 left = f32(track.left), right = f32(track.right);
  // Full volume is the result for a track without width, where the division below is not possible.
  // Otherwise the touch is taken as a share of the track: at x 150 on a track from 100 to 300 it
  // gives 0.25, and touches beyond the ends are clamped to 0 or 1.
  f32 x = 1.0f;
  if (right - left > 0.0f) {
    x = (f32(local.x) - left) / (right - left);
    x = x > 1.0f ? 1.0f : x < 0.0f ? 0.0f : x;
  }
  setValue(x);
}

bool uIOSOptionGUI::cVolumePanel::isKnobHit(const KxPoint& position) const {
  // Testing mpInst is enough here: a successful bind sets the owner, the slider and the knob
  // together, and a failed one clears mpInst.
  return mpInst && mpOwner->checkHitInstanceObject(mpInstSlider, mpObjKnob, position);
}

bool uIOSOptionGUI::cVolumePanel::isMuteHit(const KxPoint& position) const {
  return mpInst && mpOwner->checkHitInstanceObject(mpInst, mpObjMute, position);
}

void uIOSOptionGUI::cVolumePanel::setKnobColor(const KxColor& color) {
  // The colour is set on each input frame, so an unchanged one is not written again.
  if (mpObjKnobColor && mpObjKnobColor->getVertexColor() != color) mpObjKnobColor->setVertexColor(color);
}

KxColor uIOSOptionGUI::cVolumePanel::getKnobColor() const {
  return mpObjKnobColor ? mpObjKnobColor->getVertexColor() : KxColor(0, 0, 0, 0);
}

void uIOSOptionGUI::cSelectablePanel::registerProperties(KxPropertyList* list) {
  using P = cSelectablePanel;
  list->addAccessor<KX_PROP_BOOL>("select 0", this, &P::getSelect0, &P::setSelect0);
  list->addAccessor<KX_PROP_BOOL>("select 1", this, &P::getSelect1, &P::setSelect1);
  list->addAccessor<KX_PROP_BOOL>("select 2", this, &P::getSelect2, &P::setSelect2);
}

void uIOSOptionGUI::cSelectablePanel::bind(uIOSOptionGUI* owner, s32 instance, const char* label, u32 count,
                                           const char* const* texts) {
  cPanel::bind(owner, instance, label);
  // Set before the test for an inert panel, so that select still accepts and stores a choice when
  // the layout lacks the row. `texts` must hold at least this many entries.
  mChoiceNum = s32(count > CHOICE_MAX ? CHOICE_MAX : count);
  for (u32 i = 0; i < CHOICE_MAX; ++i) mpObjChoiceText[i] = nullptr, mpObjChoice[i] = nullptr;
  if (!mpInst) return;
  const u32 column = languageColumn();
  for (s32 i = 0; i < mChoiceNum; ++i) {
    mpObjChoice[i] = getObject<cGUIObject>(mpInst, OBJ_CHOICE[i]);
    mpObjChoiceText[i] = mpObjChoice[i] ? getObject<cGUIObjMessage>(mpInst, OBJ_CHOICE_TEXT[column][i]) : nullptr;
    // One missing element makes the whole row inert; the choices already found are dropped too, so
    // no half of the row reacts to touch.
    if (!mpObjChoiceText[i]) {
      for (u32 j = 0; j < CHOICE_MAX; ++j) mpObjChoiceText[j] = nullptr, mpObjChoice[j] = nullptr;
      mpInst = nullptr;
      return;
    }
    setText(mpObjChoiceText[i], texts[i]);
  }
}

void uIOSOptionGUI::cSelectablePanel::select(s32 index, bool sound) {
  // An index out of range leaves the current choice alone and plays no sound.
  if (index < 0 || index >= mChoiceNum) return;
  // Stored even when the row is inert, so writeBack hands the loaded setting back unchanged
  // instead of a made-up one.
  mChoice = index;
  if (sound) playSe(SE_CURSOR);
  for (s32 i = 0; i < mChoiceNum; ++i)
    if (mpObjChoice[i]) mpObjChoice[i]->setFrame(true, i == mChoice ? 1.0f : 0.0f);
}

// Returns the first choice under the touch, or -1 for a miss or an inert row.
s32 uIOSOptionGUI::cSelectablePanel::hitChoice(const KxPoint& position) const {
  if (!mpInst) return -1;
  for (s32 i = 0; i < mChoiceNum; ++i)
    if (mpOwner->checkHitInstanceObject(mpInst, mpObjChoice[i], position)) return i;
  return -1;
}

void uIOSOptionGUI::cDecidablePanel::play(s32 look) {
  if (mpInst) mpInst->setSequenceId(look);
}

bool uIOSOptionGUI::cDecidablePanel::isLook(s32 look) const { return mpInst && mpInst->getSequenceId() == look; }

bool uIOSOptionGUI::cDecidablePanel::isHit(const KxPoint& position) const {
  return mpInst && mpOwner->checkHitObject(mpInst, position);
}

void uIOSOptionGUI::cDecidablePanel::reset() { play(LOOK_NORMAL); }

void uIOSOptionGUI::cDecidablePanel::press() {
  play(LOOK_DECIDED);
  playSe(SE_DECIDE);
}

// Steps the button's look, which is also its state. A new press inside turns normal into held;
// leaving the button turns held back to normal, but only once the held animation has ended;
// lifting the finger while held decides. The decided look falls back to normal when its animation
// ends and no finger is down.
void uIOSOptionGUI::cDecidablePanel::update(bool touching, bool pressed, const KxPoint& position) {
  if (!mpInst) return;
  if (touching) {
    if (isLook(LOOK_NORMAL) && pressed && isHit(position))
      play(LOOK_HELD);
    else if (isLook(LOOK_HELD) && !isHit(position) && mpInst->isAnimationEnd())
      play(LOOK_NORMAL);
  } else if (isLook(LOOK_HELD)) {
    press();
  } else if (isLook(LOOK_DECIDED) && mpInst->isAnimationEnd()) {
    play(LOOK_NORMAL);
  }
}

// ------------------------------------------------------------------ the screen

// Hidden until opened: the draw gate opens with the screen.
uIOSOptionGUI::uIOSOptionGUI() : uAppGUI(LAYOUT_PATH) {
  // move does nothing in this state; setup replaces it with STATE_INPUT.
  mRno = STATE_NEW;
  setShown(false);
}

uIOSOptionGUI::~uIOSOptionGUI() {
  releaseMessage(mpMsgInterface);
  releaseMessage(mpMsgOption);
}

void uIOSOptionGUI::registerProperties(KxPropertyList* list) {
  uAppGUI::registerProperties(list);
  list->addField<KX_PROP_CLASS>("mPanelSkip", this, &mPanelSkip);
  list->addField<KX_PROP_CLASS>("mPanelSubtitles", this, &mPanelSubtitles);
  list->addField<KX_PROP_CLASS>("mPanelScreenShake", this, &mPanelScreenShake);
  list->addField<KX_PROP_CLASS>("mPanelVibration", this, &mPanelVibration);
  list->addEvent("デフォルトに", this, &uIOSOptionGUI::runDefaults);
}

// Choice and mode numbers differ: choices 0, 1 and 2 stand for modes 1, 0 and 2. choiceOfSkipMode
// is the inverse and has to change with this table. Unknown values agree as well: a bad choice
// gives mode 1, and an unknown mode gives choice 0, which is mode 1.
s32 uIOSOptionGUI::skipModeOfChoice(s32 choice) {
  static constexpr s32 MODE[3] = {1, 0, 2};
  return choice >= 0 && choice < 3 ? MODE[choice] : 1;
}

s32 uIOSOptionGUI::choiceOfSkipMode(s32 mode) { return mode == 2 ? 2 : mode == 0 ? 1 : 0; }

void uIOSOptionGUI::setup() {
  uAppGUI::setup();
  // Released before the new requests, so running setup again does not leave the earlier message
  // files held.
  releaseMessage(mpMsgInterface);
  releaseMessage(mpMsgOption);
  mpMsgInterface = requestMessage(INTERFACE_MESSAGES);
  mpMsgOption = requestMessage(OPTION_MESSAGES);
  const rGUIMessage* ui = mpMsgInterface;
  const rGUIMessage* op = mpMsgOption;

  mpInstPrev = getInstance(u32(INST_PREV));
  mpInstNext = getInstance(u32(INST_NEXT));
  cGUIInstance* title = getInstance(u32(INST_TITLE));
  mpObjTitle = getObject<cGUIObjMessage>(title, OBJ_TITLE[languageColumn()]);
  setText(mpObjTitle, messageText(ui, MSG_TITLE));

  mPanelBGM.bind(this, INST_BGM, messageText(op, MSG_BGM));
  mPanelSE.bind(this, INST_SE, messageText(op, MSG_SE));
  const char* skip[3] = {messageText(op, MSG_SKIP_CHOICE[0]), messageText(op, MSG_SKIP_CHOICE[1]),
                         messageText(op, MSG_SKIP_CHOICE[2])};
  mPanelSkip.bind(this, INST_SKIP, messageText(op, MSG_SKIP), 3, skip);
  // Off comes first, so choice 0 is off and 1 is on; loadValues and writeBack count on that order
  // for the four switches.
  const char* offOn[2] = {messageText(op, MSG_OFF), messageText(op, MSG_ON)};
  mPanelSubtitles.bind(this, INST_SUBTITLES, messageText(op, MSG_SUBTITLES), 2, offOn);
  mPanelConsult.bind(this, INST_CONSULT, messageText(op, MSG_CONSULT), 2, offOn);
  mPanelScreenShake.bind(this, INST_SCREEN_SHAKE, messageText(op, MSG_SCREEN_SHAKE), 2, offOn);
  mPanelVibration.bind(this, INST_VIBRATION, messageText(ui, MSG_VIBRATION), 2, offOn);
  mPanelCredits.bind(this, INST_CREDITS, messageText(ui, MSG_CREDITS));
  mPanelDefaults.bind(this, INST_DEFAULTS, messageText(op, MSG_DEFAULTS));

  setPriority(PRIORITY);
  mDragBgm = mDragSe = false;
  mRno = STATE_INPUT;
  // Hides the screen again, so open has to come after setup.
  setShown(false);
}

void uIOSOptionGUI::move() {
  uAppGUI::move();
  switch (mRno) {
    case STATE_INPUT:
      updateInput();
      break;
    case STATE_OPENING:
      updateOpen();
      break;
    case STATE_CREDITS:
      updateCredits();
      break;
    default:
      break;
  }
}

void uIOSOptionGUI::setVisibleAll(bool on) {
  // Screen and wallpaper are switched together; the credits use this to take both away and bring
  // both back.
  setShown(on);
  if (uIOSWallpaperGUI* paper = wallpaper()) paper->setShown(on);
}

void uIOSOptionGUI::open(bool inGame) {
  mInGame = inGame;
  mOpened = true;
  if (sAppUnit* units = sAppUnit::get(); units && !units->isExistIOSWallpaperGUI()) units->createIOSWallpaperGUI();
  if (uIOSWallpaperGUI* paper = wallpaper()) {
    paper->setPriority(WALLPAPER_PRIORITY);
    // The wallpaper is set to 0 only outside a game; in a game the current one stays.
    if (!inGame) paper->setWallpaper(0);
  }
  // Defers the opening sequence to the next move, where updateOpen plays it. Before setup the
  // state is left as it is.
  if (mRno != STATE_NEW) mRno = STATE_OPENING;
  loadValues();
  setVisibleAll(true);
  mFlickStarted = false;
}

bool uIOSOptionGUI::isChanged() const {
  // The remembered volumes are compared too, since they are stored separately from the panel
  // values: one can change while its slider ends where it began.
  return mPanelBGM.isChanged() || mPanelSE.isChanged() || mPanelSkip.isChanged() || mPanelSubtitles.isChanged() ||
         mPanelConsult.isChanged() || mPanelScreenShake.isChanged() || mPanelVibration.isChanged() ||
         mRememberedBgm != mRememberedAtOpen[0] || mRememberedSe != mRememberedAtOpen[1];
}

void uIOSOptionGUI::close() {
  // Leaves the layout in its opening sequence before it is hidden.
  playSequence(SEQ_OPEN);
  setVisibleAll(false);
  mDragBgm = mDragSe = false;
  if (isChanged())
    if (sAppSaveData* save = sAppSaveData::get()) {
      save->storeOptions();
      save->saveSystem();
    }
  // Done with or without a change, and apart from the system save above: this one goes into the
  // game block.
  if (mInGame) writeGameSound();
}

void uIOSOptionGUI::writeGameSound() {
  sAppSaveData* save = sAppSaveData::get();
  const sAppSound* sound = sAppSound::get();
  if (!save || !sound) return;
  // The game block's scenario record, and in it the sound block the
  // scenario's own save fills: the write cannot pass that block.
  cSaveBlock record(save->getGameBlock() + sAppSaveData::GAME_HEAD_SIZE, sAppSaveData::GAME_RECORD_SIZE);
  cSaveBlock block = record.sub(ScenarioRecord::SOUND.offset, ScenarioRecord::SOUND.room);
  sound->save(block.raw(sAppSound::SAVE_SIZE), sAppSound::SAVE_SIZE);
}

// Fills the panels from the live settings. Without a sound system the volumes take their defaults
// and vibration shows as on; without a scenario the three switches show as on and the skip row
// gets choice 1.
void uIOSOptionGUI::loadValues() {
  mPanelCredits.reset();
  mPanelDefaults.reset();
  const sAppSound* sound = sAppSound::get();
  mPanelBGM.setValue(sound ? sound->mOptionBgmVolume : getDefaultBgmVolume());
  mPanelSE.setValue(sound ? sound->mOptionSeVolume : getDefaultSeVolume());
  mRememberedBgm = unitValue(sound ? sound->mRememberedBgmVolume : getDefaultBgmVolume());
  mRememberedSe = unitValue(sound ? sound->mRememberedSeVolume : getDefaultSeVolume());
  const sScenario* scenario = sScenario::get();
  mPanelSkip.select(choiceOfSkipMode(scenario ? scenario->mSkipMode : 0), false);
  mPanelSubtitles.select(!scenario || scenario->mAnimeSubTitle ? 1 : 0, false);
  mPanelConsult.select(!scenario || scenario->mIsConsult ? 1 : 0, false);
  mPanelScreenShake.select(!scenario || scenario->mScreenQuake ? 1 : 0, false);
  mPanelVibration.select(!sound || sound->isVibration() ? 1 : 0, false);
  mPanelBGM.keepOpening();
  mPanelSE.keepOpening();
  mPanelSkip.keepOpening();
  mPanelSubtitles.keepOpening();
  mPanelConsult.keepOpening();
  mPanelScreenShake.keepOpening();
  mPanelVibration.keepOpening();
  // Taken after the values are loaded, as the reference for isChanged. Taken earlier, they would
  // still hold those of the previous opening.
  mRememberedAtOpen[0] = mRememberedBgm;
  mRememberedAtOpen[1] = mRememberedSe;
  mCurrentBgm = mPanelBGM.getValue();
  mCurrentSe = mPanelSE.getValue();
}

// Writes to the sound system and the scenario itself, because writeBack runs only while a finger
// is down and this is called after it is lifted. It repeats on each untouched frame while the
// defaults button keeps its decided look, so it must stay harmless to repeat.
void uIOSOptionGUI::resetToDefaults() {
  sAppSound* sound = sAppSound::get();
  mPanelBGM.setValue(getDefaultBgmVolume());
  mPanelSE.setValue(getDefaultSeVolume());
  mCurrentBgm = mRememberedBgm = getDefaultBgmVolume();
  mCurrentSe = mRememberedSe = getDefaultSeVolume();
  mPanelSkip.select(1, false);
  mPanelSubtitles.select(1, false);
  mPanelConsult.select(1, false);
  mPanelScreenShake.select(1, false);
  mPanelVibration.select(getDefaultSaveOption() ? 1 : 0, false);
  if (sound) {
    sound->mOptionBgmVolume = sound->mRememberedBgmVolume = getDefaultBgmVolume();
    sound->mOptionSeVolume = sound->mRememberedSeVolume = getDefaultSeVolume();
    sound->setVibration(getDefaultSaveOption() != 0);
  }
  if (sScenario* scenario = sScenario::get()) {
    // Goes through the same mapping as the panel: choice 1 is mode 0.
    scenario->mSkipMode = skipModeOfChoice(1);
    scenario->mAnimeSubTitle = scenario->mIsConsult = scenario->mScreenQuake = true;
  }
}

bool uIOSOptionGUI::isCurrentSequence(u32 id) const {
  // Compares flow records, not numbers; an id the layout lacks gives null and counts as not
  // current.
  const nGUI::FlowInfo* flow = getSequence(id);
  return flow && getFlow() == flow;
}

void uIOSOptionGUI::nextPage() {
  const sDevice* device = sDevice::get();
  const u32 sequence = device && device->isIPhone() ? SEQ_NEXT_PHONE : SEQ_NEXT;
  // The sound plays only if the sequence could be started.
  if (playSequence(sequence)) playSe(SE_CURSOR);
}

void uIOSOptionGUI::prevPage() {
  const sDevice* device = sDevice::get();
  const u32 sequence = device && device->isIPhone() ? SEQ_PREV_PHONE : SEQ_PREV;
  if (playSequence(sequence)) playSe(SE_CURSOR);
}

void uIOSOptionGUI::updateOpen() {
  if (mOpened) playSequence(SEQ_OPEN);
  mRno = STATE_INPUT;
}

bool uIOSOptionGUI::isInstanceHit(s32 instance, const KxPoint& position) const {
  cGUIInstance* i = instance == INST_NEXT ? mpInstNext : instance == INST_PREV ? mpInstPrev : nullptr;
  return i && checkHitObject(i, position);
}

// Handles the first frame of a touch and returns whether a control took it; an untaken touch may
// become a flick. The volume and choice changes made here are stored by writeBack later in the
// same updateInput.
bool uIOSOptionGUI::onTouchStart(const KxPoint& position) {
  if (mPanelBGM.isKnobHit(position)) {
    mPanelBGM.dragTo(position);
    mCurrentBgm = mPanelBGM.getValue();
    mDragBgm = true;
    return true;
  }
  if (mPanelBGM.isMuteHit(position)) {
    // Muting keeps the current volume in mRememberedBgm and a second tap restores it. From 0.6:
    // the first tap gives current 0 and remembered 0.6, the next gives current 0.6 again.
    if (mCurrentBgm > 0.0f) {
      mRememberedBgm = mCurrentBgm;
      mPanelBGM.setValue(0.0f);
      mCurrentBgm = 0.0f;
    } else {
      mPanelBGM.setValue(mRememberedBgm);
      mCurrentBgm = mRememberedBgm;
    }
    return true;
  }
  if (mPanelSE.isKnobHit(position)) {
    mPanelSE.dragTo(position);
    mCurrentSe = mPanelSE.getValue();
    mDragSe = true;
    playSe(SE_CURSOR);
    return true;
  }
  if (mPanelSE.isMuteHit(position)) {
    if (mCurrentSe > 0.0f) {
      mRememberedSe = mCurrentSe;
      mPanelSE.setValue(0.0f);
      mCurrentSe = 0.0f;
    } else {
      mPanelSE.setValue(mRememberedSe);
      mCurrentSe = mRememberedSe;
      // The cue comes with unmuting only; the muting branch is silent.
      playSe(SE_CURSOR);
    }
    return true;
  }
  for (cSelectablePanel* panel : {&mPanelSkip, &mPanelSubtitles, &mPanelConsult, &mPanelScreenShake, &mPanelVibration}) {
    const s32 choice = panel->hitChoice(position);
    if (choice < 0) continue;
    panel->select(choice, true);
    if (panel == &mPanelVibration && choice == 1)
      if (sAppSound* sound = sAppSound::get()) sound->vibrate();
    return true;
  }
  if (mPanelCredits.isHit(position)) {
    // Called for the decide sound; the look it sets is replaced at once by the credits look.
    mPanelCredits.press();
    mPanelCredits.play(LOOK_CREDITS);
    mRno = STATE_CREDITS;
    // updateCredits starts from step 0 with its fade flag clear; both have to be reset before the
    // state takes over.
    mSubStep = 0;
    mCreditsFade = 0;
    return true;
  }
  if (isInstanceHit(INST_NEXT, position)) {
    nextPage();
    return true;
  }
  if (isInstanceHit(INST_PREV, position)) {
    prevPage();
    return true;
  }
  return false;
}

void uIOSOptionGUI::writeBack() {
  sAppSound* sound = sAppSound::get();
  if (sound) {
    sound->mOptionBgmVolume = mCurrentBgm;
    sound->mOptionSeVolume = mCurrentSe;
    sound->mRememberedBgmVolume = mRememberedBgm;
    sound->mRememberedSeVolume = mRememberedSe;
  }
  if (sScenario* scenario = sScenario::get()) {
    scenario->mSkipMode = skipModeOfChoice(mPanelSkip.getChoice());
    scenario->mAnimeSubTitle = mPanelSubtitles.getChoice() != 0;
    scenario->mIsConsult = mPanelConsult.getChoice() != 0;
    scenario->mScreenQuake = mPanelScreenShake.getChoice() != 0;
  }
  if (sound) {
    const bool was = sound->isVibration();
    sound->setVibration(mPanelVibration.getChoice() != 0);
    // Only a change from off to on vibrates. This runs on each frame with a finger down, so
    // testing the setting alone would vibrate throughout a touch.
    if (!was && sound->isVibration()) sound->vibrate();
  }
}

void uIOSOptionGUI::updateInput() {
  if (!isShown()) return;
  // Once no sequence is running, the first page's is started, which the flick test below needs as
  // the current sequence.
  if (!getFlow()) playSequence(SEQ_FIRST_PAGE);
  const cTouchBuffer* t = sAppTouch::getCurrentBuffer();
  const KxVector2 at = t ? t->mCurrent : KxVector2(0.0f, 0.0f);
  const KxPoint position{s32(at.x), s32(at.y)};
  if (const sAppSound* sound = sAppSound::get()) {
    // The sound system holds the real values between frames. For a volume left alone, writeBack
    // below therefore stores what was just read.
    mCurrentBgm = unitValue(sound->mOptionBgmVolume);
    mCurrentSe = unitValue(sound->mOptionSeVolume);
  }
  if (t && t->mTrigger == 1) {
    // The defaults button is not tested in onTouchStart, so a touch on it also arms a flick; its
    // press is handled by update further down.
    if (!onTouchStart(position)) {
      mFlickStarted = true;
      mFlickStart = at;
    }
  } else if (t && t->mRelease == 1 && mFlickStarted) {
    const f32 dx = at.x - mFlickStart.x, dy = at.y - mFlickStart.y;
    const f32 d = std::sqrt(dx * dx + dy * dy);
    const sAppCamera* camera = sAppCamera::get();
    const f32 mean = camera ? f32(camera->mGameWidth + camera->mGameHeight) / 2.0f : 0.0f;
    // The test for d above 0 guards the division below; without a camera the limit is 0 and it is
    // the only length test. With a limit of 133.2, a move of dx 60 and dy -150 has d of about
    // 161.6 and up of about -0.93, so it turns to the next page.
    if (d > 0.0f && d >= FLICK_SHARE * mean) {
      const f32 up = dy / d;
      if (up < -FLICK_AXIS && isCurrentSequence(SEQ_FIRST_PAGE))
        nextPage();
      else if (up > FLICK_AXIS && (isCurrentSequence(SEQ_SECOND_PAGE) || isCurrentSequence(SEQ_SECOND_PAGE_ALT)))
        prevPage();
    }
    mFlickStarted = false;
  }
  if (mRno != STATE_INPUT) return;  // the credits took the touch

  if (t && t->mOn == 1) {
    if (mDragBgm) {
      mPanelBGM.dragTo(position);
      // A drag also sets the remembered volume, so dragging to 0 leaves 0 as the value that
      // unmuting returns to.
      mCurrentBgm = mRememberedBgm = mPanelBGM.getValue();
    } else if (mDragSe) {
      mPanelSE.dragTo(position);
      mCurrentSe = mRememberedSe = mPanelSE.getValue();
      const sAppSound* sound = sAppSound::get();
      // The sound system still holds the previous volume here because writeBack comes later. The
      // cue thus plays when the slider's value differs from the stored one, and not while the
      // finger rests on the same step.
      if (sound && mCurrentSe != sound->mOptionSeVolume) playSe(SE_CURSOR);
    }
    const sAppPad::cPad* pad = sAppPad::getPlayerTable();
    const bool pressed = t->mTrigger == 1 || (pad && pad->isTrigger(PAD_TOUCH));
    mPanelCredits.update(true, pressed, position);
    mPanelDefaults.update(true, pressed, position);
    writeBack();
  } else {
    mPanelCredits.update(false, false, position);
    mPanelDefaults.update(false, false, position);
    mDragBgm = mDragSe = false;
    // Follows the update above, which turns a held button into a decided one on release, so the
    // defaults apply in that same frame.
    if (mPanelDefaults.isLook(LOOK_DECIDED)) resetToDefaults();
  }
  mPanelBGM.setKnobColor(mDragBgm ? KNOB_DRAGGED : kOpaqueWhite);
  mPanelSE.setKnobColor(mDragSe ? KNOB_DRAGGED : kOpaqueWhite);
}

// Walks through the credits one step at a time: request the archive, wait for it, fade to black,
// start the credits, wait for their end, fade to black again, then clean up and fade back in.
// mCreditsFade is 0 on the first frame of a fading step and guards the work to be done once.
void uIOSOptionGUI::updateCredits() {
  sAppUnit* units = sAppUnit::get();
  sAppResource* resources = sAppResource::get();
  sAppSound* sound = sAppSound::get();
  switch (mSubStep) {
    case 0:
      mArchiveAdded = resources && resources->addArchive(sAppResource::LIST_COMMON, CREDIT_ARCHIVE, true);
      mCreditsFade = 0;
      mSubStep = 1;
      break;
    case 1:
      // Without the archive (no such file, or no archives at all) the
      // credits read their files one by one: nothing to wait for.
      if (!mArchiveAdded || !resources || resources->isLoadedArchive(CREDIT_ARCHIVE) ||
          resources->isLoadedAllArchive()) {
        if (units) units->createCreditScrTextGUI();
        mSubStep = 2;
      }
      break;
    case 2:
      if (!mCreditsFade) {
        mRememberedStream = sound ? sound->findPlayingStreamNo(0) : -1;
        // A stream number of 0 or more can only have come from the sound system, so the pointer is
        // not null here.
        if (mRememberedStream >= 0) sound->stopAllStreamFade(STOP_STREAMS_MS);
      }
      if (fadeStep(mCreditsFade, kOpaqueBlack, 0.0f, 1.0f)) {
        mCreditsFade = 0;
        mSubStep = 3;
      }
      break;
    case 3: {
      uCreditScrTextGUI* credits = units ? units->getCreditScrTextGUI().get() : nullptr;
      // Waits behind the black cover until the credits are ready; only then are the options hidden
      // and the cover faded out.
      if (credits && !credits->isReady()) break;
      mPanelCredits.play(LOOK_NORMAL);
      setVisibleAll(false);
      if (uMasterFader* fader = masterFader()) fader->request(fader->getColor(), 1.0f, 0.0f, FADE_FRAMES);
      if (credits) credits->start();
      mSubStep = 4;
      break;
    }
    case 4: {
      const uCreditScrTextGUI* credits = units ? units->getCreditScrTextGUI().get() : nullptr;
      const uBackBtnGUI* back = backButton();
      const bool backTapped = back && (back->mBtnFlags & (uBackBtnGUI::BTN_ACTIVATED | uBackBtnGUI::BTN_DECIDED));
      // Without a credits unit this step ends at once, so the player still gets back to the
      // options.
      if (!credits || credits->isEnded() || backTapped) {
        mCreditsFade = 0;
        mSubStep = 5;
      }
      break;
    }
    case 5:
      if (!mCreditsFade) setVisibleAll(true);
      if (fadeStep(mCreditsFade, kOpaqueBlack, 0.0f, 1.0f)) {
        mCreditsFade = 0;
        mSubStep = 6;
      }
      break;
    case 6:
      if (!mCreditsFade) {
        // Music, back button and removal of the credits are all handled while the screen is black,
        // before the fade in is requested below. The stream restarts only if one was playing in
        // step 2.
        if (mRememberedStream >= 0 && sound) sound->playStream(0, mRememberedStream);
        if (uBackBtnGUI* back = backButton()) back->open(false);
        if (units) units->deleteCreditScrTextGUI();
      }
      if (fadeStep(mCreditsFade, kOpaqueBlack, 1.0f, 0.0f)) {
        // The archive goes last, after the credits unit has been asked to go on the step's first
        // frame.
        if (resources) resources->removeArchive(CREDIT_ARCHIVE);
        mCreditsFade = 0;
        mSubStep = 0;
        mRno = STATE_INPUT;
      }
      break;
    default:
      mSubStep = 0;
      mRno = STATE_INPUT;
      break;
  }
}
