#pragma once
// The court record's plate: name, description and age of the selected item,
// the detail button that opens an evidence's detail views, and the arrival
// and replace displays of an evidence. The record creates and drives it; the
// plate reaches back to the record's frame (the list) and its thumbnails.
#include "engine/framework/cUnitRef.h"
#include "game/court/uCourtFileGUI.h"

class cGUIInstAnimation;
class cGUIInstance;
class cGUIObjMessage;
class cGUIObject;
class rGUIMessage;

class uCourtFileGUI::uPlate : public uAppGUI {
  KX_DECLARE_DTI(uPlate)
 public:
  static constexpr const char* LAYOUT = "UI\\1_ig\\10_file\\plate";
  static constexpr const char* UI_MESSAGES = "msg\\iOS_UI_jpn";
  static constexpr const char* NAME_MESSAGES = "msg\\evidence_name_00_jpn";
  static constexpr const char* CAPTION_MESSAGES = "msg\\evidence_caption_00_jpn";
  enum : u32 {
    STATE_IDLE = 0,
    STATE_PRESSED = 1,
    STATE_DECIDED = 2,
    STATE_OPENING = 3,
    STATE_ARRIVAL = 4,
    STATE_LEAVING = 5,
    STATE_REPLACE = 6,
  };
  // Detail labels of the UI messages.
  enum : s32 { LABEL_NORMAL = 16, LABEL_DISPLAY = 17, LABEL_SPECIAL = 96 };
  enum : s32 { INST_PLATE = 2, INST_NULL = 4, INST_DETAIL = 5 };
  static constexpr s32 PRIORITY = 223;
  static constexpr s32 NO_EVIDENCE = 248;
  static constexpr s32 TEXT_SIZE = 256, AGE_SIZE = 64;

  uPlate();
  ~uPlate() override;

  void registerProperties(KxPropertyList* list) override;
  void setup() override;
  void moveThird() override;
  void moveSecond() override;
  void kill() override;
  void onFlowEvent(s32 flowId, u32 argument) override;

  void setOwner(uCourtFileGUI* owner) { mpOwner = owner; }
  void open();
  void close();
  bool isBusy() const;
  void setName(const char* text);
  void setCaption(const char* text);
  // Null hides the age.
  void setAge(const char* text);
  void setEvidence(s32 id, bool hasDetail, bool normalLabel);
  void setProfileInfo(bool hasDetail, bool normalLabel);
  void setListLabels(s32 list, bool shown);
  void setColumn(s32 column);
  void setDetailVisible(bool on);
  // True in the frame the detail button is decided.
  bool updateDetailButton();
  void showAddEvidence(s32 id);
  void hideNewEvidence();
  void showReplaceEvidence(s32 oldId, s32 newId);
  u32 getState() const { return mRno & 0xff; }
  u32 getStep() const { return (mRno >> 8) & 0xff; }
  // The GUI system's language index: 0, or 1 for any other.
  static s32 language();
  // The detail label an evidence shows on its normal plate.
  static s32 normalLabel(u32 scenarioNo, s32 captionIndex);

  cGUIInstance* mpInstNull = nullptr;
  cGUIInstAnimation* mpInstPlate = nullptr;
  cGUIInstAnimation* mpInstCaption = nullptr;
  cGUIObjMessage* mpObjDetail = nullptr;
  cGUIObjMessage* mpObjEviInfo = nullptr;
  cGUIObjMessage* mpObjCasInfo = nullptr;
  cGUIObjMessage* mpObjAge = nullptr;
  cUnitRef<uCourtFileGUI> mpOwner;
  cGUIObjMessage* mpObjName = nullptr;
  cGUIObject* mpObjStyle = nullptr;
  rGUIMessage* mpNameMsg = nullptr;
  rGUIMessage* mpCaptionMsg = nullptr;
  rGUIMessage* mpUIMsg = nullptr;
  bool mHasDetail = false;
  s32 mOldId = NO_EVIDENCE;
  s32 mNewId = NO_EVIDENCE;
  s32 mColumn = 0;
  char mEviText[TEXT_SIZE] = {};
  char mCasText[TEXT_SIZE] = {};
  char mDetailText[TEXT_SIZE] = {};
  char mAgeText[AGE_SIZE] = {};

 private:
  void setState(u32 state, u32 step = 0) { mRno = state | step << 8; }
  void setPlateSequence(s32 sequence);
  void updateStyle();
  void setLabel(s32 message);
  // Loads an evidence's name and description files in place of the shown
  // ones and puts its texts on the plate.
  void showEvidenceTexts(s32 id);
  bool isTouchOnPlate() const;
  s32 frameList() const;
  bool isPlateShown() const;
  void setDepthStates(u32 state);
  void playSub(cGUIInstAnimation* instance, s32 sequence, bool restart);
};
