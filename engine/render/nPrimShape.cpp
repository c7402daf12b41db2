#include "engine/render/nPrimShape.h"

#include <algorithm>
#include <cmath>

#include "engine/render/cPrim.h"
#include "engine/render/rTexture.h"

namespace {

// The primitive shaders' vertex: position; a word that hides the vertex when
// it is 0; texture coordinates in 4.12 fixed point; the colour at half scale
// and, in the second colour word's last byte, the alpha at half scale.
struct Vertex {
  f32 x, y, z;
  u8 shown[4];
  u16 uv[4];
  u8 colour[4];
  u8 colour1[4];
};
static_assert(sizeof(Vertex) == cPrim::SPRITE_VERTEX_SIZE);

// Alpha blending (mode 1) with the fog off.
constexpr u64 STATE_ALPHA = (1ull << 5) | (1ull << 44);

u8 half(u8 c) { return u8((u32(c) + 1) / 2); }
u16 toFixed(f32 v) {
  if (!(v > 0.0f)) return 0;  // negative and NaN
  if (v >= 65535.0f / 4096.0f) return 65535;
  return u16(std::lround(f64(v) * 4096.0));
}

u32 addQuad(cPrim* prim, u32 type, const nPrim::QuadCorner (&corners)[4], const KxColor& colour, u32 textureIndex,
            u32 key) {
  Vertex v[4] = {};
  for (u32 i = 0; i < 4; ++i) {
    v[i].x = corners[i].pos.x;
    v[i].y = corners[i].pos.y;
    v[i].z = corners[i].pos.z;
    v[i].shown[3] = 1;
    v[i].uv[0] = toFixed(corners[i].u);
    v[i].uv[1] = toFixed(corners[i].v);
    v[i].colour[0] = half(colour.r);
    v[i].colour[1] = half(colour.g);
    v[i].colour[2] = half(colour.b);
    v[i].colour1[3] = half(colour.a);
  }
  const u64 state = STATE_ALPHA | (u64(textureIndex & 0x3ff) << 16);
  return prim->addPacket(v, sizeof v, state, type, s32(key), 4, 0);
}

// The sprite strips' vertex (the scene's kind): the colour in whole bytes
// after the position, signed 4.12 texture coordinates, the sprite parameter
// 0 (+ 0x8000), no shader parameter, no normal (unlit) and draw group 0.
struct SpriteVertex {
  f32 x, y, z;
  u8 colour[4];
  s16 uv[2];
  u16 sprite, shader;
  u8 lighting[7];
  u8 group;
};
static_assert(sizeof(SpriteVertex) == cPrim::SPRITE_VERTEX_SIZE);

s16 toSignedFixed(f32 v) {
  if (!(v == v)) return 0;  // NaN
  return s16(std::lround(f64(std::clamp(v, -8.0f, 32767.0f / 4096.0f)) * 4096.0));
}

u32 addSpriteQuad(cPrim* prim, const nPrim::QuadCorner (&corners)[4], const KxColor& colour, u32 textureIndex,
                  u32 key) {
  SpriteVertex v[4] = {};
  for (u32 i = 0; i < 4; ++i) {
    v[i].x = corners[i].pos.x;
    v[i].y = corners[i].pos.y;
    v[i].z = corners[i].pos.z;
    v[i].colour[0] = colour.r, v[i].colour[1] = colour.g, v[i].colour[2] = colour.b, v[i].colour[3] = colour.a;
    v[i].uv[0] = toSignedFixed(corners[i].u);
    v[i].uv[1] = toSignedFixed(corners[i].v);
    v[i].sprite = 0x8000;
    v[i].group = 0x80;
  }
  const u64 state = STATE_ALPHA | (u64(textureIndex & 0x3ff) << 16);
  return prim->addPacket(v, sizeof v, state, nPrim::TYPE_SCENE_QUAD, s32(key), 4, 6);
}

}  // namespace

u32 nPrim::getPriorityKey(s64 priority) {
  if (priority == cPrim::SORT_KEY_COMPUTE) return getAutoPriority();
  return u32(std::clamp<s64>(priority, 0, cPrim::MAX_SORT_KEY));
}

u32 nPrim::getTextureIndex(cPrim* prim, const rTexture* texture) {
  if (!prim || !texture) return 0;
  return prim->getTexHandle().getIndex(
      cPrimTexRecord{{cPrimTexRecord::KIND_RESOURCE, u64(reinterpret_cast<uintptr_t>(texture)), 0, 0, 0}});
}

u32 nPrim::addScreenQuad(cPrim* prim, const QuadCorner (&corners)[4], const KxColor& colour, u32 textureIndex,
                         s64 priority) {
  if (!prim || colour.a == 0) return PRIM_OK;
  return addQuad(prim, TYPE_SCREEN_QUAD, corners, colour, textureIndex, getPriorityKey(priority));
}

u32 nPrim::addScreenSprite(cPrim* prim, const f32 (&dest)[4], const u16 (&texel)[4], u32 texW, u32 texH,
                           const KxColor& colour, u32 textureIndex, s64 priority) {
  if (!prim || colour.a == 0 || texW == 0 || texH == 0) return PRIM_OK;
  const f32 x0 = dest[0], y0 = dest[1], x1 = dest[0] + dest[2], y1 = dest[1] + dest[3];
  const f32 u0 = f32(texel[0]) / f32(texW), u1 = f32(u32(texel[0]) + texel[2]) / f32(texW);
  const f32 v0 = f32(texel[1]) / f32(texH), v1 = f32(u32(texel[1]) + texel[3]) / f32(texH);
  const QuadCorner corners[4] = {{{x0, y0, 0}, u0, v0}, {{x1, y0, 0}, u1, v0}, {{x0, y1, 0}, u0, v1},
                                 {{x1, y1, 0}, u1, v1}};
  return addQuad(prim, TYPE_SCREEN_SPRITE, corners, colour, textureIndex, getPriorityKey(priority));
}

u32 nPrim::addSceneQuad(cPrim* prim, const QuadCorner (&corners)[4], const KxColor& colour, u32 textureIndex,
                        s64 priority) {
  if (!prim || colour.a == 0) return PRIM_OK;
  u32 key = getPriorityKey(priority);
  if (priority == cPrim::SORT_KEY_COMPUTE) {
    const s32 depth = prim->getSortKey(corners[0].pos);
    key = u32(std::clamp<s32>(depth, 0, cPrim::MAX_SORT_KEY));
  }
  return addSpriteQuad(prim, corners, colour, textureIndex, key);
}
