#include "game/investigation/uSubPanelTopicGUI.h"

#include "game/character/uScene.h"
#include "game/framework/sAppFlag.h"
#include "game/script/sScenario.h"

KX_DEFINE_DTI(uSubPanelTopicGUI, uSubPanelBaseGUI, 0);

namespace {

// The scenario's remembered position; one off the four buttons (a record
// from elsewhere) is the first.
u32 keptSelect() {
  const sScenario* s = sScenario::get();
  return s && s->mTopicSel >= 0 && u32(s->mTopicSel) < uSubPanelTopicGUI::TOPIC_NUM ? u32(s->mTopicSel) : 0;
}

}  // namespace

void uSubPanelTopicGUI::setMode(u32 mode) {
  if (mode >= MODE_NUM) return;
  if (mode == MODE_CLOSE && mMode == MODE_HIDDEN) return;
  mMode = mode;
  mRno = 0;
  mRoutineNo = mode == MODE_HIDDEN || mode == MODE_CHOOSE ? s32(mode) : mode == MODE_STEADY ? 1 : 2;
}

s32 uSubPanelTopicGUI::getTopicNo() const { return mSelect < TOPIC_NUM ? mTopic[mSelect].id : 0; }
s32 uSubPanelTopicGUI::getTopicLabel() const { return mSelect < TOPIC_NUM ? mTopic[mSelect].label : 0; }

// The shown topics: the non-empty records of the current place's set, in order.
void uSubPanelTopicGUI::build() {
  mTopicNum = 0;
  for (Topic& t : mTopic) t = Topic{};
  const sScenario* s = sScenario::get();
  const uScene* scene = s ? s->getScene() : nullptr;
  const s32 place = scene ? scene->mBgNo : -1;
  if (place < 0 || u32(place) >= sScenario::PLACE_NUM) return;
  mTopicSetNo = u32(place);
  for (const sScenario::cTopic::Entry& e : s->mTopic[place].mEntry)
    if (e.id != 0) mTopic[mTopicNum++] = Topic{e.id, e.labelNo, e.nextId, e.nextLabelNo};
}

// Each animated mode does its work in step 0 and ends in step 1, where the
// buttons' animations will be waited for.
void uSubPanelTopicGUI::moveSecond() {
  uSubPanelBaseGUI::moveSecond();
  if (mMode == MODE_CHOOSE) {
    mSelect = keptSelect();
    return;
  }
  if (mMode == MODE_HIDDEN || mMode == MODE_STEADY) return;
  if (mRno == 0) {
    if (mMode == MODE_OPEN || mMode == MODE_OPEN_ALT) {
      build();
      mSelect = keptSelect();
    }
    mRno = 1;
    return;
  }
  switch (mMode) {
    case MODE_OPEN:
    case MODE_OPEN_ALT:
      mMode = sAppFlag::isSystemFlag(SYS_FLAG_INSTANT) ? MODE_STEADY : MODE_CHOOSE;
      mRoutineNo = 1;
      break;
    case MODE_EVOLVE:
      mMode = MODE_CHOOSE;
      mRoutineNo = 1;
      break;
    default:  // the closes and the decision
      mMode = MODE_HIDDEN;
      mRoutineNo = 0;
      break;
  }
  mRno = 0;
}

void uSubPanelTopicGUI::saveState(cSaveBlock& out) const {
  out.putU32(0, mMode);
  out.putU32(4, mTopicNum);
  out.putU32(8, mSelect);
  out.putU32(12, mTopicSetNo);
  for (u32 i = 0; i < TOPIC_NUM; ++i) {
    const Topic& t = mTopic[i];
    out.putS32(16 + 16 * i, t.id);
    out.putS32(20 + 16 * i, t.label);
    out.putS32(24 + 16 * i, t.nextId);
    out.putS32(28 + 16 * i, t.nextLabel);
  }
  getRoutineNo(out, 208);
}

bool uSubPanelTopicGUI::checkState(const cSaveBlockView& in) {
  return in.room() >= SAVE_SIZE && in.getU32(0) < MODE_NUM && in.getU32(4) <= TOPIC_NUM && in.getU32(8) < TOPIC_NUM &&
         in.getU32(12) < sScenario::PLACE_NUM;
}

bool uSubPanelTopicGUI::loadState(const cSaveBlockView& in) {
  if (!checkState(in)) return false;
  setMode(in.getU32(0));
  mMode = in.getU32(0);
  mTopicNum = in.getU32(4);
  mSelect = in.getU32(8);
  mTopicSetNo = in.getU32(12);
  for (u32 i = 0; i < TOPIC_NUM; ++i)
    mTopic[i] = Topic{in.getS32(16 + 16 * i), in.getS32(20 + 16 * i), in.getS32(24 + 16 * i), in.getS32(28 + 16 * i)};
  setRoutineNo(in, 208);
  return true;
}
