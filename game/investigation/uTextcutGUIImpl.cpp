/*
 * Caches the layout's frame, page and the page's two message objects in setup, then lets setText
 * fill the page and show start the zoom that move carries on each frame until it reaches 1. The
 * text and the shown flag are independent, so setText and show may come in either order. The
 * setters test the cached pointers, so on a layer without its layout they change no instance.
 */
#include "game/investigation/uTextcutGUIImpl.h"

#include <algorithm>
#include <cstring>

#include "engine/gui/cGUIObjMessage.h"

KX_DEFINE_DTI(uTextcutGUIImpl, uAppGUI, 0);

namespace {
constexpr u32 FRAME_ALIGNMENT = 5, FRAME_RESOLUTION_ADJUST = 5;
}  // namespace

uTextcutGUIImpl::uTextcutGUIImpl(s32 layer) : uAppGUI(LAYOUT_PATH), mLayer(layer) {
  setDrawView(DRAW_VIEW_GUI);
  setShown(false);
}

void uTextcutGUIImpl::setup() {
  uAppGUI::setup();
  setDrawView(DRAW_VIEW_GUI);
  setShown(false);
  mpFrame = kxCast<cGUIInstNull>(getInstance(u32(FRAME_INSTANCE)));
  mpPage = kxCast<cGUIInstAnimation>(getInstance(u32(PAGE_INSTANCE)));
  // Without a layout there is nothing to look up (and nothing to report).
  if (getResource()) {
    const bool japanese = isJapanese();
    mpTitle = getObject<cGUIObjMessage>(mpPage, japanese ? TITLE_OBJECT : TITLE_OBJECT_OTHER);
    mpBody = getObject<cGUIObjMessage>(mpPage, japanese ? BODY_OBJECT : BODY_OBJECT_OTHER);
  }
  setPriority(mLayer == 0 ? 0 : UPPER_PRIORITY);
  mPos = KxVector3(0, 0, 0);
  if (mpFrame) mpFrame->setAlignment(FRAME_ALIGNMENT);
}

void uTextcutGUIImpl::setText(const char* body, const char* title) {
  // The title alone picks the sequence. With a null title the title object keeps its old text, and
  // only the untitled sequence is set.
  if (mpPage) mpPage->setSequenceId(s32(title ? SEQ_TITLED : SEQ_UNTITLED));
  if (title && mpTitle) mpTitle->setMessage(title, u32(std::strlen(title)));
  if (mpBody) {
    if (body)
      mpBody->setMessage(body, u32(std::strlen(body)));
    else
      mpBody->clearMessage();
  }
}

void uTextcutGUIImpl::applyZoom() {
  // The zoom doubles as brightness: a start at 0.2 tints the frame to a fifth, with alpha kept at
  // 1.
  if (mpFrame) mpFrame->setColorScale(KxVector4(mZoom, mZoom, mZoom, 1.0f));
  if (mpPage) {
    mpPage->setScaleX(mZoom);
    mpPage->setScaleY(mZoom);
  }
}

void uTextcutGUIImpl::show(bool smallStart) {
  setShown(true);
  mZoom = smallStart ? SMALL_ZOOM : 1.0f;
  applyZoom();
  if (mpFrame) mpFrame->setResolutionAdjust(FRAME_RESOLUTION_ADJUST);
}

void uTextcutGUIImpl::hide() { setShown(false); }

void uTextcutGUIImpl::setColor(const KxVector4& color) {
  // Lasts only until the next move while the zoom is below 1, because applyZoom writes the same
  // colour scale.
  if (mpFrame) mpFrame->setColorScale(color);
}

void uTextcutGUIImpl::setPositionX(f32 x) {
  if (mpPage) mpPage->setPositionX(x);
}

bool uTextcutGUIImpl::isHit(const KxPoint& at) const { return isShown() && checkHitObject(mpPage, at); }

void uTextcutGUIImpl::move() {
  if (mZoom < 1.0f) {
    // 60 % of the way left a frame; a long frame moves no further than that.
    mZoom += (1.0f - mZoom) * std::min(getDeltaTime(), 1.0f) * 0.6f;
    // The approach never quite reaches 1 by itself. At a delta of 1 a start of 0.2 goes 0.68,
    // 0.872, 0.949, 0.980, 0.992, so the fifth frame snaps to 1 and the zooming stops.
    if (mZoom > 0.99f) mZoom = 1.0f;
    applyZoom();
  }
  uAppGUI::move();
}
