#pragma once
// The full credits as one scrolling animation of its layout. The layout's
// data does the scrolling and the timing; this unit writes the texts of the
// layout's text slots from three message files once, plays the scroll on
// start and reports the end when the layout changes to its end sequence.
// The options screen makes it through the unit hub and polls it.
#include <vector>

#include "game/framework/uAppGUI.h"

class rGUIMessage;
class cGUIObjMessage;

class uCreditScrTextGUI : public uAppGUI {
  KX_DECLARE_DTI(uCreditScrTextGUI)
 public:
  static constexpr const char* LAYOUT_PATH = "UI\\4_menu\\45_credit\\credit_scr_text";
  static constexpr const char* FONT_PATH = "UI\\0_system\\00_font\\font_credit00_jpn";
  static constexpr u32 FONT_SLOT = 5;
  static constexpr s32 SCROLL_INSTANCE = 43;
  static constexpr u32 SEQ_SCROLL = 1, SEQ_END = 2;
  static constexpr u32 VAR_LANGUAGE = 1;
  static constexpr s32 LANGUAGE_VALUE_JPN = 10, LANGUAGE_VALUE_ENG = 11, LANGUAGE_VALUE_OTHER = 0;
  static constexpr u32 PRIORITY = 278;
  static constexpr u32 DRAW_PASS = 2;

  // The message files, by the file field of a slot.
  enum File : u8 { FILE_TEXT, FILE_JOB, FILE_NAME, FILE_NUM };
  // A slot's text: an object placed in the block, or the language's child
  // of a container: a line, a caption, or the first or second of a pair.
  enum Kind : u8 { KIND_OBJECT, KIND_LINE, KIND_CAPTION, KIND_PAIR_FIRST, KIND_PAIR_SECOND };
  // Which GUI languages a block is written for.
  enum Only : u8 { ONLY_NONE, ONLY_JPN, ONLY_OTHER };
  struct Slot {
    u16 object;  // the container, or the text object itself
    Kind kind;
    File file;
    s32 message;
  };
  struct Block {
    s32 instance;
    Only lookUp;  // the languages it is looked up for
    Only write;   // the languages it is written for
    const Slot* slots;
    u32 slotNum;
  };
  static const char* const MESSAGE_PATH[FILE_NUM];
  static const Block* getBlocks(u32* count);
  // The child object id of a container's text for a GUI language, -1 when
  // the language has none.
  static s32 getChildId(Kind kind, u32 language);

  uCreditScrTextGUI();
  ~uCreditScrTextGUI() override;

  void setup() override;
  void kill() override;
  void onFlowChanged(const nGUI::FlowInfo* now, const nGUI::FlowInfo* old) override;

  bool isReady() const { return mRno != 0; }
  // False when the layout has no scroll sequence; the unit then stays hidden.
  bool start();
  bool isEnded() const { return mEnded; }

  void fillTexts();

  cGUIInstNull* mpInstScroll = nullptr;
  rGUIMessage* mpMessage[FILE_NUM] = {};

 private:
  struct Target {
    cGUIObjMessage* text;  // null: missing, left empty
    File file;
    s32 message;
  };
  void releaseMessages();
  void lookUpSlots();

  std::vector<Target> mTargets;
  bool mEnded = false;
};
