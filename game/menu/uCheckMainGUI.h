#pragma once
// The chapter end's full-screen card: a panel with a picture and texts of
// the system message file, showing the card of the episode that begins, a
// notice or the title card, and waiting for a touch on the panel.
#include "game/framework/uAppGUI.h"

class cGUIInstNull;
class cGUIObjMessage;
class cGUIObjTexture;
class rGUIMessage;

class uCheckMainGUI : public uAppGUI {
  KX_DECLARE_DTI(uCheckMainGUI)
 public:
  static constexpr const char* LAYOUT_PATH = "UI\\4_menu\\40_title\\check_main";
  static constexpr const char* MESSAGE_PATH = "msg\\ios_system_jpn";
  enum : s32 { INST_BACK = 5, INST_ROOT = 6, INST_PANEL = 8 };
  enum : s32 { OBJ_PICTURE = 17, OBJ_TEXT3 = 15 };
  // The first and second texts: Japanese, then the other languages.
  static constexpr s32 TEXT_OBJECT[2][2] = {{3, 7}, {8, 9}};
  enum : s32 { MSG_NOTICE = 34, MSG_EPISODE = 35, MSG_NOTICE2 = 36 };
  enum : s32 {
    SEQ_NORMAL = 1,
    SEQ_CLOSE = 3,
    SEQ_HIDDEN = 10012,
    SEQ_CARD = 1000008,
    SEQ_NOTICE2 = 1000015,
  };
  enum : u8 { STATE_SHOWN = 1, STATE_TITLE_CARD = 2, STATE_TITLE_DONE = 3, STATE_TOUCH = 4 };
  // Frames the title card stays after its touch.
  static constexpr f32 TITLE_CARD_FRAMES = 30.0f;
  static constexpr u32 DRAW_VIEW = 4;
  static constexpr u32 ROOT_DRAW_PASS = 2;
  static constexpr s32 WALLPAPER_NUM = 6;
  static const char* const WALLPAPER_PATH[WALLPAPER_NUM];

  // The wallpaper of an episode's card by scenario and chapter.
  static s32 getEpisodeWallpaper(u32 scenarioNo, u32 chapterNo);

  uCheckMainGUI();
  ~uCheckMainGUI() override;
  void registerProperties(KxPropertyList* list) override;
  void setup() override;
  void move() override;

  void showEpisodeCard();
  void showNotice();
  void showTitleCard();
  void showNotice2();
  void enableTouch();
  void close();
  void hide();
  void hideText();
  bool isPanelAnimationEnd() const;
  void setPanelVisible(bool on);
  bool isDecided() const { return mDecided != 0; }
  bool isTitleCardDone() const { return getState() == STATE_TITLE_DONE; }
  // Called when a touch starts on the panel while it is a touch target.
  virtual void onTouch() { mDecided = 1; }

  // The scenario's chapter end knows these operations by other names.
  void showEpisodeQuestion() { showEpisodeCard(); }
  void showQuestion() { showNotice(); }
  void showWallpaperQuestion() { showTitleCard(); }

  u8 getState() const { return u8(mRno & 0xff); }
  u8 getStep() const { return u8((mRno >> 8) & 0xff); }
  // The wallpaper the picture shows; -1 when it is hidden.
  s32 getWallpaper() const { return mWallpaper; }

  cGUIInstNull* mpInstRoot = nullptr;
  cGUIInstAnimation* mpInstPanel = nullptr;
  cGUIInstAnimation* mpInstBack = nullptr;
  cGUIObjTexture* mpObjPicture = nullptr;
  rGUIMessage* mpMessage = nullptr;
  cGUIObjMessage* mpObjText[2] = {};
  cGUIObjMessage* mpObjText3 = nullptr;
  u8 mDecided = 0;
  f32 mTimer = 0.0f;

 private:
  void setState(u8 state) { mRno = state; }
  void setStep(u8 step) { mRno = (mRno & 0xff) | (u32(step) << 8); }
  void play(cGUIInstAnimation* instance, s32 sequence);
  void showCard(s32 panelLook);
  // The picture on wallpaper n, or hidden for -1 or a texture that does not load.
  void showPicture(s32 wallpaper);
  void setText(cGUIObjMessage* object, s32 message);
  void checkTouch();

  s32 mWallpaper = -1;
};
