#pragma once
// The extras' movie cuts: the gallery's strip of the completed episodes'
// movies over the extras wallpaper; a tapped icon fades to black and plays
// its movie on the screen's own movie unit. A touch after the first 90
// frames, or the movie's end, fades back to the strip, which reacts again
// once the finger has lifted. The back button leaves for the extras index;
// the screen starts no music and stops none.
#include "engine/core/KxMath.h"
#include "engine/framework/cUnitRef.h"
#include "game/framework/aAppArea.h"
#include "game/movie/uMovieAnime.h"

class uBackBtnGUI;
class uIOSExtraGalleryGUI;
class uIOSExtraWallpaperGUI;

class aScrnExMoviecutIOS : public aAppArea {
  KX_DECLARE_DTI(aScrnExMoviecutIOS)
 public:
  static constexpr f32 FADE_FRAMES = 8.0f;
  static constexpr f32 TOUCH_GUARD_FRAMES = 90.0f;
  static constexpr f32 PRESS_SLOP = 1.0f;
  enum : s32 { SE_DECIDE = 1 };
  enum : u32 {
    STATE_START = 0,
    STATE_BUILT = 1,
    STATE_BROWSE = 2,
    STATE_PRESS = 3,
    STATE_FADE_TO_MOVIE = 4,
    STATE_PLAYING = 5,
    STATE_FADE_BACK = 6,
    STATE_ENDING = 7,
    STATE_WAIT_RELEASE = 8,
    STATE_LEAVE = 9,
    STATE_CHANGING = 10,
  };

  aScrnExMoviecutIOS() = default;

  bool isReady() override;
  void start() override;
  void update() override;
  void end() override;

  u32 getState() const { return mRno; }
  s32 getPressedIcon() const { return mPressedIcon; }
  bool isScrolling() const { return mScrolling; }
  f32 getMovieTime() const { return mMovieTime; }
  uMovieAnime* getMovie() const { return mpMovie.get(); }

 private:
  void stepBrowse();
  void stepPress();

  cUnitRef<uIOSExtraGalleryGUI> mpGallery;
  cUnitRef<uIOSExtraWallpaperGUI> mpWallpaper;
  cUnitRef<uMovieAnime> mpMovie;
  cUnitRef<uBackBtnGUI> mpBack;
  KxVector2 mPress{0.0f, 0.0f};
  s32 mPressedIcon = -1;
  bool mScrolling = false;
  f32 mMovieTime = 0.0f;
};
