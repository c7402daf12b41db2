/*
 * Runs one picture of the court record, either the large one, with mSize 0, or a small one in the
 * list. setLayout loads the layout and finds the instance; before that the look and position
 * methods do nothing visible. playSequence changes the look and points the picture object at this
 * unit's texture slot, which setPicture fills. moveSecond carries the opening and closing states
 * forward as animations end, while updateInput turns touches and the decide button into presses
 * and reports a selection to the owner.
 */
#include "game/court/uCourtFileGUIThumbnail.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/core/KxPropertyList.h"
#include "engine/core/sResource.h"
#include "engine/framework/cTouchBuffer.h"
#include "engine/framework/sAppPad.h"
#include "engine/framework/sAppTouch.h"
#include "engine/gui/cGUIInstAnimation.h"
#include "engine/gui/cGUIObjPolygon.h"
#include "engine/gui/rGUI.h"
#include "engine/gui/sGUI.h"
#include "engine/render/rTexture.h"
#include "game/court/cCourtItemTable.h"
#include "game/court/uCourtFileGUIPlate.h"
#include "game/court/uSubPanelCtrlGUI.h"
#include "game/framework/sAppSound.h"

KX_DEFINE_DTI_NAMED(uCourtFileGUI::uThumbnail, "uCourtFileGUI::uThumbnail", uAppGUI, 0);

namespace nCourtThumbnail {

// Fades over the 32 units inside each edge, in steps of 8: x = 160 gives 80, x = 900 gives 112,
// and from 182 to 882 it is 255. The ramp peaks at 8 * 31 = 248, so it fits a byte.
u8 edgeAlpha(f32 x) {
  if (x < 150.0f || x > 914.0f) return 1;
  s32 a = 255;
  if (x < 182.0f) a = 8 * s32(std::trunc(x - 150.0f));
  else if (x > 882.0f) a = 8 * s32(std::trunc(914.0f - x));
  // The very edge keeps a trace of the picture.
  return u8(a == 0 ? 1 : a);
}

bool isPlainSampled(s32 sequence) {
  switch (sequence) {
    case 1000001: case 1000002: case 1000005: case 1000017: case 1000018:
    case 1000039: case 1000040: case 1000041: case 1000042: return true;
    default: return false;
  }
}

void applyEdgeFade(cGUIInstance* instance, f32 x, bool dimShadow) {
  auto* anim = kxCast<cGUIInstAnimation>(instance);
  cGUIObjRoot* root = anim ? anim->getAnimationRoot() : nullptr;
  if (!root) return;
  const u8 a = edgeAlpha(x);
  for (s32 id : {2, 14, 23})
    if (auto* p = kxCast<cGUIObjPolygon>(root->getObject(id))) p->setVertexAlpha(a);
  // Object 21 is held to 100/255 of the others when dimmed: 255 becomes 100, 80 becomes 31, and
  // the edge value 1 becomes 0.
  if (auto* p = kxCast<cGUIObjPolygon>(root->getObject(21))) p->setVertexAlpha(dimShadow ? u8(u32(a) * 100 / 255) : a);
}

// The picture behind a slot can change while its number stays the same. Going through an id that
// is no slot makes the second call a real change.
void refreshPicture(cGUIInstance* instance, u32 slot) {
  auto* anim = kxCast<cGUIInstAnimation>(instance);
  cGUIObjRoot* root = anim ? anim->getAnimationRoot() : nullptr;
  if (auto* t = root ? kxCast<cGUIObjTexture>(root->getObject(PICTURE_OBJECT)) : nullptr) {
    t->setTextureId(~0u);
    t->setTextureId(slot);
  }
}

// Puts the picture at path into a slot of the unit's layout. The slot must already hold a texture,
// otherwise nothing happens.
void setSlotPicture(uGUI* unit, u32 slot, const char* path) {
  rGUI* layout = unit ? unit->getResource() : nullptr;
  sResource* manager = sResource::get();
  // An empty row has no picture to ask for: the slot keeps its own.
  if (!layout || !manager || !path || !*path || !layout->getTexture(slot)) return;
  // The old picture goes before the new one loads: only one stays in memory.
  if (rTexture* old = layout->replaceTexture(slot, nullptr)) old->release();
  char localised[sGUI::PATH_SIZE] = {};
  const sGUI* gui = sGUI::get();
  // When no language path can be made, the path is used as given.
  if (!gui || !gui->replaceLanguagePath(localised, path, 0)) std::snprintf(localised, sizeof localised, "%s", path);
  cResource* got = manager->requestResource(&rTexture::DTI, localised, sResource::REQUEST_NOW);
  rTexture* texture = kxCast<rTexture>(got);
  // The request's reference becomes the slot's.
  if (texture) layout->replaceTexture(slot, texture);
  else if (got) manager->releaseResource(got);
}

}  // namespace nCourtThumbnail

namespace {

using namespace nCourtThumbnail;

constexpr u32 PAD_DECIDE = 14;

const sAppPad::cPad* firstPad() { return sAppPad::getPlayerTable(); }

// True for as long as the press lasts, where isPressedNow is true only as it starts. Either touch
// or the decide button is enough.
bool isHeld() {
  const cTouchBuffer* touch = sAppTouch::getCurrentBuffer();
  const sAppPad::cPad* pad = firstPad();
  return (touch && touch->mOn != 0) || (pad && pad->isOn(PAD_DECIDE));
}

bool isPressedNow() {
  const cTouchBuffer* touch = sAppTouch::getCurrentBuffer();
  const sAppPad::cPad* pad = firstPad();
  return (touch && touch->mTrigger == 1) || (pad && pad->isTrigger(PAD_DECIDE));
}

void playSelectSe() {
  if (sAppSound* sound = sAppSound::get()) sound->playSe(0, 0);
}

}  // namespace

uCourtFileGUI::uThumbnail::uThumbnail(uCourtFileGUI* owner, uPlate* plate, s32 layout, u32 size, f32 x, f32 y,
                                      u32 number)
    : mThumbnail(number), mSize(size), mLayout(layout) {
  mpOwner = owner;
  mpPlate = plate;
  mPos[0] = x, mPos[1] = y;
  // The remainder keeps the printed number to three digits at most, which bounds the length of the
  // name.
  std::snprintf(mName, sizeof mName, "evidence[%u]", number % 1000);
  setPriority(number == 0 ? 225 : 220);
}

void uCourtFileGUI::uThumbnail::registerProperties(KxPropertyList* list) {
  list->addField<KX_PROP_U32>("mThumbnail", this, &mThumbnail);
  list->addField<KX_PROP_U32>("mSize", this, &mSize);
  list->addField<KX_PROP_CLASSREF>("mpInstThumbnail", this, &mpInstThumbnail, KX_PROP_NO_SAVE);
  list->addField<KX_PROP_CLASSREF>("mpObjNull", this, &mpObjNull, KX_PROP_NO_SAVE);
  uAppGUI::registerProperties(list);
}

void uCourtFileGUI::uThumbnail::setup() {
  uAppGUI::setup();
  setDrawView(DRAW_VIEW_GUI);
  setPriority(mThumbnail == 0 ? 225 : 220);
}

void uCourtFileGUI::uThumbnail::kill() {
  // The layout is shared: only this unit's hold on it goes.
  setResource(nullptr);
  // Cleared because the instance belongs to the layout just let go. With the pointer null, the
  // look and position methods return early.
  mpInstThumbnail = nullptr;
  mpObjNull = nullptr;
  uAppGUI::kill();
}

void uCourtFileGUI::uThumbnail::setLayout(s32 list) {
  loadGUI(LAYOUT, true);
  mpInstThumbnail = kxCast<cGUIInstAnimation>(getInstance(u32(INSTANCE)));
  if (!mpInstThumbnail)
    nativeDebugPrintf(KX_DEBUG_ERROR, "uAppGUI::getObject() Instance is null.\n%s:id=%d\n", DTI.getName(), INSTANCE);
  if (mpInstThumbnail) mpInstThumbnail->setMouseReaction(true);
  // Applies the position kept in mPos, which may have been set before there was an instance to
  // move.
  setPosition(mPos[0], mPos[1]);
  playSequence(mSize == 0 ? SEQ_LARGE_IDLE : SEQ_SMALL_NORMAL);
  mpObjNull = getObject<cGUIObject>(mpInstThumbnail, NULL_OBJECT);
  mLayout = list;
}

// Looks are changed through here rather than on the instance, so that the picture object is given
// this unit's slot again after each change.
void uCourtFileGUI::uThumbnail::playSequence(s32 sequence) {
  if (!mpInstThumbnail) return;
  mpInstThumbnail->setSequenceId(sequence);
  if (auto* t = getObject<cGUIObjTexture>(mpInstThumbnail, PICTURE_OBJECT)) {
    t->setTextureId(getSlot());
    // The small looks show the picture at its own size: no filtering.
    if (isPlainSampled(sequence)) t->setSamplerState(0);
  }
}

// A small thumbnail appears and starts opening at once. The large one is hidden and moveSecond
// shows it in its first step, together with its opening look. selected is only remembered here and
// decides the look once the opening has ended.
void uCourtFileGUI::uThumbnail::setSelectLook(bool selected, bool arrival) {
  mIsSelected = selected;
  if (mSize != 0) {
    setShown(true);
    playSequence(arrival ? SEQ_SMALL_OPEN_ARRIVAL : SEQ_SMALL_OPEN);
    setState(STATE_OPENING_SMALL);
  } else {
    setShown(false);
    setState(STATE_OPENING_LARGE);
  }
}

// Also drops a press in progress, so a release that follows is not taken as a choice.
void uCourtFileGUI::uThumbnail::setCursor(bool on) {
  playSequence(on ? SEQ_SMALL_SELECTED : SEQ_SMALL_NORMAL);
  setState(on ? STATE_SELECTED : STATE_NORMAL);
  mIsPressing = false;
}

// Returns to the resting look and state; whether the unit is drawn is not changed.
void uCourtFileGUI::uThumbnail::hide() {
  playSequence(mSize == 0 ? SEQ_LARGE_IDLE : SEQ_SMALL_NORMAL);
  setState(STATE_NORMAL);
}

void uCourtFileGUI::uThumbnail::setPosition(f32 x, f32 y) {
  // Kept even without an instance, for setLayout to apply later.
  mPos[0] = x, mPos[1] = y;
  if (!mpInstThumbnail) return;
  mpInstThumbnail->setPositionX(x);
  mpInstThumbnail->setPositionY(y);
  applyEdgeFade(mpInstThumbnail, x, true);
}

// Reads the instance, not mPos: before setLayout the result is (0, 0) even if a position was
// given.
KxVector2 uCourtFileGUI::uThumbnail::getPosition() const {
  if (!mpInstThumbnail) return KxVector2(0.0f, 0.0f);
  return KxVector2(mpInstThumbnail->getPositionX(), mpInstThumbnail->getPositionY());
}

void uCourtFileGUI::uThumbnail::setPicture(const char* path) {
  setSlotPicture(this, getSlot(), path);
  refreshPicture(mpInstThumbnail, getSlot());
}

void uCourtFileGUI::uThumbnail::playLook(s32 n) {
  if (n >= 0 && n < LOOK_NUM) playSequence(LOOK[n]);
}

void uCourtFileGUI::uThumbnail::setVisible(bool on) {
  if (mpInstThumbnail) mpInstThumbnail->setVisible(on);
}

void uCourtFileGUI::uThumbnail::showAddEvidence(s32 id) {
  setDraw(true);
  setShown(true);
  // The order matters: the slot to fill belongs to the layout, so it is loaded before the picture
  // is set. setLayout also plays a resting look, so the arrival look has to come last.
  setLayout(0);
  setPicture(nCourtItem::getPicturePath(0, id));
  playSequence(SEQ_ARRIVAL);
}

void uCourtFileGUI::uThumbnail::showReplaceEvidence(s32 id) {
  setDraw(true);
  setShown(true);
  setLayout(0);
  setPicture(nCourtItem::getPicturePath(0, id));
  playSequence(SEQ_REPLACE);
}

// No instance counts as ready, so the opening states cannot wait forever for an animation.
bool uCourtFileGUI::uThumbnail::isReady() const { return !mpInstThumbnail || mpInstThumbnail->isAnimationEnd(); }

void uCourtFileGUI::uThumbnail::moveSecond() {
  uAppGUI::moveSecond();
  const bool ended = isReady();
  switch (getState()) {
    case STATE_SELECTED_OPENED:
      if (ended) {
        playSequence(SEQ_SMALL_SELECTED);
        setState(STATE_SELECTED);
      }
      break;
    case STATE_OPENING_SMALL:
      if (!ended) break;
      if (mIsSelected) {
        playSequence(SEQ_SMALL_SELECTED);
        // A selected small thumbnail passes through this state and reaches STATE_SELECTED, where
        // it takes input, only after one more finished animation.
        setState(STATE_SELECTED_OPENED);
      } else {
        playSequence(SEQ_SMALL_NORMAL);
        setState(STATE_NORMAL);
      }
      break;
    case STATE_OPENING_LARGE:
      if (getStep() == 0) {
        setShown(true);
        playSequence(SEQ_LARGE_OPEN);
        setState(STATE_OPENING_LARGE, 1);
      } else if (isReady()) {
        playSequence(SEQ_LARGE_IDLE);
        setState(mIsSelected ? STATE_SELECTED_OPENED : STATE_NORMAL);
      }
      break;
    case STATE_CLOSING:
      if (getStep() == 0) {
        // The step makes the closing look start once; later passes leave it to play.
        playSequence(mSize != 0 ? SEQ_SMALL_CLOSE : SEQ_LARGE_CLOSE);
        setState(STATE_CLOSING, 1);
      }
      break;
    default: break;
  }
}

bool uCourtFileGUI::uThumbnail::isHit() const {
  // With input disabled this is false, so a press still held falls back to the state it came from.
  if (!uSubPanelCtrlGUI::isInputEnable() || !isMove() || !mpInstThumbnail) return false;
  const cTouchBuffer* touch = sAppTouch::getCurrentBuffer();
  if (!touch) return false;
  return isHitInstanceObject(mpInstThumbnail, HIT_OBJECT, KxPoint{s32(touch->mCurrent.x), s32(touch->mCurrent.y)});
}

// state tells updateInput whether the press began on a selected or an unselected thumbnail.
// mTouchPos keeps where it began, or its older value if there is no touch buffer.
void uCourtFileGUI::uThumbnail::press(u32 state) {
  playSequence(SEQ_PRESSED);
  if (const cTouchBuffer* touch = sAppTouch::getCurrentBuffer()) {
    mTouchPos[0] = touch->mCurrent.x;
    mTouchPos[1] = touch->mCurrent.y;
  }
  mIsPressing = true;
  setState(state);
}

bool uCourtFileGUI::uThumbnail::updateInput(s32 item) {
  // Returns true when a press starts on an unselected thumbnail and when one on the selected
  // thumbnail is released. The release that selects a new item returns false. While held, sliding
  // off cancels the press; the release itself is not tested for position.
  switch (getState()) {
    case STATE_NORMAL:
      if (!isHit() || !isPressedNow()) return false;
      press(STATE_PRESS_NORMAL);
      return true;
    case STATE_SELECTED:
      if (isHit() && isPressedNow()) press(STATE_PRESS_SELECTED);
      return false;
    case STATE_PRESS_SELECTED:
      if (isHeld()) {
        if (!isHit()) {
          playSequence(SEQ_SMALL_SELECTED);
          setState(STATE_SELECTED);
          mIsPressing = false;
        }
        return false;
      }
      setState(STATE_SELECTED);
      mIsPressing = false;
      playSequence(SEQ_SMALL_SELECTED);
      if (uCourtFileGUI* owner = mpOwner.get()) owner->setSelectIOS(true);
      playSelectSe();
      return true;
    case STATE_PRESS_NORMAL:
      if (isHeld()) {
        if (!isHit()) {
          playSequence(SEQ_SMALL_NORMAL);
          setState(STATE_NORMAL);
          mIsPressing = false;
        }
        return false;
      }
      // No state is set here on release: leaving STATE_PRESS_NORMAL depends on selectItem turning
      // the cursor on, which sets STATE_SELECTED.
      mIsPressing = false;
      if (uCourtFileGUI* owner = mpOwner.get()) {
        owner->setSelectIOS(true);
        playSelectSe();
        // Turns this thumbnail's cursor on.
        owner->selectItem(item);
      }
      return false;
    default: return false;
  }
}
