/*
 * Turns a panel's kind, flag and state into a sequence id and plays it on the bound GUI instance.
 * bind() comes first and resets the kind to plain but leaves mFlag as it was, so a caller sets
 * mKind after binding. Without an instance the play and text calls do nothing, and
 * isAnimationEnd() answers true so that a wait on it can end.
 */
#include "game/menu/cTitleCommonPanel.h"

#include <cstring>

#include "engine/gui/cGUIInstAnimation.h"
#include "engine/gui/cGUIObjMessage.h"
#include "game/framework/uAppGUI.h"

KX_DEFINE_DTI(cTitleCommonPanel, cAppObjUnit, 0);

namespace {

// Looks by kind, in state 0 and state 1.
constexpr s32 LOOKS[5][2] = {
    {cTitleCommonPanel::SEQ_NORMAL, cTitleCommonPanel::SEQ_FOCUSED},
    {cTitleCommonPanel::SEQ_ALT_NORMAL, cTitleCommonPanel::SEQ_ALT_FOCUSED},
    {cTitleCommonPanel::SEQ_HIDDEN, cTitleCommonPanel::SEQ_HIDDEN},
    {cTitleCommonPanel::SEQ_HIDDEN, cTitleCommonPanel::SEQ_DISABLED},
    {cTitleCommonPanel::SEQ_DISABLED, cTitleCommonPanel::SEQ_DISABLED},
};

}  // namespace

// The flag outranks the kind, even a kind outside the table. Without it, kind 3 in state 1 gives
// LOOKS[3][1], SEQ_DISABLED.
s32 cTitleCommonPanel::lookOf(u8 kind, s32 state, bool flag) {
  const s32 s = state != STATE_NORMAL ? 1 : 0;
  if (flag) return s ? SEQ_FLAG_FOCUSED : SEQ_DISABLED;
  return kind < 5 ? LOOKS[kind][s] : -1;
}

void cTitleCommonPanel::bind(cGUIInstance* instance) {
  mpInst = kxCast<cGUIInstAnimation>(instance);
  // Cleared before the early return, so that binding null leaves no text of the former instance
  // behind.
  mpText = mpTextOther = nullptr;
  mKind = KIND_PLAIN;
  if (!mpInst) return;
  const bool japanese = uAppGUI::isJapanese();
  mpText = uAppGUI::getObject<cGUIObjMessage>(mpInst, japanese ? TEXT_JAPANESE : TEXT_OTHER);
  mpTextOther = uAppGUI::getObject<cGUIObjMessage>(mpInst, japanese ? TEXT_OTHER : TEXT_JAPANESE);
  if (mpTextOther) mpTextOther->setVisible(false);
}

void cTitleCommonPanel::setText(const char* text) {
  if (!mpText) return;
  if (text)
    mpText->setMessage(text, u32(std::strlen(text)));
  else
    mpText->clearMessage();
}

void cTitleCommonPanel::play(s32 sequence) {
  // The -1 that lookOf() gives for an unknown kind ends here, and the current sequence keeps
  // running.
  if (mpInst && sequence >= 0) mpInst->setSequenceId(sequence);
}

void cTitleCommonPanel::playLook(s32 state) { play(lookOf(mKind, state, mFlag != 0)); }

void cTitleCommonPanel::playDecided() { play(decidedLookOf(mKind)); }

bool cTitleCommonPanel::isAnimationEnd() const { return !mpInst || mpInst->isAnimationEnd(); }

bool cTitleCommonPanel::isInstance(s32 id) const { return mpInst && mpInst->getId() == id; }

s32 cTitleCommonPanel::getSequenceId() const { return mpInst ? mpInst->getSequenceId() : -1; }
