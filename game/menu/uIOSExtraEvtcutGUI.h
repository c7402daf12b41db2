#pragma once
// The viewer of the extras' event cuts: a panel over the shown cut, a
// previous and a next arrow, and a page counter for cuts that are one page
// of a group.
#include "game/framework/uAppGUI.h"

class cGUIObjMessage;
class cGUIObject;

class uIOSExtraEvtcutGUI : public uAppGUI {
  KX_DECLARE_DTI(uIOSExtraEvtcutGUI)
 public:
  static constexpr const char* LAYOUT_PATH = "UI\\4_menu\\43_extra\\ios_ex_evtcut";
  static constexpr u32 DRAW_PRIORITY = 400;
  enum : u32 { INST_PANEL = 2, INST_NEXT = 4, INST_PREVIOUS = 5, INST_SUB = 6, INST_PAGE_FRAME = 10, INST_PAGE = 11 };
  enum : s32 { OBJ_PAGE_TEXT = 3, OBJ_PAGE_EXTRA = 7 };
  enum : s32 { SEQ_NORMAL = 1, SEQ_DECIDE = 10009 };

  uIOSExtraEvtcutGUI();

  void setup() override;

  void setSubVisible(bool on);
  void setVisible(bool on);
  void setPageVisible(bool on);
  void setPage(s32 page, s32 count);
  void pressPrevious();
  void pressNext();
  void releasePrevious();
  void releaseNext();
  bool isTouchPrevious() const;
  bool isTouchNext() const;
  // A layout or screen of no size counts as scale 1.
  f32 getFitScale() const;

  cGUIInstance* getPanel() const { return mpPanel; }
  cGUIInstAnimation* getNextArrow() const { return mpNext; }
  cGUIInstAnimation* getPreviousArrow() const { return mpPrevious; }
  cGUIInstance* getSub() const { return mpSub; }
  cGUIInstance* getPageFrame() const { return mpPageFrame; }
  cGUIObjMessage* getPageText() const { return mpPageText; }
  cGUIObject* getPageExtra() const { return mpPageExtra; }
  const char* getPageString() const { return mPageString; }

 private:
  bool isTouch(const cGUIInstance* arrow) const;

  cGUIInstance* mpPanel = nullptr;
  cGUIInstAnimation* mpNext = nullptr;
  cGUIInstAnimation* mpPrevious = nullptr;
  cGUIInstance* mpSub = nullptr;
  cGUIInstance* mpPageFrame = nullptr;
  cGUIObjMessage* mpPageText = nullptr;
  cGUIObject* mpPageExtra = nullptr;
  char mPageString[64] = {};
};
