/*
 * Plays the background layers of the evidence modes. The holder's constructor gives each layer to
 * sAppUnit and keeps a reference; show and hide only start a sequence on a layer. The layer's own
 * move, once that sequence ends, goes on to SEQ_STEADY or stops showing itself, so a layer still
 * counts as shown while it disappears.
 */
#include "game/investigation/uInvestigationEvidenceBgGUI.h"

#include "engine/gui/cGUIInstAnimation.h"
#include "game/framework/sAppUnit.h"

KX_DEFINE_DTI(uInvestigationEvidenceBgGUIImpl, uAppGUI, 0);
KX_DEFINE_DTI(uInvestigationEvidenceBgGUI, uAppUnit, 0);

void uInvestigationEvidenceBgGUIImpl::setup() {
  setupPlay(true);
  setShown(false);
  setDrawView(DRAW_VIEW_GUI);
  mpInstance = findLayoutInstance<cGUIInstAnimation>(INSTANCE);
}

s32 uInvestigationEvidenceBgGUIImpl::getSequence() const {
  return mpInstance && mpInstance->getAnimationRoot() ? mpInstance->getSequenceId() : -1;
}

void uInvestigationEvidenceBgGUIImpl::play(s32 sequence) {
  if (!mpInstance) return;
  mpInstance->setSequenceId(sequence);
  mpInstance->jumpToFrame(true, 0.0f);
}

void uInvestigationEvidenceBgGUIImpl::appear() {
  setShown(true);
  play(SEQ_APPEAR);
}

void uInvestigationEvidenceBgGUIImpl::move() {
  uAppGUI::move();
  if (!mpInstance || !mpInstance->isAnimationEnd()) return;
  const s32 sequence = getSequence();
  if (sequence == SEQ_DISAPPEAR) {
    setShown(false);
    // Steady is set while hidden, so an ended disappear sequence is not handled again on each
    // frame.
    play(SEQ_STEADY);
  } else if (sequence == SEQ_APPEAR) {
    play(SEQ_STEADY);
  }
}

uInvestigationEvidenceBgGUI::uInvestigationEvidenceBgGUI() {
  sAppUnit* units = sAppUnit::get();
  if (!units) return;
  constexpr u64 groups = sAppUnit::MASK_GUI | 1ull << sAppUnit::GROUP_EXCEPT_MOVIE;
  for (auto& layer : mLayer) {
    auto* unit = new uInvestigationEvidenceBgGUIImpl;
    // A layer that sAppUnit refuses is deleted here and its slot stays empty; show and hide then
    // do nothing for it.
    if (units->addUnit(unit, sAppUnit::LINE_GUI_00, groups))
      layer = unit;
    else
      delete unit;
  }
}

uInvestigationEvidenceBgGUI::~uInvestigationEvidenceBgGUI() { killLayers(); }

void uInvestigationEvidenceBgGUI::killLayers() {
  for (auto& layer : mLayer) {
    // Both kill and the destructor come here; the cleared references leave nothing for a second
    // pass.
    if (cUnit* unit = layer.get()) unit->kill();
    layer = nullptr;
  }
}

void uInvestigationEvidenceBgGUI::kill() {
  killLayers();
  uAppUnit::kill();
}

void uInvestigationEvidenceBgGUI::show(u32 layer) {
  if (uInvestigationEvidenceBgGUIImpl* l = getLayer(layer)) l->appear();
}

void uInvestigationEvidenceBgGUI::hide(u32 layer) {
  if (uInvestigationEvidenceBgGUIImpl* l = getLayer(layer)) l->disappear();
}

bool uInvestigationEvidenceBgGUI::isShown(u32 layer) const {
  const uInvestigationEvidenceBgGUIImpl* l = getLayer(layer);
  return l && l->isShown();
}
