#pragma once
// GUI utilities: the device orientation applied to GUI rectangles and
// points, GUI positions mapped to screen and viewport pixels, the layout
// frame rate and the UTF-8 decoder of message texts.
#include "engine/core/KxMath.h"

namespace nGUI {

// The main system's orientation kinds 2 and 4.
bool isLandscape(u32 orientation);
// A layout's frame-rate mode: 30 for mode 1, 60 for every other.
f32 getFrameRate(u32 mode);

// A rectangle turned into the orientation, in a screen of width x height;
// without them the main system's orientation and the primary scene's size.
KxRect rotateRect(const KxRect& rect, u32 orientation, s32 width, s32 height);
KxRect rotateRect(const KxRect& rect);
// The landscape kinds turn the offset and swap the scale.
void rotateOffsetScale(KxVector2* scale, KxVector2* offset, u32 orientation);
void rotateOffsetScale(KxVector2* scale, KxVector2* offset);
// A rectangle of the oriented space of GUI world matrices back through the
// GUI system's orientation matrix, then offset and scaled; sorted so that
// left <= right and top <= bottom.
KxRect toScreenRect(const KxRect& rect, const KxVector2& scale, const KxVector2& offset);
// A world position in pixels of camera viewport 0-2 (x, y from its top-left,
// y downwards; z the distance in front of the camera; w 1). `depth`, when
// given, gets the projected depth. Zero without that viewport.
KxVector4 toScreenPosition(const KxVector3& position, u32 viewport, f32* depth = nullptr);
// A screen point relative to viewport 0-2; unchanged when flags bit 0 is set.
KxPoint toViewportPosition(const KxPoint& point, u32 viewport, u32 flags);

// Decodes the character at *cursor, before `end`: stores its code, moves the
// cursor on and returns the bytes consumed (0 only at the end). A byte that
// cannot start a character, or a sequence cut by the end or by a byte that
// does not continue it, consumes the lead byte alone and gives its value
// sign-extended from 8 bits (a negative code).
u32 decodeUTF8(s32* code, const char** cursor, const char* end);

}  // namespace nGUI
