/*
 * Runs one picture through a routine that is sliding, revealing or idle, called once per update.
 * Each operation sets the scene variable or start position at once and then installs the routine
 * that carries on; sliding and revealing hand back to idle by themselves. A caller can therefore
 * start an operation, keep calling update and poll isIdle. The pieces are created in initialize
 * from the picture's table row and belong to the picture.
 */
#include "game/special/cKokoroScopeImage.h"

#include <cstdio>

#include "engine/gui/cGUIInstAnimation.h"
#include "engine/gui/cGUIVariable.h"
#include "engine/gui/rGUIMessage.h"
#include "game/special/uKokoroScope.h"
#include "game/special/uKokoroScopeImageGUI.h"

KX_DEFINE_DTI(cKokoroScopeImage, KxObject, 0);
KX_DEFINE_ROUTINE_CTRL(cKokoroScopeImage);

namespace {
f32 absf(f32 v) { return v < 0.0f ? -v : v; }
}  // namespace

// With 20 frames to the peak, time 10 gives 0.5 and 128, time 20 gives 256, and time 30 is back at
// 128.
u32 cKokoroScopeImage::getPulseFactor(f32 t) {
  const f32 half = uKokoroScopeImageGUI::BLINK_FRAMES / 2.0f;
  f32 k = t < half ? t / half : 1.0f - (t - half) / half;
  // Written as a negated test so that a NaN also ends up as 0.
  if (!(k > 0.0f)) k = 0.0f;
  if (k > 1.0f) k = 1.0f;
  return u32(k * 256.0f);
}

// 256 stands for one, so the peak returns the colour unchanged and 200 at 128 becomes 100. A
// factor above 256 could overflow the byte.
KxColor cKokoroScopeImage::scaleColor(const KxColor& c, u32 f) {
  auto s = [f](u8 v) { return u8((u32(v) * f) >> 8); };
  return KxColor(s(c.r), s(c.g), s(c.b), s(c.a));
}

cKokoroScopeImage::cKokoroScopeImage() {
  // The array owns its pieces, so they go when it is cleared or destroyed.
  mPieces.setAutoDelete(true);
  mPieces.reserve(PIECE_CAPACITY);
  mRoutine.set(this, &cKokoroScopeImage::moveIdle, 0);
}

cKokoroScopeImage::~cKokoroScopeImage() = default;

void cKokoroScopeImage::initialize(uKokoroScopeImageGUI* gui, const nKokoroScopeTable::KOKORO_IMAGE& row,
                                   const rGUIMessage* names) {
  mpGUI = gui;
  // Keeps the row's pointer, not a copy; the name has to outlive the picture's use of it.
  mpName = row.name;
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "iAC_%s", row.name ? row.name : "");
  mpInstance = gui ? gui->getInstance<cGUIInstAnimation>(buffer) : nullptr;
  // Has to follow the instance lookup, as hide works through mpInstance; hideScene below depends
  // on mpVar in the same way.
  hide();
  std::snprintf(buffer, sizeof buffer, "V_%s", row.name ? row.name : "");
  mpVar = gui ? gui->getVarPointer<cGUIVarInt>(buffer) : nullptr;
  hideScene();
  mPieces.deleteAll(false);
  for (u32 i = 0; i < PIECE_CAPACITY; ++i) {
    const s32 id = nKokoroScopeTable::getPieceId(row, i);
    // Unused entries are skipped, so a piece's index in mPieces can be lower than its index in the
    // row.
    if (id == -1) continue;
    const nKokoroScopeTable::KOKORO_PIECE& p = row.pieces[i];
    auto* piece = new cKokoroScopePiece;
    if (!piece) continue;
    piece->initialize(id, mpInstance, p.name, names ? names->getMessage(p.nameMsgNo) : nullptr);
    // Ownership passes with a successful push; a piece the array refuses is deleted here.
    if (!mPieces.push(piece)) delete piece;
  }
  mRoutine.set(this, &cKokoroScopeImage::moveIdle, 0);
}

void cKokoroScopeImage::update(f32 delta) {
  mDelta = delta;
  mRoutine.run(this);
}

bool cKokoroScopeImage::isIdle() const { return mRoutine.get() == &cKokoroScopeImage::moveIdle; }

f32 cKokoroScopeImage::getX() const { return mpInstance ? mpInstance->getPositionX() : HIDDEN_X; }

s32 cKokoroScopeImage::getVar() const { return mpVar ? mpVar->getInt() : VALUE_HIDDEN; }

void cKokoroScopeImage::setX(f32 x) {
  if (mpInstance) mpInstance->setPositionX(x);
}

void cKokoroScopeImage::setVar(s32 value) {
  if (mpVar) mpVar->setValue(value);
}

// An instance that is missing has nothing left to play.
bool cKokoroScopeImage::isInstanceEnd() const { return !mpInstance || mpInstance->isAnimationEnd(); }

// ------------------------------------------------------------------ operations

void cKokoroScopeImage::startSlide(f32 from, f32 to, bool instant) {
  mFromX = from;
  mToX = to;
  mTime = 0.0f;
  // An instant slide still starts at `from` and ends in the next update whose delta reaches the
  // tiny duration, so isIdle is false until then.
  mDuration = instant ? INSTANT_FRAMES : SLIDE_FRAMES;
  setX(from);
  mRoutine.set(this, &cKokoroScopeImage::moveSlide, 0);
}

void cKokoroScopeImage::slideIn(u32 kind, s32 scene, u32 visits, bool instant) {
  const s32 value = scene + VISIT_STEP * s32(visits);
  mScene = u32(value);
  // Scene 300 on visit 2 entered backward shows 502, while mScene keeps 500 without the direction.
  setVar(kind == KIND_PREV ? value + BACKWARD : value);
  startSlide(kind == KIND_NEXT ? SCREEN_X : -SCREEN_X, 0.0f, instant);
}

void cKokoroScopeImage::slideOut(u32 kind, bool instant) {
  // Leaves on the side opposite to where slideIn enters for the same kind, so the old and new
  // pictures travel the same way.
  startSlide(0.0f, kind == KIND_NEXT ? -SCREEN_X : SCREEN_X, instant);
}

void cKokoroScopeImage::setScene(u32 kind, s32 scene, u32 visits) {
  const s32 value = scene + VISIT_STEP * s32(visits);
  mScene = u32(value);
  // KIND_PUT takes the backward value here, unlike in slideIn. The position is not touched, and a
  // running slide stops where it is.
  setVar(kind == KIND_NEXT ? value : value + BACKWARD);
  mRoutine.set(this, &cKokoroScopeImage::moveIdle, 0);
}

void cKokoroScopeImage::reveal(s32 scene, u32 visits) {
  const s32 value = scene + VISIT_STEP * s32(visits);
  mScene = u32(value + REVEAL_SCENE);
  // For scene 300 with no visits mScene is 400, and the variable goes 404, then 401 after the
  // first half, then 403 at the end.
  setVar(value + REVEAL_SCENE + REVEAL_FIRST);
  setX(0.0f);
  mRevealHalf = false;
  mRoutine.set(this, &cKokoroScopeImage::moveReveal, 0);
}

void cKokoroScopeImage::hide() { setX(HIDDEN_X); }

// ------------------------------------------------------------------ routines

void cKokoroScopeImage::moveSlide() {
  mTime += mDelta;
  if (mTime < mDuration) {
    setX(mFromX + (mTime / mDuration) * (mToX - mFromX));
    return;
  }
  setX(mToX);
  // A picture that slid off to either side gives up its scene; one that arrived at 0 keeps it.
  if (absf(mToX) >= SCREEN_X) hideScene();
  mRoutine.set(this, &cKokoroScopeImage::moveIdle, 0);
}

void cKokoroScopeImage::moveReveal() {
  switch (mRno) {
    case 0:
      // A missing instance counts as ended, so both halves pass in two updates instead of hanging.
      if (!isInstanceEnd()) break;
      setVar(s32(mScene) + REVEAL_HALF);
      // Stays set until the next reveal, so a caller may poll it late.
      mRevealHalf = true;
      mRno = 1;
      break;
    case 1:
      if (!isInstanceEnd()) break;
      setVar(s32(mScene) + REVEAL_END);
      mRoutine.set(this, &cKokoroScopeImage::moveIdle, 1);
      break;
    default: break;
  }
}

void cKokoroScopeImage::moveIdle() {
  const uKokoroScopeImageGUI* gui = mpGUI.get();
  if (!gui || mPieces.length() == 0) return;
  const uKokoroScope* owner = gui->getOwner();
  const cKokoroScopePiece* selected = owner ? owner->mpSelectPiece : nullptr;
  const KxColor pulse = scaleColor(gui->mSelectImageColor, getPulseFactor(gui->mBlinkTime));
  for (u32 i = 0; i < mPieces.length(); ++i) {
    cKokoroScopePiece* p = getPiece(i);
    // Written on each idle update, so a piece that loses the selection goes back to transparent
    // black. During a slide or reveal the colours stay as they were.
    if (p) p->setColor(p == selected ? pulse : KxColor(0, 0, 0, 0));
  }
}

// ------------------------------------------------------------------ picking

cKokoroScopePiece* cKokoroScopeImage::pick(const KxVector2& point, const KxRay& ray) const {
  cKokoroScopePiece* best = nullptr;
  u32 bestPriority = 0;
  for (u32 i = 0; i < mPieces.length(); ++i) {
    cKokoroScopePiece* p = getPiece(i);
    if (!p || !p->isPickable() || !p->mpRect->hitTest(point, &ray, 1.0f)) continue;
    const u32 priority = p->mpRect->getPriority();
    // With hits of priority 3, 5 and 5 in list order, the third piece wins.
    if (!best || priority >= bestPriority) {
      best = p;
      bestPriority = priority;
    }
  }
  return best;
}
