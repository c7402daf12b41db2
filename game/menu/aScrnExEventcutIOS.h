#pragma once
// The extras' event cuts: the gallery's strip of the completed episodes'
// cuts over the extras wallpaper, scrolled by the finger; a tapped icon
// fills the screen with its cut (a still cut on the event-cut GUI's layer 1,
// an animated one as the top view's demo) under the viewer's arrows and
// page counter, paged by the arrows, a drag past half the screen or a flick.
// The back button closes the cut, and from the strip leaves for the extras
// index.
#include "engine/core/KxMath.h"
#include "engine/framework/cUnitRef.h"
#include "game/framework/aAppArea.h"

class uBackBtnGUI;
class uEventcutGUI;
class uIOSExtraEvtcutGUI;
class uIOSExtraGalleryGUI;
class uIOSExtraWallpaperGUI;
class uTopViewGUI;

class aScrnExEventcutIOS : public aAppArea {
  KX_DECLARE_DTI(aScrnExEventcutIOS)
 public:
  static constexpr const char* ARCHIVE_PATH = "archive\\extra_jpn";
  static constexpr s32 BGM_NO = 13;
  static constexpr u32 BGM_FADE_MS = 400;
  static constexpr f32 FADE_FRAMES = 8.0f;
  static constexpr s32 DEMO_ROW = 9;
  static constexpr s32 CUT_LAYER = 1;
  static constexpr f32 TOP_VIEW_X = 533.0f;
  static constexpr f32 SLIDE_DISTANCE = 1500.0f;
  static constexpr f32 RUBBER_BAND = 100.0f;
  static constexpr f32 SPRING_SPEED = 10.0f;
  static constexpr f32 PRESS_SLOP = 1.0f;
  static constexpr u32 BACK_PRIORITY = 400;
  enum : s32 { SE_CURSOR = 0, SE_DECIDE = 1 };
  enum : u32 {
    STATE_START = 0,
    STATE_BUILT = 1,
    STATE_BROWSE = 2,
    STATE_PRESS = 3,
    STATE_VIEW = 4,
    STATE_SLIDE_NEXT = 5,
    STATE_SLIDE_PREVIOUS = 6,
    STATE_SLIDE_IN = 7,
    STATE_CLOSED = 8,
    STATE_LEAVE = 9,
    STATE_CHANGING = 10,
  };

  aScrnExEventcutIOS() = default;

  bool isReady() override;
  void start() override;
  void update() override;
  void end() override;

  // The gallery's strip under the finger, with its rubber band and spring;
  // answers whether the back button should stay locked. Both extras
  // galleries run it.
  static bool updateScroll(uIOSExtraGalleryGUI* gallery, bool& scrolling);
  // The back button waits shown; it was decided; its disabled look.
  static bool isBackIdle(const uBackBtnGUI* back);
  static bool isBackDecided(const uBackBtnGUI* back);
  static void lockBack(uBackBtnGUI* back, bool on);
  // What both extras galleries load and open first: the extras archive
  // (when archives are in use), then the gallery, back button and wallpaper.
  static void addExtrasArchive();
  static void createGalleryUnits(cUnitRef<uIOSExtraGalleryGUI>& gallery, cUnitRef<uBackBtnGUI>& back,
                                 cUnitRef<uIOSExtraWallpaperGUI>& wallpaper);

  u32 getState() const { return mRno; }
  f32 getCutOffset() const { return mCutOffset; }
  s32 getPressedIcon() const { return mPressedIcon; }
  s32 getCurrentIcon() const { return mCurrentIcon; }
  s32 getSlideTarget() const { return mSlideTarget; }
  bool isScrolling() const { return mScrolling; }
  bool isDragging() const { return mDragging; }

 private:
  void stepBrowse();
  void stepPress();
  void stepView();
  bool updateDrag();
  bool updateSlide();
  void applyOffset(f32 offset);
  void openCut(s32 icon);
  void closeCut();
  void closeShown();
  void showPreviousCut();
  void showNextCut();
  void slideTo(bool next);
  f32 fitScale() const;
  void setGalleryShown(bool on);

  cUnitRef<uIOSExtraGalleryGUI> mpGallery;
  cUnitRef<uIOSExtraWallpaperGUI> mpWallpaper;
  cUnitRef<uEventcutGUI> mpEventcut;
  cUnitRef<uBackBtnGUI> mpBack;
  cUnitRef<uIOSExtraEvtcutGUI> mpViewer;
  cUnitRef<uTopViewGUI> mpTopView;
  f32 mCutOffset = 0.0f;
  f32 mDragStart = 0.0f;
  KxVector2 mPress{0.0f, 0.0f};
  s32 mPressedIcon = -1;
  s32 mCurrentIcon = 0;
  s32 mSlideTarget = 0;
  bool mScrolling = false;
  bool mDragArmed = false;
  bool mDragging = false;
};
