#pragma once
// The emotion scope's caption: the page display (one look per page count,
// the current page on its track) or a text, the old look leaving first.
#include "game/framework/cAppObjUnit.h"

class cGUIInstAnimation;
class cGUIObjMessage;

class cKokoroScopeMainCaption : public cAppObjUnit {
  KX_DECLARE_DTI(cKokoroScopeMainCaption)
 public:
  static constexpr s32 PAGE_COUNT_MAX = 12;
  static constexpr s32 SEQ_NONE = 10012, SEQ_LEAVE = 1000049, SEQ_LEFT = 1000050;
  static constexpr s32 SEQ_TEXT = 1000086, SEQ_POINTING_TEXT = 1000048;

  enum State : s32 { STATE_IDLE = 0, STATE_LEAVE = 1, STATE_PAGE = 2, STATE_TEXT = 3 };
  enum Kind : s32 { KIND_NONE = 0, KIND_PAGE = 1, KIND_TEXT = 2, KIND_POINTING_TEXT = 3 };

  // The look of a page count 0-12; -1 past them.
  static s32 getPageSequence(s32 count);

  void initialize(cGUIInstAnimation* instance, cGUIObjMessage* text);
  // A count of 0 does nothing.
  void start(s32 count, u32 page);
  void setPage(u32 page);
  void setText(bool pointing, const char* text);
  void update();
  bool isIdle() const { return mState == STATE_IDLE; }
  cGUIInstAnimation* getInstance() const { return mpInstance; }

  s32 mState = STATE_IDLE;
  s32 mStep = 0;
  s32 mKind = KIND_NONE;
  s32 mPageCount = 0;
  u32 mPage = 0;
  const char* mpText = nullptr;  // not owned

 private:
  bool isEnd() const;
  void play(s32 sequence);
  void showPage();
  cGUIInstAnimation* mpInstance = nullptr;
  cGUIObjMessage* mpMessage = nullptr;
};
