#pragma once
// The draw of a 2D emitter's live particles, oldest first, on the unit's
// primitive recorder: sprites as textured quads, ribbons as textured
// triangle strips with a width, strips as textured line strips and lines as
// untextured line strips. Each particle's two states are blended by the
// unit's frame fraction, placed on the screen by the unit's origin and size
// adjustment and wrapped around the wrap area (the copies drawn first).
// Nothing is allocated: a quad is built on the stack, the line kinds stage
// their points and vertices in the work buffer the emitter sized. The draw
// only reads the unit and the emitter, so it may run on a job thread.
#include "engine/core/KxMath.h"

class cDraw;
class cPrim;
struct cEffect2DEmitter;

namespace nEffect2DDraw {

// The sprite and line vertex of the 2D engine (32 bytes).
struct Vertex {
  f32 x, y, z;
  KxColor colour;
  u16 u, v;
  u16 flag;  // 0x8000
  s16 shade;
  s16 word24;  // sprites: size 256; ribbons: the signed width x 16
  u16 word26;  // sprites: angle 0
  s8 corner[2];  // sprites: corner 0, 0; ribbons: the unit tangent x 127.5
  u8 byte30;   // sprites: aspect 16
  u8 byte31;   // ribbons: 0x80
};
static_assert(sizeof(Vertex) == 32);

// Primitive kinds of the packets.
enum : u32 { PRIM_LINE_STRIP = 9, PRIM_RIBBON = 10, PRIM_QUAD = 13 };

// The work bytes a line kind of n points and s subdivisions stages.
u32 workSize(u32 n, u32 s);

void draw(const cEffect2DEmitter* emitter, cDraw* draw, cPrim* prim, u32 alpha, u32 textureIndex, void* work);

// The shown frame of a pattern of last frame `last`, between the previous
// frame k and the current m at fraction f, by the animation flags.
u32 selectFrame(f32 k, f32 m, f32 f, u32 flags, u32 last);

// The weight (0-1) of point i of `last` + 1 points toward the tail, by the
// gradient mode, with the peak index j.
f32 gradient(u32 mode, u32 i, u32 last, u32 j);

// Where wrapping puts a coordinate into [0, size].
f32 wrapCoordinate(f32 c, s32 size);

}  // namespace nEffect2DDraw
