#pragma once
// What the 2D effect fuzz target and its seed writer share: the seed files
// made with the 2D effect builder (every particle kind with its blocks,
// point headers, tracks and named resources, a render-target effect and a
// one-entry effect). The resources they name are the effect list target's
// (fuzz/EffectFuzzFiles.h).
#include <string>
#include <vector>

#include "fuzz/EffectFuzzFiles.h"
#include "tools/builders/E2dBuilder.h"

namespace kxfuzz {

inline std::vector<std::string> effect2DSeeds() {
  using namespace kxtest;
  std::vector<std::string> seeds;
  E2dBuilder all;
  all.settings.u8at(1, 2).u16at(2, 0x3).u32at(4, 7).f32at(48, 1.0f).f32at(52, 2.0f).f32at(56, 50.0f).f32at(60, 90.0f);
  all.textures[0] = "fx\\tex";
  for (u8 kind = 0; kind <= 5; ++kind) {
    E2dEntry e;
    e.kind = kind;
    e.emission = kind % 2;
    e.lifeMode = u8(kind + 1);
    e.motionMode = u8(kind % 4);
    EflBlock emitter = E2dBuilder::emitter(4u + kind, ~0u, ~0u, kind == 3 ? -1 : s32(kind));
    emitter.u32at(28, E2dBuilder::ranged(1, 2)).u32at(32, E2dBuilder::ranged(2)).u32at(40, E2dBuilder::ranged(3, 4));
    emitter.u32at(96, emitter.append(KeyTrackWriter(KeyTrackWriter::INT).intKey(0, 1).intKey(8, 3).build()));
    e.emitter = emitter;
    EflBlock particle = kind >= 4 ? E2dBuilder::model("fx\\model")
                        : kind == 0 ? E2dBuilder::particle("fx\\tex", "fx\\anim")
                                    : E2dBuilder::points(kind, u8(kind % 3), 5, 1, 1);
    if (kind == 1 || kind == 2) particle.path(nEffect2D::P_TEXTURE_PATH[0], "fx\\tex").path(nEffect2D::P_ANIM_PATH, "fx\\anim");
    particle.u16at(66, u16(particle.append(KeyTrackWriter(KeyTrackWriter::FLOAT).floatKey(0, 1.0f).floatKey(4, 0.5f).build())));
    e.particle = particle;
    EflBlock life(48);
    life.u32at(0, E2dBuilder::ranged(2)).u32at(4, E2dBuilder::ranged(10, 5)).u32at(8, E2dBuilder::ranged(3)).u16at(12, 1);
    e.life = life;
    EflBlock motion(64);
    motion.f32at(8, 1.0f).f32at(12, 0.5f);
    e.motion = motion;
    all.entries.push_back(e);
  }
  seeds.push_back(asString(all.build()));
  E2dBuilder target;
  target.renderTargets[0] = "fx\\tex";
  target.entries.resize(1);
  target.entries[0].emitter = E2dBuilder::emitter(2);
  target.entries[0].particle = E2dBuilder::points(3, 0, 3);
  seeds.push_back(asString(target.build()));
  E2dBuilder small;
  small.entries.resize(1);
  small.entries[0].emitter = E2dBuilder::emitter(1);
  small.entries[0].particle = E2dBuilder::particle("fx\\tex", "fx\\anim");
  seeds.push_back(asString(small.build()));
  return seeds;
}

}  // namespace kxfuzz
