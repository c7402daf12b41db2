/*
 * Shows a name on a plate of its own that takes its position and alpha from the message window. A
 * change of name runs in move() as a small state machine: hide the plate, swap the text once it is
 * hidden, show it again, then go back to the steady sequence. mDispState says whether a change is
 * running and mChangeStep how far it has got; mReqNameTag holds the name to come. While the
 * backlog is open both move() and draw() stop, so a change waits until it closes.
 */
#include "game/script/uNameTagGUI.h"

#include "engine/core/KxPropertyList.h"
#include "engine/core/sResource.h"

#include <cstring>

#include "engine/gui/cGUIObjMessage.h"
#include "engine/gui/rGUIMessage.h"
#include "game/framework/sAppEffect.h"
#include "game/framework/sAppFlag.h"
#include "game/framework/sAppUnit.h"
#include "game/script/nScriptScenario.h"
#include "game/script/uMsgWndGUI.h"

KX_DEFINE_DTI(uNameTagGUI, uAppGUI, 0);

uNameTagGUI::uNameTagGUI() : uAppGUI(LAYOUT_PATH) {}

uNameTagGUI::~uNameTagGUI() { setNameMessage(nullptr); }

void uNameTagGUI::registerProperties(KxPropertyList* list) {
  uAppGUI::registerProperties(list);
  list->addField<KX_PROP_U32>("mNameTagID", this, &mNameTagID);
  list->addField<KX_PROP_VECTOR4>("mTexRect", this, &mTexRect);
  list->addField<KX_PROP_CLASSREF>("mpInstAnim", this, &mpInstAnim, KX_PROP_NO_SAVE);
}

void uNameTagGUI::setNameMessage(rGUIMessage* message) {
  if (message) message->addRef();
  if (mpNameMsg) mpNameMsg->release();
  mpNameMsg = message;
}

void uNameTagGUI::setNameTag(u32 id) {
  mNameTagID = id;
  if (!mpObjName) return;
  const char* text = mpNameMsg ? mpNameMsg->getMessage(s32(id)) : "";
  if (id < 0x80000000u && text && text[0])
    mpObjName->setMessage(text, u32(std::strlen(text)));
  else
    mpObjName->clearMessage();
}

void uNameTagGUI::play(s32 id) {
  if (!mpInstPlate) return;
  mpInstPlate->setSequenceId(id);
  mpInstPlate->setPlay(true);
}

// A missing plate counts as ended, so a change still runs through to the steady state.
bool uNameTagGUI::isPlateEnd() const { return !mpInstPlate || mpInstPlate->isAnimationEnd(); }

void uNameTagGUI::setup() {
  uAppGUI::setup();
  mpInstAnim = kxCast<cGUIInstAnimation>(getInstance(2));
  mpInstPlate = kxCast<cGUIInstAnimation>(getInstance(3));
  if (!mpInstAnim || !mpInstPlate)
    nativeDebugPrintf(KX_DEBUG_ERROR, "uAppGUI::getInstance() %s is null.\nid=%d\n", "cGUIInstAnimation",
                      mpInstAnim ? 3 : 2);
  mpObjName = mpInstAnim ? getObject<cGUIObjMessage>(mpInstAnim, 11) : nullptr;
  if (mpInstPlate) mpInstPlate->setColorControl(0);
  play(1);
  // The same name messages as the window's, one text per name tag.
  if (!mpNameMsg) {
    rGUIMessage* m = uMsgWndGUI::loadMessage(uMsgWndGUI::NAME_MESSAGES);
    setNameMessage(m);
    if (m && sResource::get()) sResource::get()->releaseResource(m);
  }
  setNameTag(0);
  updateScreenLayout();
}

void uNameTagGUI::move() {
  if (nScriptScenario::isBacklogOpen()) return;
  uAppGUI::move();
  if (mDispState == DISP_START) {
    mDispState = DISP_STEADY;
  } else if (mDispState == DISP_CHANGING) {
    // One branch runs per move, so a sequence is not tested for its end in the same call that
    // starts it.
    if (mChangeStep == 0) {
      play(3);  // hide
      mChangeStep = 1;
    } else if (mChangeStep == 1) {
      if (isPlateEnd()) {
        // The requested tag is read only now, so a request replaced during the hide still takes
        // effect.
        setNameTag(mReqNameTag);
        play(2);  // show
        mChangeStep = 2;
      }
    } else if (isPlateEnd()) {
      play(1);
      mChangeStep = 0;
      mDispState = DISP_STEADY;
    }
  }
  sAppUnit* units = sAppUnit::get();
  const uMsgWndGUI* window =
      units && units->isExistMsgWndGUI() ? units->getMsgWndGUI().get() : nullptr;
  // Without a window the plate keeps its last colour and position.
  if (mpInstPlate && window) {
    mpInstPlate->setColorScale({1.0f, 1.0f, 1.0f, window->mAlphaScale});
    KxVector3 quake{0.0f, 0.0f, 0.0f};
    if (const sAppEffect* effect = sAppEffect::get()) quake = effect->mCameraQuakeOffset[1];
    // The window's base position is used unscaled here, unlike in the window's own move(), and the
    // quake comes from entry 1 where the window uses entry 0.
    mpInstPlate->setPosition({window->mBasePos.x + quake.x, window->mBasePos.y + quake.y,
                              window->mBasePos.z + quake.z});
  }
}

void uNameTagGUI::draw(cDraw* draw) {
  if (nScriptScenario::isBacklogOpen()) return;
  const sAppFlag* flags = sAppFlag::get();
  if (flags && flags->isFlag(0, 2)) return;
  uAppGUI::draw(draw);
}
