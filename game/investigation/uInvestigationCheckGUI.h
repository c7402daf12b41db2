#pragma once
// The fingerprint collation screen: the print found by dusting on the left
// panel, a carousel of five person-file cards to choose from, the chosen
// person's print on the right panel and, after a comparison, marks popping
// up on both prints with a counter of matching points (12 is a match). The
// investigation controller creates it and decides the comparison; the
// script's collation command drives it through the controller.
#include "engine/core/KxArray.h"
#include "engine/framework/cUnitRef.h"
#include "game/framework/cRoutineCtrl.h"
#include "game/framework/uAppGUI.h"
#include "game/script/cIdList.h"
#include "game/investigation/uFingerprintThumbnail.h"

class cGUIInstAnimation;
class cGUIObjMessage;
class cGUIObjTexture;
class rGUIMessage;
class rTexture;
class uInvestigationGUI;

class uInvestigationCheckGUI : public uAppGUI {
  KX_DECLARE_DTI(uInvestigationCheckGUI)
 public:
  static constexpr const char* LAYOUT = "UI\\6_scd\\61_scd2\\scd2_collate";
  static constexpr u32 CARD_NUM = uFingerprintThumbnail::CARD_NUM;
  static constexpr u32 MARK_NUM = 12;
  // The unit's sequences.
  enum : u32 { SEQ_INTRO = 3, SEQ_EXIT = 4, SEQ_SUCCESS = 5, SEQ_FAILURE = 6, SEQ_SELECT = 7 };
  // Sub-steps of stateSelect (the high byte of mRno).
  enum : u32 { SELECT_START = 0, SELECT_WAIT = 1, SELECT_CENTRE = 3, SELECT_PREV = 11, SELECT_NEXT = 12,
               SELECT_ARROWS = 13 };
  // Frames an arrow is held before it scrolls again.
  static constexpr s32 HOLD_REPEAT = 35;
  // A drag on a card farther than this scrolls instead of centring it.
  static constexpr s32 DRAG_SCROLL = 100;

  explicit uInvestigationCheckGUI(uInvestigationGUI* controller = nullptr);
  ~uInvestigationCheckGUI() override;

  void registerProperties(KxPropertyList* list) override;
  void setup() override;
  void move() override;
  void draw(cDraw* draw) override;
  void kill() override;
  void onFlowEvent(s32 flowId, u32 argument) override;
  // The layout's root events by the sequence that raised them.
  void onInstanceRootEvent(s32 instance, s32 value);

  void success();
  void failure();
  void exit();
  void setMark();
  void setCandidateTexture(rTexture* texture);
  // The texture the right panel shows; null without the layout.
  rTexture* getCandidateTexture() const;
  void setSelectMode(bool on);
  void startList();
  bool isListReady() const { return mIsListReady; }
  // The person-file id the middle card shows; -1 without person files.
  s32 getSelectProfile() const;
  void prepareList();
  void restoreList();

  // Read by the sub-panel's collation state.
  bool getSelectMode() const { return mIsSelectMode; }
  bool isInnerStepEnd() const;

  uFingerprintThumbnail* getCard(u32 i) const { return i < CARD_NUM ? mThumbRef[i].get() : nullptr; }
  cGUIInstAnimation* getMark(u32 side, u32 i) const { return side < 2 && i < MARK_NUM ? mMark[side][i] : nullptr; }

  // ---- registered ----
  uInvestigationGUI* mpController = nullptr;
  cGUIInstance* mpBase = nullptr;
  cGUIInstAnimation* mpWindow = nullptr;
  cGUIInstAnimation* mpFinger00 = nullptr;
  cGUIInstAnimation* mpFinger01 = nullptr;
  cGUIInstance* mpCutin = nullptr;
  cGUIObjMessage* mpGauge = nullptr;
  cGUIObject* mpGaugeObj = nullptr;
  cGUIObjTexture* mpFingerTex00 = nullptr;
  cGUIObjTexture* mpFingerTex01 = nullptr;
  bool mIsWait = false;
  bool mMiss = false;
  u32 mMarkCount = 0;
  f32 mMarkTimer = 0.0f;
  u32 mSuccessCount = 0;

  // ---- further fields ----
  cRoutineCtrl<uInvestigationCheckGUI> mRoutine;
  cUnitRef<uFingerprintThumbnail> mThumbRef[CARD_NUM];
  cGUIInstAnimation* mpButtonInst = nullptr;
  bool mIsButtonDone = false;
  bool mIsButtonHeld = false;
  cGUIInstAnimation* mMark[2][MARK_NUM] = {};
  rGUIMessage* mpUIMessage = nullptr;
  bool mIsHitSePlayed = false;
  cIdList mSavedProfile;
  s32 mSelectIndex = -1;
  s32 mListTop = 0;
  bool mIsCardTouched = false;
  bool mIsPrevHeld = false;
  bool mIsNextHeld = false;
  s32 mTouchCard = 0;
  f32 mTouchStart[2] = {};
  s32 mListNum = 0;
  bool mIsListReady = false;
  cGUIInstAnimation* mpArrowInst[2] = {};
  cGUIObject* mpArrowObj[2] = {};
  KxArray mPictureList;
  s32 mHoldCount = 0;
  rGUIMessage* mpNameMessage = nullptr;
  rGUIMessage* mpCaptionMessage = nullptr;
  cGUIInstance* mpInfoInst = nullptr;
  cGUIInstAnimation* mpLabelInst = nullptr;
  cGUIObjMessage* mpNameObj = nullptr;
  cGUIObjMessage* mpCaptionObj = nullptr;
  cGUIObject* mpLabelObj = nullptr;
  cGUIObjMessage* mpAgeObj = nullptr;
  bool mIsSelectMode = false;
  // The held person files are swapped for the candidates; restoreList only
  // gives back what prepareList took.
  bool mIsListSwapped = false;

 private:
  friend class cRoutineCtrl<uInvestigationCheckGUI>;
  void stateIntro();
  void stateSelect();
  void stateSuccess();
  void stateFailure();
  void stateExit();
  void startRoutine(void (uInvestigationCheckGUI::*routine)(), u32 delay) { mRoutine.set(this, routine, delay); }
  u32 subStep() const { return (mRno >> 8) & 0xff; }
  void setSubStep(u32 step) { mRno = (mRno & 0xffu) | step << 8; }
  bool isArrowTouched(u32 arrow) const;
  // The list position wrapped into 0 .. mListNum - 1; 0 without a list.
  s32 wrap(s32 position) const;
  void loadPictures();
  void releasePictures();
  void updateList(s32 top);
  void setCardLooks(bool highlighted);
  void setLabel(bool on);
  void setLabelStyle();
  void hideMarks();
  // The BGM kept at the comparison's start, played again.
  void restoreBgm();
  void startComparison(void (uInvestigationCheckGUI::*routine)(), u32 sequence);
  // Step 1 of the mark routines: the pair at mSuccessCount once its left mark's look has ended.
  bool isMarkDone() const;
  void playMarks(u32 index, s32 sequence);
};
