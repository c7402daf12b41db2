#pragma once
// The message window: the plate under the text with the speaker's name tag,
// the testimony mark and the examination arrow. It fades in and out, moves
// aside for a place caption and shakes with the screen quake. Layout parts
// that the layout file lacks are printed once at set-up and skipped.
#include "engine/framework/cUnitRef.h"
#include "game/framework/uAppGUI.h"

class rGUIMessage;
class cGUIObjMessage;
class uMsgCaptionGUI;

class uMsgWndGUI : public uAppGUI {
  KX_DECLARE_DTI(uMsgWndGUI)
 public:
  static constexpr const char* LAYOUT_PATH = "UI\\0_system\\01_window\\sys_window";
  static constexpr const char* NAME_MESSAGES = "msg\\name_jpn";  // language replaced
  enum : u8 {
    DISP_START = 0,
    DISP_FADE_IN = 1,
    DISP_FADE_OUT = 2,
    DISP_SHIFT_OUT = 3,
    DISP_SHIFT_BACK = 4,
    DISP_STEADY = 5,
  };
  // The window state record: 38 bytes written in a 48-byte room.
  static constexpr u32 STATE_SIZE = 48;
  static constexpr u32 STATE_WRITTEN = 38;
  static constexpr u32 NAME_TAG_NONE = 10;
  static constexpr s32 CAPTION_IN_PLACE = 50;  // a caption that leaves the window where it is
  static constexpr f32 SHIFT_Y = -64.0f;
  static constexpr f32 DIM_SCALE = 0.21f;

  uMsgWndGUI();
  ~uMsgWndGUI() override;

  void registerProperties(KxPropertyList* list) override;
  void setup() override;
  void move() override;
  void draw(cDraw* draw) override;
  void kill() override;

  virtual void open(bool atOnce);
  virtual void close(bool atOnce);
  virtual bool isBusy() const { return mDispState != DISP_STEADY; }
  // The fade out that others ask for when their screen covers the text.
  void requestClose() { close(false); }

  bool isOpen() const { return mDispState > DISP_FADE_OUT && mAlphaScale >= 1.0f; }
  bool isShiftedOut() const { return mBasePos.y != 0.0f; }
  void shiftOut(s32 captionNo);
  void shiftBack() { mDispState = DISP_SHIFT_BACK; }
  void setNameTag(u32 id);
  void setTestimonyMark(bool on);
  f32 getColorAdjustValue() const;
  void setDim(bool on);
  void saveState(u8* record) const;
  // Checks the whole record first: a display state past 5 or a float that is
  // not finite answers false and changes nothing.
  bool restoreState(const u8* record);
  static bool checkState(const u8* record);
  static s32 getLayoutOffset();
  static bool isAutoMark();

  uMsgCaptionGUI* getCaption() const;
  u8 getDispState() const { return mDispState; }
  bool isTestimonyMark() const { return mTestimonyMark; }
  bool isArrowVisible() const { return mArrowVisible; }
  // The plate sequence the window shows for the current name tag and hint.
  s32 getPlateSequence() const;
  cGUIInstAnimation* getPlate() const { return mpInstWindow; }
  cGUIObjMessage* getNameText() const { return mpObjNameTag; }
  // The name message resource; null loads the layout's own.
  void setNameMessage(rGUIMessage* message);
  // A message file in the GUI's language through the resource manager; the
  // caller holds the reference. Null when it cannot be loaded.
  static rGUIMessage* loadMessage(const char* path);

  f32 mAlphaScale = 0.0f;
  u32 mNameTagID = NAME_TAG_NONE;
  KxVector3 mBasePos{0.0f, 0.0f, 0.0f};

 private:
  void findParts();
  void applyAlpha();
  void updatePlateSequence();
  void showNameText();
  static void playSequence(cGUIInstAnimation* instance, s32 id);

  u8 mDispState = DISP_START;
  bool mTestimonyMark = false;
  bool mArrowVisible = false;
  bool mDimmed = false;
  uMsgCaptionGUI* mpCaption = nullptr;  // the registered reference; reached through mCaption
  cUnitRef<uMsgCaptionGUI> mCaption;
  cGUIInstNull* mpInstNull = nullptr;
  cGUIInstAnimation* mpInstWindow = nullptr;
  cGUIInstAnimation* mpInstTestimony = nullptr;
  cGUIInstAnimation* mpInstArrow = nullptr;
  cGUIObjMessage* mpObjNameTag = nullptr;
  cGUIObjColorAdjust* mpObjColorAdjust = nullptr;
  s32 mSeqWithTagHint = -1;
  s32 mSeqWithTag = -1;
  s32 mSeqExamDefault = -1;
  s32 mSeqExamFirst = -1;
  s32 mSeqExamEnd = -1;
  rGUIMessage* mpNameMsg = nullptr;
  KxVector4 mDimPlate{1, 1, 1, 1};
  KxVector4 mDimArrow{1, 1, 1, 1};
  bool mDimTestimonyVisible = false;
};
