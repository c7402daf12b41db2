#include "game/court/uCourtFileGUIThumbnail.h"

#include "game/court/cCourtItemTable.h"
#include "game/court/uCourtFileGUIPlate.h"

KX_DEFINE_DTI_NAMED(uCourtFileGUI::uThumbnail, "uCourtFileGUI::uThumbnail", uAppGUI, 0);

namespace {
}

void uCourtFileGUI::uThumbnail::setup() {
  uAppGUI::setup();
  setDrawView(DRAW_VIEW_GUI);
  setPriority(mNumber == 0 ? 225 : 220);
}

void uCourtFileGUI::uThumbnail::moveSecond() {
  uAppGUI::moveSecond();
  // Without looks to play, an opening ends on the next frame.
  const u32 state = getState();
  if (state == STATE_OPENING_SMALL || state == STATE_OPENING_LARGE) {
    // The large picture shows itself once its opening is over.
    if (state == STATE_OPENING_LARGE) setShown(true);
    setState(mIsSelected ? STATE_SELECTED_OPENED : STATE_NORMAL);
  }
  else if (state == STATE_CLOSING)
    setState(STATE_NORMAL);
}

void uCourtFileGUI::uThumbnail::setSelectLook(bool selected, bool arrival) {
  mIsSelected = selected;
  if (mNumber == 0) {
    setShown(false);
    setState(STATE_OPENING_LARGE);
    return;
  }
  setShown(true);
  mLook = arrival ? LOOK_ARRIVAL : LOOK_NORMAL;
  setState(STATE_OPENING_SMALL);
}

void uCourtFileGUI::uThumbnail::setCursor(bool on) {
  mIsCursor = on;
  setState(on ? STATE_SELECTED : STATE_NORMAL);
}

void uCourtFileGUI::uThumbnail::hide() {
  mLook = LOOK_IDLE;
  mIsCursor = false;
  setState(STATE_NORMAL);
}

void uCourtFileGUI::uThumbnail::setPicture(const char* path) {
  // An empty path is never requested: the slot keeps its picture.
  if (!path || !*path) return;
  mPicture = path;
  ++mPictureLoads;
}

void uCourtFileGUI::uThumbnail::showAddEvidence(s32 id) {
  setDraw(true);
  setShown(true);
  mLayout = 0;
  setPicture(nCourtItem::getPicturePath(0, id));
  mLook = LOOK_ARRIVAL;
}

void uCourtFileGUI::uThumbnail::showReplaceEvidence(s32 id) {
  showAddEvidence(id);
  mLook = LOOK_REPLACE;
}
