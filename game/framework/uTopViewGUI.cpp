/*
 * Shows full-screen GUI pictures chosen by a row of the demo table, with a picture's pages
 * selected as sequences of its "i_demo" animation. uTopViewGUI makes two uTopViewGUIImpl units,
 * adds them to a GUI line and reaches them through getPart(), which answers null for a number out
 * of range or an empty slot. In a part, open() swaps the layout at once, while close() hides it
 * and leaves the detaching to move(). Part 0's row and sequence also form the saved state.
 */
#include "game/framework/uTopViewGUI.h"

#include <strings.h>

#include <algorithm>
#include <cstring>

#include "engine/core/sResource.h"
#include "engine/framework/sMain.h"
#include "engine/gui/rGUI.h"
#include "engine/gui/sGUI.h"
#include "game/framework/cAppParamPicture.h"
#include "game/framework/sAppFade.h"
#include "game/framework/sAppFlag.h"
#include "game/framework/sAppUnit.h"

KX_DEFINE_DTI(uTopViewGUIImpl, uAppGUI, 0);
KX_DEFINE_DTI(uTopViewGUI, uAppGUI, 0);

namespace {

constexpr u32 DRAW_VIEW_GUI = 4;

void setSystemFlag(u32 bit, bool on) {
  if (sAppFlag* flags = sAppFlag::get()) on ? flags->onFlag(0, bit) : flags->offFlag(0, bit);
}

// Tries part at each position of text. An empty text contains nothing, so a row without a path
// does not match, and the comparison stops at the end of text when the rest is shorter than part.
bool containsNoCase(const char* text, const char* part) {
  const size_t n = std::strlen(part);
  for (const char* at = text; *at; ++at)
    if (strncasecmp(at, part, n) == 0) return true;
  return false;
}

}  // namespace

// ------------------------------------------------------------------ one part

uTopViewGUIImpl::uTopViewGUIImpl(s32 part) : mPart(part) {
  setDrawView(DRAW_VIEW_GUI);
  mScale = KxVector3(1, 1, 1);
}

void uTopViewGUIImpl::setup() {
  if (!getResource()) setupPlay(false);
  setDrawView(DRAW_VIEW_GUI);
  setDraw(false);
  setPriority(mPart == 0 ? 1 : 300);
}

u32 uTopViewGUIImpl::getSequenceNum() const {
  const rGUI* layout = getResource();
  const nGUI::AnimationInfo* a = layout && mpInstDemo ? layout->getAnimation(u32(mpInstDemo->getAnimationId())) : nullptr;
  return a ? a->mSequenceNum : 0;
}

// A replaced picture takes its drawing and its pending sequence with it.
void uTopViewGUIImpl::detach() {
  mpInstDemo = nullptr;
  mpInstNull = nullptr;
  mSequencePending = false;
  setDraw(false);
  setResource(nullptr);
}

// Shows a picture in this part. When the row is not in the table or its layout cannot be had, the
// old picture is still detached and the new row is still recorded, so ask isOpen(), not getRow(),
// whether a picture is there.
void uTopViewGUIImpl::open(s32 row, s32 sequence, bool zoomIn, bool front) {
  // 1. The row's layout path, read from a table held for this call.
  char path[nAppPicture::PATH_LENGTH + 1] = {};
  bool hide = false;
  {
    cAppParamHolder<APP_PARAM_DEMO> table;
    table.load();
    if (row >= 0)
      if (const APP_PARAM_DEMO::PARAM* p = table.row(u32(row))) {
        // The path is copied into the local buffer because the table holder ends with this block,
        // while the path is used again further down.
        nAppPicture::copyPicturePath(path, p->resPath.c_str(), nAppPicture::PATH_LENGTH, isJapanese());
        hide = p->hide != 0;
      }
  }

  // 2. The old picture goes before the new one is asked for.
  detach();
  rGUI* layout = nullptr;
  if (path[0]) {
    char localised[sGUI::PATH_SIZE];
    const sGUI* gui = sGUI::get();
    // Without an sGUI, or when the language replacement fails, the path is used as the table gives
    // it.
    if (!gui || !gui->replaceLanguagePath(localised, path, 0)) std::snprintf(localised, sizeof localised, "%s", path);
    if (sResource* manager = sResource::get()) {
      cResource* got = manager->requestResource(&rGUI::DTI, localised, sResource::REQUEST_NOW);
      layout = kxCast<rGUI>(got);
      // A resource of another class casts to null, so its reference has to be given back through
      // got.
      if (got && !layout) manager->releaseResource(got);
    }
  }

  // 3.
  if (hide) setSystemFlag(HIDE_FLAG, true);

  // 4. Attaching; the instances only when they are of the class we drive.
  setResource(layout);
  if (layout) {
    // The manager needs no null check here: a layout that is not null came from it.
    sResource::get()->releaseResource(layout);  // the unit holds its own
    setPlay(true);
    setDraw(true);
    cGUIInstance* null = getInstanceByName("Null");
    // This compares the exact class, so an instance of a class derived from cGUIInstNull is turned
    // down too.
    mpInstNull = null && null->getDTI() == &cGUIInstNull::DTI ? static_cast<cGUIInstNull*>(null) : nullptr;
    mpInstDemo = kxCast<cGUIInstAnimation>(getInstanceByName("i_demo"));
    if (mpInstNull) {
      mpInstNull->setDrawPass(3);
      mpInstNull->setResolutionAdjust(5);
    }
  }

  // 5, 6.
  setSequence(sequence);
  mRow = row;
  mSequence = sequence;
  // Drops a close that has not run yet. Otherwise the next move() would detach the picture just
  // opened.
  mpPending = nullptr;

  // 7.
  mZoom = zoomIn ? ZOOM_START : 1.0f;
  // Applied at once, so that a zooming picture is not drawn at full size before the first move().
  applyZoom();

  // 8. Two event pictures sit between the scene and the front GUIs.
  u32 drawPass = 3;
  if ((row == 49 && sequence == 13) || (row == 50 && (sequence == 13 || sequence == 14))) {
    setPriority(200);
    drawPass = 2;
  } else if (containsNoCase(path, "tutorial_sce1")) {
    // No priority is set in this branch, so the part keeps the one it had.
    drawPass = 2;
  } else if (front) {
    setPriority(255);
    drawPass = 2;
  } else {
    setPriority(1);
  }
  if (mpInstNull) mpInstNull->setDrawPass(drawPass);
}

// Selects a page of the open picture by position. Without a layout, an animation or any sequence,
// nothing is selected and no pending flag is raised.
void uTopViewGUIImpl::setSequence(s32 index) {
  mSequence = index;
  const rGUI* layout = getResource();
  const nGUI::AnimationInfo* a = layout && mpInstDemo ? layout->getAnimation(u32(mpInstDemo->getAnimationId())) : nullptr;
  // A layout without sequences selects none (the last index would be -1).
  if (!a || a->mSequenceNum == 0 || !a->mpSequences) return;
  // With 4 sequences, index 9 gives entry 3 and index -1 gives entry 0.
  const u32 entry = index < 0 ? 0u : std::min<u32>(u32(index), a->mSequenceNum - 1u);
  // The page shown is the index kept, so that the next page after the last
  // is the last again.
  mSequence = s32(entry);
  // Pages are counted by position but the animation is driven by id, so the position is turned
  // into the id stored there. move() compares against this id to clear the pending flag.
  mSelectedId = s32(a->mpSequences[entry].mId);
  mpInstDemo->setSequenceId(mSelectedId);
  mSequencePending = true;
}

// One value drives two effects: the "Null" instance is darkened by it and the animation is scaled
// by it. At the start of a zoom both are at 0.2.
void uTopViewGUIImpl::applyZoom() {
  if (mpInstNull && getTrans()) mpInstNull->setColorScale(KxVector4(mZoom, mZoom, mZoom, 1.0f));
  if (mpInstDemo) {
    mpInstDemo->setScaleX(mZoom);
    mpInstDemo->setScaleY(mZoom);
  }
}

void uTopViewGUIImpl::close() {
  setDraw(false);
  mpPending = &uTopViewGUIImpl::closeStep;
}

void uTopViewGUIImpl::closeStep() {
  detach();
  mSequencePending = false;
  setDraw(false);
  setPlay(false);
  setSystemFlag(HIDE_FLAG, false);
  // A row of -1 is what getState() then reports, and setState() ignores such a state.
  mRow = -1;
  mSequence = -1;
}

void uTopViewGUIImpl::move() {
  if (!getResource()) return;
  if (mZoom < 1.0f) {
    const sMain* m = sMain::get();
    const f32 dt = m ? m->getDeltaTime() : 1.0f;
    // Covers 60 percent of the remaining way per time unit. With a delta of 1 the zoom goes 0.2,
    // 0.68, 0.872, 0.949, 0.980 and then passes 0.99. Capping the delta at 1 keeps a long frame
    // from overshooting.
    mZoom += (1.0f - mZoom) * std::min(1.0f, dt) * 0.6f;
    // The steps shrink as they near 1, so the rest is cut off here; at exactly 1 the block is no
    // longer entered.
    if (mZoom > 0.99f) mZoom = 1.0f;
    applyZoom();
  }
  // A sequence counts as started once the animation plays it.
  if (mSequencePending && (!mpInstDemo || mpInstDemo->getSequenceId() == mSelectedId)) mSequencePending = false;
  if (mpPending) {
    auto routine = mpPending;
    // Cleared before the call, so a step that sets a new pending routine would not have it wiped
    // afterwards.
    mpPending = nullptr;
    (this->*routine)();
  }
  uAppGUI::move();
}

void uTopViewGUIImpl::draw(cDraw* draw) {
  sAppUnit* units = sAppUnit::get();
  if (units && units->isReadyMovieAnime()) return;
  uAppGUI::draw(draw);
}

void uTopViewGUIImpl::kill() {
  // A killed part does not go through closeStep(), so the flag that open() may have raised is
  // lowered here as well.
  setSystemFlag(HIDE_FLAG, false);
  uAppGUI::kill();
}

void uTopViewGUIImpl::setColor(const KxVector4& color) {
  if (getResource() && mpInstNull) mpInstNull->setColorScale(color);
}

void uTopViewGUIImpl::setPositionX(f32 x) {
  if (mpInstDemo) mpInstDemo->setPositionX(x);
}

void uTopViewGUIImpl::setFrame(f32 frame) {
  if (mpInstDemo) mpInstDemo->setFrame(true, frame);
}

void uTopViewGUIImpl::setSpeed(f32 speed) {
  if (mpInstDemo) mpInstDemo->setSpeed(speed);
}

void uTopViewGUIImpl::jumpToSequenceEnd() {
  if (mpInstDemo) mpInstDemo->setFrame(true, f32(mpInstDemo->getSequenceFrameNum()));
}

// ------------------------------------------------------------------ the front

uTopViewGUI::uTopViewGUI() {
  sAppUnit* units = sAppUnit::get();
  if (!units) return;
  for (u32 n = 0; n < PART_NUM; ++n) {
    auto* part = new uTopViewGUIImpl(s32(n));
    const u64 groups = sAppUnit::MASK_PAUSE_GUI_EXCEPT_MOVIE;
    // A part the unit system turns down is still ours to delete. Its slot stays null, and calls
    // for that part then find nothing through getPart().
    if (units->addUnit(sAppUnit::LINE_GUI_00, part, groups))
      mPart[n] = part;
    else
      delete part;
  }
}

void uTopViewGUI::kill() {
  for (auto& part : mPart) {
    if (uTopViewGUIImpl* p = part.get()) p->kill();
    part = nullptr;
  }
  uAppGUI::kill();
}

uTopViewGUIImpl* uTopViewGUI::getPart(s32 part) const {
  return part >= 0 && u32(part) < PART_NUM ? mPart[part].get() : nullptr;
}

void uTopViewGUI::open(s32 row, s32 sequence, s32 part, bool zoomIn, bool front) {
  if (uTopViewGUIImpl* p = getPart(part)) p->open(row, sequence, zoomIn, front);
}

void uTopViewGUI::close(s32 part) {
  if (uTopViewGUIImpl* p = getPart(part)) p->close();
  // This runs for whatever part number was given, also when getPart() finds no such part.
  if (sAppFade* fade = sAppFade::get())
    if (uBgFader* ev = fade->mpEvFader.get()) ev->request(ev->mValue, KxVector4(1, 1, 1, 1), 0);
}

u64 uTopViewGUI::getState() const {
  const uTopViewGUIImpl* p = getPart(0);
  const s32 row = p ? p->getRow() : -1, sequence = p ? p->getSequenceIndex() : -1;
  // Row 5 with sequence 2 gives 0x0000000200000005. The casts to u32 come before the widening, so
  // that a row of -1 does not spread its sign bits over the sequence half.
  return u64(u32(row)) | u64(u32(sequence)) << 32;
}

void uTopViewGUI::setState(u64 state) {
  const s32 row = s32(u32(state)), sequence = s32(u32(state >> 32));
  uTopViewGUIImpl* p = getPart(0);
  // A negative row leaves the picture now shown as it is; it does not close it.
  if (row < 0 || !p) return;
  p->open(row, sequence, false, false);
  if (p->isOpen()) p->jumpToSequenceEnd();
}

void uTopViewGUI::setColor(const KxVector4& color, s32 part) {
  if (uTopViewGUIImpl* p = getPart(part)) p->setColor(color);
}

void uTopViewGUI::setPositionX(s32 part, f32 x) {
  if (uTopViewGUIImpl* p = getPart(part)) p->setPositionX(x);
}

s32 uTopViewGUI::getSequenceIndex(s32 part) const {
  const uTopViewGUIImpl* p = getPart(part);
  return p ? p->getSequenceIndex() : -1;
}

void uTopViewGUI::setSequence(s32 sequence, s32 part) {
  if (uTopViewGUIImpl* p = getPart(part)) p->setSequence(sequence);
}

bool uTopViewGUI::isSequencePending(s32 part) const {
  const uTopViewGUIImpl* p = getPart(part);
  return p && p->isSequencePending();
}

void uTopViewGUI::setFrame(s32 part, f32 frame) {
  if (uTopViewGUIImpl* p = getPart(part)) p->setFrame(frame);
}

void uTopViewGUI::setSpeed(s32 part, f32 speed) {
  if (uTopViewGUIImpl* p = getPart(part)) p->setSpeed(speed);
}

// Block: display part 0's row and sequence as one 64-bit value, the row in the low half.
void uTopViewGUI::saveState(cSaveBlock& out) const { out.putU64(0, getState()); }

bool uTopViewGUI::checkState(const cSaveBlockView& in) {
  if (in.room() < SAVE_SIZE) return false;
  const s32 row = s32(u32(in.getU64(0)));
  // Saved while part 0 had no row. The block is valid, and setState() then does nothing with it.
  if (row < 0) return true;
  cAppParamHolder<APP_PARAM_DEMO> table;
  table.load();
  // The sequence half is not checked, as setSequence() clamps it to the pages the layout has.
  return u32(row) < table.rowCount();
}

bool uTopViewGUI::loadState(const cSaveBlockView& in) {
  if (!checkState(in)) return false;
  setState(in.getU64(0));
  return true;
}
