#pragma once
// The court record's plate: name, description and age of the selected item
// and its detail button. Here in its least form: it keeps the texts, the
// detail state and its state byte the record reads; its layout, styles and
// sequences come with the plate's own work.
#include <string>

#include "engine/framework/cUnitRef.h"
#include "game/court/uCourtFileGUI.h"

class uCourtFileGUI::uPlate : public uAppGUI {
  KX_DECLARE_DTI(uPlate)
 public:
  enum : u32 {
    STATE_IDLE = 0,
    STATE_OPENING = 3,
    STATE_ARRIVAL = 4,
    STATE_LEAVING = 5,
    STATE_REPLACE = 6,
  };
  static constexpr s32 PRIORITY = 223;
  static constexpr s32 NO_EVIDENCE = 248;

  uPlate() = default;
  void setup() override;

  void setOwner(uCourtFileGUI* owner) { mpOwner = owner; }
  void open();
  void close();
  // One of the plate's busy sequences plays.
  bool isBusy() const;
  void setName(const char* text) { mName = text ? text : ""; }
  void setCaption(const char* text);
  // Null hides the age.
  void setAge(const char* text);
  void setEvidence(s32 id, bool hasDetail, bool normalLabel);
  void setProfileInfo(bool hasDetail, bool normalLabel);
  void setListLabels(s32 list, bool shown);
  void setColumn(s32 column) { mColumn = column; }
  void setDetailVisible(bool on) { mIsDetailVisible = on; }
  // True once the detail button was decided.
  bool updateDetailButton() { return false; }
  void showAddEvidence(s32 id);
  void hideNewEvidence();
  void showReplaceEvidence(s32 oldId, s32 newId);
  u32 getState() const { return mRno & 0xff; }

  cUnitRef<uCourtFileGUI> mpOwner;
  bool mHasDetail = false;
  bool mIsDetailVisible = true;
  bool mIsAgeShown = false;
  s32 mList = 0;
  s32 mOldId = NO_EVIDENCE;
  s32 mNewId = NO_EVIDENCE;
  s32 mColumn = 0;
  s32 mEvidenceId = -1;
  std::string mName;
  std::string mEviText;
  std::string mCasText;
  std::string mAgeText;
};
