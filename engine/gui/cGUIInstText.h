#pragma once
// A message instance that types its text out: characters appear at the
// typing speed, TIME pauses, STAY and page ends wait for the "StayCancel" and
// "NextPage" events, DISP hides the instance after a time. Only the typed
// part of the current page is drawn; every state change goes to the unit.
#include "engine/gui/cGUIInstMessage.h"
#include "engine/gui/cGUITextTyper.h"

class cGUIInstText : public cGUIInstMessage {
  KX_DECLARE_DTI(cGUIInstText)
 public:
  enum : u32 {
    STATE_IDLE = cGUITextTyper::STATE_IDLE,
    STATE_TYPING = cGUITextTyper::STATE_TYPING,
    STATE_TIME = cGUITextTyper::STATE_TIME,
    STATE_STAY = cGUITextTyper::STATE_STAY,
    STATE_PAGE = cGUITextTyper::STATE_PAGE,
    STATE_DISP = cGUITextTyper::STATE_DISP,
  };
  enum : u32 {
    TYPING_EVENT = cGUITextTyper::TYPING_EVENT,
    REQUEST_STAY_CANCEL = cGUITextTyper::REQUEST_STAY_CANCEL,
    REQUEST_NEXT_PAGE = cGUITextTyper::REQUEST_NEXT_PAGE,
    REQUESTS = REQUEST_STAY_CANCEL | REQUEST_NEXT_PAGE,
  };

  cGUIInstText() { mSettings.typingSpeed = 10.0f; }
  void registerProperties(KxPropertyList* list) override;
  void registerEvents(KxPropertyList* list) override;  // slot 7
  void update(f32 delta) override;                      // slot 13
  void setMessagePage(const char* text, u32 length, u32 page) override;
  void setMessageVariant(const char* text, s32 speakerVariant, s32 listenerVariant, u32 length) override;
  void clearMessage() override;
  nGUI::MessageElement* getDrawStart() const override { return mTyper.mpPage; }
  nGUI::MessageElement* getDrawEnd() const override { return mTyper.mpCursor; }
  bool isDrawOnePage() const override { return true; }

  virtual void setTypingSpeed(f32 speed);               // slot 37
  virtual void onUserElement(nGUI::MessageElement* e) { (void)e; }  // slot 38

  void requestStayCancel() { mTyper.mFlags |= REQUEST_STAY_CANCEL; }
  void requestNextPage() { mTyper.mFlags |= REQUEST_NEXT_PAGE; }
  u32 getTypingState() const { return mTyper.mState; }
  f32 getTypingSpeed() const { return mSettings.typingSpeed; }
  bool isTypingEvent() const { return mTyper.mFlags & TYPING_EVENT; }
  void setTypingEvent(bool on) { mTyper.setFlag(TYPING_EVENT, on); }
  f32 getElapsed() const { return mTyper.mElapsed; }
  s32 getTypedCount() const { return mTyper.mTypedCount; }

 protected:
  cGUIMessageAnalyzer::Owner getAnalyzerOwner() const override;

 private:
  class Hooks;

  // A new page starts after the PAGE element reached.
  cGUITextTyper mTyper{false};
};
