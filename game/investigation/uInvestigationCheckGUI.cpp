/*
 * Runs the screen on which a found fingerprint, left, is compared with a candidate's, right,
 * picked from a looping row of person cards. Each move() runs the current routine: intro,
 * selection, success, failure or leaving. success(), failure() and exit() switch it from outside,
 * and layout events add sounds, hide marks or stop their placing. List changes pass through
 * updateList(), which feeds the cards, the name plate and the controller from one position. The
 * scenario's person files are shared: prepareList() swaps in the candidates, startList() then
 * counts and loads them, and restoreList() must follow to bring the held files back.
 */
#include "game/investigation/uInvestigationCheckGUI.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "engine/core/KxPropertyList.h"
#include "engine/core/KxRandom.h"
#include "engine/core/sResource.h"
#include "engine/framework/cTouchBuffer.h"
#include "engine/framework/sAppPad.h"
#include "engine/framework/sAppTouch.h"
#include "engine/gui/cGUIInstAnimation.h"
#include "engine/gui/cGUIObjMessage.h"
#include "engine/gui/cGUIObjPolygon.h"
#include "engine/gui/rGUI.h"
#include "engine/gui/rGUIMessage.h"
#include "engine/gui/sGUI.h"
#include "engine/render/rTexture.h"
#include "game/court/cCourtItemTable.h"
#include "game/framework/sAppFade.h"
#include "game/framework/sAppSound.h"
#include "game/framework/sAppUnit.h"
#include "game/framework/uFader.h"
#include "game/investigation/rFinger.h"
#include "game/investigation/uInvestigationGUI.h"
#include "game/script/sScenario.h"

KX_DEFINE_DTI(uInvestigationCheckGUI, uAppGUI, 0);
KX_DEFINE_ROUTINE_CTRL(uInvestigationCheckGUI);

namespace {

using G = uInvestigationCheckGUI;

constexpr u32 PAD_DECIDE = 14;
constexpr u32 BGM_FADE = 800;
// Pause between two pairs of marks on a success, counted down by getDeltaTime(); with a delta of 1
// it lasts fifteen passes.
constexpr f32 MARK_INTERVAL = 15.0f;
constexpr s32 PROFILE = 1;  // the person-file kind of the item tables

// Layout ids.
constexpr s32 INST_BASE = 3, INST_FINGER00 = 4, INST_FINGER01 = 5, INST_WINDOW = 7, INST_MARK = 11,
              INST_INFO = 28, INST_LABEL = 29, INST_PREV = 30, INST_NEXT = 32, INST_BUTTON = 35;
// Indexed by card, so entry i is the slot whose position and scale setup() gives to card i. The
// order of the entries is the order of the cards in the row.
constexpr s32 SLOT_INSTANCE[G::CARD_NUM] = {15, 13, 33, 16, 17};
// OBJ_LAMP is the first of a run: lamp i is addressed as OBJ_LAMP + i, so with twelve marks the
// objects 47 to 58 have to stay lamps in the layout.
constexpr s32 OBJ_PRINT = 35, OBJ_PRINT_TEXTURE = 2, OBJ_GLOW = 33, OBJ_GAUGE = 12, OBJ_GAUGE_FRAME = 46,
              OBJ_LAMP = 47, OBJ_ARROW = 22, OBJ_LABEL_STYLE = 26, OBJ_AGE = 31;
// Texture slots of the layout's resource. The print objects are pointed at these slots, and
// changeTexture() swaps what a slot holds, so both uses must keep the same number.
constexpr u32 TEXTURE_FOUND = 6, TEXTURE_CANDIDATE = 12;

// Looks.
constexpr s32 SEQ_IDLE = 1, SEQ_SHOW = 2, SEQ_CLOSED = 7, SEQ_WINDOW_OPEN = 10004, SEQ_BUTTON_HELD = 10006,
              SEQ_PRESSED = 10009, SEQ_ARROW_SELECT = 1000033, SEQ_GLOW_FOUND = 1000002,
              SEQ_GLOW_CANDIDATE = 1000003;

// The language table: Japanese (0), English (1).
struct Language {
  const char* message;
  // nameObj and captionObj are texts on the name plate and windowObj is the title in the window.
  // The three label values are sequences for the plate, not objects.
  s32 nameObj, captionObj, windowObj, labelOn, labelOff, labelStyle;
  // Whether updateList() fills the age text on the name plate.
  bool age;
};
constexpr Language LANGUAGE[2] = {{"msg\\UI_jpn", 5, 6, 4, 1000017, 1000018, 1000008, false},
                                  {"msg\\UI_eng", 28, 29, 45, 1000020, 1000019, 1000010, true}};
// Every language other than Japanese gets the English row.
const Language& language() { return LANGUAGE[uAppGUI::isJapanese() ? 0 : 1]; }

const cTouchBuffer* touch() { return sAppTouch::getCurrentBuffer(); }
const sAppPad::cPad* pad() { return sAppPad::getPlayerTable(); }
bool padHeld() { return pad() && pad()->isOn(PAD_DECIDE); }
bool padPressed() { return pad() && pad()->isTrigger(PAD_DECIDE); }
// Coordinates are cut to whole numbers; without a touch buffer the point is (-1, -1).
KxPoint touchPoint() {
  const cTouchBuffer* t = touch();
  return t ? KxPoint{s32(t->mCurrent.x), s32(t->mCurrent.y)} : KxPoint{-1, -1};
}

void playSe(s32 kind, s32 no) {
  if (sAppSound* sound = sAppSound::get()) sound->playSe(kind, no);
}

void play(cGUIInstance* instance, s32 sequence) {
  if (auto* a = kxCast<cGUIInstAnimation>(instance)) a->setSequenceId(sequence);
}
// A missing instance counts as finished, so a routine waiting for an animation moves on when the
// layout lacks that piece.
bool isAnimationEnd(const cGUIInstance* instance) { return !instance || instance->isAnimationEnd(); }

void putText(cGUIObjMessage* object, const std::string& text) {
  if (object) object->setMessage(text.c_str(), u32(text.size()));
}

// Fixes the object on one frame, which the callers use as an index: the gauge gets the mark count,
// and a lamp its own number or 0.
void setObjectFrame(cGUIObject* object, f32 frame) {
  if (!object) return;
  object->setFixFrame(true);
  object->setFrame(true, frame);
}

}  // namespace

G::uInvestigationCheckGUI(uInvestigationGUI* controller) : uAppGUI(LAYOUT), mpController(controller) {}

G::~uInvestigationCheckGUI() {
  releaseMessage(mpCaptionMessage);
  releaseMessage(mpNameMessage);
  releasePictures();
  mPictureList.clear(true);
  releaseMessage(mpUIMessage);
  for (cUnitRef<uFingerprintThumbnail>& card : mThumbRef) card = nullptr;
}

void G::registerProperties(KxPropertyList* list) {
  list->addField<KX_PROP_CLASSREF>("mpController", this, &mpController, KX_PROP_NO_SAVE);
  list->addField<KX_PROP_CLASSREF>("mpBase", this, &mpBase, KX_PROP_NO_SAVE);
  list->addField<KX_PROP_CLASSREF>("mpWindow", this, &mpWindow, KX_PROP_NO_SAVE);
  list->addField<KX_PROP_CLASSREF>("mpFinger00", this, &mpFinger00, KX_PROP_NO_SAVE);
  list->addField<KX_PROP_CLASSREF>("mpFinger01", this, &mpFinger01, KX_PROP_NO_SAVE);
  list->addField<KX_PROP_CLASSREF>("mpCutin", this, &mpCutin, KX_PROP_NO_SAVE);
  list->addField<KX_PROP_CLASSREF>("mpGauge", this, &mpGauge, KX_PROP_NO_SAVE);
  list->addField<KX_PROP_CLASSREF>("mpGaugeObj", this, &mpGaugeObj, KX_PROP_NO_SAVE);
  list->addField<KX_PROP_CLASSREF>("mpFingerTex00", this, &mpFingerTex00, KX_PROP_NO_SAVE);
  list->addField<KX_PROP_CLASSREF>("mpFingerTex01", this, &mpFingerTex01, KX_PROP_NO_SAVE);
  list->addField<KX_PROP_BOOL>("mIsWait", this, &mIsWait, KX_PROP_NO_SAVE);
  list->addField<KX_PROP_BOOL>("mMiss", this, &mMiss, KX_PROP_NO_SAVE);
  list->addField<KX_PROP_U32>("mMarkCount", this, &mMarkCount, KX_PROP_NO_SAVE);
  list->addField<KX_PROP_F32>("mMarkTimer", this, &mMarkTimer, KX_PROP_NO_SAVE);
  list->addField<KX_PROP_U32>("mSuccessCount", this, &mSuccessCount, KX_PROP_NO_SAVE);
  // The events are bound to the same methods that callers use, so firing one really switches the
  // routine or places a mark.
  list->addEvent("成功", this, &G::success);
  list->addEvent("失敗", this, &G::failure);
  list->addEvent("退場", this, &G::exit);
  list->addEvent("＋マーク位置セット", this, &G::setMark);
  uAppGUI::registerProperties(list);
}

void G::setup() {
  // 1: the layout, playing and shown.
  setupPlay(true);
  setPlay(true);
  setShown(true);
  // 2: the panels, the button and the print textures.
  mpBase = findLayoutInstance<cGUIInstance>(INST_BASE);
  mpWindow = findLayoutInstance<cGUIInstAnimation>(INST_WINDOW);
  mpFinger00 = findLayoutInstance<cGUIInstAnimation>(INST_FINGER00);
  mpFinger01 = findLayoutInstance<cGUIInstAnimation>(INST_FINGER01);
  mpButtonInst = findLayoutInstance<cGUIInstAnimation>(INST_BUTTON);
  mIsButtonDone = false;
  cGUIObject* print00 = mpFinger00 ? getObject<cGUIObject>(mpFinger00, OBJ_PRINT) : nullptr;
  cGUIObject* print01 = mpFinger01 ? getObject<cGUIObject>(mpFinger01, OBJ_PRINT) : nullptr;
  mpFingerTex00 = print00 ? getChildObj<cGUIObjTexture>(print00, OBJ_PRINT_TEXTURE) : nullptr;
  mpFingerTex01 = print01 ? getChildObj<cGUIObjTexture>(print01, OBJ_PRINT_TEXTURE) : nullptr;
  setObjectFrame(mpFingerTex00, 0.0f);
  setObjectFrame(mpFingerTex01, 1.0f);
  // The frame names the panel's slot; the slot is set too, so that a layout
  // without a track for it still shows the right print.
  if (mpFingerTex00) mpFingerTex00->setTextureId(TEXTURE_FOUND);
  if (mpFingerTex01) mpFingerTex01->setTextureId(TEXTURE_CANDIDATE);
  // The right print stays hidden until setCandidateTexture() supplies the first candidate.
  if (mpFingerTex01) mpFingerTex01->setVisible(false);
  // 3: twelve marks on each print, clones of the hidden template.
  cGUIInstance* mark = findLayoutInstance<cGUIInstAnimation>(INST_MARK);
  if (mark) mark->setVisible(false);
  cGUIInstance* panels[2] = {mpFinger00, mpFinger01};
  for (u32 side = 0; side < 2; ++side)
    for (u32 i = 0; i < MARK_NUM; ++i) {
      // Without the template or the panel the entry stays null, and the code that uses the marks
      // skips it or counts its animation as ended.
      cGUIInstAnimation* clone = mark && panels[side] ? kxCast<cGUIInstAnimation>(cloneInstance(mark)) : nullptr;
      mMark[side][i] = clone;
      if (!clone) continue;
      clone->setEnable(true);
      // Each clone belongs to its own panel, so the one position setMark() gives to a pair falls
      // on the same spot of both prints.
      panels[side]->addChild(clone);
      clone->setVisible(false);
    }
  play(mpFinger00, SEQ_CLOSED);
  play(mpFinger01, SEQ_CLOSED);
  // 4: the counter and the window's title by language.
  const Language& lang = language();
  mpUIMessage = requestMessage(lang.message);
  mpGauge = mpWindow ? getObject<cGUIObjMessage>(mpWindow, OBJ_GAUGE) : nullptr;
  putText(mpGauge, "00");
  mpGaugeObj = mpWindow ? getObject<cGUIObject>(mpWindow, OBJ_GAUGE_FRAME) : nullptr;
  if (mpWindow) getObject<cGUIObject>(mpWindow, OBJ_LAMP);
  if (mpWindow)
    for (s32 id : {LANGUAGE[0].windowObj, LANGUAGE[1].windowObj})
      if (cGUIObject* o = getObject<cGUIObject>(mpWindow, id)) o->setVisible(id == lang.windowObj);
  // 5: the intro.
  setPriority(1);
  play(mpWindow, SEQ_WINDOW_OPEN);
  startRoutine(&G::stateIntro, 0);
  // stateIntro() waits for the end of the current sequence, so the intro sequence has to be
  // started together with the routine.
  playSequence(SEQ_INTRO);
  // 6: the found print on the left.
  const rFinger* finger = mpController ? mpController->mpFinger : nullptr;
  // Goes from the controller's hit index to the found print, then to its owner and that owner's
  // picture. If a step finds nothing, the left print keeps the texture the layout came with.
  const s32 at = finger ? finger->findFingerByHitId(mpController->mHitIndex) : -1;
  const rFinger::cFingerParam* found = at >= 0 ? finger->getFingerParam(u32(at)) : nullptr;
  const rFinger::cProfParam* owner = found ? finger->findProfParam(s32(found->ProfId)) : nullptr;
  if (owner && *owner->getTexturePath())
    if (rTexture* texture = uAppGUI::requestLocalTexture(owner->getTexturePath())) {
      changeTexture(getResource(), TEXTURE_FOUND, texture);
      // The reference from the request is given back only after the layout has been handed the
      // texture.
      texture->release();
    }
  // 7: the five cards where the layout's slots put them.
  sAppUnit* units = sAppUnit::get();
  for (u32 i = 0; i < CARD_NUM; ++i) {
    auto* slot = findLayoutInstance<cGUIInstNull>(SLOT_INSTANCE[i]);
    auto* scaled = slot ? kxCast<cGUIInstNull>(slot->getChild()) : nullptr;
    // The large card's slot is nested one level deeper: its offset sits in the child of the scaled
    // node. For the other cards the scaled node carries the offset as well.
    auto* offset = i == uFingerprintThumbnail::LARGE_CARD && scaled ? kxCast<cGUIInstNull>(scaled->getChild()) : scaled;
    if (slot && !offset)
      nativeDebugPrintf(KX_DEBUG_ERROR, "uAppGUI::getObject() Instance is null.\n%s:id=%d\n", DTI.getName(),
                        SLOT_INSTANCE[i]);
    // The defaults keep the sum below valid when a node is missing: position 0 and scale 1, so a
    // card without a slot lands at (0, 0).
    const KxVector2 q = slot ? KxVector2(slot->getPositionX(), slot->getPositionY()) : KxVector2(0.0f, 0.0f);
    const KxVector2 s = scaled ? KxVector2(scaled->getScaleX(), scaled->getScaleY()) : KxVector2(1.0f, 1.0f);
    const KxVector2 p = offset ? KxVector2(offset->getPositionX(), offset->getPositionY()) : KxVector2(0.0f, 0.0f);
    // The slot's position is multiplied by the inner scale and the inner offset is added. With q
    // (100, 50), s (0.5, 0.5) and p (10, 20) the card is placed at (60, 45).
    auto* card = new uFingerprintThumbnail(KxVector2(p.x + q.x * s.x, p.y + q.y * s.y), s32(i),
                                           i != uFingerprintThumbnail::LARGE_CARD, s);
    if (!units || !units->addUnit(card, sAppUnit::LINE_GUI_01, 0)) {
      // The card was not taken over, so it is still owned here. Its reference stays empty, and
      // later loops skip it.
      delete card;
      continue;
    }
    card->setShown(false);
    mThumbRef[i] = card;
  }
  // 8: the arrows.
  for (u32 a = 0; a < 2; ++a) {
    // Index 0 is the previous arrow and 1 the next one; isArrowTouched() and stateSelect() rely on
    // this order.
    mpArrowInst[a] = findLayoutInstance<cGUIInstAnimation>(a == 0 ? INST_PREV : INST_NEXT);
    mpArrowObj[a] = mpArrowInst[a] ? getObject<cGUIObject>(mpArrowInst[a], OBJ_ARROW) : nullptr;
  }
  // 9: the texts of the person files, kept loaded while the list shows.
  mpNameMessage = requestMessage("msg\\evidence_name_00_jpn");
  mpCaptionMessage = requestMessage("msg\\evidence_caption_00_jpn");
  // 10: the name plate.
  mpInfoInst = findLayoutInstance<cGUIInstance>(INST_INFO);
  mpLabelInst = findLayoutInstance<cGUIInstAnimation>(INST_LABEL);
  if (mpLabelInst) {
    mpLabelInst->setMouseReaction(true);
    mpNameObj = getObject<cGUIObjMessage>(mpLabelInst, lang.nameObj);
    mpCaptionObj = getObject<cGUIObjMessage>(mpLabelInst, lang.captionObj);
    mpLabelObj = getObject<cGUIObject>(mpLabelInst, OBJ_LABEL_STYLE);
    mpAgeObj = getObject<cGUIObjMessage>(mpLabelInst, OBJ_AGE);
  }
  // 11.
  mIsCardTouched = mIsPrevHeld = mIsNextHeld = false;
  mHoldCount = 0;
  mIsSelectMode = false;
  playSe(15, 17);
}

void G::move() {
  // Cleared before the routine runs and set again by stateSelect(), so after move() it tells
  // whether this pass was spent in selection.
  mIsWait = false;
  mRoutine.run(this);
  uAppGUI::move();
}

// The cards are units of their own and would outlive this screen, so they are killed with it. The
// pictures and the layout resource are let go before the base class ends the unit.
void G::kill() {
  for (cUnitRef<uFingerprintThumbnail>& ref : mThumbRef) {
    if (uFingerprintThumbnail* card = ref.get()) card->kill();
    ref = nullptr;
  }
  releasePictures();
  setResource(nullptr);
  uAppGUI::kill();
}

// ---- routines ----

void G::stateIntro() {
  if (!isSequenceEnd()) return;
  play(mpFinger00, SEQ_IDLE);
  play(mpFinger01, SEQ_CLOSED);
  startRoutine(&G::stateSelect, 1);
  playSequence(SEQ_SELECT);
  // Selection begins locked: stateSelect() already runs, but it takes no input until
  // setSelectMode(false).
  setSelectMode(true);
}

bool G::isArrowTouched(u32 arrow) const {
  const cTouchBuffer* t = touch();
  // A fresh touch, a held touch or a press of the decide key all count as asking; the touch point
  // must then still lie on the arrow.
  const bool asked = (t && (t->mTrigger != 0 || t->mHold != 0)) || padPressed();
  if (!asked || arrow > 1 || !mpArrowInst[arrow]) return false;
  return isHitInstanceObject(mpArrowInst[arrow], OBJ_ARROW, touchPoint());
}

// Brings any position into 0 to mListNum - 1, and gives 0 for an empty list. The remainder of a
// negative number is negative, hence the correction: with 8 entries, -1 % 8 is -1 and becomes 7.
s32 G::wrap(s32 position) const {
  if (mListNum <= 0) return 0;
  const s32 r = position % mListNum;
  return r < 0 ? r + mListNum : r;
}

void G::stateSelect() {
  mIsWait = true;
  // The screen's own button.
  if (mpButtonInst && mpButtonInst->isVisible() && mpButtonInst->isAnimationEnd() &&
      isCurrentSequence(mpButtonInst, SEQ_BUTTON_HELD) && !mIsButtonHeld) {
    // mIsButtonHeld still holds the previous pass's answer here, since it is cleared further down.
    // The button therefore fires once its held animation has ended and it was not held in the pass
    // before.
    play(mpButtonInst, SEQ_PRESSED);
    mIsButtonDone = true;
  }
  mIsButtonHeld = false;
  const cTouchBuffer* t = touch();
  if (!mIsSelectMode && ((t && t->mOn != 0) || padHeld()) && mpButtonInst &&
      isHitObject(mpButtonInst, touchPoint()) && !mIsButtonDone) {
    // mIsButtonDone blocks a new hold after the button has fired.
    mIsButtonHeld = true;
    if (isCurrentSequence(mpButtonInst, SEQ_IDLE)) play(mpButtonInst, SEQ_BUTTON_HELD);
  }
  switch (subStep()) {
    case SELECT_START: setSubStep(SELECT_WAIT); break;
    case SELECT_WAIT: {
      if (mIsSelectMode || !t) break;
      if (t->mTrigger != 0) {
        // Kept so that the release can tell a tap on a card from a sideways drag.
        mTouchStart[0] = t->mCurrent.x;
        mTouchStart[1] = t->mCurrent.y;
        if (t->mOn != 0 || padHeld()) {
          if (isArrowTouched(0)) {
            mIsPrevHeld = true;
            setSubStep(SELECT_PREV);
          } else if (isArrowTouched(1)) {
            mIsNextHeld = true;
            setSubStep(SELECT_NEXT);
          }
        }
        // The chosen card is left out, as centring it would change nothing. If several cards
        // report the touch, the last one wins.
        for (u32 i = 0; i < CARD_NUM; ++i) {
          uFingerprintThumbnail* card = mThumbRef[i].get();
          if (!card || !card->isMove() || !card->getTrans() || !card->isShown()) continue;
          if (card->checkTouch() && card->getListIndex() != mSelectIndex) {
            mTouchCard = s32(i);
            mIsCardTouched = true;
          }
        }
      }
      if (t->mHold != 0) {
        // Counts passes with the finger held. On an arrow the count leads to a repeated step at
        // HOLD_REPEAT; anywhere else it goes back to 0 and the arrow is let go.
        mHoldCount += 1;
        if (mIsPrevHeld && isArrowTouched(0)) {
          if (mHoldCount >= HOLD_REPEAT) setSubStep(SELECT_PREV);
        } else if (mIsNextHeld && isArrowTouched(1)) {
          if (mHoldCount >= HOLD_REPEAT) setSubStep(SELECT_NEXT);
        } else {
          mIsPrevHeld = mIsNextHeld = false;
          mHoldCount = 0;
        }
      }
      if (t->mRelease != 0) {
        if (mIsCardTouched) {
          // A drag to the right gives a positive dx and steps back, one to the left steps forward.
          // Up to and including DRAG_SCROLL either way it counts as a tap, which brings the
          // touched card to the centre.
          const s32 dx = s32(std::trunc(t->mCurrent.x - mTouchStart[0]));
          if (dx > DRAG_SCROLL) {
            setSubStep(SELECT_PREV);
          } else if (dx < -DRAG_SCROLL) {
            setSubStep(SELECT_NEXT);
          } else {
            const uFingerprintThumbnail* card = getCard(u32(mTouchCard));
            // The row starts two entries before the touched one, which puts that entry on the
            // third card. With 8 files and entry 0 touched, -2 wraps to 6 and the cards show 6, 7,
            // 0, 1, 2.
            mListTop = wrap((card ? card->getListIndex() : mSelectIndex) - 2);
            setSubStep(SELECT_CENTRE);
          }
          mIsCardTouched = mIsPrevHeld = mIsNextHeld = false;
        } else if (t->mRight != 0) {
          setSubStep(SELECT_PREV);
        } else if (t->mLeft != 0) {
          setSubStep(SELECT_NEXT);
        }
      }
      break;
    }
    case SELECT_CENTRE:
      playSe(0, 0);
      updateList(mListTop);
      setSubStep(SELECT_WAIT);
      break;
    case SELECT_PREV:
    case SELECT_NEXT: {
      const u32 arrow = subStep() == SELECT_PREV ? 0 : 1;
      mListTop = wrap(mListTop + (arrow == 0 ? -1 : 1));
      playSe(0, 10);
      play(mpArrowInst[arrow], SEQ_PRESSED);
      // The count starts over after each step, so a held arrow has to reach HOLD_REPEAT again
      // before the next one.
      mHoldCount = 0;
      updateList(mListTop);
      setSubStep(SELECT_ARROWS);
      break;
    }
    case SELECT_ARROWS:
      // Touches do not move the list until both arrows have finished, so even a held arrow waits
      // for its animation between steps.
      if (isAnimationEnd(mpArrowInst[0]) && isAnimationEnd(mpArrowInst[1])) {
        play(mpArrowInst[0], SEQ_IDLE);
        play(mpArrowInst[1], SEQ_IDLE);
        setSubStep(SELECT_WAIT);
      }
      break;
    default: break;
  }
}

// Looks at the left mark only, because both marks of a pair are given the same sequences. The
// range test comes first, as mSuccessCount can equal MARK_NUM once all pairs are placed.
bool G::isMarkDone() const {
  return mSuccessCount < MARK_NUM && isAnimationEnd(mMark[0][mSuccessCount]);
}

void G::playMarks(u32 index, s32 sequence) {
  if (index >= MARK_NUM) return;
  play(mMark[0][index], sequence);
  play(mMark[1][index], sequence);
}

void G::stateSuccess() {
  // mRno 0 places a pair of marks, 1 waits for it and counts it, and 2 falls to the default, where
  // no more are placed. These steps run alongside the layout's sequence.
  switch (mRno) {
    case 0:
      setMark();
      mRno = 1;
      mMarkTimer = MARK_INTERVAL;
      break;
    case 1:
      if (!isMarkDone()) break;
      playMarks(mSuccessCount, SEQ_IDLE);
      // The pause starts to run down only after the mark's own animation has ended, so the gap
      // between pairs is the two added together.
      if (mMarkTimer > 0.0f) {
        mMarkTimer -= getDeltaTime();
        if (mMarkTimer > 0.0f) break;
      }
      mRno = 0;
      mSuccessCount += 1;
      playSe(15, 23);
      // The twelfth pair ends the placing. Going back to step 0 would index past the mark arrays.
      if (mSuccessCount >= MARK_NUM) {
        mSuccessCount = MARK_NUM;
        mRno = 2;
      }
      break;
    default: break;
  }
  // The sequence alone ends the comparison, however many marks have been placed by then.
  if (!isSequenceEnd()) return;
  if (mpController && mpController->getEvidenceNo() == 1)
    if (sAppFade* fade = sAppFade::get())
      if (uScrnFader* fader = fade->mpScrnFader[APP_DISP_M].get()) fader->request(KxColor(0, 0, 0, 255), 0, 1, 0);
  // The count and the marks are left as they are, so draw() goes on showing the final number until
  // the next comparison resets it.
  startRoutine(&G::stateSelect, 1);
  mMiss = false;
  restoreBgm();
}

void G::stateFailure() {
  switch (mRno) {
    case 0:
      setMark();
      mRno = 1;
      break;
    case 1:
      if (!isMarkDone()) break;
      playMarks(mSuccessCount, SEQ_IDLE);
      // mMarkCount counts placements, hits and misses alike, and setMark() has already raised it.
      // With twelve marks the twelfth placement makes it 12, which passes the test against 11:
      // that pair is hidden and the placing ends.
      if (mMarkCount > MARK_NUM - 1) {
        if (mMark[0][mSuccessCount]) mMark[0][mSuccessCount]->setVisible(false);
        if (mMark[1][mSuccessCount]) mMark[1][mSuccessCount]->setVisible(false);
        mRno = 2;
        break;
      }
      mRno = 0;
      // An even random number counts the pair as a match and moves on to the next. An odd one
      // leaves mSuccessCount alone, so the next setMark() moves the same pair to another spot.
      if ((gKxRandom.getU32() & 1) == 0) {
        mSuccessCount += 1;
        playSe(15, 23);
      }
      // A failed comparison stops one short of the full count, so the counter cannot show twelve
      // matches; the last pair is hidden for the same reason.
      if (mSuccessCount >= MARK_NUM - 1) {
        if (mMark[0][MARK_NUM - 1]) mMark[0][MARK_NUM - 1]->setVisible(false);
        if (mMark[1][MARK_NUM - 1]) mMark[1][MARK_NUM - 1]->setVisible(false);
        mSuccessCount = MARK_NUM - 1;
        mRno = 2;
      }
      break;
    default: break;
  }
  if (!isSequenceEnd()) return;
  startRoutine(&G::stateSelect, 1);
  playSequence(SEQ_SELECT);
  // Both the count and the lamps have to be reset. draw() sets only the lamps below the count, so
  // lowering the count alone would leave the others lit.
  mSuccessCount = 0;
  mMiss = true;
  hideMarks();
  if (mpWindow)
    for (s32 i = 0; i < s32(MARK_NUM); ++i)
      setObjectFrame(getObject<cGUIObject>(mpWindow, OBJ_LAMP + i), 0.0f);
  restoreBgm();
}

void G::stateExit() {
  if (isSequenceEnd()) kill();
}

// ---- comparison ----

void G::startComparison(void (G::*routine)(), u32 sequence) {
  // Lets the hit sound play once in the new comparison, however often the layout sends its event.
  mIsHitSePlayed = false;
  startRoutine(routine, 0);
  playSequence(sequence);
  // mSuccessCount picks the pair of marks and mMarkCount the quarter of the print, so both must be
  // 0 before the first setMark().
  mMarkCount = mSuccessCount = 0;
  // Cleared at once rather than at the next move(), so a caller asking in the same pass does not
  // take the screen for idle.
  mIsWait = false;
  sAppSound* sound = sAppSound::get();
  if (!sound) return;
  // Has to come before the stop, while the music still plays; restoreBgm() takes the number back
  // when the comparison ends.
  sound->checkPlayingBgm();
  if (sound->isStreamPlaying(0)) sound->stopStreamFade(0, sound->findPlayingStreamNo(0), BGM_FADE);
}

// The caller has already settled the result. The two methods differ only in the routine and the
// sequence they start.
void G::success() { startComparison(&G::stateSuccess, SEQ_SUCCESS); }
void G::failure() { startComparison(&G::stateFailure, SEQ_FAILURE); }

void G::exit() {
  startRoutine(&G::stateExit, 0);
  playSequence(SEQ_EXIT);
}

void G::restoreBgm() {
  sAppSound* sound = sAppSound::get();
  const s32 bgm = sound ? sound->popPlayingBgmNo() : -1;
  // bgm is -1 whenever there is no sound manager, so the pointer is valid here.
  if (bgm != -1) sound->playStreamByParam(0, bgm, BGM_FADE);
}

void G::setMark() {
  // Each random number is scaled to 0 to 1 and spread over one quarter of the print. The low two
  // bits of mMarkCount choose the quarter, so four marks in a row fall in four different ones.
  // With r1 at half its range and mMarkCount 1, x is 64 + 16 + 160 = 240.
  const f32 r1 = f32(gKxRandom.getU32()), r2 = f32(gKxRandom.getU32());
  const KxVector3 at(r1 * 0x1p-32f * 128.0f + 16.0f + f32(mMarkCount & 1) * 160.0f,
                     r2 * 0x1p-32f * 168.0f + 16.0f + f32((mMarkCount >> 1) & 1) * 200.0f, 0.0f);
  // The caps keep the count below 12; past them there is no pair to place.
  if (mSuccessCount < MARK_NUM)
    for (cGUIInstAnimation* mark : {mMark[0][mSuccessCount], mMark[1][mSuccessCount]}) {
      if (!mark) continue;
      mark->setPosition(at);
      mark->setVisible(true);
      mark->setSequenceId(2);
    }
  // Raised on every placement, even when a failed comparison reuses a pair, so the quarters keep
  // changing.
  mMarkCount += 1;
}

void G::hideMarks() {
  for (auto& side : mMark)
    for (cGUIInstAnimation* mark : side)
      if (mark) mark->setVisible(false);
}

// ---- the list ----

void G::setCandidateTexture(rTexture* texture) {
  if (mpFingerTex01) mpFingerTex01->setVisible(true);
  changeTexture(getResource(), TEXTURE_CANDIDATE, texture);
  if (mpFinger01) {
    mpFinger01->setSequenceId(SEQ_SHOW);
    // Starts the showing again from its first frame for each new candidate.
    mpFinger01->setFrame(true, 0.0f);
  }
}

// Hands out the slot's pointer without taking a reference; null when there is no resource or no
// such slot.
rTexture* G::getCandidateTexture() const {
  const nGUI::TextureInfo* slot = getResource() ? getResource()->getTexture(TEXTURE_CANDIDATE) : nullptr;
  return slot ? slot->mpTexture : nullptr;
}

// Despite the name, on means locked: stateSelect() then ignores the cards, the arrows and the
// screen's button, and the button is closed. Off opens them to input.
void G::setSelectMode(bool on) {
  mIsSelectMode = on;
  for (cGUIInstAnimation* arrow : mpArrowInst) play(arrow, on ? SEQ_ARROW_SELECT : SEQ_IDLE);
  play(mpButtonInst, on ? SEQ_CLOSED : SEQ_IDLE);
}

bool G::isInnerStepEnd() const { return isAnimationEnd(mpButtonInst); }

// Call after prepareList(), since the count is taken from whatever files the scenario holds now.
// The count must be set before loadPictures() and wrap(), which both depend on it. The list is
// left locked until setSelectMode(false).
void G::startList() {
  const sScenario* s = sScenario::get();
  mListNum = s ? s32(s->getProfileNum()) : 0;
  loadPictures();
  // Fewer than two person files would start before the list's first entry.
  mListTop = wrap(mListNum - 2);
  updateList(mListTop);
  setSelectMode(true);
  mIsListReady = true;
}

s32 G::getSelectProfile() const {
  const sScenario* s = sScenario::get();
  // Checked against the scenario's present count rather than mListNum, as prepareList() and
  // restoreList() can change the files behind the index. Returns -1 when nothing is chosen.
  if (!s || mSelectIndex < 0 || u32(mSelectIndex) >= s->getProfileNum()) return -1;
  return s32(s->getProfile(u32(mSelectIndex)));
}

void G::prepareList() {
  sScenario* s = sScenario::get();
  // Taken twice, the held files would be lost for the candidates.
  if (!s || mIsListSwapped) return;
  // The held files are copied before the scenario's list is cleared; afterwards this copy is what
  // restoreList() works from.
  mSavedProfile.clear();
  s->copyProfiles(mSavedProfile);
  s->clearProfile();
  mIsListSwapped = true;
  const rFinger* finger = mpController ? mpController->mpFinger : nullptr;
  // The list is empty but already marked as swapped, so restoreList() still brings the held files
  // back.
  if (!finger) return;
  for (u32 i = 0; i < finger->getProfIndexNum(); ++i) {
    const rFinger::cProfParam* p = finger->getProfParam(i);
    // addProfile prints and skips an id that names no person file.
    if (p && p->set) s->addProfile(p->ProfId);
  }
  const s32 at = finger->findFingerByHitId(mpController->mHitIndex);
  const rFinger::cFingerParam* found = at >= 0 ? finger->getFingerParam(u32(at)) : nullptr;
  // Runs after the candidates are added, because hasProfile() has to find the file that is to be
  // exchanged.
  if (found && found->Change && s->hasProfile(found->ChangeId)) s->replaceProfile(found->ChangeId, found->ProfId);
}

void G::restoreList() {
  sScenario* s = sScenario::get();
  // Without a swap there is nothing valid to put back, and clearing would lose the held files.
  // This also makes a second call harmless.
  if (!s || !mIsListSwapped) return;
  s->clearProfile();
  s->appendProfiles(mSavedProfile);
  mIsListSwapped = false;
}

// Gives back one reference per picture, through the resource manager while it exists and directly
// otherwise. The list is emptied at the end, so kill() and the destructor can both call this.
void G::releasePictures() {
  sResource* manager = sResource::get();
  for (u32 i = 0; i < mPictureList.length(); ++i) {
    cResource* r = kxCast<cResource>(mPictureList.get(i));
    if (r && manager) manager->releaseResource(r);
    else if (r) r->release();
  }
  mPictureList.clear();
}

void G::loadPictures() {
  // Drops the pictures of an earlier list first, so calling this again does not pile up
  // references.
  releasePictures();
  const sScenario* s = sScenario::get();
  for (s32 i = 0; s && i < mListNum; ++i)
    if (rTexture* texture = uAppGUI::requestLocalTexture(nCourtItem::getPicturePath(PROFILE, s32(s->getProfile(u32(i))))))
      if (!mPictureList.push(texture)) texture->release();
}

// Deals consecutive entries to the cards, going round at the end of the list. A short list
// repeats: with 3 files and top 1 the cards show 1, 2, 0, 1, 2. The entry on the large card
// becomes the chosen one.
void G::updateList(s32 top) {
  const sScenario* s = sScenario::get();
  const bool any = s && mListNum > 0;
  s32 a = wrap(top);
  for (u32 i = 0; i < CARD_NUM; ++i) {
    uFingerprintThumbnail* card = mThumbRef[i].get();
    if (!card) continue;
    if (!any) {
      // Nobody to show: the cards stay hidden and nothing is chosen.
      card->setShown(false);
      continue;
    }
    card->setPicture(nCourtItem::getPicturePath(PROFILE, s32(s->getProfile(u32(a)))));
    card->setListIndex(a);
    if (i == uFingerprintThumbnail::LARGE_CARD) mSelectIndex = a;
    if (++a >= mListNum) a = 0;
  }
  if (!any) {
    mSelectIndex = -1;
    return;
  }
  for (cUnitRef<uFingerprintThumbnail>& ref : mThumbRef)
    if (uFingerprintThumbnail* card = ref.get()) {
      card->setDraw(true);
      card->setEnabled(false);
    }
  setLabelStyle();
  // Read after the loop, because it depends on the mSelectIndex the large card has just set.
  const s32 id = getSelectProfile();
  std::string text;
  nCourtItem::getText(PROFILE, id, nCourtItem::TEXT_NAME, text);
  putText(mpNameObj, text);
  nCourtItem::getText(PROFILE, id, nCourtItem::TEXT_CAPTION, text);
  putText(mpCaptionObj, text);
  if (mpController && id >= 0) mpController->setCheckTexture(id);
  if (language().age && mpAgeObj) {
    // The age text is hidden for a person without one, so the previous person's age does not stay
    // on the plate.
    const bool has = nCourtItem::getText(PROFILE, id, nCourtItem::TEXT_AGE, text) && !text.empty();
    mpAgeObj->setVisible(has);
    if (has) putText(mpAgeObj, text);
  }
}

// ---- looks and events ----

void G::setCardLooks(bool highlighted) {
  for (cUnitRef<uFingerprintThumbnail>& ref : mThumbRef)
    if (uFingerprintThumbnail* card = ref.get()) card->setHighlight(highlighted);
}

void G::setLabel(bool on) { play(mpLabelInst, on ? language().labelOn : language().labelOff); }

void G::setLabelStyle() {
  if (auto* style = kxCast<cGUIObjChildAnimationRoot>(mpLabelObj)) style->setChildSequenceId(u32(language().labelStyle));
}

// Passes the flow id on as the instance number, so flow events and instance events share the one
// table below.
void G::onFlowEvent(s32 flowId, u32 argument) {
  uAppGUI::onFlowEvent(flowId, argument);
  onInstanceRootEvent(flowId, s32(argument));
}

void G::onInstanceRootEvent(s32 instance, s32 value) {
  // 5 and 6 are handled together where both results need the same reaction. The tests run in order
  // and the first match ends the chain.
  const bool print = instance == 5 || instance == 6;
  if (instance == 3 && value == 1) {
    playSe(15, 18);
  } else if (instance == 4 && value == 0) {
    for (cUnitRef<uFingerprintThumbnail>& ref : mThumbRef)
      if (uFingerprintThumbnail* card = ref.get()) card->setShown(false);
  } else if (instance == 4 && value == 2) {
    setCardLooks(true);
    setLabel(true);
  } else if (instance == 4 && value == 3) {
    setLabel(false);
  } else if (print && (value == 0 || value == 6)) {
    setLabel(false);
  } else if (print && value == 1) {
    if (!mIsHitSePlayed) playSe(15, 19);
    mIsHitSePlayed = true;
  } else if (instance == 5 && value == 2) {
    playSe(15, 22);
    hideMarks();
  } else if (instance == 6 && value == 2) {
    playSe(15, 21);
  } else if (print && value == 3) {
    playSe(15, 20);
    if (sAppSound* sound = sAppSound::get()) sound->stopSe(15, 19);
    // Stops the placing of marks in stateSuccess() or stateFailure(), whatever the count; the
    // routine then just waits for its sequence to end.
    mRno = 2;
  } else if (print && value == 4) {
    setCardLooks(true);
    setLabel(true);
  } else if (print && value == 5) {
    setCardLooks(false);
    setLabel(false);
  } else if (instance == 7 && value == 0) {
    setLabel(false);
    setLabelStyle();
  }
}

void G::draw(cDraw* draw) {
  for (cGUIInstAnimation* panel : {mpFinger00, mpFinger01}) {
    auto* glow = panel ? kxCast<cGUIObjChildAnimationRoot>(getObject<cGUIObject>(panel, OBJ_GLOW)) : nullptr;
    if (glow) glow->setChildSequenceId(u32(panel == mpFinger00 ? SEQ_GLOW_FOUND : SEQ_GLOW_CANDIDATE));
  }
  // The cap keeps the lamp ids below within their run and the number within two digits.
  const u32 count = mSuccessCount < MARK_NUM ? mSuccessCount : MARK_NUM;
  setObjectFrame(mpGaugeObj, f32(count));
  if (mpWindow)
    for (u32 i = 0; i < count; ++i) setObjectFrame(getObject<cGUIObject>(mpWindow, OBJ_LAMP + s32(i)), f32(i + 1));
  char text[8];
  std::snprintf(text, sizeof text, "%02u", count);
  putText(mpGauge, text);
  setObjectFrame(mpGauge, f32(count));
  // Set again at every draw, so the title follows the language even if it changes after setup().
  if (mpWindow)
    for (s32 id : {LANGUAGE[0].windowObj, LANGUAGE[1].windowObj})
      if (cGUIObject* o = getObject<cGUIObject>(mpWindow, id)) o->setVisible(id == language().windowObj);
  uAppGUI::draw(draw);
}
