/*
 * Shows one picture in instance 2 of the shared evidence layout, through a texture slot picked by
 * the thumbnail's number. The constructor only stores position and number; setup loads the layout,
 * finds the instance and applies both. Until then, and again after kill, the instance pointer is
 * null, so setPosition just remembers its values and playSequence does nothing.
 */
#include "game/court/uCourtFileGUIThumbnailSub.h"

#include <cstdio>

#include "engine/core/KxPropertyList.h"
#include "engine/gui/cGUIInstAnimation.h"
#include "engine/gui/cGUIObjPolygon.h"
#include "game/court/uCourtFileGUIThumbnail.h"

KX_DEFINE_DTI_NAMED(uCourtFileGUI::uThumbnailSub, "uCourtFileGUI::uThumbnailSub", uAppGUI, 0);

using namespace nCourtThumbnail;

uCourtFileGUI::uThumbnailSub::uThumbnailSub(uCourtFileGUI* owner, f32 x, f32 y, u32 number) : mThumbnailSub(number) {
  mpOwner = owner;
  mPos[0] = x, mPos[1] = y;
  // The remainder keeps the number to one digit: "evidenceSub[4]" is 14 characters and fills
  // mName's 15 bytes with its terminator.
  std::snprintf(mName, sizeof mName, "evidenceSub[%u]", number % 10);
  setPriority(220);
}

void uCourtFileGUI::uThumbnailSub::registerProperties(KxPropertyList* list) {
  list->addField<KX_PROP_U32>("mThumbnailSub", this, &mThumbnailSub);
  list->addField<KX_PROP_CLASSREF>("mpInstThumbnail", this, &mpInstThumbnail, KX_PROP_NO_SAVE);
  uAppGUI::registerProperties(list);
}

// Number 3 gives slot 15; a number of 5 or more falls back to the first slot, 9.
u32 uCourtFileGUI::uThumbnailSub::getSlot() const { return SUB_SLOT[mThumbnailSub < 5 ? mThumbnailSub : 0]; }

void uCourtFileGUI::uThumbnailSub::setup() {
  uAppGUI::setup();
  setDrawView(DRAW_VIEW_GUI);
  setPriority(220);
  loadGUI(LAYOUT, true);
  mpInstThumbnail = kxCast<cGUIInstAnimation>(getInstance(u32(INSTANCE)));
  if (!mpInstThumbnail)
    nativeDebugPrintf(KX_DEBUG_ERROR, "uAppGUI::getObject() Instance is null.\n%s:id=%d\n", DTI.getName(), INSTANCE);
  if (mpInstThumbnail) mpInstThumbnail->setMouseReaction(false);
  setPosition(mPos[0], mPos[1]);
  playSequence(SEQ_SMALL_NORMAL);
}

void uCourtFileGUI::uThumbnailSub::kill() {
  setResource(nullptr);
  mpInstThumbnail = nullptr;
  uAppGUI::kill();
}

void uCourtFileGUI::uThumbnailSub::playSequence(s32 sequence) {
  if (!mpInstThumbnail) return;
  mpInstThumbnail->setSequenceId(sequence);
  if (auto* t = getObject<cGUIObjTexture>(mpInstThumbnail, PICTURE_OBJECT)) {
    // The layout is shared, so after a change of look the picture object is pointed at this
    // thumbnail's own slot.
    t->setTextureId(getSlot());
    t->setSamplerState(0);
  }
}

void uCourtFileGUI::uThumbnailSub::setPosition(f32 x, f32 y) {
  mPos[0] = x, mPos[1] = y;
  if (!mpInstThumbnail) return;
  mpInstThumbnail->setPositionX(x);
  mpInstThumbnail->setPositionY(y);
  applyEdgeFade(mpInstThumbnail, x, false);
}

void uCourtFileGUI::uThumbnailSub::setPicture(const char* path) {
  // The slot is filled first, because the refresh looks up whatever the slot holds at that moment.
  setSlotPicture(this, getSlot(), path);
  refreshPicture(mpInstThumbnail, getSlot());
}
