#pragma once
// The page number of the court record's detail pages: "page / count" with
// a left and a right arrow. Taps, arrow touches and horizontal drags become
// one-frame previous and next requests that the reader turns into pages.
#include "game/framework/uAppGUI.h"

class cGUIInstance;
class cGUIObjMessage;
class cTouchBuffer;

class uPageNoGUI : public uAppGUI {
  KX_DECLARE_DTI(uPageNoGUI)
 public:
  static constexpr const char* LAYOUT = "UI\\0_system\\02_common\\page_no";
  enum : u32 { ARROW_PREV = 0x1, ARROW_NEXT = 0x2 };
  enum : u32 { RNO_SHOWN = 0, RNO_OPENING = 1, RNO_CLOSING = 2 };
  // A drag longer than this turns one page.
  static constexpr f32 DRAG_TURN = 576.0f;

  uPageNoGUI();

  void registerProperties(KxPropertyList* list) override;
  void setup() override;
  void move() override;

  void setPage(s32 page);
  s32 getPage() const { return Page; }
  // Index of the last page; 0 is a single page, which hides the display.
  void setPageMax(s32 last);
  s32 getPageMax() const { return PageMax; }
  void next();
  void prev();
  void open(s32 mode);
  void close();
  bool isArrowTouched(s32 arrow) const;

  cGUIInstance* mpParent = nullptr;
  cGUIInstance* mpInstLeft = nullptr;
  cGUIInstance* mpInstRight = nullptr;
  cGUIInstance* mpInstNumber = nullptr;
  cGUIInstance* mpInstNumberLast = nullptr;
  cGUIObjMessage* mpObjPage = nullptr;
  cGUIObjMessage* mpObjPageMax[2] = {};
  cGUIObjMessage* mpObjSlash[2] = {};
  s32 Page = 0;
  s32 PageMax = 0;
  u32 mArrowFlag = 0;
  s32 mMode = 0;
  bool mIsDragReady = false;
  bool mIsDragging = false;
  f32 mDragStartX = 0.0f;
  f32 mDragDelta = 0.0f;
  bool mIsTouchBegan = false;
  // The court-record page state holds this while a page slides.
  bool mIsBusy = false;

 private:
  void refreshArrows();
  // The display shown for the page: the last page has its own in mode 1.
  cGUIInstance* numberInstance() const;
  bool hitArrow(cGUIInstance* arrow, const cTouchBuffer& touch) const;
  // True when an arrow was touched this frame (the frame ends there).
  bool arrowTest(const cTouchBuffer& touch);
  void dragTest(const cTouchBuffer& touch);
};
