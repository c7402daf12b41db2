/*
 * Lets the player pick a movie from a scrolled strip and plays it, with update stepping through
 * the states in mRno. Unit creation, scrolling and the back button's lock come from the static
 * helpers of aScrnExEventcutIOS, which work on this screen's own references and mScrolling.
 * mPressedIcon carries the choice from stepPress across the fade to the point where the movie
 * starts. A fade is started in one state and waited for in the next, so the strip and the movie
 * change places out of sight.
 */
#include "game/menu/aScrnExMoviecutIOS.h"

#include <cmath>

#include "engine/framework/sAppGesture.h"
#include "engine/framework/sAppTouch.h"
#include "game/framework/sAppArea.h"
#include "game/framework/sAppCamera.h"
#include "game/framework/sAppFade.h"
#include "game/framework/sAppSound.h"
#include "game/framework/sAppUnit.h"
#include "game/framework/uBackBtnGUI.h"
#include "game/menu/aScrnExEventcutIOS.h"
#include "game/menu/aScrnExtraIOS.h"
#include "game/menu/uIOSExtraGalleryGUI.h"
#include "game/menu/uIOSExtraWallpaperGUI.h"
#include "game/movie/uMovieAnime.h"

KX_DEFINE_DTI(aScrnExMoviecutIOS, aAppArea, 0);

namespace {

using M = aScrnExMoviecutIOS;
using E = aScrnExEventcutIOS;
constexpr s32 CHANGE_PARAM = 3;

const cTouchBuffer& touch() {
  static const cTouchBuffer none;
  const cTouchBuffer* t = sAppTouch::getCurrentBuffer();
  return t ? *t : none;
}

// Without sAppFade nothing counts as busy, so the waiting states move on instead of stalling.
bool isFadeBusy() {
  const sAppFade* fade = sAppFade::get();
  return fade && fade->isBusy();
}

void fadeOut() {
  if (sAppFade* fade = sAppFade::get()) fade->fadeOutMaster(M::FADE_FRAMES);
}

}  // namespace

bool M::isReady() {
  if (!aAppArea::isReady()) return false;
  E::addExtrasArchive();
  return true;
}

void M::start() {
  aAppArea::start();
  E::createGalleryUnits(mpGallery, mpBack, mpWallpaper);
  if (sAppUnit* units = sAppUnit::get()) {
    // The screen's own movie, without a fader: the screen fades itself.
    uMovieAnime* movie = new uMovieAnime(false);
    if (units->addUnit(movie, sAppUnit::LINE_GUI, 0)) {
      mpMovie = movie;
    } else {
      // Outside every line nobody would delete it; the screen then plays
      // nothing and a tapped icon comes straight back.
      nativeDebugPrintf(KX_DEBUG_ERROR, "aScrnExMoviecutIOS: the movie unit cannot be added\n");
      movie->kill();
      delete movie;
    }
  }
  if (sAppCamera* camera = sAppCamera::get()) camera->resetCamera();
  // Hides the screen at once; STATE_BUILT fades in when the icons are built.
  if (sAppFade* fade = sAppFade::get()) fade->fadeOutMaster(0.0f);
  mRno = STATE_START;
}

void M::end() {
  if (sAppUnit* units = sAppUnit::get()) {
    units->deleteIOSExtraGalleryGUI();
    units->deleteIOSExtraWallpaperGUI();
  }
  // The movie unit was created by this screen itself, so it is killed here and the reference
  // dropped. The back button stays for the extras index, which reuses an existing one.
  if (uMovieAnime* movie = mpMovie.get()) movie->kill();
  mpMovie = nullptr;
  aAppArea::end();
}

void M::update() {
  aAppArea::update();
  uIOSExtraGalleryGUI* gallery = mpGallery.get();
  uBackBtnGUI* back = mpBack.get();
  uMovieAnime* movie = mpMovie.get();
  const cTouchBuffer& t = touch();
  // A movie that ends by itself goes from PLAYING to FADE_BACK; one stopped by a touch passes
  // through ENDING first. Both return to BROWSE by way of WAIT_RELEASE.
  switch (mRno) {
    case STATE_START:
      if (!gallery || !gallery->isReady()) return;
      gallery->buildMovies();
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
    case STATE_FADE_TO_MOVIE:
      if (isFadeBusy()) return;
      // The strip and wallpaper are hidden only after the fade has finished, so they do not vanish
      // in plain sight.
      if (gallery) gallery->setShown(false);
      if (uIOSExtraWallpaperGUI* wallpaper = mpWallpaper.get()) wallpaper->setShown(false);
      // With no movie unit or no icon nothing is started; PLAYING then finds nothing running and
      // fades back.
      if (movie && gallery && mPressedIcon >= 0) movie->play(gallery->getIcon(u32(mPressedIcon)).itemId, 0);
      mMovieTime = 0.0f;
      mRno = STATE_PLAYING;
      return;
    case STATE_PLAYING:
      // A movie that was refused never plays: the strip comes back at once.
      if (!movie || !movie->isPlaying()) {
        fadeOut();
        mRno = STATE_FADE_BACK;
        return;
      }
      // Counts only until the guard has passed. At a delta of 1 the time stops at 91, and from
      // that frame on a touch can end the movie; the tap that chose it cannot.
      if (mMovieTime <= TOUCH_GUARD_FRAMES) mMovieTime += movie->getDeltaTime();
      if (mMovieTime > TOUCH_GUARD_FRAMES && t.mOn) {
        fadeOut();
        // The end is requested together with the fade, and ENDING holds the strip back until that
        // fade is over.
        movie->requestEnd();
        mRno = STATE_ENDING;
      }
      return;
    case STATE_FADE_BACK:
      if (isFadeBusy()) return;
      if (sAppFade* fade = sAppFade::get()) fade->fadeInAll(FADE_FRAMES);
      if (gallery) gallery->setShown(true);
      if (uIOSExtraWallpaperGUI* wallpaper = mpWallpaper.get()) wallpaper->setShown(true);
      if (back) back->open(true);
      mRno = STATE_WAIT_RELEASE;
      return;
    case STATE_ENDING:
      if (isFadeBusy()) return;
      mRno = STATE_FADE_BACK;
      return;
    case STATE_WAIT_RELEASE:
      // The touch that stopped the movie must be released first, or it would press an icon of the
      // strip that has just returned.
      if (t.mRelease) mRno = STATE_BROWSE;
      return;
    case STATE_LEAVE:
      if (isFadeBusy()) return;
      if (sAppArea* area = sAppArea::get()) area->requestChangeArea(&aScrnExtraIOS::DTI, CHANGE_PARAM, FADE_FRAMES, -1.0f);
      mRno = STATE_CHANGING;
      return;
    default:
      return;
  }
}

// The back button is tested before the icons and the icons before scrolling, and each handled case
// returns, so a touch has one effect.
void M::stepBrowse() {
  uIOSExtraGalleryGUI* gallery = mpGallery.get();
  uBackBtnGUI* back = mpBack.get();
  if (!gallery) return;
  const cTouchBuffer& t = touch();
  gallery->setIconTouch(true);
  if (!E::isBackIdle(back) && E::isBackDecided(back)) {
    back->close();
    fadeOut();
    mRno = STATE_LEAVE;
    return;
  }
  if (!mScrolling) {
    const u32 hit = gallery->hitIcon();
    mPressedIcon = hit == uIOSExtraGalleryGUI::NO_ICON ? -1 : s32(hit);
    if (mPressedIcon >= 0 && t.mOn) {
      E::lockBack(back, true);
      gallery->setIconLook(mPressedIcon, uIOSExtraGalleryGUI::SEQ_PRESS);
      mPress = t.mCurrent;
      mRno = STATE_PRESS;
      return;
    }
  }
  // Also covers a missing button, which the lock below would otherwise dereference.
  if (!E::isBackIdle(back)) return;
  const bool hold = E::updateScroll(gallery, mScrolling);
  E::lockBack(back, hold || (t.mOn && !back->isTouch()));
}

void M::stepPress() {
  uIOSExtraGalleryGUI* gallery = mpGallery.get();
  if (!gallery) return;
  const cTouchBuffer& t = touch();
  // The release must find icon touch still enabled. Movement beyond PRESS_SLOP disables it and
  // clears mPressedIcon, so the end of a scroll does not start a movie.
  if (mPressedIcon >= 0 && !t.mOn && (t.mTap || t.mRelease) && !mScrolling && gallery->isIconTouch()) {
    if (sAppSound* sound = sAppSound::get()) sound->playSe(0, SE_DECIDE);
    fadeOut();
    gallery->setIconLook(mPressedIcon, uIOSExtraGalleryGUI::SEQ_DECIDE);
    // The button is closed here, not just locked, since it must not show over the movie; FADE_BACK
    // opens it again. mPressedIcon has to stay unchanged until FADE_TO_MOVIE has read it.
    if (uBackBtnGUI* back = mpBack.get()) back->close();
    mRno = STATE_FADE_TO_MOVIE;
    return;
  }
  // Past the slop the press becomes a scroll, and updateScroll already moves the strip in this
  // frame. The look is reset while mPressedIcon still names the icon.
  if (std::fabs(t.mCurrent.x - mPress.x) > PRESS_SLOP || std::fabs(t.mCurrent.y - mPress.y) > PRESS_SLOP) {
    gallery->setIconLook(mPressedIcon, uIOSExtraGalleryGUI::SEQ_NORMAL);
    E::updateScroll(gallery, mScrolling);
    gallery->setIconTouch(false);
    mPressedIcon = -1;
  }
  // The touch is over: icon touch is enabled again for the next one, whether or not a scroll had
  // turned it off.
  if (!t.mOld) {
    gallery->setIconTouch(true);
    gallery->setIconLook(mPressedIcon, uIOSExtraGalleryGUI::SEQ_NORMAL);
    mRno = STATE_BROWSE;
  }
}
