#pragma once
// A message instance that types its text out: characters appear at the
// typing speed, TIME pauses, STAY and page ends wait for the "StayCancel" and
// "NextPage" events, DISP hides the instance after a time. Only the typed
// part of the current page is drawn; every state change goes to the unit.
#include "engine/gui/cGUIInstMessage.h"

class cGUIInstText : public cGUIInstMessage {
  KX_DECLARE_DTI(cGUIInstText)
 public:
  enum : u32 {
    STATE_IDLE = 0,
    STATE_TYPING = 1,
    STATE_TIME = 2,
    STATE_STAY = 3,
    STATE_PAGE = 4,
    STATE_DISP = 5,
  };
  enum : u32 {
    TYPING_EVENT = 1u << 0,
    REQUEST_STAY_CANCEL = 1u << 8,
    REQUEST_NEXT_PAGE = 1u << 9,
    REQUESTS = REQUEST_STAY_CANCEL | REQUEST_NEXT_PAGE,
  };

  cGUIInstText() { mSettings.typingSpeed = 10.0f; }
  void registerProperties(KxPropertyList* list) override;
  void registerEvents(KxPropertyList* list) override;  // slot 7
  void update(f32 delta) override;                      // slot 13
  void setMessagePage(const char* text, u32 length, u32 page) override;
  void setMessageVariant(const char* text, s32 speakerVariant, s32 listenerVariant, u32 length) override;
  void clearMessage() override;
  nGUI::MessageElement* getDrawStart() const override { return mpPage; }
  nGUI::MessageElement* getDrawEnd() const override { return mpCursor; }
  bool isDrawOnePage() const override { return true; }

  virtual void setTypingSpeed(f32 speed);               // slot 37
  virtual void onUserElement(nGUI::MessageElement* e) { (void)e; }  // slot 38

  void requestStayCancel() { mTypingFlags |= REQUEST_STAY_CANCEL; }
  void requestNextPage() { mTypingFlags |= REQUEST_NEXT_PAGE; }
  u32 getTypingState() const { return mState; }
  f32 getTypingSpeed() const { return mSettings.typingSpeed; }
  bool isTypingEvent() const { return mTypingFlags & TYPING_EVENT; }
  void setTypingEvent(bool on) { mTypingFlags = on ? mTypingFlags | TYPING_EVENT : mTypingFlags & ~TYPING_EVENT; }
  f32 getElapsed() const { return mElapsed; }
  s32 getTypedCount() const { return mTypedCount; }

 protected:
  cGUIMessageAnalyzer::Owner getAnalyzerOwner() const override;

 private:
  void setTypingState(u32 state);
  void startTyping();
  void typingStep();

  u32 mTypingFlags = 0;
  u32 mState = STATE_IDLE;
  f32 mElapsed = 0.0f;
  f32 mSpeed = 10.0f;
  s32 mTypedCount = 0;
  nGUI::MessageElement* mpPage = nullptr;
  nGUI::MessageElement* mpCursor = nullptr;
  bool mInRubyText = false;
};
