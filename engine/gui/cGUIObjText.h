#pragma once
// A message object that types its text out: characters appear at the typing
// speed, TIME pauses, STAY and page ends wait for a request, DISP hides the
// object after a time, and script commands (user elements) run when the
// typing reaches them. Every state change goes to the owning GUI unit.
#include "engine/gui/cGUIObjMessage.h"
#include "engine/gui/cGUITextTyper.h"

class cGUIObjText : public cGUIObjMessage {
  KX_DECLARE_DTI(cGUIObjText)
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
    TYPING_GLYPH_EVENT = cGUITextTyper::TYPING_GLYPH_EVENT,
    REQUEST_STAY_CANCEL = cGUITextTyper::REQUEST_STAY_CANCEL,
    REQUEST_NEXT_PAGE = cGUITextTyper::REQUEST_NEXT_PAGE,
    // Shows the page at once; user elements passed are not run.
    REQUEST_FINISH_PAGE = cGUITextTyper::REQUEST_FINISH_PAGE,
    // Types up to the next stop in one update, running user elements.
    REQUEST_NO_WAIT = cGUITextTyper::REQUEST_NO_WAIT,
    REQUESTS = cGUITextTyper::REQUESTS,
  };

  cGUIObjText() { mSettings.typingSpeed = 10.0f; }
  void registerProperties(KxPropertyList* list) override;
  void update(f32 delta) override;
  void setMessagePage(const char* text, u32 length, u32 page) override;
  void setMessageVariant(const char* text, s32 speakerVariant, s32 listenerVariant, u32 length) override;
  void clearMessage() override;
  nGUI::MessageElement* getDrawStart() const override { return mTyper.mpPage; }
  nGUI::MessageElement* getDrawEnd() const override { return mTyper.mpCursor; }
  bool isDrawOnePage() const override { return true; }

  virtual void setTypingSpeed(f32 speed);
  virtual void onUserElement(void* userData) { (void)userData; }

  void setTypingState(u32 state);
  void finishPage();
  void setPage(s32 n, bool typeIt);
  u64 getTypingPosition() const;
  // False for a state the machine does not have (the value may come from a save file).
  bool setTypingPosition(s32 count, u32 state);

  u32 getTypingState() const { return mTyper.mState; }
  f32 getTypingSpeed() const { return mSettings.typingSpeed; }
  bool isTypingEvent() const { return mTyper.mFlags & TYPING_EVENT; }
  void setTypingEvent(bool on) { setTypingFlag(TYPING_EVENT, on); }
  u32 getTypingFlags() const { return mTyper.mFlags; }
  void setTypingFlag(u32 bits, bool on) { mTyper.setFlag(bits, on); }
  void request(u32 bits) { mTyper.mFlags |= bits & REQUESTS; }
  f32 getElapsed() const { return mTyper.mElapsed; }
  s32 getTypedCount() const { return mTyper.mTypedCount; }
  nGUI::MessageElement* getCursor() const { return mTyper.mpCursor; }

 protected:
  cGUIMessageAnalyzer::Owner getAnalyzerOwner() const override;

 private:
  class Hooks;

  // The current page is the PAGE element that begins it, as setPage and
  // setTypingPosition take it.
  cGUITextTyper mTyper{true};
};
