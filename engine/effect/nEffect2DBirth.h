#pragma once
// The birth of a 2D particle in a slot its emitter just took: the spawn
// offset from the emitter's spawn area, the life state of its life mode, the
// motion state of its motion mode, the kind's state (sprite, ribbon, strip or
// line) and the points of the line kinds. Every value the file does not fix
// comes from the effect random tables through the emitter's counter, in one
// fixed order, so that an emitter restarted with the same seed repeats its
// particles exactly.
#include "engine/core/KxMath.h"

struct cEffect2DEmitter;
struct cEffect2DParticle;

namespace nEffect2DBirth {

void birth(cEffect2DEmitter* emitter, cEffect2DParticle* particle);

// The time a particle track is read at, by its source (header byte 3, low 3
// bits): 1 the emitter's frame counter, 2 or 3 the unit's timer, 4 the
// effect system's frame counter, the others the particle's age.
u32 trackTime(const cEffect2DEmitter* emitter, const u8* track, u32 size, u32 age);

// A colour of the pair by the colour mode: A, A or B (mode bit 5), or a blend
// by one weight or four (bit 4).
KxColor chooseColor(cEffect2DEmitter* emitter, u32 mode, KxColor a, KxColor b);

// The colour faded by the life weight: the alpha for odd life modes, the
// red, green and blue for even ones; unchanged without a life mode.
KxColor fadeColor(KxColor c, f32 weight, u32 lifeMode);

}  // namespace nEffect2DBirth
