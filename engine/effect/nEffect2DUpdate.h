#pragma once
// One effect frame of a live 2D particle: its motion, its life phase and
// fade weight, its animation frame and its kind's drawn quantities (shade,
// colours, scale, size and rotation or widths, points), written into the
// current state while the previous state keeps last frame's values for the
// draw to blend. The emitter has already swapped the states, copied the
// position and aged the particle.
struct cEffect2DEmitter;
struct cEffect2DParticle;

namespace nEffect2DUpdate {

// False when the particle died in this frame; the emitter then returns its slot.
bool update(cEffect2DEmitter* emitter, cEffect2DParticle* particle);

}  // namespace nEffect2DUpdate
