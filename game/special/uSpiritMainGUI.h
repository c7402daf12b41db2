#pragma once
// Spirit vision's main GUI: the frame around the movie, its own black cover
// (a primitive fader) and the walls that keep the visual cursor inside the
// picture. The walls come from the layout's instances "adj00", "adj01" and
// on, a closed polygon from three points on; a move that still crosses a
// wall after four corrections goes back to where it started, kept inside
// the picture rectangle (the whole screen when the layout lacks it). Walls
// and rectangle are in the game viewport's pixels, where the cursor moves.
#include "engine/core/KxMath.h"
#include "engine/framework/cUnitRef.h"
#include "game/framework/cRoutineCtrl.h"
#include "game/framework/uAppGUI.h"
#include "game/framework/uFader.h"
#include "game/special/cSpiritAdjustSegment.h"

class uSpiritMainGUI : public uAppGUI {
  KX_DECLARE_DTI(uSpiritMainGUI)
 public:
  static constexpr const char* LAYOUT = "UI\\3_mg\\37_sp\\ios_sp_main";
  static constexpr u32 WALL_MAX = 16;
  static constexpr u32 CLAMP_PASSES = 4;
  static constexpr s32 INST_RECT = 2, OBJ_RECT = 2, INST_HIDE = 14, OBJ_HIDE = 2;
  static constexpr u32 FADER_LINE = 6;
  static constexpr s32 FADER_PASS = 2;
  static constexpr u32 FADER_PRIORITY = 10;
  static constexpr f32 LAYOUT_WIDTH = 1066.0f, LAYOUT_HEIGHT = 640.0f;

  uSpiritMainGUI() { setGUIPath(LAYOUT); }
  ~uSpiritMainGUI() override;

  void setup() override;  // slot 6
  void move() override;   // slot 9
  void kill() override;   // slot 16

  void fadeCover(f32 frames);
  void fadeUncover(f32 frames);
  bool isFadeBusy() const;
  void setShown(bool on);

  // Q moved so that the straight move from P crosses no wall.
  KxVector2 clampMove(const KxVector2& p, const KxVector2& q) const;
  // No wall adjusts the move from P to Q.
  bool isPathFree(const KxVector2& p, const KxVector2& q) const;

  // Points in screen pixels; two equal neighbours give no wall.
  void setWalls(const KxVector2* points, u32 count);
  void setRect(f32 left, f32 top, f32 right, f32 bottom) {
    mRect[0] = left, mRect[1] = top, mRect[2] = right, mRect[3] = bottom;
  }
  u32 getWallNum() const { return mWallNum; }
  const cSpiritAdjustSegment& getWall(u32 i) const { return mWall[i < WALL_MAX ? i : 0]; }
  const f32* getRect() const { return mRect; }
  uPrimFader* getFader() const { return mpFader.get(); }

 private:
  friend class cRoutineCtrl<uSpiritMainGUI>;
  void moveCount() { ++mRno; }
  void addWall(const KxVector2& start, const KxVector2& end);

  cRoutineCtrl<uSpiritMainGUI> mRoutine;
  cSpiritAdjustSegment mWall[WALL_MAX];
  u32 mWallNum = 0;
  f32 mRect[4] = {0.0f, 0.0f, 0.0f, 0.0f};  // left, top, right, bottom
  cUnitRef<uPrimFader> mpFader;
};
