#pragma once
// The entrance into the court: the timeline starts once the fade of the
// main display is over, its event 0 shows the court sign, and the demo
// kills itself when both the timeline and the sign's animation are over.
#include "engine/gui/cGUIInstAnimation.h"
#include "game/court/uDemoGUI.h"

class uCourtInDemoGUI : public uDemoGUI {
  KX_DECLARE_DTI(uCourtInDemoGUI)
 public:
  static constexpr const char* LAYOUT_PATH = "UI\\1_ig\\16_court_in\\court_in_jpn";  // language replaced
  static constexpr s32 FRAME_INSTANCE = 3, SIGN_INSTANCE = 2;
  static constexpr s32 SIGN_SEQUENCE = 1000000, SIGN_SEQUENCE_LISTED = 1000003;

  uCourtInDemoGUI() : uDemoGUI(LAYOUT_PATH) {}
  explicit uCourtInDemoGUI(const char* path) : uDemoGUI(path) {}

  void registerProperties(KxPropertyList* list) override;
  void setup() override;
  void move() override;
  bool isBusy() const override { return getStep() != 0; }
  void onTimelineEvent(s32 value) override;

  // Kind 0 or 1 picks the sign's look.
  void request(s32 kind);
  static const char* timelinePath() { return getBackgroundNo() != 0 ? "scene\\demo\\demo013" : "scene\\demo\\demo003"; }

  cGUIInstNull* mpInstFrame = nullptr;
  cGUIInstAnimation* mpInstAnim = nullptr;
  s32 mKind = 0;

 protected:
  void hideSign();
  // The timeline is over and the sign, if it was started, has played out.
  bool isSignOver() const;
  void finish();
};

// The same entrance in the third episode's look. Nothing in the story
// starts it: data creates it by class name and starts it by setting its
// player (mpScheduler) and its step (mRno, step 1).
class uMootCourtInDemoGUI : public uCourtInDemoGUI {
  KX_DECLARE_DTI(uMootCourtInDemoGUI)
 public:
  uMootCourtInDemoGUI() : uCourtInDemoGUI("UI\\3_mg\\36_sce3event\\sce3_court_in_jpn") {}

  void move() override;
  void onTimelineEvent(s32 value) override;
};
