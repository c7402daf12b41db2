#pragma once
// The start-up check screen, the first area the game asks for and the one
// the title returns through. Before anything is shown it makes sure usable
// options and save data are in memory: it checks and loads the system file
// (or initialises it while the pad's initialise button is held at the first
// start), offers once per run to resume the snapshot slot, and runs a cloud
// transfer the player chose on the title. Then it hands over to the logo
// screen, to the screen that asked to be returned to, or to the story when
// a resume was accepted.
#include "game/framework/aAppArea.h"

class aScrnCheck : public aAppArea {
  KX_DECLARE_DTI(aScrnCheck)
 public:
  enum : u8 {
    STATE_DONE = 0,
    STATE_INIT = 1,
    STATE_CHOOSE = 2,
    STATE_SAVE = 3,
    STATE_CHECK = 4,
    STATE_INITIALIZE = 7,
    STATE_HAND_OVER = 8,
    STATE_RESUME = 9,
    STATE_RECEIVE = 10,
    STATE_SEND = 11,
  };
  // What the check reads of a received package and what a sent one may take.
  static constexpr u32 PACKAGE_BUFFER_SIZE = 0x40000;
  static constexpr s32 MSG_RESUME = 110;
  static constexpr s32 RESUME_WINDOW_TYPE = 5;  // with the snapshot slot's panel
  // Held at the first start, the pad's X button asks to initialise the save data.
  static constexpr u32 PAD_ENTRY_INITIALIZE = 5;
  static constexpr f32 CONTINUE_FADE_FRAMES = 8.0f;
  static constexpr s32 CONTINUE_CHANGE_PARAM = 3;

  aScrnCheck() = default;
  ~aScrnCheck() override;

  void start() override;
  void update() override;
  void end() override;

  u8 getState() const { return mState; }
  u8 getStep() const { return mStep; }

 private:
  void setState(u8 state) {
    mState = state;
    mStep = 0;
  }
  void updateChoose();
  void updateSave();
  void updateCheck();
  void updateInitialize();
  void handOver();
  void updateResume();
  void updateReceive();
  void updateSend();
  // The cloud choice's result alert is shown; then the check goes on.
  void endTransfer();
  void releasePackage();

  u8 mState = STATE_DONE;
  u8 mStep = 0;
  s32 mPackageSize = 0;
  u8* mpPackage = nullptr;  // the package being sent, from the TEMPORARY allocator
};
