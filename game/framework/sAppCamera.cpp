/*
 * Owns the game's cameras and fits the picture to the device screen. initCameras registers cameras
 * as units and resetCamera binds them to viewports; from then on update reads the orientation, and
 * calcLayout derives one picture region from the screen size, gives it to the viewports and works
 * out the border bands from it. The frame and panel GUIs follow through replaceable function
 * pointers held in atomics, where a null one is skipped.
 */
#include "game/framework/sAppCamera.h"

#include <atomic>

#include "engine/core/cResource.h"
#include "engine/core/sResource.h"
#include "engine/framework/sDevice.h"
#include "engine/framework/sMain.h"
#include "engine/model/rCameraList.h"
#include "engine/model/uCamera.h"
#include "engine/render/nDrawScene.h"
#include "engine/render/sRender.h"
#include "game/court/uSubPanelCtrlGUI.h"
#include "game/framework/sAppArea.h"
#include "game/framework/sAppUnit.h"
#include "game/framework/uAppGUICamera.h"
#include "game/framework/uAppSubSceneCamera.h"
#include "game/framework/uScreenFrameGUI.h"
#include "game/menu/aScrnLogo.h"

KX_DEFINE_DTI(sAppCamera, sCamera, 0);

namespace {
constexpr u64 kCameraGroups = sAppUnit::MASK_STATIC | sAppUnit::MASK_PAUSE;
constexpr f32 kPictureAspect = 1.6666666f;  // 5:3
constexpr u8 kOwnRegion = 1;                // viewport mode: the region we write

s32 deviceSafeArea() {
  const sDevice* device = sDevice::get();
  return device ? device->getSafeAreaBottomLength() : 0;
}
void hideFrame(uScreenFrameGUI* frame) { frame->hideAll(); }
void refreshFrame(uScreenFrameGUI* frame, bool snap) { frame->refresh(snap); }

std::atomic<sAppCamera::SafeAreaSource> gSafeAreaSource{&deviceSafeArea};
std::atomic<void (*)(uScreenFrameGUI*)> gHideFrame{&hideFrame};
std::atomic<void (*)(uScreenFrameGUI*, bool)> gRefreshFrame{&refreshFrame};
std::atomic<bool (*)()> gStartupDone{nullptr};
void backLogButton(uSubPanelCtrlGUI* panel) {
  if (panel) panel->updateBackLogButton();
}
std::atomic<void (*)(uSubPanelCtrlGUI*)> gCourtRecordButton{&backLogButton};

s32 half(s32 x) { return x >> 1; }

s32 safeAreaBottomLength() {
  // One load into a local makes the null test and the call use the same pointer even if another
  // thread replaces the source between them.
  const sAppCamera::SafeAreaSource source = gSafeAreaSource.load(std::memory_order_acquire);
  const s32 length = source ? source() : 0;
  return length > 0 ? length : 0;
}

// Callers get a registered unit or null: a camera that the unit system does not take, or that
// finds no unit system, is deleted here.
template <class T>
T* addCamera(T* camera) {
  sAppUnit* units = sAppUnit::get();
  if (camera && (!units || !units->addUnit(camera, sAppUnit::LINE_CAMERA, kCameraGroups))) {
    delete camera;
    return nullptr;
  }
  return camera;
}

void killUnit(cUnit* unit) {
  if (unit && unit->isAlive()) unit->kill();
}

}  // namespace

void sAppCamera::setSafeAreaSource(SafeAreaSource source) { gSafeAreaSource.store(source, std::memory_order_release); }

sAppCamera::SafeAreaSource sAppCamera::getSafeAreaSource() { return gSafeAreaSource.load(std::memory_order_acquire); }

sAppCamera::LayoutFollowers sAppCamera::getLayoutFollowers() {
  LayoutFollowers f;
  f.hideFrame = gHideFrame.load(std::memory_order_acquire);
  f.refreshFrame = gRefreshFrame.load(std::memory_order_acquire);
  f.isStartupDone = gStartupDone.load(std::memory_order_acquire);
  f.updateCourtRecordButton = gCourtRecordButton.load(std::memory_order_acquire);
  return f;
}

void sAppCamera::setLayoutFollowers(const LayoutFollowers& f) {
  gHideFrame.store(f.hideFrame, std::memory_order_release);
  gRefreshFrame.store(f.refreshFrame, std::memory_order_release);
  gStartupDone.store(f.isStartupDone, std::memory_order_release);
  gCourtRecordButton.store(f.updateCourtRecordButton, std::memory_order_release);
}

sAppCamera::~sAppCamera() {
  // The current camera came in through setCamera but is killed here along with the class's own.
  killUnit(mpCurrentCamera.get());
  killUnit(mpDefaultCamera.get());
  killUnit(mpGUICamera.get());
  killUnit(mpBottomGUICamera.get());
  killUnit(mpSubSceneCamera.get());
  killUnit(mpSecondCamera.get());
  releaseCameraList();
}

uFreeCamera* sAppCamera::resetSecondCamera() {
  if (!mpSecondCamera.get()) mpSecondCamera = addCamera(new uFreeCamera);
  uFreeCamera* camera = mpSecondCamera.get();
  if (!camera) return nullptr;
  // A plain view down the z axis: the spirit vision's movie covers the
  // scene, so only a steady view matters.
  camera->setDrawView(1u << 0);
  camera->mCameraPos = KxVector3(0, 0, 1000);
  camera->mTargetPos = KxVector3(0, 0, 0);
  camera->mCameraUp = KxVector3(0, 1, 0);
  camera->mFov = 30.0f;
  return camera;
}

void sAppCamera::releaseCameraList() {
  if (mpCommonCameraList) mpCommonCameraList->release();
  mpCommonCameraList = nullptr;
}

void sAppCamera::initCameras() {
  sCamera::reset();
  mpDefaultCamera = addCamera(new uFreeCamera);
  mpGUICamera = addCamera(new uAppTopGUICamera);
  mpBottomGUICamera = addCamera(new uAppBottomGUICamera);
  loadCommonCameraList();
  // The cameras must exist by now, as resetCamera binds them to the viewports.
  resetCamera();
  mBGColor = KxColor(0, 0, 0, 255);
}

void sAppCamera::loadCommonCameraList() {
  releaseCameraList();
  sResource* manager = sResource::get();
  cResource* got = manager ? manager->requestResource(&rCameraList::DTI, COMMON_CAMERA_LIST, sResource::REQUEST_NOW)
                           : nullptr;
  rCameraList* list = kxCast<rCameraList>(got);
  // The reference to release is got, not list, because list is null when the resource is of
  // another type.
  if (got && (!list || !list->isLoaded())) {
    got->release();
    list = nullptr;
  }
  mpCommonCameraList = list;
  uAppSubSceneCamera* camera = addCamera(new uAppSubSceneCamera);
  mpSubSceneCamera = camera;
  if (!camera) return;
  // Without a list the camera keeps its own values.
  if (list) camera->setCameraList(list);
  camera->mNearPlane = 35.0f;
  camera->mAspect = kPictureAspect;
}

void sAppCamera::resetCamera() {
  uFreeCamera* fallback = mpDefaultCamera.get();
  if (fallback) fallback->setDrawView(1u << 0);
  setViewportCamera(0, fallback);
  mBGColor = KxColor(0, 0, 0, 255);
  uAppTopGUICamera* gui = mpGUICamera.get();
  if (gui) gui->reset();
  setViewportCamera(2, gui);
  setViewportEnable(2, true);
  if (uAppBottomGUICamera* bottom = mpBottomGUICamera.get()) bottom->reset();
  updateOrientation(true);
}

void sAppCamera::setCamera(cUnit* unit) {
  uCamera* camera = kxCast<uCamera>(unit);
  mpCurrentCamera = camera;
  // Null, or a unit that is not a uCamera, leaves no current camera and shows the default one.
  setViewportCamera(0, camera ? camera : mpDefaultCamera.get());
  setViewportEnable(0, true);
  setViewportCamera(1, mpSubSceneCamera.get());
  setViewportEnable(1, true);
}

void sAppCamera::updateOrientation(bool fromReset) {
  const sMain* main = sMain::get();
  const u32 kind = main ? main->getDeviceOrientation() : 0;
  const bool portrait = kind == 1 || kind == 3;
  // Compared before mPortrait is overwritten. Kind 3 is both portrait and flipped, 1 only
  // portrait, 4 only flipped.
  const bool changed = portrait != mPortrait;
  mPortrait = portrait;
  mFlipped = kind == 3 || kind == 4;
  mLogoScreen = sAppArea::isCurrentArea(&aScrnLogo::DTI);
  calcLayout(fromReset, changed);
}

void sAppCamera::update() {
  // The layout goes first so the base update runs with this frame's regions.
  updateOrientation(false);
  sCamera::update();
}

void sAppCamera::calcLayout(bool fromReset, bool portraitChanged) {
  const sRender* render = sRender::get();
  const nDraw::Scene* scene = render ? render->getPrimaryScene() : nullptr;
  // With no scene both sizes are 0, which gives an empty region of class 2 in either orientation.
  const s32 W = scene ? scene->getWidth() : 0;
  const s32 H = scene ? scene->getHeight() : 0;
  mScreenWidth = W;
  mScreenHeight = H;

  s32 gw, gh, dx = 0, dy = 0, layoutClass;
  bool endBands = false;
  if (mPortrait) {
    gw = W;
    gh = 3 * W / 5;
    dy = half(H - gh);
    layoutClass = 2;
  } else if (const s32 t = 5 * W / 3; t < H) {
    // The screen is taller than 5:3, so the picture takes the full width. At 1080 by 2340 it is
    // 1800 high with dy 270; 2340 lies from 2160 up to below 3240, so the class is 4.
    gw = W;
    gh = t;
    dy = half(H - t);
    if (H < 55 * W / 32)
      layoutClass = 3;
    else if (2 * W <= H && H < 3 * W)
      layoutClass = 4;
    else
      layoutClass = 0;
    endBands = true;
  } else {
    gw = 3 * H / 5;
    gh = H;
    dx = half(W - gw);
    // Class 3 joins up across both branches: at width 1000 it takes heights 1576 to 1666 here and
    // 1667 to 1717 above.
    if (63 * W / 40 < H)
      layoutClass = 3;
    else if (4 * W / 3 < H && 4 * W / 3 + 2 < H)
      layoutClass = 1;
    else
      layoutClass = 2;
  }
  if (mLogoScreen) {
    // Zero offsets make the region below the whole screen, while the layout class stays that of
    // the normal picture.
    gw = W;
    gh = H;
    dx = dy = 0;
  }
  mGameWidth = gw;
  mGameHeight = gh;
  mLayoutClass = layoutClass;
  // Asked for only while the inset is 0; once a length of 34 has given -34, later layouts keep it.
  if (mSafeAreaInset == 0 && layoutClass == 4) mSafeAreaInset = -safeAreaBottomLength();

  // Doubling the offset moves the spare space to one side: 1080 by 1920 has dy 60, and the region
  // runs from 120 to 1920, flush with the bottom. Class 4 keeps its picture centred, and mPortrait
  // puts it at the top.
  KxRect r;
  if (mPortrait)
    r = KxRect(0, 0, gw, gh);
  else if (dy == 0)
    r = KxRect(2 * dx, 0, gw + 2 * dx, gh);
  else if (layoutClass == 4)
    r = KxRect(0, dy, gw, gh + dy);
  else
    r = KxRect(0, 2 * dy, gw, gh + 2 * dy);
  // Half a turn about the screen centre: 120 to 1920 becomes 0 to 1800.
  if (mFlipped) r = KxRect(W - r.right, H - r.bottom, W - r.left, H - r.top);

  for (u32 i = 0; i < VIEWPORT_MAX; ++i) {
    setViewportMode(i, kOwnRegion);
    setViewportRegion(i, r);
  }

  sAppUnit* units = sAppUnit::get();
  if (portraitChanged && units && units->isExistSubPanelCtrlGUI())
    if (auto follow = gCourtRecordButton.load(std::memory_order_acquire))
      follow(units->getSubPanelCtrlGUI().get());
  // Even with a changed orientation, a reset does not ask the frame to snap.
  const bool snap = portraitChanged && !fromReset;
  if (units && units->isExistScreenFrameGUI()) {
    uScreenFrameGUI* frame = units->getScreenFrameGUI().get();
    const auto startupDone = gStartupDone.load(std::memory_order_acquire);
    if (mLogoScreen || (startupDone && !startupDone())) {
      if (auto hide = gHideFrame.load(std::memory_order_acquire)) hide(frame);
    } else if (auto refresh = gRefreshFrame.load(std::memory_order_acquire)) {
      refresh(frame, snap);
    }
  }

  const bool F = mFlipped;
  const f32 fw = f32(W), fh = f32(H);
  KxVector2(&a)[4] = mBorderCorner[0];
  KxVector2(&b)[4] = mBorderCorner[1];
  if (mPortrait || endBands) {
    // u and v are the picture's edges with the flip undone: 1080 by 1920 yields 120 and 1920,
    // flipped or not, so the first band is 120 deep and the second empty. Without mPortrait the
    // two coordinates trade places.
    const f32 u = f32(F ? H - r.bottom : r.top), v = f32(F ? H - r.top : r.bottom);
    if (mPortrait) {
      a[0] = {0, 0}, a[1] = {fw, 0}, a[2] = {0, u}, a[3] = {fw, u};
      b[0] = {0, fh}, b[1] = {fw, fh}, b[2] = {0, v}, b[3] = {fw, v};
    } else {
      a[0] = {0, 0}, a[1] = {0, fw}, a[2] = {u, 0}, a[3] = {u, fw};
      b[0] = {fh, 0}, b[1] = {fh, fw}, b[2] = {v, 0}, b[3] = {v, fw};
    }
  } else {
    // Side bands are measured from the right when not flipped: at 1536 by 2048 the region starts
    // at 308, so u is 0, v is 1228 and the second band takes the whole 308.
    const f32 u = f32(F ? r.left : W - r.right), v = f32(F ? r.right : W - r.left);
    a[0] = {0, 0}, a[1] = {fh, 0}, a[2] = {0, u}, a[3] = {fh, u};
    b[0] = {0, fw}, b[1] = {fh, fw}, b[2] = {0, v}, b[3] = {fh, v};
  }
}
