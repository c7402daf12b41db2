#pragma once
// The generator types of the effect lists, each registered under its name so
// that a chain of every type builds. The billboards, polygons, ribbons, lines
// and primitive models have their own files; the types left here lay out
// their particle record size, emit and update as the base does, counting the
// particles their update visits, and their draws record nothing. The lite
// classes derive from their full classes.
#include "engine/effect/generator/cParticleGenerator.h"
#include "engine/effect/generator/cParticleGeneratorBillboard.h"
#include "engine/effect/generator/cParticleGeneratorCustom.h"
#include "engine/effect/generator/cParticleGeneratorFilter.h"
#include "engine/effect/generator/cParticleGeneratorLensFlare.h"
#include "engine/effect/generator/cParticleGeneratorPolygon.h"
#include "engine/effect/generator/cParticleGeneratorPolygonStrip.h"
#include "engine/effect/generator/cParticleGeneratorModel.h"
#include "engine/effect/generator/cParticleGeneratorLine.h"
#include "engine/effect/generator/cParticleGeneratorPolyline.h"
#include "engine/effect/generator/cParticleGeneratorPrimModel.h"

// A type with the base's behaviour, a particle record of `Size` bytes and a
// draw that records nothing; the class hierarchy is the registry's.
#define KX_PARTICLE_GENERATOR_TYPE(Class, Base, Size)                        \
  class Class : public Base {                                              \
    KX_DECLARE_DTI(Class)                                                  \
   public:                                                                 \
    static constexpr u32 RECORD_SIZE = Size;                               \
    bool setup(uEffect* unit, u32 entry, u32 serial) override {            \
      return cParticleGenerator::setup(unit, entry, serial) && setParticleLayout(Size, 0); \
    }                                                                      \
    bool updateParticles() override {                                      \
      if (!cParticleGenerator::updateParticles()) return false;            \
      countVisited(getLiveNum());                                          \
      return true;                                                         \
    }                                                                      \
    void draw(cDraw*, u32, void*) override {}                              \
  };

KX_PARTICLE_GENERATOR_TYPE(cParticleGeneratorTexline, cParticleGenerator, 208)
KX_PARTICLE_GENERATOR_TYPE(cParticleGeneratorTrail, cParticleGenerator, 208)

#undef KX_PARTICLE_GENERATOR_TYPE

namespace nParticleGeneratorType {
// The class of an entry's generator type (the lite class with a lite
// nibble, for types 0-2); null for types that give no generator.
const KxDTI* getGeneratorClass(u32 type, bool lite);
}  // namespace nParticleGeneratorType
