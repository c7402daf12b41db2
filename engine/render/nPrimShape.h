#pragma once
// The quads that units draw through a primitive recorder: a coloured or
// textured quad on the screen, a sprite rectangle cut from a texel rectangle,
// and a textured quad in the scene. Each is one four-vertex strip with alpha
// blending; a colour whose alpha is 0 records nothing.
#include "engine/core/KxMath.h"

class cPrim;
class rTexture;

namespace nPrim {

// A corner of a quad: its position and texture coordinates (0 to 1 across
// the texture). Quads list their corners in strip order: left top, right
// top, left bottom, right bottom.
struct QuadCorner {
  KxVector3 pos;
  f32 u = 0, v = 0;
};

// The screen kinds: a flat strip, and the sprite strip that a texel
// rectangle fills.
constexpr u32 TYPE_SCREEN_QUAD = 11;
constexpr u32 TYPE_SCREEN_SPRITE = 13;
// A strip in the scene, seen through the view, in the sprite strips' vertex
// layout (the polygon effects' kind): its colour in whole bytes, unlit.
constexpr u32 TYPE_SCENE_QUAD = 3;

// The recorder key of a primitive priority: 0x7fff asks for the automatic
// priority, anything above 32766 draws at 32766 and a negative one at 0.
u32 getPriorityKey(s64 priority);
// The texture-state index that binds a texture to this recorder's next
// primitives; 0 without a texture or when the table has no room.
u32 getTextureIndex(cPrim* prim, const rTexture* texture);

// A quad in viewport pixels from the top left.
u32 addScreenQuad(cPrim* prim, const QuadCorner (&corners)[4], const KxColor& colour, u32 textureIndex,
                  s64 priority);
// The rectangle (x, y, w, h) in viewport pixels showing the texel rectangle
// (x, y, w, h) of a texture of texW x texH texels. A texture without
// texels records nothing.
u32 addScreenSprite(cPrim* prim, const f32 (&dest)[4], const u16 (&texel)[4], u32 texW, u32 texH,
                    const KxColor& colour, u32 textureIndex, s64 priority);
// A quad in the scene; the automatic priority (0x7fff) takes the depth of
// its first corner.
u32 addSceneQuad(cPrim* prim, const QuadCorner (&corners)[4], const KxColor& colour, u32 textureIndex,
                 s64 priority);

}  // namespace nPrim
