/*
 * Shows one of three banner sequences, and saves and restores that choice. setup() leaves the unit
 * hidden and idle, show() wakes it and sets the sequence, and loadState() goes through show()
 * before writing the saved values back.
 */
#include "game/court/uTestimonyGUI.h"

#include "game/script/sScenario.h"

KX_DEFINE_DTI(uTestimonyGUI, uAppGUI, 0);

namespace {
}  // namespace

void uTestimonyGUI::setup() {
  uAppGUI::setup();
  setDrawView(DRAW_VIEW_GUI);
  setPlay(true);
  mpInstBanner = kxCast<cGUIInstAnimation>(getInstance(u32(BANNER_INSTANCE)));
  mSequence = BANNER_SEQUENCE[0];
  if (mpInstBanner) mpInstBanner->setSequenceId(mSequence);
  setMove(false);
  setShown(false);
  setPlay(false);
  setPriority(PRIORITY);
}

void uTestimonyGUI::show(bool on, s32 index) {
  if (!on) {
    setMove(false);
    setShown(false);
    setPlay(false);
    return;
  }
  // A bad index returns before any change, so a banner already up stays.
  if (!isBannerIndex(index)) return;
  setMove(true);
  setShown(true);
  setPlay(true);
  mSequence = BANNER_SEQUENCE[index];
  if (mpInstBanner) mpInstBanner->setSequenceId(mSequence);
  mBanner = index;
}

void uTestimonyGUI::draw(cDraw* draw) {
  const sScenario* s = sScenario::get();
  // Only drawing is skipped: the shown state and sequence keep, and the banner returns once the
  // flag drops.
  if (s && (s->mSceFlag & sScenario::SCE_FLAG_BACKLOG)) return;
  uAppGUI::draw(draw);
}

void uTestimonyGUI::saveState(cSaveBlock& out) const {
  out.putS32(0, isShown() ? 1 : 0);
  out.putS32(4, mSequence);
  out.putS32(8, mBanner);
}

bool uTestimonyGUI::checkState(const cSaveBlockView& in) {
  // Must come before the reads, which reach the last of the 12 bytes.
  if (in.room() < SAVE_SIZE) return false;
  const s32 shown = in.getS32(0);
  return (shown == 0 || shown == 1) && isBannerIndex(in.getS32(8));
}

bool uTestimonyGUI::loadState(const cSaveBlockView& in) {
  if (!checkState(in)) return false;
  // Hiding returns early without storing the index. A block of 0, 1000007, 1 therefore hides the
  // banner here, and the lines below still set index 1 and sequence 1000007.
  show(in.getS32(0) != 0, in.getS32(8));
  mBanner = in.getS32(8);  // kept for a hidden banner too, so a reload saves the same block
  mSequence = in.getS32(4);
  if (mpInstBanner) mpInstBanner->setSequenceId(mSequence);
  return true;
}
