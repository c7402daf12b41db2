/*
 * Shows still pictures on three layout layers and steps their fades, zoom and shake once a pass.
 * The controller looks up a table row, then either hands it to the top view or loads its texture
 * into a layer, sets kind and rectangle and shows it. Each layer keeps its own alpha, scale and
 * kind, pushes them to its root instance, and swaps unused pictures for a dummy while drawing.
 * Layer 0 carries the current cut, and layer 2 holds the outgoing picture during a cross-fade. The
 * controller's fade state waits for a layer's fade rate to reach zero, and its cut flag, shown row
 * and zoom follow layer 0. Saving writes that layer 0 state, and loading checks the whole block
 * before it opens anything.
 */
#include "game/script/uEventcutGUI.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/cInterpolator.h"
#include "engine/core/sResource.h"
#include "engine/framework/sAppPad.h"
#include "engine/framework/sAppTouch.h"
#include "engine/gui/cGUIObjPolygon.h"
#include "engine/gui/rGUI.h"
#include "engine/gui/sGUI.h"
#include "engine/render/rTexture.h"
#include "game/framework/sAppEffect.h"
#include "game/framework/sAppFade.h"
#include "game/framework/sAppFlag.h"
#include "game/framework/sAppUnit.h"
#include "game/framework/uFader.h"
#include "game/framework/uTopViewGUI.h"

KX_DEFINE_DTI(uEventcutGUIImpl, uAppGUI, 0);
KX_DEFINE_DTI(uEventcutGUI, uAppGUI, 0);

namespace {

// Doubles as the limit below which a zoom duration counts as no zoom.
constexpr f32 EPSILON = 1.1920929e-7f;
constexpr u32 DRAW_VIEW_GUI = 4, DRAW_VIEW_SCENE = 1;

// The kind tables of layers 0 and 2; layer 1 has one sequence and one slot.
constexpr u32 SEQUENCES[2][uEventcutGUIImpl::KIND_NUM] = {{1000000, 1000001, 1000002, 1000007},
                                                          {1000004, 1000005, 1000006, 1000007}};
// Layer 2 reads the second row of both tables: its kind 2 gives slot 22 and sequence 1000006. Kind
// 3 has the same slot and sequence in both rows.
constexpr s32 SLOTS[2][uEventcutGUIImpl::KIND_NUM] = {{17, 18, 23, 24}, {19, 21, 22, 24}};
constexpr u32 LAYER1_SEQUENCE = 1000003;
constexpr s32 LAYER1_SLOT = 20;

// Does nothing while the flag singleton does not exist, which lets the destructor call it at any
// time.
void setSystemFlag(u32 bit, bool on) {
  if (sAppFlag* flags = sAppFlag::get()) on ? flags->onFlag(0, bit) : flags->offFlag(0, bit);
}

bool isSystemFlag(u32 bit) { return sAppFlag::isSystemFlag(bit); }

// Loads at once and returns null for an empty path or a resource that is not a texture; the latter
// is released here, because the caller gets no pointer to release. A texture that is returned has
// to be released by the caller.
rTexture* requestTexture(const char* path) {
  sResource* manager = sResource::get();
  if (!manager || !path || !path[0]) return nullptr;
  cResource* got = manager->requestResource(&rTexture::DTI, path, sResource::REQUEST_NOW);
  rTexture* texture = kxCast<rTexture>(got);
  if (got && !texture) manager->releaseResource(got);
  return texture;
}

void clearEvFader() {
  if (sAppFade* fade = sAppFade::get())
    if (uBgFader* ev = fade->mpEvFader.get()) ev->request(ev->mValue, KxVector4(1, 1, 1, 1), 0);
}

}  // namespace

// ------------------------------------------------------------------ layer

uEventcutGUIImpl::uEventcutGUIImpl(s32 layer) : uAppGUI(LAYOUT_PATH), mLayer(layer) {
  // Loaded now: the owner opens cuts before the layer's first pass.
  setupPlay(true);
  // Binding has to follow setupPlay, as it looks up instances of the layout that call sets up.
  bindLayout();
  // Layer 1 has a single slot, so it starts on kind 0. The others start at -1, meaning no kind has
  // been set yet.
  mKind = mLayer == 1 ? 0 : -1;
  mPrevKind = mKind;
}

// The constructor has already set up and bound the layout, so the usual path runs the base setup
// and the draw settings without binding a second time, which would hide a cut opened in between.
void uEventcutGUIImpl::setup() {
  if (mBound) {
    uGUI::setup();
    setDrawView(DRAW_VIEW_GUI);
    setDrawMode(1);
  } else {
    setupPlay(true);
    bindLayout();
  }
}

void uEventcutGUIImpl::bindLayout() {
  mBound = true;
  mpInstRoot = kxCast<cGUIInstNull>(getInstance(u32(ROOT_INSTANCE)));
  mpInstPicture = kxCast<cGUIInstAnimation>(getInstance(u32(PICTURE_INSTANCE)));
  if (cGUIObjTexture* t = textureObject()) t->setSamplerState(0);
  // The layers differ in priority and depth: layer 0 gets priority 0 and depth -1, layer 2
  // priority 2 and depth -2. Layer 1 gets priority 300 and keeps the depth state the layout gave
  // it.
  if (mLayer == 1) {
    setRootDrawModes(2, getRootDrawMode(1));
    setPriority(300);
  } else {
    setPriority(mLayer == 0 ? 0 : 2);
    setDepth(mLayer == 0 ? -1.0f : -2.0f);
    setRootDrawModes(3, 3);
  }
  setShown(false);
  applyColor();
}

// Looked up on each call and null when the layout lacks the instance, its animation root or the
// object, so callers test the result.
cGUIObjTexture* uEventcutGUIImpl::textureObject() const {
  if (!mpInstPicture || !mpInstPicture->getAnimationRoot()) return nullptr;
  return kxCast<cGUIObjTexture>(mpInstPicture->getAnimationRoot()->getObject(TEXTURE_OBJECT));
}

s32 uEventcutGUIImpl::slotOf(s32 index) const {
  if (mLayer == 1) return LAYER1_SLOT;
  if (index < 0 || index >= KIND_NUM) return -1;
  return SLOTS[mLayer == 0 ? 0 : 1][index];
}

// Cancels a running fade and returns to full alpha, so a fade meant for a newly shown picture must
// be started after this call. With zoomIn the layer starts at a fifth of its size and move() grows
// it to 1.
void uEventcutGUIImpl::show(bool zoomIn) {
  mAlpha = 1.0f;
  mFadeRate = 0.0f;
  setShown(true);
  mLayerScale = zoomIn ? 0.2f : 1.0f;
  applyColor();
}

void uEventcutGUIImpl::hide() { setShown(false); }

// On layers 0 and 2 a kind outside 0 to 3 becomes 0. The kind being replaced is kept in mPrevKind,
// from which the next draw learns that there is a slot to release.
void uEventcutGUIImpl::setKind(s32 kind) {
  if (hasKindTables()) {
    if (kind < 0 || kind >= KIND_NUM) kind = 0;
    playPictureSequence(SEQUENCES[mLayer == 0 ? 0 : 1][kind]);
  } else {
    playPictureSequence(LAYER1_SEQUENCE);
  }
  mPrevKind = mKind;
  mKind = kind;
}

void uEventcutGUIImpl::playPictureSequence(u32 id) {
  if (!mpInstPicture) return;
  // The sequence's own values must not take over what the owner placed.
  const u32 first = getRootDrawMode(0), second = getRootDrawMode(1), priority = getPriority();
  // Draw modes, sampler and priority are read before the sequence changes and written back after
  // it. The texture rectangle is not among them, so callers set it after setKind().
  cGUIObjTexture* t = textureObject();
  const u32 sampler = t ? t->getSamplerState() : 0;
  mpInstPicture->setSequenceId(s32(id));
  setRootDrawModes(first, second);
  if (t) t->setSamplerState(sampler);
  setPriority(priority);
}

// The sign gives the direction. A time of -30 starts at alpha 1 and loses 1/30 per unit of delta
// time; 30 starts at 0 and gains as much. Zero starts no fade and leaves alpha and rate alone,
// which also avoids a division by zero.
void uEventcutGUIImpl::fade(f32 time) {
  if (mLayer != 2) setRootDrawModes(3, 3);
  if (time < 0.0f) {
    mAlpha = 1.0f;
    mFadeRate = 1.0f / time;
  } else if (time > 0.0f) {
    mAlpha = 0.0f;
    mFadeRate = 1.0f / time;
  }
  applyColor();
}

// Returns the pointer held by the layout's texture entry without taking a reference, or null when
// the index has no slot or the entry no texture.
rTexture* uEventcutGUIImpl::getPictureTexture(s32 index) const {
  const s32 slot = slotOf(index);
  const nGUI::TextureInfo* info = getResource() && slot >= 0 ? getResource()->getTexture(u32(slot)) : nullptr;
  return info ? info->mpTexture : nullptr;
}

void uEventcutGUIImpl::replacePicture(rTexture* texture, s32 index) {
  const s32 slot = slotOf(index);
  if (slot < 0) return;
  changeTexture(getResource(), u32(slot), texture);
  // The picture object shows the picture it was last given; the entry is
  // looked up again, since an empty slot had none to take.
  if (cGUIObjTexture* t = textureObject()) {
    t->setTextureId(~0u);
    t->setTextureId(u32(slot));
  }
}

// Puts the placeholder texture into the slot, so the slot lets go of its picture. The reference
// from the request is given back afterwards, since the slot holds its own. If the dummy cannot be
// loaded, the slot keeps its picture.
void uEventcutGUIImpl::putDummy(s32 index) {
  const s32 slot = slotOf(index);
  rTexture* dummy = slot >= 0 ? requestTexture(DUMMY_PATH) : nullptr;
  if (!dummy) return;
  changeTexture(getResource(), u32(slot), dummy);
  sResource::get()->releaseResource(dummy);
}

void uEventcutGUIImpl::hideCut() {
  // A negative previous kind names no slot: the draw releases it.
  if (mPrevKind >= 0) putDummy(mPrevKind);
}

void uEventcutGUIImpl::setDepth(f32 depth) {
  if (mpInstRoot) mpInstRoot->setPositionZ(depth);
}

f32 uEventcutGUIImpl::getDepth() const { return mpInstRoot ? mpInstRoot->getPositionZ() : 0.0f; }

void uEventcutGUIImpl::setPositionX(f32 x) {
  if (mpInstPicture) mpInstPicture->setPositionX(x);
}

f32 uEventcutGUIImpl::getPositionX() const { return mpInstPicture ? mpInstPicture->getPositionX() : 0.0f; }

// The root's two draw modes are its draw pass and depth state.
void uEventcutGUIImpl::setRootDrawModes(u32 first, u32 second) {
  if (!mpInstRoot) return;
  mpInstRoot->setDrawPass(first);
  mpInstRoot->setDepthState(second);
}

u32 uEventcutGUIImpl::getRootDrawMode(u32 n) const {
  if (!mpInstRoot) return 0;
  return n == 0 ? mpInstRoot->getDrawPass() : mpInstRoot->getDepthState();
}

KxRect uEventcutGUIImpl::getTextureRect() const {
  const cGUIObjTexture* t = textureObject();
  if (!t) return KxRect(0, 0, 0, 0);
  const KxFloat4 r = t->getTextureRect();
  return KxRect(s32(r.v[0]), s32(r.v[1]), s32(r.v[2]), s32(r.v[3]));
}

void uEventcutGUIImpl::setTextureRect(const KxRect& rect) {
  if (cGUIObjTexture* t = textureObject())
    t->setTextureRect(KxFloat4{{f32(rect.left), f32(rect.top), f32(rect.right), f32(rect.bottom)}});
}

void uEventcutGUIImpl::setColor(const KxVector4& color) {
  mColor = color;
  applyColor();
}

// Pushes colour, alpha and scale to the root together. The fade alpha multiplies the tint's own
// alpha, so a tint of 0.5 halfway through a fade gives 0.25 and neither value overwrites the
// other.
void uEventcutGUIImpl::applyColor() {
  if (mpInstRoot) {
    mpInstRoot->setColorScale(KxVector4(mColor.x, mColor.y, mColor.z, mColor.w * mAlpha));
    mpInstRoot->setScaleX(mLayerScale);
    mpInstRoot->setScaleY(mLayerScale);
  }
}

bool uEventcutGUIImpl::isHit(const KxPoint& at) const { return checkHitObject(mpInstPicture, at); }

void uEventcutGUIImpl::move() {
  const f32 dt = getDeltaTime();
  if (mFadeRate != 0.0f) {
    mAlpha += mFadeRate * dt;
    // Reaching either end clamps alpha and zeroes the rate. The zero rate is what isFadeEnd()
    // reports, and the controller waits for it to finish its fade state.
    if (mAlpha <= 0.0f || mAlpha >= 1.0f) {
      mAlpha = std::clamp(mAlpha, 0.0f, 1.0f);
      mFadeRate = 0.0f;
    }
  }
  if (mLayerScale < 1.0f) {
    // Covers 60% of the remaining distance per unit of delta time, with the step capped at 1 so it
    // cannot overshoot. From 0.2 with a delta of 1 it goes 0.68, 0.872, 0.949, 0.980, 0.992; the
    // last is past 0.99 and snaps to 1, since the easing alone would only creep towards it.
    mLayerScale += (1.0f - mLayerScale) * std::min(dt, 1.0f) * 0.6f;
    if (mLayerScale > 0.99f) mLayerScale = 1.0f;
  }
  applyColor();
  mTouched = false;
  if (isShown()) {
    const cTouchBuffer* touch = sAppTouch::getCurrentBuffer();
    sAppPad* pad = kxCast<sAppPad>(sPad::get());
    const bool touched = (touch && touch->mOn == 1) || (pad && pad->getTable(0).isOn(14));
    // The pad entry can signal the touch, but the position comes from the touch buffer, so without
    // a buffer the layer does not count as touched.
    if (touched && touch) mTouched = isHit(KxPoint{s32(touch->mCurrent.x), s32(touch->mCurrent.y)});
  }
  // Hidden since it was shown: the draw releases the kind shown before.
  if (mWasShown && !isShown()) mPrevKind = -mPrevKind;
  mWasShown = isShown();
  uAppGUI::move();
}

// Releases a replaced picture here, once per change. With a previous kind of 1 and a current kind
// of 2 on layer 0, slot 18 gets the dummy and mPrevKind becomes 2, so the next draw finds nothing
// to do.
void uEventcutGUIImpl::draw(cDraw* draw) {
  if (mPrevKind < 0) {
    if (!isShown()) return;
    putDummy(-mPrevKind);
    mPrevKind = mKind;
  } else if (mPrevKind != mKind) {
    putDummy(mPrevKind);
    mPrevKind = mKind;
  }
  if (isShown()) uAppGUI::draw(draw);
}

// ------------------------------------------------------------------ event-cut GUI

uEventcutGUI::uEventcutGUI() {
  // Loaded before the early return, so rows can be looked up even when no layers could be created.
  mTable.load();
  sAppUnit* units = sAppUnit::get();
  if (!units) return;
  for (u32 n = 0; n < LAYER_NUM; ++n) {
    auto* layer = new uEventcutGUIImpl(s32(n));
    const u64 groups = n == 0 ? sAppUnit::MASK_PAUSE_GUI_EXCEPT_MOVIE : sAppUnit::MASK_PAUSE_GUI;
    // A layer the unit manager refuses is deleted here and its reference stays null. That is why
    // the methods below test getLayerUnit() before using a layer.
    if (units->addUnit(sAppUnit::LINE_GUI_00, layer, groups))
      mLayer[n] = layer;
    else
      delete layer;
  }
}

uEventcutGUI::~uEventcutGUI() { setSystemFlag(CUT_FLAG, false); }

// The layers are units of their own, so they are killed explicitly and their references dropped
// before this unit goes.
void uEventcutGUI::kill() {
  setSystemFlag(CUT_FLAG, false);
  for (auto& layer : mLayer) {
    if (uEventcutGUIImpl* l = layer.get()) l->kill();
    layer = nullptr;
  }
  uAppGUI::kill();
}

uEventcutGUIImpl* uEventcutGUI::getLayerUnit(s32 layer) const {
  return layer >= 0 && u32(layer) < LAYER_NUM ? mLayer[layer].get() : nullptr;
}

const APP_PARAM_EVENTCUT::PARAM* uEventcutGUI::row(s32 n) const { return n >= 0 ? mTable.row(u32(n)) : nullptr; }

// The path is built from the row and the language setting. When the texture cannot be loaded, the
// slot keeps what it held and the answer is false. The local reference is released after the slot
// has taken its own.
bool uEventcutGUI::loadPicture(uEventcutGUIImpl* layer, const APP_PARAM_EVENTCUT::PARAM& r, s32 index) {
  char path[nAppPicture::PATH_LENGTH + 1];
  nAppPicture::copyPicturePath(path, r.iospath.c_str(), nAppPicture::PATH_LENGTH, isJapanese());
  rTexture* texture = requestTexture(path);
  if (!texture) return false;
  layer->replacePicture(texture, index);
  sResource::get()->releaseResource(texture);
  return true;
}

void uEventcutGUI::openCut(s32 n, s32 layerNo, bool zoomIn, bool arg) {
  const APP_PARAM_EVENTCUT::PARAM* r = row(n);
  if (!r) return;
  // Any value other than -1 sends the row to the top view, which is created on demand. This path
  // returns before the shown row and the cut flag are touched, so those describe cuts shown on
  // this unit's own layer 0.
  if (r->topview != -1) {
    sAppUnit* units = sAppUnit::get();
    if (!units) return;
    if (!units->isExistTopViewGUI()) units->createTopViewGUI();
    if (!units->isExistTopViewGUI()) return;
    cUnitRef<uTopViewGUI> top = units->getTopViewGUI();
    top->open(r->topview, r->sequence, layerNo, zoomIn, arg);
    top->setPositionX(layerNo, 0.0f);
    top->setSpeed(layerNo, 1.0f);
    return;
  }
  uEventcutGUIImpl* layer = getLayerUnit(layerNo);
  if (!layer) return;
  const s32 kind = kindOf(*r);
  loadPicture(layer, *r, kind == 3 ? 3 : 0);
  layer->setKind(kind);
  KxRect rect;
  if (layerNo == 0) {
    static constexpr KxRect RECTS[4] = {{0, 0, 1024, 564}, {0, 0, 1903, 564}, {0, 0, 1024, 1128}, {0, 0, 2048, 1130}};
    rect = RECTS[kind];
  } else {
    rect = n == 27 ? KxRect(0, 0, 928, 480) : KxRect(0, 20, 1024, 549);
  }
  // Set after setKind(), because the sequence change there does not preserve the rectangle.
  layer->setTextureRect(rect);
  layer->show(zoomIn);
  if (layerNo == 0) {
    setSystemFlag(CUT_FLAG, true);
    mShownRow = n;
  }
}

// Closes the layer both here and in the top view, since openCut() may have sent the cut to either.
// For layer 0 it also clears the cut flag and shown row and takes the layer out of the scene view.
void uEventcutGUI::closeCut(s32 layerNo) {
  uEventcutGUIImpl* layer = getLayerUnit(layerNo);
  if (layer) layer->hide();
  if (layerNo == 0) {
    setSystemFlag(CUT_FLAG, false);
    mShownRow = -1;
    setFront(false);
  }
  if (layer) layer->setDepth(0.0f);
  if (sAppUnit* units = sAppUnit::get())
    if (units->isExistTopViewGUI()) units->getTopViewGUI()->close(layerNo);
  clearEvFader();
  if (layerNo == 0) {
    // A zoom leaves its own rectangle on the picture, so the one saved when zooming began is put
    // back. Zeroing the duration then stops move() from writing the zoom rectangle again.
    if (mZoomActive)
      if (uEventcutGUIImpl* l0 = getLayerUnit(0)) l0->setTextureRect(mBaseRect);
    mZoomActive = false;
    mZoomDuration = 0.0f;
    mZoomTime = 0.0f;
  }
}

void uEventcutGUI::hideCut(s32 layerNo) {
  if (uEventcutGUIImpl* layer = getLayerUnit(layerNo)) layer->hideCut();
}

// Moves layer 0 between the scene's draw view and the GUI's. Going in front clears the cut flag;
// going back does not set it again, so a caller that needs the flag has to set it.
void uEventcutGUI::setFront(bool on) {
  mInFront = on;
  uEventcutGUIImpl* l0 = getLayerUnit(0);
  if (on) {
    setSystemFlag(CUT_FLAG, false);
    if (l0) {
      l0->setRootDrawModes(isSystemFlag(FRONT_FLAG) ? 1 : 3, 4);
      l0->setDrawView(DRAW_VIEW_SCENE);
    }
  } else if (l0) {
    l0->setRootDrawModes(3, 3);
    l0->setDrawView(DRAW_VIEW_GUI);
  }
}

void uEventcutGUI::setDepth(s32 layerNo, f32 depth) {
  if (uEventcutGUIImpl* layer = getLayerUnit(layerNo)) layer->setDepth(depth);
}

// The position is the share of the cut length: with a length of 30, a time of 15 places the
// picture at x 0.5.
void uEventcutGUI::setCutRate(s32 layerNo, f32 time) {
  uEventcutGUIImpl* layer = getLayerUnit(layerNo);
  // Without a length the rate means nothing: the picture stays.
  if (!layer || !(mCutLength > 0.0f)) return;
  layer->setPositionX(time / mCutLength);
}

// Copies layer 0's picture, kind and current rectangle to layer 2 and fades that copy out while
// layer 0 already holds the new picture. The copy has to come first, as loading the new row can
// replace the old texture. Layer 0's rectangle and shown state are left alone, and the row's top
// view entry is not consulted.
void uEventcutGUI::crossFade(s32 n, f32 time) {
  uEventcutGUIImpl* l0 = getLayerUnit(0);
  uEventcutGUIImpl* l2 = getLayerUnit(2);
  const APP_PARAM_EVENTCUT::PARAM* r = row(n);
  if (!l0 || !l2 || !r) return;
  // The kind is -1 until one has been set, so it is clamped before it serves as a slot index.
  const s32 oldKind = std::clamp(l0->getKind(), 0, uEventcutGUIImpl::KIND_NUM - 1);
  if (rTexture* old = l0->getPictureTexture(oldKind)) l2->replacePicture(old, oldKind);
  l2->setKind(oldKind);
  l2->setTextureRect(l0->getTextureRect());
  l2->show(false);
  // The sign of the time is ignored and 0 becomes 1, so layer 2 is certain to get a falling fade.
  // It follows show(), which would cancel it.
  l2->fade(-(time == 0.0f ? 1.0f : std::fabs(time)));
  const s32 kind = kindOf(*r);
  loadPicture(l0, *r, kind);
  l0->setKind(kind);
  l0->setRootDrawModes(3, 3);
  l2->setRootDrawModes(3, 3);
  mFadeState = FADE_CROSS;
  mShownRow = n;
}

// A negative time fades out and forgets the shown row at once; a positive one fades in. The cut
// flag is cleared for either, and move() sets it again when a fade-in ends, unless layer 0 is in
// front.
void uEventcutGUI::fade(f32 time) {
  if (time < 0.0f) {
    mFadeState = FADE_OUT;
    mShownRow = -1;
  } else if (time > 0.0f) {
    mFadeState = FADE_IN;
  }
  setSystemFlag(CUT_FLAG, false);
  if (uEventcutGUIImpl* l0 = getLayerUnit(0)) l0->fade(time);
}

bool uEventcutGUI::isZooming() const { return mZoomDuration > EPSILON && mZoomTime < mZoomDuration; }

// Interpolates each edge on its own and truncates to whole texels. A zoom kind outside 1 to 3 runs
// linearly.
KxRect uEventcutGUI::zoomNow() const {
  const u32 mode = mZoomKind >= 1 && mZoomKind <= 3 ? u32(mZoomKind) : KX_EASE_LINEAR;
  const f32 e = kxEase(mode, mZoomTime, mZoomDuration);
  auto at = [e](s32 a, s32 b) { return s32(f32(a) + f32(b - a) * e); };
  return KxRect(at(mZoomFrom.left, mZoomTo.left), at(mZoomFrom.top, mZoomTo.top), at(mZoomFrom.right, mZoomTo.right),
                at(mZoomFrom.bottom, mZoomTo.bottom));
}

// Builds a target rectangle from an offset and a magnification, then restarts the clock. The
// offset is limited to a quarter of the picture each way and the magnification to 1 to 2. For a
// base of 1024 by 564 with dx 100, dy 0 and zoom 2, the shift of 266 is cut to 256, the centre is
// (768, 282) and the target is (512, 141, 1024, 423).
void uEventcutGUI::setZoom(f32 dx, f32 dy, s32 kind, f32 zoom, f32 time) {
  uEventcutGUIImpl* l0 = getLayerUnit(0);
  // The base rectangle is taken once, when zooming begins. Later calls reuse it, so successive
  // zooms do not build on an already cropped picture.
  if (!mZoomActive) {
    mBaseRect = l0 ? l0->getTextureRect() : KxRect(0, 0, 0, 0);
    mZoomActive = true;
  }
  const KxRect& b = mBaseRect;
  const s32 w = b.right - b.left, h = b.bottom - b.top;
  const s32 cx = s32(f32(w) / 2.0f + f32(std::clamp(s32(dx * 2.665f), -w / 4, w / 4)));
  const s32 cy = s32(f32(h) / 2.0f + f32(std::clamp(s32(dy * 2.6666667f), -h / 4, h / 4)));
  const f32 scale = zoom < 1.0f ? 1.0f : 1.0f / std::min(zoom, 2.0f);
  const s32 hw = s32(scale * f32(w)) / 2, hh = s32(scale * f32(h)) / 2;
  // Has to precede the assignments below, because zoomNow() reads the old target, time, duration
  // and kind. A zoom still under way continues from its present rectangle; otherwise the start is
  // the base rectangle.
  mZoomFrom = isZooming() ? zoomNow() : b;
  mZoomTo = KxRect(cx - hw, cy - hh, cx + hw, cy + hh);
  mZoomDuration = time > 0.0f ? time : EPSILON;
  mZoomTime = 0.0f;
  mZoomKind = kind;
}

// A shown layer 0 or 2 answers for itself. Layer 1, and a hidden or absent layer, defers to the
// top view's part of the same number.
bool uEventcutGUI::isHit(s32 layerNo, const KxPoint& at) const {
  const uEventcutGUIImpl* layer = getLayerUnit(layerNo);
  if (layer && layer->isShown() && layer->hasKindTables()) return layer->isHit(at);
  sAppUnit* units = sAppUnit::get();
  if (!units || !units->isExistTopViewGUI()) return false;
  const uTopViewGUIImpl* part = units->getTopViewGUI()->getPart(layerNo);
  return part && part->getAnimationInstance() && part->checkHitObject(part->getAnimationInstance(), at);
}

void uEventcutGUI::setColor(const KxVector4& color) {
  for (auto& layer : mLayer)
    if (uEventcutGUIImpl* l = layer.get()) l->setColor(color);
}

void uEventcutGUI::move() {
  uEventcutGUIImpl* l0 = getLayerUnit(0);
  uEventcutGUIImpl* l2 = getLayerUnit(2);
  // 1. The fades.
  if (mFadeState == FADE_OUT && l0 && l0->isFadeEnd()) {
    mFadeState = FADE_IDLE;
    if (!mInFront) l0->setRootDrawModes(3, l0->getRootDrawMode(1));
    mShownRow = -1;
  } else if (mFadeState == FADE_IN && l0 && l0->isFadeEnd()) {
    mFadeState = FADE_IDLE;
    if (!mInFront) {
      setSystemFlag(CUT_FLAG, true);
      l0->setRootDrawModes(3, l0->getRootDrawMode(1));
    }
  } else if (mFadeState == FADE_CROSS && l2 && l2->isFadeEnd()) {
    mFadeState = FADE_IDLE;
    l2->hide();
    if (l0) l0->setRootDrawModes(3, l0->getRootDrawMode(1));
  }
  // 3. Layer 0 shakes with the screen.
  if (l0 && l0->isShown()) {
    // Starts from the base position each pass, so the shake offset replaces the last one and does
    // not add up.
    KxVector3 p = mBasePos;
    if (const sAppEffect* effect = sAppEffect::get()) {
      p.x += effect->mRawQuakeOffset[0].x;
      p.y += effect->mRawQuakeOffset[0].y;
    }
    l0->mPos = p;
  }
  // 4. The zoom.
  if (!mZoomPause) mZoomTime = std::min(mZoomTime + getDeltaTime(), mZoomDuration);
  if (mZoomDuration > EPSILON && l0) l0->setTextureRect(zoomNow());
  uAppGUI::move();
}

// Block: row s32, depth f32, zoom kind s32, from [4], to [4], time f32,
// duration f32, base rectangle [4].
void uEventcutGUI::saveState(cSaveBlock& out) const {
  const uEventcutGUIImpl* l0 = getLayerUnit(0);
  auto putRect = [&](u32 at, const KxRect& r) {
    out.putS32(at, r.left), out.putS32(at + 4, r.top), out.putS32(at + 8, r.right), out.putS32(at + 12, r.bottom);
  };
  out.putS32(0, mShownRow);
  // A depth of -1 stands for a layer that is not in front; loadState() restores the front state
  // for depths of 0 or more.
  out.putF32(4, mInFront && l0 ? l0->getDepth() : -1.0f);
  out.putS32(8, mZoomKind);
  putRect(12, mZoomFrom);
  putRect(28, mZoomTo);
  out.putF32(44, mZoomTime);
  out.putF32(48, mZoomDuration);
  putRect(52, mBaseRect);
}

// Rejects a short block, an infinite or NaN float and a row the table does not have. Row -1,
// meaning no cut, passes without the table being loaded. Being static, the check loads a table of
// its own.
bool uEventcutGUI::checkState(const cSaveBlockView& in) {
  if (in.room() < SAVE_SIZE) return false;
  for (u32 offset : {4u, 44u, 48u})
    if (!std::isfinite(in.getF32(offset))) return false;
  const s32 n = in.getS32(0);
  if (n == -1) return true;
  if (n < 0) return false;
  cAppParamHolder<APP_PARAM_EVENTCUT> table;
  table.load();
  return u32(n) < table.rowCount();
}

bool uEventcutGUI::loadState(const cSaveBlockView& in) {
  if (!checkState(in)) return false;
  auto getRect = [&](u32 at) {
    return KxRect(in.getS32(at), in.getS32(at + 4), in.getS32(at + 8), in.getS32(at + 12));
  };
  const s32 n = in.getS32(0);
  const f32 depth = in.getF32(4);
  if (n >= 0) {
    // The cut is opened first because openCut() raises the cut flag, which setFront(true) then
    // clears, and because it sets the full picture rectangle. The zoom fields follow, and the next
    // move() applies them to the picture.
    openCut(n, 0, false, false);
    if (depth >= 0.0f) {
      setFront(true);
      setDepth(0, depth);
    }
  }
  mZoomKind = in.getS32(8);
  mZoomFrom = getRect(12);
  mZoomTo = getRect(28);
  mZoomTime = in.getF32(44);
  mZoomDuration = in.getF32(48);
  mBaseRect = getRect(52);
  // Not stored in the block but derived from the duration, so closeCut(0) knows whether the base
  // rectangle has to be put back.
  mZoomActive = mZoomDuration > EPSILON;
  return true;
}
