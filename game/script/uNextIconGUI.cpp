/*
 * Plays the page-end icon from one layout instance and decides each frame whether it may be seen.
 * In script mode, move picks the sequence and hides the icon during testimony, while draw asks
 * isScriptDrawn about the active player, the backlog and the court panel. In the other mode these
 * tests are skipped, and the opacity in mAlpha still applies.
 */
#include "game/script/uNextIconGUI.h"

#include "engine/core/KxPropertyList.h"

#include "game/court/uSubPanelCtrlGUI.h"
#include "game/framework/sAppUnit.h"
#include "game/script/nScriptScenario.h"
#include "game/script/sScenario.h"
#include "game/script/uMsgWndGUI.h"
#include "game/script/uScriptPlayer.h"

KX_DEFINE_DTI(uNextIconGUI, uAppGUI, 0);

namespace {
constexpr s32 kSeqAuto = 1000004;
}

uNextIconGUI::uNextIconGUI() : uAppGUI(LAYOUT_PATH) { setPriority(201); }

void uNextIconGUI::registerProperties(KxPropertyList* list) {
  uAppGUI::registerProperties(list);
  list->addField<KX_PROP_CLASSREF>("mpInstAnim", this, &mpInstAnim, KX_PROP_NO_SAVE);
}

void uNextIconGUI::applyAlpha() {
  if (mpInstAnim) mpInstAnim->setColorScale({1.0f, 1.0f, 1.0f, mAlpha});
}

void uNextIconGUI::playIcon() {
  if (!mpInstAnim) return;
  // Script mode comes here each frame, so a sequence that is already set is left alone and not set
  // again.
  const s32 id = uMsgWndGUI::isAutoMark() ? kSeqAuto : 1;
  if (mpInstAnim->getSequenceId() != id) mpInstAnim->setSequenceId(id);
}

void uNextIconGUI::setup() {
  uAppGUI::setup();
  mpInstAnim = kxCast<cGUIInstAnimation>(getInstance(2));
  if (!mpInstAnim) nativeDebugPrintf(KX_DEBUG_ERROR, "uAppGUI::getInstance() %s is null.\nid=%d\n", "cGUIInstAnimation", 2);
  if (mpInstAnim) mpInstAnim->setColorControl(0);
  applyAlpha();
  playIcon();
  updateScreenLayout();
}

void uNextIconGUI::move() {
  if (mMode == MODE_SCRIPT) {
    // An open backlog skips the rest of the update, the base move and the opacity included.
    if (nScriptScenario::isBacklogOpen()) return;
    if (mpInstAnim) {
      const bool testimony = nScriptScenario::getSceFlag() & sScenario::SCE_FLAG_TESTIMONY;
      mpInstAnim->setVisible(!testimony);
      if (!testimony) playIcon();
    }
  }
  uAppGUI::move();
  applyAlpha();
}

bool uNextIconGUI::isScriptDrawn() {
  if (nScriptScenario::isBacklogOpen()) return false;
  u32 player = 0;
  if (!nScriptScenario::getActivePlayerFlag(&player) || (player & uScriptPlayer::FLAG_TWO_SPEAKERS)) return false;
  if (nScriptScenario::getSceFlag2() & 0x1) return false;
  // A page the player cannot operate yet still shows the icon when the auto mark is on.
  if (!(player & uScriptPlayer::FLAG_OPERABLE) && !uMsgWndGUI::isAutoMark()) return false;
  sAppUnit* units = sAppUnit::get();
  if (units && units->isExistSubPanelCtrlGUI()) {
    const s32 state = units->getSubPanelCtrlGUI()->mState;
    if (state == 3 || state == 5 || state == 6) return false;
  }
  return true;
}

void uNextIconGUI::draw(cDraw* draw) {
  if (mMode == MODE_SCRIPT && !isScriptDrawn()) return;
  uAppGUI::draw(draw);
}
