#include "game/special/uSpiritMainGUI.h"

#include <algorithm>
#include <cstdio>

#include "engine/framework/sMain.h"
#include "engine/gui/cGUIInstance.h"
#include "engine/gui/cGUIObjPolygon.h"
#include "game/framework/sAppUnit.h"
#include "game/framework/sMobileSkeletonMain.h"

KX_DEFINE_DTI(uSpiritMainGUI, uAppGUI, 0);
KX_DEFINE_ROUTINE_CTRL(uSpiritMainGUI);

namespace {
// The cursor moves in the game viewport's pixels (the visual cursor scales
// the layout by it), so the walls are put in the same space.
KxVector2 screenSize() {
  const sMobileSkeletonMain* main = kxCast<sMobileSkeletonMain>(sMain::get());
  return main ? KxVector2(main->getViewportWidth(), main->getViewportHeight()) : KxVector2(0.0f, 0.0f);
}
}  // namespace

uSpiritMainGUI::~uSpiritMainGUI() {
  if (uPrimFader* f = mpFader.get()) f->kill();
}

void uSpiritMainGUI::setup() {
  uAppGUI::setup();
  const KxVector2 screen = screenSize();
  // Until the layout gives the picture, the whole screen.
  setRect(0.0f, 0.0f, screen.x - 1.0f, screen.y - 1.0f);
  KxVector2 points[WALL_MAX];
  u32 count = 0;
  for (; count < WALL_MAX; ++count) {
    char name[8];
    std::snprintf(name, sizeof name, "adj%02u", count);
    const cGUIInstNull* adj = kxCast<cGUIInstNull>(getInstanceByName(name));
    if (!adj) break;
    points[count] =
        KxVector2(adj->getPositionX() * screen.x / LAYOUT_WIDTH, adj->getPositionY() * screen.y / LAYOUT_HEIGHT);
  }
  setWalls(points, count);
  // A missing instance or object is printed by the lookup.
  // The picture in the walls' pixels too: a move the walls keep bouncing
  // goes back into this rectangle, so both need one scale.
  if (const cGUIObjPolygon* r = getObject<cGUIObjPolygon>(getInstance(u32(INST_RECT)), OBJ_RECT)) {
    const f32 sx = screen.x / LAYOUT_WIDTH, sy = screen.y / LAYOUT_HEIGHT;
    const f32 x = r->getPositionX(), y = r->getPositionY();
    setRect(x * sx, y * sy, (x + r->getSize().v[0]) * sx - 1.0f, (y + r->getSize().v[1]) * sy - 1.0f);
  }
  if (cGUIObject* hide = getObject<cGUIObject>(getInstance(u32(INST_HIDE)), OBJ_HIDE)) hide->setVisible(false);
  auto* fader = new uPrimFader;
  fader->mDrawPass = FADER_PASS;
  fader->mPriority = FADER_PRIORITY;
  fader->setShown(isShown());
  sAppUnit* units = sAppUnit::get();
  if (units && units->addUnit(fader, FADER_LINE, 0)) mpFader = fader;
  else delete fader;
  mRoutine.set(this, &uSpiritMainGUI::moveCount, 0);
}

void uSpiritMainGUI::move() {
  uAppGUI::move();
  mRoutine.run(this);
}

void uSpiritMainGUI::kill() {
  uAppGUI::kill();
  if (uPrimFader* f = mpFader.get()) f->kill();
  mpFader = nullptr;
}

void uSpiritMainGUI::fadeCover(f32 frames) {
  if (uPrimFader* f = mpFader.get()) f->request(KxColor(0, 0, 0, 255), 0.0f, 1.0f, frames);
}

void uSpiritMainGUI::fadeUncover(f32 frames) {
  if (uPrimFader* f = mpFader.get()) f->request(KxColor(0, 0, 0, 255), 1.0f, 0.0f, frames);
}

bool uSpiritMainGUI::isFadeBusy() const {
  const uPrimFader* f = mpFader.get();
  return f && f->isRunning();
}

void uSpiritMainGUI::setShown(bool on) {
  uAppGUI::setShown(on);
  if (uPrimFader* f = mpFader.get()) f->setShown(on);
}

void uSpiritMainGUI::addWall(const KxVector2& start, const KxVector2& end) {
  // A wall of no length has no direction to project onto.
  if (mWallNum >= WALL_MAX || start == end) return;
  mWall[mWallNum++].set(start, end);
}

void uSpiritMainGUI::setWalls(const KxVector2* points, u32 count) {
  mWallNum = 0;
  count = std::min(count, WALL_MAX);
  for (u32 i = 1; i < count; ++i) addWall(points[i - 1], points[i]);
  if (mWallNum >= 2) {
    const KxVector2 last = mWall[mWallNum - 1].mEnd, first = mWall[0].mStart;
    addWall(last, first);
  }
}

KxVector2 uSpiritMainGUI::clampMove(const KxVector2& p, const KxVector2& q) const {
  if (mWallNum == 0) return q;
  const KxVector2 a = p * 2.0f - q;
  KxVector2 b = q;
  for (u32 pass = 0; pass < CLAMP_PASSES; ++pass) {
    bool changed = false;
    for (u32 i = 0; i < mWallNum && !changed; ++i) changed = mWall[i].adjust(a, &b);
    if (!changed) return b;
  }
  return KxVector2(std::clamp(p.x, mRect[0], std::max(mRect[0], mRect[2])),
                   std::clamp(p.y, mRect[1], std::max(mRect[1], mRect[3])));
}

bool uSpiritMainGUI::isPathFree(const KxVector2& p, const KxVector2& q) const {
  const KxVector2 a = p * 2.0f - q;
  KxVector2 b = q;
  for (u32 i = 0; i < mWallNum; ++i)
    if (mWall[i].adjust(a, &b)) return false;
  return true;
}
