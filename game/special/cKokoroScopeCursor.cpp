/*
 * Moves a GUI instance within a limited area and picks its animation sequence from its position
 * and text. Moves and text changes both end in updateLook, so the sequence follows whichever
 * changed last. The position lives in the instance itself, not in this class; without an instance,
 * moves do nothing and positions read as zero.
 */
#include "game/special/cKokoroScopeCursor.h"

#include <cmath>
#include <cstring>

#include "engine/gui/cGUIInstAnimation.h"
#include "engine/gui/cGUIObjMessage.h"
#include "game/framework/sAppCamera.h"
#include "game/framework/sMobileSkeletonMain.h"
#include "game/framework/uAppGUI.h"

KX_DEFINE_DTI(cKokoroScopeCursor, cAppObjUnit, 0);

s32 cKokoroScopeCursor::getLook(bool hasText, bool twoLines, const KxVector2& p) {
  if (!hasText) return SEQ_NO_TEXT;
  static constexpr s32 kTwo[4] = {1000105, 1000102, 1000104, 1000103};
  static constexpr s32 kOne[4] = {1000075, 1000030, 1000074, 1000073};
  // The index is 0 for right and positive Y, 1 for left and positive Y, 2 and 3 for the same with
  // Y at or below zero. Zero counts as the negative side: (50, -20) with one line gives 2, so
  // 1000074.
  const u32 quadrant = (p.y > 0.0f ? 0u : 2u) + (p.x > 0.0f ? 0u : 1u);
  return twoLines ? kTwo[quadrant] : kOne[quadrant];
}

KxVector2 cKokoroScopeCursor::clampMove(const KxVector2& position, const KxVector2& delta) {
  KxVector2 p(position.x + delta.x, position.y + delta.y);
  const f32 square = p.x * p.x + p.y * p.y;
  if (square > RADIUS * RADIUS) {
    // Pulls the point back along its direction from the centre. The band comes second and can only
    // shorten Y, so the result stays in the disc too: (0, 230) becomes (0, 200), then (0, 140).
    const f32 k = RADIUS / std::sqrt(square);
    p = KxVector2(p.x * k, p.y * k);
  }
  if (p.y < -BAND) p.y = -BAND;
  if (p.y > BAND) p.y = BAND;
  return p;
}

void cKokoroScopeCursor::initialize(cGUIInstAnimation* instance, bool japanese) {
  mpInstance = instance;
  mpMessage = nullptr;
  if (!instance) return;
  mpMessage = uAppGUI::getObject<cGUIObjMessage>(instance, japanese ? 3 : 32);
  if (!mpMessage) nativeDebugPrintf(KX_DEBUG_ERROR, "cKokoroScopeCursor::initialize() GUIオブジェクトの取得に失敗");
  instance->setSequenceId(SEQ_INIT);
  mBasePos = getPosition();
}

KxVector2 cKokoroScopeCursor::getPosition() const {
  const cGUIInstAnimation* place = mpInstance;
  return place ? KxVector2(place->getPositionX(), place->getPositionY()) : KxVector2(0.0f, 0.0f);
}

// Does not clamp; a caller that needs the limits goes through move or clampMove.
void cKokoroScopeCursor::setPosition(const KxVector2& p) {
  if (cGUIInstAnimation* place = mpInstance) {
    place->setPositionX(p.x);
    place->setPositionY(p.y);
  }
  updateLook();
}

void cKokoroScopeCursor::setText(const char* text) {
  mpText = text;
  if (mpMessage) {
    if (text)
      mpMessage->setMessage(text, u32(std::strlen(text)));
    else
      mpMessage->clearMessage();
  }
  // A carriage return is what marks a second line; a text broken by a line feed alone counts as
  // one line.
  mTwoLines = text && std::strchr(text, '\r');
  updateLook();
  // A new text starts its look from frame 0, whereas a move changes the sequence without rewinding
  // it.
  if (mpInstance) mpInstance->setFrame(true, 0.0f);
}

void cKokoroScopeCursor::move(const KxVector2& delta) {
  if (!mpInstance) return;
  setPosition(clampMove(getPosition(), delta));
}

void cKokoroScopeCursor::updateLook() {
  if (!mpInstance) return;
  mpInstance->setSequenceId(getLook(mpText != nullptr, mTwoLines, getPosition()));
}

KxVector2 cKokoroScopeCursor::getScreenPoint() const {
  const cGUIInstAnimation* root = mpInstance;
  const sAppCamera* cameras = sAppCamera::get();
  const uAppTopGUICamera* camera = cameras ? cameras->getGUICamera() : nullptr;
  const auto* main = kxCast<sMobileSkeletonMain>(sMain::get());
  if (!root || !camera || !main) return KxVector2(0.0f, 0.0f);
  const KxMatrix m = camera->getViewMatrix() * camera->getProjectionMatrix();
  const f32 x = root->getPositionX(), y = root->getPositionY(), z = root->getPositionZ();
  f32 clip[4];
  // Row vector times matrix with w = 1, which is why the view matrix stands on the left of the
  // product above.
  for (int j = 0; j < 4; ++j) clip[j] = x * m.m[0][j] + y * m.m[1][j] + z * m.m[2][j] + m.m[3][j];
  if (clip[3] == 0.0f) return KxVector2(0.0f, 0.0f);
  const f32 nx = clip[0] / clip[3], ny = clip[1] / clip[3];
  // Maps -1..1 to pixels and flips Y, as pixels count downward: nx = 0.5 and ny = 0.5 on a 1000 by
  // 600 viewport give (750, 150).
  return KxVector2((nx + 1.0f) * 0.5f * main->getViewportWidth(), (1.0f - ny) * 0.5f * main->getViewportHeight());
}
