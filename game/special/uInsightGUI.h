#pragma once
// The insight mode. The player studies the speaking character (the base
// character) in close-up (the target character) while the script's lines
// play, moves a cursor over the screen, and presses the insight button and
// confirms while the script marks the tell window and the cursor lies on
// the record's hit rectangle. The unit runs its routine steps 0-21 in the
// second pass and hands the outcome (found, second tell, missed, left) to
// the active script player as a label jump.
//
// What it reads of the scenario's insight state: start values 0-3 (command
// 181) are the base id, the base action, the target id and the target
// instance; the four command-177 values are the success, second-tell, miss
// and demo-miss labels and the command-182 value the leave label; the flag
// byte (commands 184, 185) is the tell window; word 0 the BGM to resume.
//
// A type without a table record (or type 3 without record 5) and a base
// character missing at the start are printed and take the leave road, so
// the script goes on at its leave label.
#include "engine/core/KxMath.h"
#include "engine/framework/cUnitRef.h"
#include "engine/framework/uScheduler.h"
#include "game/character/uCharacter.h"
#include "game/framework/cAppParamBase.h"
#include "game/framework/cAppParamInvestigation.h"
#include "game/framework/uAppGUI.h"

class uAppMotionCamera;
class rCameraList;
class cUnit;

class uInsightGUI : public uAppGUI {
  KX_DECLARE_DTI(uInsightGUI)
 public:
  using PARAM = APP_PARAM_INSIGHT::PARAM;

  // The routine steps the script commands set and wait for.
  enum : s32 { STATE_ANSWERED = 3, STATE_CLOSE = 18, STATE_CLOSED = 20, STATE_END = 21 };
  enum : u8 { MODE_RESULT = 3, MODE_CHOICE = 9 };
  // The target's layer that the tell motion plays on, and the motion that clears it.
  static constexpr u32 TARGET_LAYER = 3;
  static constexpr u32 LAYER_CLEAR_MOTION = 999;
  static constexpr f32 LAYER_CLEAR_FRAMES = 10.0f;
  // The record that holds the second hit rectangle of type 3.
  static constexpr s32 TWO_TELL_TYPE = 3, SECOND_HIT_RECORD = 5;
  // Half the cursor space: the cursor moves within +-HALF_X x factor, +-HALF_Y x factor.
  static constexpr f32 HALF_X = 160.0f, HALF_Y = 96.0f, HIT_CENTER_Y = 120.0f;
  static constexpr s32 SCREEN_W = 320, SCREEN_H = 240;
  static constexpr const char* DECIDE_TIMELINE = "UI\\3_mg\\34_insight\\fi_insight_decide";

  // The cursor panel: the cursor, its hit rectangles and range factors.
  class uInsightSubGUI : public uAppGUI {
    KX_DECLARE_DTI(uInsightSubGUI)
   public:
    static constexpr const char* PATH = "UI\\3_mg\\34_insight\\insight_sub";
    static constexpr u32 CURSOR_INSTANCE = 3;

    uInsightSubGUI() : uAppGUI(PATH) {}

    void registerProperties(KxPropertyList* list) override;
    void setup() override;
    void move() override;
    void moveSecond() override;
    void draw(cDraw* draw) override;

    // The record's values; a range factor of 0 or less counts as 1.
    void setParam(const PARAM& record, const PARAM* second);
    // Within +-160 x factor and +-96 x factor.
    void clampCursor();
    // The cursor in the 320 x 240 hit space.
    KxPoint getHitPoint() const;
    bool isInHitArea(bool second) const;
    // The layout camera looks at the point under the cursor on the base
    // character's plane; false when the ray misses it (or nothing to cast).
    bool updateLookAt();
    // The point under the cursor on the plane z = planeZ facing +Z, seen by
    // a camera's view and projection through the 320 x 240 screen, raised by
    // offsetY; false when the ray leaves the plane behind.
    static bool calcLookAt(const KxMatrix& view, const KxMatrix& projection, const KxVector2& cursor, f32 planeZ,
                           f32 offsetY, KxVector3* out);
    cGUIInstance* getCursor() const { return getInstance(CURSOR_INSTANCE); }
    void playCursor(s32 sequence);

    KxVector2 mCursorPos;
    KxRect mHitArea;
    f32 mCursorSpeedTouch = 16.0f;
    f32 mCursorSpeedPad = 4.0f;
    KxRect mHitArea2;
    f32 mFactorX = 1.0f, mFactorY = 1.0f;
    f32 mTargetOffsetY = 0.0f;
    uInsightGUI* mpOwner = nullptr;
  };

  // The frame of the mode.
  class uInsightMainGUI : public uAppGUI {
    KX_DECLARE_DTI(uInsightMainGUI)
   public:
    static constexpr const char* PATH = "UI\\3_mg\\34_insight\\insight_main";
    static constexpr u32 FRAME_INSTANCE = 2;
    static constexpr s32 FRAME_SEQUENCE = 1000001;

    uInsightMainGUI() : uAppGUI(PATH) {}
    void setup() override;
    void playFrame(s32 sequence);

    uInsightGUI* mpOwner = nullptr;
  };

  uInsightGUI() = default;

  void registerProperties(KxPropertyList* list) override;
  void setup() override;
  void move() override;
  void moveSecond() override;
  void draw(cDraw* draw) override;
  void kill() override;

  // ---- what the script commands use
  // 3 hands the cursor to the player, 18 starts the scripted hit.
  void requestState(s32 state);
  s32 getState() const { return mRno; }
  void setChoiceMode(u8 mode) { mChoiceMode = mode; }
  // Both panels stop showing.
  void hidePanes();
  // The base character gets its old action back and the target goes.
  void restoreScene();
  // The tell motion fades out of the target's layer 3.
  void clearTargetLayer();
  // Both characters' display state is reset.
  void resetCharacters();
  bool isDemo() const { return mAltStart != 0; }

  // ---- the tests of the routine
  const PARAM* getRecord() const { return mTable.row(u32(mInsightType)); }
  const PARAM* getSecondRecord() const { return mTable.row(SECOND_HIT_RECORD); }
  // The active script player has printed a character of its page while the
  // scenario marks the tell window.
  static bool isTellWindow();
  bool isHit() const;
  bool isSecondHit() const;
  uInsightSubGUI* getSub() const { return mpInsightSub.get(); }
  uInsightMainGUI* getMain() const { return mpInsightMain.get(); }
  uCharacter* getBase() const { return mpBaseChar.get(); }
  uCharacter* getTarget() const { return mpTargetChar.get(); }
  static uAppMotionCamera* getLayoutCamera();

  cUnitRef<uCharacter> mpBaseChar;
  cUnitRef<uCharacter> mpTargetChar;
  s32 mInsightType = 0;
  s32 mBaseCharID = 0;
  u32 mCharOldActionNo = 0;
  f32 mZoomBase = -6.8f;
  cUnitRef<uInsightMainGUI> mpInsightMain;
  cUnitRef<uInsightSubGUI> mpInsightSub;
  cUnitRef<uScheduler> mpSdl;

  s32 mRno = 0;
  u8 mAltStart = 0;  // the demo flag: the script drives the mode
  u8 mChoiceMode = 0;
  bool mCursorShown = false;
  bool mSecondView = false;
  bool mSecondHit = false;
  bool mPendingHit = false;  // 18 asked for before the start had run
  u8 mConfirmHit = 0;  // at the confirm: 0 a miss, 1 the tell, 2 the second tell

 private:
  KxObject* getBaseProp() const;
  void setBaseProp(KxObject* o);
  KxObject* getTargetProp() const;
  void setTargetProp(KxObject* o);
  KxObject* getMainProp() const;
  void setMainProp(KxObject* o);
  KxObject* getSubProp() const;
  void setSubProp(KxObject* o);
  KxObject* getSdlProp() const;
  void setSdlProp(KxObject* o);

  // False (printed) when the type's records are missing.
  bool checkRecords() const;
  bool start();
  void react();
  void updatePartBit();
  void setPartBit(bool on);
  void endCleanUp();
  static void sceneCleanUp();
  void jump(s32 label);

  cAppParamHolder<APP_PARAM_INSIGHT> mTable;
  rCameraList* mpSavedCameraList = nullptr;
  cUnitRef<cUnit> mpSavedCamera;
  bool mCameraSaved = false;
};
