#pragma once
// The special modes' caption band: a short text (such as the current task)
// that slides in, can be swapped for another with an out-and-in animation,
// and slides out. The texts are the message numbers of the message window's
// caption table, always looked up in "msg\Caption_00_jpn" in the current
// language. A layout that lacks the band's instances or texts is printed and
// leaves a band that never shows; every call on it is harmless.
#include "game/framework/cRoutineCtrl.h"
#include "game/framework/uAppGUI.h"

class cGUIObjMessage;
class rGUIMessage;

class uCaptionGUI : public uAppGUI {
  KX_DECLARE_DTI(uCaptionGUI)
 public:
  static constexpr const char* LAYOUT_PATH = "UI\\0_system\\02_common\\caption";
  static constexpr const char* MESSAGE_PATH = "msg\\Caption_00_jpn";
  // The layout's play of the band; the file's first play is the message window's plate.
  static constexpr const char* BAND_FLOW = "band";
  static constexpr u32 PRIORITY = 101;
  enum : s32 { SEQ_SHOWN = 1, SEQ_IN = 2, SEQ_OUT = 3 };

  uCaptionGUI();
  ~uCaptionGUI() override;

  void registerProperties(KxPropertyList* list) override;
  void setup() override;  // slot 6
  void move() override;   // slot 9
  void kill() override;   // slot 16

  // Shows the row, or swaps to it when the band is up or moving; the row
  // already asked for does nothing without force. A row outside the caption
  // table changes nothing.
  void setCaption(s32 row, bool force);
  // Slides a shown or moving band out; a band not shown is not touched.
  void hide();
  // The row's text in the caption file; null without the file or the row.
  const char* getCaptionText(s32 row) const;

  s32 getCaptionNo() const { return mCaptionNo; }
  // Showing, moving or resting (a routine is set).
  bool isShowing() const { return mRoutine.isExecute(); }
  // At rest on screen.
  bool isIdle() const { return mRoutine.get() == &uCaptionGUI::moveIdle; }
  cGUIInstAnimation* getCaptionInstance() const { return mpInstCaption; }
  cGUIObjMessage* getTextObject() const { return mpText; }

 private:
  friend class cRoutineCtrl<uCaptionGUI>;
  void moveShow();
  void moveChange();
  void moveHide();
  void moveIdle() { ++mRno; }
  void setRoutine(cRoutineCtrl<uCaptionGUI>::Routine routine, u32 delay) { mRoutine.set(this, routine, delay); }
  void playBand(s32 sequence, bool fromStart);
  // The caption's text on the band, sliding in from the sequence's start.
  void slideIn();
  // Once the band is in, it rests and the idle routine takes over.
  void restWhenIn();
  bool isBandEnd() const;
  void setText(s32 row);
  void releaseCaptionMessage();

  cRoutineCtrl<uCaptionGUI> mRoutine;
  rGUIMessage* mpMessage = nullptr;
  s32 mCaptionNo = -1;
  cGUIInstNull* mpInstNull = nullptr;
  cGUIInstAnimation* mpInstCaption = nullptr;  // null: the band cannot show
  cGUIObjMessage* mpText = nullptr;
};
