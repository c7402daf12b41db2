#pragma once
// A backlog record's text: typed text that keeps the colours of the page's
// colour commands and remembers the page's last speaker command. The other
// script commands of the page are not kept in the backlog's text.
#include "engine/gui/cGUIObjText.h"

class cGUIObjBackLog : public cGUIObjText {
  KX_DECLARE_DTI(cGUIObjBackLog)
 public:
  static constexpr s32 ID_SPEAKER = 41;

  void fillUserElement(nGUI::TextDrawContext* context, nGUI::MessageElement* user) override;

  // The last speaker command's first two arguments: speaker and name plate.
  s32 getSpeakerId() const { return mSpeaker[0]; }
  s32 getSpeakerNameTag() const { return mSpeaker[1]; }

 private:
  s32 mSpeaker[2] = {0, 10};
};
