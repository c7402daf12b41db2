#pragma once
// The one-line place or time caption above the message window; the window
// creates it, sets its number and keeps that number in its own save block.
// The 101-row caption table is the program's own.
#include "game/framework/uAppGUI.h"

class cGUIObjMessage;
class rGUIMessage;
class uMsgWndGUI;

class uMsgCaptionGUI : public uAppGUI {
  KX_DECLARE_DTI(uMsgCaptionGUI)
 public:
  static constexpr const char* LAYOUT_PATH = "UI\\0_system\\02_common\\caption";
  static constexpr s32 ROW_NUM = 101;
  static constexpr s32 ANIM_INSTANCE = 3, POSITION_INSTANCE = 5;
  static constexpr s32 TEXT_OBJECT = 4, TEXT_OBJECT_OTHER = 26;  // Japanese, other languages

  struct Row {
    const char* file;  // null: an empty row
    u32 label;
  };
  // Null outside the table.
  static const Row* getRow(s32 n);

  uMsgCaptionGUI();
  explicit uMsgCaptionGUI(uMsgWndGUI* owner);
  ~uMsgCaptionGUI() override;

  void registerProperties(KxPropertyList* list) override;
  void setup() override;
  void move() override;
  void draw(cDraw* draw) override;

  // A number outside the table clears the text, as an empty row does.
  void setCaption(s32 n);
  s32 getCaption() const { return mCaptionNo; }
  // Drops the caption's message. Not `release`: that would replace the GUI
  // unit's own, which frees its layout.
  void releaseMessage();
  bool isReleased() const { return mpMessage == nullptr; }
  // The text the caption shows now (empty when cleared).
  const char* getText() const { return mText; }

  cGUIInstAnimation* mpInstAnim = nullptr;

 private:
  cGUIObjMessage* textObject() const;
  void showText();

  cGUIInstNull* mpInstPosition = nullptr;
  uMsgWndGUI* mpOwner = nullptr;
  rGUIMessage* mpMessage = nullptr;
  const char* mText = "";
  s32 mCaptionNo = 0;
};
