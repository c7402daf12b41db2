/*
 * Shows a court item's picture through a four-state machine. open() loads the layout, puts the
 * picture in its texture slot and either starts the appear animation or goes straight to shown.
 * move() watches for the animation's end, going from appearing to shown, or from disappearing to
 * drop(), which gives up the layout. The instance pointers come from the loaded layout and are
 * valid only while it is.
 */
#include "game/script/uThumbnailGUI.h"

#include "engine/core/sResource.h"
#include "engine/gui/cGUIObjPolygon.h"
#include "engine/gui/rGUI.h"
#include "engine/render/rTexture.h"
#include "game/court/cCourtItemTable.h"
#include "game/framework/sAppFilter.h"
#include "game/framework/sAppSound.h"
#include "game/framework/sAppUnit.h"

KX_DEFINE_DTI(uThumbnailGUI, uAppGUI, 0);

namespace {

// Indexed by variant; sequence() picks the entry.
constexpr u32 APPEAR[2] = {1000010, 1000007}, SHOWN[2] = {1000009, 1000006}, DISAPPEAR[2] = {1000011, 1000008};

}  // namespace

uThumbnailGUI::uThumbnailGUI() = default;

void uThumbnailGUI::drop() {
  setMove(false);
  setDraw(false);
  // The pointers are cleared before the layout they came from is let go.
  mpInstRoot = nullptr;
  mpInstPicture = nullptr;
  setResource(nullptr);
  mState = STATE_HIDDEN;
}

void uThumbnailGUI::playPicture(u32 id) {
  if (mpInstPicture) mpInstPicture->setSequenceId(s32(id));
}

// Accompanies each sequence change, so the picture object keeps using the slot that open() filled.
void uThumbnailGUI::setPictureTexture() {
  if (cGUIObjTexture* t = getObject<cGUIObjTexture>(mpInstPicture, PICTURE_OBJECT)) t->setTextureId(PICTURE_SLOT);
}

void uThumbnailGUI::applyFilter() {
  const sAppFilter* filters = sAppFilter::get();
  const uAppColorCorrectFilter* first = filters ? filters->getColorCorrectFilter(0) : nullptr;
  if (!first) return;
  const u32 kind = first->getPreset();
  // Presets 1 and 2 draw the root in pass 3, others in pass 2. With no filter, the pass and
  // priority stay as they were.
  if (mpInstRoot) mpInstRoot->setDrawPass(kind == 1 || kind == 2 ? 3 : 2);
  setPriority(3);
}

void uThumbnailGUI::open(s32 kind, s32 id, s32 variant, bool immediate) {
  // The id comes from scripts and saves.
  char picture[256];
  // Fails before any member changes, so a bad id leaves the current picture alone.
  if (!nCourtItem::getSmallPicturePath(kind, id, picture, sizeof picture)) return;
  mKind = kind;
  // Any nonzero variant is stored as 1.
  mVariant = variant == 0 ? 0 : 1;
  mId = id;
  loadGUI(LAYOUT_PATH, true);
  if (sResource* manager = sResource::get()) {
    cResource* got = manager->requestResource(&rTexture::DTI, picture, sResource::REQUEST_NOW);
    if (rTexture* texture = kxCast<rTexture>(got)) changeTexture(getResource(), PICTURE_SLOT, texture);
    // Gives back the request's own reference, even when the resource was not a texture.
    if (got) manager->releaseResource(got);
  }
  mpInstRoot = kxCast<cGUIInstNull>(getInstance(u32(ROOT_INSTANCE)));
  mpInstPicture = kxCast<cGUIInstAnimation>(getInstance(u32(PICTURE_INSTANCE)));
  if (mpInstRoot) mpInstRoot->setDrawPass(2);
  if (immediate) {
    playPicture(sequence(SHOWN[0], SHOWN[1]));
    mState = STATE_SHOWN;
  } else {
    playPicture(sequence(APPEAR[0], APPEAR[1]));
    mState = STATE_APPEARING;
    if (sAppSound* sound = sAppSound::get()) sound->playSe(0, 8);
  }
  applyFilter();
  setPictureTexture();
  setMove(true);
  setDraw(true);
}

void uThumbnailGUI::close(bool immediate) {
  // Hidden or already disappearing: a repeated close does not restart the animation, and an
  // immediate one does not cut it short.
  if (mState != STATE_APPEARING && mState != STATE_SHOWN) return;
  if (immediate) {
    drop();
    return;
  }
  playPicture(sequence(DISAPPEAR[0], DISAPPEAR[1]));
  setPictureTexture();
  applyFilter();
  mState = STATE_DISAPPEARING;
}

void uThumbnailGUI::move() {
  uAppGUI::move();
  // A missing picture instance counts as ended, so neither animated state can get stuck.
  const bool ended = !mpInstPicture || mpInstPicture->isAnimationEnd();
  if (mState == STATE_DISAPPEARING && ended) {
    drop();
  } else if (mState == STATE_APPEARING && ended) {
    playPicture(sequence(SHOWN[0], SHOWN[1]));
    setPictureTexture();
    mState = STATE_SHOWN;
  }
}

void uThumbnailGUI::draw(cDraw* draw) {
  sAppUnit* units = sAppUnit::get();
  // Only the drawing is held back; move() goes on changing states.
  if (units && units->isReadyMovieAnime()) return;
  uAppGUI::draw(draw);
}

void uThumbnailGUI::kill() {
  mpInstRoot = nullptr;
  mpInstPicture = nullptr;
  uAppGUI::kill();
}

// Block: state, item kind, variant, item id, draw mode (s32 each).
void uThumbnailGUI::saveState(cSaveBlock& out) const {
  out.putS32(0, mState);
  out.putS32(4, mKind);
  out.putS32(8, mVariant);
  out.putS32(12, mId);
  // The root's real pass is saved only while the unit is active and drawn; otherwise 3 is written.
  const bool drawing = getBeFlag() == cUnit::STATE_ACTIVE && getTrans() && mpInstRoot;
  out.putS32(16, drawing ? s32(mpInstRoot->getDrawPass()) : 3);
}

bool uThumbnailGUI::checkState(const cSaveBlockView& in) {
  if (in.room() < SAVE_SIZE) return false;
  const s32 state = in.getS32(0);
  if (state < STATE_HIDDEN || state > STATE_SHOWN) return false;
  // The item is checked only for the states in which loadState() reads it.
  if (state != STATE_APPEARING && state != STATE_SHOWN) return true;
  return nCourtItem::isItem(in.getS32(4), in.getS32(12));
}

bool uThumbnailGUI::loadState(const cSaveBlockView& in) {
  if (!checkState(in)) return false;
  const s32 state = in.getS32(0);
  if (state == STATE_APPEARING || state == STATE_SHOWN) {
    // A saved appearing picture returns fully shown and without its sound; a saved disappearing
    // one ends up hidden.
    open(in.getS32(4), in.getS32(12), in.getS32(8), true);
    // Comes after open(), which sets the pass itself.
    if (mpInstRoot) mpInstRoot->setDrawPass(u32(in.getS32(16)));
  } else if (getResource() || mState != STATE_HIDDEN) {
    drop();
  }
  return true;
}
