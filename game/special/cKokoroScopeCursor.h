#pragma once
// The emotion scope's pointing cursor: kept in a disc of radius 200 and a
// band of -140 to 140 in Y around the layout's centre, its look following
// its quadrant and whether its text has one line or two.
#include "engine/core/KxMath.h"
#include "game/framework/cAppObjUnit.h"

class cGUIInstAnimation;
class cGUIObjMessage;

class cKokoroScopeCursor : public cAppObjUnit {
  KX_DECLARE_DTI(cKokoroScopeCursor)
 public:
  static constexpr f32 RADIUS = 200.0f;
  static constexpr f32 BAND = 140.0f;
  // The cursor space that drags are scaled to.
  static constexpr f32 SPACE_WIDTH = 540.0f, SPACE_HEIGHT = 320.0f;
  static constexpr s32 SEQ_INIT = 10012, SEQ_NO_TEXT = 1;

  // The look of a position; two lines or one, no text the plain look.
  static s32 getLook(bool hasText, bool twoLines, const KxVector2& position);
  // The position after a move, kept in the disc and the band.
  static KxVector2 clampMove(const KxVector2& position, const KxVector2& delta);

  // Text object 32, or 3 in Japanese, of the instance.
  void initialize(cGUIInstAnimation* instance, bool japanese);
  void setText(const char* text);
  void move(const KxVector2& delta);
  void setPosition(const KxVector2& position);
  KxVector2 getPosition() const;
  // The cursor on the screen, in viewport pixels.
  KxVector2 getScreenPoint() const;
  cGUIInstAnimation* getInstance() const { return mpInstance; }

  const char* mpText = nullptr;  // not owned
  bool mTwoLines = false;
  KxVector2 mBasePos{0.0f, 0.0f};

 private:
  void updateLook();
  cGUIInstAnimation* mpInstance = nullptr;
  cGUIObjMessage* mpMessage = nullptr;
};
