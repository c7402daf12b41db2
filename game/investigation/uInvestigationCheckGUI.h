#pragma once
// The fingerprint collation screen: the held person files to pick from and
// the match result of the chosen one against the print.
// Not yet: its layout, cards, touches and result animations; it stands
// ready once set up, and a finish or result leaves it ready again at once.
#include "game/framework/uAppGUI.h"

class uInvestigationCheckGUI : public uAppGUI {
  KX_DECLARE_DTI(uInvestigationCheckGUI)
 public:
  enum : s32 { RESULT_NONE = 0, RESULT_MATCH = 1, RESULT_NO_MATCH = 2 };

  uInvestigationCheckGUI() = default;

  void setup() override;

  // Every held person file, the choice on the second from the end.
  void preparePersonList();
  bool isPrepared() const { return mPrepared; }
  void setSelectMode(s32 mode) { mSelectMode = mode; }
  s32 getSelectMode() const { return mSelectMode; }
  // The chosen held person file's id; 0 for a choice off the list.
  s32 getProfileId() const;
  bool isReady() const { return mReady; }
  // Whether it asks to stay after its finish.
  bool isStay() const { return mStay; }
  void reset();
  void finish() { mFinished = true; }
  void showResult(bool match) { mResult = match ? RESULT_MATCH : RESULT_NO_MATCH; }
  // Its select routine's inner step has run out; it has no such routine yet.
  bool isInnerStepEnd() const { return true; }

  u32 mPersonNum = 0;
  s32 mSelect = 0;
  s32 mSelectMode = 0;
  bool mPrepared = false;
  bool mReady = false;
  bool mStay = false;
  bool mFinished = false;
  s32 mResult = RESULT_NONE;
};
