#pragma once
// The typing machine typed text objects and typed text instances share:
// characters appear at the current speed, TIME pauses, STAY and page ends
// wait for a request, DISP hides the owner after a time, and user elements
// run when the typing reaches them. The owner keeps one and answers its hooks.
#include "engine/gui/nGUIMessageElement.h"

class cGUITextTyper {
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
    REQUEST_FINISH_PAGE = 1u << 10,
    REQUEST_NO_WAIT = 1u << 11,
    REQUESTS = 0xf00,
  };

  // What the owner does when the typing asks it to.
  class Hooks {
   public:
    virtual void reportState(u32 state, u32 oldState) = 0;
    virtual void reportCharacters(s32 count) = 0;
    virtual void reportGlyph(u32 code) = 0;
    virtual void onUserElement(nGUI::MessageElement* e) = 0;
    virtual void invalidate() = 0;       // more of the page has been typed
    virtual void releaseDrawData() = 0;  // a new page starts
    virtual void hide() = 0;             // a DISP time has run out

   protected:
    ~Hooks() = default;
  };

  // With nextPageAtMark the page a next-page request starts is the PAGE
  // element the typing stopped on (and is passed over); otherwise the element
  // after it.
  explicit cGUITextTyper(bool nextPageAtMark) : mNextPageAtMark(nextPageAtMark) {}

  // A new text: typing from the chain head, requests cleared.
  void start(nGUI::MessageElement* head, Hooks& hooks);
  // No text: idle, requests cleared.
  void clear(Hooks& hooks);
  // Stores the state, reporting it when it differs from the old one.
  void setState(u32 state, Hooks& hooks);
  // Adds delta to elapsed and runs the current state.
  void advance(f32 delta, Hooks& hooks);
  void setFlag(u32 bits, bool on) { mFlags = on ? mFlags | bits : mFlags & ~bits; }

  u32 mFlags = 0;
  u32 mState = STATE_IDLE;
  f32 mElapsed = 0.0f;
  f32 mSpeed = 10.0f;
  s32 mTypedCount = 0;
  nGUI::MessageElement* mpPage = nullptr;
  nGUI::MessageElement* mpCursor = nullptr;
  bool mInRubyText = false;

 private:
  void step(Hooks& hooks);

  bool mNextPageAtMark;
};
