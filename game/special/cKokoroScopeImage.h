#pragma once
// One picture of the emotion scope: its instance "iAC_<name>" slides in and
// out sideways when the page turns, its variable "V_<name>" picks the scene
// (the statement's scene base plus 100 per visit; + 2 entered backward;
// 10000 hidden), a reveal plays two halves, and while idle the selected
// piece pulses. A picture without its instance never moves; one without
// its variable shows no scene.
#include "engine/core/KxArray.h"
#include "engine/core/KxMath.h"
#include "engine/core/KxShape.h"
#include "engine/framework/cUnitRef.h"
#include "game/framework/cRoutineCtrl.h"
#include "game/special/cKokoroScopePiece.h"
#include "game/special/nKokoroScopeTable.h"

class cGUIInstAnimation;
class cGUIVarInt;
class rGUIMessage;
class uKokoroScopeImageGUI;

class cKokoroScopeImage : public KxObject {
  KX_DECLARE_DTI(cKokoroScopeImage)
 public:
  static constexpr f32 SLIDE_FRAMES = 12.0f;
  static constexpr f32 INSTANT_FRAMES = 1.1920929e-7f;
  static constexpr f32 SCREEN_X = 1066.0f;
  static constexpr f32 HIDDEN_X = 10660.0f;
  static constexpr s32 VALUE_HIDDEN = 10000;
  static constexpr s32 VISIT_STEP = 100;
  static constexpr s32 BACKWARD = 2;
  static constexpr s32 REVEAL_SCENE = 100, REVEAL_FIRST = 4, REVEAL_HALF = 1, REVEAL_END = 3;
  static constexpr u32 PIECE_CAPACITY = nKokoroScopeTable::PIECE_NUM;
  // Turn kinds: put up in place, next, previous.
  enum Kind : u32 { KIND_PUT = 0, KIND_NEXT = 1, KIND_PREV = 2 };

  // The pulse factor of a blink time in 1/256 steps: rising over 20 frames, then falling.
  static u32 getPulseFactor(f32 blinkTime);
  static KxColor scaleColor(const KxColor& c, u32 factor);

  cKokoroScopeImage();
  ~cKokoroScopeImage() override;

  // Takes the picture's instance, variable and pieces from the GUI's layout;
  // piece names come from `names` (not owned; may be null).
  void initialize(uKokoroScopeImageGUI* gui, const nKokoroScopeTable::KOKORO_IMAGE& row, const rGUIMessage* names);
  void update(f32 delta);

  void slideIn(u32 kind, s32 scene, u32 visits, bool instant);
  void slideOut(u32 kind, bool instant);
  void setScene(u32 kind, s32 scene, u32 visits);
  void reveal(s32 scene, u32 visits);
  void hide();
  void hideScene() { setVar(VALUE_HIDDEN); }

  bool isIdle() const;
  bool isRevealHalfDone() const { return mRevealHalf; }
  // The piece a local ray (or, for flat objects, the unit-space point) hits:
  // the highest Priority of the hit areas, the later piece on a tie.
  cKokoroScopePiece* pick(const KxVector2& point, const KxRay& ray) const;

  u32 getPieceNum() const { return mPieces.length(); }
  cKokoroScopePiece* getPiece(u32 i) const { return static_cast<cKokoroScopePiece*>(mPieces.get(i)); }
  cGUIInstAnimation* getInstance() const { return mpInstance; }
  const char* getName() const { return mpName; }
  f32 getX() const;
  s32 getVar() const;

  u32 mRno = 0;
  f32 mDelta = 0.0f, mTime = 0.0f, mDuration = 0.0f, mFromX = 0.0f, mToX = 0.0f;
  u32 mScene = 0;
  bool mRevealHalf = false;

 private:
  friend class cRoutineCtrl<cKokoroScopeImage>;
  void moveIdle();
  void moveSlide();
  void moveReveal();
  void startSlide(f32 from, f32 to, bool instant);
  void setX(f32 x);
  void setVar(s32 value);
  bool isInstanceEnd() const;

  cRoutineCtrl<cKokoroScopeImage> mRoutine;
  cUnitRef<uKokoroScopeImageGUI> mpGUI;
  const char* mpName = nullptr;
  cGUIInstAnimation* mpInstance = nullptr;
  cGUIVarInt* mpVar = nullptr;
  KxArray mPieces;
};
