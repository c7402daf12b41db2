#pragma once
// A unit whose event property plays (1), stops (2) or fades out over a
// second (3) a stream of the game's sound layer by channel and number;
// timelines key it. Only channels 0 and 1 exist: an event for another
// channel (the unit starts on 2) does nothing.
#include "game/framework/uAppUnit.h"

class uAppStreamPlayer : public uAppUnit {
  KX_DECLARE_DTI(uAppStreamPlayer)
 public:
  enum : s32 { EVENT_PLAY = 1, EVENT_STOP = 2, EVENT_FADE_OUT = 3 };
  static constexpr u32 FADE_OUT_MS = 1000;

  uAppStreamPlayer() = default;
  void registerProperties(KxPropertyList* list) override;

  s32 getChannel() const { return mChannel; }
  void setChannel(s32 channel) { mChannel = channel; }
  s32 getNo() const { return mNo; }
  void setNo(s32 no) { mNo = no; }
  s32 getEvent() const { return mEvent; }
  void setEvent(s32 event);

 private:
  s32 mChannel = 2;
  s32 mNo = -1;
  s32 mEvent = 0;
};
