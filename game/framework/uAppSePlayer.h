#pragma once
// A unit whose event property plays (1) or stops (2) an SE of the game's
// sound layer by kind and number; timelines key it.
#include "game/framework/uAppUnit.h"

class uAppSePlayer : public uAppUnit {
  KX_DECLARE_DTI(uAppSePlayer)
 public:
  enum : s32 { EVENT_PLAY = 1, EVENT_STOP = 2 };

  uAppSePlayer() = default;
  void registerProperties(KxPropertyList* list) override;

  s32 getKind() const { return mKind; }
  void setKind(s32 kind) { mKind = kind; }
  s32 getNo() const { return mNo; }
  void setNo(s32 no) { mNo = no; }
  s32 getEvent() const { return mEvent; }
  // Stores the value, then plays or stops.
  void setEvent(s32 event);

 private:
  s32 mKind = 31;
  s32 mNo = -1;
  s32 mEvent = 0;
};
