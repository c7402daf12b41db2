#pragma once
// A message object that types its text out: characters appear at the typing
// speed, TIME pauses, STAY and page ends wait for a request, DISP hides the
// object after a time, and script commands (user elements) run when the
// typing reaches them. Every state change goes to the owning GUI unit.
#include "engine/gui/cGUIObjMessage.h"

class cGUIObjText : public cGUIObjMessage {
  KX_DECLARE_DTI(cGUIObjText)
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
    TYPING_GLYPH_EVENT = 1u << 1,
    REQUEST_STAY_CANCEL = 1u << 8,
    REQUEST_NEXT_PAGE = 1u << 9,
    REQUEST_FINISH_PAGE = 1u << 10,  // shows the page at once; user elements passed are not run
    REQUEST_NO_WAIT = 1u << 11,      // types up to the next stop in one update, running user elements
    REQUESTS = 0xf00,
  };

  cGUIObjText() { mSettings.typingSpeed = 10.0f; }
  void registerProperties(KxPropertyList* list) override;
  void update(f32 delta) override;
  void setMessagePage(const char* text, u32 length, u32 page) override;
  void setMessageVariant(const char* text, s32 speakerVariant, s32 listenerVariant, u32 length) override;
  void clearMessage() override;
  nGUI::MessageElement* getDrawStart() const override { return mpPage; }
  nGUI::MessageElement* getDrawEnd() const override { return mpCursor; }
  bool isDrawOnePage() const override { return true; }

  virtual void setTypingSpeed(f32 speed);
  virtual void onUserElement(void* userData) { (void)userData; }

  void setTypingState(u32 state);
  void finishPage();
  void setPage(s32 n, bool typeIt);
  u64 getTypingPosition() const;
  // False for a state the machine does not have (the value may come from a save file).
  bool setTypingPosition(s32 count, u32 state);

  u32 getTypingState() const { return mState; }
  f32 getTypingSpeed() const { return mSettings.typingSpeed; }
  bool isTypingEvent() const { return mTypingFlags & TYPING_EVENT; }
  void setTypingEvent(bool on) { setTypingFlag(TYPING_EVENT, on); }
  u32 getTypingFlags() const { return mTypingFlags; }
  void setTypingFlag(u32 bits, bool on) { mTypingFlags = on ? mTypingFlags | bits : mTypingFlags & ~bits; }
  void request(u32 bits) { mTypingFlags |= bits & REQUESTS; }
  f32 getElapsed() const { return mElapsed; }
  s32 getTypedCount() const { return mTypedCount; }
  nGUI::MessageElement* getCursor() const { return mpCursor; }

 protected:
  cGUIMessageAnalyzer::Owner getAnalyzerOwner() const override;

 private:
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
