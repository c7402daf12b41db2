#pragma once
// The fingerprint collation screen: the held person files to pick from, the
// comparison's result and the chosen person file's print.
// Not yet: its layout, cards, touches and result animations; it waits for
// the player from its first frame on, and a comparison leaves it waiting
// again from the next.
#include "game/framework/uAppGUI.h"

class rTexture;

class uInvestigationCheckGUI : public uAppGUI {
  KX_DECLARE_DTI(uInvestigationCheckGUI)
 public:
  uInvestigationCheckGUI() = default;
  ~uInvestigationCheckGUI() override;
  uInvestigationCheckGUI(const uInvestigationCheckGUI&) = delete;
  uInvestigationCheckGUI& operator=(const uInvestigationCheckGUI&) = delete;

  void move() override;

  // Every held person file, the choice on the second from the end.
  void preparePersonList();
  bool isPrepared() const { return mPrepared; }
  void setSelectMode(s32 mode) { mSelectMode = mode; }
  s32 getSelectMode() const { return mSelectMode; }
  // The chosen held person file's id; 0 for a choice off the list.
  s32 getProfileId() const;
  // Its select routine's inner step has run out; it has no such routine yet.
  bool isInnerStepEnd() const { return true; }
  // The comparison matched, or did not.
  void success();
  void failure();
  // Holds a reference to the person file's print until replaced or the screen goes.
  void setCandidateTexture(rTexture* texture);
  rTexture* getCandidateTexture() const { return mpCandidate; }

  u32 mPersonNum = 0;
  s32 mSelect = 0;
  s32 mSelectMode = 0;
  bool mPrepared = false;
  // Waits for the player this frame.
  bool mIsWait = false;
  // The last comparison failed.
  bool mMiss = false;

 private:
  rTexture* mpCandidate = nullptr;
};
