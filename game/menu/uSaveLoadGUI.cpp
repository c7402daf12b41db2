#include "game/menu/uSaveLoadGUI.h"

#include "engine/gui/cGUIInstAnimation.h"

KX_DEFINE_DTI(uSaveLoadGUI, uAppGUI, 0);
KX_DEFINE_DTI_NAMED(uSaveLoadGUI::cBase, "uSaveLoadGUI::cBase", KxObject, 0);
KX_DEFINE_DTI_NAMED(uSaveLoadGUI::cInfo, "uSaveLoadGUI::cInfo", uSaveLoadGUI::cBase, 0);
KX_DEFINE_DTI_NAMED(uSaveLoadGUI::cTab, "uSaveLoadGUI::cTab", uSaveLoadGUI::cBase, 0);
KX_DEFINE_DTI_NAMED(uSaveLoadGUI::cSlot, "uSaveLoadGUI::cSlot", uSaveLoadGUI::cBase, 0);

void uSaveLoadGUI::cBase::registerProperties(KxPropertyList*) {}
void uSaveLoadGUI::cBase::init(uAppGUI* owner, cGUIInstAnimation* instance) {
  mpOwner = owner;
  mpInstBase = instance;
}
void uSaveLoadGUI::cBase::open() {}
void uSaveLoadGUI::cBase::close() {}
void uSaveLoadGUI::cBase::setVisible(bool) {}
void uSaveLoadGUI::cBase::update() {}
void uSaveLoadGUI::cBase::play(s32, bool) {}
bool uSaveLoadGUI::cBase::isHit() const { return false; }
bool uSaveLoadGUI::cBase::isAnimationEnd() const { return true; }
uSaveLoadGUI* uSaveLoadGUI::cBase::getScreen() const { return kxCast<uSaveLoadGUI>(mpOwner); }

void uSaveLoadGUI::cInfo::setup(uSaveLoadGUI* owner, cGUIInstAnimation* instance) { init(owner, instance); }
void uSaveLoadGUI::cInfo::setMode(s32 mode, bool) { mMode = mode; }
void uSaveLoadGUI::cInfo::play(s32 sequence, bool force) { cBase::play(sequence, force); }

void uSaveLoadGUI::cTab::setup(uSaveLoadGUI* owner, cGUIInstAnimation* instance, s32 kind, s32) {
  init(owner, instance);
  mKind = kind;
}
void uSaveLoadGUI::cTab::setLabel(s32 label, bool) { mLabel = label; }
void uSaveLoadGUI::cTab::hide(bool) {}
void uSaveLoadGUI::cTab::update() {}
void uSaveLoadGUI::cTab::play(s32 sequence, bool force) { cBase::play(sequence, force); }
s32 uSaveLoadGUI::cTab::mapSequence(s32, s32 sequence) { return sequence; }

void uSaveLoadGUI::cSlot::setup(uSaveLoadGUI* owner, cGUIInstAnimation* instance, s64 row) {
  bind(owner, instance);
  mRow = row;
}
void uSaveLoadGUI::cSlot::setupInMessage(uAppGUI* owner, cGUIInstAnimation* instance) {
  bind(owner, instance);
  mRow = 0;
  mDispFlags = DISP_IN_MESSAGE;
}
void uSaveLoadGUI::cSlot::bind(uAppGUI* owner, cGUIInstAnimation* instance) { init(owner, instance); }
void uSaveLoadGUI::cSlot::show(bool, bool, s32 mode, bool) { mMode = mode; }
void uSaveLoadGUI::cSlot::refresh(bool, bool, bool) {}
void uSaveLoadGUI::cSlot::setFocus(bool, bool) {}
void uSaveLoadGUI::cSlot::decide() {}
void uSaveLoadGUI::cSlot::setThumbnail(s32 index) { mPictureIndex = index; }
void uSaveLoadGUI::cSlot::update() {}
void uSaveLoadGUI::cSlot::play(s32 sequence, bool force) { cBase::play(sequence, force); }
s32 uSaveLoadGUI::cSlot::mapSequence(u32, s32 sequence) { return sequence; }
void uSaveLoadGUI::cSlot::handleInput(bool) {}

void uSaveLoadGUI::decideSlot(s64 row) { mDecidedRow = row; }
void uSaveLoadGUI::onTabDecided(s32 kind) { mDecidedTab = kind; }
bool uSaveLoadGUI::isPartsSettled() const { return true; }
bool uSaveLoadGUI::isInputReady() const { return true; }
s32 uSaveLoadGUI::setSlotTexts(s64, bool, cGUIObjMessage* const[cSlot::TEXT_NUM], cGUIObject*, const rGUIMessage*,
                               const rGUIMessage*) {
  return -1;
}
void uSaveLoadGUI::setSlotThumbnail(s32, cGUIInstAnimation*) {}
