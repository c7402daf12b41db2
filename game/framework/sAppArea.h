#pragma once
// The game's area system: screen changes behind a full-screen fade (fade
// out, switch, fade in) or at once, and the requests that tell the next
// screen how to start: where the scenario screen starts, and whether the
// start-up check screen goes on to the title.
#include "engine/framework/sArea.h"

class sAppArea : public sArea {
  KX_DECLARE_DTI(sAppArea)
 public:
  enum : s32 {
    CHANGE_IDLE = 0,
    CHANGE_REQUEST = 1,   // fade-out asked for
    CHANGE_FADE_OUT = 2,  // waiting for the master faders
    CHANGE_SWITCH = 3,
    CHANGE_FADE_IN = 4,
  };
  static constexpr u8 TITLE_PANEL_NONE = 255;
  // A fade-out of n frames fades the streams out over n * this many milliseconds.
  static constexpr f32 STREAM_FADE_MS_PER_FRAME = 33.333332f;

  static sAppArea* get() { return kxCast<sAppArea>(sArea::get()); }

  void update() override;                                          // slot 7
  void reload() override { reloadArea(); }                         // slot 10
  void request(const KxDTI* area) override { changeArea(area); }  // slot 11

  // A faded change; a null area restarts the current screens behind the
  // fade. A fade-in of 0 or less is the fade-out.
  void requestChangeArea(const KxDTI* area, s32 param, f32 fadeOut, f32 fadeIn);
  // At once, without a fade.
  void changeArea(const KxDTI* area);
  // Restarts the current areas.
  void reloadArea();
  // The innermost active area; null when none is active.
  cArea* getCurrentArea() const;
  // Whether the innermost active area of the area system, whichever class
  // it is, is of `kind` or derives from it.
  static bool isCurrentArea(const KxDTI* kind);

  // Scenario starts: the start request goes to the save data, then a change
  // at once to the pre-jump area. The scene value is turned into the row of
  // the scenario's script table (-1 when no row has it).
  void jumpScenario(s32 scenarioNo, s32 chapterNo, s32 sceneValue);
  void jumpScenarioNew(s32 scenarioNo, s32 chapterNo, s32 sceneValue);
  // The scenario's current position anew, or retried with its start's court record.
  void restartScenario();
  void restartScenarioKeep();

  // Through the start-up check screen to the title.
  void requestCheckThenTitle();
  void requestCheckThenTitlePanel(u8 panelNo);
  void requestCheckThenTitleMode(u8 titleMenu, s32 param, f32 fadeOut, f32 fadeIn);
  // A panel of 255 opens the first panel at the title's menu when none is
  // stored yet, else asks again for the stored one.
  void requestCheckThenTitleFade(u8 panelNo, s32 param, f32 fadeOut, f32 fadeIn);
  void requestCheckMode();

  s32 getChangeState() const { return mChangeState; }
  const KxDTI* getNextArea() const { return mpNextArea; }
  s32 getParam() const { return mParam; }
  f32 getFadeOutTime() const { return mFadeOutTime; }
  f32 getFadeInTime() const { return mFadeInTime; }

 private:
  void stepChange();
  void startScenario(u32 startKind, s32 scenarioNo, s32 chapterNo, s32 sceneNo);
  void requestCheck();
  void renewSysMsgGUI();

  s32 mChangeState = CHANGE_IDLE;
  const KxDTI* mpNextArea = nullptr;
  s32 mParam = 0;
  f32 mFadeOutTime = 0.0f;
  f32 mFadeInTime = 0.0f;

 public:
  // Read and written by the title screen.
  u8 mTitleMenu = 0;
  u8 mTitlePanelRequest = 0;
  u8 mTitlePanelNo = 0;
};
