/*
 * Drives the combo screen as a chain of layout flow sequences. The controller's calls start a
 * sequence and set its state. move notices when one has ended and starts the next, and
 * onFlowChanged opens the cards to taps only while they stand. A tap goes back through
 * mpController. Picture slots are described by packed words, which saveState and loadState carry,
 * while the textures themselves sit in the layout. Removing pictures takes many frames, so isBusy
 * reports that along with the running sequences.
 */
#include "game/court/uObjectionComboMainGUI.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "engine/core/sResource.h"
#include "engine/effect/rEffectList.h"
#include "engine/effect/uEffect.h"
#include "engine/framework/cTouchBuffer.h"
#include "engine/framework/sAppTouch.h"
#include "engine/gui/cGUIObjMessage.h"
#include "engine/gui/cGUIObjPolygon.h"
#include "engine/gui/rGUI.h"
#include "engine/gui/rGUIMessage.h"
#include "engine/gui/sGUI.h"
#include "engine/render/rTexture.h"
#include "game/court/cChoiceTable.h"
#include "game/court/cCourtItemTable.h"
#include "game/court/uObjectionComboController.h"
#include "game/court/uSubPanelCtrlGUI.h"
#include "game/framework/cAppParamPicture.h"
#include "game/framework/sAppCamera.h"
#include "game/framework/sAppEffect.h"
#include "game/framework/sAppSound.h"
#include "game/framework/sAppUnit.h"
#include "game/script/sScenario.h"

KX_DEFINE_DTI(uObjectionComboMainGUI, uAppGUI, 0);

namespace {

using GUI = uObjectionComboMainGUI;

constexpr u32 EFFECT_LINE = 13;

void playSe(s32 no) {
  if (sAppSound* sound = sAppSound::get()) sound->playSe(GUI::SE_KIND, no);
}

s32 enabledChoices() {
  const sScenario* s = sScenario::get();
  return s ? s->countEnabledSlots() : 0;
}

// A null instance, or one without an animation root, gives null, so callers may pass layout
// pointers that were not found.
cGUIObject* findObject(cGUIInstAnimation* instance, s32 id) {
  cGUIObjRoot* root = instance ? instance->getAnimationRoot() : nullptr;
  return root ? root->getObject(id) : nullptr;
}

// The picture object inside a card or slot: child object 2 of its object 8.
cGUIObjTexture* pictureObject(cGUIInstAnimation* instance) {
  auto* holder = kxCast<cGUIObjChildAnimationRoot>(findObject(instance, GUI::OBJ_PICTURE));
  cGUIObjRoot* root = holder ? holder->getChildRoot() : nullptr;
  return root ? kxCast<cGUIObjTexture>(root->getObject(GUI::OBJ_PICTURE_CHILD)) : nullptr;
}

void pointAtTexture(cGUIObjTexture* object, u32 slot) {
  if (!object) return;
  // The object caches its texture: point it away and back to look it up again.
  object->setTextureId(~0u);
  object->setTextureId(slot);
}

void setSequence(cGUIInstAnimation* instance, s32 id) {
  if (instance) instance->setSequenceId(id);
}
// An instance without an animation root is at no sequence, so every test for a shown, moving or
// resting state fails on it.
bool isAt(const cGUIInstAnimation* instance, s32 id) {
  return instance && instance->getAnimationRoot() && instance->getSequenceId() == id;
}

}  // namespace

uObjectionComboMainGUI::uObjectionComboMainGUI() {
  uGUI::setup();
  setDrawMode(1);
  loadGUI(LAYOUT, true);
  setDrawView(DRAW_VIEW_GUI);
  // Without a layout these pointers stay null, which is why later code tests an instance before it
  // touches it. The lookups need the layout loaded above.
  if (getResource()) {
    for (u32 i = 0; i < CARD_NUM; ++i) mpCard[i] = findLayoutInstance<cGUIInstAnimation>(CARD_INSTANCE[i]);
    for (u32 i = 0; i < SLOT_NUM; ++i) mpSlotInst[i] = findLayoutInstance<cGUIInstAnimation>(SLOT_INSTANCE[i]);
    for (u32 i = 0; i < BANNER_NUM; ++i) mpBannerInst[i] = findLayoutInstance<cGUIInstAnimation>(BANNER_INSTANCE[i]);
    mpFrame = findLayoutInstance<cGUIInstance>(FRAME_INSTANCE);
    mpPicture = findLayoutInstance<cGUIInstAnimation>(PICTURE_INSTANCE);
    mpValue = findLayoutInstance<cGUIInstAnimation>(VALUE_INSTANCE);
  }
  playSequence(u32(FLOW_START));
  // Fetched ahead so that playCorrect only has to attach it. If this yields null, playCorrect does
  // nothing.
  if (sResource* manager = sResource::get())
    mpEffectList = kxCast<rEffectList>(manager->requestResource(&rEffectList::DTI, EFFECT_LIST, sResource::REQUEST_NOW));
  resetSlots();
  setCardInput(false);
}

uObjectionComboMainGUI::~uObjectionComboMainGUI() {
  // The slots' textures are taken out here, while the layout can still be reached through
  // getResource.
  for (u32 i = 0; i < SLOT_NUM; ++i) releaseSlot(i);
  for (rGUIMessage*& m : mpCardMsg) releaseMessage(m);
  // kill nulls the pointer after its own release, so a screen that was killed first does not
  // release the list twice.
  if (mpEffectList)
    if (sResource* manager = sResource::get()) manager->releaseResource(mpEffectList);
  mpEffectList = nullptr;
}

// Everything was set up by the constructor.
void uObjectionComboMainGUI::setup() {}

void uObjectionComboMainGUI::kill() {
  // Only the effect list goes here; slot textures and card messages are held until the destructor.
  if (mpEffectList)
    if (sResource* manager = sResource::get()) manager->releaseResource(mpEffectList);
  mpEffectList = nullptr;
  uAppGUI::kill();
}

// ---- state ----

s32 uObjectionComboMainGUI::getFlowEntry() const {
  // With no current flow the entry that onFlowChanged last recorded is returned, so an ended
  // sequence can still be told apart from none at all, which is -1.
  const nGUI::FlowInfo* f = getFlow();
  return f ? s32(f->mId) : mEntry;
}

// Keeps the flag that trackCardTaps reads and the cards' own mouse reaction in step; changing one
// without the other would split them.
void uObjectionComboMainGUI::setCardInput(bool on) {
  mIsCardInput = on ? 1 : 0;
  for (cGUIInstAnimation* card : mpCard)
    if (card) card->setMouseReaction(on);
}

void uObjectionComboMainGUI::setCardFrame(u32 card) {
  if (card >= CARD_NUM || !mpCard[card]) return;
  // Only the frame: the picture's texture slot is the row's, set by buildCards.
  const f32 frame = 1.0f - f32(mSlot[card].appended);
  if (auto* holder = kxCast<cGUIObjChildAnimationRoot>(findObject(mpCard[card], OBJ_PICTURE)))
    holder->setChildFrame(true, frame);
}

void uObjectionComboMainGUI::startCombo() {
  mShowIndex = 0;
  mSlotNum = 0;
  setPlay(true);
  setDraw(true);
}

void uObjectionComboMainGUI::showChoices(s32 n) {
  playSequence(u32(n == 2 ? FLOW_CARDS_IN_2 : FLOW_CARDS_IN));
  setCardFrame(0);
  // The shown index and the number of choices must both be in place before buildCards, which works
  // out each card's row from them.
  mShowIndex = 0;
  mChoiceNum = n;
  buildCards();
  setSequence(mpCard[0], CARD_APPEAR);
  if (mpFrame) mpFrame->setVisible(true);
}

const char* uObjectionComboMainGUI::cardMessagePath(s32 file) {
  // Here -1 names no file; the choice panel reads it as the common one.
  if (file == -1) return nullptr;
  return nChoiceTable::getMessagePath(file);
}

void uObjectionComboMainGUI::buildCards() {
  const sScenario* s = sScenario::get();
  // Any count other than 2 is laid out as three cards; those without a choice get an empty text.
  const u32 cards = mChoiceNum == 2 ? 2u : 3u;
  const s32 enabled = enabledChoices();
  for (u32 c = 0; c < cards; ++c) {
    // Rotates the rows so that card 0 carries the shown choice. With three cards and mShowIndex 2,
    // cards 0, 1 and 2 take rows 2, 0 and 1.
    const s32 row = s32((u32(mShowIndex < 0 ? 0 : mShowIndex) + c) % cards);
    cGUIObjMessage* text =
        kxCast<cGUIObjMessage>(findObject(mpCard[c], isJapanese() ? OBJ_TEXT_JPN : OBJ_TEXT));
    // The old message file is let go before a new one is requested, so a rebuild, which happens
    // after every turn, does not pile up references.
    releaseMessage(mpCardMsg[c]);
    const char* message = nullptr;
    nChoiceTable::Row choice;
    // A row must lie within both the enabled count and the array, be enabled itself and exist in
    // the choice table. Failing one of these leaves the card blank instead of showing a stale
    // text.
    if (s && row < enabled && u32(row) < sScenario::CHOICE_NUM && s->mChoice[row].enable &&
        nChoiceTable::getRow(s->mChoice[row].id, &choice)) {
      if (const char* path = cardMessagePath(choice.file)) {
        mpCardMsg[c] = requestMessage(path);
        if (mpCardMsg[c]) message = mpCardMsg[c]->getMessage(choice.message);
      }
    }
    if (!message) message = "";
    // A copy of its own, so getCardText stays valid after the message file is released.
    mCardText[c] = message;
    if (text) text->setMessage(message, u32(std::strlen(message)));
    // The texture follows the row, not the card, so picture and text turn together: row 1 reads
    // texture slot 10 whichever card carries it.
    pointAtTexture(pictureObject(mpCard[c]), SLOT_TEXTURE[u32(row) % SLOT_NUM]);
  }
}

s32 uObjectionComboMainGUI::turnTo(s32 index) {
  if (index == mShowIndex) return -1;
  // Tells move that the sequence now starting is a turn, so that standCards follows when it ends.
  mIsTurn = 1;
  const s32 from = mShowIndex;
  mShowIndex = index;
  // The choices form a ring of three, so the two wraps are corrected by hand: 0 to 2 is one step
  // back although the index grows, and 2 to 0 is one step forward although it falls. With two
  // choices there is a single turn sequence and the direction is not used.
  bool backward = index < from;
  if (from == 0 && index == 2) backward = true;
  if (from == 2 && index == 0) backward = false;
  if (mChoiceNum == 3)
    playSequence(u32(backward ? FLOW_TURN_BACK : FLOW_TURN_FORWARD));
  else
    playSequence(u32(FLOW_TURN_2));
  setSequence(mpCard[0], CARD_APPEAR);
  return backward && mChoiceNum == 3 ? 1 : 0;
}

void uObjectionComboMainGUI::playDecide() {
  playSequence(u32(mChoiceNum == 2 ? FLOW_DECIDE_2 : FLOW_DECIDE));
  setSequence(mpCard[0], CARD_DECIDED);
}

void uObjectionComboMainGUI::playWrong() { playSequence(u32(mChoiceNum == 2 ? FLOW_WRONG_2 : FLOW_WRONG)); }

void uObjectionComboMainGUI::playCorrect() {
  // One effect at a time: while the last one is still alive a second call changes nothing.
  if (mpEffect.get() || !mpEffectList) return;
  sAppUnit* units = sAppUnit::get();
  if (!units) return;
  auto* effect = new uEffect;
  // A unit that was not accepted has no other owner, so it is deleted here. The effect is set up
  // only once it has been added.
  if (!units->addUnit(effect, EFFECT_LINE, 0)) {
    delete effect;
    return;
  }
  effect->setEffectList(mpEffectList, 1, ~0u);
  effect->setDrawView(1);
  effect->mPos = KxVector3{0.0f, 0.0f, -150.0f};
  mpEffect = effect;
  // The frame stays hidden until showChoices makes it visible again.
  if (mpFrame) mpFrame->setVisible(false);
}

void uObjectionComboMainGUI::showValue(s32 value) {
  playSequence(u32(FLOW_VALUE));
  // draw turns this number into the frame of the value object, so 3 shows frame 3.
  mValue = value;
  setDraw(true);
}

// ---- pictures ----

void uObjectionComboMainGUI::showEventPicture(s32 row, bool atOnce) {
  cAppParamHolder<APP_PARAM_EVENTCUT> table;
  table.load();
  const APP_PARAM_EVENTCUT::PARAM* r = row >= 0 ? table.row(u32(row)) : nullptr;
  if (!r) {
    nativeDebugPrintf(KX_DEBUG_ERROR, "uObjectionComboMainGUI: event picture %d is not in the table.\n", row);
    return;
  }
  mPictureRow = row;
  rTexture* texture = uAppGUI::requestLocalTexture(r->iospath.c_str());
  if (!texture) return;
  rGUI* layout = getResource();
  // The texture can only be swapped in where the layout already has one. Otherwise the reference
  // just requested is given back, or it would leak.
  if (!layout || !layout->getTexture(PICTURE_TEXTURE)) {
    sResource::get()->releaseResource(texture);
    return;
  }
  // The layout takes over the new texture and hands back the one it held, whose reference is
  // dropped here. The picture object must then be pointed at the slot afresh.
  if (rTexture* old = layout->replaceTexture(PICTURE_TEXTURE, texture)) old->release();
  pointAtTexture(pictureObject(mpPicture), PICTURE_TEXTURE);
  playSequence(u32(FLOW_PICTURE));
  setSequence(mpPicture, atOnce ? SEQ_SHOWN : SEQ_IN);
  mIsPicture = 1;
  // Slots that hold nothing are switched off so that they do not appear along with the picture;
  // filled ones keep their sequence.
  const bool none = mSlotNum == 0;
  for (u32 i = 0; i < SLOT_NUM; ++i)
    if (none || !(mSlotWord[i] & WORD_FILLED)) setSequence(mpSlotInst[i], SEQ_OFF);
}

void uObjectionComboMainGUI::hideEventPicture() {
  // Only starts the way out. mIsPicture drops at once, so a save made now records no picture,
  // while mPictureRow lasts until stepPictures sees the animation end.
  setSequence(mpPicture, SEQ_OUT);
  mIsPicture = 0;
  mIsKeepPicture = 0;
}

bool uObjectionComboMainGUI::loadSlotTexture(u32 slot, s32 kind, s32 index) {
  rTexture* texture = uAppGUI::requestLocalTexture(nCourtItem::getPicturePath(kind, index));
  if (!texture) return false;
  rGUI* layout = getResource();
  if (!layout || !layout->getTexture(SLOT_TEXTURE[slot])) {
    sResource::get()->releaseResource(texture);
    return false;
  }
  if (rTexture* old = layout->replaceTexture(SLOT_TEXTURE[slot], texture)) old->release();
  // The layout holds the reference; this pointer tells releaseSlot that there is a texture to take
  // out.
  mSlot[slot].texture = texture;
  refreshSlotPicture(slot);
  return true;
}

void uObjectionComboMainGUI::refreshSlotPicture(u32 slot) {
  pointAtTexture(pictureObject(mpSlotInst[slot]), SLOT_TEXTURE[slot]);
}

void uObjectionComboMainGUI::releaseSlot(u32 slot) {
  // An empty slot is left alone, so releasing twice does no harm.
  if (!mSlot[slot].texture) return;
  if (rGUI* layout = getResource())
    if (rTexture* old = layout->replaceTexture(SLOT_TEXTURE[slot], nullptr)) old->release();
  mSlot[slot].texture = nullptr;
}

void uObjectionComboMainGUI::setSlotPicture(s32 kind, s32 index, s32 slot, bool atOnce) {
  // Three pictures are the limit, counting fixed and appended ones together.
  if (mSlotNum > 2 || (kind != 0 && kind != 1)) return;
  // Slots and rows come from scripts and saves.
  if (slot < 0 || slot > SLOT_NEXT || !nCourtItem::isItem(kind, index)) {
    nativeDebugPrintf(KX_DEBUG_ERROR, "uObjectionComboMainGUI: picture %d of kind %d into slot %d refused.\n", index,
                      kind, slot);
    return;
  }
  const u32 kindBit = kind == 1 ? WORD_PERSON : 0u;
  if (slot == SLOT_NEXT) {
    const u32 s = mSlotNum;
    if (!loadSlotTexture(s, kind, index)) return;
    mSlot[s].appended = 1;
    // Slot value 3 is stored instead of the real index, so loadState sends the picture through
    // SLOT_NEXT again. Evidence 5 appended gives 0xD8000005.
    mSlotWord[s] = (u32(index) & WORD_INDEX) | kindBit | WORD_FILLED | WORD_APPENDED | (3u << WORD_SLOT_SHIFT);
    ++mSlotNum;
    return;
  }
  const u32 s = u32(slot);
  if (!loadSlotTexture(s, kind, index)) return;
  mSlot[s].appended = 0;
  // A fixed picture keeps its own slot in the top two bits: person file 5 in slot 1 gives
  // 0x68000005.
  mSlotWord[s] = (u32(index) & WORD_INDEX) | kindBit | WORD_FILLED | (s << WORD_SLOT_SHIFT);
  ++mSlotNum;
  playSequence(u32(FLOW_PICTURE));
  // The flow just started also covers the event picture, which has to be put out of sight when
  // none is held.
  if (!mIsPicture) setSequence(mpPicture, SEQ_OFF);
  setSequence(mpSlotInst[s], atOnce ? SEQ_SHOWN : SEQ_IN);
  for (u32 i = 0; i < SLOT_NUM; ++i)
    if (i != s && !(mSlotWord[i] & WORD_FILLED)) setSequence(mpSlotInst[i], SEQ_OFF);
}

// Only arms the clearing. The timer starts at zero, so stepClearing acts on its first call and
// waits only between slots.
void uObjectionComboMainGUI::clearSlots(bool keepPicture) {
  mIsClearing = 1;
  mClearTimer = 0.0f;
  mIsKeepPicture = keepPicture ? 1 : 0;
}

void uObjectionComboMainGUI::resetSlots() {
  for (u32 i = 0; i < SLOT_NUM; ++i) {
    // Releasing comes before the word is wiped, and the count is zeroed last, so slots, words and
    // count agree again afterwards.
    releaseSlot(i);
    mSlot[i].appended = 0;
    mSlotWord[i] = 0;
  }
  mSlotNum = 0;
}

bool uObjectionComboMainGUI::hasFixedPicture() const {
  if (mIsPicture) return true;
  for (u32 w : mSlotWord)
    if ((w & WORD_FILLED) && !(w & WORD_APPENDED)) return true;
  return false;
}

// ---- banner ----

void uObjectionComboMainGUI::pickBanner() {
  // Hides every banner but the one for this scenario. Scenario 4 has two, told apart by chapter:
  // 310 picks index 4, which is instance 16, and chapters other than 105 and 310 pick none.
  const sScenario* s = sScenario::get();
  s32 pick = -1;
  if (s) {
    switch (s->mScenarioNo) {
      case 1: pick = 0; break;
      case 2: pick = 1; break;
      case 3: pick = 2; break;
      case 4: pick = s->mChapterNo == 105 ? 3 : s->mChapterNo == 310 ? 4 : -1; break;
      case 5: pick = 5; break;
      default: break;
    }
  }
  for (u32 i = 0; i < BANNER_NUM; ++i)
    if (s32(i) != pick && mpBannerInst[i]) mpBannerInst[i]->setVisible(false);
  if (pick >= 0 && mpBannerInst[pick]) mpBanner = mpBannerInst[pick];
}

void uObjectionComboMainGUI::showObjection(bool atRest) {
  pickBanner();
  if (!mpBanner) return;
  mpBanner->setVisible(true);
  playSequence(u32(FLOW_OBJECTION));
  setSequence(mpBanner, atRest ? BANNER_REST : BANNER_IN);
}

// With no banner there is nothing to wait for, so the answer is yes and a caller polling this is
// not held up.
bool uObjectionComboMainGUI::isObjectionAtRest() const { return !mpBanner || isAt(mpBanner, BANNER_REST); }

void uObjectionComboMainGUI::startQuake() {
  const sAppEffect* effects = sAppEffect::get();
  if (uQuakeEffect* quake = effects ? effects->mpQuakeEffect[0].get() : nullptr) quake->request(1, 6.0f);
}

void uObjectionComboMainGUI::playEnd() {
  playSequence(u32(FLOW_END));
  pickBanner();
}

// ---- queries ----

bool uObjectionComboMainGUI::isPictureMoving() const {
  auto moving = [](const cGUIInstAnimation* i) { return isAt(i, SEQ_IN) || isAt(i, SEQ_OUT); };
  if (moving(mpPicture)) return true;
  for (const cGUIInstAnimation* i : mpSlotInst)
    if (moving(i)) return true;
  return false;
}

bool uObjectionComboMainGUI::isBusy() const {
  if (isWait()) return false;
  const s32 entry = getFlowEntry();
  // These entries count as busy for as long as they are current, even once their sequence has
  // ended, since move may still have to start the next one. The two-choice entries FLOW_CARDS_IN_2
  // and FLOW_TURN_2 fall through to the playing test below.
  switch (entry) {
    case FLOW_CARDS_IN: case FLOW_TURN_FORWARD: case FLOW_TURN_BACK: case FLOW_END: case FLOW_VALUE:
    case FLOW_BEFORE_OBJECTION: return true;
    case FLOW_WRONG: case FLOW_WRONG_2: return !isSequenceEnd();
    default: break;
  }
  if (isFlowPlaying()) return true;
  if (entry == FLOW_VALUE_SCRIPT || entry == FLOW_VALUE) return true;
  // The flow sequence can end before the pictures have finished sliding, so their own sequences
  // are asked too.
  if (entry == FLOW_PICTURE && isPictureMoving()) return true;
  return mIsClearing != 0;
}

KxVector2 uObjectionComboMainGUI::getCardCentre() const {
  auto centre = [](const cGUIInstance* i) {
    if (!i) return KxVector2{};
    const KxMatrix& m = i->getWorldMatrix();
    return KxVector2{m.m[3][0], m.m[3][1]};
  };
  const KxVector2 c0 = centre(mpCard[0]), c1 = centre(mpCard[1]), c2 = centre(mpCard[2]);
  // Takes x midway between cards 1 and 2 and y midway between cards 0 and 1, in layout units. A
  // missing card counts as the origin.
  KxVector2 layoutPoint{(c1.x + c2.x) * 0.5f, (c0.y + c1.y) * 0.5f};
  const sAppCamera* cam = sAppCamera::get();
  if (!cam) return layoutPoint;
  const KxRect& r = cam->getGameRect();
  const f32 w = f32(r.right - r.left), h = f32(r.bottom - r.top);
  if (!mpCard[0] && !mpCard[1]) return KxVector2{f32(r.left) + w * 0.5f, f32(r.top) + h * 0.5f};
  // Scales from the 1066 by 640 layout to the game rectangle. In a rectangle of 2132 by 1280 at
  // the origin, layout point (533, 320) becomes (1066, 640).
  return KxVector2{f32(r.left) + layoutPoint.x * w / 1066.0f, f32(r.top) + layoutPoint.y * h / 640.0f};
}

// ---- each frame ----

void uObjectionComboMainGUI::standCards() {
  // turnTo only changes mShowIndex; the contents move to their new cards here, once the turn has
  // played, as the cards go back to their standing places.
  buildCards();
  playSequence(u32(mChoiceNum == 2 ? FLOW_CARDS_STAND_2 : FLOW_CARDS_STAND));
  setSequence(mpCard[0], CARD_STAND);
  setCardFrame(0);
}

void uObjectionComboMainGUI::trackCardTaps() {
  const uSubPanelCtrlGUI* ctrl = sAppUnit::findSlot<uSubPanelCtrlGUI>(sAppUnit::SLOT_SubPanelCtrlGUI);
  // Taps count only while the sub panel is in its combo state.
  if (!ctrl || ctrl->getState() != s32(SUB_PANEL_COMBO_STATE)) return;
  const cTouchBuffer* touch = sAppTouch::getCurrentBuffer();
  if (!touch) return;
  const KxPoint at{s32(touch->mCurrent.x), s32(touch->mCurrent.y)};
  auto hitCard = [&]() -> cGUIInstAnimation* {
    cGUIInstAnimation* hit = nullptr;
    const u32 shown = mChoiceNum == 2 ? 2u : 3u;
    for (u32 i = 0; i < shown; ++i) {
      cGUIInstAnimation* card = mpCard[i];
      if (!card || !isVisibleInstance(card)) continue;
      const bool on = is3D() ? isHitInstanceObject3D(card, OBJ_TOUCH, at) : isHitInstanceObject(card, OBJ_TOUCH, at);
      // No early exit: where cards overlap, the one with the highest index wins.
      if (on) hit = card;
    }
    return hit;
  };
  if (touch->mTrigger == 1) {
    // A new press always forgets the old card, so a release cannot pair with an earlier touch.
    mpPressCard = nullptr;
    if (mIsCardInput && (mChoiceNum == 2 || mChoiceNum == 3)) mpPressCard = hitCard();
    return;
  }
  if (!touch->mRelease) return;
  cGUIInstAnimation* pressed = mpPressCard;
  mpPressCard = nullptr;
  // A tap needs press and release on the same card; sliding off it, or input being closed in
  // between, cancels it.
  if (!pressed || !mIsCardInput || hitCard() != pressed) return;
  for (u32 i = 0; i < CARD_NUM; ++i)
    if (mpCard[i] == pressed && mpController) mpController->selectByCard(s32(i));
  // Closed after one tap, until onFlowChanged sees the cards standing again.
  setCardInput(false);
}

void uObjectionComboMainGUI::stepPictures() {
  // While clearing, stepClearing alone moves the slots on. A slot it sent out therefore stays at
  // SEQ_OUT and is not taken a second time.
  if (getFlowEntry() != FLOW_PICTURE || mIsClearing) return;
  auto settle = [](cGUIInstAnimation* i) {
    if (!i || !i->isAnimationEnd()) return false;
    if (isAt(i, SEQ_IN)) i->setSequenceId(SEQ_SHOWN);
    else if (isAt(i, SEQ_OUT)) {
      i->setSequenceId(SEQ_OFF);
      return true;
    }
    return false;
  };
  // settle returns true only when a way out has finished, so the row is forgotten once the picture
  // is really gone.
  if (settle(mpPicture)) mPictureRow = -1;
  for (u32 i = 0; i < SLOT_NUM; ++i) {
    settle(mpSlotInst[i]);
    refreshSlotPicture(i);
  }
}

void uObjectionComboMainGUI::stepClearing() {
  if (mClearTimer > 0.0f) {
    mClearTimer -= getDeltaTime();
    if (mClearTimer > 0.0f) return;
  }
  // With no slots held, only the event picture is left to deal with, and it stays if the caller
  // asked to keep it.
  if (mSlotNum == 0) {
    if (!mIsKeepPicture) {
      setSequence(mpPicture, SEQ_OUT);
      mIsPicture = 0;
    }
    mIsClearing = 0;
    return;
  }
  // A slot still coming in leaves as one shown. Pictures put into the next
  // free slot show on the cards, never in a slot: with no slot left to see
  // go, they are cleared at once rather than waited for.
  bool took = false;
  // One slot leaves per round. With three shown, slot 0 goes at once, slot 1 after CLEAR_INTERVAL
  // and slot 2 after another, and then resetSlots drops the textures and words.
  for (u32 i = 0; i < SLOT_NUM && !took; ++i) {
    if (!isAt(mpSlotInst[i], SEQ_SHOWN) && !isAt(mpSlotInst[i], SEQ_IN)) continue;
    setSequence(mpSlotInst[i], SEQ_OUT);
    --mSlotNum;
    took = true;
  }
  if (!took) mSlotNum = 0;
  if (mSlotNum == 0) {
    resetSlots();
    mIsKeepPicture = 0;
    if (!mIsPicture) {
      mIsClearing = 0;
      return;
    }
  }
  mClearTimer = CLEAR_INTERVAL;
}

void uObjectionComboMainGUI::move() {
  uAppGUI::move();
  trackCardTaps();
  stepPictures();
  // Zero means idle. An event arms a timer, and the sound plays once in the frame where it runs
  // out; an event that comes earlier restarts the wait.
  for (auto [timer, no] : {std::pair<f32*, s32>{&mSeTimer9, 9}, std::pair<f32*, s32>{&mSeTimer10, 10}}) {
    if (*timer <= 0.0f) continue;
    *timer -= getDeltaTime();
    if (*timer <= 0.0f) {
      *timer = 0.0f;
      playSe(no);
    }
  }
  if (isPlay() && isSequenceEnd()) {
    const s32 entry = getFlowEntry();
    // Tested before the entries, so the turn flag is always cleared when the sequence ends.
    if (mIsTurn) {
      mIsTurn = 0;
      standCards();
    } else if (entry == FLOW_CARDS_IN || entry == FLOW_TURN_FORWARD || entry == FLOW_TURN_BACK ||
               entry == FLOW_TURN_2 || entry == FLOW_CARDS_IN_2) {
      standCards();
    } else if (entry == FLOW_OBJECTION && mpBanner && mpBanner->isAnimationEnd()) {
      // The banner has its own chain of arrival, step and rest, moved on one link each time its
      // animation ends.
      if (isAt(mpBanner, BANNER_IN)) mpBanner->setSequenceId(BANNER_STEP);
      else if (isAt(mpBanner, BANNER_STEP)) mpBanner->setSequenceId(BANNER_REST);
    } else if (entry == FLOW_BEFORE_OBJECTION) {
      playSequence(u32(FLOW_OBJECTION));
    }
  }
  if (mIsClearing) stepClearing();
}

void uObjectionComboMainGUI::moveThird() {
  // The whole screen shakes with the screen quake.
  if (const sAppEffect* effects = sAppEffect::get()) {
    const KxVector3 q = effects->mRawQuakeOffset[0];
    // The position is overwritten, not added to, so one set elsewhere does not last while
    // sAppEffect exists. Depth is held at zero.
    mPos = KxVector3{q.x, q.y, 0.0f};
  }
  uAppGUI::moveThird();
}

void uObjectionComboMainGUI::draw(cDraw* draw) {
  if (cGUIObject* value = findObject(mpValue, OBJ_VALUE)) value->setFrame(true, f32(mValue));
  for (u32 i = 0; i < CARD_NUM; ++i) setCardFrame(i);
  uAppGUI::draw(draw);
}

void uObjectionComboMainGUI::onFlowChanged(const nGUI::FlowInfo* now, const nGUI::FlowInfo* old) {
  uAppGUI::onFlowChanged(now, old);
  const s32 was = old ? s32(old->mId) : -1;
  const s32 is = now ? s32(now->mId) : -1;
  // A sequence with nothing after it leaves no flow: its entry stands, ended.
  if (now) mEntry = is;
  // Leaving the entry sequence settles the front card and plays its sound, whatever flow comes
  // next.
  if (was == FLOW_CARDS_IN || was == FLOW_CARDS_IN_2) {
    setSequence(mpCard[0], CARD_STAND);
    setCardFrame(0);
    playSe(4);
  }
  // This is the one place that opens the cards to taps; every other flow, or none, closes them.
  setCardInput(is == FLOW_CARDS_STAND || is == FLOW_CARDS_STAND_2);
}

void uObjectionComboMainGUI::onAnimationEvent(s32 instanceId, s32 animationId, u32 argument) {
  uAppGUI::onAnimationEvent(instanceId, animationId, argument);
  // Events 2 and 11 only arm the delayed sounds that move plays; the others sound at once.
  switch (argument) {
    case 5: case 13: case 14: case 15: case 16: case 17: playSe(16); break;
    case 2: mSeTimer9 = mSeDelay9; break;
    case 11: mSeTimer10 = mSeDelay10; break;
    case 4: playSe(8); break;
    default: break;
  }
}

// ---- record ----

bool uObjectionComboMainGUI::checkSlotWord(u32 word) {
  // An empty word names no item and so passes; loadState skips such words itself.
  if (!(word & WORD_FILLED)) return true;
  const s32 kind = (word & WORD_PERSON) ? 1 : 0;
  return nCourtItem::isItem(kind, s32(word & WORD_INDEX));
}

void uObjectionComboMainGUI::saveState(cSaveBlock& out) const {
  // The row is stored in 16 bits and read back as signed, so -1 survives as no picture.
  out.putU16(SAVE_PICTURE, u16(s16(mIsPicture ? mPictureRow : -1)));
  for (u32 i = 0; i < SLOT_NUM; ++i) out.putU32(SAVE_WORDS + 4 * i, mSlotWord[i]);
}

void uObjectionComboMainGUI::loadState(const cSaveBlockView& in) {
  const s32 row = s16(in.getU16(SAVE_PICTURE));
  // The event picture comes first, so mIsPicture is already set when a fixed slot decides whether
  // to switch the picture off.
  if (row >= 0) showEventPicture(row, true);
  for (u32 i = 0; i < SLOT_NUM; ++i) {
    const u32 word = in.getU32(SAVE_WORDS + 4 * i);
    if (!(word & WORD_FILLED) || !checkSlotWord(word)) continue;
    const s32 slot = s32(word >> WORD_SLOT_SHIFT);
    setSlotPicture((word & WORD_PERSON) ? 1 : 0, s32(word & WORD_INDEX), slot, true);
  }
  const sScenario* s = sScenario::get();
  if (s && (s->mSceFlag & sScenario::SCE_FLAG_DECISION)) {
    // Comes last because the picture calls above start FLOW_PICTURE, which the standing cards must
    // replace during a decision.
    mChoiceNum = enabledChoices();
    playSequence(u32(mChoiceNum == 2 ? FLOW_CARDS_STAND_2 : FLOW_CARDS_STAND));
    buildCards();
    setSequence(mpCard[0], CARD_STAND);
  }
}
