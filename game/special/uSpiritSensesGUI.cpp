/*
 * Binds one kind's layout to an array of icon records and answers which icon lies under a touch.
 * The set-up looks up the instance, root, hit areas and parameter object of every icon once, and
 * the hit test works from those kept pointers. Kind and label are read during set-up, so they have
 * to be set before it runs; the frame may be given at any time and is applied after the animation
 * step.
 */
#include "game/special/uSpiritSensesGUI.h"

#include <cstdio>

#include "engine/core/KxPropertyList.h"
#include "engine/gui/cGUIInstAnimation.h"
#include "game/special/cGUIObjSenseParam.h"
#include "game/special/nSpirit.h"

KX_DEFINE_DTI(cSpiritSenses, cAppObjUnit, 0);
KX_DEFINE_DTI(uSpiritSensesGUI, uAppGUI, 0);
KX_DEFINE_ROUTINE_CTRL(uSpiritSensesGUI);

void uSpiritSensesGUI::registerProperties(KxPropertyList* list) {
  uAppGUI::registerProperties(list);
  list->addField<KX_PROP_U32>("mKind", this, &mKind);
  list->addArray<KX_PROP_CLASS>("mSense", this, &mSense[0], SENSE_NUM, KX_PROP_NO_SAVE);
}

void uSpiritSensesGUI::setup() {
  setGUIPath(nullptr);
  uAppGUI::setup();
  setDrawView(DRAW_VIEW);
  setPriority(PRIORITY);
  moveAnimation();
  // A kind of 7 or more, the default included, ends the unit here with no layout loaded and no
  // icon bound.
  if (mKind >= NO_KIND) {
    kill();
    return;
  }
  const nSpirit::cSpiritKindInfo* info = nSpirit::getKindInfo(s32(mKind));
  if (info && info->mpGUIName && info->mpGUIName[0]) {
    std::snprintf(mPath, sizeof mPath, "%s%s", FOLDER, info->mpGUIName);
    loadGUI(mPath, true);
  }
  if (mLabel && mLabel[0]) playSequence(mLabel);
  for (u32 i = 0; i < SENSE_NUM; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "i_sense_%02u", i);
    cSpiritSenses& s = mSense[i];
    s.mpInstance = kxCast<cGUIInstAnimation>(getInstanceByName(name));
    if (!s.mpInstance) continue;
    // A missing root or parameter object is printed by the lookup.
    s.mpRoot = getObject<cGUIObject>(s.mpInstance, "Null_hit");
    for (u32 j = 0; j < cSpiritSenses::HIT_NUM; ++j) {
      char hit[8];
      std::snprintf(hit, sizeof hit, "hit%02u", j);
      cGUIObjRoot* root = s.mpInstance->getAnimationRoot();
      s.mpHit[j] = root ? root->getObject(hit) : nullptr;
    }
    s.mpParam = getObject<cGUIObjSenseParam>(s.mpInstance, "param");
  }
  mRoutine.set(this, &uSpiritSensesGUI::moveNone, 0);
}

void uSpiritSensesGUI::move() {
  uAppGUI::move();
  mRoutine.run(this);
}

// The frame is set after the animation has moved, so that the icons show
// the movie's frame and not the step the animation took from it.
void uSpiritSensesGUI::moveThird() {
  moveAnimation();
  for (cSpiritSenses& s : mSense)
    if (s.mpInstance) s.mpInstance->setFrame(true, mFrame);
}

cSenseTag::Data uSpiritSensesGUI::hitTest(const KxPoint& position) const {
  // Icons are tried in index order and the first one hit wins; priorities are compared just among
  // the areas of one icon.
  for (u32 i = 0; i < SENSE_NUM; ++i) {
    const cSpiritSenses& s = mSense[i];
    // Without its root or parameters an icon never hits.
    if (!s.mpInstance || !s.mpRoot || !s.mpParam) continue;
    s32 best = -1;
    u32 bestPriority = 0;
    for (u32 j = 0; j < cSpiritSenses::HIT_NUM; ++j) {
      cGUIObject* hit = s.mpHit[j];
      if (!hit || !hit->isVisible() || !checkHitInstanceObject(s.mpInstance, hit, position)) continue;
      // Equal priorities go to the later area: if hit00 and hit02 both have 5, the result is 2.
      if (best < 0 || hit->getPriority() >= bestPriority) {
        best = s32(j);
        bestPriority = hit->getPriority();
      }
    }
    if (best >= 0)
      return cSenseTag::Data{s32(i), u32(best), s32(s.mpParam->getSenseKind()), s32(s.mpParam->getSenseWaveKind())};
  }
  return cSenseTag::Data{cSenseTag::NONE, 0, -1, 0};
}

KxVector3 uSpiritSensesGUI::getSensePosition(u32 i) const {
  // An index of 16 or more and an icon the layout lacks both give the zero vector.
  const cGUIInstAnimation* a = i < SENSE_NUM ? mSense[i].mpInstance : nullptr;
  return a ? KxVector3(a->getPositionX(), a->getPositionY(), a->getPositionZ()) : KxVector3::ZERO;
}

bool uSpiritSensesGUI::isHitVisible(u32 i, u32 j) const {
  if (i >= SENSE_NUM || j >= cSpiritSenses::HIT_NUM || !mSense[i].mpInstance) return false;
  const cGUIObject* hit = mSense[i].mpHit[j];
  return hit && hit->isVisible();
}
