/*
 * Keeps a fixed set of viewports, works out their rectangles, matrices and frustum planes, and
 * records the scene's drawing through them. In a frame, update fits the regions to the screen and
 * takes the matrices from the cameras; render then clears the targets, sets up the visible
 * viewports, has the units draw and puts the result on the output buffer. The visibility tests
 * read the planes that update left, so they answer for the last update. The setters and reset
 * change the viewports under the system's lock, while region changes by mode are made inside
 * update and setupViewport.
 */
#include "engine/model/sCamera.h"
#include "engine/core/KxSingleton.h"

#include <cmath>
#include <cstring>

#include "engine/core/KxPropertyList.h"
#include "engine/framework/sMain.h"
#include "engine/framework/sUnit.h"
#include "engine/model/uCamera.h"
#include "engine/render/cDraw.h"
#include "engine/render/nDrawBuffer.h"
#include "engine/render/nDrawInputLayout.h"
#include "engine/render/nDrawScene.h"
#include "engine/render/nDrawTexture.h"
#include "engine/render/sRender.h"
#include "engine/render/sScene.h"
#include "engine/render/sShader.h"
#include "engine/render/uFilter.h"

KX_DEFINE_DTI(sCamera, cSystem, 0);
KX_DEFINE_DTI_NAMED(sCamera::Viewport, "sCamera::Viewport", KxObject, 0);

std::atomic<sCamera*> sCamera::spInstance{nullptr};

namespace {
// A tag type: together with a site number it picks one instantiation of the handle holder. Two
// different names under one number would share a holder, so a new name needs a new number. Site 14
// appears twice below, both times for the same name.
struct CameraSites {};
#define KX_CAMERA_HANDLE(site, name) SHADER_HANDLE_HOLDER<CameraSites, site>::get(name)
#define KX_CAMERA_MEMBER(site, name) SHADER_HANDLE_HOLDER<CameraSites, site>::getMember(name)

constexpr KxColor kWhite{255, 255, 255, 255};

// Turns row vectors, with the angle given as a sine table index. The cosine is read a quarter of
// the table further on, and the masks wrap both indices, which holds only while the table size is
// a power of two. An index of a quarter of the table gives s = 1 and c = 0, so (1, 0) becomes (0,
// 1).
KxMatrix rotationZ(u32 sineIndex) {
  const f32 s = gKxSinTable[sineIndex & (KX_SIN_TABLE_SIZE - 1)];
  const f32 c = gKxSinTable[(sineIndex + KX_SIN_TABLE_SIZE / 4) & (KX_SIN_TABLE_SIZE - 1)];
  return KxMatrix(c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
}
KxMatrix translation(f32 x, f32 y) { return KxMatrix(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, 0, 1); }

// Without a main system the answer is 1, for which orientationTurn reports no turn.
u32 displayOrientation() {
  const sMain* main = sMain::get();
  return main ? main->getDeviceOrientation() : 1;
}
// The screen's turn for a display orientation: 270 degrees for 2, 90 for 4,
// 180 for 3, as entries of the sine table; none otherwise.
bool orientationTurn(u32 orientation, u32* sineIndex) {
  switch (orientation) {
    case 2: *sineIndex = 3 * KX_SIN_TABLE_SIZE / 4; return true;
    case 4: *sineIndex = KX_SIN_TABLE_SIZE / 4; return true;
    case 3: *sineIndex = KX_SIN_TABLE_SIZE / 2; return true;
    default: return false;
  }
}

void colourOf(const KxColor& c, f32 out[4]) {
  out[0] = c.r / 255.0f;
  out[1] = c.g / 255.0f;
  out[2] = c.b / 255.0f;
  out[3] = c.a / 255.0f;
}

// A zero slot means the shader has no such sampler, and nothing is bound. A state that can't be
// found still reaches the context, as null flags.
void bindPointSampler(cDraw* draw, u32 slot, u32 state) {
  const sShader* shader = sShader::get();
  if (!slot || !shader) return;
  const sShader::Entry* entry = state ? shader->getObject(state) : nullptr;
  draw->setSamplerStateFlags(slot, entry ? entry->value : nullptr, 0);
}

// A side of zero length is written as 0 instead of being divided by; 1280 by 720 gives about
// 0.00078 and 0.00139.
void writeScreenInverseSize(cDraw* draw, const nDraw::Scene* scene) {
  const f32 w = f32(scene->getWidth()), h = f32(scene->getHeight());
  const f32 row[4] = {w > 0 ? 1.0f / w : 0.0f, h > 0 ? 1.0f / h : 0.0f, 0, 0};
  sScene::writeConstants(draw, KX_CAMERA_HANDLE(0, "CBScreen"), {{KX_CAMERA_MEMBER(1, "fScreenInverseSize"), row, 1}});
}

nDraw::Texture* colourOf(const nDraw::FrameBuffer* fb) { return fb ? fb->getColorTexture() : nullptr; }
nDraw::Texture* depthOf(const nDraw::FrameBuffer* fb) { return fb ? fb->getDepthTexture() : nullptr; }

// The (left, top, right, bottom) texture coordinates of the context's
// viewport on a texture, v measured from the bottom of a target `height` high.
void viewportCoordinates(const cDraw* draw, const nDraw::Texture* texture, f32 height, f32 r[4]) {
  const f32 tw = f32(texture->getWidth()), th = f32(texture->getHeight());
  const KxRect vp = draw->getViewport();
  r[0] = f32(vp.left) / tw;
  r[1] = (height - f32(vp.top)) / th;
  r[2] = f32(vp.right) / tw;
  r[3] = (height - f32(vp.bottom)) / th;
}

f32 targetHeight(const cDraw* draw) {
  if (const nDraw::FrameBuffer* fb = draw->getFrameBuffer()) {
    u32 w = 0, h = 0;
    fb->getSize(&w, &h);
    return f32(h);
  }
  // With no frame buffer bound the back buffer is the target.
  const sRender* render = sRender::get();
  return render ? f32(render->getBackBufferHeight()) : 0.0f;
}

// The render system's copy quad over the context's viewport, from `texture`.
void drawSystemCopy(cDraw* draw, nDraw::Texture* texture) {
  const u32 layout = KX_CAMERA_HANDLE(2, "IASystemCopy");
  const u32 set = KX_CAMERA_HANDLE(3, "TSystem");
  const s32 pass = SHADER_HANDLE_HOLDER<CameraSites, 4>::get(set, "Copy");
  // Everything that can be missing is checked before pushState, so an early return leaves the
  // context's state as it was and the push and pop stay paired.
  if (!texture || !layout || !set || pass < 0 || texture->getWidth() == 0 || texture->getHeight() == 0) return;
  draw->pushState(0);
  draw->setInputLayout(layout);
  draw->setPrimitiveType(4);
  draw->setTechnique(set, u32(pass));
  if (const u32 slot = KX_CAMERA_HANDLE(5, "tBaseMap")) draw->setTexture(slot, texture);
  bindPointSampler(draw, KX_CAMERA_HANDLE(6, "SSSystem"), KX_CAMERA_HANDLE(7, "SSPoint"));
  draw->setBlendMode(0, kWhite);
  draw->setDepthStencilMode(0, 0);
  draw->setCullMode(0);
  f32 r[4];
  viewportCoordinates(draw, texture, targetHeight(draw), r);
  const sShader* shader = sShader::get();
  const nDraw::InputLayout* il = shader ? shader->getInputLayout(layout) : nullptr;
  if (draw->beginDraw() && il) {
    if (u8* v = static_cast<u8*>(draw->allocVertices(4))) {
      // Strip order: left-top, right-top, left-bottom, right-bottom.
      const f32 corner[4][4] = {{-1, 1, r[0], r[1]}, {1, 1, r[2], r[1]}, {-1, -1, r[0], r[3]}, {1, -1, r[2], r[3]}};
      // Fills the vertices by the layout's own stride and offsets. The variable at counts the
      // floats used up in the corner's row: the first float element takes entries 0 and 1, the
      // second takes 2 and 3, and then the loop ends. Other element types are skipped without
      // moving it on.
      for (u32 i = 0; i < 4; ++i)
        for (u32 e = 0, at = 0; e < il->getElementCount() && at < 4; ++e) {
          const nDraw::InputElement& el = il->getElements()[e];
          if (el.getType() != 1) continue;  // float elements: the position, then the coordinates
          const u32 n = el.getComponents() < 2 ? el.getComponents() : 2;
          std::memcpy(v + i * il->getStride() + el.getOffset(), &corner[i][at], n * sizeof(f32));
          at += 2;
        }
    }
  }
  draw->endDraw();
  draw->popState(0);
}
}  // namespace

// ------------------------------------------------------------------ viewport

void sCamera::Viewport::registerProperties(KxPropertyList* list) {
  KxObject::registerProperties(list);
  list->addField<KX_PROP_BOOL>("mVisible", this, &mVisible);
  list->addField<KX_PROP_U8>("mMode", this, &mMode);
  list->addField<KX_PROP_RECT>("mRegion", this, &mRegion);
  // The cameras go through accessors and not plain fields, so a reference set by the property list
  // passes the same cast as one set by code.
  list->addAccessor<KX_PROP_CLASSREF>("mpCamera", this, &Viewport::getCameraObject, &Viewport::setCameraObject,
                                      KX_PROP_REFERENCE);
  list->addAccessor<KX_PROP_CLASSREF>("mpTestCamera", this, &Viewport::getTestCameraObject,
                                      &Viewport::setTestCameraObject, KX_PROP_REFERENCE);
}

uCamera* sCamera::Viewport::getCamera() const { return kxCast<uCamera>(mpCamera.get()); }
// Only camera units: anything else named by data leaves the viewport empty.
void sCamera::Viewport::setCameraObject(KxObject* camera) { mpCamera = kxCast<uCamera>(camera); }
void sCamera::Viewport::setTestCameraObject(KxObject* camera) { mpTestCamera = kxCast<uCamera>(camera); }

// Returns 1 once the context has been set up, or 0 with nothing touched. The owner is filled in by
// sCamera's constructor, so a viewport created on its own gives 0 here.
u32 sCamera::Viewport::applyCamera(cDraw* draw) {
  if (!draw || !mpOwner || !getCamera()) return 0;
  mpOwner->setupViewport(draw, *this);
  return 1;
}

// ------------------------------------------------------------------ system

sCamera::sCamera() {
  s32 width = 0, height = 0;
  if (const sMain* main = sMain::get()) main->getScreenSize(&width, &height);
  mScreenRect = KxRect(0, 0, width, height);
  mVirtualRect = KxRect(0, 0, 2 * width, 2 * height);
  for (u32 i = 0; i < VIEWPORT_MAX; ++i) {
    mViewport[i].mIndex = u8(i);
    mViewport[i].mpOwner = this;
    mViewport[i].mVisible = i == 0;
    mViewport[i].mRegion = mScreenRect;
  }
  spInstance.store(this, std::memory_order_release);
}

sCamera::~sCamera() {
  kxReleaseInstance(spInstance, this);
}

void sCamera::registerProperties(KxPropertyList* list) {
  cSystem::registerProperties(list);
  list->addArrayAccessor<KX_PROP_CLASS>("mViewport", this, &sCamera::getViewportObject, &sCamera::getViewportNum,
                                        nullptr, nullptr);
  list->addField<KX_PROP_COLOR>("mBGColor", this, &mBGColor);
  list->addField<KX_PROP_COLOR>("mBlankColor", this, &mBlankColor);
  list->addField<KX_PROP_BOOL>("mPause", this, &mPause);
}

// Mode 0 makes the next updateRegion give the whole screen again, so the regions need no reset
// here. The test cameras and the pause flag keep their values.
void sCamera::reset() {
  Lock lock(this);
  for (Viewport& view : mViewport) {
    view.mpCamera = nullptr;
    view.mVisible = view.mIndex == 0;
    view.mMode = 0;
  }
  mBGColor = DEFAULT_BG_COLOR;
  mBlankColor = DEFAULT_BLANK_COLOR;
}

// Packs alpha into the top byte, then red, green and blue: r 0x10, g 0x20, b 0x30 and a 0xFF give
// 0xFF102030. setClearColor unpacks the same layout, so a value passed through both comes back
// unchanged.
u32 sCamera::getClearColor() const {
  return u32(mBGColor.a) << 24 | u32(mBGColor.r) << 16 | u32(mBGColor.g) << 8 | mBGColor.b;
}

void sCamera::setClearColor(u32 argb) {
  mBGColor = KxColor(u8(argb >> 16), u8(argb >> 8), u8(argb), u8(argb >> 24));
}

void sCamera::setViewportEnable(u32 index, bool on) {
  if (index >= VIEWPORT_MAX) return;
  Lock lock(this);
  mViewport[index].mVisible = on;
}

void sCamera::setMainViewport(const KxRect& region) { setViewportRegion(0, region); }

void sCamera::setViewportCamera(u32 index, uCamera* camera) {
  if (index >= VIEWPORT_MAX) return;
  Lock lock(this);
  mViewport[index].mpCamera = camera;
}

void sCamera::setViewportMode(u32 index, u8 mode) {
  if (index >= VIEWPORT_MAX) return;
  Lock lock(this);
  mViewport[index].mMode = mode;
}

// The region lasts only in mode 1 or in modes from 10 on. In the others, the next update or
// setupViewport overwrites it with the rectangle of the mode; setMainViewport is bound by the same
// rule.
void sCamera::setViewportRegion(u32 index, const KxRect& region) {
  if (index >= VIEWPORT_MAX) return;
  Lock lock(this);
  mViewport[index].mRegion = region;
}

// A size with a zero or negative side is ignored, so the last usable rectangle stays in force.
void sCamera::refreshScreenRect() {
  s32 width = 0, height = 0;
  if (const sMain* main = sMain::get()) main->getScreenSize(&width, &height);
  if (width > 0 && height > 0) mScreenRect = KxRect(0, 0, width, height);
}

// Splits the screen by integer halves. Both neighbours use the same dividing line, so an odd size
// leaves neither gap nor overlap: at a height of 721 the upper half runs from 0 to 360 and the
// lower from 360 to 721.
void sCamera::updateRegion(Viewport& view) const {
  const s32 l = mScreenRect.left, t = mScreenRect.top, r = mScreenRect.right, b = mScreenRect.bottom;
  const s32 w = r - l, h = b - t;
  KxRect region;
  switch (view.mMode) {
    case 0: region = mScreenRect; break;
    case 2: region = KxRect(l, t, r, t + h / 2); break;
    case 3: region = KxRect(l, t + h / 2, r, b); break;
    case 4: region = KxRect(l, t, l + w / 2, b); break;
    case 5: region = KxRect(l + w / 2, t, r, b); break;
    case 6: region = KxRect(l, t, l + w / 2, t + h / 2); break;
    case 7: region = KxRect(l, t + h / 2, l + w / 2, b); break;
    case 8: region = KxRect(l + w / 2, t, r, t + h / 2); break;
    case 9: region = KxRect(l + w / 2, t + h / 2, r, b); break;
    default: return;  // 1 and 10 on: the owner's
  }
  view.mRegion = region;
}

// The order within a viewport matters: region, then aspect, then the saving of the old matrices,
// then the new ones, and last the planes, which are built from the new matrices.
void sCamera::update() {
  refreshScreenRect();
  const sMain* main = sMain::get();
  const bool paused = mPause || (main && main->isPause());
  const u32 orientation = displayOrientation();
  for (Viewport& view : mViewport) {
    updateRegion(view);
    uCamera* camera = view.getCamera();
    if (camera) {
      const bool whole = view.mMode == MODE_VIRTUAL;
      const KxRect& area = whole ? mVirtualRect : view.mRegion;
      const s32 w = area.right - area.left, h = area.bottom - area.top;
      // An empty region has no aspect: the camera keeps its last one.
      if (w > 0 && h > 0) {
        // A quarter turn swaps the sides of the picture, so the ratio is inverted: 1280 by 720
        // gives 1.78 upright and 0.5625 for orientations 2 and 4.
        const f32 aspect = f32(w) / f32(h);
        camera->mAspect = orientation == 2 || orientation == 4 ? 1.0f / aspect : aspect;
      }
    }
    // Must come before the matrices are replaced, or previous and current would be equal. While
    // paused the previous pair is held, although the current pair is still refreshed from the
    // camera.
    if (!paused) {
      view.mPrevViewMatrix = view.mViewMatrix;
      view.mPrevProjMatrix = view.mProjMatrix;
    }
    // The planes keep old values here, which does no harm to the visibility tests: they return
    // false for a viewport without a camera before reading a plane.
    if (!camera) {
      view.mViewMatrix = view.mProjMatrix = KxMatrix::IDENTITY;
      continue;
    }
    view.mViewMatrix = camera->getViewMatrix();
    view.mProjMatrix = camera->getProjectionMatrix();
    const s32 rw = view.mRegion.right - view.mRegion.left, rh = view.mRegion.bottom - view.mRegion.top;
    const f32 vw = f32(mVirtualRect.right - mVirtualRect.left), vh = f32(mVirtualRect.bottom - mVirtualRect.top);
    // Scales and shifts clip space so that the region shows its own cut of a picture spread over
    // the virtual rectangle. With a virtual width of 200 and a region from 50 to 100, sx is 4 and
    // ox is 4 - 2 - 1 = 1; the region's edges, at -0.5 and 0 in the whole picture, land on -1 and
    // 1. The y offset has the opposite signs because y points up in clip space and down in the
    // rectangles.
    if (view.mMode == MODE_VIRTUAL && rw > 0 && rh > 0 && vw > 0 && vh > 0) {
      const f32 sx = vw / f32(rw), sy = vh / f32(rh);
      const f32 left = f32(view.mRegion.left - mVirtualRect.left), top = f32(view.mRegion.top - mVirtualRect.top);
      const f32 ox = sx - 2.0f * sx * left / vw - 1.0f, oy = 1.0f - sy + 2.0f * sy * top / vh;
      view.mProjMatrix = view.mProjMatrix * KxMatrix(sx, 0, 0, 0, 0, sy, 0, 0, 0, 0, 1, 0, ox, oy, 0, 1);
    }
    // A camera that is no longer alive is let go after its matrices were copied, so this frame can
    // still be drawn with them. The next update finds no camera and falls back to identity.
    if (!camera->isAlive()) {
      Lock lock(this);
      view.mpCamera = nullptr;
      continue;
    }
    buildFrustum(view, *camera);
  }
}

// Builds planes whose normals point inward, so a point inside gives a value of zero or more for
// each. The camera's axes are the columns of the view matrix's rotation, and it looks against the
// third one. Half the near rectangle's width is the near distance over the projection's x scale: a
// distance of 1 and a scale of 2 give 0.5.
void sCamera::buildFrustum(Viewport& view, const uCamera& camera) const {
  const KxMatrix& v = view.mViewMatrix;
  const KxMatrix& p = view.mProjMatrix;
  const KxVector3 eye = uCamera::eyeOf(v);
  const KxVector3 right(v.m[0][0], v.m[1][0], v.m[2][0]);
  const KxVector3 up(v.m[0][1], v.m[1][1], v.m[2][1]);
  const KxVector3 backward(v.m[0][2], v.m[1][2], v.m[2][2]);
  const KxVector3 forward = backward * -1.0f;
  const f32 nearPlane = camera.mNearPlane, farPlane = camera.mFarPlane;
  const KxVector3 nearCentre = eye + forward * nearPlane;
  const KxVector3 farCentre = eye + forward * farPlane;
  const f32 halfWidth = nearPlane / p.m[0][0], halfHeight = nearPlane / p.m[1][1];
  const KxVector3 topLeft = nearCentre - right * halfWidth + up * halfHeight;
  const KxVector3 topRight = nearCentre + right * halfWidth + up * halfHeight;
  const KxVector3 bottomLeft = nearCentre - right * halfWidth - up * halfHeight;
  const KxVector3 bottomRight = nearCentre + right * halfWidth - up * halfHeight;
  // A side plane through the eye and two neighbouring near corners, turned
  // so that the near plane's centre lies on its inner side.
  auto side = [&](const KxVector3& a, const KxVector3& b) {
    // The normal has unit length, so the plane equation yields a distance in world units;
    // isVisibleSphere compares it directly with the radius.
    KxVector3 n = (a - eye).cross(b - eye).normalized();
    f32 d = -n.dot(a);
    if (n.dot(nearCentre) + d < 0.0f) {
      n = n * -1.0f;
      d = -d;
    }
    return KxVector4(n.x, n.y, n.z, d);
  };
  view.mPlane[PLANE_TOP] = side(topLeft, topRight);
  view.mPlane[PLANE_LEFT] = side(bottomLeft, topLeft);
  view.mPlane[PLANE_BOTTOM] = side(bottomRight, bottomLeft);
  view.mPlane[PLANE_RIGHT] = side(topRight, bottomRight);
  // Seen from the origin along -z with near 1 and far 100, the near plane is (0, 0, -1, -1) and
  // the far plane (0, 0, 1, 100). A point at z = -5 gives 4 and 95, inside both.
  view.mPlane[PLANE_NEAR] = KxVector4(forward.x, forward.y, forward.z, -forward.dot(nearCentre));
  view.mPlane[PLANE_FAR] = KxVector4(backward.x, backward.y, backward.z, forward.dot(farCentre));
}

// Rejects a sphere only when it lies wholly behind one plane: with radius 2, a centre at distance
// -1.5 passes and one at -3 fails. A sphere beyond a corner of the frustum can pass although it is
// outside, so true means possibly visible.
bool sCamera::isVisibleSphere(u32 index, const KxVector3& centre, f32 radius) const {
  if (index >= VIEWPORT_MAX || !mViewport[index].getCamera()) return false;
  for (const KxVector4& plane : mViewport[index].mPlane)
    if (plane.x * centre.x + plane.y * centre.y + plane.z * centre.z + plane.w < -radius) return false;
  return true;
}

bool sCamera::isVisibleBox(u32 index, const KxVector3& minimum, const KxVector3& maximum) const {
  if (index >= VIEWPORT_MAX || !mViewport[index].getCamera()) return false;
  const KxVector3 centre = (minimum + maximum) * 0.5f;
  const KxVector3 half = (maximum - minimum) * 0.5f;
  for (const KxVector4& plane : mViewport[index].mPlane) {
    // The reach is how far the box extends from its centre along the plane's normal. A normal of
    // (0.6, 0.8, 0) and half sizes (1, 2, 3) give 2.2, so a centre at distance -2 still passes.
    // The minimum must not exceed the maximum, since negative half sizes would shrink the reach.
    const f32 reach = std::fabs(plane.x) * half.x + std::fabs(plane.y) * half.y + std::fabs(plane.z) * half.z;
    if (plane.x * centre.x + plane.y * centre.y + plane.z * centre.z + plane.w + reach < 0.0f) return false;
  }
  return true;
}

// Loads the context with the viewport's matrices and refreshes its matrix from world to screen
// pixels and the inverse. The region is worked out again because the mode may have changed since
// update; the view and projection are still the ones update stored.
void sCamera::setupViewport(cDraw* draw, Viewport& view) {
  updateRegion(view);
  const u32 orientation = displayOrientation();
  u32 turn = 0;
  const bool turned = orientationTurn(orientation, &turn);
  const KxMatrix rz = turned ? rotationZ(turn) : KxMatrix::IDENTITY;
  const KxMatrix projection = view.mProjMatrix * rz;
  const uCamera* camera = view.getCamera();
  // The distance from the camera to its target, or 100 when the viewport has no camera.
  const f32 distance = camera ? (camera->mCameraPos - camera->mTargetPos).length() : 100.0f;
  draw->setViewProjection(view.mViewMatrix, projection, view.mRegion, distance);
  if (sScene* scene = sScene::get()) {
    scene->setupFog(draw, true);
    scene->setupShadow(draw);
  }

  const KxRect& g = view.mRegion;
  const f32 l = f32(g.left), t = f32(g.top), r = f32(g.right), b = f32(g.bottom);
  const f32 w = f32(mScreenRect.right - mScreenRect.left), h = f32(mScreenRect.bottom - mScreenRect.top);
  // The negative y scale turns clip space's upward y into the screen's downward y. For a region
  // 100 by 50 at the origin, clip (-1, 1) scales to (-50, -25), and the shift by half the region
  // brings it to (0, 0).
  const KxMatrix scale(0.5f * (r - l), 0, 0, 0, 0, 0.5f * (t - b), 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
  KxMatrix out;
  if (orientation == 2 || orientation == 4)
    out = rz * translation(0.5f * h, 0.5f * w);
  else if (orientation == 3)
    out = rotationZ(KX_SIN_TABLE_SIZE / 2) * translation(0.5f * w, 0.5f * h);
  else
    out = translation(0.5f * w, 0.5f * h);
  // The factors apply from left to right: world to clip, clip to region pixels, region to its
  // place on the screen, then the screen's centre to the origin for the turn in out. Without a
  // turn, the last two shifts cancel.
  view.mScreenMatrix = view.mViewMatrix * projection * scale * translation(0.5f * (r - l), 0.5f * (b - t)) *
                       translation(l, t) * translation(-0.5f * w, -0.5f * h) * out;
  view.mInvScreenMatrix.inverse(view.mScreenMatrix);
}

// Records the target setup first and the viewports' drawing after it. Calls are therefore not in
// layer order: the combine quad on layer 9 is recorded before the units' work, which starts on
// layer 0. Layer and priority must be set ahead of the commands they belong to. Nothing returns
// early after beginBranch, which keeps the branch and the pushed state paired with their ends.
void sCamera::render(cDraw* draw, nDraw::Scene* scene) {
  if (!draw || !scene) return;
  scene->setClearColor(mBGColor);
  f32 background[4];
  colourOf(mBGColor, background);
  const f32 black[4] = {0, 0, 0, 1};
  const KxRect whole(0, 0, scene->getWidth(), scene->getHeight());
  const sRender* render = sRender::get();
  const bool fxaa = render && render->isEnableFXAA();
  const bool combine = scene->getCombineFilter();

  draw->beginBranch(1, "Primary Scene");
  draw->pushState(0);
  draw->setViewportIndex(0);
  draw->setLayer(1);
  draw->setPriority(0);
  draw->setFrameBuffer(scene->getFrameBuffer(1));
  draw->setBlendMode(0, kWhite);
  draw->setDepthStencilMode(1, 0);
  draw->setAlphaBlendMode(1, 0, 0);  // one, zero, add
  draw->setViewport(whole);
  draw->clear(7, background, 0, 1.0f);

  // The opaque layers' samples become the scene's picture once they are all drawn.
  if (combine && scene->getMultisample()) {
    draw->setLayer(6);
    draw->setPriority(0);
    // Frame buffer 6 is the picture drawCombineFilter samples, so the multisampled frame buffer 2
    // has to be copied into it first.
    nDraw::FrameBuffer* resolved = scene->getFrameBuffer(6);
    draw->setFrameBuffer(resolved);
    draw->clear(6, background, 0, 1.0f);
    draw->setFrameBuffer(scene->getFrameBuffer(2));
    draw->copyFrameBuffer(1, resolved);
  }
  if (scene->getStencil()) {
    draw->setLayer(0);
    draw->setPriority(0);
    draw->setFrameBuffer(scene->getFrameBuffer(10));
    draw->setBlendMode(0, kWhite);
    draw->setDepthStencilMode(1, 0);
    draw->setAlphaBlendMode(1, 0, 0);
    draw->setViewport(whole);
    draw->clear(6, background, 0, 1.0f);
  }
  if (combine) {
    draw->setLayer(9);
    draw->setPriority(0);
    draw->setFrameBuffer(scene->getFrameBuffer(9));
    draw->setViewport(whole);
    // Black under the combine quad; without a package that can draw it the
    // background shows, as it does with the filter off.
    draw->clear(1, KX_CAMERA_HANDLE(23, "IAFilter") ? black : background, 0, 1.0f);
    draw->pushState(1);
    if (fxaa) {
      if (const u32 slot = KX_CAMERA_HANDLE(8, "tBaseMap")) draw->setTexture(slot, colourOf(scene->getFrameBuffer(6)));
      writeScreenInverseSize(draw, scene);
    }
    // Without a render scene to choose, the plain copy.
    const u32 copySet = KX_CAMERA_HANDLE(9, "TFilter");
    const s32 copyPass = SHADER_HANDLE_HOLDER<CameraSites, 10>::get(copySet, "Copy");
    // The copy technique goes in before combineFilters is called, so it is already in place when
    // there is no sScene or the filters pick nothing.
    if (copySet && copyPass >= 0) draw->setTechnique(copySet, u32(copyPass));
    if (sScene* filters = sScene::get()) filters->combineFilters(draw);
    drawCombineFilter(draw, scene);
    draw->popState(1);
  } else {
    draw->setLayer(10);
    draw->setPriority(0);
    draw->setFrameBuffer(scene->getFrameBuffer(10));
    draw->clear(1, background, 0, 1.0f);
  }

  sUnit* units = sUnit::get();
  for (Viewport& view : mViewport) {
    if (!view.mVisible) continue;
    draw->setLayer(0);
    draw->setPriority(0);
    draw->setViewportIndex(view.mIndex);
    setupViewport(draw, view);
    draw->setScene(scene);
    if (units) units->draw(draw);
    // With the combine filter on, the one quad recorded above covers the whole scene, so a
    // viewport needs no copy of its own. With it off, the rest of the loop carries the picture to
    // the output for this viewport alone.
    if (combine) continue;
    if (sRender* renderer = fxaa ? sRender::get() : nullptr) {
      draw->setLayer(9);
      draw->setPriority(0);
      draw->pushState(1);
      // The antialiasing pass samples the work buffer while it draws into frame buffer 9, so the
      // picture is copied across before the target is switched.
      renderer->copyToWorkBuffer(draw, false);
      draw->setFrameBuffer(scene->getFrameBuffer(9));
      nDraw::Texture* work = colourOf(renderer->getWorkBuffer());
      const u32 set = KX_CAMERA_HANDLE(11, "TAntialiasing");
      const s32 pass = SHADER_HANDLE_HOLDER<CameraSites, 12>::get(set, "FXAA");
      if (work && set && pass >= 0 && work->getWidth() && work->getHeight()) {
        if (const u32 slot = KX_CAMERA_HANDLE(13, "tBaseMap")) draw->setTexture(slot, work);
        writeScreenInverseSize(draw, scene);
        draw->setTechnique(set, u32(pass));
        draw->setPrimitiveType(4);
        draw->setInputLayout(KX_CAMERA_HANDLE(14, "IAFxaaFilter"));
        bindPointSampler(draw, KX_CAMERA_HANDLE(15, "SSFilter"), KX_CAMERA_HANDLE(16, "SSPoint"));
        if (nDraw::Texture* depth = depthOf(scene->getFrameBuffer(6)))
          if (const u32 slot = KX_CAMERA_HANDLE(17, "tDepthMap")) draw->setTexture(slot, depth);
        draw->setBlendMode(0, kWhite);
        draw->setDepthStencilMode(0, 0);
        draw->setCullMode(0);
        draw->setAlphaTest(false, 0);
        f32 r[4];
        // The coordinates follow the viewport set up above, so the quad samples just this
        // viewport's part of the work buffer. The size check in the condition protects the
        // divisions.
        viewportCoordinates(draw, work, targetHeight(draw), r);
        uFilter::drawQuad(draw, r, KX_CAMERA_HANDLE(14, "IAFxaaFilter"));
      }
      draw->popState(1);
    }
    draw->setLayer(10);
    draw->setPriority(0);
    // The colour texture may be null; drawSystemCopy then returns before it changes any state.
    if (nDraw::FrameBuffer* picture = scene->getFrameBuffer(9)) drawSystemCopy(draw, picture->getColorTexture());
  }
  draw->popState(0);
  draw->endBranch();
}

// Draws the quad with whatever technique is current and sets none itself, so render has to choose
// one first. A picture without a colour texture or with a zero side returns before the state is
// touched, which also guards the divisions below.
void sCamera::drawCombineFilter(cDraw* draw, nDraw::Scene* scene) {
  if (!draw || !scene) return;
  const nDraw::FrameBuffer* picture = scene->getFrameBuffer(6);
  nDraw::Texture* colour = colourOf(picture);
  if (!colour || colour->getWidth() == 0 || colour->getHeight() == 0) return;
  draw->setPrimitiveType(4);
  bindPointSampler(draw, KX_CAMERA_HANDLE(18, "SSFilter"), KX_CAMERA_HANDLE(19, "SSPoint"));
  if (const u32 slot = KX_CAMERA_HANDLE(20, "tBaseMap")) draw->setTexture(slot, colour);
  if (nDraw::Texture* depth = depthOf(picture))
    if (const u32 slot = KX_CAMERA_HANDLE(21, "tDepthMap")) draw->setTexture(slot, depth);
  draw->setBlendMode(0, kWhite);
  draw->setDepthStencilMode(0, 0);
  draw->setCullMode(0);
  draw->setAlphaTest(false, 0);
  // u to the right and v upward over the part of the texture the scene uses.
  const f32 u = f32(scene->getWidth()) / f32(colour->getWidth());
  // The scene may fill only part of its texture: 1280 by 720 within 2048 by 1024 gives u = 0.625
  // and v = 0.703. The top edge gets v and the bottom edge 0, as in viewportCoordinates.
  const f32 v = f32(scene->getHeight()) / f32(colour->getHeight());
  const f32 r[4] = {0.0f, v, u, 0.0f};
  uFilter::drawQuad(draw, r, KX_CAMERA_HANDLE(22, "IAFilter"));
}
