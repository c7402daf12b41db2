/*
 * Steps the event-cut browser through the states in mRno, one case per update: a scrolled strip of
 * icons, a press, a cut shown full screen, and slides from one cut to the next. mCutOffset is the
 * cut's sideways position; drags and slides change it and applyOffset passes it on to the GUI
 * units that show a cut. start fetches the units before update can use them, and each step tests
 * its references for null. The static helpers keep no state of their own, so the movie screen runs
 * the same strip with its own references and scrolling flag.
 */
#include "game/menu/aScrnExEventcutIOS.h"

#include <algorithm>
#include <cmath>

#include "engine/framework/sAppGesture.h"
#include "engine/framework/sAppTouch.h"
#include "engine/framework/sMain.h"
#include "engine/render/nDrawScene.h"
#include "engine/render/sRender.h"
#include "game/framework/sAppArea.h"
#include "game/framework/sAppCamera.h"
#include "game/framework/sAppFade.h"
#include "game/framework/sAppResource.h"
#include "game/framework/sAppSound.h"
#include "game/framework/sAppUnit.h"
#include "game/framework/uBackBtnGUI.h"
#include "game/framework/uTopViewGUI.h"
#include "game/menu/aScrnExtraIOS.h"
#include "game/menu/uIOSExtraEvtcutGUI.h"
#include "game/menu/uIOSExtraGalleryGUI.h"
#include "game/menu/uIOSExtraWallpaperGUI.h"
#include "game/script/uEventcutGUI.h"

KX_DEFINE_DTI(aScrnExEventcutIOS, aAppArea, 0);

namespace {

using E = aScrnExEventcutIOS;
constexpr s32 CHANGE_PARAM = 3;
constexpr u32 FIT_SCALE_MODE = 5;  // the smaller of the two ratios, on both axes
// RELAX is the share of the offset a released cut loses per frame; SLIDE_EASE is the share of the
// remaining distance a slide covers per frame.
constexpr f32 RELAX = 0.8f, SLIDE_EASE = 0.3f;

// Falls back to a static, default-built buffer when there is no current one, so callers can read
// its fields without a null test.
const cTouchBuffer& touch() {
  static const cTouchBuffer none;
  const cTouchBuffer* t = sAppTouch::getCurrentBuffer();
  return t ? *t : none;
}

// Without sMain a step counts as one whole frame, so the easing and the spring still move.
f32 frameDelta() {
  const sMain* main = sMain::get();
  return main ? main->getDeltaTime() : 1.0f;
}

void playSe(s32 no) {
  if (sAppSound* sound = sAppSound::get()) sound->playSe(0, no);
}

void clearMoveBuffer() {
  if (sAppGesture* gesture = sAppGesture::get())
    if (cTouchBuffer* g = gesture->getTouchBuffer()) g->clearMoveBuffer();
}

bool isFlick(const cTouchBuffer& t) { return t.mUp || t.mDown || t.mLeft || t.mRight; }

// Half the main scene's height; 0 before the view has a size.
f32 halfSceneHeight() {
  const sRender* render = sRender::get();
  const nDraw::Scene* scene = render ? render->getPrimaryScene() : nullptr;
  return scene ? f32(scene->getHeight()) / 2.0f : 0.0f;
}

}  // namespace

// A null button counts as neither idle nor decided. Code that has passed an isBackIdle test can
// therefore use the button without testing the pointer again, as stepBrowse and stepView do.
bool E::isBackIdle(const uBackBtnGUI* back) { return back && back->mRno == uBackBtnGUI::STEP_WAIT; }
bool E::isBackDecided(const uBackBtnGUI* back) { return back && (back->mBtnFlags & uBackBtnGUI::BTN_DECIDED); }
// Changes the disabled bit alone; BTN_DECIDED lives in the same word and must survive a lock or
// unlock.
void E::lockBack(uBackBtnGUI* back, bool on) {
  if (!back) return;
  if (on)
    back->mBtnFlags |= uBackBtnGUI::BTN_DISABLED;
  else
    back->mBtnFlags &= ~u32(uBackBtnGUI::BTN_DISABLED);
}

void E::addExtrasArchive() {
  if (sAppResource* resource = sAppResource::get(); resource && (resource->getFlag() & sAppResource::FLAG_ARCHIVE))
    resource->addArchive(sAppResource::LIST_MODE, ARCHIVE_PATH, false);
}

// The gallery and wallpaper are created on each entry and deleted again by the calling screen's
// end. The back button is shared between the extras screens, so one that already exists is reused.
// Without sAppUnit the three references stay as they were.
void E::createGalleryUnits(cUnitRef<uIOSExtraGalleryGUI>& gallery, cUnitRef<uBackBtnGUI>& back,
                           cUnitRef<uIOSExtraWallpaperGUI>& wallpaper) {
  sAppUnit* units = sAppUnit::get();
  if (!units) return;
  units->createIOSExtraGalleryGUI();
  gallery = units->getIOSExtraGalleryGUI();
  if (!units->isExistBackBtnGUI()) units->createBackBtnGUI();
  back = units->getBackBtnGUI();
  units->createIOSExtraWallpaperGUI();
  wallpaper = units->getIOSExtraWallpaperGUI();
}

// The archive is requested here, once the base area is ready, so the request comes before start
// creates the units.
bool E::isReady() {
  if (!aAppArea::isReady()) return false;
  addExtrasArchive();
  return true;
}

void E::start() {
  aAppArea::start();
  createGalleryUnits(mpGallery, mpBack, mpWallpaper);
  if (sAppUnit* units = sAppUnit::get()) {
    if (!units->isExistEventcutGUI()) units->createEventcutGUI();
    mpEventcut = units->getEventcutGUI();
    units->createIOSExtraEvtcutGUI();
    mpViewer = units->getIOSExtraEvtcutGUI();
    if (!units->isExistTopViewGUI()) units->createTopViewGUI();
    mpTopView = units->getTopViewGUI();
  }
  if (sAppCamera* camera = sAppCamera::get()) camera->resetCamera();
  if (sAppSound* sound = sAppSound::get()) sound->playStream(0, BGM_NO);
  // A fade of zero length hides the screen while the strip is built; STATE_BUILT fades it in
  // again.
  if (sAppFade* fade = sAppFade::get()) fade->fadeOutMaster(0.0f);
  mRno = STATE_START;
}

// The back button is left alive on purpose of sharing: the extras index takes over an existing one
// in its own start.
void E::end() {
  if (sAppUnit* units = sAppUnit::get()) {
    units->deleteTopViewGUI();
    units->deleteIOSExtraGalleryGUI();
    units->deleteIOSExtraWallpaperGUI();
    units->deleteEventcutGUI();
    units->deleteIOSExtraEvtcutGUI();
  }
  aAppArea::end();
}

// Divides SLIDE_DISTANCE wherever a slide's ends are worked out. Without a viewer the answer is 1,
// so that division stays defined.
f32 E::fitScale() const {
  const uIOSExtraEvtcutGUI* viewer = mpViewer.get();
  return viewer ? viewer->getFitScale() : 1.0f;
}

void E::setGalleryShown(bool on) {
  if (uIOSExtraGalleryGUI* gallery = mpGallery.get()) gallery->setShown(on);
  if (uIOSExtraWallpaperGUI* wallpaper = mpWallpaper.get()) wallpaper->setShown(on);
}

// Moves both the event-cut layer and the top view, whichever of them shows the cut, so callers
// need not know if it is still or animated. The top view rests at TOP_VIEW_X: an offset of 0 puts
// it at 533, an offset of -100 at 433.
void E::applyOffset(f32 offset) {
  if (uEventcutGUI* eventcut = mpEventcut.get()) {
    // The cut rate divides by the picture layer's fit scale; one of no
    // size counts as 1, so that the cut never jumps off to infinity.
    const uEventcutGUIImpl* layer = eventcut->getLayerUnit(CUT_LAYER);
    const f32 s = layer ? layer->getResolutionAdjustScale(FIT_SCALE_MODE).x : 0.0f;
    eventcut->mCutLength = s > 0.0f ? s : 1.0f;
    eventcut->setCutRate(CUT_LAYER, offset);
  }
  if (uTopViewGUI* top = mpTopView.get()) top->setPositionX(0, offset + TOP_VIEW_X);
}

void E::update() {
  aAppArea::update();
  uIOSExtraGalleryGUI* gallery = mpGallery.get();
  uBackBtnGUI* back = mpBack.get();
  // The usual path is START, BUILT, BROWSE, PRESS, VIEW. Paging runs from VIEW through SLIDE_NEXT
  // or SLIDE_PREVIOUS and SLIDE_IN back to VIEW; closing a cut goes through CLOSED to BROWSE.
  // LEAVE ends in CHANGING, which falls to the default case and does nothing more.
  switch (mRno) {
    case STATE_START:
      if (!gallery || !gallery->isReady()) return;
      if (uIOSExtraEvtcutGUI* viewer = mpViewer.get()) {
        viewer->setSubVisible(false);
        viewer->setVisible(false);
        viewer->setPageVisible(false);
      }
      mCutOffset = 0.0f;
      applyOffset(0.0f);
      if (back) back->setPriority(BACK_PRIORITY);
      // Building starts only after the gallery reports ready, and the next state polls isBuilt,
      // since the icons may take several frames.
      gallery->buildEventcuts();
      mRno = STATE_BUILT;
      return;
    case STATE_BUILT:
      if (!gallery || !gallery->isBuilt()) return;
      if (sAppGesture* gesture = sAppGesture::get())
        if (cTouchBuffer* g = gesture->getTouchBuffer()) g->mDecaySpeed = 2.0f;
      if (sAppFade* fade = sAppFade::get()) fade->fadeInAll(FADE_FRAMES);
      if (back) back->open(true);
      mRno = STATE_BROWSE;
      return;
    case STATE_BROWSE:
      stepBrowse();
      return;
    case STATE_PRESS:
      stepPress();
      return;
    case STATE_VIEW:
      stepView();
      return;
    case STATE_SLIDE_NEXT:
    case STATE_SLIDE_PREVIOUS: {
      // The cuts are swapped only when the old one has reached its target at the side; until then
      // mRno still tells the direction.
      if (!updateSlide()) return;
      const bool next = mRno == STATE_SLIDE_NEXT;
      if (next)
        showNextCut();
      else
        showPreviousCut();
      if (uIOSExtraEvtcutGUI* viewer = mpViewer.get()) {
        if (next)
          viewer->releaseNext();
        else
          viewer->releasePrevious();
      }
      // The new cut comes in from the other side.
      mCutOffset = (next ? SLIDE_DISTANCE : -SLIDE_DISTANCE) / fitScale();
      applyOffset(mCutOffset);
      // The entering cut heads for the centre. With a fit scale of 1, paging forward takes the old
      // cut to -1500, then starts the new one at +1500 and eases it to 0.
      mSlideTarget = 0;
      mRno = STATE_SLIDE_IN;
      return;
    }
    case STATE_SLIDE_IN:
      if (!updateSlide()) return;
      // A finger still held from before the slide must lift before it can drag the new cut;
      // updateDrag arms the drag again when mOld is clear.
      mDragArmed = false;
      mRno = STATE_VIEW;
      return;
    case STATE_CLOSED:
      // The button finishes its own animation before it is opened again. It is still locked from
      // stepView, and stepBrowse releases the lock once the button is idle.
      if (back && back->mpInstBtn && !back->mpInstBtn->isAnimationEnd()) return;
      if (back) back->open(false);
      mRno = STATE_BROWSE;
      return;
    case STATE_LEAVE: {
      const sAppFade* fade = sAppFade::get();
      const sAppSound* sound = sAppSound::get();
      // The area change waits for both the picture fade and the music fade. A missing singleton
      // counts as finished, so it cannot hold the screen here.
      if ((fade && fade->isBusy()) || (sound && sound->isStreamFading(0, BGM_NO))) return;
      if (sAppArea* area = sAppArea::get()) area->requestChangeArea(&aScrnExtraIOS::DTI, CHANGE_PARAM, FADE_FRAMES, -1.0f);
      mRno = STATE_CHANGING;
      return;
    }
    default:
      return;
  }
}

// Handles the back button first, then a press on an icon, then scrolling, and leaves at the first
// that applies, so one touch does not trigger two of them.
void E::stepBrowse() {
  uIOSExtraGalleryGUI* gallery = mpGallery.get();
  uBackBtnGUI* back = mpBack.get();
  if (!gallery) return;
  const cTouchBuffer& t = touch();
  gallery->setIconTouch(true);
  if (!isBackIdle(back) && isBackDecided(back)) {
    if (sAppSound* sound = sAppSound::get()) sound->stopStreamFade(0, BGM_NO, BGM_FADE_MS);
    back->close();
    if (sAppFade* fade = sAppFade::get()) fade->fadeOutMaster(FADE_FRAMES);
    mRno = STATE_LEAVE;
    return;
  }
  // While the strip is still moving, a touch can only stop or drag it; no icon is picked until
  // updateScroll clears mScrolling.
  if (!mScrolling) {
    const u32 hit = gallery->hitIcon();
    mPressedIcon = hit == uIOSExtraGalleryGUI::NO_ICON ? -1 : s32(hit);
    if (mPressedIcon >= 0 && t.mOn) {
      lockBack(back, true);
      gallery->setIconLook(mPressedIcon, uIOSExtraGalleryGUI::SEQ_PRESS);
      mPress = t.mCurrent;
      mRno = STATE_PRESS;
      return;
    }
  }
  // While the button is missing or animating, the strip does not scroll and the lock is left
  // alone.
  if (!isBackIdle(back)) return;
  const bool hold = updateScroll(gallery, mScrolling);
  // A finger that came down off the button locks it, as does a strip that is moving or stretched,
  // so sliding onto the button does not press it.
  lockBack(back, hold || (t.mOn && !back->isTouch()));
}

// Decides whether a touch on an icon is a tap or the start of a scroll. A tap opens the cut;
// movement drops the icon, and the state returns to BROWSE when the touch is over.
void E::stepPress() {
  uIOSExtraGalleryGUI* gallery = mpGallery.get();
  if (!gallery) return;
  const cTouchBuffer& t = touch();
  if (!t.mOn && mPressedIcon >= 0) {
    // A flick counts as scrolling even when the finger hardly moved: the flag blocks the tap
    // branch, and stepBrowse then lets the strip run on.
    if (isFlick(t)) {
      mScrolling = true;
    } else if ((t.mTap || t.mRelease) && !mScrolling) {
      playSe(SE_DECIDE);
      openCut(mPressedIcon);
      lockBack(mpBack.get(), true);
      gallery->setIconLook(mPressedIcon, uIOSExtraGalleryGUI::SEQ_DECIDE);
      // The touch that opened the cut must not drag it as well.
      mDragArmed = false;
      mRno = STATE_VIEW;
      return;
    }
  }
  // More than one unit of travel on either axis turns the press into a scroll: from x 100, a
  // finger at 101.5 is enough. The icon's look is reset before mPressedIcon becomes -1, because
  // the index is lost after that, and with -1 the release opens nothing.
  if (std::fabs(t.mCurrent.x - mPress.x) > PRESS_SLOP || std::fabs(t.mCurrent.y - mPress.y) > PRESS_SLOP) {
    gallery->setIconLook(mPressedIcon, uIOSExtraGalleryGUI::SEQ_NORMAL);
    updateScroll(gallery, mScrolling);
    gallery->setIconTouch(false);
    mPressedIcon = -1;
  }
  if (!t.mOld) {
    gallery->setIconTouch(true);
    gallery->setIconLook(mPressedIcon, uIOSExtraGalleryGUI::SEQ_NORMAL);
    mRno = STATE_BROWSE;
  }
}

void E::slideTo(bool next) {
  // The next cut pushes the current one to the left, hence the negative target. The cast drops the
  // fraction: at a fit scale of 1.6 the distance 937.5 becomes 937.
  mSlideTarget = s32((next ? -SLIDE_DISTANCE : SLIDE_DISTANCE) / fitScale());
  playSe(SE_CURSOR);
  mRno = next ? STATE_SLIDE_NEXT : STATE_SLIDE_PREVIOUS;
}

// While a cut is shown, the back button comes first, then the arrows, then the drag.
void E::stepView() {
  uBackBtnGUI* back = mpBack.get();
  uIOSExtraEvtcutGUI* viewer = mpViewer.get();
  const cTouchBuffer& t = touch();
  if (!isBackIdle(back)) {
    mDragArmed = false;
    if (isBackDecided(back)) {
      lockBack(back, true);
      closeCut();
      mRno = STATE_CLOSED;
    }
    return;
  }
  // A drag in progress skips the arrows, so a finger that passes over one does not press it.
  if (!mDragging && viewer) {
    for (const bool next : {false, true}) {
      if (!(next ? viewer->isTouchNext() : viewer->isTouchPrevious())) continue;
      // A finger held on an arrow goes no further, so it cannot start a drag; the page turns on
      // the tap.
      if (t.mOn) return;
      if (t.mTap) {
        if (next)
          viewer->pressNext();
        else
          viewer->pressPrevious();
        slideTo(next);
        lockBack(back, true);
        return;
      }
      break;
    }
  }
  updateDrag();
  // The lock follows the drag, except while the button itself is touched, so that its own press is
  // not cut off.
  if (!back->isTouch()) lockBack(back, mDragging);
}

// The scroll value runs from 0 at one end down to -limit at the other, with RUBBER_BAND to spare
// beyond each. With a limit of 400 the finger can pull it from -500 to 100; released at -450
// without momentum, it returns by 10 per frame to -400. A limit of 0 leaves the strip where it is.
bool E::updateScroll(uIOSExtraGalleryGUI* gallery, bool& scrolling) {
  if (!gallery) return false;
  const cTouchBuffer& t = touch();
  f32 p = gallery->getScroll();
  const f32 limit = gallery->getScrollLimit();
  scrolling = true;
  // The finger's own movement counts while it is down; afterwards the average movement carries the
  // strip on.
  const f32 move = t.mOn ? t.mFrameMove.x : t.mAverageMove.x;
  if (limit > 0.0f) {
    p += move;
    if (p < -RUBBER_BAND - limit) {
      // The stored movement is dropped at the end of the band, so leftover momentum does not keep
      // pushing against it.
      clearMoveBuffer();
      p = -RUBBER_BAND - limit;
    } else if (p > RUBBER_BAND) {
      clearMoveBuffer();
      p = RUBBER_BAND;
    }
    if (!t.mOn) {
      const f32 step = SPRING_SPEED * frameDelta();
      if (p < -limit) {
        // Clamping to the edge stops the spring from overshooting: from -403 with a step of 10 it
        // lands on -400, not -393. Returning here leaves scrolling set, so no icon can be pressed
        // during the spring back.
        gallery->setScroll(std::min(p + step, -limit));
        return true;
      }
      if (p > 0.0f) {
        gallery->setScroll(std::max(p - step, 0.0f));
        return true;
      }
    }
  }
  gallery->setScroll(p);
  if (limit > 0.0f && t.mOn && (p < -limit || p > 0.0f)) return true;
  // Above one unit of movement the strip still counts as moving; only below that, and not held
  // beyond an end, is the scrolling flag cleared.
  if (std::fabs(move) > 1.0f) return limit > 0.0f;
  scrolling = false;
  return false;
}

// Answers true when it started a slide. A held finger moves the cut, a flick turns the page, and
// otherwise the cut relaxes towards the centre.
bool E::updateDrag() {
  const cTouchBuffer& t = touch();
  // Arms the drag for a new touch. The slides and stepView's back handling clear the flag, so an
  // old touch cannot carry over.
  if (!t.mOld) {
    mDragArmed = true;
    mDragging = false;
  }
  if (t.mOn && mDragArmed) {
    if (!mDragging) {
      mDragging = true;
      mDragStart = t.mCurrent.x;
    }
    mCutOffset = t.mCurrent.x - mDragStart;
    // Before the view has a size nothing counts as half a screen: a drag
    // then only moves the cut, and the arrows and flicks still page.
    const f32 h = halfSceneHeight();
    // The limit for this sideways drag is half the scene's height. With a height of 640, an offset
    // above 320 goes to the previous cut and one below -320 to the next.
    if (h > 0.0f && mCutOffset > h) {
      slideTo(false);
      return true;
    }
    if (h > 0.0f && mCutOffset < -h) {
      slideTo(true);
      return true;
    }
    applyOffset(mCutOffset);
    return false;
  }
  if (t.mLeft) {
    slideTo(true);
    return true;
  }
  if (t.mRight) {
    slideTo(false);
    return true;
  }
  // Scaling alone would only approach zero, so the last unit is snapped. At a frame delta of 1 an
  // offset of 100 becomes 20, 4, 0.8 and then 0.
  if (mCutOffset > -1.0f && mCutOffset < 1.0f) {
    mCutOffset = 0.0f;
  } else {
    // A long frame takes the cut home, never past it.
    mCutOffset *= std::max(0.0f, 1.0f - RELAX * frameDelta());
  }
  applyOffset(mCutOffset);
  return false;
}

// Moves the cut towards mSlideTarget and answers true on arrival, within one unit. The frame delta
// is capped at 1, so a step covers at most 30% of the way and cannot overshoot: from 0 to -1500
// the first steps reach -450 and -765.
bool E::updateSlide() {
  const f32 target = f32(mSlideTarget);
  bool arrived = false;
  if (std::fabs(mCutOffset - target) < 1.0f) {
    mCutOffset = target;
    mSlideTarget = 0;
    arrived = true;
  } else {
    mCutOffset += (mCutOffset - target) * std::min(frameDelta(), 1.0f) * -SLIDE_EASE;
  }
  applyOffset(mCutOffset);
  return arrived;
}

// Shows icon i and remembers it in mCurrentIcon, from which paging counts. It closes nothing
// itself, so paging calls closeShown first.
void E::openCut(s32 i) {
  const uIOSExtraGalleryGUI* gallery = mpGallery.get();
  if (!gallery || i < 0) return;
  mCurrentIcon = i;
  const uIOSExtraGalleryGUI::cGalleryIcon& icon = gallery->getIcon(u32(i));
  if (icon.animated) {
    if (uTopViewGUI* top = mpTopView.get()) top->open(DEMO_ROW, 0, 0, false, false);
  } else if (uEventcutGUI* eventcut = mpEventcut.get()) {
    eventcut->openCut(icon.itemId, CUT_LAYER, false, false);
  }
  if (uIOSExtraEvtcutGUI* viewer = mpViewer.get()) {
    // An icon that stands alone has no pages to count, so the counter is hidden.
    if (icon.groupSize < 2) {
      viewer->setPageVisible(false);
    } else {
      viewer->setPageVisible(true);
      viewer->setPage(icon.groupPage, icon.groupSize);
    }
    viewer->setVisible(true);
  }
  setGalleryShown(false);
}

// Nothing records which kind of cut is open, so both the still layer and the top view are closed.
void E::closeShown() {
  if (uEventcutGUI* eventcut = mpEventcut.get()) eventcut->closeCut(CUT_LAYER);
  if (uTopViewGUI* top = mpTopView.get()) top->close(0);
}

void E::closeCut() {
  closeShown();
  setGalleryShown(true);
  if (uIOSExtraEvtcutGUI* viewer = mpViewer.get()) {
    viewer->setVisible(false);
    viewer->setPageVisible(false);
  }
}

// Paging runs over the whole strip, not just the icon's group, and wraps: with 12 icons, 0 goes
// back to 11.
void E::showPreviousCut() {
  const uIOSExtraGalleryGUI* gallery = mpGallery.get();
  closeShown();
  const s32 count = gallery ? s32(gallery->getIconCount()) : 0;
  if (count <= 0) return;
  openCut(mCurrentIcon <= 0 ? count - 1 : mCurrentIcon - 1);
}

void E::showNextCut() {
  const uIOSExtraGalleryGUI* gallery = mpGallery.get();
  closeShown();
  const s32 count = gallery ? s32(gallery->getIconCount()) : 0;
  if (count <= 0) return;
  // The last icon wraps to the first: with 12 icons, 11 is followed by 0.
  openCut(mCurrentIcon + 1 >= count ? 0 : mCurrentIcon + 1);
}
