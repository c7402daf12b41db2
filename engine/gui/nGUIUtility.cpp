/*
 * Converts GUI rectangles, offsets and positions between the layout's space, the turned screen and
 * the camera viewports, and decodes message text. The overloads without an orientation look it up
 * and pass it to the explicit ones. Both viewport conversions first turn the viewport's region
 * through rotateRect, so they measure in the turned screen. No state is kept here; values come
 * from the main, GUI, render and camera systems on each call.
 */
#include "engine/gui/nGUIUtility.h"

#include <cmath>
#include <utility>

#include "engine/framework/sMain.h"
#include "engine/gui/nGUITrack.h"
#include "engine/gui/sGUI.h"
#include "engine/model/sCamera.h"
#include "engine/render/nDrawScene.h"
#include "engine/render/sRender.h"

namespace {

// Orientation 1 stands in while there is no main system; rotateRect and rotateOffsetScale leave
// their input unchanged for it.
u32 currentOrientation() {
  const sMain* main = sMain::get();
  return main ? main->getDeviceOrientation() : 1;
}

// Differences of pixel values wrap instead of overflowing.
inline s32 sub(s32 a, s32 b) { return s32(u32(a) - u32(b)); }

// The row vector v times m, with its fourth component.
KxVector4 transform(const KxVector4& v, const KxMatrix& m) {
  KxVector4 r;
  r.x = v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0] + v.w * m.m[3][0];
  r.y = v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1] + v.w * m.m[3][1];
  r.z = v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2] + v.w * m.m[3][2];
  r.w = v.x * m.m[0][3] + v.y * m.m[1][3] + v.z * m.m[2][3] + v.w * m.m[3][3];
  return r;
}

}  // namespace

bool nGUI::isLandscape(u32 orientation) { return orientation == 2 || orientation == 4; }

f32 nGUI::getFrameRate(u32 mode) { return mode == 1 ? 30.0f : 60.0f; }

// Edges are swapped along with the axes, so a sorted rectangle stays sorted. With w 100, (10, 20,
// 30, 40) in orientation 2 becomes (20, 70, 40, 90): the old right edge gives the new top.
KxRect nGUI::rotateRect(const KxRect& r, u32 orientation, s32 w, s32 h) {
  switch (orientation) {
    case 2: return KxRect(r.top, sub(w, r.right), r.bottom, sub(w, r.left));
    case 3: return KxRect(sub(w, r.right), sub(h, r.bottom), sub(w, r.left), sub(h, r.top));
    case 4: return KxRect(sub(h, r.bottom), r.left, sub(h, r.top), r.right);
    default: return r;
  }
}

KxRect nGUI::rotateRect(const KxRect& rect) {
  s32 w = 0, h = 0;
  if (const sRender* render = sRender::get())
    if (const nDraw::Scene* scene = render->getPrimaryScene()) {
      w = scene->getWidth();
      h = scene->getHeight();
    }
  return rotateRect(rect, currentOrientation(), w, h);
}

void nGUI::rotateOffsetScale(KxVector2* scale, KxVector2* offset, u32 orientation) {
  if (!isLandscape(orientation)) return;
  // Each new vector is built whole before it is stored, so both old components are still there to
  // read. An offset (3, 5) becomes (-5, 3) for kind 2 and (5, -3) for kind 4.
  if (offset) *offset = orientation == 2 ? KxVector2(-offset->y, offset->x) : KxVector2(offset->y, -offset->x);
  if (scale) *scale = KxVector2(scale->y, scale->x);
}

void nGUI::rotateOffsetScale(KxVector2* scale, KxVector2* offset) {
  rotateOffsetScale(scale, offset, currentOrientation());
}

KxRect nGUI::toScreenRect(const KxRect& rect, const KxVector2& scale, const KxVector2& offset) {
  KxMatrix m = KxMatrix::IDENTITY;
  if (const sGUI* gui = sGUI::get()) m.inverse(gui->getOrientationMatrix());
  auto corner = [&m](s32 x, s32 y, s32* ox, s32* oy) {
    const f32 fx = f32(x), fy = f32(y);
    *ox = toS32(std::round(fx * m.m[0][0] + fy * m.m[1][0] + m.m[3][0]));
    *oy = toS32(std::round(fx * m.m[0][1] + fy * m.m[1][1] + m.m[3][1]));
  };
  s32 x0, y0, x1, y1;
  corner(rect.left, rect.top, &x0, &y0);
  corner(rect.right, rect.bottom, &x1, &y1);
  KxVector2 s = scale, o = offset;
  rotateOffsetScale(&s, &o);
  // The sums with the corners are taken in 64 bits, because two saturated 32-bit values can exceed
  // 32 bits.
  const s64 ox = toS32(o.x), oy = toS32(o.y);
  KxRect r(toS32(s.x * f32(ox + x0)), toS32(s.y * f32(oy + y0)), toS32(s.x * f32(ox + x1)),
           toS32(s.y * f32(oy + y1)));
  // A negative scale or a turning matrix can exchange the corners, so the order is restored last.
  if (r.left > r.right) std::swap(r.left, r.right);
  if (r.top > r.bottom) std::swap(r.top, r.bottom);
  return r;
}

KxVector4 nGUI::toScreenPosition(const KxVector3& position, u32 viewport, f32* depth) {
  const sCamera* camera = sCamera::get();
  const sCamera::Viewport* view = camera ? camera->getViewport(viewport) : nullptr;
  if (!view) return KxVector4();
  const KxVector4 eye = transform(KxVector4(position.x, position.y, position.z, 1.0f), view->mViewMatrix);
  const KxVector4 clip = transform(eye, view->mProjMatrix);
  if (depth) *depth = clip.z / clip.w;
  const KxRect region = rotateRect(view->mRegion);
  // Maps -1..1 to 0..width: in a region 200 wide, 0 gives 100. The y term is subtracted because
  // pixels run downwards. View space looks along negative z, hence -eye.z.
  return KxVector4((clip.x / clip.w + 1.0f) * f32(s64(region.right) - region.left) * 0.5f,
                   (1.0f - clip.y / clip.w) * f32(s64(region.bottom) - region.top) * 0.5f, -eye.z, 1.0f);
}

KxPoint nGUI::toViewportPosition(const KxPoint& point, u32 viewport, u32 flags) {
  if (flags & 1) return point;
  const sCamera* camera = sCamera::get();
  const sCamera::Viewport* view = camera ? camera->getViewport(viewport) : nullptr;
  if (!view) return point;
  const KxRect region = rotateRect(view->mRegion);
  return KxPoint{sub(point.x, region.left), sub(point.y, region.top)};
}

// The lead byte gives the length and the top bits; each later byte adds six. E3 81 82 goes 0x3,
// 0xC1, 0x3042 and consumes 3 bytes.
u32 nGUI::decodeUTF8(s32* code, const char** cursor, const char* end) {
  const u8* p = reinterpret_cast<const u8*>(*cursor);
  if (!p || *cursor >= end) {
    *code = 0;
    return 0;
  }
  const u8 b0 = p[0];
  u32 count = 1, value = b0;
  if (b0 >= 0xC0 && b0 <= 0xFD) {
    if (b0 < 0xE0) count = 2, value = b0 & 0x1F;
    else if (b0 < 0xF0) count = 3, value = b0 & 0x0F;
    else if (b0 < 0xF8) count = 4, value = b0 & 0x07;
    else if (b0 < 0xFC) count = 5, value = b0 & 0x03;
    else count = 6, value = b0 & 0x01;
    // A count of 0 marks a broken sequence and also keeps the loop below from reading past the
    // end.
    if (u64(end - *cursor) < count) count = 0;
    for (u32 i = 1; i < count; ++i) {
      if ((p[i] & 0xC0) != 0x80) {
        count = 0;  // a NUL or any other byte that does not continue the sequence
        break;
      }
      value = value << 6 | (p[i] & 0x3F);
    }
  }
  s32 result = s32(value);
  // A count of 1 with a high lead byte means 0x80-0xBF, 0xFE or 0xFF. One byte is still consumed,
  // so a caller's loop moves on; 0xFF gives -1.
  if (count == 0 || (b0 >= 0x80 && count == 1)) {
    count = 1;
    result = s8(b0);
  }
  *code = result;
  *cursor += count;
  return count;
}
