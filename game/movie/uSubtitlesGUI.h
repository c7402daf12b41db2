#pragma once
// The game's subtitle window: one text object that the game's movie unit
// fills and shows while a movie plays, drawn over everything else.
#include "game/framework/uAppGUI.h"

class cGUIObjMessage;

class uSubtitlesGUI : public uAppGUI {
  KX_DECLARE_DTI(uSubtitlesGUI)
 public:
  static constexpr const char* LAYOUT_PATH = "UI\\0_system\\06_subtitles\\subtitles";
  static constexpr u32 PRIORITY = 10000;
  static constexpr s32 TEXT_INSTANCE = 3, PASS_INSTANCE = 2;
  static constexpr s32 TEXT_OBJECT = 2, TEXT_OBJECT_OTHER = 4;  // Japanese, other languages
  static constexpr u32 PASS = 2;
  static constexpr u32 TEXT_SIZE = 512;  // 511 bytes and the NUL
  static constexpr const char* PLACEHOLDER = "テスト字幕\n２行目";

  uSubtitlesGUI() : uAppGUI(LAYOUT_PATH) {}

  void setup() override;

  // UTF-8 or Shift-JIS text; nothing without the text object.
  void setText(const char* text);
  void show() { setShown(true); }
  void hide() { setShown(false); }

  cGUIObjMessage* getTextObject() const { return mpTextObject; }

 private:
  cGUIObjMessage* mpTextObject = nullptr;
};
