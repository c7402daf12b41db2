#include "game/court/uCourtFileGUIPlate.h"

#include "engine/gui/rGUI.h"

KX_DEFINE_DTI_NAMED(uCourtFileGUI::uPlate, "uCourtFileGUI::uPlate", uAppGUI, 0);

namespace {
}

void uCourtFileGUI::uPlate::setup() {
  uAppGUI::setup();
  setDrawView(DRAW_VIEW_GUI);
  setPriority(PRIORITY);
  mRno = STATE_IDLE;
}

void uCourtFileGUI::uPlate::open() { mRno = STATE_OPENING; }

void uCourtFileGUI::uPlate::close() {
  mColumn = 0;
  mRno = STATE_IDLE;
}

bool uCourtFileGUI::uPlate::isBusy() const {
  const nGUI::FlowInfo* flow = getFlow();
  if (!flow) return false;
  switch (flow->mId) {
    case 4: case 7: case 9: case 10: case 12: case 15: case 20: return !isSequenceEnd();
    default: return false;
  }
}

void uCourtFileGUI::uPlate::setCaption(const char* text) {
  (mList == 1 ? mCasText : mEviText) = text ? text : "";
}

void uCourtFileGUI::uPlate::setAge(const char* text) {
  mIsAgeShown = text != nullptr;
  if (text) mAgeText = std::string(text).substr(0, 63);
}

void uCourtFileGUI::uPlate::setEvidence(s32 id, bool hasDetail, bool normalLabel) {
  (void)normalLabel;
  mEvidenceId = id;
  mHasDetail = hasDetail;
}

void uCourtFileGUI::uPlate::setProfileInfo(bool hasDetail, bool normalLabel) {
  (void)normalLabel;
  mEvidenceId = -1;
  mHasDetail = hasDetail;
}

void uCourtFileGUI::uPlate::setListLabels(s32 list, bool shown) {
  if (list == 0 || list == 1) mList = list;
  setShown(shown);
}

void uCourtFileGUI::uPlate::showAddEvidence(s32 id) {
  mNewId = id;
  setShown(true);
  mRno = STATE_ARRIVAL;
}

void uCourtFileGUI::uPlate::hideNewEvidence() {
  setListLabels(0, true);
  mRno = STATE_LEAVING;
}

void uCourtFileGUI::uPlate::showReplaceEvidence(s32 oldId, s32 newId) {
  mOldId = oldId;
  mNewId = newId;
  mRno = STATE_REPLACE;
}
